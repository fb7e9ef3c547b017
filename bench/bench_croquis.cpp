// The floor plan at the size of a busy dining room: refreshing it (the store reads), painting
// it (replaying what the refresh recorded) and arranging it by zones.
#include "generador.h"

#include "datos/database.h"
#include "qt_ui/piso/croquis_qt.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

using velmora::CroquisMesas;
using velmora::Database;

// 150 tables in 8 zones, 10 groups of two, 80 occupied, 10 reserved, 20 in the tray.
struct Salon
{
    // Kept so that the arranging baseline can open a second connection to the same file.
    std::string ruta;
    // Declared before croquis because the plan is built on *db, and members are destroyed in
    // reverse order.
    std::unique_ptr<Database> db;
    std::unique_ptr<CroquisMesas> croquis;

    Salon()
    {
        ruta = velmora::bench::carpeta_temporal() + "/salon.db";
        db = std::make_unique<Database>(ruta);
        const char* zonas[] = {"Salón", "Terraza", "Barra", "Jardín", "Privado", "Patio", "Ventanal", "Alto"};
        std::vector<std::int64_t> ids;
        for (int i = 0; i < 150; ++i) {
            const auto id =
                db->agregar_mesa(std::to_string(i + 1), std::string(zonas[i % 8]), std::int64_t{4 + i % 3});
            // The first 130 tables fill a grid of 13 columns by 10 rows, from 0.05 to 0.95 on both
            // axes: i = 129 is column 12, row 9, at (0.95, 0.95). The last 20 get no position and
            // so stay in the tray.
            if (i < 130) {
                db->mover_mesa(id, 0.05 + 0.9 * (i % 13) / 12.0, 0.05 + 0.9 * (i / 13) / 9.0);
            }
            ids.push_back(id);
        }
        // Tables 0 to 19 are joined as (0,1), (2,3) and so on, with one order opened on the first
        // of each pair. The 70 single tables below bring the open orders to 80.
        for (int g = 0; g < 10; ++g) {
            db->juntar_mesas(ids[2 * g], ids[2 * g + 1]);
            db->abrir_comanda(ids[2 * g], std::nullopt, std::nullopt, 3.0);
        }
        for (int i = 20; i < 90; ++i) {
            db->abrir_comanda(ids[i], std::nullopt, std::nullopt, 2.0 + i % 2);
        }
        // Taken from the current clock, so the reservations lie half an hour ahead whenever the
        // program runs.
        const std::string pronto = QDateTime::currentDateTime()
                                       .addSecs(30 * 60)
                                       .toString(QStringLiteral("yyyy-MM-dd HH:mm:00"))
                                       .toStdString();
        for (int i = 90; i < 100; ++i) {
            db->agregar_reservacion("Cliente " + std::to_string(i), pronto, {ids[i]}, 2);
        }
        // Created after all the data is in, so its first refresh already sees the full room.
        croquis = std::make_unique<CroquisMesas>(*db);
        // 8 px margins, 6 px between plan and tray: a plan of 1600 x 900.
        croquis->resize(1600 + 16, 900 + 6 + 100 + 16);
        croquis->show();
        croquis->refrescar();
    }
};

// Built by whichever case asks first, before its timed loop, and then shared by the refresh,
// painting and memory cases.
Salon& salon()
{
    // Never destroyed: its widgets must not outlive the application object, which main owns.
    static Salon* s = new Salon;
    return *s;
}

// Arranging moves the tables: a room of its own, so the refresh and the painting always draw
// the same plan whatever ran before them.
Salon& salon_para_acomodar()
{
    static Salon* s = new Salon;
    return *s;
}

void BM_refrescar_croquis(benchmark::State& state)
{
    auto& s = salon();
    for (auto _ : state) {
        s.croquis->refrescar();
    }
    state.counters["plano_px"] = s.croquis->plano()->width() * s.croquis->plano()->height();
}
BENCHMARK(BM_refrescar_croquis)->Unit(benchmark::kMicrosecond);

// Makes the store reads alone: four fixed calls and one more for each open order, so 80 orders
// mean 84 calls an iteration.
void BM_refrescar_croquis_base(benchmark::State& state)
{
    auto& s = salon();
    for (auto _ : state) {
        const auto comandas = s.db->listar_comandas_abiertas();
        benchmark::DoNotOptimize(s.db->reservaciones_que_bloquean());
        benchmark::DoNotOptimize(s.db->listar_mesas());
        benchmark::DoNotOptimize(s.db->mesas_sin_acomodar());
        for (const auto& k : comandas) {
            benchmark::DoNotOptimize(s.db->comensales_de_comanda(k.entero("id")));
        }
    }
}
BENCHMARK(BM_refrescar_croquis_base)->Unit(benchmark::kMicrosecond);

void BM_pintar_croquis(benchmark::State& state)
{
    auto& s = salon();
    // Painting replays what the last refresh recorded, so one is made before the clock starts.
    s.croquis->refrescar();
    auto* plano = s.croquis->plano();
    QImage imagen(plano->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The painter lives for one iteration; an image takes one active painter at a time, so it
        // must end before the next begins.
        QPainter p(&imagen);
        plano->pintar(p, plano->rect());
    }
}
BENCHMARK(BM_pintar_croquis)->Unit(benchmark::kMicrosecond);

