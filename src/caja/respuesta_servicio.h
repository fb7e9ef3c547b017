#pragma once
// How the outside services' clients (card terminals, invoicing) read one HTTP exchange: the
// failure classes, the "may have done the work" flag and the failure text in {"error": text}.
#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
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

// The failure text of a 4xx/5xx whose body is a JSON object (`crudo`: the body as it came);
// none gives "Error HTTP <status>".
using TextoDeError =
    std::function<std::optional<std::string>(const nlohmann::ordered_json& cuerpo, const std::string& crudo)>;

// `nombre`: the service as the "No se pudo conectar con …" sentence names it.
Lectura leer(const http::Respuesta& r, const std::string& nombre, const TextoDeError& texto_de_error);

// The first of `claves` present and not null, as text.
std::optional<std::string> primer_miembro(const nlohmann::ordered_json& o, std::initializer_list<const char*> claves);
// A string as it stands, anything else as compact JSON.
std::string como_texto(const nlohmann::ordered_json& v);

} // namespace velmora::servicio
