/*
 * Declares a dialog that keeps its result as an optional employee row, to be read through
 * empleado() while the dialog still exists, since that accessor returns a reference into it.
 */
#pragma once
// The sign-in dialog of start-up and of the user switch. Interface thread only.
#include "datos/personas.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class Database;

class VentanaLogin : public Dialogo
{
    Q_OBJECT
  public:
    explicit VentanaLogin(Database& db, QWidget* padre = nullptr, bool oscuro = false);

    // The signed-in row once accepted; empty otherwise.
    const std::optional<FilaEmpleado>& empleado() const { return m_empleado; }

    // These pointers belong to the dialog's widget tree and must not be deleted by callers; logo()
    // can be null.
    QComboBox* lista_usuarios() const { return m_usuarios; }
    QLineEdit* campo_password() const { return m_password; }
    QLabel* aviso() const { return m_aviso; }
    QLabel* logo() const { return m_logo; }
    QPushButton* boton_entrar() const { return m_entrar; }
    QPushButton* boton_cancelar() const { return m_cancelar; }

    void reject() override;

  private:
    void _entrar();

    // Held by reference, so the database must outlive the dialog.
    Database& m_db;
    std::optional<FilaEmpleado> m_empleado;
    // True while _entrar runs; a nested call returns at once.
    bool m_entrando = false;
    QComboBox* m_usuarios = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_aviso = nullptr;
    QLabel* m_logo = nullptr;
    QPushButton* m_entrar = nullptr;
    QPushButton* m_cancelar = nullptr;
};

} // namespace velmora
