// Start-up on a year of business: from opening the file to the main window shown and painted
// for an administrator with every registered screen, against an empty window shown and painted
// in the same run; and one count of the top bar on that file.
#include "generador.h"

#include "datos/database.h"
#include "qt_ui/app_qt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// A copy of the year's file with an administrator and an open shift, made once.
const std::string& base_para_arrancar()
{
    static const std::string ruta = [] {
        const std::string r = velmora::bench::carpeta_temporal() + "/arranque.db";
        std::filesystem::copy_file(velmora::bench::base_de_un_anio(), r);
        velmora::Database db(r);
        db.crear_empleado("admin", "clave-de-banco", "Ana María López", true);
        db.abrir_turno(std::string("admin"), 500.0);
        return r;
    }();
    return ruta;
}

velmora::FilaEmpleado administrador(velmora::Database& db)
{
    for (const auto& e : db.listar_empleados_activos()) {
        if (e.texto("usuario") == "admin") {
            return e;
        }
    }
    throw std::runtime_error("falta el administrador");
}

void pintar(QWidget& w)
{
    w.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(w.grab());
}

// From opening the file to the window shown and painted.
void arrancar(const std::string& ruta)
{
    velmora::Database db(ruta);
    const auto empleado = administrador(db);
    velmora::VentanaPrincipal ventana(db, empleado);
    pintar(ventana);
}

// Both of the pair run warm for the same minimum time, so their ratio compares like with like.
// The process's first start-up, cold (fonts, styles and the file not yet touched by the toolkit),
// is what staff wait for after a reboot: it is timed once, before the loop, as its own counter.
constexpr double SEGUNDOS_POR_MEDIDA = 2.0;

// Registered first, so it runs before the year's file is made and the big windows come and go:
// after them the allocator may hand each 6 MB backing store fresh pages, and the bare window
// would time page faults instead of a window.
void BM_arranque_base(benchmark::State& state)
{
    for (auto _ : state) {
        QMainWindow ventana;
        ventana.resize(1600, 900);
        pintar(ventana);
    }
}
BENCHMARK(BM_arranque_base)->Unit(benchmark::kMillisecond)->MinTime(SEGUNDOS_POR_MEDIDA);

void BM_arranque(benchmark::State& state)
{
    const std::string& ruta = base_para_arrancar();
    static const double primero_ms = [&ruta] {
        QElapsedTimer reloj;
        reloj.start();
        arrancar(ruta);
        return static_cast<double>(reloj.nsecsElapsed()) / 1e6;
    }();
    for (auto _ : state) {
        arrancar(ruta);
    }
    state.counters["primer_pintado_ms"] = primero_ms;
    state.counters["vmrss_mb"] = velmora::bench::memoria_residente_mb();
}
BENCHMARK(BM_arranque)->Unit(benchmark::kMillisecond)->MinTime(SEGUNDOS_POR_MEDIDA);

void BM_actualizar_contadores(benchmark::State& state)
{
    velmora::Database db(base_para_arrancar());
    velmora::VentanaPrincipal ventana(db, administrador(db));
    for (auto _ : state) {
        ventana.actualizar_contadores();
    }
}
BENCHMARK(BM_actualizar_contadores)->Unit(benchmark::kMicrosecond);

} // namespace
