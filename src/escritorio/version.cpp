/*
 * Asks a release catalogue for the entry of one system and decides whether a published version is
 * newer than the installed one. A query runs from consultar_ultima_version to detalle::consultar,
 * which hands the downloaded text to leer_catalogo only after the transfer and the HTTP status
 * have both passed. Every failure on that path is turned by fallo into a false flag with a
 * sentence, so callers must test the flag before using the data. The comparison, built on
 * _numeros, needs no network and is called separately. No state is shared between calls.
 */
#include "escritorio/version.h"

#include "plataforma/causas.h"
#include "plataforma/http.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <limits>

namespace velmora::version {

namespace {

Resultado fallo(std::string frase)
{
    DatosDeVersion d;
    d.error = std::move(frase);
    return {false, std::move(d)};
}

bool es_https(const std::string& url) { return url.size() > 8 && url.compare(0, 8, "https://") == 0; }

} // namespace

namespace detalle {

// Works on text alone, without network access. The first entry with the wanted id decides the
// result and later duplicates are never looked at. Missing optional fields do not make the reading
// fail: the version stays empty, the address falls back to PAGINA_DESCARGAS and the size stays
// absent.
Resultado leer_catalogo(const std::string& cuerpo, const std::string& id)
{
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(cuerpo);
    } catch (const nlohmann::json::exception&) {
        return fallo(ERROR_NO_SE_ENTIENDE);
    }
    // The order of the tests matters. Indexing with [] throws on a value that is neither object
    // nor null, and on an object it would insert a missing key, so the object and contains checks
    // must come first.
    if (!j.is_object() || !j.contains("sistemas") || !j["sistemas"].is_array()) {
        return fallo(ERROR_FORMATO);
    }
    for (const auto& entrada : j["sistemas"]) {
        // An entry of the wrong shape is skipped instead of failing the whole catalogue, so one
        // bad neighbour does not hide the wanted system.
        if (!entrada.is_object()) {
            continue;
        }
        const auto it = entrada.find("id");
        // is_string has to precede get, which throws for a number or another type. An entry with a
        // numeric id is therefore passed over like one with a different id.
        if (it == entrada.end() || !it->is_string() || it->get<std::string>() != id) {
            continue;
        }
        DatosDeVersion d;
        // An entry without a text version still counts as a success. hay_version_nueva answers
        // false for the empty version that results.
        if (const auto v = entrada.find("descargaVersion"); v != entrada.end() && v->is_string()) {
            d.version = v->get<std::string>();
        }
        // Only an HTTPS address is offered as the download; anything else counts as absent.
        if (const auto u = entrada.find("descargaUrl");
            u != entrada.end() && u->is_string() && es_https(u->get<std::string>())) {
            d.url = u->get<std::string>();
        } else {
            d.url = PAGINA_DESCARGAS;
        }
        // The size may be text or a number in the catalogue. Text is taken with get because dump
        // would wrap it in quotes; a number such as 85.5 becomes "85.5" through dump. A null
        // counts as absent.
        if (const auto p = entrada.find("descargaTamanoMB"); p != entrada.end() && !p->is_null()) {
            d.peso_mb = p->is_string() ? p->get<std::string>() : p->dump();
        }
        return {true, std::move(d)};
    }
    // Reached when the list is empty or no usable entry carries the id; the catalogue itself was
    // well formed.
    return fallo(ERROR_NO_PUBLICADO);
}

Resultado consultar(const std::string& url, const std::string& id, const AjustesDeConsulta& ajustes)
{
    // The try covers building the request, sending it and reading the catalogue, so an exception
    // from any of these steps becomes a failed Resultado. This matters because callers run the
    // query on a worker thread, where an escaping exception could end the program.
    try {
        http::Peticion p;
        p.url = url;
        p.encabezados = {{"User-Agent", "Tolvera"}};
        // HTTPS only, also after a redirect; the certificate is always checked.
        p.solo_https = true;
        p.redirecciones = 5;
        p.autoridad = ajustes.ca_adicional;
        // A stalled peer counts as a time-out: nothing for `espera` seconds ends the query.
        p.espera_conexion = ajustes.espera;
        p.espera_lectura = ajustes.espera;
        p.tope_respuesta = CUERPO_MAXIMO;
        const http::Respuesta r = http::enviar(p);
        // Tested before r.falla, so a reply over CUERPO_MAXIMO gets the "not understood" sentence
        // whatever failure is recorded beside it, and its text never reaches the parser.
        if (r.excedida) {
            return fallo(ERROR_NO_SE_ENTIENDE);
        }
        switch (r.falla) {
        case http::Falla::ninguna:
            break;
        case http::Falla::sin_conexion:
            return fallo(ERROR_SIN_CONEXION);
        case http::Falla::tiempo_agotado:
        case http::Falla::cortada:
            // Before the head of the final reply arrived, a failure is a failed connection.
            if (r.cuerpo.empty() && (r.estado == 0 || (r.estado >= 300 && r.estado < 400))) {
                return fallo(ERROR_SIN_CONEXION);
            }
            // A transfer that breaks after part of a 200 body has arrived lands here and keeps the
            // transport's own message. A status of 302 with an empty body took the branch above
            // instead.
            return fallo(causas::oracion(r.mensaje));
        case http::Falla::otra:
            return fallo(r.mensaje.empty() ? std::string(ERROR_SIN_CONEXION) : causas::oracion(r.mensaje));
        }
        // The transfer itself worked here, but a reply such as 404 carries no catalogue. Stopping
        // now keeps an error page from being reported as unreadable JSON; the user gets the
        // connection sentence.
        if (r.estado < 200 || r.estado >= 300) {
            return fallo(ERROR_SIN_CONEXION);
        }
        return leer_catalogo(r.cuerpo, id);
    } catch (const std::exception& e) {
        return fallo(e.what());
    } catch (...) {
        return fallo(ERROR_SIN_CONEXION);
    }
}

} // namespace detalle

