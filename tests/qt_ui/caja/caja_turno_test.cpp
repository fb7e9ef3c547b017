// The cash shift as the cashier meets it: the opening dialog and its question, and the cut
// with its breakdown, live difference and close.
#include "comun/nombre_de_caso.h"
#include "qt_ui/caja/caja_qt.h"

#include "datos/database.h"
#include "qt_ui/kit/dialogos_qt.h"

#include "comun/datos_test.h"
#include "guion_qt.h"
#include "imprimir_qt.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using pruebas::Guion;
using pruebas::paso;

// Base for the shift tests: a test database, a recorder for message boxes, and a way to add sales
// without going through the checkout.
class Turno : public pruebas::DatosTest
{
  protected:
    // Writes the row straight into ventas. The tip has its own column and is not added to the
    // total, so a sale of 300 with a tip of 30 is stored as 300 and 30.
    std::int64_t venta(double total, const std::string& metodo, double propina = 0.0)
    {
        SQLite::Statement st(db().conn(),
                             "INSERT INTO ventas (fecha, total, costo_total, metodo_pago, propina) "
                             "VALUES ('2026-03-14 13:30:00', ?, 0, ?, ?)");
        st.bind(1, total);
        st.bind(2, metodo);
        st.bind(3, propina);
        st.exec();
        return db().conn().getLastInsertRowid();
    }

    messagebox::PresentadorGrabado cajas;
};

// Builds the step that fills in and accepts the opening dialog. abrir_turno() does not return
// until its dialog closes, so the step has to be handed to a Guion beforehand; it runs later,
// hence the amount captured by value.
Guion::Paso abrir_con(double monto)
{
    return paso<DialogoAbrirTurno>([monto](DialogoAbrirTurno& d) {
        pruebas::guardar_captura(&d, "abrir_turno.png");
        d.campo_monto()->setValue(monto);
        QTest::mouseClick(d.boton_abrir(), Qt::LeftButton);
    });
}

// The same amount in its two written forms: 1234.5 is shown in the question as "$1,234.50" and
// kept in the configuration as "1234.5".
struct CasoApertura
{
    double monto;
    const char* pregunta;
    const char* guardado;
};
class Apertura : public Turno, public ::testing::WithParamInterface<CasoApertura>
{
};

TEST_P(Apertura, PreguntaConElMontoYLoRecuerda)
{
    const auto& caso = GetParam();
    Guion guion({abrir_con(caso.monto)});
    // No answer was set with responder() and the opening still succeeds, so the recorder accepts a
    // question unless told otherwise.
    EXPECT_TRUE(caja_qt::abrir_turno(nullptr, db(), std::string("ana")));
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "Confirmar apertura de turno");
    EXPECT_EQ(cajas.cajas()[0].mensaje, QString::fromUtf8(caso.pregunta));
    // Opening proposes yes, whereas closing with a difference proposes no, because that cannot be
    // undone.
    EXPECT_EQ(cajas.cajas()[0].por_omision, "Sí");
    const auto turno = db().turno_abierto();
    ASSERT_TRUE(turno);
    EXPECT_DOUBLE_EQ(turno->real("monto_apertura"), caso.monto);
    EXPECT_EQ(turno->texto("empleado_usuario"), "ana");
    // The amount is remembered as plain text with at least one decimal, so 500 is kept as "500.0".
    EXPECT_EQ(db().config_texto("monto_caja_inicial"), caso.guardado);
}

// Zero is a valid opening, 500 has no thousands separator and 1234.5 has one and needs a second
// decimal added.
INSTANTIATE_TEST_SUITE_P(Turno, Apertura,
                         ::testing::Values(CasoApertura{0.0, "¿Abrir turno de caja con $0.00?", "0.0"},
                                           CasoApertura{500.0, "¿Abrir turno de caja con $500.00?", "500.0"},
                                           CasoApertura{1234.5, "¿Abrir turno de caja con $1,234.50?",
                                                        "1234.5"}),
                         pruebas::NombrePor<&CasoApertura::pregunta>{});

