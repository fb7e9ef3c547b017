// The main window as an employee meets it: which screens the rail offers, folding, the counts
// and the blink of the top bar, F-keys, and the bill handed from a table to the register.
#include "qt_ui/ventana/app_qt.h"

#include "datos/database.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include "guion_qt.h"
#include "imprimir_qt.h"
#include "ventana_prueba.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <map>

namespace velmora {
namespace {

using namespace pruebas;
using pruebas::Guion;
using pruebas::paso;

// The cashier's rail has 14 entries, of which the 4 in brackets are group headings, so 10 pages
// remain: the 16 screens less the 6 hidden ones checked below.
TEST_F(Ventana, UnEmpleadoSinPermisosVeSoloLoSuyoYLoOcultoNuncaSeConstruye)
{
    registrar(TODAS);
    auto& v = abrir(m_cajero);
    EXPECT_EQ(rail(v),
              (QStringList{"🛒 Caja", "[📦  Catálogo]", "📦 Inventario", "[👥  Personas]",
                           "\U0001F9D1\U0001F373 Meseros", "👥 Clientes", "[💳  Cobros y servicios]",
                           "🔄 Entradas y Salidas", "🍽 Distribución", "\U0001F468\U0001F373 Cocina y bar",
                           "🎀 Servicios", "🏷 Promociones", "[📊  Administración]", "🧾 Tickets"}));
    // Two separate checks for each hidden screen: its factory never ran, so nothing of it sits in
    // memory behind the rail, and asking the window for it gives null instead of a page.
    for (const char* oculta : {"proveedores", "compras", "empleados", "reportes", "auditoria", "tablets"}) {
        EXPECT_EQ(m_registro.construidas.count(oculta), 0u) << oculta;
        EXPECT_EQ(v.pantalla(oculta), nullptr);
    }
    EXPECT_EQ(v.paginas(), 10);
    EXPECT_EQ(v.pantalla_actual(), "ventas");
    // The factory reads the employee's own flags: "eliminar_clientes" is on from the factory.
    EXPECT_TRUE(m_contextos.at("clientes"));
    EXPECT_EQ(v.etiqueta_usuario()->texto_completo(), "Luis Pérez Soto (Empleado)");
}

TEST_F(Ventana, UnAdministradorVeLasDieciseisEnOrden)
{
    registrar(TODAS);
    auto& v = abrir(m_admin);
    ASSERT_EQ(v.paginas(), 16);
    // The position in the page stack, the rail label and the ident list must all follow the order
    // of TODAS. Comparing index by index catches a page placed right but labelled as its
    // neighbour.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(v.pagina_en(i)->property("id_pantalla").toString().toStdString(),
                  TODAS[static_cast<std::size_t>(i)]);
        EXPECT_EQ(v.boton_de_rail(TODAS[static_cast<std::size_t>(i)])->text(),
                  VentanaPrincipal::etiqueta_de(TODAS[static_cast<std::size_t>(i)]));
    }
    EXPECT_EQ(v.idents(), TODAS);
    EXPECT_EQ(v.etiqueta_usuario()->texto_completo(), "Ana María López (Administrador)");
}

TEST_F(Ventana, UnPermisoDeReportesLosMuestra)
{
    // Turning on ver_reportes must add the reports screen and nothing more: auditoria belongs to
    // the same person's hidden set and stays null. The second flag does not hide a screen; it has
    // to arrive in the context given to the clients' factory.
    db().set_permisos_empleado(m_cajero, {{"ver_reportes", true}, {"eliminar_clientes", false}},
                               std::string("admin"));
    registrar(TODAS);
    auto& v = abrir(m_cajero);
    EXPECT_NE(v.pantalla("reportes"), nullptr);
    EXPECT_EQ(v.pantalla("auditoria"), nullptr);
    EXPECT_FALSE(m_contextos.at("clientes"));
}

TEST_F(Ventana, SoloLoRegistradoSaleYUnGrupoVacioNoSale)
{
    registrar({"clientes"});
    auto& v = abrir(m_admin);
    // A heading appears because one of its screens is registered. The other groups are left
    // without entries, so even an administrator gets no heading for them.
    EXPECT_EQ(rail(v), (QStringList{"[👥  Personas]", "👥 Clientes"}));
    EXPECT_EQ(v.caja(), nullptr);
    // Having a page is not enough to be current at start-up: with no register on the rail the
    // window opens with no current screen, though clientes exists.
    EXPECT_EQ(v.pantalla_actual(), "");
    // Without a register no bill is taken and nothing is held.
    EXPECT_FALSE(v._cobrar_cuenta(1));
    EXPECT_EQ(v.boton_alertas()->text(), "🔔 Alertas (0)");
}

