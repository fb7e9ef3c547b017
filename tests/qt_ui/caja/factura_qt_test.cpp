// The invoice dialog driven as a cashier would, against a local stand-in of Facturama.
#include "comun/datos_test.h"
#include "comun/servidor_falso.h"

#include "caja/cfdi.h"
#include "datos/seguridad.h"
#include "qt_ui/caja/factura_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/selector_archivos_qt.h"
#include "qt_ui/kit/trabajo_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

namespace velmora::pruebas {
namespace {

// These tests click through DialogoGenerarFactura while two local HTTP servers play the sandbox
// and production addresses, and then compare the message boxes, the requests received and the
// cfdis table. configurar() stores the account and venta() registers a sale; the click then sends
// one request to create the invoice, followed by one for its XML and one for its PDF. Replies are
// queued beforehand in that same order. Sending runs in the background, so results are awaited
// with QTRY macros and TearDown() waits for unfinished work. The PDF sample carries bytes that are
// not valid text, to show that it is stored and saved byte for byte.
constexpr char PDF[] = "%PDF-1.4 factura de prueba\n\x01\x02\xff";

// Builds the download reply: a JSON object with the document in base64. XML documents are wrapped
// with the same "pdf" content type, so these tests do not depend on that field.
std::string envuelto(const std::string& documento)
{
    return nlohmann::json{
        {"ContentEncoding", "base64"}, {"ContentType", "pdf"}, {"Content", seguridad::a_base64(documento)}}
        .dump();
}

// Fixture with both servers, the recorder of message boxes and a scripted answer for the file
// picker.
class Factura : public DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        // The addresses are global to the process, so TearDown() puts the real ones back;
        // otherwise later tests would call servers that are gone.
        cfdi::fijar_urls(pac.base(), produccion.base());
        // Replaces the save dialog: each request is noted as "title|suggested path" and answered
        // with ruta_elegida, so a test has to set that path before stamping.
        selector_archivos_qt::fijar_respuesta([this](QWidget*, const selector_archivos_qt::Pedido& p) {
            pedidos_guardar << p.titulo + "|" + p.inicial;
            return ruta_elegida;
        });
    }
    void TearDown() override
    {
        // Background work has to end before the picker's answer, the addresses and the database
        // are taken down, since it may still be using them.
        trabajo::esperar(30000);
        selector_archivos_qt::fijar_respuesta({});
        cfdi::fijar_urls(cfdi::URL_SANDBOX, cfdi::URL_PRODUCCION);
        DatosTest::TearDown();
    }
    // The password is stored encrypted, as the dialog expects to read it. The "sandbox" key is
    // written only when it is false, so the tests also cover that an account without the key goes
    // to the sandbox server.
    void configurar(bool sandbox = true)
    {
        db().set_config("codigo_postal_farmacia", "64000");
        nlohmann::json cuenta{{"usuario", "pruebas"}, {"contrasena", seguridad::cifrar_texto("cl@ve")}};
        if (!sandbox) {
            cuenta["sandbox"] = false;
        }
        db().set_config("config_facturacion", cuenta.dump());
    }
    // Registers the sale through the real selling code, unlike a plain insert. The second line, 3
    // x 12 = 36, is the one whose invoiced total is checked later.
    std::int64_t venta(std::optional<std::int64_t> cliente_id = std::nullopt)
    {
        RenglonCarrito r;
        r.nombre = "Pozole";
        r.precio_unitario = 100.0;
        RenglonCarrito s;
        s.nombre = "Agua";
        s.cantidad = 3;
        s.precio_unitario = 12.0;
        return db().registrar_venta({r, s}, "Efectivo", std::nullopt, 200.0, std::string("ana"), 0,
                                    cliente_id);
    }
    // Queues the three replies of a successful stamping in the order they are requested: creation,
    // XML, PDF. The XML contains a stray 0xff byte on purpose, to exercise the clean-up before
    // storing.
    void timbrado_bueno()
    {
        pac.guion(
            {201, R"({"Id":"cf-1","Serie":"A","Folio":"17","Complement":{"TaxStamp":{"Uuid":"UUID-77"}}})"});
        pac.guion({200, envuelto("<cfdi:Comprobante Total=\"\xc3\xb1\xff\"/>")});
        pac.guion({200, envuelto(PDF)});
    }
    static Pantalla::EmpleadoGetter getter()
    {
        return [] { return std::optional<std::string>("ana"); };
    }
    // Stands for the sandbox. Both servers run in every test, so a request sent to the wrong one
    // is noticed.
    ServidorFalso pac;
    ServidorFalso produccion;
    // Being a fixture member, it is already recording when a dialog's constructor shows a box.
    messagebox::PresentadorGrabado cajas;
    QString ruta_elegida;
    QStringList pedidos_guardar;
};

