// The information pages: line breaking, justification, the callout, the traffic light, the
// wordmark, the card and its icons. Positions come from the recorder; colours from pixels.
#include "comun/nombre_de_caso.h"
#include "documentos/reporte.h"

#include "escritorio/paleta.h"

#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace velmora {
namespace {

// Checks the page drawers from the low-level helpers up to whole pages: a test splits text into
// lines, hands them to a drawing helper or a page generator, and then looks at what came out.
// Positions are read from a GrabadorDeReporte, which has to be created before the drawing because
// the drawers receive no recorder as an argument. Colours are read from the pixels of the image.
// The helpers draw on a Lienzo, while the generators return their own ImagenDocumento. This
// paragraph is the shared long text, enough for three or more lines at the widths used here.
constexpr char PARRAFO[] =
    "Cada platillo que se captura en una mesa queda en espera hasta que el mesero lo confirma; "
    "solo entonces sale el papel de la cocina o aparece en la pantalla del área, con la hora en que entró "
    "y el nombre de quien lo pidió, para que nadie prepare dos veces lo mismo ni se quede nada olvidado.";

// The VELMORA_CAPTURAS variable chooses the folder; unset or empty, it is salida_documentos under
// the working directory. Missing parent folders are created too, and an existing folder is
// accepted, so every test can call this before saving.
std::filesystem::path carpeta_de_salida()
{
    const QString elegida = qEnvironmentVariable("VELMORA_CAPTURAS");
    auto c = elegida.isEmpty() ? std::filesystem::current_path() / "salida_documentos"
                               : std::filesystem::path(elegida.toStdString());
    std::filesystem::create_directories(c);
    return c;
}

// A white page with a painter already open on it, which the line helpers need both to measure and
// to draw.
struct Lienzo
{
    Lienzo(int w = 900, int h = 600)
        : imagen(w, h, QImage::Format_RGB32)
    {
        imagen.fill(Qt::white);
        p.begin(&imagen);
    }
    // Declared before the painter on purpose: members are destroyed in reverse order, so the
    // painter closes while its image still exists.
    QImage imagen;
    QPainter p;
};

// Each blank is a separator, so two in a row enclose an empty word. Joining the words with one
// blank gives back the original text, double blank included.
TEST(PartirLineas, DosBlancosDanUnaPalabraVaciaYNadaSePierde)
{
    Lienzo l;
    const auto lineas = _partir_lineas(l.p, QStringLiteral("uno  dos"), _fuente(13), 500);
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_EQ(lineas[0], (QStringList{"uno", "", "dos"}));
}

// Empty text still takes up one line, holding one empty word, so a caller that multiplies lines by
// line height leaves room for it.
TEST(PartirLineas, TextoVacioEsUnaLinea)
{
    Lienzo l;
    const auto lineas = _partir_lineas(l.p, QString(), _fuente(13), 500);
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_EQ(lineas[0], QStringList{QString()});
}

// A word is not broken to fit. Here "a" closes the first line, the long word overflows 60 pixels
// alone on the second, and "b" starts a third.
TEST(PartirLineas, PalabraMasAnchaQueElMaximoVaSola)
{
    Lienzo l;
    const QFont f = _fuente(13);
    const QString larga = QStringLiteral("Supercalifragilisticoespialidoso");
    const auto lineas = _partir_lineas(l.p, QStringLiteral("a ") + larga + QStringLiteral(" b"), f, 60);
    ASSERT_EQ(lineas.size(), 3u);
    EXPECT_EQ(lineas[1], QStringList{larga});
    // Proves that the case is real: with a font narrow enough for the word to fit in 60, the lines
    // above would test nothing.
    EXPECT_GT(QFontMetricsF(f, &l.imagen).horizontalAdvance(larga), 60);
}

// Text starts at x 50 and is 400 wide, so stretched lines must end at 450.
TEST(Justificado, CadaLineaMenosLaUltimaTerminaEnElMargen)
{
    Lienzo l;
    const QFont f = _fuente(17);
    const auto lineas = _partir_lineas(l.p, QString::fromUtf8(PARRAFO), f, 400);
    ASSERT_GE(lineas.size(), 3u);
    GrabadorDeReporte g;
    const double abajo = _dibujar_lineas_justificadas(l.p, lineas, f, 50, 400, 20, 26);
    // The returned value is where the next block may start: the top, 20, plus 26 for each line,
    // the last one included.
    EXPECT_DOUBLE_EQ(abajo, 20 + 26.0 * static_cast<double>(lineas.size()));
    // The right end of each line's last word, by line top.
    std::map<int, double> fin;
    std::map<int, int> palabras;
    // A stretched line is recorded as several strokes, so they are gathered by rounded top. The
    // maps keep rows in ascending order, which makes the last entry the last line of the
    // paragraph.
    for (const auto& t : g.trazos()) {
        const int fila = static_cast<int>(std::lround(t.y));
        fin[fila] = std::max(fin[fila], t.x2);
        ++palabras[fila];
    }
    ASSERT_EQ(fin.size(), lineas.size());
    std::size_t n = 0;
    for (const auto& [fila, derecha] : fin) {
        if (++n < lineas.size()) {
            EXPECT_NEAR(derecha, 450, 1) << "línea " << n;
        } else {
            // The last line keeps its natural width and is recorded as one stroke, which is why
            // its word count is 1 although it may hold several words.
            EXPECT_LT(derecha, 449) << "la última queda sin estirar";
            EXPECT_EQ(palabras[fila], 1) << "la última se dibuja de una pieza";
        }
    }
}

// A line with one word has no gaps to share the slack among, so it stays at the left. It is placed
// first because the last line would be left unstretched anyway and would not show this.
TEST(Justificado, UnaLineaDeUnaPalabraNoSeEstira)
{
    Lienzo l;
    GrabadorDeReporte g;
    _dibujar_lineas_justificadas(l.p, {QStringList{"sola"}, QStringList{"otra", "más"}}, _fuente(13), 30, 600,
                                 10, 20);
    // Two strokes for three words: "sola", and the last line "otra más" drawn whole.
    ASSERT_EQ(g.trazos().size(), 2u);
    EXPECT_EQ(g.trazos()[0].texto, "sola");
    EXPECT_DOUBLE_EQ(g.trazos()[0].x, 30);
    EXPECT_LT(g.trazos()[0].x2, 100);
}

TEST(Vinetas, UnaVinetaPorElementoYSuTextoSangrado)
{
    Lienzo l;
    const QFont f = _fuente(13);
    const std::vector<QString> items = {QString::fromUtf8(PARRAFO), QStringLiteral("Memoria RAM: 4 GB.")};
    // The same width the bullet drawer has for its text: 870 - 30 = 840, less the 18 of indent.
    // With another width the expected line count would differ.
    const auto lineas = _partir_lineas(l.p, items[0], f, 840 - 18);
    GrabadorDeReporte g;
    const double abajo = _dibujar_bullets_justificados(l.p, items, f, 30, 870, 100, 20);
    // Each item adds its lines at 20 plus a gap of 10, after the last item too. If the paragraph
    // took 3 lines, the bottom would be 100 + 60 + 10 + 20 + 10 = 200.
    EXPECT_DOUBLE_EQ(abajo, 100 + 20.0 * static_cast<double>(lineas.size()) + 10 + 20 + 10);
    std::vector<double> vinetas;
    for (const auto& t : g.trazos()) {
        if (t.texto == QStringLiteral("•")) {
            EXPECT_DOUBLE_EQ(t.x, 30);
            vinetas.push_back(t.y);
        } else {
            EXPECT_DOUBLE_EQ(t.x, 48) << t.texto.toStdString();
            // Half a pixel of slack, since the stretched positions are fractional.
            EXPECT_LE(t.x2, 870.5);
        }
    }
    // One bullet for each item, level with its first line; the wrapped lines get none.
    EXPECT_EQ(vinetas, (std::vector<double>{100, 100 + 20.0 * static_cast<double>(lineas.size()) + 10}));
}

TEST(CajaDestacada, DevuelveSuFondoConBarraYRelleno)
{
    Lienzo l;
    const QColor barra("#f59e0b"), relleno("#fffbeb");
    const std::vector<QStringList> cuerpo = {QStringList{"dos", "líneas"}, QStringList{"fin"}};
    const double abajo = _dibujar_caja_destacada(l.p, 30, 870, 100, QStringLiteral("Título"), cuerpo,
                                                 _fuente(16, true), _fuente(13), barra, relleno, 20);
    // Painting is finished before the pixels are read.
    l.p.end();
    // Padding 16, title 26, two body lines of 20 and padding 16 again, which puts the bottom at
    // 198.
    EXPECT_DOUBLE_EQ(abajo, 100 + 16 + 26 + 40 + 16);
    // Checks the first, a middle and the last row of the box. The bar covers columns 30 to 35 and
    // the fill runs from 36 to 870, with both the right edge and the bottom row 198 included.
    for (int y : {100, 140, 198}) {
        EXPECT_EQ(l.imagen.pixelColor(30, y), barra) << y;
        EXPECT_EQ(l.imagen.pixelColor(35, y), barra) << y;
        EXPECT_EQ(l.imagen.pixelColor(36, y), relleno) << y;
        EXPECT_EQ(l.imagen.pixelColor(870, y), relleno) << y;
    }
    EXPECT_EQ(l.imagen.pixelColor(871, 150), QColor(Qt::white));
    EXPECT_EQ(l.imagen.pixelColor(500, 199), QColor(Qt::white));
    EXPECT_EQ(l.imagen.pixelColor(500, 99), QColor(Qt::white));
}

struct CasoSemaforo
{
    int puntos;
    int maximo;
    // Also the key into _FONDO_POR_COLOR and the source of the case's name.
    const char* color;
    const char* fondo;
};
class Semaforo : public ::testing::TestWithParam<CasoSemaforo>
{
};

TEST_P(Semaforo, ColorYFondo)
{
    const auto& c = GetParam();
    EXPECT_EQ(_color_por_puntaje(c.puntos, c.maximo), c.color);
    EXPECT_EQ(_FONDO_POR_COLOR.at(c.color), c.fondo);
}

// Full marks are green, anything between is amber, and zero or less is red. The case 0 of 0 is
// green, so reaching the maximum has to win over having no points.
INSTANTIATE_TEST_SUITE_P(
    Puntajes, Semaforo,
    ::testing::Values(CasoSemaforo{100, 100, "#2e7d32", "#f0fdf4"},
                      CasoSemaforo{99, 100, "#f59e0b", "#fffbeb"}, CasoSemaforo{1, 100, "#f59e0b", "#fffbeb"},
                      CasoSemaforo{0, 100, "#c62828", "#fef2f2"}, CasoSemaforo{20, 35, "#f59e0b", "#fffbeb"},
                      CasoSemaforo{35, 35, "#2e7d32", "#f0fdf4"}, CasoSemaforo{0, 0, "#2e7d32", "#f0fdf4"},
                      CasoSemaforo{-3, 15, "#c62828", "#fef2f2"}),
    pruebas::NombrePor<&CasoSemaforo::color>{});

// The brand is the one thing that varies, so differences between two of these pages come from it.
ImagenDocumento nosotros(const char* marca)
{
    return generar_nosotros_imagen(marca, "Sistemas para negocios", "La Fonda", {PARRAFO, PARRAFO},
                                   "Nuestra misión", PARRAFO, "Gracias por confiar en nosotros.");
}

// Exact match: antialiased edge pixels, which blend with the background, do not count.
bool es(const QColor& c, const char* hex) { return c == QColor(hex); }

// Columns of the wordmark's rows holding exactly the colour.
int cuenta(const QImage& img, int x0, int x1, int y0, int y1, const char* hex)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            n += es(img.pixelColor(x, y), hex);
        }
    }
    return n;
}

