// The kitchen and bar screen as a cook uses it: cards in their columns, clocks in their
// colours, the step buttons and what they stamp, the two views and the five-second refresh.
#include "comun/nombre_de_caso.h"
#include "qt_ui/piso/estaciones_qt.h"

#include "datos/estaciones_comun.h"
#include "qt_ui/kit/dialogos_qt.h"

#include "datos/piso_prueba.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "captura_prueba.h"
#include "imprimir_qt.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using pruebas::PisoTest;

// Runs the deletions queued by deleteLater right away, for every receiver. Plain event processing
// outside a running loop leaves them queued, so replaced cards would still count as children of
// the screen.
void vaciar_borrados() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Searches the whole subtree of the card by object name. It returns null when the name is absent,
// and the callers use the result directly, so the names passed here have to match those set on the
// card.
QLabel* hijo(QWidget* carta, const char* nombre)
{
    return carta->findChild<QLabel*>(QString::fromLatin1(nombre));
}

// Takes the first push button in the card, so the tests rely on the step button being the first
// one found there.
QPushButton* boton_de(QWidget* carta) { return carta->findChild<QPushButton*>(); }

QString color_texto(QLabel* l)
{
    // The style sheet reaches the palette when the widget is polished, which normally happens on
    // first show. These tabs are mostly never shown, so without this call the default text colour
    // would be read.
    l->ensurePolished();
    return l->palette().color(QPalette::WindowText).name();
}

// Gives each test one open order on table 5 and two stations with one product each, so that a line
// of tacos lands in the kitchen and a line of beer in the bar. Tests add their lines through
// linea() before building the tab, or refresh afterwards.
class PantallaEstaciones : public PisoTest
{
  protected:
    void SetUp() override
    {
        PisoTest::SetUp();
        cocina = area("Cocina");
        bar = area("Bar");
        tacos = producto("Tacos", 50, 20, cocina);
        cerveza = producto("Cerveza", 40, 15, bar);
        m5 = mesa("5");
        comanda = db().abrir_comanda(m5).entero("id");
    }

    // Adds a line that looks as if it was ordered some minutes ago. The clock goes back, the line
    // is inserted with that time, and the clock returns by the same amount: for 22 minutes, 1320
    // seconds each way, so the present does not drift between calls.
    std::int64_t linea(std::int64_t producto_id, const char* estado = "Pedido", int minutos_atras = 0,
                       const std::optional<std::string>& notas = std::nullopt)
    {
        reloj().avanzar_segundos(-60LL * minutos_atras);
        const auto id = db().agregar_linea(comanda, producto_id, 1, std::nullopt, notas);
        reloj().avanzar_segundos(60LL * minutos_atras);
        // The state is written straight into the row, so a line can start in any column without
        // passing through the earlier steps. Only estado changes, so the update itself stamps no
        // times.
        SQLite::Statement st(db().conn(), "UPDATE comanda_lineas SET estado = ? WHERE id = ?");
        st.bind(1, estado);
        st.bind(2, id);
        st.exec();
        return id;
    }

    Pantalla::EmpleadoGetter cajero()
    {
        return [] { return std::optional<std::string>("ana"); };
    }

    std::int64_t cocina = 0, bar = 0, tacos = 0, cerveza = 0, m5 = 0, comanda = 0;
};

// One waiting time in minutes and the text colour the clock of the card must have at that age.
struct CasoEspera
{
    int minutos;
    const char* color;
};

class ColorDeEspera : public PantallaEstaciones, public ::testing::WithParamInterface<CasoEspera>
{
};

TEST_P(ColorDeEspera, ElRelojDeLaTarjetaSePintaPorLoQueLlevaEsperando)
{
    linea(tacos, "Pedido", GetParam().minutos);
    TabEstaciones tab(db(), cajero());
    auto cartas = tab.panel(0)->tarjetas(0);
    ASSERT_EQ(cartas.size(), 1u);
    auto* reloj_carta = hijo(cartas[0], "reloj");
    EXPECT_EQ(reloj_carta->text(), QStringLiteral("⏱ %1 min").arg(GetParam().minutos));
    EXPECT_EQ(color_texto(reloj_carta), QString::fromLatin1(GetParam().color));
}

// The cases sit on both sides of each limit: 11 minutes is still grey and 12 turns orange, 19 is
// still orange and 20 turns red. Moving either limit by one minute fails a case.
INSTANTIATE_TEST_SUITE_P(Estaciones, ColorDeEspera,
                         ::testing::Values(CasoEspera{11, "#5a5a5a"}, CasoEspera{12, "#b35000"},
                                           CasoEspera{19, "#b35000"}, CasoEspera{20, "#c62828"}),
                         pruebas::NombrePor<&CasoEspera::color>{});

