// Every file chooser of the interface, opened for real in the live database's folder: listing
// that folder must leave SQLite's locks in place, so another program reading the file while we
// run still sees what we write afterwards.
#include "qt_ui/oficina/importar_menu_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"
#include "qt_ui/ventana/app_qt.h"
#include "qt_ui/ventana/mantenimiento_qt.h"
#include "qt_ui/ventana/primer_arranque_qt.h"
#include "qt_ui/ventana/sistema_qt.h"

#include "datos/database.h"
#include "datos/rutas.h"
#include "documentos/ticket.h"
#include "plataforma/candados.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/selector_archivos_qt.h"

#include "comun/datos_test.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <tuple>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Cancels the modal file dialog once it has listed `carpeta`, as a person who looked and
// changed their mind.
class Cancelador : public QObject
{
  public:
    // Build it before opening the chooser. The opening call blocks inside the dialog's own event
    // loop, and this timer, firing every 10 ms in that loop, is what gets the dialog closed again.
    explicit Cancelador(QString carpeta)
        : m_carpeta(std::move(carpeta))
    {
        connect(&m_tic, &QTimer::timeout, this, [this] { tic(); });
        m_tic.start(10);
    }
    bool cancelado() const { return m_cancelado; }

  private:
    // Works in stages over several ticks: find a file dialog, hook its model and send it to the
    // folder, wait for the load, reject. A tick that comes too early returns and leaves the work
    // to the next one.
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
        // Done once per dialog. Repeated on each tick, it would add another connection and restart
        // the navigation every 10 ms.
        if (dialogo != m_visto) {
            m_visto = dialogo;
            // Connected before setDirectory, so the signal for this folder cannot be missed.
            // Comparing as QDir and not as text lets paths that differ only in a trailing slash
            // match.
            connect(modelo, &QFileSystemModel::directoryLoaded, this, [this](const QString& carpeta) {
                if (QDir(carpeta) == QDir(m_carpeta)) {
                    m_cargada = true;
                }
            });
            dialogo->setDirectory(m_carpeta);
            return;
        }
        // Loaded means described: the model takes each file's icon and type as it arrives,
        // before the loaded signal, whether or not the filter shows the file.
        if (m_cargada) {
            // Set before reject, so a tick that arrives while the dialog is closing leaves it
            // alone.
            m_cancelado = true;
            dialogo->reject();
        }
    }

    QString m_carpeta;
    QTimer m_tic;
    // Turns null when the dialog is destroyed, so a later dialog built at the same address is not
    // taken for one already hooked.
    QPointer<QFileDialog> m_visto;
    bool m_cargada = false;
    bool m_cancelado = false;
};

struct EntradaDelSelector
{
    // Becomes part of the test's name through nombre_de_entrada, so it must be unique in the list
    // and hold only letters, digits and underscores, as googletest demands.
    const char* nombre;
    std::function<void(Database&)> abrir; // returns once the chooser was cancelled
};

// googletest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const EntradaDelSelector& e, std::ostream* os) { *os << e.nombre; }

std::string nombre_de_entrada(const ::testing::TestParamInfo<EntradaDelSelector>& info)
{
    return info.param.nombre;
}

