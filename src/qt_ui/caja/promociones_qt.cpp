/*
 * Lists the stored promotions and, for whoever may manage them, offers a form to create one and a
 * button to remove one. refrescar reads the rows into the table model, the small text functions
 * turn them into cells, and promo_elegida brings the selected row back. The form keeps its choices
 * as combo positions and item data: _mostrar_lo_que_pide shows what the chosen scope needs, and
 * _crear turns the choices into the store's codes for a product promotion or a day promotion. A
 * price change first goes through a modal dialog that hands back a price or nothing. After a
 * successful write the list and the categories are read again and the owner's callback runs.
 */
#include "qt_ui/caja/promociones_qt.h"

#include "datos/catalogo_comun.h"
#include "datos/database.h"
#include "datos/reloj.h"
#include "documentos/reporte.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/formularios_qt.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace velmora {

namespace {

// Kind choices, by position.
constexpr int TIPO_2X1 = 0;
constexpr int TIPO_3X2 = 1;
// Also the last kind a day promotion can have: _crear clamps to this position before it indexes
// its three-entry table of codes.
constexpr int TIPO_PORCENTAJE = 2;
// Offered for the product scope alone; _mostrar_lo_que_pide disables this entry for the other
// scopes.
constexpr int TIPO_CAMBIO_DE_PRECIO = 3;
// First products of the search; one entry per product.
constexpr std::size_t FILAS_DE_BUSQUEDA = 40;

// Raises just the first letter and leaves the rest as it came; an empty text is returned
// unchanged, since there is no character 0 to touch.
QString con_mayuscula(const std::string& texto)
{
    QString t = QString::fromStdString(texto);
    if (!t.isEmpty()) {
        t[0] = t[0].toUpper();
    }
    return t;
}

// Having a product id is not enough: a PORCENTAJE_DIA row may carry one as its scope, and it is
// still described by the day promotion's scope text.
bool es_de_producto(const Fila& p)
{
    return !p.es_nulo("producto_id") && p.texto("tipo") != "PORCENTAJE_DIA";
}

QString texto_tipo(const Fila& p)
{
    const std::string tipo = p.texto("tipo");
    if (tipo == "PORCENTAJE_DIA" || tipo == "PORCENTAJE_PRODUCTO") {
        // The percentage is shown without decimals, so a stored 15.0 reads "15% de descuento".
        return QString::asprintf("%.0f", p.real("porcentaje")) + QStringLiteral("% de descuento");
    }
    if (tipo == "PRECIO_ESPECIAL") {
        return QStringLiteral("Cambio de precio (%1)").arg(_dinero(p.real("precio_especial")));
    }
    if (tipo == "2X1") {
        return QStringLiteral("2x1");
    }
    if (tipo == "3X2") {
        return QStringLiteral("3x2");
    }
    // A kind with no wording here shows its stored code, so the row is still recognisable in the
    // list.
    return QString::fromStdString(tipo);
}

QString texto_aplica_a(const Fila& p)
{
    if (es_de_producto(p)) {
        const QString nombre = texto_de(p, "nombre_producto");
        // A product promotion whose row brings no product name shows a dash instead of an empty
        // cell.
        return nombre.isEmpty() ? QStringLiteral("—") : nombre;
    }
    return con_mayuscula(Database::texto_alcance_promocion_dia(
        p.texto_opt("alcance"), p.texto_opt("alcance_categoria"), p.texto_opt("nombre_producto")));
}

QString texto_dias(const Fila& p)
{
    return con_mayuscula(Database::texto_de_dias(p.texto_opt("dias_semana")));
}

QLabel* en_negritas(const QString& texto, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    QFont letra = l->font();
    letra.setBold(true);
    letra.setPointSize(estilos_qt::PT_MEDIANA);
    // The weight and size are set on the font and again in the label's own style sheet, because in
    // Qt a style sheet that applies to a widget takes precedence over setFont.
    l->setFont(letra);
    l->setStyleSheet(QStringLiteral("font-weight: bold; font-size: %1pt; background: transparent;")
                         .arg(estilos_qt::PT_MEDIANA));
    return l;
}

} // namespace

// ---- price change ----

