// The money module's rules at their edges: each rounding where the rules part, the formatter,
// the tolerances and the bound.
#include "datos/dinero.h"
#include "datos/errores.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace velmora;

namespace {

// The rule travels as a function pointer, so one test body serves the four rounding functions.
struct CasoReglaDeRedondeo
{
    const char* nombre;
    double (*regla)(double);
    double entrada;
    double esperado;
};

class ReglaDeRedondeo : public ::testing::TestWithParam<CasoReglaDeRedondeo>
{
};

// The trailing underscore keeps the name apart from the NAN macro of <cmath>.
constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST_P(ReglaDeRedondeo, DaElValorDeSuRegla)
{
    const auto& c = GetParam();
    // The comparison allows a few units in the last place, so results such as 2.68 need not match
    // bit for bit. Minus zero equals zero here. The input is printed on failure.
    EXPECT_DOUBLE_EQ(c.regla(c.entrada), c.esperado) << c.entrada;
}

// The same inputs recur to show where the rules part. 2.675 gives 3 as whole pesos and 2.68 as
// cents. 1.005 is stored slightly below its text, so times 100 it falls short of 100.5 and gives
// 1.00, while the rule that reads the decimal text gives 1.01. At -3.5 halves to even give -4,
// where floor(x + 0.5) would give -3.
INSTANTIATE_TEST_SUITE_P(
    Dinero, ReglaDeRedondeo,
    ::testing::Values(
        // floor(x + 0.5): halves up, also below zero.
        CasoReglaDeRedondeo{"PesosMediaArriba", &pesos_mitad_hacia_arriba, 149.5, 150},
        CasoReglaDeRedondeo{"PesosMenosMedioDaCero", &pesos_mitad_hacia_arriba, -0.5, 0},
        CasoReglaDeRedondeo{"PesosMenosDosYMedioDaMenosDos", &pesos_mitad_hacia_arriba, -2.5, -2},
        CasoReglaDeRedondeo{"PesosMedioCentavo", &pesos_mitad_hacia_arriba, 0.005, 0},
        CasoReglaDeRedondeo{"Pesos2675", &pesos_mitad_hacia_arriba, 2.675, 3},
        CasoReglaDeRedondeo{"PesosJuntoAlLimite", &pesos_mitad_hacia_arriba, 999'999'999.5, 1'000'000'000},
        CasoReglaDeRedondeo{"PesosSobreElLimite", &pesos_mitad_hacia_arriba, 1'149'999'999.49, 1'149'999'999},
        // round(x × 100) / 100 on the binary value.
        CasoReglaDeRedondeo{"CentavosMedioCentavo", &centavos_mitad_lejos_de_cero, 0.005, 0.01},
        CasoReglaDeRedondeo{"CentavosMenosMedioCentavo", &centavos_mitad_lejos_de_cero, -0.005, -0.01},
        CasoReglaDeRedondeo{"Centavos2675", &centavos_mitad_lejos_de_cero, 2.675, 2.68},
        CasoReglaDeRedondeo{"CentavosMenos2675", &centavos_mitad_lejos_de_cero, -2.675, -2.68},
        CasoReglaDeRedondeo{"Centavos1005BajaPorElBinario", &centavos_mitad_lejos_de_cero, 1.005, 1.0},
        CasoReglaDeRedondeo{"CentavosJuntoAlLimite", &centavos_mitad_lejos_de_cero, 999'999'999.995,
                            1'000'000'000},
        // The shortest decimal text, as a person reads it.
        CasoReglaDeRedondeo{"TextoMedioCentavo", &centavos_del_texto_decimal, 0.005, 0.01},
        CasoReglaDeRedondeo{"Texto1005SubeComoSeLee", &centavos_del_texto_decimal, 1.005, 1.01},
        CasoReglaDeRedondeo{"Texto2675", &centavos_del_texto_decimal, 2.675, 2.68},
        CasoReglaDeRedondeo{"TextoMenos2675", &centavos_del_texto_decimal, -2.675, -2.68},
        CasoReglaDeRedondeo{"TextoLlevaHastaLaUnidad", &centavos_del_texto_decimal, 9.995, 10},
        CasoReglaDeRedondeo{"TextoEnElLimite", &centavos_del_texto_decimal, 1'000'000'000.005,
                            1'000'000'000.01},
        CasoReglaDeRedondeo{"TextoNoNumeroDaCero", &centavos_del_texto_decimal, NAN_, 0},
        // Halves to the even neighbour.
        CasoReglaDeRedondeo{"ParMedioDaCero", &entero_mitad_a_par, 0.5, 0},
        CasoReglaDeRedondeo{"ParUnoYMedioDaDos", &entero_mitad_a_par, 1.5, 2},
        CasoReglaDeRedondeo{"ParDosYMedioDaDos", &entero_mitad_a_par, 2.5, 2},
        CasoReglaDeRedondeo{"ParMenosDosYMedio", &entero_mitad_a_par, -2.5, -2},
        CasoReglaDeRedondeo{"ParMenosTresYMedio", &entero_mitad_a_par, -3.5, -4},
        CasoReglaDeRedondeo{"Par2675", &entero_mitad_a_par, 2.675, 3},
        CasoReglaDeRedondeo{"ParJuntoAlLimite", &entero_mitad_a_par, 999'999'999.5, 1'000'000'000},
        CasoReglaDeRedondeo{"ParEnElLimite", &entero_mitad_a_par, 1'000'000'000.5, 1'000'000'000}),
    [](const ::testing::TestParamInfo<CasoReglaDeRedondeo>& caso) { return std::string(caso.param.nombre); });

TEST(Dinero, ElFormatoLlevaComasYDosDecimalesSinSignoEnElCero)
{
    EXPECT_EQ(monto_con_comas(1234.5), "1,234.50");
    EXPECT_EQ(monto_con_comas(0), "0.00");
    // What rounds to zero loses its sign, so no "-0.00" is shown.
    EXPECT_EQ(monto_con_comas(-0.004), "0.00");
    EXPECT_EQ(monto_con_comas(-1234567.891), "-1,234,567.89");
    // Rounding comes before the commas: 999.995 carries over to 1000.00 and only then gets its
    // separator.
    EXPECT_EQ(monto_con_comas(999.995), "1,000.00");
    EXPECT_EQ(monto_con_comas(MONTO_MAXIMO), "1,000,000,000.00");
    // Only the start is compared, since the remaining digits of 1e300 come from its binary value.
    // The point is that a number of 301 digits is still formatted whole.
    EXPECT_EQ(monto_con_comas(1e300).substr(0, 8), "1,000,00");
    EXPECT_EQ(en_pesos(1234.5), "$1,234.50");
    // The sign goes after the peso sign, because the symbol is put before the already formatted
    // amount.
    EXPECT_EQ(en_pesos(-5), "$-5.00");
}

TEST(Dinero, CuadraYAlcanzanDentroDeSuTolerancia)
{
    // With the default tolerance a gap of 0.004 still matches and one of 0.006 doesn't. The gap
    // counts in both directions, as the negative cases show.
    EXPECT_TRUE(cuadra(100, 100.004));
    EXPECT_TRUE(cuadra(0, -0.0049));
    EXPECT_FALSE(cuadra(100, 100.006));
    EXPECT_FALSE(cuadra(0, -0.01));
    // The cash tolerance is narrower: 0.0009 passes and 0.002 fails.
    EXPECT_TRUE(cuadra(10, 10.0009, TOLERANCIA_EFECTIVO_CAJA));
    EXPECT_FALSE(cuadra(10, 10.002, TOLERANCIA_EFECTIVO_CAJA));
    // The first amount may fall short of the second by no more than the tolerance: 0.0005 is
    // forgiven, a whole cent is not.
    EXPECT_TRUE(alcanza(99.9995, 100, TOLERANCIA_EFECTIVO_CAJA));
    EXPECT_FALSE(alcanza(99.99, 100, TOLERANCIA_EFECTIVO_CAJA));
    // The tolerance for accounts is wider than the cash one and forgives 0.004, but it also stops
    // before a full cent.
    EXPECT_TRUE(alcanza(99.996, 100, TOLERANCIA_COBRO_CUENTA));
    EXPECT_FALSE(alcanza(99.99, 100, TOLERANCIA_COBRO_CUENTA));
}

TEST(Dinero, ElLimiteYSusFrases)
{
    EXPECT_EQ(frase_cantidad_maxima(), "La cantidad no puede pasar de 9,999.");
    EXPECT_EQ(frase_monto_maximo(), "El importe no puede pasar de $1,000,000,000.00.");
    // The limits themselves are allowed; the first value past them is not.
    EXPECT_TRUE(cantidad_en_limite(CANTIDAD_MAXIMA));
    EXPECT_FALSE(cantidad_en_limite(CANTIDAD_MAXIMA + 1));
    EXPECT_TRUE(monto_en_limite(MONTO_MAXIMO));
    // The amount limit applies to the size, whatever the sign.
    EXPECT_TRUE(monto_en_limite(-MONTO_MAXIMO));
    EXPECT_FALSE(monto_en_limite(MONTO_MAXIMO + 0.01));
    // NaN needs its own case: every ordering comparison with it is false, so a test written as
    // "greater than the limit" would let it through.
    EXPECT_FALSE(monto_en_limite(NAN_));
    EXPECT_FALSE(monto_en_limite(std::numeric_limits<double>::infinity()));
    // This quantity fits in 64 bits, so it is the limit that refuses it and not an overflow.
    EXPECT_THROW(exigir_cantidad_en_limite(100'000'000'000'000'000), ErrorDeRegla);
    EXPECT_NO_THROW(exigir_monto_en_limite(MONTO_MAXIMO));
}

TEST(Dinero, ConvertirAEnteroNuncaDesborda)
{
    // The conversion accepts amounts above MONTO_MAXIMO; it guards the change of type, not the
    // business limit.
    EXPECT_EQ(entero_de_pesos(1'150'000'000), 1'150'000'000);
    EXPECT_EQ(entero_de_pesos(-7), -7);
    // This is 2^53, up to which a double holds every whole number exactly.
    EXPECT_EQ(entero_de_pesos(9'007'199'254'740'992.0), 9'007'199'254'740'992);
    // 1e17 would fit in 64 bits but is refused too. For the others a plain cast would be undefined
    // behaviour in C++, so the check has to come before it.
    for (const double d : {1e17, -1e19, NAN_, std::numeric_limits<double>::infinity()}) {
        try {
            (void)entero_de_pesos(d);
            // Reached only when nothing was thrown. The try block is used instead of EXPECT_THROW
            // because the sentence is compared as well.
            ADD_FAILURE() << "aceptó " << d;
        } catch (const ErrorDeRegla& e) {
            EXPECT_EQ(std::string(e.what()), frase_monto_maximo());
        }
    }
}
