#pragma once
// Where the font files of the printed papers are on this system. The papers name Windows font
// files ("cour.ttf"); elsewhere each stands for an installed metric-compatible family.
// Any thread may call these.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::plataforma {

// The folder the papers' fonts are read from on Windows.
inline constexpr char WINDOWS_FONTS_DIR[] = "C:\\Windows\\Fonts";

// The installed file that stands for a Windows font file name, or nothing when there is none.
std::optional<std::filesystem::path> archivo_de_fuente_documento(std::string_view archivo_windows);

// The one font used when a paper's font file cannot be found; nothing when even that one is
// missing (the toolkit's own default font is used then).
std::optional<std::filesystem::path> archivo_de_fuente_de_respaldo();

// The installed files, in order, that draw what a paper's own font lacks (signs, emoji,
// fullwidth forms); the ones not installed are left out.
std::vector<std::filesystem::path> archivos_de_respaldo_documento();

} // namespace velmora::plataforma
