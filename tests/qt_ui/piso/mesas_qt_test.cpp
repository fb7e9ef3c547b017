// The tables screen as the desk uses it: clicks and drags on the plan and the tray, the
// opening of a table, the table dialogs and the automatic arrangement, on a real file.
#include "comun/nombre_de_caso.h"
#include "datos/database.h"
#include "datos/mesas_comun.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/piso/acomodo_qt.h"
#include "qt_ui/piso/comanda_qt.h"
#include "qt_ui/piso/croquis_qt.h"
#include "qt_ui/piso/mesas_qt.h"

#include "captura_prueba.h"
#include "comun/datos_test.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineF>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <thread>

namespace velmora {
namespace {

using pruebas::DatosTest;

// Shared ground for the tests of this screen: a store with one dish, helpers that translate plan
// fractions into pixels and read back positions, and recorders for message boxes and opened order
// windows. Tests prepare the store first and then call pantalla(), because the screen paints what
// it read at its last refresh.
class PantallaMesas : public DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        db().conn().exec(
            "INSERT INTO productos (nombre, precio_venta, precio_costo, activo) VALUES ('Tacos', 50, 20, 1)");
        tacos = db().conn().getLastInsertRowid();
    }

    // Adds a table and, if a place is given, puts it there. Places are fractions of the plan from
    // 0 to 1, so they do not depend on the window size. Without a place the table has no position
    // and appears in the tray.
    std::int64_t mesa(const std::string& numero, std::optional<std::int64_t> capacidad = 4,
                      std::optional<std::pair<double, double>> lugar = std::nullopt,
                      const std::optional<std::string>& zona = std::nullopt)
    {
        const auto id = db().agregar_mesa(numero, zona, capacidad);
        if (lugar) {
            db().mover_mesa(id, lugar->first, lugar->second);
        }
        return id;
    }

    // A screen laid out at a known size, with a fake order window that records what it opened.
    std::unique_ptr<TabMesas> pantalla(bool gestiona = true, CobrarCuenta cobrar = {})
    {
        auto tab = std::make_unique<TabMesas>(
            db(), [] { return std::optional<std::string>("ana"); }, gestiona, false, std::move(cobrar),
            [this](QWidget* padre, std::int64_t comanda_id, std::function<void()>) -> QDialog* {
                // Notes the order id instead of building the real window, so abiertas tells how
                // many windows were opened and for which orders.
                abiertas.push_back(comanda_id);
                auto* d = new QDialog(padre);
                // The action is queued with a zero delay and runs once the dialog's own event loop
                // is turning. By default it rejects the dialog, because otherwise the call that
                // opened it would not return. The dialog is the timer's context, so the action is
                // dropped if it dies first.
                if (al_abrir_ventana) {
                    QTimer::singleShot(0, d, [this, d] { al_abrir_ventana(d); });
                } else {
                    QTimer::singleShot(0, d, &QDialog::reject);
                }
                return d;
            });
        tab->resize(1200, 800);
        tab->show();
        // The plan needs its final size before positions are turned into pixels, so the window
        // must be exposed first and refreshed afterwards. The check is an EXPECT because an ASSERT
        // cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
        tab->refrescar();
        return tab;
    }

    // Turns plan fractions into a pixel of the plan as it is laid out now, cutting off decimals. A
    // drop at such a point may therefore store a slightly different fraction, which is why the
    // drag tests compare with a tolerance.
    QPoint en_el_plano(TabMesas& tab, double fx, double fy)
    {
        auto* plano = tab.croquis()->plano();
        return QPoint(static_cast<int>(fx * plano->width()), static_cast<int>(fy * plano->height()));
    }

    std::string pos(std::int64_t mesa_id)
    {
        // In SQL, joining text with NULL gives NULL, so each coordinate is replaced by the word
        // null first. A placed table reads like 0.5,0.5 and one in the tray null,null.
        return valor(
            "SELECT coalesce(pos_x, 'null') || ',' || coalesce(pos_y, 'null') FROM mesas WHERE id = " +
            std::to_string(mesa_id));
    }

    // The texts one surface recorded, in order.
    static QStringList textos(const LienzoCroquis& l)
    {
        QStringList t;
        for (const auto& o : l.ordenes()) {
            if (const auto* x = std::get_if<TextoCroquis>(&o)) {
                t << x->texto;
            }
        }
        return t;
    }

    // The fill recorded for the first shape under a point.
    static QString relleno_en(const LienzoCroquis& l, const QPointF& p)
    {
        // Walks the recorded shapes in drawing order and returns the first that contains the
        // point, skipping thin outlines, the dark #212121 fill and rectangles wider than 200,
        // which are zone backgrounds. An empty string means that no table covers the point.
        for (const auto& o : l.ordenes()) {
            if (const auto* f = std::get_if<FiguraCroquis>(&o);
                f && f->contiene(p) && f->grosor >= 2 && f->relleno.name() != QStringLiteral("#212121")) {
                // zone regions are under the tables: keep looking for the last one
                if (f->tipo == FiguraCroquis::Tipo::rectangulo && f->caja.width() > 200) {
                    continue;
                }
                return f->relleno.name();
            }
        }
        return {};
    }

    // Runs `accion` on the first modal dialog of type T that opens, from the event loop it runs.
    // The watcher dies with the test, so one whose dialog never opened cannot catch the next test's.
    template <class T> void cuando_abra(std::function<void(T*)> accion)
    {
        auto* timer = new QTimer(&vigilantes);
        timer->setInterval(0);
        // The zero interval makes the timer look at the active modal widget on each pass of the
        // event loop, including the loop run by the dialog itself. A modal dialog of another type
        // is ignored and the search goes on.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, accion] {
            if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
                // The timer stops before the action runs, because the action may turn the event
                // loop again and would otherwise be started a second time on the same dialog. It
                // is deleted later since this code runs inside its own signal.
                timer->stop();
                timer->deleteLater();
                accion(d);
            }
        });
        timer->start();
    }

    std::int64_t tacos = 0;
    // Order ids in the sequence their windows were opened, one entry per window.
    std::vector<std::int64_t> abiertas;
    // What to do with an opened order window. When set, it must close the dialog itself; when
    // empty, the window is rejected automatically.
    std::function<void(QDialog*)> al_abrir_ventana;
    // Lives as long as the test and keeps the message boxes in order, so no real box blocks the
    // run and a test can check both their number and their text.
    messagebox::PresentadorGrabado cajas;
    QObject vigilantes;
};

// ---- gestures ----

struct CasoGesto
{
    // Each case gives the travel in pixels, whether the user may arrange tables, and whether the
    // gesture must count as a click that opens the table.
    const char* nombre;
    int movimiento;
    bool gestiona;
    bool abre;
};

class GestoSobreUnaMesa : public PantallaMesas, public ::testing::WithParamInterface<CasoGesto>
{
};

