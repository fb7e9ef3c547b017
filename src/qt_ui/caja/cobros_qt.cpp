/*
 * Waits for a card charge already sent to a terminal, lists the charges recorded in the database,
 * and creates a Stripe location. The wait is a loop: a timer starts a background query, its answer
 * either closes the dialog or arms the timer again, and a cancel request joins the same loop
 * through flags so that query and cancel do not overlap. The charge list reads its rows afresh on
 * each refresh and derives both the row colours and the two warning banners from them. Network
 * calls run as jobs on copied strings, and their results come back to the dialog's own handlers.
 */
#include "qt_ui/caja/cobros_qt.h"

#include "caja/cobrador_terminal.h"
#include "caja/terminal_mercadopago.h"
#include "caja/terminal_stripe.h"
#include "datos/caja.h"
#include "datos/database.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

using nlohmann::ordered_json;

// ---- the wait ----

DialogoEsperandoCobro::DialogoEsperandoCobro(QWidget* padre, std::string proveedor, std::string credencial,
                                             std::string identificador, double monto,
                                             std::string payment_intent)
    : Dialogo(padre, QStringLiteral("Esperando pago en terminal"), QStringLiteral("💳"))
    , m_proveedor(std::move(proveedor))
    , m_credencial(std::move(credencial))
    , m_identificador(std::move(identificador))
    , m_payment_intent(std::move(payment_intent))
{
    setMinimumWidth(430);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(24, 18, 24, 20);
    auto* cobrando =
        new QLabel(QStringLiteral("Cobrando $%1 en la terminal").arg(monto_con_comas_q(monto)), this);
    cobrando->setAlignment(Qt::AlignCenter);
    cuerpo->addWidget(cobrando);
    m_estado = new QLabel(QStringLiteral("Enviado a la terminal, esperando..."), this);
    m_estado->setAlignment(Qt::AlignCenter);
    m_estado->setWordWrap(true);
    m_estado->setTextFormat(Qt::PlainText); // a provider's status text is never markup
    cuerpo->addWidget(m_estado);
    cuerpo->addSpacing(14);
    m_cancelar = _boton(QStringLiteral("Cancelar cobro"), estilos_qt::PELIGRO, [this] { cancelar(); });
    cuerpo->addWidget(m_cancelar, 0, Qt::AlignCenter);
    // Single shot, because the next query is armed only after the previous answer has been
    // handled. A repeating timer could start a second query while a slow one is still running.
    m_reloj.setSingleShot(true);
    connect(&m_reloj, &QTimer::timeout, this, errores::protegida([this] { consultar(); }));
    terminar();
    // The charge was sent before this dialog opened, so the first query also waits one full
    // interval.
    m_reloj.start(MS_ENTRE_CONSULTAS);
}

// Starts one background query. It does nothing once the dialog has an outcome or a cancel is on
// its way; otherwise m_consultando stays true until al_consultar runs, which is how cancelar knows
// that it must wait.
void DialogoEsperandoCobro::consultar()
{
    if (m_terminado || m_cancelando) {
        return;
    }
    m_consultando = true;
    // The job captures copies of these strings and not the dialog, so the work it does never reads
    // a member. Only the two callbacks below use this.
    const auto proveedor = m_proveedor;
    const auto credencial = m_credencial;
    const auto id = m_identificador;
    m_trabajos.iniciar<ResultadoTerminal>(
        [proveedor, credencial, id] {
            return proveedor == "stripe" ? terminal_stripe::consultar_reader(credencial, id)
                                         : terminal_mercadopago::consultar_cobro(credencial, id);
        },
        [this](ResultadoTerminal r) { al_consultar(r); },
        [this] {
            // A job that ends without a result is turned into an ordinary answer, so al_consultar
            // still clears m_consultando. Otherwise a cancel pressed meanwhile would wait forever.
            ResultadoTerminal fallo;
            fallo.datos["error"] = "Error desconocido";
            al_consultar(fallo);
        },
        QStringLiteral("consulta de un cobro con terminal"));
}

