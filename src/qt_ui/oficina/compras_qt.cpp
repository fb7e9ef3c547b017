/*
 * Builds the purchases page and its quantity-and-cost dialog, and carries goods from a product
 * search into a cart and then into the database. The search fills one table, _agregar turns the
 * selected row into an ArticuloCompra in m_carrito, and _registrar hands the whole cart to
 * registrar_compra. m_carrito is the source of truth: the cart table and the total are redrawn
 * from it by _pintar_carrito, which has to follow each change to the cart. refrescar reloads both
 * supplier combos, then the history and the search, which depend on them. A shopping list enters
 * through cargar_lista and from there takes the same path to registration.
 */
#include "qt_ui/oficina/compras_qt.h"

#include "datos/database.h"
#include "datos/errores.h"
#include "documentos/reporte.h"
#include "escritorio/texto_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/fila_que_se_parte_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/oficina/listas_compra_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace velmora {

namespace {

// Text colour handed to the buttons painted with FONDO_ALT.
QString gris_oscuro() { return QString(estilos_qt::TEXTO_BOTON); }

QLabel* rotulo(const QString& texto, QWidget* padre) { return new QLabel(texto, padre); }

// The row under the view's current selection, mapped through its sorting.
std::optional<int> fila_elegida(TablaProporcional* tabla, OrdenNatural* orden)
{
    // A view without a model has no selection model, so that case counts as nothing selected.
    const auto filas = tabla->selectionModel() ? tabla->selectionModel()->selectedRows() : QModelIndexList{};
    if (filas.isEmpty()) {
        return std::nullopt;
    }
    // The view shows rows in sorted order while the model keeps its own. With the cart sorted,
    // view row 0 may be model row 2, and it is the model row that indexes the data.
    return orden->mapToSource(filas.front()).row();
}

} // namespace

QString _pesos(std::optional<double> valor) { return _dinero(valor.value_or(0.0)); }

QString nombre_de_variante(const Fila& variante)
{
    // The two-argument arg() replaces both marks in one pass, so a product whose name itself
    // contains "%2" comes out unchanged.
    const QString nombre = q(variante.texto("nombre_producto"));
    const QString p = q(variante.texto("presentacion"));
    return p.isEmpty() ? nombre : QStringLiteral("%1 (%2)").arg(nombre, p);
}

QString nombre_con_variante(const ArticuloCompra& linea)
{
    // An unset description and an empty one give the same result: the name alone.
    const QString p = q(linea.variante_desc.value_or(std::string()));
    return p.isEmpty() ? q(linea.nombre) : QStringLiteral("%1 (%2)").arg(q(linea.nombre), p);
}

double _costo_efectivo(const Fila& variante)
{
    // Tried in this order, and a zero counts as not set. An effective cost of 0 with an own cost
    // of 12.50 gives 12.50; an effective cost of 11 wins whatever the other says.
    for (const char* campo : {"precio_costo_efectivo", "precio_costo"}) {
        if (variante.tiene(campo)) {
            const double c = variante.real(campo, 0.0);
            if (c != 0.0) {
                return c;
            }
        }
    }
    return 0.0;
}

// ---- the quantity-and-cost dialog ----

