/*
 * Shows the dining room plan and runs what the staff do with a table: open its order, edit it,
 * remove it, join it, split it or free it, plus the dialogs those actions need. The plan reports a
 * click through callbacks that TabMesas wraps for errors; each handler reads the database afresh,
 * asks the user, writes through intentar and then refreshes. A timer repeats the refresh while the
 * screen is visible and nothing is being dragged. The dialogs either write to the store themselves
 * and accept on success, or only hold a choice that TabMesas reads after exec returns.
 */
#include "qt_ui/piso/mesas_qt.h"

#include "qt_ui/piso/reservaciones_qt.h"

#include "datos/database.h"
#include "datos/errores.h"
#include "datos/mesas_comun.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/fila_que_se_parte_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/piso/acomodo_qt.h"
#include "qt_ui/piso/comanda_qt.h"
#include "qt_ui/piso/croquis_qt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

namespace velmora {

using namespace mesas_comun;
namespace e = estilos_qt;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

std::string ss(const QString& s) { return s.toStdString(); }

// Puts the parent before the text for the calls here and passes it last to boton_pintado. The text
// is white unless the caller says otherwise, which is why the pale FONDO_ALT buttons ask for
// black.
QPushButton* boton(QWidget* padre, const QString& texto, const QString& fondo, std::function<void()> accion,
                   const QString& color_texto = QStringLiteral("white"))
{
    return boton_pintado(texto, fondo, std::move(accion), color_texto, std::nullopt, padre);
}

// With no tint given the label keeps its default colour, so a null pointer is a normal argument
// here.
QLabel* etiqueta(const QString& texto, const estilos_qt::Tinta* tinta = nullptr, QWidget* padre = nullptr)
{
    auto* l = new QLabel(texto, padre);
    if (tinta) {
        estilos_qt::entintar(l, *tinta);
    }
    return l;
}

QLabel* encabezado_de_forma(const QString& texto, int px, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setStyleSheet(QStringLiteral("font-weight: bold; font-size: %1px;").arg(px));
    return l;
}

// The centred "Guardar" / "Cancelar" row that closes both forms; returns the save button.
QPushButton* guardar_y_cancelar(QDialog* dialogo, QBoxLayout* cuerpo, std::function<void()> guardar)
{
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    // Saving does not close the dialog by itself: the callback has to call accept once the store
    // has taken the change. That is how a refused save leaves the form open with what was typed.
    auto* b = boton(dialogo, QStringLiteral("Guardar"), e::EXITO, std::move(guardar));
    botones->addWidget(b);
    botones->addWidget(boton(
        dialogo, QStringLiteral("Cancelar"), e::FONDO_ALT, [dialogo] { dialogo->reject(); },
        QStringLiteral("black")));
    botones->addStretch(1);
    cuerpo->addLayout(botones);
    return b;
}

// The time of a reservation as HH:MM.
QString hora_de(const Fila& reservacion) { return qs(reservacion.texto("fecha_hora")).mid(11, 5); }

// Runs one store action; a refusal shows under the action's title and returns false.
bool intentar(QWidget* padre, const QString& titulo, const std::function<void()>& accion)
{
    // Only ErrorDeRegla counts as a refusal. Other exceptions pass through to the caller, so a
    // caller must not rely on a false result to learn of them. The action runs before this
    // function returns, which lets callers capture locals by reference and read them afterwards.
    try {
        accion();
        return true;
    } catch (const ErrorDeRegla& error) {
        messagebox::showerror(titulo, QString::fromUtf8(error.what()), padre);
        return false;
    }
}

// Released on every way out of an opening, an exception included.
struct GuardaDeApertura
{
    // Both members are references to the screen's own fields, so the destructor resets the screen
    // and not a copy. The guard must therefore not outlive the screen.
    bool& abriendo;
    QDialog*& ventana;
    ~GuardaDeApertura()
    {
        abriendo = false;
        ventana = nullptr;
    }
};

} // namespace

// ---- the screen ----

