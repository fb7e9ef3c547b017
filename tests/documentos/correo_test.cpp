// Mail against a real SMTP server on 127.0.0.1 (aiosmtpd): STARTTLS with a certificate
// authority made for the run, login, the message as it arrives, and every refusal.
#include "comun/nombre_de_caso.h"
#include "documentos/correo.h"

#include "comun/servidor_falso.h"
#include "comun/smtp_prueba.h"
#include "datos/reloj.h"
#include "plataforma/http.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace velmora {
namespace {

using Json = nlohmann::json;

using pruebas::Certificados;
using pruebas::ServidorSmtp;
constexpr const char* USUARIO = pruebas::USUARIO_SMTP;
constexpr const char* CLAVE = pruebas::CLAVE_SMTP;

// Gives each test a trusted certificate authority and a ready configuration. The authority is a
// process-wide setting, so it is put in place before each test and removed after it.
class Correo : public ::testing::Test
{
  protected:
    // The certificates are made once per suite instead of once per test. GoogleTest also runs this
    // for the derived suite of refusals, which gets a set of its own after the first one is
    // released.
    static void SetUpTestSuite() { s_certs = std::make_unique<Certificados>(); }
    static void TearDownTestSuite() { s_certs.reset(); }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing openssl shows up
        // as this sentence and not as a string of TLS errors.
        ASSERT_TRUE(s_certs->listos) << "openssl no pudo hacer los certificados";
        _fijar_autoridad_de_pruebas(s_certs->ca.toStdString());
    }
    // Without this, tests that run later in the process would go on trusting the test authority.
    void TearDown() override { _fijar_autoridad_de_pruebas(std::nullopt); }

    // A complete, valid configuration that tests then change one key at a time. The port comes
    // from the running server, so no fixed one is needed.
    static Json config(int puerto, bool tls = true)
    {
        return Json{{"host", "127.0.0.1"},         {"puerto", puerto},
                    {"usuario", USUARIO},          {"contrasena", CLAVE},
                    {"remitente", "Café Tolvera"}, {"usar_tls", tls}};
    }

    static std::unique_ptr<Certificados> s_certs;
};
std::unique_ptr<Certificados> Correo::s_certs;

TEST_F(Correo, EnviaConStartTlsYElMensajeLlegaEntero)
{
    // Given certificates, the server offers STARTTLS; built with nullptr, as in later tests, it
    // does not.
    ServidorSmtp srv(s_certs.get());
    ASSERT_GT(srv.puerto(), 0);
    // 9 + 3000 + 6 = 3015 bytes, long enough for its base64 form to need many lines, so the size
    // check below catches a body cut or joined wrongly.
    const std::string pdf = std::string("%PDF-1.4\n") + std::string(3000, 'x') + "%%EOF\n";
    Json c = config(srv.puerto());
    c["puerto"] = std::to_string(srv.puerto()); // stored as text, too
    // The blanks around the address must be trimmed: the server has to see the bare address in the
    // envelope.
    const auto r = enviar_correo(c, " contabilidad@example.mx ", "Velmora — reporte 20261215 0930",
                                 "Te comparto el reporte adjunto en PDF.\nSaludos, José", pdf,
                                 "reporte_20261215_0930.pdf");
    ASSERT_TRUE(r.exito) << r.mensaje;
    EXPECT_EQ(r.mensaje, "Correo enviado correctamente.");
    const QJsonObject m = srv.mensaje();
    ASSERT_FALSE(m.isEmpty());
    EXPECT_TRUE(m["tls"].toBool());
    // The envelope sender is the account's user. The configured sender is just the display name in
    // the From header, next to that same address.
    EXPECT_EQ(m["mail_from"].toString(), USUARIO);
    EXPECT_EQ(m["rcpt_tos"].toArray().size(), 1);
    EXPECT_EQ(m["rcpt_tos"].toArray()[0].toString(), "contabilidad@example.mx");
    EXPECT_EQ(m["subject"].toString(), QString::fromUtf8("Velmora — reporte 20261215 0930"));
    EXPECT_EQ(m["from_nombre"].toString(), QString::fromUtf8("Café Tolvera"));
    EXPECT_EQ(m["from_direccion"].toString(), USUARIO);
    // Trimmed because the body can arrive with a line end after its last line.
    EXPECT_EQ(m["cuerpo"].toString().trimmed(),
              QString::fromUtf8("Te comparto el reporte adjunto en PDF.\nSaludos, José"));
    const QJsonArray adjuntos = m["adjuntos"].toArray();
    ASSERT_EQ(adjuntos.size(), 1);
    EXPECT_EQ(adjuntos[0].toObject()["tipo"].toString(), "application/pdf");
    EXPECT_EQ(adjuntos[0].toObject()["nombre"].toString(), "reporte_20261215_0930.pdf");
    EXPECT_EQ(adjuntos[0].toObject()["bytes"].toInt(), static_cast<int>(pdf.size()));
    EXPECT_EQ(QByteArray::fromBase64(adjuntos[0].toObject()["inicio"].toString().toLatin1()),
              QByteArray("%PDF-1.4"));
    EXPECT_FALSE(m["crudo_con_clave"].toBool());
}

