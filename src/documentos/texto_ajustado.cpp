#include "documentos/texto_ajustado.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace velmora {

int tamano_minimo_texto_libre(int tamano)
{
    return std::max(TAMANO_MINIMO_TEXTO_LIBRE,
                    static_cast<int>(std::ceil(tamano * PROPORCION_MINIMA_TEXTO_LIBRE)));
}

namespace {

// One shaping each for the advance and the ink: a receipt fits a dozen free texts per drawing.
struct Medida
{
    double avance = 0;
    QRectF tinta;
};

Medida medir(const QPaintDevice* superficie, const QString& texto, const QFont& fuente)
{
    if (texto.isEmpty()) {
        return {};
    }
    const QFontMetricsF m(fuente, superficie);
    return {m.horizontalAdvance(texto), m.boundingRect(texto)};
}

double ancho_de(const Medida& m)
{
    return std::max(m.avance, m.tinta.right()) - std::min(0.0, m.tinta.left());
}

TextoAjustado terminado(TextoAjustado r, const Medida& m)
{
    r.avance = m.avance;
    r.sobra = std::max(0.0, -m.tinta.left());
    return r;
}

} // namespace

double ancho_con_tinta(const QPaintDevice* superficie, const QString& texto, const QFont& fuente)
{
    return ancho_de(medir(superficie, texto, fuente));
}

TextoAjustado ajustar_texto(const QPaintDevice* superficie, const QString& texto, const QFont& fuente,
                            double ancho)
{
    Medida m = medir(superficie, texto, fuente);
    TextoAjustado r{texto, fuente, ancho_de(m)};
    if (r.ancho <= ancho || texto.isEmpty()) {
        return terminado(r, m);
    }
    // A font given in points has no pixel size to step down: it is measured as it comes.
    const int desde = fuente.pixelSize();
    if (desde > 0) {
        const int tamano_minimo = tamano_minimo_texto_libre(desde);
        for (int tamano = desde - 1; tamano >= std::max(1, tamano_minimo); --tamano) {
            r.fuente.setPixelSize(tamano);
            m = medir(superficie, texto, r.fuente);
            r.ancho = ancho_de(m);
            if (r.ancho <= ancho) {
                return terminado(r, m);
            }
        }
    }
    const QFontMetricsF metricas(r.fuente, superficie);
    // Qt elides by advance; the ink may overhang, so narrow the width until the ink fits too.
    for (double limite = ancho; limite > 0; limite -= 1) {
        r.texto = metricas.elidedText(texto, Qt::ElideRight, limite);
        m = {metricas.horizontalAdvance(r.texto), metricas.boundingRect(r.texto)};
        r.ancho = ancho_de(m);
        if (r.ancho <= ancho) {
            return terminado(r, m);
        }
    }
    r.texto.clear();
    r.ancho = 0;
    return r;
}

double centrar_dentro(double centro, const TextoAjustado& texto, double izquierda, double derecha)
{
    const double x = centro - texto.avance / 2.0;
    return std::max(izquierda + texto.sobra, std::min(x, derecha - texto.ancho + texto.sobra));
}

} // namespace velmora
