// Transport, authentication, pairing and lifecycle of the tablet service, over real sockets.
#include "cliente_prueba.h"

#include "datos/caja.h"

#include <gmock/gmock.h>

#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace velmora::pruebas {
namespace {

using ::testing::HasSubstr;

// The query string and any trailing slashes are ignored when matching the route, and "/quien/?x"
// has both at once. The body is compared as text, so key order, spacing and the lack of a token
// requirement are all part of the contract. The value stored under nombre_farmacia comes out as
// negocio, and vinculacion_abierta is false because no pairing window was opened.
TEST_F(ServicioTest, QuienSinTokenConConsultaYBarrasFinales)
{
    db().set_config("nombre_farmacia", "La Tolvera");
    for (const char* ruta : {"/quien", "/quien?v=1", "/quien///", "/quien/?x"}) {
        const auto r = get(ruta);
        ASSERT_EQ(r.estado, 200) << ruta;
        EXPECT_THAT(r.cabeceras, HasSubstr("application/json; charset=utf-8"));
        EXPECT_EQ(
            r.cuerpo,
            R"({"tipo":"restaurante_tolvera","version":1,"negocio":"La Tolvera","vinculacion_abierta":false})");
    }
}

TEST_F(ServicioTest, SinNombreDelNegocioEsRestaurante)
{
    EXPECT_EQ(get("/quien").json["negocio"], "Restaurante");
}

// /quien answers the name from memory: every change the desk stores shows on the next request.
TEST_F(ServicioTest, QuienSigueCadaCambioDelNombre)
{
    // The empty name in the middle falls back to "Restaurante" even though a real name was served
    // just before. "El Portal " differs from "El Portal" by one trailing blank and must come back
    // with it, so the name is neither trimmed nor judged unchanged. The last entry returns to a
    // value already used.
    for (const std::string nombre : {"La Tolvera", "", "El Portal", "El Portal ", "La Tolvera"}) {
        db().set_config("nombre_farmacia", nombre);
        EXPECT_EQ(get("/quien").json["negocio"], nombre.empty() ? "Restaurante" : nombre);
    }
}

// Four readers keep asking while the name is written 40 times. A reader that loaded the old name
// and put it back in memory after a write would make the next check fail, which the sequential
// test above cannot provoke.
TEST_F(ServicioTest, QuienNoSeQuedaConUnNombreViejoMientrasOtrosPreguntan)
{
    std::atomic<bool> fin{false};
    std::vector<std::thread> tablets;
    for (int i = 0; i < 4; ++i) {
        tablets.emplace_back([&] {
            while (!fin) {
                get("/quien");
            }
        });
    }
    std::string ultimo;
    for (int i = 0; i < 40; ++i) {
        ultimo = "Fonda " + std::to_string(i);
        db().set_config("nombre_farmacia", ultimo);
        // EXPECT rather than ASSERT: an early return here would destroy threads that are still
        // joinable, and std::thread ends the whole process in that case.
        EXPECT_EQ(get("/quien").json["negocio"], ultimo);
    }
    // Must come before the joins, since the readers loop until they see it.
    fin = true;
    for (auto& t : tablets) {
        t.join();
    }
    EXPECT_EQ(get("/quien").json["negocio"], ultimo);
}

struct CasoTransporte
{
    // Used as the suffix of the generated test name, so it has to be unique within the suite and
    // made of letters, digits and underscores.
    const char* nombre;
    std::string peticion; // "{token}" is replaced by a paired device's token
    int estado;           // 0: no reply at all
    const char* error;    // the JSON `error`, "" when the reply is not JSON
};

class Transporte : public ServicioTest, public ::testing::WithParamInterface<CasoTransporte>
{
};

// Builds a POST whose declared length is free text, so a case can lie about it or send something
// that is not a number. Each header passed in extra must bring its own "\r\n", because
// Content-Length is appended straight after it. The "{token}" mark is left in place for the test
// to fill in.
std::string con_largo(const std::string& ruta, const std::string& largo, const std::string& cuerpo,
                      const std::string& extra = "")
{
    return "POST " + ruta + " HTTP/1.0\r\nAuthorization: Bearer {token}\r\n" + extra +
           "Content-Length: " + largo + "\r\n\r\n" + cuerpo;
}

// The honest variant: the declared length is the real byte count, so whatever is refused is
// refused for its content and not for its framing.
std::string con_cuerpo(const std::string& ruta, const std::string& cuerpo)
{
    return con_largo(ruta, std::to_string(cuerpo.size()), cuerpo);
}

// Runs one row of the table: pairs a tablet, fills in its token, sends the bytes as they are and
// compares status and, where given, the JSON error.
TEST_P(Transporte, Respuesta)
{
    const auto& caso = GetParam();
    // A tablet is paired even for rows that send no token, so their 401 comes from the request
    // itself and not from an empty device table.
    const std::string token = vincular();
    std::string peticion = caso.peticion;
    // Replaces the first mark only, and 7 is the length of "{token}". Rows without the mark go out
    // unchanged.
    if (auto i = peticion.find("{token}"); i != std::string::npos) {
        peticion.replace(i, 7, token);
    }
    const auto r = leer_contestacion(enviar_crudo(puerto(), peticion));
    EXPECT_EQ(r.estado, caso.estado) << r.crudo;
    // Status 0 demands that nothing at all was sent back. For other rows an empty error skips the
    // JSON check, as with the 501 or the accepted token with blanks around it.
    if (caso.estado == 0) {
        EXPECT_TRUE(r.vacia()) << r.crudo;
    } else if (*caso.error) {
        EXPECT_EQ(r.json.value("error", ""), caso.error) << r.crudo;
    }
}

// A valid JSON object of exactly MAX_BYTES_PETICION bytes: the opening takes 6, the closing quote
// and brace take 2, and the letters fill the rest. One blank more keeps it valid JSON, so the row
// that adds it can only fail on size.
const std::string CUERPO_MAXIMO = [] {
    std::string s = R"({"x":")";
    s += std::string(servidor::MAX_BYTES_PETICION - s.size() - 2, 'a');
    return s + "\"}";
}();

