#pragma once
// Records of purchases, stock movements, shopping lists, the menu import and the
// history wipe. Plain values: any thread may build and copy them.
#include "datos/fila.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

inline constexpr const char* MOVIMIENTO_ENTRADA = "ENTRADA";
inline constexpr const char* MOVIMIENTO_SALIDA = "SALIDA";

// One line handed to registrar_compra. The product is always taken from the presentation
// in the store; `producto_id` and `nombre` only serve the screen and the refusal sentences.
struct ArticuloCompra
{
    std::int64_t variante_id = 0;
    std::int64_t producto_id = 0;
    std::string nombre;
    std::optional<std::string> variante_desc;
    std::int64_t cantidad = 0;
    double costo_unitario = 0.0;
};

// A line's amount (quantity times unit cost) and the purchase total, as registrar_compra stores
// them; the purchases screen shows the same figures.
double subtotal_de_compra(const ArticuloCompra& linea);
double total_de_compra(const std::vector<ArticuloCompra>& lineas);

// One item of a shopping list, as handed to guardar_lista_compra.
struct ArticuloListaCompra
{
    std::optional<std::int64_t> variante_id;
    std::string nombre_producto;
    std::optional<std::string> variante_desc;
    std::int64_t cantidad = 0; // 0 stands for an absent quantity
    std::optional<double> costo_estimado;
};

// A reorder suggestion: the item to add, with the stock figures for display.
struct SugerenciaCompra : ArticuloListaCompra
{
    std::int64_t stock = 0;
    std::int64_t stock_minimo = 0;
};

// (the row or nothing, its detail rows)
using CompraConLineas = std::pair<std::optional<Fila>, Filas>;
using ListaConArticulos = std::pair<std::optional<Fila>, Filas>;

// One menu row read from a table file by the back office's reader.
struct RenglonImportado
{
    std::int64_t renglon = 0; // the file's row number, data rows counted from 2
    std::string nombre;       // trimmed, never empty
    std::string descripcion;
    std::string categoria;
    std::string presentacion;
    std::string area; // the station's name
    std::string codigo;
    double precio_venta = 0.0; // never negative
    double precio_costo = 0.0; // 0 when absent
};

inline constexpr const char* ACCION_CREAR = "crear";
inline constexpr const char* ACCION_PRESENTACION = "presentacion";
inline constexpr const char* ACCION_OMITIR = "omitir";

struct RenglonDelPlan : RenglonImportado
{
    std::string accion; // ACCION_CREAR, ACCION_PRESENTACION or ACCION_OMITIR
    std::string motivo;
};

struct ResumenImportacion
{
    std::int64_t creados = 0;
    std::int64_t presentaciones = 0;
    std::int64_t omitidos = 0;
    std::vector<std::string> categorias_nuevas;
    std::vector<std::string> areas_nuevas;
    std::vector<RenglonDelPlan> plan;
};

// The 13 history tables, each before the tables it references.
inline constexpr std::array<const char*, 13> TABLAS_HISTORIAL{
    "comanda_lineas",     "reservaciones", "comandas",
    "devolucion_detalle", "devoluciones",  "cfdis",
    "cobros_terminal",    "venta_detalle", "ventas",
    "movimientos_caja",   "turnos_caja",   "movimientos_inventario",
    "auditoria"};

// table name -> rows, in the order of TABLAS_HISTORIAL
using ConteoHistorial = std::vector<std::pair<std::string, std::int64_t>>;

struct StockRestaurado
{
    std::string producto;
    std::string codigo; // empty text when the presentation has none
    std::int64_t antes = 0;
    std::int64_t despues = 0;
};

struct ResultadoBorrarHistorial
{
    ConteoHistorial conteo;
    std::int64_t borradas = 0;
    std::vector<StockRestaurado> stock_restaurado;
    std::string detalle;
    std::filesystem::path respaldo; // the safety copy written before the wipe
};

} // namespace velmora
