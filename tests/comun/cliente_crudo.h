#pragma once
// A raw TCP client on 127.0.0.1 that sees exactly the bytes a server writes, none included.
#include <string>

namespace velmora::pruebas {

// A TCP connection to 127.0.0.1:puerto, or -1.
int conectar_crudo(int puerto);
// Sends `bytes` and reads until the server closes; "" when nothing came or it cannot connect.
std::string enviar_crudo(int puerto, const std::string& bytes, int espera_ms = 15000);
// HTTP/1.0 requests as a tablet writes them, with its bearer token when given.
std::string peticion_post(const std::string& ruta, const std::string& cuerpo, const std::string& token = {});
std::string peticion_get(const std::string& ruta, const std::string& token = {});

} // namespace velmora::pruebas
