// The product form on real database files: the stock choices, the station proposal, the
// category question and every refusal leaving the file as it was.
#include "comun/nombre_de_caso.h"
#include "qt_ui/oficina/producto_qt.h"

#include "datos/database.h"
#include "qt_ui/kit/dialogos_qt.h"

#include "comun/datos_test.h"
#include "pantallas_prueba.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using messagebox::PresentadorGrabado;

// Exercises the product form against a real database: what each choice of minimum stock writes,
// which station is proposed for a category, and what remains after a refusal or a failed write.
// The helpers put stations and products straight into the database, and the tests then fill in the
// form, press save and read the columns back. PresentadorGrabado records the message boxes and
// hands out queued answers in order, so answers are queued before the save. An edit asks for
// confirmation before writing, while the new products here are saved without that question.
class Formulario : public pruebas::DatosTest
{
  protected:
    // Returns the id of the station with this name and adds it only when it is missing, so tests
    // can call it repeatedly without making duplicates.
    std::int64_t area(const char* nombre)
    {
        for (const auto& a : db().listar_areas(true)) {
            if (a.nombre == nombre) {
                return a.id;
            }
        }
        return db().agregar_area(nombre);
    }
    // One product in the kitchen with a single variant, five pieces in stock and a minimum of two.
    // It bypasses the form, so none of the form's questions or refusals apply; a test that needs
    // two products must give them different codes.
    std::int64_t producto(const char* nombre, const char* categoria, const char* codigo, double precio = 30)
    {
        DatosProducto d;
        d.nombre = nombre;
        d.categoria = categoria;
        d.precio_venta = precio;
        d.area_id = area("Cocina");
        d.controla_stock = true;
        VarianteNueva v;
        v.codigo = codigo;
        v.stock = 5;
        v.stock_minimo = 2;
        return db().agregar_producto_con_variantes_completo(d, {v});
    }
    // The form takes the variant as a full row, so the id is found first and the row fetched
    // afterwards. at(0) throws if the product has no variant, which stops the test instead of
    // passing on a bad id.
    std::optional<FilaVariante> variante_de(std::int64_t producto_id)
    {
        return db().obtener_variante(db().listar_variantes_producto(producto_id).at(0).entero("id"));
    }
    // Fills in the name and the category. Changing the category text can also set the station, so
    // a test that wants a particular one selects it after this call.
    void llenar(FormularioProducto& f, const char* nombre, const char* categoria)
    {
        f.campo_nombre()->setText(QString::fromUtf8(nombre));
        f.combo_categoria()->setEditText(QString::fromUtf8(categoria));
    }
};

struct CasoMinimo
{
    // Text picked in the minimum-stock box, also used to name the case. The four numbers after it
    // are the values expected in the database.
    const char* opcion;
    int controla;
    int alerta;
    int minimo;
    int stock;
};

class EleccionDelMinimo : public Formulario, public ::testing::WithParamInterface<CasoMinimo>
{
};

TEST_P(EleccionDelMinimo, GuardaLoQueDiceLaTabla)
{
    const auto& c = GetParam();
    FormularioProducto f(nullptr, db());
    // No station is chosen anywhere in this test. The check for "Bar" at the end depends on the
    // form proposing it for beers.
    llenar(f, "Indio", "Cervezas");
    f.combo_minimo()->setCurrentText(QString::fromUtf8(c.opcion));
    // Seven is set in every case, even where the field is disabled, because a disabled spin box
    // still accepts a value from code. For "Omitir stock" the save must ignore it and write zero.
    f.campo_stock()->setValue(7);
    QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
    ASSERT_TRUE(f.guardado());
    EXPECT_EQ(valor("SELECT controla_stock FROM productos"), std::to_string(c.controla));
    EXPECT_EQ(valor("SELECT alerta_stock FROM productos"), std::to_string(c.alerta));
    EXPECT_EQ(valor("SELECT stock_minimo FROM variantes"), std::to_string(c.minimo));
    EXPECT_EQ(valor("SELECT stock FROM variantes"), std::to_string(c.stock));
    EXPECT_EQ(valor("SELECT a.nombre FROM productos p JOIN areas a ON a.id = p.area_id"), "Bar");
}

