/*
 * Lets the user view, test and store the settings for mail, invoicing and the card terminal
 * through three dialogs built on one shared frame. Each constructor reads its record with
 * _leer_config, fills the fields and then calls botonera, which must come after the content
 * because it appends to the same layout. Tests and lookups copy the typed values first and hand
 * those copies to en_segundo_plano, whose busy state lives in the frame. Saving goes from the
 * fields through the required-field check and proteger_secretos to guardar_y_cerrar, so the record
 * is written only after its secrets are encrypted.
 */
#include "qt_ui/ventana/integraciones_qt.h"

#include "caja/cfdi.h"
#include "caja/cobros_comun.h"
#include "caja/terminal_mercadopago.h"
#include "caja/terminal_stripe.h"
#include "datos/database.h"
#include "datos/seguridad.h"
#include "documentos/correo.h"
#include "escritorio/texto_qt.h"
#include "plataforma/proteccion.h"
#include "qt_ui/caja/cobros_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Trimming makes a field holding only spaces count as empty in the required-field checks.
std::string t(const QLineEdit* campo) { return campo->text().trimmed().toStdString(); }
// Keeps leading and trailing spaces, because they can be a real part of a password; the mail and
// invoicing passwords are read this way.
std::string tal_cual(const QLineEdit* campo) { return campo->text().toStdString(); }

// Missing, null and non-object input all give an empty string, so callers need a single empty()
// test. Other types come back as their JSON text: the number 587 gives "587" and true gives
// "true".
std::string miembro(const nlohmann::ordered_json& r, const char* nombre)
{
    // The contains test has to come before the indexing: on a const JSON object, operator[] with
    // an absent key is undefined behaviour.
    if (!r.is_object() || !r.contains(nombre) || r[nombre].is_null()) {
        return {};
    }
    return r[nombre].is_string() ? r[nombre].get<std::string>() : r[nombre].dump();
}

// Accepts only a real JSON boolean. A stored string "false" or number 0 is treated as absent and
// gives si_falta, so each caller picks the default that suits its option.
bool bandera(const nlohmann::ordered_json& r, const char* nombre, bool si_falta)
{
    if (!r.is_object() || !r.contains(nombre) || !r[nombre].is_boolean()) {
        return si_falta;
    }
    return r[nombre].get<bool>();
}

// A stored 0, an empty or unreadable value or one out of range gives the usual port.
int puerto_de(const nlohmann::ordered_json& r)
{
    // Zero stands for "nothing usable" and fails the range test at the end. A stored "465" gives
    // 465, while "abc" makes toInt return 0 and 70000 is above 65535, so both end as 587.
    int p = 0;
    if (r.is_object() && r.contains("puerto")) {
        const auto& v = r["puerto"];
        if (v.is_number_integer()) {
            p = v.get<int>();
        } else if (v.is_string()) {
            p = QString::fromStdString(v.get<std::string>()).trimmed().toInt();
        }
    }
    return p >= 1 && p <= 65535 ? p : PUERTO_SMTP_POR_OMISION;
}

// Password mode masks only what is drawn: text() still returns the real characters, which is what
// testing and saving read.
QLineEdit* campo_oculto(QWidget* padre, const std::string& valor)
{
    auto* c = new QLineEdit(q(valor), padre);
    c->setEchoMode(QLineEdit::Password);
    return c;
}

// The steps carry no numbers because the mail dialog adds them from the index. Adjacent literals
// join into one string, so the commas alone separate steps, and the array size must grow with any
// step added.
constexpr std::array<const char*, 5> PASOS_GMAIL{
    "Entra a tu cuenta de Google desde el navegador.",
    "Activa la verificación en dos pasos si no la tienes (Google la exige para el siguiente paso).",
    "Abre la página de contraseñas de aplicación: https://myaccount.google.com/apppasswords (o usa el botón "
    "de abajo).",
    "Crea una nueva, ponle un nombre como «Restaurante» y dale «Crear».",
    "Copia la clave de 16 caracteres que te muestra Google (sin espacios) y pégala aquí en «Contraseña» — NO "
    "tu "
    "contraseña normal de Gmail.",
};

} // namespace

