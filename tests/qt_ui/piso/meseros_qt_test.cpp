// The waiters screen as a manager uses it: the roster and its form, switching a waiter off,
// and the tips of a period read from the recorded sales.
#include "qt_ui/piso/meseros_qt.h"

#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include "datos/piso_prueba.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "imprimir_qt.h"
#include "pantallas_prueba.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using pruebas::PisoTest;

using pruebas::guardar_captura;

// Searches the whole widget tree by exact visible text and returns the first match. Null means no
// such button. The permission test relies on that null, while the other callers click the result
// straight away and so need the text to exist.
QPushButton* boton(QWidget& w, const QString& texto)
{
    for (auto* b : w.findChildren<QPushButton*>()) {
        if (b->text() == texto) {
            return b;
        }
    }
    return nullptr;
}

QString celda(ModeloTabla* m, int fila, int col) { return m->data(m->index(fila, col)).toString(); }

// Base of the waiters tests. Sales go straight into the database, waiters through the database
// object, and each test then builds a TabMeseros that reads both. What the screen shows is
// compared with its two table models, the total label, the recorded message boxes and direct
// queries.
class PantallaMeseros : public PisoTest
{
  protected:
    void SetUp() override
    {
        PisoTest::SetUp();
        // Set after the base SetUp and before a test builds its screen, because the starting
        // period is taken from this clock. Both ends of it begin at 2026-12-15.
        reloj().poner(QDateTime(QDate(2026, 12, 15), QTime(18, 0)));
    }

    // Inserts the sale directly, so a test chooses its date and tip freely. The waiter's id and
    // name are separate arguments because a sale may carry a name with no id.
    void venta(const char* fecha, double total, double propina, std::optional<std::int64_t> mesero_id,
               const std::optional<std::string>& mesero)
    {
        SQLite::Statement st(db().conn(),
                             "INSERT INTO ventas (fecha, total, costo_total, metodo_pago, mesero_id, "
                             "mesero, propina) VALUES (?, ?, 0, 'Efectivo', ?, ?, ?)");
        st.bind(1, fecha);
        st.bind(2, total);
        // With one argument, bind stores NULL in that position, so a missing id or name reaches
        // the table as NULL and not as 0 or an empty text.
        mesero_id ? st.bind(3, *mesero_id) : st.bind(3);
        mesero ? st.bind(4, *mesero) : st.bind(4);
        st.bind(5, propina);
        st.exec();
    }

    std::int64_t mesero(const char* nombre, const std::optional<std::string>& telefono = std::nullopt)
    {
        return db().agregar_mesero(nombre, telefono, std::nullopt, std::string("jefa"));
    }

    // Stands for the logged-in user. The name returned here is the one expected later in the audit
    // row.
    Pantalla::EmpleadoGetter jefa()
    {
        return [] { return std::optional<std::string>("jefa"); };
    }
};

TEST_F(PantallaMeseros, LosBotonesDePeriodoCuentanHoyIncluido)
{
    TabMeseros tab(db());
    EXPECT_EQ(tab.rango(), std::make_pair(QStringLiteral("2026-12-15"), QStringLiteral("2026-12-15")));
    // Today counts as one of the days: 7 days ending on the 15th go back 6, to the 9th, and 30
    // days go back 29, to 16 November.
    const std::tuple<const char*, const char*> casos[] = {
        {"7 días", "2026-12-09"}, {"30 días", "2026-11-16"}, {"Hoy", "2026-12-15"}};
    // The same screen goes through the three periods. "Hoy" comes last, so the start date must
    // also move forward again, from 16 November to today.
    for (const auto& [texto, desde] : casos) {
        QTest::mouseClick(boton(tab, QString::fromUtf8(texto)), Qt::LeftButton);
        EXPECT_EQ(tab.rango(), std::make_pair(QString::fromLatin1(desde), QStringLiteral("2026-12-15")))
            << texto;
    }
}

