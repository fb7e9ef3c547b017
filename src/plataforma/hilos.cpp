#include "plataforma/hilos.h"

#ifdef _WIN32
#include <QString>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <pthread.h>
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

} // namespace velmora::plataforma
