/*
 * Sends one e-mail over SMTP with libcurl, or just tries the login, and hands back either outcome
 * as a flag and a sentence instead of an exception. Both public operations go through the same
 * steps: preparar checks the JSON settings and loads them into a curl handle, conversar runs the
 * exchange and times it, and falla_de turns a curl error into words. The helpers throw Falla with
 * the end of a sentence, and the catch blocks put the operation's prefix in front of it.
 * enviar_correo also builds the envelope, the headers and the MIME parts, which have to stay alive
 * until the exchange is over. The state shared between calls is the pair of test settings behind
 * one mutex, which preparar reads for each new connection.
 */
#include "documentos/correo.h"

#include "datos/database_comun.h"
#include "datos/reloj.h"
#include "plataforma/causas.h"
#include "plataforma/http.h"
#include "plataforma/red.h"

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>

#include <curl/curl.h>

#include <charconv>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace velmora {

namespace {

// The cleanup function is a template argument, so the deleter holds no state and the three pointer
// types below stay the size of a raw pointer. unique_ptr skips the deleter when it holds null.
template <auto F> struct LiberarCon
{
    void operator()(auto* p) const noexcept { F(p); }
};
using CurlPtr = std::unique_ptr<CURL, LiberarCon<curl_easy_cleanup>>;
using ListaPtr = std::unique_ptr<curl_slist, LiberarCon<curl_slist_free_all>>;
using MimePtr = std::unique_ptr<curl_mime, LiberarCon<curl_mime_free>>;

// Guards the two settings below; the setters and the readers all lock it, since a send may run on
// another thread.
std::mutex g_candado_pruebas;
std::optional<std::string> g_ca_de_pruebas;
std::optional<std::chrono::milliseconds> g_plazo_de_pruebas;

// Returns a copy made under the lock, so the caller can use the path after a setter has replaced
// the original.
std::optional<std::string> ca_de_pruebas()
{
    std::lock_guard<std::mutex> g(g_candado_pruebas);
    return g_ca_de_pruebas;
}

// The deadline for a whole conversation in milliseconds: the test value when one is set, else the
// one http derives from the step time-out.
std::chrono::milliseconds plazo_de(int segundos)
{
    std::lock_guard<std::mutex> g(g_candado_pruebas);
    return g_plazo_de_pruebas.value_or(http::plazo_por_omision(segundos, segundos));
}

// A failure with the sentence that follows "No se pudo ...: ".
class Falla : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// Text that passes here cannot add a line of its own to an SMTP command or a mail header. The loop
// variable is unsigned because with a signed char the bytes of a UTF-8 letter such as "ñ" would be
// negative, compare below 0x20 and be refused.
bool tiene_salto_o_control(std::string_view s)
{
    for (const unsigned char c : s) {
        if (c < 0x20 || c == 0x7f) {
            return true;
        }
    }
    return false;
}

bool es_ascii(std::string_view s)
{
    for (const unsigned char c : s) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

// A missing key throws, while a key holding null gives an empty text. The callers decide what
// empty means: host and user refuse it, the sender's name accepts it.
std::string texto_de(const nlohmann::json& config, const char* clave)
{
    if (!config.is_object() || !config.contains(clave)) {
        throw Falla(std::string("falta el dato «") + clave + "» en la configuración de correo.");
    }
    const auto& v = config.at(clave);
    if (v.is_null()) {
        return {};
    }
    if (!v.is_string()) {
        throw Falla(std::string("el dato «") + clave + "» de la configuración de correo no es un texto.");
    }
    return v.get<std::string>();
}

long puerto_de(const nlohmann::json& config)
{
    if (!config.is_object() || !config.contains("puerto")) {
        throw Falla("falta el dato «puerto» en la configuración de correo.");
    }
    const auto& v = config.at("puerto");
    // Starts outside the valid range so that a value no branch converts, such as a boolean or
    // null, is refused by the range check at the end.
    long puerto = -1;
    if (v.is_number_integer()) {
        puerto = v.get<long>();
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        // Accepts a float with no fraction: 587.0 becomes 587, while 587.5 leaves puerto at -1 and
        // fails the range check.
        if (d == static_cast<double>(static_cast<long>(d))) {
            puerto = static_cast<long>(d);
        }
    } else if (v.is_string()) {
        std::string s = v.get<std::string>();
        const auto a = s.find_first_not_of(" \t");
        const auto b = s.find_last_not_of(" \t");
        s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
        // from_chars stops at the first character that is not a digit, so the end pointer has to
        // be compared too: " 587 " is trimmed and gives 587, while "58x" parses 58 but stops
        // before the "x" and throws.
        const auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), puerto);
        if (ec != std::errc() || fin != s.data() + s.size() || s.empty()) {
            throw Falla("el puerto «" + v.get<std::string>() + "» no es un número.");
        }
    }
    if (puerto < 1 || puerto > 65535) {
        throw Falla("el puerto debe ser un número del 1 al 65535.");
    }
    return puerto;
}

