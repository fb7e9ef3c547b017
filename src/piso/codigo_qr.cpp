/*
 * Turns a text into a QR picture, painted module by module, and wraps that same picture as PNG, so
 * a failed encoding travels from one function to the other as a null image.
 */
#include "piso/codigo_qr.h"

#include <QBuffer>
#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace velmora::codigo_qr {

QImage imagen_qr(const std::string& texto)
{
    // Version 0 lets the library pick the smallest symbol that fits; the text ends at its first
    // NUL byte.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeString8bit(texto.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!qr) {
        return {};
    }
    // The margin counts on both sides: 21 modules give (21 + 4) * 6 = 150 pixels.
    const int lado = (qr->width + 2 * MARGEN_EN_MODULOS) * PIXELES_POR_MODULO;
    QImage imagen(lado, lado, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, and only dark modules are painted below.
    imagen.fill(Qt::white);
    QPainter pintor(&imagen);
    for (int y = 0; y < qr->width; ++y) {
        for (int x = 0; x < qr->width; ++x) {
            // Bit 0 of each byte: the module is dark.
            if (qr->data[y * qr->width + x] & 1) {
                pintor.fillRect((x + MARGEN_EN_MODULOS) * PIXELES_POR_MODULO,
                                (y + MARGEN_EN_MODULOS) * PIXELES_POR_MODULO, PIXELES_POR_MODULO,
                                PIXELES_POR_MODULO, Qt::black);
            }
        }
    }
    return imagen;
}

QByteArray png_qr(const std::string& texto)
{
    const QImage imagen = imagen_qr(texto);
    QByteArray bytes;
    if (imagen.isNull()) {
        return bytes;
    }
    QBuffer destino(&bytes);
    destino.open(QIODevice::WriteOnly);
    imagen.save(&destino, "PNG");
    return bytes;
}

} // namespace velmora::codigo_qr
