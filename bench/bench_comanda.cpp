// The order window: opening it on a long menu and a busy order, one keystroke of the menu
// search, and confirming with three kitchen papers while the printer is stuck. Each beside the
// bare store work (and drawing) it cannot avoid.
#include "generador.h"

#include "datos/catalogo_comun.h"
#include "datos/database.h"
#include "documentos/impresion_comandas.h"
#include "documentos/ticket.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/piso/comanda_qt.h"

#include <QLineEdit>
#include <QPushButton>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace velmora;

// A menu of 2 000 presentations (400 dishes in 10 categories, 5 sizes each) over three
// stations with printers; a table order of 40 lines for four persons; a take-away order whose
// 10 lines go back to "Sin confirmar" before each confirmation.
struct MenuLargo
{
    std::string ruta;
    std::unique_ptr<Database> db;
    // Opening and searching work on this order, while confirming uses the other one, so the
    // repeated confirmations leave these 40 lines as they were built.
    std::int64_t comanda = 0;
    std::int64_t para_confirmar = 0;

    MenuLargo()
    {
        ruta = bench::carpeta_temporal() + "/menu.db";
        db = std::make_unique<Database>(ruta);
        auto& c = db->conn();
        // These updates touch nothing if a station of that name is absent. The confirmation
        // baseline checks later that its order really splits into three stations.
        c.exec("UPDATE areas SET impresora = 'cocina_lp' WHERE nombre = 'Cocina'");
        c.exec("UPDATE areas SET impresora = 'bar_lp' WHERE nombre = 'Bar'");
        c.exec("INSERT INTO areas (nombre, orden, activa, impresora) VALUES ('Postres', 3, 1, 'postres_lp')");
        std::vector<std::int64_t> areas;
        {
            // The ids are read back, not assumed. The insert above guarantees at least one row, so
            // the remainder by areas.size() below never divides by zero. The block ends the read
            // before the writing transaction starts.
            SQLite::Statement a(c, "SELECT id FROM areas ORDER BY orden");
            while (a.executeStep()) {
                areas.push_back(a.getColumn(0).getInt64());
            }
        }
        std::vector<std::int64_t> productos;
        {
            SQLite::Transaction tx(c);
            SQLite::Statement p(
                c, "INSERT INTO productos (nombre, categoria, precio_venta, precio_costo, area_id) "
                   "VALUES (?, ?, ?, 0, ?)");
            SQLite::Statement v(c, "INSERT INTO variantes (producto_id, presentacion, precio_venta, stock) "
                                   "VALUES (?, ?, ?, 0)");
            const char* tamanos[] = {"Chico", "Mediano", "Grande", "Familiar", "Para compartir"};
            for (int i = 0; i < 400; ++i) {
                p.bind(1, "Platillo " + std::to_string(i));
                p.bind(2, "Categoría " + std::to_string(i % 10));
                p.bind(3, 50.0 + i);
                // Dishes go round the stations in turn. With three stations, dishes 0 to 9, the
                // ones in the take-away order, split into 4, 3 and 3, so each station gets a
                // paper.
                p.bind(4, areas[static_cast<std::size_t>(i) % areas.size()]);
                p.exec();
                p.reset();
                // Taken before the sizes are inserted, since each of those replaces the last row
                // id.
                const auto id = c.getLastInsertRowid();
                productos.push_back(id);
                for (int t = 0; t < 5; ++t) {
                    v.bind(1, id);
                    v.bind(2, tamanos[t]);
                    // Each size costs 10 more than the one before: dish 3 is 53 as "Chico" and 73
                    // as "Grande".
                    v.bind(3, 50.0 + i + 10 * t);
                    v.exec();
                    v.reset();
                }
            }
            tx.commit();
        }
        const auto mesa = db->agregar_mesa("5", std::nullopt, std::int64_t{8});
        comanda = db->abrir_comanda(mesa, std::string("Luis"), std::nullopt, 4.0).entero("id");
        for (int l = 0; l < 40; ++l) {
            // Steps of seven reach dish 273 at most, inside the 400, and pass through all ten
            // categories. Quantities cycle from 1 to 3, the four persons get ten lines each, and
            // every fourth line carries a note.
            db->agregar_linea(comanda, productos[static_cast<std::size_t>(l * 7)], 1 + l % 3, std::nullopt,
                              l % 4 == 0 ? std::optional<std::string>("sin cebolla") : std::nullopt,
                              1 + l % 4);
        }
        para_confirmar = db->abrir_pedido_para_llevar(std::string("Juan"), std::string("caja")).entero("id");
        for (int l = 0; l < 10; ++l) {
            db->agregar_linea(para_confirmar, productos[static_cast<std::size_t>(l)], 1, std::nullopt,
                              std::nullopt, 1, std::nullopt, "Sin confirmar");
        }
    }