TabMesas::TabMesas(Database& db, EmpleadoGetter empleado_getter, bool puede_gestionar, bool oscuro,
                   CobrarCuenta on_cobrar, FabricaDeComanda abrir_comanda, QWidget* padre)
    : Pantalla(db, empleado_getter, oscuro, padre)
    , m_puede_gestionar(puede_gestionar)
    , m_on_cobrar(std::move(on_cobrar))
    , m_abrir_comanda(std::move(abrir_comanda))
{
    // Without a factory from the caller, the usual order window is built. The getter is captured
    // by value because the constructor's parameter is gone by the time a table is opened, and
    // this->db() is spelled out because plain db would name that parameter.
    if (!m_abrir_comanda) {
        m_abrir_comanda = [this, empleado_getter](QWidget* p, std::int64_t comanda_id,
                                                  std::function<void()> cambio) {
            return new DialogoComanda(p, this->db(), comanda_id, std::move(cambio), empleado_getter,
                                      m_on_cobrar);
        };
    }
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    auto* encabezado = new QLabel(QStringLiteral("🍽  Distribución"), this);
    encabezado->setObjectName(QStringLiteral("encabezado"));
    capa->addWidget(encabezado);

    auto* barra = new QHBoxLayout;
    barra->setContentsMargins(12, 8, 12, 0);
    barra->setSpacing(8);
    m_resumen = etiqueta({}, &estilos_qt::GRIS, this);
    barra->addWidget(m_resumen);
    barra->addStretch(1);
    QString ayuda = QStringLiteral("Clic para abrir la cuenta · arrastra para acomodar");
    // The right-click hint and the four buttons depend on the same permission. Without it the
    // button members are not assigned here, so code that uses them must allow for that.
    if (m_puede_gestionar) {
        ayuda += QStringLiteral(" · clic derecho para editar o quitar");
    }
    m_ayuda = etiqueta(ayuda, &estilos_qt::GRIS_CLARO, this);
    // The hint takes its own line under the buttons: beside them the row is wider than the page.
    m_ayuda->setWordWrap(true);
    m_ayuda->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (m_puede_gestionar) {
        m_tipos = boton(
            this, QStringLiteral("🪑 Tipos de mesa"), e::FONDO_ALT, [this] { _tipos_de_mesa(); },
            QStringLiteral("black"));
        m_acomodar = boton(
            this, QStringLiteral("🎨 Acomodar por zonas"), e::FONDO_ALT, [this] { _acomodar(); },
            QStringLiteral("black"));
        m_reservaciones =
            boton(this, QStringLiteral("📅 Reservaciones"),
                  QString::fromLatin1(mesas_comun::COLOR_RESERVACIONES), [this] { _reservaciones(); });
        m_agregar = boton(this, QStringLiteral("+ Agregar mesa"), e::EXITO, [this] { _agregar_mesas(); });
        // The buttons wrap to a second line rather than push the plan sideways.
        auto* botones = new FilaQueSeParte(nullptr, 8);
        botones->setAlignment(Qt::AlignRight);
        botones->addWidget(m_tipos);
        botones->addWidget(m_acomodar);
        botones->addWidget(m_reservaciones);
        botones->addWidget(m_agregar);
        barra->addLayout(botones);
    }
    capa->addLayout(barra);
    auto* fila_ayuda = new QHBoxLayout;
    fila_ayuda->setContentsMargins(12, 4, 12, 0);
    fila_ayuda->addWidget(m_ayuda, 1);
    capa->addLayout(fila_ayuda);

    // Turns a member function that takes an id into a callback for the plan, run under
    // errores::protegida. Errors that intentar lets through, and those thrown by reads outside it,
    // end up there. The id is a table's in most of the callbacks below, but a reservation's in
    // on_cancelar_reservacion.
    auto protegida = [this](void (TabMesas::*metodo)(std::int64_t)) -> std::function<void(std::int64_t)> {
        return errores::protegida([this, metodo](std::int64_t id) { (this->*metodo)(id); },
                                  QStringLiteral("mesas"));
    };
    LlamadasCroquis llamadas;
    llamadas.on_abrir_mesa = protegida(&TabMesas::_abrir_mesa);
    llamadas.on_editar_mesa = protegida(&TabMesas::_editar_mesa);
    llamadas.on_quitar_mesa = protegida(&TabMesas::_quitar_mesa);
    llamadas.on_juntar_mesa = protegida(&TabMesas::_juntar_mesa);
    llamadas.on_separar_mesa = protegida(&TabMesas::_separar_mesa);
    llamadas.on_liberar_mesa = protegida(&TabMesas::_liberar_mesa);
    llamadas.on_cancelar_reservacion = protegida(&TabMesas::_cancelar_reservacion);
    // The callbacks are handed over whatever the permission is; the plan receives
    // m_puede_gestionar beside them. They capture this, and the plan is a child of this screen.
    m_croquis = new CroquisMesas(db, std::move(llamadas), m_puede_gestionar, oscuro, this);
    capa->addWidget(m_croquis, 1);

    m_timer = new QTimer(this);
    m_timer->setInterval(MS_ENTRE_REFRESCOS);
    connect(m_timer, &QTimer::timeout, this, [this] { _al_tic(); });
    m_timer->start();
    // The first refresh comes last because it uses the plan and the summary label, which must both
    // exist by then.
    refrescar();
}

// Timer step. A hidden screen skips its turn but the timer keeps running, so the plan catches up
// on the first tick after it is shown again.
void TabMesas::_al_tic()
{
    // A failed refresh's error box keeps the event loop running: never stack a second one.
    if (m_en_tic || !isVisible()) {
        return;
    }
    // This goes before the drag test so that a drag it ends no longer counts as one in progress.
    // In the other order such a drag would cost at least one more tick without a refresh.
    m_croquis->soltar_si_no_hay_boton();
    // Rereading the tables in the middle of a drag would change the plan under the user's hand.
    // The tick is dropped, not queued, and the next one tries again.
    if (m_croquis->_arrastrando()) {
        return;
    }
    m_en_tic = true;
    errores::proteger([this] { refrescar(); }, QStringLiteral("mesas"));
    m_en_tic = false;
}

// Redraws the plan and rewrites the summary line. The theme is set before the plan refreshes so
// that the drawing uses the current one. With no tables the method stops after the notice, but by
// then the plan has already been refreshed.
void TabMesas::refrescar()
{
    m_croquis->poner_oscuro(oscuro());
    m_croquis->refrescar();
    const Filas mesas = db().listar_mesas();
    std::set<std::int64_t> con_orden;
    for (const auto& k : db().listar_comandas_abiertas()) {
        // An order may lack the table field or hold null in it, so both are tested before it is
        // counted. Orders without a table take no part in the summary.
        if (k.tiene("mesa_id") && !k.es_nulo("mesa_id")) {
            con_orden.insert(k.entero("id"));
        }
    }
    const auto apartadas = db().reservaciones_que_bloquean();
    if (mesas.empty()) {
        m_resumen->setText(QStringLiteral("Todavía no hay mesas — agrega la primera"));
        return;
    }
    QString texto = QStringLiteral("%1 de %2 ocupadas").arg(con_orden.size()).arg(mesas.size());
    // The reserved part appears only when there is something to report. With ten tables, two
    // occupied and one held, the line reads "2 de 10 ocupadas · 1 apartada(s)"; with none held it
    // ends after "ocupadas".
    if (!apartadas.empty()) {
        texto += QStringLiteral(" · %1 apartada(s)").arg(apartadas.size());
    }
    m_resumen->setText(texto);
}

// Gives the name to write on an order. It is the full name of the employee whose user matches the
// login; the login itself stands in when that name is empty or no employee matches. With nobody
// logged in there is no name at all, and callers have to accept that.
std::optional<std::string> TabMesas::quien_soy()
{
    const auto login = empleado();
    if (!login) {
        return std::nullopt;
    }
    for (const auto& emp : db().listar_empleados()) {
        if (emp.texto("usuario") == *login) {
            const std::string nombre = emp.texto("nombre_completo");
            return nombre.empty() ? *login : nombre;
        }
    }
    return login;
}

