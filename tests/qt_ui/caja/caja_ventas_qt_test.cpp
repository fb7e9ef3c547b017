// The register as the cashier works it: typing and scanning, the cart's buttons, held sales,
// services, the bills sent to the desk, the checkout and the receipt; then what the file holds.
#include "comun/nombre_de_caso.h"
#include "qt_ui/caja/caja_finalizar_qt.h"
#include "qt_ui/caja/caja_ventas_qt.h"
#include "qt_ui/salida/ticket_qt.h"

#include "datos/database.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/ventana/app_qt.h"
#include "qt_ui/ventana/pantallas_qt.h"

#include "captura_prueba.h"
#include "comun/comandos_falsos.h"
#include "comun/datos_test.h"
#include "imprimir_qt.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace velmora::pruebas {
namespace {

// Runs `f` on the next modal dialog of type T once it is open (polled from the event loop).
template <class T> void cuando_abra(std::function<void(T&)> f, int intentos = 300)
{
    // Each try queues the next one 10 ms later, so the default 300 give the dialog about three
    // seconds to appear. After the last one `f` is dropped without a word, which is why a test
    // that must know it ran sets a flag of its own. Queue it before the call that opens the
    // dialog, since that call does not return until the dialog closes.
    QTimer::singleShot(10, qApp, [f = std::move(f), intentos]() mutable {
        // The cast gives null both when no modal window is open and when the one on top is of
        // another type. Watchers for two dialogs can therefore be queued together, and each waits
        // for its own.
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // `f` runs inside the dialog's own event loop, so it has to close the dialog or the
            // caller stays blocked.
            f(*d);
            return;
        }
        if (intentos > 0) {
            cuando_abra<T>(std::move(f), intentos - 1);
        }
    });
}

// Queue this before the sale is confirmed: the receipt is modal too and would hold up the test.
void cerrar_ticket()
{
    cuando_abra<DialogoTicket>([](DialogoTicket& t) { t.accept(); });
}

// The tests count on starting from empty tables, since several expect the first order, client or
// order line to have id 1. Products are written with plain SQL, while orders, clients and services
// go through the store's own calls.
class Caja : public DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        // The checkout refuses to open without a shift, so each test begins with one;
        // SinTurnoNoSeAbreElCobro closes it again.
        db().abrir_turno(std::string("caja"), 500.0);
    }

    // Returns the id of the variant, not of the product; `producto_de` goes from one to the other.
    // With `controla` false a stock of 0 does not stop a sale, so most tests leave both at their
    // defaults.
    std::int64_t variante(const std::string& nombre, double precio, std::int64_t stock = 0,
                          bool controla = false, const char* codigo = nullptr,
                          const char* presentacion = nullptr, bool activa = true)
    {
        auto& c = db().conn();
        SQLite::Statement p(c, "INSERT INTO productos (nombre, categoria, precio_venta, precio_costo, "
                               "controla_stock) VALUES (?, 'Bebidas', ?, 5, ?)");
        p.bind(1, nombre);
        p.bind(2, precio);
        p.bind(3, controla ? 1 : 0);
        p.exec();
        // Read before the second INSERT, which replaces the connection's last row id with that of
        // the variant.
        const auto pid = c.getLastInsertRowid();
        SQLite::Statement v(c, "INSERT INTO variantes (producto_id, presentacion, codigo, stock, activo) "
                               "VALUES (?, ?, ?, ?, ?)");
        v.bind(1, pid);
        // A parameter left unbound is NULL in SQLite, so a variant without presentation or code
        // gets NULL and not an empty text.
        if (presentacion) {
            v.bind(2, presentacion);
        }
        if (codigo) {
            v.bind(3, codigo);
        }
        v.bind(4, stock);
        v.bind(5, activa ? 1 : 0);
        v.exec();
        return c.getLastInsertRowid();
    }
    // `valor` hands the column back as text, hence the conversion.
    std::int64_t producto_de(std::int64_t v)
    {
        return std::stoll(valor("SELECT producto_id FROM variantes WHERE id = " + std::to_string(v)));
    }

    // An order at table `mesa` with one line per (presentation, quantity, person), all delivered.
    std::int64_t comanda(const std::string& mesa,
                         const std::vector<std::tuple<std::int64_t, int, int>>& lineas)
    {
        const auto k = db().abrir_comanda(db().agregar_mesa(mesa, std::nullopt, 6)).entero("id");
        for (const auto& [v, cantidad, persona] : lineas) {
            // The product goes first and the variant fourth. Both are 64-bit ids, so swapping them
            // would still compile.
            db().agregar_linea(k, producto_de(v), cantidad, v, std::nullopt, persona);
        }
        // There is no WHERE: lines of orders made earlier in the same test become delivered too.
        // Lines added afterwards keep the state the store gave them.
        db().conn().exec("UPDATE comanda_lineas SET estado = 'Entregado'");
        return k;
    }

    // The window has to be shown and active, because the tests check keyboard focus and
    // visibility, and a hidden or inactive window has neither. EXPECT is used since ASSERT cannot
    // appear in a function that returns a value.
    std::unique_ptr<TabVentas> tab()
    {
        auto t = std::make_unique<TabVentas>(db(), [] { return std::optional<std::string>("caja"); });
        t->resize(1280, 760);
        t->show();
        t->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(t.get()));
        return t;
    }

    // With `enter` false the text stays in the box and the result list can be looked at before
    // anything is added to the cart.
    static void escribir(TabVentas& t, const QString& texto, bool enter = true)
    {
        // A refused product leaves its text in the box, and the new text would be typed after it.
        t.campo_busqueda()->clear();
        QTest::keyClicks(t.campo_busqueda(), texto);
        if (enter) {
            QTest::keyClick(t.campo_busqueda(), Qt::Key_Return);
        }
    }

    // Opens the checkout, lets `f` work it, and closes the receipt that follows a sale.
    static void cobrar(TabVentas& t, std::function<void(DialogoFinalizarVenta&)> f)
    {
        // Both watchers are queued before the click. The receipt's one keeps polling while the
        // checkout is on top, because the cast to DialogoTicket fails on it, and acts once the
        // receipt takes its place.
        cuando_abra<DialogoFinalizarVenta>(std::move(f));
        cerrar_ticket();
        QTest::mouseClick(t.boton_finalizar(), Qt::LeftButton);
    }

    // Records the message boxes in the order they come up, so none waits for a person. `responder`
    // has to be called before the action that asks; with no answer set, the sale confirmation goes
    // ahead, as the checkout tests show.
    messagebox::PresentadorGrabado grabado;
};