TEST_F(PantallaEstaciones, SinHoraDePedidoElRelojEsUnaRayaGris)
{
    const auto id = linea(tacos);
    // The time is blanked by SQL because linea() gives each row a time of its own. The card must
    // then show a dash in the same grey as a short wait, instead of a number of minutes.
    db().conn().exec("UPDATE comanda_lineas SET pedida_en = '' WHERE id = " + std::to_string(id));
    TabEstaciones tab(db());
    auto* r = hijo(tab.panel(0)->tarjetas(0).at(0), "reloj");
    EXPECT_EQ(r->text(), QStringLiteral("—"));
    EXPECT_EQ(color_texto(r), QStringLiteral("#5a5a5a"));
}

// Covers the same three lines in both views. Separate tabs carry no coloured badge, since the tab
// already names the station; the joint view marks kitchen and bar, while a newly added station
// without a colour stays plain on white.
TEST_F(PantallaEstaciones, LasInsigniasSoloEnLaVistaJuntasYSoloDeEstacionesConColor)
{
    const auto postres = nueva_area("Postres", 3);
    const auto pastel = producto("Pastel", 60, 20, postres);
    linea(tacos, "Pedido", 22, std::string("sin cebolla"));
    linea(cerveza, "En preparación", 13);
    linea(pastel, "Listo", 4);

    {
        // The inner scope destroys this first tab before the setting changes, so the joint view
        // below comes from a new tab reading the stored value.
        TabEstaciones tab(db());
        ASSERT_EQ(tab.pestanas()->count(), 3);
        for (int i = 0; i < 3; ++i) {
            for (int c = 0; c < 3; ++c) {
                for (auto* carta : tab.panel(i)->tarjetas(c)) {
                    EXPECT_FALSE(hijo(carta, "destino")->text().contains("background-color"));
                }
            }
        }
    }
    db().set_config(estaciones_comun::CONFIG_VISTA, estaciones_comun::VISTA_JUNTAS);
    TabEstaciones tab(db());
    ASSERT_EQ(tab.pestanas()->count(), 1);
    auto* p = tab.panel(0);
    // The joint panel belongs to no single station, hence no area id.
    EXPECT_EQ(p->area_id(), std::nullopt);
    auto* de_cocina = p->tarjetas(0).at(0);
    EXPECT_TRUE(
        hijo(de_cocina, "destino")
            ->text()
            .contains(QStringLiteral(
                "background-color:#E65100; color:#ffffff; font-weight:bold;\">&nbsp;&nbsp;Cocina&nbsp;")));
    EXPECT_EQ(de_cocina->property("fondo").toString(), QStringLiteral("FFE0B2"));
    EXPECT_EQ(hijo(de_cocina, "nota")->text(), QStringLiteral("⚠  sin cebolla"));
    EXPECT_TRUE(
        hijo(p->tarjetas(1).at(0), "destino")->text().contains(QStringLiteral("background-color:#1565C0")));
    auto* de_postres = p->tarjetas(2).at(0);
    EXPECT_FALSE(hijo(de_postres, "destino")->text().contains(QStringLiteral("background-color")));
    EXPECT_EQ(de_postres->property("fondo").toString(), QStringLiteral("white"));
    de_postres->ensurePolished();
    EXPECT_EQ(de_postres->palette().color(QPalette::Window).name(), QStringLiteral("#ffffff"));
    de_cocina->ensurePolished();
    EXPECT_EQ(de_cocina->palette().color(QPalette::Window).name(), QStringLiteral("#ffe0b2"));
    // Size, show and event processing give the widgets a real layout before the picture is taken;
    // the checks above do not need the window visible.
    tab.resize(1200, 640);
    tab.show();
    QApplication::processEvents();
    pruebas::guardar_captura(tab, "estaciones_juntas.png");
}

// Lines in Pedido and En preparación count as pending, those in Listo do not. The kitchen has one
// of each, so its tab says 2; the bar has only a ready line, so its tab carries no number, and the
// summary is 2 + 0.
TEST_F(PantallaEstaciones, PestanasYResumenCuentanSoloLoQueFaltaPorHacer)
{
    linea(tacos);
    linea(tacos, "En preparación");
    linea(tacos, "Listo");
    linea(cerveza, "Listo");
    TabEstaciones tab(db());
    EXPECT_EQ(tab.pestanas()->tabText(0), QStringLiteral("  Cocina (2)  "));
    EXPECT_EQ(tab.pestanas()->tabText(1), QStringLiteral("  Bar  "));
    EXPECT_EQ(tab.resumen()->text(), QStringLiteral("2 por salir"));
    EXPECT_EQ(tab.panel(0)->titulo_columna(2)->text(), QStringLiteral("Listas para llevar  (1)"));
    // The tab is never shown, so isVisible would be false for every label. isVisibleTo asks
    // whether the label would appear once its panel does, which tells an empty column from a
    // filled one.
    EXPECT_TRUE(tab.panel(1)->vacio_columna(0)->isVisibleTo(tab.panel(1)));
    EXPECT_FALSE(tab.panel(1)->vacio_columna(2)->isVisibleTo(tab.panel(1)));

    db().conn().exec("UPDATE comanda_lineas SET estado = 'Listo'");
    tab.refrescar();
    EXPECT_EQ(tab.pestanas()->tabText(0), QStringLiteral("  Cocina  "));
    EXPECT_EQ(tab.resumen()->text(), QStringLiteral("Al día"));
}

