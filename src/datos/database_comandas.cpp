// Orders and their lines: opening (per service day numbering), diners, cancelling, bills
// sent from tablets, adding and confirming lines, line states and the station helpers.
#include "datos/auditoria.h"
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/piso_interno.h"
#include "datos/reloj.h"
#include "datos/sql.h"
#include "datos/transaccion.h"

#include <sqlite3.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace velmora {

namespace {

// The names need comandas under the alias k. The table's number and zone are not here: queries
// that join mesas add them as mesa_numero and mesa_zona.
constexpr const char* COLUMNAS_COMANDA =
    "k.id, k.mesa_id, k.numero_orden, k.fecha_servicio, k.comensales, k.mesero_id, k.tipo, k.cliente, "
    "k.mesero, "
    "k.abierta_en, k.cerrada_en, k.estado, k.cobro_pedido_en, k.propina_pedida, k.cobro_cuenta";

using piso::COLUMNAS_LINEA;

// The text must match exactly, capitals and accents included.
bool es_estado_de_linea(std::string_view estado)
{
    return std::any_of(ESTADOS_LINEA.begin(), ESTADOS_LINEA.end(),
                       [&](const char* e) { return estado == e; });
}

// Lines in these states can be cancelled without an administrator; cambiar_estado_linea asks for
// one in the rest.
bool se_quita_solo(std::string_view estado)
{
    return std::any_of(ESTADOS_QUE_SE_QUITAN_SOLOS.begin(), ESTADOS_QUE_SE_QUITAN_SOLOS.end(),
                       [&](const char* e) { return estado == e; });
}

// Numbering restarts with each service day: the first order gets 1, and after a highest number of
// 7 comes 8. Cancelled orders keep their number because MAX still sees them. Call it inside the
// transaction that inserts the order, or two openers could read the same maximum.
std::int64_t siguiente_numero_orden(SQLite::Database& c, const std::string& fecha)
{
    SQLite::Statement st(c,
                         "SELECT COALESCE(MAX(numero_orden), 0) + 1 FROM comandas WHERE fecha_servicio = ?");
    st.bind(1, fecha);
    st.executeStep();
    return st.getColumn(0).getInt64();
}

// The highest person with a line that is not cancelled (charged ones count), or 1.
std::int64_t ultima_persona(SQLite::Database& c, std::int64_t comanda_id)
{
    SQLite::Statement st(c, "SELECT COALESCE(MAX(cuenta_num), 1) FROM comanda_lineas "
                            "WHERE comanda_id = ? AND estado <> 'Cancelada'");
    st.bind(1, comanda_id);
    st.executeStep();
    return st.getColumn(0).getInt64();
}

// The bare line, without product or station names. cambiar_estado_linea reads it twice, once
// before the write lock and once under it.
std::optional<Fila> leer_linea(SQLite::Database& c, std::int64_t linea_id)
{
    SQLite::Statement st(c,
                         std::string("SELECT ") + COLUMNAS_LINEA + " FROM comanda_lineas l WHERE l.id = ?");
    st.bind(1, linea_id);
    return leer_fila(st);
}

// A tip as a tablet or the desk sends it: a number, numeric text, or nothing.
double leer_propina(const Valor& propina)
{
    // A null value matches none of the branches below and stays at 0, meaning no tip.
    double valor = 0.0;
    if (const auto* e = std::get_if<std::int64_t>(&propina)) {
        valor = static_cast<double>(*e);
    } else if (const auto* d = std::get_if<double>(&propina)) {
        valor = *d;
    } else if (const auto* t = std::get_if<std::string>(&propina)) {
        const std::string texto = recortar(*t);
        if (!texto.empty()) {
            bool ok = false;
            // QString reads numbers in the C locale, so "12.50" is accepted and "12,50" is
            // refused. Blank text never gets here and counts as no tip.
            valor = QString::fromStdString(texto).toDouble(&ok);
            if (!ok) {
                throw ErrorDeRegla("Propina inválida.");
            }
        }
    } else if (std::holds_alternative<Blob>(propina)) {
        throw ErrorDeRegla("Propina inválida.");
    }
    if (!std::isfinite(valor)) {
        throw ErrorDeRegla("Propina inválida.");
    }
    if (valor < 0) {
        throw ErrorDeRegla("La propina no puede ser negativa.");
    }
    exigir_monto_en_limite(valor);
    // Whole pesos now, so the tablet shows the tip the desk will charge.
    return redondear_moneda(valor);
}

// The administrator's login when these credentials sign in an active administrator.
std::optional<std::string> administrador_valido(Database& db, const std::string& usuario,
                                                const std::string& clave)
{
    // Wrong credentials and a valid employee who is not an administrator give the same empty
    // answer, so the caller shows one message for both. The login returned is the one on record,
    // not the text typed.
    const auto empleado = db.autenticar(usuario, clave);
    if (!empleado || empleado->entero("es_admin") == 0) {
        return std::nullopt;
    }
    return empleado->texto("usuario");
}

Filas lineas_de(SQLite::Database& c, std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num,
                bool incluir_canceladas)
{
    // Left joins keep a line in the list even when its product, presentation or station cannot be
    // found; the joined names are then NULL. Charged lines are included.
    std::string sql =
        std::string("SELECT ") + COLUMNAS_LINEA +
        ", p.nombre AS producto_nombre, v.presentacion AS presentacion, a.nombre AS area_nombre "
        "FROM comanda_lineas l LEFT JOIN productos p ON p.id = l.producto_id "
        "LEFT JOIN variantes v ON v.id = l.variante_id LEFT JOIN areas a ON a.id = l.area_id "
        "WHERE l.comanda_id = ?";
    if (!incluir_canceladas) {
        sql += " AND l.estado <> 'Cancelada'";
    }
    if (cuenta_num) {
        sql += " AND l.cuenta_num = ?";
    }
    sql += " ORDER BY l.pedida_en, l.id";
    // Four fixed texts at most, so each is kept on the connection.
    Sentencia st(c, sql.c_str());
    st->bind(1, comanda_id);
    // The second placeholder exists only when the person filter was added above, so the bind
    // follows the same condition.
    if (cuenta_num) {
        st->bind(2, *cuenta_num);
    }
    return leer_filas(*st);
}

} // namespace