DialogoCantidadCosto::DialogoCantidadCosto(QWidget* padre, const Fila& variante)
    : Dialogo(padre, QStringLiteral("Agregar a la compra"), QStringLiteral("📥"))
{
    // The dialog stores nothing. Its two spin boxes are public members, so the code that opens it
    // can read them once it has been accepted.
    setMinimumWidth(440);
    poner_encabezado(nombre_de_variante(variante));
    auto* cuerpo = poner_cuerpo();
    cuerpo->addWidget(rotulo(QStringLiteral("Stock actual: %1  ·  costo actual: %2")
                                 .arg(variante.entero("stock"))
                                 .arg(_pesos(_costo_efectivo(variante))),
                             this));
    cuerpo->addWidget(rotulo(QStringLiteral("Cantidad *"), this));
    cantidad = new QSpinBox(this);
    // The range does the checking: accept() runs no test of its own, and a quantity below 1 cannot
    // be entered.
    cantidad->setRange(1, 1000000);
    cantidad->setValue(1);
    cuerpo->addWidget(cantidad);
    cuerpo->addWidget(rotulo(QStringLiteral("Costo unitario *"), this));
    costo = campos_qt::campo_de_importe(this);
    costo->setGroupSeparatorShown(true);
    // Starts from the cost already known, so an unchanged price needs no typing.
    costo->setValue(_costo_efectivo(variante));
    cuerpo->addWidget(costo);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(
        _boton(QStringLiteral("Agregar"), QString::fromLatin1(estilos_qt::EXITO), [this] { accept(); }));
    botones->addWidget(_boton(
        QStringLiteral("Cancelar"), QString::fromLatin1(estilos_qt::FONDO_ALT), [this] { reject(); },
        gris_oscuro()));
    cuerpo->addLayout(botones);
    // Focus plus selection lets the first digit typed replace the 1 instead of being added beside
    // it.
    cantidad->setFocus();
    cantidad->selectAll();
    terminar();
}

// ---- the screen ----

