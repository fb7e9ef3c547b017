#pragma once
// The program's error log for failures that nobody at the screen must answer but somebody
// must be able to find later (a kitchen paper that did not print, a list that could not be
// read). The start-up points it at errores.log; until then, and in tests that set nothing,
// each entry goes to standard error.
//
// Threads: anotar may be called from any thread; fijar_destino from any, usually once at start.
#include <functional>
#include <string>

namespace velmora::registro_errores {

// Receives the kind of failure, its message and where it happened. Must not throw.
using Destino =
    std::function<void(const std::string& tipo, const std::string& mensaje, const std::string& donde)>;

// Installs the destination and returns the one it replaces (empty: standard error).
Destino fijar_destino(Destino nuevo);

// Writes one entry. Never throws.
void anotar(const std::string& tipo, const std::string& mensaje, const std::string& donde) noexcept;

} // namespace velmora::registro_errores
