// Paired devices, the messages the desk leaves for them, waiters and their tips.
#include "datos/auditoria.h"
#include "datos/caja_sql.h"
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/plegado.h"
#include "datos/reloj.h"
#include "datos/sql.h"

#include <algorithm>

namespace velmora {

namespace {

// Every column of a device but its token, which is a credential.
constexpr const char* COLUMNAS_DISPOSITIVO =
    "id, nombre, mesero_id, area_id, todas_las_areas, vinculado_en, ultima_conexion, activo";

// Makes a missing value and a blank one the same NULL, so that optional fields have a single form
// of empty in the table.
std::optional<std::string> nulo_si_blanco(const std::optional<std::string>& v)
{
    if (!v) {
        return std::nullopt;
    }
    return nulo_si_vacio(recortar(*v));
}

// Builds the placeholders of an IN list: 3 gives "?, ?, ?" and 0 gives an empty string.
std::string lista_de_marcas(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += i ? ", ?" : "?";
    }
    return s;
}

// Writes the time into one timestamp column of the listed messages and returns how many rows
// changed. The column name goes into the SQL text, so it must be a literal from this code. Rows
// already stamped are left alone, which keeps the first time and makes a repeated call harmless.
// Messages addressed to another device are not touched, even if their ids are listed.
std::int64_t sellar(SQLite::Database& c, const char* columna_sql, std::int64_t dispositivo_id,
                    const std::vector<std::int64_t>& ids, const std::string& ahora)
{
    std::string sql = std::string("UPDATE mensajes_tablet SET ") + columna_sql + " = ? WHERE " + columna_sql +
                      " IS NULL AND (dispositivo_id = ? OR dispositivo_id IS NULL) AND id IN (" +
                      lista_de_marcas(ids.size()) + ")";
    SQLite::Statement st(c, sql);
    st.bind(1, ahora);
    st.bind(2, dispositivo_id);
    // The first two parameters are the time and the device, so the ids start at 3, one for each
    // placeholder.
    int i = 3;
    for (auto id : ids) {
        st.bind(i++, id);
    }
    return st.exec();
}

// Throws if an active waiter already has the name, ignoring case; inactive ones do not hold on to
// theirs. salvo_id leaves out the waiter being edited. Call it inside the transaction that writes
// the name, so the answer still holds at the write.
void probar_nombre_libre(SQLite::Database& c, const std::string& nombre, std::optional<std::int64_t> salvo_id)
{
    SQLite::Statement st(
        c, "SELECT 1 FROM meseros WHERE activo = 1 AND lower(nombre) = lower(?) AND id IS NOT ?");
    st.bind(1, nombre);
    // With no exception this binds NULL, and "id IS NOT NULL" is true for each row. A plain <>
    // against NULL would match no row and let duplicates through.
    vincular(st, 2, salvo_id);
    if (st.executeStep()) {
        throw ErrorDeRegla("Ya hay un mesero que se llama «" + nombre + "».");
    }
}

} // namespace

// ---- devices ----

Filas Database::listar_dispositivos(bool solo_activos)
{
    // Only fixed text is joined into the query. The order follows the moment of pairing.
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, std::string("SELECT ") + COLUMNAS_DISPOSITIVO + " FROM dispositivos" +
                                    (solo_activos ? " WHERE activo = 1" : "") + " ORDER BY vinculado_en");
        return leer_filas(st);
    });
}

