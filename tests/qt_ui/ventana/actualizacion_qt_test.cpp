// The update checker with an injected query, and the top-bar button.
#include "qt_ui/ventana/actualizacion_qt.h"

#include "qt_ui/kit/trabajo_qt.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace velmora {
namespace {

using actualizacion_qt::BotonActualizacion;
using actualizacion_qt::BuscadorDeActualizaciones;

// A query that went through. The size is left out unless given, as some replies carry none.
version::Resultado exito(const std::string& v, std::optional<std::string> peso = std::nullopt)
{
    version::DatosDeVersion d;
    d.version = v;
    d.url = version::PAGINA_DESCARGAS;
    d.peso_mb = std::move(peso);
    return {true, d};
}

// A failed query: the flag is false, the error is filled in and the version stays empty.
version::Resultado fallo()
{
    version::DatosDeVersion d;
    d.error = version::ERROR_SIN_CONEXION;
    return {false, d};
}

// A query that answers from a script and can be held until released.
struct ConsultaGuionada
{
    // Guards the counters shared by the query threads and the test. The script and `retener` are
    // set before the first query starts.
    std::mutex m;
    std::condition_variable cv;
    std::vector<version::Resultado> respuestas;
    std::size_t siguiente = 0;
    bool retener = false;
    // Releases not yet used. As they are counted, one given before its query arrives is not lost.
    int sueltas = 0;

