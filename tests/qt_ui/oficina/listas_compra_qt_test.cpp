// Shopping lists as a manager keeps them: the editor's merge and suggestion, saving and its
// refusals, and the lists dialog's delete, print and hand-over to the purchases cart.
#include "qt_ui/oficina/listas_compra_qt.h"

#include "datos/database.h"
#include "documentos/reporte.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/oficina/compras_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"

#include "comun/datos_test.h"
#include "guion_qt.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using messagebox::PresentadorGrabado;

// Drives the list editor and the lists dialog through their buttons against a real database file,
// and checks what the user is told and what is stored. The fixture sets up one supplier and one
// milk product with two presentations, one below its minimum stock and one exactly at it. Message
// boxes go to a recording presenter, which also supplies the scripted answers. Stored results are
// read back through separate SQLite connections, so a test sees what reached the file and not what
// a dialog holds in memory.
class ListasQt : public pruebas::DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        m_presentador = std::make_unique<PresentadorGrabado>();
        lala = db().agregar_proveedor("Lácteos Lala");
        DatosProducto leche;
        leche.nombre = "Leche entera";
        leche.precio_venta = 30;
        leche.precio_costo = 18;
        leche.proveedor_id = lala;
        leche.controla_stock = true;
        // The first number is the stock and the second the minimum: the litre has 2 of 5, so it
        // lacks 3, while the gallon has 4 of 4 and lacks nothing. The suggestion test depends on
        // both cases. The litre has no cost of its own, so the product's 18 applies to it.
        db().agregar_producto_con_variantes(
            leche,
            {VarianteNueva{std::string("Litro"), std::string("LE-1"), 2, 5, std::nullopt, std::nullopt},
             VarianteNueva{std::string("Galón"), std::string("LE-4"), 4, 4, std::nullopt, 70.0}});
        // The ids are looked up by code because the tests need the presentations' ids, and the
        // codes are what tells the two rows apart.
        SQLite::Database c(ruta_db(), SQLite::OPEN_READONLY);
        litro = c.execAndGet("SELECT id FROM variantes WHERE codigo = 'LE-1'").getInt64();
        galon = c.execAndGet("SELECT id FROM variantes WHERE codigo = 'LE-4'").getInt64();
    }
    void TearDown() override
    {
        // The presenter goes before the base class tears down, the reverse of the order in SetUp.
        m_presentador.reset();
        DatosTest::TearDown();
    }
    // Builds a list line without touching the store. A null id stands for a line tied to no
    // presentation, and a null cost for one whose cost is unknown; both are cases the editor has
    // to handle.
    ArticuloListaCompra item(std::optional<std::int64_t> id, std::int64_t cantidad,
                             std::optional<double> costo, const char* desc = "Litro")
    {
        ArticuloListaCompra a;
        a.variante_id = id;
        a.nombre_producto = "Leche entera";
        a.variante_desc = std::string(desc);
        a.cantidad = cantidad;
        a.costo_estimado = costo;
        return a;
    }
    // Opens a new read-only connection for each query, so the answer comes from committed data.
    // The query must return a row, since execAndGet throws when there is none.
    std::int64_t entero(const std::string& sql)
    {
        SQLite::Database c(ruta_db(), SQLite::OPEN_READONLY);
        return c.execAndGet(sql).getInt64();
    }
    QString celda(ModeloTabla* m, int fila, int col) { return m->data(m->index(fila, col)).toString(); }
    PresentadorGrabado& cajas() { return *m_presentador; }
    std::optional<std::string> admin() { return std::string("admin"); }

    std::int64_t lala = 0, litro = 0, galon = 0;

  private:
    std::unique_ptr<PresentadorGrabado> m_presentador;
};