namespace piso {

// Orders are stored on the main table of a group, so pass the id from principal_de when the table
// may be joined to others. The row carries no mesa_numero; use leer_comanda when a label is
// needed.
std::optional<Fila> comanda_abierta(SQLite::Database& c, std::int64_t mesa_id)
{
    SQLite::Statement st(c, std::string("SELECT ") + COLUMNAS_COMANDA +
                                " FROM comandas k WHERE k.mesa_id = ? AND k.estado = 'Abierta'");
    st.bind(1, mesa_id);
    return leer_fila(st);
}

std::optional<Fila> leer_comanda(SQLite::Database& c, std::int64_t comanda_id)
{
    // The text is built on the first call and reused afterwards. The left join matters for
    // take-away orders, whose mesa_id is NULL: an inner join would make them look missing.
    static const std::string sql = std::string("SELECT ") + COLUMNAS_COMANDA +
                                   ", m.numero AS mesa_numero, m.zona AS mesa_zona "
                                   "FROM comandas k LEFT JOIN mesas m ON m.id = k.mesa_id WHERE k.id = ?";
    Sentencia st(c, sql.c_str());
    st->bind(1, comanda_id);
    return leer_fila(*st);
}

} // namespace piso

// A null order gives an empty label. A take-away order shows its client or, when that is blank,
// its number, as in "Para llevar — orden #12". Other orders show their table.
std::string etiqueta_de_comanda(const Fila* comanda)
{
    if (!comanda) {
        return {};
    }
    if (comanda->texto("tipo") == TIPO_PARA_LLEVAR) {
        const std::string cliente = comanda->tiene("cliente") ? comanda->texto("cliente") : "";
        if (!cliente.empty()) {
            return "Para llevar — " + cliente;
        }
        return "Para llevar — orden #" + comanda->texto("numero_orden");
    }
    // Rows read without the join to mesas have no mesa_numero, so the column is tested before it
    // is read.
    return "Mesa " + (comanda->tiene("mesa_numero") ? comanda->texto("mesa_numero") : std::string());
}

std::string etiqueta_de_comanda(const std::optional<Fila>& comanda)
{
    return etiqueta_de_comanda(comanda ? &*comanda : nullptr);
}

// ---- orders ----

std::optional<FilaComanda> Database::comanda_abierta_de_mesa(std::int64_t mesa_id)
{
    return en_conexion([&](SQLite::Database& c) { return piso::comanda_abierta(c, mesa_id); });
}

// Returns the table's open order if there is one, and otherwise inserts a new one. An order that
// was already open comes back unchanged: the diners and the waiter passed in are not applied to
// it.
FilaComanda Database::abrir_comanda(std::int64_t mesa_id, const std::optional<std::string>& mesero,
                                    std::optional<std::int64_t> reservacion_id,
                                    std::optional<double> comensales, std::optional<std::int64_t> mesero_id)
{
    return en_conexion([&](SQLite::Database& c) -> FilaComanda {
        const auto dada_de_baja = [](const Fila& m) {
            return ErrorDeRegla("La mesa " + m.texto("numero") + " está dada de baja.");
        };
        const auto mesa = piso::leer_mesa(c, mesa_id);
        if (!mesa) {
            throw ErrorDeRegla("Esa mesa no existe.");
        }
        if (mesa->entero("activa") == 0) {
            throw dada_de_baja(*mesa);
        }
        // 0 diners, or none, means the opener did not say.
        const bool con_comensales = comensales && std::isfinite(*comensales) && *comensales != 0.0;
        // The seats and the holds depend on the group: tested now, and again under the
        // write lock, where no join or separation can come in before the insert.
        const auto probar_grupo = [&] {
            const std::int64_t cupo = piso::capacidad_grupo(c, mesa_id);
            // A capacity of 0 sets no limit. The count is cut to a whole number first, so 4.9
            // diners fit at a table for 4.
            if (con_comensales && cupo != 0 && static_cast<std::int64_t>(std::trunc(*comensales)) > cupo) {
                throw ErrorDeRegla("En la mesa " + mesa->texto("numero") + " caben " + std::to_string(cupo) +
                                   " personas. Para un grupo más grande, júntala con otra desde el croquis.");
            }
            if (const auto bloqueo = reservacion_que_bloquea(mesa_id)) {
                // A hold stops the opening unless the caller is seating that very reservation.
                if (!reservacion_id || bloqueo->entero("id") != *reservacion_id) {
                    // Takes five characters from position 11, the HH:MM part of a "YYYY-MM-DD
                    // HH:MM" text.
                    const auto hora =
                        QString::fromStdString(bloqueo->texto("fecha_hora")).mid(11, 5).toStdString();
                    throw ErrorDeRegla("La mesa " + mesa->texto("numero") + " está apartada para " +
                                       bloqueo->texto("nombre") + " a las " + hora +
                                       ".\n\nSiéntalos desde Reservaciones, o cancela la reservación.");
                }
            }
        };
        // This first pass refuses a bad request without taking the write lock. It also comes
        // before the lookup of an open order, so a group that is too large is refused even at a
        // table already in use.
        probar_grupo();
        if (const auto abierta = piso::comanda_abierta(c, piso::principal_de(*mesa))) {
            return *piso::leer_comanda(c, abierta->entero("id"));
        }
        // Both values live outside the try because the handler needs them. A principal of 0 there
        // means the failure came before the group's main table was known.
        std::int64_t nueva = 0;
        std::int64_t principal = 0;
        try {
            // The write lock before the reads: the group, the open order and the day's
            // number cannot change until the insert commits.
            Transaccion tx(c);
            // The table is read again because it may have been retired or joined to another since
            // the first read.
            const Fila ahora_mesa = piso::mesa_o_error(c, mesa_id);
            if (ahora_mesa.entero("activa") == 0) {
                throw dada_de_baja(ahora_mesa);
            }
            principal = piso::principal_de(ahora_mesa);
            // Someone opened the order between the first look and the lock. Nothing has been
            // written, so this path needs no commit.
            if (const auto abierta = piso::comanda_abierta(c, principal)) {
                nueva = abierta->entero("id");
            } else {
                probar_grupo();
                const std::string hoy = reloj::hoy_texto();
                SQLite::Statement st(
                    c, "INSERT INTO comandas (mesa_id, numero_orden, fecha_servicio, comensales, "
                       "mesero_id, mesero, abierta_en, estado) VALUES (?, ?, ?, ?, ?, ?, ?, 'Abierta')");
                st.bind(1, principal);
                st.bind(2, siguiente_numero_orden(c, hoy));
                st.bind(3, hoy);
                // Unstated diners are stored as NULL. A stated count is cut to a whole number and
                // raised to at least 1: 2.7 becomes 2, and 0.5 becomes 1.
                vincular(st, 4,
                         con_comensales ? std::optional<std::int64_t>(std::max<std::int64_t>(
                                              1, static_cast<std::int64_t>(std::trunc(*comensales))))
                                        : std::nullopt);
                vincular(st, 5, mesero_id);
                vincular(st, 6, mesero ? nulo_si_vacio(recortar(*mesero)) : std::nullopt);
                st.bind(7, reloj::ahora_texto());
                st.exec();
                // Read straight after the insert, since another insert on this connection would
                // change it.
                nueva = c.getLastInsertRowid();
                tx.commit();
            }
        } catch (const SQLite::Exception& e) {
            // Another connection won the table: its order is the answer.
            if (e.getExtendedErrorCode() != SQLITE_CONSTRAINT_UNIQUE || principal == 0) {
                throw;
            }
            const auto ganadora = piso::comanda_abierta(c, principal);
            // With no open order on the table, the clash had another cause, so the original error
            // is passed on.
            if (!ganadora) {
                throw;
            }
            nueva = ganadora->entero("id");
        }
        // Read again so that a new order and an existing one come back with the same columns,
        // table number and zone included.
        return *piso::leer_comanda(c, nueva);
    });
}

