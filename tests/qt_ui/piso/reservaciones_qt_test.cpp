// The reservation agenda as whoever answers the telephone uses it: booking, changing,
// seating and cancelling, the no-show margin, the two settings and the capacity notice.
#include "comun/nombre_de_caso.h"
#include "qt_ui/piso/reservaciones_qt.h"

#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include "datos/piso_prueba.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "imprimir_qt.h"
#include "pantallas_prueba.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using pruebas::PisoTest;

using pruebas::guardar_captura;

// Reads a cell as text. The colour test does not use it, because there the value is a brush that
// has to be unpacked first.
QString celda(ModeloTabla* m, int fila, int col, int rol = Qt::DisplayRole)
{
    return m->data(m->index(fila, col), rol).toString();
}

// Base of the agenda tests. They share one day, 2026-12-19, starting at 18:00, and three tables: 3
// and 5 seat four, 4 seats two. Bookings are stored through the database, then the dialogs are
// opened on them. Moving the clock is what turns a pending booking into a no-show.
class Reservaciones : public PisoTest
{
  protected:
    void SetUp() override
    {
        PisoTest::SetUp();
        en(18, 0);
        m3 = mesa("3", 4);
        m4 = mesa("4", 2);
        m5 = mesa("5", 4);
    }

    // Moves the clock within the same day. An open dialog does not notice until it reads again.
    void en(int h, int m, int s = 0) { reloj().poner(QDateTime(QDate(2026, 12, 19), QTime(h, m, s))); }

    // Books on the fixed day without going through the form. The hour should be later than the
    // clock at that moment, so tests book first and move the clock afterwards.
    std::int64_t reservar(const char* nombre, const char* hora, std::vector<std::int64_t> mesas,
                          int personas = 2)
    {
        return db().agregar_reservacion(nombre, std::string("2026-12-19 ") + hora, mesas, personas);
    }

    Pantalla::EmpleadoGetter ana()
    {
        return [] { return std::optional<std::string>("ana"); };
    }

    std::int64_t m3 = 0, m4 = 0, m5 = 0;
};

TEST_F(Reservaciones, NoSePresentaSoloPasadoElMargen)
{
    reservar("Luis", "20:00", {m5});
    // The margin is 30 minutes, so a 20:00 booking is held until 20:30. This is one second before
    // that limit, and the second check below is one second after it.
    en(20, 29, 59);
    DialogoReservaciones d(nullptr, db());
    ASSERT_EQ(d.modelo()->rowCount(), 1);
    EXPECT_EQ(celda(d.modelo(), 0, 5), QStringLiteral("Pendiente"));
    EXPECT_EQ(d.resumen()->text(),
              QStringLiteral("1 por llegar de 1 · la mesa se aparta 2 h antes y se suelta 30 min después"));
    en(20, 30, 1);
    // The state shown is worked out from the clock when the agenda is read, so the new time has no
    // effect without this call.
    d.refrescar();
    EXPECT_EQ(celda(d.modelo(), 0, 5), QStringLiteral("No se presentó"));
    EXPECT_EQ(d.modelo()->data(d.modelo()->index(0, 1), Qt::ForegroundRole).value<QBrush>().color().name(),
              QStringLiteral("#999999"));
    // A no-show leaves the count still to arrive, but it stays in the day's total: 0 of 1.
    EXPECT_EQ(d.resumen()->text(),
              QStringLiteral("0 por llegar de 1 · la mesa se aparta 2 h antes y se suelta 30 min después"));
}

TEST_F(Reservaciones, VentanasQueSeTocanSiVentanasQueSeEncimanNo)
{
    // With 2 hours before and 30 minutes after, Ana holds table 5 from 17:00 to 19:30. A booking
    // at 21:00 would hold it from 19:00 and overlap. One at 21:30 holds it from 19:30, exactly
    // where hers ends, and is allowed.
    reservar("Ana", "19:00", {m5});
    auto intentar = [&](int hora, int minuto) {
        // Each attempt uses a fresh form, so nothing is carried over from the refused one.
        FormularioReservacion f(nullptr, db(), std::nullopt, ana(), QStringLiteral("2026-12-19"));
        QTest::keyClicks(f.campo_nombre(), "Beto");
        f.campo_hora()->setValue(hora);
        f.campo_minuto()->setValue(minuto);
        f.elegir_mesa("5");
        messagebox::PresentadorGrabado cajas;
        QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
        // Returns whether the form was accepted, along with the first message, or an empty text if
        // no box appeared.
        return std::make_pair(f.result() == QDialog::Accepted,
                              cajas.cajas().empty() ? QString() : cajas.cajas()[0].mensaje);
    };
    const auto encimada = intentar(21, 0);
    EXPECT_FALSE(encimada.first);
    EXPECT_EQ(encimada.second, QStringLiteral("Esas mesas ya están apartadas para Ana a las 19:00."));
    const auto tocando = intentar(21, 30);
    EXPECT_TRUE(tocando.first) << tocando.second.toStdString();
    EXPECT_EQ(valor("SELECT COUNT(*) FROM reservaciones"), "2");
    EXPECT_EQ(valor("SELECT creada_por FROM reservaciones WHERE nombre = 'Beto'"), "ana");
}