// Up to 6 pixels of travel are taken as a shaky click: the table opens and its place is kept. From
// 7 on it is a drag, which moves the table and opens nothing. A user without rights cannot drag,
// so even 40 pixels still open the table.
TEST_P(GestoSobreUnaMesa, SeisPixelesSonUnClicSieteUnArrastre)
{
    const auto& c = GetParam();
    const auto id = mesa("1", 4, std::pair{0.5, 0.5});
    auto tab = pantalla(c.gestiona);
    bool abierta = false;
    cuando_abra<DialogoComensales>([&](DialogoComensales* d) {
        abierta = true;
        d->reject();
    });
    auto* plano = tab->croquis()->plano();
    const QPoint p = en_el_plano(*tab, 0.5, 0.5);
    const std::string antes = pos(id);
    QTest::mousePress(plano, Qt::LeftButton, {}, p);
    QTest::mouseMove(plano, p + QPoint(c.movimiento, 0));
    QTest::mouseRelease(plano, Qt::LeftButton, {}, p + QPoint(c.movimiento, 0));
    if (c.abre) {
        QTRY_VERIFY_WITH_TIMEOUT(abierta, 5000); // the click opens the table, on a zero-delay timer
    } else {
        // Lets the event loop run before checking, so that an opening queued by mistake would have
        // had its chance to appear.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(abierta);
    }
    if (c.abre) {
        EXPECT_EQ(pos(id), antes);
        EXPECT_TRUE(cajas.cajas().empty());
    } else {
        EXPECT_NE(pos(id), antes);
    }
    // Whatever the outcome, the release must leave no gesture pending, or later mouse movement
    // would carry the table along.
    EXPECT_FALSE(tab->croquis()->_arrastrando());
}

INSTANTIATE_TEST_SUITE_P(Mesas, GestoSobreUnaMesa,
                         ::testing::Values(CasoGesto{"SeisConDerechos", 6, true, true},
                                           CasoGesto{"SieteConDerechos", 7, true, false},
                                           CasoGesto{"SieteSinDerechos", 7, false, true},
                                           CasoGesto{"CuarentaSinDerechos", 40, false, true}),
                         [](const ::testing::TestParamInfo<CasoGesto>& p) {
                             return std::string(p.param.nombre);
                         });

TEST_F(PantallaMesas, UnClicAbreLaMesaYUnArrastreNunca)
{
    const auto id = mesa("1", 4, std::pair{0.5, 0.5});
    auto tab = pantalla();
    // The buttons count from one diner, so index 2 means three diners, the number checked below in
    // the stored order.
    cuando_abra<DialogoComensales>([](DialogoComensales* d) { d->botones()[2]->click(); });
    const QPoint p = en_el_plano(*tab, 0.5, 0.5);
    QTest::mouseClick(tab->croquis()->plano(), Qt::LeftButton, {}, p);
    ASSERT_EQ(abiertas.size(), 1u);
    const auto k = db().comanda_abierta_de_mesa(id);
    ASSERT_TRUE(k);
    EXPECT_EQ(abiertas[0], k->entero("id"));
    EXPECT_EQ(k->entero("comensales"), 3);
    EXPECT_EQ(k->texto("mesero"), "ana"); // no waiters: the desk user's login (no employee row)
}

// Follows one table through a series of drops that depend on each other: two that write nothing,
// one held at the left edge, one into the tray and one back onto the plan.
TEST_F(PantallaMesas, SoltarEnLaBandejaEnElHuecoOFueraDelPlano)
{
    const auto id = mesa("1", 4, std::pair{0.5, 0.5});
    auto tab = pantalla();
    auto* plano = tab->croquis()->plano();
    const QPoint p = en_el_plano(*tab, 0.5, 0.5);
    // The press is fixed at the centre of the plan, where the table stays through the two drops
    // that write nothing. It is still there for the third drag, the one that finally moves it.
    auto arrastrar = [&](QPoint hasta) {
        QTest::mousePress(plano, Qt::LeftButton, {}, p);
        QTest::mouseMove(plano, hasta);
        QTest::mouseRelease(plano, Qt::LeftButton, {}, hasta);
    };
    // The gap of 6 px between plan and tray, and above the plan: nothing is written.
    arrastrar(QPoint(p.x(), plano->height() + 3));
    EXPECT_EQ(pos(id), "0.5,0.5");
    arrastrar(QPoint(p.x(), -5));
    EXPECT_EQ(pos(id), "0.5,0.5");
    // Beyond the left edge it stays on the edge.
    arrastrar(QPoint(-80, p.y()));
    EXPECT_EQ(valor("SELECT pos_x FROM mesas WHERE id = " + std::to_string(id)), "0.0");
    // A release over the tray (it reaches the plan, which took the press) stores it there.
    auto* vista = tab->croquis()->marco_bandeja()->viewport();
    // Qt sends the moves and the release to the widget that took the press, even outside its
    // borders. The tray point is therefore converted to global coordinates and back into those of
    // the plan.
    const QPoint en_bandeja = plano->mapFromGlobal(vista->mapToGlobal(QPoint(300, 50)));
    // The table now has its centre on the left edge, so the press goes 30 pixels inward: still
    // within its radius of 44 and clearly inside the plan.
    QTest::mousePress(plano, Qt::LeftButton, {}, en_el_plano(*tab, 0.0, 0.5) + QPoint(30, 0));
    QTest::mouseMove(plano, en_bandeja);
    // The tray lights up while a table hovers over it and must go dark again on release.
    EXPECT_TRUE(tab->croquis()->bandeja()->resaltado());
    QTest::mouseRelease(plano, Qt::LeftButton, {}, en_bandeja);
    EXPECT_FALSE(tab->croquis()->bandeja()->resaltado());
    EXPECT_EQ(pos(id), "null,null");
    EXPECT_TRUE(textos(*tab->croquis()->bandeja()).contains(QStringLiteral("Mesa 1")));

    // And back from the tray onto the plan, at the drop point.
    auto* bandeja = tab->croquis()->bandeja();
    // The first circle of the tray starts at x = 40 and has a radius of 44, so its centre is at
    // 84.
    const QPoint en_bandeja_local(40 + 44, mesas_comun::Y_BANDEJA);
    const QPoint destino = bandeja->mapFromGlobal(plano->mapToGlobal(en_el_plano(*tab, 0.25, 0.5)));
    QTest::mousePress(bandeja, Qt::LeftButton, {}, en_bandeja_local);
    QTest::mouseMove(bandeja, destino);
    QTest::mouseRelease(bandeja, Qt::LeftButton, {}, destino);
    EXPECT_NEAR(std::stod(valor("SELECT pos_x FROM mesas WHERE id = " + std::to_string(id))), 0.25, 0.01);
}

