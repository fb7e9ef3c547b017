#include "qt_ui/pantallas_qt.h"

// The window's pluggable pieces.
#include "qt_ui/actualizacion_qt.h"
#include "qt_ui/configuracion_qt.h"

// Each screen's header, one slot per screen in rail order: replace the slot's comment with the
// #include (slots stay apart so branches that fill different ones merge cleanly).

#include "qt_ui/caja_ventas_qt.h"

// inventario

// proveedores

#include "qt_ui/compras_qt.h"

// meseros

// clientes

// empleados

// movimientos

#include "qt_ui/mesas_qt.h"

// estaciones

// servicios

// promociones

// tickets

// reportes

// auditoria

// tablets

// menu bar, notices, update button, tablet service

namespace velmora::pantallas_qt {

const std::vector<Registro>& registro()
{
    // One slot per screen, in rail order: replace the slot's comment with the screen's line
    // (see pantallas_qt.h for its form).
    // clang-format off
    static const std::vector<Registro> tabla = {
        {"ventas", [](const Contexto& c) -> Pantalla* { return new TabVentas(c.db, c.empleado_getter, c.oscuro); }},

        // inventario

        // proveedores

        {"compras", [](const Contexto& c) -> Pantalla* { return new TabCompras(c.db, c.empleado_getter, c.oscuro, c.al_cambiar_catalogo); }},

        // meseros

        // clientes

        // empleados

        // movimientos

        {"mesas", [](const Contexto& c) -> Pantalla* {
             return new TabMesas(c.db, c.empleado_getter, true, c.oscuro, c.on_cobrar);
         }},

        // estaciones

        // servicios

        // promociones

        // tickets

        // reportes

        // auditoria

        // tablets
    };
    // clang-format on
    return tabla;
}

static Complementos complementos_del_programa()
{
    Complementos c;
    // One slot per piece: replace its comment with the assignment, e.g. c.armar_menu = &armar_menu;

    c.armar_menu = &configuracion_qt::armar_menu_de;

    c.poner_actualizacion = &actualizacion_qt::poner_en_la_barra;

    // abrir_alertas, abrir_notas, abrir_promociones, elegir_turno_abierto

    // servicio_de_tablets

    return c;
}

// ---- below: the lookups and the test seams; nothing to add here ----

namespace {

struct Prueba
{
    const std::vector<Registro>* tabla = nullptr;
    bool sobre_el_registro = false;
};

Prueba& prueba()
{
    static Prueba p;
    return p;
}

std::optional<Complementos>& complementos_de_prueba()
{
    static std::optional<Complementos> c;
    return c;
}

const Fabrica* buscar_en(const std::vector<Registro>& tabla, std::string_view ident)
{
    for (const auto& r : tabla) {
        if (r.ident == ident) {
            return &r.fabrica;
        }
    }
    return nullptr;
}

} // namespace

bool Contexto::puede(std::string_view permiso) const
{
    if (es_admin) {
        return true;
    }
    const auto it = permisos.find(permiso);
    return it != permisos.end() && it->second;
}

const Fabrica* fabrica_de(std::string_view ident)
{
    const auto& p = prueba();
    if (p.tabla) {
        if (const Fabrica* f = buscar_en(*p.tabla, ident)) {
            return f;
        }
        if (!p.sobre_el_registro) {
            return nullptr;
        }
    }
    return buscar_en(registro(), ident);
}

PantallasDePrueba::PantallasDePrueba(std::vector<Registro> pantallas, bool sobre_el_registro)
    : m_anterior(prueba().tabla)
    , m_anterior_sobre(prueba().sobre_el_registro)
    , m_pantallas(std::move(pantallas))
{
    prueba().tabla = &m_pantallas;
    prueba().sobre_el_registro = sobre_el_registro;
}

PantallasDePrueba::~PantallasDePrueba()
{
    prueba().tabla = m_anterior;
    prueba().sobre_el_registro = m_anterior_sobre;
}

Complementos complementos()
{
    if (complementos_de_prueba()) {
        return *complementos_de_prueba();
    }
    return complementos_del_programa();
}

ComplementosDePrueba::ComplementosDePrueba(Complementos c)
    : m_anterior(complementos_de_prueba())
{
    complementos_de_prueba() = std::move(c);
}

ComplementosDePrueba::~ComplementosDePrueba() { complementos_de_prueba() = m_anterior; }

} // namespace velmora::pantallas_qt
