// Stations, products and presentations.
#include "comun/datos_test.h"
#include "comun/nombre_de_caso.h"

#include "datos/database.h"

#include <SQLiteCpp/Database.h>

namespace velmora::pruebas {
namespace {

class Catalogo : public DatosTest
{
  protected:
    // The default prices, 100 for sale and 40 for cost, are what a presentation without its own
    // prices shows later in the tests.
    std::int64_t producto(const std::string& nombre = "Arrachera", double venta = 100, double costo = 40)
    {
        return db().agregar_producto({.nombre = nombre, .precio_costo = costo, .precio_venta = venta});
    }
    std::int64_t variante(std::int64_t producto_id, const std::optional<std::string>& presentacion,
                          const std::optional<std::string>& codigo = std::nullopt, std::int64_t stock = 10,
                          std::int64_t minimo = 5)
    {
        return db().agregar_variante(producto_id, presentacion, codigo, stock, minimo);
    }
    // Puts the ids into the markers {v} and {p}. Each search starts again from the beginning and
    // still ends, because the digits put in cannot form a new marker.
    std::string sql_con(std::string sql, std::int64_t variante_id, std::int64_t producto_id)
    {
        for (auto [marca, valor] :
             {std::pair<std::string, std::int64_t>{"{v}", variante_id}, {"{p}", producto_id}}) {
            for (auto pos = sql.find(marca); pos != std::string::npos; pos = sql.find(marca)) {
                sql.replace(pos, marca.size(), std::to_string(valor));
            }
        }
        return sql;
    }
    // Passes only if f throws ErrorDeRegla with exactly this phrase. A call that returns normally
    // is marked as a failure, and any other exception escapes and fails the test.
    template <class F> void espera_regla(F&& f, const std::string& frase)
    {
        try {
            f();
            ADD_FAILURE() << "se aceptó; se esperaba: " << frase;
        } catch (const ErrorDeRegla& e) {
            EXPECT_EQ(e.what(), frase);
        }
    }
};

// ---- stations ----

TEST_F(Catalogo, AreaNuevaTomaElOrdenSiguienteYSeLista)
{
    // Name and printer are stored trimmed. A fresh store already has Cocina and Bar, so this
    // station takes order 3 and the next one 4.
    const auto id = db().agregar_area("  Parrilla ", " EPSON ", "ana");
    const auto areas = db().listar_areas();
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[0].nombre, "Cocina");
    EXPECT_EQ(areas[1].nombre, "Bar");
    EXPECT_EQ(areas[2].nombre, "Parrilla");
    EXPECT_EQ(areas[2].id, id);
    EXPECT_EQ(areas[2].orden, 3);
    EXPECT_EQ(areas[2].impresora, std::optional<std::string>("EPSON"));
    EXPECT_FALSE(areas[2].la_atienden_meseros);
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'AGREGAR_AREA'"), "Área «Parrilla»");
    EXPECT_EQ(valor("SELECT entidad FROM auditoria WHERE accion = 'AGREGAR_AREA'"), "areas");
    EXPECT_EQ(db().agregar_area("Postres"), id + 1);
    EXPECT_EQ(db().obtener_area(id + 1)->orden, 4);
    // No printer was given, and it reads back as none rather than as an empty text.
    EXPECT_FALSE(db().obtener_area(id + 1)->impresora);
}

// When adding, names are compared after lower-casing accented letters too, so "SALÓN" clashes with
// "Salón". The message quotes the name as typed, trimmed.
TEST_F(Catalogo, AgregarAreaComparaConMinusculasUnicode)
{
    espera_regla([&] { db().agregar_area("cocina"); }, "Ya existe un área llamada «cocina».");
    espera_regla([&] { db().agregar_area("   "); }, "El nombre del área es obligatorio.");
    db().agregar_area("Salón");
    espera_regla([&] { db().agregar_area(" SALÓN "); }, "Ya existe un área llamada «SALÓN».");
    // A switched-off station blocks its name too.
    const auto terraza = db().agregar_area("Terraza");
    db().editar_area(terraza, {.activa = false});
    espera_regla([&] { db().agregar_area("terraza"); }, "Ya existe un área llamada «terraza».");
    // Cocina, Bar, Salón and Terraza: none of the refused names left a row.
    EXPECT_EQ(contar("areas"), 4);
}

// Adding and editing do not compare alike. Here the comparison is made in SQL, where lower() folds
// only A to Z, so "BAR" clashes with Bar while the accented capital keeps SALÓN and Salón apart.
TEST_F(Catalogo, EditarAreaComparaSoloDeAaZ)
{
    const auto salon = db().agregar_area("Salón");
    const auto patio = db().agregar_area("Patio");
    // The store's lower() leaves Ó alone: SALÓN is not Salón when editing.
    db().editar_area(patio, {.nombre = std::string("SALÓN")});
    EXPECT_EQ(db().obtener_area(patio)->nombre, "SALÓN");
    espera_regla([&] { db().editar_area(patio, {.nombre = std::string("BAR")}); },
                 "Ya existe un área llamada «BAR».");
    espera_regla([&] { db().editar_area(salon, {.nombre = std::string(" ")}); },
                 "El nombre del área es obligatorio.");
    espera_regla([&] { db().editar_area(999, {.activa = true}); }, "El área no existe.");
    // Its own name, in other letters, is no clash.
    db().editar_area(salon, {.nombre = std::string("SALóN")});
    // The newest row quotes "Salón", the name the station had before this edit, and not the
    // "SALóN" just saved.
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'EDITAR_AREA' ORDER BY id DESC"),
              "Área «Salón»");
}

