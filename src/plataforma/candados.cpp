#include "plataforma/candados.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#endif

namespace velmora::plataforma {

std::optional<IdentidadArchivo> identidad_de(const std::filesystem::path& ruta)
{
#ifdef _WIN32
    // Asking for attributes only; a handle of ours never drops SQLite's locks on Windows.
    HANDLE h = CreateFileW(ruta.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok) {
        return std::nullopt;
    }
    return IdentidadArchivo{info.dwVolumeSerialNumber,
                            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
#else
    struct stat st
    {
    };
    if (::stat(ruta.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return IdentidadArchivo{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
#endif
}

bool mismo_archivo(const std::filesystem::path& a, const std::filesystem::path& b)
{
    const auto ia = identidad_de(a);
    return ia && ia == identidad_de(b);
}

std::optional<std::vector<IdentidadArchivo>> archivos_con_candado()
{
#ifdef _WIN32
    return std::nullopt;
#else
    std::ifstream lista("/proc/locks");
    if (!lista) {
        return std::nullopt;
    }
    const std::string yo = std::to_string(::getpid());
    std::vector<IdentidadArchivo> candados;
    std::string linea;
    // "1: POSIX  ADVISORY  READ 26486 fe:00:10954183 128 128"; waiters read "1: -> POSIX ...".
    while (std::getline(lista, linea)) {
        std::istringstream campos(linea);
        std::string numero, clase, modo, acceso, pid, archivo;
        if (!(campos >> numero >> clase >> modo >> acceso >> pid >> archivo) || clase != "POSIX" ||
            pid != yo) {
            continue;
        }
        const auto dos_puntos = archivo.rfind(':');
        const auto primero = archivo.find(':');
        if (dos_puntos == std::string::npos || primero == dos_puntos) {
            continue;
        }
        try {
            const auto mayor = std::stoull(archivo.substr(0, primero), nullptr, 16);
            const auto menor =
                std::stoull(archivo.substr(primero + 1, dos_puntos - primero - 1), nullptr, 16);
            const auto nodo = std::stoull(archivo.substr(dos_puntos + 1));
            candados.push_back(IdentidadArchivo{::makedev(mayor, menor), nodo});
        } catch (const std::exception&) {
            // A line this reader does not understand names no file it could match.
        }
    }
    return candados;
#endif
}

bool tiene_candado(const std::vector<IdentidadArchivo>& candados, const IdentidadArchivo& archivo)
{
    // By inode alone: on overlay and btrfs the device stat() reports is not the one the lock
    // list names, and this process locks too few files for two of them to share an inode.
    for (const auto& c : candados) {
        if (c.nodo == archivo.nodo) {
            return true;
        }
    }
    return false;
}

} // namespace velmora::plataforma
