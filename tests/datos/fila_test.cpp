// Reading a record's values across SQLite's storage classes, as a damaged file may mix them.
#include "datos/fila.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora;

namespace {

Fila una(Valor v)
{
    return Fila(std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"x"}), {std::move(v)});
}

} // namespace

TEST(Fila, EnterosDeCualquierClase)
{
    EXPECT_EQ(una(std::int64_t{7}).entero("x"), 7);
    EXPECT_EQ(una(3.7).entero("x"), 3);
    EXPECT_EQ(una(-3.7).entero("x"), -3);
    EXPECT_EQ(una(std::string("12")).entero("x"), 12);
    EXPECT_EQ(una(std::string("doce")).entero("x"), 0);
    EXPECT_EQ(una(Nulo{}).entero("x", -1), -1);
    // Reals no integer can hold read as 0 instead of overflowing.
    EXPECT_EQ(una(std::numeric_limits<double>::quiet_NaN()).entero("x"), 0);
    EXPECT_EQ(una(1e30).entero("x"), 0);
    EXPECT_EQ(una(-std::numeric_limits<double>::infinity()).entero("x"), 0);
}

TEST(Fila, TextosYNulos)
{
    EXPECT_EQ(una(2.5).texto("x"), "2.5");
    EXPECT_EQ(una(45.0).texto("x"), "45.0");
    EXPECT_EQ(una(Nulo{}).texto_opt("x"), std::nullopt);
    EXPECT_EQ(una(std::int64_t{3}).real("x"), 3.0);
    EXPECT_THROW((void)una(Nulo{})["y"], std::out_of_range);
}

TEST(Fila, PonerAgregaOReemplazaSinTocarLasDemas)
{
    Fila a = una(std::int64_t{1});
    const Fila b = a;
    a.poner("x", std::int64_t{2});
    a.poner("nuevo", std::string("n"));
    EXPECT_EQ(a.entero("x"), 2);
    EXPECT_EQ(a.texto("nuevo"), "n");
    EXPECT_EQ(b.entero("x"), 1);
    EXPECT_FALSE(b.tiene("nuevo"));
}
