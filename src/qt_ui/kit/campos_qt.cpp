#include "qt_ui/kit/campos_qt.h"

#include "datos/dinero.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace velmora::campos_qt {

namespace {

// Mouse events reach the line editor inside the field, so its parent is the field.
QAbstractSpinBox* campo_de(QObject* objeto)
{
    if (auto* campo = qobject_cast<QAbstractSpinBox*>(objeto)) {
        return campo;
    }
    return objeto->parent() ? qobject_cast<QAbstractSpinBox*>(objeto->parent()) : nullptr;
}

} // namespace

bool SeleccionarAlEnfocar::eventFilter(QObject* objeto, QEvent* evento)
{
    const auto tipo = evento->type();
    if (tipo != QEvent::FocusIn && tipo != QEvent::MouseButtonRelease) {
        return false;
    }
    auto* campo = campo_de(objeto);
    if (!campo || campo->isReadOnly()) {
        return false;
    }
    const bool por_clic = tipo == QEvent::MouseButtonRelease;
    // After the toolkit has finished with the click that brought the focus; selecting at once
    // would be undone when the release places the cursor. The field as context drops the
    // call if it is destroyed first.
    QTimer::singleShot(0, campo, [campo, por_clic] {
        if (!campo->hasFocus()) {
            return;
        }
        if (por_clic) {
            const auto* editor = campo->findChild<QLineEdit*>();
            if (editor && editor->hasSelectedText()) {
                return; // a range the user dragged over stays
            }
        }
        campo->selectAll();
    });
    return false;
}

SeleccionarAlEnfocar* que_las_cantidades_se_reemplacen(QApplication* app)
{
    static QPointer<SeleccionarAlEnfocar> filtro;
    if (!filtro && app) {
        filtro = new SeleccionarAlEnfocar(app);
        app->installEventFilter(filtro);
    }
    return filtro;
}

QDoubleSpinBox* campo_de_importe(QWidget* padre)
{
    auto* campo = new QDoubleSpinBox(padre);
    static_assert(1000000.0 <= MONTO_MAXIMO, "the field must stay within what the store takes");
    campo->setRange(0.0, 1000000.0);
    campo->setDecimals(2);
    campo->setPrefix(QStringLiteral("$ "));
    campo->setGroupSeparatorShown(true);
    return campo;
}

} // namespace velmora::campos_qt
