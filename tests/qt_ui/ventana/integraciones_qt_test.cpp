// The three settings dialogs of the outside accounts, driven as an administrator would: what is
// stored (and only protected), what is refused, and the tests against local stand-ins.
#include "comun/datos_test.h"
#include "comun/servidor_falso.h"
#include "comun/smtp_prueba.h"
#include "guion_qt.h"

#include "caja/cfdi.h"
#include "caja/terminal_mercadopago.h"
#include "caja/terminal_stripe.h"
#include "datos/seguridad.h"
#include "documentos/correo.h"
#include "qt_ui/caja/cobros_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/trabajo_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"
#include "qt_ui/ventana/integraciones_qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmora::pruebas {
namespace {

using nlohmann::ordered_json;

// Fixture for the settings dialogs. It moves the configuration folder, where the protection key
// lives, into the test's own, and records links and boxes instead of opening them. Tests fill in a
// dialog, press a button and then look at the stored JSON, at the raw database bytes or at the
// requests a local server received.
class Integraciones : public DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        if (const char* previo = std::getenv("XDG_CONFIG_HOME")) {
            // Copied into a string because the pointer from getenv may stop being valid once
            // setenv changes the variable. When it was unset the optional stays empty, which
            // TearDown must tell apart from an empty value.
            m_xdg_previo = previo;
        }
        ::setenv("XDG_CONFIG_HOME", ruta("xdg").c_str(), 1);
        // The opener captures this to add to enlaces, so it must be removed before the fixture is
        // destroyed. Returning true reports the link as opened.
        fijar_abridor_de_enlaces([this](const QUrl& u) {
            enlaces << u.toString();
            return true;
        });
    }
    void TearDown() override
    {
        // First of all, let background jobs end, for up to 30 seconds: one still running could use
        // the database, the key folder or the opener that the next steps take away.
        trabajo::esperar(30000);
        fijar_abridor_de_enlaces({});
        // A variable that was not set before is removed, not left as an empty string.
        if (m_xdg_previo) {
            ::setenv("XDG_CONFIG_HOME", m_xdg_previo->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        DatosTest::TearDown();
    }
    // An absent key reads as an empty object, so a missing setting fails on its members instead of
    // on parsing. Stored text that is not JSON still throws.
    ordered_json guardado(const char* clave)
    {
        return ordered_json::parse(db().get_config(clave).value_or("{}"));
    }
    // Every byte of the database file and its write-ahead log.
    std::string bytes_de_la_base()
    {
        std::string todo;
        // Recent writes may be only in the -wal file and older pages only in the main one, so a
        // search for a leaked secret has to cover both. A file that cannot be opened adds nothing.
        for (const auto& sufijo : {"", "-wal"}) {
            QFile f(QString::fromStdString(ruta_db() + sufijo));
            if (f.open(QIODevice::ReadOnly)) {
                todo += f.readAll().toStdString();
            }
        }
        return todo;
    }
    // Lists the keys in stored order, which ordered_json preserves. Comparing the result therefore
    // checks the order of the members as well as their names.
    static std::vector<std::string> claves(const ordered_json& j)
    {
        std::vector<std::string> r;
        for (auto it = j.begin(); it != j.end(); ++it) {
            r.push_back(it.key());
        }
        return r;
    }
    messagebox::PresentadorGrabado cajas;
    QStringList enlaces;

  private:
    std::optional<std::string> m_xdg_previo;
};

// ---- mail ----

TEST_F(Integraciones, CorreoPuertoCeroEsElUsualYLosValoresPorOmision)
{
    // A stored port of 0 is read as not set and becomes 587, and the missing host gets its
    // default. The stored false for TLS is a real choice and must not be replaced.
    db().set_config("config_correo", R"({"puerto":0,"usar_tls":false})");
    DialogoCorreo d(nullptr, db());
    EXPECT_EQ(d.campo_puerto()->value(), 587);
    EXPECT_EQ(d.campo_host()->text(), "smtp.gmail.com");
    EXPECT_FALSE(d.casilla_tls()->isChecked());
    // Text that does not parse must not keep the dialog from opening: it starts from the defaults,
    // this time with TLS on.
    db().set_config("config_correo", "no es json");
    DialogoCorreo otro(nullptr, db());
    EXPECT_EQ(otro.campo_puerto()->value(), 587);
    EXPECT_TRUE(otro.casilla_tls()->isChecked());
    QTest::mouseClick(otro.boton_google(), Qt::LeftButton);
    EXPECT_EQ(enlaces, QStringList{"https://myaccount.google.com/apppasswords"});
}

TEST_F(Integraciones, CorreoGuardaRecortadoYLaClaveSoloProtegida)
{
    DialogoCorreo d(nullptr, db());
    d.campo_host()->setText("  smtp.example.mx ");
    d.campo_puerto()->setValue(2525);
    d.campo_usuario()->setText(" caja@example.mx ");
    d.campo_remitente()->setText(" La Tolvera ");
    // The password is still missing, so the save is refused as a whole and the setting stays
    // absent.
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "Faltan datos");
    EXPECT_EQ(cajas.cajas()[0].mensaje, "Servidor, usuario y contraseña son obligatorios.");
    EXPECT_EQ(db().config_texto("config_correo"), "");

    // The blanks at both ends belong to the password. Host, user and sender are trimmed on saving,
    // but this must come back exactly as typed.
    const std::string clave = " ClaveSecretaDeAplicacion ";
    d.campo_contrasena()->setText(QString::fromStdString(clave));
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const auto g = guardado("config_correo");
    EXPECT_EQ(claves(g),
              (std::vector<std::string>{"host", "puerto", "usuario", "remitente", "contrasena", "usar_tls"}));
    EXPECT_EQ(g["host"], "smtp.example.mx");
    EXPECT_EQ(g["puerto"], 2525);
    EXPECT_EQ(g["usuario"], "caja@example.mx");
    EXPECT_EQ(g["remitente"], "La Tolvera");
    // The stored text must differ from the password and still decrypt to it, so it is protected
    // and not lost.
    EXPECT_NE(g["contrasena"], clave);
    EXPECT_EQ(seguridad::descifrar_texto(g["contrasena"].get<std::string>()), clave); // blanks kept
    // Moves what it can from the write-ahead log into the main file without waiting for other
    // connections, so the search below also sees the main file as it ends up on disk.
    db().conn().exec("PRAGMA wal_checkpoint(PASSIVE)");
    // Searched without the outer blanks, so the plain password would be found even if it had been
    // written trimmed.
    EXPECT_EQ(bytes_de_la_base().find("ClaveSecretaDeAplicacion"), std::string::npos);

    // A new dialog gets the password back decrypted, blanks included, and shows it masked.
    DialogoCorreo otra(nullptr, db());
    EXPECT_EQ(otra.campo_contrasena()->text().toStdString(), clave);
    EXPECT_EQ(otra.campo_contrasena()->echoMode(), QLineEdit::Password);
}