DialogoCambioDePrecio::DialogoCambioDePrecio(QWidget* padre, const QString& nombre, double precio_actual,
                                             std::optional<double> costo)
    : Dialogo(padre, QStringLiteral("Cambio de precio"), QStringLiteral("🏷️"))
    , m_actual(precio_actual)
    , m_costo(costo)
{
    setMinimumWidth(460);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo();
    cuerpo->addWidget(en_negritas(nombre, this));

    auto* precios = new QHBoxLayout;
    auto* izquierda = new QVBoxLayout;
    auto* ahora = new QLabel(QStringLiteral("Precio de ahora"), this);
    ahora->setObjectName(QStringLiteral("etiqueta"));
    izquierda->addWidget(ahora);
    izquierda->addWidget(en_negritas(_dinero(precio_actual), this));
    // The cost is optional. Without it this line is left out and _recalcular has no loss to warn
    // about.
    if (m_costo) {
        auto* c = new QLabel(QStringLiteral("Costo: %1").arg(_dinero(*m_costo)), this);
        c->setObjectName(QStringLiteral("ayuda"));
        izquierda->addWidget(c);
    }
    izquierda->addStretch(1);
    precios->addLayout(izquierda, 1);

    m_precio = campos_qt::campo_de_importe(this);
    // Starts at today's price and is set before the signal is connected, so the notice is first
    // written by the explicit _recalcular call below, once its label exists.
    m_precio->setValue(precio_actual);
    precios->addWidget(formularios::con_etiqueta(QStringLiteral("Precio de la promoción *"), m_precio, this),
                       1);
    cuerpo->addLayout(precios);

    m_aviso = new QLabel(this);
    m_aviso->setWordWrap(true);
    cuerpo->addWidget(m_aviso);
    connect(m_precio, &QDoubleSpinBox::valueChanged, this, [this] { _recalcular(); });
    _recalcular();

    cuerpo->addSpacing(12);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_usar = _boton(QStringLiteral("Usar este precio"), estilos_qt::EXITO,
                    errores::protegida([this] { _usar(); }));
    botones->addWidget(m_usar);
    botones->addWidget(_boton(
        QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON)));
    cuerpo->addLayout(botones);
    formularios::sin_botones_por_omision(this);
    m_precio->setFocus();
    // With the whole amount selected, the first key typed replaces the old price.
    m_precio->selectAll();
    terminar();
}

// Picks one notice, and the order of the cases matters: a loss is tested first, so a price that is
// above today's but still under the cost gets the loss warning. With a cost of 30 and a price
// today of 50, entering 25 warns of losing 5 on each one, 40 says it drops 10 per piece, and 60
// warns that it is dearer. The notice never blocks; _usar decides what is accepted.
void DialogoCambioDePrecio::_recalcular()
{
    const double nuevo = m_precio->value();
    QString aviso;
    // Zero is kept out of the loss warning because it counts as a price not yet written, which
    // _usar turns away.
    if (m_costo && nuevo > 0 && nuevo < *m_costo) {
        aviso = QStringLiteral("⚠ Queda por DEBAJO del costo (%1): cada uno que vendas pierde %2.")
                    .arg(_dinero(*m_costo), _dinero(*m_costo - nuevo));
    } else if (nuevo > m_actual) {
        aviso = QStringLiteral(
            "⚠ Es MÁS CARO que el precio de ahora. Se va a cobrar así mientras corra la promoción.");
    } else if (nuevo == m_actual) {
        aviso = QStringLiteral("Es el mismo precio de ahora: no cambiaría nada.");
    } else {
        aviso = QStringLiteral("Baja %1 por pieza.").arg(_dinero(m_actual - nuevo));
    }
    m_aviso->setText(aviso);
    // Red only for what deserves a second look; the rest reads as a plain note.
    const bool alerta = aviso.startsWith(QStringLiteral("⚠"));
    // The colour follows the warning sign that opens the text, so a notice reworded without that
    // sign would lose its red.
    m_aviso->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;")
            .arg(QString::fromLatin1(alerta ? estilos_qt::PELIGRO : estilos_qt::TEXTO_TENUE)));
}

// Accepts whatever is above zero, even a price under the cost or above today's. The result is
// filled just before the dialog is accepted; on Cancel it stays empty, and _crear reads that
// instead of the return value of exec.
void DialogoCambioDePrecio::_usar()
{
    const double nuevo = m_precio->value();
    if (nuevo <= 0) {
        messagebox::showwarning(QStringLiteral("Aviso"), QStringLiteral("Escribe el precio nuevo."), this);
        return;
    }
    resultado = nuevo;
    accept();
}