    // Puts all lines of the take-away order back to unconfirmed with direct SQL. It has to run
    // before each confirmation, or the next turn would find the lines already confirmed.
    void volver_a_capturar()
    {
        db->conn().exec("UPDATE comanda_lineas SET estado = 'Sin confirmar' WHERE comanda_id = " +
                        std::to_string(para_confirmar));
    }
};

// Built on the first call and shared by the benchmarks here, so the long fill happens once. Each
// caller fetches it before its loop, which keeps the fill out of the timing.
MenuLargo& menu()
{
    static MenuLargo m;
    return m;
}

void BM_abrir_ventana_comanda(benchmark::State& state)
{
    auto& m = menu();
    for (auto _ : state) {
        // The window lives for one turn, so its destruction is timed along with its construction.
        // It is not shown, so no painting is included.
        DialogoComanda ventana(nullptr, *m.db, m.comanda);
        benchmark::DoNotOptimize(&ventana);
    }
}
BENCHMARK(BM_abrir_ventana_comanda)->Unit(benchmark::kMillisecond);

// What opening reads, with nothing built.
void BM_abrir_ventana_comanda_base(benchmark::State& state)
{
    auto& m = menu();
    for (auto _ : state) {
        // Each result is held until all the reads are done and then passed to DoNotOptimize, so
        // the compiler cannot drop a read as unused.
        auto comanda = m.db->obtener_comanda(m.comanda);
        auto etiqueta = etiqueta_de_comanda(comanda);
        auto categorias = m.db->categorias_del_menu();
        auto colores = catalogo_comun::colores_de_categorias(*m.db);
        auto presentaciones = m.db->el_menu_usa_presentaciones();
        auto filas = m.db->menu_para_comanda({}, std::nullopt);
        auto personas = m.db->comensales_de_comanda(m.comanda);
        auto cupo = m.db->cupo_de_comanda(m.comanda);
        auto lineas = m.db->listar_lineas(m.comanda);
        auto totales = m.db->total_de_cuenta(m.comanda);
        benchmark::DoNotOptimize(etiqueta.data());
        benchmark::DoNotOptimize(categorias.data());
        benchmark::DoNotOptimize(&colores);
        benchmark::DoNotOptimize(presentaciones);
        benchmark::DoNotOptimize(filas.data());
        benchmark::DoNotOptimize(personas + cupo);
        benchmark::DoNotOptimize(lineas.data());
        benchmark::DoNotOptimize(&totales);
    }
}
BENCHMARK(BM_abrir_ventana_comanda_base)->Unit(benchmark::kMillisecond);

// Typing alternates between two searches that each match 200 presentations.
const char* texto_de_vuelta(std::int64_t n) { return n % 2 ? "Platillo 1" : "Platillo 2"; }

void BM_buscar_en_menu(benchmark::State& state)
{
    auto& m = menu();
    DialogoComanda ventana(nullptr, *m.db, m.comanda);
    std::int64_t n = 0;
    for (auto _ : state) {
        // The text has to differ from the last one, because a QLineEdit signals no change when
        // given what it already holds. The counter goes up before use, so the first search is
        // "Platillo 1" and the next "Platillo 2".
        ventana.campo_busqueda()->setText(QString::fromLatin1(texto_de_vuelta(++n)));
    }
}
BENCHMARK(BM_buscar_en_menu)->Unit(benchmark::kMillisecond);

void BM_buscar_en_menu_base(benchmark::State& state)
{
    auto& m = menu();
    std::int64_t n = 0;
    for (auto _ : state) {
        auto filas = m.db->menu_para_comanda(texto_de_vuelta(++n), std::nullopt);
        benchmark::DoNotOptimize(filas.data());
    }
}
BENCHMARK(BM_buscar_en_menu_base)->Unit(benchmark::kMillisecond);

