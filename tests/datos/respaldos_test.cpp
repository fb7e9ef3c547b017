// Backups with their rotation and reminder, compaction and the history wipe.
#include "comun/datos_test.h"
#include "comun/nombre_de_caso.h"

#include "datos/database.h"
#include "datos/respaldos_bd.h"
#include "datos/rutas.h"

#include <SQLiteCpp/Statement.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace velmora::pruebas {
namespace {

namespace fs = std::filesystem;

// Tests the life of a backup: its name, the copy, the rotation that keeps twenty, the reminder to
// keep one elsewhere, and the history wipe that makes a safety copy first. Helpers insert rows
// directly with SQL, run the operation through the store, then open the resulting file on its own
// connection to see what it holds. The test clock decides the file names, so two backups need the
// clock moved between them to get different ones. Wipe tests compare row counts and stock before
// and after.
std::string contenido(const fs::path& ruta)
{
    std::ifstream f(ruta, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string consulta_en(const fs::path& archivo, const std::string& sql)
{
    SQLite::Database copia(archivo.string(), SQLite::OPEN_READONLY);
    SQLite::Statement st(copia, sql);
    st.executeStep();
    return st.getColumn(0).getString();
}

// Every file of the backup folder, by name.
std::vector<std::string> archivos_de_respaldos()
{
    std::vector<std::string> r;
    std::error_code ec;
    // With the error code a missing folder gives an empty list instead of an exception, which the
    // tests that expect no copy rely on.
    for (const auto& e : fs::directory_iterator(rutas::respaldos_dir(), ec)) {
        r.push_back(e.path().filename().string());
    }
    // Directory order is not defined; sorting makes the list comparable.
    std::sort(r.begin(), r.end());
    return r;
}

// The helpers write rows directly and skip the store's own sales logic. Above all, a sale made
// here does not lower the stock, so the stock given to variante is the figure the wipe starts
// from.
class RespaldosTest : public DatosTest
{
  protected:
    // Adds a product with a single variant and returns the id of the variant, not of the product.
    std::int64_t variante(const std::string& producto, const std::string& codigo, int stock, int controla = 1)
    {
        SQLite::Statement p(db().conn(), "INSERT INTO productos (nombre, controla_stock) VALUES (?, ?)");
        p.bind(1, producto);
        p.bind(2, controla);
        p.exec();
        SQLite::Statement v(db().conn(),
                            "INSERT INTO variantes (producto_id, codigo, stock) VALUES (?, ?, ?)");
        // At this point the last inserted row is still the product.
        v.bind(1, db().conn().getLastInsertRowid());
        v.bind(2, codigo);
        v.bind(3, stock);
        v.exec();
        return db().conn().getLastInsertRowid();
    }
    // Takes the connection as a parameter so that a thread can pass its own. Without a variant it
    // makes a sale with no lines.
    std::int64_t venta(SQLite::Database& c, std::optional<std::int64_t> variante_id = std::nullopt,
                       int cantidad = 1)
    {
        SQLite::Statement st(
            c, "INSERT INTO ventas (fecha, total, costo_total) VALUES ('2026-03-14 10:00:00', 50, 20)");
        st.exec();
        // Read before the line is inserted, because that insert changes the last row id of the
        // connection.
        const auto id = c.getLastInsertRowid();
        if (variante_id) {
            SQLite::Statement d(
                c, "INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, cantidad, "
                   "precio_unitario, costo_unitario, subtotal) VALUES (?, ?, 'x', ?, 10, 5, 10)");
            d.bind(1, id);
            d.bind(2, *variante_id);
            d.bind(3, cantidad);
            d.exec();
        }
        return id;
    }
    // Records the return and its single line. The stock is left alone, as with venta.
    void devolucion(std::int64_t venta_id, std::int64_t variante_id, int cantidad)
    {
        SQLite::Statement st(db().conn(), "INSERT INTO devoluciones (venta_id, fecha, monto_total) "
                                          "VALUES (?, '2026-03-14 11:00:00', 10)");
        st.bind(1, venta_id);
        st.exec();
        SQLite::Statement d(db().conn(),
                            "INSERT INTO devolucion_detalle (devolucion_id, variante_id, nombre_producto, "
                            "cantidad, precio_unitario, subtotal) VALUES (?, ?, 'x', ?, 10, 10)");
        d.bind(1, db().conn().getLastInsertRowid());
        d.bind(2, variante_id);
        d.bind(3, cantidad);
        d.exec();
    }
    // A shift is open while its closing date is NULL.
    void turno(bool abierto)
    {
        db().conn().exec(
            std::string("INSERT INTO turnos_caja (empleado_usuario, fecha_apertura, monto_apertura, "
                        "fecha_cierre) VALUES ('ana', '2026-03-14 08:00:00', 500, ") +
            (abierto ? "NULL" : "'2026-03-14 12:00:00'") + ")");
    }
    // Numbers the orders by counting those already there, which is enough while no test deletes
    // some and adds more.
    std::int64_t comanda(const std::string& estado)
    {
        SQLite::Statement st(db().conn(),
                             "INSERT INTO comandas (numero_orden, fecha_servicio, abierta_en, estado) "
                             "VALUES ((SELECT COUNT(*) + 1 FROM comandas), '2026-03-14', "
                             "'2026-03-14 12:00:00', ?)");
        st.bind(1, estado);
        st.exec();
        return db().conn().getLastInsertRowid();
    }
    // A snapshot to compare before and after a refused or failed wipe: rows per table plus the sum
    // of the stock under a key of its own.
    std::map<std::string, long long> filas_de_todo()
    {
        std::map<std::string, long long> r;
        for (const char* t : TABLAS_HISTORIAL) {
            r[t] = contar(t);
        }
        r["reservacion_mesas"] = contar("reservacion_mesas");
        // SUM over no rows is NULL; COALESCE turns it into 0 so that stoll has a number to read.
        r["stock"] = std::stoll(valor("SELECT COALESCE(SUM(stock), 0) FROM variantes"));
        return r;
    }
};

// ---- names, copies and rotation ----

TEST_F(RespaldosTest, NombreDelRespaldo)
{
    // Year, month, day and time in fixed width, so sorting by name is sorting by date. Without an
    // argument the test clock is used.
    EXPECT_EQ(respaldos_bd::nombre_de_respaldo(QDateTime(QDate(2025, 1, 31), QTime(22, 45, 0))),
              "restaurante_respaldo_20250131_224500.db");
    EXPECT_EQ(respaldos_bd::nombre_de_respaldo(), "restaurante_respaldo_20260314_133000.db");
}

TEST_F(RespaldosTest, CrearRespaldoEsUnaCopiaCompletaYPrivada)
{
    db().set_config("clave", "valor");
    const auto ruta = respaldos_bd::crear_respaldo(db());
    EXPECT_EQ(ruta, rutas::respaldos_dir() / "restaurante_respaldo_20260314_133000.db");
    EXPECT_EQ(consulta_en(ruta, "SELECT valor FROM config WHERE clave = 'clave'"), "valor");
    EXPECT_EQ(consulta_en(ruta, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(archivos_de_respaldos(), std::vector<std::string>{"restaurante_respaldo_20260314_133000.db"});
#ifndef _WIN32
    // On POSIX systems the folder is open to its owner alone and the file can be read and written
    // only by the owner, since the copy holds all the business data.
    EXPECT_EQ(fs::status(rutas::respaldos_dir()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(ruta).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
#endif
}

// The destination already holds something that is not a database. It must be replaced whole, not
// opened and written into.
TEST_F(RespaldosTest, RespaldarAReemplazaLoQueHabia)
{
    const fs::path destino = ruta("exportada.db");
    {
        std::ofstream f(destino);
        f << "no es una base de datos";
    }
    db().set_config("clave", "exportada");
    db().respaldar_a(destino);
    EXPECT_EQ(consulta_en(destino, "SELECT valor FROM config WHERE clave = 'clave'"), "exportada");
    EXPECT_FALSE(fs::exists(destino.string() + ".parcial"));
}

TEST_F(RespaldosTest, RespaldarASobreLaBaseAbiertaSeRechaza)
{
    db().set_config("clave", "antes");
    // The log belongs to the open database as much as the main file does, so both paths have to be
    // refused.
    for (const std::string sufijo : {"", "-wal"}) {
        try {
            db().respaldar_a(db().db_name() + sufijo);
            // Does not leave the test, so the second path is tried even if the first was accepted.
            ADD_FAILURE() << "sin rechazo: " << sufijo;
        } catch (const ErrorDeRegla& e) {
            EXPECT_STREQ(e.what(), "No se puede copiar la base de datos sobre sí misma.");
        }
    }
    // Proves that the refusals left a working database: it still takes a write, and the write is
    // there after reopening.
    db().set_config("clave", "despues");
    reabrir();
    EXPECT_EQ(db().config_texto("clave"), "despues");
    EXPECT_EQ(valor("PRAGMA integrity_check"), "ok");
}

// Rows of every size (overflow pages included), part of them still only in the log: the copy
// holds exactly the same rows, as one plain file with nothing beside it.
TEST_F(RespaldosTest, CopiaGrandeIgualALaBaseYSinArchivosAlLado)
{
    // Without automatic checkpoints the later changes stay in the log, which is the case the copy
    // has to handle.
    db().conn().exec("PRAGMA wal_autocheckpoint = 0");
    // Random bytes in hex take twice their count: row 1 has 37 bytes and 74 characters, row 243
    // has 8991 bytes and 17982 characters. Those beyond a page spill into overflow pages.
    db().conn().exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO config (clave, valor) SELECT 'fila' || i, hex(randomblob(i * 37 % 9000)) FROM n");
    // Moves these rows to the main file; the update and the delete that follow then exist only in
    // the log.
    db().consolidar_wal();
    db().conn().exec("UPDATE config SET valor = hex(randomblob(5000)) WHERE clave LIKE 'fila%5'");
    db().conn().exec("DELETE FROM config WHERE clave LIKE 'fila%7'");
    ASSERT_GT(fs::file_size(db().db_name() + "-wal"), 0u);

    const fs::path destino = ruta("copia.db");
    db().respaldar_a(destino);
    for (const char* sufijo : {"-wal", "-shm", "-journal", ".parcial"}) {
        EXPECT_FALSE(fs::exists(destino.string() + sufijo)) << sufijo;
    }
    // A copy still marked as WAL would create companion files when opened; in delete mode it is
    // one file that can be carried off alone.
    EXPECT_EQ(consulta_en(destino, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(consulta_en(destino, "PRAGMA integrity_check"), "ok");
    SQLite::Statement adjuntar(db().conn(), "ATTACH DATABASE ? AS copia");
    adjuntar.bind(1, destino.string());
    adjuntar.exec();
    // EXCEPT shows only the rows missing on one side, so it is asked both ways. It also drops
    // duplicates, hence the row count at the end.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM (SELECT * FROM main.config EXCEPT SELECT * FROM copia.config)"),
              "0");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM (SELECT * FROM copia.config EXCEPT SELECT * FROM main.config)"),
              "0");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM copia.config"), valor("SELECT COUNT(*) FROM main.config"));
    db().conn().exec("DETACH DATABASE copia");
}

// Twenty backups from 1 to 20 February, a foreign file whose name fits the pattern and the new one
// make 22. The two lowest names go, the zeros and 1 February, so the list begins at 2 February.
TEST_F(RespaldosTest, VeinteRespaldosYUnoNuevoDejanVeinte)
{
    fs::create_directories(rutas::respaldos_dir());
    std::vector<std::string> previos;
    for (int i = 0; i < 20; ++i) {
        previos.push_back(respaldos_bd::nombre_de_respaldo(QDateTime(QDate(2026, 2, 1 + i), QTime(9, 0))));
        std::ofstream(rutas::respaldos_dir() / previos.back()) << i;
    }
    // Outside the rotation: another prefix, another extension, a foreign file that matches.
    std::ofstream(rutas::respaldos_dir() / "antes_de_borrar_historial_20260301_090000.db") << "x";
    std::ofstream(rutas::respaldos_dir() / "restaurante_respaldo_notas.txt") << "x";
    // Names are matched without regard to case, and the zeros sort as the oldest date, so this one
    // is rotated out first.
    std::ofstream(rutas::respaldos_dir() / "RESTAURANTE_RESPALDO_00000000_000000.DB") << "x";

    respaldos_bd::crear_respaldo(db());
    const auto quedan = respaldos_bd::respaldos_ordenados();
    ASSERT_EQ(quedan.size(), 20u);
    EXPECT_EQ(quedan.front().filename(), previos[1]);
    EXPECT_EQ(quedan.back().filename(), "restaurante_respaldo_20260314_133000.db");
    EXPECT_TRUE(fs::exists(rutas::respaldos_dir() / "antes_de_borrar_historial_20260301_090000.db"));
    EXPECT_TRUE(fs::exists(rutas::respaldos_dir() / "restaurante_respaldo_notas.txt"));
    EXPECT_FALSE(fs::exists(rutas::respaldos_dir() / "RESTAURANTE_RESPALDO_00000000_000000.DB"));

    // A limit of 0 removes nothing; it must not be read as keep none.
    respaldos_bd::limpiar_respaldos_antiguos(0);
    EXPECT_EQ(respaldos_bd::respaldos_ordenados().size(), 20u);
    respaldos_bd::limpiar_respaldos_antiguos(3);
    EXPECT_EQ(respaldos_bd::respaldos_ordenados().size(), 3u);
}

// The copy is made while others write. It must be intact and hold at least the sales counted just
// before it began; later ones may or may not be in it.
TEST_F(RespaldosTest, RespaldoMientrasCuatroHilosVenden)
{
    std::atomic<bool> parar{false};
    std::atomic<long long> hechas{0};
    std::vector<std::thread> hilos;
    for (int h = 0; h < 4; ++h) {
        hilos.emplace_back([&] {
            while (!parar) {
                // Called inside the thread so that conn is asked for there and not shared from the
                // main one.
                venta(db().conn());
                ++hechas;
            }
        });
    }
    // Waits until the writers are well under way, so the backup does not run against idle threads.
    while (hechas < 400) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const long long antes = contar("ventas");
    const auto ruta = respaldos_bd::crear_respaldo(db());
    // Set only after the copy is finished, so the sales go on during the whole of it.
    parar = true;
    for (auto& h : hilos) {
        h.join();
    }
    EXPECT_EQ(consulta_en(ruta, "PRAGMA integrity_check"), "ok");
    EXPECT_GE(std::stoll(consulta_en(ruta, "SELECT COUNT(*) FROM ventas")), antes);
    EXPECT_GE(antes, 400);
}

#ifndef _WIN32
// The destination fills up half-way through the copy: no file is left and the good
// backups are neither rotated out nor touched.
TEST_F(RespaldosTest, CopiaQueFallaAMitadNoDejaArchivoNiRotaLosBuenos)
{
    std::map<std::string, std::string> buenos;
    for (int i = 0; i < 20; ++i) {
        const auto ruta = respaldos_bd::crear_respaldo(db());
        buenos[ruta.filename().string()] = contenido(ruta);
        // Names go down to the second; without this step the twenty copies would share one name.
        reloj().avanzar_segundos(1);
    }
    // 3000 rows of 1000 random bytes, 2000 characters each in hex, make about 6 MB, well over the
    // limit set below.
    db().conn().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                     "INSERT INTO config (clave, valor) SELECT 'relleno' || i, hex(randomblob(1000)) FROM n");
    db().consolidar_wal();

    rlimit anterior{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &anterior), 0);
    // By default this signal ends the process when a file passes the limit. Ignored, the write
    // fails with an error that the store can report.
    auto senal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tope = anterior;
    tope.rlim_cur = 1024 * 1024; // the copy needs about 6 MB
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tope), 0);
    EXPECT_THROW(respaldos_bd::crear_respaldo(db()), ErrorDelAlmacen);
    // The limit applies to the whole process, so it is lifted before anything else is written, and
    // only then is the signal handler put back.
    setrlimit(RLIMIT_FSIZE, &anterior);
    std::signal(SIGXFSZ, senal);

    std::vector<std::string> esperados;
    // A map is walked in key order, so the expected names come out sorted like the listing they
    // are compared with.
    for (const auto& [nombre, bytes] : buenos) {
        esperados.push_back(nombre);
        EXPECT_EQ(contenido(rutas::respaldos_dir() / nombre), bytes) << nombre;
    }
    // The same list shows both things at once: no partial file was left and no old backup was
    // removed.
    EXPECT_EQ(archivos_de_respaldos(), esperados);
    // The program goes on: the next backup is a whole copy and takes its place in the rotation.
    const auto siguiente = respaldos_bd::crear_respaldo(db());
    EXPECT_EQ(siguiente.parent_path(), rutas::respaldos_dir());
    EXPECT_EQ(consulta_en(siguiente, "SELECT count(*) FROM config WHERE clave LIKE 'relleno%'"), "3000");
    EXPECT_EQ(consulta_en(siguiente, "PRAGMA integrity_check"), "ok");
    const auto despues = archivos_de_respaldos();
    // Still twenty files: the new backup is in and the oldest is out, as in a normal rotation.
    EXPECT_EQ(despues.size(), esperados.size());
    EXPECT_NE(std::find(despues.begin(), despues.end(), siguiente.filename().string()), despues.end());
}
#endif

// A plain file stands where the folder should go, so the folder cannot be created.
TEST_F(RespaldosTest, CarpetaQueNoSePuedeCrear)
{
    std::ofstream(ruta("respaldos")) << "un archivo donde iría la carpeta";
    EXPECT_THROW(respaldos_bd::crear_respaldo(db()), ErrorDelAlmacen);
}

// ---- the reminder ----

struct CasoAviso
{
    const char* guardado; // nullptr = no row
    QDateTime ahora;
    // Whether the reminder is due on that date.
    bool toca;
    // What the setting holds afterwards: the current date if the reminder was due, the old text if
    // not.
    const char* queda;
};

class AvisoExterno : public RespaldosTest, public ::testing::WithParamInterface<CasoAviso>
{
};

// Asking is not a plain query: when the answer is yes the date is stored at once, so a second
// question on the same day gets no.
TEST_P(AvisoExterno, CadaTreintaDias)
{
    const auto& caso = GetParam();
    if (caso.guardado) {
        db().set_config(respaldos_bd::CLAVE_ULTIMO_AVISO, caso.guardado);
    }
    EXPECT_EQ(respaldos_bd::toca_avisar_del_respaldo_externo(db(), caso.ahora), caso.toca);
    EXPECT_EQ(db().config_texto(respaldos_bd::CLAVE_ULTIMO_AVISO), caso.queda);
    if (caso.toca) {
        EXPECT_FALSE(respaldos_bd::toca_avisar_del_respaldo_externo(db(), caso.ahora));
    }
}

const QDateTime HOY(QDate(2026, 3, 14), QTime(13, 30));

// Days are counted by calendar date, not by hours. From 12 February to 14 March there are 30 days,
// so it is due one second after midnight; from 13 February there are 29 and it is not due even at
// 23:59:59. No date or an unreadable one counts as due, and a date in the future does not.
INSTANTIATE_TEST_SUITE_P(
    Respaldos, AvisoExterno,
    ::testing::Values(
        CasoAviso{nullptr, HOY, true, "2026-03-14"}, CasoAviso{"ayer", HOY, true, "2026-03-14"},
        CasoAviso{"2026-03-13", HOY, false, "2026-03-13"},
        CasoAviso{"2026-02-12", QDateTime(QDate(2026, 3, 14), QTime(0, 0, 1)), true, "2026-03-14"},
        CasoAviso{"2026-02-13", QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59)), false, "2026-02-13"},
        CasoAviso{"2026-04-01", HOY, false, "2026-04-01"}),
    pruebas::NombrePor<&CasoAviso::guardado>{});

// ---- compaction and counts ----

TEST_F(RespaldosTest, OptimizarConservaLasFilasYEscribeUnaAuditoria)
{
    const auto v = variante("Refresco", "R-1", 5);
    venta(db().conn(), v);
    db().optimizar_bd("ana");
    EXPECT_EQ(contar("ventas"), 1);
    EXPECT_EQ(contar("variantes"), 1);
    // The id is tested with IS NULL because joining a NULL with || would make the whole text NULL.
    EXPECT_EQ(valor("SELECT accion || '|' || entidad || '|' || (entidad_id IS NULL) || '|' || detalle FROM "
                    "auditoria"),
              "OPTIMIZAR_BD|sistema|1|Se optimizó (VACUUM) la base de datos.");
}

// Thirteen tables in the order of TABLAS_HISTORIAL, including those with no rows. Callers can
// therefore find a table by its position.
TEST_F(RespaldosTest, ContarHistorialVacio)
{
    const auto conteo = db().contar_historial();
    ASSERT_EQ(conteo.size(), 13u);
    for (std::size_t i = 0; i < conteo.size(); ++i) {
        EXPECT_EQ(conteo[i].first, TABLAS_HISTORIAL[i]);
        EXPECT_EQ(conteo[i].second, 0);
    }
}

// ---- the history wipe ----

struct CasoRechazo
{
    // True opens a shift, false leaves an open order: the two situations that stop a wipe.
    bool turno_abierto;
    const char* frase;
};

class BorrarRechazado : public RespaldosTest, public ::testing::WithParamInterface<CasoRechazo>
{
};

// The refusal has to come before the safety copy, so the backup folder must stay empty as well as
// the data unchanged. The sale of 2 units is there so that a wrongly restored stock would show.
TEST_P(BorrarRechazado, NoCambiaNadaNiCopia)
{
    const auto& caso = GetParam();
    const auto v = variante("Refresco", "R-1", 5);
    venta(db().conn(), v, 2);
    if (caso.turno_abierto) {
        turno(true);
    } else {
        comanda("Abierta");
    }
    const auto antes = filas_de_todo();
    try {
        db().borrar_historial(true, "ana");
        FAIL();
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), caso.frase);
    }
    EXPECT_EQ(filas_de_todo(), antes);
    EXPECT_TRUE(archivos_de_respaldos().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Respaldos, BorrarRechazado,
    ::testing::Values(
        CasoRechazo{true, "Hay un turno de caja abierto. Ciérralo antes de borrar el historial."},
        CasoRechazo{false, "Hay una orden abierta. Cóbrala o cancélala antes de borrar el historial."}),
    pruebas::NombrePor<&CasoRechazo::frase>{});