class SelectorEnLaCarpetaDeLaBase : public pruebas::DatosTest,
                                    public ::testing::WithParamInterface<EntradaDelSelector>
{
  protected:
    // The program folder is pointed at a test path, so whatever an entry stores there stays out of
    // a real installation.
    void SetUp() override
    {
        DatosTest::SetUp();
        rutas::fijar_base_dir(ruta("programa"));
        fs::create_directories(ruta("programa"));
    }

    // True only if this process holds a lock on both the database and its -shm file, the shared
    // memory index of SQLite's WAL mode. A missing file or a failed lookup counts as no locks,
    // because each optional is tested before it is dereferenced.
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
        QProcess p;
        // It has to be another process: POSIX record locks never conflict within the process that
        // owns them, so a second connection opened here would not notice their loss. If sqlite3 is
        // not on the PATH, the wait fails and so does the test.
        p.start(QStringLiteral("sqlite3"), {QString::fromStdString(ruta_db()), sql});
        EXPECT_TRUE(p.waitForFinished(10000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    messagebox::PresentadorGrabado cajas;
};

TEST_P(SelectorEnLaCarpetaDeLaBase, NoLeQuitaLosCandadosALaBase)
{
    // Stops here if the locks were not held to begin with, since finding them missing afterwards
    // would then say nothing about the chooser.
    ASSERT_TRUE(con_candados()) << "sin candados antes de abrir el selector";
    {
        // Lives only while the chooser is open; leaving the block stops its timer before the
        // checks below.
        Cancelador cancelador(QString::fromStdString(fs::path(ruta_db()).parent_path().string()));
        GetParam().abrir(db());
        // Proves that the dialog really appeared and listed the folder. An entry that returned
        // early without opening a chooser would otherwise pass.
        ASSERT_TRUE(cancelador.cancelado());
    }
    EXPECT_TRUE(con_candados());
    // This read is also the dangerous step. If our locks were gone, sqlite3 could take itself for
    // the last connection when closing, fold the WAL into the database and delete it. The expected
    // 0 shows that the key is not there yet.
    EXPECT_EQ(
        otro_programa_lee(QStringLiteral("SELECT count(*) FROM config WHERE clave = 'tras_el_selector'")),
        "0");
    // Written after the other program has come and gone. Had the WAL been deleted under us, this
    // value would go into a file no longer in the folder and the next read would not find it.
    db().set_config("tras_el_selector", "sigue en el archivo");
    EXPECT_EQ(otro_programa_lee(QStringLiteral("SELECT valor FROM config WHERE clave = 'tras_el_selector'")),
              "sigue en el archivo");
}

// The click runs the button's handler directly, so this returns only after a modal dialog opened
// by that handler has closed. The assertion leaves just this helper, not the calling test.
void pulsar(QPushButton* boton)
{
    ASSERT_NE(boton, nullptr);
    QTest::mouseClick(boton, Qt::LeftButton);
}

// Shown with show() and not exec(), so control comes back and the button can be pressed. In a call
// such as pulsar(dialogo_de_menu(db)->boton_elegir()) the temporary owner lives to the end of the
// whole expression, which keeps the dialog alive during the click.
auto dialogo_de_menu(Database& db)
{
    auto d = std::make_unique<DialogoImportarMenu>(
        nullptr, db, [] { return std::optional<std::string>("admin"); }, [] {});
    d->show();
    return d;
}

// A new way of opening a file chooser needs a line here to be covered. Each lambda must block
// until its chooser is closed, because the test checks the locks as soon as it returns.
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
        EntradaDelSelector{"ArchivoDelMenu",
                           [](Database& db) { pulsar(dialogo_de_menu(db)->boton_elegir()); }},
        EntradaDelSelector{"PlantillaDelMenu",
                           [](Database& db) { pulsar(dialogo_de_menu(db)->boton_plantilla()); }},
        EntradaDelSelector{"ExportarMenu",
                           [](Database& db) {
                               db.cargar_bd_ejemplo();
                               pulsar(dialogo_de_menu(db)->boton_exportar());
                           }},
        EntradaDelSelector{
            "PdfDeReporte",
            [](Database&) { guardar_pdf(ImagenDocumento(40, 30), nullptr, QStringLiteral("reporte.pdf")); }},
        EntradaDelSelector{"ExportarBase", [](Database& db) { mantenimiento_qt::exportar_bd(nullptr, db); }},
        EntradaDelSelector{"ImportarBase", [](Database& db) { mantenimiento_qt::importar_bd(nullptr, db); }}),
    nombre_de_entrada);

// ---- choosing the live database itself ----

constexpr char FRASE_EN_USO[] = "Ese archivo es la base de datos que el programa tiene abierta; elige otro.";

// The same database reached by its own path, a hard link or a symbolic link, so a refusal based on
// comparing path text would not be enough.
struct NombreDeLaBase
{
    const char* nombre;
    const char* archivo; // "" the database's own name; else a link made by the test
    // Read only when archivo is not empty: true makes a hard link, false a symbolic one.
    bool duro;
};

struct EntradaQueLee
{
    const char* nombre;
    // Runs the entry point with the chooser answering `ruta`; what it then shows or changed is
    // checked by the test.
    std::function<void(Database&)> usar;
    // Title expected on the single box that refuses the file; the message is the same for all
    // entries.
    const char* titulo_del_error;
};

void PrintTo(const EntradaQueLee& e, std::ostream* os) { *os << e.nombre; }
void PrintTo(const NombreDeLaBase& n, std::ostream* os) { *os << n.nombre; }

