/*
 * Builds, fills and saves the form that adds or edits a product together with one presentation of
 * it, and the small dialog that asks where a new category is prepared. The constructor creates the
 * widgets, cargar() fills them, and the change signals are connected after that. Saving runs
 * through _guardar(), which checks the fields, settles the category with resolver_categoria(),
 * asks for confirmation if told to, and leaves the database calls for the product to escribir(). A
 * failed check or write keeps the form open with its contents; success sets m_guardado and closes
 * it.
 */
#include "qt_ui/oficina/producto_qt.h"

#include "datos/catalogo_comun.h"
#include "datos/database_comun.h"
#include "datos/sql.h"
#include "escritorio/texto_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <algorithm>

namespace velmora {

namespace {

// The object name is what a Qt style sheet can select by, so labels and hints can be styled apart
// without setting a style on each.
QLabel* rotulo(const QString& texto, const char* objeto, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setObjectName(QString::fromLatin1(objeto));
    return l;
}

// Each field takes three rows of its column (label, control, hint), so both columns align.
void poner_campo(QGridLayout* grid, int n, const QString& etiqueta, QWidget* control,
                 const QString& ayuda = {})
{
    // Even numbers go left and odd ones right. Field 5 lands in column 1 with its label on row 6,
    // its control on row 7 and its hint on row 8.
    const int columna = n % 2;
    const int fila = (n / 2) * 3;
    auto* padre = control->parentWidget();
    grid->addWidget(rotulo(etiqueta, "etiqueta", padre), fila, columna);
    grid->addWidget(control, fila + 1, columna);
    // Without a hint the third row stays empty but still counts, since the next pair starts three
    // rows further down.
    if (!ayuda.isEmpty()) {
        auto* a = rotulo(ayuda, "ayuda", padre);
        a->setWordWrap(true);
        grid->addWidget(a, fila + 2, columna);
    }
}

// A stored value beyond the field's range widens the range: a save never clamps it.
void poner_importe(QDoubleSpinBox* campo, double valor)
{
    // Both limits have to move before setValue(), which would otherwise cut the number to the
    // range. With a maximum of 100 and a stored 150, the maximum becomes 150 and the minimum stays
    // as it was.
    campo->setMaximum(std::max(campo->maximum(), valor));
    campo->setMinimum(std::min(campo->minimum(), valor));
    campo->setValue(valor);
}

// Told by SQLite's extended code, never by the words of the message.
bool es_unico(const std::exception& e)
{
    // The pointer form of dynamic_cast gives null for another kind of exception, so the answer is
    // then false instead of a throw. Foreign key or NOT NULL failures have other extended codes
    // and are false too.
    const auto* i = dynamic_cast<const ErrorDeIntegridad*>(&e);
    return i && i->codigo_extendido() == SQLITE_CONSTRAINT_UNIQUE;
}

} // namespace

// ---- the station of a new category ----

DialogoAreaDeCategoria::DialogoAreaDeCategoria(QWidget* padre, const QString& categoria,
                                               const std::vector<FilaArea>& areas)
    : Dialogo(padre, QStringLiteral("¿Dónde se prepara?"), QStringLiteral("🍳"))
{
    auto* cuerpo = poner_cuerpo(24, 18, 24, 18);
    cuerpo->setSpacing(6);
    auto* titulo = new QLabel(QStringLiteral("🍳  ¿Dónde se prepara «%1»?").arg(categoria), this);
    titulo->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    cuerpo->addWidget(titulo);
    auto* explica =
        new QLabel(QStringLiteral("Se pregunta una sola vez. Todo lo que captures en esta categoría va a "
                                  "salir ahí, y lo puedes cambiar producto por producto si hace falta."),
                   this);
    explica->setWordWrap(true);
    explica->setMaximumWidth(340);
    estilos_qt::entintar(explica, estilos_qt::GRIS);
    cuerpo->addWidget(explica);
    cuerpo->addSpacing(10);
    // One button for each station; with an empty list, the button for deciding later is the one
    // way to answer.
    for (const auto& area : areas) {
        // Copied because the button's handler runs long after the loop. resolver_categoria()
        // passes a temporary vector that is gone before exec() starts, so a captured reference to
        // area would dangle.
        const std::int64_t id = area.id;
        auto* b = _boton(
            q(area.nombre), estilos_qt::FONDO_ALT,
            [this, id] {
                // Stored before accept(), because accept() ends exec() and the caller reads
                // resultado() right after.
                m_resultado = id;
                accept();
            },
            QString(estilos_qt::TEXTO_BOTON));
        b->setMinimumHeight(42);
        cuerpo->addWidget(b);
        m_botones.push_back(b);
    }
    cuerpo->addSpacing(8);
    // Closes without touching m_resultado, so resolver_categoria() finds no answer and remembers
    // no station for the category.
    m_despues = _boton(
        QStringLiteral("Decidirlo después"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON));
    cuerpo->addWidget(m_despues);
    terminar();
}

// ---- the form ----

FormularioProducto::FormularioProducto(QWidget* padre, Database& db, std::optional<FilaProducto> producto,
                                       std::optional<FilaVariante> variante, bool puede_editar_precios,
                                       bool confirmar_antes_guardar, Pantalla::EmpleadoGetter empleado_getter)
    : Dialogo(padre, producto ? QStringLiteral("Editar producto") : QStringLiteral("Agregar producto"),
              QStringLiteral("📦"))
    , m_db(db)
    , m_producto(std::move(producto))
    , m_variante(std::move(variante))
    , m_confirmar(confirmar_antes_guardar)
    , m_empleado_getter(std::move(empleado_getter))
{
    setMinimumWidth(720);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(28, 20, 28, 24);
    auto* caja = new QWidget(this);
    auto* grid = new QGridLayout(caja);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // Qt's default tab order follows the order in which widgets are created, so this sequence
    // matches the field numbers used below.
    m_codigo = new QLineEdit(caja);
    m_nombre = new QLineEdit(caja);
    m_descripcion = new QLineEdit(caja);
    m_categoria = new QComboBox(caja);
    m_categoria->setEditable(true);
    // Pressing Enter on an unknown name must not add it to the list by itself: new categories go
    // through resolver_categoria(), and the list is refilled from the database.
    m_categoria->setInsertPolicy(QComboBox::NoInsert);
    m_area = new QComboBox(caja);
    m_proveedor = new QComboBox(caja);
    m_costo = campos_qt::campo_de_importe(caja);
    m_venta = campos_qt::campo_de_importe(caja);
    for (auto* campo : {m_costo, m_venta}) {
        campo->setGroupSeparatorShown(true);
        // Read-only stops typing, not setValue(), so cargar() can still show the prices.
        // escribir() reads these same fields, which is how a user without the right to change
        // prices saves them back as loaded.
        if (!puede_editar_precios) {
            campo->setReadOnly(true);
            campo->setButtonSymbols(QAbstractSpinBox::NoButtons);
        }
    }
    m_stock = new QSpinBox(caja);
    m_stock->setRange(0, 1000000);
    m_minimo = new QComboBox(caja);
    for (const char* opcion : catalogo_comun::OPCIONES_STOCK_MINIMO) {
        m_minimo->addItem(QString::fromUtf8(opcion));
    }

    poner_campo(grid, 0, QStringLiteral("Código de barras"), m_codigo);
    poner_campo(grid, 1, QStringLiteral("Nombre *"), m_nombre);
    poner_campo(grid, 2, QStringLiteral("Descripción"), m_descripcion);
    poner_campo(grid, 3, QStringLiteral("Categoría *"), m_categoria);
    poner_campo(grid, 4, QStringLiteral("Se prepara en *"), m_area);
    poner_campo(grid, 5, QStringLiteral("Proveedor"), m_proveedor);
    poner_campo(grid, 6, QStringLiteral("Precio de costo *"), m_costo);
    poner_campo(grid, 7, QStringLiteral("Precio de venta *"), m_venta);
    poner_campo(grid, 8, QStringLiteral("Stock"), m_stock);
    poner_campo(
        grid, 9, QStringLiteral("Stock mínimo"), m_minimo,
        QStringLiteral("¿No cuentas piezas? Elige «%1» — aplica a todas las presentaciones del platillo.")
            .arg(QString::fromUtf8(catalogo_comun::TEXTO_OMITIR_STOCK)));
    cuerpo->addWidget(caja);

    // A second grid of its own, so its single stretched column takes the full width instead of
    // half of the grid above.
    auto* caja2 = new QWidget(this);
    auto* grid2 = new QGridLayout(caja2);
    grid2->setContentsMargins(0, 8, 0, 0);
    grid2->setVerticalSpacing(4);
    m_presentacion = new QLineEdit(caja2);
    poner_campo(grid2, 0, QStringLiteral("Presentación (orden, media orden, copa…)"), m_presentacion);
    grid2->setColumnStretch(0, 1);
    cuerpo->addWidget(caja2);

    m_aviso = rotulo({}, "ayuda", this);
    m_aviso->setWordWrap(true);
    cuerpo->addWidget(m_aviso);

    cuerpo->addSpacing(18);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_guardar =
        _boton(QStringLiteral("Guardar"), estilos_qt::EXITO, errores::protegida([this] { _guardar(); }));
    m_cancelar = _boton(
        QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON));
    botones->addWidget(m_guardar);
    botones->addWidget(m_cancelar);
    cuerpo->addLayout(botones);

