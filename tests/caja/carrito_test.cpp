// The register's cart: stock refusals (current and frozen), merged bill lines, the bill's
// refusals, held sales and services.
#include "caja/carrito.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora::caja {
namespace {

// Checks the cart with rows built in memory and no database. The helpers below pair column names
// with values in the same order, and each test feeds such rows to a fresh Carrito and compares its
// lines, its banner and the exact wording of its refusals. Adding, raising or holding gives back
// an empty optional when it went through and a title with a text when it was refused, so an
// expected false means success. The steps of a test build on the cart left by the step before, and
// their order matters.
Fila fila(std::vector<std::string> nombres, std::vector<Valor> valores)
{
    return Fila(std::make_shared<const std::vector<std::string>>(std::move(nombres)), std::move(valores));
}

// The stock goes into the row even when controla is false, which lets tests pass 0 with an
// uncounted product and still expect it to be accepted. A null presentacion becomes a Nulo value,
// not an empty text.
Fila variante(std::int64_t id, const std::string& nombre, std::int64_t stock, bool controla,
              const char* presentacion = nullptr, double precio = 30.0)
{
    return fila({"id", "producto_id", "nombre_producto", "presentacion", "stock", "controla_stock",
                 "precio_venta_efectivo", "precio_costo_efectivo", "categoria"},
                {id, id * 10, nombre, presentacion ? Valor(std::string(presentacion)) : Valor(Nulo{}), stock,
                 std::int64_t{controla ? 1 : 0}, precio, 12.0, std::string("Bebidas")});
}

// A line of a table's bill. The name is fixed, so two lines differ by ids, quantity or price
// alone, and the row has no stock or category column.
Fila linea(std::int64_t producto, std::optional<std::int64_t> var, std::int64_t cantidad, double precio)
{
    return fila(
        {"producto_id", "variante_id", "producto_nombre", "presentacion", "cantidad", "precio_unitario",
         "costo_unitario"},
        {producto, var ? Valor(*var) : Valor(Nulo{}), std::string("Mole"), Nulo{}, cantidad, precio, Nulo{}});
}

Fila servicio(const std::string& nombre, double costo)
{
    return fila({"id", "nombre", "costo"}, {std::int64_t{1}, nombre, costo});
}

// The 12 is the order number shown in the banner, and a persona of 2 shows there as "P2".
OrigenComanda mesa4(std::optional<std::int64_t> persona = std::nullopt)
{
    return OrigenComanda{5, persona, "Mesa 4", 12};
}

TEST(NombreConVariante, ConYSinPresentacion)
{
    EXPECT_EQ(nombre_con_variante("Coca", std::string("600 ml")), "Coca (600 ml)");
    // An empty presentation counts as a missing one, so no empty parentheses reach the name.
    EXPECT_EQ(nombre_con_variante("Coca", std::string()), "Coca");
    EXPECT_EQ(nombre_con_variante("Coca", std::nullopt), "Coca");
}

TEST(Carrito, MismaPresentacionDosVecesUnRenglon)
{
    Carrito c;
    // Stock 0 does not refuse this add because the product is not counted.
    EXPECT_FALSE(c.agregar_variante(variante(1, "Coca", 0, false, "600 ml")));
    EXPECT_FALSE(c.agregar_variante(variante(1, "Coca", 0, false, "600 ml")));
    ASSERT_EQ(c.renglones().size(), 1u);
    EXPECT_EQ(c.renglones()[0].cantidad, 2);
    EXPECT_EQ(c.renglones()[0].variante_desc.value_or(""), "600 ml");
    EXPECT_FALSE(c.renglones()[0].stock_disponible); // not counted: unlimited
    EXPECT_EQ(c.renglones()[0].categoria.value_or(""), "Bebidas");
}

TEST(Carrito, SinStockYStockInsuficienteConElStockActual)
{
    Carrito c;
    // A counted product with stock 0 is refused at the first unit, under a different title from
    // the one used when some stock exists but runs out.
    const auto a = c.agregar_variante(variante(2, "Agua", 0, true));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->titulo, "Sin stock");
    EXPECT_EQ(a->texto, "'Agua' no tiene stock disponible.");
    for (int i = 0; i < 3; ++i) {
        // The check uses the stock of the row just passed in: 1, 2 and 3 units fit in 3, and the
        // fourth add would make 4.
        EXPECT_FALSE(c.agregar_variante(variante(2, "Agua", 3, true)));
    }
    const auto cuarto = c.agregar_variante(variante(2, "Agua", 3, true));
    ASSERT_TRUE(cuarto);
    EXPECT_EQ(cuarto->titulo, "Stock insuficiente");
    EXPECT_EQ(cuarto->texto, "Solo hay 3 unidades disponibles.");
    // A refused add leaves the quantity as it was.
    EXPECT_EQ(c.renglones()[0].cantidad, 3);
}

