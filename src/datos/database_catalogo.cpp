// Products and their presentations. A product or presentation that anything refers to is
// never deleted, only switched off for good, so the history keeps pointing at it.
#include "datos/auditoria.h"
#include "datos/caja.h"
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/sql.h"

#include <algorithm>
#include <set>

namespace velmora {

namespace {

// Named columns with the v alias, so that joined queries can add product columns without two
// columns called id or activo. Each query that uses this list must call the table v. The prices
// here are the presentation's own and may be null; the effective ones come from the fragment
// below, which also needs the product as p.
constexpr const char* COLUMNAS_VARIANTE =
    "v.id, v.producto_id, v.presentacion, v.codigo, v.stock, v.stock_minimo, "
    "v.precio_venta, v.precio_costo, v.activo, v.es_ejemplo";
// A stored own price, 0 included, wins over the product's.
constexpr const char* PRECIOS_EFECTIVOS =
    "COALESCE(v.precio_venta, p.precio_venta) AS precio_venta_efectivo, "
    "COALESCE(v.precio_costo, p.precio_costo) AS precio_costo_efectivo";
// For lists, which name their columns instead of taking the whole row as obtener_producto does. A
// new product column has to be added here before searches return it.
constexpr const char* COLUMNAS_PRODUCTO_SIN_IMAGEN =
    "id, nombre, descripcion, categoria, tipo_producto, precio_costo, precio_venta, proveedor, proveedor_id, "
    "activo, es_ejemplo, clave_prod_serv, clave_unidad, area_id, controla_stock, alerta_stock";

// Blank optional keys are stored as null; the others trimmed.
std::optional<std::string> clave_o_nulo(const std::optional<std::string>& texto)
{
    if (!texto) {
        return std::nullopt;
    }
    return nulo_si_vacio(recortar(*texto));
}

// The same rule as for the keys: a blank presentation becomes null. A product sold in a single
// form therefore has one presentation without text.
std::optional<std::string> presentacion_o_nulo(const std::optional<std::string>& texto)
{
    return clave_o_nulo(texto);
}

// One query over the six history tables that stops at the first row found; `condicion`
// is a fixed fragment over `variante_id` with one parameter.
std::string consulta_historial(const std::string& condicion)
{
    std::string sql;
    for (const char* tabla : TABLAS_CON_HISTORIAL_DE_VARIANTE) {
        // The joining words go in only between two selects, so the first table gets none.
        sql += sql.empty() ? "" : " UNION ALL ";
        sql += std::string("SELECT 1 FROM ") + tabla + " WHERE " + condicion;
    }
    // The limit applies to the whole union, not to its last select.
    return sql + " LIMIT 1";
}

// Tells whether the query finds anything. The same id goes into each placeholder, so the query may
// hold any number of them, but all must stand for that one id.
bool hay_fila(SQLite::Database& c, const std::string& sql, std::int64_t id)
{
    SQLite::Statement st(c, sql);
    // A history query repeats its condition once per table, so it has as many placeholders as
    // tables. Asking the statement for the number keeps this right when the table list changes.
    for (int i = 1; i <= st.getBindParameterCount(); ++i) {
        st.bind(i, id);
    }
    return st.executeStep();
}

void validar_precios(double costo, double venta)
{
    // A NaN is no price either.
    if (!(costo >= 0) || !(venta >= 0)) {
        throw ErrorDeRegla("Los precios no pueden ser negativos.");
    }
    // Zero passes the test above, so a product may be free; here the upper limit is applied to
    // both prices.
    exigir_monto_en_limite(costo);
    exigir_monto_en_limite(venta);
}

// Returns the trimmed name, and it is this result that must be stored. A name made only of blanks
// is refused like an empty one.
std::string nombre_obligatorio(const std::string& nombre)
{
    std::string limpio = recortar(nombre);
    if (limpio.empty()) {
        throw ErrorDeRegla("El nombre del producto es obligatorio.");
    }
    return limpio;
}

// Here a missing stock is an error, unlike in agregar_producto_y_variantes, where it counts as 0.
// After this check the callers can dereference both values.
void validar_stock_variante(std::optional<std::int64_t> stock, std::optional<std::int64_t> stock_minimo)
{
    if (!stock || *stock < 0) {
        throw ErrorDeRegla("El stock no puede ser negativo.");
    }
    if (!stock_minimo || *stock_minimo < 0) {
        throw ErrorDeRegla("El stock mínimo no puede ser negativo.");
    }
}

// Whether an active presentation of the product other than `excepto` has this text (two
// empty ones are the same).
bool presentacion_repetida(SQLite::Database& c, std::int64_t producto_id,
                           const std::optional<std::string>& texto, std::int64_t excepto)
{
    // Switched-off presentations are not looked at, so their text can be used again. The stored
    // text is trimmed and its null read as empty, to match the null that a blank input becomes. An
    // `excepto` of 0 leaves none out when a new row is added; an edit passes its own id so that it
    // does not clash with itself.
    SQLite::Statement st(c, "SELECT 1 FROM variantes WHERE producto_id = ? AND activo = 1 AND id <> ? "
                            "AND trim(COALESCE(presentacion, '')) = ? LIMIT 1");
    st.bind(1, producto_id);
    st.bind(2, excepto);
    st.bind(3, texto.value_or(std::string()));
    return st.executeStep();
}

// Inserts an active product. Without `completo` the station, the stock switches and the sample
// mark keep their column defaults (no station, 0, 1, 0): the product form stores them next.
std::int64_t insertar_producto(SQLite::Database& c, const DatosProducto& d, const std::string& nombre,
                               bool completo)
{
    SQLite::Statement ins(
        c, "INSERT INTO productos (nombre, descripcion, categoria, tipo_producto, precio_costo, "
           "precio_venta, proveedor, proveedor_id, activo, es_ejemplo, clave_prod_serv, "
           "clave_unidad, area_id, controla_stock, alerta_stock) "
           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?)");
    ins.bind(1, nombre);
    vincular(ins, 2, d.descripcion);
    vincular(ins, 3, d.categoria);
    vincular(ins, 4, d.tipo_producto);
    ins.bind(5, d.precio_costo);
    ins.bind(6, d.precio_venta);
    vincular(ins, 7, d.proveedor);
    vincular(ins, 8, d.proveedor_id);
    // The mark is kept only for a complete insert; otherwise the row is not a sample whatever the
    // data says.
    ins.bind(9, completo && d.es_ejemplo ? 1 : 0);
    vincular(ins, 10, clave_o_nulo(d.clave_prod_serv));
    vincular(ins, 11, clave_o_nulo(d.clave_unidad));
    // Without `completo` the station given in the data is ignored, not stored.
    vincular(ins, 12, completo ? d.area_id : std::nullopt);
    ins.bind(13, completo && d.controla_stock ? 1 : 0);
    // Alerts only for a product whose stock is counted.
    ins.bind(14, completo ? (d.controla_stock && d.alerta_stock ? 1 : 0) : 1);
    ins.exec();
    // Valid only until the next insert on this connection, so it is read before the presentations
    // are added.
    return c.getLastInsertRowid();
}

} // namespace

// The text of a presentation for messages and audit entries. An absent one gives an empty text,
// which the callers replace with their own words.
std::string Database::_formatear_variante_desc(const std::optional<std::string>& presentacion)
{
    return presentacion ? recortar(*presentacion) : std::string();
}

// ---- products ----

std::int64_t Database::agregar_producto(const DatosProducto& d)
{
    // Both checks run before the connection is used, so bad input never starts a transaction.
    validar_precios(d.precio_costo, d.precio_venta);
    const std::string nombre = nombre_obligatorio(d.nombre);
    return en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        // A complete insert: the station, the stock switches and the sample mark are taken from
        // the data. The product starts without presentations.
        const std::int64_t id = insertar_producto(c, d, nombre, true);
        tx.commit();
        return id;
    });
}

