// The inventory page on real database files: the urgency order and its colours, the buttons
// the rights leave out, adding pieces, deleting, vanished rows and the PDF's order.
#include "qt_ui/oficina/inventario_qt.h"

#include "datos/database.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/oficina/importar_menu_qt.h"
#include "qt_ui/oficina/producto_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"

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
using pruebas::celda;

// Sets up products straight in the database and builds the inventory page over them, then checks
// what the table, footer, buttons and dialogs show and what ends up stored. Products are normally
// written before pantalla() is called, since the page reads them when it is built and later writes
// need a refresh to appear. Clicks that open a dialog do not return until it closes, so the code
// that handles the dialog and the answers to message boxes are prepared before the click.
class Inventario : public pruebas::DatosTest
{
  protected:
    // The same stock and minimum go to each presentation. The default list holds one null, which
    // makes a single variant without a presentation name. The result is the product's id; a
    // variant's id has to be looked up with listar_variantes_producto.
    std::int64_t producto(const char* nombre, bool controla, bool alerta, std::int64_t stock,
                          std::int64_t minimo, std::vector<const char*> presentaciones = {nullptr})
    {
        DatosProducto d;
        d.nombre = nombre;
        d.categoria = "Comida";
        d.precio_venta = 1234.5;
        d.precio_costo = 20;
        d.controla_stock = controla;
        d.alerta_stock = alerta;
        std::vector<VarianteNueva> vs;
        for (const char* p : presentaciones) {
            VarianteNueva v;
            // A string cannot be built from a null pointer, so the field is left as it was.
            if (p) {
                v.presentacion = p;
            }
            v.stock = stock;
            v.stock_minimo = minimo;
            vs.push_back(v);
        }
        return db().agregar_producto_con_variantes_completo(d, vs);
    }
    // Goes through the table and not the stored rows, so the names come in the order on screen,
    // including a sort chosen on a column header.
    std::vector<QString> nombres(TabInventario& tab)
    {
        std::vector<QString> r;
        for (int i = 0; i < tab.modelo()->rowCount(); ++i) {
            r.push_back(celda(tab.tabla(), i, 0));
        }
        return r;
    }
    // Counts the page's notice that the catalogue changed, which the tests expect once per
    // completed change and not for a declined one.
    int cambios = 0;
    // The three flags are the rights to add products, edit prices and delete. Actions are recorded
    // under "ana". The callback captures this, so the page must be gone before the fixture is.
    std::unique_ptr<TabInventario> pantalla(bool agregar = true, bool precios = true, bool eliminar = true)
    {
        return std::make_unique<TabInventario>(
            db(), [] { return std::optional<std::string>("ana"); }, false, agregar, precios, eliminar,
            [this] { ++cambios; });
    }
};

TEST_F(Inventario, LoBajoPrimeroConSuColorYCadaGrupoPorNombre)
{
    producto("Zanahoria", true, true, 3, 3);                  // at its minimum: low
    producto("Arroz", true, true, 4, 3);                      // one above: not low
    producto("Bebida", false, false, 0, 0);                   // not counted: never low
    producto("Café", true, false, 0, 0, {"Chico", "Grande"}); // counted without alerts, at 0: low
    auto tab = pantalla();
    // Low means counted and stock at or below the minimum: 0 against 0 for both Café rows and 3
    // against 3 for Zanahoria. Those come first by name, then Arroz, with 4 against 3, and Bebida.
    // The products were added in another order, so insertion order could not pass this check.
    EXPECT_EQ(nombres(*tab),
              (std::vector<QString>{QString::fromUtf8("Café (Chico)"), QString::fromUtf8("Café (Grande)"),
                                    "Zanahoria", "Arroz", "Bebida"}));
    const auto fondo = [&](int r) {
        return tab->modelo()->index(r, 0).data(Qt::BackgroundRole).value<QColor>().name();
    };
    EXPECT_EQ(fondo(0), "#ffe0e0");
    EXPECT_EQ(fondo(2), "#ffe0e0");
    // A row that is not low gives no background at all, which leaves the table's own colours in
    // place.
    EXPECT_FALSE(tab->modelo()->index(3, 0).data(Qt::BackgroundRole).isValid());
    // Switching alerts off changes this text but not the urgency: the row is still red and still
    // on top.
    EXPECT_EQ(celda(tab->tabla(), 0, 6), "Omitir alertas");
    EXPECT_EQ(celda(tab->tabla(), 4, 5), QString::fromUtf8("—"));
    EXPECT_EQ(celda(tab->tabla(), 4, 6), "No se descuenta");
    EXPECT_EQ(celda(tab->tabla(), 2, 3), "20.00");
    EXPECT_EQ(celda(tab->tabla(), 2, 4), "1,234.50");
    // The row colours are checked after a refresh, once the page has been told to use the dark
    // set.
    tab->poner_oscuro(true);
    tab->refrescar();
    EXPECT_EQ(fondo(0), "#5a2a2a");
}

