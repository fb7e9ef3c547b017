// The maintenance operations and dialogs driven as an administrator would, with the message
// boxes and the file pickers answered by script, on real database files.
#include "comun/nombre_de_caso.h"
#include "qt_ui/ventana/mantenimiento_qt.h"

#include "datos/database.h"
#include "datos/respaldos_bd.h"
#include "datos/rutas.h"
#include "plataforma/causas.h"
#include "plataforma/registro_errores.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/selector_archivos_qt.h"

#include "comun/datos_test.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace mantenimiento_qt;
using messagebox::PresentadorGrabado;

// Creates the missing folders and replaces what the file held. Binary mode writes the bytes as
// given, so sizes are exact on every platform. The stream is a temporary, so the file is already
// closed on return.
void escribir(const fs::path& ruta, const std::string& texto)
{
    fs::create_directories(ruta.parent_path());
    std::ofstream(ruta, std::ios::binary) << texto;
}

// Reads a setting straight from a file through its own read-only connection, so looking at it
// neither changes the file nor depends on db(), which an import closes. A missing key and an empty
// value both come back as "".
std::string config_en(const fs::path& archivo, const std::string& clave)
{
    SQLite::Database c(archivo.string(), SQLite::OPEN_READONLY);
    SQLite::Statement st(c, "SELECT valor FROM config WHERE clave = ?");
    st.bind(1, clave);
    return st.executeStep() ? st.getColumn(0).getString() : std::string();
}

// Replaces everything that would wait for a person: message boxes are recorded and answered, file
// pickers return guardar_en or abrir_de, and the number prompt returns dias. Each test sets these
// before it acts and then reads pedidos and the recorded boxes.
class Mantenimiento : public pruebas::DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        m_presentador = std::make_unique<PresentadorGrabado>();
        // Every hook installed here hands back the one it replaces, which is kept for TearDown.
        m_respuesta_previa =
            selector_archivos_qt::fijar_respuesta([this](QWidget*, const selector_archivos_qt::Pedido& p) {
                // A save request also records the suggested name, which an open request does not
                // have, so the two leave entries with a different number of parts.
                if (p.modo == selector_archivos_qt::Modo::guardar) {
                    pedidos << p.titulo + "|" + p.inicial + "|" + p.filtro;
                    return guardar_en;
                }
                pedidos << p.titulo + "|" + p.filtro;
                return abrir_de;
            });
        Elector e;
        e.entero = [this](QWidget*, const QString& titulo, const QString& pregunta, int inicial, int minimo,
                          int maximo) {
            // Recorded as title|question|initial|minimum|maximum, so a test can check the limits
            // offered as well as the wording.
            pedidos << QStringLiteral("%1|%2|%3|%4|%5")
                           .arg(titulo, pregunta)
                           .arg(inicial)
                           .arg(minimo)
                           .arg(maximo);
            return dias;
        };
        m_elector_previo = poner_elector(std::move(e));
        // Starts every test from default file operations; those that need a failure put their own
        // in afterwards.
        m_archivos_previos = poner_archivos({});
    }
    void TearDown() override
    {
        // The picker and prompt lambdas capture this, so they must be taken out before the fixture
        // is destroyed, or a later call would use a dead object.
        poner_elector(std::move(m_elector_previo));
        selector_archivos_qt::fijar_respuesta(std::move(m_respuesta_previa));
        poner_archivos(std::move(m_archivos_previos));
        m_presentador.reset();
        DatosTest::TearDown();
    }
    PresentadorGrabado& cajas() { return *m_presentador; }
    // Text of the latest box, or an empty string when none has been shown.
    QString ultimo_mensaje() const
    {
        return m_presentador->cajas().empty() ? QString() : m_presentador->cajas().back().mensaje;
    }
    // Titles in the order the boxes appeared; comparing the whole list also proves that no other
    // box came up.
    QStringList titulos() const
    {
        QStringList t;
        for (const auto& c : m_presentador->cajas()) {
            t << c.titulo;
        }
        return t;
    }
    fs::path respaldos() const { return rutas::respaldos_dir(); }
    // Names of the direct entries of a folder, without descending. A folder that does not exist
    // gives an empty list and not an exception, so "no copies" can be asserted before the folder
    // was ever created.
    std::vector<fs::path> en(const fs::path& carpeta) const
    {
        std::vector<fs::path> r;
        std::error_code ec;
        for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; ++it) {
            r.push_back(it->path().filename());
        }
        // Directory order is unspecified, so the names are sorted to be comparable.
        std::sort(r.begin(), r.end());
        return r;
    }

    // Left unset, it plays a user who cancels the save picker.
    QString guardar_en;
    QString abrir_de;
    // No value means that the number prompt was cancelled.
    std::optional<int> dias;
    QStringList pedidos;

  private:
    std::unique_ptr<PresentadorGrabado> m_presentador;
    Elector m_elector_previo;
    selector_archivos_qt::Respuesta m_respuesta_previa;
    Archivos m_archivos_previos;
};

// ---- the open file and sizes ----

TEST_F(Mantenimiento, RutaDeEsElArchivoAbiertoOLaDeSiempreEnMemoria)
{
    // equivalent compares the files themselves, so two spellings of the same path still match.
    EXPECT_TRUE(fs::equivalent(ruta_de(db()), ruta_db()));
    Database memoria(":memory:");
    // With no file behind it, the path falls back to the usual one, but archivo_abierto still
    // tells that nothing is open there. Importing relies on that difference.
    EXPECT_EQ(ruta_de(memoria), rutas::db_path());
    EXPECT_FALSE(archivo_abierto(memoria));
}

