// The take-away list and its name question as the cashier uses them: starting, opening,
// charging and cancelling orders, checked on screen and in the database file.
#include "comun/nombre_de_caso.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/piso/para_llevar_qt.h"

#include "piso_qt_prueba.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace velmora::pruebas {
namespace {

// Base of the take-away list tests. Orders are prepared through the database, and the windows are
// driven with real clicks and keys. As the name question and the order window block their caller,
// their handlers are registered first with cuando_aparezca, and the click that opens them comes
// last.
class ListaParaLlevar : public PisoQtTest
{
  protected:
    // Makes an order with one line and returns the order's id, not the line's. A new line is
    // already in "Pedido", so its state is changed just when another one is asked for.
    std::int64_t pedido(const std::string& cliente, const std::string& estado_linea = "Pedido")
    {
        const auto k = db().abrir_pedido_para_llevar(cliente, std::string("caja1")).entero("id");
        const auto l = db().agregar_linea(k, arrachera, 1);
        if (estado_linea != "Pedido") {
            db().cambiar_estado_linea(l, estado_linea, std::string("cocina"));
        }
        return k;
    }
    static QString celda(DialogoParaLlevar& d, int fila, int columna, int rol = Qt::DisplayRole)
    {
        const QVariant v = d.tabla()->model()->index(fila, columna).data(rol);
        // The text colour is stored as a QColor and is returned as its #rrggbb name, so colours
        // and texts can be compared in the same way.
        return rol == Qt::ForegroundRole ? v.value<QColor>().name() : v.toString();
    }
    static void elegir(DialogoParaLlevar& d, int fila)
    {
        d.tabla()->setCurrentIndex(d.tabla()->model()->index(fila, 0));
    }
    // Starts an order through the name question; `nombre` nothing cancels it. The order window
    // that opens gets `en_ventana`, or is closed.
    void nuevo(
        DialogoParaLlevar& d, std::optional<QString> nombre,
        std::function<void(DialogoComanda&)> en_ventana = [](DialogoComanda& v) { v.reject(); })
    {
        // The name question's handler must be in place before the click at the end, which does not
        // return until the windows it opens have closed.
        cuando_aparezca<DialogoNombreParaLlevar>([nombre, en_ventana](DialogoNombreParaLlevar& n) {
            if (!nombre) {
                QTest::mouseClick(n.boton_cancelar(), Qt::LeftButton);
                return;
            }
            // Registered before Return is pressed, because accepting the name opens the order
            // window. The cancelled path returns earlier and so leaves no handler waiting for a
            // window that will not come.
            cuando_aparezca<DialogoComanda>(en_ventana);
            n.campo_nombre()->setText(*nombre); // keyClicks types ASCII only
            QTest::keyClick(n.campo_nombre(), Qt::Key_Return);
        });
        QTest::mouseClick(d.boton_nuevo(), Qt::LeftButton);
    }
};

TEST_F(ListaParaLlevar, RojoLoQueFaltaCobrarVerdeLoPagadoYNadaLoEntregado)
{
    // Three orders cover the three cases. Juan's is unpaid, Ana's is paid but still being
    // prepared, and Beto's is paid and delivered. The last has nothing pending, so the list shows
    // two rows.
    const auto juan = pedido("Juan");
    const auto ana = pedido("Ana", "En preparación");
    cobrar_linea(
        std::stoll(valor("SELECT id FROM comanda_lineas WHERE comanda_id = " + std::to_string(ana))));
    // The helper charges the line, and the order's own state is set here by hand, so that
    // cancelling it later meets an order already charged.
    db().conn().exec("UPDATE comandas SET estado = 'Cobrada' WHERE id = " + std::to_string(ana));
    const auto lista = pedido("Beto", "Entregado");
    cobrar_linea(
        std::stoll(valor("SELECT id FROM comanda_lineas WHERE comanda_id = " + std::to_string(lista))));
    int cambios = 0;
    DialogoParaLlevar d(nullptr, db(), login(), [&] { ++cambios; });
    d.show();
    EXPECT_EQ(d.windowTitle(), "Pedidos para llevar");
    // Opening the list reports one change by itself, before the user has done anything.
    EXPECT_EQ(cambios, 1);
    ASSERT_EQ(d.modelo()->rowCount(), 2);
    EXPECT_EQ(d.modelo()->fila(0)->entero("id"), juan);
    EXPECT_EQ(celda(d, 0, 0), "#1");
    EXPECT_EQ(celda(d, 0, 1), "Juan");
    EXPECT_EQ(celda(d, 0, 2), "13:30");
    EXPECT_EQ(celda(d, 0, 3), "Falta cobrar");
    EXPECT_EQ(celda(d, 0, 1, Qt::ForegroundRole), "#c62828");
    EXPECT_EQ(celda(d, 1, 3), "Pagado — en preparación");
    EXPECT_EQ(celda(d, 1, 1, Qt::ForegroundRole), "#2e7d32");
    pruebas::guardar_captura(d, "para_llevar_lista.png");

    // A paid order is not cancelled here: its money goes back through the returns.
    elegir(d, 1);
    // The yes answers the question, but the order is then refused for being charged. That makes
    // two boxes from one click.
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_cancelar(), Qt::LeftButton);
    ASSERT_EQ(cajas().cajas().size(), 2u);
    EXPECT_EQ(cajas().cajas()[0].mensaje, "¿Cancelar el pedido de Ana?\n\nSi ya se cobró, el dinero NO se "
                                          "devuelve solo: hazlo desde Devolución.");
    EXPECT_EQ(cajas().cajas()[0].por_omision, "No");
    EXPECT_EQ(cajas().cajas()[1].titulo, "No se pudo cancelar");
    EXPECT_EQ(cajas().cajas()[1].mensaje, "La comanda ya está cobrada.");

