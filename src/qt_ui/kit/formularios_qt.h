#pragma once
// Small pieces the back-office forms and screens share. Interface thread only.
#include "datos/caja.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <vector>

namespace velmora::formularios {

// Enter in a field must never press a button the user did not aim at.
inline void sin_botones_por_omision(QWidget* ventana)
{
    for (auto* b : ventana->findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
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

namespace velmora {

// A list screen of records (clients, suppliers, employees, services): the buttons that work on
// the chosen row are enabled only while one is chosen, following every change of selection and
// every refresh; a double click edits; the footer may speak of the chosen row.
class PantallaDeFichas : public PantallaTabla
{
  public:
    using PantallaTabla::PantallaTabla;

    void refrescar() override;

  protected:
    // Builds the screen (armar) and starts following the selection; the derived constructor's
    // last step.
    void armar_fichas();
    // A bar button; its action runs through the error hook.
    QPushButton* boton_libre(const QString& texto, const QString& fondo, const QString& color_texto,
                             std::function<void()> accion);
    // A bar button that acts on the chosen row; without one it is disabled and does nothing.
    QPushButton* boton_de_fila(const QString& texto, const QString& fondo, const QString& color_texto,
                               std::function<void(const Fila&)> accion);
    QPushButton* boton_de_editar();
    // Asks `pregunta`; on yes runs `eliminar`, shows a refused rule under "No se pudo eliminar",
    // and otherwise forgets the choice and refreshes. True when it deleted.
    bool eliminar_con_pregunta(const QString& pregunta, const std::function<void()>& eliminar);

    virtual void editar(const Fila& fila) = 0;
    // The footer while a row is chosen; empty keeps texto_pie.
    virtual QString pie_de(const Fila&) { return {}; }
    void al_doble_clic() override;

  private:
    void seguir_eleccion();

    std::vector<QPushButton*> m_de_fila;
};

} // namespace velmora