// Two joined tables must behave as one piece on the plan and in the tray. The label joins their
// numbers, and two tables of four show 6 places, not 8.
TEST_F(PantallaMesas, UnGrupoSeMueveEnteroYVuelveDeLaBandejaPegado)
{
    const auto a = mesa("4", 4, std::pair{0.3, 0.5});
    const auto b = mesa("5", 4, std::pair{0.4, 0.5});
    db().juntar_mesas(a, b);
    auto tab = pantalla();
    auto* plano = tab->croquis()->plano();
    EXPECT_TRUE(textos(*plano).contains(QStringLiteral("Mesa 4 + 5")));
    EXPECT_TRUE(textos(*plano).contains(QStringLiteral("6 pers.")));
    // The press is halfway between the two tables and the drag covers a tenth of the plan's width,
    // so both must shift by 0.1: from 0.3 to 0.4 and from 0.4 to 0.5.
    const QPoint p = en_el_plano(*tab, 0.35, 0.5);
    const QPoint q = p + QPoint(plano->width() / 10, 0);
    QTest::mousePress(plano, Qt::LeftButton, {}, p);
    QTest::mouseMove(plano, q);
    QTest::mouseRelease(plano, Qt::LeftButton, {}, q);
    EXPECT_NEAR(std::stod(valor("SELECT pos_x FROM mesas WHERE id = " + std::to_string(a))), 0.4, 0.01);
    EXPECT_NEAR(std::stod(valor("SELECT pos_x FROM mesas WHERE id = " + std::to_string(b))), 0.5, 0.01);

    // Taking the principal off the plan in the store sends the group to the tray. The change is
    // made behind the screen, hence the explicit refresh before pressing there.
    db().desacomodar_mesa(a);
    tab->refrescar();
    auto* bandeja = tab->croquis()->bandeja();
    const QPoint destino = bandeja->mapFromGlobal(plano->mapToGlobal(en_el_plano(*tab, 0.2, 0.3)));
    // The first centre is at 84, its edge at 128, and after a gap of 16 the next circle is centred
    // at 188. Pressing there picks the group up away from its first table, and the whole group
    // must still follow.
    QTest::mousePress(bandeja, Qt::LeftButton, {}, QPoint(40 + 44 + 44 + 16 + 44, mesas_comun::Y_BANDEJA));
    QTest::mouseMove(bandeja, destino);
    QTest::mouseRelease(bandeja, Qt::LeftButton, {}, destino);
    // The principal lands at the drop point and the other beside it, one diameter apart.
    const double xa = std::stod(valor("SELECT pos_x FROM mesas WHERE id = " + std::to_string(a)));
    const double xb = std::stod(valor("SELECT pos_x FROM mesas WHERE id = " + std::to_string(b)));
    EXPECT_NEAR(xa, 0.2, 0.01);
    // The distance is computed from the diameter and not taken from the mouse, so it is checked
    // almost exactly, while the drop point allows for whole pixels.
    EXPECT_NEAR(xb - xa, 88.0 / plano->width(), 1e-9);
}

// A table with an open order may not leave the plan, since its bill would vanish from view. The
// drop on the tray is refused with one message and the stored position stays as it was.
TEST_F(PantallaMesas, LaBandejaNoGuardaUnaMesaConCuentaAbierta)
{
    const auto id = mesa("3", 4, std::pair{0.5, 0.5});
    db().abrir_comanda(id);
    auto tab = pantalla();
    auto* plano = tab->croquis()->plano();
    auto* vista = tab->croquis()->marco_bandeja()->viewport();
    const QPoint en_bandeja = plano->mapFromGlobal(vista->mapToGlobal(QPoint(300, 50)));
    QTest::mousePress(plano, Qt::LeftButton, {}, en_el_plano(*tab, 0.5, 0.5));
    QTest::mouseMove(plano, en_bandeja);
    QTest::mouseRelease(plano, Qt::LeftButton, {}, en_bandeja);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, QStringLiteral("No se puede guardar"));
    EXPECT_EQ(cajas.cajas()[0].mensaje,
              QStringLiteral("La mesa 3 tiene una cuenta abierta. Cóbrala o cancélala antes "
                             "de quitarla del croquis."));
    EXPECT_EQ(pos(id), "0.5,0.5");
}

// A drag can lose its release in several ways. The test starts three and ends each differently: by
// the periodic tick, by the window losing focus and by hiding the screen. In each case the table
// must be let go.
TEST_F(PantallaMesas, UnaMesaSostenidaNuncaSeQuedaPegada)
{
    mesa("1", 4, std::pair{0.5, 0.5});
    auto tab = pantalla();
    QTest::mousePress(tab->croquis()->plano(), Qt::LeftButton, {}, en_el_plano(*tab, 0.5, 0.5));
    ASSERT_TRUE(tab->croquis()->_arrastrando());
    // The release went to another window: the next tick finds no button down and lets go.
    QWidget otra;
    QTest::mouseRelease(&otra, Qt::LeftButton);
    // The plan has not seen the release, so the gesture is still alive here; this makes sure that
    // it is the tick that ends it.
    ASSERT_TRUE(tab->croquis()->_arrastrando());
    tab->_al_tic();
    EXPECT_FALSE(tab->croquis()->_arrastrando());
    QTest::mousePress(tab->croquis()->plano(), Qt::LeftButton, {}, en_el_plano(*tab, 0.5, 0.5));
    QEvent desactivada(QEvent::WindowDeactivate);
    QApplication::sendEvent(tab->croquis()->plano(), &desactivada);
    EXPECT_FALSE(tab->croquis()->_arrastrando());
    QTest::mousePress(tab->croquis()->plano(), Qt::LeftButton, {}, en_el_plano(*tab, 0.5, 0.5));
    tab->hide();
    EXPECT_FALSE(tab->croquis()->_arrastrando());
}

// The two centres are 0.02 of the plan's width apart, far less than a diameter of 88, so the
// circles overlap. The later table is on top and wins in the shared area, while the lower one
// still answers on a diner dot that sticks out.
TEST_F(PantallaMesas, LaMesaDeEncimaGanaTambienSobreLosPuntosDeOtra)
{
    const auto abajo = mesa("1", 4, std::pair{0.5, 0.5});
    const auto arriba = mesa("2", 4, std::pair{0.52, 0.5});
    db().abrir_comanda(abajo, std::nullopt, std::nullopt, 4.0);
    auto tab = pantalla();
    auto* plano = tab->croquis()->plano();
    const QPointF centro_abajo = en_el_plano(*tab, 0.5, 0.5);
    // Straight above the lower table sits its first diner dot, at R + 7.
    EXPECT_EQ(plano->mesa_en(centro_abajo - QPointF(0, 44 + 7)), abajo);
    EXPECT_EQ(plano->mesa_en(centro_abajo + QPointF(10, 0)), arriba);
    // An empty spot of the plan gives no table at all.
    EXPECT_EQ(plano->mesa_en(QPointF(5, 5)), std::nullopt);
}

// ---- what the plan shows ----

