/*
 * Lists the installed printers and prints one ticket page, with a separate implementation for
 * Windows and for systems with the lp commands. Outside Windows both tasks run a program through
 * ejecutar_comando, and the page travels as a temporary PNG file. On Windows the list comes from
 * the spooler interface, with PowerShell as a second attempt, and the page's pixels are drawn
 * straight onto the printer's device context. Both sides read their time limits from one shared
 * object and report problems as sentences for the user.
 */
#include "plataforma/impresion.h"

#include "plataforma/causas.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <sstream>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX // std::min and std::max, not the macros
#endif
#include <windows.h>
#include <winspool.h>
#endif

namespace velmora::plataforma {

namespace {

constexpr char ENVIADO[] = "Ticket enviado a la impresora.";

} // namespace

// Hands out the one shared object by mutable reference, so a limit changed here applies to the
// commands started afterwards.
LimitesDeImpresion& limites_de_impresion()
{
    // Never destroyed: the printing thread may still read it while the program ends.
    static auto* limites = new LimitesDeImpresion;
    return *limites;
}

// Runs a program to its end and collects its output. Arguments travel as a list without a shell,
// so a printer name with spaces stays one argument. The limit applies to starting and again to
// finishing, so a call can take about twice limite_ms, plus up to 5 s after a kill.
// Estado::terminado says just that the program ended normally; its exit code may still be a
// failure.
ResultadoComando ejecutar_comando(const std::string& programa, const std::vector<std::string>& argumentos,
                                  int limite_ms, bool entorno_c)
{
    ResultadoComando r;
    const QString ruta = QStandardPaths::findExecutable(QString::fromStdString(programa));
    if (ruta.isEmpty()) {
        r.estado = ResultadoComando::Estado::no_encontrado;
        r.error = "no se encontró el programa " + programa;
        return r;
    }
    QStringList args;
    for (const auto& a : argumentos) {
        args << QString::fromStdString(a);
    }
    QProcess proceso;
    proceso.setProgram(ruta);
    proceso.setArguments(args);
    if (entorno_c) {
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        entorno.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        proceso.setProcessEnvironment(entorno);
    }
#ifdef _WIN32
    proceso.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* a) { a->flags |= CREATE_NO_WINDOW; });
#endif
    proceso.start(QIODevice::ReadOnly);
    if (!proceso.waitForStarted(limite_ms)) {
        // The program was found a moment ago, so a failed start counts as no_encontrado only if
        // the file is no longer executable; anything else is a fallo.
        r.estado = proceso.error() == QProcess::FailedToStart && !QFileInfo(ruta).isExecutable()
                       ? ResultadoComando::Estado::no_encontrado
                       : ResultadoComando::Estado::fallo;
        r.error = proceso.errorString().toStdString();
        return r;
    }
    if (!proceso.waitForFinished(limite_ms)) {
        // waitForFinished also returns false when the process is already over, so the state
        // decides whether this was really a time-out.
        if (proceso.state() != QProcess::NotRunning) {
            proceso.kill();
            // Gives the killed process time to be collected before the QProcess object is
            // destroyed.
            proceso.waitForFinished(5000);
            r.estado = ResultadoComando::Estado::tiempo_agotado;
            r.error = "se agotó el tiempo de espera";
            return r;
        }
    }
    // Qt gathers both channels while it waits, so a talkative program does not block on a full
    // pipe and the whole text is available here.
    r.salida = proceso.readAllStandardOutput().toStdString();
    r.salida_error = proceso.readAllStandardError().toStdString();
    if (proceso.exitStatus() == QProcess::CrashExit) {
        r.estado = ResultadoComando::Estado::fallo;
        r.error = "el programa " + programa + " terminó de forma anormal";
        return r;
    }
    r.estado = ResultadoComando::Estado::terminado;
    r.codigo_salida = proceso.exitCode();
    return r;
}

// Takes the second word of each line that starts with "printer": "printer Caja is idle" gives
// "Caja". Other lines, and a "printer" with no name after it, are skipped.
std::vector<std::string> nombres_de_lpstat(const std::string& salida)
{
    std::vector<std::string> nombres;
    std::istringstream lineas(salida);
    std::string linea;
    while (std::getline(lineas, linea)) {
        std::istringstream palabras(linea);
        std::string primera;
        std::string segunda;
        if (palabras >> primera >> segunda && primera == "printer") {
            nombres.push_back(segunda);
        }
    }
    return nombres;
}

