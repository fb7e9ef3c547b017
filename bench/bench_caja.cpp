// Money paths: recording a sale, the period summary over a year, the cash cut.
// Each target is read as a ratio against its bare baseline of the same run.
#include "generador.h"

#include "datos/database.h"
#include "datos/reloj.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using velmora::Database;
using velmora::RenglonCarrito;

// Bounds the loop that indexes porcentajes, which has five entries, so raising it means extending
// that array too, or the loop reads past its end.
constexpr int LINEAS = 5;

// A fresh store with 5 stock-counting dishes and 10 running promotions (a percentage on
// each dish and 5 day promotions over everything).
struct Mostrador
{
    std::unique_ptr<Database> db;
    std::vector<RenglonCarrito> carrito;
    // Kept so that the hand-written baseline can open its own connection to the same file.
    std::string ruta;
};

Mostrador preparar_mostrador()
{
    Mostrador m;
    m.ruta = velmora::bench::carpeta_temporal() + "/venta.db";
    m.db = std::make_unique<Database>(m.ruta);
    auto& c = m.db->conn();
    const int porcentajes[] = {10, 15, 20, 25, 30};
    for (int i = 0; i < LINEAS; ++i) {
        SQLite::Statement p(
            c, "INSERT INTO productos (nombre, categoria, precio_venta, precio_costo, controla_stock) "
               "VALUES (?, 'Comida', ?, ?, 1)");
        p.bind(1, "Platillo " + std::to_string(i));
        p.bind(2, 80.0 + i);
        p.bind(3, 30.0);
        p.exec();
        // Read straight after the dish is inserted, because the next insert on this connection
        // replaces the last row id; the presentation's id below is taken the same way for the cart
        // line.
        const std::int64_t pid = c.getLastInsertRowid();
        // Each sale takes 2 of every dish, so this stock lasts 50,000,000 sales and no run comes
        // near emptying it.
        SQLite::Statement v(c, "INSERT INTO variantes (producto_id, stock) VALUES (?, 100000000)");
        v.bind(1, pid);
        v.exec();
        const std::int64_t vid = c.getLastInsertRowid();
        SQLite::Statement promo(
            c, "INSERT INTO promociones (tipo, producto_id, nombre_producto, porcentaje, activo) "
               "VALUES ('PORCENTAJE_PRODUCTO', ?, ?, ?, 1)");
        promo.bind(1, pid);
        promo.bind(2, "Platillo " + std::to_string(i));
        promo.bind(3, porcentajes[i]);
        promo.exec();
        SQLite::Statement dia(c, "INSERT INTO promociones (tipo, porcentaje, alcance, activo) "
                                 "VALUES ('PORCENTAJE_DIA', ?, 'TODOS', 1)");
        // The day promotions cover every dish, so each cart line meets its own promotion and all
        // five of these. Dish 0, for example, has its own 10 % beside day promotions of 10, 15,
        // 20, 25 and 30 %.
        dia.bind(1, porcentajes[i]);
        dia.exec();
        RenglonCarrito r;
        r.cantidad = 2;
        r.nombre = "Platillo " + std::to_string(i);
        r.variante_id = vid;
        r.producto_id = pid;
        r.categoria = "Comida";
        // Prices run from 80 to 84, so two of each come to 2 x (80 + 81 + 82 + 83 + 84) = 820
        // before discounts. The 1000 handed over in the benchmarks covers that even with no
        // promotion applied.
        r.precio_unitario = 80.0 + i;
        r.costo_unitario = 30.0;
        m.carrito.push_back(r);
    }
    return m;
}

void BM_registrar_venta(benchmark::State& state)
{
    // The store is built before the loop, so its cost stays out of the timing. The sales pile up
    // in it, and later iterations write to a longer table than the first ones.
    auto m = preparar_mostrador();
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.db->registrar_venta(
            m.carrito, "Efectivo", std::string("Público en general"), 1000.0, std::string("caja")));
    }
}
BENCHMARK(BM_registrar_venta)->Unit(benchmark::kMicrosecond);