// Takes a click on a table all the way to its order. An open order is used as it is; otherwise one
// is created, either by seating the reservation that holds the table or by asking for the number
// of diners. Then the order goes straight to payment or opens in its window.
void TabMesas::_abrir_mesa(std::int64_t mesa_id)
{
    // The dialogs below run their own event loops, so another click can arrive before this call
    // has ended. It must not start a second opening: it brings the order window forward if there
    // is one, and does nothing while a question is still on screen.
    if (m_abriendo) {
        if (m_ventana) {
            m_ventana->raise();
            m_ventana->activateWindow();
        }
        return;
    }
    m_abriendo = true;
    // Built right after the flag is set, because the many returns below and any exception rely on
    // it to release the flag. Without it one cancelled dialog would leave the tables impossible to
    // open.
    GuardaDeApertura guarda{m_abriendo, m_ventana};

    const auto mesa = db().obtener_mesa(mesa_id);
    if (!mesa) {
        return;
    }
    // In a group of joined tables the order belongs to the main one. Looking it up through
    // mesa_principal makes a click on a joined table find the group's order and not start another.
    auto comanda = db().comanda_abierta_de_mesa(db().mesa_principal(mesa_id));
    if (!comanda) {
        if (const auto reserva = db().reservacion_que_bloquea(mesa_id)) {
            const QString personas = reserva->es_nulo("personas")
                                         ? QStringLiteral("?")
                                         : QString::number(reserva->entero("personas"));
            const QString pregunta =
                QStringLiteral("La mesa %1 está apartada para %2 a las %3 (%4 personas).\n\n"
                               "¿Ya llegaron?")
                    .arg(qs(mesa->texto("numero")), qs(reserva->texto("nombre")), hora_de(*reserva),
                         personas);
            // Answering no leaves the reservation as it was and opens nothing, so the table stays
            // held for those who booked it.
            if (!messagebox::askyesno(QStringLiteral("Mesa apartada"), pregunta, this)) {
                return;
            }
            FilaComanda nueva;
            if (!intentar(this, QStringLiteral("No se pudo sentar"), [&] {
                    nueva = db().sentar_reservacion(reserva->entero("id"), quien_soy(), empleado());
                })) {
                return;
            }
            comanda = nueva;
            // The number of diners is set in a second step, after the reservation has been seated,
            // and may be missing from the reservation. If this step is refused the order already
            // exists: the plan is refreshed to show it, and the next click finds it open and skips
            // the seating.
            if (!reserva->es_nulo("personas")) {
                const bool caben = intentar(this, QStringLiteral("No se pudo sentar"), [&] {
                    db().cambiar_comensales(nueva.entero("id"),
                                            static_cast<double>(reserva->entero("personas")));
                });
                if (!caben) {
                    refrescar();
                    return;
                }
            }
        } else {
            // The dialog offers seats for the whole group the table belongs to, not just for the
            // table clicked.
            DialogoComensales dialogo(this, *mesa, db().capacidad_del_grupo(mesa_id), db().listar_meseros(),
                                      quien_soy());
            if (dialogo.exec() != QDialog::Accepted || !dialogo.comensales()) {
                return;
            }
            // The current user is the default waiter, by name only. Choosing somebody else
            // replaces the name and also sends that waiter's id; if the id no longer finds a
            // waiter, the name stays that of the current user.
            std::optional<std::string> mesero = quien_soy();
            if (dialogo.mesero_id()) {
                if (const auto m = db().obtener_mesero(*dialogo.mesero_id())) {
                    mesero = m->texto("nombre");
                }
            }
            FilaComanda abierta;
            if (!intentar(this, QStringLiteral("No se pudo abrir"), [&] {
                    abierta =
                        db().abrir_comanda(mesa_id, mesero, std::nullopt,
                                           static_cast<double>(*dialogo.comensales()), dialogo.mesero_id());
                })) {
                return;
            }
            comanda = abierta;
        }
        // The plan is refreshed before the order window opens, so the table already shows as taken
        // behind it.
        refrescar();
    }
    const std::int64_t comanda_id = comanda->entero("id");
    // A dish still unconfirmed never reached a station: the order window must confirm it first.
    if (m_on_cobrar && _mandada_a_cobrar(*comanda) && db().lineas_sin_confirmar(comanda_id).empty()) {
        m_on_cobrar(comanda_id, comanda->entero_opt("cobro_cuenta"));
        refrescar();
        return;
    }
    // The unique_ptr owns the window although it receives this screen as parent: it is destroyed
    // when the opening ends and does not pile up as a child until the screen closes. A custom
    // factory may return null, and then nothing is shown.
    std::unique_ptr<QDialog> ventana(m_abrir_comanda(this, comanda_id, [this] { refrescar(); }));
    if (!ventana) {
        return;
    }
    // A borrowed pointer, kept only so that a second click can raise the window. It is cleared
    // before the window is destroyed, so it does not point at a deleted dialog during the refresh
    // that follows.
    m_ventana = ventana.get();
    ventana->exec();
    m_ventana = nullptr;
    ventana.reset();
    refrescar();
}

// The table is read again by id because the plan may be a few seconds old; one that has gone is
// ignored. The form does the saving, so only a refresh is left to do here.
void TabMesas::_editar_mesa(std::int64_t mesa_id)
{
    const auto mesa = db().obtener_mesa(mesa_id);
    if (!mesa) {
        return;
    }
    FormularioMesa forma(this, db(), *mesa, empleado());
    if (forma.exec() == QDialog::Accepted) {
        refrescar();
    }
}

// Uses the same form as editing; passing no table is what switches it to adding.
void TabMesas::_agregar_mesas()
{
    FormularioMesa forma(this, db(), std::nullopt, empleado());
    if (forma.exec() == QDialog::Accepted) {
        refrescar();
    }
}

