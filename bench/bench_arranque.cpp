// Start-up on a year of business: from opening the file to the main window shown and painted
// for an administrator with every registered screen, against the same start-up on a new file;
// and one count of the top bar on that file.
#include "generador.h"

#include "datos/database.h"
#include "qt_ui/ventana/app_qt.h"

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

// A new file with only the administrator and the open shift: what start-up costs with nothing
// recorded, so the year's file measured against it shows whether start-up grows with the data.
const std::string& base_nueva()
{
    static const std::string ruta = [] {
        const std::string r = velmora::bench::carpeta_temporal() + "/arranque_vacio.db";
        velmora::Database db(r);
        db.crear_empleado("admin", "clave-de-banco", "Ana María López", true);
        db.abrir_turno(std::string("admin"), 500.0);
        return r;
    }();
    return ruta;
}

template <class F> double milisegundos(F&& f)
{
    QElapsedTimer reloj;
    reloj.start();
    f();
    return static_cast<double>(reloj.nsecsElapsed()) / 1e6;
}

// Both of the pair run warm for the same minimum time in each of their five runs, each after
// one start-up of its own file left out of the timing, so their ratio compares like with like
// whichever runs first.
constexpr double SEGUNDOS_POR_MEDIDA = 0.6;

// The process's first start-up on the year's file, the file and the toolkit's fonts and styles
// not yet touched: what staff wait for after a reboot. Whichever of the pair runs first takes it.
double primer_arranque_ms()
{
    static const double ms = milisegundos([] { arrancar(base_para_arrancar()); });
    return ms;
}

void medir_arranque(benchmark::State& state, const std::string& ruta)
{
    primer_arranque_ms();
    arrancar(ruta);
    for (auto _ : state) {
        arrancar(ruta);
    }
    state.counters["vmrss_mb"] = velmora::bench::memoria_residente_mb();
}

void BM_arranque_vacio(benchmark::State& state) { medir_arranque(state, base_nueva()); }
BENCHMARK(BM_arranque_vacio)->Unit(benchmark::kMillisecond)->MinTime(SEGUNDOS_POR_MEDIDA);

// Reported beside the pair: the cold first start-up and a bare window of the same size shown
// and painted.
void BM_arranque(benchmark::State& state)
{
    medir_arranque(state, base_para_arrancar());
    double vacia_ms = 0;
    for (int i = 0; i < 10; ++i) {
        vacia_ms += milisegundos([] {
                        QMainWindow ventana;
                        ventana.resize(1600, 900);
                        pintar(ventana);
                    }) /
                    10;
    }
    state.counters["primer_pintado_ms"] = primer_arranque_ms();
    state.counters["ventana_vacia_ms"] = vacia_ms;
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