// A field left out of the changes keeps its stored value, while a printer given as blank is
// removed. Code that adds a field has to keep the two cases apart.
TEST_F(Catalogo, EditarAreaImpresoraVaciaLaQuitaAusenteLaDeja)
{
    const auto id = db().agregar_area("Parrilla", "EPSON");
    db().editar_area(id, {.la_atienden_meseros = true});
    EXPECT_EQ(db().obtener_area(id)->impresora, std::optional<std::string>("EPSON"));
    EXPECT_TRUE(db().obtener_area(id)->la_atienden_meseros);
    db().editar_area(id, {.impresora = std::string("  ")});
    EXPECT_FALSE(db().obtener_area(id)->impresora);
    // Asked in SQL as well, because the column must hold null and not an empty text.
    EXPECT_EQ(valor("SELECT impresora IS NULL FROM areas WHERE id = " + std::to_string(id)), "1");
    const auto auditorias = contar("auditoria");
    // With no field given there is nothing to save, so not even an audit row is written.
    db().editar_area(id, {});
    EXPECT_EQ(contar("auditoria"), auditorias);
}

TEST_F(Catalogo, LaAtiendenLosMeseros)
{
    // Zero, no station and an unknown id all answer false instead of throwing.
    EXPECT_FALSE(db().la_atienden_los_meseros(0));
    EXPECT_FALSE(db().la_atienden_los_meseros(std::nullopt));
    EXPECT_FALSE(db().la_atienden_los_meseros(999));
    const auto bar = std::stoll(valor("SELECT id FROM areas WHERE nombre = 'Bar'"));
    EXPECT_TRUE(db().la_atienden_los_meseros(bar));
    db().editar_area(bar, {.activa = false});
    // Switching the station off does not change who attends it: Bar still answers true, although
    // the default list leaves it out. Passing false to the list brings it back.
    EXPECT_TRUE(db().la_atienden_los_meseros(bar));
    EXPECT_EQ(db().listar_areas().size(), 1u);
    EXPECT_EQ(db().listar_areas(false).size(), 2u);
}

// ---- products ----

struct CasoProducto
{
    const char* nombre;
    double costo;
    double venta;
    const char* frase; // "" = accepted
};

class AltaProducto : public Catalogo, public ::testing::WithParamInterface<CasoProducto>
{
};

// One body serves both outcomes. If the call is accepted, the expected phrase must be empty; if it
// is refused, the phrase must match and no product may have been written.
TEST_P(AltaProducto, PreciosAntesQueNombre)
{
    const auto& caso = GetParam();
    try {
        db().agregar_producto(
            {.nombre = caso.nombre, .precio_costo = caso.costo, .precio_venta = caso.venta});
        EXPECT_STREQ("", caso.frase);
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), caso.frase);
        EXPECT_EQ(contar("productos"), 0);
    }
}
// The blank name with a cost of -1 gets the price phrase, so prices are checked first. Zero is a
// valid price and -0.01 is not.
INSTANTIATE_TEST_SUITE_P(Productos, AltaProducto,
                         ::testing::Values(CasoProducto{" Tacos ", 0, 0, ""},
                                           CasoProducto{"  ", -1, 10, "Los precios no pueden ser negativos."},
                                           CasoProducto{"Tacos", 1, -0.01,
                                                        "Los precios no pueden ser negativos."},
                                           CasoProducto{" ", 1, 1, "El nombre del producto es obligatorio."}),
                         pruebas::NombrePor<&CasoProducto::nombre>{});

// The alert only makes sense with stock control: "Sopa" asks for it with control off and it is
// stored as 0.
TEST_F(Catalogo, AgregarProductoGuardaLasAlertasSoloConControl)
{
    const auto sin = db().agregar_producto({.nombre = "Sopa", .controla_stock = false, .alerta_stock = true});
    const auto con = db().agregar_producto({.nombre = "Refresco",
                                            .clave_prod_serv = std::string(""),
                                            .area_id = 2,
                                            .controla_stock = true,
                                            .alerta_stock = true});
    EXPECT_EQ(db().obtener_producto(sin)->entero("alerta_stock"), 0);
    const auto p = *db().obtener_producto(con);
    EXPECT_EQ(p.entero("controla_stock"), 1);
    EXPECT_EQ(p.entero("alerta_stock"), 1);
    EXPECT_EQ(p.entero("area_id"), 2);
    EXPECT_TRUE(p.es_nulo("clave_prod_serv"));
    // The fallback "nulo" tells a null column from an empty one: a product type that was not given
    // is stored as an empty text, while the key above it is null.
    EXPECT_EQ(p.texto("tipo_producto", "nulo"), "");
    EXPECT_EQ(p.texto("nombre"), "Refresco");
    EXPECT_TRUE(p.tiene("imagen"));
}

