#pragma once
// Station rules that need no window and no database: waiting thresholds, the columns and
// next-step buttons of a station screen, clock colours and the one-line summary that
// lights the alert. Pure functions and constants: any thread may call them.
#include <QDateTime>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The station value of a screen that shows every station; never stored as a station id.
inline constexpr std::int64_t AREA_TODAS = 0;

// One station's counts of live lines, with its oldest waiting times as stored text.
struct ResumenEstacion
{
    std::int64_t area_id = 0;
    std::string area;
    bool activa = true;
    std::int64_t por_hacer = 0;
    std::int64_t preparando = 0;
    std::int64_t listas = 0;
    std::optional<std::string> pedida_mas_vieja;
    std::optional<std::string> lista_mas_vieja;
};

namespace estaciones_comun {

inline constexpr int MINUTOS_TARDE = 12;
inline constexpr int MINUTOS_MUY_TARDE = 20;
inline constexpr int MINUTOS_ENFRIANDOSE = 5;

struct Columna
{
    const char* estado;
    const char* titulo;
    const char* fondo;
};
inline constexpr std::array<Columna, 3> COLUMNAS{{{"Pedido", "Por hacer", "#eceff1"},
                                                  {"En preparación", "En preparación", "#fff8e1"},
                                                  {"Listo", "Listas para llevar", "#e8f5e9"}}};

struct Paso
{
    const char* desde;
    const char* hacia;
    const char* boton;
};
inline constexpr std::array<Paso, 3> SIGUIENTE{{{"Pedido", "En preparación", "\u25B6  Empezar"},
                                                {"En preparación", "Listo", "\u2713  Está lista"},
                                                {"Listo", "Entregado", "\U0001F37D  Entregada"}}};
// The next step from a state, or nothing from a state without one.
std::optional<Paso> siguiente_de(std::string_view estado);

struct ColorDeEstacion
{
    const char* area;
    const char* color;
};
inline constexpr std::array<ColorDeEstacion, 2> COLOR_ESTACION{{{"Cocina", "#E65100"}, {"Bar", "#1565C0"}}};
inline constexpr std::array<ColorDeEstacion, 2> FONDO_ESTACION{{{"Cocina", "#FFE0B2"}, {"Bar", "#B2EBF2"}}};
inline constexpr const char* FONDO_SIN_ESTACION = "white";
// The card background of a station by its name.
const char* fondo_de_estacion(std::string_view area);
// The accent colour of a station by its name, or nothing.
std::optional<std::string> color_de_estacion(std::string_view area);

inline constexpr const char* CONFIG_VISTA = "estaciones_vista";
inline constexpr const char* VISTA_SEPARADAS = "separadas";
inline constexpr const char* VISTA_JUNTAS = "juntas";
inline constexpr int MS_ENTRE_REFRESCOS = 5000;
inline constexpr const char* COLOR_PELIGRO = "#c62828";

// Whole minutes from a stored time to `ahora` (now when absent), rounded down; nothing for
// empty text or text that is not a time. Never fails.
std::optional<std::int64_t> minutos_desde(const std::optional<std::string>& momento,
                                          const std::optional<QDateTime>& ahora = std::nullopt);

struct TextoDeResumen
{
    std::string texto;
    std::int64_t total = 0;
    bool tarde = false;
};
TextoDeResumen resumen_de_estacion(const ResumenEstacion& resumen,
                                   const std::optional<QDateTime>& ahora = std::nullopt);

// The colour of a waiting clock.
const char* color_por_espera(std::optional<std::int64_t> minutos);

} // namespace estaciones_comun
} // namespace velmora