    // Has to run before the connections below: the texts it sets would otherwise fire the handlers
    // while the form is half filled. It ends by calling the handlers itself.
    cargar();
    connect(m_categoria, &QComboBox::currentTextChanged, this,
            errores::protegida([this] { proponer_area(); }));
    connect(m_minimo, &QComboBox::currentTextChanged, this, [this] { al_cambiar_minimo(); });
    // Enter in a text field saves, once.
    for (auto* campo : {m_codigo, m_nombre, m_descripcion, m_presentacion}) {
        connect(campo, &QLineEdit::returnPressed, this, errores::protegida([this] { _guardar(); }));
    }
    terminar();
    m_nombre->setFocus();
}

// Asked anew for each write, so a change is recorded under whoever the getter names at that
// moment. Without a getter there is no name, and the database calls receive an empty optional.
std::optional<std::string> FormularioProducto::usuario() const
{
    return m_empleado_getter ? m_empleado_getter() : std::nullopt;
}

void FormularioProducto::llenar_categorias()
{
    // clear() wipes what the user has typed, so the text is kept here and put back once the list
    // is rebuilt.
    const QString texto = m_categoria->currentText();
    // Clearing and refilling change the current text several times. Blocking the signal keeps
    // proponer_area() from reacting to those passing values.
    const QSignalBlocker quieto(m_categoria);
    m_categoria->clear();
    for (const auto& c : catalogo_comun::categorias_disponibles(m_db)) {
        m_categoria->addItem(q(c));
    }
    m_categoria->setEditText(texto);
}

