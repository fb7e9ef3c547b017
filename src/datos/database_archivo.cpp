// The live file: which paths are it or its side files, and whether this process still holds
// SQLite's locks on it.
#include "datos/database.h"

#include "plataforma/candados.h"

#include <sqlite3.h>

#include <mutex>

namespace velmora {

namespace fs = std::filesystem;

namespace {

struct ArchivoVivo
{
    const Database* db = nullptr;
    fs::path ruta; // as SQLite names it: absolute, links resolved
    plataforma::IdentidadArchivo identidad;
    bool wal = false;
};

std::mutex g_mutex_vivos;
std::vector<ArchivoVivo> g_vivos;

constexpr const char* SUFIJOS_LATERALES[] = {"-wal", "-shm", "-journal"};

} // namespace

void Database::_anotar_archivo()
{
    fs::path ruta;
    bool wal = false;
    en_conexion([&](SQLite::Database& c) {
        const char* archivo = sqlite3_db_filename(c.getHandle(), "main");
        if (archivo && *archivo) {
            ruta = archivo;
        }
        wal = c.execAndGet("PRAGMA journal_mode").getString() == "wal";
    });
    const auto identidad = ruta.empty() ? std::nullopt : plataforma::identidad_de(ruta);
    if (!identidad) {
        return; // in memory: no file to guard
    }
    std::lock_guard lk(g_mutex_vivos);
    g_vivos.push_back({this, ruta, *identidad, wal});
}

void Database::_olvidar_archivo() noexcept
{
    std::lock_guard lk(g_mutex_vivos);
    std::erase_if(g_vivos, [this](const ArchivoVivo& v) { return v.db == this; });
}

bool Database::es_archivo_en_uso(const fs::path& ruta)
{
    const auto elegido = plataforma::identidad_de(ruta);
    if (!elegido) {
        return false;
    }
    std::lock_guard lk(g_mutex_vivos);
    for (const auto& v : g_vivos) {
        if (*elegido == v.identidad) {
            return true;
        }
        for (const char* sufijo : SUFIJOS_LATERALES) {
            if (*elegido == plataforma::identidad_de(fs::path(v.ruta.string() + sufijo))) {
                return true;
            }
        }
    }
    return false;
}

std::vector<fs::path> Database::archivos_sin_candado()
{
    const auto candados = plataforma::archivos_con_candado();
    if (!candados) {
        return {};
    }
    std::vector<fs::path> perdidos;
    std::lock_guard lk(g_mutex_vivos);
    for (const auto& v : g_vivos) {
        // Only WAL keeps locks while no transaction runs, and only while a connection is open.
        if (!v.wal || v.db->conexiones_listadas() == 0) {
            continue;
        }
        // At rest SQLite holds a shared lock on the file and one on the -shm's "DMS" byte;
        // either gone lets another program take the file over.
        bool perdido = !plataforma::tiene_candado(*candados, v.identidad);
        if (const auto shm = plataforma::identidad_de(fs::path(v.ruta.string() + "-shm"))) {
            perdido = perdido || !plataforma::tiene_candado(*candados, *shm);
        }
        if (perdido) {
            perdidos.push_back(v.ruta);
        }
    }
    return perdidos;
}

} // namespace velmora
