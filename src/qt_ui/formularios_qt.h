#pragma once
// Small pieces the back-office forms and screens share. Interface thread only.
#include "datos/caja.h"

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace velmora::formularios {

// Enter in a field must never press a button the user did not aim at.
inline void sin_botones_por_omision(QWidget* ventana)
{
    for (auto* b : ventana->findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

// "$1,234.50"; a negative keeps its sign after the dollar sign ("$-150.00").
inline QString dinero(double monto)
{
    return QStringLiteral("$") + QString::fromStdString(monto_con_comas(monto));
}

// A caption (object name `etiqueta`) over its field, as one widget for a grid cell.
inline QWidget* con_etiqueta(const QString& etiqueta, QWidget* campo, QWidget* padre)
{
    auto* caja = new QWidget(padre);
    auto* capa = new QVBoxLayout(caja);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(4);
    auto* rotulo = new QLabel(etiqueta, caja);
    rotulo->setObjectName(QStringLiteral("etiqueta"));
    capa->addWidget(rotulo);
    capa->addWidget(campo);
    return caja;
}

} // namespace velmora::formularios
