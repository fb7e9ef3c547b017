// Transport, authentication, pairing and the lifecycle of the tablet service.
#include "piso/servidor.h"

#include "datos/caja.h"
#include "datos/database_comun.h"
#include "datos/seguridad.h"
#include "plataforma/hilos.h"
#include "plataforma/sockets.h"

#include <QByteArray>
#include <QUtf8StringView>

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace velmora::servidor {

namespace {

using Reloj = std::chrono::steady_clock;

std::string base64_url_al_azar(int bytes)
{
    QByteArray datos(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(datos.data()), bytes) != 1) {
        throw std::runtime_error("El generador de números al azar no respondió.");
    }
    return datos.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

bool iguales_en_tiempo_fijo(const std::string& a, const std::string& b)
{
    // The key's length is public (always 32); only its characters must not leak.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void opciones_del_socket(socket_t sock) { plataforma::puerto_propio(static_cast<std::uintptr_t>(sock)); }

std::string direccion_de(const sockaddr_storage& dir, int& puerto)
{
    char texto[INET6_ADDRSTRLEN] = {};
    if (dir.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&dir);
        inet_ntop(AF_INET, &v4->sin_addr, texto, sizeof texto);
        puerto = ntohs(v4->sin_port);
    } else if (dir.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&dir);
        inet_ntop(AF_INET6, &v6->sin6_addr, texto, sizeof texto);
        puerto = ntohs(v6->sin6_port);
    }
    return texto;
}

// One accepted connection as httplib reads and writes it, starting with the bytes the waiting
// room already read (the request's head). Reading the whole request has SEGUNDOS_DE_ESPERA
// from the moment of acceptance (a client trickling bytes is cut off too); each write may wait
// that long for the socket.
class ConexionTablet final : public httplib::Stream
{
  public:
    ConexionTablet(socket_t sock, std::string previo, Reloj::time_point aceptada)
        : m_sock(sock)
        , m_limite_lectura(aceptada + std::chrono::seconds(SEGUNDOS_DE_ESPERA))
        , m_previo(std::move(previo))
    {
    }

    bool is_readable() const override
    {
        return m_usado < m_previo.size() || m_inicio != m_fin || esperar(POLLIN, restante_de_lectura());
    }
    bool is_writable() const override { return esperar(POLLOUT, SEGUNDOS_DE_ESPERA * 1000); }

    // httplib reads the head one byte at a time: served from a buffer, one recv per chunk.
    ssize_t read(char* ptr, size_t size) override
    {
        if (m_usado < m_previo.size()) {
            const std::size_t n = std::min(size, m_previo.size() - m_usado);
            std::memcpy(ptr, m_previo.data() + m_usado, n);
            m_usado += n;
            return static_cast<ssize_t>(n);
        }
        if (m_inicio == m_fin) {
            if (!esperar(POLLIN, restante_de_lectura())) {
                return -1;
            }
            ssize_t n = 0;
            do {
                n = ::recv(m_sock, m_buffer, sizeof m_buffer, 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) {
                return n;
            }
            m_inicio = 0;
            m_fin = static_cast<std::size_t>(n);
        }
        const std::size_t n = std::min(size, m_fin - m_inicio);
        std::memcpy(ptr, m_buffer + m_inicio, n);
        m_inicio += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable()) {
            return -1;
        }
        for (;;) {
            const ssize_t n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return n;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage dir{};
        socklen_t largo = sizeof dir;
        if (getpeername(m_sock, reinterpret_cast<sockaddr*>(&dir), &largo) == 0) {
            ip = direccion_de(dir, port);
        }
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage dir{};
        socklen_t largo = sizeof dir;
        if (getsockname(m_sock, reinterpret_cast<sockaddr*>(&dir), &largo) == 0) {
            ip = direccion_de(dir, port);
        }
    }

    socket_t socket() const override { return m_sock; }

    // Exactly n bytes of the body, or false (time-out, closed, error).
    bool leer_exacto(std::string& destino, std::size_t n)
    {
        destino.resize(n);
        std::size_t leidos = 0;
        while (leidos < n) {
            const ssize_t r = read(destino.data() + leidos, n - leidos);
            if (r <= 0) {
                return false;
            }
            leidos += static_cast<std::size_t>(r);
        }
        return true;
    }

  private:
    int restante_de_lectura() const
    {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_limite_lectura - Reloj::now()).count();
        return ms > 0 ? static_cast<int>(ms) : 0;
    }

    bool esperar(short evento, int ms) const
    {
        pollfd p{m_sock, evento, 0};
        for (;;) {
            const int r = ::poll(&p, 1, ms);
            if (r < 0 && errno == EINTR) {
                continue;
            }
            return r > 0 && (p.revents & (evento | POLLHUP | POLLERR)) != 0;
        }
    }

    socket_t m_sock;
    Reloj::time_point m_limite_lectura;
    std::string m_previo;
    std::size_t m_usado = 0;
    char m_buffer[4096];
    std::size_t m_inicio = 0;
    std::size_t m_fin = 0;
};

// The connection being served by this thread, for the body reader of the pre-routing step.
thread_local ConexionTablet* t_conexion = nullptr;

// A connection thread's stack: Windows' default size, ample for a request (SQLite, the JSON
// of at most PROFUNDIDAD_MAXIMA levels, a kitchen paper's drawing). The C library keeps the
// stacks of finished threads for new ones only up to a total size: with its 8 MiB default a
// few tablets at once already overflowed that, and every connection mapped and unmapped a
// stack of its own.
constexpr std::size_t PILA_DE_CONEXION = 1024 * 1024;

// One thread per connection while it is served, at most MAX_CONEXIONES at once; enqueue (the
// accept loop or the waiting room, with a whole request head) waits beyond. A thread that has finished its
// connection waits a while for the next one before it ends: the toolkit loads fonts per thread, so a fresh
// thread pays about a millisecond for its first kitchen paper. shutdown waits, bounded, for the running ones
// and ends the waiting ones.
class HilosPorConexion final : public httplib::TaskQueue
{
  public:
    void enqueue(std::function<void()> fn) override
    {
        auto estado = m_estado;
        {
            std::unique_lock<std::mutex> guarda(estado->mutex);
            estado->cambio.wait(guarda, [&] { return estado->ocupados < MAX_CONEXIONES; });
            ++estado->ocupados;
            if (estado->ociosos > static_cast<int>(estado->encargos.size())) {
                estado->encargos.push_back(std::move(fn));
                estado->hay_encargo.notify_one();
                return;
            }
            ++estado->vivos;
        }
        if (!plataforma::lanzar_desprendido([estado, fn] { servir(*estado, fn); }, PILA_DE_CONEXION)) {
            // No thread could be made: served here, so its socket is still closed.
            {
                std::lock_guard<std::mutex> guarda(estado->mutex);
                --estado->vivos;
            }
            correr(fn);
            std::lock_guard<std::mutex> guarda(estado->mutex);
            --estado->ocupados;
            estado->cambio.notify_all();
        }
    }

    void shutdown() override
    {
        // A request lasts at most its read, its route (a writer may wait the busy timeout)
        // and its write.
        std::unique_lock<std::mutex> guarda(m_estado->mutex);
        m_estado->cambio.wait_for(guarda, std::chrono::seconds(4 * SEGUNDOS_DE_ESPERA),
                                  [&] { return m_estado->ocupados == 0; });
        m_estado->cerrando = true;
        m_estado->hay_encargo.notify_all();
        m_estado->cambio.wait_for(guarda, std::chrono::seconds(SEGUNDOS_DE_ESPERA),
                                  [&] { return m_estado->vivos == 0; });
    }

  private:
    struct Estado
    {
        std::mutex mutex;
        std::condition_variable cambio;      // ocupados or vivos went down
        std::condition_variable hay_encargo; // a connection for a waiting thread, or closing
        int ocupados = 0;                    // connections being served or handed over
        int vivos = 0;                       // threads alive, serving or waiting
        int ociosos = 0;                     // threads waiting for a connection
        bool cerrando = false;
        std::deque<std::function<void()>> encargos;
    };

    // Threads kept waiting, and for how long: enough for a room of tablets polling every few
    // seconds, bounded so an idle service holds next to nothing.
    static constexpr int MAX_OCIOSOS = 8;
    static constexpr auto ESPERA_OCIOSA = std::chrono::seconds(30);

    static void correr(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (...) {
            // An escape would end the whole cash desk.
        }
    }

    static void servir(Estado& estado, std::function<void()> fn)
    {
        std::unique_lock<std::mutex> guarda(estado.mutex);
        for (;;) {
            guarda.unlock();
            correr(fn);
            fn = nullptr;
            guarda.lock();
            --estado.ocupados;
            estado.cambio.notify_all();
            if (estado.cerrando || estado.ociosos >= MAX_OCIOSOS) {
                break;
            }
            ++estado.ociosos;
            estado.hay_encargo.wait_for(guarda, ESPERA_OCIOSA,
                                        [&] { return estado.cerrando || !estado.encargos.empty(); });
            --estado.ociosos;
            // A connection handed over before the close is still served.
            if (estado.encargos.empty()) {
                break;
            }
            fn = std::move(estado.encargos.front());
            estado.encargos.pop_front();
        }
        --estado.vivos;
        estado.cambio.notify_all();
    }

    std::shared_ptr<Estado> m_estado = std::make_shared<Estado>();
};

void cerrar_sin_respuesta(socket_t sock)
{
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}

// Connections whose request head has not all arrived wait here, all on one thread, so a client
// dribbling its head holds none of the MAX_CONEXIONES connection threads: a connection takes
// one only once its head is whole. A head still unfinished SEGUNDOS_DE_ESPERA after acceptance
// is closed without a reply. Threads: recibir from the accept loop, cerrar from its end.
class SalaDeEspera
{
  public:
    using Servir = std::function<void(socket_t, std::string, Reloj::time_point)>;

    SalaDeEspera(HilosPorConexion& hilos, Servir servir)
        : m_hilos(hilos)
        , m_servir(std::move(servir))
        , m_hilo([this] { vigilar(); })
    {
    }
    ~SalaDeEspera() { cerrar(); }
    SalaDeEspera(const SalaDeEspera&) = delete;
    SalaDeEspera& operator=(const SalaDeEspera&) = delete;

    // A tablet sends its head with the connection: then it goes straight to a thread.
    void recibir(socket_t sock)
    {
        EnEspera e{sock, {}, Reloj::now()};
        switch (leer_lo_que_hay(e)) {
        case Estado::completa:
            dar_turno(std::move(e));
            return;
        case Estado::perdida:
            cerrar_sin_respuesta(sock);
            return;
        case Estado::incompleta:
            break;
        }
        std::lock_guard<std::mutex> guarda(m_mutex);
        if (m_cerrando) {
            cerrar_sin_respuesta(sock);
            return;
        }
        m_nuevas.push_back(std::move(e));
        m_cambio.notify_one();
    }

    // Closes what still waits; the connections already handed over are served.
    void cerrar()
    {
        {
            std::lock_guard<std::mutex> guarda(m_mutex);
            m_cerrando = true;
            m_cambio.notify_one();
        }
        if (m_hilo.joinable()) {
            m_hilo.join();
        }
    }

  private:
    struct EnEspera
    {
        socket_t sock;
        std::string leido;
        Reloj::time_point aceptada;
    };
    enum class Estado {
        incompleta,
        completa, // the head is whole (or too long: httplib refuses it)
        perdida,  // closed or failed before its head
    };

    // A bounded room: beyond it the oldest waiting connection is closed, never a newcomer.
    static constexpr std::size_t MAX_EN_ESPERA = 256;
    // How often the room looks for newcomers while others wait.
    static constexpr int MS_ENTRE_VISTAS = 10;
    // Longer than any head httplib accepts.
    static constexpr std::size_t TOPE_DE_CABEZA = 16 * 1024;

    static Estado leer_lo_que_hay(EnEspera& e)
    {
        char buf[4096];
        for (;;) {
            pollfd p{e.sock, POLLIN, 0};
            const int r = ::poll(&p, 1, 0);
            if (r < 0 && errno == EINTR) {
                continue;
            }
            if (r <= 0) {
                return Estado::incompleta;
            }
            const ssize_t n = ::recv(e.sock, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return Estado::perdida;
            }
            const std::size_t desde = e.leido.size() > 3 ? e.leido.size() - 3 : 0;
            e.leido.append(buf, static_cast<std::size_t>(n));
            if (e.leido.find("\r\n\r\n", desde) != std::string::npos ||
                e.leido.find("\n\n", desde) != std::string::npos || e.leido.size() >= TOPE_DE_CABEZA) {
                return Estado::completa;
            }
        }
    }

    void dar_turno(EnEspera e)
    {
        // Waits while MAX_CONEXIONES are being served.
        m_hilos.enqueue([servir = m_servir, sock = e.sock, leido = std::move(e.leido),
                         aceptada = e.aceptada] { servir(sock, leido, aceptada); });
    }

    void vigilar()
    {
        std::vector<EnEspera> esperan; // in order of acceptance
        std::vector<pollfd> vistas;
        for (;;) {
            {
                std::unique_lock<std::mutex> guarda(m_mutex);
                if (esperan.empty()) {
                    m_cambio.wait(guarda, [&] { return m_cerrando || !m_nuevas.empty(); });
                }
                if (m_cerrando) {
                    break;
                }
                std::move(m_nuevas.begin(), m_nuevas.end(), std::back_inserter(esperan));
                m_nuevas.clear();
            }
            const auto ahora = Reloj::now();
            const auto limite = std::chrono::seconds(SEGUNDOS_DE_ESPERA);
            std::erase_if(esperan, [&](const EnEspera& e) {
                if (ahora - e.aceptada < limite) {
                    return false;
                }
                cerrar_sin_respuesta(e.sock);
                return true;
            });
            while (esperan.size() > MAX_EN_ESPERA) {
                cerrar_sin_respuesta(esperan.front().sock);
                esperan.erase(esperan.begin());
            }
            if (esperan.empty()) {
                continue;
            }
            // In order of acceptance: the first to arrive is the first to run out of time.
            const auto proximo = esperan.front().aceptada + limite;
            vistas.clear();
            for (const auto& e : esperan) {
                vistas.push_back(pollfd{e.sock, POLLIN, 0});
            }
            const auto hasta = std::chrono::duration_cast<std::chrono::milliseconds>(proximo - ahora).count();
            const int espera = static_cast<int>(std::clamp<long long>(hasta, 0, MS_ENTRE_VISTAS));
            if (::poll(vistas.data(), static_cast<nfds_t>(vistas.size()), espera) <= 0) {
                continue;
            }
            std::vector<EnEspera> siguen;
            siguen.reserve(esperan.size());
            for (std::size_t i = 0; i < esperan.size(); ++i) {
                if (vistas[i].revents == 0) {
                    siguen.push_back(std::move(esperan[i]));
                    continue;
                }
                switch (leer_lo_que_hay(esperan[i])) {
                case Estado::completa:
                    dar_turno(std::move(esperan[i]));
                    break;
                case Estado::perdida:
                    cerrar_sin_respuesta(esperan[i].sock);
                    break;
                case Estado::incompleta:
                    siguen.push_back(std::move(esperan[i]));
                    break;
                }
            }
            esperan = std::move(siguen);
        }
        std::lock_guard<std::mutex> guarda(m_mutex);
        for (const auto& e : esperan) {
            cerrar_sin_respuesta(e.sock);
        }
        for (const auto& e : m_nuevas) {
            cerrar_sin_respuesta(e.sock);
        }
        m_nuevas.clear();
    }

    HilosPorConexion& m_hilos;
    Servir m_servir;
    std::mutex m_mutex;
    std::condition_variable m_cambio;
    std::vector<EnEspera> m_nuevas;
    bool m_cerrando = false;
    std::thread m_hilo; // last: it starts once the rest is ready
};

// What httplib's accept loop hands each connection to: the accept loop itself passes it to the
// waiting room (enqueue runs the step in place), which passes it on to a connection thread.
class ColaDeTablets final : public httplib::TaskQueue
{
  public:
    explicit ColaDeTablets(SalaDeEspera::Servir servir)
        : m_sala(m_hilos, std::move(servir))
    {
    }

    void enqueue(std::function<void()> fn) override { fn(); }

    void shutdown() override
    {
        m_sala.cerrar();
        m_hilos.shutdown();
    }

    SalaDeEspera& sala() { return m_sala; }

  private:
    HilosPorConexion m_hilos;
    SalaDeEspera m_sala;
};

// No request of the protocol nests beyond two levels; a deep one would only cost stack
// (the JSON values copy themselves recursively).
constexpr int PROFUNDIDAD_MAXIMA = 64;

bool demasiado_profundo(std::string_view texto)
{
    int profundidad = 0;
    bool en_texto = false;
    bool escapado = false;
    for (const char c : texto) {
        if (en_texto) {
            if (escapado) {
                escapado = false;
            } else if (c == '\\') {
                escapado = true;
            } else if (c == '"') {
                en_texto = false;
            }
        } else if (c == '"') {
            en_texto = true;
        } else if (c == '[' || c == '{') {
            if (++profundidad > PROFUNDIDAD_MAXIMA) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --profundidad;
        }
    }
    return false;
}

} // namespace

