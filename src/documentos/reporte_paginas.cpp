// The pages of the "Ver" menu: justified text, callouts, the traffic light, the wordmark, the
// card icons and the three drawers. Each page is laid out first (lines broken on a scratch
// image to add up the height), then drawn on an image of that height and cut to its ink.
#include "documentos/reporte.h"

#include "escritorio/paleta.h"
#include "escritorio/texto_qt.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora {

namespace {

// Colours travel as "#rrggbb" text in the palette and in the score functions below, and become a
// QColor here. Text that Qt can't read as a colour gives an invalid QColor rather than an error.
QColor hex(std::string_view h) { return QColor(q(h)); }

QColor primario() { return hex(paleta::COLOR_PRIMARIO); }

const QColor TEXTO_CUERPO(0x33, 0x33, 0x33);
const QColor GRIS_TENUE(0x66, 0x66, 0x66);
const QColor GRIS_REGLA(0xdd, 0xdd, 0xdd);
const QColor GRIS_INTRO(0x55, 0x55, 0x55);
const QColor GRIS_CONTADOR(0x99, 0x99, 0x99);
const QColor TITULO_TARJETA(0x22, 0x22, 0x22);
const QColor FONDO_ICONO(0xea, 0xf1, 0xfb);
const QColor VERDE(0x2e, 0x7d, 0x32);
const QColor AMBAR(0xf5, 0x9e, 0x0b);
const QColor FONDO_AMBAR(0xff, 0xfb, 0xeb);
const QColor MARCA_ACENTO(0x90, 0xca, 0xf9);
const QColor SUBTITULO_MARCA(0xe3, 0xf0, 0xfd);

// Left and right margin of the three pages. The score dots of the compatibility page use fixed x
// positions (32 to 42, text at 52) that assume this value, so change them together.
constexpr int MARGEN = 30;
// Past the last line of a layout, so the cut to the ink never falls short.
constexpr int HOLGURA = 40;

// Measured against the painter's own device, because font metrics depend on its resolution;
// measuring for another surface could give a width that doesn't match what is drawn.
double avance(QPainter& p, const QString& texto, const QFont& fuente)
{
    return QFontMetricsF(fuente, p.device()).horizontalAdvance(texto);
}

// Rectangles include both corners.
QRectF caja(double x0, double y0, double x1, double y1) { return QRectF(x0, y0, x1 - x0 + 1, y1 - y0 + 1); }

void rellenar(QPainter& p, double x0, double y0, double x1, double y1, const QColor& color)
{
    p.fillRect(caja(x0, y0, x1, y1), color);
}

// The same y goes in for top and bottom, and since caja counts both corners the result is a line
// one pixel thick.
void regla(QPainter& p, double x0, double x1, double y, const QColor& color)
{
    rellenar(p, x0, y, x1, y, color);
}

// Pen and brush are restored afterwards, so a caller can draw a dot between two other pieces
// without setting its own state again.
void circulo(QPainter& p, double x0, double y0, double x1, double y1, const QColor& color)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(caja(x0, y0, x1, y1));
    p.restore();
}

// A scratch surface to measure on before the page's height is known.
struct Borrador
{
    // The image is one pixel high because nothing is painted on it; it lends its width and
    // resolution to the font metrics. The painter is opened on the image, so imagen has to stay
    // declared before p: it is built first and destroyed last.
    explicit Borrador(int ancho)
        : imagen(ancho, 1, QImage::Format_RGB32)
        , p(&imagen)
    {
    }
    QImage imagen;
    QPainter p;
};

// Hands out the document's own image by reference, so painting on it changes the page itself and
// not a copy.
QImage& lienzo(ImagenDocumento& img) { return img.qimage(); }

