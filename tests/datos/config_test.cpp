/*
 * Exercises the settings stored as key and value rows, writing through set_config or plain SQL and
 * reading back through get_config and config_texto. The cases separate a missing row from a stored
 * NULL, and check that text and key case survive.
 */
#include "comun/datos_test.h"

#include <thread>

using namespace velmora;
using velmora::pruebas::DatosTest;

namespace {
class Config : public DatosTest
{
};
} // namespace

TEST_F(Config, SinFilaDaElDefault)
{
    EXPECT_EQ(db().get_config("no_existe"), "");
    EXPECT_EQ(db().get_config("no_existe", "Mi Restaurante"), "Mi Restaurante");
}

TEST_F(Config, UnValorNuloDaNuloNoElDefault)
{
    db().conn().exec("INSERT INTO config (clave, valor) VALUES ('nula', NULL)");
    // A default replaces a missing row only; here the row exists, so its NULL comes back as
    // nullopt. config_texto falls back to the default for NULL as well.
    EXPECT_EQ(db().get_config("nula", "x"), std::nullopt);
    EXPECT_EQ(db().config_texto("nula", "x"), "x");
}

TEST_F(Config, GuardarDosVecesDejaUnaFilaConElSegundoValor)
{
    db().set_config("nombre_farmacia", "La Tolvera");
    db().set_config("nombre_farmacia", "El Portal");
    EXPECT_EQ(contar("config"), 1);
    EXPECT_EQ(db().get_config("nombre_farmacia"), "El Portal");
    std::optional<std::string> visto;
    std::thread t([&] {
        visto = db().get_config("nombre_farmacia");
        db().cerrar_conexion_del_hilo();
    });
    t.join();
    EXPECT_EQ(visto, "El Portal");
}

TEST_F(Config, LaClaveDistingueMayusculasYElTextoViajaEntero)
{
    const std::string json = R"({"fuente_familia": "Courier New", "nota": "ñandú ☕ 'comillas' \"dobles\""})";
    db().set_config("ticket_config", json);
    EXPECT_EQ(db().get_config("ticket_config"), json);
    EXPECT_EQ(db().get_config("TICKET_CONFIG", "-"), "-");
}
