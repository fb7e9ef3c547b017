/*
 * Runs the screen where the restaurant's tablets are paired, unlinked and sent messages, and where
 * the network service they connect to is switched on and off. TabTablets drives it: vincular()
 * asks DialogoElegirDueno whose tablet it will be, opens a pairing window at the server and shows
 * its text as a QR code, then a timer polls until that window closes. m_qr_mostrado ties the code
 * on screen to the open window, so both must change together. DialogoMensajeTablet writes messages
 * through the database and re-reads their state while visible. ServicioCompartido starts and stops
 * the shared server through an interface, without this tab.
 */
#include "qt_ui/piso/tablets_qt.h"

#include "datos/database.h"
#include "escritorio/texto_qt.h"
#include "piso/codigo_qr.h"
#include "piso/servidor.h"
#include "piso/tablets_comun.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"

#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

namespace e = estilos_qt;

// Uses of this background also pass a text colour, because pintar() falls back to white.
constexpr const char* GRIS_CLARO = e::FONDO_ALT;

// Without envolver the label asks for the full width of its text, so long explanations pass true.
QLabel* etiqueta(const QString& texto, const QString& estilo, QWidget* padre, bool envolver = false)
{
    auto* l = new QLabel(texto, padre);
    l->setStyleSheet(estilo);
    l->setWordWrap(envolver);
    return l;
}

// The grey captions over a group of choices.
QLabel* titulo(const QString& texto, const QString& estilo, QWidget* padre)
{
    auto* l = etiqueta(texto, estilo, padre);
    e::entintar(l, e::GRIS_MEDIO);
    return l;
}

QLabel* etiqueta(const QString& texto, const e::Tinta& tinta, QWidget* padre, bool envolver = false)
{
    auto* l = etiqueta(texto, QString(), padre, envolver);
    e::entintar(l, tinta);
    return l;
}

// The characters [desde, desde + cuantos) of a stored time, or "" when it is shorter.
QString tramo(const Fila& f, std::string_view campo, int desde, int cuantos)
{
    // The offsets suit times written year first: from "2024-03-05 14:30:00", (11, 5) gives
    // "14:30", (5, 11) gives "03-05 14:30" and (0, 16) drops the seconds. The length test comes
    // before substr, which throws when the start lies past the end; an empty time therefore
    // becomes "".
    const std::string t = f.texto(campo);
    return t.size() >= static_cast<std::size_t>(desde + cuantos) ? q(t.substr(desde, cuantos)) : QString();
}

// setStyleSheet replaces the whole sheet, so refrescar() can repaint the same button again and
// again without rules piling up.
void pintar(QPushButton* b, const QString& fondo, const QString& texto = QStringLiteral("white"))
{
    b->setStyleSheet(e::estilo_boton(fondo, texto));
}

// The three states of a message at its tablet, with their colours.
QString lo_vio(const Fila& m)
{
    // The read time is tested first, so it wins when both times are filled. An empty text means
    // the step has not happened.
    if (!m.texto("leido_en").empty()) {
        return QStringLiteral("Lo vio — %1").arg(tramo(m, "leido_en", 11, 5));
    }
    if (!m.texto("entregado_en").empty()) {
        return QStringLiteral("En su tablet — %1").arg(tramo(m, "entregado_en", 11, 5));
    }
    return QStringLiteral("Sin entregar");
}

// Makes the same tests in the same order as lo_vio(); change both together, or a row's colour will
// contradict its words.
QString color_lo_vio(const Fila& m)
{
    if (!m.texto("leido_en").empty()) {
        return QString::fromLatin1(e::VERDE.claro);
    }
    if (!m.texto("entregado_en").empty()) {
        return QString::fromLatin1(e::AMBAR.claro);
    }
    return QString::fromLatin1(e::GRIS_MEDIO.claro);
}

// Both methods turn failure into something the caller need not catch: a std::exception on starting
// comes back as the returned text, and whatever is thrown while closing is swallowed.
class ServicioCompartido final : public pantallas_qt::ServicioDeTablets
{
  public:
    std::optional<std::string> arrancar_si_quedo_encendido(Database& db) override
    {
        try {
            return tablets_comun::arrancar_si_quedo_encendido(db, tablets_comun::servidor_compartido(db));
        } catch (const std::exception& ex) {
            return std::string(ex.what());
        }
    }

