/*
 * Lays out and paints three black-on-white papers: a sale receipt, a table bill and a kitchen
 * order. For each one, a disenar_ function takes its sizes from a medidas_ function, loads fonts
 * and moves a cursor `y` down the page, handing texts, rules and a logo to an Armador, which
 * records them as a DisenoDocumento without painting. pintar_diseno then sizes an image from that
 * record, draws it and crops the blank paper below; the generar_ functions chain the two steps.
 * Registered fonts and the decoded logo are kept in statics for the life of the process. Sizes
 * that cannot be drawn raise ErrorDeDocumento.
 */
#include "documentos/ticket.h"

#include "datos/database_comun.h"
#include "datos/imagenes.h"
#include "documentos/logo_guardado.h"
#include "documentos/texto_ajustado.h"
#include "escritorio/texto_qt.h"
#include "plataforma/fuentes_documentos.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

namespace velmora {

namespace {

// Papers are black ink on white paper whatever the system colour is.
const QColor TINTA(0, 0, 0);
// recortar_al_contenido tells paper from ink by brightness, so this has to stay lighter than its
// threshold of 250: a darker tint would count as ink in the bottom row and nothing would be
// cropped.
const QColor PAPEL(255, 255, 255);

// ---- fonts ----

const char* archivo_de_familia(std::string_view familia, bool negrita)
{
    // The family has to match a table entry exactly, letter case included. A family that is not
    // listed still gets a file name, the regular or bold Courier one, so a configuration naming an
    // unknown font can be drawn.
    const auto& tabla = negrita ? FUENTES_TICKET_NEGRITA : FUENTES_TICKET_DISPONIBLES;
    for (const auto& f : tabla) {
        if (familia == f.familia) {
            return f.archivo;
        }
    }
    return negrita ? "courbd.ttf" : "cour.ttf";
}

// The family a font file registers as, or empty when it cannot be read. Registering a file
// twice would only add a duplicate face, so each file is registered once per process.
QString familia_registrada(const std::filesystem::path& ruta)
{
    // The lock is held across the lookup and the registration together; released in between, two
    // threads asking for the same new file could both register it. The key is the path as spelled,
    // so two spellings of one file count as two.
    static std::mutex candado;
    static std::map<std::string, QString> registradas;
    std::lock_guard<std::mutex> guardia(candado);
    const std::string clave = ruta.string();
    if (auto it = registradas.find(clave); it != registradas.end()) {
        return it->second;
    }
    QString familia;
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(clave));
    if (id >= 0) {
        const QStringList familias = QFontDatabase::applicationFontFamilies(id);
        if (!familias.isEmpty()) {
            familia = familias.front();
        }
    }
    // A failure is stored too, as an empty name: a file that could not be read is not tried again
    // until the process restarts, and callers move on to their fallback at once.
    registradas.emplace(clave, familia);
    return familia;
}

// ---- layout ----

// A font with its measurements on the document's resolution.
struct Fuente
{
    QFont fuente;
    QFontMetricsF medidas;
    double alto; // ascent plus descent, asked once
    // Members are initialised in the order they are declared, and `alto` is computed from
    // `medidas`, so `alto` has to stay declared after it. The null device means the screen's
    // resolution, the same basis the fitting and wrapping calls use during layout.
    explicit Fuente(const QFont& f)
        : fuente(f)
        , medidas(f, static_cast<const QPaintDevice*>(nullptr))
        , alto(medidas.ascent() + medidas.descent())
    {
    }
    double avance(const QString& t) const { return medidas.horizontalAdvance(t); }
};

// Gathers the drawing as data. Texts, rules and the logo pile up in m_d while m_fondo tracks the
// lowest edge reached, from which terminar derives the canvas height. The `y` of a text is the top
// of its row, not its baseline; pintar_diseno adds the ascent. terminar moves m_d out, so it has
// to be the last call on the object.
class Armador
{
  public:
    explicit Armador(int ancho) { m_d.ancho = ancho; }

    void izquierda(const QString& t, const Fuente& f, double x, double y) { poner(t, f, x, y); }
    void derecha(const QString& t, const Fuente& f, double borde, double y)
    {
        // The text ends at `borde`: with a border at 384 and an advance of 60 it starts at 324.
        // The text is not fitted, so this and the other plain methods suit short fixed labels and
        // figures.
        poner(t, f, borde - f.avance(t), y);
    }
    void centrado(const QString& t, const Fuente& f, double centro, double y)
    {
        poner(t, f, centro - f.avance(t) / 2.0, y);
    }
    // Free text: shrunk and cut to fit [izq, der]; centred on `centro` while it fits, or left at x.
    void centrado_libre(const QString& t, const Fuente& f, double centro, double izq, double der, double y)
    {
        const TextoAjustado a = ajustar_texto(nullptr, t, f.fuente, der - izq);
        poner(a.texto, a.fuente, centrar_dentro(centro, a, izq, der), y, f.alto);
    }
    void izquierda_libre(const QString& t, const Fuente& f, double x, double der, double y)
    {
        const TextoAjustado a = ajustar_texto(nullptr, t, f.fuente, der - x);
        // Ink can hang out to the left of a text's origin, as with a slanted or swashed first
        // letter. Moving the origin right by `sobra` puts the ink's left edge at x, and since the
        // fitted width includes that ink, the right end still stays within `der`.
        poner(a.texto, a.fuente, x + a.sobra, y, f.alto);
    }
    void raya(int x0, int x1, int y, int grosor)
    {
        // Both ends are included: pintar_diseno fills x1 - x0 + 1 pixels. `y` is the top row of
        // the rule and the thickness grows downwards.
        m_d.rayas.push_back({x0, x1, y, grosor});
        m_fondo = std::max(m_fondo, static_cast<double>(y + grosor));
    }
    void logo(const QImage& imagen, int x, int y)
    {
        m_d.logo = imagen;
        m_d.logo_x = x;
        m_d.logo_y = y;
        m_fondo = std::max(m_fondo, static_cast<double>(y + imagen.height()));
    }
    // The canvas holds everything drawn plus a margin below it, which the crop removes.
    DisenoDocumento terminar(int margen_inferior)
    {
        const double alto = std::ceil(m_fondo) + margen_inferior;
        // The comparison is written so that a NaN height is refused as well, and it comes before
        // the cast to int, which would be undefined for a value out of range. For example, a
        // lowest edge of 812.3 with a margin of 16 gives 813 + 16 = 829 rows.
        if (!(alto <= ALTO_MAXIMO_DOCUMENTO)) {
            throw ErrorDeDocumento("El documento es demasiado largo para dibujarlo.");
        }
        m_d.alto_lienzo = std::max(1, static_cast<int>(alto));
        return std::move(m_d);
    }

