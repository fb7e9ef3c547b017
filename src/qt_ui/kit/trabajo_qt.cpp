#include "qt_ui/kit/trabajo_qt.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include "qt_ui/kit/errores_qt.h"

namespace velmora::trabajo {

namespace {

// The interface's own pool, apart from Qt's global one. Its jobs wait on the network, a printer
// or a mail server, not on the processor, so it lets many run at once. Never destroyed: the exit
// waits for it only as long as esperar() says, as it did for detached threads.
QThreadPool& grupo()
{
    static QThreadPool* const g = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(64);
        return p;
    }();
    return *g;
}

} // namespace

namespace detalle {

void lanzar(std::function<void()> cuerpo)
{
    grupo().start([cuerpo = std::move(cuerpo)]() mutable {
        try {
            cuerpo();
        } catch (...) {
            errores::anotar_excepcion(std::current_exception(), QStringLiteral("trabajo en segundo plano"));
        }
        cuerpo = nullptr; // captured state dies before the pool counts the job as ended
    });
}

void entregar(std::function<void()> entrega)
{
    // The application object is the context: the call runs on its (the interface) thread.
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(entrega), Qt::QueuedConnection);
}

void anotar(std::exception_ptr e, const QString& donde) { errores::anotar_excepcion(e, donde); }

} // namespace detalle

bool esperar(int ms) { return grupo().waitForDone(ms); }

} // namespace velmora::trabajo
