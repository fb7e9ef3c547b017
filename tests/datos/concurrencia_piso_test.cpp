// The desk and the tablets at once: request threads on their own connections open orders
// on the same tables, add, confirm and deliver lines and send bills, while the interface
// thread joins and separates those tables. No rule may break and no call may fail on a lock.
#include "piso_prueba.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

using namespace velmora;
using velmora::pruebas::PisoTest;

namespace {

constexpr int HILOS = 8;
constexpr int VUELTAS = 25;

class ConcurrenciaPiso : public PisoTest
{
  protected:
    // Failures that are not refusals of a rule: these must never happen.
    void anotar_falla(const std::string& donde, const std::exception& e)
    {
        std::lock_guard lock(m_candado);
        std::string codigo;
        if (const auto* almacen = dynamic_cast<const ErrorDelAlmacen*>(&e)) {
            codigo = " (" + std::to_string(almacen->codigo_extendido()) + ")";
        }
        m_fallas.push_back(donde + ": " + e.what() + codigo);
    }

    template <class F> void intentar(const std::string& donde, F&& f)
    {
        const auto inicio = std::chrono::steady_clock::now();
        try {
            f();
        } catch (const ErrorDeRegla&) {
            // A refusal is an answer: another thread got there first.
        } catch (const std::exception& e) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - inicio);
            anotar_falla(donde + " tras " + std::to_string(ms.count()) + " ms", e);
        }
    }

    // An open order must never sit on a table joined to another, at any moment.
    void revisar_que_no_este_en_una_unida()
    {
        intentar("revision", [&] {
            SQLite::Statement st(db().conn(),
                                 "SELECT COUNT(*) FROM comandas k JOIN mesas m ON m.id = k.mesa_id "
                                 "WHERE k.estado = 'Abierta' AND m.unida_a IS NOT NULL");
            st.executeStep();
            if (st.getColumn(0).getInt64() != 0) {
                ++m_en_unidas;
            }
        });
    }

    std::atomic<int> m_en_unidas{0};
    std::mutex m_candado;
    std::vector<std::string> m_fallas;
    std::vector<std::int64_t> m_confirmadas;
};

} // namespace

