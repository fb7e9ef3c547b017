// The stations dialog and its printer picker, with fake `lpstat` and `lp` first on PATH: the
// candidates, the virtual-printer question, the station writes and every outcome of the test
// print, which never holds the interface up.
#include "comun/nombre_de_caso.h"
#include "qt_ui/piso/areas_qt.h"

#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include "comun/comandos_falsos.h"
#include "datos/piso_prueba.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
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

using namespace areas_qt;
using pruebas::ComandosFalsos;
using pruebas::PisoTest;

using pruebas::guardar_captura;

// Exercises the stations dialog and the printer picker against scripted fakes of the system's
// print commands, so results do not depend on the printers of the machine. Searching for printers
// and printing run in the background: a test starts them, then lets the event loop turn through
// the wait helper here until the dialog reports it is done or a message box is recorded. Answers
// to boxes and text prompts are queued before the click that asks for them. Writes are then
// checked in the database, in places with the audit user.
template <class F> bool esperar_a(F condicion, int ms = 8000) { return QTest::qWaitFor(condicion, ms); }

QString celda(ModeloTabla* m, int fila, int col) { return m->data(m->index(fila, col)).toString(); }

class DialogoDeAreas : public PisoTest
{
  protected:
    void SetUp() override
    {
        PisoTest::SetUp();
        comandos = std::make_unique<ComandosFalsos>();
        // By default lpstat fails, so the search finds nothing unless a test writes another
        // script.
        comandos->guion("lpstat", "exit 1\n");
        cocina = area("Cocina");
        bar = area("Bar");
    }
    void TearDown() override
    {
        comandos.reset();
        PisoTest::TearDown();
    }

    // Writes to the database without going through a dialog and without a user. A dialog already
    // open needs refrescar() to see it, and the audit counts for jefa leave it out.
    void con_impresora(std::int64_t id, const char* nombre)
    {
        CambiosArea c;
        c.impresora = std::string(nombre);
        db().editar_area(id, c);
    }

    Pantalla::EmpleadoGetter jefa()
    {
        return [] { return std::optional<std::string>("jefa"); };
    }

    std::unique_ptr<ComandosFalsos> comandos;
    // Ids of the two active stations SetUp adds; Cocina is listed at row 0 and Bar at row 1.
    std::int64_t cocina = 0, bar = 0;
};

TEST_F(DialogoDeAreas, CandidatasEnOrdenSinRepetir)
{
    // The disabled printer counts as installed too. HP_Bar is both detected and registered but
    // must appear once; the order is detected, then registered, then the station's own.
    comandos->guion("lpstat", "echo 'printer Epson_Cocina is idle.  enabled since hoy'\n"
                              "echo 'printer HP_Bar disabled since ayer -'\nexit 0\n");
    db().agregar_impresora("Caja", "HP_Bar");
    db().agregar_impresora("Red", "Star_Red");
    con_impresora(cocina, "Vieja_Termica");
    DialogoElegirImpresora d(nullptr, db(), *db().obtener_area(cocina), jefa());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Impresora de Cocina"));
    ASSERT_TRUE(esperar_a([&] { return !d.detectando(); }));
    EXPECT_EQ(d.candidatas(), (QStringList{"Epson_Cocina", "HP_Bar", "Star_Red", "Vieja_Termica"}));
    EXPECT_EQ(d.campo()->currentText(), QStringLiteral("Vieja_Termica"));
    EXPECT_TRUE(d.aviso()->isHidden());
    d.show();
    QApplication::processEvents();
    guardar_captura(d, "elegir_impresora.png");
}

TEST_F(DialogoDeAreas, SinNingunaCandidataAvisaYDejaEscribir)
{
    DialogoElegirImpresora d(nullptr, db(), *db().obtener_area(bar), jefa());
    ASSERT_TRUE(esperar_a([&] { return !d.detectando(); }));
    EXPECT_TRUE(d.candidatas().isEmpty());
    // The dialog is not shown, so isVisible() would be false whatever the notice does; isHidden()
    // tells whether the notice itself was hidden.
    EXPECT_FALSE(d.aviso()->isHidden());
    EXPECT_EQ(d.aviso()->text(),
              QStringLiteral("No se detectó ninguna impresora instalada en esta computadora. "
                             "Puedes escribir su nombre de todos modos."));
    d.campo()->lineEdit()->clear();
    QTest::keyClicks(d.campo()->lineEdit(), "  \\\\caja\\Termica ");
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(db().obtener_area(bar)->impresora, std::optional<std::string>("\\\\caja\\Termica"));
    EXPECT_EQ(valor("SELECT empleado_usuario FROM auditoria WHERE accion = 'EDITAR_AREA'"), "jefa");
}