// Finds the active device that owns a token and records the contact. The token's digest is tried
// first, then the plain token; a row found by the second way is rewritten with the digest, so the
// next call finds it by the first. An unknown token, or one whose device was unpaired, gives
// nullopt.
std::optional<Fila> Database::dispositivo_por_token(std::string_view token)
{
    const std::string presentado = recortar(token);
    // A blank token is turned away before it reaches the database.
    if (presentado.empty()) {
        return std::nullopt;
    }
    const std::string digesto = digesto_de_token(presentado);
    return en_conexion([&](SQLite::Database& c) -> std::optional<Fila> {
        Transaccion tx(c);
        std::optional<std::int64_t> id;
        {
            SQLite::Statement st(c, "SELECT id FROM dispositivos WHERE activo = 1 AND token = ?");
            st.bind(1, digesto);
            if (st.executeStep()) {
                id = st.getColumn(0).getInt64();
            }
        }
        // Reached only when no active row holds the digest. The query takes a stored value for a
        // digest if it has 64 characters and none outside 0-9 and a-f.
        if (!id) {
            // A token stored as issued by an older release: compared as it is, and only
            // against rows that do not hold a digest, so a digest never works as a token.
            SQLite::Statement st(c, "SELECT id FROM dispositivos WHERE activo = 1 AND token = ? "
                                    "AND NOT (length(token) = 64 AND token NOT GLOB '*[^0-9a-f]*')");
            st.bind(1, presentado);
            if (!st.executeStep()) {
                // Nothing has been written at this point, so leaving without a commit loses
                // nothing.
                return std::nullopt;
            }
            id = st.getColumn(0).getInt64();
            // Ends the read before the same table is updated.
            st.reset();
            SQLite::Statement upd(c, "UPDATE dispositivos SET token = ? WHERE id = ?");
            // From here on the row holds only the digest, and the plain token is no longer stored.
            upd.bind(1, digesto);
            upd.bind(2, *id);
            upd.exec();
        }
        {
            // A successful lookup is therefore also a write, which is why the method needs a
            // transaction.
            SQLite::Statement upd(c, "UPDATE dispositivos SET ultima_conexion = ? WHERE id = ?");
            upd.bind(1, reloj::ahora_texto());
            upd.bind(2, *id);
            upd.exec();
        }
        // Read after the update, so the row returned already carries the new ultima_conexion. The
        // shared column list keeps the token out of it.
        SQLite::Statement st(c, std::string("SELECT ") + COLUMNAS_DISPOSITIVO +
                                    " FROM dispositivos WHERE id = ?");
        st.bind(1, *id);
        auto fila = leer_fila(st);
        tx.commit();
        return fila;
    });
}

// Unpairing keeps the row and clears activo. That is enough to shut the device out, because
// dispositivo_por_token looks only at active rows. The name is returned from the lambda for the
// audit entry.
void Database::desvincular_dispositivo(std::int64_t dispositivo_id,
                                       const std::optional<std::string>& empleado_usuario)
{
    const std::string nombre = en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT nombre FROM dispositivos WHERE id = ?");
        st.bind(1, dispositivo_id);
        if (!st.executeStep()) {
            throw ErrorDeRegla("Ese dispositivo no existe.");
        }
        // The name is copied out before the reset, which invalidates the column's data.
        std::string n = st.getColumn(0).getString();
        st.reset();
        Transaccion tx(c);
        SQLite::Statement upd(c, "UPDATE dispositivos SET activo = 0 WHERE id = ?");
        upd.bind(1, dispositivo_id);
        upd.exec();
        tx.commit();
        return n;
    });
    // Written after the change is committed. If the device does not exist, the throw above skips
    // it and no entry is left.
    registrar_auditoria(empleado_usuario, accion::DESVINCULAR_DISPOSITIVO, std::string("dispositivos"),
                        dispositivo_id, nombre);
}

// Only the digest is stored, so the token cannot be read back from the table later. The lookup
// trims a token before taking its digest, so the one given here must carry no surrounding blanks.
std::int64_t Database::agregar_dispositivo(std::string_view nombre, std::string_view token,
                                           std::optional<std::int64_t> mesero_id,
                                           std::optional<std::int64_t> area_id, bool todas_las_areas)
{
    const std::string digesto = digesto_de_token(token);
    return en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        SQLite::Statement st(c,
                             "INSERT INTO dispositivos (nombre, token, mesero_id, area_id, todas_las_areas, "
                             "vinculado_en, activo) VALUES (?, ?, ?, ?, ?, ?, 1)");
        st.bind(1, std::string(nombre));
        st.bind(2, digesto);
        vincular(st, 3, mesero_id);
        vincular(st, 4, area_id);
        st.bind(5, todas_las_areas ? 1 : 0);
        st.bind(6, reloj::ahora_texto());
        st.exec();
        const std::int64_t id = c.getLastInsertRowid();
        tx.commit();
        return id;
    });
}

