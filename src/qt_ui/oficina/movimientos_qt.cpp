/*
 * A screen with two halves, cash and stock, each a short form above the history of its movements.
 * Registering checks the fields, asks for confirmation, writes to the database, resets the form
 * and then calls refrescar(), which reloads both histories, the balance and the product chooser.
 * The chooser's entries, m_variantes and m_controla_stock describe the same products and are
 * rebuilt together in _recargar_productos(). A failed read of a history or of the products is
 * reported and leaves that part as it was. Both forms share m_registrando, so one entry at a time
 * is processed.
 */
#include "qt_ui/oficina/movimientos_qt.h"

#include "datos/database.h"
#include "documentos/reporte.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/fila_que_se_parte_qt.h"
#include "qt_ui/kit/formularios_qt.h"

#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Any text other than "ENTRADA", an empty one included, gets the colour of an exit.
QString color_de_tipo(const QString& tipo)
{
    return QString::fromLatin1(tipo == QLatin1String("ENTRADA") ? COLOR_ENTRADA : COLOR_SALIDA);
}

QString color_de_fila(const Fila& f) { return color_de_tipo(texto_de(f, "tipo")); }

// For display only: the sort keys use the raw text, so a blank sorts as empty and not by the dash.
QString o_guion(const Fila& f, std::string_view campo)
{
    const QString t = texto_de(f, campo);
    return t.isEmpty() ? QStringLiteral("—") : t;
}

// "Café" and "500 g" give "Café (500 g)". The chooser and the stock history both use this, so a
// product reads the same in each.
QString con_presentacion(const QString& nombre, const QString& presentacion)
{
    return presentacion.isEmpty() ? nombre : nombre + QStringLiteral(" (") + presentacion + QLatin1Char(')');
}

// "ENTRADA" green and "SALIDA" red in the drop-down; the shown choice bold in its colour.
QComboBox* eleccion_de_tipo(QWidget* padre)
{
    auto* c = new QComboBox(padre);
    c->addItems({QStringLiteral("ENTRADA"), QStringLiteral("SALIDA")});
    for (int i = 0; i < c->count(); ++i) {
        c->setItemData(i, QColor(color_de_tipo(c->itemText(i))), Qt::ForegroundRole);
    }
    c->setStyleSheet(QStringLiteral("QComboBox { font-weight: bold; }"));
    // The item colours above apply to the open list; the closed box is tinted separately each time
    // the choice changes.
    const auto pintar = [c] {
        estilos_qt::entintar(c, c->currentText() == QLatin1String("ENTRADA") ? estilos_qt::VERDE
                                                                             : estilos_qt::ROJO);
    };
    // The box is also the context object, so the connection ends with it and the captured pointer
    // is not used after its deletion.
    QObject::connect(c, &QComboBox::currentIndexChanged, c, pintar);
    // The first entry became current before the connection existed, so its colour has to be
    // applied by hand.
    pintar();
    return c;
}

// The module's button: pointing hand, at least 34 px, the kit's button sheet.
QPushButton* _boton(const QString& texto, const QString& fondo, std::function<void()> accion, QWidget* padre,
                    const QString& color_texto = QStringLiteral("white"))
{
    return boton_pintado(texto, fondo, std::move(accion), color_texto, std::nullopt, padre);
}

// Sorted as text, which follows time as long as the stored text runs from the year down to the
// smaller units.
Columna columna_de_fecha(int ancho)
{
    return Columna(
        QStringLiteral("Fecha"), [](const Fila& f) { return QVariant(texto_de(f, "fecha")); }, ancho,
        [](const Fila& f) { return QVariant(texto_de(f, "fecha")); }, true);
}

Columna columna_de_tipo()
{
    return Columna(
        QStringLiteral("Tipo"), [](const Fila& f) { return QVariant(texto_de(f, "tipo")); }, 110,
        [](const Fila& f) { return QVariant(texto_de(f, "tipo")); }, true, color_de_fila);
}

// The sort key is in lower case so that "Ana" and "ana" fall together instead of all capitals
// coming first. campo is kept as a pointer and must outlive the column; the callers pass literals.
Columna columna_en_minusculas(const QString& etiqueta, const char* campo, int ancho, bool centrada)
{
    return Columna(
        etiqueta, [campo](const Fila& f) { return QVariant(o_guion(f, campo)); }, ancho,
        [campo](const Fila& f) { return QVariant(texto_de(f, campo).toLower()); }, centrada);
}

} // namespace