TEST_F(Reservaciones, YaLlegaronAbreLaCuentaEnLaPrimeraMesa)
{
    // The tables are given as 4, 3, yet the bill opens on table 3 and the message reads "3, 4".
    // The first table is the first in the agenda's order, not in the order of booking.
    reservar("Luis", "19:00", {m4, m3}, 5);
    int cambios = 0;
    DialogoReservaciones d(nullptr, db(), ana(), [&] { ++cambios; });
    messagebox::PresentadorGrabado cajas;
    QTest::mouseClick(d.boton_llegaron(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].mensaje, QStringLiteral("Elige primero una reservación."));

    d.tabla()->selectRow(0);
    QTest::mouseClick(d.boton_llegaron(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 2u);
    EXPECT_EQ(cajas.cajas()[1].titulo, QStringLiteral("Ya llegaron"));
    EXPECT_EQ(cajas.cajas()[1].mensaje, QStringLiteral("Cuenta abierta para Luis.\n\nOrden #1 — mesa 3, 4."));
    // The callback ran once, for the seating. The earlier click without a selection did not report
    // a change.
    EXPECT_EQ(cambios, 1);
    EXPECT_EQ(celda(d.modelo(), 0, 5), QStringLiteral("Sentada"));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM comandas WHERE estado = 'Abierta'"), "1");
    EXPECT_EQ(valor("SELECT mesa_id FROM comandas"), std::to_string(m3));
    // Seating opens the bill without a waiter, although a user is logged in.
    EXPECT_EQ(valor("SELECT coalesce(mesero, '') FROM comandas"), "");
    // Once seated, the booking no longer holds its tables; the open bill takes over that role.
    EXPECT_TRUE(db().reservaciones_que_bloquean().empty());

    // A seated booking cannot be changed.
    d.tabla()->selectRow(0);
    // Refused with a message before any form opens, so no handler for a modal window is needed
    // here.
    QTest::mouseClick(d.boton_editar(), Qt::LeftButton);
    EXPECT_EQ(cajas.cajas().back().mensaje,
              QStringLiteral("Esta reservación está «Sentada» y ya no se puede cambiar."));
}

TEST_F(Reservaciones, CancelarPreguntaConNoPorOmision)
{
    reservar("Luis", "21:15", {m5});
    int cambios = 0;
    DialogoReservaciones d(nullptr, db(), ana(), [&] { ++cambios; });
    d.tabla()->selectRow(0);
    messagebox::PresentadorGrabado cajas;
    // No answer was prepared, so the question ends as its default, "No". The booking stays pending
    // and no change is reported.
    QTest::mouseClick(d.boton_cancelar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].mensaje,
              QStringLiteral(
                  "¿Cancelar la reservación de Luis de las 21:15?\n\nSus mesas quedan libres de inmediato."));
    EXPECT_EQ(cajas.cajas()[0].por_omision, QStringLiteral("No"));
    EXPECT_EQ(valor("SELECT estado FROM reservaciones"), "Pendiente");
    EXPECT_EQ(cambios, 0);
    d.tabla()->selectRow(0);
    cajas.responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_cancelar(), Qt::LeftButton);
    EXPECT_EQ(valor("SELECT estado FROM reservaciones"), "Cancelada");
    EXPECT_EQ(valor("SELECT cerrada_por FROM reservaciones"), "ana");
    // Just the confirmed cancellation was reported, so the count goes from 0 to 1 over two clicks.
    EXPECT_EQ(cambios, 1);

    d.tabla()->selectRow(0);
    cajas.responder(QMessageBox::Yes);
    // A cancelled booking can still be chosen and the question is still asked. The refusal comes
    // afterwards, and the box checked is therefore the last one.
    QTest::mouseClick(d.boton_cancelar(), Qt::LeftButton);
    EXPECT_EQ(cajas.cajas().back().titulo, QStringLiteral("No se pudo cancelar"));
    EXPECT_EQ(cajas.cajas().back().mensaje, QStringLiteral("La reservación ya está «Cancelada»."));
}

