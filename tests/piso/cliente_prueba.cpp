#include "cliente_prueba.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace velmora::pruebas {

std::string enviar_crudo(int puerto, const std::string& bytes, int espera_ms)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_port = htons(static_cast<uint16_t>(puerto));
    inet_pton(AF_INET, "127.0.0.1", &dir.sin_addr);
    if (::connect(s, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0) {
        ::close(s);
        return {};
    }
    std::size_t enviados = 0;
    while (enviados < bytes.size()) {
        const ssize_t n = ::send(s, bytes.data() + enviados, bytes.size() - enviados, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        enviados += static_cast<std::size_t>(n);
    }
    std::string recibido;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(espera_ms);
    char buf[8192];
    for (;;) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
        if (resta.count() <= 0) {
            break;
        }
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(resta.count())) <= 0) {
            break;
        }
        const ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0) {
            break;
        }
        recibido.append(buf, static_cast<std::size_t>(n));
    }
    ::close(s);
    return recibido;
}

Contestacion leer_contestacion(const std::string& crudo)
{
    Contestacion c;
    c.crudo = crudo;
    if (crudo.rfind("HTTP/1.", 0) == 0 && crudo.size() >= 12) {
        c.estado = std::stoi(crudo.substr(9, 3));
    }
    const auto fin = crudo.find("\r\n\r\n");
    if (fin != std::string::npos) {
        c.cabeceras = crudo.substr(0, fin);
        c.cuerpo = crudo.substr(fin + 4);
    }
    c.json = Json::parse(c.cuerpo, nullptr, false);
    return c;
}

std::string peticion_post(const std::string& ruta, const std::string& cuerpo, const std::string& token)
{
    std::string p = "POST " + ruta + " HTTP/1.0\r\nHost: caja\r\nContent-Type: application/json\r\n";
    if (!token.empty()) {
        p += "Authorization: Bearer " + token + "\r\n";
    }
    return p + "Content-Length: " + std::to_string(cuerpo.size()) + "\r\n\r\n" + cuerpo;
}

std::string peticion_get(const std::string& ruta, const std::string& token)
{
    std::string p = "GET " + ruta + " HTTP/1.0\r\nHost: caja\r\n";
    if (!token.empty()) {
        p += "Authorization: Bearer " + token + "\r\n";
    }
    return p + "\r\n";
}

void ServicioTest::SetUp()
{
    PisoTest::SetUp();
    m_srv = std::make_unique<servidor::ServidorRestaurante>(db(), 0);
    m_srv->encender();
}

void ServicioTest::TearDown()
{
    m_srv.reset();
    PisoTest::TearDown();
}

Contestacion ServicioTest::get(const std::string& ruta, const std::string& token)
{
    return leer_contestacion(enviar_crudo(puerto(), peticion_get(ruta, token)));
}

Contestacion ServicioTest::post(const std::string& ruta, const Json& cuerpo, const std::string& token)
{
    return post_texto(ruta, cuerpo.dump(), token);
}

Contestacion ServicioTest::post_texto(const std::string& ruta, const std::string& cuerpo, const std::string& token)
{
    return leer_contestacion(enviar_crudo(puerto(), peticion_post(ruta, cuerpo, token)));
}

std::string ServicioTest::vincular(std::optional<std::int64_t> mesero_id, std::optional<std::int64_t> area_id,
                                   const std::string& nombre)
{
    const Json qr = Json::parse(srv().abrir_vinculacion(mesero_id, area_id));
    const auto r = post("/vincular", Json{{"clave", qr["clave"]}, {"nombre", nombre}});
    EXPECT_EQ(r.estado, 200) << r.crudo;
    return r.json.value("token", "");
}

} // namespace velmora::pruebas
