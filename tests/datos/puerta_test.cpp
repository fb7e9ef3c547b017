// Writers of one process queue at the file's gate: none fails with "database is locked",
// however many threads write at once; another process on the file waits on the busy timeout.
#include "datos/dinero_prueba.h"
#include "datos/transaccion.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <latch>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace velmora::pruebas {
namespace {

// The load tests take one unit per sale or stock exit and compare the final stock with this figure
// minus their counters. It is large enough that no run gets near zero, where a sale could be
// refused for lack of stock.
constexpr std::int64_t STOCK_INICIAL = 100000000;

// Unset gives 20 seconds. A set value goes through atoi, which yields 0 for text that is not a
// number, and the lower bound turns that into 1: "45" gives 45, while "0", "-3" and "abc" each
// give 1.
int segundos_de_carga()
{
    if (const char* s = std::getenv("VELMORA_SEGUNDOS_CARGA")) {
        return std::max(1, std::atoi(s));
    }
    return 20;
}

class PuertaDeEscritura : public DatosTest
{
};

// Threads mix five kinds of write for a fixed time and count each one that returns. The counters
// are then compared with the rows, totals and stock in the file, so a lost or doubled write shows
// up even if no call threw.
TEST_F(PuertaDeEscritura, TreintaYDosHilosEscribenSinUnSoloCandado)
{
    constexpr int HILOS = 32;
    // Only the drink takes part in the stock check at the end; orders sell this dish instead, so
    // they leave that figure alone.
    const auto platillo = nueva_variante(db(), "Pozole", 100.0, 0, false);
    const auto refresco = nueva_variante(db(), "Refresco", 20.0, STOCK_INICIAL, true);
    std::vector<std::int64_t> mesas;
    for (int h = 0; h < HILOS; ++h) {
        // One table per thread: thread h opens orders only on mesas[h], so no two threads compete
        // for the same table.
        mesas.push_back(db().agregar_mesa("M" + std::to_string(h), std::nullopt, 10));
    }
    std::int64_t dispositivo = 0;
    {
        SQLite::Statement st(db().conn(),
                             "INSERT INTO dispositivos (nombre, token, vinculado_en) VALUES ('Tablet', "
                             "'x', '2026-03-14 12:00:00')");
        st.exec();
        // The last row id belongs to the connection, so it is read from the same one that ran the
        // insert.
        dispositivo = db().conn().getLastInsertRowid();
    }
    db().abrir_turno(std::string("ana"), 0.0);
    // Reset after the setup writes, so the wait printed at the end covers only the load.
    puerta::reiniciar_espera_mas_larga();

    std::mutex m;
    std::vector<std::string> fallas;
    std::set<std::int64_t> ventas_reportadas;
    std::atomic<long long> de_mostrador{0}, cobradas{0}, salidas{0}, movimientos{0}, mensajes{0}, negadas{0};
    std::atomic<long long> llamadas{0};
    std::atomic<bool> alto{false};
    // The extra place is for the main thread: its timer starts only once all 32 writers have
    // arrived, and they all set off together.
    std::latch salida(HILOS + 1);
    std::vector<std::thread> hilos;
    for (int h = 0; h < HILOS; ++h) {
        // h is copied because the loop changes it while the thread runs; everything else is shared
        // by reference and outlives the threads, which are joined below.
        hilos.emplace_back([&, h] {
            std::vector<std::int64_t> mias;
            salida.arrive_and_wait();
            for (long long i = 0; !alto; ++i) {
                try {
                    ++llamadas;
                    // Adding h shifts each thread's starting point, so different kinds of write
                    // overlap. Thread 3 starts with a cash movement, then a message, then a
                    // counter sale.
                    switch ((i + h) % 5) {
                    case 0:
                        mias.push_back(db().registrar_venta({renglon(db(), refresco, 1, 20.0, "Refresco")},
                                                            "Efectivo", std::nullopt, 20.0));
                        // Each counter goes up after its calls return, so a call that throws is
                        // not counted as written.
                        ++de_mostrador;
                        break;
                    case 1: {
                        const auto k =
                            db().abrir_comanda(mesas[static_cast<std::size_t>(h)], std::string("Luis"))
                                .entero("id");
                        db().agregar_linea(k, producto_de(db(), platillo), 1, platillo);
                        // The bill is one dish at 100, paid with 200; the sum check below counts
                        // 100 for each of these sales.
                        mias.push_back(db().cobrar_cuenta(k, "Efectivo", 200.0, std::nullopt, 0.0));
                        ++cobradas;
                        break;
                    }
                    case 2:
                        db().registrar_movimiento_inventario(refresco, "SALIDA", 1, std::string("merma"),
                                                             std::string("ana"));
                        ++salidas;
                        break;
                    case 3:
                        db().registrar_movimiento_caja("ENTRADA", 10.0, std::string("cambio"),
                                                       std::string("ana"));
                        ++movimientos;
                        break;
                    default: {
                        const auto id =
                            db().enviar_mensaje_tablet("Mesa lista", std::nullopt, std::string("ana"));
                        db().marcar_mensajes_entregados(dispositivo, {id});
                        // The same thread sends, delivers and reads its message within one turn of
                        // the loop, which is why no unread message may remain at the end.
                        db().marcar_mensajes_leidos(dispositivo, {id});
                        ++mensajes;
                        break;
                    }
                    }
                } catch (const ErrorDeRegla&) {
                    // Clauses are tried in order, so a refusal by a business rule is counted here
                    // and stays out of fallas. None is expected either.
                    ++negadas;
                } catch (const std::exception& e) {
                    std::lock_guard lk(m);
                    fallas.push_back(e.what());
                }
            }
            db().cerrar_conexion_del_hilo();
            std::lock_guard lk(m);
            // Each thread gathers its ids privately and merges them once, under the mutex. The set
            // drops repeats, so an id handed out twice would make its size fall short of the
            // counters.
            ventas_reportadas.insert(mias.begin(), mias.end());
        });
    }
    salida.arrive_and_wait();
    std::this_thread::sleep_for(std::chrono::seconds(segundos_de_carga()));
    // The flag is read only between turns, so an order that has been opened still gets its line
    // and its payment before the thread leaves.
    alto = true;
    for (auto& t : hilos) {
        t.join();
    }

    // The message operands are evaluated only when the assertion fails, so front() is never called
    // on an empty vector.
    ASSERT_TRUE(fallas.empty()) << fallas.size() << " llamadas fallaron; la primera: " << fallas.front();
    EXPECT_EQ(negadas.load(), 0);
    EXPECT_EQ(static_cast<long long>(ventas_reportadas.size()), de_mostrador + cobradas);
    EXPECT_EQ(contar("ventas"), de_mostrador + cobradas);
    for (auto id : ventas_reportadas) {
        ASSERT_TRUE(db().obtener_venta(id).first) << "se perdió la venta " << id;
    }
    // The query result is compared as text, and the cast removes the decimals. With 3 counter
    // sales and 2 paid orders both sides read "260".
    EXPECT_EQ(valor("SELECT CAST(SUM(total) AS INTEGER) FROM ventas"),
              std::to_string(20 * de_mostrador + 100 * cobradas));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM comanda_lineas WHERE venta_id IS NULL"), "0");
    // Counter sales and exits take one unit each: 3 sales and 4 exits leave 99999993.
    EXPECT_EQ(stock_de(db(), refresco), STOCK_INICIAL - de_mostrador - salidas);
    EXPECT_EQ(contar("movimientos_caja"), movimientos.load());
    EXPECT_EQ(valor("SELECT COUNT(*) FROM mensajes_tablet WHERE leido_en IS NULL"), "0");
    EXPECT_EQ(valor("PRAGMA integrity_check"), "ok");
    std::cout << "[ carga ] " << llamadas << " llamadas de " << HILOS << " hilos en " << segundos_de_carga()
              << " s; la espera más larga en la puerta: " << puerta::espera_mas_larga().count() / 1000.0
              << " ms\n";
}

TEST_F(PuertaDeEscritura, DosObjetosSobreElMismoArchivoCompartenLaPuerta)
{
    Database otro(ruta_db());
    auto& c = db().conn();
    std::atomic<bool> dentro{false};
    std::atomic<bool> escribio{false};
    // Declared outside the block so that the thread outlives the transaction it has to wait for.
    std::thread t;
    {
        Transaccion tx(c);
        c.exec("INSERT INTO config (clave, valor) VALUES ('primero', '1')");
        t = std::thread([&] {
            dentro = true;
            otro.set_config("segundo", "1"); // waits at the gate, never inside SQLite
            escribio = true;
            otro.cerrar_conexion_del_hilo();
        });
        // dentro only shows that the thread is running; the pause that follows gives it time to
        // reach the write before escribio is checked.
        while (!dentro) {
            std::this_thread::yield();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(escribio);
        tx.commit();
    }
    // Joining before the commit would hang, since the other thread cannot finish its write while
    // this one holds the gate.
    t.join();
    EXPECT_TRUE(escribio);
    EXPECT_EQ(db().get_config("segundo"), "1");
}

// A thread that waited for a gate it holds itself would never wake, so the second transaction must
// be refused with an error, even when it comes through another Database object.
TEST_F(PuertaDeEscritura, UnaSegundaTransaccionEnElMismoHiloEsUnErrorClaro)
{
    Database otro(ruta_db());
    auto& c = db().conn();
    Transaccion tx(c);
    try {
        otro.set_config("anidada", "1");
        FAIL() << "abrió una transacción dentro de otra";
    } catch (const ErrorDelAlmacen& e) {
        EXPECT_NE(std::string(e.what()).find("ya tiene una transacción de escritura abierta"),
                  std::string::npos)
            << e.what();
    }
    // Ends the outer transaction first; while it is open, any further write from this thread would
    // be refused as well.
    tx.rollback();
    // The refusal left the gate as it was: the next write goes through.
    EXPECT_NO_THROW(otro.set_config("despues", "1"));
}

TEST_F(PuertaDeEscritura, UnHiloQueLanzaDentroDeLaTransaccionSueltaLaPuerta)
{
    std::thread t([&] {
        try {
            db().en_conexion([](SQLite::Database& c) {
                Transaccion tx(c);
                c.exec("INSERT INTO config (clave, valor) VALUES ('a_medias', '1')");
                // Leaves the scope without a commit, so unwinding destroys tx, which has to undo
                // the insert and free the gate.
                throw std::runtime_error("falla a la mitad");
            });
        } catch (const std::runtime_error&) {
        }
        db().cerrar_conexion_del_hilo();
    });
    t.join();
    std::atomic<bool> listo{false};
    // Writes from a different thread: if the gate were still held, this write could not complete
    // and listo would not be set.
    std::thread siguiente([&] {
        db().set_config("despues", "1");
        listo = true;
        db().cerrar_conexion_del_hilo();
    });
    siguiente.join();
    EXPECT_TRUE(listo);
    // The argument carries a condition after the table name, so only the half-done row is counted;
    // zero means it was rolled back.
    EXPECT_EQ(contar("config WHERE clave = 'a_medias'"), 0);
}

TEST_F(PuertaDeEscritura, CerrarConEscritoresEsperandoNoSeCuelga)
{
    const auto refresco = nueva_variante(db(), "Refresco", 20.0, STOCK_INICIAL, true);
    constexpr int HILOS = 16;
    std::atomic<bool> alto{false};
    std::atomic<int> cerradas{0};
    std::vector<std::thread> hilos;
    // Built once before the threads start, so inside the loop they call nothing on the database
    // but the sale itself.
    const auto r = renglon(db(), refresco, 1, 20.0, "Refresco");
    for (int h = 0; h < HILOS; ++h) {
        hilos.emplace_back([&] {
            while (!alto) {
                try {
                    db().registrar_venta({r}, "Efectivo", std::nullopt, 20.0);
                } catch (const ErrorConexionCerrada&) {
                    ++cerradas;
                    // Returning here means a thread counts itself once at most, which lets the
                    // total be compared with the number of threads. Other exceptions are dropped
                    // and the sale is tried again.
                    return;
                } catch (const std::exception&) {
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto inicio = std::chrono::steady_clock::now();
    db().close();
    // The bound turns a slow close into a failure: it must finish within 10 seconds although 16
    // threads keep asking to write.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
    alto = true;
    for (auto& t : hilos) {
        t.join();
    }
    EXPECT_EQ(cerradas.load(), HILOS);
}

// Eight copies of the program started together on a file that does not exist yet: each one
// opens it (creating it, switching it to WAL, writing its schema) and none fails.
TEST(ArranqueSimultaneo, OchoCopiasAbrenUnArchivoNuevo)
{
    constexpr int COPIAS = 8;
    constexpr int VUELTAS = 20;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int fallidas = 0;
    for (int vuelta = 0; vuelta < VUELTAS; ++vuelta) {
        // A new name per round, so each of the 20 rounds starts with no file.
        const QString archivo = dir.filePath(QStringLiteral("nueva_%1.db").arg(vuelta));
        // A moment a little ahead, so every copy is already running when it comes.
        const auto momento = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch()) +
                             std::chrono::milliseconds(300);
        std::vector<std::unique_ptr<QProcess>> copias;
        for (int i = 0; i < COPIAS; ++i) {
            auto p = std::make_unique<QProcess>();
            // The start moment travels as milliseconds since the epoch, a value separate processes
            // can compare with their own system clock.
            p->start(QString::fromUtf8(VELMORA_ABRIR_BASE), {archivo, QString::number(momento.count())});
            copias.push_back(std::move(p));
        }
        for (auto& p : copias) {
            ASSERT_TRUE(p->waitForFinished(60000));
            // The exit code means something only after a normal exit, so a crash is checked for
            // first.
            if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
                ++fallidas;
                ADD_FAILURE() << "vuelta " << vuelta << ": " << p->readAllStandardError().toStdString();
            }
        }
    }
    EXPECT_EQ(fallidas, 0);
}

// A second copy of the program starts and writes while this one writes.
TEST_F(PuertaDeEscritura, DosProgramasSobreElMismoArchivo)
{
    const auto a = nueva_variante(db(), "Taco", 25.5, STOCK_INICIAL, true);
    const auto b = nueva_variante(db(), "Refresco", 18.0, STOCK_INICIAL, true);
    std::atomic<bool> alto{false};
    std::atomic<long long> mias{0};
    std::vector<std::string> fallas;
    std::mutex m;
    std::vector<std::thread> hilos;
    const auto ra = renglon(db(), a, 1, 25.5, "Taco");
    for (int h = 0; h < 4; ++h) {
        hilos.emplace_back([&] {
            while (!alto) {
                try {
                    db().registrar_venta({ra}, "Efectivo", std::nullopt, 30.0);
                    ++mias;
                } catch (const std::exception& e) {
                    std::lock_guard lk(m);
                    fallas.push_back(e.what());
                }
            }
            db().cerrar_conexion_del_hilo();
        });
    }
    long long suyas = 0;
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        QProcess hijo;
        // Keeps error text out of standard output, where the sales are counted.
        hijo.setProcessChannelMode(QProcess::SeparateChannels);
        // Its start-up opens (and checks the schema of) the file while our writers write.
        hijo.start(QString::fromUtf8(VELMORA_VENDER_EN_BUCLE),
                   {QString::fromStdString(ruta_db()), QString::number(a), QString::number(b),
                    QStringLiteral("200")});
        ASSERT_TRUE(hijo.waitForStarted(10000)) << hijo.errorString().toStdString();
        ASSERT_TRUE(hijo.waitForFinished(60000));
        const QByteArray salida = hijo.readAllStandardOutput();
        EXPECT_EQ(hijo.exitCode(), 0) << hijo.readAllStandardError().toStdString();
        // Each "OK " in the output counts as one sale; three rounds of 200 must give 600.
        suyas += salida.count("OK ");
    }
    alto = true;
    for (auto& t : hilos) {
        t.join();
    }
    // Reported after the joins, when no thread can still be adding to the list.
    for (const auto& f : fallas) {
        ADD_FAILURE() << f;
    }
    EXPECT_EQ(suyas, 600);
    EXPECT_EQ(contar("ventas"), mias + suyas);
    // Sales from both programs take one unit of the same product: 1000 here and 600 there leave
    // 99998400.
    EXPECT_EQ(stock_de(db(), a), STOCK_INICIAL - mias - suyas);
}

} // namespace
} // namespace velmora::pruebas