    void apagar() override
    {
        try {
            // Asks for the existing server instead of calling servidor_compartido(), which needs a
            // database. A null pointer means there is nothing to switch off.
            if (auto* s = tablets_comun::servidor_existente()) {
                s->apagar();
            }
        } catch (...) {
            // Closing goes on whatever happens here.
        }
    }
};

} // namespace

pantallas_qt::ServicioDeTablets* tablets_qt::servicio_de_tablets()
{
    // Built on the first call and kept until the program ends. Callers receive a borrowed pointer
    // and must not delete it.
    static ServicioCompartido servicio;
    return &servicio;
}

// ---- DialogoElegirDueno ----

QString DialogoElegirDueno::nombre_de_todas(const std::vector<FilaArea>& areas)
{
    // The separator goes before each name but the first, and the last one gets " y ". Three areas
    // give "Cocina, Barra y Postres", two give "Cocina y Barra", one stands alone and an empty
    // list gives "".
    QString texto;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if (i > 0) {
            texto += i + 1 == areas.size() ? QStringLiteral(" y ") : QStringLiteral(", ");
        }
        texto += q(areas[i].nombre);
    }
    return texto;
}

// Each choice is a button that answers and closes at once. Cancelar leaves resultado without a
// value, which is how vincular() knows nothing was chosen. A group with no entries gets no caption
// either.
DialogoElegirDueno::DialogoElegirDueno(const Filas& meseros, const std::vector<FilaArea>& areas,
                                       QWidget* padre)
    : Dialogo(padre, QStringLiteral("¿Qué va a ser esta tablet?"), QStringLiteral("📱"))
{
    auto* cuerpo = poner_cuerpo(24, 18, 24, 18);
    cuerpo->setSpacing(6);
    auto* explicacion = etiqueta(
        QStringLiteral(
            "La de un mesero toma pedidos y las mesas quedan a su nombre, de donde salen sus propinas. "
            "La de una estación se queda fija ahí y solo enseña lo que hay que preparar."),
        e::GRIS, this, true);
    // A wrapped label can be squeezed into a narrow, tall column; the minimum width prevents that.
    explicacion->setMinimumWidth(360);
    cuerpo->addWidget(explicacion);
    const QString estilo_titulo = QStringLiteral("font-weight: bold;");
    if (!meseros.empty()) {
        cuerpo->addWidget(titulo(QStringLiteral("LA TABLET DE UN MESERO"), estilo_titulo, this));
        for (const auto& m : meseros) {
            opcion(cuerpo, q(m.texto("nombre")), GRIS_CLARO, QStringLiteral("black"),
                   {"mesero", m.entero("id")});
        }
    }
    if (!areas.empty()) {
        cuerpo->addWidget(titulo(QStringLiteral("LA PANTALLA DE UNA ESTACIÓN"), estilo_titulo, this));
        for (const auto& a : areas) {
            opcion(cuerpo, q(a.nombre), e::PRIMARIO, QStringLiteral("white"), {"area", a.id});
        }
        // The combined screen is offered from two areas up, since with one it would repeat the
        // button above. It carries AREA_TODAS in place of an area's own id.
        if (areas.size() >= 2) {
            opcion(cuerpo, nombre_de_todas(areas) + QStringLiteral(" (una sola pantalla)"),
                   e::PRIMARIO_OSCURO, QStringLiteral("white"), {"area", AREA_TODAS});
        }
    }
    auto* cancelar = _boton(
        QStringLiteral("Cancelar"), GRIS_CLARO, [this] { reject(); }, QStringLiteral("black"));
    cancelar->setMinimumHeight(34);
    cuerpo->addWidget(cancelar);
    terminar();
}

QPushButton* DialogoElegirDueno::opcion(QVBoxLayout* cuerpo, const QString& texto, const QString& fondo,
                                        const QString& color_texto, Dueno dueno)
{
    // dueno is captured by value because the parameter is gone by the time of the click. resultado
    // is set before accept(), so it is ready when exec() returns.
    auto* b = _boton(
        texto, fondo,
        [this, dueno] {
            resultado = dueno;
            accept();
        },
        color_texto);
    b->setMinimumHeight(42);
    cuerpo->addWidget(b);
    return b;
}

// ---- DialogoMensajeTablet ----