// The name is white up to the hyphen and light blue from the hyphen on.
TEST(Nosotros, LaMarcaCambiaDeColorEnElGuion)
{
    const ImagenDocumento img = nosotros("Tol-vera");
    EXPECT_EQ(img.ancho(), 900);
    const QFont f = _fuente(36, true);
    // Measured against the page image itself, so that the widths match the ones used to draw on
    // it.
    const QFontMetricsF m(f, &img.qimage());
    const double x0 = 450 - m.horizontalAdvance("Tol-vera") / 2;
    // The name is centred on 450, so its left end is 450 minus half its width, and the change of
    // colour falls one "Tol" further right. The counts skip the column at the cut, where both
    // colours could meet.
    const int corte = static_cast<int>(x0 + m.horizontalAdvance("Tol"));
    const int fin = static_cast<int>(x0 + m.horizontalAdvance("Tol-vera")) + 2;
    EXPECT_GT(cuenta(img.qimage(), int(x0) - 2, corte - 1, 22, 58, "#ffffff"), 50);
    EXPECT_EQ(cuenta(img.qimage(), int(x0) - 2, corte - 1, 22, 58, "#90caf9"), 0);
    EXPECT_GT(cuenta(img.qimage(), corte + 1, fin, 22, 58, "#90caf9"), 50);
    EXPECT_EQ(cuenta(img.qimage(), corte + 1, fin, 22, 58, "#ffffff"), 0);

    // Without a hyphen there is no second part, and the whole name stays white.
    const ImagenDocumento sin = nosotros("Tolvera");
    EXPECT_EQ(cuenta(sin.qimage(), 0, 899, 22, 58, "#90caf9"), 0);
    EXPECT_GT(cuenta(sin.qimage(), 0, 899, 22, 58, "#ffffff"), 100);
}

