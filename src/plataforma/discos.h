#pragma once
// Making a written file durable before it replaces another one.
#include <filesystem>

namespace velmora::plataforma {

// Flushes the file's contents to the disk; false when it cannot be opened or flushed.
bool asentar_en_disco(const std::filesystem::path& ruta);

} // namespace velmora::plataforma
