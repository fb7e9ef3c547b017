// The menu bar built from its entry table, the after-dialog rules on a counting window, and
// the three settings dialogs of the shell plus the appearance dialog.
#include "qt_ui/ventana/configuracion_qt.h"

#include "datos/database.h"
#include "qt_ui/kit/apariencia_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/selector_archivos_qt.h"
#include "qt_ui/ventana/mantenimiento_qt.h"

#include "comun/datos_test.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace configuracion_qt;
using messagebox::PresentadorGrabado;

// A screen that counts its refreshes, and can be told to fail.
class PantallaContada : public Pantalla
{
  public:
    PantallaContada(Database& db, bool falla)
        : Pantalla(db)
        , m_falla(falla)
    {
    }
    void refrescar() override
    {
        // Counted before the throw, so a failing screen still shows that it was reached.
        ++veces;
        if (m_falla) {
            throw std::runtime_error("no pude");
        }
    }
    int veces = 0;

  private:
    bool m_falla;
};

// What the window was asked to do.
struct Llamadas
{
    int repintar = 0;
    int tras_configurar = 0;
    int aplicar_atajos = 0;
    int cerrar_tras_importar = 0;
    int cerrar = 0;
    // The value passed at each theme change, in order, so a test sees the direction as well as the
    // number of calls.
    std::vector<bool> temas;
};

// Gives the menu code a bare QMainWindow and a set of callbacks that only count, so each test can
// tell which follow-up a dialog asked for without building the real main window.
class Menu : public pruebas::DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        presentador = std::make_unique<PresentadorGrabado>();
        ventana = std::make_unique<QMainWindow>();
        // The failing screen sits in the middle, so the one after it shows whether a refresh goes
        // on past the exception.
        paginas.push_back(new PantallaContada(db(), false));
        paginas.push_back(new PantallaContada(db(), true));
        paginas.push_back(new PantallaContada(db(), false));
        // A page that is not a Pantalla, for code that walks over the pages and has to tell the
        // two kinds apart.
        otra_pagina = new QWidget(ventana.get());
    }
    void TearDown() override
    {
        // The counted screens were created without a parent, so nothing else deletes them;
        // otra_pagina goes with the window, its parent.
        for (auto* p : paginas) {
            delete p;
        }
        ventana.reset();
        presentador.reset();
        DatosTest::TearDown();
    }
    // Builds the view of the window that the menu works on. The callbacks capture the fixture and
    // write to llamadas, so the returned value must not be used after the test ends.
    Ventana vista(bool oscuro = false)
    {
        Ventana v;
        v.widget = ventana.get();
        v.barra = ventana->menuBar();
        v.oscuro = [oscuro] { return oscuro; };
        v.cambiar_tema = [this](bool o) { llamadas.temas.push_back(o); };
        v.repintar = [this] { ++llamadas.repintar; };
        v.tras_configurar = [this] { ++llamadas.tras_configurar; };
        v.aplicar_atajos = [this] { ++llamadas.aplicar_atajos; };
        // The three counted screens plus the plain page make 4.
        v.paginas = [this] { return static_cast<int>(paginas.size()) + 1; };
        // Indexes 0 to 2 give the counted screens, and a higher one gives the plain page.
        v.pagina_en = [this](int n) -> QWidget* {
            return n < static_cast<int>(paginas.size()) ? paginas[static_cast<std::size_t>(n)] : otra_pagina;
        };
        v.idents = [] { return std::vector<std::string>{"ventas", "inventario", "mesas"}; };
        v.etiqueta_de = [](std::string_view i) {
            // A string_view need not end in a null character, so its size is passed along.
            return QStringLiteral("[%1]").arg(QString::fromUtf8(i.data(), int(i.size())));
        };
        v.cerrar_tras_importar = [this] { ++llamadas.cerrar_tras_importar; };
        v.cerrar = [this] { ++llamadas.cerrar; };
        return v;
    }
    // Menu texts in order, with a separator written as three dashes so that its position can be
    // compared too.
    static QStringList textos(const QMenu* m)
    {
        QStringList t;
        for (QAction* a : m->actions()) {
            t << (a->isSeparator() ? QStringLiteral("---") : a->text());
        }
        return t;
    }
    static QStringList menus(QMenuBar* b)
    {
        QStringList t;
        for (QAction* a : b->actions()) {
            t << a->text();
        }
        return t;
    }
    // Looks up a submenu by the exact text of its menu and its own, ampersand included. It returns
    // null when either is absent, or when the entry is a plain action.
    static QMenu* submenu(QMenuBar* b, const QString& menu, const QString& sub)
    {
        for (QAction* a : b->actions()) {
            if (a->text() == menu) {
                for (QAction* s : a->menu()->actions()) {
                    if (s->text() == sub) {
                        return s->menu();
                    }
                }
            }
        }
        return nullptr;
    }
    static QAction* accion(QMenuBar* b, const QString& menu, const QString& sub, const QString& texto)
    {
        QMenu* m = submenu(b, menu, sub);
        // A missing submenu is treated as an empty list, so the result is null and not a crash.
        for (QAction* a : m ? m->actions() : QList<QAction*>{}) {
            if (a->text() == texto) {
                return a;
            }
        }
        return nullptr;
    }
    // Answers the next modal dialog by calling `con` on it.
    static void al_abrir(std::function<void(QDialog*)> con)
    {
        // trigger() blocks while the dialog is open, so this must be called before it: the zero
        // timer fires inside the dialog's own event loop. The callback has to close the dialog, or
        // trigger() would not return.
        QTimer::singleShot(0, qApp, [con] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            con(d);
        });
    }
    // Sum over the counted screens, so one full refresh gives 3.
    int refrescos() const
    {
        int n = 0;
        for (auto* p : paginas) {
            n += p->veces;
        }
        return n;
    }

    std::unique_ptr<PresentadorGrabado> presentador;
    std::unique_ptr<QMainWindow> ventana;
    std::vector<PantallaContada*> paginas;
    QWidget* otra_pagina = nullptr;
    Llamadas llamadas;
};

