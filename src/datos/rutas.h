#pragma once
// The program's fixed folders. Nothing here creates a folder: each user creates its own
// when it first writes there.
#include <filesystem>
#include <string_view>

namespace velmora::rutas {

std::filesystem::path base_dir();      // BASE_DIR: the program folder
std::filesystem::path respaldos_dir(); // RESPALDOS_DIR
std::filesystem::path reportes_dir();  // REPORTES_DIR
std::filesystem::path facturas_dir();  // FACTURAS_DIR
std::filesystem::path tickets_dir();   // TICKETS_DIR
std::filesystem::path db_path();       // DB_PATH
// A file directly in the program folder (errores.log, the logo).
std::filesystem::path en_programa(std::string_view nombre);

// Tests point the program folder at a temporary one; an empty path goes back to the real one.
void fijar_base_dir(const std::filesystem::path& carpeta);

} // namespace velmora::rutas
