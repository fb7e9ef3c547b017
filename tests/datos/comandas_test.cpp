// Orders and their lines: numbering, opening on groups, diners, cancelling, bills sent to
// the cash desk, copied prices, confirming and line states.
#include "datos/auditoria.h"
#include "piso_prueba.h"

using namespace velmora;
using velmora::pruebas::frase_de;
using velmora::pruebas::PisoTest;

namespace {

// Shared scene for the tests of orders: two stations with one dish each and two tables for four.
// Tests that do not set the clock expect 2026-03-14 13:30:00 from the base fixture.
class Comandas : public PisoTest
{
  protected:
    void SetUp() override
    {
        PisoTest::SetUp();
        cocina = area("Cocina");
        bar = area("Bar");
        // The numbers are price and cost: tacos sell at 50 and cost 20. Tests below count on them
        // as the fallback when a presentation has no price of its own.
        tacos = producto("Tacos", 50, 20, cocina);
        refresco = producto("Refresco", 25, 8, bar);
        m1 = mesa("1", 4);
        m2 = mesa("2", 4);
    }

    // Marks a line as charged by a sale, as charging an account does.
    void cobrar_linea(std::int64_t linea)
    {
        // Each call makes its own sale and writes nothing but the line's venta_id. The order keeps
        // its state, which lets a test have an open order that is partly charged.
        const auto venta =
            insertar("INSERT INTO ventas (fecha, total, costo_total) VALUES ('2026-03-14', 1, 0)");
        db().conn().exec("UPDATE comanda_lineas SET venta_id = " + std::to_string(venta) +
                         " WHERE id = " + std::to_string(linea));
    }

    std::int64_t cocina = 0, bar = 0, tacos = 0, refresco = 0, m1 = 0, m2 = 0;
};

} // namespace

// Numbers count up within a service day, shared by tables and takeaway, and start again the next
// day.
TEST_F(Comandas, NumeroDelDiaEmpiezaEnUnoYLaCanceladaLoGasta)
{
    // The clock stands one minute before midnight, so the order still belongs to 13 March and
    // follows number 57, placed by hand: 58.
    poner_hora(23, 59, 0, QDate(2026, 3, 13));
    insertar("INSERT INTO comandas (numero_orden, fecha_servicio, abierta_en, estado, tipo) "
             "VALUES (57, '2026-03-13', '2026-03-13 22:00:00', 'Cobrada', 'Para llevar')");
    const auto noche = db().abrir_pedido_para_llevar("Ana");
    EXPECT_EQ(noche.entero("numero_orden"), 58);
    EXPECT_EQ(noche.texto("fecha_servicio"), "2026-03-13");

    // Without a date the clock goes to 14 March, where no order exists yet, so numbering starts at
    // 1. The cancelled order keeps its number and the next one gets 2.
    poner_hora(9, 0);
    const auto primera = db().abrir_comanda(m1);
    EXPECT_EQ(primera.entero("numero_orden"), 1);
    db().cancelar_comanda(primera.entero("id"));
    const auto segunda = db().abrir_pedido_para_llevar("  ");
    EXPECT_EQ(segunda.entero("numero_orden"), 2);
    // A name of only blanks is stored as null. With no table there is no seat limit either, which
    // shows as a capacity of 0 and not as an error.
    EXPECT_TRUE(segunda.es_nulo("cliente"));
    EXPECT_EQ(segunda.entero("comensales"), 1);
    EXPECT_TRUE(segunda.es_nulo("mesa_id"));
    EXPECT_EQ(db().cupo_de_comanda(segunda.entero("id")), 0);
}

TEST_F(Comandas, AbrirDosVecesDevuelveLaMismaSinTocarla)
{
    // Names are trimmed and a fractional number of diners is cut, not rounded: 2.9 gives 2.
    const auto k = db().abrir_comanda(m1, std::string("  Luis "), std::nullopt, 2.9, std::nullopt);
    EXPECT_EQ(k.texto("mesero"), "Luis");
    EXPECT_EQ(k.entero("comensales"), 2);
    EXPECT_EQ(k.texto("estado"), "Abierta");
    EXPECT_EQ(k.texto("tipo"), "Mesa");
    EXPECT_EQ(k.texto("mesa_numero"), "1");
    // Opening a table that already has an open order returns that order. The new waiter and the 3
    // diners are ignored, so a second device cannot overwrite what the first one recorded.
    const auto otra = db().abrir_comanda(m1, std::string("Pedro"), std::nullopt, 3.0, std::int64_t{7});
    EXPECT_EQ(otra.entero("id"), k.entero("id"));
    EXPECT_EQ(otra.texto("mesero"), "Luis");
    EXPECT_EQ(otra.entero("comensales"), 2);
    EXPECT_EQ(contar("comandas"), 1);
}