// Four variants cover the stock sum, which is stock plus sold minus returned: Agua 3 + 10 - 2 =
// 11, Bistec 0 + 4 = 4, Cafe unsold and still 7, Dulce 0 - 3 held at 0 instead of going negative.
TEST_F(RespaldosTest, BorrarRestauraElStockYReiniciaLosNumeros)
{
    const auto a = variante("Agua", "A-1", 3);
    // Its product does not control stock, yet the 4 units sold are added back all the same.
    const auto b = variante("Bistec", "B-1", 0, 0);
    const auto c = variante("Cafe", "C-1", 7);
    const auto d = variante("Dulce", "", 0);
    // The helper always binds a text, so the NULL code is set here. The result must report it as
    // an empty text.
    db().conn().exec("UPDATE variantes SET codigo = NULL WHERE codigo = ''");
    const auto v1 = venta(db().conn(), a, 6);
    venta(db().conn(), a, 4);
    venta(db().conn(), b, 4);
    devolucion(v1, a, 2);
    // A return with nothing sold of that variant: the sale it belongs to has no lines.
    devolucion(venta(db().conn()), d, 3);
    // Closed shift and charged order, because open ones would stop the wipe.
    turno(false);
    comanda("Cobrada");
    db().registrar_auditoria("ana", "X", std::nullopt, std::nullopt, "antes");

    const auto r = db().borrar_historial(true, "ana");
    EXPECT_EQ(valor("SELECT stock FROM variantes WHERE id = " + std::to_string(a)), "11");
    EXPECT_EQ(valor("SELECT stock FROM variantes WHERE id = " + std::to_string(b)), "4");
    EXPECT_EQ(valor("SELECT stock FROM variantes WHERE id = " + std::to_string(c)), "7");
    EXPECT_EQ(valor("SELECT stock FROM variantes WHERE id = " + std::to_string(d)), "0");
    // Agua, Bistec and Dulce, in that order. Dulce is listed although it went from 0 to 0; Cafe
    // had no movement and is left out.
    ASSERT_EQ(r.stock_restaurado.size(), 3u);
    EXPECT_EQ(r.stock_restaurado[0].producto, "Agua");
    EXPECT_EQ(r.stock_restaurado[0].codigo, "A-1");
    EXPECT_EQ(r.stock_restaurado[0].antes, 3);
    EXPECT_EQ(r.stock_restaurado[0].despues, 11);
    EXPECT_EQ(r.stock_restaurado[2].producto, "Dulce");
    EXPECT_EQ(r.stock_restaurado[2].codigo, "");

    EXPECT_EQ(r.borradas, 4 + 3 + 2 + 2 + 1 + 1 + 1);
    EXPECT_EQ(r.detalle,
              "Se borró el historial de operaciones: 14 registro(s) en 13 tablas (ventas: 4, turnos de "
              "caja: 1, registros de auditoría: 1). Se devolvió al stock lo vendido en 3 variante(s).");
    // The wipe's own record is written after the audit table is emptied and its counter restarted,
    // so it survives and gets id 1.
    EXPECT_EQ(valor("SELECT id || '|' || accion || '|' || detalle FROM auditoria"),
              "1|BORRAR_HISTORIAL|" + r.detalle);
    EXPECT_EQ(contar("auditoria"), 1);
    for (const char* t :
         {"ventas", "venta_detalle", "devoluciones", "devolucion_detalle", "turnos_caja", "comandas"}) {
        EXPECT_EQ(contar(t), 0) << t;
    }
    EXPECT_EQ(venta(db().conn()), 1);

    // The safety copy holds the history as it was.
    ASSERT_FALSE(r.respaldo.empty());
    EXPECT_EQ(r.respaldo.filename(), "antes_de_borrar_historial_20260314_133000.db");
    EXPECT_EQ(consulta_en(r.respaldo, "SELECT COUNT(*) FROM ventas"), "4");
    // The safety copy has a prefix of its own, so the rotation does not count it and cannot delete
    // it.
    EXPECT_TRUE(respaldos_bd::respaldos_ordenados().empty());
}

