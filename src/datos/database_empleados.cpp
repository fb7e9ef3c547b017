// Employees: accounts, passwords, sign-in and the permissions of non-administrators.
#include "datos/auditoria.h"
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/sql.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace velmora {

namespace {

// In bytes. The stored text doubles both lengths in hex: 32 digits of salt, a '$' and 64 digits of
// derived key, 97 characters in all.
constexpr std::size_t LARGO_SAL = 16;
constexpr std::size_t LARGO_DERIVADA = 32;
constexpr std::size_t LARGO_MINIMO_PASSWORD = 4;

// The 4 is written out in the text, so it has to change together with LARGO_MINIMO_PASSWORD.
constexpr const char* FRASE_PASSWORD_CORTA = "La contraseña debe tener al menos 4 caracteres.";
constexpr const char* FRASE_NOMBRE_OBLIGATORIO = "El nombre completo es obligatorio.";
constexpr const char* FRASE_ULTIMO_ADMIN = "Debe existir al menos un administrador activo.";
constexpr const char* FRASE_YA_NO_EXISTE = "Ese empleado ya no existe.";

// High half of the byte first: 0x3F gives 3 and then 15, written "3f". The digits must stay lower
// case, because _verificar_password compares the finished text and not the bytes.
std::string a_hex(const unsigned char* bytes, std::size_t largo)
{
    static constexpr char DIGITOS[] = "0123456789abcdef";
    std::string s;
    s.reserve(largo * 2);
    for (std::size_t i = 0; i < largo; ++i) {
        s += DIGITOS[bytes[i] >> 4];
        s += DIGITOS[bytes[i] & 0x0F];
    }
    return s;
}

// The reverse of a_hex: "3f" gives (3 << 4) | 15 = 63. An odd length or a character that is not a
// hex digit gives no value, while an empty text gives an empty string, which is a valid result.
std::optional<std::string> de_hex(std::string_view hex)
{
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int alto = valor_hex(hex[i]);
        const int bajo = valor_hex(hex[i + 1]);
        if (alto < 0 || bajo < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>((alto << 4) | bajo);
    }
    return bytes;
}

bool password_valida(std::string_view password)
{
    return largo_en_caracteres(password) >= LARGO_MINIMO_PASSWORD;
}

// Python-like truth of a JSON value: false, 0, "", null, [] and {} are false.
bool verdad_de(const nlohmann::json& v)
{
    if (v.is_boolean()) {
        return v.get<bool>();
    }
    if (v.is_number_integer() || v.is_number_unsigned()) {
        return v.get<std::int64_t>() != 0;
    }
    if (v.is_number_float()) {
        return v.get<double>() != 0.0;
    }
    if (v.is_string()) {
        // Only the length counts, so the texts "false" and "0" are both true.
        return !v.get_ref<const std::string&>().empty();
    }
    if (v.is_array() || v.is_object()) {
        return !v.empty();
    }
    return false; // null
}

// Lays a stored JSON object over the permissions, key by key; anything else leaves them.
void aplicar_capa(PermisosEmpleado& permisos, const std::optional<std::string>& texto)
{
    if (!texto || texto->empty()) {
        return;
    }
    // With exceptions turned off, malformed text yields a discarded value. That is not an object,
    // so the next test drops it and a damaged setting leaves the permissions as they were.
    const nlohmann::json capa = nlohmann::json::parse(*texto, nullptr, false);
    if (!capa.is_object()) {
        return;
    }
    // Goes through the known keys and not those of the stored object. Unknown keys never get in,
    // and a known key that is absent keeps the value of the layer below.
    for (const auto& [clave, _] : PERMISOS_CAJERO_DEFAULT) {
        auto it = capa.find(clave);
        if (it != capa.end()) {
            permisos[std::string(clave)] = verdad_de(*it);
        }
    }
}

// The bottom layer. It holds every known key, so the layers put over it only replace values and
// the result is always complete.
PermisosEmpleado permisos_de_fabrica()
{
    PermisosEmpleado p;
    for (const auto& [clave, valor] : PERMISOS_CAJERO_DEFAULT) {
        p.emplace(clave, valor);
    }
    return p;
}

// The state of an employee before a change, read inside the same transaction. The rules are tested
// against it, and the audit text takes names and differences from it.
struct EmpleadoActual
{
    std::string usuario;
    std::string nombre_completo;
    bool es_admin = false;
    bool activo = false;
};

std::optional<EmpleadoActual> leer_empleado(SQLite::Database& c, std::int64_t empleado_id)
{
    SQLite::Statement st(c, "SELECT usuario, nombre_completo, es_admin, activo FROM empleados WHERE id = ?");
    st.bind(1, empleado_id);
    if (!st.executeStep()) {
        return std::nullopt;
    }
    return EmpleadoActual{st.getColumn(0).getString(), st.getColumn(1).getString(),
                          st.getColumn(2).getInt64() != 0, st.getColumn(3).getInt64() != 0};
}

// Leaves out the employee being changed, so it answers whether an active administrator would
// remain if this one stopped being one.
bool hay_otro_admin_activo(SQLite::Database& c, std::int64_t empleado_id)
{
    SQLite::Statement st(c, "SELECT 1 FROM empleados WHERE id <> ? AND es_admin = 1 AND activo = 1 LIMIT 1");
    st.bind(1, empleado_id);
    return st.executeStep();
}

} // namespace

// Returns salt and derived key in hex, joined by '$'. Without a salt it draws a new one, so the
// same password gives a different text each time; with the stored salt it repeats the stored text,
// which is how _verificar_password works. It throws if the salt is not hex or OpenSSL fails.
std::string _hash_password(std::string_view password, std::optional<std::string_view> salt_hex)
{
    std::string sal;
    if (salt_hex) {
        auto bytes = de_hex(*salt_hex);
        if (!bytes) {
            throw std::invalid_argument("La sal de la contraseña no es hexadecimal.");
        }
        sal = std::move(*bytes);
    } else {
        sal.resize(LARGO_SAL);
        // RAND_bytes reports success only with 1. Going on after any other result would leave the
        // zeros from resize as the salt.
        if (RAND_bytes(reinterpret_cast<unsigned char*>(sal.data()), static_cast<int>(LARGO_SAL)) != 1) {
            throw std::runtime_error("No se pudo obtener una sal aleatoria para la contraseña.");
        }
    }
    // An empty string_view may hold a null pointer. The address of this byte is passed in its
    // place with a length of 0, so the byte is never read.
    static const char vacio = 0;
    std::array<unsigned char, LARGO_DERIVADA> derivada{};
    const int bien =
        PKCS5_PBKDF2_HMAC(password.empty() ? &vacio : password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(sal.empty() ? &vacio : sal.data()),
                          static_cast<int>(sal.size()), ITERACIONES_PASSWORD, EVP_sha256(),
                          static_cast<int>(derivada.size()), derivada.data());
    if (bien != 1) {
        throw std::runtime_error("No se pudo derivar la contraseña.");
    }
    std::string resultado = a_hex(reinterpret_cast<const unsigned char*>(sal.data()), sal.size()) + "$" +
                            a_hex(derivada.data(), derivada.size());
    // Wipes the raw key from the stack with a call the compiler may not optimise away, as it could
    // a plain memset.
    OPENSSL_cleanse(derivada.data(), derivada.size());
    return resultado;
}

// Derives the key again with the stored salt and compares the whole texts. Any malformed text or
// failed derivation ends as false, and the catch keeps exceptions from leaving a noexcept
// function, which would end the program.
bool _verificar_password(std::string_view password, std::string_view hash_guardado) noexcept
{
    try {
        // Text written by _hash_password is plain ASCII, so a byte from 0x80 up means it did not
        // come from there.
        for (char ch : hash_guardado) {
            if (static_cast<unsigned char>(ch) >= 0x80) {
                return false;
            }
        }
        // Exactly one '$' is accepted; none or a second one means the text is not in the stored
        // format.
        const auto separador = hash_guardado.find('$');
        if (separador == std::string_view::npos ||
            hash_guardado.find('$', separador + 1) != std::string_view::npos) {
            return false;
        }
        const std::string_view sal = hash_guardado.substr(0, separador);
        if (!de_hex(sal)) {
            return false;
        }
        const std::string calculado = _hash_password(password, sal);
        // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from
        // both sides. Its time does not depend on where they differ, unlike an ordinary
        // comparison.
        return calculado.size() == hash_guardado.size() &&
               CRYPTO_memcmp(calculado.data(), hash_guardado.data(), calculado.size()) == 0;
    } catch (...) {
        return false;
    }
}

// Inactive employees count too, so this stays true when every account has been switched off.
bool Database::hay_empleados()
{
    return en_conexion([](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT 1 FROM empleados LIMIT 1");
        return st.executeStep();
    });
}

std::int64_t Database::crear_empleado(const std::string& usuario, const std::string& password,
                                      const std::string& nombre_completo, bool es_admin)
{
    // Trimmed here just as autenticar trims what is typed; if only one of them did it, a login
    // with outer spaces would never be found.
    const std::string login = recortar(usuario);
    const std::string nombre = recortar(nombre_completo);
    if (login.empty()) {
        throw ErrorDeRegla("El usuario es obligatorio.");
    }
    if (nombre.empty()) {
        throw ErrorDeRegla(FRASE_NOMBRE_OBLIGATORIO);
    }
    if (!password_valida(password)) {
        throw ErrorDeRegla(FRASE_PASSWORD_CORTA);
    }
    // The slow derivation runs before the connection is taken, so it does not lengthen the
    // transaction.
    const std::string hash = _hash_password(password);
    return en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        // New accounts start active, with no permissions of their own. The null makes
        // get_permisos_empleado return the inherited ones until set_permisos_empleado stores a
        // set.
        SQLite::Statement st(
            c, "INSERT INTO empleados (usuario, password_hash, nombre_completo, es_admin, activo, "
               "permisos_json) VALUES (?, ?, ?, ?, 1, NULL)");
        st.bind(1, login);
        st.bind(2, hash);
        st.bind(3, nombre);
        st.bind(4, es_admin ? 1 : 0);
        st.exec();
        const std::int64_t id = c.getLastInsertRowid();
        tx.commit();
        return id;
    });
}

