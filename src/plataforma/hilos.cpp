/*
 * Names the calling thread and starts detached threads through whichever thread interface the
 * platform has, reporting a failed start as false instead of throwing it from the Windows branch
 * or ignoring pthread_create's result.
 */
#include "plataforma/hilos.h"

#ifdef _WIN32
#include <QString>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <thread>
#include <windows.h>
#else
#include <pthread.h>

#include <memory>
#endif

namespace velmora::plataforma {

void nombrar_hilo_actual(const char* nombre)
{
#ifdef _WIN32
    SetThreadDescription(GetCurrentThread(), QString::fromUtf8(nombre).toStdWString().c_str());
#elif defined(__APPLE__)
    pthread_setname_np(nombre);
#else
    pthread_setname_np(pthread_self(), nombre);
#endif
}

bool lanzar_desprendido(std::function<void()> cuerpo, std::size_t pila)
{
#ifdef _WIN32
    (void)pila;
    try {
        std::thread(std::move(cuerpo)).detach();
        return true;
    } catch (...) {
        return false;
    }
#else
    pthread_attr_t atributos;
    if (pthread_attr_init(&atributos) != 0) {
        return false;
    }
    pthread_attr_setdetachstate(&atributos, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&atributos, pila);
    // The function moves to the heap because the new thread may outlive this call; a raw pointer
    // is all pthread_create can carry.
    auto caja = std::make_unique<std::function<void()>>(std::move(cuerpo));
    pthread_t hilo;
    const int r = pthread_create(
        &hilo, &atributos,
        [](void* p) -> void* {
            // The new thread takes ownership here and frees the function when it ends.
            const std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(p));
            (*f)();
            return nullptr;
        },
        caja.get());
    pthread_attr_destroy(&atributos);
    if (r != 0) {
        return false;
    }
    // The thread may already have run and deleted the object, so the pointer is dropped without
    // being read. On the failed path above, caja still owns it and frees it.
    caja.release();
    return true;
#endif
}

} // namespace velmora::plataforma
