#pragma once
// Free text the owner types (the business name, an area, a fixed receipt line, a note) fitted
// into the room a drawing has for it: the font shrinks a pixel at a time down to a least size,
// then the text is cut with "…". Whatever was typed, it never runs past the edge or over a logo.
//
// Threads: pure functions; any thread.
#include <QFont>
#include <QString>

class QPaintDevice;

namespace velmora {

// Below this share of its size a shrunk text is no longer read at a glance: it is cut instead.
inline constexpr double PROPORCION_MINIMA_TEXTO_LIBRE = 0.6;
// No text is shrunk below this many pixels.
inline constexpr int TAMANO_MINIMO_TEXTO_LIBRE = 8;

struct TextoAjustado
{
    QString texto;
    QFont fuente;
    double ancho = 0;  // the width the text takes, ink included
    double avance = 0; // where the next text would start: what centring and right alignment use
    double sobra = 0;  // how far the ink reaches left of the text's left end
};

// The least size a free text in a font of `tamano` pixels shrinks to.
int tamano_minimo_texto_libre(int tamano);

// The width `texto` takes in `fuente` on `superficie` (nothing: the screen's resolution): its
// advance, widened by any ink that overhangs either end.
double ancho_con_tinta(const QPaintDevice* superficie, const QString& texto, const QFont& fuente);

// `texto` as it is when it fits `ancho`; else in `fuente` shrunk (pixel size) until it fits, but
// not below `tamano_minimo_texto_libre` of its size; else at that size, cut at the right with "…"
// until it fits.
TextoAjustado ajustar_texto(const QPaintDevice* superficie, const QString& texto, const QFont& fuente,
                            double ancho);

// The left end of `texto` centred on `centro` by its advance, moved just enough for its ink to
// stay inside [izquierda, derecha].
double centrar_dentro(double centro, const TextoAjustado& texto, double izquierda, double derecha);

} // namespace velmora
