// Damaged files of every kind, from a fixed seed: each read gives a table within the caps or a
// NoSePuedeLeer, and none hangs (a watchdog aborts a read that runs too long).
#include "lectores_prueba.h"

#include "oficina/lectores_tabla.h"

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

namespace velmora::pruebas {
namespace {

namespace lt = lectores_tabla;
using reloj = std::chrono::steady_clock;

// Aborts the process when one call runs past its time: a hang must fail loudly, not stall CI.
class Perro
{
  public:
    // m_hilo is declared last, so it is built last: vigilar starts on the new thread only once the
    // mutex, the condition variable and the flags it reads exist. Moving that member up would let
    // the thread read them before they are initialised.
    explicit Perro(std::chrono::seconds plazo)
        : m_plazo(plazo)
        , m_hilo([this] { vigilar(); })
    {
    }
    // Sets m_fin under the lock, wakes the thread and joins it. Destroying a std::thread that is
    // still joinable ends the process, so every way out of a test, early returns included, has to
    // pass through this join.
    ~Perro()
    {
        {
            std::lock_guard l(m_m);
            m_fin = true;
        }
        m_cv.notify_all();
        m_hilo.join();
    }
    // Starts the clock for one case. The name is stored first because it is the only clue printed
    // if the case hangs.
    void empezar(std::string caso)
    {
        std::lock_guard l(m_m);
        m_caso = std::move(caso);
        m_desde = reloj::now();
        m_activo = true;
        m_cv.notify_all();
    }
    // Needs no notify: the thread sees m_activo false at its next look and goes on waiting.
    void terminar()
    {
        std::lock_guard l(m_m);
        m_activo = false;
    }