// Opens the form twice, once for a sale with a customer who has tax data and once for a sale
// without a customer, which falls back to the generic public values.
TEST_F(Factura, PrellenaConElClienteOConElPublicoEnGeneral)
{
    const auto cli = db().agregar_cliente("Comercial Ruiz", "5512345678", std::nullopt, std::nullopt, 0,
                                          false, "", false, "ruia800101ab1", "G03", "612", "06600");
    DialogoGenerarFactura con(nullptr, db(), venta(cli));
    EXPECT_EQ(con.windowTitle(), "Generar factura — venta #000001");
    // The RFC is shown exactly as the customer has it, in lower case; it is normalised only when
    // the invoice is generated.
    EXPECT_EQ(con.campo_rfc()->text(), "ruia800101ab1");
    EXPECT_EQ(con.campo_nombre()->text(), "Comercial Ruiz");
    EXPECT_EQ(con.lista_regimen()->currentText(),
              "612 - Personas Físicas con Actividades Empresariales y Profesionales");
    EXPECT_EQ(con.lista_uso()->currentData().toString(), "G03");
    EXPECT_EQ(con.campo_cp()->text(), "06600");
    // The dialog is never shown here, so isVisible() would be false in any case. isVisibleTo()
    // tells whether the notice would appear along with the dialog.
    EXPECT_FALSE(con.aviso_sin_respuesta()->isVisibleTo(&con));

    DialogoGenerarFactura sin(nullptr, db(), venta());
    EXPECT_EQ(sin.campo_rfc()->text(), "XAXX010101000");
    EXPECT_EQ(sin.campo_nombre()->text(), "PUBLICO EN GENERAL");
    EXPECT_EQ(sin.lista_regimen()->currentData().toString(), "616");
    EXPECT_EQ(sin.lista_uso()->currentData().toString(), "S01");
    // The generic customer brings no postal code, so the cashier must type one; that is why the
    // other tests fill this field before clicking.
    EXPECT_EQ(sin.campo_cp()->text(), "");
    EXPECT_EQ(sin.boton_timbrar()->text(), "Generar y timbrar");
    // With autoDefault off, pressing Enter in a field does not set off stamping through Qt's
    // auto-default button.
    EXPECT_FALSE(sin.boton_timbrar()->autoDefault());
}

