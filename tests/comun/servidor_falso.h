#pragma once
// A local stand-in for an outside HTTP service: cpp-httplib on 127.0.0.1 on a free port,
// recording every request and answering from a script (status, body, delay). With a
// certificate it speaks HTTPS (a self-signed one proves the client verifies its peer).
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::pruebas {

struct PedidoRecibido
{
    std::string metodo;
    std::string objetivo; // the request target as sent: path and query, still percent-encoded
    std::string ruta;     // the path part of objetivo
    std::string consulta; // the query part of objetivo ("" when none)
    std::multimap<std::string, std::string> encabezados; // names in lower case
    std::string cuerpo;

    bool tiene(const std::string& encabezado) const { return encabezados.count(encabezado) > 0; }
    std::string encabezado(const std::string& nombre) const;
};

struct RespuestaGuionada
{
    int estado = 200;
    std::string cuerpo = "{}";
    std::string tipo = "application/json";
    int demora_ms = 0; // before answering; cut short when the server stops
    // Above 0: the body goes out one byte per goteo_ms, a slow but live peer.
    int goteo_ms = 0;
};

class ServidorFalso
{
  public:
    // Plain HTTP; with a certificate and key (PEM files), HTTPS.
    ServidorFalso();
    ServidorFalso(const std::string& certificado, const std::string& clave);
    ~ServidorFalso();
    ServidorFalso(const ServidorFalso&) = delete;
    ServidorFalso& operator=(const ServidorFalso&) = delete;

    int puerto() const { return m_puerto; }
    std::string base(const std::string& prefijo = "") const;

    // Answers in order; with none left, the default answer.
    void guion(RespuestaGuionada r);
    void por_omision(RespuestaGuionada r);
    std::vector<PedidoRecibido> pedidos() const;
    void detener();

  private:
    void arrancar();
    void atender(const httplib::Request& req, httplib::Response& res);

    std::unique_ptr<httplib::Server> m_servidor;
    std::thread m_hilo;
    int m_puerto = 0;
    bool m_tls = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_alto;
    bool m_detenido = false;
    std::deque<RespuestaGuionada> m_guion;
    RespuestaGuionada m_por_omision;
    std::vector<PedidoRecibido> m_pedidos;
};

// A server that reads one request and closes the connection without a byte of answer.
class ServidorQueCuelga
{
  public:
    ServidorQueCuelga();
    ~ServidorQueCuelga();
    int puerto() const { return m_puerto; }
    int atendidos() const { return m_atendidos; }

  private:
    int m_socket = -1;
    int m_puerto = 0;
    std::thread m_hilo;
    std::atomic<int> m_atendidos{0};
    std::atomic<bool> m_alto{false};
};

// A server that greets each connection with `texto`, one byte per `goteo`, whatever it is sent:
// a slow but live peer for protocols that speak first (SMTP).
class ServidorQueGotea
{
  public:
    ServidorQueGotea(std::string texto, std::chrono::milliseconds goteo);
    ~ServidorQueGotea();
    int puerto() const { return m_puerto; }

  private:
    int m_socket = -1;
    int m_puerto = 0;
    std::thread m_hilo;
    std::atomic<bool> m_alto{false};
};

// A self-signed certificate for 127.0.0.1 made with the openssl command in `carpeta`;
// returns {certificado, clave}.
std::pair<std::string, std::string> certificado_autofirmado(const std::string& carpeta);

} // namespace velmora::pruebas
