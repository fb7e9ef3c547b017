// Person accounts, the ordering menu and charging an account.
#include "comun/nombre_de_caso.h"
#include "datos/dinero_prueba.h"

namespace velmora::pruebas {
namespace {

class Cuentas : public DatosTest
{
  protected:
    // A table's open order with one line per (price, quantity, person).
    std::int64_t comanda(std::int64_t mesa_id)
    {
        // The waiter given here is later copied to the sale, where a test expects it as mesero.
        return db().abrir_comanda(mesa_id, std::string("Luis")).entero("id");
    }
    // The product is looked up from the variant, so callers need only the variant id. Lines go to
    // person 1 unless another account is named.
    std::int64_t linea(std::int64_t comanda_id, std::int64_t variante_id, std::int64_t cantidad,
                       std::int64_t cuenta = 1)
    {
        return db().agregar_linea(comanda_id, producto_de(db(), variante_id), cantidad, variante_id,
                                  std::nullopt, cuenta);
    }
    std::int64_t mesa(const std::string& numero) { return db().agregar_mesa(numero, std::nullopt, 4); }
    // Promotions are stored against the product, not the variant, so the variant is mapped to its
    // product before binding. The row is written directly as an active one.
    void dos_por_uno(std::int64_t variante_id)
    {
        SQLite::Statement st(db().conn(),
                             "INSERT INTO promociones (tipo, producto_id, nombre_producto, activo) "
                             "VALUES ('2X1', ?, 'x', 1)");
        st.bind(1, producto_de(db(), variante_id));
        st.exec();
    }
};

TEST_F(Cuentas, EfectivoConPropinaCasoResuelto)
{
    // Two at 173.75 make 347.50, which is charged as 348 whole pesos. With the 35 tip the amount
    // due is 383, so 382.99 is refused for one cent and must leave no sale.
    const auto v = nueva_variante(db(), "Enchiladas", 173.75, 0, false, 60.0);
    const auto k = comanda(mesa("5"));
    linea(k, v, 2);
    EXPECT_EQ(frase_de([&] { db().cobrar_cuenta(k, "Efectivo", 382.99, std::nullopt, 35.0); }),
              "Con $382.99 no alcanza: la cuenta es $348.00 más $35.00 de propina, en total $383.00.");
    EXPECT_EQ(contar("ventas"), 0);
    const auto id = db().cobrar_cuenta(k, "Efectivo", 400.0, std::nullopt, 35.0,
                                       std::string("Público en general"), std::nullopt, std::string("caja1"));
    const auto venta = db().obtener_venta(id).first;
    EXPECT_DOUBLE_EQ(venta->real("total"), 348.0);
    // The tip is taken out of the cash before it is recorded: 400 - 35 = 365 received, and 365 -
    // 348 = 17 in change. The total leaves the tip out too, and the cost is 2 * 60 = 120.
    EXPECT_DOUBLE_EQ(venta->real("recibido"), 365.0);
    EXPECT_DOUBLE_EQ(venta->real("cambio"), 17.0);
    EXPECT_DOUBLE_EQ(venta->real("propina"), 35.0);
    EXPECT_DOUBLE_EQ(venta->real("costo_total"), 120.0);
    EXPECT_EQ(venta->texto("mesero"), "Luis");
    EXPECT_EQ(db().obtener_comanda(k)->texto("estado"), "Cobrada");
    EXPECT_EQ(db().obtener_comanda(k)->texto("cerrada_en"), reloj::ahora_texto());
    EXPECT_EQ(valor("SELECT COUNT(*) FROM comanda_lineas WHERE venta_id = " + std::to_string(id)), "1");
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'COBRAR_CUENTA'"),
              "Mesa 5, orden 1, propina $35.00");
    EXPECT_EQ(frase_de([&] { db().cobrar_cuenta(k, "Efectivo"); }), "La cuenta ya está cobrada.");
}

TEST_F(Cuentas, TresMilesimasDeTolerancia)
{
    const auto v = nueva_variante(db(), "Enchiladas", 173.75, 0, false);
    const auto k = comanda(mesa("5"));
    linea(k, v, 2);
    // The amount due is 383, so this payment is 0.004 short and is still accepted, while the 0.01
    // of the previous test is not. Less the tip it is 347.996, yet it is stored as 348.00, level
    // with the total.
    const auto id = db().cobrar_cuenta(k, "Efectivo", 382.996, std::nullopt, 35.0);
    EXPECT_DOUBLE_EQ(db().obtener_venta(id).first->real("recibido"), 348.0);
}

struct CasoPropina
{
    double propina;
    double guardada;
};

// GoogleTest calls this overload to print the parameter; without it the struct would be shown as
// raw bytes.
void PrintTo(const CasoPropina& c, std::ostream* os) { *os << c.propina; }

class PropinaEntera : public Cuentas, public ::testing::WithParamInterface<CasoPropina>
{
};

TEST_P(PropinaEntera, NuncaNegativaNiConCentavos)
{
    const auto v = nueva_variante(db(), "Sopa", 100.0, 0, false);
    const auto k = comanda(mesa("1"));
    linea(k, v, 1);
    const auto id = db().cobrar_cuenta(k, "Tarjeta", std::nullopt, std::nullopt, GetParam().propina);
    EXPECT_DOUBLE_EQ(db().obtener_venta(id).first->real("propina"), GetParam().guardada);
}

// The tip is rounded to whole pesos and never goes below zero: 12.4 becomes 12, -5 becomes 0. The
// 12.5 case fixes the direction of a half, since rounding to the even number would give 12 and not
// 13.
INSTANTIATE_TEST_SUITE_P(Cuentas, PropinaEntera,
                         ::testing::Values(CasoPropina{12.4, 12.0}, CasoPropina{-5.0, 0.0},
                                           CasoPropina{12.5, 13.0}),
                         pruebas::NombrePorImpresion{});

TEST_F(Cuentas, DosPorUnoEnLaCuentaPeroNoEnLaNota)
{
    const auto v = nueva_variante(db(), "Cerveza", 90.0, 0, false);
    dos_por_uno(v);
    const auto k = comanda(mesa("2"));
    linea(k, v, 2);
    // The bill preview adds up the lines without promotions, 2 * 90 = 180. Charging applies the
    // two-for-one, so 90 covers the sale; anyone comparing both figures must expect them to
    // differ.
    EXPECT_EQ(db().total_de_cuenta(k).total, 180);
    const auto id = db().cobrar_cuenta(k, "Tarjeta", 90.0);
    EXPECT_DOUBLE_EQ(db().obtener_venta(id).first->real("total"), 90.0);
}

TEST_F(Cuentas, DescuentoDelClienteQueNombraSuId)
{
    db().conn().exec("INSERT INTO clientes (nombre, telefono, descuento) VALUES ('Luz', '5512345678', 10)");
    const auto v = nueva_variante(db(), "Mole", 100.0, 0, false);
    const auto k = comanda(mesa("3"));
    linea(k, v, 1);
    // The 10 percent discount applies to the food and not to the tip: 100 becomes 90, then the 10
    // tip brings the amount due to 100. That is why 99 is refused and 100 is enough.
    EXPECT_EQ(
        frase_de([&] { db().cobrar_cuenta(k, "Efectivo", 99.0, std::nullopt, 10.0, std::string("Luz"), 1); }),
        "Con $99.00 no alcanza: la cuenta es $90.00 más $10.00 de propina, en total $100.00.");
    const auto id = db().cobrar_cuenta(k, "Efectivo", 100.0, std::nullopt, 10.0, std::string("Luz"), 1);
    const auto venta = db().obtener_venta(id).first;
    EXPECT_DOUBLE_EQ(venta->real("total"), 90.0);
    EXPECT_DOUBLE_EQ(venta->real("descuento_porcentaje"), 10.0);
    EXPECT_EQ(venta->entero("cliente_id"), 1);
}

TEST_F(Cuentas, PorPersonaYSeparaAlFinal)
{
    const auto v = nueva_variante(db(), "Taco", 50.0, 0, false);
    const auto m1 = mesa("7");
    const auto m2 = mesa("8");
    db().juntar_mesas(m1, m2);
    const auto k = comanda(m1);
    linea(k, v, 1, 1);
    linea(k, v, 2, 2);
    linea(k, v, 3, 3);
    EXPECT_EQ(db().total_de_cuenta(k, 2).total, 100);
    db().cobrar_cuenta(k, "Efectivo", std::nullopt, 2);
    // Read now, while there is a single charge in the audit log; the charge of the remaining
    // accounts adds another row with the same action.
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'COBRAR_CUENTA'"),
              "Mesa 7, orden 1, cuenta 2");
    // Paying one person's account must not close the order or separate the tables while others
    // still have lines to pay.
    EXPECT_EQ(db().cuentas_de_comanda(k), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(db().obtener_comanda(k)->texto("estado"), "Abierta");
    EXPECT_EQ(valor("SELECT unida_a FROM mesas WHERE id = " + std::to_string(m2)), std::to_string(m1));
    EXPECT_EQ(frase_de([&] { db().cobrar_cuenta(k, "Efectivo", std::nullopt, 2); }),
              "La cuenta 2 no tiene platillos por cobrar.");
    // With no account number, everything still unpaid is charged together: persons 1 and 3 owe 50
    // + 150 = 200. As nothing remains, this charge also closes the order and separates the joined
    // tables.
    const auto id = db().cobrar_cuenta(k, "Efectivo");
    EXPECT_DOUBLE_EQ(db().obtener_venta(id).first->real("total"), 200.0);
    EXPECT_EQ(db().obtener_comanda(k)->texto("estado"), "Cobrada");
    EXPECT_EQ(valor("SELECT unida_a FROM mesas WHERE id = " + std::to_string(m2)), "");
    // The subquery sorts by id so that the actions are joined in the order they were logged. The
    // separation appears just before the last charge and is absent from the first one.
    EXPECT_EQ(valor("SELECT group_concat(accion, ',') FROM (SELECT accion FROM auditoria "
                    "WHERE accion IN ('SEPARAR_MESAS', 'COBRAR_CUENTA') ORDER BY id)"),
              "COBRAR_CUENTA,SEPARAR_MESAS,COBRAR_CUENTA");
    EXPECT_TRUE(db().cuentas_de_comanda(k).empty());
}

TEST_F(Cuentas, ExtraCuentaEnTotalYEnLoDebido)
{
    const auto v = nueva_variante(db(), "Vino", 300.0, 0, false);
    const auto k = comanda(mesa("9"));
    linea(k, v, 1);
    // The extra is not a line of the order, but it counts towards the amount due: 300 + 150 = 450,
    // so 449 is refused. In the sale it becomes a second detail row with a NULL variant,
    // identified by its name alone.
    const std::vector<CargoExtra> extras{{"Descorche", 1, 150.0, std::nullopt}};
    EXPECT_EQ(frase_de([&] {
                  db().cobrar_cuenta(k, "Efectivo", 449.0, std::nullopt, 0.0, std::string("x"), std::nullopt,
                                     std::nullopt, extras);
              }),
              "Con $449.00 no alcanza: la cuenta es $450.00, en total $450.00.");
    const auto id = db().cobrar_cuenta(k, "Efectivo", 450.0, std::nullopt, 0.0, std::string("x"),
                                       std::nullopt, std::nullopt, extras);
    const auto [venta, lineas] = db().obtener_venta(id);
    EXPECT_DOUBLE_EQ(venta->real("total"), 450.0);
    ASSERT_EQ(lineas.size(), 2u);
    EXPECT_TRUE(lineas[1].es_nulo("variante_id"));
    EXPECT_EQ(lineas[1].texto("nombre_producto"), "Descorche");
}

TEST_F(Cuentas, PlatilloServidoNuncaSeRechazaPorStock)
{
    // One portion is in stock and the order takes three. The charge must still go through, and the
    // stock stops at 0 and does not fall to -2.
    const auto v = nueva_variante(db(), "Pescado", 200.0, 1, true);
    const auto k = comanda(mesa("4"));
    linea(k, v, 1);
    linea(k, v, 2);
    db().cobrar_cuenta(k, "Tarjeta");
    EXPECT_EQ(stock_de(db(), v), 0);
}

TEST_F(Cuentas, LineaCanceladaNoSeCobra)
{
    const auto v = nueva_variante(db(), "Flan", 40.0, 0, false);
    const auto k = comanda(mesa("6"));
    linea(k, v, 1);
    // This line would add 5 * 40 = 200 if it were charged. Once cancelled it keeps a NULL
    // venta_id, and that must not hold the order open after the other line is paid.
    const auto cancelada = linea(k, v, 5);
    db().cambiar_estado_linea(cancelada, "Cancelada");
    const auto id = db().cobrar_cuenta(k, "Efectivo");
    EXPECT_DOUBLE_EQ(db().obtener_venta(id).first->real("total"), 40.0);
    EXPECT_EQ(valor("SELECT venta_id IS NULL FROM comanda_lineas WHERE id = " + std::to_string(cancelada)),
              "1");
    EXPECT_EQ(db().obtener_comanda(k)->texto("estado"), "Cobrada");
}

TEST_F(Cuentas, FalloTrasLaVentaNoDejaVentaYElReintentoCobraUnaVez)
{
    const auto v = nueva_variante(db(), "Caldo", 80.0, 0, false);
    const auto k = comanda(mesa("10"));
    linea(k, v, 1);
    // The trigger fires when a line is linked to its sale, after the sale has been written.
    // RAISE(ABORT) undoes only the failing statement, so the empty sale tables prove that the
    // charge rolled back its whole transaction. The order stays open, and the retry produces
    // exactly one sale.
    db().conn().exec("CREATE TRIGGER falla BEFORE UPDATE OF venta_id ON comanda_lineas "
                     "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
    EXPECT_THROW(db().cobrar_cuenta(k, "Efectivo"), ErrorDelAlmacen);
    EXPECT_EQ(contar("ventas"), 0);
    EXPECT_EQ(contar("venta_detalle"), 0);
    EXPECT_EQ(db().obtener_comanda(k)->texto("estado"), "Abierta");
    db().conn().exec("DROP TRIGGER falla");
    db().cobrar_cuenta(k, "Efectivo");
    EXPECT_EQ(contar("ventas"), 1);
    EXPECT_EQ(frase_de([&] { db().cobrar_cuenta(k, "Efectivo"); }), "La cuenta ya está cobrada.");
}

TEST_F(Cuentas, FalloDeLaAuditoriaNoEsUnCobroFallido)
{
    const auto v = nueva_variante(db(), "Caldo", 80.0, 0, false);
    const auto k = comanda(mesa("11"));
    linea(k, v, 1);
    // The WHEN clause limits the failure to the audit row of the charge, so other audit entries
    // can still be written. The charge must return its sale id regardless: reporting an error here
    // could lead the desk to charge the same account again.
    db().conn().exec("CREATE TRIGGER falla BEFORE INSERT ON auditoria WHEN NEW.accion = 'COBRAR_CUENTA' "
                     "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
    const auto id = db().cobrar_cuenta(k, "Efectivo");
    EXPECT_TRUE(db().obtener_venta(id).first);
    EXPECT_EQ(db().obtener_comanda(k)->texto("estado"), "Cobrada");
}

TEST_F(Cuentas, RechazosNoEscribenNada)
{
    const auto v = nueva_variante(db(), "Té", 20.0, 0, false);
    const auto k = comanda(mesa("12"));
    EXPECT_EQ(frase_de([&] { db().cobrar_cuenta(k + 40, "Efectivo"); }), "Esa comanda no existe.");
    // An order without lines and a person without lines get different messages, so the first is
    // tried before adding the line and the second after it.
    EXPECT_EQ(frase_de([&] { db().cobrar_cuenta(k, "Efectivo"); }), "No hay nada que cobrar en esta cuenta.");
    linea(k, v, 1);
    EXPECT_EQ(frase_de([&] { db().cobrar_cuenta(k, "Efectivo", std::nullopt, 4); }),
              "La cuenta 4 no tiene platillos por cobrar.");
    // The order now has a payable line, so the extra is the only reason left to refuse. A negative
    // price and a zero quantity are each rejected by name, before any sale is stored.
    EXPECT_EQ(frase_de([&] {
                  db().cobrar_cuenta(k, "Efectivo", std::nullopt, std::nullopt, 0.0, std::string("x"),
                                     std::nullopt, std::nullopt, {{"Envío", 1, -1.0, std::nullopt}});
              }),
              "El costo de 'Envío' no puede ser negativo.");
    EXPECT_EQ(frase_de([&] {
                  db().cobrar_cuenta(k, "Efectivo", std::nullopt, std::nullopt, 0.0, std::string("x"),
                                     std::nullopt, std::nullopt, {{"Envío", 0, 10.0, std::nullopt}});
              }),
              "La cantidad de 'Envío' debe ser mayor a cero.");
    EXPECT_EQ(contar("ventas"), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM auditoria WHERE accion = 'COBRAR_CUENTA'"), "0");
    db().cancelar_comanda(k);
    EXPECT_EQ(frase_de([&] { db().cobrar_cuenta(k, "Efectivo"); }), "La cuenta ya está cancelada.");
}

TEST_F(Cuentas, MoverLinea)
{
    const auto v = nueva_variante(db(), "Té", 20.0, 0, false);
    const auto k = comanda(mesa("13"));
    const auto l = linea(k, v, 1);
    EXPECT_EQ(frase_de([&] { db().mover_linea_de_cuenta(l, 0); }), "El número de cuenta debe ser 1 o más.");
    EXPECT_EQ(frase_de([&] { db().mover_linea_de_cuenta(l + 9, 2); }), "Esa línea no existe.");
    // The destination account needs no setup: moving the only line to 2 makes account 2 the one
    // with something to pay. After the charge the line is fixed to its sale and cannot move.
    db().mover_linea_de_cuenta(l, 2);
    EXPECT_EQ(db().cuentas_de_comanda(k), std::vector<std::int64_t>{2});
    db().cobrar_cuenta(k, "Efectivo");
    EXPECT_EQ(frase_de([&] { db().mover_linea_de_cuenta(l, 1); }),
              "Esa línea ya se cobró y no se puede mover.");
}

struct CasoSugerencia
{
    double precio;
    // Suggested amount to pay with a 15 percent tip included, in whole pesos.
    std::int64_t con_quince;
};

void PrintTo(const CasoSugerencia& c, std::ostream* os) { *os << c.precio; }

class Sugerencias : public Cuentas, public ::testing::WithParamInterface<CasoSugerencia>
{
};

TEST_P(Sugerencias, DobleYLuegoPesosEnteros)
{
    const auto v = nueva_variante(db(), "Plato", GetParam().precio, 0, false);
    const auto k = comanda(mesa("20"));
    linea(k, v, 1);
    const auto t = db().total_de_cuenta(k);
    EXPECT_EQ(t.lineas, 1);
    EXPECT_EQ(t.sugerencias_propina.at(15), GetParam().con_quince);
    // Repeats the multiplication in floating point on purpose: an exact decimal calculation could
    // land on the other side of a half peso.
    EXPECT_EQ(t.sugerencias_propina.at(10), redondear_moneda(GetParam().precio * 1.1));
}

// All three products are a half on paper, but 1.15 has no exact binary form. 50 * 1.15 falls just
// under 57.5 and gives 57, 350 * 1.15 falls just under 402.5 and gives 402, while 150 * 1.15 comes
// out as 172.5 and gives 173. Changing the order of the arithmetic can alter these results.
INSTANTIATE_TEST_SUITE_P(Cuentas, Sugerencias,
                         ::testing::Values(CasoSugerencia{50, 57}, CasoSugerencia{350, 402},
                                           CasoSugerencia{150, 173}),
                         pruebas::NombrePorImpresion{});

TEST_F(Cuentas, SinLineasTodoEnCero)
{
    const auto t = db().total_de_cuenta(comanda(mesa("21")));
    EXPECT_EQ(t.lineas, 0);
    EXPECT_EQ(t.total, 0);
    // at() throws on a missing key, so an empty order must still carry both percentages, with zero
    // as their value.
    EXPECT_EQ(t.sugerencias_propina.at(10), 0);
    EXPECT_EQ(t.sugerencias_propina.at(15), 0);
}

TEST_F(Cuentas, MenuBuscaEnNombreCategoriaYPresentacion)
{
    nueva_variante(db(), "Agua de jamaica", 30.0, 0, false);
    const auto refresco = nueva_variante(db(), "Refresco", 25.0, 0, false, 0.0, "Vaso de agua");
    // A second variant of the same product, with no presentation. It must stay out of the search
    // for agua, because neither its name nor its presentation contains the word, although its
    // sibling matches.
    SQLite::Statement st(db().conn(), "INSERT INTO variantes (producto_id, presentacion) VALUES (?, NULL)");
    st.bind(1, producto_de(db(), refresco));
    st.exec();
    nueva_variante(db(), "Tacos", 20.0, 0, false);
    db().conn().exec("INSERT INTO productos (nombre, precio_venta, activo) VALUES ('Agua vieja', 1, 0)");
    // The spaces around the word are ignored and so is letter case, since it finds "Agua de
    // jamaica". The inactive product also contains the word but is left out.
    const auto filas = db().menu_para_comanda("  agua ");
    ASSERT_EQ(filas.size(), 2u);
    EXPECT_EQ(filas[0].texto("nombre"), "Agua de jamaica");
    EXPECT_EQ(filas[1].texto("presentacion"), "Vaso de agua");
    EXPECT_DOUBLE_EQ(filas[1].real("precio"), 25.0);
    const auto todo = db().menu_para_comanda();
    ASSERT_EQ(todo.size(), 4u);
    // Within one product the variant without presentation comes first, even though it was inserted
    // later.
    EXPECT_TRUE(todo[1].es_nulo("presentacion"));
    EXPECT_EQ(todo[2].texto("presentacion"), "Vaso de agua");
    // The category filter, unlike the search text, distinguishes case: "comida" does not match the
    // stored "Comida".
    EXPECT_EQ(db().menu_para_comanda("", std::string("comida")).size(), 0u);
    EXPECT_TRUE(db().el_menu_usa_presentaciones());
    EXPECT_EQ(db().categorias_del_menu(), std::vector<std::string>{"Comida"});
}

} // namespace
} // namespace velmora::pruebas
