// Loading and removing the sample catalogue.
#include "datos/database.h"
#include "datos/datos_ejemplo.h"
#include "datos/sql.h"

#include <map>

namespace velmora {

namespace {

using namespace datos_ejemplo;

// Gives a null pointer as an empty optional, the form handed to vincular for columns that may hold
// no value. The test comes first because building a std::string from a null pointer is undefined.
std::optional<std::string> opcional(const char* texto)
{
    return texto ? std::optional<std::string>(texto) : std::nullopt;
}

// A stored text against the sample's; null and the empty text count as the same.
bool mismo_texto(const Fila& f, std::string_view columna, const char* muestra)
{
    // Comparing a string with a null pointer is undefined, so a null sample becomes the empty text
    // first. Passing nullptr as the sample is therefore the way to demand an empty column.
    return f.texto(columna) == (muestra ? muestra : "");
}

// A null column never matches, not even a sample of 0. The comparison has no tolerance, so a price
// moved from 25.00 to 25.01 already counts as edited.
bool mismo_numero(const Fila& f, std::string_view columna, double muestra)
{
    return !f.es_nulo(columna) && f.real(columna) == muestra;
}

// Exact, case-sensitive search that returns a pointer into `muestras`, or null when no sample has
// that name. A renamed row thus finds no sample, and its caller treats it as the business's own.
template <class T> const T* buscar_por_nombre(const std::vector<T>& muestras, const std::string& nombre)
{
    for (const auto& m : muestras) {
        if (nombre == m.nombre) {
            return &m;
        }
    }
    return nullptr;
}

// Whether the row `sql` reads for `id` is named exactly `nombre`.
bool nombra(SQLite::Database& c, const char* sql, std::int64_t id, const char* nombre)
{
    // A missing row gives false, since the column is read only after a successful step. `nombre`
    // must not be null.
    SQLite::Statement st(c, sql);
    st.bind(1, id);
    return st.executeStep() && st.getColumn(0).getString() == nombre;
}

// A sample product that the business edited, or to which it added or changed a
// presentation, is the business's own now.
bool producto_intacto(SQLite::Database& c, const Fila& p)
{
    // The name is the only key back to the sample. The null test must stay first in the condition
    // below, because the tests after it dereference `m`.
    const auto* m = buscar_por_nombre(PRODUCTOS_EJEMPLO, p.texto("nombre"));
    if (!m || !mismo_texto(p, "descripcion", m->descripcion) || !mismo_texto(p, "categoria", m->categoria) ||
        !mismo_texto(p, "tipo_producto", m->tipo_producto) ||
        !mismo_numero(p, "precio_costo", m->precio_costo) ||
        !mismo_numero(p, "precio_venta", m->precio_venta)) {
        return false;
    }
    // Stock alerts are not compared: sample products of older files kept the default.
    if (p.entero("controla_stock") != (controla_stock(*m) ? 1 : 0)) {
        return false;
    }
    // A photo or tax keys are the business's own work; deleting the dish would lose them.
    if (!p.es_nulo("imagen") || !mismo_texto(p, "clave_prod_serv", nullptr) ||
        !mismo_texto(p, "clave_unidad", nullptr)) {
        return false;
    }
    // The supplier and the station as loaded (older files named the supplier in the text
    // column only); another one was chosen by the business.
    if (!mismo_texto(p, "proveedor", nullptr) && !mismo_texto(p, "proveedor", m->proveedor_nombre)) {
        return false;
    }
    // Ids differ from one database to the next, so the supplier is recognised by its name and by
    // still carrying the sample mark. A supplier of the same name without the mark makes the
    // product the business's own. A null id passes, as the loader leaves it null when it finds no
    // supplier.
    if (!p.es_nulo("proveedor_id") &&
        !nombra(c, "SELECT nombre FROM proveedores WHERE id = ? AND es_ejemplo = 1", p.entero("proveedor_id"),
                m->proveedor_nombre)) {
        return false;
    }
    // Stations carry no sample mark, so the name alone decides. Whether the station is active is
    // not asked: one switched off after loading still matches, but a renamed one keeps the product
    // from being removed.
    if (!p.es_nulo("area_id") &&
        !nombra(c, "SELECT nombre FROM areas WHERE id = ?", p.entero("area_id"), area_de(m->categoria))) {
        return false;
    }
    // Presentations are matched by code and text, not by their mark, which older files lack.
    SQLite::Statement st(c, "SELECT presentacion, codigo, stock_minimo, precio_venta, precio_costo, activo "
                            "FROM variantes WHERE producto_id = ?");
    st.bind(1, p.entero("id"));
    const Filas variantes = leer_filas(st);
    // With equal counts, the loop below only has to find a sample for each stored row. A third
    // presentation added to a sample that has two stops here, as 3 differs from 2.
    if (variantes.size() != m->variantes.size()) {
        return false;
    }
    // The current stock is not read at all, so a presentation whose count has moved since loading
    // still matches.
    for (const auto& v : variantes) {
        const VarianteEjemplo* muestra = nullptr;
        for (const auto& mv : m->variantes) {
            if (v.texto("codigo") == mv.codigo) {
                muestra = &mv;
            }
        }
        // The loader gives a presentation no price or cost of its own, so both must still be null.
        // One that was switched off also makes the whole product the business's own.
        if (!muestra || !mismo_texto(v, "presentacion", muestra->presentacion) ||
            v.entero("stock_minimo") != muestra->stock_minimo || !v.es_nulo("precio_venta") ||
            !v.es_nulo("precio_costo") || v.entero("activo") != 1) {
            return false;
        }
    }
    return true;
}

// Besides the sample's own fields, this checks the ones the sample has no value for: card, tax
// data and credit limit must be empty or zero. Filling in a tax code alone is enough to keep the
// client.
bool cliente_intacto(const Fila& f)
{
    const auto* m = buscar_por_nombre(CLIENTES_EJEMPLO, f.texto("nombre"));
    return m && mismo_texto(f, "telefono", m->telefono) && mismo_texto(f, "correo", m->correo) &&
           mismo_texto(f, "direccion", m->direccion) && f.entero("descuento") == m->descuento &&
           f.entero("tiene_tarjeta") == 0 && mismo_texto(f, "numero_tarjeta", nullptr) &&
           mismo_texto(f, "rfc", nullptr) && mismo_texto(f, "uso_cfdi", nullptr) &&
           mismo_texto(f, "regimen_fiscal", nullptr) && mismo_texto(f, "codigo_postal_fiscal", nullptr) &&
           f.real("limite_credito") == 0.0;
}

bool proveedor_intacto(const Fila& f)
{
    const auto* m = buscar_por_nombre(PROVEEDORES_EJEMPLO, f.texto("nombre"));
    return m && mismo_texto(f, "contacto", m->contacto) && mismo_texto(f, "telefono", m->telefono) &&
           mismo_texto(f, "correo", m->correo) && mismo_texto(f, "direccion", m->direccion) &&
           mismo_texto(f, "notas", m->notas);
}

// Name and cost are all the loader writes for a service besides its two flags, so they are all
// there is to compare.
bool servicio_intacto(const Fila& f)
{
    const auto* m = buscar_por_nombre(SERVICIOS_EJEMPLO, f.texto("nombre"));
    return m && mismo_numero(f, "costo", m->costo);
}

} // namespace

// Everything goes in under one transaction with a single commit at the end. Suppliers are inserted
// before products because each product row needs the id of its supplier.
void Database::cargar_bd_ejemplo()
{
    en_conexion([](SQLite::Database& c) {
        Transaccion tx(c);
        // Samples name their supplier by text; this map turns that name into the id the database
        // has just assigned.
        std::map<std::string, std::int64_t> proveedores;
        {
            SQLite::Statement st(
                c, "INSERT INTO proveedores (nombre, contacto, telefono, correo, direccion, notas, "
                   "activo, es_ejemplo) VALUES (?, ?, ?, ?, ?, ?, 1, 1)");
            for (const auto& p : PROVEEDORES_EJEMPLO) {
                st.bind(1, p.nombre);
                st.bind(2, p.contacto);
                st.bind(3, p.telefono);
                st.bind(4, p.correo);
                st.bind(5, p.direccion);
                st.bind(6, p.notas);
                st.exec();
                // SQLite refuses new bindings on a statement that has been stepped and not reset,
                // so each pass resets it before the next one binds.
                st.reset();
                proveedores[p.nombre] = c.getLastInsertRowid();
            }
        }
        std::map<std::string, std::int64_t> areas;
        {
            SQLite::Statement st(c, "SELECT id, nombre FROM areas WHERE activa = 1");
            while (st.executeStep()) {
                // If two active stations share a name, emplace keeps the first one read.
                areas.emplace(st.getColumn(1).getString(), st.getColumn(0).getInt64());
            }
        }
        // The text column for the supplier is written empty; the link is held by proveedor_id
        // alone. producto_intacto relies on this when it accepts an empty text.
        SQLite::Statement producto(
            c, "INSERT INTO productos (nombre, descripcion, categoria, tipo_producto, "
               "precio_costo, precio_venta, proveedor, proveedor_id, activo, es_ejemplo, area_id, "
               "controla_stock, alerta_stock) VALUES (?, ?, ?, ?, ?, ?, '', ?, 1, 1, ?, ?, ?)");
        SQLite::Statement variante(
            c, "INSERT INTO variantes (producto_id, presentacion, codigo, stock, stock_minimo, "
               "activo, es_ejemplo) VALUES (?, ?, ?, ?, ?, 1, 1)");
        for (const auto& p : PRODUCTOS_EJEMPLO) {
            // Looked up with find, not operator[], which would add an entry with id 0 for an
            // unknown name and link the product to it.
            const auto prov = proveedores.find(p.proveedor_nombre);
            // Without an active station of that exact name (renamed or switched off), none.
            const auto area = areas.find(area_de(p.categoria));
            // One value feeds both the stock control and the stock alert columns: a product whose
            // stock is controlled starts with its alert on, the others with both at 0.
            const int stock = controla_stock(p) ? 1 : 0;
            producto.bind(1, p.nombre);
            producto.bind(2, p.descripcion);
            producto.bind(3, p.categoria);
            producto.bind(4, p.tipo_producto);
            producto.bind(5, p.precio_costo);
            producto.bind(6, p.precio_venta);
            vincular(producto, 7,
                     prov != proveedores.end() ? std::optional<std::int64_t>(prov->second) : std::nullopt);
            vincular(producto, 8,
                     area != areas.end() ? std::optional<std::int64_t>(area->second) : std::nullopt);
            producto.bind(9, stock);
            producto.bind(10, stock);
            producto.exec();
            producto.reset();
            // Read before the presentations go in, since each of those inserts changes the last
            // row id of the connection.
            const std::int64_t producto_id = c.getLastInsertRowid();
            for (const auto& v : p.variantes) {
                variante.bind(1, producto_id);
                // A sample without a presentation name is stored as null, which mismo_texto later
                // takes as equal to the null in the sample.
                vincular(variante, 2, opcional(v.presentacion));
                variante.bind(3, v.codigo);
                variante.bind(4, v.stock);
                variante.bind(5, v.stock_minimo);
                variante.exec();
                variante.reset();
            }
        }
        {
            // Written directly: the counter client has no phone.
            SQLite::Statement st(
                c, "INSERT INTO clientes (nombre, telefono, correo, direccion, descuento, tiene_tarjeta, "
                   "activo, es_ejemplo) VALUES (?, ?, ?, ?, ?, 0, 1, 1)");
            for (const auto& cl : CLIENTES_EJEMPLO) {
                st.bind(1, cl.nombre);
                st.bind(2, cl.telefono);
                vincular(st, 3, opcional(cl.correo));
                vincular(st, 4, opcional(cl.direccion));
                st.bind(5, cl.descuento);
                st.exec();
                st.reset();
            }
        }
        {
            // Like the other sample rows, services are stored with activo = 1 and es_ejemplo = 1,
            // the two flags elegir_ejemplo filters on. A row lacking either is never considered
            // for removal.
            SQLite::Statement st(
                c, "INSERT INTO servicios (nombre, costo, activo, es_ejemplo) VALUES (?, ?, 1, 1)");
            for (const auto& s : SERVICIOS_EJEMPLO) {
                st.bind(1, s.nombre);
                st.bind(2, s.costo);
                st.exec();
                st.reset();
            }
        }
        tx.commit();
    });
}

namespace {

// The sample rows the removal takes: switched on and untouched since they were loaded.
struct SeleccionEjemplo
{
    std::vector<std::int64_t> productos;
    std::vector<std::int64_t> clientes;
    std::vector<std::int64_t> servicios;
    std::vector<std::int64_t> proveedores;
    std::int64_t variantes = 0; // switched-on sample presentations of those products
};

// Counting and removal both choose their rows here, so the numbers of contar_bd_ejemplo are what
// eliminar_bd_ejemplo would take, as long as nothing changes in between. It only reads.
SeleccionEjemplo elegir_ejemplo(Database& db)
{
    SeleccionEjemplo s;
    db.en_conexion([&](SQLite::Database& c) {
        // Runs the query, applies the test to each row and collects the ids that pass. The query
        // must return id and every column its test reads, hence SELECT * in the calls below.
        auto elegir = [&](const char* sql, auto&& intacto, std::vector<std::int64_t>& ids) {
            SQLite::Statement st(c, sql);
            for (const auto& f : leer_filas(st)) {
                if (intacto(f)) {
                    ids.push_back(f.entero("id"));
                }
            }
        };
        // The product test runs queries of its own, so the lambda hands it the connection; the
        // other tests need only the row.
        elegir(
            "SELECT * FROM productos WHERE es_ejemplo = 1 AND activo = 1 ORDER BY id",
            [&](const Fila& f) { return producto_intacto(c, f); }, s.productos);
        // Counts marked presentations only, though a product may be chosen with unmarked ones. If
        // it has three and one lacks the mark, it adds 2.
        SQLite::Statement presentaciones(
            c, "SELECT COUNT(*) FROM variantes WHERE producto_id = ? AND es_ejemplo = 1 AND activo = 1");
        for (const auto id : s.productos) {
            presentaciones.bind(1, id);
            if (presentaciones.executeStep()) {
                s.variantes += presentaciones.getColumn(0).getInt64();
            }
            presentaciones.reset();
        }
        elegir("SELECT * FROM clientes WHERE es_ejemplo = 1 AND activo = 1 ORDER BY id", cliente_intacto,
               s.clientes);
        elegir("SELECT * FROM servicios WHERE es_ejemplo = 1 AND activo = 1 ORDER BY id", servicio_intacto,
               s.servicios);
        elegir("SELECT * FROM proveedores WHERE es_ejemplo = 1 AND activo = 1 ORDER BY id", proveedor_intacto,
               s.proveedores);
    });
    return s;
}

} // namespace

ConteoEjemplo Database::contar_bd_ejemplo()
{
    const auto s = elegir_ejemplo(*this);
    ConteoEjemplo r;
    r.productos = static_cast<std::int64_t>(s.productos.size());
    r.proveedores = static_cast<std::int64_t>(s.proveedores.size());
    r.clientes = static_cast<std::int64_t>(s.clientes.size());
    r.servicios = static_cast<std::int64_t>(s.servicios.size());
    r.variantes = s.variantes;
    return r;
}

ConteoEjemplo Database::eliminar_bd_ejemplo(const std::optional<std::string>& empleado_usuario)
{
    // The rows to remove are chosen first; each deletion then commits by itself, exactly as a
    // manual one would.
    const auto s = elegir_ejemplo(*this);
    ConteoEjemplo r;
    // No presentation is deleted one by one here, so their number comes from the selection. The
    // other counters rise only after their deletion has returned.
    r.variantes = s.variantes;
    // An exception from one deletion leaves the loop and skips the rest, while the ones already
    // committed stay done.
    for (auto id : s.productos) {
        eliminar_producto(id, empleado_usuario);
        ++r.productos;
    }
    for (auto id : s.clientes) {
        eliminar_cliente(id, empleado_usuario);
        ++r.clientes;
    }
    for (auto id : s.servicios) {
        eliminar_servicio(id);
        ++r.servicios;
    }
    // Suppliers go last, after the products that refer to them by proveedor_id.
    for (auto id : s.proveedores) {
        eliminar_proveedor(id, empleado_usuario);
        ++r.proveedores;
    }
    return r;
}

} // namespace velmora
