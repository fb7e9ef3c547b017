// The first-run dialogs and the sign-in as a person fills them in.
#include "comun/nombre_de_caso.h"
#include "qt_ui/ventana/login_qt.h"
#include "qt_ui/ventana/primer_arranque_qt.h"
#include "qt_ui/ventana/sistema_qt.h"

#include "datos/database.h"
#include "datos/rutas.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/selector_archivos_qt.h"

#include "comun/datos_test.h"
#include "guion_qt.h"
#include "imprimir_qt.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {

using pruebas::Guion;
using pruebas::paso;

// Fixture for dialogs driven by real key and mouse events. Two outside dependencies are replaced:
// the file picker answers from a function set with elegir(), and message boxes are recorded in
// cajas instead of waiting for a person. Files go under ruta() and accounts into db(), both from
// the base fixture.
class Entrada : public pruebas::DatosTest
{
  protected:
    // The picker's answer is set through a free function, not held by the fixture, so it would
    // outlive this test and answer pickers in the next one. An empty function clears it before the
    // base tears down.
    void TearDown() override
    {
        selector_archivos_qt::fijar_respuesta({});
        DatosTest::TearDown();
    }

    // Writes a solid red picture and returns its path. The format is given as "PNG", so the bytes
    // are PNG whatever extension the name has: imagen("icono.ico") is a readable picture under an
    // .ico name.
    std::string imagen(const std::string& nombre, int ancho = 40, int alto = 20)
    {
        QImage img(ancho, alto, QImage::Format_RGB32);
        img.fill(Qt::red);
        const std::string r = ruta(nombre);
        EXPECT_TRUE(img.save(QString::fromStdString(r), "PNG"));
        return r;
    }

    // The lambda keeps its own copy of the path because it runs later, when a dialog opens the
    // picker, and callers pass temporaries such as imagen(...). The answer stays in force until it
    // is set again.
    void elegir(const std::string& archivo)
    {
        selector_archivos_qt::fijar_respuesta([archivo](QWidget*, const selector_archivos_qt::Pedido&) {
            return QString::fromStdString(archivo);
        });
    }

    // As a member it exists before the test body runs and is destroyed after TearDown, so it
    // covers boxes raised at any point of the body.
    messagebox::PresentadorGrabado cajas;
};

// ---- welcome ----

TEST_F(Entrada, BienvenidaNoComienzaConBlancos)
{
    DialogoBienvenida d;
    d.show();
    EXPECT_EQ(d.focusWidget(), d.campo_nombre());
    EXPECT_FALSE(d.boton_comenzar()->isEnabled());
    // Three blanks count as no name, so the button stays disabled.
    QTest::keyClicks(d.campo_nombre(), "   ");
    EXPECT_FALSE(d.boton_comenzar()->isEnabled());
    // Return in the field is a second way to submit that does not depend on the button being
    // enabled. It has to make its own check, explain the problem and leave the dialog open.
    QTest::keyClick(d.campo_nombre(), Qt::Key_Return);
    EXPECT_EQ(d.error()->text(), "Escribe el nombre de tu negocio para continuar.");
    EXPECT_TRUE(d.isVisible());
    // Typed after the three blanks and with one more at the end. resultado() must give "Tacos
    // Lupe" with the outer blanks gone and the inner one kept. Typing also clears the earlier
    // error.
    QTest::keyClicks(d.campo_nombre(), "Tacos Lupe ");
    EXPECT_TRUE(d.boton_comenzar()->isEnabled());
    EXPECT_EQ(d.error()->text(), "");
    QTest::keyClick(d.campo_nombre(), Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.resultado(), "Tacos Lupe");
}

TEST_F(Entrada, BienvenidaRechazaLoQueNoEsImagenYGuardaLaEleccionAnterior)
{
    DialogoBienvenida d;
    const std::string bueno = imagen("mi logo.png");
    // The picker is answered in advance because the click below opens it and reads the answer
    // before returning.
    elegir(bueno);
    QTest::mouseClick(d.boton_elegir(), Qt::LeftButton);
    EXPECT_EQ(d.logo_elegido().toStdString(), bueno);
    EXPECT_TRUE(d.boton_quitar()->isEnabled());
    // The source picture is 20 pixels high, so matching the constant shows that the preview is
    // scaled and not just the file's own size.
    EXPECT_EQ(d.previa()->pixmap().height(), primer_arranque_qt::ALTO_PREVIA_LOGO);

    QFile falso(QString::fromStdString(ruta("texto.png")));
    ASSERT_TRUE(falso.open(QIODevice::WriteOnly));
    falso.write("no soy una imagen");
    falso.close();
    // The two files fail for opposite reasons: texto.png has an accepted extension over plain
    // text, icono.ico has real PNG data under a refused one. After either, the earlier good choice
    // must still be there.
    for (const std::string& malo : {ruta("texto.png"), imagen("icono.ico")}) {
        elegir(malo);
        QTest::mouseClick(d.boton_elegir(), Qt::LeftButton);
        EXPECT_EQ(d.logo_elegido().toStdString(), bueno) << malo;
    }
    // One box per refused file, in loop order, so index 0 belongs to texto.png. The size is
    // asserted because indexing a shorter list would be undefined.
    ASSERT_EQ(cajas.cajas().size(), 2u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "No se pudo leer la imagen");
    EXPECT_EQ(cajas.cajas()[0].mensaje,
              "Ese archivo no se pudo abrir como imagen. Intenta con un PNG o un JPG.");

    QTest::mouseClick(d.boton_quitar(), Qt::LeftButton);
    EXPECT_TRUE(d.logo_elegido().isEmpty());
    EXPECT_EQ(d.previa()->text(), "Sin logo todavía");
    EXPECT_FALSE(d.boton_quitar()->isEnabled());
}

