#pragma once
// The texts of the "Ver" menu's pages: the tip and guideline cards and the about-us content.
// Constants only; any thread may read them.
#include <array>

namespace velmora::contenido_ver {

// One card: a one-line title, one of the 13 icon keys of the card drawer, one paragraph.
struct Tarjeta
{
    const char* titulo;
    const char* icono;
    const char* texto;
};

struct ContenidoNosotros
{
    const char* marca; // drawn as the wordmark, two colours from its first hyphen
    const char* subtitulo_marca;
    std::array<const char*, 2> parrafos;
    const char* mision_titulo;
    const char* mision_texto;
    const char* cierre;
};

extern const std::array<Tarjeta, 42> CONSEJOS_SISTEMA;
extern const std::array<Tarjeta, 6> LINEAMIENTOS_SISTEMA;
extern const ContenidoNosotros NOSOTROS;

} // namespace velmora::contenido_ver