// Encryption is turned off just by an explicit false or a numeric 0. A text falls through to true,
// even the text "false".
bool usar_tls(const nlohmann::json& config)
{
    if (!config.is_object() || !config.contains("usar_tls") || config.at("usar_tls").is_null()) {
        return true;
    }
    const auto& v = config.at("usar_tls");
    if (v.is_boolean()) {
        return v.get<bool>();
    }
    if (v.is_number()) {
        return v.get<double>() != 0;
    }
    // Anything unclear keeps the connection encrypted.
    return true;
}

// Only a host name, an IPv4 address or a bracketed IPv6 address goes into the URL.
std::string host_de(const nlohmann::json& config)
{
    std::string host = texto_de(config, "host");
    // The pattern leaves no room for "/", "@" or a port, so the host cannot change the other parts
    // of the URL that preparar builds. A colon is accepted just inside brackets. The object is
    // static so that the pattern is compiled once.
    static const QRegularExpression valido(
        QStringLiteral("^([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*"
                       "$|^\\[[0-9A-Fa-f:.]+\\]$"));
    const QString h = QString::fromStdString(host).trimmed();
    if (h.isEmpty()) {
        throw Falla("falta el servidor de correo en la configuración.");
    }
    if (!valido.match(h).hasMatch()) {
        throw Falla("el servidor de correo «" + h.toStdString() + "» no es un nombre válido.");
    }
    return h.toStdString();
}

// libcurl keeps a raw pointer to the error array, so a Conexion must stay where it is once
// prepared; that is why it is passed by reference. segundos and plazo are kept for falla_de, which
// needs both limits to explain a time-out.
struct Conexion
{
    CurlPtr curl;
    char error[CURL_ERROR_SIZE] = {};
    int segundos = 0;
    std::chrono::milliseconds plazo{0};
};

// The connection shared by the send and the test: host, port, TLS policy, login, time-outs.
void preparar(Conexion& c, const nlohmann::json& config, std::string_view contrasena, int segundos)
{
    plataforma::preparar_red();
    const std::string host = host_de(config);
    const long puerto = puerto_de(config);
    std::string usuario = QString::fromStdString(texto_de(config, "usuario")).trimmed().toStdString();
    if (usuario.empty()) {
        throw Falla("falta el usuario en la configuración de correo.");
    }
    // Checked before any curl handle exists; both values go into the login exchange.
    if (tiene_salto_o_control(usuario) || tiene_salto_o_control(contrasena)) {
        throw Falla("el usuario o la contraseña tienen caracteres no permitidos.");
    }
    c.curl.reset(curl_easy_init());
    if (!c.curl) {
        throw Falla("no se pudo preparar la conexión.");
    }
    CURL* h = c.curl.get();
    // The scheme is plain smtp even with TLS on: the connection opens in clear and CURLOPT_USE_SSL
    // below makes libcurl upgrade it with STARTTLS. libcurl copies string options, so url and the
    // other local strings may end with this function.
    const std::string url = "smtp://" + host + ":" + std::to_string(puerto);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, c.error);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp");
    // Keeps libcurl from using signals for its time-outs, which would not suit a program that
    // sends from worker threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // The password must never reach a log.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(segundos));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(segundos));
    // Together with the next option, aborts when the transfer stays below one byte per second for
    // segundos seconds.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(segundos));
    // Each step has its time-out; the whole conversation has its deadline too, so a server that
    // trickles its replies cannot hold the send for ever.
    c.segundos = segundos;
    c.plazo = plazo_de(segundos);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(c.plazo.count()));
    if (usar_tls(config)) {
        // CURLUSESSL_ALL makes the exchange fail when the server offers no STARTTLS; the "try"
        // level would go on in clear and send the password that way.
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (const auto ca = ca_de_pruebas()) {
            curl_easy_setopt(h, CURLOPT_CAINFO, ca->c_str());
        }
    } else {
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
    }
    // A string_view need not end in a null byte, and curl_easy_setopt reads a C string, hence this
    // copy.
    const std::string clave(contrasena);
    curl_easy_setopt(h, CURLOPT_USERNAME, usuario.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, clave.c_str()); // libcurl keeps its own copy
}