TabMovimientos::TabMovimientos(Database& db, EmpleadoGetter empleado_getter, bool oscuro,
                               std::function<void()> on_cambio_inventario, QWidget* padre)
    : Pantalla(db, std::move(empleado_getter), oscuro, padre)
    , m_on_cambio_inventario(std::move(on_cambio_inventario))
{
    // Styled before its children come, so each is styled once as it is made.
    setStyleSheet(estilos_qt::hoja(oscuro));
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    auto* encabezado = new QLabel(QStringLiteral("🔄  Entradas y Salidas"), this);
    encabezado->setObjectName(QStringLiteral("encabezado"));
    capa->addWidget(encabezado);
    auto* cuerpo = new QWidget(this);
    auto* lados = new QHBoxLayout(cuerpo);
    // Kept so that resizeEvent() can turn the two boxes from side by side to stacked.
    m_lados = lados;
    lados->setContentsMargins(20, 16, 20, 16);
    capa->addWidget(cuerpo, 1);

    // -- cash --
    auto* caja = new QGroupBox(QStringLiteral("Movimientos de caja"), cuerpo);
    auto* capa_caja = new QVBoxLayout(caja);
    auto* fila_caja = new QHBoxLayout;
    m_fila_caja = fila_caja;
    m_tipo_caja = eleccion_de_tipo(caja);
    m_monto = campos_qt::campo_de_importe(caja);
    m_monto->setMaximumWidth(170);
    m_concepto = new QLineEdit(caja);
    m_concepto->setPlaceholderText(QStringLiteral("Concepto (obligatorio)"));
    m_registrar_caja = _boton(QStringLiteral("Registrar"), estilos_qt::EXITO,
                              errores::protegida([this] { _registrar_caja(); }), caja);
    fila_caja->addWidget(m_tipo_caja);
    fila_caja->addWidget(m_monto);
    fila_caja->addWidget(m_concepto, 1);
    fila_caja->addWidget(m_registrar_caja);
    capa_caja->addLayout(fila_caja);
    m_saldo = new QLabel(caja);
    capa_caja->addWidget(m_saldo);
    m_modelo_caja = new ModeloTabla(
        {columna_de_fecha(170), columna_de_tipo(),
         Columna(
             QStringLiteral("Monto"), [](const Fila& f) { return QVariant(_dinero(f.real("monto"))); }, 130,
             [](const Fila& f) { return QVariant(f.real("monto")); }, true, color_de_fila),
         columna_en_minusculas(QStringLiteral("Concepto"), "concepto", 260, false),
         columna_en_minusculas(QStringLiteral("Empleado"), "empleado_usuario", 140, true)},
        {}, {}, {}, this);
    // Only the table half of the pair is used: nothing on this screen acts on a selected row, so
    // the order object is not needed later.
    capa_caja->addWidget(armar_tabla(m_modelo_caja).first, 1);
    lados->addWidget(caja, 1);

    // -- stock --
    auto* inv = new QGroupBox(QStringLiteral("Movimientos de inventario"), cuerpo);
    auto* capa_inv = new QVBoxLayout(inv);
    auto* fila_inv = new QHBoxLayout;
    m_fila_inv = fila_inv;
    m_tipo_inv = eleccion_de_tipo(inv);
    m_producto = new QComboBox(inv);
    // Comes first because lineEdit() and completer() are null until the box is editable.
    m_producto->setEditable(true);
    // Otherwise Enter would add the typed text as an entry with no id at its position in
    // m_variantes.
    m_producto->setInsertPolicy(QComboBox::NoInsert);
    m_producto->lineEdit()->setPlaceholderText(QStringLiteral("Escribe para buscar el producto…"));
    m_producto->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // Matches anywhere in the name, so "cola" finds "Refresco de cola" and not only names that
    // begin with it.
    m_producto->completer()->setFilterMode(Qt::MatchContains);
    m_producto->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    // Sizes the box by the minimum length set below, not by the longest product name, which could
    // otherwise force the whole row wide.
    m_producto->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_producto->setMinimumContentsLength(12);
    m_cantidad = new QSpinBox(inv);
    // Starting at 1 keeps out zero and negative amounts, so _registrar_inventario() needs no check
    // of its own. The direction comes from the type, not from a sign.
    m_cantidad->setRange(1, 1000000);
    m_cantidad->setPrefix(QStringLiteral("× "));
    m_cantidad->setMaximumWidth(120);
    m_motivo = new QLineEdit(inv);
    m_motivo->setPlaceholderText(QStringLiteral("Motivo (obligatorio)"));
    m_registrar_inv = _boton(QStringLiteral("Registrar"), estilos_qt::EXITO,
                             errores::protegida([this] { _registrar_inventario(); }), inv);
    fila_inv->addWidget(m_tipo_inv);
    fila_inv->addWidget(m_producto, 1);
    fila_inv->addWidget(m_cantidad);
    fila_inv->addWidget(m_motivo, 1);
    fila_inv->addWidget(m_registrar_inv);
    capa_inv->addLayout(fila_inv);
    auto* ayuda =
        new QLabel(QStringLiteral("También los dejan el surtido, las compras a proveedor y los ajustes. Una "
                                  "venta descuenta el stock sin registrar movimiento."),
                   inv);
    ayuda->setObjectName(QStringLiteral("ayuda"));
    ayuda->setWordWrap(true);
    capa_inv->addWidget(ayuda);
    m_modelo_inv = new ModeloTabla(
        {columna_de_fecha(140),
         Columna(
             QStringLiteral("Producto"),
             [](const Fila& f) {
                 return QVariant(
                     con_presentacion(o_guion(f, "nombre_producto"), texto_de(f, "variante_desc")));
             },
             240),
         columna_de_tipo(),
         Columna(
             QStringLiteral("Cant."),
             [](const Fila& f) { return QVariant(static_cast<qlonglong>(f.entero("cantidad"))); }, 90, {},
             true, color_de_fila),
         columna_en_minusculas(QStringLiteral("Motivo"), "motivo", 300, false),
         columna_en_minusculas(QStringLiteral("Empleado"), "empleado_usuario", 150, true)},
        {}, {}, {}, this);
    capa_inv->addWidget(armar_tabla(m_modelo_inv).first, 1);
    lados->addWidget(inv, 1);

    // Last, because it fills both models, the balance label and the chooser, which must all exist
    // by now.
    refrescar();
}

