#pragma once
// The one door to a physical printer: the installed printers, why a listing failed, printing
// one document image as a one-page job, and telling virtual (save-to-file) printers apart.
//
// Threads: imprimir_imagen may run on the interface thread and the kitchen printing thread
// at once; detection runs on the interface thread (its reason is one module-wide value,
// guarded all the same).
#include "documentos/ticket.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// The result of every sending operation: never thrown, one finished sentence for the user.
struct ResultadoEnvio
{
    bool exito = false;
    std::string mensaje;
};

// Lower-case fragments of printers that save a file or fax instead of printing paper.
inline constexpr std::array<const char*, 10> IMPRESORAS_VIRTUALES{"adobe pdf",
                                                                  "microsoft print to pdf",
                                                                  "microsoft xps document writer",
                                                                  "onenote",
                                                                  "fax",
                                                                  "pdfcreator",
                                                                  "cutepdf",
                                                                  "foxit reader pdf",
                                                                  "print to pdf",
                                                                  "guardar como pdf"};

// The installed printers' names, possibly none; never throws.
std::vector<std::string> detectar_impresoras_sistema();
// Why the last detection came back empty; empty when it did not fail.
std::string motivo_de_no_detectar();

// One page titled "Ticket" on `impresora` (nothing: the system's default printer), fitted to
// the printable area. Returns once the spooler took it or the command ended.
ResultadoEnvio imprimir_imagen(const ImagenDocumento& imagen,
                               const std::optional<std::string>& impresora = {});

// True when the name, trimmed and in lower case, holds a fragment of IMPRESORAS_VIRTUALES.
bool es_virtual(const std::optional<std::string>& nombre);

} // namespace velmora
