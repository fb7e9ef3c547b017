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

// Text of the neutral buttons (on FONDO_ALT) and of the white buttons of the top bar.
inline constexpr char TEXTO_BOTON[] = "#333333";

// A text colour the screens paint, as their Parts give it for the light theme, and its match on
// the dark ground (at least 4.5:1 against O_FONDO and O_PANEL). `nombre` is what `entintar`
// stores on a widget, so the sheet of either theme paints it.
struct Tinta
{
    const char* nombre;
    const char* claro;
    const char* oscuro;
    QString de(bool en_oscuro) const { return QString::fromLatin1(en_oscuro ? oscuro : claro); }
};
inline constexpr Tinta GRIS{"gris", "#666666", O_TEXTO_TENUE};
inline constexpr Tinta GRIS_CLARO{"gris_claro", "#999999", O_TEXTO_TENUE};
inline constexpr Tinta GRIS_MEDIO{"gris_medio", TEXTO_MUY_TENUE, O_TEXTO_TENUE};
inline constexpr Tinta GRIS_FUERTE{"gris_fuerte", "#444444", O_TEXTO};
inline constexpr Tinta TENUE{"tenue", TEXTO_TENUE, O_TEXTO_TENUE};
inline constexpr Tinta GRIS_ORDEN{"gris_orden", "#6b6b6b", O_TEXTO_TENUE};
inline constexpr Tinta GRIS_PISTA{"gris_pista", "#8a8a8a", O_TEXTO_TENUE};
inline constexpr Tinta GRIS_PLANO{"gris_plano", "#777777", O_TEXTO_TENUE};
inline constexpr Tinta GRIS_COBRADO{"gris_cobrado", "#9e9e9e", O_TEXTO_TENUE};
inline constexpr Tinta NEGRO{"negro", TEXTO, O_TEXTO};
inline constexpr Tinta VERDE{"verde", EXITO, "#81c784"};
inline constexpr Tinta ROJO{"rojo", PELIGRO, "#ef9a9a"};
inline constexpr Tinta AMBAR{"ambar", "#b26a00", "#e0a85a"};
inline constexpr Tinta NARANJA{"naranja", "#e65100", "#ffb74d"};
inline constexpr Tinta CAFE{"cafe", "#8a6d3b", "#c9b28a"};
inline constexpr Tinta AZUL_TEXTO{"azul", AZUL, "#90caf9"};
inline constexpr Tinta AZUL_FUERTE{"azul_fuerte", PRIMARIO_OSCURO_DE_FABRICA, "#bbdefb"};
inline constexpr Tinta TEJA{"teja", "#bf360c", "#ffab91"};
// The system colour as text: the sheet paints it with the run-time PRIMARIO, lightened on the
// dark ground (the fixed values here are its factory ones).
inline constexpr Tinta TEXTO_PRIMARIO{"primario", PRIMARIO_DE_FABRICA, "#95b9e2"};
inline constexpr Tinta TINTAS[] = {GRIS,       GRIS_CLARO, GRIS_MEDIO,   GRIS_FUERTE, TENUE,       GRIS_ORDEN,
                                   GRIS_PISTA, GRIS_PLANO, GRIS_COBRADO, NEGRO,       VERDE,       ROJO,
                                   AMBAR,      NARANJA,    CAFE,         AZUL_TEXTO,  AZUL_FUERTE, TEJA};

// Fills the screens paint behind text, light and dark.
inline constexpr Tinta FONDO_AVISO_ROJO{"fondo_rojo", "#fdecea", "#4a2524"};
inline constexpr Tinta FONDO_AVISO_NARANJA{"fondo_naranja", "#fff3e0", "#4a3320"};
inline constexpr Tinta FONDO_VISTA{"fondo_vista", "#dddddd", "#3a3d41"};
inline constexpr Tinta FONDO_BOTON_BLANCO{"fondo_blanco", "#ffffff", O_PANEL};
inline constexpr Tinta TEXTO_BOTON_BLANCO{"texto_blanco", TEXTO_BOTON, O_TEXTO};
inline constexpr Tinta BORDE_BOTON_BLANCO{"borde_blanco", BORDE_BOTON, O_BORDE};
inline constexpr Tinta BORDE_LOGO{"borde_logo", "#d8dce3", "#4a4a4a"};
// Single fills some screens give one control.
inline constexpr char HOVER_CANCELAR[] = "#dcdcdc";
inline constexpr char AMBAR_GOOGLE[] = "#f59e0b";
inline constexpr char ROSA_BAJO_PUNTERO[] = "#f6e3f0";
// Fills and brand colours the screens name (each screen module keeps its own name for them).
inline constexpr char AMBAR_PROBLEMAS[] = "#B26A00";
inline constexpr char FONDO_INACTIVO_OSCURO[] = "#3a3a3a";
inline constexpr char FONDO_FALTA[] = "#ffe0e0";
inline constexpr char FONDO_FALTA_OSCURO[] = "#5a2a2a";
inline constexpr char VERDE_SUAVE[] = "#eafaf0";
inline constexpr char AMARILLO_PARPADEO[] = "#f9a825";
inline constexpr char AZUL_FACEBOOK[] = "#1877F2";
inline constexpr char VERDE_WHATSAPP[] = "#25D366";
inline constexpr char ACTUALIZAR[] = "#1ccfd4";
inline constexpr char ACTUALIZAR_TEXTO[] = "#1f1f1c";
inline constexpr char ACTUALIZAR_CLARO[] = "#7be6e9";
// The rail groups keep these hues whatever the system colour ("Catálogo" takes the factory one).
inline constexpr char COLOR_GRUPO_PERSONAS[] = "#00897b";
inline constexpr char COLOR_GRUPO_COBROS[] = "#6a4c93";
inline constexpr char COLOR_GRUPO_ADMINISTRACION[] = "#8d6e63";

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

// Marks a widget's text with a tint; the sheet applied to it (or to a parent) paints the
// tint's colour for its theme, so a theme change reaches it with the sheet.
void entintar(QWidget* w, const Tinta& tinta);

// The whole application sheet, built fresh from the current run-time values.
QString hoja(bool oscuro = false);
// The sheet a dialog applies to itself last: its parent's own sheet, else the light one.
QString hoja_de(const QWidget* padre);
QString estilo_boton(const QString& fondo, const QString& color_texto = QStringLiteral("white"),
                     const std::optional<QString>& hover = std::nullopt,
                     const std::optional<QString>& borde = std::nullopt);

} // namespace velmora::estilos_qt
