/*
 * Runs small servers on loopback, each on a thread of its own, that answer a client well, slowly
 * or not at all. In the scripted HTTP server, requests reach atender() on the library's threads,
 * which records them and takes the next scripted answer while the test thread adds answers and
 * reads the record; one mutex guards all of that. Its stop flag and condition variable also cut
 * short delayed or dripping answers. The two raw socket servers poll an atomic flag instead, and
 * their destructors set it, join the thread and only then close the listening socket.
 */
#include "comun/servidor_falso.h"

#include <QProcess>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace velmora::pruebas {

std::string PedidoRecibido::encabezado(const std::string& nombre) const
{
    // Names are stored in lower case, so the lookup must use lower case too: "Content-Type" finds
    // nothing, "content-type" does. When a header was repeated, one of its values is returned.
    auto it = encabezados.find(nombre);
    return it == encabezados.end() ? std::string() : it->second;
}

ServidorFalso::ServidorFalso()
    : m_servidor(std::make_unique<httplib::Server>())
{
    arrancar();
}

ServidorFalso::ServidorFalso(const std::string& certificado, const std::string& clave)
    : m_servidor(std::make_unique<httplib::SSLServer>(certificado.c_str(), clave.c_str()))
    , m_tls(true)
{
    arrancar();
}

void ServidorFalso::arrancar()
{
    auto manejar = [this](const httplib::Request& req, httplib::Response& res) { atender(req, res); };
    // Both patterns match any path, so choosing the answer is left to the script and not to the
    // route.
    m_servidor->Get(".*", manejar);
    m_servidor->Post(".*", manejar);
    m_puerto = m_servidor->bind_to_any_port("127.0.0.1");
    if (m_puerto <= 0) {
        throw std::runtime_error("el servidor falso no pudo abrir un puerto");
    }
    m_hilo = std::thread([this] { m_servidor->listen_after_bind(); });
    // The port is already bound, but the constructor waits until the loop runs, so that a later
    // stop() acts on a running server and the join in detener() can end.
    while (!m_servidor->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

ServidorFalso::~ServidorFalso() { detener(); }

void ServidorFalso::detener()
{
    {
        // The flag changes under the mutex so that a handler between testing it and going to sleep
        // cannot miss the notification. Handlers are woken before stop() and join(), which would
        // otherwise have to wait out their delays.
        std::lock_guard lk(m_mutex);
        m_detenido = true;
    }
    m_alto.notify_all();
    // After the first call the thread is no longer joinable, so calling this by hand and again
    // from the destructor does no harm.
    if (m_hilo.joinable()) {
        m_servidor->stop();
        m_hilo.join();
    }
}

std::string ServidorFalso::base(const std::string& prefijo) const
{
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_puerto) + prefijo;
}

void ServidorFalso::guion(RespuestaGuionada r)
{
    std::lock_guard lk(m_mutex);
    m_guion.push_back(std::move(r));
}

void ServidorFalso::por_omision(RespuestaGuionada r)
{
    std::lock_guard lk(m_mutex);
    m_por_omision = std::move(r);
}

std::vector<PedidoRecibido> ServidorFalso::pedidos() const
{
    std::lock_guard lk(m_mutex);
    return m_pedidos;
}

void ServidorFalso::atender(const httplib::Request& req, httplib::Response& res)
{
    PedidoRecibido p;
    p.metodo = req.method;
    p.objetivo = req.target;
    const auto q = req.target.find('?');
    // "/a?b=1" splits into "/a" and "b=1". Without a "?", q is npos and substr() keeps the whole
    // target as the path.
    p.ruta = req.target.substr(0, q);
    p.consulta = q == std::string::npos ? std::string() : req.target.substr(q + 1);
    for (const auto& [k, v] : req.headers) {
        std::string nombre = k;
        std::transform(nombre.begin(), nombre.end(), nombre.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        p.encabezados.emplace(nombre, v);
    }
    p.cuerpo = req.body;
    RespuestaGuionada r;
    {
        std::unique_lock lk(m_mutex);
        // Recording and taking the answer share one lock, so the order of pedidos() matches the
        // order in which the script is used up. The request is recorded before the delay, and so
        // shows up even if the client gives up waiting.
        m_pedidos.push_back(std::move(p));
        if (!m_guion.empty()) {
            r = m_guion.front();
            m_guion.pop_front();
        } else {
            r = m_por_omision;
        }
        if (r.demora_ms > 0) {
            // wait_for() releases the mutex while it sleeps, so other requests and the test thread
            // go on. With a delay of 5000 ms and detener() called after 200, it returns at about
            // 200.
            m_alto.wait_for(lk, std::chrono::milliseconds(r.demora_ms), [this] { return m_detenido; });
        }
    }
    res.status = r.estado;
    if (r.goteo_ms <= 0) {
        res.set_content(r.cuerpo, r.tipo.c_str());
        return;
    }
    // The library calls the provider again with a growing offset until the announced size is sent.
    // The body "{}" at 100 ms per byte takes two calls and about 200 ms. The body is copied into
    // the lambda because r is gone by then.
    res.set_content_provider(r.cuerpo.size(), r.tipo,
                             [this, cuerpo = r.cuerpo, goteo = std::chrono::milliseconds(r.goteo_ms)](
                                 std::size_t desde, std::size_t, httplib::DataSink& sink) {
                                 std::unique_lock lk(m_mutex);
                                 if (m_alto.wait_for(lk, goteo, [this] { return m_detenido; })) {
                                     // Returning false abandons the response, so a stopping server
                                     // does not drip out the rest of the body.
                                     return false;
                                 }
                                 // The write can block on a slow client, so it must not hold the
                                 // mutex the other handlers need.
                                 lk.unlock();
                                 return sink.write(cuerpo.data() + desde, 1);
                             });
}

namespace {

// A listening socket on 127.0.0.1 and a free port (written to `puerto`).
int escuchar_en_loopback(int& puerto, const char* quien)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    dir.sin_port = 0;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0 || ::listen(s, 8) != 0) {
        throw std::runtime_error(std::string("no se pudo abrir ") + quien);
    }
    // Port 0 let the kernel choose, so the real number has to be asked for after the bind.
    socklen_t largo = sizeof dir;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&dir), &largo);
    puerto = ntohs(dir.sin_port);
    return s;
}