// One reason to refuse before anything is sent: the postal code typed, the stored account, the
// shop's postal code and the box expected.
struct CasoRechazo
{
    const char* cp;
    const char* cuenta; // nullptr: a good account
    const char* cp_negocio;
    const char* titulo;
    const char* mensaje;
};
// Names go by position, so this array has to keep the same order and length as the list of cases
// below.
std::string nombre_del_rechazo(const ::testing::TestParamInfo<CasoRechazo>& i)
{
    static const char* const nombres[] = {"SinCodigoPostal", "CuatroDigitos",   "ConLetra",
                                          "SinCuenta",       "SinCpDelNegocio", "CuentaMalFormada"};
    return nombres[i.index];
}
class RechazosDeFactura : public Factura, public ::testing::WithParamInterface<CasoRechazo>
{
};
// Starts from a good configuration and spoils one part of it. Every refusal must leave no row, no
// request, and a button ready for another try.
TEST_P(RechazosDeFactura, NoMandaNiEscribeNada)
{
    const auto& c = GetParam();
    configurar();
    if (c.cuenta) {
        db().set_config("config_facturacion", c.cuenta);
    }
    db().set_config("codigo_postal_farmacia", c.cp_negocio);
    DialogoGenerarFactura d(nullptr, db(), venta());
    d.campo_cp()->setText(QString::fromUtf8(c.cp));
    QTest::mouseClick(d.boton_timbrar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, QString::fromUtf8(c.titulo));
    EXPECT_EQ(cajas.cajas()[0].mensaje, QString::fromUtf8(c.mensaje));
    EXPECT_EQ(contar("cfdis"), 0);
    EXPECT_TRUE(pac.pedidos().empty());
    EXPECT_EQ(d.boton_timbrar()->text(), "Generar y timbrar");
    EXPECT_TRUE(d.boton_timbrar()->isEnabled());
}
// The third case also lacks the account and the shop's postal code, yet expects the postal code
// error, which fixes the order: what was typed is checked before the configuration. Blanks count
// as a missing field, and an account that is not valid JSON gets a different message from an
// absent one.
INSTANTIATE_TEST_SUITE_P(
    Factura, RechazosDeFactura,
    ::testing::Values(
        CasoRechazo{"  ", nullptr, "64000", "Faltan datos",
                    "Todos los campos marcados con * son obligatorios."},
        CasoRechazo{"0660", nullptr, "64000", "Error", "El código postal fiscal debe tener 5 dígitos."},
        CasoRechazo{"06a00", "", "", "Error", "El código postal fiscal debe tener 5 dígitos."},
        CasoRechazo{
            "06600", "", "64000", "Falta configuración",
            "Configura primero Configuración > Mi Sistema > Facturación (CFDI) con tus credenciales de "
            "Facturama."},
        CasoRechazo{"06600", nullptr, "", "Falta configuración",
                    "Falta el código postal del establecimiento — captúralo en Configuración > Mi Sistema > "
                    "Modificar información de tienda."},
        CasoRechazo{"06600", "{no es json", "64000", "Error",
                    "La configuración de facturación es inválida. Vuelve a configurarla."}),
    nombre_del_rechazo);

