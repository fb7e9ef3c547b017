// Stock movements, purchases, shopping lists and the reorder suggestion.
#include "comun/datos_test.h"
#include "comun/nombre_de_caso.h"

#include "datos/database.h"

#include <SQLiteCpp/Statement.h>

#include <thread>

namespace velmora::pruebas {
namespace {

// The helpers insert products, presentations and suppliers with plain SQL, so a test can start
// from any stock or cost without going through the calls it is about to check. Each one returns
// the new row's id, which the later helpers and the calls under test take as input. Because the
// opening stock is written directly, it leaves no movement behind, and tests can count
// `movimientos_inventario` from zero.
class ComprasTest : public DatosTest
{
  protected:
    // Passing 0 as `alerta` keeps the product out of the reorder suggestion. The row id belongs to
    // the connection, so it has to be read on the one that ran the insert, before another insert
    // replaces it.
    std::int64_t producto(const std::string& nombre, double costo = 10, int alerta = 1)
    {
        SQLite::Statement st(db().conn(),
                             "INSERT INTO productos (nombre, categoria, precio_costo, precio_venta, "
                             "alerta_stock, controla_stock) VALUES (?, 'Bebidas', ?, 30, ?, 1)");
        st.bind(1, nombre);
        st.bind(2, costo);
        st.bind(3, alerta);
        st.exec();
        return db().conn().getLastInsertRowid();
    }
    // An absent `presentacion` or `costo` is stored as NULL, which is not the same as an empty
    // text or a 0: a NULL cost falls back to the product's cost in the suggestion, while a stored
    // 0 counts as the presentation's own.
    std::int64_t variante(std::int64_t producto_id, const std::optional<std::string>& presentacion, int stock,
                          int minimo = 5, std::optional<double> costo = std::nullopt)
    {
        SQLite::Statement st(db().conn(),
                             "INSERT INTO variantes (producto_id, presentacion, stock, stock_minimo, "
                             "precio_costo) VALUES (?, ?, ?, ?, ?)");
        st.bind(1, producto_id);
        // SQLite reads a parameter that was never bound as NULL, so skipping the bind is what
        // stores the missing value.
        if (presentacion) {
            st.bind(2, *presentacion);
        }
        st.bind(3, stock);
        st.bind(4, minimo);
        // This tests whether a cost was given, not whether it is non-zero, so an explicit 0.0 is
        // still bound and stored.
        if (costo) {
            st.bind(5, *costo);
        }
        st.exec();
        return db().conn().getLastInsertRowid();
    }
    std::int64_t proveedor(const std::string& nombre, int activo = 1)
    {
        SQLite::Statement st(db().conn(), "INSERT INTO proveedores (nombre, activo) VALUES (?, ?)");
        st.bind(1, nombre);
        st.bind(2, activo);
        st.exec();
        return db().conn().getLastInsertRowid();
    }
    long long stock(std::int64_t variante_id)
    {
        return std::stoll(valor("SELECT stock FROM variantes WHERE id = " + std::to_string(variante_id)));
    }
};

// ---- manual movements ----

struct CasoMovimiento
{
    // Handed to the call exactly as written, so the stray spaces and mixed case in the table check
    // that the type is normalised before it is compared.
    const char* tipo;
    std::int64_t cantidad;
    const char* frase; // "" = accepted
    // Stock after the call, counted from the opening 3; a refused movement has to leave it at 3.
    long long stock_final;
};

// The database fixture already derives from `testing::Test`, so the parameter comes from
// `WithParamInterface`; `TestWithParam` would bring in that base a second time.
class MovimientoManual : public ComprasTest, public ::testing::WithParamInterface<CasoMovimiento>
{
};

// One body checks both outcomes. If a movement that should be refused goes through, its non-empty
// `frase` fails the first comparison; if one that should pass throws, its message fails against
// the empty `frase`.
TEST_P(MovimientoManual, TipoCantidadYStock)
{
    const auto& caso = GetParam();
    const auto v = variante(producto("Refresco"), "Cola", 3);
    try {
        const auto id =
            db().registrar_movimiento_inventario(v, caso.tipo, caso.cantidad, "  conteo  ", "ana");
        EXPECT_STREQ("", caso.frase) << "aceptó " << caso.tipo << " " << caso.cantidad;
        EXPECT_EQ(valor("SELECT motivo FROM movimientos_inventario WHERE id = " + std::to_string(id)),
                  "conteo");
        // The movement row holds the names and the user in its own columns, so this reads them
        // without joining the product tables.
        EXPECT_EQ(valor("SELECT nombre_producto || '/' || variante_desc || '/' || empleado_usuario "
                        "FROM movimientos_inventario"),
                  "Refresco/Cola/ana");
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), caso.frase);
        EXPECT_EQ(contar("movimientos_inventario"), 0);
    }
    // Placed after the try block so that it runs for accepted and refused cases alike.
    EXPECT_EQ(stock(v), caso.stock_final);
}