TEST_F(Integraciones, SinProteccionNoSeGuardaNada)
{
    // The key's folder is a file: the secret cannot be sealed.
    QFile tapon(QString::fromStdString(ruta("no_es_carpeta")));
    ASSERT_TRUE(tapon.open(QIODevice::WriteOnly));
    // The file only has to exist: a path that is a regular file cannot hold the key's folder or be
    // turned into one.
    tapon.close();
    ::setenv("XDG_CONFIG_HOME", ruta("no_es_carpeta").c_str(), 1);
    DialogoFacturacion d(nullptr, db());
    d.show();
    d.campo_usuario()->setText("pruebas@facturama.mx");
    d.campo_contrasena()->setText("MiClaveDeFacturama");
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "No se guardó");
    EXPECT_EQ(cajas.cajas()[0].mensaje, "No se pudo proteger la clave; no se guardó nada.");
    // After the failure the dialog stays open with the password still typed, so the person can try
    // again. Storing the rest without the password, or the password in the clear, would both break
    // the rule.
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.campo_contrasena()->text(), "MiClaveDeFacturama");
    EXPECT_EQ(db().config_texto("config_facturacion"), "");
    EXPECT_EQ(bytes_de_la_base().find("MiClaveDeFacturama"), std::string::npos);
}

// Adds a certificate authority made for the tests, so that the mail code can check a local
// server's certificate for real instead of skipping the check.
class CorreoSmtp : public Integraciones
{
  protected:
    // The certificates are made once for the suite and shared by its tests; they are released when
    // the suite ends.
    static void SetUpTestSuite() { s_certs = std::make_unique<Certificados>(); }
    static void TearDownTestSuite() { s_certs.reset(); }
    void SetUp() override
    {
        Integraciones::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so nothing tries to connect
        // without certificates.
        ASSERT_TRUE(s_certs->listos);
        _fijar_autoridad_de_pruebas(s_certs->ca.toStdString());
    }
    void TearDown() override
    {
        // The base goes first because it waits for background jobs, and one of those may still be
        // checking a certificate against this authority.
        Integraciones::TearDown();
        _fijar_autoridad_de_pruebas(std::nullopt);
    }
    static std::unique_ptr<Certificados> s_certs;
};
std::unique_ptr<Certificados> CorreoSmtp::s_certs;