// ---- the screen ----

TabPromociones::TabPromociones(Database& db, EmpleadoGetter empleado_getter, bool oscuro,
                               bool puede_gestionar, std::function<void()> on_cambio, QWidget* padre)
    : Pantalla(db, std::move(empleado_getter), oscuro, padre)
    , m_puede_gestionar(puede_gestionar)
    , m_on_cambio(std::move(on_cambio))
{
    // Styled before its children come, so each is styled once as it is made.
    setStyleSheet(estilos_qt::hoja(oscuro));
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    auto* encabezado = new QLabel(QStringLiteral("🏷  Promociones"), this);
    encabezado->setObjectName(QStringLiteral("encabezado"));
    capa->addWidget(encabezado);

    auto* cuerpo = new QWidget(this);
    auto* capa_cuerpo = new QVBoxLayout(cuerpo);
    capa_cuerpo->setContentsMargins(20, 16, 20, 16);
    capa_cuerpo->setSpacing(10);
    capa->addWidget(cuerpo, 1);

    // Without the permission the form's widgets are never built and their pointers stay null,
    // which is why _alcance, _cargar_categorias and refrescar check theirs before use.
    if (m_puede_gestionar) {
        _armar_caja(capa_cuerpo);
    }

    m_modelo = new ModeloTabla(
        {Columna(
             QStringLiteral("Tipo"), [](const Fila& p) { return QVariant(texto_tipo(p)); }, 200,
             [](const Fila& p) { return QVariant(texto_de(p, "tipo")); }, true),
         Columna(
             QStringLiteral("Aplica a"), [](const Fila& p) { return QVariant(texto_aplica_a(p)); }, 520),
         Columna(
             QStringLiteral("Días"), [](const Fila& p) { return QVariant(texto_dias(p)); }, 240),
         Columna(
             QStringLiteral("Vence"),
             [](const Fila& p) {
                 const QString fin = texto_de(p, "fecha_fin");
                 return QVariant(fin.isEmpty() ? QString::fromUtf8(SIN_VENCIMIENTO) : fin);
             },
             180, {}, true)},
        {}, {}, {}, this);
    // The table shows the proxy, not the model itself, so a row number on screen can differ from
    // the model's. Selection code has to map between the two, as promo_elegida and refrescar do.
    std::tie(m_tabla, m_proxy) = armar_tabla(m_modelo);
    capa_cuerpo->addWidget(m_tabla, 1);

    auto* pie = new QHBoxLayout;
    m_pie = new QLabel(cuerpo);
    m_pie->setObjectName(QStringLiteral("etiqueta"));
    pie->addWidget(m_pie, 1);
    if (m_puede_gestionar) {
        m_quitar = boton_pintado(QStringLiteral("Quitar promoción"), estilos_qt::PELIGRO,
                                 errores::protegida([this] { _quitar(); }), QStringLiteral("white"),
                                 std::nullopt, cuerpo);
        pie->addWidget(m_quitar);
        // Ties the remove button to the selection, so it can be pressed only while a promotion is
        // chosen. The connection needs the selection model of the finished table, hence its place
        // after armar_tabla.
        connect(m_tabla->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { m_quitar->setEnabled(promo_elegida().has_value()); });
    }
    capa_cuerpo->addLayout(pie);

    if (m_puede_gestionar) {
        _cargar_categorias();
        // The form's signals are connected after its combos are filled, so nothing has set the
        // first visibility yet; this call does it.
        _mostrar_lo_que_pide();
    }
    // Comes last because it writes to the table, the footer and the remove button, which must all
    // exist by then.
    refrescar();
}

