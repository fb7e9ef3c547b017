/*
 * Asks for what a new installation needs: the business name with an optional logo, and the first
 * administrator's account. Each free function runs its dialog modally and then reads the outcome
 * from the dialog's accessors. The logo is kept only as a path while the dialog is open and is
 * stored through the caller's callback after acceptance. The account is different: the dialog
 * itself writes it to the database, and the sample data is loaded only once it exists.
 */
#include "qt_ui/ventana/primer_arranque_qt.h"
#include "qt_ui/kit/errores_qt.h"

#include "datos/database.h"
#include "datos/errores.h"
#include "datos/imagenes.h"
#include "datos/utilidades.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/espera_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/kit/selector_archivos_qt.h"
#include "qt_ui/ventana/sistema_qt.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

using namespace estilos_qt;

namespace {

// Compares the last suffix in lower case with its dot, so "Foto.PNG" is looked up as ".png". A
// name without a suffix is looked up as a lone ".".
bool extension_de_logo(const QString& ruta)
{
    const std::string ext = QStringLiteral(".").append(QFileInfo(ruta).suffix().toLower()).toStdString();
    return std::find(imagenes::EXTENSIONES_LOGO.begin(), imagenes::EXTENSIONES_LOGO.end(), ext) !=
           imagenes::EXTENSIONES_LOGO.end();
}

} // namespace

namespace primer_arranque_qt {

// Returns the name and whatever `guardar_logo` returned for the image. The second value is empty
// when no image was chosen, no callback was given or storing failed; a failed logo never costs the
// user the name.
std::pair<std::string, std::string> pedir_nombre_y_logo(QWidget* padre, GuardarLogo guardar_logo)
{
    DialogoBienvenida dialogo(padre);
    if (dialogo.exec() != QDialog::Accepted || dialogo.resultado().isEmpty()) {
        // Closed: the factory name, and an image chosen on the way is not stored.
        return {NOMBRE_POR_DEFECTO, {}};
    }
    std::string logo;
    // An empty std::function would throw when called, so a missing callback simply skips the logo.
    if (!dialogo.logo_elegido().isEmpty() && guardar_logo) {
        try {
            logo = guardar_logo(dialogo.logo_elegido().toStdString());
        } catch (const std::exception& e) {
            messagebox::showerror(
                QStringLiteral("No se pudo guardar el logo"),
                QStringLiteral("El nombre del negocio sí se guardó, pero la imagen no:\n%1\n\n"
                               "Lo puedes intentar después en Configuración > Mi Sistema > Cambiar "
                               "logo.")
                    .arg(errores::texto_de(e)),
                padre);
            logo.clear();
        }
    }
    return {dialogo.resultado().toStdString(), logo};
}

// False means the dialog was closed without an account, and then no sample data is loaded. The
// answer comes from creado() and not from the result of exec().
bool crear_primer_admin(Database& db, QWidget* padre)
{
    DialogoPrimerAdmin dialogo(db, padre);
    dialogo.exec();
    if (!dialogo.creado()) {
        return false;
    }
    // Created after the dialog has closed, so the wait cursor covers only the loading of the
    // sample data.
    CursorDeEspera espera;
    db.cargar_bd_ejemplo();
    return true;
}

} // namespace primer_arranque_qt

// ---- DialogoBienvenida ----