// Goes from stored text to parsed object to decrypted members, and always returns an object, so
// the dialogs can fill their fields without a separate case for a first run. The result holds
// secrets in clear and must pass through proteger_secretos before it is stored again.
nlohmann::ordered_json _leer_config(Database& db, std::string_view clave,
                                    std::initializer_list<const char*> protegidos)
{
    const std::string texto = db.get_config(clave).value_or(std::string());
    // With exceptions turned off, malformed or empty text yields a discarded value instead of
    // throwing. That value is not an object, so the next test covers it along with valid JSON of
    // another kind, such as an array.
    auto r = nlohmann::ordered_json::parse(texto, nullptr, false);
    if (!r.is_object()) {
        return nlohmann::ordered_json::object();
    }
    for (const char* m : protegidos) {
        // Empty secrets are skipped because proteger_secretos stores them as plain empty strings,
        // with nothing to decrypt.
        if (r.contains(m) && r[m].is_string() && !r[m].get<std::string>().empty()) {
            r[m] = seguridad::descifrar_texto(r[m].get<std::string>());
        }
    }
    return r;
}

// ---- the frame ----

_DialogoBase::_DialogoBase(QWidget* padre, Database& db, const QString& titulo, const QString& emoji)
    : Dialogo(padre, titulo, emoji)
    , m_db(db)
{
    poner_encabezado();
    m_cuerpo = poner_cuerpo(24, 18, 24, 20);
}

void _DialogoBase::showEvent(QShowEvent* evento)
{
    // The base handling runs first, so the width and height read below are those after it.
    Dialogo::showEvent(evento);
    // Wrapped help lines need the height their width asks for; the size hint alone falls short.
    const int alto = capa()->totalHeightForWidth(width());
    // The window only grows. If it is 400 high and the wrapped text needs 460, both the minimum
    // and the current height become 460; a window already tall enough is left alone. Raising the
    // minimum also keeps the user from shrinking it until text is cut off.
    if (alto > height()) {
        setMinimumHeight(alto);
        resize(width(), alto);
    }
}

// The object name separates help text from field labels; word wrap is on for both, which is why
// showEvent has to correct the height.
QLabel* _DialogoBase::etiqueta(const QString& texto, bool ayuda)
{
    auto* l = new QLabel(texto, this);
    l->setWordWrap(true);
    l->setObjectName(ayuda ? QStringLiteral("ayuda") : QStringLiteral("etiqueta"));
    return l;
}

QPushButton* _DialogoBase::boton_neutro(const QString& texto, std::function<void()> accion)
{
    return _boton(texto, estilos_qt::FONDO_ALT, errores::protegida(std::move(accion)),
                  QString(estilos_qt::TEXTO_BOTON));
}

// Appends the busy line, a gap and the button row to the body, so any widget added to the body
// afterwards would land below the buttons. Without con_prueba, m_probar stays null and
// boton_probar() returns null.
void _DialogoBase::botonera(bool con_prueba)
{
    m_ocupado = new QWidget(this);
    auto* fila_ocupada = new QHBoxLayout(m_ocupado);
    fila_ocupada->setContentsMargins(0, 8, 0, 0);
    m_ocupado_texto = new QLabel(m_ocupado);
    m_ocupado_texto->setObjectName(QStringLiteral("ayuda"));
    fila_ocupada->addWidget(m_ocupado_texto, 1);
    // This button abandons only the running job and leaves the dialog open, unlike the "Cancelar"
    // of the button row, which rejects the dialog. The buttons are restored here at once, without
    // waiting for a result.
    m_cancelar_prueba = boton_neutro(QStringLiteral("Cancelar"), [this] {
        m_trabajos.cancelar();
        terminar_ocupado();
    });
    fila_ocupada->addWidget(m_cancelar_prueba);
    // Stays hidden until empezar_ocupado shows it.
    m_ocupado->hide();
    m_cuerpo->addWidget(m_ocupado);

    m_cuerpo->addSpacing(16);
    auto* fila = new QHBoxLayout;
    fila->addStretch(1);
    if (con_prueba) {
        m_probar = boton_neutro(QStringLiteral("Probar conexión"), [this] { _probar(); });
        fila->addWidget(m_probar);
    }
    // The lambda calls the virtual method at click time, when the derived dialog is fully built,
    // so its own _guardar runs.
    m_guardar =
        _boton(QStringLiteral("Guardar"), estilos_qt::EXITO, errores::protegida([this] { _guardar(); }));
    fila->addWidget(m_guardar);
    m_cancelar = boton_neutro(QStringLiteral("Cancelar"), [this] { reject(); });
    fila->addWidget(m_cancelar);
    m_cuerpo->addLayout(fila);
}