// The accepted cases give 3 + 4 = 7 and 3 - 3 = 0, so an exit may empty the stock but not go below
// it: 5 against 3 is refused. The negative exit matters because subtracting -2 would raise the
// stock to 5.
INSTANTIATE_TEST_SUITE_P(
    Compras, MovimientoManual,
    ::testing::Values(CasoMovimiento{" entrada ", 4, "", 7}, CasoMovimiento{"SALIDA", 3, "", 0},
                      CasoMovimiento{"salida", 5, "Stock insuficiente. Disponible: 3, solicitado: 5", 3},
                      CasoMovimiento{"AJUSTE", 1, "Tipo de movimiento inválido.", 3},
                      CasoMovimiento{"ENTRADA", 0, "La cantidad debe ser mayor a cero.", 3},
                      CasoMovimiento{"SALIDA", -2, "La cantidad debe ser mayor a cero.", 3}),
    pruebas::NombrePor<&CasoMovimiento::tipo>{});

TEST_F(ComprasTest, MovimientoDeUnaPresentacionQueNoExiste)
{
    try {
        db().registrar_movimiento_inventario(999, "ENTRADA", 1);
        // `FAIL` returns from the test instead of throwing, so the handler below sees nothing but
        // exceptions from the call itself.
        FAIL();
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), "El producto no existe.");
    }
    EXPECT_EQ(contar("movimientos_inventario"), 0);
}

TEST_F(ComprasTest, ProductoDeUnaSolaFormaDejaLaPresentacionVaciaYElMotivoAusenteEsTextoVacio)
{
    const auto v = variante(producto("Flan"), std::nullopt, 0);
    db().registrar_movimiento_inventario(v, "ENTRADA", 2);
    EXPECT_EQ(valor("SELECT variante_desc IS NULL FROM movimientos_inventario"), "1");
    // In SQL, comparing NULL with '' yields NULL rather than 1, so this result tells an empty text
    // apart from a missing one.
    EXPECT_EQ(valor("SELECT motivo = '' FROM movimientos_inventario"), "1");
}

// A sale committed on another connection between the screen's read and the exit is not
// overwritten: the exit is a change relative to the stock at the moment of writing.
TEST_F(ComprasTest, SalidaNoPisaUnaVentaConcurrente)
{
    // The figures run 10 - 4 = 6 for the other connection's sale, then 6 - 5 = 1 for the exit.
    // Writing back a figure worked out from the earlier 10 would leave 5 and lose the sale.
    const auto v = variante(producto("Cerveza"), "Clara", 10);
    std::thread otro([&] {
        {
            // The inner block destroys the statement before the thread's connection is closed;
            // SQLite does not close a connection cleanly while a statement on it is still alive.
            SQLite::Statement st(db().conn(), "UPDATE variantes SET stock = stock - 4 WHERE id = ?");
            st.bind(1, v);
            st.exec();
        }
        db().cerrar_conexion_del_hilo();
    });
    // Joining here fixes the order: the sale is finished before the exit begins, so the result
    // does not depend on thread timing.
    otro.join();
    db().registrar_movimiento_inventario(v, "SALIDA", 5);
    EXPECT_EQ(stock(v), 1);
    try {
        db().registrar_movimiento_inventario(v, "SALIDA", 2);
        FAIL();
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), "Stock insuficiente. Disponible: 1, solicitado: 2");
    }
    EXPECT_EQ(stock(v), 1);
}

