// The kitchen print queue with an injected sender: what is queued, in which order, and that
// no caller ever waits for a printer.
#include "documentos/impresion_comandas.h"

#include "plataforma/registro_errores.h"

#include "comun/comandos_falsos.h"
#include "comun/datos_test.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <future>
#include <latch>
#include <mutex>
#include <thread>

namespace velmora::pruebas {
namespace {

// Records every paper the printing thread hands over.
struct Registro
{
    // The sender runs on the printing thread while the test reads from its own, so anotar, esperar
    // and impresoras all take this lock before touching trabajos.
    std::mutex candado;
    std::condition_variable llego;
    std::vector<TrabajoDeImpresion> trabajos;

    // Keeps a copy of the paper and wakes a waiting esperar while still holding the lock, so the
    // new size is visible to the waiter as soon as it can run.
    void anotar(const TrabajoDeImpresion& t)
    {
        std::lock_guard<std::mutex> g(candado);
        trabajos.push_back(t);
        llego.notify_all();
    }
    // Waits for `n` papers; the time limit only keeps a broken queue from hanging the run.
    std::vector<TrabajoDeImpresion> esperar(std::size_t n)
    {
        std::unique_lock<std::mutex> lk(candado);
        // The predicate is tested before sleeping, so papers noted before this call are not
        // missed. After a timeout the wait simply ends and the caller gets what has arrived,
        // possibly fewer than `n`, so tests check the size before indexing.
        llego.wait_for(lk, std::chrono::seconds(20), [&] { return trabajos.size() >= n; });
        return trabajos;
    }
    // Printer names in order of arrival, without waiting. The answer is complete only once the
    // queue has been drained or esperar has seen the expected number of papers.
    std::vector<std::string> impresoras()
    {
        std::lock_guard<std::mutex> g(candado);
        std::vector<std::string> r;
        for (const auto& t : trabajos) {
            r.push_back(t.impresora);
        }
        return r;
    }
};

// Counts the threads of this process by the name Linux gives under /proc. getline drops the
// newline, so the comparison is exact. A thread that ends between the listing and the open leaves
// `nombre` empty and is not counted.
int hilos_llamados_impresor()
{
    int n = 0;
    for (const QString& tarea : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream f(("/proc/self/task/" + tarea + "/comm").toStdString());
        std::string nombre;
        std::getline(f, nombre);
        if (nombre == "impresor") {
            ++n;
        }
    }
    return n;
}

// Base for the queue tests: one open order with two kitchen lines and one bar line, a printer name
// on both stations, and a sender that only records. The sender is global to the process, so each
// test starts by setting it and ends by draining the queue.
class ColaDeComandas : public DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        m_registro = std::make_shared<Registro>();
        // The lambda captures this local copy, not the member, which would capture `this`. It then
        // owns a share of the Registro and does not depend on the fixture's lifetime.
        auto registro = m_registro;
        fijar_enviador_de_comandas([registro](const TrabajoDeImpresion& t) { registro->anotar(t); });

        auto& c = db().conn();
        // These are updates, not inserts: the Cocina and Bar rows must already exist in the base
        // test data.
        c.exec("UPDATE areas SET impresora = 'cocina_lp' WHERE nombre = 'Cocina'");
        c.exec("UPDATE areas SET impresora = 'bar_lp' WHERE nombre = 'Bar'");
        m_cocina = std::stoll(valor("SELECT id FROM areas WHERE nombre = 'Cocina'"));
        m_bar = std::stoll(valor("SELECT id FROM areas WHERE nombre = 'Bar'"));
        // The order below names mesa_id 1 as a literal, so a table with that id must exist before
        // it is inserted.
        c.exec("INSERT INTO mesas (numero) VALUES ('5')");
        m_comanda =
            insertar("INSERT INTO comandas (mesa_id, numero_orden, fecha_servicio, tipo, mesero, abierta_en, "
                     "estado) VALUES (1, 7, '2026-03-14', 'Mesa', 'Ana', '2026-03-14 13:07:55', 'Abierta')");
        // Insertion order and pedida_en differ on purpose: Tacos is inserted first but ordered at
        // 13:09, Cerveza second but at 13:08. A grouping by row id would put the kitchen first and
        // be noticed.
        m_tacos = linea("Tacos", m_cocina, "2026-03-14 13:09:00");
        m_cerveza = linea("Cerveza", m_bar, "2026-03-14 13:08:00"); // the bar's line comes first
        m_sopa = linea("Sopa", m_cocina, "2026-03-14 13:10:00");
    }

