#pragma once
// The top-bar notices of the main window. Interface thread only.
#include "datos/estaciones_comun.h"

#include <vector>

namespace velmora {

class Database;

namespace avisos_qt {

// The stations' pending work for the alerts (pendientes_de_estaciones); none on any error.
std::vector<ResumenEstacion> estaciones_para_alertas(Database& db);

} // namespace avisos_qt

} // namespace velmora