// Removing a table only marks it inactive, so the row stays for the accounts that refer to it. The
// refresh runs after a no or a refusal too, which brings the plan up to date either way.
void TabMesas::_quitar_mesa(std::int64_t mesa_id)
{
    const auto mesa = db().obtener_mesa(mesa_id);
    if (!mesa) {
        return;
    }
    const QString pregunta =
        QStringLiteral("¿Quitar la mesa %1 del salón?\n\nSus cuentas anteriores se conservan para "
                       "los reportes. Puedes volver a ponerla después con el mismo número.")
            .arg(qs(mesa->texto("numero")));
    if (messagebox::askyesno(QStringLiteral("Quitar mesa"), pregunta, this)) {
        intentar(this, QStringLiteral("No se pudo quitar"),
                 [&] { db().editar_mesa(mesa_id, CambiosMesa{.activa = false}, empleado()); });
    }
    refrescar();
}

// Joins the clicked table with a free one the user picks. The clicked table goes first in the call
// and keeps the group's account, as the dialog tells the user, so the two ids must not be swapped.
void TabMesas::_juntar_mesa(std::int64_t mesa_id)
{
    const auto mesa = db().obtener_mesa(mesa_id);
    if (!mesa) {
        return;
    }
    std::set<std::int64_t> ocupadas;
    for (const auto& k : db().listar_comandas_abiertas()) {
        if (k.tiene("mesa_id") && !k.es_nulo("mesa_id")) {
            ocupadas.insert(k.entero("mesa_id"));
        }
    }
    Filas candidatas;
    for (const auto& m : db().listar_mesas()) {
        const std::int64_t id = m.entero("id");
        // A candidate is another table with no open order that is not already joined to one. With
        // tables 1 to 4, a click on 1, an order on 2 and 3 joined elsewhere, only 4 is offered.
        // The unida_a test matters on its own, since a joined table's order is recorded on the
        // main table and would not mark it as occupied.
        if (id != mesa_id && !ocupadas.count(id) && m.es_nulo("unida_a")) {
            candidatas.push_back(m);
        }
    }
    if (candidatas.empty()) {
        messagebox::showinfo(QStringLiteral("Juntar mesas"),
                             QStringLiteral("No hay ninguna mesa libre con la que juntarla ahora mismo."),
                             this);
        return;
    }
    DialogoElegirMesa dialogo(this, qs(mesa->texto("numero")), candidatas);
    dialogo.exec();
    if (!dialogo.resultado()) {
        return;
    }
    if (intentar(this, QStringLiteral("No se pudieron juntar"),
                 [&] { db().juntar_mesas(mesa_id, *dialogo.resultado(), empleado()); })) {
        // The tables are drawn together only once the store has accepted the join; after a refusal
        // they stay where they were.
        m_croquis->pegar_grupo(mesa_id);
    }
    refrescar();
}

void TabMesas::_separar_mesa(std::int64_t mesa_id)
{
    intentar(this, QStringLiteral("No se pudieron separar"),
             [&] { db().separar_mesas(mesa_id, empleado()); });
    refrescar();
}

// Frees a table by cancelling its open order. Everything is looked up on the main table of the
// group, so a click on a joined table cancels the order of the whole group, and the question names
// the main table's number.
void TabMesas::_liberar_mesa(std::int64_t mesa_id)
{
    const std::int64_t principal_id = db().mesa_principal(mesa_id);
    const auto principal = db().obtener_mesa(principal_id);
    const auto comanda = db().comanda_abierta_de_mesa(principal_id);
    if (!comanda || !principal) {
        return;
    }
    int platillos = 0;
    for (const auto& linea : db().listar_lineas(comanda->entero("id"))) {
        // Cancelled lines do not count towards the warning: five lines with two cancelled give
        // "Lleva 3 platillo(s)". At zero the sentence is left out.
        if (linea.texto("estado") != "Cancelada") {
            ++platillos;
        }
    }
    QString pregunta = QStringLiteral("¿Cancelar la orden #%1 de la mesa %2 y dejarla libre?")
                           .arg(qs(comanda->texto("numero_orden")), qs(principal->texto("numero")));
    if (platillos > 0) {
        pregunta += QStringLiteral("\n\nLleva %1 platillo(s) pedidos.").arg(platillos);
    }
    pregunta += QStringLiteral("\n\nEsto no se puede deshacer.");
    if (messagebox::askyesno(QStringLiteral("Cancelar orden"), pregunta, this)) {
        intentar(this, QStringLiteral("No se puede cancelar"),
                 [&] { db().cancelar_comanda(comanda->entero("id"), empleado()); });
    }
    refrescar();
}

// Unlike its neighbours it takes a reservation's id, not a table's, although the signature is the
// same. The reservation is read again first, and one that no longer exists ends the call without a
// question.
void TabMesas::_cancelar_reservacion(std::int64_t reservacion_id)
{
    const auto reserva = db().obtener_reservacion(reservacion_id);
    if (!reserva) {
        return;
    }
    const QString pregunta =
        QStringLiteral("¿Cancelar la reservación de %1 de las %2?\n\nSus mesas quedan libres de "
                       "inmediato.")
            .arg(qs(reserva->texto("nombre")), hora_de(*reserva));
    if (messagebox::askyesno(QStringLiteral("Cancelar reservación"), pregunta, this)) {
        intentar(this, QStringLiteral("No se pudo cancelar"),
                 [&] { db().cancelar_reservacion(reservacion_id, empleado()); });
    }
    refrescar();
}

// The callback refreshes the plan behind the dialog after each saved change; the last refresh
// covers whatever else changed while it was open.
void TabMesas::_tipos_de_mesa()
{
    DialogoTiposMesa dialogo(this, db(), empleado(), [this] { refrescar(); });
    dialogo.exec();
    refrescar();
}

void TabMesas::_reservaciones()
{
    // The employee is passed as a function and not as a value, so the dialog can ask who is logged
    // in at the time of each action.
    DialogoReservaciones d(
        this, db(), [this] { return empleado(); }, [this] { refrescar(); });
    d.exec();
    refrescar();
}

