// The checkout's arithmetic: totals, savings, tip buttons, change and the confirmation.
#include "caja/cobro.h"
#include "comun/nombre_de_caso.h"

#include <gtest/gtest.h>

namespace velmora::caja {
namespace {

// Pairs the exact sum with its rounded form, as the checkout receives them. For 99.90 the second
// figure is 100.00, which is what the tests below see charged.
PreciosDeCarrito precios(double suma) { return PreciosDeCarrito{{}, suma, redondear_moneda(suma)}; }

TEST(CalculoCobro, CarritoSinPromocionesEnPesosEnteros)
{
    CalculoCobro c(99.90, false);
    c.poner_precio(precios(99.90), 0);
    EXPECT_EQ(c.textos_total(), (std::pair<std::string, std::string>{"Total a pagar: $100.00", ""}));
    EXPECT_EQ(c.texto_cambio(100.0), "Cambio a entregar: $0.00");
    EXPECT_EQ(c.texto_confirmacion("Efectivo", 100.0), "Total a pagar: $100.00\nMétodo de pago: Efectivo");
    ASSERT_TRUE(c.rechazo_de_efectivo(99.99));
    EXPECT_EQ(c.rechazo_de_efectivo(99.99)->titulo, "Falta dinero");
    EXPECT_EQ(c.rechazo_de_efectivo(99.99)->texto, "Con $99.99 no alcanza para pagar $100.00.");
    // Cash may fall short by a sliver. 99.9995 is 0.0005 under 100.00 and is accepted, while 99.99
    // is a whole centavo under and is refused, so the tolerance lies between those two gaps.
    EXPECT_FALSE(c.rechazo_de_efectivo(99.9995));
    EXPECT_TRUE(c.botones_propina().empty());
}

TEST(CalculoCobro, CambioAlCentavoTambienEnLaConfirmacion)
{
    CalculoCobro c(100.0, false);
    c.poner_precio(precios(100.0), 0);
    // The total is in whole pesos but the change keeps its centavos: 100.50 - 100.00 gives $0.50.
    // A zero change leaves the line out of the confirmation, as with the card below.
    EXPECT_EQ(c.texto_cambio(100.50), "Cambio a entregar: $0.50");
    EXPECT_EQ(c.texto_confirmacion("Efectivo", 100.50),
              "Total a pagar: $100.00\nMétodo de pago: Efectivo\nCambio: $0.50");
    EXPECT_EQ(c.texto_cambio(80.0), "Falta: $20.00");
    EXPECT_EQ(c.texto_confirmacion("Tarjeta", 100.0), "Total a pagar: $100.00\nMétodo de pago: Tarjeta");
}

TEST(CalculoCobro, DescuentoDelClienteYPromocion)
{
    // The constructor takes the sum before discounts, and savings are measured against it: 200.00
    // - 180.00 = 20.00.
    CalculoCobro c(200.0, false);
    c.poner_precio(precios(180.0), 10);
    EXPECT_EQ(c.textos_total(),
              (std::pair<std::string, std::string>{"Total: $200.00  →  $180.00",
                                                   "Descuento cliente (10%): ahorras $20.00"}));
    // A new price replaces the earlier one instead of adding to it, so savings are again counted
    // from 200.00. The percentage keeps a decimal when it has one.
    c.poner_precio(precios(175.0), 12.5);
    EXPECT_EQ(c.textos_total().second, "Descuento cliente (12.5%): ahorras $25.00");
    // With a client discount of 0 the same kind of saving is credited to a promotion.
    c.poner_precio(precios(150.0), 0);
    EXPECT_EQ(c.textos_total().second, "Promoción aplicada: ahorras $50.00");
}

struct CasoPropina
{
    // No value means that no tip was asked for, which differs from 0.0: that one selects the "sin"
    // button.
    std::optional<double> pedida;
    const char* elegida; // "" none
    double propina;
    const char* primer_boton;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CasoPropina.
void PrintTo(const CasoPropina& c, std::ostream* os)
{
    *os << (c.pedida ? std::to_string(*c.pedida) : std::string("sin pedir"));
}

class PropinaDeTablet : public ::testing::TestWithParam<CasoPropina>
{
};

TEST_P(PropinaDeTablet, SeEligeAlAbrir)
{
    const auto& caso = GetParam();
    CalculoCobro c(140.0, true, caso.pedida);
    c.poner_precio(precios(140.0), 0);
    EXPECT_EQ(c.propina_elegida().value_or(""), caso.elegida);
    EXPECT_DOUBLE_EQ(c.propina(), caso.propina);
    EXPECT_EQ(c.botones_propina().front().texto, caso.primer_boton);
}

// A requested amount is matched against the percentages of 140: 14.00 is 10% and 21.00 is 15%.
// 20.00 fits neither, so it gets a button of its own, placed first and already chosen.
INSTANTIATE_TEST_SUITE_P(Cuenta140, PropinaDeTablet,
                         ::testing::Values(CasoPropina{14.0, "10", 14.0, "10%  +$14.00"},
                                           CasoPropina{21.0, "15", 21.0, "10%  +$14.00"},
                                           CasoPropina{20.0, "tablet", 20.0, "Tablet  +$20.00"},
                                           CasoPropina{0.0, "sin", 0.0, "10%  +$14.00"},
                                           CasoPropina{std::nullopt, "", 0.0, "10%  +$14.00"}),
                         pruebas::NombrePorImpresion{});

TEST(CalculoCobro, PropinaEntraEnLoQueSePagaNoEnElTotal)
{
    CalculoCobro c(140.0, true);
    c.poner_precio(precios(140.0), 0);
    ASSERT_EQ(c.botones_propina().size(), 3u);
    EXPECT_EQ(c.botones_propina()[1].texto, "15%  +$21.00");
    EXPECT_EQ(c.botones_propina()[2].texto, "Sin propina");
    c.elegir_propina("10");
    // The tip stays out of total() and enters a_pagar(): 140.00 + 14.00 = 154.00. Choosing "sin"
    // afterwards takes it out again.
    EXPECT_DOUBLE_EQ(c.total(), 140.0);
    EXPECT_DOUBLE_EQ(c.a_pagar(), 154.0);
    EXPECT_EQ(c.textos_total(),
              (std::pair<std::string, std::string>{"Total a pagar: $154.00", "Incluye $14.00 de propina"}));
    EXPECT_EQ(c.texto_confirmacion("Tarjeta", 154.0),
              "Propina: $14.00\nTotal a pagar: $154.00\nMétodo de pago: Tarjeta");
    c.elegir_propina("sin");
    EXPECT_DOUBLE_EQ(c.a_pagar(), 140.0);
}

} // namespace
} // namespace velmora::caja
