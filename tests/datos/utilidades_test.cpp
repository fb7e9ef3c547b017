/*
 * Pins down the results of four text helpers: a name's character check, its word count, the
 * printing of a discount percentage and the prefix of a shortcut's target. The first three run
 * from tables, where each row pairs an input with its expected result and a pointer to one of the
 * row's text fields is handed to the case namer. The shortcut rules are plain assertions in one
 * test. The helpers are called directly, with no fixture or shared state, so the order of the
 * tests does not matter.
 */
#include "comun/nombre_de_caso.h"
#include "datos/utilidades.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmora::utilidades {
namespace {

struct CasoTexto
{
    const char* texto;
    bool esperado;
};

class TextoNombre : public ::testing::TestWithParam<CasoTexto>
{
};

TEST_P(TextoNombre, SoloLetrasLatinasBlancosApostrofoYGuion)
{
    EXPECT_EQ(_validar_texto_nombre(GetParam().texto), GetParam().esperado) << GetParam().texto;
}

// The empty text passes, so this check does not make a name mandatory. A tab counts as a blank.
// "Łukasz" fails because Ł (U+0141) lies beyond the Latin-1 letters, and the lone byte C3 fails
// because it starts a two-byte UTF-8 character that never ends.
INSTANTIATE_TEST_SUITE_P(Utilidades, TextoNombre,
                         ::testing::Values(CasoTexto{"", true}, CasoTexto{"José María", true},
                                           CasoTexto{"Pérez-Núñez", true}, CasoTexto{"O'Higgins", true},
                                           CasoTexto{"ÀÿÑü\tx", true}, CasoTexto{"Ana2", false},
                                           CasoTexto{"Ana.", false}, CasoTexto{"Łukasz", false},
                                           CasoTexto{"Ana 🙂", false}, CasoTexto{"\xC3", false},
                                           CasoTexto{"a_b", false}),
                         pruebas::NombrePor<&CasoTexto::texto>{});

struct CasoPalabras
{
    const char* nombre;
    bool esperado;
};

class TresPalabras : public ::testing::TestWithParam<CasoPalabras>
{
};

TEST_P(TresPalabras, SeparadasPorBlancos)
{
    EXPECT_EQ(_nombre_tiene_al_menos_3_palabras(GetParam().nombre), GetParam().esperado) << GetParam().nombre;
}

// Runs of blanks separate words once, so the double space in "Ana  López" still gives two. C2 A0
// is the UTF-8 no-break space and must separate words as well.
INSTANTIATE_TEST_SUITE_P(Utilidades, TresPalabras,
                         ::testing::Values(CasoPalabras{"Ana  López", false},
                                           CasoPalabras{"Ana López Pérez", true},
                                           CasoPalabras{"  Ana\tLópez\nPérez  ", true},
                                           CasoPalabras{"", false}, CasoPalabras{"   ", false},
                                           CasoPalabras{"Ana\xC2\xA0López\xC2\xA0Pérez", true}),
                         pruebas::NombrePor<&CasoPalabras::nombre>{});

struct CasoDescuento
{
    std::optional<double> valor;
    const char* texto;
};

class FormatoDescuento : public ::testing::TestWithParam<CasoDescuento>
{
};

TEST_P(FormatoDescuento, SeisCifrasSinCerosSobrantes)
{
    EXPECT_EQ(_formato_descuento(GetParam().valor), GetParam().texto);
}

// Six significant digits, not six decimals: 33.333333 is cut to 33.3333, and 1234567 needs seven,
// so it turns to exponent form. No value prints the same as zero.
INSTANTIATE_TEST_SUITE_P(Utilidades, FormatoDescuento,
                         ::testing::Values(CasoDescuento{std::nullopt, "0%"}, CasoDescuento{0.0, "0%"},
                                           CasoDescuento{10.0, "10%"}, CasoDescuento{12.5, "12.5%"},
                                           CasoDescuento{7.0, "7%"}, CasoDescuento{33.333333, "33.3333%"},
                                           CasoDescuento{0.1, "0.1%"}, CasoDescuento{100.0, "100%"},
                                           CasoDescuento{1234567.0, "1.23457e+06%"}),
                         pruebas::NombrePor<&CasoDescuento::texto>{});

TEST(Utilidades, DestinoDeAtajoLlevaSuPrefijo)
{
    EXPECT_EQ(_normalizar_destino_atajo("clientes"), "tab:clientes");
    EXPECT_EQ(_normalizar_destino_atajo("tab:ventas"), "tab:ventas");
    EXPECT_EQ(_normalizar_destino_atajo("accion:corte_caja"), "accion:corte_caja");
    // The accented "acción:" is not the known prefix "accion:", so the whole text is taken as a
    // bare name and gets "tab:" in front.
    EXPECT_EQ(_normalizar_destino_atajo("acción:x"), "tab:acción:x");
    EXPECT_EQ(_normalizar_destino_atajo(""), "tab:");
}

} // namespace
} // namespace velmora::utilidades
