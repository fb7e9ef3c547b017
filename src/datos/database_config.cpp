// The settings store: text values under text keys.
#include "datos/database.h"
#include "datos/transaccion.h"

namespace velmora {

// A missing key gives the default, but a key stored as NULL gives nullopt, so a caller can tell
// the two apart.
std::optional<std::string> Database::get_config(std::string_view clave, std::string_view valor_default)
{
    return en_conexion([&](SQLite::Database& c) -> std::optional<std::string> {
        Sentencia st(c, "SELECT valor FROM config WHERE clave = ?");
        st->bind(1, std::string(clave));
        if (!st->executeStep()) {
            return std::string(valor_default);
        }
        if (st->getColumn(0).isNull()) {
            return std::nullopt;
        }
        return st->getColumn(0).getString();
    });
}

std::string Database::config_texto(std::string_view clave, std::string_view valor_default)
{
    auto v = get_config(clave, valor_default);
    // Here a stored NULL also ends as the default, while a stored empty string is returned as it
    // is.
    return v ? *v : std::string(valor_default);
}

void Database::set_config(std::string_view clave, std::string_view valor)
{
    // After the commit (or the failure): a reader that saw the old number re-reads.
    struct AlSalir
    {
        // A reference, so the destructor raises the object's own counter; it runs on a normal
        // return and on a throw alike.
        std::atomic<std::uint64_t>& version;
        ~AlSalir() { ++version; }
    } al_salir{m_version_config};
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        // One statement inserts or overwrites, with no read beforehand. ON CONFLICT(clave) relies
        // on clave being unique in the table.
        SQLite::Statement st(c, "INSERT INTO config (clave, valor) VALUES (?, ?) "
                                "ON CONFLICT(clave) DO UPDATE SET valor = excluded.valor");
        st.bind(1, std::string(clave));
        st.bind(2, std::string(valor));
        st.exec();
        tx.commit();
    });
}

} // namespace velmora
