/*
 * Turns an emoji into a window icon by painting it as text on a transparent pixmap. Requests go
 * through a process-wide table first, and drawing happens on a miss. Failures end as an empty
 * icon, which poner_icono_ventana does not apply.
 */
#include "qt_ui/kit/iconos_qt.h"

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <exception>

namespace velmora::iconos_qt {

namespace {

// Never freed: icons must not outlive the application object's teardown order.
QHash<QString, QIcon>& cache()
{
    static auto* iconos = new QHash<QString, QIcon>;
    return *iconos;
}

QIcon dibujar(const QString& emoji)
{
    if (!qGuiApp || emoji.isEmpty()) {
        return {};
    }
    QPixmap lienzo(_TAMANO, _TAMANO);
    if (lienzo.isNull()) {
        return {};
    }
    lienzo.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to QIcon; a pixmap should
        // not be copied while it is being painted on.
        QPainter p(&lienzo);
        if (!p.isActive()) {
            return {};
        }
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont fuente(QStringLiteral("Segoe UI Emoji"));
        // 128 * 0.78 is 99.84, cut to 99 px, which leaves a margin around the glyph.
        fuente.setPixelSize(static_cast<int>(_TAMANO * 0.78));
        p.setFont(fuente);
        p.drawText(lienzo.rect(), Qt::AlignCenter, emoji);
    }
    return QIcon(lienzo);
}

} // namespace

QIcon icono_para_emoji(const QString& emoji)
{
    auto& iconos = cache();
    if (auto it = iconos.constFind(emoji); it != iconos.constEnd()) {
        return *it;
    }
    QIcon icono;
    try {
        icono = dibujar(emoji);
    } catch (const std::exception&) {
        icono = QIcon();
    }
    // Empty results are stored too, so a failed emoji is not tried again; the first request must
    // therefore come after the application object exists.
    iconos.insert(emoji, icono);
    return icono;
}

void poner_icono_ventana(QWidget* ventana, const QString& emoji)
{
    if (!ventana) {
        return;
    }
    const QIcon icono = icono_para_emoji(emoji);
    if (!icono.isNull()) {
        ventana->setWindowIcon(icono);
    }
}

} // namespace velmora::iconos_qt
