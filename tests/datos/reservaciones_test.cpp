// Reservations: the holding window, conflicts, settings, no-shows and seating.
#include "comun/nombre_de_caso.h"
#include "datos/auditoria.h"
#include "piso_prueba.h"

using namespace velmora;
using velmora::pruebas::frase_de;
using velmora::pruebas::PisoTest;

namespace {

// Exercises table reservations through the store: booking, editing, seating, cancelling and
// expiring. SetUp puts five tables on the floor and the clock at noon; a test then books with
// reservar, moves the clock and reads the result back through the store or with SQL. A booking
// holds its tables for a window around its hour, by default from two hours before to thirty
// minutes after, and many expected values come from that window. Expiry happens here when the
// store is called, so the clock has to be moved before the call.
class Reservaciones : public PisoTest
{
  protected:
    void SetUp() override
    {
        PisoTest::SetUp();
        // At noon hours such as 20:00 are still ahead, while a booking for 13:00 is already inside
        // its window, which opens at 11:00.
        poner_hora(12, 0);
        for (int i = 1; i <= 5; ++i) {
            m[i] = mesa(std::to_string(i));
        }
    }

    // Books for four people on 14 March 2026. The hour is appended as it comes, so a malformed one
    // such as 8 pm reaches the store and can be used to test its rejection.
    std::int64_t reservar(const std::string& hora, std::vector<std::int64_t> mesas,
                          const std::string& nombre = "Ana")
    {
        return db().agregar_reservacion(nombre, "2026-03-14 " + hora, mesas, std::int64_t{4});
    }

    // Reads the column directly, so it shows what is stored without asking the store to expire
    // anything first.
    std::string estado(std::int64_t r)
    {
        return valor("SELECT estado FROM reservaciones WHERE id = " + std::to_string(r));
    }

    // Ids indexed by table number: m[3] is table 3. Slot 0 stays at zero and is no table.
    std::int64_t m[6] = {};
};

} // namespace

// For 21:00 the default window runs from 19:00 (two hours before) to 21:30 (thirty minutes after).
// Both ends still hold the table, so the clock is put exactly on each end and one second outside
// it.
TEST_F(Reservaciones, LaVentanaIncluyeSusDosExtremos)
{
    const auto r = reservar("21:00", {m[1]});
    EXPECT_EQ(valor("SELECT fecha_hora FROM reservaciones"), "2026-03-14 21:00:00");
    poner_hora(18, 59, 59);
    EXPECT_TRUE(db().reservaciones_que_bloquean().empty());
    poner_hora(19, 0);
    EXPECT_EQ(db().reservaciones_que_bloquean().at(m[1]).entero("id"), r);
    poner_hora(21, 30, 0);
    EXPECT_EQ(db().reservaciones_que_bloquean().count(m[1]), 1u);
    EXPECT_EQ(estado(r), "Pendiente");
    poner_hora(21, 30, 1);
    // The query itself closes the overdue booking. The state was still Pendiente before it, and
    // the closing time is the moment of the call, 21:30:01, not the end of the window.
    EXPECT_TRUE(db().reservaciones_que_bloquean().empty());
    EXPECT_EQ(estado(r), "No se presentó");
    EXPECT_EQ(valor("SELECT cerrada_en FROM reservaciones"), "2026-03-14 21:30:01");
    EXPECT_EQ(valor("SELECT cerrada_por FROM reservaciones"), "");
    // Returns how many bookings it released. The query above already released the only one, so a
    // second pass finds nothing.
    EXPECT_EQ(db().liberar_reservaciones_vencidas(), 0);
}

// Setting texts as they are stored, beside the numbers the store must read from them.
struct CasoAjuste
{
    const char* horas;
    const char* minutos;
    double horas_leidas;
    double minutos_leidos;
};

class AjustesDeReservacion : public Reservaciones, public ::testing::WithParamInterface<CasoAjuste>
{
};