TEST(Nosotros, TreceSeguidosDeTresACincoYMedio)
{
    // A long word spreads the dots apart enough to measure each one.
    const ImagenDocumento img = nosotros("Restaurantes-Tolvera");
    const QImage& im = img.qimage();
    const QColor fondo(paleta::COLOR_PRIMARIO);
    // Runs of dot pixels along the dots' line (68 = 22 + 46).
    std::vector<std::pair<int, int>> tramos;
    // -1 means outside a dot. The first background pixel after a dot closes its run at the
    // previous column.
    int inicio = -1;
    for (int x = 0; x < 900; ++x) {
        const QColor c = im.pixelColor(x, 68);
        // Both dot colours are far from the background in red, so this one channel finds either,
        // and the threshold drops the faint edge pixels.
        const bool punto = std::abs(c.red() - fondo.red()) > 60;
        if (punto && inicio < 0) {
            inicio = x;
        }
        if (!punto && inicio >= 0) {
            tramos.emplace_back(inicio, x - 1);
            inicio = -1;
        }
    }
    ASSERT_EQ(tramos.size(), 13u);
    auto ancho = [&](std::size_t i) { return tramos[i].second - tramos[i].first + 1; };
    // Diameters: radius 3 at both ends gives about 6 pixels and 5.5 in the middle gives 11. The
    // tolerance covers edge pixels that fall on either side of the threshold.
    EXPECT_NEAR(ancho(0), 6, 1.5);
    EXPECT_NEAR(ancho(12), 6, 1.5);
    EXPECT_NEAR(ancho(6), 11, 1.5);
    auto centro = [&](std::size_t i) { return im.pixelColor((tramos[i].first + tramos[i].second) / 2, 68); };
    // The colour changes after the seventh dot, so the middle one is still white.
    EXPECT_EQ(centro(6), QColor(Qt::white));
    EXPECT_EQ(centro(7), QColor("#90caf9"));
    // Centred on the page.
    EXPECT_NEAR((tramos[0].first + tramos[12].second) / 2.0, 450, 1.5);
}