// The two ways of backing out: the dialog's own cancel button, and a No to the question that
// follows. The inner scopes end one script before the next takes over.
TEST_F(Turno, CancelarODecirQueNoNoAbreNada)
{
    {
        Guion guion({paso<DialogoAbrirTurno>(
            [](DialogoAbrirTurno& d) { QTest::mouseClick(d.boton_cancelar(), Qt::LeftButton); })});
        EXPECT_FALSE(caja_qt::abrir_turno(nullptr, db(), std::string("ana")));
    }
    {
        cajas.responder(QMessageBox::No);
        Guion guion({abrir_con(100.0)});
        EXPECT_FALSE(caja_qt::abrir_turno(nullptr, db(), std::string("ana")));
    }
    EXPECT_FALSE(db().turno_abierto());
    // The second argument is returned when nothing is stored, so "nada" shows that the amount was
    // not remembered.
    EXPECT_EQ(db().config_texto("monto_caja_inicial", "nada"), "nada");
    // Without a login nothing even opens.
    Guion guion({});
    EXPECT_FALSE(caja_qt::abrir_turno(nullptr, db(), std::nullopt));
    // An empty script has no step to close a dialog, so the count of zero confirms that the call
    // returned before creating one.
    EXPECT_EQ(guion.abiertos(), 0);
}

TEST_F(Turno, UnaNegativaDelAlmacenSeMuestraYNoGuarda)
{
    // Opened directly in the database, so the dialog finds out about it when it tries to save.
    db().abrir_turno(std::string("beto"), 50.0);
    Guion guion({abrir_con(100.0)});
    EXPECT_FALSE(caja_qt::abrir_turno(nullptr, db(), std::string("ana")));
    // The first box is the usual question and the second the refusal: the database is asked after
    // the cashier says yes.
    ASSERT_EQ(cajas.cajas().size(), 2u);
    EXPECT_EQ(cajas.cajas()[1].titulo, "No se pudo abrir el turno");
    EXPECT_EQ(cajas.cajas()[1].mensaje, "Ya hay un turno de caja abierto.");
    // The amount is remembered after a successful opening, so a refused one leaves the
    // configuration untouched.
    EXPECT_EQ(db().config_texto("monto_caja_inicial", "nada"), "nada");
}

