#pragma once
// The installed version and the question to the maker's release catalogue: is there a newer
// one? Used by the update checker of the main window and by the "Versión" dialog.
//
// Threads: consultar_ultima_version blocks for up to about ESPERA_MAXIMA seconds, so callers
// run it on a worker thread; it touches no widget and no database. Everything here may be
// called from any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::version {

inline constexpr char VERSION[] = "2.2.1";
inline constexpr char ID_SISTEMA[] = "restaurante";
// The maker's site is fixed at build time: neither a setting nor the environment can point the
// update check (and the page it opens) somewhere else.
#ifndef VELMORA_SITIO_DEL_FABRICANTE
#define VELMORA_SITIO_DEL_FABRICANTE "https://tolvera.mx"
#endif
inline constexpr char SITIO[] = VELMORA_SITIO_DEL_FABRICANTE;
inline constexpr char URL_CATALOGO[] = VELMORA_SITIO_DEL_FABRICANTE "/assets/data/sistemas.json";
inline constexpr char PAGINA_DEL_SISTEMA[] = VELMORA_SITIO_DEL_FABRICANTE "/sistema/restaurante";
inline constexpr char PAGINA_DESCARGAS[] = VELMORA_SITIO_DEL_FABRICANTE "/sistemas.html#restaurante";
// Seconds to connect, and seconds a reply may stall.
inline constexpr long ESPERA_MAXIMA = 8;
// A catalogue is a few kilobytes; anything beyond this is not one.
inline constexpr std::size_t CUERPO_MAXIMO = 1024 * 1024;

inline constexpr char ERROR_SIN_CONEXION[] = "No se pudo conectar. Revisa tu conexión a internet.";
inline constexpr char ERROR_NO_SE_ENTIENDE[] = "La página contestó algo que no se entiende.";
inline constexpr char ERROR_FORMATO[] = "El catálogo del sitio no tiene el formato esperado.";
inline constexpr char ERROR_NO_PUBLICADO[] = "El sitio todavía no publica este sistema.";

// On success version, url and peso_mb; on failure only error.
struct DatosDeVersion
{
    std::string version;                // empty when the entry has none
    std::string url;                    // descargaUrl, or PAGINA_DESCARGAS
    std::optional<std::string> peso_mb; // descargaTamanoMB in its plain text form, when present
    std::string error;                  // the sentence for the user
};

using Resultado = std::pair<bool, DatosDeVersion>;

// One HTTPS GET of the catalogue; never throws.
Resultado consultar_ultima_version(const std::string& url = URL_CATALOGO, const std::string& id = ID_SISTEMA);

namespace detalle {
// For tests only: a certificate authority trusted besides the system's (verification stays on),
// and a shorter wait.
struct AjustesDeConsulta
{
    std::string ca_adicional; // PEM file; empty: the system store alone
    long espera = ESPERA_MAXIMA;
};
Resultado consultar(const std::string& url, const std::string& id, const AjustesDeConsulta& ajustes);
// The catalogue's text read as the query reads it (steps after the download).
Resultado leer_catalogo(const std::string& cuerpo, const std::string& id);
} // namespace detalle

// Whether the published version is later than the installed one; never for an empty one.
bool hay_version_nueva(const std::string& instalada, const std::string& publicada);
// Each dot-separated piece as the number of its digits (0 without any); saturates, never overflows.
std::vector<std::uint64_t> _numeros(const std::string& version);

} // namespace velmora::version
