// The release-catalogue query against a real HTTPS server on 127.0.0.1, and the version order.
#include "comun/nombre_de_caso.h"
#include "escritorio/version.h"

#include "comun/servidor_https_prueba.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace velmora {
namespace {

using pruebas::ServidorHttpsPrueba;
using version::detalle::AjustesDeConsulta;

// The wanted entry comes last, after a bare string and another system with a higher version. A
// reader that took the first entry, or gave up at one that is not an object, would fail. The
// "extra" field checks that unknown keys do no harm.
constexpr const char* CATALOGO = R"({"sistemas": [
  "no soy un objeto",
  {"id": "otro", "descargaVersion": "9.9.9"},
  {"id": "restaurante", "descargaVersion": "2.3.0", "descargaUrl": "https://tolvera.mx/d/r.exe",
   "descargaTamanoMB": 45.5, "extra": true}]})";

// Adds the test server's own authority to the query, without which its certificate would not
// verify and each request would end as a connection failure. Callers start the server first.
version::Resultado pedir(ServidorHttpsPrueba& s, const std::string& ruta,
                         long espera = version::ESPERA_MAXIMA)
{
    AjustesDeConsulta a;
    a.ca_adicional = s.ca_pem();
    a.espera = espera;
    return version::detalle::consultar(s.url(ruta), version::ID_SISTEMA, a);
}

// Registers a fixed reply for one path; the tests call it before iniciar().
void servir(ServidorHttpsPrueba& s, const std::string& ruta, std::string cuerpo, int estado = 200)
{
    // The body and status are captured by value because the handler runs after servir has
    // returned.
    s.servidor().Get(ruta, [cuerpo, estado](const httplib::Request&, httplib::Response& r) {
        r.status = estado;
        r.set_content(cuerpo, "application/json");
    });
}

TEST(ConsultaDeVersion, LeeLaEntradaDelSistemaYMandaElAgente)
{
    ServidorHttpsPrueba s;
    std::string agente;
    s.servidor().Get("/assets/data/sistemas.json", [&](const httplib::Request& q, httplib::Response& r) {
        // The handler stores the header before it replies, so the value is there once pedir has
        // come back with a body.
        agente = q.get_header_value("User-Agent");
        r.set_content(CATALOGO, "application/json");
    });
    s.iniciar();
    const auto [ok, d] = pedir(s, "/assets/data/sistemas.json");
    ASSERT_TRUE(ok) << d.error;
    EXPECT_EQ(d.version, "2.3.0");
    EXPECT_EQ(d.url, "https://tolvera.mx/d/r.exe");
    // Has to be an ASSERT: the next line dereferences the optional.
    ASSERT_TRUE(d.peso_mb);
    // The catalogue holds the number 45.5, but the result carries it as text.
    EXPECT_EQ(*d.peso_mb, "45.5");
    EXPECT_EQ(agente, "Tolvera");
}

struct CasoCatalogo
{
    const char* cuerpo;
    int estado;
    const char* error; // "" = success
};

class RespuestasDelSitio : public ::testing::TestWithParam<CasoCatalogo>
{
};

TEST_P(RespuestasDelSitio, CadaFallaTieneSuFrase)
{
    const auto& caso = GetParam();
    ServidorHttpsPrueba s;
    servir(s, "/c.json", caso.cuerpo, caso.estado);
    s.iniciar();
    const auto [ok, d] = pedir(s, "/c.json");
    // The error column drives both checks: an empty one means the query must succeed and leave no
    // error text.
    EXPECT_EQ(ok, std::string(caso.error).empty());
    EXPECT_EQ(d.error, caso.error);
}

