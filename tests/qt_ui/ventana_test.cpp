// The main window as an employee meets it: which screens the rail offers, folding, the counts
// and the blink of the top bar, F-keys, and the bill handed from a table to the register.
#include "qt_ui/app_qt.h"

#include "datos/database.h"
#include "qt_ui/dialogos_qt.h"
#include "qt_ui/estilos_qt.h"
#include "qt_ui/pantalla_qt.h"

#include "comun/datos_test.h"
#include "guion_qt.h"
#include "imprimir_qt.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <map>

namespace velmora {
namespace {

// Counts how many of each screen were built and refreshed.
struct Registro
{
    // Keyed by ident; an ident with no entry was never built, which tests check with count()
    // because operator[] would insert a zero.
    std::map<std::string, int> construidas;
    std::map<std::string, int> refrescos;
};

// Needs no widgets of its own: the window's behaviour is judged by how often it builds and
// refreshes a screen.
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
    void refrescar() override { ++m_registro.refrescos[m_ident]; }

private:
    std::string m_ident;
    Registro& m_registro;
};

// Both a page and a register, so the same object can sit among the window's pages and receive its
// register calls. Each call only bumps a counter or stores its arguments.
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
        // Kept whatever the answer, so the arguments of a refused bill can be inspected as well.
        cargada = {comanda, cuenta};
        return acepta;
    }
    void cobrar_ahora() override { ++cobros; }
    void _buscar() override { ++busquedas; }

    std::size_t en_espera = 0;
    int vistas_en_espera = 0, turnos = 0, cortes = 0, cobros = 0, busquedas = 0;
    // Set to false to play a register that refuses the bill.
    bool acepta = true;
    std::optional<std::pair<std::int64_t, std::optional<std::int64_t>>> cargada;
};

// The order matters: the administrator test compares page i of the window with entry i of this
// list.
const std::vector<std::string> TODAS = {"ventas",    "inventario", "proveedores", "compras",     "meseros",
                                        "clientes",  "empleados",  "movimientos", "mesas",       "estaciones",
                                        "servicios", "promociones", "tickets",    "reportes",    "auditoria",
                                        "tablets"};

class Ventana : public pruebas::DatosTest
{
protected:
    void SetUp() override
    {
        // Runs before the employees are created, since they are written through db().
        DatosTest::SetUp();
        m_admin = db().crear_empleado("admin", "secreta1", "Ana María López", true);
        m_cajero = db().crear_empleado("luis", "secreta2", "Luis Pérez Soto", false);
    }
    void TearDown() override
    {
        // Destroys the window before the table that supplied its factories, and both before the
        // base class tears down the database.
        m_ventana.reset();
        m_pantallas.reset();
        DatosTest::TearDown();
    }

    void registrar(const std::vector<std::string>& idents)
    {
        std::vector<pantallas_qt::Registro> tabla;
        for (const auto& ident : idents) {
            // The lambda copies ident, because the loop variable is gone by the time the window
            // calls the factory.
            tabla.push_back({ident, [this, ident](const pantallas_qt::Contexto& c) -> Pantalla* {
                                 m_contextos.emplace(ident, c.puede("eliminar_clientes"));
                                 if (ident == "ventas") {
                                     auto* caja = new CajaDePrueba(c, ident, m_registro);
                                     m_caja = caja;
                                     // The callbacks are taken from the register's own context, so
                                     // a test can call them just as a screen would. They stay
                                     // empty when "ventas" is not registered, and calling an empty
                                     // std::function throws.
                                     m_on_cobrar = c.on_cobrar;
                                     m_al_cambiar = c.al_cambiar_catalogo;
                                     return caja;
                                 }
                                 return new PantallaDePrueba(c, ident, m_registro);
                             }});
        }
        m_pantallas = std::make_unique<pantallas_qt::PantallasDePrueba>(std::move(tabla));
    }

    // Call registrar first, since the window builds its screens while it is constructed. A second
    // call replaces the window, leaving earlier references dangling and m_caja pointing at the
    // newest register.
    VentanaPrincipal& abrir(std::int64_t empleado_id)
    {
        m_ventana = std::make_unique<VentanaPrincipal>(db(), *db().obtener_empleado(empleado_id));
        return *m_ventana;
    }