void TabMesas::_acomodar()
{
    DialogoAcomodoAutomatico dialogo(this, db());
    dialogo.exec();
    // No result means the dialog was closed without a choice, and the positions are left alone.
    // Otherwise the arrangement is applied before the refresh, which then shows it.
    if (dialogo.resultado()) {
        m_croquis->acomodar_por_zonas(*dialogo.resultado());
    }
    refrescar();
}

// ---- diners and waiter ----

DialogoComensales::DialogoComensales(QWidget* padre, const Fila& mesa, std::int64_t cupo,
                                     const Filas& meseros, const std::optional<std::string>& yo)
    : Dialogo(padre, QStringLiteral("Mesa ") + qs(mesa.texto("numero")), QStringLiteral("🍽"))
{
    auto* cuerpo = poner_cuerpo(24, 18, 24, 18);
    cuerpo->addWidget(
        encabezado_de_forma(QStringLiteral("🍽  Abrir la mesa ") + qs(mesa.texto("numero")), 15, this));
    cuerpo->addWidget(new QLabel(QStringLiteral("¿Cuántas personas se sentaron?"), this));
    auto* nota =
        etiqueta(QStringLiteral("Cada persona tendrá su propia pestaña para apuntarle lo que pida, y así, si "
                                "cada quien paga lo suyo, ya está repartido."),
                 &estilos_qt::GRIS, this);
    nota->setWordWrap(true);
    nota->setMaximumWidth(360);
    cuerpo->addWidget(nota);
    // Without waiters the row is not built and m_meseros stays null, which is why the number
    // buttons test it before reading it.
    if (!meseros.empty()) {
        auto* fila = new QHBoxLayout;
        fila->addWidget(new QLabel(QStringLiteral("Atiende:"), this));
        m_meseros = new QComboBox(this);
        m_meseros->setMinimumWidth(200);
        if (yo) {
            // The entry for oneself carries an invalid QVariant. The click handler below takes
            // that as no waiter chosen, leaves m_mesero_id unset, and the caller falls back on the
            // current user's name.
            m_meseros->addItem(QStringLiteral("Yo — %1").arg(qs(*yo)), QVariant());
        }
        for (const auto& m : meseros) {
            m_meseros->addItem(qs(m.texto("nombre")), QVariant::fromValue<qlonglong>(m.entero("id")));
        }
        fila->addWidget(m_meseros, 1);
        cuerpo->addLayout(fila);
    }
    // A capacity of 0 is taken as unknown and gives 12 buttons; a negative one gives 1. Otherwise
    // the capacity is the limit, even above 12. The hint about joining tables is added only below
    // 12: a limit of 6 shows it, 12 does not.
    const std::int64_t limite = std::max<std::int64_t>(1, cupo == 0 ? 12 : cupo);
    QString caben = QStringLiteral("En esta mesa caben %1.").arg(limite);
    if (limite < 12) {
        caben += QStringLiteral("  Si son más, júntala con otra desde el croquis.");
    }
    auto* aviso = new QLabel(caben, this);
    aviso->setWordWrap(true);
    aviso->setMaximumWidth(360);
    aviso->setStyleSheet(QStringLiteral("font-weight: bold;"));
    e::entintar(aviso, e::TEXTO_PRIMARIO);
    cuerpo->addWidget(aviso);
    auto* rejilla = new QGridLayout;
    QFont letra = font();
    letra.setPointSize(e::PT_MEDIANA);
    for (std::int64_t n = 1; n <= limite; ++n) {
        auto* b = boton(
            this, QString::number(n), e::FONDO_ALT,
            [this, n] {
                // A single click answers the whole dialog. The waiter is read at this moment, so
                // the choice in the list has to be made before pressing a number.
                m_comensales = n;
                if (m_meseros && m_meseros->currentData().isValid()) {
                    m_mesero_id = m_meseros->currentData().toLongLong();
                }
                accept();
            },
            QStringLiteral("black"));
        b->setMinimumSize(58, 46);
        b->setFont(letra);
        // Four buttons to a row, counting from 1: button 4 lands in row 0, column 3, and button 5
        // in row 1, column 0.
        rejilla->addWidget(b, static_cast<int>((n - 1) / 4), static_cast<int>((n - 1) % 4));
        m_botones.push_back(b);
    }
    cuerpo->addLayout(rejilla);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch(1);
    abajo->addWidget(boton(
        this, QStringLiteral("Cancelar"), e::FONDO_ALT, [this] { reject(); }, QStringLiteral("black")));
    cuerpo->addLayout(abajo);
    terminar();
}

// ---- adding and editing tables ----