// The HTTP server of the service: httplib's request reading on a connection of our own, so a
// request that ends without reply closes the socket with nothing written.
class ServidorHttp final : public httplib::Server
{
  public:
    ServidorHttp(ServidorRestaurante& servicio)
        : m_servicio(servicio)
    {
        new_task_queue = [this] {
            auto* cola =
                new ColaDeTablets([this](socket_t sock, std::string previo, Reloj::time_point aceptada) {
                    servir(sock, std::move(previo), aceptada);
                });
            m_sala = &cola->sala();
            return cola;
        };
        set_socket_options(opciones_del_socket);
        set_keep_alive_max_count(1);
        set_read_timeout(SEGUNDOS_DE_ESPERA, 0);
        set_write_timeout(SEGUNDOS_DE_ESPERA, 0);
        set_payload_max_length(MAX_BYTES_PETICION);
        // Runs before httplib reads any body: the whole request is handled here.
        set_pre_routing_handler(
            [this](const httplib::Request& req, httplib::Response& res) { return atender(req, res); });
        // Leaves process_request, so our connection closes without reply.
        set_exception_handler([](const httplib::Request&, httplib::Response&, std::exception_ptr ep) {
            std::rethrow_exception(ep);
        });
    }

    // httplib listens with a backlog of 5: a room of tablets polling at once would have
    // their connections dropped and retried a second later. Listening again only widens it.
    void ampliar_la_cola() { ::listen(svr_sock_, SOMAXCONN); }