// The rows pin the order of the checks. A bad length or body gives 400 even without a token, then
// a missing token gives 401, and only then does an unknown route give 404; that is why a body
// accepted at the size or nesting limit shows up as 404 on /nada. The text {"mesa_id": is 11
// bytes: declared as 11 it is broken JSON and gets 400, declared as 20 it is an unfinished body
// and gets no reply.
INSTANTIATE_TEST_SUITE_P(
    Servicio, Transporte,
    ::testing::Values(
        CasoTransporte{"get_sin_ruta_sin_token", peticion_get("/nada"), 401,
                       "Esta tablet no está vinculada."},
        CasoTransporte{"get_sin_ruta_con_token", peticion_get("/nada", "{token}"), 404,
                       "No existe esa dirección."},
        CasoTransporte{"bearer_en_minusculas",
                       "GET /meseros HTTP/1.0\r\nAuthorization: bearer {token}\r\n\r\n", 401,
                       "Esta tablet no está vinculada."},
        CasoTransporte{"token_vacio", "GET /meseros HTTP/1.0\r\nAuthorization: Bearer   \r\n\r\n", 401,
                       "Esta tablet no está vinculada."},
        CasoTransporte{"token_con_blancos",
                       "GET /meseros HTTP/1.0\r\nAuthorization: Bearer  {token} \r\n\r\n", 200, ""},
        CasoTransporte{"post_sin_ruta_cuerpo_vacio", "POST /nada HTTP/1.0\r\nContent-Length: 0\r\n\r\n", 400,
                       "No se entendió la petición."},
        CasoTransporte{"post_sin_largo", "POST /nada HTTP/1.0\r\n\r\n", 400, "No se entendió la petición."},
        CasoTransporte{"largo_abc", con_largo("/nada", "abc", "{}"), 400, "No se entendió la petición."},
        CasoTransporte{"largo_negativo", con_largo("/nada", "-5", "{}"), 400, "No se entendió la petición."},
        CasoTransporte{"largo_con_signo", con_largo("/nada", "+2", "{}"), 400, "No se entendió la petición."},
        CasoTransporte{"dos_largos", con_largo("/nada", "2", "{}", "Content-Length: 2\r\n"), 400,
                       "No se entendió la petición."},
        CasoTransporte{"por_trozos", con_largo("/nada", "2", "{}", "Transfer-Encoding: chunked\r\n"), 400,
                       "No se entendió la petición."},
        CasoTransporte{"cuerpo_maximo_se_lee",
                       con_largo("/nada", std::to_string(servidor::MAX_BYTES_PETICION), CUERPO_MAXIMO), 404,
                       "No existe esa dirección."},
        CasoTransporte{
            "un_byte_de_mas",
            con_largo("/nada", std::to_string(servidor::MAX_BYTES_PETICION + 1), CUERPO_MAXIMO + " "), 400,
            "No se entendió la petición."},
        CasoTransporte{"json_null", con_cuerpo("/comandas", "null"), 400, "No se entendió la petición."},
        CasoTransporte{"no_es_json", con_cuerpo("/comandas", "{a}"), 400, "No se entendió la petición."},
        CasoTransporte{"marca_de_orden", con_cuerpo("/comandas", "\xEF\xBB\xBF{}"), 400,
                       "No se entendió la petición."},
        CasoTransporte{"utf8_roto", con_cuerpo("/comandas", "{\"a\":\"\xC3\"}"), 400,
                       "No se entendió la petición."},
        CasoTransporte{"lista_en_vez_de_objeto", con_cuerpo("/comandas", "[1]"), 0, ""},
        CasoTransporte{"falta_el_id", con_cuerpo("/comandas", "{}"), 0, ""},
        CasoTransporte{"id_booleano", con_cuerpo("/comandas", R"({"mesa_id":true})"), 0, ""},
        CasoTransporte{"id_en_texto_que_no_es_numero", con_cuerpo("/comandas", R"({"mesa_id":"uno"})"), 400,
                       "El valor de «mesa_id» debe ser un número entero."},
        CasoTransporte{"id_de_mas_de_64_bits", con_cuerpo("/comandas", R"({"mesa_id":99999999999999999999})"),
                       400, "El valor de «mesa_id» debe ser un número entero."},
        CasoTransporte{"json_cortado", con_cuerpo("/comandas", R"({"mesa_id":)"), 400,
                       "No se entendió la petición."},
        CasoTransporte{"cuerpo_mas_corto_que_su_largo", con_largo("/comandas", "20", R"({"mesa_id":)"), 0,
                       ""},
        CasoTransporte{"anidado_hasta_64", con_cuerpo("/nada", std::string(64, '[') + std::string(64, ']')),
                       404, "No existe esa dirección."},
        CasoTransporte{"anidado_de_mas", con_cuerpo("/nada", std::string(65, '[') + std::string(65, ']')),
                       400, "No se entendió la petición."},
        CasoTransporte{"metodo_ajeno", "PUT /quien HTTP/1.0\r\n\r\n", 501, ""},
        CasoTransporte{"linea_ilegible", "ESTO NO ES HTTP\r\n\r\n", 400, ""}),
    [](const auto& prueba) { return std::string(prueba.param.nombre); });

