#pragma once
// libcurl's process-wide set-up, in one place. curl_global_init is not thread-safe, so
// start-up calls preparar_red() before any thread exists; every client (mail, update check,
// card terminals, invoicing) calls it again first, which then does nothing.
namespace velmora::plataforma {

// Idempotent; safe from any thread once the first call has returned.
void preparar_red();
// Called once at the very end of the program, after every thread that used libcurl ended.
void cerrar_red();

} // namespace velmora::plataforma