    elegir(d, 0);
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_cancelar(), Qt::LeftButton);
    // The unpaid order can be cancelled. It leaves the list, where Ana's paid one remains.
    EXPECT_EQ(valor("SELECT estado FROM comandas WHERE id = " + std::to_string(juan)), "Cancelada");
    EXPECT_EQ(d.modelo()->rowCount(), 1);
    EXPECT_EQ(valor("SELECT empleado_usuario FROM auditoria WHERE accion = 'CANCELAR_COMANDA'"), "caja1");
}

TEST_F(ListaParaLlevar, SinFilaElegidaSoloAvisa)
{
    DialogoParaLlevar d(nullptr, db(), login());
    d.show();
    QTest::mouseClick(d.boton_abrir(), Qt::LeftButton);
    QTest::mouseClick(d.boton_cancelar(), Qt::LeftButton);
    // One box for each click. Opening the list selects no row by itself, so both buttons find
    // nothing to work on.
    ASSERT_EQ(cajas().cajas().size(), 2u);
    for (const auto& caja : cajas().cajas()) {
        EXPECT_EQ(caja.titulo, "Para llevar");
        EXPECT_EQ(caja.mensaje, "Elige primero un pedido de la lista.");
    }
}

// How many active waiters there are, and whether a new take-away order should carry a waiter's id.
// With exactly one there is no doubt whose it is; with none or two the id stays empty.
struct CasoMeseros
{
    int activos;
    bool lleva_mesero;
};
class MeseroDelPedido : public ListaParaLlevar, public ::testing::WithParamInterface<CasoMeseros>
{
};

TEST_P(MeseroDelPedido, SoloConUnMeseroActivoLlevaSuId)
{
    const auto [activos, lleva] = GetParam();
    // Ends up holding the last id added. It is compared just in the case with one active waiter,
    // where last and sole are the same.
    std::int64_t unico = 0;
    for (int i = 0; i < activos; ++i) {
        unico = db().agregar_mesero("Mesero " + std::to_string(i), std::nullopt, std::nullopt,
                                    std::string("admin"));
    }
    // An inactive waiter is present in each case. With activos at 1 the table holds two rows, so
    // counting rows without looking at activo would leave the id out.
    db().agregar_mesero("De baja", std::nullopt, std::nullopt, std::string("admin"));
    db().conn().exec("UPDATE meseros SET activo = 0 WHERE nombre = 'De baja'");
    DialogoParaLlevar d(nullptr, db(), login());
    d.show();
    // The order window is closed with nothing on it. The order is still in the table afterwards,
    // which is why it can be read below.
    nuevo(d, QString("Juan"), [](DialogoComanda& v) { QTest::mouseClick(v.boton_cerrar(), Qt::LeftButton); });
    ASSERT_EQ(valor("SELECT COUNT(*) FROM comandas"), "1");
    // The name column takes the logged-in user in all three cases. The id column is the one that
    // depends on the number of active waiters.
    EXPECT_EQ(valor("SELECT mesero FROM comandas"), "caja1");
    EXPECT_EQ(valor("SELECT mesero_id FROM comandas"), lleva ? std::to_string(unico) : std::string());
}
// The cases are named by activos, which differs in the three of them. GoogleTest needs distinct
// names within a suite.
INSTANTIATE_TEST_SUITE_P(ParaLlevar, MeseroDelPedido,
                         ::testing::Values(CasoMeseros{0, false}, CasoMeseros{1, true},
                                           CasoMeseros{2, false}),
                         pruebas::NombrePor<&CasoMeseros::activos>{});

