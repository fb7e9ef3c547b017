// The purchases screen used as an administrator would: a supplier, a search, lines captured and
// the purchase registered, with message boxes answered by script, on a real database file.
#include "qt_ui/oficina/compras_qt.h"

#include "datos/database.h"
#include "documentos/reporte.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/tablas_qt.h"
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

// Gives each test a database with two suppliers, a product in two variants and one product of the
// other supplier, with the screen already open on it. PresentadorGrabado answers and records the
// message boxes, so a test sets the answer with responder before the click that asks.
class ComprasQt : public pruebas::DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        m_presentador = std::make_unique<PresentadorGrabado>();
        lala = db().agregar_proveedor("Lácteos Lala");
        otro = db().agregar_proveedor("Abarrotes Otro");
        DatosProducto leche;
        leche.nombre = "Leche entera";
        leche.precio_venta = 30;
        leche.precio_costo = 18;
        leche.proveedor_id = lala;
        // Litro starts with 5 in stock and no cost of its own, while Galón has its own cost of 70.
        // The pair shows which costs a purchase changes.
        leche_id = db().agregar_producto_con_variantes(
            leche,
            {VarianteNueva{std::string("Litro"), std::string("LE-1"), 5, 0, std::nullopt, std::nullopt},
             VarianteNueva{std::string("Galón"), std::string("LE-4"), 2, 0, std::nullopt, 70.0}});
        DatosProducto arroz;
        arroz.nombre = "Arroz";
        arroz.precio_venta = 25;
        arroz.proveedor_id = otro;
        db().agregar_producto_con_variantes(arroz, {VarianteNueva{}});
        // The last callback is the screen's notice that data changed. It is counted so a test can
        // tell that a refused purchase gives no such notice.
        m_pantalla = std::make_unique<TabCompras>(
            db(), [] { return std::optional<std::string>("admin"); }, false, [this] { ++cambios; });
        m_pantalla->resize(1200, 760);
        m_pantalla->show();
    }
    void TearDown() override
    {
        // The screen goes first because it holds a reference to the database that the base class
        // takes down last.
        m_pantalla.reset();
        m_presentador.reset();
        DatosTest::TearDown();
    }
    TabCompras& p() { return *m_pantalla; }
    PresentadorGrabado& cajas() { return *m_presentador; }
    void elegir_resultado(int fila) { p().tabla_resultados()->selectRow(fila); }
    // Captures a line as a user does: picks a result, fills in quantity and cost, and presses the
    // button. The row is a position in the results table as shown, and the line may still be
    // refused, so the caller has to check the cart.
    void capturar(int fila, int cantidad, double costo)
    {
        elegir_resultado(fila);
        p().cantidad()->setValue(cantidad);
        p().costo()->setValue(costo);
        QTest::mouseClick(p().boton_agregar(), Qt::LeftButton);
    }
    QString celda(ModeloTabla* m, int fila, int col) { return m->data(m->index(fila, col)).toString(); }
    std::int64_t entero(const std::string& sql)
    {
        // A second, read-only connection to the same file. It sees only what has been committed,
        // so the checks can't pass on work left in an open transaction.
        SQLite::Database c(ruta_db(), SQLite::OPEN_READONLY);
        return c.execAndGet(sql).getInt64();
    }
    double real(const std::string& sql)
    {
        SQLite::Database c(ruta_db(), SQLite::OPEN_READONLY);
        return c.execAndGet(sql).getDouble();
    }

    std::int64_t lala = 0, otro = 0, leche_id = 0;
    int cambios = 0;

  private:
    std::unique_ptr<PresentadorGrabado> m_presentador;
    std::unique_ptr<TabCompras> m_pantalla;
};

TEST_F(ComprasQt, BusquedaPorProveedor)
{
    // Suppliers are listed by name, not in the order they were added, which is why the tests look
    // them up by text and not by a fixed index.
    EXPECT_EQ(p().proveedor()->itemText(0), "Abarrotes Otro");
    p().proveedor()->setCurrentIndex(p().proveedor()->findText("Lácteos Lala"));
    EXPECT_EQ(p().resultados()->rowCount(), 0); // an empty search lists nothing
    QTest::keyClicks(p().buscar(), " ");
    ASSERT_EQ(p().resultados()->rowCount(), 2); // a blank lists the supplier's products
    // Galón comes before Litro although it was added second. The other tests rely on this: row 0
    // of the results is Galón and row 1 is Litro.
    EXPECT_EQ(celda(p().resultados(), 0, 1), "Leche entera (Galón)");
    // The variant's own cost is shown in place of the product's 18.
    EXPECT_EQ(celda(p().resultados(), 0, 2), "$70.00");
    EXPECT_EQ(celda(p().resultados(), 1, 0), "LE-1");
    p().buscar()->setText("arroz");
    EXPECT_EQ(p().resultados()->rowCount(), 0); // another supplier's product
    EXPECT_EQ(p().historial()->rowCount(), 0);
    EXPECT_EQ(p().filtro()->itemText(0), "Todos");
}

