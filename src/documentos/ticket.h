#pragma once
// The restaurant's papers drawn as images: the sale receipt, the table bill and the kitchen
// paper, plus the document image type and its crop.
//
// Threads: every function here is pure (it reads only the font files and the logo) and may
// run on any thread, several at once; nothing is shared between drawings.
#include "datos/caja.h"
#include "datos/fila.h"
#include "datos/ticket_config.h"
#include "plataforma/fuentes_documentos.h"

#include <QFont>
#include <QImage>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QPaintDevice;

namespace velmora {

// A setting or a size that would give no sensible paper (a zero width, a canvas that cannot
// be allocated): the drawer stops with one Spanish sentence.
class ErrorDeDocumento : public std::runtime_error
{
  public:
    explicit ErrorDeDocumento(const std::string& frase)
        : std::runtime_error(frase)
    {
    }
};

// One raster image, RGB with 8 bits per channel, white background; every paper and report
// travels in this form from drawing to output.
class ImagenDocumento
{
  public:
    ImagenDocumento() = default;
    // A white canvas; throws ErrorDeDocumento when the size is not positive, too large or
    // cannot be allocated.
    ImagenDocumento(int ancho, int alto);
    // Any image, converted to RGB.
    explicit ImagenDocumento(const QImage& imagen);

    int ancho() const { return m_imagen.width(); }
    int alto() const { return m_imagen.height(); }
    bool es_nula() const { return m_imagen.isNull(); }
    const QImage& qimage() const { return m_imagen; }
    QImage& qimage() { return m_imagen; }

