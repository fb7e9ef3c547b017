// The tablet service under load, each beside a bare baseline in the same run:
//   BM_servidor_quien / BM_servidor_quien_base: GET /quien, one request per connection,
//   8 concurrent clients, against a bare cpp-httplib server with the same body (target: the
//   service keeps at least 0.7 of the baseline's throughput);
//   BM_servidor_confirmar / BM_servidor_confirmar_base: confirming 6 lines in 2 stations through
//   the service, and the same store calls, papers and detail reads made directly (ratio <= 2);
//   BM_servidor_memoria: resident size after the first 100 and after 10 000 requests (the
//   growth must stay under 5 MB).
#include "generador.h"

#include "datos/database.h"
#include "documentos/impresion_comandas.h"
#include "piso/servidor.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <thread>

namespace {

using velmora::Database;
using velmora::servidor::Json;
using velmora::servidor::ServidorRestaurante;

// A store with two stations, two dishes, one table, one station screen and the service on.
struct ServicioDePrueba
{
    std::unique_ptr<Database> db;
    std::unique_ptr<ServidorRestaurante> srv;
    std::string token;
    std::int64_t mesa = 0;
    std::int64_t tacos = 0;
    std::int64_t agua = 0;

    ServicioDePrueba()
    {
        db = std::make_unique<Database>(velmora::bench::carpeta_temporal() + "/servicio.db");
        auto& c = db->conn();
        const auto area = [&](const char* nombre) {
            SQLite::Statement st(c, "SELECT id FROM areas WHERE nombre = ?");
            st.bind(1, nombre);
            st.executeStep();
            return st.getColumn(0).getInt64();
        };
        c.exec("UPDATE areas SET impresora = 'Termica'");
        c.exec(
            "INSERT INTO productos (nombre, precio_venta, precio_costo, area_id) VALUES ('Tacos', 80, 30, " +
            std::to_string(area("Cocina")) + ")");
        tacos = c.getLastInsertRowid();
        c.exec("INSERT INTO productos (nombre, precio_venta, precio_costo, area_id) VALUES ('Agua', 25, 5, " +
               std::to_string(area("Bar")) + ")");
        agua = c.getLastInsertRowid();
        mesa = db->agregar_mesa("1", std::nullopt, std::int64_t{8});
        token = velmora::servidor::token_de_dispositivo();
        db->agregar_dispositivo("Cocina", token);
        velmora::fijar_enviador_de_comandas([](const velmora::TrabajoDeImpresion&) {});
        srv = std::make_unique<ServidorRestaurante>(*db, 0);
        srv->encender();
    }

    // An order with 6 unconfirmed lines, 3 in each station.
    std::int64_t comanda_por_confirmar()
    {
        const auto id = db->abrir_comanda(mesa).entero("id");
        for (int i = 0; i < 6; ++i) {
            db->agregar_linea(id, i % 2 ? agua : tacos, 1, std::nullopt, std::nullopt, 1 + i % 2,
                              std::nullopt, "Sin confirmar");
        }
        return id;
    }
};

ServicioDePrueba& servicio()
{
    static ServicioDePrueba s;
    return s;
}

// httplib listens with a backlog of 5; the service widens it, or eight clients at once would
// have connections dropped and retried a second later. The baseline widens it the same way.
struct HttpConCola : httplib::Server
{
    void ampliar_la_cola() { ::listen(svr_sock_, SOMAXCONN); }
};

// The bare baseline: cpp-httplib's own pool, keep-alive 1, the same precomputed body.
struct ServidorDesnudo
{
    HttpConCola http;
    std::thread hilo;
    int puerto = 0;