TEST_F(DialogoDeAreas, UnaBusquedaLentaNoDetieneElDialogoNiBorraLoEscrito)
{
    // The script takes a full second, so a constructor that waited for it would break the 800 ms
    // limit below. Until it ends, only the registered printer can be offered.
    comandos->guion("lpstat", "/bin/sleep 1\necho 'printer Epson_Cocina is idle.'\nexit 0\n");
    db().agregar_impresora("Red", "Star_Red");
    QElapsedTimer reloj_abrir;
    reloj_abrir.start();
    DialogoElegirImpresora d(nullptr, db(), *db().obtener_area(cocina), jefa());
    EXPECT_LT(reloj_abrir.elapsed(), 800);
    EXPECT_TRUE(d.detectando());
    EXPECT_EQ(d.candidatas(), QStringList{"Star_Red"});
    // Typed while the search is still running. Its result refills the list, Epson_Cocina first,
    // and must leave this text alone.
    QTest::keyClicks(d.campo()->lineEdit(), "Termica");
    ASSERT_TRUE(esperar_a([&] { return !d.detectando(); }));
    EXPECT_EQ(d.candidatas(), (QStringList{"Epson_Cocina", "Star_Red"}));
    EXPECT_EQ(d.campo()->currentText(), QStringLiteral("Termica"));
    EXPECT_TRUE(d.aviso()->isHidden());
}

// One name the picker must question before saving. The samples have fax at the start and at the
// end, in different case.
struct CasoVirtual
{
    const char* nombre;
};
class ImpresoraVirtual : public DialogoDeAreas, public ::testing::WithParamInterface<CasoVirtual>
{
};

TEST_P(ImpresoraVirtual, PreguntaYConNoSeQuedaAbierto)
{
    DialogoElegirImpresora d(nullptr, db(), *db().obtener_area(cocina), jefa());
    d.campo()->setEditText(QString::fromUtf8(GetParam().nombre));
    // Created after the dialog and still in time, since the box is asked for on the click. No
    // answer is queued for the first click, and that counts as No.
    messagebox::PresentadorGrabado cajas;
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, QStringLiteral("Esa impresora no saca papel"));
    EXPECT_TRUE(cajas.cajas()[0].mensaje.startsWith(
        QStringLiteral("«") + QString::fromUtf8(GetParam().nombre) +
        QStringLiteral("» no imprime: guarda un archivo PDF.\n\nPuesta en Cocina,")));
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(db().obtener_area(cocina)->impresora, std::nullopt);

    cajas.responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(db().obtener_area(cocina)->impresora, std::optional<std::string>(GetParam().nombre));
}

INSTANTIATE_TEST_SUITE_P(Areas, ImpresoraVirtual,
                         ::testing::Values(CasoVirtual{"Microsoft Print to PDF"},
                                           CasoVirtual{"Fax de la oficina"}, CasoVirtual{"HP Officejet FAX"}),
                         pruebas::NombrePor<&CasoVirtual::nombre>{});

TEST_F(DialogoDeAreas, UnCampoVacioQuitaLaImpresoraSinPreguntar)
{
    con_impresora(cocina, "Epson");
    DialogoElegirImpresora d(nullptr, db(), *db().obtener_area(cocina), jefa());
    // Blanks trim to an empty name, which is stored as no printer. There is no name to question,
    // so no box opens.
    d.campo()->setEditText(QStringLiteral("   "));
    messagebox::PresentadorGrabado cajas;
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_TRUE(cajas.cajas().empty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(db().obtener_area(cocina)->impresora, std::nullopt);
}

TEST_F(DialogoDeAreas, AgregarRechazaNombresUsadosAunqueCambieLaLetraOEsteDeBaja)
{
    nueva_area("Postres", 3, false);
    DialogoAreas d(nullptr, db(), jefa());
    ASSERT_EQ(d.modelo()->rowCount(), 2) << "a switched-off station is not listed";
    messagebox::PresentadorGrabado cajas;
    // Five answers for five clicks: a taken name in other case, a taken name with blanks, a
    // cancelled prompt, a blank name and a good one. The first two give a box each, the next two
    // do nothing, and the last takes the table from 2 rows to 3.
    cajas.responder_texto(QStringLiteral("cocina"));
    cajas.responder_texto(QStringLiteral(" postres "));
    cajas.responder_texto(std::nullopt);
    cajas.responder_texto(QStringLiteral("   "));
    cajas.responder_texto(QStringLiteral("  Parrilla "));
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(d.boton_agregar(), Qt::LeftButton);
    }
    ASSERT_EQ(cajas.textos_pedidos().size(), 5u);
    EXPECT_EQ(cajas.textos_pedidos()[0].titulo, QStringLiteral("Nueva área"));
    EXPECT_EQ(cajas.textos_pedidos()[0].texto,
              QStringLiteral("¿Cómo se llama la estación?\n\nPor ejemplo: Parrilla, Cocina fría, Postres."));
    ASSERT_EQ(cajas.cajas().size(), 2u);
    EXPECT_EQ(cajas.cajas()[0].titulo, QStringLiteral("No se pudo"));
    EXPECT_EQ(cajas.cajas()[0].mensaje, QStringLiteral("Ya existe un área llamada «cocina»."));
    EXPECT_EQ(cajas.cajas()[1].mensaje, QStringLiteral("Ya existe un área llamada «postres»."));
    ASSERT_EQ(d.modelo()->rowCount(), 3);
    EXPECT_EQ(celda(d.modelo(), 2, 0), QStringLiteral("Parrilla"));
    EXPECT_EQ(celda(d.modelo(), 2, 1), QString::fromUtf8(SIN_IMPRESORA));
    EXPECT_EQ(celda(d.modelo(), 2, 2), QStringLiteral("No"));
    EXPECT_EQ(valor("SELECT empleado_usuario FROM auditoria WHERE accion = 'AGREGAR_AREA'"), "jefa");
}

