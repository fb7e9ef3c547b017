// The end of work: what refuses the close, the forced cut, the exit and periodic backups, the
// reminder, the tablet service at start and close, and changing the user.
#include "qt_ui/ventana/app_qt.h"

#include "datos/rutas.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/ventana/login_qt.h"

#include "guion_qt.h"
#include "imprimir_qt.h"
#include "ventana_prueba.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmora {
namespace {

using namespace pruebas;

// Drives the main window through closing and through a change of user, with its surroundings
// replaced: a tablet service that only counts, message boxes that are recorded, and a preset
// answer to the shift question. SetUp installs these hooks before a window exists, nueva opens the
// windows, and TearDown destroys them before the hooks go. The tests call close() or click the
// change-user button, then check which boxes came up and in what order, how many backup files
// exist and how often the service was stopped. A Guion answers the blocking dialogs, so it has to
// be in place before the call that opens them.
struct ServicioFalso : pantallas_qt::ServicioDeTablets
{
    // The start is counted even when it fails. An empty optional means the service started; a text
    // is the detail that the window adds to its warning.
    std::optional<std::string> arrancar_si_quedo_encendido(Database&) override
    {
        ++arranques;
        return error;
    }
    void apagar() override { ++apagados; }
    std::optional<std::string> error;
    int arranques = 0, apagados = 0;
};

// Holds the hooks and what they read or count. The lambdas capture the fixture, so a test can
// change m_eleccion or m_servicio.error after SetUp and the next call sees the new value.
class Cierre : public Ventana
{
  protected:
    void SetUp() override
    {
        Ventana::SetUp();
        pantallas_qt::Complementos c;
        // Stands for a user who opens the notes and deletes them all: the three texts are emptied,
        // so the next close finds none.
        c.abrir_notas = [this](VentanaPrincipal&) {
            ++m_notas_abiertas;
            db().set_notas_personalizadas({"", "", ""});
        };
        // Hands out a plain pointer to a member; the fixture keeps ownership and has to outlive
        // the windows that use it.
        c.servicio_de_tablets = [this] { return &m_servicio; };
        c.elegir_turno_abierto = [this](VentanaPrincipal&) { return m_eleccion; };
        m_complementos = std::make_unique<pantallas_qt::ComplementosDePrueba>(c);
    }
    // Windows go first, while the hooks and the database they may still call exist; the hooks
    // follow and the base fixture comes last.
    void TearDown() override
    {
        // A window that was already destroyed during the test has left its QPointer null, and
        // deleting null does nothing.
        for (auto& v : m_creadas) {
            delete v.data();
        }
        // A change of user builds its own window, which never passed through nueva and so is not
        // in the list above.
        delete app_qt::ventana_viva();
        m_complementos.reset();
        Ventana::TearDown();
    }

    // Opens a shown window for an employee that must exist, since the lookup is dereferenced
    // unchecked. The window stays registered for TearDown, and the returned reference is valid
    // only until something destroys it.
    VentanaPrincipal& nueva(std::int64_t empleado)
    {
        auto* v = new VentanaPrincipal(db(), *db().obtener_empleado(empleado));
        m_creadas.emplace_back(v);
        v->show();
        return *v;
    }
    // Titles of the recorded boxes in the order they came up, so one comparison checks both which
    // appeared and their sequence.
    QStringList titulos() const
    {
        QStringList t;
        for (const auto& c : cajas.cajas()) {
            t << c.titulo;
        }
        return t;
    }
    // Counts the files in the backup folder. A folder that does not exist yet lists nothing, so
    // the result is 0 before the first backup.
    int respaldos() const
    {
        return static_cast<int>(
            QDir(QString::fromStdString(rutas::respaldos_dir().string())).entryList(QDir::Files).size());
    }

