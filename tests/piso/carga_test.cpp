// 32 tablets at once against one service while the desk records counter sales and charges
// the bills they send: every request answered, no lock error, each accepted line exactly one
// row, every charged total equal to its lines.
#include "cliente_prueba.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace velmora::pruebas {
namespace {

// With three rounds of three lines for each of the 32 tablets, a full run makes 32 x 3 x 3 = 288
// lines and 96 bills. The checks at the end are computed from these constants, so they expect that
// every round was finished.
constexpr int TABLETS = 32;
constexpr int RONDAS = 3;
// Looked at just before a round starts, so a round already under way may run past it. A tablet
// stopped by it leaves rounds undone, and the counts at the end then fail.
constexpr auto LIMITE = std::chrono::seconds(50);

class Carga : public ServicioTest
{
  protected:
    // Called from the tablet threads, hence the lock. A reply whose body holds "locked" also
    // counts as a lock error, and the raw reply is cut at 300 bytes to keep the failure text
    // readable.
    void anotar(const std::string& donde, const Contestacion& r)
    {
        std::lock_guard<std::mutex> guarda(m_mutex);
        if (r.cuerpo.find("locked") != std::string::npos) {
            ++bloqueos;
        }
        fallas.push_back(donde + " -> " +
                         (r.vacia() ? std::string("sin respuesta") : r.crudo.substr(0, 300)));
    }

    // One request that must be answered 200.
    Contestacion pedir(const std::string& donde, const std::string& peticion)
    {
        // A bad answer is noted instead of asserted here, so the tablet thread carries on and the
        // test judges the whole list once the threads are joined.
        auto r = leer_contestacion(enviar_crudo(puerto(), peticion));
        if (r.estado != 200) {
            anotar(donde, r);
        }
        return r;
    }

