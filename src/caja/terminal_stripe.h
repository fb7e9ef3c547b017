#pragma once
// Stripe Terminal through its server-driven readers API. Plain functions without state; each
// call is one blocking HTTPS request (run it off the interface thread) and never throws.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "caja/cobros_comun.h"

namespace velmora::terminal_stripe {

inline constexpr const char* URL_BASE_DEFECTO = "https://api.stripe.com/v1";
// A start answered without the PaymentIntent's id: nothing to follow, the outcome unknown.
inline constexpr const char* SIN_ID_DE_PAGO = "Stripe no devolvió el id del PaymentIntent.";

// The provider's base address in use (and a shorter deadline); only tests change them.
servicio::Destino& destino();
inline void fijar_url_base(std::string url) { destino().fijar_url(std::move(url)); }

// Whole centavos, a half going to the even neighbour.
std::int64_t centavos(double pesos);
// The form encoding of a fields mapping: nulls left out, nested mappings as a[b][c], lists as
// key[] once per element, in order.
std::vector<std::pair<std::string, std::string>> campos_de(const nlohmann::ordered_json& campos);

ResultadoTerminal crear_payment_intent(const std::string& secret_key, double monto,
                                       const std::string& moneda = "mxn", const std::string& descripcion = {},
                                       const std::string& clave_idempotencia = {});
ResultadoTerminal enviar_cobro_a_reader(const std::string& secret_key, const std::string& reader_id,
                                        const std::string& payment_intent_id);
ResultadoTerminal consultar_reader(const std::string& secret_key, const std::string& reader_id);
ResultadoTerminal cancelar_accion_reader(const std::string& secret_key, const std::string& reader_id);
ListaTerminal listar_readers(const std::string& secret_key, const std::string& location_id = {});
ResultadoTerminal crear_location(const std::string& secret_key, const std::string& nombre,
                                 const std::string& calle_y_numero, const std::string& ciudad,
                                 const std::string& estado, const std::string& codigo_postal,
                                 const std::string& pais = "MX");
ListaTerminal listar_locations(const std::string& secret_key);
PruebaTerminal probar_credenciales(const std::string& secret_key);

} // namespace velmora::terminal_stripe