    void TearDown() override
    {
        // Drained before the sender is replaced, so this test's papers reach its own sender, and
        // before the base TearDown, so no work of this test is still under way by then.
        EXPECT_TRUE(esperar_impresiones_pendientes(std::chrono::seconds(20)));
        fijar_enviador_de_comandas([](const TrabajoDeImpresion&) {}); // never a real printer
        DatosTest::TearDown();
    }

    // Runs one INSERT and returns its row id. The id belongs to the connection's latest insert, so
    // it must be read before another insert on the same connection.
    std::int64_t insertar(const std::string& sql)
    {
        db().conn().exec(sql);
        return db().conn().getLastInsertRowid();
    }

    // Adds a new product and one line for it to m_comanda, which must already be set, and returns
    // the id of the line. Product and line get the same area, and `pedida_en` decides where the
    // line falls in the grouping.
    std::int64_t linea(const std::string& producto, std::int64_t area, const std::string& pedida_en,
                       const std::string& notas = "")
    {
        SQLite::Statement p(db().conn(),
                            "INSERT INTO productos (nombre, precio_venta, area_id) VALUES (?, 10, ?)");
        p.bind(1, producto);
        p.bind(2, static_cast<std::int64_t>(area));
        p.exec();
        // Read now, because the insert into comanda_lineas replaces the connection's last row id.
        const auto producto_id = db().conn().getLastInsertRowid();
        SQLite::Statement l(
            db().conn(),
            "INSERT INTO comanda_lineas (comanda_id, producto_id, area_id, cantidad, precio_unitario, "
            "notas, estado, pedida_en) VALUES (?, ?, ?, 1, 10, ?, 'Pedido', ?)");
        l.bind(1, static_cast<std::int64_t>(m_comanda));
        l.bind(2, static_cast<std::int64_t>(producto_id));
        l.bind(3, static_cast<std::int64_t>(area));
        l.bind(4, notas);
        l.bind(5, pedida_en);
        l.exec();
        return db().conn().getLastInsertRowid();
    }

    // Keeps the order of the rows, so comparing the result checks the order of the lines as well
    // as which ones are there.
    static std::vector<std::int64_t> ids(const Filas& lineas)
    {
        std::vector<std::int64_t> r;
        for (const auto& l : lineas) {
            r.push_back(l.entero("id"));
        }
        return r;
    }

    // The paper a station should get for exactly these lines.
    QImage papel_esperado(const std::string& estacion, const std::vector<std::int64_t>& solo)
    {
        // Uses the same grouping and drawing functions the tests exercise elsewhere, so a match
        // shows that the right lines, order and configuration reached the paper. It does not judge
        // how the drawing looks.
        for (const auto& [area, lineas] : db().lineas_por_area_de_comanda(m_comanda, solo)) {
            if (area.nombre == estacion) {
                return generar_comanda_imagen(estacion, *db().obtener_comanda(m_comanda), lineas,
                                              db().get_ticket_config())
                    .qimage();
            }
        }
        // No group for that station gives a null image, which is not equal to any drawn paper, so
        // a wrong station name makes the comparison fail.
        return {};
    }

    std::shared_ptr<Registro> m_registro;
    std::int64_t m_cocina = 0;
    std::int64_t m_bar = 0;
    std::int64_t m_comanda = 0;
    std::int64_t m_tacos = 0;
    std::int64_t m_cerveza = 0;
    std::int64_t m_sopa = 0;
};

