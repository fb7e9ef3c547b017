#pragma once
// The interface's one way to run slow work (network, printing, mail, detection) off the
// interface thread. The job runs on a thread of the interface's pool and must touch no widget
// and no Database; its result comes back to the interface thread by a queued call, and only
// while the receiver is alive and the job is still the owner's latest. Whatever the job throws
// goes to the error hook, never out of the thread.
//
// Interface thread only (iniciar, cancelar, the destructor); the job runs elsewhere.
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velmora::trabajo {

namespace detalle {
// Starts `cuerpo` on a thread of the interface's pool.
void lanzar(std::function<void()> cuerpo);
// Delivers `entrega` on the interface thread (through the application object).
void entregar(std::function<void()> entrega);
void anotar(std::exception_ptr e, const QString& donde);
} // namespace detalle

// Waits at most `ms` for every running job to end (the exit waits so, bounded); true when none is left.
bool esperar(int ms);

// Numbers the jobs of one owner (a dialog, a screen): starting a new one or cancelling makes
// the result of every earlier one arrive nowhere. Destroying it drops every pending result.
class Trabajos
{
  public:
    explicit Trabajos(QObject* receptor)
        : m_receptor(receptor)
        , m_vigente(std::make_shared<std::atomic<std::uint64_t>>(0))
    {
    }
    ~Trabajos() { cancelar(); }
    Trabajos(const Trabajos&) = delete;
    Trabajos& operator=(const Trabajos&) = delete;

    // Runs `tarea` on another thread; `al_terminar(resultado)` runs on the interface thread
    // when it ends, unless cancelled, superseded or the receiver is gone. When the job throws,
    // the hook gets the failure and `al_fallar` (if any) runs instead, under the same rules.
    template <class R>
    std::uint64_t iniciar(std::function<R()> tarea, std::function<void(R)> al_terminar,
                          std::function<void()> al_fallar = {}, QString donde = {})
    {
        const std::uint64_t numero = ++*m_vigente;
        m_ocupado = true;
        QPointer<QObject> receptor(m_receptor);
        auto vigente = m_vigente;
        auto* yo = this;
        detalle::lanzar([=, tarea = std::move(tarea), al_terminar = std::move(al_terminar),
                         al_fallar = std::move(al_fallar)]() mutable {
            std::optional<R> r;
            try {
                r.emplace(tarea());
            } catch (...) {
                detalle::anotar(std::current_exception(), donde);
            }
            detalle::entregar([=, r = std::move(r)]() mutable {
                if (!receptor || vigente->load() != numero)
                    return;
                yo->m_ocupado = false;
                try {
                    if (r)
                        al_terminar(std::move(*r));
                    else if (al_fallar)
                        al_fallar();
                } catch (...) {
                    detalle::anotar(std::current_exception(), donde);
                }
            });
        });
        return numero;
    }

    // The result of every started job is dropped.
    void cancelar()
    {
        ++*m_vigente;
        m_ocupado = false;
    }
    // A job whose result is still awaited.
    bool ocupado() const { return m_ocupado; }

  private:
    QObject* m_receptor;
    std::shared_ptr<std::atomic<std::uint64_t>> m_vigente;
    bool m_ocupado = false;
};

} // namespace velmora::trabajo