// Reached only through en_segundo_plano, after its check that no job is running. Without that
// check a second call would overwrite m_apagados and the first job's buttons would stay disabled.
void _DialogoBase::empezar_ocupado(const QString& texto, std::vector<QPushButton*> botones)
{
    m_apagados = std::move(botones);
    for (auto* b : m_apagados) {
        b->setEnabled(false);
    }
    m_ocupado_texto->setText(texto);
    m_ocupado->show();
}

// Ends the busy state after a result, after a cancel, or through the other callback given to the
// job runner. A repeated call does no harm: the list is already empty and the line is just hidden
// again.
void _DialogoBase::terminar_ocupado()
{
    for (auto* b : m_apagados) {
        // Enables each listed button whatever its state was before the job, so a button that must
        // remain disabled should not be passed to en_segundo_plano.
        b->setEnabled(true);
    }
    m_apagados.clear();
    m_ocupado->hide();
}

// Encrypts in place, one member after another. If the second of two fails, the first is already
// encrypted in the record, so a caller that gets false must drop the record; the dialogs do so by
// working on a local copy and returning. Only ErrorDeProteccion is handled here, other exceptions
// pass through.
bool _DialogoBase::proteger_secretos(nlohmann::ordered_json& registro,
                                     std::initializer_list<const char*> miembros)
{
    try {
        for (const char* m : miembros) {
            const std::string v = miembro(registro, m);
            // A listed member that is missing is added as an empty string. Empty values are not
            // encrypted, so _leer_config can still recognise them as empty.
            registro[m] = v.empty() ? std::string() : seguridad::cifrar_texto(v);
        }
        return true;
    } catch (const plataforma::ErrorDeProteccion&) {
        // The reason may say where the key lives, never the secret; the box keeps to a sentence.
        messagebox::showerror(QStringLiteral("No se guardó"),
                              QStringLiteral("No se pudo proteger la clave; no se guardó nada."), this);
        return false;
    }
}

// Writes the record exactly as given, so its secrets must already have gone through
// proteger_secretos. Storing comes before accept(), so an exception while writing leaves the
// dialog open with what was typed.
void _DialogoBase::guardar_y_cerrar(std::string_view clave, const nlohmann::ordered_json& registro)
{
    m_db.set_config(clave, registro.dump());
    accept();
}

// ---- mail ----

DialogoCorreo::DialogoCorreo(QWidget* padre, Database& db)
    : _DialogoBase(padre, db, QStringLiteral("Configuración de correo"), QStringLiteral("✉"))
{
    setMinimumWidth(760);
    // The password arrives decrypted, so the user can test or save again without retyping it.
    const auto c = _leer_config(db, CLAVE_CONFIG_CORREO, {"contrasena"});
    auto* columnas = new QHBoxLayout;
    columnas->setSpacing(24);
    auto* izquierda = new QVBoxLayout;
    izquierda->addWidget(
        etiqueta(QStringLiteral("Para Gmail usa el servidor smtp.gmail.com, el puerto 587 y una "
                                "contraseña de aplicación en lugar de tu contraseña normal. Los "
                                "pasos para sacarla están a la derecha."),
                 true));
    izquierda->addSpacing(12);
    auto* rejilla = new QGridLayout;
    rejilla->setColumnStretch(1, 1);
    const std::string host = miembro(c, "host");
    // With nothing stored, the dialog opens with the default server and port already filled in.
    m_host = new QLineEdit(host.empty() ? QString::fromLatin1(SERVIDOR_SMTP_POR_OMISION) : q(host), this);
    m_puerto = new QSpinBox(this);
    // The range has to be set before the value: a QSpinBox goes from 0 to 99 by default, so
    // setting 587 first would be cut to 99.
    m_puerto->setRange(1, 65535);
    m_puerto->setValue(puerto_de(c));
    m_usuario = new QLineEdit(q(miembro(c, "usuario")), this);
    m_contrasena = campo_oculto(this, miembro(c, "contrasena"));
    m_remitente = new QLineEdit(q(miembro(c, "remitente")), this);
    // Each pair becomes one grid row, label in column 0 and field in column 1, so the order here
    // is the order on screen. An asterisk marks a required field.
    const std::array<std::pair<const char*, QWidget*>, 5> filas{{{"Servidor SMTP *", m_host},
                                                                 {"Puerto *", m_puerto},
                                                                 {"Usuario (correo) *", m_usuario},
                                                                 {"Contraseña *", m_contrasena},
                                                                 {"Nombre de remitente", m_remitente}}};
    int n = 0;
    for (const auto& [rotulo, campo] : filas) {
        rejilla->addWidget(etiqueta(QString::fromUtf8(rotulo)), n, 0);
        rejilla->addWidget(campo, n, 1);
        ++n;
    }
    izquierda->addLayout(rejilla);
    m_tls = new QCheckBox(QStringLiteral("Usar TLS (recomendado)"), this);
    // TLS starts on unless the record holds an explicit false.
    m_tls->setChecked(bandera(c, "usar_tls", true));
    izquierda->addWidget(m_tls);
    izquierda->addStretch(1);

    auto* grupo = new QGroupBox(QStringLiteral("Cómo sacar la contraseña de aplicación (Gmail)"), this);
    auto* derecha = new QVBoxLayout(grupo);
    for (std::size_t i = 0; i < PASOS_GMAIL.size(); ++i) {
        // The index starts at 0, so i + 1 numbers the steps 1 to 5.
        derecha->addWidget(
            etiqueta(QStringLiteral("%1.  %2").arg(i + 1).arg(QString::fromUtf8(PASOS_GMAIL[i])), true));
    }
    m_google = _boton(QStringLiteral("Abrir la página de Google"), QString(estilos_qt::AMBAR_GOOGLE),
                      [] { abrir_enlace(QUrl(QString::fromLatin1(URL_APPPASSWORDS))); });
    derecha->addWidget(m_google, 0, Qt::AlignLeft);
    derecha->addWidget(etiqueta(QStringLiteral("¿Usas otro proveedor (Outlook, Yahoo…)? Busca «contraseña de "
                                               "aplicación» en su ayuda: el procedimiento es parecido."),
                                true));
    derecha->addStretch(1);

    columnas->addLayout(izquierda, 1);
    columnas->addWidget(grupo, 1);
    cuerpo()->addLayout(columnas);
    botonera(true);
    terminar();
}

