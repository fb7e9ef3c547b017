#pragma once
// Pure text rules shared by several screens. Lengths and tests work on code points.
//
// Threads: any thread; no state.
#include <optional>
#include <string>
#include <string_view>

namespace velmora::utilidades {

// Whether a person-name field may take this text: empty, or only A-Z, a-z, U+00C0 to U+00FF,
// white space, the apostrophe and the hyphen.
bool _validar_texto_nombre(std::string_view texto);

// At least three words (a given name and two surnames) once split on runs of white space.
bool _nombre_tiene_al_menos_3_palabras(std::string_view nombre);

// A discount percentage for display: nothing or 0 gives "0%"; otherwise at most six
// significant digits without trailing zeros ("12.5%", "33.3333%").
std::string _formato_descuento(std::optional<double> descuento);

// A keyboard-shortcut target with its kind prefix: "tab:" or "accion:" stay, a bare screen
// ident (as saved before actions existed) gets "tab:".
std::string _normalizar_destino_atajo(std::string_view destino);

} // namespace velmora::utilidades
