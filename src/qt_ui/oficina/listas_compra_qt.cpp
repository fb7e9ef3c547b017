/*
 * Two modal dialogs over the shopping lists in the database: one shows the saved lists and opens,
 * prints, deletes or hands on the chosen one, the other edits a single list. The editor works on
 * its own copy in m_items; adding, suggesting and removing change that vector, and _pintar()
 * rebuilds the lower table and the estimate from it, so the table is output and not a source of
 * data. The database sees the edits in _guardar() and not before. The dialog of saved lists reads
 * the chosen one again before it opens, prints or passes it on, and reloads its table once the
 * editor closes.
 */
#include "qt_ui/oficina/listas_compra_qt.h"

#include "datos/database.h"
#include "datos/errores.h"
#include "documentos/reporte.h"
#include "escritorio/texto_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/oficina/compras_qt.h"
#include "qt_ui/oficina/inventario_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace velmora {

namespace {

QString gris_oscuro() { return QString(estilos_qt::TEXTO_BOTON); }

// Zero counts as missing, just like no value: _agregar() copies the number of a spin box, so a
// cost nobody filled in arrives as 0.0 and not as an empty optional.
bool sin_costo(const ArticuloListaCompra& a) { return !a.costo_estimado || *a.costo_estimado == 0.0; }

// Gives the row in the model, not the row on screen. Nothing when no row is selected, so callers
// must test the result before they index with it.
std::optional<int> fila_elegida(TablaProporcional* tabla, OrdenNatural* orden)
{
    const auto filas = tabla->selectionModel() ? tabla->selectionModel()->selectedRows() : QModelIndexList{};
    if (filas.isEmpty()) {
        return std::nullopt;
    }
    // The selected index belongs to the sorted view. If sorting shows model row 2 at the top, a
    // click there selects view row 0 and this returns 2; using 0 would act on another product or
    // list.
    return orden->mapToSource(filas.front()).row();
}

// Only a null becomes the dash; a stored zero would print as an amount. _pintar() turns zero costs
// into nulls first, which is why both kinds end up as a dash.
QVariant dinero_o_guion(const Fila& f, const char* campo)
{
    const auto v = f.real_opt(campo);
    return v ? QVariant(_pesos(*v)) : QVariant(QStringLiteral("—"));
}

} // namespace

// Trimmed so that a presentation made only of blanks comes out empty, which is what _agregar()
// tests before it fills variante_desc.
QString descripcion_de(const Fila& variante) { return q(variante.texto("presentacion")).trimmed(); }

// "Café" with the variant "500 g" gives "Café (500 g)"; without a variant the name stands alone.
// Both texts go into one arg() call, so a "%2" inside a product name is left as it is.
QString nombre_con_variante(const ArticuloListaCompra& item)
{
    const QString p = q(item.variante_desc.value_or(std::string()));
    return p.isEmpty() ? q(item.nombre_producto) : QStringLiteral("%1 (%2)").arg(q(item.nombre_producto), p);
}

// Items without a cost add nothing, so the sum is partial while costs are missing: 3 pieces at
// 10.00 plus 2 with no cost give 30.00. An empty list gives 0.
double total_estimado(const std::vector<ArticuloListaCompra>& items)
{
    double t = 0;
    for (const auto& a : items) {
        t += a.costo_estimado.value_or(0.0) * static_cast<double>(a.cantidad);
    }
    return t;
}

// ---- the editor ----

