// Opening the database at start: the schema check must cost next to nothing.
#include "generador.h"

#include "datos/database.h"

#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>

namespace {

void BM_abrir_base_de_datos(benchmark::State& state)
{
    const std::string& ruta = velmora::bench::base_de_un_anio();
    for (auto _ : state) {
        velmora::Database db(ruta);
        benchmark::DoNotOptimize(db.conexiones_listadas());
    }
}
BENCHMARK(BM_abrir_base_de_datos)->Unit(benchmark::kMillisecond);

// The bare open with the same pragmas, to see what the schema check adds.
void BM_abrir_base_de_datos_base(benchmark::State& state)
{
    const std::string& ruta = velmora::bench::base_de_un_anio();
    for (auto _ : state) {
        SQLite::Database db(ruta, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX,
                            5000);
        db.exec("PRAGMA foreign_keys = ON");
        db.exec("PRAGMA journal_mode = WAL");
        benchmark::DoNotOptimize(db.getHandle());
    }
}
BENCHMARK(BM_abrir_base_de_datos_base)->Unit(benchmark::kMillisecond);

} // namespace