// Here the name is checked before the prices, the reverse of agregar_producto, then the empty
// list, the repeated presentations and the stock. A screen that shows the first error depends on
// that order.
TEST_F(Catalogo, ConVariantesOrdenDeLasPruebasYRollback)
{
    // The station, the stock switches and the sample mark are not this call's to write.
    const DatosProducto base{.nombre = "Cerveza",
                             .precio_costo = 20,
                             .precio_venta = 45,
                             .es_ejemplo = true,
                             .area_id = 2,
                             .controla_stock = true,
                             .alerta_stock = false};
    espera_regla([&] { db().agregar_producto_con_variantes({.nombre = " ", .precio_venta = -1}, {}); },
                 "El nombre del producto es obligatorio.");
    espera_regla([&] { db().agregar_producto_con_variantes({.nombre = "X", .precio_venta = -1}, {}); },
                 "Los precios no pueden ser negativos.");
    espera_regla([&] { db().agregar_producto_con_variantes(base, {}); }, "Agrega al menos una presentación.");
    espera_regla(
        [&] {
            // A blank presentation and an absent one are both "no presentation", so these two
            // repeat each other; "Media" is not the culprit.
            db().agregar_producto_con_variantes(base, {{.presentacion = "Media"}, {.presentacion = " "}, {}});
        },
        "Hay dos presentaciones repetidas en la lista.");
    espera_regla(
        [&] { db().agregar_producto_con_variantes(base, {{.presentacion = "A", .stock_minimo = -1}}); },
        "El stock no puede ser negativo.");
    // The refusals above must leave neither the product nor part of its presentations.
    EXPECT_EQ(contar("productos"), 0);
    EXPECT_EQ(contar("variantes"), 0);

    const auto id = db().agregar_producto_con_variantes(
        base, {{.presentacion = " Media ", .codigo = std::string(""), .stock = 3},
               {.presentacion = "Caguama", .codigo = std::string("750"), .precio_venta = 0.0}});
    const auto vs = db().listar_variantes_producto(id);
    ASSERT_EQ(vs.size(), 2u);
    // The list comes ordered by presentation: "Caguama" was given second and is read first.
    EXPECT_EQ(vs[0].texto("presentacion"), "Caguama");
    EXPECT_EQ(vs[1].texto("presentacion"), "Media");
    EXPECT_TRUE(vs[1].es_nulo("codigo"));
    // The minimum was not given for "Media", and it is stored as 0.
    EXPECT_EQ(vs[1].entero("stock_minimo"), 0);
    const auto p = *db().obtener_producto(id);
    // base asked for station 2, control on, alert off and the sample mark; the stored row has no
    // station, control 0, alert 1 and mark 0.
    EXPECT_TRUE(p.es_nulo("area_id"));
    EXPECT_EQ(p.entero("controla_stock"), 0);
    EXPECT_EQ(p.entero("alerta_stock"), 1);
    EXPECT_EQ(p.entero("es_ejemplo"), 0);
    // Unlike the single calls, which leave an audit row, this one writes none even when it
    // succeeds.
    EXPECT_EQ(contar("auditoria"), 0);

    // A code taken by a switched-off presentation: the store's integrity error, nothing left behind.
    db().eliminar_variante(vs[0].entero("id"));
    // The movement gives this presentation a history, so deleting it only switches it off. Its row
    // has to survive, because the code ABC is put on it next.
    db().conn().exec(
        "INSERT INTO movimientos_inventario (fecha, variante_id, nombre_producto, tipo, cantidad) "
        "VALUES ('2026-03-14', " +
        std::to_string(vs[1].entero("id")) + ", 'x', 'ENTRADA', 1)");
    db().eliminar_variante(vs[1].entero("id"));
    db().conn().exec("UPDATE variantes SET codigo = 'ABC' WHERE id = " + std::to_string(vs[1].entero("id")));
    const auto productos = contar("productos");
    // The product must be inserted before its presentations, which need its id, and the clash
    // comes only with the presentation. The unchanged count shows that the product was rolled back
    // too.
    EXPECT_THROW(db().agregar_producto_con_variantes({.nombre = "Otra"}, {{.codigo = std::string("ABC")}}),
                 ErrorDeIntegridad);
    EXPECT_EQ(contar("productos"), productos);
}