TEST_F(Reservaciones, CambiarSinMoverLaHoraYaPasadaSeRechaza)
{
    const auto id = reservar("Luis", "20:00", {m5});
    // Ten minutes past the booked hour, but inside the margin, so the booking is still pending and
    // can be edited.
    en(20, 10);
    FormularioReservacion f(nullptr, db(), db().obtener_reservacion(id), ana());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Editar reservación"));
    EXPECT_EQ(f.fecha_hora(), QStringLiteral("2026-12-19 20:00"));
    EXPECT_EQ(f.lista_mesas()->selectedItems().size(), 1);
    messagebox::PresentadorGrabado cajas;
    // Saving without a change is refused: the rule about past times applies to the hour in the
    // form, even when it is the one already stored.
    QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, QStringLiteral("No se pudo guardar"));
    EXPECT_EQ(cajas.cajas()[0].mensaje, QStringLiteral("Esa fecha y hora ya pasaron."));
    // At 21:00 the booking would hold table 5 from 19:00, overlapping its own old window of 18:00
    // to 20:30. It is accepted, so a booking does not clash with itself.
    f.campo_hora()->setValue(21);
    f.elegir_mesa("3");
    QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // Table 3 was added to the table 5 already selected, so the edit leaves two tables.
    EXPECT_EQ(db().obtener_reservacion(id)->mesas.size(), 2u);
}

TEST_F(Reservaciones, ElAvisoDeCupoSeRepintaYNoImpideGuardar)
{
    const auto sin_cupo = db().agregar_mesa("9", std::string("Terraza"));
    // A table without a known capacity. It is listed with a question mark and adds nothing to the
    // seats counted below.
    db().conn().exec("UPDATE mesas SET capacidad = NULL WHERE id = " + std::to_string(sin_cupo));
    FormularioReservacion f(nullptr, db(), std::nullopt, ana(), QStringLiteral("2026-12-20"));
    // The form starts on the day it was given, not on the clock's day, with two people at 20:00.
    EXPECT_EQ(f.campo_dia()->date(), QDate(2026, 12, 20));
    EXPECT_EQ(f.campo_personas()->value(), 2);
    EXPECT_EQ(f.fecha_hora(), QStringLiteral("2026-12-20 20:00"));
    EXPECT_EQ(f.lista_mesas()->item(3)->text(), QStringLiteral("Mesa 9 — ? pers. · Terraza"));
    EXPECT_EQ(f.aviso()->text(), QStringLiteral("Elige al menos una mesa."));
    f.elegir_mesa("3");
    f.elegir_mesa("4");
    f.elegir_mesa("9");
    // 4 + 2 = 6: table 9 is chosen as well but its capacity is unknown. The notice follows each
    // change of selection.
    EXPECT_EQ(f.aviso()->text(), QStringLiteral("Caben 6 personas en las mesas elegidas."));
    f.campo_personas()->setValue(8);
    // Eight people exceed the six seats. This is a warning on the form and not a refusal, so the
    // save below goes through without a box.
    EXPECT_EQ(f.aviso()->text(),
              QStringLiteral("⚠  Vienen 8 y en esas mesas caben 6. Puedes guardarla de todos modos."));
    f.campo_nombre()->setText(QStringLiteral("Fiesta Pérez"));
    f.show();
    QApplication::processEvents();
    guardar_captura(f, "formulario_reservacion.png");
    messagebox::PresentadorGrabado cajas;
    QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
    EXPECT_TRUE(cajas.cajas().empty());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(valor("SELECT personas FROM reservaciones"), "8");
}