// ---- tablet messages ----

std::int64_t Database::enviar_mensaje_tablet(std::string_view texto,
                                             std::optional<std::int64_t> dispositivo_id,
                                             const std::optional<std::string>& empleado_usuario)
{
    const std::string limpio = recortar(texto);
    // Length and emptiness are judged on the trimmed text, which is also what gets stored. Exactly
    // 500 characters still pass.
    if (limpio.empty()) {
        throw ErrorDeRegla("El mensaje no puede ir vacío.");
    }
    if (largo_en_caracteres(limpio) > 500) {
        throw ErrorDeRegla("El mensaje es demasiado largo (máximo 500 caracteres).");
    }
    return en_conexion([&](SQLite::Database& c) {
        // No device means the message is for all tablets, so there is no pairing to check.
        if (dispositivo_id) {
            SQLite::Statement st(c, "SELECT 1 FROM dispositivos WHERE id = ? AND activo = 1");
            st.bind(1, *dispositivo_id);
            if (!st.executeStep()) {
                throw ErrorDeRegla("Esa tablet ya no está vinculada.");
            }
        }
        std::int64_t id = 0;
        {
            // The block closes this transaction before the pruning one begins, as SQLite does not
            // nest them. It also means the message is already stored if the pruning fails.
            Transaccion tx(c);
            SQLite::Statement st(
                c, "INSERT INTO mensajes_tablet (dispositivo_id, texto, enviado_en, empleado_usuario) "
                   "VALUES (?, ?, ?, ?)");
            vincular(st, 1, dispositivo_id);
            st.bind(2, limpio);
            st.bind(3, reloj::ahora_texto());
            vincular(st, 4, empleado_usuario);
            st.exec();
            id = c.getLastInsertRowid();
            tx.commit();
        }
        // Only delivered messages go: one a tablet never picked up waits for it however old.
        Transaccion tx(c);
        SQLite::Statement poda(c, "DELETE FROM mensajes_tablet WHERE entregado_en IS NOT NULL AND id NOT IN "
                                  "(SELECT id FROM mensajes_tablet ORDER BY id DESC LIMIT ?)");
        // The limit counts the newest messages of the whole table, not those of one device. If it
        // were 3 with ids 1 to 5 stored, ids 1 and 2 would be candidates, and each would go only
        // if it had been delivered.
        poda.bind(1, MAXIMO_MENSAJES);
        poda.exec();
        tx.commit();
        return id;
    });
}

// Returns the device's own messages and the general ones, oldest first. It stamps nothing, so a
// message keeps coming back, delivered or not, until it is marked as read.
Filas Database::mensajes_sin_leer(std::int64_t dispositivo_id)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT * FROM mensajes_tablet WHERE leido_en IS NULL "
                                "AND (dispositivo_id = ? OR dispositivo_id IS NULL) ORDER BY id");
        st.bind(1, dispositivo_id);
        return leer_filas(st);
    });
}

std::int64_t Database::marcar_mensajes_entregados(std::int64_t dispositivo_id,
                                                  const std::vector<std::int64_t>& ids)
{
    // With no ids there is nothing to stamp, so the database is not touched.
    if (ids.empty()) {
        return 0;
    }
    return en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        // Counts only the messages stamped now; those already delivered keep their first time and
        // are not counted.
        const auto n = sellar(c, "entregado_en", dispositivo_id, ids, reloj::ahora_texto());
        tx.commit();
        return n;
    });
}

std::int64_t Database::marcar_mensajes_leidos(std::int64_t dispositivo_id,
                                              const std::vector<std::int64_t>& ids)
{
    if (ids.empty()) {
        return 0;
    }
    return en_conexion([&](SQLite::Database& c) {
        // Taken once, so a message that is read and delivered in the same call gets the same time
        // in both columns.
        const std::string ahora = reloj::ahora_texto();
        Transaccion tx(c);
        // This is the count that is returned; the result of the delivery stamp below is dropped.
        const auto n = sellar(c, "leido_en", dispositivo_id, ids, ahora);
        // Nothing is read that was never delivered.
        sellar(c, "entregado_en", dispositivo_id, ids, ahora);
        tx.commit();
        return n;
    });
}