// A number counts pieces and warns at that level. "Omitir alertas" keeps counting, so the seven
// pieces are stored, but turns the warning off with a minimum of zero. "Omitir stock" turns both
// off and stores no pieces.
INSTANTIATE_TEST_SUITE_P(Formulario, EleccionDelMinimo,
                         ::testing::Values(CasoMinimo{"3", 1, 1, 3, 7},
                                           CasoMinimo{"Omitir alertas", 1, 0, 0, 7},
                                           CasoMinimo{"Omitir stock", 0, 0, 0, 0}),
                         pruebas::NombrePor<&CasoMinimo::opcion>{});

TEST_F(Formulario, NuevoEmpiezaSinContarPiezasYElAvisoSigueLaEleccion)
{
    FormularioProducto f(nullptr, db());
    EXPECT_EQ(f.windowTitle(), "Agregar producto");
    EXPECT_EQ(f.combo_minimo()->currentText(), "Omitir stock");
    // Without a count of pieces there is nothing to type, so the stock field is locked until
    // another choice is made.
    EXPECT_FALSE(f.campo_stock()->isEnabled());
    EXPECT_EQ(f.aviso()->text(), "Sin cuenta de piezas: se vende siempre y no se descuenta nada al vender.");
    f.combo_minimo()->setCurrentText("Omitir alertas");
    EXPECT_TRUE(f.campo_stock()->isEnabled());
    EXPECT_TRUE(f.aviso()->text().startsWith("Se le sigue llevando la cuenta"));
    f.combo_minimo()->setCurrentText("4");
    // A plain number is the ordinary case and needs no explanation, so the notice is emptied.
    EXPECT_TRUE(f.aviso()->text().isEmpty());
    // Qt makes push buttons in a dialog auto-default, and Enter in a field could then press one of
    // them. Both are switched off so that Enter does what the form decides.
    EXPECT_FALSE(f.boton_guardar()->autoDefault());
    EXPECT_FALSE(f.boton_cancelar()->autoDefault());
}

TEST_F(Formulario, ElBarSeProponeYUnaEstacionRecordadaGana)
{
    const auto bar = area("Bar");
    const auto cocina = area("Cocina");
    FormularioProducto f(nullptr, db());
    f.combo_categoria()->setEditText("Refrescos");
    EXPECT_EQ(f.combo_area()->currentData().toLongLong(), bar);
    // Never locked: the proposal can be changed by hand.
    EXPECT_TRUE(f.combo_area()->isEnabled());
    // From here on there is a remembered station for this category, which must win over the
    // built-in proposal of the bar.
    db().recordar_area_de_categoria("Refrescos", cocina);
    // The text has to change and come back: setting the same text again emits no change signal,
    // and the form would not look up the station.
    f.combo_categoria()->setEditText("Agua");
    f.combo_categoria()->setEditText("Refrescos");
    EXPECT_EQ(f.combo_area()->currentData().toLongLong(), cocina);
}

