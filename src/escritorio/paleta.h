#pragma once
// Fixed colours and colour arithmetic for code outside the widgets: report drawers and the
// floor screens ask it for readable text on a coloured fill. Needs nothing of the toolkit.
// Pure functions and constants: any thread may call them.
#include <array>
#include <string>
#include <string_view>

namespace velmora::paleta {

// Documents draw with these and never follow the chosen system colour.
inline constexpr char COLOR_PRIMARIO[] = "#1565c0";
inline constexpr char COLOR_PELIGRO[] = "#c62828";

using Rgb = std::array<double, 3>;

// "#rrggbb" (any number of leading "#", or none) to its three channels.
// Throws std::invalid_argument for anything but six hexadecimal digits.
std::array<int, 3> _hex_a_rgb(std::string_view color_hex);

// "#rrggbb" in lower case: each channel rounded half to even, then clamped to 0..255.
std::string _rgb_a_hex(const Rgb& rgb);
std::string _rgb_a_hex(const std::array<int, 3>& rgb);

// Each channel times factor (0.7 keeps 70 % of the brightness).
std::string _oscurecer_color(std::string_view color_hex, double factor);
// Each channel goes factor of the way to white (0.8 goes 80 % of the way).
std::string _aclarar_color(std::string_view color_hex, double factor);

// The text colour for a fill: `claro` (dark text) on a light fill, `oscuro` (white) otherwise.
std::string _color_texto_contrastante(std::string_view color_hex, std::string_view claro = "#1a1a1a",
                                      std::string_view oscuro = "#ffffff");

} // namespace velmora::paleta