// The information pages, the same for every employee.
const QStringList PAGINAS_DE_VER = {"Nosotros", "Lineamientos", "Consejos", "Compatibilidad con el sistema",
                                    "Contacto", "---",          "Versión"};

// Without administrator rights the settings menu is not built at all, and the information menu is
// the same one the administrator gets.
TEST_F(Menu, UnEmpleadoNoVeConfiguracion)
{
    QMenuBar* b = armar_menu(vista(), db(), false, {});
    EXPECT_EQ(b, ventana->menuBar());
    EXPECT_EQ(menus(b), QStringList{"&Ver"});
    EXPECT_EQ(textos(b->actions()[0]->menu()), PAGINAS_DE_VER);
}

// Checks the built-in table as the administrator sees it: the order of the menus, their submenus
// and separators, and that no action carries a shortcut.
TEST_F(Menu, ElAdministradorVeLosSubmenusEnOrdenSinAtajos)
{
    QMenuBar* b = armar_menu(vista(), db(), true, {});
    ASSERT_EQ(menus(b), (QStringList{"&Configuración", "&Ver"}));
    EXPECT_EQ(textos(b->actions()[1]->menu()), PAGINAS_DE_VER);
    EXPECT_EQ(textos(b->actions()[0]->menu()),
              (QStringList{"Mi Sistema", "Implementación", "Visualización", "BD"}));
    EXPECT_EQ(textos(submenu(b, "&Configuración", "BD")),
              (QStringList{"Exportar BD…", "Importar BD…", "---", "Eliminar BD-Ejemplo…", "---",
                           "Depurar Sistema…", "Empezar de cero (borrar historial)…"}));
    EXPECT_EQ(textos(submenu(b, "&Configuración", "Visualización")),
              (QStringList{"Tema oscuro", "Color del sistema…", "Apariencia (tablas, letra, Caja)…"}));
    for (QAction* a : b->findChildren<QAction*>()) {
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
    }
}

