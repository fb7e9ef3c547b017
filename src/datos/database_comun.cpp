/*
 * Turns text and dates into other text and dates without keeping anything between calls. Text
 * comes in as UTF-8 bytes: the accent, trimming and full lower-case helpers go through QString and
 * back, while the ASCII, counting and hexadecimal ones read the bytes directly. The lower-case
 * helper for Unicode hands pure ASCII text to its ASCII sibling, and the month helper for stored
 * text parses the date and leaves the arithmetic to the QDate overload.
 */
#include "datos/database_comun.h"

#include <QString>

#include <algorithm>

namespace velmora {

std::string _sin_acentos(std::string_view texto)
{
    // Decomposition splits ñ into n and a combining tilde, which lets the loop drop the mark and
    // keep the letter.
    const QString nfd = QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()))
                            .normalized(QString::NormalizationForm_D);
    QString salida;
    salida.reserve(nfd.size());
    for (char32_t cp : nfd.toUcs4()) {
        if (QChar::category(cp) == QChar::Mark_NonSpacing) {
            continue;
        }
        // A code point above U+FFFF needs two UTF-16 units; one char16_t would cut it short.
        if (QChar::requiresSurrogates(cp)) {
            salida.append(QChar(QChar::highSurrogate(cp)));
            salida.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            salida.append(QChar(static_cast<char16_t>(cp)));
        }
    }
    return salida.toStdString();
}

QDate _mas_meses(const QDate& fecha, int meses)
{
    // Qt keeps the calendar day and clamps it to the month's end (31 January + 1 = 28 or 29 February).
    return fecha.addMonths(meses);
}

std::string _mas_meses(const std::string& fecha, int meses)
{
    if (fecha.size() < 10) {
        return fecha;
    }
    QDate d = QDate::fromString(QString::fromStdString(fecha.substr(0, 10)), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) {
        return fecha;
    }
    // Whatever follows the tenth character is put back: "2024-01-31 18:30:00" plus 1 gives
    // "2024-02-29 18:30:00".
    return _mas_meses(d, meses).toString(QStringLiteral("yyyy-MM-dd")).toStdString() + fecha.substr(10);
}

std::string recortar(std::string_view texto)
{
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())).trimmed().toStdString();
}

std::string minusculas_ascii(std::string_view texto)
{
    std::string s(texto);
    for (char& ch : s) {
        if (ch >= 'A' && ch <= 'Z') {
            ch = static_cast<char>(ch - 'A' + 'a');
        }
    }
    return s;
}

std::string minusculas_unicode(std::string_view texto)
{
    // Most texts are plain ASCII: fold those by hand, sparing long lists a QString each.
    if (std::all_of(texto.begin(), texto.end(),
                    [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
        return minusculas_ascii(texto);
    }
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())).toLower().toStdString();
}

std::size_t largo_en_caracteres(std::string_view texto)
{
    std::size_t n = 0;
    for (unsigned char ch : texto) {
        // UTF-8 continuation bytes look like 10xxxxxx, so skipping them counts each character at
        // its first byte: ñ is C3 B1 and counts as one.
        if ((ch & 0xC0) != 0x80) {
            ++n;
        }
    }
    return n;
}

int valor_hex(char ch)
{
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    return -1;
}

} // namespace velmora