Resultado consultar_ultima_version(const std::string& url, const std::string& id)
{
    // The empty braces select the defaults: no additional certificate authority and a wait of
    // ESPERA_MAXIMA seconds.
    return detalle::consultar(url, id, {});
}

// Characters other than digits and dots are ignored, not treated as separators: "v2.10" gives {2,
// 10}, but "2.1-b3" gives {2, 13}. The result has one number more than the text has dots, so an
// empty text gives {0} and "2." gives {2, 0}.
std::vector<std::uint64_t> _numeros(const std::string& version)
{
    std::vector<std::uint64_t> numeros;
    std::uint64_t actual = 0;
    constexpr auto tope = std::numeric_limits<std::uint64_t>::max();
    // The index runs one step past the last character so that the end closes the last piece just
    // as a dot would. The size test must stay first in the condition below, before version[i] is
    // read.
    for (std::size_t i = 0; i <= version.size(); ++i) {
        if (i == version.size() || version[i] == '.') {
            numeros.push_back(actual);
            actual = 0;
            continue;
        }
        const char ch = version[i];
        if (ch >= '0' && ch <= '9') {
            const auto cifra = static_cast<std::uint64_t>(ch - '0');
            // The limit is checked by division before multiplying, because the product itself
            // could wrap around. Once the value reaches tope it stays there for the rest of the
            // piece, since tope is larger than any quotient it is compared with.
            actual = actual > (tope - cifra) / 10 ? tope : actual * 10 + cifra;
        }
    }
    return numeros;
}

// Returns the catalogue's text unchanged, or nothing when there is no size worth showing. "0" and
// "0.0" are dropped as zero; "85.5" is kept, and so is "85 MB", which is not a plain number.
std::optional<std::string> peso_para_mostrar(const DatosDeVersion& datos)
{
    if (!datos.peso_mb || datos.peso_mb->empty()) {
        return std::nullopt;
    }
    const std::string& t = *datos.peso_mb;
    double valor = 0;
    const auto [fin, error] = std::from_chars(t.data(), t.data() + t.size(), valor); // "." in any locale
    // All three conditions are needed. valor starts at 0 and keeps that value when parsing fails,
    // so without the error test a text such as "unos 85" would pass for zero; the end test does
    // the same for "0 MB", where only the first character is a number.
    if (error == std::errc() && fin == t.data() + t.size() && valor == 0.0) {
        return std::nullopt;
    }
    return t;
}

bool hay_version_nueva(const std::string& instalada, const std::string& publicada)
{
    if (publicada.empty()) {
        return false;
    }
    const auto a = _numeros(instalada);
    const auto b = _numeros(publicada);
    // The first differing piece decides, as a number: {2, 2, 1} comes before {2, 10}, although
    // plain text order would say the opposite. When one list is the beginning of the other, the
    // shorter one is earlier, so 2.2 installed against 2.2.0 published gives true. Equal lists
    // give false.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace velmora::version