// Both codes contain "123", so both products are listed. Enter must take the one whose code is
// exactly that, even though it is on the second row.
TEST_F(Caja, ElCodigoExactoGanaALaLista)
{
    const auto v1234 = variante("Agua", 10, 0, false, "1234");
    // The name sorts after "Agua" on purpose: taking the first row would then put the wrong
    // product in the cart.
    const auto v123 = variante("Zarzamora", 20, 0, false, "123");
    auto t = tab();
    escribir(*t, "123", false);
    ASSERT_EQ(t->modelo_resultados()->rowCount(), 2); // "Agua" (1234) is listed first
    QTest::keyClick(t->campo_busqueda(), Qt::Key_Return);
    ASSERT_EQ(t->carrito().renglones().size(), 1u);
    EXPECT_EQ(t->carrito().renglones()[0].variante_id, v123);
    EXPECT_TRUE(t->campo_busqueda()->text().isEmpty());
    EXPECT_TRUE(t->campo_busqueda()->hasFocus());
    // Blanks around a code do not keep it from being found.
    escribir(*t, " 1234 ");
    EXPECT_EQ(t->carrito().renglones()[1].variante_id, v1234);
}

// "999" is the exact code of an inactive variant and also the start of the active "9991". The
// inactive one must not be sold, so Enter falls through to the first row listed.
TEST_F(Caja, CodigoInactivoCaeAlPrimerRenglonYLoDesconocidoAvisa)
{
    variante("Horchata", 25, 0, false, "999", nullptr, false);
    const auto listada = variante("Horchata grande", 35, 0, false, "9991");
    auto t = tab();
    escribir(*t, "999");
    ASSERT_EQ(t->carrito().renglones().size(), 1u);
    EXPECT_EQ(t->carrito().renglones()[0].variante_id, listada);
    // No product has this code, not even in part, so the cart keeps its single line and the notice
    // tells the cashier what to do.
    escribir(*t, "7501055300075");
    EXPECT_EQ(t->carrito().renglones().size(), 1u);
    EXPECT_TRUE(t->aviso_busqueda()->isVisible());
    EXPECT_EQ(t->aviso_busqueda()->text(),
              "Nada con «7501055300075». Si lo escaneaste, ese código todavía no está dado de alta en ningún "
              "producto: se le pone al editarlo en el catálogo.");
}

// Blanks count as a search for everything, cut at 15 of the 20 dishes and with no notice. A box
// that is really empty lists nothing.
TEST_F(Caja, BlancosListanQuinceYVacioNada)
{
    for (int i = 0; i < 20; ++i) {
        // Starting at 10 keeps the numbers at two digits, so order by name and order by number
        // agree and "Plato 10" comes first.
        variante("Plato " + std::to_string(10 + i), 10);
    }
    auto t = tab();
    escribir(*t, "  ", false);
    EXPECT_EQ(t->modelo_resultados()->rowCount(), 15);
    EXPECT_FALSE(t->aviso_busqueda()->isVisible());
    EXPECT_EQ(t->modelo_resultados()->data(t->modelo_resultados()->index(0, 0)).toString(), "Plato 10");
    EXPECT_EQ(t->modelo_resultados()->data(t->modelo_resultados()->index(0, 3)).toString(), "—");
    t->campo_busqueda()->clear();
    EXPECT_EQ(t->modelo_resultados()->rowCount(), 0);
}

TEST_F(Caja, SinStockSeRechazaEnPantalla)
{
    // `true` is what makes the stock of 0 count; the same product without stock control would be
    // sold.
    variante("Agua", 10, 0, true, "55");
    auto t = tab();
    escribir(*t, "55");
    EXPECT_TRUE(t->carrito().vacio());
    ASSERT_EQ(grabado.cajas().size(), 1u);
    EXPECT_EQ(grabado.cajas()[0].tipo, "warning");
    EXPECT_EQ(grabado.cajas()[0].mensaje, "'Agua' no tiene stock disponible.");
    EXPECT_EQ(t->campo_busqueda()->text(), "55"); // not cleared after a refusal
}

TEST_F(Caja, MasOrdenadoPorSubtotalSubeSiempreElMismo)
{
    variante("Barato", 10, 0, false, "1");
    variante("Caro", 90, 0, false, "2");
    auto t = tab();
    escribir(*t, "1");
    escribir(*t, "2");
    t->tabla_carrito()->sortByColumn(3, Qt::DescendingOrder); // "Caro" on top
    t->tabla_carrito()->selectRow(1);                         // "Barato"
    // One selection serves three presses, so it has to stay on the same product after each change
    // of quantity redraws the subtotals.
    for (int i = 0; i < 3; ++i) {
        t->_mas();
    }
    EXPECT_EQ(t->carrito().renglones()[0].cantidad, 4);
    EXPECT_EQ(t->carrito().renglones()[1].cantidad, 1);
    EXPECT_EQ(t->etiqueta_total()->text(), "TOTAL: $130.00");
}