TEST_F(ColaDeComandas, UnPapelPorEstacionEnElOrdenDeSusPrimerasLineas)
{
    // Stations follow their earliest line: the bar's 13:08 comes before the kitchen's 13:09.
    // Inside the kitchen, Tacos at 13:09 precedes Sopa at 13:10.
    const auto grupos = db().lineas_por_area_de_comanda(m_comanda);
    ASSERT_EQ(grupos.size(), 2u);
    EXPECT_EQ(grupos[0].first.nombre, "Bar");
    EXPECT_EQ(ids(grupos[0].second), (std::vector<std::int64_t>{m_cerveza}));
    EXPECT_EQ(grupos[1].first.nombre, "Cocina");
    EXPECT_EQ(ids(grupos[1].second), (std::vector<std::int64_t>{m_tacos, m_sopa}));
    EXPECT_EQ(grupos[1].second[0].texto("producto_nombre"), "Tacos");

    // The result counts papers queued, not papers printed, so the test still has to wait for the
    // two of them to arrive.
    EXPECT_EQ(imprimir_comandas_sin_esperar(db(), m_comanda), 2);
    const auto trabajos = m_registro->esperar(2);
    ASSERT_EQ(trabajos.size(), 2u);
    EXPECT_EQ(trabajos[0].impresora, "bar_lp");
    EXPECT_EQ(trabajos[1].impresora, "cocina_lp");
    EXPECT_EQ(trabajos[0].papel.qimage(), papel_esperado("Bar", {m_cerveza}));
    EXPECT_EQ(trabajos[1].papel.qimage(), papel_esperado("Cocina", {m_tacos, m_sopa}));
}

TEST_F(ColaDeComandas, UnaEstacionSinImpresoraNoRecibePapel)
{
    // NULL and an empty string must both mean that the station has no printer. Each round queues
    // just the kitchen's paper, which makes two kitchen papers in total.
    for (const char* sin : {"UPDATE areas SET impresora = NULL WHERE nombre = 'Bar'",
                            "UPDATE areas SET impresora = '' WHERE nombre = 'Bar'"}) {
        db().conn().exec(sin);
        EXPECT_EQ(imprimir_comandas_sin_esperar(db(), m_comanda), 1);
    }
    // Waits for an empty queue and not for two papers: esperar(2) could return before an unwanted
    // third paper arrived.
    ASSERT_TRUE(esperar_impresiones_pendientes(std::chrono::seconds(20)));
    EXPECT_EQ(m_registro->impresoras(), (std::vector<std::string>{"cocina_lp", "cocina_lp"}));
}

TEST_F(ColaDeComandas, UnaListaVaciaNoEligeNada)
{
    // The printing thread lives as long as the process and an earlier test may have started it, so
    // the check is that its state does not change, not that it is false.
    const bool antes = hilo_de_impresion_iniciado();
    // An empty list differs from leaving the argument out: without it all the order's lines are
    // taken, with an empty one none are.
    EXPECT_EQ(imprimir_comandas_sin_esperar(db(), m_comanda, std::vector<std::int64_t>{}), 0);
    EXPECT_EQ(hilo_de_impresion_iniciado(), antes);
    EXPECT_EQ(imprimir_comandas_sin_esperar(db(), 9999), 0); // an order that does not exist
    EXPECT_EQ(hilo_de_impresion_iniciado(), antes);
    ASSERT_TRUE(esperar_impresiones_pendientes(std::chrono::seconds(20)));
    EXPECT_TRUE(m_registro->impresoras().empty());
}