TEST_F(ConcurrenciaPiso, NingunaReglaSeRompe)
{
    const auto cocina = area("Cocina");
    const auto tacos = producto("Tacos", 50, 20, cocina);
    std::vector<std::int64_t> mesas;
    for (int i = 1; i <= 4; ++i) {
        mesas.push_back(mesa(std::to_string(i), 4));
    }

    std::atomic<int> vivos{HILOS};
    std::vector<std::thread> hilos;
    for (int h = 0; h < HILOS; ++h) {
        hilos.emplace_back([&, h] {
            for (int i = 0; i < VUELTAS; ++i) {
                const auto mesa_id = mesas[static_cast<std::size_t>((h + i) % mesas.size())];
                intentar("pedido", [&] {
                    const auto k = db().abrir_comanda(mesa_id, std::string("Tablet"));
                    const auto id = k.entero("id");
                    revisar_que_no_este_en_una_unida();
                    db().agregar_linea(id, tacos, 1, std::nullopt, std::nullopt, 1, std::nullopt,
                                       "Sin confirmar");
                    db().agregar_linea(id, tacos, 2, std::nullopt, std::nullopt, 2, std::nullopt,
                                       "Sin confirmar");
                    const auto ids = db().confirmar_comanda(id, std::string("tablet"));
                    {
                        std::lock_guard lock(m_candado);
                        m_confirmadas.insert(m_confirmadas.end(), ids.begin(), ids.end());
                    }
                    for (const auto linea : ids) {
                        db().cambiar_estado_linea(linea, "Entregado");
                    }
                    intentar("cobro",
                             [&] { db().pedir_cobro(id, std::nullopt, Valor{10.0}, std::string("tablet")); });
                    if (i % 3 == 0) {
                        db().cancelar_cobro_pedido(id);
                    } else {
                        // What charging the account does to an order whose lines are all paid.
                        auto& c = db().conn();
                        Transaccion tx(c);
                        c.exec("UPDATE comanda_lineas SET estado = 'Cancelada' WHERE comanda_id = " +
                               std::to_string(id) + " AND estado <> 'Entregado'");
                        c.exec("UPDATE comandas SET estado = 'Cobrada', cerrada_en = '2026-03-14 14:00:00' "
                               "WHERE id = " +
                               std::to_string(id) + " AND estado = 'Abierta'");
                        tx.commit();
                    }
                });
                intentar("lectura", [&] {
                    db().listar_comandas_abiertas();
                    db().reservaciones_que_bloquean();
                    db().lineas_de_areas({cocina});
                });
                // A request thread gives its connection up when its request ends; the next
                // request of a tablet comes a moment later, so a writer waiting on the busy
                // timeout gets its turn even on a loaded machine.
                db().cerrar_conexion_del_hilo();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            --vivos;
        });
    }

    // The desk works at a person's pace: a round of joining and separating, then a breath.
    int juntadas = 0;
    for (int vuelta = 0; vivos > 0 && vuelta < 1000; ++vuelta) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto a = mesas[static_cast<std::size_t>(vuelta % 2 * 2)];
        const auto b = mesas[static_cast<std::size_t>(vuelta % 2 * 2 + 1)];
        intentar("juntar", [&] {
            db().juntar_mesas(a, b, std::string("caja"));
            ++juntadas;
        });
        intentar("separar", [&] { db().separar_mesas(a, std::string("caja")); });
        intentar("grupo", [&] { db().capacidad_del_grupo(b); });
        revisar_que_no_este_en_una_unida();
    }
    for (auto& t : hilos) {
        t.join();
    }

    EXPECT_TRUE(m_fallas.empty()) << m_fallas.front();
    EXPECT_EQ(valor("SELECT COUNT(*) FROM (SELECT mesa_id FROM comandas WHERE estado = 'Abierta' "
                    "AND mesa_id IS NOT NULL GROUP BY mesa_id HAVING COUNT(*) > 1)"),
              "0");
    EXPECT_EQ(m_en_unidas.load(), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM comandas k JOIN mesas m ON m.id = k.mesa_id "
                    "WHERE k.estado = 'Abierta' AND m.unida_a IS NOT NULL"),
              "0");
    // Every line was sent once: no id came back from two confirmations.
    std::set<std::int64_t> unicas(m_confirmadas.begin(), m_confirmadas.end());
    EXPECT_EQ(unicas.size(), m_confirmadas.size());
    // Every line that reached a station was sent by exactly one confirmation (charging
    // cancels the lines still waiting, so those were never sent).
    SQLite::Statement enviadas(db().conn(), "SELECT id FROM comanda_lineas WHERE estado <> 'Cancelada'");
    while (enviadas.executeStep()) {
        EXPECT_EQ(unicas.count(enviadas.getColumn(0).getInt64()), 1u);
    }
    EXPECT_LE(static_cast<long long>(unicas.size()), contar("comanda_lineas"));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM comanda_lineas WHERE estado = 'Sin confirmar'"), "0");
    EXPECT_EQ(valor("SELECT COALESCE(SUM(CAST(detalle AS INTEGER)), 0) FROM auditoria "
                    "WHERE accion = 'Confirmar orden'"),
              std::to_string(m_confirmadas.size()));
    // The numbers of the day are unique and without gaps.
    EXPECT_EQ(valor("SELECT MAX(numero_orden) = COUNT(*) FROM comandas"), "1");
    RecordProperty("juntadas", juntadas);
}

