// The business logo in the program folder and the F1-F12 shortcuts dialog.
#include "comun/nombre_de_caso.h"
#include "qt_ui/ventana/sistema_qt.h"

#include "datos/database.h"
#include "datos/rutas.h"
#include "qt_ui/caja/caja_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/selector_archivos_qt.h"
#include "qt_ui/ventana/login_qt.h"

#include "comun/datos_test.h"
#include "imprimir_qt.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Works in two places: source images are made with ruta(), while en_programa() and hay() look
// inside the program folder, where the logo in use is kept.
class Logo : public pruebas::DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        m_programa = ruta("programa");
        fs::create_directories(m_programa);
        rutas::fijar_base_dir(m_programa);
    }
    void TearDown() override
    {
        // Some answers capture locals of the test by reference, so they must not stay installed
        // once the test body has ended.
        selector_archivos_qt::fijar_respuesta({});
        DatosTest::TearDown();
    }

    // The format is given apart from the file name, so a file called logo.webp can hold PNG data
    // without needing a writer for WebP. Returns the path, which lets the call be nested inside
    // guardar_logo.
    std::string imagen(const std::string& donde, int ancho, int alto, const char* formato = "PNG")
    {
        QImage img(ancho, alto, QImage::Format_RGB32);
        img.fill(Qt::blue);
        EXPECT_TRUE(img.save(QString::fromStdString(donde), formato));
        return donde;
    }
    bool hay(const std::string& nombre) const { return fs::exists(fs::path(m_programa) / nombre); }
    std::string en_programa(const std::string& nombre) const
    {
        return (fs::path(m_programa) / nombre).string();
    }

    std::string m_programa;
    messagebox::PresentadorGrabado cajas;
};

// Saving a logo leaves one logo image in the folder, whatever its extension, but logo.ico belongs
// to the program and has to survive the sweep.
TEST_F(Logo, UnoNuevoBorraLosDeOtraExtensionPeroNuncaElIcono)
{
    imagen(en_programa("logo.jpg"), 10, 10, "JPG");
    imagen(en_programa("logo.webp"), 10, 10, "PNG");
    QFile icono(QString::fromStdString(en_programa("logo.ico")));
    ASSERT_TRUE(icono.open(QIODevice::WriteOnly));
    icono.write("icono del programa");
    icono.close();

    // The stored name is always logo plus the extension in lower case, so Logo.PNG becomes
    // logo.png. The return value is that bare name, without a folder.
    EXPECT_EQ(sistema_qt::guardar_logo(imagen(ruta("Logo.PNG"), 40, 20)), "logo.png");
    EXPECT_TRUE(hay("logo.png"));
    EXPECT_FALSE(hay("logo.jpg"));
    EXPECT_FALSE(hay("logo.webp"));
    EXPECT_TRUE(hay("logo.ico"));

    // The one already in place: nothing copied, the others still swept.
    imagen(en_programa("logo.gif"), 10, 10, "PNG");
    // Source and destination are the same file here. The size check below shows that the 40 by 20
    // picture was neither emptied nor swept away with the others.
    EXPECT_EQ(sistema_qt::guardar_logo(en_programa("logo.png")), "logo.png");
    EXPECT_TRUE(hay("logo.png"));
    EXPECT_FALSE(hay("logo.gif"));
    EXPECT_EQ(QImage(QString::fromStdString(en_programa("logo.png"))).size(), QSize(40, 20));
}

// The old logo may be removed only once the new one is in place; clearing the folder first would
// leave the business with none when the copy fails.
TEST_F(Logo, UnaCopiaFallidaDejaElLogoQueHabia)
{
    imagen(en_programa("logo.png"), 30, 30);
    EXPECT_ANY_THROW(sistema_qt::guardar_logo(ruta("no_existe.png")));
    EXPECT_EQ(QImage(QString::fromStdString(en_programa("logo.png"))).size(), QSize(30, 30));
    // An .ico is refused even when its content is a real image, because storing it as logo.ico
    // would overwrite the program's icon.
    EXPECT_THROW(sistema_qt::guardar_logo(imagen(ruta("otro.ico"), 10, 10)), std::invalid_argument);
    EXPECT_FALSE(hay("logo.ico"));
}

