#include "qt_ui/reporte_salida_qt.h"

#include <utility>

namespace velmora {

namespace {
MostradorDeReportes g_mostrador;
} // namespace

MostradorDeReportes fijar_mostrador_de_reportes(MostradorDeReportes nuevo)
{
    std::swap(g_mostrador, nuevo);
    return nuevo;
}

void mostrar_reporte(QWidget* padre, Database&, const ImagenDocumento& imagen, const QString& nombre_sugerido,
                     bool mostrar_acciones)
{
    if (g_mostrador)
        g_mostrador(padre, imagen, nombre_sugerido, mostrar_acciones);
    // The preview dialog itself is being built; until then nothing is shown.
}

} // namespace velmora