TEST(MegasDeMantenimiento, DosDecimalesConPuntoEnCualquierIdioma)
{
    // A default-built QLocale is a copy of the current default, which makes it possible to restore
    // it below.
    const QLocale previo;
    // German writes a decimal comma, so formatting that followed the locale would give "1,50"
    // here.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // 1572864 / 1048576 = 1.5, shown with two decimals.
    EXPECT_EQ(megas(1572864), "1.50");
    EXPECT_EQ(megas(0), "0.00");
    QLocale::setDefault(previo);
}

// ---- export ----

TEST_F(Mantenimiento, ExportaUnaCopiaSanaMientrasCuatroHilosEscriben)
{
    guardar_en = QString::fromStdString(ruta("copia.db"));
    std::atomic<bool> alto{false};
    std::vector<std::thread> hilos;
    for (int h = 0; h < 4; ++h) {
        hilos.emplace_back([&, h] {
            while (!alto) {
                db().registrar_auditoria(std::nullopt, "PRUEBA", std::string("hilo"), h, "escribiendo");
            }
            // Each thread closes its own connection before it ends, while the database is still
            // alive.
            db().cerrar_conexion_del_hilo();
        });
    }
    // Until the writers are really at it, however loaded the machine is.
    const auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Gives up after ten seconds, so writers that never get going cannot hang the test.
    while (contar("auditoria") == 0 && std::chrono::steady_clock::now() < hasta) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The result is kept and asserted only after the joins. An ASSERT here would leave the
    // function with threads still running, and destroying a joinable std::thread ends the program.
    const bool ok = exportar_bd(nullptr, db());
    alto = true;
    for (auto& t : hilos) {
        t.join();
    }
    ASSERT_TRUE(ok) << ultimo_mensaje().toStdString();
    // The suggested name carries the test clock's date and time as YYYYMMDD_HHMMSS.
    EXPECT_EQ(pedidos.value(0),
              "Exportar base de datos|restaurante_backup_20260314_133000.db|Base de datos SQLite "
              "(*.db);;Todos los archivos (*.*)");
    EXPECT_EQ(titulos(), QStringList{"Exportación completa"});
    EXPECT_EQ(ultimo_mensaje(), "Base de datos exportada a:\n" + guardar_en);
    SQLite::Database copia(ruta("copia.db"), SQLite::OPEN_READONLY);
    // SQLite answers with the single row "ok" when it finds no damage, so a copy torn by the
    // concurrent writes would show here.
    EXPECT_EQ(copia.execAndGet("PRAGMA integrity_check").getString(), "ok");
    // The wait above guarantees a row before the export began, so an empty table would mean the
    // copy missed committed data.
    EXPECT_GT(copia.execAndGet("SELECT COUNT(*) FROM auditoria").getInt64(), 0);
}

TEST_F(Mantenimiento, ExportarSobreElArchivoAbiertoSeNiega)
{
    // The chosen target is the very file that is open; writing over it would destroy the data
    // being exported.
    guardar_en = QString::fromStdString(ruta_db());
    db().set_config("marca", "viva");
    EXPECT_FALSE(exportar_bd(nullptr, db()));
    EXPECT_EQ(titulos(), QStringList{"Error al exportar"});
    EXPECT_TRUE(ultimo_mensaje().startsWith("No se pudo exportar la base de datos:\n"));
    // The marker is read back through the same object: the data is intact and the connection still
    // works.
    EXPECT_EQ(db().config_texto("marca"), "viva");
}

// guardar_en stays unset, so the picker returns as cancelled; that is neither a success nor an
// error, and no box is shown.
TEST_F(Mantenimiento, ExportarCanceladoNoEscribeNada)
{
    EXPECT_FALSE(exportar_bd(nullptr, db()));
    EXPECT_TRUE(cajas().cajas().empty());
}

// ---- import ----

class Importar : public Mantenimiento
{
  protected:
    // The chosen file is first copied beside the open one under this name and renamed over it at
    // the end. If it is still there after a failure, the cleanup was missed.
    fs::path importando() const { return fs::path(ruta_db() + ".importando"); }
    // What every import refused before the replacement must leave: no side copy, the database
    // still open and the old marker in place.
    void esperar_intacta()
    {
        EXPECT_FALSE(fs::exists(importando()));
        EXPECT_FALSE(db().cerrada());
        EXPECT_EQ(db().config_texto("marca"), "vieja");
    }
    void SetUp() override
    {
        Mantenimiento::SetUp();
        // Old data is marked "vieja", and the tests that import mark theirs "importada", so one
        // setting tells which database is in place.
        db().set_config("marca", "vieja");
    }
};

TEST_F(Importar, ArchivoDeTextoNoEsUnaBaseValida)
{
    escribir(ruta("notas.db"), "esto no es una base de datos, son notas de la cocina\n");
    abrir_de = QString::fromStdString(ruta("notas.db"));
    EXPECT_FALSE(importar_bd(nullptr, db()));
    EXPECT_EQ(titulos(), QStringList{"Error"});
    EXPECT_TRUE(ultimo_mensaje().startsWith("El archivo seleccionado no es una base de datos válida:\n"));
    // Something must follow the fixed heading: the user is told a cause and not just that it
    // failed.
    EXPECT_GT(ultimo_mensaje().size(),
              QString("El archivo seleccionado no es una base de datos válida:\n").size());
    esperar_intacta();
}