// The password is in clear here and keeps its outer spaces, while the other text fields are
// trimmed. Both testing and saving start from this record, so they see the same values.
nlohmann::ordered_json DialogoCorreo::valores() const
{
    nlohmann::ordered_json r;
    r["host"] = t(m_host);
    r["puerto"] = m_puerto->value();
    r["usuario"] = t(m_usuario);
    r["remitente"] = t(m_remitente);
    r["contrasena"] = tal_cual(m_contrasena);
    r["usar_tls"] = m_tls->isChecked();
    return r;
}

void DialogoCorreo::_probar()
{
    const auto v = valores();
    // The port needs no check because the spin box cannot be empty or out of range, and the sender
    // name is optional.
    if (miembro(v, "host").empty() || miembro(v, "usuario").empty() || miembro(v, "contrasena").empty()) {
        messagebox::showerror(QStringLiteral("Faltan datos"),
                              QStringLiteral("Servidor, usuario y contraseña son obligatorios."), this);
        return;
    }
    // The job captures copies made on the interface thread, so it reads no widget from the
    // background and later edits do not change a test already running.
    const nlohmann::json config = v;
    const std::string clave = miembro(v, "contrasena");
    // Save is disabled along with the test button while the test runs. The result only produces a
    // message: nothing is stored, and saving does not depend on a passed test.
    en_segundo_plano<ResultadoEnvio>(
        QStringLiteral("Probando la conexión con el servidor…"), {boton_probar(), boton_guardar()},
        [config, clave] { return probar_conexion(config, clave); },
        [this](ResultadoEnvio r) {
            if (r.exito) {
                messagebox::showinfo(QStringLiteral("Conexión correcta"),
                                     QStringLiteral("El servidor aceptó las credenciales."), this);
            } else {
                messagebox::showerror(
                    QStringLiteral("No se pudo conectar"),
                    q(r.mensaje) + QStringLiteral("\n\nRevisa el servidor, el puerto y la contraseña de "
                                                  "aplicación."),
                    this);
            }
        });
}

void DialogoCorreo::_guardar()
{
    auto v = valores();
    if (miembro(v, "host").empty() || miembro(v, "usuario").empty() || miembro(v, "contrasena").empty()) {
        messagebox::showerror(QStringLiteral("Faltan datos"),
                              QStringLiteral("Servidor, usuario y contraseña son obligatorios."), this);
        return;
    }
    // Only the local copy is encrypted, so after a failure the fields still hold the typed
    // password and the user can try again.
    if (!proteger_secretos(v, {"contrasena"})) {
        return;
    }
    guardar_y_cerrar(CLAVE_CONFIG_CORREO, v);
}