TabCompras::TabCompras(Database& db, EmpleadoGetter empleado_getter, bool oscuro,
                       std::function<void()> on_cambio, QWidget* padre)
    : Pantalla(db, std::move(empleado_getter), oscuro, padre)
    , m_on_cambio(std::move(on_cambio))
{
    // The order of construction matters: the handlers and refrescar use the member widgets without
    // checking for null, so the first refresh comes last.
    auto* capa = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("📥  Compras"), this);
    // The blue header band of every other page.
    titulo->setObjectName(QStringLiteral("encabezado"));
    capa->addWidget(titulo);
    auto* ayuda = new QLabel(
        QStringLiteral("Elige el proveedor, busca los productos que llegaron y captura cuántos y a "
                       "cuánto. Al registrar se suma el stock y se actualiza el precio de costo."),
        this);
    ayuda->setWordWrap(true);
    capa->addWidget(ayuda);

    auto* fila_proveedor = new QHBoxLayout;
    fila_proveedor->addWidget(rotulo(QStringLiteral("Proveedor *"), this));
    m_proveedor = new QComboBox(this);
    m_proveedor->setMinimumWidth(240);
    fila_proveedor->addWidget(m_proveedor);
    fila_proveedor->addWidget(rotulo(QStringLiteral("Buscar producto"), this));
    m_buscar = new QLineEdit(this);
    m_buscar->setMinimumWidth(280);
    fila_proveedor->addWidget(m_buscar, 1);
    capa->addLayout(fila_proveedor);
    // The supplier is an argument of the search, so changing it runs the search again with the
    // same text.
    connect(m_proveedor, &QComboBox::currentIndexChanged, this,
            errores::protegida([this](int) { _buscar(); }, QStringLiteral("Proveedor")));
    connect(m_buscar, &QLineEdit::textChanged, this,
            errores::protegida([this](const QString&) { _buscar(); }, QStringLiteral("Buscar producto")));
    // Enter takes the same path as the button; _agregar itself checks that a row is selected.
    connect(m_buscar, &QLineEdit::returnPressed, this,
            errores::protegida([this] { _agregar(); }, QStringLiteral("Buscar producto")));

    // Where a column shows formatted text it also gives a separate sort value. As text,
    // "$1,000.00" would sort before "$200.00"; names are lowered so that capitals do not split the
    // order.
    m_resultados = new ModeloTabla(
        {Columna(
             QStringLiteral("Código"),
             [](const Fila& f) {
                 const QString c = q(f.texto("codigo"));
                 return QVariant(c.isEmpty() ? QStringLiteral("—") : c);
             },
             120, {}, true),
         Columna(
             QStringLiteral("Producto"), [](const Fila& f) { return QVariant(nombre_de_variante(f)); }, 320,
             [](const Fila& f) { return QVariant(q(f.texto("nombre_producto")).toLower()); }),
         Columna(
             QStringLiteral("Costo actual"),
             [](const Fila& f) { return QVariant(_pesos(f.real_opt("precio_costo_efectivo"))); }, 150,
             [](const Fila& f) { return valor_de(f, "precio_costo_efectivo"); }, true),
         Columna(
             QStringLiteral("Stock"), [](const Fila& f) { return valor_de(f, "stock"); }, 100, {}, true)},
        {}, {}, {}, this);
    // The view and its sorter are kept together because fila_elegida needs both to find the model
    // row. The callback makes the table's own action go through _agregar too.
    auto [tabla_r, orden_r] = armar_tabla(m_resultados, [this] { _agregar(); });
    m_tabla_resultados = tabla_r;
    m_orden_resultados = orden_r;
    capa->addWidget(m_tabla_resultados, 2);

    auto* fila_captura = new QHBoxLayout;
    fila_captura->addWidget(rotulo(QStringLiteral("Cantidad"), this));
    m_cantidad = new QSpinBox(this);
    m_cantidad->setRange(1, 100000);
    m_cantidad->setValue(1);
    fila_captura->addWidget(m_cantidad);
    fila_captura->addWidget(rotulo(QStringLiteral("Costo unitario"), this));
    m_costo = campos_qt::campo_de_importe(this);
    m_costo->setGroupSeparatorShown(true);
    // Zero is the "not captured yet" value: _agregar refuses it, so a cost has to be entered
    // before a line goes in.
    m_costo->setValue(0);
    fila_captura->addWidget(m_costo);
    m_agregar = boton_pintado(
        QStringLiteral("Agregar a la compra"), estilos_qt::PRIMARIO, [this] { _agregar(); },
        QStringLiteral("white"), std::nullopt, this);
    fila_captura->addWidget(m_agregar);
    fila_captura->addStretch(1);
    capa->addLayout(fila_captura);

    // The lambdas keep only the pointer to the field name and live on inside the columns. Pass
    // string literals, never the c_str() of a temporary.
    auto dinero = [](const char* campo) {
        return [campo](const Fila& f) { return QVariant(_pesos(f.real(campo))); };
    };
    // Gives the raw cell value, used as the sort value beside formatted money and as the content
    // of the quantity column.
    auto clave = [](const char* campo) { return [campo](const Fila& f) { return valor_de(f, campo); }; };
    m_modelo_carrito = new ModeloTabla(
        {Columna(
             QStringLiteral("Producto"), [](const Fila& f) { return texto_de(f, "producto"); }, 380,
             [](const Fila& f) { return QVariant(texto_de(f, "producto").toLower()); }),
         Columna(QStringLiteral("Cant."), clave("cantidad"), 110, {}, true),
         Columna(QStringLiteral("Costo unit."), dinero("costo"), 150, clave("costo"), true),
         Columna(QStringLiteral("Subtotal"), dinero("subtotal"), 150, clave("subtotal"), true)},
        {}, {}, {}, this);
    auto [tabla_c, orden_c] = armar_tabla(m_modelo_carrito);
    m_tabla_carrito = tabla_c;
    m_orden_carrito = orden_c;
    capa->addWidget(m_tabla_carrito, 2);

    auto* pie = new QHBoxLayout;
    m_total = new QLabel(QStringLiteral("TOTAL: $0.00"), this);
    m_total->setStyleSheet(QStringLiteral("font-size: 22pt; font-weight: bold;"));
    pie->addWidget(m_total);
    pie->addStretch(1);
    pie->addWidget(rotulo(QStringLiteral("Notas"), this));
    m_notas = new QLineEdit(this);
    m_notas->setPlaceholderText(QStringLiteral("Folio de la factura, remisión…"));
    // At least 220, and wider when the placeholder text needs it.
    m_notas->setMinimumWidth(std::max(220, ancho_para_su_ayuda(m_notas)));
    pie->addWidget(m_notas);
    m_quitar = boton_pintado(
        QStringLiteral("Quitar"), QString::fromLatin1(estilos_qt::FONDO_ALT), [this] { _quitar(); },
        gris_oscuro(), std::nullopt, this);
    m_vaciar = boton_pintado(
        QStringLiteral("Vaciar"), QString::fromLatin1(estilos_qt::FONDO_ALT), [this] { _vaciar(); },
        gris_oscuro(), std::nullopt, this);
    m_registrar = boton_pintado(
        QStringLiteral("Registrar compra"), QString::fromLatin1(estilos_qt::EXITO), [this] { _registrar(); },
        QStringLiteral("white"), std::nullopt, this);
    pie->addWidget(m_quitar);
    pie->addWidget(m_vaciar);
    pie->addWidget(m_registrar);
    capa->addLayout(pie);

    auto* caja = new QGroupBox(QStringLiteral("Historial de compras"), this);
    auto* capa_caja = new QVBoxLayout(caja);
    auto* fila_filtro = new QHBoxLayout;
    fila_filtro->addWidget(rotulo(QStringLiteral("Proveedor:"), caja));
    m_filtro = new QComboBox(caja);
    m_filtro->setMinimumWidth(240);
    fila_filtro->addWidget(m_filtro);
    m_exportar = boton_pintado(
        QStringLiteral("📄 Exportar"), estilos_qt::PRIMARIO, [this] { _exportar(); }, QStringLiteral("white"),
        std::nullopt, caja);
    fila_filtro->addWidget(m_exportar);
    m_listas = boton_pintado(
        QStringLiteral("📝 Listas de compra"), QString::fromLatin1(estilos_qt::FONDO_ALT),
        [this] {
            // Inside the constructor the plain name db is the parameter, so this-> is needed to
            // reach the method. The dialog lives on the stack and exec() blocks until it closes,
            // so its callbacks, which capture this page, end with it.
            DialogoListasCompra d(
                this, this->db(), [this] { return empleado(); },
                [this](const Fila& lista, const Filas& detalle) { cargar_lista(lista, detalle); });
            d.exec();
        },
        gris_oscuro(), std::nullopt, caja);
    fila_filtro->addWidget(m_listas);
    fila_filtro->addStretch(1);
    capa_caja->addLayout(fila_filtro);
    connect(m_filtro, &QComboBox::currentIndexChanged, this,
            errores::protegida([this](int) { _cargar_historial(); }, QStringLiteral("Historial de compras")));
    // Shows a dash where the purchase has no supplier name or no user, so an empty cell is not
    // taken for a drawing error.
    auto o_guion = [](const char* campo) {
        return [campo](const Fila& f) {
            const QString t = texto_de(f, campo);
            return QVariant(t.isEmpty() ? QStringLiteral("—") : t);
        };
    };
    m_historial = new ModeloTabla(
        {Columna(
             QStringLiteral("Fecha"), [](const Fila& f) { return texto_de(f, "fecha"); }, 170, {}, true),
         Columna(QStringLiteral("Proveedor"), o_guion("nombre_proveedor"), 230),
         Columna(
             QStringLiteral("Total"), [](const Fila& f) { return QVariant(_pesos(f.real_opt("total"))); },
             130, clave("total"), true),
         Columna(QStringLiteral("Registró"), o_guion("empleado_usuario"), 130, {}, true),
         Columna(
             QStringLiteral("Notas"), [](const Fila& f) { return texto_de(f, "notas"); }, 280)},
        {}, {}, {}, this);
    auto [tabla_h, orden_h] = armar_tabla(m_historial);
    capa_caja->addWidget(tabla_h);
    capa->addWidget(caja, 2);

    // Fills the combos, the history and the results now that every widget they touch exists.
    refrescar();
}

