#pragma once
// The way into the application-wide error hook for the interface and its workers. The start-up
// installs the real hook (errores.log plus the error box); until then a failure is written to
// standard error, so nothing is ever lost in silence.
#include <QString>

class QWidget;

#include <concepts>
#include <exception>
#include <functional>
#include <utility>

namespace velmora::errores {

// Receives the kind, the message and a description of where it happened. Must not throw.
using Gancho = std::function<void(const QString& tipo, const QString& mensaje, const QString& donde)>;

// Installs the hook and returns the one it replaces. Interface thread, before any worker runs.
Gancho fijar_gancho(Gancho nuevo);

// Hands a failure to the hook. Never throws. From a worker thread the hook runs later on the
// interface thread (the box needs it); on the interface thread it runs at once.
void anotar(const QString& tipo, const QString& mensaje, const QString& donde = {});
// Kind and message of an exception in flight (ErrorDeRegla, std::exception or unknown).
void anotar_excepcion(std::exception_ptr e, const QString& donde = {});

// What a box shows for a failure: a refusal's sentence as it is, a known cause of the store or
// SQLite in Spanish (the original goes to the error log), anything else its own text.
QString texto_de(const std::exception& e);

// A store read that failed while a screen was filled: one error box under the screen's title
// ("No se pudo leer <que>." and the store's message), and the same in the error log. The caller
// keeps what it showed before; nothing is passed off as an empty list. Interface thread.
void avisar_lectura_fallida(QWidget* padre, const QString& titulo, const QString& que,
                            const std::exception& e);

// Runs an action so that nothing it throws ends the program: the failure goes to the hook.
template <class F> void proteger(F&& accion, const QString& donde = {}) noexcept
{
    try {
        std::forward<F>(accion)();
    } catch (...) {
        anotar_excepcion(std::current_exception(), donde);
    }
}

// Wraps a callable for a connect, a timer or a shortcut: every call goes through proteger.
template <class F> auto protegida(F accion, QString donde = {})
{
    // Constrained, so a connect can tell how many of the signal's arguments it takes.
    return [ accion = std::move(accion),
             donde = std::move(donde) ](auto&&... args) mutable requires std::invocable<F&, decltype(args)...>
    {
        proteger([&] { accion(std::forward<decltype(args)>(args)...); }, donde);
    };
}

} // namespace velmora::errores