// ---- invoicing ----

DialogoFacturacion::DialogoFacturacion(QWidget* padre, Database& db)
    : _DialogoBase(padre, db, QStringLiteral("Facturación (CFDI)"), QStringLiteral("🧾"))
{
    setMinimumWidth(620);
    // A record that is missing or malformed gives empty fields and the sandbox box ticked.
    const auto c = _leer_config(db, CLAVE_CONFIG_FACTURACION, {"contrasena"});
    cuerpo()->addWidget(
        etiqueta(QStringLiteral("Credenciales de tu cuenta en Facturama, el PAC que timbra las "
                                "facturas. Si todavía no tienes cuenta, crea una gratis en modo "
                                "sandbox (pruebas): no cuesta nada y no timbra facturas reales."),
                 true));
    cuerpo()->addSpacing(12);
    auto* rejilla = new QGridLayout;
    rejilla->setColumnStretch(1, 1);
    m_usuario = new QLineEdit(q(miembro(c, "usuario")), this);
    m_contrasena = campo_oculto(this, miembro(c, "contrasena"));
    rejilla->addWidget(etiqueta(QStringLiteral("Usuario (correo de Facturama) *")), 0, 0);
    rejilla->addWidget(m_usuario, 0, 1);
    rejilla->addWidget(
        etiqueta(QStringLiteral("El correo con el que te registraste en Facturama, NO tu correo "
                                "personal."),
                 true),
        1, 1);
    rejilla->addWidget(etiqueta(QStringLiteral("Contraseña *")), 2, 0);
    rejilla->addWidget(m_contrasena, 2, 1);
    cuerpo()->addLayout(rejilla);
    m_sandbox = new QCheckBox(QStringLiteral("Modo sandbox (pruebas, no timbra facturas reales)"), this);
    // Real invoicing needs an explicit stored false; a missing or non-boolean value falls back to
    // the sandbox.
    m_sandbox->setChecked(bandera(c, "sandbox", true));
    cuerpo()->addWidget(m_sandbox);
    cuerpo()->addWidget(
        etiqueta(QStringLiteral("Nadie debería estrenar la facturación con un CFDI de verdad: deja "
                                "el sandbox encendido hasta que hayas timbrado una de prueba y la "
                                "hayas revisado."),
                 true));
    const QUrl sitio(QString::fromLatin1(URL_FACTURAMA_SANDBOX));
    // The label takes its host name from the same URL the button opens, so the two cannot
    // disagree. The URL is captured by value because the local variable is gone by the time of the
    // click.
    m_sitio = boton_neutro(QStringLiteral("Abrir ") + sitio.host(), [sitio] { abrir_enlace(sitio); });
    cuerpo()->addWidget(m_sitio, 0, Qt::AlignLeft);
    botonera(true);
    terminar();
}

void DialogoFacturacion::_probar()
{
    const std::string usuario = t(m_usuario);
    const std::string clave = tal_cual(m_contrasena);
    if (usuario.empty() || clave.empty()) {
        messagebox::showerror(QStringLiteral("Faltan datos"),
                              QStringLiteral("El usuario y la contraseña de Facturama son obligatorios."),
                              this);
        return;
    }
    // Read before the job starts, so the credentials are tried in the mode that was ticked when
    // the button was pressed.
    const bool sandbox = m_sandbox->isChecked();
    en_segundo_plano<cfdi::PruebaPac>(
        QStringLiteral("Probando las credenciales con Facturama…"), {boton_probar(), boton_guardar()},
        [usuario, clave, sandbox] { return cfdi::probar_credenciales(usuario, clave, sandbox); },
        [this](cfdi::PruebaPac r) {
            if (r.exito) {
                messagebox::showinfo(QStringLiteral("Conexión correcta"),
                                     QStringLiteral("Facturama aceptó las credenciales."), this);
            } else {
                messagebox::showerror(QStringLiteral("No se pudo conectar"), q(r.mensaje), this);
            }
        });
}

// Builds the record straight from the widgets and applies the same two required fields as the
// test. The sandbox choice is stored with the credentials.
void DialogoFacturacion::_guardar()
{
    nlohmann::ordered_json r;
    r["usuario"] = t(m_usuario);
    r["contrasena"] = tal_cual(m_contrasena);
    r["sandbox"] = m_sandbox->isChecked();
    if (miembro(r, "usuario").empty() || miembro(r, "contrasena").empty()) {
        messagebox::showerror(QStringLiteral("Faltan datos"),
                              QStringLiteral("El usuario y la contraseña de Facturama son obligatorios."),
                              this);
        return;
    }
    if (!proteger_secretos(r, {"contrasena"})) {
        return;
    }
    guardar_y_cerrar(CLAVE_CONFIG_FACTURACION, r);
}