// Replaces name, role and state in one go; the login cannot be changed here. A missing or empty
// `nueva_password` keeps the current password.
void Database::editar_empleado(std::int64_t empleado_id, const std::string& nombre_completo, bool es_admin,
                               bool activo, const std::optional<std::string>& nueva_password,
                               const std::optional<std::string>& empleado_usuario)
{
    const std::string nombre = recortar(nombre_completo);
    if (nombre.empty()) {
        throw ErrorDeRegla(FRASE_NOMBRE_OBLIGATORIO);
    }
    const bool cambia_password = nueva_password && !nueva_password->empty();
    // The derivation is slow: done before the write lock, used only once every test passed.
    std::optional<std::string> hash;
    // A password that is too short leaves `hash` empty without an error yet, so that a missing
    // employee or the last administrator is reported first.
    if (cambia_password && password_valida(*nueva_password)) {
        hash = _hash_password(*nueva_password);
    }
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        const auto actual = leer_empleado(c, empleado_id);
        if (!actual) {
            throw ErrorDeRegla(FRASE_YA_NO_EXISTE);
        }
        // Applies only when an active administrator would stop being one. If the only one is saved
        // with es_admin true and activo false, the first part holds, no other is found and the
        // edit is refused. Someone who was not an active administrator passes without the query.
        if (!(es_admin && activo) && actual->es_admin && actual->activo &&
            !hay_otro_admin_activo(c, empleado_id)) {
            throw ErrorDeRegla(FRASE_ULTIMO_ADMIN);
        }
        // A password was given but not derived, which at this point means it was too short.
        if (cambia_password && !hash) {
            throw ErrorDeRegla(FRASE_PASSWORD_CORTA);
        }
        // Updated on its own so that the general update below never touches the stored hash when
        // no password was given.
        if (hash) {
            SQLite::Statement st(c, "UPDATE empleados SET password_hash = ? WHERE id = ?");
            st.bind(1, *hash);
            st.bind(2, empleado_id);
            st.exec();
        }
        SQLite::Statement st(
            c, "UPDATE empleados SET nombre_completo = ?, es_admin = ?, activo = ? WHERE id = ?");
        st.bind(1, nombre);
        st.bind(2, es_admin ? 1 : 0);
        st.bind(3, activo ? 1 : 0);
        st.bind(4, empleado_id);
        st.exec();

        // Lists role, state and password changes for the audit; a new name alone adds nothing.
        // Removing the role and switching off gives "Editó a 'caja1' (ya no es admin,
        // desactivado)".
        std::vector<std::string> cambios;
        if (es_admin != actual->es_admin) {
            cambios.emplace_back(es_admin ? "ahora es admin" : "ya no es admin");
        }
        if (activo != actual->activo) {
            cambios.emplace_back(activo ? "activado" : "desactivado");
        }
        if (cambia_password) {
            cambios.emplace_back("contraseña cambiada");
        }
        std::string detalle = "Editó a '" + actual->usuario + "'";
        if (!cambios.empty()) {
            detalle += " (";
            for (std::size_t i = 0; i < cambios.size(); ++i) {
                detalle += (i ? ", " : "") + cambios[i];
            }
            detalle += ")";
        }
        // Written inside the transaction, so the change and its audit entry are committed
        // together.
        _registrar_auditoria(c, empleado_usuario, accion::EDITAR_EMPLEADO, std::string("empleado"),
                             empleado_id, detalle);
        tx.commit();
    });
}