TEST_F(ComprasTest, ListarMovimientosPorFechaConAmbosExtremos)
{
    const auto v = variante(producto("Agua"), "Natural", 0);
    db().registrar_movimiento_inventario(v, "ENTRADA", 1, "uno");
    reloj().poner(QDateTime(QDate(2026, 3, 15), QTime(8, 0)));
    db().registrar_movimiento_inventario(v, "ENTRADA", 1, "dos");
    // The last second of the closing day must still fall within the range. Comparing the full
    // timestamp with the bare date "2026-03-16" would leave this movement out.
    reloj().poner(QDateTime(QDate(2026, 3, 16), QTime(23, 59, 59)));
    db().registrar_movimiento_inventario(v, "ENTRADA", 1, "tres");
    auto todos = db().listar_movimientos_inventario();
    ASSERT_EQ(todos.size(), 3u);
    EXPECT_EQ(todos[0].texto("motivo"), "tres");
    // Results come newest first, so the range holds "tres" and then "dos"; "uno", recorded on the
    // 14th, falls outside it.
    auto rango = db().listar_movimientos_inventario("2026-03-15", "2026-03-16");
    ASSERT_EQ(rango.size(), 2u);
    EXPECT_EQ(rango[1].texto("motivo"), "dos");
}

// ---- purchases ----

TEST_F(ComprasTest, CompraDeDosLineasDeUnProducto)
{
    const auto p = producto("Cerveza nacional", 9);
    const auto clara = variante(p, "Clara", 2);
    const auto oscura = variante(p, "Oscura", 0, 5, 14.0);
    const auto prov = proveedor("La Fuente");
    // The lines come to 6 × 10 = 60 and 4 × 12 = 48, which gives the total of 108. Stock grows
    // from 2 to 8 and from 0 to 4.
    const auto id = db().registrar_compra(
        prov,
        {{clara, p, "Cerveza nacional", "Clara", 6, 10}, {oscura, p, "Cerveza nacional", "Oscura", 4, 12}},
        "ana", "  pedido semanal ");
    EXPECT_EQ(stock(clara), 8);
    EXPECT_EQ(stock(oscura), 4);
    // Both lines belong to one product, and its cost ends at the second line's 12, neither the
    // first line's 10 nor the weighted 10.8. That line updates the product even though its
    // presentation has a cost of its own.
    EXPECT_EQ(valor("SELECT precio_costo FROM productos WHERE id = " + std::to_string(p)), "12.0");
    // A presentation with its own cost keeps it.
    EXPECT_EQ(valor("SELECT precio_costo FROM variantes WHERE id = " + std::to_string(oscura)), "14.0");

    auto [compra, lineas] = db().obtener_compra(id);
    ASSERT_TRUE(compra);
    EXPECT_DOUBLE_EQ(compra->real("total"), 108.0);
    EXPECT_EQ(compra->texto("notas"), "pedido semanal");
    EXPECT_EQ(compra->texto("nombre_proveedor"), "La Fuente");
    ASSERT_EQ(lineas.size(), 2u);
    EXPECT_DOUBLE_EQ(lineas[1].real("subtotal"), 48.0);
    // The screen's figures come from the same two functions.
    const std::vector<ArticuloCompra> carrito{{clara, p, "Cerveza nacional", "Clara", 6, 10},
                                              {oscura, p, "Cerveza nacional", "Oscura", 4, 12}};
    EXPECT_DOUBLE_EQ(subtotal_de_compra(carrito[1]), 48.0);
    EXPECT_DOUBLE_EQ(total_de_compra(carrito), compra->real("total"));

    // Each purchase line gets its own entry movement, even when the lines share a product, and
    // both carry the supplier and the purchase id in this text.
    const std::string motivo = "Compra a 'La Fuente' (folio #" + std::to_string(id) + ")";
    const auto movimientos = db().listar_movimientos_inventario();
    ASSERT_EQ(movimientos.size(), 2u);
    for (const auto& m : movimientos) {
        EXPECT_EQ(m.texto("tipo"), "ENTRADA");
        EXPECT_EQ(m.texto("motivo"), motivo);
    }
    EXPECT_EQ(contar("auditoria"), 0);
}