TEST_F(ColaDeComandas, NiLineasCanceladasNiEstacionesApagadas)
{
    // All three lines are asked for by id below, so the test shows that naming a line does not
    // bring back a cancelled one or one whose station is off. Only Tacos is left.
    db().conn().exec("UPDATE comanda_lineas SET estado = 'Cancelada' WHERE id = " + std::to_string(m_sopa));
    db().conn().exec("UPDATE areas SET activa = 0 WHERE nombre = 'Bar'");
    const std::vector<std::int64_t> solo{m_tacos, m_sopa, m_cerveza};
    const auto grupos = db().lineas_por_area_de_comanda(m_comanda, solo);
    ASSERT_EQ(grupos.size(), 1u);
    EXPECT_EQ(ids(grupos[0].second), (std::vector<std::int64_t>{m_tacos}));
    EXPECT_EQ(imprimir_comandas_sin_esperar(db(), m_comanda, solo), 1);
    const auto trabajos = m_registro->esperar(1);
    ASSERT_EQ(trabajos.size(), 1u);
    EXPECT_EQ(trabajos[0].papel.qimage(), papel_esperado("Cocina", {m_tacos}));
}

TEST_F(ColaDeComandas, DosEnviosSeguidosDanPapelesSeparadosEnOrden)
{
    // The kitchen gets two papers because each call makes its own: Sopa is not added to the Tacos
    // paper still in the queue. The second list names Sopa first, yet the bar's paper goes ahead
    // of it, since 13:08 is earlier than 13:10.
    EXPECT_EQ(imprimir_comandas_sin_esperar(db(), m_comanda, std::vector<std::int64_t>{m_tacos}), 1);
    EXPECT_EQ(imprimir_comandas_sin_esperar(db(), m_comanda, std::vector<std::int64_t>{m_sopa, m_cerveza}),
              2);
    const auto trabajos = m_registro->esperar(3);
    ASSERT_EQ(trabajos.size(), 3u);
    EXPECT_EQ(trabajos[0].papel.qimage(), papel_esperado("Cocina", {m_tacos}));
    EXPECT_EQ(trabajos[1].papel.qimage(), papel_esperado("Bar", {m_cerveza}));
    EXPECT_EQ(trabajos[2].papel.qimage(), papel_esperado("Cocina", {m_sopa}));
}

TEST_F(ColaDeComandas, UnPapelQueNoSePuedeDibujarSoloSaltaSuEstacion)
{
    std::string enorme;
    // 9000 repetitions of 8 characters give notes of 72000 characters, enough for the kitchen's
    // drawing to fail. The call must not throw: it leaves that station out of the count and still
    // queues the bar's paper, hence 1.
    for (int i = 0; i < 9000; ++i) {
        enorme += "palabra ";
    }
    const auto larga = linea("Pozole", m_cocina, "2026-03-14 13:11:00", enorme);
    EXPECT_EQ(imprimir_comandas_sin_esperar(db(), m_comanda, std::vector<std::int64_t>{larga, m_cerveza}), 1);
    ASSERT_TRUE(esperar_impresiones_pendientes(std::chrono::seconds(20)));
    EXPECT_EQ(m_registro->impresoras(), (std::vector<std::string>{"bar_lp"}));
}