TEST_F(ServicioTest, CadaPeticionAutenticadaSellaLaUltimaConexion)
{
    const std::string token = vincular();
    // Clears whatever pairing may have stamped, so a later value can only come from the requests
    // below. A NULL reads back as "" through valor.
    db().conn().exec("UPDATE dispositivos SET ultima_conexion = NULL");
    // Refused for its body: it never reaches authentication.
    const std::string basura =
        "POST /nada HTTP/1.0\r\nAuthorization: Bearer " + token + "\r\nContent-Length: abc\r\n\r\n";
    EXPECT_EQ(leer_contestacion(enviar_crudo(puerto(), basura)).estado, 400);
    EXPECT_EQ(valor("SELECT ultima_conexion FROM dispositivos"), "");
    // An unknown route is enough to stamp the device: what counts is that the token was accepted,
    // not that the request succeeded.
    EXPECT_EQ(get("/nada", token).estado, 404);
    EXPECT_EQ(valor("SELECT ultima_conexion FROM dispositivos"), reloj::ahora_texto());
}

// Follows one key from opening to reuse. The queries have no WHERE because the single pairing
// leaves a single row.
TEST_F(ServicioTest, ElTokenSeGuardaSoloComoDigestoYLaClaveSeQuema)
{
    const Json qr = Json::parse(srv().abrir_vinculacion());
    EXPECT_TRUE(get("/quien").json["vinculacion_abierta"].get<bool>());
    // The blanks around the name are trimmed before it is stored, giving "Terraza".
    const auto r = post("/vincular", Json{{"clave", qr["clave"]}, {"nombre", "  Terraza "}});
    ASSERT_EQ(r.estado, 200);
    const std::string token = r.json["token"];
    EXPECT_EQ(token.size(), 43u);
    // The column holds the digest, so the reply to /vincular is where the test has to take the
    // usable token from.
    EXPECT_EQ(valor("SELECT token FROM dispositivos"), digesto_de_token(token));
    EXPECT_EQ(valor("SELECT nombre FROM dispositivos"), "Terraza");
    EXPECT_EQ(valor("SELECT vinculado_en FROM dispositivos"), reloj::ahora_texto());
    // A successful pairing closes the window by itself; nobody called cerrar_vinculacion.
    EXPECT_FALSE(get("/quien").json["vinculacion_abierta"].get<bool>());
    // Burnt: the same key never pairs again.
    const auto otra = post("/vincular", Json{{"clave", qr["clave"]}});
    EXPECT_EQ(otra.estado, 403);
    EXPECT_EQ(otra.json["error"], "El código ya no sirve. Pide uno nuevo en la caja.");
    // The refused second attempt must not disturb the tablet that paired first.
    EXPECT_EQ(get("/meseros", token).estado, 200);
}