TEST_F(Formulario, LasNegativasNoGuardanNada)
{
    // Makes "Postres" a known category, which the last part of the test needs.
    producto("Flan", "Postres", "1");
    const auto antes = contar("productos");
    PresentadorGrabado cajas;
    FormularioProducto f(nullptr, db());
    // Three saves, each stopped by the first thing still missing: the name, then the category,
    // then the station. Each one puts a single box on record.
    QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
    f.campo_nombre()->setText("  Pay  ");
    QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
    // Blanks and lower case on purpose: it must be recognised as the stored "Postres". No station
    // is proposed for it, so the save stops there.
    f.combo_categoria()->setEditText(" postres ");
    QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 3u);
    EXPECT_EQ(cajas.cajas()[0].mensaje, "El nombre del producto es obligatorio.");
    EXPECT_EQ(cajas.cajas()[1].mensaje, QString::fromUtf8("La categoría es obligatoria."));
    EXPECT_EQ(cajas.cajas()[2].titulo, "Falta un dato");
    EXPECT_TRUE(cajas.cajas()[2].mensaje.startsWith(QString::fromUtf8("Elige dónde se prepara.")));
    EXPECT_EQ(contar("productos"), antes);
    EXPECT_FALSE(f.guardado());
    // An existing category is taken in its stored form, without a question.
    f.combo_area()->setCurrentText("Cocina");
    QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
    EXPECT_EQ(cajas.cajas().size(), 3u);
    // The name is found without the blanks it was typed with, and the category has taken the
    // spelling already in use.
    EXPECT_EQ(valor("SELECT categoria FROM productos WHERE nombre = 'Pay'"), "Postres");
}

TEST_F(Formulario, LaCategoriaNuevaQuedaAunqueAlFinalDigaNo)
{
    const auto id = producto("Flan", "Postres", "1");
    const auto cocina = area("Cocina");
    PresentadorGrabado cajas;
    // Answers are used in the order they are queued, which must match the order of the questions:
    // the category first, then the save.
    cajas.responder(QMessageBox::Yes); // add the category
    cajas.responder(QMessageBox::No);  // but do not save
    FormularioProducto f(nullptr, db(), db().obtener_producto(id), variante_de(id), true, true);
    EXPECT_EQ(f.windowTitle(), "Editar producto");
    f.combo_categoria()->setEditText("Gelatinas");
    bool preguntada = false;
    // Set up before the save, since the station dialog opens during that click. The flag proves
    // that it really appeared; otherwise the button loop might never have run and nobody would
    // notice.
    pruebas::cuando_se_abra<DialogoAreaDeCategoria>([&](DialogoAreaDeCategoria* d) {
        preguntada = true;
        for (auto* b : d->botones_de_area()) {
            if (b->text() == "Cocina") {
                b->click();
            }
        }
    });
    QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
    EXPECT_TRUE(preguntada);
    ASSERT_EQ(cajas.cajas().size(), 2u);
    EXPECT_EQ(cajas.cajas()[0].titulo, QString::fromUtf8("Categoría nueva"));
    EXPECT_EQ(
        cajas.cajas()[0].mensaje,
        QString::fromUtf8("«Gelatinas» no está en la lista.\n\n¿La agrego para los próximos productos?"));
    EXPECT_EQ(cajas.cajas()[1].mensaje, QString::fromUtf8("¿Guardar los cambios del producto 'Flan'?"));
    // The category and its station are stored as soon as they are accepted, separately from the
    // product. Declining the save afterwards leaves them in place and the product in its old
    // category.
    EXPECT_EQ(db().listar_categorias_propias(), std::vector<std::string>{"Gelatinas"});
    EXPECT_EQ(db().area_de_categoria("Gelatinas"), cocina);
    EXPECT_EQ(valor("SELECT categoria FROM productos"), "Postres");
    EXPECT_FALSE(f.guardado());
}

TEST_F(Formulario, UnaCategoriaDeFabricaNoSePuedeCrearDeNuevo)
{
    producto("Flan", "Postres", "1");
    db().agregar_categoria_propia("Postres");
    PresentadorGrabado cajas;
    cajas.responder(QMessageBox::Yes);
    FormularioProducto f(nullptr, db());
    llenar(f, "Ciel", "agua");
    // Chosen by hand so that a missing station cannot be what stops the save.
    f.combo_area()->setCurrentText("Bar");
    QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
    // The first box is the offer to add the category, answered Yes; the second is the refusal. It
    // quotes "Agua", the existing spelling, although "agua" was typed.
    ASSERT_EQ(cajas.cajas().size(), 2u);
    EXPECT_EQ(cajas.cajas()[1].titulo, "No se pudo crear");
    EXPECT_EQ(cajas.cajas()[1].mensaje, QString::fromUtf8("La categoría «Agua» ya existe."));
    EXPECT_EQ(contar("productos"), 1);
}

