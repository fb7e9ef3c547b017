// The card-terminal windows driven as a cashier would, against the local stand-in.
#include "comun/datos_test.h"
#include "comun/nombre_de_caso.h"
#include "comun/servidor_falso.h"

#include "caja/terminal_mercadopago.h"
#include "caja/terminal_stripe.h"
#include "qt_ui/caja/cobros_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/kit/trabajo_qt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace velmora::pruebas {
namespace {

// Points both card providers at a local server that plays back scripted replies in order, and
// shortens the pauses between queries so a wait takes milliseconds. The addresses and pauses are
// shared by the whole program, so TearDown has to put them back.
class Espera : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        terminal_mercadopago::fijar_url_base(srv.base());
        // Stripe's base address includes the version, while Mercado Pago's does not because its
        // request paths bring their own; both end up under /v1.
        terminal_stripe::fijar_url_base(srv.base("/v1"));
        DialogoEsperandoCobro::MS_ENTRE_CONSULTAS = 60;
        DialogoEsperandoCobro::MS_TRAS_ERROR = 60;
    }
    void TearDown() override
    {
        // Background requests must finish first: one still running could otherwise use the
        // restored real address or outlive the local server.
        trabajo::esperar(30000);
        terminal_mercadopago::fijar_url_base(terminal_mercadopago::URL_BASE_DEFECTO);
        terminal_stripe::fijar_url_base(terminal_stripe::URL_BASE_DEFECTO);
        DialogoEsperandoCobro::MS_ENTRE_CONSULTAS = 2000;
        DialogoEsperandoCobro::MS_TRAS_ERROR = 3000;
    }
    // Counts the requests whose path ends in `final`. The length is checked first because these
    // sizes are unsigned, and subtracting from a shorter path would wrap round to a huge position.
    int con_ruta(const std::string& final) const
    {
        int n = 0;
        for (const auto& p : srv.pedidos()) {
            n += p.ruta.size() >= final.size() &&
                 p.ruta.compare(p.ruta.size() - final.size(), final.size(), final) == 0;
        }
        return n;
    }
    ServidorFalso srv;
    messagebox::PresentadorGrabado cajas;
};

// A failed query does not end the wait: the window says so and asks again. Four replies give three
// different texts, since the last one, "processed", closes the window as paid.
TEST_F(Espera, MercadoPagoHastaQueSePaga)
{
    // The 150 ms delay on each reply keeps each text on screen long enough for the 5 ms timer to
    // see it.
    srv.guion({200, R"({"id":"ORD1","status":"created"})", "application/json", 150});
    srv.guion({500, "caído", "text/plain", 150});
    srv.guion({200, R"({"id":"ORD1","status":"at_terminal"})", "application/json", 150});
    srv.guion({200, R"({"id":"ORD1","status":"processed"})", "application/json", 150});
    DialogoEsperandoCobro d(nullptr, "mercadopago", "APP_USR-1", "ORD1", 1250.5);
    QStringList vistos;
    QTimer mirar;
    QObject::connect(&mirar, &QTimer::timeout, &d, [&] {
        const QString t = d.etiqueta_estado()->text();
        if (vistos.isEmpty() || vistos.back() != t) {
            vistos << t;
        }
    });
    mirar.start(5);
    // `open` returns at once, unlike `exec`, so the test itself runs the event loop while it
    // waits.
    d.open();
    QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 10000);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.resultado());
    ASSERT_TRUE(d.respuesta_final());
    EXPECT_EQ((*d.respuesta_final())["status"], "processed");
    EXPECT_EQ(vistos,
              (QStringList{"Enviado a la terminal, esperando...", "Error al consultar, reintentando...",
                           "El cliente puede pagar ahora en la terminal..."}));
    // A window that closes because the payment arrived must not send a cancel.
    EXPECT_EQ(con_ruta("/cancel"), 0);
    EXPECT_EQ(srv.pedidos().front().objetivo, "/v1/orders/ORD1");
    EXPECT_EQ(srv.pedidos().front().encabezado("authorization"), "Bearer APP_USR-1");
}

