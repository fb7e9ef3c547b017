// The two card-terminal clients against a local stand-in that speaks their documented routes.
#include "comun/nombre_de_caso.h"
#include "comun/servidor_falso.h"

#include "caja/cobros_comun.h"
#include "caja/terminal_mercadopago.h"
#include "caja/terminal_stripe.h"
#include "comun/datos_test.h"
#include "datos/seguridad.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <utility>

namespace velmora::pruebas {
namespace {

namespace mp = terminal_mercadopago;
namespace st = terminal_stripe;
using nlohmann::ordered_json;

// Points both clients at one local server for the length of a test. Replies given to guion are
// scripted for the coming requests, por_omision sets the standing reply, and the tests then read
// back what was received.
class Terminales : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The Mercado Pago base has no version because its routes carry their own, as in
        // /v1/orders and /terminals/v1/list. Stripe's base ends in /v1 and its routes follow from
        // there.
        mp::fijar_url_base(srv.base());
        st::fijar_url_base(srv.base("/v1"));
    }
    void TearDown() override
    {
        // The base URLs outlive the fixture, so they are put back here. Otherwise a later test
        // would talk to a port whose server is gone.
        mp::fijar_url_base(mp::URL_BASE_DEFECTO);
        st::fijar_url_base(st::URL_BASE_DEFECTO);
    }
    // Latest request the server received. An empty list is recorded as a test failure and answered
    // with a blank request, because calling back() on an empty vector is undefined behaviour.
    PedidoRecibido ultimo() const
    {
        auto p = srv.pedidos();
        EXPECT_FALSE(p.empty());
        return p.empty() ? PedidoRecibido{} : p.back();
    }
    ServidorFalso srv;
};

// ---- settings ----

class ConfigDeTerminal : public DatosTest
{
};

TEST_F(ConfigDeTerminal, VaciaOMalFormadaEsUnRegistroVacio)
{
    // Four ways for the text to be unusable: empty, not JSON, JSON of the wrong kind (an array)
    // and JSON cut short. Loading must not throw on them, since each one simply means that no
    // terminal is set up.
    for (const char* texto : {"", "no es json", "[1,2]", "{\"proveedor\": "}) {
        db().set_config(CLAVE_CONFIG_TERMINAL, texto);
        const auto c = cargar_config_terminal(db());
        EXPECT_TRUE(c.proveedor.empty()) << texto;
        EXPECT_FALSE(terminal_configurada(c)) << texto;
    }
}

TEST_F(ConfigDeTerminal, UnErrorDelAlmacenNoSeLeeComoSinTerminal)
{
    db().set_config(CLAVE_CONFIG_TERMINAL, R"({"mp_access_token":"t","mp_terminal_id":"PAX"})");
    // With the table gone the read itself fails. That must surface as an exception, because an
    // empty record would make a shop with a terminal look like one without.
    db().conn().exec("DROP TABLE config"); // a damaged store
    EXPECT_THROW(cargar_config_terminal(db()), ErrorDelAlmacen);
}

TEST_F(ConfigDeTerminal, LosSecretosSeLeenEnClaro)
{
    // The two provider keys are stored encrypted and the identifiers in plain text. Loading has to
    // decrypt exactly those two and pass the rest through.
    ordered_json o{{"proveedor", "stripe"},
                   {"mp_access_token", seguridad::cifrar_texto("APP_USR-1")},
                   {"mp_store_id", ""},
                   {"mp_pos_id", ""},
                   {"mp_terminal_id", "PAX_1"},
                   {"stripe_secret_key", seguridad::cifrar_texto("sk_test_9")},
                   {"stripe_location_id", "tml_1"},
                   {"stripe_reader_id", "tmr_1"}};
    db().set_config(CLAVE_CONFIG_TERMINAL, o.dump());
    // Looks at the raw stored text, before any decryption, to prove that the Stripe key cannot be
    // read there.
    EXPECT_EQ(db().config_texto(CLAVE_CONFIG_TERMINAL).find("sk_test_9"), std::string::npos);
    const auto c = cargar_config_terminal(db());
    EXPECT_EQ(c.mp_access_token, "APP_USR-1");
    EXPECT_EQ(c.stripe_secret_key, "sk_test_9");
    EXPECT_EQ(c.stripe_reader_id, "tmr_1");
    EXPECT_TRUE(terminal_configurada(c));
}