// Only switches the account off; the row stays, and autenticar no longer finds it. Removing the
// row itself is left to eliminar_empleado_permanente, which demands this state first.
void Database::eliminar_empleado(std::int64_t empleado_id, const std::optional<std::string>& empleado_usuario)
{
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        const auto actual = leer_empleado(c, empleado_id);
        if (!actual) {
            throw ErrorDeRegla(FRASE_YA_NO_EXISTE);
        }
        // The last active administrator cannot be switched off. An employee who is inactive or not
        // an administrator skips the search.
        if (actual->es_admin && actual->activo && !hay_otro_admin_activo(c, empleado_id)) {
            throw ErrorDeRegla(FRASE_ULTIMO_ADMIN);
        }
        SQLite::Statement st(c, "UPDATE empleados SET activo = 0 WHERE id = ?");
        st.bind(1, empleado_id);
        st.exec();
        _registrar_auditoria(c, empleado_usuario, accion::ELIMINAR_EMPLEADO, std::string("empleado"),
                             empleado_id,
                             "Eliminó a '" + actual->nombre_completo + "' (" + actual->usuario + ")");
        tx.commit();
    });
}

void Database::eliminar_empleado_permanente(std::int64_t empleado_id,
                                            const std::optional<std::string>& empleado_usuario)
{
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        const auto actual = leer_empleado(c, empleado_id);
        if (!actual) {
            throw ErrorDeRegla(FRASE_YA_NO_EXISTE);
        }
        // This also makes a last-administrator test unnecessary here: an inactive account is not
        // counted by hay_otro_admin_activo, so deleting it cannot take away the last active one.
        if (actual->activo) {
            throw ErrorDeRegla("Solo se pueden eliminar permanentemente empleados que ya están inactivos. "
                               "Primero elimínalo (baja lógica) desde la pestaña Empleados.");
        }
        // Name and login are written into the text itself, so the entry still tells who it was
        // once the row is gone.
        _registrar_auditoria(
            c, empleado_usuario, accion::ELIMINAR_EMPLEADO_PERMANENTE, std::string("empleado"), empleado_id,
            "Eliminó permanentemente a '" + actual->nombre_completo + "' (" + actual->usuario + ")");
        SQLite::Statement st(c, "DELETE FROM empleados WHERE id = ?");
        st.bind(1, empleado_id);
        st.exec();
        tx.commit();
    });
}