// Lines merge by presentation id: quantities add up and a new positive cost replaces the old one.
// The suggestion goes through the same merge, so pressing it twice doubles the quantities and adds
// no lines.
TEST_F(ListasQt, SumarJuntaPorPresentacionYSugerir)
{
    DialogoEditarLista d(nullptr, db(), std::nullopt, [] { return std::optional<std::string>("admin"); });
    d.sumar_item(item(litro, 3, 10.0));
    d.sumar_item(item(litro, 2, 0.0)); // a zero cost never replaces
    ASSERT_EQ(d.items().size(), 1u);
    EXPECT_EQ(d.items()[0].cantidad, 5);
    EXPECT_EQ(d.items()[0].costo_estimado, 10.0);
    // The quantity is now 3 + 2 + 1 = 6 and the latest cost, 12, applies to all six, including
    // those first added at 10.
    d.sumar_item(item(litro, 1, 12.0));
    EXPECT_EQ(d.items()[0].costo_estimado, 12.0);
    d.sumar_item(item(galon, 1, std::nullopt, "Galón")); // another presentation stays apart
    d.sumar_item(item(std::nullopt, 1, 5.0, "Suelta"));
    d.sumar_item(item(std::nullopt, 1, 5.0, "Suelta")); // never merged on a null id
    EXPECT_EQ(d.items().size(), 4u);
    EXPECT_EQ(celda(d.modelo_items(), 1, 0), "Leche entera (Galón)");
    EXPECT_EQ(celda(d.modelo_items(), 1, 2), "—");
    EXPECT_EQ(d.estimado()->text(), "Estimado: $82.00");

    QTest::mouseClick(d.boton_vaciar(), Qt::LeftButton);
    EXPECT_TRUE(d.items().empty());
    // The first press fills the emptied list and the second adds to what the first left. The
    // gallon lacks 4 - 4 = 0 pieces, yet each press proposes 1, so a suggested line never has a
    // zero quantity here.
    QTest::mouseClick(d.boton_sugerir(), Qt::LeftButton);
    QTest::mouseClick(d.boton_sugerir(), Qt::LeftButton);
    ASSERT_EQ(d.items().size(), 2u);
    EXPECT_EQ(d.items()[0].variante_id, litro); // lowest stock first
    EXPECT_EQ(d.items()[0].cantidad, 6);        // 5 - 2, twice
    EXPECT_EQ(d.items()[1].cantidad, 2);        // at its minimum: 1, twice
    EXPECT_EQ(cajas().cajas().back().titulo, "Listo");
    // The count is of the products found by this press, so it is still 2 on the second press, when
    // no new line appears.
    EXPECT_EQ(cajas().cajas().back().mensaje,
              "Se agregaron 2 producto(s) que están bajo su mínimo.\nRevisa las "
              "cantidades: se propone lo que falta para llegar al mínimo.");
    pruebas::guardar_captura(&d, "lista_editor.png");
}

// The search shows stock and minimum as the inventory does: a dish that is not counted reads
// "—" and "No se descuenta", not a stock of 0; the columns still sort as numbers.
TEST_F(ListasQt, LaBusquedaMuestraElStockComoElInventario)
{
    DatosProducto sopa;
    sopa.nombre = "Sopa del día";
    sopa.precio_venta = 60;
    sopa.controla_stock = false;
    db().agregar_producto_con_variantes(
        sopa, {VarianteNueva{std::string("Plato"), std::string("SO-1"), 0, 0, std::nullopt, std::nullopt}});
    // In SQLite the comparison yields 1 or 0, so this one statement turns counting on for the milk
    // and off for every other product, whatever was stored when they were added.
    db().conn().exec("UPDATE productos SET controla_stock = (nombre = 'Leche entera')");
    DialogoEditarLista d(nullptr, db(), std::nullopt, [] { return std::optional<std::string>("admin"); });
    d.show();
    d.buscar()->setText("sopa");
    ASSERT_EQ(d.resultados()->rowCount(), 1);
    EXPECT_EQ(celda(d.resultados(), 0, 1), "—");
    EXPECT_EQ(celda(d.resultados(), 0, 2), "No se descuenta");
    // The word is in the presentation's name and not in the product's, so the search has to look
    // at both.
    d.buscar()->setText("litro");
    ASSERT_EQ(d.resultados()->rowCount(), 1);
    EXPECT_EQ(celda(d.resultados(), 0, 1), "2");
    EXPECT_EQ(celda(d.resultados(), 0, 2), "5");
    // The edit role carries the number behind the displayed text. Sorted as text, a stock of 10
    // would come before a stock of 2.
    EXPECT_EQ(d.resultados()->data(d.resultados()->index(0, 1), Qt::EditRole).toLongLong(), 2);
}