void FormularioProducto::cargar()
{
    // Added without data, so currentData() is invalid while it is selected. _guardar() uses that
    // to refuse a product with no station.
    m_area->addItem(QString::fromUtf8(SIN_AREA));
    for (const auto& area : m_db.listar_areas(true)) {
        m_area->addItem(q(area.nombre), QVariant::fromValue<qlonglong>(area.id));
    }
    // Like the first station entry it carries no data, but here that is a valid choice: escribir()
    // then leaves the supplier id empty.
    m_proveedor->addItem(QStringLiteral("— sin proveedor —"));
    try {
        for (const auto& p : m_db.listar_proveedores()) {
            m_proveedor->addItem(q(p.texto("nombre")), QVariant::fromValue<qlonglong>(p.entero("id")));
        }
    } catch (const std::exception&) {
        // The first entry alone: the product can still be saved without a supplier.
    }
    llenar_categorias();
    m_categoria->setEditText({});

    if (m_producto) {
        const auto& p = *m_producto;
        m_nombre->setText(q(p.texto("nombre")));
        m_descripcion->setText(q(p.texto("descripcion")));
        m_categoria->setEditText(q(p.texto("categoria")));
        if (const auto area = p.entero_opt("area_id")) {
            if (const int i = m_area->findData(QVariant::fromValue<qlonglong>(*area)); i >= 0) {
                m_area->setCurrentIndex(i);
            }
        }
        poner_importe(m_costo, p.real("precio_costo"));
        poner_importe(m_venta, p.real("precio_venta"));
        if (const auto prov = p.entero_opt("proveedor_id")) {
            if (const int i = m_proveedor->findData(QVariant::fromValue<qlonglong>(*prov)); i >= 0) {
                m_proveedor->setCurrentIndex(i);
            }
        }
    }
    if (m_variante) {
        const auto& v = *m_variante;
        m_codigo->setText(q(v.texto("codigo")));
        const auto stock = v.entero("stock");
        // The stored stock can lie outside the field's 0 to 1,000,000, and setValue() would cut
        // it. A stock of -3 lowers the minimum to -3, and one of 2,500,000 raises the maximum to
        // that number. The inner min and max keep the new limits within what an int can hold.
        m_stock->setMaximum(
            std::max<std::int64_t>(m_stock->maximum(), std::min<std::int64_t>(stock, INT32_MAX)));
        m_stock->setMinimum(
            std::min<std::int64_t>(m_stock->minimum(), std::max<std::int64_t>(stock, INT32_MIN)));
        m_stock->setValue(static_cast<int>(stock));
        m_presentacion->setText(q(v.texto("presentacion")));
        // When a product row was given its flags decide, and the variant's are read only without
        // one.
        const bool controla =
            m_producto ? m_producto->entero("controla_stock") != 0 : v.entero("controla_stock") != 0;
        const bool alerta =
            m_producto ? m_producto->entero("alerta_stock", 1) != 0 : v.entero("alerta_stock", 1) != 0;
        const int i = m_minimo->findText(
            q(catalogo_comun::opcion_de_stock(controla, alerta, v.entero_opt("stock_minimo"))));
        // findText() gives -1 when the option isn't in the list; index 0 is used then, so the box
        // is never left without a selection.
        m_minimo->setCurrentIndex(std::max(i, 0));
    } else {
        m_minimo->setCurrentText(QString::fromUtf8(catalogo_comun::TEXTO_OMITIR_STOCK));
    }
    proponer_area();
    // The signal isn't connected yet while loading, so the stock field and the notice are brought
    // in line with the chosen option by hand.
    al_cambiar_minimo();
}

