#pragma once
// Records and constants of the money side of the store: sales, the cash drawer and its
// shifts, returns, person accounts, devices, messages and tips. Plain values: any thread.
#include "datos/catalogo.h"
#include "datos/dinero.h"
#include "datos/fila.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// The tips a bill suggests, in percent.
inline constexpr std::array<int, 2> PORCENTAJES_PROPINA_SUGERIDA{10, 15};

// One line of the register's cart. registrar_venta reads every member but the last two.
struct RenglonCarrito
{
    std::int64_t cantidad = 1;
    std::string nombre;                      // product name without presentation, or the service's
    std::optional<std::int64_t> variante_id; // null for a service or an extra charge
    double precio_unitario = 0.0;
    double costo_unitario = 0.0;
    std::optional<std::int64_t> producto_id; // without it no promotion applies
    std::optional<std::string> categoria;    // without it no category day promotion applies
    std::optional<std::string> variante_desc;
    std::optional<std::int64_t> stock_disponible; // register only: null is unlimited
    bool es_servicio = false;                     // register only
};

// An extra charged with a bill (corkage, delivery, a service); never sent to a station.
struct CargoExtra
{
    std::string nombre;
    std::int64_t cantidad = 1;
    double precio_unitario = 0.0;
    std::optional<double> costo_unitario; // null counts as 0
};

// What is owed on an order or on one person, at the prices copied when ordered.
struct TotalesDeCuenta
{
    std::int64_t lineas = 0;
    std::int64_t total = 0;
    std::map<int, std::int64_t> sugerencias_propina; // percent -> total with that tip
};

// The cash cut of a shift, up to the moment it was computed.
struct CorteCaja
{
    std::int64_t turno_id = 0;
    std::string empleado_usuario;
    std::string fecha_apertura;
    std::string fecha_hasta;
    double monto_apertura = 0.0;
    double ventas_efectivo = 0.0;
    double propinas_efectivo = 0.0; // in the drawer but the waiters'; not expected
    double entradas_caja = 0.0;
    double salidas_caja = 0.0;
    double monto_esperado = 0.0;
    std::optional<double> monto_contado; // set by cerrar_turno
    std::optional<double> diferencia;    // counted less expected, set by cerrar_turno
};

struct SaldoMovimientosCaja
{
    double entradas = 0.0;
    double salidas = 0.0;
    double saldo = 0.0;
};
// The balance of the given cash-movement rows (`tipo`, `monto`): "ENTRADA" adds, anything else
// subtracts. What a screen shows when the store's own sum cannot be read.
SaldoMovimientosCaja saldo_de_movimientos(const Filas& movimientos);

struct ResumenFaltantes
{
    double faltantes_monto = 0.0; // shortages as positive amounts
    std::int64_t faltantes_num = 0;
};

// One item handed to registrar_devolucion.
struct ArticuloDevolucion
{
    std::optional<std::int64_t> variante_id; // null for a line without presentation
    std::string nombre_producto;
    std::optional<std::string> variante_desc;
    std::int64_t cantidad = 0;
    double precio_unitario = 0.0;
};

struct HistorialCliente
{
    std::vector<Fila> ventas;
    std::int64_t num_compras = 0;
    double total_gastado = 0.0;
};

struct ResumenPeriodo
{
    double ingresos = 0.0;
    double costos = 0.0;
    double ganancia_operativa = 0.0;
    double ganancia = 0.0;
    std::int64_t num_ventas = 0;
    double devoluciones_monto = 0.0;
    double faltantes_monto = 0.0;
    std::int64_t faltantes_num = 0;
};

struct ResumenMovimientosServicios
{
    std::int64_t entradas_num = 0;
    double entradas_cantidad = 0.0;
    std::int64_t salidas_num = 0;
    double salidas_cantidad = 0.0;
    std::int64_t servicios_num = 0;
    double servicios_total = 0.0;
};

struct ResumenCajaServicios
{
    double caja_entradas = 0.0;
    double caja_salidas = 0.0;
};

struct ValorInventario
{
    double costo = 0.0;
    double venta = 0.0;
};

// A cart priced as a sale would price it.
struct PreciosDeCarrito
{
    std::vector<SubtotalDeLinea> lineas; // in cart order
    double suma = 0.0;                   // of the line subtotals, unrounded
    double total = 0.0;                  // whole pesos, what the sale records
};

// What charging an account now would record (see Database::cifra_de_cuenta).
struct CifraDeCuenta
{
    std::vector<RenglonCarrito> carrito; // the uncharged lines in order, then the extras
    std::vector<std::int64_t> linea_ids; // the order lines, as the first lines of carrito
    double descuento_porcentaje = 0.0;   // of the client, 0 without one
    PreciosDeCarrito precios;
    double subtotal_lista = 0.0; // quantity x copied price, extras included
};

// SHA-256 of a device token as 64 lowercase hex digits: what dispositivos.token holds.
std::string digesto_de_token(std::string_view token);

} // namespace velmora