// Text that is not a number, a negative or a blank falls back to 2 hours and 30 minutes. Zero is a
// real choice and must not be taken for a missing value, so it stays 0.
TEST_P(AjustesDeReservacion, SeLeenConSusValoresPorDefecto)
{
    db().set_config("reservacion_horas_bloqueo", GetParam().horas);
    db().set_config("reservacion_margen_minutos", GetParam().minutos);
    const auto cfg = db().config_reservaciones();
    EXPECT_DOUBLE_EQ(cfg.horas, GetParam().horas_leidas);
    EXPECT_DOUBLE_EQ(cfg.minutos, GetParam().minutos_leidos);
}

INSTANTIATE_TEST_SUITE_P(Reservaciones, AjustesDeReservacion,
                         ::testing::Values(CasoAjuste{"abc", "abc", 2, 30}, CasoAjuste{"-1", "-1", 2, 30},
                                           CasoAjuste{"", " ", 2, 30}, CasoAjuste{"0", "0", 0, 0},
                                           CasoAjuste{"1.5", "45", 1.5, 45}),
                         pruebas::NombrePor<&CasoAjuste::horas>{});

// With 1.5 hours the window opens at 19:30 and still closes at 21:30, because the margin after the
// hour is a separate setting. With 0 hours it opens at the booked hour itself.
TEST_F(Reservaciones, UnaHoraYMediaApartaNoventaMinutosAntes)
{
    db().set_config("reservacion_horas_bloqueo", "1.5");
    const auto v = db().ventana_de_bloqueo(std::string("2026-03-14 21:00"));
    EXPECT_EQ(reloj::texto_de(v.inicio), "2026-03-14 19:30:00");
    EXPECT_EQ(reloj::texto_de(v.fin), "2026-03-14 21:30:00");
    db().set_config("reservacion_horas_bloqueo", "0");
    EXPECT_EQ(reloj::texto_de(db().ventana_de_bloqueo(std::string("2026-03-14 21:00:00")).inicio),
              "2026-03-14 21:00:00");
    EXPECT_EQ(frase_de([&] { db().ventana_de_bloqueo(std::string("mañana")); }),
              "La fecha y hora de la reservación no son válidas.");
}

// There is some tolerance for the current minute: at 12:00:30 a booking for 12:00 is 30 seconds
// late and goes in, at 12:02:00 it is two minutes late and does not.
TEST_F(Reservaciones, NoSeReservaEnElPasado)
{
    poner_hora(12, 0, 30);
    reservar("12:00", {m[1]});
    poner_hora(12, 2, 0);
    // Uses another table, so the refusal cannot come from a clash with the first booking.
    EXPECT_EQ(frase_de([&] { reservar("12:00", {m[2]}); }),
              "Esa fecha y hora ya pasaron. Revisa el día: es fácil teclear el mes anterior.");
    EXPECT_EQ(contar("reservaciones"), 1);
}

// López holds table 3 from 17:00 to 19:30 and Beto from 19:30 to 22:00. Windows that only touch do
// not clash, although both ends of a window block the table when an order is opened.
TEST_F(Reservaciones, ConflictosSoloCuandoLasVentanasSeEncimen)
{
    const auto primera = reservar("19:00", {m[3]}, "Familia López");
    reservar("21:30", {m[3]}, "Beto");
    // A 21:00 booking would hold from 19:00 to 21:30 and runs into both; the message names the
    // earlier one. Table 4 is free, but one taken table is enough to refuse the whole booking.
    EXPECT_EQ(frase_de([&] {
                  reservar("21:00", {m[4], m[3]}, "Carla");
              }),
              "Esas mesas ya están apartadas para Familia López a las 19:00.");
    // One minute less than Beto's hour opens the window at 19:29, which overlaps López by that
    // minute.
    EXPECT_EQ(frase_de([&] { reservar("21:29", {m[3]}); }),
              "Esas mesas ya están apartadas para Familia López a las 19:00.");
    EXPECT_EQ(contar("reservaciones"), 2);
    EXPECT_EQ(contar("reservacion_mesas"), 2);
    // A cancelled one no longer counts.
    db().cancelar_reservacion(primera);
    // Its window, 16:30 to 19:00, would overlap López but ends before Beto's begins, so only the
    // cancellation makes room for it.
    reservar("18:30", {m[3]}, "Carla");
}