TEST_F(Entrada, CerrarLaBienvenidaNoGuardaLaImagenElegida)
{
    elegir(imagen("logo_elegido.png"));
    // Counts calls to the save callback, which is the only way here to see whether storing was
    // attempted.
    int guardados = 0;
    // The script is set before pedir_nombre_y_logo because that call runs the dialog and returns
    // only once it is closed. The step picks a logo and types a name first, so there is something
    // to throw away.
    Guion guion({paso<DialogoBienvenida>([](DialogoBienvenida& d) {
        QTest::mouseClick(d.boton_elegir(), Qt::LeftButton);
        QTest::keyClicks(d.campo_nombre(), "Casa Pepe");
        d.close();
    })});
    const auto [nombre, logo] = primer_arranque_qt::pedir_nombre_y_logo(nullptr, [&](const std::string&) {
        ++guardados;
        return std::string("logo.png");
    });
    // Closing discards both fields: the typed "Casa Pepe" gives way to the default name, the logo
    // is empty and the callback has not run. The picture is therefore stored on acceptance, not
    // when it is picked.
    EXPECT_EQ(nombre, "Mi Restaurante");
    EXPECT_EQ(logo, "");
    EXPECT_EQ(guardados, 0);
}

TEST_F(Entrada, UnLogoQueNoSeGuardaSeExplicaYElNombreSigue)
{
    elegir(imagen("logo_elegido.png"));
    Guion guion({paso<DialogoBienvenida>([](DialogoBienvenida& d) {
        QTest::mouseClick(d.boton_elegir(), Qt::LeftButton);
        QTest::keyClicks(d.campo_nombre(), "Casa Pepe");
        QTest::mouseClick(d.boton_comenzar(), Qt::LeftButton);
    })});
    // The callback's exception must not escape. The accepted name is still returned, the logo
    // comes back empty, and the exception's text, "Disco lleno", goes into the middle of the box.
    const auto [nombre, logo] = primer_arranque_qt::pedir_nombre_y_logo(
        nullptr, [](const std::string&) -> std::string { throw std::runtime_error("Disco lleno"); });
    EXPECT_EQ(nombre, "Casa Pepe");
    EXPECT_EQ(logo, "");
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "No se pudo guardar el logo");
    EXPECT_EQ(cajas.cajas()[0].mensaje, "El nombre del negocio sí se guardó, pero la imagen no:\nDisco "
                                        "lleno\n\nLo puedes intentar después en "
                                        "Configuración > Mi Sistema > Cambiar logo.");
}

// ---- the first administrator ----

struct CasoAdmin
{
    // The four inputs are put in the fields exactly as written, blanks included, so that a case
    // can show which ones get trimmed.
    const char* nombre;
    const char* usuario;
    const char* password;
    const char* confirmar;
    // The same text also names the generated test, through NombrePor.
    const char* error; // "" = created
};
// Adds the case parameter to the Entrada fixture. Each case gets its own fixture and database,
// which the counts below need: one case creates an account and the refusals expect zero.
class PrimerAdmin : public Entrada, public ::testing::WithParamInterface<CasoAdmin>
{
};