// While a table's account is loaded, held sales can be neither opened nor added to. Both actions
// answer with the same sentence, and the held sale and the loaded account stay as they were.
TEST_F(Caja, EsperaYSuRechazoConCuentaCargada)
{
    variante("Café", 30, 0, false, "1");
    const auto mole = variante("Mole", 120);
    const auto k = comanda("4", {{mole, 1, 1}});
    auto t = tab();
    escribir(*t, "1");
    // Holding the coffee empties the cart, so loading the order has no counter sale to ask about.
    // The two boxes counted further down are therefore just the two refusals.
    t->_poner_en_espera();
    EXPECT_EQ(t->ventas_en_espera(), 1u);
    EXPECT_EQ(t->boton_en_espera()->text(), "📋 En espera (1)");
    ASSERT_TRUE(t->cargar_comanda(k, std::nullopt));
    EXPECT_TRUE(t->banner()->isVisible());
    EXPECT_EQ(t->banner()->text(), "🍽  Cobrando Mesa 4 · orden #1");
    t->_ver_en_espera(); // the window's close guard calls this too
    t->_poner_en_espera();
    ASSERT_EQ(grabado.cajas().size(), 2u);
    for (const auto& c : grabado.cajas()) {
        EXPECT_EQ(c.titulo, "Cobrando una mesa");
        EXPECT_EQ(c.mensaje,
                  "Primero termina de cobrar Mesa 4 o suelta la cuenta con «Vaciar»: mientras se cobra "
                  "una cuenta, las ventas en espera no se tocan.");
    }
    EXPECT_EQ(t->ventas_en_espera(), 1u);
    EXPECT_EQ(t->carrito().renglones()[0].nombre, "Mole");
}

// A loaded account is read-only at the register: adding and lowering a quantity are both refused,
// and the only way out is to let go of it, which leaves the order open.
TEST_F(Caja, CuentaCargadaRechazosYDejarDeCobrar)
{
    variante("Café", 30, 0, false, "1");
    const auto mole = variante("Mole", 100);
    const auto k = comanda("4", {{mole, 2, 1}, {mole, 1, 1}});
    // Same dish and same person but another price, so the two lines must not be joined. Merged as
    // 3 at 100 they would charge 300 instead of 2 x 100 + 110 = 310.
    db().conn().exec("UPDATE comanda_lineas SET precio_unitario = 110 WHERE id = 2");
    auto t = tab();
    escribir(*t, "1");
    grabado.responder(QMessageBox::No); // keeps the half-done counter sale
    EXPECT_FALSE(t->cargar_comanda(k, std::nullopt));
    EXPECT_EQ(t->carrito().renglones()[0].nombre, "Café");
    // With Yes the counter sale is given up and the account takes its place in the cart.
    grabado.responder(QMessageBox::Yes);
    ASSERT_TRUE(t->cargar_comanda(k, std::nullopt));
    ASSERT_EQ(t->carrito().renglones().size(), 2u); // 2 x 100 and 1 x 110
    // A dish added here would be charged without the kitchen hearing of it, so the scan is turned
    // down.
    escribir(*t, "1");
    EXPECT_EQ(grabado.cajas().back().mensaje,
              "El carrito trae lo consumido en Mesa 4. Para agregarle algo, hazlo "
              "desde la mesa: así la cocina se entera.");
    // `_menos` acts on the selected row; without a selection the refusal would not be put to the
    // test.
    t->tabla_carrito()->selectRow(0);
    t->_menos();
    EXPECT_EQ(grabado.cajas().back().titulo, "Cobrando una mesa");
    EXPECT_EQ(t->carrito().renglones()[0].cantidad, 2);
    grabado.responder(QMessageBox::Yes);
    // On a loaded account the same button asks a different question, and Yes empties the cart
    // without cancelling the table's order.
    t->_vaciar();
    EXPECT_EQ(grabado.cajas().back().titulo, "Dejar de cobrar");
    EXPECT_EQ(grabado.cajas().back().mensaje,
              "¿Dejar de cobrar Mesa 4?\n\nLa mesa NO se cancela: sigue abierta con su orden.");
    EXPECT_FALSE(t->carrito().cobrando_cuenta());
    EXPECT_TRUE(t->carrito().vacio());
    EXPECT_FALSE(t->banner()->isVisible());
    EXPECT_EQ(db().obtener_comanda(k)->texto("estado"), "Abierta");
}

// The cashier agrees to give up the counter sale, yet the order turns out to be empty. The cart
// may be replaced only once there is something to put in it, so the coffee has to survive.
TEST_F(Caja, NadaQueCobrarDejaElCarritoComoEstaba)
{
    variante("Café", 30, 0, false, "1");
    const auto k = comanda("4", {});
    auto t = tab();
    escribir(*t, "1");
    grabado.responder(QMessageBox::Yes);
    EXPECT_FALSE(t->cargar_comanda(k, std::nullopt));
    EXPECT_EQ(grabado.cajas().back().titulo, "Nada que cobrar");
    EXPECT_EQ(t->carrito().renglones()[0].nombre, "Café");
}

