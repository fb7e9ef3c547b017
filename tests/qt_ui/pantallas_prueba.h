#pragma once
// Small helpers for tests of the back-office screens: answering the modal dialog a click
// opens, keeping a picture of a widget, reading a table as the user sees it.
#include "captura_prueba.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace velmora::pruebas {

// Runs `accion` on the next modal dialog of type D as soon as it is shown (polling the event
// loop the dialog itself runs); the dialog must be closed by `accion`.
template <class D> void cuando_se_abra(std::function<void(D*)> accion, int intentos = 200)
{
    QTimer::singleShot(10, qApp, [accion = std::move(accion), intentos]() mutable {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            accion(d);
        } else if (intentos > 0) {
            cuando_se_abra<D>(std::move(accion), intentos - 1);
        }
    });
}

// The shown text of a cell at view row r (after the view's sorting).
inline QString celda(QTableView* tabla, int r, int c)
{
    return tabla->model()->index(r, c).data().toString();
}

} // namespace velmora::pruebas