TEST_F(Reservaciones, ElMinutoVaPorCuartosYRespetaLoTecleado)
{
    FormularioReservacion f(nullptr, db());
    auto* m = f.campo_minuto();
    QStringList vistos;
    // From 0 the arrows give 15, 30 and 45, and the fourth step stays at 45: the minute neither
    // wraps round nor moves the hour.
    for (int i = 0; i < 4; ++i) {
        m->stepBy(1);
        vistos << QString::number(m->value());
    }
    EXPECT_EQ(vistos, (QStringList{"15", "30", "45", "45"}));
    // Several steps at once go a quarter each: 45 - 3 × 15 = 0.
    m->stepBy(-3);
    EXPECT_EQ(m->value(), 0);
    m->selectAll();
    // A typed minute is kept as it is and not rounded to a quarter. The following steps then go to
    // the next quarter in their direction: 20 goes up to 30 and down to 15.
    QTest::keyClicks(m, "20");
    EXPECT_EQ(m->value(), 20);
    EXPECT_TRUE(f.fecha_hora().endsWith(QStringLiteral("20:20")));
    m->stepBy(1);
    EXPECT_EQ(m->value(), 30);
    m->setValue(20);
    m->stepBy(-1);
    EXPECT_EQ(m->value(), 15);
    m->selectAll();
    QTest::keyClicks(m, "59");
    // The upper limit is 45, and typing cannot get past it. The test fixes the limit and not which
    // digits survive.
    EXPECT_LE(m->value(), 45);
}

// One pair of stored settings as raw text, followed by what the agenda shows, what the two fields
// show and what saving writes back.
struct CasoAjustes
{
    const char* horas;
    const char* minutos;
    const char* resumen; // the two numbers of the agenda's summary
    int campo_horas;
    int campo_minutos;
    const char* escritas; // what "Guardar" writes, hours and minutes
};
class AjustesGuardados : public Reservaciones, public ::testing::WithParamInterface<CasoAjustes>
{
};

TEST_P(AjustesGuardados, SeLeenSeMuestranYSeEscribenEnteros)
{
    const auto& c = GetParam();
    db().set_config(CLAVE_HORAS_BLOQUEO, c.horas);
    db().set_config(CLAVE_MARGEN_MINUTOS, c.minutos);
    // The summary mentions the settings just on a day with bookings, so there has to be one.
    reservar("Luis", "23:00", {m5});
    int cambios = 0;
    DialogoReservaciones d(nullptr, db(), ana(), [&] { ++cambios; });
    EXPECT_TRUE(d.resumen()->text().endsWith(QString::fromUtf8(c.resumen)))
        << d.resumen()->text().toStdString();

    // The settings window is modal, so its handler is queued before the click that opens it. It
    // saves without touching the fields, and what is written is therefore what they showed.
    QTimer::singleShot(0, &d, [&] {
        auto* a = qobject_cast<AjustesReservaciones*>(QApplication::activeModalWidget());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->campo_horas()->value(), c.campo_horas);
        EXPECT_EQ(a->campo_minutos()->value(), c.campo_minutos);
        QTest::mouseClick(a->boton_guardar(), Qt::LeftButton);
    });
    QTest::mouseClick(d.boton_ajustes(), Qt::LeftButton);
    EXPECT_EQ(valor("SELECT valor FROM config WHERE clave = 'reservacion_horas_bloqueo'") + " " +
                  valor("SELECT valor FROM config WHERE clave = 'reservacion_margen_minutos'"),
              c.escritas);
    EXPECT_EQ(cambios, 1);
}

// Fractions count in the agenda, but the fields hold whole numbers: 1.5 and 45.5 appear as 1 and
// 45, and saving stores those. A negative or unreadable value falls back to 2 hours and 30
// minutes. Zero is a valid setting and must not fall back.
INSTANTIATE_TEST_SUITE_P(
    Reservaciones, AjustesGuardados,
    ::testing::Values(
        CasoAjustes{"1.5", "45.5", "se aparta 1.5 h antes y se suelta 45.5 min después", 1, 45, "1 45"},
        CasoAjustes{"-1", "abc", "se aparta 2 h antes y se suelta 30 min después", 2, 30, "2 30"},
        CasoAjustes{"0", "0", "se aparta 0 h antes y se suelta 0 min después", 0, 0, "0 0"}),
    pruebas::NombrePor<&CasoAjustes::horas>{});

