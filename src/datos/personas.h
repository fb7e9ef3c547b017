#pragma once
// Records and constants of the people the business deals with: employees (with their
// passwords and permissions), clients, suppliers and services.
#include "datos/fila.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmora {

// Rows addressable by column name, as the store holds them.
using FilaEmpleado = Fila;  // empleados
using FilaCliente = Fila;   // clientes
using FilaProveedor = Fila; // proveedores
using FilaServicio = Fila;  // servicios

// The six things an employee who is not an administrator may be allowed, with their factory
// defaults and labels. This order is also the order of the stored JSON and of the audit text.
inline constexpr std::array<std::pair<std::string_view, bool>, 6> PERMISOS_CAJERO_DEFAULT{{
    {"agregar_producto", false},
    {"editar_precios", false},
    {"eliminar_producto", false},
    {"ver_reportes", false},
    {"gestionar_promociones", true},
    {"eliminar_clientes", true},
}};
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 6> PERMISOS_CAJERO_ETIQUETAS{{
    {"agregar_producto", "Agregar productos nuevos al inventario"},
    {"editar_precios", "Editar precios de costo/venta de productos"},
    {"eliminar_producto", "Eliminar productos del inventario"},
    {"ver_reportes", "Ver la pestaña Reportes / Balance"},
    {"gestionar_promociones", "Crear y eliminar promociones"},
    {"eliminar_clientes", "Eliminar clientes"},
}};

// Permission key -> granted. As read, it holds the six keys; as given to
// set_permisos_empleado, a missing key means its factory default and other keys are ignored.
using PermisosEmpleado = std::map<std::string, bool, std::less<>>;

// PBKDF2-HMAC-SHA256 rounds of every stored password.
inline constexpr int ITERACIONES_PASSWORD = 100000;

// The stored form of a password: hex(salt) "$" hex(PBKDF2-HMAC-SHA256(password, salt)), lower
// case, 97 characters. Without `salt_hex` a fresh 16-byte salt is drawn from the secure random
// source. Throws std::invalid_argument for a salt that is not hexadecimal and
// std::runtime_error when the random source or the derivation fails.
std::string _hash_password(std::string_view password,
                           std::optional<std::string_view> salt_hex = std::nullopt);

// Whether the password matches the stored form, compared whole in constant time. A stored
// value that is not of that form never matches. Never fails.
bool _verificar_password(std::string_view password, std::string_view hash_guardado) noexcept;

// A supplier's purchases (newest first, at most the limit asked) and the count and sum of all.
struct HistorialComprasProveedor
{
    Filas compras;
    std::int64_t num_compras = 0;
    double total_comprado = 0.0;
};

} // namespace velmora
