/*
 * Builds Stripe's requests as form fields, sends them through pedir and returns the shared result
 * types. A charge takes two calls in order: crear_payment_intent yields an id, and
 * enviar_cobro_a_reader puts that payment on a reader. consultar_reader then returns the reader,
 * whose action estado_stripe compares with the same id. The caller carries the ids from one call
 * to the next, because nothing about a charge is kept here.
 */
#include "caja/terminal_stripe.h"

#include "datos/dinero.h"
#include "datos/seguridad.h"

#include <cmath>

namespace velmora::terminal_stripe {

using nlohmann::ordered_json;

namespace {

// Appends the pairs for one field to `out`, calling itself for nested objects with the longer key:
// {"address": {"city": "X"}} becomes address[city]=X. A null adds no pair, so the field is absent
// rather than empty.
void aplanar(const std::string& clave, const ordered_json& v,
             std::vector<std::pair<std::string, std::string>>& out)
{
    if (v.is_null()) {
        return;
    }
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            aplanar(clave + "[" + it.key() + "]", it.value(), out);
        }
        return;
    }
    // List elements are written as text without going deeper: payment_method_types with one entry
    // becomes payment_method_types[]=card_present. An empty list adds nothing.
    if (v.is_array()) {
        for (const auto& e : v) {
            out.emplace_back(clave + "[]", cobros_detalle::como_texto(e));
        }
        return;
    }
    out.emplace_back(clave, cobros_detalle::como_texto(v));
}

ResultadoTerminal pedir(const std::string& metodo, const std::string& ruta, const std::string& secret_key,
                        const ordered_json& campos = ordered_json::object(),
                        const std::string& clave_idempotencia = {})
{
    http::Peticion p;
    p.metodo = metodo;
    p.url = destino().url() + ruta;
    p.plazo_total = destino().plazo();
    // Basic authentication takes "user:password"; the key is the user and the password is empty,
    // so the colon must stay.
    p.encabezados = {{"Authorization", "Basic " + seguridad::a_base64(secret_key + ":")}};
    const std::string form = http::formulario(campos_de(campos));
    // A GET carries its fields in the query string, other methods in the body. Without fields the
    // "?" is left off, and a POST goes out with an empty body.
    if (metodo == "GET") {
        if (!form.empty()) {
            p.url += "?" + form;
        }
    } else {
        p.encabezados.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        p.cuerpo = form;
    }
    if (!clave_idempotencia.empty()) {
        p.encabezados.emplace_back("Idempotency-Key", clave_idempotencia);
    }
    return cobros_detalle::leer_respuesta(http::enviar(p), cobros_detalle::Proveedor::stripe);
}

// The id is encoded because it becomes one segment of the path; the callers append the operation's
// name to it.
std::string ruta_reader(const std::string& reader_id)
{
    return "/terminal/readers/" + http::codificar(reader_id);
}

} // namespace

servicio::Destino& destino()
{
    static servicio::Destino d(URL_BASE_DEFECTO);
    return d;
}

std::int64_t centavos(double pesos)
{
    // Outside the bound no integer is made; crear_payment_intent refuses such an amount first.
    if (!monto_en_limite(pesos)) {
        return 0;
    }
    // Rounding is needed because the product is rarely exact: 19.99 * 100.0 is 1998.9999999999998,
    // which a bare cast would cut to 1998 instead of 1999. A true half goes to the even side, so
    // 0.125 gives 12. The bound above also matters for the cast, which is undefined for a double
    // that int64 cannot hold.
    return static_cast<std::int64_t>(entero_mitad_a_par(pesos * 100.0));
}

// Anything but an object gives an empty list. ordered_json keeps insertion order, so the pairs
// come out as the caller added them.
std::vector<std::pair<std::string, std::string>> campos_de(const ordered_json& campos)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (campos.is_object()) {
        for (auto it = campos.begin(); it != campos.end(); ++it) {
            aplanar(it.key(), it.value(), out);
        }
    }
    return out;
}

