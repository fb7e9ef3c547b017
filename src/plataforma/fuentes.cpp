#include "plataforma/fuentes.h"

#include <QFont>
#include <QStringList>

namespace velmora::fuentes {

void mapear_fuentes_de_interfaz()
{
#ifndef _WIN32
    // Metric-compatible first, so layouts measured for Segoe UI stay close.
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Segoe UI Emoji"), {QStringLiteral("Noto Color Emoji")});
#endif
}

} // namespace velmora::fuentes
