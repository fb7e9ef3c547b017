#pragma once
// Records and constants of the floor: tables and their types, reservations, orders and
// their lines, station queues. Plain data: any thread may use it.
#include "datos/catalogo.h"
#include "datos/estaciones_comun.h"
#include "datos/fila.h"
#include "datos/mesas_comun.h"

#include <QDateTime>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// Rows handed out by column name (the column names of the schema, plus the joined ones
// each operation names).
using FilaMesa = Fila;
using FilaComanda = Fila;
using FilaLinea = Fila;
using LineaDeEstacion = Fila;

// ---- orders and their lines ----
inline constexpr std::array<const char*, 6> ESTADOS_LINEA{"Sin confirmar", "Pedido",    "En preparación",
                                                          "Listo",         "Entregado", "Cancelada"};
// The states from which a line may be cancelled without an administrator.
inline constexpr std::array<const char*, 2> ESTADOS_QUE_SE_QUITAN_SOLOS{"Sin confirmar", "Pedido"};
inline constexpr std::array<const char*, 3> ESTADOS_COMANDA{"Abierta", "Cobrada", "Cancelada"};

inline constexpr const char* TIPO_MESA = "Mesa";
inline constexpr const char* TIPO_PARA_LLEVAR = "Para llevar";

// The order's name on screens, papers and audit texts ("Mesa 5", "Para llevar — Ana");
// the record must carry `mesa_numero` for a table's order. No order gives "".
std::string etiqueta_de_comanda(const Fila* comanda);
std::string etiqueta_de_comanda(const std::optional<Fila>& comanda);

// One station group of an order's lines: the station and its lines in order.
using GrupoDeArea = std::pair<FilaArea, Filas>;

// ---- reservations ----
inline constexpr std::array<const char*, 4> ESTADOS_RESERVACION{"Pendiente", "Sentada", "Cancelada",
                                                                "No se presentó"};
inline constexpr double HORAS_BLOQUEO_RESERVACION = 2;
inline constexpr double MARGEN_NO_SE_PRESENTO_MIN = 30;
inline constexpr const char* CLAVE_HORAS_BLOQUEO = "reservacion_horas_bloqueo";
inline constexpr const char* CLAVE_MARGEN_MINUTOS = "reservacion_margen_minutos";

// A reservations row, plus its tables (active or retired) by number.
struct FilaReservacion : Fila
{
    FilaReservacion() = default;
    FilaReservacion(Fila fila, Filas mesas_)
        : Fila(std::move(fila))
        , mesas(std::move(mesas_))
    {
    }
    Filas mesas;
};

struct ConfigReservaciones
{
    double horas = HORAS_BLOQUEO_RESERVACION;
    double minutos = MARGEN_NO_SE_PRESENTO_MIN;
};

// [inicio, fin] of the hold around a reservation's time, both ends included.
struct VentanaDeBloqueo
{
    QDateTime inicio;
    QDateTime fin;
};

// ---- partial edits: an absent field is left as it is ----
struct CambiosTipoMesa
{
    std::optional<std::string> nombre{};
    std::optional<std::int64_t> capacidad{};
    std::optional<std::string> forma{};
    std::optional<bool> activo{};
};

struct CambiosMesa
{
    std::optional<std::string> numero{};
    std::optional<std::string> zona{}; // blank is stored as null
    std::optional<std::int64_t> capacidad{};
    std::optional<bool> activa{};
    std::optional<std::int64_t> tipo_mesa_id{}; // an existing type, active or not
    std::optional<std::string> forma{};         // one of FORMAS_MESA
};

struct CambiosReservacion
{
    std::optional<std::string> nombre{};
    std::optional<std::string> fecha_hora{};
    std::optional<std::vector<std::int64_t>> mesa_ids{};
    std::optional<std::int64_t> personas{};
    std::optional<std::string> telefono{}; // blank becomes empty
    std::optional<std::string> notas{};    // blank becomes empty
};

} // namespace velmora