    ServicioFalso m_servicio;
    pantallas_qt::EleccionTurno m_eleccion = pantallas_qt::EleccionTurno::cancelar;
    int m_notas_abiertas = 0;
    std::unique_ptr<pantallas_qt::ComplementosDePrueba> m_complementos;
    // QPointer rather than a raw pointer, because changing the user destroys the old window in the
    // middle of a test.
    std::vector<QPointer<VentanaPrincipal>> m_creadas;
};

TEST_F(Cierre, UnaVentaEnEsperaImpideCerrarYSeRetoma)
{
    registrar(TODAS);
    auto& v = nueva(m_admin);
    // Starting on another screen makes the jump to the sales screen visible: the refusal has to
    // take the user to where the held sale can be finished.
    v.mostrar("clientes");
    m_caja->en_espera = 1;
    EXPECT_FALSE(v.close());
    EXPECT_EQ(titulos(), QStringList{"Ventas en espera"});
    EXPECT_EQ(cajas.cajas()[0].mensaje,
              "Hay una venta pendiente. Finalízala o elimínala antes de cerrar el sistema.");
    EXPECT_EQ(v.pantalla_actual(), "ventas");
    EXPECT_EQ(m_caja->vistas_en_espera, 1);
    EXPECT_TRUE(v.isVisible());
    // The refusal comes before the exit backup, so no file may have been written.
    EXPECT_EQ(respaldos(), 0);
}

// Sends a second close event from inside the warning of the first one. The inner request must be
// refused without a warning of its own, and the window must accept new requests afterwards.
TEST_F(Cierre, UnCierreMientrasOtroEstaEnCursoSeIgnora)
{
    registrar(TODAS);
    auto& v = nueva(m_admin);
    m_caja->en_espera = 1;
    int cierres_anidados = 0;
    messagebox::PresentadorGrabado grabado;
    // The recording presenter answers at once, so it is replaced by one that can run code while
    // the box counts as open.
    const auto anterior = messagebox::poner_presentador({[&](QMessageBox&) {
                                                             // The warning lets events run: a second close
                                                             // arrives while it is open.
                                                             if (cierres_anidados++ == 0) {
                                                                 QCloseEvent otro;
                                                                 // sendEvent delivers at once, so the inner close is
                                                                 // handled completely before the outer warning
                                                                 // returns.
                                                                 QApplication::sendEvent(&v, &otro);
                                                                 EXPECT_FALSE(otro.isAccepted());
                                                             }
                                                             return QMessageBox::Ok;
                                                         },
                                                         {}});
    EXPECT_FALSE(v.close());
    // Put back before the checks: the lambda refers to locals of this test and must not stay
    // installed after it.
    messagebox::poner_presentador(anterior);
    // Had the inner close been handled like the first, it would have warned too and the count
    // would be 2.
    EXPECT_EQ(cierres_anidados, 1) << "solo el primer cierre avisó";
    EXPECT_EQ(m_caja->vistas_en_espera, 1);
    // Refused, the next request is handled anew.
    m_caja->en_espera = 0;
    // With no sale on hold the open shift is the next obstacle. The register screen is present
    // here, so the cut is asked of it and counted in cortes.
    db().abrir_turno(std::string("admin"), 0.0);
    EXPECT_FALSE(v.close());
    EXPECT_EQ(m_caja->cortes, 1);
}

// The first close is refused even though the notes hook empties the notes on the way; the user has
// to ask again, and that second close goes through with its backup.
TEST_F(Cierre, UnaNotaImpideCerrarAunqueSeQuiteYLaSiguientePasa)
{
    registrar({"ventas"});
    // Only the second of the three notes has text, which is enough to stop the close.
    db().set_notas_personalizadas({"", "Pagar el gas", ""});
    auto& v = nueva(m_admin);
    EXPECT_FALSE(v.close());
    EXPECT_EQ(titulos(), QStringList{"Notas pendientes"});
    EXPECT_EQ(cajas.cajas()[0].mensaje, "Hay una nota guardada. Quítala antes de cerrar el sistema.");
    EXPECT_EQ(m_notas_abiertas, 1);
    EXPECT_EQ(v.boton_notas()->text(), "📝 Notas") << "se cuenta de nuevo al cerrar las notas";
    // Nothing stands in the way now: the notice is shown, one copy is written and the tablet
    // service is stopped once.
    EXPECT_TRUE(v.close());
    EXPECT_EQ(titulos(), (QStringList{"Notas pendientes", "Cerrando el sistema"}));
    EXPECT_EQ(respaldos(), 1);
    EXPECT_EQ(m_servicio.apagados, 1);
}

// Two attempts with the shift open: walking away from the cut keeps the window, the shift and the
// tablet service as they were, while completing it lets the same close go on to the backup.
TEST_F(Cierre, ConTurnoAbiertoElCorteEsObligatorio)
{
    registrar({"clientes"}); // no register: the shared cut runs
    db().abrir_turno(std::string("admin"), 100.0);
    auto& v = nueva(m_admin);
    {
        // The script must be alive before close(), which blocks inside the cut dialog until a step
        // answers it.
        Guion guion({paso<DialogoCerrarTurno>([](DialogoCerrarTurno& d) { d.reject(); })});
        EXPECT_FALSE(v.close());
    }
    EXPECT_EQ(titulos(), QStringList{"Turno de caja abierto"});
    EXPECT_EQ(cajas.cajas()[0].mensaje,
              "Hay un turno de caja abierto. Debes cerrarlo (corte de caja) antes de cerrar el sistema.");
    EXPECT_TRUE(db().turno_abierto());
    EXPECT_EQ(m_servicio.apagados, 0);
    {
        Guion guion({paso<DialogoCerrarTurno>([](DialogoCerrarTurno& d) {
            // Counting exactly the expected amount leaves a difference of zero, so the cut has
            // nothing to explain.
            d.campo_contado()->setValue(d.esperado());
            QTest::mouseClick(d.boton_cerrar(), Qt::LeftButton);
        })});
        EXPECT_TRUE(v.close());
    }
    EXPECT_FALSE(db().turno_abierto());
    EXPECT_EQ(titulos().back(), "Cerrando el sistema");
    EXPECT_EQ(cajas.cajas().back().mensaje,
              "Se realizará una copia de seguridad de la base de datos antes de salir.");
    ASSERT_EQ(respaldos(), 1);
    const QDir carpeta(QString::fromStdString(rutas::respaldos_dir().string()));
    // Opened read-only so that looking at the copy cannot change it.
    SQLite::Database copia(carpeta.filePath(carpeta.entryList(QDir::Files).first()).toStdString(),
                           SQLite::OPEN_READONLY);
    // SQLite answers the single word ok when it finds no damage, so this shows the copy is a whole
    // database and not just a file.
    EXPECT_EQ(copia.execAndGet("PRAGMA integrity_check").getString(), "ok");
    // The closed shift is already inside the copy, which proves that the backup is made after the
    // cut and not before it.
    EXPECT_EQ(copia.execAndGet("SELECT COUNT(*) FROM turnos_caja WHERE fecha_cierre IS NOT NULL").getInt(),
              1);
    // A timer left running could start another backup or query after the window has closed.
    EXPECT_FALSE(v.timer_contadores()->isActive());
    EXPECT_FALSE(v.timer_respaldo()->isActive());
}

// A failed exit backup is reported but must not trap the user: the window still closes and the
// tablets are still disconnected.
TEST_F(Cierre, UnRespaldoQueFallaSeMuestraYElCierreSigue)
{
    registrar({"ventas"});
    auto& v = nueva(m_admin);
    // The parent folder has to exist, or the blocking file below could not be created.
    std::filesystem::create_directories(rutas::base_dir());
    {
        // A plain file at the folder's path makes the backup fail without touching permissions,
        // which would behave differently per platform or user.
        std::ofstream(rutas::respaldos_dir()) << "un archivo donde va la carpeta";
    }
    EXPECT_TRUE(v.close());
    EXPECT_EQ(titulos(), (QStringList{"Cerrando el sistema", "Error al respaldar"}));
    EXPECT_TRUE(cajas.cajas()[1].mensaje.startsWith("No se pudo generar la copia de seguridad:\n"));
    EXPECT_EQ(m_servicio.apagados, 1);
}

#ifndef _WIN32
// Built only where POSIX record locks apply: they belong to the process, and closing one
// descriptor of a file drops the locks the process holds on it, even those taken through another
// descriptor. The backup tick must notice that loss.
TEST_F(Cierre, ElRespaldoPeriodicoAvisaSiElProgramaPerdioLosCandadosDeSuBase)
{
    registrar({"ventas"});
    auto& v = nueva(m_admin);
    QStringList avisos;
    const auto anterior =
        errores::fijar_gancho([&avisos](const QString& tipo, const QString& mensaje, const QString&) {
            avisos << tipo + "|" + mensaje;
        });
    // With the locks intact the tick must stay quiet; this is the reference for the second tick.
    QMetaObject::invokeMethod(v.timer_respaldo(), "timeout");
    EXPECT_TRUE(avisos.isEmpty());
    // A reader that opens and closes the live file takes SQLite's locks with it.
    ::close(::open(ruta_db().c_str(), O_RDONLY | O_CLOEXEC));
    QMetaObject::invokeMethod(v.timer_respaldo(), "timeout");
    // Restored before the ASSERT, which could leave the test early with a hook that still refers
    // to the local list.
    errores::fijar_gancho(anterior);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(
        avisos[0].startsWith("CandadoPerdido|El programa perdió el control exclusivo de su base de datos; "
                             "ciérralo y vuelve a abrirlo antes de seguir vendiendo."));
}
#endif

// The periodic backup is silent when it works, warns at each failure and keeps its timer running
// after one, so that a later tick can succeed.
TEST_F(Cierre, ElRespaldoPeriodicoAvisaCadaVezQueFalla)
{
    registrar({"ventas"});
    auto& v = nueva(m_admin);
    // 1,200,000 milliseconds are 20 minutes.
    EXPECT_EQ(v.timer_respaldo()->interval(), 1200000);
    EXPECT_TRUE(v.timer_respaldo()->isActive());
    // Emits the timer's signal directly, so the tick runs now instead of after the interval.
    QMetaObject::invokeMethod(v.timer_respaldo(), "timeout");
    EXPECT_EQ(respaldos(), 1);
    EXPECT_TRUE(cajas.cajas().empty()) << "en silencio";
    // The first tick created the folder, so it has to go before a file can take its name.
    std::filesystem::remove_all(rutas::respaldos_dir());
    {
        std::ofstream(rutas::respaldos_dir()) << "x";
    }
    QMetaObject::invokeMethod(v.timer_respaldo(), "timeout");
    QMetaObject::invokeMethod(v.timer_respaldo(), "timeout");
    EXPECT_EQ(titulos(), (QStringList{"Error al respaldar", "Error al respaldar"}));
    EXPECT_TRUE(
        cajas.cajas()[0].mensaje.startsWith("No se pudo generar el respaldo automático periódico:\n"));
    EXPECT_TRUE(v.timer_respaldo()->isActive());
}

// While a failure box is open, further ticks keep coming. They must not stack a second box on top,
// yet once the box is closed the next failure has to be told again.
TEST_F(Cierre, UnRespaldoFallidoNoAbreUnaSegundaCajaMientrasHayUna)
{
    registrar({"ventas"});
    auto& v = nueva(m_admin);
    std::filesystem::create_directories(rutas::base_dir());
    {
        std::ofstream(rutas::respaldos_dir()) << "x";
    }
    int cajas_vistas = 0;
    const auto anterior =
        messagebox::poner_presentador({[&](QMessageBox&) {
                                           // The box lets the timer fire again underneath.
                                           if (cajas_vistas++ == 0) {
                                               QMetaObject::invokeMethod(v.timer_respaldo(), "timeout");
                                           }
                                           return QMessageBox::Ok;
                                       },
                                       {}});
    QMetaObject::invokeMethod(v.timer_respaldo(), "timeout");
    // The inner tick failed as well but added no box, so the count stays at 1.
    EXPECT_EQ(cajas_vistas, 1);
    QMetaObject::invokeMethod(v.timer_respaldo(), "timeout");
    EXPECT_EQ(cajas_vistas, 2) << "cerrada la caja, el siguiente fallo se avisa";
    messagebox::poner_presentador(anterior);
}

// The first call shows the reminder and the second, at the same clock time, stays silent. It
// returns once 30 × 24 × 3600 = 2,592,000 seconds have passed.
TEST_F(Cierre, ElRecordatorioSaleLaPrimeraVezYCadaTreintaDias)
{
    registrar({"ventas"});
    auto& v = nueva(m_admin);
    v.avisar_del_respaldo_externo();
    v.avisar_del_respaldo_externo();
    EXPECT_EQ(titulos(), QStringList{"Recordatorio de respaldo"});
    EXPECT_TRUE(cajas.cajas()[0].mensaje.contains("(carpeta «respaldos»).\n\nDe vez en cuando"));
    reloj().avanzar_segundos(30LL * 24 * 3600);
    v.avisar_del_respaldo_externo();
    EXPECT_EQ(titulos().size(), 2);
}

// Starting the service refreshes the tablets screen and says nothing when it works; a failure
// becomes one warning that ends with the service's own detail.
TEST_F(Cierre, ElServicioDeTabletsArrancaYSuFallaSeExplica)
{
    registrar(TODAS);
    auto& v = nueva(m_admin);
    // Opening the window may already have refreshed the screen, so the check compares with this
    // count instead of a fixed number.
    const int antes = m_registro.refrescos["tablets"];
    v.arrancar_servicio_de_tablets();
    EXPECT_EQ(m_registro.refrescos["tablets"], antes + 1);
    EXPECT_TRUE(cajas.cajas().empty());
    m_servicio.error = "puerto ocupado";
    v.arrancar_servicio_de_tablets();
    ASSERT_EQ(titulos(), QStringList{"Las tablets no se pueden conectar"});
    EXPECT_EQ(cajas.cajas()[0].tipo, "warning");
    EXPECT_TRUE(cajas.cajas()[0].mensaje.endsWith("desde Tablets.\n\nDetalle: puerto ocupado"));
}

// A held sale, a note and an open shift are all present, and each would stop a normal close. This
// path passes over them, and also over the exit backup and the stop of the tablet service.
TEST_F(Cierre, TrasImportarSeCierraSinNingunaRegla)
{
    registrar(TODAS);
    db().abrir_turno(std::string("admin"), 0.0);
    db().set_notas_personalizadas({"nota", "", ""});
    auto& v = nueva(m_admin);
    m_caja->en_espera = 1;
    v.cerrar_sin_reglas();
    EXPECT_FALSE(v.isVisible());
    EXPECT_TRUE(cajas.cajas().empty());
    EXPECT_EQ(respaldos(), 0);
    EXPECT_EQ(m_servicio.apagados, 0);
}

// Preparing stops the timers before the database is replaced, so that none of them queries it
// halfway. A later ordinary close() then asks nothing and makes no backup, although a shift is
// open.
TEST_F(Cierre, AntesDeImportarSeDetieneTodoTimerYElCierreNoPregunta)
{
    registrar({"ventas", "clientes"});
    db().abrir_turno(std::string("admin"), 0.0);
    auto& v = nueva(m_admin);
    // This timer belongs to a screen, not to the window itself, so stopping only the window's own
    // timers would leave it active.
    auto* de_pantalla = new QTimer(v.pantalla("clientes"));
    de_pantalla->start(1000);
    v.preparar_cierre_sin_reglas();
    for (QTimer* t : v.findChildren<QTimer*>()) {
        EXPECT_FALSE(t->isActive());
    }
    EXPECT_TRUE(v.close());
    EXPECT_TRUE(cajas.cajas().empty());
    EXPECT_EQ(respaldos(), 0);
}

// With the database closed, neither the shift nor the notes can be read. The window must close
// without asking, even though the register still reports a held sale.
TEST_F(Cierre, ConElAlmacenCerradoElCierreNoAplicaReglas)
{
    registrar({"ventas"});
    db().abrir_turno(std::string("admin"), 0.0);
    auto& v = nueva(m_admin);
    m_caja->en_espera = 1;
    db().close();
    EXPECT_TRUE(v.close());
    EXPECT_TRUE(cajas.cajas().empty());
    EXPECT_FALSE(v.timer_contadores()->isActive());
}

// An exception in the middle of a close must not leave it marked as in progress, or later closes
// would be ignored as nested ones and the window could not be shut.
TEST_F(Cierre, UnPasoQueFallaDejaLaVentanaCerrable)
{
    registrar({"ventas"});
    auto& v = nueva(m_admin);
    // The failure is expected here, so the hook swallows the report.
    const auto anterior = errores::fijar_gancho([](const QString&, const QString&, const QString&) {});
    pantallas_qt::Complementos c;
    c.abrir_notas = [](VentanaPrincipal&) { throw std::runtime_error("falló"); };
    {
        // These hooks hold only the throwing notes step, so the window below has to be opened
        // while they are installed.
        pantallas_qt::ComplementosDePrueba otra(c);
        auto& w = nueva(m_admin);
        db().set_notas_personalizadas({"x", "", ""});
        EXPECT_FALSE(w.close());
        // Without a note the throwing step is not reached, and the second close depends only on
        // the state the first one left.
        db().set_notas_personalizadas({"", "", ""});
        EXPECT_TRUE(w.close()) << "tras un fallo el siguiente cierre se atiende";
    }
    errores::fijar_gancho(anterior);
    (void)v;
}

// ---- changing the user ----

Guion::Paso entrar_como(const QString& texto_en_lista, const QString& password)
{
    // The texts are captured by value because the step runs later, inside the login dialog, when
    // the arguments of this function are gone.
    return paso<VentanaLogin>([texto_en_lista, password](VentanaLogin& d) {
        // The entry must match exactly, full name and user in parentheses; findText gives -1 for
        // an unknown text and nothing would be selected.
        d.lista_usuarios()->setCurrentIndex(d.lista_usuarios()->findText(texto_en_lista));
        d.campo_password()->setText(password);
        QTest::mouseClick(d.boton_entrar(), Qt::LeftButton);
    });
}

// The held sale blocks the change before the login is asked for, and the empty script shows that
// no dialog was opened.
TEST_F(Cierre, CambiarConVentaEnEsperaNoSeHace)
{
    registrar(TODAS);
    auto& v = nueva(m_admin);
    m_caja->en_espera = 2;
    Guion guion({});
    QTest::mouseClick(v.boton_cambiar_usuario(), Qt::LeftButton);
    EXPECT_EQ(titulos(), QStringList{"Ventas en espera"});
    EXPECT_EQ(cajas.cajas()[0].mensaje,
              "Hay una venta pendiente. Finalízala o elimínala antes de cambiar de usuario.");
    EXPECT_EQ(m_caja->vistas_en_espera, 1);
    EXPECT_EQ(guion.abiertos(), 0);
}

// Changing only the user replaces the window but keeps the shift, the tablet service and the
// backups untouched. The old window has to stop its search and be destroyed, leaving a single main
// window.
TEST_F(Cierre, SoloCambiarDejaElMismoTurnoYUnaSolaVentana)
{
    registrar({"ventas", "tablets"});
    db().abrir_turno(std::string("admin"), 0.0);
    auto& v = nueva(m_admin);
    QPointer<VentanaPrincipal> vieja(&v);
    int iniciados = 0, detenidos = 0;
    v.fijar_buscador([&] { ++iniciados; }, [&] { ++detenidos; });
    m_eleccion = pantallas_qt::EleccionTurno::solo_cambiar;
    {
        Guion guion({entrar_como("Luis Pérez Soto (luis)", "secreta2")});
        QTest::mouseClick(v.boton_cambiar_usuario(), Qt::LeftButton);
    }
    EXPECT_EQ(detenidos, 1);
    // Deletion by deleteLater waits for an event loop that this test does not run, so the pending
    // deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vieja.isNull()) << "la ventana anterior se destruye";
    VentanaPrincipal* nuevo = app_qt::ventana_viva();
    ASSERT_NE(nuevo, nullptr);
    EXPECT_TRUE(nuevo->isVisible());
    EXPECT_FALSE(nuevo->isMaximized());
    EXPECT_EQ(nuevo->usuario(), std::optional<std::string>("luis"));
    EXPECT_EQ(nuevo->boton_turno()->text(), "🔒 Cerrar turno");
    // The tablets screen was registered above, so its absence comes from the employee who is
    // logged in and not from the setup.
    EXPECT_EQ(nuevo->pantalla("tablets"), nullptr) << "el cajero no ve Tablets";
    EXPECT_EQ(respaldos(), 0);
    EXPECT_EQ(m_servicio.apagados, 0) << "las tablets siguen conectadas";
    EXPECT_TRUE(cajas.cajas().empty());
    int ventanas = 0;
    // Goes through the application's top-level widgets, hidden ones included, so a leftover old
    // window would be counted too.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        ventanas += dynamic_cast<VentanaPrincipal*>(w) != nullptr;
    }
    EXPECT_EQ(ventanas, 1);
}

