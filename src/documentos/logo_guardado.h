#pragma once
// The last logo a drawer made, kept while its file stays the same.
// Threads: any thread; the one entry is under its own lock.
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace velmora {

// Decoding and resampling a logo costs more than the rest of a document, and the file changes
// about never: the last image is kept for as long as the file keeps its path, size and
// modification time and the drawer asks for the same size. Each drawer keeps its own.
class LogoGuardado
{
  public:
    using Lector = QImage (*)(const std::filesystem::path& ruta, int medida);

    // What `leer(ruta, medida)` gives, from memory when nothing changed; a null image when
    // the file is missing or cannot be looked at. `leer` runs outside the lock.
    QImage obtener(const std::filesystem::path& ruta, int medida, Lector leer);

  private:
    std::mutex candado_;
    std::string ruta_;
    std::uintmax_t bytes_ = 0;
    std::filesystem::file_time_type modificado_;
    int medida_ = 0;
    QImage logo_;
};

} // namespace velmora
