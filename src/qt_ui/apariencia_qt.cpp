/*
 * Holds the fixed tables of header colours, row stripes and fonts, and turns a stored key into the
 * value to paint with. Each lookup walks its table in order and falls back to a built-in default
 * when the key is not there, so an outdated or empty setting still gives something usable.
 */
#include "qt_ui/apariencia_qt.h"

#include "qt_ui/estilos_qt.h"

namespace velmora::apariencia_qt {

// The null fill of "azul" is not a gap: color_encabezado replaces it with the current PRIMARIO.
const std::vector<OpcionEncabezado> COLORES_ENCABEZADO = {
    {"gris", "Gris azulado", "#e3e7ef", "#222222"},   {"azul", "Azul institucional", nullptr, "white"},
    {"marino", "Marino oscuro", "#2c3e50", "white"},  {"verde", "Verde bosque", "#2e7d32", "white"},
    {"carbon", "Gris carbón", "#37474f", "white"},    {"rosa", "Rosa pastel", "#f8d7e3", "#4a2733"},
    {"morado", "Morado", "#6a1b9a", "white"},         {"violeta", "Violeta", "#7e57c2", "white"},
};

const std::vector<OpcionColor> ESTILOS_ZEBRA = {
    {"gris", "Gris claro", "#f2f4f8"},          {"azul", "Azul pálido", "#eaf1fb"},
    {"verde", "Verde pálido", "#eafaf0"},       {"amarillo", "Amarillo pálido", "#fff8e1"},
    {"rosa", "Rosa pálido", "#fdeef3"},         {"violeta", "Violeta pálido", "#f3eefb"},
    {"plano", "Sin zebra (plano)", "#ffffff"},
};

const std::vector<OpcionColor> FUENTES = {
    {"segoe", "Segoe UI (predeterminada)", "Segoe UI"},
    {"calibri", "Calibri", "Calibri"},
    {"arial", "Arial", "Arial"},
    {"verdana", "Verdana", "Verdana"},
    {"tahoma", "Tahoma", "Tahoma"},
    {"trebuchet", "Trebuchet MS", "Trebuchet MS"},
    {"century_gothic", "Century Gothic", "Century Gothic"},
    {"corbel", "Corbel", "Corbel"},
    {"georgia", "Georgia (con serifa)", "Georgia"},
    {"consolas", "Consolas (monoespaciada)", "Consolas"},
};

namespace {

// The result points into the table itself, or is nullptr for an unknown key. Keys are compared as
// Latin-1, so they should stay plain ASCII.
const OpcionColor* buscar(const std::vector<OpcionColor>& opciones, const QString& clave)
{
    for (const auto& o : opciones) {
        if (clave == QLatin1String(o.clave)) {
            return &o;
        }
    }
    return nullptr;
}

} // namespace

std::pair<QString, QString> color_encabezado(const QString& clave)
{
    for (const auto& o : COLORES_ENCABEZADO) {
        if (clave == QLatin1String(o.clave)) {
            return {o.fondo ? QString::fromUtf8(o.fondo) : estilos_qt::PRIMARIO, QString::fromUtf8(o.texto)};
        }
    }
    // Repeats the "gris" entry; whoever changes one must change the other. The stripe and font
    // fallbacks below likewise repeat the first row of their tables.
    return {QStringLiteral("#e3e7ef"), QStringLiteral("#222222")};
}

QString color_zebra(const QString& clave)
{
    const auto* o = buscar(ESTILOS_ZEBRA, clave);
    return o ? QString::fromUtf8(o->valor) : QStringLiteral("#f2f4f8");
}

QString familia_de(const QString& clave)
{
    const auto* o = buscar(FUENTES, clave);
    return o ? QString::fromUtf8(o->valor) : QStringLiteral("Segoe UI");
}

} // namespace velmora::apariencia_qt
