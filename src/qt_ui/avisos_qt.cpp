#include "qt_ui/avisos_qt.h"

#include "datos/database.h"

namespace velmora::avisos_qt {

std::vector<ResumenEstacion> estaciones_para_alertas(Database& db)
{
    try {
        return db.pendientes_de_estaciones();
    } catch (...) {
        // The count never reports an error: no stations this time.
        return {};
    }
}

} // namespace velmora::avisos_qt