    QStringList rail(VentanaPrincipal& v)
    {
        QStringList r;
        // Direct children only, so labels or buttons nested deeper in the rail do not leak into
        // the list.
        for (auto* w : v.rail()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (auto* b = qobject_cast<QPushButton*>(w); b && b != v.boton_plegar()) {
                r << b->text();
            } else if (auto* l = qobject_cast<QLabel*>(w); l && !l->isHidden()) {
                r << "[" + l->text() + "]";
            }
        }
        return r;
    }

    // Adds one new product of the kitchen area to a single take-away order that is opened on the
    // first call and reused after that. Each call therefore raises the kitchen's pending count by
    // one.
    std::int64_t pendiente_en_cocina()
    {
        static int n = 0;
        SQLite::Statement st(db().conn(), "INSERT INTO productos (nombre, precio_venta, precio_costo, area_id, activo) "
                                          "VALUES (?, 50, 0, (SELECT id FROM areas WHERE nombre = 'Cocina'), 1)");
        st.bind(1, "Plato " + std::to_string(++n));
        st.exec();
        // Must be read before the order is opened, as another insert on this connection would
        // replace the value.
        const auto producto = db().conn().getLastInsertRowid();
        if (!m_comanda) {
            m_comanda = db().abrir_pedido_para_llevar(std::string("Ana"), std::string("Luis")).entero("id");
        }
        return db().agregar_linea(m_comanda, producto, 1);
    }

    Registro m_registro;
    std::map<std::string, bool> m_contextos;
    CajaDePrueba* m_caja = nullptr;
    std::function<bool(std::int64_t, std::optional<std::int64_t>)> m_on_cobrar;
    std::function<void()> m_al_cambiar;
    std::unique_ptr<pantallas_qt::PantallasDePrueba> m_pantallas;
    std::unique_ptr<VentanaPrincipal> m_ventana;
    std::int64_t m_admin = 0, m_cajero = 0, m_comanda = 0;
    messagebox::PresentadorGrabado cajas;
};