TEST(Carrito, MasSeDetieneEnElStockCongelado)
{
    Carrito c;
    // The add puts in one unit, and the two calls to sumar bring it to the limit of 3.
    ASSERT_FALSE(c.agregar_variante(variante(2, "Agua", 3, true, "1 l")));
    ASSERT_FALSE(c.sumar(0));
    ASSERT_FALSE(c.sumar(0));
    // Stock raised to 5 meanwhile: "+" still stops at the 3 read when the line was added.
    const auto a = c.sumar(0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->texto, "Solo hay 3 unidades disponibles de 'Agua (1 l)'.");
    c.restar(0);
    EXPECT_EQ(c.renglones()[0].cantidad, 2);
    // From 2 these two calls go to 1 and then to 0, where the line itself is removed instead of
    // staying with quantity 0.
    c.restar(0);
    c.restar(0);
    EXPECT_TRUE(c.vacio());
}

TEST(Carrito, ServicioRepetidoSubeSuCantidad)
{
    Carrito c;
    c.agregar_servicio(servicio("Descorche", 150.0));
    c.agregar_servicio(servicio("Descorche", 150.0));
    ASSERT_EQ(c.renglones().size(), 1u);
    EXPECT_TRUE(c.renglones()[0].es_servicio);
    EXPECT_EQ(c.renglones()[0].cantidad, 2);
    EXPECT_FALSE(c.renglones()[0].variante_id);
}

TEST(Carrito, CuentaJuntaIgualesYSeparaPreciosDistintos)
{
    Carrito c;
    // Loading the bill replaces this line: two lines are left afterwards, both from the table.
    ASSERT_FALSE(c.agregar_variante(variante(1, "Coca", 0, false)));
    // Product and variant are the same in the three lines, so the price alone decides: the two at
    // 100 merge into quantity 2 and the one at 110 stays apart, which keeps the total at 310.
    c.cargar_cuenta(mesa4(), {linea(7, 70, 1, 100.0), linea(7, 70, 1, 100.0), linea(7, 70, 1, 110.0)}, 20.0);
    ASSERT_EQ(c.renglones().size(), 2u);
    EXPECT_EQ(c.renglones()[0].cantidad, 2);
    EXPECT_DOUBLE_EQ(c.renglones()[0].precio_unitario, 100.0);
    EXPECT_EQ(c.renglones()[1].cantidad, 1);
    EXPECT_DOUBLE_EQ(c.renglones()[1].precio_unitario, 110.0);
    // Bill lines have no frozen stock and no category, since their rows bring neither.
    EXPECT_FALSE(c.renglones()[0].stock_disponible);
    EXPECT_FALSE(c.renglones()[0].categoria);
    EXPECT_EQ(c.texto_banner(), "🍽  Cobrando Mesa 4 · orden #12");
    EXPECT_EQ(*c.tomar_propina_pedida(), 20.0);
    EXPECT_FALSE(c.tomar_propina_pedida()); // handed once
}

TEST(Carrito, CuentaCargadaRechazaAgregarYCambiarSusRenglones)
{
    Carrito c;
    c.cargar_cuenta(mesa4(2), {linea(7, 70, 2, 100.0)}, std::nullopt);
    EXPECT_EQ(c.texto_banner(), "🍽  Cobrando Mesa 4 · orden #12 · persona P2");
    const auto a = c.agregar_variante(variante(1, "Coca", 0, false));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->titulo, "Cobrando una mesa");
    EXPECT_EQ(a->texto,
              "El carrito trae lo consumido en Mesa 4. Para agregarle algo, hazlo desde la mesa: así la "
              "cocina se entera.");
    const auto b = c.sumar(0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->texto,
              "Ese renglón es lo que se consumió en Mesa 4. Para cambiarlo, hazlo desde la mesa: así la "
              "cocina se entera.\n\nLo que sí puedes quitar aquí son los servicios que agregaste al cobrar.");
    // These two return nothing to check here, so the quantity still being 2 is what shows that a
    // bill line ignores them.
    c.restar(0);
    c.quitar(0);
    EXPECT_EQ(c.renglones()[0].cantidad, 2);
    // Services stay editable and travel as the bill's extras.
    c.agregar_servicio(servicio("Envío", 40.0));
    // The service sits at index 1, behind the bill's line, and goes from 1 to 2.
    EXPECT_FALSE(c.sumar(1));
    ASSERT_EQ(c.extras().size(), 1u);
    EXPECT_EQ(c.extras()[0].cantidad, 2);
    // The extra's cost is a real 0; the fallback of -1 would expose a missing one.
    EXPECT_DOUBLE_EQ(c.extras()[0].costo_unitario.value_or(-1), 0.0);
    c.quitar(1);
    EXPECT_TRUE(c.extras().empty());
    // Letting go of the bill drops its lines as well, leaving an empty cart.
    c.soltar_cuenta();
    EXPECT_FALSE(c.cobrando_cuenta());
    EXPECT_TRUE(c.vacio());
}