TEST_F(Inventario, LosBotonesQueNoSePuedenNoEstan)
{
    producto("Arroz", true, true, 4, 3);
    auto tab = pantalla(false, true, false);
    // A missing right means the button was never created, so its accessor returns null and callers
    // have to check for that.
    EXPECT_EQ(tab->boton_agregar_producto(), nullptr);
    EXPECT_EQ(tab->boton_eliminar(), nullptr);
    // Looking through all the child buttons also catches one that exists without being returned by
    // its accessor. autoDefault is off because inside a dialog it would let Enter press a button
    // by accident.
    for (auto* b : tab->findChildren<QPushButton*>()) {
        EXPECT_NE(b->text(), "+ Agregar producto");
        EXPECT_NE(b->text(), QString::fromUtf8("Eliminar presentación"));
        EXPECT_FALSE(b->autoDefault());
    }
    // No row is chosen yet, so an action on a row is off, while the export, which needs no choice,
    // is on.
    EXPECT_FALSE(tab->boton_agregar_cantidad()->isEnabled());
    EXPECT_TRUE(tab->boton_exportar()->isEnabled());
    EXPECT_EQ(tab->pie()->text(), "Elige un producto de la lista (doble clic para editarlo).");
}

TEST_F(Inventario, AgregarCantidadConDobleEnterEscribeUnaVezYLaEleccionSeQueda)
{
    producto("Arroz", true, true, 4, 3);
    const auto id = producto("Frijol", true, true, 10, 3);
    auto tab = pantalla();
    // Neither product is low (4 and 10 against 3), so they sort by name and Frijol is row 1.
    tab->tabla()->selectRow(1);
    ASSERT_EQ(tab->fila_elegida()->entero("id"), db().listar_variantes_producto(id).at(0).entero("id"));
    EXPECT_EQ(tab->pie()->text(), "Frijol  |  Stock actual: 10");
    EXPECT_TRUE(tab->boton_agregar_cantidad()->isEnabled());

    QString queda;
    // The text is copied out inside the callback because the dialog is not available once the
    // click below returns.
    pruebas::cuando_se_abra<DialogoAgregarStock>([&](DialogoAgregarStock* d) {
        QTest::keyClicks(d->campo_cantidad(), "5");
        queda = d->queda()->text();
        QTest::keyClick(d->campo_cantidad(), Qt::Key_Return);
        // The second Return arrives after the first has already accepted the dialog. One movement
        // and a stock of 10 + 5 = 15 show that the entry was not written twice.
        QTest::keyClick(d->campo_cantidad(), Qt::Key_Return);
    });
    QTest::mouseClick(tab->boton_agregar_cantidad(), Qt::LeftButton);
    EXPECT_EQ(queda, "Queda en: 15");
    EXPECT_EQ(contar("movimientos_inventario"), 1);
    EXPECT_EQ(valor("SELECT motivo FROM movimientos_inventario"), "Entrada de inventario");
    EXPECT_EQ(valor("SELECT empleado_usuario FROM movimientos_inventario"), "ana");
    EXPECT_EQ(cambios, 1);
    // The refresh rebuilds the rows, yet Frijol stays chosen and the footer shows the new stock,
    // so another entry can follow without choosing it again.
    ASSERT_TRUE(tab->fila_elegida());
    EXPECT_EQ(tab->fila_elegida()->texto("nombre_producto"), "Frijol");
    EXPECT_EQ(tab->pie()->text(), "Frijol  |  Stock actual: 15");
}

TEST_F(Inventario, UnaFilaQueYaNoExisteSeAvisaYSeRefresca)
{
    producto("Arroz", true, true, 4, 3);
    auto tab = pantalla();
    tab->tabla()->selectRow(0);
    // Removes the variants without telling the page, so the selected row now points at something
    // that no longer exists.
    db().conn().exec("DELETE FROM variantes");
    PresentadorGrabado cajas;
    QTest::mouseClick(tab->boton_agregar_cantidad(), Qt::LeftButton);
    QTest::mouseClick(tab->boton_editar(), Qt::LeftButton); // nothing selected any more: nothing happens
    // One box for two clicks: the first warned and refreshed the list, which emptied it and
    // dropped the selection.
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "Aviso");
    EXPECT_EQ(cajas.cajas()[0].mensaje, "Esa variante ya no existe.");
    EXPECT_EQ(tab->modelo()->rowCount(), 0);
}