// The product form's route: the station, the stock switches and the sample mark in the data are
// not used.
std::int64_t Database::agregar_producto_con_variantes(const DatosProducto& d,
                                                      const std::vector<VarianteNueva>& variantes)
{
    return agregar_producto_y_variantes(d, variantes, false);
}

// Differs from the one above only in storing those fields in the same transaction as the product,
// so no second call is needed.
std::int64_t Database::agregar_producto_con_variantes_completo(const DatosProducto& d,
                                                               const std::vector<VarianteNueva>& variantes)
{
    return agregar_producto_y_variantes(d, variantes, true);
}

// Inserts the product and then its presentations in one transaction. A presentation that breaks a
// rule throws before the commit, even when the product and earlier presentations were already
// inserted.
std::int64_t Database::agregar_producto_y_variantes(const DatosProducto& d,
                                                    const std::vector<VarianteNueva>& variantes,
                                                    bool completo)
{
    const std::string nombre = nombre_obligatorio(d.nombre);
    validar_precios(d.precio_costo, d.precio_venta);
    // A product from this route has at least one presentation. agregar_producto does not ask for
    // one.
    if (variantes.empty()) {
        throw ErrorDeRegla("Agrega al menos una presentación.");
    }
    return en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        // The presentations need this id, so the product has to go in first.
        const std::int64_t id = insertar_producto(c, d, nombre, completo);

        // The product is new, so a repeated text can only come from the list itself and a set is
        // enough; no query is needed. Blank texts enter as empty, so two presentations without
        // text also clash.
        std::set<std::string> vistas;
        SQLite::Statement var(
            c, "INSERT INTO variantes (producto_id, presentacion, codigo, stock, stock_minimo, "
               "precio_venta, precio_costo, activo, es_ejemplo) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 0)");
        for (const auto& v : variantes) {
            const auto presentacion = presentacion_o_nulo(v.presentacion);
            // A missing stock or minimum counts as 0 here.
            const std::int64_t stock = v.stock.value_or(0);
            const std::int64_t minimo = v.stock_minimo.value_or(0);
            if (stock < 0 || minimo < 0) {
                throw ErrorDeRegla("El stock no puede ser negativo.");
            }
            // The text is compared after trimming: "Grande" and " Grande " are the same, and the
            // second one is refused. Upper and lower case still make a difference.
            if (!vistas.insert(presentacion.value_or(std::string())).second) {
                throw ErrorDeRegla("Hay dos presentaciones repetidas en la lista.");
            }
            // One prepared statement serves the whole list. It must be reset before new values can
            // be bound, and clearing the bindings keeps a value of the previous presentation from
            // staying behind.
            var.reset();
            var.clearBindings();
            var.bind(1, id);
            vincular(var, 2, presentacion);
            vincular(var, 3, clave_o_nulo(v.codigo));
            var.bind(4, stock);
            var.bind(5, minimo);
            // Null when absent, which means that the product's price applies. A stored 0 would
            // instead be the presentation's own price.
            vincular(var, 6, v.precio_venta);
            vincular(var, 7, v.precio_costo);
            var.exec();
        }
        tx.commit();
        return id;
    });
}

