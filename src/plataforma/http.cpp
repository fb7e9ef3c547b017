/*
 * Sends one blocking HTTP request with libcurl and turns its outcome into a Respuesta, plus
 * helpers that encode form data. enviar sets up a handle whose callbacks work on structs living on
 * its own stack: recibir fills the body up to a limit, vigilar ends a silent transfer, and
 * encabezado announces the start of the answer. The callbacks can only stop the transfer through
 * their return value, so they leave a flag that enviar reads after curl_easy_perform to tell why
 * it stopped. Exceptions end as a Falla with a message.
 */
#include "plataforma/http.h"

#include "plataforma/causas.h"

#include "plataforma/red.h"

#include <curl/curl.h>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <memory>

namespace velmora::http {

namespace {

// Turns a C release function into a stateless deleter, so the handle and the header list are freed
// on every return path of enviar.
template <auto F> struct LiberarCon
{
    void operator()(auto* p) const noexcept { F(p); }
};
using CurlPtr = std::unique_ptr<CURL, LiberarCon<curl_easy_cleanup>>;
using ListaPtr = std::unique_ptr<curl_slist, LiberarCon<curl_slist_free_all>>;

struct Recepcion
{
    std::string* destino;
    // Largest body accepted, in bytes; a body of exactly this size still passes.
    std::size_t tope;
    bool excedida = false;
};

// Watches the transfer: once connected, no byte in either direction for `espera` seconds ends it.
// (libcurl's own low-speed limit measures an average and lets a silent peer run well past it.)
struct Vigia
{
    CURL* h;
    bool https;
    std::chrono::seconds espera;
    bool conectado = false;
    // Starts at -1, a total no transfer can have, so the first look after connecting counts as
    // movement.
    curl_off_t visto = -1;
    std::chrono::steady_clock::time_point ultimo = std::chrono::steady_clock::now();
    bool agotado = false;
};

int vigilar(void* usuario, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    auto* v = static_cast<Vigia*>(usuario);
    const auto ahora = std::chrono::steady_clock::now();
    // The silence clock starts once the connection is ready, which for https means after the TLS
    // handshake, so a slow handshake is not charged to the reading wait.
    if (!v->conectado) {
        curl_off_t t = 0;
        curl_easy_getinfo(v->h, v->https ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T, &t);
        if (t <= 0) {
            return 0; // still connecting: CURLOPT_CONNECTTIMEOUT bounds that
        }
        v->conectado = true;
        v->ultimo = ahora;
    }
    // Both directions are added up, so a long upload keeps the transfer alive while nothing is
    // being received. With a wait of 20 s, a total stuck at 5000 bytes for 20 s ends it; one more
    // byte restarts the count.
    if (dlnow + ulnow != v->visto) {
        v->visto = dlnow + ulnow;
        v->ultimo = ahora;
        return 0;
    }
    if (ahora - v->ultimo >= v->espera) {
        v->agotado = true;
        // Any nonzero value makes libcurl abort; agotado is what later separates this from other
        // aborts.
        return 1;
    }
    return 0;
}

std::size_t recibir(char* datos, std::size_t tam, std::size_t n, void* usuario)
{
    auto* r = static_cast<Recepcion*>(usuario);
    const std::size_t total = tam * n;
    // Checked before appending, so the body never grows past the limit: with a limit of 10 and 8
    // bytes held, a piece of 3 is refused whole and the 8 stay.
    if (r->destino->size() + total > r->tope) {
        r->excedida = true;
        return 0; // aborts the transfer
    }
    r->destino->append(datos, total);
    return total;
}

struct Inicio
{
    const std::function<void()>* aviso;
    bool avisado = false;
};

std::size_t encabezado(char*, std::size_t tam, std::size_t n, void* usuario)
{
    auto* i = static_cast<Inicio*>(usuario);
    // libcurl calls this for each header line, so the flag limits the notice to the first one.
    if (!i->avisado) {
        i->avisado = true;
        try {
            (*i->aviso)();
        } catch (...) {
            // Nothing may cross libcurl's C frames; the transfer goes on.
        }
    }
    return tam * n;
}

// Lists the errors that mean no usable connection was made. enviar consults it only when
// r.conectado is false, and treats a time-out in that state the same way.
bool es_de_conexion(CURLcode c)
{
    switch (c) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return true;
    default:
        return false;
    }
}

} // namespace

std::chrono::milliseconds plazo_por_omision(long espera_conexion, long espera_lectura)
{
    // Three waits: room for a slow but steady reply, never an endless one.
    return std::chrono::seconds(3 * std::max({espera_conexion, espera_lectura, 1L}));
}

std::string frase_tiempo_agotado(std::chrono::milliseconds espera)
{
    // Rounds up so a short limit is never shown as 0 seconds: 1500 ms gives 2, 60000 ms gives 60.
    const auto segundos = (espera.count() + 999) / 1000;
    return "Se agotó el tiempo de espera: la respuesta no llegó en " + std::to_string(segundos) +
           " segundos.";
}

