#include "documentos/impresion_comandas.h"

#include "documentos/impresora.h"
#include "plataforma/hilos.h"
#include "plataforma/registro_errores.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace velmora {

namespace {

// The queue and its one consumer. Never destroyed: the printing thread waits on it until the
// process ends, and static destruction must not pull it away from under that thread.
struct Cola
{
    std::mutex candado; // guards everything below but the start
    std::condition_variable hay_trabajo;
    std::condition_variable en_reposo;
    std::deque<TrabajoDeImpresion> pendientes;
    bool enviando = false;
    bool cerrando = false;
    EnviadorDePapeles enviador;

    std::mutex candado_hilo; // only for testing and starting the thread
    bool hilo_iniciado = false;
};

Cola& cola()
{
    static auto* c = new Cola;
    return *c;
}

// Notes a paper that did not reach its printer. Never throws.
void anotar_fallo(const std::string& impresora, const std::string& causa) noexcept
{
    try {
        registro_errores::anotar("Impresión de comandas",
                                 "No se imprimió una comanda en la impresora «" + impresora + "»: " + causa,
                                 "impresor");
    } catch (...) {
        // Building the line ran out of memory: the queue runs on regardless.
    }
}

std::string causa_de(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "error desconocido";
    }
}

void impresor()
{
    plataforma::nombrar_hilo_actual("impresor");
    Cola& c = cola();
    std::unique_lock<std::mutex> lk(c.candado);
    for (;;) {
        c.hay_trabajo.wait(lk, [&] { return c.cerrando || !c.pendientes.empty(); });
        if (c.cerrando) {
            return; // papers still queued at exit are lost, as a daemon's would be
        }
        TrabajoDeImpresion trabajo = std::move(c.pendientes.front());
        c.pendientes.pop_front();
        c.enviando = true;
        EnviadorDePapeles enviador = c.enviador;
        lk.unlock();
        // Nothing a job does may end this thread; a paper that was not printed is only noted.
        try {
            if (enviador) {
                enviador(trabajo);
            } else if (const ResultadoEnvio r = imprimir_imagen(trabajo.papel, trabajo.impresora); !r.exito) {
                anotar_fallo(trabajo.impresora, r.mensaje);
            }
        } catch (...) {
            anotar_fallo(trabajo.impresora, causa_de(std::current_exception()));
        }
        lk.lock();
        c.enviando = false;
        // Both waiters test their own condition: the exit waits only for the paper in hand,
        // not for the queue behind it.
        c.en_reposo.notify_all();
    }
}

// At exit the thread is told to stop and given a moment to finish the paper it is sending,
// so it does not run into the toolkit's teardown; a printer that hangs longer is left behind.
void al_salir()
{
    Cola& c = cola();
    std::unique_lock<std::mutex> lk(c.candado);
    c.cerrando = true;
    c.hay_trabajo.notify_all();
    c.en_reposo.wait_for(lk, std::chrono::seconds(2), [&] { return !c.enviando; });
}

void iniciar_hilo_una_vez()
{
    Cola& c = cola();
    std::lock_guard<std::mutex> g(c.candado_hilo);
    if (c.hilo_iniciado) {
        return;
    }
    std::thread(impresor).detach();
    std::atexit(al_salir);
    c.hilo_iniciado = true;
}

} // namespace

void fijar_enviador_de_comandas(EnviadorDePapeles enviador)
{
    Cola& c = cola();
    std::lock_guard<std::mutex> g(c.candado);
    c.enviador = std::move(enviador);
}

int imprimir_comandas_sin_esperar(Database& db, std::int64_t comanda_id,
                                  const std::optional<std::vector<std::int64_t>>& solo_ids)
{
    const auto comanda = db.obtener_comanda(comanda_id);
    if (!comanda) {
        return 0;
    }
    const ConfigTicket config = db.get_ticket_config();
    std::vector<TrabajoDeImpresion> trabajos;
    for (const auto& [area, lineas] : db.lineas_por_area_de_comanda(comanda_id, solo_ids)) {
        const std::string impresora = area.impresora.value_or("");
        if (impresora.empty() || lineas.empty()) {
            continue;
        }
        try {
            trabajos.push_back({impresora, generar_comanda_imagen(area.nombre, *comanda, lineas, config)});
        } catch (...) {
            // That station gets no paper; its screen still shows the dishes.
            anotar_fallo(impresora, "no se pudo dibujar el papel de «" + area.nombre +
                                        "»: " + causa_de(std::current_exception()));
        }
    }
    if (trabajos.empty()) {
        return 0;
    }
    iniciar_hilo_una_vez();
    Cola& c = cola();
    {
        std::lock_guard<std::mutex> g(c.candado);
        for (auto& t : trabajos) {
            c.pendientes.push_back(std::move(t));
        }
    }
    c.hay_trabajo.notify_one();
    return static_cast<int>(trabajos.size());
}

bool hilo_de_impresion_iniciado()
{
    Cola& c = cola();
    std::lock_guard<std::mutex> g(c.candado_hilo);
    return c.hilo_iniciado;
}

bool esperar_impresiones_pendientes(std::chrono::milliseconds limite)
{
    Cola& c = cola();
    std::unique_lock<std::mutex> lk(c.candado);
    return c.en_reposo.wait_for(lk, limite, [&] { return c.pendientes.empty() && !c.enviando; });
}

} // namespace velmora