struct CasoConfigurada
{
    // Filled by position in the cases below: provider, then the Mercado Pago token, store, point
    // of sale and terminal, then the Stripe key, location and reader. Reordering the fields of
    // ConfigTerminal would silently change what each case means.
    ConfigTerminal config;
    bool configurada;
};
class TerminalConfigurada : public ::testing::TestWithParam<CasoConfigurada>
{
};
TEST_P(TerminalConfigurada, SoloConTodoLoDelProveedorElegido)
{
    EXPECT_EQ(terminal_configurada(GetParam().config), GetParam().configurada);
}
// Stripe needs its reader as well as its key, and filled Mercado Pago fields do not make up for
// them. An empty or unknown provider is judged by the Mercado Pago fields, where token and
// terminal are enough and store and point of sale may stay empty.
INSTANTIATE_TEST_SUITE_P(
    Terminales, TerminalConfigurada,
    ::testing::Values(CasoConfigurada{{"stripe", "", "", "", "", "sk", "tml", ""}, false},
                      CasoConfigurada{{"stripe", "", "", "", "", "sk", "tml", "tmr"}, true},
                      CasoConfigurada{{"stripe", "tok", "", "", "term", "", "", ""}, false},
                      CasoConfigurada{{"", "tok", "", "", "term", "", "", ""}, true},
                      CasoConfigurada{{"mercadopago", "tok", "", "", "", "", "", ""}, false},
                      CasoConfigurada{{"otro", "tok", "", "", "term", "", "", ""}, true}),
    pruebas::NombrePor<&CasoConfigurada::configurada>{});

// ---- Mercado Pago ----

TEST_F(Terminales, MercadoPagoCreaElCobroConSuCuerpoExacto)
{
    srv.guion({201, R"({"id":"ORD01","status":"created"})"});
    // The empty description is replaced by "Venta Velmora", and the amount 150 travels as the text
    // "150.00", not as a number.
    const auto r = mp::crear_cobro("APP_USR-1", "PAX_A910", 150, "ref-1", "", "clave-1");
    ASSERT_TRUE(r.exito) << r.error();
    EXPECT_EQ(r.datos["id"], "ORD01");
    const auto p = ultimo();
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_EQ(p.ruta, "/v1/orders");
    EXPECT_EQ(p.encabezado("authorization"), "Bearer APP_USR-1");
    EXPECT_EQ(p.encabezado("content-type"), "application/json");
    EXPECT_EQ(p.encabezado("x-idempotency-key"), "clave-1");
    // The body is compared as one string, so key order and spacing count too. Adding or moving a
    // field in the client breaks this check even when the JSON means the same.
    EXPECT_EQ(p.cuerpo, R"({"type":"point","external_reference":"ref-1","expiration_time":"PT16M",)"
                        R"("transactions":{"payments":[{"amount":"150.00"}]},)"
                        R"("config":{"point":{"terminal_id":"PAX_A910","print_on_terminal":"no_ticket"}},)"
                        R"("description":"Venta Velmora"})");
}

TEST_F(Terminales, LaMismaClaveDosVecesConReferenciasNuevas)
{
    // Repeats a charge with a fixed idempotency key and no reference. The key must go out
    // untouched both times, since it is what lets the provider recognise the second request as a
    // repeat of the first.
    mp::crear_cobro("t", "PAX", 99.5, "", "Mesa 4", "clave-fija");
    mp::crear_cobro("t", "PAX", 99.5, "", "Mesa 4", "clave-fija");
    const auto p = srv.pedidos();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].encabezado("x-idempotency-key"), "clave-fija");
    EXPECT_EQ(p[1].encabezado("x-idempotency-key"), "clave-fija");
    const auto a = ordered_json::parse(p[0].cuerpo);
    const auto b = ordered_json::parse(p[1].cuerpo);
    // An empty reference is filled with a generated one of 36 characters, the length of a UUID in
    // text form, and each call generates its own.
    EXPECT_EQ(a["external_reference"].get<std::string>().size(), 36u);
    EXPECT_NE(a["external_reference"], b["external_reference"]);
    EXPECT_EQ(a["transactions"]["payments"][0]["amount"], "99.50");
    EXPECT_EQ(a["description"], "Mesa 4");
}