// Uses a table of its own to show that menus come from the rows alone. A row without text is a
// separator: those at the start or end of a submenu disappear, two in a row become one, and a
// submenu holding nothing else is not created.
TEST_F(Menu, UnaLineaNuevaAparecePorSiSolaYLosSeparadoresSoloEntreEntradas)
{
    int abiertas = 0;
    auto abrir = [&](Contexto&, QAction*) { ++abiertas; };
    std::vector<Entrada> tabla = {
        {"&Configuración", "BD", nullptr, {}},
        {"&Configuración", "BD", "Exportar BD…", abrir},
        {"&Configuración", "BD", nullptr, {}},
        {"&Configuración", "BD", nullptr, {}},
        {"&Configuración", "BD", "Depurar Sistema…", abrir},
        {"&Configuración", "BD", nullptr, {}},
        {"&Configuración", "Vacío", nullptr, {}},
        {"&Ver", "", "Nosotros", abrir},
        {"&Ver", "", nullptr, {}},
        {"&Ver", "", "Versión", abrir},
    };
    QMenuBar* b = armar_menu(vista(), db(), true, {}, tabla);
    EXPECT_EQ(menus(b), (QStringList{"&Configuración", "&Ver"}));
    EXPECT_EQ(textos(b->actions()[0]->menu()), QStringList{"BD"});
    EXPECT_EQ(textos(submenu(b, "&Configuración", "BD")),
              (QStringList{"Exportar BD…", "---", "Depurar Sistema…"}));
    EXPECT_EQ(textos(b->actions()[1]->menu()), (QStringList{"Nosotros", "---", "Versión"}));
    // Index 1 is the separator, so index 2 is the last entry; triggering it runs the function of
    // its row.
    b->actions()[1]->menu()->actions()[2]->trigger();
    EXPECT_EQ(abiertas, 1);

    // The first window's bar is already filled, so the employee's version is built on another one.
    QMainWindow otra;
    Ventana v = vista();
    v.widget = &otra;
    v.barra = otra.menuBar();
    QMenuBar* b2 = armar_menu(v, db(), false, {}, tabla);
    EXPECT_EQ(menus(b2), QStringList{"&Ver"});
}

// The entry starts ticked because the view reports a dark theme. Each trigger flips it and passes
// on the new state: first false, then true.
TEST_F(Menu, TemaOscuroSigueElTemaYLlamaEnCadaCambio)
{
    QMenuBar* b = armar_menu(vista(true), db(), true, {});
    QAction* tema = accion(b, "&Configuración", "Visualización", "Tema oscuro");
    ASSERT_NE(tema, nullptr);
    EXPECT_TRUE(tema->isCheckable());
    EXPECT_TRUE(tema->isChecked());
    EXPECT_EQ(ventana->findChild<QAction*>("accion_tema"), tema);
    tema->trigger();
    tema->trigger();
    EXPECT_EQ(llamadas.temas, (std::vector<bool>{false, true}));
}

// The second screen throws, yet the third is refreshed too and the exception does not reach the
// caller. The plain page has nothing to refresh.
TEST_F(Menu, RefrescarTodoSaltaLaPantallaQueFalla)
{
    refrescar_todo(vista());
    for (auto* p : paginas) {
        EXPECT_EQ(p->veces, 1);
    }
}

// Each destination pairs the screen's name behind the prefix tab: with its label, in the order the
// window lists them.
TEST_F(Menu, DestinosDeAtajosEnOrdenDePaginas)
{
    const auto d = destinos_de_atajos(vista());
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0], (std::pair<QString, QString>{"tab:ventas", "[ventas]"}));
    EXPECT_EQ(d[2].first, "tab:mesas");
}

