#pragma once
// Date bounds of the money families' lists and reports, as bound SQL.
#include <SQLiteCpp/Statement.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::caja_sql {

// Appends the bounds on a stored timestamp column: the calendar date of the row on or after
// that of fecha_inicio and on or before that of fecha_fin (both may be timestamps or dates).
// Written as a range on the column itself so its index serves. An empty bound, like an
// absent one, does not limit (a cleared date field).
inline void filtrar_fechas(std::string& sql, std::vector<std::string>& valores, std::string_view columna,
                           const std::optional<std::string>& fecha_inicio, const std::optional<std::string>& fecha_fin)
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

} // namespace velmora::caja_sql
