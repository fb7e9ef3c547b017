#pragma once
// One e-mail over the user's SMTP account: a plain-text body and at most one PDF attached; and
// a test of an SMTP login. Built on libcurl's SMTP client and its MIME builder.
//
// Threads: any thread (the interface runs them on a worker); no shared state besides the
// test-only settings. Each network step has its time-out and the whole conversation a deadline;
// they never throw.
#include "documentos/impresora.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

inline constexpr int SEGUNDOS_ENVIO_CORREO = 20;
inline constexpr int SEGUNDOS_PRUEBA_CORREO = 15;
inline constexpr char NOMBRE_ADJUNTO_POR_OMISION[] = "reporte.pdf";

// `config`: host, puerto (number or text), usuario (login and sender address), contrasena
// (in clear: the caller deciphers it for this send only), remitente (display name, may be
// empty), usar_tls (true when missing: STARTTLS required, certificate and host verified).
// (true, "Correo enviado correctamente.") or (false, "No se pudo enviar el correo: ...").
ResultadoEnvio enviar_correo(const nlohmann::json& config, std::string_view destinatario,
                             std::string_view asunto, std::string_view cuerpo,
                             const std::optional<std::string>& adjunto = std::nullopt,
                             std::string_view nombre_adjunto = {});

// Connects and logs in with `contrasena` (in clear), sends nothing.
ResultadoEnvio probar_conexion(const nlohmann::json& config, std::string_view contrasena);

// One address: something "@" something, with no blank, ",", ";", "<", ">" or control character.
bool es_destinatario_valido(std::string_view destinatario);
// A file name safe as a path part and a MIME name: "/", "\\" and control characters become "_".
std::string nombre_seguro(std::string_view nombre);
// RFC 2047 encoded words for a header text that is not plain ASCII; ASCII comes back as it is.
std::string codificar_encabezado(std::string_view texto);

// For tests only: trust this certificate authority file instead of the platform's (nothing:
// the platform's again).
void _fijar_autoridad_de_pruebas(const std::optional<std::string>& archivo_ca);
// For tests only: a whole-conversation deadline shorter than the one the time-outs give.
void _fijar_plazo_de_pruebas(const std::optional<std::chrono::milliseconds>& plazo);

} // namespace velmora
