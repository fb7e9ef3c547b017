#pragma once
// libcurl's process-wide set-up, in one place. curl_global_init is not thread-safe, so
// the program's start-up calls preparar_red() before any thread exists; every client (mail,
// update check, card terminals, invoicing) calls it again first, which then does nothing.
// The set-up is left for the process's end to undo.
namespace velmora::plataforma {

// Idempotent; safe from any thread once the first call has returned.
void preparar_red();

} // namespace velmora::plataforma
