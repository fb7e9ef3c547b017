/*
 * Checks the table kit in layers: first the comparison of two sort keys and the split of a width
 * among columns, then the model's roles, then the assembled view. Rows built in memory go into a
 * ModeloTabla, armar_tabla puts a proxy and a view on top of it, and the tests read the resulting
 * order back through the proxy as row ids. Tests of clicks and of shared-out widths wait until the
 * window is exposed, because the header's geometry is not settled before that. Where a view is
 * built, the unique_ptr that owns it is declared after the model, so the view goes first and never
 * outlives the rows it shows.
 */
#include "comun/nombre_de_caso.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include "imprimir_qt.h"

#include <gtest/gtest.h>

#include <ostream>

#include <memory>

namespace velmora {
namespace {

// Rows as the store returns them: named columns, shared names.
Filas filas_de(const std::vector<std::string>& nombres, const std::vector<std::vector<Valor>>& valores)
{
    // The names are allocated once and every row gets the same pointer. Values are matched to
    // names by position, so each inner list must follow the order of nombres.
    auto n = std::make_shared<const std::vector<std::string>>(nombres);
    Filas filas;
    for (const auto& v : valores) {
        filas.emplace_back(n, v);
    }
    return filas;
}

// Uses the field name as the title too, and shows the field as text. With no ordenar the model
// falls back to that shown text as the sort key.
Columna columna(const char* campo, int ancho = 120, FuncionCelda ordenar = {})
{
    // Copied into a string that the lambda captures by value, because the model calls it long
    // after this function has returned and must not depend on the caller's pointer.
    const std::string c = campo;
    return Columna{QString::fromUtf8(campo), [c](const Fila& f) { return QVariant(texto_de(f, c)); }, ancho,
                   std::move(ordenar)};
}

// Two keys and the sign expected from comparing a with b: -1, 0 or 1.
struct CasoClave
{
    QVariant a;
    QVariant b;
    int esperado;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of CasoClave. The type name is printed beside the value because a pair such as 2 and "2" would
// otherwise look the same in a failure.
void PrintTo(const CasoClave& c, std::ostream* os)
{
    // A default QVariant is invalid, while one made from nullptr is valid but null. Both are empty
    // keys and print as the same word.
    const auto texto = [](const QVariant& v) {
        return v.isValid() && !v.isNull() ? QStringLiteral("%1 (%2)").arg(v.toString(), QString(v.typeName()))
                                          : QStringLiteral("vacío");
    };
    *os << texto(c.a).toStdString() << " vs " << texto(c.b).toStdString() << " -> " << c.esperado;
}

class CompararClaves : public ::testing::TestWithParam<CasoClave>
{
};

TEST_P(CompararClaves, ReglasDeOrden)
{
    const auto& [a, b, esperado] = GetParam();
    EXPECT_EQ(comparar_claves(a, b), esperado)
        << a.toString().toStdString() << " vs " << b.toString().toStdString();
    // Swapping the keys must flip the sign. A sort that got "less" both ways round would have no
    // defined order, so every case in the table is tested in both directions.
    EXPECT_EQ(comparar_claves(b, a), -esperado);
}

// Two numbers, booleans included, compare by value: 2.5 is above 2 and true is above 0. Two texts
// compare character by character, so "10%" comes before "5%" because '1' is below '5'. In a mixed
// pair the number is first turned into text: 100000.0 becomes "100000.0", which sorts before "2".
// An integer and a real of equal value differ there, 2 giving "2" and 2.0 giving "2.0".
INSTANTIATE_TEST_SUITE_P(
    Tablas, CompararClaves,
    ::testing::Values(CasoClave{5, 10, -1}, CasoClave{2.5, 2, 1}, CasoClave{qlonglong(1) << 62, 3.0, 1},
                      CasoClave{true, 0, 1}, CasoClave{false, 0.0, 0}, CasoClave{"10%", "5%", -1},
                      CasoClave{"abc", "ab", 1}, CasoClave{"Zeta", "alfa", -1}, CasoClave{"é", "f", 1},
                      // By code point: an emoji (beyond U+FFFF) after U+FF5E, unlike UTF-16 order.
                      CasoClave{QString::fromUtf8("😀"), QString::fromUtf8("～"), 1},
                      // A number against a text: its decimal text.
                      CasoClave{10, "9", -1}, CasoClave{2.0, "2.0", 0}, CasoClave{2, "2", 0},
                      CasoClave{0.1, "0.1", 0}, CasoClave{-2.5, "-2.5", 0},
                      // Written out plainly, never "1e+05" or "1e-04" for everyday reals.
                      CasoClave{100000.0, "100000.0", 0}, CasoClave{1234567.5, "1234567.5", 0},
                      CasoClave{0.0001, "0.0001", 0}, CasoClave{100000.0, "2", -1},
                      CasoClave{1e20, "1e+20", 0},
                      // Empty values after every number and text; two are equal.
                      CasoClave{QVariant(), 1000000, 1}, CasoClave{QVariant(), -5.5, 1},
                      CasoClave{QVariant(), "", 1}, CasoClave{QVariant(), QVariant(), 0},
                      CasoClave{QVariant::fromValue(nullptr), 3, 1}),
    pruebas::NombrePorImpresion{});

TEST(Tablas, RepartirPorPeso)
{
    // The weights add up to 700. The first share is 1000 * 380 / 700 = 542.86, rounded to 543, and
    // the two of 120 give 171.43, rounded to 171. The last column takes what is left, 1000 - 885 =
    // 115, not its own rounded share of 114, so the sum is exactly the width.
    EXPECT_EQ(repartir(1000, {380, 120, 120, 80}), (std::vector<int>{543, 171, 171, 115}));
    // Each share would be 30, below the minimum of 60. The minimum wins even though the ten
    // columns then need 600 of the 300 available.
    EXPECT_EQ(repartir(300, std::vector<int>(10, 120)), std::vector<int>(10, 60));
    // Halves go to the even neighbour: 2.5 gives 2, not 3.
    EXPECT_EQ(repartir(10, {1, 1, 2}), (std::vector<int>{60, 60, 60}));
    EXPECT_EQ(repartir(1000, {1, 1, 2}), (std::vector<int>{250, 250, 500}));
    // Each share is 62.5, which rounds to the even 62. The last column absorbs the difference: 250
    // - 3 * 62 = 64.
    EXPECT_EQ(repartir(250, {1, 1, 1, 1}), (std::vector<int>{62, 62, 62, 64}));
    // With no width, or no columns, there is nothing to share and the result is empty, so a caller
    // can't assume one entry per weight.
    EXPECT_EQ(repartir(0, {1, 2}), std::vector<int>{});
    EXPECT_EQ(repartir(500, {}), std::vector<int>{});
}

// Three rows picked so that the orders can be told apart. The raw percentages 10, 5 and 7 sort
// differently from their shown texts, two rows share the name "Ana" to reveal an unstable sort,
// and one phone value is null to show where empty keys go.
class ModeloTest : public ::testing::Test
{
  protected:
    Filas filas = filas_de({"id", "nombre", "pct", "tel"},
                           {{std::int64_t{1}, std::string("Ana"), std::int64_t{10}, std::int64_t{4}},
                            {std::int64_t{2}, std::string("beto"), std::int64_t{5}, Nulo{}},
                            {std::int64_t{3}, std::string("Ana"), std::int64_t{7}, std::int64_t{2}}});