  private:
    // On the accept loop: the connection waits for its head in the waiting room.
    bool process_and_close_socket(socket_t sock) override
    {
        m_sala->recibir(sock);
        return true;
    }

    // On a connection thread, once the head is whole.
    void servir(socket_t sock, std::string previo, Reloj::time_point aceptada)
    {
        // The reply goes out in two writes (head, body): without this the body would wait
        // for the client's delayed acknowledgement.
        int si = 1;
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &si, sizeof(si));
        try {
            ConexionTablet conexion(sock, std::move(previo), aceptada);
            t_conexion = &conexion;
            bool cerrada = false;
            process_request(conexion, true, cerrada, nullptr);
        } catch (...) {
            // No reply: the socket closes below with nothing written.
        }
        t_conexion = nullptr;
        try {
            m_servicio.db().cerrar_conexion_del_hilo();
        } catch (...) {
        }
        cerrar_sin_respuesta(sock);
    }

    HandlerResponse atender(const httplib::Request& req, httplib::Response& res)
    {
        Peticion peticion;
        peticion.metodo = req.method;
        peticion.destino = req.target;
        if (req.get_header_value_count("Authorization") == 1) {
            peticion.autorizacion = req.get_header_value("Authorization");
        }
        Respuesta r;
        if (req.method == "POST") {
            auto cuerpo = leer_cuerpo(req);
            if (!cuerpo) {
                r = error_json(400, NO_SE_ENTENDIO);
            } else {
                peticion.cuerpo = std::move(*cuerpo);
                r = m_servicio.atender(peticion);
            }
        } else if (req.method == "GET") {
            r = m_servicio.atender(peticion);
        } else {
            res.status = 501;
            return HandlerResponse::Handled;
        }
        res.status = r.estado;
        if (r.cache_de_un_dia) {
            res.set_header("Cache-Control", "public, max-age=86400");
        }
        res.set_content(std::move(r.cuerpo), r.tipo);
        return HandlerResponse::Handled;
    }

    // The body of a POST, parsed; nothing when it is refused (400). A client that stops
    // sending within the announced length ends with no reply.
    static std::optional<Json> leer_cuerpo(const httplib::Request& req)
    {
        if (req.has_header("Transfer-Encoding") || req.get_header_value_count("Content-Length") != 1) {
            return std::nullopt;
        }
        const std::string largo = req.get_header_value("Content-Length");
        if (largo.empty() || largo.size() > 7 || largo.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        const std::size_t n = std::stoul(largo);
        if (n < 1 || n > MAX_BYTES_PETICION) {
            return std::nullopt;
        }
        std::string bytes;
        if (t_conexion == nullptr || !t_conexion->leer_exacto(bytes, n)) {
            throw SinRespuesta();
        }
        // nlohmann would skip a byte-order mark; the protocol has none.
        if (bytes.rfind("\xEF\xBB\xBF", 0) == 0 || !QUtf8StringView(bytes).isValidUtf8() ||
            demasiado_profundo(bytes)) {
            return std::nullopt;
        }
        Json valor = Json::parse(bytes, nullptr, false);
        if (valor.is_discarded() || valor.is_null()) {
            return std::nullopt;
        }
        return valor;
    }

    ServidorRestaurante& m_servicio;
    SalaDeEspera* m_sala = nullptr; // the running loop's, set before its first accept
};

