// Free text the owner types, in every drawing: shrunk, then cut with "…", never past the edge
// nor over the logo.
#include "documentos/reporte.h"
#include "documentos/texto_ajustado.h"
#include "documentos/ticket.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velmora {
namespace {

// 100 characters, as an owner may well type a branch into the name.
const std::string NOMBRE_LARGO =
    "Taquería y Antojitos La Güera de Doña Lupita Hernández, Sucursal Centro Histórico de la Ciudad ABCDE";
const std::string NOMBRE_CORTO = "La Güera";

// The count is taken on the QString, in UTF-16 units. The std::string holds UTF-8, where each
// accented letter takes two bytes, so its own size() is above 100.
TEST(NombreLargo, TieneCienCaracteres) { ASSERT_EQ(QString::fromStdString(NOMBRE_LARGO).size(), 100); }

// ---- the helper ----

TEST(AjustarTexto, CabeTalCual)
{
    const QFont f = _fuente(30, true);
    const TextoAjustado t = ajustar_texto(nullptr, QStringLiteral("Mi Restaurante"), f, 800);
    EXPECT_EQ(t.texto, QStringLiteral("Mi Restaurante"));
    EXPECT_EQ(t.fuente.pixelSize(), 30);
    // `avance` must be the plain advance of the whole text in the font handed in, since nothing
    // was shrunk or cut.
    EXPECT_DOUBLE_EQ(t.avance, QFontMetricsF(f).horizontalAdvance(t.texto));
}

// The limit is set at 80 % of the measured width, so the test holds for whatever font is
// installed. A size near 30 x 0.8 = 24 should fit, which needs the minimum size for 30 to be no
// higher than that; otherwise the text would be cut and the first check would fail.
TEST(AjustarTexto, PrimeroSeAchicaEntero)
{
    const QFont f = _fuente(30, true);
    const QString texto = QStringLiteral("Taquería La Güera de Doña Lupita");
    const double entero = ancho_con_tinta(nullptr, texto, f);
    const TextoAjustado t = ajustar_texto(nullptr, texto, f, entero * 0.8);
    EXPECT_EQ(t.texto, texto);
    EXPECT_LT(t.fuente.pixelSize(), 30);
    EXPECT_GE(t.fuente.pixelSize(), tamano_minimo_texto_libre(30));
    EXPECT_LE(t.ancho, entero * 0.8);
}

// 300 px for 100 characters leaves 3 px each, too little even at the minimum size, so shrinking
// runs out and the cut has to follow.
TEST(AjustarTexto, DespuesSeCortaConPuntosSuspensivosAlTamanoMinimo)
{
    const QFont f = _fuente(30, true);
    const QString texto = QString::fromStdString(NOMBRE_LARGO);
    const TextoAjustado t = ajustar_texto(nullptr, texto, f, 300);
    EXPECT_EQ(t.fuente.pixelSize(), tamano_minimo_texto_libre(30));
    // Either form of the ellipsis passes, the single character U+2026 or three dots.
    EXPECT_TRUE(t.texto.endsWith(QChar(0x2026)) || t.texto.endsWith(QStringLiteral("...")))
        << t.texto.toStdString();
    // The cut takes from the end: the first ten characters, "Taquería y", must still be those of
    // the original.
    EXPECT_TRUE(texto.startsWith(t.texto.left(10)));
    EXPECT_LE(t.ancho, 300);
    // Measured again from the returned text and font, so that `ancho` cannot be a figure left over
    // from before the cut.
    EXPECT_LE(ancho_con_tinta(nullptr, t.texto, t.fuente), 300);
}

TEST(AjustarTexto, CentradoSeMueveSoloLoQueHaceFalta)
{
    TextoAjustado t;
    // Filled by hand, with no font involved, so the results are exact. Both widths are equal, and
    // the outcome does not depend on which one centres and which one is held against the limits.
    t.ancho = t.avance = 100;
    // 425 - 50 = 375, and 375 to 475 lies inside 30 to 820. With the left limit at 400 the start
    // moves up to 400. Around 800 the text would span 750 to 850, so it starts at 820 - 100 = 720.
    EXPECT_DOUBLE_EQ(centrar_dentro(425, t, 30, 820), 375);  // fits centred: where it was
    EXPECT_DOUBLE_EQ(centrar_dentro(425, t, 400, 820), 400); // clears the logo on the left
    EXPECT_DOUBLE_EQ(centrar_dentro(800, t, 30, 820), 720);  // keeps off the right edge
}

// ---- the reports ----

// Columns from `x0` to `x1` (excluded) of rows [y0, y1) that hold ink.
bool hay_tinta(const QImage& img, int x0, int x1, int y0, int y1)
{
    // The far bounds and the left one are clamped to the image, so callers may ask for more than
    // it has. `y0` is used as given and must be 0 or more.
    for (int y = y0; y < std::min(y1, img.height()); ++y) {
        for (int x = std::max(0, x0); x < std::min(x1, img.width()); ++x) {
            // Anything darker than grey 250 is ink; the faintest antialiasing passes as paper. The
            // pale test logo has grey 233, so it counts as ink too.
            if (qGray(img.pixel(x, y)) < 250) {
                return true;
            }
        }
    }
    return false;
}

class Membrete : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no report is drawn with a
        // logo that was not written.
        ASSERT_TRUE(m_dir.isValid());
        // A wide, pale logo: any text drawn over it shows.
        QImage logo(380, 184, QImage::Format_ARGB32);
        // 380 x 184 is exactly twice the 190 x 92 box checked below, so scaling keeps the
        // proportions. The colour is opaque and uniform, which lets a pixel comparison reveal a
        // single stroke of text.
        logo.fill(QColor(255, 236, 179));
        m_logo = m_dir.filePath("logo.png").toStdString();
        ASSERT_TRUE(logo.save(QString::fromStdString(m_logo.string())));
    }

    // Removes the folder and the logo in it when the fixture is destroyed; googletest builds a new
    // fixture for each test.
    QTemporaryDir m_dir;
    std::filesystem::path m_logo;
};