TEST_F(Ventana, SinNingunaPantallaElRielYLasPaginasEstanVacios)
{
    registrar({});
    auto& v = abrir(m_admin);
    EXPECT_EQ(v.paginas(), 0);
    EXPECT_TRUE(rail(v).isEmpty());
    // Index 0 is already out of range when there are no pages, and the answer is null, so callers
    // must check before using it.
    EXPECT_EQ(v.pagina_en(0), nullptr);
}

TEST_F(Ventana, PlegarDejaLosIconosEnterosYSeRecuerda)
{
    registrar(TODAS);
    auto& v = abrir(m_cajero);
    EXPECT_EQ(v.boton_plegar()->text(), "‹  Ocultar menú");
    // The tooltip has two roles. Unfolded, the label is readable and the tooltip gives the help
    // text; folded, just the icon is left and the tooltip carries the label, as checked after the
    // click.
    EXPECT_EQ(v.boton_de_rail("clientes")->toolTip(), AYUDAS.at("clientes"));
    QTest::mouseClick(v.boton_plegar(), Qt::LeftButton);
    EXPECT_TRUE(v.plegado());
    EXPECT_EQ(db().config_texto("menu_plegado"), "1");
    // The fixed width is set on the widget two levels above rail(), so that is the one measured
    // here.
    EXPECT_EQ(v.rail()->parentWidget()->parentWidget()->width(), estilos_qt::ANCHO_RAIL_PLEGADO);
    // This icon is made of two code points, so keeping just the first character of the label would
    // cut it in half. Everything before the space has to survive.
    EXPECT_EQ(v.boton_de_rail("meseros")->text(), "\U0001F9D1\U0001F373");
    EXPECT_EQ(v.boton_de_rail("estaciones")->text(), "\U0001F468\U0001F373");
    EXPECT_EQ(v.boton_de_rail("estaciones")->toolTip(), "\U0001F468\U0001F373 Cocina y bar");
    EXPECT_EQ(v.boton_plegar()->text(), "›");
    for (QLabel* t : v.titulos_de_grupo()) {
        EXPECT_TRUE(t->isHidden());
    }
    pruebas::guardar_captura(&v, "ventana_plegada.png");

    QTest::mouseClick(v.boton_plegar(), Qt::LeftButton);
    EXPECT_EQ(db().config_texto("menu_plegado"), "0");
    EXPECT_EQ(v.boton_de_rail("meseros")->text(), "\U0001F9D1\U0001F373 Meseros");
    EXPECT_EQ(v.boton_de_rail("meseros")->toolTip(), AYUDAS.at("meseros"));

    // The next window starts folded when it was left folded.
    QTest::mouseClick(v.boton_plegar(), Qt::LeftButton);
    // The fold state was left at "1" by the third click, and the second window picks it up from
    // the store on opening; it shares nothing else with the first one.
    auto& otra = abrir(m_cajero);
    EXPECT_TRUE(otra.plegado());
}

TEST_F(Ventana, MostrarMarcaElActivoYRefrescaCadaVez)
{
    registrar(TODAS);
    auto& v = abrir(m_admin);
    // Opening the window already shows ventas, and that counts as its first refresh.
    EXPECT_EQ(m_registro.refrescos["ventas"], 1);
    QTest::mouseClick(v.boton_de_rail("clientes"), Qt::LeftButton);
    EXPECT_EQ(v.pantalla_actual(), "clientes");
    EXPECT_EQ(v.pagina_actual(), v.pantalla("clientes"));
    EXPECT_TRUE(v.boton_de_rail("clientes")->styleSheet().contains("border-left: 5px solid white"));
    EXPECT_FALSE(v.boton_de_rail("ventas")->styleSheet().contains("border-left: 5px solid white"));
    // Asking for the screen that is already current is not skipped: the click gave one refresh and
    // this call gives the second.
    v.mostrar("clientes");
    EXPECT_EQ(m_registro.refrescos["clientes"], 2);
    // An unknown ident is ignored, leaving the current page in place.
    v.mostrar("no_existe");
    EXPECT_EQ(v.pantalla_actual(), "clientes");
}