ResultadoTerminal crear_payment_intent(const std::string& secret_key, double monto, const std::string& moneda,
                                       const std::string& descripcion, const std::string& clave_idempotencia)
{
    // Refused before sending, so it is not uncertain; this also keeps the 0 that centavos returns
    // out of a request.
    if (!monto_en_limite(monto)) {
        return {servicio::fallida(frase_monto_maximo(), false)};
    }
    ordered_json campos;
    campos["amount"] = centavos(monto);
    campos["currency"] = moneda.empty() ? std::string("mxn") : moneda;
    // card_present is Stripe's type for cards read in person, and automatic capture takes the
    // money on approval without a separate capture call.
    campos["payment_method_types"] = ordered_json::array({"card_present"});
    campos["capture_method"] = "automatic";
    campos["description"] = descripcion.empty() ? std::string("Venta Velmora") : descripcion;
    // An empty key sends no idempotency header, so a repeated call is then a separate
    // PaymentIntent.
    auto r = pedir("POST", "/payment_intents", secret_key, campos, clave_idempotencia);
    // Replaces only the Lectura part, leaving estado_http as received.
    static_cast<servicio::Lectura&>(r) = servicio::exigir_id(std::move(r), SIN_ID_DE_PAGO);
    return r;
}

ResultadoTerminal enviar_cobro_a_reader(const std::string& secret_key, const std::string& reader_id,
                                        const std::string& payment_intent_id)
{
    // Without an id there is no payment to put on the reader, and nothing is sent.
    if (payment_intent_id.empty()) {
        return {servicio::fallida(SIN_ID_DE_PAGO, false)};
    }
    return pedir("POST", ruta_reader(reader_id) + "/process_payment_intent", secret_key,
                 ordered_json{{"payment_intent", payment_intent_id}});
}

ResultadoTerminal consultar_reader(const std::string& secret_key, const std::string& reader_id)
{
    return pedir("GET", ruta_reader(reader_id), secret_key);
}

// Names the reader and not a charge, so it applies to whatever action the reader holds when the
// request arrives.
ResultadoTerminal cancelar_accion_reader(const std::string& secret_key, const std::string& reader_id)
{
    return pedir("POST", ruta_reader(reader_id) + "/cancel_action", secret_key);
}

ListaTerminal listar_readers(const std::string& secret_key, const std::string& location_id)
{
    ordered_json campos = ordered_json::object();
    // Without a location the filter is omitted and the request covers readers of any location.
    if (!location_id.empty()) {
        campos["location"] = location_id;
    }
    return cobros_detalle::lista_de(pedir("GET", "/terminal/readers", secret_key, campos), {"data"});
}

ResultadoTerminal crear_location(const std::string& secret_key, const std::string& nombre,
                                 const std::string& calle_y_numero, const std::string& ciudad,
                                 const std::string& estado, const std::string& codigo_postal,
                                 const std::string& pais)
{
    ordered_json campos;
    campos["display_name"] = nombre;
    // Sent as address[line1], address[city] and so on, through campos_de. An empty country falls
    // back to "MX".
    campos["address"] = ordered_json{{"line1", calle_y_numero},
                                     {"city", ciudad},
                                     {"state", estado},
                                     {"postal_code", codigo_postal},
                                     {"country", pais.empty() ? std::string("MX") : pais}};
    return pedir("POST", "/terminal/locations", secret_key, campos);
}

ListaTerminal listar_locations(const std::string& secret_key)
{
    return cobros_detalle::lista_de(pedir("GET", "/terminal/locations", secret_key), {"data"});
}

// Tests the key by listing locations, a request that changes nothing. An empty list still proves
// that the key was accepted, so it is a success with advice on the next step.
PruebaTerminal probar_credenciales(const std::string& secret_key)
{
    const auto l = listar_locations(secret_key);
    if (!l.exito) {
        return {false, "No se pudo conectar: " + l.error};
    }
    if (l.elementos.empty()) {
        return {true,
                "Conexión exitosa, pero no hay ningún Location creado todavía — crea uno antes de registrar "
                "un lector."};
    }
    std::string nombres;
    for (const auto& loc : l.elementos) {
        if (!nombres.empty()) {
            nombres += ", ";
        }
        // A location without a usable name appears as "?", keeping one entry per location.
        auto it = loc.is_object() ? loc.find("display_name") : loc.end();
        nombres += (loc.is_object() && it != loc.end() && !it->is_null()) ? cobros_detalle::como_texto(*it)
                                                                          : std::string("?");
    }
    return {true, "Conexión exitosa. Locations encontrados: " + nombres};
}

} // namespace velmora::terminal_stripe