TEST_F(Terminales, SinClaveSeMandaUnaNuevaCadaVez)
{
    // An empty key makes the client generate a fresh one per call, so the provider sees two
    // separate charges. A caller that wants a retry to count as the same charge has to pass its
    // own key.
    mp::crear_cobro("t", "PAX", 10, "r", "", "");
    mp::crear_cobro("t", "PAX", 10, "r", "", "");
    const auto p = srv.pedidos();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].encabezado("x-idempotency-key").size(), 36u);
    EXPECT_NE(p[0].encabezado("x-idempotency-key"), p[1].encabezado("x-idempotency-key"));
    EXPECT_EQ(p[0].cuerpo, p[1].cuerpo); // the same reference gives the same body on a retry
}

TEST_F(Terminales, ListarTerminalesConSusFiltrosEnOrden)
{
    srv.por_omision({200, R"({"data":{"terminals":[{"id":"PAX_1","operating_mode":"PDV"}]}})"});
    const auto l = mp::listar_terminales("t", "S1");
    ASSERT_TRUE(l.exito);
    ASSERT_EQ(l.elementos.size(), 1u);
    EXPECT_EQ(ultimo().ruta, "/terminals/v1/list");
    // The point-of-sale filter is left out when the caller gives none. In the call below its space
    // becomes a plus sign, the query-string form, unlike the %20 used inside a path.
    EXPECT_EQ(ultimo().consulta, "limit=50&offset=0&store_id=S1");
    EXPECT_EQ(ultimo().encabezado("content-type"), "application/json"); // on GET too
    mp::listar_terminales("t", "S1", "P 2");
    EXPECT_EQ(ultimo().consulta, "limit=50&offset=0&store_id=S1&pos_id=P+2");
}

TEST_F(Terminales, ConsultarYCancelarCodificanElIdComoUnSegmento)
{
    srv.por_omision({200, R"({"id":"a/b c","status":"at_terminal"})"});
    // The id holds a slash, a space and a question mark. Unescaped, the slash would add a path
    // segment and the question mark would start a query, so the request would reach another route.
    const auto r = mp::consultar_cobro("t", "a/b c?x");
    ASSERT_TRUE(r.exito);
    EXPECT_EQ(ultimo().metodo, "GET");
    EXPECT_EQ(ultimo().objetivo, "/v1/orders/a%2Fb%20c%3Fx");
    // Reading an order changes nothing and carries no idempotency key. Cancelling is a POST, so
    // the client generates a key for it even though the call takes none, and sends an empty body.
    EXPECT_FALSE(ultimo().tiene("x-idempotency-key"));
    mp::cancelar_cobro("t", "ORD9");
    EXPECT_EQ(ultimo().metodo, "POST");
    EXPECT_EQ(ultimo().ruta, "/v1/orders/ORD9/cancel");
    EXPECT_EQ(ultimo().cuerpo, "");
    EXPECT_EQ(ultimo().encabezado("x-idempotency-key").size(), 36u);
}

