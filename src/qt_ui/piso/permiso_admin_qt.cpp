/*
 * Shows which dish would be wasted and collects an administrator's user name and password, closing
 * as accepted only when both are filled in. The button and Enter in the password field both lead
 * to _aceptar; cancelling goes straight to reject(), so the caller must look at the dialog's
 * result before reading the fields.
 */
#include "qt_ui/piso/permiso_admin_qt.h"

#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/formularios_qt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

DialogoPermisoAdmin::DialogoPermisoAdmin(QWidget* padre, const QString& que_se_quita)
    : Dialogo(padre, QStringLiteral("Hace falta un administrador"), QStringLiteral("🔒"))
{
    auto* cuerpo = poner_cuerpo(24, 18, 24, 18);

    auto* texto =
        new QLabel(QStringLiteral("La cocina ya empezó «%1».\n\nSi se quita, ese platillo se desperdicia. "
                                  "Pídele a un administrador que lo autorice.")
                       .arg(que_se_quita),
                   this);
    texto->setWordWrap(true);
    texto->setFixedWidth(380);
    cuerpo->addWidget(texto);

    auto* etiqueta_usuario = new QLabel(QStringLiteral("Usuario del administrador"), this);
    etiqueta_usuario->setObjectName(QStringLiteral("etiqueta"));
    cuerpo->addWidget(etiqueta_usuario);
    m_usuario = new QLineEdit(this);
    m_usuario->setMinimumWidth(300);
    cuerpo->addWidget(m_usuario);

    auto* etiqueta_clave = new QLabel(QStringLiteral("Contraseña"), this);
    etiqueta_clave->setObjectName(QStringLiteral("etiqueta"));
    cuerpo->addWidget(etiqueta_clave);
    m_clave = new QLineEdit(this);
    m_clave->setEchoMode(QLineEdit::Password);
    cuerpo->addWidget(m_clave);
    // Only the password field submits on Enter, as it is the last one to be filled in.
    connect(m_clave, &QLineEdit::returnPressed, this, [this] { _aceptar(); });

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_autorizar = _boton(QStringLiteral("Autorizar y quitar"), estilos_qt::PELIGRO, [this] { _aceptar(); });
    m_cancelar = _boton(
        QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON));
    botones->addWidget(m_autorizar);
    botones->addWidget(m_cancelar);
    cuerpo->addLayout(botones);

    formularios::sin_botones_por_omision(this);
    m_usuario->setFocus();
    terminar();
}

void DialogoPermisoAdmin::_aceptar()
{
    // The user name is trimmed for this test but the password is not, because blanks can be part
    // of a password: "  " fails as a user and passes as a password. On failure the dialog stays
    // open with what was typed.
    if (m_usuario->text().trimmed().isEmpty() || m_clave->text().isEmpty()) {
        messagebox::showerror(QStringLiteral("Faltan datos"),
                              QStringLiteral("Escribe el usuario y la contraseña del administrador."), this);
        return;
    }
    accept();
}

} // namespace velmora