    // The returned function keeps a pointer to this object, so the object has to outlive every
    // query, including those whose checker is already gone.
    BuscadorDeActualizaciones::Consulta funcion()
    {
        return [this] {
            std::unique_lock lk(m);
            // The place in the script is taken on entry, before waiting. Two held queries keep
            // their own answers whichever of them wakes first.
            const std::size_t yo = siguiente++;
            cv.wait(lk, [&] { return !retener || sueltas > 0; });
            if (retener) {
                --sueltas;
            }
            // Past the end of the script the last answer repeats: with two answers, a fourth query
            // still gets the second. The script needs at least one.
            return respuestas.at(std::min(yo, respuestas.size() - 1));
        };
    }
    // Waits until `n` queries have started, so each takes its answer in the order started.
    void esperar_entradas(std::size_t n)
    {
        // Tries up to 5000 times with 1 ms between them, then returns anyway. The lock is dropped
        // before each sleep so that a query can get in and count itself.
        for (int i = 0; i < 5000; ++i) {
            {
                std::lock_guard lk(m);
                if (siguiente >= n) {
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Wakes all the waiting queries, but each release lets one through: the first to run uses it
    // up and the rest go back to waiting.
    void soltar_una()
    {
        std::lock_guard lk(m);
        ++sueltas;
        cv.notify_all();
    }
};

// Waiting for the jobs is not enough, as their results reach this thread as events. The second
// pass picks up events posted during the first.
void esperar_trabajos()
{
    ASSERT_TRUE(trabajo::esperar(5000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The first query is due after 5 seconds and the rest every 6 hours (21,600,000 ms). The retry
// timer stays off until something fails. Stopping twice must do no harm.
TEST(BuscadorDeActualizaciones, IniciarArrancaLosDosTimersALaVez)
{
    BuscadorDeActualizaciones b(nullptr, [] { return exito("2.2.1"); });
    b.iniciar();
    EXPECT_TRUE(b.timer_primera()->isActive());
    EXPECT_TRUE(b.timer_primera()->isSingleShot());
    EXPECT_EQ(b.timer_primera()->interval(), 5000);
    EXPECT_TRUE(b.timer_periodico()->isActive());
    EXPECT_EQ(b.timer_periodico()->interval(), 21600000);
    EXPECT_FALSE(b.timer_reintento()->isActive());
    b.detener();
    b.detener();
    EXPECT_FALSE(b.timer_primera()->isActive());
    EXPECT_FALSE(b.timer_periodico()->isActive());
}

// The counts are cumulative: 2.2.1 is the running version and announces nothing, 2.2.2 is
// announced once and not again, and 2.10.0 is announced as newer. Compared as text, 2.10.0 would
// sort before 2.2.2 and be missed.
TEST(BuscadorDeActualizaciones, CadaVersionSeAnunciaUnaVez)
{
    ConsultaGuionada q;
    q.respuestas = {exito("2.2.1"), exito("2.2.2"), exito("2.2.2"), exito("2.10.0")};
    BuscadorDeActualizaciones b(nullptr, q.funcion());
    QSignalSpy spy(&b, &BuscadorDeActualizaciones::nueva);
    std::vector<int> emitidas;
    for (int i = 0; i < 4; ++i) {
        b.buscar();
        esperar_trabajos();
        emitidas.push_back(static_cast<int>(spy.count()));
    }
    EXPECT_EQ(emitidas, (std::vector<int>{0, 1, 1, 2}));
    EXPECT_EQ(b.avisada(), "2.10.0");
}

// A failure sets the retry for 5 minutes later (300,000 ms). The second answer has an empty
// version but did go through, so it stops the retry; neither one emits the signal.
TEST(BuscadorDeActualizaciones, FallaOVersionVaciaReintentaSinMostrarNada)
{
    ConsultaGuionada q;
    q.respuestas = {fallo(), exito("")};
    BuscadorDeActualizaciones b(nullptr, q.funcion());
    QSignalSpy spy(&b, &BuscadorDeActualizaciones::nueva);
    b.buscar();
    esperar_trabajos();
    EXPECT_TRUE(b.timer_reintento()->isActive());
    EXPECT_EQ(b.timer_reintento()->interval(), 300000);
    b.buscar();
    esperar_trabajos();
    EXPECT_FALSE(b.timer_reintento()->isActive()); // a success stops the retry
    EXPECT_EQ(spy.count(), 0);
}

// Both queries are held at once and released together, so they may finish in either order. The
// outcome must be the same: the older 3.0.0 is dropped and the newer failure starts the retry.
TEST(BuscadorDeActualizaciones, SoloCuentaLaRespuestaDeLaUltimaConsulta)
{
    ConsultaGuionada q;
    q.retener = true;
    q.respuestas = {exito("3.0.0"), fallo()};
    BuscadorDeActualizaciones b(nullptr, q.funcion());
    QSignalSpy spy(&b, &BuscadorDeActualizaciones::nueva);
    b.buscar(); // answers 3.0.0, but late
    // Without this wait the second query could enter first and take the 3.0.0 meant for the older
    // one.
    q.esperar_entradas(1);
    b.buscar(); // answers the failure
    q.esperar_entradas(2);
    q.soltar_una();
    q.soltar_una();
    esperar_trabajos();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(b.timer_reintento()->isActive());
}

TEST(BuscadorDeActualizaciones, DetenerDescartaLaConsultaEnCurso)
{
    ConsultaGuionada q;
    q.retener = true;
    q.respuestas = {exito("3.0.0")};
    BuscadorDeActualizaciones b(nullptr, q.funcion());
    QSignalSpy spy(&b, &BuscadorDeActualizaciones::nueva);
    // A minute on both timers keeps them from firing during the test, so the one query is the one
    // asked for by hand.
    b.iniciar(60000, 60000);
    b.buscar();
    // Stopped before the release, so the answer comes to a checker that no longer wants it: no
    // signal, and no timer started again.
    b.detener();
    q.soltar_una();
    esperar_trabajos();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(b.timer_primera()->isActive());
    EXPECT_FALSE(b.timer_periodico()->isActive());
    EXPECT_FALSE(b.timer_reintento()->isActive());
}

TEST(BuscadorDeActualizaciones, RespuestaTardiaDeUnBuscadorQueYaNoExisteNoHaceNada)
{
    ConsultaGuionada q;
    q.retener = true;
    q.respuestas = {exito("3.0.0")};
    auto b = std::make_unique<BuscadorDeActualizaciones>(nullptr, q.funcion());
    QSignalSpy nueva(b.get(), &BuscadorDeActualizaciones::nueva);
    b->buscar();
    q.esperar_entradas(1);
    // Destroyed while its query is still held. The query uses only `q`, which lives on until the
    // end of the test.
    b.reset();
    q.soltar_una();
    esperar_trabajos(); // would crash touching a dead checker
    // The counters belong to the query threads too, so they are read under the lock. One query
    // started and no release left over means that it ran to its end.
    std::lock_guard lk(q.m);
    EXPECT_EQ(q.siguiente, 1u) << "the query ran";
    EXPECT_EQ(q.sueltas, 0) << "and took its late answer";
    EXPECT_EQ(nueva.count(), 0) << "which reached nobody";
}

TEST(BuscadorDeActualizaciones, LaPrimeraConsultaSaleSolaConElTimer)
{
    // Atomic because the query runs on another thread while the test reads the count here.
    std::atomic<int> llamadas{0};
    BuscadorDeActualizaciones b(nullptr, [&] {
        ++llamadas;
        return exito("2.3.0");
    });
    QSignalSpy spy(&b, &BuscadorDeActualizaciones::nueva);
    // The first query goes out after 10 ms and the periodic one not for 10 minutes, so exactly one
    // call is expected.
    b.iniciar(10, 600000);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
    EXPECT_EQ(llamadas.load(), 1);
    b.detener();
}

TEST(BotonActualizacion, OcultoHastaMostrarYNuncaTomaElFoco)
{
    std::vector<QUrl> abiertas;
    // The opener is injected, so a click records the address here instead of starting a browser.
    BotonActualizacion boton(nullptr, [&](const QUrl& u) { abiertas.push_back(u); });
    EXPECT_TRUE(boton.isHidden());
    EXPECT_EQ(boton.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(boton.objectName(), "actualizacion");
    EXPECT_EQ(boton.text(), QString::fromUtf8("Nueva Actualización Disponible"));

    auto [ok, d] = exito("2.3.0", "45.5");
    // The reply carries an address of its own, and the click must not follow it: the button opens
    // the fixed page of the system.
    d.url = "https://tolvera.mx/descarga.exe";
    boton.mostrar(d);
    EXPECT_FALSE(boton.isHidden());
    // The text names the running version, 2.2.1, so it has to change along with the program's
    // version.
    EXPECT_EQ(boton.toolTip(),
              QString::fromUtf8("Ya salió la versión 2.3.0 (45.5 MB). Tienes la 2.2.1.<br>Clic para "
                                "ir a la página del sistema y ver lo que trae."));
    QTest::mouseClick(&boton, Qt::LeftButton);
    ASSERT_EQ(abiertas.size(), 1u);
    EXPECT_EQ(abiertas[0].toString(), QString::fromLatin1(version::PAGINA_DEL_SISTEMA));
}

// No size, an empty one, "0" and "0.0" all leave the megabytes out. The tooltip has its own <br>
// and is shown as rich text, so the version and size from the reply must be escaped or their tags
// would be taken as markup.
TEST(BotonActualizacion, SinPesoOCeroNoHayMegasYElTextoDeFueraSeEscapa)
{
    BotonActualizacion boton(nullptr, [](const QUrl&) {});
    for (const std::optional<std::string>& peso :
         {std::optional<std::string>{}, std::optional<std::string>{"0"}, std::optional<std::string>{""},
          std::optional<std::string>{"0.0"}}) {
        boton.mostrar(exito("2.3.0", peso).second);
        EXPECT_FALSE(boton.toolTip().contains("MB")) << peso.value_or("(sin)");
    }
    boton.mostrar(exito("<b>9</b>", "<i>").second);
    EXPECT_TRUE(boton.toolTip().contains("&lt;b&gt;9&lt;/b&gt;"));
    EXPECT_TRUE(boton.toolTip().contains("(&lt;i&gt; MB)"));
}

} // namespace
} // namespace velmora
