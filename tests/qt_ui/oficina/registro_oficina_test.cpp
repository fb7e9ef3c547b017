// The back-office screens are in the shipped screen table under their rail idents, built with
// the rights and callbacks the window hands them.
#include "qt_ui/caja/promociones_qt.h"
#include "qt_ui/caja/servicios_qt.h"
#include "qt_ui/oficina/movimientos_qt.h"
#include "qt_ui/oficina/personas_qt.h"
#include "qt_ui/ventana/pantallas_qt.h"

#include "oficina_prueba.h"

#include <QComboBox>
#include <QGroupBox>

namespace velmora::pruebas {
namespace {

// Builds back-office screens by looking their ident up in the factory table and handing the
// factory a context, then checks the type that comes out. The context carries a user getter, the
// rights and two callbacks, which here bump counters held by the fixture. Clicking through the
// promotions and suppliers screens then shows which callback a change fires. A screen must not
// outlive the fixture, because the callbacks capture it.
class RegistroOficina : public PantallaOficina
{
  protected:
    std::unique_ptr<Pantalla> construir(const char* ident, bool es_admin, PermisosEmpleado permisos = {})
    {
        const auto* fabrica = pantallas_qt::fabrica_de(ident);
        EXPECT_NE(fabrica, nullptr) << ident;
        // EXPECT_NE does not stop the helper, so an unknown ident has to leave here before the
        // pointer is dereferenced.
        if (!fabrica) {
            return nullptr;
        }
        pantallas_qt::Contexto c{db(), [] { return std::optional<std::string>("caja1"); }, false, es_admin,
                                 std::move(permisos)};
        c.al_cambiar_catalogo = [this] { ++catalogo; };
        c.actualizar_contadores = [this] { ++contadores; };
        return std::unique_ptr<Pantalla>((*fabrica)(c));
    }
    int catalogo = 0;
    int contadores = 0;
};

TEST_F(RegistroOficina, CadaIdentConstruyeSuPantalla)
{
    EXPECT_NE(qobject_cast<TabServicios*>(construir("servicios", false).get()), nullptr);
    EXPECT_NE(qobject_cast<TabEmpleados*>(construir("empleados", true).get()), nullptr);
    EXPECT_NE(qobject_cast<TabMovimientos*>(construir("movimientos", false).get()), nullptr);

    auto sin_permiso = construir("clientes", false, {{"eliminar_clientes", false}});
    ASSERT_NE(qobject_cast<TabClientes*>(sin_permiso.get()), nullptr);
    // Without the right the delete button is not built at all, so the getter gives null rather
    // than a disabled button.
    EXPECT_EQ(static_cast<TabClientes*>(sin_permiso.get())->boton_eliminar(), nullptr);
    auto admin = construir("clientes", true);
    EXPECT_NE(static_cast<TabClientes*>(admin.get())->boton_eliminar(), nullptr);

    auto promos = construir("promociones", false, {{"gestionar_promociones", true}});
    auto* t = qobject_cast<TabPromociones*>(promos.get());
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->caja_nueva(), nullptr);
    t->eleccion_alcance()->setCurrentIndex(2);
    clic(t->boton_crear());
    EXPECT_EQ(contadores, 1) << "una promoción nueva repinta la cuenta de la barra";

    auto proveedores = construir("proveedores", true);
    auto* p = qobject_cast<TabProveedores*>(proveedores.get());
    ASSERT_NE(p, nullptr);
    // Added behind the screen's back, so it needs the refresh before row 0 can be selected.
    db().agregar_proveedor("Abarrotes Norte");
    p->refrescar();
    p->tabla()->selectRow(0);
    responder_si();
    clic(p->boton_eliminar());
    EXPECT_EQ(catalogo, 1) << "la caja vuelve a buscar";
}

} // namespace
} // namespace velmora::pruebas