// The sale of 6 is erased, but the stock stays at 3 instead of rising to 9.
TEST_F(RespaldosTest, BorrarSinRestaurarNoTocaElStock)
{
    const auto a = variante("Agua", "A-1", 3);
    venta(db().conn(), a, 6);
    const auto r = db().borrar_historial(false);
    EXPECT_TRUE(r.stock_restaurado.empty());
    EXPECT_EQ(valor("SELECT stock FROM variantes"), "3");
    EXPECT_TRUE(r.detalle.ends_with("El stock no se modificó."));
}

TEST_F(RespaldosTest, BorrarConUnaReservacionSentadaYOtraPorVenir)
{
    db().conn().exec("INSERT INTO mesas (numero) VALUES ('1')");
    const auto orden = comanda("Cobrada");
    // At 13:30 on 14 March: one booking already seated, one for tomorrow and one from yesterday
    // still marked Pendiente.
    db().conn().exec("INSERT INTO reservaciones (nombre, fecha_hora, estado, comanda_id) VALUES "
                     "('Sentada', '2026-03-14 12:00:00', 'Sentada', " +
                     std::to_string(orden) +
                     "), "
                     "('Mañana', '2026-03-15 20:00:00', 'Pendiente', NULL), "
                     "('Vencida', '2026-03-13 20:00:00', 'Pendiente', NULL)");
    db().conn().exec("INSERT INTO reservacion_mesas (reservacion_id, mesa_id) VALUES (1, 1), (2, 1), (3, 1)");
    // Position 1 is reservaciones. The count is 2, not 3, because it announces what the wipe will
    // remove: the seated booking and the overdue one.
    EXPECT_EQ(db().contar_historial()[1].second, 2);

    const auto r = db().borrar_historial();
    EXPECT_EQ(r.conteo[1], (std::pair<std::string, std::int64_t>{"reservaciones", 2}));
    EXPECT_EQ(contar("comandas"), 0);
    // The booking still to come is not history, so it stays, and so does its table link, the one
    // with id 2.
    EXPECT_EQ(valor("SELECT group_concat(nombre) FROM reservaciones"), "Mañana");
    EXPECT_EQ(valor("SELECT group_concat(reservacion_id) FROM reservacion_mesas"), "2");
}