// On opening, zero diners and no number at all both mean unknown. Changing the number later treats
// zero differently and stores 1.
TEST_F(Comandas, ComensalesCeroOVacioGuardaNulo)
{
    EXPECT_TRUE(db().abrir_comanda(m1, std::nullopt, std::nullopt, 0.0).es_nulo("comensales"));
    EXPECT_TRUE(db().abrir_comanda(m2).es_nulo("comensales"));
}

TEST_F(Comandas, UnaMesaJuntadaAbreEnLaPrincipalYLasFrasesNombranLaTocada)
{
    // The first table becomes the main one. An order opened from the second is stored under the
    // first, so either table leads to the same order.
    db().juntar_mesas(m1, m2);
    const auto k = db().abrir_comanda(m2);
    EXPECT_EQ(k.entero("mesa_id"), m1);
    EXPECT_EQ(db().abrir_comanda(m1).entero("id"), k.entero("id"));
    // Two tables for four seat 6 once joined, two fewer than their sum.
    EXPECT_EQ(db().cupo_de_comanda(k.entero("id")), 6);

    const auto m3 = mesa("3", 2);
    // frase_de runs the call and returns the message of the error it raises, or an empty text when
    // it succeeds. Each refusal names the table that was touched, and the final count shows that
    // none of them left an order behind.
    EXPECT_EQ(frase_de([&] { db().abrir_comanda(m3, std::nullopt, std::nullopt, 3.0); }),
              "En la mesa 3 caben 2 personas. Para un grupo más grande, júntala con otra desde el croquis.");
    db().editar_mesa(m3, CambiosMesa{.activa = false});
    EXPECT_EQ(frase_de([&] { db().abrir_comanda(m3); }), "La mesa 3 está dada de baja.");
    EXPECT_EQ(frase_de([&] { db().abrir_comanda(999); }), "Esa mesa no existe.");
    EXPECT_EQ(contar("comandas"), 1);
}

TEST_F(Comandas, CambiarComensales)
{
    const auto k = db().abrir_comanda(m1).entero("id");
    // The value returned is the one stored, after the lower limit of 1 and the cut to a whole
    // number.
    EXPECT_EQ(db().cambiar_comensales(k, 0.0), 1);
    EXPECT_EQ(frase_de([&] { db().cambiar_comensales(k, 5.0); }),
              "En esta mesa caben 4 personas. Para un grupo más grande, júntala con otra desde el croquis.");
    // A cancelled line does not hold its diner's place: person 4 has just this one, so going down
    // to 3 is accepted.
    const auto cancelada = db().agregar_linea(k, tacos, 1, std::nullopt, std::nullopt, 4);
    db().cambiar_estado_linea(cancelada, "Cancelada");
    EXPECT_EQ(db().cambiar_comensales(k, 3.7), 3);
    EXPECT_EQ(db().comensales_de_comanda(k), 3);

    // A line can be added for person 4 although the order says 3 diners. Being charged does not
    // release the place, so the order cannot be set to 3 again.
    const auto cobrada = db().agregar_linea(k, tacos, 1, std::nullopt, std::nullopt, 4);
    cobrar_linea(cobrada);
    EXPECT_EQ(frase_de([&] { db().cambiar_comensales(k, 3.0); }),
              "La persona 4 ya tiene platillos pedidos. Muévelos a otra persona antes de quitarla.");
    // The answer is the larger of the stored number and the highest person with a live line: 4
    // here, while the column below still says 3. An unknown order answers 1.
    EXPECT_EQ(db().comensales_de_comanda(k), 4);
    EXPECT_EQ(valor("SELECT comensales FROM comandas WHERE id = " + std::to_string(k)), "3");
    EXPECT_EQ(db().comensales_de_comanda(999), 1);
}

