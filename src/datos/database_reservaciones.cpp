// Reservations: holding windows, conflicts, no-shows released on every read of the held
// tables, and seating a party by opening its order.
#include "datos/auditoria.h"
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/piso_interno.h"
#include "datos/reloj.h"
#include "datos/sql.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

using piso::marcadores;

// Shared by the single read, the list, the conflict test and the hold map, so a row from one of
// them has the same columns as a row from another. Tables are not among these columns; mesas_de
// fetches them separately.
constexpr const char* COLUMNAS_RESERVACION = "id, nombre, telefono, personas, fecha_hora, notas, estado, "
                                             "creada_en, creada_por, cerrada_en, cerrada_por, comanda_id";

const char* const FECHA_INVALIDA = "La fecha y hora de la reservación no son válidas.";

// "%Y-%m-%d %H:%M:%S", or the forms' "%Y-%m-%d %H:%M"; invalid otherwise.
QDateTime leer_fecha_hora(const std::string& texto)
{
    const QString t = QString::fromStdString(recortar(texto));
    // The form with seconds is tried first, and fromString must match the whole text, so
    // "2025-03-14 20:30" fails here and is picked up by the second pattern with seconds at 00.
    QDateTime momento = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!momento.isValid()) {
        momento = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    return momento;
}

// For dates a caller supplies: an unreadable one becomes a rule error. Loops over stored rows call
// leer_fecha_hora instead and skip a bad row, so one row cannot stop the whole read.
QDateTime fecha_hora_o_error(const std::string& texto)
{
    const QDateTime momento = leer_fecha_hora(texto);
    if (!momento.isValid()) {
        throw ErrorDeRegla(FECHA_INVALIDA);
    }
    return momento;
}

std::string hora_de(const std::string& fecha_hora)
{
    // Relies on the fixed layout of the stored text: ten characters of date and one separator come
    // first, so "2025-03-14 20:30:00" gives "20:30". A text shorter than that gives an empty
    // string rather than an error.
    return QString::fromStdString(fecha_hora).mid(11, 5).toStdString();
}

// Repeats removed, first occurrence kept.
std::vector<std::int64_t> sin_repetir(const std::vector<std::int64_t>& ids)
{
    // A list such as {4, 2, 4} becomes {4, 2}. Callers pass the result to poner_mesas, so a table
    // chosen twice gets one link row, and the audit text counts distinct tables.
    std::vector<std::int64_t> unicos;
    for (std::int64_t id : ids) {
        if (std::find(unicos.begin(), unicos.end(), id) == unicos.end()) {
            unicos.push_back(id);
        }
    }
    return unicos;
}

// Returns an empty list when nothing is linked. The order matters to sentar_reservacion, which
// opens the order on the first table returned.
Filas mesas_de(SQLite::Database& c, std::int64_t reservacion_id)
{
    SQLite::Statement st(c, std::string("SELECT ") + piso::COLUMNAS_MESA +
                                " FROM mesas WHERE id IN (SELECT mesa_id FROM reservacion_mesas "
                                "WHERE reservacion_id = ?) ORDER BY " +
                                piso::ORDEN_POR_NUMERO);
    st.bind(1, reservacion_id);
    return leer_filas(st);
}

std::optional<Fila> leer_reservacion(SQLite::Database& c, std::int64_t reservacion_id)
{
    SQLite::Statement st(c,
                         std::string("SELECT ") + COLUMNAS_RESERVACION + " FROM reservaciones WHERE id = ?");
    st.bind(1, reservacion_id);
    return leer_fila(st);
}

// For operations that need the reservation to exist. Called inside a transaction, its throw leaves
// that transaction uncommitted.
Fila reservacion_o_error(SQLite::Database& c, std::int64_t reservacion_id)
{
    auto r = leer_reservacion(c, reservacion_id);
    if (!r) {
        throw ErrorDeRegla("Esa reservación no existe.");
    }
    return *r;
}

// Only adds links, so an edit must delete the old ones first. It opens no transaction of its own;
// callers run it inside theirs so that the reservation and its tables are stored together.
void poner_mesas(SQLite::Database& c, std::int64_t reservacion_id, const std::vector<std::int64_t>& mesa_ids)
{
    SQLite::Statement st(c, "INSERT INTO reservacion_mesas (reservacion_id, mesa_id) VALUES (?, ?)");
    for (std::int64_t mesa : mesa_ids) {
        st.bind(1, reservacion_id);
        st.bind(2, mesa);
        st.exec();
        // A statement that has run must be reset before it can be bound and executed again for the
        // next table.
        st.reset();
    }
}