// Scales the image by the smaller of the two ratios, so it fits both ways and keeps its
// proportions. A 400x1000 image in an 800x500 area has ratios 2 and 0.5 and comes out as 200x500.
// Small images are enlarged: 200x300 in 800x900 becomes 600x900.
AjusteAlArea ajustar_al_area(int ancho_imagen, int alto_imagen, int ancho_area, int alto_area)
{
    AjusteAlArea a;
    // Avoids dividing by zero; the result keeps its default values.
    if (ancho_imagen <= 0 || alto_imagen <= 0) {
        return a;
    }
    a.escala = std::min(static_cast<double>(ancho_area) / ancho_imagen,
                        static_cast<double>(alto_area) / alto_imagen);
    // Truncating keeps the size inside the area, and the floor of 1 keeps a thin image from
    // vanishing: 800x1 in 400x400 has scale 0.5 and gives 400x1 instead of 400x0.
    a.ancho = std::max(1, static_cast<int>(std::trunc(ancho_imagen * a.escala)));
    a.alto = std::max(1, static_cast<int>(std::trunc(alto_imagen * a.escala)));
    return a;
}

#ifndef _WIN32

namespace {

std::string recortado(const QByteArray& b) { return QString::fromLocal8Bit(b).trimmed().toStdString(); }

} // namespace

DeteccionDeImpresoras detectar_impresoras()
{
    DeteccionDeImpresoras d;
    // The C locale keeps lpstat's "printer" word from being translated.
    const ResultadoComando r = ejecutar_comando("lpstat", {"-p"}, limites_de_impresion().lpstat_ms, true);
    // The exit code is not looked at: if lpstat ends normally without naming a printer, the result
    // is an empty list with no motivo.
    if (r.estado != ResultadoComando::Estado::terminado) {
        d.motivo = "No se pudo consultar el sistema de impresión (" + r.error + ").";
        return d;
    }
    d.nombres = nombres_de_lpstat(r.salida);
    return d;
}

// Writes the page to a temporary PNG and hands it to lp. The file must outlive the command, which
// holds because ejecutar_comando waits for lp to end before archivo goes out of scope.
ResultadoImpresion imprimir_pagina(const PaginaParaImprimir& pagina,
                                   const std::optional<std::string>& impresora)
{
    try {
        // The PNG is made on demand; a page without a converter is treated like a failed
        // conversion.
        const std::optional<QByteArray> png = pagina.png ? pagina.png() : std::nullopt;
        if (!png) {
            return {false, "Error al imprimir: no se pudo convertir la imagen a PNG."};
        }
        // Created with O_EXCL and owner-only rights; removed when it goes out of scope.
        QTemporaryFile archivo(QDir::tempPath() + QStringLiteral("/velmora_ticket_XXXXXX.png"));
        archivo.setAutoRemove(true);
        if (!archivo.open()) {
            return {false, "Error al imprimir: " + archivo.errorString().toStdString()};
        }
        // Flushing here brings out a full disk as an error now, before lp is given a truncated
        // image.
        if (archivo.write(*png) != png->size() || !archivo.flush()) {
            return {false, "Error al imprimir: " + archivo.errorString().toStdString()};
        }
        archivo.close();

        std::vector<std::string> args;
        // With no name, or an empty one, "-d" is left out and lp picks its default destination.
        if (impresora && !impresora->empty()) {
            args = {"-d", *impresora};
        }
        args.push_back(archivo.fileName().toStdString());
        const ResultadoComando r = ejecutar_comando("lp", args, limites_de_impresion().lp_ms);
        switch (r.estado) {
        case ResultadoComando::Estado::no_encontrado:
            return {false, "Este sistema no tiene un comando de impresión de imágenes disponible."};
        case ResultadoComando::Estado::tiempo_agotado:
            return {false, "La impresora tardó demasiado en responder."};
        case ResultadoComando::Estado::fallo:
            return {false, "Error al imprimir: " + r.error};
        case ResultadoComando::Estado::terminado:
            break;
        }
        if (r.codigo_salida == 0) {
            return {true, ENVIADO};
        }
        // Prefers what lp wrote as an error, then its normal output, and falls back to a fixed
        // sentence when both are blank.
        std::string mensaje = recortado(QByteArray::fromStdString(r.salida_error));
        if (mensaje.empty()) {
            mensaje = recortado(QByteArray::fromStdString(r.salida));
        }
        if (mensaje.empty()) {
            mensaje = "No se pudo enviar a la impresora seleccionada.";
        }
        return {false, causas::de_impresion(mensaje, impresora.value_or(std::string()))};
    } catch (const std::exception& e) {
        return {false, std::string("Error al imprimir: ") + e.what()};
    }
}