ImagenDocumento tarjeta(const char* icono, const char* texto = PARRAFO)
{
    return generar_consejo_imagen("La Fonda", 3, 42, "Nada llega a la cocina hasta que confirmas", texto,
                                  icono);
}

// Width is fixed and height follows the text, with the page cropped under the counter.
TEST(Tarjeta, AnchoFijoYElContadorEsLaUltimaTinta)
{
    // One recorder covers both cards, so the short card's strokes come first and the same counter
    // text appears twice.
    GrabadorDeReporte g;
    const ImagenDocumento corta = tarjeta("monitor", "Corta.");
    const ImagenDocumento larga = tarjeta("monitor", PARRAFO);
    EXPECT_EQ(corta.ancho(), 640);
    EXPECT_EQ(larga.ancho(), 640);
    EXPECT_GT(larga.alto(), corta.alto() + 50);
    // The last counter drawn belongs to the long card.
    const TrazoReporte* contador = nullptr;
    for (const auto& t : g.trazos()) {
        if (t.texto == "Consejo 3 de 42") {
            contador = &t;
        }
    }
    ASSERT_NE(contador, nullptr);
    // With the last ink on row 500, rows 501 and 502 remain and the height is 503, so the ink is
    // at height - 3.
    const int ultima_tinta = larga.alto() - 3; // cut two pixels below it
    EXPECT_GE(ultima_tinta, contador->y);
    EXPECT_LE(ultima_tinta, contador->y2);
    EXPECT_NEAR((contador->x + contador->x2) / 2, 320, 0.5);
    larga.qimage().save(QString::fromStdString((carpeta_de_salida() / "tarjeta_larga.png").string()));
}