// Overwrites the basic fields, then the station and the stock switches only if the caller sent
// them, and records the edit in the same transaction. The basic fields have no "unchanged" state:
// an absent description or category is written as such.
void Database::editar_producto(std::int64_t producto_id, const CambiosProducto& d,
                               const std::optional<std::string>& empleado_usuario)
{
    validar_precios(d.precio_costo, d.precio_venta);
    const std::string nombre = nombre_obligatorio(d.nombre);
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c); // the stock switches are read and written as one step
        {
            SQLite::Statement upd(c, "UPDATE productos SET nombre = ?, descripcion = ?, categoria = ?, "
                                     "tipo_producto = ?, precio_costo = ?, precio_venta = ?, proveedor = ?, "
                                     "proveedor_id = ?, clave_prod_serv = ?, clave_unidad = ? WHERE id = ?");
            upd.bind(1, nombre);
            vincular(upd, 2, d.descripcion);
            vincular(upd, 3, d.categoria);
            vincular(upd, 4, d.tipo_producto);
            upd.bind(5, d.precio_costo);
            upd.bind(6, d.precio_venta);
            vincular(upd, 7, d.proveedor);
            vincular(upd, 8, d.proveedor_id);
            vincular(upd, 9, clave_o_nulo(d.clave_prod_serv));
            vincular(upd, 10, clave_o_nulo(d.clave_unidad));
            upd.bind(11, producto_id);
            upd.exec();
        }
        // area_id tells three cases apart. If it holds an optional, the station is written, and an
        // empty one clears it; if it holds the other alternative, the column is left as it is.
        if (const auto* area = std::get_if<std::optional<std::int64_t>>(&d.area_id)) {
            SQLite::Statement upd(c, "UPDATE productos SET area_id = ? WHERE id = ?");
            vincular(upd, 1, *area);
            upd.bind(2, producto_id);
            upd.exec();
        }
        // Either switch alone is enough to rewrite both columns, because the alert depends on the
        // control.
        if (d.controla_stock || d.alerta_stock) {
            bool control = false;
            bool deseo = true;
            {
                // The stored values stand in for the switch that was not sent.
                SQLite::Statement st(c, "SELECT controla_stock, alerta_stock FROM productos WHERE id = ?");
                st.bind(1, producto_id);
                if (st.executeStep()) {
                    control = st.getColumn(0).getInt64() != 0;
                    deseo = st.getColumn(1).getInt64() != 0;
                }
            }
            // With 1 and 1 stored and only controla_stock sent as false, control becomes false and
            // deseo stays true, but the alert is stored as 0. Turning control back on later reads
            // that 0, so the alert returns only if it is sent too.
            control = d.controla_stock.value_or(control);
            deseo = d.alerta_stock.value_or(deseo);
            // Without stock control there is nothing to warn about.
            SQLite::Statement upd(c,
                                  "UPDATE productos SET controla_stock = ?, alerta_stock = ? WHERE id = ?");
            upd.bind(1, control ? 1 : 0);
            upd.bind(2, control && deseo ? 1 : 0);
            upd.bind(3, producto_id);
            upd.exec();
        }
        // Written last but before the commit, with the trimmed name and the new prices. The old
        // values are not recorded.
        _registrar_auditoria(c, empleado_usuario, accion::EDITAR_PRODUCTO, std::string("producto"),
                             producto_id,
                             "Editó '" + nombre + "' (costo $" + monto_con_comas(d.precio_costo) +
                                 ", venta $" + monto_con_comas(d.precio_venta) + ")");
        tx.commit();
    });
}