// Builds the form, with every field present from the start; choosing a scope or a kind later hides
// or shows fields but does not create them.
void TabPromociones::_armar_caja(QVBoxLayout* capa)
{
    m_caja = new QGroupBox(QStringLiteral("Nueva promoción"), this);
    auto* caja = new QVBoxLayout(m_caja);

    auto* fila_alcance = new QHBoxLayout;
    auto* aplica = new QLabel(QStringLiteral("Aplica a:"), m_caja);
    aplica->setObjectName(QStringLiteral("etiqueta"));
    fila_alcance->addWidget(aplica);
    m_alcance = new QComboBox(m_caja);
    for (const auto& a : ALCANCES) {
        // The store's code travels as item data and the label is only for reading. Entries must
        // stay in the order of ALCANCES, since the help text is looked up by the combo's position.
        m_alcance->addItem(QString::fromUtf8(a.etiqueta), QString::fromLatin1(a.codigo));
    }
    fila_alcance->addWidget(m_alcance);
    fila_alcance->addStretch(1);
    caja->addLayout(fila_alcance);

    m_ayuda = new QLabel(m_caja);
    m_ayuda->setObjectName(QStringLiteral("ayuda"));
    m_ayuda->setWordWrap(true);
    caja->addWidget(m_ayuda);

    m_busqueda = new QLineEdit(m_caja);
    m_busqueda->setPlaceholderText(QStringLiteral("Buscar producto…"));
    caja->addWidget(m_busqueda);
    m_producto = new QComboBox(m_caja);
    m_producto->view()->setAlternatingRowColors(true);
    caja->addWidget(m_producto);
    m_categoria = new QComboBox(m_caja);
    caja->addWidget(m_categoria);
    for (QWidget* w : {static_cast<QWidget*>(m_busqueda), static_cast<QWidget*>(m_producto),
                       static_cast<QWidget*>(m_categoria)}) {
        w->setMaximumWidth(520);
    }

    auto* fila_tipo = new QHBoxLayout;
    m_tipo = new QComboBox(m_caja);
    // The order is a contract: it must match the TIPO_ positions above and both TIPOS tables in
    // _crear. Moving an entry here alone would store a different kind from the one shown.
    m_tipo->addItems({QStringLiteral("2x1"), QStringLiteral("3x2"), QStringLiteral("Porcentaje"),
                      QStringLiteral("Cambio de precio")});
    m_porcentaje = new QComboBox(m_caja);
    for (const int p : Database::PORCENTAJES_DESCUENTO) {
        // The number goes in as item data, so _crear reads 15 and does not have to parse "15%".
        m_porcentaje->addItem(QStringLiteral("%1%").arg(p), p);
    }
    m_duracion = new QComboBox(m_caja);
    // Zero days stands for no expiry; _crear turns it into an empty duration.
    m_duracion->addItem(QString::fromUtf8(SIN_VENCIMIENTO), 0);
    for (const int d : Database::DURACIONES_PROMOCION_DIAS) {
        m_duracion->addItem(QStringLiteral("%1 días").arg(d), d);
    }
    fila_tipo->addWidget(m_tipo);
    fila_tipo->addWidget(m_porcentaje);
    fila_tipo->addWidget(m_duracion);
    fila_tipo->addStretch(1);
    caja->addLayout(fila_tipo);

    auto* fila_dias = new QHBoxLayout;
    auto* dias = new QLabel(QStringLiteral("Días:"), m_caja);
    dias->setObjectName(QStringLiteral("etiqueta"));
    fila_dias->addWidget(dias);
    for (std::size_t i = 0; i < m_dias.size(); ++i) {
        // The box's place in the array is the day number that _crear stores. The name is cut after
        // decoding, so an accented letter counts as one character and is not split.
        m_dias[i] = new QCheckBox(QString::fromUtf8(DIAS_SEMANA[i]).left(3), m_caja);
        fila_dias->addWidget(m_dias[i]);
    }
    auto* pista = new QLabel(QStringLiteral("(ninguno = todos)"), m_caja);
    pista->setObjectName(QStringLiteral("ayuda"));
    fila_dias->addWidget(pista);
    fila_dias->addStretch(1);
    caja->addLayout(fila_dias);

    auto* fila_crear = new QHBoxLayout;
    m_crear = boton_pintado(QStringLiteral("Crear promoción"), estilos_qt::EXITO,
                            errores::protegida([this] { _crear(); }), QStringLiteral("white"), std::nullopt,
                            m_caja);
    fila_crear->addWidget(m_crear);
    fila_crear->addStretch(1);
    caja->addLayout(fila_crear);
    capa->addWidget(m_caja);

    // Connected after the combos are filled: adding the first item to an empty combo already emits
    // currentIndexChanged, which would run _mostrar_lo_que_pide on a half-built form.
    connect(m_alcance, &QComboBox::currentIndexChanged, this, [this] { _mostrar_lo_que_pide(); });
    connect(m_tipo, &QComboBox::currentIndexChanged, this, [this] { _mostrar_lo_que_pide(); });
    connect(m_busqueda, &QLineEdit::textChanged, this,
            errores::protegida([this](const QString& texto) { _buscar_producto(texto); }));
}

