#include "plataforma/red.h"

#include <curl/curl.h>

#include <mutex>

namespace velmora::plataforma {

namespace {
std::once_flag g_iniciada;
bool g_lista = false;
} // namespace

void preparar_red()
{
    std::call_once(g_iniciada, [] { g_lista = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
}

void cerrar_red()
{
    if (g_lista) {
        curl_global_cleanup();
        g_lista = false;
    }
}

} // namespace velmora::plataforma
