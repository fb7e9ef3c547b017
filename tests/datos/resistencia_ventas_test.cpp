// A sale is never lost, never recorded twice and never half-written: killed writers and
// many threads at once.
#include "datos/dinero_prueba.h"

#include <QProcess>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace velmora::pruebas {
namespace {

// Checks that sales survive two kinds of trouble: a separate process killed while it writes, and
// eight threads charging and selling while the main thread closes and opens cash shifts. Both
// tests let the writers run and then compare what was recorded in sales, lines and stock with what
// must have happened. Stock starts at this figure in both, so the units sold can be read back as
// the difference.
constexpr std::int64_t STOCK_INICIAL = 1000000;

// ---- crash safety ----

class VentaInterrumpida : public DatosTest
{
};

// Collects the sale ids the child printed, one per line: OK 57 gives 57. Other output is skipped.
std::set<std::int64_t> ventas_reportadas(const QByteArray& salida)
{
    std::set<std::int64_t> ids;
    for (const auto& renglon : salida.split('\n')) {
        // A line cut by the kill has no end of line and is not a report.
        if (renglon.startsWith("OK ")) {
            ids.insert(renglon.mid(3).toLongLong());
        }
    }
    return ids;
}

// Twenty rounds on the same database, so the counts grow from round to round and damage left by an
// early kill would still show later.
TEST_F(VentaInterrumpida, MatarAlEscritorNoDejaVentasAMedias)
{
    const auto a = nueva_variante(db(), "Taco", 25.5, STOCK_INICIAL, true);
    const auto b = nueva_variante(db(), "Refresco", 18.0, STOCK_INICIAL, true);
    const std::string ruta = ruta_db();
    // A fixed seed repeats the same series of pauses, though the point where each kill lands still
    // depends on the machine.
    std::mt19937 azar(6);
    std::uniform_int_distribution<int> espera_ms(5, 120);
    std::set<std::int64_t> reportadas;
    for (int vuelta = 0; vuelta < 20; ++vuelta) {
        QProcess hijo;
        hijo.setProcessChannelMode(QProcess::SeparateChannels);
        hijo.start(QString::fromUtf8(VELMORA_VENDER_EN_BUCLE),
                   {QString::fromStdString(ruta), QString::number(a), QString::number(b)});
        ASSERT_TRUE(hijo.waitForStarted(10000)) << hijo.errorString().toStdString();
        // Wait for its first sale so every run writes, then let it run a little more.
        QByteArray salida;
        // Up to 100 waits of 100 ms, about ten seconds, and it stops at the first complete line.
        for (int i = 0; i < 100 && !salida.contains('\n'); ++i) {
            hijo.waitForReadyRead(100);
            salida += hijo.readAllStandardOutput();
        }
        ASSERT_TRUE(salida.contains('\n')) << "sin ventas: " << hijo.readAllStandardError().toStdString();
        std::this_thread::sleep_for(std::chrono::milliseconds(espera_ms(azar)));
        hijo.kill(); // SIGKILL: no destructor, no rollback, no checkpoint
        ASSERT_TRUE(hijo.waitForFinished(10000));
        // Sales reported just before the kill may still be in the pipe; without this last read
        // they would not be checked.
        salida += hijo.readAllStandardOutput();
        const auto nuevas = ventas_reportadas(salida);
        reportadas.insert(nuevas.begin(), nuevas.end());

        // Reopens the store before looking, so the checks see the database as the next start
        // would.
        reabrir();
        ASSERT_EQ(valor("PRAGMA integrity_check"), "ok") << "vuelta " << vuelta;
        for (auto id : nuevas) {
            const auto [venta, lineas] = db().obtener_venta(id);
            ASSERT_TRUE(venta) << "se perdió la venta " << id;
            // The total and the three lines must match what the child program sells; change them
            // together.
            EXPECT_DOUBLE_EQ(venta->real("total"), 92.0);
            ASSERT_EQ(lineas.size(), 3u);
        }
        // Committed-but-unreported sales are whole too; nothing is half there.
        const long long n = contar("ventas");
        // A sale can be committed and the child killed before printing it, so there may be more
        // sales than reports, but not fewer.
        EXPECT_GE(n, static_cast<long long>(reportadas.size()));
        EXPECT_EQ(contar("venta_detalle"), 3 * n);
        // The total alone could hide a sale with two lines beside another with four, so each sale
        // is counted too.
        EXPECT_EQ(valor("SELECT COUNT(*) FROM ventas v WHERE (SELECT COUNT(*) FROM venta_detalle d "
                        "WHERE d.venta_id = v.id) <> 3"),
                  "0");
        // Each sale takes one unit of the first variant and two of the second: after 10 sales,
        // 999990 and 999980.
        EXPECT_EQ(stock_de(db(), a), STOCK_INICIAL - n);
        EXPECT_EQ(stock_de(db(), b), STOCK_INICIAL - 2 * n);
    }
    EXPECT_GT(reportadas.size(), 20u);
}

// ---- many threads ----

class VentasConcurrentes : public DatosTest
{
};

// Each thread has an order of its own with one line per person, and the threads compete for the
// database and the stock of one drink.
TEST_F(VentasConcurrentes, NadaSePierdeNiSeDuplica)
{
    constexpr int HILOS = 8;
    constexpr int PERSONAS = 6;
    // Not the number of sales made: 15 / 6 + 1 is 3 in whole numbers, so a thread makes 3 after
    // each of its 6 charges, 18 in all.
    constexpr int VENTAS_DE_MOSTRADOR = 15;
    const auto platillo = nueva_variante(db(), "Pozole", 100.0, 0, false);
    const auto refresco = nueva_variante(db(), "Refresco", 20.0, STOCK_INICIAL, true);
    std::vector<std::int64_t> comandas;
    for (int h = 0; h < HILOS; ++h) {
        const auto mesa = db().agregar_mesa("M" + std::to_string(h), std::nullopt, 10);
        const auto k = db().abrir_comanda(mesa, std::string("Luis")).entero("id");
        for (int p = 1; p <= PERSONAS; ++p) {
            db().agregar_linea(k, producto_de(db(), platillo), 1, platillo, std::nullopt, p);
        }
        comandas.push_back(k);
    }
    db().abrir_turno(std::string("ana"), 0.0);

    // Holds the threads back until all are created, so that they really overlap.
    std::atomic<bool> listo{false};
    std::atomic<int> terminados{0};
    std::mutex m;
    std::vector<std::string> fallas;
    // Used by the sellers and by the main thread, hence the lock.
    auto anotar = [&](const std::string& que) {
        std::lock_guard lock(m);
        fallas.push_back(que);
    };
    std::vector<std::thread> hilos;
    for (int h = 0; h < HILOS; ++h) {
        // h is captured by value because the loop goes on changing it; the rest is shared and
        // outlives the threads, which are joined below.
        hilos.emplace_back([&, h] {
            while (!listo) {
                std::this_thread::yield();
            }
            try {
                for (int p = 1; p <= PERSONAS; ++p) {
                    db().cobrar_cuenta(comandas[static_cast<std::size_t>(h)], "Efectivo", 200.0, p, 10.0);
                    for (int i = 0; i < VENTAS_DE_MOSTRADOR / PERSONAS + 1; ++i) {
                        db().registrar_venta({renglon(db(), refresco, 1, 20.0, "Refresco")}, "Tarjeta",
                                             std::nullopt, std::nullopt);
                    }
                }
            } catch (const std::exception& e) {
                anotar(e.what());
            }
            // Runs after a failure too. The count has to go up in either case, or the loop that
            // waits for it would not end.
            db().cerrar_conexion_del_hilo();
            ++terminados;
        });
    }
    listo = true;
    int turnos = 0;
    // Between closing and opening there is a moment without a shift, and a sale that lands there
    // must still go through. The catch keeps an exception from skipping the joins.
    try {
        while (terminados < HILOS) {
            const auto t = db().turno_abierto();
            db().cerrar_turno(t->entero("id"), 0.0);
            db().abrir_turno(std::string("ana"), 0.0);
            ++turnos;
            // The desk closes a shift now and then, not in a tight loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    } catch (const std::exception& e) {
        anotar(std::string("turnos: ") + e.what());
    }
    // After the joins nobody else writes to fallas, so it is read without the lock.
    for (auto& t : hilos) {
        t.join();
    }
    for (const auto& f : fallas) {
        ADD_FAILURE() << f;
    }
    // 8 × 6 × 3 = 144 counter sales, which with the 48 charges make 192.
    const int mostrador = HILOS * PERSONAS * (VENTAS_DE_MOSTRADOR / PERSONAS + 1);
    EXPECT_EQ(contar("ventas"), HILOS * PERSONAS + mostrador);
    // 48 charges of 100 give 4800.0: the tip of 10 is kept apart from the total.
    EXPECT_EQ(valor("SELECT SUM(total) FROM ventas WHERE metodo_pago = 'Efectivo'"),
              std::to_string(HILOS * PERSONAS * 100) + ".0");
    EXPECT_EQ(valor("SELECT SUM(propina) FROM ventas"), std::to_string(HILOS * PERSONAS * 10) + ".0");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM comanda_lineas WHERE venta_id IS NULL"), "0");
    // Every order line belongs to exactly one sale, and each charge took exactly one line.
    EXPECT_EQ(valor("SELECT COUNT(DISTINCT venta_id) FROM comanda_lineas"), std::to_string(HILOS * PERSONAS));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM comandas WHERE estado = 'Cobrada'"), std::to_string(HILOS));
    EXPECT_EQ(stock_de(db(), refresco), STOCK_INICIAL - mostrador);
    // The shifts reopened in the loop plus the one opened before the threads began.
    EXPECT_EQ(contar("turnos_caja"), turnos + 1);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM turnos_caja WHERE fecha_cierre IS NULL"), "1");
}

} // namespace
} // namespace velmora::pruebas
