// Stations: the places that prepare dishes. Never deleted, only switched off and on.
#include "datos/auditoria.h"
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/sql.h"
#include "datos/transaccion.h"

#include <set>

namespace velmora {

namespace {

// Reads, adds and edits the rows of the areas table, with each database step run inside
// en_conexion. Reads that return whole stations share one column list and one row mapper, so the
// order of columns here must match the positions area_de reads. Both writes trim and check the
// name first, then run the duplicate test and the write in one Transaccion, and ask for the audit
// row after that block has returned. Broken rules leave as ErrorDeRegla, while a read by an
// unknown id gives an empty or false result.
constexpr const char* COLUMNAS_AREA =
    "SELECT id, nombre, impresora, orden, la_atienden_meseros, activa FROM areas";

// Reads by position, so st must stand on a row selected through COLUMNAS_AREA. A NULL impresora
// leaves the field as FilaArea sets it up.
FilaArea area_de(SQLite::Statement& st)
{
    FilaArea a;
    a.id = st.getColumn(0).getInt64();
    a.nombre = st.getColumn(1).getString();
    if (!st.getColumn(2).isNull()) {
        a.impresora = st.getColumn(2).getString();
    }
    a.orden = st.getColumn(3).getInt64();
    a.la_atienden_meseros = st.getColumn(4).getInt64() != 0;
    a.activa = st.getColumn(5).getInt64() != 0;
    return a;
}

std::string detalle_area(const std::string& nombre) { return "Área «" + nombre + "»"; }

} // namespace

std::vector<FilaArea> Database::listar_areas(bool solo_activas)
{
    return en_conexion([&](SQLite::Database& c) {
        static const std::string sql =
            std::string(COLUMNAS_AREA) + " WHERE (? = 0 OR activa = 1) ORDER BY orden, nombre";
        Sentencia st(c, sql.c_str());
        // Binding 0 makes the first half of the WHERE true for every row, so switched-off stations
        // are listed too; binding 1 leaves the choice to activa = 1.
        st->bind(1, solo_activas ? 1 : 0);
        std::vector<FilaArea> areas;
        while (st->executeStep()) {
            areas.push_back(area_de(*st));
        }
        return areas;
    });
}

std::optional<FilaArea> Database::obtener_area(std::int64_t area_id)
{
    return en_conexion([&](SQLite::Database& c) -> std::optional<FilaArea> {
        SQLite::Statement st(c, std::string(COLUMNAS_AREA) + " WHERE id = ?");
        st.bind(1, area_id);
        if (!st.executeStep()) {
            return std::nullopt;
        }
        return area_de(st);
    });
}

// Returns the id of the new station, which starts active and not attended by waiters. Throws
// ErrorDeRegla when the name is blank after trimming or already taken.
std::int64_t Database::agregar_area(const std::string& nombre, const std::optional<std::string>& impresora,
                                    const std::optional<std::string>& empleado_usuario)
{
    const std::string limpio = recortar(nombre);
    if (limpio.empty()) {
        throw ErrorDeRegla("El nombre del área es obligatorio.");
    }
    const std::int64_t id = en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c); // the name test, the order number and the insert as one step
        // Adding compares with full Unicode lower case (ÁREA equals área here), unlike editing.
        const std::string buscado = minusculas_unicode(limpio);
        std::set<std::string> nombres;
        {
            // No filter on activa: a switched-off station still holds its name and still counts
            // towards the next order number.
            SQLite::Statement st(c, "SELECT nombre FROM areas");
            while (st.executeStep()) {
                nombres.insert(minusculas_unicode(st.getColumn(0).getString()));
            }
        }
        if (nombres.count(buscado)) {
            throw ErrorDeRegla("Ya existe un área llamada «" + limpio + "».");
        }
        // An absent printer and one made only of blanks take the same path through the empty
        // string.
        const std::optional<std::string> printer =
            nulo_si_vacio(impresora ? recortar(*impresora) : std::string());
        SQLite::Statement ins(c, "INSERT INTO areas (nombre, impresora, orden, la_atienden_meseros, activa) "
                                 "VALUES (?, ?, ?, 0, 1)");
        ins.bind(1, limpio);
        vincular(ins, 2, printer);
        // With Cocina, Barra and Patio stored the set holds 3 names, so the new station gets orden
        // 4 and lists last.
        ins.bind(3, static_cast<std::int64_t>(nombres.size()) + 1);
        ins.exec();
        // SQLite keeps this id per connection, so it is read on c before any other insert can
        // replace it.
        const std::int64_t nuevo = c.getLastInsertRowid();
        tx.commit();
        return nuevo;
    });
    // The station stands even when its audit row cannot be written.
    registrar_auditoria(empleado_usuario, accion::AGREGAR_AREA, std::string("areas"), id,
                        detalle_area(limpio));
    return id;
}

