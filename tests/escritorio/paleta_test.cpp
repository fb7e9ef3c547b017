/*
 * Checks colour arithmetic on hex text: darkening, lightening, the conversions to and from channel
 * values, and the choice of dark or light text for a background. The tables hold one input and its
 * exact expected string per row, and each parameterised test sends its row through the function
 * under test. Plain tests cover clamping, malformed input and caller-supplied text colours. The
 * tests share no state, so rows can be added or reordered freely.
 */
#include "comun/nombre_de_caso.h"
#include "escritorio/paleta.h"

#include <gtest/gtest.h>

#include <ostream>

#include <stdexcept>

namespace velmora::paleta {
namespace {

struct CasoColor
{
    const char* operacion; // "oscurecer" or "aclarar"
    const char* color;
    double factor;
    const char* esperado;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the same namespace as
// CasoColor.
void PrintTo(const CasoColor& c, std::ostream* os)
{
    *os << c.operacion << " " << c.color << " " << c.factor << " -> " << c.esperado;
}

class AritmeticaPaleta : public ::testing::TestWithParam<CasoColor>
{
};

TEST_P(AritmeticaPaleta, RedondeaALaParYRecorta)
{
    const auto& [operacion, color, factor, esperado] = GetParam();
    // Any operation other than "oscurecer" takes the lightening branch, so a misspelt word in a
    // row tests the wrong function.
    const std::string obtenido = std::string_view(operacion) == "oscurecer" ? _oscurecer_color(color, factor)
                                                                            : _aclarar_color(color, factor);
    EXPECT_EQ(obtenido, esperado) << operacion << " " << color << " " << factor;
}

// Darkening multiplies each channel: 0x15 is 21, and 21 * 0.75 = 15.75 gives 16, or 10 in hex.
// Lightening moves towards 255: 21 + 234 * 0.92 = 236.28 gives 236, or ec.
INSTANTIATE_TEST_SUITE_P(Paleta, AritmeticaPaleta,
                         ::testing::Values(CasoColor{"oscurecer", "#1565c0", 0.75, "#104c90"},
                                           CasoColor{"oscurecer", "#1565c0", 0.6, "#0d3d73"},
                                           CasoColor{"aclarar", "#1565c0", 0.92, "#ecf3fa"},
                                           // Halves: std::round would give 3, 129 and 128 + 1.
                                           CasoColor{"oscurecer", "#050505", 0.5, "#020202"},
                                           CasoColor{"oscurecer", "#070707", 0.5, "#040404"},
                                           CasoColor{"aclarar", "#020202", 0.5, "#808080"},
                                           // Leading "#" optional, several allowed, upper case read.
                                           CasoColor{"oscurecer", "1565C0", 1.0, "#1565c0"},
                                           CasoColor{"oscurecer", "##FFFFFF", 2.0, "#ffffff"},
                                           CasoColor{"aclarar", "#808080", 2.0, "#ffffff"}),
                         pruebas::NombrePorImpresion{});

TEST(Paleta, RgbAHexRecortaYEscribeEnMinusculas)
{
    EXPECT_EQ(_rgb_a_hex(Rgb{300.0, -5.0, 171.0}), "#ff00ab");
    // Ties go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and 254.5 gives 254, or fe.
    EXPECT_EQ(_rgb_a_hex(Rgb{0.5, 1.5, 254.5}), "#0002fe");
    EXPECT_EQ(_rgb_a_hex(std::array<int, 3>{21, 101, 192}), "#1565c0");
}

TEST(Paleta, HexARgbRechazaTextoMalFormado)
{
    EXPECT_EQ(_hex_a_rgb("#1565c0"), (std::array<int, 3>{21, 101, 192}));
    // "#12345g" and "#12 456" have six characters after the sign, so a length check alone would
    // let them through.
    for (const char* malo : {"", "#", "#12345", "#1234567", "#12345g", "#12 456", "rojo"}) {
        EXPECT_THROW(_hex_a_rgb(malo), std::invalid_argument) << malo;
    }
}

struct CasoContraste
{
    const char* fondo;
    const char* esperado;
};

void PrintTo(const CasoContraste& c, std::ostream* os) { *os << c.fondo << " -> " << c.esperado; }

class ContrastePaleta : public ::testing::TestWithParam<CasoContraste>
{
};

TEST_P(ContrastePaleta, TextoOscuroDesdeBrillo128)
{
    EXPECT_EQ(_color_texto_contrastante(GetParam().fondo), GetParam().esperado) << GetParam().fondo;
}

// The two greys sit on either side of the limit: 0x80 is 128 and takes dark text, 0x7f is 127 and
// takes white.
INSTANTIATE_TEST_SUITE_P(Paleta, ContrastePaleta,
                         ::testing::Values(CasoContraste{"#808080", "#1a1a1a"},
                                           CasoContraste{"#7f7f7f", "#ffffff"},
                                           CasoContraste{"#1565c0", "#ffffff"},
                                           CasoContraste{"#ffb74d", "#1a1a1a"},
                                           CasoContraste{"#000000", "#ffffff"}),
                         pruebas::NombrePorImpresion{});

TEST(Paleta, ContrasteConColoresPropios)
{
    // The dark text comes first and the light one second. Both come back as given, so they need
    // not be hex colours.
    EXPECT_EQ(_color_texto_contrastante("#ffffff", "negro", "blanco"), "negro");
    EXPECT_EQ(_color_texto_contrastante("#000000", "negro", "blanco"), "blanco");
}

} // namespace
} // namespace velmora::paleta
