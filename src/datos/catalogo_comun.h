#pragma once
// The catalogue's rules that belong to no single record: which categories the business
// offers and how a typed one matches a stored one, the stock-minimum choices of the product
// form, and the colours of the category buttons. No interface code.
// Threads: any thread; each call works on the calling thread's own connection.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {
class Database;
}

namespace velmora::catalogo_comun {

// The factory categories, offered only while the business has none of its own.
inline constexpr std::array<const char*, 3> OPCIONES_CATEGORIA{"Cervezas", "Refrescos", "Agua"};
inline constexpr const auto& CATEGORIAS_DEL_BAR = OPCIONES_CATEGORIA;

inline constexpr const char* TEXTO_OMITIR_ALERTAS = "Omitir alertas";
inline constexpr const char* TEXTO_OMITIR_STOCK = "Omitir stock";
inline constexpr std::array<const char*, 10> OPCIONES_STOCK_MINIMO{
    "1", "2", "3", "4", "5", "6", "7", "8", TEXTO_OMITIR_ALERTAS, TEXTO_OMITIR_STOCK};

// How one stock-minimum choice is stored on the product and its presentation.
struct AjusteDeStock
{
    bool controla_stock = true;
    bool alerta_stock = true;
    int stock_minimo = 0;
    bool conserva_stock = true; // false: the stock is stored as 0
};
// Nothing for a text that is not one of OPCIONES_STOCK_MINIMO.
std::optional<AjusteDeStock> ajuste_de_stock(std::string_view opcion);
// The choice a stored product shows.
std::string opcion_de_stock(bool controla_stock, bool alerta_stock, std::optional<std::int64_t> stock_minimo);

struct ColorConNombre
{
    const char* nombre;
    const char* hex;
};
inline constexpr std::array<ColorConNombre, 12> COLORES_DE_CATEGORIA{{{"Rosa", "#fadadd"},
                                                                      {"Durazno", "#ffe0c2"},
                                                                      {"Amarillo", "#fff4b8"},
                                                                      {"Lima", "#e6f5c9"},
                                                                      {"Verde", "#d4efdf"},
                                                                      {"Menta", "#cff2e8"},
                                                                      {"Aqua", "#d2f1f5"},
                                                                      {"Cielo", "#d6eaf8"},
                                                                      {"Lavanda", "#e4ddf4"},
                                                                      {"Lila", "#f3ddf0"},
                                                                      {"Arena", "#f2e6d0"},
                                                                      {"Perla", "#e9ecef"}}};
// The least lightness (hue-lightness-saturation) of a category colour.
inline constexpr double LUZ_MINIMA = 0.82;
inline constexpr const char* CLAVE_DE_COLORES = "colores_de_categorias";

// The own categories, then those of active products (without regard to A-Z case); the
// factory ones when both are empty.
std::vector<std::string> categorias_disponibles(Database& db);
// The stored text in `disponibles` that is the same category, accents and case aside.
std::optional<std::string> categoria_equivalente(std::string_view nombre,
                                                 const std::vector<std::string>& disponibles);
// The comparison key of a category: trimmed, accents removed, lower case.
std::string clave_de_categoria(std::string_view nombre);

struct Rgb
{
    double rojo;
    double verde;
    double azul;
};
// "#" and 3 or 6 hex digits after trimming; fractions 0 to 1.
std::optional<Rgb> _rgb(std::string_view texto);
// "#rrggbb" in lower case, lightened to LUZ_MINIMA when darker; ErrorDeRegla for a non-colour.
std::string aclarar(std::string_view color);
// Category -> "#rrggbb"; a damaged setting gives what can be read of it, never an error.
std::map<std::string, std::string> colores_de_categorias(Database& db);
// An empty colour removes the category's entry.
void guardar_color_de_categoria(Database& db, const std::string& categoria, std::string_view color);

} // namespace velmora::catalogo_comun
