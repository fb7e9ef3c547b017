// The Tablets screen as an administrator uses it: the service switch with the port held,
// the owner dialog, pairing from a raw client while the watch runs, messages and unlinking.
// With VELMORA_CAPTURAS set to a folder the pictures are kept there to look at.
#include "qt_ui/piso/tablets_qt.h"

#include "captura_prueba.h"
#include "comun/cliente_crudo.h"
#include "comun/datos_test.h"
#include "datos/database.h"
#include "piso/codigo_qr.h"
#include "piso/servidor.h"
#include "piso/tablets_comun.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/ventana/pantallas_qt.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

using pruebas::enviar_crudo;
using pruebas::peticion_get;
using pruebas::peticion_post;
using Json = servidor::Json;

// Runs `f` on the modal dialog of type T as soon as it is up.
template <class T> void al_abrirse(std::function<void(T&)> f)
{
    // Call it before the click that opens the dialog. That click blocks in the dialog's event
    // loop, and this zero timer first gets its turn inside that loop.
    QTimer::singleShot(0, qApp, [f] {
        auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
        if (d == nullptr) {
            ADD_FAILURE() << "no se abrió el diálogo esperado";
            // An unexpected modal dialog is closed, because otherwise its loop would go on waiting
            // and the test would hang instead of failing.
            if (auto* otro = QApplication::activeModalWidget()) {
                otro->close();
            }
            return;
        }
        f(*d);
    });
}

// Needs the exact text, searches nested widgets too and gives nullptr when there is no match.
QPushButton* boton_con_texto(QWidget& padre, const QString& texto)
{
    for (auto* b : padre.findChildren<QPushButton*>()) {
        if (b->text() == texto) {
            return b;
        }
    }
    return nullptr;
}

class PantallaTablets : public pruebas::DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        // Port 0 lets the system pick a free one, so tests do not collide with each other or with
        // a running copy. The server starts switched off.
        m_srv = std::make_unique<servidor::ServidorRestaurante>(db(), 0);
    }
    void TearDown() override
    {
        // The server works on the fixture's database, so it has to go before the base class tears
        // that down.
        m_srv.reset();
        DatosTest::TearDown();
    }

    servidor::ServidorRestaurante& srv() { return *m_srv; }
    // The screen gets the server as a plain pointer and does not own it. In each test the screen
    // is a local, so it is gone before TearDown destroys the server.
    std::unique_ptr<TabTablets> pantalla()
    {
        auto t = std::make_unique<TabTablets>(
            db(), [] { return std::optional<std::string>("admin"); }, false, m_srv.get());
        t->resize(1100, 640);
        // The main window's sheet, which styles the header and the cards.
        t->setStyleSheet(estilos_qt::hoja());
        return t;
    }
    // Pairs one device from a raw client with the key the screen shows.
    int vincular_desde_tablet(const TabTablets& t, const std::string& nombre = "")
    {
        // Takes the key from the same text that the QR code encodes, as a tablet would after
        // scanning it.
        const Json qr = Json::parse(t.texto_del_qr());
        const std::string r =
            enviar_crudo(srv().puerto(),
                         peticion_post("/vincular", Json{{"clave", qr["clave"]}, {"nombre", nombre}}.dump()));
        // In a status line such as HTTP/1.1 200 OK the code is the three characters from position
        // 9. A reply too short to hold one gives 0.
        return r.size() > 12 ? std::stoi(r.substr(9, 3)) : 0;
    }
    // A fresh test database has active stations, and these alone are enough to bring up the owner
    // dialog. With none of them and no waiters, the code appears at once.
    void sin_estaciones() { db().conn().exec("UPDATE areas SET activa = 0"); }

    messagebox::PresentadorGrabado cajas;

  private:
    std::unique_ptr<servidor::ServidorRestaurante> m_srv;
};

