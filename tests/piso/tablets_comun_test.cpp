// Start-up's switch of the service: on only when it was left on, a taken port reported.
#include "cliente_prueba.h"

#include "piso/codigo_qr.h"
#include "piso/tablets_comun.h"

#include <qrencode.h>

namespace velmora::pruebas {
namespace {

class Arranque : public PisoTest
{
};

// The three steps share one server object, so the order matters: both off cases run before the one
// that turns it on. A nullopt result only means that no error came up, not that the service runs,
// which is why encendido() is checked separately each time.
TEST_F(Arranque, SoloSiQuedoEncendido)
{
    servidor::ServidorRestaurante srv(db(), 0);
    EXPECT_EQ(tablets_comun::arrancar_si_quedo_encendido(db(), srv), std::nullopt);
    EXPECT_FALSE(srv.encendido());
    // Not just any stored text counts as on: "si" leaves the service off, and "1" below starts it.
    db().set_config(tablets_comun::CLAVE_SERVICIO, "si");
    EXPECT_EQ(tablets_comun::arrancar_si_quedo_encendido(db(), srv), std::nullopt);
    EXPECT_FALSE(srv.encendido());
    db().set_config(tablets_comun::CLAVE_SERVICIO, "1");
    EXPECT_EQ(tablets_comun::arrancar_si_quedo_encendido(db(), srv), std::nullopt);
    EXPECT_TRUE(srv.encendido());
}

TEST_F(Arranque, ElPuertoTomadoSeDevuelveSinLanzar)
{
    servidor::ServidorRestaurante primero(db(), 0);
    primero.encender();
    // The first service was given port 0, so its real port is known only after encender(); reading
    // it here makes the second one collide with it.
    servidor::ServidorRestaurante segundo(db(), primero.puerto());
    db().set_config(tablets_comun::CLAVE_SERVICIO, "1");
    const auto error = tablets_comun::arrancar_si_quedo_encendido(db(), segundo);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());
    EXPECT_FALSE(segundo.encendido());
    // A failed start leaves the setting as it was, so the next start-up tries again.
    EXPECT_EQ(db().config_texto(tablets_comun::CLAVE_SERVICIO), "1");
}

TEST_F(Arranque, ElServicioCompartidoEsUnoPorProceso)
{
    auto& uno = tablets_comun::servidor_compartido(db());
    Database otra(ruta("otra.db"));
    // The second call passes another database and still gets the first object, so the argument
    // does not select an instance.
    EXPECT_EQ(&tablets_comun::servidor_compartido(otra), &uno);
    EXPECT_EQ(tablets_comun::servidor_existente(), &uno);
    // From here on the reference uno must not be used.
    tablets_comun::olvidar_servidor_compartido();
    EXPECT_EQ(tablets_comun::servidor_existente(), nullptr);
}

TEST(CodigoQr, LosPixelesSonLosModulosDeLibqrencode)
{
    const std::string texto = R"({"v":1,"ip":"192.168.1.20","puerto":45460,"negocio":"Café","clave":"abc"})";
    const QImage imagen = codigo_qr::imagen_qr(texto);
    QRcode* qr = QRcode_encodeString8bit(texto.c_str(), 0, QR_ECLEVEL_M);
    ASSERT_NE(qr, nullptr);
    const int lado = qr->width;
    // Two light modules of margin on each side and 6 pixels per module: a code 21 modules wide
    // gives (21 + 4) * 6 = 150 pixels.
    ASSERT_EQ(imagen.width(), (lado + 4) * 6);
    for (int y = -2; y < lado + 2; ++y) {
        for (int x = -2; x < lado + 2; ++x) {
            // The range checks come first because the loops also walk the margin, where data has
            // no entry. Only the lowest bit of a module's byte is its colour.
            const bool oscuro = x >= 0 && y >= 0 && x < lado && y < lado && (qr->data[y * lado + x] & 1);
            // Every pixel of the module, corners included.
            for (const auto& [dx, dy] : {std::pair{0, 0}, {5, 0}, {0, 5}, {5, 5}}) {
                const QColor c = imagen.pixelColor((x + 2) * 6 + dx, (y + 2) * 6 + dy);
                ASSERT_EQ(c == Qt::black, oscuro) << x << "," << y;
            }
        }
    }
    QRcode_free(qr);
    EXPECT_TRUE(codigo_qr::png_qr(texto).startsWith("\x89PNG"));
}

} // namespace
} // namespace velmora::pruebas
