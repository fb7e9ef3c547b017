#pragma once
// The receipt settings (config `ticket_config`) and the known printers' record.
// Plain values: any thread may use them.
#include "datos/fila.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <vector>

namespace velmora {

// What the settings may hold before a drawer would make an absurd or huge image; a stored
// value outside these gives that member's default.
inline constexpr int ANCHO_PAPEL_MINIMO_PX = 100;
inline constexpr int ANCHO_PAPEL_MAXIMO_PX = 4000;
inline constexpr double FUENTE_TAMANO_MINIMO = 4;
inline constexpr double FUENTE_TAMANO_MAXIMO = 200;
// The drawers hold the scale between 50 and 200 themselves; this only keeps the number sane.
inline constexpr int ESCALA_CONTENIDO_MINIMA = 1;
inline constexpr int ESCALA_CONTENIDO_MAXIMA = 1000;

// How the receipt, the table bill and the kitchen papers are drawn. Stored whole as one JSON
// object; members other than the seven known ones travel unchanged in `otros`.
struct ConfigTicket
{
    std::string fuente_familia = "Courier New";
    double fuente_tamano = 20; // pixels
    bool mostrar_logo = true;
    bool negrita = false;
    // Fixed business lines: objects {texto, posicion} (older ones {etiqueta, valor, posicion}).
    nlohmann::ordered_json campos_extra = nlohmann::ordered_json::array();
    int ancho_papel_px = 576;
    int escala_contenido = 100; // percent
    nlohmann::ordered_json otros = nlohmann::ordered_json::object();

    // The defaults with each well-typed, in-range member of `j` laid over them; anything
    // that is not an object gives the defaults. Never throws.
    static ConfigTicket desde_json(const nlohmann::ordered_json& j);
    // The seven keys in their order, then the other members.
    nlohmann::ordered_json a_json() const;

    bool operator==(const ConfigTicket&) const = default;
};

// The defaults, in the order of their keys.
inline const ConfigTicket TICKET_CONFIG_DEFAULT{};

// A known printer: `id`, `alias`, `nombre_sistema` (what printing uses), `predeterminada`.
using FilaImpresora = Fila;

inline constexpr char CLAVE_TICKET_CONFIG[] = "ticket_config";
inline constexpr char CLAVE_NOTAS_PERSONALIZADAS[] = "notas_personalizadas";

} // namespace velmora