// The same rows written by hand on a bare connection with the same pragmas: one sale, its
// five lines and five stock updates in one transaction.
void BM_registrar_venta_base(benchmark::State& state)
{
    // The store supplies real product and presentation ids for the rows written below. Its own
    // connection stays open but idle while the bare one writes to the same file.
    auto m = preparar_mostrador();
    SQLite::Database c(m.ruta, SQLite::OPEN_READWRITE | SQLite::OPEN_FULLMUTEX, 5000);
    // SQLite keeps foreign-key enforcement per connection, so a bare connection has to ask for it;
    // WAL mode, by contrast, is stored in the database file.
    c.exec("PRAGMA foreign_keys = ON");
    c.exec("PRAGMA journal_mode = WAL");
    for (auto _ : state) {
        // IMMEDIATE takes the write lock at the start instead of at the first insert. Leaving the
        // scope without the commit would roll the whole sale back.
        SQLite::Transaction tx(c, SQLite::TransactionBehavior::IMMEDIATE);
        // Prepared anew for each sale, so compiling the SQL is part of the baseline. The fixed
        // figures agree with each other: 820 less 120 of discount is 700, ten units at 30 cost
        // 300, and 1000 received gives 300 back.
        SQLite::Statement venta(
            c, "INSERT INTO ventas (fecha, total, costo_total, metodo_pago, cliente, cliente_id, "
               "recibido, cambio, empleado_usuario, descuento_porcentaje, descuento_monto, "
               "saldo_pendiente) VALUES (?, 700, 300, 'Efectivo', 'Público en general', NULL, "
               "1000, 300, 'caja', 0, 120, 0)");
        venta.bind(1, velmora::reloj::ahora_texto());
        venta.exec();
        // Has to be read before the line inserts, each of which replaces the last row id.
        const std::int64_t id = c.getLastInsertRowid();
        SQLite::Statement linea(
            c, "INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, variante_desc, "
               "cantidad, precio_unitario, costo_unitario, subtotal) VALUES (?, ?, ?, NULL, 2, ?, "
               "30, ?)");
        SQLite::Statement stock(c, "UPDATE variantes SET stock = stock - 2 WHERE id = ?");
        for (const auto& r : m.carrito) {
            linea.bind(1, id);
            linea.bind(2, *r.variante_id);
            linea.bind(3, r.nombre);
            linea.bind(4, r.precio_unitario);
            linea.bind(5, r.precio_unitario * 1.4);
            linea.exec();
            // A stepped statement must be reset before it can be bound and run again; this lets
            // one compiled statement serve all five lines.
            linea.reset();
            stock.bind(1, *r.variante_id);
            stock.exec();
            stock.reset();
        }
        tx.commit();
    }
}
BENCHMARK(BM_registrar_venta_base)->Unit(benchmark::kMicrosecond);

// 32 threads of one process, each on its own connection (as tablet request threads are),
// recording the same number of sales as the single-thread run beside it. The counters give
// the slowest single call, which is what a cashier would feel.
constexpr int VENTAS_POR_RONDA = 640;

// Each iteration records 640 sales however many threads share them: 32 threads take 20 each, one
// thread takes all 640. The division is whole-number, so hilos has to divide 640 or fewer sales
// would be made than SetItemsProcessed reports. Starting and joining the threads is inside the
// timing for both.
void grabar_ventas(benchmark::State& state, int hilos)
{
    auto m = preparar_mostrador();
    double peor_ms = 0;
    for (auto _ : state) {
        std::vector<std::thread> trabajadores;
        // One slot per thread, sized before any thread starts, so the threads write without a lock
        // and the vector never moves under them.
        std::vector<double> peores(static_cast<std::size_t>(hilos), 0.0);
        for (int h = 0; h < hilos; ++h) {
            // h is captured by value because the loop goes on changing it. The rest is captured by
            // reference and outlives the threads, which are joined before the iteration ends.
            trabajadores.emplace_back([&, h] {
                for (int i = 0; i < VENTAS_POR_RONDA / hilos; ++i) {
                    // Timed around the whole call, so any wait for another thread's write counts
                    // towards the slowest sale.
                    const auto inicio = std::chrono::steady_clock::now();
                    m.db->registrar_venta(m.carrito, "Efectivo", std::string("Público en general"), 1000.0,
                                          std::string("caja"));
                    const std::chrono::duration<double, std::milli> t =
                        std::chrono::steady_clock::now() - inicio;
                    peores[static_cast<std::size_t>(h)] =
                        std::max(peores[static_cast<std::size_t>(h)], t.count());
                }
                // Has to run on the worker itself, since it closes the connection belonging to the
                // calling thread.
                m.db->cerrar_conexion_del_hilo();
            });
        }
        // The joins come before peores is read; they are what makes each thread's last write
        // visible here.
        for (auto& t : trabajadores) {
            t.join();
        }
        for (double p : peores) {
            peor_ms = std::max(peor_ms, p);
        }
    }
    state.counters["llamada_mas_lenta_ms"] = peor_ms;
    state.SetItemsProcessed(state.iterations() * VENTAS_POR_RONDA);
}

