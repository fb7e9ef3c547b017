/*
 * Makes a throwaway certificate authority and a server certificate with OpenSSL, writes them as
 * PEM files and serves HTTPS with them. The constructor does all the certificate work and builds
 * the server, but opens no port, which leaves room to register handlers before iniciar(). That
 * call binds and starts the thread, and detener() ends it. Any failed step goes through exigir(),
 * which throws with the name of the step.
 */
#include "comun/servidor_https_prueba.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace velmora::pruebas {

namespace {

// A deleter that carries the OpenSSL free function in its type, so the pointers below release
// their objects even when exigir() throws halfway.
template <auto F> struct FreeWith
{
    void operator()(auto* p) const noexcept { F(p); }
};
using ClavePtr = std::unique_ptr<EVP_PKEY, FreeWith<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, FreeWith<X509_free>>;

void exigir(bool ok, const char* que)
{
    if (!ok) {
        throw std::runtime_error(std::string("certificado de prueba: ") + que);
    }
}

ClavePtr nueva_clave()
{
    ClavePtr k(EVP_EC_gen("P-256"));
    exigir(k != nullptr, "clave");
    return k;
}

void extension(X509* cert, X509* emisor, int nid, const char* valor)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context tells OpenSSL which certificate is the issuer and which the subject, for
    // extensions whose value depends on them.
    X509V3_set_ctx(&ctx, emisor, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    exigir(ext != nullptr, "extensión");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext() stores a copy, so this one still has to be freed here.
    X509_EXTENSION_free(ext);
}

// A certificate for `nombre` with `clave`, signed by `firma` (itself when emisor is null).
CertPtr nuevo_certificado(EVP_PKEY* clave, const char* nombre, X509* emisor, EVP_PKEY* firma, bool es_ca,
                          long serie)
{
    CertPtr cert(X509_new());
    exigir(cert != nullptr, "X509_new");
    // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serie);
    // Validity starts an hour in the past, so a small clock difference does not make the
    // certificate "not yet valid", and ends two days ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * 2);
    X509_set_pubkey(cert.get(), clave);
    X509_NAME* sujeto = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(sujeto, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(nombre), -1,
                               -1, 0);
    // The subject must be filled in by now: a self-signed certificate copies its issuer name from
    // its own subject.
    X509* firmante = emisor ? emisor : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(firmante));
    if (es_ca) {
        extension(cert.get(), firmante, NID_basic_constraints, "critical,CA:TRUE");
        extension(cert.get(), firmante, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        extension(cert.get(), firmante, NID_basic_constraints, "critical,CA:FALSE");
        extension(cert.get(), firmante, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        extension(cert.get(), firmante, NID_ext_key_usage, "serverAuth");
    }
    // Signing comes last because the signature covers all the fields and extensions set above.
    exigir(X509_sign(cert.get(), firma, EVP_sha256()) > 0, "firma");
    return cert;
}

void escribir(const std::string& ruta, X509* cert, EVP_PKEY* clave)
{
    FILE* f = std::fopen(ruta.c_str(), "wb");
    exigir(f != nullptr, "archivo");
    // Writes the certificate if there is one, otherwise the key, without a passphrase. The result
    // is kept so that the file is closed before a failure throws.
    bool ok = cert ? PEM_write_X509(f, cert) == 1
                   : PEM_write_PrivateKey(f, clave, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    exigir(ok, "PEM");
}

} // namespace

ServidorHttpsPrueba::ServidorHttpsPrueba(Certificado certificado)
    : m_dir(std::make_unique<QTemporaryDir>())
{
    exigir(m_dir->isValid(), "carpeta temporal");
    const std::string carpeta = m_dir->path().toStdString();
    m_ca_pem = carpeta + "/ca.pem";
    const std::string cert_pem = carpeta + "/servidor.pem";
    const std::string clave_pem = carpeta + "/servidor.key";

    auto clave_ca = nueva_clave();
    auto ca = nuevo_certificado(clave_ca.get(), "Velmora CA de prueba", nullptr, clave_ca.get(), true, 1);
    escribir(m_ca_pem, ca.get(), nullptr);

    auto clave = nueva_clave();
    // Serials 1 and 2 differ because both certificates carry the same issuer name. The self-signed
    // one is signed with its own key, so a client that trusts only ca_pem() has no chain to it and
    // should refuse it.
    CertPtr cert = certificado == Certificado::firmado_por_la_ca
                       ? nuevo_certificado(clave.get(), "127.0.0.1", ca.get(), clave_ca.get(), false, 2)
                       : nuevo_certificado(clave.get(), "127.0.0.1", nullptr, clave.get(), false, 3);
    escribir(cert_pem, cert.get(), nullptr);
    escribir(clave_pem, nullptr, clave.get());

    m_servidor = std::make_unique<httplib::SSLServer>(cert_pem.c_str(), clave_pem.c_str());
    exigir(m_servidor->is_valid(), "servidor");
}

ServidorHttpsPrueba::~ServidorHttpsPrueba() { detener(); }

void ServidorHttpsPrueba::iniciar()
{
    m_puerto = m_servidor->bind_to_any_port("127.0.0.1");
    exigir(m_puerto > 0, "puerto");
    m_hilo = std::thread([this] { m_servidor->listen_after_bind(); });
    // The wait is bounded: 500 rounds of 2 ms, about one second.
    for (int i = 0; i < 500 && !m_servidor->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ServidorHttpsPrueba::detener()
{
    if (m_servidor) {
        // listen_after_bind() returns only once the server is stopped, so stop() has to come
        // before the join.
        m_servidor->stop();
    }
    if (m_hilo.joinable()) {
        m_hilo.join();
    }
}

std::string ServidorHttpsPrueba::url(const std::string& ruta) const
{
    return "https://127.0.0.1:" + std::to_string(m_puerto) + ruta;
}

} // namespace velmora::pruebas
