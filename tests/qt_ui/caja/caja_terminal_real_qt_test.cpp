// The checkout's card-terminal charge through the real provider client, against the local
// stand-in: the start travels off the interface thread, an unanswered start is logged apart
// and retried under the same key, a declined card gets a new key, an approval pays only its
// card sale.
#include "qt_ui/caja/caja_finalizar_qt.h"

#include "caja/terminal_mercadopago.h"
#include "comun/datos_test.h"
#include "comun/servidor_falso.h"
#include "datos/seguridad.h"
#include "qt_ui/caja/cobros_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/trabajo_qt.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora::pruebas {
namespace {

// Serves twice: it is expected in the authorization header, and then searched for in the stored
// rows, where it must not appear.
constexpr const char* TOKEN = "APP_USR-SECRETO-123";

// Runs the whole charge against a local HTTP server that gives its scripted replies in order. The
// server address and waiting times are static, so TearDown puts them back for later tests.
class CobroConTerminal : public DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        terminal_mercadopago::fijar_url_base(srv.base());
        // Polling every 30 ms keeps the tests short; the usual intervals are seconds.
        DialogoEsperandoCobro::MS_ENTRE_CONSULTAS = 30;
        DialogoEsperandoCobro::MS_TRAS_ERROR = 30;
        // The token is stored encrypted, as the application keeps it, so the client has to decrypt
        // it before it can send the header checked below.
        nlohmann::ordered_json c{
            {"proveedor", "mercadopago"}, {"mp_access_token", seguridad::cifrar_texto(TOKEN)},
            {"mp_store_id", ""},          {"mp_pos_id", ""},
            {"mp_terminal_id", "PAX_1"},  {"stripe_secret_key", ""},
            {"stripe_location_id", ""},   {"stripe_reader_id", ""}};
        db().set_config("config_terminal", c.dump());
        r.nombre = "Mole";
        r.precio_unitario = 150;
    }
    void TearDown() override
    {
        // Lets running workers finish, for up to 30 s, before the address changes and the base
        // class tears down, since they may still be using both.
        trabajo::esperar(30000);
        terminal_mercadopago::fijar_url_base(terminal_mercadopago::URL_BASE_DEFECTO);
        DialogoEsperandoCobro::MS_ENTRE_CONSULTAS = 2000;
        DialogoEsperandoCobro::MS_TRAS_ERROR = 3000;
        DatosTest::TearDown();
    }
    std::unique_ptr<DialogoFinalizarVenta> cobro()
    {
        auto d = std::make_unique<DialogoFinalizarVenta>(
            nullptr, db(), std::vector<RenglonCarrito>{r}, [] { return std::optional<std::string>("ana"); },
            std::nullopt, std::nullopt);
        d->show();
        d->combo_metodo()->setCurrentText("Tarjeta");
        return d;
    }
    // Presses the real button, so a disabled or hidden one would start nothing. It then runs the
    // event loop until the charge is settled, with 15 s as the limit.
    static void cobrar(DialogoFinalizarVenta& d)
    {
        QTest::mouseClick(d.boton_terminal(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!d.enviando(), 15000);
    }
    // Keeps the requests that create an order and leaves out the status polls, so its size is the
    // number of charges sent.
    std::vector<PedidoRecibido> inicios() const
    {
        std::vector<PedidoRecibido> v;
        for (const auto& p : srv.pedidos()) {
            if (p.metodo == "POST" && p.ruta == "/v1/orders") {
                v.push_back(p);
            }
        }
        return v;
    }
    // The inner query sorts by id before joining, so the text reads in the order the charges were
    // made, such as "reintentado,aprobado".
    std::string estados()
    {
        return valor(
            "SELECT group_concat(estado, ',') FROM (SELECT estado FROM cobros_terminal ORDER BY id)");
    }
    RenglonCarrito r;
    ServidorFalso srv;
    messagebox::PresentadorGrabado cajas;
};

TEST_F(CobroConTerminal, AprobadoPagaSoloSuVentaConTarjeta)
{
    // One charge uses two replies: the first answers the start, the second the first status poll.
    srv.guion({201, R"({"id":"ORD1","status":"created"})"});
    srv.guion({200, R"({"id":"ORD1","status":"processed"})"});
    auto d = cobro();
    ASSERT_TRUE(d->boton_terminal()->isVisible());
    cobrar(*d);
    EXPECT_EQ(d->estado_terminal()->text(), "✓ Pago aprobado en terminal");
    EXPECT_FALSE(d->boton_terminal()->isEnabled()); // no second charge while the approval is held
    EXPECT_FALSE(d->combo_metodo()->isEnabled());   // and the method stays "Tarjeta"
    EXPECT_EQ(inicios().size(), 1u);
    EXPECT_EQ(inicios()[0].encabezado("authorization"), std::string("Bearer ") + TOKEN);
    EXPECT_EQ(nlohmann::ordered_json::parse(inicios()[0].cuerpo)["description"], "Venta de 1 producto(s)");
    cajas.responder(QMessageBox::Yes);
    d->_confirmar();
    ASSERT_TRUE(d->venta_id());
    // The stored reply is that of the final poll, with "processed", and not the one that created
    // the order.
    EXPECT_EQ(valor("SELECT estado || '|' || venta_id || '|' || respuesta_raw FROM cobros_terminal"),
              "aprobado|" + std::to_string(*d->venta_id()) + R"(|{"id":"ORD1","status":"processed"})");
    // No secret in any stored row.
    EXPECT_EQ(valor(std::string("SELECT COUNT(*) FROM cobros_terminal WHERE COALESCE(respuesta_raw, '') || "
                                "COALESCE(error, '') || COALESCE(order_id, '') LIKE '%") +
                    TOKEN + "%'"),
              "0");
}