DialogoMensajeTablet::DialogoMensajeTablet(Database& db, const Filas& dispositivos,
                                           std::optional<std::int64_t> elegido,
                                           Pantalla::EmpleadoGetter empleado_getter, QWidget* padre)
    : Dialogo(padre, QStringLiteral("Mandar un mensaje"), QStringLiteral("💬"))
    , m_db(db)
    , m_empleado_getter(std::move(empleado_getter))
{
    auto* cuerpo = poner_cuerpo(24, 18, 24, 18);
    cuerpo->setSpacing(6);
    const QString negrita = QStringLiteral("font-weight: bold;");

    cuerpo->addWidget(etiqueta(QStringLiteral("¿A quién?"), negrita, this));
    m_destino = new QComboBox(this);
    // The first entry carries an invalid QVariant, which mandar() reads as "every tablet"; the
    // others carry the tablet's id.
    m_destino->addItem(QString::fromUtf8(TODAS), QVariant());
    for (const auto& d : dispositivos) {
        m_destino->addItem(q(d.texto("nombre")), QVariant::fromValue<qlonglong>(d.entero("id")));
        // Selects the entry just added. If there is no elegido, or its id is not in the list, the
        // combo box stays on its first entry, all tablets.
        if (elegido && d.entero("id") == *elegido) {
            m_destino->setCurrentIndex(m_destino->count() - 1);
        }
    }
    cuerpo->addWidget(m_destino);

    cuerpo->addWidget(etiqueta(QStringLiteral("El mensaje"), negrita, this));
    m_texto = new QPlainTextEdit(this);
    m_texto->setMinimumSize(420, 96);
    m_texto->setPlaceholderText(QStringLiteral("Lo que quieres que lea el mesero…"));
    cuerpo->addWidget(m_texto);

    auto* frases = new QHBoxLayout();
    frases->setSpacing(6);
    for (const char* frase : DE_SIEMPRE) {
        auto* b = new QPushButton(QString::fromUtf8(frase), this);
        // Push buttons in a dialog are auto-default unless told otherwise, so Enter pressed in
        // another field could fire a phrase and overwrite the typed message.
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        pintar(b, GRIS_CLARO, e::TEXTO_BOTON);
        connect(b, &QPushButton::clicked, this, [this, frase] {
            // A phrase replaces what was typed, never appends.
            m_texto->setPlainText(QString::fromUtf8(frase));
            m_texto->setFocus();
        });
        frases->addWidget(b);
    }
    cuerpo->addLayout(frases);

    m_ayuda = etiqueta(
        QStringLiteral("Le llega en unos segundos, con sonido. Abajo se ve cuándo llegó a su tablet y "
                       "cuándo la cerró él."),
        e::GRIS, this, true);
    m_ayuda->setObjectName(QStringLiteral("ayuda"));
    cuerpo->addWidget(m_ayuda);

    cuerpo->addWidget(etiqueta(QStringLiteral("Últimos mensajes"), negrita, this));
    // "Cuándo" shows month, day, hour and minute; its second function returns the whole stored
    // time, year and seconds included. "¿Lo vio?" takes its words from lo_vio() and its colour
    // from color_lo_vio().
    m_modelo = new ModeloTabla(
        {
            Columna(
                QStringLiteral("Cuándo"),
                [](const Fila& m) { return QVariant(tramo(m, "enviado_en", 5, 11)); }, 110,
                [](const Fila& m) { return QVariant(q(m.texto("enviado_en"))); }, true),
            Columna(
                QStringLiteral("A quién"),
                [](const Fila& m) {
                    // A null dispositivo_id marks a message for all tablets, matching the empty id
                    // that mandar() sends for the first entry of the combo box.
                    return QVariant(m.es_nulo("dispositivo_id") ? QStringLiteral("Todas")
                                                                : q(m.texto("dispositivo_nombre")));
                },
                160),
            Columna(
                QStringLiteral("Mensaje"), [](const Fila& m) { return QVariant(q(m.texto("texto"))); }, 320),
            Columna(
                QStringLiteral("¿Lo vio?"), [](const Fila& m) { return QVariant(lo_vio(m)); }, 190, {}, true,
                color_lo_vio),
        },
        {}, {}, {}, this);
    // No action here works on a chosen row, so the proxy is dropped; TabTablets keeps its own for
    // dispositivo_elegido().
    auto [tabla, proxy] = armar_tabla(m_modelo);
    (void)proxy;
    tabla->setMinimumHeight(150);
    cuerpo->addWidget(tabla);

    auto* botones = new QHBoxLayout();
    botones->addStretch(1);
    m_mandar = _boton(QStringLiteral("Mandar"), e::EXITO, [this] { mandar(); });
    m_mandar->setMinimumHeight(34);
    botones->addWidget(m_mandar);
    auto* cerrar = _boton(
        QStringLiteral("Cerrar"), GRIS_CLARO, [this] { reject(); }, QStringLiteral("black"));
    cerrar->setMinimumHeight(34);
    botones->addWidget(cerrar);
    cuerpo->addLayout(botones);

    // Only the interval is set here: showEvent() starts the timer and hideEvent() stops it. The
    // direct recargar() below fills the table before the first tick.
    m_recarga.setInterval(MS_ENTRE_RECARGAS);
    connect(&m_recarga, &QTimer::timeout, this, [this] { recargar(); });
    recargar();
    terminar();
    m_texto->setFocus();
}