// Cancelling asks nothing of the window. Saving asks for a repaint only, not for the wider
// follow-up that the store data needs.
TEST_F(Menu, ColorGuardadoRepintaYCanceladoNo)
{
    QMenuBar* b = armar_menu(vista(), db(), true, {});
    QAction* color = accion(b, "&Configuración", "Visualización", "Color del sistema…");
    al_abrir([](QDialog* d) { d->reject(); });
    color->trigger();
    EXPECT_EQ(llamadas.repintar, 0);
    // The primary colour is global and outlives the test, so it is remembered here and put back at
    // the end.
    const QString antes = estilos_qt::PRIMARIO;
    al_abrir([](QDialog* d) { static_cast<DialogoColorSistema*>(d)->_guardar(); });
    color->trigger();
    EXPECT_EQ(llamadas.repintar, 1);
    EXPECT_EQ(llamadas.tras_configurar, 0);
    estilos_qt::aplicar_color(antes);
}

TEST_F(Menu, InformacionGuardadaPideTrasConfigurar)
{
    QMenuBar* b = armar_menu(vista(), db(), true, {});
    al_abrir([](QDialog* d) {
        static_cast<DialogoInfoNegocio*>(d)->_guardar(); // no name yet: refused, the dialog stays
        d->reject();
    });
    accion(b, "&Configuración", "Mi Sistema", "Información de la tienda…")->trigger();
    EXPECT_EQ(llamadas.tras_configurar, 0);
    // The dialog loads its fields from the configuration, so a stored name is enough for the
    // second save to be accepted.
    db().set_config("nombre_farmacia", "La Fonda");
    al_abrir([](QDialog* d) { static_cast<DialogoInfoNegocio*>(d)->_guardar(); });
    accion(b, "&Configuración", "Mi Sistema", "Información de la tienda…")->trigger();
    EXPECT_EQ(llamadas.tras_configurar, 1);
}

// Closing the dialog without deleting leaves the data as it was, so the screens need no refresh.
TEST_F(Menu, BorrarHistorialCerradoSinBorrarNoRefresca)
{
    QMenuBar* b = armar_menu(vista(), db(), true, {});
    al_abrir([](QDialog* d) { d->reject(); });
    accion(b, "&Configuración", "BD", "Empezar de cero (borrar historial)…")->trigger();
    EXPECT_EQ(refrescos(), 0);
}

// Removing the sample data refreshes each counted screen once, 3 in all. A second attempt finds
// none and must not refresh again.
TEST_F(Menu, EjemploQuitadoRefrescaTodo)
{
    db().cargar_bd_ejemplo();
    QMenuBar* b = armar_menu(vista(), db(), true, {});
    presentador->responder(QMessageBox::Yes);
    accion(b, "&Configuración", "BD", "Eliminar BD-Ejemplo…")->trigger();
    EXPECT_EQ(refrescos(), 3);
    accion(b, "&Configuración", "BD", "Eliminar BD-Ejemplo…")->trigger(); // nothing left
    EXPECT_EQ(refrescos(), 3);
}

// Runs the import twice: with no file chosen nothing happens, and with a valid database the window
// is told to close without its usual rules.
TEST_F(Menu, ImportarCompletoCierraSinReglasYCanceladoNo)
{
    QString elegido;
    // The answer refers to the local variable, so assigning it later changes what the next file
    // request returns; empty stands for a cancelled choice.
    const auto previo = selector_archivos_qt::fijar_respuesta(
        [&](QWidget*, const selector_archivos_qt::Pedido&) { return elegido; });
    QMenuBar* b = armar_menu(vista(), db(), true, {});
    QAction* importar = accion(b, "&Configuración", "BD", "Importar BD…");
    importar->trigger();
    EXPECT_EQ(llamadas.cerrar, 0);
    {
        // The inner block closes this database before the import reads its file.
        Database otra(ruta("otra.db"));
        otra.set_config("marca", "importada");
    }
    elegido = QString::fromStdString(ruta("otra.db"));
    presentador->responder(QMessageBox::Yes);
    importar->trigger();
    EXPECT_EQ(llamadas.cerrar_tras_importar, 1);
    EXPECT_EQ(llamadas.cerrar, 1);
    // After the import the open connection is closed, so nothing more may be read through it; the
    // two counters above show that the window was asked to close.
    EXPECT_TRUE(db().cerrada());
    selector_archivos_qt::fijar_respuesta(previo);
}