Filas Database::listar_empleados()
{
    return en_conexion([](SQLite::Database& c) {
        // NOCASE in SQLite folds only ASCII letters, so a name starting with "Á" sorts after those
        // starting with "Z". The id settles equal names, which keeps the order stable.
        SQLite::Statement st(c, "SELECT * FROM empleados ORDER BY nombre_completo COLLATE NOCASE, id");
        return leer_filas(st);
    });
}

Filas Database::listar_empleados_activos()
{
    return en_conexion([](SQLite::Database& c) {
        SQLite::Statement st(
            c, "SELECT * FROM empleados WHERE activo = 1 ORDER BY nombre_completo COLLATE NOCASE, id");
        return leer_filas(st);
    });
}

// Finds inactive employees as well; empty only when no row has that id.
std::optional<FilaEmpleado> Database::obtener_empleado(std::int64_t empleado_id)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT * FROM empleados WHERE id = ?");
        st.bind(1, empleado_id);
        return leer_fila(st);
    });
}

// An unknown login, an inactive account, a missing hash and a wrong password all give the same
// empty result, so the caller cannot tell them apart. The row is fetched first and the password is
// derived after en_conexion has returned, so the slow step does not run inside that call.
std::optional<FilaEmpleado> Database::autenticar(std::string_view usuario, std::string_view password)
{
    const std::string login = recortar(usuario);
    auto fila = en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT * FROM empleados WHERE usuario = ? AND activo = 1");
        st.bind(1, login);
        return leer_fila(st);
    });
    if (!fila) {
        // An unknown login costs the same derivation, so the time taken does not tell it apart.
        try {
            (void)_hash_password(password);
        } catch (const std::exception&) {
        }
        return std::nullopt;
    }
    if (fila->es_nulo("password_hash") || !_verificar_password(password, fila->texto("password_hash"))) {
        return std::nullopt;
    }
    return fila;
}

