/*
 * Starts a card charge through Stripe or Mercado Pago and logs the attempt in the database. A
 * request built by peticion goes through ejecutar_inicio, and registrar_inicio turns its result
 * into a row; iniciar runs the same path on one thread but leaves the row of an accepted start to
 * its caller. The key, its reference, its amount and the list of unanswered rows form one state
 * and change together. The free functions at the end sort the row states.
 */
#include "caja/cobrador_terminal.h"

#include "caja/terminal_mercadopago.h"
#include "caja/terminal_stripe.h"
#include "datos/database.h"

#include <QUuid>

namespace velmora {

using nlohmann::ordered_json;

namespace {

std::string uuid4() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

std::string texto_json(const ordered_json& j)
{
    // One line of text; bytes that are not valid UTF-8 are replaced, because the default handler
    // would throw and an accepted charge would be left without its row.
    return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string texto_de_error(const ResultadoTerminal& r)
{
    const std::string e = r.error();
    return e.empty() ? std::string("Error desconocido") : e;
}

} // namespace

// Both providers follow one pattern: a failed call is uncertain or refused as the client reports
// it, and just an accepted start fills identificador and respuesta. A proveedor other than
// "stripe", even an empty one, goes to Mercado Pago.
InicioCobro ejecutar_inicio(const PeticionInicio& p)
{
    InicioCobro r;
    try {
        if (p.config.proveedor == "stripe") {
            // The key goes with the creation of the intent, so a retry with the same key and
            // amount gets the same PaymentIntent back and sends that one to the reader, not a
            // second one.
            const auto pi = terminal_stripe::crear_payment_intent(p.config.stripe_secret_key, p.monto, "mxn",
                                                                  p.descripcion, p.clave_idempotencia);
            if (!pi.exito) {
                r.resultado =
                    pi.incierto ? InicioCobro::Resultado::incierto : InicioCobro::Resultado::rechazado;
                r.error = texto_de_error(pi);
                return r;
            }
            // The client refuses a start reply without its id, so there is always one to follow.
            const std::string pi_id = pi.datos.at("id").get<std::string>();
            const auto lector = terminal_stripe::enviar_cobro_a_reader(p.config.stripe_secret_key,
                                                                       p.config.stripe_reader_id, pi_id);
            if (!lector.exito) {
                r.resultado =
                    lector.incierto ? InicioCobro::Resultado::incierto : InicioCobro::Resultado::rechazado;
                r.error = texto_de_error(lector);
                // The intent already exists although the reader did not take it, so its id is kept
                // for the failed row.
                r.order_id = pi_id;
                return r;
            }
            r.resultado = InicioCobro::Resultado::aceptado;
            r.identificador = pi_id;
            r.respuesta = lector.datos;
            return r;
        }
        const auto orden =
            terminal_mercadopago::crear_cobro(p.config.mp_access_token, p.config.mp_terminal_id, p.monto,
                                              p.referencia_externa, p.descripcion, p.clave_idempotencia);
        if (!orden.exito) {
            r.resultado =
                orden.incierto ? InicioCobro::Resultado::incierto : InicioCobro::Resultado::rechazado;
            r.error = texto_de_error(orden);
            return r;
        }
        r.resultado = InicioCobro::Resultado::aceptado;
        r.identificador = orden.datos.at("id").get<std::string>();
        r.respuesta = orden.datos;
    } catch (const std::exception& e) {
        // An exception may come after the request was sent, for example when a reply lacks "id",
        // so the outcome is uncertain and not a refusal.
        r.resultado = InicioCobro::Resultado::incierto;
        r.error = e.what();
    }
    return r;
}

CobradorTerminal::CobradorTerminal(Database& db, ConfigTerminal config, EmpleadoGetter empleado_getter)
    : m_db(db)
    , m_config(std::move(config))
    , m_empleado_getter(std::move(empleado_getter))
{
}

std::string CobradorTerminal::proveedor() const
{
    return m_config.proveedor.empty() ? std::string("mercadopago") : m_config.proveedor;
}

std::string CobradorTerminal::terminal_id() const
{
    return proveedor() == "stripe" ? m_config.stripe_reader_id : m_config.mp_terminal_id;
}

std::string CobradorTerminal::clave_idempotencia(double monto)
{
    // The amount is compared exactly. A retry of 150 keeps key and reference; going from 150 to
    // 180 renews both and empties the list, so the unanswered row of the 150 keeps its
    // "sin_respuesta" state.
    if (m_clave.empty() || !m_monto_de_clave || *m_monto_de_clave != monto) {
        m_clave = uuid4();
        m_referencia = uuid4();
        m_monto_de_clave = monto;
        m_sin_respuesta.clear();
    }
    return m_clave;
}

void CobradorTerminal::renovar_clave()
{
    m_clave.clear();
    m_referencia.clear();
    m_monto_de_clave.reset();
    m_sin_respuesta.clear();
}

PeticionInicio CobradorTerminal::peticion(double monto, const std::string& descripcion)
{
    PeticionInicio p;
    p.config = m_config;
    p.config.proveedor = proveedor();
    p.monto = monto;
    p.descripcion = descripcion;
    // This must run before m_referencia is read, since it may replace the reference along with the
    // key.
    p.clave_idempotencia = clave_idempotencia(monto);
    p.referencia_externa = m_referencia;
    return p;
}

// Example: a first start without an answer leaves row 7 as "sin_respuesta"; the retry under the
// same key is accepted, so row 7 becomes "reintentado" and a new "pendiente" row carries the
// charge. A refusal closes row 7 too, then adds an "error" row.
std::optional<std::int64_t> CobradorTerminal::registrar_inicio(const PeticionInicio& p, const InicioCobro& r)
{
    const auto empleado = m_empleado_getter ? m_empleado_getter() : std::nullopt;
    m_ultimo_incierto = r.resultado == InicioCobro::Resultado::incierto;
    // A result that arrives after the key changed must not close rows that belong to the newer
    // key.
    if (r.resultado != InicioCobro::Resultado::incierto && p.clave_idempotencia == m_clave) {
        // The provider answered under this key: the earlier unanswered starts were this one.
        for (auto id : m_sin_respuesta) {
            m_db.actualizar_cobro_terminal(id, "reintentado");
        }
        m_sin_respuesta.clear();
    }
    if (r.resultado == InicioCobro::Resultado::aceptado) {
        m_ultimo_error.clear();
        return anotar_pendiente(p.monto, r.identificador, r.respuesta);
    }
    m_ultimo_error = r.error.empty() ? std::string("Error desconocido") : r.error;
    const bool incierto = r.resultado == InicioCobro::Resultado::incierto;
    const auto fila = m_db.registrar_cobro_terminal(incierto ? "sin_respuesta" : "error", proveedor(),
                                                    p.monto, std::nullopt, r.order_id, terminal_id(),
                                                    std::nullopt, m_ultimo_error, empleado);
    // Remembered just under the current key; otherwise a later answer to another charge would mark
    // this row as retried.
    if (incierto && p.clave_idempotencia == m_clave) {
        m_sin_respuesta.push_back(fila);
    }
    return std::nullopt;
}

// A failed start is logged here, but an accepted one has no row until the caller passes the
// returned pair to anotar_pendiente.
std::optional<std::pair<std::string, ordered_json>> CobradorTerminal::iniciar(double monto,
                                                                              const std::string& descripcion)
{
    m_ultimo_error.clear();
    const auto p = peticion(monto, descripcion);
    const auto r = ejecutar_inicio(p);
    if (r.resultado != InicioCobro::Resultado::aceptado) {
        registrar_inicio(p, r);
        return std::nullopt;
    }
    // registrar_inicio is not called for an accepted start, so its closing of the earlier
    // unanswered rows is repeated here.
    if (p.clave_idempotencia == m_clave) {
        for (auto id : m_sin_respuesta) {
            m_db.actualizar_cobro_terminal(id, "reintentado");
        }
        m_sin_respuesta.clear();
    }
    m_ultimo_incierto = false;
    return std::pair{r.identificador, r.respuesta};
}

std::int64_t CobradorTerminal::anotar_pendiente(double monto, const std::string& identificador,
                                                const ordered_json& respuesta)
{
    const auto empleado = m_empleado_getter ? m_empleado_getter() : std::nullopt;
    return m_db.registrar_cobro_terminal("pendiente", proveedor(), monto, std::nullopt, identificador,
                                         terminal_id(), texto_json(respuesta), std::nullopt, empleado);
}

CobradorTerminal::Seguimiento
CobradorTerminal::credencial_y_seguimiento(const std::string& identificador) const
{
    if (proveedor() == "stripe") {
        // Stripe is followed through the reader, so the identifier passed in is ignored.
        return {m_config.stripe_secret_key, m_config.stripe_reader_id};
    }
    return {m_config.mp_access_token, identificador};
}

bool es_huerfano(const std::string& estado, bool tiene_venta) { return estado == "aprobado" && !tiene_venta; }

bool es_incierto(const std::string& estado)
{
    return estado == "pendiente" || estado == "sin_respuesta" || estado == "cancelacion_incierta";
}

// An unpaid detail becomes the state word for word: "cancelacion_incierta" passes through and then
// counts as uncertain in es_incierto.
std::string estado_final(bool pagado, const std::string& detalle)
{
    if (pagado) {
        return "aprobado";
    }
    return detalle.empty() ? std::string("rechazado") : detalle;
}

bool es_no_pagado_definitivo(const std::string& estado)
{
    // Works by exclusion: "rechazado", "error" or an unfamiliar detail counts as surely unpaid. A
    // new uncertain state must be added here and in es_incierto, or the same amount could be
    // charged twice.
    return estado != "aprobado" && estado != "cancelacion_incierta" && estado != "sin_respuesta" &&
           estado != "pendiente" && estado != "reintentado";
}

} // namespace velmora
