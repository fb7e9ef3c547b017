#pragma once
// Socket options whose names and meaning differ between operating systems. Any thread.
#include <cstdint>

namespace velmora::plataforma {

// A listening socket's port stays this process's own (no second copy of the program may share
// it) and can be bound again right after traffic. `socket`: the native handle (a file
// descriptor, or a Windows SOCKET).
void puerto_propio(std::uintptr_t socket);

} // namespace velmora::plataforma