DialogoBienvenida::DialogoBienvenida(QWidget* padre)
    : Dialogo(padre, QStringLiteral("Bienvenido"), QStringLiteral("✨"))
{
    setMinimumWidth(620);

    auto* banda = new QWidget(this);
    banda->setObjectName(QStringLiteral("banda"));
    // The #banda selector keeps the background on the band itself; a bare rule would also reach
    // the labels inside it.
    banda->setStyleSheet(QStringLiteral("QWidget#banda { background: %1; }").arg(PRIMARIO));
    auto* capa_banda = new QVBoxLayout(banda);
    capa_banda->setContentsMargins(24, 18, 24, 18);
    auto* titulo = new QLabel(QStringLiteral("✨  Bienvenido a tu Velmora"), banda);
    titulo->setStyleSheet(
        QStringLiteral("color: white; font-size: 16pt; font-weight: 600; background: transparent;"));
    auto* marca = new QLabel(QStringLiteral("Tolvera"), banda);
    marca->setStyleSheet(QStringLiteral("color: white; font-weight: 600; background: transparent;"));
    capa_banda->addWidget(titulo);
    capa_banda->addWidget(marca);
    capa()->addWidget(banda);

    QVBoxLayout* cuerpo = poner_cuerpo(32, 24, 32, 24);
    cuerpo->setSpacing(10);
    auto* pregunta = new QLabel(QStringLiteral("¿Cómo se llama tu negocio?"), this);
    pregunta->setAlignment(Qt::AlignCenter);
    pregunta->setStyleSheet(
        QStringLiteral("font-size: 20pt; font-weight: 600; color: %1; background: transparent;")
            .arg(PRIMARIO_OSCURO));
    cuerpo->addWidget(pregunta);
    auto* ayuda = new QLabel(QStringLiteral("Es el nombre que va a aparecer en los tickets, en los reportes\n"
                                            "y en la pantalla principal. Lo puedes cambiar después."),
                             this);
    ayuda->setObjectName(QStringLiteral("ayuda"));
    ayuda->setAlignment(Qt::AlignCenter);
    cuerpo->addWidget(ayuda);

    m_nombre = new QLineEdit(this);
    m_nombre->setAlignment(Qt::AlignCenter);
    m_nombre->setStyleSheet(QStringLiteral("font-size: 20pt; padding: 8px;"));
    cuerpo->addWidget(m_nombre);
    m_error = new QLabel(this);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PELIGRO));
    cuerpo->addWidget(m_error);

    m_previa = new QLabel(QStringLiteral("Sin logo todavía"), this);
    m_previa->setAlignment(Qt::AlignCenter);
    // Reserves the height the scaled logo will have, so the rows below do not jump when the image
    // replaces the text.
    m_previa->setMinimumHeight(primer_arranque_qt::ALTO_PREVIA_LOGO);
    m_previa->setObjectName(QStringLiteral("ayuda"));
    cuerpo->addWidget(m_previa);

    auto* fila_logo = new QHBoxLayout;
    fila_logo->addStretch(1);
    m_elegir = boton_de_accion(
        this, QStringLiteral("Elegir logo…"), FONDO_ALT, [this] { _elegir_logo(); },
        QString(estilos_qt::TEXTO_BOTON));
    m_quitar = boton_de_accion(
        this, QStringLiteral("Quitar logo"), FONDO_ALT, [this] { _quitar_logo(); },
        QString(estilos_qt::TEXTO_BOTON));
    m_quitar->setEnabled(false);
    fila_logo->addWidget(m_elegir);
    fila_logo->addWidget(m_quitar);
    fila_logo->addStretch(1);
    cuerpo->addLayout(fila_logo);
    cuerpo->addSpacing(8);

    m_comenzar = boton_de_accion(this, QStringLiteral("Comenzar"), EXITO, [this] { _comenzar(); });
    m_comenzar->setEnabled(false);
    cuerpo->addWidget(m_comenzar);

    connect(m_nombre, &QLineEdit::textChanged, this, [this](const QString& texto) {
        // A name made only of spaces counts as empty: the button stays disabled and an error
        // already shown is kept.
        const bool hay = !texto.trimmed().isEmpty();
        m_comenzar->setEnabled(hay);
        if (hay) {
            m_error->clear();
        }
    });
    // No button is a default here, so this is the one thing Enter does.
    connect(m_nombre, &QLineEdit::returnPressed, this, [this] { _comenzar(); });

    setStyleSheet(hoja());
    m_nombre->setFocus();
}

