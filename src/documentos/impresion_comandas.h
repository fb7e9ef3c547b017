#pragma once
// Kitchen and bar papers for the dishes just sent to the stations. The order is read and the
// papers are drawn at once on the caller's thread; only the sending, which may take as long
// as a printer likes, goes to one background thread ("impresor") through a first-in
// first-out queue, so a slow or missing printer never delays an order.
//
// Threads: imprimir_comandas_sin_esperar may be called from any thread, several at once
// (the interface thread and the tablet service's request threads); each uses its own
// connection of `db`. The printing thread never touches the database.
#include "datos/database.h"
#include "documentos/ticket.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

// A finished kitchen paper and the system name of its station's printer.
struct TrabajoDeImpresion
{
    std::string impresora;
    ImagenDocumento papel;
};

// How a queued paper reaches its printer. By default imprimir_imagen, whose result is dropped.
using EnviadorDePapeles = std::function<void(const TrabajoDeImpresion&)>;
// Replaces the sender (an empty one puts the printer back); tests use it.
void fijar_enviador_de_comandas(EnviadorDePapeles enviador);

// Draws one paper per station that has a printer and queues them; returns how many were
// queued, without waiting for any printer. A paper that fails to draw skips its station only
// (and is noted in the error log, as is one the printer refuses: nobody at the register is
// told, the station's screen shows the dishes).
// Failures of the database reads reach the caller.
int imprimir_comandas_sin_esperar(Database& db, std::int64_t comanda_id,
                                  const std::optional<std::vector<std::int64_t>>& solo_ids = std::nullopt);

// Whether the printing thread has been started in this process.
bool hilo_de_impresion_iniciado();

// Waits until every queued paper has been handed to the sender and the sender returned,
// for at most `limite`; true when the queue emptied. For tests and orderly shutdowns.
bool esperar_impresiones_pendientes(std::chrono::milliseconds limite);

} // namespace velmora
