// The shared text and date rules.
#include "comun/nombre_de_caso.h"
#include "datos/database_comun.h"

#include <gtest/gtest.h>

using namespace velmora;

struct CasoAcentos
{
    const char* texto;
    const char* esperado;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct.
void PrintTo(const CasoAcentos& c, std::ostream* os) { *os << c.texto; }
class SinAcentos : public ::testing::TestWithParam<CasoAcentos>
{
};

TEST_P(SinAcentos, QuitaSoloLasMarcas)
{
    EXPECT_EQ(_sin_acentos(std::string_view(GetParam().texto)), GetParam().esperado);
}

// Removing a mark keeps the letter and its case, so "Ñandú" gives "Nandu". Trailing blanks and
// emoji are left alone; trimming is a separate rule.
INSTANTIATE_TEST_SUITE_P(Textos, SinAcentos,
                         ::testing::Values(CasoAcentos{"Café", "Cafe"}, CasoAcentos{"Piña", "Pina"},
                                           CasoAcentos{"Ñandú", "Nandu"}, CasoAcentos{"PINGÜINO", "PINGUINO"},
                                           CasoAcentos{"Bár ", "Bar "}, CasoAcentos{"", ""},
                                           CasoAcentos{"ﬁesta", "ﬁesta"}, // compatibility forms stay
                                           CasoAcentos{"mesa 1 ☕", "mesa 1 ☕"}),
                         pruebas::NombrePorImpresion{});

struct CasoMeses
{
    const char* fecha;
    // May be negative or zero; negative values go back in time.
    int meses;
    const char* esperado;
};
void PrintTo(const CasoMeses& c, std::ostream* os) { *os << c.fecha << " " << c.meses; }
class MasMeses : public ::testing::TestWithParam<CasoMeses>
{
};

TEST_P(MasMeses, MismoDiaRecortadoAlFinDeMes)
{
    const auto& c = GetParam();
    EXPECT_EQ(_mas_meses(std::string(c.fecha), c.meses), c.esperado);
}

// The day is kept unless the target month is shorter: 2025-01-31 minus 2 months lands in November
// and becomes 2024-11-30. The year must carry both ways, as in 2025-01-15 minus 13 giving
// 2023-12-15. A leap day survives 48 months but is cut to the 28th after 12. A time after the date
// is carried over untouched, and text that is not a date comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Fechas, MasMeses,
    ::testing::Values(CasoMeses{"2025-01-31", 1, "2025-02-28"}, CasoMeses{"2024-01-31", 1, "2024-02-29"},
                      CasoMeses{"2025-04-30", 10, "2026-02-28"}, CasoMeses{"2027-04-30", 10, "2028-02-29"},
                      CasoMeses{"2025-03-31", -1, "2025-02-28"}, CasoMeses{"2024-02-29", 12, "2025-02-28"},
                      CasoMeses{"2025-11-15", 3, "2026-02-15"}, CasoMeses{"2025-01-31", -2, "2024-11-30"},
                      CasoMeses{"2025-01-15", -13, "2023-12-15"}, CasoMeses{"2025-06-10", 0, "2025-06-10"},
                      CasoMeses{"2024-02-29 18:45:00", 12, "2025-02-28 18:45:00"},
                      CasoMeses{"2024-02-29", 48, "2028-02-29"}, CasoMeses{"2025-05-31", -15, "2024-02-29"},
                      CasoMeses{"2000-01-31", 4000 * 12, "6000-01-31"},
                      CasoMeses{"no es fecha", 1, "no es fecha"}),
    pruebas::NombrePorImpresion{});

TEST(Textos, LargoEnCaracteresNoEnBytes)
{
    // Five characters but seven bytes in UTF-8, since Ñ and ú take two bytes each.
    EXPECT_EQ(largo_en_caracteres("Ñandú"), 5u);
    EXPECT_EQ(largo_en_caracteres("☕🍕"), 2u);
    // The ASCII version leaves Ó in capitals because it folds only A to Z; the Unicode one below
    // folds it as well.
    EXPECT_EQ(minusculas_ascii("SALÓN Terraza"), "salÓn terraza");
    EXPECT_EQ(minusculas_unicode("SALÓN"), "salón");
    // Only the ends are trimmed, tabs and line breaks included; the blank inside stays.
    EXPECT_EQ(recortar("  \t Mesa 1 \n"), "Mesa 1");
}
