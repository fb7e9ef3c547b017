// The one figure of a bill (shown, checked and charged), the cart's pricing and the
// register's bounded search.
#include "datos/dinero_prueba.h"

namespace velmora::pruebas {
namespace {

// Builds small orders in a test database and checks that one priced figure holds from display to
// charge. Each billing test opens an order, adds lines and asks cifra_de_cuenta for the total, and
// some then hand that total to cobrar_cuenta as the amount the cashier saw. The charge must store
// the same total, or refuse and leave the order untouched when the lines have changed since. The
// last two tests leave orders aside: one compares a cart's prices with the sale saved from it, the
// other bounds a variant search.
class CifraDeCuenta : public DatosTest
{
  protected:
    std::int64_t comanda()
    {
        return db().abrir_comanda(db().agregar_mesa("7", std::nullopt, 4)).entero("id");
    }
    // cuenta is the person at the table the line belongs to; left out, everything lands on person
    // 1. The product is looked up from the variant, so the two ids can't disagree.
    std::int64_t linea(std::int64_t k, std::int64_t v, std::int64_t cantidad, std::int64_t cuenta = 1)
    {
        return db().agregar_linea(k, producto_de(db(), v), cantidad, v, std::nullopt, cuenta);
    }
    // Written straight into the table, and tied to the variant's product rather than to the
    // variant itself.
    void dos_por_uno(std::int64_t v)
    {
        SQLite::Statement st(db().conn(),
                             "INSERT INTO promociones (tipo, producto_id, nombre_producto, activo) "
                             "VALUES ('2X1', ?, 'x', 1)");
        st.bind(1, producto_de(db(), v));
        st.exec();
    }
};

TEST_F(CifraDeCuenta, LineasSinJuntarMasExtrasConPromocionYDescuento)
{
    // The 1 passed as the client below has to be Luz's id, so she must be the first client
    // inserted.
    db().conn().exec("INSERT INTO clientes (nombre, telefono, descuento) VALUES ('Luz', '5512345678', 10)");
    const auto cerveza = nueva_variante(db(), "Cerveza", 90.0, 0, false);
    const auto mole = nueva_variante(db(), "Mole", 100.0, 0, false);
    dos_por_uno(cerveza);
    const auto k = comanda();
    linea(k, cerveza, 2);
    linea(k, mole, 1);
    linea(k, mole, 1);
    const std::vector<CargoExtra> extras{{"Descorche", 1, 50.0, std::nullopt}};

    const auto cifra = db().cifra_de_cuenta(k, std::nullopt, extras, 1);
    ASSERT_EQ(cifra.carrito.size(), 4u); // the two servings of mole stay two lines
    // The extra is priced in the cart but has no order line behind it, hence three ids for four
    // cart entries.
    EXPECT_EQ(cifra.linea_ids.size(), 3u);
    EXPECT_TRUE(cifra.carrito.back().es_servicio);
    // List prices, before the promotion and the discount: 430 here against the 315 charged.
    EXPECT_DOUBLE_EQ(cifra.subtotal_lista, 180.0 + 200.0 + 50.0);
    // 2x1 beats 10 % on the beer (90 < 162); the mole and the extra take the 10 %.
    EXPECT_DOUBLE_EQ(cifra.precios.lineas[0].subtotal, 90.0);
    EXPECT_EQ(cifra.precios.lineas[0].etiqueta.value_or(""), "Promoción 2x1");
    EXPECT_DOUBLE_EQ(cifra.precios.lineas[1].subtotal, 90.0);
    EXPECT_DOUBLE_EQ(cifra.precios.total, 90.0 + 90.0 + 90.0 + 45.0);

    // cobrar_cuenta charges exactly that figure.
    const auto id =
        db().cobrar_cuenta(k, "Tarjeta", cifra.precios.total, std::nullopt, 0.0, std::string("Luz"), 1,
                           std::string("caja"), extras, cifra.precios.total);
    EXPECT_DOUBLE_EQ(db().obtener_venta(id).first->real("total"), cifra.precios.total);
}

TEST_F(CifraDeCuenta, UnaPersonaSoloSusLineas)
{
    const auto v = nueva_variante(db(), "Sopa", 60.0, 0, false);
    const auto k = comanda();
    linea(k, v, 1, 1);
    linea(k, v, 2, 2);
    // Person 2 owes 2 x 60 = 120; with no person given, person 1's 60 is added for 180.
    EXPECT_DOUBLE_EQ(db().cifra_de_cuenta(k, 2).precios.total, 120.0);
    EXPECT_DOUBLE_EQ(db().cifra_de_cuenta(k).precios.total, 180.0);
}

TEST_F(CifraDeCuenta, TotalCambiadoDesdeOtraConexionNoCobraNada)
{
    const auto v = nueva_variante(db(), "Tacos", 80.0, 0, false);
    const auto k = comanda();
    linea(k, v, 1);
    // Must be read before the other connection writes: it stays at 80 while the order grows to
    // 160.
    const double mostrado = db().cifra_de_cuenta(k).precios.total;
    {
        // A tablet adds a dish on its own connection while the checkout is open.
        Database otra(ruta_db());
        otra.agregar_linea(k, producto_de(otra, v), 1, v);
    }
    EXPECT_EQ(
        frase_de([&] {
            // 200 covers both the old and the new total, so the refusal can only come from the
            // changed figure and not from too little cash.
            db().cobrar_cuenta(k, "Efectivo", 200.0, std::nullopt, 0.0, std::string("Cliente Mostrador"),
                               std::nullopt, std::string("caja"), {}, mostrado);
        }),
        "La cuenta cambió mientras la cobrabas (se agregó o se canceló un platillo). Cancela este cobro y "
        "vuelve a cargarla para ver lo que se debe.");
    // The refusal must leave nothing half done: no sale, no line marked as sold, and the order
    // still open to be charged again.
    EXPECT_EQ(contar("ventas"), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM comanda_lineas WHERE venta_id IS NOT NULL"), "0");
    EXPECT_EQ(db().obtener_comanda(k)->texto("estado"), "Abierta");
}

TEST_F(CifraDeCuenta, SinNadaPorCobrarLaFraseDeSiempre)
{
    const auto k = comanda();
    EXPECT_EQ(frase_de([&] {
                  // The expected total of 0.0 agrees with an empty order, so the phrase about a
                  // changed bill doesn't apply and the empty one must answer.
                  db().cobrar_cuenta(k, "Efectivo", 10.0, std::nullopt, 0.0, std::string("x"), std::nullopt,
                                     std::nullopt, {}, 0.0);
              }),
              "No hay nada que cobrar en esta cuenta.");
}

TEST_F(CifraDeCuenta, PreciosDelCarritoComoLaVentaLosGuarda)
{
    const auto cerveza = nueva_variante(db(), "Cerveza", 90.0, 0, false);
    dos_por_uno(cerveza);
    RenglonCarrito a;
    a.cantidad = 3;
    a.nombre = "Cerveza";
    a.variante_id = cerveza;
    a.producto_id = producto_de(db(), cerveza);
    a.precio_unitario = 90.0;
    RenglonCarrito s;
    s.nombre = "Envío";
    s.precio_unitario = 33.3;
    s.es_servicio = true;
    const auto p = db().precios_del_carrito({a, s});
    ASSERT_EQ(p.lineas.size(), 2u);
    // Three beers under 2x1 pay for two: 2 x 90 = 180.
    EXPECT_DOUBLE_EQ(p.lineas[0].subtotal, 180.0);
    EXPECT_EQ(p.lineas[0].etiqueta.value_or(""), "Promoción 2x1");
    EXPECT_FALSE(p.lineas[1].etiqueta.has_value());
    // 180 + 33.3 = 213.3 is kept as the sum, while the total to pay comes out in whole units, 213.
    EXPECT_DOUBLE_EQ(p.suma, 213.3);
    EXPECT_DOUBLE_EQ(p.total, 213.0);
    const auto id = db().registrar_venta({a, s}, "Efectivo", std::nullopt, 300.0);
    EXPECT_DOUBLE_EQ(db().obtener_venta(id).first->real("total"), p.total);
}

TEST_F(CifraDeCuenta, BusquedaConLimiteAtadoALaConsulta)
{
    for (int i = 0; i < 20; ++i) {
        // Counting from 100 keeps every name at three digits, so text order and number order agree
        // and "Plato 100" comes first.
        nueva_variante(db(), "Plato " + std::to_string(100 + i), 10.0, 0, false);
    }
    // A blank search matches all 20 dishes, so the 15 comes from the limit alone.
    EXPECT_EQ(db().buscar_variantes(" ", true, std::nullopt, {}, 15).size(), 15u);
    EXPECT_EQ(db().buscar_variantes("Plato", true, std::nullopt, {}, 15)[0].texto("nombre_producto"),
              "Plato 100");
    EXPECT_EQ(db().buscar_variantes("Plato").size(), 20u);
    // The last of the 20 dishes lies past the first 15, so finding it shows the limit cuts the
    // matches and not the rows searched.
    EXPECT_EQ(db().buscar_variantes("Plato 119", true, std::nullopt, {}, 15).size(), 1u);
}

} // namespace
} // namespace velmora::pruebas