// Enter in the name field arrives here even while the button is disabled, so the empty name has to
// be checked again. The trimmed text is stored before accept(), because pedir_nombre_y_logo reads
// it as soon as exec() returns.
void DialogoBienvenida::_comenzar()
{
    const QString nombre = m_nombre->text().trimmed();
    if (nombre.isEmpty()) {
        m_error->setText(QStringLiteral("Escribe el nombre de tu negocio para continuar."));
        return;
    }
    m_resultado = nombre;
    accept();
}

// Cancelling or picking an unreadable file leaves the earlier logo and its preview as they were,
// since the members change only after the image has been decoded.
void DialogoBienvenida::_elegir_logo()
{
    const QString ruta =
        selector_archivos_qt::elegir_para_abrir(this, QStringLiteral("Elegir el logo de tu negocio"),
                                                QString::fromUtf8(primer_arranque_qt::FILTRO_IMAGENES));
    if (ruta.isEmpty()) {
        return;
    }
    // A file with an extension outside the list is not read at all; it becomes a null image and
    // ends in the same message as a damaged one.
    const QImage imagen = extension_de_logo(ruta) ? QImageReader(ruta).read() : QImage();
    if (imagen.isNull()) {
        messagebox::showerror(
            QStringLiteral("No se pudo leer la imagen"),
            QStringLiteral("Ese archivo no se pudo abrir como imagen. Intenta con un PNG o un JPG."), this);
        return;
    }
    m_previa->setPixmap(
        QPixmap::fromImage(imagenes::escalar_suave_a_alto(imagen, primer_arranque_qt::ALTO_PREVIA_LOGO)));
    m_quitar->setEnabled(true);
    // Keeps the path and not the scaled preview: `guardar_logo` receives the file the user chose,
    // at its own size.
    m_logo = ruta;
}

// Goes back to the state before any choice. The empty path is what makes pedir_nombre_y_logo skip
// the storing.
void DialogoBienvenida::_quitar_logo()
{
    m_previa->clear();
    m_previa->setText(QStringLiteral("Sin logo todavía"));
    m_quitar->setEnabled(false);
    m_logo.clear();
}

// ---- DialogoPrimerAdmin ----

DialogoPrimerAdmin::DialogoPrimerAdmin(Database& db, QWidget* padre)
    : Dialogo(padre, QStringLiteral("Bienvenido - Crear cuenta de administrador"), QStringLiteral("👤"))
    , m_db(db)
{
    setMinimumWidth(520);
    poner_encabezado(QStringLiteral("Crear cuenta de administrador"));
    QVBoxLayout* cuerpo = poner_cuerpo();
    auto* ayuda = new QLabel(
        QStringLiteral("Antes de comenzar, crea la cuenta del\nadministrador principal del sistema."), this);
    ayuda->setAlignment(Qt::AlignCenter);
    cuerpo->addWidget(ayuda);
    cuerpo->addSpacing(12);

    auto* rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(12);
    rejilla->setVerticalSpacing(10);
    // Adds one label and field as a row and returns the field. The fields are created from top to
    // bottom, which is also the order Tab follows. The lambda captures by reference and is used
    // only inside this constructor.
    const auto campo = [&](int fila, const QString& texto, bool oculto) {
        auto* etiqueta = new QLabel(texto, this);
        etiqueta->setObjectName(QStringLiteral("etiqueta"));
        auto* c = new QLineEdit(this);
        if (oculto) {
            c->setEchoMode(QLineEdit::Password);
        }
        rejilla->addWidget(etiqueta, fila, 0);
        rejilla->addWidget(c, fila, 1);
        return c;
    };
    m_nombre = campo(0, QStringLiteral("Nombre completo:"), false);
    m_usuario = campo(1, QStringLiteral("Usuario:"), false);
    m_password = campo(2, QStringLiteral("Contraseña (mín. 4 caracteres):"), true);
    m_confirmar = campo(3, QStringLiteral("Confirmar contraseña:"), true);
    rejilla->setColumnStretch(1, 1);
    cuerpo->addLayout(rejilla);
    cuerpo->addSpacing(16);

    m_crear = boton_pintado(
        QStringLiteral("Crear administrador"), EXITO, [this] { _crear(); }, QStringLiteral("white"),
        std::nullopt, this);
    m_crear->setMinimumHeight(36);
    cuerpo->addWidget(m_crear, 0, Qt::AlignHCenter);
    // Enter here runs the same method as the button, so _crear() can be asked for again while it
    // is still working.
    connect(m_confirmar, &QLineEdit::returnPressed, this, [this] { _crear(); });

    setStyleSheet(hoja());
    m_nombre->setFocus();
}