  private:
    void poner(const QString& t, const Fuente& f, double x, double y) { poner(t, f.fuente, x, y, f.alto); }
    // A shrunk text keeps the row height of the font it was given.
    void poner(const QString& t, const QFont& fuente, double x, double y, double alto)
    {
        m_d.textos.push_back({t, fuente, x, y});
        m_fondo = std::max(m_fondo, y + alto + 1);
    }

    DisenoDocumento m_d;
    double m_fondo = 0;
};

// ---- record fields ----

// Optional text: a missing field or a null both count as empty.
std::string texto_opcional(const Fila& f, std::string_view campo)
{
    return f.tiene(campo) ? f.texto(campo) : std::string();
}

// A missing field reads as 0, which disenar_ticket takes as nothing to show: no discount row and
// no pending balance.
double real_opcional(const Fila& f, std::string_view campo) { return f.tiene(campo) ? f.real(campo) : 0.0; }

// Numbers as a person writes them: 10 rather than 10.0.
std::string numero_plano(const Valor& v)
{
    if (const auto* d = std::get_if<double>(&v)) {
        // Whole doubles go through an integer, so 10.0 gives "10"; the 1e15 bound keeps that cast
        // within 64 bits. Others use %g, which keeps six significant digits: 12.5 gives "12.5",
        // but 1234.5678 gives "1234.57". Infinities and NaN also take the %g path, since they
        // cannot be cast.
        if (std::isfinite(*d) && *d == std::trunc(*d) && std::fabs(*d) < 1e15) {
            return std::to_string(static_cast<std::int64_t>(*d));
        }
        char b[64];
        std::snprintf(b, sizeof b, "%g", *d);
        return b;
    }
    return a_texto(v);
}

std::string texto_numero(const Fila& f, std::string_view campo) { return numero_plano(f[campo]); }

// Adds the presentation in parentheses when there is one: "Arrachera" with "300 g" becomes
// "Arrachera (300 g)". A missing or empty presentation leaves the bare name, with no empty
// parentheses. The name field itself is read as required.
QString nombre_con_presentacion(const Fila& linea, std::string_view campo_nombre, std::string_view campo_pres,
                                bool entre_parentesis_con_blanco)
{
    QString nombre = q(linea.texto(campo_nombre));
    const std::string pres = texto_opcional(linea, campo_pres);
    if (!pres.empty()) {
        nombre += entre_parentesis_con_blanco ? QStringLiteral(" (") : QStringLiteral("(");
        nombre += q(pres) + QStringLiteral(")");
    }
    return nombre;
}

// Both ends of each range are accepted. medidas_ticket and medidas_comanda call this before
// computing anything, and medidas_cuenta gets it through medidas_ticket, so the three layouts
// refuse a bad width or font size before they load a font.
void validar_papel(const ConfigTicket& c)
{
    if (c.ancho_papel_px < ANCHO_PAPEL_MINIMO_PX || c.ancho_papel_px > ANCHO_PAPEL_MAXIMO_PX) {
        throw ErrorDeDocumento("El ancho del papel del ticket no es válido.");
    }
    if (!(c.fuente_tamano >= FUENTE_TAMANO_MINIMO && c.fuente_tamano <= FUENTE_TAMANO_MAXIMO)) {
        throw ErrorDeDocumento("El tamaño de letra del ticket no es válido.");
    }
}

// ---- the logo ----

// The logo at its receipt width, or a null image when it cannot be read or resized.
QImage leer_logo(const std::filesystem::path& ruta, int ancho)
{
    QImageReader lector(QString::fromStdString(ruta.string()));
    // Applies the orientation stored in the file, so a photo taken sideways is measured and scaled
    // upright; without it the width and height below could be swapped.
    lector.setAutoTransform(true);
    const QImage original = lector.read();
    if (original.isNull() || original.width() <= 0) {
        return {};
    }
    // Keeps the proportions: an 800 by 400 logo at width 160 becomes 400 * 160 / 800 = 80 high.
    // The height is checked before rounding and resizing, so a very tall, narrow file is dropped
    // without building a huge image. A very flat one can round to nothing, as 2000 by 5 does
    // (0.4), and is dropped as well.
    const double alto_d = static_cast<double>(original.height()) * ancho / original.width();
    if (!(alto_d < ALTO_MAXIMO_DOCUMENTO)) {
        return {};
    }
    const int alto = redondear_par(alto_d);
    if (alto < 1) {
        return {};
    }
    return imagenes::redimensionar_lanczos(original, ancho, alto);
}

// The receipt's logo, decoded once per file and width.
QImage cargar_logo(const std::filesystem::path& ruta, int ancho)
{
    static LogoGuardado guardado;
    return guardado.obtener(ruta, ancho, leer_logo);
}

const QString TRES_BLANCOS = QStringLiteral("   ");

} // namespace

