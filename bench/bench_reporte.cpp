// Report images, their PDF and their preview pixmap, each beside a bare baseline of the same
// work done with plain toolkit calls in the same run.
#include "generador.h"

#include "documentos/reporte.h"
#include "qt_ui/salida/reporte_salida_qt.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

using namespace velmora;

// Builds a row from name and value pairs in the order given. Callers spell out std::int64_t,
// double or std::string, so each Valor gets its type at the call and not through an implicit
// conversion.
Fila fila(std::initializer_list<std::pair<const char*, Valor>> campos)
{
    Fila f;
    for (const auto& [nombre, valor] : campos) {
        f.poner(nombre, valor);
    }
    return f;
}

// The input of the balance report, gathered once so that the timed loops measure drawing and not
// the building of rows.
struct Balance
{
    std::filesystem::path logo;
    Fila resumen;
    Filas top;
    Filas bajo;
    Filas faltantes;
    Filas serie;
};

// Built on the first call and deliberately left allocated until the process ends, so the reference
// stays valid for every caller and nothing is torn down at exit.
const Balance& balance()
{
    static const Balance* b = [] {
        auto* n = new Balance;
        n->logo = bench::logo_de_muestra();
        // The main figures agree with each other: 125000 of income less 52000 of costs gives the
        // 73000 of profit.
        n->resumen = fila({{"ingresos", 125000.0},
                           {"costos", 52000.0},
                           {"faltantes_monto", 300.0},
                           {"faltantes_num", std::int64_t{2}},
                           {"ganancia", 73000.0},
                           {"num_ventas", std::int64_t{1800}},
                           {"valor_inventario", 30000.0},
                           {"caja_inicial", 500.0},
                           {"entradas_num", std::int64_t{12}},
                           {"entradas_cantidad", 340.0},
                           {"salidas_num", std::int64_t{3}},
                           {"salidas_cantidad", 9.0},
                           {"servicios_num", std::int64_t{4}},
                           {"servicios_total", 1200.0},
                           {"caja_entradas", 2000.0},
                           {"caja_salidas", 800.0}});
        // The best sellers come already sorted, from 90 units and 9000 down to 81 units and 6300,
        // while the ten low-stock rows are identical.
        for (int i = 0; i < 10; ++i) {
            n->top.push_back(fila(
                {{"nombre_producto", std::string("Orden de tacos al pastor número ") + std::to_string(i)},
                 {"cantidad_total", 90.0 - i},
                 {"total_vendido", 9000.0 - 300 * i}}));
            n->bajo.push_back(fila({{"nombre_producto", std::string("Refresco")},
                                    {"presentacion", std::string("600 ml")},
                                    {"stock", 2.0}}));
        }
        for (int i = 0; i < 5; ++i) {
            n->faltantes.push_back(fila({{"fecha_cierre", std::string("2026-12-10 22:00:00")},
                                         {"empleado_usuario", std::string("ana")},
                                         {"diferencia", -50.0 * (i + 1)}}));
        }
        // 90 days from 1 September end on 29 November, the range named in the report's period
        // text. The profit falls by 15 a day from 800 to 560 and starts over every 17 days, so the
        // series is not flat.
        for (int i = 0; i < 90; ++i) {
            n->serie.push_back(
                fila({{"dia", QDate(2026, 9, 1).addDays(i).toString("yyyy-MM-dd").toStdString()},
                      {"ingresos", 1400.0},
                      {"costos", 600.0},
                      {"ganancia", 800.0 - 15 * (i % 17)},
                      {"num_ventas", std::int64_t{20}}}));
        }
        return n;
    }();
    return *b;
}

// The one place that draws the report, used by the benchmark and by its baseline to learn the
// height. The best-seller list is passed twice, filling two of the report's lists with ten rows
// each.
ImagenDocumento dibujar_balance()
{
    const Balance& b = balance();
    return generar_reporte_imagen("Mi Restaurante", "Del 2026-09-01 al 2026-11-29", b.resumen, b.top, b.bajo,
                                  b.top, b.faltantes, 850, b.logo, b.serie);
}

void BM_generar_reporte_imagen(benchmark::State& state)
{
    for (auto _ : state) {
        ImagenDocumento img = dibujar_balance();
        benchmark::DoNotOptimize(img.qimage().constBits());
    }
}
BENCHMARK(BM_generar_reporte_imagen)->Unit(benchmark::kMillisecond);