// The rows follow the stages of the query. Text that does not parse, or that holds bytes that are
// not UTF-8, is not understood; valid JSON without a "sistemas" list has the wrong format; a list
// without the id is not published. The 404 and 500 rows send "{}", which would be a format error
// at 200, so the status decides before the body does. An entry with nothing but its id still
// succeeds.
INSTANTIATE_TEST_SUITE_P(
    Catalogo, RespuestasDelSitio,
    ::testing::Values(CasoCatalogo{"no es json", 200, version::ERROR_NO_SE_ENTIENDE},
                      CasoCatalogo{
                          "{\"sistemas\": [{\"id\": \"restaurante\", \"descargaVersion\": \"\xff\xfe\"}]}",
                          200, version::ERROR_NO_SE_ENTIENDE},
                      CasoCatalogo{"[1, 2]", 200, version::ERROR_FORMATO},
                      CasoCatalogo{"{\"sistemas\": {}}", 200, version::ERROR_FORMATO},
                      CasoCatalogo{"{\"otros\": []}", 200, version::ERROR_FORMATO},
                      CasoCatalogo{"{\"sistemas\": [{\"id\": \"otro\"}]}", 200, version::ERROR_NO_PUBLICADO},
                      CasoCatalogo{"{}", 404, version::ERROR_SIN_CONEXION},
                      CasoCatalogo{"{}", 500, version::ERROR_SIN_CONEXION},
                      CasoCatalogo{"{\"sistemas\": [{\"id\": \"restaurante\"}]}", 200, ""}),
    pruebas::NombrePor<&CasoCatalogo::cuerpo>{});

TEST(ConsultaDeVersion, EntradaSinVersionNiUrlUsaLaPaginaDeDescargas)
{
    // No address, a plain http one and an empty one must all fall back to the downloads page. Each
    // piece brings its own trailing comma, so the JSON stays valid when the piece is empty.
    for (const char* url : {"", "\"descargaUrl\": \"http://tolvera.mx/r.exe\",", "\"descargaUrl\": \"\","}) {
        const auto [ok, d] =
            version::detalle::leer_catalogo(std::string("{\"sistemas\": [{") + url +
                                                "\"id\": \"restaurante\", \"descargaTamanoMB\": \"12\"}]}",
                                            "restaurante");
        ASSERT_TRUE(ok);
        EXPECT_EQ(d.version, "");
        EXPECT_EQ(d.url, version::PAGINA_DESCARGAS) << url;
        // Here the size is already a string in the catalogue and comes back unchanged, unlike the
        // numeric 45.5 above.
        EXPECT_EQ(d.peso_mb.value_or(""), "12");
    }
}

TEST(ConsultaDeVersion, CertificadoAutofirmadoNoSeAcepta)
{
    ServidorHttpsPrueba s(ServidorHttpsPrueba::Certificado::autofirmado);
    servir(s, "/c.json", CATALOGO);
    s.iniciar();
    // This second server is never started; it only lends its authority's certificate.
    ServidorHttpsPrueba otra_ca; // trusting some other authority does not help
    AjustesDeConsulta a;
    a.ca_adicional = otra_ca.ca_pem();
    const auto [ok, d] = version::detalle::consultar(s.url("/c.json"), "restaurante", a);
    EXPECT_FALSE(ok);
    EXPECT_EQ(d.error, version::ERROR_SIN_CONEXION);
}

TEST(ConsultaDeVersion, SinServidorNoHayConexion)
{
    int puerto = 0;
    {
        // The inner scope destroys the server before the query runs, which leaves a port number
        // that was in use a moment ago.
        ServidorHttpsPrueba s;
        s.iniciar();
        puerto = s.puerto();
    }
    const auto [ok, d] = version::detalle::consultar(
        "https://127.0.0.1:" + std::to_string(puerto) + "/c.json", "restaurante", {});
    EXPECT_FALSE(ok);
    EXPECT_EQ(d.error, version::ERROR_SIN_CONEXION);
    // The public entry point must give the same sentence, here for a plain http address.
    EXPECT_EQ(version::consultar_ultima_version("http://127.0.0.1:1/c.json").second.error,
              version::ERROR_SIN_CONEXION);
}

