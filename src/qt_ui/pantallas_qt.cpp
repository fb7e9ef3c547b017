#include "qt_ui/pantallas_qt.h"

// Each screen's header, one per line, in rail order.
#include "qt_ui/caja_ventas_qt.h"
#include "qt_ui/historial_qt.h"
#include "qt_ui/inventario_qt.h"

namespace velmora::pantallas_qt {

const std::vector<Registro>& registro()
{
    // One line per screen, in rail order (see pantallas_qt.h for the form of a line).
    static const std::vector<Registro> tabla = {
        {"ventas", [](const Contexto& c) -> Pantalla* { return new TabVentas(c.db, c.empleado_getter, c.oscuro); }},
        {"inventario",
         [](const Contexto& c) -> Pantalla* {
             return new TabInventario(c.db, c.empleado_getter, c.oscuro, c.puede("agregar_producto"),
                                      c.puede("editar_precios"), c.puede("eliminar_producto"), c.al_cambiar_catalogo);
         }},
        {"tickets", [](const Contexto& c) -> Pantalla* { return new TabHistorial(c.db, c.empleado_getter, c.oscuro); }},
        {"auditoria", [](const Contexto& c) -> Pantalla* { return new TabAuditoria(c.db, c.empleado_getter, c.oscuro); }},
    };
    return tabla;
}

static Complementos complementos_del_programa()
{
    Complementos c;
    // One line per piece that has landed, e.g. c.armar_menu = &armar_menu;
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

ComplementosDePrueba::~ComplementosDePrueba()
{
    complementos_de_prueba() = m_anterior;
}

} // namespace velmora::pantallas_qt