TEST_F(Ventana, LasAlertasSumanEsperaYCocinaYSoloLaCocinaParpadea)
{
    // Placed before the window exists, this order becomes the baseline for the first count. It is
    // included in the total of 1 but is not seen as a rise.
    pendiente_en_cocina();
    registrar(TODAS);
    auto& v = abrir(m_admin);
    EXPECT_EQ(v.boton_alertas()->text(), "🔔 Alertas (1)");
    EXPECT_EQ(v.parpadeos_restantes(), 0) << "lo que ya esperaba no parpadea";

    // The total is held sales plus kitchen orders, here 2 + 1 = 3. The total went up, yet the
    // kitchen part did not, and the kitchen part is what starts the blink.
    m_caja->en_espera = 2;
    v.actualizar_contadores();
    EXPECT_EQ(v.boton_alertas()->text(), "🔔 Alertas (3)");
    EXPECT_FALSE(v.timer_parpadeo()->isActive()) << "una venta en espera nunca parpadea";

    // The kitchen goes from 1 to 4 while 2 sales are still held, giving 6. A jump of three orders
    // starts one blink of PARPADEOS ticks, not three.
    for (int i = 0; i < 3; ++i) {
        pendiente_en_cocina();
    }
    v.actualizar_contadores();
    EXPECT_EQ(v.boton_alertas()->text(), "🔔 Alertas (6)");
    EXPECT_TRUE(v.timer_parpadeo()->isActive());
    EXPECT_EQ(v.parpadeos_restantes(), PARPADEOS);
    // Lit on ticks 1, 3, ... 11; the twelfth ends it.
    for (int tic = 1; tic <= 11; ++tic) {
        // Firing the timeout signal by hand runs the same slot as the real timer without waiting
        // for its interval, so each tick can be checked on its own.
        QMetaObject::invokeMethod(v.timer_parpadeo(), "timeout");
        EXPECT_EQ(v.boton_alertas()->styleSheet().contains(COLOR_PARPADEO), tic % 2 == 1) << "tic " << tic;
    }
    QMetaObject::invokeMethod(v.timer_parpadeo(), "timeout");
    EXPECT_FALSE(v.timer_parpadeo()->isActive());
    EXPECT_FALSE(v.boton_alertas()->styleSheet().contains(COLOR_PARPADEO));
}

TEST_F(Ventana, UnaSubidaDuranteElParpadeoLoReiniciaYUnConteoLoApaga)
{
    registrar(TODAS);
    auto& v = abrir(m_admin);
    pendiente_en_cocina();
    v.actualizar_contadores();
    // Two ticks use up two of the remaining blinks and end on an unlit one, which lets the next
    // checks tell a restart from a blink that just carries on.
    QMetaObject::invokeMethod(v.timer_parpadeo(), "timeout");
    QMetaObject::invokeMethod(v.timer_parpadeo(), "timeout");
    EXPECT_EQ(v.parpadeos_restantes(), PARPADEOS - 2);
    v.actualizar_contadores();
    EXPECT_EQ(v.parpadeos_restantes(), PARPADEOS - 2) << "sin subida no se reinicia";
    // The kitchen count rises from 1 to 2 in the middle of the blink, so the remaining ticks go
    // back to the full number. The button starts unlit and the next tick would light it.
    pendiente_en_cocina();
    v.actualizar_contadores();
    EXPECT_EQ(v.parpadeos_restantes(), PARPADEOS);
    EXPECT_FALSE(v.boton_alertas()->styleSheet().contains(COLOR_PARPADEO));
    v.dejar_de_parpadear();
    EXPECT_FALSE(v.timer_parpadeo()->isActive());
    EXPECT_EQ(v.parpadeos_restantes(), 0);
}