// Price, cost, station and notes are fixed on the line when it is added, so later changes to the
// menu do not alter an open bill.
TEST_F(Comandas, LaLineaCopiaPrecioCostoYEstacion)
{
    const auto k = db().abrir_comanda(m1).entero("id");
    // "Grande" brings its own price and cost, 35 and 12. "Chica" has no price, so its line must
    // take the 25 and 8 of the product.
    const auto grande = variante(refresco, "Grande", 35.0, 12.0);
    const auto chica = variante(refresco, "Chica", std::nullopt);
    const auto l1 = db().agregar_linea(k, refresco, 2, grande, std::string("  sin hielo "), 2);
    const auto l2 = db().agregar_linea(k, refresco, 1, chica, std::string("   "));
    // A price passed by the caller beats the menu: 40 instead of 50.
    const auto l3 = db().agregar_linea(k, tacos, 3, std::nullopt, std::nullopt, 1, 40.0, "Sin confirmar");
    // Every product now costs 99, so a line that read the current price instead of its copy would
    // show it below.
    db().conn().exec("UPDATE productos SET precio_venta = 99");

    const auto lineas = db().listar_lineas(k);
    ASSERT_EQ(lineas.size(), 3u);
    EXPECT_EQ(lineas[0].entero("id"), l1);
    EXPECT_DOUBLE_EQ(lineas[0].real("precio_unitario"), 35.0);
    EXPECT_DOUBLE_EQ(lineas[0].real("costo_unitario"), 12.0);
    EXPECT_EQ(lineas[0].texto("notas"), "sin hielo");
    EXPECT_EQ(lineas[0].entero("area_id"), bar);
    EXPECT_EQ(lineas[0].texto("area_nombre"), "Bar");
    EXPECT_EQ(lineas[0].texto("presentacion"), "Grande");
    EXPECT_EQ(lineas[0].texto("producto_nombre"), "Refresco");
    EXPECT_EQ(lineas[0].entero("cuenta_num"), 2);
    EXPECT_EQ(lineas[0].texto("pedida_en"), "2026-03-14 13:30:00");
    EXPECT_EQ(lineas[1].entero("id"), l2);
    EXPECT_DOUBLE_EQ(lineas[1].real("precio_unitario"), 25.0);
    EXPECT_DOUBLE_EQ(lineas[1].real("costo_unitario"), 8.0);
    EXPECT_TRUE(lineas[1].es_nulo("notas"));
    EXPECT_EQ(lineas[2].entero("id"), l3);
    EXPECT_DOUBLE_EQ(lineas[2].real("precio_unitario"), 40.0);
    EXPECT_EQ(lineas[2].texto("estado"), "Sin confirmar");
    // The second argument narrows the list to one person, and just the first line was ordered for
    // person 2.
    EXPECT_EQ(db().listar_lineas(k, std::int64_t{2}).size(), 1u);
}

// One refused line: the arguments to try and the exact sentence expected.
struct CasoLinea
{
    const char* nombre;
    std::int64_t cantidad;
    std::int64_t cuenta;
    const char* estado;
    int producto; // 0 tacos, 1 switched off, 2 missing
    // When true, the line asks for tacos with a presentation that belongs to the soft drink.
    bool variante_ajena;
    const char* frase;
};

class LineaRechazada : public Comandas, public ::testing::WithParamInterface<CasoLinea>
{
};

// Each case must fail with its sentence and leave the table of lines empty, so the checks have to
// run before the insert or undo it.
TEST_P(LineaRechazada, NoEscribeNada)
{
    const auto& caso = GetParam();
    const auto k = db().abrir_comanda(m1).entero("id");
    // The last argument switches the dish off. The test expects the same sentence for it as for
    // the unknown id 999, so the caller is not told which of the two happened.
    const auto apagado = producto("Viejo", 10, 0, cocina, false);
    const auto ajena = variante(refresco, "Lata", 20.0);
    const std::int64_t prod = caso.producto == 0 ? tacos : caso.producto == 1 ? apagado : 999;
    EXPECT_EQ(frase_de([&] {
                  db().agregar_linea(k, prod, caso.cantidad,
                                     caso.variante_ajena ? std::optional<std::int64_t>(ajena) : std::nullopt,
                                     std::nullopt, caso.cuenta, std::nullopt, caso.estado);
              }),
              caso.frase);
    EXPECT_EQ(contar("comanda_lineas"), 0);
}

