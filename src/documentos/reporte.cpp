/*
 * Draws the sales report and the list documents (inventory, audit, purchases, sales history,
 * shopping list) as single images. Each drawer works out its height first, creates the canvas,
 * pastes the logo, then opens one painter for letterhead and body, and finally passes the image
 * through recortar_al_contenido. The lists describe themselves in a Tabla that dibujar_tabla lays
 * out; the sales report places its own sections and chart. Height sums and drawing steps use the
 * same distances and must change together. The drawing helpers also report their strokes to a
 * per-thread recorder when one is active.
 */
#include "documentos/reporte.h"

#include "datos/caja.h"
#include "datos/imagenes.h"
#include "datos/reloj.h"
#include "documentos/logo_guardado.h"
#include "documentos/texto_ajustado.h"
#include "escritorio/paleta.h"
#include "escritorio/texto_qt.h"

#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace velmora {

namespace {

// The recorder in force on this thread, null when nobody records. Being per thread, it does not
// pick up reports drawn at the same time elsewhere.
thread_local GrabadorDeReporte* t_grabador = nullptr;

const QColor NEGRO(0, 0, 0);
const QColor GRIS_SEPARADOR(0xcc, 0xcc, 0xcc);
const QColor GRIS_VACIO(0x88, 0x88, 0x88);
const QColor FONDO_STOCK_BAJO(0xff, 0xe0, 0xe0);
const QColor LINEA_CERO(0x55, 0x55, 0x55);

// Passes one stroke to the active recorder and does nothing without one. (x, y) and (x2, y2) are
// opposite corners in canvas pixels; size and weight are filled in only when a font is given,
// which here means text.
void anotar(TrazoReporte::Tipo tipo, const QString& texto, double x, double y, double x2, double y2,
            const QColor& color, const QFont* fuente = nullptr)
{
    if (!t_grabador) {
        return;
    }
    TrazoReporte t;
    t.tipo = tipo;
    t.texto = texto;
    t.x = x;
    t.y = y;
    t.x2 = x2;
    t.y2 = y2;
    t.color = color;
    if (fuente) {
        t.tamano = fuente->pixelSize();
        t.negrita = fuente->bold();
    }
    t_grabador->anotar(std::move(t));
}

// Horizontal rule one pixel thick from x0 to x1.
void raya(QPainter& p, double x0, double x1, double y, const QColor& color)
{
    // The extra pixel makes x1 inclusive: a rule from 20 to 29 paints ten pixels. The recorder
    // gets the ends as passed in, without that pixel.
    p.fillRect(QRectF(x0, y, x1 - x0 + 1, 1), color);
    anotar(TrazoReporte::Tipo::Raya, {}, x0, y, x1, y, color);
}

// Unlike a rule, the right and bottom edges are exclusive: from 20 to 30 paints ten pixels, so
// rectangles that share an edge do not overlap.
void relleno(QPainter& p, double x0, double y0, double x1, double y1, const QColor& color)
{
    p.fillRect(QRectF(x0, y0, x1 - x0, y1 - y0), color);
    anotar(TrazoReporte::Tipo::Relleno, {}, x0, y0, x1, y1, color);
}

void cuadro(QPainter& p, double x0, double y0, double x1, double y1)
{
    // The pen and brush are put back afterwards, because this runs from a row's background step in
    // the middle of a table.
    p.save();
    p.setPen(QPen(NEGRO, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(x0, y0, x1 - x0, y1 - y0));
    p.restore();
    anotar(TrazoReporte::Tipo::Cuadro, {}, x0, y0, x1, y1, NEGRO);
}

// Advance width, which includes the side bearings, used to right-align and centre. Measuring
// against the target surface takes its resolution into account; the const_cast is there because
// QFontMetricsF takes a non-const device pointer.
double avance(const QPaintDevice* superficie, const QString& texto, const QFont& fuente)
{
    return QFontMetricsF(fuente, const_cast<QPaintDevice*>(superficie)).horizontalAdvance(texto);
}

// A value as the row holds it: whole numbers without decimals.
QString como_esta(const Valor& v)
{
    if (const auto* d = std::get_if<double>(&v)) {
        // 3.0 prints as "3" and 2.5 as "2.5". The 1e15 bound keeps the cast well inside qint64,
        // and the finite test keeps infinities and NaN away from it; those go to %g, as do
        // fractions, with six significant digits (1234.5678 gives "1234.57").
        if (std::isfinite(*d) && *d == std::trunc(*d) && std::fabs(*d) < 1e15) {
            return QString::number(static_cast<qint64>(*d));
        }
        char b[64];
        std::snprintf(b, sizeof b, "%g", *d);
        return QString::fromLatin1(b);
    }
    return q(a_texto(v));
}

QString como_esta(const Fila& f, std::string_view campo) { return como_esta(f[campo]); }

// Empty or missing text reads as a dash.
QString o_raya(const Fila& f, std::string_view campo)
{
    const std::string t = _clave_opcional(f, campo);
    return t.empty() ? QStringLiteral("—") : q(t);
}

// Gives "Name (presentation)", or just the name when the presentation is missing, null or empty.
// The name column is read directly, so only the presentation is optional.
QString con_presentacion(const Fila& f, std::string_view nombre, std::string_view presentacion)
{
    QString t = q(f.texto(nombre));
    const std::string pres = _clave_opcional(f, presentacion);
    if (!pres.empty()) {
        t += QStringLiteral(" (") + q(pres) + QStringLiteral(")");
    }
    return t;
}

// ---- the letterhead ----

struct Membrete
{
    // Three lines printed under the business name, from top to bottom: what the document is, what
    // period or filter it covers, and when it was made.
    QString titulo;
    QString cubre;
    QString sello;
};

QString sello_generado()
{
    return QStringLiteral("Generado el ") + reloj::ahora().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

int alto_de_lienzo(double alto)
{
    // Written as a negated "fits" so that a NaN height is refused too. A height exactly at the
    // maximum is accepted.
    if (!(alto <= ALTO_MAXIMO_DOCUMENTO)) {
        throw ErrorDeDocumento("El reporte es demasiado largo para dibujarlo en una sola imagen.");
    }
    // Rounded up so a fractional height does not cost the last line of pixels.
    return static_cast<int>(std::ceil(alto));
}

// Room left between the logo and the text beside it.
constexpr int AIRE_LOGO_MEMBRETE = 10;

// The logo is pasted first, before the painter of the rest opens on the canvas; `logo` is the
// size it took at (MARGEN_REPORTE, 22). Each line is centred and, when it would reach the logo
// or the margin, shrunk and cut to the room beside the logo.
void membrete(QPainter& p, int ancho, std::string_view negocio, const Membrete& m, std::pair<int, int> logo)
{
    // The centre stays that of the whole page even beside a logo; only the left limit moves, so
    // the lines keep a common axis as long as they fit.
    const double centro = ancho / 2.0;
    const double derecha = ancho - MARGEN_REPORTE;
    auto linea = [&](const QString& texto, double y, const QFont& fuente, const QColor& color) {
        const double alto = QFontMetricsF(fuente, p.device()).height();
        // True when the line's vertical span overlaps the logo's, which starts at 22. With a logo
        // 48 high the band ends at 70: the name at 30 is beside it, while the title at 70 already
        // has the full width. A logo width of 0 means none was pasted.
        const bool junto_al_logo = logo.first > 0 && y < 22 + logo.second && y + alto > 22;
        const double izquierda =
            junto_al_logo ? MARGEN_REPORTE + logo.first + AIRE_LOGO_MEMBRETE : double{MARGEN_REPORTE};
        _texto_centro_libre(p, texto, centro, izquierda, derecha, y, fuente, color);
    };
    linea(q(negocio), 30, _fuente(30, true), QColor(paleta::COLOR_PRIMARIO));
    const QFont f15 = _fuente(15);
    linea(m.titulo, 70, f15, NEGRO);
    linea(m.cubre, 94, f15, NEGRO);
    linea(m.sello, 116, f15, NEGRO);
    // The letterhead ends here whatever the logo's size. Callers rely on that fixed height: tables
    // put their heads at 148 and the sales report starts its first title at 154.
    raya(p, MARGEN_REPORTE, ancho - MARGEN_REPORTE, 138, NEGRO);
}

// ---- the tables ----

struct Columna
{
    // `ancho` is the full step to the next column. Right-aligned text ends 10 pixels before that
    // step, so it does not touch the following column.
    QString cabeza;
    double ancho;
    bool derecha = false;
};

// What one list document needs beyond its letterhead. The callbacks are called only while
// dibujar_tabla runs, so they may refer to the caller's locals.
struct Tabla
{
    std::vector<Columna> columnas;
    int paso = 26;
    QString vacio;
    // One row's cells, in column order.
    std::function<std::vector<QString>(const Fila&)> celdas;
    // Drawn under a row's cells (shading, the tick box); may be empty.
    std::function<void(QPainter&, const Fila&, double arriba)> fondo;
    std::vector<QString> pies;
    QString nota; // an extra footer in the row font; empty: none
};

ImagenDocumento dibujar_tabla(std::string_view negocio, const Membrete& m, const Filas& filas, const Tabla& t,
                              int ancho, const std::optional<std::filesystem::path>& logo_path)
{
    const double izquierda = MARGEN_REPORTE;
    const double derecha = ancho - MARGEN_REPORTE;
    const double cabezas = 148;
    const double primera = cabezas + 30;
    // An empty list still takes one row, which holds the `vacio` sentence.
    const std::size_t renglones = std::max<std::size_t>(1, filas.size());
    // Must add up the same steps the drawing below takes. An empty table with 26-pixel rows and
    // one footer needs 178 + 26 + 8 + 22 + 40 = 274 pixels.
    const double alto = primera + t.paso * static_cast<double>(renglones) + 8 +
                        22.0 * static_cast<double>(t.pies.size() + (t.nota.isEmpty() ? 0 : 1)) + 40;
    ImagenDocumento imagen(ancho, alto_de_lienzo(alto));
    // pegar_logo_negocio opens a painter of its own on this image, and Qt allows only one active
    // painter per image, so it has to finish before the next one starts.
    const auto logo = pegar_logo_negocio(imagen.qimage(), logo_path);
    {
        // The enclosing block ends this painter before the image is handed on for cropping.
        QPainter p(&imagen.qimage());
        p.setRenderHint(QPainter::TextAntialiasing, true);
        membrete(p, ancho, negocio, m, logo);

        const QFont cabeza = _fuente(13, true);
        const QFont renglon = _fuente(13);
        // Left edge of each column, worked out while the heads are drawn and reused for the rows,
        // so heads and cells line up.
        std::vector<double> xs;
        double x = izquierda + 10;
        for (const auto& c : t.columnas) {
            xs.push_back(x);
            if (c.derecha) {
                _texto_der(p, c.cabeza, x + c.ancho - 10, cabezas, cabeza);
            } else {
                _texto(p, c.cabeza, x, cabezas, cabeza);
            }
            x += c.ancho;
        }
        raya(p, izquierda, derecha, cabezas + 26, NEGRO);

        double y = primera;
        if (filas.empty()) {
            _texto(p, t.vacio, izquierda + 10, y, renglon, GRIS_VACIO);
            y += t.paso;
        }
        for (const auto& f : filas) {
            if (t.fondo) {
                // Goes first because it paints over whatever is there: shading drawn after the
                // cells would hide their text.
                t.fondo(p, f, y);
            }
            const std::vector<QString> celdas = t.celdas(f);
            // Stops at the shorter of the two lists: a callback that returns too few cells leaves
            // the rest of the row blank, and surplus cells are ignored.
            for (std::size_t i = 0; i < t.columnas.size() && i < celdas.size(); ++i) {
                const auto& c = t.columnas[i];
                if (c.derecha) {
                    _texto_der(p, celdas[i], xs[i] + c.ancho - 10, y, renglon);
                } else {
                    _texto(p, celdas[i], xs[i], y, renglon);
                }
            }
            y += t.paso;
        }
        raya(p, izquierda, derecha, y, GRIS_SEPARADOR);
        const QFont pie = _fuente(15);
        // Footers advance by 22 pixels, the figure the height sum reserves for each one and for
        // the note.
        double yp = y + 8;
        for (const auto& texto : t.pies) {
            _texto(p, texto, izquierda + 10, yp, pie);
            yp += 22;
        }
        if (!t.nota.isEmpty()) {
            _texto(p, t.nota, izquierda + 10, yp, renglon);
        }
    }
    return recortar_al_contenido(imagen);
}

// ---- the balance ----

struct LineaBalance
{
    QString texto;
    QColor color = NEGRO;
};

// Builds the balance text before anything is drawn, because both the canvas height and the room
// left for the chart depend on how many lines there are and how wide they get.
std::vector<LineaBalance> lineas_del_balance(const Fila& r)
{
    std::vector<LineaBalance> l;
    l.push_back({QStringLiteral("Ingresos: ") + _dinero(r.real("ingresos"))});
    l.push_back({QStringLiteral("Costos: ") + _dinero(r.real("costos"))});
    const double faltantes = r.real("faltantes_monto");
    // With no shortage the line is left out altogether, and the block is one line shorter. The
    // noun agrees with the count: "(1 corte sin cuadrar)", "(2 cortes sin cuadrar)".
    if (faltantes != 0) {
        const std::int64_t n = r.entero("faltantes_num");
        l.push_back({QStringLiteral("Faltantes de caja: -$") + monto_con_comas_q(faltantes) +
                         QStringLiteral(" (") + como_esta(r, "faltantes_num") + QStringLiteral(" corte") +
                         (n == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" sin cuadrar)"),
                     QColor(paleta::COLOR_PELIGRO)});
    }
    l.push_back({QStringLiteral("Ganancia: ") + _dinero(r.real("ganancia"))});
    l.push_back({QStringLiteral("No. de ventas: ") + como_esta(r, "num_ventas")});
    l.push_back({QStringLiteral("Valor inventario (costo): ") + _dinero(r.real("valor_inventario"))});
    l.push_back({QStringLiteral("Caja inicial: ") + _dinero(r.real("caja_inicial"))});
    // One column stands for its whole group: if it is present, the other inventory and service
    // columns are read without further checks. A summary lacking it simply has three lines fewer.
    if (r.tiene("entradas_num")) {
        l.push_back({QStringLiteral("Entradas de inventario: ") + como_esta(r, "entradas_num") +
                     QStringLiteral(" (") + como_esta(r, "entradas_cantidad") +
                     QStringLiteral(" unidades)")});
        l.push_back({QStringLiteral("Salidas de inventario: ") + como_esta(r, "salidas_num") +
                     QStringLiteral(" (") + como_esta(r, "salidas_cantidad") + QStringLiteral(" unidades)")});
        l.push_back({QStringLiteral("Servicios realizados: ") + como_esta(r, "servicios_num") +
                     QStringLiteral(" ($") + monto_con_comas_q(r.real("servicios_total")) +
                     QStringLiteral(")")});
    }
    // Same arrangement for the cash movements: `caja_entradas` vouches for `caja_salidas`.
    if (r.tiene("caja_entradas")) {
        l.push_back({QStringLiteral("Entradas de caja: ") + _dinero(r.real("caja_entradas"))});
        l.push_back({QStringLiteral("Salidas de caja: ") + _dinero(r.real("caja_salidas"))});
    }
    return l;
}

// Vertical steps of the sales report, used both to size the canvas and to move down it while
// drawing.
constexpr double PASO_BALANCE = 24;
constexpr double PASO_LISTA = 22;
constexpr double CABEZAS_A_RENGLONES = 24;

} // namespace

// ---- recording ----

GrabadorDeReporte::GrabadorDeReporte()
    : m_anterior(t_grabador)
{
    // Takes over recording on this thread and remembers the previous recorder, so recordings can
    // nest; only the innermost one receives strokes.
    t_grabador = this;
}

// Restores the recorder that was active before. This holds only if recorders end on the thread
// that created them and in reverse order of creation.
GrabadorDeReporte::~GrabadorDeReporte() { t_grabador = m_anterior; }

// ---- helpers ----

QFont _fuente(int tamano, bool negrita) { return _cargar_fuente("Segoe UI", tamano, negrita); }

// Width of the ink, without side bearings, so usually a little different from avance(). It serves
// to tell how much room text really covers: the balance lines beside the chart and the day labels
// under it.
double _ancho(const QPaintDevice* superficie, const QString& texto, const QFont& fuente)
{
    if (texto.isEmpty()) {
        return 0;
    }
    return QFontMetricsF(fuente, const_cast<QPaintDevice*>(superficie)).tightBoundingRect(texto).width();
}

// `y` is the top of the line, not the baseline: the ascent is added because drawText positions by
// baseline. This is why callers can stack lines by simply adding a step. Font and pen are set here
// on each call, so callers need not prepare the painter.
void _texto(QPainter& p, const QString& texto, double x, double y, const QFont& fuente, const QColor& color)
{
    p.setFont(fuente);
    p.setPen(color);
    const QFontMetricsF m(fuente, p.device());
    p.drawText(QPointF(x, y + m.ascent()), texto);
    // Measuring shapes the text again: only a recording drawing pays for it.
    if (t_grabador) {
        anotar(TrazoReporte::Tipo::Texto, texto, x, y, x + m.horizontalAdvance(texto), y + m.height(), color,
               &fuente);
    }
}

// Measures with the same font it draws with, so the text's advance ends at `x_derecha` and amounts
// line up on the right.
void _texto_der(QPainter& p, const QString& texto, double x_derecha, double y, const QFont& fuente,
                const QColor& color)
{
    _texto(p, texto, x_derecha - avance(p.device(), texto, fuente), y, fuente, color);
}

void _texto_centro(QPainter& p, const QString& texto, double x_centro, double y, const QFont& fuente,
                   const QColor& color)
{
    _texto(p, texto, x_centro - avance(p.device(), texto, fuente) / 2.0, y, fuente, color);
}

// Centres on `x_centro` but keeps between the two limits. The text and the font drawn are those
// returned by ajustar_texto, not the ones passed in, since fitting may change both.
void _texto_centro_libre(QPainter& p, const QString& texto, double x_centro, double izquierda, double derecha,
                         double y, const QFont& fuente, const QColor& color)
{
    const TextoAjustado t = ajustar_texto(p.device(), texto, fuente, derecha - izquierda);
    _texto(p, t.texto, centrar_dentro(x_centro, t, izquierda, derecha), y, t.fuente, color);
}

namespace {

// The logo at report height (narrowed to fit the widest allowed), or a null image.
QImage leer_logo_reporte(const std::filesystem::path& ruta, int alto)
{
    QImageReader lector(QString::fromStdString(ruta.string()));
    const QImage original = lector.read();
    if (original.isNull() || original.width() <= 0 || original.height() <= 0) {
        return {};
    }
    // Width follows the original proportions: 300 by 100 at height 50 gives 150. The minimum of 1
    // keeps a very narrow logo from rounding down to nothing.
    int w = std::max(1, redondear_par(static_cast<double>(original.width()) * alto / original.height()));
    int h = alto;
    // Too wide: the width is pinned to the maximum and the height recomputed from the original
    // proportions, so the logo ends up lower than `alto` instead of distorted.
    if (w > ANCHO_MAX_LOGO_REPORTE) {
        w = ANCHO_MAX_LOGO_REPORTE;
        h = std::max(1, redondear_par(static_cast<double>(original.height()) * ANCHO_MAX_LOGO_REPORTE /
                                      original.width()));
    }
    return imagenes::redimensionar_lanczos(original.convertToFormat(QImage::Format_RGBA8888), w, h);
}

// The report's logo, decoded once per file and height.
QImage logo_a_tamano(const std::filesystem::path& ruta, int alto)
{
    // One entry shared by all reports and threads. LogoGuardado does its own locking; asking
    // alternately for two files or two heights makes it decode again each time.
    static LogoGuardado guardado;
    return guardado.obtener(ruta, alto, leer_logo_reporte);
}

} // namespace

// Returns the size actually painted, which the letterhead needs to keep its lines clear of the
// logo. {0, 0} means nothing was pasted, whether for lack of a path, an unreadable file or an
// exception, and the letterhead then uses the full width.
std::pair<int, int> pegar_logo_negocio(QImage& imagen, const std::optional<std::filesystem::path>& logo_path,
                                       int x, int y, int alto)
{
    try {
        if (!logo_path || logo_path->empty() || alto <= 0) {
            return {0, 0};
        }
        std::error_code ec;
        if (!std::filesystem::is_regular_file(*logo_path, ec)) {
            return {0, 0};
        }
        const QImage chico = logo_a_tamano(*logo_path, alto);
        if (chico.isNull()) {
            return {0, 0};
        }
        // Needs the image free of any other active painter; this one ends on return.
        QPainter p(&imagen);
        p.drawImage(QPoint(x, y), chico);
        anotar(TrazoReporte::Tipo::Relleno, QStringLiteral("logo"), x, y, x + chico.width(),
               y + chico.height(), {});
        return {chico.width(), chico.height()};
    } catch (...) {
        // A report is never refused because of its logo.
        return {0, 0};
    }
}

// Treats a missing column like a null one and gives an empty string for both, so rows from queries
// that select fewer columns can go through the same drawers.
std::string _clave_opcional(const Fila& fila, std::string_view columna)
{
    if (!fila.tiene(columna) || fila.es_nulo(columna)) {
        return {};
    }
    return fila.texto(columna);
}

QString _cortar(const QString& texto, int limite)
{
    // Counted in code points, not UTF-16 units, so a character outside the basic plane counts once
    // and is not split in half.
    const QList<uint> puntos = texto.toUcs4();
    if (puntos.size() <= limite) {
        return texto;
    }
    // The three dots count towards the limit: with a limit of 45, a text of 50 keeps 42 characters
    // plus the dots. A limit under 3 keeps no letters, only the dots.
    const auto primeros = static_cast<qsizetype>(std::max(0, limite - 3));
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(puntos.constData()), primeros) +
           QStringLiteral("...");
}

QString _dinero(double monto) { return en_pesos_q(monto); }

// ---- the chart ----

std::pair<std::vector<BarraDeGrafica>, std::string> _agrupar_serie(const Filas& serie)
{
    // Groups by number of rows, not by calendar: a "semana" is seven consecutive rows and a "mes"
    // thirty, counted from the first row. The series therefore has to arrive in date order, one
    // row per day, for the names to hold. An empty series gives no bars.
    const std::size_t n = serie.size();
    std::size_t trozo = 1;
    std::string unidad = "día";
    if (n > static_cast<std::size_t>(MAX_BARRAS) * 7) {
        trozo = 30;
        unidad = "mes";
    } else if (n > static_cast<std::size_t>(MAX_BARRAS)) {
        trozo = 7;
        unidad = "semana";
    }
    std::vector<BarraDeGrafica> barras;
    // A group takes its first row's day as its label. The last one may be short: 100 rows in
    // sevens make 15 bars, the last with two rows.
    for (std::size_t i = 0; i < n; i += trozo) {
        BarraDeGrafica b;
        b.dia = serie[i].texto("dia");
        for (std::size_t j = i; j < std::min(n, i + trozo); ++j) {
            b.ingresos += serie[j].real("ingresos");
            b.costos += serie[j].real("costos");
            b.ganancia += serie[j].real("ganancia");
            b.num_ventas += serie[j].entero("num_ventas");
        }
        barras.push_back(std::move(b));
    }
    return {std::move(barras), unidad};
}

// Looks at the profit of single rows, since profit is what the chart plots. Days whose income
// equals their cost do not count, even though there were sales.
bool hay_algo_que_graficar(const Filas& serie)
{
    return std::any_of(serie.begin(), serie.end(), [](const Fila& f) { return f.real("ganancia") != 0; });
}

// Turns a yyyy-mm-dd day into dd/mm, and returns text that does not split into three parts as it
// came. The second argument is unused: weekly and monthly bars also show the day they start on.
QString _rotulo_dia(const std::string& dia, const std::string&)
{
    const QStringList partes = q(dia).split(QLatin1Char('-'));
    if (partes.size() != 3) {
        return q(dia);
    }
    return partes[2] + QLatin1Char('/') + partes[1];
}

// Short form for the axis: 1500 gives "$1.5k", -2300 gives "$-2.3k" and 250 gives "$250". The sign
// is taken off first so that the 1000 threshold works alike for gains and losses.
QString _monto_corto(double valor)
{
    const QString signo = valor < 0 ? QStringLiteral("-") : QString();
    const double a = std::fabs(valor);
    if (a >= 1000) {
        char b[64];
        std::snprintf(b, sizeof b, "%.1f", a / 1000);
        return QStringLiteral("$") + signo + QString::fromLatin1(b) + QStringLiteral("k");
    }
    return QStringLiteral("$") + signo + QString::number(redondear_par(a));
}

// Decides whether the chart fits to the right of the balance lines. A result without `x` means no
// chart, either because the series is empty or because too little width is left. Otherwise `alto`
// is what the caller must reserve: the full chart, or just the notice when there is nothing to
// plot.
SitioDeGrafica sitio_para_la_grafica(const std::vector<QString>& lineas, const QFont& fuente,
                                     double izquierda, double derecha, const Filas& serie)
{
    if (serie.empty()) {
        return {};
    }
    // Exists only to measure against; nothing is painted on it.
    const QImage borrador(1, 1, QImage::Format_RGB32);
    double mas_ancha = 0;
    for (const auto& l : lineas) {
        mas_ancha = std::max(mas_ancha, _ancho(&borrador, l, fuente));
    }
    // Ten pixels of indent, as the lines are drawn, and thirty of air: with the left margin at 40
    // and a widest line of 300, the chart starts at 380.
    const double x = izquierda + 10 + mas_ancha + 30;
    if (derecha - x < ANCHO_MINIMO_GRAFICA) {
        return {};
    }
    return {x, hay_algo_que_graficar(serie) ? ALTO_GRAFICA : ALTO_AVISO_SIN_VENTAS};
}

// Draws the chart with its top left corner at (x, y) and returns the height it takes: 0 when
// nothing was drawn, the notice's height when there is no profit or loss to plot, ALTO_GRAFICA
// otherwise. The plot scales with `alto`, but the returned value does not depend on it.
int dibujar_grafica_ganancias(QPainter& p, const Filas& serie, double x, double y, double ancho, double alto,
                              const QFont& fuente_rotulos, const QFont& fuente_titulo)
{
    if (serie.empty() || ancho < ANCHO_MINIMO_GRAFICA) {
        return 0;
    }
    const auto [barras, unidad] = _agrupar_serie(serie);
    _texto(p, QStringLiteral("Ganancia por ") + q(unidad), x, y, fuente_titulo);
    const QColor gris_rotulo(GRIS_ROTULO);
    if (!hay_algo_que_graficar(serie)) {
        _texto(p, QStringLiteral("Sin ventas en el periodo."), x, y + 26, fuente_rotulos, gris_rotulo);
        return ALTO_AVISO_SIN_VENTAS;
    }
    // Space around the plot: 26 pixels above for the title, 18 below for the day labels, 62 on the
    // left for the amounts. An `alto` of 200 leaves 156 for the bars.
    const double arriba = y + 26;
    const double alto_area = alto - 26 - 18;
    const double izq = x + 62;
    const double ancho_area = ancho - 62;

    // Both start at 0 so that the zero line falls inside the plot even when all the bars are gains
    // or all are losses.
    double techo = 0;
    double piso = 0;
    for (const auto& b : barras) {
        techo = std::max(techo, b.ganancia);
        piso = std::min(piso, b.ganancia);
    }
    double rango = techo - piso;
    // Possible even after the check above: a gain of 50 and a loss of 50 grouped into one bar
    // cancel out. Without this the divisions below would be by zero.
    if (rango == 0) {
        rango = 1;
    }
    // Distance from the top in proportion to the gains: with a top of 300, a bottom of -100 and
    // 156 pixels, zero lies 156 * 300 / 400 = 117 pixels down.
    const double y_cero = arriba + alto_area * techo / rango;

    // Guide lines at the lowest value, halfway and the highest. Halfway is not zero when there are
    // losses: between -100 and 300 it is labelled 100.
    for (const double fraccion : {0.0, 0.5, 1.0}) {
        const double valor = piso + rango * fraccion;
        const double yl = arriba + alto_area * (1 - fraccion);
        raya(p, izq, izq + ancho_area, yl, QColor(GRIS_EJE));
        _texto_der(p, _monto_corto(valor), izq - 6, yl - 7, fuente_rotulos, gris_rotulo);
    }

    const double n = static_cast<double>(barras.size());
    // Shares the width among the bars with 3 pixels between them, within 2 and ANCHO_MAX_BARRA.
    // Ten bars in 400 pixels could take (400 - 30) / 10 = 37 each, if the maximum allows it.
    const double ancho_barra = std::min<double>(ANCHO_MAX_BARRA, std::max(2.0, (ancho_area - 3 * n) / n));
    const double paso = ancho_barra + 3;
    // Few bars at their maximum width do not fill the plot, so the group is centred; the lower
    // limit of 0 keeps the first bar from starting left of the axis.
    const double primera = izq + std::max(0.0, (ancho_area - paso * n) / 2);
    for (std::size_t i = 0; i < barras.size(); ++i) {
        const double bx = primera + paso * static_cast<double>(i);
        const double v = barras[i].ganancia;
        double h = std::fabs(v) / rango * alto_area;
        if (v == 0) {
            continue; // a flat bar on the zero line, which the line covers
        }
        // Top and bottom of the bar, with y growing downwards. Gains rise from the zero line and
        // losses hang from it. Both are at least one pixel tall, so a tiny amount next to a huge
        // one still shows; a loss that small is stretched upwards from its lower end.
        double y0;
        double y1;
        if (v > 0) {
            y1 = y_cero;
            y0 = y_cero - std::max(1.0, h);
        } else {
            y1 = y_cero + h;
            y0 = y1 - std::max(1.0, h);
        }
        relleno(p, bx, y0, bx + ancho_barra, y1, QColor(v > 0 ? VERDE_GANANCIA : ROJO_PERDIDA));
    }
    // Drawn after the bars so that it stays visible where they meet it.
    raya(p, izq, izq + ancho_area, y_cero, LINEA_CERO);

    const double y_rotulo = arriba + alto_area + 4;
    struct Rotulo
    {
        QString texto;
        double izq;
        double der;
    };
    // Centres a label under its bar and works out the ink it would cover, without drawing it, so
    // that clashes can be checked beforehand.
    auto rotulo = [&](std::size_t i) {
        const QString t = _rotulo_dia(barras[i].dia, unidad);
        const double w = _ancho(p.device(), t, fuente_rotulos);
        const double centro = primera + paso * static_cast<double>(i) + ancho_barra / 2;
        return Rotulo{t, centro - w / 2, centro + w / 2};
    };
    auto poner = [&](const Rotulo& r) { _texto(p, r.texto, r.izq, y_rotulo, fuente_rotulos, gris_rotulo); };
    // The first and last labels are placed regardless of space, so the period's ends can be read.
    // Those between are drawn only where they leave AIRE_ROTULO on both sides.
    const Rotulo primero = rotulo(0);
    poner(primero);
    if (barras.size() >= 2) {
        // Measured before the middle labels, which must stop short of it, but drawn after them.
        const Rotulo ultimo = rotulo(barras.size() - 1);
        double fin_anterior = primero.der;
        for (std::size_t i = 1; i + 1 < barras.size(); ++i) {
            const Rotulo r = rotulo(i);
            // Compares with the last label drawn, not with the previous bar's. With bars 10 pixels
            // apart and labels 30 wide, several bars are skipped until one clears the gap. With
            // two bars the loop does not run at all.
            if (r.izq >= fin_anterior + AIRE_ROTULO && r.der <= ultimo.izq - AIRE_ROTULO) {
                poner(r);
                fin_anterior = r.der;
            }
        }
        poner(ultimo);
    }
    return ALTO_GRAFICA;
}

// ---- the drawers ----

ImagenDocumento generar_reporte_imagen(std::string_view nombre_farmacia, std::string_view periodo_texto,
                                       const Fila& resumen, const Filas& top_vendidos,
                                       const Filas& stock_bajo, const Filas& menos_vendidos,
                                       const Filas& faltantes_caja, int ancho_px,
                                       const std::optional<std::filesystem::path>& logo_path,
                                       const Filas& ganancia_diaria)
{
    const double izquierda = MARGEN_REPORTE;
    const double derecha = ancho_px - MARGEN_REPORTE;
    // Right edge of the quantity column, at 70% of the usable width. The cashier column of the
    // shortages section is placed from it as well.
    const double x_cant = izquierda + 0.7 * (derecha - izquierda);
    const QFont f14 = _fuente(14);
    const QFont f14b = _fuente(14, true);
    const QFont f17b = _fuente(17, true);

    const std::vector<LineaBalance> lineas = lineas_del_balance(resumen);
    // Measured in the same font the lines are drawn in below; otherwise the chart could start on
    // top of them.
    std::vector<QString> textos;
    for (const auto& l : lineas) {
        textos.push_back(l.texto);
    }
    const SitioDeGrafica sitio = sitio_para_la_grafica(textos, f14, izquierda, derecha, ganancia_diaria);
    // Balance and chart stand side by side, so the block takes the taller of the two: ten lines
    // need 240 pixels, and a shorter chart adds nothing.
    const double bloque = std::max(PASO_BALANCE * static_cast<double>(lineas.size()),
                                   static_cast<double>(sitio.x ? sitio.alto : 0));

    // Each list section: separators, title, heads, its rows (one at least).
    auto alto_seccion = [&](std::size_t renglones) {
        // Matches what separar() and the titles advance below: 20 for the separator, 26 for the
        // title, 24 for the heads and 22 per row. Three rows take 70 + 66 = 136 pixels.
        return 20 + 26 + CABEZAS_A_RENGLONES +
               PASO_LISTA * static_cast<double>(std::max<std::size_t>(1, renglones));
    };
    // 180 covers the letterhead and the balance title, and the final 40 is bottom margin.
    double alto = 180 + bloque + alto_seccion(top_vendidos.size()) + alto_seccion(menos_vendidos.size()) +
                  alto_seccion(stock_bajo.size()) + 40;
    // The drawing below repeats this same condition. The two must agree, or the section would run
    // off the canvas or leave a gap.
    if (!faltantes_caja.empty()) {
        alto += alto_seccion(faltantes_caja.size());
    }

    ImagenDocumento imagen(ancho_px, alto_de_lienzo(alto));
    const auto logo = pegar_logo_negocio(imagen.qimage(), logo_path);
    {
        QPainter p(&imagen.qimage());
        p.setRenderHint(QPainter::TextAntialiasing, true);
        membrete(p, ancho_px, nombre_farmacia,
                 {QStringLiteral("Reporte de Ventas y Balance"), q(periodo_texto), sello_generado()}, logo);

        _texto(p, QStringLiteral("Balance del periodo"), izquierda + 10, 154, f17b);
        double y = 180;
        for (const auto& l : lineas) {
            _texto(p, l.texto, izquierda + 10, y, f14, l.color);
            y += PASO_BALANCE;
        }
        // Starts at the same height as the first balance line and leaves `y` alone.
        if (sitio.x) {
            dibujar_grafica_ganancias(p, ganancia_diaria, *sitio.x, 180, derecha - *sitio.x, sitio.alto, f14,
                                      f14b);
        }
        // Set from the block's height, not from where the lines ended, so the lists start below
        // the chart when it is the taller one.
        y = 180 + bloque;

        // This and the next two helpers share `y` by reference and leave it where the next item
        // goes, so the order of the calls is the order on the page.
        auto separar = [&] {
            y += 10;
            raya(p, izquierda, derecha, y, GRIS_SEPARADOR);
            y += 10;
        };
        auto vacio = [&](const QString& frase) {
            _texto(p, frase, izquierda + 10, y, f14, GRIS_VACIO);
            y += PASO_LISTA;
        };
        // Draws one whole ranked section and serves both the best and the worst sellers. Rows are
        // numbered in the order they come; nothing is sorted or limited to ten here.
        auto productos = [&](const QString& titulo, const Filas& filas, const QString& frase) {
            separar();
            _texto(p, titulo, izquierda + 10, y, f17b);
            y += 26;
            _texto(p, QStringLiteral("Producto"), izquierda + 10, y, f14b);
            _texto_der(p, QStringLiteral("Cant."), x_cant, y, f14b);
            _texto_der(p, QStringLiteral("Total"), derecha, y, f14b);
            y += CABEZAS_A_RENGLONES;
            if (filas.empty()) {
                vacio(frase);
            }
            int n = 1;
            for (const auto& f : filas) {
                _texto(p,
                       QString::number(n++) + QStringLiteral(". ") +
                           _cortar(q(f.texto("nombre_producto")), 45),
                       izquierda + 10, y, f14);
                _texto_der(p, como_esta(f, "cantidad_total"), x_cant, y, f14);
                _texto_der(p, _dinero(f.real("total_vendido")), derecha, y, f14);
                y += PASO_LISTA;
            }
        };
        productos(QStringLiteral("Top 10 productos más vendidos"), top_vendidos,
                  QStringLiteral("Sin ventas registradas en este periodo."));
        productos(QStringLiteral("Top 10 que casi no se venden"), menos_vendidos,
                  QStringLiteral("No hay productos activos para mostrar."));

        separar();
        _texto(p, QStringLiteral("Alerta: stock bajo"), izquierda + 10, y, f17b);
        y += 26;
        _texto(p, QStringLiteral("Producto"), izquierda + 10, y, f14b);
        _texto_der(p, QStringLiteral("Stock"), derecha, y, f14b);
        y += CABEZAS_A_RENGLONES;
        if (stock_bajo.empty()) {
            vacio(QStringLiteral("Sin productos con stock bajo."));
        }
        // Names are drawn whole here, without _cortar, and only the stock figure shares the line
        // with them.
        for (const auto& f : stock_bajo) {
            _texto(p, con_presentacion(f, "nombre_producto", "presentacion"), izquierda + 10, y, f14);
            _texto_der(p, como_esta(f, "stock"), derecha, y, f14);
            y += PASO_LISTA;
        }

        // Unlike the other sections, this one disappears when it has no rows, so it needs no
        // sentence for the empty case.
        if (!faltantes_caja.empty()) {
            const QColor rojo(paleta::COLOR_PELIGRO);
            separar();
            _texto(p, QStringLiteral("Faltantes de caja del periodo"), izquierda + 10, y, f17b, rojo);
            y += 26;
            _texto(p, QStringLiteral("Cierre"), izquierda + 10, y, f14b);
            _texto(p, QStringLiteral("Cajero"), x_cant - 120, y, f14b);
            _texto_der(p, QStringLiteral("Faltó"), derecha, y, f14b);
            y += CABEZAS_A_RENGLONES;
            for (const auto& f : faltantes_caja) {
                _texto(p, o_raya(f, "fecha_cierre"), izquierda + 10, y, f14);
                _texto(p, q(f.texto("empleado_usuario")), x_cant - 120, y, f14);
                // The minus is written in the text and the amount goes in without its sign, so
                // there is exactly one minus whichever way the difference was stored.
                _texto_der(p, QStringLiteral("-$") + monto_con_comas_q(std::fabs(f.real("diferencia"))),
                           derecha, y, f14, rojo);
                y += PASO_LISTA;
            }
        }
    }
    return recortar_al_contenido(imagen);
}

ImagenDocumento generar_inventario_imagen(std::string_view nombre_farmacia, std::string_view filtro_texto,
                                          const Filas& productos, int ancho_px,
                                          const std::optional<std::filesystem::path>& logo_path)
{
    Tabla t;
    t.columnas = {{QStringLiteral("Nombre"), 300},        {QStringLiteral("Descripción"), 340},
                  {QStringLiteral("Categoría"), 140},     {QStringLiteral("Costo"), 90, true},
                  {QStringLiteral("P. Venta"), 90, true}, {QStringLiteral("Stock"), 70, true},
                  {QStringLiteral("Mín."), 70, true}};
    t.vacio = QStringLiteral("No hay productos que coincidan con el filtro aplicado.");
    t.celdas = [](const Fila& f) {
        // Cut after the presentation is joined on, so in a long name the presentation is the first
        // thing lost.
        return std::vector<QString>{_cortar(con_presentacion(f, "nombre_producto", "presentacion"), 40),
                                    q(_clave_opcional(f, "descripcion")),
                                    q(_clave_opcional(f, "categoria")),
                                    _dinero(f.real("precio_costo_efectivo")),
                                    _dinero(f.real("precio_venta_efectivo")),
                                    como_esta(f, "stock"),
                                    como_esta(f, "stock_minimo")};
    };
    const double derecha = ancho_px - MARGEN_REPORTE;
    // The right margin is copied into the callback, which only receives the painter, the row and
    // its top.
    t.fondo = [derecha](QPainter& p, const Fila& f, double arriba) {
        // Only rows that count stock can be short of it.
        const bool cuenta =
            !f.tiene("controla_stock") || f.es_nulo("controla_stock") || f.entero("controla_stock") != 0;
        // Reaching the minimum already counts: a stock of 5 with a minimum of 5 is shaded. A
        // missing or null `controla_stock` is taken as yes.
        if (cuenta && f.real("stock") <= f.real("stock_minimo")) {
            // The band is 24 pixels tall in a 26-pixel row, so neighbouring shaded rows keep a
            // thin white line between them.
            relleno(p, MARGEN_REPORTE, arriba - 2, derecha, arriba + 22, FONDO_STOCK_BAJO);
        }
    };
    t.pies = {QStringLiteral("Total de productos listados: ") + QString::number(productos.size())};
    return dibujar_tabla(nombre_farmacia,
                         {QStringLiteral("Inventario de productos"), q(filtro_texto), sello_generado()},
                         productos, t, ancho_px, logo_path);
}

ImagenDocumento generar_auditoria_imagen(std::string_view nombre_farmacia, std::string_view filtro_texto,
                                         const Filas& registros,
                                         const std::map<std::string, std::string>& etiquetas_acciones,
                                         int ancho_px, const std::optional<std::filesystem::path>& logo_path)
{
    Tabla t;
    t.columnas = {{QStringLiteral("Fecha"), 150},
                  {QStringLiteral("Empleado"), 140},
                  {QStringLiteral("Acción"), 170},
                  {QStringLiteral("Detalle"), 620}};
    t.vacio = QStringLiteral("No hay movimientos de auditoría en el filtro aplicado.");
    // Holding the labels by reference is enough, because the callback is used up before this
    // function returns.
    t.celdas = [&etiquetas_acciones](const Fila& f) {
        const std::string accion = f.texto("accion");
        // An action without a label is printed as stored, so new action codes still show up in the
        // report.
        const auto it = etiquetas_acciones.find(accion);
        const std::string detalle = _clave_opcional(f, "detalle");
        return std::vector<QString>{q(f.texto("fecha")), o_raya(f, "empleado_usuario"),
                                    q(it != etiquetas_acciones.end() ? it->second : accion),
                                    detalle.empty() ? QStringLiteral("—") : _cortar(q(detalle), 95)};
    };
    t.pies = {QStringLiteral("Total de movimientos listados: ") + QString::number(registros.size())};
    return dibujar_tabla(nombre_farmacia,
                         {QStringLiteral("Auditoría — quién hizo qué"), q(filtro_texto), sello_generado()},
                         registros, t, ancho_px, logo_path);
}

ImagenDocumento generar_compras_imagen(std::string_view nombre_farmacia, std::string_view filtro_texto,
                                       const Filas& compras, int ancho_px,
                                       const std::optional<std::filesystem::path>& logo_path)
{
    Tabla t;
    t.columnas = {{QStringLiteral("Fecha"), 150},
                  {QStringLiteral("Proveedor"), 250},
                  {QStringLiteral("Total"), 110},
                  {QStringLiteral("Notas"), 350},
                  {QStringLiteral("Registró"), 220}};
    t.vacio = QStringLiteral("No hay compras registradas en el filtro aplicado.");
    t.celdas = [](const Fila& f) {
        const std::string notas = _clave_opcional(f, "notas");
        return std::vector<QString>{
            q(f.texto("fecha")), q(f.texto("nombre_proveedor")), _dinero(f.real("total")),
            notas.empty() ? QStringLiteral("—") : _cortar(q(notas), 55), o_raya(f, "empleado_usuario")};
    };
    // Added up from the rows passed in, so the footer agrees with what is listed and not with
    // purchases left out by the filter.
    double suma = 0;
    for (const auto& c : compras) {
        suma += c.real("total");
    }
    t.pies = {QStringLiteral("Total de compras listadas: ") + QString::number(compras.size()),
              QStringLiteral("Total comprado: ") + _dinero(suma)};
    return dibujar_tabla(
        nombre_farmacia,
        {QStringLiteral("Historial de compras a proveedores"), q(filtro_texto), sello_generado()}, compras, t,
        ancho_px, logo_path);
}

ImagenDocumento generar_historial_ventas_imagen(std::string_view nombre_tienda, std::string_view filtro_texto,
                                                const Filas& ventas, int ancho_px,
                                                const std::optional<std::filesystem::path>& logo_path)
{
    Tabla t;
    t.columnas = {{QStringLiteral("Venta"), 90},    {QStringLiteral("Fecha"), 150},
                  {QStringLiteral("Cliente"), 190}, {QStringLiteral("Atendió"), 130},
                  {QStringLiteral("Pago"), 110},    {QStringLiteral("Total"), 110},
                  {QStringLiteral("Costo"), 110},   {QStringLiteral("Ganancia"), 110}};
    t.vacio = QStringLiteral("No hay ventas en el periodo seleccionado.");
    t.celdas = [](const Fila& f) {
        const double total = f.real("total");
        const double costo = f.real("costo_total");
        const std::string cliente = _clave_opcional(f, "cliente");
        const std::string empleado = _clave_opcional(f, "empleado_usuario");
        // Padded with zeros to six digits: sale 42 reads "#000042". Longer numbers are printed in
        // full.
        return std::vector<QString>{QStringLiteral("#") +
                                        QStringLiteral("%1").arg(f.entero("id"), 6, 10, QLatin1Char('0')),
                                    q(f.texto("fecha")),
                                    cliente.empty() ? QStringLiteral("—") : _cortar(q(cliente), 20),
                                    empleado.empty() ? QStringLiteral("—") : _cortar(q(empleado), 20),
                                    o_raya(f, "metodo_pago"),
                                    _dinero(total),
                                    _dinero(costo),
                                    _dinero(total - costo)};
    };
    // The footer's profit is the difference of these two sums, the same subtraction each row
    // makes, so it matches the column apart from rounding.
    double total = 0;
    double costo = 0;
    for (const auto& v : ventas) {
        total += v.real("total");
        costo += v.real("costo_total");
    }
    t.pies = {QStringLiteral("Ventas listadas: ") + QString::number(ventas.size()) +
                  QStringLiteral("   |   Total vendido: $") + monto_con_comas_q(total),
              QStringLiteral("Costo: $") + monto_con_comas_q(costo) + QStringLiteral("   |   Ganancia: $") +
                  monto_con_comas_q(total - costo)};
    return dibujar_tabla(nombre_tienda,
                         {QStringLiteral("Historial de ventas"), q(filtro_texto), sello_generado()}, ventas,
                         t, ancho_px, logo_path);
}

ImagenDocumento generar_lista_compra_imagen(std::string_view nombre_farmacia, const Fila& lista,
                                            const Filas& detalle, int ancho_px,
                                            const std::optional<std::filesystem::path>& logo_path)
{
    Tabla t;
    // Taller rows than the default 26, to give the tick boxes room.
    t.paso = 30;
    // The first column has no head and its cells are empty text; the box that fills it comes from
    // the `fondo` callback.
    t.columnas = {{QString(), 40},
                  {QStringLiteral("Producto"), 420},
                  {QStringLiteral("Cantidad"), 120},
                  {QStringLiteral("Costo estimado"), 170},
                  {QStringLiteral("Subtotal"), 150}};
    t.vacio = QStringLiteral("La lista está vacía.");
    t.celdas = [](const Fila& f) {
        const double costo = f.tiene("costo_estimado") ? f.real("costo_estimado") : 0.0;
        // A cost of zero is taken as not known: both money cells show a dash, and the row adds
        // nothing to the estimated total.
        const bool con_costo = costo != 0;
        return std::vector<QString>{
            QString(), _cortar(con_presentacion(f, "nombre_producto", "variante_desc"), 52),
            como_esta(f, "cantidad"), con_costo ? _dinero(costo) : QStringLiteral("—"),
            con_costo ? _dinero(costo * f.real("cantidad")) : QStringLiteral("—")};
    };
    t.fondo = [](QPainter& p, const Fila&, double arriba) {
        // The same 10-pixel indent dibujar_tabla gives the first column, so the 15-pixel box sits
        // where that column's text would start.
        const double x = MARGEN_REPORTE + 10;
        cuadro(p, x, arriba + 2, x + 15, arriba + 17);
    };
    double estimado = 0;
    for (const auto& f : detalle) {
        estimado += (f.tiene("costo_estimado") ? f.real("costo_estimado") : 0.0) * f.real("cantidad");
    }
    t.pies = {QStringLiteral("Renglones: ") + QString::number(detalle.size()),
              QStringLiteral("Costo estimado total: ") + _dinero(estimado)};
    // The notes go in the extra footer, which adds its own 22 pixels to the height only when there
    // is text.
    const std::string notas = _clave_opcional(lista, "notas");
    if (!notas.empty()) {
        t.nota = QStringLiteral("Notas: ") + q(notas);
    }
    const std::string proveedor = _clave_opcional(lista, "nombre_proveedor");
    // The third letterhead line carries the date stored with the list, not the moment of drawing
    // as in the other documents, so printing it again later gives the same line.
    return dibujar_tabla(
        nombre_farmacia,
        {QStringLiteral("Lista de compra: ") + q(lista.texto("nombre")),
         QStringLiteral("Proveedor: ") + (proveedor.empty() ? QStringLiteral("Sin definir") : q(proveedor)),
         QStringLiteral("Generada el ") + q(_clave_opcional(lista, "fecha"))},
        detalle, t, ancho_px, logo_path);
}

} // namespace velmora
