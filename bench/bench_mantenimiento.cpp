// Database maintenance on a year of business, each beside the bare work it cannot avoid, and
// the update check's start, which must cost no more than starting a thread.
#include "generador.h"

#include "datos/database.h"
#include "datos/rutas.h"
#include "qt_ui/kit/trabajo_qt.h"
#include "qt_ui/ventana/actualizacion_qt.h"
#include "qt_ui/ventana/mantenimiento_qt.h"

#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The kernel's peak of resident memory starts again from the present (Linux 4.0 and later);
// false where it cannot, and the peak is then read as the resident size afterwards.
bool reiniciar_pico()
{
    std::ofstream clear_refs("/proc/self/clear_refs");
    clear_refs << "5";
    clear_refs.flush();
    return static_cast<bool>(clear_refs);
}

long pico_kb()
{
    const long pico = velmora::bench::campo_de_estado_kb("VmHWM:");
    return pico > 0 ? pico : velmora::bench::memoria_residente_kb();
}

// "Exportar BD…": the store's checked online copy of the open database.
void BM_exportar_bd(benchmark::State& state)
{
    velmora::Database db(velmora::bench::base_de_un_anio());
    const fs::path destino = fs::path(velmora::bench::carpeta_temporal()) / "exportada.db";
    for (auto _ : state) {
        db.respaldar_a(destino);
    }
}
BENCHMARK(BM_exportar_bd)->Unit(benchmark::kMillisecond);

// The bare online backup in one step into a new file, written without a journal and put on the
// disk once: the durable copy the store's checked one cannot do without. The previous copy goes
// inside the timing, as the store's rename over it frees it there.
void BM_exportar_bd_base(benchmark::State& state)
{
    SQLite::Database origen(velmora::bench::base_de_un_anio(), SQLite::OPEN_READONLY);
    const fs::path destino = fs::path(velmora::bench::carpeta_temporal()) / "bare.db";
    for (auto _ : state) {
        std::error_code ec;
        fs::remove(destino, ec);
        {
            SQLite::Database copia(destino.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            copia.exec("PRAGMA journal_mode = OFF");
            copia.exec("PRAGMA synchronous = OFF");
            sqlite3_backup* b = sqlite3_backup_init(copia.getHandle(), "main", origen.getHandle(), "main");
            sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
        }
        const int fd = ::open(destino.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            state.SkipWithError("no se pudo asentar la copia");
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
}
BENCHMARK(BM_exportar_bd_base)->Unit(benchmark::kMillisecond);

struct Escena
{
    fs::path carpeta;
    fs::path abierta;
    fs::path elegida;
};

Escena escena()
{
    Escena e;
    e.carpeta = fs::path(velmora::bench::carpeta_temporal());
    e.abierta = e.carpeta / "restaurante.db";
    e.elegida = e.carpeta / "elegida.db";
    fs::copy_file(velmora::bench::base_de_un_anio(), e.elegida, fs::copy_options::overwrite_existing);
    velmora::rutas::fijar_base_dir(e.carpeta);
    return e;
}

// "Importar BD…" after the questions: copy beside, safety copy, close, one rename.
void BM_importar_bd(benchmark::State& state)
{
    const Escena e = escena();
    long crecimiento = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(velmora::bench::base_de_un_anio(), e.abierta, fs::copy_options::overwrite_existing);
        auto db = std::make_unique<velmora::Database>(e.abierta.string());
        const bool con_pico = reiniciar_pico();
        const long antes = velmora::bench::memoria_residente_kb();
        state.ResumeTiming();
        const auto r = velmora::mantenimiento_qt::reemplazar_con(*db, e.elegida);
        state.PauseTiming();
        // The highest point during the import, not what is left after it.
        crecimiento =
            std::max(crecimiento, (con_pico ? pico_kb() : velmora::bench::memoria_residente_kb()) - antes);
        if (r.fallo != velmora::mantenimiento_qt::ResultadoImportacion::Fallo::ninguno) {
            state.SkipWithError(r.detalle.c_str());
        }
        db.reset();
        fs::remove(r.previo);
        state.ResumeTiming();
    }
    state.counters["crecimiento_residente_MB"] = static_cast<double>(crecimiento) / 1024.0;
    velmora::rutas::fijar_base_dir({});
}
BENCHMARK(BM_importar_bd)->Unit(benchmark::kMillisecond)->Iterations(10);

// The bare work: the two files copied byte for byte and one rename.
void BM_importar_bd_base(benchmark::State& state)
{
    const Escena e = escena();
    fs::copy_file(velmora::bench::base_de_un_anio(), e.abierta, fs::copy_options::overwrite_existing);
    for (auto _ : state) {
        fs::copy_file(e.elegida, e.abierta.string() + ".importando", fs::copy_options::overwrite_existing);
        fs::copy_file(e.abierta, e.carpeta / "previo.db", fs::copy_options::overwrite_existing);
        fs::rename(e.abierta.string() + ".importando", e.abierta);
    }
    velmora::rutas::fijar_base_dir({});
}
BENCHMARK(BM_importar_bd_base)->Unit(benchmark::kMillisecond)->Iterations(10);

// A query that blocks until the benchmark ends: buscar must return without waiting for it.
struct Bloqueo
{
    std::mutex m;
    std::condition_variable cv;
    bool suelto = false;
};

void BM_buscar(benchmark::State& state)
{
    auto bloqueo = std::make_shared<Bloqueo>();
    velmora::actualizacion_qt::BuscadorDeActualizaciones b(nullptr, [bloqueo] {
        std::unique_lock lk(bloqueo->m);
        bloqueo->cv.wait(lk, [&] { return bloqueo->suelto; });
        return velmora::version::Resultado{false, {}};
    });
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.buscar());
    }
    {
        std::lock_guard lk(bloqueo->m);
        bloqueo->suelto = true;
    }
    bloqueo->cv.notify_all();
    velmora::trabajo::esperar(10000);
}
BENCHMARK(BM_buscar)->Iterations(1000);

void BM_buscar_base(benchmark::State& state)
{
    for (auto _ : state) {
        std::thread([] {}).detach();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}
BENCHMARK(BM_buscar_base)->Iterations(1000);

} // namespace
