#pragma once
// Naming threads so they can be told apart in a debugger or the system's process list.
namespace velmora::plataforma {

// Names the calling thread (at most 15 characters are kept on Linux).
void nombrar_hilo_actual(const char* nombre);

} // namespace velmora::plataforma