DialogoEditarLista::DialogoEditarLista(QWidget* padre, Database& db, std::optional<std::int64_t> lista_id,
                                       Pantalla::EmpleadoGetter empleado_getter)
    : DialogoQueCabe(padre,
                     lista_id ? QStringLiteral("Editar lista de compra")
                              : QStringLiteral("Nueva lista de compra"),
                     QStringLiteral("📝"))
    , m_db(db)
    , m_lista_id(lista_id)
    , m_empleado(std::move(empleado_getter))
{
    resize(1000, 720);
    poner_encabezado(QStringLiteral("Lista de compra"));
    auto* cuerpo = poner_cuerpo();

    auto* fila1 = new QHBoxLayout;
    fila1->addWidget(new QLabel(QStringLiteral("Nombre de la lista:"), this));
    m_nombre = new QLineEdit(this);
    fila1->addWidget(m_nombre, 1);
    fila1->addWidget(new QLabel(QStringLiteral("Proveedor:"), this));
    m_proveedor = new QComboBox(this);
    // The first entry carries an invalid QVariant, which _guardar() reads as "no supplier". It
    // stays current unless a loaded list names another.
    m_proveedor->addItem(QString::fromUtf8(SIN_PROVEEDOR), QVariant());
    for (const auto& p : m_db.listar_proveedores()) {
        // The id is stored as qlonglong, the same type that findData() is given further down, so
        // the stored values and the searched one compare alike.
        m_proveedor->addItem(q(p.texto("nombre")), QVariant::fromValue<qlonglong>(p.entero("id")));
    }
    fila1->addWidget(m_proveedor);
    cuerpo->addLayout(fila1);

    auto* fila2 = new QHBoxLayout;
    fila2->addWidget(new QLabel(QStringLiteral("Buscar producto:"), this));
    m_buscar = new QLineEdit(this);
    fila2->addWidget(m_buscar, 1);
    m_sugerir = _boton(QStringLiteral("Sugerir lo que está bajo mínimo"),
                       QString::fromLatin1(estilos_qt::EXITO), [this] { _sugerir(); });
    fila2->addWidget(m_sugerir);
    cuerpo->addLayout(fila2);
    connect(m_buscar, &QLineEdit::textChanged, this,
            errores::protegida([this](const QString&) { _buscar(); }, QStringLiteral("Buscar producto")));

    m_resultados = new ModeloTabla(
        {Columna(
             QStringLiteral("Producto"), [](const Fila& f) { return QVariant(nombre_de_variante(f)); }, 420),
         // Shown as the inventory shows them ("—", "No se descuenta"); sorted as numbers.
         Columna(
             QStringLiteral("Stock"), [](const Fila& f) { return QVariant(texto_stock(f)); }, 100,
             [](const Fila& f) { return valor_de(f, "stock"); }, true),
         Columna(
             QStringLiteral("Mínimo"), [](const Fila& f) { return QVariant(texto_minimo(f)); }, 100,
             [](const Fila& f) { return valor_de(f, "stock_minimo"); }, true)},
        {}, {}, {}, this);
    // The row action and the button below run the same _agregar(). A structured binding can only
    // make new names, hence the copies into the members; both are needed later, the table for its
    // selection and the order to map it to the model.
    auto [tabla_r, orden_r] = armar_tabla(m_resultados, [this] { _agregar(); });
    m_tabla_resultados = tabla_r;
    m_orden_resultados = orden_r;
    m_tabla_resultados->setMaximumHeight(170);
    cuerpo->addWidget(m_tabla_resultados);

    auto* fila3 = new QHBoxLayout;
    m_agregar = _boton(QStringLiteral("Agregar a la lista ▼"), estilos_qt::PRIMARIO, [this] { _agregar(); });
    m_quitar = _boton(
        QStringLiteral("Quitar de la lista"), QString::fromLatin1(estilos_qt::FONDO_ALT),
        [this] { _quitar(); }, gris_oscuro());
    // Empties the working copy at once, without a question. A list already saved keeps its rows in
    // the database until _guardar() runs.
    m_vaciar = _boton(
        QStringLiteral("Vaciar"), QString::fromLatin1(estilos_qt::FONDO_ALT),
        [this] {
            m_items.clear();
            _pintar();
        },
        gris_oscuro());
    fila3->addWidget(m_agregar);
    fila3->addWidget(m_quitar);
    fila3->addWidget(m_vaciar);
    fila3->addStretch(1);
    cuerpo->addLayout(fila3);

    // The inner lambda keeps the bare pointer, so campo must outlive the model. A string literal
    // does, as it lasts as long as the program.
    auto clave = [](const char* campo) { return [campo](const Fila& f) { return valor_de(f, campo); }; };
    // The field names read here must match those that _pintar() gives its rows. Cost and subtotal
    // sort by number with null taken as 0.0, so the rows showing a dash gather at the zero end.
    m_modelo_items = new ModeloTabla(
        {Columna(
             QStringLiteral("Producto"), [](const Fila& f) { return texto_de(f, "producto"); }, 340),
         Columna(QStringLiteral("Cantidad"), clave("cantidad"), 110, {}, true),
         Columna(
             QStringLiteral("Costo estimado"), [](const Fila& f) { return dinero_o_guion(f, "costo"); }, 150,
             [](const Fila& f) { return QVariant(f.real("costo", 0.0)); }, true),
         Columna(
             QStringLiteral("Subtotal"), [](const Fila& f) { return dinero_o_guion(f, "subtotal"); }, 130,
             [](const Fila& f) { return QVariant(f.real("subtotal", 0.0)); }, true)},
        {}, {}, {}, this);
    auto [tabla_i, orden_i] = armar_tabla(m_modelo_items);
    m_tabla_items = tabla_i;
    m_orden_items = orden_i;
    cuerpo->addWidget(m_tabla_items, 1);

    auto* pie = new QHBoxLayout;
    pie->addWidget(new QLabel(QStringLiteral("Notas:"), this));
    m_notas = new QLineEdit(this);
    pie->addWidget(m_notas, 1);
    m_estimado = new QLabel(QStringLiteral("Estimado: $0.00"), this);
    m_estimado->setObjectName(QStringLiteral("subtitulo"));
    pie->addWidget(m_estimado);
    cuerpo->addLayout(pie);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_guardar = _boton(QStringLiteral("Guardar la lista"), QString::fromLatin1(estilos_qt::EXITO),
                       [this] { _guardar(); });
    botones->addWidget(m_guardar);
    botones->addWidget(_boton(
        QStringLiteral("Cancelar"), QString::fromLatin1(estilos_qt::FONDO_ALT), [this] { reject(); },
        gris_oscuro()));
    cuerpo->addLayout(botones);

    // Rows go straight into m_items and not through sumar_item(): that would merge rows with the
    // same variant and repaint after each one. They stay as they were saved, in the order the
    // database returned them.
    if (m_lista_id) {
        const auto [lista, detalle] = m_db.obtener_lista_compra(*m_lista_id);
        if (lista) {
            m_nombre->setText(q(lista->texto("nombre")));
            m_notas->setText(q(lista->texto("notas")));
            if (const auto p = lista->entero_opt("proveedor_id")) {
                // findData() gives -1 when the supplier is not among those offered; the box then
                // stays on its first entry.
                const int i = m_proveedor->findData(QVariant::fromValue<qlonglong>(*p));
                if (i >= 0) {
                    m_proveedor->setCurrentIndex(i);
                }
            }
            for (const auto& d : detalle) {
                ArticuloListaCompra a;
                a.variante_id = d.entero_opt("variante_id");
                a.nombre_producto = d.texto("nombre_producto");
                a.variante_desc = d.texto_opt("variante_desc");
                a.cantidad = d.entero("cantidad");
                a.costo_estimado = d.real_opt("costo_estimado");
                m_items.push_back(std::move(a));
            }
        }
    }
    // Setting up the search box sends no textChanged, so the first search has to be asked for
    // here. _pintar() likewise shows the rows loaded above, which were added without a repaint.
    _buscar();
    _pintar();
    terminar();
    m_buscar->setFocus();
}