// The same service added twice becomes one line with quantity 2, so the total is 2 x 150 = 300.
TEST_F(Caja, ServicioDesdeSuDialogo)
{
    db().agregar_servicio("Descorche", 150.0);
    auto t = tab();
    for (int i = 0; i < 2; ++i) {
        // A watcher serves a single dialog, so each turn of the loop queues its own before opening
        // it.
        cuando_abra<DialogoElegirServicio>([](DialogoElegirServicio& d) {
            ASSERT_TRUE(d.combo());
            EXPECT_EQ(d.combo()->currentText(), "Descorche — $150.00");
            QTest::mouseClick(d.boton_agregar(), Qt::LeftButton);
        });
        t->_servicio();
    }
    ASSERT_EQ(t->carrito().renglones().size(), 1u);
    EXPECT_EQ(t->carrito().renglones()[0].cantidad, 2);
    EXPECT_EQ(t->etiqueta_total()->text(), "TOTAL: $300.00");
}

TEST_F(Caja, SinTurnoNoSeAbreElCobro)
{
    // Closed with the same 500 it was opened with, before the register is built.
    db().cerrar_turno(db().turno_abierto()->entero("id"), 500.0);
    variante("Café", 30, 0, false, "1");
    auto t = tab();
    escribir(*t, "1");
    // No watcher is queued here: the call has to come back by itself after the message, with the
    // cart untouched.
    t->_finalizar();
    EXPECT_EQ(grabado.cajas().back().titulo, "Sin turno de caja abierto");
    EXPECT_EQ(t->carrito().renglones().size(), 1u);
}

// The button behaves in three ways depending on how many bills wait: none gives a message, one is
// offered straight away in a question, and two open a list to pick from.
TEST_F(Caja, FilaDeCobrosNingunaUnaYDos)
{
    const auto mole = variante("Mole", 100);
    auto t = tab();
    // Called by hand so that the test need not wait for the four-second timer.
    t->contar_cobros();
    EXPECT_EQ(t->boton_por_cobrar()->text(), "💳 Por cobrar");
    EXPECT_FALSE(t->boton_por_cobrar()->isEnabled());
    // Called directly, since the disabled button could not be clicked; the method has its own
    // answer for an empty queue.
    t->_por_cobrar();
    EXPECT_EQ(grabado.cajas().back().titulo, "Nada esperando");

    const auto k1 = comanda("1", {{mole, 1, 1}});
    // No person is given, so the bill is for the whole table, with a tip of 10.
    db().pedir_cobro(k1, std::nullopt, Valor{10.0});
    t->contar_cobros();
    EXPECT_EQ(t->boton_por_cobrar()->text(), "💳 Por cobrar (1)");
    grabado.responder(QMessageBox::No);
    t->_por_cobrar();
    EXPECT_EQ(grabado.cajas().back().titulo, "Cobrar la cuenta");
    EXPECT_EQ(grabado.cajas().back().mensaje,
              "Mesa 1 — con propina de $10.00.\n\n¿Se pasa al carrito para cobrarla?");
    EXPECT_TRUE(t->carrito().vacio());

    const auto k2 = comanda("2", {{mole, 2, 2}});
    // Only person 2 asks here: 2 x 100 = 200. A tip of 0 is shown as a dash, not as $0.00.
    db().pedir_cobro(k2, 2, Valor{0.0});
    // If no list came up, the checks inside the watcher would not run and nothing would fail; this
    // flag shows that they did.
    bool listadas = false;
    cuando_abra<DialogoCuentasPorCobrar>([&](DialogoCuentasPorCobrar& d) {
        listadas = true;
        EXPECT_EQ(d.modelo()->rowCount(), 2);
        EXPECT_EQ(d.modelo()->data(d.modelo()->index(1, 0)).toString(), "Mesa 2  ·  Persona 2");
        EXPECT_EQ(d.modelo()->data(d.modelo()->index(1, 2)).toString(), "$200.00");
        EXPECT_EQ(d.modelo()->data(d.modelo()->index(1, 3)).toString(), "—");
        d.reject();
    });
    t->_por_cobrar();
    EXPECT_TRUE(listadas);
    EXPECT_TRUE(t->carrito().vacio());
}

// The account taken is the one under the cursor in the order the list is shown.
TEST_F(Caja, LaCuentaElegidaEsLaDeLaFilaQueSeVe)
{
    const auto mole = variante("Mole", 100);
    const auto k1 = comanda("1", {{mole, 1, 1}});
    const auto k2 = comanda("2", {{mole, 2, 2}});
    db().pedir_cobro(k1, std::nullopt, Valor{10.0});
    db().pedir_cobro(k2, 2, Valor{0.0});
    // Built but not executed, so `_elegir` can be called directly and its result read straight
    // after.
    DialogoCuentasPorCobrar d(nullptr, db(), db().listar_cobros_pedidos());
    // The screen order is now the reverse of the list handed to the dialog: row 0 on screen is
    // entry 1 of the list. Reading the list with the screen row would return table 1.
    d.tabla()->sortByColumn(2, Qt::DescendingOrder); // the larger bill, listed second, on top
    d.tabla()->selectRow(0);
    d._elegir();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_TRUE(d.elegida());
    EXPECT_EQ(d.elegida()->entero("id"), k2);
    // The person has to come along with the order, or the whole table would be charged instead of
    // person 2's share.
    EXPECT_EQ(d.elegida()->entero_opt("cobro_cuenta"), std::optional<std::int64_t>(2));
}