// Pages are built inside their frames; a page that asks for the focus while hidden does not
// take the keyboard at start-up nor when it is shown later.
TEST_F(Ventana, CadaPaginaNaceEnSuMarcoYSinQuedarseConElFoco)
{
    // A page that asks for the focus in its constructor, before anybody can see it. Qt remembers
    // such a request for the window, so the field could receive the keyboard once the window is
    // activated.
    struct ConCampo : Pantalla
    {
        explicit ConCampo(const pantallas_qt::Contexto& c)
            : Pantalla(c.db, c.empleado_getter, c.oscuro)
            , campo(new QLineEdit(this))
        {
            campo->setFocus();
        }
        void refrescar() override {}
        QLineEdit* campo;
    };
    ConCampo* clientes = nullptr;
    // The factories capture m_registro and the local clientes by reference, so both have to
    // outlive the building of the window. The list order also matters: clientes comes second and
    // is looked up below as page 1.
    pantallas_qt::PantallasDePrueba con_campo(
        {{"ventas",
          [this](const pantallas_qt::Contexto& c) -> Pantalla* {
              return new PantallaDePrueba(c, "ventas", m_registro);
          }},
         {"clientes", [&clientes](const pantallas_qt::Contexto& c) -> Pantalla* {
              clientes = new ConCampo(c);
              // Already in its page while its constructor runs.
              EXPECT_NE(clientes->parentWidget(), nullptr);
              return clientes;
          }}});
    auto& v = abrir(m_admin);
    ASSERT_NE(clientes, nullptr);
    EXPECT_EQ(v.pagina_en(1), clientes);
    EXPECT_TRUE(v.pagina_en(1)->parentWidget()->parentWidget()->property("id_pantalla").isValid());
    // Where the window would put the keyboard: never the hidden page's field.
    EXPECT_EQ(v.focusWidget(), nullptr);
    v.show();
    // QApplication::focusWidget() is null while the application has no active window, and the
    // check after it would then pass without proving anything.
    QApplication::setActiveWindow(&v);
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), clientes->campo);
    v.mostrar("clientes");
    QApplication::processEvents();
    EXPECT_NE(v.focusWidget(), clientes->campo);
}

TEST_F(Ventana, LoAtrasadoPoneRojoElTextoYLoPendienteNo)
{
    registrar({"ventas"});
    pendiente_en_cocina();
    auto& v = abrir(m_admin);
    EXPECT_FALSE(v.hay_algo_atrasado());
    EXPECT_TRUE(v.boton_alertas()->styleSheet().contains("color: #333333"));
    // The test clock jumps 720 seconds, so the order that was just pending becomes late without
    // any real waiting. The recount that follows is what notices it and changes the text colour.
    reloj().avanzar_segundos(12 * 60);
    v.actualizar_contadores();
    EXPECT_TRUE(v.hay_algo_atrasado());
    EXPECT_TRUE(v.boton_alertas()->styleSheet().contains(QString("color: ") + estilos_qt::PELIGRO));
}

TEST_F(Ventana, NotasYPromocionesCuentanLoQueHay)
{
    registrar({"ventas"});
    auto& v = abrir(m_admin);
    EXPECT_EQ(v.boton_notas()->text(), "📝 Notas");
    EXPECT_EQ(v.boton_promociones()->text(), "🏷 Promociones (0)");
    // Three notes are stored but the one made of spaces does not count, which leaves 2. At zero
    // the notes button drops its number altogether, unlike the promotions button, which keeps
    // "(0)".
    db().set_notas_personalizadas({"  ", "Falta gas", "Llamar al técnico"});
    v.actualizar_contadores();
    EXPECT_EQ(v.boton_notas()->text(), "📝 Notas (2)");
    // The counters run on their own timer from construction.
    EXPECT_TRUE(v.timer_contadores()->isActive());
    EXPECT_EQ(v.timer_contadores()->interval(), MS_ENTRE_CONTADORES);
    db().set_notas_personalizadas({"", "", ""});
    // Goes through the timer's signal instead of calling actualizar_contadores, so it also proves
    // that the two are connected.
    QMetaObject::invokeMethod(v.timer_contadores(), "timeout");
    EXPECT_EQ(v.boton_notas()->text(), "📝 Notas");
}

TEST_F(Ventana, ElBotonDelTurnoSigueAlAlmacen)
{
    registrar({"ventas"});
    auto& v = abrir(m_admin);
    EXPECT_EQ(v.boton_turno()->text(), "💰 Abrir turno");
    // The shift is opened straight in the store, behind the window's back. The button's text
    // follows at the next recount because it is read from the store.
    db().abrir_turno(std::string("admin"), 100.0);
    v.actualizar_contadores();
    EXPECT_EQ(v.boton_turno()->text(), "🔒 Cerrar turno");
    EXPECT_TRUE(v.boton_turno()->styleSheet().contains(estilos_qt::PELIGRO));
    // The top bar's action is the register's.
    QTest::mouseClick(v.boton_turno(), Qt::LeftButton);
    EXPECT_EQ(m_caja->turnos, 1);
}

