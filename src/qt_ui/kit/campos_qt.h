#pragma once
// Number fields (the spin-box family: amounts, quantities, dates) select their whole content
// when entered by keyboard or by a plain click, so typing replaces the old amount instead of
// being inserted into it. One filter on the whole application. Interface thread only.
#include <QDoubleSpinBox>
#include <QObject>

class QApplication;
class QWidget;

namespace velmora::campos_qt {

class SeleccionarAlEnfocar : public QObject
{
    Q_OBJECT
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};

// Creates the one filter on first call and installs it on the application; later calls only
// return it.
SeleccionarAlEnfocar* que_las_cantidades_se_reemplacen(QApplication* app);

// An amount field: 0 to 1,000,000, two decimals, prefix "$ ".
QDoubleSpinBox* campo_de_importe(QWidget* padre = nullptr);

} // namespace velmora::campos_qt
