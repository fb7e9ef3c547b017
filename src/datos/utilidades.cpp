#include "datos/utilidades.h"

#include <QChar>
#include <QList>
#include <QString>

#include <charconv>
#include <vector>

namespace velmora::utilidades {

namespace {

// The code points of a UTF-8 text; nothing when the bytes are not UTF-8.
std::optional<std::vector<char32_t>> puntos_de_codigo(std::string_view texto)
{
    const QString s = QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
    std::vector<char32_t> puntos;
    for (char32_t cp : s.toUcs4()) {
        if (cp == QChar::ReplacementCharacter) {
            // Either bad bytes or a U+FFFD typed on purpose; neither belongs in a name.
            return std::nullopt;
        }
        puntos.push_back(cp);
    }
    return puntos;
}

bool es_blanco(char32_t cp) { return QChar::isSpace(cp); }

} // namespace

bool _validar_texto_nombre(std::string_view texto)
{
    const auto puntos = puntos_de_codigo(texto);
    if (!puntos) {
        return false;
    }
    for (char32_t cp : *puntos) {
        const bool permitido = (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z') ||
                               (cp >= 0xC0 && cp <= 0xFF) || cp == U'\'' || cp == U'-' || es_blanco(cp);
        if (!permitido) {
            return false;
        }
    }
    return true;
}

bool _nombre_tiene_al_menos_3_palabras(std::string_view nombre)
{
    const QString s = QString::fromUtf8(nombre.data(), static_cast<qsizetype>(nombre.size()));
    int palabras = 0;
    bool en_palabra = false;
    for (char32_t cp : s.toUcs4()) {
        if (es_blanco(cp)) {
            en_palabra = false;
        } else if (!en_palabra) {
            en_palabra = true;
            ++palabras;
        }
    }
    return palabras >= 3;
}

std::string _formato_descuento(std::optional<double> descuento)
{
    if (!descuento || *descuento == 0.0) {
        return "0%";
    }
    // to_chars does not follow the process locale, so a "," never replaces the point.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, *descuento, std::chars_format::general, 6);
    return std::string(buf, r.ptr) + "%";
}

std::string _normalizar_destino_atajo(std::string_view destino)
{
    if (destino.starts_with("tab:") || destino.starts_with("accion:")) {
        return std::string(destino);
    }
    return "tab:" + std::string(destino);
}

} // namespace velmora::utilidades