TEST_F(Logo, CambiarLogoDesdeElMenu)
{
    const std::string nuevo = imagen(ruta("nuevo.jpg"), 20, 20, "JPG");
    selector_archivos_qt::fijar_respuesta([&](QWidget*, const selector_archivos_qt::Pedido& pedido) {
        EXPECT_EQ(pedido.titulo, "Elegir logo de la tienda");
        EXPECT_EQ(pedido.filtro,
                  "Imágenes (*.png *.jpg *.jpeg *.gif *.bmp *.webp);;Todos los archivos (*.*)");
        return QString::fromStdString(nuevo);
    });
    EXPECT_TRUE(sistema_qt::cambiar_logo(nullptr, db()));
    // Only the file name goes into the setting, not the path of the picture that was chosen.
    EXPECT_EQ(db().config_texto("logo_path"), "logo.jpg");
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "Logo cambiado");
    EXPECT_EQ(cajas.cajas()[0].mensaje, "El logo nuevo sale en el ticket y en la pantalla de inicio.");

    // Not an image: the "Error" box, nothing stored, the logo in place stays.
    QFile falso(QString::fromStdString(ruta("falso.png")));
    // The extension is right but the content is text, so the refusal has to come from looking at
    // the data.
    ASSERT_TRUE(falso.open(QIODevice::WriteOnly));
    falso.write("texto");
    falso.close();
    selector_archivos_qt::fijar_respuesta(
        [&](QWidget*, const selector_archivos_qt::Pedido&) { return falso.fileName(); });
    EXPECT_FALSE(sistema_qt::cambiar_logo(nullptr, db()));
    ASSERT_EQ(cajas.cajas().size(), 2u);
    EXPECT_EQ(cajas.cajas()[1].titulo, "Error");
    // Only the beginning is compared, since the cause that follows the line break depends on the
    // failure.
    EXPECT_TRUE(cajas.cajas()[1].mensaje.startsWith("No se pudo copiar la imagen:\n"));
    EXPECT_EQ(db().config_texto("logo_path"), "logo.jpg");
    EXPECT_TRUE(hay("logo.jpg"));

    // An empty path means that the user cancelled: the result is false and no third box appears.
    selector_archivos_qt::fijar_respuesta(
        [](QWidget*, const selector_archivos_qt::Pedido&) { return QString(); });
    EXPECT_FALSE(sistema_qt::cambiar_logo(nullptr, db()));
    EXPECT_EQ(cajas.cajas().size(), 2u);
}

struct CasoEscala
{
    int ancho, alto;
    // Side of the square in which the logo has to fit.
    double pedido;
    QSize esperado;
};
class Escala : public Logo, public ::testing::WithParamInterface<CasoEscala>
{
};

// The factor is the smallest of pedido/ancho, pedido/alto and 2. For 40x20 in 132 the sides allow
// 3.3 and 6.6, so the limit of 2 wins and gives 80x40. For 600x300 in 84 it is 0.14, giving 84x42;
// for 100x400 in 132 the height decides with 0.33, giving 33x132.
TEST_P(Escala, CabeEnElCuadroYCreceComoMuchoAlDoble)
{
    const auto& c = GetParam();
    db().set_config("logo_path", sistema_qt::guardar_logo(imagen(ruta("fuente.png"), c.ancho, c.alto)));
    const auto logo = sistema_qt::logo_del_negocio(db(), c.pedido);
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->size(), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(Logo, Escala,
                         ::testing::Values(CasoEscala{40, 20, 132, {80, 40}},
                                           CasoEscala{600, 300, 84, {84, 42}},
                                           CasoEscala{100, 400, 132, {33, 132}}),
                         pruebas::NombrePor<&CasoEscala::pedido>{});

// With no logo the picture comes back as an empty optional and the label as a null pointer, so
// callers must test for both.
TEST_F(Logo, SinLogoNoHayEtiqueta)
{
    EXPECT_FALSE(sistema_qt::logo_del_negocio(db()));
    EXPECT_EQ(sistema_qt::etiqueta_de_logo(db()), nullptr);
    // No setting is written here: a logo.png lying in the program folder is found by its name
    // alone.
    imagen(en_programa("logo.png"), 50, 10);
    // No parent is passed, so the test owns the label. A 50x10 logo in a square of 84 grows by
    // 1.68 to about 84x17, yet the label measures 100x100: its size does not follow the picture.
    std::unique_ptr<QLabel> e(sistema_qt::etiqueta_de_logo(db(), 84, true));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->size(), QSize(100, 100));
    EXPECT_TRUE(e->styleSheet().contains("#4a4a4a"));
}

