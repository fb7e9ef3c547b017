// Every file chooser of the interface, opened for real in the live database's folder: listing
// that folder must leave SQLite's locks in place, so another program reading the file while we
// run still sees what we write afterwards.
#include "qt_ui/importar_menu_qt.h"
#include "qt_ui/mantenimiento_qt.h"
#include "qt_ui/primer_arranque_qt.h"
#include "qt_ui/reporte_salida_qt.h"
#include "qt_ui/sistema_qt.h"

#include "datos/database.h"
#include "datos/rutas.h"
#include "documentos/ticket.h"
#include "plataforma/candados.h"
#include "qt_ui/dialogos_qt.h"

#include "comun/datos_test.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Cancels the modal file dialog once it has listed `carpeta`, as a person who looked and
// changed their mind.
class Cancelador : public QObject
{
  public:
    // Polls every 10 ms. The chooser blocks its caller in an event loop of its own, where timers
    // still fire, so this object has to exist before the chooser is opened.
    explicit Cancelador(QString carpeta)
        : m_carpeta(std::move(carpeta))
    {
        connect(&m_tic, &QTimer::timeout, this, [this] { tic(); });
        m_tic.start(10);
    }
    bool cancelado() const { return m_cancelado; }

  private:
    // Works over several ticks: the first one that finds a file dialog with its model hooks it and
    // sends it to the folder, and a later one cancels it once the folder has loaded. A tick that
    // finds neither simply waits for the next.
    void tic()
    {
        auto* dialogo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialogo || m_cancelado) {
            return;
        }
        auto* modelo = dialogo->findChild<QFileSystemModel*>();
        if (!modelo) {
            return;
        }
        // Done once for each dialog. Without this check every tick would connect again and restart
        // the navigation.
        if (dialogo != m_visto) {
            m_visto = dialogo;
            // Connected before the directory is set, so the signal for that move cannot be missed.
            // Comparing as QDir ignores differences such as a trailing slash.
            connect(modelo, &QFileSystemModel::directoryLoaded, this, [this](const QString& carpeta) {
                if (QDir(carpeta) == QDir(m_carpeta)) {
                    m_cargada = true;
                }
            });
            // The chooser may have opened somewhere else; the test depends on the folder that
            // holds the database being listed.
            dialogo->setDirectory(m_carpeta);
            return;
        }
        // Loaded means described: the model takes each file's icon and type as it arrives,
        // before the loaded signal, whether or not the filter shows the file.
        if (m_cargada) {
            m_cancelado = true;
            dialogo->reject();
        }
    }

    QString m_carpeta;
    QTimer m_tic;
    // A QPointer turns null when its dialog is destroyed, so a later dialog at the same address is
    // not taken for the one already seen.
    QPointer<QFileDialog> m_visto;
    bool m_cargada = false;
    bool m_cancelado = false;
};

struct EntradaDelSelector
{
    const char* nombre;
    std::function<void(Database&)> abrir; // returns once the chooser was cancelled
};

// Prints the name alone, since the std::function beside it has no readable form.
void PrintTo(const EntradaDelSelector& e, std::ostream* os)
{
    *os << e.nombre;
}

// Becomes part of the test's name, so each entry needs a unique one made of letters, digits or
// underscores.
std::string nombre_de_entrada(const ::testing::TestParamInfo<EntradaDelSelector>& info)
{
    return info.param.nombre;
}