TEST_F(ComprasTest, CompraSinActualizarCostoYConCostoCero)
{
    const auto p = producto("Hielo", 7);
    const auto v = variante(p, std::nullopt, 0);
    // The last argument turns off the cost update, so the product keeps its 7 while the stock
    // still rises. A cost of 0 is accepted here; the refused case further down is a negative one.
    db().registrar_compra(proveedor("La Fuente"), {{v, p, "Hielo", std::nullopt, 3, 0}}, "ana", "", false);
    EXPECT_EQ(stock(v), 3);
    EXPECT_EQ(valor("SELECT precio_costo FROM productos"), "7.0");
}

// The product whose cost changes is the presentation's own, whatever the screen paired it with.
TEST_F(ComprasTest, CompraTomaElProductoDeLaPresentacion)
{
    const auto refresco = producto("Refresco", 11);
    const auto vino = producto("Vino", 95);
    const auto v = variante(refresco, "Cola", 0);
    // The line pairs a presentation of Refresco with the id and name of Vino. Cost and stored name
    // must both follow the presentation, so 13 goes to Refresco and Vino stays at 95.
    db().registrar_compra(proveedor("La Fuente"), {{v, vino, "Vino", std::nullopt, 1, 13}}, "ana");
    EXPECT_EQ(valor("SELECT precio_costo FROM productos WHERE id = " + std::to_string(vino)), "95.0");
    EXPECT_EQ(valor("SELECT precio_costo FROM productos WHERE id = " + std::to_string(refresco)), "13.0");
    EXPECT_EQ(valor("SELECT nombre_producto FROM compra_detalle"), "Refresco");
}

// `cantidad` and `costo` apply to the second line of the purchase alone; with `sin_lineas` set
// they go unused.
struct CasoCompra
{
    bool proveedor_activo;
    bool sin_lineas;
    std::int64_t cantidad;
    double costo;
    const char* frase;
};

class CompraRechazada : public ComprasTest, public ::testing::WithParamInterface<CasoCompra>
{
};

TEST_P(CompraRechazada, NoEscribeNada)
{
    const auto& caso = GetParam();
    const auto p = producto("Refresco");
    const auto v = variante(p, "Cola", 1);
    // An inactive supplier does exist as a row, yet it is refused with the same message as one
    // that does not exist.
    const auto prov = proveedor("El Roble", caso.proveedor_activo ? 1 : 0);
    std::vector<ArticuloCompra> lineas;
    if (!caso.sin_lineas) {
        // The first line is valid in every case, so a purchase that wrote lines before checking
        // all of them would leave a row behind or raise the stock from 1 to 3.
        lineas = {{v, p, "Refresco", "Cola", 2, 5}, {v, p, "Refresco", "Cola", caso.cantidad, caso.costo}};
    }
    try {
        db().registrar_compra(prov, lineas, "ana");
        FAIL();
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), caso.frase);
    }
    EXPECT_EQ(contar("compras"), 0);
    EXPECT_EQ(contar("compra_detalle"), 0);
    EXPECT_EQ(contar("movimientos_inventario"), 0);
    EXPECT_EQ(stock(v), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Compras, CompraRechazada,
    ::testing::Values(CasoCompra{false, false, 1, 1, "El proveedor seleccionado no existe."},
                      CasoCompra{true, true, 1, 1, "Agrega al menos un producto a la compra."},
                      CasoCompra{true, false, 0, 1, "La cantidad de 'Refresco' debe ser mayor a cero."},
                      CasoCompra{true, false, 2, -0.5, "El costo de 'Refresco' no puede ser negativo."}),
    pruebas::NombrePor<&CasoCompra::frase>{});

