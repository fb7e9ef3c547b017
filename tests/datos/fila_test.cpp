// Reading a record's values across SQLite's storage classes, as a damaged file may mix them.
#include "datos/fila.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora;

namespace {

// Checks how one stored value reads as an integer, a real or a text, whatever class it was stored
// in. Each check wraps the value in a record with the single column "x" and asks for it through
// the typed readers. Unsuitable values give a fallback and do not throw; only asking for a missing
// column does.
Fila una(Valor v)
{
    return Fila(std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"x"}),
                {std::move(v)});
}

} // namespace

TEST(Fila, EnterosDeCualquierClase)
{
    EXPECT_EQ(una(std::int64_t{7}).entero("x"), 7);
    // Reals are cut toward zero, so -3.7 gives -3 where rounding down would give -4.
    EXPECT_EQ(una(3.7).entero("x"), 3);
    EXPECT_EQ(una(-3.7).entero("x"), -3);
    EXPECT_EQ(una(std::string("12")).entero("x"), 12);
    EXPECT_EQ(una(std::string("doce")).entero("x"), 0);
    EXPECT_EQ(una(Nulo{}).entero("x", -1), -1);
    // Reals no integer can hold read as 0 instead of overflowing.
    EXPECT_EQ(una(std::numeric_limits<double>::quiet_NaN()).entero("x"), 0);
    // A 64-bit integer ends near 9.2e18, so 1e30 has no integer form; converting it directly would
    // be undefined behaviour in C++.
    EXPECT_EQ(una(1e30).entero("x"), 0);
    EXPECT_EQ(una(-std::numeric_limits<double>::infinity()).entero("x"), 0);
}

TEST(Fila, TextosYNulos)
{
    EXPECT_EQ(una(2.5).texto("x"), "2.5");
    // A whole real keeps its decimal point, so its text can still be told from that of the integer
    // 45.
    EXPECT_EQ(una(45.0).texto("x"), "45.0");
    EXPECT_EQ(una(Nulo{}).texto_opt("x"), std::nullopt);
    EXPECT_EQ(una(std::int64_t{3}).real("x"), 3.0);
    EXPECT_THROW((void)una(Nulo{})["y"], std::out_of_range);
}

TEST(Fila, PonerAgregaOReemplazaSinTocarLasDemas)
{
    Fila a = una(std::int64_t{1});
    // Copied before the changes to show that records are independent. The column names sit behind
    // a shared pointer to a constant list, so adding "nuevo" to one record must not make it appear
    // in the other.
    const Fila b = a;
    a.poner("x", std::int64_t{2});
    a.poner("nuevo", std::string("n"));
    EXPECT_EQ(a.entero("x"), 2);
    EXPECT_EQ(a.texto("nuevo"), "n");
    EXPECT_EQ(b.entero("x"), 1);
    EXPECT_FALSE(b.tiene("nuevo"));
}

namespace {

struct CasoRespaldo
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* nombre;
    Valor valor;
    std::int64_t entero; // with the fallback -1
    double real;         // with the fallback -1.5
};

class FilaConRespaldo : public ::testing::TestWithParam<CasoRespaldo>
{
};

} // namespace

// What is not a number gives the caller's fallback, never a 0 it did not ask for.
TEST_P(FilaConRespaldo, LoQueNoEsNumeroDaElRespaldo)
{
    const auto& c = GetParam();
    // The two fallbacks differ from each other and from every value the cases store, so a result
    // of -1 or -1.5 can only be the fallback.
    EXPECT_EQ(una(c.valor).entero("x", -1), c.entero);
    EXPECT_DOUBLE_EQ(una(c.valor).real("x", -1.5), c.real);
}

// A text counts only if all of it is a number, apart from blanks around it: " 12 " gives 12,
// "12abc" gives nothing. "nan" and "inf" are refused although C's own parser takes them. The two
// readers can disagree: 1e30 is a good real but no integer, and "3.75" gives 3 and 3.75. The
// stored 0 at the end shows that a true zero is not mistaken for a missing number.
INSTANTIATE_TEST_SUITE_P(
    Fila, FilaConRespaldo,
    ::testing::Values(CasoRespaldo{"Nulo", Nulo{}, -1, -1.5},
                      CasoRespaldo{"TextoQueNoEsNumero", std::string("doce"), -1, -1.5},
                      CasoRespaldo{"TextoVacio", std::string(""), -1, -1.5},
                      CasoRespaldo{"TextoEnBlanco", std::string("   "), -1, -1.5},
                      CasoRespaldo{"NumeroConResto", std::string("12abc"), -1, -1.5},
                      CasoRespaldo{"DosSignos", std::string("+-3"), -1, -1.5},
                      CasoRespaldo{"TextoNoEsNumeroReal", std::string("nan"), -1, -1.5},
                      CasoRespaldo{"TextoInfinito", std::string("inf"), -1, -1.5},
                      CasoRespaldo{"Blob", Blob{'1'}, -1, -1.5},
                      CasoRespaldo{"RealQueNingunEnteroLleva", 1e30, -1, 1e30},
                      CasoRespaldo{"TextoEntero", std::string(" 12 "), 12, 12},
                      CasoRespaldo{"TextoConMas", std::string("+7"), 7, 7},
                      CasoRespaldo{"TextoNegativo", std::string("-3"), -3, -3},
                      CasoRespaldo{"TextoDecimal", std::string("3.75"), 3, 3.75},
                      CasoRespaldo{"TextoExponente", std::string("1e3"), 1000, 1000},
                      CasoRespaldo{"TextoMasAllaDeSesentaYCuatroBits", std::string("1e30"), -1, 1e30},
                      CasoRespaldo{"Entero", std::int64_t{0}, 0, 0}),
    [](const ::testing::TestParamInfo<CasoRespaldo>& caso) { return std::string(caso.param.nombre); });