TEST_F(DialogoDeAreas, LaCuentaDePlatillosOrdenaPorNumero)
{
    for (int i = 0; i < 9; ++i) {
        producto("Taco " + std::to_string(i), 30, 10, cocina);
    }
    for (int i = 0; i < 10; ++i) {
        producto("Trago " + std::to_string(i), 30, 10, bar);
    }
    DialogoAreas d(nullptr, db());
    // As text, 10 would come before 9, so this pair tells a numeric sort from a text one. The
    // sorted rows are read through orden().
    d.tabla()->sortByColumn(3, Qt::AscendingOrder);
    auto* m = d.orden();
    EXPECT_EQ(m->data(m->index(0, 3)).toString(), QStringLiteral("9"));
    EXPECT_EQ(m->data(m->index(1, 3)).toString(), QStringLiteral("10"));
    d.show();
    QApplication::processEvents();
    guardar_captura(d, "areas.png");
}

TEST_F(DialogoDeAreas, QuitarImpresoraYCambiarQuienDespacha)
{
    DialogoAreas d(nullptr, db(), jefa());
    messagebox::PresentadorGrabado cajas;
    QTest::mouseClick(d.boton_quitar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].mensaje, QStringLiteral("Selecciona un área primero."));

    d.tabla()->selectRow(0); // Cocina, without printer: nothing is asked
    QTest::mouseClick(d.boton_quitar(), Qt::LeftButton);
    EXPECT_EQ(cajas.cajas().size(), 1u);

    con_impresora(cocina, "Epson");
    // The printer was set behind the dialog, so its rows must be read again. The row is then
    // selected anew before each click, so the test does not count on the selection surviving a
    // refresh.
    d.refrescar();
    d.tabla()->selectRow(0);
    cajas.responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_quitar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 2u);
    EXPECT_EQ(cajas.cajas()[1].mensaje,
              QStringLiteral("Cocina dejará de imprimir sus comandas.\n\nVa a seguir "
                             "viéndolas en su pantalla, pero si ahí no hay nadie mirando, "
                             "los pedidos no le llegan a nadie."));
    EXPECT_EQ(db().obtener_area(cocina)->impresora, std::nullopt);

    d.tabla()->selectRow(0);
    cajas.responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_despacho(), Qt::LeftButton);
    EXPECT_EQ(cajas.cajas().back().titulo, QStringLiteral("Quién despacha esta estación"));
    EXPECT_TRUE(
        cajas.cajas().back().mensaje.startsWith(QStringLiteral("¿Dejar que los meseros despachen «Cocina»")));
    EXPECT_TRUE(db().obtener_area(cocina)->la_atienden_meseros);
    EXPECT_EQ(celda(d.modelo(), 0, 2), QStringLiteral("Sí"));

    d.tabla()->selectRow(0);
    QTest::mouseClick(d.boton_despacho(), Qt::LeftButton); // "No" by default
    EXPECT_TRUE(cajas.cajas().back().mensaje.startsWith(
        QStringLiteral("Ahora los meseros pueden mover los platillos de «Cocina» desde su tablet.")));
    EXPECT_TRUE(db().obtener_area(cocina)->la_atienden_meseros);
    // Removing the printer and handing dispatch to the waiters make 2. The refused question writes
    // nothing.
    EXPECT_EQ(
        valor("SELECT COUNT(*) FROM auditoria WHERE accion = 'EDITAR_AREA' AND empleado_usuario = 'jefa'"),
        "2");
}