TEST_F(PantallaMesas, LosCuatroEstadosSePintanSinLeerElAlmacen)
{
    mesa("1", 4, std::pair{0.15, 0.3}, std::string("Salón"));
    const auto ocupada = mesa("2", 4, std::pair{0.35, 0.3}, std::string("Salón"));
    const auto apartada = mesa("3", 4, std::pair{0.55, 0.3}, std::string("Terraza"));
    const auto mandada = mesa("4", 4, std::pair{0.75, 0.3}, std::string("Terraza"));
    const auto g1 = mesa("5", 2, std::pair{0.3, 0.7});
    const auto g2 = mesa("6", 6, std::pair{0.4, 0.7});
    db().juntar_mesas(g1, g2);
    mesa("7", std::nullopt);
    db().abrir_comanda(ocupada, std::nullopt, std::nullopt, 2.0);
    db().agregar_reservacion("Ana", "2026-03-14 14:00:00", {apartada}, 2);
    const auto k = db().abrir_comanda(mandada, std::nullopt, std::nullopt, 3.0);
    // This table has a reservation as well as a requested bill. It must be painted magenta, so the
    // bill takes precedence over the reservation, yet it still counts among the reserved ones in
    // the summary.
    db().agregar_reservacion("Beto", "2026-03-14 14:00:00", {mandada}, 2);
    db().conn().exec("UPDATE comandas SET cobro_pedido_en = '2026-03-14 13:20:00' WHERE id = " +
                     std::to_string(k.entero("id")));
    auto tab = pantalla();
    auto* plano = tab->croquis()->plano();
    auto centro = [&](double fx, double fy) { return QPointF(en_el_plano(*tab, fx, fy)); };
    EXPECT_EQ(relleno_en(*plano, centro(0.15, 0.3)), "#2e7d32");
    EXPECT_EQ(relleno_en(*plano, centro(0.35, 0.3)), "#c62828");
    EXPECT_EQ(relleno_en(*plano, centro(0.55, 0.3)), "#f9a825");
    EXPECT_EQ(relleno_en(*plano, centro(0.75, 0.3)), "#e4007c");
    EXPECT_EQ(relleno_en(*plano, centro(0.35, 0.7)), "#1565c0");
    const QStringList t = textos(*plano);
    EXPECT_TRUE(t.contains(QStringLiteral("SALÓN")));
    EXPECT_TRUE(t.contains(QStringLiteral("⏰ 14:00")));
    EXPECT_TRUE(t.contains(QStringLiteral("Mesa 5 + 6")));
    EXPECT_TRUE(t.contains(QStringLiteral("6 pers.")));
    EXPECT_TRUE(textos(*tab->croquis()->bandeja()).contains(QStringLiteral("Mesa 7")));
    // Tables 2 and 4 have open orders, and 3 and 4 have reservations. The total of 7 counts the
    // two joined tables separately and includes the one in the tray.
    EXPECT_EQ(tab->resumen()->text(), QStringLiteral("2 de 7 ocupadas · 2 apartada(s)"));
    pruebas::guardar_captura(*tab, "mesas_estados.png");

    // Painting replays what the refresh recorded: it works with the store closed.
    db().close();
    QImage imagen(plano->size(), QImage::Format_ARGB32);
    // A black background makes an unpainted plan show up, since black is none of the expected
    // colours.
    imagen.fill(Qt::black);
    {
        QPainter p(&imagen);
        plano->pintar(p, plano->rect());
    }
    // The sample is taken 25 pixels below the centre: inside the circle of radius 44 but away from
    // the text in the middle, whose pixels would have another colour.
    const QPoint c = centro(0.75, 0.3).toPoint() + QPoint(0, 25);
    EXPECT_EQ(imagen.pixelColor(c).name(), "#e4007c");
    EXPECT_EQ(imagen.pixelColor(centro(0.15, 0.3).toPoint() + QPoint(0, 25)).name(), "#2e7d32");
}

// The label shrinks from 12 points until it fits, but not below 7. For a radius of 34 the chord at
// 6 pixels from the centre is about 66.9, and after taking off 6 the text has some 60.9 pixels of
// width.
TEST_F(PantallaMesas, ElLetreroDeLaMesaCabeEnSuCirculo)
{
    const QString largo = QStringLiteral("Mesa 1234");
    const QFont chica = fuente_para_la_mesa(largo, 34);
    EXPECT_GT(chica.pointSize(), 7);
    EXPECT_LT(chica.pointSize(), 12);
    // The real text is measured: the font chosen fits the chord at the line's height.
    EXPECT_LE(QFontMetricsF(chica).horizontalAdvance(largo), 2 * std::sqrt(34.0 * 34 - 36) - 6);
    // With a radius of 54 the short label fits at once and keeps the largest size. Forty wide
    // letters in a radius of 29 cannot fit, so the size stops at 7 and does not shrink to nothing.
    EXPECT_EQ(fuente_para_la_mesa(QStringLiteral("Mesa 1"), 54).pointSize(), 12);
    EXPECT_EQ(fuente_para_la_mesa(QString(40, QLatin1Char('W')), 29).pointSize(), 7);
    EXPECT_FALSE(fuente_para_la_mesa(QStringLiteral("4 pers."), 44, 12, false).bold());
}

TEST_F(PantallaMesas, LaBandejaSeDesplazaDeLado)
{
    // Fifty tables without a position all go to the tray, far more than its visible width can
    // hold.
    db().agregar_mesas(50, std::string("Terraza"), std::int64_t{4});
    auto tab = pantalla();
    auto* marco = tab->croquis()->marco_bandeja();
    EXPECT_EQ(marco->height(), mesas_comun::ALTO_BANDEJA);
    auto* barra = marco->horizontalScrollBar();
    ASSERT_GT(barra->maximum(), 0);
    // A vertical wheel step of one notch must move the row sideways, because the tray scrolls only
    // along that axis for its user.
    QWheelEvent rueda(QPointF(50, 50), marco->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(tab->croquis()->bandeja(), &rueda);
    EXPECT_GT(barra->value(), 0);
    pruebas::guardar_captura(*tab, "mesas_bandeja_desplazada.png");
    // The last table of the row can be reached: scrolled to the end, it is under the pointer.
    barra->setValue(barra->maximum());
    const auto x = mesas_comun::centros_en_bandeja(db().mesas_sin_acomodar()).back();
    EXPECT_TRUE(tab->croquis()->bandeja()->mesa_en(QPointF(x, mesas_comun::Y_BANDEJA)));
    // The centre is in coordinates of the whole row. Taking off the scroll value gives its place
    // in the visible part, which must lie within the viewport.
    EXPECT_LE(x - barra->value(), marco->viewport()->width());
}

// ---- opening a table ----

TEST_F(PantallaMesas, DosClicsRapidosAbrenUnaSolaVentana)
{
    const auto id = mesa("1", 4, std::pair{0.5, 0.5});
    // The order is already open, so the click goes straight to the order window without asking for
    // the number of diners.
    db().abrir_comanda(id);
    auto tab = pantalla();
    bool segunda_vez = false;
    auto* plano = tab->croquis()->plano();
    const QPoint p = en_el_plano(*tab, 0.5, 0.5);
    // Runs inside the event loop of the open window. Both the double click and the direct call
    // must be ignored, and the window registered as open must still be this one.
    al_abrir_ventana = [&](QDialog* d) {
        // A double click's second press and release land while the window is open.
        QTest::mouseDClick(plano, Qt::LeftButton, {}, p);
        tab->_abrir_mesa(id);
        segunda_vez = tab->ventana_abierta() == d;
        d->reject();
    };
    QTest::mouseClick(plano, Qt::LeftButton, {}, p);
    EXPECT_TRUE(segunda_vez);
    EXPECT_EQ(abiertas.size(), 1u);
    EXPECT_EQ(tab->ventana_abierta(), nullptr);
    tab->_abrir_mesa(id); // after it closed, a click opens again
    EXPECT_EQ(abiertas.size(), 2u);
}

// If the store fails while a table is being opened, the mark that blocks a second window has to be
// released too. Otherwise the table could not be opened again until the screen was rebuilt.
TEST_F(PantallaMesas, LaGuardaSeSueltaAunqueElAlmacenFalle)
{
    const auto id = mesa("1", 4, std::pair{0.5, 0.5});
    auto tab = pantalla();
    int errores_vistos = 0;
    // The hook replaces the error box with a counter. The previous hook is kept and put back
    // later, since this one refers to a variable that dies with the test.
    const auto anterior =
        errores::fijar_gancho([&](const QString&, const QString&, const QString&) { ++errores_vistos; });
    cuando_abra<DialogoComensales>([&](DialogoComensales* d) {
        // The temporary trigger aborts the insert of a new order, so the failure comes after the
        // diners were chosen, at the point where the store writes.
        db().conn().exec("CREATE TEMP TRIGGER sin_disco BEFORE INSERT ON comandas BEGIN SELECT RAISE(ABORT, "
                         "'disco'); END");
        d->botones()[0]->click();
    });
    // The call is wrapped because the failure travels up as an exception; the wrapper turns it
    // into one report to the hook instead of ending the test.
    errores::proteger([&] { tab->_abrir_mesa(id); });
    db().conn().exec("DROP TRIGGER sin_disco");
    errores::fijar_gancho(anterior);
    EXPECT_EQ(errores_vistos, 1);
    EXPECT_EQ(tab->ventana_abierta(), nullptr);
    // A second click is not swallowed by a guard left set.
    bool abrio = false;
    cuando_abra<DialogoComensales>([&](DialogoComensales* d) {
        abrio = true;
        d->reject();
    });
    tab->_abrir_mesa(id);
    EXPECT_TRUE(abrio);
}

// Answering that the guests have not arrived leaves the table closed. Answering yes seats the
// reservation and opens its order, but six people do not fit at a table for four, so a warning
// follows and the order window is not shown.
TEST_F(PantallaMesas, UnaReservacionDeSeisEnUnaMesaDeCuatro)
{
    const auto id = mesa("2", 4, std::pair{0.5, 0.5});
    const auto r = db().agregar_reservacion("Ana", "2026-03-14 14:00:00", {id}, 6);
    auto tab = pantalla();
    cajas.responder(QMessageBox::No);
    tab->_abrir_mesa(id);
    EXPECT_FALSE(db().comanda_abierta_de_mesa(id));
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, QStringLiteral("Mesa apartada"));
    EXPECT_EQ(cajas.cajas()[0].mensaje,
              QStringLiteral("La mesa 2 está apartada para Ana a las 14:00 (6 personas).\n\n¿Ya llegaron?"));

    cajas.responder(QMessageBox::Yes);
    tab->_abrir_mesa(id);
    // Three boxes in total: the question answered no, the same question answered yes, and the
    // warning. The reservation is marked as seated in spite of that warning.
    ASSERT_EQ(cajas.cajas().size(), 3u);
    EXPECT_EQ(cajas.cajas()[2].titulo, QStringLiteral("No se pudo sentar"));
    EXPECT_TRUE(abiertas.empty());
    EXPECT_EQ(db().obtener_reservacion(r)->texto("estado"), "Sentada");
    // Clicking again opens the order that stayed open.
    tab->_abrir_mesa(id);
    ASSERT_EQ(abiertas.size(), 1u);
    EXPECT_EQ(abiertas[0], db().comanda_abierta_de_mesa(id)->entero("id"));
}