struct CasoReporte
{
    const char* nombre;
    // Gives the three generators one signature. Only the name and the logo vary; each lambda fixes
    // the remaining arguments.
    std::function<ImagenDocumento(const std::string& negocio, const std::filesystem::path& logo)> dibujar;
};
// Membrete already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ReporteConNombreLargo : public Membrete, public ::testing::WithParamInterface<CasoReporte>
{
};

Fila resumen()
{
    Fila r;
    for (const char* campo :
         {"ingresos", "costos", "faltantes_monto", "ganancia", "valor_inventario", "caja_inicial"}) {
        r.poner(campo, 0.0);
    }
    // The braces make the counts 64-bit integers, while the amounts above are doubles.
    r.poner("faltantes_num", std::int64_t{0});
    r.poner("num_ventas", std::int64_t{0});
    return r;
}

TEST_P(ReporteConNombreLargo, QuedaDentroDelMargenYFueraDelLogo)
{
    // Drawn before the recorder exists. The recorder is not passed to the drawer, so it has to be
    // in place just for the drawing it observes, or the strokes of both names would mix.
    const ImagenDocumento corto = GetParam().dibujar(NOMBRE_CORTO, m_logo);
    GrabadorDeReporte grabador;
    const ImagenDocumento largo = GetParam().dibujar(NOMBRE_LARGO, m_logo);
    const QImage& a = corto.qimage();
    const QImage& b = largo.qimage();
    // The two images are compared at the same coordinates, which means nothing unless the widths
    // agree.
    ASSERT_EQ(a.width(), b.width());

    // The logo as pasted: 190 x 92 at (30, 22).
    const TrazoReporte* logo = nullptr;
    for (const auto& t : grabador.trazos()) {
        if (t.texto == QStringLiteral("logo")) {
            logo = &t;
        }
    }
    ASSERT_NE(logo, nullptr);
    for (int y = static_cast<int>(logo->y); y < static_cast<int>(logo->y2); ++y) {
        for (int x = static_cast<int>(logo->x); x < static_cast<int>(logo->x2); ++x) {
            // Text painted over the logo changes a pixel here. Text painted first and then covered
            // by the opaque logo would not, and the check of `nombre->x` below is what catches
            // that.
            ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << "the logo's box changed at " << x << "," << y;
        }
    }
    // Nothing in the margins of the letterhead, on either side.
    EXPECT_FALSE(hay_tinta(b, 0, MARGEN_REPORTE, 0, 138));
    // One column of tolerance for antialiasing at the right edge. The 138 rows reach past the
    // logo, which ends at row 22 + 92 = 114.
    EXPECT_FALSE(hay_tinta(b, b.width() - MARGEN_REPORTE + 1, b.width(), 0, 138));
    // The name is there, shortened, right of the logo.
    const TrazoReporte* nombre = nullptr;
    for (const auto& t : grabador.trazos()) {
        // The name is found by its row because its text is no longer the one passed in.
        if (t.tipo == TrazoReporte::Tipo::Texto && t.y == 30) {
            nombre = &t;
        }
    }
    ASSERT_NE(nombre, nullptr);
    EXPECT_TRUE(nombre->texto.startsWith(QStringLiteral("Taquería y Antojitos")));
    // Being different from the full name shows it was cut, so this case exercises more than the
    // shrinking.
    EXPECT_NE(nombre->texto, QString::fromStdString(NOMBRE_LARGO));
    EXPECT_GE(nombre->x, logo->x2);
    EXPECT_LE(nombre->x2, b.width() - MARGEN_REPORTE);
}