TEST_F(Reservaciones, NuevaDesdeLaAgendaConElDiaElegidoYUnDiaConTodosLosEstados)
{
    const auto sentada = reservar("Carla", "19:00", {m3}, 4);
    const auto cancelada = reservar("Daniel", "20:00", {m4});
    // Nobody seats Elena. At 18:50 she is 35 minutes late, past the 30-minute margin, so she
    // becomes the no-show of the list.
    reservar("Elena", "18:15", {m5}, 3);
    db().sentar_reservacion(sentada);
    db().cancelar_reservacion(cancelada);
    en(18, 50);
    int cambios = 0;
    DialogoReservaciones d(nullptr, db(), ana(), [&] { ++cambios; });
    // Fills in the modal form from inside its loop. The form needs no date, because the agenda
    // passes on the day it is showing.
    QTimer::singleShot(0, &d, [] {
        auto* f = qobject_cast<FormularioReservacion*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Nueva reservación"));
        QTest::keyClicks(f->campo_nombre(), "Fernanda");
        QTest::keyClicks(f->campo_telefono(), "55 1234 5678");
        f->campo_hora()->setValue(21);
        f->campo_minuto()->setValue(30);
        f->elegir_mesa("5");
        QTest::mouseClick(f->boton_guardar(), Qt::LeftButton);
    });
    QTest::mouseClick(d.boton_nueva(), Qt::LeftButton);
    EXPECT_EQ(cambios, 1);
    ASSERT_EQ(d.modelo()->rowCount(), 4);
    QStringList estados;
    for (int i = 0; i < 4; ++i) {
        estados << celda(d.modelo(), i, 5);
    }
    // Rows go by hour and not by order of booking: Elena 18:15, Carla 19:00, Daniel 20:00,
    // Fernanda 21:30. The last of them is the one still to arrive, hence 1 of 4.
    EXPECT_EQ(estados, (QStringList{"No se presentó", "Sentada", "Cancelada", "Pendiente"}));
    EXPECT_EQ(celda(d.modelo(), 3, 0), QStringLiteral("21:30"));
    EXPECT_EQ(celda(d.modelo(), 3, 4), QStringLiteral("55 1234 5678"));
    EXPECT_EQ(celda(d.modelo(), 1, 4), QStringLiteral("—"));
    EXPECT_EQ(d.resumen()->text(),
              QStringLiteral("1 por llegar de 4 · la mesa se aparta 2 h antes y se suelta 30 min después"));

    // Changing the day reads the agenda again at once. An empty day has its own sentence in place
    // of the counts and settings.
    d.campo_dia()->setDate(QDate(2026, 12, 20));
    EXPECT_EQ(d.modelo()->rowCount(), 0);
    EXPECT_EQ(d.resumen()->text(), QStringLiteral("Sin reservaciones ese día"));
    d.campo_dia()->setDate(QDate(2026, 12, 19));
    d.show();
    QApplication::processEvents();
    guardar_captura(d, "reservaciones.png");
}

// Checks the style sheet as text, without painting anything. The !active state matters because a
// selected table must look the same when the window loses the focus, as happens when the user
// turns to another one.
TEST(EstiloListaDeMesas, PintaLaElegidaIgualConYSinFoco)
{
    const QString hoja = estilo_lista_de_mesas();
    EXPECT_TRUE(hoja.contains(QStringLiteral("font-size: 12pt")));
    EXPECT_TRUE(hoja.contains(QStringLiteral("outline: 0")));
    EXPECT_TRUE(hoja.contains(QStringLiteral("padding: 9px 12px")));
    EXPECT_TRUE(hoja.contains(QStringLiteral("#f6e3f0")));
    EXPECT_TRUE(hoja.contains(QStringLiteral("selected:!active")));
    EXPECT_TRUE(hoja.contains(QStringLiteral("#b0338c")));
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

TEST_F(Reservaciones, SentarDondeYaHayCuentaUsaEsaOrden)
{
    // Table 5 is opened first so that it takes order 1 and table 3 gets order 2. The number in the
    // message then tells which bill was used.
    db().abrir_comanda(m5);
    db().abrir_comanda(m3);
    reservar("Luis", "19:30", {m3});
    DialogoReservaciones d(nullptr, db(), ana());
    d.tabla()->selectRow(0);
    messagebox::PresentadorGrabado cajas;
    QTest::mouseClick(d.boton_llegaron(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].mensaje, QStringLiteral("Cuenta abierta para Luis.\n\nOrden #2 — mesa 3."));
    // Still two orders: the party joined the bill already open on table 3, and no third one was
    // created. The booking is marked as seated all the same.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM comandas"), "2");
    EXPECT_EQ(valor("SELECT estado FROM reservaciones"), "Sentada");
}

} // namespace
} // namespace velmora
