/*
 * Ties the buttons, footer and double click of a record list to the row chosen in its table. A
 * change of selection and a refresh both end in seguir_eleccion, which reads the chosen row,
 * switches the buttons gathered in m_de_fila and picks the footer text. A row button added after
 * such a pass keeps its state until the next one.
 */
#include "qt_ui/kit/formularios_qt.h"

#include "datos/errores.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QItemSelectionModel>

namespace velmora {

void PantallaDeFichas::armar_fichas()
{
    armar();
    // Connects to the selection model the table has at this moment, so armar has to run first;
    // giving the view another model later would replace it and end the tracking.
    connect(tabla()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { seguir_eleccion(); });
    seguir_eleccion();
}

void PantallaDeFichas::refrescar()
{
    PantallaTabla::refrescar();
    seguir_eleccion();
}

QPushButton* PantallaDeFichas::boton_libre(const QString& texto, const QString& fondo,
                                           const QString& color_texto, std::function<void()> accion)
{
    return boton(texto, fondo, color_texto, std::nullopt, errores::protegida(std::move(accion)));
}

QPushButton* PantallaDeFichas::boton_de_fila(const QString& texto, const QString& fondo,
                                             const QString& color_texto,
                                             std::function<void(const Fila&)> accion)
{
    // The row is looked up at the click, not when the button is made, so the action gets the
    // current choice.
    auto* b = boton_libre(texto, fondo, color_texto, [this, accion = std::move(accion)] {
        if (const auto fila = fila_elegida()) {
            accion(*fila);
        }
    });
    m_de_fila.push_back(b);
    return b;
}

QPushButton* PantallaDeFichas::boton_de_editar()
{
    return boton_de_fila(QStringLiteral("Editar"), estilos_qt::AZUL_SUAVE, estilos_qt::PRIMARIO_OSCURO,
                         [this](const Fila& f) { editar(f); });
}

void PantallaDeFichas::al_doble_clic()
{
    if (const auto fila = fila_elegida()) {
        editar(*fila);
    }
}

bool PantallaDeFichas::eliminar_con_pregunta(const QString& pregunta, const std::function<void()>& eliminar)
{
    if (!messagebox::askyesno(QStringLiteral("Confirmar"), pregunta, this)) {
        return false;
    }
    try {
        // An ErrorDeRegla is shown and ends in false; other exceptions pass to the caller, with
        // the selection untouched.
        eliminar();
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo eliminar"), errores::texto_de(e), this);
        return false;
    }
    // clearSelection leaves the current index in place, so both are reset before the reload, which
    // would otherwise try to keep the row just deleted.
    tabla()->clearSelection();
    tabla()->setCurrentIndex(QModelIndex());
    refrescar();
    return true;
}

void PantallaDeFichas::seguir_eleccion()
{
    const auto fila = fila_elegida();
    for (auto* b : m_de_fila) {
        b->setEnabled(fila.has_value());
    }
    const QString texto = fila ? pie_de(*fila) : QString();
    pie()->setText(texto.isEmpty() ? texto_pie(modelo()->filas()) : texto);
}

} // namespace velmora