// Puts the boxes side by side when both form rows fit uncut, and one above the other when they do
// not.
void TabMovimientos::resizeEvent(QResizeEvent* evento)
{
    Pantalla::resizeEvent(evento);
    const int caja = ancho_sin_cortar(m_fila_caja);
    const int inv = ancho_sin_cortar(m_fila_inv);
    const QMargins m = m_lados->contentsMargins();
    // Each box adds its own frame and margins to its row.
    const int cajas = 2 * (std::max(caja, inv) + 2 * 14) + std::max(0, m_lados->spacing());
    const auto direccion =
        width() >= cajas + m.left() + m.right() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Changed only when it differs, so that ordinary resizing does not start another layout pass
    // each time.
    if (m_lados->direction() != direccion) {
        m_lados->setDirection(direccion);
    }
}

// Typing in an editable box can leave the old index in place, so the index alone does not prove a
// choice. With "Café (500 g)" chosen and its last letter deleted, the texts differ and the answer
// is nothing. This keeps a movement from being booked on a product the user no longer sees named.
std::optional<std::int64_t> TabMovimientos::variante_elegida() const
{
    const int i = m_producto->currentIndex();
    if (i < 0 || static_cast<std::size_t>(i) >= m_variantes.size() ||
        m_producto->currentText() != m_producto->itemText(i)) {
        return std::nullopt;
    }
    return m_variantes[static_cast<std::size_t>(i)];
}