// One bad input at a time, each with its own message. The counts at the end prove that a refusal
// leaves neither a booking nor a table link behind.
TEST_F(Reservaciones, RechazosAlAgregar)
{
    EXPECT_EQ(frase_de([&] { reservar("20:00", {}); }), "Elige al menos una mesa para la reservación.");
    EXPECT_EQ(frase_de([&] { reservar("20:00", {m[1]}, "  "); }),
              "El nombre de quien reserva es obligatorio.");
    EXPECT_EQ(frase_de([&] { reservar("8 pm", {m[1]}); }),
              "La fecha y hora de la reservación no son válidas.");
    EXPECT_EQ(frase_de([&] { reservar("20:00", {m[1], 999}); }), "Alguna de las mesas ya no existe.");
    db().editar_mesa(m[5], CambiosMesa{.activa = false});
    EXPECT_EQ(frase_de([&] { reservar("20:00", {m[5]}); }), "La mesa 5 está dada de baja.");
    EXPECT_EQ(contar("reservaciones"), 0);
    EXPECT_EQ(contar("reservacion_mesas"), 0);
}

// The repeated table 3 gives one link, and the audit text counts 2 tables, after the duplicates
// are gone. Texts are trimmed, and a phone of only spaces is stored as null.
TEST_F(Reservaciones, MesasRepetidasUnSoloEnlaceYSuAuditoria)
{
    const auto r = db().agregar_reservacion(" Ana ", "2026-03-14 20:15", {m[3], m[1], m[3]}, std::int64_t{6},
                                            std::string(" "), std::string(" ventana "), std::string("caja"));
    EXPECT_EQ(contar("reservacion_mesas"), 2);
    const auto leida = db().obtener_reservacion(r);
    ASSERT_TRUE(leida);
    EXPECT_EQ(leida->texto("nombre"), "Ana");
    EXPECT_TRUE(leida->es_nulo("telefono"));
    EXPECT_EQ(leida->texto("notas"), "ventana");
    EXPECT_EQ(leida->texto("creada_por"), "caja");
    ASSERT_EQ(leida->mesas.size(), 2u);
    // Table 1 comes first although table 3 was given first: the order of the input is not kept.
    EXPECT_EQ(leida->mesas[0].texto("numero"), "1");
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'AGREGAR_RESERVACION'"),
              "Ana — 14/03 20:15, 2 mesa(s)");
}

// Two questions that must not be merged: a seated party no longer holds the table against a
// walk-in, but its window, 17:00 to 19:30, still clashes with a new booking for 20:00, which would
// hold from 18:00.
TEST_F(Reservaciones, LaSentadaBloqueaNuevasPeroYaNoApartaLaMesa)
{
    poner_hora(18, 0);
    const auto r = reservar("19:00", {m[1]});
    db().sentar_reservacion(r, std::string("Luis"));
    EXPECT_TRUE(db().reservaciones_que_bloquean().empty());
    EXPECT_EQ(frase_de([&] { reservar("20:00", {m[1]}, "Beto"); }),
              "Esas mesas ya están apartadas para Ana a las 19:00.");
    db().cancelar_reservacion(r, std::string("caja"));
    EXPECT_EQ(estado(r), "Cancelada");
    // Cancelling a seated booking changes the booking alone. The order stays open and linked,
    // since it may still have to be charged.
    EXPECT_EQ(valor("SELECT estado FROM comandas"), "Abierta");
    EXPECT_EQ(valor("SELECT comanda_id FROM reservaciones"), valor("SELECT id FROM comandas"));
    EXPECT_EQ(frase_de([&] { db().cancelar_reservacion(r); }), "La reservación ya está «Cancelada».");
}