// The first reply keeps the wait going and the second ends it. With `failure_message` null there
// is no reason to show, so the status itself becomes the error detail.
TEST_F(Espera, StripeQueFallaSinMensajeDiceFailed)
{
    srv.guion(
        {200, R"({"action":{"status":"in_progress","process_payment_intent":{"payment_intent":"pi_1"}}})"});
    srv.guion(
        {200,
         R"({"action":{"status":"failed","failure_message":null,"process_payment_intent":{"payment_intent":"pi_1"}}})"});
    // The query goes to the reader, tmr_1, and both replies name pi_1, the same payment given to
    // the window here.
    DialogoEsperandoCobro d(nullptr, "stripe", "sk_test_1", "tmr_1", 80, "pi_1");
    d.open();
    QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 10000);
    EXPECT_FALSE(d.resultado());
    EXPECT_EQ(d.detalle_error(), "failed");
    EXPECT_EQ(srv.pedidos().front().objetivo, "/v1/terminal/readers/tmr_1");
}

// `estado` is the HTTP status of the reply to the cancel. Only 200 confirms it; 202 and 409 leave
// the outcome uncertain, and the cashier is warned because the customer might still be charged.
struct CasoCancelar
{
    int estado;
    const char* detalle;
    bool aviso;
};
class CancelarEspera : public Espera, public ::testing::WithParamInterface<CasoCancelar>
{
};
TEST_P(CancelarEspera, EscapePideCancelarYSoloUnaConfirmacionCuenta)
{
    DialogoEsperandoCobro::MS_ENTRE_CONSULTAS = 60000; // nothing is asked before the cancel
    // The body says "canceled" in the three cases, so it is the HTTP status that decides.
    srv.guion({GetParam().estado, R"({"id":"ORD1","status":"canceled"})"});
    DialogoEsperandoCobro d(nullptr, "mercadopago", "t", "ORD1", 100);
    d.open();
    QTest::keyClick(&d, Qt::Key_Escape);
    QTest::keyClick(&d, Qt::Key_Escape); // a second Escape starts no second cancel
    QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 10000);
    EXPECT_FALSE(d.resultado());
    EXPECT_EQ(d.detalle_error(), GetParam().detalle);
    EXPECT_FALSE(d.respuesta_final()); // no query ever succeeded
    EXPECT_EQ(con_ruta("/cancel"), 1);
    // Checked with ASSERT because the first box is read just below.
    ASSERT_EQ(cajas.cajas().size(), GetParam().aviso ? 1u : 0u);
    if (GetParam().aviso) {
        EXPECT_EQ(cajas.cajas()[0].titulo, "No se pudo confirmar la cancelación");
    }
}
INSTANTIATE_TEST_SUITE_P(Cobros, CancelarEspera,
                         ::testing::Values(CasoCancelar{200, "cancelado_por_usuario", false},
                                           CasoCancelar{202, "cancelacion_incierta", true},
                                           CasoCancelar{409, "cancelacion_incierta", true}),
                         pruebas::NombrePor<&CasoCancelar::detalle>{});

TEST_F(Espera, CerrarLaVentanaTambienCancela)
{
    DialogoEsperandoCobro::MS_ENTRE_CONSULTAS = 60000;
    srv.guion({200, "{}"});
    DialogoEsperandoCobro d(nullptr, "stripe", "sk", "tmr_1", 100, "pi_1");
    d.open();
    // Closing the window takes the same path as Escape: it asks Stripe to cancel and the window
    // goes away once the reply is in.
    d.close();
    QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 10000);
    EXPECT_EQ(d.detalle_error(), "cancelado_por_usuario");
    EXPECT_EQ(con_ruta("/cancel_action"), 1);
}

