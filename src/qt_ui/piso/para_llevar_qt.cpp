/*
 * Runs the counter's take-away orders through two dialogs. The small one asks for a name; the list
 * dialog starts, opens and cancels orders, each in a modal DialogoComanda. Its new, open and
 * cancel actions go through _accion, which drops a second request while one is still running. The
 * store is the only source of truth: rows are never edited in place, refrescar replaces them all
 * and finds the selected order again by id. When an order is charged from its window,
 * _cobrar_y_cerrar closes the list from inside that window's loop, so _abrir has to check
 * visibility before it refreshes.
 */
#include "qt_ui/piso/para_llevar_qt.h"

#include "datos/database.h"
#include "datos/mesas_comun.h"
#include "escritorio/paleta.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/formularios_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace velmora {

namespace {

// Converted once for the style sheet; the contrast function below takes the original constant, so
// both colours follow from the same value.
const QString CAFE = QString::fromLatin1(mesas_comun::COLOR_PARA_LLEVAR);

QString texto_sobre_cafe()
{
    return QString::fromStdString(paleta::_color_texto_contrastante(mesas_comun::COLOR_PARA_LLEVAR));
}

// `relleno` is pasted inside the braces of the style rule, so it must hold complete style
// declarations such as "padding: 10px;" and not a bare number.
QLabel* banda_cafe(const QString& texto, const QString& relleno, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setStyleSheet("QLabel { background: " + CAFE + "; color: " + texto_sobre_cafe() +
                     "; font-weight: bold; " + relleno + " }");
    return l;
}

} // namespace

// ---- DialogoNombreParaLlevar ----

DialogoNombreParaLlevar::DialogoNombreParaLlevar(QWidget* padre)
    : Dialogo(padre, QStringLiteral("Nuevo pedido para llevar"), QStringLiteral("🥡"))
{
    auto* cuerpo = poner_cuerpo(24, 18, 24, 18);
    cuerpo->addWidget(
        banda_cafe(QStringLiteral("🥡  Nuevo pedido para llevar"), QStringLiteral("padding: 10px;"), this));
    cuerpo->addWidget(new QLabel(QStringLiteral("¿A nombre de quién? (opcional)"), this));
    auto* pista =
        new QLabel(QStringLiteral("Ayuda a entregarlo cuando regrese: «Juan», «el de la camioneta roja»… lo "
                                  "que sirva para reconocerlo.\nSi lo dejas en blanco, el pedido va por su "
                                  "número de orden, que es el que sale en el ticket."),
                   this);
    pista->setWordWrap(true);
    pista->setFixedWidth(340);
    estilos_qt::entintar(pista, estilos_qt::GRIS_CLARO);
    cuerpo->addWidget(pista);
    m_nombre = new QLineEdit(this);
    m_nombre->setMinimumWidth(300);
    // Enter in the field takes the same path as the start button, so a name can be typed and
    // confirmed without the mouse.
    connect(m_nombre, &QLineEdit::returnPressed, this, [this] { _aceptar(); });
    cuerpo->addWidget(m_nombre);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_empezar = _boton(QStringLiteral("Empezar el pedido"), estilos_qt::EXITO, [this] { _aceptar(); });
    m_cancelar = _boton(
        QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON));
    botones->addWidget(m_empezar);
    botones->addWidget(m_cancelar);
    botones->addStretch(1);
    cuerpo->addLayout(botones);

    formularios::sin_botones_por_omision(this);
    m_nombre->setFocus();
    terminar();
}

void DialogoNombreParaLlevar::_aceptar()
{
    // Set only here and before accept(), so a cancelled dialog leaves the result unset. A field of
    // blanks trims to an empty string, which still counts as an answer: the order starts without a
    // name.
    m_resultado = m_nombre->text().trimmed();
    accept();
}

// ---- DialogoParaLlevar ----

