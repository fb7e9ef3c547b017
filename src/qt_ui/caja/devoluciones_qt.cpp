/*
 * Builds a return against one past sale and registers it. Searching a ticket loads the sale, its
 * lines, what was sold per variant and what came back earlier; adding and removing then change
 * just the return held in memory, and pintar() redraws both tables and the total from that state.
 * The database is written at the end, by _registrar(), after it has checked the contents, the
 * reason and the open shift and has asked for confirmation. Table rows carry an index "i" into the
 * vector behind them, so a selection goes through the sort proxy and then through "i" to reach its
 * data.
 */
#include "qt_ui/caja/devoluciones_qt.h"

#include "caja/carrito.h"
#include "datos/caja.h"
#include "datos/database_comun.h"
#include "escritorio/texto_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/fila_que_se_parte_qt.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>

#include <charconv>
#include <cstdio>

namespace velmora {

namespace {

// Pads with zeros to six digits: 123 gives 000123. Six is a minimum, so 1234567 is shown whole.
QString seis(std::int64_t n)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%06lld", static_cast<long long>(n));
    return QString::fromLatin1(buf);
}

// Takes the first name that is present and not empty: the one stored as product name, then the
// other, then a dash. The variant's description is added to whichever won.
std::string nombre_de(const std::optional<std::string>& nombre_producto,
                      const std::optional<std::string>& nombre,
                      const std::optional<std::string>& variante_desc)
{
    std::string base = nombre_producto && !nombre_producto->empty() ? *nombre_producto
                       : nombre && !nombre->empty()                 ? *nombre
                                                                    : std::string("—");
    return caja::nombre_con_variante(base, variante_desc);
}

// Field names shared by the rows of the sale table. pintar() gives its values by position in this
// same order, so a field added or moved here must be added or moved there too.
const std::shared_ptr<const std::vector<std::string>>& nombres_venta()
{
    static const auto n = std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{"i", "nombre", "vendido", "devuelto", "disponible"});
    return n;
}

// The same arrangement for the return table; here "i" is the position in m_devolucion, which
// _quitar() uses to erase.
const std::shared_ptr<const std::vector<std::string>>& nombres_devolucion()
{
    static const auto n = std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{"i", "nombre", "cantidad", "reembolso"});
    return n;
}

QLabel* rotulo(const QString& texto, const char* objeto, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setObjectName(QString::fromLatin1(objeto));
    return l;
}

} // namespace

