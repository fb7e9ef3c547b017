#pragma once
// Floor-plan rules that need no window and no database: drawing sizes, group seats, zone
// colours, automatic arrangement, and the drawing constants the floor screens share.
// Pure functions and constants: any thread may call them.
#include "datos/fila.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

inline constexpr std::array<const char*, 3> FORMAS_MESA{"redonda", "cuadrada", "rectangular"};
bool es_forma_de_mesa(std::string_view forma);

namespace mesas_comun {

using velmora::FORMAS_MESA;

inline constexpr int RADIO_MESA = 29;
inline constexpr int PASO_POR_PERSONA = 5;
inline constexpr int RADIO_MESA_MAXIMO = 54;
inline constexpr int LUGARES_QUE_CUESTA_JUNTAR = 2;
inline constexpr double ALTO_RECTANGULAR = 0.62;
inline constexpr int TOLERANCIA_CLIC = 6;
inline constexpr const char* COLOR_GRUPO = "#1565c0";
inline constexpr const char* COLOR_RESERVACIONES = "#b0338c";
inline constexpr const char* COLOR_PERSONA = "#ef6c00";
inline constexpr const char* COLOR_PARA_LLEVAR = "#6d4c41";
inline constexpr int COLUMNAS_PERSONAS = 6;
inline constexpr const char* COLOR_COMENSAL = "#212121";
inline constexpr int RADIO_COMENSAL = 9;
inline constexpr const char* COLOR_MANDADA_A_COBRAR = "#e4007c";
inline constexpr const char* COLOR_RESERVADA = "#f9a825";
inline constexpr int ALTO_BANDEJA = 100;
inline constexpr int CAPACIDAD_MAXIMA_TIPO = 20;
inline constexpr int MS_ENTRE_REFRESCOS = 5000;
inline constexpr int MARGEN_ZONA = 46;

struct NombreDeForma
{
    const char* forma;
    const char* nombre;
};
inline constexpr std::array<NombreDeForma, 3> NOMBRE_DE_FORMA{
    {{"redonda", "Redonda"}, {"cuadrada", "Cuadrada"}, {"rectangular", "Rectangular"}}};
// The label of a shape, or nothing for a shape outside the list.
std::optional<std::string> nombre_de_forma(std::string_view forma);
// The inverse: the shape of a label; "redonda" for a label it does not find.
std::string forma_de_nombre(std::string_view nombre);

struct ColoresZona
{
    const char* relleno;
    const char* borde;
    const char* tinta;
    bool operator==(const ColoresZona& o) const
    {
        return std::string_view(relleno) == o.relleno && std::string_view(borde) == o.borde &&
               std::string_view(tinta) == o.tinta;
    }
};
inline constexpr std::array<ColoresZona, 7> COLORES_ZONA{{{"#E6F1FB", "#B5D4F4", "#0C447C"},
                                                          {"#EAF3DE", "#C0DD97", "#27500A"},
                                                          {"#FAEEDA", "#FAC775", "#633806"},
                                                          {"#EEEDFE", "#CECBF6", "#3C3489"},
                                                          {"#E1F5EE", "#9FE1CB", "#085041"},
                                                          {"#FBEAF0", "#F4C0D1", "#72243E"},
                                                          {"#FAECE7", "#F5C4B3", "#712B13"}}};

struct Acomodo
{
    const char* clave;
    const char* titulo;
    const char* que_hace;
    const char* cuando_conviene;
};
// The automatic arrangements in the order they are offered; the first is the one proposed.
inline constexpr std::array<Acomodo, 4> ACOMODOS{{
    {"zonas", "En rejilla", "Cada zona con sus mesas repartidas en hasta tres columnas.",
     "El que más mesas mete en el mismo espacio."},
    {"hileras", "En hileras", "Todas las de una zona en una sola fila.",
     "Para el mostrador o la barra, mesas a lo largo de un muro."},
    {"orilla", "Pegadas a la pared", "Alrededor de su zona, con el centro libre.",
     "El salón con pasillo en medio, que es como está montado casi cualquier local."},
    {"columnas", "En columna", "Todas las de una zona, una debajo de otra.",
     "Para el local largo y angosto: una terraza, un pasillo."},
}};

// Drawing radius in pixels: from the row's `capacidad` (empty or 0 counts as 1), or from
// a capacity given as a whole number.
int radio_de(const Fila& mesa);
int radio_de(std::int64_t capacidad);

// Seats of a group of tables; 0 means no limit. Each join costs LUGARES_QUE_CUESTA_JUNTAR
// seats, but a group never seats fewer than its largest table.
std::int64_t capacidad_de_grupo(const std::vector<std::optional<std::int64_t>>& capacidades);

// "Grande — 6 personas — rectangular": names a type in choice lists and finds it again.
std::string texto_de_tipo(const Fila& tipo);

// The same name gives the same colours on every machine, with nothing to configure.
ColoresZona color_de_zona(std::string_view zona);

struct LugarEnZona
{
    Fila mesa;
    double x;
    double y;
};
// Where each of a zone's tables goes in pixels under an arrangement mode; the caller
// clamps and stores them as fractions.
std::vector<LugarEnZona> _lugares_en_la_zona(std::string_view modo, const Filas& mesas, double izquierda,
                                             double derecha, double arriba, double abajo);

// "⏰ HH:MM": a reserved table shows when its guests are due, not their name.
std::string _apartada_para(const Fila& reservacion);

// ---- the state of a table or group on the plan (derived at each read, never stored) ----
inline constexpr const char* COLOR_OCUPADA = "#c62828";
inline constexpr const char* COLOR_LIBRE = "#2e7d32";
inline constexpr const char* TEXTO_CLARO = "#ffffff";
inline constexpr const char* TEXTO_OSCURO = "#1a1a1a";

// In rising precedence: a bill sent to the cash desk shows over an occupied table, which
// shows over a reservation.
enum class Estado {
    libre,
    reservada,
    ocupada,
    mandada_a_cobrar,
};

struct EstadoDeMesa
{
    Estado estado = Estado::libre;
    std::string relleno;
    std::string color_texto;
    std::string segunda_linea;
    // Both occupied states carry an open order (and its diners).
    bool ocupada() const { return estado == Estado::ocupada || estado == Estado::mandada_a_cobrar; }
};

// True when a tablet sent the order to the cash desk; a row without that column counts as not sent.
bool _mandada_a_cobrar(const Fila& comanda);

// The first state that holds, sent to the cash desk first.
Estado estado_que_gana(bool mandada_a_cobrar, bool ocupada, bool reservada);

// A table drawn alone: `comanda` is its open order, `reservacion` the pending reservation that
// blocks it now (none for a table in the tray). A free table's second line is its capacity.
EstadoDeMesa estado_de_mesa(const Fila& mesa, const Fila* comanda, const Fila* reservacion);
// A group: `mesas` are the tables shown in the block, the order is the principal's and the
// reservation the first one found on its tables. A free group always shows its seats.
EstadoDeMesa estado_de_grupo(const Filas& mesas, const Fila* comanda, const Fila* reservacion);

// ---- plan geometry in pixels (the plan stores fractions of its surface) ----
struct Punto
{
    double x;
    double y;
};

// A group block: centred on the mean of its tables' positions, as wide as the sum of their
// radii on each side and as high as the largest one, whatever the distance between them.
struct BloqueDeGrupo
{
    double cx;
    double cy;
    double medio_ancho;
    double medio_alto;
};
BloqueDeGrupo bloque_de_grupo(const Filas& mesas_colocadas, double ancho, double alto);

// The n diner dots sit on the outline (radius + RADIO_COMENSAL - 2), the first straight above
// and the rest clockwise on screen.
std::vector<Punto> lugares_de_comensales(double cx, double cy, double radio, std::int64_t n);

// The tray's one row: where each table's centre goes, and the width the row takes.
inline constexpr int X_INICIAL_BANDEJA = 40;
inline constexpr int SEPARACION_BANDEJA = 16;
inline constexpr int Y_BANDEJA = ALTO_BANDEJA / 2 + 8;
std::vector<double> centros_en_bandeja(const Filas& mesas);
double largo_de_bandeja(const Filas& mesas);

// A zone's region around its tables, kept 4 px inside the plan.
struct RegionDeZona
{
    std::string zona;
    double izquierda;
    double derecha;
    double arriba;
    double abajo;
};
// Placed tables with a zone, gathered by zone in order of first appearance.
std::vector<RegionDeZona> regiones_de_zonas(const Filas& mesas_colocadas, double ancho, double alto);

// A table's stored place, as fractions of the plan.
struct PosicionDeMesa
{
    std::int64_t mesa_id;
    double x;
    double y;
};
// A group laid in a row beside its principal, one largest diameter apart, to the right unless
// the row would pass the right edge. `grupo` is principal first; nothing when there is no
// principal or it has no place.
std::vector<PosicionDeMesa> posiciones_pegadas(const Filas& grupo, double ancho_plano);

// The tables an arrangement places: every active table not joined to another.
Filas mesas_que_se_acomodan(const Filas& mesas);
// Zones by code point (so "Barra" before "Salón" before "salón"), then "" for the tables without
// one; each zone keeps the tables' own order.
std::vector<std::pair<std::string, Filas>> zonas_para_acomodar(const Filas& acomodadas);
// Every arranged table's place under a mode on a plan of ancho x alto pixels, each zone in its
// own cell, kept MARGEN_ZONA plus its radius away from the plan's edges.
std::vector<PosicionDeMesa> posiciones_por_zonas(std::string_view modo, const Filas& mesas, double ancho,
                                                 double alto);

// Just what an arrangement needs of one active table, so the whole floor is read and laid out
// without building a full row per table.
struct MesaParaAcomodar
{
    std::int64_t id = 0;
    std::string zona;
    std::int64_t capacidad = 0; // 0 when empty
    std::optional<std::int64_t> unida_a;
};
// The same places as above for active tables given in number order (the joined ones are
// skipped, as above).
std::vector<PosicionDeMesa> posiciones_del_acomodo(std::string_view modo,
                                                   const std::vector<MesaParaAcomodar>& mesas, double ancho,
                                                   double alto);
// Each group's other tables laid beside its principal's new place (as posiciones_pegadas does),
// group after group in the order of `principales`, each group's tables in the list's order.
std::vector<PosicionDeMesa> posiciones_de_los_grupos(const std::vector<MesaParaAcomodar>& mesas,
                                                     const std::vector<PosicionDeMesa>& principales,
                                                     double ancho_plano);

// A screen label as a file-name fragment: every non letter or digit becomes "_", at most
// 40 characters.
std::string _sin_espacios(std::string_view etiqueta);

} // namespace mesas_comun
} // namespace velmora
