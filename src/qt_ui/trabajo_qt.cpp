/*
 * Runs jobs on detached threads and hands their results back as calls queued on the application
 * object. A counter under one mutex, raised before the thread starts and lowered as the job's last
 * step, lets a caller wait until no job is left.
 */
#include "qt_ui/trabajo_qt.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "qt_ui/errores_qt.h"

namespace velmora::trabajo {

namespace {
std::mutex g_mutex;
std::condition_variable g_fin;
int g_en_curso = 0;
} // namespace

namespace detalle {

void lanzar(std::function<void()> cuerpo)
{
    {
        // Counted before the thread exists, so esperar cannot see zero between the launch and the
        // job's start.
        std::lock_guard lk(g_mutex);
        ++g_en_curso;
    }
    std::thread([cuerpo = std::move(cuerpo)]() mutable {
        try {
            cuerpo();
        } catch (...) {
            errores::anotar_excepcion(std::current_exception(), QStringLiteral("trabajo en segundo plano"));
        }
        cuerpo = nullptr; // captured state dies before the count says the job ended
        std::lock_guard lk(g_mutex);
        --g_en_curso;
        g_fin.notify_all();
    }).detach();
}

void entregar(std::function<void()> entrega)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(entrega), Qt::QueuedConnection);
}

void anotar(std::exception_ptr e, const QString& donde)
{
    errores::anotar_excepcion(e, donde);
}

} // namespace detalle

int en_curso()
{
    std::lock_guard lk(g_mutex);
    return g_en_curso;
}

bool esperar(int ms)
{
    std::unique_lock lk(g_mutex);
    // Zero means the jobs have ended, not that their deliveries have run: those may still wait in
    // the event queue.
    return g_fin.wait_for(lk, std::chrono::milliseconds(ms), [] { return g_en_curso == 0; });
}

} // namespace velmora::trabajo