// Adding from the search takes a selected result and then a second dialog for quantity and cost.
// That dialog is answered from inside the click that opens it, so its answers are scripted
// beforehand and what it showed is copied out for checking later.
TEST_F(ListasQt, AgregarDesdeLaBusquedaPideCantidadYCosto)
{
    DialogoEditarLista d(nullptr, db(), std::nullopt, [] { return std::optional<std::string>("admin"); });
    d.show();
    QTest::mouseClick(d.boton_agregar(), Qt::LeftButton); // nothing chosen: nothing happens
    EXPECT_TRUE(d.items().empty());
    d.buscar()->setText("litro");
    ASSERT_EQ(d.resultados()->rowCount(), 1);
    d.tabla_resultados()->selectRow(0);
    QString encabezado, ayuda;
    // A starting value that differs from the expected 18 makes the later check fail if the
    // scripted step never runs.
    double costo_inicial = -1;
    // There is one step for each time the dialog opens: the first accepts with a quantity of 3,
    // the second cancels. The guion must exist before the first click and stay alive until after
    // the second.
    pruebas::Guion guion({pruebas::paso<DialogoCantidadCosto>([&](DialogoCantidadCosto& c) {
                              EXPECT_EQ(c.windowTitle(), "Agregar a la compra");
                              for (auto* l : c.findChildren<QLabel*>()) {
                                  if (l->objectName() == "encabezado") {
                                      encabezado = l->text();
                                  } else if (l->text().startsWith("Stock actual")) {
                                      ayuda = l->text();
                                  }
                              }
                              costo_inicial = c.costo->value();
                              c.cantidad->setValue(3);
                              // Presses the first button found among the dialog's children, so
                              // this step depends on the accepting button coming before the
                              // others.
                              QTest::mouseClick(c.findChildren<QPushButton*>().front(), Qt::LeftButton);
                          }),
                          pruebas::paso<DialogoCantidadCosto>([](DialogoCantidadCosto& c) { c.reject(); })});
    QTest::mouseClick(d.boton_agregar(), Qt::LeftButton);
    EXPECT_EQ(encabezado, "📥  Leche entera (Litro)");
    EXPECT_EQ(ayuda, "Stock actual: 2  ·  costo actual: $18.00");
    EXPECT_EQ(costo_inicial, 18.0); // the product's cost, the presentation having none
    ASSERT_EQ(d.items().size(), 1u);
    EXPECT_EQ(d.items()[0].cantidad, 3);
    EXPECT_EQ(d.items()[0].costo_estimado, 18.0);
    QTest::mouseClick(d.boton_agregar(), Qt::LeftButton); // cancelled: nothing added
    // Had the cancelled dialog been accepted, its quantity would have been merged into this line,
    // so an unchanged 3 shows that nothing was added.
    EXPECT_EQ(d.items()[0].cantidad, 3);
}

// Saves are tried in growing order of completeness: no name and no lines, then a name alone, then
// both. The saved list is afterwards opened in a second editor to check how it copes with a
// supplier that is no longer active.
TEST_F(ListasQt, GuardarRechazosYEditar)
{
    DialogoEditarLista d(nullptr, db(), std::nullopt, [] { return std::optional<std::string>("admin"); });
    d.show();
    EXPECT_EQ(d.windowTitle(), "Nueva lista de compra");
    EXPECT_EQ(d.resultados()->rowCount(), 2); // an empty search lists the first presentations
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_EQ(cajas().cajas().back().titulo, "No se pudo guardar");
    // The flag stays false after a refusal, so whoever opened the editor can tell from it whether
    // anything was stored.
    EXPECT_FALSE(d.guardado);
    d.nombre()->setText("Pedido del lunes");
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_EQ(cajas().cajas().back().mensaje, "La lista está vacía: agrégale al menos un producto.");
    d.sumar_item(item(litro, 3, 10.0));
    d.proveedor()->setCurrentIndex(d.proveedor()->findText("Lácteos Lala"));
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_TRUE(d.guardado);
    EXPECT_EQ(cajas().cajas().back().titulo, "Lista guardada");
    // Creating a list leaves no audit row, unlike deleting one, and the new list starts as not
    // bought.
    EXPECT_EQ(entero("SELECT COUNT(*) FROM auditoria"), 0);
    EXPECT_EQ(entero("SELECT comprada FROM listas_compra"), 0);

    // The supplier switched off: the list opens with "Sin definir" and saving clears it.
    const auto id = entero("SELECT id FROM listas_compra");
    {
        // The change is made behind the editor's back through a connection that closes at the end
        // of this block, before the second editor reads the list.
        SQLite::Database c(ruta_db(), SQLite::OPEN_READWRITE);
        c.exec("UPDATE proveedores SET activo = 0");
    }
    DialogoEditarLista e(nullptr, db(), id, [] { return std::optional<std::string>("admin"); });
    EXPECT_EQ(e.windowTitle(), "Editar lista de compra");
    EXPECT_EQ(e.nombre()->text(), "Pedido del lunes");
    EXPECT_EQ(e.proveedor()->currentText(), "Sin definir");
    ASSERT_EQ(e.items().size(), 1u);
    QTest::mouseClick(e.boton_guardar(), Qt::LeftButton);
    // A null supplier is the stored form of "Sin definir". Saving without touching the selector is
    // enough to drop the inactive supplier from the list.
    EXPECT_EQ(entero("SELECT COUNT(*) FROM listas_compra WHERE proveedor_id IS NULL"), 1);
}