TEST_F(ComprasTest, CompraConUnaPresentacionInexistenteSeDeshaceEntera)
{
    const auto p = producto("Refresco");
    const auto v = variante(p, "Cola", 1);
    // The unknown presentation raises an integrity error, not a rule refusal. The valid first line
    // must be undone with it: stock back at 1 instead of 3, and the product cost at the helper's
    // default of 10 instead of 5.
    EXPECT_THROW(db().registrar_compra(
                     proveedor("La Fuente"),
                     {{v, p, "Refresco", "Cola", 2, 5}, {9999, p, "Fantasma", std::nullopt, 1, 1}}, "ana"),
                 ErrorDeIntegridad);
    EXPECT_EQ(contar("compras"), 0);
    EXPECT_EQ(contar("movimientos_inventario"), 0);
    EXPECT_EQ(stock(v), 1);
    EXPECT_EQ(valor("SELECT precio_costo FROM productos"), "10.0");
}

TEST_F(ComprasTest, ListarComprasPorProveedorYFecha)
{
    const auto p = producto("Refresco");
    const auto v = variante(p, "Cola", 1);
    const auto a = proveedor("A");
    const auto b = proveedor("B");
    db().registrar_compra(a, {{v, p, "Refresco", {}, 1, 1}}, "ana");
    reloj().poner(QDateTime(QDate(2026, 3, 20), QTime(9, 0)));
    db().registrar_compra(b, {{v, p, "Refresco", {}, 1, 1}}, "ana");
    // This purchase is registered at the same clock setting as the one before it, so the date
    // alone could not put id 3 at the front of the listing.
    db().registrar_compra(a, {{v, p, "Refresco", {}, 1, 1}}, "ana");
    EXPECT_EQ(db().listar_compras().front().entero("id"), 3);
    EXPECT_EQ(db().listar_compras(std::nullopt, std::nullopt, a).size(), 2u);
    EXPECT_EQ(db().listar_compras("2026-03-14", "2026-03-14").size(), 1u);
}

// ---- shopping lists ----

TEST_F(ComprasTest, EditarUnaListaReemplazaSusArticulosYConservaFechaYMarca)
{
    const auto prov = proveedor("El Surco");
    const auto id = db().guardar_lista_compra("  Semana ",
                                              {{std::nullopt, "Limón", std::nullopt, 3, 2.5},
                                               {std::nullopt, "Cebolla", std::nullopt, 1, std::nullopt}},
                                              prov, "", "ana");
    EXPECT_EQ(valor("SELECT nombre || '|' || nombre_proveedor || '|' || (notas IS NULL) FROM listas_compra"),
              "Semana|El Surco|1");
    // The list is marked and the clock moved before the edit, so a save that reset the mark or
    // stamped a new date would show up below.
    db().marcar_lista_comprada(id);
    reloj().poner(QDateTime(QDate(2026, 3, 18), QTime(10, 0)));
    // Passing an existing id turns the save into an edit that returns that same id. The supplier
    // is cleared by `nullopt`, and the original author stays "ana" although "luis" saves the
    // change.
    EXPECT_EQ(db().guardar_lista_compra("Semana 2", {{std::nullopt, "Tomate", "Saladet", 4, 3.0}},
                                        std::nullopt, " ver precio ", "luis", id),
              id);
    auto [lista, articulos] = db().obtener_lista_compra(id);
    ASSERT_TRUE(lista);
    EXPECT_EQ(lista->texto("fecha"), "2026-03-14 13:30:00");
    EXPECT_EQ(lista->entero("comprada"), 1);
    // List notes keep their surrounding spaces, unlike purchase notes, which are trimmed; an empty
    // note was stored as NULL.
    EXPECT_EQ(lista->texto("notas"), " ver precio ");
    EXPECT_EQ(lista->texto("empleado_usuario"), "ana");
    EXPECT_TRUE(lista->es_nulo("proveedor_id"));
    ASSERT_EQ(articulos.size(), 1u);
    EXPECT_EQ(articulos[0].texto("nombre_producto"), "Tomate");
    // Counting the whole table shows that the two earlier items were removed and not merely
    // detached from the list.
    EXPECT_EQ(contar("lista_compra_detalle"), 1);
    EXPECT_EQ(contar("movimientos_inventario"), 0);
}

