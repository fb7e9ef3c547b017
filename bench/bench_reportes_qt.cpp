// The reports page refreshed over the year of the one-year file, beside the bare aggregate and
// the bare read of that year's sales into memory.
#include "generador.h"

#include "datos/database.h"
#include "qt_ui/oficina/reportes_qt.h"

#include <QDateEdit>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Plain days, both included. The page receives them as QDate values, and the baseline adds the
// hours in its SQL.
constexpr char DESDE[] = "2025-01-01";
constexpr char HASTA[] = "2025-12-31";

void BM_refrescar_reportes(benchmark::State& state)
{
    // Fetched before the first memory reading, so that whatever it takes to make the file is not
    // counted as memory of the page.
    const std::string& ruta = velmora::bench::base_de_un_anio();
    const double antes = velmora::bench::memoria_residente_mb();
    velmora::Database db(ruta);
    velmora::TabReportes tab(db);
    tab.resize(1366, 768);
    for (auto* campo : {tab.campo_desde(), tab.campo_hasta()}) {
        // Keeps the two setDate calls from announcing a change, so no refresh is set off through
        // these fields with one date new and the other old. The loop calls refrescar itself.
        campo->blockSignals(true);
    }
    tab.campo_desde()->setDate(QDate::fromString(DESDE, Qt::ISODate));
    tab.campo_hasta()->setDate(QDate::fromString(HASTA, Qt::ISODate));
    for (auto _ : state) {
        tab.refrescar();
        benchmark::DoNotOptimize(tab.modelo_ventas()->rowCount());
    }
    state.counters["ventas"] = tab.modelo_ventas()->rowCount();
    // Read while the page and its database are still alive, so it includes what they hold after
    // the last refresh.
    state.counters["memoria_agregada_mb"] = velmora::bench::memoria_residente_mb() - antes;
}
BENCHMARK(BM_refrescar_reportes)->Unit(benchmark::kMillisecond);

// The fields follow the order of the SELECT below, because the rows are filled by position. The
// strings own their text, so the baseline pays for copying it out of SQLite.
struct VentaEnMemoria
{
    std::int64_t id;
    std::string fecha;
    std::string cliente;
    std::string metodo_pago;
    double total;
    double costo_total;
};

void BM_refrescar_reportes_base(benchmark::State& state)
{
    SQLite::Database c(velmora::bench::base_de_un_anio(), SQLite::OPEN_READONLY);
    for (auto _ : state) {
        // The bounds become '2025-01-01 00:00:00' and '2025-12-31 23:59:59', compared as text. SUM
        // over no rows is NULL, which COALESCE turns into 0; an aggregate without GROUP BY yields
        // one row even then, so a single step is enough.
        SQLite::Statement suma(
            c, "SELECT COUNT(*), COALESCE(SUM(total), 0), COALESCE(SUM(costo_total), 0) FROM ventas "
               "WHERE fecha >= ? || ' 00:00:00' AND fecha <= ? || ' 23:59:59'");
        suma.bind(1, DESDE);
        suma.bind(2, HASTA);
        suma.executeStep();
        benchmark::DoNotOptimize(suma.getColumn(1).getDouble());
        SQLite::Statement st(c, "SELECT id, fecha, cliente, metodo_pago, total, costo_total FROM ventas "
                                "WHERE fecha >= ? || ' 00:00:00' AND fecha <= ? || ' 23:59:59' "
                                "ORDER BY fecha DESC, id DESC");
        st.bind(1, DESDE);
        st.bind(2, HASTA);
        // Starts empty in every pass, so its growth and the freeing of all the rows are part of
        // the time.
        std::vector<VentaEnMemoria> ventas;
        while (st.executeStep()) {
            ventas.push_back({st.getColumn(0).getInt64(), st.getColumn(1).getString(),
                              st.getColumn(2).getString(), st.getColumn(3).getString(),
                              st.getColumn(4).getDouble(), st.getColumn(5).getDouble()});
        }
        benchmark::DoNotOptimize(ventas.data());
    }
}
BENCHMARK(BM_refrescar_reportes_base)->Unit(benchmark::kMillisecond);

} // namespace