std::optional<std::int64_t> TabCompras::proveedor_elegido() const
{
    // With no suppliers the index is -1 and the data is an invalid QVariant, which toLongLong()
    // would turn into 0 and pass off as an id.
    if (m_proveedor->currentIndex() < 0) {
        return std::nullopt;
    }
    return m_proveedor->currentData().toLongLong();
}

std::optional<std::int64_t> TabCompras::proveedor_del_filtro() const
{
    const QVariant d = m_filtro->currentData();
    if (!d.isValid() || d.isNull()) {
        return std::nullopt;
    }
    return d.toLongLong();
}

void TabCompras::refrescar()
{
    Filas proveedores;
    try {
        proveedores = db().listar_proveedores();
    } catch (const std::exception&) {
    }
    {
        // Clearing and refilling would emit currentIndexChanged and start searches on a
        // half-filled combo. The block ends with this scope.
        const QSignalBlocker bloqueo(m_proveedor);
        // Read before clear(), which discards it. The id is remembered rather than the position,
        // since the list may come back in another order.
        const QVariant antes = m_proveedor->currentData();
        m_proveedor->clear();
        for (const auto& p : proveedores) {
            m_proveedor->addItem(q(p.texto("nombre")), QVariant::fromValue<qlonglong>(p.entero("id")));
        }
        const int i = antes.isValid() ? m_proveedor->findData(antes) : -1;
        // Keeps the earlier supplier if it is still listed. If id 7 is gone, findData gives -1 and
        // the first entry is taken; with an empty combo the index stays at -1.
        m_proveedor->setCurrentIndex(i >= 0 ? i : (m_proveedor->count() ? 0 : -1));
    }
    {
        const QSignalBlocker bloqueo(m_filtro);
        const QVariant antes = m_filtro->currentData();
        m_filtro->clear();
        m_filtro->addItem(QStringLiteral("Todos"), QVariant());
        for (const auto& p : proveedores) {
            m_filtro->addItem(q(p.texto("nombre")), QVariant::fromValue<qlonglong>(p.entero("id")));
        }
        const int i = antes.isValid() && !antes.isNull() ? m_filtro->findData(antes) : 0;
        m_filtro->setCurrentIndex(i >= 0 ? i : 0);
    }
    // The blocked signals would have run these two, so they are called by hand once both combos
    // are settled.
    _cargar_historial();
    _buscar();
}

