/*
 * Loads the card-terminal settings, turns a provider's status reply into an outcome, and converts
 * HTTP exchanges into the results the two clients return. A reply passes through leer_respuesta,
 * which chooses how that provider's failure text is found; list operations then hand the result to
 * lista_de. The status readers take the JSON of a query that already succeeded and answer
 * esperando for whatever they do not recognise, so a charge is settled only by a status they name.
 * No state is kept between calls.
 */
#include "caja/cobros_comun.h"

#include "datos/database.h"
#include "datos/seguridad.h"

namespace velmora {

using nlohmann::ordered_json;

namespace {

// Missing and null members both come back as an empty string, and a non-string is written as JSON
// text: 12 gives "12". Callers can therefore test with empty() alone.
std::string miembro(const ordered_json& o, const char* clave)
{
    return servicio::primer_miembro(o, {clave}).value_or(std::string());
}

} // namespace

ConfigTerminal cargar_config_terminal(Database& db)
{
    ConfigTerminal c;
    // A store that cannot be read is its own failure (it reaches the caller as ErrorDelAlmacen),
    // never "no terminal configured".
    const std::string texto = db.config_texto(CLAVE_CONFIG_TERMINAL, "");
    // With exceptions off, malformed text gives a discarded value instead of throwing. It is not
    // an object, so it leaves by the same branch as a JSON array or number would.
    const auto o = ordered_json::parse(texto, nullptr, false);
    if (!o.is_object()) {
        return c;
    }
    c.proveedor = miembro(o, "proveedor");
    c.mp_access_token = miembro(o, "mp_access_token");
    c.mp_store_id = miembro(o, "mp_store_id");
    c.mp_pos_id = miembro(o, "mp_pos_id");
    c.mp_terminal_id = miembro(o, "mp_terminal_id");
    c.stripe_secret_key = miembro(o, "stripe_secret_key");
    c.stripe_location_id = miembro(o, "stripe_location_id");
    c.stripe_reader_id = miembro(o, "stripe_reader_id");
    // An empty secret means it was not set; it skips decryption and stays empty, which
    // terminal_configurada relies on.
    if (!c.mp_access_token.empty()) {
        c.mp_access_token = seguridad::descifrar_texto(c.mp_access_token);
    }
    if (!c.stripe_secret_key.empty()) {
        c.stripe_secret_key = seguridad::descifrar_texto(c.stripe_secret_key);
    }
    return c;
}

// Whatever is not exactly "stripe", an empty provider included, is judged by the Mercado Pago
// members. The store and the point of sale are not required there: they only narrow the terminal
// list, while a charge needs the token and the terminal.
bool terminal_configurada(const ConfigTerminal& c)
{
    if (c.proveedor == "stripe") {
        return !c.stripe_secret_key.empty() && !c.stripe_location_id.empty() && !c.stripe_reader_id.empty();
    }
    return !c.mp_access_token.empty() && !c.mp_terminal_id.empty();
}

EstadoCobro estado_mercadopago(const ordered_json& orden)
{
    const std::string status = orden.is_object() ? miembro(orden, "status") : std::string();
    if (status == "processed") {
        return {Desenlace::pagado, {}};
    }
    // The text is the provider's bare status word, not a sentence for the screen.
    if (status == "failed" || status == "expired" || status == "canceled") {
        return {Desenlace::no_pagado, status};
    }
    if (status == "created") {
        return {Desenlace::esperando, "Enviado a la terminal, esperando..."};
    }
    if (status == "at_terminal") {
        return {Desenlace::esperando, "El cliente puede pagar ahora en la terminal..."};
    }
    if (status == "action_required") {
        return {Desenlace::esperando, "Esperando confirmación en la terminal..."};
    }
    // An unlisted status keeps the charge waiting rather than guessing an outcome. A reply that is
    // not an object arrives here with an empty status.
    return {Desenlace::esperando, "Estado: " + status};
}

EstadoCobro estado_stripe(const ordered_json& reader, const std::string& payment_intent_id)
{
    const EstadoCobro esperando{Desenlace::esperando, "El cliente puede pagar ahora en el lector..."};
    if (!reader.is_object()) {
        return esperando;
    }
    // A reader without an action, or with a null one, says nothing yet about this charge, so it
    // counts as waiting.
    auto accion = reader.find("action");
    if (accion == reader.end() || !accion->is_object()) {
        return esperando;
    }
    const std::string status = miembro(*accion, "status");
    std::string suyo;
    if (auto pi = accion->find("process_payment_intent"); pi != accion->end() && pi->is_object()) {
        suyo = miembro(*pi, "payment_intent");
    }
    if (status == "succeeded") {
        // The reader reports its latest action, which may belong to an earlier charge. With "pi_1"
        // on the reader and "pi_2" asked for, the answer stays esperando. The empty check keeps a
        // missing id on both sides from matching as equal.
        if (!payment_intent_id.empty() && suyo == payment_intent_id) {
            return {Desenlace::pagado, {}};
        }
        return esperando;
    }
    if (status == "failed") {
        const std::string detalle = miembro(*accion, "failure_message");
        return {Desenlace::no_pagado, detalle.empty() ? std::string("failed") : detalle};
    }
    return esperando;
}

namespace cobros_detalle {

ResultadoTerminal leer_respuesta(const http::Respuesta& r, Proveedor proveedor)
{
    servicio::Lectura l;
    if (proveedor == Proveedor::mercadopago) {
        // {"message": null, "error": "bad_request"} gives "bad_request"; with neither member the
        // raw body is shown.
        l = servicio::leer(r, "Mercado Pago", [](const ordered_json& cuerpo, const std::string& crudo) {
            return servicio::primer_miembro(cuerpo, {"message", "error"}).value_or(crudo);
        });
    } else {
        // Stripe nests its text: {"error": {"message": "X"}} gives "X", and an error object
        // without a message is shown whole as JSON. An "error" that is not an object gives
        // nullopt, which leer turns into "Error HTTP 402" for a 402.
        l = servicio::leer(r, "Stripe",
                           [](const ordered_json& cuerpo, const std::string&) -> std::optional<std::string> {
                               auto it = cuerpo.find("error");
                               if (it == cuerpo.end()) {
                                   return "{}";
                               }
                               if (!it->is_object()) {
                                   return std::nullopt;
                               }
                               return servicio::primer_miembro(*it, {"message"}).value_or(como_texto(*it));
                           });
    }
    return {std::move(l), r.estado};
}

ListaTerminal lista_de(const ResultadoTerminal& r, std::initializer_list<const char*> ruta)
{
    ListaTerminal l;
    if (!r.exito) {
        l.error = r.error();
        // The text can be empty even on a failure, for instance when the provider sent "message":
        // "".
        if (l.error.empty()) {
            l.error = "Error desconocido";
        }
        return l;
    }
    const ordered_json* v = &r.datos;
    // Walks down by pointer, so nothing is copied before the final array: {"data", "terminals"}
    // ends at datos["data"]["terminals"].
    for (const char* clave : ruta) {
        if (!v->is_object()) {
            v = nullptr;
            break;
        }
        auto it = v->find(clave);
        if (it == v->end()) {
            v = nullptr;
            break;
        }
        v = &*it;
    }
    // The request itself worked, so a missing path or a non-array still counts as success, with no
    // items.
    l.exito = true;
    if (v && v->is_array()) {
        l.elementos.assign(v->begin(), v->end());
    }
    return l;
}

} // namespace cobros_detalle

} // namespace velmora
