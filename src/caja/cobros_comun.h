#pragma once
// Card-terminal settings and what the two provider clients share: their results, the reading
// of a provider's reply and of a charge's status. No widgets; any thread.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "caja/respuesta_servicio.h"
#include "plataforma/http.h"

namespace velmora {

class Database;

// config `config_terminal`; both providers' members side by side, the two secrets in clear
// once loaded.
struct ConfigTerminal
{
    std::string proveedor; // "mercadopago" (also when empty) or "stripe"
    std::string mp_access_token;
    std::string mp_store_id;
    std::string mp_pos_id;
    std::string mp_terminal_id;
    std::string stripe_secret_key;
    std::string stripe_location_id;
    std::string stripe_reader_id;
};

inline constexpr const char* CLAVE_CONFIG_TERMINAL = "config_terminal";

// An empty or malformed value gives an empty record; a secret that cannot be unprotected comes
// back as stored. A store that cannot be read throws its ErrorDelAlmacen (not an empty record,
// which would read as "no terminal configured").
ConfigTerminal cargar_config_terminal(Database& db);
bool terminal_configurada(const ConfigTerminal& config);

// A request operation: on success the reply (an empty body gives an empty mapping); on
// failure {"error": text}. `incierto`: the request may have reached the provider and done its
// work without a usable answer (no reply in time after connecting, a dropped connection, a
// 5xx, a 2xx that is not JSON), so repeating it could charge twice.
struct ResultadoTerminal : servicio::Lectura
{
    long estado_http = 0;
};

// A list operation: the items, or the failure text ("Error desconocido" when none).
struct ListaTerminal
{
    bool exito = false;
    std::vector<nlohmann::ordered_json> elementos;
    std::string error;
};

// A credential test: always a finished sentence.
struct PruebaTerminal
{
    bool exito = false;
    std::string mensaje;
};

enum class Desenlace {
    pagado,
    no_pagado,
    esperando,
};

// What one successful status query says: the outcome and the waiting text or failure detail.
struct EstadoCobro
{
    Desenlace desenlace = Desenlace::esperando;
    std::string texto;
};

// Mercado Pago: `status` of the order; only "processed" is paid.
EstadoCobro estado_mercadopago(const nlohmann::ordered_json& orden);
// Stripe: `action.status` of the reader; "succeeded" is paid only when the action is for
// this charge's PaymentIntent (an older action on the reader is still waiting).
EstadoCobro estado_stripe(const nlohmann::ordered_json& reader, const std::string& payment_intent_id);

namespace cobros_detalle {
enum class Proveedor { mercadopago, stripe };
// Turns one HTTP exchange into a provider result with the provider's failure texts.
ResultadoTerminal leer_respuesta(const http::Respuesta& r, Proveedor proveedor);
// A list out of a request result: the member at `ruta` (missing: empty list).
ListaTerminal lista_de(const ResultadoTerminal& r, std::initializer_list<const char*> ruta);
using servicio::como_texto;
} // namespace cobros_detalle

} // namespace velmora