  private:
    QImage m_imagen;
};

// The largest canvas a drawer asks for.
inline constexpr int ALTO_MAXIMO_DOCUMENTO = 60000;
inline constexpr std::int64_t PIXELES_MAXIMOS_DOCUMENTO = 60'000'000;

// The image cut two pixels (respiro) below its last row that holds a pixel darker than 250
// in grey; an image without such a pixel comes back unchanged.
ImagenDocumento recortar_al_contenido(const ImagenDocumento& imagen, int respiro = 2);

// ---- constants shared with the receipt settings dialog ----

// Where the papers' font files are looked up by name on Windows (elsewhere each file stands
// for an installed family, see fuentes_documentos.h).
inline constexpr const char* WINDOWS_FONTS_DIR = plataforma::WINDOWS_FONTS_DIR;

struct ArchivoDeFuente
{
    const char* familia;
    const char* archivo;
};
// Family -> font file, in the order the settings dialog offers them.
inline constexpr std::array<ArchivoDeFuente, 8> FUENTES_TICKET_DISPONIBLES{{{"Courier New", "cour.ttf"},
                                                                            {"Consolas", "consola.ttf"},
                                                                            {"Arial", "arial.ttf"},
                                                                            {"Segoe UI", "segoeui.ttf"},
                                                                            {"Times New Roman", "times.ttf"},
                                                                            {"Verdana", "verdana.ttf"},
                                                                            {"Tahoma", "tahoma.ttf"},
                                                                            {"Calibri", "calibri.ttf"}}};
inline constexpr std::array<ArchivoDeFuente, 8> FUENTES_TICKET_NEGRITA{{{"Courier New", "courbd.ttf"},
                                                                        {"Consolas", "consolab.ttf"},
                                                                        {"Arial", "arialbd.ttf"},
                                                                        {"Segoe UI", "segoeuib.ttf"},
                                                                        {"Times New Roman", "timesbd.ttf"},
                                                                        {"Verdana", "verdanab.ttf"},
                                                                        {"Tahoma", "tahomabd.ttf"},
                                                                        {"Calibri", "calibrib.ttf"}}};

struct AnchoDePapel
{
    const char* etiqueta;
    int ancho_px;
};
inline constexpr std::array<AnchoDePapel, 3> ANCHOS_PAPEL_TICKET{{{"58mm (térmico angosto)", 384},
                                                                  {"80mm (térmico estándar)", 576},
                                                                  {"Carta / A4 (impresora normal)", 850}}};

inline constexpr std::array<int, 6> ESCALAS_CONTENIDO_TICKET{75, 90, 100, 110, 125, 150};

struct PosicionCampoExtra
{
    const char* valor;
    const char* etiqueta;
};
inline constexpr std::array<PosicionCampoExtra, 2> POSICIONES_CAMPO_EXTRA{
    {{"arriba", "Debajo de «Atendido por»"}, {"final", "Al final del ticket"}}};

// The made-up sale of the receipt preview (the preview adds `fecha`) and its two lines; the
// functions give fresh copies to add to.
extern const Fila VENTA_MUESTRA;
extern const Filas DETALLE_MUESTRA;
Fila venta_muestra();
Filas detalle_muestra();

// ---- the drawers ----

// The sale receipt. `logo_path`: the business logo, or nothing.
ImagenDocumento generar_ticket_imagen(std::string_view nombre_farmacia, const Fila& venta,
                                      const Filas& detalle, const ConfigTicket& config,
                                      const std::optional<std::filesystem::path>& logo_path);

// The bill of a whole order (`cuenta_num` nothing) or of one person's account.
ImagenDocumento generar_cuenta_imagen(std::string_view nombre_negocio, const Fila& comanda,
                                      const Filas& lineas, const TotalesDeCuenta& totales,
                                      const ConfigTicket& config, std::optional<std::int64_t> cuenta_num);

// One station's kitchen paper with the given lines.
ImagenDocumento generar_comanda_imagen(std::string_view area_nombre, const Fila& comanda, const Filas& lineas,
                                       const ConfigTicket& config);

// A fixed business line of the receipt, normalised.
struct CampoExtra
{
    std::string texto;
    std::string posicion; // "arriba" or "final"
    bool operator==(const CampoExtra&) const = default;
};
std::vector<CampoExtra> campos_extra_activos(const nlohmann::ordered_json& campos_extra);

// The paper's font: the family's file (regular or bold) at `tamano` pixels; a family not in
// the tables gives Courier New; a file that cannot be opened gives the fallback font.
QFont _cargar_fuente(std::string_view familia, int tamano, bool negrita = false);

// The lines a text breaks into at `ancho` pixels, measured with `fuente` on `superficie`
// (nothing: the screen's resolution). A word wider than the width stands alone, unbroken.
std::vector<QString> _envolver(const QPaintDevice* superficie, const QString& texto, const QFont& fuente,
                               double ancho);

// ---- the layout, before painting; the drawers paint it and crop ----

struct TextoColocado
{
    QString texto;
    QFont fuente;
    double x; // left end
    double y; // ascender line
};
struct RayaColocada
{
    int x0; // both ends included
    int x1;
    int y; // top row
    int grosor;
};
struct DisenoDocumento
{
    int ancho = 0;
    int alto_lienzo = 0;
    std::vector<TextoColocado> textos;
    std::vector<RayaColocada> rayas;
    QImage logo; // null when there is none
    int logo_x = 0;
    int logo_y = 0;
};

// The sizes each drawer works with, from the settings.
struct MedidasPapel
{
    double escala = 1; // s
    int tamano = 0;    // T
    int tamano_chico = 0;
    int paso = 0;          // H
    int margen = 0;        // M
    int tamano_titulo = 0; // bill: the total's font; kitchen paper: the station's name
    int ancho = 0;         // W
};
MedidasPapel medidas_ticket(const ConfigTicket& config);
MedidasPapel medidas_cuenta(const ConfigTicket& config);
MedidasPapel medidas_comanda(const ConfigTicket& config);

DisenoDocumento disenar_ticket(std::string_view nombre_farmacia, const Fila& venta, const Filas& detalle,
                               const ConfigTicket& config,
                               const std::optional<std::filesystem::path>& logo_path);
DisenoDocumento disenar_cuenta(std::string_view nombre_negocio, const Fila& comanda, const Filas& lineas,
                               const TotalesDeCuenta& totales, const ConfigTicket& config,
                               std::optional<std::int64_t> cuenta_num);
DisenoDocumento disenar_comanda(std::string_view area_nombre, const Fila& comanda, const Filas& lineas,
                                const ConfigTicket& config);
// A white canvas of the layout's size with everything painted, then cropped.
ImagenDocumento pintar_diseno(const DisenoDocumento& diseno);

// ---- rounding and money, as the papers compute them ----

// The nearest integer, a half going to the even neighbour (22.5 gives 22).
int redondear_par(double valor);
// The integer part, toward zero.
int parte_entera(double valor);
// The papers' name for the program's one money formatter: 1234.5 -> "1,234.50".
inline constexpr auto& formato_dinero = monto_con_comas;

} // namespace velmora