struct CasoLista
{
    const char* nombre;
    // How many copies of the same item the list receives; 0 builds the empty list.
    int articulos;
    const char* producto;
    std::int64_t cantidad;
    const char* frase;
};

class ListaRechazada : public ComprasTest, public ::testing::WithParamInterface<CasoLista>
{
};

TEST_P(ListaRechazada, NoGuardaNada)
{
    const auto& caso = GetParam();
    std::vector<ArticuloListaCompra> items;
    for (int i = 0; i < caso.articulos; ++i) {
        items.push_back({std::nullopt, caso.producto, std::nullopt, caso.cantidad, std::nullopt});
    }
    try {
        db().guardar_lista_compra(caso.nombre, items, std::nullopt, std::nullopt, "ana");
        FAIL();
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), caso.frase);
    }
    EXPECT_EQ(contar("listas_compra"), 0);
}

// A name made only of spaces counts as missing. In the last case the product name is empty, so the
// message shows '?' in its place.
INSTANTIATE_TEST_SUITE_P(
    Compras, ListaRechazada,
    ::testing::Values(
        CasoLista{"  ", 1, "Limón", 1, "La lista necesita un nombre para poder encontrarla después."},
        CasoLista{"Semana", 0, "Limón", 1, "La lista está vacía: agrégale al menos un producto."},
        CasoLista{"Semana", 1, "Limón", 0, "La cantidad de 'Limón' debe ser mayor a cero."},
        CasoLista{"Semana", 1, "", -1, "La cantidad de '?' debe ser mayor a cero."}),
    pruebas::NombrePor<&CasoLista::frase>{});

TEST_F(ComprasTest, ListaQueYaNoExiste)
{
    const std::vector<ArticuloListaCompra> items{{std::nullopt, "Limón", std::nullopt, 1, std::nullopt}};
    // Editing, deleting and marking must all answer an unknown id with the same message, and an
    // edit must not fall back to creating a new list.
    for (int caso = 0; caso < 3; ++caso) {
        try {
            if (caso == 0) {
                db().guardar_lista_compra("Semana", items, std::nullopt, std::nullopt, "ana", 42);
            } else if (caso == 1) {
                db().eliminar_lista_compra(42, "ana");
            } else {
                db().marcar_lista_comprada(42);
            }
            FAIL() << caso;
        } catch (const ErrorDeRegla& e) {
            EXPECT_STREQ(e.what(), "Esa lista ya no existe.");
        }
    }
    // Neither count can be negative, so a sum of 0 proves both tables empty: the refused deletion
    // left no audit entry.
    EXPECT_EQ(contar("listas_compra") + contar("auditoria"), 0);
}

TEST_F(ComprasTest, ListasPendientesPrimeroYTotales)
{
    const auto vieja = db().guardar_lista_compra("Vieja", {{std::nullopt, "A", std::nullopt, 2, 1.5}},
                                                 std::nullopt, std::nullopt, "ana");
    reloj().avanzar_segundos(60);
    const auto nueva = db().guardar_lista_compra(
        "Nueva",
        {{std::nullopt, "B", std::nullopt, 3, 2.0}, {std::nullopt, "C", std::nullopt, 1, std::nullopt}},
        std::nullopt, std::nullopt, "ana");
    db().marcar_lista_comprada(nueva);
    auto listas = db().listar_listas_compra();
    ASSERT_EQ(listas.size(), 2u);
    // The pending list comes first although it is the older one, so the bought mark weighs more
    // than the date.
    EXPECT_EQ(listas[0].entero("id"), vieja);
    // Lines are counted, not units: two here, although the quantities add up to 4. The item
    // without a price adds nothing to the estimate, which stays at 3 × 2.0 = 6.0.
    EXPECT_EQ(listas[1].entero("renglones"), 2);
    EXPECT_DOUBLE_EQ(listas[1].real("total_estimado"), 6.0);
    EXPECT_EQ(listas[1].texto("fecha_comprada"), "2026-03-14 13:31:00");
    EXPECT_EQ(db().listar_listas_compra(false).size(), 1u);
    db().marcar_lista_comprada(nueva, false);
    EXPECT_EQ(valor("SELECT fecha_comprada IS NULL FROM listas_compra WHERE id = " + std::to_string(nueva)),
              "1");
}