// ---- card terminal ----

DialogoTerminal::DialogoTerminal(QWidget* padre, Database& db)
    : _DialogoBase(padre, db, QStringLiteral("Terminal de cobro"), QStringLiteral("💳"))
{
    setMinimumWidth(680);
    // Both providers' secrets are decrypted, whichever is selected, because the fields of both
    // groups are filled.
    const auto c = _leer_config(db, CLAVE_CONFIG_TERMINAL, {"mp_access_token", "stripe_secret_key"});
    auto* fila_prov = new QHBoxLayout;
    fila_prov->addWidget(etiqueta(QStringLiteral("Proveedor:")));
    m_proveedor = new QComboBox(this);
    std::string guardado = miembro(c, "proveedor");
    if (guardado.empty()) {
        guardado = "mercadopago";
    }
    for (const auto& [clave, nombre] : PROVEEDORES_TERMINAL) {
        // The visible name is only for display; the key goes in the item data, and that is what
        // gets stored and compared.
        m_proveedor->addItem(QString::fromUtf8(nombre), QString::fromLatin1(clave));
    }
    // findData returns -1 for an unknown provider, and max turns that into 0, the first entry. A
    // stored "stripe" gives index 1, while an unrecognised name falls back to Mercado Pago.
    m_proveedor->setCurrentIndex(std::max(0, m_proveedor->findData(q(guardado))));
    fila_prov->addWidget(m_proveedor, 1);
    cuerpo()->addLayout(fila_prov);

    m_grupo_mp = new QGroupBox(QStringLiteral("Mercado Pago Point"), this);
    auto* mp = new QGridLayout(m_grupo_mp);
    mp->setColumnStretch(1, 1);
    m_mp_token = campo_oculto(this, miembro(c, "mp_access_token"));
    m_mp_terminal = new QLineEdit(q(miembro(c, "mp_terminal_id")), this);
    m_mp_store = new QLineEdit(q(miembro(c, "mp_store_id")), this);
    m_mp_pos = new QLineEdit(q(miembro(c, "mp_pos_id")), this);
    mp->addWidget(etiqueta(QStringLiteral("Access Token *")), 0, 0);
    mp->addWidget(m_mp_token, 0, 1);
    mp->addWidget(
        etiqueta(QStringLiteral("El de producción empieza con APP_USR-. Está en tu panel de Mercado Pago, "
                                "en «Credenciales de producción»."),
                 true),
        1, 1);
    mp->addWidget(etiqueta(QStringLiteral("Terminal a usar *")), 2, 0);
    mp->addWidget(m_mp_terminal, 2, 1);
    mp->addWidget(etiqueta(QStringLiteral("Store ID (opcional)")), 3, 0);
    mp->addWidget(m_mp_store, 3, 1);
    mp->addWidget(etiqueta(QStringLiteral("POS ID (opcional)")), 4, 0);
    mp->addWidget(m_mp_pos, 4, 1);
    mp->addWidget(
        etiqueta(QStringLiteral("Solo si tienes varias sucursales o cajas dadas de alta en Mercado Pago."),
                 true),
        5, 1);
    cuerpo()->addWidget(m_grupo_mp);

    m_grupo_stripe = new QGroupBox(QStringLiteral("Stripe Terminal"), this);
    auto* st = new QGridLayout(m_grupo_stripe);
    st->setColumnStretch(1, 1);
    m_stripe_key = campo_oculto(this, miembro(c, "stripe_secret_key"));
    m_stripe_location = new QLineEdit(q(miembro(c, "stripe_location_id")), this);
    m_stripe_reader = new QLineEdit(q(miembro(c, "stripe_reader_id")), this);
    st->addWidget(etiqueta(QStringLiteral("Secret Key *")), 0, 0);
    // Spans two columns because the location row below uses the third one for its "Crear…" button.
    st->addWidget(m_stripe_key, 0, 1, 1, 2);
    st->addWidget(
        etiqueta(QStringLiteral("Empieza con sk_live_ (o sk_test_ en pruebas). Nunca la publicable, pk_: "
                                "esa no puede cobrar."),
                 true),
        1, 1, 1, 2);
    st->addWidget(etiqueta(QStringLiteral("Location ID *")), 2, 0);
    st->addWidget(m_stripe_location, 2, 1);
    m_crear = boton_neutro(QStringLiteral("Crear…"), [this] { _crear_location(); });
    st->addWidget(m_crear, 2, 2);
    st->addWidget(etiqueta(QStringLiteral("Reader ID (el lector) *")), 3, 0);
    st->addWidget(m_stripe_reader, 3, 1, 1, 2);
    cuerpo()->addWidget(m_grupo_stripe);

    cuerpo()->addWidget(etiqueta(
        QStringLiteral(
            "El token y la clave se guardan cifrados en la base, igual que la contraseña del correo."),
        true));
    cuerpo()->addSpacing(10);
    auto* acciones = new QHBoxLayout;
    m_probar_terminal = boton_neutro(QStringLiteral("Probar conexión"), [this] { _probar(); });
    m_buscar = _boton(QStringLiteral("Buscar terminales"), estilos_qt::PRIMARIO,
                      errores::protegida([this] { _buscar(); }));
    acciones->addWidget(m_probar_terminal);
    acciones->addWidget(m_buscar);
    acciones->addStretch(1);
    cuerpo()->addLayout(acciones);
    m_estado = etiqueta({}, true);
    cuerpo()->addWidget(m_estado);
    cuerpo()->addStretch(1);
    // No test button in the bottom row, since this dialog places its own beside the terminal
    // search.
    botonera(false);

    // Connected after the stored provider is selected, so filling the list does not trigger it.
    // The direct call that follows sets the initial view, and it needs both groups to exist
    // already.
    connect(m_proveedor, &QComboBox::currentIndexChanged, this, [this](int) { mostrar_grupo(); });
    mostrar_grupo();
    terminar();
}