DialogoParaLlevar::DialogoParaLlevar(QWidget* padre, Database& db, Pantalla::EmpleadoGetter empleado_getter,
                                     std::function<void()> on_cambio, OnCobrar on_cobrar)
    : DialogoQueCabe(padre, QStringLiteral("Pedidos para llevar"), QStringLiteral("🥡"))
    , m_db(db)
    , m_empleado_getter(std::move(empleado_getter))
    , m_on_cambio(std::move(on_cambio))
    , m_on_cobrar(std::move(on_cobrar))
{
    resize(820, 520);
    setMinimumSize(tamano_que_cabe(this, 640, 400));
    capa()->addWidget(banda_cafe(
        QStringLiteral("🥡  Pedidos para llevar"),
        "font-size: " + QString::number(estilos_qt::PT_MEDIANA) + "pt; padding: 14px 20px;", this));
    auto* cuerpo = poner_cuerpo(20, 14, 20, 14);
    cuerpo->setSpacing(8);

    auto* barra = new QHBoxLayout;
    m_nuevo = _boton(QStringLiteral("+ Nuevo pedido"), estilos_qt::EXITO,
                     [this] { _accion([this] { _nuevo(); }, "nuevo pedido para llevar"); });
    barra->addWidget(m_nuevo);
    auto* nota =
        new QLabel(QStringLiteral("Se cobra al pedirlo. El ticket es el comprobante para recoger."), this);
    estilos_qt::entintar(nota, estilos_qt::GRIS);
    barra->addWidget(nota);
    barra->addStretch(1);
    cuerpo->addLayout(barra);

    std::vector<Columna> columnas;
    // The cell shows "#12", while the second function hands over the stored order number without
    // the prefix.
    columnas.emplace_back(
        QStringLiteral("Orden"),
        [](const Fila& f) { return QVariant(QStringLiteral("#") + texto_de(f, "numero_orden")); }, 70,
        [](const Fila& f) { return valor_de(f, "numero_orden"); }, true);
    columnas.emplace_back(
        QStringLiteral("A nombre de"),
        [](const Fila& f) {
            // A name made only of blanks is shown as a dash, the same as a missing one.
            const QString c = texto_de(f, "cliente").trimmed();
            return QVariant(c.isEmpty() ? QStringLiteral("—") : c);
        },
        200);
    // The time is cut out by position: in "yyyy-MM-dd 14:35:20" the five characters from index 11
    // are "14:35". A different date layout in the store would break this cell.
    columnas.emplace_back(
        QStringLiteral("Pedido a las"),
        [](const Fila& f) { return QVariant(texto_de(f, "abierta_en").mid(11, 5)); }, 90, FuncionCelda{},
        true);
    columnas.emplace_back(
        QStringLiteral("Estado"),
        [](const Fila& f) {
            return QVariant(f.entero("por_cobrar") > 0 ? QStringLiteral("Falta cobrar")
                                                       : QStringLiteral("Pagado — en preparación"));
        },
        160);
    // The row colour uses the same test as the state column, `por_cobrar` above zero. Change both
    // together, or the text and the colour will disagree.
    m_modelo = new ModeloTabla(
        std::move(columnas), {},
        [](const Fila& f) {
            return QString::fromLatin1(f.entero("por_cobrar") > 0 ? estilos_qt::PELIGRO : estilos_qt::EXITO);
        },
        {}, this);
    std::tie(m_tabla, m_proxy) = armar_tabla(
        m_modelo, [this] { _accion([this] { _abrir_elegido(); }, "abrir un pedido para llevar"); });
    cuerpo->addWidget(m_tabla, 1);

    auto* abajo = new QHBoxLayout;
    m_abrir = _boton(QStringLiteral("Abrir pedido"), estilos_qt::PRIMARIO,
                     [this] { _accion([this] { _abrir_elegido(); }, "abrir un pedido para llevar"); });
    m_cancelar = _boton(QStringLiteral("Cancelar pedido"), estilos_qt::PELIGRO,
                        [this] { _accion([this] { _cancelar(); }, "cancelar un pedido para llevar"); });
    m_cerrar = _boton(
        QStringLiteral("Cerrar"), estilos_qt::FONDO_ALT, [this] { reject(); }, QStringLiteral("black"));
    abajo->addWidget(m_abrir);
    abajo->addWidget(m_cancelar);
    abajo->addStretch(1);
    abajo->addWidget(m_cerrar);
    cuerpo->addLayout(abajo);

    formularios::sin_botones_por_omision(this);
    terminar();
    // Comes last because it needs the model, table and proxy already set. It also runs `on_cambio`
    // once during construction, so whatever that callback uses must be ready before the dialog is
    // built.
    refrescar();
}

// The getter is asked again for every operation, so each one carries the employee of that moment.
// Without a getter the store receives no employee.
std::optional<std::string> DialogoParaLlevar::_empleado() const
{
    return m_empleado_getter ? m_empleado_getter() : std::nullopt;
}

// The modal windows opened by an action run their own event loop, in which another click or row
// activation could arrive. The flag makes such a nested request return at once instead of stacking
// a second window or cancelling an order that is open. It is cleared only once proteger returns.
void DialogoParaLlevar::_accion(const std::function<void()>& accion, const char* donde)
{
    if (m_en_curso) {
        return;
    }
    m_en_curso = true;
    errores::proteger(accion, QString::fromUtf8(donde));
    m_en_curso = false;
}

void DialogoParaLlevar::refrescar()
{
    // The id must be read before the rows are replaced, because the selection refers to the old
    // ones.
    const auto antes = _elegida();
    m_modelo->poner(m_db.listar_pedidos_para_llevar());
    if (antes) {
        for (int i = 0; i < m_modelo->rowCount(); ++i) {
            if (m_modelo->fila(i)->entero("id") == *antes) {
                // The row number found belongs to the model, while the table shows the proxy's
                // order, so the index has to be mapped before it is selected. An order no longer
                // listed is simply not reselected.
                m_tabla->setCurrentIndex(m_proxy->mapFromSource(m_modelo->index(i, 0)));
                break;
            }
        }
    }
    if (m_on_cambio) {
        m_on_cambio();
    }
}

