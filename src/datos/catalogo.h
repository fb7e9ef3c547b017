#pragma once
// Records, constants and argument types of the catalogue: stations, products,
// presentations, dish thumbnails and promotions. Plain values: any thread may use them.
#include "datos/fila.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmora {

// A station, copied from its `areas` row; the caller may keep and change it.
struct FilaArea
{
    std::int64_t id = 0;
    std::string nombre{};
    std::optional<std::string> impresora{}; // empty: the station works from its screen only
    std::int64_t orden = 0;
    bool la_atienden_meseros = false;
    bool activa = true;
};

// A `productos` row (every column) and a `variantes` row with the product columns that
// each reading operation joins to it.
using FilaProducto = Fila;
using FilaVariante = Fila;

// The marker for an argument not given where null is a meaningful value.
struct SinCambio
{
    bool operator==(const SinCambio&) const = default;
};
inline constexpr SinCambio SIN_CAMBIO{};

// The station of a product in editar_producto: SIN_CAMBIO keeps it, null means no station.
using AreaDeProducto = std::variant<SinCambio, std::optional<std::int64_t>>;

// The six tables whose `variante_id` marks a presentation as having history.
inline constexpr std::array<const char*, 6> TABLAS_CON_HISTORIAL_DE_VARIANTE{
    "venta_detalle",  "movimientos_inventario", "devolucion_detalle",
    "compra_detalle", "lista_compra_detalle",   "comanda_lineas"};

// A new product (agregar_producto). agregar_producto_con_variantes reads neither
// area_id, controla_stock, alerta_stock nor es_ejemplo: they take the column defaults.
struct DatosProducto
{
    std::string nombre{};
    std::optional<std::string> descripcion{};
    std::optional<std::string> categoria{};
    double precio_costo = 0;
    double precio_venta = 0;
    std::optional<std::string> proveedor{};
    std::optional<std::string> tipo_producto = std::string();
    std::optional<std::int64_t> proveedor_id{};
    bool es_ejemplo = false;
    std::optional<std::string> clave_prod_serv{}; // empty text is stored as null
    std::optional<std::string> clave_unidad{};    // empty text is stored as null
    std::optional<std::int64_t> area_id{};
    bool controla_stock = false;
    bool alerta_stock = true;
};

// The new values of editar_producto: every field from nombre to clave_unidad replaces the
// stored one; the station and the two stock switches change only when given.
struct CambiosProducto
{
    std::string nombre{};
    std::optional<std::string> descripcion{};
    std::optional<std::string> categoria{};
    double precio_costo = 0;
    double precio_venta = 0;
    std::optional<std::string> proveedor{};
    std::optional<std::string> tipo_producto = std::string();
    std::optional<std::int64_t> proveedor_id{};
    std::optional<std::string> clave_prod_serv{};
    std::optional<std::string> clave_unidad{};
    AreaDeProducto area_id = SIN_CAMBIO;
    std::optional<bool> controla_stock{};
    std::optional<bool> alerta_stock{};
};

// One presentation of agregar_producto_con_variantes; an absent stock or minimum counts as 0.
struct VarianteNueva
{
    std::optional<std::string> presentacion{};
    std::optional<std::string> codigo{};
    std::optional<std::int64_t> stock{};
    std::optional<std::int64_t> stock_minimo{};
    std::optional<double> precio_venta{};
    std::optional<double> precio_costo{};
};

// The given fields of editar_area; an absent one stays as stored.
struct CambiosArea
{
    std::optional<std::string> nombre{};
    std::optional<std::string> impresora{}; // "" takes the printer away
    std::optional<bool> activa{};
    std::optional<bool> la_atienden_meseros{};
};

// ---- dish thumbnails ----
inline constexpr std::size_t MAX_BYTES_IMAGEN_PLATILLO = 61440;
inline constexpr int LADO_MINIATURA_PLATILLO = 200;

// ---- promotions ----
// A `promociones` row, fields in stored order.
using FilaPromocion = Fila;

// "Lunes" to "Domingo", position 0 = Monday.
inline constexpr std::array<const char*, 7> DIAS_SEMANA{"Lunes",   "Martes", "Miércoles", "Jueves",
                                                        "Viernes", "Sábado", "Domingo"};

// A product promotion (agregar_promocion_producto).
struct NuevaPromocionProducto
{
    std::int64_t producto_id = 0;
    std::string tipo{};                        // "2X1", "3X2", "PORCENTAJE_PRODUCTO", "PRECIO_ESPECIAL"
    std::optional<double> porcentaje{};        // only "PORCENTAJE_PRODUCTO"
    std::optional<int> dias_duracion{};        // gives the end when no end date is given
    std::optional<std::string> fecha_inicio{}; // "%Y-%m-%d"
    std::optional<std::string> fecha_fin{};    // "%Y-%m-%d"
    std::optional<std::string> repetir{};      // "SEMANAL", "MENSUAL", "ANUAL"
    std::vector<int> dias_semana{};            // empty: every day
    std::optional<double> precio_especial{};   // only "PRECIO_ESPECIAL"; a NaN is not a number
};

// A day promotion (agregar_promocion_dia).
struct NuevaPromocionDia
{
    std::optional<double> porcentaje{};
    std::optional<int> dia_semana{}; // used when dias_semana is not given
    std::string alcance = "TODOS";   // "TODOS", "CATEGORIA", "PRODUCTO"
    std::optional<std::string> alcance_categoria{};
    std::optional<std::vector<int>> dias_semana{};
    std::optional<std::int64_t> producto_id{};
    std::optional<int> dias_duracion{};
    std::string tipo = "PORCENTAJE_DIA"; // or "2X1", "3X2" on a category
};

// The price of one sale line and what gave it (no label: the list price won).
struct SubtotalDeLinea
{
    double subtotal = 0;
    std::optional<std::string> etiqueta{};
};

// The promotions running at one moment, read once so a whole cart is priced against the
// same rows: product promotions (not of the day, with a product) and those of the day,
// each in id order.
struct PromocionesVigentes
{
    std::vector<Fila> de_producto{};
    std::vector<Fila> del_dia{};
};

} // namespace velmora