std::optional<FilaComanda> Database::obtener_comanda(std::int64_t comanda_id)
{
    return en_conexion([&](SQLite::Database& c) { return piso::leer_comanda(c, comanda_id); });
}

// Oldest first, with the id settling ties. Open take-away orders are listed too, with NULL for the
// table's number and zone.
Filas Database::listar_comandas_abiertas()
{
    return en_conexion([](SQLite::Database& c) {
        SQLite::Statement st(c, std::string("SELECT ") + COLUMNAS_COMANDA +
                                    ", m.numero AS mesa_numero, m.zona AS mesa_zona FROM comandas k "
                                    "LEFT JOIN mesas m ON m.id = k.mesa_id WHERE k.estado = 'Abierta' "
                                    "ORDER BY k.abierta_en, k.id");
        return leer_filas(st);
    });
}

// Gives 0 when no capacity applies: an unknown order, a take-away order or a table that cannot be
// read. cambiar_comensales takes 0 as no limit.
std::int64_t Database::cupo_de_comanda(std::int64_t comanda_id)
{
    return en_conexion([&](SQLite::Database& c) -> std::int64_t {
        const auto k = piso::leer_comanda(c, comanda_id);
        if (!k || k->es_nulo("mesa_id") || !piso::leer_mesa(c, k->entero("mesa_id"))) {
            return 0;
        }
        return piso::capacidad_grupo(c, k->entero("mesa_id"));
    });
}

std::int64_t Database::cambiar_comensales(std::int64_t comanda_id, std::optional<double> comensales)
{
    return en_conexion([&](SQLite::Database& c) {
        const double pedido = comensales && std::isfinite(*comensales) ? std::trunc(*comensales) : 0.0;
        // Missing, non-finite or smaller values become 1, and 3.9 becomes 3. The cap at 1e9 comes
        // before the cast because converting a double that does not fit in the integer type is
        // undefined behaviour.
        const std::int64_t n = pedido < 1 ? 1 : static_cast<std::int64_t>(std::min(pedido, 1e9));
        const std::int64_t cupo = cupo_de_comanda(comanda_id);
        if (cupo != 0 && n > cupo) {
            throw ErrorDeRegla("En esta mesa caben " + std::to_string(cupo) +
                               " personas. Para un grupo más grande, júntala con otra desde el croquis.");
        }
        // The highest person in use is read inside the same transaction as the update, so a line
        // for a later person cannot slip in between the test and the write.
        Transaccion tx(c);
        const std::int64_t ultima = ultima_persona(c, comanda_id);
        // If person 4 has a line that is not cancelled, reducing the order to 3 diners is refused,
        // since that line would belong to nobody. Charged lines count as well.
        if (n < ultima) {
            throw ErrorDeRegla("La persona " + std::to_string(ultima) +
                               " ya tiene platillos pedidos. Muévelos a otra persona antes de quitarla.");
        }
        SQLite::Statement st(c, "UPDATE comandas SET comensales = ? WHERE id = ?");
        st.bind(1, n);
        st.bind(2, comanda_id);
        st.exec();
        tx.commit();
        return n;
    });
}