void TabCompras::_buscar()
{
    const QString texto = m_buscar->text();
    // An empty box clears the table without touching the database, rather than listing everything.
    if (texto.isEmpty()) {
        m_resultados->poner({});
        return;
    }
    Filas filas;
    try {
        filas =
            db().buscar_variantes(texto.toStdString(), true, proveedor_elegido(), {}, RESULTADOS_DE_COMPRA);
    } catch (const std::exception&) {
        // A failed search looks like one without matches. This runs on every keystroke, so no
        // message is shown.
        filas.clear();
    }
    // The table holds at most 30 rows even if the query returns more; 31 would be cut to 30.
    if (filas.size() > static_cast<std::size_t>(RESULTADOS_DE_COMPRA)) {
        filas.resize(RESULTADOS_DE_COMPRA);
    }
    m_resultados->poner(std::move(filas));
}

void TabCompras::_agregar()
{
    // The selected row only supplies the id. The variant is read again from the database, so the
    // cart line takes its current names and product id, not those from when the search ran.
    const auto n = fila_elegida(m_tabla_resultados, m_orden_resultados);
    std::optional<Fila> variante;
    if (n) {
        if (const auto f = m_resultados->fila(*n)) {
            variante = db().obtener_variante(f->entero("id"));
        }
    }
    // Reached both when no row is selected and when the variant can no longer be found.
    if (!variante) {
        messagebox::showwarning(QStringLiteral("Aviso"),
                                QStringLiteral("Elige un producto de la lista primero."), this);
        return;
    }
    if (m_costo->value() <= 0) {
        messagebox::showerror(QStringLiteral("Falta el costo"),
                              QStringLiteral("Captura a cuánto te lo vendió el proveedor."), this);
        return;
    }
    ArticuloCompra a;
    a.variante_id = variante->entero("id");
    a.producto_id = variante->entero("producto_id");
    a.nombre = variante->texto("nombre_producto");
    const std::string p = variante->texto("presentacion");
    // Left unset when there is no presentation, so the line shows the product name without empty
    // brackets.
    if (!p.empty()) {
        a.variante_desc = p;
    }
    a.cantidad = m_cantidad->value();
    a.costo_unitario = m_costo->value();
    // Lines are not merged: adding the same variant twice gives two lines, each with its own
    // quantity and cost.
    m_carrito.push_back(std::move(a));
    _pintar_carrito();
    // Reset only after a successful add. The early returns above leave what was typed, so it can
    // be corrected.
    m_cantidad->setValue(1);
    m_costo->setValue(0);
}