// Replaces all the rows shown, so a row number taken before a search may mean another product
// after it. _agregar() therefore looks up the row at the moment of the click.
void DialogoEditarLista::_buscar()
{
    m_resultados->poner(
        m_db.buscar_variantes(m_buscar->text().toStdString(), true, std::nullopt, {}, MAXIMO_RESULTADOS));
}

// Both _agregar() and _sugerir() come through here. With 5 pieces at 12.00 in the list, adding 3
// at 0.0 leaves 8 at 12.00, while adding 3 at 13.50 leaves 8 at 13.50. The name and variant text
// of the first entry are kept.
void DialogoEditarLista::sumar_item(const ArticuloListaCompra& item)
{
    // An item without an id is appended as a new row. Two empty optionals compare equal, so
    // without this test unrelated products with no id would be merged into one.
    if (item.variante_id) {
        for (auto& a : m_items) {
            if (a.variante_id == item.variante_id) {
                a.cantidad += item.cantidad;
                // A zero means the cost was not given, so it must not wipe out one already known.
                if (item.costo_estimado && *item.costo_estimado != 0.0) {
                    a.costo_estimado = item.costo_estimado;
                }
                _pintar();
                return;
            }
        }
    }
    m_items.push_back(item);
    _pintar();
}

// Goes from the selected row to its id, from the id to a fresh read of the variant, and from there
// to the dialog that asks for quantity and cost. Leaving at any of these steps changes nothing.
void DialogoEditarLista::_agregar()
{
    const auto n = fila_elegida(m_tabla_resultados, m_orden_resultados);
    if (!n) {
        return;
    }
    const auto f = m_resultados->fila(*n);
    // The search result may be older than the database, so name and presentation are taken from
    // this read. If the variant is no longer found, the method ends without a message.
    const auto variante = f ? m_db.obtener_variante(f->entero("id")) : std::nullopt;
    if (!variante) {
        return;
    }
    DialogoCantidadCosto d(this, *variante);
    if (d.exec() != QDialog::Accepted) {
        return;
    }
    ArticuloListaCompra a;
    a.variante_id = variante->entero("id");
    a.nombre_producto = variante->texto("nombre_producto");
    const QString p = descripcion_de(*variante);
    // Left as an empty optional when there is no presentation, so the item carries "none" and not
    // an empty text.
    if (!p.isEmpty()) {
        a.variante_desc = p.toStdString();
    }
    a.cantidad = d.cantidad->value();
    // Stored even when it is zero; sin_costo() and sumar_item() both treat that as a missing cost.
    a.costo_estimado = d.costo->value();
    sumar_item(a);
}