TEST_F(Espera, UnPagoQueLlegaDuranteLaCancelacionSeRespeta)
{
    // The 800 ms delay leaves the query unanswered while Escape is pressed. The reply then says
    // the payment went through, so it wins and the pending cancel is dropped without being sent.
    srv.guion({200, R"({"status":"processed"})", "application/json", 800});
    DialogoEsperandoCobro d(nullptr, "mercadopago", "t", "ORD1", 100);
    d.open();
    QTRY_COMPARE_WITH_TIMEOUT(srv.pedidos().size(), 1u, 5000); // the query is running
    QTest::keyClick(&d, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 10000);
    EXPECT_TRUE(d.resultado());
    EXPECT_EQ(con_ruta("/cancel"), 0);
}

TEST_F(Espera, LaCancelacionPedidaDuranteUnaConsultaSeMandaAlVolver)
{
    // The same timing as the previous test, but the query comes back unpaid, so the cancel that
    // was waiting goes out then and takes the second scripted reply.
    srv.guion({200, R"({"status":"at_terminal"})", "application/json", 800});
    srv.guion({200, "{}"});
    DialogoEsperandoCobro d(nullptr, "mercadopago", "t", "ORD1", 100);
    d.open();
    QTRY_COMPARE_WITH_TIMEOUT(srv.pedidos().size(), 1u, 5000);
    QTest::keyClick(&d, Qt::Key_Escape);
    // The button goes off as soon as the cancel is requested, even though nothing has been sent
    // yet.
    EXPECT_FALSE(d.boton_cancelar()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 10000);
    EXPECT_EQ(d.detalle_error(), "cancelado_por_usuario");
    EXPECT_EQ(con_ruta("/cancel"), 1);
    ASSERT_TRUE(d.respuesta_final());
}

// A timer on the window's thread ticks every 50 ms while the reply takes two seconds. If the query
// ran on that thread the timer would hardly tick; asking for 25 of about 40 leaves room for a slow
// machine.
TEST_F(Espera, LaCajaSigueRespondiendoMientrasElProveedorTarda)
{
    srv.guion({200, R"({"status":"processed"})", "application/json", 2000});
    DialogoEsperandoCobro d(nullptr, "mercadopago", "t", "ORD1", 100);
    int latidos = 0;
    QTimer latido;
    QObject::connect(&latido, &QTimer::timeout, &d, [&] { ++latidos; });
    latido.start(50);
    d.open();
    QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 10000);
    EXPECT_GE(latidos, 25); // about 40 in the two seconds the reply took
}

// ---- the log ----

class Bitacora : public DatosTest
{
  protected:
    std::int64_t venta()
    {
        auto& c = db().conn();
        c.exec("INSERT INTO ventas (fecha, total, costo_total, metodo_pago) VALUES ('2026-03-14 13:00:00', "
               "100, 0, "
               "'Tarjeta')");
        return c.getLastInsertRowid();
    }
};

// Three approved charges have no sale and turn red; the one without a reply is counted as
// uncertain. The approved charge tied to a sale and the plain error belong to neither count,
// though all six appear in the table.
TEST_F(Bitacora, LosHuerfanosEnRojoYLosInciertosEnAmbar)
{
    for (int i = 0; i < 3; ++i) {
        db().registrar_cobro_terminal("aprobado", "mercadopago", 100 + i, std::nullopt, std::string("ORD"),
                                      {}, {}, {}, std::string("ana"));
    }
    db().registrar_cobro_terminal("aprobado", "stripe", 1234.5, venta(), std::string("pi_1"));
    db().registrar_cobro_terminal("sin_respuesta", "stripe", 50, std::nullopt);
    db().registrar_cobro_terminal("error", "stripe", 50, std::nullopt);
    DialogoCobrosTerminal d(nullptr, db());
    // The dialog is not shown here, so `isVisible` would be false for any label; `isHidden` tells
    // whether the label itself was hidden.
    EXPECT_FALSE(d.aviso_huerfanos()->isHidden());
    EXPECT_TRUE(d.aviso_huerfanos()->text().startsWith("⚠ 3 cobro(s) aprobado(s) sin venta asociada"));
    EXPECT_FALSE(d.aviso_inciertos()->isHidden());
    EXPECT_TRUE(d.aviso_inciertos()->text().startsWith("⚠ 1 cobro(s) con resultado incierto"));
    auto* m = d.modelo();
    ASSERT_EQ(m->rowCount(), 6);
    int rojas = 0;
    // Rows are recognised by their contents, so the test does not depend on the order of the list.
    for (int r = 0; r < m->rowCount(); ++r) {
        const QString venta = m->data(m->index(r, 4), Qt::DisplayRole).toString();
        const QString color = m->data(m->index(r, 0), Qt::ForegroundRole).value<QBrush>().color().name();
        if (venta == "— sin venta —" && m->data(m->index(r, 1), Qt::DisplayRole).toString() == "aprobado") {
            EXPECT_EQ(color, "#c62828");
            ++rojas;
        }
        if (m->data(m->index(r, 3), Qt::DisplayRole).toString() == "$1,234.50") {
            EXPECT_TRUE(venta.startsWith("#0000"));
            EXPECT_NE(color, "#c62828");
        }
    }
    // Without this count the loop would also pass if no row had matched.
    EXPECT_EQ(rojas, 3);
}

