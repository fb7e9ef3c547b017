#pragma once
// The one HTTPS client of the outside services (card terminals, invoicing, the update check):
// one blocking request per call, on whatever thread calls it (never the interface thread: the
// screens run it through the background-work helper). Never throws.
//
// Waits: `espera_conexion` seconds to connect, then the request fails when no byte arrives for
// `espera_lectura` seconds while reading; and the whole call, however steadily a slow peer
// trickles, ends at its deadline (plazo_total). The peer's certificate and host name are
// always verified against the system's store. No header or body is ever logged.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::http {

struct Peticion
{
    std::string metodo = "GET"; // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> encabezados;
    std::optional<std::string> cuerpo; // none: no body (an empty POST sends Content-Length 0)
    long espera_conexion = 20;
    long espera_lectura = 20;
    // None: plazo_por_omision of the two waits. Tests set a shorter one.
    std::optional<std::chrono::milliseconds> plazo_total;
    // HTTPS only (http:// refused, also after a redirect); 0 follows no redirect.
    bool solo_https = false;
    long redirecciones = 0;
    // For tests: a PEM file that replaces the system's certificate store.
    std::string autoridad;
    std::size_t tope_respuesta = 8u * 1024u * 1024u; // a bigger reply is a failure
    // Called at most once, on the sending thread, when the first line of the answer arrives
    // (the peer has the whole request and began to answer). Whatever it throws is dropped.
    std::function<void()> al_empezar_respuesta;
};

enum class Falla {
    ninguna,
    sin_conexion,   // name, refused, connect time-out, TLS: the request never reached the peer
    tiempo_agotado, // connected, then no reply in time
    cortada,        // connected, then the connection dropped or failed
    otra,
};

struct Respuesta
{
    Falla falla = Falla::ninguna;
    long estado = 0; // HTTP status, when an answer came
    std::string cuerpo;
    std::string mensaje; // libcurl's own words for a failure
    // The request may have reached the peer (a connection was made).
    bool conectado = false;
    bool excedida = false; // the reply passed tope_respuesta
};

// The deadline of a whole call with these waits (seconds): a small multiple of the longer.
std::chrono::milliseconds plazo_por_omision(long espera_conexion, long espera_lectura);
// The sentence of a call that ran out of time, whichever limit it reached.
std::string frase_tiempo_agotado(std::chrono::milliseconds espera);

Respuesta enviar(const Peticion& p);

// One URL path segment or form value percent-encoded (RFC 3986 unreserved kept).
std::string codificar(const std::string& texto);
// A standard form query from ordered pairs: percent-encoding, a space as "+".
std::string formulario(const std::vector<std::pair<std::string, std::string>>& pares);

} // namespace velmora::http
