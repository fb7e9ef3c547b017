// The program's start-up as a person goes through it: first run, sign-in, the shift, the
// window; each way out before the window ends with exit code 0; a failure with the hook.
#include "qt_ui/ventana/app_qt.h"

#include "datos/database.h"
#include "datos/rutas.h"
#include "plataforma/causas.h"
#include "plataforma/registro_errores.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/ventana/login_qt.h"
#include "qt_ui/ventana/primer_arranque_qt.h"

#include "comun/datos_test.h"
#include "comun/sin_privilegios.h"
#include "guion_qt.h"
#include "imprimir_qt.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

using pruebas::Guion;
using pruebas::paso;

// Drives the whole start-up inside the test process. A Guion holds what the person does in each
// dialog, cajas records the message boxes, and a timer waits for the main window and hands it to
// the test. All of these must be in place before arrancar is called, because that call returns
// only when the program has ended. The test then checks the exit code, what was recorded along the
// way, and the database file that the program and db() share.
class Arranque : public pruebas::DatosTest
{
  protected:
    // The quit-on-last-window setting belongs to the whole application object, so it goes back to
    // Qt's default here and one start-up cannot change how later tests behave.
    void TearDown() override
    {
        QGuiApplication::setQuitOnLastWindowClosed(true);
        DatosTest::TearDown();
    }

    // Both strings are local copies because argv needs writable characters that outlive the call.
    // The count is 2: the closing null pointer is part of the array but not of the count.
    int arrancar(const std::string& archivo)
    {
        std::string programa = "velmora";
        std::string ruta = archivo;
        char* argv[] = {programa.data(), ruta.data(), nullptr};
        return app_qt::arrancar(2, argv);
    }

    // Once the main window shows, `con_ventana` runs on it and closes it.
    void al_ver_la_ventana(std::function<void(VentanaPrincipal&)> con_ventana)
    {
        // Assigning a new timer destroys any earlier one. With an interval of 0 it fires on every
        // turn of the event loop, including the nested loops that modal dialogs run, so it can be
        // started before there is a window.
        m_vigia = std::make_unique<QTimer>();
        m_vigia->setInterval(0);
        QObject::connect(m_vigia.get(), &QTimer::timeout, m_vigia.get(), [this, con_ventana] {
            VentanaPrincipal* v = app_qt::ventana_viva();
            // A tick does nothing while a modal dialog is up, even if the window is already
            // visible behind it; otherwise con_ventana would close the window underneath a dialog
            // still waiting for its answer.
            if (!v || !v->isVisible() || QApplication::activeModalWidget()) {
                return;
            }
            // Stopped before con_ventana runs: closing the window may open another dialog, whose
            // own loop would fire the timer again and count the same window twice.
            m_vigia->stop();
            ++m_ventanas_vistas;
            con_ventana(*v);
        });
        m_vigia->start();
    }

    // Titles in the order the boxes appeared, so comparing the list checks the sequence and also
    // that no other box came up.
    QStringList titulos() const
    {
        QStringList t;
        for (const auto& c : cajas.cajas()) {
            t << c.titulo;
        }
        return t;
    }

    // Signs in with whichever user the list has already selected, so it suits a database with a
    // single employee. The password is captured by value because the step runs long after this
    // function returns.
    static Guion::Paso entrar(const QString& password)
    {
        return paso<VentanaLogin>([password](VentanaLogin& d) {
            QTest::keyClicks(d.campo_password(), password);
            QTest::mouseClick(d.boton_entrar(), Qt::LeftButton);
        });
    }

    messagebox::PresentadorGrabado cajas;
    std::unique_ptr<QTimer> m_vigia;
    // Stays at 0 when the program ends before a window shows, which is what the cancelled
    // start-ups check.
    int m_ventanas_vistas = 0;
};