// The two layers shared by all employees: the factory values and, over them, the program-wide
// setting "permisos_cajero" where it names a key.
PermisosEmpleado Database::_permisos_globales_heredados()
{
    PermisosEmpleado permisos = permisos_de_fabrica();
    aplicar_capa(permisos, get_config("permisos_cajero"));
    return permisos;
}

// Adds the employee's own layer on top of the shared ones. For a key that is false from the
// factory and true program-wide, an own value of false gives false, and no own value gives true.
// Whether the employee is an administrator plays no part here.
PermisosEmpleado Database::get_permisos_empleado(std::int64_t empleado_id)
{
    PermisosEmpleado permisos = _permisos_globales_heredados();
    const auto propios = en_conexion([&](SQLite::Database& c) -> std::optional<std::string> {
        SQLite::Statement st(c, "SELECT permisos_json FROM empleados WHERE id = ?");
        st.bind(1, empleado_id);
        // A missing employee is treated like one without permissions of their own: the inherited
        // set is returned and no error is raised.
        if (!st.executeStep() || st.getColumn(0).isNull()) {
            return std::nullopt;
        }
        return st.getColumn(0).getString();
    });
    aplicar_capa(permisos, propios);
    return permisos;
}

// Stores a complete object, not just the differences. From then on each key has an own value, so
// later changes to the program-wide setting no longer reach this employee.
void Database::set_permisos_empleado(std::int64_t empleado_id, const PermisosEmpleado& permisos,
                                     const std::optional<std::string>& empleado_usuario)
{
    // All six keys in their fixed order; a key not given takes the factory default, not the
    // inherited program-wide value.
    std::string json = "{";
    std::string concedidos;
    // The same index reads the key here and its label below, so both tables must keep the same
    // order and length; otherwise the audit would name the wrong permission.
    for (std::size_t i = 0; i < PERMISOS_CAJERO_DEFAULT.size(); ++i) {
        const auto& [clave, por_defecto] = PERMISOS_CAJERO_DEFAULT[i];
        auto it = permisos.find(clave);
        const bool valor = it != permisos.end() ? it->second : por_defecto;
        // The JSON is put together by hand with the key unescaped, so the keys must not contain
        // quotes or backslashes. Two keys a and b give {"a": true, "b": false}.
        json += (i ? ", \"" : "\"") + std::string(clave) + "\": " + (valor ? "true" : "false");
        if (valor) {
            concedidos += (concedidos.empty() ? "" : ", ") + std::string(PERMISOS_CAJERO_ETIQUETAS[i].second);
        }
    }
    json += "}";
    if (concedidos.empty()) {
        concedidos = "ninguno";
    }
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        // Read first because an UPDATE on an id that does not exist changes no row and raises no
        // error. It also supplies the login for the audit text.
        const auto actual = leer_empleado(c, empleado_id);
        if (!actual) {
            throw ErrorDeRegla("Ese empleado no existe.");
        }
        SQLite::Statement st(c, "UPDATE empleados SET permisos_json = ? WHERE id = ?");
        st.bind(1, json);
        st.bind(2, empleado_id);
        st.exec();
        _registrar_auditoria(c, empleado_usuario, accion::EDITAR_PERMISOS, std::string("empleado"),
                             empleado_id,
                             "Permisos de '" + actual->usuario + "' actualizados: " + concedidos);
        tx.commit();
    });
}

} // namespace velmora
