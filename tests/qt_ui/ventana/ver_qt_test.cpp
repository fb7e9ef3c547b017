// The "Ver" menu's pages as a person uses them: paging the cards, the contact dialog with and
// without its animation, the version dialog over a held query and a real local catalogue, and
// the compatibility diagnosis over an injected probe.
#include "comun/nombre_de_caso.h"
#include "qt_ui/ventana/ver_qt.h"

#include "captura_prueba.h"
#include "comun/datos_test.h"
#include "comun/servidor_https_prueba.h"
#include "datos/database.h"
#include "datos/rutas.h"
#include "escritorio/paleta.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>

namespace velmora::ver_qt {
namespace {

// Shared by the tests that may open links. The real opener is replaced by one that stores each
// address in enlaces and answers with abre, so no browser or mail program starts and a test can
// make opening fail.
class PaginasVer : public pruebas::DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        m_abridor = fijar_abridor_de_enlaces([this](const QUrl& u) {
            enlaces.push_back(u);
            return abre;
        });
    }
    void TearDown() override
    {
        // The replacement captures this fixture, so the earlier opener must be back before the
        // fixture is destroyed; a later click would otherwise call into a dead object.
        fijar_abridor_de_enlaces(m_abridor);
        DatosTest::TearDown();
    }
    std::vector<QUrl> enlaces;
    // What the replaced opener reports. Setting it to false makes the desktop look unable to open
    // the address, while the attempt is still recorded.
    bool abre = true;

  private:
    AbridorDeEnlaces m_abridor;
};

// ---- paging ----

QStringList textos(const GrabadorDeReporte& g)
{
    // Gathers the drawn strings in drawing order. QStringList::contains compares whole strings, so
    // the checks that use this match an entire drawn piece and not a fragment of one.
    QStringList t;
    for (const auto& tr : g.trazos()) {
        t << tr.texto;
    }
    return t;
}