// The first edit asks for the alert with control off, and the alert is saved as 0. That overwrites
// the 1 from the creation, so turning control on again later does not bring the alert back.
TEST_F(Catalogo, EditarProductoInterruptoresDeStock)
{
    const auto id = db().agregar_producto({.nombre = "Agua", .controla_stock = true, .alerta_stock = true});
    CambiosProducto c{.nombre = " Agua natural ", .precio_costo = 1250.5, .precio_venta = 1234567.891};
    c.controla_stock = false;
    c.alerta_stock = true;
    db().editar_producto(id, c, "ana");
    auto p = *db().obtener_producto(id);
    EXPECT_EQ(p.texto("nombre"), "Agua natural");
    EXPECT_EQ(p.entero("controla_stock"), 0);
    EXPECT_EQ(p.entero("alerta_stock"), 0);
    // Amounts in the audit text have thousands separators and two decimals: 1234567.891 becomes
    // 1,234,567.89.
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'EDITAR_PRODUCTO'"),
              "Editó 'Agua natural' (costo $1,250.50, venta $1,234,567.89)");
    // Control on with no alert argument: the stored wish (off) stays.
    c.controla_stock = true;
    c.alerta_stock.reset();
    db().editar_producto(id, c);
    p = *db().obtener_producto(id);
    EXPECT_EQ(p.entero("controla_stock"), 1);
    EXPECT_EQ(p.entero("alerta_stock"), 0);
}

// area_id is an optional inside an optional. Left out, it keeps station 1; given but empty, it
// clears the station; given with 2, it moves the product.
TEST_F(Catalogo, EditarProductoAreaSinCambioONula)
{
    const auto id = db().agregar_producto({.nombre = "Taco", .area_id = 1});
    db().editar_producto(id, {.nombre = "Taco"});
    EXPECT_EQ(db().obtener_producto(id)->entero("area_id"), 1);
    db().editar_producto(id, {.nombre = "Taco", .area_id = std::optional<std::int64_t>()});
    EXPECT_TRUE(db().obtener_producto(id)->es_nulo("area_id"));
    db().editar_producto(id, {.nombre = "Taco", .area_id = std::optional<std::int64_t>(2)});
    EXPECT_EQ(db().obtener_producto(id)->entero("area_id"), 2);
    // Both values are wrong and the price phrase wins, so editing checks in the same order as
    // agregar_producto. After the refusals the stored name is still "Taco".
    espera_regla([&] { db().editar_producto(id, {.nombre = "", .precio_costo = -5}); },
                 "Los precios no pueden ser negativos.");
    espera_regla([&] { db().editar_producto(id, {.nombre = " "}); },
                 "El nombre del producto es obligatorio.");
    EXPECT_EQ(db().obtener_producto(id)->texto("nombre"), "Taco");
}

// ---- deleting against the history ----

struct CasoHistorial
{
    const char* tabla;
    const char* sql; // {v}: the presentation, {p}: its product
};

class Historial : public Catalogo, public ::testing::WithParamInterface<CasoHistorial>
{
};

// v gets one row of history in the table under test and "Chica" gets none. Deleting both shows the
// difference: the free one disappears, while the referenced one stays with activo at 0, so old
// records keep something to point to.
TEST_P(Historial, UnaReferenciaApagaEnVezDeBorrar)
{
    const auto p = producto();
    const auto v = variante(p, "Grande", std::string("111"));
    const auto libre = variante(p, "Chica");
    // Runs several statements at once; last_insert_rowid() links each detail row to the parent
    // inserted just before it, so their order matters.
    db().conn().exec(sql_con(GetParam().sql, v, p));

    db().eliminar_variante(libre, "ana");
    EXPECT_FALSE(db().obtener_variante(libre));
    db().eliminar_variante(v, "ana");
    ASSERT_TRUE(db().obtener_variante(v));
    EXPECT_EQ(db().obtener_variante(v)->entero("activo"), 0);
    // The audit text is that of a deletion even when the row was only switched off. The newest row
    // is read first because "Chica" left one as well.
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'ELIMINAR_VARIANTE' ORDER BY id DESC"),
              "Eliminó variante (Grande) de 'Arrachera'");
    // The code stays reserved.
    EXPECT_THROW(variante(p, "Otra", std::string("111")), ErrorDeIntegridad);
    // A new active "Grande" is allowed beside the switched-off one.
    EXPECT_GT(variante(p, "Grande"), 0);

    db().eliminar_producto(p, "ana");
    ASSERT_TRUE(db().obtener_producto(p));
    EXPECT_EQ(db().obtener_producto(p)->entero("activo"), 0);
    // Switching the product off takes its presentations along, including the new "Grande" that was
    // still active.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM variantes WHERE activo = 1"), "0");
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'ELIMINAR_PRODUCTO'"),
              "Eliminó 'Arrachera'");
}