// Selects a station for the category in the box. A remembered station comes first, then the one
// called "bar" if the category is one of the bar's; when neither applies, the selection stays as
// it is.
void FormularioProducto::proponer_area()
{
    const std::string texto = m_categoria->currentText().toStdString();
    std::optional<std::int64_t> area;
    // A remembered station that is missing from the list is dropped. That lets the bar rule below
    // have its turn and keeps setCurrentIndex() from getting -1, which would clear the selection.
    if (const auto recordada = m_db.area_de_categoria(texto);
        recordada && m_area->findData(QVariant::fromValue<qlonglong>(*recordada)) >= 0) {
        area = recordada;
    }
    if (!area &&
        std::find(catalogo_comun::CATEGORIAS_DEL_BAR.begin(), catalogo_comun::CATEGORIAS_DEL_BAR.end(),
                  texto) != catalogo_comun::CATEGORIAS_DEL_BAR.end()) {
        // Starts at 1 to skip the entry that stands for no station. Case and outer spaces are
        // ignored, so " Bar " matches as well.
        for (int i = 1; i < m_area->count(); ++i) {
            if (m_area->itemText(i).trimmed().toLower() == QStringLiteral("bar")) {
                m_area->setCurrentIndex(i);
                return;
            }
        }
    }
    if (area) {
        m_area->setCurrentIndex(m_area->findData(QVariant::fromValue<qlonglong>(*area)));
    }
}

void FormularioProducto::al_cambiar_minimo()
{
    const QString opcion = m_minimo->currentText();
    // Disabling the field leaves its number in place, so going back to another option shows it
    // again. What gets stored is decided in escribir().
    m_stock->setEnabled(opcion != QString::fromUtf8(catalogo_comun::TEXTO_OMITIR_STOCK));
    if (opcion == QString::fromUtf8(catalogo_comun::TEXTO_OMITIR_STOCK)) {
        m_aviso->setText(
            QStringLiteral("Sin cuenta de piezas: se vende siempre y no se descuenta nada al vender."));
    } else if (opcion == QString::fromUtf8(catalogo_comun::TEXTO_OMITIR_ALERTAS)) {
        m_aviso->setText(QStringLiteral("Se le sigue llevando la cuenta y se bloquea al llegar a cero; solo "
                                        "deja de avisar cuando está bajo."));
    } else {
        m_aviso->clear();
    }
}

