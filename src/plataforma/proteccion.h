#pragma once
// Sealing of small secrets (passwords and tokens of outside services) for the operating-system
// user that runs the program. On Windows the data-protection API holds the key; elsewhere a
// random per-user key in the user's configuration folder, readable by that user alone, seals
// them with AES-256-GCM. Neither keeps any state in the program.
//
// Threads: any thread; the functions share no memory.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::plataforma {

// The secret could not be sealed (no key could be had, the key's folder or file is not the
// user's own or is open to others, the random source or the cipher failed).
class ErrorDeProteccion : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// The sealed bytes of `datos`; fails with ErrorDeProteccion, never returns them unsealed.
std::vector<std::uint8_t> proteger(std::span<const std::uint8_t> datos);

// The bytes sealed in `sellado` for this user; nothing when they are not such a blob,
// were sealed for another user or computer, or the key cannot be had. Never fails.
std::optional<std::vector<std::uint8_t>> desproteger(std::span<const std::uint8_t> sellado) noexcept;

#ifndef _WIN32
// The user's sealing key: 32 random bytes in carpeta_de_configuracion(), made on the first
// sealing; the folder must be the user's own with mode 0700 and the file 0600.
std::filesystem::path ruta_de_la_clave();
#endif

} // namespace velmora::plataforma