// When the bill was already asked for, clicking the table skips the order window and hands the
// order and the requested account number to the charging function.
TEST_F(PantallaMesas, LaCuentaPedidaDesdeLaTabletaVaDirectoALaCaja)
{
    const auto id = mesa("1", 4, std::pair{0.5, 0.5});
    const auto k = db().abrir_comanda(id).entero("id");
    // The dish is delivered before the bill is requested, so nothing is pending on the order and
    // the direct way to the till is open.
    db().cambiar_estado_linea(db().agregar_linea(k, tacos, 1), "Entregado");
    db().pedir_cobro(k, std::int64_t{1});
    std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> cobros;
    auto tab = pantalla(true, [&](std::int64_t comanda, std::optional<std::int64_t> cuenta) {
        cobros.emplace_back(comanda, cuenta);
        return true;
    });
    tab->_abrir_mesa(id);
    ASSERT_EQ(cobros.size(), 1u);
    EXPECT_EQ(cobros[0].first, k);
    EXPECT_EQ(cobros[0].second, 1);
    EXPECT_TRUE(abiertas.empty());

    // With a dish still unconfirmed the order window opens instead.
    db().agregar_linea(k, tacos, 1, std::nullopt, std::nullopt, 1, std::nullopt, "Sin confirmar");
    tab->_abrir_mesa(id);
    // The number of charges stays at one, so the second click did not reach the till.
    EXPECT_EQ(cobros.size(), 1u);
    EXPECT_EQ(abiertas.size(), 1u);
}

// Ties a capacity, or none, to the number of diner buttons expected and to whether the hint to
// join another table appears.
struct CasoCupo
{
    std::optional<std::int64_t> capacidad;
    std::size_t botones;
    bool consejo;
};

class CupoDeComensales : public PantallaMesas, public ::testing::WithParamInterface<CasoCupo>
{
};

// One button is offered per seat, up to 12. The dialog is built directly, without the screen, so
// only its own choices are under test.
TEST_P(CupoDeComensales, BotonesHastaElCupoODoce)
{
    const auto id = mesa("8", GetParam().capacidad);
    db().agregar_mesero("Luis", std::nullopt, std::nullopt, std::nullopt);
    const auto mesa_fila = *db().obtener_mesa(id);
    DialogoComensales d(nullptr, mesa_fila, db().capacidad_del_grupo(id), db().listar_meseros(),
                        std::string("Ana"));
    EXPECT_EQ(d.botones().size(), GetParam().botones);
    bool consejo = false;
    for (auto* l : d.findChildren<QLabel*>()) {
        consejo = consejo || l->text().contains(QStringLiteral("júntala con otra"));
    }
    EXPECT_EQ(consejo, GetParam().consejo);
    ASSERT_TRUE(d.lista_meseros());
    EXPECT_EQ(d.lista_meseros()->itemText(0), QStringLiteral("Yo — Ana"));
    // Entry 0 is the desk user and the waiters come after, so index 1 must give the id of the
    // first waiter listed.
    d.lista_meseros()->setCurrentIndex(1);
    // The last button stands for the highest number of diners, which has to equal the number of
    // buttons.
    d.botones().back()->click();
    EXPECT_EQ(d.comensales(), static_cast<std::int64_t>(GetParam().botones));
    EXPECT_EQ(d.mesero_id(), db().listar_meseros()[0].entero("id"));
    if (GetParam().capacidad == 4) {
        d.show();
        pruebas::guardar_captura(d, "mesas_comensales.png");
    }
}

// Without a capacity there are 12 buttons and no hint, as no limit is known. A table of 4 stops at
// 4 and suggests joining another, while one of 12 already offers the full set and needs no hint.
INSTANTIATE_TEST_SUITE_P(Mesas, CupoDeComensales,
                         ::testing::Values(CasoCupo{std::nullopt, 12, false}, CasoCupo{4, 4, true},
                                           CasoCupo{12, 12, false}),
                         pruebas::NombrePor<&CasoCupo::botones>{});

// ---- a tablet at the same time ----

