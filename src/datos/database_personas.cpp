// Clients, suppliers and services: small record families that are switched off, never deleted,
// because sales and purchases keep pointing at them.
#include "datos/auditoria.h"
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/sql.h"

namespace velmora {

namespace {

// Keeps clients, suppliers and services in SQLite: lists, searches, single-row reads, inserts,
// edits and switch-offs. Adding or editing first passes the input through a check helper, which
// throws ErrorDeRegla before a connection is asked for, then writes inside a Transaccion that is
// committed last. Lists and searches return only rows with activo = 1, while reads by id and the
// client lookup by phone also return switched-off rows. The small SQL helpers bind by position, so
// a caller's statement must carry exactly the placeholders its helper fills.
bool diez_digitos(const std::string& telefono)
{
    if (telefono.size() != 10) {
        return false;
    }
    for (char ch : telefono) {
        // The plain range test accepts ASCII digits only, whatever the locale. Spaces, dashes or a
        // leading + inside the number make it fail.
        if (ch < '0' || ch > '9') {
            return false;
        }
    }
    return true;
}

// Holds the trimmed client values that go into the row. Both writers bind these rather than their
// raw arguments, so what was tested is what is stored.
struct ClienteRevisado
{
    std::string nombre;
    std::string telefono;
    // Null when the card number was blank, so the column never receives an empty text from here.
    std::optional<std::string> numero_tarjeta;
};

// The tests shared by adding and editing, in their order, before anything is written.
ClienteRevisado revisar_cliente(const std::string& nombre, const std::string& telefono, bool tiene_tarjeta,
                                const std::string& numero_tarjeta)
{
    // Trimming comes before nulo_si_vacio, so a card number made only of spaces counts as absent
    // and is caught by the card test below.
    ClienteRevisado r{recortar(nombre), recortar(telefono), nulo_si_vacio(recortar(numero_tarjeta))};
    if (r.nombre.empty()) {
        throw ErrorDeRegla("El nombre del cliente es obligatorio.");
    }
    // An empty phone would also fail the ten-digit test; testing it first gives the user the more
    // precise message.
    if (r.telefono.empty()) {
        throw ErrorDeRegla("El teléfono del cliente es obligatorio.");
    }
    if (!diez_digitos(r.telefono)) {
        throw ErrorDeRegla("El teléfono debe tener exactamente 10 dígitos.");
    }
    // The test runs one way only: a number given with the flag off passes and is kept.
    if (tiene_tarjeta && !r.numero_tarjeta) {
        throw ErrorDeRegla("Debes leer la tarjeta del cliente.");
    }
    return r;
}

// Returns the trimmed name and also guarantees that costo holds a value, which is why the callers
// can dereference it without testing again.
std::string nombre_servicio_revisado(const std::string& nombre, std::optional<double> costo)
{
    std::string n = recortar(nombre);
    if (n.empty()) {
        throw ErrorDeRegla("El nombre del servicio es obligatorio.");
    }
    // Written as "not greater than zero" so that NaN is refused too; a plain <= 0 test would let
    // it through, since every comparison with NaN is false.
    if (!costo || !(*costo > 0.0)) {
        throw ErrorDeRegla("El costo del servicio debe ser mayor a cero.");
    }
    return n;
}

// The name is the one supplier field that is required; the remaining ones are stored as they
// arrive.
std::string nombre_proveedor_revisado(const std::string& nombre)
{
    std::string n = recortar(nombre);
    if (n.empty()) {
        throw ErrorDeRegla("El nombre del proveedor es obligatorio.");
    }
    return n;
}

// The name for the audit text of a switch-off; "id N" when the row is gone.
std::string nombre_o_id(SQLite::Database& c, const char* sql, std::int64_t id)
{
    SQLite::Statement st(c, sql);
    st.bind(1, id);
    // A row whose name is null is treated like a missing row, since either way there is no name to
    // show.
    if (st.executeStep() && !st.getColumn(0).isNull()) {
        return st.getColumn(0).getString();
    }
    return "id " + std::to_string(id);
}

// What tells one family's switch-off apart from another's: its statements and its audit words.
struct Apagado
{
    // Takes the id as its single placeholder and returns the name in column 0, as nombre_o_id
    // expects.
    const char* sql_nombre;
    // Also takes only the id; it should clear activo and leave the row in place.
    const char* sql_apagar;
    const char* accion;
    const char* entidad;
    // Must end with an opening quote: apagar_con_auditoria appends the name and the closing quote.
    const char* texto; // "Eliminó al cliente '"
};

// Switches the row off and records who did it under the name it had, in one transaction.
void apagar_con_auditoria(Database& db, SQLite::Database& c, const Apagado& a, std::int64_t id,
                          const std::optional<std::string>& empleado_usuario)
{
    Transaccion tx(c);
    // Read inside the same transaction as the update, so the audit carries the name the row had at
    // that moment.
    const std::string nombre = nombre_o_id(c, a.sql_nombre, id);
    SQLite::Statement st(c, a.sql_apagar);
    st.bind(1, id);
    // The number of changed rows is not looked at. For an id with no row the update does nothing
    // and the audit line is still written, for example "Eliminó al cliente 'id 7'".
    st.exec();
    db._registrar_auditoria(c, empleado_usuario, a.accion, std::string(a.entidad), id,
                            a.texto + nombre + "'");
    tx.commit();
}

// For statements without placeholders; nothing is bound here.
Filas todas(SQLite::Database& c, const char* sql)
{
    SQLite::Statement st(c, sql);
    return leer_filas(st);
}

// Binds the same trimmed text to placeholders 1 to veces, one for each column compared. With too
// small a count the leftover placeholders stay NULL, and a LIKE against NULL matches nothing, so
// those columns would silently drop out of the search.
Filas buscar(SQLite::Database& c, const char* sql, int veces, std::string_view texto)
{
    SQLite::Statement st(c, sql);
    // Empty text turns the pattern into '%%', which matches any non-null value, so a blank search
    // box behaves like the full list.
    const std::string t = recortar(texto);
    for (int i = 1; i <= veces; ++i) {
        st.bind(i, t);
    }
    return leer_filas(st);
}

// Applies no activo filter of its own, so an old sale or purchase can still show a record that was
// switched off later. An unknown id gives an empty optional.
std::optional<Fila> por_id(SQLite::Database& c, const char* sql, std::int64_t id)
{
    SQLite::Statement st(c, sql);
    st.bind(1, id);
    return leer_fila(st);
}

} // namespace

// ---- clients ----

Filas Database::listar_clientes()
{
    return en_conexion([](SQLite::Database& c) {
        // NOCASE folds ASCII letters only, so a name starting with an accented letter sorts after
        // z. The id settles equal names and keeps the order stable between calls.
        return todas(c, "SELECT * FROM clientes WHERE activo = 1 ORDER BY nombre COLLATE NOCASE, id");
    });
}

Filas Database::buscar_clientes(std::string_view texto)
{
    return en_conexion([&](SQLite::Database& c) {
        // The count passed at the end must equal the number of ? marks in the statement, here
        // three: name, phone and mail.
        return buscar(c,
                      "SELECT * FROM clientes WHERE activo = 1 AND (nombre LIKE '%' || ? || '%' "
                      "OR telefono LIKE '%' || ? || '%' OR correo LIKE '%' || ? || '%') "
                      "ORDER BY nombre COLLATE NOCASE, id",
                      3, texto);
    });
}

std::optional<FilaCliente> Database::obtener_cliente(std::int64_t cliente_id)
{
    return en_conexion(
        [&](SQLite::Database& c) { return por_id(c, "SELECT * FROM clientes WHERE id = ?", cliente_id); });
}

std::optional<FilaCliente> Database::cliente_por_telefono(std::string_view telefono)
{
    const std::string t = recortar(telefono);
    // A blank phone identifies nobody, so the answer is given without asking for a connection.
    if (t.empty()) {
        return std::nullopt;
    }
    return en_conexion([&](SQLite::Database& c) {
        // Adding a client does not test whether the phone is already in use, so several rows may
        // match. Active ones come first, then the lowest id; a switched-off client is returned
        // only when no active one has the number.
        SQLite::Statement st(c, "SELECT * FROM clientes WHERE telefono = ? ORDER BY activo DESC, id LIMIT 1");
        st.bind(1, t);
        return leer_fila(st);
    });
}

std::int64_t Database::agregar_cliente(const std::string& nombre, const std::string& telefono,
                                       const std::optional<std::string>& correo,
                                       const std::optional<std::string>& direccion, double descuento,
                                       bool tiene_tarjeta, const std::string& numero_tarjeta, bool es_ejemplo,
                                       const std::string& rfc, const std::string& uso_cfdi,
                                       const std::string& regimen_fiscal,
                                       const std::string& codigo_postal_fiscal, double limite_credito)
{
    const ClienteRevisado r = revisar_cliente(nombre, telefono, tiene_tarjeta, numero_tarjeta);
    return en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        // The literal 1 for activo uses no placeholder, so tiene_tarjeta is number 6 although it
        // is the seventh column. Adding a column means renumbering the binds after it.
        SQLite::Statement st(c,
                             "INSERT INTO clientes (nombre, telefono, correo, direccion, descuento, activo, "
                             "tiene_tarjeta, numero_tarjeta, es_ejemplo, rfc, uso_cfdi, regimen_fiscal, "
                             "codigo_postal_fiscal, limite_credito) "
                             "VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?)");
        st.bind(1, r.nombre);
        st.bind(2, r.telefono);
        vincular(st, 3, correo);
        vincular(st, 4, direccion);
        st.bind(5, descuento);
        st.bind(6, tiene_tarjeta ? 1 : 0);
        vincular(st, 7, r.numero_tarjeta);
        st.bind(8, es_ejemplo ? 1 : 0);
        // Blank tax fields become null rather than empty text, here and in editar_cliente, so both
        // writers leave the same kind of row.
        vincular(st, 9, nulo_si_vacio(rfc));
        vincular(st, 10, nulo_si_vacio(uso_cfdi));
        vincular(st, 11, nulo_si_vacio(regimen_fiscal));
        vincular(st, 12, nulo_si_vacio(codigo_postal_fiscal));
        st.bind(13, limite_credito);
        st.exec();
        // Read right after the insert on the same connection, because a later insert there would
        // replace the value.
        const std::int64_t id = c.getLastInsertRowid();
        tx.commit();
        return id;
    });
}