// Takes the answer of one query and decides the next step. The order matters: a final outcome is
// looked at before a pending cancel. If Cancel was pressed during the query and the answer says
// paid, the dialog ends as paid; if the charge is still open, the cancel is sent now.
void DialogoEsperandoCobro::al_consultar(const ResultadoTerminal& r)
{
    m_consultando = false;
    if (m_terminado) {
        return;
    }
    if (!r.exito) {
        // With no state to go by, a waiting cancel is sent at once instead of after another retry.
        if (m_cancelacion_pedida) {
            enviar_cancelacion();
            return;
        }
        m_estado->setText(QStringLiteral("Error al consultar, reintentando..."));
        m_reloj.start(MS_TRAS_ERROR);
        return;
    }
    // Overwritten by each successful query, so when the dialog closes it holds the last answer
    // received, whatever the outcome.
    m_respuesta_final = r.datos;
    // The two providers' answers are read differently, and Stripe's is read together with the
    // payment intent of this charge. Both give the same EstadoCobro, so the steps below need no
    // provider check.
    const EstadoCobro e =
        m_proveedor == "stripe" ? estado_stripe(r.datos, m_payment_intent) : estado_mercadopago(r.datos);
    if (e.desenlace == Desenlace::pagado) {
        acabar(true, {}); // a cancel pressed meanwhile does not undo a payment
        return;
    }
    if (e.desenlace == Desenlace::no_pagado) {
        acabar(false, e.texto);
        return;
    }
    if (m_cancelacion_pedida) {
        enviar_cancelacion();
        return;
    }
    m_estado->setText(QString::fromStdString(e.texto));
    m_reloj.start(MS_ENTRE_CONSULTAS);
}

// Shared by the button, Escape and the window's close button. With no query running the cancel
// goes out immediately; with one running it is only noted, and al_consultar sends it if the charge
// is still open.
void DialogoEsperandoCobro::cancelar()
{
    if (m_terminado || m_cancelando || m_cancelacion_pedida) {
        return; // a second Escape starts no second cancel
    }
    // A timer left running would start a new query between the request to cancel and its answer.
    m_reloj.stop();
    m_cancelar->setEnabled(false);
    if (m_consultando) {
        m_cancelacion_pedida = true; // sent once the running query returns
        return;
    }
    enviar_cancelacion();
}

// Sends the cancel to the provider. m_cancelando is never reset, since each way out of here ends
// in acabar; until then it holds back further queries and cancels.
void DialogoEsperandoCobro::enviar_cancelacion()
{
    m_cancelando = true;
    m_cancelar->setEnabled(false);
    const auto proveedor = m_proveedor;
    const auto credencial = m_credencial;
    const auto id = m_identificador;
    // Used both for an answer that confirms nothing and for a job that fails. The warning comes
    // before acabar, so the dialog is still unfinished while it is open, and m_cancelando keeps it
    // quiet. The detail text lets the caller tell this case from a confirmed cancel.
    auto incierta = [this] {
        messagebox::showwarning(
            QStringLiteral("No se pudo confirmar la cancelación"),
            QStringLiteral("Se intentó cancelar el cobro, pero no se pudo confirmar con el "
                           "proveedor. Es posible que el cliente ya haya pagado justo antes de "
                           "cancelar — verifica el estado real en tu cuenta de Mercado "
                           "Pago/Stripe antes de volver a cobrar."),
            this);
        acabar(false, "cancelacion_incierta");
    };
    m_trabajos.iniciar<ResultadoTerminal>(
        [proveedor, credencial, id] {
            return proveedor == "stripe" ? terminal_stripe::cancelar_accion_reader(credencial, id)
                                         : terminal_mercadopago::cancelar_cobro(credencial, id);
        },
        [this, incierta](ResultadoTerminal r) {
            // A 202 only says the provider will try: that is no confirmation.
            if (r.exito && r.estado_http != 202) {
                acabar(false, "cancelado_por_usuario");
            } else {
                incierta();
            }
        },
        incierta, QStringLiteral("cancelación de un cobro con terminal"));
}