TEST_F(Turno, EnterEnElMontoNoAbreNada)
{
    DialogoAbrirTurno d(nullptr, &db());
    d.show();
    QTest::keyClick(d.campo_monto(), Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    // Zero is also what a rejected dialog returns, so this proves little without the visibility
    // check above.
    EXPECT_EQ(d.result(), 0);
    // In a QDialog, Enter presses an auto-default button; turning that off is what keeps Enter in
    // the amount from opening the shift.
    EXPECT_FALSE(d.boton_abrir()->autoDefault());
}

// Opening 500; cash 300 (tips 30) and 200; card 200; in 100; out 50.
class Corte : public Turno
{
  protected:
    // Expected cash is 500 + 300 + 200 + 100 - 50 = 1050; the card sale stays out. Call it once
    // per test, because a second shift cannot be opened while this one is.
    Fila preparar()
    {
        db().abrir_turno(std::string("ana"), 500.0);
        venta(300.0, "Efectivo", 30.0);
        venta(200.0, "Efectivo");
        venta(200.0, "Tarjeta", 20.0);
        db().registrar_movimiento_caja("ENTRADA", 100.0, std::string("cambio"), std::string("ana"));
        db().registrar_movimiento_caja("SALIDA", 50.0, std::string("gas"), std::string("ana"));
        return *db().turno_abierto();
    }
};

// Ties each figure to its source: 500 in cash sales is 300 + 200, and 700 sold in all adds the
// card's 200. The tips row shows 30, the cash tip, and leaves out the 20 paid by card.
TEST_F(Corte, DesgloseConPropinasYVentasQueNoEntranAlCajon)
{
    DialogoCerrarTurno d(nullptr, db(), preparar());
    using R = std::pair<QString, QString>;
    EXPECT_EQ(d.renglones(), (std::vector<R>{{"Abrió con", "$500.00"},
                                             {"+ Ventas en efectivo", "$500.00"},
                                             {"+ Entradas de caja", "$100.00"},
                                             {"− Salidas de caja", "$50.00"},
                                             {"Debería haber en caja", "$1,050.00"},
                                             {"Propinas en efectivo, apartadas para los meseros", "$30.00"},
                                             {"Vendido en el turno (todos los métodos)", "$700.00"}}));
    QStringList notas;
    // The notes have no accessor, so they are found among the labels by their object name.
    for (auto* l : d.findChildren<QLabel*>()) {
        if (l->objectName() == "ayuda") {
            notas << l->text();
        }
    }
    EXPECT_TRUE(notas.contains(
        "No entran al corte: se le restan a lo que entró al cajón y se entregan a quien atendió."));
    EXPECT_TRUE(notas.contains("De eso, $200.00 se cobró con tarjeta o transferencia y no entra al cajón."));
    // The counted amount starts at zero, so the whole expected sum counts as missing until
    // something is typed.
    EXPECT_EQ(d.etiqueta_diferencia()->text(), "Faltan $1,050.00");
    d.show();
    // Gives the window a chance to lay itself out and paint before the capture.
    QCoreApplication::processEvents();
    pruebas::guardar_captura(&d, "cerrar_turno.png");
}

// Rows with nothing to report are left out, and so is the total for all methods when everything
// was cash. What remains adds up as 100 + 40 = 140.
TEST_F(Corte, SinMovimientosNiTarjetaLasFilasOpcionalesNoSalen)
{
    db().abrir_turno(std::string("ana"), 100.0);
    venta(40.0, "Efectivo");
    DialogoCerrarTurno d(nullptr, db(), *db().turno_abierto());
    using R = std::pair<QString, QString>;
    EXPECT_EQ(d.renglones(), (std::vector<R>{{"Abrió con", "$100.00"},
                                             {"+ Ventas en efectivo", "$40.00"},
                                             {"Debería haber en caja", "$140.00"}}));
}

// Expected cash can go below zero: 0 - 150 = -150, with the sign after the currency symbol.
// Against a count of zero the difference is 0 - (-150) = 150, so it is reported as a surplus.
TEST_F(Corte, ConMasSalidasQueTodoElEsperadoLlevaSigno)
{
    db().abrir_turno(std::string("ana"), 0.0);
    db().registrar_movimiento_caja("SALIDA", 150.0, std::string("proveedor"), std::string("ana"));
    DialogoCerrarTurno d(nullptr, db(), *db().turno_abierto());
    EXPECT_EQ(d.renglones().back(), std::make_pair(QString("Debería haber en caja"), QString("$-150.00")));
    EXPECT_EQ(d.etiqueta_diferencia()->text(), "Sobran $150.00");
}

struct CasoDiferencia
{
    double contado;
    const char* texto;
    const char* color;
};
class Diferencia : public Corte, public ::testing::WithParamInterface<CasoDiferencia>
{
};

// The label must follow the field as it changes; nothing is pressed and the dialog is not even
// shown.
TEST_P(Diferencia, SeVeMientrasSeEscribe)
{
    const auto& caso = GetParam();
    DialogoCerrarTurno d(nullptr, db(), preparar());
    d.campo_contado()->setValue(caso.contado);
    EXPECT_EQ(d.etiqueta_diferencia()->text(), QString::fromUtf8(caso.texto));
    // Qt applies style sheet colours when a widget is polished, normally as it is first shown.
    // This forces it, or the palette would still hold the default colour.
    d.etiqueta_diferencia()->ensurePolished();
    EXPECT_EQ(d.etiqueta_diferencia()->palette().color(QPalette::WindowText), QColor(caso.color));
}

// Marks the edges of an exact count: 1049.996 rounds to 1050.00 at two decimals and squares, while
// 1049.99 is the smallest shortage, one cent.
INSTANTIATE_TEST_SUITE_P(Corte, Diferencia,
                         ::testing::Values(CasoDiferencia{1050.0, "Cuadra exacto.", "#2e7d32"},
                                           CasoDiferencia{1049.996, "Cuadra exacto.", "#2e7d32"},
                                           CasoDiferencia{1049.99, "Faltan $0.01", "#c62828"},
                                           CasoDiferencia{1100.0, "Sobran $50.00", "#1565c0"}),
                         pruebas::NombrePor<&CasoDiferencia::texto>{});

// With no difference there is nothing to ask and nothing to audit, so one click closes the shift.
// The spaces around the notes are trimmed before saving.
TEST_F(Corte, CuadradoCierraSinPreguntarYGuardaLasNotas)
{
    DialogoCerrarTurno d(nullptr, db(), preparar());
    d.campo_contado()->setValue(1050.0);
    QTest::keyClicks(d.campo_notas(), "  sin novedad ");
    QTest::mouseClick(d.boton_cerrar(), Qt::LeftButton);
    EXPECT_TRUE(d.cerrado());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(cajas.cajas().empty());
    EXPECT_FALSE(db().turno_abierto());
    EXPECT_EQ(valor("SELECT notas_cierre FROM turnos_caja"), "sin novedad");
    EXPECT_EQ(contar("auditoria"), 0);
}

// One cent is enough to ask. The same dialog is used for both answers, so a No must leave it ready
// for another attempt.
TEST_F(Corte, UnFaltantePreguntaANombreDeQuienAbrioYSeAudita)
{
    DialogoCerrarTurno d(nullptr, db(), preparar());
    d.campo_contado()->setValue(1049.99);
    cajas.responder(QMessageBox::No);
    QTest::mouseClick(d.boton_cerrar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "La caja no cuadra");
    EXPECT_EQ(
        cajas.cajas()[0].mensaje,
        "Faltan $0.01 respecto a lo que debería haber.\n\nSi cierras el turno así, la diferencia queda "
        "registrada como faltante a nombre de ana y aparece en el balance. El turno no se puede reabrir para "
        "corregirla.\n\n¿Seguro que quieres cerrarlo?");
    EXPECT_EQ(cajas.cajas()[0].por_omision, "No");
    EXPECT_TRUE(db().turno_abierto()) << "\"No\" deja el turno abierto";
    EXPECT_FALSE(d.cerrado());

    cajas.responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_cerrar(), Qt::LeftButton);
    EXPECT_TRUE(d.cerrado());
    EXPECT_FALSE(db().turno_abierto());
    EXPECT_EQ(valor("SELECT accion FROM auditoria"), "FALTANTE_CAJA");
    // The shortage is charged to the person who opened the shift, the name also given in the
    // question.
    EXPECT_EQ(valor("SELECT empleado_usuario FROM auditoria"), "ana");
}