TEST_F(CorreoSmtp, LaPruebaEntraConStartTlsYNoGuarda)
{
    ServidorSmtp srv(s_certs.get());
    // Without a listening port the rest would fail as a connection error and look like a wrong
    // password.
    ASSERT_GT(srv.puerto(), 0);
    DialogoCorreo d(nullptr, db());
    d.campo_host()->setText("127.0.0.1");
    d.campo_puerto()->setValue(srv.puerto());
    d.campo_usuario()->setText(USUARIO_SMTP);
    d.campo_contrasena()->setText("equivocada");
    QTest::mouseClick(d.boton_probar(), Qt::LeftButton);
    // Checked straight after the click, with no event loop in between: the button locks and the
    // busy line appears before the background job can report back.
    EXPECT_FALSE(d.boton_probar()->isEnabled());
    // The dialog is not shown in this test, so isVisible() would be false regardless; isVisibleTo
    // asks whether the line would be seen if the dialog were.
    EXPECT_TRUE(d.linea_ocupada()->isVisibleTo(&d));
    // Keeps the event loop running until the box arrives, for at most 20 seconds. The job's result
    // reaches the dialog through that loop.
    QTRY_COMPARE_WITH_TIMEOUT(cajas.cajas().size(), size_t{1}, 20000);
    EXPECT_EQ(cajas.cajas()[0].titulo, "No se pudo conectar");
    EXPECT_TRUE(cajas.cajas()[0].mensaje.endsWith(
        "\n\nRevisa el servidor, el puerto y la contraseña de aplicación."));
    EXPECT_TRUE(d.boton_probar()->isEnabled());
    EXPECT_FALSE(d.linea_ocupada()->isVisibleTo(&d));

    // The same dialog is used again, which shows that a failed test leaves it ready for another.
    // The second box is at index 1 because the recorder keeps the first.
    d.campo_contrasena()->setText(QString::fromUtf8(CLAVE_SMTP));
    QTest::mouseClick(d.boton_probar(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(cajas.cajas().size(), size_t{2}, 20000);
    EXPECT_EQ(cajas.cajas()[1].titulo, "Conexión correcta");
    EXPECT_EQ(cajas.cajas()[1].mensaje, "El servidor aceptó las credenciales.");
    // Neither the failed test nor the good one may store anything; that is left to the save
    // button.
    EXPECT_EQ(db().config_texto("config_correo"), "");
}

// ---- invoicing ----

class Facturama : public Integraciones
{
  protected:
    // Two servers take the two addresses, so a request that goes to the wrong one shows up in the
    // other's list.
    void SetUp() override
    {
        Integraciones::SetUp();
        cfdi::fijar_urls(sandbox.base(), produccion.base());
    }
    void TearDown() override
    {
        // Background jobs are waited for before the real addresses return; otherwise a late
        // request could go out to the actual service.
        Integraciones::TearDown();
        cfdi::fijar_urls(cfdi::URL_SANDBOX, cfdi::URL_PRODUCCION);
    }
    // As members, both servers outlive TearDown and with it the wait for jobs that may still be
    // talking to them.
    ServidorFalso sandbox;
    ServidorFalso produccion;
};

TEST_F(Facturama, LaPruebaVaAlSandboxOAProduccionComoDiceLaCasilla)
{
    // The two answers differ, so the box alone tells which server was asked. The English text of
    // the 401 must not reach the box, which has its own message.
    sandbox.guion({200, "[]"});
    produccion.guion({401, R"({"Message":"Authorization has been denied"})"});
    DialogoFacturacion d(nullptr, db());
    EXPECT_TRUE(d.casilla_sandbox()->isChecked());
    d.campo_usuario()->setText(" pruebas ");
    d.campo_contrasena()->setText("la clave");
    QTest::mouseClick(d.boton_probar(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(cajas.cajas().size(), size_t{1}, 10000);
    EXPECT_EQ(cajas.cajas()[0].titulo, "Conexión correcta");
    EXPECT_EQ(cajas.cajas()[0].mensaje, "Facturama aceptó las credenciales.");
    ASSERT_EQ(sandbox.pedidos().size(), 1u);
    EXPECT_EQ(sandbox.pedidos()[0].ruta, "/catalogs/FiscalRegimens");
    // Basic authentication joins user and password with a colon before encoding. " pruebas " is
    // trimmed, while the blank inside "la clave" stays.
    EXPECT_EQ(sandbox.pedidos()[0].encabezado("authorization"),
              "Basic " + seguridad::a_base64("pruebas:la clave"));

    // The box is read when the test is pressed, not when the dialog opens, so unticking it sends
    // this request to the other address.
    d.casilla_sandbox()->setChecked(false);
    QTest::mouseClick(d.boton_probar(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(cajas.cajas().size(), size_t{2}, 10000);
    EXPECT_EQ(cajas.cajas()[1].titulo, "No se pudo conectar");
    EXPECT_EQ(cajas.cajas()[1].mensaje, "Usuario o contraseña incorrectos.");
    EXPECT_EQ(produccion.pedidos().size(), 1u);
    EXPECT_EQ(db().config_texto("config_facturacion"), "");

    QTest::mouseClick(d.boton_sitio(), Qt::LeftButton);
    EXPECT_EQ(d.boton_sitio()->text(), "Abrir dev.facturama.mx");
    EXPECT_EQ(enlaces, QStringList{"https://dev.facturama.mx"});
}

TEST_F(Facturama, CancelarLaPruebaTiraLaRespuesta)
{
    sandbox.guion({200, "[]", "application/json", 600});
    DialogoFacturacion d(nullptr, db());
    d.campo_usuario()->setText("pruebas");
    d.campo_contrasena()->setText("x");
    QTest::mouseClick(d.boton_probar(), Qt::LeftButton);
    QTest::mouseClick(d.boton_probar(), Qt::LeftButton); // disabled: no second request
    QTest::mouseClick(d.boton_cancelar_prueba(), Qt::LeftButton);
    // The dialog is free again at once, although the request is still under way.
    EXPECT_TRUE(d.boton_probar()->isEnabled());
    EXPECT_FALSE(d.linea_ocupada()->isVisibleTo(&d));
    // The job has to end, and its queued result has to be delivered by processEvents, before an
    // empty list of boxes proves that the answer was dropped.
    ASSERT_TRUE(trabajo::esperar(10000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(cajas.cajas().empty());
    // One request did go out: cancelling discards the answer and does not call the request back.
    // It also shows that the second click was ignored.
    EXPECT_EQ(sandbox.pedidos().size(), 1u);
}

TEST_F(Facturama, GuardaConSandboxYLaClaveProtegida)
{
    DialogoFacturacion d(nullptr, db());
    d.campo_usuario()->setText(" pruebas@facturama.mx ");
    // The sandbox box has a default and is not required, but the missing password stops the save.
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_EQ(cajas.cajas().back().mensaje, "El usuario y la contraseña de Facturama son obligatorios.");
    d.campo_contrasena()->setText(" con blancos ");
    d.casilla_sandbox()->setChecked(false);
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const auto g = guardado("config_facturacion");
    EXPECT_EQ(claves(g), (std::vector<std::string>{"usuario", "contrasena", "sandbox"}));
    EXPECT_EQ(g["usuario"], "pruebas@facturama.mx");
    EXPECT_EQ(g["sandbox"], false);
    EXPECT_EQ(seguridad::descifrar_texto(g["contrasena"].get<std::string>()), " con blancos ");
    // No checkpoint is forced here, so the new row may still be in the write-ahead log;
    // bytes_de_la_base() reads that file too.
    EXPECT_EQ(bytes_de_la_base().find("con blancos"), std::string::npos);
}

// ---- card terminal ----

class Terminal : public Integraciones
{
  protected:
    // One server plays both providers. Stripe's base carries "/v1", so its requests arrive under
    // that prefix and the paths tell the two apart.
    void SetUp() override
    {
        Integraciones::SetUp();
        terminal_mercadopago::fijar_url_base(srv.base());
        terminal_stripe::fijar_url_base(srv.base("/v1"));
    }
    void TearDown() override
    {
        // As with invoicing, jobs finish before the real addresses are put back.
        Integraciones::TearDown();
        terminal_mercadopago::fijar_url_base(terminal_mercadopago::URL_BASE_DEFECTO);
        terminal_stripe::fijar_url_base(terminal_stripe::URL_BASE_DEFECTO);
    }
    ServidorFalso srv;
};

TEST_F(Terminal, UnGrupoALaVezYLosOchoMiembrosRecortados)
{
    // A provider the dialog does not know falls back to Mercado Pago instead of leaving both
    // groups hidden.
    db().set_config("config_terminal", R"({"proveedor":"otro"})");
    DialogoTerminal d(nullptr, db());
    EXPECT_EQ(d.proveedor(), "mercadopago");
    EXPECT_TRUE(d.grupo_mercadopago()->isVisibleTo(&d));
    EXPECT_FALSE(d.grupo_stripe()->isVisibleTo(&d));
    // Filled in and then hidden by the change of provider. These values must still be saved, so
    // that switching providers does not lose the other account.
    d.campo_mp_token()->setText("  APP_USR-123  ");
    d.campo_mp_terminal()->setText(" PAX_A910__1 ");
    d.lista_proveedor()->setCurrentIndex(1);
    EXPECT_FALSE(d.grupo_mercadopago()->isVisibleTo(&d));
    EXPECT_TRUE(d.grupo_stripe()->isVisibleTo(&d));
    d.campo_stripe_key()->setText(" sk_test_abc ");
    d.campo_stripe_location()->setText("tml_1");
    // The Stripe reader is missing and only the visible provider is checked. The refusal must
    // leave the earlier setting untouched, to the letter.
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].mensaje, "La Secret Key, la ubicación y el lector son obligatorios.");
    EXPECT_EQ(db().config_texto("config_terminal"), R"({"proveedor":"otro"})");

    d.campo_stripe_reader()->setText(" tmr_9 ");
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const auto g = guardado("config_terminal");
    // All eight members are written in a fixed order, including mp_store_id and mp_pos_id, which
    // this test never fills in.
    EXPECT_EQ(claves(g), (std::vector<std::string>{"proveedor", "mp_access_token", "mp_store_id", "mp_pos_id",
                                                   "mp_terminal_id", "stripe_secret_key",
                                                   "stripe_location_id", "stripe_reader_id"}));
    EXPECT_EQ(g["proveedor"], "stripe");
    EXPECT_EQ(g["mp_terminal_id"], "PAX_A910__1");
    EXPECT_EQ(g["stripe_reader_id"], "tmr_9");
    // Both secrets are protected, including the one of the provider not in use. "  APP_USR-123  "
    // loses its outer blanks, unlike the passwords of the other dialogs.
    EXPECT_EQ(seguridad::descifrar_texto(g["mp_access_token"].get<std::string>()), "APP_USR-123");
    EXPECT_EQ(seguridad::descifrar_texto(g["stripe_secret_key"].get<std::string>()), "sk_test_abc");
    // The loader used for charging must decrypt what this dialog encrypted, so the two are checked
    // against each other.
    const auto cargada = cargar_config_terminal(db());
    EXPECT_EQ(cargada.mp_access_token, "APP_USR-123");
    EXPECT_EQ(bytes_de_la_base().find("APP_USR-123"), std::string::npos);

    DialogoTerminal otra(nullptr, db());
    EXPECT_EQ(otra.proveedor(), "stripe");
    EXPECT_EQ(otra.campo_mp_token()->text(), "APP_USR-123");
}

TEST_F(Terminal, MercadoPagoExigeTokenYTerminal)
{
    DialogoTerminal d(nullptr, db());
    d.campo_mp_token()->setText("APP_USR-1");
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    // A token alone is not enough to save, because a charge also needs to know which terminal to
    // use.
    EXPECT_EQ(cajas.cajas().back().mensaje, "El Access Token y la terminal a usar son obligatorios.");
    QTest::mouseClick(d.boton_probar_terminal(), Qt::LeftButton); // a test stores nothing either
    QTRY_COMPARE_WITH_TIMEOUT(cajas.cajas().size(), size_t{2}, 10000);
    // The connection test is less strict than saving: with the terminal still empty it sends its
    // one request.
    EXPECT_EQ(srv.pedidos().size(), 1u);
    // Without a token the search is refused on the spot, so its box can be read with no waiting.
    d.campo_mp_token()->clear();
    QTest::mouseClick(d.boton_buscar(), Qt::LeftButton);
    EXPECT_EQ(cajas.cajas().back().titulo, "Falta el Access Token");
    EXPECT_EQ(cajas.cajas().back().mensaje, "Captura el Access Token primero.");
    // Nothing may still be pending when the setting is read, or a late write would go unnoticed.
    ASSERT_TRUE(trabajo::esperar(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(db().config_texto("config_terminal"), "");
}

TEST_F(Terminal, BuscarLectoresPoneElPrimeroYListaTodos)
{
    // Answers are used in order: the first search finds three readers and the second finds none.
    srv.guion({200, R"({"data":[{"id":"tmr_A","label":"Caja"},{"id":"tmr_B","label":"Barra"},)"
                    R"({"id":"tmr_C","label":"Terraza"}]})"});
    srv.guion({200, R"({"data":[]})"});
    DialogoTerminal d(nullptr, db());
    d.lista_proveedor()->setCurrentIndex(1);
    QTest::mouseClick(d.boton_crear(), Qt::LeftButton); // no key: nothing opens
    EXPECT_EQ(cajas.cajas().back().titulo, "Falta la Secret Key");
    d.campo_stripe_key()->setText(" sk_test_1 ");
    d.campo_stripe_location()->setText(" tml_7 ");
    QTest::mouseClick(d.boton_buscar(), Qt::LeftButton);
    // A successful search reports in the status line and raises no box, so the wait is on that
    // text.
    QTRY_COMPARE_WITH_TIMEOUT(d.linea_estado()->text(),
                              QString("Encontradas: Caja (tmr_A), Barra (tmr_B), Terraza (tmr_C)"), 10000);
    // The first reader found fills the field; the others are only listed, for the person to copy
    // if needed.
    EXPECT_EQ(d.campo_stripe_reader()->text(), "tmr_A");
    const auto pedidos = srv.pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].ruta, "/v1/terminal/readers");
    // Searched inside the query because other parameters may go with it. The location is sent
    // trimmed.
    EXPECT_NE(pedidos[0].consulta.find("location=tml_7"), std::string::npos);
    // Stripe takes the secret key as the Basic user with an empty password, hence the colon at the
    // end.
    EXPECT_EQ(pedidos[0].encabezado("authorization"), "Basic " + seguridad::a_base64("sk_test_1:"));

    QTest::mouseClick(d.boton_buscar(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(d.linea_estado()->text(),
                              QString("No se encontró ninguna lector en esta cuenta."), 10000);
    // An empty result must not wipe the reader found before.
    EXPECT_EQ(d.campo_stripe_reader()->text(), "tmr_A");
    // The one box is the missing key from the start. Finding nothing is not an error and stays in
    // the status line.
    EXPECT_EQ(cajas.cajas().size(), 1u);
}

TEST_F(Terminal, BuscarTerminalesDeMercadoPagoYSuFalla)
{
    // The operating mode is shown next to the id in the status line, but the field must get the
    // bare id.
    srv.guion({200, R"({"data":{"terminals":[{"id":"PAX__1","operating_mode":"PDV"}]}})"});
    srv.guion({401, R"({"message":"invalid access token"})"});
    DialogoTerminal d(nullptr, db());
    d.campo_mp_token()->setText("APP_USR-9");
    QTest::mouseClick(d.boton_buscar(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(d.linea_estado()->text(), QString("Encontradas: PAX__1 (PDV)"), 10000);
    EXPECT_EQ(d.campo_mp_terminal()->text(), "PAX__1");
    QTest::mouseClick(d.boton_buscar(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(cajas.cajas().size(), size_t{1}, 10000);
    EXPECT_EQ(cajas.cajas()[0].titulo, "Error");
    // Just the fixed start is compared, since what follows depends on how the provider's answer is
    // reported.
    EXPECT_TRUE(cajas.cajas()[0].mensaje.startsWith("No se pudo consultar: "))
        << cajas.cajas()[0].mensaje.toStdString();
    EXPECT_EQ(db().config_texto("config_terminal"), "");
}

TEST_F(Terminal, CrearUbicacionLlenaElCampoConSuId)
{
    srv.guion({200, R"({"id":"tml_NUEVA","display_name":"La Tolvera"})"});
    DialogoTerminal d(nullptr, db());
    d.lista_proveedor()->setCurrentIndex(1);
    d.campo_stripe_key()->setText(" sk_test_7 ");
    // Prepared before the click because the button opens this second dialog and does not return
    // until it is closed.
    Guion guion({paso<DialogoCrearLocationStripe>([](DialogoCrearLocationStripe& c) {
        // Goes by the size of CAMPOS_LOCATION so that all the fields get a value. Index 4 gets
        // digits and the others accept any word.
        for (std::size_t i = 0; i < CAMPOS_LOCATION.size(); ++i) {
            c.campo(i)->setText(i == 4 ? "64000" : "Dato");
        }
        QTest::mouseClick(c.boton_crear(), Qt::LeftButton);
    })});
    QTest::mouseClick(d.boton_crear(), Qt::LeftButton);
    // No step left over means that the dialog really opened and was filled in.
    EXPECT_EQ(guion.pendientes(), 0u);
    // The field takes the id, which later requests use, not the display name.
    EXPECT_EQ(d.campo_stripe_location()->text(), "tml_NUEVA");
    EXPECT_EQ(d.linea_estado()->text(), "Ubicación creada: tml_NUEVA");
    ASSERT_EQ(srv.pedidos().size(), 1u);
    EXPECT_EQ(srv.pedidos()[0].ruta, "/v1/terminal/locations");
    // The location now exists in the account, but the local setting is still empty until the
    // person saves.
    EXPECT_EQ(db().config_texto("config_terminal"), "");
}

} // namespace
} // namespace velmora::pruebas