TEST_F(PantallaTablets, EncenderYApagarSinTabletsNoPregunta)
{
    auto t = pantalla();
    EXPECT_EQ(t->estado()->text(), "⚪  Servicio apagado");
    EXPECT_EQ(t->direccion()->text(), "Enciéndelo para que las tablets puedan tomar pedidos.");
    EXPECT_FALSE(t->boton_vincular()->isEnabled());
    QTest::mouseClick(t->boton_servicio(), Qt::LeftButton);
    ASSERT_TRUE(srv().encendido());
    // The state is stored on each switch, 1 for on and 0 for off.
    EXPECT_EQ(db().config_texto(tablets_comun::CLAVE_SERVICIO), "1");
    EXPECT_EQ(t->estado()->text(), "🟢  Servicio encendido");
    EXPECT_EQ(t->direccion()->text().toStdString(), "Las tablets se conectan a " + srv().direccion());
    EXPECT_EQ(t->boton_servicio()->text(), "Apagar el servicio");
    EXPECT_TRUE(t->boton_vincular()->isEnabled());
    QTest::mouseClick(t->boton_servicio(), Qt::LeftButton);
    EXPECT_FALSE(srv().encendido());
    EXPECT_EQ(db().config_texto(tablets_comun::CLAVE_SERVICIO), "0");
    // With no tablet paired nobody loses service, so switching off asks nothing.
    EXPECT_TRUE(cajas.cajas().empty());
}

TEST_F(PantallaTablets, ElPuertoTomadoSeExplicaYNoGuardaNada)
{
    servidor::ServidorRestaurante ocupante(db(), 0);
    ocupante.encender();
    // The first server must already be on here: it was built with port 0, and only once it listens
    // is there a real port number for the second to collide with.
    servidor::ServidorRestaurante segundo(db(), ocupante.puerto());
    TabTablets t(db(), {}, false, &segundo);
    QTest::mouseClick(t.boton_servicio(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].tipo, "error");
    EXPECT_EQ(cajas.cajas()[0].titulo, "No se pudo encender");
    EXPECT_TRUE(cajas.cajas()[0].mensaje.startsWith(
        "No se pudo abrir el servicio en la red.\n\nCasi siempre es que hay otra copia del sistema abierta "
        "en esta "
        "misma computadora. Ciérrala e inténtalo otra vez.\n\nDetalle: "));
    EXPECT_FALSE(segundo.encendido());
    // The fallback comes back, so the key was never written. A failed start must not be remembered
    // as on, nor even as off.
    EXPECT_EQ(db().config_texto(tablets_comun::CLAVE_SERVICIO, "sin valor"), "sin valor");
}

TEST_F(PantallaTablets, VincularConDuenoDesdeUnaTabletMientrasCorreLaVigia)
{
    const std::int64_t ana = db().agregar_mesero("Ana", std::nullopt, std::nullopt, std::nullopt);
    srv().encender();
    auto t = pantalla();
    t->show();
    // Scheduled before the click on the pairing button, which does not return until the owner has
    // been chosen.
    al_abrirse<DialogoElegirDueno>([](DialogoElegirDueno& d) {
        pruebas::guardar_captura(d, "tablets_elegir_dueno.png");
        EXPECT_EQ(d.windowTitle(), "¿Qué va a ser esta tablet?");
        EXPECT_NE(boton_con_texto(d, "Cocina y Bar (una sola pantalla)"), nullptr);
        QTest::mouseClick(boton_con_texto(d, "Ana"), Qt::LeftButton);
    });
    QTest::mouseClick(t->boton_vincular(), Qt::LeftButton);
    ASSERT_TRUE(t->qr_a_la_vista());
    EXPECT_TRUE(t->qr()->isVisible());
    EXPECT_TRUE(t->ayuda_qr()->isVisible());
    EXPECT_FALSE(t->boton_vincular()->isEnabled());
    EXPECT_TRUE(t->vigia().isActive());
    EXPECT_EQ(t->vigia().interval(), 1000);
    EXPECT_TRUE(srv().vinculacion_abierta());
    // The picture is libqrencode's modules, 6 px each, with a quiet zone of 2.
    const QImage esperado = codigo_qr::imagen_qr(t->texto_del_qr()).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(t->qr()->pixmap().toImage().convertToFormat(QImage::Format_RGB32), esperado);
    pruebas::guardar_captura(*t, "tablets_qr.png");

    // The tablet sends a name of its own, but the device takes the name of the owner chosen on the
    // screen, as the message below shows.
    ASSERT_EQ(vincular_desde_tablet(*t, "ignorado"), 200);
    // The screen learns of the pairing from its watch, which ticks once a second, so the wait
    // keeps the event loop running and allows about four ticks.
    QTRY_VERIFY_WITH_TIMEOUT(!t->qr_a_la_vista(), 4000);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "Tablet vinculada");
    EXPECT_EQ(cajas.cajas()[0].mensaje, "Quedó vinculada «Ana».\n\nYa puede tomar pedidos.");
    EXPECT_FALSE(t->vigia().isActive());
    EXPECT_TRUE(t->boton_vincular()->isEnabled());
    ASSERT_EQ(t->modelo()->rowCount(), 1);
    EXPECT_EQ(t->modelo()->data(t->modelo()->index(0, 2)).toString(), "—");
    EXPECT_EQ(db().listar_dispositivos()[0].entero("mesero_id"), ana);
}