// Proposals are merged like items added by hand: a variant already listed with 4 pieces and
// proposed with 6 ends at 10 in the same row. They change only m_items, so the user can still
// correct or cancel them.
void DialogoEditarLista::_sugerir()
{
    const auto propuestas = m_db.sugerencia_lista_compra();
    if (propuestas.empty()) {
        messagebox::showinfo(QStringLiteral("Todo surtido"),
                             QStringLiteral("Ningún producto está en o por debajo de su mínimo."), this);
        return;
    }
    for (const auto& s : propuestas) {
        sumar_item(s);
    }
    // The number counts proposals, not new rows: with 3 proposals of which one was already listed,
    // the message says 3 and the table grows by 2.
    messagebox::showinfo(
        QStringLiteral("Listo"),
        QStringLiteral("Se agregaron %1 producto(s) que están bajo su mínimo.\nRevisa las cantidades: se "
                       "propone lo que falta para llegar al mínimo.")
            .arg(propuestas.size()),
        this);
}

// The model row serves directly as an index into m_items, because _pintar() writes one row for
// each item in the same order.
void DialogoEditarLista::_quitar()
{
    const auto n = fila_elegida(m_tabla_items, m_orden_items);
    // Erasing beyond the end of a vector is undefined behaviour, so the row is checked against the
    // current size even though both should agree.
    if (!n || *n < 0 || static_cast<std::size_t>(*n) >= m_items.size()) {
        return;
    }
    m_items.erase(m_items.begin() + *n);
    _pintar();
}