namespace {

// Runs f on HILOS threads released together, each closing its connection at the end.
template <class F> void a_la_vez(Database& db, F&& f)
{
    std::atomic<bool> salida{false};
    std::vector<std::thread> hilos;
    for (int h = 0; h < HILOS; ++h) {
        hilos.emplace_back([&, h] {
            while (!salida) {
                std::this_thread::yield();
            }
            f(h);
            db.cerrar_conexion_del_hilo();
        });
    }
    salida = true;
    for (auto& t : hilos) {
        t.join();
    }
}

} // namespace

TEST_F(ConcurrenciaPiso, DosConfirmacionesALaVezNoMandanUnPlatilloDosVeces)
{
    const auto tacos = producto("Tacos", 50, 20, area("Cocina"));
    const auto k = db().abrir_comanda(mesa("1")).entero("id");
    for (int i = 0; i < 20; ++i) {
        db().agregar_linea(k, tacos, 1, std::nullopt, std::nullopt, 1, std::nullopt, "Sin confirmar");
    }
    std::vector<std::vector<std::int64_t>> mandadas(HILOS);
    a_la_vez(db(), [&](int h) {
        intentar("confirmar", [&] { mandadas[static_cast<std::size_t>(h)] = db().confirmar_comanda(k); });
    });
    EXPECT_TRUE(m_fallas.empty()) << m_fallas.front();
    std::vector<std::int64_t> todas;
    int con_algo = 0;
    for (const auto& ids : mandadas) {
        con_algo += ids.empty() ? 0 : 1;
        todas.insert(todas.end(), ids.begin(), ids.end());
    }
    EXPECT_EQ(con_algo, 1);
    EXPECT_EQ(todas.size(), 20u);
    EXPECT_EQ(auditorias("Confirmar orden"), 1);
}

TEST_F(ConcurrenciaPiso, LaCuentaSeMandaALaCajaUnaSolaVez)
{
    const auto tacos = producto("Tacos", 50, 20, area("Cocina"));
    const auto k = db().abrir_comanda(mesa("1")).entero("id");
    db().cambiar_estado_linea(db().agregar_linea(k, tacos, 1), "Entregado");
    std::atomic<int> aceptadas{0};
    std::atomic<int> ya_esperando{0};
    a_la_vez(db(), [&](int h) {
        try {
            db().pedir_cobro(k, std::nullopt, Valor{static_cast<double>(h)});
            ++aceptadas;
        } catch (const ErrorDeRegla& e) {
            if (std::string(e.what()) == "Esa cuenta ya está esperando en la caja.") {
                ++ya_esperando;
            }
        } catch (const std::exception& e) {
            anotar_falla("cobro", e);
        }
    });
    EXPECT_TRUE(m_fallas.empty()) << m_fallas.front();
    EXPECT_EQ(aceptadas.load(), 1);
    EXPECT_EQ(ya_esperando.load(), HILOS - 1);
    EXPECT_EQ(auditorias("PEDIR_COBRO"), 1);
}

TEST_F(ConcurrenciaPiso, OchoTabletsAbrenLaMismaMesaYTodasRecibenLaMisma)
{
    const auto m = mesa("1");
    std::vector<std::int64_t> ids(HILOS, 0);
    a_la_vez(db(), [&](int h) {
        intentar("abrir", [&] { ids[static_cast<std::size_t>(h)] = db().abrir_comanda(m).entero("id"); });
    });
    EXPECT_TRUE(m_fallas.empty()) << m_fallas.front();
    EXPECT_EQ(contar("comandas"), 1);
    EXPECT_TRUE(
        std::all_of(ids.begin(), ids.end(), [&](std::int64_t id) { return id == ids.front() && id > 0; }));
}

