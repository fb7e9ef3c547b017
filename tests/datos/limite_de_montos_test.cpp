// The bound on quantities and amounts at every store operation that writes money: what passes
// it is refused with the bound's sentence and writes nothing; what sits on it is exact.
#include "datos/dinero.h"
#include "piso_prueba.h"

#include <functional>

using namespace velmora;
using velmora::pruebas::frase_de;
using velmora::pruebas::PisoTest;

namespace {

class LimiteDeMontos : public PisoTest
{
  public:
    // Reached from the cases' actions.
    using PisoTest::db;
    using PisoTest::producto;
    using PisoTest::variante;

  protected:
    // The base set-up runs first because the database and the table helper depend on it. Each test
    // then starts with one open, empty account.
    void SetUp() override
    {
        PisoTest::SetUp();
        comanda = db().abrir_comanda(mesa("1", 4)).entero("id");
    }

  public:
    // Creates a new dish on each call, so two calls give two separate lines rather than one with a
    // larger quantity. Returns the id of the line.
    std::int64_t agregar(double precio, std::int64_t cantidad)
    {
        return db().agregar_linea(comanda, producto("Platillo", precio), cantidad);
    }

    std::int64_t comanda = 0;
};

struct CasoLimite
{
    // Used directly as the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* nombre;
    // Takes the fixture as an argument because the table of cases is built before any fixture
    // exists.
    std::function<void(LimiteDeMontos&)> accion;
    // A pointer to the function that gives the sentence, not the sentence itself; it is called
    // only when the case expects a refusal.
    const std::string& (*frase)(); // nullptr: accepted
    const char* tabla;             // where a refusal must have written nothing of its own
    int antes_del_rechazo = 0;     // rows the case writes first, on purpose
};

class LimiteDeCadaOperacion : public LimiteDeMontos, public ::testing::WithParamInterface<CasoLimite>
{
};

// A service line names no dish, so a sale can be tried at any price and quantity without touching
// the catalogue.
RenglonCarrito servicio(double precio, std::int64_t cantidad)
{
    RenglonCarrito r;
    r.cantidad = cantidad;
    r.nombre = "Servicio";
    r.precio_unitario = precio;
    r.es_servicio = true;
    return r;
}

} // namespace

TEST_P(LimiteDeCadaOperacion, RechazaConLaFraseDelLimiteSinEscribir)
{
    const auto& caso = GetParam();
    const long long antes = contar(caso.tabla);
    // frase_de gives the text of the refusal, or empty text when the action goes through; one run
    // therefore tells both whether it was refused and why.
    const std::string frase = frase_de([&] { caso.accion(*this); });
    if (caso.frase == nullptr) {
        EXPECT_EQ(frase, "");
        // An accepted action adds exactly one row beyond those the case wrote first. For
        // TotalDeLaComandaEnElLimite that is one earlier line plus the accepted one, two in all;
        // its refused twin stays at one.
        EXPECT_EQ(contar(caso.tabla), antes + caso.antes_del_rechazo + 1);
    } else {
        EXPECT_EQ(frase, caso.frase());
        EXPECT_EQ(contar(caso.tabla), antes + caso.antes_del_rechazo);
    }
}