// A new line may start as "Pedido" or "Sin confirmar", but not as "Listo". The lambda turns nombre
// into the name of the test, so it has to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Comandas, LineaRechazada,
    ::testing::Values(
        CasoLinea{"cero", 0, 1, "Pedido", 0, false, "La cantidad debe ser mayor que cero."},
        CasoLinea{"negativa", -2, 1, "Pedido", 0, false, "La cantidad debe ser mayor que cero."},
        CasoLinea{"persona_cero", 1, 0, "Pedido", 0, false, "El número de cuenta debe ser 1 o más."},
        CasoLinea{"estado_listo", 1, 1, "Listo", 0, false, "Estado inválido: 'Listo'"},
        CasoLinea{"apagado", 1, 1, "Pedido", 1, false, "Ese platillo no existe o está dado de baja."},
        CasoLinea{"no_existe", 1, 1, "Pedido", 2, false, "Ese platillo no existe o está dado de baja."},
        CasoLinea{"variante_ajena", 1, 1, "Pedido", 0, true, "Esa presentación no es de ese platillo."}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// A cancelled order is closed and takes no more lines. An unknown order gets a different sentence.
TEST_F(Comandas, AgregarAUnaComandaCerradaOInexistente)
{
    const auto k = db().abrir_comanda(m1).entero("id");
    db().cancelar_comanda(k);
    EXPECT_EQ(frase_de([&] { db().agregar_linea(k, tacos, 1); }),
              "No se puede agregar a una comanda que ya se cerró.");
    EXPECT_EQ(frase_de([&] { db().agregar_linea(999, tacos, 1); }), "Esa comanda no existe.");
    EXPECT_EQ(contar("comanda_lineas"), 0);
}

TEST_F(Comandas, ConfirmarReiniciaLaHoraYDevuelveSoloLasQueMando)
{
    const auto k = db().abrir_comanda(m1).entero("id");
    // With nothing waiting, confirming returns an empty list and leaves no audit entry.
    EXPECT_TRUE(db().confirmar_comanda(k).empty());
    EXPECT_EQ(auditorias(accion::CONFIRMAR_ORDEN), 0);

    poner_hora(20, 0);
    const auto a =
        db().agregar_linea(k, tacos, 2, std::nullopt, std::nullopt, 1, std::nullopt, "Sin confirmar");
    const auto ya = db().agregar_linea(k, refresco, 1);
    const auto b =
        db().agregar_linea(k, refresco, 1, std::nullopt, std::nullopt, 1, std::nullopt, "Sin confirmar");
    // Two counts that are easy to mix up: the lines waiting are 2, the dishes waiting are 2 + 1 =
    // 3. The drink added without a state is already ordered and is in neither.
    EXPECT_EQ(db().lineas_sin_confirmar(k).size(), 2u);
    EXPECT_EQ(db().platillos_sin_confirmar(k), 3);
    poner_hora(20, 10);
    // The ids returned are just the lines this call sent, so a caller can print those and not
    // repeat ya. Their order time moves to 20:10, when the kitchen gets them, while ya keeps
    // 20:00.
    EXPECT_EQ(db().confirmar_comanda(k, std::string("caja")), (std::vector<std::int64_t>{a, b}));
    EXPECT_EQ(valor("SELECT pedida_en FROM comanda_lineas WHERE id = " + std::to_string(a)),
              "2026-03-14 20:10:00");
    EXPECT_EQ(valor("SELECT pedida_en FROM comanda_lineas WHERE id = " + std::to_string(ya)),
              "2026-03-14 20:00:00");
    // The audit text counts lines, so it says 2 although three dishes were sent.
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'Confirmar orden'"),
              "2 platillo(s) mandados a preparar");
    EXPECT_EQ(valor("SELECT entidad FROM auditoria WHERE accion = 'Confirmar orden'"), "comandas");
    // The first call left nothing to confirm, so a repeated one sends nothing and adds no audit
    // entry.
    EXPECT_TRUE(db().confirmar_comanda(k).empty());
    EXPECT_EQ(auditorias(accion::CONFIRMAR_ORDEN), 1);
    EXPECT_EQ(db().platillos_sin_confirmar(k), 0);
}

// The times record when a line first reached a state; setting the same state again at 14:05 must
// not move the 14:00 stamp.
TEST_F(Comandas, SellosDeListaYEntregadaSoloLaPrimeraVez)
{
    const auto k = db().abrir_comanda(m1).entero("id");
    const auto l = db().agregar_linea(k, tacos, 1);
    poner_hora(14, 0);
    db().cambiar_estado_linea(l, "Listo");
    poner_hora(14, 5);
    db().cambiar_estado_linea(l, "Listo");
    EXPECT_EQ(valor("SELECT lista_en FROM comanda_lineas WHERE id = " + std::to_string(l)),
              "2026-03-14 14:00:00");

    // A line that goes straight to delivered was never marked ready, so its ready time stays empty
    // and is not filled in from the delivery.
    const auto directa = db().agregar_linea(k, tacos, 1);
    db().cambiar_estado_linea(directa, "Entregado");
    EXPECT_EQ(valor("SELECT lista_en FROM comanda_lineas WHERE id = " + std::to_string(directa)), "");
    EXPECT_EQ(valor("SELECT entregada_en FROM comanda_lineas WHERE id = " + std::to_string(directa)),
              "2026-03-14 14:05:00");
    EXPECT_EQ(frase_de([&] { db().cambiar_estado_linea(l, "Servido"); }), "Estado inválido: 'Servido'");
    EXPECT_EQ(frase_de([&] { db().cambiar_estado_linea(999, "Listo"); }), "Esa línea no existe.");
}

