#include "comun/nombre_de_caso.h"

#include <QChar>

namespace velmora::pruebas {

std::string nombre_de_caso(std::size_t indice, std::string_view texto)
{
    std::string r = std::to_string(indice);
    // Decomposing separates a letter from its accent, which then drops out with the rest.
    const QString letras = QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()))
                               .normalized(QString::NormalizationForm_KD);
    bool hueco = true;
    int puestos = 0;
    for (const QChar c : letras) {
        if (puestos >= 48) {
            break;
        }
        if (c.unicode() < 128 && c.isLetterOrNumber()) {
            if (hueco) {
                r += '_';
            }
            r += static_cast<char>(c.unicode());
            hueco = false;
            ++puestos;
        } else if (!c.isMark()) {
            hueco = true;
        }
    }
    // A name of digits alone would read as a bare case number.
    return puestos ? r : r + "_vacio";
}

} // namespace velmora::pruebas
