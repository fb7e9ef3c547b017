// The invoice body and the stamping client, against a local stand-in of the service.
#include "comun/nombre_de_caso.h"
#include "comun/servidor_falso.h"

#include "caja/cfdi.h"
#include "datos/seguridad.h"

#include <gtest/gtest.h>

namespace velmora::pruebas {
namespace {

using nlohmann::ordered_json;

// Checks the invoice built by construir_cfdi and the client that stamps it, downloads it and tests
// the credentials. Rounding comes first, because the amounts travel as text made by dos_decimales;
// then the body is compared as JSON. The network tests queue replies on a local server with guion
// before calling the client, and read back what it sent with pedidos. The service addresses are
// shared by the whole program, so each test that replaces them puts the real ones back.
struct CasoDecimales
{
    double monto;
    const char* texto;
};
class DosDecimales : public ::testing::TestWithParam<CasoDecimales>
{
};
// Rounding works on the decimal number as written, not on its binary form. The double 2.675 lies
// slightly below 2.675 and would print as 2.67, while the invoice needs 2.68.
TEST_P(DosDecimales, MitadHaciaArribaSobreElValorDecimal)
{
    EXPECT_EQ(cfdi::dos_decimales(GetParam().monto), GetParam().texto);
}
INSTANTIATE_TEST_SUITE_P(Cfdi, DosDecimales,
                         ::testing::Values(CasoDecimales{2.675, "2.68"}, CasoDecimales{1.005, "1.01"},
                                           CasoDecimales{0.125, "0.13"}, CasoDecimales{33.33 * 0.16, "5.33"},
                                           CasoDecimales{100, "100.00"}, CasoDecimales{9.995, "10.00"},
                                           CasoDecimales{0.004, "0.00"}, CasoDecimales{150.5, "150.50"}),
                         pruebas::NombrePor<&CasoDecimales::texto>{});

// In order: tax id, name, use of the invoice, fiscal regime and postal code, as the expected body
// below shows.
cfdi::ReceptorCfdi receptor() { return {"XAXX010101000", "PUBLICO EN GENERAL", "S01", "616", "06000"}; }

TEST(Cfdi, CuerpoEnElOrdenDelServicio)
{
    // The place of issue, the business's regime, and its fallback product and unit keys, both
    // empty here.
    cfdi::EmisorCfdi emisor{"64000", "601", "", ""};
    // An item is its description, quantity, unit price, amount charged before tax, product key and
    // unit key.
    const auto c = cfdi::construir_cfdi(emisor, receptor(), {{"Pozole", 1, 100, 100, "", ""}});
    // The whole text is compared because ordered_json keeps the order of insertion, so a moved
    // member fails too. With no keys on the line or the business, the built-in 90101500 and E48
    // are used. The tax is 100.00 x 0.16 = 16.00, and the total 116.00.
    EXPECT_EQ(
        c.dump(),
        R"({"Receiver":{"Name":"PUBLICO EN GENERAL","CfdiUse":"S01","Rfc":"XAXX010101000","FiscalRegime":"616",)"
        R"("TaxZipCode":"06000"},"CfdiType":"I","ExpeditionPlace":"64000","Issuer":{"FiscalRegime":"601"},)"
        R"("Serie":null,"Folio":null,"PaymentForm":"01","PaymentMethod":"PUE","Exportation":"01","Items":[)"
        R"({"Quantity":"1","ProductCode":"90101500","UnitCode":"E48","Unit":"Unidad de servicio",)"
        R"("Description":"Pozole","IdentificationNumber":"","UnitPrice":"100.00","Subtotal":"100.00",)"
        R"("TaxObject":"02","Taxes":[{"Name":"IVA","Rate":"0.16","Total":"16.00","Base":"100.00",)"
        R"("IsRetention":"false","IsFederalTax":"true"}],"Total":"116.00"}]})");
}

TEST(Cfdi, DosLineasYSinRegimenDelNegocio)
{
    cfdi::EmisorCfdi emisor{"64000", "", "", ""};
    const auto c = cfdi::construir_cfdi(
        emisor, receptor(), {{"Pozole", 1, 100, 100, "", ""}, {"Agua", 3, 11.11, 33.33, "50202301", "H87"}});
    // Without a regime the whole Issuer member is left out instead of being sent with an empty
    // value.
    EXPECT_FALSE(c.contains("Issuer"));
    const auto& it = c["Items"];
    ASSERT_EQ(it.size(), 2u);
    EXPECT_EQ(it[1]["Quantity"], "3");
    EXPECT_EQ(it[1]["Subtotal"], "33.33");
    // 33.33 x 0.16 = 5.3328, rounded to 5.33 before it is added: 33.33 + 5.33 = 38.66. The total
    // thus matches the rounded figures printed beside it.
    EXPECT_EQ(it[1]["Taxes"][0]["Total"], "5.33");
    EXPECT_EQ(it[1]["Total"], "38.66");
    // Keys given on the line itself are sent as they are.
    EXPECT_EQ(it[1]["ProductCode"], "50202301");
    EXPECT_EQ(it[1]["UnitCode"], "H87");
    EXPECT_EQ(it[0]["Total"], "116.00");
}

TEST(Cfdi, UnaLineaConPromocionMandaElDescuento)
{
    // Two dishes of 50 sold for 90 in all: amount = quantity x unit price, the difference a discount.
    cfdi::EmisorCfdi emisor{"64000", "", "84111506", "ACT"};
    const auto c = cfdi::construir_cfdi(emisor, receptor(), {{"Enchiladas", 2, 50, 90, "", ""}});
    const auto& it = c["Items"][0];
    EXPECT_EQ(it["Subtotal"], "100.00");
    EXPECT_EQ(it["Discount"], "10.00");
    // Tax is charged on what was paid, not on the list amount: 90.00 x 0.16 = 14.40, and 90.00 +
    // 14.40 = 104.40.
    EXPECT_EQ(it["Taxes"][0]["Base"], "90.00");
    EXPECT_EQ(it["Taxes"][0]["Total"], "14.40");
    EXPECT_EQ(it["Total"], "104.40");
    EXPECT_EQ(it["ProductCode"], "84111506"); // the business's fallback keys
    EXPECT_EQ(it["UnitCode"], "ACT");
    // Discount has a fixed place between Subtotal and TaxObject. The line without a promotion in
    // the first body test has no such member at all.
    auto orden = std::vector<std::string>{};
    for (auto m = it.begin(); m != it.end(); ++m) {
        orden.push_back(m.key());
    }
    EXPECT_EQ(orden, (std::vector<std::string>{"Quantity", "ProductCode", "UnitCode", "Unit", "Description",
                                               "IdentificationNumber", "UnitPrice", "Subtotal", "Discount",
                                               "TaxObject", "Taxes", "Total"}));
}

// Two servers stand in for the two environments, so a test can tell which one received a request.
class Pac : public ::testing::Test
{
  protected:
    // The servers are members and already exist when this runs, so their addresses can be read.
    void SetUp() override { cfdi::fijar_urls(sandbox.base(), produccion.base()); }
    void TearDown() override { cfdi::fijar_urls(cfdi::URL_SANDBOX, cfdi::URL_PRODUCCION); }
    ServidorFalso sandbox;
    ServidorFalso produccion;
};

TEST_F(Pac, TimbraEnElSandboxConSuCuenta)
{
    sandbox.guion(
        {201, R"({"Id":"abc123","Serie":"A","Folio":"7","Complement":{"TaxStamp":{"Uuid":"U-1"}}})"});
    const auto cuerpo =
        cfdi::construir_cfdi({"64000", "", "", ""}, receptor(), {{"Pozole", 1, 100, 100, "", ""}});
    // The last argument chooses the sandbox. The password holds a colon on purpose: Basic
    // credentials are split at the first colon, so the rest must arrive untouched.
    const auto r = cfdi::timbrar_cfdi(cuerpo, "usuario", "secreto:con", true);
    ASSERT_TRUE(r.exito) << r.error();
    EXPECT_EQ(r.timbre.id, "abc123");
    EXPECT_EQ(r.timbre.uuid, "U-1");
    EXPECT_EQ(r.timbre.serie, "A");
    EXPECT_EQ(r.timbre.folio, "7");
    ASSERT_EQ(sandbox.pedidos().size(), 1u);
    EXPECT_TRUE(produccion.pedidos().empty());
    // A copy of the list, which keeps the reference p valid while the later call records more
    // requests.
    const auto pedidos = sandbox.pedidos();
    const auto& p = pedidos[0];
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_EQ(p.ruta, "/3/cfdis");
    EXPECT_EQ(p.encabezado("authorization"), "Basic " + seguridad::a_base64("usuario:secreto:con"));
    EXPECT_EQ(p.encabezado("content-type"), "application/json");
    // The body goes out byte for byte as dump writes it, with the member order kept.
    EXPECT_EQ(p.cuerpo, cuerpo.dump());
    // With false the request goes to the other server. Its result is ignored, since what counts is
    // where it arrived.
    cfdi::timbrar_cfdi(cuerpo, "u", "p", false);
    EXPECT_EQ(produccion.pedidos().size(), 1u);
}

// Whatever shape the reply takes, the stamp's members are read as text and the missing ones
// stay empty.
TEST(Cfdi, ElTimbreDeRespuestasIncompletas)
{
    // The numeric Id is turned into "7", the null Folio into an empty text, and a TaxStamp that is
    // text instead of an object yields no Uuid.
    const auto t =
        cfdi::leer_timbre(ordered_json::parse(R"({"Id":7,"Folio":null,"Complement":{"TaxStamp":"x"}})"));
    EXPECT_EQ(t.id, "7");
    EXPECT_EQ(t.folio, "");
    EXPECT_EQ(t.uuid, "");
    // A reply that is not even an object gives an empty stamp instead of an exception.
    EXPECT_EQ(cfdi::leer_timbre(ordered_json::array()).id, "");
}

struct CasoFallaPac
{
    int estado;
    const char* cuerpo;
    const char* error;
    // True where the reply does not settle whether the invoice was stamped: a 500, or a 200 that
    // cannot be read. A 400 is a clear refusal.
    bool incierto;
};
class FallasDelPac : public Pac, public ::testing::WithParamInterface<CasoFallaPac>
{
};
TEST_P(FallasDelPac, ElTextoDeCadaFalla)
{
    sandbox.guion({GetParam().estado, GetParam().cuerpo});
    // No environment is given, and the reply queued on the sandbox is the one that comes back, so
    // the sandbox is the default.
    const auto r = cfdi::timbrar_cfdi(ordered_json::object(), "u", "p");
    EXPECT_FALSE(r.exito);
    // The rest of a parse error is the JSON library's own wording, so only its beginning is
    // compared.
    if (std::string(GetParam().error).rfind("[json", 0) == 0) {
        EXPECT_EQ(r.error().rfind(GetParam().error, 0), 0u) << r.error();
    } else {
        EXPECT_EQ(r.error(), GetParam().error);
    }
    EXPECT_EQ(r.incierto, GetParam().incierto);
}
// The cases follow the order in which the error text is chosen: Message, then ModelState as JSON,
// then the whole JSON body, and "Error HTTP" with the status when the body is not JSON.
INSTANTIATE_TEST_SUITE_P(
    Cfdi, FallasDelPac,
    ::testing::Values(CasoFallaPac{400, R"({"Message":"El RFC del receptor no existe","ModelState":{}})",
                                   "El RFC del receptor no existe", false},
                      CasoFallaPac{400, R"({"ModelState":{"Receiver.Rfc":["requerido"]}})",
                                   R"({"Receiver.Rfc":["requerido"]})", false},
                      CasoFallaPac{400, R"({"Otro":1})", R"({"Otro":1})", false},
                      CasoFallaPac{500, "<html>caído</html>", "Error HTTP 500", true},
                      CasoFallaPac{200, "no es json", "[json.exception.parse_error", true}),
    pruebas::NombrePor<&CasoFallaPac::cuerpo>{});

TEST(PacSinConexion, NombraAlPac)
{
    int puerto = 0;
    {
        // Started and destroyed at once to obtain a port number on which nothing listens any more,
        // so the connection is refused.
        ServidorFalso cerrado;
        puerto = cerrado.puerto();
    }
    cfdi::fijar_urls("http://127.0.0.1:" + std::to_string(puerto), "http://127.0.0.1:1");
    const auto r = cfdi::timbrar_cfdi(ordered_json::object(), "u", "p");
    const auto prueba = cfdi::probar_credenciales("u", "p");
    // No fixture restores the addresses in this test, so it is done right after the two calls that
    // needed them.
    cfdi::fijar_urls(cfdi::URL_SANDBOX, cfdi::URL_PRODUCCION);
    // What follows the prefix depends on the system's network error and is not compared.
    EXPECT_EQ(r.error().rfind("No se pudo conectar con el PAC: ", 0), 0u) << r.error();
    // The connection was not made, so no invoice can have been stamped and the outcome is certain.
    EXPECT_FALSE(r.incierto);
    EXPECT_FALSE(prueba.exito);
    EXPECT_EQ(prueba.mensaje.rfind("No se pudo conectar con el PAC: ", 0), 0u);
}

TEST_F(Pac, DescargaLaEnvolturaYElDocumentoDirecto)
{
    // Control bytes in the content show that it is handled as binary and not as text.
    const std::string pdf = "%PDF-1.4\n\x01\x02 binario";
    sandbox.guion({200, R"({"ContentEncoding":"base64","ContentType":"pdf","Content":")" +
                            seguridad::a_base64(pdf) + R"("})"});
    auto d = cfdi::descargar_representacion("abc 1", "pdf", "u", "p");
    ASSERT_TRUE(d.exito) << d.error;
    EXPECT_EQ(d.bytes, pdf);
    EXPECT_EQ(d.base64, seguridad::a_base64(pdf));
    // The space in the identifier must be escaped as %20, or the request line would be broken.
    EXPECT_EQ(sandbox.pedidos().back().objetivo, "/Cfdi/pdf/issued/abc%201");
    // Here the service sends the document itself with no JSON envelope, and the body is taken as
    // the bytes.
    sandbox.guion({200, "<?xml version=\"1.0\"?><cfdi:Comprobante/>", "application/xml"});
    d = cfdi::descargar_representacion("abc", "xml", "u", "p");
    ASSERT_TRUE(d.exito);
    EXPECT_EQ(d.bytes, "<?xml version=\"1.0\"?><cfdi:Comprobante/>");
    // Invalid base64, an envelope without Content, and a body that is neither an envelope nor a
    // document: a 200 alone does not make a download successful.
    for (const char* malo : {R"({"Content":"no es base64!"})", R"({"Otra":"x"})", "basura"}) {
        sandbox.guion({200, malo});
        EXPECT_FALSE(cfdi::descargar_representacion("abc", "pdf", "u", "p").exito) << malo;
    }
    sandbox.guion({404, R"({"Message":"No encontrado"})"});
    d = cfdi::descargar_representacion("abc", "pdf", "u", "p");
    EXPECT_FALSE(d.exito);
    EXPECT_EQ(d.error, "No encontrado");
}

struct CasoEnvoltura
{
    const char* nombre;
    std::string respuesta;
    bool exito;
    // Compared for successful cases alone; a failed download must leave its bytes empty.
    std::string bytes;
};
class Envolturas : public Pac, public ::testing::WithParamInterface<CasoEnvoltura>
{
};
TEST_P(Envolturas, SoloElContenidoEnBase64Estricto)
{
    sandbox.guion({200, GetParam().respuesta});
    const auto d = cfdi::descargar_representacion("abc", "pdf", "u", "p");
    EXPECT_EQ(d.exito, GetParam().exito) << d.error;
    if (GetParam().exito) {
        EXPECT_EQ(d.bytes, GetParam().bytes);
        EXPECT_EQ(d.base64, seguridad::a_base64(GetParam().bytes));
    } else {
        EXPECT_EQ(d.error, "La descarga no trajo el documento.");
        EXPECT_TRUE(d.bytes.empty());
    }
}
// Escaped slashes must be undone before decoding: \/\/\/\/ is //// and gives three 0xff bytes.
// Padding is required, so "QQ==" gives "A" but "QQ" is refused. Text after the closing brace
// spoils the whole envelope even though its Content is good.
INSTANTIATE_TEST_SUITE_P(
    Cfdi, Envolturas,
    ::testing::Values(CasoEnvoltura{"Simple", R"({"Content":"QUJD"})", true, "ABC"},
                      CasoEnvoltura{"BarraEscapada", R"({"Content":"\/\/\/\/"})", true, "\xff\xff\xff"},
                      CasoEnvoltura{"OtrosMiembrosPrimero",
                                    R"({"ContentType":"xml","Otro":[1,{"a":null}],"Content":"QQ=="})", true,
                                    "A"},
                      CasoEnvoltura{"ContenidoNumero", R"({"Content":5})", false, ""},
                      CasoEnvoltura{"ContenidoNulo", R"({"Content":null})", false, ""},
                      CasoEnvoltura{"Arreglo", R"(["QUJD"])", false, ""},
                      CasoEnvoltura{"BasuraDetras", R"({"Content":"QUJD"} x)", false, ""},
                      CasoEnvoltura{"SinRelleno", R"({"Content":"QQ"})", false, ""},
                      CasoEnvoltura{"NoAscii", R"({"Content":"QUJ\u00e9"})", false, ""},
                      CasoEnvoltura{"Vacio", "", false, ""}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

TEST_F(Pac, LosDosDocumentosEnOrdenCadaUnoConSuSuerte)
{
    const std::string xml = "<cfdi:Comprobante Total=\"1\"/>";
    // Replies are handed out in the order queued, so this one answers the XML request and the next
    // one the PDF request.
    sandbox.guion({200, R"({"Content":")" + seguridad::a_base64(xml) + R"("})"});
    sandbox.guion({200, R"({"Content":")" + seguridad::a_base64("%PDF-1.4 x") + R"("})"});
    auto docs = cfdi::descargar_documentos("cf 1", "u", "p");
    ASSERT_TRUE(docs.xml.exito) << docs.xml.error;
    ASSERT_TRUE(docs.pdf.exito) << docs.pdf.error;
    EXPECT_EQ(docs.xml.bytes, xml);
    EXPECT_EQ(docs.pdf.bytes, "%PDF-1.4 x");
    EXPECT_EQ(docs.pdf.base64, seguridad::a_base64("%PDF-1.4 x"));
    auto pedidos = sandbox.pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].objetivo, "/Cfdi/xml/issued/cf%201");
    EXPECT_EQ(pedidos[1].objetivo, "/Cfdi/pdf/issued/cf%201");
    EXPECT_EQ(pedidos[1].encabezado("authorization"), "Basic " + seguridad::a_base64("u:p"));

    // One failing leaves the other as it came.
    sandbox.guion({404, R"({"Message":"No existe el XML"})"});
    sandbox.guion({200, "%PDF-1.4 directo"});
    docs = cfdi::descargar_documentos("cf-1", "u", "p");
    EXPECT_FALSE(docs.xml.exito);
    EXPECT_EQ(docs.xml.error, "No existe el XML");
    ASSERT_TRUE(docs.pdf.exito);
    EXPECT_EQ(docs.pdf.bytes, "%PDF-1.4 directo");
    // Now the reverse of the case above: the XML succeeds and the PDF fails.
    sandbox.guion({200, xml});
    sandbox.guion({200, "basura"});
    docs = cfdi::descargar_documentos("cf-1", "u", "p");
    EXPECT_TRUE(docs.xml.exito);
    EXPECT_EQ(docs.xml.bytes, xml);
    EXPECT_FALSE(docs.pdf.exito);
    // Three calls with two requests each: a failed XML does not prevent the PDF request, and a
    // failed download is not repeated.
    EXPECT_EQ(sandbox.pedidos().size(), 6u);
}

TEST_F(Pac, PruebaDeCredenciales)
{
    // The credentials are tried by reading a catalogue, which issues no invoice.
    sandbox.guion({200, R"([{"Value":"601"}])"});
    auto r = cfdi::probar_credenciales("u", "p");
    EXPECT_TRUE(r.exito);
    EXPECT_EQ(r.mensaje, "Conexión exitosa: las credenciales son válidas.");
    EXPECT_EQ(sandbox.pedidos().back().ruta, "/catalogs/FiscalRegimens");
    // Both statuses get the same fixed sentence in place of the service's own message.
    for (int estado : {401, 403}) {
        sandbox.guion({estado, R"({"Message":"Authorization has been denied"})"});
        r = cfdi::probar_credenciales("u", "malo");
        EXPECT_FALSE(r.exito);
        EXPECT_EQ(r.mensaje, "Usuario o contraseña incorrectos.");
    }
    // A server failure is reported as such, so the user is not told that a good password is wrong.
    sandbox.guion({500, "<html/>"});
    EXPECT_EQ(cfdi::probar_credenciales("u", "p").mensaje, "Error HTTP 500");
}

} // namespace
} // namespace velmora::pruebas