// Cancelling must leave no key that a tablet could use. This is asked over the network, through
// /quien, so it checks what a tablet would see and not just what the screen shows.
TEST_F(PantallaTablets, CancelarElDuenoNoDejaUnCodigoVivo)
{
    srv().encender();
    auto t = pantalla();
    al_abrirse<DialogoElegirDueno>([](DialogoElegirDueno& d) {
        EXPECT_EQ(boton_con_texto(d, "Cocina y Bar (una sola pantalla)") != nullptr, true);
        QTest::mouseClick(boton_con_texto(d, "Cancelar"), Qt::LeftButton);
    });
    QTest::mouseClick(t->boton_vincular(), Qt::LeftButton);
    EXPECT_FALSE(t->qr_a_la_vista());
    const std::string r = enviar_crudo(srv().puerto(), peticion_get("/quien"));
    EXPECT_NE(r.find("\"vinculacion_abierta\":false"), std::string::npos) << r;
}

TEST_F(PantallaTablets, SinMeserosNiEstacionesElCodigoSaleDeUna)
{
    sin_estaciones();
    srv().encender();
    auto t = pantalla();
    // No al_abrirse is scheduled, since no dialog is expected: there is nobody to choose from.
    QTest::mouseClick(t->boton_vincular(), Qt::LeftButton);
    ASSERT_TRUE(t->qr_a_la_vista());
    // While a code shows the button cannot start a second one.
    QTest::mouseClick(t->boton_vincular(), Qt::LeftButton);
    EXPECT_TRUE(t->qr_a_la_vista());
    ASSERT_EQ(vincular_desde_tablet(*t), 200);
    QTRY_VERIFY_WITH_TIMEOUT(!t->qr_a_la_vista(), 4000);
    // With no owner and an empty name in the request, the device gets this default.
    EXPECT_EQ(db().listar_dispositivos()[0].texto("nombre"), "Tablet");
}

TEST_F(PantallaTablets, ApagarConTabletsPreguntaYCierraElCodigo)
{
    sin_estaciones();
    srv().encender();
    auto t = pantalla();
    QTest::mouseClick(t->boton_vincular(), Qt::LeftButton);
    ASSERT_EQ(vincular_desde_tablet(*t), 200);
    QTRY_VERIFY_WITH_TIMEOUT(!t->qr_a_la_vista(), 4000);
    // A second code is opened with one tablet already paired, so switching off has both a reason
    // to ask and a pairing window to close.
    QTest::mouseClick(t->boton_vincular(), Qt::LeftButton);
    ASSERT_TRUE(srv().vinculacion_abierta());

    // The answer is set before the click because the box is answered while the click is still
    // being handled. Saying no must leave both the service and the visible code untouched.
    cajas.responder(QMessageBox::No);
    QTest::mouseClick(t->boton_servicio(), Qt::LeftButton);
    EXPECT_TRUE(srv().encendido());
    EXPECT_EQ(
        cajas.cajas().back().mensaje,
        "Hay 1 tablet(s) vinculada(s).\n\nAl apagar dejan de poder mandar pedidos hasta que se vuelva a "
        "encender. ¿Apagarlo?");
    EXPECT_TRUE(t->qr_a_la_vista());
    cajas.responder(QMessageBox::Yes);
    QTest::mouseClick(t->boton_servicio(), Qt::LeftButton);
    EXPECT_FALSE(srv().encendido());
    EXPECT_FALSE(t->qr_a_la_vista());
    EXPECT_FALSE(srv().vinculacion_abierta());
    EXPECT_FALSE(t->boton_vincular()->isEnabled());
}

