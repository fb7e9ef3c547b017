/*
 * Turns a secret into storable text and back: cifrar_texto seals the bytes through the platform
 * layer and writes them as Base64, and descifrar_texto undoes both steps. Reading passes three
 * gates in turn, strict Base64, the platform's unsealing and strict UTF-8, and a value that fails
 * one is handed back as stored.
 */
#include "datos/seguridad.h"

#include "plataforma/proteccion.h"

#include <openssl/crypto.h>

#include <QByteArray>

#include <cstdint>
#include <span>
#include <vector>

namespace velmora::seguridad {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool es_utf8(std::span<const std::uint8_t> b)
{
    std::size_t i = 0;
    while (i < b.size()) {
        const std::uint8_t c = b[i];
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last byte needed is at i + n: a two-byte form starting on the final byte gives i + 1
        // == size and stops here, before the loop reads past the end.
        if (i + n >= b.size()) {
            return false; // cut short
        }
        for (std::size_t k = 1; k <= n; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) {
                return false;
            }
            // Each trailing byte adds six bits: C3 A9 starts at 3 and becomes (3 << 6) | 0x29 =
            // 0xE9.
            cp = (cp << 6) | (b[i + k] & 0x3F);
        }
        // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below 0x800, and ED
        // A0 80 to the surrogate 0xD800.
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += n + 1;
    }
    return true;
}

std::span<const std::uint8_t> como_bytes(std::string_view s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

} // namespace

std::string a_base64(std::string_view bytes)
{
    const QByteArray b64 =
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
    return std::string(b64.constData(), static_cast<std::size_t>(b64.size()));
}

bool de_base64(std::string_view texto, std::string& bytes)
{
    // Cleared first, so a refused text leaves it empty; `texto` must not be a view into `bytes`.
    bytes.clear();
    const QByteArray entrada = QByteArray::fromRawData(texto.data(), static_cast<qsizetype>(texto.size()));
    const auto r = QByteArray::fromBase64Encoding(entrada, QByteArray::AbortOnBase64DecodingErrors);
    // Qt lets a missing pad, or pad bits that are not zero, pass: only the one canonical text of
    // the bytes counts as Base64 here.
    if (!r || r.decoded.toBase64() != entrada) {
        // For example, "QQ" decodes to "A", which encodes back as "QQ==", so it is refused.
        return false;
    }
    bytes.assign(r.decoded.constData(), static_cast<std::size_t>(r.decoded.size()));
    return true;
}

std::string cifrar_texto(std::string_view texto)
{
    if (texto.empty()) {
        return std::string();
    }
    const std::vector<std::uint8_t> sellado = plataforma::proteger(como_bytes(texto));
    return a_base64(std::string_view(reinterpret_cast<const char*>(sellado.data()), sellado.size()));
}

std::string descifrar_texto(std::string_view guardado) noexcept
{
    try {
        if (guardado.empty()) {
            return std::string();
        }
        std::string sellado;
        if (!de_base64(guardado, sellado)) {
            return std::string(guardado);
        }
        auto claro = plataforma::desproteger(como_bytes(sellado));
        if (!claro || !es_utf8(*claro)) {
            if (claro) {
                OPENSSL_cleanse(claro->data(), claro->size());
            }
            return std::string(guardado);
        }
        return std::string(claro->begin(), claro->end());
    } catch (...) {
        // Out of memory is the only way here; the stored text is still the best answer.
        try {
            // This copy allocates too; without the inner catch, a second failure would escape a
            // noexcept function and end the program.
            return std::string(guardado);
        } catch (...) {
            return std::string();
        }
    }
}

} // namespace velmora::seguridad
