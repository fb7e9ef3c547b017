#pragma once
// Small helpers for binding values that may be null.
#include "datos/fila.h"

#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

inline void vincular(SQLite::Statement& st, int i, const std::optional<std::string>& v)
{
    if (v) {
        st.bind(i, *v);
    } else {
        st.bind(i);
    }
}

inline void vincular(SQLite::Statement& st, int i, const std::optional<std::int64_t>& v)
{
    if (v) {
        st.bind(i, static_cast<std::int64_t>(*v));
    } else {
        st.bind(i);
    }
}

inline void vincular(SQLite::Statement& st, int i, const std::optional<double>& v)
{
    if (v) {
        st.bind(i, *v);
    } else {
        st.bind(i);
    }
}

void vincular(SQLite::Statement& st, int i, const Valor& v);

// "" stays "", blanks stay blanks: callers trim where their rule says so.
inline std::optional<std::string> nulo_si_vacio(const std::string& s)
{
    if (s.empty()) {
        return std::nullopt;
    }
    return s;
}

} // namespace velmora