// One case for each table that can point to a presentation. The order line is already "Cancelada"
// and still counts: what matters is that the reference exists, not its state.
INSTANTIATE_TEST_SUITE_P(
    Tablas, Historial,
    ::testing::Values(
        CasoHistorial{
            "venta_detalle",
            "INSERT INTO ventas (fecha, total, costo_total) VALUES ('2026-03-14', 1, 0);"
            "INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, cantidad, precio_unitario, "
            "costo_unitario, subtotal) VALUES (last_insert_rowid(), {v}, 'x', 1, 1, 0, 1)"},
        CasoHistorial{
            "movimientos_inventario",
            "INSERT INTO movimientos_inventario (fecha, variante_id, nombre_producto, tipo, cantidad) "
            "VALUES ('2026-03-14', {v}, 'x', 'ENTRADA', 1)"},
        CasoHistorial{
            "devolucion_detalle",
            "INSERT INTO ventas (fecha, total, costo_total) VALUES ('2026-03-14', 1, 0);"
            "INSERT INTO devoluciones (venta_id, fecha, monto_total) VALUES (last_insert_rowid(), "
            "'2026-03-14', 1);"
            "INSERT INTO devolucion_detalle (devolucion_id, variante_id, nombre_producto, cantidad, "
            "precio_unitario, subtotal) VALUES (last_insert_rowid(), {v}, 'x', 1, 1, 1)"},
        CasoHistorial{
            "compra_detalle",
            "INSERT INTO proveedores (nombre) VALUES ('Prov');"
            "INSERT INTO compras (fecha, proveedor_id, nombre_proveedor, total) VALUES ('2026-03-14', "
            "last_insert_rowid(), 'Prov', 1);"
            "INSERT INTO compra_detalle (compra_id, variante_id, nombre_producto, cantidad, costo_unitario, "
            "subtotal) VALUES (last_insert_rowid(), {v}, 'x', 1, 1, 1)"},
        CasoHistorial{"lista_compra_detalle",
                      "INSERT INTO listas_compra (nombre, fecha) VALUES ('L', '2026-03-14');"
                      "INSERT INTO lista_compra_detalle (lista_id, variante_id, nombre_producto, cantidad) "
                      "VALUES (last_insert_rowid(), {v}, 'x', 1)"},
        CasoHistorial{
            "comanda_lineas",
            "INSERT INTO comandas (numero_orden, fecha_servicio, abierta_en) VALUES (1, '2026-03-14', "
            "'2026-03-14 13:00:00');"
            "INSERT INTO comanda_lineas (comanda_id, producto_id, variante_id, cantidad, precio_unitario, "
            "estado, pedida_en) VALUES (last_insert_rowid(), {p}, {v}, 1, 1, 'Cancelada', "
            "'2026-03-14 13:00:00')"}),
    [](const auto& prueba) { return std::string(prueba.param.tabla); });

// With no history, the product and both its presentations are really removed.
TEST_F(Catalogo, ProductoSinReferenciasSeBorra)
{
    const auto solo = producto("Solo");
    db().eliminar_producto(solo);
    EXPECT_FALSE(db().obtener_producto(solo));
    const auto con_variantes = producto("Con");
    variante(con_variantes, "A");
    variante(con_variantes, "B");
    db().eliminar_producto(con_variantes);
    EXPECT_EQ(contar("productos"), 0);
    EXPECT_EQ(contar("variantes"), 0);
    // An unknown product is no error: the call returns normally and the audit row names it by its
    // id. Deleting an unknown presentation, by contrast, is refused.
    db().eliminar_producto(77);
    EXPECT_EQ(valor("SELECT detalle FROM auditoria ORDER BY id DESC"), "Eliminó 'id 77'");
}

// The promotion ended in 2020 and is switched off, yet its row still points to the product, so the
// product must stay. Looking only at current promotions would miss it.
TEST_F(Catalogo, UnaPromocionTerminadaYApagadaImpideBorrar)
{
    const auto p = producto();
    db().conn().exec("INSERT INTO promociones (tipo, producto_id, fecha_fin, activo) VALUES ('2X1', " +
                     std::to_string(p) + ", '2020-01-01', 0)");
    db().eliminar_producto(p);
    ASSERT_TRUE(db().obtener_producto(p));
    EXPECT_EQ(db().obtener_producto(p)->entero("activo"), 0);
}

// This order line names the product with no presentation, so a check that went through the
// presentations alone would not see it.
TEST_F(Catalogo, LineaDeComandaSinPresentacionImpideBorrar)
{
    const auto p = producto();
    db().conn().exec(
        "INSERT INTO comandas (numero_orden, fecha_servicio, abierta_en) VALUES (1, '2026-03-14', "
        "'2026-03-14 13:00:00');"
        "INSERT INTO comanda_lineas (comanda_id, producto_id, cantidad, precio_unitario, pedida_en) "
        "VALUES (last_insert_rowid(), " +
        std::to_string(p) + ", 1, 1, '2026-03-14 13:00:00')");
    db().eliminar_producto(p);
    EXPECT_EQ(db().obtener_producto(p)->entero("activo"), 0);
}

// ---- presentations ----

