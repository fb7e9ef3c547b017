// The kitchen screen's five-second refresh beside the bare reads and plain widgets it needs,
// and the tips of a month of a busy year beside the bare aggregate.
#include "generador.h"

#include "datos/database.h"
#include "qt_ui/piso/estaciones_qt.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

namespace {

using velmora::Database;

// Cocina, Bar and Postres with 30 live lines each, spread over the three columns; every third
// line carries a note.
const std::string& cocina_ocupada()
{
    // The file is filled on the first call. The Database local to the lambda closes before the
    // path is returned, so each benchmark opens the finished file on its own connection.
    static const std::string ruta = [] {
        std::string r = velmora::bench::carpeta_temporal() + "/estaciones.db";
        Database db(r);
        db.set_config("estaciones_vista", "separadas");
        db.agregar_area("Postres");
        std::vector<std::int64_t> productos;
        // One dish per area, in the order listar_areas gives them; the n % 3 below picks from this
        // list and needs at least three entries.
        for (const auto& a : db.listar_areas()) {
            SQLite::Statement p(db.conn(),
                                "INSERT INTO productos (nombre, precio_venta, area_id) VALUES (?, 90, ?)");
            p.bind(1, "Platillo de " + a.nombre);
            p.bind(2, a.id);
            p.exec();
            productos.push_back(db.conn().getLastInsertRowid());
        }
        const char* estados[] = {"Pedido", "En preparación", "Listo"};
        int n = 0;
        // 15 tables x 6 lines = 90, with n running on across tables. The dish changes with every
        // line and the state with every third, so each dish gets 10 lines in each state. For n = 4
        // the dish is number 1, the state is estados[1], "En preparación", and there is no note.
        // Notes go where n % 3 is 0, so they all belong to the first dish.
        for (int mesa = 0; mesa < 15; ++mesa) {
            const auto id = db.agregar_mesa(std::to_string(mesa + 1));
            const auto comanda = db.abrir_comanda(id).entero("id");
            for (int k = 0; k < 6; ++k, ++n) {
                const auto linea = db.agregar_linea(
                    comanda, productos[n % 3], 1 + k % 2, std::nullopt,
                    n % 3 == 0 ? std::optional<std::string>("sin cebolla, aparte la salsa") : std::nullopt);
                SQLite::Statement st(db.conn(), "UPDATE comanda_lineas SET estado = ? WHERE id = ?");
                st.bind(1, estados[(n / 3) % 3]);
                st.bind(2, linea);
                st.exec();
            }
        }
        return r;
    }();
    return ruta;
}

// No event loop runs inside a benchmark, and a plain sendPostedEvents leaves deleteLater requests
// waiting there. The second call names DeferredDelete to carry them out; without it the widgets
// replaced in each pass would pile up and slow the later ones.
void borrar_pendientes()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_refrescar_estaciones(benchmark::State& state)
{
    Database db(cocina_ocupada());
    velmora::TabEstaciones tab(db);
    tab.resize(1280, 760);
    for (auto _ : state) {
        tab.refrescar();
        borrar_pendientes();
    }
    state.counters["pestanas"] = tab.pestanas()->count();
}
BENCHMARK(BM_refrescar_estaciones)->Unit(benchmark::kMillisecond);

// The same three reads and as many plain frames of three labels and a button, built and deleted.
void BM_refrescar_estaciones_base(benchmark::State& state)
{
    Database db(cocina_ocupada());
    // Read once before the loop, so the measured reads are the ones of each area's lines.
    const auto areas = db.listar_areas();
    QWidget padre;
    auto* capa = new QVBoxLayout(&padre);
    std::vector<QWidget*> hechos;
    for (auto _ : state) {
        // Empty on the first pass. Later it retires the previous pass's frames; they are destroyed
        // in borrar_pendientes at the end of this pass, by which time hechos holds just the new
        // ones.
        for (QWidget* w : hechos) {
            capa->removeWidget(w);
            w->deleteLater();
        }
        hechos.clear();
        for (const auto& a : areas) {
            for (const auto& l : db.lineas_de_areas({a.id})) {
                auto* marco = new QFrame;
                auto* v = new QVBoxLayout(marco);
                v->addWidget(new QLabel(QString::fromStdString(l.texto("mesa_numero")), marco));
                v->addWidget(new QLabel(QString::fromStdString(l.texto("producto_nombre")), marco));
                v->addWidget(new QLabel(QString::fromStdString(l.texto("notas")), marco));
                v->addWidget(new QPushButton(QStringLiteral("Siguiente"), marco));
                // The layout belongs to padre, so adding the frame also makes padre its owner. The
                // frames of the last pass are freed with it.
                capa->addWidget(marco);
                hechos.push_back(marco);
            }
        }
        borrar_pendientes();
    }
    // Counts the frames of the last pass, not the sum over all passes.
    state.counters["tarjetas"] = static_cast<double>(hechos.size());
}
BENCHMARK(BM_refrescar_estaciones_base)->Unit(benchmark::kMillisecond);

// The year of sales with a waiter and a tip on every sale.
const std::string& anio_con_propinas()
{
    static const std::string ruta = [] {
        const std::string r = velmora::bench::carpeta_temporal() + "/propinas.db";
        // Works on a copy, because the update below rewrites every sale and the one-year file is
        // shared with other benchmarks.
        QFile::copy(QString::fromStdString(velmora::bench::base_de_un_anio()), QString::fromStdString(r));
        SQLite::Database c(r, SQLite::OPEN_READWRITE);
        // Spreads the sales over waiters 1 to 8 with tips from 0 to 49. Sale 57 goes to waiter 2
        // (57 % 8 = 1, plus 1) with a tip of 7.
        c.exec("UPDATE ventas SET mesero_id = 1 + id % 8, mesero = 'Mesero ' || (1 + id % 8), propina = id % "
               "50");
        return r;
    }();
    return ruta;
}

void BM_propinas_periodo(benchmark::State& state)
{
    Database db(anio_con_propinas());
    std::size_t filas = 0;
    for (auto _ : state) {
        filas = db.propinas_por_mesero(std::string("2025-06-01"), std::string("2025-06-30")).size();
    }
    state.counters["filas"] = static_cast<double>(filas);
}
BENCHMARK(BM_propinas_periodo)->Unit(benchmark::kMillisecond);

void BM_propinas_periodo_base(benchmark::State& state)
{
    SQLite::Database c(anio_con_propinas(), SQLite::OPEN_READONLY, 5000);
    // Prepared once outside the loop, so the passes measure running the query, not compiling it.
    // An empty waiter name is grouped with NULL and shown as '(sin mesero)'; ORDER BY 5 sorts on
    // the tip total.
    SQLite::Statement st(c, "SELECT COALESCE(NULLIF(mesero, ''), '(sin mesero)'), mesero_id, COUNT(*), "
                            "SUM(total), SUM(propina) FROM ventas WHERE fecha >= ? AND fecha <= ? "
                            "GROUP BY mesero_id, NULLIF(mesero, '') ORDER BY 5 DESC, 1");
    int filas = 0;
    for (auto _ : state) {
        // A statement that has been stepped must be reset before SQLite accepts new bindings.
        st.reset();
        st.bind(1, "2025-06-01 00:00:00");
        // The dates compare as text, so the upper bound carries the last second of the day; a bare
        // "2025-06-30" would drop that day's sales.
        st.bind(2, "2025-06-30 23:59:59");
        filas = 0;
        while (st.executeStep()) {
            // Columns count from 0 here, so 4 is SUM(propina), the one ORDER BY calls 5.
            benchmark::DoNotOptimize(st.getColumn(4).getDouble());
            ++filas;
        }
    }
    state.counters["filas"] = filas;
}
BENCHMARK(BM_propinas_periodo_base)->Unit(benchmark::kMillisecond);

} // namespace