// The engine's complaint about the chosen file reaches the box in the user's words; its own
// text goes to the log.
struct CasoArchivoMalo
{
    // nombre picks the kind of damage in the test and also names the case; causa is the exact
    // sentence expected after the heading.
    const char* nombre;
    const char* causa;
};
class ImportarArchivoMalo : public Importar, public ::testing::WithParamInterface<CasoArchivoMalo>
{
  protected:
    // A real database whose first page, after the header, is overwritten.
    void danar(const fs::path& archivo)
    {
        {
            // The inner scope closes the connection, so SQLite has written everything before the
            // bytes are overwritten.
            SQLite::Database otra(archivo.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            // The tables an import looks for are there, so the refusal must come from the damage
            // and not from a missing table.
            otra.exec("CREATE TABLE ventas (id INTEGER); CREATE TABLE empleados (id INTEGER); "
                      "CREATE TABLE productos (id INTEGER)");
        }
        // Opening for both reading and writing keeps the contents; output alone would truncate the
        // file.
        std::fstream f(archivo, std::ios::in | std::ios::out | std::ios::binary);
        // SQLite's header takes the first 100 bytes, and 100 + 3996 = 4096, the default page size.
        // The file is still recognised as a database, but the rest of its first page, where the
        // schema is, cannot be read.
        f.seekp(100);
        f << std::string(3996, '\xff');
    }
};

TEST_P(ImportarArchivoMalo, LaCausaEnEspanol)
{
    const std::string caso = GetParam().nombre;
    std::vector<std::string> originales;
    const auto registro_previo =
        registro_errores::fijar_destino([&](const std::string&, const std::string& original,
                                            const std::string&) { originales.push_back(original); });
    // Declared out here so that the lock is still held while the import runs.
    std::unique_ptr<SQLite::Database> dueno;
    const fs::path elegido = ruta("elegido.db");
    if (caso == "no_es_base") {
        // Long enough to be two pages, but without SQLite's header.
        escribir(elegido, std::string(8192, 'x'));
    } else if (caso == "danada") {
        danar(elegido);
    } else if (caso == "carpeta") {
        fs::create_directories(elegido);
    } else if (caso == "bloqueada") {
        // Another program holds the file's exclusive lock.
        dueno = std::make_unique<SQLite::Database>(elegido.string(),
                                                   SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        dueno->exec("PRAGMA locking_mode = EXCLUSIVE");
        dueno->exec("CREATE TABLE ventas (id INTEGER)");
        // Left uncommitted on purpose: the exclusive lock lasts until dueno is destroyed at the
        // end of the test.
        dueno->exec("BEGIN EXCLUSIVE");
    }
    abrir_de = QString::fromStdString(elegido.string());
    EXPECT_FALSE(importar_bd(nullptr, db()));
    // Restored before any assertion can leave the function, because the lambda writes to a local
    // vector.
    registro_errores::fijar_destino(registro_previo);
    EXPECT_EQ(titulos(), QStringList{"Error"});
    EXPECT_EQ(ultimo_mensaje(), QStringLiteral("El archivo seleccionado no es una base de datos válida:\n") +
                                    QString::fromUtf8(GetParam().causa))
        << ultimo_mensaje().toStdString();
    // One failure gives exactly one log entry. This is an ASSERT because the next line reads the
    // first element.
    ASSERT_EQ(originales.size(), 1u);
    // The log must keep the engine's wording and not the translated sentence, or the technical
    // detail would be lost.
    EXPECT_FALSE(QString::fromStdString(originales[0]).contains(QString::fromUtf8(GetParam().causa)));
    esperar_intacta();
}

INSTANTIATE_TEST_SUITE_P(
    Archivos, ImportarArchivoMalo,
    ::testing::Values(CasoArchivoMalo{"no_es_base", "El archivo no es una base de datos."},
                      CasoArchivoMalo{"danada", "El archivo está dañado."},
                      CasoArchivoMalo{"carpeta",
                                      "No se pudo leer el archivo (es una carpeta o el disco tiene "
                                      "fallas)."},
                      CasoArchivoMalo{"bloqueada",
                                      "La base de datos está en uso por otro programa; espera un "
                                      "momento y vuelve a intentarlo."}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

TEST_F(Importar, BaseSinEmpleadosNoEsDeEsteSistema)
{
    {
        SQLite::Database otra(ruta("otra.db"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // A sound SQLite file with two of the expected tables but no empleados: it gets past the
        // validity check and is refused for its contents, with a different message.
        otra.exec("CREATE TABLE ventas (id INTEGER); CREATE TABLE productos (id INTEGER)");
    }
    abrir_de = QString::fromStdString(ruta("otra.db"));
    EXPECT_FALSE(importar_bd(nullptr, db()));
    EXPECT_EQ(ultimo_mensaje(), "El archivo seleccionado no parece ser una base de datos de este sistema.");
    esperar_intacta();
}

TEST_F(Importar, DecirQueNoNoTocaNada)
{
    Database otra(ruta("otra.db"));
    otra.set_config("marca", "importada");
    abrir_de = QString::fromStdString(ruta("otra.db"));
    // The answer is set beforehand, because the box is answered while importar_bd is running.
    cajas().responder(QMessageBox::No);
    EXPECT_FALSE(importar_bd(nullptr, db()));
    EXPECT_EQ(titulos(), QStringList{"Confirmar importación"});
    EXPECT_EQ(ultimo_mensaje(),
              "Se va a reemplazar TODA la información del sistema por la del archivo elegido.\n\nLo "
              "que haya ahora se pierde. ¿Continuar?");
    esperar_intacta();
}

TEST_F(Importar, ReemplazaConLoDelLogSinMezclarYGuardaLoAnterior)
{
    // The chosen file is still open elsewhere, with its last changes only in its log.
    Database otra(ruta("otra.db"));
    // Stops SQLite from moving the log into the main file by itself, so the marker stays in the
    // -wal file.
    otra.conn().exec("PRAGMA wal_autocheckpoint = 0");
    otra.set_config("marca", "importada");
    // Checks the premise: with an empty log, the test would pass without proving that the log is
    // read too.
    ASSERT_GT(fs::file_size(ruta("otra.db") + "-wal"), 0u);
    // What the close rules would stop at: an open shift in the database being replaced.
    db().abrir_turno(std::string("admin"), 500.0);
    abrir_de = QString::fromStdString(ruta("otra.db"));
    cajas().responder(QMessageBox::Yes);
    int cierres = 0;
    // The callback must run exactly once and while the database is still open, so that whoever
    // uses it can let go before it is closed.
    ASSERT_TRUE(importar_bd(nullptr, db(), [&] {
        ++cierres;
        EXPECT_FALSE(db().cerrada());
    })) << ultimo_mensaje().toStdString();
    EXPECT_EQ(cierres, 1);
    EXPECT_TRUE(db().cerrada());
    EXPECT_EQ(titulos(), (QStringList{"Confirmar importación", "Importación completa"}));
    // The earlier data goes to respaldos, stamped with the test clock.
    const fs::path previo = respaldos() / "antes_de_importar_20260314_133000.db";
    EXPECT_EQ(ultimo_mensaje(),
              "La base de datos se reemplazó.\n\nEl sistema se va a cerrar: ábrelo de nuevo para "
              "trabajar con la información importada.\n\nSe guardó un respaldo previo en:\n" +
                  QString::fromStdString(previo.string()));
    EXPECT_FALSE(fs::exists(ruta_db() + ".importando"));
    // Both files are read through separate connections, as db() is closed by now: the live one has
    // the imported marker and the backup has the old one.
    EXPECT_EQ(config_en(ruta_db(), "marca"), "importada");
    EXPECT_EQ(config_en(previo, "marca"), "vieja");
    {
        SQLite::Database c(previo.string(), SQLite::OPEN_READONLY);
        // The open shift went into the backup, so even unfinished work can be recovered from it.
        EXPECT_EQ(c.execAndGet("SELECT COUNT(*) FROM turnos_caja WHERE fecha_cierre IS NULL").getInt64(), 1);
    }
    // The next start opens the imported data, whose schema it upgrades as always.
    Database siguiente(ruta_db());
    EXPECT_EQ(siguiente.config_texto("marca"), "importada");
    // The replaced database had an open shift and the imported one had none; finding one here
    // would mean that old rows had leaked in.
    EXPECT_FALSE(siguiente.turno_abierto());
}

TEST_F(Importar, RenombreFallidoQuitaLaCopiaYPideReiniciar)
{
    Database otra(ruta("otra.db"));
    otra.set_config("marca", "importada");
    abrir_de = QString::fromStdString(ruta("otra.db"));
    cajas().responder(QMessageBox::Yes);
    Archivos a;
    // Only the rename is replaced, so the copies are made normally and the failure comes at the
    // last step.
    a.renombrar = [](const fs::path& de, const fs::path& hacia) {
        throw fs::filesystem_error("bloqueado por otro programa", de, hacia,
                                   std::make_error_code(std::errc::permission_denied));
    };
    poner_archivos(a);
    EXPECT_FALSE(importar_bd(nullptr, db()));
    EXPECT_EQ(titulos().back(), "Error al importar");
    EXPECT_TRUE(ultimo_mensaje().startsWith("No se pudo reemplazar la base de datos:\n"));
    // By this stage the program cannot just carry on, so the message asks for a restart, unlike
    // the refusals that leave everything open.
    EXPECT_TRUE(ultimo_mensaje().endsWith("\n\nCierra el sistema y vuelve a abrirlo."));
    EXPECT_FALSE(fs::exists(ruta_db() + ".importando"));
    // Read from the file itself: the failed rename must have left the old data under the original
    // name.
    EXPECT_EQ(config_en(ruta_db(), "marca"), "vieja");
}

TEST_F(Importar, UnLogAjenoQueNoSePudoMezclarDetieneElReemplazo)
{
    Database otra(ruta("otra.db"));
    abrir_de = QString::fromStdString(ruta("otra.db"));
    // Another program writes to the open file and keeps a reader on it, so its log stays.
    SQLite::Database ajeno(ruta_db(), SQLite::OPEN_READWRITE);
    // Without automatic checkpoints, the row inserted next stays in the log.
    ajeno.exec("PRAGMA wal_autocheckpoint = 0");
    ajeno.exec("INSERT INTO config (clave, valor) VALUES ('ajeno', 'si')");
    SQLite::Database lector(ruta_db(), SQLite::OPEN_READONLY);
    // BEGIN alone takes no lock in SQLite; the read transaction starts when the SELECT below
    // steps. From then on the log cannot be truncated, and renaming another file over the database
    // would pair it with a log that is not its own.
    lector.exec("BEGIN");
    SQLite::Statement st(lector, "SELECT COUNT(*) FROM config");
    ASSERT_TRUE(st.executeStep());
    cajas().responder(QMessageBox::Yes);
    EXPECT_FALSE(importar_bd(nullptr, db()));
    EXPECT_EQ(ultimo_mensaje(),
              "No se pudo reemplazar la base de datos:\nOtro programa tiene abierta la base de "
              "datos.\n\nCierra el sistema y vuelve a abrirlo.");
    EXPECT_FALSE(fs::exists(ruta_db() + ".importando"));
    // The log still belongs to the old database and must stay beside it.
    EXPECT_TRUE(fs::exists(ruta_db() + "-wal"));
    // The statement is reset first, so that the COMMIT ends the read transaction.
    st.reset();
    lector.exec("COMMIT");
    // The other program's connection still works and still sees the old data.
    EXPECT_EQ(ajeno.execAndGet("SELECT valor FROM config WHERE clave = 'marca'").getString(), "vieja");
}

TEST_F(Importar, SinArchivoAbiertoNoSeReemplazaLaRutaDeSiempre)
{
    Database otra(ruta("otra.db"));
    abrir_de = QString::fromStdString(ruta("otra.db"));
    // ruta_de would give the usual path for this database. Importing must not take that as the
    // target, since nothing open corresponds to it.
    Database memoria(":memory:");
    cajas().responder(QMessageBox::Yes);
    EXPECT_FALSE(importar_bd(nullptr, memoria));
    EXPECT_EQ(titulos().back(), "Error al importar");
    EXPECT_FALSE(memoria.cerrada());
    EXPECT_FALSE(fs::exists(rutas::db_path().string() + ".importando"));
}

// The two copies run side by side; whichever fails, nothing of the other is left behind and
// the open database goes on as it was.
TEST_F(Importar, CopiaDelElegidoFallidaNoDejaNingunaCopia)
{
    escribir(ruta("notas.db"), std::string(8192, 'x'));
    // Calls the replacement directly, without picker or boxes, to see which of the two copies is
    // reported as failed.
    const auto r = reemplazar_con(db(), ruta("notas.db"));
    EXPECT_EQ(r.fallo, ResultadoImportacion::Fallo::leer);
    EXPECT_FALSE(r.detalle.empty());
    // The backup may have been finished by the time the other copy fails, so it has to be removed
    // as well.
    EXPECT_TRUE(en(respaldos()).empty());
    esperar_intacta();
}

TEST_F(Importar, RespaldoPrevioFallidoNoDejaLaCopiaDelElegido)
{
    Database otra(ruta("otra.db"));
    otra.set_config("marca", "importada");
    // A plain file where the folder should be makes the backup impossible on any platform, without
    // touching permissions.
    escribir(respaldos(), "un archivo donde iría la carpeta");
    const auto r = reemplazar_con(db(), ruta("otra.db"));
    EXPECT_EQ(r.fallo, ResultadoImportacion::Fallo::respaldar);
    EXPECT_FALSE(r.detalle.empty());
    esperar_intacta();
}

// ---- sample data ----

TEST_F(Mantenimiento, DatosDeEjemploPreguntaLoQueSeVaAQuitar)
{
    db().cargar_bd_ejemplo();
    const ConteoEjemplo antes = db().contar_bd_ejemplo();
    ASSERT_GT(antes.productos, 0);
    cajas().responder(QMessageBox::Yes);
    // The last argument supplies the user's name when it is needed; here it is always "admin".
    ASSERT_TRUE(eliminar_bd_ejemplo(nullptr, db(), [] { return std::optional<std::string>("admin"); }));
    ASSERT_EQ(titulos(), (QStringList{"Eliminar datos de ejemplo", "Listo"}));
    // The first box is the question; the second is the notice that it is done.
    const QString pregunta = cajas().cajas()[0].mensaje;
    EXPECT_TRUE(pregunta.startsWith("Se van a quitar los datos que vinieron de fábrica:\n\n"));
    EXPECT_TRUE(pregunta.contains(QStringLiteral("· Productos: %1\n").arg(antes.productos)));
    EXPECT_TRUE(pregunta.endsWith("\n\nLo que hayas agregado o editado tú NO se toca. ¿Continuar?"));
    EXPECT_EQ(db().contar_bd_ejemplo().productos, 0);
    // Only switched-off sample rows are left now.
    EXPECT_FALSE(eliminar_bd_ejemplo(nullptr, db()));
    EXPECT_EQ(titulos().back(), "Nada que eliminar");
    EXPECT_EQ(ultimo_mensaje(), "No quedan datos de ejemplo en el sistema.");
}

TEST_F(Mantenimiento, DatosDeEjemploListanCadaTablaEnSuOrdenConLasPresentaciones)
{
    db().cargar_bd_ejemplo();
    cajas().responder(QMessageBox::No);
    EXPECT_FALSE(eliminar_bd_ejemplo(nullptr, db()));
    ASSERT_EQ(titulos(), QStringList{"Eliminar datos de ejemplo"});
    // Compared whole, to fix the alphabetical order and the counts of the shipped sample. Changing
    // the sample data means changing these numbers.
    EXPECT_EQ(ultimo_mensaje(),
              "Se van a quitar los datos que vinieron de fábrica:\n\n· Clientes: 5\n· Productos: 28\n"
              "· Proveedores: 8\n· Servicios: 3\n· Variantes: 46\n\nLo que hayas agregado o "
              "editado tú NO se toca. ¿Continuar?");
}

// ---- purge ----

TEST_F(Mantenimiento, DepurarBorraSoloArchivosSueltosYNuncaLaBaseAbierta)
{
    // The open database lives inside respaldos: it and its companions are never purge material.
    fs::create_directories(respaldos());
    // Opened by its own object inside the folder about to be emptied, with its log files beside
    // it.
    Database dentro((respaldos() / "restaurante.db").string());
    dentro.set_config("x", "1");
    // Exactly 1 MB; with the single byte of bloqueado.db the folder still reads 1.00 MB.
    escribir(respaldos() / "restaurante_respaldo_20260101_000000.db", std::string(1048576, 'a'));
    escribir(respaldos() / "bloqueado.db", "b");
    escribir(respaldos() / "sub" / "dentro.txt", "c");
    escribir(rutas::tickets_dir() / "ticket_1.png", "d");
    Archivos a;
    // Imitates a file the system refuses to delete: it reports false and does not throw, and the
    // purge must go on with the others.
    a.borrar = [](const fs::path& p) {
        if (p.filename() == "bloqueado.db") {
            return false;
        }
        return fs::remove(p);
    };
    poner_archivos(a);

    DialogoDepurar d(nullptr, dentro, [] { return std::optional<std::string>("admin"); });
    EXPECT_EQ(d.windowTitle(), "Depurar sistema");
    // The folder holds more than the two files counted: the open database and the contents of sub
    // are left out of both the number and the size.
    EXPECT_EQ(
        d.linea_archivos()->text(),
        QStringLiteral("respaldos: 2 archivo(s), 1.00 MB  ·  tickets: 1 archivo(s), 0.00 MB  ·  reportes: 0 "
                       "archivo(s), 0.00 MB"));
    EXPECT_TRUE(d.linea_tamano()->text().startsWith("Tamaño actual del archivo: "));
    // In a dialog, Enter presses an auto-default button; a deletion must not be that easy to set
    // off.
    EXPECT_FALSE(d.boton_vaciar()->autoDefault());
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_vaciar(), Qt::LeftButton);
    ASSERT_EQ(titulos(), (QStringList{"Vaciar carpetas", "Listo"}));
    // The question counts what was found, 2 + 1 = 3, while the result counts what really went: 2,
    // as one was refused.
    EXPECT_EQ(cajas().cajas()[0].mensaje,
              "Se van a borrar 3 archivo(s) de respaldos, tickets y reportes.\n\nLos "
              "respaldos borrados no se pueden recuperar. ¿Continuar?");
    EXPECT_EQ(ultimo_mensaje(), "Se borraron 2 archivo(s).");
    EXPECT_TRUE(fs::exists(respaldos() / "restaurante.db"));
    EXPECT_TRUE(fs::exists(respaldos() / "bloqueado.db"));
    EXPECT_TRUE(fs::exists(respaldos() / "sub" / "dentro.txt"));
    EXPECT_EQ(dentro.config_texto("x"), "1");
    const auto filas = dentro.listar_auditoria();
    ASSERT_FALSE(filas.empty());
    EXPECT_EQ(filas.front().texto("accion"), "DEPURAR_ARCHIVOS");
    // The record names only the files that were deleted, so bloqueado.db is not in it.
    EXPECT_EQ(filas.front().texto("detalle"),
              "Se eliminaron 2 archivo(s): restaurante_respaldo_20260101_000000.db, ticket_1.png");
    // The line is refreshed after the purge: one file of one byte is left, shown as 0.00. Thirty
    // characters reach just past that figure.
    EXPECT_EQ(d.linea_archivos()->text().left(30), QStringLiteral("respaldos: 1 archivo(s), 0.00 "));
}

// The size shown is what the disk holds: the log folded into the file before measuring, and
// after the VACUUM folded again, so the compacted file is what stays on the disk.
TEST_F(Mantenimiento, DepurarMideElArchivoEnDiscoAntesYDespuesDeCompactar)
{
    const fs::path principal = ruta_db();
    const fs::path wal = ruta_db() + "-wal";
    db().set_config("relleno", std::string(3 * 1048576, 'r'));
    // Blanking the value frees its pages inside the file, but SQLite does not shrink the file
    // until a VACUUM.
    db().set_config("relleno", "");
    DialogoDepurar d(nullptr, db());
    std::error_code ec;
    // Opening the dialog already emptied the log. With an error code a missing file gives the
    // largest value and not zero, so this also requires the log to exist.
    EXPECT_EQ(fs::file_size(wal, ec), 0u);
    const auto antes = fs::file_size(principal);
    EXPECT_GT(antes, 3u * 1048576u);
    EXPECT_EQ(d.linea_tamano()->text(), QStringLiteral("Tamaño actual del archivo: %1 MB").arg(megas(antes)));

    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_optimizar(), Qt::LeftButton);
    ASSERT_EQ(titulos(), (QStringList{"Optimizar base de datos", "Listo"}));
    EXPECT_EQ(ultimo_mensaje(), "La base de datos quedó compactada.");
    // In WAL mode the VACUUM writes its pages to the log; until they are folded in, the main file
    // would keep its old size.
    EXPECT_EQ(fs::file_size(wal, ec), 0u);
    const auto despues = fs::file_size(principal);
    // The 3 MB of freed pages are gone from the disk.
    EXPECT_LT(despues, 1048576u);
    EXPECT_EQ(d.linea_tamano()->text(),
              QStringLiteral("Tamaño actual del archivo: %1 MB").arg(megas(despues)));
    EXPECT_EQ(db().config_texto("relleno"), "");
}

// With nothing to delete there is a single notice and no confirmation.
TEST_F(Mantenimiento, DepurarSinArchivosNoPregunta)
{
    DialogoDepurar d(nullptr, db());
    QTest::mouseClick(d.boton_vaciar(), Qt::LeftButton);
    EXPECT_EQ(titulos(), QStringList{"Nada que borrar"});
    EXPECT_EQ(ultimo_mensaje(), "No hay archivos guardados en esas carpetas.");
}

TEST_F(Mantenimiento, AuditoriaAntiguaPideLosDiasYBorraLoViejo)
{
    db().registrar_auditoria(std::nullopt, "PRUEBA", std::string("x"), std::nullopt, "vieja");
    // Moves the clock two days on, so the first row is two days old and the second is new.
    reloj().poner(QDateTime(QDate(2026, 3, 16), QTime(13, 30, 0)));
    db().registrar_auditoria(std::nullopt, "PRUEBA", std::string("x"), std::nullopt, "nueva");
    DialogoDepurar d(nullptr, db());
    EXPECT_EQ(d.linea_auditoria()->text(), "2 registro(s) de auditoría guardados.");
    // Two days is more than one, so only the first row is due.
    dias = 1;
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_auditoria(), Qt::LeftButton);
    // The prompt offers 365 days and accepts from 1 to 3650.
    EXPECT_EQ(pedidos.value(0),
              "Eliminar auditoría antigua|Eliminar los registros con más de … días:|365|1|3650");
    ASSERT_EQ(titulos(), (QStringList{"Confirmar", "Listo"}));
    EXPECT_EQ(cajas().cajas()[0].mensaje,
              "Se van a borrar los registros de auditoría con más de 1 días.\n\nNo se "
              "pueden recuperar. ¿Continuar?");
    EXPECT_EQ(ultimo_mensaje(), "Se eliminaron los registros antiguos.");
    EXPECT_EQ(contar("auditoria"), 2); // the new row and the purge's own
    // With no value the prompt counts as cancelled, so the list of boxes must not grow.
    dias.reset();
    QTest::mouseClick(d.boton_auditoria(), Qt::LeftButton);
    EXPECT_EQ(titulos().size(), 2); // cancelled: nothing asked
}

TEST_F(Mantenimiento, OptimizarCompactaYDejaSuRegistro)
{
    DialogoDepurar d(nullptr, db(), [] { return std::optional<std::string>("admin"); });
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_optimizar(), Qt::LeftButton);
    ASSERT_EQ(titulos(), (QStringList{"Optimizar base de datos", "Listo"}));
    EXPECT_EQ(ultimo_mensaje(), "La base de datos quedó compactada.");
    // The table was empty before, so this single row is the record of the compaction itself; the
    // label below shows that the dialog counted again afterwards.
    EXPECT_EQ(contar("auditoria"), 1);
    EXPECT_EQ(d.linea_auditoria()->text(), "1 registro(s) de auditoría guardados.");
}

// ---- history wipe ----

struct CasoConteo
{
    // Table name and number of rows, in any order.
    std::vector<std::pair<std::string, std::int64_t>> conteo;
    const char* texto;
};

class CajaDelConteo : public ::testing::TestWithParam<CasoConteo>
{
};

TEST_P(CajaDelConteo, RellenoDe26Y6)
{
    EXPECT_EQ(texto_del_conteo(GetParam().conteo).toStdString(), GetParam().texto);
}

// Labels fill 26 characters, then come a space and the number aligned right in 6, 33 in all. Rows
// with zero get no line. Tables without a label of their own still count: 3 + 2 = 5 shows only the
// total, and 1234 + 12 + 4 = 1250 includes the 4 comandas. The lines keep a fixed order, whatever
// the input's.
INSTANTIATE_TEST_SUITE_P(
    Historial, CajaDelConteo,
    ::testing::Values(CasoConteo{{{"ventas", 0}, {"auditoria", 0}},
                                 "No hay ningún movimiento registrado: el sistema ya está en cero."},
                      CasoConteo{{{"comandas", 3}, {"reservaciones", 2}, {"ventas", 0}},
                                 "                           ——————\nTOTAL                           5"},
                      CasoConteo{{{"auditoria", 12}, {"ventas", 1234}, {"comandas", 4}},
                                 "Ventas                       1234\nRegistros de auditoría         12\n"
                                 "                           ——————\nTOTAL                        1250"}),
    pruebas::NombrePor<&CasoConteo::texto>{});

// Starts with one cash movement and one audit row, so there is something to wipe and the tests can
// tell whether it went.
class BorrarHistorial : public Mantenimiento
{
  protected:
    void SetUp() override
    {
        Mantenimiento::SetUp();
        db().registrar_movimiento_caja("ENTRADA", 100.0, "fondo", std::nullopt);
        db().registrar_auditoria(std::nullopt, "PRUEBA", std::string("x"), std::nullopt, "uno");
    }
    std::vector<fs::path> copias() const { return en(respaldos()); }
};

TEST_F(BorrarHistorial, LaPalabraArmaSinImportarMayusculasNiEspacios)
{
    DialogoBorrarHistorial d(nullptr, db());
    EXPECT_EQ(d.windowTitle(), "Empezar de cero");
    // The count lines up its columns with spaces, which only works in a font of fixed width.
    EXPECT_TRUE(QFontInfo(d.caja_conteo()->font()).fixedPitch())
        << QFontInfo(d.caja_conteo()->font()).family().toStdString();
    EXPECT_TRUE(d.caja_conteo()->text().contains("TOTAL"));
    // isHidden is asked and not isVisible, because the dialog is never shown and so nothing in it
    // would count as visible.
    EXPECT_TRUE(d.grupo_avisos()->isHidden());
    EXPECT_FALSE(d.boton_borrar()->isEnabled());
    EXPECT_FALSE(d.boton_borrar()->autoDefault());
    for (const char* palabra : {"borrar", " BORRAR ", "Borrar"}) {
        // Cleared each time, so each spelling has to arm the button by itself.
        d.campo_palabra()->clear();
        QTest::keyClicks(d.campo_palabra(), palabra);
        EXPECT_TRUE(d.boton_borrar()->isEnabled()) << palabra;
    }
    d.campo_palabra()->clear();
    // One letter short: a beginning of the word is not enough.
    QTest::keyClicks(d.campo_palabra(), "BORRA");
    EXPECT_FALSE(d.boton_borrar()->isEnabled());
    // A shift opened while the dialog is up disarms it at the next keystroke.
    QTest::keyClicks(d.campo_palabra(), "R");
    EXPECT_TRUE(d.boton_borrar()->isEnabled());
    db().abrir_turno(std::string("admin"), 0.0);
    // A trailing space does not change the word, as seen above, so only the new shift can have
    // disarmed the button.
    QTest::keyClick(d.campo_palabra(), Qt::Key_Space);
    EXPECT_FALSE(d.boton_borrar()->isEnabled());
}

TEST_F(BorrarHistorial, TurnoAbiertoAvisaYNoArma)
{
    // Opened before the dialog is built, so the warning must be there from the start and the right
    // word must not be enough.
    db().abrir_turno(std::string("admin"), 0.0);
    DialogoBorrarHistorial d(nullptr, db());
    EXPECT_FALSE(d.grupo_avisos()->isHidden());
    EXPECT_EQ(d.avisos()->text(), "· Hay un turno de caja abierto. Ciérralo antes de borrar.");
    QTest::keyClicks(d.campo_palabra(), "BORRAR");
    EXPECT_FALSE(d.boton_borrar()->isEnabled());
}

TEST_F(BorrarHistorial, BorraYMuestraLaCopiaDelAlmacen)
{
    DialogoBorrarHistorial d(nullptr, db(), [] { return std::optional<std::string>("admin"); });
    // Taken before the wipe, to compare with the number the question states.
    const auto total = d.total();
    QTest::keyClicks(d.campo_palabra(), "BORRAR");
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_borrar(), Qt::LeftButton);
    ASSERT_EQ(titulos(), (QStringList{"Última confirmación", "Historial borrado"}));
    EXPECT_EQ(cajas().cajas()[0].mensaje,
              QStringLiteral("Se van a borrar %1 registro(s) de movimiento.\n\nEsto no se "
                             "puede deshacer. ¿Continuar?")
                  .arg(total));
    const fs::path copia = respaldos() / "antes_de_borrar_historial_20260314_133000.db";
    EXPECT_EQ(ultimo_mensaje(), "El sistema quedó en cero.\n\nSe guardó un respaldo previo en:\n" +
                                    QString::fromStdString(copia.string()));
    EXPECT_TRUE(d.borrado());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Comparing the whole folder proves that the dialog does not make a second copy of its own.
    EXPECT_EQ(copias(), std::vector<fs::path>{copia.filename()}); // one copy, the store's
    EXPECT_EQ(contar("movimientos_caja"), 0);
}

TEST_F(BorrarHistorial, RechazoDelAlmacenNoBorraNiDejaCopia)
{
    DialogoBorrarHistorial d(nullptr, db());
    QTest::keyClicks(d.campo_palabra(), "BORRAR");
    // The button is checked only on keystrokes, so it stays armed; the refusal has to come from
    // the database when the wipe is attempted.
    db().abrir_turno(std::string("admin"), 0.0); // opened after the last keystroke
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_borrar(), Qt::LeftButton);
    ASSERT_EQ(titulos().back(), "No se pudo borrar");
    EXPECT_EQ(ultimo_mensaje(), "Hay un turno de caja abierto. Ciérralo antes de borrar el historial.");
    EXPECT_FALSE(d.borrado());
    EXPECT_EQ(contar("movimientos_caja"), 1);
    // A wipe that was refused must not leave a backup that suggests it took place.
    EXPECT_TRUE(copias().empty());
    // After the refusal the dialog looks at the shift again and disarms itself.
    EXPECT_FALSE(d.boton_borrar()->isEnabled());
}

