/*
 * Checks that a job runs off the interface thread and that its outcome comes back through the Qt
 * event loop, and only for the latest job that was not cancelled and whose receiver still exists.
 * A latch holds a job until the test has superseded it or deleted its receiver. To prove that
 * nothing arrives, a test first waits for the jobs to end and then processes events, since an
 * unwanted delivery could still be sitting in the queue.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>

#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/trabajo_qt.h"

using namespace velmora;

namespace {

// Records error messages by replacing the process-wide hook, and puts the previous one back when
// destroyed. The hook captures this, so the object must stay where it was built.
struct GanchoGrabado
{
    QStringList mensajes;
    errores::Gancho anterior;
    GanchoGrabado()
    {
        anterior = errores::fijar_gancho(
            [this](const QString&, const QString& m, const QString&) { mensajes << m; });
    }
    ~GanchoGrabado() { errores::fijar_gancho(anterior); }
};

} // namespace

TEST(Trabajo, ElResultadoLlegaAlHiloDeLaInterfaz)
{
    QObject receptor;
    trabajo::Trabajos t(&receptor);
    std::thread::id hilo_tarea;
    std::optional<int> recibido;
    std::thread::id hilo_entrega;
    t.iniciar<int>(
        [&] {
            hilo_tarea = std::this_thread::get_id();
            return 42;
        },
        [&](int r) {
            recibido = r;
            hilo_entrega = std::this_thread::get_id();
        });
    EXPECT_TRUE(t.ocupado());
    // The macro runs the event loop while it waits, which is what lets the result reach this
    // thread.
    QTRY_VERIFY(recibido.has_value());
    EXPECT_EQ(*recibido, 42);
    EXPECT_NE(hilo_tarea, std::this_thread::get_id());
    EXPECT_EQ(hilo_entrega, std::this_thread::get_id());
    EXPECT_FALSE(t.ocupado());
}

TEST(Trabajo, UnResultadoTardioOCanceladoNoLlega)
{
    QObject receptor;
    trabajo::Trabajos t(&receptor);
    std::latch suelta(1);
    int entregas = 0;
    // This callback would add 1 and the second job's adds 2 * 10, so 21 would betray a late
    // delivery.
    t.iniciar<int>(
        [&] {
            suelta.wait();
            return 1;
        },
        [&](int) { ++entregas; });
    t.iniciar<int>([] { return 2; }, [&](int r) { entregas += r * 10; });
    QTRY_COMPARE(entregas, 20);
    suelta.count_down();
    ASSERT_TRUE(trabajo::esperar(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(entregas, 20); // the first job was superseded
    t.iniciar<int>([] { return 3; }, [&](int) { ++entregas; });
    t.cancelar();
    ASSERT_TRUE(trabajo::esperar(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(entregas, 20);
}

TEST(Trabajo, UnReceptorQueYaNoExisteNoRecibeNada)
{
    auto* receptor = new QObject;
    std::atomic<bool> llamado = false;
    std::latch suelta(1);
    trabajo::Trabajos t(receptor); // the owner lives on; only the receiver goes away
    t.iniciar<int>(
        [&] {
            suelta.wait();
            return 1;
        },
        [&](int) { llamado = true; });
    // The job is still blocked here, so its result can only come after the receiver is gone.
    delete receptor;
    suelta.count_down();
    ASSERT_TRUE(trabajo::esperar(5000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(llamado);
}

TEST(Trabajo, LoQueLanzaLaTareaVaAlGanchoYAlFallar)
{
    GanchoGrabado gancho;
    QObject receptor;
    trabajo::Trabajos t(&receptor);
    bool fallo = false;
    bool terminado = false;
    // A throwing job skips the result callback and calls the last one instead, and the exception's
    // text goes to the hook.
    t.iniciar<int>([]() -> int { throw std::runtime_error("se cayó la red"); },
                   [&](int) { terminado = true; }, [&] { fallo = true; });
    QTRY_VERIFY(fallo);
    EXPECT_FALSE(terminado);
    QTRY_VERIFY(gancho.mensajes.contains("se cayó la red"));
}
