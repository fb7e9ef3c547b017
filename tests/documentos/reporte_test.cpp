// The report drawers: what each puts where, the chart's grouping and scale, cuts and the logo.
// Glyphs depend on the installed fonts, so the checks read the recorded positions, not pixels.
#include "comun/nombre_de_caso.h"
#include "documentos/reporte.h"

#include "datos/reloj.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

namespace velmora {
namespace {

// Feeds hand-built rows to the report drawers and checks the strokes they leave in a
// GrabadorDeReporte, which must exist before the drawer is called. The chart's grouping, short
// amounts, text cuts and logo pasting are tested alone first, then the balance and the tables that
// use the same kind of row. The expected positions are sums of margins, column widths and row
// heights, so a change to a drawer's layout shows up here as a shifted number. Tests derived from
// Reportes run under a fixed clock, because the date of generation is part of the drawn text.
Fila fila(std::initializer_list<std::pair<const char*, Valor>> campos)
{
    Fila f;
    for (const auto& [nombre, valor] : campos) {
        f.poner(nombre, valor);
    }
    return f;
}

// Builds the value from a std::string, so that a literal enters the row as text and not as a
// pointer.
Valor t(const char* s) { return std::string(s); }

// VELMORA_CAPTURAS picks the folder for the saved pictures, with salida_documentos in the working
// directory as the fallback. It is created if it does not exist.
std::filesystem::path carpeta_de_salida()
{
    const QString elegida = qEnvironmentVariable("VELMORA_CAPTURAS");
    auto c = elegida.isEmpty() ? std::filesystem::current_path() / "salida_documentos"
                               : std::filesystem::path(elegida.toStdString());
    std::filesystem::create_directories(c);
    return c;
}

// Compares the whole text, so looking for "12" does not stop at "$12.00". It gives the first match
// in drawing order, or null when there is none. The pointer refers into the vector received, which
// has to outlive it.
const TrazoReporte* buscar(const std::vector<TrazoReporte>& trazos, const QString& texto)
{
    for (const auto& tr : trazos) {
        if (tr.tipo == TrazoReporte::Tipo::Texto && tr.texto == texto) {
            return &tr;
        }
    }
    return nullptr;
}

// Matches the exact colour and keeps the drawing order, so front, back and an index mean first,
// last and nth drawn. Colour is what tells apart strokes of the same type, such as the zero line
// from a section rule.
std::vector<const TrazoReporte*> de_tipo(const std::vector<TrazoReporte>& trazos, TrazoReporte::Tipo tipo,
                                         const QColor& color)
{
    std::vector<const TrazoReporte*> r;
    for (const auto& tr : trazos) {
        if (tr.tipo == tipo && tr.color == color) {
            r.push_back(&tr);
        }
    }
    return r;
}

// Consecutive days from 2026-01-01 with two sales each. Profit moves by paso a day and is
// independent of the fixed income and costs: serie_de(60, -100, -5) goes from -100 on the first
// day to -395 on the last.
Filas serie_de(int dias, double ganancia, double paso = 0)
{
    Filas s;
    QDate d(2026, 1, 1);
    for (int i = 0; i < dias; ++i) {
        s.push_back(fila({{"dia", t(d.addDays(i).toString("yyyy-MM-dd").toUtf8().constData())},
                          {"ingresos", 100.0},
                          {"costos", 40.0},
                          {"ganancia", ganancia + paso * i},
                          {"num_ventas", std::int64_t{2}}}));
    }
    return s;
}

// A period without shortfalls, which gives six summary lines. Tests overwrite or add fields with
// poner to make the optional lines appear.
Fila resumen_base()
{
    return fila({{"ingresos", 12500.0},
                 {"costos", 5000.0},
                 {"faltantes_monto", 0.0},
                 {"faltantes_num", std::int64_t{0}},
                 {"ganancia", 7500.0},
                 {"num_ventas", std::int64_t{42}},
                 {"valor_inventario", 3000.0},
                 {"caja_inicial", 500.0}});
}

class Reportes : public ::testing::Test
{
  protected:
    // Lives as long as the test, so everything drawn in it is dated 2026-12-15 09:30.
    reloj::RelojFijo reloj_{QDateTime(QDate(2026, 12, 15), QTime(9, 30))};
};

// ---- the chart's helpers ----

struct CasoAgrupar
{
    int dias;
    std::size_t barras;
    const char* unidad;
    // Days that fall in the last bar, which may be an incomplete group.
    int dias_ultima;
};
class AgruparSerie : public ::testing::TestWithParam<CasoAgrupar>
{
};

// Groups are counted from the first day of the series, not from the calendar, so the first bar
// begins on 2026-01-01 in every case.
TEST_P(AgruparSerie, TrozosDesdeElPrimerDia)
{
    const auto& c = GetParam();
    // With a profit of 1 a day, a bar's profit equals the number of days in it.
    const auto [barras, unidad] = _agrupar_serie(serie_de(c.dias, 1));
    ASSERT_EQ(barras.size(), c.barras);
    EXPECT_EQ(unidad, c.unidad);
    EXPECT_EQ(barras.front().dia, "2026-01-01");
    EXPECT_DOUBLE_EQ(barras.back().ganancia, c.dias_ultima);
    EXPECT_EQ(barras.back().num_ventas, 2 * c.dias_ultima);
}
// The unit grows when there would be more than 31 bars. 31 days stay as days; 32 become 5 weeks,
// the last of 4 days; 217 are exactly 31 weeks; 218 pass to groups of 30 days, seven full ones and
// one of 8.
INSTANTIATE_TEST_SUITE_P(Reportes, AgruparSerie,
                         ::testing::Values(CasoAgrupar{1, 1, "día", 1}, CasoAgrupar{31, 31, "día", 1},
                                           CasoAgrupar{32, 5, "semana", 4}, CasoAgrupar{217, 31, "semana", 7},
                                           CasoAgrupar{218, 8, "mes", 8}),
                         pruebas::NombrePor<&CasoAgrupar::unidad>{});

struct CasoMonto
{
    double valor;
    const char* texto;
};
class MontoCorto : public ::testing::TestWithParam<CasoMonto>
{
};
// The thousands form is chosen by the amount before rounding, with the sign set aside.
TEST_P(MontoCorto, MilesAntesDeRedondear)
{
    EXPECT_EQ(_monto_corto(GetParam().valor).toStdString(), GetParam().texto);
}
// 999.6 is under a thousand and rounds to "$1000", while 1000 itself gives "$1.0k". Halves go to
// the even number, so 2.5 gives 2 and 3.5 gives 4. The sign follows the currency symbol and
// survives rounding, so -0.3 reads "$-0".
INSTANTIATE_TEST_SUITE_P(Reportes, MontoCorto,
                         ::testing::Values(CasoMonto{28300, "$28.3k"}, CasoMonto{-1500, "$-1.5k"},
                                           CasoMonto{415, "$415"}, CasoMonto{-0.3, "$-0"},
                                           CasoMonto{2.5, "$2"}, CasoMonto{3.5, "$4"},
                                           CasoMonto{999.6, "$1000"}, CasoMonto{1000, "$1.0k"},
                                           CasoMonto{0, "$0"}),
                         pruebas::NombrePor<&CasoMonto::texto>{});

// A date grouped by day becomes day/month; a text like "septiembre" comes back as given.
TEST(Reporte, RotuloDeDia)
{
    EXPECT_EQ(_rotulo_dia("2026-09-02", "día"), "02/09");
    EXPECT_EQ(_rotulo_dia("septiembre", "mes"), "septiembre");
}

struct CasoCorte
{
    const char* texto;
    // Longest result allowed, with the three dots counted in it.
    int limite;
    const char* esperado;
};
class Cortes : public ::testing::TestWithParam<CasoCorte>
{
};
// Text within the limit is returned whole; longer text keeps limit - 3 characters and gets three
// dots.
TEST_P(Cortes, PorPuntoDeCodigo)
{
    const auto& c = GetParam();
    EXPECT_EQ(_cortar(QString::fromUtf8(c.texto), c.limite).toStdString(), c.esperado);
}
// 45 characters fit exactly and 46 are cut to 42 plus dots. "Café añejo 🍺🍺" has 13 code points
// against a limit of 12, so 9 remain. Five emojis fill a limit of 5 although they take ten UTF-16
// units; counting units would cut them, or split one in half.
INSTANTIATE_TEST_SUITE_P(
    Reportes, Cortes,
    ::testing::Values(CasoCorte{"123456789012345678901234567890123456789012345", 45,
                                "123456789012345678901234567890123456789012345"},
                      CasoCorte{"1234567890123456789012345678901234567890123456", 45,
                                "123456789012345678901234567890123456789012..."},
                      // Accented letters and an emoji (two UTF-16 units) count as one each.
                      CasoCorte{"Café añejo 🍺🍺", 12, "Café añej..."}, CasoCorte{"🍺🍺🍺🍺🍺", 5, "🍺🍺🍺🍺🍺"},
                      CasoCorte{"🍺🍺🍺🍺🍺🍺", 5, "🍺🍺..."}, CasoCorte{"ñandú", 20, "ñandú"}),
    pruebas::NombrePor<&CasoCorte::texto>{});

// ---- the logo ----

struct CasoLogo
{
    int ancho;
    int alto;
    // Size on the page, which is also what pegar_logo_negocio returns.
    int pegado_ancho;
    int pegado_alto;
};
class LogoDelReporte : public ::testing::TestWithParam<CasoLogo>
{
};
TEST_P(LogoDelReporte, AltoFijoYAnchoTope)
{
    const auto& c = GetParam();
    QTemporaryDir dir;
    QImage logo(c.ancho, c.alto, QImage::Format_ARGB32);
    // A flat colour lets one pixel tell whether the logo is there.
    logo.fill(QColor(200, 0, 0, 255));
    const QString ruta = dir.filePath("logo.png");
    ASSERT_TRUE(logo.save(ruta));
    QImage lienzo(400, 200, QImage::Format_RGB32);
    lienzo.fill(Qt::white);
    const auto [w, h] = pegar_logo_negocio(lienzo, ruta.toStdString());
    EXPECT_EQ(w, c.pegado_ancho);
    EXPECT_EQ(h, c.pegado_alto);
    // The logo's corner is at (30, 22). Its middle must have the logo's red, and two pixels past
    // its right edge the page must still be white.
    EXPECT_EQ(QColor(lienzo.pixel(30 + w / 2, 22 + h / 2)).red(), 200);
    EXPECT_EQ(lienzo.pixel(30 + w + 2, 22 + h / 2), QColor(Qt::white).rgb());
}
// The height goes to 92 unless that makes the width exceed 190, and then the width rules. 380 x
// 100 would be about 350 wide, so it becomes 190 x 50; 100 x 200 becomes 46 x 92; 1900 x 10 keeps
// a height of 1.
INSTANTIATE_TEST_SUITE_P(Reportes, LogoDelReporte,
                         ::testing::Values(CasoLogo{380, 100, 190, 50}, CasoLogo{100, 200, 46, 92},
                                           CasoLogo{92, 92, 92, 92}, CasoLogo{1900, 10, 190, 1}),
                         pruebas::NombrePor<&CasoLogo::ancho>{});

// A logo is optional: a file that is not an image, a missing file and no path each give (0, 0) and
// no error, so a report is still produced.
TEST(Reporte, LogoQueNoSePuedeLeerNoPegaNada)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath("logo.png");
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no es una imagen");
    f.close();
    QImage lienzo(400, 200, QImage::Format_RGB32);
    EXPECT_EQ(pegar_logo_negocio(lienzo, ruta.toStdString()), std::make_pair(0, 0));
    EXPECT_EQ(pegar_logo_negocio(lienzo, dir.filePath("no_existe.png").toStdString()), std::make_pair(0, 0));
    EXPECT_EQ(pegar_logo_negocio(lienzo, std::nullopt), std::make_pair(0, 0));
}

// ---- the balance ----

TEST_F(Reportes, MembreteYLineasDelBalance)
{
    GrabadorDeReporte g;
    Fila r = resumen_base();
    // A shortfall other than zero adds a seventh line between costs and profit.
    r.poner("faltantes_monto", 250.0);
    r.poner("faltantes_num", std::int64_t{1});
    const auto img = generar_reporte_imagen("Mi Restaurante", "Del 2026-12-01 al 2026-12-15", r, {}, {});
    EXPECT_EQ(img.ancho(), 850);
    const auto* nombre = buscar(g.trazos(), "Mi Restaurante");
    ASSERT_TRUE(nombre);
    EXPECT_DOUBLE_EQ(nombre->y, 30);
    EXPECT_EQ(nombre->tamano, 30);
    EXPECT_TRUE(nombre->negrita);
    EXPECT_EQ(nombre->color, QColor("#1565c0"));
    // Centred on half of the 850 width.
    EXPECT_NEAR((nombre->x + nombre->x2) / 2, 425, 0.01);
    EXPECT_DOUBLE_EQ(buscar(g.trazos(), "Reporte de Ventas y Balance")->y, 70);
    EXPECT_DOUBLE_EQ(buscar(g.trazos(), "Del 2026-12-01 al 2026-12-15")->y, 94);
    EXPECT_DOUBLE_EQ(buscar(g.trazos(), "Generado el 2026-12-15 09:30")->y, 116);
    EXPECT_DOUBLE_EQ(buscar(g.trazos(), "Balance del periodo")->y, 154);

    const char* lineas[] = {
        "Ingresos: $12,500.00", "Costos: $5,000.00", "Faltantes de caja: -$250.00 (1 corte sin cuadrar)",
        "Ganancia: $7,500.00",  "No. de ventas: 42", "Valor inventario (costo): $3,000.00",
        "Caja inicial: $500.00"};
    // Lines start at 180 and go down by 24, so the seventh is at 324. A line missing or out of
    // order would shift those after it.
    for (int i = 0; i < 7; ++i) {
        const auto* l = buscar(g.trazos(), QString::fromUtf8(lineas[i]));
        ASSERT_TRUE(l) << lineas[i];
        EXPECT_DOUBLE_EQ(l->y, 180 + 24 * i);
        EXPECT_DOUBLE_EQ(l->x, 40);
    }
    // The three lists always stand, the shortfall section only with rows.
    EXPECT_TRUE(buscar(g.trazos(), "Sin ventas registradas en este periodo."));
    EXPECT_TRUE(buscar(g.trazos(), "No hay productos activos para mostrar."));
    EXPECT_TRUE(buscar(g.trazos(), "Sin productos con stock bajo."));
    // The section depends on the rows received: the summary has 250.00 of shortfall, but no list
    // came with it.
    EXPECT_FALSE(buscar(g.trazos(), "Faltantes de caja del periodo"));
    // No series: no chart.
    EXPECT_FALSE(buscar(g.trazos(), "Ganancia por día"));
}

// Each optional line appears when its fields are in the summary. Cash entries were not set, so no
// line with zero is drawn for them.
TEST_F(Reportes, FaltantesEnPluralYSuSeccion)
{
    GrabadorDeReporte g;
    Fila r = resumen_base();
    r.poner("faltantes_monto", 90.0);
    r.poner("faltantes_num", std::int64_t{3});
    r.poner("entradas_num", std::int64_t{2});
    r.poner("entradas_cantidad", 12.0);
    r.poner("salidas_num", std::int64_t{1});
    r.poner("salidas_cantidad", 2.5);
    r.poner("servicios_num", std::int64_t{4});
    r.poner("servicios_total", 1200.0);
    // A closing without a date is shown as a dash.
    const Filas faltantes{
        fila({{"fecha_cierre", Nulo{}}, {"empleado_usuario", t("ana")}, {"diferencia", -90.0}})};
    generar_reporte_imagen("X", "p", r, {}, {}, {}, faltantes);
    EXPECT_TRUE(buscar(g.trazos(), "Faltantes de caja: -$90.00 (3 cortes sin cuadrar)"));
    EXPECT_TRUE(buscar(g.trazos(), "Entradas de inventario: 2 (12 unidades)"));
    EXPECT_TRUE(buscar(g.trazos(), "Salidas de inventario: 1 (2.5 unidades)"));
    EXPECT_TRUE(buscar(g.trazos(), "Servicios realizados: 4 ($1,200.00)"));
    EXPECT_FALSE(buscar(g.trazos(), "Entradas de caja: $0.00"));
    const auto* titulo = buscar(g.trazos(), "Faltantes de caja del periodo");
    ASSERT_TRUE(titulo);
    EXPECT_EQ(titulo->color, QColor("#c62828"));
    EXPECT_TRUE(buscar(g.trazos(), "—"));
    const auto* falto = buscar(g.trazos(), "-$90.00");
    ASSERT_TRUE(falto);
    // Amounts are aligned to the right margin, 850 - 30 = 820.
    EXPECT_NEAR(falto->x2, 820, 0.01);
    EXPECT_EQ(falto->color, QColor("#c62828"));
    const auto* cajero = buscar(g.trazos(), "Cajero");
    // The usable width is 820 - 30 = 790. The cashier column starts 120 to the left of the 70%
    // mark, at 30 + 553 - 120 = 463.
    EXPECT_NEAR(cajero->x, 30 + 0.7 * 790 - 120, 0.01);
}

TEST_F(Reportes, ListasDeProductosConCortes)
{
    GrabadorDeReporte g;
    // One character over the limit of 45 for names.
    const std::string largo(46, 'a');
    const Filas top{
        fila(
            {{"nombre_producto", t("Tacos al pastor")}, {"cantidad_total", 12.0}, {"total_vendido", 1440.0}}),
        fila({{"nombre_producto", largo}, {"cantidad_total", std::int64_t{3}}, {"total_vendido", 90.0}})};
    const Filas bajo{
        fila({{"nombre_producto", t("Refresco")}, {"presentacion", t("600 ml")}, {"stock", 2.0}})};
    generar_reporte_imagen("X", "p", resumen_base(), top, bajo);
    const auto* primero = buscar(g.trazos(), "1. Tacos al pastor");
    ASSERT_TRUE(primero);
    // A whole quantity held as a double is written without decimals.
    const auto* cantidad = buscar(g.trazos(), "12");
    ASSERT_TRUE(cantidad);
    // Quantities end at the 70% mark, 30 + 0.7 * 790 = 583.
    EXPECT_NEAR(cantidad->x2, 583, 0.01);
    EXPECT_DOUBLE_EQ(cantidad->y, primero->y);
    EXPECT_NEAR(buscar(g.trazos(), "$1,440.00")->x2, 820, 0.01);
    // The rank is added outside the cut: the name alone is reduced to 42 characters and dots.
    const auto* segundo = buscar(g.trazos(), QString("2. ") + QString(42, 'a') + "...");
    ASSERT_TRUE(segundo);
    EXPECT_DOUBLE_EQ(segundo->y, primero->y + 22);
    EXPECT_TRUE(buscar(g.trazos(), "Refresco (600 ml)"));
}

// With no positive profit the scale goes from zero down, and the zero line coincides with the top
// of the plot.
TEST_F(Reportes, SoloPerdidasColgandoDelCero)
{
    GrabadorDeReporte g;
    generar_reporte_imagen("X", "p", resumen_base(), {}, {}, {}, {}, 850, std::nullopt,
                           serie_de(60, -100, -5));
    EXPECT_TRUE(buscar(g.trazos(), "Ganancia por semana"));
    // The top grid line reads $0 and every bar is red, starting at the top of the plot area.
    const auto* tope = buscar(g.trazos(), "$0");
    ASSERT_TRUE(tope);
    const auto rojas = de_tipo(g.trazos(), TrazoReporte::Tipo::Relleno, QColor("#c62828"));
    // 60 days make 8 full weeks and one of 4 days, so 9 bars.
    EXPECT_EQ(rojas.size(), 9u);
    EXPECT_TRUE(de_tipo(g.trazos(), TrazoReporte::Tipo::Relleno, QColor("#2e7d32")).empty());
    const auto cero = de_tipo(g.trazos(), TrazoReporte::Tipo::Raya, QColor("#555555"));
    ASSERT_EQ(cero.size(), 1u);
    // The plot starts 26 below the top of the block, under the chart's title. The $0 label is
    // raised by 7 to sit centred on its line.
    EXPECT_DOUBLE_EQ(cero[0]->y, 180 + 26);
    EXPECT_DOUBLE_EQ(tope->y, 180 + 26 - 7);
    for (const auto* b : rojas) {
        EXPECT_DOUBLE_EQ(b->y, 206);
        // The plot is 166 high, so no bar goes below 372; the small excess absorbs floating point
        // error. Bars are at most 46 wide however few there are.
        EXPECT_LE(b->y2, 206 + 166 + 0.001);
        EXPECT_LE(b->x2 - b->x, 46);
    }
}

// One bar would have the whole width to itself, but it stops at 46.
TEST_F(Reportes, UnDiaUnaBarraCentrada)
{
    GrabadorDeReporte g;
    generar_reporte_imagen("X", "p", resumen_base(), {}, {}, {}, {}, 850, std::nullopt, serie_de(1, 300));
    const auto verdes = de_tipo(g.trazos(), TrazoReporte::Tipo::Relleno, QColor("#2e7d32"));
    ASSERT_EQ(verdes.size(), 1u);
    EXPECT_DOUBLE_EQ(verdes[0]->x2 - verdes[0]->x, 46);
    const auto cero = de_tipo(g.trazos(), TrazoReporte::Tipo::Raya, QColor("#555555"))[0];
    // The bar's middle is 1.5 to the left of the middle of the zero line, and the sum makes up for
    // that.
    EXPECT_NEAR((verdes[0]->x + verdes[0]->x2) / 2 + 1.5, (cero->x + cero->x2) / 2, 0.01);
    const auto rotulos = de_tipo(g.trazos(), TrazoReporte::Tipo::Texto, QColor("#777777"));
    int fechas = 0;
    for (const auto* r : rotulos) {
        // The amounts on the scale share this grey; the slash singles out the dates.
        fechas += r->texto.contains('/') ? 1 : 0;
    }
    EXPECT_EQ(fechas, 1);
}

// With 31 bars there is no room for 31 dates. Some are skipped, but the first and the last stay,
// so the range can be read.
TEST_F(Reportes, RotulosDeFechaSinEncimarse)
{
    GrabadorDeReporte g;
    generar_reporte_imagen("X", "p", resumen_base(), {}, {}, {}, {}, 850, std::nullopt, serie_de(31, 10, 1));
    std::vector<const TrazoReporte*> fechas;
    for (const auto* r : de_tipo(g.trazos(), TrazoReporte::Tipo::Texto, QColor("#777777"))) {
        if (r->texto.contains('/')) {
            fechas.push_back(r);
        }
    }
    ASSERT_GE(fechas.size(), 3u);
    EXPECT_LT(fechas.size(), 31u);
    EXPECT_EQ(fechas.front()->texto, "01/01");
    EXPECT_EQ(fechas.back()->texto, "31/01");
    // Skipping a label does not skip its bar.
    EXPECT_EQ(de_tipo(g.trazos(), TrazoReporte::Tipo::Relleno, QColor("#2e7d32")).size(), 31u);
}

// Days with no profit at all are different from having no series: the title stays, and a notice
// takes the place of the bars.
TEST_F(Reportes, TodoEnCeroSoloElAviso)
{
    GrabadorDeReporte g;
    generar_reporte_imagen("X", "p", resumen_base(), {}, {}, {}, {}, 850, std::nullopt, serie_de(10, 0));
    EXPECT_TRUE(buscar(g.trazos(), "Ganancia por día"));
    const auto* aviso = buscar(g.trazos(), "Sin ventas en el periodo.");
    ASSERT_TRUE(aviso);
    // The notice goes where the plot would begin, 180 + 26.
    EXPECT_DOUBLE_EQ(aviso->y, 206);
    // The block is as tall as its six lines: the first section's rule sits at 180 + 144 + 10.
    const auto separadores = de_tipo(g.trazos(), TrazoReporte::Tipo::Raya, QColor("#cccccc"));
    ASSERT_FALSE(separadores.empty());
    EXPECT_DOUBLE_EQ(separadores.front()->y, 180 + 144 + 10);
}

// The chart takes the width that the summary lines leave free, so it depends on the longest line
// in the given font.
TEST_F(Reportes, LineaMuyAnchaQuitaLaGrafica)
{
    const QFont f = _fuente(14);
    const std::vector<QString> lineas{QString(200, 'W')};
    // An empty x means no chart: 200 wide letters leave no space beside them.
    EXPECT_FALSE(sitio_para_la_grafica(lineas, f, 30, 820, serie_de(5, 1)).x);
    const auto sitio = sitio_para_la_grafica({QStringLiteral("Ingresos: $1.00")}, f, 30, 820, serie_de(5, 1));
    ASSERT_TRUE(sitio.x);
    EXPECT_EQ(sitio.alto, 210);
    // A series of zeros asks for 52, enough for title and notice, instead of the 210 of a full
    // chart. An empty series asks for no place.
    EXPECT_EQ(sitio_para_la_grafica({QStringLiteral("a")}, f, 30, 820, serie_de(5, 0)).alto, 52);
    EXPECT_FALSE(sitio_para_la_grafica({QStringLiteral("a")}, f, 30, 820, {}).x);
}

// ---- the tables ----

TEST_F(Reportes, TablaDeVentasPosicionesYPies)
{
    GrabadorDeReporte g;
    // The first sale has no empleado_usuario field, which the table tolerates, and costs more than
    // it sold for.
    const Filas ventas{fila({{"id", std::int64_t{7}},
                             {"fecha", t("2026-12-15 10:00:00")},
                             {"cliente", t("")},
                             {"metodo_pago", t("Efectivo")},
                             {"total", 100.0},
                             {"costo_total", 112.5}}),
                       fila({{"id", std::int64_t{42}},
                             {"fecha", t("2026-12-15 11:00:00")},
                             {"cliente", t("Ana María de los Ángeles")},
                             {"empleado_usuario", t("caja1")},
                             {"metodo_pago", t("Tarjeta")},
                             {"total", 1500.0},
                             {"costo_total", 500.0}})};
    const auto img = generar_historial_ventas_imagen("Mi Restaurante", "Hoy", ventas);
    EXPECT_EQ(img.ancho(), 1150);
    EXPECT_DOUBLE_EQ(buscar(g.trazos(), "Venta")->y, 148);
    EXPECT_DOUBLE_EQ(buscar(g.trazos(), "Venta")->x, 40);
    EXPECT_DOUBLE_EQ(buscar(g.trazos(), "Fecha")->x, 130);
    // Sale numbers are padded with zeros to six digits.
    const auto* id = buscar(g.trazos(), "#000007");
    ASSERT_TRUE(id);
    EXPECT_DOUBLE_EQ(id->y, 178);
    EXPECT_DOUBLE_EQ(buscar(g.trazos(), "#000042")->y, 204);
    // 100.00 - 112.50: a loss puts the sign after the currency symbol.
    EXPECT_TRUE(buscar(g.trazos(), "$-12.50"));
    // The limit here is 20: 17 characters, the last of them a blank, and the dots.
    EXPECT_TRUE(buscar(g.trazos(), "Ana María de los ..."));
    const auto negras = de_tipo(g.trazos(), TrazoReporte::Tipo::Raya, QColor(Qt::black));
    ASSERT_EQ(negras.size(), 2u);
    EXPECT_DOUBLE_EQ(negras[0]->y, 138);
    EXPECT_DOUBLE_EQ(negras[1]->y, 174);
    const auto pie = de_tipo(g.trazos(), TrazoReporte::Tipo::Raya, QColor("#cccccc"));
    ASSERT_EQ(pie.size(), 1u);
    EXPECT_DOUBLE_EQ(pie[0]->y, 230);
    const auto* total = buscar(g.trazos(), "Ventas listadas: 2   |   Total vendido: $1,600.00");
    ASSERT_TRUE(total);
    EXPECT_DOUBLE_EQ(total->y, 238);
    // Totals cover both sales: 1,600.00 sold less 612.50 of cost leaves 987.50.
    EXPECT_DOUBLE_EQ(buscar(g.trazos(), "Costo: $612.50   |   Ganancia: $987.50")->y, 260);
    // Cropped two pixels below the last ink.
    EXPECT_LT(img.alto(), 300);
    EXPECT_GT(img.alto(), 260);
}

// An empty table keeps its heading and footer.
TEST_F(Reportes, TablaVaciaConSuFrase)
{
    GrabadorDeReporte g;
    generar_compras_imagen("X", "Todo", {});
    const auto* frase = buscar(g.trazos(), "No hay compras registradas en el filtro aplicado.");
    ASSERT_TRUE(frase);
    EXPECT_DOUBLE_EQ(frase->y, 178);
    EXPECT_EQ(frase->color, QColor("#888888"));
    // The phrase takes the place of one row of 26, and the footer text is 8 below the rule.
    EXPECT_DOUBLE_EQ(buscar(g.trazos(), "Total de compras listadas: 0")->y, 178 + 26 + 8);
    EXPECT_TRUE(buscar(g.trazos(), "Total comprado: $0.00"));
}

// A row is shaded when its stock is at or below the minimum, unless the product does not track
// stock.
TEST_F(Reportes, InventarioSombreaSoloLoQueCuentaStock)
{
    GrabadorDeReporte g;
    auto producto = [](const char* nombre, double stock, double minimo, Valor controla) {
        return fila({{"nombre_producto", t(nombre)},
                     {"presentacion", t("")},
                     {"categoria", Nulo{}},
                     {"precio_costo_efectivo", 10.0},
                     {"precio_venta_efectivo", 25.0},
                     {"stock", stock},
                     {"stock_minimo", minimo},
                     {"controla_stock", controla}});
    };
    // Agua, 3 of 5, is shaded. Tacos is at its minimum but has the control off. Pan, exactly at 5,
    // is shaded because a null control counts as on. Café has plenty.
    const Filas productos{producto("Agua", 3, 5, std::int64_t{1}), producto("Tacos", 0, 0, std::int64_t{0}),
                          producto("Pan", 5, 5, Nulo{}), producto("Café", 9, 2, std::int64_t{1})};
    generar_inventario_imagen("X", "Todos", productos);
    const auto sombras = de_tipo(g.trazos(), TrazoReporte::Tipo::Relleno, QColor("#ffe0e0"));
    ASSERT_EQ(sombras.size(), 2u);
    // The shade starts 2 above the row's text and is 24 high, leaving 2 free before the next.
    EXPECT_DOUBLE_EQ(sombras[0]->y, 176);
    EXPECT_DOUBLE_EQ(sombras[0]->y2, 200);
    // Pan is the third row: 178 + 52 - 2 = 228. Skipped products keep their place.
    EXPECT_DOUBLE_EQ(sombras[1]->y, 178 + 2 * 26 - 2);
    const auto* stock = buscar(g.trazos(), "3");
    ASSERT_TRUE(stock);
    // Numbers end 10 before the right side of their column: the left margin plus the columns up to
    // stock make 1070, so the text ends at 1060.
    EXPECT_NEAR(stock->x2, 40 + 300 + 340 + 140 + 90 + 90 + 70 - 10, 0.01);
    EXPECT_TRUE(buscar(g.trazos(), "Total de productos listados: 4"));
}

// An empty supplier becomes "Sin definir" and null notes leave no line. The date comes from the
// list itself, not from the clock.
TEST_F(Reportes, ListaDeCompraConCuadrosYSinCosto)
{
    GrabadorDeReporte g;
    const Fila lista = fila({{"nombre", t("Lunes")},
                             {"nombre_proveedor", t("")},
                             {"fecha", t("2026-12-14 08:00:00")},
                             {"notas", Nulo{}}});
    const Filas detalle{
        fila({{"nombre_producto", t("Tortillas")},
              {"variante_desc", t("1 kg")},
              {"cantidad", 4.0},
              {"costo_estimado", 0.0}}),
        fila({{"nombre_producto", t("Limones")}, {"cantidad", 2.0}, {"costo_estimado", 35.0}})};
    const auto img = generar_lista_compra_imagen("X", lista, detalle);
    EXPECT_EQ(img.ancho(), 1000);
    EXPECT_TRUE(buscar(g.trazos(), "Lista de compra: Lunes"));
    EXPECT_TRUE(buscar(g.trazos(), "Proveedor: Sin definir"));
    EXPECT_TRUE(buscar(g.trazos(), "Generada el 2026-12-14 08:00:00"));
    EXPECT_TRUE(buscar(g.trazos(), "Tortillas (1 kg)"));
    int rayas = 0;
    for (const auto& tr : g.trazos()) {
        rayas += tr.texto == "—" ? 1 : 0;
    }
    // A cost of zero means unknown: a dash for the unit cost and another for the row's amount,
    // both for Tortillas. It adds nothing to the total, which is 2 * 35 = 70.
    EXPECT_EQ(rayas, 2);
    EXPECT_TRUE(buscar(g.trazos(), "$70.00"));
    EXPECT_TRUE(buscar(g.trazos(), "Costo estimado total: $70.00"));
    EXPECT_TRUE(buscar(g.trazos(), "Renglones: 2"));
    const auto cuadros = de_tipo(g.trazos(), TrazoReporte::Tipo::Cuadro, QColor(Qt::black));
    ASSERT_EQ(cuadros.size(), 2u);
    // Rows here are 30 apart, and the box to tick sits 2 below the top of the text.
    EXPECT_DOUBLE_EQ(cuadros[1]->y, 178 + 30 + 2);
    for (const auto& tr : g.trazos()) {
        EXPECT_FALSE(tr.texto.startsWith("Notas:"));
    }
}

// Actions are looked up in the map received; a code that is not there is printed as it is, so a
// new action still shows.
TEST_F(Reportes, AuditoriaEtiquetasYCortes)
{
    GrabadorDeReporte g;
    const Filas registros{fila({{"fecha", t("2026-12-15 09:00:00")},
                                {"empleado_usuario", Nulo{}},
                                {"accion", t("EDITAR_PRODUCTO")},
                                {"detalle", std::string(100, 'd')}}),
                          fila({{"fecha", t("2026-12-15 09:01:00")},
                                {"empleado_usuario", t("ana")},
                                {"accion", t("OTRA")},
                                {"detalle", t("")}})};
    generar_auditoria_imagen("X", "Hoy", registros, {{"EDITAR_PRODUCTO", "Editó producto"}});
    EXPECT_TRUE(buscar(g.trazos(), "Editó producto"));
    EXPECT_TRUE(buscar(g.trazos(), "OTRA"));
    // The detail is limited to 95 characters, 92 and the dots.
    EXPECT_TRUE(buscar(g.trazos(), QString(92, 'd') + "..."));
    // Left margin plus the widths of date, user and action, which is 500.
    EXPECT_DOUBLE_EQ(buscar(g.trazos(), "Detalle")->x, 40 + 150 + 140 + 170);
}

// A row without a column the table requires makes the drawer throw and not draw a blank, so the
// caller has to handle std::out_of_range.
TEST_F(Reportes, FilaSinColumnaNecesariaLlegaAlLlamador)
{
    EXPECT_THROW(generar_compras_imagen("X", "f", {fila({{"fecha", t("hoy")}})}), std::out_of_range);
}

// The six reports as pictures to look at.
TEST_F(Reportes, SeisReportesComoImagen)
{
    const auto salida = carpeta_de_salida();
    QTemporaryDir dir;
    QImage logo(300, 120, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        // The block ends the painter before the logo is saved.
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(21, 101, 192));
        p.drawEllipse(10, 10, 280, 100);
    }
    const std::filesystem::path ruta = dir.filePath("logo.png").toStdString();
    logo.save(QString::fromStdString(ruta.string()));