// Reads the delivery and read times afresh, so "¿Lo vio?" advances while the dialog stays open.
void DialogoMensajeTablet::recargar()
{
    m_modelo->poner(m_db.listar_mensajes_tablet(Database::MAXIMO_MENSAJES));
}

// Starting a timer that is already running just restarts its interval, so showing the dialog again
// does not double the reloads.
void DialogoMensajeTablet::showEvent(QShowEvent* evento)
{
    Dialogo::showEvent(evento);
    m_recarga.start();
    m_texto->setFocus();
}

// Without this the database would go on being read for a window nobody sees.
void DialogoMensajeTablet::hideEvent(QHideEvent* evento)
{
    m_recarga.stop();
    Dialogo::hideEvent(evento);
}

void DialogoMensajeTablet::mandar()
{
    const QVariant dato = m_destino->currentData();
    const std::optional<std::int64_t> dispositivo =
        dato.isValid() ? std::optional<std::int64_t>(dato.toLongLong()) : std::nullopt;
    try {
        // The text is not checked here; a refusal arrives as ErrorDeRegla, and the early return
        // leaves the typed message in place to be corrected. The getter is tested first because
        // calling an empty std::function throws.
        m_db.enviar_mensaje_tablet(m_texto->toPlainText().toStdString(), dispositivo,
                                   m_empleado_getter ? m_empleado_getter() : std::nullopt);
    } catch (const ErrorDeRegla& ex) {
        messagebox::showerror(QStringLiteral("No se pudo mandar"), QString::fromUtf8(ex.what()), this);
        return;
    }
    // Set after the database has accepted a message and not reset here, so it tells the caller
    // that at least one was sent. The dialog stays open for another.
    enviado = true;
    m_texto->clear();
    m_ayuda->setText(
        QStringLiteral("Mandado. Le llega en unos segundos, con sonido; abajo se ve cuándo llegue y "
                       "cuándo lo cierre."));
    recargar();
    m_texto->setFocus();
}

// ---- TabTablets ----