TEST_F(ServicioTest, ElTextoDelQrEsCompactoYEnOrden)
{
    db().set_config("nombre_farmacia", "Café Niño");
    const std::string texto = srv().abrir_vinculacion();
    const QRegularExpression forma(
        R"(^\{"v":1,"ip":"[0-9.]+","puerto":\d+,"negocio":"Café Niño","clave":"[A-Za-z0-9_-]{32}"\}$)");
    EXPECT_TRUE(forma.match(QString::fromStdString(texto)).hasMatch()) << texto;
    EXPECT_EQ(Json::parse(texto)["puerto"], puerto());
}

TEST_F(ServicioTest, UnaClaveNuevaVenceALaAnteriorYCerrarLaVence)
{
    const Json primera = Json::parse(srv().abrir_vinculacion());
    const Json segunda = Json::parse(srv().abrir_vinculacion());
    // Opening a second window replaces the first key, so at most one key is valid at a time.
    EXPECT_EQ(post("/vincular", Json{{"clave", primera["clave"]}}).estado, 403);
    // A refusal leaves the window as it was.
    EXPECT_TRUE(srv().vinculacion_abierta());
    srv().cerrar_vinculacion();
    EXPECT_EQ(post("/vincular", Json{{"clave", segunda["clave"]}}).estado, 403);
    // The window is reopened for each bad value, so the 403 is due to the key and not to a closed
    // window. A null or a number is refused like a wrong key rather than as a malformed request.
    for (const Json& mala : {Json(nullptr), Json(""), Json(12345)}) {
        srv().abrir_vinculacion();
        EXPECT_EQ(post("/vincular", Json{{"clave", mala}}).estado, 403) << mala;
    }
    EXPECT_EQ(contar("dispositivos"), 0);
}