// The one place where the wait ends; the first outcome wins and later calls return. The result and
// detail are stored before the dialog closes, so they are ready for whoever was waiting on it.
void DialogoEsperandoCobro::acabar(bool pagado, const std::string& detalle)
{
    if (m_terminado) {
        return;
    }
    // Set before closing, because closeEvent refuses to close while this is false.
    m_terminado = true;
    m_reloj.stop();
    m_resultado = pagado;
    m_detalle_error = detalle;
    if (pagado) {
        // The base versions are called by name. This class's own reject() leads to cancelar, which
        // returns at once when m_terminado is set, so the dialog would stay open.
        QDialog::accept();
    } else {
        QDialog::reject();
    }
}

void DialogoEsperandoCobro::reject()
{
    // Escape: the same as "Cancelar cobro", never a plain close.
    cancelar();
}

// Closing the window asks for a cancel and leaves the dialog open until acabar runs, so a charge
// is not abandoned with its outcome unknown.
void DialogoEsperandoCobro::closeEvent(QCloseEvent* evento)
{
    if (m_terminado) {
        Dialogo::closeEvent(evento);
        return;
    }
    evento->ignore();
    cancelar();
}

// ---- the charge log ----

namespace {

// Passes the state and whether a sale is linked; a null venta_id means that no sale is.
bool huerfano(const Fila& f) { return es_huerfano(f.texto("estado"), !f.es_nulo("venta_id")); }

} // namespace