TEST_F(Reservaciones, SentarAbreSoloEnLaPrimeraMesa)
{
    poner_hora(18, 30);
    const auto r = reservar("19:00", {m[5], m[2]});
    EXPECT_EQ(frase_de([&] { db().abrir_comanda(m[5]); }),
              "La mesa 5 está apartada para Ana a las 19:00.\n\nSiéntalos desde Reservaciones, o cancela la "
              "reservación.");
    const auto k = db().sentar_reservacion(r, std::string("Luis"), std::string("caja"));
    // The order goes to table 2 although table 5 was given first.
    EXPECT_EQ(k.entero("mesa_id"), m[2]);
    EXPECT_EQ(k.texto("mesero"), "Luis");
    // The four people of the booking are not carried over to the order.
    EXPECT_TRUE(k.es_nulo("comensales"));
    EXPECT_EQ(estado(r), "Sentada");
    EXPECT_EQ(valor("SELECT cerrada_por FROM reservaciones"), "caja");
    // The other table is free at once.
    EXPECT_NE(db().abrir_comanda(m[5]).entero("id"), k.entero("id"));
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'SENTAR_RESERVACION'"), "Ana");
    EXPECT_EQ(frase_de([&] { db().sentar_reservacion(r); }),
              "La reservación está «Sentada», no se puede sentar.");
    EXPECT_EQ(frase_de([&] { db().sentar_reservacion(999); }), "Esa reservación no existe.");
}

// The order has to be opened before booking: at noon the 13:00 window is already running and would
// refuse it. Seating then reuses the open order instead of creating a second one for the table.
TEST_F(Reservaciones, SentarEnUnaMesaOcupadaDevuelveSuComanda)
{
    const auto abierta = db().abrir_comanda(m[1]).entero("id");
    const auto r = reservar("13:00", {m[1]});
    EXPECT_EQ(db().sentar_reservacion(r).entero("id"), abierta);
    EXPECT_EQ(valor("SELECT comanda_id FROM reservaciones"), std::to_string(abierta));
    EXPECT_EQ(contar("comandas"), 1);
}

// A hold on table 2 reaches table 1 through the join, while table 3, outside the group, stays
// free.
TEST_F(Reservaciones, UnaMesaJuntadaAUnaApartadaTambienEstaApartada)
{
    db().juntar_mesas(m[1], m[2]);
    poner_hora(19, 30);
    const auto r = reservar("20:00", {m[2]});
    EXPECT_EQ(db().reservacion_que_bloquea(m[1])->entero("id"), r);
    EXPECT_FALSE(db().reservacion_que_bloquea(m[3]));
    EXPECT_EQ(frase_de([&] { db().abrir_comanda(m[1]); }),
              "La mesa 1 está apartada para Ana a las 20:00.\n\nSiéntalos desde Reservaciones, o cancela la "
              "reservación.");
    // Passing the booking's own id lets the order through the hold, and it opens on the table
    // asked for, not on the booked one.
    EXPECT_EQ(db().abrir_comanda(m[1], std::nullopt, r).entero("mesa_id"), m[1]);
}