// An absent value stays absent, while a given one is trimmed before nulo_si_vacio sees it, so text
// made only of spaces is treated as empty. editar_reservacion needs a separate flag to tell "not
// given" from "given but blank", since both can arrive as null.
std::optional<std::string> limpio_o_nulo(const std::optional<std::string>& texto)
{
    return texto ? nulo_si_vacio(recortar(*texto)) : std::nullopt;
}

} // namespace

ConfigReservaciones Database::config_reservaciones()
{
    const auto leer = [&](const char* clave, double por_defecto) {
        const std::string texto = recortar(config_texto(clave, ""));
        if (texto.empty()) {
            return por_defecto;
        }
        bool ok = false;
        const double v = QString::fromStdString(texto).toDouble(&ok);
        if (!ok || !std::isfinite(v) || v < 0) {
            return por_defecto;
        }
        return v;
    };
    return {leer(CLAVE_HORAS_BLOQUEO, HORAS_BLOQUEO_RESERVACION),
            leer(CLAVE_MARGEN_MINUTOS, MARGEN_NO_SE_PRESENTO_MIN)};
}

namespace {

// The hold begins cfg.horas before the reservation and ends cfg.minutos after it. With 2 hours and
// 15 minutes, a 20:00 reservation holds its tables from 18:00 to 20:15. Rounding to whole
// milliseconds lets fractional settings work: 1.5 hours is 5,400,000 ms.
VentanaDeBloqueo ventana_con(const ConfigReservaciones& cfg, const QDateTime& momento)
{
    return {momento.addMSecs(-std::llround(cfg.horas * 3600000.0)),
            momento.addMSecs(std::llround(cfg.minutos * 60000.0))};
}

} // namespace

// Reads the settings on each call. Loops over many reservations read them once and use ventana_con
// directly, which also keeps one pass on a single set of values.
VentanaDeBloqueo Database::ventana_de_bloqueo(const QDateTime& momento)
{
    return ventana_con(config_reservaciones(), momento);
}

VentanaDeBloqueo Database::ventana_de_bloqueo(const std::string& momento)
{
    return ventana_de_bloqueo(fecha_hora_o_error(momento));
}

// A missing id gives nullopt, not an error. This read does not release no-shows, so an overdue
// reservation can still come back as 'Pendiente'.
std::optional<FilaReservacion> Database::obtener_reservacion(std::int64_t reservacion_id)
{
    return en_conexion([&](SQLite::Database& c) -> std::optional<FilaReservacion> {
        auto r = leer_reservacion(c, reservacion_id);
        if (!r) {
            return std::nullopt;
        }
        return FilaReservacion(std::move(*r), mesas_de(c, reservacion_id));
    });
}

std::vector<FilaReservacion>
Database::listar_reservaciones(const std::optional<std::string>& fecha,
                               const std::optional<std::vector<std::string>>& estados)
{
    return en_conexion([&](SQLite::Database& c) {
        // The always-true condition lets each optional filter be appended with AND, whichever of
        // them is present.
        std::string sql = std::string("SELECT ") + COLUMNAS_RESERVACION + " FROM reservaciones WHERE 1 = 1";
        if (fecha) {
            sql += " AND substr(fecha_hora, 1, 10) = ?";
        }
        // An empty list of states means no filter, the same as no list, instead of a condition
        // that matches nothing.
        const bool por_estado = estados && !estados->empty();
        if (por_estado) {
            sql += " AND estado IN (" + marcadores(estados->size()) + ")";
        }
        sql += " ORDER BY fecha_hora";
        SQLite::Statement st(c, sql);
        // Values are bound in the order the filters were appended: the date first when there is
        // one, then the states. A new filter must keep both sequences in step.
        int i = 1;
        if (fecha) {
            st.bind(i++, recortar(*fecha));
        }
        if (por_estado) {
            for (const auto& e : *estados) {
                st.bind(i++, e);
            }
        }
        std::vector<FilaReservacion> lista;
        for (auto& r : leer_filas(st)) {
            // The id is taken before the row is moved into the result, because the row can no
            // longer be relied on afterwards.
            const std::int64_t id = r.entero("id");
            lista.emplace_back(std::move(r), mesas_de(c, id));
        }
        return lista;
    });
}