struct CasoPrueba
{
    // Also the test's suffix, so it must keep to letters, digits and underscores. The test body
    // looks for lenta by name, so renaming that case drops its extra checks.
    const char* nombre;
    const char* lp;     // the fake lp's body; null: no lp at all
    const char* titulo; // the box's title
    const char* mensaje;
};
class ProbarImpresion : public DialogoDeAreas, public ::testing::WithParamInterface<CasoPrueba>
{
};

TEST_P(ProbarImpresion, ElResultadoLlegaSinDetenerLaPantalla)
{
    const auto& caso = GetParam();
    if (caso.lp) {
        comandos->lp(caso.lp);
    }
    con_impresora(cocina, "Epson");
    DialogoAreas d(nullptr, db(), jefa());
    d.tabla()->selectRow(0);
    messagebox::PresentadorGrabado cajas;
    // Ticks every 10 ms for as long as the event loop runs. During the 1 s sleep of the slow case
    // about 100 could come, so asking for more than 20 leaves room for a busy machine, while a
    // blocked interface would give almost none.
    int latidos = 0;
    QTimer latido;
    QObject::connect(&latido, &QTimer::timeout, &d, [&] { ++latidos; });
    latido.start(10);
    QTest::mouseClick(d.boton_probar(), Qt::LeftButton);
    // Still true right after the click, because the result is delivered once the event loop runs.
    // The buttons are off meanwhile, so a second print cannot be started over the first.
    EXPECT_TRUE(d.imprimiendo());
    EXPECT_FALSE(d.boton_probar()->isEnabled());
    EXPECT_FALSE(d.boton_agregar()->isEnabled());
    ASSERT_TRUE(esperar_a([&] { return !cajas.cajas().empty(); }));
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, QString::fromUtf8(caso.titulo));
    EXPECT_EQ(cajas.cajas()[0].mensaje, QString::fromUtf8(caso.mensaje));
    EXPECT_TRUE(d.boton_probar()->isEnabled());
    EXPECT_FALSE(d.imprimiendo());
    if (std::string_view(caso.nombre) == "lenta") {
        EXPECT_GT(latidos, 20) << "the interface kept answering while lp waited";
        EXPECT_TRUE(comandos->lineas().contains(QStringLiteral("Epson")));
    }
}

// The failing case prints lp's English error and expects the box to say it in Spanish with the
// station's printer name.
INSTANTIATE_TEST_SUITE_P(
    Areas, ProbarImpresion,
    ::testing::Values(CasoPrueba{"sin_lp", nullptr, "No se pudo imprimir",
                                 "Este sistema no tiene un comando de impresión de imágenes disponible."},
                      CasoPrueba{"falla", "echo 'lp: The printer or class does not exist.' >&2\nexit 1\n",
                                 "No se pudo imprimir", "La impresora «Epson» no existe en este equipo."},
                      CasoPrueba{"lenta", "/bin/sleep 1\necho 'request id is Epson-7'\nexit 0\n",
                                 "Impresión enviada", "Ticket enviado a la impresora."}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

TEST_F(DialogoDeAreas, ProbarSinImpresoraLoDiceYNoImprime)
{
    // This lp would succeed, so an empty log shows that it was not called, rather than that it
    // failed.
    comandos->lp("exit 0\n");
    DialogoAreas d(nullptr, db());
    d.tabla()->selectRow(1);
    messagebox::PresentadorGrabado cajas;
    QTest::mouseClick(d.boton_probar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, QStringLiteral("Sin impresora"));
    EXPECT_EQ(cajas.cajas()[0].mensaje, QStringLiteral("Bar todavía no tiene impresora asignada."));
    EXPECT_FALSE(d.imprimiendo());
    EXPECT_TRUE(comandos->lineas().isEmpty());
}

TEST_F(DialogoDeAreas, UnResultadoQueLlegaConElDialogoCerradoSeDescarta)
{
    comandos->lp("/bin/sleep 0.3\nexit 0\n");
    con_impresora(cocina, "Epson");
    // Declared outside the block so that it outlives the dialog and can still record a box during
    // the last check.
    messagebox::PresentadorGrabado cajas;
    {
        DialogoAreas d(nullptr, db());
        d.show();
        d.tabla()->selectRow(0);
        QTest::mouseClick(d.boton_probar(), Qt::LeftButton);
        d.reject();
        EXPECT_FALSE(d.imprimiendo());
        // The test print ends (lp sleeps 0.3 s) and its answer is delivered while the dialog lives.
        ASSERT_TRUE(trabajo::esperar(5000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(cajas.cajas().empty());
    }
    // A second pass once the dialog is destroyed, for a call that was still queued.
    QCoreApplication::processEvents();
    EXPECT_TRUE(cajas.cajas().empty());
}

} // namespace
} // namespace velmora