// The Date header comes from the program's clock, in the form a mail reader parses.
TEST_F(Correo, LaFechaEsLaDelRelojDelPrograma)
{
    // The offset is given in seconds: -6 × 3600 is -06:00. A fixed offset keeps the expected text
    // the same whatever the time zone of the machine.
    reloj::RelojFijo fijo(QDateTime(QDate(2026, 12, 5), QTime(9, 3, 7), QTimeZone(-6 * 3600)));
    ServidorSmtp srv(s_certs.get());
    ASSERT_GT(srv.puerto(), 0);
    const auto r = enviar_correo(config(srv.puerto()), "contabilidad@example.mx", "Corte", "Adjunto.");
    ASSERT_TRUE(r.exito) << r.mensaje;
    const QJsonObject m = srv.mensaje();
    ASSERT_FALSE(m.isEmpty());
    EXPECT_TRUE(m["date_sin_defectos"].toBool()) << m["date"].toString().toStdString();
    EXPECT_EQ(m["date_leida"].toString(), "2026-12-05T09:03:07-06:00");
    // The mail date format lets the weekday be left out and the day be written with one digit or
    // two, so both forms pass. The month must be in English whatever the system's language.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^(Sat, )?0?5 Dec 2026 09:03:07 -0600$"))
                    .match(m["date"].toString())
                    .hasMatch())
        << m["date"].toString().toStdString();
}

// Covers the fallbacks: a sender of blanks gives a From without a display name, and an attachment
// with an empty name arrives as "reporte.pdf".
TEST_F(Correo, SinRemitenteNiNombreDeAdjunto)
{
    ServidorSmtp srv(s_certs.get());
    ASSERT_GT(srv.puerto(), 0);
    Json c = config(srv.puerto());
    c["remitente"] = "  ";
    c.erase("usar_tls"); // missing means TLS
    const auto r = enviar_correo(c, "a@b.mx", "Hola", "x", std::string("%PDF"), "");
    ASSERT_TRUE(r.exito) << r.mensaje;
    const QJsonObject m = srv.mensaje();
    EXPECT_TRUE(m["tls"].toBool());
    EXPECT_EQ(m["from_nombre"].toString(), "");
    EXPECT_EQ(m["from_direccion"].toString(), USUARIO);
    EXPECT_EQ(m["adjuntos"].toArray()[0].toObject()["nombre"].toString(), "reporte.pdf");
}