namespace {

// The first pending or seated reservation sharing a table whose hold overlaps strictly.
std::optional<Fila> en_conflicto(Database& db, SQLite::Database& c, const QDateTime& momento,
                                 const std::vector<std::int64_t>& mesa_ids, std::optional<std::int64_t> salvo)
{
    if (mesa_ids.empty()) {
        return std::nullopt;
    }
    const auto cfg = db.config_reservaciones();
    const auto propuesta = ventana_con(cfg, momento);
    // "IS NOT ?" handles both uses. When adding, salvo is null and the test holds for every stored
    // id; with "<>" a null would make the condition null and hide all conflicts. When editing, it
    // leaves out the reservation's own row, which would otherwise clash with itself.
    SQLite::Statement st(c,
                         std::string("SELECT ") + COLUMNAS_RESERVACION +
                             " FROM reservaciones WHERE estado IN ('Pendiente', 'Sentada') AND id IS NOT ? "
                             "AND id IN (SELECT reservacion_id FROM reservacion_mesas WHERE mesa_id IN (" +
                             marcadores(mesa_ids.size()) + ")) ORDER BY fecha_hora, id");
    vincular(st, 1, salvo);
    // Parameter 1 is salvo, so the table ids start at 2.
    int i = 2;
    for (std::int64_t m : mesa_ids) {
        st.bind(i++, m);
    }
    for (auto& otra : leer_filas(st)) {
        const QDateTime cuando = leer_fecha_hora(otra.texto("fecha_hora"));
        if (!cuando.isValid()) {
            continue;
        }
        const auto ventana = ventana_con(cfg, cuando);
        // Both windows use the same settings, and touching ends do not clash. With 2 hours and 15
        // minutes, a 20:00 reservation holds 18:00 to 20:15; one at 22:15 starts its hold at
        // exactly 20:15 and is allowed, while one at 22:00 starts at 20:00 and is refused.
        if (propuesta.inicio < ventana.fin && ventana.inicio < propuesta.fin) {
            return otra;
        }
    }
    return std::nullopt;
}

[[noreturn]] void refutar_conflicto(const Fila& otra)
{
    throw ErrorDeRegla("Esas mesas ya están apartadas para " + otra.texto("nombre") + " a las " +
                       hora_de(otra.texto("fecha_hora")) + ".");
}

} // namespace

// Name, date and table list are checked before the write lock is taken; whatever depends on stored
// data is checked under it. The audit entry comes after the commit, so a refused reservation
// throws before reaching it.
std::int64_t Database::agregar_reservacion(const std::string& nombre, const std::string& fecha_hora,
                                           const std::vector<std::int64_t>& mesa_ids,
                                           std::optional<std::int64_t> personas,
                                           const std::optional<std::string>& telefono,
                                           const std::optional<std::string>& notas,
                                           const std::optional<std::string>& empleado_usuario)
{
    return en_conexion([&](SQLite::Database& c) {
        const std::string quien = recortar(nombre);
        if (quien.empty()) {
            throw ErrorDeRegla("El nombre de quien reserva es obligatorio.");
        }
        const QDateTime momento = fecha_hora_o_error(fecha_hora);
        // The minute of slack exists because forms may send no seconds. "20:30" sent at 20:30:40
        // is read as 20:30:00, already 40 seconds past, and is accepted; sent at 20:31:10 it is
        // refused.
        if (momento < reloj::ahora().addSecs(-60)) {
            throw ErrorDeRegla(
                "Esa fecha y hora ya pasaron. Revisa el día: es fácil teclear el mes anterior.");
        }
        const auto mesas = sin_repetir(mesa_ids);
        if (mesas.empty()) {
            throw ErrorDeRegla("Elige al menos una mesa para la reservación.");
        }
        // Storing the parsed moment rather than the typed text gives both input forms one layout.
        // The date filter, hora_de and the text comparison in liberar_reservaciones_vencidas
        // depend on that layout.
        const std::string guardada = reloj::texto_de(momento);
        std::int64_t id = 0;
        {
            // The conflict test and the insert under one write lock: two desks cannot
            // both take the same table.
            Transaccion tx(c);
            // A table may have been removed or deactivated since the caller chose it, so each one
            // is read again under the lock. One unusable table refuses the whole reservation.
            for (std::int64_t m : mesas) {
                const auto mesa = piso::leer_mesa(c, m);
                if (!mesa) {
                    throw ErrorDeRegla("Alguna de las mesas ya no existe.");
                }
                if (mesa->entero("activa") == 0) {
                    throw ErrorDeRegla("La mesa " + mesa->texto("numero") + " está dada de baja.");
                }
            }
            if (const auto otra = en_conflicto(*this, c, momento, mesas, std::nullopt)) {
                refutar_conflicto(*otra);
            }
            SQLite::Statement st(
                c, "INSERT INTO reservaciones (nombre, telefono, personas, fecha_hora, notas, estado, "
                   "creada_en, creada_por) VALUES (?, ?, ?, ?, ?, 'Pendiente', ?, ?)");
            st.bind(1, quien);
            vincular(st, 2, limpio_o_nulo(telefono));
            vincular(st, 3, personas);
            st.bind(4, guardada);
            vincular(st, 5, limpio_o_nulo(notas));
            st.bind(6, reloj::ahora_texto());
            vincular(st, 7, empleado_usuario);
            st.exec();
            // Must be read before poner_mesas runs, because its inserts would replace the last row
            // id.
            id = c.getLastInsertRowid();
            poner_mesas(c, id, mesas);
            tx.commit();
        }
        piso::auditar_aparte(*this, c, empleado_usuario, accion::AGREGAR_RESERVACION, "reservaciones", id,
                             quien + " — " + momento.toString(QStringLiteral("dd/MM HH:mm")).toStdString() +
                                 ", " + std::to_string(mesas.size()) + " mesa(s)");
        return id;
    });
}

