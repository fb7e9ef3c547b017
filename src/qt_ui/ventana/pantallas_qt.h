#pragma once
// The screen registry of the main window: one explicit table, rail ident -> factory, in
// pantallas_qt.cpp, plus the other pieces of the window that live in their own modules (the
// menu bar, the top-bar notices, the update button, the tablet service), named in the same
// file. No self-registering statics: the linker drops an unreferenced object of a static
// library, so everything the window uses is named in that one file.
//
// A screen is ONE line of the table in pantallas_qt.cpp, with its #include at the top:
//
//     {"clientes", [](const Contexto& c) -> Pantalla* { return new TabClientes(c.db, c.empleado_getter,
//     c.oscuro, c.puede("eliminar_clientes")); }},
//
// The factory gets the store, the signed-in employee's login getter, the theme, the
// employee's rights (`puede`: true for an administrator, else the permission flag) and the
// window's callbacks; it returns a new screen with no parent (the window takes it). Who may
// see a screen is the window's business (its GRUPOS); a factory never checks it. The register
// registers as "ventas" and also implements CajaRegistradora (caja_qt.h).
//
// Interface thread only.
#include "datos/personas.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/kit/servicio_tablets_qt.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QHBoxLayout;
class QMenuBar;

namespace velmora {

class Database;
class VentanaPrincipal;

namespace pantallas_qt {

// What the window hands every factory.
struct Contexto
{
    Database& db;
    Pantalla::EmpleadoGetter empleado_getter;
    bool oscuro = false;
    bool es_admin = false;
    // As get_permisos_empleado read them; empty for an administrator (never read).
    PermisosEmpleado permisos;

    // The window's callbacks.
    // on_cobrar of the tables screen: hands an account to the register (false: it refused).
    std::function<bool(std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num)> on_cobrar;
    // on_cambio of the catalogue screens: the register searches again.
    std::function<void()> al_cambiar_catalogo;
    // on_cambio of the promotions screen: one count of the top bar.
    std::function<void()> actualizar_contadores;

    // True for an administrator; otherwise the employee's permission flag of that name.
    bool puede(std::string_view permiso) const;
};

// Builds a new screen without parent; the window owns it from then on (and has it built
// inside its page's frame through CunaDePantalla).
using Fabrica = std::function<Pantalla*(const Contexto&)>;

struct Registro
{
    std::string ident;
    Fabrica fabrica;
};

// The shipped table: real screens only.
const std::vector<Registro>& registro();

// The factory of an ident (the test table first while one is installed), or none.
const Fabrica* fabrica_de(std::string_view ident);

// For tests: while alive, these screens are registered, replacing the shipped table (or
// added over it when `sobre_el_registro` is true).
class PantallasDePrueba
{
  public:
    explicit PantallasDePrueba(std::vector<Registro> pantallas, bool sobre_el_registro = false);
    ~PantallasDePrueba();
    PantallasDePrueba(const PantallasDePrueba&) = delete;
    PantallasDePrueba& operator=(const PantallasDePrueba&) = delete;

  private:
    const std::vector<Registro>* m_anterior;
    bool m_anterior_sobre;
    std::vector<Registro> m_pantallas;
};

// The open-shift choice of a user switch.
enum class EleccionTurno {
    cancelar,
    cambiar_y_cortar,
    solo_cortar,
    solo_cambiar,
};

// The pieces of the main window that other modules provide. An empty member (a test's window
// built without it) leaves its place empty (a top-bar button without its dialog is disabled),
// never faked.
struct Complementos
{
    // Fills the window's menu bar (the window gives its own, empty).
    std::function<void(VentanaPrincipal&, QMenuBar*)> armar_menu;
    // Places the update button and its checker in the top bar's slot; the window owns them.
    // The checker's start and stop are handed back with VentanaPrincipal::fijar_buscador.
    std::function<void(VentanaPrincipal&, QHBoxLayout* hueco)> poner_actualizacion;
    // The top-bar notices (the window stops the blink first and counts again after notes).
    std::function<void(VentanaPrincipal&)> abrir_alertas;
    std::function<void(VentanaPrincipal&)> abrir_notas;
    std::function<void(VentanaPrincipal&)> abrir_promociones;
    // The four-way choice when the user changes with a shift open.
    std::function<EleccionTurno(VentanaPrincipal&)> elegir_turno_abierto;
    // The process's one tablet service, or none.
    std::function<ServicioDeTablets*()> servicio_de_tablets;
};

// The pieces the window uses: the test ones while installed, else those named in
// pantallas_qt.cpp.
Complementos complementos();

// For tests: while alive, these pieces replace the shipped ones.
class ComplementosDePrueba
{
  public:
    explicit ComplementosDePrueba(Complementos c);
    ~ComplementosDePrueba();
    ComplementosDePrueba(const ComplementosDePrueba&) = delete;
    ComplementosDePrueba& operator=(const ComplementosDePrueba&) = delete;

  private:
    std::optional<Complementos> m_anterior;
};

} // namespace pantallas_qt

} // namespace velmora