FormularioMesa::FormularioMesa(QWidget* padre, Database& db, std::optional<Fila> mesa,
                               std::optional<std::string> usuario)
    : Dialogo(padre, mesa ? QStringLiteral("Editar mesa") : QStringLiteral("Agregar mesas"),
              QStringLiteral("🍽"))
    , m_db(db)
    , m_mesa(std::move(mesa))
    , m_usuario(std::move(usuario))
{
    auto* cuerpo = poner_cuerpo(24, 18, 24, 18);
    cuerpo->addWidget(encabezado_de_forma(QStringLiteral("🍽  ") + windowTitle(), 15, this));
    auto* rejilla = new QGridLayout;
    int fila = 0;
    // The label goes in the current row and does not advance it; the field placed after it does,
    // with fila++. Each rotulo call must therefore come before its field, or the two end up on
    // different rows.
    auto rotulo = [&](const QString& texto) {
        auto* l = new QLabel(texto, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rejilla->addWidget(l, fila, 0);
    };
    // Just one of m_numero and m_cuantas is created, according to whether there is a table to
    // edit. _guardar makes the same test on m_mesa before using either, so the two conditions must
    // stay in step.
    if (m_mesa) {
        rotulo(QStringLiteral("Número:"));
        m_numero = new QLineEdit(qs(m_mesa->texto("numero")), this);
        m_numero->setMinimumWidth(200);
        rejilla->addWidget(m_numero, fila++, 1);
    } else {
        rotulo(QStringLiteral("¿Cuántas mesas?"));
        m_cuantas = new QSpinBox(this);
        m_cuantas->setRange(1, 50);
        m_cuantas->setValue(1);
        rejilla->addWidget(m_cuantas, fila++, 1);
        rejilla->addWidget(etiqueta(QStringLiteral("Se numeran solas a partir de la %1.")
                                        .arg(qs(m_db.siguiente_numero_de_mesa())),
                                    &estilos_qt::GRIS, this),
                           fila++, 1);
    }
    rotulo(QStringLiteral("Zona:"));
    m_zona = new QComboBox(this);
    m_zona->setEditable(true);
    m_zona->setMinimumWidth(200);
    for (const auto& z : m_db.zonas_de_mesas()) {
        m_zona->addItem(qs(z));
    }
    // Filling the list would leave its first zone selected. Setting the text afterwards shows the
    // table's own zone, or an empty box for new tables. The box is editable, so a zone that is not
    // in the list can be typed.
    m_zona->setCurrentText(m_mesa ? qs(m_mesa->texto("zona")) : QString());
    rejilla->addWidget(m_zona, fila++, 1);
    rejilla->addWidget(
        etiqueta(QStringLiteral("Terraza, Salón, Barra… (opcional)"), &estilos_qt::GRIS_CLARO, this), fila++,
        1);
    rotulo(QStringLiteral("Tipo:"));
    m_tipo = new QComboBox(this);
    m_tipo->setMinimumWidth(280);
    // The types are kept in the same order as the entries of the combo box, and _guardar uses the
    // selected index to find the row. Sorting or filtering one without the other would save the
    // wrong type.
    m_tipos = m_db.listar_tipos_mesa();
    for (const auto& t : m_tipos) {
        m_tipo->addItem(qs(texto_de_tipo(t)));
    }
    if (m_mesa && !m_mesa->es_nulo("tipo_mesa_id")) {
        const std::int64_t propio = m_mesa->entero("tipo_mesa_id");
        for (std::size_t i = 0; i < m_tipos.size(); ++i) {
            if (m_tipos[i].entero("id") == propio) {
                m_tipo->setCurrentIndex(static_cast<int>(i));
            }
        }
    }
    rejilla->addWidget(m_tipo, fila++, 1);
    cuerpo->addLayout(rejilla);
    m_guardar = guardar_y_cancelar(this, cuerpo, [this] { _guardar(); });
    terminar();
}

// Saves the form by one of two routes, editing the one table or adding several, and closes it only
// if the store accepts. After a refusal or a missing number it stays open with the fields as they
// were.
void FormularioMesa::_guardar()
{
    const std::string zona = ss(m_zona->currentText().trimmed());
    std::optional<Fila> tipo;
    const int i = m_tipo->currentIndex();
    if (i >= 0 && i < static_cast<int>(m_tipos.size())) {
        tipo = m_tipos[static_cast<std::size_t>(i)];
    }
    bool hecho = false;
    if (m_mesa) {
        const std::string numero = ss(m_numero->text().trimmed());
        if (numero.empty()) {
            messagebox::showwarning(QStringLiteral("Falta un dato"),
                                    QStringLiteral("El número de la mesa es obligatorio."), this);
            return;
        }
        CambiosMesa cambios{.numero = numero, .zona = zona};
        // The type's capacity and shape are copied to the table together with its id, so the three
        // agree. With no type selected none of them is set in the change.
        if (tipo) {
            cambios.capacidad = tipo->entero("capacidad");
            cambios.tipo_mesa_id = tipo->entero("id");
            cambios.forma = tipo->texto("forma");
        }
        hecho = intentar(this, QStringLiteral("No se pudo guardar"),
                         [&] { m_db.editar_mesa(m_mesa->entero("id"), cambios, m_usuario); });
    } else {
        // When adding, an empty zone is sent as no value; the edit above sends it as empty text.
        const std::optional<std::string> en_zona =
            zona.empty() ? std::nullopt : std::optional<std::string>(zona);
        hecho = intentar(this, QStringLiteral("No se pudo guardar"), [&] {
            m_db.agregar_mesas(m_cuantas->value(), en_zona,
                               tipo ? std::optional<std::int64_t>(tipo->entero("capacidad")) : std::nullopt,
                               tipo ? std::optional<std::int64_t>(tipo->entero("id")) : std::nullopt,
                               tipo ? std::optional<std::string>(tipo->texto("forma")) : std::nullopt,
                               m_usuario);
        });
    }
    if (hecho) {
        accept();
    }
}

// ---- choosing the table to join ----

DialogoElegirMesa::DialogoElegirMesa(QWidget* padre, const QString& numero_origen, const Filas& candidatas)
    : Dialogo(padre, QStringLiteral("Juntar mesas"), QStringLiteral("🍽"))
{
    auto* cuerpo = poner_cuerpo(24, 18, 24, 18);
    cuerpo->addWidget(new QLabel(QStringLiteral("Juntar la mesa %1 con:").arg(numero_origen), this));
    m_lista = new QComboBox(this);
    m_lista->setMinimumWidth(280);
    // Each entry carries the table's id as data, so the text is only for reading. Missing parts
    // are skipped: a full one reads "Mesa 4 (6 pers.) · Terraza", and one without capacity or zone
    // just "Mesa 4".
    for (const auto& m : candidatas) {
        QString texto = QStringLiteral("Mesa ") + qs(m.texto("numero"));
        if (!m.es_nulo("capacidad")) {
            texto += QStringLiteral(" (%1 pers.)").arg(m.entero("capacidad"));
        }
        if (!m.texto("zona").empty()) {
            texto += QStringLiteral(" · ") + qs(m.texto("zona"));
        }
        m_lista->addItem(texto, QVariant::fromValue<qlonglong>(m.entero("id")));
    }
    cuerpo->addWidget(m_lista);
    cuerpo->addWidget(
        etiqueta(QStringLiteral("La cuenta del grupo quedará en la mesa %1.").arg(numero_origen),
                 &estilos_qt::GRIS_MEDIO, this));
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_juntar = boton(this, QStringLiteral("Juntar"), e::EXITO, [this] {
        if (m_lista->currentIndex() >= 0) {
            // Set only here, so a cancelled dialog has no result. The caller tests the result and
            // not the return value of exec.
            m_resultado = m_lista->currentData().toLongLong();
            accept();
        }
    });
    botones->addWidget(m_juntar);
    botones->addWidget(boton(
        this, QStringLiteral("Cancelar"), e::FONDO_ALT, [this] { reject(); }, QStringLiteral("black")));
    cuerpo->addLayout(botones);
    terminar();
}

// ---- table types ----

DialogoTiposMesa::DialogoTiposMesa(QWidget* padre, Database& db, std::optional<std::string> usuario,
                                   std::function<void()> on_cambio)
    : DialogoQueCabe(padre, QStringLiteral("Tipos de mesa"), QStringLiteral("🪑"))
    , m_db(db)
    , m_usuario(std::move(usuario))
    , m_on_cambio(std::move(on_cambio))
{
    resize(760, 500);
    setMinimumSize(560, 380);
    auto* cuerpo = poner_cuerpo(24, 18, 24, 18);
    cuerpo->addWidget(encabezado_de_forma(QStringLiteral("🪑  Tipos de mesa"), 16, this));
    auto* nota = etiqueta(
        QStringLiteral("Cuánta gente cabe en cada tipo de mesa. Al cambiar la capacidad de un tipo se "
                       "actualizan todas las mesas de ese tipo."),
        &estilos_qt::GRIS, this);
    nota->setWordWrap(true);
    cuerpo->addWidget(nota);
    std::vector<Columna> columnas{
        Columna(
            QStringLiteral("Tipo"), [](const Fila& f) { return QVariant(texto_de(f, "nombre")); }, 180),
        Columna(
            QStringLiteral("Personas"), [](const Fila& f) { return QVariant(texto_de(f, "capacidad")); }, 90,
            [](const Fila& f) { return QVariant::fromValue<qlonglong>(f.entero("capacidad")); }, true),
        Columna(
            QStringLiteral("Se dibuja"),
            [](const Fila& f) { return QVariant(qs(nombre_de_forma(f.texto("forma")).value_or("Redonda"))); },
            110, {}, true),
        Columna(
            QStringLiteral("Mesas que lo usan"),
            [](const Fila& f) {
                // Shows a dash for a type no table uses, while the second function of this column
                // still gives the plain number 0.
                const auto n = f.entero("usan");
                return QVariant(n == 0 ? QStringLiteral("—") : QString::number(n));
            },
            150, [](const Fila& f) { return QVariant::fromValue<qlonglong>(f.entero("usan")); }, true),
    };
    m_modelo = new ModeloTabla(std::move(columnas), {}, {}, {}, this);
    // The table and its proxy are kept together because elegido needs both to get from the
    // selected line to the row of the model. The action given to the table is the same _editar the
    // button runs.
    std::tie(m_tabla, m_proxy) = armar_tabla(m_modelo, errores::protegida([this] { _editar(); }));
    cuerpo->addWidget(m_tabla, 1);
    auto* botones = new QHBoxLayout;
    botones->addWidget(boton(this, QStringLiteral("+ Nuevo tipo"), e::EXITO, [this] { _nuevo(); }));
    botones->addWidget(boton(this, QStringLiteral("Editar"), e::PRIMARIO, [this] { _editar(); }));
    botones->addWidget(boton(this, QStringLiteral("Dar de baja"), e::PELIGRO, [this] { _dar_de_baja(); }));
    botones->addStretch(1);
    botones->addWidget(boton(
        this, QStringLiteral("Cerrar"), e::FONDO_ALT, [this] { accept(); }, QStringLiteral("black")));
    cuerpo->addLayout(botones);
    cargar();
    terminar();
}

// Rebuilds the list from the store. The field "usan" is added to each row here, with one count per
// type, and both the last column and _editar read it; rows that skip this step would lack it.
void DialogoTiposMesa::cargar()
{
    Filas tipos = m_db.listar_tipos_mesa();
    for (auto& t : tipos) {
        t.poner("usan", m_db.mesas_de_tipo(t.entero("id")));
    }
    m_modelo->poner(std::move(tipos));
}

std::optional<Fila> DialogoTiposMesa::elegido() const { return fila_actual(m_tabla, m_proxy, m_modelo); }

// After a save the list is read again first and then the callback runs, so the screen behind is
// told once the dialog is already up to date. The callback is optional.
void DialogoTiposMesa::_nuevo()
{
    FormularioTipoMesa forma(this, m_db, std::nullopt, 0, m_usuario);
    if (forma.exec() == QDialog::Accepted) {
        cargar();
        if (m_on_cambio) {
            m_on_cambio();
        }
    }
}

void DialogoTiposMesa::_editar()
{
    const auto tipo = elegido();
    if (!tipo) {
        messagebox::showinfo(QStringLiteral("Tipos de mesa"),
                             QStringLiteral("Elige primero un tipo de la lista."), this);
        return;
    }
    // The count comes from the loaded row and serves only the warning in the form. _dar_de_baja,
    // where the count decides, asks the store again.
    FormularioTipoMesa forma(this, m_db, *tipo, tipo->entero("usan"), m_usuario);
    if (forma.exec() == QDialog::Accepted) {
        cargar();
        if (m_on_cambio) {
            m_on_cambio();
        }
    }
}

// Retires a type without deleting it, by marking it inactive. It stops at the first obstacle:
// nothing selected, tables that still use it, or a no from the user.
void DialogoTiposMesa::_dar_de_baja()
{
    const auto tipo = elegido();
    if (!tipo) {
        messagebox::showinfo(QStringLiteral("Tipos de mesa"),
                             QStringLiteral("Elige primero un tipo de la lista."), this);
        return;
    }
    const QString nombre = qs(tipo->texto("nombre"));
    // Counted afresh, because the number in the list dates from the last load and a table may have
    // taken this type since. Anything above zero ends here with the number in the message.
    const std::int64_t usan = m_db.mesas_de_tipo(tipo->entero("id"));
    if (usan > 0) {
        messagebox::showwarning(
            QStringLiteral("No se puede dar de baja"),
            QStringLiteral("El tipo «%1» lo usan %2 mesa(s).\n\nCámbialas a otro tipo antes de "
                           "darlo de baja.")
                .arg(nombre)
                .arg(usan),
            this);
        return;
    }
    const QString pregunta =
        QStringLiteral("¿Dar de baja el tipo «%1»?\n\nDeja de ofrecerse al dar de alta mesas. No se "
                       "borra: las mesas que alguna vez lo usaron conservan su historial.")
            .arg(nombre);
    if (!messagebox::askyesno(QStringLiteral("Dar de baja"), pregunta, this)) {
        return;
    }
    if (intentar(this, QStringLiteral("No se pudo dar de baja"), [&] {
            m_db.editar_tipo_mesa(tipo->entero("id"), CambiosTipoMesa{.activo = false}, m_usuario);
        })) {
        cargar();
        if (m_on_cambio) {
            m_on_cambio();
        }
    }
}

// Without a type the form adds a new one; with one it edits it. usan is the number of tables that
// have the type and only decides whether the warning appears, so a new type passes 0.
FormularioTipoMesa::FormularioTipoMesa(QWidget* padre, Database& db, std::optional<Fila> tipo,
                                       std::int64_t usan, std::optional<std::string> usuario)
    : Dialogo(padre, tipo ? QStringLiteral("Editar tipo de mesa") : QStringLiteral("Nuevo tipo de mesa"),
              QStringLiteral("🪑"))
    , m_db(db)
    , m_tipo(std::move(tipo))
    , m_usuario(std::move(usuario))
{
    auto* cuerpo = poner_cuerpo(24, 18, 24, 18);
    cuerpo->addWidget(encabezado_de_forma(QStringLiteral("🪑  ") + windowTitle(), 15, this));
    auto* rejilla = new QGridLayout;
    auto rotulo = [&](const QString& texto, int fila) {
        auto* l = new QLabel(texto, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rejilla->addWidget(l, fila, 0);
    };
    rotulo(QStringLiteral("Nombre:"), 0);
    m_nombre = new QLineEdit(m_tipo ? qs(m_tipo->texto("nombre")) : QString(), this);
    m_nombre->setMinimumWidth(200);
    rejilla->addWidget(m_nombre, 0, 1);
    rejilla->addWidget(
        etiqueta(QStringLiteral("Chica, Mediana, Grande, Barra…"), &estilos_qt::GRIS_CLARO, this), 1, 1);
    rotulo(QStringLiteral("Personas:"), 2);
    m_personas = new QSpinBox(this);
    m_personas->setRange(1, CAPACIDAD_MAXIMA_TIPO);
    // Four people is the starting value for a new type and also for a stored one without a
    // capacity. The spin box keeps the figure between 1 and CAPACIDAD_MAXIMA_TIPO.
    m_personas->setValue(m_tipo ? static_cast<int>(m_tipo->entero("capacidad", 4)) : 4);
    rejilla->addWidget(m_personas, 2, 1);
    rotulo(QStringLiteral("Se dibuja:"), 3);
    m_forma = new QComboBox(this);
    for (const auto& par : NOMBRE_DE_FORMA) {
        m_forma->addItem(QString::fromUtf8(par.nombre));
    }
    // The list shows display names while the store keeps a shape code, so the code is translated
    // here and back again in _guardar. A code without a name is shown as Redonda.
    m_forma->setCurrentText(
        qs(m_tipo ? nombre_de_forma(m_tipo->texto("forma")).value_or("Redonda") : std::string("Redonda")));
    rejilla->addWidget(m_forma, 3, 1);
    rejilla->addWidget(
        etiqueta(QStringLiteral("Rectangular para las de 6 a 8 personas"), &estilos_qt::GRIS_CLARO, this), 4,
        1);
    cuerpo->addLayout(rejilla);
    if (m_tipo && usan > 0) {
        auto* aviso =
            etiqueta(QStringLiteral("⚠  Este tipo lo usan %1 mesa(s). Cambiar las personas o la forma "
                                    "actualiza a todas.")
                         .arg(usan),
                     &estilos_qt::CAFE, this);
        aviso->setWordWrap(true);
        cuerpo->addWidget(aviso);
    }
    m_guardar = guardar_y_cancelar(this, cuerpo, [this] { _guardar(); });
    terminar();
}

// Checks the name before touching the store: one made only of spaces is trimmed to nothing and
// rejected. A new type and an edited one share the same intentar, so a refusal of either shows
// under the same title and leaves the form open.
void FormularioTipoMesa::_guardar()
{
    const std::string nombre = ss(m_nombre->text().trimmed());
    if (nombre.empty()) {
        messagebox::showwarning(QStringLiteral("Falta un dato"),
                                QStringLiteral("El nombre del tipo es obligatorio."), this);
        return;
    }
    const std::string forma = forma_de_nombre(ss(m_forma->currentText()));
    const std::int64_t personas = m_personas->value();
    const bool hecho = intentar(this, QStringLiteral("No se pudo guardar"), [&] {
        if (m_tipo) {
            m_db.editar_tipo_mesa(m_tipo->entero("id"),
                                  CambiosTipoMesa{.nombre = nombre, .capacidad = personas, .forma = forma},
                                  m_usuario);
        } else {
            m_db.agregar_tipo_mesa(nombre, personas, forma, m_usuario);
        }
    });
    if (hecho) {
        accept();
    }
}

} // namespace velmora