TEST_P(PrimerAdmin, CadaNegativaDejaLoEscrito)
{
    const auto& c = GetParam();
    DialogoPrimerAdmin d(db());
    d.campo_nombre()->setText(QString::fromUtf8(c.nombre));
    d.campo_usuario()->setText(QString::fromUtf8(c.usuario));
    d.campo_password()->setText(QString::fromUtf8(c.password));
    d.campo_confirmar()->setText(QString::fromUtf8(c.confirmar));
    QTest::mouseClick(d.boton_crear(), Qt::LeftButton);
    // Wrapped in std::string so that the contents are tested; comparing the pointer with "" would
    // compare addresses.
    if (std::string(c.error).empty()) {
        EXPECT_TRUE(d.creado());
        EXPECT_TRUE(cajas.cajas().empty());
        // The three columns are joined so one comparison covers the row. The input was "  Ana
        // María López " and " ana ", so this also shows both trimmed before storing, and the
        // account marked as administrator.
        EXPECT_EQ(valor("SELECT usuario || ':' || es_admin || ':' || nombre_completo FROM empleados"),
                  "ana:1:Ana María López");
        return;
    }
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "Error");
    EXPECT_EQ(cajas.cajas()[0].mensaje, QString::fromUtf8(c.error));
    EXPECT_FALSE(d.creado());
    // A refusal leaves the fields as typed, so the person corrects one thing instead of starting
    // again. No row may have been written either.
    EXPECT_EQ(d.campo_nombre()->text(), QString::fromUtf8(c.nombre));
    EXPECT_EQ(d.campo_password()->text(), QString::fromUtf8(c.password));
    EXPECT_EQ(contar("empleados"), 0);
}

// Each refusal has one fault and sits close to its limit: "Ana López" has two words of the three
// required, "abc" three characters of the four. "clave1" against "clave1 " shows that passwords
// are compared untrimmed, while a user of blanks counts as empty. The last case has removable
// blanks in name and user and must succeed.
INSTANTIATE_TEST_SUITE_P(
    Entrada, PrimerAdmin,
    ::testing::Values(
        CasoAdmin{"Ana López", "ana", "clave1", "clave1",
                  "Escribe el nombre completo: nombre y los dos apellidos (mínimo 3 palabras)."},
        CasoAdmin{"Ana María López", "ana", "clave1", "clave2", "Las contraseñas no coinciden."},
        CasoAdmin{"Ana María López", "ana", "clave1", "clave1 ", "Las contraseñas no coinciden."},
        CasoAdmin{"Ana María López", "ana", "abc", "abc", "La contraseña debe tener al menos 4 caracteres."},
        CasoAdmin{"Ana María López", "   ", "clave1", "clave1", "El usuario es obligatorio."},
        CasoAdmin{"  Ana María López ", " ana ", "clave1", "clave1", ""}),
    pruebas::NombrePor<&CasoAdmin::error>{});

TEST_F(Entrada, SalirDelAdministradorPreguntaYNoQuedaAbierto)
{
    DialogoPrimerAdmin d(db());
    d.show();
    // Queued before the key press because the question is raised and answered inside that event.
    cajas.responder(QMessageBox::No);
    // Escape would normally reject a QDialog at once. Here it has to ask first, and No must leave
    // the dialog visible with salir() still false.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.salir());
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "Salir");
    EXPECT_EQ(cajas.cajas()[0].mensaje,
              "Sin una cuenta de administrador no se puede usar el programa. ¿Salir del programa?");
    // With No as the default, a stray Enter on the question does not end the program.
    EXPECT_EQ(cajas.cajas()[0].por_omision, "No");
    cajas.responder(QMessageBox::Yes);
    // Closing the window goes through the same question as Escape. This time Yes is waiting, so
    // the dialog closes and salir() tells the caller that the person chose to leave.
    d.close();
    EXPECT_TRUE(d.salir());
    EXPECT_FALSE(d.isVisible());
}

TEST_F(Entrada, ElPrimerAdministradorTraeLosDatosDeEjemplo)
{
    Guion guion({paso<DialogoPrimerAdmin>([](DialogoPrimerAdmin& d) {
        d.campo_nombre()->setText("Ana María López");
        d.campo_usuario()->setText("ana");
        d.campo_password()->setText("clave1");
        d.campo_confirmar()->setText("clave1");
        // Return in the last field submits the form, as the button does in the parametrized test.
        QTest::keyClick(d.campo_confirmar(), Qt::Key_Return);
    })});
    EXPECT_TRUE(primer_arranque_qt::crear_primer_admin(db()));
    // The database gains products as well as the account, so the sample data is loaded within the
    // same call.
    EXPECT_GT(contar("productos"), 0);
    EXPECT_EQ(contar("empleados"), 1) << "los datos de ejemplo no traen empleados";
}

// ---- sign-in ----

class Login : public Entrada
{
  protected:
    // The names are picked to pin down the list's order. Creation order would put zeta first, and
    // plain byte order would put "Beto" before the lower-case "ana"; the expected ana, Beto needs
    // sorting by name without regard to case.
    void SetUp() override
    {
        Entrada::SetUp();
        db().crear_empleado("zeta", "clave1", "Beto Zamora Ruiz", false);
        db().crear_empleado("ana", "clave2", "ana María López", true);
        // A third account is created and then removed, so the sign-in has someone it must leave
        // out. The returned id is what eliminar_empleado takes.
        const auto baja = db().crear_empleado("viejo", "clave3", "Carlos Viejo Paz", false);
        db().eliminar_empleado(baja, std::string("ana"));
    }
};

