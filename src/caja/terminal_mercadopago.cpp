/*
 * Builds Mercado Pago's order and terminal requests and hands them to pedir, which sends them and
 * has the reply read by the shared code. crear_cobro returns an order whose id the caller must
 * keep, since consultar_cobro and cancelar_cobro work from it and no order is remembered here. The
 * state the calls share is the address and deadline in destino(). A credential test is a terminal
 * listing turned into a sentence.
 */
#include "caja/terminal_mercadopago.h"

#include <QUuid>

#include <charconv>

namespace velmora::terminal_mercadopago {

using nlohmann::ordered_json;

namespace {

std::string uuid4() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// The body and the idempotency key are both optional: nullopt sends no body, and an empty key
// sends no header, as in the GET requests.
ResultadoTerminal pedir(const std::string& metodo, const std::string& ruta, const std::string& access_token,
                        const std::optional<ordered_json>& cuerpo, const std::string& clave_idempotencia = {})
{
    http::Peticion p;
    p.metodo = metodo;
    p.url = destino().url() + ruta;
    p.plazo_total = destino().plazo();
    p.encabezados = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + access_token}};
    if (!clave_idempotencia.empty()) {
        p.encabezados.emplace_back("X-Idempotency-Key", clave_idempotencia);
    }
    if (cuerpo) {
        // Invalid UTF-8 in a description is replaced, because a strict dump would throw and these
        // calls promise not to.
        p.cuerpo = cuerpo->dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    }
    return cobros_detalle::leer_respuesta(http::enviar(p), cobros_detalle::Proveedor::mercadopago);
}

} // namespace

servicio::Destino& destino()
{
    // Built on first use, which the language makes thread-safe; later calls get the same object,
    // so a changed address reaches all requests that follow.
    static servicio::Destino d(URL_BASE_DEFECTO);
    return d;
}

std::string monto_texto(double monto)
{
    char buf[64];
    // to_chars ignores the locale, so the separator is a point and thousands are not grouped:
    // 1234.5 gives "1234.50".
    const auto r = std::to_chars(buf, buf + sizeof buf, monto, std::chars_format::fixed, 2);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.00");
}

ListaTerminal listar_terminales(const std::string& access_token, const std::string& store_id,
                                const std::string& pos_id)
{
    // Asks for one page of up to 50 terminals. Empty filters are left out instead of being sent as
    // empty values.
    std::vector<std::pair<std::string, std::string>> q{{"limit", "50"}, {"offset", "0"}};
    if (!store_id.empty()) {
        q.emplace_back("store_id", store_id);
    }
    if (!pos_id.empty()) {
        q.emplace_back("pos_id", pos_id);
    }
    const auto r = pedir("GET", "/terminals/v1/list?" + http::formulario(q), access_token, std::nullopt);
    return cobros_detalle::lista_de(r, {"data", "terminals"});
}

ResultadoTerminal crear_cobro(const std::string& access_token, const std::string& terminal_id, double monto,
                              const std::string& external_reference, const std::string& descripcion,
                              const std::string& clave_idempotencia)
{
    ordered_json cuerpo;
    cuerpo["type"] = "point";
    cuerpo["external_reference"] = external_reference.empty() ? uuid4() : external_reference;
    cuerpo["expiration_time"] = EXPIRACION_DEFAULT;
    cuerpo["transactions"] = {
        {"payments", ordered_json::array({ordered_json{{"amount", monto_texto(monto)}}})}};
    cuerpo["config"] = {
        {"point", ordered_json{{"terminal_id", terminal_id}, {"print_on_terminal", "no_ticket"}}}};
    cuerpo["description"] = descripcion.empty() ? std::string("Venta Velmora") : descripcion;
    // The key lets the provider recognise a repeated request. Without one from the caller a fresh
    // key is made per call, so a second call counts as a new order; to repeat an uncertain start,
    // pass the same key both times.
    auto r = pedir("POST", "/v1/orders", access_token, cuerpo,
                   clave_idempotencia.empty() ? uuid4() : clave_idempotencia);
    // Only the Lectura part is moved out and assigned back, so estado_http keeps the HTTP status
    // even when a missing id turns the result into a failure.
    static_cast<servicio::Lectura&>(r) = servicio::exigir_id(std::move(r), SIN_ID_DE_ORDEN);
    return r;
}

ResultadoTerminal consultar_cobro(const std::string& access_token, const std::string& order_id)
{
    if (order_id.empty()) {
        // Never the collection path: an order without its id is nobody's order.
        return {servicio::fallida(SIN_ID_DE_ORDEN, false)};
    }
    return pedir("GET", "/v1/orders/" + http::codificar(order_id), access_token, std::nullopt);
}

ResultadoTerminal cancelar_cobro(const std::string& access_token, const std::string& order_id)
{
    // Refused before anything is sent, hence not uncertain.
    if (order_id.empty()) {
        return {servicio::fallida(SIN_ID_DE_ORDEN, false)};
    }
    // A fresh key: the provider asks for one on every order operation.
    return pedir("POST", "/v1/orders/" + http::codificar(order_id) + "/cancel", access_token, std::nullopt,
                 uuid4());
}

PruebaTerminal probar_credenciales(const std::string& access_token)
{
    const auto l = listar_terminales(access_token);
    if (!l.exito) {
        return {false, "No se pudo conectar: " + l.error};
    }
    // The listing was accepted, so the credentials work even with no terminal to show.
    if (l.elementos.empty()) {
        return {true, "Conexión exitosa, pero no se encontró ninguna terminal Point asociada a esta cuenta."};
    }
    std::string ids;
    for (const auto& t : l.elementos) {
        if (!ids.empty()) {
            ids += ", ";
        }
        // An item without a usable id is shown as "?", so the sentence still has one entry per
        // terminal: "A, ?, B".
        auto it = t.is_object() ? t.find("id") : t.end();
        ids += (t.is_object() && it != t.end() && !it->is_null()) ? cobros_detalle::como_texto(*it)
                                                                  : std::string("?");
    }
    return {true, "Conexión exitosa. Terminales encontradas: " + ids};
}

} // namespace velmora::terminal_mercadopago