// Looks for references and then either switches the product off with its presentations or deletes
// them. The test and the change share a transaction, so a reference cannot be missed because of a
// change made halfway through this method.
void Database::eliminar_producto(std::int64_t producto_id, const std::optional<std::string>& empleado_usuario)
{
    // Built once, on the first call, since the table list is fixed. The inner select covers all
    // the product's presentations, switched off or not.
    static const std::string HISTORIAL =
        consulta_historial("variante_id IN (SELECT id FROM variantes WHERE producto_id = ?)");
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        // The name is read before the deletion, for the audit text. The id stands in when no row
        // is found.
        std::string nombre = "id " + std::to_string(producto_id);
        {
            SQLite::Statement st(c, "SELECT nombre FROM productos WHERE id = ?");
            st.bind(1, producto_id);
            if (st.executeStep()) {
                nombre = st.getColumn(0).getString();
            }
        }
        // A stored promotion keeps its product, whatever its state; an order line may name
        // the product without a presentation, and the store's foreign key would refuse the
        // deletion then.
        const bool referido =
            hay_fila(c, "SELECT 1 FROM promociones WHERE producto_id = ? LIMIT 1", producto_id) ||
            hay_fila(c, HISTORIAL, producto_id) ||
            hay_fila(c, "SELECT 1 FROM comanda_lineas WHERE producto_id = ? LIMIT 1", producto_id);
        if (referido) {
            // The presentations are switched off as well, because some queries look at
            // variantes.activo without joining the product.
            SQLite::Statement v(c, "UPDATE variantes SET activo = 0 WHERE producto_id = ?");
            v.bind(1, producto_id);
            v.exec();
            SQLite::Statement p(c, "UPDATE productos SET activo = 0 WHERE id = ?");
            p.bind(1, producto_id);
            p.exec();
        } else {
            // The presentations go first: they point at the product, and the foreign key would not
            // let it go while they exist.
            SQLite::Statement v(c, "DELETE FROM variantes WHERE producto_id = ?");
            v.bind(1, producto_id);
            v.exec();
            SQLite::Statement p(c, "DELETE FROM productos WHERE id = ?");
            p.bind(1, producto_id);
            p.exec();
        }
        // The entry reads the same whether the product was deleted or only switched off.
        _registrar_auditoria(c, empleado_usuario, accion::ELIMINAR_PRODUCTO, std::string("producto"),
                             producto_id, "Eliminó '" + nombre + "'");
        tx.commit();
    });
}

