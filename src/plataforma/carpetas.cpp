#include "plataforma/carpetas.h"

#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace velmora::plataforma {

namespace fs = std::filesystem;

fs::path carpeta_del_ejecutable()
{
#ifdef _WIN32
    wchar_t buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
    return fs::path(std::wstring(buf, n)).parent_path();
#else
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return fs::current_path(ec);
    }
    return exe.parent_path();
#endif
}

namespace {

fs::path carpeta_xdg(const char* variable, const char* relativa)
{
    const char* valor = std::getenv(variable);
    if (valor && *valor && fs::path(valor).is_absolute()) {
        return fs::path(valor) / "velmora";
    }
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / relativa / "velmora";
}

bool se_puede_escribir(const fs::path& carpeta)
{
#ifdef _WIN32
    (void)carpeta;
    return true;
#else
    return ::access(carpeta.c_str(), W_OK | X_OK) == 0;
#endif
}

} // namespace

fs::path carpeta_del_programa()
{
    return carpeta_del_programa_para(carpeta_del_ejecutable());
}

fs::path carpeta_del_programa_para(const fs::path& exe)
{
    if (se_puede_escribir(exe)) {
        return exe;
    }
#ifdef _WIN32
    return exe;
#else
    return carpeta_xdg("XDG_DATA_HOME", ".local/share");
#endif
}

fs::path carpeta_de_configuracion()
{
#ifdef _WIN32
    const char* appdata = std::getenv("APPDATA");
    return fs::path(appdata ? appdata : ".") / "velmora";
#else
    return carpeta_xdg("XDG_CONFIG_HOME", ".config");
#endif
}

} // namespace velmora::plataforma
