/*
 * Puts the platform's printer listing and page printing behind plain return values, turning
 * exceptions into text. Detection leaves the reason for an empty result in one mutex-guarded
 * string, so motivo_de_no_detectar has something to report only after detectar_impresoras_sistema
 * has run. Printing goes from document image to 32-bit pixels to a page description that borrows
 * them. The virtual-printer test looks at the name alone and asks the system nothing.
 */
#include "documentos/impresora.h"

#include "datos/database_comun.h"
#include "plataforma/impresion.h"

#include <QBuffer>

#include <mutex>

namespace velmora {

namespace {

std::mutex& candado_motivo()
{
    static std::mutex m;
    return m;
}

std::string& ultimo_motivo()
{
    static std::string motivo;
    return motivo;
}

} // namespace

std::vector<std::string> detectar_impresoras_sistema()
{
    {
        // Emptied before the query, so nobody reads the previous reason during a slow detection.
        // The lock is dropped meanwhile, and readers don't wait on the print system.
        std::lock_guard<std::mutex> g(candado_motivo());
        ultimo_motivo().clear();
    }
    plataforma::DeteccionDeImpresoras d;
    try {
        d = plataforma::detectar_impresoras();
    } catch (const std::exception& e) {
        d.nombres.clear();
        d.motivo = std::string("No se pudo consultar el sistema de impresión (") + e.what() + ").";
    }
    std::lock_guard<std::mutex> g(candado_motivo());
    ultimo_motivo() = d.nombres.empty() ? d.motivo : std::string();
    return d.nombres;
}

std::string motivo_de_no_detectar()
{
    std::lock_guard<std::mutex> g(candado_motivo());
    return ultimo_motivo();
}

ResultadoEnvio imprimir_imagen(const ImagenDocumento& imagen, const std::optional<std::string>& impresora)
{
    try {
        if (imagen.es_nula()) {
            return {false, "Error al imprimir: la imagen está vacía."};
        }
        // `rgb` has to outlive imprimir_pagina: `pixeles` points into its buffer and the PNG
        // closure holds a reference to it.
        const QImage rgb = imagen.qimage().format() == QImage::Format_RGB32
                               ? imagen.qimage()
                               : imagen.qimage().convertToFormat(QImage::Format_RGB32);
        plataforma::PaginaParaImprimir pagina;
        pagina.ancho = rgb.width();
        pagina.alto = rgb.height();
        pagina.bytes_por_renglon = static_cast<int>(rgb.bytesPerLine());
        pagina.pixeles = rgb.constBits();
        // Encoding happens only if the platform calls this.
        pagina.png = [&rgb]() -> std::optional<QByteArray> {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!rgb.save(&buffer, "PNG")) {
                return std::nullopt;
            }
            return bytes;
        };
        const auto r = plataforma::imprimir_pagina(pagina, impresora);
        return {r.exito, r.mensaje};
    } catch (const std::exception& e) {
        return {false, std::string("Error al imprimir: ") + e.what()};
    } catch (...) {
        return {false, "Error al imprimir: error desconocido."};
    }
}

bool es_virtual(const std::optional<std::string>& nombre)
{
    if (!nombre) {
        return false;
    }
    const std::string n = minusculas_unicode(recortar(*nombre));
    for (const char* fragmento : IMPRESORAS_VIRTUALES) {
        if (n.find(fragmento) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace velmora