// ---- business data ----

TEST_F(Menu, DatosDelNegocioSeGuardanRecortadosYConRegimenDesnudo)
{
    // A code that is not in the list, to see that it selects the empty entry and is not kept.
    db().set_config("regimen_fiscal_farmacia", "999");
    DialogoInfoNegocio d(nullptr, db());
    EXPECT_EQ(d.windowTitle(), "Información del restaurante");
    EXPECT_EQ(d.lista_regimen()->currentIndex(), 0); // unknown code: the empty entry
    EXPECT_EQ(d.lista_regimen()->count(), 10);
    EXPECT_EQ(d.lista_regimen()->itemText(1), "601 - General de Ley Personas Morales");
    QTest::keyClicks(d.campo(0), "  La Fonda  ");
    // Eleven digits are typed and the field keeps the first ten.
    QTest::keyClicks(d.campo(5), "55123456789");
    EXPECT_EQ(d.campo(5)->text(), "5512345678");
    // The sixth digit is dropped, so 064000 stays as 06400 with its leading zero, which a number
    // would lose.
    QTest::keyClicks(d.campo(7), "064000");
    EXPECT_EQ(d.campo(7)->text(), "06400");
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_TRUE(d.guardado());
    EXPECT_EQ(db().config_texto("nombre_farmacia"), "La Fonda");
    EXPECT_EQ(db().config_texto("telefono_farmacia"), "5512345678");
    // The default x would come back if the key were missing, so an empty answer proves that the
    // unknown code was overwritten with an empty one.
    EXPECT_EQ(db().config_texto("regimen_fiscal_farmacia", "x"), "");

    DialogoInfoNegocio otra(nullptr, db());
    // The list shows code and description, but only the code, kept as the entry's data, is stored.
    otra.lista_regimen()->setCurrentIndex(otra.lista_regimen()->findData("626"));
    otra._guardar();
    EXPECT_EQ(db().config_texto("regimen_fiscal_farmacia"), "626");
}

// A name made only of blanks counts as missing. The refusal covers the whole form: the other field
// was filled in, and it is not written either.
TEST_F(Menu, NegocioSinNombreNoGuardaNada)
{
    DialogoInfoNegocio d(nullptr, db());
    QTest::keyClicks(d.campo(1), "Fonda SA");
    QTest::keyClicks(d.campo(0), "   ");
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_FALSE(d.guardado());
    ASSERT_EQ(presentador->cajas().size(), 1u);
    EXPECT_EQ(presentador->cajas()[0].titulo, "Falta un dato");
    EXPECT_EQ(presentador->cajas()[0].mensaje, "El nombre de la tienda es obligatorio.");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM config WHERE clave LIKE '%_farmacia'"), "0");
}

// ---- cashier permissions ----

