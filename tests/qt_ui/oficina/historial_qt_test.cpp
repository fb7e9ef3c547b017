// The Tickets page and the audit log, used as a person uses them, on real database files.
#include "qt_ui/oficina/historial_qt.h"

#include "datos/database.h"
#include "documentos/ticket.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"
#include "qt_ui/salida/ticket_qt.h"
#include "qt_ui/ventana/app_qt.h"
#include "qt_ui/ventana/pantallas_qt.h"

#include "comun/comandos_falsos.h"
#include "comun/datos_test.h"
#include "pantallas_prueba.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using pruebas::celda;

class PantallaTickets : public pruebas::DatosTest
{
  protected:
    // Inserts a sale straight into the table, which lets a test choose the date, the cost and even
    // a loss. It writes no detail lines, so a test that needs a printable ticket uses
    // registrar_venta instead. Returns the row id, which is also the ticket number.
    std::int64_t venta(double total, double costo, const char* metodo, const char* cliente,
                       const char* usuario, const char* fecha = "2026-03-01 12:00:00")
    {
        SQLite::Statement st(db().conn(),
                             "INSERT INTO ventas (fecha, total, costo_total, metodo_pago, cliente, "
                             "empleado_usuario) VALUES (?, ?, ?, ?, ?, ?)");
        st.bind(1, fecha);
        st.bind(2, total);
        st.bind(3, costo);
        st.bind(4, metodo);
        // A parameter left unbound is stored as NULL, which is how a sale without a customer is
        // made.
        if (cliente) {
            st.bind(5, cliente);
        }
        st.bind(6, usuario);
        st.exec();
        return db().conn().getLastInsertRowid();
    }
};

TEST_F(PantallaTickets, SinVentasNadaSeEligeYElPieDiceCero)
{
    TabHistorial tab(db());
    tab.refrescar();
    EXPECT_EQ(tab.modelo()->rowCount(), 0);
    // Both buttons act on the chosen sale, so they stay disabled while there is none.
    EXPECT_FALSE(tab.boton_reimprimir()->isEnabled());
    EXPECT_FALSE(tab.boton_factura()->isEnabled());
    EXPECT_EQ(tab.pie()->text(), QString::fromUtf8("0 venta(s) · $0.00"));
}

TEST_F(PantallaTickets, GananciaNegativaYOrdenNumerico)
{
    // These ten sales come to 5,500 and the one below adds 50, hence the 5,550.00 in the footer.
    // All eleven share one date, yet the last one inserted is listed first.
    for (int i = 1; i <= 10; ++i) {
        venta(100.0 * i, 10.0, "Efectivo", "Ana", "ana");
    }
    // Sold for 50 with a cost of 62.50, which gives the profit of -12.50. It has no customer, so
    // that cell shows a dash.
    const auto perdida = venta(50.0, 62.5, "Tarjeta", nullptr, "ana");
    TabHistorial tab(db());
    tab.refrescar();
    auto* t = tab.tabla();
    // Newest first until a header is clicked.
    EXPECT_EQ(celda(t, 0, 0), "#000011");
    EXPECT_EQ(celda(t, 0, 2), QString::fromUtf8("—"));
    EXPECT_EQ(celda(t, 0, 6), "$-12.50");
    EXPECT_EQ(celda(t, 1, 5), "$1,000.00");
    EXPECT_EQ(tab.pie()->text(), QString::fromUtf8("11 venta(s) · $5,550.00"));

    t->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(celda(t, 8, 0), "#000009");
    EXPECT_EQ(celda(t, 9, 0), "#000010");
    t->sortByColumn(6, Qt::AscendingOrder);
    EXPECT_EQ(celda(t, 0, 0), QString("#%1").arg(perdida, 6, 10, QChar('0')));
    // The total sorts by its number. Compared as text, "$900.00" would come out above "$1,000.00".
    t->sortByColumn(5, Qt::DescendingOrder);
    EXPECT_EQ(celda(t, 0, 5), "$1,000.00");
}