TEST_F(Formulario, CodigoRepetidoEnNuevoNoDejaNadaYConFalloTrasInsertarTampoco)
{
    producto("Flan", "Postres", "750");
    PresentadorGrabado cajas;
    {
        FormularioProducto f(nullptr, db());
        llenar(f, "Pay", "Postres");
        f.combo_area()->setCurrentText("Cocina");
        // The blanks around the code must not make it look like a different one.
        f.campo_codigo()->setText(" 750 ");
        QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
        ASSERT_EQ(cajas.cajas().size(), 1u);
        EXPECT_EQ(cajas.cajas()[0].titulo, "Error");
        EXPECT_EQ(cajas.cajas()[0].mensaje,
                  QString::fromUtf8("Ya existe un producto con ese código de barras."));
        EXPECT_EQ(contar("productos"), 1);
        // The form stays open with its contents after the refusal, so changing the code is enough
        // to try again.
        EXPECT_EQ(f.campo_nombre()->text(), "Pay");
    }
    // A failure after the product row went in takes the row back with it.
    db().conn().exec(
        "CREATE TRIGGER falla AFTER INSERT ON variantes BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
    // The trigger was created after the fixture's product, which would have failed otherwise. The
    // code is left blank here, so the trigger is what makes this save fail.
    FormularioProducto f(nullptr, db());
    llenar(f, "Pay", "Postres");
    f.combo_area()->setCurrentText("Cocina");
    QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 2u);
    EXPECT_TRUE(cajas.cajas()[1].mensaje.startsWith("No se pudo guardar: "))
        << cajas.cajas()[1].mensaje.toStdString();
    // The product row is inserted before its variant. Still finding one product shows that both
    // inserts are undone together.
    EXPECT_EQ(contar("productos"), 1);
}

TEST_F(Formulario, UnFalloQueDiceUniqueSinSerloNoSeTomaPorCodigoRepetido)
{
    // Code 749 here and 750 in the form: there is no real clash, so the trigger is the sole cause
    // of the failure. Its text is shown as it came, behind the general prefix.
    producto("Flan", "Postres", "749");
    // A trigger's refusal is a constraint of another kind, whatever its message says.
    db().conn().exec("CREATE TRIGGER falla AFTER INSERT ON variantes BEGIN "
                     "SELECT RAISE(ABORT, 'UNIQUE de mentira'); END");
    PresentadorGrabado cajas;
    FormularioProducto f(nullptr, db());
    llenar(f, "Pay", "Postres");
    f.combo_area()->setCurrentText("Cocina");
    f.campo_codigo()->setText("750");
    QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].mensaje, QString::fromUtf8("No se pudo guardar: UNIQUE de mentira"));
    EXPECT_EQ(contar("productos"), 1);
}

TEST_F(Formulario, CodigoRepetidoEnEdicionConservaLoDelProducto)
{
    producto("Flan", "Postres", "750");
    const auto id = producto("Pay", "Postres", "751");
    PresentadorGrabado cajas;
    // Editing asks for confirmation first, so the duplicate-code message is the second box.
    cajas.responder(QMessageBox::Yes);
    FormularioProducto f(nullptr, db(), db().obtener_producto(id), variante_de(id), true, true);
    f.campo_nombre()->setText("Pay de queso");
    f.campo_codigo()->setText("750");
    QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 2u);
    EXPECT_EQ(cajas.cajas()[1].mensaje, QString::fromUtf8("Ya existe un producto con ese código de barras."));
    // An edit differs from an addition here: the product's own data is kept even though the code
    // is refused. The name changes to "Pay de queso" while the variant stays on 751.
    EXPECT_EQ(valor("SELECT nombre FROM productos WHERE id = " + std::to_string(id)), "Pay de queso");
    EXPECT_EQ(valor("SELECT codigo FROM variantes WHERE producto_id = " + std::to_string(id)), "751");
}

