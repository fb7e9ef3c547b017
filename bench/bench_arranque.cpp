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
#include <fstream>
#include <optional>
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

void BM_arranque(benchmark::State& state)
{
    const std::string& ruta = base_para_arrancar();
    std::optional<double> primero_ms;
    for (auto _ : state) {
        QElapsedTimer reloj;
        reloj.start();
        velmora::Database db(ruta);
        const auto empleado = administrador(db);
        velmora::VentanaPrincipal ventana(db, empleado);
        pintar(ventana);
        if (!primero_ms) {
            primero_ms = static_cast<double>(reloj.nsecsElapsed()) / 1e6;
        }
    }
    state.counters["primer_pintado_ms"] = primero_ms.value_or(0.0);
    state.counters["vmrss_mb"] = velmora::bench::memoria_residente_mb();
}
BENCHMARK(BM_arranque)->Unit(benchmark::kMillisecond);

void BM_arranque_base(benchmark::State& state)
{
    for (auto _ : state) {
        QMainWindow ventana;
        ventana.resize(1600, 900);
        pintar(ventana);
    }
}
BENCHMARK(BM_arranque_base)->Unit(benchmark::kMillisecond);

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
