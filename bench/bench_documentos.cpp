// Drawing a receipt: the layout, the fonts, the logo and the crop should cost little more
// than painting the same text on a plain image.
#include "generador.h"

#include "documentos/ticket.h"

#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace velmora;

struct Recibo
{
    std::filesystem::path logo;
    Fila venta;
    Filas detalle;
    ConfigTicket config;
};

const Recibo& recibo()
{
    static const Recibo* r = [] {
        auto* nuevo = new Recibo;
        nuevo->logo = bench::logo_de_muestra();
        nuevo->venta = venta_muestra();
        nuevo->venta.poner("fecha", std::string("2026-03-14 13:30:00"));
        const Filas muestra = detalle_muestra();
        for (int i = 0; i < 20; ++i) {
            nuevo->detalle.push_back(muestra[static_cast<std::size_t>(i % 2)]);
        }
        nuevo->config.ancho_papel_px = 576;
        return nuevo;
    }();
    return *r;
}

void BM_generar_ticket_imagen(benchmark::State& state)
{
    const Recibo& r = recibo();
    // Warmed as its baseline is: one drawing before the loop loads the fonts and the logo.
    benchmark::DoNotOptimize(generar_ticket_imagen("Mi Restaurante", r.venta, r.detalle, r.config, r.logo));
    for (auto _ : state) {
        ImagenDocumento img = generar_ticket_imagen("Mi Restaurante", r.venta, r.detalle, r.config, r.logo);
        benchmark::DoNotOptimize(img.qimage().constBits());
    }
}
// A pair of about a millisecond each: some 400 drawings in each of the five runs hold the
// ratio steady.
constexpr double SEGUNDOS_POR_MEDIDA = 0.4;
BENCHMARK(BM_generar_ticket_imagen)->Unit(benchmark::kMillisecond)->MinTime(SEGUNDOS_POR_MEDIDA);

// The same final size filled and the same twenty item lines (name, quantity, unit price,
// subtotal) drawn with plain drawText at fixed places.
void BM_generar_ticket_imagen_base(benchmark::State& state)
{
    const Recibo& r = recibo();
    const QSize tamano =
        generar_ticket_imagen("Mi Restaurante", r.venta, r.detalle, r.config, r.logo).qimage().size();
    const QFont fuente = _cargar_fuente("Courier New", 16);
    for (auto _ : state) {
        QImage img(tamano, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            p.setFont(fuente);
            p.setPen(Qt::black);
            for (int i = 0; i < 20; ++i) {
                const Fila& l = r.detalle[static_cast<std::size_t>(i)];
                const double y = 300 + 28 * i;
                p.drawText(QPointF(16, y), QString::fromStdString(l.texto("nombre_producto")));
                p.drawText(QPointF(300, y), QString::number(l.entero("cantidad")));
                p.drawText(QPointF(380, y),
                           QString::fromStdString(formato_dinero(l.real("precio_unitario"))));
                p.drawText(QPointF(500, y), QString::fromStdString(formato_dinero(l.real("subtotal"))));
            }
        }
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_generar_ticket_imagen_base)->Unit(benchmark::kMillisecond)->MinTime(SEGUNDOS_POR_MEDIDA);

} // namespace