TEST_F(PantallaTablets, ElServicioApagadoPorOtroLadoEscondeElCodigoEnLaVigia)
{
    sin_estaciones();
    srv().encender();
    auto t = pantalla();
    QTest::mouseClick(t->boton_vincular(), Qt::LeftButton);
    // Switched off on the server itself, behind the screen's back, so only the next tick of the
    // watch can find out and hide the code.
    srv().apagar();
    QTRY_VERIFY_WITH_TIMEOUT(!t->qr_a_la_vista(), 4000);
    EXPECT_EQ(t->estado()->text(), "⚪  Servicio apagado");
    // The code vanished because the service stopped and not because a tablet was paired, so
    // nothing is announced.
    EXPECT_TRUE(cajas.cajas().empty());
}

TEST_F(PantallaTablets, DestruirLaPantallaCierraLaVentanaDeVinculacion)
{
    sin_estaciones();
    srv().encender();
    {
        // Leaving this block destroys the screen while its code is still showing; the pairing
        // window must close with it, or the key would outlive the only place that displays it.
        auto t = pantalla();
        QTest::mouseClick(t->boton_vincular(), Qt::LeftButton);
        ASSERT_TRUE(srv().vinculacion_abierta());
    }
    EXPECT_FALSE(srv().vinculacion_abierta());
    // A user change rebuilds the screen; the service stays on.
    EXPECT_TRUE(srv().encendido());
}