TEST(Tarjeta, LlaveDesconocidaEsElAvisoYLosTreceSonDistintos)
{
    const QImage aviso = tarjeta("alertas").qimage();
    // Whole cards can be compared because everything but the icon key is the same in these calls.
    EXPECT_EQ(tarjeta("no-existe").qimage(), aviso);
    EXPECT_EQ(tarjeta("").qimage(), aviso);
    std::vector<std::pair<std::string, QImage>> todas;
    for (const auto& [clave, dibujo] : ICONOS_CONSEJOS) {
        todas.emplace_back(clave, tarjeta(clave.c_str()).qimage());
    }
    ASSERT_EQ(todas.size(), 13u);
    // A strip of the 13 icon circles, to look at.
    QImage tira(13 * 100, 100, QImage::Format_RGB32);
    tira.fill(Qt::white);
    {
        // The inner block destroys the painter before the strip is saved.
        QPainter p(&tira);
        for (std::size_t i = 0; i < todas.size(); ++i) {
            // Columns 270 to 369 are centred on 320, the middle of the 640 wide card.
            p.drawImage(QPoint(static_cast<int>(i) * 100, 0), todas[i].second.copy(270, 100, 100, 100));
        }
    }
    tira.save(QString::fromStdString((carpeta_de_salida() / "iconos.png").string()));
    // Each pair once, 78 comparisons for 13 icons; a failure names the two keys.
    for (std::size_t i = 0; i < todas.size(); ++i) {
        for (std::size_t j = i + 1; j < todas.size(); ++j) {
            EXPECT_NE(todas[i].second, todas[j].second) << todas[i].first << " = " << todas[j].first;
        }
    }
}

// Finding the entire title in a single stroke shows that it was not wrapped or cut. It shrinks
// below size 19 until it fits between 30 and 610, the 640 width less 30 on each side.
TEST(Tarjeta, TituloLargoSeAchicaEnUnaLineaDentroDelMargen)
{
    GrabadorDeReporte g;
    const char* titulo = "Guarda el correo del restaurante y ahórrate escribirlo cada vez, siempre";
    generar_consejo_imagen("La Fonda", 1, 1, titulo, "Texto.", "correo");
    const TrazoReporte* t = nullptr;
    for (const auto& tr : g.trazos()) {
        if (tr.texto == QString::fromUtf8(titulo)) {
            t = &tr;
        }
    }
    ASSERT_NE(t, nullptr);
    EXPECT_LT(t->tamano, 19);
    EXPECT_TRUE(t->negrita);
    EXPECT_GE(t->x, 30);
    EXPECT_LE(t->x2, 610);
}

