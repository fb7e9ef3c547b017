#pragma once
// The back office's table reports drawn as images: the balance with its profit chart, the sales
// history, the inventory, the audit log, the purchases and one shopping list.
//
// Threads: every drawer is a pure function of its arguments (it reads only the font files, the
// logo file and the clock) and may run on any thread, several at once.
#include "datos/fila.h"
#include "documentos/ticket.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QPainter;
class QPaintDevice;

namespace velmora {

// ---- constants ----

inline constexpr int MARGEN_REPORTE = 30;
inline constexpr int ALTO_LOGO_REPORTE = 92;
inline constexpr int ANCHO_MAX_LOGO_REPORTE = 190;
inline constexpr int ALTO_GRAFICA = 210;
inline constexpr int ALTO_AVISO_SIN_VENTAS = 52;
inline constexpr int ANCHO_MINIMO_GRAFICA = 300;
inline constexpr int MAX_BARRAS = 31;
inline constexpr int ANCHO_MAX_BARRA = 46;
inline constexpr int AIRE_ROTULO = 8;

inline constexpr char VERDE_GANANCIA[] = "#2e7d32";
inline constexpr char ROJO_PERDIDA[] = "#c62828";
inline constexpr char GRIS_EJE[] = "#bbbbbb";
inline constexpr char GRIS_ROTULO[] = "#777777";

// ---- drawing helpers, shared with the information pages ----

// The report face ("segoeui.ttf", or "segoeuib.ttf" when bold) at `tamano` pixels; the
// fallback font when the file is missing.
QFont _fuente(int tamano, bool negrita = false);
// The width of the text's ink.
double _ancho(const QPaintDevice* superficie, const QString& texto, const QFont& fuente);
// Draws with its top at y; the left end at x, the advance ending at x, or centred on x.
void _texto(QPainter& p, const QString& texto, double x, double y, const QFont& fuente,
            const QColor& color = Qt::black);
void _texto_der(QPainter& p, const QString& texto, double x_derecha, double y, const QFont& fuente,
                const QColor& color = Qt::black);
void _texto_centro(QPainter& p, const QString& texto, double x_centro, double y, const QFont& fuente,
                   const QColor& color = Qt::black);
// Free text (the business name, a filter the user typed) centred on x_centro, shrunk and cut to
// stay inside [izquierda, derecha].
void _texto_centro_libre(QPainter& p, const QString& texto, double x_centro, double izquierda, double derecha,
                         double y, const QFont& fuente, const QColor& color = Qt::black);
// Pastes the logo with its own transparency, ALTO_LOGO_REPORTE tall and at most
// ANCHO_MAX_LOGO_REPORTE wide; the size pasted, or (0, 0) when nothing could be pasted.
std::pair<int, int> pegar_logo_negocio(QImage& imagen, const std::optional<std::filesystem::path>& logo_path,
                                       int x = MARGEN_REPORTE, int y = 22, int alto = ALTO_LOGO_REPORTE);
// The row's value as text, or empty text when it is empty or the row has no such column.
std::string _clave_opcional(const Fila& fila, std::string_view columna);
// A text longer than `limite` code points keeps (limite - 3) of them followed by "...".
QString _cortar(const QString& texto, int limite);
// "$" and the amount with thousands separators and two decimals; the sign after the "$".
QString _dinero(double monto);

// ---- the profit chart ----

struct BarraDeGrafica
{
    std::string dia; // the first day of the bar, "%Y-%m-%d"
    double ingresos = 0;
    double costos = 0;
    double ganancia = 0;
    std::int64_t num_ventas = 0;
};
// One bar per day up to 31 days ("día"), per 7 days up to 217 ("semana"), else per 30 ("mes").
std::pair<std::vector<BarraDeGrafica>, std::string> _agrupar_serie(const Filas& serie);
bool hay_algo_que_graficar(const Filas& serie);
// "2026-09-02" reads "02/09"; a text that does not split that way is shown as it is.
QString _rotulo_dia(const std::string& dia, const std::string& unidad);
// 28300 reads $28.3k, 415 reads $415, -0.3 reads $-0.
QString _monto_corto(double valor);

struct SitioDeGrafica
{
    std::optional<double> x; // nothing: no chart
    int alto = 0;
};
SitioDeGrafica sitio_para_la_grafica(const std::vector<QString>& lineas, const QFont& fuente,
                                     double izquierda, double derecha, const Filas& serie);
// Draws the chart and returns the height it used (0 when it drew nothing).
int dibujar_grafica_ganancias(QPainter& p, const Filas& serie, double x, double y, double ancho, double alto,
                              const QFont& fuente_rotulos, const QFont& fuente_titulo);

// ---- the drawers ----

// `resumen` holds the period summary (ingresos, costos, faltantes_monto, faltantes_num, ganancia,
// num_ventas, valor_inventario, caja_inicial, and optionally the stock, services and cash keys).
ImagenDocumento generar_reporte_imagen(std::string_view nombre_farmacia, std::string_view periodo_texto,
                                       const Fila& resumen, const Filas& top_vendidos,
                                       const Filas& stock_bajo, const Filas& menos_vendidos = {},
                                       const Filas& faltantes_caja = {}, int ancho_px = 850,
                                       const std::optional<std::filesystem::path>& logo_path = std::nullopt,
                                       const Filas& ganancia_diaria = {});
ImagenDocumento
generar_inventario_imagen(std::string_view nombre_farmacia, std::string_view filtro_texto,
                          const Filas& productos, int ancho_px = 1150,
                          const std::optional<std::filesystem::path>& logo_path = std::nullopt);
ImagenDocumento
generar_auditoria_imagen(std::string_view nombre_farmacia, std::string_view filtro_texto,
                         const Filas& registros, const std::map<std::string, std::string>& etiquetas_acciones,
                         int ancho_px = 1150,
                         const std::optional<std::filesystem::path>& logo_path = std::nullopt);
ImagenDocumento generar_compras_imagen(std::string_view nombre_farmacia, std::string_view filtro_texto,
                                       const Filas& compras, int ancho_px = 1150,
                                       const std::optional<std::filesystem::path>& logo_path = std::nullopt);
ImagenDocumento
generar_historial_ventas_imagen(std::string_view nombre_tienda, std::string_view filtro_texto,
                                const Filas& ventas, int ancho_px = 1150,
                                const std::optional<std::filesystem::path>& logo_path = std::nullopt);
ImagenDocumento
generar_lista_compra_imagen(std::string_view nombre_farmacia, const Fila& lista, const Filas& detalle,
                            int ancho_px = 1000,
                            const std::optional<std::filesystem::path>& logo_path = std::nullopt);

// ---- for tests: what a drawing put where ----

struct TrazoReporte
{
    enum class Tipo { Texto, Raya, Relleno, Cuadro };
    Tipo tipo = Tipo::Texto;
    QString texto;
    double x = 0; // texts: left end; shapes: left
    double y = 0; // top
    double x2 = 0;
    double y2 = 0;
    QColor color;
    int tamano = 0;
    bool negrita = false;
};
// While alive, the drawers of this thread note every text and shape they draw.
class GrabadorDeReporte
{
  public:
    GrabadorDeReporte();
    ~GrabadorDeReporte();
    GrabadorDeReporte(const GrabadorDeReporte&) = delete;
    GrabadorDeReporte& operator=(const GrabadorDeReporte&) = delete;