// Only the cut is done: the script has one step for it, and a login dialog would have raised the
// number of opened dialogs to 2.
TEST_F(Cierre, SoloCortarSeQuedaConElMismoEmpleado)
{
    registrar({"clientes"});
    db().abrir_turno(std::string("admin"), 0.0);
    auto& v = nueva(m_admin);
    m_eleccion = pantallas_qt::EleccionTurno::solo_cortar;
    Guion guion({paso<DialogoCerrarTurno>(
        [](DialogoCerrarTurno& d) { QTest::mouseClick(d.boton_cerrar(), Qt::LeftButton); })});
    QTest::mouseClick(v.boton_cambiar_usuario(), Qt::LeftButton);
    EXPECT_EQ(guion.abiertos(), 1) << "no se pide entrar";
    EXPECT_FALSE(db().turno_abierto());
    EXPECT_EQ(v.boton_turno()->text(), "💰 Abrir turno");
    EXPECT_TRUE(v.isVisible());
}

// The cut comes before the login. Giving it up cancels the whole change, so the shift stays open
// and nobody is asked to log in.
TEST_F(Cierre, CambiarYCortarSinCorteNoCambia)
{
    registrar({"clientes"});
    db().abrir_turno(std::string("admin"), 0.0);
    auto& v = nueva(m_admin);
    m_eleccion = pantallas_qt::EleccionTurno::cambiar_y_cortar;
    Guion guion({paso<DialogoCerrarTurno>([](DialogoCerrarTurno& d) { d.reject(); })});
    QTest::mouseClick(v.boton_cambiar_usuario(), Qt::LeftButton);
    EXPECT_EQ(guion.abiertos(), 1);
    EXPECT_TRUE(db().turno_abierto());
    EXPECT_TRUE(v.isVisible());
}