// The whole row, switched off or not; empty if the id is unknown.
std::optional<FilaProducto> Database::obtener_producto(std::int64_t producto_id)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT * FROM productos WHERE id = ?");
        st.bind(1, producto_id);
        return leer_fila(st);
    });
}

// Finds products by part of the name, or of the category too, and sorts them by name without
// regard to ASCII case. Each filter can be turned off by its value, so the SQL text never changes.
Filas Database::buscar_productos(std::string_view texto, bool solo_activos, std::string_view campo,
                                 std::optional<std::int64_t> proveedor_id)
{
    const std::string buscado = recortar(texto);
    // Only the exact word "nombre" narrows the search; any other value searches the category too.
    const bool solo_nombre = campo == "nombre";
    return en_conexion([&](SQLite::Database& c) {
        // Numbered placeholders let one bound value serve several places, so ?1 is bound once
        // though it appears three times. An empty ?1 accepts every row, including those with a
        // null category, which LIKE would not match.
        SQLite::Statement st(c, std::string("SELECT ") + COLUMNAS_PRODUCTO_SIN_IMAGEN +
                                    " FROM productos WHERE (?1 = '' OR nombre LIKE '%' || ?1 || '%' "
                                    "OR (?2 = 0 AND categoria LIKE '%' || ?1 || '%')) "
                                    "AND (?3 = 0 OR activo = 1) AND (?4 IS NULL OR proveedor_id = ?4) "
                                    "ORDER BY nombre COLLATE NOCASE, id");
        st.bind(1, buscado);
        st.bind(2, solo_nombre ? 1 : 0);
        st.bind(3, solo_activos ? 1 : 0);
        // An absent supplier becomes null, which turns that filter off. Products without a
        // supplier cannot be asked for this way.
        vincular(st, 4, proveedor_id);
        return leer_filas(st);
    });
}

// Stops at the first presentation found. With solo_activas false the second condition is true for
// each row, so switched-off ones count too.
bool Database::producto_tiene_variantes(std::int64_t producto_id, bool solo_activas)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(
            c, "SELECT 1 FROM variantes WHERE producto_id = ? AND (? = 0 OR activo = 1) LIMIT 1");
        st.bind(1, producto_id);
        st.bind(2, solo_activas ? 1 : 0);
        return st.executeStep();
    });
}

// ---- presentations ----

