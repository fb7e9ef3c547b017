#pragma once
// Pictures of what a test had on screen, for a person to look at: kept only when
// VELMORA_CAPTURAS names a folder, so the suite itself never writes one.
#include <QApplication>
#include <QDir>
#include <QSize>
#include <QWidget>

namespace velmora::pruebas {

// Shows the widget (a top-level one not yet placed takes `tamano` when given) and lets pending
// layout and polish run, as they would before the user sees it.
inline void guardar_captura(QWidget& w, const char* nombre, QSize tamano = {})
{
    const QString carpeta = qEnvironmentVariable("VELMORA_CAPTURAS");
    if (carpeta.isEmpty()) {
        return;
    }
    QDir().mkpath(carpeta);
    if (tamano.isValid() && !w.parentWidget()) {
        w.resize(tamano);
    }
    w.show();
    QApplication::processEvents();
    w.grab().save(QDir(carpeta).filePath(QString::fromLatin1(nombre)));
}

inline void guardar_captura(QWidget* w, const char* nombre)
{
    if (w) {
        guardar_captura(*w, nombre);
    }
}

// The back-office screens are pictured at this size.
inline constexpr QSize TAMANO_OFICINA{1280, 720};

} // namespace velmora::pruebas