// The same canvas, the same number of texts, rules and bars at fixed places.
void BM_generar_reporte_imagen_base(benchmark::State& state)
{
    // Measured from a real drawing before the loop, so the baseline's canvas follows the report if
    // its layout grows. The fonts are made here too, which keeps their creation out of the time.
    const QSize tamano = dibujar_balance().qimage().size();
    const QFont f14 = _fuente(14);
    const QFont f30 = _fuente(30, true);
    for (auto _ : state) {
        QImage img(850, tamano.height() + 100, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are handed over, so all the
            // drawing is finished inside the measured pass.
            QPainter p(&img);
            p.setFont(f30);
            p.drawText(QPointF(300, 60), QStringLiteral("Mi Restaurante"));
            p.setFont(f14);
            // 100 texts and 100 rules one pixel high, 11 pixels apart: the text baselines run from
            // 180 to 1269 and overlap, since just the number of calls matters.
            for (int i = 0; i < 100; ++i) {
                p.drawText(QPointF(40, 180 + 11 * i), QStringLiteral("1. Orden de tacos al pastor número 3"));
                p.fillRect(QRectF(30, 200 + 11 * i, 790, 1), Qt::gray);
            }
            // 13 bars 26 wide at steps of 30 leave gaps of 4 and span x from 400 to 786.
            for (int i = 0; i < 13; ++i) {
                p.fillRect(QRectF(400 + 30 * i, 220, 26, 100), Qt::darkGreen);
            }
        }
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_generar_reporte_imagen_base)->Unit(benchmark::kMillisecond);

// 1500 products, kept for the whole process like the balance. Stock cycles through 0 to 19 against
// a minimum of 5, so 5 rows in every 20, 375 in all, are below their minimum.
const Filas& inventario()
{
    static const Filas* filas = [] {
        auto* n = new Filas;
        for (int i = 0; i < 1500; ++i) {
            n->push_back(fila({{"nombre_producto", std::string("Cerveza clara ") + std::to_string(i)},
                               {"presentacion", std::string("355 ml")},
                               {"categoria", std::string("Bebidas")},
                               {"descripcion", std::string("Botella fría")},
                               {"precio_costo_efectivo", 18.0},
                               {"precio_venta_efectivo", 45.0},
                               {"stock", static_cast<double>(i % 20)},
                               {"stock_minimo", 5.0}}));
        }
        return n;
    }();
    return *filas;
}

// The highest resident size the process has reached so far, which Linux gives in KiB. It does not
// fall when memory is freed, so a difference of two readings shows growth past the earlier peak
// and nothing smaller.
long pico_kib()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_generar_inventario_imagen(benchmark::State& state)
{
    const Filas& filas = inventario();
    // Peak memory growth of the first drawing of the process over the canvas it allocates: at
    // most 2 (one canvas, cropped in place).
    static const double crecimiento = [&] {
        // Taken after the rows exist, so they are not charged to the drawing. The result is static
        // because a second drawing would fit under the peak left by the first and read as almost
        // no growth.
        const long antes = pico_kib();
        const ImagenDocumento img = generar_inventario_imagen("Mi Restaurante", "Todos", filas);
        // Width x height x 4 bytes per pixel: 1150 x 39248 x 4 = 180,540,800 bytes. The KiB
        // reading is multiplied by 1024 to match, so a result of 1 means growth equal to one
        // canvas.
        const double lienzo = 1150.0 * (178 + 26 * 1500 + 8 + 22 + 40) * 4;
        return static_cast<double>(pico_kib() - antes) * 1024.0 / lienzo;
    }();
    for (auto _ : state) {
        ImagenDocumento img = generar_inventario_imagen("Mi Restaurante", "Todos", filas);
        benchmark::DoNotOptimize(img.qimage().constBits());
    }
    state.counters["rss_sobre_lienzo"] = crecimiento;
}
BENCHMARK(BM_generar_inventario_imagen)->Unit(benchmark::kMillisecond);

// The same canvas and seven cells per row with bare drawText.
void BM_generar_inventario_imagen_base(benchmark::State& state)
{
    const Filas& filas = inventario();
    const QFont f13 = _fuente(13);
    const int alto = 178 + 26 * 1500 + 80;
    for (auto _ : state) {
        QImage img(1150, alto, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            p.setFont(f13);
            // The left edge of each of the seven columns; the texts are neither measured nor
            // wrapped.
            const double xs[] = {40, 340, 680, 820, 910, 1000, 1070};
            for (std::size_t i = 0; i < filas.size(); ++i) {
                // Rows are 26 apart, so the last of the 1500 has its baseline at 190 + 26 x 1499 =
                // 39164, still inside the 39258 rows of the canvas.
                const double y = 190 + 26.0 * static_cast<double>(i);
                const Fila& f = filas[i];
                // The name is the one cell read from the row and converted from UTF-8; the others
                // are literals or a number computed from i.
                p.drawText(QPointF(xs[0], y),
                           QString::fromStdString(f.texto("nombre_producto")) + " (355 ml)");
                p.drawText(QPointF(xs[1], y), QStringLiteral("Botella fría"));
                p.drawText(QPointF(xs[2], y), QStringLiteral("Bebidas"));
                p.drawText(QPointF(xs[3], y), QStringLiteral("$18.00"));
                p.drawText(QPointF(xs[4], y), QStringLiteral("$45.00"));
                p.drawText(QPointF(xs[5], y), QString::number(i % 20));
                p.drawText(QPointF(xs[6], y), QStringLiteral("5"));
            }
        }
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_generar_inventario_imagen_base)->Unit(benchmark::kMillisecond);

// A tall page for the PDF and pixmap benchmarks: 307 lines of text, 26 apart, with the last
// baseline at 7986 of 8000. They build it before their loops, so its drawing is not timed.
ImagenDocumento pagina_grande()
{
    ImagenDocumento img(1150, 8000);
    QPainter p(&img.qimage());
    p.setFont(_fuente(13));
    for (int y = 30; y < 8000; y += 26) {
        p.drawText(QPointF(40, y),
                   QStringLiteral("Cerveza clara (355 ml)   Botella fría   Bebidas   $18.00   $45.00"));
    }
    return img;
}

void BM_bytes_pdf(benchmark::State& state)
{
    const ImagenDocumento img = pagina_grande();
    for (auto _ : state) {
        QByteArray pdf = bytes_pdf(img);
        benchmark::DoNotOptimize(pdf.data());
    }
}
BENCHMARK(BM_bytes_pdf)->Unit(benchmark::kMillisecond);

void BM_bytes_pdf_base(benchmark::State& state)
{
    const ImagenDocumento img = pagina_grande();
    for (auto _ : state) {
        QByteArray pdf;
        // The buffer writes into pdf and has to be open before the writer starts on it; pdf is
        // declared first so that it outlives the buffer.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        {
            // Painter and writer live in this block so that both are gone before pdf is read: the
            // closing part of a PDF is written when painting ends.
            QPdfWriter w(&buffer);
            // At 72 dots per inch one device unit is one point, so a page of 1150 x 8000 points
            // takes the image pixel for pixel. Zero margins keep the origin at the corner of the
            // sheet.
            w.setResolution(72);
            w.setPageSize(QPageSize(QSizeF(1150, 8000), QPageSize::Point));
            w.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter p(&w);
            p.drawImage(QPointF(0, 0), img.qimage());
        }
        benchmark::DoNotOptimize(pdf.data());
    }
}
BENCHMARK(BM_bytes_pdf_base)->Unit(benchmark::kMillisecond);

void BM_pixmap_de(benchmark::State& state)
{
    const ImagenDocumento img = pagina_grande();
    for (auto _ : state) {
        QPixmap p = pixmap_de(img);
        // The key is a cheap value that depends on the pixmap, enough to keep the conversion from
        // being optimised away without reading any pixels.
        benchmark::DoNotOptimize(p.cacheKey());
    }
}
// Under a tenth of a microsecond each: read in nanoseconds, or both print as 0.000 ms.
BENCHMARK(BM_pixmap_de)->Unit(benchmark::kNanosecond);

void BM_pixmap_de_base(benchmark::State& state)
{
    const ImagenDocumento img = pagina_grande();
    for (auto _ : state) {
        // The pixmap dies at the end of each pass, so releasing it is part of the measured time.
        QPixmap p = QPixmap::fromImage(img.qimage());
        benchmark::DoNotOptimize(p.cacheKey());
    }
}
BENCHMARK(BM_pixmap_de_base)->Unit(benchmark::kNanosecond);

} // namespace
