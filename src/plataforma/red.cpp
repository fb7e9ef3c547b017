/*
 * Runs curl_global_init under a once flag, so repeated calls initialise libcurl only once.
 */
#include "plataforma/red.h"

#include <curl/curl.h>

#include <mutex>

namespace velmora::plataforma {

namespace {
std::once_flag g_iniciada;
} // namespace

void preparar_red()
{
    std::call_once(g_iniciada, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace velmora::plataforma