std::int64_t
Database::agregar_variante(std::int64_t producto_id, const std::optional<std::string>& presentacion,
                           const std::optional<std::string>& codigo, std::optional<std::int64_t> stock,
                           std::optional<std::int64_t> stock_minimo, std::optional<double> precio_venta,
                           std::optional<double> precio_costo, bool es_ejemplo)
{
    // Normalised once, and the same value is used for the repetition test and the insert. Testing
    // the raw text could let " Grande " through beside "Grande".
    const auto texto = presentacion_o_nulo(presentacion);
    validar_stock_variante(stock, stock_minimo);
    return en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c); // the text test and the insert as one step
        {
            // A switched-off product takes no new presentations and gives the same message as one
            // that does not exist.
            SQLite::Statement st(c, "SELECT 1 FROM productos WHERE id = ? AND activo = 1");
            st.bind(1, producto_id);
            if (!st.executeStep()) {
                throw ErrorDeRegla("El producto seleccionado no existe.");
            }
        }
        // No row is excluded, as the new presentation has no id yet.
        if (presentacion_repetida(c, producto_id, texto, 0)) {
            throw ErrorDeRegla("Ya existe esa presentación para este platillo.");
        }
        SQLite::Statement ins(
            c, "INSERT INTO variantes (producto_id, presentacion, codigo, stock, stock_minimo, "
               "precio_venta, precio_costo, activo, es_ejemplo) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?)");
        ins.bind(1, producto_id);
        // The text, the code and both prices may be null. The two stocks may not, and
        // validar_stock_variante has already made sure that they hold a value.
        vincular(ins, 2, texto);
        vincular(ins, 3, clave_o_nulo(codigo));
        ins.bind(4, *stock);
        ins.bind(5, *stock_minimo);
        vincular(ins, 6, precio_venta);
        vincular(ins, 7, precio_costo);
        ins.bind(8, es_ejemplo ? 1 : 0);
        ins.exec();
        const std::int64_t id = c.getLastInsertRowid();
        tx.commit();
        return id;
    });
}

// Replaces all the editable fields of a presentation; an absent code or price clears the stored
// one, and the product's price then applies. The product it belongs to, its active state and its
// sample mark do not change.
void Database::editar_variante(std::int64_t variante_id, const std::optional<std::string>& presentacion,
                               const std::optional<std::string>& codigo, std::optional<std::int64_t> stock,
                               std::optional<std::int64_t> stock_minimo, std::optional<double> precio_venta,
                               std::optional<double> precio_costo,
                               const std::optional<std::string>& empleado_usuario)
{
    const auto texto = presentacion_o_nulo(presentacion);
    validar_stock_variante(stock, stock_minimo);
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        std::int64_t producto_id = 0;
        {
            // The product is looked up because the caller gives only the presentation's id, and
            // repetition is judged within one product.
            SQLite::Statement st(c, "SELECT producto_id FROM variantes WHERE id = ?");
            st.bind(1, variante_id);
            if (!st.executeStep()) {
                throw ErrorDeRegla("Esa variante ya no existe.");
            }
            producto_id = st.getColumn(0).getInt64();
        }
        // Its own id is left out, so saving without changing the text is not taken as a
        // repetition.
        if (presentacion_repetida(c, producto_id, texto, variante_id)) {
            throw ErrorDeRegla("Ya existe esa presentación para este platillo.");
        }
        SQLite::Statement upd(
            c, "UPDATE variantes SET presentacion = ?, codigo = ?, stock = ?, stock_minimo = ?, "
               "precio_venta = ?, precio_costo = ? WHERE id = ?");
        vincular(upd, 1, texto);
        vincular(upd, 2, clave_o_nulo(codigo));
        // The stock is set to the given figure, not adjusted by a difference. A value read earlier
        // by the caller would overwrite any change made since.
        upd.bind(3, *stock);
        upd.bind(4, *stock_minimo);
        vincular(upd, 5, precio_venta);
        vincular(upd, 6, precio_costo);
        upd.bind(7, variante_id);
        upd.exec();
        // A null text would leave an empty space in the audit entry, so words take its place.
        const std::string desc = texto ? _formatear_variante_desc(texto) : std::string("sin presentación");
        _registrar_auditoria(c, empleado_usuario, accion::EDITAR_VARIANTE, std::string("variante"),
                             variante_id,
                             "Editó variante (" + desc + ", stock " + std::to_string(*stock) + ")");
        tx.commit();
    });
}

