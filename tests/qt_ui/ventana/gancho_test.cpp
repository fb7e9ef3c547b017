// The application-wide error hook: one block per error in errores.log, then the box; a log
// that cannot be written still shows the box; a failing button never ends the program.
#include "qt_ui/ventana/app_qt.h"

#include "datos/errores.h"
#include "datos/rutas.h"
#include "documentos/impresion_comandas.h"
#include "plataforma/registro_errores.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include "comun/datos_test.h"
#include "imprimir_qt.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace velmora {
namespace {

// Fixture for errors that reach the application hook. Code fails inside a button or
// errores::proteger, the hook appends a block to errores.log and then raises a box. registro()
// reads the first and cajas records the second, so a test can compare both.
class Gancho : public pruebas::DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        // The hook is shared by the whole program, so the one it replaces is kept for TearDown to
        // put back.
        m_anterior = errores::fijar_gancho(&app_qt::_anotar_error);
    }
    void TearDown() override
    {
        errores::fijar_gancho(m_anterior);
        DatosTest::TearDown();
    }
    // Returns the whole log, or a marker when the file cannot be opened, so that a failed
    // comparison tells a missing log from an empty one.
    QString registro()
    {
        QFile log(QString::fromStdString(rutas::en_programa("errores.log").string()));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString("(sin archivo)");
    }

    errores::Gancho m_anterior;
    messagebox::PresentadorGrabado cajas;
};

TEST_F(Gancho, DosErroresDosBloquesEnOrdenYUnaCajaCadaUno)
{
    // Held by unique_ptr because the button has no parent to delete it. Its handler throws, and
    // the exception has to be caught before it reaches Qt's event dispatch. The label "Cobrar"
    // becomes the trace line.
    std::unique_ptr<QPushButton> b(
        boton_pintado("Cobrar", "#2e7d32", [] { throw ErrorDeRegla("Algo falló aquí."); }));
    QTest::mouseClick(b.get(), Qt::LeftButton);
    // The clock is the test's own: 61 seconds turn 13:30:00 into 13:31:01, so the blocks differ in
    // minutes and seconds and each must take its time when written.
    reloj().avanzar_segundos(61);
    errores::proteger([] { throw std::runtime_error("disco lleno"); }, "respaldo periódico");

    // Comparing the whole file checks that the second block is appended, that order is kept and
    // that nothing else is written. The context given to proteger appears where the button's label
    // did.
    EXPECT_EQ(registro(),
              "\n--- 2026-03-14 13:30:00 ---\nRastro (lo más externo primero):\n  en Cobrar\n"
              "ErrorDeRegla: Algo falló aquí.\n"
              "\n--- 2026-03-14 13:31:01 ---\nRastro (lo más externo primero):\n  en respaldo periódico\n"
              "std::runtime_error: disco lleno\n");
    ASSERT_EQ(cajas.cajas().size(), 2u);
    EXPECT_EQ(cajas.cajas()[0].tipo, "error");
    EXPECT_EQ(cajas.cajas()[0].titulo, "Ocurrió un error inesperado");
    EXPECT_EQ(
        cajas.cajas()[0].mensaje,
        "Algo no salió bien y la acción no se completó. Se guardó el detalle en errores.log — si el problema "
        "sigue, compártelo con soporte.\n\nAlgo falló aquí.");
    EXPECT_EQ(cajas.cajas()[0].padre, nullptr);
    // The variable part comes last in the box, after a blank line, so the ending is enough to
    // check.
    EXPECT_TRUE(cajas.cajas()[1].mensaje.endsWith("\n\ndisco lleno"));
}

// A store failure of a known cause: the box in Spanish, the block with SQLite's own words.
TEST_F(Gancho, UnaBaseOcupadaSeDiceEnEspanolYElOriginalQuedaEnElRegistro)
{
    errores::proteger([] { throw ErrorDelAlmacen("database is locked", 5, 5); }, "Guardar");
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_TRUE(
        cajas.cajas()[0].mensaje.endsWith("\n\nLa base de datos está en uso por otro programa; espera un "
                                          "momento y vuelve a intentarlo."))
        << cajas.cajas()[0].mensaje.toStdString();
    // The box is for staff and must not show SQLite's English. The log keeps both texts, the
    // original in parentheses after the type and the Spanish one after the colon.
    EXPECT_FALSE(cajas.cajas()[0].mensaje.contains("locked"));
    EXPECT_EQ(registro(),
              "\n--- 2026-03-14 13:30:00 ---\nRastro (lo más externo primero):\n  en Guardar\n"
              "ErrorDelAlmacen (database is locked): La base de datos está en uso por otro programa; "
              "espera un momento y vuelve a intentarlo.\n");
}

