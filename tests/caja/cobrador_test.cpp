// One card charge and the rows it leaves in the charge log, against the local stand-in.
#include "comun/nombre_de_caso.h"
#include "comun/servidor_falso.h"

#include "caja/cobrador_terminal.h"
#include "caja/terminal_mercadopago.h"
#include "caja/terminal_stripe.h"
#include "comun/datos_test.h"

#include <gtest/gtest.h>

namespace velmora::pruebas {
namespace {

// Runs card charges through CobradorTerminal for both providers and then reads the rows they left
// in the charge log. A charge is built by peticion, sent by ejecutar_inicio and written down by
// registrar_inicio; iniciar does the start in one call. Replies are queued on the local server
// before the charge, and its recorded requests show what was sent. The providers' base addresses
// are shared state, set before each test and restored after it.
class Cobrador : public DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        terminal_mercadopago::fijar_url_base(srv.base());
        // This base includes /v1 and the other one does not, yet both providers end up on paths
        // under /v1, as the tests of a start without an id show.
        terminal_stripe::fijar_url_base(srv.base("/v1"));
    }
    void TearDown() override
    {
        terminal_mercadopago::fijar_url_base(terminal_mercadopago::URL_BASE_DEFECTO);
        terminal_stripe::fijar_url_base(terminal_stripe::URL_BASE_DEFECTO);
        // Undone in the reverse order of SetUp: the addresses first, the database fixture last.
        DatosTest::TearDown();
    }
    static ConfigTerminal mp()
    {
        // The provider is left at its default, which the tests rely on being Mercado Pago.
        ConfigTerminal c;
        c.mp_access_token = "APP_USR-1";
        c.mp_terminal_id = "PAX_1";
        return c;
    }
    static ConfigTerminal stripe()
    {
        ConfigTerminal c;
        c.proveedor = "stripe";
        c.stripe_secret_key = "sk_test_1";
        c.stripe_location_id = "tml_1";
        c.stripe_reader_id = "tmr_1";
        return c;
    }
    CobradorTerminal cobrador(ConfigTerminal c)
    {
        // The callback supplies the user name that is written to the row as empleado_usuario.
        return CobradorTerminal(db(), std::move(c), [] { return std::optional<std::string>("ana"); });
    }
    ServidorFalso srv;
};

TEST_F(Cobrador, LaClaveSigueAlMonto)
{
    auto c = cobrador(mp());
    const auto a = c.clave_idempotencia(250);
    // The same amount keeps its key, so that a repeated send is recognised as the same charge and
    // not collected twice.
    EXPECT_EQ(c.clave_idempotencia(250), a);
    const auto b = c.clave_idempotencia(260);
    EXPECT_NE(b, a);
    // Going back to 250 after 260 gives a third key, not the first one: just the latest amount is
    // remembered.
    const auto d = c.clave_idempotencia(250);
    EXPECT_NE(d, a);
    EXPECT_NE(d, b);
    // Forces a new key although the amount has not changed, as a separate charge for the same sum
    // needs.
    c.renovar_clave();
    EXPECT_NE(c.clave_idempotencia(250), d);
}

TEST_F(Cobrador, UnReintentoMandaElMismoCuerpoYLaMismaClave)
{
    // A standing reply that serves both starts, unlike guion, which queues one.
    srv.por_omision({201, R"({"id":"ORD1","status":"created"})"});
    auto c = cobrador(mp());
    ASSERT_TRUE(c.iniciar(250, "Venta de 2 producto(s)"));
    ASSERT_TRUE(c.iniciar(250, "Venta de 2 producto(s)"));
    const auto p = srv.pedidos();
    ASSERT_EQ(p.size(), 2u);
    // The body must match along with the key, because an idempotency key stands for one exact
    // request.
    EXPECT_EQ(p[0].cuerpo, p[1].cuerpo);
    EXPECT_EQ(p[0].encabezado("x-idempotency-key"), p[1].encabezado("x-idempotency-key"));
}

TEST_F(Cobrador, UnInicioRechazadoDejaUnaFilaDeErrorSinOrden)
{
    // A 400 is a definite no: the row becomes "error" at once, and its order id is null because no
    // order was created.
    srv.guion({400, R"({"message":"terminal is busy"})"});
    auto c = cobrador(mp());
    EXPECT_FALSE(c.iniciar(100, "Venta de 1 producto(s)"));
    EXPECT_EQ(c.ultimo_error(), "terminal is busy");
    const auto filas = db().listar_cobros_terminal();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].texto("estado"), "error");
    EXPECT_TRUE(filas[0].es_nulo("order_id"));
    EXPECT_EQ(filas[0].texto("error"), "terminal is busy");
    EXPECT_EQ(filas[0].texto("terminal_id"), "PAX_1");
    EXPECT_EQ(filas[0].texto("empleado_usuario"), "ana");
}