// The stored count can be NULL or lower than the persons in use, because agregar_linea does not
// raise it. With 2 stored and a line for person 4, the answer is 4. An unknown order gives 1.
std::int64_t Database::comensales_de_comanda(std::int64_t comanda_id)
{
    return en_conexion([&](SQLite::Database& c) -> std::int64_t {
        const auto k = piso::leer_comanda(c, comanda_id);
        if (!k) {
            return 1;
        }
        return std::max(k->entero("comensales", 1), ultima_persona(c, comanda_id));
    });
}

// Cancels the order and its uncharged lines together, or changes nothing. It is refused when the
// order is not open, when a dish is being prepared, ready or delivered, and when a charged line is
// still active.
void Database::cancelar_comanda(std::int64_t comanda_id, const std::optional<std::string>& empleado_usuario)
{
    en_conexion([&](SQLite::Database& c) {
        // Declared outside the inner block because the audit entry is written after that block has
        // closed the transaction.
        std::string detalle;
        {
            Transaccion tx(c);
            const auto k = piso::leer_comanda(c, comanda_id);
            if (!k) {
                throw ErrorDeRegla("Esa comanda no existe.");
            }
            if (k->texto("estado") != "Abierta") {
                throw ErrorDeRegla("La comanda ya está " + minusculas_unicode(k->texto("estado")) + ".");
            }
            // Counts lines, not portions: one line of three dishes adds 1 to the number in the
            // message.
            SQLite::Statement cuenta(c, "SELECT COUNT(*) FROM comanda_lineas WHERE comanda_id = ? "
                                        "AND estado IN ('En preparación', 'Listo', 'Entregado')");
            cuenta.bind(1, comanda_id);
            cuenta.executeStep();
            const std::int64_t n = cuenta.getColumn(0).getInt64();
            // Resetting ends the read, so this statement is not left open during the updates and
            // the commit.
            cuenta.reset();
            if (n > 0) {
                throw ErrorDeRegla(
                    "No se puede cancelar: " + std::to_string(n) +
                    " platillo(s) ya se están preparando o se entregaron. Cóbrala o cancela las "
                    "líneas una por una.");
            }
            // A dish someone already paid for must still reach its station: such an order is not
            // cancelled whole.
            SQLite::Statement pagadas(c, "SELECT COUNT(*) FROM comanda_lineas WHERE comanda_id = ? "
                                         "AND venta_id IS NOT NULL AND estado <> 'Cancelada'");
            pagadas.bind(1, comanda_id);
            pagadas.executeStep();
            const std::int64_t cobradas = pagadas.getColumn(0).getInt64();
            pagadas.reset();
            if (cobradas > 0) {
                throw ErrorDeRegla(
                    "No se puede cancelar: " + std::to_string(cobradas) +
                    " platillo(s) ya se cobraron. Cancela una por una las líneas que faltan por "
                    "cobrar.");
            }
            const std::string ahora = reloj::ahora_texto();
            SQLite::Statement st(c, "UPDATE comandas SET estado = 'Cancelada', cerrada_en = ? WHERE id = ?");
            st.bind(1, ahora);
            st.bind(2, comanda_id);
            st.exec();
            // The checks above leave no active charged line, so this reaches every line still
            // active. The venta_id condition leaves lines tied to a sale untouched.
            SQLite::Statement lineas(c, "UPDATE comanda_lineas SET estado = 'Cancelada' "
                                        "WHERE comanda_id = ? AND venta_id IS NULL");
            lineas.bind(1, comanda_id);
            lineas.exec();
            tx.commit();
            // Uses the row read before the update, which is enough because the label and the order
            // number do not change when the order is cancelled.
            detalle = etiqueta_de_comanda(k) + ", orden " + k->texto("numero_orden");
        }
        piso::auditar_aparte(*this, c, empleado_usuario, accion::CANCELAR_COMANDA, "comandas", comanda_id,
                             detalle);
    });
}

// Each call creates a new order; unlike abrir_comanda, it does not look for an open one to reuse.
// The order has no table and starts with one diner.
FilaComanda Database::abrir_pedido_para_llevar(const std::optional<std::string>& cliente,
                                               const std::optional<std::string>& mesero,
                                               std::optional<std::int64_t> mesero_id)
{
    return en_conexion([&](SQLite::Database& c) {
        std::int64_t id = 0;
        {
            Transaccion tx(c);
            const std::string hoy = reloj::hoy_texto();
            SQLite::Statement st(c,
                                 "INSERT INTO comandas (mesa_id, numero_orden, fecha_servicio, comensales, "
                                 "mesero_id, tipo, cliente, mesero, abierta_en, estado) "
                                 "VALUES (NULL, ?, ?, 1, ?, 'Para llevar', ?, ?, ?, 'Abierta')");
            // Take-away and table orders share the day's sequence: if the last table order was 7,
            // this one is 8. The number is read inside the transaction that inserts it.
            st.bind(1, siguiente_numero_orden(c, hoy));
            st.bind(2, hoy);
            vincular(st, 3, mesero_id);
            vincular(st, 4, cliente ? nulo_si_vacio(recortar(*cliente)) : std::nullopt);
            vincular(st, 5, mesero ? nulo_si_vacio(recortar(*mesero)) : std::nullopt);
            st.bind(6, reloj::ahora_texto());
            st.exec();
            id = c.getLastInsertRowid();
            tx.commit();
        }
        return *piso::leer_comanda(c, id);
    });
}

