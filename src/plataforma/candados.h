#pragma once
// Which file a path names, and which files this process holds record locks on. Neither ever
// opens the files themselves: closing any descriptor of a file drops every POSIX lock the
// process holds on it, and SQLite's locks on the live database are such locks.
//
// Any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace velmora::plataforma {

// A file as the system knows it, whatever its name: device and inode (volume and file index on
// Windows).
struct IdentidadArchivo
{
    std::uint64_t dispositivo = 0;
    std::uint64_t nodo = 0;
    bool operator==(const IdentidadArchivo&) const = default;
};

// The file behind the path, through links; nothing when it does not exist or cannot be read.
std::optional<IdentidadArchivo> identidad_de(const std::filesystem::path& ruta);

// Whether both paths name one existing file (hard link, symbolic link or the same name).
bool mismo_archivo(const std::filesystem::path& a, const std::filesystem::path& b);

// The files this process holds a POSIX record lock on, from /proc/locks; nothing where locks
// belong to a handle rather than to the process (Windows: no descriptor of ours can drop them)
// or where the list cannot be read.
std::optional<std::vector<IdentidadArchivo>> archivos_con_candado();

// Whether the list of archivos_con_candado holds that file.
bool tiene_candado(const std::vector<IdentidadArchivo>& candados, const IdentidadArchivo& archivo);

} // namespace velmora::plataforma