    // One column for each way of configuring it: a plain one, a centred one whose sort key differs
    // from its text, and one with a colour function of its own.
    std::vector<Columna> columnas()
    {
        std::vector<Columna> c;
        c.push_back(columna("nombre"));
        // The cell shows "10%" but sorts by the stored number 10. Sorting by the text would put
        // "10%" ahead of "5%". The final true centres the column and its title.
        c.push_back(Columna{"Descuento", [](const Fila& f) { return QVariant(texto_de(f, "pct") + "%"); }, 80,
                            [](const Fila& f) { return valor_de(f, "pct"); }, true});
        // The last function colours only the row with id 1. An empty string means no colour for
        // that cell.
        c.push_back(
            Columna{"Teléfono", [](const Fila& f) { return QVariant(texto_de(f, "tel")); }, 120,
                    [](const Fila& f) { return valor_de(f, "tel"); }, false,
                    [](const Fila& f) { return f.entero("id") == 1 ? QString("#c62828") : QString(); }});
        return c;
    }
};

TEST_F(ModeloTest, RolesDeCadaCelda)
{
    // The first function gives the text colour of a whole row and the second its background. Only
    // the row with id 2 gets a background.
    ModeloTabla m(
        columnas(), filas, [](const Fila&) { return QString("#1565c0"); },
        [](const Fila& f) { return f.entero("id") == 2 ? QString("#fff8e1") : QString(); });
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.columnCount(), 3);
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), "10%");
    // EditRole carries the sort key, not editable text, which is why it gives the number 10 where
    // the display role gives "10%".
    EXPECT_EQ(m.data(m.index(0, 1), Qt::EditRole).toLongLong(), 10);
    EXPECT_EQ(m.data(m.index(0, 0), Qt::EditRole).toString(), "Ana"); // no ordenar: the shown value
    // A null field becomes an invalid QVariant, the form that comparar_claves places after every
    // number and text.
    EXPECT_FALSE(m.data(m.index(1, 2), Qt::EditRole).isValid());
    // The row colour, except in a column with its own colour function, even where it gives none.
    EXPECT_EQ(m.data(m.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor("#1565c0"));
    EXPECT_EQ(m.data(m.index(0, 2), Qt::ForegroundRole).value<QColor>(), QColor("#c62828"));
    EXPECT_FALSE(m.data(m.index(1, 2), Qt::ForegroundRole).isValid());
    EXPECT_EQ(m.data(m.index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor("#fff8e1"));
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_EQ(m.data(m.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    EXPECT_EQ(m.data(m.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), "Teléfono");
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    EXPECT_FALSE(m.headerData(0, Qt::Vertical).isValid());
    EXPECT_EQ(m.fila(2)->entero("id"), 3);
    // Three rows have indexes 0 to 2, so 3 is just past the end and -1 just before the start. Both
    // give an empty result, which a caller has to test before using it.
    EXPECT_FALSE(m.fila(3));
    EXPECT_FALSE(m.fila(-1));
}

TEST_F(ModeloTest, SinColorDeFilaNoHayColor)
{
    // Neither row function is passed, and column 0 has no colour function either, so the view must
    // be left to its default colours.
    ModeloTabla m(columnas(), filas);
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::BackgroundRole).isValid());
}

// Model ids in view order.
std::vector<std::int64_t> ids_en_vista(const QSortFilterProxyModel& proxy, const ModeloTabla& m)
{
    std::vector<std::int64_t> ids;
    for (int r = 0; r < proxy.rowCount(); ++r) {
        // The proxy's row number is a position on screen, whereas fila counts the model's rows.
        // Without mapToSource the ids would come out in model order whatever the sort.
        ids.push_back(m.fila(proxy.mapToSource(proxy.index(r, 0)).row())->entero("id"));
    }
    return ids;
}

TEST_F(ModeloTest, OrdenaPorLaClaveCrudaYEsEstable)
{
    ModeloTabla m(columnas(), filas);
    auto [tabla, proxy] = armar_tabla(&m);
    std::unique_ptr<TablaProporcional> dueno(tabla);
    EXPECT_EQ(ids_en_vista(*proxy, m), (std::vector<std::int64_t>{1, 2, 3})); // no initial sort
    // The keys 10, 5 and 7 give 5, 7, 10, that is ids 2, 3, 1. Sorted by the shown text the ids
    // would have stayed 1, 2, 3.
    tabla->sortByColumn(1, Qt::AscendingOrder);                               // 10%, 5%, 7%
    EXPECT_EQ(ids_en_vista(*proxy, m), (std::vector<std::int64_t>{2, 3, 1}));
    tabla->sortByColumn(2, Qt::AscendingOrder); // 4, empty, 2
    EXPECT_EQ(ids_en_vista(*proxy, m), (std::vector<std::int64_t>{3, 1, 2}));
    // The exact reverse of the ascending order, empty value included: it moves from the end to the
    // start instead of being pinned last.
    tabla->sortByColumn(2, Qt::DescendingOrder);
    EXPECT_EQ(ids_en_vista(*proxy, m), (std::vector<std::int64_t>{2, 1, 3}));
    // By shown text; the two "Ana" keep their model order both ways.
    tabla->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(ids_en_vista(*proxy, m), (std::vector<std::int64_t>{1, 3, 2}));
    tabla->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(ids_en_vista(*proxy, m), (std::vector<std::int64_t>{2, 1, 3}));
    // New rows are sorted by the current column.
    m.poner(filas_de({"id", "nombre", "pct", "tel"},
                     {{std::int64_t{7}, std::string("ana"), std::int64_t{1}, Nulo{}},
                      {std::int64_t{8}, std::string("zoe"), std::int64_t{1}, Nulo{}}}));
    // The sort in force is still column 0 descending, so "zoe" comes before "ana" although it was
    // given second.
    EXPECT_EQ(ids_en_vista(*proxy, m), (std::vector<std::int64_t>{8, 7}));
}

TEST_F(ModeloTest, AjustesDeLaTabla)
{
    ModeloTabla m(columnas(), filas);
    auto [tabla, proxy] = armar_tabla(&m);
    std::unique_ptr<TablaProporcional> dueno(tabla);
    EXPECT_TRUE(tabla->isSortingEnabled());
    EXPECT_EQ(tabla->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(tabla->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(tabla->alternatingRowColors());
    EXPECT_FALSE(tabla->showGrid());
    EXPECT_TRUE(tabla->verticalHeader()->isHidden());
    EXPECT_EQ(tabla->verticalHeader()->defaultSectionSize(), 30);
    // The width declared for this column. The view has not been shown or resized here, so no
    // sharing out of the width has replaced it.
    EXPECT_EQ(tabla->columnWidth(1), 80);
    // This links the proxy to the raw keys: with the default display role it would compare the
    // shown texts.
    EXPECT_EQ(proxy->sortRole(), Qt::EditRole);
    EXPECT_NE(dynamic_cast<SinRojoAlSeleccionar*>(tabla->itemDelegate()), nullptr);
}

TEST_F(ModeloTest, ClicEnEncabezadoAscendeteYLuegoDescendente)
{
    ModeloTabla m(columnas(), filas);
    auto [tabla, proxy] = armar_tabla(&m);
    std::unique_ptr<TablaProporcional> dueno(tabla);
    tabla->resize(600, 300);
    tabla->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tabla));
    auto* cabecera = tabla->horizontalHeader();
    // Ten pixels inside the section, because a press close to its border would start a column
    // resize instead of a sort. The coordinates are those of the header's viewport, which is the
    // widget that receives the mouse events.
    const QPoint en_pct(cabecera->sectionViewportPosition(1) + 10, cabecera->height() / 2);
    QTest::mouseClick(cabecera->viewport(), Qt::LeftButton, {}, en_pct);
    // The first click on an unsorted column gives ascending order, 5, 7, 10. The second click on
    // the same header turns it round.
    EXPECT_EQ(ids_en_vista(*proxy, m), (std::vector<std::int64_t>{2, 3, 1}));
    QTest::mouseClick(cabecera->viewport(), Qt::LeftButton, {}, en_pct);
    EXPECT_EQ(ids_en_vista(*proxy, m), (std::vector<std::int64_t>{1, 3, 2}));
}

TEST_F(ModeloTest, PonerBorraLaSeleccion)
{
    ModeloTabla m(columnas(), filas);
    auto [tabla, proxy] = armar_tabla(&m);
    std::unique_ptr<TablaProporcional> dueno(tabla);
    tabla->selectRow(1);
    ASSERT_EQ(tabla->selectionModel()->selectedRows().size(), 1);
    // Even the very same rows drop the selection, so a screen that reloads its table and wants to
    // keep the chosen row has to select it again.
    m.poner(filas);
    EXPECT_TRUE(tabla->selectionModel()->selectedRows().isEmpty());
}

// Makes the protected initStyleOption callable, so the colours can be read from the filled option
// without painting anything.
class PintorExpuesto : public SinRojoAlSeleccionar
{
  public:
    using SinRojoAlSeleccionar::initStyleOption;
    using SinRojoAlSeleccionar::SinRojoAlSeleccionar;
};

TEST_F(ModeloTest, CeldaRojaSeleccionadaSeVeBlanca)
{
    ModeloTabla m(columnas(), filas);
    PintorExpuesto pintor;
    QStyleOptionViewItem opcion;
    opcion.state = QStyle::State_Selected | QStyle::State_Enabled;
    // This is the cell coloured by its own function. Both palette roles are checked, so the red
    // can remain neither as the normal text colour nor as the highlighted one.
    pintor.initStyleOption(&opcion, m.index(0, 2));
    EXPECT_EQ(opcion.palette.color(QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(opcion.palette.color(QPalette::HighlightedText), QColor(Qt::white));
    // A fresh option, because the first call left white in the palette of the other one and could
    // hide a missing colour here.
    QStyleOptionViewItem sin_elegir;
    sin_elegir.state = QStyle::State_Enabled;
    pintor.initStyleOption(&sin_elegir, m.index(0, 2));
    EXPECT_EQ(sin_elegir.palette.color(QPalette::Text), QColor("#c62828"));
}

TEST(TablaProporcional, ReparteElAnchoYLoDevuelveAlOcultar)
{
    std::vector<Columna> c{columna("a", 380), columna("b", 120), columna("c", 120), columna("d", 80)};
    // A model without rows needs no vertical scroll bar, which would take part of the width and
    // upset the figures below.
    ModeloTabla m(c);
    auto [tabla, proxy] = armar_tabla(&m);
    std::unique_ptr<TablaProporcional> dueno(tabla);
    tabla->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tabla));
    // The frame lies on both sides of the viewport, so adding it twice leaves exactly 1000 pixels
    // for the columns.
    tabla->resize(1000 + 2 * tabla->frameWidth(), 300);
    QCoreApplication::processEvents();
    ASSERT_FALSE(tabla->verticalScrollBar()->isVisible());
    EXPECT_EQ(tabla->columnWidth(0), 543);
    EXPECT_EQ(tabla->columnWidth(1), 171);
    EXPECT_EQ(tabla->columnWidth(2), 171);
    EXPECT_EQ(tabla->columnWidth(3), 115);
    tabla->setColumnHidden(0, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(tabla->columnWidth(1) + tabla->columnWidth(2) + tabla->columnWidth(3), 1000);
    // With the first column hidden the remaining weights 120, 120 and 80 add up to 320, so this
    // one gets 1000 * 120 / 320 = 375. The hidden column neither counts as a weight nor keeps any
    // width.
    EXPECT_EQ(tabla->columnWidth(1), 375);
    tabla->setColumnHidden(0, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(tabla->columnWidth(0), 543);
    // A drag by the user stands.
    tabla->horizontalHeader()->resizeSection(1, 300);
    EXPECT_EQ(tabla->columnWidth(1), 300);
}

TEST(TablaProporcional, AnchoCeroPesaUno)
{
    // A weight of 0 counts as 1, so the weights add up to 100 and the shares start as 10 and 990.
    // Raising the first to 60 leaves 940 for the last.
    std::vector<Columna> c{columna("a", 0), columna("b", 99)};
    ModeloTabla m(c);
    auto [tabla, proxy] = armar_tabla(&m);
    std::unique_ptr<TablaProporcional> dueno(tabla);
    tabla->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tabla));
    tabla->resize(1000 + 2 * tabla->frameWidth(), 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(tabla->columnWidth(0), 60); // 10 px by weight, raised to the minimum
    EXPECT_EQ(tabla->columnWidth(1), 940);
}

TEST(TablaProporcional, DobleClicEnCualquierParte)
{
    ModeloTabla m({columna("a")});
    int llamadas = 0;
    // The model has no rows, so no index can lie under the click. The call has to come from the
    // viewport as a whole, and must come once.
    auto [tabla, proxy] = armar_tabla(&m, [&] { ++llamadas; });
    std::unique_ptr<TablaProporcional> dueno(tabla);
    tabla->resize(400, 300);
    tabla->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tabla));
    QTest::mouseDClick(tabla->viewport(), Qt::LeftButton, {}, QPoint(50, 200)); // no row there
    EXPECT_EQ(llamadas, 1);
}

} // namespace
} // namespace velmora