// Changes only the fields present in cambios, and only while the reservation is 'Pendiente'. State
// check, conflict test, update and table links share one transaction, so a refusal leaves
// everything as it was.
void Database::editar_reservacion(std::int64_t reservacion_id, const CambiosReservacion& cambios,
                                  const std::optional<std::string>& empleado_usuario)
{
    en_conexion([&](SQLite::Database& c) {
        std::string nombre_antes;
        {
            Transaccion tx(c);
            const Fila r = reservacion_o_error(c, reservacion_id);
            nombre_antes = r.texto("nombre");
            if (r.texto("estado") != "Pendiente") {
                throw ErrorDeRegla("La reservación está «" + r.texto("estado") +
                                   "» y ya no se puede cambiar.");
            }
            const QDateTime momento = fecha_hora_o_error(cambios.fecha_hora.value_or(r.texto("fecha_hora")));
            // Only a newly given date is checked against the clock. Notes or phone can still be
            // corrected on a pending reservation whose time has just passed.
            if (cambios.fecha_hora && momento < reloj::ahora().addSecs(-60)) {
                throw ErrorDeRegla("Esa fecha y hora ya pasaron.");
            }
            std::vector<std::int64_t> mesas;
            if (cambios.mesa_ids) {
                mesas = sin_repetir(*cambios.mesa_ids);
            } else {
                // Without new tables the current ones are loaded, because a change of time alone
                // can create a conflict on them.
                for (const auto& m : mesas_de(c, reservacion_id)) {
                    mesas.push_back(m.entero("id"));
                }
            }
            if (mesas.empty()) {
                throw ErrorDeRegla("Elige al menos una mesa para la reservación.");
            }
            if (const auto otra = en_conflicto(*this, c, momento, mesas, reservacion_id)) {
                refutar_conflicto(*otra);
            }
            std::optional<std::string> nombre;
            if (cambios.nombre) {
                nombre = recortar(*cambios.nombre);
                if (nombre->empty()) {
                    throw ErrorDeRegla("El nombre de quien reserva es obligatorio.");
                }
            }
            // The name needs only coalesce, since a blank one is refused above and null can only
            // mean "keep". The other three carry a flag: ?5 = 1 with ?6 null erases the phone,
            // while ?5 = 0 keeps the stored one whatever ?6 holds.
            SQLite::Statement st(c,
                                 "UPDATE reservaciones SET nombre = coalesce(?1, nombre), fecha_hora = ?2, "
                                 "personas = CASE WHEN ?3 THEN ?4 ELSE personas END, "
                                 "telefono = CASE WHEN ?5 THEN ?6 ELSE telefono END, "
                                 "notas = CASE WHEN ?7 THEN ?8 ELSE notas END WHERE id = ?9");
            vincular(st, 1, nombre);
            st.bind(2, reloj::texto_de(momento));
            st.bind(3, cambios.personas ? 1 : 0);
            vincular(st, 4, cambios.personas);
            st.bind(5, cambios.telefono ? 1 : 0);
            vincular(st, 6, limpio_o_nulo(cambios.telefono));
            st.bind(7, cambios.notas ? 1 : 0);
            vincular(st, 8, limpio_o_nulo(cambios.notas));
            st.bind(9, reservacion_id);
            st.exec();
            // The old links are replaced as a set, inside the same transaction as the update, so
            // no other connection sees the reservation without tables. When no list was given, the
            // links stay untouched.
            if (cambios.mesa_ids) {
                SQLite::Statement borrar(c, "DELETE FROM reservacion_mesas WHERE reservacion_id = ?");
                borrar.bind(1, reservacion_id);
                borrar.exec();
                poner_mesas(c, reservacion_id, mesas);
            }
            tx.commit();
        }
        // Records the name held before the edit, so a renamed reservation appears in the audit
        // under its earlier name.
        piso::auditar_aparte(*this, c, empleado_usuario, accion::EDITAR_RESERVACION, "reservaciones",
                             reservacion_id, nombre_antes);
    });
}