// Marks the order as waiting at the desk, with its tip and optionally one person's bill, and
// returns the time stored. An order holds one request at a time, so a second one is refused while
// the first is pending, even for another person.
std::string Database::pedir_cobro(std::int64_t comanda_id, std::optional<std::int64_t> cuenta,
                                  const Valor& propina, const std::optional<std::string>& empleado_usuario)
{
    // The tip is validated before the transaction starts, so a bad value is refused without
    // touching the database.
    const double tip = leer_propina(propina);
    return en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        const auto k = piso::leer_comanda(c, comanda_id);
        if (!k) {
            throw ErrorDeRegla("Esa cuenta ya no existe.");
        }
        if (k->texto("estado") != "Abierta") {
            throw ErrorDeRegla("Esa cuenta ya no está abierta.");
        }
        if (!k->es_nulo("cobro_pedido_en")) {
            throw ErrorDeRegla("Esa cuenta ya está esperando en la caja.");
        }
        std::optional<std::int64_t> persona;
        // Both no bill and bill 0 mean the whole order. That is stored as NULL in cobro_cuenta.
        if (cuenta && *cuenta != 0) {
            persona = *cuenta;
        }
        std::int64_t por_cobrar = 0;
        std::int64_t sin_entregar = 0;
        {
            // The comparison gives 1 or 0 per line, so its sum counts the undelivered ones: three
            // unpaid lines with two delivered give 3 and 1. SUM over no rows is NULL, hence the
            // COALESCE.
            SQLite::Statement st(
                c, "SELECT COUNT(*), COALESCE(SUM(estado <> 'Entregado'), 0) FROM comanda_lineas "
                   "WHERE comanda_id = ? AND venta_id IS NULL AND estado <> 'Cancelada' "
                   "AND (? IS NULL OR cuenta_num = ?)");
            st.bind(1, comanda_id);
            // The person is bound twice because the filter has two placeholders. When it is NULL,
            // the first half is true for each line and the whole order is counted.
            vincular(st, 2, persona);
            vincular(st, 3, persona);
            st.executeStep();
            por_cobrar = st.getColumn(0).getInt64();
            sin_entregar = st.getColumn(1).getInt64();
        }
        if (por_cobrar == 0) {
            throw ErrorDeRegla("Esa cuenta no tiene nada por cobrar.");
        }
        if (sin_entregar > 0) {
            const std::string falta = sin_entregar == 1
                                          ? std::string("falta 1 platillo o bebida")
                                          : "faltan " + std::to_string(sin_entregar) + " platillos o bebidas";
            throw ErrorDeRegla("Todavía " + falta +
                               " sin entregar. La cuenta se manda a la caja cuando todo esté en la mesa.");
        }
        const std::string ahora = reloj::ahora_texto();
        // The conditions tested above are repeated in the update, so it cannot overwrite a request
        // that is already waiting. Exactly one changed row shows that this request was recorded.
        SQLite::Statement st(c,
                             "UPDATE comandas SET cobro_pedido_en = ?, propina_pedida = ?, cobro_cuenta = ? "
                             "WHERE id = ? AND estado = 'Abierta' AND cobro_pedido_en IS NULL");
        st.bind(1, ahora);
        st.bind(2, tip);
        vincular(st, 3, persona);
        st.bind(4, comanda_id);
        st.exec();
        if (piso::cambios(c) != 1) {
            throw ErrorDeRegla("Esa cuenta ya está esperando en la caja.");
        }
        std::string detalle = "Cuenta mandada a la caja";
        if (persona) {
            detalle += " (cuenta " + std::to_string(*persona) + ")";
        }
        // The tip is written with two decimals, so 12 reads "propina $12.00".
        if (tip != 0) {
            char texto[64];
            std::snprintf(texto, sizeof texto, ", propina $%.2f", tip);
            detalle += texto;
        } else {
            detalle += ", sin propina";
        }
        // Written before the commit and on the same connection, so the request and its audit entry
        // are stored together. cancelar_comanda, in contrast, audits after its transaction has
        // ended.
        _registrar_auditoria(c, empleado_usuario, accion::PEDIR_COBRO, std::string("comanda"), comanda_id,
                             detalle);
        tx.commit();
        return ahora;
    });
}

// Clears the three request columns together, so no old tip or person remains for the next request.
// Calling it on an order with no pending request leaves it as it was.
void Database::cancelar_cobro_pedido(std::int64_t comanda_id)
{
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        SQLite::Statement st(c, "UPDATE comandas SET cobro_pedido_en = NULL, propina_pedida = NULL, "
                                "cobro_cuenta = NULL WHERE id = ?");
        st.bind(1, comanda_id);
        st.exec();
        tx.commit();
    });
}

Filas Database::listar_cobros_pedidos()
{
    return en_conexion([](SQLite::Database& c) {
        // The outer query exists so that the por_cobrar count can be used as a filter. An order
        // with nothing left to charge drops out of the list even while its request is still
        // marked. The oldest request comes first.
        SQLite::Statement st(c, std::string("SELECT * FROM (SELECT ") + COLUMNAS_COMANDA +
                                    ", m.numero AS mesa_numero, m.zona AS mesa_zona, "
                                    "(SELECT COUNT(*) FROM comanda_lineas l WHERE l.comanda_id = k.id "
                                    "AND l.venta_id IS NULL AND l.estado <> 'Cancelada') AS por_cobrar "
                                    "FROM comandas k LEFT JOIN mesas m ON m.id = k.mesa_id "
                                    "WHERE k.cobro_pedido_en IS NOT NULL AND k.estado = 'Abierta') "
                                    "WHERE por_cobrar > 0 ORDER BY cobro_pedido_en, id");
        return leer_filas(st);
    });
}