TEST_F(PantallaTickets, LaBusquedaFiltraEnMemoriaSinAcentosNiMayusculasQueEstorben)
{
    venta(10, 1, "Efectivo", "María Pérez", "josé");
    venta(20, 1, "Tarjeta", "Luis", "ana");
    venta(30, 1, "Transferencia", "Ana María", "ana");
    TabHistorial tab(db());
    tab.refrescar();
    const int lecturas = tab.lecturas();
    // The start of a word is enough, whatever its case, and here it is found in the payment
    // method.
    QTest::keyClicks(tab.campo_busqueda(), "efec");
    ASSERT_EQ(tab.modelo()->rowCount(), 1);
    EXPECT_EQ(celda(tab.tabla(), 0, 4), "Efectivo");
    // Blanks around the text are ignored, and the folding of case covers accented letters too: É
    // finds é. This match is in the employee's name.
    tab.campo_busqueda()->setText(QString::fromUtf8("  JOSÉ "));
    ASSERT_EQ(tab.modelo()->rowCount(), 1);
    EXPECT_EQ(celda(tab.tabla(), 0, 3), QString::fromUtf8("josé"));
    tab.campo_busqueda()->setText(QString::fromUtf8("MARÍA"));
    // One customer begins with the word and the other ends with it. The footer adds up the
    // filtered rows only: 10 + 30 = 40.
    EXPECT_EQ(tab.modelo()->rowCount(), 2);
    EXPECT_EQ(tab.pie()->text(), QString::fromUtf8("2 venta(s) · $40.00"));
    // Keystrokes filter what was read; showing the page reads again.
    EXPECT_EQ(tab.lecturas(), lecturas);
    venta(40, 1, "Efectivo", "María", "ana");
    tab.refrescar();
    EXPECT_EQ(tab.lecturas(), lecturas + 1);
    // The search text survives the new read: the fourth sale, of Luis, is still left out.
    EXPECT_EQ(tab.modelo()->rowCount(), 3);
}