TEST_F(Ventana, UnEmpleadoSinPermisosVeSoloLoSuyoYLoOcultoNuncaSeConstruye)
{
    // All sixteen are registered, so anything absent below was held back by the employee's
    // permissions.
    registrar(TODAS);
    auto& v = abrir(m_cajero);
    EXPECT_EQ(rail(v), (QStringList{"🛒 Caja", "[📦  Catálogo]", "📦 Inventario", "[👥  Personas]",
                                    "\U0001F9D1\U0001F373 Meseros", "👥 Clientes", "[💳  Cobros y servicios]",
                                    "🔄 Entradas y Salidas", "🍽 Distribución", "\U0001F468\U0001F373 Cocina y bar",
                                    "🎀 Servicios", "🏷 Promociones", "[📊  Administración]", "🧾 Tickets"}));
    for (const char* oculta : {"proveedores", "compras", "empleados", "reportes", "auditoria", "tablets"}) {
        // A hidden screen must not be built at all, not merely left off the rail; its constructor
        // would have left an entry here.
        EXPECT_EQ(m_registro.construidas.count(oculta), 0u) << oculta;
        EXPECT_EQ(v.pantalla(oculta), nullptr);
    }
    // Sixteen registered less the six checked above leaves ten pages.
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
    // ASSERT rather than EXPECT, because the loop dereferences pagina_en(i), which is null for a
    // page that does not exist.
    ASSERT_EQ(v.paginas(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(v.pagina_en(i)->property("id_pantalla").toString().toStdString(), TODAS[static_cast<std::size_t>(i)]);
        EXPECT_EQ(v.boton_de_rail(TODAS[static_cast<std::size_t>(i)])->text(),
                  VentanaPrincipal::etiqueta_de(TODAS[static_cast<std::size_t>(i)]));
    }
    EXPECT_EQ(v.idents(), TODAS);
    EXPECT_EQ(v.etiqueta_usuario()->texto_completo(), "Ana María López (Administrador)");
}

TEST_F(Ventana, UnPermisoDeReportesLosMuestra)
{
    // Saved before the window opens, because the screens are chosen and built during construction.
    // The grant covers reports alone: the audit screen stays hidden.
    db().set_permisos_empleado(m_cajero, {{"ver_reportes", true}, {"eliminar_clientes", false}}, std::string("admin"));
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
    // Only the group that has a screen keeps its title; the other titles are absent or hidden.
    EXPECT_EQ(rail(v), (QStringList{"[👥  Personas]", "👥 Clientes"}));
    EXPECT_EQ(v.caja(), nullptr);
    // Without "ventas" no page is selected at the start, even though "clientes" exists.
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
    // An index past the end gives null instead of failing, here with no pages at all.
    EXPECT_EQ(v.pagina_en(0), nullptr);
}

TEST_F(Ventana, PlegarDejaLosIconosEnterosYSeRecuerda)
{
    registrar(TODAS);
    auto& v = abrir(m_cajero);
    EXPECT_EQ(v.boton_plegar()->text(), "‹  Ocultar menú");
    // Unfolded, the label is already readable, so the tooltip carries the longer help text; once
    // folded it carries the label instead.
    EXPECT_EQ(v.boton_de_rail("clientes")->toolTip(), AYUDAS.at("clientes"));
    QTest::mouseClick(v.boton_plegar(), Qt::LeftButton);
    EXPECT_TRUE(v.plegado());
    EXPECT_EQ(db().config_texto("menu_plegado"), "1");
    // The width is set on the rail's grandparent, not on the widget that holds the buttons.
    EXPECT_EQ(v.rail()->parentWidget()->parentWidget()->width(), estilos_qt::ANCHO_RAIL_PLEGADO);
    // This icon is two code points, each a surrogate pair in a QString, so it takes four QChars.
    // Cutting the label after the first QChar or the first code point would break it.
    EXPECT_EQ(v.boton_de_rail("meseros")->text(), "\U0001F9D1\U0001F373");
    EXPECT_EQ(v.boton_de_rail("estaciones")->text(), "\U0001F468\U0001F373");
    EXPECT_EQ(v.boton_de_rail("estaciones")->toolTip(), "\U0001F468\U0001F373 Cocina y bar");
    EXPECT_EQ(v.boton_plegar()->text(), "›");
    for (QLabel* t : v.titulos_de_grupo()) {
        EXPECT_TRUE(t->isHidden());
    }
    pruebas::guardar_captura(&v, "ventana_plegada.png");

    QTest::mouseClick(v.boton_plegar(), Qt::LeftButton);
    // Unfolding is stored too, so the setting follows each click and not just the first.
    EXPECT_EQ(db().config_texto("menu_plegado"), "0");
    EXPECT_EQ(v.boton_de_rail("meseros")->text(), "\U0001F9D1\U0001F373 Meseros");
    EXPECT_EQ(v.boton_de_rail("meseros")->toolTip(), AYUDAS.at("meseros"));

    // The next window starts folded when it was left folded.
    QTest::mouseClick(v.boton_plegar(), Qt::LeftButton);
    // The folded state comes from the database, not from the old window. v must not be used from
    // here on, since abrir destroyed the window it refers to.
    auto& otra = abrir(m_cajero);
    EXPECT_TRUE(otra.plegado());
}

TEST_F(Ventana, MostrarMarcaElActivoYRefrescaCadaVez)
{
    registrar(TODAS);
    auto& v = abrir(m_admin);
    // Opening the window already showed the register, which counts as its first refresh.
    EXPECT_EQ(m_registro.refrescos["ventas"], 1);
    QTest::mouseClick(v.boton_de_rail("clientes"), Qt::LeftButton);
    EXPECT_EQ(v.pantalla_actual(), "clientes");
    EXPECT_EQ(v.pagina_actual(), v.pantalla("clientes"));
    EXPECT_TRUE(v.boton_de_rail("clientes")->styleSheet().contains("border-left: 5px solid white"));
    EXPECT_FALSE(v.boton_de_rail("ventas")->styleSheet().contains("border-left: 5px solid white"));
    v.mostrar("clientes");
    // One refresh from the click and one from showing the page that was already current, so the
    // window does not skip a repeat.
    EXPECT_EQ(m_registro.refrescos["clientes"], 2);
    // An unknown ident is ignored and the current page stays.
    v.mostrar("no_existe");
    EXPECT_EQ(v.pantalla_actual(), "clientes");
}

TEST_F(Ventana, LasAlertasSumanEsperaYCocinaYSoloLaCocinaParpadea)
{
    // Added before the window opens, so it belongs to the starting count and must not trigger a
    // blink.
    pendiente_en_cocina();
    registrar(TODAS);
    auto& v = abrir(m_admin);
    EXPECT_EQ(v.boton_alertas()->text(), "🔔 Alertas (1)");
    EXPECT_EQ(v.parpadeos_restantes(), 0) << "lo que ya esperaba no parpadea";

    m_caja->en_espera = 2;
    v.actualizar_contadores();
    // One kitchen line plus two held sales gives 3.
    EXPECT_EQ(v.boton_alertas()->text(), "🔔 Alertas (3)");
    EXPECT_FALSE(v.timer_parpadeo()->isActive()) << "una venta en espera nunca parpadea";

    for (int i = 0; i < 3; ++i) {
        pendiente_en_cocina();
    }
    v.actualizar_contadores();
    // The kitchen went from 1 to 4 and two sales are still held: 4 + 2 = 6. It is the kitchen's
    // rise that starts the blink.
    EXPECT_EQ(v.boton_alertas()->text(), "🔔 Alertas (6)");
    EXPECT_TRUE(v.timer_parpadeo()->isActive());
    EXPECT_EQ(v.parpadeos_restantes(), PARPADEOS);
    // Lit on ticks 1, 3, ... 11; the twelfth ends it.
    for (int tic = 1; tic <= 11; ++tic) {
        // Emits the timer's signal by hand, so the blink advances one tick at a time without
        // waiting for real time.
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
    // Added after the window opened, so the kitchen rises from 0 to 1 and the next recount starts
    // a blink.
    pendiente_en_cocina();
    v.actualizar_contadores();
    QMetaObject::invokeMethod(v.timer_parpadeo(), "timeout");
    QMetaObject::invokeMethod(v.timer_parpadeo(), "timeout");
    EXPECT_EQ(v.parpadeos_restantes(), PARPADEOS - 2);
    v.actualizar_contadores();
    // The recount found the same 1 line, so the countdown keeps its place; restarting on every
    // recount could keep it blinking indefinitely.
    EXPECT_EQ(v.parpadeos_restantes(), PARPADEOS - 2) << "sin subida no se reinicia";
    pendiente_en_cocina();
    v.actualizar_contadores();
    // From 1 to 2 lines is a rise, so the countdown is full again, and it starts unlit, as any
    // blink does before its first tick.
    EXPECT_EQ(v.parpadeos_restantes(), PARPADEOS);
    EXPECT_FALSE(v.boton_alertas()->styleSheet().contains(COLOR_PARPADEO));
    v.dejar_de_parpadear();
    EXPECT_FALSE(v.timer_parpadeo()->isActive());
    EXPECT_EQ(v.parpadeos_restantes(), 0);
}

TEST_F(Ventana, LoAtrasadoPoneRojoElTextoYLoPendienteNo)
{
    registrar({"ventas"});
    pendiente_en_cocina();
    auto& v = abrir(m_admin);
    EXPECT_FALSE(v.hay_algo_atrasado());
    EXPECT_TRUE(v.boton_alertas()->styleSheet().contains("color: #333333"));
    // Moves the test clock 720 seconds on, with no waiting. The test fixes only that a fresh line
    // is not late and one of twelve minutes is, not where the limit lies.
    reloj().avanzar_segundos(12 * 60);
    // The colour is worked out during a recount, so moving the clock alone would not change the
    // button.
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
    // The note made only of spaces does not count, which leaves 2 of the 3.
    db().set_notas_personalizadas({"  ", "Falta gas", "Llamar al técnico"});
    v.actualizar_contadores();
    EXPECT_EQ(v.boton_notas()->text(), "📝 Notas (2)");
    // The counters run on their own timer from construction.
    EXPECT_TRUE(v.timer_contadores()->isActive());
    EXPECT_EQ(v.timer_contadores()->interval(), MS_ENTRE_CONTADORES);
    db().set_notas_personalizadas({"", "", ""});
    // Fires the timer instead of calling actualizar_contadores, which also proves that the timer
    // is connected to the recount. With nothing but empty notes the number disappears rather than
    // showing (0).
    QMetaObject::invokeMethod(v.timer_contadores(), "timeout");
    EXPECT_EQ(v.boton_notas()->text(), "📝 Notas");
}

TEST_F(Ventana, ElBotonDelTurnoSigueAlAlmacen)
{
    registrar({"ventas"});
    auto& v = abrir(m_admin);
    EXPECT_EQ(v.boton_turno()->text(), "💰 Abrir turno");
    // Opened in the database without going through the register, so the new button text can only
    // come from what is stored.
    db().abrir_turno(std::string("admin"), 100.0);
    v.actualizar_contadores();
    EXPECT_EQ(v.boton_turno()->text(), "🔒 Cerrar turno");
    EXPECT_TRUE(v.boton_turno()->styleSheet().contains(estilos_qt::PELIGRO));
    // The top bar's action is the register's.
    QTest::mouseClick(v.boton_turno(), Qt::LeftButton);
    // The click reaches _turno even though the button now reads "Cerrar turno"; the window leaves
    // it to the register to act on the open shift.
    EXPECT_EQ(m_caja->turnos, 1);
}

TEST_F(Ventana, LasTeclasMuestranSoloPantallasQueLaVentanaTiene)
{
    // Covers four cases: the "tab:" prefix, a bare ident, a screen this cashier does not have, and
    // a value that is not a string. Only the first two become shortcuts.
    db().set_config("atajos_teclado", R"({"F5": "tab:clientes", "F6": "clientes", "F7": "tab:empleados", "F8": 3})");
    registrar(TODAS);
    auto& v = abrir(m_cajero);
    using A = std::pair<QString, std::string>;
    EXPECT_EQ(v.atajos_hechos(), (std::vector<A>{{"F5", "clientes"}, {"F6", "clientes"}}));
    v.show();
    // Shortcuts respond only in the active window, so without this the key presses below could do
    // nothing.
    QApplication::setActiveWindow(&v);
    QTest::keyClick(&v, Qt::Key_F5);
    EXPECT_EQ(v.pantalla_actual(), "clientes");
    // Leaves "clientes" first; otherwise the F6 check would pass even if the key did nothing.
    v.mostrar("ventas");
    QTest::keyClick(&v, Qt::Key_F6);
    EXPECT_EQ(v.pantalla_actual(), "clientes");
    QTest::keyClick(&v, Qt::Key_F7);
    EXPECT_EQ(v.pantalla_actual(), "clientes");

    // Rebuilt after the dialog saved: the old keys are gone, never two screens on one key.
    db().set_config("atajos_teclado", R"({"F5": "tab:mesas"})");
    v.aplicar_atajos();
    // Counted before any event is processed, so an old shortcut still parented to the window and
    // merely waiting for deletion would be counted too.
    EXPECT_EQ(v.findChildren<QShortcut*>().size(), 1);
    QTest::keyClick(&v, Qt::Key_F5);
    EXPECT_EQ(v.pantalla_actual(), "mesas");
    QTest::keyClick(&v, Qt::Key_F6);
    EXPECT_EQ(v.pantalla_actual(), "mesas");

    db().set_config("atajos_teclado", "no es json");
    v.aplicar_atajos();
    // Unreadable settings give no shortcuts at all: the parse error does not escape, and the
    // previous F5 is dropped as well.
    EXPECT_TRUE(v.atajos_hechos().empty());
}

TEST_F(Ventana, UnaCuentaPasaALaCajaYElCobroAbreDespues)
{
    registrar(TODAS);
    auto& v = abrir(m_admin);
    // Start away from the register, so that the switch to it can be seen.
    v.mostrar("mesas");
    // Order 7 and its account 2, passed through the callback as a table screen would do it.
    EXPECT_TRUE(m_on_cobrar(7, std::int64_t{2}));
    EXPECT_EQ(m_caja->cargada, std::make_optional(std::make_pair(std::int64_t{7}, std::optional<std::int64_t>(2))));
    EXPECT_EQ(v.pantalla_actual(), "ventas");
    EXPECT_EQ(m_caja->cobros, 0) << "el cobro espera a que termine el evento actual";
    // Runs the queued charge, which was put off until the caller's own event had finished.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_caja->cobros, 1);

    m_caja->acepta = false;
    v.mostrar("mesas");
    EXPECT_FALSE(m_on_cobrar(8, std::nullopt));
    // A refusal leaves the employee on the tables page, and the count below stays at 1 because no
    // charge was queued.
    EXPECT_EQ(v.pantalla_actual(), "mesas");
    QCoreApplication::processEvents();
    EXPECT_EQ(m_caja->cobros, 1);

    m_al_cambiar();
    // A catalogue change makes the register run its search again.
    EXPECT_EQ(m_caja->busquedas, 1);
}

TEST_F(Ventana, UnNombreLargoSeRecortaArribaYSeVeEnteroEnElTitulo)
{
    // Two hundred wide letters cannot fit in a bar 1000 pixels across, so the label has to be
    // shortened.
    const std::string largo(200, 'M');
    db().set_config("nombre_farmacia", largo);
    registrar({"ventas"});
    auto& v = abrir(m_admin);
    v.resize(1000, 600);
    v.show();
    // Lets the layout give the label its real width; the cut depends on that width.
    QCoreApplication::processEvents();
    EXPECT_EQ(v.windowTitle(), QString::fromStdString("Velmora - " + largo));
    // U+2026 is the single ellipsis character. The full name stays available in the tooltip and
    // the window title.
    EXPECT_TRUE(v.etiqueta_negocio()->text().endsWith(QChar(0x2026))) << v.etiqueta_negocio()->text().toStdString();
    EXPECT_EQ(v.etiqueta_negocio()->toolTip().toStdString(), largo);
    // Changing the theme must not put the uncut name back in the label.
    v.cambiar_tema(true);
    EXPECT_EQ(v.windowTitle(), QString::fromStdString("Velmora - " + largo));
    EXPECT_TRUE(v.etiqueta_negocio()->text().endsWith(QChar(0x2026)));
}

TEST_F(Ventana, CambiarElTemaLoGuardaYRepintaCadaPantalla)
{
    registrar(TODAS);
    auto& v = abrir(m_admin);
    // The difference is compared, not the total, so the test does not depend on how many refreshes
    // came before.
    const int antes = m_registro.refrescos["clientes"];
    v.cambiar_tema(true);
    EXPECT_EQ(db().config_texto("tema_oscuro"), "1");
    EXPECT_TRUE(v.oscuro());
    EXPECT_TRUE(v.pantalla("clientes")->oscuro());
    EXPECT_EQ(v.pantalla("clientes")->styleSheet(), estilos_qt::hoja(true));
    // "clientes" is not the page on view, so the theme change refreshes hidden pages as well, once
    // each time.
    EXPECT_EQ(m_registro.refrescos["clientes"], antes + 1);
    v.tras_configurar();
    EXPECT_EQ(m_registro.refrescos["clientes"], antes + 2);
}

TEST_F(Ventana, EtiquetaDeCadaIdent)
{
    EXPECT_EQ(VentanaPrincipal::etiqueta_de("ventas"), "🛒 Caja");
    EXPECT_EQ(VentanaPrincipal::etiqueta_de("reportes"), "📊 Reportes / Balance");
    // An ident without a label comes back unchanged instead of as empty text.
    EXPECT_EQ(VentanaPrincipal::etiqueta_de("otra"), "otra");
    EXPECT_EQ(VentanaPrincipal::_icono_de("🏷 Promociones"), "🏷");
    // A leading space is skipped; cutting at the first space would otherwise give an empty icon.
    EXPECT_EQ(VentanaPrincipal::_icono_de(" X"), "X");
}

TEST_F(Ventana, LaVentanaSeVe)
{
    db().set_config("nombre_farmacia", "La Fonda de Doña Lupe");
    // The open shift and the pending dish put the top bar in a busy state before the picture is
    // taken.
    db().abrir_turno(std::string("admin"), 500.0);
    pendiente_en_cocina();
    registrar(TODAS);
    auto& v = abrir(m_admin);
    v.resize(1366, 728);
    v.show();
    QCoreApplication::processEvents();
    pruebas::guardar_captura(&v, "ventana.png");
    // The lower limit is read after a resize to 1366 x 728, so it shows that enlarging the window
    // leaves the minimum alone.
    EXPECT_EQ(v.minimumSize(), QSize(900, 520));
}

} // namespace
} // namespace velmora