Filas Database::listar_pedidos_para_llevar(bool incluir_entregados)
{
    return en_conexion([&](SQLite::Database& c) {
        // The two counts are independent: por_entregar ignores payment and por_cobrar ignores
        // delivery. Only cancelled orders are excluded, so one that is closed and paid can still
        // show dishes to hand over.
        std::string sql = std::string("SELECT * FROM (SELECT ") + COLUMNAS_COMANDA +
                          ", (SELECT COUNT(*) FROM comanda_lineas l WHERE l.comanda_id = k.id "
                          "AND l.estado NOT IN ('Entregado', 'Cancelada')) AS por_entregar, "
                          "(SELECT COUNT(*) FROM comanda_lineas l WHERE l.comanda_id = k.id "
                          "AND l.venta_id IS NULL AND l.estado <> 'Cancelada') AS por_cobrar "
                          "FROM comandas k WHERE k.tipo = 'Para llevar' AND k.estado <> 'Cancelada')";
        if (!incluir_entregados) {
            // An order leaves the short list only when both counts reach 0: delivered but unpaid
            // stays, and so does paid but undelivered.
            sql += " WHERE por_entregar > 0 OR por_cobrar > 0";
        }
        sql += " ORDER BY abierta_en, id";
        SQLite::Statement st(c, sql);
        return leer_filas(st);
    });
}

// ---- order lines ----

std::int64_t Database::agregar_linea(std::int64_t comanda_id, std::int64_t producto_id, std::int64_t cantidad,
                                     std::optional<std::int64_t> variante_id,
                                     const std::optional<std::string>& notas, std::int64_t cuenta_num,
                                     std::optional<double> precio_unitario, std::string_view estado)
{
    return en_conexion([&](SQLite::Database& c) {
        // Under the write lock, so the order cannot close between the check and the insert.
        Transaccion tx(c);
        const auto k = piso::leer_comanda(c, comanda_id);
        if (!k) {
            throw ErrorDeRegla("Esa comanda no existe.");
        }
        if (k->texto("estado") != "Abierta") {
            throw ErrorDeRegla("No se puede agregar a una comanda que ya se cerró.");
        }
        if (cantidad <= 0) {
            throw ErrorDeRegla("La cantidad debe ser mayor que cero.");
        }
        exigir_cantidad_en_limite(cantidad);
        if (cuenta_num < 1) {
            throw ErrorDeRegla("El número de cuenta debe ser 1 o más.");
        }
        // A new line either goes straight to its station as 'Pedido' or waits as 'Sin confirmar'
        // until confirmar_comanda releases it. Later states are reached through
        // cambiar_estado_linea.
        if (estado != "Pedido" && estado != "Sin confirmar") {
            throw ErrorDeRegla("Estado inválido: '" + std::string(estado) + "'");
        }
        double precio = 0;
        double costo = 0;
        std::optional<std::int64_t> area_id;
        {
            SQLite::Statement st(c, "SELECT precio_venta, precio_costo, area_id FROM productos "
                                    "WHERE id = ? AND activo = 1");
            st.bind(1, producto_id);
            if (!st.executeStep()) {
                throw ErrorDeRegla("Ese platillo no existe o está dado de baja.");
            }
            // The price passed in replaces the dish's own, but a presentation with its own price
            // replaces both. With a dish at 80, 70 passed in and a presentation at 95, the line
            // costs 95; if the presentation has no price, it costs 70.
            precio = precio_unitario ? *precio_unitario : st.getColumn(0).getDouble();
            costo = st.getColumn(1).getDouble();
            if (!st.getColumn(2).isNull()) {
                area_id = st.getColumn(2).getInt64();
            }
        }
        // The presentation must belong to this dish, so both ids are matched. Its price and cost
        // are taken separately, and a NULL in either keeps the value found so far.
        if (variante_id) {
            SQLite::Statement st(
                c, "SELECT precio_venta, precio_costo FROM variantes WHERE id = ? AND producto_id = ?");
            st.bind(1, *variante_id);
            st.bind(2, producto_id);
            if (!st.executeStep()) {
                throw ErrorDeRegla("Esa presentación no es de ese platillo.");
            }
            if (!st.getColumn(0).isNull()) {
                precio = st.getColumn(0).getDouble();
            }
            if (!st.getColumn(1).isNull()) {
                costo = st.getColumn(1).getDouble();
            }
        }
        // The line, and the bill it joins, must stay where every centavo is exact.
        exigir_monto_en_limite(precio);
        const double subtotal = static_cast<double>(cantidad) * precio;
        exigir_monto_en_limite(subtotal);
        {
            // Adds up what the order still owes, leaving out charged and cancelled lines. With 300
            // unpaid and a new line of 2 x 50, the amount tested is 400.
            SQLite::Statement st(c, "SELECT COALESCE(SUM(cantidad * precio_unitario), 0) FROM comanda_lineas "
                                    "WHERE comanda_id = ? AND venta_id IS NULL AND estado <> 'Cancelada'");
            st.bind(1, comanda_id);
            st.executeStep();
            exigir_monto_en_limite(st.getColumn(0).getDouble() + subtotal);
        }
        SQLite::Statement st(
            c, "INSERT INTO comanda_lineas (comanda_id, producto_id, variante_id, area_id, cantidad, "
               "precio_unitario, costo_unitario, notas, estado, cuenta_num, pedida_en) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        st.bind(1, comanda_id);
        st.bind(2, producto_id);
        vincular(st, 3, variante_id);
        // The station is copied from the dish onto the line. A dish without one gives a NULL, and
        // lineas_por_area_de_comanda then leaves the line out.
        vincular(st, 4, area_id);
        st.bind(5, cantidad);
        // Price and cost are stored on the line itself, so a later change to the dish does not
        // alter what was ordered.
        st.bind(6, precio);
        st.bind(7, costo);
        vincular(st, 8, notas ? nulo_si_vacio(recortar(*notas)) : std::nullopt);
        st.bind(9, std::string(estado));
        st.bind(10, cuenta_num);
        st.bind(11, reloj::ahora_texto());
        st.exec();
        const std::int64_t id = c.getLastInsertRowid();
        tx.commit();
        return id;
    });
}

Filas Database::lineas_sin_confirmar(std::int64_t comanda_id)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, std::string("SELECT ") + COLUMNAS_LINEA +
                                    ", p.nombre AS producto_nombre, v.presentacion AS presentacion "
                                    "FROM comanda_lineas l LEFT JOIN productos p ON p.id = l.producto_id "
                                    "LEFT JOIN variantes v ON v.id = l.variante_id "
                                    "WHERE l.comanda_id = ? AND l.estado = 'Sin confirmar' ORDER BY l.id");
        st.bind(1, comanda_id);
        return leer_filas(st);
    });
}