void BM_registrar_venta_32_hilos(benchmark::State& state) { grabar_ventas(state, 32); }
// The benchmark's own thread spends the round blocked in join, so its processor time would say
// little; wall-clock time is used for both thread counts.
BENCHMARK(BM_registrar_venta_32_hilos)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_registrar_venta_32_hilos_base(benchmark::State& state) { grabar_ventas(state, 1); }
BENCHMARK(BM_registrar_venta_32_hilos_base)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_resumen_periodo(benchmark::State& state)
{
    Database db(velmora::bench::base_de_un_anio());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            db.resumen_periodo(std::string("2025-01-01"), std::string("2025-12-31")).ingresos);
    }
}
BENCHMARK(BM_resumen_periodo)->Unit(benchmark::kMillisecond);

// The one aggregate query over the year's sales.
void BM_resumen_periodo_base(benchmark::State& state)
{
    SQLite::Database c(velmora::bench::base_de_un_anio(), SQLite::OPEN_READWRITE | SQLite::OPEN_FULLMUTEX,
                       5000);
    c.exec("PRAGMA foreign_keys = ON");
    c.exec("PRAGMA journal_mode = WAL");
    for (auto _ : state) {
        // The upper bound is the day after the last one, excluded: '2025-12-31' becomes
        // '2026-01-01', so sales at any hour of 31 December count. COALESCE turns the NULL sum of
        // an empty period into 0.
        SQLite::Statement st(c, "SELECT COALESCE(SUM(total), 0), COALESCE(SUM(costo_total), 0), COUNT(*) "
                                "FROM ventas WHERE fecha >= date(?) AND fecha < date(?, '+1 day')");
        st.bind(1, "2025-01-01");
        st.bind(2, "2025-12-31");
        st.executeStep();
        benchmark::DoNotOptimize(st.getColumn(0).getDouble());
    }
}
BENCHMARK(BM_resumen_periodo_base)->Unit(benchmark::kMillisecond);

// The cut of an open shift that holds 500 sales.
void BM_calcular_corte_caja(benchmark::State& state)
{
    Database db(velmora::bench::carpeta_temporal() + "/corte.db");
    // The shift is opened before the sales are stamped with the current time, so that they fall
    // inside it.
    const auto turno = db.abrir_turno(std::string("caja"), 500.0);
    {
        auto& c = db.conn();
        // One transaction for all 500 rows instead of a commit per row. The enclosing block ends
        // the statement and the transaction before the cash movements are written through db.
        SQLite::Transaction tx(c);
        SQLite::Statement st(c, "INSERT INTO ventas (fecha, total, costo_total, metodo_pago, propina) "
                                "VALUES (?, 150, 60, ?, 10)");
        const char* metodos[] = {"Efectivo", "Tarjeta", "Transferencia"};
        const std::string ahora = velmora::reloj::ahora_texto();
        for (int i = 0; i < 500; ++i) {
            st.bind(1, ahora);
            // Cycling by i % 3 gives 167 cash sales, 167 by card and 166 by transfer.
            st.bind(2, metodos[i % 3]);
            st.exec();
            st.reset();
        }
        tx.commit();
    }
    for (int i = 0; i < 20; ++i) {
        // Even turns put money in and odd ones take it out: ten of each at 25, so 250 enters, 250
        // leaves and the movements cancel out.
        db.registrar_movimiento_caja(i % 2 ? "SALIDA" : "ENTRADA", 25.0, std::string("cambio"),
                                     std::string("caja"));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.calcular_corte_caja(turno).monto_esperado);
    }
}
BENCHMARK(BM_calcular_corte_caja)->Unit(benchmark::kMicrosecond);

} // namespace