// Overwrites all the listed columns, so the caller must pass the full record and not just what
// changed. The columns activo and es_ejemplo are left alone: an edit neither revives a client nor
// changes its example mark. An unknown id changes nothing and raises no error.
void Database::editar_cliente(std::int64_t cliente_id, const std::string& nombre, const std::string& telefono,
                              const std::optional<std::string>& correo,
                              const std::optional<std::string>& direccion, double descuento,
                              bool tiene_tarjeta, const std::string& numero_tarjeta, const std::string& rfc,
                              const std::string& uso_cfdi, const std::string& regimen_fiscal,
                              const std::string& codigo_postal_fiscal, double limite_credito)
{
    const ClienteRevisado r = revisar_cliente(nombre, telefono, tiene_tarjeta, numero_tarjeta);
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        SQLite::Statement st(c,
                             "UPDATE clientes SET nombre = ?, telefono = ?, correo = ?, direccion = ?, "
                             "descuento = ?, tiene_tarjeta = ?, numero_tarjeta = ?, rfc = ?, uso_cfdi = ?, "
                             "regimen_fiscal = ?, codigo_postal_fiscal = ?, limite_credito = ? WHERE id = ?");
        st.bind(1, r.nombre);
        st.bind(2, r.telefono);
        vincular(st, 3, correo);
        vincular(st, 4, direccion);
        st.bind(5, descuento);
        st.bind(6, tiene_tarjeta ? 1 : 0);
        vincular(st, 7, r.numero_tarjeta);
        // From here the numbers are one lower than in agregar_cliente, because es_ejemplo is not
        // part of this statement.
        vincular(st, 8, nulo_si_vacio(rfc));
        vincular(st, 9, nulo_si_vacio(uso_cfdi));
        vincular(st, 10, nulo_si_vacio(regimen_fiscal));
        vincular(st, 11, nulo_si_vacio(codigo_postal_fiscal));
        st.bind(12, limite_credito);
        st.bind(13, cliente_id);
        st.exec();
        tx.commit();
    });
}