TEST_F(ConcurrenciaPiso, UnaMesaQueSeJuntaMientrasSeAbreNoQuedaConLaCuenta)
{
    const auto a = mesa("1");
    const auto b = mesa("2");
    int en_miembro = 0;
    int juntadas = 0;
    for (int vuelta = 0; vuelta < 100; ++vuelta) {
        // The desk joins 2 to 1 while the tablets open 2: the order ends on the group's
        // principal, or the join is refused because 2 already has one.
        std::atomic<bool> junto{false};
        a_la_vez(db(), [&](int h) {
            if (h == 0) {
                intentar("juntar", [&] {
                    db().juntar_mesas(a, b);
                    junto = true;
                });
            } else {
                intentar("abrir", [&] { db().abrir_comanda(b, std::string("Tablet")); });
            }
        });
        juntadas += junto ? 1 : 0;
        en_miembro += std::stoi(valor("SELECT COUNT(*) FROM comandas k JOIN mesas m ON m.id = k.mesa_id "
                                      "WHERE k.estado = 'Abierta' AND m.unida_a IS NOT NULL"));
        db().conn().exec("UPDATE comandas SET estado = 'Cancelada' WHERE estado = 'Abierta'");
        db().conn().exec("UPDATE mesas SET unida_a = NULL");
    }
    EXPECT_TRUE(m_fallas.empty()) << m_fallas.front();
    EXPECT_EQ(en_miembro, 0);
    RecordProperty("juntadas", juntadas);
}

TEST_F(ConcurrenciaPiso, UnGrupoQueSeSeparaMientrasSeAbreNoDejaMasComensalesQueLugares)
{
    const auto a = mesa("1", 4);
    const auto b = mesa("2", 4);
    int de_mas = 0;
    for (int vuelta = 0; vuelta < 100; ++vuelta) {
        // Together they seat 6, table 2 alone 4: six diners fit only while the group stands.
        db().conn().exec("UPDATE mesas SET unida_a = " + std::to_string(a) +
                         " WHERE id = " + std::to_string(b));
        a_la_vez(db(), [&](int h) {
            if (h == 0) {
                intentar("separar", [&] { db().separar_mesas(a); });
            } else {
                intentar("abrir", [&] { db().abrir_comanda(b, std::string("Tablet"), std::nullopt, 6.0); });
            }
        });
        SQLite::Statement st(db().conn(),
                             "SELECT mesa_id, comensales FROM comandas WHERE estado = 'Abierta'");
        while (st.executeStep()) {
            if (st.getColumn(1).getInt64() > db().capacidad_del_grupo(st.getColumn(0).getInt64())) {
                ++de_mas;
            }
        }
        st.reset();
        db().conn().exec("UPDATE comandas SET estado = 'Cancelada' WHERE estado = 'Abierta'");
        db().conn().exec("UPDATE mesas SET unida_a = NULL");
    }
    EXPECT_TRUE(m_fallas.empty()) << m_fallas.front();
    EXPECT_EQ(de_mas, 0);
}

TEST_F(ConcurrenciaPiso, UnaMesaQueSeJuntaAUnaApartadaMientrasSeAbreNoQuedaConLaCuenta)
{
    const auto a = mesa("1");
    const auto apartada = mesa("2");
    db().agregar_reservacion("Familia López", "2026-03-14 14:00", {apartada}, std::int64_t{6});
    int en_apartada = 0;
    for (int vuelta = 0; vuelta < 100; ++vuelta) {
        // The desk joins 1 to the held table 2 while the tablets open 1: either the join
        // comes first and 1 is held too, or 1 has its order and the join is refused.
        a_la_vez(db(), [&](int h) {
            if (h == 0) {
                intentar("juntar", [&] { db().juntar_mesas(apartada, a); });
            } else {
                intentar("abrir", [&] { db().abrir_comanda(a, std::string("Tablet")); });
            }
        });
        en_apartada +=
            std::stoi(valor("SELECT COUNT(*) FROM comandas WHERE estado = 'Abierta' AND mesa_id = " +
                            std::to_string(apartada)));
        db().conn().exec("UPDATE comandas SET estado = 'Cancelada' WHERE estado = 'Abierta'");
        db().conn().exec("UPDATE mesas SET unida_a = NULL");
    }
    EXPECT_TRUE(m_fallas.empty()) << m_fallas.front();
    EXPECT_EQ(en_apartada, 0);
}