    const std::vector<TrazoReporte>& trazos() const { return m_trazos; }
    void anotar(TrazoReporte t) { m_trazos.push_back(std::move(t)); }

  private:
    GrabadorDeReporte* m_anterior;
    std::vector<TrazoReporte> m_trazos;
};

// ---- the information pages (tips, guidelines, about us, compatibility) ----
//
// Drawn in full every time they are shown: nothing is cached. Always in paleta::COLOR_PRIMARIO,
// whatever the system colour. Lengths are whole-string advances; texts are placed by their top.

inline constexpr int ANCHO_PAGINA_INFO = 900;
inline constexpr int ANCHO_TARJETA = 640;

// One measured part of the computer: label, what was found, points out of a maximum.
struct ParteDiagnostico
{
    std::string etiqueta;
    std::string detectado;
    int puntos = 0;
    int maximo = 0;
};
// What the compatibility page shows; built by the "Ver" menu's probe.
struct DiagnosticoEquipo
{
    int puntaje = 0;
    std::string veredicto;
    std::vector<ParteDiagnostico> partes;
};

// A text's lines as lists of words, split at every single blank (two blanks give an empty word).
// A word wider than the width stands alone on its line.
std::vector<QStringList> _partir_lineas(QPainter& p, const QString& texto, const QFont& fuente,
                                        double ancho_maximo);
// Every line but the last (and one-word lines) ends exactly at x + ancho; returns the y below.
double _dibujar_lineas_justificadas(QPainter& p, const std::vector<QStringList>& lineas, const QFont& fuente,
                                    double x, double ancho, double y, double alto_linea,
                                    const QColor& color = Qt::black);
double _dibujar_bullets_justificados(QPainter& p, const std::vector<QString>& items, const QFont& fuente,
                                     double x_izquierda, double x_derecha, double y, double alto_linea,
                                     double sangria = 18, double entre_items = 10,
                                     const QColor& color = QColor(0x33, 0x33, 0x33));
// A filled box with a bar on its left, a title and justified body lines; returns its bottom y.
double _dibujar_caja_destacada(QPainter& p, double x_izquierda, double x_derecha, double y,
                               const QString& titulo, const std::vector<QStringList>& cuerpo,
                               const QFont& fuente_titulo, const QFont& fuente_texto, const QColor& barra,
                               const QColor& relleno, double alto_linea = 20);

// Traffic light: green at full points (or no maximum), red at none, amber between.
std::string _color_por_puntaje(int puntos, int maximo);
// The pale fill of each traffic-light colour.
extern const std::map<std::string, std::string> _FONDO_POR_COLOR;

using DibujoDeIcono = void (*)(QPainter& p, double cx, double cy, double r, const QColor& color);
// Icon key -> drawer, the 13 icons of the cards.
extern const std::map<std::string, DibujoDeIcono> ICONOS_CONSEJOS;
// The key's drawer, or the warning sign's for an unknown key.
DibujoDeIcono icono_de(const std::string& clave);

ImagenDocumento generar_compatibilidad_imagen(std::string_view nombre_negocio, int ancho,
                                              const DiagnosticoEquipo& diagnostico);
ImagenDocumento generar_nosotros_imagen(std::string_view marca, std::string_view subtitulo_marca,
                                        std::string_view nombre_negocio,
                                        const std::vector<std::string>& parrafos,
                                        std::string_view mision_titulo, std::string_view mision_texto,
                                        std::string_view cierre, int ancho = ANCHO_PAGINA_INFO);
ImagenDocumento generar_consejo_imagen(std::string_view nombre_negocio, int numero, int total,
                                       std::string_view titulo, std::string_view texto,
                                       std::string_view icono, int ancho = ANCHO_TARJETA,
                                       std::string_view categoria = "Consejos del sistema",
                                       std::string_view palabra_contador = "Consejo");
// The card title's size: 19 px bold, or the largest smaller size whose line fits the width.
int tamano_titulo_tarjeta(QPainter& p, const QString& titulo, double ancho);

} // namespace velmora
