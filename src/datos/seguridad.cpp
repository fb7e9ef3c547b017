#include "datos/seguridad.h"

#include "plataforma/proteccion.h"

#include <openssl/crypto.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora::seguridad {

namespace {

constexpr char ALFABETO[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valor_base64(char ch)
{
    if (ch >= 'A' && ch <= 'Z') {
        return ch - 'A';
    }
    if (ch >= 'a' && ch <= 'z') {
        return ch - 'a' + 26;
    }
    if (ch >= '0' && ch <= '9') {
        return ch - '0' + 52;
    }
    if (ch == '+') {
        return 62;
    }
    if (ch == '/') {
        return 63;
    }
    return -1;
}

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
        if (i + n >= b.size()) {
            return false; // cut short
        }
        for (std::size_t k = 1; k <= n; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (b[i + k] & 0x3F);
        }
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
    std::string salida;
    salida.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto byte = [&](std::size_t k) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
    };
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t g = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        salida += ALFABETO[(g >> 18) & 63];
        salida += ALFABETO[(g >> 12) & 63];
        salida += ALFABETO[(g >> 6) & 63];
        salida += ALFABETO[g & 63];
    }
    const std::size_t resto = bytes.size() - i;
    if (resto == 1) {
        const std::uint32_t g = byte(i) << 16;
        salida += ALFABETO[(g >> 18) & 63];
        salida += ALFABETO[(g >> 12) & 63];
        salida += "==";
    } else if (resto == 2) {
        const std::uint32_t g = (byte(i) << 16) | (byte(i + 1) << 8);
        salida += ALFABETO[(g >> 18) & 63];
        salida += ALFABETO[(g >> 12) & 63];
        salida += ALFABETO[(g >> 6) & 63];
        salida += '=';
    }
    return salida;
}

bool de_base64(std::string_view texto, std::string& bytes)
{
    bytes.clear();
    if (texto.size() % 4 != 0) {
        return false;
    }
    bytes.reserve(texto.size() / 4 * 3);
    for (std::size_t i = 0; i < texto.size(); i += 4) {
        const bool ultimo = i + 4 == texto.size();
        std::array<int, 4> v{};
        int relleno = 0;
        for (int k = 0; k < 4; ++k) {
            const char ch = texto[i + static_cast<std::size_t>(k)];
            if (ch == '=' && ultimo && k >= 2) {
                v[static_cast<std::size_t>(k)] = 0;
                ++relleno;
                continue;
            }
            if (relleno > 0) {
                return false; // a character after "="
            }
            v[static_cast<std::size_t>(k)] = valor_base64(ch);
            if (v[static_cast<std::size_t>(k)] < 0) {
                return false;
            }
        }
        const std::uint32_t g = (static_cast<std::uint32_t>(v[0]) << 18) |
                                (static_cast<std::uint32_t>(v[1]) << 12) |
                                (static_cast<std::uint32_t>(v[2]) << 6) | static_cast<std::uint32_t>(v[3]);
        if ((relleno == 1 && (g & 0xFF) != 0) || (relleno == 2 && (g & 0xFFFF) != 0)) {
            return false; // bits the padding should have left at zero
        }
        bytes += static_cast<char>((g >> 16) & 0xFF);
        if (relleno < 2) {
            bytes += static_cast<char>((g >> 8) & 0xFF);
        }
        if (relleno < 1) {
            bytes += static_cast<char>(g & 0xFF);
        }
    }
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
            return std::string(guardado);
        } catch (...) {
            return std::string();
        }
    }
}

} // namespace velmora::seguridad