void Database::cancelar_reservacion(std::int64_t reservacion_id,
                                    const std::optional<std::string>& empleado_usuario)
{
    en_conexion([&](SQLite::Database& c) {
        std::string nombre;
        {
            Transaccion tx(c);
            const Fila r = reservacion_o_error(c, reservacion_id);
            const std::string estado = r.texto("estado");
            // A seated reservation can be cancelled too. That overwrites its closing time and
            // employee but leaves comanda_id and the order itself alone. The table links also
            // stay; the change of state is what takes the reservation out of the conflict test.
            if (estado != "Pendiente" && estado != "Sentada") {
                throw ErrorDeRegla("La reservación ya está «" + estado + "».");
            }
            nombre = r.texto("nombre");
            SQLite::Statement st(
                c, "UPDATE reservaciones SET estado = 'Cancelada', cerrada_en = ?, cerrada_por = ? "
                   "WHERE id = ?");
            st.bind(1, reloj::ahora_texto());
            vincular(st, 2, empleado_usuario);
            st.bind(3, reservacion_id);
            st.exec();
            tx.commit();
        }
        piso::auditar_aparte(*this, c, empleado_usuario, accion::CANCELAR_RESERVACION, "reservaciones",
                             reservacion_id, nombre);
    });
}

// Works in two steps: the order is opened first, then the reservation is marked as seated with
// that order's id. The first state check avoids opening an order for a reservation that is already
// closed; the conditional update settles the case where it changes in between.
FilaComanda Database::sentar_reservacion(std::int64_t reservacion_id,
                                         const std::optional<std::string>& mesero,
                                         const std::optional<std::string>& empleado_usuario)
{
    return en_conexion([&](SQLite::Database& c) {
        const auto no_se_puede = [](const Fila& r) {
            return ErrorDeRegla("La reservación está «" + r.texto("estado") + "», no se puede sentar.");
        };
        const Fila r = reservacion_o_error(c, reservacion_id);
        if (r.texto("estado") != "Pendiente") {
            throw no_se_puede(r);
        }
        const Filas mesas = mesas_de(c, reservacion_id);
        if (mesas.empty()) {
            throw ErrorDeRegla("La reservación se quedó sin mesas.");
        }
        // Comes before the update because the new order's id is stored in comanda_id. Only the
        // first table is passed, along with the reservation id.
        FilaComanda comanda = abrir_comanda(mesas.front().entero("id"), mesero, reservacion_id);
        {
            Transaccion tx(c);
            // Repeating the state in the WHERE makes test and change a single step: if another
            // desk has closed the reservation, no row matches and the count below is 0.
            SQLite::Statement st(
                c, "UPDATE reservaciones SET estado = 'Sentada', cerrada_en = ?, cerrada_por = ?, "
                   "comanda_id = ? WHERE id = ? AND estado = 'Pendiente'");
            st.bind(1, reloj::ahora_texto());
            vincular(st, 2, empleado_usuario);
            st.bind(3, comanda.entero("id"));
            st.bind(4, reservacion_id);
            st.exec();
            if (piso::cambios(c) != 1) {
                // Cancelled or seated elsewhere meanwhile: the order stays open, as any other.
                throw no_se_puede(reservacion_o_error(c, reservacion_id));
            }
            tx.commit();
        }
        piso::auditar_aparte(*this, c, empleado_usuario, accion::SENTAR_RESERVACION, "reservaciones",
                             reservacion_id, r.texto("nombre"));
        return comanda;
    });
}