TEST(Carrito, EsperaReanudaLaMasViejaYLaActualVaAlFinal)
{
    Carrito c;
    const QDateTime t1(QDate(2026, 3, 14), QTime(13, 0));
    const QDateTime t2(QDate(2026, 3, 14), QTime(13, 5));
    const auto vacio = c.poner_en_espera(t1);
    ASSERT_TRUE(vacio);
    EXPECT_EQ(vacio->titulo, "Carrito vacío");
    // Asks why a resume would be refused without resuming anything; here the queue is still empty.
    EXPECT_EQ(c.rechazo_de_reanudar()->texto, "No hay ventas en espera.");
    ASSERT_FALSE(c.agregar_variante(variante(1, "Coca", 0, false)));
    ASSERT_FALSE(c.poner_en_espera(t1));
    ASSERT_FALSE(c.agregar_variante(variante(2, "Agua", 0, false)));
    // Both held sales carry the same time, so the resume order below rests on their place in the
    // queue.
    ASSERT_FALSE(c.poner_en_espera(t1));
    ASSERT_FALSE(c.agregar_variante(variante(3, "Té", 0, false)));
    ASSERT_FALSE(c.rechazo_de_reanudar());
    // The queue is Coca, Agua and the cart holds Té. Coca leaves the front and becomes the cart,
    // and Té goes to the back stamped with t2, giving Agua, Té.
    c.reanudar(t2);
    EXPECT_EQ(c.renglones()[0].nombre, "Coca");
    ASSERT_EQ(c.ventas_en_espera().size(), 2u);
    EXPECT_EQ(c.ventas_en_espera()[0].carrito[0].nombre, "Agua");
    EXPECT_EQ(c.ventas_en_espera()[1].carrito[0].nombre, "Té");
    EXPECT_EQ(c.ventas_en_espera()[1].hora, t2);
}

TEST(Carrito, ConCuentaCargadaLaEsperaNoSeToca)
{
    Carrito c;
    ASSERT_FALSE(c.agregar_variante(variante(1, "Coca", 0, false)));
    // One sale is already waiting before the bill is loaded, so there is something that could be
    // resumed by mistake.
    ASSERT_FALSE(c.poner_en_espera({}));
    c.cargar_cuenta(mesa4(), {linea(7, 70, 1, 100.0)}, std::nullopt);
    const std::string frase =
        "Primero termina de cobrar Mesa 4 o suelta la cuenta con «Vaciar»: mientras se cobra "
        "una cuenta, las ventas en espera no se tocan.";
    const auto a = c.poner_en_espera({});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->titulo, "Cobrando una mesa");
    EXPECT_EQ(a->texto, frase);
    EXPECT_EQ(c.rechazo_de_reanudar()->texto, frase);
    // Calling reanudar in spite of the refusal changes nothing: the held sale stays in the queue
    // and the bill stays loaded.
    c.reanudar({});
    EXPECT_EQ(c.ventas_en_espera().size(), 1u);
    EXPECT_TRUE(c.cobrando_cuenta());
}

} // namespace

// The cart stops at the bound the store would refuse, with the store's own sentence.
TEST(Carrito, LaCantidadSeDetieneEnElLimiteDelAlmacen)
{
    Carrito c;
    // The product is not counted, so stock cannot stop the loop before the bound does.
    ASSERT_FALSE(c.agregar_variante(variante(1, "Agua", 0, false)));
    // Starts at 1 because the add already put in one unit; CANTIDAD_MAXIMA - 1 raises then land
    // exactly on the bound, each of them accepted.
    for (std::int64_t n = 1; n < CANTIDAD_MAXIMA; ++n) {
        ASSERT_FALSE(c.sumar(0)) << n;
    }
    EXPECT_EQ(c.renglones()[0].cantidad, CANTIDAD_MAXIMA);
    // Both ways of adding a unit, the plus button's and a repeated add, must meet the same bound.
    for (const auto& a : {c.sumar(0), c.agregar_variante(variante(1, "Agua", 0, false))}) {
        ASSERT_TRUE(a);
        EXPECT_EQ(a->texto, frase_cantidad_maxima());
    }
    EXPECT_EQ(c.renglones()[0].cantidad, CANTIDAD_MAXIMA);
}

} // namespace velmora::caja