TEST_F(ComprasQt, CarritoRegistroYCostos)
{
    p().proveedor()->setCurrentIndex(p().proveedor()->findText("Lácteos Lala"));
    QTest::keyClicks(p().buscar(), "leche");
    // Enter before choosing a row.
    QTest::keyClick(p().buscar(), Qt::Key_Return);
    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(cajas().cajas()[0].mensaje, "Elige un producto de la lista primero.");
    // A cost of zero is refused.
    capturar(1, 3, 0);
    EXPECT_EQ(cajas().cajas().back().titulo, "Falta el costo");
    EXPECT_TRUE(p().carrito().empty());
    // Two lines of the same variant at different costs stay apart: 3 * 12.50 = 37.50 and 2 * 20 =
    // 40.00, together 77.50.
    capturar(1, 3, 12.5);
    capturar(1, 2, 20);
    ASSERT_EQ(p().carrito().size(), 2u); // never merged
    EXPECT_EQ(celda(p().modelo_carrito(), 0, 3), "$37.50");
    EXPECT_EQ(p().total()->text(), "TOTAL: $77.50");
    // Adding a line resets the quantity to 1 and the cost to 0, so the cost of one product can't
    // slip into the next.
    EXPECT_EQ(p().cantidad()->value(), 1);
    EXPECT_EQ(p().costo()->value(), 0.0);
    p().notas()->setText("  Factura A-12 ");

    // A refused purchase keeps the cart: the supplier is switched off behind the screen.
    {
        // Changed through another connection, so the screen still offers the supplier and the
        // refusal has to come when the purchase is stored.
        SQLite::Database c(ruta_db(), SQLite::OPEN_READWRITE);
        c.exec("UPDATE proveedores SET activo = 0 WHERE id = " + std::to_string(lala));
    }
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(p().boton_registrar(), Qt::LeftButton);
    EXPECT_EQ(cajas().cajas().back().titulo, "Error");
    // After a failure the cart and the notes stay as typed, blanks included, so the user can try
    // again without capturing everything anew.
    EXPECT_EQ(p().carrito().size(), 2u);
    EXPECT_EQ(p().notas()->text(), "  Factura A-12 ");
    {
        SQLite::Database c(ruta_db(), SQLite::OPEN_READWRITE);
        c.exec("UPDATE proveedores SET activo = 1 WHERE id = " + std::to_string(lala));
    }

    const auto cajas_antes = cajas().cajas().size();
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(p().boton_registrar(), Qt::LeftButton);
    // Exactly two boxes: the question and the confirmation. The count is taken beforehand because
    // the earlier steps left boxes of their own in the record.
    ASSERT_EQ(cajas().cajas().size(), cajas_antes + 2);
    EXPECT_EQ(cajas().cajas()[cajas_antes].mensaje,
              "¿Registrar la compra a 'Lácteos Lala' por $77.50?\n\nSe suma el "
              "stock y se actualiza el precio de costo de cada producto.");
    EXPECT_EQ(cajas().cajas().back().titulo, "Compra registrada");
    EXPECT_TRUE(p().carrito().empty());
    EXPECT_EQ(p().notas()->text(), "");
    EXPECT_EQ(cambios, 1);
    // The 5 it started with plus both lines, 3 and 2.
    EXPECT_EQ(entero("SELECT stock FROM variantes WHERE codigo = 'LE-1'"), 10);
    EXPECT_EQ(real("SELECT precio_costo FROM productos WHERE id = " + std::to_string(leche_id)),
              20.0);                                                                   // the later line
    EXPECT_EQ(real("SELECT precio_costo FROM variantes WHERE codigo = 'LE-4'"), 70.0); // its own cost stays
    // One stock movement for each line, even though both lines are for the same variant.
    EXPECT_EQ(entero("SELECT COUNT(*) FROM movimientos_inventario WHERE tipo = 'ENTRADA'"), 2);
    // Registering a purchase adds stock only: it leaves no cash movement and no audit entry.
    EXPECT_EQ(entero("SELECT COUNT(*) FROM movimientos_caja"), 0);
    EXPECT_EQ(entero("SELECT COUNT(*) FROM auditoria"), 0);
    EXPECT_EQ(real("SELECT total FROM compras"), 77.5);
    ASSERT_EQ(p().historial()->rowCount(), 1);
    EXPECT_EQ(celda(p().historial(), 0, 2), "$77.50");
    // The notes are trimmed when stored. The field itself kept its blanks until then.
    EXPECT_EQ(celda(p().historial(), 0, 4), "Factura A-12");
    EXPECT_EQ(celda(p().resultados(), 1, 3), "10"); // the search shows the new stock
}