// A line still in "Pedido" can be cancelled by a waiter alone; once the kitchen has started it,
// the user and password of an administrator are needed as well.
TEST_F(Comandas, CancelarUnaLineaEmpezadaPideAdministrador)
{
    empleado("admin", "secreta", true);
    empleado("mesero1", "clave", false);
    const auto k = db().abrir_comanda(m1).entero("id");
    const auto pedida = db().agregar_linea(k, tacos, 1);
    db().cambiar_estado_linea(pedida, "Cancelada", std::string("mesero1"));
    EXPECT_EQ(valor("SELECT empleado_usuario FROM auditoria WHERE accion = 'CANCELAR_LINEA'"), "mesero1");

    const auto lista = db().agregar_linea(k, tacos, 3);
    db().cambiar_estado_linea(lista, "Listo");
    // Three refusals follow: no credentials, a correct login that is not an administrator's, and
    // an administrator with a wrong password. The last two give the same sentence, so the answer
    // does not reveal which part failed. The line stays "Listo" after all three.
    EXPECT_EQ(frase_de([&] { db().cambiar_estado_linea(lista, "Cancelada", std::string("mesero1")); }),
              "La cocina ya empezó ese platillo: solo un administrador puede quitarlo de la cuenta.");
    EXPECT_EQ(frase_de([&] {
                  db().cambiar_estado_linea(lista, "Cancelada", std::string("mesero1"),
                                            std::string("mesero1"), std::string("clave"));
              }),
              "Usuario o contraseña de administrador incorrectos.");
    EXPECT_EQ(frase_de([&] {
                  db().cambiar_estado_linea(lista, "Cancelada", std::string("mesero1"), std::string("admin"),
                                            std::string("otra"));
              }),
              "Usuario o contraseña de administrador incorrectos.");
    EXPECT_EQ(valor("SELECT estado FROM comanda_lineas WHERE id = " + std::to_string(lista)), "Listo");

    db().cambiar_estado_linea(lista, "Cancelada", std::string("mesero1"), std::string("admin"),
                              std::string("secreta"));
    EXPECT_EQ(valor("SELECT estado FROM comanda_lineas WHERE id = " + std::to_string(lista)), "Cancelada");
    // The newest entry is read first, so this is the authorised cancellation. It names both the
    // waiter who asked and the administrator who allowed it.
    EXPECT_EQ(
        valor("SELECT empleado_usuario FROM auditoria WHERE accion = 'CANCELAR_LINEA' ORDER BY id DESC"),
        "mesero1 (autorizó admin)");
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'CANCELAR_LINEA' ORDER BY id DESC"),
              "Comanda #" + std::to_string(k) + ", 3 x platillo #" + std::to_string(tacos));
    // One entry for the plain cancellation and one for the authorised one; the three refusals add
    // none.
    EXPECT_EQ(auditorias(accion::CANCELAR_LINEA), 2);
}

// A single line can be read in any of the states tried here, cancelled included, so a caller can
// still say what was removed. An unknown id gives an empty optional.
TEST_F(Comandas, ObtenerLineaDaEstadoCantidadYNombreConLasCanceladas)
{
    const auto k = db().abrir_comanda(m1).entero("id");
    const auto l = db().agregar_linea(k, tacos, 2, std::nullopt, std::string("sin cebolla"), 1, std::nullopt,
                                      "Sin confirmar");
    auto leida = db().obtener_linea(l);
    ASSERT_TRUE(leida);
    EXPECT_EQ(leida->texto("estado"), "Sin confirmar");
    EXPECT_EQ(leida->entero("cantidad"), 2);
    EXPECT_EQ(leida->texto("producto_nombre"), "Tacos");
    EXPECT_EQ(leida->texto("notas"), "sin cebolla");
    db().cambiar_estado_linea(l, "Cancelada");
    leida = db().obtener_linea(l);
    ASSERT_TRUE(leida);
    EXPECT_EQ(leida->texto("estado"), "Cancelada");
    EXPECT_FALSE(db().obtener_linea(l + 1000));
}

TEST_F(Comandas, UnaLineaCobradaNoSeCancelaPeroSigueSuCamino)
{
    const auto k = db().abrir_comanda(m1).entero("id");
    const auto l = db().agregar_linea(k, tacos, 1);
    // Charging blocks cancelling, since the money is already in a sale, but the kitchen can go on:
    // moving to "En preparación" still works.
    cobrar_linea(l);
    EXPECT_EQ(frase_de([&] { db().cambiar_estado_linea(l, "Cancelada"); }),
              "Esa línea ya se cobró: no se puede cancelar. Si hay que devolver el dinero, hazlo desde "
              "Devolución.");
    db().cambiar_estado_linea(l, "En preparación");
    EXPECT_EQ(valor("SELECT estado FROM comanda_lineas WHERE id = " + std::to_string(l)), "En preparación");
    EXPECT_EQ(auditorias(accion::CANCELAR_LINEA), 0);
}