// The five steps follow the order in which the dialogs open; the last one, closing the shift, is
// only reached through v.close() in the window's callback.
TEST_F(Arranque, PrimeraVezHastaLaVentanaYSalidaConCorteYRespaldo)
{
    QStringList en_la_lista;
    Guion guion({
        paso<DialogoBienvenida>([](DialogoBienvenida& d) {
            pruebas::guardar_captura(&d, "bienvenida.png");
            // The blanks typed around the name, and around the user below, must be gone from the
            // database: "  La Fonda  " ends as "La Fonda" and " ana " as "ana".
            QTest::keyClicks(d.campo_nombre(), "  La Fonda  ");
            QTest::mouseClick(d.boton_comenzar(), Qt::LeftButton);
        }),
        paso<DialogoPrimerAdmin>([](DialogoPrimerAdmin& d) {
            d.campo_nombre()->insert("Ana María López");
            QTest::keyClicks(d.campo_usuario(), " ana ");
            QTest::keyClicks(d.campo_password(), "clave1");
            QTest::keyClicks(d.campo_confirmar(), "clave1");
            pruebas::guardar_captura(&d, "primer_admin.png");
            QTest::keyClick(d.campo_confirmar(), Qt::Key_Return);
        }),
        paso<VentanaLogin>([&en_la_lista](VentanaLogin& d) {
            for (int i = 0; i < d.lista_usuarios()->count(); ++i) {
                en_la_lista << d.lista_usuarios()->itemText(i);
            }
            QTest::keyClicks(d.campo_password(), "clave1");
            pruebas::guardar_captura(&d, "login.png");
            QTest::keyClick(d.campo_password(), Qt::Key_Return);
        }),
        paso<DialogoAbrirTurno>([](DialogoAbrirTurno& d) {
            d.campo_monto()->setValue(500.0);
            QTest::mouseClick(d.boton_abrir(), Qt::LeftButton);
        }),
        paso<DialogoCerrarTurno>([](DialogoCerrarTurno& d) {
            // The counted cash is set to exactly what the dialog expects, so the shift closes
            // without a difference.
            d.campo_contado()->setValue(d.esperado());
            QTest::mouseClick(d.boton_cerrar(), Qt::LeftButton);
        }),
    });
    // Kept in a variable because the window no longer exists once arrancar returns.
    bool maximizada = false;
    al_ver_la_ventana([&](VentanaPrincipal& v) {
        maximizada = v.isMaximized() || v.windowState().testFlag(Qt::WindowMaximized);
        EXPECT_EQ(v.windowTitle(), "Velmora - La Fonda");
        EXPECT_EQ(v.boton_turno()->text(), "🔒 Cerrar turno");
        v.close();
    });

    EXPECT_EQ(arrancar(ruta_db()), 0);
    EXPECT_EQ(guion.pendientes(), 0u);
    EXPECT_EQ(m_ventanas_vistas, 1);
    EXPECT_TRUE(maximizada);
    EXPECT_EQ(en_la_lista, QStringList{"Ana María López (ana)"});
    EXPECT_EQ(titulos(), (QStringList{"Confirmar apertura de turno", "Recordatorio de respaldo",
                                      "Turno de caja abierto", "Cerrando el sistema"}));
    EXPECT_EQ(db().config_texto("nombre_farmacia"), "La Fonda");
    EXPECT_EQ(valor("SELECT usuario || ':' || es_admin FROM empleados"), "ana:1");
    EXPECT_GT(contar("productos"), 0) << "los datos de ejemplo se cargaron";
    EXPECT_FALSE(db().turno_abierto()) << "no se sale con el turno abierto";
    EXPECT_EQ(db().config_texto("monto_caja_inicial"), "500.0");
    EXPECT_FALSE(
        QDir(QString::fromStdString(rutas::respaldos_dir().string())).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(app_qt::ventana_viva(), nullptr);
}

// The open shift belongs to beto while ana signs in. One script step is enough, and afterwards
// there is still a single shift row in beto's name. The window is closed with cerrar_sin_reglas so
// that leaving does not ask to close that shift.
TEST_F(Arranque, LaSegundaVezSoloPideEntrarYUsaElTurnoAbierto)
{
    db().crear_empleado("ana", "clave1", "Ana María López", true);
    db().abrir_turno(std::string("beto"), 200.0);
    Guion guion({entrar("clave1")});
    al_ver_la_ventana([](VentanaPrincipal& v) { v.cerrar_sin_reglas(); });
    EXPECT_EQ(arrancar(ruta_db()), 0);
    EXPECT_EQ(guion.abiertos(), 1);
    EXPECT_EQ(m_ventanas_vistas, 1);
    EXPECT_EQ(db().turno_abierto()->texto("empleado_usuario"), "beto");
    EXPECT_EQ(contar("turnos_caja"), 1);
}

TEST_F(Arranque, CancelarLaEntradaTerminaConCeroYSinVentana)
{
    db().crear_empleado("ana", "clave1", "Ana María López", true);
    Guion guion({paso<VentanaLogin>([](VentanaLogin& d) { QTest::keyClick(&d, Qt::Key_Escape); })});
    // Not expected to run. If a window did appear it would be counted and closed, and the test
    // would fail instead of waiting forever inside arrancar.
    al_ver_la_ventana([](VentanaPrincipal& v) { v.cerrar_sin_reglas(); });
    EXPECT_EQ(arrancar(ruta_db()), 0);
    EXPECT_EQ(m_ventanas_vistas, 0);
}

TEST_F(Arranque, NoAbrirElTurnoTerminaConCeroYSinVentana)
{
    db().crear_empleado("ana", "clave1", "Ana María López", true);
    Guion guion({entrar("clave1"), paso<DialogoAbrirTurno>([](DialogoAbrirTurno& d) {
                     QTest::mouseClick(d.boton_cancelar(), Qt::LeftButton);
                 })});
    al_ver_la_ventana([](VentanaPrincipal& v) { v.cerrar_sin_reglas(); });
    EXPECT_EQ(arrancar(ruta_db()), 0);
    EXPECT_EQ(m_ventanas_vistas, 0);
    EXPECT_FALSE(db().turno_abierto());
}

// Closing the welcome only moves on to the administrator dialog, without a question; Escape there
// asks "Salir", answered Yes beforehand. Nothing of the first run may remain, so the next start
// counts as a first one again.
TEST_F(Arranque, SalirSinAdministradorTerminaConCeroYLaProximaVezEmpiezaDeNuevo)
{
    cajas.responder(QMessageBox::Yes);
    Guion guion(
        {paso<DialogoBienvenida>([](DialogoBienvenida& d) { d.close(); }),
         paso<DialogoPrimerAdmin>([](DialogoPrimerAdmin& d) { QTest::keyClick(&d, Qt::Key_Escape); })});
    EXPECT_EQ(arrancar(ruta_db()), 0);
    EXPECT_EQ(titulos(), QStringList{"Salir"});
    EXPECT_EQ(db().config_texto("nombre_farmacia"), "Mi Restaurante");
    EXPECT_EQ(db().config_texto("logo_path"), "");
    EXPECT_TRUE(app_qt::hace_falta_estrenar(db()));
    EXPECT_EQ(contar("productos"), 0) << "sin administrador no hay datos de ejemplo";
}

TEST_F(Arranque, UnArchivoQueNoSeAbreVaAlGanchoYTerminaConUno)
{
    const auto anterior = errores::fijar_gancho(&app_qt::_anotar_error);
    // A folder stands where the database file should be, so opening it fails whatever the
    // permissions.
    const std::string carpeta = ruta("no_es_un_archivo");
    std::filesystem::create_directories(carpeta);
    EXPECT_NE(arrancar(carpeta), 0);
    // Put back before the first ASSERT, which would leave the function early and keep the hook for
    // later tests.
    errores::fijar_gancho(anterior);
    ASSERT_EQ(titulos(), QStringList{"Ocurrió un error inesperado"});
    QFile log(QString::fromStdString(rutas::en_programa("errores.log").string()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().startsWith("\n--- 2026-03-14 13:30:00 ---\n"));
}

// A database nothing can be written to is said before the sign-in, naming the file, and the
// program ends: no shift could be opened nor a sale recorded. Run as an ordinary user, since
// root writes read-only files too.
struct CasoSinEscritura
{
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* nombre;
    std::filesystem::perms archivo;
    std::filesystem::perms carpeta;
};
// Arranque is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class ArranqueSinEscritura : public Arranque, public ::testing::WithParamInterface<CasoSinEscritura>
{
};

TEST_P(ArranqueSinEscritura, SeDiceAntesDeEntrarYTermina)
{
    namespace fs = std::filesystem;
    const fs::path carpeta = fs::path(ruta("tienda"));
    const fs::path archivo = carpeta / "restaurante.db";
    fs::create_directories(carpeta);
    {
        // The inner block closes this database before the permissions change. The check that
        // follows makes sure no -wal file is left beside it, so the program starts from the main
        // file alone.
        Database tienda(archivo.string());
        tienda.crear_empleado("ana", "clave1", "Ana María López", true);
    }
    ASSERT_FALSE(fs::exists(archivo.string() + "-wal"));
    // The folder above must let an ordinary user through, or the program would fail for not
    // reaching the file rather than for not writing to it.
    fs::permissions(fs::path(ruta_db()).parent_path(), fs::perms(0755));
    fs::permissions(archivo, GetParam().archivo);
    fs::permissions(carpeta, GetParam().carpeta);
    std::vector<std::string> originales;
    const auto registro_previo =
        registro_errores::fijar_destino([&](const std::string&, const std::string& original,
                                            const std::string&) { originales.push_back(original); });

    Guion guion({});
    int codigo = 0;
    {
        // Privileges are dropped only around the call; preparing the files and restoring their
        // permissions stay outside this block.
        pruebas::SinPrivilegios sin_privilegios;
        codigo = arrancar(archivo.string());
    }
    registro_errores::fijar_destino(registro_previo);
    // Permissions return before any check can end the test, since a 0555 folder would keep an
    // ordinary user from deleting what is inside it.
    fs::permissions(carpeta, fs::perms(0755));
    fs::permissions(archivo, fs::perms(0644));

    EXPECT_EQ(codigo, 1);
    EXPECT_EQ(guion.abiertos(), 0) << "no sign-in after the notice";
    ASSERT_EQ(titulos(), QStringList{"No se puede usar la base de datos"});
    EXPECT_EQ(cajas.cajas()[0].tipo, "error");
    EXPECT_EQ(
        cajas.cajas()[0].mensaje,
        QStringLiteral("No se puede escribir en la base de datos «%1»: revisa que el archivo y su carpeta no "
                       "sean de solo lectura y que tengas permiso de escribir en ellos.")
            .arg(QString::fromStdString(archivo.string())));
    // The person reads the plain message; the underlying error goes to the log, once and not
    // empty.
    ASSERT_EQ(originales.size(), 1u);
    EXPECT_FALSE(originales[0].empty());
    EXPECT_EQ(app_qt::ventana_viva(), nullptr);
}

// In the second case the file itself is writable (0666) but its folder is not (0555). SQLite still
// cannot write, because it has to create its journal or -wal file next to the database.
INSTANTIATE_TEST_SUITE_P(
    Permisos, ArranqueSinEscritura,
    ::testing::Values(CasoSinEscritura{"archivo_de_solo_lectura", std::filesystem::perms(0444),
                                       std::filesystem::perms(0755)},
                      CasoSinEscritura{"carpeta_de_solo_lectura", std::filesystem::perms(0666),
                                       std::filesystem::perms(0555)}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// Calls resolver_turno directly. An open shift is accepted whoever opened it, even for an employee
// with no user; once it is closed, the same employee gets false. Neither path opens a dialog.
TEST_F(Arranque, ElTurnoSeReusaSinPreguntarYSinLoginNoSeAbre)
{
    db().abrir_turno(std::string("otra"), 10.0);
    Fila empleado;
    empleado.poner("usuario", std::string());
    Guion guion({});
    EXPECT_TRUE(app_qt::resolver_turno(db(), empleado));
    db().cerrar_turno(db().turno_abierto()->entero("id"), 10.0);
    EXPECT_FALSE(app_qt::resolver_turno(db(), empleado)) << "sin usuario no se abre turno";
    EXPECT_EQ(guion.abiertos(), 0);
}

} // namespace
} // namespace velmora