TEST_F(ColaDeComandas, ConfirmarNoEsperaAUnaImpresoraAtorada)
{
    // `entro` tells the test that the first paper is inside the sender, and `soltar` lets it out.
    // With both the test controls the order of events without sleeping.
    std::latch entro(1);
    std::promise<void> soltar;
    std::shared_future<void> suelto = soltar.get_future().share();
    auto registro = m_registro;
    fijar_enviador_de_comandas([&entro, suelto, registro](const TrabajoDeImpresion& t) {
        // Asked before anotar, since afterwards the record is never empty. Only the first paper
        // may count the latch down, because taking it below zero is undefined behaviour.
        const bool primero = registro->impresoras().empty();
        registro->anotar(t);
        if (primero) {
            entro.count_down();
            suelto.wait(); // a printer that hangs
        }
    });

    EXPECT_EQ(imprimir_comandas_sin_esperar(db(), m_comanda, std::vector<std::int64_t>{m_tacos}), 1);
    entro.wait(); // the printing thread is now stuck inside the first paper

    // The second sending must come back while the first paper is still stuck.
    auto segunda = std::async(std::launch::async, [&] {
        const int n = imprimir_comandas_sin_esperar(db(), m_comanda, std::vector<std::int64_t>{m_sopa});
        // The call used the database from a new thread, so the connection is closed on that same
        // thread before it ends.
        db().cerrar_conexion_del_hilo();
        return n;
    });
    // Only a safety net for a broken queue: a correct one returns long before.
    const bool volvio = segunda.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Not an ASSERT: returning here would destroy `segunda`, whose destructor waits for its
    // thread, while the first paper is still held.
    EXPECT_TRUE(volvio) << "la segunda llamada esperó a la impresora";
    EXPECT_EQ(m_registro->impresoras().size(), 1u); // the stuck paper is the only one sent so far
    // Must come before the end of the test: the second paper and the drain in TearDown both wait
    // for the first to be released.
    soltar.set_value();
    if (volvio) {
        EXPECT_EQ(segunda.get(), 1);
    }
    EXPECT_EQ(m_registro->esperar(2).size(), 2u);
    EXPECT_EQ(m_registro->impresoras(), (std::vector<std::string>{"cocina_lp", "cocina_lp"}));
}

TEST_F(ColaDeComandas, UnEnvioQueFallaNoDetieneAlSiguiente)
{
    auto registro = m_registro;
    fijar_enviador_de_comandas([registro](const TrabajoDeImpresion& t) {
        // Noted before throwing, so the failed attempt counts too and the record shows all three
        // sendings. The exception leaves the sender on the printing thread, which has to survive
        // it to reach the two kitchen papers.
        registro->anotar(t);
        if (t.impresora == "bar_lp") {
            throw std::runtime_error("impresora desconocida");
        }
    });
    EXPECT_EQ(imprimir_comandas_sin_esperar(db(), m_comanda), 2);
    EXPECT_EQ(imprimir_comandas_sin_esperar(db(), m_comanda, std::vector<std::int64_t>{m_tacos}), 1);
    EXPECT_EQ(m_registro->esperar(3).size(), 3u);
    EXPECT_EQ(m_registro->impresoras(), (std::vector<std::string>{"bar_lp", "cocina_lp", "cocina_lp"}));
}

TEST_F(ColaDeComandas, DieciseisPrimerasLlamadasALaVezDanUnSoloHilo)
{
    constexpr int N = 16;
    std::latch salida(N);
    std::vector<std::future<int>> llamadas;
    for (int i = 0; i < N; ++i) {
        // std::launch::async is required. Deferred calls would run one by one inside get(), and
        // the first would block forever at the latch waiting for the other fifteen.
        llamadas.push_back(std::async(std::launch::async, [&] {
            salida.arrive_and_wait(); // all at once
            const int n = imprimir_comandas_sin_esperar(db(), m_comanda);
            db().cerrar_conexion_del_hilo();
            return n;
        }));
    }
    int total = 0;
    for (auto& f : llamadas) {
        total += f.get();
    }
    // Each call queues a bar and a kitchen paper: 2 * 16 = 32.
    EXPECT_EQ(total, 2 * N);
    const auto trabajos = m_registro->esperar(2 * N);
    EXPECT_EQ(trabajos.size(), static_cast<std::size_t>(2 * N));
    // Drawn on sixteen threads at once, every copy of a station's paper is the same image.
    for (const auto& t : trabajos) {
        // The first two papers serve as the samples, one per station, which relies on the two
        // papers of one call being next to each other in the queue.
        const auto& primero = t.impresora == trabajos[0].impresora ? trabajos[0] : trabajos[1];
        EXPECT_EQ(t.papel.qimage(), primero.papel.qimage()) << t.impresora;
    }
    EXPECT_TRUE(hilo_de_impresion_iniciado());
    EXPECT_EQ(hilos_llamados_impresor(), 1);
}