// Returns the id and not the row position, since a refresh or a change of sorting can move the
// row.
std::optional<std::int64_t> DialogoParaLlevar::_elegida() const
{
    const auto fila = fila_actual(m_tabla, m_proxy, m_modelo);
    return fila ? std::optional<std::int64_t>(fila->entero("id")) : std::nullopt;
}

// Handed to the order window as its way to charge. Without a checkout callback, or when that
// callback returns false, the list stays open and the order window is told that nothing was
// charged.
bool DialogoParaLlevar::_cobrar_y_cerrar(std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num)
{
    if (!m_on_cobrar || !m_on_cobrar(comanda_id, cuenta_num)) {
        return false;
    }
    // The checkout opens over the register; it must not stay hidden behind this list.
    done(QDialog::Accepted);
    return true;
}

void DialogoParaLlevar::_nuevo()
{
    // Unset means the question was cancelled and nothing is created; an empty name goes on to
    // create the order.
    std::optional<QString> nombre;
    {
        DialogoNombreParaLlevar pregunta(this);
        pregunta.exec();
        nombre = pregunta.resultado();
    }
    if (!nombre) {
        return;
    }
    // With exactly one waiter in the result the order is assigned to that one. With none, or with
    // two or more, there is no obvious choice and it is opened without a waiter.
    const Filas meseros = m_db.listar_meseros(true);
    const std::optional<std::int64_t> mesero_id =
        meseros.size() == 1 ? std::optional<std::int64_t>(meseros.front().entero("id")) : std::nullopt;
    std::int64_t comanda_id = 0;
    try {
        comanda_id =
            m_db.abrir_pedido_para_llevar(nombre->toStdString(), _empleado(), mesero_id).entero("id");
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo abrir"), errores::texto_de(e), this);
        return;
    }
    // The refresh comes first so that `on_cambio` runs before the order window blocks here.
    refrescar();
    _abrir(comanda_id);
}

void DialogoParaLlevar::_abrir_elegido()
{
    const auto elegida = _elegida();
    if (!elegida) {
        messagebox::showinfo(QStringLiteral("Para llevar"),
                             QStringLiteral("Elige primero un pedido de la lista."), this);
        return;
    }
    _abrir(*elegida);
}

void DialogoParaLlevar::_abrir(std::int64_t comanda_id)
{
    // Left empty when there is no checkout, so the order window receives an empty function and not
    // one that would fail on every call.
    OnCobrar cobrar;
    if (m_on_cobrar) {
        cobrar = [this](std::int64_t id, std::optional<std::int64_t> cuenta) {
            return _cobrar_y_cerrar(id, cuenta);
        };
    }
    {
        DialogoComanda ventana(
            this, m_db, comanda_id, [this] { refrescar(); }, m_empleado_getter, std::move(cobrar));
        ventana.exec();
    }
    // An order left open with nothing on it would never show here again, yet it would hold
    // back the history wipe and switching its waiter off.
    const auto comanda = m_db.obtener_comanda(comanda_id);
    if (comanda && comanda->texto("estado") == "Abierta" && m_db.listar_lineas(comanda_id).empty()) {
        try {
            m_db.cancelar_comanda(comanda_id, _empleado());
        } catch (const ErrorDeRegla&) {
            // A tablet added a dish in the meantime: the order stays, and the list shows it.
        }
    }
    // After a charge, _cobrar_y_cerrar has already closed this dialog, and repainting a hidden
    // list would be wasted work.
    if (isVisible()) {
        refrescar();
    }
}

void DialogoParaLlevar::_cancelar()
{
    const auto elegida = _elegida();
    if (!elegida) {
        messagebox::showinfo(QStringLiteral("Para llevar"),
                             QStringLiteral("Elige primero un pedido de la lista."), this);
        return;
    }
    // The listed row may be out of date, so the order is read again before asking; if it is gone,
    // the refresh removes it from the list.
    const auto comanda = m_db.obtener_comanda(*elegida);
    if (!comanda) {
        messagebox::showerror(QStringLiteral("No se pudo cancelar"), QStringLiteral("Esa comanda no existe."),
                              this);
        refrescar();
        return;
    }
    const QString cliente = QString::fromStdString(comanda->texto("cliente")).trimmed();
    // Gives "de Juan" for a named order and "#12" for one without a name, to fit into the
    // question.
    const QString cual = cliente.isEmpty()
                             ? QStringLiteral("#") + QString::fromStdString(comanda->texto("numero_orden"))
                             : QStringLiteral("de ") + cliente;
    if (!messagebox::askyesno(
            QStringLiteral("Cancelar pedido"),
            QStringLiteral("¿Cancelar el pedido %1?\n\nSi ya se cobró, el dinero NO se devuelve "
                           "solo: hazlo desde Devolución.")
                .arg(cual),
            this)) {
        return;
    }
    try {
        m_db.cancelar_comanda(*elegida, _empleado());
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo cancelar"), errores::texto_de(e), this);
        return;
    }
    refrescar();
}

} // namespace velmora