// Each slash, backslash and control character becomes one underscore and the rest stays, dots
// included, so "../../etc/passwd" turns into a single name with no folders in it.
TEST_F(Correo, NombreDeAdjuntoSinBarrasNiControles)
{
    EXPECT_EQ(nombre_seguro("../../etc/passwd"), ".._.._etc_passwd");
    EXPECT_EQ(nombre_seguro("a\\b\tc.pdf"), "a_b_c.pdf");
    EXPECT_EQ(nombre_seguro("cuenta_Mesa5_orden3.pdf"), "cuenta_Mesa5_orden3.pdf");
}

// A header with non-ASCII text travels as encoded words, folded over lines of at most 76
// characters. Readers drop the blank between neighbouring encoded words, so the subject must come
// back identical, with no space added at a fold and no accent or emoji split in two.
TEST_F(Correo, AsuntoLargoConAcentosEnPalabrasCodificadas)
{
    ServidorSmtp srv(s_certs.get());
    ASSERT_GT(srv.puerto(), 0);
    const std::string asunto = "Reporte de ñandúes y más ñandúes — periodo de diciembre con acentos áéíóú 🍺";
    const std::string codificado = codificar_encabezado(asunto);
    for (const auto& linea : QString::fromStdString(codificado).split("\r\n")) {
        EXPECT_LE(linea.size(), 76);
    }
    ASSERT_TRUE(enviar_correo(config(srv.puerto()), "a@b.mx", asunto, "x").exito);
    EXPECT_EQ(srv.mensaje()["subject"].toString(), QString::fromStdString(asunto));
    EXPECT_EQ(srv.mensaje()["adjuntos"].toArray().size(), 0);
}

// The configuration asks for TLS and the server does not offer it, so the send stops instead of
// going on in clear. Sending and testing the connection give the same reason, each after its own
// opening words.
TEST_F(Correo, ServidorSinStartTlsSeRechaza)
{
    ServidorSmtp srv(nullptr);
    ASSERT_GT(srv.puerto(), 0);
    const auto r = enviar_correo(config(srv.puerto()), "a@b.mx", "Hola", "x");
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.mensaje,
              "No se pudo enviar el correo: el servidor no acepta conexiones cifradas (STARTTLS).");
    EXPECT_EQ(srv.recibidos(), 0);
    const auto p = probar_conexion(config(srv.puerto()), CLAVE);
    EXPECT_FALSE(p.exito);
    EXPECT_EQ(p.mensaje, "No se pudo conectar: el servidor no acepta conexiones cifradas (STARTTLS).");
}

TEST_F(Correo, PuertoCerradoSeDiceEnEspanol)
{
    // The server is closed when the inner block ends. Its port was free to use a moment ago and
    // now has no listener, so connecting to it is refused.
    int puerto = 0;
    {
        ServidorSmtp srv(nullptr);
        ASSERT_GT(srv.puerto(), 0);
        puerto = srv.puerto();
    }
    const auto p = probar_conexion(config(puerto), CLAVE);
    EXPECT_FALSE(p.exito);
    EXPECT_EQ(p.mensaje,
              "No se pudo conectar: el servidor no aceptó la conexión; revisa la conexión a internet y "
              "que el servicio esté disponible.");
}

// With the same server that is refused when TLS is on, an explicit false is enough to let the
// message through unencrypted.
TEST_F(Correo, SinTlsPorDecisionDelUsuarioViajaEnClaro)
{
    ServidorSmtp srv(nullptr);
    ASSERT_GT(srv.puerto(), 0);
    const auto r = enviar_correo(config(srv.puerto(), false), "a@b.mx", "Hola", "x");
    ASSERT_TRUE(r.exito) << r.mensaje;
    EXPECT_FALSE(srv.mensaje()["tls"].toBool());
}

// The server's certificate is signed by the authority made for the run. Once that is no longer
// trusted the chain leads nowhere and no message may be delivered, even though the login data is
// right.
TEST_F(Correo, CertificadoDeOtraAutoridadSeRechaza)
{
    ServidorSmtp srv(s_certs.get());
    ASSERT_GT(srv.puerto(), 0);
    _fijar_autoridad_de_pruebas(std::nullopt); // only the platform's authorities
    const auto r = enviar_correo(config(srv.puerto()), "a@b.mx", "Hola", "x");
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(srv.recibidos(), 0);
}