TEST_F(Login, ListaLosActivosPorNombreYEntraConSuClave)
{
    VentanaLogin d(db());
    d.show();
    // Three accounts were created and one removed. Asserted because the item texts below need both
    // rows.
    ASSERT_EQ(d.lista_usuarios()->count(), 2);
    EXPECT_EQ(d.lista_usuarios()->itemText(0), "ana María López (ana)");
    EXPECT_EQ(d.lista_usuarios()->itemText(1), "Beto Zamora Ruiz (zeta)");
    EXPECT_EQ(d.focusWidget(), d.campo_password());
    // Entrar is the default button and Cancelar cannot become it by taking focus, so Enter keeps
    // meaning sign in.
    EXPECT_TRUE(d.boton_entrar()->isDefault());
    EXPECT_FALSE(d.boton_cancelar()->autoDefault());
    EXPECT_EQ(d.logo(), nullptr) << "sin logo no queda un marco vacío";

    d.lista_usuarios()->setCurrentIndex(1);
    // "clave2" is a valid password, but it belongs to ana while zeta is selected. The refusal
    // shows that the password is checked against the chosen user.
    QTest::keyClicks(d.campo_password(), "clave2");
    QTest::keyClick(d.campo_password(), Qt::Key_Return);
    EXPECT_EQ(d.aviso()->text(), "Usuario o contraseña incorrectos.");
    // The field is emptied and the user stays selected, so a retry is just the password. The next
    // attempt relies on it: typed keys are appended, and without the clearing the field would hold
    // "clave2clave1".
    EXPECT_EQ(d.campo_password()->text(), "");
    EXPECT_EQ(d.lista_usuarios()->currentIndex(), 1);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(cajas.cajas().empty()) << "la negativa va en la línea de aviso, nunca en una caja";

    QTest::keyClicks(d.campo_password(), "clave1");
    QTest::keyClick(d.campo_password(), Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_TRUE(d.empleado());
    EXPECT_EQ(d.empleado()->texto("usuario"), "zeta");
}

TEST_F(Login, EnterDosVecesEntraUnaSolaVez)
{
    VentanaLogin d(db());
    d.show();
    // result() looks the same after one acceptance or three, so the signal is counted.
    QSignalSpy aceptado(&d, &QDialog::accepted);
    d.lista_usuarios()->setCurrentIndex(1);
    QTest::keyClicks(d.campo_password(), "clave1");
    QTest::keyClick(d.campo_password(), Qt::Key_Return);
    // By now the first Return has accepted the dialog. The second Return and the Enter sent to the
    // dialog itself must neither accept again nor replace the employee.
    QTest::keyClick(d.campo_password(), Qt::Key_Return);
    QTest::keyClick(&d, Qt::Key_Enter);
    EXPECT_EQ(aceptado.count(), 1);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_TRUE(d.empleado());
    EXPECT_EQ(d.empleado()->texto("usuario"), "zeta");
}

TEST_F(Login, CancelarOEscapeNoDejanEmpleado)
{
    VentanaLogin d(db());
    d.show();
    // Leaving without a sign-in must give a rejected result and an empty employee, even though a
    // user was preselected in the list.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.empleado());
}

TEST_F(Login, SinEmpleadosPideElegirUno)
{
    // Emptied before the dialog is built, so the list has nobody to offer. Without a selection the
    // click must end in a notice, not in a lookup.
    db().conn().exec("DELETE FROM empleados");
    VentanaLogin d(db());
    QTest::mouseClick(d.boton_entrar(), Qt::LeftButton);
    EXPECT_EQ(d.aviso()->text(), "Selecciona un usuario.");
}

TEST_F(Login, ConLogoLoEnmarcaArriba)
{
    // The program folder is pointed at the test's own before the logo is saved, since both saving
    // and the dialog work from there.
    rutas::fijar_base_dir(ruta(""));
    sistema_qt::guardar_logo(imagen("fuente.png", 600, 300));
    VentanaLogin d(db());
    ASSERT_NE(d.logo(), nullptr);
    // The 600 by 300 picture keeps its 2:1 shape: fitted to 132 wide it becomes 66 high. The label
    // stays square at 148, which leaves 8 pixels on either side of the picture.
    EXPECT_EQ(d.logo()->size(), QSize(148, 148));
    EXPECT_EQ(d.logo()->pixmap().size(), QSize(132, 66));
    d.show();
    // Taken after show() so the layout is settled. It is a picture to look at; the checks are the
    // sizes above.
    pruebas::guardar_captura(&d, "login_con_logo.png");
}

} // namespace
} // namespace velmora
