#pragma once
// Where the program keeps its own files on this operating system.
#include <filesystem>

namespace velmora::plataforma {

// The folder of the running executable, as the application object knows it; before that object
// exists, the working folder.
std::filesystem::path carpeta_del_ejecutable();

// The program folder: the executable's folder when it can be written (a copy unpacked
// by the user, as on the cash-desk PC); otherwise, as for a program installed system-wide,
// a per-user data folder ($XDG_DATA_HOME or ~/.local/share, under "velmora").
// This is the one place that decides it.
std::filesystem::path carpeta_del_programa();
// The same choice for a given executable folder.
std::filesystem::path carpeta_del_programa_para(const std::filesystem::path& carpeta_del_ejecutable);

// The user's own configuration folder ($XDG_CONFIG_HOME or ~/.config, under "velmora").
// Not created here.
std::filesystem::path carpeta_de_configuracion();

} // namespace velmora::plataforma