TabTablets::TabTablets(Database& db, EmpleadoGetter empleado_getter, bool oscuro,
                       servidor::ServidorRestaurante* servidor, QWidget* padre)
    : Pantalla(db, std::move(empleado_getter), oscuro, padre)
    , m_servidor(servidor ? *servidor : tablets_comun::servidor_compartido(db))
{
    // Given no server, the tab uses servidor_compartido(db), the same call ServicioCompartido
    // starts from.
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    auto* encabezado = new QLabel(QStringLiteral("📱  Tablets"), this);
    encabezado->setObjectName(QStringLiteral("encabezado"));
    raiz->addWidget(encabezado);

    auto* cuerpo = new QHBoxLayout();
    cuerpo->setContentsMargins(20, 16, 20, 16);
    cuerpo->setSpacing(18);
    raiz->addLayout(cuerpo, 1);

    // Builds one framed card and returns its inner layout for the caller to fill. Both cards get
    // stretch 1, so they share the width evenly.
    const auto tarjeta = [this, cuerpo](const QString& titulo) {
        auto* marco = new QFrame(this);
        marco->setObjectName(QStringLiteral("tarjeta"));
        auto* capa = new QVBoxLayout(marco);
        capa->setContentsMargins(16, 14, 16, 16);
        capa->addWidget(etiqueta(titulo, QStringLiteral("font-weight: bold; font-size: 15px;"), marco));
        cuerpo->addWidget(marco, 1);
        return capa;
    };

    auto* servicio = tarjeta(QStringLiteral("El servicio en la red"));
    m_estado = etiqueta({}, QString(), this);
    servicio->addWidget(m_estado);
    m_direccion = etiqueta({}, e::GRIS, this, true);
    servicio->addWidget(m_direccion);
    auto* fila_botones = new QHBoxLayout();
    m_boton_servicio =
        boton_pintado(QStringLiteral("Encender el servicio"), e::EXITO, [this] { cambiar_servicio(); });
    m_boton_vincular =
        boton_pintado(QStringLiteral("Vincular una tablet"), e::PRIMARIO, [this] { vincular(); });
    fila_botones->addWidget(m_boton_servicio);
    fila_botones->addWidget(m_boton_vincular);
    fila_botones->addStretch(1);
    servicio->addLayout(fila_botones);
    m_qr = new QLabel(this);
    m_qr->setAlignment(Qt::AlignCenter);
    m_qr->hide();
    servicio->addWidget(m_qr);
    m_ayuda =
        etiqueta(QStringLiteral("Abre la app en la tablet y apunta la cámara a este código.\n\n"
                                "Sirve para UNA tablet: en cuanto se vincula, el código se vence. Para la "
                                "siguiente, vuelve a darle a Vincular."),
                 e::GRIS, this, true);
    m_ayuda->hide();
    servicio->addWidget(m_ayuda);
    servicio->addStretch(1);

    auto* dispositivos = tarjeta(QStringLiteral("Tablets vinculadas"));
    m_modelo = new ModeloTabla(
        {
            Columna(
                QStringLiteral("Nombre"), [](const Fila& d) { return QVariant(q(d.texto("nombre"))); }, 200),
            Columna(
                QStringLiteral("Vinculada"),
                [](const Fila& d) { return QVariant(tramo(d, "vinculado_en", 0, 16)); }, 130),
            Columna(
                QStringLiteral("Última conexión"),
                [](const Fila& d) {
                    // A tablet with no connection time yet yields "" from tramo() and shows a
                    // dash.
                    const QString t = tramo(d, "ultima_conexion", 0, 16);
                    return QVariant(t.isEmpty() ? QStringLiteral("—") : t);
                },
                130),
        },
        {}, {}, {}, this);
    std::tie(m_tabla, m_proxy) = armar_tabla(m_modelo, [this] { mandar_mensaje(); });
    dispositivos->addWidget(m_tabla, 1);
    auto* fila_dispositivos = new QHBoxLayout();
    m_boton_mensaje =
        boton_pintado(QStringLiteral("Mandar un mensaje"), e::PRIMARIO, [this] { mandar_mensaje(); });
    m_boton_desvincular = boton_pintado(QStringLiteral("Desvincular"), e::PELIGRO, [this] { desvincular(); });
    fila_dispositivos->addWidget(m_boton_mensaje);
    fila_dispositivos->addWidget(m_boton_desvincular);
    fila_dispositivos->addStretch(1);
    dispositivos->addLayout(fila_dispositivos);
    // Connected after armar_tabla() because setting a model on a view gives it a new selection
    // model; a later change of model would lose this connection.
    connect(m_tabla->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { habilitar_botones(); });

    // The timer waits here until vincular() starts it. refrescar() comes last because it writes to
    // the labels, buttons and model built above.
    m_vigia.setInterval(tablets_comun::MS_ENTRE_REVISIONES);
    connect(&m_vigia, &QTimer::timeout, this, [this] { revisar_vinculacion(); });
    refrescar();
}

TabTablets::~TabTablets()
{
    // The pairing window is open exactly while a code is on screen.
    m_vigia.stop();
    // Closes just the pairing window; the service keeps running without the tab. The server must
    // therefore outlive this object.
    if (m_qr_mostrado) {
        m_servidor.cerrar_vinculacion();
    }
}