// Walks one line through the three columns by clicking its button, checking after each click both
// the button text and the stored state, and at the end the two stamped times.
TEST_F(PantallaEstaciones, CadaBotonAvanzaUnPasoYSellaLaHora)
{
    const auto id = linea(tacos);
    TabEstaciones tab(db(), cajero());
    const std::string donde = "SELECT %s FROM comanda_lineas WHERE id = " + std::to_string(id);
    // Puts a column name in place of the two characters of %s and reads that field of the line
    // from the store, so the checks look at what was saved and not at what is painted.
    auto leer = [&](const char* campo) {
        std::string sql = donde;
        sql.replace(sql.find("%s"), 2, campo);
        return valor(sql);
    };
    const struct
    {
        int columna;
        const char* boton;
        const char* estado;
    } pasos[] = {{0, "▶  Empezar", "En preparación"},
                 {1, "✓  Está lista", "Listo"},
                 {2, "🍽  Entregada", "Entregado"}};
    for (const auto& paso : pasos) {
        // The cards are fetched again on each round because the click moves the line to the next
        // column; a pointer kept from the previous round would belong to a card already replaced.
        auto cartas = tab.panel(0)->tarjetas(paso.columna);
        ASSERT_EQ(cartas.size(), 1u) << paso.estado;
        auto* b = boton_de(cartas[0]);
        EXPECT_EQ(b->text(), QString::fromUtf8(paso.boton));
        // One minute passes before each click, so each step has its own time. The second click
        // stamps 13:32 and the third 13:33; a stamp taken at the wrong step would be a minute off.
        reloj().avanzar_segundos(60);
        QTest::mouseClick(b, Qt::LeftButton);
        vaciar_borrados();
        EXPECT_EQ(leer("estado"), paso.estado);
    }
    EXPECT_EQ(leer("lista_en"), "2026-03-14 13:32:00");
    EXPECT_EQ(leer("entregada_en"), "2026-03-14 13:33:00");
    for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(tab.panel(0)->tarjetas(c).empty());
    }
}

// The button is taken while the line exists and the row is then deleted behind the screen's back,
// as if someone else had removed it. The click must give one message and a refresh that drops the
// stale card.
TEST_F(PantallaEstaciones, UnPasoRechazadoAvisaUnaVezYRefresca)
{
    const auto id = linea(tacos);
    TabEstaciones tab(db(), cajero());
    auto* b = boton_de(tab.panel(0)->tarjetas(0).at(0));
    db().conn().exec("DELETE FROM comanda_lineas WHERE id = " + std::to_string(id));
    // Records the message boxes in place of showing them, so it must exist before the click; a
    // real modal box would block the test.
    messagebox::PresentadorGrabado cajas;
    QTest::mouseClick(b, Qt::LeftButton);
    vaciar_borrados();
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, QStringLiteral("No se pudo"));
    EXPECT_EQ(cajas.cajas()[0].mensaje, QStringLiteral("Esa línea no existe."));
    EXPECT_TRUE(tab.panel(0)->tarjetas(0).empty());
    EXPECT_EQ(tab.resumen()->text(), QStringLiteral("Al día"));
}

TEST_F(PantallaEstaciones, SinEstacionesUnaSolaPestanaConAviso)
{
    db().conn().exec("UPDATE areas SET activa = 0");
    TabEstaciones tab(db());
    ASSERT_EQ(tab.pestanas()->count(), 1);
    EXPECT_EQ(tab.pestanas()->tabText(0), QStringLiteral("  Estaciones  "));
    // With no active station the only page is a plain label and not a panel, and the cast fails
    // the test if that changes.
    auto* aviso = qobject_cast<QLabel*>(tab.pestanas()->widget(0));
    ASSERT_NE(aviso, nullptr);
    EXPECT_EQ(aviso->text(), QStringLiteral("No hay estaciones dadas de alta."));
    EXPECT_EQ(tab.resumen()->text(), QStringLiteral("Al día"));
}