// A logo of few colours is saved with a palette or one bit per pixel; scaled as it comes, Qt
// dithers it to black and white dots.
struct CasoPaleta
{
    const char* nombre;
    QImage::Format formato;
};
class LogoDePaleta : public Logo, public ::testing::WithParamInterface<CasoPaleta>
{
  protected:
    // Orange with a blue band down the middle, stored in the case's format.
    void guardar_logo_de_paleta()
    {
        const bool pleno = GetParam().formato == QImage::Format_RGB32;
        QImage guardada(400, 200, GetParam().formato);
        // Indexed formats need their colour table before any pixel is set. Entry 0 is orange and
        // entry 1 blue, which is also all that one bit per pixel can hold.
        if (!pleno) {
            guardada.setColorTable({qRgb(255, 165, 0), qRgb(0, 0, 255)});
        }
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 400; ++x) {
                // Columns 180 to 219, a band 40 pixels wide around the middle of the 400.
                const bool banda = x >= 180 && x < 220;
                if (pleno) {
                    // setPixel takes a colour in RGB32 but a table index in the palette formats,
                    // hence the two branches.
                    guardada.setPixel(x, y, banda ? qRgb(0, 0, 255) : qRgb(255, 165, 0));
                } else {
                    guardada.setPixel(x, y, banda ? 1 : 0);
                }
            }
        }
        ASSERT_TRUE(guardada.save(QString::fromStdString(en_programa("logo.png"))));
        // Reads the file back to confirm that few colours survived the save. If the writer had
        // turned it into full colour, the palette cases would prove nothing.
        if (GetParam().formato != QImage::Format_RGB32) {
            ASSERT_NE(QImage(QString::fromStdString(en_programa("logo.png"))).format(), QImage::Format_RGB32)
                << "the saved file must keep few colours";
        }
    }
    // The pixmap's colour well inside the orange part (at a quarter of its width) and the band.
    static void revisar_colores(const QPixmap& pixmap)
    {
        const QImage img = pixmap.toImage();
        ASSERT_FALSE(img.isNull());
        // The points are fractions of the size, so they hold at any scale. In the 400 wide
        // original the columns are 50, 100, 101 and 350, all outside the band. The neighbours 100
        // and 101 are both read because dithering shows as differences between adjacent pixels.
        for (int y : {img.height() / 4, img.height() / 2, 3 * img.height() / 4}) {
            for (int x : {img.width() / 8, img.width() / 4, img.width() / 4 + 1, 7 * img.width() / 8}) {
                const QColor c = img.pixelColor(x, y);
                // The margin of 8 absorbs rounding from scaling. A black or white dot has green at
                // 0 or 255, at least 90 away from 165, so it cannot pass.
                EXPECT_NEAR(c.red(), 255, 8) << x << "," << y;
                EXPECT_NEAR(c.green(), 165, 8) << x << "," << y;
                EXPECT_NEAR(c.blue(), 0, 8) << x << "," << y;
            }
            const QColor banda = img.pixelColor(img.width() / 2, y);
            EXPECT_NEAR(banda.blue(), 255, 8);
            EXPECT_NEAR(banda.red(), 0, 8);
        }
    }
};

TEST_P(LogoDePaleta, ElInicioDeSesionLoMuestraEnSusColores)
{
    guardar_logo_de_paleta();
    VentanaLogin ventana(db());
    ASSERT_NE(ventana.logo(), nullptr);
    revisar_colores(ventana.logo()->pixmap());
}

// The dialog offers no accessor for its logo, so the label is recognised as the one that carries a
// picture.
TEST_P(LogoDePaleta, AbrirTurnoLoMuestraEnSusColores)
{
    guardar_logo_de_paleta();
    DialogoAbrirTurno dialogo(nullptr, &db());
    QLabel* logo = nullptr;
    for (QLabel* l : dialogo.findChildren<QLabel*>()) {
        if (!l->pixmap().isNull()) {
            logo = l;
        }
    }
    ASSERT_NE(logo, nullptr);
    revisar_colores(logo->pixmap());
}

