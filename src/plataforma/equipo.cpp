/*
 * Asks the operating system afresh on each call and turns a failed query into an empty result
 * instead of an exception or a zero.
 */
#include "plataforma/equipo.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/sysinfo.h>
#endif

namespace velmora::plataforma {

std::optional<std::uint32_t> build_de_windows()
{
#ifdef _WIN32
    // GetVersionEx lies to programs without a manifest; the kernel's own call does not.
    using RtlGetVersionFn = LONG(WINAPI*)(PRTL_OSVERSIONINFOW);
    // ntdll is already loaded in every Windows process, and this call adds no reference, so there
    // is nothing to free.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) {
        return std::nullopt;
    }
    auto fn =
        reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (!fn) {
        return std::nullopt;
    }
    RTL_OSVERSIONINFOW info{};
    // The size must be set before the call, which uses it to recognise the structure.
    info.dwOSVersionInfoSize = sizeof(info);
    if (fn(&info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(info.dwBuildNumber);
#else
    return std::nullopt;
#endif
}

std::optional<std::uint64_t> memoria_fisica_total()
{
#ifdef _WIN32
    MEMORYSTATUSEX estado{};
    estado.dwLength = sizeof(MEMORYSTATUSEX);
    if (!GlobalMemoryStatusEx(&estado)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(estado.ullTotalPhys);
#else
    struct sysinfo info
    {
    };
    if (sysinfo(&info) != 0) {
        return std::nullopt;
    }
    // totalram counts units of mem_unit bytes: 4194304 units of 4096 give 17179869184 bytes.
    return static_cast<std::uint64_t>(info.totalram) * static_cast<std::uint64_t>(info.mem_unit);
#endif
}

std::optional<std::uint64_t> espacio_libre(const std::filesystem::path& carpeta)
{
    std::error_code ec;
    const auto info = std::filesystem::space(carpeta, ec);
    // std::filesystem::space marks an undetermined value as -1, which unsigned would read as an
    // enormous free space.
    if (ec || info.available == static_cast<std::uintmax_t>(-1)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.available);
}

} // namespace velmora::plataforma