// Has to follow each change of m_items. Otherwise the table would show old rows, and _quitar()
// would remove an item other than the one selected.
void DialogoEditarLista::_pintar()
{
    // Built once and shared by the rows of each repaint instead of being copied into each. The
    // values below must keep this order, since a name finds its value by position.
    static const auto nombres = std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{"producto", "cantidad", "costo", "subtotal"});
    Filas filas;
    for (const auto& a : m_items) {
        const bool falta = sin_costo(a);
        // 3 pieces at 12.50 give a subtotal of 37.50. Without a cost both cells are null; the
        // conditional evaluates only the branch it picks, so an empty optional is never
        // dereferenced.
        filas.emplace_back(
            nombres, std::vector<Valor>{nombre_con_variante(a).toStdString(), a.cantidad,
                                        falta ? Valor(Nulo{}) : Valor(*a.costo_estimado),
                                        falta ? Valor(Nulo{})
                                              : Valor(*a.costo_estimado * static_cast<double>(a.cantidad))});
    }
    m_modelo_items->poner(std::move(filas));
    m_estimado->setText(QStringLiteral("Estimado: ") + _pesos(total_estimado(m_items)));
}

// Stores m_items with the name, supplier and notes, and closes the dialog only on success. A
// refused save leaves it open with everything typed still there.
void DialogoEditarLista::_guardar()
{
    // The message boxes below run their own event loop, so a second click could come in while the
    // first save is still under way. The rollback clears the flag on each way out, exceptions
    // included.
    if (m_guardando) {
        return;
    }
    QScopedValueRollback<bool> en_curso(m_guardando, true);
    // The first entry of the box gives an invalid QVariant and so no supplier; an entry holding 7
    // gives supplier 7.
    const QVariant p = m_proveedor->currentData();
    const std::optional<std::int64_t> proveedor =
        p.isValid() && !p.isNull() ? std::optional<std::int64_t>(p.toLongLong()) : std::nullopt;
    try {
        // The id goes in as it stands, empty for a new list, and is replaced by the one returned.
        // If the call throws, the assignment does not happen and m_lista_id keeps its earlier
        // value.
        m_lista_id = m_db.guardar_lista_compra(m_nombre->text().toStdString(), m_items, proveedor,
                                               m_notas->text().toStdString(),
                                               m_empleado ? m_empleado() : std::nullopt, m_lista_id);
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo guardar"), errores::texto_de(e), this);
        return;
    }
    // Set before the message and accept(), so it is already true when exec() returns to the
    // caller.
    guardado = true;
    messagebox::showinfo(
        QStringLiteral("Lista guardada"),
        QStringLiteral("Quedó guardada. No se compró nada ni se movió el stock: eso pasa hasta que "
                       "registres la compra."),
        this);
    accept();
}

// ---- the saved lists ----