// Adds up quantities, not lines: two waiting lines of 3 and 1 give 4. With nothing waiting it
// gives 0.
std::int64_t Database::platillos_sin_confirmar(std::int64_t comanda_id)
{
    return en_conexion([&](SQLite::Database& c) {
        Sentencia st(c, "SELECT COALESCE(SUM(cantidad), 0) FROM comanda_lineas "
                        "WHERE comanda_id = ? AND estado = 'Sin confirmar'");
        st->bind(1, comanda_id);
        st->executeStep();
        return st->getColumn(0).getInt64();
    });
}

// Releases the waiting lines to their stations and returns their ids in ascending order, which
// suit the solo_ids filter of lineas_por_area_de_comanda. An empty result means there was nothing
// to send.
std::vector<std::int64_t> Database::confirmar_comanda(std::int64_t comanda_id,
                                                      const std::optional<std::string>& empleado_usuario)
{
    return en_conexion([&](SQLite::Database& c) {
        std::vector<std::int64_t> ids;
        {
            // One conditional update: a line another caller confirmed a moment ago is not
            // sent again.
            Transaccion tx(c);
            // The order time is replaced by the moment of confirming, so in lists sorted by
            // pedida_en the line takes its place from then and not from when it was first entered.
            Sentencia st(c, "UPDATE comanda_lineas SET estado = 'Pedido', pedida_en = ? "
                            "WHERE comanda_id = ? AND estado = 'Sin confirmar' RETURNING id");
            st->bind(1, reloj::ahora_texto());
            st->bind(2, comanda_id);
            // The rows are read to the end so that the statement has finished before the commit.
            while (st->executeStep()) {
                ids.push_back(st->getColumn(0).getInt64());
            }
            // No line changed, so there is nothing to commit and no audit entry is made.
            if (ids.empty()) {
                return ids;
            }
            tx.commit();
        }
        // SQLite does not promise any order for RETURNING rows.
        std::sort(ids.begin(), ids.end());
        piso::auditar_aparte(*this, c, empleado_usuario, accion::CONFIRMAR_ORDEN, "comandas", comanda_id,
                             std::to_string(ids.size()) + " platillo(s) mandados a preparar");
        return ids;
    });
}

// Without a person, the lines of the whole order are listed. They come by order time and then id,
// and charged lines are included.
Filas Database::listar_lineas(std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num,
                              bool incluir_canceladas)
{
    return en_conexion(
        [&](SQLite::Database& c) { return lineas_de(c, comanda_id, cuenta_num, incluir_canceladas); });
}

std::optional<FilaLinea> Database::obtener_linea(std::int64_t linea_id)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, std::string("SELECT ") + COLUMNAS_LINEA +
                                    ", p.nombre AS producto_nombre FROM comanda_lineas l "
                                    "LEFT JOIN productos p ON p.id = l.producto_id WHERE l.id = ?");
        st.bind(1, linea_id);
        return leer_fila(st);
    });
}

