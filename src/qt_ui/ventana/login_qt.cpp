/*
 * Builds a sign-in dialog from the list of active employees and checks the chosen login and
 * password against the database. The constructor lays out the widgets; the accept button runs
 * _entrar, which either stores the employee row and closes the dialog as accepted, or shows a
 * message and leaves it open. Cancelling goes through reject, which drops any stored row first, so
 * a cancelled dialog hands out no employee.
 */
#include "qt_ui/ventana/login_qt.h"

#include "datos/database.h"
#include "qt_ui/kit/espera_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/ventana/sistema_qt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

using namespace estilos_qt;

VentanaLogin::VentanaLogin(Database& db, QWidget* padre, bool oscuro)
    : Dialogo(padre, QStringLiteral("Iniciar sesión"), QStringLiteral("🔐"))
    , m_db(db)
{
    setMinimumWidth(460);
    poner_encabezado();
    QVBoxLayout* cuerpo = poner_cuerpo();

    // The helper can return null. The layout then gets neither label nor spacing, and logo() stays
    // null.
    m_logo = sistema_qt::etiqueta_de_logo(db, sistema_qt::LADO_LOGO, oscuro, this);
    if (m_logo) {
        cuerpo->addWidget(m_logo, 0, Qt::AlignHCenter);
        cuerpo->addSpacing(12);
    }

    auto* usuario = new QLabel(QStringLiteral("Usuario"), this);
    usuario->setObjectName(QStringLiteral("etiqueta"));
    cuerpo->addWidget(usuario);
    m_usuarios = new QComboBox(this);
    for (const auto& e : db.listar_empleados_activos()) {
        // The login is stored as the item's data beside the visible text. An entry shown as "Caja
        // Uno (caja1)" is authenticated as "caja1" without taking the label apart.
        const QString login = QString::fromStdString(e.texto("usuario"));
        m_usuarios->addItem(QString::fromStdString(e.texto("nombre_completo")) + QStringLiteral(" (") +
                                login + QStringLiteral(")"),
                            login);
    }
    cuerpo->addWidget(m_usuarios);
    cuerpo->addSpacing(8);

    auto* contrasena = new QLabel(QStringLiteral("Contraseña"), this);
    contrasena->setObjectName(QStringLiteral("etiqueta"));
    cuerpo->addWidget(contrasena);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    cuerpo->addWidget(m_password);

    m_aviso = new QLabel(this);
    m_aviso->setObjectName(QStringLiteral("aviso"));
    m_aviso->setWordWrap(true);
    cuerpo->addWidget(m_aviso);
    cuerpo->addSpacing(8);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_entrar = boton_pintado(
        QStringLiteral("Entrar"), PRIMARIO, [this] { _entrar(); }, QStringLiteral("white"), PRIMARIO_OSCURO,
        this);
    m_entrar->setMinimumHeight(38);
    // The one default of the program: Enter anywhere in the sign-in means "Entrar", once.
    m_entrar->setDefault(true);
    m_cancelar = boton_pintado(
        QStringLiteral("Cancelar"), FONDO_ALT, [this] { reject(); }, QString(estilos_qt::TEXTO_BOTON),
        QString(estilos_qt::HOVER_CANCELAR), this);
    m_cancelar->setMinimumHeight(38);
    botones->addWidget(m_entrar);
    botones->addWidget(m_cancelar);
    cuerpo->addLayout(botones);

    setStyleSheet(hoja(oscuro));
    m_password->setFocus();
}

void VentanaLogin::_entrar()
{
    if (m_entrando) {
        return;
    }
    m_entrando = true;
    // Clears the flag on each way out, including an exception from the database. Without it, one
    // failure would leave the button without effect for good.
    struct Fin
    {
        bool& b;
        ~Fin() { b = false; }
    } fin{m_entrando};

    if (m_usuarios->count() == 0 || m_usuarios->currentIndex() < 0) {
        m_aviso->setText(QStringLiteral("Selecciona un usuario."));
        return;
    }
    const std::string login = m_usuarios->currentData().toString().toStdString();
    std::optional<FilaEmpleado> empleado;
    {
        // The inner block ends the wait cursor before the outcome is shown.
        CursorDeEspera espera;
        empleado = m_db.autenticar(login, m_password->text().toStdString());
    }
    // One message covers both causes, so the screen does not tell which of the two was wrong.
    if (!empleado) {
        m_aviso->setText(QStringLiteral("Usuario o contraseña incorrectos."));
        m_password->clear();
        m_password->setFocus();
        return;
    }
    m_empleado = std::move(empleado);
    accept();
}

void VentanaLogin::reject()
{
    m_empleado.reset();
    Dialogo::reject();
}

} // namespace velmora
