#pragma once
// Naming threads so they can be told apart in a debugger or the system's process list, and
// starting a detached thread with a stack of a chosen size.
#include <cstddef>
#include <functional>

namespace velmora::plataforma {

// Names the calling thread (at most 15 characters are kept on Linux).
void nombrar_hilo_actual(const char* nombre);

// Starts `cuerpo` on a detached thread of its own with a stack of `pila` bytes (Windows keeps
// its default size); false when no thread could be made.
bool lanzar_desprendido(std::function<void()> cuerpo, std::size_t pila);

} // namespace velmora::plataforma
