#pragma once
// SAT catalogues offered in the forms (business data, invoicing). Constants only: no widget,
// no library, any thread.
#include <array>
#include <string_view>
#include <utility>

namespace velmora::cfdi {

// Tax regimes as (code, name), in the order offered.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 9> REGIMENES_FISCALES{{
    {"601", "General de Ley Personas Morales"},
    {"603", "Personas Morales con Fines no Lucrativos"},
    {"606", "Arrendamiento"},
    {"608", "Demás ingresos"},
    {"612", "Personas Físicas con Actividades Empresariales y Profesionales"},
    {"616", "Sin obligaciones fiscales"},
    {"621", "Incorporación Fiscal"},
    {"625", "Régimen de las Actividades Empresariales con ingresos a través de Plataformas Tecnológicas"},
    {"626", "Régimen Simplificado de Confianza (RESICO)"},
}};

} // namespace velmora::cfdi