// Tests only the word count of the name and that both passwords match; whatever else
// crear_empleado refuses comes back as an exception. Every failure leaves the dialog open with the
// typed text, ready for another try.
void DialogoPrimerAdmin::_crear()
{
    // An error box lets events run: a second Enter must not try again underneath.
    if (m_creando || m_creado) {
        return;
    }
    m_creando = true;
    // Lowers the flag on every way out, early returns and exceptions included. Without it one
    // failed attempt would block all later ones. After a success m_creado keeps the door shut
    // instead.
    struct Fin
    {
        bool& b;
        ~Fin() { b = false; }
    } fin{m_creando};

    const QString nombre = m_nombre->text().trimmed();
    // "Ana Ruiz" has two words and is refused; "Ana Ruiz Soto" passes. The name is trimmed first,
    // and that same text is stored.
    if (!utilidades::_nombre_tiene_al_menos_3_palabras(nombre.toStdString())) {
        messagebox::showerror(
            QStringLiteral("Error"),
            QStringLiteral("Escribe el nombre completo: nombre y los dos apellidos (mínimo 3 "
                           "palabras)."),
            this);
        return;
    }
    // Passwords are compared as typed, without trimming: "abcd" and "abcd " differ. The user name,
    // in contrast, is trimmed before it is stored.
    if (m_password->text() != m_confirmar->text()) {
        messagebox::showerror(QStringLiteral("Error"), QStringLiteral("Las contraseñas no coinciden."), this);
        return;
    }
    try {
        // Lives inside the try block, so it is destroyed before a handler runs and the error box
        // does not appear under the wait cursor.
        CursorDeEspera espera;
        m_db.crear_empleado(m_usuario->text().trimmed().toStdString(), m_password->text().toStdString(),
                            nombre.toStdString(), true);
    } catch (const ErrorDeRegla& e) {
        // A broken rule is shown in its own words, while other failures get a prefix saying that
        // the account could not be created.
        messagebox::showerror(QStringLiteral("Error"), errores::texto_de(e), this);
        return;
    } catch (const std::exception& e) {
        messagebox::showerror(QStringLiteral("Error"),
                              QStringLiteral("No se pudo crear: ") + errores::texto_de(e), this);
        return;
    }
    // Set before closing: crear_primer_admin relies on it, and reject() stops asking once it is
    // true.
    m_creado = true;
    accept();
}

// Escape and the window's close button both end up here in a QDialog, so neither can skip the
// question. Answering no returns without calling the base class, and the dialog stays open.
void DialogoPrimerAdmin::reject()
{
    if (m_creado) {
        Dialogo::reject();
        return;
    }
    if (messagebox::askyesno(
            QStringLiteral("Salir"),
            QStringLiteral("Sin una cuenta de administrador no se puede usar el programa. ¿Salir del "
                           "programa?"),
            this)) {
        // Set only after a yes, so it tells a confirmed exit apart from a dialog that closed
        // because the account was created.
        m_salir = true;
        Dialogo::reject();
    }
}

} // namespace velmora