TEST_F(PantallaMesas, UnaTabletaTrabajaLaMismaMesaAlMismoTiempo)
{
    const auto id = mesa("1", 4, std::pair{0.5, 0.5});
    const auto otra = mesa("2", 4, std::pair{0.7, 0.5});
    auto tab = pantalla();
    // Under the diner dialog a tablet opens the same table: the store returns its order.
    std::int64_t de_la_tableta = 0;
    cuando_abra<DialogoComensales>([&](DialogoComensales* d) {
        // The thread plays the tablet and is joined inside the callback, so its order exists
        // before the desk confirms. It uses its own connection to the store and closes it before
        // ending.
        std::thread([&] {
            de_la_tableta = db().abrir_comanda(id, std::string("Luis")).entero("id");
            db().cerrar_conexion_del_hilo();
        }).join();
        // The desk confirms two diners for a table that now has an order. It must receive that
        // order and open its window, not create a second one.
        d->botones()[1]->click();
    });
    tab->_abrir_mesa(id);
    ASSERT_EQ(abiertas.size(), 1u);
    EXPECT_EQ(abiertas[0], de_la_tableta);

    // The tablet sends the bill; the next tick paints it.
    std::thread([&] {
        db().cambiar_estado_linea(db().agregar_linea(de_la_tableta, tacos, 1), "Entregado");
        db().pedir_cobro(de_la_tableta);
        // Also joins table 2 with a new table that has no position. The store leaves that one
        // unplaced, so after the tick it must show up in the tray.
        db().juntar_mesas(otra, mesa("3", 4));
        db().cerrar_conexion_del_hilo();
    }).join();
    // The plan is still red although the store has changed, because it paints what the last
    // refresh recorded. The tick then reads again and turns it magenta.
    EXPECT_EQ(relleno_en(*tab->croquis()->plano(), en_el_plano(*tab, 0.5, 0.5)), "#c62828");
    tab->_al_tic();
    EXPECT_EQ(relleno_en(*tab->croquis()->plano(), en_el_plano(*tab, 0.5, 0.5)), "#e4007c");
    EXPECT_TRUE(textos(*tab->croquis()->bandeja()).contains(QStringLiteral("Mesa 3")));
}

// ---- keeping the tables ----

TEST_F(PantallaMesas, AgregarYEditarMesas)
{
    mesa("1");
    mesa("2");
    mesa("5");
    auto tab = pantalla();
    // Asks for three tables when 1, 2 and 5 exist. The free numbers are filled from below, which
    // gives 3, 4 and 6, and the spaces around the zone name are trimmed.
    cuando_abra<FormularioMesa>([](FormularioMesa* f) {
        f->campo_cuantas()->setValue(3);
        QTest::keyClicks(f->campo_zona()->lineEdit(), "  Terraza ");
        pruebas::guardar_captura(*f, "mesas_formulario_agregar.png");
        f->boton_guardar()->click();
    });
    tab->boton_agregar()->click();
    EXPECT_EQ(valor("SELECT group_concat(numero, ',') FROM (SELECT numero FROM mesas WHERE zona = 'Terraza' "
                    "ORDER BY id)"),
              "3,4,6");

    // Editing a table whose type was retired preselects the first active type.
    const auto id = std::stoll(valor("SELECT id FROM mesas WHERE numero = '3'"));
    const auto vieja = db().agregar_tipo_mesa("Vieja", std::int64_t{3}, "cuadrada");
    db().editar_mesa(id, CambiosMesa{.tipo_mesa_id = vieja});
    // Retired by an earlier layout that let a type in use go.
    db().conn().exec("UPDATE tipos_mesa SET activo = 0 WHERE id = " + std::to_string(vieja));
    const auto primero = db().listar_tipos_mesa()[0];
    // This form is handled directly and not run as a modal dialog, so it can be saved several
    // times in a row: refused with an empty number, refused with a taken one and finally accepted.
    FormularioMesa forma(tab.get(), db(), *db().obtener_mesa(id), std::string("ana"));
    EXPECT_EQ(forma.campo_tipo()->currentIndex(), 0);
    forma.campo_numero()->clear();
    forma._guardar();
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].mensaje, QStringLiteral("El número de la mesa es obligatorio."));
    forma.campo_numero()->setText(QStringLiteral("2"));
    forma._guardar();
    EXPECT_EQ(cajas.cajas().back().titulo, QStringLiteral("No se pudo guardar"));
    EXPECT_EQ(cajas.cajas().back().mensaje, QStringLiteral("Ya existe la mesa 2."));
    forma.campo_numero()->setText(QStringLiteral("30"));
    pruebas::guardar_captura(forma, "mesas_formulario_editar.png");
    forma._guardar();
    EXPECT_EQ(forma.result(), QDialog::Accepted);
    // Saving writes the preselected type together with its capacity and shape, so the values of
    // the retired type are replaced even though the user touched only the number.
    EXPECT_EQ(valor("SELECT numero || '|' || capacidad || '|' || forma || '|' || tipo_mesa_id FROM mesas "
                    "WHERE id = " +
                    std::to_string(id)),
              "30|" + std::to_string(primero.entero("capacidad")) + "|" + primero.texto("forma") + "|" +
                  std::to_string(primero.entero("id")));
}

// Goes through the actions of the table menu in sequence on the same three tables, so each part
// depends on the state left by the one before.
TEST_F(PantallaMesas, JuntarSepararQuitarYLiberar)
{
    const auto a = mesa("1", 4, std::pair{0.3, 0.5});
    const auto b = mesa("2", 4, std::pair{0.6, 0.5});
    const auto c = mesa("3", 4);
    db().abrir_comanda(c);
    auto tab = pantalla();
    cuando_abra<DialogoElegirMesa>([](DialogoElegirMesa* d) {
        EXPECT_EQ(d->lista()->count(), 1); // table 3 has an open order
        EXPECT_EQ(d->lista()->itemText(0), QStringLiteral("Mesa 2 (4 pers.)"));
        d->boton_juntar()->click();
    });
    tab->_juntar_mesa(a);
    EXPECT_EQ(valor("SELECT unida_a FROM mesas WHERE id = " + std::to_string(b)), std::to_string(a));
    // Joining moves table 2 from 0.6 to the side of table 1, one diameter of 88 pixels away,
    // expressed as a fraction of the plan's width.
    EXPECT_NEAR(std::stod(valor("SELECT pos_x FROM mesas WHERE id = " + std::to_string(b))),
                0.3 + 88.0 / tab->croquis()->plano()->width(), 1e-9);

    // Retiring a grouped table is refused by the store.
    cajas.responder(QMessageBox::Yes);
    tab->_quitar_mesa(b);
    EXPECT_EQ(cajas.cajas().back().titulo, QStringLiteral("No se pudo quitar"));
    tab->_separar_mesa(a);
    EXPECT_TRUE(valor("SELECT unida_a FROM mesas WHERE id = " + std::to_string(b)).empty());

    const auto k = db().comanda_abierta_de_mesa(c)->entero("id");
    // Two units on a single line count as one dish in the question, since the message counts lines
    // and not pieces. Confirming cancels the order and frees the table.
    db().agregar_linea(k, tacos, 2);
    cajas.responder(QMessageBox::Yes);
    tab->_liberar_mesa(c);
    EXPECT_EQ(cajas.cajas().back().titulo, QStringLiteral("Cancelar orden"));
    EXPECT_TRUE(cajas.cajas().back().mensaje.contains(QStringLiteral("Lleva 1 platillo(s) pedidos.")));
    EXPECT_FALSE(db().comanda_abierta_de_mesa(c));
}