TEST_F(Menu, PermisosSoloConAdministradoresDiceQueNoHayEmpleados)
{
    db().crear_empleado("admin", "clave-segura-1", "Ana Admin", true);
    DialogoPermisosCajero d(nullptr, db(), {});
    // With only administrators there is nobody to choose, so the dialog has no employee list and
    // just a message with a close button.
    EXPECT_EQ(d.lista_empleados(), nullptr);
    ASSERT_NE(d.boton_cerrar(), nullptr);
    bool hay = false;
    for (auto* l : d.findChildren<QLabel*>()) {
        hay = hay || l->text() == "No hay empleados (no administradores) registrados todavía.";
    }
    EXPECT_TRUE(hay);
    QTest::mouseClick(d.boton_cerrar(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

// The boxes belong to the employee on display. Switching to another one reloads them and drops
// unsaved ticks, and saving writes to the displayed employee and leaves the others alone.
TEST_F(Menu, PermisosDelEmpleadoMostradoYQuienActuoQuedaAnotado)
{
    db().crear_empleado("admin", "clave-segura-1", "Ana Admin", true);
    const auto beto = db().crear_empleado("beto", "clave-segura-2", "Beto Caja", false);
    const auto carla = db().crear_empleado("carla", "clave-segura-3", "Carla Caja", false);
    DialogoPermisosCajero d(nullptr, db(), [] { return std::optional<std::string>("admin"); });
    // Three employees exist but only two are offered, because the administrator is left out.
    ASSERT_EQ(d.lista_empleados()->count(), 2);
    EXPECT_EQ(d.lista_empleados()->itemText(0), "Beto Caja");
    const bool antes = d.casilla(5)->isChecked();
    d.casilla(5)->setChecked(!antes);
    d.lista_empleados()->setCurrentIndex(1);
    d.lista_empleados()->setCurrentIndex(0);
    EXPECT_EQ(d.casilla(5)->isChecked(), antes); // the unsaved tick was lost
    d.lista_empleados()->setCurrentIndex(1);
    d.casilla(0)->setChecked(!d.casilla(0)->isChecked());
    const bool carla_agrega = d.casilla(0)->isChecked();
    // Taken before the save, so the last check can compare all of beto's permissions and not just
    // one.
    const auto beto_antes = db().get_permisos_empleado(beto);
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_TRUE(d.guardado());
    EXPECT_EQ(db().get_permisos_empleado(carla).at("agregar_producto"), carla_agrega);
    EXPECT_EQ(db().get_permisos_empleado(beto), beto_antes);
}

// The dialog was filled before the employee was deleted and still offers him, so the save itself
// has to find out and refuse with a message.
TEST_F(Menu, PermisosDeUnEmpleadoQueYaNoExisteNoSeGuardan)
{
    const auto beto = db().crear_empleado("beto", "clave-segura-2", "Beto Caja", false);
    DialogoPermisosCajero d(nullptr, db(), {});
    db().eliminar_empleado(beto, std::nullopt);
    db().eliminar_empleado_permanente(beto, std::nullopt);
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_FALSE(d.guardado());
    ASSERT_FALSE(presentador->cajas().empty());
    EXPECT_EQ(presentador->cajas().back().titulo, "No se pudo guardar");
    EXPECT_EQ(presentador->cajas().back().mensaje, "Ese empleado no existe.");
}

// ---- system colour ----

TEST_F(Menu, ColorDelSistemaEmpiezaEnElPrimarioYCancelarNoGuarda)
{
    const QString antes = estilos_qt::PRIMARIO;
    {
        DialogoColorSistema d(nullptr, db());
        EXPECT_EQ(d.color(), estilos_qt::PRIMARIO);
        // The answer is queued before the click, because the click opens the picker and waits for
        // it.
        presentador->responder_color(QColor("#8e24aa"));
        QTest::mouseClick(d.boton_elegir(), Qt::LeftButton);
        EXPECT_EQ(d.muestra()->text(), "  #8e24aa");
        ASSERT_EQ(presentador->colores_pedidos().size(), 1u);
        EXPECT_EQ(presentador->colores_pedidos()[0].titulo, "Color del sistema");
        d.reject();
        // Choosing a colour only changes the sample; neither the configuration nor the global
        // colour moves until it is saved.
        EXPECT_EQ(valor("SELECT COUNT(*) FROM config WHERE clave = 'color_sistema'"), "0");
        EXPECT_EQ(estilos_qt::PRIMARIO, antes);
    }
    DialogoColorSistema d(nullptr, db());
    presentador->responder_color(QColor("#00897b"));
    QTest::mouseClick(d.boton_elegir(), Qt::LeftButton);
    presentador->responder_color(std::nullopt); // a cancelled picker changes nothing
    // The second pick is cancelled, so the colour of the first one is what gets saved.
    QTest::mouseClick(d.boton_elegir(), Qt::LeftButton);
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_TRUE(d.guardado());
    EXPECT_EQ(db().config_texto("color_sistema"), "#00897b");
    EXPECT_EQ(estilos_qt::PRIMARIO, "#00897b");
    // Restores the global colour that saving has just changed.
    estilos_qt::aplicar_color(antes);
}

// ---- appearance ----

TEST_F(Menu, AparienciaDeFabricaRestaurarYCancelarNoGuarda)
{
    {
        // Nothing is stored yet, so the lists and the sample show the factory values.
        apariencia_qt::DialogoApariencia d(nullptr, db());
        EXPECT_EQ(d.lista_encabezado()->currentText(), "Gris azulado");
        EXPECT_EQ(d.lista_zebra()->currentText(), "Gris claro");
        EXPECT_EQ(d.lista_fuente()->currentText(), "Segoe UI (predeterminada)");
        EXPECT_EQ(d.muestra()->text(), "  #ffb74d");
    }
    // One known value and one unknown: the first selects its entry, the second falls back to the
    // first font in the list.
    db().set_config("estilo_zebra_tabla", "verde");
    db().set_config("fuente_sistema", "no-existe");
    apariencia_qt::DialogoApariencia d(nullptr, db());
    EXPECT_EQ(d.lista_zebra()->currentText(), "Verde pálido");
    EXPECT_EQ(d.lista_fuente()->currentIndex(), 0);
    // Restoring changes only what the dialog shows. Without a save, the stored values remain, the
    // unknown font included.
    QTest::mouseClick(d.boton_restaurar(), Qt::LeftButton);
    EXPECT_EQ(d.lista_zebra()->currentText(), "Gris claro");
    d.reject();
    EXPECT_EQ(db().config_texto("estilo_zebra_tabla"), "verde");
    EXPECT_EQ(db().config_texto("fuente_sistema"), "no-existe");
}

TEST_F(Menu, AparienciaGuardadaSeAplicaAlMomento)
{
    // Saving replaces the unknown font with the fallback that the list shows, so segoe is stored
    // at the end even though the test never picks a font.
    db().set_config("fuente_sistema", "no-existe");
    apariencia_qt::DialogoApariencia d(nullptr, db());
    d.lista_zebra()->setCurrentIndex(d.lista_zebra()->findData("plano"));
    d.lista_encabezado()->setCurrentIndex(d.lista_encabezado()->findData("azul"));
    presentador->responder_color(QColor("#ff8a65"));
    QTest::mouseClick(d.boton_elegir(), Qt::LeftButton);
    EXPECT_EQ(presentador->colores_pedidos().at(0).titulo, "Color de la Caja");
    // The four choices come as configuration key and value in a fixed order, with the table header
    // first and the register colour last.
    const auto e = d.elecciones();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0], (std::pair<std::string, std::string>{"color_encabezado_tabla", "azul"}));
    EXPECT_EQ(e[3], (std::pair<std::string, std::string>{"color_ventas_fondo", "#ff8a65"}));
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_TRUE(d.guardado());
    EXPECT_EQ(db().config_texto("fuente_sistema"), "segoe");
    EXPECT_EQ(db().config_texto("color_ventas_fondo"), "#ff8a65");
    // The globals hold real colours and not the stored keys: plano becomes white stripes, and azul
    // takes the current primary colour.
    EXPECT_EQ(estilos_qt::ZEBRA, "#ffffff");
    EXPECT_EQ(estilos_qt::ENCABEZADO_TABLA, estilos_qt::PRIMARIO);
    EXPECT_EQ(estilos_qt::FAMILIA, "Segoe UI");
    // Unlike the database, the style values belong to the whole process, so this test must not end
    // with its own choices applied.
    estilos_qt::aplicar_apariencia();
}

} // namespace
} // namespace velmora