TEST(ConsultaDeVersion, RedireccionesSoloAHttps)
{
    ServidorHttpsPrueba s;
    s.servidor().Get("/a-http", [](const httplib::Request&, httplib::Response& r) {
        r.set_redirect("http://127.0.0.1:9/c.json");
    });
    s.servidor().Get("/a-https", [&s](const httplib::Request&, httplib::Response& r) {
        // The address is built when the request arrives, not when the route is registered, because
        // by then the server has started.
        r.set_redirect(s.url("/c.json"));
    });
    // Redirects to itself, so following it never reaches a body and only the hop limit ends the
    // query.
    s.servidor().Get("/vuelta",
                     [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/vuelta"); });
    servir(s, "/c.json", CATALOGO);
    s.iniciar();
    EXPECT_EQ(pedir(s, "/a-http").second.error, version::ERROR_SIN_CONEXION);
    EXPECT_TRUE(pedir(s, "/a-https").first);
    const auto [ok, d] = pedir(s, "/vuelta"); // more than 5 hops: the failure's own message
    EXPECT_FALSE(ok);
    EXPECT_FALSE(d.error.empty());
    EXPECT_NE(d.error, version::ERROR_SIN_CONEXION);
}

TEST(ConsultaDeVersion, CuerpoDeDosMegasNoSeEntiende)
{
    ServidorHttpsPrueba s;
    // 2 * 1024 * 1024 = 2,097,152 spaces, sent with status 200. The connection works, so the error
    // must be about the content and not about the network.
    servir(s, "/c.json", std::string(2 * 1024 * 1024, ' '));
    s.iniciar();
    const auto [ok, d] = pedir(s, "/c.json");
    EXPECT_FALSE(ok);
    EXPECT_EQ(d.error, version::ERROR_NO_SE_ENTIENDE);
}

TEST(ConsultaDeVersion, CabezaQueNoLlegaEsFaltaDeConexionATiempo)
{
    ServidorHttpsPrueba s;
    // Atomic because the handler's thread reads it while the test's thread sets it.
    std::atomic<bool> soltar{false};
    s.servidor().Get("/c.json", [&](const httplib::Request&, httplib::Response& r) {
        // Holds the reply back for up to 200 * 50 ms = 10 s, longer than the client's wait, so the
        // client has to give up first. Setting soltar ends the loop at its next check, which keeps
        // the test from sitting out the rest.
        for (int i = 0; i < 200 && !soltar; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        r.set_content(CATALOGO, "application/json");
    });
    s.iniciar();
    const auto inicio = std::chrono::steady_clock::now();
    const auto [ok, d] = pedir(s, "/c.json"); // the production wait of 8 s
    const auto segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    soltar = true;
    EXPECT_FALSE(ok);
    EXPECT_EQ(d.error, version::ERROR_SIN_CONEXION);
    // Less than 9.5 s shows that the client did not wait for the 10 s reply; more than 7 s shows
    // that it used its wait and did not fail at once for some other reason.
    EXPECT_LT(segundos, 9.5);
    EXPECT_GT(segundos, 7.0);
}

struct CasoVersion
{
    const char* instalada;
    const char* publicada;
    bool nueva;
};

class OrdenDeVersiones : public ::testing::TestWithParam<CasoVersion>
{
};

TEST_P(OrdenDeVersiones, ComparaComoNumeros)
{
    const auto& c = GetParam();
    EXPECT_EQ(version::hay_version_nueva(c.instalada, c.publicada), c.nueva)
        << c.instalada << " vs " << c.publicada;
}

// Compared as text, "2.10.0" would sort before "2.9.9". A leading zero changes nothing, an extra
// piece makes a version newer and a missing one makes it older. An empty published version is
// never an update. The last row has more digits than 64 bits can hold and must still count as
// newer instead of wrapping round to a small number.
INSTANTIATE_TEST_SUITE_P(
    Versiones, OrdenDeVersiones,
    ::testing::Values(CasoVersion{"2.2.1", "2.2.1", false}, CasoVersion{"2.2.1", "2.2.2", true},
                      CasoVersion{"2.9.9", "2.10.0", true}, CasoVersion{"2.2.1", "2.2.01", false},
                      CasoVersion{"2.2.1", "2.2.1.1", true}, CasoVersion{"2.2.1", "", false},
                      CasoVersion{"2.2.1", "2.2", false}, CasoVersion{"2.2.1", "v3-beta", true},
                      CasoVersion{"2.2.1", "99999999999999999999999.0", true}),
    pruebas::NombrePor<&CasoVersion::publicada>{});

TEST(OrdenDeVersiones, NumerosDeCadaPieza)
{
    EXPECT_EQ(version::_numeros("2.10.0"), (std::vector<std::uint64_t>{2, 10, 0}));
    // Letters around the digits are ignored, and a piece without digits counts as 0.
    EXPECT_EQ(version::_numeros("v2.x.3b"), (std::vector<std::uint64_t>{2, 0, 3}));
    // Empty text gives a single 0 rather than an empty list, which is why an empty published
    // version ranks below 2.2.1.
    EXPECT_EQ(version::_numeros(""), (std::vector<std::uint64_t>{0}));
}

} // namespace
} // namespace velmora
