// The menu bar and the update button inside the real main window, and the pictures of the
// settings and maintenance dialogs (kept in VELMORA_CAPTURAS when it names a folder).
#include "qt_ui/kit/apariencia_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/selector_archivos_qt.h"
#include "qt_ui/ventana/actualizacion_qt.h"
#include "qt_ui/ventana/app_qt.h"
#include "qt_ui/ventana/configuracion_qt.h"
#include "qt_ui/ventana/mantenimiento_qt.h"

#include "captura_prueba.h"
#include "comun/datos_test.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Runs the real main window and its dialogs against a test database, checking menus, timers,
// message boxes and visibility, and saving pictures of the result. SetUp stores the ids of one
// administrator and one cashier, and the window tests pass one of them to abrir to get a window
// for that role. Windows, dialogs and test bodies share the same db(), so data has to be written
// before the object that displays it is built. The import test goes further and ends with that
// database closed, so it reopens the file to read the outcome.
class MenuEnLaVentana : public pruebas::DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        // The last argument is what separates the two accounts: true here gives the window two
        // menus, false below leaves it one.
        m_admin = db().crear_empleado("admin", "secreta1", "Ana María López", true);
        m_cajero = db().crear_empleado("luis", "secreta2", "Luis Pérez Soto", false);
        db().set_config("nombre_farmacia", "La Fonda de Doña Rosa");
    }
    std::unique_ptr<VentanaPrincipal> abrir(std::int64_t id)
    {
        // The lookup result is dereferenced at once, so id must belong to an existing employee.
        // The window comes back unshown and owned by the caller.
        return std::make_unique<VentanaPrincipal>(db(), *db().obtener_empleado(id), false);
    }
    std::int64_t m_admin = 0;
    std::int64_t m_cajero = 0;
};

TEST_F(MenuEnLaVentana, ConfiguracionSoloParaElAdministrador)
{
    auto admin = abrir(m_admin);
    // The size is asserted, not just expected, because the next lines index into the list.
    ASSERT_EQ(admin->barra_de_menu()->actions().size(), 2);
    EXPECT_EQ(admin->barra_de_menu()->actions()[0]->text(), "&Configuración");
    EXPECT_EQ(admin->barra_de_menu()->actions()[1]->text(), "&Ver");
    // The information pages are for every employee.
    auto cajero = abrir(m_cajero);
    ASSERT_EQ(cajero->barra_de_menu()->actions().size(), 1);
    EXPECT_EQ(cajero->barra_de_menu()->actions()[0]->text(), "&Ver");
    // actions() also counts separators, so adding or removing any entry in this menu changes the
    // number.
    EXPECT_EQ(cajero->barra_de_menu()->actions()[0]->menu()->actions().size(), 7);
}

TEST_F(MenuEnLaVentana, ElBotonDeActualizacionVaEnLaBarraYElBuscadorLoArrancaLaVentana)
{
    auto v = abrir(m_admin);
    auto* boton = v->findChild<actualizacion_qt::BotonActualizacion*>("actualizacion");
    auto* buscador = v->findChild<actualizacion_qt::BuscadorDeActualizaciones*>();
    ASSERT_NE(boton, nullptr);
    ASSERT_NE(buscador, nullptr);
    // isHidden is used because the window has not been shown yet: isVisible would be false for any
    // child at this point and prove nothing.
    EXPECT_TRUE(boton->isHidden());
    // Building the window leaves the timer idle; iniciar_buscador starts both timers and
    // detener_buscador stops both.
    EXPECT_FALSE(buscador->timer_primera()->isActive());
    v->iniciar_buscador();
    EXPECT_TRUE(buscador->timer_primera()->isActive());
    EXPECT_TRUE(buscador->timer_periodico()->isActive());
    v->detener_buscador();
    EXPECT_FALSE(buscador->timer_primera()->isActive());
    EXPECT_FALSE(buscador->timer_periodico()->isActive());

    version::DatosDeVersion d;
    d.version = "2.3.0";
    d.peso_mb = "48";
    // The signal is emitted by hand, with the timers stopped. No event loop turn follows before
    // the check, so the button must appear during the emit itself.
    emit buscador->nueva(d);
    EXPECT_FALSE(boton->isHidden());
    v->show();
    QTest::qWait(50);
    pruebas::guardar_captura(*v, "ventana_boton_actualizacion.png");
}

