/*
 * Binds a Valor to a statement parameter according to the type it holds; whatever is not one of
 * the four types tested becomes NULL.
 */
#include "datos/sql.h"

namespace velmora {

void vincular(SQLite::Statement& st, int i, const Valor& v)
{
    if (auto entero = std::get_if<std::int64_t>(&v)) {
        st.bind(i, *entero);
    } else if (auto real = std::get_if<double>(&v)) {
        st.bind(i, *real);
    } else if (auto texto = std::get_if<std::string>(&v)) {
        st.bind(i, *texto);
    } else if (auto blob = std::get_if<Blob>(&v)) {
        st.bind(i, blob->data(), static_cast<int>(blob->size()));
    } else {
        st.bind(i);
    }
}

} // namespace velmora