TEST_F(ColaDeComandas, SinEnviadorPropioElHiloLlamaALp)
{
    pruebas::ComandosFalsos falsos;
    falsos.lp("");
    // An empty function removes the injected sender, and papers then go out through the `lp`
    // command, here the fake one.
    fijar_enviador_de_comandas({});

    EXPECT_EQ(imprimir_comandas_sin_esperar(db(), m_comanda, std::vector<std::int64_t>{m_tacos}), 1);
    // The arguments are written while the queue works, so it is drained before they are read and
    // while `falsos` still exists.
    EXPECT_TRUE(esperar_impresiones_pendientes(std::chrono::seconds(20)));

    const QStringList args = falsos.lineas();
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[0], "-d");
    EXPECT_EQ(args[1], "cocina_lp");
    EXPECT_TRUE(args[2].endsWith(".png"));
}

// A paper that was not printed stays out of the cashier's way but leaves a line in the log, and
// the papers after it are still sent.
class FalloDeImpresion : public ColaDeComandas
{
  protected:
    void SetUp() override
    {
        ColaDeComandas::SetUp();
        auto renglones = m_renglones;
        // Installed once the base fixture is ready. The previous destination is returned and kept
        // so that TearDown can put it back.
        m_anterior = registro_errores::fijar_destino(
            [renglones](const std::string& tipo, const std::string& mensaje, const std::string& donde) {
                renglones->anotar(tipo + ": " + mensaje + " (" + donde + ")");
            });
    }
    void TearDown() override
    {
        // The base goes first because it drains the queue: a failure logged by a late paper still
        // lands in m_renglones and not in the restored destination.
        ColaDeComandas::TearDown();
        registro_errores::fijar_destino(m_anterior);
    }
    registro_errores::Destino m_anterior;

    // Log lines kept under a lock, because the printing thread adds them while the test may be
    // reading. Readers get a copy.
    struct Renglones
    {
        std::mutex candado;
        std::vector<std::string> lista;
        void anotar(const std::string& r)
        {
            std::lock_guard<std::mutex> g(candado);
            lista.push_back(r);
        }
        std::vector<std::string> copia()
        {
            std::lock_guard<std::mutex> g(candado);
            return lista;
        }
    };
    // Created with the fixture object, so it exists before SetUp shares it with the log's
    // callback.
    std::shared_ptr<Renglones> m_renglones = std::make_shared<Renglones>();
};

TEST_F(FalloDeImpresion, LaImpresoraQueRechazaQuedaEnElRegistro)
{
    pruebas::ComandosFalsos falsos;
    // The fake lp complains on stderr and exits with 1, so both papers are rejected, though the
    // call still returns 2: it reports what was queued.
    falsos.guion("lp", "echo 'lp: The printer or class does not exist.' >&2\nexit 1\n");
    fijar_enviador_de_comandas({});

    EXPECT_EQ(imprimir_comandas_sin_esperar(db(), m_comanda), 2);
    EXPECT_TRUE(esperar_impresiones_pendientes(std::chrono::seconds(20)));

    // Each paper leaves its line; lp's own words, put into Spanish for it, are kept beside it.
    std::vector<std::string> renglones;
    int originales = 0;
    for (const auto& r : m_renglones->copia()) {
        // rfind from position 0 is a prefix test. Two rejected papers should give four lines, two
        // with this prefix and two with lp's original words; anything else in the log fails the
        // test.
        if (r.rfind("Impresión de comandas: ", 0) == 0) {
            renglones.push_back(r);
        } else if (r.find("The printer or class does not exist.") != std::string::npos) {
            ++originales;
        } else {
            ADD_FAILURE() << r;
        }
    }
    ASSERT_EQ(renglones.size(), 2u);
    EXPECT_EQ(originales, 2);
    EXPECT_NE(renglones[0].find("«bar_lp»"), std::string::npos) << renglones[0];
    EXPECT_NE(renglones[1].find("«cocina_lp»"), std::string::npos) << renglones[1];
}

