#include "plataforma/fuentes.h"

#include <QFont>

namespace velmora::fuentes {

QStringList familias_de_respaldo()
{
#ifdef _WIN32
    return {QStringLiteral("Segoe UI Emoji"), QStringLiteral("Segoe UI Symbol"),
            QStringLiteral("Yu Gothic UI")};
#else
    // DejaVu has the geometric and arrow signs, Noto Color Emoji the pictures and Noto Sans CJK
    // the fullwidth forms (fonts-noto-cjk).
    return {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Color Emoji"),
            QStringLiteral("Noto Sans CJK SC")};
#endif
}

void respaldar(const QString& familia)
{
    const QStringList ya = QFont::substitutes(familia);
    QStringList faltan;
    for (const QString& f : familias_de_respaldo()) {
        if (f != familia && !ya.contains(f)) {
            faltan << f;
        }
    }
    if (!faltan.isEmpty()) {
        QFont::insertSubstitutions(familia, faltan);
    }
}

void mapear_fuentes_de_interfaz()
{
#ifndef _WIN32
    // Metric-compatible first, so layouts measured for Segoe UI stay close.
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Segoe UI Emoji"), {QStringLiteral("Noto Color Emoji")});
#endif
    respaldar(QStringLiteral("Segoe UI"));
    respaldar(QStringLiteral("Segoe UI Emoji"));
}

} // namespace velmora::fuentes