TEST_F(Catalogo, AgregarVarianteRefusals)
{
    // Stock and minimum must both be given and not be negative; a missing value gets the same
    // phrase as a negative one.
    const auto p = producto();
    variante(p, " Grande ");
    espera_regla([&] { db().agregar_variante(p, "Chica", std::nullopt, std::nullopt, 1); },
                 "El stock no puede ser negativo.");
    espera_regla([&] { db().agregar_variante(p, "Chica", std::nullopt, -1, 1); },
                 "El stock no puede ser negativo.");
    espera_regla([&] { db().agregar_variante(p, "Chica", std::nullopt, 1, -1); },
                 "El stock mínimo no puede ser negativo.");
    espera_regla([&] { db().agregar_variante(p, "Chica", std::nullopt, 1, std::nullopt); },
                 "El stock mínimo no puede ser negativo.");
    espera_regla([&] { db().agregar_variante(999, "Chica", std::nullopt, 1, 1); },
                 "El producto seleccionado no existe.");
    // The stored " Grande " was trimmed, so this plain "Grande" repeats it.
    espera_regla([&] { variante(p, "Grande"); }, "Ya existe esa presentación para este platillo.");
    // A product may have one presentation without a name. The blank text counts as that same one
    // and is refused; a unique index alone would let it in, since SQLite treats nulls as distinct.
    variante(p, std::nullopt);
    espera_regla([&] { variante(p, "  "); }, "Ya existe esa presentación para este platillo.");
    EXPECT_EQ(contar("variantes"), 2);
    const auto apagado = producto("Apagado");
    // For adding presentations, a switched-off product is treated as if it did not exist.
    db().conn().exec("UPDATE productos SET activo = 0 WHERE id = " + std::to_string(apagado));
    espera_regla([&] { variante(apagado, "X"); }, "El producto seleccionado no existe.");
}

// The text has to be unique among the active presentations only. The movement makes the deletion
// keep the old row, so both rows exist and the new one must have another id.
TEST_F(Catalogo, GrandeOtraVezTrasApagarLa)
{
    const auto p = producto();
    const auto grande = variante(p, "Grande");
    db().conn().exec(
        "INSERT INTO movimientos_inventario (fecha, variante_id, nombre_producto, tipo, cantidad) "
        "VALUES ('2026-03-14', " +
        std::to_string(grande) + ", 'x', 'ENTRADA', 1)");
    db().eliminar_variante(grande);
    const auto otra = variante(p, "Grande");
    EXPECT_NE(otra, grande);
    // Editing the switched-off one onto the active text is refused.
    espera_regla([&] { db().editar_variante(grande, "Grande", std::nullopt, 1, 1); },
                 "Ya existe esa presentación para este platillo.");
}

// The edit replaces the whole row, so a caller has to pass every value it wants to keep. Here the
// own prices 150 and 60 are left out, and the effective ones fall back to the product's 100 and
// 40.
TEST_F(Catalogo, EditarVarianteReemplazaTodoYBorraPreciosPropios)
{
    const auto p = producto("Arrachera", 100, 40);
    const auto v = db().agregar_variante(p, "300 g", std::string("A1"), 4, 2, 150.0, 60.0);
    EXPECT_DOUBLE_EQ(db().obtener_variante(v)->real("precio_venta_efectivo"), 150);
    const auto otra = variante(p, "500 g");
    espera_regla([&] { db().editar_variante(otra, "300 g", std::nullopt, 1, 1); },
                 "Ya existe esa presentación para este platillo.");
    espera_regla([&] { db().editar_variante(999, "X", std::nullopt, 1, 1); }, "Esa variante ya no existe.");
    espera_regla([&] { db().editar_variante(v, "X", std::nullopt, 1, -1); },
                 "El stock mínimo no puede ser negativo.");

    db().editar_variante(v, "  ", std::string(""), 7, 3, std::nullopt, std::nullopt, "ana");
    const auto fila = *db().obtener_variante(v);
    // A blank presentation and an empty code are stored as null, the form in which the other calls
    // treat them as absent.
    EXPECT_TRUE(fila.es_nulo("presentacion"));
    EXPECT_TRUE(fila.es_nulo("codigo"));
    EXPECT_TRUE(fila.es_nulo("precio_venta"));
    EXPECT_DOUBLE_EQ(fila.real("precio_venta_efectivo"), 100);
    EXPECT_DOUBLE_EQ(fila.real("precio_costo_efectivo"), 40);
    EXPECT_EQ(fila.entero("stock"), 7);
    EXPECT_EQ(fila.texto("nombre_producto"), "Arrachera");
    // The detail shows the values after the edit: no presentation and the new stock of 7.
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'EDITAR_VARIANTE'"),
              "Editó variante (sin presentación, stock 7)");
    espera_regla([&] { db().eliminar_variante(999); }, "Esa variante ya no existe.");
}