// Both steps in their fixed order, cut and then login. The new employee starts with no shift, so
// the new window offers to open one.
TEST_F(Cierre, CambiarYCortarConCorteAbreSinTurnoParaElNuevo)
{
    registrar({"clientes"});
    db().abrir_turno(std::string("admin"), 0.0);
    auto& v = nueva(m_admin);
    m_eleccion = pantallas_qt::EleccionTurno::cambiar_y_cortar;
    Guion guion({paso<DialogoCerrarTurno>(
                     [](DialogoCerrarTurno& d) { QTest::mouseClick(d.boton_cerrar(), Qt::LeftButton); }),
                 entrar_como("Luis Pérez Soto (luis)", "secreta2")});
    QTest::mouseClick(v.boton_cambiar_usuario(), Qt::LeftButton);
    // Nothing left in the script means that both dialogs really appeared.
    EXPECT_EQ(guion.pendientes(), 0u);
    ASSERT_NE(app_qt::ventana_viva(), nullptr);
    EXPECT_EQ(app_qt::ventana_viva()->boton_turno()->text(), "💰 Abrir turno");
    EXPECT_FALSE(db().turno_abierto());
}

TEST_F(Cierre, CancelarLaEntradaDejaAlEmpleadoYSuVentana)
{
    registrar({"clientes"});
    auto& v = nueva(m_admin);
    // nueva does not register the window as the live one, so the test does it in order to see that
    // a cancelled login leaves it in place.
    app_qt::fijar_ventana_viva(&v);
    Guion guion(
        {paso<VentanaLogin>([](VentanaLogin& d) { QTest::mouseClick(d.boton_cancelar(), Qt::LeftButton); })});
    QTest::mouseClick(v.boton_cambiar_usuario(), Qt::LeftButton);
    EXPECT_EQ(guion.abiertos(), 1);
    EXPECT_EQ(app_qt::ventana_viva(), &v);
    EXPECT_TRUE(v.isVisible());
    // Cleared because the window is also in the fixture's list, and TearDown would otherwise reach
    // it by two ways.
    app_qt::fijar_ventana_viva(nullptr);
}

} // namespace
} // namespace velmora
