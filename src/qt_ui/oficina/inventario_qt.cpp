/*
 * Lists the presentations that match the search, those low on stock first, and runs the actions on
 * the selected row. A reload goes through refrescar, which lets the base page fill the list and
 * then has poner_estado fit the buttons and the footer to the selection. Adding pieces and editing
 * read the row again by id before opening their dialog: if it has vanished, se_fue warns and
 * reloads, and if the dialog saved, cambio reloads and calls the owner's callback. The pieces
 * dialog records a movement in the database itself and reports back only through guardado().
 */
#include "qt_ui/oficina/inventario_qt.h"

#include "escritorio/texto_qt.h"
#include "qt_ui/oficina/importar_menu_qt.h"

#include "caja/carrito.h"
#include "datos/caja.h"
#include "datos/catalogo_comun.h"
#include "datos/database_comun.h"
#include "documentos/reporte.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/fila_que_se_parte_qt.h"
#include "qt_ui/oficina/producto_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace velmora {

namespace {

// Sort key for the text columns: lower case on both sides makes "Agua" and "agua" compare equal,
// where raw text would put all capitals first.
QVariant menor(const Fila& f, const char* campo) { return QVariant(q(minusculas_unicode(f.texto(campo)))); }

} // namespace

bool stock_bajo(const Fila& v)
{
    // With a minimum of 5, a stock of 5 is low and 6 is not; with a minimum of 0, an empty stock
    // is still low. A row that does not count stock is never low, whatever numbers it carries.
    return v.entero("controla_stock") == 1 && v.entero("stock") <= v.entero("stock_minimo");
}

QString nombre_mostrado(const Fila& v)
{
    return q(caja::nombre_con_variante(v.texto("nombre_producto"), caja::descripcion_de_variante(v)));
}

QString texto_stock(const Fila& v)
{
    // The dash keeps a product whose stock is not counted from looking like one that has run out.
    return v.entero("controla_stock") == 1 ? QString::number(v.entero("stock")) : QStringLiteral("—");
}

QString texto_minimo(const Fila& v)
{
    // This test comes first because the minimum and its alert have no bearing on a product that
    // does not count stock.
    if (v.entero("controla_stock") != 1) {
        return QStringLiteral("No se descuenta");
    }
    // The 1 is the fallback, so a row without this value is taken to have its alert on. Only the
    // text changes here: stock_bajo ignores the setting, and such a row is still coloured and
    // sorted as low.
    if (v.entero("alerta_stock", 1) == 0) {
        return QString::fromUtf8(catalogo_comun::TEXTO_OMITIR_ALERTAS);
    }
    return QString::number(v.entero("stock_minimo"));
}

// ---- adding pieces ----