struct CasoPrueba
{
    int estado;
    const char* cuerpo;
    bool exito;
    const char* mensaje;
};
// Uses WithParamInterface because Terminales already derives from ::testing::Test. TestWithParam
// would bring in that base a second time and make it ambiguous.
class PruebaMercadoPago : public Terminales, public ::testing::WithParamInterface<CasoPrueba>
{
};
TEST_P(PruebaMercadoPago, SiempreUnaFraseTerminada)
{
    srv.guion({GetParam().estado, GetParam().cuerpo});
    const auto r = mp::probar_credenciales("t");
    EXPECT_EQ(r.exito, GetParam().exito);
    EXPECT_EQ(r.mensaje, GetParam().mensaje);
}
// A reply with no "data" counts as an empty list, and a terminal with no id is shown as "?". For
// failures the text comes from "message", then from "error", and from the HTTP status when the
// body is not JSON.
INSTANTIATE_TEST_SUITE_P(
    Terminales, PruebaMercadoPago,
    ::testing::Values(
        CasoPrueba{200, R"({"data":{"terminals":[]}})", true,
                   "Conexión exitosa, pero no se encontró ninguna terminal Point asociada a esta cuenta."},
        CasoPrueba{200, R"({"paging":{}})", true,
                   "Conexión exitosa, pero no se encontró ninguna terminal Point asociada a esta cuenta."},
        CasoPrueba{200, R"({"data":{"terminals":[{"id":"PAX_1"},{"operating_mode":"PDV"}]}})", true,
                   "Conexión exitosa. Terminales encontradas: PAX_1, ?"},
        CasoPrueba{401, R"({"message":"invalid access token","error":"unauthorized"})", false,
                   "No se pudo conectar: invalid access token"},
        CasoPrueba{403, R"({"error":"forbidden"})", false, "No se pudo conectar: forbidden"},
        CasoPrueba{500, "<html>caído</html>", false, "No se pudo conectar: Error HTTP 500"}),
    pruebas::NombrePor<&CasoPrueba::cuerpo>{});

// ---- Stripe ----

TEST_F(Terminales, StripeCreaElPaymentIntentEnCentavos)
{
    srv.guion({200, R"({"id":"pi_1"})"});
    // Stripe takes the amount in centavos, so 150 pesos go out as 15000. The key travels as the
    // user name of Basic authentication with an empty password, which is why the encoded text ends
    // in a colon once decoded.
    const auto r = st::crear_payment_intent("sk_test_1", 150, "mxn", "", "");
    ASSERT_TRUE(r.exito) << r.error();
    const auto p = ultimo();
    EXPECT_EQ(p.ruta, "/v1/payment_intents");
    EXPECT_EQ(p.encabezado("authorization"), "Basic c2tfdGVzdF8xOg==");
    EXPECT_EQ(p.encabezado("content-type"), "application/x-www-form-urlencoded");
    // An empty key sends no header at all here, whereas the Mercado Pago client generates one.
    EXPECT_FALSE(p.tiene("idempotency-key"));
    EXPECT_EQ(p.cuerpo, "amount=15000&currency=mxn&payment_method_types%5B%5D=card_present&"
                        "capture_method=automatic&description=Venta+Velmora");
    st::crear_payment_intent("sk_test_1", 10, "mxn", "Mesa 2", "k-1");
    EXPECT_EQ(ultimo().encabezado("idempotency-key"), "k-1");
}

struct CasoCentavos
{
    double pesos;
    std::int64_t centavos;
};
class Centavos : public ::testing::TestWithParam<CasoCentavos>
{
};
TEST_P(Centavos, MitadAlParMasCercano) { EXPECT_EQ(st::centavos(GetParam().pesos), GetParam().centavos); }
INSTANTIATE_TEST_SUITE_P(Terminales, Centavos,
                         ::testing::Values(CasoCentavos{150, 15000}, CasoCentavos{0.125, 12},
                                           CasoCentavos{0.135, 14}, CasoCentavos{0.005, 0},
                                           CasoCentavos{0.015, 2}, CasoCentavos{99.99, 9999}),
                         pruebas::NombrePor<&CasoCentavos::pesos>{});