// Rebuilds the visible state from the server and the database, so it can be called after any
// change, including one made outside this tab.
void TabTablets::refrescar()
{
    const bool encendido = m_servidor.encendido();
    if (encendido) {
        m_estado->setText(QStringLiteral("🟢  Servicio encendido"));
        m_estado->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
        e::entintar(m_estado, e::VERDE);
        m_direccion->setText(QStringLiteral("Las tablets se conectan a %1").arg(q(m_servidor.direccion())));
        m_boton_servicio->setText(QStringLiteral("Apagar el servicio"));
        pintar(m_boton_servicio, GRIS_CLARO, QStringLiteral("black"));
    } else {
        m_estado->setText(QStringLiteral("⚪  Servicio apagado"));
        m_estado->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
        e::entintar(m_estado, e::GRIS);
        m_direccion->setText(QStringLiteral("Enciéndelo para que las tablets puedan tomar pedidos."));
        m_boton_servicio->setText(QStringLiteral("Encender el servicio"));
        pintar(m_boton_servicio, e::EXITO);
        // Covers a service that went off while a code was on screen. ocultar_qr() must not call
        // refrescar() back, or the two could call each other.
        if (m_qr_mostrado) {
            ocultar_qr();
        }
    }
    m_boton_vincular->setEnabled(encendido && !m_qr_mostrado);
    m_modelo->poner(db().listar_dispositivos());
    // Needed even with currentChanged connected: new rows can alter the count without that signal.
    habilitar_botones();
}

void TabTablets::habilitar_botones()
{
    // A message can go to all tablets, so one row in the table is enough; unlinking needs a chosen
    // row.
    m_boton_mensaje->setEnabled(m_modelo->rowCount() > 0);
    m_boton_desvincular->setEnabled(dispositivo_elegido().has_value());
}

void TabTablets::cambiar_servicio()
{
    // The server's state decides the direction, not the button's caption. With no tablets linked
    // it goes off without asking.
    if (m_servidor.encendido()) {
        const auto vinculadas = db().listar_dispositivos().size();
        if (vinculadas > 0 &&
            !messagebox::askyesno(
                QStringLiteral("Apagar el servicio"),
                QStringLiteral("Hay %1 tablet(s) vinculada(s).\n\nAl apagar dejan de poder mandar "
                               "pedidos hasta que se vuelva a encender. ¿Apagarlo?")
                    .arg(vinculadas),
                this)) {
            return;
        }
        // The code is withdrawn while the server is still on; the setting is written once it has
        // been switched off.
        ocultar_qr();
        m_servidor.apagar();
        db().set_config(tablets_comun::CLAVE_SERVICIO, "0");
        refrescar();
        return;
    }
    try {
        m_servidor.encender();
    } catch (const std::exception& ex) {
        // The detail is decoded as local 8-bit text, while ErrorDeRegla messages are read as
        // UTF-8. Returning here leaves the stored setting as it was.
        messagebox::showerror(
            QStringLiteral("No se pudo encender"),
            QStringLiteral("No se pudo abrir el servicio en la red.\n\nCasi siempre es que hay otra "
                           "copia del sistema abierta en esta misma computadora. Ciérrala e "
                           "inténtalo otra vez.\n\nDetalle: ") +
                QString::fromLocal8Bit(ex.what()),
            this);
        return;
    }
    // Reached only when encender() did not throw, so a failed start is not remembered as on.
    db().set_config(tablets_comun::CLAVE_SERVICIO, "1");
    refrescar();
}

void TabTablets::vincular()
{
    // Repeats the conditions that enable the button, so a direct call cannot open a second window
    // over the first.
    if (!m_servidor.encendido() || m_qr_mostrado) {
        return;
    }
    const Filas meseros = db().listar_meseros();
    const std::vector<FilaArea> areas = db().listar_areas();
    // At most one of the two gets a value. With no waiters and no areas there is nothing to ask,
    // and the window opens with both empty.
    std::optional<std::int64_t> mesero_id;
    std::optional<std::int64_t> area_id;
    if (!meseros.empty() || !areas.empty()) {
        DialogoElegirDueno dialogo(meseros, areas, this);
        dialogo.exec();
        // Cancelling never leaves a live code that nobody asked for.
        if (!dialogo.resultado) {
            return;
        }
        (dialogo.resultado->tipo == "mesero" ? mesero_id : area_id) = dialogo.resultado->id;
    }
    // The window has to open before the drawing, since the QR code encodes the text it returns. If
    // the image cannot be made the window is closed again, so no code stays valid without being
    // shown.
    const std::string texto = m_servidor.abrir_vinculacion(mesero_id, area_id);
    QPixmap imagen;
    if (!imagen.loadFromData(codigo_qr::png_qr(texto), "PNG")) {
        m_servidor.cerrar_vinculacion();
        messagebox::showerror(QStringLiteral("No se pudo vincular"),
                              QStringLiteral("No se pudo dibujar el código para la tablet."), this);
        return;
    }
    m_qr_mostrado = true;
    m_texto_qr = texto;
    m_qr->setPixmap(imagen);
    m_qr->show();
    m_ayuda->show();
    m_boton_vincular->setEnabled(false);
    m_vigia.start();
}