TEST_F(FalloDeImpresion, UnEnvioQueFallaQuedaEnElRegistroYElSiguienteSale)
{
    auto registro = m_registro;
    fijar_enviador_de_comandas([registro](const TrabajoDeImpresion& t) {
        // Throws before noting, so the record holds only papers that went out, and the failed one
        // can be seen only in the log.
        if (t.impresora == "bar_lp") {
            throw std::runtime_error("sin papel");
        }
        registro->anotar(t);
    });
    EXPECT_EQ(imprimir_comandas_sin_esperar(db(), m_comanda), 2);
    EXPECT_TRUE(esperar_impresiones_pendientes(std::chrono::seconds(20)));
    const auto renglones = m_renglones->copia();
    ASSERT_EQ(renglones.size(), 1u);
    // The callback of the fixture joins the parts as type, message and place: the exception's text
    // ends the message, and `impresor` in brackets is the place.
    EXPECT_EQ(
        renglones[0],
        "Impresión de comandas: No se imprimió una comanda en la impresora «bar_lp»: sin papel (impresor)");
    const auto impresos = m_registro->esperar(1);
    ASSERT_EQ(impresos.size(), 1u);
    EXPECT_EQ(impresos[0].impresora, "cocina_lp");
}

// Papers still queued when the program ends are lost, and a printer stuck in a job does not
// keep the program from ending cleanly.
TEST_F(ColaDeComandas, AlSalirConUnaImpresoraAtoradaElProgramaTerminaBien)
{
    // In this style the child process starts the test program afresh and runs just this test,
    // instead of forking a process that may already have a printing thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::latch entro(1);
            std::promise<void> nunca;
            std::shared_future<void> atorada = nunca.get_future().share();
            fijar_enviador_de_comandas([&entro, atorada](const TrabajoDeImpresion&) {
                // The sender never returns from this paper, so the latch is counted down once.
                // std::exit does not unwind the stack, so `nunca` is not destroyed and cannot wake
                // the waiting thread with a broken promise.
                entro.count_down();
                atorada.wait();
            });
            imprimir_comandas_sin_esperar(db(), m_comanda);
            entro.wait();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The exit's handlers run in reverse order of registration: `soltar_al_salir` (registered
// after the printing thread started) runs before the queue's own, `medir_la_salida` after it.
std::promise<void> g_soltar;
// At namespace scope, like the promise, because functions given to std::atexit take no arguments
// and cannot capture anything.
std::chrono::steady_clock::time_point g_inicio_de_la_salida;

// Takes the time before releasing the paper, so the measure covers all that the shutdown does from
// the release on.
void soltar_al_salir()
{
    g_inicio_de_la_salida = std::chrono::steady_clock::now();
    g_soltar.set_value();
}

// Turns the measured time into the exit code the parent checks: 20 ms gives 0, 1.5 s gives 3. It
// uses std::_Exit because calling std::exit again from an exit handler is undefined behaviour.
void medir_la_salida()
{
    const auto espera = std::chrono::steady_clock::now() - g_inicio_de_la_salida;
    std::_Exit(espera < std::chrono::seconds(1) ? 0 : 3);
}

// A paper that finishes while the program ends lets it end at once, even with papers queued
// behind it (they are lost).
TEST_F(ColaDeComandas, AlSalirSoloSeEsperaAlPapelQueSeEstaEnviando)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(medir_la_salida);
            std::latch entro(1);
            std::shared_future<void> suelto = g_soltar.get_future().share();
            fijar_enviador_de_comandas([&entro, suelto](const TrabajoDeImpresion& t) {
                // Only the bar's paper is held. The kitchen's waits behind it in the queue, so the
                // shutdown begins with one paper being sent and another pending.
                if (t.impresora == "bar_lp") {
                    entro.count_down();
                    suelto.wait();
                }
            });
            EXPECT_EQ(imprimir_comandas_sin_esperar(db(), m_comanda), 2); // the bar's paper first
            entro.wait();
            std::atexit(soltar_al_salir);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace velmora::pruebas