TEST_F(PantallaMeseros, PropinasPorMeseroConSinMeseroYVentaDeMostrador)
{
    // In the week Ana has two sales, 500 + 1200 = 1700, with tips of 50 + 0. The two sales with
    // neither id nor name share one row with tips of 30 + 0. The period's total is therefore 80.
    const auto ana = mesero("Ana");
    venta("2026-12-15 13:00:00", 500, 50, ana, std::string("Ana"));
    venta("2026-12-14 21:00:00", 1200, 0, ana, std::string("Ana"));
    venta("2026-12-15 14:00:00", 300, 30, std::nullopt, std::nullopt); // seated from the agenda
    venta("2026-12-15 15:00:00", 80, 0, std::nullopt, std::nullopt);   // a counter sale
    venta("2026-12-01 15:00:00", 999, 99, ana, std::string("Ana"));    // out of the week
    TabMeseros tab(db());
    QTest::mouseClick(boton(tab, QStringLiteral("7 días")), Qt::LeftButton);
    auto* m = tab.modelo_propinas();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(celda(m, 0, 0), QStringLiteral("Ana"));
    EXPECT_EQ(celda(m, 0, 1), QStringLiteral("2"));
    EXPECT_EQ(celda(m, 0, 2), QStringLiteral("$1,700.00"));
    EXPECT_EQ(celda(m, 0, 3), QStringLiteral("$50.00"));
    EXPECT_EQ(celda(m, 1, 0), QStringLiteral("(sin mesero)"));
    // The counter sale left no tip but still counts as a bill, so this row shows 2 bills for 30 in
    // tips.
    EXPECT_EQ(celda(m, 1, 1), QStringLiteral("2"));
    EXPECT_EQ(celda(m, 1, 3), QStringLiteral("$30.00"));
    EXPECT_EQ(tab.total()->text(), QStringLiteral("Total de propinas: $80.00"));

    // The dates are read again at every change.
    tab.desde()->setDate(QDate(2026, 12, 1));
    // Moving the start to 1 December brings in the sale with a tip of 99: 50 + 99 = 149. The model
    // pointer taken earlier still serves, since the screen refills the same model.
    EXPECT_EQ(celda(m, 0, 3), QStringLiteral("$149.00"));
    tab.resize(1200, 600);
    tab.show();
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    guardar_captura(tab, "meseros.png");
}

TEST_F(PantallaMeseros, DesdeDespuesDeHastaNoDaCuentas)
{
    // The sale has a recorded name but no id and no matching row in the roster. It still makes one
    // row in the tips table.
    venta("2026-12-15 13:00:00", 500, 50, std::nullopt, std::string("Ana"));
    TabMeseros tab(db());
    EXPECT_EQ(tab.modelo_propinas()->rowCount(), 1);
    // The start is now one day after the end. The period holds nothing, so the earlier row must go
    // and the total gives way to a sentence.
    tab.desde()->setDate(QDate(2026, 12, 16));
    EXPECT_EQ(tab.modelo_propinas()->rowCount(), 0);
    EXPECT_EQ(tab.total()->text(), QStringLiteral("Sin cuentas cobradas en ese periodo"));
}

TEST_F(PantallaMeseros, ElFormularioRechazaUnNombreRepetidoYConservaLoEscrito)
{
    mesero("Ana");
    FormularioMesero f(nullptr, db(), std::nullopt, jefa(), false);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Nuevo mesero"));
    // The name has blanks around it and a small first letter, yet it must clash with "Ana": the
    // comparison ignores both. The message quotes it trimmed but with the letter as typed.
    QTest::keyClicks(f.campo_nombre(), "  ana ");
    QTest::keyClicks(f.campo_telefono(), "55-12");
    // Created before the click, since it records the boxes raised while it exists and the test can
    // read them without anybody answering.
    messagebox::PresentadorGrabado cajas;
    QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, QStringLiteral("No se pudo guardar"));
    EXPECT_EQ(cajas.cajas()[0].mensaje, QStringLiteral("Ya hay un mesero que se llama «ana»."));
    EXPECT_FALSE(f.guardado());
    // A refused save leaves the field untouched, blanks included, so the user can correct it
    // instead of typing it again.
    EXPECT_EQ(f.campo_nombre()->text(), QStringLiteral("  ana "));
    EXPECT_EQ(contar("meseros"), 1);
}

TEST_F(PantallaMeseros, AgregarDesdeLaPantallaGuardaYMuestraLaRaya)
{
    TabMeseros tab(db(), jefa());
    // Queued before the click because the form is modal: the click does not return until the form
    // closes, and the timer fires inside the form's own event loop.
    QTimer::singleShot(0, &tab, [] {
        auto* f = qobject_cast<FormularioMesero*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        QTest::keyClicks(f->campo_nombre(), " Luis ");
        QTest::keyClicks(f->campo_notas(), "Terraza");
        QTest::mouseClick(f->boton_guardar(), Qt::LeftButton);
    });
    QTest::mouseClick(tab.boton_agregar(), Qt::LeftButton);
    ASSERT_EQ(tab.modelo_meseros()->rowCount(), 1);
    EXPECT_EQ(celda(tab.modelo_meseros(), 0, 0), QStringLiteral("Luis"));
    // The telephone was left empty. It is stored as NULL, as the next query confirms, and the
    // table shows a dash in its place.
    EXPECT_EQ(celda(tab.modelo_meseros(), 0, 1), QStringLiteral("—"));
    EXPECT_EQ(valor("SELECT telefono IS NULL FROM meseros"), "1");
    EXPECT_EQ(valor("SELECT empleado_usuario FROM auditoria WHERE accion = 'AGREGAR_MESERO'"), "jefa");
}