// ---- rounding and money ----

int redondear_par(double valor)
{
    // Casting a NaN or an out-of-range double to int is undefined, so both are refused first.
    // Stopping one short of the int limit leaves room for the rounding step to move the value up.
    if (!std::isfinite(valor) || std::fabs(valor) > std::numeric_limits<int>::max() - 1.0) {
        throw ErrorDeDocumento("Una medida del documento no es válida.");
    }
    return static_cast<int>(entero_mitad_a_par(valor));
}

// Drops the fraction towards zero, so 30.8 gives 30 and -5.5 gives -5. The second case can arise
// when a logo is wider than the paper and its left edge falls outside it.
int parte_entera(double valor)
{
    if (!std::isfinite(valor) || std::fabs(valor) > std::numeric_limits<int>::max() - 1.0) {
        throw ErrorDeDocumento("Una medida del documento no es válida.");
    }
    return static_cast<int>(std::trunc(valor));
}

// ---- the image ----

ImagenDocumento::ImagenDocumento(int ancho, int alto)
{
    if (ancho <= 0 || alto <= 0) {
        throw ErrorDeDocumento("El tamaño de la imagen del documento no es válido.");
    }
    // The product is taken in 64 bits because two valid ints can overflow 32: 50000 by 50000 is
    // 2.5 thousand million pixels. The limit is tested before the allocation, and a null image
    // afterwards means that Qt could not get the memory.
    if (static_cast<std::int64_t>(ancho) * alto > PIXELES_MAXIMOS_DOCUMENTO) {
        throw ErrorDeDocumento("El documento es demasiado grande para dibujarlo.");
    }
    m_imagen = QImage(ancho, alto, QImage::Format_RGB32);
    if (m_imagen.isNull()) {
        throw ErrorDeDocumento("No hay memoria suficiente para dibujar el documento.");
    }
    m_imagen.fill(PAPEL);
}

