/*
 * Shows rows in tables that sort by raw values and share their width by weight. The view asks the
 * sorting proxy, the proxy asks ModeloTabla, and the model calls the column's functions for the
 * role requested; sorting reads the edit role and compares it with comparar_claves().
 * armar_tabla() joins the three, and a view index has to be mapped through the proxy before it can
 * pick a model row. Resizing, showing, and hiding a column all lead to repartir_ancho(), which
 * takes its widths from repartir().
 */
#include "qt_ui/kit/tablas_qt.h"

#include <QColor>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>

#include <charconv>
#include <cmath>
#include <numeric>
#include <string>
#include <string_view>

namespace velmora {

// Numbers keep a numeric type here, which is what lets clase_de() sort them as numbers and not as
// text.
QVariant valor_de(const Fila& fila, std::string_view campo)
{
    const Valor& v = fila[campo];
    if (const auto* e = std::get_if<std::int64_t>(&v)) {
        return QVariant::fromValue(static_cast<qlonglong>(*e));
    }
    if (const auto* r = std::get_if<double>(&v)) {
        return *r;
    }
    if (const auto* t = std::get_if<std::string>(&v)) {
        return QString::fromStdString(*t);
    }
    return {};
}

QString texto_de(const Fila& fila, std::string_view campo)
{
    return QString::fromStdString(fila.texto(campo));
}

// ---- ModeloTabla ----

ModeloTabla::ModeloTabla(std::vector<Columna> columnas, Filas filas, FuncionColor color_fila,
                         FuncionColor fondo_fila, QObject* padre)
    : QAbstractTableModel(padre)
    , m_columnas(std::move(columnas))
    , m_filas(std::move(filas))
    , m_color_fila(std::move(color_fila))
    , m_fondo_fila(std::move(fondo_fila))
{
}

void ModeloTabla::poner(Filas filas)
{
    // The rows change only between these two calls, so the views drop their old indexes; selection
    // and current row are lost and the caller has to restore them.
    beginResetModel();
    m_filas = std::move(filas);
    endResetModel();
}

// Returns a copy, which outlives the next poner(). The range check also takes the row -1 of an
// invalid index, so callers can pass a mapped row on untested.
std::optional<Fila> ModeloTabla::fila(int n) const
{
    if (n < 0 || n >= static_cast<int>(m_filas.size())) {
        return std::nullopt;
    }
    return m_filas[static_cast<std::size_t>(n)];
}

int ModeloTabla::rowCount(const QModelIndex& padre) const
{
    // A valid parent is a cell, and cells in a flat table have no children.
    return padre.isValid() ? 0 : static_cast<int>(m_filas.size());
}

int ModeloTabla::columnCount(const QModelIndex& padre) const
{
    return padre.isValid() ? 0 : static_cast<int>(m_columnas.size());
}

namespace {

QVariant alineacion(bool centrada)
{
    return QVariant::fromValue(centrada ? Qt::Alignment(Qt::AlignCenter)
                                        : (Qt::AlignLeft | Qt::AlignVCenter));
}

QVariant color_o_nada(const QString& color)
{
    // An empty value lets the view use its usual colour.
    if (color.isEmpty()) {
        return {};
    }
    return QColor(color);
}

} // namespace

QVariant ModeloTabla::data(const QModelIndex& indice, int rol) const
{
    if (!indice.isValid() || indice.row() >= rowCount() || indice.column() >= columnCount()) {
        return {};
    }
    const Fila& f = m_filas[static_cast<std::size_t>(indice.row())];
    const Columna& c = m_columnas[static_cast<std::size_t>(indice.column())];
    switch (rol) {
    case Qt::DisplayRole:
        return c.dibujar ? c.dibujar(f) : QVariant();
    case Qt::EditRole:
        // Without ordenar the shown value is the key, so a column that draws numbers as text puts
        // "10" before "9".
        if (c.ordenar) {
            return c.ordenar(f);
        }
        return c.dibujar ? c.dibujar(f) : QVariant();
    case Qt::ForegroundRole:
        if (c.color) {
            return color_o_nada(c.color(f));
        }
        return m_color_fila ? color_o_nada(m_color_fila(f)) : QVariant();
    case Qt::BackgroundRole:
        return m_fondo_fila ? color_o_nada(m_fondo_fila(f)) : QVariant();
    case Qt::TextAlignmentRole:
        return alineacion(c.centrada);
    default:
        return {};
    }
}

QVariant ModeloTabla::headerData(int seccion, Qt::Orientation orientacion, int rol) const
{
    if (orientacion != Qt::Horizontal || seccion < 0 || seccion >= columnCount()) {
        return {};
    }
    const Columna& c = m_columnas[static_cast<std::size_t>(seccion)];
    switch (rol) {
    case Qt::DisplayRole:
        return c.etiqueta;
    // A section narrower than its caption shows it shortened; the pointer reads it whole.
    case Qt::ToolTipRole:
        return c.etiqueta;
    case Qt::TextAlignmentRole:
        return alineacion(c.centrada);
    case Qt::InitialSortOrderRole:
        return QVariant::fromValue(static_cast<int>(Qt::AscendingOrder)); // first click ascends
    default:
        return {};
    }
}

// ---- OrdenNatural ----

namespace {

enum class Clase { vacio, numero, texto, otro };

Clase clase_de(const QVariant& v)
{
    // A null QString is still a valid variant, so it counts as text and sorts before other texts,
    // not last with the empty values.
    if (!v.isValid() || v.typeId() == QMetaType::Nullptr) {
        return Clase::vacio;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return Clase::numero;
    case QMetaType::QString:
        return Clase::texto;
    default:
        return Clase::otro;
    }
}

// Expects a value already classed as a number: whatever is not a real is taken as whole.
bool es_entero(const QVariant& v)
{
    const int t = v.typeId();
    return t != QMetaType::Double && t != QMetaType::Float;
}

template <class T> int signo(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

int comparar_numeros(const QVariant& a, const QVariant& b)
{
    // Whole numbers stay out of double, where 9007199254740992 and 9007199254740993 would compare
    // equal. A whole number against a real, such as 2 against 2.5, is compared as reals.
    if (es_entero(a) && es_entero(b)) {
        return signo(a.toLongLong(), b.toLongLong());
    }
    return signo(a.toDouble(), b.toDouble());
}

// By code point: UTF-16 order would put characters beyond U+FFFF before U+E000..U+FFFF.
int comparar_textos(const QString& a, const QString& b)
{
    const auto ua = a.toUcs4();
    const auto ub = b.toUcs4();
    const auto n = std::min(ua.size(), ub.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Code points know no alphabet: "Z" (90) goes before "a" (97).
        if (ua[i] != ub[i]) {
            return ua[i] < ub[i] ? -1 : 1;
        }
    }
    // No difference up to the shorter length, so the shorter text goes first: "ab" before "abc".
    return signo(ua.size(), ub.size());
}

// A whole number without a decimal point; a real in its shortest form with at least one decimal,
// written out plainly ("100000.0", "0.0001") and with an exponent only when very large or small.
QString texto_decimal(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool) {
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (es_entero(v)) {
        return QString::number(v.toLongLong());
    }
    const double d = v.toDouble();
    char texto[64];
    const auto [fin, error] = std::to_chars(texto, texto + sizeof texto, d, std::chars_format::scientific);
    // Infinity and NaN are written without an exponent, which the parsing below relies on finding.
    if (!std::isfinite(d) || error != std::errc()) {
        return QString::number(d);
    }
    // The shortest digits that read back as d, and their exponent.
    const std::string_view cientifico(texto, static_cast<std::size_t>(fin - texto));
    const auto e = cientifico.find('e');
    const int exponente = std::stoi(std::string(cientifico.substr(e + 1)));
    // The plain form covers exponents -4 to 15: 0.0001 is written out, while 0.00001 stays "1e-05"
    // and 1e16 stays "1e+16".
    if (exponente < -4 || exponente >= 16) {
        return QString::fromLatin1(cientifico.data(), static_cast<qsizetype>(cientifico.size()));
    }
    bool negativo = false;
    std::string digitos;
    // Leaves only the digits: "-1.25e+01" gives "125" with negativo set.
    for (char c : cientifico.substr(0, e)) {
        if (c == '-') {
            negativo = true;
        } else if (c != '.') {
            digitos += c;
        }
    }
    std::string plano;
    if (exponente < 0) {
        // 0.0025 is "2.5e-03": exponent -3 gives two zeros before the digits "25", so "0.0025".
        plano = "0." + std::string(static_cast<std::size_t>(-exponente - 1), '0') + digitos;
    } else {
        // The exponent plus one is the count of digits before the point. 100000 has the digit "1"
        // and six places, so five zeros and ".0" are added; 12.5 has "125" and two places, so it
        // is cut into "12" and "5".
        const auto enteros = static_cast<std::size_t>(exponente) + 1;
        plano = digitos.size() <= enteros ? digitos + std::string(enteros - digitos.size(), '0') + ".0"
                                          : digitos.substr(0, enteros) + "." + digitos.substr(enteros);
    }
    return QString::fromStdString(negativo ? "-" + plano : plano);
}

} // namespace

int comparar_claves(const QVariant& a, const QVariant& b)
{
    const Clase ca = clase_de(a);
    const Clase cb = clase_de(b);
    if (ca == Clase::vacio || cb == Clase::vacio) {
        // An empty value against a filled one gives 1, and two empty ones give 0. A descending
        // sort reverses this, so empty values then come first.
        return signo(ca == Clase::vacio, cb == Clase::vacio); // empty values last
    }
    if (ca == Clase::numero && cb == Clase::numero) {
        return comparar_numeros(a, b);
    }
    // Reached when at least one side is not a number. The number 10 against the text "9" compares
    // "10" with "9" and goes first.
    const QString ta = ca == Clase::numero ? texto_decimal(a) : a.toString();
    const QString tb = cb == Clase::numero ? texto_decimal(b) : b.toString();
    return comparar_textos(ta, tb);
}

OrdenNatural::OrdenNatural(QObject* padre)
    : QSortFilterProxyModel(padre)
{
    setSortRole(Qt::EditRole);
}

bool OrdenNatural::lessThan(const QModelIndex& izquierda, const QModelIndex& derecha) const
{
    const auto* modelo = sourceModel();
    // Strictly less: equal keys answer false both ways round, as the sort requires.
    return comparar_claves(modelo->data(izquierda, sortRole()), modelo->data(derecha, sortRole())) < 0;
}

// ---- SinRojoAlSeleccionar ----

void SinRojoAlSeleccionar::initStyleOption(QStyleOptionViewItem* opcion, const QModelIndex& indice) const
{
    // The base call puts the model's text colour into the palette, so white has to be set after
    // it.
    QStyledItemDelegate::initStyleOption(opcion, indice);
    if (opcion->state & QStyle::State_Selected) {
        opcion->palette.setColor(QPalette::Text, Qt::white);
        opcion->palette.setColor(QPalette::HighlightedText, Qt::white);
    }
}

// ---- TablaProporcional ----

namespace {

// The style sheet pads the sections and draws the caption in its own font: without this a
// caption wider than its section is clipped at both ends instead of shortened with "…".
class EncabezadoQueAbrevia : public QHeaderView
{
  public:
    explicit EncabezadoQueAbrevia(QWidget* padre)
        : QHeaderView(Qt::Horizontal, padre)
    {
        // A header created by hand is not clickable by default, and without this a click on a
        // caption would not sort.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

  protected:
    void initStyleOptionForIndex(QStyleOptionHeader* opcion, int seccion) const override
    {
        QHeaderView::initStyleOptionForIndex(opcion, seccion);
        // The room for the caption is measured on a copy given the section's size, so the option's
        // own rectangle stays as it was.
        QStyleOptionHeader medida = *opcion;
        medida.rect = QRect(0, 0, sectionSize(seccion), height());
        const int cabe = style()->subElementRect(QStyle::SE_HeaderLabel, &medida, this).width();
        // A width of zero or less leaves no room to shorten into, so the caption stays whole.
        if (cabe > 0 && opcion->fontMetrics.horizontalAdvance(opcion->text) > cabe) {
            opcion->text = opcion->fontMetrics.elidedText(opcion->text, Qt::ElideRight, cabe);
        }
    }
};

} // namespace

// Each column but the last gets its rounded share, and the last takes what remains, so rounding
// leaves no gap: 1000 over weights 1, 1, 1 gives 333, 333, 334. The minimum can push the total
// past the available width: 200 over 1, 9, 10 gives 60, 90, 60, which is 210.
std::vector<int> repartir(int disponible, const std::vector<int>& pesos)
{
    std::vector<int> anchos;
    if (disponible <= 0 || pesos.empty()) {
        return anchos;
    }
    // Must not be zero, as the shares are divided by it; a double also keeps that division from
    // truncating.
    const double suma = std::accumulate(pesos.begin(), pesos.end(), 0.0);
    int dados = 0;
    for (std::size_t i = 0; i + 1 < pesos.size(); ++i) {
        // std::nearbyint: half to even.
        const int ancho = std::max(TablaProporcional::ANCHO_MINIMO,
                                   static_cast<int>(std::nearbyint(disponible * pesos[i] / suma)));
        anchos.push_back(ancho);
        dados += ancho;
    }
    anchos.push_back(std::max(TablaProporcional::ANCHO_MINIMO, disponible - dados));
    return anchos;
}

TablaProporcional::TablaProporcional(const std::vector<Columna>& columnas, QWidget* padre)
    : QTableView(padre)
{
    // Set before the connection below, which has to be made to this header and not to the one it
    // replaces.
    setHorizontalHeader(new EncabezadoQueAbrevia(this));
    for (const auto& c : columnas) {
        // At least 1, so a column declared with width 0 or less cannot bring the sum of weights to
        // zero.
        m_pesos.push_back(std::max(1, c.ancho));
    }
    // Hiding a column resizes its section to 0 and showing it again resizes it from 0; the
    // header signals before it marks the section hidden, so the sharing waits for the event
    // loop. A drag by the user resizes between non-zero sizes and is left alone.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int antes, int ahora) {
        if ((antes == 0 || ahora == 0) && !m_repartiendo) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Hiding several columns at once queues several calls; the first shares the
                    // width, and the rest find the list unchanged.
                    if (columnas_visibles() != m_visibles) {
                        repartir_ancho();
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

TablaProporcional::~TablaProporcional()
{
    // The header outlives this part of the object and still signals while the view tears down.
    disconnect(horizontalHeader(), nullptr, this, nullptr);
}

std::vector<int> TablaProporcional::columnas_visibles() const
{
    std::vector<int> visibles;
    const int n = model() ? model()->columnCount() : 0;
    for (int i = 0; i < n; ++i) {
        if (!isColumnHidden(i)) {
            visibles.push_back(i);
        }
    }
    return visibles;
}

void TablaProporcional::repartir_ancho()
{
    // Setting widths can lead back here, and a nested sharing would work on half-set columns.
    if (m_repartiendo) {
        return;
    }
    m_repartiendo = true;
    // Lowers the flag on every way out, an exception included; left raised, it would block all
    // later sharing.
    struct Bajar
    {
        bool& bandera;
        ~Bajar() { bandera = false; }
    } bajar{m_repartiendo};

    // From the view's own size: the viewport keeps a stale size until the first layout.
    int disponible = width() - 2 * frameWidth();
    if (verticalScrollBar()->isVisible()) {
        disponible -= verticalScrollBar()->width();
    }
    const std::vector<int> visibles = columnas_visibles();
    // Recorded for the queued check in the constructor, which shares again only if the visible
    // columns differ from these.
    m_visibles = visibles;
    std::vector<int> pesos;
    for (int i : visibles) {
        // A model column beyond those given to the constructor weighs 1.
        pesos.push_back(static_cast<std::size_t>(i) < m_pesos.size() ? m_pesos[static_cast<std::size_t>(i)]
                                                                     : 1);
    }
    const auto anchos = repartir(disponible, pesos);
    // anchos counts visible columns only, so visibles[k] turns k into the real column: with column
    // 1 of three hidden, k = 1 is column 2. With no width to share anchos is empty and the columns
    // stay as they are.
    for (std::size_t k = 0; k < anchos.size(); ++k) {
        setColumnWidth(visibles[k], anchos[k]);
    }
}

void TablaProporcional::resizeEvent(QResizeEvent* evento)
{
    QTableView::resizeEvent(evento);
    repartir_ancho();
}

void TablaProporcional::showEvent(QShowEvent* evento)
{
    QTableView::showEvent(evento);
    // A scroll bar does not count as visible while the table is hidden, so widths shared before
    // this may have left it out.
    repartir_ancho();
}

void TablaProporcional::mouseDoubleClickEvent(QMouseEvent* evento)
{
    QTableView::mouseDoubleClickEvent(evento);
    // The action receives no index: it has to look up the chosen row itself and cope with there
    // being none.
    if (m_doble_clic) {
        m_doble_clic();
    }
}

// ---- armar_tabla ----

std::pair<TablaProporcional*, OrdenNatural*> armar_tabla(ModeloTabla* modelo,
                                                         std::function<void()> al_doble_clic)
{
    // Has no parent until a layout takes it. The proxy is its child and goes with it, while the
    // model stays with whoever made it and has to outlive the view's use of it.
    auto* tabla = new TablaProporcional(modelo->columnas());
    auto* proxy = new OrdenNatural(tabla);
    proxy->setSourceModel(modelo);
    tabla->setModel(proxy);
    // No initial sort: rows first appear in the model's order.
    tabla->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Turning sorting on sorts at once by the header's indicator, so that has to be at -1 already.
    tabla->setSortingEnabled(true);
    tabla->setItemDelegate(new SinRojoAlSeleccionar(tabla));
    tabla->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla->setSelectionMode(QAbstractItemView::SingleSelection);
    tabla->setAlternatingRowColors(true);
    tabla->setShowGrid(false);
    tabla->verticalHeader()->hide();
    tabla->verticalHeader()->setMinimumSectionSize(1);
    tabla->verticalHeader()->setDefaultSectionSize(30);
    tabla->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tabla->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Captions are bold: the header measures them in its bold font when it shortens one.
    QFont negrita = tabla->horizontalHeader()->font();
    negrita.setBold(true);
    tabla->horizontalHeader()->setFont(negrita);
    // These widths hold only until the table is first shown or resized, when they are replaced by
    // shares of the real width.
    for (int i = 0; i < static_cast<int>(modelo->columnas().size()); ++i) {
        tabla->setColumnWidth(i, modelo->columnas()[static_cast<std::size_t>(i)].ancho);
    }
    tabla->al_doble_clic(std::move(al_doble_clic));
    return {tabla, proxy};
}

std::optional<Fila> fila_actual(const QTableView* tabla, const QSortFilterProxyModel* proxy,
                                const ModeloTabla* modelo, bool solo_seleccionada)
{
    const QModelIndex i = tabla->currentIndex();
    if (!i.isValid() || (solo_seleccionada && !tabla->selectionModel()->isRowSelected(i.row(), i.parent()))) {
        return std::nullopt;
    }
    // The index belongs to the proxy, and modelo has to be that proxy's source, since the mapped
    // row number is looked up in it.
    return modelo->fila(proxy->mapToSource(i).row());
}

} // namespace velmora
