/*
 * Keeps the day's reservations: an agenda dialog lists one day and opens a booking form or the
 * settings, and also seats or cancels the chosen booking. Data goes from the store into plain rows
 * for the table, and every action reads its reservation again by id before using it. The forms
 * write to the store themselves and report success through accept(); the agenda then calls cambio,
 * which rereads the day and notifies the owner. Business rules stay in the store, whose
 * ErrorDeRegla is shown to the user while the dialog remains open. Date and time travel as
 * "yyyy-MM-dd HH:mm" text and are cut by position.
 */
#include "qt_ui/piso/reservaciones_qt.h"

#include "datos/database.h"
#include "datos/errores.h"
#include "datos/mesas_comun.h"
#include "datos/reloj.h"
#include "escritorio/paleta.h"
#include "escritorio/texto_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// References to the shared inks, not copies, so labels keep both the name used here and the
// original object.
constexpr const estilos_qt::Tinta& GRIS_CERRADA = estilos_qt::GRIS_CLARO;
constexpr const estilos_qt::Tinta& CAFE_AVISO = estilos_qt::CAFE;
const QString GRIS_BOTON = QString::fromLatin1(estilos_qt::FONDO_ALT);
const QString NEGRO = QStringLiteral("black");

// The band across the top of the three dialogs, on the reservations colour.
QLabel* banda(const QString& texto, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    // The style rule selects by this object name, so it applies to the band alone and not to other
    // labels.
    l->setObjectName(QStringLiteral("banda"));
    l->setStyleSheet(
        QStringLiteral("QLabel#banda { background: %1; color: %2; font-weight: bold; font-size: 14pt; "
                       "padding: 14px 20px; }")
            .arg(QLatin1String(mesas_comun::COLOR_RESERVACIONES),
                 q(paleta::_color_texto_contrastante(mesas_comun::COLOR_RESERVACIONES))));
    return l;
}

QLabel* gris(const QString& texto, const estilos_qt::Tinta& tinta, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setWordWrap(true);
    estilos_qt::entintar(l, tinta);
    return l;
}

// Takes the five characters from index 11: "yyyy-MM-dd 20:30" gives "20:30".
QString hora_de(const Fila& r) { return q(r.texto("fecha_hora")).mid(11, 5); }

// Tables 3 and 4 give "3, 4"; a reservation without tables gives an empty string, which the agenda
// shows as a dash.
QString numeros_de_mesas(const FilaReservacion& r)
{
    QStringList n;
    for (const auto& m : r.mesas) {
        n << texto_de(m, "numero");
    }
    return n.join(QStringLiteral(", "));
}

// 2 -> "2", 1.5 -> "1.5".
QString corto(double v) { return QString::number(v, 'g', 12); }

} // namespace

// Selected rows are styled for both the active and the inactive state, so the chosen tables keep
// their colour when the focus moves to another field. The hover rule leaves selected rows out,
// otherwise pointing at one would hide that it is chosen. The first arg call fills %1, and the
// second fills %2 to %4 in order.
QString estilo_lista_de_mesas()
{
    const QString color = QString::fromLatin1(mesas_comun::COLOR_RESERVACIONES);
    const QString texto = q(paleta::_color_texto_contrastante(mesas_comun::COLOR_RESERVACIONES));
    return QStringLiteral(
               "QListWidget { font-size: %1pt; outline: 0; }"
               "QListWidget::item { padding: 9px 12px; margin: 2px 4px; border-radius: 6px; }"
               "QListWidget::item:hover:!selected { background: %4; }"
               "QListWidget::item:selected, QListWidget::item:selected:active, "
               "QListWidget::item:selected:!active { background: %2; color: %3; font-weight: bold; }")
        .arg(estilos_qt::PT_BASE)
        .arg(color, texto, QLatin1String(estilos_qt::ROSA_BAJO_PUNTERO));
}

// ---- the minute field ----

CampoMinutos::CampoMinutos(QWidget* padre)
    : QSpinBox(padre)
{
    // The top is the last quarter of the hour. The range does not force multiples of 15, so a
    // typed 20 is accepted and stepBy has to cope with it.
    setRange(0, 45);
    setSingleStep(15);
}