TEST_F(Ventana, LasTeclasMuestranSoloPantallasQueLaVentanaTiene)
{
    // Four entries, two of them usable. A "tab:" prefix and a bare ident both work; F7 names a
    // screen this cashier does not have, and F8 holds a number instead of text, so each of those
    // is dropped without spoiling the others.
    db().set_config("atajos_teclado",
                    R"({"F5": "tab:clientes", "F6": "clientes", "F7": "tab:empleados", "F8": 3})");
    registrar(TODAS);
    auto& v = abrir(m_cajero);
    using A = std::pair<QString, std::string>;
    EXPECT_EQ(v.atajos_hechos(), (std::vector<A>{{"F5", "clientes"}, {"F6", "clientes"}}));
    v.show();
    // A QShortcut with the default context fires just while its window is active, so without this
    // the key presses would do nothing.
    QApplication::setActiveWindow(&v);
    QTest::keyClick(&v, Qt::Key_F5);
    EXPECT_EQ(v.pantalla_actual(), "clientes");
    // Leaves clientes first; otherwise the F6 check would pass even if the key did nothing.
    v.mostrar("ventas");
    QTest::keyClick(&v, Qt::Key_F6);
    EXPECT_EQ(v.pantalla_actual(), "clientes");
    QTest::keyClick(&v, Qt::Key_F7);
    EXPECT_EQ(v.pantalla_actual(), "clientes");

    // Rebuilt after the dialog saved: the old keys are gone, never two screens on one key.
    db().set_config("atajos_teclado", R"({"F5": "tab:mesas"})");
    v.aplicar_atajos();
    // Counted with no event loop run in between, so the old shortcuts must be gone at once. Two
    // live shortcuts on the same key would be ambiguous to Qt and neither action would run
    // normally.
    EXPECT_EQ(v.findChildren<QShortcut*>().size(), 1);
    QTest::keyClick(&v, Qt::Key_F5);
    EXPECT_EQ(v.pantalla_actual(), "mesas");
    QTest::keyClick(&v, Qt::Key_F6);
    EXPECT_EQ(v.pantalla_actual(), "mesas");

    // Text that cannot be parsed leaves the window with no shortcuts, instead of keeping the
    // previous ones or stopping it.
    db().set_config("atajos_teclado", "no es json");
    v.aplicar_atajos();
    EXPECT_TRUE(v.atajos_hechos().empty());
}

TEST_F(Ventana, UnaCuentaPasaALaCajaYElCobroAbreDespues)
{
    registrar(TODAS);
    auto& v = abrir(m_admin);
    v.mostrar("mesas");
    // On acceptance the bill is loaded and the register shown straight away, but the charge is
    // queued. That way the event that asked for it finishes before the charge opens.
    EXPECT_TRUE(m_on_cobrar(7, std::int64_t{2}));
    EXPECT_EQ(m_caja->cargada,
              std::make_optional(std::make_pair(std::int64_t{7}, std::optional<std::int64_t>(2))));
    EXPECT_EQ(v.pantalla_actual(), "ventas");
    EXPECT_EQ(m_caja->cobros, 0) << "el cobro espera a que termine el evento actual";
    QCoreApplication::processEvents();
    EXPECT_EQ(m_caja->cobros, 1);

    // When the register refuses the bill, the caller gets false, the tables stay on screen and
    // nothing is queued: cobros is still 1 after the events have run.
    m_caja->acepta = false;
    v.mostrar("mesas");
    EXPECT_FALSE(m_on_cobrar(8, std::nullopt));
    EXPECT_EQ(v.pantalla_actual(), "mesas");
    QCoreApplication::processEvents();
    EXPECT_EQ(m_caja->cobros, 1);

    m_al_cambiar();
    EXPECT_EQ(m_caja->busquedas, 1);
}

TEST_F(Ventana, UnNombreLargoSeRecortaArribaYSeVeEnteroEnElTitulo)
{
    const std::string largo(200, 'M');
    db().set_config("nombre_farmacia", largo);
    registrar({"ventas"});
    auto& v = abrir(m_admin);
    // 200 wide letters cannot fit in the top bar at 1000 pixels, so the visible text is cut with
    // an ellipsis while the tooltip and the window title keep the full name.
    v.resize(1000, 600);
    v.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(v.windowTitle(), QString::fromStdString("Velmora - " + largo));
    EXPECT_TRUE(v.etiqueta_negocio()->text().endsWith(QChar(0x2026)))
        << v.etiqueta_negocio()->text().toStdString();
    EXPECT_EQ(v.etiqueta_negocio()->toolTip().toStdString(), largo);
    // Changing the theme restyles the bar, and the name must come out shortened again, not put
    // back whole.
    v.cambiar_tema(true);
    EXPECT_EQ(v.windowTitle(), QString::fromStdString("Velmora - " + largo));
    EXPECT_TRUE(v.etiqueta_negocio()->text().endsWith(QChar(0x2026)));
}

