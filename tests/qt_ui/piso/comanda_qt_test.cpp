// The order window as a waiter or the cashier uses it: capturing dishes, persons, confirming
// with the kitchen papers, the bill, removing dishes with and without an administrator, and
// handing the account to the register; checked on screen and in the database file.
#include "comun/comandos_falsos.h"
#include "comun/nombre_de_caso.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/piso/comanda_qt.h"
#include "qt_ui/piso/permiso_admin_qt.h"

#include "datos/catalogo_comun.h"
#include "datos/dinero.h"
#include "qt_ui/kit/estilos_qt.h"

#include "piso_qt_prueba.h"
#include "recorrer_pantallas.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <latch>
#include <thread>

namespace velmora::pruebas {
namespace {

// Fixture for tests that drive a real DialogoComanda over a real database. A test opens an order,
// writes lines straight into the store with captura or through the widgets with agregar, and then
// presses the window's buttons. Results are read from three sides: the widgets, SQL on the same
// file, and the message boxes, papers and register calls recorded by the test doubles. Answers to
// modal questions must be set before the click that raises them, because that click does not
// return until the question is answered.
class VentanaComanda : public PisoQtTest
{
  protected:
    // Returns the id of a new order on mesa5. Left out, the number of diners is passed on as
    // absent, and the window then shows a single P1 tab.
    std::int64_t abrir_mesa(std::optional<double> comensales = std::nullopt)
    {
        return db().abrir_comanda(mesa5, std::string("Luis"), std::nullopt, comensales).entero("id");
    }
    // Puts a line in the store without going through the window, so a test can start from any
    // kitchen state. The window does not hear of it: a line written after the window was painted
    // is known only to the database.
    std::int64_t captura(std::int64_t comanda, std::int64_t producto, std::int64_t cantidad = 1,
                         std::int64_t persona = 1, const std::string& estado = "Sin confirmar",
                         const std::optional<std::string>& nota = std::nullopt)
    {
        // Only these two states are given to agregar_linea directly. Any other state enters as
        // "Pedido" and is then moved on, so "Listo" becomes a "Pedido" line followed by a change
        // made as "cocina".
        const bool al_capturar = estado == "Sin confirmar" || estado == "Pedido";
        const auto id = db().agregar_linea(comanda, producto, cantidad, std::nullopt, nota, persona,
                                           std::nullopt, al_capturar ? estado : "Pedido");
        if (!al_capturar) {
            // Moved on by a station.
            db().cambiar_estado_linea(id, estado, std::string("cocina"));
        }
        return id;
    }

