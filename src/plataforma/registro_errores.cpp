#include "plataforma/registro_errores.h"

#include <iostream>
#include <mutex>
#include <utility>

namespace velmora::registro_errores {

namespace {

struct Estado
{
    std::mutex candado; // guards destino only; the call runs outside it
    Destino destino;
};

Estado& estado()
{
    static auto* e = new Estado; // never destroyed: threads may still write at exit
    return *e;
}

} // namespace

Destino fijar_destino(Destino nuevo)
{
    std::lock_guard<std::mutex> g(estado().candado);
    return std::exchange(estado().destino, std::move(nuevo));
}

void anotar(const std::string& tipo, const std::string& mensaje, const std::string& donde) noexcept
{
    try {
        Destino destino;
        {
            std::lock_guard<std::mutex> g(estado().candado);
            destino = estado().destino;
        }
        if (destino) {
            destino(tipo, mensaje, donde);
        } else {
            std::cerr << tipo << ": " << mensaje << " (" << donde << ")\n";
        }
    } catch (...) {
        // A log that cannot be written loses the entry, never the caller.
    }
}

} // namespace velmora::registro_errores
