#pragma once
// SAT catalogues offered in the forms (business data, clients, invoicing), as (key, name)
// pairs in the order offered ("%s - %s"); the key is what is stored. Constants only: no
// widget, no library, any thread.
#include <array>
#include <string_view>
#include <utility>

namespace velmora::cfdi {

using ClaveYNombre = std::pair<std::string_view, std::string_view>;

// Tax regimes.
inline constexpr std::array<ClaveYNombre, 9> REGIMENES_FISCALES{{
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

// Uses of the invoice.
inline constexpr std::array<ClaveYNombre, 4> USOS_CFDI{{
    {"G03", "Gastos en general"},
    {"G01", "Adquisición de mercancías"},
    {"S01", "Sin efectos fiscales"},
    {"CP01", "Pagos"},
}};

} // namespace velmora::cfdi