TEST_F(Inventario, EliminarConHistorialLaApagaYSaleDeLaLista)
{
    const auto id = producto("Arroz", true, true, 4, 3);
    producto("Frijol", true, true, 10, 3);
    const auto vid = db().listar_variantes_producto(id).at(0).entero("id");
    // A recorded movement gives the variant a history. Deleting it then sets activo to 0 and keeps
    // the row, so the movement still has its variant.
    db().registrar_movimiento_inventario(vid, "ENTRADA", 2, std::string("compra"), std::string("ana"));
    auto tab = pantalla();
    tab->tabla()->selectRow(0);
    PresentadorGrabado cajas;
    cajas.responder(QMessageBox::No);
    QTest::mouseClick(tab->boton_eliminar(), Qt::LeftButton);
    EXPECT_EQ(tab->modelo()->rowCount(), 2);
    cajas.responder(QMessageBox::Yes);
    QTest::mouseClick(tab->boton_eliminar(), Qt::LeftButton);
    // Two questions and nothing more: a successful deletion shows no box of its own.
    ASSERT_EQ(cajas.cajas().size(), 2u);
    EXPECT_EQ(cajas.cajas()[1].titulo, "Confirmar");
    EXPECT_EQ(cajas.cajas()[1].mensaje, QString::fromUtf8("¿Eliminar 'Arroz'?"));
    EXPECT_EQ(valor("SELECT activo FROM variantes WHERE id = " + std::to_string(vid)), "0");
    EXPECT_EQ(nombres(*tab), std::vector<QString>{"Frijol"});
    // Frijol moves up to row 0 but is not chosen, so clicking delete again cannot remove it by
    // mistake.
    EXPECT_FALSE(tab->fila_elegida());
    EXPECT_FALSE(tab->boton_eliminar()->isEnabled());
    EXPECT_EQ(cambios, 1);
}

TEST_F(Inventario, ElPdfVaEnOrdenDeUrgenciaAunqueLaVistaSeOrdenePorOtraColumna)
{
    producto("Arroz", true, true, 4, 3);
    // With 1 against a minimum of 3 Zanahoria is low and Arroz is not, so urgency order is the
    // reverse of name order and the two cannot be confused below.
    producto("Zanahoria", true, true, 1, 3);
    auto tab = pantalla();
    tab->tabla()->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(nombres(*tab), (std::vector<QString>{"Arroz", "Zanahoria"}));
    // The rows for the PDF keep the urgency order whatever column the view is sorted by.
    ASSERT_EQ(tab->filas_para_exportar().size(), 2u);
    EXPECT_EQ(tab->filas_para_exportar()[0].texto("nombre_producto"), "Zanahoria");
    EXPECT_EQ(tab->linea_del_filtro(), "Todo el inventario");
    QString nombre;
    // Takes the place of the report viewer and keeps the file name it is given. The lambda refers
    // to a local variable, so the previous viewer must be put back before the test ends.
    const auto previo = fijar_mostrador_de_reportes(
        [&](QWidget*, const ImagenDocumento&, const QString& n, bool) { nombre = n; });
    QTest::mouseClick(tab->boton_exportar(), Qt::LeftButton);
    // The spaces around the text are dropped from the filter line, so " zzz " reads as "zzz". No
    // product matches it and the list ends up empty.
    tab->campo_busqueda()->setText(" zzz ");
    QTest::mouseClick(tab->boton_exportar(), Qt::LeftButton);
    fijar_mostrador_de_reportes(previo);
    EXPECT_TRUE(nombre.startsWith("inventario_") && nombre.endsWith(".pdf"));
    EXPECT_EQ(tab->linea_del_filtro(), QString::fromUtf8("Búsqueda: \"zzz\""));
    EXPECT_EQ(tab->modelo()->rowCount(), 0);
}

TEST_F(Inventario, EditarDesdeLaListaAbreElFormularioConConfirmacion)
{
    producto("Arroz", true, true, 4, 3);
    // Built without the right to edit prices: the sale price in the form is read-only, but the
    // name can still be changed and saved.
    auto tab = pantalla(true, false, true);
    tab->tabla()->selectRow(0);
    bool solo_lectura = false;
    pruebas::cuando_se_abra<FormularioProducto>([&](FormularioProducto* f) {
        solo_lectura = f->campo_venta()->isReadOnly();
        f->campo_nombre()->setText("Arroz rojo");
        f->combo_area()->setCurrentText("Cocina");
        QTest::mouseClick(f->boton_guardar(), Qt::LeftButton);
    });
    PresentadorGrabado cajas;
    // Saving asks for confirmation while the form is still open, so the answer must be ready
    // before the edit button is clicked.
    cajas.responder(QMessageBox::Yes);
    QTest::mouseClick(tab->boton_editar(), Qt::LeftButton);
    EXPECT_TRUE(solo_lectura);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "Confirmar");
    EXPECT_EQ(valor("SELECT nombre FROM productos"), "Arroz rojo");
    EXPECT_EQ(cambios, 1);
    EXPECT_EQ(celda(tab->tabla(), 0, 0), "Arroz rojo");
}

