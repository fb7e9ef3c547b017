#pragma once
// How the outside services' clients (card terminals, invoicing) read one HTTP exchange: the
// failure classes, the "may have done the work" flag and the failure text in {"error": text}.
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>

#include "plataforma/http.h"

namespace velmora::servicio {

struct Lectura
{
    bool exito = false;
    // Success: the reply (an empty body gives an empty mapping); failure: {"error": text}.
    nlohmann::ordered_json datos = nlohmann::ordered_json::object();
    // The request may have reached the service and done its work without a usable answer (no
    // reply in time after connecting, a dropped connection, a 5xx, a 2xx that is not JSON).
    bool incierto = false;

    // The failure's text (the "error" member of `datos`), empty when there is none.
    std::string error() const;
};

// Where a client sends its requests: the service's base address and, for tests only, a
// whole-call deadline shorter than the one its waits give. Any thread.
class Destino
{
  public:
    explicit Destino(std::string url_por_omision);
    std::string url() const;
    void fijar_url(std::string url);
    std::optional<std::chrono::milliseconds> plazo() const;
    void fijar_plazo(std::optional<std::chrono::milliseconds> plazo);

  private:
    mutable std::mutex m_mutex;
    std::string m_url;
    std::optional<std::chrono::milliseconds> m_plazo;
};

// The failure text of a 4xx/5xx whose body is a JSON object (`crudo`: the body as it came);
// none gives "Error HTTP <status>".
using TextoDeError =
    std::function<std::optional<std::string>(const nlohmann::ordered_json& cuerpo, const std::string& crudo)>;

// `nombre`: the service as the "No se pudo conectar con …" sentence names it.
Lectura leer(const http::Respuesta& r, const std::string& nombre, const TextoDeError& texto_de_error);

// A failure result: {"error": texto}.
Lectura fallida(std::string texto, bool incierto);

// A successful start must name what it started in its `id` (a non-empty text); a reply without
// it is an unknown outcome: the work may have been done, and there is nothing to follow.
Lectura exigir_id(Lectura l, const std::string& sin_id);

// The first of `claves` present and not null, as text.
std::optional<std::string> primer_miembro(const nlohmann::ordered_json& o,
                                          std::initializer_list<const char*> claves);
// A string as it stands, anything else as compact JSON.
std::string como_texto(const nlohmann::ordered_json& v);

} // namespace velmora::servicio