TEST_F(Correo, ContrasenaEquivocada)
{
    ServidorSmtp srv(s_certs.get());
    ASSERT_GT(srv.puerto(), 0);
    Json c = config(srv.puerto());
    c["contrasena"] = "otra";
    const auto r = enviar_correo(c, "a@b.mx", "Hola", "x");
    EXPECT_FALSE(r.exito);
    EXPECT_TRUE(r.mensaje.starts_with("No se pudo enviar el correo: "));
    // The sentence shown to the user must not repeat the password. The search is for plain text,
    // so a message that happened to use the word "otra" would also fail here.
    EXPECT_EQ(r.mensaje.find("otra"), std::string::npos);
    EXPECT_EQ(srv.recibidos(), 0);

    const auto p = probar_conexion(config(srv.puerto()), "otra");
    EXPECT_FALSE(p.exito);
    EXPECT_TRUE(p.mensaje.starts_with("No se pudo conectar: ")) << p.mensaje;
}

// The password passed as an argument wins over the stored one: the stored text would be refused,
// and the test succeeds. That lets a password be tried before it is saved.
TEST_F(Correo, PruebaDeConexionNoEnviaNada)
{
    ServidorSmtp srv(s_certs.get());
    ASSERT_GT(srv.puerto(), 0);
    Json c = config(srv.puerto());
    c["contrasena"] = "lo que esté guardado";
    const auto r = probar_conexion(c, CLAVE);
    EXPECT_TRUE(r.exito) << r.mensaje;
    EXPECT_EQ(r.mensaje, "Conexión exitosa: las credenciales son válidas.");
    EXPECT_EQ(srv.recibidos(), 0);
}

// One request that must be refused: a change to the configuration, or a bad recipient, subject or
// attachment name, with the rest valid.
struct CasoRechazo
{
    // The empty text leaves the configuration as it is, for the cases where the fault lies in the
    // message.
    const char* campo;
    Json valor; // null: the key is removed
    const char* destinatario;
    const char* asunto;
    const char* nombre;
};
// Takes the certificates and the configuration from Correo and adds the parameter through the
// interface, since Correo is already a Test.
class RechazosDeCorreo : public Correo, public ::testing::WithParamInterface<CasoRechazo>
{
};

TEST_P(RechazosDeCorreo, NadaSaleYLaFraseLoDice)
{
    const auto& c = GetParam();
    // A working server listens in each case, so a refusal comes from the data and not from a
    // failed connection, and the count of messages received can show that nothing was sent.
    ServidorSmtp srv(s_certs.get());
    ASSERT_GT(srv.puerto(), 0);
    Json cfg = config(srv.puerto());
    if (*c.campo) {
        if (c.valor.is_null()) {
            cfg.erase(c.campo);
        } else {
            cfg[c.campo] = c.valor;
        }
    }
    const auto r = enviar_correo(cfg, c.destinatario, c.asunto, "cuerpo", std::string("%PDF"), c.nombre);
    EXPECT_FALSE(r.exito);
    EXPECT_TRUE(r.mensaje.starts_with("No se pudo enviar el correo: ")) << r.mensaje;
    EXPECT_EQ(srv.recibidos(), 0);
}
INSTANTIATE_TEST_SUITE_P(
    Correo, RechazosDeCorreo,
    ::testing::Values(CasoRechazo{"puerto", "abc", "a@b.mx", "Hola", "r.pdf"},
                      CasoRechazo{"puerto", 0, "a@b.mx", "Hola", "r.pdf"},
                      CasoRechazo{"puerto", nullptr, "a@b.mx", "Hola", "r.pdf"},
                      CasoRechazo{"host", nullptr, "a@b.mx", "Hola", "r.pdf"},
                      CasoRechazo{"host", "127.0.0.1/evil", "a@b.mx", "Hola", "r.pdf"},
                      CasoRechazo{"usuario", nullptr, "a@b.mx", "Hola", "r.pdf"},
                      CasoRechazo{"contrasena", nullptr, "a@b.mx", "Hola", "r.pdf"},
                      CasoRechazo{"remitente", "Ana\r\nBcc: x@y.mx", "a@b.mx", "Hola", "r.pdf"},
                      CasoRechazo{"", nullptr, "a@b.mx\r\nRCPT TO:<x@y.mx>", "Hola", "r.pdf"},
                      CasoRechazo{"", nullptr, "a@b.mx, x@y.mx", "Hola", "r.pdf"},
                      CasoRechazo{"", nullptr, "a@b.mx;x@y.mx", "Hola", "r.pdf"},
                      CasoRechazo{"", nullptr, "Ana <a@b.mx>", "Hola", "r.pdf"},
                      CasoRechazo{"", nullptr, "contabilidad", "Hola", "r.pdf"},
                      CasoRechazo{"", nullptr, "a@b.mx", "Hola\r\nBcc: x@y.mx", "r.pdf"},
                      CasoRechazo{"", nullptr, "a@b.mx", "Hola", "r.pdf\r\nX: y"}),
    pruebas::NombrePor<&CasoRechazo::campo>{});