// A printer that never answers until the run ends.
struct ImpresoraAtorada
{
    std::mutex candado;
    std::condition_variable suelta;
    // Guarded by candado. Checking it in the wait covers spurious wake-ups, and it lets a job that
    // starts after the release go straight through.
    bool soltar = false;

    ImpresoraAtorada()
    {
        // The sender captures this object, so no job may still be inside it when the object goes
        // away; the destructor sees to that in order.
        fijar_enviador_de_comandas([this](const TrabajoDeImpresion&) {
            std::unique_lock<std::mutex> lk(candado);
            suelta.wait(lk, [this] { return soltar; });
        });
    }
    ~ImpresoraAtorada()
    {
        {
            // Set under the lock so that a job cannot test the flag, miss the notification and
            // then sleep on.
            std::lock_guard<std::mutex> g(candado);
            soltar = true;
        }
        suelta.notify_all();
        // Gives the released jobs up to 60 seconds to finish while the mutex and the condition
        // they use still exist.
        esperar_impresiones_pendientes(std::chrono::seconds(60));
        // Replaces the sender with one that captures nothing, so later jobs do not reach this
        // destroyed object.
        fijar_enviador_de_comandas([](const TrabajoDeImpresion&) {});
    }
};

void BM_confirmar_y_mandar(benchmark::State& state)
{
    auto& m = menu();
    // Declared before the windows, so it outlives them and the printer stays stuck through all the
    // timed confirmations.
    ImpresoraAtorada atorada;
    messagebox::PresentadorGrabado respuestas;
    for (auto _ : state) {
        state.PauseTiming();
        m.volver_a_capturar();
        respuestas.responder(QMessageBox::Yes);
        // Built after the lines are put back, so it opens on an unconfirmed order, and built with
        // the clock stopped because opening has a benchmark of its own.
        auto ventana = std::make_unique<DialogoComanda>(nullptr, *m.db, m.para_confirmar);
        state.ResumeTiming();
        // click runs the connected handler before it returns, so the whole confirmation falls
        // between resuming and pausing the clock.
        ventana->boton_confirmar()->click();
        state.PauseTiming();
        // A window that did not accept has not confirmed, and its time would pass for a quick
        // confirmation; the run is marked as failed instead.
        if (ventana->result() != QDialog::Accepted) {
            state.SkipWithError("la ventana no confirmó");
        }
        ventana.reset();
        state.ResumeTiming();
    }
}
// The count is fixed because each turn leaves papers waiting behind the stuck printer: 60 turns of
// three make 180. The baseline uses the same count and reserves room for as many.
BENCHMARK(BM_confirmar_y_mandar)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_confirmar_y_mandar_base(benchmark::State& state)
{
    auto& m = menu();
    const auto comanda = *m.db->obtener_comanda(m.para_confirmar);
    const auto grupos = m.db->lineas_por_area_de_comanda(m.para_confirmar);
    const ConfigTicket config = m.db->get_ticket_config();
    // The room reserved below and the comparison with the click both rest on three papers per
    // confirmation.
    if (grupos.size() != 3) {
        state.SkipWithError("no son tres estaciones");
    }
    // The stuck printer's queue keeps every paper drawn; so does the baseline, or it would
    // draw each time on memory it just freed.
    std::vector<ImagenDocumento> guardados;
    // Room for all 180 papers is taken beforehand, so the vector does not grow and move them
    // during a timed part.
    guardados.reserve(3 * 60);
    for (auto _ : state) {
        // The same untimed work as the click's own benchmark, the 2 000-row window built and
        // torn down around the timed part, so both time their work on equally cold caches
        // whatever ran before them.
        state.PauseTiming();
        m.volver_a_capturar();
        auto ventana = std::make_unique<DialogoComanda>(nullptr, *m.db, m.para_confirmar);
        state.ResumeTiming();
        // The timed part is the store's confirmation and one drawing per station. No paper is
        // queued or sent, so the gap to the click is what the window and the printing queue add.
        auto ids = m.db->confirmar_comanda(m.para_confirmar, std::string("caja"));
        benchmark::DoNotOptimize(ids.data());
        for (const auto& [area, lineas] : grupos) {
            guardados.push_back(generar_comanda_imagen(area.nombre, comanda, lineas, config));
        }
        state.PauseTiming();
        // Destroyed with the clock stopped, as in the click's benchmark, so tearing the window
        // down is charged to neither.
        ventana.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_confirmar_y_mandar_base)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