DialogoAgregarStock::DialogoAgregarStock(QWidget* padre, Database& db, const FilaVariante& variante,
                                         Pantalla::EmpleadoGetter empleado_getter)
    : Dialogo(padre, QStringLiteral("Agregar cantidad al inventario"), QStringLiteral("📦"))
    , m_db(db)
    , m_variante(variante)
    , m_empleado_getter(std::move(empleado_getter))
{
    setMinimumWidth(480);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(28, 20, 28, 24);
    auto* nombre = new QLabel(nombre_mostrado(variante), this);
    nombre->setWordWrap(true);
    nombre->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt;"));
    cuerpo->addWidget(nombre);
    // Taken once, when the dialog opens, and copied into the lambda below, which outlives this
    // constructor.
    const auto stock = variante.entero("stock");
    cuerpo->addWidget(new QLabel(QStringLiteral("Stock actual: %1").arg(stock), this));
    cuerpo->addSpacing(12);
    auto* pregunta = new QLabel(QStringLiteral("¿Cuántas piezas entran?"), this);
    pregunta->setObjectName(QStringLiteral("etiqueta"));
    cuerpo->addWidget(pregunta);
    m_cantidad = new QSpinBox(this);
    // The range rules out zero and negative amounts, so _agregar can pass the value on without
    // checking it.
    m_cantidad->setRange(1, 100000);
    m_cantidad->setValue(1);
    cuerpo->addWidget(m_cantidad);
    m_queda = new QLabel(this);
    m_queda->setObjectName(QStringLiteral("ayuda"));
    cuerpo->addWidget(m_queda);
    // A forecast for the reader only: with 12 in stock and 5 entered it shows 17, but what gets
    // recorded is the 5, not the 17.
    const auto pintar = [this, stock] {
        m_queda->setText(QStringLiteral("Queda en: %1").arg(stock + m_cantidad->value()));
    };
    // The value was set before the signal is connected, so the first text has to be painted by
    // hand.
    pintar();
    connect(m_cantidad, &QSpinBox::valueChanged, this, pintar);
    cuerpo->addSpacing(8);
    auto* nota = new QLabel(QStringLiteral("Nota (opcional: factura, remisión…)"), this);
    nota->setObjectName(QStringLiteral("etiqueta"));
    cuerpo->addWidget(nota);
    m_nota = new QLineEdit(this);
    cuerpo->addWidget(m_nota);
    cuerpo->addSpacing(18);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_agregar =
        _boton(QStringLiteral("Agregar"), estilos_qt::EXITO, errores::protegida([this] { _agregar(); }));
    botones->addWidget(m_agregar);
    botones->addWidget(_boton(
        QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON)));
    cuerpo->addLayout(botones);
    // Enter in either field adds, once.
    connect(m_nota, &QLineEdit::returnPressed, this, errores::protegida([this] { _agregar(); }));
    // The spin box does its typing in a child line edit, and Enter is caught there. If no such
    // child is found, the button and the note field still work.
    if (auto* linea = m_cantidad->findChild<QLineEdit*>()) {
        connect(linea, &QLineEdit::returnPressed, this, errores::protegida([this] { _agregar(); }));
    }
    terminar();
    m_cantidad->setFocus();
    // With the 1 selected, the first digit typed replaces it instead of being added to it.
    m_cantidad->selectAll();
}

void DialogoAgregarStock::_agregar()
{
    // The button and both fields lead here, and the error box below runs its own event loop, so a
    // second call can arrive during the first or after a success. Either flag stops it, and the
    // pieces enter once.
    if (m_guardando || m_guardado) {
        return;
    }
    // Puts the flag back to false on every way out, exceptions included, so the user can try again
    // after a refusal.
    QScopedValueRollback<bool> en_curso(m_guardando, true);
    // A note of nothing but spaces is trimmed to empty and gets the default reason too.
    std::string motivo = recortar(m_nota->text().toStdString());
    if (motivo.empty()) {
        motivo = "Entrada de inventario";
    }
    try {
        // The getter is optional, and calling an empty std::function would throw, so without one
        // the movement is recorded with no employee.
        m_db.registrar_movimiento_inventario(m_variante.entero("id"), "ENTRADA", m_cantidad->value(), motivo,
                                             m_empleado_getter ? m_empleado_getter() : std::nullopt);
    } catch (const ErrorDeRegla& e) {
        // The dialog stays open with what was typed, and m_guardado stays false.
        messagebox::showerror(QStringLiteral("No se pudo agregar"), errores::texto_de(e), this);
        return;
    }
    // Set before closing, because the page asks guardado() as soon as exec() returns.
    m_guardado = true;
    accept();
}

// ---- the page ----

TabInventario::TabInventario(Database& db, EmpleadoGetter empleado_getter, bool oscuro,
                             bool puede_agregar_producto, bool puede_editar_precios,
                             bool puede_eliminar_producto, std::function<void()> on_cambio, QWidget* padre)
    : PantallaTabla(db, empleado_getter, oscuro, padre)
    , m_empleado_getter(std::move(empleado_getter))
    , m_puede_agregar(puede_agregar_producto)
    , m_puede_editar_precios(puede_editar_precios)
    , m_puede_eliminar(puede_eliminar_producto)
    , m_on_cambio(std::move(on_cambio))
{
    // Called from this constructor and not left to the base one, where the overrides of this class
    // would not be reached yet. It has to run before the lines below, which use the search bar,
    // the table and m_tira, the last of them made in poner_botones.
    armar();
    // A nested layout has the layout around it as its parent. Index plus one places the button row
    // directly under the search row.
    if (auto* cuerpo = qobject_cast<QBoxLayout*>(barra()->parent())) {
        // A narrower page still shows every button: the row wraps when it must.
        cuerpo->insertWidget(cuerpo->indexOf(barra()) + 1, m_tira);
    }
    // Five buttons share the row with the search: the hint takes only the room left over,
    // so on a narrow screen (1366 px less the rail) it steps aside and stays as the field's
    // tooltip, and the page never grows wider than the screen.
    campo_busqueda()->setMinimumWidth(100);
    for (auto* l : findChildren<QLabel*>(QStringLiteral("ayuda"))) {
        // The object name is a shared style name, so the text picks out the right label.
        if (l->text() == ayuda_busqueda()) {
            // Ignored drops the label's size hint, so the length of its text no longer pushes the
            // page wider.
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            barra()->setStretchFactor(l, 1);
            campo_busqueda()->setToolTip(l->text());
        }
    }
    // A view gets a new selection model whenever its model is set, so this connection must come
    // after the table has been given its model.
    connect(tabla()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { poner_estado(); });
}