TEST_F(Formulario, SinPermisoLosPreciosSonDeSoloLecturaYUnPrecioGrandeNoSeRecorta)
{
    const auto id = producto("Vino reserva", "Vinos", "9", 2500000.0);
    // The false withdraws permission to set prices. The fields stay visible but read-only, without
    // arrows, and a new product starts at zero.
    FormularioProducto sin(nullptr, db(), std::nullopt, std::nullopt, false);
    EXPECT_TRUE(sin.campo_costo()->isReadOnly());
    EXPECT_TRUE(sin.campo_venta()->isReadOnly());
    EXPECT_EQ(sin.campo_venta()->buttonSymbols(), QAbstractSpinBox::NoButtons);
    EXPECT_EQ(sin.campo_venta()->value(), 0.0);

    PresentadorGrabado cajas;
    cajas.responder(QMessageBox::Yes);
    FormularioProducto f(nullptr, db(), db().obtener_producto(id), variante_de(id), true, true);
    // A QDoubleSpinBox stops at 99.99 unless its range is widened, and it silently cuts larger
    // values. Opening and saving without touching the price must therefore return the full
    // 2,500,000.
    EXPECT_EQ(f.campo_venta()->value(), 2500000.0);
    QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
    EXPECT_TRUE(f.guardado());
    EXPECT_EQ(valor("SELECT precio_venta FROM productos"), "2500000.0");
}

TEST_F(Formulario, UnDobleEnterGuardaUnaVez)
{
    FormularioProducto f(nullptr, db());
    llenar(f, "Corona", "Cervezas");
    QTest::keyClick(f.campo_nombre(), Qt::Key_Return);
    // The second Enter reaches a form that has already saved. It must do nothing, or the product
    // would be entered twice.
    QTest::keyClick(f.campo_nombre(), Qt::Key_Return);
    EXPECT_TRUE(f.guardado());
    EXPECT_EQ(contar("productos"), 1);
}

TEST_F(Formulario, UnMinimoFueraDeLaListaAbreEnUnoYSeGuardaAsi)
{
    const auto id = producto("Pan", "Panes", "5");
    // Done before the form is built, because the form works from the variant row it is given. The
    // fixture left a minimum of 2.
    db().conn().exec("UPDATE variantes SET stock_minimo = 12");
    PresentadorGrabado cajas;
    cajas.responder(QMessageBox::Yes);
    FormularioProducto f(nullptr, db(), db().obtener_producto(id), variante_de(id), true, true);
    // Twelve is not among the choices, so the box falls back to "1". Saving writes what the box
    // shows: the stored 12 becomes 1 even if nobody touched the field.
    EXPECT_EQ(f.combo_minimo()->currentText(), "1");
    QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
    EXPECT_EQ(valor("SELECT stock_minimo FROM variantes"), "1");
}

TEST_F(Formulario, Capturas)
{
    const auto id = producto("Enchiladas suizas", "Platos fuertes", "7501", 145);
    FormularioProducto nuevo(nullptr, db());
    // Shown before the capture so that Qt has laid out the widgets at their real size; the width
    // check at the end depends on the same step.
    nuevo.show();
    pruebas::guardar_captura(nuevo, "producto_nuevo.png");
    FormularioProducto editar(nullptr, db(), db().obtener_producto(id), variante_de(id), true, true);
    editar.show();
    pruebas::guardar_captura(editar, "producto_editar.png");
    EXPECT_GE(editar.width(), 720);
}

} // namespace
} // namespace velmora