// One conversation with the server, timed so a time-out can say which limit it reached.
CURLcode conversar(Conexion& c, std::chrono::milliseconds& duracion)
{
    // The steady clock does not jump when the system time is changed, so the length can be
    // compared with the limits in falla_de.
    const auto inicio = std::chrono::steady_clock::now();
    const CURLcode r = curl_easy_perform(c.curl.get());
    duracion =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio);
    return r;
}

// curl reports the same code whichever limit ran out, so the measured length decides. With a step
// limit of 20 s and, say, a deadline of 60 s, a failure after 21 s is 1 s from the first and 39 s
// from the second, so the sentence names 20 s. A tie goes to the step limit.
std::string falla_de(CURLcode codigo, const Conexion& c, std::chrono::milliseconds duracion)
{
    if (codigo == CURLE_OPERATION_TIMEDOUT) {
        // Whichever limit the conversation's length lies nearer to is the one it reached.
        const std::chrono::milliseconds paso = std::chrono::seconds(c.segundos);
        const auto lejos = [&](std::chrono::milliseconds limite) {
            return std::chrono::abs(duracion - limite);
        };
        return http::frase_tiempo_agotado(lejos(c.plazo) < lejos(paso) ? c.plazo : paso);
    }
    const char* buffer = c.error;
    // The buffer holds the more specific text, but libcurl may leave it empty; the generic text
    // for the code then takes its place.
    std::string t = buffer && *buffer ? std::string(buffer) : std::string(curl_easy_strerror(codigo));
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) {
        t.pop_back();
    }
    // The other failures here end with a period; a known cause's Spanish words do too.
    if (causas::frase_curl(codigo)) {
        return causas::de_curl(codigo, t) + ".";
    }
    return t;
}

// The sender's display name in the quoted form of RFC 5322, or encoded when it is not ASCII.
std::string nombre_visible(std::string_view nombre)
{
    if (!es_ascii(nombre)) {
        return codificar_encabezado(nombre);
    }
    // Quotes and backslashes get a backslash in front, or they would end the quoted form early:
    // Ana "Sol" becomes "Ana \"Sol\"". Control characters are not handled here; enviar_correo
    // refuses them first.
    std::string r = "\"";
    for (const char c : nombre) {
        if (c == '"' || c == '\\') {
            r += '\\';
        }
        r += c;
    }
    return r + "\"";
}

// The Date header's value: now by the program's clock, in the form RFC 5322 reads.
std::string fecha_rfc5322() { return reloj::ahora().toString(Qt::RFC2822Date).toStdString(); }

} // namespace

bool es_destinatario_valido(std::string_view destinatario)
{
    if (destinatario.empty() || tiene_salto_o_control(destinatario)) {
        return false;
    }
    for (const char c : destinatario) {
        if (c == ' ' || c == ',' || c == ';' || c == '<' || c == '>') {
            return false;
        }
    }
    // The "@" needs text on both sides and may appear once: "a@b" passes, while "@b", "a@" and
    // "a@b@c" do not. Angle brackets are refused above because enviar_correo wraps the address in
    // its own pair.
    const auto arroba = destinatario.find('@');
    return arroba != std::string_view::npos && arroba > 0 && arroba + 1 < destinatario.size() &&
           destinatario.find('@', arroba + 1) == std::string_view::npos;
}

std::string nombre_seguro(std::string_view nombre)
{
    std::string r;
    r.reserve(nombre.size());
    for (const char c : nombre) {
        // Replaces byte for byte, so the length stays the same and the bytes of UTF-8 letters pass
        // unchanged: "a/ñ.pdf" gives "a_ñ.pdf". Without the unsigned cast those bytes could count
        // as control characters.
        const auto u = static_cast<unsigned char>(c);
        r += (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) ? '_' : c;
    }
    return r;
}