std::string DialogoTerminal::proveedor() const { return m_proveedor->currentData().toString().toStdString(); }

// Exactly one group is visible at a time. Hiding a group keeps its text, so switching provider and
// back loses nothing typed.
void DialogoTerminal::mostrar_grupo()
{
    const bool stripe = proveedor() == "stripe";
    m_grupo_mp->setVisible(!stripe);
    m_grupo_stripe->setVisible(stripe);
}

// Collects both providers' fields, including those of the hidden group, so saving with one
// selected keeps the other's settings.
nlohmann::ordered_json DialogoTerminal::valores() const
{
    nlohmann::ordered_json r;
    r["proveedor"] = proveedor();
    r["mp_access_token"] = t(m_mp_token);
    r["mp_store_id"] = t(m_mp_store);
    r["mp_pos_id"] = t(m_mp_pos);
    r["mp_terminal_id"] = t(m_mp_terminal);
    r["stripe_secret_key"] = t(m_stripe_key);
    r["stripe_location_id"] = t(m_stripe_location);
    r["stripe_reader_id"] = t(m_stripe_reader);
    return r;
}

// Looks only at the selected provider. The user has already been told when this returns empty, so
// callers just stop without a second message.
std::string DialogoTerminal::credencial()
{
    if (proveedor() == "stripe") {
        const std::string k = t(m_stripe_key);
        if (k.empty()) {
            messagebox::showerror(QStringLiteral("Falta la Secret Key"),
                                  QStringLiteral("Captura la Secret Key primero."), this);
        }
        return k;
    }
    const std::string k = t(m_mp_token);
    if (k.empty()) {
        messagebox::showerror(QStringLiteral("Falta el Access Token"),
                              QStringLiteral("Captura el Access Token primero."), this);
    }
    return k;
}

void DialogoTerminal::_probar()
{
    const std::string clave = credencial();
    if (clave.empty()) {
        return;
    }
    // Fixed before the job starts, so the credential and the service it is sent to belong together
    // even if the selection changes meanwhile.
    const bool stripe = proveedor() == "stripe";
    en_segundo_plano<PruebaTerminal>(
        QStringLiteral("Probando la conexión…"), {m_probar_terminal, m_buscar, m_crear, boton_guardar()},
        [clave, stripe] {
            return stripe ? terminal_stripe::probar_credenciales(clave)
                          : terminal_mercadopago::probar_credenciales(clave);
        },
        [this](PruebaTerminal r) {
            if (r.exito) {
                messagebox::showinfo(QStringLiteral("Conexión"), q(r.mensaje), this);
            } else {
                messagebox::showerror(QStringLiteral("Error de conexión"), q(r.mensaje), this);
            }
        });
}