TEST_F(Comandas, CancelarLaComanda)
{
    EXPECT_EQ(frase_de([&] { db().cancelar_comanda(999); }), "Esa comanda no existe.");
    const auto k = db().abrir_comanda(m1).entero("id");
    const auto l = db().agregar_linea(k, tacos, 1);
    const auto en_cocina = db().agregar_linea(k, tacos, 1);
    // One line is untouched and one has been started. The started one alone stops the whole
    // cancellation, and the sentence counts just that one.
    db().cambiar_estado_linea(en_cocina, "En preparación");
    EXPECT_EQ(
        frase_de([&] { db().cancelar_comanda(k); }),
        "No se puede cancelar: 1 platillo(s) ya se están preparando o se entregaron. Cóbrala o cancela las "
        "líneas una por una.");
    // Cancelling the started line without an administrator fails too, so an order cannot be
    // emptied that way.
    EXPECT_NE(frase_de([&] { db().cambiar_estado_linea(en_cocina, "Cancelada"); }), "");
    EXPECT_EQ(valor("SELECT estado FROM comanda_lineas WHERE id = " + std::to_string(en_cocina)),
              "En preparación");

    // A dish a person already paid for, not yet started: the order is not cancelled whole.
    const auto pagada = db().agregar_linea(k, refresco, 1);
    cobrar_linea(pagada);
    // The started line goes back to "Pedido" directly in the database, leaving the charged drink
    // as the single reason to refuse.
    db().conn().exec("UPDATE comanda_lineas SET estado = 'Pedido' WHERE id = " + std::to_string(en_cocina));
    EXPECT_EQ(
        frase_de([&] { db().cancelar_comanda(k, std::string("caja")); }),
        "No se puede cancelar: 1 platillo(s) ya se cobraron. Cancela una por una las líneas que faltan por "
        "cobrar.");
    EXPECT_EQ(valor("SELECT estado FROM comandas WHERE id = " + std::to_string(k)), "Abierta");
    // The refusal is all or nothing: the lines that could have been cancelled are left as they
    // were.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM comanda_lineas WHERE estado = 'Cancelada'"), "0");
    EXPECT_EQ(auditorias(accion::CANCELAR_COMANDA), 0);

    // With the charge removed nothing stands in the way, and cancelling the order takes its lines
    // with it and stamps the closing time.
    db().conn().exec("UPDATE comanda_lineas SET venta_id = NULL WHERE id = " + std::to_string(pagada));
    db().cancelar_comanda(k, std::string("caja"));
    EXPECT_EQ(valor("SELECT estado FROM comandas WHERE id = " + std::to_string(k)), "Cancelada");
    EXPECT_EQ(valor("SELECT cerrada_en FROM comandas WHERE id = " + std::to_string(k)),
              "2026-03-14 13:30:00");
    EXPECT_EQ(valor("SELECT estado FROM comanda_lineas WHERE id = " + std::to_string(l)), "Cancelada");
    EXPECT_EQ(valor("SELECT estado FROM comanda_lineas WHERE id = " + std::to_string(pagada)), "Cancelada");
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'CANCELAR_COMANDA'"), "Mesa 1, orden 1");
    EXPECT_EQ(frase_de([&] { db().cancelar_comanda(k); }), "La comanda ya está cancelada.");
    // The table is free again.
    EXPECT_NE(db().abrir_comanda(m1).entero("id"), k);
}

// A bill can be sent to the cash desk for one person or for the whole order; each request looks
// just at the lines it covers.
TEST_F(Comandas, PedirCobroPorPersona)
{
    const auto k = db().abrir_comanda(m1).entero("id");
    const auto p1 = db().agregar_linea(k, tacos, 1, std::nullopt, std::nullopt, 1);
    const auto p2 = db().agregar_linea(k, refresco, 2, std::nullopt, std::nullopt, 2);
    // Person 2 has everything on the table while the tacos of person 1 are still pending. That
    // blocks the whole order but not the bill of person 2.
    db().cambiar_estado_linea(p2, "Entregado");
    EXPECT_EQ(frase_de([&] { db().pedir_cobro(k, std::int64_t{3}); }),
              "Esa cuenta no tiene nada por cobrar.");
    EXPECT_EQ(
        frase_de([&] { db().pedir_cobro(k); }),
        "Todavía falta 1 platillo o bebida sin entregar. La cuenta se manda a la caja cuando todo esté en la "
        "mesa.");
    EXPECT_EQ(db().pedir_cobro(k, std::int64_t{2}, Valor{12.5}, std::string("tablet")),
              "2026-03-14 13:30:00");
    const auto guardada = db().obtener_comanda(k);
    // Whole pesos, as charging the account will take it.
    EXPECT_DOUBLE_EQ(guardada->real("propina_pedida"), 13.0);
    EXPECT_EQ(guardada->entero("cobro_cuenta"), 2);
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'PEDIR_COBRO'"),
              "Cuenta mandada a la caja (cuenta 2), propina $13.00");
    EXPECT_EQ(valor("SELECT entidad FROM auditoria WHERE accion = 'PEDIR_COBRO'"), "comanda");
    // The same request cannot be sent twice while the first one waits.
    EXPECT_EQ(frase_de([&] { db().pedir_cobro(k, std::int64_t{2}); }),
              "Esa cuenta ya está esperando en la caja.");

    // A one-person request stays while any line of the order is uncharged.
    cobrar_linea(p2);
    // With the drink charged, the tacos of person 1 remain, so the request is still listed with
    // one line to charge. Once those are charged too it leaves the list, although the order itself
    // is still open.
    auto cobros = db().listar_cobros_pedidos();
    ASSERT_EQ(cobros.size(), 1u);
    EXPECT_EQ(cobros[0].entero("por_cobrar"), 1);
    EXPECT_EQ(cobros[0].texto("mesa_numero"), "1");
    cobrar_linea(p1);
    EXPECT_TRUE(db().listar_cobros_pedidos().empty());

    // Withdrawing the request clears the tip together with the time, so a later request does not
    // inherit it.
    db().cancelar_cobro_pedido(k);
    EXPECT_TRUE(db().obtener_comanda(k)->es_nulo("cobro_pedido_en"));
    EXPECT_TRUE(db().obtener_comanda(k)->es_nulo("propina_pedida"));
}