// Works in stages, cash, balance, stock and products, and shows each one only after its read
// succeeded. If the stock read fails, the cash side is already up to date and the chooser is not
// reloaded.
void TabMovimientos::refrescar()
{
    const QString titulo = QStringLiteral("Entradas y Salidas");
    Filas caja;
    try {
        caja = db().listar_movimientos_caja();
    } catch (const ErrorDelAlmacen& e) {
        errores::avisar_lectura_fallida(this, titulo, QStringLiteral("los movimientos de caja"), e);
        return; // the lists shown stay as they were
    }
    double saldo = 0;
    try {
        saldo = db().saldo_movimientos_caja().saldo;
    } catch (const ErrorDelAlmacen& e) {
        errores::avisar_lectura_fallida(this, titulo, QStringLiteral("el saldo de caja"), e);
        // The balance can still be worked out from the rows just read. This must happen before
        // they are moved into the model below, after which caja no longer holds them.
        saldo = saldo_de_movimientos(caja).saldo;
    }
    m_modelo_caja->poner(std::move(caja));
    m_saldo->setText(QStringLiteral("Saldo neto: ") + _dinero(saldo));
    m_saldo->setStyleSheet(QStringLiteral("font-weight: bold; font-size: %1pt; background: transparent;")
                               .arg(estilos_qt::PT_MEDIANA));
    // A balance of exactly zero is shown in green.
    estilos_qt::entintar(m_saldo, saldo >= 0 ? estilos_qt::VERDE : estilos_qt::ROJO);

    Filas inventario;
    try {
        inventario = db().listar_movimientos_inventario();
    } catch (const ErrorDelAlmacen& e) {
        errores::avisar_lectura_fallida(this, titulo, QStringLiteral("los movimientos de inventario"), e);
        return;
    }
    m_modelo_inv->poner(std::move(inventario));
    _recargar_productos();
}

// Reloads the products and keeps the user's choice by id, since positions can shift when products
// come or go.
void TabMovimientos::_recargar_productos()
{
    // Must be read before m_variantes is cleared, because variante_elegida() looks the id up
    // there.
    const std::optional<std::int64_t> elegida = variante_elegida();
    const QString texto = m_producto->currentText();
    Filas variantes;
    try {
        variantes = db().buscar_variantes();
    } catch (const ErrorDelAlmacen& e) {
        errores::avisar_lectura_fallida(this, QStringLiteral("Entradas y Salidas"),
                                        QStringLiteral("los productos"), e);
        return; // the chooser keeps what it offered
    }
    QStringList textos;
    textos.reserve(static_cast<qsizetype>(variantes.size()));
    // Cleared only now that the read has succeeded; earlier, a failure would leave entries in the
    // box with no ids behind them.
    m_variantes.clear();
    m_variantes.reserve(variantes.size());
    m_controla_stock.clear();
    // Minus one means nothing to restore. With 7 chosen and the new ids 4, 7 and 9, it becomes 1.
    int volver_a = -1;
    for (const auto& v : variantes) {
        const std::int64_t id = v.entero("id");
        if (elegida && *elegida == id) {
            volver_a = static_cast<int>(m_variantes.size());
        }
        // The id and the text are added in the same pass, so entry i of the box belongs to
        // m_variantes[i].
        m_variantes.push_back(id);
        m_controla_stock[id] = v.entero("controla_stock") != 0;
        textos.push_back(con_presentacion(texto_de(v, "nombre_producto"), texto_de(v, "presentacion")));
    }
    // Keeps the box from signalling index and text changes while it is being emptied and refilled.
    const QSignalBlocker quieto(m_producto);
    m_producto->clear();
    m_producto->insertItems(0, textos);
    // Needed even for -1: filling an empty box makes its first entry current, which would pick a
    // product nobody chose.
    m_producto->setCurrentIndex(volver_a);
    if (volver_a < 0) {
        // A half-typed text stays; a chosen presentation that has gone leaves it empty.
        m_producto->setEditText(elegida ? QString() : texto);
    }
}