Filas Database::listar_mensajes_tablet(int limite)
{
    return en_conexion([&](SQLite::Database& c) {
        // The left join keeps the messages that have no device, whose name then comes out as an
        // empty string.
        SQLite::Statement st(
            c, "SELECT m.*, COALESCE(d.nombre, '') AS dispositivo_nombre FROM mensajes_tablet m "
               "LEFT JOIN dispositivos d ON d.id = m.dispositivo_id ORDER BY m.id DESC LIMIT ?");
        st.bind(1, limite);
        return leer_filas(st);
    });
}

// ---- waiters ----

Filas Database::listar_meseros(bool solo_activos)
{
    // The id settles the order between waiters with the same name, so the list does not shift from
    // one call to the next.
    return en_conexion([&](SQLite::Database& c) {
        // BINARY order on UTF-8 is code-point order.
        SQLite::Statement st(c, std::string("SELECT * FROM meseros") +
                                    (solo_activos ? " WHERE activo = 1" : "") + " ORDER BY nombre, id");
        return leer_filas(st);
    });
}

// Finds inactive waiters as well as active ones.
std::optional<Fila> Database::obtener_mesero(std::int64_t mesero_id)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT * FROM meseros WHERE id = ?");
        st.bind(1, mesero_id);
        return leer_fila(st);
    });
}

// Adds an active waiter and returns the id. The name is required, while a blank phone or note is
// stored as NULL.
std::int64_t Database::agregar_mesero(std::string_view nombre, const std::optional<std::string>& telefono,
                                      const std::optional<std::string>& notas,
                                      const std::optional<std::string>& empleado_usuario)
{
    const std::string limpio = recortar(nombre);
    if (limpio.empty()) {
        throw ErrorDeRegla("El nombre del mesero es obligatorio.");
    }
    const std::int64_t id = en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        // Checked in the same transaction as the insert, so no other waiter can take the name in
        // between.
        probar_nombre_libre(c, limpio, std::nullopt);
        SQLite::Statement st(c, "INSERT INTO meseros (nombre, telefono, notas, activo, creado_en) "
                                "VALUES (?, ?, ?, 1, ?)");
        st.bind(1, limpio);
        vincular(st, 2, nulo_si_blanco(telefono));
        vincular(st, 3, nulo_si_blanco(notas));
        st.bind(4, reloj::ahora_texto());
        st.exec();
        const std::int64_t nuevo = c.getLastInsertRowid();
        tx.commit();
        return nuevo;
    });
    // Runs after the commit, so a refused name leaves no audit entry.
    registrar_auditoria(empleado_usuario, accion::AGREGAR_MESERO, std::string("meseros"), id, limpio);
    return id;
}