// ASCII text comes back unchanged, line breaks included, so a caller has to refuse control
// characters first, as enviar_correo does for the subject and the sender's name.
std::string codificar_encabezado(std::string_view texto)
{
    if (es_ascii(texto)) {
        return std::string(texto);
    }
    // Encoded words stay within 75 characters: 45 bytes of text give 60 of Base64, and a word
    // never splits a UTF-8 sequence.
    std::string r;
    std::size_t i = 0;
    while (i < texto.size()) {
        std::size_t fin = std::min(texto.size(), i + 45);
        // A byte of the form 10xxxxxx continues a character, so a cut in front of it moves back.
        // If an "ñ" takes bytes 44 and 45, the cut at 45 becomes 44 and the whole letter opens the
        // next word.
        while (fin < texto.size() && (static_cast<unsigned char>(texto[fin]) & 0xC0) == 0x80) {
            --fin;
        }
        const QByteArray trozo(texto.data() + i, static_cast<qsizetype>(fin - i));
        if (!r.empty()) {
            // A line break followed by a space folds the header: the next word still belongs to
            // it, and readers drop the gap between two adjacent encoded words.
            r += "\r\n ";
        }
        r += "=?UTF-8?B?" + trozo.toBase64().toStdString() + "?=";
        i = fin;
    }
    return r;
}

void _fijar_autoridad_de_pruebas(const std::optional<std::string>& archivo_ca)
{
    std::lock_guard<std::mutex> g(g_candado_pruebas);
    g_ca_de_pruebas = archivo_ca;
}

// Takes effect at the next preparar; a conversation already prepared keeps the deadline it was
// given.
void _fijar_plazo_de_pruebas(const std::optional<std::chrono::milliseconds>& plazo)
{
    std::lock_guard<std::mutex> g(g_candado_pruebas);
    g_plazo_de_pruebas = plazo;
}