    Fila r = resumen_base();
    r.poner("faltantes_monto", 150.0);
    r.poner("faltantes_num", std::int64_t{1});
    Filas top;
    for (int i = 0; i < 10; ++i) {
        // The first name has 53 characters, so the picture also shows a cut one.
        top.push_back(
            fila({{"nombre_producto",
                   t(i == 0 ? "Orden de tacos al pastor con todo y piña extra grande" : "Agua de horchata")},
                  {"cantidad_total", 30.0 - i},
                  {"total_vendido", 900.0 - 50 * i}}));
    }
    // Profit falls from 600 to -500 across zero, so the 45 days give 7 weekly bars: three gains, a
    // fourth that adds up to exactly 0, and three losses.
    Filas serie = serie_de(45, 600, -25);
    const Filas bajo{
        fila({{"nombre_producto", t("Refresco")}, {"presentacion", t("600 ml")}, {"stock", 2.0}})};
    const Filas faltan{fila({{"fecha_cierre", t("2026-12-10 22:00:00")},
                             {"empleado_usuario", t("ana")},
                             {"diferencia", -150.0}})};
    // A picture that cannot be written fails the test.
    auto guardar = [&](const ImagenDocumento& img, const char* nombre) {
        EXPECT_TRUE(img.qimage().save(QString::fromStdString((salida / nombre).string())));
    };
    const auto balance = generar_reporte_imagen("Mi Restaurante", "Del 2026-11-01 al 2026-12-15", r, top,
                                                bajo, top, faltan, 850, ruta, serie);
    // The logo sits top-left: 300 x 120 is pasted 230 wide, held at 190 x 76.
    EXPECT_EQ(QColor(balance.qimage().pixel(30 + 95, 22 + 38)), QColor(21, 101, 192));
    guardar(balance, "reporte_balance.png");
    Filas ventas;
    for (int i = 1; i <= 12; ++i) {
        ventas.push_back(fila({{"id", std::int64_t{i}},
                               {"fecha", t("2026-12-15 10:00:00")},
                               {"cliente", t("Público")},
                               {"empleado_usuario", t("caja1")},
                               {"metodo_pago", t("Efectivo")},
                               {"total", 100.0 * i},
                               {"costo_total", 40.0 * i}}));
    }
    guardar(generar_historial_ventas_imagen("Mi Restaurante", "Hoy", ventas, 1150, ruta),
            "reporte_ventas.png");
    Filas productos;
    for (int i = 0; i < 12; ++i) {
        // Stock goes from 10 down to -1 against a minimum of 5, which covers rows above, at and
        // below it. The controla_stock field is left out, and the drawer accepts that.
        productos.push_back(fila({{"nombre_producto", t("Cerveza clara")},
                                  {"presentacion", t("355 ml")},
                                  {"categoria", t("Bebidas")},
                                  {"descripcion", t("Botella fría")},
                                  {"precio_costo_efectivo", 18.0},
                                  {"precio_venta_efectivo", 45.0},
                                  {"stock", 10.0 - i},
                                  {"stock_minimo", 5.0}}));
    }
    guardar(generar_inventario_imagen("Mi Restaurante", "Todos", productos, 1150, ruta),
            "reporte_inventario.png");
    guardar(generar_auditoria_imagen("Mi Restaurante", "Hoy",
                                     {fila({{"fecha", t("2026-12-15 09:00:00")},
                                            {"empleado_usuario", t("admin")},
                                            {"accion", t("EDITAR_PRODUCTO")},
                                            {"detalle", t("Cambió el precio de Tacos a $25.00")}})},
                                     {{"EDITAR_PRODUCTO", "Editó producto"}}, 1150, ruta),
            "reporte_auditoria.png");
    guardar(generar_compras_imagen("Mi Restaurante", "Diciembre",
                                   {fila({{"fecha", t("2026-12-01 09:00:00")},
                                          {"nombre_proveedor", t("Abarrotes Don Luis")},
                                          {"total", 2350.0},
                                          {"notas", t("Pago en efectivo")},
                                          {"empleado_usuario", t("admin")}})},
                                   1150, ruta),
            "reporte_compras.png");
    // One product with a cost and one without, so the picture shows both an amount and the dashes.
    guardar(generar_lista_compra_imagen(
                "Mi Restaurante",
                fila({{"nombre", t("Mercado del lunes")},
                      {"nombre_proveedor", t("Central de abasto")},
                      {"fecha", t("2026-12-14 08:00:00")},
                      {"notas", t("Llevar bolsas")}}),
                {fila({{"nombre_producto", t("Limones")},
                       {"variante_desc", t("kg")},
                       {"cantidad", 3.0},
                       {"costo_estimado", 35.0}}),
                 fila({{"nombre_producto", t("Cilantro")}, {"cantidad", 2.0}, {"costo_estimado", 0.0}})},
                1000, ruta),
            "reporte_lista_compra.png");
}

} // namespace
} // namespace velmora
