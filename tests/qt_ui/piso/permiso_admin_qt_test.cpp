// The administrator's on-the-spot permission: it only gathers what was typed, and refuses to
// close with a blank user or an empty password.
#include "comun/nombre_de_caso.h"
#include "qt_ui/piso/permiso_admin_qt.h"

#include "qt_ui/kit/dialogos_qt.h"

#include "piso_qt_prueba.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace velmora::pruebas {
namespace {

// What is typed in the two fields, and whether the dialog should close as accepted.
struct CasoPermiso
{
    const char* usuario;
    const char* clave;
    bool aceptado;
};
class PermisoAdmin : public ::testing::TestWithParam<CasoPermiso>
{
};

// The dialog checks that both fields are filled, not whether they are right: the unknown "otro" is
// accepted like "admin". Checking the pair is left to whoever opened it.
TEST_P(PermisoAdmin, FaltanDatosONadaSeRevisaAqui)
{
    const auto [usuario, clave, aceptado] = GetParam();
    messagebox::PresentadorGrabado cajas;
    DialogoPermisoAdmin d(nullptr, "2 × Arrachera");
    d.show();
    QTest::keyClicks(d.usuario(), QString::fromUtf8(usuario));
    QTest::keyClicks(d.clave(), QString::fromUtf8(clave));
    QTest::mouseClick(d.boton_autorizar(), Qt::LeftButton);
    if (aceptado) {
        EXPECT_TRUE(cajas.cajas().empty());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // The password is never trimmed, since a blank may be part of it.
        EXPECT_EQ(d.clave()->text(), QString::fromUtf8(clave)); // exactly as typed
    } else {
        ASSERT_EQ(cajas.cajas().size(), 1u);
        EXPECT_EQ(cajas.cajas()[0].tipo, "error");
        EXPECT_EQ(cajas.cajas()[0].titulo, "Faltan datos");
        EXPECT_EQ(cajas.cajas()[0].mensaje, "Escribe el usuario y la contraseña del administrador.");
        // After the notice the dialog stays open, so the missing field can be filled in.
        EXPECT_TRUE(d.isVisible());
    }
}
// Blanks are judged differently in each field. A user of three blanks counts as missing, while a
// password of two blanks is accepted as it is; just an empty one is refused.
INSTANTIATE_TEST_SUITE_P(Permiso, PermisoAdmin,
                         ::testing::Values(CasoPermiso{"   ", "secreta", false},
                                           CasoPermiso{"admin", "", false}, CasoPermiso{"admin", "  ", true},
                                           CasoPermiso{"otro", " x y ", true}),
                         pruebas::NombrePor<&CasoPermiso::clave>{});

TEST(PermisoAdminTeclas, EnterSoloAceptaEnLaContrasena)
{
    messagebox::PresentadorGrabado cajas;
    DialogoPermisoAdmin d(nullptr, "1 × Sopa");
    d.show();
    EXPECT_EQ(d.windowTitle(), "Hace falta un administrador");
    EXPECT_EQ(d.clave()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.findChildren<QLabel*>(QStringLiteral("etiqueta")).size(), 2);
    QTest::keyClicks(d.usuario(), "admin");
    // Return in the user field must neither accept the dialog nor complain about the missing
    // password, as the user is still halfway through. The same key in the password field accepts.
    QTest::keyClick(d.usuario(), Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(cajas.cajas().empty());
    QTest::keyClicks(d.clave(), "clave");
    pruebas::guardar_captura(d, "permiso_admin.png");
    QTest::keyClick(d.clave(), Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(PermisoAdminTeclas, CancelarYElMarcoNoAutorizan)
{
    DialogoPermisoAdmin d(nullptr, "1 × Sopa");
    d.show();
    // Both fields are filled before cancelling, so complete data alone does not authorise
    // anything.
    QTest::keyClicks(d.usuario(), "admin");
    QTest::keyClicks(d.clave(), "clave");
    QTest::mouseClick(d.boton_cancelar(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    DialogoPermisoAdmin e(nullptr, "1 × Sopa");
    e.show();
    e.close();
    EXPECT_EQ(e.result(), QDialog::Rejected);
}

} // namespace
} // namespace velmora::pruebas
