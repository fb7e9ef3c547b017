// Card-terminal paths: one status query as the wait reads it, and opening the charge log.
#include "generador.h"

#include "caja/cobros_comun.h"
#include "caja/terminal_mercadopago.h"
#include "datos/database.h"
#include "qt_ui/caja/cobros_qt.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The order is still at the terminal and its payment pending, the reply a wait gets before the
// customer pays. Both benchmarks read this same text, so they parse the same amount of JSON.
const char* ORDEN = R"({"id":"ORD01","type":"point","status":"at_terminal","external_reference":"r",)"
                    R"("transactions":{"payments":[{"id":"PAY1","amount":"150.00","status":"pending"}]}})";

// A local HTTP server on a thread of its own that answers the one order. Constructing it returns
// once it is serving, and destroying it stops the server and ends the thread, so a benchmark only
// has to keep it in scope.
struct Proveedor
{
    httplib::Server srv;
    std::thread hilo;
    int puerto = 0;
    Proveedor()
    {
        srv.Get("/v1/orders/ORD01", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(ORDEN, "application/json");
        });
        // The system picks a free port. Binding here and not on the thread means that puerto is
        // already set when the constructor returns.
        puerto = srv.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks for as long as the server runs, so it needs its own thread.
        hilo = std::thread([this] { srv.listen_after_bind(); });
        // Waits until the server loop is up, so that neither the first query nor the destructor's
        // stop can arrive ahead of it.
        while (!srv.is_running()) {
            std::this_thread::yield();
        }
    }
    ~Proveedor()
    {
        // Stop comes first because the thread leaves its listening call only then; joining before
        // it would wait forever. The join is needed too, as destroying a running std::thread ends
        // the program.
        srv.stop();
        hilo.join();
    }
};

void BM_consultar_cobro(benchmark::State& state)
{
    Proveedor p;
    // This setting outlives the benchmark, which is why the default address is put back after the
    // loop, while the local server is still up.
    velmora::terminal_mercadopago::fijar_url_base("http://127.0.0.1:" + std::to_string(p.puerto));
    for (auto _ : state) {
        const auto r = velmora::terminal_mercadopago::consultar_cobro("APP_USR-1", "ORD01");
        benchmark::DoNotOptimize(velmora::estado_mercadopago(r.datos).texto);
    }
    velmora::terminal_mercadopago::fijar_url_base(velmora::terminal_mercadopago::URL_BASE_DEFECTO);
}
BENCHMARK(BM_consultar_cobro)->Unit(benchmark::kMicrosecond);

// libcurl's write callback. It may be called several times for one reply, with data that is not
// null-terminated, hence the append by length. Returning anything but t * n would make libcurl
// abort the transfer.
std::size_t a_texto(char* d, std::size_t t, std::size_t n, void* u)
{
    static_cast<std::string*>(u)->append(d, t * n);
    return t * n;
}

// A bare libcurl GET of the same reply, parsed by nlohmann.
void BM_consultar_cobro_base(benchmark::State& state)
{
    Proveedor p;
    const std::string url = "http://127.0.0.1:" + std::to_string(p.puerto) + "/v1/orders/ORD01";
    for (auto _ : state) {
        // A new handle each turn means a new connection per query; keeping one handle would let
        // libcurl reuse the connection and time less work.
        CURL* h = curl_easy_init();
        std::string cuerpo;
        curl_slist* enc = curl_slist_append(nullptr, "Authorization: Bearer APP_USR-1");
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, enc);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &a_texto);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &cuerpo);
        curl_easy_perform(h);
        // libcurl does not copy the header list, so it can be freed only after the request has
        // finished.
        curl_slist_free_all(enc);
        curl_easy_cleanup(h);
        // parse throws on an empty or cut-off body, so such a reply is not timed as a good one.
        benchmark::DoNotOptimize(nlohmann::ordered_json::parse(cuerpo)["status"]);
    }
}
BENCHMARK(BM_consultar_cobro_base)->Unit(benchmark::kMicrosecond);

std::string log_de_cobros()
{
    const std::string ruta = velmora::bench::carpeta_temporal() + "/cobros.db";
    velmora::Database db(ruta);
    auto& c = db.conn();
    velmora::Transaccion tx(c);
    SQLite::Statement st(
        c, "INSERT INTO cobros_terminal (fecha, estado, proveedor, order_id, terminal_id, monto, "
           "respuesta_raw, empleado_usuario) VALUES (?, ?, 'mercadopago', ?, 'PAX', ?, '{}', 'ana')");
    const char* estados[] = {"aprobado", "rechazado", "pendiente", "error", "cancelado_por_usuario"};
    for (int i = 0; i < 10000; ++i) {
        // The day runs from 10 to 27, so it has two digits and is a valid March date without
        // padding.
        st.bind(1, "2026-03-" + std::to_string(10 + i % 18) + " 12:00:00");
        // The states take turns, 2,000 rows each, so the newest 200 rows hold 40 of every state.
        st.bind(2, estados[i % 5]);
        st.bind(3, "ORD" + std::to_string(i));
        st.bind(4, 100.0 + i);
        st.exec();
        st.reset();
    }
    tx.commit();
    return ruta;
}

void BM_abrir_cobros_terminal(benchmark::State& state)
{
    // Filling the log (the read, the counts, the model and the warnings) as "Actualizar" does;
    // the window itself is built once, like the dialog the cashier leaves open.
    velmora::Database db(log_de_cobros());
    // Declared after db, so the dialog is destroyed before the database it refers to.
    velmora::DialogoCobrosTerminal d(nullptr, db);
    for (auto _ : state) {
        d.actualizar();
        benchmark::DoNotOptimize(d.modelo()->rowCount());
    }
}
BENCHMARK(BM_abrir_cobros_terminal)->Unit(benchmark::kMillisecond);

void BM_abrir_cobros_terminal_base(benchmark::State& state)
{
    const std::string ruta = log_de_cobros();
    SQLite::Database c(ruta, SQLite::OPEN_READONLY);
    for (auto _ : state) {
        // Takes the newest 200 of the 10,000 rows. The statement is prepared on each turn and
        // every column is copied out as text, so the baseline pays for both.
        SQLite::Statement st(c, "SELECT * FROM cobros_terminal ORDER BY id DESC LIMIT 200");
        std::vector<std::vector<std::string>> filas;
        while (st.executeStep()) {
            auto& f = filas.emplace_back();
            for (int i = 0; i < st.getColumnCount(); ++i) {
                f.push_back(st.getColumn(i).getString());
            }
        }
        benchmark::DoNotOptimize(filas.data());
    }
}
BENCHMARK(BM_abrir_cobros_terminal_base)->Unit(benchmark::kMillisecond);

} // namespace
