#pragma once
// Mercado Pago Point through its Orders API. Plain functions without state; each call is one
// blocking HTTPS request (run it off the interface thread) and never throws.
#include <string>
#include <utility>

#include "caja/cobros_comun.h"

namespace velmora::terminal_mercadopago {

inline constexpr const char* URL_BASE_DEFECTO = "https://api.mercadopago.com";
inline constexpr const char* EXPIRACION_DEFAULT = "PT16M";
// A start answered without the order's id: nothing to follow, the outcome unknown.
inline constexpr const char* SIN_ID_DE_ORDEN = "Mercado Pago no devolvió el id de la orden.";

// The provider's base address in use (and a shorter deadline); only tests change them.
servicio::Destino& destino();
inline void fijar_url_base(std::string url) { destino().fijar_url(std::move(url)); }

// "150.00": pesos as text with exactly two decimals.
std::string monto_texto(double monto);

ListaTerminal listar_terminales(const std::string& access_token, const std::string& store_id = {},
                                const std::string& pos_id = {});
ResultadoTerminal crear_cobro(const std::string& access_token, const std::string& terminal_id, double monto,
                              const std::string& external_reference = {}, const std::string& descripcion = {},
                              const std::string& clave_idempotencia = {});
ResultadoTerminal consultar_cobro(const std::string& access_token, const std::string& order_id);
ResultadoTerminal cancelar_cobro(const std::string& access_token, const std::string& order_id);
PruebaTerminal probar_credenciales(const std::string& access_token);

} // namespace velmora::terminal_mercadopago