TEST_F(ComprasQt, QuitarSigueElOrdenYVaciarPregunta)
{
    p().proveedor()->setCurrentIndex(p().proveedor()->findText("Lácteos Lala"));
    QTest::keyClicks(p().buscar(), "leche");
    capturar(1, 1, 10); // Litro
    capturar(0, 1, 60); // Galón
    // Column 3 is the amount of the line, so descending order puts the 60 of Galón above the 10 of
    // Litro and the view's order is now the reverse of the cart's.
    p().tabla_carrito()->sortByColumn(3, Qt::DescendingOrder);
    p().tabla_carrito()->selectRow(0); // the most expensive: the Galón line, second in the cart
    QTest::mouseClick(p().boton_quitar(), Qt::LeftButton);
    ASSERT_EQ(p().carrito().size(), 1u);
    EXPECT_EQ(p().carrito()[0].variante_desc, std::optional<std::string>("Litro"));
    cajas().responder(QMessageBox::No);
    QTest::mouseClick(p().boton_vaciar(), Qt::LeftButton);
    EXPECT_EQ(p().carrito().size(), 1u);
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(p().boton_vaciar(), Qt::LeftButton);
    EXPECT_TRUE(p().carrito().empty());
    // With an empty cart the button warns instead of asking for confirmation.
    QTest::mouseClick(p().boton_registrar(), Qt::LeftButton);
    EXPECT_EQ(cajas().cajas().back().titulo, "Compra vacía");
}

TEST_F(ComprasQt, CargarListaYExportar)
{
    const auto litro = entero("SELECT id FROM variantes WHERE codigo = 'LE-1'");
    const auto nombres =
        std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"proveedor_id", "notas"});
    const Fila lista(nombres, {lala, std::string("Pedido del lunes")});
    const auto campos = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{
        "variante_id", "nombre_producto", "variante_desc", "cantidad", "costo_estimado"});
    // The first line has no estimated cost and the second names a variant that is not in the
    // database. Loading turns the missing cost into 0 and leaves the unknown variant out, so the
    // cart ends up with one line.
    const Filas detalle{
        Fila(campos, {litro, std::string("Leche entera"), std::string("Litro"), std::int64_t{4}, Nulo{}}),
        Fila(campos, {std::int64_t{9999}, std::string("Ya no existe"), Nulo{}, std::int64_t{1}, 5.0})};
    p().cargar_lista(lista, detalle);
    EXPECT_EQ(p().proveedor()->currentText(), "Lácteos Lala");
    ASSERT_EQ(p().carrito().size(), 1u);
    EXPECT_EQ(p().carrito()[0].costo_unitario, 0.0);
    EXPECT_EQ(p().notas()->text(), "Pedido del lunes");
    cajas().responder(QMessageBox::Yes);
    QTest::mouseClick(p().boton_registrar(), Qt::LeftButton);
    // A cost of 0 is refused when typed into the form but accepted in a line that came from a
    // list, and registering it replaces the product's 18 with 0.
    EXPECT_EQ(real("SELECT precio_costo FROM productos WHERE id = " + std::to_string(leche_id)), 0.0);

    QString nombre;
    // The viewer hook is shared by the whole process and this lambda refers to a local variable,
    // so the previous hook is put back right after the click.
    const auto previo = fijar_mostrador_de_reportes(
        [&](QWidget*, const ImagenDocumento&, const QString& n, bool) { nombre = n; });
    QTest::mouseClick(p().boton_exportar(), Qt::LeftButton);
    fijar_mostrador_de_reportes(previo);
    EXPECT_TRUE(nombre.startsWith("compras_") && nombre.endsWith(".pdf")) << nombre.toStdString();
    // Registering emptied the cart, so the list is loaded again to have something to show in the
    // captured image.
    p().cargar_lista(lista, detalle);
    p().buscar()->setText("leche");
    pruebas::guardar_captura(&p(), "compras.png");
}

TEST(ComprasTextos, Funciones)
{
    EXPECT_EQ(_pesos(1200.0), "$1,200.00");
    EXPECT_EQ(_pesos(std::nullopt), "$0.00");
    ArticuloCompra a;
    a.nombre = "Leche";
    EXPECT_EQ(nombre_con_variante(a), "Leche");
    a.variante_desc = "Litro";
    EXPECT_EQ(nombre_con_variante(a), "Leche (Litro)");
    const auto n = std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{"nombre_producto", "presentacion", "precio_costo_efectivo", "precio_costo"});
    // An effective cost of 0 counts as missing and falls back to the product's cost of 12. The
    // next case has 9, which wins over 12.
    EXPECT_EQ(_costo_efectivo(Fila(n, {std::string("x"), std::string(""), 0.0, 12.0})), 12.0);
    EXPECT_EQ(_costo_efectivo(Fila(n, {std::string("x"), std::string(""), 9.0, 12.0})), 9.0);
    // An empty presentation is treated like a missing one: the name stands alone, without empty
    // brackets.
    EXPECT_EQ(nombre_de_variante(Fila(n, {std::string("Leche"), std::string(""), 0.0, 0.0})), "Leche");
}

} // namespace
} // namespace velmora
