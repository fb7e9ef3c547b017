// Returns, the card-terminal log and the invoice log.
#include "comun/nombre_de_caso.h"
#include "datos/dinero_prueba.h"

namespace velmora::pruebas {
namespace {

// The fixture sells 3 tacos at 30, 2 bottles at 15 and a service at 40, so each test starts from
// one card sale of 160. The expected numbers follow from that: up to 3 tacos can come back, and a
// refund goes by the price of the sale line.
class Devoluciones : public DatosTest
{
  protected:
    void SetUp() override
    {
        // The base SetUp runs first because the lines below already write through db().
        DatosTest::SetUp();
        // Ten in stock less the 3 sold leaves 7, the stock that the tests count from.
        tacos = nueva_variante(db(), "Taco", 30.0, 10, true);
        // Stock control is off here, so selling 2 with 0 in stock goes through and leaves the
        // stock at 0.
        libre = nueva_variante(db(), "Agua", 15.0, 0, false);
        venta = db().registrar_venta({renglon(db(), tacos, 3, 30.0, "Taco"),
                                      renglon(db(), libre, 2, 15.0, "Agua"), servicio("Envío", 40.0)},
                                     "Tarjeta", std::nullopt, std::nullopt);
    }
    // The return goes against the fixture's sale, under the user "ana". The default reason is not
    // blank, so a test that doesn't care about it passes that rule.
    std::int64_t devolver(std::vector<ArticuloDevolucion> articulos, const char* motivo = "mal estado")
    {
        return db().registrar_devolucion(venta, articulos, std::string(motivo), std::string("ana"));
    }
    // The price is what the caller asks to be refunded, not what was paid. A price other than 30
    // therefore tests the cap.
    ArticuloDevolucion de_tacos(std::int64_t n, double precio = 30.0)
    {
        return {tacos, "Taco", std::nullopt, n, precio};
    }
    std::int64_t tacos = 0;
    std::int64_t libre = 0;
    std::int64_t venta = 0;
};

TEST_F(Devoluciones, DosDeTresYLuegoSoloQuedaUno)
{
    const auto id = devolver({de_tacos(2)});
    EXPECT_EQ(stock_de(db(), tacos), 7 + 2);
    // The total is 2 x 30. valor compares text, and SQLite writes a real number with its decimal,
    // hence "60.0" and not "60".
    EXPECT_EQ(valor("SELECT monto_total FROM devoluciones WHERE id = " + std::to_string(id)), "60.0");
    EXPECT_EQ(valor("SELECT subtotal FROM devolucion_detalle"), "60.0");
    EXPECT_EQ(db().cantidades_devueltas(venta)[tacos], 2);
    // Earlier returns count against the sale: 3 sold less 2 returned leaves 1, so a second return
    // of 2 is refused and only the first row remains.
    EXPECT_EQ(frase_de([&] { devolver({de_tacos(2)}); }),
              "No puedes devolver 2 de 'Taco'. Disponible para devolución: 1");
    EXPECT_EQ(contar("devoluciones"), 1);
}

TEST_F(Devoluciones, SalidaDeCajaAunqueFueConTarjeta)
{
    devolver({de_tacos(1)});
    const auto movs = db().listar_movimientos_caja();
    // The sale was paid with "Tarjeta", yet its refund still leaves one cash movement of type
    // SALIDA.
    ASSERT_EQ(movs.size(), 1u);
    EXPECT_EQ(movs[0].texto("tipo"), "SALIDA");
    EXPECT_DOUBLE_EQ(movs[0].real("monto"), 30.0);
    char esperado[64];
    // The sale number is padded with zeros to six digits, so sale 1 reads "#000001". The cast
    // makes the argument match %lld on platforms where int64_t is a plain long.
    std::snprintf(esperado, sizeof esperado, "Devolución venta #%06lld", static_cast<long long>(venta));
    EXPECT_EQ(movs[0].texto("concepto"), esperado);
    EXPECT_EQ(movs[0].texto("empleado_usuario"), "ana");
}

TEST_F(Devoluciones, SinPresentacionNoTocaStockYSinControlSiSube)
{
    // The first article has no variant id, so there is no stock to raise for it. The second has
    // stock control off, but its stock still rises from 0 to 2. The refund is 40 + 2 x 15 = 70.
    devolver({{std::nullopt, "Envío", std::nullopt, 1, 40.0}, {libre, "Agua", std::nullopt, 2, 15.0}});
    EXPECT_EQ(stock_de(db(), libre), 2);
    EXPECT_EQ(stock_de(db(), tacos), 7);
    EXPECT_DOUBLE_EQ(db().saldo_movimientos_caja().salidas, 70.0);
    // Articles without a variant are counted together under the nullopt key.
    EXPECT_EQ(db().cantidades_devueltas(venta)[std::nullopt], 1);
}

TEST_F(Devoluciones, PartidoEnVariosArticulosNoRebasaLoVendido)
{
    // Quantities of the same variant are added up before the comparison: 2 + 2 = 4 against 3 sold.
    // Checked one by one, each 2 would pass and 4 tacos would come back. The refusal covers the
    // whole return, so no row is written and the stock stays at 7.
    EXPECT_EQ(frase_de([&] {
                  devolver({de_tacos(2), de_tacos(2)});
              }),
              "No puedes devolver 4 de 'Taco'. Disponible para devolución: 3");
    EXPECT_EQ(contar("devoluciones"), 0);
    EXPECT_EQ(stock_de(db(), tacos), 7);
}

TEST_F(Devoluciones, NuncaReembolsaMasDeLoPagado)
{
    // The 500 asked for is cut to the 30 paid per unit. The header, the detail and the cash
    // movement must all carry the cut figure, or the till and the return would disagree.
    devolver({de_tacos(1, 500.0)});
    EXPECT_EQ(valor("SELECT monto_total FROM devoluciones"), "30.0");
    EXPECT_EQ(valor("SELECT precio_unitario FROM devolucion_detalle"), "30.0");
    EXPECT_DOUBLE_EQ(db().saldo_movimientos_caja().salidas, 30.0);
}

TEST_F(Devoluciones, ElReembolsoQueSeMuestraEsElQueSeGuarda)
{
    // What the return dialog shows before recording is the same figure the store records.
    const auto vendido = Database::vendido_por_variante(db().obtener_venta(venta).second);
    const std::vector<ArticuloDevolucion> articulos{de_tacos(2, 500.0),
                                                    {libre, "Agua", std::nullopt, 1, 15.0}};
    EXPECT_DOUBLE_EQ(Database::reembolso_de_articulos(vendido, articulos), 75.0); // 2 x 30 (the cap) + 15
    // An empty list is worth 0 here and raises no error, while recording an empty return is
    // refused.
    EXPECT_DOUBLE_EQ(Database::reembolso_de_articulos(vendido, {}), 0.0);
    devolver(articulos);
    EXPECT_EQ(valor("SELECT monto_total FROM devoluciones"), "75.0");
}

struct CasoDevolucion
{
    int cantidad;
    double precio;
    const char* motivo;
    // When true, the article list stays empty, and cantidad and precio are not used.
    bool sin_articulos;
    const char* frase;
};

// GoogleTest finds this overload through the parameter's namespace and prints the sentence instead
// of the raw bytes of the struct.
void PrintTo(const CasoDevolucion& c, std::ostream* os) { *os << c.frase; }

// The parameter comes in through WithParamInterface because the fixture already derives from the
// test class; TestWithParam would bring in a second test base.
class DevolucionRechazada : public Devoluciones, public ::testing::WithParamInterface<CasoDevolucion>
{
};

TEST_P(DevolucionRechazada, NoEscribeNada)
{
    const auto& caso = GetParam();
    std::vector<ArticuloDevolucion> arts;
    if (!caso.sin_articulos) {
        arts.push_back(de_tacos(caso.cantidad, caso.precio));
    }
    EXPECT_EQ(frase_de([&] { devolver(arts, caso.motivo); }), caso.frase);
    // A refused return must leave no trace: no header, no detail, no cash movement, and the stock
    // still at 7.
    EXPECT_EQ(contar("devoluciones"), 0);
    EXPECT_EQ(contar("devolucion_detalle"), 0);
    EXPECT_EQ(contar("movimientos_caja"), 0);
    EXPECT_EQ(stock_de(db(), tacos), 7);
}

// Each case breaks one rule and keeps the other values valid, so the sentence can only come from
// that rule. The fourth asks for 4 tacos when 3 were sold.
INSTANTIATE_TEST_SUITE_P(
    Devoluciones, DevolucionRechazada,
    ::testing::Values(CasoDevolucion{1, 30, "x", true, "Selecciona al menos un producto para devolver."},
                      CasoDevolucion{1, 30, "   ", false, "El motivo de la devolución es obligatorio."},
                      CasoDevolucion{0, 30, "x", false, "La cantidad a devolver debe ser mayor a cero."},
                      CasoDevolucion{4, 30, "x", false,
                                     "No puedes devolver 4 de 'Taco'. Disponible para devolución: 3"},
                      CasoDevolucion{1, 0, "x", false, "El monto a reembolsar debe ser mayor a cero."}),
    pruebas::NombrePorImpresion{});

TEST_F(Devoluciones, VentaInexistente)
{
    EXPECT_EQ(frase_de([&] {
                  db().registrar_devolucion(venta + 50, {de_tacos(1)}, std::string("x"), std::string("ana"));
              }),
              "La venta no existe.");
}

TEST_F(Devoluciones, CobroTerminalPendienteAprobadoYLigado)
{
    // The charge is recorded before any sale is tied to it, so venta_id starts out null.
    const auto id = db().registrar_cobro_terminal("pendiente", "mercadopago", 120.0, std::nullopt,
                                                  std::string("ORD-1"), std::string("PAX-9"),
                                                  std::string("{\"s\":1}"), std::nullopt, std::string("ana"));
    db().actualizar_cobro_terminal(id, "aprobado", std::nullopt, std::string("{\"s\":2}"));
    auto fila = db().obtener_cobro_terminal(id);
    EXPECT_EQ(fila->texto("estado"), "aprobado");
    EXPECT_TRUE(fila->es_nulo("venta_id"));
    // This call links the sale and passes no raw answer. The checks below show that an omitted
    // value keeps what was stored: the answer is still the one from the approval.
    db().actualizar_cobro_terminal(id, "aprobado", venta);
    fila = db().obtener_cobro_terminal(id);
    EXPECT_EQ(fila->entero("venta_id"), venta);
    EXPECT_EQ(fila->texto("respuesta_raw"), "{\"s\":2}");
    EXPECT_EQ(fila->texto("order_id"), "ORD-1");
    EXPECT_EQ(db().cobros_terminal_por_venta(venta).size(), 1u);
    EXPECT_FALSE(db().obtener_cobro_terminal(id + 7));
}

TEST_F(Devoluciones, CobroHuerfanoSigueHuerfano)
{
    const auto huerfano = db().registrar_cobro_terminal("aprobado", "stripe", 90.0);
    db().registrar_cobro_terminal("error", "stripe", 90.0, std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, std::string("sin red"));
    // One day forward puts the third charge on 2026-03-15, outside the one-day range asked for
    // below.
    reloj().avanzar_segundos(86400);
    db().registrar_cobro_terminal("rechazado", "stripe", 10.0);
    const auto todos = db().listar_cobros_terminal();
    ASSERT_EQ(todos.size(), 3u);
    // The list runs from newest to oldest, so the first charge comes last. It keeps its null
    // venta_id even though it was approved.
    EXPECT_EQ(todos[2].entero("id"), huerfano);
    EXPECT_EQ(todos[2].texto("estado"), "aprobado");
    EXPECT_TRUE(todos[2].es_nulo("venta_id"));
    // Both ends of the range are included: the same day at each end finds the two charges of that
    // day.
    EXPECT_EQ(db().listar_cobros_terminal(std::string("2026-03-14"), std::string("2026-03-14")).size(), 2u);
    EXPECT_EQ(db().listar_cobros_terminal(std::nullopt, std::nullopt, 1).size(), 1u);
    // A charge may lack a sale, but it may not point to one that doesn't exist.
    EXPECT_THROW(db().registrar_cobro_terminal("aprobado", "stripe", 1.0, venta + 99), ErrorDeIntegridad);
}

TEST_F(Devoluciones, BitacoraDeFacturas)
{
    // A failed attempt is logged as well, with its error and no invoice data, and doesn't prevent
    // a later good one for the same sale.
    db().registrar_cfdi(venta, "error", "XAXX010101000", "Público", 160.0, std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt, std::nullopt, std::string("RFC inválido"));
    const auto buena = db().registrar_cfdi(venta, "timbrada", "XAXX010101000", "Público", 160.0,
                                           std::string("U-1"), std::string("A"), std::string("7"),
                                           std::string("<xml/>"), std::string("JVBERi0="));
    const auto lista = db().cfdis_por_venta(venta);
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].texto("estado"), "timbrada");
    EXPECT_EQ(lista[1].texto("error"), "RFC inválido");
    // Cancelling changes the state and keeps the row, so the full list still has 2.
    db().marcar_cfdi_cancelado(buena);
    EXPECT_EQ(db().obtener_cfdi(buena)->texto("estado"), "cancelada");
    EXPECT_EQ(db().listar_cfdis().size(), 2u);
    EXPECT_TRUE(db().listar_cfdis(std::string("2026-03-15")).empty());
    EXPECT_THROW(db().registrar_cfdi(venta + 99, "error", "X", "Y", 1.0), ErrorDeIntegridad);
}

} // namespace
} // namespace velmora::pruebas