// Turns the typed text into the category name to store, creating the category if the user agrees.
// An empty result tells _guardar() to stop with the form still open.
std::optional<std::string> FormularioProducto::resolver_categoria(const std::string& tecleada)
{
    // Looked up first so that another spelling of a known category returns the existing name
    // instead of creating a second one.
    if (auto igual =
            catalogo_comun::categoria_equivalente(tecleada, catalogo_comun::categorias_disponibles(m_db))) {
        return igual;
    }
    const QString nombre_visto = q(recortar(tecleada));
    if (!messagebox::askyesno(
            QStringLiteral("Categoría nueva"),
            QStringLiteral("«%1» no está en la lista.\n\n¿La agrego para los próximos productos?")
                .arg(nombre_visto),
            this)) {
        return std::nullopt;
    }
    std::string nombre;
    try {
        const std::vector<std::string> fabrica(catalogo_comun::OPCIONES_CATEGORIA.begin(),
                                               catalogo_comun::OPCIONES_CATEGORIA.end());
        // The name returned here, not the typed text, is used from now on, since it is the one the
        // station and the product must refer to. Later steps don't take the category back if the
        // save is then cancelled or fails.
        nombre = m_db.agregar_categoria_propia(tecleada, fabrica);
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo crear"), errores::texto_de(e), this);
        return std::nullopt;
    }
    DialogoAreaDeCategoria pregunta(this, q(nombre), m_db.listar_areas(true));
    pregunta.exec();
    if (pregunta.resultado()) {
        m_db.recordar_area_de_categoria(nombre, pregunta.resultado());
    }
    llenar_categorias();
    m_categoria->setEditText(q(nombre));
    // Called directly because setEditText() emits nothing when the text is already the same.
    // Someone who typed the name exactly as stored would otherwise not see the station just
    // chosen.
    proponer_area();
    return nombre;
}

void FormularioProducto::_guardar()
{
    // A second Enter while saving, or after, writes nothing more.
    if (m_guardando || m_guardado) {
        return;
    }
    // Puts the flag back to false on each way out, including the early returns and an exception,
    // so the user can correct a field and try again. After a successful save it is m_guardado that
    // keeps blocking.
    QScopedValueRollback<bool> en_curso(m_guardando, true);

    const std::string nombre = recortar(m_nombre->text().toStdString());
    if (nombre.empty()) {
        messagebox::showwarning(QStringLiteral("Falta un dato"),
                                QStringLiteral("El nombre del producto es obligatorio."), this);
        return;
    }
    const std::string tecleada = m_categoria->currentText().toStdString();
    if (recortar(tecleada).empty()) {
        messagebox::showwarning(QStringLiteral("Falta un dato"),
                                QStringLiteral("La categoría es obligatoria."), this);
        return;
    }
    // Checked before the category is resolved, like the name, so a form with a missing field is
    // turned down without creating a category.
    if (!m_area->currentData().isValid()) {
        messagebox::showwarning(
            QStringLiteral("Falta un dato"),
            QStringLiteral("Elige dónde se prepara. Sin eso, su comanda no le llega ni a la "
                           "cocina ni al bar, y nadie lo prepararía nunca."),
            this);
        return;
    }
    // An option text that isn't recognised gives no value, and a default-made AjusteDeStock is
    // used instead.
    const auto ajuste = catalogo_comun::ajuste_de_stock(m_minimo->currentText().toStdString())
                            .value_or(catalogo_comun::AjusteDeStock{});
    const auto categoria = resolver_categoria(tecleada);
    if (!categoria) {
        return;
    }
    if (m_categoria->currentText() != q(*categoria)) {
        m_categoria->setEditText(q(*categoria)); // the proposal follows the text
    }
    // Read only now because resolver_categoria() and the text change above can move the selection
    // through proponer_area(). The id stored is that of the station shown at this point.
    const std::int64_t area_id = m_area->currentData().toLongLong();
    if (m_confirmar && !messagebox::askyesno(
                           QStringLiteral("Confirmar"),
                           QStringLiteral("¿Guardar los cambios del producto '%1'?").arg(q(nombre)), this)) {
        return;
    }
    try {
        escribir(nombre, *categoria, area_id, ajuste);
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("Error de validación"), errores::texto_de(e), this);
        return;
    } catch (const std::exception& e) {
        // A uniqueness failure is reported as a repeated barcode; other failures show their own
        // text.
        if (es_unico(e)) {
            messagebox::showerror(QStringLiteral("Error"),
                                  QStringLiteral("Ya existe un producto con ese código de barras."), this);
        } else {
            messagebox::showerror(QStringLiteral("Error"),
                                  QStringLiteral("No se pudo guardar: %1").arg(errores::texto_de(e)), this);
        }
        return;
    }
    // Set before accept() so that whoever opened the form already reads guardado() as true when it
    // closes.
    m_guardado = true;
    accept();
}