// The cases come at the bound from each side: quantity, unit price, line subtotal, account total,
// cash received, tip, cash movement and opening float. In the subtotal case both factors are
// allowed and only the product is not: 200,000 × 5,001 = 1,000,200,000.
INSTANTIATE_TEST_SUITE_P(
    Montos, LimiteDeCadaOperacion,
    ::testing::Values(
        CasoLimite{"CantidadDiezALaDiecisiete",
                   [](LimiteDeMontos& prueba) { prueba.agregar(50, 100'000'000'000'000'000); },
                   &frase_cantidad_maxima, "comanda_lineas"},
        CasoLimite{"CantidadUnaSobreElLimite",
                   [](LimiteDeMontos& prueba) { prueba.agregar(50, CANTIDAD_MAXIMA + 1); },
                   &frase_cantidad_maxima, "comanda_lineas"},
        CasoLimite{"CantidadEnElLimite", [](LimiteDeMontos& prueba) { prueba.agregar(50, CANTIDAD_MAXIMA); },
                   nullptr, "comanda_lineas"},
        CasoLimite{"PrecioDelPlatilloSobreElLimite",
                   [](LimiteDeMontos& prueba) { prueba.agregar(MONTO_MAXIMO + 1, 1); }, &frase_monto_maximo,
                   "comanda_lineas"},
        CasoLimite{"PrecioDelLlamadorSobreElLimite",
                   [](LimiteDeMontos& prueba) {
                       // The dish costs 50, so only the price passed by the caller, the last
                       // argument, can cause the refusal.
                       prueba.db().agregar_linea(prueba.comanda, prueba.producto("Platillo", 50), 1,
                                                 std::nullopt, std::nullopt, 1, 2e9);
                   },
                   &frase_monto_maximo, "comanda_lineas"},
        CasoLimite{"PresentacionSobreElLimite",
                   [](LimiteDeMontos& prueba) {
                       const auto p = prueba.producto("Platillo", 50);
                       prueba.db().agregar_linea(prueba.comanda, p, 1, prueba.variante(p, "Gigante", 1e12));
                   },
                   &frase_monto_maximo, "comanda_lineas"},
        CasoLimite{"SubtotalDeLineaSobreElLimite",
                   [](LimiteDeMontos& prueba) { prueba.agregar(200'000, 5'001); }, &frase_monto_maximo,
                   "comanda_lineas"},
        CasoLimite{"TotalDeLaComandaSobreElLimite",
                   [](LimiteDeMontos& prueba) {
                       // The first line makes 999,900,000 and is accepted, hence the 1 at the end
                       // of the case. The second would bring the account to 1,000,000,000.01, one
                       // cent over, though it is small by itself.
                       prueba.agregar(100'000, 9'999);
                       prueba.agregar(100'000.01, 1);
                   },
                   &frase_monto_maximo, "comanda_lineas", 1},
        CasoLimite{"TotalDeLaComandaEnElLimite",
                   [](LimiteDeMontos& prueba) {
                       prueba.agregar(100'000, 9'999);
                       prueba.agregar(100'000, 1);
                   },
                   nullptr, "comanda_lineas", 1},
        CasoLimite{"VentaConCantidadSobreElLimite",
                   [](LimiteDeMontos& prueba) {
                       prueba.db().registrar_venta({servicio(1, CANTIDAD_MAXIMA + 1)}, "Efectivo",
                                                   std::nullopt, std::nullopt);
                   },
                   &frase_cantidad_maxima, "ventas"},
        CasoLimite{"VentaConPrecioSobreElLimite",
                   [](LimiteDeMontos& prueba) {
                       prueba.db().registrar_venta({servicio(1e17, 1)}, "Efectivo", std::nullopt,
                                                   std::nullopt);
                   },
                   &frase_monto_maximo, "ventas"},
        CasoLimite{"VentaConTotalSobreElLimite",
                   [](LimiteDeMontos& prueba) {
                       // Each line is under the bound; together they make 1,200,000,000. The check
                       // has to look at the sum as well as the lines.
                       prueba.db().registrar_venta({servicio(6e8, 1), servicio(6e8, 1)}, "Efectivo",
                                                   std::nullopt, std::nullopt);
                   },
                   &frase_monto_maximo, "ventas"},
        CasoLimite{"VentaConRecibidoSobreElLimite",
                   [](LimiteDeMontos& prueba) {
                       // The sale is only 10. The cash handed over is bounded too, although it is
                       // not part of the total.
                       prueba.db().registrar_venta({servicio(10, 1)}, "Efectivo", std::nullopt, 1e18);
                   },
                   &frase_monto_maximo, "ventas"},
        CasoLimite{"VentaEnElLimite",
                   [](LimiteDeMontos& prueba) {
                       prueba.db().registrar_venta({servicio(100'000, CANTIDAD_MAXIMA), servicio(100'000, 1)},
                                                   "Efectivo", std::nullopt, MONTO_MAXIMO);
                   },
                   nullptr, "ventas"},
        CasoLimite{"PropinaDeCuentaSobreElLimite",
                   [](LimiteDeMontos& prueba) {
                       // This line goes to comanda_lineas while the case counts ventas, so it does
                       // not need to be declared as a row written beforehand.
                       prueba.agregar(50, 1);
                       prueba.db().cobrar_cuenta(prueba.comanda, "Efectivo", std::nullopt, std::nullopt,
                                                 1e17);
                   },
                   &frase_monto_maximo, "ventas"},
        CasoLimite{"MovimientoDeCajaSobreElLimite",
                   [](LimiteDeMontos& prueba) {
                       prueba.db().registrar_movimiento_caja("ENTRADA", 1e10, std::string("Fondo"),
                                                             std::string("admin"));
                   },
                   &frase_monto_maximo, "movimientos_caja"},
        CasoLimite{"AperturaDeTurnoSobreElLimite",
                   [](LimiteDeMontos& prueba) { prueba.db().abrir_turno(std::string("admin"), 1e300); },
                   &frase_monto_maximo, "turnos_caja"}),
    [](const ::testing::TestParamInfo<CasoLimite>& caso) { return std::string(caso.param.nombre); });

TEST_F(LimiteDeMontos, LaPropinaMandadaDesdeLaTabletTieneElMismoLimite)
{
    const auto linea = agregar(50, 2);
    db().conn().exec("UPDATE comanda_lineas SET estado = 'Entregado' WHERE id = " + std::to_string(linea));
    // Here the tip arrives as text. It must be read as a number and held to the same bound, or the
    // tablet would be a way round it.
    EXPECT_EQ(frase_de([&] { db().pedir_cobro(comanda, std::nullopt, Valor{std::string("1e17")}); }),
              frase_monto_maximo());
    EXPECT_TRUE(db().obtener_comanda(comanda)->es_nulo("cobro_pedido_en"));
    // The same request with the tip exactly on the bound goes through, which shows that the
    // refusal above came from the amount and not from the state of the account.
    EXPECT_EQ(frase_de([&] { db().pedir_cobro(comanda, std::nullopt, Valor{MONTO_MAXIMO}); }), "");
}

TEST_F(LimiteDeMontos, LosTotalesDeUnaComandaEnElLimiteSonExactos)
{
    // 100,000 × 9,999 = 999,900,000, and the two small lines add 99,999.99 and 0.01 to reach the
    // bound. Neither fraction is exact in binary, so the plain equality below checks that no
    // rounding residue is left.
    agregar(100'000, CANTIDAD_MAXIMA);
    agregar(99'999.99, 1);
    agregar(0.01, 1);
    const auto t = db().total_de_cuenta(comanda);
    EXPECT_EQ(t.lineas, 3);
    EXPECT_EQ(t.total, 1'000'000'000);
    // The suggestions are totals with the tip included: the account plus 10 or 15 percent. They
    // may pass the bound, since nothing is stored with them.
    EXPECT_EQ(t.sugerencias_propina.at(10), 1'100'000'000);
    EXPECT_EQ(t.sugerencias_propina.at(15), 1'150'000'000);

    const auto venta = db().cobrar_cuenta(comanda, "Efectivo", MONTO_MAXIMO);
    EXPECT_EQ(valor("SELECT total FROM ventas WHERE id = " + std::to_string(venta)), "1000000000.0");
}

// Lines written before the bound existed, or by hand, never turn into a wrapped integer.
TEST_F(LimiteDeMontos, UnaComandaGuardadaSobreElLimiteSeRechazaSinDesbordar)
{
    const auto linea = agregar(50, 1);
    // Written by hand to get past the check on adding. 50 × 1e17 is 5e18, which still fits in 64
    // bits, but the same amount in cents does not.
    db().conn().exec("UPDATE comanda_lineas SET cantidad = 100000000000000000 WHERE id = " +
                     std::to_string(linea));
    EXPECT_EQ(frase_de([&] { db().total_de_cuenta(comanda); }), frase_monto_maximo());
    // Charging stops at the line's quantity, while asking for the total stops at the amount, so
    // the same account gets two different sentences.
    EXPECT_EQ(frase_de([&] { db().cobrar_cuenta(comanda, "Efectivo"); }), frase_cantidad_maxima());
    EXPECT_EQ(contar("ventas"), 0);
}
