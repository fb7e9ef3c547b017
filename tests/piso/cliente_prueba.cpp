/*
 * Runs the service for one test and turns the raw bytes of its replies into fields the tests can
 * check. SetUp starts the service over the base fixture's store, and the request helpers build a
 * request, send it to the port and hand the bytes to the parser. Pairing goes the same way, with a
 * key taken from the service itself.
 */
#include "cliente_prueba.h"

namespace velmora::pruebas {

Contestacion leer_contestacion(const std::string& crudo)
{
    Contestacion c;
    c.crudo = crudo;
    // In "HTTP/1.1 200" the code fills positions 9 to 11, so at least 12 bytes are needed.
    // Otherwise estado stays 0.
    if (crudo.rfind("HTTP/1.", 0) == 0 && crudo.size() >= 12) {
        c.estado = std::stoi(crudo.substr(9, 3));
    }
    const auto fin = crudo.find("\r\n\r\n");
    if (fin != std::string::npos) {
        c.cabeceras = crudo.substr(0, fin);
        c.cuerpo = crudo.substr(fin + 4);
    }
    // Parsing without exceptions marks a bad or empty body as discarded.
    c.json = Json::parse(c.cuerpo, nullptr, false);
    return c;
}

void ServicioTest::SetUp()
{
    PisoTest::SetUp();
    m_srv = std::make_unique<servidor::ServidorRestaurante>(db(), 0);
    m_srv->encender();
}

void ServicioTest::TearDown()
{
    // The service was built on db(), so it goes before the base fixture takes the store down.
    m_srv.reset();
    PisoTest::TearDown();
}

Contestacion ServicioTest::get(const std::string& ruta, const std::string& token)
{
    return leer_contestacion(enviar_crudo(puerto(), peticion_get(ruta, token)));
}

Contestacion ServicioTest::post(const std::string& ruta, const Json& cuerpo, const std::string& token)
{
    return post_texto(ruta, cuerpo.dump(), token);
}

Contestacion ServicioTest::post_texto(const std::string& ruta, const std::string& cuerpo,
                                      const std::string& token)
{
    return leer_contestacion(enviar_crudo(puerto(), peticion_post(ruta, cuerpo, token)));
}

std::string ServicioTest::vincular(std::optional<std::int64_t> mesero_id, std::optional<std::int64_t> area_id,
                                   const std::string& nombre)
{
    const Json qr = Json::parse(srv().abrir_vinculacion(mesero_id, area_id));
    const auto r = post("/vincular", Json{{"clave", qr["clave"]}, {"nombre", nombre}});
    EXPECT_EQ(r.estado, 200) << r.crudo;
    return r.json.value("token", "");
}

} // namespace velmora::pruebas
