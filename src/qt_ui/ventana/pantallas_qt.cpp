/*
 * Maps a rail ident to the function that builds its screen, and gathers the functions that fill
 * the window's menu bar, update slot, notices, shift question and tablet service. A screen lookup
 * tries an installed test table first, then the fixed one, and returns a pointer into the table
 * that matched. The other pieces are handed over as a copy of one whole set, the test set or the
 * program's, never a mix. Both overrides sit in function-local statics that scoped objects set and
 * restore, so nested overrides must be destroyed in the reverse order of their creation.
 */
#include "qt_ui/ventana/pantallas_qt.h"

// The window's pluggable pieces.
#include "qt_ui/ventana/actualizacion_qt.h"
#include "qt_ui/ventana/configuracion_qt.h"

// Each screen's header, in rail order.

#include "qt_ui/caja/caja_ventas_qt.h"
#include "qt_ui/piso/estaciones_qt.h"
#include "qt_ui/piso/meseros_qt.h"
#include "qt_ui/piso/para_llevar_qt.h"

#include "qt_ui/oficina/inventario_qt.h"

#include "qt_ui/oficina/personas_qt.h"

#include "qt_ui/oficina/compras_qt.h"

#include "qt_ui/oficina/movimientos_qt.h"

#include "qt_ui/piso/mesas_qt.h"

#include "qt_ui/caja/servicios_qt.h"

#include "qt_ui/caja/promociones_qt.h"

#include "qt_ui/caja/factura_qt.h"
#include "qt_ui/oficina/historial_qt.h"

#include "qt_ui/oficina/reportes_qt.h"

#include "qt_ui/piso/tablets_qt.h"

// menu bar, notices, update button, tablet service
#include "qt_ui/ventana/app_qt.h"
#include "qt_ui/ventana/avisos_qt.h"