TEST_F(Ventana, CambiarElTemaLoGuardaYRepintaCadaPantalla)
{
    registrar(TODAS);
    auto& v = abrir(m_admin);
    // Taken as a baseline because only the increases matter here: one refresh for the theme and
    // one more for tras_configurar. Clientes is not the current page, so this also shows that
    // hidden pages are repainted.
    const int antes = m_registro.refrescos["clientes"];
    v.cambiar_tema(true);
    EXPECT_EQ(db().config_texto("tema_oscuro"), "1");
    EXPECT_TRUE(v.oscuro());
    EXPECT_TRUE(v.pantalla("clientes")->oscuro());
    EXPECT_EQ(v.pantalla("clientes")->styleSheet(), estilos_qt::hoja(true));
    EXPECT_EQ(m_registro.refrescos["clientes"], antes + 1);
    v.tras_configurar();
    EXPECT_EQ(m_registro.refrescos["clientes"], antes + 2);
}

TEST_F(Ventana, UnaPantallaQueNoRefrescaSeMuestraIgualYNoSeReporta)
{
    // Refreshes of clientes fail from here on. The three attempts come from mostrar, repintar and
    // tras_configurar; each is still counted, none raises a message box, and the page becomes
    // current all the same.
    m_registro.fallan = {"clientes"};
    registrar(TODAS);
    auto& v = abrir(m_admin);
    v.mostrar("clientes");
    EXPECT_EQ(v.pantalla_actual(), "clientes");
    v.repintar();
    v.tras_configurar();
    EXPECT_TRUE(cajas.cajas().empty());
    EXPECT_EQ(m_registro.refrescos["clientes"], 3);
}

TEST_F(Ventana, SinCajaElBotonDelTurnoAbreElTurnoCompartido)
{
    registrar({"clientes"});
    auto& v = abrir(m_cajero);
    // The script has to be ready before the click, because the dialog opens and is answered inside
    // the click's own handler. By the next line the shift is already in the store, under the user
    // of this window.
    Guion guion({paso<DialogoAbrirTurno>([](DialogoAbrirTurno& d) {
        d.campo_monto()->setValue(250.0);
        QTest::mouseClick(d.boton_abrir(), Qt::LeftButton);
    })});
    QTest::mouseClick(v.boton_turno(), Qt::LeftButton);
    ASSERT_TRUE(db().turno_abierto());
    EXPECT_EQ(db().turno_abierto()->texto("empleado_usuario"), "luis");
    EXPECT_EQ(v.boton_turno()->text(), "🔒 Cerrar turno");
}

TEST_F(Ventana, EtiquetaDeCadaIdent)
{
    EXPECT_EQ(VentanaPrincipal::etiqueta_de("ventas"), "🛒 Caja");
    EXPECT_EQ(VentanaPrincipal::etiqueta_de("reportes"), "📊 Reportes / Balance");
    // An ident without a label is returned as it came. The icon is the text up to the first space
    // once the ends are trimmed, so " X" gives "X" and not an empty icon.
    EXPECT_EQ(VentanaPrincipal::etiqueta_de("otra"), "otra");
    EXPECT_EQ(VentanaPrincipal::_icono_de("🏷 Promociones"), "🏷");
    EXPECT_EQ(VentanaPrincipal::_icono_de(" X"), "X");
}

TEST_F(Ventana, LaVentanaSeVe)
{
    db().set_config("nombre_farmacia", "La Fonda de Doña Lupe");
    db().abrir_turno(std::string("admin"), 500.0);
    pendiente_en_cocina();
    registrar(TODAS);
    auto& v = abrir(m_admin);
    // Sized before being shown so the capture has a known size. The minimum checked afterwards is
    // 900 by 520, well below it.
    v.resize(1366, 728);
    v.show();
    QCoreApplication::processEvents();
    pruebas::guardar_captura(&v, "ventana.png");
    EXPECT_EQ(v.minimumSize(), QSize(900, 520));
    v.cambiar_tema(true);
    QCoreApplication::processEvents();
    pruebas::guardar_captura(&v, "ventana_oscura.png");
}

} // namespace
} // namespace velmora