// Gives the code of the chosen scope, or an empty text when there is no form.
QString TabPromociones::_alcance() const
{
    return m_alcance ? m_alcance->currentData().toString() : QString();
}

void TabPromociones::_mostrar_lo_que_pide()
{
    const QString alcance = _alcance();
    // A combo without a selection reports -1; the clamp keeps it from indexing before the start of
    // ALCANCES.
    const int i = std::max(0, m_alcance->currentIndex());
    m_ayuda->setText(QString::fromUtf8(ALCANCES[static_cast<std::size_t>(i)].ayuda));
    const bool producto = alcance == QLatin1String("PRODUCTO");
    const bool todos = alcance == QLatin1String("TODOS");
    m_busqueda->setVisible(producto);
    m_producto->setVisible(producto);
    m_categoria->setVisible(alcance == QLatin1String("CATEGORIA"));
    m_tipo->setVisible(!todos);
    // A QComboBox uses a QStandardItemModel unless given another model, and that is what lets a
    // single entry be greyed out while the positions of the others stay the same.
    if (auto* opciones = qobject_cast<QStandardItemModel*>(m_tipo->model())) {
        opciones->item(TIPO_CAMBIO_DE_PRECIO)->setEnabled(producto);
    }
    if (!producto && m_tipo->currentIndex() == TIPO_CAMBIO_DE_PRECIO) {
        // A price change cannot stay chosen once the scope is not a product. The change of index
        // emits the signal and runs this method again from the top, so that inner run has already
        // set the percentage field and this one can stop.
        m_tipo->setCurrentIndex(TIPO_2X1); // comes back here through the signal
        return;
    }
    m_porcentaje->setVisible(todos || m_tipo->currentIndex() == TIPO_PORCENTAJE);
}

void TabPromociones::_buscar_producto(const QString& texto)
{
    // Cleared before anything else, so an empty search, a failed read or no match leaves no
    // earlier product selected; _crear then asks for one.
    m_producto->clear();
    const std::string buscado = texto.trimmed().toStdString();
    if (buscado.empty()) {
        return;
    }
    Filas filas;
    try {
        filas = db().buscar_variantes(buscado, true, std::nullopt, {}, static_cast<int>(FILAS_DE_BUSQUEDA));
    } catch (const ErrorDelAlmacen& e) {
        errores::avisar_lectura_fallida(this, QStringLiteral("Promociones"), QStringLiteral("los productos"),
                                        e);
        return;
    }
    std::set<std::int64_t> vistos;
    const std::size_t n = std::min(filas.size(), FILAS_DE_BUSQUEDA);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t producto = filas[i].entero("producto_id");
        // The search returns variants, while a promotion belongs to the product. The set lets each
        // product in once, at its first appearance: rows for products 7, 7 and 9 give two entries.
        if (vistos.insert(producto).second) {
            m_producto->addItem(texto_de(filas[i], "nombre_producto"), static_cast<qlonglong>(producto));
        }
    }
    if (m_producto->count() > 0) {
        m_producto->setCurrentIndex(0);
    }
}

// Refills the categories and restores the earlier choice by its text, since positions may have
// shifted. The combo is emptied only after the read succeeds.
void TabPromociones::_cargar_categorias()
{
    if (!m_categoria) {
        return;
    }
    const QString antes = m_categoria->currentText();
    std::vector<std::string> categorias;
    try {
        categorias = catalogo_comun::categorias_disponibles(db());
    } catch (const ErrorDelAlmacen& e) {
        errores::avisar_lectura_fallida(this, QStringLiteral("Promociones"), QStringLiteral("las categorías"),
                                        e);
        return; // the choice keeps what it offered
    }
    m_categoria->clear();
    for (const auto& c : categorias) {
        m_categoria->addItem(QString::fromStdString(c));
    }
    const int i = m_categoria->findText(antes);
    // If the earlier category is gone, findText gives -1 and the combo stays on the entry it took
    // when refilled.
    if (i >= 0) {
        m_categoria->setCurrentIndex(i);
    }
}

