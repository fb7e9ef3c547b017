// Every screen of the real main window fits the counter's screen and the office's: at 1366 x 768
// and 1600 x 900, light and dark, for an administrator and for a cashier, no page scrolls
// sideways, no caption is cut and no header is narrower than its caption without saying it
// whole. With VELMORA_CAPTURAS set to a folder each page is kept there to look at.
#include "qt_ui/ventana/app_qt.h"

#include "comun/datos_test.h"

#include "recorrer_pantallas.h"

#include <QDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct CasoPantallas
{
    const char* nombre;
    QSize tamano;
    bool oscuro;
    bool admin;
};

void PrintTo(const CasoPantallas& caso, std::ostream* os) { *os << caso.nombre; }

class PantallasQueCaben : public pruebas::DatosTest, public ::testing::WithParamInterface<CasoPantallas>
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        db().cargar_bd_ejemplo();
        db().agregar_mesas(6, std::string("Terraza"));
        // The register's strip carries the whole branch line.
        db().set_config("sucursal_farmacia", "Centro Histórico");
        db().set_config("direccion_farmacia", "Av. Juárez 125, Col. Centro");
        db().set_config("localidad_farmacia", "Puebla");
        db().set_config("telefono_farmacia", "5512345678");
        m_admin = db().crear_empleado("admin", "secreta1", "Ana María López", true);
        m_cajero = db().crear_empleado("luis", "secreta2", "Luis Pérez Soto", false);
    }
    std::int64_t m_admin = 0;
    std::int64_t m_cajero = 0;
};

TEST_P(PantallasQueCaben, NadaSeCortaNiSeDesplazaDeLado)
{
    const auto& caso = GetParam();
    auto v = pruebas::ventana_real(db(), caso.admin ? m_admin : m_cajero, caso.oscuro, caso.tamano);
    const QString carpeta = qEnvironmentVariable("VELMORA_CAPTURAS");
    int paginas = 0;
    pruebas::recorrer_pantallas(*v, [&](const std::string& ident, Pantalla&, QScrollArea& marco) {
        ++paginas;
        for (const auto& corte : pruebas::lo_que_se_corta(marco)) {
            ADD_FAILURE() << ident << ": " << corte;
        }
        if (!carpeta.isEmpty()) {
            v->grab().save(QDir(carpeta).filePath(QString::fromLatin1(caso.nombre) + "_" +
                                                  QString::fromStdString(ident) + ".png"));
        }
    });
    EXPECT_EQ(paginas, caso.admin ? 16 : 10);
}

// The whole rail at the office's size; on the counter's the rest is a scroll away.
TEST_P(PantallasQueCaben, ElRailSeVeEnteroOSeDesplaza)
{
    const auto& caso = GetParam();
    auto v = pruebas::ventana_real(db(), caso.admin ? m_admin : m_cajero, caso.oscuro, caso.tamano);
    QScrollArea* marco = pruebas::marco_de(v->rail());
    ASSERT_NE(marco, nullptr);
    const bool cabe = v->rail()->minimumSizeHint().height() <= marco->viewport()->height();
    if (caso.tamano.height() >= 900) {
        EXPECT_TRUE(cabe) << "el rail pide " << v->rail()->minimumSizeHint().height() << " px y hay "
                          << marco->viewport()->height();
        EXPECT_FALSE(marco->verticalScrollBar()->isVisible());
    } else {
        EXPECT_EQ(marco->verticalScrollBar()->isVisible(), !cabe);
    }
    EXPECT_FALSE(marco->horizontalScrollBar()->isVisible());
    // Scrolled to the end, the last entry and the fold button show whole.
    marco->verticalScrollBar()->setValue(marco->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    for (QWidget* w : {static_cast<QWidget*>(v->boton_de_rail(caso.admin ? "tablets" : "tickets")),
                       static_cast<QWidget*>(v->boton_plegar())}) {
        ASSERT_NE(w, nullptr);
        const QRect en_el_marco(w->mapTo(marco->viewport(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(marco->viewport()->rect().contains(en_el_marco))
            << qPrintable(qobject_cast<QPushButton*>(w)->text());
    }
}

INSTANTIATE_TEST_SUITE_P(Tamanos, PantallasQueCaben,
                         ::testing::Values(CasoPantallas{"Caja1366Claro", {1366, 768}, false, false},
                                           CasoPantallas{"Caja1366Oscuro", {1366, 768}, true, false},
                                           CasoPantallas{"Admin1366Claro", {1366, 768}, false, true},
                                           CasoPantallas{"Admin1366Oscuro", {1366, 768}, true, true},
                                           CasoPantallas{"Caja1600Claro", {1600, 900}, false, false},
                                           CasoPantallas{"Caja1600Oscuro", {1600, 900}, true, false},
                                           CasoPantallas{"Admin1600Claro", {1600, 900}, false, true},
                                           CasoPantallas{"Admin1600Oscuro", {1600, 900}, true, true}),
                         [](const ::testing::TestParamInfo<CasoPantallas>& caso) {
                             return std::string(caso.param.nombre);
                         });

} // namespace
} // namespace velmora