// The parts add up to 62 of 100 and do not follow the argument, so another score changes the score
// callout and leaves the part dots as they are.
DiagnosticoEquipo diagnostico(int puntaje)
{
    DiagnosticoEquipo d;
    d.puntaje = puntaje;
    d.veredicto = "Aceptable: cumple los mínimos, pero no todos los recomendados.";
    d.partes = {{"Sistema operativo", "Windows 10 (build 19045), 64 bits", 20, 35},
                {"Memoria RAM", "16.0 GB", 25, 25},
                {"Espacio en disco libre", "0.1 GB libres", 0, 15},
                {"Pantalla", "1366 x 768 px, escala de Windows al 100%", 17, 25}};
    return d;
}

// The first pixel of a colour at a column, from the top.
int primera_fila(const QImage& img, int x, const QColor& color)
{
    for (int y = 0; y < img.height(); ++y) {
        if (img.pixelColor(x, y) == color) {
            return y;
        }
    }
    return -1;
}

// Dots follow the same rule as the score: 20 of 35 and 17 of 25 are amber, 25 of 25 is green, 0 of
// 15 is red.
TEST(Compatibilidad, PuntajeEnSemaforoYUnPuntoPorParte)
{
    GrabadorDeReporte g;
    const ImagenDocumento img = generar_compatibilidad_imagen("La Fonda", 900, diagnostico(62));
    EXPECT_EQ(img.ancho(), 900);
    const QImage& im = img.qimage();
    // Two amber callouts (the limitation and the score), no green one.
    EXPECT_GE(primera_fila(im, 31, QColor("#f59e0b")), 0);
    // Column 500 crosses the fill of the callouts, whereas column 31 above lies in their left bar.
    EXPECT_EQ(primera_fila(im, 500, QColor("#f0fdf4")), -1);
    // The part dots, by the texts they stand beside.
    const std::vector<std::pair<QString, const char*>> esperados = {{"Sistema operativo:", "#f59e0b"},
                                                                    {"Memoria", "#2e7d32"},
                                                                    {"Espacio", "#c62828"},
                                                                    {"Pantalla:", "#f59e0b"}};
    for (const auto& [palabra, color] : esperados) {
        const TrazoReporte* t = nullptr;
        for (const auto& tr : g.trazos()) {
            // The same words may appear elsewhere on the page; x 52 keeps just the texts of the
            // parts list. A prefix is compared because a line may be recorded whole or word by
            // word.
            if (tr.texto.startsWith(palabra) && std::lround(tr.x) == 52) {
                t = &tr;
            }
        }
        ASSERT_NE(t, nullptr) << palabra.toStdString();
        // The dot is centred to the left of the text, about 11 pixels below its top.
        EXPECT_EQ(im.pixelColor(37, static_cast<int>(t->y) + 11), QColor(color)) << palabra.toStdString();
    }
    EXPECT_NE(
        std::find_if(g.trazos().begin(), g.trazos().end(),
                     [](const TrazoReporte& t) { return t.texto == "Puntaje de compatibilidad: 62/100"; }),
        g.trazos().end());
    im.save(QString::fromStdString((carpeta_de_salida() / "compatibilidad.png").string()));

    // A full score turns its callout green.
    const ImagenDocumento cien = generar_compatibilidad_imagen("La Fonda", 900, diagnostico(100));
    EXPECT_GE(primera_fila(cien.qimage(), 500, QColor("#f0fdf4")), 0);
}

TEST(Nosotros, GuardaLaPagina)
{
    const ImagenDocumento img = nosotros("Tol-vera");
    EXPECT_EQ(img.qimage().pixelColor(0, 0), QColor(paleta::COLOR_PRIMARIO));
    // The coloured header spans the page and ends at row 130; the white body begins at 131.
    EXPECT_EQ(img.qimage().pixelColor(899, 130), QColor(paleta::COLOR_PRIMARIO));
    EXPECT_EQ(img.qimage().pixelColor(5, 131), QColor(Qt::white));
    img.qimage().save(QString::fromStdString((carpeta_de_salida() / "nosotros.png").string()));
}

} // namespace
} // namespace velmora
