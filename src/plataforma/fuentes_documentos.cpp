/*
 * Finds the font files that printed papers need, starting from Windows file names. On Windows each
 * call checks for the name in the fixed fonts folder. Elsewhere archivo_de_fuente_documento first
 * translates the name through EQUIVALENCIAS, and buscar_instalado then looks for that file in the
 * font folders and remembers the outcome in a map shared by all callers under a mutex. The two
 * fallback functions skip the translation and ask for their fixed names directly. A missing file
 * gives an empty result or a shorter list, not an error.
 */
#include "plataforma/fuentes_documentos.h"

#include <QStandardPaths>

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace velmora::plataforma {

namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
struct Equivalencia
{
    // The name as a paper gives it; it is compared byte for byte, so "Arial.ttf" would not match
    // "arial.ttf".
    const char* windows;
    const char* instalado;
};
// Liberation is metric-compatible with Courier New, Arial and Times New Roman; DejaVu stands
// in for the rest (a monospaced one for Consolas).
constexpr std::array<Equivalencia, 16> EQUIVALENCIAS{{
    {"cour.ttf", "LiberationMono-Regular.ttf"},
    {"courbd.ttf", "LiberationMono-Bold.ttf"},
    {"arial.ttf", "LiberationSans-Regular.ttf"},
    {"arialbd.ttf", "LiberationSans-Bold.ttf"},
    {"times.ttf", "LiberationSerif-Regular.ttf"},
    {"timesbd.ttf", "LiberationSerif-Bold.ttf"},
    {"consola.ttf", "DejaVuSansMono.ttf"},
    {"consolab.ttf", "DejaVuSansMono-Bold.ttf"},
    {"segoeui.ttf", "DejaVuSans.ttf"},
    {"segoeuib.ttf", "DejaVuSans-Bold.ttf"},
    {"verdana.ttf", "DejaVuSans.ttf"},
    {"verdanab.ttf", "DejaVuSans-Bold.ttf"},
    {"tahoma.ttf", "DejaVuSansCondensed.ttf"},
    {"tahomabd.ttf", "DejaVuSansCondensed-Bold.ttf"},
    {"calibri.ttf", "DejaVuSans.ttf"},
    {"calibrib.ttf", "DejaVuSans-Bold.ttf"},
}};

constexpr char RESPALDO[] = "DejaVuSans.ttf";
// After the paper's own font: DejaVu's signs, then the fullwidth forms of Noto Sans CJK.
constexpr std::array<const char*, 2> RESPALDOS_DE_SIGNOS{"DejaVuSans.ttf", "NotoSansCJK-Regular.ttc"};

std::vector<fs::path> carpetas_de_fuentes()
{
    // Order matters: the search stops at the first match, so a font in one of Qt's locations wins
    // over a file of the same name in the two fixed folders.
    std::vector<fs::path> carpetas;
    for (const QString& c : QStandardPaths::standardLocations(QStandardPaths::FontsLocation)) {
        carpetas.emplace_back(c.toStdString());
    }
    for (const char* c : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
        carpetas.emplace_back(c);
    }
    return carpetas;
}

// Walks the font folders once per name; the answer does not change while the program runs.
std::optional<fs::path> buscar_instalado(const std::string& nombre)
{
    static std::mutex candado;
    static std::map<std::string, std::optional<fs::path>> encontrados;
    // Held during the whole walk, so a second thread asking for the same name waits and then reads
    // the stored answer instead of walking again.
    std::lock_guard<std::mutex> guardia(candado);
    if (auto it = encontrados.find(nombre); it != encontrados.end()) {
        return it->second;
    }
    std::optional<fs::path> hallado;
    for (const fs::path& carpeta : carpetas_de_fuentes()) {
        std::error_code ec;
        fs::recursive_directory_iterator it(carpeta, fs::directory_options::skip_permission_denied, ec);
        // The error_code forms keep a missing or unreadable folder from throwing: ec ends this
        // loop and the search goes on with the next folder.
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->path().filename() == nombre && it->is_regular_file(ec)) {
                hallado = it->path();
                break;
            }
        }
        if (hallado) {
            break;
        }
    }
    // A miss is stored too, so a font installed while the program runs is not seen for a name
    // already asked for.
    encontrados.emplace(nombre, hallado);
    return hallado;
}
#endif

} // namespace

std::optional<fs::path> archivo_de_fuente_documento(std::string_view archivo_windows)
{
#ifdef _WIN32
    std::error_code ec;
    fs::path ruta = fs::path(WINDOWS_FONTS_DIR) / fs::path(std::string(archivo_windows));
    if (fs::is_regular_file(ruta, ec)) {
        return ruta;
    }
    return std::nullopt;
#else
    // For example "courbd.ttf" becomes "LiberationMono-Bold.ttf", which is then searched on disk.
    // A name outside the table gives nothing, without any search.
    for (const auto& e : EQUIVALENCIAS) {
        if (archivo_windows == e.windows) {
            return buscar_instalado(e.instalado);
        }
    }
    return std::nullopt;
#endif
}

std::optional<fs::path> archivo_de_fuente_de_respaldo()
{
#ifdef _WIN32
    std::error_code ec;
    fs::path ruta = fs::path(WINDOWS_FONTS_DIR) / "arial.ttf";
    if (fs::is_regular_file(ruta, ec)) {
        return ruta;
    }
    return std::nullopt;
#else
    return buscar_instalado(RESPALDO);
#endif
}

std::vector<fs::path> archivos_de_respaldo_documento()
{
    std::vector<fs::path> archivos;
#ifdef _WIN32
    for (const char* nombre : {"seguisym.ttf", "YuGothR.ttc"}) {
        std::error_code ec;
        fs::path ruta = fs::path(WINDOWS_FONTS_DIR) / nombre;
        if (fs::is_regular_file(ruta, ec)) {
            archivos.push_back(std::move(ruta));
        }
    }
#else
    for (const char* nombre : RESPALDOS_DE_SIGNOS) {
        if (auto ruta = buscar_instalado(nombre)) {
            archivos.push_back(std::move(*ruta));
        }
    }
#endif
    return archivos;
}

} // namespace velmora::plataforma
