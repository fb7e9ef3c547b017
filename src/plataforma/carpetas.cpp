#include "plataforma/carpetas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdlib>
#include <system_error>

namespace velmora::plataforma {

namespace fs = std::filesystem;

namespace {

fs::path ruta(const QString& texto) { return fs::path(texto.toStdU16String()); }

#ifndef _WIN32
// Qt's XDG folder, under "velmora". Qt 6.4 takes a relative XDG_* variable as it is; such a
// value is not to be trusted, so the default under the home folder stands.
fs::path carpeta_xdg(QStandardPaths::StandardLocation donde, const char* bajo_la_casa)
{
    QString carpeta = QStandardPaths::writableLocation(donde);
    if (carpeta.isEmpty() || QDir::isRelativePath(carpeta)) {
        carpeta = QDir::homePath() + QLatin1Char('/') + QLatin1String(bajo_la_casa);
    }
    return ruta(carpeta) / "velmora";
}
#endif

} // namespace

fs::path carpeta_del_ejecutable()
{
    if (QCoreApplication::instance()) {
        return ruta(QCoreApplication::applicationDirPath());
    }
    // Before the application object exists (a tool that never makes one): the working folder.
    std::error_code ec;
    return fs::current_path(ec);
}

fs::path carpeta_del_programa() { return carpeta_del_programa_para(carpeta_del_ejecutable()); }

fs::path carpeta_del_programa_para(const fs::path& exe)
{
#ifdef _WIN32
    // A program folder that cannot be written is the installer's business there.
    return exe;
#else
    const QFileInfo info(QString::fromStdU16String(exe.u16string()));
    if (info.isDir() && info.isWritable() && info.isExecutable()) {
        return exe;
    }
    return carpeta_xdg(QStandardPaths::GenericDataLocation, ".local/share");
#endif
}

fs::path carpeta_de_configuracion()
{
#ifdef _WIN32
    // The roaming profile, where the sealing key has always lived.
    const char* appdata = std::getenv("APPDATA");
    return fs::path(appdata ? appdata : ".") / "velmora";
#else
    return carpeta_xdg(QStandardPaths::GenericConfigLocation, ".config");
#endif
}

} // namespace velmora::plataforma