#else // _WIN32

namespace {

std::wstring utf16(const std::string& s) { return QString::fromStdString(s).toStdWString(); }

// Windows allocates the message buffer itself, so it is copied and then released with LocalFree.
// System messages end in a line break, hence the trimming; a code with no text gives, for example,
// "error 1234".
std::string texto_de_error(DWORD codigo)
{
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, codigo, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring w = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer) {
        LocalFree(buffer);
    }
    std::string t = QString::fromStdWString(w).trimmed().toStdString();
    return t.empty() ? "error " + std::to_string(codigo) : t;
}

using EnumPrintersFn = BOOL(WINAPI*)(DWORD, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);

// Level 1 only: higher levels ask every queue, and a hung network queue makes that take minutes.
std::optional<std::vector<std::string>> enumerar(std::string& fallo)
{
    HMODULE winspool = LoadLibraryW(L"winspool.drv");
    if (!winspool) {
        fallo = "OSError: " + texto_de_error(GetLastError());
        return std::nullopt;
    }
    auto enumerar_impresoras =
        reinterpret_cast<EnumPrintersFn>(reinterpret_cast<void*>(GetProcAddress(winspool, "EnumPrintersW")));
    if (!enumerar_impresoras) {
        fallo = "OSError: " + texto_de_error(GetLastError());
        return std::nullopt;
    }
    const DWORD banderas = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD necesarios = 0;
    DWORD cuantos = 0;
    // The first call passes no buffer in order to learn the size. Failing with
    // ERROR_INSUFFICIENT_BUFFER is the expected outcome and leaves the byte count in `necesarios`;
    // success means there was nothing to return.
    if (enumerar_impresoras(banderas, nullptr, 1, nullptr, 0, &necesarios, &cuantos)) {
        return std::vector<std::string>{}; // nothing installed
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        fallo = "OSError: " + texto_de_error(GetLastError());
        return std::nullopt;
    }
    std::vector<BYTE> buffer(necesarios);
    if (!enumerar_impresoras(banderas, nullptr, 1, buffer.data(), necesarios, &necesarios, &cuantos)) {
        fallo = "OSError: " + texto_de_error(GetLastError());
        return std::nullopt;
    }
    std::vector<std::string> nombres;
    // The buffer holds the records followed by the strings they point to, so each name is copied
    // out before the buffer is freed.
    const auto* info = reinterpret_cast<const PRINTER_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < cuantos; ++i) {
        if (info[i].pName) {
            const std::string nombre = QString::fromWCharArray(info[i].pName).trimmed().toStdString();
            if (!nombre.empty()) {
                nombres.push_back(nombre);
            }
        }
    }
    return nombres;
}

// Deletes the device context on each way out of imprimir_pagina, including an exception.
struct CerrarDc
{
    HDC dc;
    ~CerrarDc() { DeleteDC(dc); }
};

} // namespace