// Each test takes one entry and one name from the tuple: 5 entries by 3 names give 15 cases.
class ElegirLaBaseViva : public pruebas::DatosTest,
                         public ::testing::WithParamInterface<std::tuple<EntradaQueLee, NombreDeLaBase>>
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        rutas::fijar_base_dir(ruta("programa"));
        fs::create_directories(ruta("programa"));
        db().set_config("algo", "escrito");
        const auto& nombre = std::get<1>(GetParam());
        std::string elegido = ruta_db();
        // An empty archivo keeps the database's own path. The links are called menu.csv and
        // logo.png, extensions that the menu and logo choosers expect, so the name alone gives no
        // reason to refuse them.
        if (*nombre.archivo) {
            elegido = ruta(nombre.archivo);
            if (nombre.duro) {
                fs::create_hard_link(ruta_db(), elegido);
            } else {
                fs::create_symlink(ruta_db(), elegido);
            }
        }
        // The previous responder is kept for TearDown. elegido is captured by copy because it is a
        // local of SetUp and the answer is asked for later, in the test body.
        m_previa = selector_archivos_qt::fijar_respuesta(
            [this, elegido](QWidget*, const selector_archivos_qt::Pedido& p) {
                m_pedidos << p.titulo;
                return QString::fromStdString(elegido);
            });
    }
    void TearDown() override
    {
        // Put back while the fixture still exists, since the installed lambda holds this.
        selector_archivos_qt::fijar_respuesta(std::move(m_previa));
        DatosTest::TearDown();
    }

    messagebox::PresentadorGrabado cajas;
    QStringList m_pedidos;
    selector_archivos_qt::Respuesta m_previa;
};

// For the two entries that save, the chosen path is the target to overwrite; for the other three
// it is the source to read. Both kinds must refuse with the same sentence.
TEST_P(ElegirLaBaseViva, SeRechazaConLaFraseYLosCandadosSiguen)
{
    const auto& [entrada, nombre] = GetParam();
    // Taken before the entry runs, so a template or PDF written over the database would show as a
    // changed size.
    const auto tam = fs::file_size(ruta_db());
    entrada.usar(db());
    ASSERT_EQ(m_pedidos.size(), 1);
    // Exactly one box: the refusal, with no message of success before or after it.
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, entrada.titulo_del_error);
    EXPECT_EQ(cajas.cajas()[0].mensaje, FRASE_EN_USO);
    EXPECT_TRUE(Database::archivos_sin_candado().empty());
    EXPECT_EQ(fs::file_size(ruta_db()), tam);
    EXPECT_EQ(db().config_texto("logo_path"), "");
    // A stored logo keeps the extension of its source, so a copied .db file would appear under
    // this name.
    EXPECT_FALSE(fs::exists(ruta("programa/logo.db")));
}

// Joins both names, for example ArchivoDelMenu_EnlaceDuro, which keeps the combined cases unique.
std::string
nombre_de_eleccion(const ::testing::TestParamInfo<std::tuple<EntradaQueLee, NombreDeLaBase>>& info)
{
    return std::string(std::get<0>(info.param).nombre) + "_" + std::get<1>(info.param).nombre;
}

INSTANTIATE_TEST_SUITE_P(
    Entradas, ElegirLaBaseViva,
    ::testing::Combine(
        ::testing::Values(
            EntradaQueLee{"ArchivoDelMenu", [](Database& db) { pulsar(dialogo_de_menu(db)->boton_elegir()); },
                          "Elige el archivo con el menú"},
            EntradaQueLee{"LogoDeLaBienvenida",
                          [](Database&) {
                              DialogoBienvenida d;
                              d.show();
                              pulsar(d.boton_elegir());
                          },
                          "Elegir el logo de tu negocio"},
            EntradaQueLee{"CambiarLogo",
                          [](Database& db) { EXPECT_FALSE(sistema_qt::cambiar_logo(nullptr, db)); },
                          "Elegir logo de la tienda"},
            EntradaQueLee{"GuardarPlantillaEncima",
                          [](Database& db) { pulsar(dialogo_de_menu(db)->boton_plantilla()); },
                          "Guardar la plantilla"},
            EntradaQueLee{"PdfEncima",
                          [](Database&) {
                              EXPECT_FALSE(
                                  guardar_pdf(ImagenDocumento(40, 30), nullptr, QStringLiteral("r.pdf")));
                          },
                          "Guardar reporte"}),
        ::testing::Values(NombreDeLaBase{"SuNombre", "", false},
                          NombreDeLaBase{"EnlaceDuro", "menu.csv", true},
                          NombreDeLaBase{"EnlaceSimbolico", "logo.png", false})),
    nombre_de_eleccion);

class LogoDeLaBaseViva : public pruebas::DatosTest
{
};

