// The floor under load: a station's queue (tablets and station screens poll it) and the
// desk's open-add-confirm round.
#include "generador.h"

#include "datos/database.h"

#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

using velmora::Database;

// A floor with 60 open orders holding 300 kitchen lines still to serve.
struct PisoLleno
{
    // Kept beside the connection so that a baseline can open the same file on a connection of its
    // own.
    std::string ruta;
    std::unique_ptr<Database> db;
    std::int64_t cocina = 0;
    std::int64_t tacos = 0;

    // Stores one dish in the Cocina area, then opens one order on each of 60 tables with five
    // lines apiece: 60 x 5 = 300 lines. Quantities run 1, 2, 1, 2, 1 and the last argument 1, 2,
    // 3, 1, 2, so the lines of an order are not all alike.
    PisoLleno()
    {
        ruta = velmora::bench::carpeta_temporal() + "/piso.db";
        db = std::make_unique<Database>(ruta);
        auto& c = db->conn();
        SQLite::Statement a(c, "SELECT id FROM areas WHERE nombre = 'Cocina'");
        a.executeStep();
        cocina = a.getColumn(0).getInt64();
        c.exec(
            "INSERT INTO productos (nombre, precio_venta, precio_costo, area_id) VALUES ('Tacos', 50, 20, " +
            std::to_string(cocina) + ")");
        // Read straight after the insert on the same connection; a later insert would replace this
        // id.
        tacos = c.getLastInsertRowid();
        for (int m = 1; m <= 60; ++m) {
            const auto mesa = db->agregar_mesa(std::to_string(m), std::nullopt, std::int64_t{4});
            const auto k = db->abrir_comanda(mesa).entero("id");
            for (int l = 0; l < 5; ++l) {
                db->agregar_linea(k, tacos, 1 + l % 2, std::nullopt, std::string("sin cebolla"), 1 + l % 3);
            }
        }
    }
};

// Built on the first call and shared by both queue benchmarks. Each fetches it before its loop, so
// filling the floor stays out of the measured time.
PisoLleno& piso()
{
    static PisoLleno p;
    return p;
}

// The desk's round adds orders and lines: a floor of its own, so the station's queue always
// holds the same 300 lines whatever ran before it.
PisoLleno& piso_para_capturar()
{
    static PisoLleno p;
    return p;
}

void BM_cola_de_estacion(benchmark::State& state)
{
    auto& p = piso();
    for (auto _ : state) {
        auto filas = p.db->lineas_de_area(p.cocina);
        benchmark::DoNotOptimize(filas.data());
        // Ties the time to the intended load: with any other number of rows the run is reported as
        // an error.
        if (filas.size() != 300) {
            state.SkipWithError("la cola no tiene 300 líneas");
        }
    }
}
BENCHMARK(BM_cola_de_estacion)->Unit(benchmark::kMicrosecond);

// The same rows from one bare query on a bare connection, every column read.
void BM_cola_de_estacion_base(benchmark::State& state)
{
    auto& p = piso();
    // A second connection to the file that p.db still holds open; 5000 is the busy timeout in
    // milliseconds.
    SQLite::Database c(p.ruta, SQLite::OPEN_READWRITE, 5000);
    for (auto _ : state) {
        // Prepared inside the loop, so each pass pays for compiling the SQL as well as running it.
        SQLite::Statement st(
            c, "SELECT l.id, l.comanda_id, l.producto_id, l.variante_id, l.area_id, l.cantidad, "
               "l.precio_unitario, "
               "l.costo_unitario, l.notas, l.estado, l.cuenta_num, l.pedida_en, l.lista_en, l.entregada_en, "
               "l.venta_id, p.nombre, v.presentacion, k.numero_orden, k.mesero, k.tipo, k.cliente, m.numero, "
               "a.nombre, coalesce(a.la_atienden_meseros, 0) FROM comanda_lineas l "
               "JOIN comandas k ON k.id = l.comanda_id LEFT JOIN productos p ON p.id = l.producto_id "
               "LEFT JOIN variantes v ON v.id = l.variante_id LEFT JOIN mesas m ON m.id = k.mesa_id "
               "LEFT JOIN areas a ON a.id = l.area_id WHERE l.area_id IN (?) "
               "AND l.estado IN (?, ?, ?) AND k.estado <> 'Cancelada' ORDER BY l.pedida_en, l.id");
        st.bind(1, p.cocina);
        st.bind(2, "Pedido");
        st.bind(3, "En preparación");
        st.bind(4, "Listo");
        std::vector<std::variant<std::monostate, std::int64_t, double, std::string>> valores;
        // 300 rows of 24 selected columns make 7200 cells, reserved at once so that growing the
        // vector does not weigh on the baseline.
        valores.reserve(300 * 24);
        while (st.executeStep()) {
            for (int i = 0; i < st.getColumnCount(); ++i) {
                const auto col = st.getColumn(i);
                // SQLite types each value, not each column, so the test is repeated per cell. A
                // NULL, such as the variant name of a line without a variant, falls through to the
                // empty monostate.
                if (col.isInteger()) {
                    valores.emplace_back(col.getInt64());
                } else if (col.isFloat()) {
                    valores.emplace_back(col.getDouble());
                } else if (col.isText()) {
                    valores.emplace_back(col.getString());
                } else {
                    valores.emplace_back();
                }
            }
        }
        benchmark::DoNotOptimize(valores.data());
    }
}
BENCHMARK(BM_cola_de_estacion_base)->Unit(benchmark::kMicrosecond);

// Open an order, add five lines as the desk captures them, confirm.
void BM_abrir_y_confirmar(benchmark::State& state)
{
    auto& p = piso_para_capturar();
    // Static because the library may call this function several times while it settles the
    // iteration count; the table is added once and reused.
    static const auto mesa = p.db->agregar_mesa("Banco", std::nullopt, std::int64_t{8});
    for (auto _ : state) {
        const auto k = p.db->abrir_comanda(mesa, std::string("Luis")).entero("id");
        for (int l = 0; l < 5; ++l) {
            // Lines enter as "Sin confirmar", the state that leaves work for the confirmar_comanda
            // call below.
            p.db->agregar_linea(k, p.tacos, 1, std::nullopt, std::nullopt, 1, std::nullopt, "Sin confirmar");
        }
        auto ids = p.db->confirmar_comanda(k, std::string("caja"));
        benchmark::DoNotOptimize(ids.data());
        // Charging the order is housekeeping outside the clock: the next round then opens its
        // order on a table whose previous one is already closed.
        state.PauseTiming();
        p.db->conn().exec("UPDATE comandas SET estado = 'Cobrada' WHERE id = " + std::to_string(k));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_abrir_y_confirmar)->Unit(benchmark::kMillisecond);

} // namespace