// Looks up the account's devices with the typed credential and puts the first one in the matching
// field. The choice is stored only when the user saves.
void DialogoTerminal::_buscar()
{
    const std::string clave = credencial();
    if (clave.empty()) {
        return;
    }
    const bool stripe = proveedor() == "stripe";
    const std::string location = t(m_stripe_location);
    const std::string store = t(m_mp_store);
    const std::string pos = t(m_mp_pos);
    en_segundo_plano<ListaTerminal>(
        QStringLiteral("Buscando terminales…"), {m_probar_terminal, m_buscar, m_crear, boton_guardar()},
        [=] {
            return stripe ? terminal_stripe::listar_readers(clave, location)
                          : terminal_mercadopago::listar_terminales(clave, store, pos);
        },
        [this, stripe](ListaTerminal r) {
            if (!r.exito) {
                messagebox::showerror(QStringLiteral("Error"),
                                      QStringLiteral("No se pudo consultar: ") + q(r.error), this);
                return;
            }
            if (r.elementos.empty()) {
                // The device field keeps its previous text when the account returns none.
                m_estado->setText(QStringLiteral("No se encontró ninguna %1 en esta cuenta.")
                                      .arg(stripe ? QStringLiteral("lector") : QStringLiteral("terminal")));
                return;
            }
            const std::string primero = miembro(r.elementos.front(), "id");
            // The first device found replaces whatever the field held; an element without an id
            // leaves it as it was.
            if (!primero.empty()) {
                (stripe ? m_stripe_reader : m_mp_terminal)->setText(q(primero));
            }
            QStringList vistos;
            for (const auto& e : r.elementos) {
                // A reader labelled "Caja" with id "r1" shows as "Caja (r1)"; a Mercado Pago
                // terminal shows its id followed by its operating mode. Passing both values to a
                // single arg call keeps a "%2" inside a label from being taken as a placeholder.
                vistos << (stripe ? QStringLiteral("%1 (%2)").arg(q(miembro(e, "label")), q(miembro(e, "id")))
                                  : QStringLiteral("%1 (%2)").arg(q(miembro(e, "id")),
                                                                  q(miembro(e, "operating_mode"))));
            }
            m_estado->setText(QStringLiteral("Encontradas: ") + vistos.join(QStringLiteral(", ")));
        });
}

// Checks the Stripe key directly instead of calling credencial, because this action belongs to
// Stripe alone.
void DialogoTerminal::_crear_location()
{
    const std::string clave = t(m_stripe_key);
    if (clave.empty()) {
        messagebox::showerror(QStringLiteral("Falta la Secret Key"),
                              QStringLiteral("Captura la Secret Key primero."), this);
        return;
    }
    DialogoCrearLocationStripe d(this, clave);
    // Blocks until the dialog closes, and the result is read while the object is still alive. With
    // no id, or an empty one, the location field and status line stay unchanged.
    d.exec();
    if (d.resultado_id() && !d.resultado_id()->empty()) {
        m_stripe_location->setText(q(*d.resultado_id()));
        m_estado->setText(QStringLiteral("Ubicación creada: %1").arg(q(*d.resultado_id())));
    }
}

void DialogoTerminal::_guardar()
{
    auto v = valores();
    // Required fields depend on the selected provider; gaps in the other group do not block
    // saving. For Mercado Pago, the store and POS ids are optional.
    if (proveedor() == "stripe") {
        if (miembro(v, "stripe_secret_key").empty() || miembro(v, "stripe_location_id").empty() ||
            miembro(v, "stripe_reader_id").empty()) {
            messagebox::showerror(QStringLiteral("Faltan datos"),
                                  QStringLiteral("La Secret Key, la ubicación y el lector son obligatorios."),
                                  this);
            return;
        }
    } else if (miembro(v, "mp_access_token").empty() || miembro(v, "mp_terminal_id").empty()) {
        messagebox::showerror(QStringLiteral("Faltan datos"),
                              QStringLiteral("El Access Token y la terminal a usar son obligatorios."), this);
        return;
    }
    // Both secrets are protected regardless of the selected provider, because the record carries
    // both and the hidden one would otherwise be stored in clear.
    if (!proteger_secretos(v, {"mp_access_token", "stripe_secret_key"})) {
        return;
    }
    guardar_y_cerrar(CLAVE_CONFIG_TERMINAL, v);
}

} // namespace velmora