void TabCompras::_quitar()
{
    const auto n = fila_elegida(m_tabla_carrito, m_orden_carrito);
    // A model row is also an index into m_carrito, because _pintar_carrito adds one row per line
    // in the same order. Keep that match, or this erases the wrong line.
    if (!n || *n < 0 || static_cast<std::size_t>(*n) >= m_carrito.size()) {
        return;
    }
    m_carrito.erase(m_carrito.begin() + *n);
    _pintar_carrito();
}

void TabCompras::_vaciar()
{
    if (m_carrito.empty()) {
        return;
    }
    if (messagebox::askyesno(QStringLiteral("Confirmar"), QStringLiteral("¿Vaciar la compra actual?"),
                             this)) {
        m_carrito.clear();
        _pintar_carrito();
    }
}

void TabCompras::_pintar_carrito()
{
    // One list of column names is shared by all rows and built once. Its order must match the
    // values given below.
    static const auto nombres = std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{"producto", "cantidad", "costo", "subtotal"});
    Filas filas;
    for (const auto& a : m_carrito) {
        // Cost and subtotal go in as numbers, not text; the columns format them and sort by the
        // number.
        filas.emplace_back(nombres, std::vector<Valor>{nombre_con_variante(a).toStdString(), a.cantidad,
                                                       a.costo_unitario, subtotal_de_compra(a)});
    }
    m_modelo_carrito->poner(std::move(filas));
    // Computed again from the cart each time rather than adjusted, so it cannot drift from the
    // lines shown.
    m_total->setText(QStringLiteral("TOTAL: ") + _pesos(total_de_compra(m_carrito)));
}

void TabCompras::_registrar()
{
    // The message boxes below wait for an answer while this method is still running. A second call
    // in that time returns here instead of registering the same cart twice.
    if (m_registrando) {
        return;
    }
    m_registrando = true;
    // Clears the flag on every way out, early returns and exceptions included. Without it, one
    // cancelled confirmation would leave the button dead.
    struct Soltar
    {
        bool& b;
        ~Soltar() { b = false; }
    } soltar{m_registrando};
    // The supplier is read once, so the id checked here is the one registered.
    const auto proveedor = proveedor_elegido();
    if (!proveedor) {
        messagebox::showwarning(QStringLiteral("Aviso"), QStringLiteral("Elige un proveedor primero."), this);
        return;
    }
    if (m_carrito.empty()) {
        messagebox::showwarning(QStringLiteral("Compra vacía"),
                                QStringLiteral("Agrega al menos un producto antes de registrar."), this);
        return;
    }
    const double total = total_de_compra(m_carrito);
    if (!messagebox::askyesno(
            QStringLiteral("Confirmar compra"),
            QStringLiteral("¿Registrar la compra a '%1' por $%2?\n\nSe suma el stock y se actualiza el "
                           "precio de costo de cada producto.")
                .arg(m_proveedor->currentText(), monto_con_comas_q(total)),
            this)) {
        return;
    }
    // A broken rule is shown and the cart and notes stay as they were, ready to be corrected and
    // sent again. Any other exception leaves the method, also before the cart is cleared.
    try {
        db().registrar_compra(*proveedor, m_carrito, empleado(), m_notas->text().trimmed().toStdString());
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("Error"), errores::texto_de(e), this);
        return;
    }
    // Only past this point is the purchase stored, so the cart can go. The search is repeated for
    // the new stock and cost, and the history to include this purchase.
    m_carrito.clear();
    m_notas->clear();
    _pintar_carrito();
    _buscar();
    _cargar_historial();
    messagebox::showinfo(QStringLiteral("Compra registrada"),
                         QStringLiteral("Se registró y el stock ya está actualizado."), this);
    // The callback is optional, and calling an empty std::function would throw.
    if (m_on_cambio) {
        m_on_cambio();
    }
}

