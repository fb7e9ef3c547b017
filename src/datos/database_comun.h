#pragma once
// Constants and small text and date rules of the data store, shared by its families.
#include <QDate>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct SemillaArea
{
    const char* nombre;
    int orden;
    bool la_atienden_meseros;
};
// The stations a new database starts with, in this order.
inline constexpr std::array<SemillaArea, 2> AREAS_INICIALES{{{"Cocina", 1, false}, {"Bar", 2, true}}};

struct SemillaTipoMesa
{
    const char* nombre;
    int capacidad;
    const char* forma;
};
inline constexpr std::array<SemillaTipoMesa, 5> TIPOS_MESA_INICIALES{{{"Chica", 2, "redonda"},
                                                                      {"Mediana", 4, "redonda"},
                                                                      {"Grande", 6, "rectangular"},
                                                                      {"Mega", 8, "rectangular"},
                                                                      {"Barra", 1, "cuadrada"}}};

// Unicode NFD with every non-spacing mark (Mn) dropped; nothing else changes (Piña -> Pina).
std::string _sin_acentos(std::string_view texto);

// The same calendar day `meses` months later (earlier when negative), clamped to the
// month's end.
QDate _mas_meses(const QDate& fecha, int meses);
// The same on stored text ("%Y-%m-%d" with or without its time, which is kept);
// text that is not a date comes back unchanged.
std::string _mas_meses(const std::string& fecha, int meses);

// Blanks (ASCII and Unicode white space) off both ends.
std::string recortar(std::string_view texto);
// Folds only A to Z, as the store's lower() and NOCASE do.
std::string minusculas_ascii(std::string_view texto);
// Full Unicode lower case.
std::string minusculas_unicode(std::string_view texto);
// Length in code points, never bytes.
std::size_t largo_en_caracteres(std::string_view texto);
// The value of one hexadecimal digit, either case; -1 for any other character.
int valor_hex(char ch);

} // namespace velmora