  private:
    // Runs on its own thread and holds the mutex except while it waits. It looks again at least
    // about every 100 ms, so with a limit of 15 s a hang is reported at roughly 15.1 s.
    void vigilar()
    {
        std::unique_lock l(m_m);
        while (!m_fin) {
            if (m_activo && reloj::now() - m_desde > m_plazo) {
                std::fprintf(stderr, "una lectura no terminó a tiempo: %s\n", m_caso.c_str());
                // A thread stuck inside a read cannot be unwound from here, so the whole process
                // ends.
                std::abort();
            }
            m_cv.wait_for(l, std::chrono::milliseconds(100));
        }
    }
    std::chrono::seconds m_plazo;
    std::mutex m_m;
    std::condition_variable m_cv;
    std::string m_caso;
    reloj::time_point m_desde;
    bool m_activo = false;
    bool m_fin = false;
    std::thread m_hilo;
};

// Reads a whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string contenido(const std::string& ruta)
{
    std::ifstream f(ruta, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Damages a copy of the seed with one to four random edits, each applied to the result of the one
// before. An empty input comes back as it is.
std::string mutar(std::string s, std::mt19937& azar)
{
    if (s.empty()) {
        return s;
    }
    // Gives an index from 0 to n - 1. n must be at least 1: with 0 the subtraction wraps round to
    // the largest size_t. The engine's sequence is fixed by the standard but the distribution's is
    // not, so one seed may give other cases under another standard library.
    auto al = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(azar); };
    const int veces = 1 + static_cast<int>(al(4));
    // Emptiness is checked again on each pass, since a truncation to 0 or a deletion can leave
    // nothing to index.
    for (int k = 0; k < veces && !s.empty(); ++k) {
        switch (al(5)) {
        case 0: // bit flips
            // The limit is drawn anew on each pass: at least one bit is flipped, at most eight,
            // and short runs are likelier.
            for (int i = 0; i < 1 + static_cast<int>(al(8)); ++i) {
                s[al(s.size())] ^= static_cast<char>(1u << al(8));
            }
            break;
        case 1: // truncation
            s.resize(al(s.size()));
            break;
        case 2: { // a span repeated
            const std::size_t desde = al(s.size());
            // desde is below the size, so at least one byte remains and al never gets 0. The span
            // is 1 to 64 bytes and goes in 1 to 200 times, adding at most 12800 bytes per edit.
            const std::size_t largo = 1 + al(std::min<std::size_t>(64, s.size() - desde));
            const std::string tramo = s.substr(desde, largo);
            std::string repetido;
            for (std::size_t i = 0, n = 1 + al(200); i < n; ++i) {
                repetido += tramo;
            }
            s.insert(desde, repetido);
            break;
        }
        case 3: // a random byte written
            s[al(s.size())] = static_cast<char>(al(256));
            break;
        default: { // a span deleted
            const std::size_t desde = al(s.size());
            s.erase(desde, 1 + al(std::min<std::size_t>(32, s.size() - desde)));
            break;
        }
        }
    }
    return s;
}

// The ASSERT macros return only from this function, so callers must ask HasFatalFailure to stop
// their own loop.
void dentro_de_los_topes(const lt::TablaLeida& t, const std::string& caso)
{
    ASSERT_LE(t.encabezados.size(), static_cast<std::size_t>(lt::TOPE_COLUMNAS)) << caso;
    ASSERT_LE(t.renglones.size(), static_cast<std::size_t>(lt::TOPE_RENGLONES)) << caso;
    std::int64_t celdas = static_cast<std::int64_t>(t.encabezados.size());
    for (const auto& r : t.renglones) {
        ASSERT_LE(r.size(), static_cast<std::size_t>(lt::TOPE_COLUMNAS)) << caso;
        celdas += static_cast<std::int64_t>(r.size());
        for (const auto& c : r) {
            // Counts code points: bytes would count an accented letter twice, and UTF-16 units
            // would do so for characters outside the basic plane.
            ASSERT_LE(QString::fromStdString(c).toUcs4().size(), lt::TOPE_CARACTERES_CELDA) << caso;
        }
    }
    ASSERT_LE(celdas, lt::TOPE_CELDAS + lt::TOPE_COLUMNAS) << caso;
}

struct Semilla
{
    const char* extension;
    std::string bytes;
};

class Fuzz : public ::testing::Test
{
  protected:
    // One well-formed file per reader, each touching many branches: quotes, blank lines and short
    // rows, shared and inline strings, a skipped column, a blob, a view, nested JSON. Damage near
    // these reaches deeper code than random bytes would.
    std::vector<Semilla> semillas()
    {
        std::vector<Semilla> s;
        // The literal is split after \xAD because the next letter, a, is a hex digit and would be
        // taken into the escape.
        s.push_back({".csv", "\xEF\xBB\xBFNombre;Precio;Categor\xC3\xAD"
                             "a\r\nTaco;25;\"Comida\"\r\n\"Agua \"\"fr\xC3\xAD"
                             "a\"\"\nde jamaica\";12.5;Bebidas\r\n\r\nMole;;\n"});
        const std::string xlsx = dir.filePath("semilla.xlsx").toStdString();
        escribir_zip(
            xlsx,
            {{"xl/workbook.xml", libro(R"(<sheet name="Productos" sheetId="1" r:id="rId1"/>)")},
             {"xl/_rels/workbook.xml.rels", relaciones()},
             {"xl/sharedStrings.xml", cadenas({"Nombre", "Precio", "Taco", "Agua"})},
             {"xl/worksheets/sheet1.xml",
              hoja(
                  R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)"
                  R"(<row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2"><v>25</v></c></row>)"
                  R"(<row r="3"><c r="A3" t="inlineStr"><is><t>Mole</t></is></c><c r="C3" t="b"><v>1</v></c></row>)")}});
        s.push_back({".xlsx", contenido(xlsx)});
        const std::string db = dir.filePath("semilla.db").toStdString();
        {
            // The inner block closes the connection before the file is read back, so the seed is a
            // finished database.
            SQLite::Database b(db, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            b.exec("PRAGMA page_size=512; CREATE TABLE productos(nombre TEXT, precio REAL, foto BLOB);"
                   "INSERT INTO productos VALUES ('Taco', 25, x'00ff'), ('Agua', 12.5, NULL);"
                   "CREATE INDEX i ON productos(nombre); CREATE VIEW v AS SELECT nombre FROM productos;");
        }
        s.push_back({".db", contenido(db)});
        s.push_back({".json",
                     R"({"version": 1, "productos": [{"nombre": "Taco", "precio": 25, "activo": true},)"
                     R"( {"nombre": "Agua", "precio": 12.5, "extra": {"a": [1, 2, null]}}]})"});
        return s;
    }
    QTemporaryDir dir;
};

TEST_F(Fuzz, ArchivosDanadosDanTablaOFrase)
{
    // A fixed seed repeats the same damage, so the case number in a failure message leads back to
    // the same file.
    std::mt19937 azar(20261226);
    Perro perro(std::chrono::seconds(15));
    const auto inicio = reloj::now();
    for (const auto& semilla : semillas()) {
        const auto desde = reloj::now();
        // Each seed stops at 3000 files or 6 seconds, whichever comes first, so a slow machine
        // runs fewer cases instead of failing.
        for (int i = 0; i < 3000 && reloj::now() - desde < std::chrono::seconds(6); ++i) {
            const std::string ruta =
                dir.filePath(QStringLiteral("caso%1").arg(i)).toStdString() + semilla.extension;
            escribir(ruta, mutar(semilla.bytes, azar));
            const std::string caso = std::string(semilla.extension) + " #" + std::to_string(i);
            perro.empezar(caso);
            try {
                // Only NoSePuedeLeer is caught: another exception type would leave the test body
                // and count as a failure.
                dentro_de_los_topes(lt::leer(ruta), caso);
            } catch (const lt::NoSePuedeLeer& e) {
                EXPECT_GT(std::string(e.what()).size(), 5u) << caso;
            }
            // Listing the parts is tried on the same damaged file and within the same 15 seconds;
            // its result does not matter, only that it ends or refuses.
            try {
                (void)lt::partes_de(ruta);
            } catch (const lt::NoSePuedeLeer&) {
            }
            perro.terminar();
            std::remove(ruta.c_str());
            if (HasFatalFailure()) {
                return;
            }
        }
    }
    // Four seeds at 6 seconds make 24; the rest is room for preparing them and for the last case
    // of each, which may start just before its limit.
    EXPECT_LT(reloj::now() - inicio, std::chrono::seconds(40));
}

TEST_F(Fuzz, PartesDanadasDentroDeUnZipSano)
{
    // The archive is sound and its XML is not: the parser, not libzip, meets the damage.
    std::mt19937 azar(1226);
    Perro perro(std::chrono::seconds(15));
    // XFD is column 24*676 + 6*26 + 4 = 16384, the widest one allowed, so damage to that reference
    // easily lands on either side of the cap.
    const std::string sano = hoja(
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)"
        R"(<row r="2"><c r="A2" t="inlineStr"><is><t>Taco</t></is></c><c r="XFD2"><v>2.5</v></c></row>)");
    const std::string sst = cadenas({"Nombre", "Precio"});
    const auto desde = reloj::now();
    for (int i = 0; i < 1500 && reloj::now() - desde < std::chrono::seconds(8); ++i) {
        const std::string ruta = dir.filePath(QStringLiteral("parte%1.xlsx").arg(i)).toStdString();
        // Cases take turns: 0 damages the workbook, 1 the shared strings, 2 the sheet. The
        // relationships stay whole, so the sheet can still be found when another part is hit.
        const int cual = i % 3;
        escribir_zip(ruta, {{"xl/workbook.xml", cual == 0 ? mutar(libro(), azar) : libro()},
                            {"xl/_rels/workbook.xml.rels", relaciones()},
                            {"xl/sharedStrings.xml", cual == 1 ? mutar(sst, azar) : sst},
                            {"xl/worksheets/sheet1.xml", cual == 2 ? mutar(sano, azar) : sano}});
        const std::string caso = "xlsx interior #" + std::to_string(i);
        perro.empezar(caso);
        try {
            dentro_de_los_topes(lt::leer(ruta), caso);
        } catch (const lt::NoSePuedeLeer&) {
        }
        perro.terminar();
        std::remove(ruta.c_str());
        if (HasFatalFailure()) {
            return;
        }
    }
}

} // namespace
} // namespace velmora::pruebas