// The fallback to the product's price happens on null, not on zero; a test for "greater than zero"
// would charge 20 for the courtesy.
TEST_F(Catalogo, PrecioPropioCeroCuenta)
{
    const auto p = producto("Agua", 20, 5);
    const auto v = db().agregar_variante(p, "Cortesía", std::nullopt, 1, 1, 0.0, 0.0);
    const auto fila = *db().obtener_variante(v);
    EXPECT_DOUBLE_EQ(fila.real("precio_venta_efectivo"), 0);
    EXPECT_DOUBLE_EQ(fila.real("precio_costo_efectivo"), 0);
}

// The code is matched exactly: neither its beginning nor the same digits after a space find it, so
// the caller has to trim what it reads.
TEST_F(Catalogo, CodigosDeBarras)
{
    const auto p = producto("Coca");
    const auto v = variante(p, "Lata", std::string("750105"));
    EXPECT_EQ(db().variante_por_codigo("750105")->entero("id"), v);
    EXPECT_FALSE(db().variante_por_codigo("75010"));
    EXPECT_FALSE(db().variante_por_codigo(" 750105"));
    EXPECT_DOUBLE_EQ(db().variante_por_codigo("750105")->real("precio_venta_efectivo"), 100);
    db().conn().exec("UPDATE variantes SET activo = 0");
    EXPECT_FALSE(db().variante_por_codigo("750105"));
    // This lookup also finds switched-off presentations, whose codes stay reserved. Its row has no
    // product name, so it cannot stand in for the ordinary lookup. The assertion comes first
    // because the next line dereferences the result.
    ASSERT_TRUE(db().variante_por_codigo_cualquiera("750105"));
    EXPECT_FALSE(db().variante_por_codigo_cualquiera("750105")->tiene("nombre_producto"));
}

// Low means stock at or below the minimum: 5 of 5 counts and 6 of 5 does not. The soup has 0 of 5
// and is left out, because its product does not control stock.
TEST_F(Catalogo, StockBajo)
{
    const auto con = db().agregar_producto({.nombre = "Refresco", .controla_stock = true});
    const auto justo = variante(con, "Lata", std::nullopt, 5, 5);
    variante(con, "Botella", std::nullopt, 6, 5);
    const auto cero = variante(con, "Vidrio", std::nullopt, 0, 5);
    const auto platillo = db().agregar_producto({.nombre = "Sopa"});
    variante(platillo, std::nullopt, std::nullopt, 0, 5);
    const auto bajos = db().productos_stock_bajo();
    ASSERT_EQ(bajos.size(), 2u);
    // The emptiest comes first, although it was added last.
    EXPECT_EQ(bajos[0].entero("id"), cero);
    EXPECT_EQ(bajos[1].entero("id"), justo);
    EXPECT_EQ(bajos[0].texto("nombre_producto"), "Refresco");
    // These rows carry no effective price; a caller that needs it has to read the presentation.
    EXPECT_FALSE(bajos[0].tiene("precio_venta_efectivo"));
}

// ---- searching ----

struct CasoBusqueda
{
    const char* texto;
    const char* campo;
    std::vector<std::string> esperados; // "producto/presentación", in order
};

class BuscarVariantes : public Catalogo, public ::testing::WithParamInterface<CasoBusqueda>
{
  protected:
    // The names are chosen for the sorting and the matching: a lower-case one, one that starts
    // with an accented letter, a presentation with a real % and a code with a real underscore.
    void SetUp() override
    {
        Catalogo::SetUp();
        const auto arroz =
            db().agregar_producto({.nombre = "arroz", .categoria = std::string("Guarniciones")});
        variante(arroz, "Chico");
        variante(arroz, std::nullopt);
        const auto arbol =
            db().agregar_producto({.nombre = "árbol de chile", .categoria = std::string("Salsas")});
        variante(arbol, "50% picante");
        const auto cafe = db().agregar_producto({.nombre = "Café", .categoria = std::string("Bebidas")});
        variante(cafe, "Taza 500", std::string("C_1"));
        // The presentation of this product stays active, so only the product's own switch can keep
        // it out of the results. "Arroz viejo" would otherwise match " ARROZ ".
        const auto apagado = db().agregar_producto({.nombre = "Arroz viejo"});
        variante(apagado, "x");
        db().conn().exec("UPDATE productos SET activo = 0 WHERE id = " + std::to_string(apagado));
    }
};

// A presentation without a name leaves nothing after the slash, as in "arroz/". The vectors are
// compared whole, so the order is checked too.
TEST_P(BuscarVariantes, LikeDelAlmacen)
{
    const auto& caso = GetParam();
    std::vector<std::string> vistos;
    for (const auto& f : db().buscar_variantes(caso.texto, true, std::nullopt, caso.campo)) {
        vistos.push_back(f.texto("nombre_producto") + "/" + f.texto("presentacion"));
    }
    EXPECT_EQ(vistos, caso.esperados);
}