// What the store cannot name keeps its own words.
TEST_F(Gancho, UnaCausaDesconocidaConservaSuTexto)
{
    // An integrity error with no translation: the fallback is the original text, which still gives
    // support something to work with.
    errores::proteger([] { throw ErrorDeIntegridad("UNIQUE constraint failed: x.y", 19, 2067); }, "Guardar");
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_TRUE(cajas.cajas()[0].mensaje.endsWith("\n\nUNIQUE constraint failed: x.y"));
}

TEST_F(Gancho, UnRegistroQueNoSeEscribeIgualMuestraLaCaja)
{
    // A directory takes the log's name, so opening it for writing fails even for a user whom file
    // permissions would not stop. The hook must carry on to the box.
    std::filesystem::create_directories(rutas::en_programa("errores.log"));
    errores::anotar("std::logic_error", "no se pudo", "prueba");
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_TRUE(cajas.cajas()[0].mensaje.endsWith("\n\nno se pudo"));
}

TEST_F(Gancho, ElBloqueVaEnVariasLineasSinRastro)
{
    // Builds the text directly, with no hook or file involved. An empty trace becomes "(sin
    // detalle)", and the line break inside the message is kept as it is.
    const QString b = app_qt::bloque_de_error("X", "uno\ndos", "");
    EXPECT_EQ(
        b, "\n--- 2026-03-14 13:30:00 ---\nRastro (lo más externo primero):\n  (sin detalle)\nX: uno\ndos\n");
}

TEST_F(Gancho, UnaComandaQueNoSeImprimeQuedaEnElRegistroSinCaja)
{
    // Besides the error hook, this connects the log that background failures are written to; the
    // destination is cleared again at the end of the test.
    app_qt::instalar_gancho();
    fijar_enviador_de_comandas([](const TrabajoDeImpresion&) { throw std::runtime_error("sin papel"); });
    auto& c = db().conn();
    // The area needs a printer name, which is also the name the log line must quote.
    c.exec("UPDATE areas SET impresora = 'cocina_lp' WHERE nombre = 'Cocina'");
    c.exec("INSERT INTO mesas (numero) VALUES ('5')");
    // The literal mesa_id 1 relies on the table inserted just above being the first in a new
    // database.
    c.exec("INSERT INTO comandas (mesa_id, numero_orden, fecha_servicio, tipo, mesero, abierta_en, estado) "
           "VALUES (1, 7, '2026-03-14', 'Mesa', 'Ana', '2026-03-14 13:07:55', 'Abierta')");
    // Read before the next insert, because last_insert_rowid follows the latest one on the
    // connection.
    const auto comanda = c.getLastInsertRowid();
    c.exec("INSERT INTO productos (nombre, precio_venta, area_id) "
           "SELECT 'Tacos', 10, id FROM areas WHERE nombre = 'Cocina'");
    c.exec("INSERT INTO comanda_lineas (comanda_id, producto_id, area_id, cantidad, precio_unitario, notas, "
           "estado, "
           "pedida_en) SELECT " +
           std::to_string(comanda) +
           ", p.id, p.area_id, 1, 10, '', 'Pedido', '2026-03-14 13:09:00' FROM productos p WHERE p.nombre = "
           "'Tacos'");

    // The 1 is the number of tickets handed over, not printed: the call returns without waiting,
    // so the sender's failure cannot show here.
    EXPECT_EQ(imprimir_comandas_sin_esperar(db(), comanda), 1);
    // The log is written from the background job, so it must finish before the file is read and
    // before the sender is replaced.
    EXPECT_TRUE(esperar_impresiones_pendientes(std::chrono::seconds(20)));
    // The sender and the log destination outlive the test. A sender that does nothing and an empty
    // destination keep them from affecting later ones.
    fijar_enviador_de_comandas([](const TrabajoDeImpresion&) {});
    registro_errores::fijar_destino({});

    EXPECT_EQ(registro(),
              "\n--- 2026-03-14 13:30:00 ---\nRastro (lo más externo primero):\n  en impresor\n"
              "Impresión de comandas: No se imprimió una comanda en la impresora «cocina_lp»: sin papel\n");
    // A failed print comes from background work nobody is waiting on, so it is logged without
    // interrupting the screen with a box.
    EXPECT_TRUE(cajas.cajas().empty());
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

using GanchoDeathTest = Gancho;

// gtest runs suites whose name ends in DeathTest before the others, when fewer threads have been
// started. That matters for a plain fork, which copies only the calling thread.
TEST_F(GanchoDeathTest, UnFinFatalEscribeSuBloqueAntes)
{
    // Forked, so the child writes into this test's program folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The hook is installed inside the statement, so the terminate handler changes just the child.
    // The empty pattern accepts whatever the child prints; the proof is the block that the parent
    // then finds in the shared file.
    EXPECT_DEATH(
        {
            app_qt::instalar_gancho();
            std::terminate();
        },
        "");
    EXPECT_TRUE(registro().contains("std::terminate")) << registro().toStdString();
}

} // namespace
} // namespace velmora