    explicit ServidorDesnudo(std::string cuerpo)
    {
        http.set_keep_alive_max_count(1);
        http.Get("/quien", [cuerpo](const httplib::Request&, httplib::Response& res) {
            res.set_content(cuerpo, "application/json; charset=utf-8");
        });
        puerto = http.bind_to_any_port("127.0.0.1");
        http.ampliar_la_cola();
        hilo = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~ServidorDesnudo()
    {
        http.stop();
        hilo.join();
    }
};

ServidorDesnudo& desnudo()
{
    static ServidorDesnudo d([] {
        auto r = httplib::Client("127.0.0.1", servicio().srv->puerto()).Get("/quien");
        return r ? r->body : std::string();
    }());
    return d;
}

// One request on a connection of its own, as a tablet makes it.
bool una_peticion(int puerto, const std::string& ruta, const std::string& cuerpo = {},
                  const std::string& token = {})
{
    httplib::Client cliente("127.0.0.1", puerto);
    cliente.set_keep_alive(false);
    httplib::Headers cabeceras;
    if (!token.empty()) {
        cabeceras.emplace("Authorization", "Bearer " + token);
    }
    auto r = cuerpo.empty() ? cliente.Get(ruta, cabeceras)
                            : cliente.Post(ruta, cabeceras, cuerpo, "application/json");
    return r && r->status == 200;
}

void BM_servidor_quien(benchmark::State& state)
{
    const int puerto = servicio().srv->puerto();
    for (auto _ : state) {
        if (!una_peticion(puerto, "/quien")) {
            state.SkipWithError("GET /quien falló");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_servidor_quien)->Threads(8)->UseRealTime();

void BM_servidor_quien_base(benchmark::State& state)
{
    const int puerto = desnudo().puerto;
    for (auto _ : state) {
        if (!una_peticion(puerto, "/quien")) {
            state.SkipWithError("GET /quien falló");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_servidor_quien_base)->Threads(8)->UseRealTime();

void BM_servidor_confirmar(benchmark::State& state)
{
    auto& s = servicio();
    for (auto _ : state) {
        state.PauseTiming();
        const auto id = s.comanda_por_confirmar();
        const std::string cuerpo = Json{{"comanda_id", id}}.dump();
        state.ResumeTiming();
        if (!una_peticion(s.srv->puerto(), "/comandas/confirmar", cuerpo, s.token)) {
            state.SkipWithError("POST /comandas/confirmar falló");
            break;
        }
        state.PauseTiming();
        s.db->cancelar_comanda(id);
        state.ResumeTiming();
    }
    velmora::esperar_impresiones_pendientes(std::chrono::seconds(10));
}
BENCHMARK(BM_servidor_confirmar)->Unit(benchmark::kMicrosecond);

void BM_servidor_confirmar_base(benchmark::State& state)
{
    auto& s = servicio();
    for (auto _ : state) {
        state.PauseTiming();
        const auto id = s.comanda_por_confirmar();
        state.ResumeTiming();
        auto dispositivo = s.db->dispositivo_por_token(s.token);
        const auto ids = s.db->confirmar_comanda(id, dispositivo->texto("nombre"));
        velmora::imprimir_comandas_sin_esperar(*s.db, id, ids);
        Json r;
        r["mandadas"] = ids.size();
        r["comanda"] = s.srv->comanda(id);
        benchmark::DoNotOptimize(velmora::servidor::a_texto_json(r));
        state.PauseTiming();
        s.db->cancelar_comanda(id);
        state.ResumeTiming();
    }
    velmora::esperar_impresiones_pendientes(std::chrono::seconds(10));
}
BENCHMARK(BM_servidor_confirmar_base)->Unit(benchmark::kMicrosecond);

void BM_servidor_memoria(benchmark::State& state)
{
    auto& s = servicio();
    const int puerto = s.srv->puerto();
    for (auto _ : state) {
        const auto rafaga = [&](int n) {
            std::vector<std::thread> hilos;
            for (int h = 0; h < 8; ++h) {
                hilos.emplace_back([&, h] {
                    for (int i = h; i < n; i += 8) {
                        una_peticion(puerto, i % 2 ? "/mesas" : "/quien", {}, s.token);
                    }
                });
            }
            for (auto& h : hilos) {
                h.join();
            }
        };
        rafaga(100);
        const long tras_100 = velmora::bench::memoria_residente_kb();
        rafaga(9900);
        const long tras_10000 = velmora::bench::memoria_residente_kb();
        state.counters["rss_tras_100_kb"] = static_cast<double>(tras_100);
        state.counters["rss_tras_10000_kb"] = static_cast<double>(tras_10000);
        state.counters["crecimiento_kb"] = static_cast<double>(tras_10000 - tras_100);
    }
}
BENCHMARK(BM_servidor_memoria)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

} // namespace
