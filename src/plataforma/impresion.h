#pragma once
// The operating system's printing: listing the installed printers and sending one page.
// Windows goes through the Win32 printing interface (PowerShell's Get-Printer when the
// enumeration fails); other systems through the commands `lpstat` and `lp`. Outside commands
// always run from an argument list, never through a shell.
//
// Threads: any thread may call these; the calls share nothing but the time limits.
#include <QByteArray>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::plataforma {

// ---- outside commands ----

struct ResultadoComando
{
    enum class Estado {
        terminado,      // it ran to its end; see codigo_salida
        no_encontrado,  // the program is not installed
        tiempo_agotado, // killed after the time limit
        fallo,          // it could not start, or it crashed
    };
    Estado estado = Estado::fallo;
    int codigo_salida = -1;
    std::string salida;       // standard output
    std::string salida_error; // error output
    std::string error;        // what went wrong when it did not end normally
};

// Runs `programa` (looked up on PATH) with `argumentos`, each passed as it is, and waits at
// most `limite_ms`; a program still running then is killed. `entorno_c` runs it with the C
// locale, for output that is parsed. On Windows no console window opens.
ResultadoComando ejecutar_comando(const std::string& programa, const std::vector<std::string>& argumentos,
                                  int limite_ms, bool entorno_c = false);

// How long detection and printing wait for the system. Tests shorten them.
struct LimitesDeImpresion
{
    std::atomic<int> lpstat_ms{10000};
    std::atomic<int> lp_ms{30000};
    std::atomic<int> powershell_ms{30000};
};
LimitesDeImpresion& limites_de_impresion();

// ---- detection ----

struct DeteccionDeImpresoras
{
    std::vector<std::string> nombres;
    std::string motivo; // empty unless the detection failed
};
DeteccionDeImpresoras detectar_impresoras();

// The printer names in `lpstat -p` output: the second word of each line whose first word is
// "printer".
std::vector<std::string> nombres_de_lpstat(const std::string& salida);

// ---- printing ----

// Device-capability indexes of the printable width and height, in device pixels.
inline constexpr int INDICE_HORZRES = 8;
inline constexpr int INDICE_VERTRES = 10;

// The image fitted to the printable area in both directions, keeping its proportions.
struct AjusteAlArea
{
    double escala = 0;
    int ancho = 1; // integer part of the image's width times the scale, at least 1
    int alto = 1;
};
AjusteAlArea ajustar_al_area(int ancho_imagen, int alto_imagen, int ancho_area, int alto_area);

// One page: 32-bit pixels (0xffRRGGBB, top row first) for the Win32 path, and the same page
// as PNG for the command path, made only when needed.
struct PaginaParaImprimir
{
    int ancho = 0;
    int alto = 0;
    int bytes_por_renglon = 0;
    const unsigned char* pixeles = nullptr;
    std::function<std::optional<QByteArray>()> png;
};

struct ResultadoImpresion
{
    bool exito = false;
    std::string mensaje;
};

// Sends the page as one job titled "Ticket" to `impresora` (nothing or empty: the system's
// default printer). Never throws; every failure is a sentence.
ResultadoImpresion imprimir_pagina(const PaginaParaImprimir& pagina,
                                   const std::optional<std::string>& impresora);

} // namespace velmora::plataforma
