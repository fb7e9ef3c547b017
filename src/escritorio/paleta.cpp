/*
 * Converts colours between hex text and channel numbers, and derives darker, lighter or readable
 * text colours from them. Darkening and lightening both parse with _hex_a_rgb, compute in double,
 * and leave rounding and clamping to _rgb_a_hex, so a result is rounded just once. The contrast
 * choice uses the same parser but returns one of the caller's two texts as given. Malformed colour
 * text throws in the parser, before any arithmetic starts. Nothing is kept between calls.
 */
#include "escritorio/paleta.h"

#include "datos/database_comun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace velmora::paleta {

namespace {

// The clamp comes before the cast, so a product too large for int never reaches the conversion:
// 300.0 gives 255 and -4.2 gives 0.
int canal(double c)
{
    // std::nearbyint follows the default rounding mode: half to even, unlike std::round.
    return static_cast<int>(std::clamp(std::nearbyint(c), 0.0, 255.0));
}

} // namespace

std::array<int, 3> _hex_a_rgb(std::string_view color_hex)
{
    // Only the local view is narrowed; the caller's text stays as it was. Both messages below
    // therefore show the colour without its leading "#".
    while (!color_hex.empty() && color_hex.front() == '#') {
        color_hex.remove_prefix(1);
    }
    if (color_hex.size() != 6) {
        throw std::invalid_argument("color no válido: " + std::string(color_hex));
    }
    std::array<int, 3> rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        // The length check above guarantees both positions exist. The first digit is the high one:
        // "c6" gives 12 * 16 + 6 = 198. A negative digit value marks a character that is not
        // hexadecimal.
        const int alto = valor_hex(color_hex[2 * i]);
        const int bajo = valor_hex(color_hex[2 * i + 1]);
        if (alto < 0 || bajo < 0) {
            throw std::invalid_argument("color no válido: " + std::string(color_hex));
        }
        rgb[i] = alto * 16 + bajo;
    }
    return rgb;
}

std::string _rgb_a_hex(const Rgb& rgb)
{
    // One "#", six digits and the terminator fill the 8 bytes exactly. This holds because canal
    // never returns more than 255, so each channel prints as two digits.
    char texto[8];
    std::snprintf(texto, sizeof texto, "#%02x%02x%02x", canal(rgb[0]), canal(rgb[1]), canal(rgb[2]));
    return texto;
}

std::string _rgb_a_hex(const std::array<int, 3>& rgb)
{
    return _rgb_a_hex(Rgb{double(rgb[0]), double(rgb[1]), double(rgb[2])});
}

std::string _oscurecer_color(std::string_view color_hex, double factor)
{
    const auto rgb = _hex_a_rgb(color_hex);
    // "#1565c0" with 0.7: 21, 101 and 192 become 14.7, 70.7 and 134.4, which round to 15, 71 and
    // 134, giving "#0f4786". A factor above 1 brightens until a channel is clamped at 255.
    return _rgb_a_hex(Rgb{rgb[0] * factor, rgb[1] * factor, rgb[2] * factor});
}

std::string _aclarar_color(std::string_view color_hex, double factor)
{
    const auto rgb = _hex_a_rgb(color_hex);
    Rgb claro{};
    for (std::size_t i = 0; i < 3; ++i) {
        // The distance left to white is scaled, not the channel itself, so black can be lightened
        // too. With 0.8, 21 becomes 21 + 234 * 0.8 = 208.2, later rounded to 208. Factor 0 keeps
        // the colour and 1 gives white.
        claro[i] = rgb[i] + (255 - rgb[i]) * factor;
    }
    return _rgb_a_hex(claro);
}

std::string _color_texto_contrastante(std::string_view color_hex, std::string_view claro,
                                      std::string_view oscuro)
{
    const auto [r, g, b] = _hex_a_rgb(color_hex);
    // The weights add up to 1000, so the brightness stays within 0..255 and 128 is its middle.
    // "#1565c0" gives (6279 + 59287 + 21888) / 1000 = 87.454, below 128, so `oscuro` is returned.
    // The parameter names describe the fill, not the text colour they carry.
    const double brillo = (299.0 * r + 587.0 * g + 114.0 * b) / 1000.0;
    return std::string(brillo >= 128.0 ? claro : oscuro);
}

} // namespace velmora::paleta