DialogoListasCompra::DialogoListasCompra(QWidget* padre, Database& db,
                                         Pantalla::EmpleadoGetter empleado_getter,
                                         PasarACompra on_pasar_a_compra)
    : DialogoQueCabe(padre, QStringLiteral("Listas de compra"), QStringLiteral("📝"))
    , m_db(db)
    , m_empleado(std::move(empleado_getter))
    , m_pasar_a_compra(std::move(on_pasar_a_compra))
{
    resize(1020, 600);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo();
    auto* ayuda = new QLabel(
        QStringLiteral("Apunta aquí lo que te hace falta pedir. Guardar una lista no compra nada ni "
                       "mueve el stock: la compra se registra cuando tú decidas."),
        this);
    ayuda->setWordWrap(true);
    cuerpo->addWidget(ayuda);
    auto* fila = new QHBoxLayout;
    m_nueva =
        _boton(QStringLiteral("Nueva lista…"), QString::fromLatin1(estilos_qt::EXITO), [this] { _nueva(); });
    m_abrir = _boton(QStringLiteral("Abrir / editar"), estilos_qt::PRIMARIO, [this] { _abrir(); });
    m_pasar = _boton(QStringLiteral("Pasarla a la compra"), estilos_qt::PRIMARIO, [this] { _pasar(); });
    m_imprimir = _boton(QStringLiteral("🖨 Imprimir / PDF"), estilos_qt::PRIMARIO, [this] { _imprimir(); });
    m_eliminar =
        _boton(QStringLiteral("Eliminar"), QString::fromLatin1(estilos_qt::PELIGRO), [this] { _eliminar(); });
    for (auto* b : {m_nueva, m_abrir, m_pasar, m_imprimir, m_eliminar}) {
        fila->addWidget(b);
    }
    fila->addStretch(1);
    cuerpo->addLayout(fila);
    // The total is shown as money but sorted by its number; as text, an amount of 100 would come
    // before one of 20.
    m_modelo = new ModeloTabla(
        {Columna(
             QStringLiteral("Lista"), [](const Fila& f) { return texto_de(f, "nombre"); }, 240),
         Columna(
             QStringLiteral("Proveedor"),
             [](const Fila& f) {
                 const QString p = texto_de(f, "nombre_proveedor");
                 return QVariant(p.isEmpty() ? QStringLiteral("—") : p);
             },
             190),
         Columna(
             QStringLiteral("Productos"), [](const Fila& f) { return valor_de(f, "renglones"); }, 100, {},
             true),
         Columna(
             QStringLiteral("Costo estimado"),
             [](const Fila& f) { return QVariant(_pesos(f.real("total_estimado"))); }, 150,
             [](const Fila& f) { return valor_de(f, "total_estimado"); }, true),
         Columna(
             QStringLiteral("Creada"), [](const Fila& f) { return QVariant(texto_de(f, "fecha").left(16)); },
             150, {}, true),
         Columna(
             QStringLiteral("Estado"),
             [](const Fila& f) {
                 return QVariant(f.entero("comprada") ? QStringLiteral("Comprada")
                                                      : QStringLiteral("Pendiente"));
             },
             120, {}, true)},
        {}, {}, {}, this);
    // The row action opens the list just as the button does, through the same fresh read.
    auto [tabla, orden] = armar_tabla(m_modelo, [this] { _abrir(); });
    m_tabla = tabla;
    m_orden = orden;
    cuerpo->addWidget(m_tabla, 1);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch(1);
    abajo->addWidget(_boton(
        QStringLiteral("Cerrar"), QString::fromLatin1(estilos_qt::FONDO_ALT), [this] { reject(); },
        gris_oscuro()));
    cuerpo->addLayout(abajo);
    refrescar();
    terminar();
}

void DialogoListasCompra::refrescar() { m_modelo->poner(m_db.listar_listas_compra()); }

// Warns the user itself when nothing is selected, so callers just return. The row is the one
// loaded by the last refrescar() and may be out of date.
std::optional<Fila> DialogoListasCompra::elegida()
{
    const auto n = fila_elegida(m_tabla, m_orden);
    const auto f = n ? m_modelo->fila(*n) : std::nullopt;
    if (!f) {
        messagebox::showwarning(QStringLiteral("Aviso"), QStringLiteral("Elige una lista primero."), this);
    }
    return f;
}

// The table holds one summary row per list, without its products; this read brings the products
// too. Editing, printing and passing on start here so that they work on what is stored now.
std::optional<std::pair<Fila, Filas>> DialogoListasCompra::leer_elegida()
{
    const auto f = elegida();
    if (!f) {
        return std::nullopt;
    }
    auto [lista, detalle] = m_db.obtener_lista_compra(f->entero("id"));
    if (!lista) {
        messagebox::showwarning(QStringLiteral("Aviso"), QStringLiteral("Esa lista ya no existe."), this);
        refrescar();
        return std::nullopt;
    }
    // The pair owns its contents, so the result stays valid after refrescar() replaces the rows of
    // the table.
    return std::pair<Fila, Filas>{std::move(*lista), std::move(detalle)};
}