// The next connection, or -1 after a short wait without one (so the caller can look at its stop flag).
int aceptar(int socket)
{
    pollfd pf{socket, POLLIN, 0};
    if (::poll(&pf, 1, 50) <= 0) {
        return -1;
    }
    return ::accept(socket, nullptr, nullptr);
}

} // namespace

ServidorQueCuelga::ServidorQueCuelga()
{
    m_socket = escuchar_en_loopback(m_puerto, "el servidor que cuelga");
    m_hilo = std::thread([this] {
        while (!m_alto) {
            const int cliente = aceptar(m_socket);
            if (cliente < 0) {
                continue;
            }
            // Read what arrives for a moment (the whole request), then hang up.
            char buf[4096];
            pollfd pc{cliente, POLLIN, 0};
            // Reading ends at 200 ms of silence or when the client closes. Emptying the socket
            // first matters because closing it with unread data can reset the connection instead
            // of ending it in order.
            while (::poll(&pc, 1, 200) > 0 && ::read(cliente, buf, sizeof buf) > 0) {
            }
            // Counted before the close, so a client that has seen the hang-up finds itself already
            // in atendidos().
            ++m_atendidos;
            ::close(cliente);
        }
    });
}

ServidorQueCuelga::~ServidorQueCuelga()
{
    m_alto = true;
    if (m_hilo.joinable()) {
        m_hilo.join();
    }
    if (m_socket >= 0) {
        ::close(m_socket);
    }
}

ServidorQueGotea::ServidorQueGotea(std::string texto, std::chrono::milliseconds goteo)
{
    m_socket = escuchar_en_loopback(m_puerto, "el servidor que gotea");
    m_hilo = std::thread([this, texto = std::move(texto), goteo] {
        while (!m_alto) {
            const int cliente = aceptar(m_socket);
            if (cliente < 0) {
                continue;
            }
            // The stop flag is checked at each byte, so the destructor waits for about one pause
            // and not for the rest of the text. Ten bytes at 100 ms take about a second.
            for (std::size_t i = 0; i < texto.size() && !m_alto; ++i) {
                if (::send(cliente, texto.data() + i, 1, MSG_NOSIGNAL) != 1) {
                    break;
                }
                std::this_thread::sleep_for(goteo);
            }
            ::close(cliente);
        }
    });
}

ServidorQueGotea::~ServidorQueGotea()
{
    m_alto = true;
    if (m_hilo.joinable()) {
        m_hilo.join();
    }
    if (m_socket >= 0) {
        ::close(m_socket);
    }
}

std::pair<std::string, std::string> certificado_autofirmado(const std::string& carpeta)
{
    const std::string cert = carpeta + "/cert.pem";
    const std::string clave = carpeta + "/clave.pem";
    QProcess p;
    p.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                        "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                        QString::fromStdString(clave), "-out", QString::fromStdString(cert)});
    // waitForFinished() is also false when openssl cannot be started, so that case throws as well.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        throw std::runtime_error("openssl no pudo hacer el certificado: " +
                                 p.readAllStandardError().toStdString());
    }
    return {cert, clave};
}

} // namespace velmora::pruebas