ImagenDocumento::ImagenDocumento(const QImage& imagen)
{
    if (imagen.isNull()) {
        return;
    }
    if (!imagen.hasAlphaChannel()) {
        m_imagen = imagen.convertToFormat(QImage::Format_RGB32);
        return;
    }
    // Transparent parts become paper, not black.
    m_imagen = QImage(imagen.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the paper has to be filled in before the source is
    // blended over it.
    m_imagen.fill(PAPEL);
    QPainter p(&m_imagen);
    p.drawImage(0, 0, imagen);
}

namespace {

// The top `alto` rows of an image without copying them: the view keeps the whole image alive
// and, being read-only, copies itself before anyone writes to it.
QImage filas_superiores(const QImage& imagen, int alto)
{
    // The heap copy shares the pixels and adds a reference to them, so they outlive the caller's
    // image; Qt runs the cleanup function when the last copy of the view goes away, which deletes
    // it. constBits avoids the deep copy that bits would make. The row stride is passed on
    // unchanged, and `alto` must not exceed the image's height.
    auto* duenio = new QImage(imagen);
    return QImage(
        duenio->constBits(), duenio->width(), alto, duenio->bytesPerLine(), duenio->format(),
        [](void* p) { delete static_cast<QImage*>(p); }, duenio);
}

} // namespace

// Searches upwards from the bottom for the last row with ink and keeps everything above it plus
// `respiro` rows, never more than the image has. With 829 rows, ink last seen in row 800 and a
// respiro of 10, 811 rows remain. A negative respiro counts as zero. The top and the sides are not
// trimmed, and a page without ink comes back whole.
ImagenDocumento recortar_al_contenido(const ImagenDocumento& imagen, int respiro)
{
    const QImage& img = imagen.qimage();
    if (img.isNull()) {
        return imagen;
    }
    const QImage rgb = img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32);
    const int ancho = rgb.width();
    for (int y = rgb.height() - 1; y >= 0; --y) {
        const auto* fila = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // Most rows at the bottom are blank paper: test them a whole row at a time.
        QRgb todos = 0xFFFFFFFFu;
        for (int x = 0; x < ancho; ++x) {
            todos &= fila[x];
        }
        // The AND of a row keeps its 24 colour bits set only if each pixel in it is pure white;
        // the mask drops the unused top byte. A row with near-white pixels fails this test and
        // goes on to the slower one below.
        if ((todos & 0xFFFFFFu) == 0xFFFFFFu) {
            continue;
        }
        for (int x = 0; x < ancho; ++x) {
            const QRgb p = fila[x];
            // Weighted brightness in whole numbers, from 0 to 255. Near-white specks of 250 or
            // more count as paper, while coloured ink counts as ink: pure red gives 255 * 299 /
            // 1000 = 76.
            const int gris = (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000;
            if (gris < 250) {
                const int alto = std::min(rgb.height(), y + 1 + std::max(0, respiro));
                return ImagenDocumento(filas_superiores(rgb, alto));
            }
        }
    }
    return imagen;
}

// ---- constants ----

Fila venta_muestra()
{
    // The figures agree with detalle_muestra and should be changed together: 280 + 70 = 350 in
    // total, and 400 received leaves 50 in change.
    Fila v;
    v.poner("id", std::int64_t{1});
    v.poner("cliente", std::string());
    v.poner("metodo_pago", std::string("Efectivo"));
    v.poner("recibido", 400.0);
    v.poner("cambio", 50.0);
    v.poner("total", 350.0);
    v.poner("empleado_usuario", std::string("admin"));
    return v;
}

Filas detalle_muestra()
{
    // The two lines cover both forms of a product name: one with a presentation and one where it
    // is null and no parentheses appear. Each subtotal is quantity times unit price, as in 2 * 35
    // = 70.
    Fila a;
    a.poner("nombre_producto", std::string("Arrachera"));
    a.poner("variante_desc", std::string("300 g"));
    a.poner("cantidad", std::int64_t{1});
    a.poner("precio_unitario", 280.0);
    a.poner("subtotal", 280.0);
    Fila b;
    b.poner("nombre_producto", std::string("Agua de horchata"));
    b.poner("variante_desc", Nulo{});
    b.poner("cantidad", std::int64_t{2});
    b.poner("precio_unitario", 35.0);
    b.poner("subtotal", 70.0);
    return {a, b};
}

// Built during static initialisation. Within this source file the order is fixed, but a static
// object elsewhere must not read these samples while it is itself being initialised, since the
// order between source files is not guaranteed.
const Fila VENTA_MUESTRA = venta_muestra();
const Filas DETALLE_MUESTRA = detalle_muestra();

// ---- fonts and wrapping ----

QFont _cargar_fuente(std::string_view familia, int tamano, bool negrita)
{
    // Tries the file for the requested family, then the general fallback file, and if neither
    // registers uses Qt's default font, so the caller gets a usable font even when no font file
    // can be loaded.
    QString registrada;
    if (auto ruta = plataforma::archivo_de_fuente_documento(archivo_de_familia(familia, negrita))) {
        registrada = familia_registrada(*ruta);
    }
    if (registrada.isEmpty()) {
        if (auto respaldo = plataforma::archivo_de_fuente_de_respaldo()) {
            registrada = familia_registrada(*respaldo);
        }
    }
    QFont f = registrada.isEmpty() ? QFont() : QFont(registrada);
    if (!registrada.isEmpty()) {
        // The chosen family goes first; the others supply characters it lacks. Files that did not
        // register and families already listed are left out, so the order of the fallback list
        // decides who comes next.
        QStringList familias{registrada};
        for (const auto& respaldo : plataforma::archivos_de_respaldo_documento()) {
            if (const QString r = familia_registrada(respaldo); !r.isEmpty() && !familias.contains(r)) {
                familias << r;
            }
        }
        f.setFamilies(familias);
    }
    // Sizes are in pixels, so they do not depend on the resolution of the device. Qt refuses a
    // pixel size of zero or less, hence the floor of 1.
    f.setPixelSize(std::max(1, tamano));
    f.setWeight(negrita ? QFont::Bold : QFont::Normal);
    f.setItalic(false);
    // Unhinted outlines keep widths proportional to the size, as the layout assumes.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Fills lines greedily: a word joins the current line if the result still fits, otherwise it
// starts the next one. Runs of blanks, line breaks included, collapse to one space. The result has
// at least one line, so empty text yields a single empty one and still takes a row. A word wider
// than `ancho` stays whole on its own line; callers with typed text pass the pieces to the _libre
// methods, which shrink or cut it.
std::vector<QString> _envolver(const QPaintDevice* superficie, const QString& texto, const QFont& fuente,
                               double ancho)
{
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    const QFontMetricsF medidas(fuente, superficie);
    const QStringList palabras = texto.split(blancos, Qt::SkipEmptyParts);
    std::vector<QString> lineas;
    QString actual;
    for (const QString& palabra : palabras) {
        if (actual.isEmpty()) {
            actual = palabra;
            continue;
        }
        const QString candidata = actual + QLatin1Char(' ') + palabra;
        if (medidas.horizontalAdvance(candidata) <= ancho) {
            actual = candidata;
        } else {
            lineas.push_back(actual);
            actual = palabra;
        }
    }
    lineas.push_back(actual);
    return lineas;
}

// ---- fixed business lines ----

namespace {

std::string texto_de_json(const nlohmann::ordered_json& entrada, const char* clave)
{
    // An entry that is not an object, a missing key and a null all give empty text, so a damaged
    // configuration loses a line instead of stopping the receipt.
    if (!entrada.is_object()) {
        return {};
    }
    auto it = entrada.find(clave);
    if (it == entrada.end() || it->is_null()) {
        return {};
    }
    if (it->is_string()) {
        return recortar(it->get<std::string>());
    }
    // Values that are not strings are printed as their JSON text, so the number 45 becomes "45".
    // The replace handler swaps invalid UTF-8 for a substitute character, where the default would
    // throw.
    return recortar(it->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

} // namespace

std::vector<CampoExtra> campos_extra_activos(const nlohmann::ordered_json& campos_extra)
{
    std::vector<CampoExtra> activos;
    if (!campos_extra.is_array()) {
        return activos;
    }
    for (const auto& entrada : campos_extra) {
        std::string texto = texto_de_json(entrada, "texto");
        if (texto.empty()) {
            const std::string etiqueta = texto_de_json(entrada, "etiqueta");
            const std::string valor = texto_de_json(entrada, "valor");
            // Entries without "texto" are built from label and value: "Tel" and "45" give "Tel:
            // 45". A value alone is printed bare, and a label alone gives nothing, so the entry is
            // skipped.
            texto = (!etiqueta.empty() && !valor.empty()) ? etiqueta + ": " + valor : valor;
        }
        if (texto.empty()) {
            continue;
        }
        // A position that is missing, not a string or unknown falls back to "final", so each
        // active line belongs to one of the two groups disenar_ticket draws. The contains test
        // must come first, because indexing a constant JSON object with an absent key is
        // undefined.
        const bool arriba = entrada.is_object() && entrada.contains("posicion") &&
                            entrada["posicion"].is_string() &&
                            entrada["posicion"].get<std::string>() == "arriba";
        activos.push_back({texto, arriba ? "arriba" : "final"});
    }
    return activos;
}

// ---- sizes ----

MedidasPapel medidas_ticket(const ConfigTicket& config)
{
    validar_papel(config);
    MedidasPapel m;
    // The content scale is a percentage held between 50 and 200. A font size of 22 at 150 gives 33
    // for the text, 29 for the small text, a row step of 46 (33 * 1.4 = 46.2, cut) and a margin of
    // 24. The floors of 8 and 4 keep small settings legible and off the paper's edge.
    m.escala = std::clamp(config.escala_contenido, 50, 200) / 100.0;
    m.tamano = std::max(8, redondear_par(config.fuente_tamano * m.escala));
    m.tamano_chico = std::max(8, m.tamano - 4);
    m.paso = parte_entera(m.tamano * 1.4);
    m.margen = std::max(4, redondear_par(16 * m.escala));
    m.ancho = config.ancho_papel_px;
    return m;
}

MedidasPapel medidas_cuenta(const ConfigTicket& config)
{
    MedidasPapel m = medidas_ticket(config);
    // The bill reuses the receipt's sizes with looser rows and adds a title size: text of 33 gives
    // a step of 49 and a title of 46. The step has to be replaced after medidas_ticket has set its
    // own.
    m.paso = parte_entera(m.tamano * 1.5);
    m.tamano_titulo = redondear_par(m.tamano * 1.4);
    return m;
}

MedidasPapel medidas_comanda(const ConfigTicket& config)
{
    validar_papel(config);
    MedidasPapel m;
    // The content scale plays no part here: the size comes from the font setting alone, enlarged
    // and never below 14. A setting of 10 gives 13, raised to 14, with a title and a row step of
    // 21; a setting of 22 gives 29 and a step of 43.
    m.tamano = std::max(14, redondear_par(config.fuente_tamano * 1.3));
    m.tamano_chico = m.tamano;
    m.tamano_titulo = redondear_par(m.tamano * 1.5);
    m.paso = parte_entera(m.tamano * 1.5);
    m.margen = 14;
    m.ancho = config.ancho_papel_px;
    return m;
}

// ---- the sale receipt ----

DisenoDocumento disenar_ticket(std::string_view nombre_farmacia, const Fila& venta, const Filas& detalle,
                               const ConfigTicket& config,
                               const std::optional<std::filesystem::path>& logo_path)
{
    const MedidasPapel m = medidas_ticket(config);
    const int W = m.ancho;
    const int M = m.margen;
    const int H = m.paso;
    const double centro = W / 2.0;
    const std::string& fam = config.fuente_familia;

    const Fuente encabezado(_cargar_fuente(fam, m.tamano, config.negrita));
    const Fuente titulos(_cargar_fuente(fam, m.tamano_chico, config.negrita));
    const Fuente chica(_cargar_fuente(fam, m.tamano_chico, false));

    // Right edges of the number columns, at 55%, 75% and 100% of the width between margins. On 400
    // pixels with a margin of 16 they fall at 218.4, 292 and 384, and a name has 194.4 pixels
    // before its figures drop to the next row.
    const double col_cant = M + 0.55 * (W - 2 * M);
    const double col_unit = M + 0.75 * (W - 2 * M);
    const double col_subt = W - M;
    const double ancho_producto = (col_cant - M) - 8;

    const auto campos = campos_extra_activos(config.campos_extra);

    Armador a(W);
    // Top of the next free row. Each block draws at `y` and then moves it on, so an optional block
    // that is skipped leaves no gap. The helpers below capture it by reference and advance it as
    // well.
    int y = M;
    auto raya = [&] {
        a.raya(M, W - M, y + H / 4, 1);
        y += H;
    };
    auto par = [&](const QString& etiqueta, double monto) {
        a.izquierda(etiqueta, chica, M, y);
        a.derecha(monto_con_comas_q(monto), chica, W - M, y);
        y += H;
    };

    if (config.mostrar_logo && logo_path) {
        // A logo that cannot be read comes back null and takes no space, so the receipt simply
        // starts with the business name.
        const QImage logo = cargar_logo(*logo_path, std::max(40, redondear_par(160 * m.escala)));
        if (!logo.isNull()) {
            a.logo(logo, parte_entera(centro - logo.width() / 2.0), y);
            y += logo.height() + 10;
        }
    }

    a.centrado_libre(q(nombre_farmacia), encabezado, centro, M, W - M, y);
    y += H;
    raya();

    char numero[32];
    // Pads to six digits, so 42 prints as 000042; longer numbers are printed whole. A 64-bit value
    // needs at most 20 characters, which fits the buffer.
    std::snprintf(numero, sizeof numero, "%06lld", static_cast<long long>(venta.entero("id")));
    a.izquierda(QStringLiteral("Ticket No: ") + QString::fromLatin1(numero), chica, M, y);
    y += H;
    a.izquierda(QStringLiteral("Fecha: ") + q(venta.texto("fecha")), chica, M, y);
    y += H;
    const std::string cliente = venta.texto("cliente");
    if (!cliente.empty()) {
        a.izquierda_libre(QStringLiteral("Cliente: ") + q(cliente), chica, M, W - M, y);
        y += H;
    }
    std::string atendio = texto_opcional(venta, "empleado_nombre_completo");
    if (atendio.empty()) {
        atendio = texto_opcional(venta, "empleado_usuario");
    }
    if (!atendio.empty()) {
        a.izquierda_libre(QStringLiteral("Atendido por: ") + q(atendio), chica, M, W - M, y);
        y += H;
    }
    for (const auto& c : campos) {
        if (c.posicion == "arriba") {
            a.izquierda_libre(q(c.texto), chica, M, W - M, y);
            y += H;
        }
    }
    raya();

    a.izquierda(QStringLiteral("Producto"), titulos, M, y);
    a.derecha(QStringLiteral("Cant"), titulos, col_cant, y);
    a.derecha(QStringLiteral("P.Unit"), titulos, col_unit, y);
    a.derecha(QStringLiteral("Subt."), titulos, col_subt, y);
    y += H;

    for (const Fila& linea : detalle) {
        const QString nombre = nombre_con_presentacion(linea, "nombre_producto", "variante_desc", true);
        const QString cantidad = QString::number(linea.entero("cantidad"));
        const QString unitario = monto_con_comas_q(linea.real("precio_unitario"));
        const QString subtotal = monto_con_comas_q(linea.real("subtotal"));
        a.izquierda(nombre, chica, M, y);
        if (chica.avance(nombre) > ancho_producto) {
            y += H; // the whole name alone; the numbers on the next row
        }
        a.derecha(cantidad, chica, col_cant, y);
        a.derecha(unitario, chica, col_unit, y);
        a.derecha(subtotal, chica, col_subt, y);
        y += H;
    }
    raya();

    a.derecha(QStringLiteral("TOTAL: ") + monto_con_comas_q(venta.real("total")), encabezado, W - M, y);
    y += H;

    const double descuento = real_opcional(venta, "descuento_monto");
    if (descuento != 0.0) {
        // The label names the percentage only when there is one other than zero, as in "Ahorraste
        // (10%):" for a stored 10.0; an amount without it is shown as a promotion.
        const bool con_porcentaje =
            venta.tiene("descuento_porcentaje") && venta.real("descuento_porcentaje") != 0.0;
        const QString etiqueta = con_porcentaje ? QStringLiteral("Ahorraste (") +
                                                      q(texto_numero(venta, "descuento_porcentaje")) +
                                                      QStringLiteral("%):")
                                                : QStringLiteral("Ahorraste (promoción):");
        par(etiqueta, descuento);
    }
    const std::string metodo = venta.texto("metodo_pago");
    if (!metodo.empty()) {
        a.izquierda(QStringLiteral("Pago: ") + q(metodo), chica, M, y);
        y += H;
    }
    // A null amount received leaves out the whole block. Otherwise one of two rows follows it: the
    // pending balance when it exceeds TOLERANCIA_CENTAVO, so rounding residue is not shown as
    // debt, or else the change.
    if (!venta.es_nulo("recibido")) {
        par(QStringLiteral("Recibido:"), venta.real("recibido"));
        const double saldo = real_opcional(venta, "saldo_pendiente");
        if (saldo > TOLERANCIA_CENTAVO) {
            par(QStringLiteral("Saldo pendiente:"), saldo);
        } else {
            par(QStringLiteral("Cambio:"), venta.real("cambio"));
        }
    }
    raya();

    a.centrado(QStringLiteral("¡Gracias por su compra!"), chica, centro, y);
    y += H;
    a.centrado(QStringLiteral("Conserve su ticket"), chica, centro, y);
    y += H;

    const bool hay_finales =
        std::any_of(campos.begin(), campos.end(), [](const CampoExtra& c) { return c.posicion == "final"; });
    // The blank row that sets these lines apart is added just when at least one exists.
    if (hay_finales) {
        y += H;
        for (const auto& c : campos) {
            if (c.posicion == "final") {
                a.centrado_libre(q(c.texto), chica, centro, M, W - M, y);
                y += H;
            }
        }
    }
    return a.terminar(M);
}

ImagenDocumento generar_ticket_imagen(std::string_view nombre_farmacia, const Fila& venta,
                                      const Filas& detalle, const ConfigTicket& config,
                                      const std::optional<std::filesystem::path>& logo_path)
{
    return pintar_diseno(disenar_ticket(nombre_farmacia, venta, detalle, config, logo_path));
}

// ---- the table bill ----

DisenoDocumento disenar_cuenta(std::string_view nombre_negocio, const Fila& comanda, const Filas& lineas,
                               const TotalesDeCuenta& totales, const ConfigTicket& config,
                               std::optional<std::int64_t> cuenta_num)
{
    const MedidasPapel m = medidas_cuenta(config);
    const int W = m.ancho;
    const int M = m.margen;
    const int H = m.paso;
    const double centro = W / 2.0;
    const double ancho_texto = W - 2 * M;
    const std::string& fam = config.fuente_familia;

    const Fuente normal(_cargar_fuente(fam, m.tamano, false));
    const Fuente negrita(_cargar_fuente(fam, m.tamano, true));
    const Fuente chica(_cargar_fuente(fam, m.tamano_chico, false));
    const Fuente total(_cargar_fuente(fam, m.tamano_titulo, true));

    Armador a(W);
    int y = M;
    a.centrado_libre(q(nombre_negocio), negrita, centro, M, W - M, y);
    y += H;
    a.centrado(QStringLiteral("CUENTA"), negrita, centro, y);
    y += H;

    const QString numero_orden = q(texto_numero(comanda, "numero_orden"));
    if (comanda.texto("tipo") == "Para llevar") {
        a.centrado(QStringLiteral("Para llevar") + TRES_BLANCOS + QStringLiteral("Orden #") + numero_orden,
                   chica, centro, y);
        y += H;
        // The customer's name may take several rows. An empty name still takes one, because
        // _envolver returns a single empty line.
        for (const QString& pieza :
             _envolver(nullptr, q(comanda.texto("cliente")), chica.fuente, ancho_texto)) {
            a.centrado_libre(pieza, chica, centro, M, W - M, y);
            y += H;
        }
    } else {
        QString linea = QStringLiteral("Mesa ") + q(comanda.texto("mesa_numero")) + TRES_BLANCOS +
                        QStringLiteral("Orden #") + numero_orden;
        if (cuenta_num) {
            linea += TRES_BLANCOS + QStringLiteral("Cuenta ") + QString::number(*cuenta_num);
        }
        a.centrado_libre(linea, chica, centro, M, W - M, y);
        y += H;
    }
    const std::string mesero = comanda.texto("mesero");
    if (!mesero.empty()) {
        a.centrado_libre(QStringLiteral("Le atendió: ") + q(mesero), chica, centro, M, W - M, y);
        y += H;
    }
    a.raya(M, W - M, y, 1);
    y += redondear_par(H * 0.6);

    for (const Fila& linea : lineas) {
        const std::int64_t cantidad = linea.entero("cantidad");
        const QString texto = QString::number(cantidad) + QStringLiteral(" x ") +
                              nombre_con_presentacion(linea, "producto_nombre", "presentacion", true);
        // The amount is worked out from quantity and unit price, unlike the receipt, which prints
        // the stored subtotal.
        const double importe = static_cast<double>(cantidad) * linea.real("precio_unitario");
        // Descriptions wrap within 62% of the text width, leaving the rest for the amount: 228.16
        // of 368 pixels on 400-pixel paper with a margin of 16. The amount goes beside the first
        // piece, which exists even for an empty text.
        const auto piezas = _envolver(nullptr, texto, normal.fuente, 0.62 * ancho_texto);
        for (std::size_t i = 0; i < piezas.size(); ++i) {
            a.izquierda_libre(piezas[i], normal, M, M + 0.62 * ancho_texto, y);
            if (i == 0) {
                a.derecha(monto_con_comas_q(importe), normal, W - M, y);
            }
            y += H;
        }
    }
    a.raya(M, W - M, y, 1);
    y += redondear_par(H * 0.6);

    a.izquierda(QStringLiteral("TOTAL"), total, M, y);
    a.derecha(QStringLiteral("$") + monto_con_comas_q(static_cast<double>(totales.total)), total, W - M, y);
    y += parte_entera(H * 1.6);

    // Without suggestions the heading, the rows and the explanatory sentence are all left out
    // together.
    if (!totales.sugerencias_propina.empty()) {
        a.izquierda(QStringLiteral("Propina sugerida (voluntaria):"), negrita, M, y);
        y += H;
        for (const auto& [porcentaje, con_propina] : totales.sugerencias_propina) {
            // `con_propina` already includes the bill, so the total is subtracted to show the tip
            // by itself: 385 on a bill of 350 appears as an extra 35, with the full 385 at the
            // right.
            const QString izquierda = QStringLiteral("  ") + QString::number(porcentaje) +
                                      QStringLiteral("%") + TRES_BLANCOS + QStringLiteral("+$") +
                                      monto_con_comas_q(static_cast<double>(con_propina - totales.total));
            a.izquierda(izquierda, normal, M, y);
            a.derecha(QStringLiteral("Total $") + monto_con_comas_q(static_cast<double>(con_propina)), normal,
                      W - M, y);
            y += H;
        }
        y += redondear_par(H * 0.4);
        const QString frase = QStringLiteral(
            "La propina es a su criterio: puede dejar estos porcentajes, otra cantidad, o ninguna.");
        for (const QString& pieza : _envolver(nullptr, frase, chica.fuente, ancho_texto)) {
            a.izquierda(pieza, chica, M, y);
            y += parte_entera(H * 0.8);
        }
    }
    y += redondear_par(H * 0.6);
    a.centrado(QStringLiteral("Esta cuenta no es comprobante de pago"), chica, centro, y);
    y += H;
    a.centrado(QStringLiteral("Gracias por su visita"), normal, centro, y);
    return a.terminar(M);
}

ImagenDocumento generar_cuenta_imagen(std::string_view nombre_negocio, const Fila& comanda,
                                      const Filas& lineas, const TotalesDeCuenta& totales,
                                      const ConfigTicket& config, std::optional<std::int64_t> cuenta_num)
{
    return pintar_diseno(disenar_cuenta(nombre_negocio, comanda, lineas, totales, config, cuenta_num));
}

// ---- the kitchen paper ----

DisenoDocumento disenar_comanda(std::string_view area_nombre, const Fila& comanda, const Filas& lineas,
                                const ConfigTicket& config)
{
    const MedidasPapel m = medidas_comanda(config);
    const int W = m.ancho;
    const int M = m.margen;
    const int H = m.paso;
    const double centro = W / 2.0;
    const double ancho_texto = W - 2 * M;
    const std::string& fam = config.fuente_familia;

    const Fuente titulo(_cargar_fuente(fam, m.tamano_titulo, true));
    const Fuente negrita(_cargar_fuente(fam, m.tamano, true));
    const Fuente normal(_cargar_fuente(fam, m.tamano, false));

    Armador a(W);
    int y = M;
    a.centrado_libre(q(area_nombre).toUpper(), titulo, centro, M, W - M, y);
    y += parte_entera(H * 1.5);

    const QString numero_orden = q(texto_numero(comanda, "numero_orden"));
    if (comanda.texto("tipo") == "Para llevar") {
        a.centrado(QStringLiteral("PARA LLEVAR") + TRES_BLANCOS + QStringLiteral("ORDEN #") + numero_orden,
                   negrita, centro, y);
        y += H;
        // Capitals are applied before wrapping because they are usually wider; measured in lower
        // case, a line could turn out too long once drawn.
        for (const QString& pieza :
             _envolver(nullptr, q(comanda.texto("cliente")).toUpper(), negrita.fuente, ancho_texto)) {
            a.centrado_libre(pieza, negrita, centro, M, W - M, y);
            y += H;
        }
    } else {
        a.centrado_libre(QStringLiteral("MESA ") + q(comanda.texto("mesa_numero")) + TRES_BLANCOS +
                             QStringLiteral("ORDEN #") + numero_orden,
                         negrita, centro, M, W - M, y);
        y += H;
    }
    // Takes five characters from position 11, which is the HH:MM of a text shaped YYYY-MM-DD
    // HH:MM:SS. A shorter text gives an empty string instead of failing, and the row then shows
    // just the waiter, if there is one.
    QString hora = q(comanda.texto("abierta_en")).mid(11, 5);
    const std::string mesero = comanda.texto("mesero");
    if (!mesero.empty()) {
        hora += TRES_BLANCOS + q(mesero);
    }
    a.centrado_libre(hora, normal, centro, M, W - M, y);
    y += H;
    a.raya(M, W - M, y, 2);
    y += redondear_par(H * 0.6);

    for (const Fila& linea : lineas) {
        const QString texto = QString::number(linea.entero("cantidad")) + QStringLiteral(" x ") +
                              nombre_con_presentacion(linea, "producto_nombre", "presentacion", true);
        for (const QString& pieza : _envolver(nullptr, texto, negrita.fuente, ancho_texto)) {
            a.izquierda_libre(pieza, negrita, M, W - M, y);
            y += H;
        }
        const std::string notas = texto_opcional(linea, "notas");
        if (!notas.empty()) {
            for (const QString& pieza :
                 _envolver(nullptr, QStringLiteral("** ") + q(notas), normal.fuente, ancho_texto)) {
                a.izquierda_libre(pieza, normal, M, W - M, y);
                y += H;
            }
        }
        // This smaller gap comes after the notes, so they stay visually attached to their dish and
        // apart from the next one.
        y += redondear_par(H * 0.4);
    }
    return a.terminar(M);
}

ImagenDocumento generar_comanda_imagen(std::string_view area_nombre, const Fila& comanda, const Filas& lineas,
                                       const ConfigTicket& config)
{
    return pintar_diseno(disenar_comanda(area_nombre, comanda, lineas, config));
}

// ---- painting ----

ImagenDocumento pintar_diseno(const DisenoDocumento& diseno)
{
    ImagenDocumento imagen(diseno.ancho, diseno.alto_lienzo);
    {
        // The inner block ends the painter's life before the image is cropped: painting has to be
        // finished before the pixels are read and shared.
        QPainter p(&imagen.qimage());
        p.setRenderHint(QPainter::TextAntialiasing, true);
        if (!diseno.logo.isNull()) {
            p.drawImage(QPoint(diseno.logo_x, diseno.logo_y), diseno.logo);
        }
        for (const auto& r : diseno.rayas) {
            // The extra 1 makes the right end inclusive, matching what Armador::raya records.
            p.fillRect(QRect(r.x0, r.y, r.x1 - r.x0 + 1, r.grosor), TINTA);
        }
        p.setPen(TINTA);
        // A paper uses three or four fonts: measure each once.
        std::vector<std::pair<QFont, double>> ascensos;
        const QFont* actual = nullptr;
        double ascenso = 0;
        for (const auto& t : diseno.textos) {
            // Neighbouring texts often share a font, so the painter is changed only when it
            // differs. `actual` points into `diseno.textos`, which does not change during the
            // loop; the ascent is copied by value because `ascensos` may move its elements as it
            // grows.
            if (!actual || !(*actual == t.fuente)) {
                auto it = std::find_if(ascensos.begin(), ascensos.end(),
                                       [&](const auto& a) { return a.first == t.fuente; });
                if (it == ascensos.end()) {
                    ascensos.emplace_back(t.fuente, QFontMetricsF(t.fuente, &imagen.qimage()).ascent());
                    it = std::prev(ascensos.end());
                }
                ascenso = it->second;
                actual = &t.fuente;
                p.setFont(t.fuente);
            }
            // The layout places text by its ascender line; the painter wants the baseline.
            p.drawText(QPointF(t.x, t.y + ascenso), t.texto);
        }
    }
    return recortar_al_contenido(imagen);
}

} // namespace velmora