    // Guards the two members below while the tablets run. The test reads them without it, but
    // after the joins.
    std::mutex m_mutex;
    std::vector<std::string> fallas;
    int bloqueos = 0;
};

TEST_F(Carga, TreintaYDosTabletsYLaCajaALaVez)
{
    const std::int64_t cocina = area("Cocina");
    const std::int64_t bar = area("Bar");
    const std::int64_t platillos[] = {producto("Tacos", 80, 30, cocina), producto("Agua", 25, 5, bar)};
    const std::int64_t mostrador = producto("Dulce", 10, 2);
    const std::int64_t variante_mostrador = variante(mostrador, "Pieza", std::nullopt);
    std::vector<std::int64_t> mesas;
    std::vector<std::string> tokens;
    for (int i = 0; i < TABLETS; ++i) {
        mesas.push_back(mesa("M" + std::to_string(i + 1), 8));
        // Even tablets get a waiter of their own and odd ones have none, so 16 of each kind work
        // at the same time.
        const auto dueno =
            i % 2 == 0 ? std::optional<std::int64_t>(mesero("Mesero " + std::to_string(i))) : std::nullopt;
        tokens.push_back(vincular(dueno));
    }

    const auto inicio = std::chrono::steady_clock::now();
    std::mutex lineas_mutex;
    // Filled by the tablet threads under lineas_mutex and read without it after the joins.
    std::vector<std::pair<std::int64_t, std::int64_t>> lineas_aceptadas; // (line, order)
    std::atomic<int> terminadas{0};
    std::vector<std::thread> tablets;
    for (int i = 0; i < TABLETS; ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        // Everything else is captured by reference and lives in the test body until the joins.
        tablets.emplace_back([&, i] {
            const std::string& token = tokens[i];
            for (int ronda = 0; ronda < RONDAS && std::chrono::steady_clock::now() - inicio < LIMITE;
                 ++ronda) {
                const auto abierta =
                    pedir("abrir", peticion_post("/comandas", Json{{"mesa_id", mesas[i]}}.dump(), token));
                if (abierta.estado != 200) {
                    // Leaves the remaining rounds but still reaches the increment of terminadas,
                    // without which the desk loop would not end.
                    break;
                }
                const std::int64_t comanda = abierta.json["id"];
                std::vector<std::int64_t> mias;
                for (int k = 0; k < 3; ++k) {
                    // The three turns ask for 1 Tacos, 2 Agua and 3 Tacos, as k % 2 gives 0, 1, 0.
                    // The first goes in with confirmar false, so the later confirmation has a line
                    // to send.
                    const Json cuerpo{{"comanda_id", comanda},
                                      {"producto_id", platillos[k % 2]},
                                      {"cantidad", k + 1},
                                      {"cuenta_num", 1},
                                      {"confirmar", k != 0}};
                    const auto r = pedir("agregar", peticion_post("/lineas", cuerpo.dump(), token));
                    if (r.estado == 200) {
                        mias.push_back(r.json["linea_id"]);
                        std::lock_guard<std::mutex> guarda(lineas_mutex);
                        lineas_aceptadas.emplace_back(r.json["linea_id"], comanda);
                    }
                }
                pedir("confirmar",
                      peticion_post("/comandas/confirmar", Json{{"comanda_id", comanda}}.dump(), token));
                pedir("mesas", peticion_get("/mesas", token));
                pedir("estacion", peticion_get("/estacion/0", token));
                pedir("mensajes", peticion_get("/mensajes", token));
                // Lines must be delivered before the bill is asked for, since a bill with
                // undelivered lines is refused.
                for (const auto linea : mias) {
                    pedir("entregar",
                          peticion_post("/lineas/estado",
                                        Json{{"linea_id", linea}, {"estado", "Entregado"}}.dump(), token));
                }
                pedir("cobro", peticion_post("/comandas/cobro",
                                             Json{{"comanda_id", comanda}, {"propina", 10}}.dump(), token));
                // The next round needs the table free again: the desk charges it.
                for (int espera = 0; espera < 400; ++espera) {
                    // Polls up to 400 times with 25 ms between tries, about 10 s plus the requests
                    // themselves. It reads the reply directly instead of through pedir, so a
                    // failed poll is tried again and not listed as a failure.
                    const auto c = leer_contestacion(
                        enviar_crudo(puerto(), peticion_get("/comandas/" + std::to_string(comanda), token)));
                    if (c.json.is_object() && c.json.value("estado", "") != "Abierta") {
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(25));
                }
            }
            // Reached after the wait for the last bill, so in a normal run the desk has charged
            // this tablet's bills before it sees the tablet as finished.
            ++terminadas;
        });
    }

    // The desk, on its own thread's connection meanwhile.
    int ventas_de_mostrador = 0;
    int cuentas_cobradas = 0;
    std::vector<std::string> fallas_de_caja;
    // Runs on the test's own thread, so counter sales compete with the tablets' writes until the
    // last tablet is done.
    while (terminadas < TABLETS) {
        try {
            RenglonCarrito r;
            r.nombre = "Dulce";
            r.variante_id = variante_mostrador;
            r.producto_id = mostrador;
            r.precio_unitario = 10;
            db().registrar_venta({r}, "Efectivo", std::string("Público en general"), 10.0);
            ++ventas_de_mostrador;
            for (const auto& pedido : db().listar_cobros_pedidos()) {
                const std::int64_t id = pedido.entero("id");
                // The tip asked for at the table is passed on to the charge. The bill is counted
                // after both calls return, so an exception in either one leaves it out of
                // cuentas_cobradas.
                db().cobrar_cuenta(id, "Efectivo", std::nullopt, std::nullopt, pedido.real("propina_pedida"));
                db().cancelar_cobro_pedido(id);
                ++cuentas_cobradas;
            }
        } catch (const ErrorDeRegla&) {
        } catch (const std::exception& e) {
            // A refusal by a business rule is passed over and the loop tries again on its next
            // pass, while any other exception, a lock error included, fails the test.
            fallas_de_caja.push_back(e.what());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The joins come before the checks because fallas, bloqueos and lineas_aceptadas are read
    // below without their locks.
    for (auto& t : tablets) {
        t.join();
    }

    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(60));
    EXPECT_EQ(bloqueos, 0);
    // The text after the check is evaluated only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(fallas.empty()) << fallas.size() << " fallas; la primera: " << fallas.front();
    EXPECT_TRUE(fallas_de_caja.empty()) << fallas_de_caja.front();
    EXPECT_EQ(lineas_aceptadas.size(), static_cast<std::size_t>(TABLETS * RONDAS * 3));
    for (const auto& [linea, comanda] : lineas_aceptadas) {
        ASSERT_EQ(valor("SELECT COUNT(*) FROM comanda_lineas WHERE id = " + std::to_string(linea) +
                        " AND comanda_id = " + std::to_string(comanda)),
                  "1");
    }
    // Together with the loop above, this rules out extra rows, such as one left behind by a
    // request that was not answered 200.
    EXPECT_EQ(contar("comanda_lineas"), static_cast<long long>(lineas_aceptadas.size()));
    // 32 x 3 = 96 bills, each charged once: a bill charged twice or missed changes the count.
    EXPECT_EQ(cuentas_cobradas, TABLETS * RONDAS);
    EXPECT_GT(ventas_de_mostrador, 0);
    // Counts the sales whose total is more than half a cent away from the sum of their lines.
    // COALESCE makes a sale without lines compare against 0 instead of NULL, which would slip
    // through.
    EXPECT_EQ(
        valor("SELECT COUNT(*) FROM ventas v WHERE abs(v.total - "
              "(SELECT COALESCE(SUM(subtotal), 0) FROM venta_detalle d WHERE d.venta_id = v.id)) > 0.005"),
        "0");
    // Every line must have ended up in a sale, so no charge left part of an order behind.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM comanda_lineas WHERE venta_id IS NULL"), "0");
}

} // namespace
} // namespace velmora::pruebas