DeteccionDeImpresoras detectar_impresoras()
{
    DeteccionDeImpresoras d;
    std::string fallo;
    // An empty list is a valid answer and returns here without a motivo; PowerShell is tried only
    // when the spooler query itself failed.
    if (auto nombres = enumerar(fallo)) {
        d.nombres = std::move(*nombres);
        return d;
    }
    const ResultadoComando r = ejecutar_comando(
        "powershell", {"-NoProfile", "-Command", "Get-Printer | Select-Object -ExpandProperty Name"},
        limites_de_impresion().powershell_ms);
    if (r.estado == ResultadoComando::Estado::terminado) {
        // PowerShell prints one name per line; trimming also removes the carriage return that
        // splitting at '\n' leaves behind.
        for (const QString& l : QString::fromLocal8Bit(QByteArray::fromStdString(r.salida)).split('\n')) {
            const QString nombre = l.trimmed();
            if (!nombre.isEmpty()) {
                d.nombres.push_back(nombre.toStdString());
            }
        }
        if (d.nombres.empty()) {
            d.motivo =
                "Windows no reportó ninguna impresora. Si tienes una conectada, revisa que esté instalada en "
                "Configuración → Impresoras y escáneres, y que el servicio «Cola de impresión» esté "
                "encendido.";
        }
        return d;
    }
    if (r.estado == ResultadoComando::Estado::tiempo_agotado) {
        d.motivo = "Windows tardó demasiado en contestar. Casi siempre es una impresora de red apagada o "
                   "desconectada que dejó su cola colgada: quítala de Windows y vuelve a intentar.";
        return d;
    }
    // Both attempts failed, so both reasons are given.
    d.motivo = "No se pudo consultar la lista de impresoras (" + fallo + " / " + r.error + ").";
    return d;
}

// Draws the page's pixels on the printer as a one-page document. The calls must come in the order
// StartDoc, StartPage, drawing, EndPage, EndDoc; a failure to start the page or to draw it
// discards the job with AbortDoc.
ResultadoImpresion imprimir_pagina(const PaginaParaImprimir& pagina,
                                   const std::optional<std::string>& impresora)
{
    try {
        std::wstring nombre;
        if (impresora && !impresora->empty()) {
            nombre = utf16(*impresora);
        } else {
            DWORD largo = 0;
            // Called without a buffer to learn the length, which includes the closing null. A
            // length of 0 means no default printer could be read.
            GetDefaultPrinterW(nullptr, &largo);
            std::wstring b(largo, L'\0');
            if (largo == 0 || !GetDefaultPrinterW(b.data(), &largo)) {
                return {false, "Error al imprimir: " + texto_de_error(GetLastError())};
            }
            // Assigning from c_str() stops at the first null, so the terminator counted in `largo`
            // does not end up inside the name.
            nombre = b.c_str();
        }
        HDC dc = CreateDCW(L"WINSPOOL", nombre.c_str(), nullptr, nullptr);
        if (!dc) {
            return {false, "Error al imprimir: " + texto_de_error(GetLastError())};
        }
        CerrarDc cerrar{dc};
        const int ancho_area = GetDeviceCaps(dc, INDICE_HORZRES);
        const int alto_area = GetDeviceCaps(dc, INDICE_VERTRES);
        const AjusteAlArea ajuste = ajustar_al_area(pagina.ancho, pagina.alto, ancho_area, alto_area);

        DOCINFOW doc{};
        doc.cbSize = sizeof(doc);
        doc.lpszDocName = L"Ticket";
        if (StartDocW(dc, &doc) <= 0) {
            return {false, "Error al imprimir: " + texto_de_error(GetLastError())};
        }
        if (StartPage(dc) <= 0) {
            // Saved before AbortDoc, which may replace the thread's last error.
            const DWORD e = GetLastError();
            AbortDoc(dc);
            return {false, "Error al imprimir: " + texto_de_error(e)};
        }
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        // The width given is that of a full row in memory, at 4 bytes per pixel, so padding is
        // stepped over: 2320 bytes per row give 580 pixels, of which StretchDIBits takes the first
        // pagina.ancho.
        bmi.bmiHeader.biWidth = pagina.bytes_por_renglon / 4;
        bmi.bmiHeader.biHeight = -pagina.alto; // top row first
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        // Stretches the whole page from the top left corner to the size worked out by
        // ajustar_al_area.
        if (StretchDIBits(dc, 0, 0, ajuste.ancho, ajuste.alto, 0, 0, pagina.ancho, pagina.alto,
                          pagina.pixeles, &bmi, DIB_RGB_COLORS, SRCCOPY) == static_cast<int>(GDI_ERROR)) {
            const DWORD e = GetLastError();
            AbortDoc(dc);
            return {false, "Error al imprimir: " + texto_de_error(e)};
        }
        if (EndPage(dc) <= 0 || EndDoc(dc) <= 0) {
            return {false, "Error al imprimir: " + texto_de_error(GetLastError())};
        }
        return {true, ENVIADO};
    } catch (const std::exception& e) {
        return {false, std::string("Error al imprimir: ") + e.what()};
    }
}

#endif

} // namespace velmora::plataforma