QString TabInventario::titulo() const { return QStringLiteral("📦  Inventario"); }

QString TabInventario::ayuda_busqueda() const
{
    return QStringLiteral("(código, nombre, presentación, categoría…)");
}

FuncionColor TabInventario::fondo_fila()
{
    // The theme is asked for each time a row is coloured, not captured once, so the answer follows
    // the page's current mode.
    return [this](const Fila& f) {
        if (!stock_bajo(f)) {
            return QString();
        }
        return QString::fromLatin1(oscuro() ? FONDO_STOCK_BAJO_OSCURO : FONDO_STOCK_BAJO);
    };
}

std::vector<Columna> TabInventario::columnas()
{
    // Both helpers return a lambda holding only the pointer to the field name. That outlives this
    // call because string literals are passed in.
    const auto importe = [](const char* campo) {
        return [campo](const Fila& f) { return QVariant(q(monto_con_comas(f.real(campo)))); };
    };
    const auto clave = [](const char* campo) {
        return [campo](const Fila& f) { return valor_de(f, campo); };
    };
    // What a column shows and what it sorts by are separate functions. Amounts sort by their raw
    // value, since as text "1,000" would come before "200"; a stock shown as a dash sorts by its
    // stored number, and the name column sorts by the product name without the presentation.
    return {
        Columna(
            QStringLiteral("Nombre"), [](const Fila& f) { return QVariant(nombre_mostrado(f)); }, 230,
            [](const Fila& f) { return menor(f, "nombre_producto"); }),
        Columna(
            QStringLiteral("Descripción"), [](const Fila& f) { return QVariant(texto_de(f, "descripcion")); },
            300, [](const Fila& f) { return menor(f, "descripcion"); }),
        Columna(
            QStringLiteral("Categoría"), [](const Fila& f) { return QVariant(texto_de(f, "categoria")); },
            130, [](const Fila& f) { return menor(f, "categoria"); }, true),
        Columna(QStringLiteral("Costo"), importe("precio_costo_efectivo"), 100,
                clave("precio_costo_efectivo"), true),
        Columna(QStringLiteral("P. Venta"), importe("precio_venta_efectivo"), 100,
                clave("precio_venta_efectivo"), true),
        Columna(
            QStringLiteral("Stock"), [](const Fila& f) { return QVariant(texto_stock(f)); }, 90,
            clave("stock"), true),
        Columna(
            QStringLiteral("Mínimo"), [](const Fila& f) { return QVariant(texto_minimo(f)); }, 130,
            clave("stock_minimo"), true),
    };
}

Filas TabInventario::buscar(const std::string& texto)
{
    Filas filas = db().buscar_variantes(texto, true, std::nullopt, "todo");
    // Low first, then by name; stable, so a product's presentations keep the store's order.
    struct Clave
    {
        int urgencia;
        std::string nombre;
    };
    // The keys are worked out once per row, as the sort compares each row several times and would
    // otherwise lower the same names again and again.
    std::vector<Clave> claves;
    claves.reserve(filas.size());
    for (const auto& f : filas) {
        claves.push_back({stock_bajo(f) ? 0 : 1, minusculas_unicode(f.texto("nombre_producto"))});
    }
    // Positions are sorted instead of rows. For Café (enough), Té (low) and Agua (enough), the
    // keys are (1, café), (0, té) and (1, agua), so 0, 1, 2 becomes 1, 2, 0: Té, Agua, Café.
    std::vector<std::size_t> orden(filas.size());
    std::iota(orden.begin(), orden.end(), std::size_t{0});
    std::stable_sort(orden.begin(), orden.end(), [&claves](std::size_t a, std::size_t b) {
        if (claves[a].urgencia != claves[b].urgencia) {
            return claves[a].urgencia < claves[b].urgencia;
        }
        return claves[a].nombre < claves[b].nombre;
    });
    Filas ordenadas;
    ordenadas.reserve(filas.size());
    for (std::size_t i : orden) {
        // Each position occurs once in the order, so no row is moved from twice.
        ordenadas.push_back(std::move(filas[i]));
    }
    return ordenadas;
}

