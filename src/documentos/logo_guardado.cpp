/*
 * Reuses the last logo while path, byte count, modification time and requested size all match, and
 * otherwise runs the reader and replaces the single entry.
 */
#include "documentos/logo_guardado.h"

namespace velmora {

QImage LogoGuardado::obtener(const std::filesystem::path& ruta, int medida, Lector leer)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ruta, ec)) {
        return {};
    }
    const std::uintmax_t bytes = std::filesystem::file_size(ruta, ec);
    if (ec) {
        return {};
    }
    const auto modificado = std::filesystem::last_write_time(ruta, ec);
    if (ec) {
        return {};
    }
    {
        std::lock_guard<std::mutex> g(candado_);
        if (ruta_ == ruta.string() && bytes_ == bytes && modificado_ == modificado && medida_ == medida) {
            return logo_;
        }
    }
    // Threads that miss together each run the reader; the last to finish leaves its entry. A null
    // result is kept too.
    QImage logo = leer(ruta, medida);
    std::lock_guard<std::mutex> g(candado_);
    ruta_ = ruta.string();
    bytes_ = bytes;
    modificado_ = modificado;
    medida_ = medida;
    logo_ = logo;
    return logo;
}

} // namespace velmora