// A server that answers one byte at a time keeps every step alive; the conversation still ends at
// its deadline, with the time-out's sentence.
TEST(CorreoAGoteo, TerminaEnSuPlazo)
{
    // The greeting is 4 + 300 + 2 = 306 bytes, so at 50 ms each it takes about 15 seconds. A limit
    // that restarted with each byte would not expire; the 1.5-second deadline has to cover the
    // whole conversation.
    pruebas::ServidorQueGotea goteo("220 " + std::string(300, 'x') + "\r\n", std::chrono::milliseconds(50));
    const std::chrono::milliseconds plazo(1500);
    _fijar_plazo_de_pruebas(plazo);
    const Json config{{"host", "127.0.0.1"},
                      {"puerto", goteo.puerto()},
                      {"usuario", USUARIO},
                      {"contrasena", CLAVE},
                      {"usar_tls", false}};
    const auto inicio = std::chrono::steady_clock::now();
    const auto envio = enviar_correo(config, "cliente@ejemplo.mx", "Ticket", "Gracias");
    const auto prueba = probar_conexion(config, CLAVE);
    const auto espera = std::chrono::steady_clock::now() - inicio;
    // The deadline is process-wide and this test has no fixture to restore it, so it is put back
    // before the results are checked.
    _fijar_plazo_de_pruebas(std::nullopt);
    EXPECT_FALSE(envio.exito);
    EXPECT_EQ(envio.mensaje, "No se pudo enviar el correo: " + http::frase_tiempo_agotado(plazo));
    EXPECT_FALSE(prueba.exito);
    EXPECT_EQ(prueba.mensaje, "No se pudo conectar: " + http::frase_tiempo_agotado(plazo));
    // Two conversations of 1.5 seconds take about 3. The limit of 8 leaves room for a slow machine
    // and still lies below the time of a single full greeting.
    EXPECT_LT(espera, std::chrono::seconds(8));
}

// Exactly one @ with text on both sides and no blanks. Dots and a plus sign before the @ are
// accepted.
TEST(DestinatarioDeCorreo, UnaSolaDireccion)
{
    EXPECT_TRUE(es_destinatario_valido("ana.lopez+reportes@example.com.mx"));
    EXPECT_FALSE(es_destinatario_valido(""));
    EXPECT_FALSE(es_destinatario_valido("@b.mx"));
    EXPECT_FALSE(es_destinatario_valido("a@"));
    EXPECT_FALSE(es_destinatario_valido("a@b@c"));
    EXPECT_FALSE(es_destinatario_valido("a b@c.mx"));
}

} // namespace
} // namespace velmora
