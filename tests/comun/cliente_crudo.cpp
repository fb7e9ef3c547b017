/*
 * Opens plain sockets to loopback, pushes raw bytes through them and collects the reply with no
 * HTTP library in between. enviar_crudo() connects through conectar_crudo(), sends, then reads
 * until the peer closes or time runs out. The two request builders only make text for it to send.
 */
#include "comun/cliente_crudo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace velmora::pruebas {

int conectar_crudo(int puerto)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_port = htons(static_cast<uint16_t>(puerto));
    inet_pton(AF_INET, "127.0.0.1", &dir.sin_addr);
    if (::connect(s, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

std::string enviar_crudo(int puerto, const std::string& bytes, int espera_ms)
{
    const int s = conectar_crudo(puerto);
    if (s < 0) {
        return {};
    }
    std::size_t enviados = 0;
    while (enviados < bytes.size()) {
        // send() may accept only part of the data, so the offset advances by what it took.
        // MSG_NOSIGNAL makes a write to a closed peer fail instead of raising SIGPIPE, which would
        // kill the test process.
        const ssize_t n = ::send(s, bytes.data() + enviados, bytes.size() - enviados, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        enviados += static_cast<std::size_t>(n);
    }
    std::string recibido;
    // One deadline covers the whole reading, not each chunk: with 15000 ms and 4000 already spent,
    // the next poll() waits at most 11000. On timeout the bytes read so far are still returned.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(espera_ms);
    char buf[8192];
    for (;;) {
        const auto resta =
            std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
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

std::string peticion_post(const std::string& ruta, const std::string& cuerpo, const std::string& token)
{
    std::string p = "POST " + ruta + " HTTP/1.0\r\nHost: caja\r\nContent-Type: application/json\r\n";
    if (!token.empty()) {
        p += "Authorization: Bearer " + token + "\r\n";
    }
    // The length counts bytes, not letters: a body of one UTF-8 "ñ" gives 2.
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

} // namespace velmora::pruebas
