/*
 * Opens a real main window over test screens that only log what is done to them, so a test can
 * check the window's wiring. A test first calls registrar, which installs a table of factories,
 * and then abrir, whose window builds its screens through that table. The factories write to the
 * fixture's members: build and refresh counts, a permission sample, the register pointer and the
 * callbacks the window passed in. Tests then act on the window and read those members back.
 */
#pragma once
// A main window over test screens: every rail ident can be registered, the register as a
// recording CajaRegistradora, and two employees (an administrator and a cashier).
#include "qt_ui/ventana/app_qt.h"

#include "datos/database.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include "comun/datos_test.h"

#include <QLabel>
#include <QPushButton>

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace velmora::pruebas {

// Counts how many of each screen were built and refreshed.
struct Registro
{
    std::map<std::string, int> construidas;
    std::map<std::string, int> refrescos;
    std::set<std::string> fallan; // these throw from refrescar
};

// Holds the Registro by reference, so the fixture's record must outlive the screens that write to
// it.
class PantallaDePrueba : public Pantalla
{
  public:
    PantallaDePrueba(const pantallas_qt::Contexto& c, std::string ident, Registro& r)
        : Pantalla(c.db, c.empleado_getter, c.oscuro)
        , m_ident(std::move(ident))
        , m_registro(r)
    {
        ++m_registro.construidas[m_ident];
    }
    void refrescar() override
    {
        // Counted before the throw, so a refresh that fails still shows up in the record.
        ++m_registro.refrescos[m_ident];
        if (m_registro.fallan.count(m_ident)) {
            throw std::runtime_error("no se pudo leer");
        }
    }

  private:
    std::string m_ident;
    Registro& m_registro;
};

class CajaDePrueba : public PantallaDePrueba, public CajaRegistradora
{
  public:
    using PantallaDePrueba::PantallaDePrueba;
    std::size_t ventas_en_espera() const override { return en_espera; }
    void _ver_en_espera() override { ++vistas_en_espera; }
    void _turno() override { ++turnos; }
    void _cerrar_turno() override { ++cortes; }
    bool cargar_comanda(std::int64_t comanda, std::optional<std::int64_t> cuenta) override
    {
        // Stored before answering, so a bill refused with acepta = false is recorded too.
        cargada = {comanda, cuenta};
        return acepta;
    }
    void cobrar_ahora() override { ++cobros; }
    void _buscar() override { ++busquedas; }

    std::size_t en_espera = 0;
    int vistas_en_espera = 0, turnos = 0, cortes = 0, cobros = 0, busquedas = 0;
    bool acepta = true;
    std::optional<std::pair<std::int64_t, std::optional<std::int64_t>>> cargada;
};

const std::vector<std::string> TODAS = {
    "ventas", "inventario", "proveedores", "compras",     "meseros", "clientes", "empleados", "movimientos",
    "mesas",  "estaciones", "servicios",   "promociones", "tickets", "reportes", "auditoria", "tablets"};

class Ventana : public DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        m_admin = db().crear_empleado("admin", "secreta1", "Ana María López", true);
        m_cajero = db().crear_empleado("luis", "secreta2", "Luis Pérez Soto", false);
    }
    void TearDown() override
    {
        // The window goes first, while the factory table and the database it was built on still
        // exist; the base class tears down last.
        m_ventana.reset();
        m_pantallas.reset();
        DatosTest::TearDown();
    }

    void registrar(const std::vector<std::string>& idents)
    {
        std::vector<pantallas_qt::Registro> tabla;
        for (const auto& ident : idents) {
            tabla.push_back({ident, [this, ident](const pantallas_qt::Contexto& c) -> Pantalla* {
                                 // emplace keeps the first answer for an ident, so opening a
                                 // second window does not overwrite the permission sampled by the
                                 // first.
                                 m_contextos.emplace(ident, c.puede("eliminar_clientes"));
                                 if (ident == "ventas") {
                                     auto* caja = new CajaDePrueba(c, ident, m_registro);
                                     m_caja = caja;
                                     m_on_cobrar = c.on_cobrar;
                                     m_al_cambiar = c.al_cambiar_catalogo;
                                     return caja;
                                 }
                                 return new PantallaDePrueba(c, ident, m_registro);
                             }});
        }
        m_pantallas = std::make_unique<pantallas_qt::PantallasDePrueba>(std::move(tabla));
    }

    // The new window is fully built before the assignment destroys the old one, so a reference
    // from an earlier call dangles afterwards. The employee must exist, because the lookup result
    // is dereferenced unchecked.
    VentanaPrincipal& abrir(std::int64_t empleado_id)
    {
        m_ventana = std::make_unique<VentanaPrincipal>(db(), *db().obtener_empleado(empleado_id));
        return *m_ventana;
    }

    QStringList rail(VentanaPrincipal& v)
    {
        QStringList r;
        for (auto* w : v.rail()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (auto* b = qobject_cast<QPushButton*>(w); b && b != v.boton_plegar()) {
                // Buttons appear as their plain text and group titles in brackets, so one list
                // shows both order and grouping. isHidden also works on a window that was never
                // shown, where isVisible would be false throughout.
                r << b->text();
            } else if (auto* l = qobject_cast<QLabel*>(w); l && !l->isHidden()) {
                r << "[" + l->text() + "]";
            }
        }
        return r;
    }

    std::int64_t pendiente_en_cocina()
    {
        // Static, so the numbering continues across tests in the same run and product names do not
        // repeat.
        static int n = 0;
        SQLite::Statement st(db().conn(),
                             "INSERT INTO productos (nombre, precio_venta, precio_costo, area_id, activo) "
                             "VALUES (?, 50, 0, (SELECT id FROM areas WHERE nombre = 'Cocina'), 1)");
        st.bind(1, "Plato " + std::to_string(++n));
        st.exec();
        // Read at once, because opening the order below may insert rows and change the
        // connection's last row id.
        const auto producto = db().conn().getLastInsertRowid();
        if (!m_comanda) {
            m_comanda = db().abrir_pedido_para_llevar(std::string("Ana"), std::string("Luis")).entero("id");
        }
        return db().agregar_linea(m_comanda, producto, 1);
    }

    Registro m_registro;
    std::map<std::string, bool> m_contextos;
    // Not owned, and null unless "ventas" was registered and a window opened.
    CajaDePrueba* m_caja = nullptr;
    std::function<bool(std::int64_t, std::optional<std::int64_t>)> m_on_cobrar;
    std::function<void()> m_al_cambiar;
    std::unique_ptr<pantallas_qt::PantallasDePrueba> m_pantallas;
    std::unique_ptr<VentanaPrincipal> m_ventana;
    std::int64_t m_admin = 0, m_cajero = 0, m_comanda = 0;
    messagebox::PresentadorGrabado cajas;
};

} // namespace velmora::pruebas