INSTANTIATE_TEST_SUITE_P(
    Reportes, ReporteConNombreLargo,
    ::testing::Values(CasoReporte{"Balance",
                                  [](const std::string& n, const std::filesystem::path& logo) {
                                      return generar_reporte_imagen(n, "Del 2026-01-01 al 2026-01-31",
                                                                    resumen(), {}, {}, {}, {}, 850, logo);
                                  }},
                      CasoReporte{"Inventario",
                                  [](const std::string& n, const std::filesystem::path& logo) {
                                      return generar_inventario_imagen(n, "Todos", {}, 1150, logo);
                                  }},
                      CasoReporte{"ListaDeCompra",
                                  [](const std::string& n, const std::filesystem::path& logo) {
                                      Fila lista;
                                      // The list's own name gets the long text as well, so both
                                      // places where it may appear are under test.
                                      lista.poner("nombre", n);
                                      lista.poner("fecha_creacion", std::string("2026-01-02"));
                                      return generar_lista_compra_imagen(n, lista, {}, 1000, logo);
                                  }}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// ---- the papers ----

struct CasoPapel
{
    const char* nombre;
    // Puts the one text into several typed fields of a paper and returns the layout, which the
    // test both inspects and paints.
    std::function<DisenoDocumento(const std::string& texto, const ConfigTicket& config)> disenar;
    int margen; // the drawer's margin at the default settings
};
class PapelConTextoLargo : public ::testing::TestWithParam<CasoPapel>
{
};

Fila comanda(const std::string& texto)
{
    Fila c;
    // Take-away orders print the customer, which gives the bill and the kitchen paper one more
    // typed text to fit.
    c.poner("tipo", std::string("Para llevar"));
    c.poner("numero_orden", std::int64_t{3});
    c.poner("mesa_numero", std::string());
    c.poner("cliente", texto);
    c.poner("mesero", texto);
    c.poner("abierta_en", std::string("2026-01-02 13:45:00"));
    return c;
}

Fila linea(const std::string& notas)
{
    Fila l;
    l.poner("producto_nombre", std::string("Tacos"));
    l.poner("presentacion", std::string());
    l.poner("cantidad", std::int64_t{1});
    l.poner("precio_unitario", 20.0);
    l.poner("notas", notas);
    return l;
}

TEST_P(PapelConTextoLargo, CadaTextoQuedaEntreLosMargenes)
{
    for (int ancho : {384, 576}) {
        ConfigTicket config;
        config.ancho_papel_px = ancho;
        const DisenoDocumento d = GetParam().disenar(NOMBRE_LARGO, config);
        const int M = GetParam().margen;
        const ImagenDocumento img = pintar_diseno(d);
        // Counts the texts checked. Without it, a filter that matched nothing would let the test
        // pass with no check made.
        int libres = 0;
        for (const auto& t : d.textos) {
            // Only what came from the typed text; the papers' own sentences are the drawer's.
            if (!t.texto.contains(QStringLiteral("aquer"), Qt::CaseInsensitive) &&
                !t.texto.contains(QStringLiteral("XXXX"))) {
                // Ignoring case, "aquer" also finds the capitals of the kitchen paper. The name
                // holds it once, so later pieces of a wrapped name are skipped.
                continue;
            }
            ++libres;
            // Uses the same measure that ajustar_texto is held to above, rather than the plain
            // advance.
            const double derecha = t.x + ancho_con_tinta(nullptr, t.texto, t.fuente);
            EXPECT_GE(t.x, M - 0.01) << ancho << ": " << t.texto.toStdString();
            EXPECT_LE(derecha, ancho - M + 0.01) << ancho << ": " << t.texto.toStdString();
            const QFontMetricsF m(t.fuente);
            // Rounded down here and up below, so the rows cover the full height of the text even
            // when `y` has a fraction.
            const int arriba = static_cast<int>(t.y);
            const int abajo = static_cast<int>(std::ceil(t.y + m.ascent() + m.descent()));
            // The column next to the margin is left out for antialiasing. With M = 16 on 384 px,
            // columns 0 to 14 and 369 to 383 must be blank.
            EXPECT_FALSE(hay_tinta(img.qimage(), 0, M - 1, arriba, abajo))
                << ancho << ": " << t.texto.toStdString();
            EXPECT_FALSE(hay_tinta(img.qimage(), ancho - M + 1, ancho, arriba, abajo))
                << ancho << ": " << t.texto.toStdString();
        }
        EXPECT_GE(libres, 2) << ancho;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Papeles, PapelConTextoLargo,
    ::testing::Values(CasoPapel{"Ticket",
                                [](const std::string& texto, ConfigTicket config) {
                                    // `config` is taken by value here so that the lines can be
                                    // added without touching the caller's. Inner lists of pairs
                                    // that begin with a string become JSON objects.
                                    config.campos_extra = nlohmann::ordered_json::array(
                                        {{{"texto", texto}, {"posicion", "arriba"}},
                                         {{"texto", texto}, {"posicion", "final"}}});
                                    Fila venta = venta_muestra();
                                    venta.poner("fecha", std::string("2026-01-02 13:45:00"));
                                    venta.poner("cliente", texto);
                                    venta.poner("empleado_nombre_completo", texto);
                                    return disenar_ticket(texto, venta, detalle_muestra(), config,
                                                          std::nullopt);
                                },
                                16},
                      CasoPapel{"Cuenta",
                                [](const std::string& texto, const ConfigTicket& config) {
                                    TotalesDeCuenta totales;
                                    totales.total = 20;
                                    return disenar_cuenta(texto, comanda(texto), {linea("")}, totales, config,
                                                          std::nullopt);
                                },
                                16},
                      CasoPapel{"Comanda",
                                [](const std::string& texto, const ConfigTicket& config) {
                                    // One long word in the notes: wrapping alone cannot keep it inside.
                                    return disenar_comanda(texto, comanda(texto),
                                                           {linea(std::string(60, 'X'))}, config);
                                },
                                14}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

TEST(PapelConTextoCorto, QuedaDondeEstaba)
{
    // A name that fits is centred by its advance, as before.
    ConfigTicket config;
    const DisenoDocumento d = disenar_cuenta("Mi Restaurante", comanda("Ana"), {linea("")}, TotalesDeCuenta{},
                                             config, std::nullopt);
    ASSERT_FALSE(d.textos.empty());
    // With no logo, the business name is the first text the bill places.
    const auto& t = d.textos.front();
    EXPECT_EQ(t.texto, QStringLiteral("Mi Restaurante"));
    // The exact formula is needed here: on the default 576 px the text starts at 288 minus half
    // its advance, with no shift from the margin limits.
    EXPECT_DOUBLE_EQ(t.x,
                     config.ancho_papel_px / 2.0 - QFontMetricsF(t.fuente).horizontalAdvance(t.texto) / 2.0);
}

} // namespace
} // namespace velmora