void Database::eliminar_cliente(std::int64_t cliente_id, const std::optional<std::string>& empleado_usuario)
{
    static constexpr Apagado CLIENTE{"SELECT nombre FROM clientes WHERE id = ?",
                                     "UPDATE clientes SET activo = 0 WHERE id = ?", accion::ELIMINAR_CLIENTE,
                                     "cliente", "Eliminó al cliente '"};
    en_conexion(
        [&](SQLite::Database& c) { apagar_con_auditoria(*this, c, CLIENTE, cliente_id, empleado_usuario); });
}

// ---- suppliers ----

Filas Database::listar_proveedores()
{
    return en_conexion([](SQLite::Database& c) {
        return todas(c, "SELECT * FROM proveedores WHERE activo = 1 ORDER BY nombre COLLATE NOCASE, id");
    });
}

Filas Database::buscar_proveedores(std::string_view texto)
{
    return en_conexion([&](SQLite::Database& c) {
        // Four columns are compared, so four placeholders are filled; the contact name is searched
        // here as well.
        return buscar(c,
                      "SELECT * FROM proveedores WHERE activo = 1 AND (nombre LIKE '%' || ? || '%' "
                      "OR contacto LIKE '%' || ? || '%' OR telefono LIKE '%' || ? || '%' "
                      "OR correo LIKE '%' || ? || '%') ORDER BY nombre COLLATE NOCASE, id",
                      4, texto);
    });
}