    // Looks the dish up in the model the view itself uses, so the row number is right under the
    // current filter and order. A dish hidden by the category or the search counts as not found.
    static void elegir_platillo(DialogoComanda& v, const QString& nombre)
    {
        auto* proxy = v.tabla_menu()->model();
        for (int i = 0; i < proxy->rowCount(); ++i) {
            if (proxy->index(i, 0).data().toString() == nombre) {
                v.tabla_menu()->setCurrentIndex(proxy->index(i, 0));
                return;
            }
        }
        // ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with
        // whatever row was selected before.
        ADD_FAILURE() << "el menú no tiene " << nombre.toStdString();
    }
    // Follows the hands of a waiter: choose, set the quantity, type the note, press. The quantity
    // is set even when it is 1, so nothing is inherited from an earlier call. The note is typed
    // after whatever the field already holds, which works because the window empties it after a
    // successful add.
    static void agregar(DialogoComanda& v, const QString& nombre, int cantidad = 1, const QString& nota = {})
    {
        elegir_platillo(v, nombre);
        v.campo_cantidad()->setValue(cantidad);
        if (!nota.isEmpty()) {
            QTest::keyClicks(v.campo_nota(), nota);
        }
        QTest::mouseClick(v.boton_agregar(), Qt::LeftButton);
    }
    // Selects the account row of a line (its dish row, or its note row).
    static void elegir_en_cuenta(DialogoComanda& v, std::int64_t linea, const std::string& tipo = "linea")
    {
        for (int i = 0; i < v.modelo_cuenta()->rowCount(); ++i) {
            const auto f = v.modelo_cuenta()->fila(i);
            // A dish and its note are two rows with the same id, so the id alone would always stop
            // at the first of them; "tipo" tells them apart.
            if (f->entero("id") == linea && f->texto("tipo") == tipo) {
                // The row found in modelo_cuenta is used unchanged as a row of the view's model.
                // This needs both to keep the same order: sorting or filtering between them would
                // select another line.
                v.tabla_cuenta()->setCurrentIndex(v.tabla_cuenta()->model()->index(i, 1));
                return;
            }
        }
        ADD_FAILURE() << "la cuenta no muestra la línea " << linea;
    }
    // Gives the captions in button order, so one comparison checks which buttons exist, their
    // order and their text.
    static QStringList textos(const std::vector<QPushButton*>& botones)
    {
        QStringList r;
        for (auto* b : botones) {
            r << b->text();
        }
        return r;
    }
    // Columns as the tests use them: 1 is the dish or its note, 2 the state, 3 the person and 4
    // the amount.
    static QString celda(DialogoComanda& v, int fila, int columna)
    {
        return v.tabla_cuenta()->model()->index(fila, columna).data().toString();
    }
    // Reads the text colour from column 1 and gives it as "#rrggbb", the form in which the colour
    // constants are compared.
    static QString color_de_fila(DialogoComanda& v, int fila)
    {
        return v.tabla_cuenta()->model()->index(fila, 1).data(Qt::ForegroundRole).value<QColor>().name();
    }
};

// Follows one dish from the fields to the file and back to the screen. Adding asks nothing and
// prints nothing, since the kitchen hears of a dish only on confirming.
TEST_F(VentanaComanda, UnPlatilloSeGuardaSinConfirmarSinPreguntaNiPapel)
{
    const auto k = abrir_mesa();
    int cambios = 0;
    DialogoComanda v(
        nullptr, db(), k, [&] { ++cambios; }, login());
    v.show();
    EXPECT_EQ(v.windowTitle(), "Mesa 5 — orden #1");
    EXPECT_EQ(textos(v.celdas_personas()), (QStringList{"TOTAL", "P1", "＋"}));
    EXPECT_EQ(v.boton_agregar()->text(), "+ Agregar");
    EXPECT_TRUE(v.tabla_cuenta()->isColumnHidden(3));
    EXPECT_EQ(cambios, 1); // the first painting already reports

    // Three at $180 make $540.00; with 10% that is $594.00 and with 15% it is $621.00, the figures
    // expected below.
    agregar(v, "Arrachera", 3, "sin cebolla");
    EXPECT_TRUE(cajas().cajas().empty());
    EXPECT_EQ(
        valor("SELECT estado || '|' || cantidad || '|' || cuenta_num || '|' || notas FROM comanda_lineas"),
        "Sin confirmar|3|1|sin cebolla");
    // The fields go back to 1 and empty after an add, so the next dish does not inherit this
    // quantity or note.
    EXPECT_EQ(v.campo_cantidad()->value(), 1);
    EXPECT_TRUE(v.campo_nota()->text().isEmpty());
    // One line with a note takes two rows in the account but is a single row in comanda_lineas.
    ASSERT_EQ(v.modelo_cuenta()->rowCount(), 2);
    EXPECT_EQ(celda(v, 0, 1), "Arrachera");
    EXPECT_EQ(celda(v, 0, 2), "Sin confirmar");
    EXPECT_EQ(celda(v, 0, 4), "$540.00");
    EXPECT_EQ(celda(v, 1, 1), "    ↳ sin cebolla");
    EXPECT_EQ(color_de_fila(v, 1), CAFE_NOTA);
    EXPECT_EQ(v.etiqueta_total()->text(), "Total: $540.00");
    EXPECT_EQ(v.etiqueta_propinas()->text(), "con 10%: $594.00   ·   con 15%: $621.00");
    // One call came from the first painting and one from the add. A third would mean the window
    // reports the same change twice.
    EXPECT_EQ(cambios, 2);
    EXPECT_TRUE(papeles().empty());
}

// The field never gives more than the store takes, however many digits are typed.
TEST_F(VentanaComanda, UnaCantidadEnormeTecleadaNoLlegaAlArchivo)
{
    DialogoComanda v(nullptr, db(), abrir_mesa(), {}, login());
    v.show();
    elegir_platillo(v, "Arrachera");
    v.campo_cantidad()->selectAll();
    // Typed key by key instead of using setValue, so the digits pass through the field's own input
    // checks as they would from a keyboard.
    QTest::keyClicks(v.campo_cantidad(), "100000000000000000");
    EXPECT_LE(v.campo_cantidad()->value(), CANTIDAD_MAXIMA);
    QTest::mouseClick(v.boton_agregar(), Qt::LeftButton);
    // The exact number kept from the typed digits is not fixed here; only the range matters, from
    // 1 up to the field's maximum, which itself may not exceed CANTIDAD_MAXIMA.
    const auto cantidad = std::stoll(valor("SELECT cantidad FROM comanda_lineas"));
    EXPECT_GE(cantidad, 1);
    EXPECT_LE(cantidad, v.campo_cantidad()->maximum());
    EXPECT_LE(v.campo_cantidad()->maximum(), CANTIDAD_MAXIMA);
}

// A dish that would take the bill past the bound is refused with the store's sentence.
TEST_F(VentanaComanda, UnPlatilloQuePasaElLimiteSeRechazaYLaCuentaQuedaExacta)
{
    const auto k = abrir_mesa();
    const auto caro = platillo("Banquete", "Carnes", 100'000, cocina);
    // Written straight to the store to bring the bill close to the bound: the banquet line and the
    // $99,900 dessert add up to $999,999,900.00. One more Arrachera at $180 would make
    // $1,000,000,080.00, which is refused.
    captura(k, caro, CANTIDAD_MAXIMA);
    captura(k, platillo("Postre", "Postres", 99'900, cocina));
    DialogoComanda v(nullptr, db(), k, {}, login());
    v.show();
    EXPECT_EQ(v.etiqueta_total()->text(), "Total: $999,999,900.00");

    agregar(v, "Arrachera", 1);
    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(cajas().cajas()[0].titulo, "No se pudo agregar");
    EXPECT_EQ(cajas().cajas()[0].mensaje.toStdString(), frase_monto_maximo());
    // The refusal must leave no trace: still the two lines captured above, and the same total on
    // screen.
    EXPECT_EQ(contar("comanda_lineas"), 2);
    EXPECT_EQ(v.etiqueta_total()->text(), "Total: $999,999,900.00");
    // The bound holds for the bill, not for the tip suggestions, which go over it: 999,999,900 ×
    // 1.10 = 1,099,999,890 and × 1.15 = 1,149,999,885.
    EXPECT_EQ(v.etiqueta_propinas()->text(), "con 10%: $1,099,999,890.00   ·   con 15%: $1,149,999,885.00");
}

// A window just opened has no dish selected, so pressing the button at once reaches the warning
// and writes no line.
TEST_F(VentanaComanda, SinPlatilloElegidoSoloAvisa)
{
    DialogoComanda v(nullptr, db(), abrir_mesa(), {}, login());
    v.show();
    QTest::mouseClick(v.boton_agregar(), Qt::LeftButton);
    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(cajas().cajas()[0].titulo, "Agregar platillo");
    EXPECT_EQ(cajas().cajas()[0].mensaje, "Elige primero un platillo del menú.");
    EXPECT_EQ(contar("comanda_lineas"), 0);
}

// With two people the account shows its "Persona" column: shortened, its caption is its tooltip.
TEST_F(VentanaComanda, ConDosPersonasNadaSeCorta)
{
    const auto k = abrir_mesa(2);
    // Pretends the screen offers 1366 × 728, so the result does not depend on the monitor of the
    // machine running the tests. It has to exist before the window is built and shown.
    AreaFingida mostrador(QRect(0, 0, 1366, 728));
    DialogoComanda v(nullptr, db(), k, {}, login());
    v.show();
    // Lets the pending layout and resize events run; measuring before that would judge sizes that
    // are not final.
    QCoreApplication::processEvents();
    // The check for cut texts means little if the extra column is hidden, so the test stops here
    // when it is.
    ASSERT_FALSE(v.tabla_cuenta()->isColumnHidden(3));
    for (const auto& corte : lo_que_se_corta(v)) {
        ADD_FAILURE() << corte;
    }
    EXPECT_EQ(v.tabla_cuenta()->model()->headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(),
              "Persona");
    pruebas::guardar_captura(v, "comanda_dos_personas.png");
}

TEST_F(VentanaComanda, TodasMuestraTodoYUnaCategoriaSoloLoSuyo)
{
    // A dish without category is listed under "Todas" only: an empty filter would show it alone.
    platillo("Agua del día", "", 30, cocina);
    DialogoComanda v(nullptr, db(), abrir_mesa());
    // The dish without category adds no button of its own, yet it is the fourth row under "Todas",
    // next to the three dishes that have a category.
    EXPECT_EQ(v.categorias()->categorias(), (QStringList{"Todas", "Carnes", "Cervezas", "Entradas"}));
    EXPECT_EQ(v.modelo_menu()->rowCount(), 4);
    QTest::mouseClick(v.categorias()->boton("Cervezas"), Qt::LeftButton);
    ASSERT_EQ(v.modelo_menu()->rowCount(), 1);
    EXPECT_EQ(v.modelo_menu()->fila(0)->texto("nombre"), "Cerveza");
    // The search works within the chosen category, so the single beer row disappears too. The
    // field is cleared before going back to "Todas"; otherwise the text would keep filtering
    // there.
    QTest::keyClicks(v.campo_busqueda(), "zzz");
    EXPECT_EQ(v.modelo_menu()->rowCount(), 0);
    v.campo_busqueda()->clear();
    QTest::mouseClick(v.categorias()->boton("Todas"), Qt::LeftButton);
    EXPECT_EQ(v.modelo_menu()->rowCount(), 4);
}

// One case of the limit on persons: the seats of the table, the diners already on the order, and
// whether one more may be added. Empty seats means a table with no capacity recorded.
struct CasoCupo
{
    std::optional<std::int64_t> asientos;
    double comensales;
    bool mas_habilitado;
};
class CupoDePersonas : public VentanaComanda, public ::testing::WithParamInterface<CasoCupo>
{
};

// The "＋" cell stays in place at the limit and is only disabled. With 4 seats, 3 diners leave it
// on and 4 turn it off; with no capacity recorded, 98 leave it on and 99 turn it off.
TEST_P(CupoDePersonas, ElMasSeApagaAlLlenarse)
{
    const auto [asientos, comensales, habilitado] = GetParam();
    ejecutar("UPDATE mesas SET capacidad = " + (asientos ? std::to_string(*asientos) : std::string("NULL")));
    const auto k = db().abrir_comanda(mesa5).entero("id");
    // The number of diners is written by SQL after opening, so the case reaches the window as
    // given, without passing the rules for opening an order or adding persons one at a time.
    ejecutar("UPDATE comandas SET comensales = " + std::to_string(static_cast<int>(comensales)));
    DialogoComanda v(nullptr, db(), k);
    EXPECT_EQ(v.celdas_personas().back()->text(), "＋");
    EXPECT_EQ(v.celdas_personas().back()->isEnabled(), habilitado);
    // The two extra cells are "TOTAL" and "＋": 4 diners give 6 cells and 99 give 101.
    EXPECT_EQ(static_cast<double>(v.celdas_personas().size()), comensales + 2);
}
INSTANTIATE_TEST_SUITE_P(Personas, CupoDePersonas,
                         ::testing::Values(CasoCupo{4, 4, false}, CasoCupo{4, 3, true},
                                           CasoCupo{std::nullopt, 98, true},
                                           CasoCupo{std::nullopt, 99, false}),
                         pruebas::NombrePor<&CasoCupo::comensales>{});

TEST_F(VentanaComanda, OtraPersonaSeEligeYRecibeLoQueSeAgrega)
{
    const auto k = abrir_mesa();
    DialogoComanda v(nullptr, db(), k, {}, login());
    v.show();
    // The answer is laid down before the click, because the question opens and closes inside it.
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(v.celdas_personas().back(), Qt::LeftButton);
    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(
        cajas().cajas()[0].mensaje,
        "¿Agregar a la persona 2 en esta mesa?\n\nTendrá su propia pestaña para apuntarle lo que pida.");
    EXPECT_EQ(cajas().cajas()[0].por_omision, "No");
    EXPECT_EQ(textos(v.celdas_personas()), (QStringList{"TOTAL", "P1", "P2", "＋"}));
    // The new person becomes the active one straight away, so the next dish goes to P2 without
    // touching the tab.
    EXPECT_EQ(v.cuenta_activa(), 2);
    EXPECT_EQ(v.boton_agregar()->text(), "+ Agregar a P2");
    EXPECT_FALSE(v.tabla_cuenta()->isColumnHidden(3));
    agregar(v, "Sopa de tortilla");
    EXPECT_EQ(valor("SELECT cuenta_num FROM comanda_lineas"), "2");
    EXPECT_EQ(valor("SELECT comensales FROM comandas"), "2");

    // "TOTAL" is a view of everybody and no account of its own: cuenta_activa is empty, and new
    // dishes fall to P1, as the button announces.
    QTest::mouseClick(v.celdas_personas()[0], Qt::LeftButton); // TOTAL
    EXPECT_EQ(v.cuenta_activa(), std::nullopt);
    EXPECT_EQ(v.boton_agregar()->text(), "+ Agregar a P1");
}

// Checks that the question, the change of state and the papers cover the same set: the lines still
// "Sin confirmar" when the waiter says yes.
TEST_F(VentanaComanda, ConfirmarMandaSoloLasQueSeConfirmaronYCierra)
{
    const auto k = abrir_mesa(2);
    // Already with the bar before this window: it is not printed again.
    captura(k, cerveza, 1, 1, "Pedido");
    const auto a = captura(k, arrachera, 1, 1);
    const auto s = captura(k, sopa, 2, 2);
    const auto b = captura(k, arrachera, 1, 2);
    int cambios = 0;
    DialogoComanda v(
        nullptr, db(), k, [&] { ++cambios; }, login());
    v.show();
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(v.boton_confirmar(), Qt::LeftButton);
    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(cajas().cajas()[0].titulo, "Confirmar orden");
    // The 4 is a sum of quantities, not of lines: 1 + 2 + 1 over the three unconfirmed lines. The
    // beer already in "Pedido" is left out.
    EXPECT_EQ(cajas().cajas()[0].mensaje,
              "Se van a mandar 4 platillo(s) a la cocina y al bar.\n\nDespués de esto ya "
              "no se pueden quitar sin desperdiciarlos.");
    EXPECT_EQ(cajas().cajas()[0].por_omision, "No");
    for (auto l : {a, s, b}) {
        EXPECT_EQ(estado_de(l), "Pedido");
    }
    // A single paper although three lines were sent, since all three belong to the kitchen. A
    // paper for the bar would mean the old beer was ordered twice.
    EXPECT_EQ(papeles(), (std::vector<std::string>{"cocina_lp"}));
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(v.result(), QDialog::Accepted);
    // The first painting and the confirmation, one report each.
    EXPECT_EQ(cambios, 2);
    EXPECT_EQ(valor("SELECT empleado_usuario FROM auditoria WHERE accion = 'Confirmar orden'"), "caja1");

    // Later, with nothing new: said, and closed.
    DialogoComanda otra(nullptr, db(), k, {}, login());
    otra.show();
    QTest::mouseClick(otra.boton_confirmar(), Qt::LeftButton);
    ASSERT_EQ(cajas().cajas().size(), 2u);
    EXPECT_EQ(cajas().cajas()[1].titulo, "Nada por confirmar");
    EXPECT_EQ(cajas().cajas()[1].mensaje, "Todo lo de esta mesa ya se mandó a preparar.");
    EXPECT_FALSE(otra.isVisible());
    EXPECT_EQ(papeles().size(), 1u);
}

// "No" must stop before the first write: same state, no paper, and the window still open to go on
// with.
TEST_F(VentanaComanda, DecirNoAlConfirmarDejaTodoComoEstaba)
{
    const auto k = abrir_mesa();
    const auto l = captura(k, arrachera);
    DialogoComanda v(nullptr, db(), k);
    v.show();
    cajas().responder(QMessageBox::No);
    QTest::mouseClick(v.boton_confirmar(), Qt::LeftButton);
    EXPECT_EQ(estado_de(l), "Sin confirmar");
    EXPECT_TRUE(v.isVisible());
    EXPECT_TRUE(papeles().empty());
}

TEST_F(VentanaComanda, ConfirmarNoEsperaAUnaImpresoraAtorada)
{
    const auto k = abrir_mesa();
    captura(k, arrachera);
    // Both flags are shared with the sender, which runs on another thread. Shared ownership keeps
    // them alive even if the test body ends before that thread does.
    auto suelto = std::make_shared<std::latch>(1);
    auto entro = std::make_shared<std::atomic<bool>>(false);
    // This sender stays blocked until the test opens the latch. If confirming waited for the
    // printer, the click below would never return, and the test would hang.
    fijar_enviador_de_comandas([suelto, entro](const TrabajoDeImpresion&) {
        entro->store(true);
        suelto->wait();
    });
    DialogoComanda v(nullptr, db(), k);
    v.show();
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(v.boton_confirmar(), Qt::LeftButton);
    // Checked while the printer is still held: the window has closed and the state is saved, so
    // neither depends on the paper coming out.
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_EQ(valor("SELECT estado FROM comanda_lineas"), "Pedido");
    // The latch must be opened before waiting for pending prints; the other way round, that wait
    // would only run out its 20 seconds.
    suelto->count_down();
    EXPECT_TRUE(esperar_impresiones_pendientes(std::chrono::seconds(20)));
    EXPECT_TRUE(entro->load());
}

TEST_F(VentanaComanda, ConfirmarPorElLpDeVerdadConUnoQueTarda)
{
    pruebas::ComandosFalsos falsos;
    // Puts a script in place of lp which sleeps first and then writes its arguments to the
    // register, one per line. The order matters: as long as the register file is absent, lp has
    // not finished.
    falsos.guion("lp",
                 "/bin/sleep 2\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$FALSO_REGISTRO\"; done\n");
    // An empty sender drops the test double, so the print job goes through the real launching of
    // lp and meets the script above.
    fijar_enviador_de_comandas({});

    const auto k = abrir_mesa();
    captura(k, cerveza);
    DialogoComanda v(nullptr, db(), k);
    v.show();
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(v.boton_confirmar(), Qt::LeftButton);
    // Closed while lp still sleeps.
    EXPECT_FALSE(v.isVisible());
    EXPECT_FALSE(QFile::exists(falsos.registro()));
    // The script's folder and register belong to this test, so the print has to finish before they
    // are read and before falsos goes away.
    EXPECT_TRUE(esperar_impresiones_pendientes(std::chrono::seconds(20)));
    const QStringList args = falsos.lineas();
    // Three arguments: "-d", the printer, and one more whose value is not checked. The beer goes
    // to the bar's printer.
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[0], "-d");
    EXPECT_EQ(args[1], "bar_lp");
}

TEST_F(VentanaComanda, UnaTabletQueConfirmoAntesNoDejaNadaQueImprimir)
{
    const auto k = abrir_mesa();
    captura(k, arrachera);
    DialogoComanda v(nullptr, db(), k, {}, login());
    v.show();
    // The question is on screen when the tablet confirms on its own thread.
    messagebox::poner_presentador({[&](QMessageBox&) {
                                       // Runs inside the open question, after the window has
                                       // decided to ask and before it receives the "yes". The join
                                       // makes sure the tablet's confirmation is complete by the
                                       // time the window continues.
                                       std::thread tablet([&] {
                                           db().confirmar_comanda(k, std::string("tablet"));
                                           // The tablet's thread has a database connection of its
                                           // own, which it must close itself before ending.
                                           db().cerrar_conexion_del_hilo();
                                       });
                                       tablet.join();
                                       return QMessageBox::Yes;
                                   },
                                   {}});
    QTest::mouseClick(v.boton_confirmar(), Qt::LeftButton);
    // Finding nothing left to confirm is not an error here: the window closes as accepted, but
    // prints nothing, because the lines were already taken by the other confirmation.
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_TRUE(papeles().empty());
    EXPECT_EQ(valor("SELECT empleado_usuario FROM auditoria WHERE accion = 'Confirmar orden'"), "tablet");
}

// Once the dishes are confirmed, a failure with the papers must not undo that or keep the window
// open; it goes to the error hook instead.
TEST_F(VentanaComanda, UnFalloDeLosPapelesDespuesDeConfirmarNoDetieneLaVentana)
{
    const auto k = abrir_mesa();
    const auto l = captura(k, arrachera);
    QStringList fallos;
    // Collects the errors that reach the hook. The earlier hook is kept and put back right after
    // the click, since this one refers to a local list.
    const auto gancho_anterior = errores::fijar_gancho(
        [&](const QString&, const QString& mensaje, const QString&) { fallos << mensaje; });
    int cambios = 0;
    DialogoComanda v(
        nullptr, db(), k, [&] { ++cambios; }, login());
    v.show();
    // While the question is open the stations' table goes away, so the papers cannot be read.
    messagebox::poner_presentador({[&](QMessageBox&) {
                                       // Renamed at this moment because the window is already
                                       // painted and the confirmation itself does not need the
                                       // table; only the step for the papers does.
                                       db().conn().exec("ALTER TABLE areas RENAME TO areas_fuera");
                                       return QMessageBox::Yes;
                                   },
                                   {}});
    QTest::mouseClick(v.boton_confirmar(), Qt::LeftButton);
    errores::fijar_gancho(gancho_anterior);
    EXPECT_EQ(estado_de(l), "Pedido");
    EXPECT_EQ(fallos.size(), 1);
    EXPECT_EQ(cambios, 2);
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(v.result(), QDialog::Accepted);
    // Gives the table its name back, so whatever still uses this database finds the schema whole.
    db().conn().exec("ALTER TABLE areas_fuera RENAME TO areas");
}

TEST_F(VentanaComanda, UnaComandaQueSeCancelaEnLaTabletRehusaLoQueSigue)
{
    const auto k = abrir_mesa();
    DialogoComanda v(nullptr, db(), k, {}, login());
    v.show();
    std::thread tablet([&] {
        db().cancelar_comanda(k, std::string("tablet"));
        db().cerrar_conexion_del_hilo();
    });
    // The cancellation is finished before the window is used again, but the window still shows the
    // order as it was. The refusals below therefore come from the state in the store, not from
    // what is painted.
    tablet.join();
    agregar(v, "Arrachera");
    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(cajas().cajas()[0].titulo, "No se pudo agregar");
    EXPECT_EQ(cajas().cajas()[0].mensaje, "No se puede agregar a una comanda que ya se cerró.");
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(v.boton_cancelar(), Qt::LeftButton);
    // The last box is the one to look at, since the question about cancelling was recorded just
    // before it. The window stays open after both refusals.
    EXPECT_EQ(cajas().cajas().back().titulo, "No se pudo cancelar");
    EXPECT_EQ(cajas().cajas().back().mensaje, "La comanda ya está cancelada.");
    EXPECT_TRUE(v.isVisible());
}

TEST_F(VentanaComanda, UnaComandaQueYaNoExisteNoAbreVentana)
{
    DialogoComanda v(nullptr, db(), 4242);
    EXPECT_FALSE(v.existe());
    // exec must come back at once with Rejected. If it opened the window, nobody would close it
    // and the test would stay here.
    EXPECT_EQ(v.exec(), QDialog::Rejected);
    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(cajas().cajas()[0].mensaje, "Esa comanda no existe.");
}

TEST_F(VentanaComanda, ParaLlevarConfirmaYPasaAlCobro)
{
    const auto k = db().abrir_pedido_para_llevar(std::string("Juan"), std::string("caja1")).entero("id");
    captura(k, arrachera);
    captura(k, cerveza);
    std::vector<Cobro> vistos;
    // caja gives a register that notes each order and account it is handed and answers with the
    // given value; false stands for a register that declines.
    DialogoComanda v(nullptr, db(), k, {}, login(), caja(vistos, false));
    v.show();
    EXPECT_TRUE(v.para_llevar());
    EXPECT_FALSE(v.barra_personas()->isVisible());
    EXPECT_EQ(v.windowTitle(), "Para llevar — Juan — orden #1");
    EXPECT_TRUE(v.encabezado()->styleSheet().contains("#6d4c41"));
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(v.boton_confirmar(), Qt::LeftButton);
    // For a takeaway order the same button confirms and then goes on to the charge, and the
    // question says so beforehand.
    EXPECT_TRUE(cajas().cajas()[0].mensaje.endsWith("\n\nEnseguida se pasa al cobro."));
    // The empty account means the whole order is handed over; persons are not offered, as a
    // takeaway order has no tabs.
    EXPECT_EQ(vistos, (std::vector<Cobro>{{k, std::nullopt}}));
    // The register declined: the window stays, the dishes are sent.
    EXPECT_TRUE(v.isVisible());
    // DISTINCT folds equal states together, so the single word "Pedido" proves that no line was
    // left in another state. The two papers are the kitchen's and the bar's.
    EXPECT_EQ(valor("SELECT group_concat(DISTINCT estado) FROM comanda_lineas"), "Pedido");
    EXPECT_EQ(papeles().size(), 2u);
}

TEST_F(VentanaComanda, CobrarConPlatillosSinConfirmarNoLlegaALaCaja)
{
    const auto k = abrir_mesa();
    captura(k, arrachera, 2);
    std::vector<Cobro> vistos;
    // This register would accept and close the window. That it is never called and the window
    // stays open shows that the check comes before the handover.
    DialogoComanda v(nullptr, db(), k, {}, login(), caja(vistos, true));
    v.show();
    QTest::mouseClick(v.boton_cobrar(), Qt::LeftButton);
    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(cajas().cajas()[0].tipo, "warning");
    EXPECT_EQ(cajas().cajas()[0].titulo, "Falta confirmar la orden");
    // Again quantities are counted: it is one line of 2 dishes.
    EXPECT_EQ(cajas().cajas()[0].mensaje,
              "Hay 2 platillo(s) que todavía no se mandan a la cocina.\n\nConfirma la "
              "orden primero, o quítalos si el cliente ya no los quiere.");
    EXPECT_TRUE(vistos.empty());
    EXPECT_TRUE(v.isVisible());
}

// The line is already with the kitchen, so the only obstacle is that the window was built without
// a register callback.
TEST_F(VentanaComanda, SinCajaNoSePuedeCobrar)
{
    const auto k = abrir_mesa();
    captura(k, arrachera, 1, 1, "Pedido");
    DialogoComanda v(nullptr, db(), k);
    v.show();
    QTest::mouseClick(v.boton_cobrar(), Qt::LeftButton);
    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(cajas().cajas()[0].titulo, "No se puede cobrar aquí");
    EXPECT_TRUE(v.isVisible());
}

// A table with debts of different kinds: P1 owes $180 for one Arrachera, P2 owes nothing, and P3
// owes $90 for two beers. What is still owed is $270, the figure offered for the whole table.
class ElegirCuenta : public VentanaComanda
{
  protected:
    // Three persons; P2 has paid everything.
    void SetUp() override
    {
        VentanaComanda::SetUp();
        k = abrir_mesa(3);
        captura(k, arrachera, 1, 1, "Pedido", std::string("término medio"));
        cobrar_linea(captura(k, sopa, 1, 2, "Pedido"));
        captura(k, cerveza, 2, 3, "Pedido");
    }
    std::int64_t k = 0;
};

TEST_F(ElegirCuenta, CobrarOfreceLasCuentasQueDebenYCancelarNoEsTodaLaMesa)
{
    std::vector<Cobro> vistos;
    DialogoComanda v(nullptr, db(), k, {}, login(), caja(vistos, false));
    v.show();
    QStringList ofrecidos;
    // The reaction is set up before the click because the chooser is modal: the click on the
    // button returns only once the chooser has closed. Each call serves the next chooser, so it is
    // repeated before each press.
    cuando_aparezca<DialogoElegirCuenta>([&](DialogoElegirCuenta& d) {
        ofrecidos = textos(d.botones());
        pruebas::guardar_captura(d, "elegir_cuenta_cobrar.png");
        QTest::mouseClick(d.botones().back(), Qt::LeftButton);
    });
    QTest::mouseClick(v.boton_cobrar(), Qt::LeftButton);
    // P2 is absent because it has paid. From there on, a button's position no longer matches the
    // number of the person.
    EXPECT_EQ(ofrecidos, (QStringList{"Toda la mesa   —   $270.00", "Solo P1   —   $180.00",
                                      "Solo P3   —   $90.00", "Cancelar"}));
    // Cancelling and choosing the whole table both lack a person, but they must not be confused:
    // here the register receives no call at all.
    EXPECT_TRUE(vistos.empty());

    // Closed by Escape: cancelled too.
    cuando_aparezca<DialogoElegirCuenta>([](DialogoElegirCuenta& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    QTest::mouseClick(v.boton_cobrar(), Qt::LeftButton);
    EXPECT_TRUE(vistos.empty());

    cuando_aparezca<DialogoElegirCuenta>(
        [](DialogoElegirCuenta& d) { QTest::mouseClick(d.botones()[0], Qt::LeftButton); });
    QTest::mouseClick(v.boton_cobrar(), Qt::LeftButton);
    // Button 2 is "Solo P3", so the register receives account 3.
    cuando_aparezca<DialogoElegirCuenta>(
        [](DialogoElegirCuenta& d) { QTest::mouseClick(d.botones()[2], Qt::LeftButton); });
    QTest::mouseClick(v.boton_cobrar(), Qt::LeftButton);
    EXPECT_EQ(vistos, (std::vector<Cobro>{{k, std::nullopt}, {k, 3}}));
    EXPECT_TRUE(v.isVisible()); // the register declined both
}

TEST_F(ElegirCuenta, LaCajaQueAceptaCierraLaVentana)
{
    std::vector<Cobro> vistos;
    DialogoComanda v(nullptr, db(), k, {}, login(), caja(vistos, true));
    v.show();
    // The tab being viewed does not decide what is charged; the chooser still appears and its
    // answer is what counts.
    QTest::mouseClick(v.celdas_personas()[1], Qt::LeftButton); // P1 only: still the chooser for the order
    cuando_aparezca<DialogoElegirCuenta>(
        [](DialogoElegirCuenta& d) { QTest::mouseClick(d.botones()[1], Qt::LeftButton); });
    QTest::mouseClick(v.boton_cobrar(), Qt::LeftButton);
    EXPECT_EQ(vistos, (std::vector<Cobro>{{k, 1}}));
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(v.result(), QDialog::Accepted);
}

TEST_F(ElegirCuenta, LaPersonaQueYaPagoSeVeGrisYNoSeCobra)
{
    DialogoComanda v(nullptr, db(), k, {}, login());
    v.show();
    pruebas::guardar_captura(v, "comanda_tres_personas.png");
    QTest::mouseClick(v.celdas_personas()[2], Qt::LeftButton); // P2
    ASSERT_EQ(v.modelo_cuenta()->rowCount(), 1);
    EXPECT_EQ(celda(v, 0, 2), "Cobrado");
    EXPECT_EQ(color_de_fila(v, 0), GRIS_COBRADO);
    // With a person selected, the caption gives what that person still owes instead of the total
    // consumed. At zero there is nothing to charge, and the button is disabled.
    EXPECT_EQ(v.etiqueta_total()->text(), "Falta pagar de P2: $0.00");
    EXPECT_FALSE(v.boton_cobrar()->isEnabled());

    // The store refuses a charged line whatever its state.
    elegir_en_cuenta(v, v.modelo_cuenta()->fila(0)->entero("id"));
    QTest::mouseClick(v.boton_quitar(), Qt::LeftButton);
    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(cajas().cajas()[0].titulo, "No se pudo quitar");
    EXPECT_EQ(cajas().cajas()[0].mensaje, "Esa línea ya se cobró: no se puede cancelar. Si hay que devolver "
                                          "el dinero, hazlo desde Devolución.");
}

TEST_F(ElegirCuenta, ImprimirSeparadaDaUnPapelPorPersonaQueDebe)
{
    DialogoComanda v(nullptr, db(), k, {}, login());
    v.show();
    QStringList ofrecidos;
    cuando_aparezca<DialogoElegirCuenta>([&](DialogoElegirCuenta& d) {
        ofrecidos = textos(d.botones());
        EXPECT_EQ(d.windowTitle(), "¿Cómo imprimo la cuenta?");
        pruebas::guardar_captura(d, "elegir_cuenta_imprimir.png");
        // Button 1 is the paper per person. It yields two papers, for P1 and P3, since the paid P2
        // has no ticket.
        QTest::mouseClick(d.botones()[1], Qt::LeftButton);
    });
    QTest::mouseClick(v.boton_imprimir(), Qt::LeftButton);
    EXPECT_EQ(ofrecidos,
              (QStringList{"Un solo ticket con todo   —   $270.00", "Un papel por persona   —   2 tickets",
                           "Solo P1   —   $180.00", "Solo P3   —   $90.00", "Cancelar"}));
    ASSERT_EQ(cuentas_mostradas().size(), 2u);
    EXPECT_EQ(cuentas_mostradas()[0].nombre, "cuenta_Mesa_5_orden1_P1");
    EXPECT_EQ(cuentas_mostradas()[1].nombre, "cuenta_Mesa_5_orden1_P3");

    cuando_aparezca<DialogoElegirCuenta>(
        [](DialogoElegirCuenta& d) { QTest::mouseClick(d.botones()[0], Qt::LeftButton); });
    // The ticket with everything carries no person suffix in its name, which tells it apart from
    // the two before it.
    QTest::mouseClick(v.boton_imprimir(), Qt::LeftButton);
    ASSERT_EQ(cuentas_mostradas().size(), 3u);
    EXPECT_EQ(cuentas_mostradas()[2].nombre, "cuenta_Mesa_5_orden1");
    EXPECT_GT(cuentas_mostradas()[2].alto, 0);

    // Closing the chooser by its frame counts as cancelling: the number of papers stays at 3.
    cuando_aparezca<DialogoElegirCuenta>([](DialogoElegirCuenta& d) { d.close(); });
    QTest::mouseClick(v.boton_imprimir(), Qt::LeftButton);
    EXPECT_EQ(cuentas_mostradas().size(), 3u);
}

TEST_F(VentanaComanda, UnaSolaCuentaSeImprimeSinPreguntar)
{
    const auto k = db().abrir_pedido_para_llevar(std::string("Juan")).entero("id");
    captura(k, arrachera, 1, 1, "Pedido");
    DialogoComanda v(nullptr, db(), k);
    v.show();
    QTest::mouseClick(v.boton_imprimir(), Qt::LeftButton);
    ASSERT_EQ(cuentas_mostradas().size(), 1u);
    // Each character that is not fit for a name becomes an underscore, one for one: the space,
    // dash and space before "Juan" give three in a row.
    EXPECT_EQ(cuentas_mostradas()[0].nombre, "cuenta_Para_llevar___Juan_orden1");
    pruebas::guardar_captura(v, "comanda_para_llevar.png");
}

// One order with a line on each side of the rule: pedida can still be removed freely, while
// empezada and otra have been started and need an administrator. empezada also carries a note, for
// the tests that select the wrong row.
class QuitarPlatillo : public VentanaComanda
{
  protected:
    void SetUp() override
    {
        VentanaComanda::SetUp();
        // The spaces inside and around this password are deliberate: they show whether it is
        // compared exactly as typed.
        db().crear_empleado("admin", " cl ave ", "Administradora", true);
        db().crear_empleado("mesero1", "clave1", "Mesero Uno", false);
        k = abrir_mesa();
        pedida = captura(k, sopa, 1, 1, "Pedido");
        empezada = captura(k, arrachera, 2, 1, "En preparación", std::string("término medio"));
        otra = captura(k, arrachera, 1, 1, "Listo");
    }
    // Removes a line answering the administrator dialog with these credentials (nothing:
    // cancel it); returns whether the dialog was asked.
    bool quitar(DialogoComanda& v, std::int64_t linea,
                std::optional<std::pair<QString, QString>> credenciales)
    {
        // Shared with the reaction rather than captured by reference, so a dialog that appears
        // late, or never, cannot touch locals of a call that has ended. If no dialog appears, the
        // result is false and m_texto stays empty.
        auto pedido = std::make_shared<bool>(false);
        auto texto = std::make_shared<QString>();
        cuando_aparezca<DialogoPermisoAdmin>([pedido, texto, credenciales](DialogoPermisoAdmin& d) {
            *pedido = true;
            *texto = d.findChild<QLabel*>()->text();
            if (!credenciales) {
                QTest::mouseClick(d.boton_cancelar(), Qt::LeftButton);
                return;
            }
            QTest::keyClicks(d.usuario(), credenciales->first);
            QTest::keyClicks(d.clave(), credenciales->second);
            QTest::mouseClick(d.boton_autorizar(), Qt::LeftButton);
        });
        elegir_en_cuenta(v, linea);
        QTest::mouseClick(v.boton_quitar(), Qt::LeftButton);
        // Kept for the test to compare, since the dialog no longer exists when quitar returns.
        m_texto = *texto;
        return *pedido;
    }
    std::int64_t k = 0, pedida = 0, empezada = 0, otra = 0;
    QString m_texto;
};

// The kitchen has not started this dish, so nothing is wasted: no question and no administrator,
// but the removal is still recorded under the cashier's user.
TEST_F(QuitarPlatillo, UnoPedidoSeQuitaSinPreguntar)
{
    DialogoComanda v(nullptr, db(), k, {}, login());
    v.show();
    elegir_en_cuenta(v, pedida);
    QTest::mouseClick(v.boton_quitar(), Qt::LeftButton);
    EXPECT_TRUE(cajas().cajas().empty());
    EXPECT_EQ(estado_de(pedida), "Cancelada");
    EXPECT_EQ(v.modelo_cuenta()->rowCount(), 3); // two dishes and one note
    EXPECT_EQ(valor("SELECT empleado_usuario FROM auditoria WHERE accion = 'CANCELAR_LINEA'"), "caja1");
}

TEST_F(QuitarPlatillo, SinFilaOEnUnaNotaSoloAvisa)
{
    DialogoComanda v(nullptr, db(), k, {}, login());
    v.show();
    // The first press happens with no row selected and the second with a note selected. Each has
    // its own sentence, and a note never stands in for its dish.
    QTest::mouseClick(v.boton_quitar(), Qt::LeftButton);
    elegir_en_cuenta(v, empezada, "nota");
    QTest::mouseClick(v.boton_quitar(), Qt::LeftButton);
    ASSERT_EQ(cajas().cajas().size(), 2u);
    EXPECT_EQ(cajas().cajas()[0].mensaje, "Elige primero un platillo de la cuenta.");
    EXPECT_EQ(cajas().cajas()[1].mensaje, "Eso es la nota de un platillo. Elige el platillo.");
    EXPECT_EQ(estado_de(empezada), "En preparación");
}

// Credentials to type in the permission dialog and the sentence expected as an answer.
struct CasoAdmin
{
    const char* usuario;
    const char* clave;
    const char* frase; // "" = removed
};
class CredencialesDeAdmin : public QuitarPlatillo, public ::testing::WithParamInterface<CasoAdmin>
{
};

// Spaces around the user are forgiven ("  admin " is accepted), but those of the password count:
// "cl ave" is not " cl ave ". An employee with the right password but no administrator rights gets
// the same sentence as a wrong password.
TEST_P(CredencialesDeAdmin, SoloUnAdministradorConSuClaveExacta)
{
    const auto [usuario, clave, frase] = GetParam();
    DialogoComanda v(nullptr, db(), k, {}, login());
    v.show();
    ASSERT_TRUE(quitar(v, empezada, std::make_pair(QString::fromUtf8(usuario), QString::fromUtf8(clave))));
    EXPECT_EQ(m_texto,
              "La cocina ya empezó «2 × Arrachera».\n\nSi se quita, ese platillo se desperdicia. Pídele a un "
              "administrador que lo autorice.");
    // An empty sentence marks the case in which the line is removed; the other cases must leave
    // its state untouched.
    if (*frase) {
        ASSERT_EQ(cajas().cajas().size(), 1u);
        EXPECT_EQ(cajas().cajas()[0].titulo, "No se pudo quitar");
        EXPECT_EQ(cajas().cajas()[0].mensaje, frase);
        EXPECT_EQ(estado_de(empezada), "En preparación");
    } else {
        EXPECT_TRUE(cajas().cajas().empty());
        EXPECT_EQ(estado_de(empezada), "Cancelada");
        // The record names both people: the one at the window and the one who gave permission.
        EXPECT_EQ(valor("SELECT empleado_usuario FROM auditoria WHERE accion = 'CANCELAR_LINEA'"),
                  "caja1 (autorizó admin)");
    }
    // Neither credential is kept anywhere in the file.
    EXPECT_EQ(contar("auditoria WHERE detalle LIKE '%cl ave%' OR empleado_usuario LIKE '%cl ave%'"), 0);
}
INSTANTIATE_TEST_SUITE_P(
    Quitar, CredencialesDeAdmin,
    ::testing::Values(CasoAdmin{"  admin ", " cl ave ", ""},
                      CasoAdmin{"admin", "cl ave", "Usuario o contraseña de administrador incorrectos."},
                      CasoAdmin{"admin", "otra", "Usuario o contraseña de administrador incorrectos."},
                      CasoAdmin{"mesero1", "clave1", "Usuario o contraseña de administrador incorrectos."}),
    pruebas::NombrePor<&CasoAdmin::clave>{});

TEST_F(QuitarPlatillo, CadaPlatilloEmpezadoPideOtraVezYCancelarNoQuitaNada)
{
    DialogoComanda v(nullptr, db(), k, {}, login());
    v.show();
    EXPECT_TRUE(quitar(v, empezada, std::make_pair(QString("admin"), QString(" cl ave "))));
    EXPECT_EQ(estado_de(empezada), "Cancelada");
    // The permission just given for empezada does not carry over: otra asks again. Cancelling the
    // dialog leaves the dish as it was, without any message.
    EXPECT_TRUE(quitar(v, otra, std::nullopt));
    EXPECT_EQ(estado_de(otra), "Listo");
    EXPECT_TRUE(quitar(v, otra, std::make_pair(QString("admin"), QString(" cl ave "))));
    EXPECT_EQ(estado_de(otra), "Cancelada");
    EXPECT_TRUE(cajas().cajas().empty());
}

// The window still paints the line as "Pedido" when the station starts it. The administrator is
// asked all the same, so the decision rests on the state in the store at the moment of removing.
TEST_F(QuitarPlatillo, UnoQueLaCocinaEmpezoDespuesDePintarPideAdministrador)
{
    DialogoComanda v(nullptr, db(), k, {}, login());
    v.show();
    std::thread estacion([&] {
        db().cambiar_estado_linea(pedida, "En preparación", std::string("cocina"));
        db().cerrar_conexion_del_hilo();
    });
    estacion.join();
    EXPECT_TRUE(quitar(v, pedida, std::nullopt));
    EXPECT_EQ(estado_de(pedida), "En preparación");
}

TEST_F(QuitarPlatillo, CancelarLaOrdenConPlatillosEmpezadosSeRehusa)
{
    DialogoComanda v(nullptr, db(), k, {}, login());
    v.show();
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(v.boton_cancelar(), Qt::LeftButton);
    // Two boxes: the question and then the refusal, because the started dishes are checked only
    // after the "yes".
    ASSERT_EQ(cajas().cajas().size(), 2u);
    EXPECT_EQ(cajas().cajas()[0].mensaje,
              "¿Cancelar la orden #1 (Mesa 5)?\n\nNo se cobra nada y la mesa queda libre.");
    EXPECT_EQ(cajas().cajas()[0].por_omision, "No");
    EXPECT_TRUE(cajas().cajas()[0].estilos.at("Sí").contains(estilos_qt::PELIGRO));
    // This 2 counts lines, unlike the question on confirming: empezada has quantity 2 and otra has
    // 1, which would be 3 dishes. pedida is not counted, as the kitchen has not started it.
    EXPECT_EQ(cajas().cajas()[1].mensaje, "No se puede cancelar: 2 platillo(s) ya se están preparando o se "
                                          "entregaron. Cóbrala o cancela las líneas una por una.");
    EXPECT_TRUE(v.isVisible());
}

// An order with only unconfirmed dishes can be cancelled whole. The change is reported once more
// after the first painting, and the window closes.
TEST_F(VentanaComanda, CancelarLaOrdenLaCierra)
{
    const auto k = abrir_mesa();
    captura(k, arrachera);
    int cambios = 0;
    DialogoComanda v(
        nullptr, db(), k, [&] { ++cambios; }, login());
    v.show();
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(v.boton_cancelar(), Qt::LeftButton);
    EXPECT_EQ(valor("SELECT estado FROM comandas"), "Cancelada");
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(cambios, 2);
}

TEST_F(VentanaComanda, EnterEnLosCamposNoOprimeNingunBoton)
{
    const auto k = abrir_mesa();
    captura(k, arrachera, 1, 1, "Pedido");
    std::vector<Cobro> vistos;
    DialogoComanda v(nullptr, db(), k, {}, login(), caja(vistos, true));
    v.show();
    // With a dish selected and a register that accepts, any button set off by Enter would leave a
    // trace: a new line, a recorded charge or a message box.
    elegir_platillo(v, "Sopa de tortilla");
    for (QWidget* campo :
         std::initializer_list<QWidget*>{v.campo_busqueda(), v.campo_cantidad(), v.campo_nota()}) {
        campo->setFocus();
        QTest::keyClick(campo, Qt::Key_Return);
        QTest::keyClick(campo, Qt::Key_Enter);
    }
    EXPECT_TRUE(vistos.empty());
    EXPECT_TRUE(cajas().cajas().empty());
    EXPECT_EQ(contar("comanda_lineas"), 1);
    EXPECT_TRUE(v.isVisible());
    // In a QDialog, push buttons are autoDefault unless told otherwise, and Enter in a field then
    // presses one of them. This catches a button added later without turning that off.
    for (auto* b : v.findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->isDefault() || b->autoDefault()) << b->text().toStdString();
    }
}

TEST_F(VentanaComanda, UnaSegundaActivacionMientrasCorreLaPrimeraSeIgnora)
{
    const auto k = abrir_mesa();
    captura(k, arrachera, 1, 1, "Pedido");
    int llamadas = 0;
    // The callback needs the window it is being handed to, so it goes through a pointer that is
    // filled in once the window is built and before anything is pressed.
    DialogoComanda* ventana = nullptr;
    DialogoComanda v(nullptr, db(), k, {}, login(), [&](std::int64_t, std::optional<std::int64_t>) {
        ++llamadas;
        // The cashier clicks again while the register is still deciding.
        QTest::mouseClick(ventana->boton_cobrar(), Qt::LeftButton);
        return false;
    });
    ventana = &v;
    v.show();
    QTest::mouseClick(v.boton_cobrar(), Qt::LeftButton);
    EXPECT_EQ(llamadas, 1);

    captura(k, sopa);
    cajas().responder(QMessageBox::No);
    // Setting an empty presenter is done here only to get hold of the recording one, which the
    // call returns. The wrapper below counts the question and then passes it on to that recorder,
    // which answers "No".
    messagebox::Presentador grabado = messagebox::poner_presentador({});
    int preguntas = 0;
    messagebox::poner_presentador({[&](QMessageBox& caja) {
                                       ++preguntas;
                                       // The same second press, this time while the confirmation
                                       // question is open.
                                       QTest::mouseClick(v.boton_confirmar(), Qt::LeftButton);
                                       return grabado.mostrar(caja);
                                   },
                                   {}});
    QTest::mouseClick(v.boton_confirmar(), Qt::LeftButton);
    EXPECT_EQ(preguntas, 1);
}

TEST_F(VentanaComanda, UnPedidoPagadoSeAbrePeroNoRecibeMas)
{
    const auto k = db().abrir_pedido_para_llevar(std::string("Ana")).entero("id");
    // The dish is paid for while the kitchen still works on it; the account shows "Cobrado" and
    // not the kitchen's state.
    const auto l = captura(k, arrachera, 1, 1, "En preparación");
    cobrar_linea(l);
    ejecutar("UPDATE comandas SET estado = 'Cobrada'");
    DialogoComanda v(nullptr, db(), k);
    v.show();
    EXPECT_EQ(celda(v, 0, 2), "Cobrado");
    EXPECT_FALSE(v.boton_cobrar()->isEnabled());
    agregar(v, "Cerveza");
    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(cajas().cajas()[0].mensaje, "No se puede agregar a una comanda que ya se cerró.");
}

// ---- category buttons ----

TEST_F(VentanaComanda, ColorDeCategoriaSeGuardaAclarado)
{
    DialogoComanda v(nullptr, db(), abrir_mesa());
    auto* botones = v.categorias();
    cajas().responder_color(QColor("#ff0000"));
    // The caller owns the menu it receives. Each menu is built from the colours of that moment,
    // which is why a new one is requested after every change.
    std::unique_ptr<QMenu> menu(botones->menu_de_color("Carnes"));
    const auto acciones = menu->actions();
    EXPECT_EQ(acciones[0]->text(), "Color de «Carnes»");
    EXPECT_FALSE(acciones[0]->isEnabled());
    EXPECT_EQ(acciones[1]->text(), "Rosa");
    EXPECT_FALSE(acciones.back()->isEnabled()); // "Quitar el color" without a colour
    acciones[acciones.size() - 2]->trigger();   // "Otro color…"
    ASSERT_EQ(cajas().colores_pedidos().size(), 1u);
    EXPECT_EQ(cajas().colores_pedidos()[0].titulo, "Color de «Carnes»");
    EXPECT_EQ(cajas().colores_pedidos()[0].actual, "#fadadd");
    // The colour chosen is lightened before it is used: from #ff0000 the red stays at ff, while
    // green and blue rise from 00 to a3. The button, the widget's map and the database all hold
    // the lightened value.
    EXPECT_EQ(botones->colores().at("Carnes"), "#ffa3a3");
    EXPECT_TRUE(botones->boton("Carnes")->styleSheet().contains("#ffa3a3"));
    EXPECT_EQ(catalogo_comun::colores_de_categorias(db()).at("Carnes"), "#ffa3a3");

    std::unique_ptr<QMenu> otra_vez(botones->menu_de_color("Carnes"));
    EXPECT_TRUE(otra_vez->actions().back()->isEnabled());
    otra_vez->actions()[4]->trigger(); // "Lima"
    // The colours of the menu are stored as they are, without being lightened again.
    EXPECT_EQ(catalogo_comun::colores_de_categorias(db()).at("Carnes"), "#e6f5c9");
    std::unique_ptr<QMenu> tercera(botones->menu_de_color("Carnes"));
    // The current colour is ticked in the menu, and the last action, enabled only when there is a
    // colour, removes the entry from the database altogether.
    EXPECT_TRUE(tercera->actions()[4]->isChecked());
    tercera->actions().back()->trigger();
    EXPECT_TRUE(catalogo_comun::colores_de_categorias(db()).empty());
}

// Tests the row of category buttons by itself, without a window or a database, with ten buttons:
// "Todas" and nine more.
TEST(BotonesDeCategoria, SeReacomodanPorAnchoYElegirNoCambiaTamanos)
{
    QStringList categorias{"Todas"};
    for (int i = 1; i <= 9; ++i) {
        categorias << QString("Cat %1").arg(i);
    }
    QStringList elegidas;
    BotonesDeCategoria botones(categorias, [&](const QString& c) { elegidas << c; }, {{"Cat 2", "#fadadd"}});
    EXPECT_EQ(botones.elegida(), "Todas");
    botones.resize(880, 200);
    botones.show();
    // The widths work out at 110 pixels per button: 880 gives 8 to a row and 440 gives 4.
    EXPECT_EQ(botones.por_fila(), 8);
    botones.resize(440, 200);
    // The new arrangement is checked after the pending events have run, since positions are
    // settled by the layout.
    QApplication::processEvents();
    EXPECT_EQ(botones.por_fila(), 4);
    // At 4 to a row, "Todas" and Cat 1 to Cat 3 fill the first one, so Cat 4 is the first button
    // further down.
    EXPECT_EQ(botones.boton("Cat 3")->y(), botones.boton("Todas")->y());
    EXPECT_GT(botones.boton("Cat 4")->y(), botones.boton("Todas")->y());

    std::vector<QSize> antes;
    for (const auto& c : categorias) {
        // Taken before any click: if the style of the chosen button made it larger or smaller, the
        // buttons would shift under the finger on every choice.
        antes.push_back(botones.boton(c)->sizeHint());
    }
    QTest::mouseClick(botones.boton("Cat 2"), Qt::LeftButton);
    QTest::mouseClick(botones.boton("Cat 7"), Qt::LeftButton);
    for (int i = 0; i < categorias.size(); ++i) {
        EXPECT_EQ(botones.boton(categorias[i])->sizeHint(), antes[static_cast<std::size_t>(i)]) << i;
    }
    // One call per click, in order. The initial "Todas" is chosen without calling back.
    EXPECT_EQ(elegidas, (QStringList{"Cat 2", "Cat 7"}));
    EXPECT_TRUE(botones.boton("Cat 7")->styleSheet().contains(estilos_qt::PRIMARIO));
}

} // namespace
} // namespace velmora::pruebas