// Adds the parameter through WithParamInterface because DatosTest is already a test fixture;
// TestWithParam would bring in a second Test base.
class SelectorEnLaCarpetaDeLaBase : public pruebas::DatosTest, public ::testing::WithParamInterface<EntradaDelSelector>
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        rutas::fijar_base_dir(ruta("programa"));
        fs::create_directories(ruta("programa"));
    }

    // True when locks are held on both the database and its "-shm" file. A lock list that cannot
    // be read, or a file that cannot be identified, counts as no locks, so a failed lookup cannot
    // pass the test.
    bool con_candados() const
    {
        const auto candados = plataforma::archivos_con_candado();
        const auto base = plataforma::identidad_de(ruta_db());
        const auto shm = plataforma::identidad_de(ruta_db() + "-shm");
        return candados && base && shm && plataforma::tiene_candado(*candados, *base) &&
               plataforma::tiene_candado(*candados, *shm);
    }

    // What the sqlite3 program prints for one query on the live file.
    QString otro_programa_lee(const QString& sql) const
    {
        // It has to be a separate process: POSIX locks do not conflict within one process, so a
        // second connection here would prove nothing. If sqlite3 is not on the path the wait fails
        // and the test with it.
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {QString::fromStdString(ruta_db()), sql});
        EXPECT_TRUE(p.waitForFinished(10000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // In place for the whole test, so boxes raised by an entry are recorded here.
    messagebox::PresentadorGrabado cajas;
};

// On POSIX systems, closing any descriptor of a file drops every lock the process holds on it,
// even those taken through another descriptor. A chooser that opens the files it lists, to tell
// their type, would therefore strip SQLite's locks without any error.
TEST_P(SelectorEnLaCarpetaDeLaBase, NoLeQuitaLosCandadosALaBase)
{
    // Checked first, so that missing locks later on can be put down to the chooser.
    ASSERT_TRUE(con_candados()) << "sin candados antes de abrir el selector";
    {
        Cancelador cancelador(QString::fromStdString(fs::path(ruta_db()).parent_path().string()));
        GetParam().abrir(db());
        // An entry that never opened a chooser, or never listed the folder, would otherwise pass
        // without testing anything.
        ASSERT_TRUE(cancelador.cancelado());
    }
    EXPECT_TRUE(con_candados());
    // More than a check for 0. An outside program that finds no locks takes itself for the last
    // user and may remove the write-ahead log as it closes. This read gives it that chance before
    // our write.
    EXPECT_EQ(otro_programa_lee(QStringLiteral("SELECT count(*) FROM config WHERE clave = 'tras_el_selector'")),
              "0");
    // Written after the other program has come and gone; the next read shows that both still share
    // the same log.
    db().set_config("tras_el_selector", "sigue en el archivo");
    EXPECT_EQ(otro_programa_lee(QStringLiteral("SELECT valor FROM config WHERE clave = 'tras_el_selector'")),
              "sigue en el archivo");
}

// ASSERT_NE leaves this function only, so with a null button nothing is clicked and the test fails
// again at its check on the cancelled chooser.
void pulsar(QPushButton* boton)
{
    ASSERT_NE(boton, nullptr);
    QTest::mouseClick(boton, Qt::LeftButton);
}

// The callers use the returned pointer as a temporary, which lives until the end of the whole
// expression. The dialog thus outlasts the click and the chooser opened inside it.
auto dialogo_de_menu(Database& db)
{
    auto d = std::make_unique<DialogoImportarMenu>(
        nullptr, db, [] { return std::optional<std::string>("admin"); }, [] {});
    d->show();
    return d;
}

// Every entry must return only after its chooser has closed, because the locks are checked
// straight afterwards. A new chooser in the interface is covered by adding a row here.
INSTANTIATE_TEST_SUITE_P(
    Entradas, SelectorEnLaCarpetaDeLaBase,
    ::testing::Values(
        EntradaDelSelector{"LogoDeLaBienvenida",
                           [](Database&) {
                               DialogoBienvenida d;
                               d.show();
                               pulsar(d.boton_elegir());
                           }},
        EntradaDelSelector{"CambiarLogo", [](Database& db) { sistema_qt::cambiar_logo(nullptr, db); }},
        EntradaDelSelector{"ArchivoDelMenu", [](Database& db) { pulsar(dialogo_de_menu(db)->boton_elegir()); }},
        EntradaDelSelector{"PlantillaDelMenu",
                           [](Database& db) { pulsar(dialogo_de_menu(db)->boton_plantilla()); }},
        EntradaDelSelector{"ExportarMenu",
                           [](Database& db) {
                               // The example data is loaded before the dialog is built, so the
                               // export is not started from a bare database.
                               db.cargar_bd_ejemplo();
                               pulsar(dialogo_de_menu(db)->boton_exportar());
                           }},
        EntradaDelSelector{"PdfDeReporte",
                           [](Database&) {
                               // Calls the save function directly with a small blank image; no
                               // report has to be produced to reach its chooser.
                               guardar_pdf(ImagenDocumento(40, 30), nullptr, QStringLiteral("reporte.pdf"));
                           }},
        EntradaDelSelector{"ExportarBase", [](Database& db) { mantenimiento_qt::exportar_bd(nullptr, db); }},
        EntradaDelSelector{"ImportarBase", [](Database& db) { mantenimiento_qt::importar_bd(nullptr, db); }}),
    nombre_de_entrada);

} // namespace
} // namespace velmora