void DialogoListasCompra::_nueva()
{
    DialogoEditarLista d(this, m_db, std::nullopt, m_empleado);
    d.exec();
    // Reloads after a cancel as well, which also picks up changes made elsewhere in the meantime.
    refrescar();
}

void DialogoListasCompra::_abrir()
{
    const auto l = leer_elegida();
    if (!l) {
        return;
    }
    DialogoEditarLista d(this, m_db, l->first.entero("id"), m_empleado);
    d.exec();
    refrescar();
}

// Reads the list, asks about missing costs, hands it to the callback and closes. Declining the
// question leaves the dialog open and the callback uncalled.
void DialogoListasCompra::_pasar()
{
    // The callback is optional in the constructor; without one the button does nothing. The flag
    // stops a second click from loading the same list twice while a message box is open.
    if (m_pasando || !m_pasar_a_compra) {
        return;
    }
    m_pasando = true;
    // Its destructor clears the flag on each way out, whether an early return or an exception from
    // the read or the callback. Without that the button would stay dead.
    struct Soltar
    {
        bool& b;
        ~Soltar() { b = false; }
    } soltar{m_pasando};
    const auto l = leer_elegida();
    if (!l) {
        return;
    }
    // Same rule as sin_costo(), applied to database rows: costs of 12.50, 0.00 and null count as 2
    // missing.
    int faltan = 0;
    for (const auto& d : l->second) {
        const auto c = d.real_opt("costo_estimado");
        faltan += (!c || *c == 0.0) ? 1 : 0;
    }
    if (faltan > 0 &&
        !messagebox::askyesno(
            QStringLiteral("Faltan costos"),
            QStringLiteral("%1 producto(s) de la lista no traen costo. Van a entrar en $0.00 y hay que "
                           "corregirlos antes de registrar la compra.\n\n¿Pasarla de todos modos?")
                .arg(faltan),
            this)) {
        return;
    }
    // The callback gets references to a local, valid only during the call, so it must copy
    // whatever it wants to keep.
    m_pasar_a_compra(l->first, l->second);
    messagebox::showinfo(
        QStringLiteral("Lista cargada"),
        QStringLiteral("La lista quedó en el carrito de Compras. Revisa las cantidades y los costos, y "
                       "ahí mismo registra la compra cuando estés listo."),
        this);
    accept();
}

void DialogoListasCompra::_imprimir()
{
    const auto l = leer_elegida();
    if (!l) {
        return;
    }
    const auto imagen =
        generar_lista_compra_imagen(nombre_negocio(m_db), l->first, l->second, 1000, logo_del_reporte(m_db));
    mostrar_reporte(this, m_db, imagen,
                    QStringLiteral("lista_compra_") + sello_de_tiempo() + QStringLiteral(".pdf"));
}

// Only the id and the name are needed, so the row already in the table is enough and the products
// are not read.
void DialogoListasCompra::_eliminar()
{
    const auto f = elegida();
    if (!f) {
        return;
    }
    if (!messagebox::askyesno(QStringLiteral("Eliminar lista"),
                              QStringLiteral("¿Eliminar la lista '%1'?\nEsto no se puede deshacer.")
                                  .arg(texto_de(*f, "nombre")),
                              this)) {
        return;
    }
    // The employee is asked for now and not when the dialog opened, so the call carries whoever
    // the getter names at this moment.
    m_db.eliminar_lista_compra(f->entero("id"), m_empleado ? m_empleado() : std::nullopt);
    refrescar();
}

} // namespace velmora