// Eight threads send the same key at once, so checking the key and burning it must be a single
// step; with a gap between them two tablets could both get a 200.
TEST_F(ServicioTest, DosTabletsConLaMismaClaveSoloUnaQueda)
{
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
        const Json qr = Json::parse(srv().abrir_vinculacion());
        const std::string cuerpo = Json{{"clave", qr["clave"]}, {"nombre", "T"}}.dump();
        std::atomic<int> aceptadas{0};
        std::atomic<int> vencidas{0};
        std::vector<std::thread> hilos;
        for (int i = 0; i < 8; ++i) {
            hilos.emplace_back([&] {
                // Each thread opens its own connection and only reads the shared body. Any status
                // other than 200, even no reply, counts in vencidas, so the two counters add up to
                // 8.
                const auto r = leer_contestacion(enviar_crudo(puerto(), peticion_post("/vincular", cuerpo)));
                (r.estado == 200 ? aceptadas : vencidas)++;
            });
        }
        for (auto& h : hilos) {
            h.join();
        }
        EXPECT_EQ(aceptadas, 1);
        EXPECT_EQ(vencidas, 7);
    }
    // One winner in each of the five rounds, and no row left behind by a loser.
    EXPECT_EQ(contar("dispositivos"), 5);
}

// One kind of owner for a new device and what pairing must answer and store for it. The expected
// area values are JSON text, so null and 0 stay distinct: null is no station, 0 is all of them.
struct CasoDueno
{
    const char* nombre;
    int dueno; // 0 none, 1 waiter, 2 station, 3 all stations, 4 waiter whose row is gone
    const char* nombre_en_el_cuerpo;
    const char* dispositivo;
    bool con_mesero;
    // For a single station the number only says that an id is expected; the test compares with the
    // real id of Bar.
    const char* area_id; // as JSON
    const char* area;
};

class ClaseDeDispositivo : public ServicioTest, public ::testing::WithParamInterface<CasoDueno>
{
};

// An existing owner names the device and the name in the body is ignored, which is why those rows
// send "X". Without one the trimmed body name is used, or "Tablet" if it is blank.
TEST_P(ClaseDeDispositivo, NombreYDueno)
{
    const auto& caso = GetParam();
    // Cocina and Bar are the store's own first stations.
    const std::int64_t bar = area("Bar");
    // A third station makes the joined name show both separators: "Cocina, Bar y Postres".
    nueva_area("Postres", 3);
    const std::int64_t ana = mesero("Ana");
    std::optional<std::int64_t> m;
    std::optional<std::int64_t> a;
    if (caso.dueno == 1) {
        m = ana;
    } else if (caso.dueno == 2) {
        a = bar;
    } else if (caso.dueno == 3) {
        a = 0;
    } else if (caso.dueno == 4) {
        // An id with no row behind it. Pairing still succeeds, but the device ends up without an
        // owner and keeps the name from the body.
        m = ana + 100;
    }
    const Json qr = Json::parse(srv().abrir_vinculacion(m, a));
    const auto r = post("/vincular", Json{{"clave", qr["clave"]}, {"nombre", caso.nombre_en_el_cuerpo}});
    ASSERT_EQ(r.estado, 200) << r.crudo;
    // Collects the keys as they arrive. The expected order is not alphabetical, so Json has to
    // preserve insertion order for this to pass.
    std::vector<std::string> orden;
    for (auto it = r.json.begin(); it != r.json.end(); ++it) {
        orden.push_back(it.key());
    }
    EXPECT_EQ(orden, (std::vector<std::string>{"token", "nombre", "negocio", "mesero_id", "mesero", "area_id",
                                               "area"}));
    EXPECT_EQ(r.json["nombre"], caso.dispositivo);
    EXPECT_EQ(r.json["mesero_id"], caso.con_mesero ? Json(ana) : Json(nullptr));
    // Only owner 2 swaps in the id of Bar; for owner 3 the "0" is also a number but must be
    // compared as it stands.
    EXPECT_EQ(r.json["area_id"], Json::parse(caso.area_id).is_number() && caso.dueno == 2
                                     ? Json(bar)
                                     : Json::parse(caso.area_id));
    EXPECT_EQ(r.json["area"], Json::parse(caso.area));
    EXPECT_EQ(valor("SELECT nombre FROM dispositivos"), caso.dispositivo);
    EXPECT_EQ(valor("SELECT mesero_id FROM dispositivos"), caso.con_mesero ? std::to_string(ana) : "");
    // All stations is stored as a flag of its own, and it must stay 0 for a device tied to one
    // station.
    EXPECT_EQ(valor("SELECT todas_las_areas FROM dispositivos"), caso.dueno == 3 ? "1" : "0");
}