TEST_F(Bitacora, SinHuerfanosNoHayAviso)
{
    // An error took no money, so having no sale is no reason for a warning.
    db().registrar_cobro_terminal("error", "mercadopago", 10, std::nullopt);
    DialogoCobrosTerminal d(nullptr, db());
    EXPECT_TRUE(d.aviso_huerfanos()->isHidden());
    EXPECT_TRUE(d.aviso_inciertos()->isHidden());
}

// ---- a Stripe location ----

class Ubicacion : public Espera
{
};

TEST_F(Ubicacion, UnCampoVacioNoMandaNada)
{
    DialogoCrearLocationStripe d(nullptr, "sk");
    for (std::size_t i = 0; i < 4; ++i) {
        QTest::keyClicks(d.campo(i), "x");
    }
    // Four fields have text and the last only blanks, which counts as empty, so the form is
    // refused before any request goes out.
    QTest::keyClicks(d.campo(4), "   ");
    QTest::mouseClick(d.boton_crear(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "Faltan datos");
    EXPECT_EQ(cajas.cajas()[0].mensaje, "Todos los campos son obligatorios.");
    EXPECT_TRUE(srv.pedidos().empty());
}

// After a refusal the provider's reason is shown and the form stays open with its data, so
// pressing the button again sends a second request, which succeeds.
TEST_F(Ubicacion, RechazadaYLuegoCreada)
{
    srv.guion({400, R"({"error":{"message":"Invalid postal code"}})"});
    srv.guion({200, R"({"id":"tml_9"})"});
    DialogoCrearLocationStripe d(nullptr, "sk");
    const char* valores[] = {" Taquería ", "Calle 1", "CDMX", "CDMX", "06000"};
    for (std::size_t i = 0; i < 5; ++i) {
        d.campo(i)->insert(QString::fromUtf8(valores[i])); // QTest types ASCII only
    }
    d.open();
    QTest::mouseClick(d.boton_crear(), Qt::LeftButton);
    // The request runs in the background, so the box appears some time after the click.
    QTRY_COMPARE_WITH_TIMEOUT(cajas.cajas().size(), 1u, 5000);
    EXPECT_EQ(cajas.cajas()[0].mensaje, "No se pudo crear: Invalid postal code");
    EXPECT_FALSE(d.resultado_id());
    QTest::mouseClick(d.boton_crear(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 5000);
    EXPECT_EQ(d.resultado_id(), std::optional<std::string>("tml_9"));
    // The blanks around the name are gone and "í" is sent as its two UTF-8 bytes, C3 AD. Searching
    // back from position 0 can match only at the start, so this checks how the body begins.
    EXPECT_EQ(srv.pedidos().back().cuerpo.rfind("display_name=Taquer%C3%ADa&", 0), 0u);
}

} // namespace
} // namespace velmora::pruebas