// Two wipes within one second: the first safety copy, which holds the history, stays.
TEST_F(RespaldosTest, DosBorradosEnElMismoSegundoNoPisanLaPrimeraCopia)
{
    venta(db().conn());
    venta(db().conn());
    const auto primero = db().borrar_historial(true, "ana");
    const auto segundo = db().borrar_historial(true, "ana");
    EXPECT_EQ(primero.respaldo.filename(), "antes_de_borrar_historial_20260314_133000.db");
    // The name only goes down to the second, so the second copy gets the suffix _2 instead of
    // writing over the first.
    EXPECT_EQ(segundo.respaldo.filename(), "antes_de_borrar_historial_20260314_133000_2.db");
    EXPECT_EQ(consulta_en(primero.respaldo, "SELECT COUNT(*) FROM ventas"), "2");
    // Taken after the first wipe, so it has no sales left to hold. Had it replaced the first copy,
    // the history would be gone.
    EXPECT_EQ(consulta_en(segundo.respaldo, "SELECT COUNT(*) FROM ventas"), "0");
}

// Without its safety copy the wipe does not start.
TEST_F(RespaldosTest, BorrarSinPoderCopiarNoBorraNada)
{
    const auto a = variante("Agua", "A-1", 3);
    venta(db().conn(), a, 2);
    turno(false);
    std::ofstream(ruta("respaldos")) << "un archivo donde iría la carpeta";
    // Taken after the obstacle is in place, so it reflects exactly what the failed wipe found.
    const auto antes = filas_de_todo();
    EXPECT_THROW(db().borrar_historial(true, "ana"), ErrorDelAlmacen);
    EXPECT_EQ(filas_de_todo(), antes);
    EXPECT_EQ(valor("SELECT stock FROM variantes"), "3"); // not raised by the 2 sold
}

// A failure on the last table leaves everything as it was: stock, rows and counters.
TEST_F(RespaldosTest, BorrarEsTodoONada)
{
    const auto a = variante("Agua", "A-1", 3);
    venta(db().conn(), a, 6);
    turno(false);
    // The trigger below fires once per deleted row, so the audit table needs at least one for the
    // failure to happen.
    db().registrar_auditoria("ana", "X", std::nullopt, std::nullopt, "antes");
    db().conn().exec(
        "CREATE TRIGGER falla BEFORE DELETE ON auditoria BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
    const auto antes = filas_de_todo();
    // The wipe also restarts the id counters, so they have to return to their old values along
    // with the rows.
    const auto secuencias = valor("SELECT group_concat(name || seq) FROM sqlite_sequence");
    EXPECT_THROW(db().borrar_historial(true, "ana"), ErrorDelAlmacen);
    EXPECT_EQ(filas_de_todo(), antes);
    EXPECT_EQ(valor("SELECT group_concat(name || seq) FROM sqlite_sequence"), secuencias);
    // Without the rollback it would read 9, the 6 sold units added back to a sale that still
    // exists.
    EXPECT_EQ(valor("SELECT stock FROM variantes"), "3");
}

} // namespace
} // namespace velmora::pruebas
