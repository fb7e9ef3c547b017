// The "Ver" menu's pages are drawn in full every time they show: the longest tip card and the
// compatibility page, each beside a plain drawText baseline of the same texts on a canvas of the
// same size, and one step of the paging dialog (draw, pixmap, show).
#include "documentos/reporte.h"
#include "oficina/contenido_ver.h"
#include "qt_ui/ventana/ver_qt.h"

#include "datos/database.h"
#include "datos/rutas.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace velmora;

const contenido_ver::Tarjeta& tip_mas_largo()
{
    return *std::max_element(
        contenido_ver::CONSEJOS_SISTEMA.begin(), contenido_ver::CONSEJOS_SISTEMA.end(),
        [](const auto& a, const auto& b) { return std::strlen(a.texto) < std::strlen(b.texto); });
}

// The page's texts as lines already broken, for the baselines.
struct Lineas
{
    std::vector<QString> textos;
    std::vector<QFont> fuentes;
    int alto = 0;
};

Lineas romper(const std::vector<std::pair<QString, QFont>>& bloques, double ancho, int alto)
{
    QImage borrador(1, 1, QImage::Format_RGB32);
    QPainter p(&borrador);
    Lineas l;
    for (const auto& [texto, fuente] : bloques) {
        for (const QStringList& linea : _partir_lineas(p, texto, fuente, ancho)) {
            l.textos.push_back(linea.join(QLatin1Char(' ')));
            l.fuentes.push_back(fuente);
        }
    }
    l.alto = alto;
    return l;
}

void dibujar_base(benchmark::State& state, const Lineas& l, int ancho)
{
    for (auto _ : state) {
        QImage img(ancho, l.alto, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        double y = 30;
        for (std::size_t n = 0; n < l.textos.size(); ++n) {
            p.setFont(l.fuentes[n]);
            p.drawText(QPointF(30, y + 16), l.textos[n]);
            y += 22;
        }
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
}

void BM_generar_consejo_imagen(benchmark::State& state)
{
    const auto& t = tip_mas_largo();
    for (auto _ : state) {
        auto img = generar_consejo_imagen("Mi Restaurante", 42, 42, t.titulo, t.texto, t.icono);
        benchmark::DoNotOptimize(img.qimage().constBits());
    }
}
BENCHMARK(BM_generar_consejo_imagen)->Unit(benchmark::kMillisecond);

void BM_generar_consejo_imagen_base(benchmark::State& state)
{
    const auto& t = tip_mas_largo();
    const int alto = generar_consejo_imagen("Mi Restaurante", 42, 42, t.titulo, t.texto, t.icono).alto();
    const Lineas l = romper({{QStringLiteral("Mi Restaurante"), _fuente(22, true)},
                             {QString::fromUtf8(t.titulo), _fuente(19, true)},
                             {QString::fromUtf8(t.texto), _fuente(17)},
                             {QStringLiteral("Consejo 42 de 42"), _fuente(15)}},
                            580, alto);
    dibujar_base(state, l, ANCHO_TARJETA);
}
BENCHMARK(BM_generar_consejo_imagen_base)->Unit(benchmark::kMillisecond);

DiagnosticoEquipo diagnostico_fijo() { return ver_qt::diagnostico_equipo(1366, 768, 100); }

void BM_generar_compatibilidad_imagen(benchmark::State& state)
{
    const DiagnosticoEquipo d = diagnostico_fijo();
    for (auto _ : state) {
        auto img = generar_compatibilidad_imagen("Mi Restaurante", ANCHO_PAGINA_INFO, d);
        benchmark::DoNotOptimize(img.qimage().constBits());
    }
}
BENCHMARK(BM_generar_compatibilidad_imagen)->Unit(benchmark::kMillisecond);

// The same texts the page holds, broken at the content width and drawn line by line.
void BM_generar_compatibilidad_imagen_base(benchmark::State& state)
{
    const DiagnosticoEquipo d = diagnostico_fijo();
    const int alto = generar_compatibilidad_imagen("Mi Restaurante", ANCHO_PAGINA_INFO, d).alto();
    // The page's own words, recorded once.
    std::vector<std::pair<QString, QFont>> bloques;
    {
        GrabadorDeReporte g;
        generar_compatibilidad_imagen("Mi Restaurante", ANCHO_PAGINA_INFO, d);
        QString linea;
        double y = -1;
        for (const auto& t : g.trazos()) {
            if (t.y != y && !linea.isEmpty()) {
                bloques.emplace_back(linea, _fuente(13));
                linea.clear();
            }
            y = t.y;
            linea += (linea.isEmpty() ? QString() : QStringLiteral(" ")) + t.texto;
        }
        bloques.emplace_back(linea, _fuente(13));
    }
    Lineas l;
    for (auto& [texto, fuente] : bloques) {
        l.textos.push_back(texto);
        l.fuentes.push_back(fuente);
    }
    l.alto = alto;
    dibujar_base(state, l, ANCHO_PAGINA_INFO);
}
BENCHMARK(BM_generar_compatibilidad_imagen_base)->Unit(benchmark::kMillisecond);

// One step of the tips dialog: the card drawn again, turned into a pixmap and shown.
void BM_paso_de_paginado(benchmark::State& state)
{
    QTemporaryDir dir;
    rutas::fijar_base_dir(dir.path().toStdString());
    {
        Database db(dir.filePath("restaurante.db").toStdString());
        auto d = ver_qt::abrir_consejos(nullptr, db);
        d->show();
        QApplication::processEvents();
        for (auto _ : state) {
            d->siguiente();
            QApplication::processEvents();
        }
        d->hide();
    }
    rutas::fijar_base_dir({});
}
BENCHMARK(BM_paso_de_paginado)->Unit(benchmark::kMillisecond);

} // namespace