TEST_F(Cobrador, StripeConIntentoPeroLectorQueNoLoTomaGuardaElIntento)
{
    // A Stripe start takes two requests: the intent is created first and then handed to the
    // reader. Here the second one fails.
    srv.guion({200, R"({"id":"pi_7"})"});
    srv.guion({400, R"({"error":{"message":"Reader is offline"}})"});
    auto c = cobrador(stripe());
    EXPECT_FALSE(c.iniciar(80, "Venta de 1 producto(s)"));
    EXPECT_EQ(c.ultimo_error(), "Reader is offline");
    const auto filas = db().listar_cobros_terminal();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].texto("estado"), "error");
    // The intent exists at the provider even though the start failed, so its id is kept in the
    // row.
    EXPECT_EQ(filas[0].texto("order_id"), "pi_7");
    EXPECT_EQ(filas[0].texto("terminal_id"), "tmr_1");
}

TEST_F(Cobrador, InicioAceptadoYSuFilaPendiente)
{
    srv.guion({200, R"({"id":"pi_9"})"});
    srv.guion({200, R"({"id":"tmr_1","action":{"status":"in_progress"}})"});
    auto c = cobrador(stripe());
    const auto r = c.iniciar(80, "Venta de 1 producto(s)");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, "pi_9");
    // After a successful iniciar the pending row is written by this separate call, from the id and
    // the raw reply that iniciar returned.
    const auto id = c.anotar_pendiente(80, r->first, r->second);
    const auto fila = db().obtener_cobro_terminal(id);
    ASSERT_TRUE(fila);
    EXPECT_EQ(fila->texto("estado"), "pendiente");
    EXPECT_EQ(fila->texto("order_id"), "pi_9");
    // The stored reply is the reader's, the last of the two, and not the one that created the
    // intent.
    EXPECT_EQ(fila->texto("respuesta_raw"), R"({"id":"tmr_1","action":{"status":"in_progress"}})");
    const auto s = c.credencial_y_seguimiento("pi_9");
    EXPECT_EQ(s.credencial, "sk_test_1");
    EXPECT_EQ(s.identificador, "tmr_1"); // followed on the reader, not the intent
}

TEST_F(Cobrador, UnInicioSinRespuestaNoEsErrorYSuReintentoLoMarca)
{
    // A 502 does not tell whether the order was created, so the start counts as unanswered and not
    // as failed.
    srv.guion({502, "<html>Bad gateway</html>", "text/html"});
    srv.guion({201, R"({"id":"ORD5","status":"created"})"});
    auto c = cobrador(mp());
    auto p = c.peticion(300, "Venta de 3 producto(s)");
    // No id comes back because there is nothing to follow, but the row is written all the same.
    EXPECT_FALSE(c.registrar_inicio(p, ejecutar_inicio(p)));
    EXPECT_TRUE(c.ultimo_incierto());
    auto filas = db().listar_cobros_terminal();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].texto("estado"), "sin_respuesta");
    EXPECT_TRUE(es_incierto("sin_respuesta"));
    // The cashier charges the same amount again: same key, and the provider answers.
    auto p2 = c.peticion(300, "Venta de 3 producto(s)");
    EXPECT_EQ(p2.clave_idempotencia, p.clave_idempotencia);
    EXPECT_EQ(p2.referencia_externa, p.referencia_externa);
    // The answered retry adds its own pending row and turns the earlier "sin_respuesta" row into
    // "reintentado", so one charge does not appear open twice.
    const auto id = c.registrar_inicio(p2, ejecutar_inicio(p2));
    ASSERT_TRUE(id);
    EXPECT_EQ(db().obtener_cobro_terminal(filas[0].entero("id"))->texto("estado"), "reintentado");
    EXPECT_EQ(db().obtener_cobro_terminal(*id)->texto("estado"), "pendiente");
}