std::optional<FilaProveedor> Database::obtener_proveedor(std::int64_t proveedor_id)
{
    return en_conexion([&](SQLite::Database& c) {
        return por_id(c, "SELECT * FROM proveedores WHERE id = ?", proveedor_id);
    });
}

std::int64_t Database::agregar_proveedor(const std::string& nombre, const std::string& contacto,
                                         const std::string& telefono, const std::string& correo,
                                         const std::string& direccion, const std::string& notas,
                                         bool es_ejemplo)
{
    const std::string n = nombre_proveedor_revisado(nombre);
    return en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        SQLite::Statement st(c,
                             "INSERT INTO proveedores (nombre, contacto, telefono, correo, direccion, notas, "
                             "activo, es_ejemplo) VALUES (?, ?, ?, ?, ?, ?, 1, ?)");
        st.bind(1, n);
        // Unlike the tax fields of a client, blank supplier fields are stored as empty text and
        // not as null.
        st.bind(2, contacto);
        st.bind(3, telefono);
        st.bind(4, correo);
        st.bind(5, direccion);
        st.bind(6, notas);
        st.bind(7, es_ejemplo ? 1 : 0);
        st.exec();
        const std::int64_t id = c.getLastInsertRowid();
        tx.commit();
        return id;
    });
}

// Replaces the six editable columns together and leaves activo and es_ejemplo as they were. An
// unknown id passes without an error.
void Database::editar_proveedor(std::int64_t proveedor_id, const std::string& nombre,
                                const std::string& contacto, const std::string& telefono,
                                const std::string& correo, const std::string& direccion,
                                const std::string& notas)
{
    const std::string n = nombre_proveedor_revisado(nombre);
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        SQLite::Statement st(c, "UPDATE proveedores SET nombre = ?, contacto = ?, telefono = ?, correo = ?, "
                                "direccion = ?, notas = ? WHERE id = ?");
        st.bind(1, n);
        st.bind(2, contacto);
        st.bind(3, telefono);
        st.bind(4, correo);
        st.bind(5, direccion);
        st.bind(6, notas);
        st.bind(7, proveedor_id);
        st.exec();
        tx.commit();
    });
}