// The same policy as eliminar_producto for a single presentation: switched off if the history
// names it, deleted otherwise. The product is left alone, even when this was its last
// presentation.
void Database::eliminar_variante(std::int64_t variante_id, const std::optional<std::string>& empleado_usuario)
{
    // One placeholder per history table; hay_fila fills them all with the same id.
    static const std::string HISTORIAL = consulta_historial("variante_id = ?");
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        std::optional<std::string> presentacion;
        std::string producto;
        {
            // The names for the audit entry are read now, as the row may be gone after the next
            // statement. The left join finds the presentation even if its product is missing.
            SQLite::Statement st(c, "SELECT v.presentacion, p.nombre FROM variantes v "
                                    "LEFT JOIN productos p ON p.id = v.producto_id WHERE v.id = ?");
            st.bind(1, variante_id);
            if (!st.executeStep()) {
                throw ErrorDeRegla("Esa variante ya no existe.");
            }
            // A null is kept as an absent text, which later becomes the words for no presentation.
            if (!st.getColumn(0).isNull()) {
                presentacion = st.getColumn(0).getString();
            }
            producto = st.getColumn(1).getString();
        }
        const bool con_historia = hay_fila(c, HISTORIAL, variante_id);
        // Both statements take the id as their only parameter, so the binding below serves either
        // one.
        SQLite::Statement upd(c, con_historia ? "UPDATE variantes SET activo = 0 WHERE id = ?"
                                              : "DELETE FROM variantes WHERE id = ?");
        upd.bind(1, variante_id);
        upd.exec();
        std::string desc = _formatear_variante_desc(presentacion);
        if (desc.empty()) {
            desc = "sin presentación";
        }
        _registrar_auditoria(c, empleado_usuario, accion::ELIMINAR_VARIANTE, std::string("variante"),
                             variante_id, "Eliminó variante (" + desc + ") de '" + producto + "'");
        tx.commit();
    });
}

// One presentation with its product's name, category and stock switch, and with the prices that
// apply to it. Neither active state is checked, so old records can still be shown.
std::optional<FilaVariante> Database::obtener_variante(std::int64_t variante_id)
{
    return en_conexion([&](SQLite::Database& c) {
        // The row carries both pairs of prices. With an own price of null and 80 on the product,
        // precio_venta is null and precio_venta_efectivo is 80; an own price of 0 gives 0 in both.
        SQLite::Statement st(
            c, std::string("SELECT ") + COLUMNAS_VARIANTE +
                   ", p.nombre AS nombre_producto, p.categoria, p.controla_stock, " + PRECIOS_EFECTIVOS +
                   " FROM variantes v JOIN productos p ON p.id = v.producto_id WHERE v.id = ?");
        st.bind(1, variante_id);
        return leer_fila(st);
    });
}

// The bare rows of the presentations: the prices are their own and may be null, with no effective
// price. SQLite sorts nulls first, so the presentation without text heads the list.
Filas Database::listar_variantes_producto(std::int64_t producto_id, bool solo_activas)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT * FROM variantes WHERE producto_id = ? AND (? = 0 OR activo = 1) "
                                "ORDER BY presentacion, id");
        st.bind(1, producto_id);
        st.bind(2, solo_activas ? 1 : 0);
        return leer_filas(st);
    });
}