void TabInventario::poner_botones(QHBoxLayout* barra_de_busqueda)
{
    // Six buttons and the search do not fit beside the rail on a 1366 px screen: the buttons
    // get a row of their own under the search, placed once the screen is built.
    (void)barra_de_busqueda;
    m_tira = new QWidget(this);
    auto* barra = new FilaQueSeParte(m_tira, 6);

    // Without the right the button is not made at all and its pointer stays null. Code that
    // touches this button or the delete button must check for that.
    if (m_puede_agregar) {
        m_agregar_producto =
            boton(QStringLiteral("+ Agregar producto"), estilos_qt::EXITO, QStringLiteral("white"),
                  std::nullopt, errores::protegida([this] { _agregar_producto(); }));
        barra->addWidget(m_agregar_producto);
    }
    m_agregar_cantidad =
        boton(QStringLiteral("+ Agregar cantidad"), estilos_qt::AZUL, QStringLiteral("white"), std::nullopt,
              errores::protegida([this] { _agregar_cantidad(); }));
    barra->addWidget(m_agregar_cantidad);
    m_editar = boton(QStringLiteral("Editar producto completo"), estilos_qt::AZUL_SUAVE,
                     estilos_qt::PRIMARIO_OSCURO, std::nullopt, errores::protegida([this] { _editar(); }));
    barra->addWidget(m_editar);
    m_exportar = boton(QStringLiteral("📄 Exportar"), estilos_qt::PRIMARIO, QStringLiteral("white"),
                       std::nullopt, errores::protegida([this] { _exportar(); }));
    barra->addWidget(m_exportar);
    // Made whatever the employee's rights are; the right to add products is handed to the dialog
    // instead.
    m_importar =
        boton(QStringLiteral("📥 Importar / Exportar menú"), estilos_qt::FONDO_ALT,
              QString(estilos_qt::TEXTO_BOTON), std::nullopt, errores::protegida([this] { _importar(); }));
    barra->addWidget(m_importar);
    if (m_puede_eliminar) {
        m_eliminar =
            boton(QStringLiteral("Eliminar presentación"), estilos_qt::PELIGRO, QStringLiteral("white"),
                  std::nullopt, errores::protegida([this] { _eliminar(); }));
        barra->addWidget(m_eliminar);
    }
}

void TabInventario::_importar()
{
    // The second callback reloads the list behind the dialog while it is still open. Both lambdas
    // hold this page, which is fine because the dialog lives only until the end of this method.
    DialogoImportarMenu d(
        this, db(), [this] { return empleado(); }, [this] { refrescar(); }, m_puede_agregar);
    d.exec();
    refrescar();
}

void TabInventario::refrescar()
{
    PantallaTabla::refrescar();
    // Comes after the reload, since the selection may have changed with the rows.
    poner_estado();
}

void TabInventario::poner_estado()
{
    // A refresh can come before the page is fully built. The add-pieces button is made together
    // with the edit button and regardless of rights, so testing it covers both.
    if (!m_agregar_cantidad || !modelo()) {
        return;
    }
    const bool hay = fila_elegida().has_value();
    m_agregar_cantidad->setEnabled(hay);
    m_editar->setEnabled(hay);
    if (m_eliminar) {
        m_eliminar->setEnabled(hay);
    }
    pie()->setText(texto_pie(modelo()->filas()));
}

// The rows are ignored because the footer describes the selection, not the list.
QString TabInventario::texto_pie(const Filas&)
{
    const auto elegida = fila_elegida();
    if (!elegida) {
        return QStringLiteral("Elige un producto de la lista (doble clic para editarlo).");
    }
    return QStringLiteral("%1  |  Stock actual: %2").arg(nombre_mostrado(*elegida), texto_stock(*elegida));
}