ResultadoEnvio enviar_correo(const nlohmann::json& config, std::string_view destinatario,
                             std::string_view asunto, std::string_view cuerpo,
                             const std::optional<std::string>& adjunto, std::string_view nombre_adjunto)
{
    const std::string prefijo = "No se pudo enviar el correo: ";
    try {
        const std::string para = recortar(destinatario);
        if (!es_destinatario_valido(para)) {
            throw Falla("el destinatario no es una sola dirección de correo válida.");
        }
        if (tiene_salto_o_control(asunto) || tiene_salto_o_control(nombre_adjunto)) {
            throw Falla("el asunto o el nombre del archivo tienen saltos de línea.");
        }
        // A password that is present but not a text counts as empty, while a missing key stops the
        // send just below.
        const std::string clave =
            config.is_object() && config.contains("contrasena") && config.at("contrasena").is_string()
                ? config.at("contrasena").get<std::string>()
                : std::string();
        if (!config.is_object() || !config.contains("contrasena")) {
            throw Falla("falta el dato «contrasena» en la configuración de correo.");
        }
        // Declared before the lists and the MIME tree, so these are freed first and the handle
        // last when the block ends, also when a Falla leaves it early.
        Conexion c;
        preparar(c, config, clave, SEGUNDOS_ENVIO_CORREO);
        CURL* h = c.curl.get();
        const std::string usuario =
            QString::fromStdString(texto_de(config, "usuario")).trimmed().toStdString();
        // The login doubles as the sender's address in the envelope and in From, so a bare user
        // name is refused here, although probar_conexion accepts one.
        if (!es_destinatario_valido(usuario)) {
            throw Falla("el usuario de la configuración no es una dirección de correo válida.");
        }
        const std::string remitente =
            config.contains("remitente") ? recortar(texto_de(config, "remitente")) : "";
        if (tiene_salto_o_control(remitente)) {
            throw Falla("el nombre del remitente tiene saltos de línea.");
        }

        const std::string desde = "<" + usuario + ">";
        curl_easy_setopt(h, CURLOPT_MAIL_FROM, desde.c_str());
        // The envelope recipient, which decides the delivery; the To header further down is just
        // what the reader sees. libcurl does not copy this list, so rcpt must outlive the
        // exchange.
        ListaPtr rcpt(curl_slist_append(nullptr, ("<" + para + ">").c_str()));
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());

        ListaPtr encabezados;
        auto agregar = [&](const std::string& linea) {
            // curl_slist_append returns the head of the list, the same pointer as before once the
            // list has an entry, or null with the old list intact. Hence the order: check first,
            // so that a throw still frees the old list, then release before reset, since reset
            // alone would free the list it has just been given.
            curl_slist* nueva = curl_slist_append(encabezados.get(), linea.c_str());
            if (!nueva) {
                throw Falla("no hay memoria para armar el mensaje.");
            }
            encabezados.release();
            encabezados.reset(nueva);
        };
        agregar("Date: " + fecha_rfc5322());
        agregar("From: " + (remitente.empty() ? usuario : nombre_visible(remitente) + " <" + usuario + ">"));
        agregar("To: <" + para + ">");
        agregar("Subject: " + codificar_encabezado(asunto));
        agregar("Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() +
                "@velmora>");
        agregar("MIME-Version: 1.0");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, encabezados.get());

        MimePtr mime(curl_mime_init(h));
        curl_mimepart* texto = curl_mime_addpart(mime.get());
        const std::string cuerpo_s(cuerpo);
        // Passing the size lets the data hold null bytes, which matters for the PDF below.
        // curl_mime_data copies what it is given.
        curl_mime_data(texto, cuerpo_s.data(), cuerpo_s.size());
        curl_mime_type(texto, "text/plain; charset=UTF-8");
        // Quoted-printable keeps the encoded lines short and in ASCII, so accented text passes
        // through servers that accept just 7-bit mail.
        curl_mime_encoder(texto, "quoted-printable");
        if (adjunto) {
            const std::string nombre = nombre_adjunto.empty() ? std::string(NOMBRE_ADJUNTO_POR_OMISION)
                                                              : nombre_seguro(nombre_adjunto);
            curl_mimepart* pdf = curl_mime_addpart(mime.get());
            curl_mime_data(pdf, adjunto->data(), adjunto->size());
            curl_mime_type(pdf, "application/pdf");
            curl_mime_filename(pdf, nombre.c_str());
            curl_mime_encoder(pdf, "base64");
        }
        curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());

        // From here the handle refers to rcpt, encabezados and mime, all still in scope while
        // conversar runs.
        std::chrono::milliseconds duracion{0};
        const CURLcode r = conversar(c, duracion);
        if (r != CURLE_OK) {
            throw Falla(falla_de(r, c, duracion));
        }
        return {true, "Correo enviado correctamente."};
    } catch (const std::exception& e) {
        // Catches Falla and also what the JSON or standard library may throw, so the caller gets
        // one sentence in either case, such as the prefix followed by "falta el dato «puerto» en
        // la configuración de correo."
        return {false, prefijo + e.what()};
    } catch (...) {
        return {false, prefijo + "error desconocido."};
    }
}

// The password comes as an argument, so config needs no contrasena here. The shared preparar gives
// the test the same TLS rules and checks as a real send, with its own shorter time-out.
ResultadoEnvio probar_conexion(const nlohmann::json& config, std::string_view contrasena)
{
    const std::string prefijo = "No se pudo conectar: ";
    try {
        Conexion c;
        preparar(c, config, contrasena, SEGUNDOS_PRUEBA_CORREO);
        // A NOOP after the login: the connection, STARTTLS and the credentials are all tried
        // and nothing is sent.
        curl_easy_setopt(c.curl.get(), CURLOPT_CUSTOMREQUEST, "NOOP");
        // With no recipient and no message set, libcurl issues the single command above instead of
        // starting a mail; this option says that no body is to be transferred.
        curl_easy_setopt(c.curl.get(), CURLOPT_NOBODY, 1L);
        std::chrono::milliseconds duracion{0};
        const CURLcode r = conversar(c, duracion);
        if (r != CURLE_OK) {
            throw Falla(falla_de(r, c, duracion));
        }
        return {true, "Conexión exitosa: las credenciales son válidas."};
    } catch (const std::exception& e) {
        return {false, prefijo + e.what()};
    } catch (...) {
        return {false, prefijo + "error desconocido."};
    }
}

} // namespace velmora