// Nothing is written before the amount, the concept and the confirmation are all in order; each
// early return leaves the fields as typed.
void TabMovimientos::_registrar_caja()
{
    // The message boxes let events through, so another click could start a second entry. The
    // rollback resets the flag on return or exception.
    if (m_registrando) {
        return;
    }
    QScopedValueRollback<bool> en_curso(m_registrando, true);
    const QString falta = QStringLiteral("Falta un dato");
    const double monto = m_monto->value();
    // Zero is also what the field is reset to after each entry, so it means the amount was not
    // filled in.
    if (monto == 0.0) {
        messagebox::showerror(falta, QStringLiteral("El monto debe ser mayor a cero."), this);
        return;
    }
    // Trimmed first, so a concept made only of spaces is refused and the confirmation shows the
    // same text that is stored.
    const QString concepto = m_concepto->text().trimmed();
    if (concepto.isEmpty()) {
        messagebox::showerror(
            falta,
            QStringLiteral(
                "El concepto es obligatorio: un movimiento sin explicación no se puede cuadrar después."),
            this);
        return;
    }
    const QString tipo = m_tipo_caja->currentText();
    if (!messagebox::askyesno(QStringLiteral("Confirmar movimiento de caja"),
                              QStringLiteral("Tipo: %1\nMonto: %2\nConcepto: %3\n\n¿Registrarlo?")
                                  .arg(tipo, _dinero(monto), concepto),
                              this)) {
        return;
    }
    // Only a broken rule is answered here; other exceptions leave the method and reach the
    // errores::protegida() wrapper around the button's action.
    try {
        db().registrar_movimiento_caja(tipo.toStdString(), monto, concepto.toStdString(), empleado());
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("Error de validación"), errores::texto_de(e), this);
        return;
    }
    // Cleared only after success. The type stays as chosen, ready for another entry of the same
    // kind.
    m_monto->setValue(0);
    m_concepto->clear();
    refrescar();
}

// Follows the steps of _registrar_caja(), with two checks on the product first: that one is really
// chosen and that its pieces are counted.
void TabMovimientos::_registrar_inventario()
{
    if (m_registrando) {
        return;
    }
    QScopedValueRollback<bool> en_curso(m_registrando, true);
    const QString falta = QStringLiteral("Falta un dato");
    // The id is taken once, so the check, the question and the write all concern the same product.
    const auto variante = variante_elegida();
    if (!variante) {
        messagebox::showerror(
            falta, QStringLiteral("Escribe parte del nombre y elige el producto de la lista."), this);
        return;
    }
    const QString producto = m_producto->currentText();
    // Each id in m_variantes got its entry here in the same loop, so operator[] finds a value and
    // does not insert a new one.
    if (!m_controla_stock[*variante]) {
        messagebox::showerror(
            QStringLiteral("Ese producto no lleva cuenta de piezas"),
            QStringLiteral("«%1» no se descuenta del inventario, así que un movimiento suyo no "
                           "movería nada.\n\nSi quieres llevar la cuenta de sus piezas, ábrelo en "
                           "Inventario y en «Stock mínimo» elige un número en lugar de «Omitir stock».")
                .arg(producto),
            this);
        return;
    }
    const QString motivo = m_motivo->text().trimmed();
    if (motivo.isEmpty()) {
        messagebox::showerror(
            falta,
            QStringLiteral("El motivo es obligatorio: «merma», «se echó a perder», «ajuste por "
                           "conteo»… Sin él, el movimiento no explica nada el día que no cuadre el "
                           "inventario."),
            this);
        return;
    }
    const QString tipo = m_tipo_inv->currentText();
    const int cantidad = m_cantidad->value();
    if (!messagebox::askyesno(
            QStringLiteral("Confirmar movimiento de inventario"),
            QStringLiteral("Tipo: %1\nProducto: %2\nCantidad: %3\nMotivo: %4\n\n¿Registrarlo?")
                .arg(tipo, producto, QString::number(cantidad), motivo),
            this)) {
        return;
    }
    try {
        // The quantity is always positive; the type alone says whether the pieces come in or go
        // out.
        db().registrar_movimiento_inventario(*variante, tipo.toStdString(), cantidad, motivo.toStdString(),
                                             empleado());
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo registrar"), errores::texto_de(e), this);
        return;
    }
    // The product is not cleared, and refrescar() restores it by id, so several movements of one
    // product can be entered in a row.
    m_cantidad->setValue(1);
    m_motivo->clear();
    refrescar();
    // Called only after a successful write and after this screen has reloaded. The test is needed
    // because calling an empty std::function throws.
    if (m_on_cambio_inventario) {
        m_on_cambio_inventario();
    }
}

} // namespace velmora