// A tip as it may arrive from a caller: number, text or null. An empty frase means it must be
// accepted.
struct CasoPropina
{
    const char* nombre;
    Valor propina;
    const char* frase;
};

class PropinaPedida : public Comandas, public ::testing::WithParamInterface<CasoPropina>
{
};

TEST_P(PropinaPedida, SeLeeAntesDeTodo)
{
    const auto k = db().abrir_comanda(m1).entero("id");
    // The one line is delivered at once, so the bill could be sent and the tip alone decides the
    // outcome.
    db().cambiar_estado_linea(db().agregar_linea(k, tacos, 1), "Entregado");
    EXPECT_EQ(frase_de([&] { db().pedir_cobro(k, std::nullopt, GetParam().propina); }), GetParam().frase);
    const bool aceptada = std::string(GetParam().frase).empty();
    // A refused tip must leave no trace: no request time on the order and no audit entry.
    EXPECT_EQ(db().obtener_comanda(k)->es_nulo("cobro_pedido_en"), !aceptada);
    EXPECT_EQ(auditorias(accion::PEDIR_COBRO), aceptada ? 1 : 0);
}

// Text is read as a number, so "20" passes and "-1" is refused as negative, not as unreadable.
// Blank text and null both mean no tip.
INSTANTIATE_TEST_SUITE_P(
    Comandas, PropinaPedida,
    ::testing::Values(CasoPropina{"texto", Valor{std::string("abc")}, "Propina inválida."},
                      CasoPropina{"negativa", Valor{-5.0}, "La propina no puede ser negativa."},
                      CasoPropina{"texto_negativo", Valor{std::string("-1")},
                                  "La propina no puede ser negativa."},
                      CasoPropina{"vacia", Valor{std::string(" ")}, ""},
                      CasoPropina{"nula", Valor{Nulo{}}, ""},
                      CasoPropina{"numero_en_texto", Valor{std::string("20")}, ""}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

TEST_F(Comandas, PedirCobroDeUnaCuentaQueNoSePuede)
{
    // The checks go from the order to its contents: unknown order, then nothing to charge, then
    // dishes not delivered, then an order already closed.
    EXPECT_EQ(frase_de([&] { db().pedir_cobro(999); }), "Esa cuenta ya no existe.");
    const auto k = db().abrir_comanda(m1).entero("id");
    EXPECT_EQ(frase_de([&] { db().pedir_cobro(k); }), "Esa cuenta no tiene nada por cobrar.");
    db().agregar_linea(k, tacos, 1);
    db().agregar_linea(k, tacos, 1);
    // Both lines belong to person 1, the default, yet a request for person 0 counts the two of
    // them: 0 stands for the whole order.
    EXPECT_EQ(
        frase_de([&] { db().pedir_cobro(k, std::int64_t{0}); }),
        "Todavía faltan 2 platillos o bebidas sin entregar. La cuenta se manda a la caja cuando todo esté en "
        "la mesa.");
    db().cancelar_comanda(k);
    EXPECT_EQ(frase_de([&] { db().pedir_cobro(k); }), "Esa cuenta ya no está abierta.");
    EXPECT_EQ(auditorias(accion::PEDIR_COBRO), 0);
}

TEST_F(Comandas, PedidosParaLlevar)
{
    const auto k = db().abrir_pedido_para_llevar(std::string(" Ana "), std::string("Luis")).entero("id");
    // This order never gets a line, so the normal list leaves it out even though it is open.
    const auto vacio = db().abrir_pedido_para_llevar(std::nullopt).entero("id");
    const auto l = db().agregar_linea(k, tacos, 1);
    auto lista = db().listar_pedidos_para_llevar();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].entero("id"), k);
    EXPECT_EQ(lista[0].entero("por_entregar"), 1);
    EXPECT_EQ(lista[0].entero("por_cobrar"), 1);
    cobrar_linea(l);
    // cobrar_linea touches just the line, so the order is marked as charged by hand. Paying is not
    // enough to leave the list: the food still has to be handed over.
    db().conn().exec("UPDATE comandas SET estado = 'Cobrada' WHERE id = " + std::to_string(k));
    EXPECT_EQ(db().listar_pedidos_para_llevar().size(), 1u); // charged, still cooking
    db().cambiar_estado_linea(l, "Entregado");
    EXPECT_TRUE(db().listar_pedidos_para_llevar().empty());
    // With true the finished order and the empty one come back, two in all. The list of open
    // orders holds just the empty one, as the other is "Cobrada".
    EXPECT_EQ(db().listar_pedidos_para_llevar(true).size(), 2u);
    EXPECT_EQ(db().listar_comandas_abiertas().size(), 1u);
    (void)vacio;
}

