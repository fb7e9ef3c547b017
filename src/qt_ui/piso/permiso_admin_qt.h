#pragma once
// The on-the-spot administrator request before a dish the kitchen already started is
// removed. It only gathers a user name and a password: the store checks them when the line
// is cancelled. Build it anew for every removal and let it go right after the one call, so
// the password lives only in its field and in that call. Interface thread only.
#include "qt_ui/kit/pantalla_qt.h"

class QLineEdit;
class QPushButton;
class QWidget;

namespace velmora {

class DialogoPermisoAdmin : public Dialogo
{
    Q_OBJECT
  public:
    // `que_se_quita`: the dish as shown in the question ("2 × Arrachera").
    DialogoPermisoAdmin(QWidget* padre, const QString& que_se_quita);

    // Read after an accepted run: the caller trims the user and passes the password as typed.
    QLineEdit* usuario() const { return m_usuario; }
    QLineEdit* clave() const { return m_clave; }
    QPushButton* boton_autorizar() const { return m_autorizar; }
    QPushButton* boton_cancelar() const { return m_cancelar; }

  private:
    void _aceptar();

    QLineEdit* m_usuario = nullptr;
    QLineEdit* m_clave = nullptr;
    QPushButton* m_autorizar = nullptr;
    QPushButton* m_cancelar = nullptr;
};

} // namespace velmora