TEST(TerminalStripe, CodificacionDeFormulario)
{
    // Covers each shape the flattening handles: a null field is dropped, nested objects become
    // bracketed names such as address[extra][c], and a list repeats tipos[] once per element.
    // Pairs keep the order of insertion, which is why the fields are an ordered_json.
    ordered_json campos{{"display_name", "Sucursal Centro & Sur"},
                        {"nada", nullptr},
                        {"address", {{"line1", "Av. Juárez 5"}, {"extra", {{"c", 1}}}}},
                        {"tipos", {"a", "b"}}};
    const auto pares = st::campos_de(campos);
    EXPECT_EQ(http::formulario(pares),
              "display_name=Sucursal+Centro+%26+Sur&address%5Bline1%5D=Av.+Ju%C3%A1rez+5&"
              "address%5Bextra%5D%5Bc%5D=1&tipos%5B%5D=a&tipos%5B%5D=b");
}

TEST_F(Terminales, ReadersConYSinLocation)
{
    srv.por_omision({200, R"({"data":[{"id":"tmr_1","label":"Caja"}]})"});
    const auto l = st::listar_readers("sk");
    ASSERT_TRUE(l.exito);
    EXPECT_EQ(l.elementos.size(), 1u);
    EXPECT_EQ(ultimo().objetivo, "/v1/terminal/readers");
    // A Stripe GET has no content type, while the Mercado Pago client sends one on GET too. The
    // cancel_action POST below declares a form even though the call supplies no fields.
    EXPECT_FALSE(ultimo().tiene("content-type"));
    st::listar_readers("sk", "tml_1");
    EXPECT_EQ(ultimo().objetivo, "/v1/terminal/readers?location=tml_1");
    st::cancelar_accion_reader("sk", "tmr_1");
    EXPECT_EQ(ultimo().ruta, "/v1/terminal/readers/tmr_1/cancel_action");
    EXPECT_EQ(ultimo().encabezado("content-type"), "application/x-www-form-urlencoded");
    st::enviar_cobro_a_reader("sk", "tmr_1", "pi_9");
    EXPECT_EQ(ultimo().ruta, "/v1/terminal/readers/tmr_1/process_payment_intent");
    EXPECT_EQ(ultimo().cuerpo, "payment_intent=pi_9");
    // The caller gives no country; the client adds MX itself.
    st::crear_location("sk", "Centro", "Calle 1", "CDMX", "CDMX", "06000");
    EXPECT_EQ(ultimo().cuerpo,
              "display_name=Centro&address%5Bline1%5D=Calle+1&address%5Bcity%5D=CDMX&"
              "address%5Bstate%5D=CDMX&address%5Bpostal_code%5D=06000&address%5Bcountry%5D=MX");
}

TEST_F(Terminales, PruebaDeStripe)
{
    srv.guion({200, R"({"data":[]})"});
    EXPECT_EQ(st::probar_credenciales("sk").mensaje,
              "Conexión exitosa, pero no hay ningún Location creado todavía — "
              "crea uno antes de registrar un lector.");
    // The second location has an id but no display_name, so it is listed as "?" and the id is not
    // used in its place.
    srv.guion({200, R"({"data":[{"display_name":"Centro"},{"id":"tml_2"}]})"});
    EXPECT_EQ(st::probar_credenciales("sk").mensaje, "Conexión exitosa. Locations encontrados: Centro, ?");
    EXPECT_EQ(ultimo().objetivo, "/v1/terminal/locations");
}

// ---- failures ----