// The label falls back step by step: table number, then the customer's name, then the order
// number; no order at all gives an empty text.
TEST_F(Comandas, EtiquetaDeLaComanda)
{
    EXPECT_EQ(etiqueta_de_comanda(std::optional<Fila>{}), "");
    const auto sin_nombre = db().abrir_pedido_para_llevar(std::nullopt);
    EXPECT_EQ(etiqueta_de_comanda(sin_nombre), "Para llevar — orden #" + sin_nombre.texto("numero_orden"));
    EXPECT_EQ(etiqueta_de_comanda(db().abrir_pedido_para_llevar(std::string("Ana"))), "Para llevar — Ana");
    const auto m5 = mesa("5");
    EXPECT_EQ(etiqueta_de_comanda(db().abrir_comanda(m5)), "Mesa 5");
}

TEST_F(Comandas, LineasPorEstacionDejanFueraLasApagadas)
{
    const auto postres = nueva_area("Postres", 3);
    const auto pastel = producto("Pastel", 40, 10, postres);
    // A dish without a station has nowhere to be sent, so its line appears in no group.
    const auto sin_estacion = producto("Pan", 5, 1);
    const auto k = db().abrir_comanda(m1).entero("id");
    const auto bebida = db().agregar_linea(k, refresco, 1);
    const auto postre = db().agregar_linea(k, pastel, 1);
    const auto taco = db().agregar_linea(k, tacos, 1);
    db().agregar_linea(k, sin_estacion, 1);
    db().conn().exec("UPDATE areas SET activa = 0 WHERE id = " + std::to_string(postres));

    // The ids ask for the drink and the dessert, but the dessert's station is switched off, so one
    // group with one line is left.
    const auto dos = db().lineas_por_area_de_comanda(k, std::vector<std::int64_t>{bebida, postre});
    ASSERT_EQ(dos.size(), 1u);
    EXPECT_EQ(dos[0].first.nombre, "Bar");
    ASSERT_EQ(dos[0].second.size(), 1u);
    EXPECT_EQ(dos[0].second[0].entero("id"), bebida);

    // An empty list of ids means no lines, while leaving the argument out means all of them. Of
    // the four lines, the dessert and the bread drop out, which leaves two groups.
    EXPECT_TRUE(db().lineas_por_area_de_comanda(k, std::vector<std::int64_t>{}).empty());
    const auto todas = db().lineas_por_area_de_comanda(k);
    ASSERT_EQ(todas.size(), 2u);
    EXPECT_EQ(todas[0].first.nombre, "Bar");
    EXPECT_EQ(todas[1].first.nombre, "Cocina");
    EXPECT_EQ(todas[1].second[0].entero("id"), taco);
}

TEST_F(Comandas, EstacionesDeUnDispositivo)
{
    nueva_area("Postres", 3);
    EXPECT_EQ(db().nombre_de_todas_las_areas(), "Cocina, Bar y Postres");
    // AREA_TODAS is a marker for every station and is expanded into real ids; a normal id comes
    // back as a list of one.
    EXPECT_EQ(db().ids_de_areas(AREA_TODAS).size(), 3u);
    EXPECT_EQ(db().ids_de_areas(bar), std::vector<std::int64_t>{bar});
    db().conn().exec("UPDATE areas SET activa = 0");
    // With no station active there are no names to join, so a general text takes their place.
    EXPECT_EQ(db().nombre_de_todas_las_areas(), "Todas las estaciones");

    EXPECT_FALSE(db().area_del_dispositivo(std::nullopt));
    // A row with just the two columns the method reads stands for the device. The flag for all
    // stations wins over area_id 5; once it is set to 0 the 5 counts.
    SQLite::Statement st(db().conn(), "SELECT 1 AS todas_las_areas, 5 AS area_id");
    auto todas = leer_fila(st);
    EXPECT_EQ(db().area_del_dispositivo(todas), AREA_TODAS);
    todas->poner("todas_las_areas", std::int64_t{0});
    EXPECT_EQ(db().area_del_dispositivo(todas), 5);
}

TEST_F(Comandas, UnChoqueQueNoDejaComandaAbiertaLlegaComoErrorDeIntegridad)
{
    // The trigger's own open order is undone with the failed insert: nothing to return.
    db().conn().exec("CREATE TRIGGER ganadora BEFORE INSERT ON comandas WHEN NEW.mesero = 'perdedor' BEGIN "
                     "INSERT INTO comandas (mesa_id, numero_orden, fecha_servicio, abierta_en, estado) "
                     "VALUES (NEW.mesa_id, 99, NEW.fecha_servicio, NEW.abierta_en, 'Abierta'); END");
    // The trigger adds an open order for the same table, which makes the original insert break a
    // constraint. SQLite undoes the whole statement, the trigger's row included, so there is no
    // other order to hand back and the error has to reach the caller.
    EXPECT_THROW(db().abrir_comanda(m1, std::string("perdedor")), ErrorDeIntegridad);
    EXPECT_EQ(contar("comandas"), 0);
    // The failed attempt used up no number: the next order still gets 1.
    EXPECT_EQ(db().abrir_comanda(m1).entero("numero_orden"), 1);
}
