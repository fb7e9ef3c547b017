#pragma once
// The interface's look in one place: fixed colours, the six theme values that change while the
// program runs, the saved visual preferences and the style-sheet builders. Only text and
// numbers: the caller applies the sheets. Interface thread only; nothing here is guarded.
#include <QString>

#include <array>
#include <optional>
#include <string_view>

class QWidget;

namespace velmora {
class Database;
}

namespace velmora::estilos_qt {

// Fixed colours, light theme and shared.
inline constexpr char PRIMARIO_DE_FABRICA[] = "#1565c0";
inline constexpr char PRIMARIO_OSCURO_DE_FABRICA[] = "#0d47a1";
inline constexpr char EXITO[] = "#2e7d32";
inline constexpr char PELIGRO[] = "#c62828";
inline constexpr char FONDO[] = "#f5f6fa";
inline constexpr char FONDO_ALT[] = "#eeeeee";
inline constexpr const char* COLOR_RAIL = FONDO_ALT;
inline constexpr char BORDE[] = "#d0d3d9";
inline constexpr char ENCABEZADO_TABLA_DE_FABRICA[] = "#e3e7ef";
inline constexpr char TEXTO_ENCABEZADO_TABLA_DE_FABRICA[] = "#222222";
inline constexpr char ZEBRA_DE_FABRICA[] = "#f2f4f8";
inline constexpr char FAMILIA_DE_FABRICA[] = "Segoe UI";
inline constexpr char AZUL_SUAVE[] = "#e3f2fd";
inline constexpr char AZUL[] = "#1565c0";
inline constexpr char VIOLETA[] = "#7b1fa2";
inline constexpr char TEXTO[] = "#1a1a1a";
inline constexpr char TEXTO_TENUE[] = "#555555";
inline constexpr char TEXTO_MUY_TENUE[] = "#888888";
inline constexpr char BORDE_BOTON[] = "#b9bfc7";
inline constexpr char COLOR_VENTAS[] = "#ffb74d";
inline constexpr char TEXTO_VENTAS[] = "#5c4200";

// Dark theme.
inline constexpr char O_FONDO[] = "#1e1f22";
inline constexpr char O_PANEL[] = "#2b2d30";
inline constexpr char O_ZEBRA[] = "#26282c";
inline constexpr char O_BORDE[] = "#3a3d41";
inline constexpr char O_ENCABEZADO[] = "#2f3236";
inline constexpr char O_TEXTO[] = "#e3e3e3";
inline constexpr char O_TEXTO_TENUE[] = "#9aa0a6";

// Points, and the side rail's width in pixels unfolded and folded.
inline constexpr int PT_CHICA = 11;
inline constexpr int PT_BASE = 12;
inline constexpr int PT_CAMPO = 13;
inline constexpr int PT_MEDIANA = 14;
inline constexpr int ANCHO_RAIL = 240;
inline constexpr int ANCHO_RAIL_PLEGADO = 58;

// The six run-time values: read them at each use; a sheet built earlier keeps its colours.
extern QString PRIMARIO;
extern QString PRIMARIO_OSCURO;
extern QString ENCABEZADO_TABLA;
extern QString TEXTO_ENCABEZADO_TABLA;
extern QString ZEBRA;
extern QString FAMILIA;

inline constexpr std::string_view CLAVE_TEMA = "tema_oscuro";
inline constexpr std::string_view CLAVE_MENU_PLEGADO = "menu_plegado";

// "#" and hex digits, or a name of letters only: the only colours spliced into a sheet, so a
// hand-edited database cannot break it.
bool es_color_simple(const QString& color);

// Truncating colour arithmetic, tolerant of bad input.
std::optional<std::array<int, 3>> _canales(const QString& color);
QString _aclarar(const QString& color, double factor = 0.55);
QString _oscurecer(const QString& color, double factor = 0.75);

// Returns the new PRIMARIO. Empty (or not a plain colour) restores both factory values.
QString aplicar_color(const QString& color);
QString cargar_color_guardado(Database& db);
// Each absent or empty value takes its factory value.
void aplicar_apariencia(const std::optional<QString>& encabezado = std::nullopt,
                        const std::optional<QString>& texto_encabezado = std::nullopt,
                        const std::optional<QString>& zebra = std::nullopt,
                        const std::optional<QString>& familia = std::nullopt);
// Applies everything saved; never fails.
void cargar_apariencia(Database& db);

bool preferencia_guardada(Database& db, std::string_view clave);
void guardar_preferencia(Database& db, std::string_view clave, bool valor);
bool tema_oscuro_guardado(Database& db);
void guardar_tema_oscuro(Database& db, bool oscuro);
bool menu_plegado_guardado(Database& db);
void guardar_menu_plegado(Database& db, bool plegado);

QString color_de_la_caja(Database& db);
QString color_del_rail(bool oscuro = false);
QString color_de_seccion(const QString& color, bool oscuro = false);

// The whole application sheet, built fresh from the current run-time values.
QString hoja(bool oscuro = false);
// The sheet a dialog applies to itself last: its parent's own sheet, else the light one.
QString hoja_de(const QWidget* padre);
QString estilo_boton(const QString& fondo, const QString& color_texto = QStringLiteral("white"),
                     const std::optional<QString>& hover = std::nullopt,
                     const std::optional<QString>& borde = std::nullopt);

} // namespace velmora::estilos_qt