INSTANTIATE_TEST_SUITE_P(
    Servicio, ClaseDeDispositivo,
    ::testing::Values(CasoDueno{"de_repuesto", 0, "", "Tablet", false, "null", "null"},
                      CasoDueno{"de_repuesto_en_blanco", 0, "   ", "Tablet", false, "null", "null"},
                      CasoDueno{"de_repuesto_con_nombre", 0, " Barra ", "Barra", false, "null", "null"},
                      CasoDueno{"de_un_mesero", 1, "X", "Ana", true, "null", "null"},
                      CasoDueno{"de_una_estacion", 2, "X", "Bar", false, "1", "\"Bar\""},
                      CasoDueno{"de_todas", 3, "X", "Cocina, Bar y Postres", false, "0",
                                "\"Cocina, Bar y Postres\""},
                      CasoDueno{"mesero_que_ya_no_existe", 4, "Prestada", "Prestada", false, "null", "null"}),
    [](const auto& prueba) { return std::string(prueba.param.nombre); });

TEST_F(ServicioTest, UnaTabletDesvinculadaDejaDeEntrarAlInstante)
{
    const std::string token = vincular();
    ASSERT_EQ(get("/meseros", token).estado, 200);
    // The token worked a moment earlier, so the 401 that follows shows that acceptance is not
    // remembered between requests.
    db().desvincular_dispositivo(std::stoll(valor("SELECT id FROM dispositivos")), std::string("admin"));
    EXPECT_EQ(get("/meseros", token).estado, 401);
}

TEST_F(ServicioTest, ApagarYEncenderConservaLasTabletsYLiberaElPuerto)
{
    const std::string token = vincular();
    // Taken once the service has already handled a pairing. Ten stop and start rounds that each
    // left a database connection listed would raise it by ten.
    const std::size_t conexiones = db().conexiones_listadas();
    for (int vuelta = 0; vuelta < 10; ++vuelta) {
        ASSERT_EQ(get("/meseros", token).estado, 200) << vuelta;
        // Kept before stopping, so that the probe below goes to the port that was just released.
        const int antes = puerto();
        srv().apagar();
        EXPECT_FALSE(srv().encendido());
        EXPECT_TRUE(enviar_crudo(antes, peticion_get("/quien"), 500).empty());
        srv().encender();
    }
    EXPECT_EQ(get("/meseros", token).estado, 200);
    EXPECT_EQ(db().conexiones_listadas(), conexiones);
}

TEST_F(ServicioTest, ElMismoPuertoRecienUsadoSeVuelveAAbrir)
{
    // A fixed port, taken from a first free one, bound again right after traffic.
    const int fijo = puerto();
    // The fixture's service has to let go of the port before another instance can bind it.
    srv().apagar();
    servidor::ServidorRestaurante fijado(db(), fijo);
    fijado.encender();
    EXPECT_EQ(leer_contestacion(enviar_crudo(fijo, peticion_get("/quien"))).estado, 200);
    fijado.apagar();
    // Closed connections can linger in TIME_WAIT, and on Linux a bind to their port then fails
    // unless address reuse was requested on the socket. The request just before makes this second
    // start meet that situation.
    fijado.encender();
    EXPECT_EQ(leer_contestacion(enviar_crudo(fijo, peticion_get("/quien"))).estado, 200);
}

TEST_F(ServicioTest, UnaSegundaCopiaNoTomaElPuerto)
{
    // The port is held by the fixture's running service. If both listeners used SO_REUSEPORT,
    // Linux would let the second bind succeed and split the clients between the two, so the start
    // must fail with address_in_use.
    servidor::ServidorRestaurante segunda(db(), puerto());
    try {
        segunda.encender();
        FAIL() << "la segunda copia abrió el puerto";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::address_in_use);
    }
    // A failed start leaves the object switched off, and the first service keeps answering.
    EXPECT_FALSE(segunda.encendido());
    EXPECT_EQ(get("/quien").estado, 200);
}