void FormularioProducto::escribir(const std::string& nombre, const std::string& categoria,
                                  std::optional<std::int64_t> area_id,
                                  const catalogo_comun::AjusteDeStock& ajuste)
{
    // A blank description is stored as empty text, while a blank presentation or code becomes
    // null. For the code that matters: SQLite doesn't treat nulls as equal in a UNIQUE column, so
    // several products can go without a barcode, whereas two empty texts would collide.
    const auto descripcion = recortar(m_descripcion->text().toStdString());
    const auto presentacion = nulo_si_vacio(recortar(m_presentacion->text().toStdString()));
    const auto codigo = nulo_si_vacio(recortar(m_codigo->text().toStdString()));
    // The option outranks the field. If 12 is still written there but the option doesn't keep
    // stock, 0 is stored.
    const std::int64_t stock = ajuste.conserva_stock ? m_stock->value() : 0;
    const std::int64_t minimo = ajuste.stock_minimo;
    std::optional<std::int64_t> proveedor_id;
    if (m_proveedor->currentData().isValid()) {
        proveedor_id = m_proveedor->currentData().toLongLong();
    }
    if (m_producto) {
        const auto& p = *m_producto;
        CambiosProducto c;
        c.nombre = nombre;
        c.descripcion = descripcion;
        c.categoria = categoria;
        c.precio_costo = m_costo->value();
        c.precio_venta = m_venta->value();
        // The form has no field for this text, the product type or the two keys below, so they are
        // passed back as loaded; left out, they would reach the database call empty.
        c.proveedor = p.texto_opt("proveedor");
        c.tipo_producto = p.texto_opt("tipo_producto");
        c.proveedor_id = proveedor_id;
        c.clave_prod_serv = p.texto_opt("clave_prod_serv");
        c.clave_unidad = p.texto_opt("clave_unidad");
        c.area_id = area_id;
        c.controla_stock = ajuste.controla_stock;
        c.alerta_stock = ajuste.alerta_stock;
        m_db.editar_producto(p.entero("id"), c, usuario());
        if (m_variante) {
            // No own prices: the presentation sells at the product's prices shown here.
            m_db.editar_variante(m_variante->entero("id"), presentacion, codigo, stock, minimo, std::nullopt,
                                 std::nullopt, usuario());
        }
        return;
    }
    DatosProducto d;
    d.nombre = nombre;
    d.descripcion = descripcion;
    d.categoria = categoria;
    d.precio_costo = m_costo->value();
    d.precio_venta = m_venta->value();
    d.proveedor = std::string();
    d.proveedor_id = proveedor_id;
    d.area_id = area_id;
    d.controla_stock = ajuste.controla_stock;
    d.alerta_stock = ajuste.alerta_stock;
    // A new product is created with exactly one variant, even when the presentation is blank,
    // because the code and the stock belong to the variant and not to the product.
    VarianteNueva v;
    v.presentacion = presentacion;
    v.codigo = codigo;
    v.stock = stock;
    v.stock_minimo = minimo;
    m_db.agregar_producto_con_variantes_completo(d, {v});
}

} // namespace velmora