TEST_F(ListaParaLlevar, UnPedidoNuevoQueSeCierraVacioSeCancela)
{
    DialogoParaLlevar d(nullptr, db(), login());
    d.show();
    QString titulo;
    QString banda;
    // Starts at -1, so the 0 expected later proves that the handler ran and read the list.
    int filas_con_la_ventana_abierta = -1;
    // A name of blanks counts as no name: the customer is stored as NULL and the window is titled
    // by the order's number. The order is created all the same, unlike when the question is
    // cancelled.
    nuevo(d, QString("   "), [&](DialogoComanda& v) {
        titulo = v.windowTitle();
        banda = v.findChild<QLabel*>("encabezado_comanda")->text();
        filas_con_la_ventana_abierta = d.modelo()->rowCount();
        v.close();
    });
    // Named by its number once, as the take-away list and the kitchen name it.
    EXPECT_EQ(titulo, "Para llevar — orden #1");
    EXPECT_EQ(banda, "🥡  Para llevar — orden #1");
    EXPECT_EQ(filas_con_la_ventana_abierta, 0); // nothing on it yet: not listed
    EXPECT_EQ(valor("SELECT cliente IS NULL FROM comandas"), "1");
    // Closing an order without lines cancels it instead of deleting it, so its row and its audit
    // entry remain.
    EXPECT_EQ(valor("SELECT estado FROM comandas"), "Cancelada");
    EXPECT_EQ(valor("SELECT empleado_usuario FROM auditoria WHERE accion = 'CANCELAR_COMANDA'"), "caja1");
    EXPECT_TRUE(d.isVisible());

    // Cancelling the question starts nothing.
    nuevo(d, std::nullopt);
    // Still the one order from before: the cancelled question did not insert a second.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM comandas"), "1");
}

TEST_F(ListaParaLlevar, UnPedidoConPlatillosSeQuedaYSeVeEnLaLista)
{
    DialogoParaLlevar d(nullptr, db(), login());
    d.show();
    // Takes the first dish of the menu before closing. With a line on it, the order survives the
    // close that would cancel an empty one. The blanks around the name are dropped and the accent
    // is kept.
    nuevo(d, QString("  Sra. López  "), [this](DialogoComanda& v) {
        v.tabla_menu()->setCurrentIndex(v.tabla_menu()->model()->index(0, 0));
        QTest::mouseClick(v.boton_agregar(), Qt::LeftButton);
        QTest::mouseClick(v.boton_cerrar(), Qt::LeftButton);
    });
    EXPECT_EQ(valor("SELECT cliente || '|' || estado FROM comandas"), "Sra. López|Abierta");
    ASSERT_EQ(d.modelo()->rowCount(), 1);
    EXPECT_EQ(celda(d, 0, 1), "Sra. López");
    EXPECT_EQ(celda(d, 0, 3), "Falta cobrar");
}