// Returns how many reservations were released, and writes no audit entry for them.
std::int64_t Database::liberar_reservaciones_vencidas()
{
    return en_conexion([&](SQLite::Database& c) -> std::int64_t {
        const auto cfg = config_reservaciones();
        // The limit is the present minus the margin. With 15 minutes, at 20:15:00 it is 20:00:00
        // and a 20:00 reservation is not yet below it; one second later it is. This agrees with
        // the hold, which includes its last instant. Both sides are texts, and year-first text
        // sorts in time order.
        const std::string limite =
            reloj::texto_de(reloj::ahora().addMSecs(-std::llround(cfg.minutos * 60000.0)));
        {
            // Read first: the floor plan polls this, and most reads find nothing to release.
            SQLite::Statement hay(c,
                                  "SELECT 1 FROM reservaciones WHERE estado = 'Pendiente' AND fecha_hora < ? "
                                  "LIMIT 1");
            hay.bind(1, limite);
            // Leaving here takes no write lock. The enclosing block also ends the SELECT before
            // the transaction starts, so no half-read statement stays open across the write.
            if (!hay.executeStep()) {
                return 0;
            }
        }
        Transaccion tx(c);
        // The full condition is repeated because a reservation may have been seated or cancelled
        // since the read above. A null cerrada_por records that no employee closed it.
        SQLite::Statement st(c, "UPDATE reservaciones SET estado = 'No se presentó', cerrada_en = ?, "
                                "cerrada_por = NULL WHERE estado = 'Pendiente' AND fecha_hora < ?");
        st.bind(1, reloj::ahora_texto());
        st.bind(2, limite);
        st.exec();
        const std::int64_t n = piso::cambios(c);
        tx.commit();
        return n;
    });
}

// Maps each table held right now to its reservation. Seated reservations are left out, though
// en_conflicto does count them. Passing false skips the release and its write; overdue rows then
// remain 'Pendiente' but still fall outside their window and are not returned.
std::map<std::int64_t, FilaReservacion> Database::reservaciones_que_bloquean(bool liberar)
{
    if (liberar) {
        liberar_reservaciones_vencidas();
    }
    return en_conexion([&](SQLite::Database& c) {
        const QDateTime ahora = reloj::ahora();
        const auto cfg = config_reservaciones();
        std::map<std::int64_t, FilaReservacion> mapa;
        SQLite::Statement st(c, std::string("SELECT ") + COLUMNAS_RESERVACION +
                                    " FROM reservaciones WHERE estado = 'Pendiente' ORDER BY fecha_hora, id");
        for (auto& r : leer_filas(st)) {
            const QDateTime cuando = leer_fecha_hora(r.texto("fecha_hora"));
            if (!cuando.isValid()) {
                continue;
            }
            const auto ventana = ventana_con(cfg, cuando);
            // Both ends count as held, unlike the strict comparison in en_conflicto.
            if (ventana.inicio <= ahora && ahora <= ventana.fin) {
                const std::int64_t id = r.entero("id");
                FilaReservacion fila(std::move(r), mesas_de(c, id));
                for (const auto& m : fila.mesas) {
                    // A reservation with three tables is copied under three keys, each copy
                    // listing all its tables. Rows come in time order, so if two windows cover
                    // this moment the later reservation wins: with 2 hours and 15 minutes, at
                    // exactly 20:15:00 a table booked for 20:00 and 22:15 shows the 22:15 one.
                    mapa.insert_or_assign(m.entero("id"), fila);
                }
            }
        }
        return mapa;
    });
}

std::optional<FilaReservacion> Database::reservacion_que_bloquea(std::int64_t mesa_id)
{
    const auto mapa = reservaciones_que_bloquean();
    if (mapa.empty()) {
        return std::nullopt;
    }
    return en_conexion([&](SQLite::Database& c) -> std::optional<FilaReservacion> {
        // The search covers the tables grupo_de returns for this one, so a hold on another member
        // of the group is reported as well. If several are held, the first in that order decides.
        for (const auto& m : piso::grupo_de(c, mesa_id)) {
            auto it = mapa.find(m.entero("id"));
            if (it != mapa.end()) {
                return it->second;
            }
        }
        return std::nullopt;
    });
}

} // namespace velmora
