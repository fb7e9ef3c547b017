// Stamping one sale through the invoice dialog against a local Facturama (the stamp, two
// 300 KB wrapped downloads decoded, the row written), beside bare libcurl doing the three
// requests and the decode.
#include "generador.h"

#include "caja/cfdi.h"
#include "datos/database.h"
#include "datos/seguridad.h"
#include "qt_ui/caja/factura_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/selector_archivos_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <thread>

namespace {

// Times one invoice from the click to the finished dialog against an HTTP server on a thread of
// its own, then the same exchange with bare libcurl. Pac answers with a fixed stamp and two
// wrapped documents, and has to be running before fijar_urls points the invoicing code at it.
// BM_timbrar prepares a sale and a dialog off the clock, then runs an event loop until the dialog
// finishes. The baseline posts, takes the id from the answer, and fetches and decodes both
// documents in turn.
constexpr char TIMBRADO[] =
    R"({"Id":"cf-1","Serie":"A","Folio":"7","Complement":{"TaxStamp":{"Uuid":"UUID-1"}}})";

// Pads the document to exactly 307200 bytes, which base64 turns into 409600 characters. The
// opening must be shorter than that, because the subtraction is unsigned and would wrap.
std::string envuelto(char relleno, const char* inicio)
{
    std::string doc = inicio;
    doc.append(300 * 1024 - doc.size(), relleno);
    return nlohmann::json{{"ContentEncoding", "base64"}, {"Content", velmora::seguridad::a_base64(doc)}}
        .dump();
}

// The handlers capture this and read xml and pdf, so the object must stay in place while the
// server runs. Both texts are member initializers, ready before the constructor body starts the
// thread.
struct Pac
{
    httplib::Server srv;
    std::thread hilo;
    int puerto = 0;
    std::string xml = envuelto('x', "<cfdi:Comprobante>");
    std::string pdf = envuelto('p', "%PDF-1.4");
    Pac()
    {
        // The request is ignored. The Id in the answer, cf-1, is the one in the two download
        // routes below, so they must change together.
        srv.Post("/3/cfdis", [](const httplib::Request&, httplib::Response& res) {
            res.status = 201;
            res.set_content(TIMBRADO, "application/json");
        });
        srv.Get("/Cfdi/xml/issued/cf-1", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(xml, "application/json");
        });
        srv.Get("/Cfdi/pdf/issued/cf-1", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(pdf, "application/json");
        });
        // Binding happens before the thread starts, so the port the system picked is known when
        // base() is called.
        puerto = srv.bind_to_any_port("127.0.0.1");
        hilo = std::thread([this] { srv.listen_after_bind(); });
        // Holds the constructor until the server is running, so the first request finds it
        // listening.
        while (!srv.is_running()) {
            std::this_thread::yield();
        }
    }
    ~Pac()
    {
        // stop() makes the listening call return; without it join() would wait forever.
        srv.stop();
        hilo.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(puerto); }
};

void BM_timbrar(benchmark::State& state)
{
    Pac pac;
    // Both environments get the same local address, so the sandbox setting does not matter for
    // reaching the server.
    velmora::cfdi::fijar_urls(pac.base(), pac.base());
    velmora::Database db(velmora::bench::carpeta_temporal() + "/factura.db");
    db.set_config("codigo_postal_farmacia", "64000");
    db.set_config("config_facturacion", R"({"usuario":"u","contrasena":"","sandbox":true})");
    velmora::RenglonCarrito r;
    r.nombre = "Pozole";
    r.precio_unitario = 100;
    // Message boxes are answered with Ok at once; a real one would wait for a person in the middle
    // of the run.
    auto anterior =
        velmora::messagebox::poner_presentador({[](QMessageBox&) { return QMessageBox::Ok; }, {}, {}});
    auto elegidor = velmora::selector_archivos_qt::fijar_respuesta(
        [](QWidget*, const velmora::selector_archivos_qt::Pedido&) {
            return QString(); // the user cancels the save: the PDF stays in the log
        });
    for (auto _ : state) {
        state.PauseTiming();
        // A new sale for each iteration, so no dialog meets one that was already stamped.
        const auto venta = db.registrar_venta({r}, "Efectivo", std::nullopt, 100.0);
        auto d = std::make_unique<velmora::DialogoGenerarFactura>(nullptr, db, venta);
        d->campo_cp()->setText("06600");
        QEventLoop bucle;
        QObject::connect(d.get(), &QDialog::finished, &bucle, &QEventLoop::quit);
        // The form is built and filled in before the click: what its building left queued
        // (layout, polish) is not the stamping's.
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
        d->_generar();
        // Runs until the dialog emits finished, so the replies are handled inside the timed span.
        bucle.exec();
        state.PauseTiming();
        d.reset(); // closing the finished dialog is not the stamping either
        state.ResumeTiming();
    }
    // The picker and the presenter go back to what was there before, so later cases do not inherit
    // these canned answers.
    velmora::selector_archivos_qt::fijar_respuesta(elegidor);
    velmora::messagebox::poner_presentador(anterior);
    velmora::cfdi::fijar_urls(velmora::cfdi::URL_SANDBOX, velmora::cfdi::URL_PRODUCCION);
}
BENCHMARK(BM_timbrar)->Unit(benchmark::kMillisecond);

// libcurl may deliver one body in several calls, so each chunk is appended. The returned count
// must equal the bytes received, or the transfer is aborted.
std::size_t a_texto(char* d, std::size_t t, std::size_t n, void* u)
{
    static_cast<std::string*>(u)->append(d, t * n);
    return t * n;
}

// A null cuerpo makes a GET and anything else a POST. libcurl does not copy the POSTFIELDS text,
// so cuerpo must stay alive until the transfer ends, and the header list is freed only after it.
std::string pedir(const std::string& url, const char* cuerpo)
{
    std::string respuesta;
    CURL* h = curl_easy_init();
    curl_slist* enc = curl_slist_append(nullptr, "Authorization: Basic dTo=");
    enc = curl_slist_append(enc, "Content-Type: application/json");
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, enc);
    if (cuerpo) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, cuerpo);
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &a_texto);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &respuesta);
    curl_easy_perform(h);
    curl_slist_free_all(enc);
    curl_easy_cleanup(h);
    return respuesta;
}

void BM_timbrar_base(benchmark::State& state)
{
    Pac pac;
    const std::string cuerpo = R"({"Receiver":{"Rfc":"XAXX010101000"},"Items":[]})";
    for (auto _ : state) {
        const auto timbrado = nlohmann::json::parse(pedir(pac.base() + "/3/cfdis", cuerpo.c_str()));
        const std::string id = timbrado["Id"];
        // The downloads run one after the other, each on a new curl handle, so no connection is
        // reused.
        for (const char* formato : {"xml", "pdf"}) {
            const auto w =
                nlohmann::json::parse(pedir(pac.base() + "/Cfdi/" + formato + "/issued/" + id, nullptr));
            std::string bytes;
            velmora::seguridad::de_base64(w["Content"].get<std::string>(), bytes);
            benchmark::DoNotOptimize(bytes.data());
        }
    }
}
BENCHMARK(BM_timbrar_base)->Unit(benchmark::kMillisecond);

} // namespace
