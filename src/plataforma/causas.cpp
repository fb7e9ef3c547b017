/*
 * Looks up a Spanish phrase for a library failure and decides which text the user gets. The four
 * de_ functions pass the result of their frase_ lookup to para_el_usuario, which picks the phrase
 * or the original and, when a phrase hides the original, logs it through anotar_original. The
 * frase_ lookups keep no state and log nothing, so a caller that uses one directly must record the
 * original itself if it is to be kept. Numeric codes go through switches, while printing output is
 * searched for known words.
 */
#include "plataforma/causas.h"

#include "plataforma/registro_errores.h"

#include <curl/curl.h>
#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace velmora::causas {

namespace {

// Compares byte by byte, ignoring case. The casts to unsigned char are needed because std::tolower
// is undefined for negative values, which the bytes of accented text can have where char is
// signed.
bool contiene(std::string_view texto, std::string_view buscado)
{
    const auto it =
        std::search(texto.begin(), texto.end(), buscado.begin(), buscado.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    return it != texto.end();
}

} // namespace

std::optional<std::string> frase_sqlite(int codigo)
{
    // The full code is tried before its low byte so that the extended cases can win.
    // SQLITE_CANTOPEN_ISDIR is 526 and gets the folder phrase here; 526 & 0xff is 14,
    // SQLITE_CANTOPEN, whose broader phrase would otherwise be used.
    switch (codigo) {
    case SQLITE_CANTOPEN_ISDIR:
        return "la ruta es una carpeta, no un archivo";
    // Only the extended read and write codes: a bare SQLITE_IOERR carries the store's own sentence.
    case SQLITE_IOERR_READ:
    case SQLITE_IOERR_SHORT_READ:
        return "no se pudo leer el archivo (es una carpeta o el disco tiene fallas)";
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
        return "no se pudo escribir en el disco";
    default:
        break;
    }
    // Other extended codes fall back to their primary one: SQLITE_BUSY_SNAPSHOT, 517, gives 517 &
    // 0xff = 5, SQLITE_BUSY. An I/O error outside the four cases above gives 10, which has no case
    // here, so the result is empty.
    switch (codigo & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "la base de datos está en uso por otro programa; espera un momento y vuelve a intentarlo";
    case SQLITE_FULL:
        return "el disco está lleno; libera espacio y vuelve a intentarlo";
    case SQLITE_READONLY:
        return "el archivo es de solo lectura y no se puede guardar nada en él";
    case SQLITE_PERM:
        return "no hay permiso para usar el archivo";
    case SQLITE_CORRUPT:
        return "el archivo está dañado";
    case SQLITE_NOTADB:
        return "el archivo no es una base de datos";
    case SQLITE_CANTOPEN:
        return "no se pudo abrir el archivo (no existe, es una carpeta o no hay permiso para usarlo)";
    default:
        return std::nullopt;
    }
}

std::optional<std::string> frase_curl(int codigo)
{
    switch (static_cast<CURLcode>(codigo)) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "no se encontró el servidor; revisa la conexión a internet";
    case CURLE_COULDNT_CONNECT:
        return "el servidor no aceptó la conexión; revisa la conexión a internet y que el servicio esté "
               "disponible";
    case CURLE_OPERATION_TIMEDOUT:
        return "el servidor no respondió a tiempo";
    case CURLE_PEER_FAILED_VERIFICATION:
        return "el certificado de seguridad del servidor no es válido";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
        return "no se pudo establecer una conexión segura con el servidor";
    case CURLE_USE_SSL_FAILED:
        return "el servidor no acepta conexiones cifradas (STARTTLS)";
    case CURLE_LOGIN_DENIED:
        return "el servidor rechazó el usuario o la contraseña";
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return "la conexión con el servidor se cortó";
    default:
        return std::nullopt;
    }
}

std::optional<std::string> frase_zip(int codigo)
{
    switch (codigo) {
    case ZIP_ER_NOZIP:
        // An .xlsx workbook is a zip container, so a file that is not a zip cannot be one.
        return "el archivo no es un libro de Excel";
    case ZIP_ER_NOENT:
        return "el archivo no existe";
    case ZIP_ER_OPEN:
        return "no se pudo abrir el archivo (es una carpeta o no hay permiso para leerlo)";
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_EOF:
        return "no se pudo leer el archivo";
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_COMPRESSED_DATA:
        return "el archivo está dañado";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return "el archivo está protegido con contraseña";
    default:
        return std::nullopt;
    }
}

std::optional<std::string> frase_impresion(std::string_view salida, std::string_view impresora)
{
    // CUPS's words under the C locale, which the print commands run with.
    if (contiene(salida, "No default destination")) {
        return "No hay una impresora predeterminada en este equipo: elige una impresora o define una "
               "predeterminada en el sistema.";
    }
    if (contiene(salida, "does not exist") || contiene(salida, "Unknown destination") ||
        contiene(salida, "Invalid destination")) {
        // Without a name the sentence below would show empty quotation marks.
        if (impresora.empty()) {
            return "La impresora elegida no existe en este equipo.";
        }
        return "La impresora «" + std::string(impresora) + "» no existe en este equipo.";
    }
    if (contiene(salida, "No destinations added")) {
        return "Este equipo no tiene ninguna impresora instalada.";
    }
    if (contiene(salida, "Scheduler is not running") || contiene(salida, "Unable to connect to server")) {
        return "El servicio de impresión de este equipo no está encendido.";
    }
    return std::nullopt;
}

std::string oracion(std::string fragmento)
{
    if (fragmento.empty()) {
        return fragmento;
    }
    // Changes a single byte, so a fragment has to begin with an ASCII letter, as the ones in this
    // file do. "el disco está lleno" becomes "El disco está lleno" and then gets its period.
    fragmento[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(fragmento[0])));
    if (fragmento.back() != '.') {
        fragmento += '.';
    }
    return fragmento;
}

std::string para_el_usuario(const std::optional<std::string>& frase, const std::string& original,
                            const std::string& fuente)
{
    if (!frase) {
        return original;
    }
    // Only a replaced original is logged here; an unknown cause returned above leaves no log
    // entry.
    anotar_original(fuente, original);
    return *frase;
}

std::string de_sqlite(int codigo, const std::string& original)
{
    // The log kind keeps the full code even when the phrase came from the low byte: 517 is logged
    // as "SQLite 517".
    return para_el_usuario(frase_sqlite(codigo), original, "SQLite " + std::to_string(codigo));
}

std::string de_curl(int codigo, const std::string& original)
{
    return para_el_usuario(frase_curl(codigo), original, "libcurl " + std::to_string(codigo));
}

std::string de_zip(int codigo, const std::string& original)
{
    return para_el_usuario(frase_zip(codigo), original, "libzip " + std::to_string(codigo));
}

std::string de_impresion(const std::string& salida, const std::string& impresora)
{
    // The output is both the text searched and the original to log; with no exit code to cite, the
    // kind is plain "lp".
    return para_el_usuario(frase_impresion(salida, impresora), salida, "lp");
}

void anotar_original(const std::string& fuente, const std::string& original) noexcept
{
    // Because of noexcept, an exception escaping this call would end the program rather than reach
    // the caller.
    registro_errores::anotar(fuente, original, "");
}

} // namespace velmora::causas