// An empty optional means "leave as it is". A blank telefono or notas clears the column, but a
// blank nombre is refused.
void Database::editar_mesero(std::int64_t mesero_id, const std::optional<std::string>& nombre,
                             const std::optional<std::string>& telefono,
                             const std::optional<std::string>& notas, std::optional<bool> activo,
                             const std::optional<std::string>& empleado_usuario)
{
    std::optional<std::string> limpio;
    if (nombre) {
        limpio = recortar(*nombre);
        if (limpio->empty()) {
            throw ErrorDeRegla("El nombre del mesero es obligatorio.");
        }
    }
    // Returns the name the waiter had before the edit, or nullopt when nothing was asked to
    // change.
    const auto nombre_antes = en_conexion([&](SQLite::Database& c) -> std::optional<std::string> {
        Transaccion tx(c);
        std::string antes;
        {
            SQLite::Statement st(c, "SELECT nombre FROM meseros WHERE id = ?");
            st.bind(1, mesero_id);
            if (!st.executeStep()) {
                throw ErrorDeRegla("Ese mesero no existe.");
            }
            antes = st.getColumn(0).getString();
        }
        // Comes after the lookup, so an unknown id is reported even when there is nothing to
        // change. It also avoids building an UPDATE with an empty SET list.
        if (!nombre && !telefono && !notas && !activo) {
            return std::nullopt;
        }
        // The waiter's own id is left out of the check, so changing only the case of the name does
        // not clash with itself.
        if (limpio) {
            probar_nombre_libre(c, *limpio, mesero_id);
        }
        // Column names from this fixed list only.
        std::string sql = "UPDATE meseros SET ";
        std::vector<std::string> partes;
        if (limpio) {
            partes.emplace_back("nombre = ?");
        }
        if (telefono) {
            partes.emplace_back("telefono = ?");
        }
        if (notas) {
            partes.emplace_back("notas = ?");
        }
        if (activo) {
            partes.emplace_back("activo = ?");
        }
        for (std::size_t i = 0; i < partes.size(); ++i) {
            // The separator goes before each part but the first, for example "nombre = ?, activo =
            // ?".
            sql += (i ? ", " : "") + partes[i];
        }
        sql += " WHERE id = ?";
        SQLite::Statement st(c, sql);
        // Must follow the order in which the parts were added. With telefono and activo given,
        // they are 1 and 2, and the id is 3.
        int i = 1;
        if (limpio) {
            st.bind(i++, *limpio);
        }
        if (telefono) {
            vincular(st, i++, nulo_si_blanco(telefono));
        }
        if (notas) {
            vincular(st, i++, nulo_si_blanco(notas));
        }
        if (activo) {
            st.bind(i++, *activo ? 1 : 0);
        }
        st.bind(i, mesero_id);
        st.exec();
        tx.commit();
        return antes;
    });
    // The audit entry carries the old name, and a call that changed nothing leaves no entry.
    if (nombre_antes) {
        registrar_auditoria(empleado_usuario, accion::EDITAR_MESERO, std::string("meseros"), mesero_id,
                            *nombre_antes);
    }
}

// Refuses while the waiter still has open orders, and otherwise hands over to editar_mesero with
// activo set to false. The row stays, and the audit entry is the one for an edit.
void Database::dar_de_baja_mesero(std::int64_t mesero_id, const std::optional<std::string>& empleado_usuario)
{
    en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT nombre FROM meseros WHERE id = ?");
        st.bind(1, mesero_id);
        if (!st.executeStep()) {
            throw ErrorDeRegla("Ese mesero no existe.");
        }
        const std::string nombre = st.getColumn(0).getString();
        SQLite::Statement abiertas(
            c, "SELECT COUNT(*) FROM comandas WHERE estado = 'Abierta' AND mesero_id = ?");
        abiertas.bind(1, mesero_id);
        // COUNT without GROUP BY returns exactly one row, so the result of the step needs no
        // check.
        abiertas.executeStep();
        const std::int64_t n = abiertas.getColumn(0).getInt64();
        if (n > 0) {
            throw ErrorDeRegla(nombre + " tiene " + std::to_string(n) +
                               " mesa(s) abierta(s). Ciérralas antes de darlo de baja.");
        }
    });
    editar_mesero(mesero_id, std::nullopt, std::nullopt, std::nullopt, false, empleado_usuario);
}

