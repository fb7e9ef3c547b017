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

double ancho_con_tinta(const QPaintDevice* superficie, const QString& texto, const QFont& fuente)
{
    if (texto.isEmpty()) {
        return 0;
    }
    const QFontMetricsF m(fuente, superficie);
    const QRectF tinta = m.boundingRect(texto);
    return std::max(m.horizontalAdvance(texto), tinta.right()) - std::min(0.0, tinta.left());
}

TextoAjustado ajustar_texto(const QPaintDevice* superficie, const QString& texto, const QFont& fuente,
                            double ancho, int tamano_minimo)
{
    auto medido = [&](TextoAjustado r) {
        const QFontMetricsF m(r.fuente, superficie);
        r.avance = m.horizontalAdvance(r.texto);
        r.sobra = r.texto.isEmpty() ? 0.0 : std::max(0.0, -m.boundingRect(r.texto).left());
        return r;
    };
    TextoAjustado r{texto, fuente, ancho_con_tinta(superficie, texto, fuente)};
    if (r.ancho <= ancho || texto.isEmpty()) {
        return medido(r);
    }
    // A font given in points has no pixel size to step down: it is measured as it comes.
    const int desde = fuente.pixelSize();
    if (desde > 0) {
        for (int tamano = desde - 1; tamano >= std::max(1, tamano_minimo); --tamano) {
            r.fuente.setPixelSize(tamano);
            r.ancho = ancho_con_tinta(superficie, texto, r.fuente);
            if (r.ancho <= ancho) {
                return medido(r);
            }
        }
    }
    const QFontMetricsF m(r.fuente, superficie);
    // Qt elides by advance; the ink may overhang, so narrow the width until the ink fits too.
    for (double limite = ancho; limite > 0; limite -= 1) {
        r.texto = m.elidedText(texto, Qt::ElideRight, limite);
        r.ancho = ancho_con_tinta(superficie, r.texto, r.fuente);
        if (r.ancho <= ancho) {
            return medido(r);
        }
    }
    r.texto.clear();
    r.ancho = 0;
    return r;
}

TextoAjustado ajustar_texto(const QPaintDevice* superficie, const QString& texto, const QFont& fuente,
                            double ancho)
{
    return ajustar_texto(superficie, texto, fuente, ancho, tamano_minimo_texto_libre(fuente.pixelSize()));
}

double centrar_dentro(double centro, const TextoAjustado& texto, double izquierda, double derecha)
{
    const double x = centro - texto.avance / 2.0;
    return std::max(izquierda + texto.sobra, std::min(x, derecha - texto.ancho + texto.sobra));
}

} // namespace velmora
