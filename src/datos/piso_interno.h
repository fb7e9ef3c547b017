#pragma once
// Steps of the floor's operations that run on a connection the caller already holds,
// inside or outside the caller's transaction. Only the database_*.cpp files of the floor
// include this; each step runs on the calling thread's own connection.
#include "datos/database.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::piso {

// "Mesas by number": the whole number the text starts with, then the text.
inline constexpr const char* ORDEN_POR_NUMERO = "CAST(numero AS INTEGER), numero";
inline constexpr const char* COLUMNAS_MESA =
    "id, numero, zona, capacidad, tipo_mesa_id, pos_x, pos_y, forma, unida_a, activa";
// An order line's stored fields, on the alias `l`.
inline constexpr const char* COLUMNAS_LINEA =
    "l.id, l.comanda_id, l.producto_id, l.variante_id, l.area_id, l.cantidad, l.precio_unitario, "
    "l.costo_unitario, l.notas, l.estado, l.cuenta_num, l.pedida_en, l.lista_en, l.entregada_en, l.venta_id";

// "?, ?, ?": n placeholders for an IN list whose values are bound one by one.
inline std::string marcadores(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += i ? ", ?" : "?";
    }
    return s;
}

std::optional<Fila> leer_mesa(SQLite::Database& c, std::int64_t mesa_id);
// The table, or the refusal "Esa mesa no existe.".
Fila mesa_o_error(SQLite::Database& c, std::int64_t mesa_id);
std::int64_t principal_de(const Fila& mesa);
// The principal first, then the members by number.
Filas grupo_de(SQLite::Database& c, std::int64_t mesa_id);
std::int64_t capacidad_grupo(SQLite::Database& c, std::int64_t mesa_id);
// The stored fields of the "Abierta" order on exactly this table.
std::optional<Fila> comanda_abierta(SQLite::Database& c, std::int64_t mesa_id);
// The order with `mesa_numero` and `mesa_zona`.
std::optional<Fila> leer_comanda(SQLite::Database& c, std::int64_t comanda_id);

// The audit row in its own commit, after the change it describes.
void auditar_aparte(Database& db, SQLite::Database& c, const std::optional<std::string>& usuario,
                    std::string_view accion, std::string_view entidad, std::int64_t entidad_id,
                    std::string_view detalle);

std::int64_t cambios(SQLite::Database& c);

} // namespace velmora::piso