TEST_F(ListaParaLlevar, LaCajaQueTomaElPedidoCierraLasDosVentanas)
{
    const auto k = pedido("Juan");
    std::vector<Cobro> vistos;
    // The register given here notes each charge in vistos and answers true, meaning that it took
    // the order.
    DialogoParaLlevar d(nullptr, db(), login(), {}, caja(vistos, true));
    d.show();
    // Starts as true so that the false expected below can come just from the handler, which reads
    // it right after the click on charge.
    bool ventana_visible = true;
    cuando_aparezca<DialogoComanda>([&](DialogoComanda& v) {
        QTest::mouseClick(v.boton_cobrar(), Qt::LeftButton);
        ventana_visible = v.isVisible();
    });
    elegir(d, 0);
    QTest::mouseClick(d.boton_abrir(), Qt::LeftButton);
    // The register receives the order's id with no second value, exactly once.
    EXPECT_EQ(vistos, (std::vector<Cobro>{{k, std::nullopt}}));
    EXPECT_FALSE(ventana_visible);
    EXPECT_FALSE(d.isVisible());
    // The list closes as accepted, not merely hidden, so its caller can tell that the order went
    // to the register.
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(ListaParaLlevar, LaCajaQueDeclinaDejaLasDosAbiertas)
{
    pedido("Juan");
    std::vector<Cobro> vistos;
    // The same register, now answering false. The charge is still offered to it once, but neither
    // window may close.
    DialogoParaLlevar d(nullptr, db(), login(), {}, caja(vistos, false));
    d.show();
    bool ventana_visible = false;
    bool lista_visible = false;
    cuando_aparezca<DialogoComanda>([&](DialogoComanda& v) {
        QTest::mouseClick(v.boton_cobrar(), Qt::LeftButton);
        ventana_visible = v.isVisible();
        lista_visible = d.isVisible();
        // The window stays open after the refusal, so the handler has to close it. Otherwise the
        // click that opened it would never return.
        v.reject();
    });
    elegir(d, 0);
    QTest::mouseClick(d.boton_abrir(), Qt::LeftButton);
    EXPECT_EQ(vistos.size(), 1u);
    EXPECT_TRUE(ventana_visible);
    EXPECT_TRUE(lista_visible);
    EXPECT_TRUE(d.isVisible());
}

TEST_F(ListaParaLlevar, SinCajaLaVentanaNoRecibeCobro)
{
    pedido("Juan");
    DialogoParaLlevar d(nullptr, db(), login());
    d.show();
    // The list was built without a register. The order window still has its charge button, but
    // pressing it ends in a notice, and the handler then closes the window by hand.
    cuando_aparezca<DialogoComanda>([&](DialogoComanda& v) {
        QTest::mouseClick(v.boton_cobrar(), Qt::LeftButton);
        v.reject();
    });
    elegir(d, 0);
    QTest::mouseClick(d.boton_abrir(), Qt::LeftButton);
    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(cajas().cajas()[0].titulo, "No se puede cobrar aquí");
}

TEST_F(ListaParaLlevar, UnPedidoQueOtroCanceloAlAbrirloSeAvisaYSeQuita)
{
    const auto k = pedido("Juan");
    DialogoParaLlevar d(nullptr, db(), login());
    d.show();
    // The order disappears behind the list's back: the list is not refreshed, so its row can still
    // be chosen. The lines are deleted first, so that none is left pointing to a missing order.
    db().conn().exec("DELETE FROM comanda_lineas; DELETE FROM comandas WHERE id = " + std::to_string(k));
    elegir(d, 0);
    QTest::mouseClick(d.boton_abrir(), Qt::LeftButton);
    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(cajas().cajas()[0].mensaje, "Esa comanda no existe.");
    // After the notice the list is read again, and the stale row goes.
    EXPECT_EQ(d.modelo()->rowCount(), 0);
}

// The result has two kinds of empty. No value means that the user backed out and no order should
// start; an empty text means to start one without a name. Mixing them up would either lose orders
// or create unwanted ones.
TEST_F(ListaParaLlevar, ElNombreDistingueCanceladoDeVacio)
{
    {
        DialogoNombreParaLlevar n;
        n.show();
        pruebas::guardar_captura(n, "para_llevar_nombre.png");
        QTest::mouseClick(n.boton_cancelar(), Qt::LeftButton);
        EXPECT_EQ(n.resultado(), std::nullopt);
    }
    {
        DialogoNombreParaLlevar n;
        n.show();
        n.close(); // by its frame
        EXPECT_EQ(n.resultado(), std::nullopt);
    }
    {
        DialogoNombreParaLlevar n;
        n.show();
        QTest::keyClicks(n.campo_nombre(), "   ");
        QTest::mouseClick(n.boton_empezar(), Qt::LeftButton);
        // Blanks are trimmed to an empty text, which is still a value: the order is to start.
        EXPECT_EQ(n.resultado(), QString(""));
    }
    {
        DialogoNombreParaLlevar n;
        n.show();
        // Either kind of focus will do. The application has a focus widget just while one of its
        // windows is active, whereas the dialog remembers its own even when the window system does
        // not activate it.
        EXPECT_EQ(QApplication::focusWidget() == n.campo_nombre() || n.focusWidget() == n.campo_nombre(),
                  true);
        QTest::keyClicks(n.campo_nombre(), " el de la camioneta roja ");
        // Return in the field does the same as the start button: it trims the name and accepts the
        // dialog.
        QTest::keyClick(n.campo_nombre(), Qt::Key_Return);
        EXPECT_EQ(n.resultado(), QString("el de la camioneta roja"));
        EXPECT_EQ(n.result(), QDialog::Accepted);
    }
}

} // namespace
} // namespace velmora::pruebas
