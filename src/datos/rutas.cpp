/*
 * Builds each of the program's paths on one base folder: the override set through fijar_base_dir,
 * or else the folder the platform layer reports. The base is looked up again on each call, so a
 * new override shows in the next path asked for, not in those already handed out.
 */
#include "datos/rutas.h"

#include "plataforma/carpetas.h"

#include <mutex>

namespace velmora::rutas {

namespace fs = std::filesystem;

namespace {

std::mutex& candado()
{
    static std::mutex m;
    return m;
}

fs::path& fijada()
{
    static fs::path p;
    return p;
}

const fs::path& calculada()
{
    // Computed once, when first asked.
    static const fs::path p = plataforma::carpeta_del_programa();
    return p;
}

} // namespace

fs::path base_dir()
{
    {
        std::lock_guard lock(candado());
        if (!fijada().empty()) {
            // The result is copied while the lock is still held.
            return fijada();
        }
    }
    return calculada();
}

fs::path respaldos_dir() { return base_dir() / "respaldos"; }
fs::path reportes_dir() { return base_dir() / "reportes"; }
fs::path facturas_dir() { return base_dir() / "facturas"; }
fs::path tickets_dir() { return base_dir() / "tickets"; }
fs::path db_path() { return base_dir() / "restaurante.db"; }

fs::path en_programa(std::string_view nombre) { return base_dir() / fs::path(nombre); }

void fijar_base_dir(const fs::path& carpeta)
{
    std::lock_guard lock(candado());
    fijada() = carpeta;
}

} // namespace velmora::rutas