// The counterpart of the shortage: it asks too, but the row stores a positive difference, 1100 -
// 1050 = 50, and leaves no audit entry.
TEST_F(Corte, UnSobranteDiceSobranteYNoAudita)
{
    DialogoCerrarTurno d(nullptr, db(), preparar());
    d.campo_contado()->setValue(1100.0);
    cajas.responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_cerrar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_TRUE(cajas.cajas()[0].mensaje.startsWith("Sobran $50.00 respecto"));
    EXPECT_TRUE(cajas.cajas()[0].mensaje.contains("como sobrante a nombre de ana"));
    EXPECT_EQ(valor("SELECT diferencia FROM turnos_caja"), "50.0");
    EXPECT_EQ(contar("auditoria"), 0);
}

TEST_F(Corte, EnterNuncaCierraElCorte)
{
    DialogoCerrarTurno d(nullptr, db(), preparar());
    d.show();
    // The count squares on purpose: had Enter pressed the button, the shift would have closed with
    // no question to stop it.
    d.campo_contado()->setValue(1050.0);
    QTest::keyClick(d.campo_contado(), Qt::Key_Return);
    QTest::keyClick(d.campo_notas(), Qt::Key_Return);
    EXPECT_FALSE(d.cerrado());
    EXPECT_TRUE(db().turno_abierto());
}

TEST_F(Corte, UnTurnoQueOtroYaCerroSeExplica)
{
    DialogoCerrarTurno d(nullptr, db(), preparar());
    // Closes the shift behind the open dialog, which still holds the row it was built with.
    db().cerrar_turno(db().turno_abierto()->entero("id"), 1050.0);
    d.campo_contado()->setValue(1050.0);
    QTest::mouseClick(d.boton_cerrar(), Qt::LeftButton);
    // The count squares, so no question comes first and the only box is the refusal. The dialog
    // must not report itself as closed although the shift is.
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "No se pudo cerrar");
    EXPECT_EQ(cajas.cajas()[0].mensaje, "Ese turno ya está cerrado.");
    EXPECT_FALSE(d.cerrado());
}

// One action serves both purposes, chosen by whether a shift is open: the first call finds one and
// cuts it, the second finds none and opens another.
TEST_F(Corte, LaAccionDelTurnoCortaOAbre)
{
    preparar();
    {
        Guion guion({paso<DialogoCerrarTurno>([](DialogoCerrarTurno& d) {
            // Counting exactly what is expected avoids the question about a difference, so the
            // script needs just this one step.
            d.campo_contado()->setValue(d.esperado());
            QTest::mouseClick(d.boton_cerrar(), Qt::LeftButton);
        })});
        caja_qt::turno(nullptr, db(), std::string("beto"));
    }
    EXPECT_FALSE(db().turno_abierto());
    {
        Guion guion({abrir_con(20.0)});
        caja_qt::turno(nullptr, db(), std::string("beto"));
    }
    ASSERT_TRUE(db().turno_abierto());
    // The new shift belongs to whoever ran the action, not to ana, who had opened the previous
    // one.
    EXPECT_EQ(db().turno_abierto()->texto("empleado_usuario"), "beto");
}

TEST(Cifra, MilesYDosDecimales)
{
    EXPECT_EQ(caja_qt::cifra(1234.5), "1,234.50");
    EXPECT_EQ(caja_qt::cifra(1000000), "1,000,000.00");
    EXPECT_EQ(caja_qt::cifra(-150), "-150.00");
    // Rounds to zero and must lose its sign as well; plain formatting would print "-0.00".
    EXPECT_EQ(caja_qt::cifra(-0.001), "0.00");
}

} // namespace
} // namespace velmora