void Database::eliminar_proveedor(std::int64_t proveedor_id,
                                  const std::optional<std::string>& empleado_usuario)
{
    static constexpr Apagado PROVEEDOR{"SELECT nombre FROM proveedores WHERE id = ?",
                                       "UPDATE proveedores SET activo = 0 WHERE id = ?",
                                       accion::ELIMINAR_PROVEEDOR, "proveedor", "Eliminó al proveedor '"};
    en_conexion([&](SQLite::Database& c) {
        apagar_con_auditoria(*this, c, PROVEEDOR, proveedor_id, empleado_usuario);
    });
}

// Combines the latest purchases with totals over all of them. With 50 purchases and a limite of
// 10, compras holds 10 rows while num_compras is 50, so the totals must not be rebuilt from the
// list.
HistorialComprasProveedor Database::historial_compras_proveedor(std::int64_t proveedor_id, int limite)
{
    return en_conexion([&](SQLite::Database& c) {
        HistorialComprasProveedor h;
        {
            // The inner block ends this statement before the next query begins. In SQLite a
            // negative limit means no limit, and the id orders purchases that share a date.
            SQLite::Statement st(
                c, "SELECT * FROM compras WHERE proveedor_id = ? ORDER BY fecha DESC, id DESC LIMIT ?");
            st.bind(1, proveedor_id);
            st.bind(2, limite);
            h.compras = leer_filas(st);
        }
        SQLite::Statement st(c,
                             "SELECT COUNT(*), COALESCE(SUM(total), 0) FROM compras WHERE proveedor_id = ?");
        st.bind(1, proveedor_id);
        // The result needs no test: an aggregate without GROUP BY yields exactly one row. COALESCE
        // turns the null sum of a supplier without purchases into 0.
        st.executeStep();
        h.num_compras = st.getColumn(0).getInt64();
        h.total_comprado = st.getColumn(1).getDouble();
        return h;
    });
}

// ---- services ----

Filas Database::listar_servicios()
{
    return en_conexion([](SQLite::Database& c) {
        return todas(c, "SELECT * FROM servicios WHERE activo = 1 ORDER BY nombre COLLATE NOCASE, id");
    });
}

Filas Database::buscar_servicios(std::string_view texto)
{
    return en_conexion([&](SQLite::Database& c) {
        return buscar(c,
                      "SELECT * FROM servicios WHERE activo = 1 AND nombre LIKE '%' || ? || '%' "
                      "ORDER BY nombre COLLATE NOCASE, id",
                      1, texto);
    });
}

std::optional<FilaServicio> Database::obtener_servicio(std::int64_t servicio_id)
{
    return en_conexion(
        [&](SQLite::Database& c) { return por_id(c, "SELECT * FROM servicios WHERE id = ?", servicio_id); });
}

// The cost is optional so that an empty input field reaches the check and gets its message,
// instead of being taken for a number.
std::int64_t Database::agregar_servicio(const std::string& nombre, std::optional<double> costo,
                                        bool es_ejemplo)
{
    const std::string n = nombre_servicio_revisado(nombre, costo);
    return en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        SQLite::Statement st(c,
                             "INSERT INTO servicios (nombre, costo, activo, es_ejemplo) VALUES (?, ?, 1, ?)");
        st.bind(1, n);
        // The dereference relies on nombre_servicio_revisado having thrown for a missing cost.
        st.bind(2, *costo);
        st.bind(3, es_ejemplo ? 1 : 0);
        st.exec();
        const std::int64_t id = c.getLastInsertRowid();
        tx.commit();
        return id;
    });
}

void Database::editar_servicio(std::int64_t servicio_id, const std::string& nombre,
                               std::optional<double> costo)
{
    const std::string n = nombre_servicio_revisado(nombre, costo);
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        SQLite::Statement st(c, "UPDATE servicios SET nombre = ?, costo = ? WHERE id = ?");
        st.bind(1, n);
        st.bind(2, *costo);
        st.bind(3, servicio_id);
        st.exec();
        tx.commit();
    });
}

// Takes no employee and writes no audit entry, so it does not go through apagar_con_auditoria as
// clients and suppliers do.
void Database::eliminar_servicio(std::int64_t servicio_id)
{
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        SQLite::Statement st(c, "UPDATE servicios SET activo = 0 WHERE id = ?");
        st.bind(1, servicio_id);
        st.exec();
        tx.commit();
    });
}

} // namespace velmora