// A type may be retired when no active table uses it. One type here belongs to an active table and
// is refused; the other belongs only to a retired table and can go.
TEST_F(PantallaMesas, TiposDeMesa)
{
    const auto en_uso = db().agregar_tipo_mesa("Banca", std::int64_t{8}, "rectangular");
    const auto id = mesa("1");
    db().editar_mesa(id, CambiosMesa{.tipo_mesa_id = en_uso});
    const auto suelto = db().agregar_tipo_mesa("Suelta", std::int64_t{20}, "cuadrada");
    const auto otra = mesa("2");
    db().editar_mesa(otra, CambiosMesa{.tipo_mesa_id = suelto});
    db().editar_mesa(otra, CambiosMesa{.activa = false});

    DialogoTiposMesa d(nullptr, db(), std::string("ana"));
    d.show();
    pruebas::guardar_captura(d, "mesas_tipos.png");
    // Selects the row whose first column has the given name. If no row matches, the earlier
    // selection stays, so the name must be in the list.
    auto elegir = [&](const char* nombre) {
        for (int r = 0; r < d.tabla()->model()->rowCount(); ++r) {
            if (d.tabla()->model()->index(r, 0).data().toString() == QString::fromUtf8(nombre)) {
                d.tabla()->setCurrentIndex(d.tabla()->model()->index(r, 0));
            }
        }
    };
    elegir("Banca");
    d._dar_de_baja();
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, QStringLiteral("No se puede dar de baja"));
    EXPECT_EQ(cajas.cajas()[0].mensaje,
              QStringLiteral("El tipo «Banca» lo usan 1 mesa(s).\n\nCámbialas a otro tipo "
                             "antes de darlo de baja."));
    elegir("Suelta"); // only a retired table uses it
    cajas.responder(QMessageBox::Yes);
    d._dar_de_baja();
    EXPECT_EQ(valor("SELECT activo FROM tipos_mesa WHERE id = " + std::to_string(suelto)), "0");

    FormularioTipoMesa forma(nullptr, db(), std::nullopt, 0, std::string("ana"));
    EXPECT_EQ(forma.campo_personas()->maximum(), 20);
    EXPECT_EQ(forma.campo_personas()->minimum(), 1);
    QTest::keyClicks(forma.campo_nombre(), "Larga");
    // The field stops at its maximum of 20, so 25 becomes 20. The shape is picked by its
    // capitalised label and stored in lower case, which gives 20rectangular below.
    forma.campo_personas()->setValue(25);
    forma.campo_forma()->setCurrentText(QStringLiteral("Rectangular"));
    forma.show();
    pruebas::guardar_captura(forma, "mesas_formulario_tipo.png");
    forma._guardar();
    EXPECT_EQ(valor("SELECT capacidad || forma FROM tipos_mesa WHERE nombre = 'Larga'"), "20rectangular");
}

// ---- the automatic arrangement ----

TEST_F(PantallaMesas, ElegirElAcomodoEnCuatroColumnasOEnDosPorDos)
{
    for (int i = 0; i < 5; ++i) {
        mesa(std::to_string(i + 1), 4, std::nullopt, std::string(i < 3 ? "Salón" : "Terraza"));
    }
    mesa("9", 2);
    {
        // Stands in for the available screen area, so it must be created before the dialog that
        // measures it.
        AreaFingida ancha(QRect(0, 0, 1366, 768));
        DialogoAcomodoAutomatico d(nullptr, db());
        EXPECT_EQ(d.columnas(), 4);
        EXPECT_EQ(d.elegido(), "zonas");
        const int alto = d.tarjetas()[0]->height();
        for (auto* t : d.tarjetas()) {
            EXPECT_EQ(t->height(), alto);
        }
        d.show();
        pruebas::guardar_captura(d, "acomodo_cuatro.png");
        // A single click only marks the card, so there is no result yet. A double click, even on
        // the sample drawing inside the card, chooses it and gives the result.
        QTest::mouseClick(d.tarjetas()[2], Qt::LeftButton);
        EXPECT_EQ(d.elegido(), "orilla");
        EXPECT_FALSE(d.resultado());
        QTest::mouseDClick(d.tarjetas()[1]->muestra(), Qt::LeftButton);
        EXPECT_EQ(d.resultado(), std::optional<std::string>("hileras"));
    }
    AreaFingida angosta(QRect(0, 0, 1024, 768));
    DialogoAcomodoAutomatico d(nullptr, db());
    EXPECT_EQ(d.columnas(), 2);
    d.show();
    EXPECT_LE(d.height(), 768);
    pruebas::guardar_captura(d, "acomodo_dos_por_dos.png");
    d.boton_cancelar()->click();
    EXPECT_FALSE(d.resultado());
}

TEST_F(PantallaMesas, CancelarElAcomodoNoMueveNada)
{
    mesa("1", 4, std::pair{0.1, 0.1});
    mesa("2", 4);
    auto tab = pantalla();
    // Unplaced tables are written as n because group_concat leaves out NULL values; without that,
    // a table placed by mistake would be harder to tell from one that moved.
    const std::string antes = valor("SELECT group_concat(coalesce(pos_x, 'n'), ',') FROM mesas");
    cuando_abra<DialogoAcomodoAutomatico>([](DialogoAcomodoAutomatico* d) { d->boton_cancelar()->click(); });
    tab->boton_acomodar()->click();
    EXPECT_EQ(valor("SELECT group_concat(coalesce(pos_x, 'n'), ',') FROM mesas"), antes);
}

