/*
 * Checks the help text found from a button's label, the icon painted from an emoji and the fonts
 * that stand in for two Windows families. The label cases run as a table, each row pairing a label
 * with its expected text or with none. The icon and font checks stand alone and look at results a
 * user would see: pixels, window icons and the family really used.
 */
#include "comun/nombre_de_caso.h"
#include "qt_ui/kit/ayudas_qt.h"
#include "qt_ui/kit/iconos_qt.h"

#include <QDialog>
#include <QFontInfo>
#include <QImage>
#include <QPixmap>

#include "imprimir_qt.h"

#include <gtest/gtest.h>

#include <ostream>

namespace velmora {
namespace {

const char* const POR_COBRAR =
    "Las cuentas que los meseros mandaron desde su tablet, ya con su propina. Se cobran de un clic.";

struct CasoAyuda
{
    const char* etiqueta;
    const char* ayuda; // nullptr: no help
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
void PrintTo(const CasoAyuda& c, std::ostream* os)
{
    *os << c.etiqueta << (c.ayuda ? " -> con ayuda" : " -> sin ayuda");
}

class Ayudas : public ::testing::TestWithParam<CasoAyuda>
{
};

TEST_P(Ayudas, SeBuscaPorLaEtiquetaNormalizada)
{
    const auto& [etiqueta, ayuda] = GetParam();
    const auto obtenida = ayudas_qt::ayuda_de(QString::fromUtf8(etiqueta));
    // The ASSERT ends the case on an empty result, so the dereference runs only when a text came
    // back.
    if (ayuda) {
        ASSERT_TRUE(obtenida) << etiqueta;
        EXPECT_EQ(*obtenida, QString::fromUtf8(ayuda));
    } else {
        EXPECT_FALSE(obtenida) << etiqueta;
    }
}

// The unaccented "Devolucion" must find nothing, so accents count, while a leading emoji or spaces
// inside "( 12 )" must not matter.
INSTANTIATE_TEST_SUITE_P(
    Ayudas, Ayudas,
    ::testing::Values(
        CasoAyuda{"💳 Por cobrar (2)", POR_COBRAR}, CasoAyuda{"Por cobrar", POR_COBRAR},
        CasoAyuda{"En espera ( 12 )",
                  "Recupera una venta que se guardó a medias para atender a otro cliente."},
        CasoAyuda{"↩ Devolución",
                  "Devolver algo ya cobrado: regresa el dinero y el producto vuelve al inventario."},
        CasoAyuda{"Devolucion", nullptr}, CasoAyuda{"Guardar", nullptr}, CasoAyuda{"Cancelar", nullptr},
        CasoAyuda{
            "📥  Importar / Exportar menú…",
            "Meter el menú desde un Excel, un CSV o la base del sistema anterior — y sacarlo para corregirlo "
            "fuera."},
        CasoAyuda{"🗑 Vaciar!", "Quita TODO lo del carrito de una vez. Lo ya cobrado no se toca."},
        // Only a parenthesised number is a counter.
        CasoAyuda{"Por cobrar (x)", nullptr}, CasoAyuda{"Por cobrar 2", nullptr}),
    pruebas::NombrePorImpresion{});

TEST(Iconos, MismoEmojiMismoIcono)
{
    // Equal cache keys mean both icons share the same contents, not merely the same look.
    const QIcon a = iconos_qt::icono_para_emoji("🎨");
    const QIcon b = iconos_qt::icono_para_emoji("🎨");
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_NE(a.cacheKey(), iconos_qt::icono_para_emoji("🛒").cacheKey());
    // The emoji is drawn on a transparent 128 px canvas: corners clear, centre painted.
    const QImage img = a.pixmap(iconos_qt::_TAMANO, iconos_qt::_TAMANO).toImage();
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    bool pintado = false;
    for (int x = 40; x < 88 && !pintado; ++x) {
        pintado = qAlpha(img.pixel(x, 64)) > 0;
    }
    EXPECT_TRUE(pintado);
}

TEST(Iconos, VacioNoPoneIcono)
{
    EXPECT_TRUE(iconos_qt::icono_para_emoji("").isNull());
    QDialog d;
    iconos_qt::poner_icono_ventana(&d, "");
    // A window without its own icon can report the application's, hence the comparison with a
    // fresh dialog.
    EXPECT_TRUE(d.windowIcon().cacheKey() == QDialog().windowIcon().cacheKey() || d.windowIcon().isNull());
    iconos_qt::poner_icono_ventana(&d, "🎨");
    EXPECT_FALSE(d.windowIcon().isNull());
    iconos_qt::poner_icono_ventana(nullptr, "🎨");
}

TEST(Fuentes, LasFamiliasDeWindowsDibujanConUnaInstalada)
{
    // QFontInfo reports the font actually matched, not the one requested, so the result depends on
    // what the machine has installed.
    const QString familia = QFontInfo(QFont("Segoe UI")).family();
    EXPECT_TRUE(familia == "Liberation Sans" || familia == "DejaVu Sans") << familia.toStdString();
    EXPECT_EQ(QFontInfo(QFont("Segoe UI Emoji")).family(), "Noto Color Emoji");
}

} // namespace
} // namespace velmora