// LIKE folds case only from A to Z, so "ÁRBOL" finds nothing, and the accented name sorts after
// "Café". The % in "50%" is a wildcard, which is why "Taza 500" matches too. "beb" matches through
// the category, so it finds nothing once the search is limited to the name.
INSTANTIATE_TEST_SUITE_P(
    Textos, BuscarVariantes,
    ::testing::Values(
        CasoBusqueda{"", "", {"arroz/", "arroz/Chico", "Café/Taza 500", "árbol de chile/50% picante"}},
        CasoBusqueda{" ARROZ ", "", {"arroz/", "arroz/Chico"}}, CasoBusqueda{"ÁRBOL", "", {}},
        CasoBusqueda{"50%", "", {"Café/Taza 500", "árbol de chile/50% picante"}},
        CasoBusqueda{"c_1", "", {"Café/Taza 500"}}, CasoBusqueda{"beb", "", {"Café/Taza 500"}},
        CasoBusqueda{"beb", "nombre", {}}, CasoBusqueda{"chico", "", {"arroz/Chico"}},
        CasoBusqueda{"chi", "nombre", {"árbol de chile/50% picante"}}),
    pruebas::NombrePor<&CasoBusqueda::texto>{});

// The third argument limits the result to one supplier. With it, "Pan" is left out and the single
// row is the milk.
TEST_F(Catalogo, BuscarVariantesPorProveedorYApagados)
{
    db().conn().exec("INSERT INTO proveedores (nombre) VALUES ('P1')");
    const auto de_p1 = db().agregar_producto({.nombre = "Leche", .proveedor_id = 1});
    variante(de_p1, "1 l");
    variante(producto("Pan"), "Bolillo");
    ASSERT_EQ(db().buscar_variantes("", true, 1).size(), 1u);
    const auto f = db().buscar_variantes("", true, 1)[0];
    EXPECT_EQ(f.texto("nombre_producto"), "Leche");
    EXPECT_EQ(f.entero("proveedor_id"), 1);
    // The screens read these columns from the search row itself, so dropping one from the query
    // would break them without a compile error.
    for (const char* col : {"descripcion", "categoria", "tipo_producto", "proveedor", "controla_stock",
                            "alerta_stock", "precio_venta_efectivo", "precio_costo_efectivo"}) {
        EXPECT_TRUE(f.tiene(col)) << col;
    }
    // The second argument asks for active ones only and is on by default: "Bolillo" disappears
    // from the plain search and comes back with false.
    db().conn().exec("UPDATE variantes SET activo = 0 WHERE presentacion = 'Bolillo'");
    EXPECT_EQ(db().buscar_variantes("").size(), 1u);
    EXPECT_EQ(db().buscar_variantes("", false).size(), 2u);
}

TEST_F(Catalogo, BuscarProductos)
{
    db().agregar_producto({.nombre = "tacos", .categoria = std::string("Antojitos")});
    db().agregar_producto({.nombre = "Agua", .categoria = std::string("Bebidas")});
    db().agregar_producto({.nombre = "Antojo"});
    // Returns only the names, in the order of the search, so that order and matches are checked at
    // once.
    auto nombres = [&](std::string_view texto, std::string_view campo) {
        std::vector<std::string> v;
        for (const auto& f : db().buscar_productos(texto, true, campo)) {
            v.push_back(f.texto("nombre"));
        }
        return v;
    };
    EXPECT_EQ(nombres("", ""), (std::vector<std::string>{"Agua", "Antojo", "tacos"}));
    // "tacos" is found through its category "Antojitos"; limited to the name, only "Antojo" is
    // left.
    EXPECT_EQ(nombres("anto", ""), (std::vector<std::string>{"Antojo", "tacos"}));
    EXPECT_EQ(nombres("anto", "nombre"), (std::vector<std::string>{"Antojo"}));
    // The list leaves the image column out; obtener_producto does return it.
    EXPECT_FALSE(db().buscar_productos("")[0].tiene("imagen"));
}

// Both questions count active rows by default. With its only presentation switched off the product
// answers that it has none, unless false is passed, and the station goes from 2 products to 1 when
// one is switched off.
TEST_F(Catalogo, VariantesYProductosPorArea)
{
    const auto p = db().agregar_producto({.nombre = "Taco", .area_id = 1});
    db().agregar_producto({.nombre = "Sope", .area_id = 1});
    EXPECT_FALSE(db().producto_tiene_variantes(p));
    const auto v = variante(p, "Orden");
    EXPECT_TRUE(db().producto_tiene_variantes(p));
    db().conn().exec("UPDATE variantes SET activo = 0 WHERE id = " + std::to_string(v));
    EXPECT_FALSE(db().producto_tiene_variantes(p));
    EXPECT_TRUE(db().producto_tiene_variantes(p, false));
    EXPECT_EQ(db().productos_por_area(1), 2);
    db().conn().exec("UPDATE productos SET activo = 0 WHERE id = " + std::to_string(p));
    EXPECT_EQ(db().productos_por_area(1), 1);
    EXPECT_EQ(db().productos_por_area(2), 0);
}

} // namespace
} // namespace velmora::pruebas