TEST_F(PaginasVer, ConsejosDanLaVueltaEnAmbosSentidosYRepintanElNombre)
{
    db().set_config("nombre_farmacia", "La Fonda");
    auto d = abrir_consejos(nullptr, db());
    EXPECT_EQ(d->windowTitle(), "Consejos del sistema");
    EXPECT_EQ(d->posicion(), 0);
    EXPECT_EQ(d->boton_siguiente()->text(), "Siguiente consejo ▶");
    // The image and the pixmap on screen are both 640 wide, so the card is shown at its own size
    // and its text is not blurred by scaling.
    EXPECT_EQ(d->imagen().ancho(), 640);
    ASSERT_FALSE(d->vista()->pixmap().isNull());
    EXPECT_EQ(d->vista()->pixmap().width(), 640);

    {
        // Each recorder lives in its own block so it holds just the strokes of one page turn. With
        // a single one for the whole test, the later check that the old name is absent could not
        // work.
        GrabadorDeReporte g;
        QTest::mouseClick(d->boton_anterior(), Qt::LeftButton);
        // Going back from position 0 wraps to 41, the last of 42 cards. The number printed on the
        // card is the position plus one, hence "Consejo 42 de 42".
        EXPECT_EQ(d->posicion(), 41);
        EXPECT_TRUE(textos(g).contains("Consejo 42 de 42"));
        EXPECT_TRUE(textos(g).contains("Pon tu RFC en el ticket donde tú quieras"));
        EXPECT_TRUE(textos(g).contains("La Fonda"));
        EXPECT_TRUE(textos(g).contains("Consejos del sistema"));
    }
    // The name changes while the dialog is open. The next card must carry the new one, so it has
    // to be read again at each page turn and not kept from the opening.
    db().set_config("nombre_farmacia", "Tacos Don Beto");
    {
        GrabadorDeReporte g;
        QTest::mouseClick(d->boton_siguiente(), Qt::LeftButton);
        EXPECT_EQ(d->posicion(), 0);
        EXPECT_TRUE(textos(g).contains("Consejo 1 de 42"));
        EXPECT_TRUE(textos(g).contains("Tacos Don Beto"));
        EXPECT_FALSE(textos(g).contains("La Fonda"));
    }
    QTest::mouseClick(d->boton_siguiente(), Qt::LeftButton);
    EXPECT_EQ(d->posicion(), 1);
    pruebas::guardar_captura(*d, "consejos.png");
    // Shown first, since a dialog that was never shown is invisible anyway and the check after the
    // click would mean nothing.
    d->show();
    QTest::mouseClick(d->boton_cerrar(), Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
}

TEST_F(PaginasVer, LineamientosConSuPalabraYSuBoton)
{
    auto d = abrir_lineamientos(nullptr, db());
    EXPECT_EQ(d->windowTitle(), "Lineamientos");
    EXPECT_EQ(d->boton_siguiente()->text(), "Siguiente ▶");
    GrabadorDeReporte g;
    // There are six cards here, so one step back from 0 gives 5, and the two steps forward further
    // down go 5, 0, 1, crossing the end in the other direction.
    d->anterior();
    EXPECT_EQ(d->posicion(), 5);
    EXPECT_TRUE(textos(g).contains("Lineamiento 6 de 6"));
    EXPECT_TRUE(textos(g).contains("Lineamientos"));
    d->siguiente();
    d->siguiente();
    EXPECT_EQ(d->posicion(), 1);
}

TEST_F(PaginasVer, NosotrosYCompatibilidadSinAcciones)
{
    std::vector<std::unique_ptr<DialogoReporte>> dialogos;
    dialogos.push_back(abrir_nosotros(nullptr, db()));
    dialogos.push_back(abrir_compatibilidad(nullptr, db()));
    // The action buttons do not exist in these two dialogs, as opposed to being hidden, so code
    // that handles such a dialog has to expect null. The close button is the exception and is
    // required.
    for (const auto& d : dialogos) {
        EXPECT_EQ(d->boton_imprimir(), nullptr);
        EXPECT_EQ(d->boton_pdf(), nullptr);
        EXPECT_EQ(d->boton_correo(), nullptr);
        EXPECT_EQ(d->boton_whatsapp(), nullptr);
        ASSERT_NE(d->boton_cerrar(), nullptr);
        EXPECT_EQ(d->vista()->pixmap().width(), 900);
    }
    pruebas::guardar_captura(*dialogos[0], "nosotros_dialogo.png");
    pruebas::guardar_captura(*dialogos[1], "compatibilidad_dialogo.png");
}

// Every title of both card sets fits one line inside the card's margins.
TEST_F(PaginasVer, CadaTituloCabeEnUnaLineaDentroDelMargen)
{
    std::vector<contenido_ver::Tarjeta> todas(contenido_ver::CONSEJOS_SISTEMA.begin(),
                                              contenido_ver::CONSEJOS_SISTEMA.end());
    todas.insert(todas.end(), contenido_ver::LINEAMIENTOS_SISTEMA.begin(),
                 contenido_ver::LINEAMIENTOS_SISTEMA.end());
    for (const auto& t : todas) {
        GrabadorDeReporte g;
        // The card number and total are fixed because they have no bearing on the title; the
        // title, text and icon are the parts taken from each card.
        generar_consejo_imagen("Mi Restaurante", 1, 42, t.titulo, t.texto, t.icono);
        int veces = 0;
        for (const auto& tr : g.trazos()) {
            if (tr.texto == QString::fromUtf8(t.titulo)) {
                ++veces;
                // The card is 640 wide with a margin of 30 on each side, so a title must start at
                // 30 or later and end at 610 or earlier.
                EXPECT_GE(tr.x, 30) << t.titulo;
                EXPECT_LE(tr.x2, 610) << t.titulo;
                EXPECT_TRUE(tr.negrita);
            }
        }
        // The recorder keeps each drawn piece separately. A title broken over two lines would
        // never equal the full text and would be counted 0 times, so this is what proves it fits
        // on one line.
        EXPECT_EQ(veces, 1) << t.titulo;
    }
}

// The line breaker's shortcut gives the lines of the plain rule (whole-line advances) on every
// text the pages hold.
TEST_F(PaginasVer, LasLineasSonLasDeLaReglaEnCadaTexto)
{
    // Nothing is drawn here. The small image gives the painter and the reference metrics the same
    // device, so both measure text at the same resolution.
    QImage lienzo(10, 10, QImage::Format_RGB32);
    QPainter p(&lienzo);
    // The slow reference: words are added one at a time and the whole joined line is measured
    // again each time. Measuring the joined line matters because kerning and rounding can make it
    // differ from the sum of the words' widths.
    auto regla = [&](const QString& texto, const QFont& f, double ancho) {
        const QFontMetricsF m(f, &lienzo);
        std::vector<QStringList> lineas;
        QStringList actual;
        for (const QString& w : texto.split(QLatin1Char(' '))) {
            // The first word of a line is accepted without measuring, so a word wider than the
            // limit gets a line to itself and no empty line is produced before it.
            if (!actual.isEmpty() &&
                m.horizontalAdvance((actual + QStringList{w}).join(QLatin1Char(' '))) > ancho) {
                lineas.push_back(actual);
                actual.clear();
            }
            actual << w;
        }
        // The last line never overflows, so the loop does not store it and it has to be added
        // here.
        lineas.push_back(actual);
        return lineas;
    };
    std::vector<std::tuple<QString, QFont, double>> casos;
    for (const auto& t : contenido_ver::CONSEJOS_SISTEMA) {
        // 580 is the 640 of the card less 30 at each side. The other widths are those used with
        // the size 14 font; the mission text is broken at a narrower 792 than the 840 of the
        // paragraphs.
        casos.emplace_back(QString::fromUtf8(t.texto), _fuente(17), 580);
    }
    for (const auto& t : contenido_ver::LINEAMIENTOS_SISTEMA) {
        casos.emplace_back(QString::fromUtf8(t.texto), _fuente(17), 580);
    }
    for (const char* t : contenido_ver::NOSOTROS.parrafos) {
        casos.emplace_back(QString::fromUtf8(t), _fuente(14), 840);
    }
    casos.emplace_back(QString::fromUtf8(contenido_ver::NOSOTROS.mision_texto), _fuente(14), 792);
    for (const auto& [texto, f, ancho] : casos) {
        EXPECT_EQ(_partir_lineas(p, texto, f, ancho), regla(texto, f, ancho)) << texto.toStdString();
    }
}

// The pages keep the fixed primary colour whatever the system colour is.
TEST_F(PaginasVer, ElColorDelSistemaNoLlegaALasPaginas)
{
    // The system colour is global, so it is set before the three pages are drawn and undone right
    // after, ahead of the checks. Later tests then start from the usual colour whatever happens
    // here.
    estilos_qt::aplicar_color(QStringLiteral("#ff0000"));
    const auto& n = contenido_ver::NOSOTROS;
    const std::vector<ImagenDocumento> paginas = {
        generar_consejo_imagen("La Fonda", 1, 42, "Título", contenido_ver::CONSEJOS_SISTEMA[0].texto,
                               "monitor"),
        generar_nosotros_imagen(n.marca, n.subtitulo_marca, "La Fonda", {n.parrafos[0], n.parrafos[1]},
                                n.mision_titulo, n.mision_texto, n.cierre),
        generar_compatibilidad_imagen("La Fonda", 900, diagnostico_equipo(1920, 1080, 100)),
    };
    estilos_qt::aplicar_color(QString());
    const QRgb rojo = qRgb(255, 0, 0);
    const QRgb primario = QColor(paleta::COLOR_PRIMARIO).rgb();
    for (const auto& img : paginas) {
        // Converted to 32 bits per pixel so that each scan line can be read as an array of QRgb;
        // with another format the cast below would read the wrong bytes.
        const QImage im = img.qimage().convertToFormat(QImage::Format_RGB32);
        int rojos = 0, primarios = 0;
        for (int y = 0; y < im.height(); ++y) {
            const auto* fila = reinterpret_cast<const QRgb*>(im.constScanLine(y));
            for (int x = 0; x < im.width(); ++x) {
                // The mask drops the top byte so that just red, green and blue are compared. The
                // match is exact, so the blended pixels at smoothed edges count for neither
                // colour.
                rojos += (fila[x] & 0xffffffu) == (rojo & 0xffffffu);
                primarios += (fila[x] & 0xffffffu) == (primario & 0xffffffu);
            }
        }
        EXPECT_EQ(rojos, 0);
        // Zero red pixels alone would also be true of a blank page. Asking for more than 20 in the
        // primary colour shows that the coloured parts were really drawn.
        EXPECT_GT(primarios, 20);
    }
}

// ---- the diagnosis ----

struct CasoEquipo
{
    // An empty optional stands for a value the probe could not read, which is different from a low
    // reading.
    std::optional<std::uint32_t> build;
    std::optional<double> ram;
    std::optional<double> disco;
    int ancho, alto, escala;
    // The points expected for system, memory, disk and screen, in that order. They add up to
    // puntaje: in the first case 35 + 25 + 15 + 25 = 100.
    std::array<int, 4> puntos;
    int puntaje;
    const char* empieza;
};

// Installs a probe that answers with the values of the case, so the result does not depend on the
// machine running the tests. The earlier probe is put back afterwards because it is global.
class Diagnostico : public ::testing::TestWithParam<CasoEquipo>
{
  protected:
    void SetUp() override
    {
        const auto& c = GetParam();
        SondaDelEquipo s;
        s.build_windows = [b = c.build] { return b; };
        s.ram_gb = [r = c.ram] { return r; };
        s.disco_libre_gb = [d = c.disco] { return d; };
        m_anterior = fijar_sonda_del_equipo(s);
    }
    void TearDown() override { fijar_sonda_del_equipo(m_anterior); }

  private:
    SondaDelEquipo m_anterior;
};

TEST_P(Diagnostico, SumaLasCuatroPartes)
{
    const auto& c = GetParam();
    const DiagnosticoEquipo d = diagnostico_equipo(c.ancho, c.alto, c.escala);
    ASSERT_EQ(d.partes.size(), 4u);
    const char* etiquetas[] = {"Sistema operativo", "Memoria RAM", "Espacio en disco libre", "Pantalla"};
    // The four maximums add up to 100, which is why the total can be read directly as a score out
    // of 100.
    const int maximos[] = {35, 25, 15, 25};
    for (std::size_t n = 0; n < 4; ++n) {
        EXPECT_EQ(d.partes[n].etiqueta, etiquetas[n]);
        EXPECT_EQ(d.partes[n].maximo, maximos[n]);
        EXPECT_EQ(d.partes[n].puntos, c.puntos[n]) << etiquetas[n];
    }
    EXPECT_EQ(d.puntaje, c.puntaje);
    // rfind with start position 0 can match just at the beginning, so this is a "starts with"
    // check that leaves the rest of the sentence free.
    EXPECT_EQ(d.veredicto.rfind(c.empieza, 0), 0u) << d.veredicto;
}

// Several cases sit on a limit. Build 22000 earns 35 and 21999 earns 20; 8 GB of memory earns 25
// and 7.9 earns 15; a height of 768 earns 17 and 767 earns 5. At 1920 x 1080, a scale of 125
// lowers the screen from 25 to 20. In the last case the unreadable values earn 20, 15 and 8, the
// same as build 19045 with 4 GB and 0.5 GB free, so failing to read something does not count as
// having none.
INSTANTIATE_TEST_SUITE_P(
    Equipos, Diagnostico,
    ::testing::Values(
        CasoEquipo{22631, 16, 50, 1920, 1080, 100, {35, 25, 15, 25}, 100, "Excelente"},
        CasoEquipo{22631, 16, 50, 1920, 1080, 125, {35, 25, 15, 20}, 95, "Excelente"},
        CasoEquipo{19045, 4, 0.5, 1366, 768, 100, {20, 15, 8, 17}, 60, "Aceptable"},
        CasoEquipo{22000, 8, 1, 1920, 900, 100, {35, 25, 15, 17}, 92, "Excelente"},
        CasoEquipo{21999, 7.9, 0.19, 1366, 767, 100, {20, 15, 0, 5}, 40, "Limitado"},
        CasoEquipo{19045, 2, 0.1, 1280, 720, 150, {20, 0, 0, 0}, 20, "Este equipo no cumple"},
        CasoEquipo{
            std::nullopt, std::nullopt, std::nullopt, 1366, 768, 100, {20, 15, 8, 17}, 60, "Aceptable"}),
    pruebas::NombrePor<&CasoEquipo::empieza>{});

TEST(Diagnostico, TextosDeLoDetectado)
{
    SondaDelEquipo s;
    s.build_windows = [] { return std::optional<std::uint32_t>(22631); };
    s.ram_gb = [] { return std::optional<double>(15.73); };
    s.disco_libre_gb = [] { return std::optional<double>(0.25); };
    // This test has no fixture, so it keeps the earlier probe itself. The checks in between do not
    // stop the test when they fail, so the line that restores it is still reached.
    const SondaDelEquipo anterior = fijar_sonda_del_equipo(s);
    const DiagnosticoEquipo d = diagnostico_equipo(1920, 1080, 125);
    EXPECT_EQ(d.partes[0].detectado, "Windows 11 (build 22631), 64 bits");
    // One decimal is kept: 15.73 becomes 15.7. The 0.25 on the next line is an exact tie and comes
    // out as 0.2, not 0.3.
    EXPECT_EQ(d.partes[1].detectado, "15.7 GB");
    EXPECT_EQ(d.partes[2].detectado, "0.2 GB libres");
    EXPECT_EQ(d.partes[3].detectado, "1920 x 1080 px, escala de Windows al 125%");
    s.build_windows = [] { return std::optional<std::uint32_t>(19045); };
    s.ram_gb = [] { return std::optional<double>(); };
    s.disco_libre_gb = [] { return std::optional<double>(); };
    // The edited probe has to be installed again. The value returned here is ignored on purpose of
    // the restore below: it is the first fake, while anterior still holds the real one.
    fijar_sonda_del_equipo(s);
    const DiagnosticoEquipo w10 = diagnostico_equipo(1920, 1080, 100);
    EXPECT_EQ(w10.partes[0].detectado, "Windows 10 (build 19045), 64 bits");
    EXPECT_EQ(w10.partes[1].detectado, "No se pudo detectar");
    EXPECT_EQ(w10.partes[2].detectado, "No se pudo detectar");
    fijar_sonda_del_equipo(anterior);
}

TEST(Diagnostico, BordesDelVeredicto)
{
    // Both sides of each limit are tried: 90 and 89, 75 and 74, 50 and 49, 25 and 24. A limit
    // belongs to the better verdict, so exactly 75 is already "Bueno".
    EXPECT_EQ(veredicto_de(100), "Excelente: este equipo supera los requisitos recomendados.");
    EXPECT_EQ(veredicto_de(90).rfind("Excelente", 0), 0u);
    EXPECT_EQ(veredicto_de(89).rfind("Bueno", 0), 0u);
    EXPECT_EQ(veredicto_de(75), "Bueno: este equipo cumple los requisitos recomendados.");
    EXPECT_EQ(veredicto_de(74), "Aceptable: cumple los mínimos, pero no todos los recomendados.");
    EXPECT_EQ(veredicto_de(50).rfind("Aceptable", 0), 0u);
    EXPECT_EQ(veredicto_de(49),
              "Limitado: no cumple varios requisitos mínimos; el programa puede ir lento o verse mal.");
    EXPECT_EQ(veredicto_de(25).rfind("Limitado", 0), 0u);
    EXPECT_EQ(veredicto_de(24), "Este equipo no cumple los requisitos mínimos.");
}

// Runs once as is and once more under QT_SCALE_FACTOR=1.25 (its own ctest entry): the offscreen
// screen is 800 x 800 device pixels either way.
TEST(MedidasDePantalla, EnPixelesDelDispositivo)
{
    const auto [ancho, alto, escala] = medidas_de_pantalla();
    const bool escalada = qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("1.25");
    // Confirms that the variable really took effect in Qt; without this the scaled run could pass
    // while measuring an unscaled screen.
    if (escalada) {
        EXPECT_NEAR(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.25, 1e-9);
    }
    // Qt reports sizes in logical pixels, so at 1.25 the screen looks 640 wide to it. Multiplying
    // by the ratio gives back 800, and the scale is reported as the whole percentage 125.
    EXPECT_EQ(ancho, 800);
    EXPECT_EQ(alto, 800);
    EXPECT_EQ(escala, escalada ? 125 : 100);
}

// ---- contact ----

void poner_video(const char* fuente)
{
    // Copies a sample into the program folder under the name the dialog looks for. Without
    // overwrite_existing, copy_file throws when a file of that name is already there.
    std::filesystem::copy_file(std::filesystem::path(VELMORA_FUENTE_PRUEBAS) / "qt_ui/fixtures" / fuente,
                               rutas::en_programa(ARCHIVO_VIDEO),
                               std::filesystem::copy_options::overwrite_existing);
}

TEST_F(PaginasVer, ContactoSinVideoEmpiezaConElSitio)
{
    DialogoContacto d(nullptr, db());
    EXPECT_EQ(d.windowTitle(), "Contacto");
    // With no file both the animation and the label that would hold it are null, so the dialog
    // leaves no empty space and code using them has to check first.
    EXPECT_EQ(d.animacion(), nullptr);
    EXPECT_EQ(d.video(), nullptr);
    EXPECT_GE(d.minimumWidth(), 460);
    EXPECT_EQ(d.boton_sitio()->text(), "🌐  tolvera.mx");
    EXPECT_GE(d.boton_sitio()->minimumHeight(), 36);
    QTest::mouseClick(d.boton_sitio(), Qt::LeftButton);
    QTest::mouseClick(d.boton_social(), Qt::LeftButton);
    ASSERT_EQ(enlaces.size(), 2u);
    EXPECT_EQ(enlaces[0], QUrl(SITIO_WEB));
    EXPECT_EQ(enlaces[1], QUrl(PAGINA_SOCIAL));
    pruebas::guardar_captura(d, "contacto.png");
}

TEST_F(PaginasVer, CopiarElCorreoSinClienteDeCorreoIgualCopiaYAvisa)
{
    abre = false; // the desktop has no mail handler
    DialogoContacto d(nullptr, db());
    EXPECT_EQ(d.boton_correo()->text(), QStringLiteral("✉  ") + CORREO_CONTACTO);
    // Empty before the click, so the message found afterwards can come just from copying.
    EXPECT_TRUE(d.aviso()->text().isEmpty());
    QTest::mouseClick(d.boton_correo(), Qt::LeftButton);
    // The address reaches the clipboard even though opening the mailto link fails, and the link is
    // still tried once. The notice speaks of the copy, which is the part that worked.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), CORREO_CONTACTO);
    EXPECT_EQ(d.aviso()->text(), "Dirección copiada al portapapeles");
    ASSERT_EQ(enlaces.size(), 1u);
    EXPECT_EQ(enlaces[0], QUrl(QStringLiteral("mailto:") + CORREO_CONTACTO));
}

TEST_F(PaginasVer, ContactoConVideoLoReproduceGuardadoYNoLoMuestraSiNoEsValido)
{
    // The file has to be in place before the dialog is created, because the constructor decides
    // whether there is an animation.
    poner_video("dos_cuadros.gif");
    {
        DialogoContacto d(nullptr, db());
        ASSERT_NE(d.animacion(), nullptr);
        EXPECT_EQ(d.animacion()->frameCount(), 2);
        // CacheAll keeps the decoded frames, so each loop replays them from memory instead of
        // decoding the file again.
        EXPECT_EQ(d.animacion()->cacheMode(), QMovie::CacheAll);
        EXPECT_EQ(d.animacion()->scaledSize(), QSize(ANCHO_VIDEO, ANCHO_VIDEO));
        EXPECT_EQ(d.animacion()->state(), QMovie::Running);
        pruebas::guardar_captura(d, "contacto_video.png");
    }
    // The first dialog is already out of scope, so its movie no longer holds the file; on Windows
    // a file that is still open cannot normally be removed.
    std::filesystem::remove(rutas::en_programa(ARCHIVO_VIDEO));
    {
        // The temporary stream is closed at the end of this statement, so the text is fully on
        // disk before the dialog reads it.
        std::ofstream(rutas::en_programa(ARCHIVO_VIDEO)) << "no soy un gif";
        DialogoContacto d(nullptr, db());
        // A file that exists but cannot be played is treated like a missing one: neither the
        // animation nor its label is created.
        EXPECT_EQ(d.animacion(), nullptr);
        EXPECT_EQ(d.video(), nullptr);
    }
}

// Three ways out that enter QDialog by different doors: a button's click, the Escape key and
// closing the window. Stopping the movie in just one of those handlers would leave it running
// after the others.
enum class Cierre { boton, escape, ventana };
class CierreContacto : public PaginasVer, public ::testing::WithParamInterface<Cierre>
{
};

TEST_P(CierreContacto, LaAnimacionSeDetiene)
{
    poner_video("dos_cuadros.gif");
    DialogoContacto d(nullptr, db());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // Running is required first, so that finding it stopped later is the effect of closing and not
    // of a movie that never started.
    ASSERT_EQ(d.animacion()->state(), QMovie::Running);
    switch (GetParam()) {
    case Cierre::boton:
        QTest::mouseClick(d.boton_cerrar(), Qt::LeftButton);
        break;
    case Cierre::escape:
        QTest::keyClick(&d, Qt::Key_Escape);
        break;
    case Cierre::ventana:
        d.close();
        break;
    }
    EXPECT_FALSE(d.isVisible());
    // The dialog object is still alive here, so it is the closing that stops the movie and not the
    // destructor.
    EXPECT_EQ(d.animacion()->state(), QMovie::NotRunning);
}

INSTANTIATE_TEST_SUITE_P(Formas, CierreContacto,
                         ::testing::Values(Cierre::boton, Cierre::escape, Cierre::ventana),
                         pruebas::NombrePorValor{});

// ---- version ----

// A query that waits until the test lets it answer.
struct ConsultaRetenida
{
    // Setting this promise lets the waiting query go on. It must be declared before suelta, whose
    // initialiser takes its future, since members are initialised in the order of declaration.
    std::promise<void> soltar;
    std::shared_future<void> suelta = soltar.get_future().share();
    // Both flags are atomic because the query runs in the worker thread while the test polls them
    // from its own.
    std::atomic<bool> contesto{false};
    std::atomic<bool> hilo_borrado{false};
    version::Resultado respuesta;
    // Receiver of the connection made inside the query. When this struct is destroyed the
    // connection goes with it, so the lambda that writes to hilo_borrado cannot run on a dead
    // object.
    QObject testigo;

    _HiloVersion::Consulta consulta()
    {
        // The query captures this struct, so the struct has to outlive the worker that runs it;
        // the tests declare it ahead of the dialog.
        return [this] {
            // Connecting from the worker is safe; the signal comes when the thread object dies.
            QObject::connect(QThread::currentThread(), &QObject::destroyed, &testigo,
                             [this] { hilo_borrado = true; });
            // Blocks the worker, not the interface, until the test sets soltar. This gives the
            // test a stable moment in which to look at the dialog while it is searching.
            suelta.wait();
            version::Resultado r = respuesta;
            contesto = true;
            return r;
        };
    }
};

// Builds a successful answer with a valid https address unless told otherwise. Without a weight
// the optional stays empty, which is not the same as the text "0", though both end up unshown.
version::Resultado exito(const char* v, const char* url = "https://tolvera.mx/d/r.exe",
                         std::optional<std::string> peso = std::nullopt)
{
    version::DatosDeVersion d;
    d.version = v;
    d.url = url;
    d.peso_mb = std::move(peso);
    return {true, d};
}

// Builds a failed answer that carries just the error. An empty error is a valid input too, and the
// dialog then uses a general message of its own.
version::Resultado fallo(const char* error)
{
    version::DatosDeVersion d;
    d.error = error;
    return {false, d};
}

struct CasoVersion
{
    version::Resultado respuesta;
    const char* estado;
    // Whether the download button must be on view once the answer has arrived.
    bool descarga;
};
class ResultadoVersion : public PaginasVer, public ::testing::WithParamInterface<CasoVersion>
{
};

TEST_P(ResultadoVersion, PintaElEstadoYOfreceBuscarOtraVez)
{
    const auto& c = GetParam();
    // Declared before the dialog so it is destroyed after it, because the worker started by the
    // dialog reads from it.
    ConsultaRetenida q;
    q.respuesta = c.respuesta;
    DialogoVersion d(nullptr, true, q.consulta());
    EXPECT_EQ(d.estado()->text(), "Buscando actualizaciones…");
    // The dialog is never shown in this test, so isVisible() would be false for all its buttons.
    // isHidden() tells whether the button itself was hidden.
    EXPECT_TRUE(d.boton_buscar()->isHidden());
    EXPECT_TRUE(d.boton_descargar()->isHidden());
    EXPECT_TRUE(d.buscando());
    q.soltar.set_value();
    // The answer comes from another thread through the event loop. This macro keeps processing
    // events until the condition holds, whereas a plain wait would block the delivery.
    QTRY_VERIFY_WITH_TIMEOUT(!d.buscando(), 5000);
    EXPECT_EQ(d.estado()->text().toStdString(), c.estado);
    EXPECT_FALSE(d.boton_buscar()->isHidden());
    EXPECT_EQ(!d.boton_descargar()->isHidden(), c.descarga);
}

INSTANTIATE_TEST_SUITE_P(
    Respuestas, ResultadoVersion,
    ::testing::Values(CasoVersion{fallo(version::ERROR_SIN_CONEXION), version::ERROR_SIN_CONEXION, false},
                      CasoVersion{fallo(""), "No se pudo consultar.", false},
                      CasoVersion{exito("2.2.1.0", "https://tolvera.mx/d/r.exe", "45.5"),
                                  "Hay una versión nueva en la página: 2.2.1.0  (45.5 MB)", true},
                      CasoVersion{exito("2.10.0"), "Hay una versión nueva en la página: 2.10.0", true},
                      CasoVersion{exito("2.3.0", "https://tolvera.mx/d/r.exe", "0"),
                                  "Hay una versión nueva en la página: 2.3.0", true},
                      CasoVersion{exito("2.2.1"), "Tu sistema está actualizado.", false},
                      CasoVersion{exito("2.0.9"), "Tu sistema está actualizado.", false},
                      CasoVersion{exito(""), "Tu sistema está actualizado.", false}),
    pruebas::NombrePor<&CasoVersion::estado>{});

struct CasoDescarga
{
    // The address that the answer brings, and below it the one that must really be opened when the
    // button is clicked.
    const char* url;
    const char* abre;
};
class DescargaVersion : public PaginasVer, public ::testing::WithParamInterface<CasoDescarga>
{
};

TEST_P(DescargaVersion, SoloHttpsConAnfitrion)
{
    const auto& c = GetParam();
    // The lambda owns its copy of the address because it runs later, in the worker thread. The
    // version 3.0.0 is high enough for the download button to appear.
    DialogoVersion d(nullptr, true, [url = std::string(c.url)] { return exito("3.0.0", url.c_str()); });
    QTRY_VERIFY_WITH_TIMEOUT(!d.boton_descargar()->isHidden(), 5000);
    QTest::mouseClick(d.boton_descargar(), Qt::LeftButton);
    ASSERT_EQ(enlaces.size(), 1u);
    EXPECT_EQ(enlaces[0].toString().toStdString(), c.abre);
}

// Just an https address with a host is opened as given. Plain http, an https address with an empty
// host, a local file and an empty text all lead to the downloads page, so the button still does
// something useful.
INSTANTIATE_TEST_SUITE_P(
    Direcciones, DescargaVersion,
    ::testing::Values(CasoDescarga{"https://tolvera.mx/d/r.exe", "https://tolvera.mx/d/r.exe"},
                      CasoDescarga{"http://tolvera.mx/d/r.exe", version::PAGINA_DESCARGAS},
                      CasoDescarga{"https:///sin-anfitrion", version::PAGINA_DESCARGAS},
                      CasoDescarga{"file:///C:/Windows/calc.exe", version::PAGINA_DESCARGAS},
                      CasoDescarga{"", version::PAGINA_DESCARGAS}),
    pruebas::NombrePor<&CasoDescarga::url>{});

TEST_F(PaginasVer, SinBuscarNoConsultaYDescargarVaALaPaginaDeDescargas)
{
    // Atomic because the worker increments it while the test reads it.
    std::atomic<int> consultas{0};
    DialogoVersion d(nullptr, false, [&] {
        ++consultas;
        return exito("2.2.1");
    });
    EXPECT_TRUE(d.estado()->text().isEmpty());
    // With the second argument false the dialog starts idle, with an empty status and the search
    // button on offer. The count of 1 after the click also shows that nothing was asked on
    // opening, or it would be 2.
    EXPECT_FALSE(d.boton_buscar()->isHidden());
    // Before any answer has arrived the download address already has a value, the general
    // downloads page.
    EXPECT_EQ(d.descarga(), QUrl(version::PAGINA_DESCARGAS));
    QTest::mouseClick(d.boton_buscar(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(d.estado()->text(), QStringLiteral("Tu sistema está actualizado."), 5000);
    EXPECT_EQ(consultas.load(), 1);
    // Without a logo file, the maker's name.
    EXPECT_EQ(d.logo()->text(), "Tolvera");
}

TEST_F(PaginasVer, UnaVersionConMarcadoSeMuestraComoTexto)
{
    DialogoVersion d(nullptr, true,
                     [] { return exito("<b>3.0.0</b>", "https://tolvera.mx/x", "<a href='x'>9</a>"); });
    QTRY_VERIFY_WITH_TIMEOUT(!d.buscando(), 5000);
    // A QLabel guesses the format by default and would draw the tags as bold text and a link.
    // Fixed as plain text, the version and the weight received from outside appear letter by
    // letter.
    EXPECT_EQ(d.estado()->textFormat(), Qt::PlainText);
    EXPECT_EQ(d.estado()->text(),
              QStringLiteral("Hay una versión nueva en la página: <b>3.0.0</b>  (<a href='x'>9</a> MB)"));
}

TEST_F(PaginasVer, CerrarMientrasConsultaYLaRespuestaTardiaNoCambiaNada)
{
    ConsultaRetenida q;
    q.respuesta = exito("9.9.9");
    {
        DialogoVersion d(nullptr, true, q.consulta());
        d.show();
        // The worker is still blocked at this point and is released on the next line, so closing
        // must not wait for it; if it did, the test would hang here.
        QTest::mouseClick(d.boton_cerrar(), Qt::LeftButton);
        q.soltar.set_value();
        QTRY_VERIFY_WITH_TIMEOUT(q.contesto.load(), 5000);
        // The answer's queued delivery runs; the closed dialog must ignore it.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // The late answer was a newer version, which would have changed this text and brought out
        // the download button. Both stay as they were on closing.
        EXPECT_EQ(d.estado()->text(), "Buscando actualizaciones…");
        EXPECT_TRUE(d.boton_descargar()->isHidden());
    }
    // The dialog gone before its worker answers: the worker ends and removes itself alone.
    ConsultaRetenida q2;
    q2.respuesta = exito("9.9.9");
    auto d2 = std::make_unique<DialogoVersion>(nullptr, true, q2.consulta());
    // Destroys the dialog while its worker is still waiting. The destructor cannot join the thread
    // either, since the release comes afterwards.
    d2.reset();
    q2.soltar.set_value();
    // hilo_borrado turns true when the thread object itself is destroyed, which shows that it is
    // freed with no dialog left to own it. The wait also keeps q2 alive until the worker has
    // finished with it.
    QTRY_VERIFY_WITH_TIMEOUT(q2.hilo_borrado.load(), 5000);
}

TEST_F(PaginasVer, ConsultaRealAlCatalogoLocal)
{
    pruebas::ServidorHttpsPrueba s;
    // The route is set before the server starts, so the first request finds it. The weight is a
    // JSON number here, while the answer holds it as text, so this also covers the conversion to
    // "45.5 MB".
    s.servidor().Get("/assets/data/sistemas.json", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(R"({"sistemas": [{"id": "restaurante", "descargaVersion": "2.3.0",
                          "descargaUrl": "https://tolvera.mx/d/r.exe", "descargaTamanoMB": 45.5}]})",
                      "application/json");
    });
    s.iniciar();
    version::detalle::AjustesDeConsulta a;
    // The local server's certificate is signed by its own test authority. Adding it for this query
    // lets the normal https verification succeed instead of being turned off.
    a.ca_adicional = s.ca_pem();
    const std::string url = s.url("/assets/data/sistemas.json");
    // The real query runs in the dialog's worker, so the address and settings are captured by
    // value. It picks the entry whose id matches ID_SISTEMA from the catalogue.
    DialogoVersion d(nullptr, true,
                     [url, a] { return version::detalle::consultar(url, version::ID_SISTEMA, a); });
    QTRY_VERIFY_WITH_TIMEOUT(!d.buscando(), 10000);
    EXPECT_EQ(d.estado()->text(), "Hay una versión nueva en la página: 2.3.0  (45.5 MB)");
    // The download address is now the one in the catalogue and no longer the general page that
    // stands before an answer.
    EXPECT_EQ(d.descarga(), QUrl("https://tolvera.mx/d/r.exe"));
    pruebas::guardar_captura(d, "version.png");
}

} // namespace
} // namespace velmora::ver_qt
