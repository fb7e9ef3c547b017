// The table readers against the bare work of getting the same bytes: a ";" text split by hand,
// and a workbook's sheet inflated into a reader that only walks the tokens.
#include "oficina/lectores_tabla.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace {

namespace lt = velmora::lectores_tabla;
// xlsx() writes the shared string indexes 20000 and 20001 as literals, on the assumption that this
// many dish names come before them. Change this number and those two must follow.
constexpr int RENGLONES = 20000;

// Made on the first call and deleted with its contents when the process ends, so the paths that
// csv() and xlsx() hand out stay good for the whole run.
QTemporaryDir& carpeta()
{
    static QTemporaryDir d;
    return d;
}

const std::string& csv()
{
    // The lambda runs once, on the first call. The benchmarks call csv() before their loops, which
    // keeps the writing of the file out of the timing.
    static const std::string ruta = [] {
        const std::string r = carpeta().filePath("menu.csv").toStdString();
        std::ofstream f(r, std::ios::binary);
        // A hex escape takes in as many hex digits as follow it. The N of Nombre is not one, so
        // the byte order mark ends where it should; a first heading starting with A to F would be
        // swallowed.
        f << "\xEF\xBB\xBFNombre;Categoría;Presentación;Precio;Costo;Área;Código;Descripción\n";
        for (int i = 0; i < RENGLONES; ++i) {
            // For i = 42 the price reads $1,242.50 and the code C-42. The last field carries a
            // separator inside its quotes, so a reader has to honour quoting to get eight fields.
            f << "Platillo " << i << ";Comidas;Chico;$1,2" << i % 100 << ".50;30;Cocina;C-" << i
              << ";\"Con salsa; y tortillas\"\n";
        }
        return r;
    }();
    return ruta;
}

const std::string& xlsx()
{
    static const std::string ruta = [] {
        const std::string r = carpeta().filePath("menu.xlsx").toStdString();
        std::string sst =
            R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
        // A string's position in this table is its index, so index i is "Platillo i" and the two
        // headings added after the loop get 20000 and 20001.
        for (int i = 0; i < RENGLONES; ++i) {
            sst += "<si><t>Platillo " + std::to_string(i) + "</t></si>";
        }
        sst += "<si><t>Nombre</t></si><si><t>Precio</t></si></sst>";
        std::string hoja =
            R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
        hoja += R"(<row r="1"><c r="A1" t="s"><v>20000</v></c><c r="B1" t="s"><v>20001</v></c></row>)";
        // Sheet rows count from 1 and the heading has the first, hence i + 2. For i = 0 that is
        // row 2, with string 0 in A2 and 50.5 in B2; the prices climb to 349.5 and start again at
        // i = 300.
        for (int i = 0; i < RENGLONES; ++i) {
            const std::string n = std::to_string(i + 2);
            hoja += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(i) +
                    "</v></c><c r=\"B" + n + "\"><v>" + std::to_string(50 + i % 300) + ".5</v></c></row>";
        }
        hoja += "</sheetData></worksheet>";
        static const std::string libro =
            R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Menu" sheetId="1" r:id="rId1"/></sheets></workbook>)";
        static const std::string rels =
            R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="x" Target="worksheets/sheet1.xml"/></Relationships>)";
        static std::string sst_vivo, hoja_viva;
        sst_vivo = std::move(sst);
        hoja_viva = std::move(hoja);
        int e = 0;
        zip_t* z = zip_open(r.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &e);
        // The first pair names its type so that the list's element type can be deduced; the other
        // three convert to it. The strings go in by pointer because the archive does not copy
        // them: they must stay alive and unchanged until zip_close.
        for (const auto& [nombre, texto] :
             {std::pair<const char*, const std::string*>{"xl/workbook.xml", &libro},
              {"xl/_rels/workbook.xml.rels", &rels},
              {"xl/sharedStrings.xml", &sst_vivo},
              {"xl/worksheets/sheet1.xml", &hoja_viva}}) {
            zip_file_add(z, nombre, zip_source_buffer(z, texto->data(), texto->size(), 0), 0);
        }
        // The compressing and writing happen here, not in zip_file_add.
        zip_close(z);
        return r;
    }();
    return ruta;
}

// Linux gives ru_maxrss in kilobytes, so dividing by 1024 yields megabytes. It is the peak of the
// whole process since its start, earlier benchmarks and test data included, and it never goes
// down.
void reportar_pico(benchmark::State& state)
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["pico_rss_mb"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_leer_csv(benchmark::State& state)
{
    const auto& r = csv();
    for (auto _ : state) {
        benchmark::DoNotOptimize(lt::leer(r));
    }
}
BENCHMARK(BM_leer_csv)->Unit(benchmark::kMillisecond);

void BM_leer_csv_base(benchmark::State& state)
{
    const auto& r = csv();
    for (auto _ : state) {
        std::ifstream f(r, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        const std::string todo = ss.str();
        // Starts with one open row, and each newline closes a field and opens another row. The
        // file's final newline therefore leaves an empty row at the end: 20 002 for 20 001 lines.
        // Quotes are plain characters here, so a dish row splits into nine pieces.
        std::vector<std::vector<std::string>> filas(1);
        std::string campo;
        for (char c : todo) {
            if (c == ';') {
                filas.back().push_back(std::move(campo));
                // A moved-from string has no promised content; clearing it makes the next field
                // start empty.
                campo.clear();
            } else if (c == '\n') {
                filas.back().push_back(std::move(campo));
                campo.clear();
                filas.emplace_back();
            } else {
                campo += c;
            }
        }
        benchmark::DoNotOptimize(filas);
    }
}
BENCHMARK(BM_leer_csv_base)->Unit(benchmark::kMillisecond);

void BM_leer_xlsx(benchmark::State& state)
{
    const auto& r = xlsx();
    for (auto _ : state) {
        benchmark::DoNotOptimize(lt::leer(r));
    }
    reportar_pico(state);
}
BENCHMARK(BM_leer_xlsx)->Unit(benchmark::kMillisecond);

void BM_leer_xlsx_base(benchmark::State& state)
{
    const auto& r = xlsx();
    for (auto _ : state) {
        int e = 0;
        zip_t* z = zip_open(r.c_str(), ZIP_RDONLY, &e);
        std::int64_t tokens = 0;
        for (const char* m : {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                              "xl/worksheets/sheet1.xml"}) {
            zip_file_t* f = zip_fopen(z, m, 0);
            // One reader per member, since each member is an XML document of its own.
            QXmlStreamReader x;
            char buf[65536];
            zip_int64_t n = 0;
            while ((n = zip_fread(f, buf, sizeof buf)) > 0) {
                x.addData(QByteArray(buf, static_cast<qsizetype>(n)));
                // When a chunk stops in the middle of the document, the reader reports a premature
                // end and atEnd() turns true. That error is recoverable: the next addData lets it
                // go on from where it stood.
                while (!x.atEnd()) {
                    x.readNext();
                    ++tokens;
                }
            }
            zip_fclose(f);
        }
        // Closes the archive without writing anything back.
        zip_discard(z);
        benchmark::DoNotOptimize(tokens);
    }
    reportar_pico(state);
}
BENCHMARK(BM_leer_xlsx_base)->Unit(benchmark::kMillisecond);

} // namespace