// The full colour case is the control: it goes through the same checks without a palette.
INSTANTIATE_TEST_SUITE_P(Logo, LogoDePaleta,
                         ::testing::Values(CasoPaleta{"Paleta", QImage::Format_Indexed8},
                                           CasoPaleta{"UnBit", QImage::Format_Mono},
                                           CasoPaleta{"ColorPleno", QImage::Format_RGB32}),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

// ---- shortcuts ----

class Atajos : public pruebas::DatosTest
{
  protected:
    // In each list these take positions 1 to 3, in this order, because position 0 is the
    // unassigned choice. lista(i) belongs to key F(i+1).
    sistema_qt::Destinos destinos{
        {"tab:ventas", "🛒 Caja"}, {"tab:clientes", "👥 Clientes"}, {"tab:mesas", "🍽 Distribución"}};
};

TEST_F(Atajos, ElMismoDestinoEnVariasTeclasSeGuardaEnOrden)
{
    sistema_qt::DialogoAtajos d(nullptr, db(), destinos);
    ASSERT_EQ(d.lista(0)->count(), 4);
    EXPECT_EQ(d.lista(0)->itemText(0), "(Sin asignar)");
    EXPECT_EQ(d.lista(0)->itemText(2), "👥 Clientes");
    // F5 is set before F1 on purpose: the saved text must follow the order of the keys, not the
    // order of the edits. Keys left unassigned are not written.
    d.lista(4)->setCurrentIndex(2);
    d.lista(0)->setCurrentIndex(2);
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_TRUE(d.guardado());
    EXPECT_EQ(db().config_texto("atajos_teclado"), R"({"F1": "tab:clientes", "F5": "tab:clientes"})");
}

TEST_F(Atajos, UnIdentSinPrefijoSeLeeYSeReescribeConEl)
{
    // Three kinds of stored value: an identifier without its tab: prefix, a destination that is
    // not among those offered, and one that is not even text. Only the first can be matched to a
    // list entry.
    db().set_config("atajos_teclado", R"({"F3": "clientes", "F4": "tab:tablets", "F12": 7})");
    sistema_qt::DialogoAtajos d(nullptr, db(), destinos);
    EXPECT_EQ(d.lista(2)->currentText(), "👥 Clientes");
    EXPECT_EQ(d.lista(3)->currentText(), "(Sin asignar)") << "no se ofrece: queda sin asignar";
    EXPECT_EQ(d.lista(11)->currentText(), "(Sin asignar)");
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    // Saving writes what the lists show, so F4 and F12, both displayed as unassigned, disappear
    // from the setting.
    EXPECT_EQ(db().config_texto("atajos_teclado"), R"({"F3": "tab:clientes"})");
}

// Clearing changes only the lists in the dialog; the setting stays as it was until the save, which
// then writes an empty object and not an empty text.
TEST_F(Atajos, QuitarTodosYGuardarDejaUnObjetoVacio)
{
    db().set_config("atajos_teclado", R"({"F1": "tab:ventas"})");
    sistema_qt::DialogoAtajos d(nullptr, db(), destinos);
    QTest::mouseClick(d.boton_quitar(), Qt::LeftButton);
    EXPECT_EQ(db().config_texto("atajos_teclado"), R"({"F1": "tab:ventas"})") << "quitar no guarda";
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_EQ(db().config_texto("atajos_teclado"), "{}");
}

// Text that does not parse is treated as no shortcuts, and opening the dialog does not repair it.
// The change made to F1 gives the cancel something to discard.
TEST_F(Atajos, CancelarNoGuardaYLoIlegibleEsNada)
{
    db().set_config("atajos_teclado", "[1, 2");
    sistema_qt::DialogoAtajos d(nullptr, db(), destinos);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(d.lista(i)->currentIndex(), 0);
    }
    d.lista(0)->setCurrentIndex(1);
    QTest::mouseClick(d.boton_cancelar(), Qt::LeftButton);
    EXPECT_FALSE(d.guardado());
    EXPECT_EQ(db().config_texto("atajos_teclado"), "[1, 2");
}

TEST(TextoDeAtajos, ComoSeGuarda)
{
    EXPECT_EQ(sistema_qt::texto_de_atajos({}), "{}");
    EXPECT_EQ(sistema_qt::texto_de_atajos({{"F2", "tab:señal"}, {"F9", "tab:x\"y"}}),
              R"({"F2": "tab:se\u00f1al", "F9": "tab:x\"y"})");
}

} // namespace
} // namespace velmora
