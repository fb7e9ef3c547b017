// The menu import of a large file against bare inserts, and a backup of a year of business.
#include "generador.h"

#include "datos/database.h"
#include "datos/respaldos_bd.h"
#include "datos/rutas.h"

#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using velmora::RenglonImportado;

// Times a 20000-row menu import through Database::importar_menu, the same rows written with two
// prepared inserts, and a backup of the year-long database. The import and its baseline share one
// generated list, and each iteration opens its own Database with the clock stopped. Both report
// items over RENGLONES, so their rates compare directly.
constexpr int RENGLONES = 20000;

// Built on the first call, which falls before the timed loop, and then kept, so building the rows
// is not measured.
const std::vector<RenglonImportado>& menu_grande()
{
    static const std::vector<RenglonImportado> filas = [] {
        std::vector<RenglonImportado> r;
        r.reserve(RENGLONES);
        for (int i = 0; i < RENGLONES; ++i) {
            RenglonImportado f;
            f.renglon = i + 2;
            // Consecutive rows pair up as one product: i = 6 and i = 7 both give "Platillo 3", as
            // Chico and Grande, so 20000 rows hold 10000 names.
            f.nombre = "Platillo " + std::to_string(i / 2);
            f.presentacion = i % 2 ? "Grande" : "Chico";
            f.codigo = "M-" + std::to_string(i);
            f.categoria = "Categoría " + std::to_string(i % 13);
            f.area = i % 3 ? "Cocina" : "Bar";
            f.descripcion = "Descripción del platillo";
            // Sale prices run from 80.5 to 129.5 and costs from 30.25 to 49.25, so rounding to
            // whole units has an effect.
            f.precio_venta = 80.5 + i % 50;
            f.precio_costo = 30.25 + i % 20;
            r.push_back(std::move(f));
        }
        return r;
    }();
    return filas;
}

std::unique_ptr<velmora::Database> base_nueva()
{
    return std::make_unique<velmora::Database>(velmora::bench::carpeta_temporal() + "/menu.db");
}

void BM_importar_menu(benchmark::State& state)
{
    const auto& filas = menu_grande();
    for (auto _ : state) {
        state.PauseTiming();
        auto db = base_nueva();
        state.ResumeTiming();
        auto r = db->importar_menu(filas, std::string("admin"));
        benchmark::DoNotOptimize(r.creados);
        state.PauseTiming();
        // Closed here while the clock is stopped; left to the end of the scope, the close would be
        // timed.
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * RENGLONES);
}
BENCHMARK(BM_importar_menu)->Unit(benchmark::kMillisecond);

// The same products and presentations written with bare prepared statements in one transaction.
void BM_importar_menu_base(benchmark::State& state)
{
    const auto& filas = menu_grande();
    for (auto _ : state) {
        state.PauseTiming();
        auto db = base_nueva();
        state.ResumeTiming();
        {
            // The inner block destroys the statements and the transaction before db is reset,
            // since they use its connection.
            auto& c = db->conn();
            velmora::Transaccion tx(c);
            SQLite::Statement p(
                c, "INSERT INTO productos (nombre, descripcion, categoria, tipo_producto, precio_costo, "
                   "precio_venta, proveedor, activo, es_ejemplo, area_id, controla_stock, alerta_stock) "
                   "VALUES (?, ?, ?, '', ?, ?, '', 1, 0, 1, 0, 0)");
            SQLite::Statement v(
                c, "INSERT INTO variantes (producto_id, presentacion, codigo, stock, stock_minimo, "
                   "precio_venta, precio_costo, activo, es_ejemplo) VALUES (?, ?, ?, 0, 0, ?, ?, 1, 0)");
            std::int64_t producto = 0;
            for (std::size_t i = 0; i < filas.size(); ++i) {
                const auto& f = filas[i];
                // An even row opens a new product and the odd one after it reuses the id. That id
                // must be read before the variant insert, which changes the last rowid.
                if (i % 2 == 0) {
                    p.bind(1, f.nombre);
                    p.bind(2, f.descripcion);
                    p.bind(3, f.categoria);
                    // Rounds halves up to whole units: 30.25 becomes 30, and a sale price of 80.5
                    // becomes 81.
                    p.bind(4, std::floor(f.precio_costo + 0.5));
                    p.bind(5, std::floor(f.precio_venta + 0.5));
                    p.exec();
                    p.reset();
                    producto = c.getLastInsertRowid();
                }
                v.bind(1, producto);
                v.bind(2, f.presentacion);
                v.bind(3, f.codigo);
                v.bind(4, std::floor(f.precio_venta + 0.5));
                v.bind(5, std::floor(f.precio_costo + 0.5));
                v.exec();
                v.reset();
            }
            tx.commit();
        }
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * RENGLONES);
}
BENCHMARK(BM_importar_menu_base)->Unit(benchmark::kMillisecond);

void BM_crear_respaldo(benchmark::State& state)
{
    velmora::Database db(velmora::bench::base_de_un_anio());
    // The base directory outlives this function, so it is set back to an empty value after the
    // loop.
    velmora::rutas::fijar_base_dir(velmora::bench::carpeta_temporal());
    for (auto _ : state) {
        auto ruta = velmora::respaldos_bd::crear_respaldo(db);
        benchmark::DoNotOptimize(ruta);
    }
    velmora::rutas::fijar_base_dir({});
}
BENCHMARK(BM_crear_respaldo)->Unit(benchmark::kMillisecond);

} // namespace
