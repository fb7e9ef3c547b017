#pragma once
// The tablet service: an HTTP/JSON server inside the desktop process through which the
// waiters' tablets and the station screens work with the one Database. Tablets never open
// the file; every write goes through the same Database operations the desktop uses.
//
// Threads: encender, apagar, abrir_vinculacion and cerrar_vinculacion are for the interface
// thread; vinculacion_abierta, encendido and puerto may be read from any thread. A connection
// waits for its whole request head in a waiting room (one thread for all of them; closed
// unanswered after SEGUNDOS_DE_ESPERA), then is served by a thread of its own (at most
// MAX_CONEXIONES at once), which reads the rest of the request, runs its route on its own
// database connection, writes the reply and gives the connection up; a thread then waits a
// while for the next connection before it ends.
// No request thread ever touches a widget.
#include "datos/database.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace velmora::servidor {

inline constexpr int PUERTO = 45460;
inline constexpr const char* RESPUESTA = "restaurante_tolvera";
inline constexpr int VERSION_PROTOCOLO = 1;
inline constexpr std::size_t MAX_BYTES_PETICION = 262144;
// Connections served at once (their head read); a whole head waits beyond.
inline constexpr int MAX_CONEXIONES = 64;
// Read and write time-out of one connection: its whole request must have arrived this long
// after acceptance.
inline constexpr int SEGUNDOS_DE_ESPERA = 5;

using Json = nlohmann::ordered_json;

// The replies' sentences that the service words itself.
inline constexpr const char* NO_SE_ENTENDIO = "No se entendió la petición.";
inline constexpr const char* NO_VINCULADA = "Esta tablet no está vinculada.";
inline constexpr const char* NO_EXISTE_DIRECCION = "No existe esa dirección.";
inline constexpr const char* CODIGO_VENCIDO = "El código ya no sirve. Pide uno nuevo en la caja.";

// A new pairing key: 24 random bytes, URL-safe Base64 without padding (32 characters).
std::string clave_de_sesion();
// A new device token: 32 random bytes, URL-safe Base64 without padding (43 characters).
std::string token_de_dispositivo();
// The PC's LAN IPv4 address; "127.0.0.1" when it cannot be found.
std::string ip_de_la_red();
// The compact JSON inside the pairing QR code; without `ip` it asks ip_de_la_red.
std::string texto_de_vinculacion(const std::string& negocio, const std::string& clave,
                                 const std::optional<std::string>& ip = std::nullopt, int puerto = PUERTO);

// Ends a request with no reply: the connection is closed without a byte written.
struct SinRespuesta : std::exception
{
    const char* what() const noexcept override { return "sin respuesta"; }
};

// One request as the routes see it: the body already read and parsed (POST only).
struct Peticion
{
    std::string metodo;
    std::string destino;      // the request target as sent (no percent-decoding)
    std::string autorizacion; // the Authorization header, "" when absent
    Json cuerpo;              // POST: the parsed body, never null
};

// One reply: a JSON value or raw bytes with their type.
struct Respuesta
{
    int estado = 200;
    std::string tipo = "application/json; charset=utf-8";
    std::string cuerpo;
    bool cache_de_un_dia = false;
};

// The JSON text of a reply: UTF-8 as it is, a broken stored text replaced, never a failure.
std::string a_texto_json(const Json& valor);
// A stored value as JSON (a blob as Base64).
Json valor_a_json(const Valor& valor);
// A stored row as a JSON object, columns in the row's order.
Json fila_a_json(const Fila& fila);
// A JSON reply with its status; {"error": frase} for a refusal.
Respuesta respuesta_json(int estado, const Json& valor);
Respuesta error_json(int estado, const std::string& frase);

class ServidorHttp;

class ServidorRestaurante
{
  public:
    explicit ServidorRestaurante(Database& db, int puerto = PUERTO);
    ~ServidorRestaurante();
    ServidorRestaurante(const ServidorRestaurante&) = delete;
    ServidorRestaurante& operator=(const ServidorRestaurante&) = delete;

    Database& db() { return m_db; }

    bool encendido() const;
    // Binds 0.0.0.0 on the port and starts serving; nothing when already on. A failed bind
    // throws std::system_error with the operating system's error and leaves it off.
    void encender();
    // Stops accepting and waits, bounded, for the running requests; nothing when off.
    void apagar();
    // The configured port, or the one the system chose for port 0 once on.
    int puerto() const { return m_puerto_real.load(); }
    std::string direccion();

    // ---- pairing ----
    std::string abrir_vinculacion(std::optional<std::int64_t> mesero_id = std::nullopt,
                                  std::optional<std::int64_t> area_id = std::nullopt);
    void cerrar_vinculacion();
    // Never waits behind a pairing: it reads a copy of "a key is open".
    bool vinculacion_abierta() const { return m_hay_clave.load(); }
    // The pairing reply, or {"error": CODIGO_VENCIDO} when the key does not pair.
    Json vincular(const std::optional<std::string>& clave, const std::optional<std::string>& nombre);

    std::optional<Fila> dispositivo_por_token(std::string_view token);
    std::string nombre_negocio();

    // ---- routes ----
    Json menu();
    Json mesas();
    // Null for an order that does not exist.
    Json comanda(std::int64_t comanda_id);

    // The whole handling of one request once its body is read: the reply, or SinRespuesta
    // (or any other exception) for none.
    Respuesta atender(const Peticion& peticion);

  private:
    Respuesta atender_vincular(const Json& cuerpo);
    Respuesta atender_get(const std::string& ruta, const Fila& dispositivo);
    Respuesta atender_post(const std::string& ruta, const Json& cuerpo, const Fila& dispositivo);
    void exigir_que_sea_suya(const Fila& dispositivo, std::int64_t comanda_id);
    // The body's `comanda_id`, once the device may work on that order.
    std::int64_t comanda_suya(const Json& cuerpo, const Fila& dispositivo);
    void exigir_que_la_linea_sea_suya(const Fila& dispositivo, std::int64_t linea_id);

    Database& m_db;
    int m_puerto;
    std::atomic<int> m_puerto_real;

    mutable std::mutex m_encendido; // encender/apagar against each other
    std::unique_ptr<ServidorHttp> m_http;
    std::thread m_hilo;

    mutable std::mutex m_vinculacion; // the key with its owners; serialises pairings
    std::optional<std::string> m_clave;
    std::optional<std::int64_t> m_dueno_mesero;
    std::optional<std::int64_t> m_dueno_area;
    std::atomic<bool> m_hay_clave{false};

    // The business name as last read, with the settings version it was read under: GET /quien
    // answers from here without opening a connection, and re-reads once a setting changed.
    std::mutex m_negocio;
    std::optional<std::string> m_negocio_leido;
    std::uint64_t m_version_del_negocio = 0;
};

} // namespace velmora::servidor
