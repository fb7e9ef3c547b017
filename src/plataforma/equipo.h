#pragma once
// What the compatibility page asks of the computer: the Windows build, the total physical
// memory and the free space of a folder's disk. Each answer is nothing when it cannot be read.
// Any thread may call these.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace velmora::plataforma {

// The Windows build number (RtlGetVersion); nothing on other systems.
std::optional<std::uint32_t> build_de_windows();
// Bytes of physical memory (GlobalMemoryStatusEx on Windows, sysinfo elsewhere).
std::optional<std::uint64_t> memoria_fisica_total();
// Bytes available to this user on the disk that holds the folder.
std::optional<std::uint64_t> espacio_libre(const std::filesystem::path& carpeta);

} // namespace velmora::plataforma