// Builds the window from top to bottom: ticket search, lines of the sale, quantity to add, lines
// of the return, and the footer with total, reason and buttons. No sale is loaded yet, so the
// handlers have to cope with an empty m_venta.
DialogoDevolucion::DialogoDevolucion(QWidget* padre, Database& db, Pantalla::EmpleadoGetter empleado_getter)
    : DialogoQueCabe(padre, QStringLiteral("Devolución"), QStringLiteral("↩"))
    , m_db(db)
    , m_empleado_getter(std::move(empleado_getter))
{
    setMinimumSize(900, 640);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(24, 18, 24, 20);

    auto* fila_ticket = new QHBoxLayout;
    fila_ticket->addWidget(rotulo(QStringLiteral("No. de ticket"), "etiqueta", this));
    m_ticket = new QLineEdit(this);
    m_ticket->setMaximumWidth(160);
    m_ticket->setPlaceholderText(QStringLiteral("000123"));
    fila_ticket->addWidget(m_ticket);
    m_boton_buscar =
        _boton(QStringLiteral("Buscar"), estilos_qt::PRIMARIO, errores::protegida([this] { _buscar(); }));
    fila_ticket->addWidget(m_boton_buscar);
    fila_ticket->addStretch(1);
    cuerpo->addLayout(fila_ticket);

    m_linea_venta = rotulo(QStringLiteral("Busca un ticket para ver sus productos."), "ayuda", this);
    cuerpo->addWidget(m_linea_venta);

    // The inner function keeps the bare pointer, so the field name has to outlive the model; the
    // string literals passed below do.
    const auto numero = [](const char* campo) {
        return [campo](const Fila& f) { return QVariant(static_cast<qlonglong>(f.entero(campo))); };
    };
    const auto nombre = [](const Fila& f) { return QVariant(texto_de(f, "nombre")); };
    m_modelo_venta = new ModeloTabla(
        {Columna(QStringLiteral("Producto"), nombre, 340, nombre),
         Columna(QStringLiteral("Vendido"), numero("vendido"), 120, numero("vendido"), true),
         Columna(QStringLiteral("Ya devuelto"), numero("devuelto"), 140, numero("devuelto"), true),
         Columna(QStringLiteral("Se puede devolver"), numero("disponible"), 170, numero("disponible"), true)},
        {}, {}, {}, this);
    // The table shows its rows through the sorting proxy returned beside it, so a row number on
    // screen is not a row number of the model. The proxy is kept in a member for that translation.
    std::tie(m_tabla_venta, m_orden_venta) = armar_tabla(m_modelo_venta);
    cuerpo->addWidget(m_tabla_venta, 1);

    auto* fila_cantidad = new QHBoxLayout;
    fila_cantidad->addWidget(rotulo(QStringLiteral("Cantidad a devolver"), "etiqueta", this));
    m_cantidad = new QSpinBox(this);
    // Rules out zero and negative quantities, so _agregar() has just the upper limit to check.
    // That limit depends on the chosen line and is worked out by disponible(), not by this range.
    m_cantidad->setRange(1, 100000);
    fila_cantidad->addWidget(m_cantidad);
    m_boton_agregar = _boton(QStringLiteral("Agregar a la devolución"), estilos_qt::PRIMARIO,
                             errores::protegida([this] { _agregar(); }));
    fila_cantidad->addWidget(m_boton_agregar);
    fila_cantidad->addStretch(1);
    cuerpo->addLayout(fila_cantidad);

    // The refund column receives both the formatted text and the bare number. Compared as text,
    // "$1,000.00" would come before "$200.00".
    m_modelo_devolucion = new ModeloTabla(
        {Columna(QStringLiteral("Producto"), nombre, 340, nombre),
         Columna(QStringLiteral("Cant."), numero("cantidad"), 110, numero("cantidad"), true),
         Columna(
             QStringLiteral("Se reembolsa"),
             [](const Fila& f) {
                 return QVariant(QStringLiteral("$") + q(monto_con_comas(f.real("reembolso"))));
             },
             170, [](const Fila& f) { return valor_de(f, "reembolso"); }, true)},
        {}, {}, {}, this);
    std::tie(m_tabla_devolucion, m_orden_devolucion) = armar_tabla(m_modelo_devolucion);
    cuerpo->addWidget(m_tabla_devolucion, 1);

    // Too narrow for the amount beside the reason and buttons, the amount takes a line above them.
    auto* pie_doble = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* pie_total = new QHBoxLayout;
    auto* pie = new QHBoxLayout;
    m_total = new QLabel(this);
    m_total->setStyleSheet(QStringLiteral("font-size: 22pt; font-weight: bold;"));
    pie_total->addWidget(m_total);
    pie_total->addSpacing(24);
    pie_total->addStretch(1);
    pie_doble->addLayout(pie_total);
    pie->addStretch(1);
    pie->addWidget(rotulo(QStringLiteral("Motivo *"), "etiqueta", this));
    m_motivo = new QLineEdit(this);
    m_motivo->setMinimumWidth(260);
    m_motivo->setPlaceholderText(QStringLiteral("Por qué se devuelve"));
    pie->addWidget(m_motivo);
    m_boton_quitar = _boton(QStringLiteral("Quitar"), estilos_qt::FONDO_ALT,
                            errores::protegida([this] { _quitar(); }), QString(estilos_qt::TEXTO_BOTON));
    pie->addWidget(m_boton_quitar);
    m_boton_registrar = _boton(QStringLiteral("Registrar devolución"), estilos_qt::PELIGRO,
                               errores::protegida([this] { _registrar(); }));
    pie->addWidget(m_boton_registrar);
    pie->addWidget(_boton(
        QStringLiteral("Cerrar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON)));
    pie_doble->addLayout(pie);
    cuerpo->addLayout(pie_doble);
    doblar_cuando_no_quepa(pie_doble, this);

    connect(m_ticket, &QLineEdit::returnPressed, this, errores::protegida([this] { _buscar(); }));
    // Enter in the reason registers, once.
    connect(m_motivo, &QLineEdit::returnPressed, this, errores::protegida([this] { _registrar(); }));
    // First painting with nothing loaded: both tables are empty, and the total already has its
    // text and minimum width when terminar() runs.
    pintar();
    terminar();
    m_ticket->setFocus();
}

// Accepts the number with or without leading '#' and zeros: "#000123" looks up sale 123. Each
// failed search returns before the members are touched, so the sale and the return already on
// screen stay as they were.
void DialogoDevolucion::_buscar()
{
    std::string texto = recortar(m_ticket->text().toStdString());
    const auto inicio = texto.find_first_not_of('#');
    texto = inicio == std::string::npos ? std::string() : texto.substr(inicio);
    if (texto.empty()) {
        messagebox::showinfo(QStringLiteral("Aviso"), QStringLiteral("Ingresa un número de ticket."), this);
        return;
    }
    // Digits alone are let through, which also keeps out a sign: from_chars would otherwise read
    // "-5" as a valid number.
    if (texto.find_first_not_of("0123456789") != std::string::npos) {
        messagebox::showerror(QStringLiteral("Error"),
                              QStringLiteral("El número de ticket debe ser numérico."), this);
        return;
    }
    std::int64_t numero = 0;
    const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), numero);
    std::optional<Fila> venta;
    Filas lineas;
    // A number too long for 64 bits makes from_chars report an error; the query is then skipped
    // and the user gets the same message as for a ticket that does not exist.
    if (error == std::errc() && fin == texto.data() + texto.size()) {
        std::tie(venta, lineas) = m_db.obtener_venta(numero);
    }
    if (!venta) {
        messagebox::showerror(QStringLiteral("No se encontró"),
                              QStringLiteral("No hay ninguna venta con ese número."), this);
        return;
    }
    // The sale was found, so the old state is replaced as a whole. The return being built is
    // dropped because its lines belong to the previous search, even when the same ticket is
    // searched again.
    m_venta = std::move(venta);
    m_lineas = std::move(lineas);
    m_devolucion.clear();
    const std::string cliente = m_venta->texto("cliente");
    m_linea_venta->setText(
        QStringLiteral("Venta #%1 · %2 · $%3 · %4")
            .arg(seis(m_venta->entero("id")), q(m_venta->texto("fecha")),
                 q(monto_con_comas(m_venta->real("total"))),
                 cliente.empty() ? QString::fromUtf8(caja::CLIENTE_MOSTRADOR) : q(cliente)));
    // Both maps are keyed by variant id, with the empty key for lines without one, and
    // disponible() subtracts one from the other. They must be refreshed, after m_lineas, before
    // pintar() uses them.
    m_devueltas = m_db.cantidades_devueltas(m_venta->entero("id"));
    m_vendido = Database::vendido_por_variante(m_lineas);
    pintar();
}

// Two empty ids compare equal, so this groups units the same way as the keys of m_vendido and
// m_devueltas; the three figures could not be combined otherwise.
std::int64_t DialogoDevolucion::en_devolucion(const std::optional<std::int64_t>& variante_id) const
{
    std::int64_t n = 0;
    for (const auto& r : m_devolucion) {
        if (r.variante_id == variante_id) {
            n += r.cantidad;
        }
    }
    return n;
}

// Example: a variant sold on two lines of 3 and 2 units, with 1 returned earlier and `menos` 1,
// leaves 5 - 1 - 1 = 3. The first line may take min(3, 3) = 3 and the second min(2, 3) = 2. Both
// draw on the same remainder, so their figures must not be added together. A key missing from
// either map counts as zero, and the result does not go below zero.
std::int64_t DialogoDevolucion::disponible(const Fila& linea, std::int64_t menos) const
{
    const auto clave = linea.entero_opt("variante_id");
    const auto it_v = m_vendido.find(clave);
    const auto it_d = m_devueltas.find(clave);
    const std::int64_t resto = (it_v == m_vendido.end() ? 0 : it_v->second.cantidad) -
                               (it_d == m_devueltas.end() ? 0 : it_d->second) - menos;
    return std::max<std::int64_t>(0, std::min(linea.entero("cantidad"), resto));
}

double DialogoDevolucion::reembolso_de(const Renglon& r) const
{
    return Database::reembolso_de_articulos(m_vendido, {r});
}

// Values the whole return in one call instead of adding up the per-line figures of reembolso_de(),
// so this is the amount to show and confirm.
double DialogoDevolucion::reembolso() const
{
    return Database::reembolso_de_articulos(m_vendido, m_devolucion);
}

// Rebuilds both tables and the total from the members. It has to run after each change to the sale
// or the return, because the rows hold copies of the figures and indexes that would otherwise be
// stale.
void DialogoDevolucion::pintar()
{
    Filas venta;
    for (std::size_t i = 0; i < m_lineas.size(); ++i) {
        const auto& l = m_lineas[i];
        const auto clave = l.entero_opt("variante_id");
        const auto it_d = m_devueltas.find(clave);
        // What is already in the return is discounted from the last column: with 3 sold, 1
        // returned earlier and 1 just added, the row shows 3, 1 and 1.
        venta.emplace_back(
            nombres_venta(),
            std::vector<Valor>{static_cast<std::int64_t>(i),
                               nombre_de(l.texto_opt("nombre_producto"),
                                         l.tiene("nombre") ? l.texto_opt("nombre") : std::nullopt,
                                         l.texto_opt("variante_desc")),
                               l.entero("cantidad"), it_d == m_devueltas.end() ? 0 : it_d->second,
                               disponible(l, en_devolucion(clave))});
    }
    // The selected row is read before poner() replaces the rows and is put back by number
    // afterwards, so the same place in the table stays selected after adding.
    const auto elegida =
        m_tabla_venta->selectionModel() ? m_tabla_venta->selectionModel()->selectedRows() : QModelIndexList();
    const int fila = elegida.isEmpty() ? -1 : elegida.first().row();
    m_modelo_venta->poner(std::move(venta));
    if (fila >= 0 && fila < m_modelo_venta->rowCount()) {
        m_tabla_venta->selectRow(fila);
    }
    Filas devolucion;
    for (std::size_t i = 0; i < m_devolucion.size(); ++i) {
        const auto& r = m_devolucion[i];
        devolucion.emplace_back(
            nombres_devolucion(),
            std::vector<Valor>{static_cast<std::int64_t>(i),
                               nombre_de(r.nombre_producto, std::nullopt, r.variante_desc), r.cantidad,
                               reembolso_de(r)});
    }
    m_modelo_devolucion->poner(std::move(devolucion));
    m_total->setText(QStringLiteral("A REEMBOLSAR: $%1").arg(q(monto_con_comas(reembolso()))));
    // The amount is never cut: the window grows instead.
    QFont letra = m_total->font();
    // Must match the 22pt bold of the style sheet set in the constructor; with another size here
    // the measured width would not be that of the text drawn.
    letra.setPointSize(22);
    letra.setBold(true);
    m_total->setMinimumWidth(QFontMetrics(letra).horizontalAdvance(m_total->text()) + 12);
}

// Adds the chosen quantity of the selected sale line, refusing it whole when it exceeds what is
// left; it is not trimmed to fit.
void DialogoDevolucion::_agregar()
{
    if (!m_venta) {
        messagebox::showinfo(QStringLiteral("Aviso"), QStringLiteral("Busca un ticket primero."), this);
        return;
    }
    const auto elegidas = m_tabla_venta->selectionModel()->selectedRows();
    if (elegidas.isEmpty()) {
        messagebox::showinfo(QStringLiteral("Aviso"), QStringLiteral("Elige un producto de la venta."), this);
        return;
    }
    // From the row on screen to the model row, and from its "i" to the sale line. Without the
    // first step a sorted table would hand over a different product.
    const auto fila = m_modelo_venta->fila(m_orden_venta->mapToSource(elegidas.first()).row());
    const auto& linea = m_lineas.at(static_cast<std::size_t>(fila->entero("i")));
    const auto clave = linea.entero_opt("variante_id");
    const std::string nombre_linea = linea.texto("nombre_producto");
    const std::int64_t pedida = m_cantidad->value();
    const std::int64_t ya = en_devolucion(clave);
    // Example: 5 sold on one line, 1 returned earlier and 2 already in this return leave 2, so
    // asking for 3 is refused. The message then says that 4 remain, counted without this return,
    // and that 2 are already in it.
    if (pedida > disponible(linea, ya)) {
        const QString llevas =
            ya > 0 ? QStringLiteral(" y ya llevas %1 en esta devolución").arg(ya) : QString();
        messagebox::showwarning(QStringLiteral("No se puede devolver tanto"),
                                QStringLiteral("De '%1' quedan %2 por devolver%3.")
                                    .arg(q(fila->texto("nombre")))
                                    .arg(disponible(linea, 0))
                                    .arg(llevas),
                                this);
        return;
    }
    // One line per presentation; lines without one stay apart by name, each at its own price.
    for (auto& r : m_devolucion) {
        // Merging raises just the quantity; the name and unit price stay those of the line added
        // first.
        if (r.variante_id == clave && (clave || r.nombre_producto == nombre_linea)) {
            r.cantidad += pedida;
            pintar();
            return;
        }
    }
    // The unit price is copied from the sale line, so it is the price charged then and not one
    // looked up now.
    m_devolucion.push_back(Renglon{clave, nombre_linea, linea.texto_opt("variante_desc"), pedida,
                                   linea.real("precio_unitario")});
    pintar();
}

// Takes out the whole line, whatever its quantity. With nothing selected it does nothing.
void DialogoDevolucion::_quitar()
{
    const auto elegidas = m_tabla_devolucion->selectionModel()->selectedRows();
    if (elegidas.isEmpty()) {
        return;
    }
    const auto fila = m_modelo_devolucion->fila(m_orden_devolucion->mapToSource(elegidas.first()).row());
    // Erasing shifts the positions of the lines that follow, so the "i" of their rows is wrong
    // until pintar() rebuilds the table.
    m_devolucion.erase(m_devolucion.begin() + fila->entero("i"));
    pintar();
}

void DialogoDevolucion::_registrar()
{
    // A double Enter or click registers once.
    if (m_registrando || m_registrada) {
        return;
    }
    // Goes back to false on each way out, exceptions included, so the user can correct what was
    // missing and try again. While it is true, an Enter that arrives during one of the message
    // boxes is ignored.
    QScopedValueRollback<bool> en_curso(m_registrando, true);

    if (!m_venta || m_devolucion.empty()) {
        messagebox::showinfo(QStringLiteral("Devolución vacía"),
                             QStringLiteral("Agrega al menos un producto."), this);
        return;
    }
    const std::string motivo = recortar(m_motivo->text().toStdString());
    if (motivo.empty()) {
        messagebox::showerror(QStringLiteral("Falta el motivo"),
                              QStringLiteral("Escribe por qué se devuelve."), this);
        return;
    }
    // The refund leaves the till as a cash exit, which needs an open shift to belong to. This is
    // checked before the question, so nobody confirms a return that cannot go ahead.
    if (!m_db.turno_abierto()) {
        messagebox::showwarning(
            QStringLiteral("Sin turno de caja abierto"),
            QStringLiteral(
                "No hay un turno de caja abierto. Abre un turno antes de registrar una devolución."),
            this);
        return;
    }
    const std::int64_t venta_id = m_venta->entero("id");
    // The first figure counts lines, not units: 3 units of one product and 1 of another are
    // announced as 2.
    if (!messagebox::askyesno(
            QStringLiteral("Confirmar devolución"),
            QStringLiteral(
                "Se van a devolver %1 producto(s) de la venta #%2.\n\nSe reembolsan $%3, se repone el stock "
                "y queda registrada una SALIDA DE CAJA por ese monto.\n\n¿Continuar?")
                .arg(m_devolucion.size())
                .arg(seis(venta_id), q(monto_con_comas(reembolso()))),
            this)) {
        return;
    }
    std::vector<ArticuloDevolucion> articulos;
    for (const auto& r : m_devolucion) {
        articulos.push_back(ArticuloDevolucion{r.variante_id, r.nombre_producto, r.variante_desc, r.cantidad,
                                               r.precio_unitario});
    }
    // A broken business rule is explained here and the window stays open with the return intact.
    // Other exceptions leave this method, and the rollback above still frees the flag.
    try {
        m_db.registrar_devolucion(venta_id, articulos, motivo,
                                  m_empleado_getter ? m_empleado_getter() : std::nullopt);
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo registrar"), errores::texto_de(e), this);
        return;
    }
    // Set before the message box, so from here on another call returns at the first check even
    // though m_registrando is released at the end.
    m_registrada = true;
    messagebox::showinfo(QStringLiteral("Devolución registrada"),
                         QStringLiteral("El stock ya se repuso y la salida de caja quedó anotada."), this);
    accept();
}

} // namespace velmora