void CampoMinutos::stepBy(int pasos)
{
    // Back onto the quarter-hour grid: from a typed 20, up gives 30 and down gives 15.
    int v = value();
    const int resto = v % 15;
    if (pasos > 0) {
        v = v - resto + 15 * pasos;
    } else if (pasos < 0) {
        // Dropping the remainder already counts as one step down, hence `pasos + 1`: from 20, two
        // steps down give 15 - 15 = 0. From an exact 30 there is no remainder and one step gives
        // 15.
        v = v - resto + 15 * (resto ? pasos + 1 : pasos);
    }
    // Stepping up from 45 would give 60 and is held at 45; the hour field is not advanced.
    setValue(std::clamp(v, 0, 45));
}

// Pads to two digits, so 0 reads "00" and the pair looks like a clock time.
QString CampoMinutos::textFromValue(int valor) const
{
    return QStringLiteral("%1").arg(valor, 2, 10, QLatin1Char('0'));
}

// ---- the booking form ----

FormularioReservacion::FormularioReservacion(QWidget* padre, Database& db,
                                             std::optional<FilaReservacion> reservacion,
                                             Pantalla::EmpleadoGetter empleado_getter,
                                             std::optional<QString> fecha_sugerida)
    : Dialogo(padre, reservacion ? QStringLiteral("Editar reservación") : QStringLiteral("Nueva reservación"),
              QStringLiteral("📅"))
    , m_db(db)
    , m_reservacion(std::move(reservacion))
    , m_empleado_getter(std::move(empleado_getter))
{
    capa()->addWidget(banda(QStringLiteral("📅  ") + windowTitle(), this));
    auto* cuerpo = poner_cuerpo(24, 18, 24, 18);
    auto* rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(12);
    rejilla->setVerticalSpacing(6);
    auto rotulo = [this](const char* t) {
        auto* l = new QLabel(QString::fromUtf8(t), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // The constructor parameter has been moved from by now, so everything below reads the member
    // through this pointer; null means a new booking.
    const auto* r = m_reservacion ? &*m_reservacion : nullptr;
    const QString fecha_hora = r ? q(r->texto("fecha_hora")) : QString();

    m_nombre = new QLineEdit(r ? texto_de(*r, "nombre") : QString(), this);
    m_nombre->setMinimumWidth(200);
    m_telefono = new QLineEdit(r ? texto_de(*r, "telefono") : QString(), this);
    m_personas = new QSpinBox(this);
    m_personas->setRange(1, 99);
    // A new booking, or a stored one without a head count, starts at 2 people.
    m_personas->setValue(r && r->entero_opt("personas") ? static_cast<int>(*r->entero_opt("personas")) : 2);
    // An existing booking keeps its own day. A new one takes the suggested day if it parses as a
    // valid date, and otherwise stays on today.
    QDate dia = reloj::ahora().date();
    if (r) {
        dia = QDate::fromString(fecha_hora.left(10), QStringLiteral("yyyy-MM-dd"));
    } else if (fecha_sugerida) {
        if (const QDate d = QDate::fromString(*fecha_sugerida, QStringLiteral("yyyy-MM-dd")); d.isValid()) {
            dia = d;
        }
    }
    m_dia = new QDateEdit(dia, this);
    m_dia->setCalendarPopup(true);
    m_dia->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_hora = new QSpinBox(this);
    m_hora->setRange(0, 23);
    // The hour sits at index 11 and the minutes at index 14 of the stored text, so "yyyy-MM-dd
    // 19:30" fills 19 and 30. A new booking starts at 20:00.
    m_hora->setValue(r ? fecha_hora.mid(11, 2).toInt() : 20);
    m_minuto = new CampoMinutos(this);
    m_minuto->setValue(r ? fecha_hora.mid(14, 2).toInt() : 0);
    m_notas = new QLineEdit(r ? texto_de(*r, "notas") : QString(), this);

    rejilla->addWidget(rotulo("A nombre de:"), 0, 0);
    rejilla->addWidget(m_nombre, 0, 1);
    rejilla->addWidget(rotulo("Teléfono:"), 1, 0);
    rejilla->addWidget(m_telefono, 1, 1);
    rejilla->addWidget(rotulo("Personas:"), 2, 0);
    rejilla->addWidget(m_personas, 2, 1);
    rejilla->addWidget(rotulo("Día:"), 3, 0);
    rejilla->addWidget(m_dia, 3, 1);
    rejilla->addWidget(rotulo("Hora:"), 4, 0);
    auto* hora = new QHBoxLayout;
    hora->addWidget(m_hora);
    hora->addWidget(new QLabel(QStringLiteral(":"), this));
    hora->addWidget(m_minuto);
    hora->addStretch(1);
    rejilla->addLayout(hora, 4, 1);
    rejilla->addWidget(rotulo("Notas:"), 5, 0);
    rejilla->addWidget(m_notas, 5, 1);
    rejilla->addWidget(gris(QStringLiteral("Cumpleaños, silla para niño, alergias…"), GRIS_CERRADA, this), 6,
                       1);

    auto* rotulo_mesas = new QLabel(QStringLiteral("Mesas:"), this);
    rejilla->addWidget(rotulo_mesas, 0, 2, Qt::AlignTop | Qt::AlignRight);
    m_mesas = new QListWidget(this);
    m_mesas->setMinimumWidth(230);
    m_mesas->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_mesas->setStyleSheet(estilo_lista_de_mesas());
    // Ids of the tables already booked, used to preselect them when the list is filled.
    std::vector<std::int64_t> elegidas;
    if (r) {
        for (const auto& m : r->mesas) {
            elegidas.push_back(m.entero("id"));
        }
    }
    for (const auto& m : m_db.listar_mesas()) {
        const auto cap = m.entero_opt("capacidad");
        QString t = QStringLiteral("Mesa %1 — %2 pers.")
                        .arg(texto_de(m, "numero"), cap ? QString::number(*cap) : QStringLiteral("?"));
        if (const QString zona = texto_de(m, "zona"); !zona.isEmpty()) {
            t += QStringLiteral(" · ") + zona;
        }
        auto* item = new QListWidgetItem(t, m_mesas);
        // Each item carries three values that other methods rely on: the id for guardar, the
        // capacity for repintar_aviso and the table number for elegir_mesa. Keep the role offsets
        // the same in all of them.
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(m.entero("id")));
        // An unknown capacity is shown as "?" and counts as 0, so a table of 4 plus an unknown one
        // adds up to 4 and the notice leans towards warning.
        item->setData(Qt::UserRole + 1, cap ? static_cast<int>(*cap) : 0);
        item->setData(Qt::UserRole + 2, texto_de(m, "numero"));
        // Done before the selection signal is connected, so filling the list does not repaint the
        // notice for every item; one call at the end of the constructor does it.
        item->setSelected(std::find(elegidas.begin(), elegidas.end(), m.entero("id")) != elegidas.end());
    }
    rejilla->addWidget(m_mesas, 0, 3, 6, 1);
    rejilla->addWidget(
        gris(QStringLiteral("Clic para elegir una; Ctrl+clic para varias"), GRIS_CERRADA, this), 6, 3);
    cuerpo->addLayout(rejilla);

    m_aviso = gris({}, CAFE_AVISO, this);
    cuerpo->addSpacing(6);
    cuerpo->addWidget(m_aviso);
    cuerpo->addSpacing(10);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_guardar = _boton(QStringLiteral("Guardar"), estilos_qt::EXITO, [this] { guardar(); });
    botones->addWidget(m_guardar);
    botones->addWidget(_boton(
        QStringLiteral("Cancelar"), GRIS_BOTON, [this] { reject(); }, NEGRO));
    botones->addStretch(1);
    cuerpo->addLayout(botones);

    // Both things the notice depends on, the chosen tables and the head count, repaint it.
    connect(m_mesas, &QListWidget::itemSelectionChanged, this,
            errores::protegida([this] { repintar_aviso(); }));
    connect(m_personas, &QSpinBox::valueChanged, this, errores::protegida([this](int) { repintar_aviso(); }));
    repintar_aviso();
    terminar();
    m_nombre->setFocus();
}

// Builds the same layout the constructor takes apart, with both numbers padded: 9 and 5 give "
// 09:05" after the date. Without the padding the fixed positions used for reading would shift.
QString FormularioReservacion::fecha_hora() const
{
    return m_dia->date().toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(" %1:%2")
               .arg(m_hora->value(), 2, 10, QLatin1Char('0'))
               .arg(m_minuto->value(), 2, 10, QLatin1Char('0'));
}

// Selects or releases a table by its number and leaves the others as they are. A number that is
// not in the list changes nothing.
void FormularioReservacion::elegir_mesa(const QString& numero, bool elegida)
{
    for (int i = 0; i < m_mesas->count(); ++i) {
        if (m_mesas->item(i)->data(Qt::UserRole + 2).toString() == numero) {
            m_mesas->item(i)->setSelected(elegida);
        }
    }
}

// Only informs: guardar does not consult it, so a party larger than the tables can still be saved.
// For 5 people on two tables of 2 it warns that 4 fit; for 4 people it just states the capacity.
void FormularioReservacion::repintar_aviso()
{
    const auto elegidas = m_mesas->selectedItems();
    if (elegidas.isEmpty()) {
        m_aviso->setText(QStringLiteral("Elige al menos una mesa."));
        return;
    }
    int caben = 0;
    for (const auto* item : elegidas) {
        caben += item->data(Qt::UserRole + 1).toInt();
    }
    const int vienen = m_personas->value();
    m_aviso->setText(
        vienen > caben
            ? QStringLiteral("⚠  Vienen %1 y en esas mesas caben %2. Puedes guardarla de todos modos.")
                  .arg(vienen)
                  .arg(caben)
            : QStringLiteral("Caben %1 personas en las mesas elegidas.").arg(caben));
}

// Checks nothing itself, not even that a table was chosen; the store decides. If it refuses, the
// message is shown and the form stays open with everything typed, and only a successful write
// reaches accept().
void FormularioReservacion::guardar()
{
    std::vector<std::int64_t> ids;
    // In list order (table numbers), whatever order they were clicked in.
    for (int i = 0; i < m_mesas->count(); ++i) {
        if (m_mesas->item(i)->isSelected()) {
            ids.push_back(m_mesas->item(i)->data(Qt::UserRole).toLongLong());
        }
    }
    const std::string nombre = m_nombre->text().toStdString();
    const std::string cuando = fecha_hora().toStdString();
    const std::string telefono = m_telefono->text().toStdString();
    const std::string notas = m_notas->text().toStdString();
    const std::optional<std::string> login = m_empleado_getter ? m_empleado_getter() : std::nullopt;
    try {
        // An edit sends all six fields, changed or not, so the store receives the form's complete
        // state.
        if (m_reservacion) {
            CambiosReservacion c;
            c.nombre = nombre;
            c.fecha_hora = cuando;
            c.mesa_ids = ids;
            c.personas = m_personas->value();
            c.telefono = telefono;
            c.notas = notas;
            m_db.editar_reservacion(m_reservacion->entero("id"), c, login);
        } else {
            m_db.agregar_reservacion(nombre, cuando, ids, m_personas->value(), telefono, notas, login);
        }
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo guardar"), errores::texto_de(e), this);
        return;
    }
    accept();
}

// ---- the settings ----

AjustesReservaciones::AjustesReservaciones(QWidget* padre, Database& db)
    : Dialogo(padre, QStringLiteral("Ajustes de reservaciones"), QStringLiteral("⚙"))
    , m_db(db)
{
    capa()->addWidget(banda(QStringLiteral("⚙  Ajustes de reservaciones"), this));
    auto* cuerpo = poner_cuerpo(24, 18, 24, 18);
    const ConfigReservaciones actual = m_db.config_reservaciones();
    // Adds one setting as a line of text, field and text with its explanation below. It captures
    // locals by reference, so it must not be kept beyond the constructor.
    auto fila = [&](const char* antes, QSpinBox* campo, const char* despues, const char* explica) {
        auto* h = new QHBoxLayout;
        h->addWidget(new QLabel(QString::fromUtf8(antes), this));
        h->addWidget(campo);
        h->addWidget(new QLabel(QString::fromUtf8(despues), this));
        h->addStretch(1);
        cuerpo->addLayout(h);
        auto* e = gris(QString::fromUtf8(explica), GRIS_CERRADA, this);
        e->setMaximumWidth(400);
        cuerpo->addWidget(e);
        cuerpo->addSpacing(10);
    };
    m_horas = new QSpinBox(this);
    m_horas->setRange(0, 24);
    m_horas->setValue(static_cast<int>(actual.horas));
    // The arrows move in fives, but any whole minute from 0 to 240 can be typed.
    m_minutos = new QSpinBox(this);
    m_minutos->setRange(0, 240);
    m_minutos->setSingleStep(5);
    m_minutos->setValue(static_cast<int>(actual.minutos));
    fila("Apartar la mesa:", m_horas, "horas antes de la reservación",
         "Antes de eso la mesa se sigue usando normal. Si se bloqueara desde que se aparta, una reserva del "
         "sábado "
         "dejaría la mesa muerta cinco días.");
    fila("Soltarla si no llegan:", m_minutos, "minutos después de la hora",
         "Pasado ese rato la mesa se libera sola y la reservación queda como «No se presentó». Soltarla a la "
         "hora "
         "exacta echaría de su mesa al que viene diez minutos tarde.");
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_guardar = _boton(QStringLiteral("Guardar"), estilos_qt::EXITO, [this] { guardar(); });
    botones->addWidget(m_guardar);
    botones->addWidget(_boton(
        QStringLiteral("Cancelar"), GRIS_BOTON, [this] { reject(); }, NEGRO));
    botones->addStretch(1);
    cuerpo->addLayout(botones);
    terminar();
}

// Both values are written as decimal text under separate keys, even when only one changed.
// accept() comes after the two writes, since the agenda rereads the settings as soon as it sees
// the dialog accepted.
void AjustesReservaciones::guardar()
{
    m_db.set_config(CLAVE_HORAS_BLOQUEO, QString::number(m_horas->value()).toStdString());
    m_db.set_config(CLAVE_MARGEN_MINUTOS, QString::number(m_minutos->value()).toStdString());
    accept();
}

// ---- the agenda ----

DialogoReservaciones::DialogoReservaciones(QWidget* padre, Database& db,
                                           Pantalla::EmpleadoGetter empleado_getter,
                                           std::function<void()> on_cambio)
    : DialogoQueCabe(padre, QStringLiteral("Reservaciones"), QStringLiteral("📅"))
    , m_db(db)
    , m_empleado_getter(std::move(empleado_getter))
    , m_on_cambio(std::move(on_cambio))
{
    resize(900, 580);
    setMinimumSize(700, 440);
    capa()->addWidget(banda(QStringLiteral("📅  Reservaciones"), this));
    auto* cuerpo = poner_cuerpo(20, 14, 20, 14);
    cuerpo->setSpacing(8);

    auto* barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Día:"), this));
    m_dia = new QDateEdit(reloj::ahora().date(), this);
    m_dia->setCalendarPopup(true);
    m_dia->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    barra->addWidget(m_dia);
    // Setting the date refreshes the agenda only through dateChanged, which Qt emits when the
    // value really changes; pressing this while today is shown does not reread the store.
    barra->addWidget(_boton(
        QStringLiteral("Hoy"), GRIS_BOTON, [this] { m_dia->setDate(reloj::ahora().date()); }, NEGRO));
    m_resumen = gris({}, estilos_qt::GRIS, this);
    barra->addWidget(m_resumen, 1);
    cuerpo->addLayout(barra);

    // Makes a cell function that shows a dash for an empty field. It keeps the bare pointer it is
    // given, so the field name must outlive the table, as a string literal does.
    auto centrado = [](const char* campo) {
        return [campo](const Fila& f) {
            const QString t = texto_de(f, campo);
            return QVariant(t.isEmpty() ? QStringLiteral("—") : t);
        };
    };
    // `mesas_texto` is a field that refrescar adds to each row, so the table depends on that step.
    // The head count also supplies a number, 0 when missing, next to its text.
    m_modelo = new ModeloTabla(
        {Columna(
             QStringLiteral("Hora"), [](const Fila& f) { return QVariant(hora_de(f)); }, 70, {}, true),
         Columna(
             QStringLiteral("A nombre de"), [](const Fila& f) { return QVariant(texto_de(f, "nombre")); },
             190),
         Columna(
             QStringLiteral("Personas"), centrado("personas"), 80,
             [](const Fila& f) { return QVariant::fromValue<qlonglong>(f.entero("personas", 0)); }, true),
         Columna(QStringLiteral("Mesas"), centrado("mesas_texto"), 130, {}, true),
         Columna(QStringLiteral("Teléfono"), centrado("telefono"), 130),
         Columna(
             QStringLiteral("Estado"), [](const Fila& f) { return QVariant(texto_de(f, "estado")); }, 130, {},
             true)},
        {},
        [](const Fila& f) {
            // Closed bookings are greyed and seated ones take the success colour. Any other state
            // returns an empty string, meaning no colour of its own. The texts must match the
            // store's states exactly, accents included.
            const std::string e = f.texto("estado");
            if (e == "Cancelada" || e == "No se presentó") {
                return QString::fromLatin1(GRIS_CERRADA.claro);
            }
            return e == "Sentada" ? QString::fromLatin1(estilos_qt::EXITO) : QString();
        },
        {}, this);
    std::tie(m_tabla, m_orden) = armar_tabla(m_modelo, [this] { editar(); });
    cuerpo->addWidget(m_tabla, 1);

    auto* botones = new QHBoxLayout;
    m_nueva = _boton(QStringLiteral("+ Nueva reservación"),
                     QString::fromLatin1(mesas_comun::COLOR_RESERVACIONES), [this] { nueva(); });
    m_llegaron = _boton(QStringLiteral("✓ Ya llegaron"), estilos_qt::EXITO, [this] { sentar(); });
    m_editar = _boton(QStringLiteral("Editar"), estilos_qt::PRIMARIO, [this] { editar(); });
    m_cancelar = _boton(QStringLiteral("Cancelar reservación"), estilos_qt::PELIGRO, [this] { cancelar(); });
    m_ajustes = _boton(
        QStringLiteral("⚙ Ajustes"), GRIS_BOTON, [this] { ajustes(); }, NEGRO);
    for (auto* b : {m_nueva, m_llegaron, m_editar, m_cancelar}) {
        botones->addWidget(b);
    }
    botones->addStretch(1);
    botones->addWidget(m_ajustes);
    botones->addWidget(_boton(
        QStringLiteral("Cerrar"), GRIS_BOTON, [this] { accept(); }, NEGRO));
    cuerpo->addLayout(botones);

    connect(m_dia, &QDateEdit::dateChanged, this, errores::protegida([this](const QDate&) { refrescar(); }));
    terminar();
    // The first fill is explicit because the date was set before the signal was connected. It
    // needs the model and the summary label, so it stays at the end.
    refrescar();
}

std::optional<std::string> DialogoReservaciones::login() const
{
    return m_empleado_getter ? m_empleado_getter() : std::nullopt;
}

// Not a pure read: it first has the store release overdue reservations, so the list and the count
// below already show the states after that. The order matters, since listing first would show
// expired bookings as still pending.
void DialogoReservaciones::refrescar()
{
    m_db.liberar_reservaciones_vencidas();
    const auto lista =
        m_db.listar_reservaciones(m_dia->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    Filas filas;
    int pendientes = 0;
    for (const auto& r : lista) {
        // Copied as a plain row for the table model, which leaves the separate list of tables
        // behind; that is why their numbers are joined into a text field.
        Fila f = r;
        f.poner("mesas_texto", numeros_de_mesas(r).toStdString());
        filas.push_back(std::move(f));
        // Only pending bookings count as still to arrive: of five with two seated and one
        // cancelled, the summary says 2 of 5.
        pendientes += r.texto("estado") == "Pendiente" ? 1 : 0;
    }
    if (lista.empty()) {
        m_resumen->setText(QStringLiteral("Sin reservaciones ese día"));
    } else {
        // Read on every refresh, so a change made in the settings shows in the summary at once.
        const ConfigReservaciones c = m_db.config_reservaciones();
        m_resumen->setText(
            QStringLiteral("%1 por llegar de %2 · la mesa se aparta %3 h antes y se suelta %4 min después")
                .arg(pendientes)
                .arg(lista.size())
                .arg(corto(c.horas), corto(c.minutos)));
    }
    m_modelo->poner(std::move(filas));
}

// The step after every successful change. Merely moving to another day calls refrescar alone, so
// the owner is not notified when nothing was edited.
void DialogoReservaciones::cambio()
{
    refrescar();
    if (m_on_cambio) {
        m_on_cambio();
    }
}

// Reads the selected reservation again from the store, because the row on screen may be old and
// lacks the table list. The same message covers no selection and a reservation that no longer
// exists, so callers just return on an empty result.
std::optional<FilaReservacion> DialogoReservaciones::elegida()
{
    std::optional<FilaReservacion> r;
    if (const auto f = fila_actual(m_tabla, m_orden, m_modelo, true)) {
        r = m_db.obtener_reservacion(f->entero("id"));
    }
    if (!r) {
        messagebox::showinfo(QStringLiteral("Reservaciones"),
                             QStringLiteral("Elige primero una reservación."), this);
    }
    return r;
}

// Suggests the day shown in the agenda. If the booking is saved for another day, the agenda stays
// where it is and the new row is not visible there.
void DialogoReservaciones::nueva()
{
    FormularioReservacion f(this, m_db, std::nullopt, m_empleado_getter,
                            m_dia->date().toString(QStringLiteral("yyyy-MM-dd")));
    if (f.exec() == QDialog::Accepted) {
        cambio();
    }
}

void DialogoReservaciones::editar()
{
    const auto r = elegida();
    if (!r) {
        return;
    }
    // Checked on the freshly read state, so a booking seated or cancelled since the last refresh
    // is refused before the form opens. Activating a table row arrives here too.
    if (r->texto("estado") != "Pendiente") {
        messagebox::showinfo(QStringLiteral("Reservaciones"),
                             QStringLiteral("Esta reservación está «%1» y ya no se puede cambiar.")
                                 .arg(texto_de(*r, "estado")),
                             this);
        return;
    }
    FormularioReservacion f(this, m_db, r, m_empleado_getter);
    if (f.exec() == QDialog::Accepted) {
        cambio();
    }
}

// Leaves the state check to the store, which refuses with ErrorDeRegla when the booking cannot be
// seated.
void DialogoReservaciones::sentar()
{
    const auto r = elegida();
    if (!r) {
        return;
    }
    FilaComanda comanda;
    try {
        comanda = m_db.sentar_reservacion(r->entero("id"), std::nullopt, login());
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo sentar"), errores::texto_de(e), this);
        return;
    }
    // Refreshes before the message, so the agenda and its owner are up to date while the message
    // box waits. The message takes the name and tables from the reservation read earlier, and the
    // order number from the order just opened.
    cambio();
    messagebox::showinfo(
        QStringLiteral("Ya llegaron"),
        QStringLiteral("Cuenta abierta para %1.\n\nOrden #%2 — mesa %3.")
            .arg(texto_de(*r, "nombre"), texto_de(comanda, "numero_orden"), numeros_de_mesas(*r)),
        this);
}

void DialogoReservaciones::cancelar()
{
    const auto r = elegida();
    if (!r) {
        return;
    }
    // Name and time go in through a single arg call, so a customer name containing "%2" is not
    // mistaken for a place marker.
    const QString pregunta =
        QStringLiteral("¿Cancelar la reservación de %1 de las %2?\n\nSus mesas quedan libres de inmediato.")
            .arg(texto_de(*r, "nombre"), hora_de(*r));
    if (!messagebox::askyesno(QStringLiteral("Cancelar reservación"), pregunta, this)) {
        return;
    }
    // The question may stay open for a while, so the store has the last word on whether the
    // booking can still be cancelled; a refusal leaves the list as it was.
    try {
        m_db.cancelar_reservacion(r->entero("id"), login());
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo cancelar"), errores::texto_de(e), this);
        return;
    }
    cambio();
}

// Accepted settings count as a change: the refresh runs the release of overdue bookings again and
// rewrites the summary, and the owner is told as well.
void DialogoReservaciones::ajustes()
{
    AjustesReservaciones a(this, m_db);
    if (a.exec() == QDialog::Accepted) {
        cambio();
    }
}

} // namespace velmora