TEST_F(BorrarHistorial, SinCopiaNoSeBorraNada)
{
    // Makes the backup fail; without a copy the wipe must not start.
    escribir(respaldos(), "un archivo donde debía ir la carpeta");
    DialogoBorrarHistorial d(nullptr, db());
    QTest::keyClicks(d.campo_palabra(), "BORRAR");
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_borrar(), Qt::LeftButton);
    ASSERT_EQ(titulos().back(), "No se pudo respaldar");
    EXPECT_TRUE(
        ultimo_mensaje().startsWith("No se pudo guardar el respaldo previo, así que no se borró nada:\n"));
    EXPECT_EQ(contar("movimientos_caja"), 1);
    EXPECT_FALSE(d.borrado());
}

TEST_F(BorrarHistorial, DecirQueNoNoBorra)
{
    DialogoBorrarHistorial d(nullptr, db());
    QTest::keyClicks(d.campo_palabra(), "borrar");
    cajas().responder(QMessageBox::No);
    QTest::mouseClick(d.boton_borrar(), Qt::LeftButton);
    EXPECT_EQ(contar("movimientos_caja"), 1);
    // The backup is made only after the confirmation, so declining leaves no file behind.
    EXPECT_TRUE(copias().empty());
}

} // namespace
} // namespace velmora