// Reads the promotions, replaces the rows and selects again the promotion that was chosen. The
// read comes first, so a failure changes nothing on screen.
void TabPromociones::refrescar()
{
    Filas promociones;
    try {
        promociones = db().listar_promociones();
    } catch (const ErrorDelAlmacen& e) {
        errores::avisar_lectura_fallida(this, QStringLiteral("Promociones"),
                                        QStringLiteral("las promociones"), e);
        return; // the list shown stays as it was
    }
    // The id is noted before the model gets its new rows, because a row number would mean another
    // promotion after the change.
    std::optional<std::int64_t> elegida;
    if (const auto p = promo_elegida()) {
        elegida = p->entero("id");
    }
    // The total and today's count are taken while this list still holds the rows; they are moved
    // into the model just below.
    const std::size_t total = promociones.size();
    // Today's count from the rows just read, by the store's own rule: no second read.
    const QDateTime ahora = reloj::ahora();
    const auto hoy = std::count_if(promociones.begin(), promociones.end(),
                                   [&](const Fila& p) { return Database::_corre_hoy(p, ahora); });
    m_modelo->poner(std::move(promociones));
    m_pie->setText(QStringLiteral("%1 promoción(es) · %2 corren hoy").arg(total).arg(hoy));

    // Drops both the selection and the current cell, so that a promotion no longer listed does not
    // leave its old position marked.
    m_tabla->clearSelection();
    m_tabla->setCurrentIndex(QModelIndex());
    if (elegida) {
        const auto& filas = m_modelo->filas();
        for (std::size_t i = 0; i < filas.size(); ++i) {
            if (filas[i].entero("id") == *elegida) {
                // The index found is the model's; the table selects by the proxy's row, so it is
                // mapped first.
                m_tabla->selectRow(m_proxy->mapFromSource(m_modelo->index(static_cast<int>(i), 0)).row());
                break;
            }
        }
    }
    if (m_quitar) {
        // Set directly as well, so the button is right whether or not replacing the rows emitted
        // selectionChanged.
        m_quitar->setEnabled(promo_elegida().has_value());
    }
}

// Empty when nothing is selected. Otherwise the first selected row is mapped from the proxy back
// to the model, so the promotion returned is the one seen, whatever the order on screen.
std::optional<FilaPromocion> TabPromociones::promo_elegida() const
{
    const auto filas = m_tabla->selectionModel()->selectedRows();
    if (filas.isEmpty()) {
        return std::nullopt;
    }
    return m_modelo->fila(m_proxy->mapToSource(filas.first()).row());
}

void TabPromociones::_avisar_cambio()
{
    // The callback is optional, and calling an empty std::function throws.
    if (m_on_cambio) {
        m_on_cambio();
    }
}

