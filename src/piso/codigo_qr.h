#pragma once
// The pairing QR code as a picture: libqrencode's modules, error correction M.
// Any thread (QImage only).
#include <QByteArray>
#include <QImage>

#include <string>

namespace velmora::codigo_qr {

inline constexpr int PIXELES_POR_MODULO = 6;
inline constexpr int MARGEN_EN_MODULOS = 2;

// Black modules on white with the quiet zone; a null image when the text cannot be encoded.
QImage imagen_qr(const std::string& texto);
// The same picture as PNG bytes; empty when the text cannot be encoded.
QByteArray png_qr(const std::string& texto);

} // namespace velmora::codigo_qr