// Calls guardar_logo directly, with no chooser in between, to show that the function itself
// refuses the database and does not depend on its callers to do so.
TEST_F(LogoDeLaBaseViva, GuardarLogoNoLaCopia)
{
    rutas::fijar_base_dir(ruta("programa"));
    db().set_config("algo", "escrito");
    fs::create_symlink(ruta_db(), ruta("logo.png"));
    // Written as try and catch because the text of the exception matters as well as its type.
    try {
        sistema_qt::guardar_logo(ruta("logo.png"));
        ADD_FAILURE() << "copió la base viva";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), FRASE_EN_USO);
    }
    EXPECT_FALSE(fs::exists(ruta("programa/logo.png")));
    // Refusing is not enough: opening and closing the file just to inspect it would already have
    // dropped the locks.
    EXPECT_TRUE(Database::archivos_sin_candado().empty());
}

// ---- Qt's own words ----

TEST(TextosDeQt, EnEspanolTrasCargarLasTraduccionesDelArranque)
{
    // Must run before the widgets below are built, because they take their texts while being
    // constructed. The test owns the translator it gets back.
    QTranslator* traductor = app_qt::cargar_traducciones_de_qt();
    ASSERT_NE(traductor, nullptr) << "falta qtbase_es (paquete qt6-translations-l10n)";
    QDialogButtonBox botones(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    EXPECT_EQ(botones.button(QDialogButtonBox::Cancel)->text(), "Cancelar");
    EXPECT_EQ(botones.button(QDialogButtonBox::Open)->text(), "Abrir");
    QMessageBox caja(QMessageBox::Question, "t", "m", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(caja.button(QMessageBox::No)->text(), "&No");
    EXPECT_EQ(caja.button(QMessageBox::Yes)->text(), "&Sí");
    QFileDialog dialogo(nullptr, "t");
    // Qt's own dialog is needed here, since a native one has no child label to look up.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    auto* etiqueta = dialogo.findChild<QLabel*>(QStringLiteral("fileTypeLabel"));
    ASSERT_NE(etiqueta, nullptr);
    EXPECT_NE(etiqueta->text(), "Files of type:");
    // Removed and deleted so that later tests in the same process do not run with translated
    // texts.
    QCoreApplication::removeTranslator(traductor);
    delete traductor;
}

// ---- the watch over the locks ----

class VigiaDeCandados : public pruebas::DatosTest
{
  protected:
    // The hook turns each reported error into one line, type|message, and drops the third
    // argument. The responder returns an empty path, the same as a cancelled chooser, so no dialog
    // is shown.
    void SetUp() override
    {
        DatosTest::SetUp();
        m_gancho = errores::fijar_gancho([this](const QString& tipo, const QString& mensaje, const QString&) {
            m_avisos << tipo + "|" + mensaje;
        });
        m_previa = selector_archivos_qt::fijar_respuesta(
            [](QWidget*, const selector_archivos_qt::Pedido&) { return QString(); });
    }
    void TearDown() override
    {
        selector_archivos_qt::fijar_respuesta(std::move(m_previa));
        errores::fijar_gancho(std::move(m_gancho));
        DatosTest::TearDown();
    }
    QStringList m_avisos;
    errores::Gancho m_gancho;
    selector_archivos_qt::Respuesta m_previa;
};

#ifndef _WIN32
// On POSIX systems, closing any descriptor of a file releases all the record locks the process
// holds on it, even those taken through another descriptor. The first chooser closes with the
// locks intact and must stay silent; the second closes after they are lost and must report it.
TEST_F(VigiaDeCandados, AlCerrarseUnSelectorAvisaQueSePerdieronLosCandados)
{
    db().set_config("algo", "escrito");
    selector_archivos_qt::elegir_para_abrir(nullptr, QStringLiteral("Elegir"), {});
    EXPECT_TRUE(m_avisos.isEmpty()) << m_avisos.join("\n").toStdString();

    // What a careless reader does: open the file and close it again.
    ::close(::open(ruta_db().c_str(), O_RDONLY | O_CLOEXEC));
    selector_archivos_qt::elegir_para_guardar(nullptr, QStringLiteral("Guardar"), {}, {});
    // One notice for one closed chooser. Only its start is compared, so details may follow the
    // sentence.
    ASSERT_EQ(m_avisos.size(), 1);
    EXPECT_TRUE(m_avisos[0].startsWith(
        "CandadoPerdido|El programa perdió el control exclusivo de su base de datos; ciérralo y vuelve a "
        "abrirlo antes de seguir vendiendo."))
        << m_avisos[0].toStdString();
}
#endif

} // namespace
} // namespace velmora