// The first tab changes the view and is destroyed; the second is built from nothing but the store.
// What it shows therefore proves that the choice was saved in config and read back on entry.
TEST_F(PantallaEstaciones, LaVistaElegidaSeGuardaYSeRespetaAlVolverAEntrar)
{
    {
        TabEstaciones tab(db());
        EXPECT_EQ(tab.vista(), QStringLiteral("separadas"));
        EXPECT_EQ(tab.pestanas()->count(), 2);
        tab.boton_juntas()->click();
        EXPECT_EQ(tab.pestanas()->count(), 1);
        EXPECT_EQ(tab.pestanas()->tabText(0), QStringLiteral("  Todas  "));
        EXPECT_EQ(valor("SELECT valor FROM config WHERE clave = 'estaciones_vista'"), "juntas");
    }
    TabEstaciones otra(db());
    EXPECT_EQ(otra.vista(), QStringLiteral("juntas"));
    EXPECT_TRUE(otra.boton_juntas()->isChecked());
    EXPECT_EQ(otra.pestanas()->count(), 1);
    EXPECT_TRUE(otra.temporizador().isActive());
    EXPECT_EQ(otra.temporizador().interval(), 5000);
}

// A refresh updates the cards but keeps the set of tabs, so the count stays at 2 after the new
// station is added. Switching to the joint view and back rebuilds the tabs and gives 3.
TEST_F(PantallaEstaciones, UnaEstacionNuevaEsperaAlSiguienteCambioDeVista)
{
    TabEstaciones tab(db());
    nueva_area("Parrilla", 3);
    tab.refrescar();
    EXPECT_EQ(tab.pestanas()->count(), 2);
    tab.boton_juntas()->click();
    tab.boton_separadas()->click();
    EXPECT_EQ(tab.pestanas()->count(), 3);
    EXPECT_EQ(tab.pestanas()->tabText(2), QStringLiteral("  Parrilla  "));
}

// Looks for widgets left behind by repeated refreshes. It starts with three lines per station, and
// on ten of the 500 rounds (0, 50, up to 450) it clicks a waiting kitchen card and adds a new one,
// so waiting cards stay at three while cards in preparation go from none to ten.
TEST_F(PantallaEstaciones, QuinientosRefrescosConClicsNoAmontonanTarjetas)
{
    for (int i = 0; i < 6; ++i) {
        linea(i % 2 ? cerveza : tacos);
    }
    TabEstaciones tab(db(), cajero());
    // Pending deletions are flushed before the first count and again after the loop, so both
    // counts hold live widgets only.
    vaciar_borrados();
    const auto base = tab.findChildren<QWidget*>().size();
    for (int i = 0; i < 500; ++i) {
        tab.refrescar();
        if (i % 50 == 0) {
            auto cartas = tab.panel(0)->tarjetas(0);
            if (!cartas.empty()) {
                QTest::mouseClick(boton_de(cartas[0]), Qt::LeftButton);
            }
            linea(tacos);
        }
        vaciar_borrados();
    }
    vaciar_borrados();
    // Ten more cooking cards are the only growth: one Pedido card became one in preparation.
    const auto despues = tab.findChildren<QWidget*>().size();
    // The growth must split evenly among the ten added cards, with at most 12 widgets each. A
    // widget leaked on each refresh would add hundreds and break the limit.
    const auto por_carta = (despues - base) / 10;
    EXPECT_EQ((despues - base) % 10, 0u);
    EXPECT_LE(por_carta, 12u);
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// Renaming the table makes each read of the lines fail while the tab is open. Three refreshes in a
// row must empty the screen without a single message box, since a box on every five-second tick
// would bury the cook.
TEST_F(PantallaEstaciones, UnaLecturaFallidaDejaLaPantallaVaciaSinAvisos)
{
    linea(tacos);
    TabEstaciones tab(db());
    ASSERT_EQ(tab.panel(0)->tarjetas(0).size(), 1u);
    db().conn().exec("ALTER TABLE comanda_lineas RENAME TO lineas_escondidas");
    messagebox::PresentadorGrabado cajas;
    for (int i = 0; i < 3; ++i) {
        tab.refrescar();
    }
    vaciar_borrados();
    EXPECT_TRUE(cajas.cajas().empty());
    EXPECT_TRUE(tab.panel(0)->tarjetas(0).empty());
    EXPECT_EQ(tab.resumen()->text(), QStringLiteral("Al día"));
    // Once the table is back, one ordinary refresh restores the card: the failure leaves no
    // lasting state in the screen.
    db().conn().exec("ALTER TABLE lineas_escondidas RENAME TO comanda_lineas");
    tab.refrescar();
    EXPECT_EQ(tab.panel(0)->tarjetas(0).size(), 1u);
}

} // namespace
} // namespace velmora