DialogoCobrosTerminal::DialogoCobrosTerminal(QWidget* padre, Database& db)
    : DialogoQueCabe(padre, QStringLiteral("Cobros con terminal"), QStringLiteral("💳"))
    , m_db(db)
{
    resize(940, 580);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(24, 18, 24, 20);
    auto* ayuda =
        new QLabel(QStringLiteral("Cada cobro hecho con la terminal (Mercado Pago/Stripe) y si ya quedó "
                                  "asociado a una venta guardada. Los resaltados en rojo se cobraron de "
                                  "verdad pero no tienen venta asociada — revísalos contra tu cuenta del "
                                  "proveedor."),
                   this);
    ayuda->setObjectName(QStringLiteral("ayuda"));
    ayuda->setWordWrap(true);
    cuerpo->addWidget(ayuda);
    m_aviso = new QLabel(this);
    m_aviso->setWordWrap(true);
    // Here %1 is the text and border colour and %2 the background. The orange banner below numbers
    // them the other way round, so the arguments are not interchangeable.
    m_aviso->setStyleSheet(QStringLiteral("background: %2; color: %1; font-weight: 600; border: 1px solid "
                                          "%1; border-radius: 6px; padding: 10px 14px;")
                               .arg(estilos_qt::PELIGRO, estilos_qt::FONDO_AVISO_ROJO.claro));
    m_aviso->hide();
    cuerpo->addWidget(m_aviso);
    m_aviso_inciertos = new QLabel(this);
    m_aviso_inciertos->setWordWrap(true);
    m_aviso_inciertos->setStyleSheet(
        QStringLiteral("background: %1; color: %2; font-weight: 600; border: "
                       "1px solid %2; border-radius: 6px; padding: 10px 14px;")
            .arg(estilos_qt::FONDO_AVISO_NARANJA.claro, estilos_qt::NARANJA.claro));
    m_aviso_inciertos->hide();
    cuerpo->addWidget(m_aviso_inciertos);

    std::vector<Columna> columnas;
    columnas.emplace_back(
        QString::fromUtf8(COLUMNAS_COBROS[0].etiqueta),
        [](const Fila& f) { return QVariant(texto_de(f, "fecha")); }, COLUMNAS_COBROS[0].ancho,
        FuncionCelda{}, true);
    columnas.emplace_back(
        QString::fromUtf8(COLUMNAS_COBROS[1].etiqueta),
        [](const Fila& f) { return QVariant(texto_de(f, "estado")); }, COLUMNAS_COBROS[1].ancho,
        FuncionCelda{}, true);
    columnas.emplace_back(
        QString::fromUtf8(COLUMNAS_COBROS[2].etiqueta),
        [](const Fila& f) { return QVariant(texto_de(f, "proveedor")); }, COLUMNAS_COBROS[2].ancho,
        FuncionCelda{}, true);
    // The second function gives the bare number beside the formatted text. Compared as text,
    // "$1,000" would come before "$900".
    columnas.emplace_back(
        QString::fromUtf8(COLUMNAS_COBROS[3].etiqueta),
        [](const Fila& f) { return QVariant(QStringLiteral("$") + monto_con_comas_q(f.real("monto"))); },
        COLUMNAS_COBROS[3].ancho, [](const Fila& f) { return QVariant(f.real("monto")); }, true);
    columnas.emplace_back(
        QString::fromUtf8(COLUMNAS_COBROS[4].etiqueta),
        [](const Fila& f) {
            // Sale numbers are padded with zeros to six digits: 42 shows as #000042, and a longer
            // number is shown whole.
            return QVariant(f.es_nulo("venta_id")
                                ? QStringLiteral("— sin venta —")
                                : QStringLiteral("#%1").arg(f.entero("venta_id"), 6, 10, QChar('0')));
        },
        COLUMNAS_COBROS[4].ancho, FuncionCelda{}, true);
    columnas.emplace_back(
        QString::fromUtf8(COLUMNAS_COBROS[5].etiqueta),
        [](const Fila& f) {
            const QString u = texto_de(f, "empleado_usuario");
            return QVariant(u.isEmpty() ? QStringLiteral("-") : u);
        },
        COLUMNAS_COBROS[5].ancho, FuncionCelda{}, true);
    // The first function picks the text colour and the second the background. Both test for an
    // orphan charge first, so red wins over orange, and they must keep the same order or a row
    // would mix the two. Other rows get an empty string.
    m_modelo = new ModeloTabla(
        std::move(columnas), {},
        [](const Fila& f) {
            if (huerfano(f)) {
                return QString::fromLatin1(estilos_qt::PELIGRO);
            }
            return es_incierto(f.texto("estado")) ? QString::fromLatin1(estilos_qt::NARANJA.claro)
                                                  : QString();
        },
        [](const Fila& f) {
            if (huerfano(f)) {
                return QString::fromLatin1(estilos_qt::FONDO_AVISO_ROJO.claro);
            }
            return es_incierto(f.texto("estado")) ? QString::fromLatin1(estilos_qt::FONDO_AVISO_NARANJA.claro)
                                                  : QString();
        },
        this);
    auto [tabla, orden] = armar_tabla(m_modelo);
    (void)orden;
    m_tabla = tabla;
    cuerpo->addWidget(m_tabla, 1);
    cuerpo->addSpacing(12);
    auto* fila = new QHBoxLayout;
    fila->addWidget(_boton(
        QStringLiteral("Actualizar"), estilos_qt::FONDO_ALT, [this] { actualizar(); },
        QString(estilos_qt::TEXTO_BOTON)));
    fila->addStretch(1);
    fila->addWidget(_boton(
        QStringLiteral("Cerrar"), estilos_qt::FONDO_ALT, [this] { accept(); },
        QString(estilos_qt::TEXTO_BOTON)));
    cuerpo->addLayout(fila);
    terminar();
    // Comes last because it fills the model and both banners, which must exist by then.
    actualizar();
}

// Reloads the log and recounts both warnings from the same rows, so banners and table agree. The
// constructor and the "Actualizar" button both use it.
void DialogoCobrosTerminal::actualizar()
{
    Filas filas = m_db.listar_cobros_terminal();
    int huerfanos = 0;
    int inciertos = 0;
    for (const auto& f : filas) {
        huerfanos += huerfano(f) ? 1 : 0;
        inciertos += es_incierto(f.texto("estado")) ? 1 : 0;
    }
    // The rows are moved into the model, so the counting has to be done before this.
    m_modelo->poner(std::move(filas));
    m_aviso->setText(
        QStringLiteral("⚠ %1 cobro(s) aprobado(s) sin venta asociada — el cliente ya pagó pero la venta "
                       "no se guardó. Revísalos contra tu cuenta de Mercado Pago/Stripe.")
            .arg(huerfanos));
    // With a count of zero the text is still written but the banner is hidden, so a refresh also
    // clears an old warning.
    m_aviso->setVisible(huerfanos > 0);
    m_aviso_inciertos->setText(
        QStringLiteral("⚠ %1 cobro(s) con resultado incierto — revísalos contra tu cuenta de "
                       "Mercado Pago/Stripe antes de volver a cobrar.")
            .arg(inciertos));
    m_aviso_inciertos->setVisible(inciertos > 0);
}