TEST_F(CobroConTerminal, UnInicioSinRespuestaSeReintentaConLaMismaClave)
{
    // A 502 does not tell whether the order was created. With no order id there is nothing to
    // poll, so the first charge uses one reply and the second the other two.
    srv.guion({502, "<html>Bad gateway</html>", "text/html"});
    srv.guion({201, R"({"id":"ORD2","status":"created"})"});
    srv.guion({200, R"({"id":"ORD2","status":"processed"})"});
    auto d = cobro();
    cobrar(*d);
    EXPECT_EQ(d->estado_terminal()->text(),
              "⚠ No se supo si la terminal recibió el cobro — vuelve a cobrar el "
              "mismo monto o revísalo con el proveedor.");
    EXPECT_EQ(estados(), "sin_respuesta");
    EXPECT_TRUE(d->boton_terminal()->isEnabled());
    cobrar(*d);
    // The retry adds a row of its own and relabels the unanswered one, so no charge is left
    // looking unresolved.
    EXPECT_EQ(estados(), "reintentado,aprobado");
    const auto v = inicios();
    // ASSERT, because v[1] is read below and would be out of range with fewer requests.
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].encabezado("x-idempotency-key"), v[1].encabezado("x-idempotency-key"));
    EXPECT_EQ(v[0].cuerpo, v[1].cuerpo); // an identical request: the provider knows it
}

TEST_F(CobroConTerminal, UnaTarjetaDeclinadaSePuedeVolverACobrarComoCobroNuevo)
{
    // Two full charges, each a start and a poll; the first ends in "failed" and the second in
    // "processed".
    srv.guion({201, R"({"id":"ORD3","status":"created"})"});
    srv.guion({200, R"({"id":"ORD3","status":"failed"})"});
    srv.guion({201, R"({"id":"ORD4","status":"created"})"});
    srv.guion({200, R"({"id":"ORD4","status":"processed"})"});
    auto d = cobro();
    cobrar(*d);
    EXPECT_EQ(d->estado_terminal()->text(), "✗ No se completó el pago (cancelado, rechazado o expiró).");
    cobrar(*d);
    // The provider's own status word is what gets stored for the declined charge.
    EXPECT_EQ(estados(), "failed,aprobado");
    const auto v = inicios();
    ASSERT_EQ(v.size(), 2u);
    // Unlike an unanswered start, a decline is a known ending. Sending the old key again would ask
    // for the same finished order and not for a new charge.
    EXPECT_NE(v[0].encabezado("x-idempotency-key"), v[1].encabezado("x-idempotency-key"));
}

TEST_F(CobroConTerminal, MientrasViajaElInicioNadaResponde)
{
    // The 1500 ms delay holds the start in flight long enough for the presses below to land while
    // it is pending.
    srv.guion({201, R"({"id":"ORD5","status":"created"})", "application/json", 1500});
    srv.guion({200, R"({"id":"ORD5","status":"processed"})"});
    auto d = cobro();
    // The timer runs on the interface thread, so it ticks only while that thread is free. A 1500
    // ms wait at 50 ms allows about 30 ticks; asking for 15 leaves room for a slow machine.
    int latidos = 0;
    QTimer latido;
    QObject::connect(&latido, &QTimer::timeout, d.get(), [&] { ++latidos; });
    latido.start(50);
    QTest::mouseClick(d->boton_terminal(), Qt::LeftButton);
    ASSERT_TRUE(d->enviando());
    EXPECT_EQ(d->estado_terminal()->text(), "Enviando a la terminal…");
    EXPECT_FALSE(d->boton_terminal()->isEnabled());
    EXPECT_FALSE(d->boton_confirmar()->isEnabled());
    d->_cobrar_en_terminal(); // a second press sends nothing
    // Escape and close() are two separate ways out of a dialog, and both must be ignored: closing
    // now would lose the result of a charge already sent.
    QTest::keyClick(d.get(), Qt::Key_Escape);
    d->close();
    EXPECT_TRUE(d->isVisible());
    // Calls the slot directly, so the refusal must come from the method and not just from the
    // disabled button.
    d->_confirmar();
    EXPECT_FALSE(d->venta_id());
    QTRY_VERIFY_WITH_TIMEOUT(!d->enviando(), 15000);
    EXPECT_GE(latidos, 15); // the till kept answering while the provider took its time
    EXPECT_EQ(inicios().size(), 1u);
    EXPECT_EQ(d->estado_terminal()->text(), "✓ Pago aprobado en terminal");
    // The confirmation tried earlier was discarded and not kept for later: the payment is
    // approved, yet no sale was stored.
    EXPECT_EQ(contar("ventas"), 0);
}

} // namespace
} // namespace velmora::pruebas