// A rejected attempt must leave the form usable, and the second click must complete the whole path
// up to the file on disk.
TEST_F(Factura, ErrorLuegoReintentoTimbraYGuardaElPdf)
{
    configurar();
    const auto id = venta();
    // Queued ahead of the good replies, so the first click gets the rejection and the second gets
    // the other three.
    pac.guion({400, R"({"Message":"El RFC del receptor no existe."})"});
    timbrado_bueno();
    ruta_elegida = QString::fromStdString(ruta("mi_factura.pdf"));
    DialogoGenerarFactura d(nullptr, db(), id, getter());
    d.open();
    d.campo_rfc()->setText(" xaxx010101000 ");
    d.campo_cp()->setText("06600");
    QTest::mouseClick(d.boton_timbrar(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(cajas.cajas().size(), size_t{1}, 10000);
    EXPECT_EQ(cajas.cajas()[0].titulo, "Error al timbrar");
    EXPECT_EQ(cajas.cajas()[0].mensaje, "El RFC del receptor no existe.");
    EXPECT_EQ(d.estado_boton(), DialogoGenerarFactura::Boton::listo);
    EXPECT_TRUE(d.boton_timbrar()->isEnabled());
    EXPECT_EQ(d.linea_estado()->text(), "");
    // The failed attempt is stored as well, with the RFC trimmed and in upper case although it was
    // typed otherwise.
    EXPECT_EQ(
        valor("SELECT estado || '|' || receptor_rfc || '|' || error || '|' || empleado_usuario FROM cfdis"),
        "error|XAXX010101000|El RFC del receptor no existe.|ana");

    QTest::mouseClick(d.boton_timbrar(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 10000);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(cajas.cajas().size(), 2u);
    EXPECT_EQ(cajas.cajas()[1].titulo, "Factura timbrada");
    EXPECT_EQ(cajas.cajas()[1].mensaje, "La factura se timbró correctamente.\nUUID: UUID-77");
    // The failed row stays in the table, so the newest row has to be asked for first.
    EXPECT_EQ(
        valor("SELECT estado || '|' || uuid || '|' || serie || '|' || folio FROM cfdis ORDER BY id DESC"),
        "timbrada|UUID-77|A|17");
    EXPECT_EQ(valor("SELECT pdf_base64 FROM cfdis ORDER BY id DESC"), seguridad::a_base64(PDF));
    // The valid ñ survives, while the stray 0xff becomes the Unicode replacement character, bytes
    // ef bf bd.
    EXPECT_EQ(valor("SELECT xml FROM cfdis ORDER BY id DESC"), "<cfdi:Comprobante Total=\"ñ\xef\xbf\xbd\"/>");
    ASSERT_EQ(pedidos_guardar.size(), 1);
    // The suggested name carries the sale number padded to six digits; the file itself goes to the
    // path the picker returned.
    EXPECT_EQ(pedidos_guardar[0],
              "Guardar factura|" + QString::fromStdString(ruta("facturas/factura_venta_000001.pdf")));
    QFile f(ruta_elegida);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // sizeof counts the terminating zero of the literal, so one byte is taken off.
    EXPECT_EQ(f.readAll().toStdString(), std::string(PDF, sizeof(PDF) - 1));
    const auto pedidos = pac.pedidos();
    // One request for the rejected attempt plus three for the good one.
    ASSERT_EQ(pedidos.size(), 4u);
    EXPECT_EQ(pedidos[1].ruta, "/3/cfdis");
    EXPECT_EQ(pedidos[2].ruta, "/Cfdi/xml/issued/cf-1");
    EXPECT_EQ(pedidos[3].ruta, "/Cfdi/pdf/issued/cf-1");
    // The password reaches the server in its original form, which shows that the encrypted value
    // was decrypted before use.
    EXPECT_EQ(pedidos[1].encabezado("authorization"), "Basic " + seguridad::a_base64("pruebas:cl@ve"));
    const auto cuerpo = nlohmann::json::parse(pedidos[1].cuerpo);
    EXPECT_EQ(cuerpo["Receiver"]["TaxZipCode"], "06600");
    // The line of 3 x 12 = 36.00 plus 16 % tax, 5.76, gives 41.76.
    EXPECT_EQ(cuerpo["Items"][1]["Total"], "41.76");
    EXPECT_TRUE(produccion.pedidos().empty());

    // Opened again, the sale shows its invoice and no form.
    DialogoGenerarFactura otra(nullptr, db(), id);
    EXPECT_TRUE(otra.ya_facturada());
    // For a sale already invoiced the form is not built at all, so its field accessors return
    // null.
    EXPECT_EQ(otra.campo_rfc(), nullptr);
    EXPECT_EQ(otra.boton_cancelar()->text(), "Cerrar");
    bool visto = false;
    for (auto* l : otra.findChildren<QLabel*>()) {
        visto = visto || l->text() == "UUID: UUID-77\nFolio: 17\nFecha: 2026-03-14 13:30:00";
    }
    EXPECT_TRUE(visto);
}

// An XML as it arrives and as it must be stored. The texts are std::string because one of them has
// a zero byte inside.
struct CasoXml
{
    const char* nombre;
    std::string llega;
    std::string guardado;
};
class XmlGuardado : public Factura, public ::testing::WithParamInterface<CasoXml>
{
};
// The stored XML must be valid UTF-8 whatever the server sends, and the PDF must be unaffected by
// that clean-up.
TEST_P(XmlGuardado, ComoTextoUtf8)
{
    configurar();
    const auto id = venta();
    pac.guion({201, R"({"Id":"cf-1","Complement":{"TaxStamp":{"Uuid":"U"}}})"});
    pac.guion({200, envuelto(GetParam().llega)});
    pac.guion({200, envuelto(PDF)});
    DialogoGenerarFactura d(nullptr, db(), id);
    d.campo_cp()->setText("06600");
    QTest::mouseClick(d.boton_timbrar(), Qt::LeftButton);
    // The dialog was never opened, so its result is awaited instead of its visibility.
    QTRY_VERIFY_WITH_TIMEOUT(d.result() == QDialog::Accepted, 10000);
    // Reads through its own connection, taking whole columns with their length so that a zero byte
    // does not cut the comparison short.
    SQLite::Database archivo(ruta_db());
    SQLite::Statement st(archivo, "SELECT xml, pdf_base64 FROM cfdis");
    ASSERT_TRUE(st.executeStep());
    EXPECT_EQ(st.getColumn(0).getString(), GetParam().guardado);
    EXPECT_EQ(st.getColumn(1).getString(), seguridad::a_base64(PDF));
}
// Valid text and an inner zero byte are kept, and a leading byte order mark is dropped. In the
// last case c0 80 and ed a0 80 are five invalid bytes, and each one becomes its own replacement
// character, five in all. The length 8 is given because a literal would otherwise end at its zero.
INSTANTIATE_TEST_SUITE_P(
    Factura, XmlGuardado,
    ::testing::Values(CasoXml{"Limpio", "<c T=\"\xc3\xb1\xe2\x82\xac\"/>", "<c T=\"\xc3\xb1\xe2\x82\xac\"/>"},
                      CasoXml{"ConNulo", std::string("<c>\0</c>", 8), std::string("<c>\0</c>", 8)},
                      CasoXml{"ConBom", "\xef\xbb\xbf<c/>", "<c/>"},
                      CasoXml{"BytesMalos", "<c T=\"\xc0\x80\xed\xa0\x80\"/>",
                              "<c T=\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"/>"}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// The reply has no "Id", so there is nothing to download: one request in total and no save dialog.
// "TaxStamp" is a string where an object is expected, and that must end as an unavailable UUID,
// not as a failure, since the invoice was already stamped.
TEST_F(Factura, SinIdNoDescargaNiOfreceArchivoYProduccionVaAProduccion)
{
    configurar(false);
    produccion.guion({201, R"({"Complement":{"TaxStamp":"raro"}})"});
    DialogoGenerarFactura d(nullptr, db(), venta());
    d.campo_cp()->setText("06600");
    QTest::mouseClick(d.boton_timbrar(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(d.result() == QDialog::Accepted, 10000);
    EXPECT_EQ(produccion.pedidos().size(), 1u);
    EXPECT_TRUE(pac.pedidos().empty());
    EXPECT_TRUE(pedidos_guardar.isEmpty());
    EXPECT_EQ(cajas.cajas().back().mensaje, "La factura se timbró correctamente.\nUUID: (no disponible)");
    // Joining with NULL gives NULL in SQL, so IFNULL keeps the row readable when both documents
    // are absent.
    EXPECT_EQ(valor("SELECT estado || '|' || IFNULL(xml, '') || '|' || IFNULL(pdf_base64, '') FROM cfdis"),
              "timbrada||");
}

// The service has issued the invoice but the local record fails. Nothing on file would reveal the
// duplicate later, so this dialog must refuse to send again.
TEST_F(Factura, TimbradaSinRegistroDejaElBotonMuerto)
{
    configurar();
    timbrado_bueno();
    // The trigger makes every insert into cfdis fail with a recognisable text, which must reach
    // the message shown to the cashier.
    db().conn().exec(
        "CREATE TRIGGER sin_cfdis BEFORE INSERT ON cfdis BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
    DialogoGenerarFactura d(nullptr, db(), venta());
    d.open();
    d.campo_cp()->setText("06600");
    QTest::mouseClick(d.boton_timbrar(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(cajas.cajas().size(), size_t{1}, 10000);
    EXPECT_EQ(cajas.cajas()[0].titulo, "⚠ Se timbró pero no se guardó localmente");
    EXPECT_TRUE(cajas.cajas()[0].mensaje.startsWith("La factura SÍ se timbró correctamente con el PAC (UUID: "
                                                    "UUID-77), pero no se pudo guardar el registro "
                                                    "local:\n"));
    EXPECT_TRUE(cajas.cajas()[0].mensaje.contains("disco lleno"));
    EXPECT_TRUE(cajas.cajas()[0].mensaje.endsWith("\n\nNO vuelvas a generar la factura para esta venta — ya "
                                                  "existe. Anota este UUID y contacta a soporte."));
    EXPECT_EQ(d.boton_timbrar()->text(), "Ya se timbró — no reintentar");
    EXPECT_FALSE(d.boton_timbrar()->isEnabled());
    EXPECT_TRUE(d.isVisible());
    QTest::mouseClick(d.boton_timbrar(), Qt::LeftButton);
    // Called directly because a disabled button ignores clicks: the method must hold back on its
    // own too.
    d._generar();
    // Only the creation, XML and PDF requests of the first attempt; the two later tries added
    // none.
    EXPECT_EQ(pac.pedidos().size(), 3u);
    EXPECT_EQ(contar("cfdis"), 0);
}

// No usable reply arrives, so the invoice may or may not exist. The doubt is stored as
// "sin_respuesta", which is how a dialog opened later knows that it has to ask.
TEST_F(Factura, RespuestaPerdidaNoSeReintentaSinPreguntar)
{
    configurar();
    ServidorQueCuelga cuelga;
    cfdi::fijar_urls("http://127.0.0.1:" + std::to_string(cuelga.puerto()), produccion.base());
    const auto id = venta();
    {
        DialogoGenerarFactura d(nullptr, db(), id, getter());
        d.open();
        d.campo_cp()->setText("06600");
        QTest::mouseClick(d.boton_timbrar(), Qt::LeftButton);
        // Waits longer than the other tests because the request ends only when the client gives up
        // on the answer.
        QTRY_COMPARE_WITH_TIMEOUT(cajas.cajas().size(), size_t{1}, 40000);
        EXPECT_EQ(cajas.cajas()[0].tipo, "warning");
        EXPECT_EQ(cajas.cajas()[0].titulo, "⚠ No se supo si se timbró");
        EXPECT_EQ(cajas.cajas()[0].mensaje, QString::fromUtf8(factura_qt::AVISO_SIN_RESPUESTA));
        EXPECT_EQ(d.boton_timbrar()->text(), "Revisa en Facturama — no reintentar");
        EXPECT_FALSE(d.boton_timbrar()->isEnabled());
        EXPECT_EQ(valor("SELECT estado FROM cfdis"), "sin_respuesta");
        EXPECT_NE(valor("SELECT error FROM cfdis"), "");
        EXPECT_EQ(cuelga.atendidos(), 1);
    }
    // Reopened: the warning on top, and a question before anything is sent.
    DialogoGenerarFactura d(nullptr, db(), id);
    EXPECT_TRUE(d.aviso_sin_respuesta()->isVisibleTo(&d));
    d.campo_cp()->setText("06600");
    cajas.responder(QMessageBox::No);
    QTest::mouseClick(d.boton_timbrar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 2u);
    EXPECT_EQ(cajas.cajas()[1].tipo, "question");
    EXPECT_EQ(cajas.cajas()[1].mensaje, "¿Ya revisaste en Facturama que esta venta no tiene factura?");
    // "No" is the default, so a hasty Enter does not send a possible duplicate.
    EXPECT_EQ(cajas.cajas()[1].por_omision, "No");
    EXPECT_EQ(d.estado_boton(), DialogoGenerarFactura::Boton::listo);
    // Answering no sends nothing and adds no row, and the button is left ready for when the
    // cashier has checked.
    EXPECT_EQ(cuelga.atendidos(), 1);
    EXPECT_EQ(contar("cfdis"), 1);
}

// While a request is in progress, more clicks must not send another, and Escape, closing the
// window and the cancel button must all be ignored; otherwise the dialog would be gone before the
// outcome arrived.
TEST_F(Factura, DobleClicMandaUnoYNadaLoCierraMientrasTimbra)
{
    configurar();
    pac.guion({400, R"({"Message":"no"})", "application/json", 400});
    DialogoGenerarFactura d(nullptr, db(), venta());
    d.show();
    d.campo_cp()->setText("06600");
    QTest::mouseDClick(d.boton_timbrar(), Qt::LeftButton);
    QTest::mouseClick(d.boton_timbrar(), Qt::LeftButton);
    EXPECT_EQ(d.boton_timbrar()->text(), "Timbrando...");
    EXPECT_EQ(d.linea_estado()->text(), "Enviando al PAC, un momento...");
    QTest::keyClick(&d, Qt::Key_Escape);
    d.close();
    QTest::mouseClick(d.boton_cancelar(), Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(cajas.cajas().size(), size_t{1}, 10000);
    // A double click and a further click still amount to one request and one stored attempt.
    EXPECT_EQ(pac.pedidos().size(), 1u);
    EXPECT_EQ(contar("cfdis"), 1);
}

// The constructor itself reports the missing sale and marks the dialog as not valid. exec() must
// then return Rejected at once, without waiting for a user, or this test would hang.
TEST_F(Factura, UnaVentaQueNoExisteSeCierraSinEscribir)
{
    DialogoGenerarFactura d(nullptr, db(), 4242);
    EXPECT_FALSE(d.valido());
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "Error");
    EXPECT_EQ(cajas.cajas()[0].mensaje, "La venta no existe.");
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    EXPECT_EQ(contar("cfdis"), 0);
}

} // namespace
} // namespace velmora::pruebas