// The same shapes and texts drawn straight from plain arrays, with no recorded orders.
void BM_pintar_croquis_base(benchmark::State& state)
{
    auto& s = salon();
    s.croquis->refrescar();
    auto* plano = s.croquis->plano();
    std::vector<velmora::FiguraCroquis> figuras;
    std::vector<velmora::TextoCroquis> textos;
    // Splits the recorded orders into two plain lists, so the loop draws all figures first and all
    // texts over them. Anything that is not a figure must be a text, or std::get throws.
    for (const auto& o : plano->ordenes()) {
        if (const auto* f = std::get_if<velmora::FiguraCroquis>(&o)) {
            figuras.push_back(*f);
        } else {
            textos.push_back(std::get<velmora::TextoCroquis>(o));
        }
    }
    QImage imagen(plano->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&imagen);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(imagen.rect(), Qt::white);
        for (const auto& f : figuras) {
            p.setBrush(f.relleno);
            p.setPen(QPen(f.borde, f.grosor));
            if (f.tipo == velmora::FiguraCroquis::Tipo::circulo) {
                p.drawEllipse(f.caja);
            } else {
                p.drawRect(f.caja);
            }
        }
        for (const auto& t : textos) {
            p.setFont(t.fuente);
            p.setPen(t.color);
            const QFontMetricsF m(t.fuente);
            // The point is the left edge for left-aligned text and the centre otherwise: a text 40
            // wide at x = 100 starts at 80. Half the cap height is added because drawText takes
            // the baseline: with y = 50 and capitals 10 high, it is 55.
            const double x = t.a_la_izquierda ? t.punto.x() : t.punto.x() - m.horizontalAdvance(t.texto) / 2;
            p.drawText(QPointF(x, t.punto.y() + m.capHeight() / 2), t.texto);
        }
        // Without NoBrush the frame would be filled with the last figure's colour and cover the
        // drawing. The half-pixel inset centres the 1 px pen on the edge pixels.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor("#d0d3d9"), 1));
        p.drawRect(QRectF(imagen.rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}
BENCHMARK(BM_pintar_croquis_base)->Unit(benchmark::kMicrosecond);

void BM_acomodar_por_zonas(benchmark::State& state)
{
    // Each iteration starts from the layout the previous one left, not from the original grid.
    auto& s = salon_para_acomodar();
    for (auto _ : state) {
        s.croquis->acomodar_por_zonas("zonas");
    }
}
BENCHMARK(BM_acomodar_por_zonas)->Unit(benchmark::kMillisecond);

// One committed UPDATE per arranged table and per glued one, on a bare connection.
void BM_acomodar_por_zonas_base(benchmark::State& state)
{
    auto& s = salon_para_acomodar();
    // The room's own Database still has this file open, so the connection waits up to 5000 ms for
    // a lock instead of failing at once.
    SQLite::Database c(s.ruta, SQLite::OPEN_READWRITE, 5000);
    c.exec("PRAGMA journal_mode=WAL");
    std::vector<std::int64_t> ids;
    {
        // The inner block finalizes the SELECT before the updates start.
        SQLite::Statement st(c, "SELECT id FROM mesas WHERE activa = 1 ORDER BY id");
        while (st.executeStep()) {
            ids.push_back(st.getColumn(0).getInt64());
        }
    }
    SQLite::Statement up(c, "UPDATE mesas SET pos_x = ?, pos_y = ? WHERE id = ?");
    for (auto _ : state) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // A transaction per table makes each row pay for its own commit; a single one around
            // the loop would measure something much cheaper.
            SQLite::Transaction tx(c);
            // Spreads the tables over 13 columns: i = 149 is column 6, row 11, at x = 0.5 and y =
            // 0.83.
            up.bind(1, 0.1 + 0.8 * static_cast<double>(i % 13) / 12.0);
            up.bind(2, 0.1 + 0.8 * static_cast<double>(i / 13) / 12.0);
            up.bind(3, ids[i]);
            up.exec();
            up.reset();
            tx.commit();
        }
    }
}
BENCHMARK(BM_acomodar_por_zonas_base)->Unit(benchmark::kMillisecond);

// Resident memory after 2 000 refreshes, against after the first 200 (the warm-up).
void BM_memoria_de_2000_refrescos(benchmark::State& state)
{
    auto& s = salon();
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            s.croquis->refrescar();
        }
        // Read after the warm-up, so memory taken once by the first refreshes is not counted as
        // growth.
        const long antes = velmora::bench::memoria_residente_kb();
        for (int i = 0; i < 2000; ++i) {
            s.croquis->refrescar();
        }
        state.counters["crecimiento_kb"] =
            static_cast<double>(velmora::bench::memoria_residente_kb() - antes);
    }
}
// One iteration already makes 2200 refreshes, and the counter holds the growth of a single pass.
BENCHMARK(BM_memoria_de_2000_refrescos)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

} // namespace
