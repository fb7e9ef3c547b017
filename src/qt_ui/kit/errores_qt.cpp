/*
 * Failures arrive as exceptions or as ready-made strings, get a kind and a message, and end in one
 * hook kept behind a mutex. anotar_excepcion sorts an exception by type and passes it to anotar,
 * which moves the call to the application's thread when it is made from another one. llamar then
 * runs the installed hook, or prints to standard error when there is none or the hook throws.
 * avisar_lectura_fallida goes round the hook: it writes to the error log and opens its box itself.
 */
#include "qt_ui/kit/errores_qt.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <mutex>
#include <typeinfo>

#include "datos/errores.h"
#include "plataforma/registro_errores.h"
#include "qt_ui/kit/dialogos_qt.h"

namespace velmora::errores {

namespace {

std::mutex g_mutex;
Gancho g_gancho;

void al_error_estandar(const QString& tipo, const QString& mensaje, const QString& donde)
{
    std::fprintf(stderr, "%s: %s%s%s\n", tipo.toUtf8().constData(), mensaje.toUtf8().constData(),
                 donde.isEmpty() ? "" : " en ", donde.toUtf8().constData());
}

void llamar(const QString& tipo, const QString& mensaje, const QString& donde) noexcept
{
    // The hook is copied under the lock and called after its release. The mutex is not recursive,
    // so a hook that called anotar or fijar_gancho while it was held would block itself.
    Gancho g;
    {
        std::lock_guard lk(g_mutex);
        g = g_gancho;
    }
    try {
        if (g)
            g(tipo, mensaje, donde);
        else
            al_error_estandar(tipo, mensaje, donde);
    } catch (...) {
        al_error_estandar(tipo, mensaje, donde);
    }
}

// A known cause reaches the box in Spanish; the kind keeps the library's own words, so the
// block in the log still carries them.
void anotar_con_causa(const QString& tipo, const std::exception& x, const QString& donde)
{
    const QString original = QString::fromUtf8(x.what());
    // With a known cause, what() moves into the kind: "disk I/O error" from an ErrorDelAlmacen is
    // noted as "ErrorDelAlmacen (disk I/O error)".
    if (const auto frase = frase_de_la_causa(x)) {
        anotar(tipo + QStringLiteral(" (") + original + QLatin1Char(')'), QString::fromStdString(*frase),
               donde);
        return;
    }
    anotar(tipo, original, donde);
}

} // namespace

Gancho fijar_gancho(Gancho nuevo)
{
    std::lock_guard lk(g_mutex);
    std::swap(g_gancho, nuevo);
    return nuevo;
}

void anotar(const QString& tipo, const QString& mensaje, const QString& donde)
{
    try {
        auto* app = QCoreApplication::instance();
        // Without an application object there is no thread to move to, so the call is made
        // directly. The queued lambda holds its own copies of the strings because it runs after
        // this function has returned.
        if (app && QThread::currentThread() != app->thread()) {
            QMetaObject::invokeMethod(
                app, [tipo, mensaje, donde] { llamar(tipo, mensaje, donde); }, Qt::QueuedConnection);
            return;
        }
    } catch (...) {
    }
    llamar(tipo, mensaje, donde);
}

namespace {

QString nombre_de_tipo(const std::exception& x)
{
    int estado = 0;
    // The demangled name is allocated with malloc, hence the free below, which also accepts the
    // null left by a failure.
    char* nombre = abi::__cxa_demangle(typeid(x).name(), nullptr, nullptr, &estado);
    const QString tipo = QString::fromUtf8(estado == 0 && nombre ? nombre : typeid(x).name());
    std::free(nombre);
    return tipo;
}

} // namespace

void anotar_excepcion(std::exception_ptr e, const QString& donde)
{
    // Rethrowing lets the handlers choose by type. They are tried in order, so std::exception must
    // stay after the specific ones. A null pointer throws nothing and notes nothing.
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const ErrorDeRegla& x) {
        anotar(QStringLiteral("ErrorDeRegla"), QString::fromUtf8(x.what()), donde);
    } catch (const ErrorConexionCerrada& x) {
        anotar(QStringLiteral("ErrorConexionCerrada"), QString::fromUtf8(x.what()), donde);
    } catch (const ErrorDeIntegridad& x) {
        anotar(QStringLiteral("ErrorDeIntegridad"), QString::fromUtf8(x.what()), donde);
    } catch (const ErrorDelAlmacen& x) {
        anotar_con_causa(QStringLiteral("ErrorDelAlmacen"), x, donde);
    } catch (const std::exception& x) {
        anotar_con_causa(nombre_de_tipo(x), x, donde);
    } catch (...) {
        anotar(QStringLiteral("Desconocido"), QStringLiteral("Error desconocido"), donde);
    }
}

QString texto_de(const std::exception& e) { return QString::fromStdString(texto_para_el_usuario(e)); }

void avisar_lectura_fallida(QWidget* padre, const QString& titulo, const QString& que,
                            const std::exception& e)
{
    registro_errores::anotar(nombre_de_tipo(e).toStdString(), e.what(),
                             (titulo + QStringLiteral(": leer ") + que).toStdString());
    messagebox::showerror(titulo, QStringLiteral("No se pudo leer %1.\n\n%2").arg(que, texto_de(e)), padre);
}

} // namespace velmora::errores