TEST_F(PantallaMesas, UnGrupoDeTresCercaDeLaOrillaDerecha)
{
    const auto a = mesa("1", 4, std::nullopt, std::string("Barra"));
    const auto b = mesa("2", 4, std::nullopt, std::string("Barra"));
    const auto c = mesa("3", 4, std::nullopt, std::string("Barra"));
    const auto d = mesa("4", 4, std::nullopt, std::string("Salón"));
    // Table 4 is the principal, so 2 and 3 follow it although their own zone is Barra. Only table
    // 1 is left to represent that zone.
    db().juntar_mesas(d, b);
    db().juntar_mesas(d, c);
    auto tab = pantalla();
    // The number of audit rows is taken before arranging and must be the same afterwards: an
    // automatic arrangement leaves no entry.
    const auto auditoria = contar("auditoria");
    cuando_abra<DialogoAcomodoAutomatico>(
        [](DialogoAcomodoAutomatico* dlg) { dlg->boton_acomodar()->click(); });
    tab->boton_acomodar()->click();
    EXPECT_EQ(contar("auditoria"), auditoria);
    EXPECT_FALSE(valor("SELECT pos_x FROM mesas WHERE id = " + std::to_string(a)).empty());
    const double ancho = tab->croquis()->plano()->width();
    const double xd = std::stod(valor("SELECT pos_x FROM mesas WHERE id = " + std::to_string(d)));
    const double xb = std::stod(valor("SELECT pos_x FROM mesas WHERE id = " + std::to_string(b)));
    const double xc = std::stod(valor("SELECT pos_x FROM mesas WHERE id = " + std::to_string(c)));
    // Salón is the second of two cells, near the right edge: the row goes to the left.
    EXPECT_GT(xd, 0.5);
    const double paso = 88.0 / ancho;
    // The direction depends on the real width of the plan. With a step of 0.08 and the principal
    // at 0.75, the third table would end at 0.91 and the row goes right; from 0.90 it would reach
    // 1.06, so the row has to go left.
    if (xd + 2 * paso <= 1.0) {
        EXPECT_NEAR(xb, xd + paso, 1e-9);
    } else {
        EXPECT_NEAR(xb, xd - paso, 1e-9);
        EXPECT_NEAR(xc, xd - 2 * paso, 1e-9);
    }
    EXPECT_TRUE(textos(*tab->croquis()->bandeja())
                    .contains(QStringLiteral(
                        "Todas las mesas están acomodadas — arrastra una aquí para guardarla.")));
    pruebas::guardar_captura(*tab, "mesas_acomodadas.png");
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// Arranging saves the positions at once but redraws later from the event loop. Several
// arrangements share one queued redraw, and once it has run the next arrangement must be able to
// queue another.
TEST_F(PantallaMesas, CadaAcomodoSeVeAunqueSuRefrescoQuedeEnCola)
{
    const auto a = mesa("1", 4, std::pair{0.1, 0.1}, std::string("Barra"));
    mesa("2", 4, std::pair{0.9, 0.9}, std::string("Salón"));
    auto tab = pantalla();
    auto* croquis = tab->croquis();
    auto* plano = croquis->plano();
    // Reads the position from the store and converts it to pixels, so it tells where the table is
    // saved while mesa_en tells where it is drawn.
    auto donde_esta = [&] {
        return QPointF(
            std::stod(valor("SELECT pos_x FROM mesas WHERE id = " + std::to_string(a))) * plano->width(),
            std::stod(valor("SELECT pos_y FROM mesas WHERE id = " + std::to_string(a))) * plano->height());
    };
    const QPointF antes = donde_esta();

    // Two arrangements before the event loop runs: one queued refresh shows where they left it.
    croquis->acomodar_por_zonas("hileras");
    croquis->acomodar_por_zonas("zonas");
    const QPointF acomodada = donde_esta();
    // The table must have moved more than 60 pixels, beyond its radius of 44. Otherwise the old
    // point could still fall on it and the checks would prove nothing.
    ASSERT_GT(QLineF(antes, acomodada).length(), 60);
    EXPECT_EQ(plano->mesa_en(antes), a); // nothing redrawn yet
    QCoreApplication::processEvents();
    EXPECT_EQ(plano->mesa_en(acomodada), a);
    EXPECT_EQ(plano->mesa_en(antes), std::nullopt);

    // After that refresh, the next arrangement queues its own again.
    db().mover_mesa(a, 0.1, 0.1);
    croquis->refrescar();
    ASSERT_EQ(plano->mesa_en(antes), a);
    croquis->acomodar_por_zonas("zonas");
    QCoreApplication::processEvents();
    EXPECT_EQ(plano->mesa_en(acomodada), a);
    EXPECT_EQ(plano->mesa_en(antes), std::nullopt);
}

// Compares the full list of entries, separators included. A reserved table adds the guest, the
// phone and the way to cancel; a group is named after its principal and offers to separate instead
// of joining.
TEST_F(PantallaMesas, ElMenuDeUnaMesaApartadaYDeUnGrupo)
{
    const auto a = mesa("4", 4, std::pair{0.3, 0.5});
    const auto b = mesa("5", 4, std::pair{0.4, 0.5});
    const auto c = mesa("6", 4, std::pair{0.6, 0.5});
    db().juntar_mesas(a, b);
    db().agregar_reservacion("Ana", "2026-03-14 14:00:00", {c}, 2, std::string("5512345678"));
    auto tab = pantalla();
    auto* plano = tab->croquis()->plano();
    auto entradas = [&](QPoint p) {
        QStringList vistas;
        auto* timer = new QTimer;
        timer->setInterval(0);
        // The menu runs its own event loop and holds the call until it closes. The timer therefore
        // starts before the event is sent, copies the entries from inside that loop and closes the
        // menu so the call can return.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, &vistas] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (auto* accion : menu->actions()) {
                    vistas << (accion->isSeparator() ? QStringLiteral("—") : accion->text());
                }
                timer->stop();
                timer->deleteLater();
                menu->close();
            }
        });
        timer->start();
        QContextMenuEvent evento(QContextMenuEvent::Mouse, p, plano->mapToGlobal(p));
        QApplication::sendEvent(plano, &evento);
        return vistas;
    };
    EXPECT_EQ(entradas(en_el_plano(*tab, 0.6, 0.5)),
              (QStringList{"Mesa 6", "—", "Apartada para Ana — 14:00", "Tel. 5512345678",
                           "Cancelar la reservación y liberar", "—", "Editar…", "Juntar con otra mesa…", "—",
                           "Quitar del salón"}));
    EXPECT_EQ(entradas(en_el_plano(*tab, 0.35, 0.5)),
              (QStringList{"Mesa 4", "—", "Editar…", "Separar de 5", "—", "Quitar del salón"}));
    // Without rights there is no menu at all.
    auto sin_derechos = pantalla(false);
    const QPoint p = en_el_plano(*sin_derechos, 0.6, 0.5);
    QContextMenuEvent evento(QContextMenuEvent::Mouse, p, sin_derechos->croquis()->plano()->mapToGlobal(p));
    QApplication::sendEvent(sin_derechos->croquis()->plano(), &evento);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// While an error box is open the timer keeps firing, and each tick would fail again and open
// another box. The hook imitates this by calling the tick from inside the report, and the count
// must stay at one.
TEST_F(PantallaMesas, UnRefrescoFallidoNoApilaCajasDeError)
{
    mesa("1", 4, std::pair{0.5, 0.5});
    auto tab = pantalla();
    int cajas_de_error = 0;
    const auto anterior = errores::fijar_gancho([&](const QString&, const QString&, const QString&) {
        ++cajas_de_error;
        tab->_al_tic(); // the timer fires again while the error box is open
    });
    // Renaming the table makes the refresh fail. It gets its name back before the checks, so the
    // last tick can show that refreshing goes on after an error.
    db().conn().exec("ALTER TABLE mesas RENAME TO mesas_aparte");
    tab->_al_tic();
    db().conn().exec("ALTER TABLE mesas_aparte RENAME TO mesas");
    errores::fijar_gancho(anterior);
    EXPECT_EQ(cajas_de_error, 1);
    tab->_al_tic(); // and the next tick works again
    EXPECT_EQ(tab->resumen()->text(), QStringLiteral("0 de 1 ocupadas"));
}

// Without a factory for the order window, the screen has to build the real dialog, for the order
// already open on the table. The watcher notes its order id and rejects it, after which no window
// may remain registered.
TEST_F(PantallaMesas, SinFabricaAbreLaVentanaDeLaOrden)
{
    const auto id = mesa("1", 4, std::pair{0.5, 0.5});
    const auto k = db().abrir_comanda(id).entero("id");
    TabMesas tab(db(), [] { return std::optional<std::string>("ana"); });
    tab.resize(1000, 700);
    tab.show();
    std::int64_t vista = 0;
    cuando_abra<DialogoComanda>([&](DialogoComanda* d) {
        vista = d->comanda_id();
        d->reject();
    });
    tab._abrir_mesa(id);
    EXPECT_EQ(vista, k);
    EXPECT_EQ(tab.ventana_abierta(), nullptr);
}

} // namespace
} // namespace velmora