struct CasoFalla
{
    bool stripe;
    int estado;
    const char* cuerpo;
    const char* error;
    // True when the outcome of the request cannot be known, so a caller must not treat the failure
    // as proof that nothing was charged.
    bool incierto;
};
class FallasDeProveedor : public Terminales, public ::testing::WithParamInterface<CasoFalla>
{
};
TEST_P(FallasDeProveedor, ElTextoDeCadaProveedor)
{
    const auto& c = GetParam();
    // The reply claims to be JSON whatever its body holds, so the client has to discover a bad
    // body by parsing it.
    srv.guion({c.estado, c.cuerpo, "application/json"});
    const auto r = c.stripe ? st::consultar_reader("sk", "tmr_1") : mp::consultar_cobro("t", "ORD1");
    EXPECT_FALSE(r.exito);
    // rfind with position 0 tests for a prefix. The rest of a parse error is worded by the JSON
    // library, so it is left unchecked.
    if (std::string(c.error).rfind("[json", 0) == 0) {
        EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error(); // the parser's own message
    } else {
        EXPECT_EQ(r.error(), c.error);
    }
    EXPECT_EQ(r.incierto, c.incierto);
}
// Stripe shows error.message, or the whole error object when that is absent, or "{}" when there is
// no error field. Mercado Pago tries "message", "error" and then the whole body. Text that will
// not parse, invalid UTF-8 included, gives the HTTP status. The 4xx answers are definite refusals,
// but a 502 or an unreadable 200 leaves the outcome uncertain.
INSTANTIATE_TEST_SUITE_P(
    Terminales, FallasDeProveedor,
    ::testing::Values(
        CasoFalla{true, 400,
                  R"({"error":{"message":"No such reader: tmr_1","type":"invalid_request_error"}})",
                  "No such reader: tmr_1", false},
        CasoFalla{true, 400, R"({"error":{"code":"x"}})", R"({"code":"x"})", false},
        CasoFalla{true, 404, R"({"otro":1})", "{}", false},
        CasoFalla{true, 400, R"({"error":"texto"})", "Error HTTP 400", false},
        CasoFalla{true, 502, "<html>Bad gateway</html>", "Error HTTP 502", true},
        CasoFalla{false, 404, R"({"message":"order not found","error":"not_found"})", "order not found",
                  false},
        CasoFalla{false, 400, R"({"error":"bad_request"})", "bad_request", false},
        CasoFalla{false, 400, R"({"status":400})", R"({"status":400})", false},
        CasoFalla{false, 400, "", "Error HTTP 400", false},
        CasoFalla{false, 400, "[1]", "Error HTTP 400", false},
        CasoFalla{false, 400, "{\"message\":\"\xff\"}", "Error HTTP 400", false},
        CasoFalla{false, 200, "<html>no es json</html>", "[json.exception.parse_error", true}),
    pruebas::NombrePor<&CasoFalla::cuerpo>{});

// A success with an empty body is not a parse error: it yields an empty object, so callers can
// look up keys in it as usual. A success with unreadable text, by contrast, is a failure.
TEST_F(Terminales, UnExitoVacioEsUnMapaVacio)
{
    srv.guion({200, "", "application/json"});
    const auto r = mp::cancelar_cobro("t", "ORD1");
    EXPECT_TRUE(r.exito);
    EXPECT_TRUE(r.datos.is_object());
    EXPECT_TRUE(r.datos.empty());
}

TEST_F(Terminales, UnaListaSinErrorUsableDiceErrorDesconocido)
{
    srv.guion({200, "no json"});
    const auto l = st::listar_locations("sk");
    EXPECT_FALSE(l.exito);
    EXPECT_FALSE(l.error.empty());
    EXPECT_NE(l.error, "Error desconocido"); // the parser's own message
}

TEST(TerminalSinConexion, NombraAlProveedorYNoEsIncierto)
{
    int puerto = 0;
    {
        // The server lives just long enough to be given a port. Once this scope ends nobody
        // listens there, so the connections below are refused.
        ServidorFalso cerrado;
        puerto = cerrado.puerto();
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(puerto);
    mp::fijar_url_base(base);
    st::fijar_url_base(base + "/v1");
    const auto a = mp::crear_cobro("t", "PAX", 10, "r", "", "k");
    const auto b = st::crear_payment_intent("sk", 10, "mxn", "", "k");
    // This test has no fixture to restore the addresses, so it does so itself, and before the
    // checks.
    mp::fijar_url_base(mp::URL_BASE_DEFECTO);
    st::fijar_url_base(st::URL_BASE_DEFECTO);
    EXPECT_FALSE(a.exito);
    EXPECT_EQ(a.error().rfind("No se pudo conectar con Mercado Pago: ", 0), 0u) << a.error();
    // The connection was never made, so no charge can have started and the failure is certain. The
    // caller may try again without risking a second charge.
    EXPECT_FALSE(a.incierto);
    EXPECT_EQ(b.error().rfind("No se pudo conectar con Stripe: ", 0), 0u) << b.error();
    EXPECT_FALSE(b.incierto);
}

TEST(TerminalConTls, UnCertificadoQueNoEsDeConfianzaEsSinConexion)
{
    QTemporaryDir dir;
    const auto [cert, clave] = certificado_autofirmado(dir.path().toStdString());
    // The client does not trust a self-signed certificate, so the handshake fails before any HTTP
    // is sent. That makes it a connection failure with a certain outcome, like a refused port.
    ServidorFalso seguro(cert, clave);
    st::fijar_url_base(seguro.base("/v1"));
    const auto r = st::consultar_reader("sk", "tmr_1");
    st::fijar_url_base(st::URL_BASE_DEFECTO);
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error().rfind("No se pudo conectar con Stripe: ", 0), 0u) << r.error();
    EXPECT_FALSE(r.incierto);
    EXPECT_TRUE(seguro.pedidos().empty()); // no request got through
}

