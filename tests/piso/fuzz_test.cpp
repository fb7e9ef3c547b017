// Mutated requests on every route, from a fixed seed and in a fixed number: truncated JSON,
// wrong kinds, deep nesting, huge numbers, bad UTF-8, lengths off by one. Every outcome must
// be a JSON 200/400/401/403/404, the HTTP server's own 400/501, or no reply at all, and the
// service must still be serving afterwards.
#include "cliente_prueba.h"

#include <atomic>
#include <mutex>
#include <random>
#include <thread>

namespace velmora::pruebas {
namespace {

// Each thread adds its index to this seed, so the requests a thread draws come in the same order
// on every run. How many of them each thread gets to send depends on scheduling.
constexpr unsigned SEMILLA = 20261226;
constexpr int PETICIONES = 1200;
constexpr int HILOS = 16;

const char* const RUTAS_POST[] = {"/comandas",           "/lineas",         "/comandas/cancelar",
                                  "/comandas/confirmar", "/comandas/cobro", "/comandas/comensales",
                                  "/mesas/juntar",       "/mesas/separar",  "/mensajes/leidos",
                                  "/lineas/estado",      "/vincular",       "/nada"};
// Routes that end in a slash get an id or an odd value appended before they are sent.
const char* const RUTAS_GET[] = {"/menu",      "/menu/imagen/", "/logo",     "/meseros",
                                 "/mesas",     "/comandas/",    "/mensajes", "/listas",
                                 "/estacion/", "/pendientes/",  "/quien",    "/nada/"};
const char* const MIEMBROS[] = {
    "mesa_id",     "comensales", "mesero_id",  "comanda_id", "producto_id",    "cantidad",
    "variante_id", "notas",      "cuenta_num", "confirmar",  "cuenta",         "propina",
    "con",         "ids",        "linea_id",   "estado",     "autorizado_por", "clave_autorizacion",
    "clave",       "nombre"};
// JSON text that is pasted into the body as it stands. The long integers sit at the edges:
// 18446744073709551616 is one above the largest unsigned 64-bit value, -9223372036854775809 is one
// below the smallest signed one, and 9223372036854775807 is the largest signed one and still fits.
const char* const VALORES[] = {"true",
                               "false",
                               "null",
                               "\"\"",
                               "\"abc\"",
                               "\" 12 \"",
                               "1e308",
                               "-1e308",
                               "18446744073709551616",
                               "-9223372036854775809",
                               "9223372036854775807",
                               "[]",
                               "{}",
                               "[1,2,\"3\"]",
                               "3.7",
                               "-1",
                               "0",
                               "\"\\u0000\"",
                               "\"Entregado\"",
                               "\"Cancelada\"",
                               "\"\xF0\x9F\x8D\xBA\"",
                               "1",
                               "2"};

// Gives well-formed JSON that is nothing but depth: n = 3 would be [[[]]]. With n up to 100000 it
// is 200000 bytes, which strains a parser that recurses.
std::string anidado(std::mt19937& azar)
{
    const int n = std::uniform_int_distribution<int>(10, 100000)(azar);
    return std::string(n, '[') + std::string(n, ']');
}

// Builds an object of 0 to 5 members with names and values drawn apart from each other, so kinds
// rarely fit and a name may come twice. Four of the eight draws of the switch then damage or
// replace it, and the other four send it as built.
std::string cuerpo_al_azar(std::mt19937& azar)
{
    auto uno = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(azar); };
    std::string s = "{";
    const int miembros = uno(6);
    for (int i = 0; i < miembros; ++i) {
        s += (i ? "," : "") + std::string("\"") + MIEMBROS[uno(std::size(MIEMBROS))] + "\":";
        s += uno(15) == 0 ? anidado(azar) : std::string(VALORES[uno(std::size(VALORES))]);
    }
    s += "}";
    switch (uno(8)) {
    case 0: // truncated
        // The new size goes from 0 to the full length, so the result may be an empty body or the
        // untouched one.
        s.resize(uno(static_cast<int>(s.size()) + 1));
        break;
    case 1: // a byte that is not UTF-8
        // The byte falls between 0xC0 and 0xFF and is put anywhere from the start to just after
        // the end. No continuation byte of its own follows it, so the body stops being valid
        // UTF-8.
        s.insert(static_cast<std::size_t>(uno(static_cast<int>(s.size()) + 1)), 1,
                 static_cast<char>(0xC0 + uno(64)));
        break;
    case 2: // not an object
        // Either the object inside an array or a lone value such as 3.7, both of which may be
        // valid JSON of the wrong shape.
        s = uno(2) ? "[" + s + "]" : std::string(VALORES[uno(std::size(VALORES))]);
        break;
    case 3:
        s = anidado(azar);
        break;
    default:
        break;
    }
    return s;
}

bool aceptable(const Contestacion& r)
{
    // Closing without a reply is an accepted outcome for a malformed request, so the check after
    // the threads is what shows that the service survived.
    if (r.vacia()) {
        return true;
    }
    // These two pass whatever their body is, while the codes below also need a JSON body. A 500
    // fails either way.
    if (r.estado == 400 || r.estado == 501) {
        return true; // JSON or the HTTP server's own
    }
    const bool es_json = !r.json.is_discarded();
    return es_json && (r.estado == 200 || r.estado == 401 || r.estado == 403 || r.estado == 404);
}

TEST_F(ServicioTest, PeticionesMutadasNuncaTumbanAlServicio)
{
    const std::int64_t cocina = area("Cocina");
    producto("Tacos", 80, 30, cocina);
    mesa("1");
    mesa("2");
    const std::string token = vincular(mesero("Ana"));
    // Taken after the setup and before the threads start. The count must be back at this value at
    // the end, so connections opened for the fuzzed requests may not stay listed.
    const std::size_t conexiones = db().conexiones_listadas();

    std::atomic<int> siguiente{0};
    std::mutex mutex;
    std::vector<std::string> malas;
    std::vector<std::thread> hilos;
    for (int h = 0; h < HILOS; ++h) {
        hilos.emplace_back([&, h] {
            // A generator is not safe to share between threads, so each thread has its own.
            std::mt19937 azar(SEMILLA + static_cast<unsigned>(h));
            auto uno = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(azar); };
            // The atomic counter hands out the numbers 0 to 1199 once each, so exactly 1200
            // requests are sent however the threads share them. Each thread then draws one number
            // too many and stops.
            while (siguiente++ < PETICIONES) {
                const std::string autorizacion =
                    uno(6) == 0 ? "" : (uno(10) == 0 ? "Bearer nada" : "Bearer " + token);
                std::string peticion;
                if (uno(3) == 0) {
                    std::string ruta = RUTAS_GET[uno(std::size(RUTAS_GET))];
                    if (ruta.back() == '/') {
                        // The id runs from -1 to 3, which covers negative, zero, existing and
                        // missing ids. The other choice puts a raw value in the path, quotes and
                        // blanks included.
                        ruta += uno(2) ? std::to_string(uno(5) - 1)
                                       : std::string(VALORES[uno(std::size(VALORES))]);
                    }
                    peticion = "GET " + ruta + (uno(4) == 0 ? "?x=1" : "") + " HTTP/1.0\r\n";
                    if (!autorizacion.empty()) {
                        peticion += "Authorization: " + autorizacion + "\r\n";
                    }
                    peticion += "\r\n";
                } else {
                    const std::string cuerpo = cuerpo_al_azar(azar);
                    long long largo = static_cast<long long>(cuerpo.size());
                    const int desvio = uno(40);
                    if (desvio == 0) {
                        ++largo; // one byte more than sent: the service waits, then gives up
                    } else if (desvio == 1) {
                        // One byte of the body is left beyond the announced length. For a body
                        // truncated to nothing this announces -1.
                        --largo;
                    }
                    peticion =
                        std::string("POST ") + RUTAS_POST[uno(std::size(RUTAS_POST))] + " HTTP/1.0\r\n";
                    if (!autorizacion.empty()) {
                        peticion += "Authorization: " + autorizacion + "\r\n";
                    }
                    peticion += "Content-Length: " + std::to_string(largo) + "\r\n\r\n" + cuerpo;
                }
                const auto r = leer_contestacion(enviar_crudo(puerto(), peticion, 20000));
                if (!aceptable(r)) {
                    std::lock_guard<std::mutex> guarda(mutex);
                    // Both parts are cut at 200 bytes because a nested body can be far longer.
                    malas.push_back(peticion.substr(0, 200) + "\n=> " + r.crudo.substr(0, 200));
                }
            }
        });
    }
    // The joins must come first, as malas is read below without the lock.
    for (auto& h : hilos) {
        h.join();
    }
    EXPECT_TRUE(malas.empty()) << malas.size() << " respuestas fuera de lugar; la primera:\n"
                               << malas.front();
    // Sent without a token after the storm, as proof that the service still answers.
    EXPECT_EQ(get("/quien").estado, 200);
    EXPECT_EQ(db().conexiones_listadas(), conexiones);
}

} // namespace
} // namespace velmora::pruebas