void TabCompras::cargar_lista(const Fila& lista, const Filas& detalle)
{
    if (const auto p = lista.entero_opt("proveedor_id")) {
        // A supplier missing from the combo leaves the current choice alone. A real change emits
        // currentIndexChanged and so repeats the search.
        const int i = m_proveedor->findData(QVariant::fromValue<qlonglong>(*p));
        if (i >= 0) {
            m_proveedor->setCurrentIndex(i);
        }
    }
    // Built apart and moved in at the end: if a lookup throws halfway, the cart on screen is still
    // the old one.
    std::vector<ArticuloCompra> carrito;
    for (const auto& item : detalle) {
        const auto id = item.entero_opt("variante_id");
        // List items with no variant, or whose variant is not found, are left out, since each cart
        // line needs a variant id and a product id.
        if (!id) {
            continue;
        }
        const auto variante = db().obtener_variante(*id);
        if (!variante) {
            continue;
        }
        ArticuloCompra a;
        a.variante_id = *id;
        a.producto_id = variante->entero("producto_id");
        // The name and presentation come from the saved list; only the product id is taken from
        // the database.
        a.nombre = item.texto("nombre_producto");
        const std::string p = item.texto("variante_desc");
        if (!p.empty()) {
            a.variante_desc = p;
        }
        a.cantidad = item.entero("cantidad");
        a.costo_unitario = item.real("costo_estimado", 0.0);
        carrito.push_back(std::move(a));
    }
    m_carrito = std::move(carrito);
    const std::string notas = lista.texto("notas");
    // A list without notes does not erase those already typed.
    if (!notas.empty()) {
        m_notas->setText(q(notas));
    }
    _pintar_carrito();
}

void TabCompras::_cargar_historial()
{
    Filas filas;
    try {
        // Runs at each change of the filter, so the rows in the model belong to the supplier shown
        // there. A failed query leaves the table empty instead of showing rows of the previous
        // filter.
        filas = db().listar_compras(std::nullopt, std::nullopt, proveedor_del_filtro());
    } catch (const std::exception&) {
        filas.clear();
    }
    m_historial->poner(std::move(filas));
}

void TabCompras::_exportar()
{
    ImagenDocumento imagen;
    try {
        // Exports the rows already loaded, without a new query, under the name shown in the
        // filter. They come from the model, so a sort made in the view does not change their order
        // here.
        imagen = generar_compras_imagen(
            nombre_negocio(db()), (QStringLiteral("Proveedor: ") + m_filtro->currentText()).toStdString(),
            m_historial->filas(), 1150, logo_del_reporte(db()));
    } catch (const std::exception& e) {
        // With no image there is nothing to show, so the method stops before opening the report.
        messagebox::showerror(QStringLiteral("No se pudo armar el reporte"), errores::texto_de(e), this);
        return;
    }
    // The time stamp in the suggested name tells one export from another.
    mostrar_reporte(this, db(), imagen,
                    QStringLiteral("compras_") + sello_de_tiempo() + QStringLiteral(".pdf"));
}

} // namespace velmora