// ---- a Stripe location ----

DialogoCrearLocationStripe::DialogoCrearLocationStripe(QWidget* padre, std::string secret_key)
    : Dialogo(padre, QStringLiteral("Nueva ubicación (Stripe)"), QStringLiteral("💳"))
    , m_secret_key(std::move(secret_key))
{
    setMinimumWidth(420);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(24, 18, 24, 20);
    auto* forma = new QFormLayout;
    for (std::size_t i = 0; i < CAMPOS_LOCATION.size(); ++i) {
        m_campos[i] = new QLineEdit(this);
        forma->addRow(QString::fromUtf8(CAMPOS_LOCATION[i]), m_campos[i]);
    }
    cuerpo->addLayout(forma);
    m_ocupado = new QLabel(QStringLiteral("Creando la ubicación…"), this);
    m_ocupado->setObjectName(QStringLiteral("ayuda"));
    m_ocupado->hide();
    cuerpo->addWidget(m_ocupado);
    cuerpo->addSpacing(12);
    auto* fila = new QHBoxLayout;
    fila->addStretch(1);
    m_crear = _boton(QStringLiteral("Crear"), estilos_qt::EXITO, [this] { crear(); });
    fila->addWidget(m_crear);
    fila->addWidget(_boton(
        QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON)));
    cuerpo->addLayout(fila);
    terminar();
}

// Checks the fields, then creates the location in a background job. The dialog closes only on
// success; after an error it stays open with the typed values, ready for another try.
void DialogoCrearLocationStripe::crear()
{
    // One creation at a time: a second request during a running job could create the location
    // twice.
    if (m_trabajos.ocupado()) {
        return;
    }
    // The values keep the order of CAMPOS_LOCATION and are passed on by position as v[0] to v[4].
    // Reordering the labels alone would send values under the wrong parameter.
    std::array<std::string, 5> v;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Trimmed before the test, so a field holding only spaces counts as empty. The first empty
        // field stops everything before any request is sent.
        v[i] = m_campos[i]->text().trimmed().toStdString();
        if (v[i].empty()) {
            messagebox::showerror(QStringLiteral("Faltan datos"),
                                  QStringLiteral("Todos los campos son obligatorios."), this);
            return;
        }
    }
    m_crear->setEnabled(false);
    m_ocupado->show();
    const auto clave = m_secret_key;
    // Puts the form back into its usable state. It runs first when an answer arrives, so the form
    // is ready again behind an error box, and it is also the handler for a failed job.
    auto listo = [this] {
        m_crear->setEnabled(true);
        m_ocupado->hide();
    };
    m_trabajos.iniciar<ResultadoTerminal>(
        [clave, v] { return terminal_stripe::crear_location(clave, v[0], v[1], v[2], v[3], v[4], "MX"); },
        [this, listo](ResultadoTerminal r) {
            listo();
            if (!r.exito) {
                messagebox::showerror(
                    QStringLiteral("Error"),
                    QStringLiteral("No se pudo crear: ") + QString::fromStdString(r.error()), this);
                return;
            }
            // The type is checked before the key, because indexing a JSON value that is not an
            // object by name throws.
            const auto id = r.datos.is_object() && r.datos.contains("id")
                                ? cobros_detalle::como_texto(r.datos["id"])
                                : std::string();
            m_resultado_id = id;
            accept();
        },
        listo, QStringLiteral("nueva ubicación de Stripe"));
}

} // namespace velmora