// One order paid in two parts: person 1 owes 100 and person 2 owes 200 and asked for the bill with
// a tip of 30. Each payment must use only its own person's lines, tip and request.
TEST_F(Caja, PropinaYPeticionPorPersona)
{
    const auto mole = variante("Mole", 100);
    const auto k = comanda("3", {{mole, 1, 1}, {mole, 2, 2}});
    db().pedir_cobro(k, 2, Valor{30.0});
    auto t = tab();
    // Person 1 from the floor: person 2's tip is not taken.
    ASSERT_TRUE(t->cargar_comanda(k, 1));
    cobrar(*t, [](DialogoFinalizarVenta& d) {
        EXPECT_FALSE(d.calculo().propina_elegida());
        d.combo_metodo()->setCurrentText("Tarjeta");
        d._confirmar();
    });
    EXPECT_EQ(contar("ventas"), 1);
    ASSERT_EQ(db().listar_cobros_pedidos().size(), 1u); // person 2's request stays
    // Person 2 from the queue: its tablet tip is chosen.
    grabado.responder(QMessageBox::Yes);
    // Queued before `_por_cobrar`, which leads to the checkout once its question gets a Yes.
    cuando_abra<DialogoFinalizarVenta>([](DialogoFinalizarVenta& d) {
        EXPECT_EQ(d.calculo().propina_elegida().value_or(""), "15"); // 15 % of 200
        EXPECT_DOUBLE_EQ(d.calculo().propina(), 30.0);
        d.combo_metodo()->setCurrentText("Tarjeta");
        d._confirmar();
    });
    cerrar_ticket();
    t->_por_cobrar();
    // These two waits keep the event loop running, so the test holds even if the checkout is
    // opened after `_por_cobrar` has returned.
    QTRY_COMPARE_WITH_TIMEOUT(contar("ventas"), 2LL, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(db().listar_cobros_pedidos().empty(), 5000);
    EXPECT_EQ(valor("SELECT propina FROM ventas ORDER BY id DESC LIMIT 1"), "30.0");
    EXPECT_TRUE(db().listar_cobros_pedidos().empty());
    // Both people have paid by now, so nothing is left to charge and the order itself closes.
    EXPECT_EQ(db().obtener_comanda(k)->texto("estado"), "Cobrada");
}

// `recibido` is what the cashier types and `guardado` what the sale must store. With cash they
// match; with the other methods nothing is typed and the sale stores the total, 100.
struct CasoMetodo
{
    const char* metodo;
    double recibido;
    double guardado;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CasoMetodo. Without it the case would be printed as raw bytes.
void PrintTo(const CasoMetodo& c, std::ostream* os) { *os << c.metodo; }

class VentaDeMostrador : public Caja, public ::testing::WithParamInterface<CasoMetodo>
{
};

// Three coffees at 33.30 add up to 99.90, but the register charges and stores a rounded 100.00.
// The tracked stock goes from 10 to 7, and cash of 100.50 leaves 0.50 in change.
TEST_P(VentaDeMostrador, RegistraUnaVentaYBajaElStock)
{
    const auto& caso = GetParam();
    const auto v = variante("Café", 33.30, 10, true, "1");
    auto t = tab();
    for (int i = 0; i < 3; ++i) {
        escribir(*t, "1");
    }
    cobrar(*t, [&](DialogoFinalizarVenta& d) {
        EXPECT_EQ(d.etiqueta_total()->text(), "Total a pagar: $100.00");
        d.combo_metodo()->setCurrentText(caso.metodo);
        // The amount received is asked for only with cash; the other methods hide the field.
        EXPECT_EQ(d.campo_recibido()->isVisible(), std::string(caso.metodo) == "Efectivo");
        if (std::string(caso.metodo) == "Efectivo") {
            d.campo_recibido()->setValue(caso.recibido);
            EXPECT_EQ(d.etiqueta_cambio()->text(), "Cambio a entregar: $0.50");
        }
        d._confirmar();
    });
    ASSERT_EQ(contar("ventas"), 1);
    EXPECT_EQ(valor("SELECT metodo_pago FROM ventas"), caso.metodo);
    // An exact comparison of doubles works here because 100.5 and 100 have an exact binary form.
    EXPECT_EQ(std::stod(valor("SELECT recibido FROM ventas")), caso.guardado);
    EXPECT_EQ(valor("SELECT total FROM ventas"), "100.0");
    EXPECT_EQ(std::stoll(valor("SELECT stock FROM variantes WHERE id = " + std::to_string(v))), 7);
    EXPECT_TRUE(t->carrito().vacio());
    // The first box of the test is the question before the sale, and Yes is its default button, so
    // Enter alone accepts it.
    const auto& pregunta = grabado.cajas().front();
    EXPECT_EQ(pregunta.titulo, "Confirmar venta");
    EXPECT_EQ(pregunta.por_omision, "Sí");
}

INSTANTIATE_TEST_SUITE_P(Metodos, VentaDeMostrador,
                         ::testing::Values(CasoMetodo{"Efectivo", 100.50, 100.50},
                                           CasoMetodo{"Tarjeta", 0, 100.0},
                                           CasoMetodo{"Transferencia", 0, 100.0}),
                         pruebas::NombrePorImpresion{});

// A cent short is refused before any question is asked and the dialog stays open. Once the sale is
// registered, another Enter or a direct confirm must neither ask again nor register a second one.
TEST_F(Caja, FaltaDineroYEnterDosVecesUnaSolaVenta)
{
    variante("Café", 100, 0, false, "1");
    auto t = tab();
    escribir(*t, "1");
    cobrar(*t, [&](DialogoFinalizarVenta& d) {
        // One cent under the total, the smallest amount that can be missing.
        d.campo_recibido()->setValue(99.99);
        d._confirmar();
        EXPECT_EQ(grabado.cajas().back().titulo, "Falta dinero");
        EXPECT_EQ(grabado.cajas().back().mensaje, "Con $99.99 no alcanza para pagar $100.00.");
        d.campo_recibido()->setValue(200);
        d.campo_recibido()->setFocus();
        QTest::keyClick(d.campo_recibido(), Qt::Key_Return);
        EXPECT_TRUE(d.venta_id().has_value()); // Enter in the amount confirms
        // The sale already has an id at this point, so these two repeats must have no effect.
        QTest::keyClick(d.campo_recibido(), Qt::Key_Return);
        d._confirmar();
    });
    EXPECT_EQ(contar("ventas"), 1);
    const auto preguntas = std::count_if(grabado.cajas().begin(), grabado.cajas().end(),
                                         [](const auto& c) { return c.titulo == "Confirmar venta"; });
    EXPECT_EQ(preguntas, 1);
    EXPECT_EQ(valor("SELECT cambio FROM ventas"), "100.0");
    EXPECT_TRUE(grabado.cajas().back().mensaje.contains("Cambio: $100.00"));
}

// A name that matches a client brings that client's discount: 10 % of 200 is 20, leaving 180. Any
// other text is kept on the sale as a plain name, with no client id and no discount.
TEST_F(Caja, DescuentoDelClienteYClienteLibre)
{
    db().agregar_cliente("Luz Díaz", "5512345678", std::nullopt, std::nullopt, 10);
    variante("Mole", 200, 0, false, "1");
    auto t = tab();
    escribir(*t, "1");
    cobrar(*t, [&](DialogoFinalizarVenta& d) {
        d.combo_cliente()->setEditText("Luz Díaz");
        EXPECT_EQ(d.etiqueta_total()->text(), "Total: $200.00  →  $180.00");
        EXPECT_EQ(d.etiqueta_ahorro()->text(), "Descuento cliente (10%): ahorras $20.00");
        // Cutting the name short means it no longer matches, so the discount must go away at once
        // and not linger from the previous text.
        d.combo_cliente()->setEditText("Luz Dí");
        EXPECT_EQ(d.etiqueta_total()->text(), "Total a pagar: $200.00");
        d.combo_cliente()->setEditText("Luz Díaz");
        d.combo_metodo()->setCurrentText("Tarjeta");
        d._confirmar();
    });
    EXPECT_EQ(valor("SELECT total || '|' || cliente || '|' || cliente_id FROM ventas"), "180.0|Luz Díaz|1");
    escribir(*t, "1");
    cobrar(*t, [&](DialogoFinalizarVenta& d) {
        d.combo_cliente()->setEditText("Don Pepe");
        d.combo_metodo()->setCurrentText("Tarjeta");
        d._confirmar();
    });
    // In SQL, joining text with NULL gives NULL, so the missing client id is replaced by "-" to
    // keep the rest readable.
    EXPECT_EQ(
        valor("SELECT total || '|' || cliente || '|' || IFNULL(cliente_id, '-') FROM ventas WHERE id = 2"),
        "200.0|Don Pepe|-");
}

TEST_F(Caja, ClienteNuevoDesdeElCobro)
{
    variante("Mole", 200, 0, false, "1");
    auto t = tab();
    escribir(*t, "1");
    cobrar(*t, [&](DialogoFinalizarVenta& d) {
        d.combo_cliente()->setEditText("Rosa");
        // Queued from inside the checkout's own watcher, because the client form opens on top of
        // it and `_nuevo_cliente` waits for it to close.
        cuando_abra<DialogoClienteRapido>([&](DialogoClienteRapido& n) {
            EXPECT_EQ(n.campo_nombre()->text(), "Rosa");
            n._guardar(); // no phone: the store's sentence, the form stays
            EXPECT_EQ(grabado.cajas().back().mensaje, "El teléfono del cliente es obligatorio.");
            n.campo_telefono()->setText("5511112222");
            n._guardar();
        });
        d._nuevo_cliente();
        // The saved client must be selected in the checkout, so that the sale carries the id and
        // not just the name.
        EXPECT_EQ(d.combo_cliente()->currentText(), "Rosa");
        EXPECT_TRUE(d.cliente().has_value());
        d.combo_metodo()->setCurrentText("Tarjeta");
        d._confirmar();
    });
    EXPECT_EQ(valor("SELECT cliente || '|' || cliente_id FROM ventas"), "Rosa|1");
}

// The dish at 100 and the service at 40 make 140, and the 10 % tip is worked out on that sum: 14.
// The customer owes 154 and pays 160, so the change is 6.
TEST_F(Caja, CuentaConPropinaYServicio)
{
    db().agregar_servicio("Descorche", 40.0);
    const auto mole = variante("Mole", 100);
    const auto k = comanda("5", {{mole, 1, 1}});
    auto t = tab();
    ASSERT_TRUE(t->cargar_comanda(k, std::nullopt));
    // The only service on file is already selected when the dialog opens, so adding is enough.
    cuando_abra<DialogoElegirServicio>([](DialogoElegirServicio& d) { d._agregar(); });
    t->_servicio();
    cobrar(*t, [&](DialogoFinalizarVenta& d) {
        ASSERT_EQ(d.botones_propina().size(), 3u);
        EXPECT_EQ(d.botones_propina()[0].second->text(), "10%  +$14.00");
        QTest::mouseClick(d.botones_propina()[0].second, Qt::LeftButton);
        EXPECT_EQ(d.etiqueta_total()->text(), "Total a pagar: $154.00");
        EXPECT_EQ(d.etiqueta_ahorro()->text(), "Incluye $14.00 de propina");
        d.campo_recibido()->setValue(160);
        d._confirmar();
    });
    // The tip is kept out of both `total` and `recibido`: 160 - 14 = 146 is stored. That way
    // `recibido` minus `total` still gives the change of 6.
    EXPECT_EQ(valor("SELECT total || '|' || propina || '|' || recibido || '|' || cliente FROM ventas"),
              "140.0|14.0|146.0|Cliente Mostrador");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM venta_detalle"), "2");
    EXPECT_EQ(grabado.cajas().front().mensaje,
              "Propina: $14.00\nTotal a pagar: $154.00\nMétodo de pago: Efectivo\nCambio: $6.00");
}

// The checkout shows 100 while the order has grown to 200 behind its back. Confirming must compare
// with what the order holds now, register nothing and leave the dialog open for the cashier to
// cancel.
TEST_F(Caja, TotalCambiadoNoRegistraNadaYElCobroSigueAbierto)
{
    const auto mole = variante("Mole", 100);
    const auto k = comanda("6", {{mole, 1, 1}});
    auto t = tab();
    ASSERT_TRUE(t->cargar_comanda(k, std::nullopt));
    bool abierto = false;
    cuando_abra<DialogoFinalizarVenta>([&](DialogoFinalizarVenta& d) {
        d.combo_metodo()->setCurrentText("Tarjeta");
        {
            // A second connection to the same file plays the other device. The braces close it
            // before the confirm, so its change is already on disk.
            Database otra(ruta_db()); // a tablet adds a dish meanwhile
            otra.agregar_linea(k, producto_de(mole), 1, mole);
        }
        d._confirmar();
        // Read before `reject`, which hides the dialog either way.
        abierto = d.isVisible();
        d.reject();
    });
    t->_finalizar();
    EXPECT_TRUE(abierto);
    EXPECT_EQ(grabado.cajas().back().titulo, "No se pudo cobrar");
    EXPECT_EQ(
        grabado.cajas().back().mensaje,
        "La cuenta cambió mientras la cobrabas (se agregó o se canceló un platillo). Cancela este cobro y "
        "vuelve a cargarla para ver lo que se debe.");
    EXPECT_EQ(contar("ventas"), 0);
    EXPECT_TRUE(t->carrito().cobrando_cuenta());
}

// The sale is stored before the receipt appears, so a printer that fails may raise a message but
// cannot undo or repeat the sale.
TEST_F(Caja, ImpresionFallidaNoTocaLaVenta)
{
    ComandosFalsos falsos;
    // This stands in for the system's `lp` command: it complains on the error output and returns
    // 1, which is how a failed print job looks to the program.
    falsos.lp("echo 'sin papel' >&2\nexit 1\n");
    variante("Café", 50, 0, false, "1");
    auto t = tab();
    escribir(*t, "1");
    cuando_abra<DialogoFinalizarVenta>([](DialogoFinalizarVenta& d) {
        d.combo_metodo()->setCurrentText("Tarjeta");
        d._confirmar();
    });
    bool impreso = false;
    cuando_abra<DialogoTicket>([&](DialogoTicket& ticket) {
        ticket._imprimir();
        // Printing runs apart from the window, so the event loop is kept going until it ends, for
        // ten seconds at most. Closing the receipt earlier could miss the message checked below.
        impreso = QTest::qWaitFor([&] { return !ticket.imprimiendo(); }, 10000);
        ticket.accept();
    });
    t->_finalizar();
    EXPECT_TRUE(impreso);
    EXPECT_EQ(grabado.cajas().back().titulo, "No se pudo imprimir");
    EXPECT_EQ(contar("ventas"), 1);
    EXPECT_EQ(contar("venta_detalle"), 1);
}

// The count of waiting bills goes on while the register is hidden, so the number is up to date
// when the cashier comes back from another screen.
TEST_F(Caja, RelojYConteoCorrenSiempre)
{
    auto t = tab();
    EXPECT_TRUE(t->reloj_timer().isActive());
    EXPECT_EQ(t->reloj_timer().interval(), 1000);
    EXPECT_TRUE(t->cobros_timer().isActive());
    EXPECT_EQ(t->cobros_timer().interval(), 4000);
    t->hide();
    EXPECT_TRUE(t->cobros_timer().isActive());
    EXPECT_EQ(t->reloj()->text(), reloj::ahora().toString("dd/MM/yyyy  HH:mm:ss"));
}

// With nothing configured the button uses #ffb74d. The colour is read again in `refrescar`, so a
// change in the settings shows without rebuilding the register, and the focus goes back to the
// search box.
TEST_F(Caja, ElColorDeLaCajaSeReleeAlRefrescar)
{
    auto t = tab();
    EXPECT_TRUE(t->boton_finalizar()->styleSheet().contains("#ffb74d"));
    db().set_config("color_ventas_fondo", "#81c784");
    t->refrescar();
    EXPECT_TRUE(t->boton_finalizar()->styleSheet().contains("#81c784"));
    EXPECT_TRUE(t->campo_busqueda()->hasFocus());
}

TEST_F(Caja, LineaDeSucursal)
{
    // The blanks around the name are removed before the line is put together.
    db().set_config("sucursal_farmacia", " Centro ");
    db().set_config("direccion_farmacia", "Juárez 5");
    db().set_config("localidad_farmacia", "Puebla");
    db().set_config("telefono_farmacia", "2221234567");
    auto t = tab();
    EXPECT_EQ(t->sucursal()->text(), "Sucursal Centro  ·  Juárez 5, Puebla  ·  Tel: 2221234567");
}

// The window gets its screens from a table of factories by key. The one under "ventas" must give
// an object that is also a CajaRegistradora, or code that works through that type would not find
// the register.
TEST_F(Caja, RegistradaComoVentasYCajaDeLaVentana)
{
    const auto* fabrica = pantallas_qt::fabrica_de("ventas");
    ASSERT_TRUE(fabrica);
    pantallas_qt::Contexto c{db(), [] { return std::optional<std::string>("caja"); }};
    std::unique_ptr<Pantalla> p((*fabrica)(c));
    EXPECT_NE(dynamic_cast<CajaRegistradora*>(p.get()), nullptr);
    EXPECT_NE(dynamic_cast<TabVentas*>(p.get()), nullptr);
}

TEST_F(Caja, LaVentanaAbreEnLaCaja)
{
    const auto id = db().crear_empleado("admin", "secreta1", "Ana Admin", true);
    variante("Café", 30, 0, false, "1");
    VentanaPrincipal v(db(), *db().obtener_empleado(id), false);
    v.resize(1366, 768);
    v.show();
    // Nobody has chosen a screen yet, so this is the one the window starts on.
    EXPECT_EQ(v.pantalla_actual(), "ventas");
    auto* caja = dynamic_cast<TabVentas*>(v.pagina_actual());
    ASSERT_NE(caja, nullptr);
    escribir(*caja, "1");
    EXPECT_EQ(caja->carrito().renglones().size(), 1u);
    pruebas::guardar_captura(v, "ventana_caja.png");
}

// In a QDialog, push buttons are auto-default unless told otherwise, and Enter in a text field
// would press one of them. With that switched off, Enter reaches the amount field, which confirms
// the sale.
TEST_F(Caja, NingunBotonDelCobroTomaElEnterYCerrarAntesDelAjusteNoFalla)
{
    const auto mole = variante("Mole", 100);
    const auto k = comanda("9", {{mole, 1, 1}});
    auto t = tab();
    ASSERT_TRUE(t->cargar_comanda(k, std::nullopt));
    auto d = std::make_unique<DialogoFinalizarVenta>(
        t.get(), db(), t->carrito().renglones(), [] { return std::optional<std::string>("caja"); },
        t->carrito().origen(), std::nullopt);
    d->show();
    for (auto* b : d->findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
    }
    // A method change queues the height fit; the dialog closes before it runs.
    d->combo_metodo()->setCurrentText("Transferencia");
    // The dialog is closed but not destroyed, so the queued fit still finds an object when the two
    // calls below deliver it; it must then do no harm to a closed window.
    d->reject();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(contar("ventas"), 0);
}

// The dialog takes 62 % of the parent's width but does not go under its own minimum: at 1000 the
// share would be 620, so 880 wins.
TEST_F(Caja, AnchoProporcionalDeLaVentana)
{
    QWidget ventana;
    ventana.resize(1600, 900);
    QDialog d(&ventana);
    d.setMinimumWidth(880);
    _ancho_proporcional(&d, &ventana);
    EXPECT_EQ(d.width(), 992); // 62 % of 1600
    ventana.resize(1000, 700);
    _ancho_proporcional(&d, &ventana);
    EXPECT_EQ(d.width(), 880);
}

TEST_F(Caja, Capturas)
{
    // Saves pictures for a person to look at and checks little else, so it runs only when the
    // variable is set.
    if (qEnvironmentVariableIsEmpty("VELMORA_CAPTURAS")) {
        GTEST_SKIP() << "sin VELMORA_CAPTURAS";
    }
    db().agregar_cliente("Luz Díaz", "5512345678", std::nullopt, std::nullopt, 10);
    variante("Coca-Cola", 25, 40, true, "7501055300075", "600 ml");
    variante("Agua natural", 18, 0, false, "7501", "1 l");
    variante("Tacos al pastor", 85, 0, false, "3");
    const auto mole = variante("Mole poblano", 145);
    SQLite::Statement st(db().conn(), "INSERT INTO promociones (tipo, producto_id, nombre_producto, activo) "
                                      "VALUES ('2X1', ?, 'Tacos al pastor', 1)");
    // The tacos were inserted right before the mole, so their product id is one less. Adding
    // another product between the two would attach the promotion to the wrong one.
    st.bind(1, producto_de(mole) - 1);
    st.exec();
    auto t = tab();
    escribir(*t, "7501055300075");
    escribir(*t, "7501055300075");
    escribir(*t, "3");
    escribir(*t, "3");
    // Left without Enter so that the picture shows the result list and the cart together.
    escribir(*t, "a", false);
    pruebas::guardar_captura(*t, "caja_carrito.png");
    cuando_abra<DialogoFinalizarVenta>([](DialogoFinalizarVenta& d) {
        d.combo_cliente()->setEditText("Luz Díaz");
        d.campo_recibido()->setValue(300);
        pruebas::guardar_captura(d, "cobro_mostrador.png");
        d.reject();
    });
    t->_finalizar();
    t->campo_busqueda()->clear();
    // The cart still holds the counter sale, and loading the order asks whether to give it up.
    grabado.responder(QMessageBox::Yes);
    const auto k = comanda("8", {{mole, 2, 1}, {mole, 1, 2}});
    db().pedir_cobro(k, std::nullopt, Valor{20.0});
    ASSERT_TRUE(t->cargar_comanda(k, std::nullopt));
    pruebas::guardar_captura(*t, "caja_cuenta.png");
    cuando_abra<DialogoFinalizarVenta>([](DialogoFinalizarVenta& d) {
        pruebas::guardar_captura(d, "cobro_cuenta.png");
        d.reject();
    });
    t->_finalizar();
}

} // namespace
} // namespace velmora::pruebas