// Each tick has three outcomes: service off, withdraw the code quietly; window still open, keep
// waiting; window closed with the service on, take it that a tablet was linked.
void TabTablets::revisar_vinculacion()
{
    if (!m_servidor.encendido()) {
        ocultar_qr();
        refrescar();
        return;
    }
    if (m_servidor.vinculacion_abierta()) {
        return;
    }
    // Stops the timer before the message box opens. The box runs its own event loop, where further
    // ticks would announce the same tablet again.
    ocultar_qr();
    refrescar();
    const Filas dispositivos = db().listar_dispositivos();
    if (dispositivos.empty()) {
        messagebox::showinfo(QStringLiteral("Tablet vinculada"), QStringLiteral("Tablet vinculada."), this);
        return;
    }
    // Finds the latest link by the pair (vinculado_en, id). Times written year first compare
    // correctly as text, and the id breaks a tie: with equal times, id 8 beats id 7. The empty
    // list was handled above, so front() is valid.
    const Fila* ultimo = &dispositivos.front();
    for (const auto& d : dispositivos) {
        const auto clave = std::make_pair(d.texto("vinculado_en"), d.entero("id"));
        if (clave > std::make_pair(ultimo->texto("vinculado_en"), ultimo->entero("id"))) {
            ultimo = &d;
        }
    }
    messagebox::showinfo(
        QStringLiteral("Tablet vinculada"),
        QStringLiteral("Quedó vinculada «%1».\n\nYa puede tomar pedidos.").arg(q(ultimo->texto("nombre"))),
        this);
}

// Also called when no code is on screen, as cambiar_servicio() does, and after the window has
// closed by itself, so each step must stay harmless when repeated.
void TabTablets::ocultar_qr()
{
    m_vigia.stop();
    m_servidor.cerrar_vinculacion();
    m_qr_mostrado = false;
    m_texto_qr.clear();
    m_qr->hide();
    m_qr->clear();
    m_ayuda->hide();
    m_boton_vincular->setEnabled(m_servidor.encendido());
}

std::optional<Fila> TabTablets::dispositivo_elegido() const
{
    // The view's rows belong to the proxy and may be ordered differently from the model's, so both
    // are passed. No current row gives an empty result.
    return fila_actual(m_tabla, m_proxy, m_modelo);
}

void TabTablets::mandar_mensaje()
{
    // Reads the list anew instead of trusting the table, so a tablet linked since the last refresh
    // can be addressed too.
    const Filas dispositivos = db().listar_dispositivos();
    if (dispositivos.empty()) {
        messagebox::showinfo(QStringLiteral("Todavía no hay tablets"),
                             QStringLiteral("Vincula una tablet antes de mandarle un recado."), this);
        return;
    }
    const auto elegido = dispositivo_elegido();
    // With no row chosen the dialog starts on all tablets. The lambda asks for the employee when a
    // message is sent, not when the dialog opens.
    DialogoMensajeTablet dialogo(
        db(), dispositivos, elegido ? std::optional<std::int64_t>(elegido->entero("id")) : std::nullopt,
        [this] { return empleado(); }, this);
    dialogo.exec();
    refrescar();
}

void TabTablets::desvincular()
{
    // Holds its own copy of the row, so a refresh while the question is open cannot change which
    // tablet is unlinked.
    const auto elegido = dispositivo_elegido();
    if (!elegido) {
        messagebox::showinfo(QStringLiteral("Tablets"),
                             QStringLiteral("Elige primero una tablet de la lista."), this);
        return;
    }
    if (!messagebox::askyesno(
            QStringLiteral("Desvincular"),
            QStringLiteral("¿Desvincular «%1»?\n\nDeja de poder mandar pedidos de inmediato. Es lo "
                           "que se hace cuando una tablet se pierde. Para volver a usarla hay que "
                           "vincularla otra vez.")
                .arg(q(elegido->texto("nombre"))),
            this)) {
        return;
    }
    try {
        db().desvincular_dispositivo(elegido->entero("id"), empleado());
    } catch (const ErrorDeRegla& ex) {
        messagebox::showerror(QStringLiteral("No se pudo desvincular"), QString::fromUtf8(ex.what()), this);
    }
    // Runs after a refusal as well, so the table shows what the database holds now.
    refrescar();
}

} // namespace velmora
