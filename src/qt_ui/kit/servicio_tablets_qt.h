#pragma once
// The tablet service as the main window sees it, apart from the floor's screen that provides
// it, so the window and the screen meet in the kit. Interface thread only.
#include <optional>
#include <string>

namespace velmora {

class Database;

namespace pantallas_qt {

// Start at start-up when it was left on, stop when the program closes. Does nothing until the
// tablet service registers one.
class ServicioDeTablets
{
  public:
    virtual ~ServicioDeTablets() = default;
    // Switches the service on when config servidor_tablets_encendido is "1"; the error of a
    // failed start, or nothing. Never throws.
    virtual std::optional<std::string> arrancar_si_quedo_encendido(Database& db) = 0;
    // Never throws.
    virtual void apagar() = 0;
};

} // namespace pantallas_qt
} // namespace velmora
