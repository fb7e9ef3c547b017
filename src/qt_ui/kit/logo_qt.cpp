/*
 * Loads the business logo from the path kept with the store, scales it within a square and, for
 * screens that want it framed, puts it in a white bordered label. A missing path or an unreadable
 * image comes back as nothing, which etiqueta_de_logo turns into a null pointer for its caller to
 * check.
 */
#include "qt_ui/kit/logo_qt.h"

#include "datos/imagenes.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QLabel>
#include <QPixmap>
#include <QString>

#include <algorithm>

namespace velmora::sistema_qt {

std::optional<QImage> logo_del_negocio(Database& db, double alto)
{
    const auto ruta = imagenes::ruta_del_logo(db);
    if (!ruta) {
        return std::nullopt;
    }
    QImage imagen(QString::fromStdString(ruta->string()));
    if (imagen.isNull()) {
        return std::nullopt;
    }
    int lado = std::max(1, static_cast<int>(alto));
    const int mayor = std::max(imagen.width(), imagen.height());
    // Limits enlargement by the longer side: a 40 x 20 logo asked for at 132 gets a square of 80,
    // while a 600 x 300 one keeps 132.
    if (lado > MAXIMO_AGRANDAR * mayor) {
        lado = static_cast<int>(MAXIMO_AGRANDAR * mayor);
    }
    return imagenes::escalar_suave(imagen, QSize(lado, lado));
}

QLabel* etiqueta_de_logo(Database& db, int lado, bool oscuro, QWidget* padre)
{
    const auto imagen = logo_del_negocio(db, lado);
    if (!imagen) {
        return nullptr;
    }
    auto* etiqueta = new QLabel(padre);
    etiqueta->setPixmap(QPixmap::fromImage(*imagen));
    etiqueta->setAlignment(Qt::AlignCenter);
    // The frame depends on the requested side, not on the scaled image, so a small logo leaves the
    // layout unchanged: 132 gives 148.
    etiqueta->setFixedSize(lado + 2 * AIRE_LOGO, lado + 2 * AIRE_LOGO);
    etiqueta->setStyleSheet(QStringLiteral("background: white; border: 1px solid %1; border-radius: 10px;")
                                .arg(estilos_qt::BORDE_LOGO.de(oscuro)));
    return etiqueta;
}

} // namespace velmora::sistema_qt