TEST_F(PantallaTickets, ReimprimeConElDialogoDelTicketYUnaVentaQueYaNoEstaSeAvisa)
{
    RenglonCarrito r;
    r.nombre = "Café";
    r.precio_unitario = 35.0;
    // Registered through the store, not with venta, so that the sale has the detail line that its
    // ticket prints.
    const auto id = db().registrar_venta({r}, "Efectivo", std::nullopt, 50.0, std::string("ana"));
    TabHistorial tab(db());
    tab.refrescar();
    tab.tabla()->selectRow(0);
    EXPECT_TRUE(tab.boton_reimprimir()->isEnabled());
    EXPECT_TRUE(tab.boton_factura()->isEnabled());
    EXPECT_EQ(tab.pie()->text(), QString::fromUtf8("1 venta(s) · $35.00"));

    // The receipt goes out through the real printing path, to a fake lp first on PATH.
    pruebas::ComandosFalsos falsos;
    falsos.lp("exit 0\n");
    bool visto = false;
    bool impreso = false;
    {
        messagebox::PresentadorGrabado enviado;
        // Set up before the click, because the dialog opens during the click and this callback has
        // to use it and close it.
        pruebas::cuando_se_abra<DialogoTicket>([&](DialogoTicket* d) {
            // The title carries the number padded to six digits, so id 1 is looked for as 000001.
            visto = d->tiene_imagen() &&
                    d->windowTitle().contains(QStringLiteral("%1").arg(id, 6, 10, QChar('0')));
            QTest::mouseClick(d->boton_imprimir(), Qt::LeftButton);
            // Printing goes on after the click returns, so two things are awaited: that the dialog
            // has stopped printing and that a message box has been recorded.
            impreso = QTest::qWaitFor([&] { return !d->imprimiendo() && !enviado.cajas().empty(); }, 10000);
            d->reject();
        });
        QTest::mouseClick(tab.boton_reimprimir(), Qt::LeftButton);
        ASSERT_FALSE(enviado.cajas().empty());
        EXPECT_EQ(enviado.cajas()[0].titulo, "Enviado");
    }
    EXPECT_TRUE(visto);
    EXPECT_TRUE(impreso);
    EXPECT_FALSE(falsos.lineas().isEmpty());

    // Someone wiped the history meanwhile.
    db().conn().exec("DELETE FROM venta_detalle");
    db().conn().exec("DELETE FROM ventas");
    messagebox::PresentadorGrabado cajas;
    // The table still shows the deleted sale as chosen, so the button is enabled. The sale is
    // looked up again on the click, and when it is not found the page warns and also reads the
    // list anew, which empties it.
    QTest::mouseClick(tab.boton_reimprimir(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, QString::fromUtf8("No se encontró"));
    EXPECT_EQ(cajas.cajas()[0].mensaje, QString::fromUtf8("No hay ninguna venta con ese número."));
    EXPECT_EQ(tab.modelo()->rowCount(), 0);
    EXPECT_FALSE(tab.boton_reimprimir()->isEnabled());
}

TEST_F(PantallaTickets, LaFacturaRecibeLaVentaYLaListaSeReleeConLaMismaElegida)
{
    venta(10, 1, "Efectivo", "A", "ana");
    const auto segunda = venta(20, 1, "Efectivo", "B", "ana");
    venta(30, 1, "Efectivo", "C", "ana");
    TabHistorial tab(db(), [] { return std::optional<std::string>("ana"); });
    tab.refrescar();
    // Without the invoice dialog the button does nothing.
    tab.tabla()->selectRow(1);
    // No opener has been set yet, so this click must pass without effect.
    QTest::mouseClick(tab.boton_factura(), Qt::LeftButton);

    std::optional<std::int64_t> pedida;
    std::optional<std::string> quien;
    // The opener adds a sale with a later date, which goes to the top and pushes the others down
    // one row. Keeping the selection by row number would then choose the third sale, so the page
    // has to find the chosen one again by its id.
    tab.fijar_abridor_de_factura([&](QWidget*, Database& d, std::int64_t venta_id,
                                     Pantalla::EmpleadoGetter g) {
        pedida = venta_id;
        quien = g();
        d.conn().exec("INSERT INTO ventas (fecha, total, costo_total) VALUES ('2026-03-02 10:00:00', 5, 1)");
    });
    const int lecturas = tab.lecturas();
    QTest::mouseClick(tab.boton_factura(), Qt::LeftButton);
    EXPECT_EQ(pedida, segunda);
    EXPECT_EQ(quien, "ana");
    EXPECT_EQ(tab.lecturas(), lecturas + 1);
    EXPECT_EQ(tab.modelo()->rowCount(), 4);
    ASSERT_TRUE(tab.fila_elegida());
    EXPECT_EQ(tab.fila_elegida()->entero("id"), segunda);
}

// The window builds the page at sign-in; the year is read when the page is first shown, once.
TEST_F(PantallaTickets, LaPrimeraLecturaEsperaAQueSeMuestreLaPagina)
{
    venta(10, 1, "Efectivo", "A", "ana");
    venta(20, 1, "Tarjeta", "B", "ana");
    TabHistorial tab(db());
    EXPECT_EQ(tab.lecturas(), 0);
    EXPECT_EQ(tab.modelo()->rowCount(), 0);
    EXPECT_FALSE(tab.boton_reimprimir()->isEnabled());

    tab.show();
    // The first read may come only after show has returned, so the test waits for it instead of
    // checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab.lecturas() == 1; }, 2000));
    EXPECT_EQ(tab.modelo()->rowCount(), 2);
    EXPECT_EQ(tab.pie()->text(), QString::fromUtf8("2 venta(s) · $30.00"));
    // Gives a second read that might be queued the chance to run before the count is checked
    // again.
    QApplication::processEvents();
    EXPECT_EQ(tab.lecturas(), 1);

    // Shown again later: only an explicit refresh reads again.
    tab.hide();
    venta(30, 1, "Efectivo", "C", "ana");
    tab.show();
    QApplication::processEvents();
    EXPECT_EQ(tab.lecturas(), 1);
    tab.refrescar();
    EXPECT_EQ(tab.modelo()->rowCount(), 3);
}

// In the window: building reads nothing, showing the page reads once.
TEST_F(PantallaTickets, LaVentanaLeeElAnioAlMostrarLaPaginaYUnaSolaVez)
{
    venta(10, 1, "Efectivo", "A", "ana");
    const auto admin = db().crear_empleado("admin", "secreta1", "Ana María López", true);
    pantallas_qt::ComplementosDePrueba sin_complementos({});
    // The smallest page that satisfies the window. It reads nothing when refreshed, so the window
    // can open without touching the sales history.
    struct Caja : Pantalla
    {
        using Pantalla::Pantalla;
        void refrescar() override {}
    };
    // Only two pages are registered here, and the Tickets page comes from its regular factory so
    // that the window builds it as it normally does. The object is declared before the window and
    // therefore outlives it.
    pantallas_qt::PantallasDePrueba caja_y_tickets(
        {{"ventas", [](const pantallas_qt::Contexto& c) -> Pantalla* { return new Caja(c.db); }},
         {"tickets", *pantallas_qt::fabrica_de("tickets")}},
        false);
    VentanaPrincipal ventana(db(), *db().obtener_empleado(admin));
    auto* tab = dynamic_cast<TabHistorial*>(ventana.pantalla("tickets"));
    ASSERT_NE(tab, nullptr);
    ventana.show();
    QApplication::processEvents();
    EXPECT_EQ(tab->lecturas(), 0);

    ventana.mostrar("tickets");
    // No events are processed in between, so the read has to happen inside mostrar itself.
    EXPECT_EQ(tab->lecturas(), 1);
    EXPECT_EQ(tab->modelo()->rowCount(), 1);
    QApplication::processEvents();
    EXPECT_EQ(tab->lecturas(), 1);
}

// A search typed before the first showing reads what it filters.
TEST_F(PantallaTickets, TeclearAntesDeMostrarseLeeLoQueFiltra)
{
    venta(10, 1, "Efectivo", "María", "ana");
    venta(20, 1, "Tarjeta", "Luis", "ana");
    TabHistorial tab(db());
    QTest::keyClicks(tab.campo_busqueda(), "luis");
    // Four keystrokes but one read: the first finds that nothing has been loaded and reads, and
    // the other three filter in memory.
    EXPECT_EQ(tab.lecturas(), 1);
    ASSERT_EQ(tab.modelo()->rowCount(), 1);
    EXPECT_EQ(celda(tab.tabla(), 0, 2), "Luis");
}

// ---- audit log ----

class PantallaAuditoria : public pruebas::DatosTest
{
  protected:
    // Writes an audit entry directly, with a date the test chooses. A null user is left unbound
    // and stored as NULL.
    void fila(const char* fecha, const char* usuario, const char* accion, const char* detalle)
    {
        SQLite::Statement st(
            db().conn(),
            "INSERT INTO auditoria (fecha, empleado_usuario, accion, detalle) VALUES (?, ?, ?, ?)");
        st.bind(1, fecha);
        if (usuario) {
            st.bind(2, usuario);
        }
        st.bind(3, accion);
        st.bind(4, detalle);
        st.exec();
    }
};

TEST(EtiquetasDeAuditoria, LasVeintiunaYLasQueSeMuestranComoSeGuardaron)
{
    EXPECT_EQ(TabAuditoria::ETIQUETAS_ACCION.size(), 21u);
    EXPECT_STREQ(TabAuditoria::ETIQUETAS_ACCION.front().first, "EDITAR_PRODUCTO");
    EXPECT_STREQ(TabAuditoria::ETIQUETAS_ACCION.back().second,
                 "Mandar una cuenta a la caja (desde una tablet)");
    EXPECT_EQ(TabAuditoria::etiqueta_de(std::string("FALTANTE_CAJA")), "Faltante en el corte de caja");
    // A code without a label is shown exactly as stored, so an unknown action remains visible in
    // the log. A missing action gives a dash.
    EXPECT_EQ(TabAuditoria::etiqueta_de(std::string("COBRAR_CUENTA")), "COBRAR_CUENTA");
    EXPECT_EQ(TabAuditoria::etiqueta_de(std::string("Confirmar orden")), "Confirmar orden");
    EXPECT_EQ(TabAuditoria::etiqueta_de(std::nullopt), QString::fromUtf8("—"));
}

TEST_F(PantallaAuditoria, AbreSinFiltroYLaFechaSeMarcaSolaConUnaConsultaPorCambio)
{
    // One action that has a label and one that has none, in different years, so that the label
    // column and the date filter can be checked on the same two rows.
    fila("2025-01-10 09:00:00", "ana", "EDITAR_PRODUCTO", "Producto 'Té'");
    fila("2026-03-01 09:00:00", "luis", "COBRAR_CUENTA", "Mesa 4");
    TabAuditoria tab(db());
    EXPECT_FALSE(tab.filtro_fecha()->isChecked());
    EXPECT_EQ(tab.campo_desde()->displayFormat(), "yyyy-MM-dd");
    EXPECT_TRUE(tab.campo_desde()->calendarPopup());
    // The range starts out as the month that ends on the upper date, even while the filter is off.
    EXPECT_EQ(tab.campo_hasta()->date().addMonths(-1), tab.campo_desde()->date());
    EXPECT_EQ(tab.modelo()->rowCount(), 2);
    EXPECT_EQ(tab.periodo_texto(), "Todo el historial");
    EXPECT_EQ(tab.pie()->text(), "2 movimiento(s) registrado(s).");
    EXPECT_EQ(celda(tab.tabla(), 0, 2), "COBRAR_CUENTA");
    EXPECT_EQ(celda(tab.tabla(), 1, 2), "Editar producto");

    int antes = tab.consultas();
    // Changing a date also ticks the filter box. The two changes together must cost one query, not
    // one for the box and another for the date.
    tab.campo_desde()->setDate(QDate(2026, 2, 1));
    EXPECT_TRUE(tab.filtro_fecha()->isChecked());
    EXPECT_EQ(tab.consultas(), antes + 1);
    tab.campo_hasta()->setDate(QDate(2026, 3, 1));
    EXPECT_EQ(tab.consultas(), antes + 2);
    EXPECT_EQ(tab.rango(), std::make_pair(QString("2026-02-01"), QString("2026-03-01")));
    EXPECT_EQ(tab.periodo_texto(), "Del 2026-02-01 al 2026-03-01");
    // The upper date counts as a whole day: the entry at 09:00 on 2026-03-01 is inside a range
    // that ends on 2026-03-01.
    EXPECT_EQ(tab.modelo()->rowCount(), 1);

    // "Desde" after "Hasta" lists nothing.
    tab.campo_desde()->setDate(QDate(2026, 3, 2));
    EXPECT_EQ(tab.modelo()->rowCount(), 0);
    EXPECT_EQ(tab.pie()->text(), "0 movimiento(s) registrado(s).");

    antes = tab.consultas();
    QTest::mouseClick(tab.boton_ver_todo(), Qt::LeftButton);
    EXPECT_FALSE(tab.filtro_fecha()->isChecked());
    // Clearing the box this way also costs a single query.
    EXPECT_EQ(tab.consultas(), antes + 1);
    EXPECT_EQ(tab.modelo()->rowCount(), 2);
}

TEST_F(PantallaAuditoria, LaBusquedaVaPorElCodigoNoPorLaEtiqueta)
{
    fila("2026-03-01 09:00:00", "ana", "EDITAR_PRODUCTO", "Producto 'Té'");
    fila("2026-03-01 09:01:00", "ana", "EDITAR_VARIANTE", "Variante 12");
    fila("2026-03-01 09:02:00", "ana", "ELIMINAR_CLIENTE", "Cliente 3");
    TabAuditoria tab(db());
    QTest::keyClicks(tab.campo_busqueda(), "editar");
    EXPECT_EQ(tab.modelo()->rowCount(), 2);
    // The search looks at the stored code, which has an underscore, so the label with a space
    // finds nothing although the column shows it.
    tab.campo_busqueda()->setText("Editar producto");
    EXPECT_EQ(tab.modelo()->rowCount(), 0);
}

TEST_F(PantallaAuditoria, QuinientosOMasMuestranElAvisoDelTope)
{
    // One entry more than the limit: 500 are listed, and the footer then says so in place of
    // giving a count that would look complete.
    for (int i = 0; i < 501; ++i) {
        fila("2026-03-01 09:00:00", "ana", "EDITAR_PRODUCTO", "x");
    }
    TabAuditoria tab(db());
    EXPECT_EQ(tab.modelo()->rowCount(), 500);
    EXPECT_EQ(
        tab.pie()->text(),
        QString::fromUtf8("Se muestran los 500 movimientos más recientes. Usa la búsqueda para acotar."));
}

TEST_F(PantallaAuditoria, ExportaEnElOrdenDelAlmacenConLaLineaDelFiltro)
{
    fila("2026-03-01 09:00:00", "zoe", "EDITAR_PRODUCTO", "uno");
    fila("2026-03-01 09:01:00", "ana", "EDITAR_PRODUCTO", "dos");
    TabAuditoria tab(db());
    // Searching and then clearing the text must leave no filter behind, so both entries are listed
    // again.
    tab.campo_busqueda()->setText(" uno ");
    tab.campo_busqueda()->setText("");
    tab.tabla()->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(celda(tab.tabla(), 0, 1), "ana");

    QString nombre;
    int alto = 0;
    // The hook receives the finished document instead of a viewer opening. It refers to local
    // variables and must be put back before they go out of scope.
    const auto previo = fijar_mostrador_de_reportes(
        [&](QWidget*, const ImagenDocumento& imagen, const QString& n, bool acciones) {
            nombre = n;
            alto = imagen.alto();
            EXPECT_TRUE(acciones);
        });
    QTest::mouseClick(tab.boton_exportar(), Qt::LeftButton);
    fijar_mostrador_de_reportes(previo);
    EXPECT_TRUE(nombre.startsWith("auditoria_") && nombre.endsWith(".pdf")) << nombre.toStdString();
    EXPECT_GT(alto, 0);
    // The document's rows: as the store gave them, newest first, whatever the sort.
    ASSERT_EQ(tab.modelo()->filas().size(), 2u);
    EXPECT_EQ(tab.modelo()->filas()[0].texto("empleado_usuario"), "ana");

    tab.campo_busqueda()->setText(" dos ");
    // The filter line quotes the search without its surrounding blanks, and leaves that part out
    // altogether once the search is empty.
    EXPECT_EQ(tab.linea_del_filtro(), QString::fromUtf8("Todo el historial  |  Búsqueda: \"dos\""));
    tab.filtro_fecha()->setChecked(true);
    tab.campo_busqueda()->setText("");
    EXPECT_EQ(tab.linea_del_filtro(), tab.periodo_texto());
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

TEST_F(PantallaTickets, Captura)
{
    venta(1250.0, 400.0, "Efectivo", "María Pérez", "josé", "2026-03-01 13:05:00");
    // Includes a sale without a customer and with a loss, 89.50 against 102.00, so the image shows
    // both special cells.
    venta(89.5, 102.0, "Tarjeta", nullptr, "ana", "2026-03-01 14:10:00");
    venta(430.0, 120.0, "Transferencia", "Luis", "ana", "2026-03-02 09:00:00");
    TabHistorial tab(db());
    tab.refrescar();
    tab.resize(1280, 600);
    tab.show();
    // With a row chosen, the image shows the selection and the buttons enabled.
    tab.tabla()->selectRow(1);
    pruebas::guardar_captura(tab, "tickets.png");
    EXPECT_EQ(tab.modelo()->rowCount(), 3);
}

TEST_F(PantallaAuditoria, Captura)
{
    fila("2026-03-01 09:00:00", "ana", "EDITAR_PRODUCTO", "Producto 'Enchiladas suizas'");
    fila("2026-03-01 10:00:00", "luis", "COBRAR_CUENTA", "Mesa 4, orden #12");
    // An entry without a user, next to actions with and without a label, so one image covers the
    // different ways a cell is shown.
    fila("2026-03-01 11:00:00", nullptr, "FALTANTE_CAJA", "Turno 3: faltan $120.00");
    TabAuditoria tab(db());
    tab.resize(1280, 600);
    tab.show();
    pruebas::guardar_captura(tab, "auditoria.png");
    EXPECT_EQ(tab.modelo()->rowCount(), 3);
}

} // namespace
} // namespace velmora
