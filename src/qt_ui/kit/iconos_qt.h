#pragma once
// Title-bar icons drawn from an emoji at run time (there are no icon files), cached per emoji
// for the life of the process. Interface thread only; the cache is not guarded.
#include <QIcon>
#include <QString>

class QWidget;

namespace velmora::iconos_qt {

inline constexpr int _TAMANO = 128;

// The cached icon, or a newly drawn one; an emoji that cannot be drawn gives an empty icon.
QIcon icono_para_emoji(const QString& emoji);
// Any failure leaves the window without an icon, silently.
void poner_icono_ventana(QWidget* ventana, const QString& emoji);

} // namespace velmora::iconos_qt