TEST_F(ServicioTest, UnClienteLentoSeSueltaALosCincoSegundos)
{
    const auto inicio = std::chrono::steady_clock::now();
    // Headers never finished: the service must give the thread back on its own (with
    // httplib's own 400 for the unfinished headers, never a JSON reply).
    const std::string r = enviar_crudo(puerto(), "GET /quien HTTP/1.0\r\nHost: x", 15000);
    const auto segundos =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio)
            .count() /
        1000.0;
    // rfind with position 0 tests for a prefix. A bare close is accepted as well as the 400.
    EXPECT_TRUE(r.empty() || r.rfind("HTTP/1.1 400", 0) == 0) << r;
    // The lower bound shows that the service really waited for the rest of the head; the upper one
    // leaves slack for a loaded machine.
    EXPECT_GE(segundos, 4.5);
    EXPECT_LT(segundos, 8.0);
}

TEST_F(ServicioTest, MasDeSesentaYCuatroConexionesEsperanTurno)
{
    // 64 clients that sent a whole head and then keep their body back are being served: they
    // hold every connection thread until their read time-out, and the next one waits for it.
    std::vector<int> mudos;
    for (int i = 0; i < servidor::MAX_CONEXIONES; ++i) {
        const int s = conectar_crudo(puerto());
        ASSERT_GE(s, 0);
        const std::string cabeza = "POST /comandas HTTP/1.0\r\nContent-Length: 10\r\n\r\n";
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // would end the test process.
        ASSERT_EQ(::send(s, cabeza.data(), cabeza.size(), MSG_NOSIGNAL), static_cast<ssize_t>(cabeza.size()));
        mudos.push_back(s);
    }
    // Gives the service time to take all the silent clients, so that the next request really finds
    // no free thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto inicio = std::chrono::steady_clock::now();
    const auto r = leer_contestacion(enviar_crudo(puerto(), peticion_get("/quien"), 15000));
    const auto espera = std::chrono::steady_clock::now() - inicio;
    // Closed only after the reply arrived: closing earlier would free the threads and hide the
    // wait being measured.
    for (const int s : mudos) {
        ::close(s);
    }
    EXPECT_EQ(r.estado, 200);
    // The clock starts after the 300 ms pause, when part of each read time-out is already spent,
    // so the bound is set below the full time-out.
    EXPECT_GE(espera, std::chrono::milliseconds(3500));
}