TEST(TerminalQueCuelga, UnaConexionCortadaTrasElPedidoEsIncierta)
{
    ServidorQueCuelga srv;
    mp::fijar_url_base("http://127.0.0.1:" + std::to_string(srv.puerto()));
    // Here the request does arrive and the connection is cut before a reply. The charge may exist
    // at the provider, so the result has to be uncertain.
    const auto r = mp::crear_cobro("t", "PAX", 10, "r", "", "k");
    mp::fijar_url_base(mp::URL_BASE_DEFECTO);
    EXPECT_FALSE(r.exito);
    EXPECT_TRUE(r.incierto);
    EXPECT_FALSE(r.error().empty());
    // One request proves that the client does not resend by itself after the cut.
    EXPECT_EQ(srv.atendidos(), 1);
}

TEST_F(Terminales, SinRespuestaEnVeinteSegundosFallaSinExcepcion)
{
    // The reply is held back for 26 seconds, longer than the client's 20-second limit. The wait
    // must end under 25, which shows that the client gave up and did not simply receive a late
    // answer.
    srv.guion({200, R"({"id":"ORD1"})", "application/json", 26000});
    const auto inicio = std::chrono::steady_clock::now();
    const auto r = mp::crear_cobro("t", "PAX", 10, "r", "", "k");
    const auto espera = std::chrono::steady_clock::now() - inicio;
    EXPECT_FALSE(r.exito);
    EXPECT_TRUE(r.incierto);
    EXPECT_GE(espera, std::chrono::seconds(19));
    EXPECT_LT(espera, std::chrono::seconds(25));
    srv.detener();
}

// A peer that trickles its reply never holds the call past its deadline, and the failure reads
// like any other time-out.
TEST_F(Terminales, UnaRespuestaAGoteoTerminaEnSuPlazo)
{
    const std::chrono::milliseconds plazo(1500);
    // Shortens the limit to 1.5 seconds so the test need not wait the full 20. The setting belongs
    // to each client's shared destination and is undone at the end, because TearDown restores just
    // the addresses.
    mp::destino().fijar_plazo(plazo);
    st::destino().fijar_plazo(plazo);
    // The padding makes the body long enough for pieces to keep arriving after the limit. A
    // timeout that restarted with each piece would not fire, so this passes only if the limit
    // covers the whole call.
    srv.por_omision({200, R"({"id":"ORD1","status":"created","relleno":")" + std::string(200, 'x') + "\"}",
                     "application/json", 0, 100});
    const std::initializer_list<std::pair<const char*, std::function<ResultadoTerminal()>>> llamadas{
        {"mercadopago", [] { return mp::consultar_cobro("t", "ORD1"); }},
        {"stripe", [] { return st::consultar_reader("sk", "tmr_1"); }}};
    for (const auto& [proveedor, llamada] : llamadas) {
        const auto inicio = std::chrono::steady_clock::now();
        const auto r = llamada();
        const auto espera = std::chrono::steady_clock::now() - inicio;
        EXPECT_FALSE(r.exito) << proveedor;
        EXPECT_TRUE(r.incierto) << proveedor;
        EXPECT_EQ(r.error(), http::frase_tiempo_agotado(plazo)) << proveedor;
        // Allows 100 ms of timer slack below the limit, so at least 1.4 seconds must pass. The
        // wide upper bound of 5 seconds tolerates a slow machine.
        EXPECT_GE(espera, plazo - std::chrono::milliseconds(100)) << proveedor;
        EXPECT_LT(espera, std::chrono::seconds(5)) << proveedor;
    }
    mp::destino().fijar_plazo(std::nullopt);
    st::destino().fijar_plazo(std::nullopt);
    srv.detener();
}