// ---- module functions ----

std::string clave_de_sesion() { return base64_url_al_azar(24); }

std::string token_de_dispositivo() { return base64_url_al_azar(32); }

std::string ip_de_la_red()
{
    const int sock = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) {
        return "127.0.0.1";
    }
    std::string ip = "127.0.0.1";
    sockaddr_in afuera{};
    afuera.sin_family = AF_INET;
    afuera.sin_port = htons(80);
    // A UDP connect sends nothing: it only makes the system pick the outgoing interface.
    inet_pton(AF_INET, "8.8.8.8", &afuera.sin_addr);
    if (::connect(sock, reinterpret_cast<const sockaddr*>(&afuera), sizeof afuera) == 0) {
        sockaddr_in propia{};
        socklen_t largo = sizeof propia;
        char texto[INET_ADDRSTRLEN] = {};
        if (getsockname(sock, reinterpret_cast<sockaddr*>(&propia), &largo) == 0 &&
            inet_ntop(AF_INET, &propia.sin_addr, texto, sizeof texto) != nullptr &&
            propia.sin_addr.s_addr != 0) {
            ip = texto;
        }
    }
    ::close(sock);
    return ip;
}

std::string texto_de_vinculacion(const std::string& negocio, const std::string& clave,
                                 const std::optional<std::string>& ip, int puerto)
{
    Json texto;
    texto["v"] = VERSION_PROTOCOLO;
    texto["ip"] = ip ? *ip : ip_de_la_red();
    texto["puerto"] = puerto;
    texto["negocio"] = negocio;
    texto["clave"] = clave;
    return a_texto_json(texto);
}