TEST_F(MenuEnLaVentana, ImportarCierraLaVentanaSinSusReglas)
{
    // What the close rules stop at: a staff note and an open shift.
    db().set_notas_personalizadas({"Pedir gas el lunes"});
    db().abrir_turno(std::string("admin"), 500.0);
    {
        // The inner block destroys this Database before the import uses its file. The marca value
        // is written only here, which makes it proof of the import later.
        Database otra(ruta("otra.db"));
        otra.set_config("marca", "importada");
    }
    const auto previo =
        selector_archivos_qt::fijar_respuesta([this](QWidget*, const selector_archivos_qt::Pedido&) {
            return QString::fromStdString(ruta("otra.db"));
        });
    messagebox::PresentadorGrabado cajas;
    // The answer is set before the trigger because the confirmation is asked while the action
    // runs.
    cajas.responder(QMessageBox::Yes);

    auto v = abrir(m_admin);
    v->show();
    QAction* importar = nullptr;
    // The search is recursive, so it also reaches actions owned by submenus. The text must match
    // exactly, including the single ellipsis character.
    for (QAction* a : v->barra_de_menu()->findChildren<QAction*>()) {
        if (a->text() == QStringLiteral("Importar BD…")) {
            importar = a;
        }
    }
    ASSERT_NE(importar, nullptr);
    importar->trigger();
    selector_archivos_qt::fijar_respuesta(previo);

    QStringList titulos;
    for (const auto& c : cajas.cajas()) {
        titulos << c.titulo;
    }
    // The whole list is compared, so a further box raised by the note or the open shift would show
    // up as a third title and fail.
    EXPECT_EQ(titulos, (QStringList{"Confirmar importación", "Importación completa"}));
    EXPECT_FALSE(v->isVisible());
    EXPECT_TRUE(db().cerrada());
    // Reading through a new Database on the same path shows that the imported data reached the
    // file.
    Database siguiente(ruta_db());
    EXPECT_EQ(siguiente.config_texto("marca"), "importada");
}

TEST_F(MenuEnLaVentana, CapturaDelMenuAbierto)
{
    if (qEnvironmentVariableIsEmpty("VELMORA_CAPTURAS") || QGuiApplication::platformName() == "offscreen") {
        GTEST_SKIP() << "solo con pantalla (xvfb) y VELMORA_CAPTURAS";
    }
    auto v = abrir(m_admin);
    v->resize(1280, 720);
    v->show();
    QTest::qWait(100);
    QMenu* config = v->barra_de_menu()->actions()[0]->menu();
    // popup returns at once, where exec would block the test. It expects global coordinates, while
    // actionGeometry is relative to the menu bar, hence the mapping.
    config->popup(v->barra_de_menu()->mapToGlobal(
        v->barra_de_menu()->actionGeometry(v->barra_de_menu()->actions()[0]).bottomLeft()));
    QTest::qWait(100);
    QMenu* bd = nullptr;
    for (QAction* a : config->actions()) {
        if (a->text() == "BD") {
            bd = a->menu();
            // The active action is read again below to place the submenu beside its entry.
            config->setActiveAction(a);
        }
    }
    ASSERT_NE(bd, nullptr);
    bd->popup(config->mapToGlobal(config->actionGeometry(config->activeAction()).topRight()));
    QTest::qWait(150);
    // Open menus are separate top-level windows, so a picture of the main window would miss them;
    // window id 0 grabs the whole screen.
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QDir(qEnvironmentVariable("VELMORA_CAPTURAS")).filePath("menu_configuracion.png"));
    bd->close();
    config->close();
}

TEST_F(MenuEnLaVentana, CapturasDeLosDialogos)
{
    db().set_config("razon_social_farmacia", "Rosa Martínez Hernández");
    db().set_config("telefono_farmacia", "5512345678");
    db().set_config("regimen_fiscal_farmacia", "626");
    db().crear_empleado("carla", "secreta3", "Carla Ruiz Vega", false);
    {
        // Each dialog has its own block, so it is destroyed before the next one is built.
        configuracion_qt::DialogoInfoNegocio d(nullptr, db());
        d.show();
        QTest::qWait(30);
        pruebas::guardar_captura(d, "dialogo_info_negocio.png");
    }
    {
        configuracion_qt::DialogoPermisosCajero d(nullptr, db(),
                                                  [] { return std::optional<std::string>("admin"); });
        d.show();
        QTest::qWait(30);
        pruebas::guardar_captura(d, "dialogo_permisos_cajero.png");
    }
    {
        configuracion_qt::DialogoColorSistema d(nullptr, db());
        d.show();
        QTest::qWait(30);
        pruebas::guardar_captura(d, "dialogo_color_sistema.png");
    }
    {
        apariencia_qt::DialogoApariencia d(nullptr, db());
        d.show();
        QTest::qWait(30);
        pruebas::guardar_captura(d, "dialogo_apariencia.png");
    }
    {
        mantenimiento_qt::DialogoDepurar d(nullptr, db());
        d.show();
        QTest::qWait(30);
        pruebas::guardar_captura(d, "dialogo_depurar.png");
    }
    db().registrar_movimiento_caja("ENTRADA", 100.0, "fondo", std::nullopt);
    db().registrar_auditoria(std::nullopt, "PRUEBA", std::string("x"), std::nullopt, "uno");
    {
        mantenimiento_qt::DialogoBorrarHistorial d(nullptr, db());
        // The lower-case word is enough to enable the button. The button is never clicked, so the
        // history stays in place.
        QTest::keyClicks(d.campo_palabra(), "borrar");
        EXPECT_TRUE(d.boton_borrar()->isEnabled());
        d.show();
        QTest::qWait(30);
        pruebas::guardar_captura(d, "dialogo_borrar_historial.png");
    }
}

} // namespace
} // namespace velmora
