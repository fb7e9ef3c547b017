// The service-charges screen and its form, as the staff uses them.
#include "comun/nombre_de_caso.h"
#include "qt_ui/caja/servicios_qt.h"

#include "oficina_prueba.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>

namespace velmora::pruebas {
namespace {

// Works the service list and its form over a test database, checking the model, the sorted view,
// the footer and the stored rows. The tab is built with a callback that raises m_cambios, so tests
// can see that adding and deleting each notify once. Searching reloads the model, while sorting
// happens in the proxy above it, so a test must read the layer it means to check. The form is also
// opened directly, without the tab, to check validation and editing.
class PantallaServicios : public PantallaOficina
{
  protected:
    std::unique_ptr<TabServicios> pantalla()
    {
        return std::make_unique<TabServicios>(
            db(), [] { return std::optional<std::string>("caja1"); }, false, [this] { ++m_cambios; });
    }
    int m_cambios = 0;
};

TEST_F(PantallaServicios, ListaBuscaYOrdenaPorMonto)
{
    // The amounts are chosen so that text order and numeric order differ: as text "$1,250.00"
    // comes before "$35.00" and "$900.00", while by amount it comes last.
    db().agregar_servicio("Descorche", 1250);
    db().agregar_servicio("Decoración de cumpleaños", 900);
    db().agregar_servicio("Servicio a domicilio", 35);
    auto t = pantalla();
    EXPECT_EQ(t->modelo()->rowCount(), 3);
    EXPECT_EQ(t->pie()->text(), "3 servicio(s). Doble clic para editar.");
    // Before any sorting the model lists by name, not by insertion: "Descorche" went in first but
    // stands second, after "Decoración de cumpleaños".
    EXPECT_EQ(celda(*t->modelo(), 1, 1), "$1,250.00");
    guardar_captura(*t, "servicios.png", TAMANO_OFICINA);
    t->tabla()->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(celda(*t->proxy(), 1, 1), "$900.00") << "por monto, no por texto";
    EXPECT_EQ(celda(*t->proxy(), 2, 1), "$1,250.00");

    QTest::keyClicks(t->campo_busqueda(), "deco");
    // The search narrows the model itself, so the count is read there and not on the proxy.
    ASSERT_EQ(t->modelo()->rowCount(), 1);
    EXPECT_EQ(celda(*t->modelo(), 0, 0), "Decoración de cumpleaños");
}

TEST_F(PantallaServicios, EditarYEliminarSiguenLaEleccion)
{
    db().agregar_servicio("Descorche", 150);
    db().agregar_servicio("Renta del salón", 3000);
    auto t = pantalla();
    EXPECT_FALSE(t->boton_editar()->isEnabled());
    EXPECT_FALSE(t->boton_eliminar()->isEnabled());
    t->tabla()->selectRow(0);
    EXPECT_TRUE(t->boton_editar()->isEnabled());
    EXPECT_TRUE(t->boton_eliminar()->isEnabled());
    t->refrescar();
    EXPECT_TRUE(t->boton_eliminar()->isEnabled()) << "el refresco conserva la elección";

    responder_si();
    clic(t->boton_eliminar());
    EXPECT_EQ(cajas().cajas().back().mensaje, "¿Eliminar 'Descorche'?");
    EXPECT_EQ(t->modelo()->rowCount(), 1);
    EXPECT_EQ(t->pie()->text(), "1 servicio(s). Doble clic para editar.");
    EXPECT_FALSE(t->boton_editar()->isEnabled());
    EXPECT_FALSE(t->boton_eliminar()->isEnabled());
    // Deleting only clears activo; the row stays in the table and the list leaves it out.
    EXPECT_EQ(valor("SELECT activo FROM servicios WHERE nombre = 'Descorche'"), "0");
    // Deleting a service writes no audit row, unlike removing a promotion.
    EXPECT_EQ(contar("auditoria"), 0);
    EXPECT_EQ(m_cambios, 1);
}

TEST_F(PantallaServicios, AgregarDesdeLaPantallaRefrescaYAvisa)
{
    auto t = pantalla();
    cuando_se_abra<FormularioServicio>([](FormularioServicio& f) {
        EXPECT_EQ(f.windowTitle(), "Agregar servicio");
        // The surrounding spaces are typed on purpose: the saved name must come back trimmed.
        QTest::keyClicks(f.campo_nombre(), "  Descorche ");
        f.campo_costo()->setValue(180);
        clic(f.boton_guardar());
    });
    clic(t->boton_agregar());
    ASSERT_EQ(t->modelo()->rowCount(), 1);
    EXPECT_EQ(celda(*t->modelo(), 0, 0), "Descorche");
    EXPECT_EQ(m_cambios, 1);
}

// One attempt to save: the name and cost typed, and the box expected in reply, which also selects
// the branch of checks that runs.
struct CasoServicio
{
    const char* nombre;
    double costo;
    const char* caja; // "" = saved
};
class GuardarServicio : public PantallaOficina, public ::testing::WithParamInterface<CasoServicio>
{
};

TEST_P(GuardarServicio, RechazaSinEscribirYConservaLoEscrito)
{
    const auto& caso = GetParam();
    FormularioServicio f(nullptr, db());
    f.campo_nombre()->setText(caso.nombre);
    f.campo_costo()->setValue(caso.costo);
    clic(f.boton_guardar());
    if (*caso.caja) {
        EXPECT_EQ(ultima_caja(), QString::fromUtf8(caso.caja));
        EXPECT_FALSE(f.guardado());
        // A refusal leaves the field exactly as typed, so the name of three spaces is not trimmed
        // on screen.
        EXPECT_EQ(f.campo_nombre()->text(), caso.nombre);
        EXPECT_EQ(contar("servicios"), 0);
    } else {
        EXPECT_TRUE(f.guardado());
        EXPECT_EQ(contar("servicios"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Servicios, GuardarServicio,
    ::testing::Values(CasoServicio{"Descorche", 0,
                                   "Error de validación|El costo del servicio debe ser mayor a cero."},
                      CasoServicio{"   ", 50, "Falta un dato|El nombre del servicio es obligatorio."},
                      CasoServicio{"Descorche", 150, ""}),
    pruebas::NombrePor<&CasoServicio::caja>{});

TEST_F(PantallaOficina, EditarServicioSinCambiosLoReescribe)
{
    const auto id = db().agregar_servicio("Descorche", 150);
    // Passing an existing service puts the form in edit mode, which changes its title and fills
    // the fields.
    FormularioServicio f(nullptr, db(), db().obtener_servicio(id));
    EXPECT_EQ(f.windowTitle(), "Editar servicio");
    EXPECT_EQ(f.campo_nombre()->text(), "Descorche");
    // Saving without touching anything still counts as saved, and the row keeps its values. The
    // cost reads back as "150.0" because it is stored as a real number.
    clic(f.boton_guardar());
    EXPECT_TRUE(f.guardado());
    EXPECT_EQ(valor("SELECT nombre || '|' || costo FROM servicios"), "Descorche|150.0");
}

} // namespace
} // namespace velmora::pruebas
