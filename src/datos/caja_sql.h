#pragma once
// Date bounds of the money families' lists and reports, as bound SQL.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::caja_sql {

// Appends the bounds on a stored timestamp column: the calendar date of the row on or after
// that of fecha_inicio and on or before that of fecha_fin (both may be timestamps or dates).
// Written as a range on the column itself so its index serves. An empty bound, like an
// absent one, does not limit (a cleared date field).
inline void filtrar_fechas(std::string& sql, std::vector<std::string>& valores, std::string_view columna,
                           const std::optional<std::string>& fecha_inicio,
                           const std::optional<std::string>& fecha_fin)
{
    if (fecha_inicio && !fecha_inicio->empty()) {
        sql += " AND ";
        sql += columna;
        sql += " >= date(?)";
        valores.push_back(*fecha_inicio);
    }
    if (fecha_fin && !fecha_fin->empty()) {
        sql += " AND ";
        sql += columna;
        sql += " < date(?, '+1 day')";
        valores.push_back(*fecha_fin);
    }
}

inline int vincular_textos(SQLite::Statement& st, const std::vector<std::string>& valores, int desde = 1)
{
    for (const auto& v : valores) {
        st.bind(desde++, v);
    }
    return desde;
}

// A statement prepared and bound: `sql` (ending in a WHERE clause) with the bounds on
// `columna` added, then `cola` (GROUP BY, ORDER BY, LIMIT ?). The bounds take the
// placeholders from `desde` on; `siguiente` is the first one left for the caller.
struct ConsultaConFechas
{
    SQLite::Statement st;
    int siguiente;
};

inline ConsultaConFechas consulta_con_fechas(SQLite::Database& c, std::string sql, std::string_view columna,
                                             const std::optional<std::string>& fecha_inicio,
                                             const std::optional<std::string>& fecha_fin,
                                             std::string_view cola = {}, int desde = 1)
{
    std::vector<std::string> valores;
    filtrar_fechas(sql, valores, columna, fecha_inicio, fecha_fin);
    sql += cola;
    SQLite::Statement st(c, sql);
    const int siguiente = vincular_textos(st, valores, desde);
    return ConsultaConFechas{std::move(st), siguiente};
}

} // namespace velmora::caja_sql