void TabInventario::al_doble_clic() { _editar(); }

void TabInventario::cambio()
{
    refrescar();
    if (m_on_cambio) {
        m_on_cambio();
    }
}

void TabInventario::se_fue()
{
    messagebox::showwarning(QStringLiteral("Aviso"), QStringLiteral("Esa variante ya no existe."), this);
    // The reload takes the vanished row off the list, so it cannot be picked again.
    refrescar();
}

void TabInventario::_agregar_producto()
{
    // The two empty values stand for the product and the presentation, neither of which exists
    // yet; _editar passes the stored ones in the same places.
    FormularioProducto formulario(this, db(), std::nullopt, std::nullopt, m_puede_editar_precios, false,
                                  m_empleado_getter);
    formulario.exec();
    if (formulario.guardado()) {
        cambio();
    }
}

void TabInventario::_agregar_cantidad()
{
    const auto elegida = fila_elegida();
    if (!elegida) {
        return;
    }
    // The listed row may be older than the database. Reading it again gives the dialog the current
    // stock to count from and shows whether the presentation still exists.
    const auto variante = db().obtener_variante(elegida->entero("id"));
    if (!variante) {
        se_fue();
        return;
    }
    DialogoAgregarStock dialogo(this, db(), *variante, m_empleado_getter);
    dialogo.exec();
    if (dialogo.guardado()) {
        cambio();
    }
}

void TabInventario::_editar()
{
    const auto elegida = fila_elegida();
    if (!elegida) {
        return;
    }
    const auto producto = db().obtener_producto(elegida->entero("producto_id"));
    const auto variante = db().obtener_variante(elegida->entero("id"));
    // The form edits the product as a whole, so both records are needed; if either is gone,
    // nothing is opened.
    if (!producto || !variante) {
        se_fue();
        return;
    }
    FormularioProducto formulario(this, db(), producto, variante, m_puede_editar_precios, true,
                                  m_empleado_getter);
    formulario.exec();
    if (formulario.guardado()) {
        cambio();
    }
}

QString TabInventario::linea_del_filtro() const
{
    // Spaces alone count as no search, and "  café " is printed as "café". The text is read from
    // the field at the moment of exporting.
    const QString buscado = campo_busqueda()->text().trimmed();
    return buscado.isEmpty() ? QStringLiteral("Todo el inventario")
                             : QStringLiteral("Búsqueda: \"%1\"").arg(buscado);
}

const Filas& TabInventario::filas_para_exportar() const
{
    // The model keeps the urgency order; a header click sorts only the view above it.
    return modelo()->filas();
}

void TabInventario::_exportar()
{
    // Declared outside the try so the finished image can be shown after it; showing it is not
    // covered by the error message below.
    std::optional<ImagenDocumento> imagen;
    try {
        imagen = generar_inventario_imagen(nombre_negocio(db()), linea_del_filtro().toStdString(),
                                           filas_para_exportar(), 1150, logo_del_reporte(db()));
    } catch (const std::exception& e) {
        messagebox::showerror(QStringLiteral("No se pudo armar el reporte"), errores::texto_de(e), this);
        return;
    }
    mostrar_reporte(this, db(), *imagen, QStringLiteral("inventario_%1.pdf").arg(sello_de_tiempo()));
}

void TabInventario::_eliminar()
{
    const auto elegida = fila_elegida();
    if (!elegida) {
        return;
    }
    if (!messagebox::askyesno(QStringLiteral("Confirmar"),
                              QStringLiteral("¿Eliminar '%1'?").arg(nombre_mostrado(*elegida)), this)) {
        return;
    }
    try {
        // No second read by id here: the database does the delete by id, and a refusal raised as
        // ErrorDeRegla is shown with the list left as it was.
        db().eliminar_variante(elegida->entero("id"), m_empleado_getter ? m_empleado_getter() : std::nullopt);
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo eliminar"), errores::texto_de(e), this);
        return;
    }
    // Clearing the selection fires the signal connected in the constructor, so the row buttons go
    // off and the footer stops naming the deleted presentation before the list reloads.
    tabla()->clearSelection();
    cambio();
}

} // namespace velmora