// Render hints belong to one painter, so each page calls this on its own painter before drawing
// anything.
void preparar(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

double alto_lineas(std::size_t n, double alto_linea) { return alto_linea * static_cast<double>(n); }

// ---- the icons ----

int entero(double v) { return static_cast<int>(v); } // the fraction dropped

// Round caps and joins keep the corners and loose ends of the icons from showing square tips. The
// width of 3 doesn't scale with the icon's radius.
QPen trazo(const QColor& c, double ancho = 3)
{
    QPen pen(c, ancho);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Pen on, no fill.
void contorno(QPainter& p, const QColor& c)
{
    p.setPen(trazo(c));
    p.setBrush(Qt::NoBrush);
}

// Fill on, no pen.
void lleno(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
}

// Every icon takes a centre, a radius and a colour, and leaves its last pen and brush set on the
// painter, so the caller has to save and restore around it. Sizes cut by entero are whole pixels:
// with r = 25.3, 1.8 * r = 45.54 becomes 45.
void icono_ventas(QPainter& p, double cx, double cy, double r, const QColor& c)
{
    const int w = entero(1.8 * r);
    const double x0 = cx - w / 2.0, y0 = cy - 0.3 * r;
    const double x1 = cx + 0.32 * w, y1 = cy + 0.55 * r;
    contorno(p, c);
    p.drawRect(QRectF(x0, y0, x1 - x0, y1 - y0));
    p.drawLine(QPointF(x0 - 14, y0 - 20), QPointF(x0, y0));
    lleno(p, c);
    // Both wheels are 14 across and start 2 above the bottom edge of the basket (12 - 14), so they
    // touch it and hang 12 below.
    p.drawEllipse(QRectF(x0 + 4, y1 + 12 - 14, 14, 14));
    p.drawEllipse(QRectF(x1 - 4 - 14, y1 + 12 - 14, 14, 14));
}

void icono_espera(QPainter& p, double cx, double cy, double r, const QColor& c)
{
    const double R = 0.95 * r;
    contorno(p, c);
    p.drawEllipse(QPointF(cx, cy), R, R);
    p.drawLine(QPointF(cx, cy), QPointF(cx, cy - 0.6 * R));
    p.drawLine(QPointF(cx, cy), QPointF(cx + 0.45 * R, cy + 0.18 * R));
}

// The gaps alone take 6 * 6 = 36 of the width and 6 * 4 = 24 of the height, and the keys share the
// rest. With r = 25.3 the frame is 48 by 27, so a key is 12 / 5 = 2.4 wide and 3 / 3 = 1 high. The
// height must stay above 24 for the keys to have any.
void icono_atajos(QPainter& p, double cx, double cy, double r, const QColor& c)
{
    const int w = entero(1.9 * r), h = entero(1.1 * r);
    const double x0 = cx - w / 2.0, y0 = cy - h / 2.0;
    contorno(p, c);
    p.drawRoundedRect(QRectF(x0, y0, w, h), 6, 6);
    constexpr int columnas = 5, filas = 3, hueco = 6;
    const double kw = (w - hueco * (columnas + 1)) / static_cast<double>(columnas);
    const double kh = (h - hueco * (filas + 1)) / static_cast<double>(filas);
    lleno(p, c);
    for (int f = 0; f < filas; ++f) {
        for (int k = 0; k < columnas; ++k) {
            p.drawRect(QRectF(x0 + hueco + k * (kw + hueco), y0 + hueco + f * (kh + hueco), kw, kh));
        }
    }
}

// The triangle runs from cy - R down to cy + 0.8 * R. The bar ends at cy + 0.25 * R and the dot
// starts at cy + 0.5 * R, which leaves a gap between them and keeps both inside the outline.
void icono_alertas(QPainter& p, double cx, double cy, double r, const QColor& c)
{
    const double R = 1.1 * r;
    contorno(p, c);
    p.drawPolygon(
        QPolygonF({QPointF(cx, cy - R), QPointF(cx + R, cy + 0.8 * R), QPointF(cx - R, cy + 0.8 * R)}));
    lleno(p, c);
    p.drawRect(QRectF(cx - 2, cy - 0.2 * R, 4, 0.45 * R));
    p.drawEllipse(QRectF(cx - 3, cy + 0.5 * R, 6, 0.1 * R));
}

void icono_caja(QPainter& p, double cx, double cy, double r, const QColor& c)
{
    const int w = entero(1.7 * r), h = entero(1.1 * r);
    const double x0 = cx - w / 2.0, y0 = cy - h / 2.0;
    contorno(p, c);
    p.drawRoundedRect(QRectF(x0, y0, w, h), 6, 6);
    p.drawLine(QPointF(x0, cy), QPointF(x0 + w, cy));
    p.drawEllipse(QPointF(cx, cy), 10, 10);
}

// The filled block comes last and shares the top right corner of the outer square, covering that
// stretch of its outline.
void icono_respaldo(QPainter& p, double cx, double cy, double r, const QColor& c)
{
    const int s = entero(1.6 * r);
    const double x0 = cx - s / 2.0, y0 = cy - s / 2.0;
    contorno(p, c);
    p.drawRect(QRectF(x0, y0, s, s));
    p.drawRect(QRectF(x0 + 0.18 * s, y0 + 0.5 * s, s - 0.36 * s, 0.38 * s));
    lleno(p, c);
    p.drawRect(QRectF(x0 + 0.55 * s, y0, 0.45 * s, 0.3 * s));
}

void icono_permisos(QPainter& p, double cx, double cy, double r, const QColor& c)
{
    const int w = entero(1.5 * r), h = entero(1.8 * r);
    contorno(p, c);
    p.drawPolygon(QPolygonF({QPointF(cx - w / 2.0, cy - h / 2.0), QPointF(cx + w / 2.0, cy - h / 2.0),
                             QPointF(cx + w / 2.0, cy + 0.08 * h), QPointF(cx, cy + h / 2.0),
                             QPointF(cx - w / 2.0, cy + 0.08 * h)}));
    // The tick is given in plain pixels, not in parts of r, so a different radius resizes the
    // shield around it but leaves the tick as it is.
    p.drawPolyline(QPolygonF({QPointF(cx - 12, cy), QPointF(cx - 2, cy + 12), QPointF(cx + 16, cy - 10)}));
}

void icono_estilo(QPainter& p, double cx, double cy, double r, const QColor& c)
{
    const double R = 1.15 * r;
    contorno(p, c);
    p.drawEllipse(QPointF(cx, cy), R, 0.75 * R);
    // The outline has no fill, so the page's background shows through it; this ellipse is painted
    // white to stand out as a hole against that background. The colour is set back to c before the
    // four dots.
    lleno(p, Qt::white);
    p.drawEllipse(QRectF(cx - 0.35 * R, cy + 0.15 * R, 0.7 * R, 0.5 * R));
    lleno(p, c);
    // The first element names std::pair and fixes the type of the list; the others are bare braces
    // that convert to it. Offsets are fractions of R, while the dots keep a radius of 7.
    for (const auto& [dx, dy] : {std::pair{-0.45, -0.35}, {0.0, -0.55}, {0.45, -0.35}, {0.55, 0.1}}) {
        p.drawEllipse(QPointF(cx + dx * R, cy + dy * R), 7, 7);
    }
}

void icono_impresion(QPainter& p, double cx, double cy, double r, const QColor& c)
{
    const int w = entero(1.9 * r);
    const double x0 = cx - w / 2.0;
    contorno(p, c);
    p.drawRect(QRectF(x0 + 0.15 * w, cy - r, 0.7 * w, 0.65 * r));
    p.drawRect(QRectF(x0, cy - 0.35 * r, w, 0.8 * r));
    lleno(p, c);
    // Drawn last, over the lower edge of the body: the body ends at cy + 0.45 * r and this sheet
    // runs from cy + 0.1 * r to cy + 0.85 * r.
    p.drawRect(QRectF(x0 + 0.2 * w, cy + 0.1 * r, 0.6 * w, 0.75 * r));
}

void icono_ejemplo(QPainter& p, double cx, double cy, double r, const QColor& c)
{
    const double cuello = 0.5 * r, cuerpo = 1.3 * r;
    contorno(p, c);
    p.drawRect(QRectF(cx - cuello / 2, cy - 1.1 * r, cuello, 0.6 * r));
    p.drawRoundedRect(QRectF(cx - cuerpo / 2, cy - 0.5 * r, cuerpo, 1.6 * r), 10, 10);
    // A thinner pen for the level line alone, which stops 5 pixels short of each wall so its round
    // caps don't run into the thicker outline.
    p.setPen(trazo(c, 2));
    p.drawLine(QPointF(cx - cuerpo / 2 + 5, cy + 0.2 * r), QPointF(cx + cuerpo / 2 - 5, cy + 0.2 * r));
}

void icono_correo(QPainter& p, double cx, double cy, double r, const QColor& c)
{
    const int w = entero(1.9 * r), h = entero(1.3 * r);
    const double x0 = cx - w / 2.0, y0 = cy - h / 2.0;
    contorno(p, c);
    p.drawRect(QRectF(x0, y0, w, h));
    // Both flaps end on this one point, a little below the centre, so they meet exactly.
    const QPointF punto(cx, cy + 0.12 * h);
    p.drawLine(QPointF(x0, y0), punto);
    p.drawLine(QPointF(x0 + w, y0), punto);
}

// Four tips at distance R on the axes alternate with four inner corners at 0.28 * R along both
// axes. Going round in this order gives the concave star; listing tips and corners apart would
// make the outline cross itself.
QPolygonF estrella(double cx, double cy, double R)
{
    const double i = 0.28 * R;
    return QPolygonF({QPointF(cx, cy - R), QPointF(cx + i, cy - i), QPointF(cx + R, cy),
                      QPointF(cx + i, cy + i), QPointF(cx, cy + R), QPointF(cx - i, cy + i),
                      QPointF(cx - R, cy), QPointF(cx - i, cy - i)});
}

void icono_destello(QPainter& p, double cx, double cy, double r, const QColor& c)
{
    lleno(p, c);
    p.drawPolygon(estrella(cx, cy, 1.15 * r));
    p.drawPolygon(estrella(cx + 0.9 * r, cy - 0.9 * r, 0.4 * r));
}

void icono_monitor(QPainter& p, double cx, double cy, double r, const QColor& c)
{
    const int w = entero(1.9 * r), h = entero(1.3 * r);
    // The screen sits 0.15 * r above the centre to leave room for the stand. The line drawn on the
    // screen uses the same shift, so it has to move along with y0.
    const double x0 = cx - w / 2.0, y0 = cy - 0.15 * r - h / 2.0;
    const double abajo = y0 + h;
    contorno(p, c);
    p.drawRoundedRect(QRectF(x0, y0, w, h), 6, 6);
    p.drawLine(QPointF(cx, abajo), QPointF(cx, abajo + 0.35 * r));
    p.drawLine(QPointF(cx - 0.35 * r, abajo + 0.35 * r), QPointF(cx + 0.35 * r, abajo + 0.35 * r));
    p.drawPolyline(QPolygonF({QPointF(cx - 0.18 * w, cy - 0.15 * r), QPointF(cx - 0.03 * w, cy + 0.05 * r),
                              QPointF(cx + 0.22 * w, cy - 0.35 * r)}));
}

// ---- shared page pieces ----

std::vector<std::vector<QStringList>> partir_todos(QPainter& p, const std::vector<QString>& textos,
                                                   const QFont& f, double ancho)
{
    // Results keep the order and number of the texts, which lets a caller pair entry n of the
    // result with entry n of its own list.
    std::vector<std::vector<QStringList>> r;
    r.reserve(textos.size());
    for (const auto& t : textos) {
        r.push_back(_partir_lineas(p, t, f, ancho));
    }
    return r;
}

// The gap is added after every item, the last one included, because _dibujar_bullets_justificados
// also moves past it. Two items of 2 and 1 lines, at 20 per line and a gap of 10, take 50 + 30 =
// 80.
double alto_bullets(const std::vector<std::vector<QStringList>>& partidos, double alto_linea, double entre)
{
    double alto = 0;
    for (const auto& l : partidos) {
        alto += alto_lineas(l.size(), alto_linea) + entre;
    }
    return alto;
}

// Padding of 16, 26 for the title, the body lines, and 16 again below. Three lines of 20 give 118.
// The page layouts and _dibujar_caja_destacada both use this sum, so the reserved height and the
// drawn one can't drift apart.
double alto_caja(std::size_t lineas, double alto_linea)
{
    return 16 + 26 + alto_lineas(lineas, alto_linea) + 16;
}

} // namespace

// ---- justified text ----

std::vector<QStringList> _partir_lineas(QPainter& p, const QString& texto, const QFont& fuente,
                                        double ancho_maximo)
{
    // The rule is the whole line's advance. The sum of the letters' own advances misses only the
    // kerning, a few pixels on a line: far from the limit the sum decides, near it the candidate
    // line is measured whole.
    constexpr double DUDA = 12;
    // The greedy breaking below fills each line with as many words as fit. A word wider than the
    // limit gets a line of its own and sticks out, since words aren't split. With a limit of 500,
    // an estimate of 480 is accepted and one of 520 refused without shaping the line; one of 505
    // is measured whole and may still fit.
    const QFontMetricsF m(fuente, p.device());
    const auto suma = [&](const QString& s) {
        double total = 0;
        for (const QChar c : s) {
            total += m.horizontalAdvance(c);
        }
        return total;
    };
    const double blanco = m.horizontalAdvance(QLatin1Char(' '));
    // Blanks in a row give empty words, which are kept and so come back as blanks when the line is
    // joined. An empty text gives one empty word.
    const QStringList palabras = texto.split(QLatin1Char(' '));
    std::vector<QStringList> lineas;
    QStringList actual;
    QString unida;
    double largo = 0; // the current line's estimated advance
    for (const QString& palabra : palabras) {
        // The word's own letters are added up once and carried in largo, so accepting a word
        // doesn't mean measuring the growing line again from its start.
        const double propio = suma(palabra);
        if (actual.isEmpty()) {
            actual << palabra;
            unida = palabra;
            largo = propio;
            continue;
        }
        const QString candidata = unida + QLatin1Char(' ') + palabra;
        double con_ella = largo + blanco + propio;
        if (std::abs(con_ella - ancho_maximo) <= DUDA) {
            con_ella = m.horizontalAdvance(candidata);
        }
        if (con_ella <= ancho_maximo) {
            actual << palabra;
            unida = candidata;
            // When the candidate was measured whole, the exact advance replaces the estimate here,
            // which clears the error gathered so far on this line.
            largo = con_ella;
        } else {
            lineas.push_back(actual);
            actual = QStringList{palabra};
            unida = palabra;
            largo = propio;
        }
    }
    // The loop stores a line when the next word overflows it, so the last one is still pending. As
    // split returns at least one word, the result has at least one line.
    lineas.push_back(actual);
    return lineas;
}

// Expects lines broken with the same font and a width no greater than ancho; wider ones would get
// a negative spacing and be squeezed. Returns the y just below the last line, or y unchanged when
// there are no lines, so calls can be chained.
double _dibujar_lineas_justificadas(QPainter& p, const std::vector<QStringList>& lineas, const QFont& fuente,
                                    double x, double ancho, double y, double alto_linea, const QColor& color)
{
    const QFontMetricsF m(fuente, p.device());
    for (std::size_t n = 0; n < lineas.size(); ++n) {
        const QStringList& palabras = lineas[n];
        const QString unida = palabras.join(QLatin1Char(' '));
        // The last line of a paragraph keeps its natural spacing. A line with a single word has no
        // gap to widen, and would divide by zero below.
        if (n + 1 == lineas.size() || palabras.size() < 2) {
            _texto(p, unida, x, y, fuente, color);
        } else {
            // The space left over goes equally to the gaps: each blank widened by the same amount,
            // the line shaped once, its last word ending at x + ancho.
            QFont estirada(fuente);
            // For a width of 600 and a line of five words that measures 580, the 20 left over is
            // split among four gaps, 5 for each blank.
            estirada.setWordSpacing((ancho - m.horizontalAdvance(unida)) /
                                    static_cast<double>(palabras.size() - 1));
            _texto(p, unida, x, y, estirada, color);
        }
        y += alto_linea;
    }
    return y;
}

// Breaks the items itself instead of taking lines already broken, so a page that reserves height
// for them must have measured with the same font, width and gap.
double _dibujar_bullets_justificados(QPainter& p, const std::vector<QString>& items, const QFont& fuente,
                                     double x_izquierda, double x_derecha, double y, double alto_linea,
                                     double sangria, double entre_items, const QColor& color)
{
    const double ancho = x_derecha - x_izquierda - sangria;
    // The bullet goes at the left edge and the text starts sangria further in; every line of the
    // item keeps that indent, not just the first.
    for (const QString& item : items) {
        const auto lineas = _partir_lineas(p, item, fuente, ancho);
        _texto(p, QStringLiteral("•"), x_izquierda, y, fuente, color);
        y = _dibujar_lineas_justificadas(p, lineas, fuente, x_izquierda + sangria, ancho, y, alto_linea,
                                         color);
        y += entre_items;
    }
    return y;
}

// The body arrives already broken and must have been broken for the box's width minus 48, that is
// 24 of inner space on each side. Returns the lower edge, without any gap after it.
double _dibujar_caja_destacada(QPainter& p, double x_izquierda, double x_derecha, double y,
                               const QString& titulo, const std::vector<QStringList>& cuerpo,
                               const QFont& fuente_titulo, const QFont& fuente_texto, const QColor& barra,
                               const QColor& relleno, double alto_linea)
{
    const double alto = alto_caja(cuerpo.size(), alto_linea);
    const double abajo = y + alto;
    rellenar(p, x_izquierda, y, x_derecha, abajo, relleno);
    // Painted over the fill, so it has to come second. Both corners count, which makes the bar 6
    // pixels wide.
    rellenar(p, x_izquierda, y, x_izquierda + 5, abajo, barra);
    _texto(p, titulo, x_izquierda + 24, y + 16, fuente_titulo, barra);
    _dibujar_lineas_justificadas(p, cuerpo, fuente_texto, x_izquierda + 24, x_derecha - x_izquierda - 48,
                                 y + 16 + 26, alto_linea, TEXTO_CUERPO);
    return abajo;
}

// ---- the traffic light ----

std::string _color_por_puntaje(int puntos, int maximo)
{
    // Tested first so that a part with nothing to score (0 of 0) comes out green and not red. With
    // a maximum of 10, a 10 is green, a 0 is red and anything from 1 to 9 is amber.
    if (maximo <= 0 || puntos >= maximo) {
        return "#2e7d32";
    }
    if (puntos <= 0) {
        return "#c62828";
    }
    return "#f59e0b";
}

// The keys must match, letter for letter, the texts that _color_por_puntaje returns: the
// compatibility page looks them up with at(), which throws when a key isn't there.
const std::map<std::string, std::string> _FONDO_POR_COLOR = {
    {"#2e7d32", "#f0fdf4"},
    {"#f59e0b", "#fffbeb"},
    {"#c62828", "#fef2f2"},
};

// ---- icons ----

const std::map<std::string, DibujoDeIcono> ICONOS_CONSEJOS = {
    {"ventas", icono_ventas},     {"espera", icono_espera}, {"atajos", icono_atajos},
    {"alertas", icono_alertas},   {"caja", icono_caja},     {"respaldo", icono_respaldo},
    {"permisos", icono_permisos}, {"estilo", icono_estilo}, {"impresion", icono_impresion},
    {"ejemplo", icono_ejemplo},   {"correo", icono_correo}, {"destello", icono_destello},
    {"monitor", icono_monitor},
};

// An unknown or empty key falls back to the alert icon, so the returned function can be called
// without checking it.
DibujoDeIcono icono_de(const std::string& clave)
{
    const auto it = ICONOS_CONSEJOS.find(clave);
    return it == ICONOS_CONSEJOS.end() ? icono_alertas : it->second;
}

// ---- the compatibility page ----

namespace {

const char* const INTRO_COMPATIBILIDAD =
    "Este programa ya trae dentro todo lo que necesita para funcionar: no hace falta instalar nada más, ni "
    "bases de datos, ni programas aparte, ni complementos.";

// Built on the first call and kept for the rest of the run. The page reads it twice, once to
// measure and once to draw, and gets the same list both times.
const std::vector<QString>& requisitos_minimos()
{
    static const std::vector<QString> r = {
        QStringLiteral(
            "Sistema operativo: Windows 10 de 64 bits, porque la plataforma con la que está hecho el "
            "programa ya no funciona en Windows 8.1 ni en versiones anteriores."),
        QStringLiteral("Procesador: cualquier procesador x64 de los últimos 10 años aproximadamente."),
        QStringLiteral("Memoria RAM: 4 GB."),
        QStringLiteral("Espacio en disco: 200 MB libres (instalación, base de datos y primeros respaldos)."),
        QStringLiteral("Pantalla: resolución 1366 x 768."),
        QStringLiteral(
            "Impresora: no es obligatoria — sin ninguna configurada, el sistema funciona igual, solo no "
            "podrá imprimir tickets."),
        QStringLiteral(
            "Conexión a internet: no es obligatoria para el uso diario (ventas, inventario, clientes, "
            "reportes, etc.), pero si usas cobro con terminal física (Mercado Pago Point / Stripe), se "
            "necesita internet para esas funciones en particular."),
        QStringLiteral(
            "Permisos: ninguno especial; no se necesita ser administrador de Windows para instalarlo ni "
            "para usarlo."),
    };
    return r;
}

const std::vector<QString>& requisitos_recomendados()
{
    static const std::vector<QString> r = {
        QStringLiteral("Sistema operativo: Windows 11 de 64 bits."),
        QStringLiteral("Procesador: cualquier x64 reciente (de gama i3 / Ryzen 3 en adelante sobra)."),
        QStringLiteral("Memoria RAM: 8 GB."),
        QStringLiteral(
            "Espacio en disco: 1 GB libre, para que los respaldos y reportes exportados no se queden sin "
            "espacio con el tiempo."),
        QStringLiteral(
            "Pantalla: 1920 x 1080, con el escalado de Windows al 100% (con escalados mayores el texto se "
            "puede ver un poco borroso — una limitación normal de este tipo de programas de escritorio, no "
            "un error del sistema)."),
        QStringLiteral(
            "Impresora: térmica de tickets o una impresora normal, instalada y configurada desde Windows."),
        QStringLiteral(
            "Antivirus: agregar una excepción para el programa — los .exe de un solo archivo como este a "
            "veces los marca Windows Defender/SmartScreen como sospechosos la primera vez, aunque no lo "
            "sean."),
    };
    return r;
}

const char* const LIMITACION = "El sistema está pensado para trabajar en una sola computadora a la vez. No "
                               "abras la misma base de datos desde "
                               "dos computadoras al mismo tiempo, ni siquiera desde una carpeta compartida "
                               "en la red: los cambios de una "
                               "pueden pisar los de la otra. Tener varias cajas cobrando al mismo tiempo "
                               "queda fuera de lo que hace este "
                               "sistema.";

} // namespace

ImagenDocumento generar_compatibilidad_imagen(std::string_view nombre_negocio, int ancho,
                                              const DiagnosticoEquipo& diagnostico)
{
    const double izq = MARGEN, der = ancho - MARGEN, contenido = der - izq, centro = ancho / 2.0;
    const QFont f_titulo = _fuente(28, true), f_sub = _fuente(15), f_seccion = _fuente(16, true),
                f_texto = _fuente(13);
    constexpr double LH = 20;
    // The width left for text inside a callout: it has to equal the x_derecha - x_izquierda - 48
    // that _dibujar_caja_destacada justifies to.
    const double ancho_caja = contenido - 48;
    const QString titulo_puntaje =
        QStringLiteral("Puntaje de compatibilidad: %1/100").arg(diagnostico.puntaje);
    // One text per part, in the same order as diagnostico.partes, so index n later finds both the
    // lines and the score of the same part.
    std::vector<QString> partes;
    for (const auto& parte : diagnostico.partes) {
        partes.push_back(q(parte.etiqueta) + QStringLiteral(": ") + q(parte.detectado));
    }

    // Layout on a scratch surface.
    std::vector<QStringList> intro, limitacion, veredicto;
    std::vector<std::vector<QStringList>> minimos, recomendados, lineas_partes;
    {
        Borrador b(ancho);
        intro = _partir_lineas(b.p, QString::fromUtf8(INTRO_COMPATIBILIDAD), f_texto, contenido);
        // The 18 here and the gap of 10 in the height sum stand for the indent and gap of
        // _dibujar_bullets_justificados, whose calls below pass neither and take the defaults. If
        // those defaults change, these numbers must follow.
        minimos = partir_todos(b.p, requisitos_minimos(), f_texto, contenido - 18);
        recomendados = partir_todos(b.p, requisitos_recomendados(), f_texto, contenido - 18);
        limitacion = _partir_lineas(b.p, QString::fromUtf8(LIMITACION), f_texto, ancho_caja);
        veredicto = _partir_lineas(b.p, q(diagnostico.veredicto), f_texto, ancho_caja);
        // Broken 4 pixels narrower than the contenido - 22 they are drawn into, so each justified
        // line has at least that much to spread over its gaps.
        lineas_partes = partir_todos(b.p, partes, f_texto, contenido - 26);
    }
    // Repeats, in order, every step that y takes in the drawing below. A step changed in one place
    // must be changed in the other, or the page may come out too short and lose its end.
    double alto = 30 + 36 + 24 + 20 + alto_lineas(intro.size(), LH) + 16 + 28 +
                  alto_bullets(minimos, LH, 10) + 16 + 28 + alto_bullets(recomendados, LH, 10) + 16 +
                  alto_caja(limitacion.size(), LH) + 16 + 28 + alto_caja(veredicto.size(), LH) + 16;
    for (const auto& l : lineas_partes) {
        alto += alto_lineas(l.size(), LH) + 6;
    }

    // The height is rounded up, because a fraction cut off would take part of the last row.
    ImagenDocumento imagen(ancho, static_cast<int>(std::ceil(alto)) + HOLGURA);
    {
        // The inner block closes the painter before the image is read again by
        // recortar_al_contenido; Qt needs painting on an image to be finished by then.
        QPainter p(&lienzo(imagen));
        preparar(p);
        double y = 30;
        _texto_centro_libre(p, q(nombre_negocio), centro, izq, der, y, f_titulo, primario());
        y += 36;
        _texto_centro(p, QStringLiteral("Compatibilidad con el sistema"), centro, y, f_sub, Qt::black);
        y += 24;
        regla(p, izq, der, y, Qt::black);
        y += 20;
        y = _dibujar_lineas_justificadas(p, intro, f_texto, izq, contenido, y, LH, GRIS_INTRO);
        y += 16;
        _texto(p, QStringLiteral("Requisitos mínimos"), izq, y, f_seccion, primario());
        y += 28;
        y = _dibujar_bullets_justificados(p, requisitos_minimos(), f_texto, izq, der, y, LH);
        y += 16;
        _texto(p, QStringLiteral("Requisitos recomendados"), izq, y, f_seccion, VERDE);
        y += 28;
        y = _dibujar_bullets_justificados(p, requisitos_recomendados(), f_texto, izq, der, y, LH);
        y += 16;
        y = _dibujar_caja_destacada(p, izq, der, y, QStringLiteral("Una limitación a tener en cuenta"),
                                    limitacion, f_seccion, f_texto, AMBAR, FONDO_AMBAR, LH);
        y += 16;
        _texto(p, QStringLiteral("Tu equipo"), izq, y, f_seccion, primario());
        y += 28;
        // One text picks both colours of the box: the bar and title take it directly, and the
        // background is looked up from it. Against a maximum of 100, 99 is still amber.
        const std::string color = _color_por_puntaje(diagnostico.puntaje, 100);
        y = _dibujar_caja_destacada(p, izq, der, y, titulo_puntaje, veredicto, f_seccion, f_texto, hex(color),
                                    hex(_FONDO_POR_COLOR.at(color)), LH);
        y += 16;
        for (std::size_t n = 0; n < diagnostico.partes.size(); ++n) {
            const auto& parte = diagnostico.partes[n];
            // The dot is 11 pixels across and starts 6 below the top of the part's first line. It
            // is coloured by the part's own points and maximum, not by the total score.
            circulo(p, 32, y + 6, 42, y + 16, hex(_color_por_puntaje(parte.puntos, parte.maximo)));
            y = _dibujar_lineas_justificadas(p, lineas_partes[n], f_texto, 52, contenido - 22, y, LH,
                                             Qt::black);
            y += 6;
        }
    }
    return recortar_al_contenido(imagen);
}

// ---- the about-us page ----

ImagenDocumento generar_nosotros_imagen(std::string_view marca, std::string_view subtitulo_marca,
                                        std::string_view nombre_negocio,
                                        const std::vector<std::string>& parrafos,
                                        std::string_view mision_titulo, std::string_view mision_texto,
                                        std::string_view cierre, int ancho)
{
    const double izq = MARGEN, der = ancho - MARGEN, contenido = der - izq, centro = ancho / 2.0;
    const QFont f_marca = _fuente(36, true), f_sub_marca = _fuente(15), f_sub = _fuente(14),
                f_texto = _fuente(14), f_mision_titulo = _fuente(17, true), f_mision = _fuente(14),
                f_cierre = _fuente(19, true);
    constexpr double LH = 22;
    const QColor blanco(Qt::white);

    std::vector<std::vector<QStringList>> lineas_parrafos;
    std::vector<QStringList> mision, lineas_cierre;
    {
        Borrador b(ancho);
        // The texts come as std::string, so they are converted and broken one at a time here
        // instead of through partir_todos, which takes QString.
        for (const auto& t : parrafos) {
            lineas_parrafos.push_back(_partir_lineas(b.p, q(t), f_texto, contenido));
        }
        mision = _partir_lineas(b.p, q(mision_texto), f_mision, contenido - 48);
        lineas_cierre = _partir_lineas(b.p, q(cierre), f_cierre, contenido);
    }
    // The same steps as the drawing below: 150 to the heading, 20 to the rule, 16 to the first
    // paragraph. The closing lines use 26 each, not LH, because their font is larger.
    double alto = 150 + 20 + 16;
    for (const auto& l : lineas_parrafos) {
        alto += alto_lineas(l.size(), LH) + 14;
    }
    alto += 10 + alto_caja(mision.size(), LH) + 30 + alto_lineas(lineas_cierre.size(), 26);

    ImagenDocumento imagen(ancho, static_cast<int>(std::ceil(alto)) + HOLGURA);
    {
        QPainter p(&lienzo(imagen));
        preparar(p);
        // The band covers rows 0 to 130; the wordmark, the dots and the subtitle sit on it at
        // fixed heights, and the page's text starts below it at 150.
        rellenar(p, 0, 0, ancho - 1, 130, primario());

        // The wordmark: before the first hyphen in white, from it on in the accent colour.
        const QString palabra = q(marca);
        // "AB-CD" splits into "AB" and "-CD", so the hyphen takes the accent colour. Without a
        // hyphen the whole word stays white and the second part is empty; with the hyphen first,
        // the whole word is accented.
        const qsizetype guion = palabra.indexOf(QLatin1Char('-'));
        const QString primera = guion < 0 ? palabra : palabra.left(guion);
        const QString segunda = guion < 0 ? QString() : palabra.mid(guion);
        // The whole word is measured, not each half, so that the two pieces drawn side by side are
        // centred together.
        const double largo = avance(p, palabra, f_marca);
        const double x0 = centro - largo / 2.0;
        constexpr double arriba_marca = 22;
        _texto(p, primera, x0, arriba_marca, f_marca, blanco);
        if (!segunda.isEmpty()) {
            _texto(p, segunda, x0 + avance(p, primera, f_marca), arriba_marca, f_marca, MARCA_ACENTO);
        }
        const double tramo = 0.7 * largo;
        const double y_puntos = arriba_marca + 46;
        p.setPen(Qt::NoPen);
        for (int i = 0; i <= 12; ++i) {
            // Thirteen dots over 70% of the wordmark's width. The sine makes the radius grow from
            // 3 at the ends to 5.5 at the middle one (i = 6). Even positions are white, so both
            // ends are white.
            const double radio = 3 + 2.5 * std::sin(i / 12.0 * std::numbers::pi);
            const double x = centro - tramo / 2.0 + tramo * i / 12.0;
            p.setBrush(i % 2 == 0 ? blanco : MARCA_ACENTO);
            p.drawEllipse(QPointF(x, y_puntos), radio, radio);
        }

        _texto_centro(p, q(subtitulo_marca), centro, 88, f_sub_marca, SUBTITULO_MARCA);
        double y = 150;
        _texto_centro_libre(p, QStringLiteral("Nosotros — ") + q(nombre_negocio), centro, izq, der, y, f_sub,
                            GRIS_TENUE);
        y += 20;
        regla(p, izq, der, y, GRIS_REGLA);
        y += 16;
        for (const auto& l : lineas_parrafos) {
            y = _dibujar_lineas_justificadas(p, l, f_texto, izq, contenido, y, LH, Qt::black);
            y += 14;
        }
        y += 10;
        y = _dibujar_caja_destacada(p, izq, der, y, q(mision_titulo), mision, f_mision_titulo, f_mision,
                                    primario(), hex(paleta::_aclarar_color(paleta::COLOR_PRIMARIO, 0.92)),
                                    LH);
        y += 30;
        for (const auto& linea : lineas_cierre) {
            // The closing lines are joined back and centred one by one instead of justified.
            _texto_centro(p, linea.join(QLatin1Char(' ')), centro, y, f_cierre, primario());
            y += 26;
        }
    }
    return recortar_al_contenido(imagen);
}

// ---- one card ----

int tamano_titulo_tarjeta(QPainter& p, const QString& titulo, double ancho)
{
    int tamano = 19;
    while (tamano > 8 && avance(p, titulo, _fuente(tamano, true)) > ancho) {
        --tamano;
    }
    return tamano;
}

ImagenDocumento generar_consejo_imagen(std::string_view nombre_negocio, int numero, int total,
                                       std::string_view titulo, std::string_view texto,
                                       std::string_view icono, int ancho, std::string_view categoria,
                                       std::string_view palabra_contador)
{
    const double izq = MARGEN, der = ancho - MARGEN, contenido = der - izq, centro = ancho / 2.0;
    const QFont f_negocio = _fuente(22, true), f_sub = _fuente(15), f_texto = _fuente(17);
    constexpr double LH = 26;
    constexpr double RADIO = 46;
    const QString t_titulo = q(titulo);

    std::vector<QStringList> lineas;
    int tamano_titulo = 19;
    {
        Borrador b(ancho);
        lineas = _partir_lineas(b.p, q(texto), f_texto, contenido);
        // Measured on the scratch surface along with the text, and then used to build the title's
        // font when drawing. The size doesn't change the layout: the title has a fixed 34 whatever
        // it turns out to be.
        tamano_titulo = tamano_titulo_tarjeta(b.p, t_titulo, contenido);
    }
    // Where the title starts: the steps down to the disc, 92 for the disc itself (twice RADIO) and
    // 22 of air, 216 in all. Changing RADIO means changing the 92 as well.
    const double y_titulo = 30 + 28 + 20 + 24 + 92 + 22;
    // With three lines of text this is 216 + 34 + 78 + 18 = 346. The counter's own height isn't
    // counted; HOLGURA leaves the room for it.
    const double y_contador = y_titulo + 34 + alto_lineas(lineas.size(), LH) + 18;

    ImagenDocumento imagen(ancho, static_cast<int>(std::ceil(y_contador)) + HOLGURA);
    {
        QPainter p(&lienzo(imagen));
        preparar(p);
        double y = 30;
        _texto_centro_libre(p, q(nombre_negocio), centro, izq, der, y, f_negocio, primario());
        y += 28;
        _texto_centro(p, q(categoria), centro, y, f_sub, GRIS_TENUE);
        y += 20;
        regla(p, izq, der, y, GRIS_REGLA);
        y += 24;
        circulo(p, centro - RADIO, y, centro + RADIO, y + 2 * RADIO, FONDO_ICONO);
        // The icons change pen and brush and don't put them back, hence the save and restore. They
        // get a bit over half the disc's radius, 46 * 0.55 = 25.3, so there is a rim of background
        // around them.
        p.save();
        icono_de(std::string(icono))(p, centro, y + RADIO, RADIO * 0.55, primario());
        p.restore();
        y = y_titulo;
        _texto_centro(p, t_titulo, centro, y, _fuente(tamano_titulo, true), TITULO_TARJETA);
        y += 34;
        y = _dibujar_lineas_justificadas(p, lineas, f_texto, izq, contenido, y, LH, TEXTO_CUERPO);
        y += 18;
        // The numbers are filled into the literal before it is joined to palabra_contador, so a
        // percent sign in that word isn't taken for a placeholder. Card 3 of 12 ends in " 3 de
        // 12".
        _texto_centro(p, q(palabra_contador) + QStringLiteral(" %1 de %2").arg(numero).arg(total), centro, y,
                      f_sub, GRIS_CONTADOR);
    }
    return recortar_al_contenido(imagen);
}

} // namespace velmora