// Moves a line to any known state; the order of the states is not enforced here. Cancelling has
// extra rules: the line must be uncharged, and once it is past the states that se_quita_solo
// accepts, an administrator's credentials are required.
void Database::cambiar_estado_linea(std::int64_t linea_id, std::string_view nuevo_estado,
                                    const std::optional<std::string>& empleado_usuario,
                                    const std::optional<std::string>& autorizado_por,
                                    const std::optional<std::string>& clave_autorizacion)
{
    if (!es_estado_de_linea(nuevo_estado)) {
        throw ErrorDeRegla("Estado inválido: '" + std::string(nuevo_estado) + "'");
    }
    const bool cancelar = nuevo_estado == "Cancelada";
    en_conexion([&](SQLite::Database& c) {
        // The password check is slow on purpose: run it before taking the write lock.
        std::optional<std::optional<std::string>> admin;
        const auto autenticar_admin = [&] {
            if (!admin) {
                admin = autorizado_por
                            ? administrador_valido(*this, *autorizado_por, clave_autorizacion.value_or(""))
                            : std::nullopt;
            }
            return *admin;
        };
        if (cancelar && autorizado_por) {
            // This early read only decides whether the slow check will be needed. The line can
            // still change before the lock, so the decision is made again below on a fresh read.
            const auto antes = leer_linea(c, linea_id);
            if (antes && !se_quita_solo(antes->texto("estado"))) {
                autenticar_admin();
            }
        }
        std::optional<std::string> usuario = empleado_usuario;
        Fila linea;
        {
            Transaccion tx(c);
            const auto leida = leer_linea(c, linea_id);
            if (!leida) {
                throw ErrorDeRegla("Esa línea no existe.");
            }
            linea = *leida;
            const std::string cobrada = "Esa línea ya se cobró: no se puede cancelar. Si hay que devolver el "
                                        "dinero, hazlo desde Devolución.";
            if (cancelar) {
                // Tested before the state, so an administrator cannot cancel a charged line
                // either.
                if (!linea.es_nulo("venta_id")) {
                    throw ErrorDeRegla(cobrada);
                }
                if (!se_quita_solo(linea.texto("estado"))) {
                    if (!autorizado_por) {
                        throw ErrorDeRegla("La cocina ya empezó ese platillo: solo un administrador puede "
                                           "quitarlo de la cuenta.");
                    }
                    // Normally returns the answer obtained before the lock. If the kitchen started
                    // the dish between the two reads, the check runs here for the first time,
                    // while the lock is held.
                    const auto login = autenticar_admin();
                    if (!login) {
                        throw ErrorDeRegla("Usuario o contraseña de administrador incorrectos.");
                    }
                    // The audit entry names both people: the employee who asked, or "?" when
                    // unknown, and the administrator who authorised it.
                    usuario = empleado_usuario.value_or("?") + " (autorizó " + *login + ")";
                }
            }
            const std::string ahora = reloj::ahora_texto();
            // Numbered placeholders let one bound value serve in several places. The ready and
            // delivered times are filled only while blank, so returning to a state keeps its first
            // time. The last condition applies only to cancelling: a charged line can still become
            // 'Listo' or 'Entregado'.
            SQLite::Statement st(
                c, "UPDATE comanda_lineas SET estado = ?1, "
                   "lista_en = CASE WHEN ?1 = 'Listo' AND coalesce(lista_en, '') = '' "
                   "THEN ?2 ELSE lista_en END, "
                   "entregada_en = CASE WHEN ?1 = 'Entregado' AND coalesce(entregada_en, '') = '' "
                   "THEN ?2 ELSE entregada_en END "
                   "WHERE id = ?3 AND (?4 = 0 OR venta_id IS NULL)");
            st.bind(1, std::string(nuevo_estado));
            st.bind(2, ahora);
            st.bind(3, linea_id);
            st.bind(4, cancelar ? 1 : 0);
            st.exec();
            // The charge condition in the update is the last guard: no changed row means the line
            // was charged, and the exception leaves before the commit.
            if (cancelar && piso::cambios(c) != 1) {
                throw ErrorDeRegla(cobrada);
            }
            tx.commit();
        }
        // Only cancellations are audited, after the transaction has ended. The text uses the row
        // read before the update.
        if (cancelar) {
            piso::auditar_aparte(*this, c, usuario, accion::CANCELAR_LINEA, "comanda_lineas", linea_id,
                                 "Comanda #" + linea.texto("comanda_id") + ", " + linea.texto("cantidad") +
                                     " x platillo #" + linea.texto("producto_id"));
        }
    });
}

// Groups the active lines by station, for instance to send each station its share. Groups follow
// the first line of each station: lines for stations 5, 2 and 5 give station 5 with two lines,
// then station 2 with one.
std::vector<GrupoDeArea>
Database::lineas_por_area_de_comanda(std::int64_t comanda_id,
                                     const std::optional<std::vector<std::int64_t>>& solo_ids)
{
    return en_conexion([&](SQLite::Database& c) {
        std::map<std::int64_t, FilaArea> activas;
        for (auto& a : listar_areas(true)) {
            activas.emplace(a.id, a);
        }
        std::vector<GrupoDeArea> grupos;
        std::map<std::int64_t, std::size_t> posicion;
        for (auto& linea : lineas_de(c, comanda_id, std::nullopt, false)) {
            // Without solo_ids all lines pass; an empty list lets none through.
            if (solo_ids &&
                std::find(solo_ids->begin(), solo_ids->end(), linea.entero("id")) == solo_ids->end()) {
                continue;
            }
            const auto area = linea.entero_opt("area_id");
            // A line with no station, or whose station is not among those just listed, has no
            // group and is left out of the result.
            if (!area || !activas.count(*area)) {
                continue;
            }
            // The map holds positions in grupos rather than pointers, because adding a group can
            // move the vector's elements.
            auto it = posicion.find(*area);
            if (it == posicion.end()) {
                it = posicion.emplace(*area, grupos.size()).first;
                grupos.emplace_back(activas.at(*area), Filas{});
            }
            grupos[it->second].second.push_back(std::move(linea));
        }
        return grupos;
    });
}

// The mark for all stations wins over a single station set on the same device. The result is empty
// when there is no device or it has no station.
std::optional<std::int64_t> Database::area_del_dispositivo(const std::optional<Fila>& dispositivo)
{
    if (!dispositivo) {
        return std::nullopt;
    }
    if (dispositivo->tiene("todas_las_areas") && dispositivo->entero("todas_las_areas") != 0) {
        return AREA_TODAS;
    }
    return dispositivo->tiene("area_id") ? dispositivo->entero_opt("area_id") : std::nullopt;
}

// A single station comes back as given, without checking that it exists. AREA_TODAS is expanded to
// the listed stations, so the result can be empty only in that case.
std::vector<std::int64_t> Database::ids_de_areas(std::int64_t area)
{
    if (area != AREA_TODAS) {
        return {area};
    }
    std::vector<std::int64_t> ids;
    for (const auto& a : listar_areas(true)) {
        ids.push_back(a.id);
    }
    return ids;
}

std::string Database::nombre_de_todas_las_areas()
{
    std::vector<std::string> nombres;
    for (const auto& a : listar_areas(true)) {
        nombres.push_back(a.nombre);
    }
    if (nombres.empty()) {
        return "Todas las estaciones";
    }
    std::string texto = nombres.front();
    for (std::size_t i = 1; i < nombres.size(); ++i) {
        // The last name is joined with " y " and the earlier ones with a comma: three names read
        // "A, B y C", two read "A y B", and a single name stands alone.
        texto += (i + 1 == nombres.size() ? " y " : ", ") + nombres[i];
    }
    return texto;
}

} // namespace velmora