std::string a_texto_json(const Json& valor)
{
    return valor.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json valor_a_json(const Valor& v)
{
    if (const auto* e = std::get_if<std::int64_t>(&v)) {
        return *e;
    }
    if (const auto* d = std::get_if<double>(&v)) {
        return *d;
    }
    if (const auto* t = std::get_if<std::string>(&v)) {
        return *t;
    }
    if (const auto* b = std::get_if<Blob>(&v)) {
        return seguridad::a_base64(std::string_view(reinterpret_cast<const char*>(b->data()), b->size()));
    }
    return nullptr;
}

Json fila_a_json(const Fila& fila)
{
    Json objeto = Json::object();
    for (std::size_t i = 0; i < fila.tamano(); ++i) {
        objeto[fila.nombre(i)] = valor_a_json(fila[i]);
    }
    return objeto;
}

Respuesta respuesta_json(int estado, const Json& valor)
{
    Respuesta r;
    r.estado = estado;
    r.cuerpo = a_texto_json(valor);
    return r;
}

Respuesta error_json(int estado, const std::string& frase)
{
    return respuesta_json(estado, Json{{"error", frase}});
}

// ---- the service ----

ServidorRestaurante::ServidorRestaurante(Database& db, int puerto)
    : m_db(db)
    , m_puerto(puerto)
    , m_puerto_real(puerto)
{
}

ServidorRestaurante::~ServidorRestaurante() { apagar(); }

bool ServidorRestaurante::encendido() const
{
    std::lock_guard<std::mutex> guarda(m_encendido);
    return m_http != nullptr;
}

void ServidorRestaurante::encender()
{
    std::lock_guard<std::mutex> guarda(m_encendido);
    if (m_http) {
        return;
    }
    auto http = std::make_unique<ServidorHttp>(*this);
    errno = 0;
    int puerto = m_puerto;
    bool ligado = false;
    if (m_puerto == 0) {
        puerto = http->bind_to_any_port("0.0.0.0");
        ligado = puerto > 0;
    } else {
        ligado = http->bind_to_port("0.0.0.0", m_puerto);
    }
    if (!ligado) {
        const int error = errno != 0 ? errno : EADDRINUSE;
        throw std::system_error(error, std::generic_category(),
                                "No se pudo abrir el puerto " + std::to_string(m_puerto));
    }
    http->ampliar_la_cola();
    ServidorHttp* crudo = http.get();
    m_hilo = std::thread([crudo] { crudo->listen_after_bind(); });
    // stop() only reaches a loop that has started.
    const auto limite = Reloj::now() + std::chrono::seconds(5);
    while (!crudo->is_running() && Reloj::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_puerto_real = puerto;
    m_http = std::move(http);
}

void ServidorRestaurante::apagar()
{
    std::lock_guard<std::mutex> guarda(m_encendido);
    if (!m_http) {
        return;
    }
    m_http->stop();
    // The loop leaves after waiting, bounded, for its connection threads.
    if (m_hilo.joinable()) {
        m_hilo.join();
    }
    m_http.reset();
    m_puerto_real = m_puerto;
}

std::string ServidorRestaurante::direccion() { return ip_de_la_red() + ":" + std::to_string(puerto()); }

std::string ServidorRestaurante::abrir_vinculacion(std::optional<std::int64_t> mesero_id,
                                                   std::optional<std::int64_t> area_id)
{
    std::string clave = clave_de_sesion();
    {
        std::lock_guard<std::mutex> guarda(m_vinculacion);
        m_clave = clave;
        m_dueno_mesero = mesero_id && *mesero_id != 0 ? mesero_id : std::nullopt;
        m_dueno_area = area_id;
        m_hay_clave = true;
    }
    return texto_de_vinculacion(nombre_negocio(), clave, std::nullopt, puerto());
}

void ServidorRestaurante::cerrar_vinculacion()
{
    std::lock_guard<std::mutex> guarda(m_vinculacion);
    m_clave.reset();
    m_dueno_mesero.reset();
    m_dueno_area.reset();
    m_hay_clave = false;
}

Json ServidorRestaurante::vincular(const std::optional<std::string>& clave,
                                   const std::optional<std::string>& nombre)
{
    std::lock_guard<std::mutex> guarda(m_vinculacion);
    if (!m_clave || !clave || clave->empty() || !iguales_en_tiempo_fijo(*clave, *m_clave)) {
        return Json{{"error", CODIGO_VENCIDO}};
    }
    std::optional<Fila> mesero;
    std::optional<FilaArea> area;
    bool todas = false;
    if (m_dueno_mesero) {
        mesero = m_db.obtener_mesero(*m_dueno_mesero);
    } else if (m_dueno_area) {
        if (*m_dueno_area == AREA_TODAS) {
            todas = true;
        } else {
            area = m_db.obtener_area(*m_dueno_area);
        }
    }
    std::string nombre_dispositivo;
    std::optional<std::string> nombre_area;
    if (mesero) {
        nombre_dispositivo = mesero->texto("nombre");
    } else if (area) {
        nombre_dispositivo = area->nombre;
        nombre_area = area->nombre;
    } else if (todas) {
        nombre_dispositivo = m_db.nombre_de_todas_las_areas();
        nombre_area = nombre_dispositivo;
    } else {
        nombre_dispositivo = recortar(nombre.value_or(""));
        if (nombre_dispositivo.empty()) {
            nombre_dispositivo = "Tablet";
        }
    }
    const std::string token = token_de_dispositivo();
    const std::optional<std::int64_t> mesero_id =
        mesero ? std::optional<std::int64_t>(mesero->entero("id")) : std::nullopt;
    const std::optional<std::int64_t> area_id = area ? std::optional<std::int64_t>(area->id) : std::nullopt;
    m_db.agregar_dispositivo(nombre_dispositivo, token, mesero_id, area_id, todas);
    // The key is burnt: the next tablet needs a new code.
    m_clave.reset();
    m_dueno_mesero.reset();
    m_dueno_area.reset();
    m_hay_clave = false;

    Json r;
    r["token"] = token;
    r["nombre"] = nombre_dispositivo;
    r["negocio"] = nombre_negocio();
    r["mesero_id"] = mesero_id ? Json(*mesero_id) : Json(nullptr);
    r["mesero"] = mesero ? Json(mesero->texto("nombre")) : Json(nullptr);
    r["area_id"] = todas ? Json(AREA_TODAS) : (area_id ? Json(*area_id) : Json(nullptr));
    r["area"] = nombre_area ? Json(*nombre_area) : Json(nullptr);
    return r;
}

std::optional<Fila> ServidorRestaurante::dispositivo_por_token(std::string_view token)
{
    return m_db.dispositivo_por_token(token);
}

std::string ServidorRestaurante::nombre_negocio()
{
    // A closed store is read as before (and answers "Restaurante"), never from memory.
    const bool se_guarda = !m_db.cerrada();
    // Taken before the read: a change committed meanwhile moves it, so that copy is not kept.
    const std::uint64_t version = m_db.version_de_config();
    if (se_guarda) {
        std::lock_guard<std::mutex> guarda(m_negocio);
        if (m_negocio_leido && m_version_del_negocio == version) {
            return *m_negocio_leido;
        }
    }
    std::string nombre;
    try {
        nombre = m_db.config_texto("nombre_farmacia", "");
    } catch (const ErrorDelAlmacen&) {
        return "Restaurante";
    }
    if (nombre.empty()) {
        nombre = "Restaurante";
    }
    if (se_guarda) {
        std::lock_guard<std::mutex> guarda(m_negocio);
        m_negocio_leido = nombre;
        m_version_del_negocio = version;
    }
    return nombre;
}

Respuesta ServidorRestaurante::atender(const Peticion& peticion)
{
    // The path: the target up to "?", without trailing "/"; no percent-decoding.
    std::string ruta = peticion.destino.substr(0, peticion.destino.find('?'));
    while (!ruta.empty() && ruta.back() == '/') {
        ruta.pop_back();
    }
    if (ruta.empty()) {
        ruta = "/";
    }
    const bool es_post = peticion.metodo == "POST";
    if (!es_post && ruta == "/quien") {
        Json r;
        r["tipo"] = RESPUESTA;
        r["version"] = VERSION_PROTOCOLO;
        r["negocio"] = nombre_negocio();
        r["vinculacion_abierta"] = vinculacion_abierta();
        return respuesta_json(200, r);
    }
    if (es_post && ruta == "/vincular") {
        return atender_vincular(peticion.cuerpo);
    }
    // "Bearer " exactly: another spelling of the scheme is no token.
    constexpr std::string_view PREFIJO = "Bearer ";
    std::optional<Fila> dispositivo;
    if (peticion.autorizacion.rfind(PREFIJO, 0) == 0) {
        const std::string token = recortar(std::string_view(peticion.autorizacion).substr(PREFIJO.size()));
        if (!token.empty()) {
            dispositivo = dispositivo_por_token(token);
        }
    }
    if (!dispositivo) {
        return error_json(401, NO_VINCULADA);
    }
    if (!es_post) {
        return atender_get(ruta, *dispositivo);
    }
    try {
        return atender_post(ruta, peticion.cuerpo, *dispositivo);
    } catch (const ErrorDeRegla& e) {
        return error_json(400, e.what());
    }
}

} // namespace velmora::servidor