// Fields left unset in cambios keep their stored value. An unknown id or a blank name throws
// before anything is written.
void Database::editar_area(std::int64_t area_id, const CambiosArea& cambios,
                           const std::optional<std::string>& empleado_usuario)
{
    const auto antes = obtener_area(area_id);
    if (!antes) {
        throw ErrorDeRegla("El área no existe.");
    }
    std::optional<std::string> nombre;
    if (cambios.nombre) {
        nombre = recortar(*cambios.nombre);
        if (nombre->empty()) {
            throw ErrorDeRegla("El nombre del área es obligatorio.");
        }
    }
    // Tests whether a field was given, not its value, so switching a station off counts as a
    // change. With nothing given there is no update and no audit row.
    const bool algo = cambios.nombre || cambios.impresora || cambios.activa || cambios.la_atienden_meseros;
    if (!algo) {
        return;
    }
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c); // the name test and the update as one step
        if (nombre) {
            // The store's lower() folds only A to Z, as every test of names after adding does.
            SQLite::Statement st(c, "SELECT 1 FROM areas WHERE lower(nombre) = lower(?) AND id <> ?");
            st.bind(1, *nombre);
            st.bind(2, area_id);
            if (st.executeStep()) {
                throw ErrorDeRegla("Ya existe un área llamada «" + *nombre + "».");
            }
        }
        // The column names come from this fixed list; only the values are bound.
        std::string sql = "UPDATE areas SET ";
        std::vector<Valor> valores;
        // The comma depends on valores being empty, so the value is pushed last. Giving nombre and
        // activa builds "UPDATE areas SET nombre = ?, activa = ? WHERE id = ?", with values in the
        // same order as their marks.
        auto poner = [&](const char* columna, Valor v) {
            sql += valores.empty() ? "" : ", ";
            sql += columna;
            sql += " = ?";
            valores.push_back(std::move(v));
        };
        if (nombre) {
            poner("nombre", *nombre);
        }
        if (cambios.impresora) {
            const std::string printer = recortar(*cambios.impresora);
            // A given but blank printer clears the column to NULL, unlike an unset one, which
            // leaves it alone.
            poner("impresora", printer.empty() ? Valor(Nulo{}) : Valor(printer));
        }
        if (cambios.activa) {
            poner("activa", std::int64_t{*cambios.activa ? 1 : 0});
        }
        if (cambios.la_atienden_meseros) {
            poner("la_atienden_meseros", std::int64_t{*cambios.la_atienden_meseros ? 1 : 0});
        }
        sql += " WHERE id = ?";
        SQLite::Statement upd(c, sql);
        int i = 1;
        for (const auto& v : valores) {
            vincular(upd, i++, v);
        }
        // After the loop i is one past the last value, the place of the id: 3 when two columns
        // change.
        upd.bind(i, area_id);
        upd.exec();
        tx.commit();
    });
    // The detail carries the name read before the update, so a rename is logged under the old
    // name.
    registrar_auditoria(empleado_usuario, accion::EDITAR_AREA, std::string("areas"), area_id,
                        detalle_area(antes->nombre));
}

bool Database::la_atienden_los_meseros(std::optional<std::int64_t> area_id)
{
    if (!area_id || *area_id == 0) {
        return false; // the all-stations screen grants nothing by itself
    }
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT la_atienden_meseros FROM areas WHERE id = ?");
        st.bind(1, *area_id);
        // The step comes first because columns can be read only on a row; an unknown station gives
        // false.
        return st.executeStep() && !st.getColumn(0).isNull() && st.getColumn(0).getInt64() != 0;
    });
}

std::int64_t Database::productos_por_area(std::int64_t area_id)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT COUNT(*) FROM productos WHERE area_id = ? AND activo = 1");
        st.bind(1, area_id);
        // COUNT yields one row even when nothing matches, so the step's result needs no test and
        // an unknown station gives 0.
        st.executeStep();
        return static_cast<std::int64_t>(st.getColumn(0).getInt64());
    });
}

} // namespace velmora
