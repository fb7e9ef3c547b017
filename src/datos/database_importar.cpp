// Bringing a whole menu in from a table file, all or nothing, and taking it out again in
// the same shape.
#include "datos/auditoria.h"
#include "datos/caja.h"
#include "datos/catalogo_comun.h"
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/sql.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace velmora {

namespace {

// Plans a menu import in memory, writes it in one transaction, and reads the active menu back out
// as rows. leer_catalogo takes a snapshot of the catalogue and planear gives each file row one
// action: create a dish, add a presentation or skip. The preview returns that plan without
// writing, while importar_menu makes its own plan under the write lock and carries it out row by
// row. Names are matched through normalised keys, and the map from key to product id links the
// plan to the inserts, so rows must be written in plan order.
constexpr const char* SIN_CATEGORIA = "Sin categoría";

// Key for comparing dish, presentation and station names; the tables get the trimmed text, not the
// key.
std::string clave_de(std::string_view texto) { return minusculas_unicode(recortar(texto)); }

// Categories follow the shared rule in catalogo_comun, so their keys must not be mixed with those
// of clave_de.
std::string clave_de_categoria(std::string_view categoria)
{
    return catalogo_comun::clave_de_categoria(categoria);
}

// What the plan compares the file with, read once so thousands of rows are planned in memory.
struct CatalogoConocido
{
    std::unordered_map<std::string, std::int64_t> platillos; // name key -> the active product for it
    std::set<std::pair<std::int64_t, std::string>>
        presentaciones;                      // (product, presentation key), active or not
    std::unordered_set<std::string> codigos; // every code, active or not
};

CatalogoConocido leer_catalogo(SQLite::Database& c)
{
    CatalogoConocido k;
    {
        // Of several active products with one name, the oldest stands for it.
        SQLite::Statement st(c, "SELECT id, nombre FROM productos WHERE activo = 1 ORDER BY id");
        while (st.executeStep()) {
            // emplace keeps the first id for a key, which with ORDER BY id is the lowest: of ids 4
            // and 9 with one name, 4 stays. Overwriting would pick the newest.
            k.platillos.emplace(clave_de(st.getColumn(1).getString()), st.getColumn(0).getInt64());
        }
    }
    SQLite::Statement st(c, "SELECT producto_id, presentacion, codigo FROM variantes");
    while (st.executeStep()) {
        // A NULL presentation becomes the empty key, the same one a file row with a blank
        // presentation gets, so the two count as equal.
        k.presentaciones.emplace(st.getColumn(0).getInt64(), st.getColumn(1).isNull()
                                                                 ? std::string()
                                                                 : clave_de(st.getColumn(1).getString()));
        if (!st.getColumn(2).isNull()) {
            std::string codigo = st.getColumn(2).getString();
            // Empty codes stay out of the set, so variants without a code never clash with each
            // other.
            if (!codigo.empty()) {
                k.codigos.insert(std::move(codigo));
            }
        }
    }
    return k;
}

// The snapshot comes by value because codes of accepted rows are added to it; the caller's copy
// keeps only what the database holds. The plan has one entry per file row, in file order.
std::vector<RenglonDelPlan> planear(const std::vector<RenglonImportado>& filas, CatalogoConocido k)
{
    std::unordered_set<std::string> platillos_planeados;
    std::set<std::pair<std::string, std::string>> presentaciones_planeadas;
    std::vector<RenglonDelPlan> plan;
    plan.reserve(filas.size());
    for (const auto& fila : filas) {
        RenglonDelPlan r;
        // Copies the file's fields as they came, untrimmed, so whoever writes the plan has to trim
        // them again.
        static_cast<RenglonImportado&>(r) = fila;
        const std::string codigo = recortar(fila.codigo);
        const std::string nombre = clave_de(fila.nombre);
        const std::string presentacion = clave_de(fila.presentacion);
        const auto conocido = k.platillos.find(nombre);
        // The code is checked before the name, so a used code skips the row even if its dish is
        // new. Codes of rows accepted earlier in the file count too. A skipped row records
        // nothing, so a later row with the same name can still create the dish.
        if (!codigo.empty() && k.codigos.count(codigo)) {
            r.accion = ACCION_OMITIR;
            r.motivo = "el código «" + fila.codigo + "» ya está usado";
        } else if (conocido == k.platillos.end() && !platillos_planeados.count(nombre)) {
            // The first row of an unknown name creates the dish together with its presentation.
            // For a new dish, the rows Taco/Chico, Taco/Grande and Taco/Chico, all without codes,
            // become create, presentation and skip. A dish that exists only as inactive is not in
            // the map, so it counts as new.
            r.accion = ACCION_CREAR;
            r.motivo = "platillo nuevo";
            platillos_planeados.insert(nombre);
            presentaciones_planeadas.emplace(nombre, presentacion);
            if (!codigo.empty()) {
                k.codigos.insert(codigo);
            }
        } else if ((conocido != k.platillos.end() &&
                    k.presentaciones.count({conocido->second, presentacion})) ||
                   presentaciones_planeadas.count({nombre, presentacion})) {
            r.accion = ACCION_OMITIR;
            r.motivo = presentacion.empty() ? "ya existe " + fila.nombre + " sin presentación"
                                            : "ya existe " + fila.nombre + " «" + fila.presentacion + "»";
        } else {
            // Reached only when the dish is active in the catalogue or created by an earlier row,
            // and this presentation is not yet known for it.
            r.accion = ACCION_PRESENTACION;
            r.motivo = "presentación nueva de " + fila.nombre;
            presentaciones_planeadas.emplace(nombre, presentacion);
            if (!codigo.empty()) {
                k.codigos.insert(codigo);
            }
        }
        plan.push_back(std::move(r));
    }
    return plan;
}

} // namespace

std::vector<RenglonDelPlan> Database::revisar_menu_para_importar(const std::vector<RenglonImportado>& filas)
{
    // Runs without the write lock, so the catalogue may change before the import, which may then
    // decide differently.
    return en_conexion([&](SQLite::Database& c) { return planear(filas, leer_catalogo(c)); });
}

ResumenImportacion Database::importar_menu(const std::vector<RenglonImportado>& filas,
                                           const std::optional<std::string>& empleado_usuario)
{
    return en_conexion([&](SQLite::Database& c) {
        // The write lock first, then a fresh plan: what is written matches the catalogue as
        // it is now, and no other writer can change it before the commit.
        Transaccion tx(c);
        CatalogoConocido conocido = leer_catalogo(c);
        ResumenImportacion r;
        // planear works on a copy, so conocido still holds only real ids here; dishes planned as
        // new get theirs when they are inserted.
        r.plan = planear(filas, conocido);

        // Inactive stations are matched as well, so a file row that names one uses it instead of
        // adding a second. The total counts all rows, even those sharing a key, because it gives
        // new stations their position.
        std::unordered_map<std::string, std::int64_t> areas;
        std::int64_t total_areas = 0;
        {
            SQLite::Statement st(c, "SELECT id, nombre FROM areas ORDER BY id");
            while (st.executeStep()) {
                areas.emplace(clave_de(st.getColumn(1).getString()), st.getColumn(0).getInt64());
                ++total_areas;
            }
        }
        std::unordered_set<std::string> categorias;
        {
            SQLite::Statement st(c, "SELECT DISTINCT categoria FROM productos WHERE activo = 1 "
                                    "AND categoria IS NOT NULL AND categoria <> ''");
            while (st.executeStep()) {
                categorias.insert(clave_de_categoria(st.getColumn(0).getString()));
            }
        }
        // Kept apart from the merged set because the setting is later rewritten whole and must
        // still contain these.
        const std::vector<std::string> propias = listar_categorias_propias();
        for (const auto& cat : propias) {
            categorias.insert(clave_de_categoria(cat));
        }
        auto& platillos = conocido.platillos;

        // The statements are prepared once and reused for all rows. SQLite refuses to bind to a
        // statement that has run and was not reset, hence the reset after each exec.
        SQLite::Statement ins_area(
            c, "INSERT INTO areas (nombre, impresora, orden, la_atienden_meseros, activa) "
               "VALUES (?, NULL, ?, 0, 1)");
        SQLite::Statement ins_producto(
            c, "INSERT INTO productos (nombre, descripcion, categoria, tipo_producto, precio_costo, "
               "precio_venta, "
               "proveedor, proveedor_id, activo, es_ejemplo, area_id, controla_stock, alerta_stock) "
               "VALUES (?, ?, ?, '', ?, ?, '', NULL, 1, 0, ?, 0, 0)");
        // Fills in a station only where the dish has none; one already assigned is never replaced
        // by the file.
        SQLite::Statement dar_area(c, "UPDATE productos SET area_id = ? WHERE id = ? AND area_id IS NULL");
        SQLite::Statement ins_variante(
            c, "INSERT INTO variantes (producto_id, presentacion, codigo, stock, stock_minimo, precio_venta, "
               "precio_costo, activo, es_ejemplo) VALUES (?, ?, ?, 0, 0, ?, ?, 1, 0)");

        for (const auto& fila : r.plan) {
            if (fila.accion == ACCION_OMITIR) {
                ++r.omitidos;
                continue;
            }
            std::optional<std::int64_t> area_id;
            const std::string nombre_area = recortar(fila.area);
            if (!nombre_area.empty()) {
                const std::string clave = clave_de(nombre_area);
                auto it = areas.find(clave);
                // A station is created at its first mention and found in the map after that. With
                // 3 stations in the table, the new one gets position 4. A blank station leaves
                // area_id empty, which is stored as NULL for a new dish.
                if (it == areas.end()) {
                    ins_area.bind(1, nombre_area);
                    ins_area.bind(2, static_cast<std::int64_t>(++total_areas));
                    ins_area.exec();
                    ins_area.reset();
                    it = areas.emplace(clave, c.getLastInsertRowid()).first;
                    r.areas_nuevas.push_back(nombre_area);
                }
                area_id = it->second;
            }
            std::string categoria = recortar(fila.categoria);
            if (categoria.empty()) {
                categoria = SIN_CATEGORIA;
            }
            // insert reports true only the first time a key appears, so a category repeated over
            // many rows is listed as new once.
            if (categorias.insert(clave_de_categoria(categoria)).second) {
                r.categorias_nuevas.push_back(categoria);
            }
            const double precio = redondear_moneda(fila.precio_venta);
            const double costo = redondear_moneda(fila.precio_costo);
            const std::string clave_nombre = clave_de(fila.nombre);

            if (fila.accion == ACCION_CREAR) {
                ins_producto.bind(1, recortar(fila.nombre));
                ins_producto.bind(2, recortar(fila.descripcion));
                ins_producto.bind(3, categoria);
                ins_producto.bind(4, costo);
                ins_producto.bind(5, precio);
                vincular(ins_producto, 6, area_id);
                ins_producto.exec();
                ins_producto.reset();
                // The id must be read before the variant insert below changes the connection's
                // last row id. Later presentation rows of this dish find it through this map.
                platillos.insert_or_assign(clave_nombre, c.getLastInsertRowid());
                ++r.creados;
            } else {
                ++r.presentaciones;
                if (area_id) {
                    dar_area.bind(1, static_cast<std::int64_t>(*area_id));
                    dar_area.bind(2, static_cast<std::int64_t>(platillos.at(clave_nombre)));
                    dar_area.exec();
                    dar_area.reset();
                }
            }
            // Both branches end here, so each row that is not skipped adds exactly one variant.
            // at() finds the id because the plan puts a dish's creating row before its
            // presentation rows.
            ins_variante.bind(1, static_cast<std::int64_t>(platillos.at(clave_nombre)));
            // Blank presentations and codes are stored as NULL, which leer_catalogo reads back as
            // an empty key and as no code.
            vincular(ins_variante, 2, nulo_si_vacio(recortar(fila.presentacion)));
            vincular(ins_variante, 3, nulo_si_vacio(recortar(fila.codigo)));
            ins_variante.bind(4, precio);
            ins_variante.bind(5, costo);
            ins_variante.exec();
            ins_variante.reset();
        }

        if (!r.categorias_nuevas.empty()) {
            nlohmann::json lista = nlohmann::json::array();
            // The upsert replaces the whole value, so the existing categories go in first, in
            // their order, and the new ones after them.
            for (const auto& cat : propias) {
                lista.push_back(cat);
            }
            for (const auto& cat : r.categorias_nuevas) {
                lista.push_back(cat);
            }
            SQLite::Statement st(c, "INSERT INTO config (clave, valor) VALUES (?, ?) "
                                    "ON CONFLICT(clave) DO UPDATE SET valor = excluded.valor");
            st.bind(1, CLAVE_CONFIG_CATEGORIAS);
            // Non-ASCII characters stay as they are; a byte that is not UTF-8 never stops the import.
            st.bind(2, lista.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            st.exec();
        }
        // The audit row belongs to the same transaction: if it fails, the menu is not imported
        // either.
        _registrar_auditoria(c, empleado_usuario, accion::IMPORTAR_MENU, std::string("productos"),
                             std::nullopt,
                             "Importó " + std::to_string(r.creados) + " platillo(s) y " +
                                 std::to_string(r.presentaciones) + " presentación(es) desde un archivo");
        tx.commit();
        // Raised only after the commit, so a reader that reacts to the new version finds the new
        // categories, and a failed import leaves the version as it was.
        if (!r.categorias_nuevas.empty()) {
            ++m_version_config; // a settings write like set_config's: readers of settings re-read
        }
        return r;
    });
}

Filas Database::menu_para_exportar()
{
    return en_conexion([](SQLite::Database& c) {
        // Only what is active: importing what was switched off would bring it back.
        SQLite::Statement st(
            c,
            "SELECT p.nombre, p.descripcion, p.categoria, COALESCE(v.presentacion, '') AS presentacion, "
            "COALESCE(v.precio_venta, p.precio_venta) AS precio_venta, "
            "COALESCE(v.precio_costo, p.precio_costo) AS precio_costo, COALESCE(a.nombre, '') AS area "
            "FROM variantes v JOIN productos p ON p.id = v.producto_id LEFT JOIN areas a ON a.id = p.area_id "
            "WHERE v.activo = 1 AND p.activo = 1 "
            "ORDER BY p.categoria COLLATE NOCASE, p.nombre COLLATE NOCASE, v.presentacion COLLATE NOCASE");
        return leer_filas(st);
    });
}

} // namespace velmora
