// The invoice dialog, the account settings and the reports page drawn as a user sees them; with
// VELMORA_CAPTURAS set to a folder the pictures are kept there to look at.
#include "comun/datos_test.h"

#include "datos/seguridad.h"
#include "qt_ui/caja/factura_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/oficina/reportes_qt.h"
#include "qt_ui/ventana/integraciones_qt.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

namespace velmora::pruebas {
namespace {

// Draws real dialogs and the reports tab over a test database, waits until each one is on screen
// and grabs it into an image. A test first puts the database in the state the picture should show,
// through vender and direct calls on db(), and then hands the widget to capturar. The widget is
// built after that state exists, so a new state gets a new dialog. Without a folder to write to,
// the tests still check that each grab gives a real image.
class Capturas : public DatosTest
{
  protected:
    // Shows the window, grabs it, keeps the picture when asked and checks it was painted.
    void capturar(QWidget& w, const char* nombre)
    {
        w.show();
        // A failed ASSERT leaves only this helper, not the test that called it, so the remaining
        // pictures are still tried.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(30);
        const QImage img = w.grab().toImage();
        ASSERT_FALSE(img.isNull());
        // The grabbed image is measured in device pixels, so on a scaled display it can be wider
        // than the widget; hence a lower bound and not an equality.
        EXPECT_GE(img.width(), w.minimumWidth());
        const QString carpeta = qEnvironmentVariable("VELMORA_CAPTURAS");
        if (!carpeta.isEmpty()) {
            img.save(QDir(carpeta).filePath(QString::fromLatin1(nombre)));
        }
        w.hide();
    }
    std::int64_t vender(const char* nombre, double precio, double costo, std::int64_t cantidad,
                        std::optional<std::int64_t> cliente_id = std::nullopt)
    {
        RenglonCarrito r;
        r.nombre = nombre;
        r.precio_unitario = precio;
        r.costo_unitario = costo;
        r.cantidad = cantidad;
        return db().registrar_venta({r}, "Efectivo", std::string("Comercial Ruiz"), 2000.0,
                                    std::string("ana"), 0, cliente_id);
    }
    messagebox::PresentadorGrabado cajas;
};

TEST_F(Capturas, FacturaFormularioYFacturada)
{
    const auto cli = db().agregar_cliente("Comercial Ruiz SA de CV", "5512345678", std::nullopt, std::nullopt,
                                          0, false, "", false, "CRU800101AB1", "G03", "601", "06600");
    // One line of 4 at 145 gives 580, the same total that the invoice records below carry.
    const auto v = vender("Pozole rojo", 145, 50, 4, cli);
    {
        DialogoGenerarFactura d(nullptr, db(), v);
        capturar(d, "factura_formulario.png");
    }
    db().registrar_cfdi(v, "sin_respuesta", "CRU800101AB1", "Comercial Ruiz SA de CV", 580, std::nullopt,
                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::string("sin respuesta"));
    {
        DialogoGenerarFactura d(nullptr, db(), v);
        // The dialog has not been shown yet, so isVisible would be false here; isVisibleTo asks
        // whether the notice would appear together with its dialog.
        EXPECT_TRUE(d.aviso_sin_respuesta()->isVisibleTo(&d));
        capturar(d, "factura_sin_respuesta.png");
    }
    // A second record for the same sale: the stamped invoice has to win over the unanswered
    // attempt stored before it.
    db().registrar_cfdi(v, "timbrada", "CRU800101AB1", "Comercial Ruiz SA de CV", 580,
                        std::string("6F1A2B3C-4D5E-6F70-8192-A3B4C5D6E7F8"), std::string("A"),
                        std::string("128"));
    DialogoGenerarFactura d(nullptr, db(), v);
    EXPECT_TRUE(d.ya_facturada());
    capturar(d, "factura_timbrada.png");
}

TEST_F(Capturas, LasTresCuentas)
{
    db().set_config("config_correo", R"({"host":"smtp.gmail.com","puerto":587,"usuario":"caja@tolvera.mx"})");
    DialogoCorreo correo(nullptr, db());
    capturar(correo, "correo.png");
    DialogoFacturacion facturacion(nullptr, db());
    capturar(facturacion, "facturacion.png");
    DialogoTerminal terminal(nullptr, db());
    capturar(terminal, "terminal_mercadopago.png");
    terminal.lista_proveedor()->setCurrentIndex(1);
    capturar(terminal, "terminal_stripe.png");
}

TEST_F(Capturas, ReportesConUnTurnoCorto)
{
    // The clock is set by hand so that the first shift lasts exactly one hour, 8:00 to 9:00, and
    // closes at 480 against an opening 500.
    reloj().poner(QDateTime(QDate(2026, 3, 14), QTime(8, 0)));
    const auto t = db().abrir_turno(std::string("beto"), 500.0);
    reloj().poner(QDateTime(QDate(2026, 3, 14), QTime(9, 0)));
    db().cerrar_turno(t, 480.0);
    reloj().poner(QDateTime(QDate(2026, 3, 14), QTime(13, 30)));
    db().abrir_turno(std::string("ana"), 500.0);
    // The three sales add up to 580 + 210 + 264 = 1054, with a cost of 200 + 48 + 108 = 356.
    vender("Pozole rojo", 145, 50, 4);
    vender("Agua de jamaica", 35, 8, 6);
    vender("Tacos al pastor", 22, 9, 12);
    // vender has no parameter for waiter or tip, so they are written straight into the table; id 1
    // is the first sale of this test's new database.
    db().conn().exec("UPDATE ventas SET mesero = 'Rosa', propina = 80 WHERE id = 1");
    TabReportes tab(db());
    tab.resize(1366, 768);
    tab.refrescar();
    capturar(tab, "reportes.png");
}

} // namespace
} // namespace velmora::pruebas
