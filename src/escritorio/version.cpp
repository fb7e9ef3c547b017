#include "escritorio/version.h"

#include "plataforma/red.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <memory>

namespace velmora::version {

namespace {

template <auto F>
struct FreeWith
{
    void operator()(auto* p) const noexcept { F(p); }
};
using CurlPtr = std::unique_ptr<CURL, FreeWith<curl_easy_cleanup>>;
using ListaPtr = std::unique_ptr<curl_slist, FreeWith<curl_slist_free_all>>;

struct Descarga
{
    std::string cuerpo;
    bool demasiado = false;
};

std::size_t al_recibir(char* datos, std::size_t tam, std::size_t n, void* usuario)
{
    auto* d = static_cast<Descarga*>(usuario);
    const std::size_t total = tam * n;
    if (d->cuerpo.size() + total > CUERPO_MAXIMO) {
        d->demasiado = true;
        return 0; // libcurl stops with a write error
    }
    d->cuerpo.append(datos, total);
    return total;
}

Resultado fallo(std::string frase)
{
    DatosDeVersion d;
    d.error = std::move(frase);
    return {false, std::move(d)};
}

bool es_https(const std::string& url)
{
    return url.size() > 8 && url.compare(0, 8, "https://") == 0;
}

} // namespace

namespace detalle {

Resultado leer_catalogo(const std::string& cuerpo, const std::string& id)
{
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(cuerpo);
    } catch (const nlohmann::json::exception&) {
        return fallo(ERROR_NO_SE_ENTIENDE);
    }
    if (!j.is_object() || !j.contains("sistemas") || !j["sistemas"].is_array()) {
        return fallo(ERROR_FORMATO);
    }
    for (const auto& entrada : j["sistemas"]) {
        if (!entrada.is_object()) {
            continue;
        }
        const auto it = entrada.find("id");
        if (it == entrada.end() || !it->is_string() || it->get<std::string>() != id) {
            continue;
        }
        DatosDeVersion d;
        if (const auto v = entrada.find("descargaVersion"); v != entrada.end() && v->is_string()) {
            d.version = v->get<std::string>();
        }
        // Only an HTTPS address is offered as the download; anything else counts as absent.
        if (const auto u = entrada.find("descargaUrl"); u != entrada.end() && u->is_string() &&
                                                         es_https(u->get<std::string>())) {
            d.url = u->get<std::string>();
        } else {
            d.url = PAGINA_DESCARGAS;
        }
        if (const auto p = entrada.find("descargaTamanoMB"); p != entrada.end() && !p->is_null()) {
            d.peso_mb = p->is_string() ? p->get<std::string>() : p->dump();
        }
        return {true, std::move(d)};
    }
    return fallo(ERROR_NO_PUBLICADO);
}

Resultado consultar(const std::string& url, const std::string& id, const AjustesDeConsulta& ajustes)
{
    try {
        plataforma::preparar_red();
        CurlPtr curl(curl_easy_init());
        if (!curl) {
            return fallo(ERROR_SIN_CONEXION);
        }
        CURL* c = curl.get();
        Descarga descarga;
        char error[CURL_ERROR_SIZE] = {};
        ListaPtr cabeceras(curl_slist_append(nullptr, "User-Agent: Tolvera"));
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabeceras.get());
        // HTTPS only, also after a redirect; the certificate is always checked.
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!ajustes.ca_adicional.empty()) {
            curl_easy_setopt(c, CURLOPT_CAINFO, ajustes.ca_adicional.c_str());
        }
        // A stalled peer counts as a time-out: nothing for `espera` seconds ends the query.
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, ajustes.espera);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, ajustes.espera);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, al_recibir);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &descarga);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

        const CURLcode rc = curl_easy_perform(c);
        long codigo = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &codigo);
        if (descarga.demasiado) {
            return fallo(ERROR_NO_SE_ENTIENDE);
        }
        if (rc != CURLE_OK) {
            // Before the head of the final reply arrived, a failure is a failed connection.
            const bool sin_cabeza = descarga.cuerpo.empty() && (codigo == 0 || (codigo >= 300 && codigo < 400));
            switch (rc) {
            case CURLE_COULDNT_CONNECT:
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_RESOLVE_PROXY:
            case CURLE_UNSUPPORTED_PROTOCOL:
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CERTPROBLEM:
            case CURLE_SSL_CACERT_BADFILE:
                return fallo(ERROR_SIN_CONEXION);
            case CURLE_OPERATION_TIMEDOUT:
            case CURLE_RECV_ERROR:
            case CURLE_SEND_ERROR:
            case CURLE_GOT_NOTHING:
                if (sin_cabeza) {
                    return fallo(ERROR_SIN_CONEXION);
                }
                break;
            default:
                break;
            }
            return fallo(error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(rc)));
        }
        if (codigo < 200 || codigo >= 300) {
            return fallo(ERROR_SIN_CONEXION);
        }
        return leer_catalogo(descarga.cuerpo, id);
    } catch (const std::exception& e) {
        return fallo(e.what());
    } catch (...) {
        return fallo(ERROR_SIN_CONEXION);
    }
}

} // namespace detalle

Resultado consultar_ultima_version(const std::string& url, const std::string& id)
{
    return detalle::consultar(url, id, {});
}

std::vector<std::uint64_t> _numeros(const std::string& version)
{
    std::vector<std::uint64_t> numeros;
    std::uint64_t actual = 0;
    constexpr auto tope = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t i = 0; i <= version.size(); ++i) {
        if (i == version.size() || version[i] == '.') {
            numeros.push_back(actual);
            actual = 0;
            continue;
        }
        const char ch = version[i];
        if (ch >= '0' && ch <= '9') {
            const auto cifra = static_cast<std::uint64_t>(ch - '0');
            actual = actual > (tope - cifra) / 10 ? tope : actual * 10 + cifra;
        }
    }
    return numeros;
}

bool hay_version_nueva(const std::string& instalada, const std::string& publicada)
{
    if (publicada.empty()) {
        return false;
    }
    const auto a = _numeros(instalada);
    const auto b = _numeros(publicada);
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace velmora::version