TEST_F(ComprasTest, EliminarUnaListaDejaSuAuditoria)
{
    const auto id = db().guardar_lista_compra("Semana", {{std::nullopt, "A", std::nullopt, 2, 1.5}},
                                              std::nullopt, std::nullopt, "ana");
    db().eliminar_lista_compra(id, "luis");
    EXPECT_EQ(contar("listas_compra") + contar("lista_compra_detalle"), 0);
    // The list's name is kept in the audit text because its row is gone by then, and the user
    // recorded is the one who deleted it, not the one who created it.
    EXPECT_EQ(valor("SELECT accion || '|' || entidad || '|' || entidad_id || '|' || empleado_usuario || '|' "
                    "|| detalle "
                    "FROM auditoria"),
              "ELIMINAR_LISTA_COMPRA|listas_compra|" + std::to_string(id) +
                  "|luis|Se eliminó la lista de compra 'Semana'.");
}

TEST_F(ComprasTest, SugerenciaDesdeElStockBajo)
{
    // Stock at or below the minimum qualifies: 0 of 5, 5 of 5 and 2 of 3 enter, while 6 of 5 stays
    // out.
    const auto refresco = producto("Refresco", 11);
    const auto cero = variante(refresco, "Cola", 0, 5);
    const auto justo = variante(refresco, "  Manzana ", 5, 5, 9.0);
    const auto regalo = variante(refresco, "Muestra", 2, 3, 0.0);
    variante(refresco, "Naranja", 6, 5);
    variante(producto("Platillo", 20, 0), std::nullopt, 0, 5); // alerts off
    const auto apagado = producto("Viejo");
    variante(apagado, std::nullopt, 0, 5);
    // This product has alerts on and no stock, so being inactive is the one thing that keeps it
    // out.
    db().conn().exec("UPDATE productos SET activo = 0 WHERE id = " + std::to_string(apagado));

    auto s = db().sugerencia_lista_compra();
    // An assertion that stops the test, since the indexes below need three entries. They arrive
    // with stocks 0, 2 and 5.
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1].variante_id, regalo);
    EXPECT_EQ(s[1].costo_estimado, 0.0); // a stored 0 is the presentation's own cost
    // With the middle entry removed, the presentation that sits exactly at its minimum moves to
    // index 1.
    s.erase(s.begin() + 1);
    EXPECT_EQ(s[0].variante_id, cero);
    // The quantity fills the gap up to the minimum, 5 - 0 = 5. At the minimum the gap is 5 - 5 =
    // 0, yet 1 is still suggested.
    EXPECT_EQ(s[0].cantidad, 5);
    // This presentation has no cost of its own, so the estimate takes the product's 11; the other
    // one uses its own 9.
    EXPECT_EQ(s[0].costo_estimado, 11.0);
    EXPECT_EQ(s[0].variante_desc, "Cola");
    EXPECT_EQ(s[1].variante_id, justo);
    EXPECT_EQ(s[1].cantidad, 1);
    EXPECT_EQ(s[1].costo_estimado, 9.0);
    EXPECT_EQ(s[1].variante_desc, "Manzana");
    EXPECT_EQ(s[1].stock_minimo, 5);
    EXPECT_EQ(contar("listas_compra"), 0);
}

} // namespace
} // namespace velmora::pruebas