// A start answered 2xx without the id of what it started: there is nothing to follow, so the
// outcome is unknown; the row waits as "sin_respuesta" and nothing else is asked of the provider.
struct CasoSinId
{
    const char* nombre;
    bool stripe;
    int estado;
    const char* cuerpo;
};
class InicioSinId : public Cobrador, public ::testing::WithParamInterface<CasoSinId>
{
};
TEST_P(InicioSinId, EsInciertoYNoSeSigue)
{
    const auto& caso = GetParam();
    // A standing reply would also answer a request that should not be made, and the count below
    // would then reveal it.
    srv.por_omision({caso.estado, caso.cuerpo});
    auto c = cobrador(caso.stripe ? stripe() : mp());
    EXPECT_FALSE(c.iniciar(120, "Venta de 1 producto(s)"));
    EXPECT_TRUE(c.ultimo_incierto());
    EXPECT_EQ(c.ultimo_error(),
              caso.stripe ? terminal_stripe::SIN_ID_DE_PAGO : terminal_mercadopago::SIN_ID_DE_ORDEN);
    const auto pedidos = srv.pedidos();
    ASSERT_EQ(pedidos.size(), 1u); // the start alone: no reader, no poll, no cancel
    EXPECT_EQ(pedidos[0].ruta, caso.stripe ? "/v1/payment_intents" : "/v1/orders");
    const auto filas = db().listar_cobros_terminal();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].texto("estado"), "sin_respuesta");
    EXPECT_TRUE(filas[0].es_nulo("order_id"));
}
// An id counts only as non-empty text: a missing, empty, null or numeric one is treated alike, as
// is a list or an empty body. The null case says "processed", which is still not accepted as paid.
INSTANTIATE_TEST_SUITE_P(
    Cobros, InicioSinId,
    ::testing::Values(CasoSinId{"MercadoPagoVacio", false, 201, "{}"},
                      CasoSinId{"MercadoPagoIdVacio", false, 201, R"({"id":"","status":"created"})"},
                      CasoSinId{"MercadoPagoIdNulo", false, 200, R"({"id":null,"status":"processed"})"},
                      CasoSinId{"MercadoPagoIdNumerico", false, 201, R"({"id":7,"status":"created"})"},
                      CasoSinId{"MercadoPagoLista", false, 200, "[]"},
                      CasoSinId{"StripeVacio", true, 200, "{}"},
                      CasoSinId{"StripeIdVacio", true, 200, R"({"id":"","object":"payment_intent"})"},
                      CasoSinId{"StripeSinCuerpo", true, 200, ""}),
    [](const ::testing::TestParamInfo<CasoSinId>& i) { return std::string(i.param.nombre); });

// Without an order id there is no order to ask about or cancel: the collection path is never sent.
TEST_F(Cobrador, SinIdNoSePreguntaNiSeCancelaLaColeccion)
{
    // The reply would report a processed payment, so a request sent by mistake would look like a
    // paid charge.
    srv.por_omision({200, R"({"status":"processed"})"});
    const auto consulta = terminal_mercadopago::consultar_cobro("t", "");
    const auto cancelacion = terminal_mercadopago::cancelar_cobro("t", "");
    const auto lector = terminal_stripe::enviar_cobro_a_reader("sk", "tmr_1", "");
    EXPECT_FALSE(consulta.exito);
    EXPECT_FALSE(cancelacion.exito);
    EXPECT_FALSE(lector.exito);
    // The data left by the refused query must not read as paid either.
    EXPECT_NE(estado_mercadopago(consulta.datos).desenlace, Desenlace::pagado);
    EXPECT_TRUE(srv.pedidos().empty());
}

struct CasoFinal
{
    bool pagado;
    const char* detalle;
    const char* estado;
    // Whether the stored state proves that no money was taken; it is false for a paid charge as
    // well.
    bool definitivo;
};
class EstadoFinal : public ::testing::TestWithParam<CasoFinal>
{
};
TEST_P(EstadoFinal, LoQueQuedaEnLaFila)
{
    const auto& c = GetParam();
    // Paid gives "aprobado" and unpaid without detail gives "rechazado"; otherwise the detail
    // itself becomes the state, as with "Card declined".
    const auto e = estado_final(c.pagado, c.detalle);
    EXPECT_EQ(e, c.estado);
    EXPECT_EQ(es_no_pagado_definitivo(e), c.definitivo);
}
// "cancelacion_incierta" is the one unpaid case that is not final: the cancellation was not
// confirmed, so the charge may still have gone through.
INSTANTIATE_TEST_SUITE_P(
    Cobros, EstadoFinal,
    ::testing::Values(CasoFinal{true, "", "aprobado", false}, CasoFinal{false, "", "rechazado", true},
                      CasoFinal{false, "canceled", "canceled", true},
                      CasoFinal{false, "Card declined", "Card declined", true},
                      CasoFinal{false, "cancelado_por_usuario", "cancelado_por_usuario", true},
                      CasoFinal{false, "cancelacion_incierta", "cancelacion_incierta", false}),
    pruebas::NombrePor<&CasoFinal::estado>{});

TEST(Huerfano, SoloAprobadoSinVenta)
{
    // An orphan is money collected with no sale to show for it. A linked sale removes the
    // condition, and a pending charge has not been approved yet.
    EXPECT_TRUE(es_huerfano("aprobado", false));
    EXPECT_FALSE(es_huerfano("aprobado", true));
    EXPECT_FALSE(es_huerfano("pendiente", false));
}

} // namespace
} // namespace velmora::pruebas