namespace velmora::pantallas_qt {

namespace {

// The register opens the floor's take-away list, charged at the register, through the window.
Pantalla* nueva_caja(const Contexto& c)
{
    auto* caja = new TabVentas(c.db, c.empleado_getter, c.oscuro);
    // The dialog lives on the stack and exec() blocks until it closes, so the callbacks that hold
    // `v` by reference end with this call. Each opening builds a new list.
    caja->fijar_lista_para_llevar([](TabVentas& v) {
        DialogoParaLlevar lista(
            &v, v.db(), [&v] { return v.empleado(); }, [&v] { v.contar_cobros(); },
            [&v](std::int64_t id, std::optional<std::int64_t> cuenta) {
                return v._cobrar_pedido_aqui(id, cuenta);
            });
        lista.exec();
    });
    return caja;
}

} // namespace

const std::vector<Registro>& registro()
{
    // One line per screen, in rail order (see pantallas_qt.h for its form).
    // clang-format off
    static const std::vector<Registro> tabla = {
        {"ventas", &nueva_caja},

        {"inventario",
         [](const Contexto& c) -> Pantalla* {
             // Three bools in a row: add, edit prices, delete. Swapping two still compiles and
             // gives the employee the wrong right. They are worked out once, when the screen is
             // built.
             return new TabInventario(c.db, c.empleado_getter, c.oscuro, c.puede("agregar_producto"),
                                      c.puede("editar_precios"), c.puede("eliminar_producto"), c.al_cambiar_catalogo);
         }},

        {"proveedores", [](const Contexto& c) -> Pantalla* {
             return new TabProveedores(c.db, c.empleado_getter, c.oscuro, c.al_cambiar_catalogo);
         }},

        {"compras", [](const Contexto& c) -> Pantalla* { return new TabCompras(c.db, c.empleado_getter, c.oscuro, c.al_cambiar_catalogo); }},

        {"meseros", [](const Contexto& c) -> Pantalla* { return new TabMeseros(c.db, c.empleado_getter, c.oscuro); }},

        {"clientes", [](const Contexto& c) -> Pantalla* {
             return new TabClientes(c.db, c.empleado_getter, c.oscuro, c.puede("eliminar_clientes"));
         }},

        {"empleados", [](const Contexto& c) -> Pantalla* {
             return new TabEmpleados(c.db, c.empleado_getter, c.oscuro);
         }},

        {"movimientos", [](const Contexto& c) -> Pantalla* {
             return new TabMovimientos(c.db, c.empleado_getter, c.oscuro, c.al_cambiar_catalogo);
         }},

        {"mesas", [](const Contexto& c) -> Pantalla* {
             return new TabMesas(c.db, c.empleado_getter, true, c.oscuro, c.on_cobrar);
         }},

        {"estaciones",
         [](const Contexto& c) -> Pantalla* { return new TabEstaciones(c.db, c.empleado_getter, c.oscuro); }},

        {"servicios", [](const Contexto& c) -> Pantalla* {
             return new TabServicios(c.db, c.empleado_getter, c.oscuro);
         }},

        {"promociones", [](const Contexto& c) -> Pantalla* {
             return new TabPromociones(c.db, c.empleado_getter, c.oscuro, c.puede("gestionar_promociones"),
                                       c.actualizar_contadores);
         }},

        {"tickets", [](const Contexto& c) -> Pantalla* {
             auto* t = new TabHistorial(c.db, c.empleado_getter, c.oscuro);
             // The history screen gets the invoice dialog as a callback, so the link between the
             // two is made here. The lambda owns its copy of the getter and can move it into the
             // dialog.
             t->fijar_abridor_de_factura([](QWidget* padre, Database& db, std::int64_t venta_id,
                                            Pantalla::EmpleadoGetter empleado_getter) {
                 DialogoGenerarFactura d(padre, db, venta_id, std::move(empleado_getter));
                 d.exec();
             });
             return t;
         }},

        {"reportes", [](const Contexto& c) -> Pantalla* { return new TabReportes(c.db, c.empleado_getter, c.oscuro); }},

        {"auditoria", [](const Contexto& c) -> Pantalla* { return new TabAuditoria(c.db, c.empleado_getter, c.oscuro); }},

        {"tablets", [](const Contexto& c) -> Pantalla* { return new TabTablets(c.db, c.empleado_getter, c.oscuro); }},
    };
    // clang-format on
    return tabla;
}

static Complementos complementos_del_programa()
{
    Complementos c;
    // The window's pieces from the other rooms (menu bar, update, notices, tablet service), wired
    // here so the window itself includes none of them.

    c.armar_menu = &configuracion_qt::armar_menu_de;

    c.poner_actualizacion = &actualizacion_qt::poner_en_la_barra;

    c.abrir_alertas = [](VentanaPrincipal& v) {
        std::vector<QDateTime> en_espera;
        // The cast gives null when the register is missing or is another kind of screen, such as
        // one from a test table. The notices then open with no held sales.
        if (auto* caja = dynamic_cast<TabVentas*>(v.caja())) {
            for (const auto& venta : caja->carrito().ventas_en_espera()) {
                en_espera.push_back(venta.hora);
            }
        }
        DialogoAlertas d(&v, v.db(), en_espera);
        d.exec();
    };
    c.abrir_notas = [](VentanaPrincipal& v) {
        DialogoNotas d(&v, v.db());
        d.exec();
    };
    c.abrir_promociones = [](VentanaPrincipal& v) {
        DialogoPromociones d(&v, v.db());
        d.exec();
    };
    // Turns the dialog's text answer into the enum. Mind the near names: "corte" switches user and
    // cuts, "solo_corte" only cuts. Anything else, an empty answer included, falls through to
    // cancelar, so an unknown text changes nothing.
    c.elegir_turno_abierto = [](VentanaPrincipal& v) {
        DialogoTurnoAbierto d(&v);
        d.exec();
        if (d.eleccion() == QLatin1String("corte")) {
            return EleccionTurno::cambiar_y_cortar;
        }
        if (d.eleccion() == QLatin1String("solo_corte")) {
            return EleccionTurno::solo_cortar;
        }
        if (d.eleccion() == QLatin1String("cambiar")) {
            return EleccionTurno::solo_cambiar;
        }
        return EleccionTurno::cancelar;
    };

    c.servicio_de_tablets = &tablets_qt::servicio_de_tablets;

    return c;
}

// ---- below: the lookups and the test seams; nothing to add here ----

namespace {

// The table is borrowed from the living PantallasDePrueba. A null pointer means no test table, and
// the flag is then not read.
struct Prueba
{
    const std::vector<Registro>* tabla = nullptr;
    bool sobre_el_registro = false;
};

// A local static is built on first use, so it does not depend on the initialisation order of other
// files.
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

// Linear search where the first match wins, so a repeated ident hides the later entry. The result
// points into `tabla` and stays valid only while that vector lives unchanged.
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

// The administrator is answered first because their `permisos` is empty and would refuse
// everything. For the others a right that is absent from the map counts as false, the same as one
// stored as false.
bool Contexto::puede(std::string_view permiso) const
{
    if (es_admin) {
        return true;
    }
    const auto it = permisos.find(permiso);
    return it != permisos.end() && it->second;
}

// With a test table holding only "mesas", asking for "ventas" gives null when the table replaces
// the registry, and the shipped factory when it is laid over it. "mesas" gives the test factory in
// both cases.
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
    // Points at the member, not at the parameter, which has been moved from and dies with the
    // constructor. The initialisers have already saved the previous state.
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
    // An installed set counts even if all its members are empty: the optional holds a value, so
    // nothing is filled in from the program's set.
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

// Puts back the earlier set, or the empty optional that lets complementos() use the program's
// pieces again.
ComplementosDePrueba::~ComplementosDePrueba() { complementos_de_prueba() = m_anterior; }

} // namespace velmora::pantallas_qt