// An edit changes the fields that are set and checks them against the stored rest.
TEST_F(Reservaciones, EditarSoloMientrasEstaPendiente)
{
    const auto r = reservar("20:00", {m[1]});
    reservar("23:00", {m[2]}, "Beto");
    db().editar_reservacion(r,
                            CambiosReservacion{.fecha_hora = std::string("2026-03-14 21:15"),
                                               .mesa_ids = std::vector<std::int64_t>{m[3], m[3], m[4]},
                                               .telefono = std::string(" 5512345678 ")},
                            std::string("caja"));
    auto leida = db().obtener_reservacion(r);
    EXPECT_EQ(leida->texto("fecha_hora"), "2026-03-14 21:15:00");
    EXPECT_EQ(leida->texto("telefono"), "5512345678");
    EXPECT_EQ(leida->mesas.size(), 2u);
    // Only the tables change, so the stored 21:15 is used: its window, 19:15 to 21:45, overlaps
    // Beto's, which opens at 21:00.
    EXPECT_EQ(frase_de([&] {
                  db().editar_reservacion(r, CambiosReservacion{.mesa_ids = std::vector<std::int64_t>{m[2]}});
              }),
              "Esas mesas ya están apartadas para Beto a las 23:00.");
    EXPECT_EQ(db().obtener_reservacion(r)->mesas.size(), 2u);
    EXPECT_EQ(frase_de([&] {
                  db().editar_reservacion(r,
                                          CambiosReservacion{.fecha_hora = std::string("2026-03-13 21:00")});
              }),
              "Esa fecha y hora ya pasaron.");
    EXPECT_EQ(frase_de([&] { db().editar_reservacion(r, CambiosReservacion{.nombre = std::string(" ")}); }),
              "El nombre de quien reserva es obligatorio.");
    // An empty list is not the same as leaving the field unset: it asks for a booking without
    // tables and is refused.
    EXPECT_EQ(frase_de([&] {
                  db().editar_reservacion(r, CambiosReservacion{.mesa_ids = std::vector<std::int64_t>{}});
              }),
              "Elige al menos una mesa para la reservación.");
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'EDITAR_RESERVACION'"), "Ana");

    // At 23:00 the window of the edited booking, closed at 21:45, is over, so it becomes a no-show
    // and is final.
    poner_hora(23, 0);
    db().liberar_reservaciones_vencidas();
    EXPECT_EQ(frase_de([&] { db().editar_reservacion(r, CambiosReservacion{.personas = 2}); }),
              "La reservación está «No se presentó» y ya no se puede cambiar.");
    EXPECT_EQ(frase_de([&] { db().cancelar_reservacion(r); }), "La reservación ya está «No se presentó».");
    EXPECT_EQ(frase_de([&] { db().editar_reservacion(999, {}); }), "Esa reservación no existe.");
}

// The list is in order of hour, so Carla at 15:00 precedes Ana at 20:00 although she was booked
// last. Cancelled bookings are listed unless a state filter leaves them out.
TEST_F(Reservaciones, ListarPorFechaYEstado)
{
    reservar("20:00", {m[1]}, "Ana");
    db().agregar_reservacion("Beto", "2026-03-15 14:00", {m[1]});
    const auto c = reservar("15:00", {m[2]}, "Carla");
    db().cancelar_reservacion(c);
    const auto hoy = db().listar_reservaciones(std::string("2026-03-14"));
    ASSERT_EQ(hoy.size(), 2u);
    EXPECT_EQ(hoy[0].texto("nombre"), "Carla");
    EXPECT_EQ(hoy[1].mesas.size(), 1u);
    EXPECT_EQ(db().listar_reservaciones(std::nullopt, std::vector<std::string>{"Pendiente"}).size(), 2u);
    EXPECT_EQ(db().listar_reservaciones().size(), 3u);
}

// Seating is all or nothing: if the order cannot be opened, the booking must stay Pendiente and
// keep its tables.
TEST_F(Reservaciones, SiNoSePuedeAbrirLaMesaLaReservacionSigueApartada)
{
    const auto r = reservar("13:00", {m[4]});
    db().conn().exec("UPDATE mesas SET activa = 0 WHERE id = " + std::to_string(m[4]));
    EXPECT_EQ(frase_de([&] { db().sentar_reservacion(r); }), "La mesa 4 está dada de baja.");
    EXPECT_EQ(estado(r), "Pendiente");
    EXPECT_EQ(contar("comandas"), 0);
    db().conn().exec("DELETE FROM reservacion_mesas");
    EXPECT_EQ(frase_de([&] { db().sentar_reservacion(r); }), "La reservación se quedó sin mesas.");
}
