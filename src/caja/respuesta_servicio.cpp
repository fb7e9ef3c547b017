/*
 * Sorts one finished HTTP exchange into success or failure and flags the failures after which the
 * service may already have acted. leer looks at the transport failure first, then the status code,
 * then the body; failures are built by fallida, which puts the text where Lectura::error looks for
 * it. Clients pass the result of a start on to exigir_id, which can turn a success into an
 * uncertain failure. Destino guards its address and deadline with one mutex.
 */
#include "caja/respuesta_servicio.h"

#include "plataforma/causas.h"

namespace velmora::servicio {

using nlohmann::ordered_json;

Destino::Destino(std::string url_por_omision)
    : m_url(std::move(url_por_omision))
{
}

// Returns a copy made under the lock, so the caller's text stays valid if another thread changes
// the address.
std::string Destino::url() const
{
    std::lock_guard lk(m_mutex);
    return m_url;
}

void Destino::fijar_url(std::string url)
{
    std::lock_guard lk(m_mutex);
    m_url = std::move(url);
}

std::optional<std::chrono::milliseconds> Destino::plazo() const
{
    std::lock_guard lk(m_mutex);
    return m_plazo;
}

void Destino::fijar_plazo(std::optional<std::chrono::milliseconds> plazo)
{
    std::lock_guard lk(m_mutex);
    m_plazo = plazo;
}

Lectura fallida(std::string texto, bool incierto)
{
    Lectura res;
    res.incierto = incierto;
    res.datos["error"] = std::move(texto);
    return res;
}

Lectura exigir_id(Lectura l, const std::string& sin_id)
{
    if (!l.exito) {
        return l;
    }
    // A reply that is not an object yields end() too, so the next test covers it. A numeric id
    // such as 12 is refused like a missing one.
    const auto it = l.datos.is_object() ? l.datos.find("id") : l.datos.end();
    if (it == l.datos.end() || !it->is_string() || it->get<std::string>().empty()) {
        return fallida(sin_id, true);
    }
    return l;
}

Lectura leer(const http::Respuesta& r, const std::string& nombre, const TextoDeError& texto_de_error)
{
    Lectura res;
    auto falla = [](std::string texto, bool incierto) { return fallida(std::move(texto), incierto); };
    switch (r.falla) {
    case http::Falla::ninguna:
        break;
    // No connection was made, so the work cannot have been done and a repeat is harmless.
    case http::Falla::sin_conexion:
        return falla("No se pudo conectar con " + nombre + ": " + r.mensaje, false);
    case http::Falla::tiempo_agotado:
    case http::Falla::cortada:
        return falla(causas::oracion(r.mensaje), true);
    // For other failures the flag depends on whether the connection had been established.
    case http::Falla::otra:
        return falla(causas::oracion(r.mensaje), r.conectado);
    }
    // A 4xx is a definite refusal; a 5xx such as 503 may come after the work was done.
    if (r.estado >= 400) {
        const bool incierto = r.estado >= 500;
        const auto cuerpo = ordered_json::parse(r.cuerpo, nullptr, false);
        std::optional<std::string> texto;
        // The callback is called with objects only, so it may search members freely. An HTML error
        // page leaves texto unset.
        if (cuerpo.is_object()) {
            texto = texto_de_error(cuerpo, r.cuerpo);
        }
        return falla(texto ? std::move(*texto) : "Error HTTP " + std::to_string(r.estado), incierto);
    }
    if (r.cuerpo.empty()) {
        res.exito = true;
        return res;
    }
    try {
        res.datos = ordered_json::parse(r.cuerpo);
        res.exito = true;
        return res;
    } catch (const std::exception& e) {
        // A success status with a body that is not JSON: the service may have done the work.
        return falla(e.what(), true);
    }
}

std::optional<std::string> primer_miembro(const ordered_json& o, std::initializer_list<const char*> claves)
{
    for (const char* clave : claves) {
        auto it = o.find(clave);
        // An empty string counts as present: {"message": "", "error": "x"} gives "", not "x".
        if (it != o.end() && !it->is_null()) {
            return como_texto(*it);
        }
    }
    return std::nullopt;
}

std::string como_texto(const ordered_json& v)
{
    // Invalid UTF-8 is replaced; the default handler would throw.
    return v.is_string() ? v.get<std::string>()
                         : v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string Lectura::error() const
{
    if (datos.is_object()) {
        auto it = datos.find("error");
        if (it != datos.end()) {
            return como_texto(*it);
        }
    }
    return {};
}

} // namespace velmora::servicio