// Gathers the form, asks for the price when the kind needs one, writes the promotion and then
// refreshes. Each check that fails returns before the write and leaves the form as it was, so the
// user can correct it and press again.
void TabPromociones::_crear()
{
    if (!m_puede_gestionar || m_creando) {
        return;
    }
    // The dialogs opened below run their own event loop, so this method could be entered again
    // while one is up; the flag turns that second call away. The rollback restores it on every way
    // out, exceptions included.
    QScopedValueRollback<bool> en_curso(m_creando, true);
    const QString alcance = _alcance();
    const int tipo = alcance == QLatin1String("TODOS") ? TIPO_PORCENTAJE : m_tipo->currentIndex();
    const std::optional<double> porcentaje =
        tipo == TIPO_PORCENTAJE ? std::optional<double>(m_porcentaje->currentData().toInt()) : std::nullopt;
    std::vector<int> dias;
    for (std::size_t i = 0; i < m_dias.size(); ++i) {
        if (m_dias[i]->isChecked()) {
            // Days are stored by position from 0: ticking the first and third boxes gives {0, 2}.
            // No box ticked gives an empty list, which the form's hint describes as all days.
            dias.push_back(static_cast<int>(i));
        }
    }
    const int n_dias = m_duracion->currentData().toInt();
    const std::optional<int> duracion = n_dias > 0 ? std::optional<int>(n_dias) : std::nullopt;
    const QString aviso = QStringLiteral("Aviso");
    const QString sin_producto = QStringLiteral("Busca y elige un producto primero.");
    const bool de_producto = alcance == QLatin1String("PRODUCTO");
    // Empty when the product combo has no selection, so reading its data cannot pass off a 0 as a
    // product id.
    const std::optional<std::int64_t> producto_id =
        de_producto && m_producto->currentIndex() >= 0
            ? std::optional<std::int64_t>(m_producto->currentData().toLongLong())
            : std::nullopt;

    std::optional<double> precio;
    if (de_producto && tipo == TIPO_CAMBIO_DE_PRECIO) {
        if (!producto_id) {
            messagebox::showwarning(aviso, sin_producto, this);
            return;
        }
        // Read afresh from the store, since the combo holds just the name and the id while the
        // dialog needs the price and the cost. The product may also have gone since the search.
        const auto producto = db().obtener_producto(*producto_id);
        if (!producto) {
            messagebox::showwarning(QStringLiteral("No se encontró"),
                                    QStringLiteral("Ese producto ya no está."), this);
            return;
        }
        DialogoCambioDePrecio dialogo(this, QString::fromStdString(producto->texto("nombre")),
                                      producto->real("precio_venta"), producto->real_opt("precio_costo"));
        dialogo.exec();
        // The dialog was closed without a price, so nothing is created and no message is shown.
        if (!dialogo.resultado) {
            return;
        }
        precio = dialogo.resultado;
    }

    try {
        if (de_producto) {
            if (!producto_id) {
                messagebox::showwarning(aviso, sin_producto, this);
                return;
            }
            // Indexed by the kind's position, so its order must follow the TIPO_ constants.
            static constexpr std::array<const char*, 4> TIPOS{"2X1", "3X2", "PORCENTAJE_PRODUCTO",
                                                              "PRECIO_ESPECIAL"};
            NuevaPromocionProducto nueva;
            nueva.producto_id = *producto_id;
            nueva.tipo = TIPOS[static_cast<std::size_t>(tipo)];
            nueva.porcentaje = porcentaje;
            nueva.dias_duracion = duracion;
            nueva.dias_semana = dias;
            nueva.precio_especial = precio;
            db().agregar_promocion_producto(nueva, empleado());
        } else {
            const bool de_categoria = alcance == QLatin1String("CATEGORIA");
            if (de_categoria && m_categoria->currentIndex() < 0) {
                messagebox::showwarning(aviso, QStringLiteral("Elige una categoría."), this);
                return;
            }
            static constexpr std::array<const char*, 3> TIPOS{"2X1", "3X2", "PORCENTAJE_DIA"};
            NuevaPromocionDia nueva;
            nueva.porcentaje = porcentaje;
            nueva.alcance = alcance.toStdString();
            // This table has three entries and no price change; the clamp keeps position 3 from
            // reading past its end.
            nueva.tipo = TIPOS[static_cast<std::size_t>(std::min(tipo, TIPO_PORCENTAJE))];
            if (de_categoria) {
                nueva.alcance_categoria = m_categoria->currentText().toStdString();
            }
            nueva.dias_duracion = duracion;
            nueva.dias_semana = dias;
            db().agregar_promocion_dia(nueva, empleado());
        }
    } catch (const ErrorDeRegla& e) {
        // A rule the store refuses is explained here and the form keeps its values. Other
        // exceptions go on to the errores::protegida wrapper around the button's action.
        messagebox::showerror(QStringLiteral("No se pudo crear"), errores::texto_de(e), this);
        return;
    }
    messagebox::showinfo(
        QStringLiteral("Promoción agregada"),
        QStringLiteral("La promoción corre %1.")
            .arg(QString::fromStdString(Database::texto_de_dias(Database::dias_a_texto(dias)))),
        this);
    refrescar();
    _cargar_categorias();
    _avisar_cambio();
}

// Removes the selected promotion after a confirmation. The question names its kind and scope with
// the same texts as the table, so the user can match it to the row.
void TabPromociones::_quitar()
{
    const auto p = promo_elegida();
    if (!m_puede_gestionar || !p) {
        return;
    }
    const QString pregunta =
        QStringLiteral("¿Quitar esta promoción?\n\n%1 — %2\n\nLas ventas que ya se cobraron con "
                       "ella no cambian.")
            .arg(texto_tipo(*p), texto_aplica_a(*p));
    if (!messagebox::askyesno(QStringLiteral("Confirmar"), pregunta, this)) {
        return;
    }
    try {
        db().eliminar_promocion(p->entero("id"), empleado());
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo quitar"), errores::texto_de(e), this);
        return;
    }
    // Cleared before the refresh so that refrescar does not note the removed promotion's id and
    // look for it among the new rows.
    m_tabla->clearSelection();
    m_tabla->setCurrentIndex(QModelIndex());
    refrescar();
    _cargar_categorias();
    _avisar_cambio();
}

} // namespace velmora