Respuesta enviar(const Peticion& p)
{
    Respuesta r;
    try {
        plataforma::preparar_red();
        CurlPtr curl(curl_easy_init());
        if (!curl) {
            r.falla = Falla::otra;
            r.mensaje = "no se pudo preparar la conexión";
            return r;
        }
        CURL* h = curl.get();
        char error[CURL_ERROR_SIZE] = {};
        Recepcion recepcion{&r.cuerpo, p.tope_respuesta};
        curl_easy_setopt(h, CURLOPT_URL, p.url.c_str());
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
        // Keeps libcurl from using signals for its time-outs, which would be process-wide while
        // requests may run on several threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, p.solo_https ? "https" : "https,http");
        // A redirect may lead to https only, even when the first address was allowed to be http.
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, p.redirecciones > 0 ? 1L : 0L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, p.redirecciones);
        if (!p.autoridad.empty()) {
            curl_easy_setopt(h, CURLOPT_CAINFO, p.autoridad.c_str());
        }
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, p.espera_conexion);
        // With the usual waits of 20 and 20 seconds this is 60 s. The floor of 1 in the default
        // keeps two zero waits from giving 0, which libcurl reads as no limit at all.
        const auto plazo = p.plazo_total.value_or(plazo_por_omision(p.espera_conexion, p.espera_lectura));
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(plazo.count()));
        const bool es_https = p.url.rfind("https:", 0) == 0;
        Vigia vigia{h, es_https, std::chrono::seconds(p.espera_lectura)};
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &vigilar);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &vigia);
        // Progress calls are off by default in libcurl; without this line vigilar would not run.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &recibir);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &recepcion);
        Inicio inicio{&p.al_empezar_respuesta};
        if (p.al_empezar_respuesta) {
            curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &encabezado);
            curl_easy_setopt(h, CURLOPT_HEADERDATA, &inicio);
        }

        ListaPtr lista;
        for (const auto& [nombre, valor] : p.encabezados) {
            const std::string linea = nombre + ": " + valor;
            curl_slist* nueva = curl_slist_append(lista.get(), linea.c_str());
            if (!nueva) {
                r.falla = Falla::otra;
                r.mensaje = "no se pudo preparar la petición";
                return r;
            }
            // curl_slist_append returns the head of the same list once it has an element, so
            // ownership is let go first; a plain reset would free the list just extended. When the
            // append fails, lista still owns the earlier lines.
            lista.release();
            lista.reset(nueva);
        }
        // No "Expect: 100-continue" round trip for the small bodies sent here.
        if (curl_slist* nueva = curl_slist_append(lista.get(), "Expect:")) {
            lista.release();
            lista.reset(nueva);
        }
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, lista.get());

        const std::string sin_cuerpo;
        // Bound by reference because libcurl does not copy POSTFIELDS: the text must stay in place
        // until the transfer ends.
        const std::string& cuerpo = p.cuerpo ? *p.cuerpo : sin_cuerpo;
        if (p.metodo == "POST") {
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, cuerpo.c_str());
            // The explicit size lets a body contain zero bytes, and an empty one is sent as a POST
            // of length 0.
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(cuerpo.size()));
        } else {
            // Every method other than "POST" goes out as a GET, and its body is not sent.
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        }
        const CURLcode c = curl_easy_perform(h);
        curl_off_t conexion = 0, tls = 0;
        curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &conexion);
        curl_easy_getinfo(h, CURLINFO_APPCONNECT_TIME_T, &tls);
        // For https a finished TLS handshake is required. A rejected certificate leaves tls at 0
        // even though TCP connected, and so ends as sin_conexion.
        r.conectado = es_https ? tls > 0 : conexion > 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.estado);
        // A status such as 404 or 500 also comes through here with Falla::ninguna; callers must
        // look at estado.
        if (c == CURLE_OK) {
            return r;
        }
        r.mensaje = causas::de_curl(c, error[0] ? std::string(error) : std::string(curl_easy_strerror(c)));
        // The order of these cases matters: our own callbacks' stops are seen by libcurl as
        // generic errors on a live connection, so unless their flags are tested before the last
        // r.conectado case they would be reported as cortada.
        if (vigia.agotado) {
            r.falla = Falla::tiempo_agotado;
            r.mensaje = frase_tiempo_agotado(std::chrono::seconds(p.espera_lectura));
        } else if (c == CURLE_OPERATION_TIMEDOUT && r.conectado) {
            // The whole call's deadline: a live but slow peer is a time-out all the same.
            r.falla = Falla::tiempo_agotado;
            r.mensaje = frase_tiempo_agotado(plazo);
        } else if (recepcion.excedida) {
            r.excedida = true;
            r.falla = Falla::otra;
            r.mensaje = "la respuesta es demasiado grande";
        } else if (c == CURLE_TOO_MANY_REDIRECTS) {
            r.falla = Falla::otra; // answered, but in circles
        } else if (!r.conectado && (es_de_conexion(c) || c == CURLE_OPERATION_TIMEDOUT)) {
            r.falla = Falla::sin_conexion;
        } else if (r.conectado) {
            r.falla = Falla::cortada;
        } else {
            r.falla = Falla::otra;
        }
        return r;
    } catch (const std::exception& e) {
        r.falla = Falla::otra;
        r.mensaje = e.what();
        return r;
    } catch (...) {
        r.falla = Falla::otra;
        r.mensaje = "error desconocido";
        return r;
    }
}

// Works on the UTF-8 bytes: "a b&ñ" becomes "a%20b%26%C3%B1".
std::string codificar(const std::string& texto)
{
    const QByteArray b =
        QUrl::toPercentEncoding(QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())));
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

std::string formulario(const std::vector<std::pair<std::string, std::string>>& pares)
{
    std::string s;
    // Runs after encoding, when a real plus sign is already "%2B" and a typed "%20" is "%2520", so
    // neither can be mistaken for a space.
    auto mas = [](std::string t) {
        std::string out;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t.compare(i, 3, "%20") == 0) {
                out += '+';
                i += 2;
            } else {
                out += t[i];
            }
        }
        return out;
    };
    // Pairs keep their order and empty values stay: ("a", "1 2") and ("b", "") give "a=1+2&b=".
    for (const auto& [k, v] : pares) {
        if (!s.empty()) {
            s += '&';
        }
        s += mas(codificar(k));
        s += '=';
        s += mas(codificar(v));
    }
    return s;
}

} // namespace velmora::http
