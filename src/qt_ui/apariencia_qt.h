#pragma once
// The appearance options (table headers, zebra, font) and the lookups that turn a stored
// choice into colours and a family. Interface thread only (the "azul" header reads PRIMARIO).
#include <QString>

#include <utility>
#include <vector>

namespace velmora::apariencia_qt {

struct OpcionEncabezado
{
    const char* clave;
    const char* nombre;
    const char* fondo; // nullptr: the system colour current at the call
    const char* texto;
};

struct OpcionColor
{
    const char* clave;
    const char* nombre;
    const char* valor;
};

extern const std::vector<OpcionEncabezado> COLORES_ENCABEZADO;
extern const std::vector<OpcionColor> ESTILOS_ZEBRA;
extern const std::vector<OpcionColor> FUENTES;
inline constexpr char COLOR_CAJA_DE_FABRICA[] = "#ffb74d";

// (fill, text colour); an unknown key gives the factory pair.
std::pair<QString, QString> color_encabezado(const QString& clave);
QString color_zebra(const QString& clave);
QString familia_de(const QString& clave);

} // namespace velmora::apariencia_qt
