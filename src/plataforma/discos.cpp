/*
 * Reopens an existing file by path and flushes it, closing the handle whether or not the flush
 * worked.
 */
#include "plataforma/discos.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmora::plataforma {

bool asentar_en_disco(const std::filesystem::path& ruta)
{
#ifdef _WIN32
    // FlushFileBuffers needs a handle with write access, whereas fsync below accepts a read-only
    // descriptor.
    HANDLE h = CreateFileW(ruta.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool ok = FlushFileBuffers(h) != 0;
    CloseHandle(h);
    return ok;
#else
    const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#endif
}

} // namespace velmora::plataforma