// Totals sales and tips per waiter for a period, one row for each pair of id and name recorded on
// the sales, with the highest tips first.
Filas Database::propinas_por_mesero(const std::optional<std::string>& fecha_inicio,
                                    const std::optional<std::string>& fecha_fin)
{
    return en_conexion([&](SQLite::Database& c) {
        // The order of these four arguments fixes what a[0] to a[3] mean in the callback below.
        std::string sql = "SELECT velmora_plegar(mesero_id, mesero, total, propina) FROM ventas WHERE 1 = 1";
        std::vector<std::string> valores;
        // A missing or empty date leaves that end of the period open. Each date is widened to its
        // first or last second, so both days are included in full.
        if (fecha_inicio && !fecha_inicio->empty()) {
            sql += " AND ventas.fecha >= ? || ' 00:00:00'";
            valores.push_back(*fecha_inicio);
        }
        if (fecha_fin && !fecha_fin->empty()) {
            sql += " AND ventas.fecha <= ? || ' 23:59:59'";
            valores.push_back(*fecha_fin);
        }
        // Grouped in C++ (a handful of waiters) instead of sorting every sale of the period.
        // A null and an empty name are one group: both are sales without a waiter.
        struct Grupo
        {
            std::optional<std::int64_t> mesero_id;
            std::optional<std::string> mesero;
            std::int64_t cuentas = 0;
            plegado::Suma vendido;
            plegado::Suma propinas;
        };
        std::vector<Grupo> grupos;
        // The callback works on values that belong to SQLite and are valid only during the call,
        // so anything kept must be copied.
        plegado::plegar(c, sql, valores, [&](sqlite3_value** a) {
            std::optional<std::int64_t> id;
            if (!plegado::es_nulo(a[0])) {
                id = sqlite3_value_int64(a[0]);
            }
            // Zero bytes are treated like NULL, which puts both kinds of missing name in one
            // group.
            const bool con_nombre = !plegado::es_nulo(a[1]) && sqlite3_value_bytes(a[1]) > 0;
            const std::string_view nombre = con_nombre ? plegado::texto(a[1]) : std::string_view();
            // Id and name must both match. A waiter renamed between two sales therefore appears
            // twice, once under each name, with the totals split.
            auto g = std::find_if(grupos.begin(), grupos.end(), [&](const Grupo& e) {
                return e.mesero_id == id && e.mesero.has_value() == con_nombre &&
                       (!con_nombre || *e.mesero == nombre);
            });
            if (g == grupos.end()) {
                grupos.push_back(
                    {id, con_nombre ? std::optional<std::string>(nombre) : std::nullopt, 0, {}, {}});
                // push_back may move the whole vector and invalidate g, so it is taken again from
                // the end.
                g = std::prev(grupos.end());
            }
            ++g->cuentas;
            g->vendido.sumar(a[2]);
            g->propinas.sumar(a[3]);
        });
        const auto mostrado = [](const Grupo& g) -> std::string { return g.mesero.value_or("(sin mesero)"); };
        // Most tips first, then the shown name; the waiter's id settles the rest.
        std::sort(grupos.begin(), grupos.end(), [&](const Grupo& x, const Grupo& y) {
            const int p = plegado::Suma::comparar(x.propinas, y.propinas);
            if (p != 0) {
                return p > 0;
            }
            // Compares what the reader sees, so the group without a name is placed by its label.
            const std::string nx = mostrado(x);
            const std::string ny = mostrado(y);
            // An empty id sorts before any number. Since no two groups share both id and name, the
            // order is fully settled.
            return nx != ny ? nx < ny : x.mesero_id < y.mesero_id;
        });
        // Built once and shared by all rows instead of being copied into each. Its order must
        // match the values put together below.
        static const auto nombres = std::make_shared<const std::vector<std::string>>(
            std::vector<std::string>{"mesero", "mesero_id", "cuentas", "vendido", "propinas"});
        Filas r;
        r.reserve(grupos.size());
        for (const auto& g : grupos) {
            r.emplace_back(nombres,
                           std::vector<Valor>{mostrado(g), g.mesero_id ? Valor(*g.mesero_id) : Valor(Nulo{}),
                                              g.cuentas, g.vendido.valor(), g.propinas.valor()});
        }
        return r;
    });
}

// Puts a waiter on an order, or takes the waiter off when no id is given. The name is copied next
// to the id, so a later change of name does not reach orders already assigned.
void Database::asignar_mesero(std::int64_t comanda_id, std::optional<std::int64_t> mesero_id)
{
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        std::optional<std::int64_t> id;
        std::optional<std::string> nombre;
        if (mesero_id) {
            SQLite::Statement st(c, "SELECT id, nombre FROM meseros WHERE id = ?");
            st.bind(1, *mesero_id);
            // An id that matches no waiter leaves both values empty, so the order ends up without
            // a waiter, just as with no id.
            if (st.executeStep()) {
                id = st.getColumn(0).getInt64();
                nombre = st.getColumn(1).getString();
            }
        }
        // Both columns are written together, so the id and the name on the order describe the same
        // waiter.
        SQLite::Statement upd(c, "UPDATE comandas SET mesero_id = ?, mesero = ? WHERE id = ?");
        vincular(upd, 1, id);
        vincular(upd, 2, nombre);
        upd.bind(3, comanda_id);
        upd.exec();
        tx.commit();
    });
}

} // namespace velmora