TEST_F(ServicioTest, CabezasAGoteoNoHacenEsperarAQuienPideBien)
{
    // 150 clients dribbling their head a byte every 2 s (each closed by the service is opened
    // again), while a tablet asks /quien a few times.
    constexpr int LENTOS = 150;
    // Ends in the middle of a header value, and the filler 'x' only lengthens it, so the blank
    // line that would finish the head is never sent.
    const std::string cabeza = "GET /quien HTTP/1.0\r\nHost: tablet\r\nX-Relleno: ";
    std::atomic<bool> alto{false};
    std::atomic<int> cerradas_por_el_servicio{0};
    std::thread goteo([&] {
        std::vector<std::pair<int, std::size_t>> lentos; // socket, bytes sent
        for (int i = 0; i < LENTOS; ++i) {
            lentos.emplace_back(conectar_crudo(puerto()), 0);
        }
        // With rounds about 2 s apart, 9 s gives a socket that stays open some five bytes, roughly
        // "GET /", out of the 46 in cabeza.
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(9);
        while (!alto && std::chrono::steady_clock::now() < fin) {
            for (auto& [s, enviados] : lentos) {
                char basura[64];
                pollfd p{s, POLLIN, 0};
                // Looks without blocking. A recv of 0 is an orderly close and a negative one an
                // error; if bytes arrive instead, such as an error reply, they are discarded and
                // the close is noticed in a later round.
                const bool cerrada =
                    s < 0 || (::poll(&p, 1, 0) > 0 && ::recv(s, basura, sizeof basura, MSG_DONTWAIT) <= 0);
                if (cerrada) {
                    // Adds 1 only for a socket that had been open, so a failed connection attempt
                    // is retried but not counted as closed by the service.
                    cerradas_por_el_servicio += s >= 0;
                    if (s >= 0) {
                        ::close(s);
                    }
                    s = conectar_crudo(puerto());
                    enviados = 0;
                }
                const char c = enviados < cabeza.size() ? cabeza[enviados] : 'x';
                if (s >= 0 && ::send(s, &c, 1, MSG_NOSIGNAL) == 1) {
                    ++enviados;
                }
            }
            // The 2 s pause is cut into slices of 100 ms so that the thread notices alto quickly
            // and the join does not drag.
            for (int i = 0; i < 20 && !alto; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        for (const auto& [s, enviados] : lentos) {
            if (s >= 0) {
                ::close(s);
            }
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // all of them connected
    std::chrono::steady_clock::duration peor{0};
    int bien = 0;
    // 25 requests with 300 ms between them take at least 7.5 s, long enough to overlap with the
    // service closing slow clients and with their reconnecting.
    for (int i = 0; i < 25; ++i) {
        const auto inicio = std::chrono::steady_clock::now();
        bien += get("/quien").estado == 200;
        // Keeps the worst single time, since an average would hide one tablet that was left
        // waiting.
        peor = std::max(peor, std::chrono::steady_clock::now() - inicio);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    alto = true;
    goteo.join();
    const auto peor_ms = std::chrono::duration_cast<std::chrono::milliseconds>(peor).count();
    std::printf("La petición honrada más lenta tardó %lld ms entre %d cabezas a goteo.\n",
                static_cast<long long>(peor_ms), LENTOS);
    EXPECT_EQ(bien, 25);
    EXPECT_LT(peor_ms, 1500);
    // Unfinished heads are closed after a few seconds, not left open for ever.
    EXPECT_GE(cerradas_por_el_servicio.load(), LENTOS);
}

TEST_F(ServicioTest, LasConexionesDeLosHilosVuelvenASuCuenta)
{
    const std::string token = vincular();
    const std::size_t antes = db().conexiones_listadas();
    // Each round takes three ways out of a request: a normal answer, a refused rule and no reply.
    // If any of them kept its thread's database connection listed, 40 rounds would make the count
    // grow.
    for (int i = 0; i < 40; ++i) {
        get("/mesas", token);
        post("/comandas", Json{{"mesa_id", 999}}, token); // a refused rule
        post("/comandas", Json::object(), token);         // no reply
    }
    EXPECT_EQ(db().conexiones_listadas(), antes);
}

// Linux lists one directory per live thread under /proc/self/task. The count includes the calling
// thread and any others in the process, so only the difference between two readings means
// something.
std::size_t hilos_del_proceso()
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                  std::filesystem::directory_iterator()));
}

TEST_F(ServicioTest, ApagarTerminaTambienLosHilosQueEsperanOtraConexion)
{
    srv().apagar();
    // The baseline is read with the service off, so it holds only threads that do not belong to
    // it.
    const std::size_t sin_servicio = hilos_del_proceso();
    srv().encender();
    // Several at once, so several threads are left waiting for the next connection.
    std::vector<std::thread> clientes;
    std::atomic<int> bien{0};
    for (int i = 0; i < 12; ++i) {
        clientes.emplace_back([&] {
            for (int j = 0; j < 5; ++j) {
                bien += get("/quien").estado == 200;
            }
        });
    }
    for (auto& c : clientes) {
        c.join();
    }
    EXPECT_EQ(bien, 60);
    // The clients are joined by now, so the surplus is the service's own threads, still alive with
    // nothing to serve.
    EXPECT_GT(hilos_del_proceso(), sin_servicio);
    srv().apagar();
    // A detached thread leaves the list a moment after it is done.
    for (int i = 0; i < 100 && hilos_del_proceso() > sin_servicio; ++i) {
        // Up to 100 waits of 10 ms, about one second in all, and the loop ends as soon as the
        // count is back to the baseline.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(hilos_del_proceso(), sin_servicio);
}

} // namespace
} // namespace velmora::pruebas