// ---- status ----

struct CasoEstado
{
    const char* respuesta;
    const char* payment_intent; // nullptr: Mercado Pago
    Desenlace desenlace;
    const char* texto;
};
class EstadoDelCobro : public ::testing::TestWithParam<CasoEstado>
{
};
TEST_P(EstadoDelCobro, TablaDeEstados)
{
    const auto& c = GetParam();
    const auto r = ordered_json::parse(c.respuesta);
    // The payment intent chooses which provider's rules are applied, and the Stripe rules also
    // need it to tell this charge from an earlier one on the same reader.
    const auto e = c.payment_intent ? estado_stripe(r, c.payment_intent) : estado_mercadopago(r);
    EXPECT_EQ(e.desenlace, c.desenlace) << c.respuesta;
    EXPECT_EQ(e.texto, c.texto);
}
// Unlisted states keep waiting and are shown as they came: "canceled" ends the charge, but
// "cancelled" does not. A Stripe success counts only for the expected intent, so one for pi_0
// while waiting for pi_1 is still pending. An empty failure message falls back to the status, and
// a null action means waiting.
INSTANTIATE_TEST_SUITE_P(
    Terminales, EstadoDelCobro,
    ::testing::Values(
        CasoEstado{R"({"status":"processed"})", nullptr, Desenlace::pagado, ""},
        CasoEstado{R"({"status":"canceled"})", nullptr, Desenlace::no_pagado, "canceled"},
        CasoEstado{R"({"status":"failed"})", nullptr, Desenlace::no_pagado, "failed"},
        CasoEstado{R"({"status":"expired"})", nullptr, Desenlace::no_pagado, "expired"},
        CasoEstado{R"({"status":"cancelled"})", nullptr, Desenlace::esperando, "Estado: cancelled"},
        CasoEstado{R"({"status":"created"})", nullptr, Desenlace::esperando,
                   "Enviado a la terminal, esperando..."},
        CasoEstado{R"({"status":"at_terminal"})", nullptr, Desenlace::esperando,
                   "El cliente puede pagar ahora en la terminal..."},
        CasoEstado{R"({"status":"action_required"})", nullptr, Desenlace::esperando,
                   "Esperando confirmación en la terminal..."},
        CasoEstado{R"({"status":"processing"})", nullptr, Desenlace::esperando, "Estado: processing"},
        CasoEstado{R"({"action":{"status":"succeeded","process_payment_intent":{"payment_intent":"pi_1"}}})",
                   "pi_1", Desenlace::pagado, ""},
        CasoEstado{R"({"action":{"status":"succeeded","process_payment_intent":{"payment_intent":"pi_0"}}})",
                   "pi_1", Desenlace::esperando, "El cliente puede pagar ahora en el lector..."},
        CasoEstado{R"({"action":{"status":"failed","failure_message":"Card declined"}})", "pi_1",
                   Desenlace::no_pagado, "Card declined"},
        CasoEstado{R"({"action":{"status":"failed","failure_message":""}})", "pi_1", Desenlace::no_pagado,
                   "failed"},
        CasoEstado{R"({"action":{"status":"in_progress"}})", "pi_1", Desenlace::esperando,
                   "El cliente puede pagar ahora en el lector..."},
        CasoEstado{R"({"action":null})", "pi_1", Desenlace::esperando,
                   "El cliente puede pagar ahora en el lector..."}),
    pruebas::NombrePor<&CasoEstado::respuesta>{});

} // namespace
} // namespace velmora::pruebas