TEST_F(ListasQt, DialogoDeListasPasarImprimirEliminar)
{
    // One line has a null cost and the other a cost of 0.0. Both count as having no cost, which is
    // why the warning below speaks of 2 products.
    const auto id =
        db().guardar_lista_compra("Pedido", {item(litro, 4, std::nullopt), item(galon, 1, 0.0, "Galón")},
                                  lala, std::string("Entrega martes"), admin());
    // Declared before the dialog because the dialog's callback refers to it; locals are destroyed
    // in reverse order, so the page outlives the callback.
    TabCompras compras(db(), [] { return std::optional<std::string>("admin"); });
    DialogoListasCompra d(
        nullptr, db(), [] { return std::optional<std::string>("admin"); },
        [&](const Fila& lista, const Filas& detalle) { compras.cargar_lista(lista, detalle); });
    d.show();
    ASSERT_EQ(d.modelo()->rowCount(), 1);
    EXPECT_EQ(celda(d.modelo(), 0, 1), "Lácteos Lala");
    EXPECT_EQ(celda(d.modelo(), 0, 2), "2");
    EXPECT_EQ(celda(d.modelo(), 0, 5), "Pendiente");
    pruebas::guardar_captura(&d, "listas_compra.png");

    QTest::mouseClick(d.boton_pasar(), Qt::LeftButton);
    EXPECT_EQ(cajas().cajas().back().mensaje, "Elige una lista primero.");
    d.tabla()->selectRow(0);
    // The answer has to be set before the click, because the question is asked and answered before
    // mouseClick returns.
    cajas().responder(QMessageBox::No);
    QTest::mouseClick(d.boton_pasar(), Qt::LeftButton);
    EXPECT_EQ(cajas().cajas().back().mensaje,
              "2 producto(s) de la lista no traen costo. Van a entrar en $0.00 y hay que "
              "corregirlos antes de registrar la compra.\n\n¿Pasarla de todos modos?");
    EXPECT_TRUE(compras.carrito().empty());

    QString nombre;
    // Replaces the report viewer with one that just notes the suggested file name. The lambda
    // refers to a local variable, so the earlier viewer is put back as soon as the click is over.
    const auto previo = fijar_mostrador_de_reportes(
        [&](QWidget*, const ImagenDocumento&, const QString& n, bool) { nombre = n; });
    QTest::mouseClick(d.boton_imprimir(), Qt::LeftButton);
    fijar_mostrador_de_reportes(previo);
    EXPECT_TRUE(nombre.startsWith("lista_compra_")) << nombre.toStdString();

    // Deleted behind the dialog: told, and the table reloaded.
    {
        // The dialog is not told about this, so its table still shows the row and the selection
        // still points to it. The next press therefore works on a list that no longer exists in
        // the store.
        SQLite::Database c(ruta_db(), SQLite::OPEN_READWRITE);
        c.exec("DELETE FROM lista_compra_detalle; DELETE FROM listas_compra;");
    }
    QTest::mouseClick(d.boton_pasar(), Qt::LeftButton);
    EXPECT_EQ(cajas().cajas().back().mensaje, "Esa lista ya no existe.");
    EXPECT_EQ(d.modelo()->rowCount(), 0);

    // Passing a fresh one fills the cart and marks nothing bought; deleting writes one audit row.
    const auto otra =
        db().guardar_lista_compra("Otra", {item(litro, 2, 9.0)}, std::nullopt, std::nullopt, admin());
    // The list was saved directly in the store, so the dialog has to reload before there is a row
    // to select.
    d.refrescar();
    d.tabla()->selectRow(0);
    QTest::mouseClick(d.boton_pasar(), Qt::LeftButton);
    EXPECT_EQ(cajas().cajas().back().titulo, "Lista cargada");
    ASSERT_EQ(compras.carrito().size(), 1u);
    EXPECT_EQ(compras.carrito()[0].costo_unitario, 9.0);
    EXPECT_EQ(entero("SELECT comprada FROM listas_compra WHERE id = " + std::to_string(otra)), 0);
    // This dialog is built without the hand-over callback, which is optional; deleting does not
    // need it.
    DialogoListasCompra d2(nullptr, db(), [] { return std::optional<std::string>("admin"); });
    d2.show();
    d2.tabla()->selectRow(0);
    // Deletion goes through a question too, so a "Yes" is prepared before the press.
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(d2.boton_eliminar(), Qt::LeftButton);
    EXPECT_EQ(entero("SELECT COUNT(*) FROM listas_compra"), 0);
    EXPECT_EQ(entero("SELECT COUNT(*) FROM auditoria WHERE accion = 'ELIMINAR_LISTA_COMPRA'"), 1);
    (void)id;
}

} // namespace
} // namespace velmora