TEST_F(Inventario, Captura)
{
    producto("Cerveza nacional", true, true, 2, 5, {"Clara", "Oscura"});
    producto("Arroz a la mexicana", true, true, 40, 3);
    producto("Agua de jamaica", false, false, 0, 0, {"Litro", "Medio litro"});
    producto("Tortillas", true, false, 0, 0);
    auto tab = pantalla();
    // What the page gets of a 1366 px screen beside the rail.
    tab->resize(1366 - 240, 700);
    tab->show();
    QApplication::processEvents();
    // The layout may force a window wider than the size asked for. Once pending events are
    // handled, a page that needs more than 1366 - 240 = 1126 pixels fails here.
    EXPECT_LE(tab->width(), 1366 - 240);
    tab->tabla()->selectRow(2);
    pruebas::guardar_captura(*tab, "inventario.png");
    // One row per presentation: 2 + 1 + 2 + 1.
    EXPECT_EQ(tab->modelo()->rowCount(), 6);
}

} // namespace
} // namespace velmora

#include "qt_ui/oficina/historial_qt.h"
#include "qt_ui/ventana/pantallas_qt.h"

namespace velmora {
namespace {

// Builds the pages through the registry, as the main window's context would: a name gives a
// factory, and the factory takes the database, the user, the rights and the callback.
TEST_F(Inventario, RegistradaConLosPermisosDelEmpleadoYElAvisoALaCaja)
{
    producto("Arroz", true, true, 4, 3);
    int avisos = 0;
    pantallas_qt::Contexto c{db(), [] { return std::optional<std::string>("caja"); }};
    // Each right is looked up by its key, so the page gets a delete button and no add button.
    c.permisos = {{"agregar_producto", false}, {"editar_precios", false}, {"eliminar_producto", true}};
    c.al_cambiar_catalogo = [&] { ++avisos; };
    std::unique_ptr<Pantalla> p((*pantallas_qt::fabrica_de("inventario"))(c));
    // The factory returns the base type; the cast confirms which page the name leads to and gives
    // access to its buttons.
    auto* tab = dynamic_cast<TabInventario*>(p.get());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->boton_agregar_producto(), nullptr);
    ASSERT_NE(tab->boton_eliminar(), nullptr);
    tab->tabla()->selectRow(0);
    PresentadorGrabado cajas;
    cajas.responder(QMessageBox::Yes);
    QTest::mouseClick(tab->boton_eliminar(), Qt::LeftButton);
    // The page's notice of a change reaches al_cambiar_catalogo, once for the one deletion.
    EXPECT_EQ(avisos, 1);
    // The permission list still denies adding products, so the button on this second page comes
    // from es_admin alone.
    c.es_admin = true;
    std::unique_ptr<Pantalla> admin((*pantallas_qt::fabrica_de("inventario"))(c));
    EXPECT_NE(dynamic_cast<TabInventario*>(admin.get())->boton_agregar_producto(), nullptr);
    std::unique_ptr<Pantalla> tickets((*pantallas_qt::fabrica_de("tickets"))(c));
    EXPECT_NE(dynamic_cast<TabHistorial*>(tickets.get()), nullptr);
    std::unique_ptr<Pantalla> auditoria((*pantallas_qt::fabrica_de("auditoria"))(c));
    EXPECT_NE(dynamic_cast<TabAuditoria*>(auditoria.get()), nullptr);
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// Opening the import dialog needs no right to add products, and the list is read again when the
// dialog closes, even if it was cancelled.
TEST_F(Inventario, ImportarMenuSeAbreParaTodosYAlCerrarRefresca)
{
    producto("Arroz", true, true, 4, 3);
    auto tab = pantalla(false, true, false); // without the right to add products
    tab->show();
    ASSERT_NE(tab->boton_importar(), nullptr);
    EXPECT_TRUE(tab->boton_importar()->isEnabled());
    bool abierto = false;
    pruebas::cuando_se_abra<DialogoImportarMenu>([&](DialogoImportarMenu* d) {
        abierto = true;
        producto("Frijol", true, true, 9, 3); // written meanwhile: the list shows it after
        // Closes the dialog as a cancel. Without this the click that opened it would not return.
        d->reject();
    });
    QTest::mouseClick(tab->boton_importar(), Qt::LeftButton);
    EXPECT_TRUE(abierto);
    EXPECT_EQ(tab->modelo()->rowCount(), 2);
}

} // namespace
} // namespace velmora