TEST_F(PantallaTablets, DesvincularSinElegirYElegida)
{
    db().agregar_dispositivo("Terraza", "token-1");
    auto t = pantalla();
    // Nothing chosen: the button is off and a click on it does nothing.
    EXPECT_FALSE(t->boton_desvincular()->isEnabled());
    QTest::mouseClick(t->boton_desvincular(), Qt::LeftButton);
    EXPECT_TRUE(cajas.cajas().empty());
    EXPECT_EQ(db().listar_dispositivos().size(), 1u);

    // Unlinking acts on the selected row, so selecting one is what enables the button.
    t->tabla()->selectRow(0);
    EXPECT_TRUE(t->boton_desvincular()->isEnabled());
    cajas.responder(QMessageBox::Yes);
    QTest::mouseClick(t->boton_desvincular(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(
        cajas.cajas()[0].mensaje,
        "¿Desvincular «Terraza»?\n\nDeja de poder mandar pedidos de inmediato. Es lo que se hace cuando una "
        "tablet se pierde. Para volver a usarla hay que vincularla otra vez.");
    EXPECT_TRUE(db().listar_dispositivos().empty());
    EXPECT_EQ(t->modelo()->rowCount(), 0);
    // Unlinking also leaves one entry in the audit table.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM auditoria WHERE accion = 'DESVINCULAR_DISPOSITIVO'"), "1");
    // The last tablet gone, neither button has anything to act on.
    EXPECT_FALSE(t->boton_desvincular()->isEnabled());
    EXPECT_FALSE(t->boton_mensaje()->isEnabled());
}

TEST_F(PantallaTablets, SinTabletsNoHayAQuienMandar)
{
    auto t = pantalla();
    EXPECT_FALSE(t->boton_mensaje()->isEnabled());
    EXPECT_FALSE(t->boton_desvincular()->isEnabled());
    QTest::mouseClick(t->boton_mensaje(), Qt::LeftButton);
    EXPECT_TRUE(cajas.cajas().empty());
    // A tablet paired while the screen is open counts at the next refresh.
    db().agregar_dispositivo("Terraza", "token-1");
    // The device was added directly to the database, so the buttons know nothing of it until this
    // call. Messaging needs only some tablet to exist; unlinking needs a chosen row as well.
    t->refrescar();
    EXPECT_TRUE(t->boton_mensaje()->isEnabled());
    EXPECT_FALSE(t->boton_desvincular()->isEnabled());
}

TEST_F(PantallaTablets, ElMensajeSeRechazaConservaElTextoYLuegoSeManda)
{
    const std::int64_t terraza = db().agregar_dispositivo("Terraza", "token-1");
    db().agregar_dispositivo("Barra", "token-2");
    auto t = pantalla();
    t->show();
    pruebas::guardar_captura(*t, "tablets_con_dispositivos.png");
    // Capturing by reference works because the click that opens the dialog, further down, does not
    // return until this has run and closed it.
    al_abrirse<DialogoMensajeTablet>([&](DialogoMensajeTablet& d) {
        EXPECT_EQ(d.destino()->currentText(), "— Todas las tablets —");
        EXPECT_TRUE(d.recarga().isActive());
        EXPECT_EQ(d.focusWidget(), d.texto());
        QTest::mouseClick(d.boton_mandar(), Qt::LeftButton);
        ASSERT_EQ(cajas.cajas().size(), 1u);
        EXPECT_EQ(cajas.cajas()[0].titulo, "No se pudo mandar");
        EXPECT_EQ(cajas.cajas()[0].mensaje, "El mensaje no puede ir vacío.");

        QTest::keyClicks(d.texto(), "Ven tantito");
        // A ready-made phrase replaces what was typed; it is not added to it.
        QTest::mouseClick(boton_con_texto(d, "La mesa pide la cuenta"), Qt::LeftButton);
        EXPECT_EQ(d.texto()->toPlainText(), "La mesa pide la cuenta");
        QTest::mouseClick(d.boton_mandar(), Qt::LeftButton);
        EXPECT_TRUE(d.enviado);
        // The text is cleared only after a successful send. The rejected one further down stays,
        // so it can be sent to someone else.
        EXPECT_TRUE(d.texto()->toPlainText().isEmpty());
        EXPECT_EQ(d.ayuda()->text(),
                  "Mandado. Le llega en unos segundos, con sonido; abajo se ve cuándo llegue y "
                  "cuándo lo cierre.");
        EXPECT_EQ(d.mensajes()->data(d.mensajes()->index(0, 1)).toString(), "Todas");

        // Another tablet unlinked meanwhile: the store's sentence, the text kept.
        d.destino()->setCurrentIndex(d.destino()->findText("Terraza"));
        // Unlinked in the database while the open dialog still offers it, so the refusal has to
        // come from the store when sending.
        db().desvincular_dispositivo(terraza, std::string("admin"));
        QTest::keyClicks(d.texto(), "Hola");
        QTest::mouseClick(d.boton_mandar(), Qt::LeftButton);
        EXPECT_EQ(cajas.cajas().back().mensaje, "Esa tablet ya no está vinculada.");
        EXPECT_EQ(d.texto()->toPlainText(), "Hola");
        // Ends the dialog's loop and lets the click that opened it return.
        d.reject();
    });
    QTest::mouseClick(t->boton_mensaje(), Qt::LeftButton);
    EXPECT_EQ(valor("SELECT texto FROM mensajes_tablet"), "La mesa pide la cuenta");
}

TEST_F(PantallaTablets, LosTresEstadosDeUnMensaje)
{
    // The clock is fixed so that the creation time of the messages, 13:05, can be compared
    // exactly.
    reloj().poner(QDateTime(QDate(2026, 3, 14), QTime(13, 5)));
    const std::int64_t terraza = db().agregar_dispositivo("Terraza", "token-1");
    db().enviar_mensaje_tablet("Pasa a la caja", terraza, std::string("admin"));
    db().enviar_mensaje_tablet("Hay que apurar la mesa", std::nullopt, std::string("admin"));
    db().enviar_mensaje_tablet("Se acabó — ya no lo ofrezcas", terraza, std::string("admin"));
    // Delivery and reading are written straight into the table. The third message gets neither,
    // which leaves one message in each state.
    db().conn().exec(
        "UPDATE mensajes_tablet SET entregado_en = '2026-03-14 13:07:00', leido_en = '2026-03-14 13:09:00' "
        "WHERE texto = 'Pasa a la caja'");
    db().conn().exec("UPDATE mensajes_tablet SET entregado_en = '2026-03-14 13:08:00' WHERE texto = 'Hay que "
                     "apurar la mesa'");
    DialogoMensajeTablet d(db(), db().listar_dispositivos(), terraza);
    EXPECT_EQ(d.destino()->currentText(), "Terraza");
    d.show();
    const auto* m = d.mensajes();
    // The newest message comes first: row 0 is the last one sent and row 2 the first.
    ASSERT_EQ(m->rowCount(), 3);
    const auto celda = [&](int fila, int col, int rol = Qt::DisplayRole) {
        return m->data(m->index(fila, col), rol);
    };
    EXPECT_EQ(celda(0, 0).toString(), "03-14 13:05");
    EXPECT_EQ(celda(0, 3).toString(), "Sin entregar");
    EXPECT_EQ(celda(1, 1).toString(), "Todas");
    EXPECT_EQ(celda(1, 3).toString(), "En su tablet — 13:08");
    EXPECT_EQ(celda(2, 1).toString(), "Terraza");
    // A message that was read also has a delivery time, 13:07 here, but reading takes precedence
    // and its own time, 13:09, is shown.
    EXPECT_EQ(celda(2, 3).toString(), "Lo vio — 13:09");
    EXPECT_EQ(celda(0, 3, Qt::ForegroundRole).value<QBrush>().color(), QColor("#888888"));
    EXPECT_EQ(celda(1, 3, Qt::ForegroundRole).value<QBrush>().color(), QColor("#b26a00"));
    EXPECT_EQ(celda(2, 3, Qt::ForegroundRole).value<QBrush>().color(), QColor("#2e7d32"));
    pruebas::guardar_captura(d, "tablets_mensajes.png");
    d.close();
    // The periodic reload must stop on closing, or a hidden dialog would go on querying the
    // database.
    EXPECT_FALSE(d.recarga().isActive());
}

TEST_F(PantallaTablets, RegistradaAnteLaVentanaConSuServicio)
{
    const auto* fabrica = pantallas_qt::fabrica_de("tablets");
    ASSERT_NE(fabrica, nullptr);
    pantallas_qt::Contexto contexto{db(), {}, false, true, {}, {}, {}, {}};
    std::unique_ptr<Pantalla> p((*fabrica)(contexto));
    EXPECT_NE(dynamic_cast<TabTablets*>(p.get()), nullptr);
    auto* servicio = pantallas_qt::complementos().servicio_de_tablets();
    // Both ways of reaching the service must give the same object, or the window could stop one
    // server while the screen runs another.
    ASSERT_EQ(servicio, tablets_qt::servicio_de_tablets());
    // Left off: start-up opens no port; closing stops what there is.
    EXPECT_EQ(servicio->arrancar_si_quedo_encendido(db()), std::nullopt);
    EXPECT_FALSE(tablets_comun::servidor_compartido(db()).encendido());
    servicio->apagar();
    // The screen goes first, then the shared server is dropped, so no later test inherits a server
    // tied to this test's database.
    p.reset();
    tablets_comun::olvidar_servidor_compartido();
}

TEST(DialogoDueno, ElBotonDeTodasLasEstaciones)
{
    const auto area = [](std::int64_t id, const char* nombre) {
        FilaArea a;
        a.id = id;
        a.nombre = nombre;
        return a;
    };
    // With a single station, a button for all of them would only repeat its own, so it is not
    // offered.
    DialogoElegirDueno una({}, {area(1, "Cocina")});
    for (auto* b : una.findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->text().endsWith("(una sola pantalla)"));
    }
    DialogoElegirDueno tres({}, {area(1, "Cocina"), area(2, "Bar"), area(3, "Postres")});
    // The names are joined with commas and a final y; with two stations only the y is used, as in
    // Cocina y Bar.
    auto* todas = boton_con_texto(tres, "Cocina, Bar y Postres (una sola pantalla)");
    ASSERT_NE(todas, nullptr);
    EXPECT_GE(todas->minimumHeight(), 42);
    QTest::mouseClick(todas, Qt::LeftButton);
    ASSERT_TRUE(tres.resultado.has_value());
    // The choice is returned as one area with a special identifier, not as the list of the three
    // stations.
    EXPECT_EQ(*tres.resultado, (DialogoElegirDueno::Dueno{"area", AREA_TODAS}));
}

} // namespace
} // namespace velmora
