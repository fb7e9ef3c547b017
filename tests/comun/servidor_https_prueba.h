#pragma once
// A real HTTPS server on 127.0.0.1 for tests of the outside-service clients, with a certificate
// authority made when the test runs: clients trust ca_pem() and check the server's name as
// they would in production. Each server takes a free port, so tests may run in parallel.
//
// Register the handlers on servidor() before iniciar(); they run on the server's threads.
#include <httplib.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <thread>

namespace velmora::pruebas {

class ServidorHttpsPrueba
{
  public:
    enum class Certificado {
        firmado_por_la_ca, // signed by the test CA, for 127.0.0.1 and localhost
        autofirmado,       // a certificate of its own that no CA vouches for
    };

    explicit ServidorHttpsPrueba(Certificado certificado = Certificado::firmado_por_la_ca);
    ~ServidorHttpsPrueba();
    ServidorHttpsPrueba(const ServidorHttpsPrueba&) = delete;
    ServidorHttpsPrueba& operator=(const ServidorHttpsPrueba&) = delete;

    httplib::SSLServer& servidor() { return *m_servidor; }
    // Binds a free port and serves on a thread of its own; returns once it accepts.
    void iniciar();
    // Stops and joins; the destructor does it too.
    void detener();

    int puerto() const { return m_puerto; }
    // "https://127.0.0.1:<port>" + ruta.
    std::string url(const std::string& ruta = "/") const;
    // The PEM file of the test CA, for the client's trust list.
    std::string ca_pem() const { return m_ca_pem; }

  private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::string m_ca_pem;
    std::unique_ptr<httplib::SSLServer> m_servidor;
    std::thread m_hilo;
    int m_puerto = 0;
};

} // namespace velmora::pruebas