TEST_F(PantallaMeseros, DarDeBajaConMesaAbiertaSeRechazaYSinEllaSale)
{
    const auto ana = mesero("Ana");
    // The open order carries Ana's id, and that is what blocks switching her off further down.
    db().abrir_comanda(mesa("3"), std::string("Ana"), std::nullopt, std::nullopt, ana);
    venta("2026-12-15 13:00:00", 500, 50, ana, std::string("Ana"));
    TabMeseros tab(db(), jefa());
    messagebox::PresentadorGrabado cajas;
    // No row is selected yet, so the click gives a notice and asks no question.
    QTest::mouseClick(tab.boton_baja(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].mensaje, QStringLiteral("Elige primero un mesero de la lista."));

    tab.tabla_meseros()->selectRow(0);
    // The answer is handed over before the click, because the question is raised and answered
    // within it.
    cajas.responder(QMessageBox::Yes);
    QTest::mouseClick(tab.boton_baja(), Qt::LeftButton);
    // The list of boxes is cumulative: the earlier notice, then the question, then the refusal.
    // The refusal comes after the user has said yes.
    ASSERT_EQ(cajas.cajas().size(), 3u);
    EXPECT_EQ(cajas.cajas()[1].titulo, QStringLiteral("Dar de baja"));
    EXPECT_TRUE(cajas.cajas()[1].mensaje.startsWith(QStringLiteral("¿Dar de baja a Ana?\n\n")));
    EXPECT_EQ(cajas.cajas()[1].por_omision, QStringLiteral("No"));
    EXPECT_EQ(cajas.cajas()[2].titulo, QStringLiteral("No se pudo dar de baja"));
    EXPECT_TRUE(cajas.cajas()[2].mensaje.startsWith(QStringLiteral("Ana tiene 1 mesa")));
    EXPECT_EQ(tab.modelo_meseros()->rowCount(), 1);

    // Closing the orders directly in the database removes the obstacle without going through
    // another screen.
    db().conn().exec("UPDATE comandas SET estado = 'Cerrada'");
    tab.tabla_meseros()->selectRow(0);
    cajas.responder(QMessageBox::Yes);
    QTest::mouseClick(tab.boton_baja(), Qt::LeftButton);
    // A successful switch-off adds just its question to the three earlier boxes and gives no
    // notice of success.
    EXPECT_EQ(cajas.cajas().size(), 4u);
    EXPECT_EQ(tab.modelo_meseros()->rowCount(), 0);
    // The waiter's row is kept with activo at 0. She leaves the roster, but the sale of the period
    // still appears under her name in the tips.
    EXPECT_EQ(valor("SELECT activo FROM meseros"), "0");
    ASSERT_EQ(tab.modelo_propinas()->rowCount(), 1);
    EXPECT_EQ(celda(tab.modelo_propinas(), 0, 0), QStringLiteral("Ana"));
}

TEST_F(PantallaMeseros, SinPermisoNoHayBotonesNiEdicion)
{
    mesero("Ana");
    // With both flags false the add button is never created, so its accessor gives null, and no
    // button with the switch-off text exists either.
    TabMeseros tab(db(), {}, false, false);
    EXPECT_EQ(tab.boton_agregar(), nullptr);
    EXPECT_EQ(boton(tab, QStringLiteral("Dar de baja")), nullptr);
    tab.show();
    tab.tabla_meseros()->selectRow(0);
    messagebox::PresentadorGrabado cajas;
    bool abrio = false;
    // If the double click did open a form, this would run in its modal loop, note it and close it,
    // so the test fails instead of hanging. If nothing opens, it runs at processEvents and finds
    // no modal window.
    QTimer::singleShot(0, &tab, [&] {
        if (auto* w = QApplication::activeModalWidget()) {
            abrio = true;
            w->close();
        }
    });
    auto* vista = tab.tabla_meseros()->viewport();
    // The cell's position is known once the table has been shown and laid out. The click goes to
    // the viewport, which is the widget that receives mouse events in an item view.
    const QRect r = tab.tabla_meseros()->visualRect(tab.tabla_meseros()->model()->index(0, 0));
    QTest::mouseDClick(vista, Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
    EXPECT_FALSE(abrio);
    EXPECT_TRUE(cajas.cajas().empty());
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

TEST_F(PantallaMeseros, LecturasFallidasDejanLasTablasVaciasSinAvisos)
{
    mesero("Ana");
    venta("2026-12-15 13:00:00", 500, 50, std::nullopt, std::string("Ana"));
    // Built while both tables still exist, so the screen starts with rows. Renaming the tables
    // afterwards makes the next reads fail, and refrescar must clear the old rows instead of
    // leaving them on view.
    TabMeseros tab(db());
    db().conn().exec("ALTER TABLE meseros RENAME TO m2");
    db().conn().exec("ALTER TABLE ventas RENAME TO v2");
    messagebox::PresentadorGrabado cajas;
    tab.refrescar();
    EXPECT_TRUE(cajas.cajas().empty());
    EXPECT_EQ(tab.modelo_meseros()->rowCount(), 0);
    EXPECT_EQ(tab.modelo_propinas()->rowCount(), 0);
    // A failed read ends with the same sentence as a period without sales.
    EXPECT_EQ(tab.total()->text(), QStringLiteral("Sin cuentas cobradas en ese periodo"));
}

} // namespace
} // namespace velmora
