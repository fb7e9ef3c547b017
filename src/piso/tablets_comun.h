#pragma once
// What the Tablets screen and start-up share about the tablet service, with no window code:
// the one service of the process and its start when it was left on.
//
// Threads: the interface thread.
#include "piso/servidor.h"

#include <optional>
#include <string>

namespace velmora::tablets_comun {

// "1" on, anything else off; default "0".
inline constexpr const char* CLAVE_SERVICIO = "servidor_tablets_encendido";
// The Tablets screen's pairing watch.
inline constexpr int MS_ENTRE_REVISIONES = 1000;

// The process's one service, created on the first call with that `db`; every later call
// returns it whatever `db` is passed. No window owns it: a user change rebuilds the windows.
servidor::ServidorRestaurante& servidor_compartido(Database& db);
// When the flag is "1", switches the service on; the operating system's error of a failed
// start comes back (never thrown) so start-up goes on. Nothing when off or started.
std::optional<std::string> arrancar_si_quedo_encendido(Database& db, servidor::ServidorRestaurante& servidor);
// The shared service when one was created, else null (closing never creates one).
servidor::ServidorRestaurante* servidor_existente();
// Switches the shared service off, if there is one, and forgets it.
void olvidar_servidor_compartido();

} // namespace velmora::tablets_comun