// Searches presentations through their product. By default the text may be in the product's name
// or category, or in the presentation's code or text; with "nombre" only the product's name
// counts. With solo_activos both the presentation and its product must be active.
Filas Database::buscar_variantes(std::string_view texto, bool solo_activos,
                                 std::optional<std::int64_t> proveedor_id, std::string_view campo,
                                 std::optional<int> limite)
{
    const std::string buscado = recortar(texto);
    const bool solo_nombre = campo == "nombre";
    return en_conexion([&](SQLite::Database& c) {
        // One joined query: the register runs it on every keystroke.
        SQLite::Statement st(
            c, std::string("SELECT ") + COLUMNAS_VARIANTE +
                   ", p.nombre AS nombre_producto, p.descripcion, p.categoria, p.tipo_producto, p.proveedor, "
                   "p.proveedor_id, p.controla_stock, p.alerta_stock, " +
                   PRECIOS_EFECTIVOS +
                   " FROM variantes v JOIN productos p ON p.id = v.producto_id "
                   "WHERE (?1 = '' OR p.nombre LIKE '%' || ?1 || '%' OR (?2 = 0 AND ("
                   "v.codigo LIKE '%' || ?1 || '%' OR p.categoria LIKE '%' || ?1 || '%' "
                   "OR v.presentacion LIKE '%' || ?1 || '%'))) "
                   "AND (?3 = 0 OR (v.activo = 1 AND p.activo = 1)) AND (?4 IS NULL OR p.proveedor_id = ?4) "
                   "ORDER BY p.nombre COLLATE NOCASE, v.presentacion, v.id LIMIT ?5");
        st.bind(1, buscado);
        st.bind(2, solo_nombre ? 1 : 0);
        st.bind(3, solo_activos ? 1 : 0);
        // As in buscar_productos, null lets every supplier through.
        vincular(st, 4, proveedor_id);
        // A negative limit is none in SQLite.
        st.bind(5, limite ? std::max(0, *limite) : -1);
        return leer_filas(st);
    });
}

// For selling by code: both the presentation and its product must be active, and the row brings
// the effective prices. The code is compared exactly as received, upper and lower case included.
std::optional<FilaVariante> Database::variante_por_codigo(std::string_view codigo)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, std::string("SELECT ") + COLUMNAS_VARIANTE +
                                    ", p.nombre AS nombre_producto, p.categoria, " + PRECIOS_EFECTIVOS +
                                    " FROM variantes v JOIN productos p ON p.id = v.producto_id "
                                    "WHERE v.codigo = ? AND v.activo = 1 AND p.activo = 1 LIMIT 1");
        st.bind(1, std::string(codigo));
        return leer_fila(st);
    });
}

// Finds the code on switched-off presentations as well, which variante_por_codigo would not show.
// The row has only the table's own columns, without the product's name or the effective prices.
std::optional<FilaVariante> Database::variante_por_codigo_cualquiera(std::string_view codigo)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT * FROM variantes WHERE codigo = ? LIMIT 1");
        st.bind(1, std::string(codigo));
        return leer_fila(st);
    });
}

// Lists the active presentations at or below their minimum, lowest stock first. Only products with
// the alert on take part; the insert and the edit store the alert as 0 when the given data turns
// stock control off.
Filas Database::productos_stock_bajo()
{
    return en_conexion([](SQLite::Database& c) {
        // Reaching the minimum already counts: a stock of 3 with a minimum of 3 is listed, and 4
        // is not. With a minimum of 0 the presentation appears once it has run out.
        SQLite::Statement st(c, std::string("SELECT ") + COLUMNAS_VARIANTE +
                                    ", p.nombre AS nombre_producto, p.categoria "
                                    "FROM variantes v JOIN productos p ON p.id = v.producto_id "
                                    "WHERE v.activo = 1 AND p.activo = 1 AND p.alerta_stock = 1 "
                                    "AND v.stock <= v.stock_minimo ORDER BY v.stock, v.id");
        return leer_filas(st);
    });
}

} // namespace velmora
