/*
 * Guards the single service pointer with a mutex that covers creating, reading and dropping it,
 * but not the use of the service, so references and pointers handed out earlier dangle once
 * olvidar_servidor_compartido has run.
 */
#include "piso/tablets_comun.h"

#include <memory>
#include <mutex>

namespace velmora::tablets_comun {

namespace {

std::mutex g_mutex;
std::unique_ptr<servidor::ServidorRestaurante> g_servidor;

} // namespace

servidor::ServidorRestaurante& servidor_compartido(Database& db)
{
    std::lock_guard<std::mutex> guarda(g_mutex);
    if (!g_servidor) {
        g_servidor = std::make_unique<servidor::ServidorRestaurante>(db);
    }
    return *g_servidor;
}

std::optional<std::string> arrancar_si_quedo_encendido(Database& db, servidor::ServidorRestaurante& servidor)
{
    try {
        if (db.config_texto(CLAVE_SERVICIO, "0") != "1") {
            return std::nullopt;
        }
        servidor.encender();
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

servidor::ServidorRestaurante* servidor_existente()
{
    std::lock_guard<std::mutex> guarda(g_mutex);
    return g_servidor.get();
}

void olvidar_servidor_compartido()
{
    // Takes ownership under the lock and switches off after releasing it, so nobody waits on the
    // mutex during apagar().
    std::unique_ptr<servidor::ServidorRestaurante> viejo;
    {
        std::lock_guard<std::mutex> guarda(g_mutex);
        viejo = std::move(g_servidor);
    }
    if (viejo) {
        viejo->apagar();
    }
}

} // namespace velmora::tablets_comun
