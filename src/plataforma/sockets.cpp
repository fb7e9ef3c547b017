#include "plataforma/sockets.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace velmora::plataforma {

void puerto_propio(std::uintptr_t socket)
{
    int si = 1;
#ifdef _WIN32
    // Windows would let a second process share the port without this.
    setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&si), sizeof(si));
#else
    // Lets the port be bound again right after traffic (TIME_WAIT); on Linux it never lets a
    // second listener in. No SO_REUSEPORT: that would share the tablets with a second copy.
    setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &si, sizeof(si));
#endif
}

} // namespace velmora::plataforma
