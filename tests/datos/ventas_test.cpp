// The sales record and the money reports.
#include "comun/nombre_de_caso.h"
#include "datos/dinero_prueba.h"

namespace velmora::pruebas {
namespace {

struct CasoRedondeo
{
    double monto;
    std::int64_t esperado;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter, so a
// case shows its amount instead of the raw bytes of the struct.
void PrintTo(const CasoRedondeo& c, std::ostream* os) { *os << c.monto; }

class Redondeo : public ::testing::TestWithParam<CasoRedondeo>
{
};

TEST_P(Redondeo, MediosSubenTambienBajoCero)
{
    EXPECT_EQ(redondear_moneda(GetParam().monto), GetParam().esperado) << GetParam().monto;
}

// The results are those of floor(x + 0.5): -2.5 + 0.5 = -2 stays -2, and -0.5 goes to 0.
// std::round would move halves away from zero and give -3 and -1, so it cannot stand in here.
INSTANTIATE_TEST_SUITE_P(Ventas, Redondeo,
                         ::testing::Values(CasoRedondeo{149.5, 150}, CasoRedondeo{2.5, 3},
                                           CasoRedondeo{-0.5, 0}, CasoRedondeo{-1.5, -1},
                                           CasoRedondeo{-2.5, -2}, CasoRedondeo{100.6, 101},
                                           CasoRedondeo{100.49, 100}),
                         pruebas::NombrePorImpresion{});

class Ventas : public DatosTest
{
  protected:
    // Sells for cash as "ana", leaving open just what the tests vary. Without an amount received,
    // the sale is recorded with no change; the discount is a percentage from 0 to 100.
    std::int64_t vender(const std::vector<RenglonCarrito>& carrito,
                        std::optional<double> recibido = std::nullopt, double descuento = 0)
    {
        return db().registrar_venta(carrito, "Efectivo", std::string("Público en general"), recibido,
                                    std::string("ana"), descuento);
    }
    // Writes an active promotion straight into the table. It hangs on the product, not on the
    // variant, hence the lookup from one id to the other.
    void promocion(std::int64_t variante_id, const char* tipo, std::optional<double> especial = std::nullopt)
    {
        SQLite::Statement st(db().conn(), "INSERT INTO promociones (tipo, producto_id, nombre_producto, "
                                          "precio_especial, activo) VALUES (?, ?, 'x', ?, 1)");
        st.bind(1, tipo);
        st.bind(2, producto_de(db(), variante_id));
        if (especial) {
            st.bind(3, *especial);
        } else {
            // bind with an index and no value binds NULL, which is what a promotion without a
            // special price, such as 2X1, stores.
            st.bind(3);
        }
        st.exec();
    }
};

// The lines add up to 2 × 45.25 + 10.10 = 100.60, which is charged as 101. The rounding is kept in
// the discount, 100.60 - 101 = -0.40, so a negative discount means the customer paid more than the
// lines' sum. Cost is 2 × 20 + 3 = 43 and change is 120 - 101 = 19, taken from the rounded total.
TEST_F(Ventas, TotalEnPesosEnterosYDescuentoNegativo)
{
    const auto a = nueva_variante(db(), "Taco", 45.25, 0, false, 20.0);
    const auto b = nueva_variante(db(), "Agua", 10.10, 0, false, 3.0);
    const auto id =
        vender({renglon(db(), a, 2, 45.25, "Taco", 20.0), renglon(db(), b, 1, 10.10, "Agua", 3.0)}, 120.0);
    const auto [venta, lineas] = db().obtener_venta(id);
    ASSERT_TRUE(venta);
    EXPECT_DOUBLE_EQ(venta->real("total"), 101.0);
    // 100.6 has no exact binary form, so the difference is compared with a tolerance.
    EXPECT_NEAR(venta->real("descuento_monto"), -0.4, 1e-9);
    EXPECT_DOUBLE_EQ(venta->real("costo_total"), 43.0);
    EXPECT_DOUBLE_EQ(venta->real("cambio"), 19.0);
    EXPECT_DOUBLE_EQ(venta->real("saldo_pendiente"), 0.0);
    EXPECT_DOUBLE_EQ(venta->real("propina"), 0.0);
    EXPECT_TRUE(venta->es_nulo("mesero_id"));
    EXPECT_EQ(venta->texto("empleado_usuario"), "ana");
    // This test adds no employee row for "ana", so the user name is stored but no full name can be
    // found for it.
    EXPECT_TRUE(venta->es_nulo("empleado_nombre_completo"));
    ASSERT_EQ(lineas.size(), 2u);
    EXPECT_EQ(lineas[0].texto("nombre_producto"), "Taco");
    EXPECT_DOUBLE_EQ(lineas[0].real("subtotal"), 90.5);
    EXPECT_DOUBLE_EQ(lineas[1].real("subtotal"), 10.10);
}

// The cart carries list prices and the promotions are applied while the sale is recorded. The
// special price turns 50 into 60 and 2X1 charges one of two beers, 40, so the total is 100. The
// list value is 50 + 80 = 130, which leaves a discount of 30.
TEST_F(Ventas, PromocionesSeAplicanAlRegistrar)
{
    const auto caro = nueva_variante(db(), "Pozole", 50.0, 0, false);
    const auto dos = nueva_variante(db(), "Cerveza", 40.0, 0, false);
    promocion(caro, "PRECIO_ESPECIAL", 60.0);
    promocion(dos, "2X1");
    const auto id = vender({renglon(db(), caro, 1, 50.0, "Pozole"), renglon(db(), dos, 2, 40.0, "Cerveza")});
    const auto [venta, lineas] = db().obtener_venta(id);
    EXPECT_DOUBLE_EQ(venta->real("total"), 100.0);
    EXPECT_DOUBLE_EQ(venta->real("descuento_monto"), 30.0);
    EXPECT_DOUBLE_EQ(lineas[0].real("subtotal"), 60.0);
    // The line keeps the list price as its unit price while its subtotal holds what was charged,
    // so the two need not agree when multiplied out.
    EXPECT_DOUBLE_EQ(lineas[0].real("precio_unitario"), 50.0);
    EXPECT_DOUBLE_EQ(lineas[1].real("subtotal"), 40.0);

    const auto solo = vender({renglon(db(), caro, 1, 50.0, "Pozole")});
    // A special price above the list price gives a negative discount: 50 - 60 = -10.
    EXPECT_DOUBLE_EQ(db().obtener_venta(solo).first->real("descuento_monto"), -10.0);
}

// 12.5% off 100 leaves 87.5, which rounds up to 88. The stored percentage stays at the 12.5 asked
// for and is not worked back from the rounded total, which would give 12.
TEST_F(Ventas, DescuentoDelClienteSeGuardaComoSeCobro)
{
    const auto v = nueva_variante(db(), "Mole", 100.0, 0, false);
    const auto id = vender({renglon(db(), v, 1, 100.0, "Mole")}, std::nullopt, 12.5);
    EXPECT_EQ(valor("SELECT descuento_porcentaje FROM ventas WHERE id = " + std::to_string(id)), "12.5");
    EXPECT_EQ(valor("SELECT total FROM ventas"), "88.0");
    // No amount received is stored as NULL change, distinct from the 0.0 of an exact payment.
    EXPECT_EQ(valor("SELECT cambio IS NULL FROM ventas"), "1");
}

// A variant that does not track stock sells 5 with 0 on hand and stays at 0 instead of going
// negative. The tracked one refuses 4 of 3, and the later sale of exactly 3 shows that the refusal
// took nothing.
TEST_F(Ventas, StockSoloDeLoQueLoCuenta)
{
    const auto libre = nueva_variante(db(), "Café", 30.0, 0, false);
    const auto contado = nueva_variante(db(), "Refresco", 20.0, 3, true);
    vender({renglon(db(), libre, 5, 30.0, "Café")});
    EXPECT_EQ(stock_de(db(), libre), 0);
    EXPECT_EQ(frase_de([&] { vender({renglon(db(), contado, 4, 20.0, "Refresco")}); }),
              "Stock insuficiente para 'Refresco'. Disponible: 3, solicitado: 4");
    vender({renglon(db(), contado, 3, 20.0, "Refresco")});
    EXPECT_EQ(stock_de(db(), contado), 0);
}

// Two lines of 2 each fit in a stock of 3 on their own, so checking line by line would let 4
// through. The quantities are added per variant first, and the message reports that sum. Lines of
// 1 and 2 reach exactly 3 and are accepted.
TEST_F(Ventas, StockSeSumaPorPresentacionEnElCarrito)
{
    const auto v = nueva_variante(db(), "Refresco", 20.0, 3, true);
    EXPECT_EQ(frase_de([&] {
                  vender({renglon(db(), v, 2, 20.0, "Refresco"), renglon(db(), v, 2, 20.0, "Refresco")});
              }),
              "Stock insuficiente para 'Refresco'. Disponible: 3, solicitado: 4");
    EXPECT_EQ(contar("ventas"), 0);
    vender({renglon(db(), v, 1, 20.0, "Refresco"), renglon(db(), v, 2, 20.0, "Refresco")});
    EXPECT_EQ(stock_de(db(), v), 0);
}

// One cent short is refused even though 99.99 would round to the total of 100: the received amount
// is not rounded before it is compared.
TEST_F(Ventas, RecibidoSeComparaExacto)
{
    const auto v = nueva_variante(db(), "Menú", 100.0, 0, false);
    EXPECT_EQ(frase_de([&] { vender({renglon(db(), v, 1, 100.0, "Menú")}, 99.99); }),
              "El monto recibido es menor al total de la venta.");
    vender({renglon(db(), v, 1, 100.0, "Menú")}, 100.0);
    EXPECT_EQ(valor("SELECT cambio FROM ventas"), "0.0");
}

// One cart that must be refused, with the exact sentence expected. Each row breaks a single rule
// and keeps the other values valid, so the sentence identifies the rule.
struct CasoCarrito
{
    const char* nombre;
    std::int64_t cantidad;
    // Points the line at a variant id that does not exist.
    bool variante_perdida;
    double descuento;
    // Leaves the cart without lines. The variant is still created, so the stock check at the end
    // holds for this case too.
    bool vacio;
    const char* frase;
};

void PrintTo(const CasoCarrito& c, std::ostream* os) { *os << c.frase; }

// Ventas already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class CarritoRechazado : public Ventas, public ::testing::WithParamInterface<CasoCarrito>
{
};

TEST_P(CarritoRechazado, NoEscribeNada)
{
    const auto& caso = GetParam();
    const auto v = nueva_variante(db(), caso.nombre, 10.0, 5, true);
    std::vector<RenglonCarrito> carrito;
    if (!caso.vacio) {
        carrito.push_back(renglon(db(), v, caso.cantidad, 10.0, caso.nombre));
        if (caso.variante_perdida) {
            // Far beyond the id of the one variant this test creates, so the lookup finds no row.
            carrito.back().variante_id = v + 1000;
        }
    }
    // The whole sentence is compared, so a cart refused for some other reason fails here.
    EXPECT_EQ(frase_de([&] { vender(carrito, std::nullopt, caso.descuento); }), caso.frase);
    EXPECT_EQ(contar("ventas"), 0);
    EXPECT_EQ(contar("venta_detalle"), 0);
    EXPECT_EQ(stock_de(db(), v), 5);
}

// For the lost variant there is no row to read a name from, so 'Té' in the sentence comes from the
// cart line itself. The discount is tried on both sides of its range, at -1 and at 100.5.
INSTANTIATE_TEST_SUITE_P(
    Ventas, CarritoRechazado,
    ::testing::Values(
        CasoCarrito{"Té", 1, false, 0, true, "El carrito está vacío."},
        CasoCarrito{"Té", 1, false, 100.5, false, "El porcentaje de descuento debe estar entre 0 y 100."},
        CasoCarrito{"Té", 1, false, -1, false, "El porcentaje de descuento debe estar entre 0 y 100."},
        CasoCarrito{"Té", 0, false, 0, false, "La cantidad de 'Té' debe ser mayor a cero."},
        CasoCarrito{"Té", 1, true, 0, false, "El producto 'Té' ya no existe."}),
    pruebas::NombrePorImpresion{});

// Fails a sale halfway, after its first line is already in, and requires that the header, the line
// and the stock are all undone.
TEST_F(Ventas, FalloEnLaSegundaLineaNoDejaNada)
{
    const auto a = nueva_variante(db(), "Uno", 10.0, 5, true);
    const auto b = nueva_variante(db(), "Dos", 10.0, 5, true);
    // The count is taken before each insert: 0 for the first line, which passes, and 1 for the
    // second, which aborts. RAISE(ABORT) undoes just the statement that failed, so the sale row
    // and the first line disappear only if the whole sale runs in one transaction that is rolled
    // back.
    db().conn().exec("CREATE TRIGGER falla BEFORE INSERT ON venta_detalle "
                     "WHEN (SELECT COUNT(*) FROM venta_detalle WHERE venta_id = NEW.venta_id) >= 1 "
                     "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
    EXPECT_THROW(vender({renglon(db(), a, 1, 10.0, "Uno"), renglon(db(), b, 1, 10.0, "Dos")}),
                 ErrorDeIntegridad);
    EXPECT_EQ(contar("ventas"), 0);
    EXPECT_EQ(contar("venta_detalle"), 0);
    EXPECT_EQ(stock_de(db(), a), 5);
    EXPECT_EQ(stock_de(db(), b), 5);
}

// Here "ana" does have an employee row, so the full name appears on the sale. A service line has
// no variant, which is why it is stored with NULL and has no stock to move.
TEST_F(Ventas, ServicioNoMueveStockYNombreDelEmpleado)
{
    db().conn().exec(
        "INSERT INTO empleados (usuario, password_hash, nombre_completo) VALUES ('ana', 'x', 'Ana Pérez')");
    const auto id = vender({servicio("Descorche", 150.0)});
    const auto [venta, lineas] = db().obtener_venta(id);
    EXPECT_EQ(venta->texto("empleado_nombre_completo"), "Ana Pérez");
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_TRUE(lineas[0].es_nulo("variante_id"));
    // An id with no sale comes back as an empty first member, not as an exception, so callers have
    // to test it before use.
    EXPECT_FALSE(db().obtener_venta(id + 1).first);
}

// ---- reports ----

class Reportes : public DatosTest
{
};

// The days between the bounds come back without gaps: the 2nd has no sales and still gets a row of
// zeros. The 3rd adds 50 + 30 = 80 of income and 10 + 5 = 15 of cost, so its profit is 65. Bounds
// in reverse order give no rows.
TEST_F(Reportes, GananciaPorDiaRellenaDiasSinVentas)
{
    EXPECT_TRUE(db().ganancia_por_dia().empty());
    // The sale at 23:59:59 checks that the closing day counts up to its last second.
    db().conn().exec("INSERT INTO ventas (fecha, total, costo_total) VALUES "
                     "('2026-09-01 10:00:00', 100, 40), ('2026-09-03 22:00:00', 50, 10), "
                     "('2026-09-03 23:59:59', 30, 5)");
    const auto dias = db().ganancia_por_dia(std::string("2026-09-01"), std::string("2026-09-03"));
    ASSERT_EQ(dias.size(), 3u);
    EXPECT_EQ(dias[1].texto("dia"), "2026-09-02");
    EXPECT_DOUBLE_EQ(dias[1].real("ingresos"), 0.0);
    EXPECT_EQ(dias[1].entero("num_ventas"), 0);
    EXPECT_DOUBLE_EQ(dias[2].real("ingresos"), 80.0);
    EXPECT_DOUBLE_EQ(dias[2].real("ganancia"), 65.0);
    EXPECT_EQ(dias[2].entero("num_ventas"), 2);
    // Without bounds the run goes from the first day with sales to the last, again three days.
    // With no sales there are no ends to run between, hence the empty result at the start.
    EXPECT_EQ(db().ganancia_por_dia().size(), 3u);
    EXPECT_TRUE(db().ganancia_por_dia(std::string("2026-09-05"), std::string("2026-09-01")).empty());
    // A bound that is not a date of that form gives only the days with sales.
    EXPECT_EQ(db().ganancia_por_dia(std::string("2026-09-01"), std::string("ayer")).size(), 0u);
}

TEST_F(Reportes, CotaVaciaNoLimita)
{
    db().conn().exec("INSERT INTO ventas (fecha, total, costo_total) VALUES "
                     "('2026-09-01 10:00:00', 100, 40), ('2026-09-03 22:00:00', 50, 10)");
    // A cleared date field: the same as no bound, in the filter and in the run of days alike.
    const auto dias = db().ganancia_por_dia(std::string(""), std::string("2026-09-03"));
    // The open start falls back to the day of the first sale, the 1st, and the 2nd is filled in
    // with zeros.
    ASSERT_EQ(dias.size(), 3u);
    EXPECT_EQ(dias[0].texto("dia"), "2026-09-01");
    EXPECT_DOUBLE_EQ(dias[0].real("ingresos"), 100.0);
    // With the end left open, the run starts on the empty 2nd and stops at the last sale, on the
    // 3rd.
    EXPECT_EQ(db().ganancia_por_dia(std::string("2026-09-02"), std::string("")).size(), 2u);
    EXPECT_EQ(db().resumen_periodo(std::string(""), std::string("")).num_ventas, 2);
    EXPECT_EQ(db().historial_ventas(std::string(""), std::string("2026-09-01")).size(), 1u);
}

// Entries and exits are counted and summed apart: 20 + 5 = 25 in two movements in, 3 in one out.
// The exit of 100 at midnight of the 3rd is one second past the period, so an end bound that let
// it in would show 103.
TEST_F(Reportes, MovimientosDeInventarioPorTipoDentroDelPeriodo)
{
    const auto v = nueva_variante(db(), "Harina", 10.0, 0, true);
    db().conn().exec(
        "INSERT INTO movimientos_inventario (fecha, variante_id, nombre_producto, tipo, cantidad) VALUES "
        "('2026-09-01 08:00:00', " +
        std::to_string(v) +
        ", 'Harina', 'ENTRADA', 20), "
        "('2026-09-01 09:00:00', " +
        std::to_string(v) +
        ", 'Harina', 'ENTRADA', 5), "
        "('2026-09-02 23:59:59', " +
        std::to_string(v) +
        ", 'Harina', 'SALIDA', 3), "
        "('2026-09-03 00:00:00', " +
        std::to_string(v) + ", 'Harina', 'SALIDA', 100)");
    const auto r =
        db().resumen_movimientos_servicios_periodo(std::string("2026-09-01"), std::string("2026-09-02"));
    EXPECT_EQ(r.entradas_num, 2);
    EXPECT_DOUBLE_EQ(r.entradas_cantidad, 25.0);
    EXPECT_EQ(r.salidas_num, 1);
    EXPECT_DOUBLE_EQ(r.salidas_cantidad, 3.0);
    EXPECT_EQ(r.servicios_num, 0);
    EXPECT_DOUBLE_EQ(r.servicios_total, 0.0);
    // In SQLite, SUM over no rows is NULL, so a period without movements checks that the report
    // turns it into zero.
    const auto nada =
        db().resumen_movimientos_servicios_periodo(std::string("2030-01-01"), std::string("2030-01-01"));
    EXPECT_EQ(nada.entradas_num, 0);
    EXPECT_DOUBLE_EQ(nada.salidas_cantidad, 0.0);
}

// Both bounds carry 18:30, yet the sales at 08:00 and 23:00 both count, 10 + 20 = 30: the time is
// dropped and the bounds cover whole days. Midnight of the 3rd belongs to the next day and stays
// out.
TEST_F(Reportes, CotaConHoraIncluyeTodoElDia)
{
    db().conn().exec(
        "INSERT INTO ventas (fecha, total, costo_total) VALUES "
        "('2026-09-02 08:00:00', 10, 0), ('2026-09-02 23:00:00', 20, 0), ('2026-09-03 00:00:00', 40, 0)");
    const auto r = db().resumen_periodo(std::string("2026-09-02 18:30"), std::string("2026-09-02 18:30"));
    EXPECT_DOUBLE_EQ(r.ingresos, 30.0);
    EXPECT_EQ(r.num_ventas, 2);
    EXPECT_EQ(db().historial_ventas(std::string("2026-09-02"), std::string("2026-09-02")).size(), 2u);
    const auto vacio = db().resumen_periodo(std::string("2030-01-01"), std::string("2030-01-01"));
    EXPECT_DOUBLE_EQ(vacio.ingresos, 0.0);
    EXPECT_DOUBLE_EQ(vacio.ganancia, 0.0);
}

// A return counts in the period when it is made, not in that of its sale. February sells two
// bottles and March sells one and takes one back, so March shows 200 - 200 = 0 income and 80 - 80
// = 0 cost. The number of sales stays at 1, since a return does not cancel a sale.
TEST_F(Reportes, DevolucionDelPeriodoRestaAunqueLaVentaSeaAnterior)
{
    const auto v = nueva_variante(db(), "Vino", 200.0, 10, true, 80.0);
    // Sales and returns take their date from the program's clock, so it has to be set before each
    // group of operations.
    reloj().poner(QDateTime(QDate(2026, 2, 20), QTime(12, 0)));
    const auto venta = db().registrar_venta({renglon(db(), v, 2, 200.0, "Vino", 80.0)}, "Tarjeta",
                                            std::nullopt, std::nullopt);
    reloj().poner(QDateTime(QDate(2026, 3, 14), QTime(12, 0)));
    db().registrar_venta({renglon(db(), v, 1, 200.0, "Vino", 80.0)}, "Efectivo", std::nullopt, std::nullopt);
    db().registrar_devolucion(venta, {{v, "Vino", std::nullopt, 1, 200.0}}, std::string("corcho"),
                              std::string("ana"));
    const auto turno = db().abrir_turno(std::string("ana"), 0.0);
    db().cerrar_turno(turno, 0.0); // expected 200 - 200 = 0 in the drawer
    const auto r = db().resumen_periodo(std::string("2026-03-01"), std::string("2026-03-31"));
    EXPECT_DOUBLE_EQ(r.devoluciones_monto, 200.0);
    EXPECT_DOUBLE_EQ(r.ingresos, 0.0);
    EXPECT_DOUBLE_EQ(r.costos, 0.0);
    EXPECT_EQ(r.num_ventas, 1);
    EXPECT_EQ(r.faltantes_num, 0);
    const auto caja =
        db().resumen_caja_servicios_periodo(std::string("2026-03-14"), std::string("2026-03-14"));
    // The returned sale was paid by card, yet its refund is reported as money out of the drawer.
    EXPECT_DOUBLE_EQ(caja.caja_salidas, 200.0);
}

// Sales leave 100 - 30 = 70 of operating profit. The shift that closed 15 short lowers the profit
// to 55, while the one with 40 over is left out: surpluses neither raise the profit nor make up
// for shortages.
TEST_F(Reportes, FaltanteRestaDeLaGanancia)
{
    db().conn().exec(
        "INSERT INTO ventas (fecha, total, costo_total) VALUES ('2026-03-14 10:00:00', 100, 30)");
    db().conn().exec(
        "INSERT INTO turnos_caja (empleado_usuario, fecha_apertura, monto_apertura, fecha_cierre, "
        "diferencia) VALUES ('ana', '2026-03-14 09:00:00', 0, '2026-03-14 20:00:00', -15), "
        "('ana', '2026-03-14 09:00:00', 0, '2026-03-14 21:00:00', 40)");
    const auto r = db().resumen_periodo();
    EXPECT_DOUBLE_EQ(r.ganancia_operativa, 70.0);
    EXPECT_DOUBLE_EQ(r.ganancia, 55.0);
    EXPECT_DOUBLE_EQ(r.faltantes_monto, 15.0);
}

// The two rankings cover different sets. The best sellers include services, so the delivery with 9
// units leads, and leave out what was not sold. The worst sellers start from the active products,
// so the unsold drink appears with 0, while the service and the inactive 'Viejo' do not.
TEST_F(Reportes, MasYMenosVendidos)
{
    const auto a = nueva_variante(db(), "Taco", 20.0, 0, false);
    const auto b = nueva_variante(db(), "Sopa", 30.0, 0, false);
    nueva_variante(db(), "agua fresca", 15.0, 0, false);
    db().conn().exec("INSERT INTO productos (nombre, activo) VALUES ('Viejo', 0)");
    db().registrar_venta(
        {renglon(db(), a, 5, 20.0, "Taco"), renglon(db(), b, 1, 30.0, "Sopa"), servicio("Envío", 40.0, 9)},
        "Efectivo", std::nullopt, std::nullopt);
    const auto mas = db().productos_mas_vendidos();
    ASSERT_EQ(mas.size(), 3u);
    EXPECT_EQ(mas[0].texto("nombre_producto"), "Envío");
    EXPECT_EQ(mas[1].entero("cantidad_total"), 5);
    const auto menos = db().productos_menos_vendidos();
    ASSERT_EQ(menos.size(), 3u);
    EXPECT_EQ(menos[0].texto("nombre_producto"), "agua fresca");
    EXPECT_EQ(menos[0].entero("cantidad_total"), 0);
    EXPECT_EQ(menos[1].texto("nombre_producto"), "Sopa");
    // The third argument caps the number of rows.
    EXPECT_EQ(db().productos_menos_vendidos(std::nullopt, std::nullopt, 1).size(), 1u);
    const auto serv = db().resumen_movimientos_servicios_periodo();
    // Services are counted by line, not by unit: one line of 9 gives 1, with a total of 9 × 40 =
    // 360.
    EXPECT_EQ(serv.servicios_num, 1);
    EXPECT_DOUBLE_EQ(serv.servicios_total, 360.0);
}

// Negative stock subtracts from the value instead of being taken as zero: cost is 4 × 120 - 1 × 2
// = 478, and sale value is 4 × 300 - 1 × 10 = 1190.
TEST_F(Reportes, ValorDelInventario)
{
    nueva_variante(db(), "Ron", 300.0, 4, true, 120.0);
    const auto neg = nueva_variante(db(), "Hielo", 10.0, 0, false, 2.0);
    db().conn().exec("UPDATE variantes SET stock = -1 WHERE id = " + std::to_string(neg));
    const auto v = db().valor_inventario();
    EXPECT_DOUBLE_EQ(v.costo, 478.0);
    EXPECT_DOUBLE_EQ(v.venta, 1190.0);
}

TEST_F(Reportes, HistorialDelCliente)
{
    db().conn().exec("INSERT INTO clientes (nombre, telefono) VALUES ('Luz', '5512345678')");
    const auto sin = db().historial_compras_cliente(1);
    EXPECT_EQ(sin.num_compras, 0);
    EXPECT_DOUBLE_EQ(sin.total_gastado, 0.0);
    db().conn().exec("INSERT INTO ventas (fecha, total, costo_total, cliente_id) VALUES "
                     "('2026-03-01 10:00:00', 100, 0, 1), ('2026-03-02 10:00:00', 50, 0, 1)");
    // The limit of 1 cuts the list, newest sale first, but not the totals, which still cover both
    // purchases: 100 + 50 = 150.
    const auto h = db().historial_compras_cliente(1, 1);
    ASSERT_EQ(h.ventas.size(), 1u);
    EXPECT_EQ(h.ventas[0].texto("fecha"), "2026-03-02 10:00:00");
    EXPECT_EQ(h.num_compras, 2);
    EXPECT_DOUBLE_EQ(h.total_gastado, 150.0);
}

} // namespace
} // namespace velmora::pruebas

namespace velmora::pruebas {
namespace {

class MenosVendidos : public DatosTest
{
};

// Checks that a product's lines are added across its presentations and across sales. Horchata
// sells 2 + 3 small and 1 large, 6 units for 5 × 20 + 35 = 135, and takes one row, not one per
// presentation.
TEST_F(MenosVendidos, SumaLasLineasDeCadaPresentacionDelPeriodo)
{
    const auto chica = nueva_variante(db(), "Horchata", 20.0, 0, false, 0.0, "Chica");
    // The helper returns the variant's id, so the product's id is read back in order to hang a
    // second presentation on the same product.
    const auto pid = db().conn()
                         .execAndGet("SELECT producto_id FROM variantes WHERE id = " + std::to_string(chica))
                         .getInt64();
    db().conn().exec("INSERT INTO variantes (producto_id, presentacion, stock) VALUES (" +
                     std::to_string(pid) + ", 'Grande', 0)");
    // Must be read before the next variant is created, because any later insert on this connection
    // replaces the value.
    const auto grande = db().conn().getLastInsertRowid();
    const auto sopa = nueva_variante(db(), "Sopa", 30.0, 0, false);
    db().registrar_venta({renglon(db(), chica, 2, 20.0, "Horchata"),
                          renglon(db(), grande, 1, 35.0, "Horchata"), renglon(db(), sopa, 4, 30.0, "Sopa")},
                         "Efectivo", std::nullopt, std::nullopt);
    db().registrar_venta({renglon(db(), chica, 3, 20.0, "Horchata")}, "Efectivo", std::nullopt, std::nullopt);
    // Two days in seconds. If the sale of 9 leaked into the period, Sopa would reach 13 and fall
    // behind Horchata, so the order below checks the filter as well.
    reloj().avanzar_segundos(2 * 86400); // outside the period asked for below
    db().registrar_venta({renglon(db(), sopa, 9, 30.0, "Sopa")}, "Efectivo", std::nullopt, std::nullopt);
    const auto menos = db().productos_menos_vendidos(std::string("2026-03-14"), std::string("2026-03-14"));
    ASSERT_EQ(menos.size(), 2u);
    EXPECT_EQ(menos[0].texto("nombre_producto"), "Sopa");
    EXPECT_EQ(menos[0].entero("cantidad_total"), 4);
    EXPECT_EQ(menos[1].texto("nombre_producto"), "Horchata");
    EXPECT_EQ(menos[1].entero("cantidad_total"), 6);
    EXPECT_DOUBLE_EQ(menos[1].real("total_vendido"), 135.0);
}

} // namespace
} // namespace velmora::pruebas
