// The cash and stock movements page: recording both kinds, the refusals, the net balance
// and its colour, and the product chooser across refreshes.
#include "qt_ui/oficina/movimientos_qt.h"

#include "oficina_prueba.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace velmora::pruebas {
namespace {

// Exercises the cash and stock movements page through its fields and buttons, checking the store,
// the message boxes and the page after each press. The fixture adds a drink with two counted
// presentations and a soup that keeps no count of pieces. Recording runs in a fixed order: the
// fields are checked, a question is asked, the store is written, and then the fields are cleared
// and the lists reloaded. A refusal or a "No" on the way leaves both the store and the typed
// values alone. The page's callback is counted, since it must fire for stock and not for cash.
class PantallaMovimientos : public PantallaOficina
{
  protected:
    void SetUp() override
    {
        PantallaOficina::SetUp();
        // Each presentation of the drink starts with 10 pieces, the figure behind the stock checks
        // further down.
        m_refresco = producto("Refresco", {"Lata", "600 ml"}, true, "Bebidas", 25, 10);
        m_sopa = producto("Sopa del día", {""}, false, "Platillos", 60, 20);
    }
    // Built on request and not in SetUp, so a test can first write the movements it wants the page
    // to load. The callback uses the fixture's counter, so the page must not outlive the fixture.
    std::unique_ptr<TabMovimientos> pantalla()
    {
        return std::make_unique<TabMovimientos>(
            db(), [] { return std::optional<std::string>("caja1"); }, false, [this] { ++m_avisos; });
    }
    // A missing text fails here with the text in the message, because setting the index to -1
    // would quietly clear the choice. The ASSERT leaves this helper but not the test that called
    // it.
    void elegir(TabMovimientos& t, const QString& texto)
    {
        const int i = t.eleccion_producto()->findText(texto);
        ASSERT_GE(i, 0) << texto.toStdString();
        t.eleccion_producto()->setCurrentIndex(i);
    }
    std::int64_t lata() { return variante_de(m_refresco, "Lata"); }
    // Returns the stock as text, so comparisons are against strings such as "10".
    std::string stock(std::int64_t variante)
    {
        return valor("SELECT stock FROM variantes WHERE id = " + std::to_string(variante));
    }
    int m_avisos = 0;
    std::int64_t m_refresco = 0;
    std::int64_t m_sopa = 0;
};

TEST_F(PantallaMovimientos, ElSelectorOfreceCadaPresentacion)
{
    auto t = pantalla();
    QStringList textos;
    for (int i = 0; i < t->eleccion_producto()->count(); ++i) {
        textos << t->eleccion_producto()->itemText(i);
    }
    // The expected order is by name, not the order in which the presentations were added. A
    // product whose one presentation has a blank name appears without parentheses.
    EXPECT_EQ(textos, (QStringList{"Refresco (600 ml)", "Refresco (Lata)", "Sopa del día"}));
    // Nothing is chosen at first, so a movement cannot go by accident to whichever product happens
    // to be first.
    EXPECT_EQ(t->eleccion_producto()->currentIndex(), -1);
    EXPECT_EQ(t->eleccion_producto()->lineEdit()->placeholderText(), "Escribe para buscar el producto…");
}

TEST_F(PantallaMovimientos, MovimientoDeCajaPideMontoYConceptoYLimpiaAlRegistrar)
{
    auto t = pantalla();
    QTest::keyClicks(t->campo_concepto(), "Cambio para la caja");
    clic(t->registrar_caja());
    EXPECT_EQ(ultima_caja(), "Falta un dato|El monto debe ser mayor a cero.");
    t->campo_monto()->setValue(500);
    // Spaces alone count as an empty concept. The amount is already valid at this point, so the
    // refusal can be about nothing else.
    t->campo_concepto()->setText("   ");
    clic(t->registrar_caja());
    EXPECT_EQ(ultima_caja(), "Falta un dato|El concepto es obligatorio: un movimiento sin explicación no se "
                             "puede cuadrar después.");
    EXPECT_EQ(contar("movimientos_caja"), 0);

    // The spaces around the text are dropped before the question is shown, and the stored row
    // below has none either.
    t->campo_concepto()->setText(" Cambio para la caja ");
    clic(t->registrar_caja()); // no scripted answer: the default, "No"
    const auto& pregunta = cajas().cajas().back();
    EXPECT_EQ(pregunta.titulo, "Confirmar movimiento de caja");
    EXPECT_EQ(pregunta.mensaje,
              "Tipo: ENTRADA\nMonto: $500.00\nConcepto: Cambio para la caja\n\n¿Registrarlo?");
    EXPECT_EQ(pregunta.por_omision, "No");
    EXPECT_EQ(contar("movimientos_caja"), 0);
    EXPECT_EQ(t->campo_monto()->value(), 500) << "un no deja todo como estaba";

    responder_si();
    clic(t->registrar_caja());
    // Joining the columns checks the whole row with one comparison. The amount reads 500.0 because
    // SQLite writes a real number with its decimal part.
    EXPECT_EQ(valor("SELECT tipo || '|' || monto || '|' || concepto || '|' || empleado_usuario FROM "
                    "movimientos_caja"),
              "ENTRADA|500.0|Cambio para la caja|caja1");
    EXPECT_EQ(t->campo_monto()->text(), "$ 0.00");
    EXPECT_TRUE(t->campo_concepto()->text().isEmpty());
    ASSERT_EQ(t->modelo_caja()->rowCount(), 1);
    EXPECT_EQ(celda(*t->modelo_caja(), 0, 2), "$500.00");
    EXPECT_EQ(t->saldo()->text(), "Saldo neto: $500.00");
    // Qt applies style sheet colours to the palette when a widget is polished, which normally
    // happens on showing it. This page is never shown, so without this call the palette could
    // still hold the default colour.
    t->saldo()->ensurePolished();
    EXPECT_EQ(t->saldo()->palette().color(QPalette::WindowText), QColor("#2e7d32"));
    EXPECT_EQ(m_avisos, 0) << "el dinero no toca el inventario";
}

// The balance is 100 - 250 - 45 = -195, with the minus sign after the currency sign. The exit
// written for a return counts in it like the ones typed by hand.
TEST_F(PantallaMovimientos, SaldoNegativoEnRojoConSuSignoYLaDevolucionSeVe)
{
    db().registrar_movimiento_caja("ENTRADA", 100, "Fondo", "caja1");
    db().registrar_movimiento_caja("SALIDA", 250, "Pago de gas", "caja1");
    // A return writes its own cash exit; nobody records it here.
    db()._insertar_movimiento_caja(db().conn(), "SALIDA", 45, "Devolución venta #000012", "caja1");
    auto t = pantalla();
    EXPECT_EQ(t->saldo()->text(), "Saldo neto: $-195.00");
    t->saldo()->ensurePolished();
    EXPECT_EQ(t->saldo()->palette().color(QPalette::WindowText), QColor("#c62828"));
    ASSERT_EQ(t->modelo_caja()->rowCount(), 3);
    // The row is found by its concept, so the checks do not depend on how three movements written
    // almost at once are ordered.
    int devolucion = -1;
    for (int i = 0; i < 3; ++i) {
        if (celda(*t->modelo_caja(), i, 3) == "Devolución venta #000012") {
            devolucion = i;
        }
    }
    ASSERT_GE(devolucion, 0);
    EXPECT_EQ(celda(*t->modelo_caja(), devolucion, 1), "SALIDA");
    const auto color = [&](int fila, int col) {
        return t->modelo_caja()->data(t->modelo_caja()->index(fila, col), Qt::ForegroundRole).value<QColor>();
    };
    EXPECT_EQ(color(devolucion, 1), QColor("#c62828"));
    EXPECT_EQ(color(devolucion, 2), QColor("#c62828"));
    // An invalid value for the colour role means the cell sets no colour of its own and is drawn
    // in the default one.
    EXPECT_FALSE(t->modelo_caja()->data(t->modelo_caja()->index(devolucion, 3), Qt::ForegroundRole).isValid())
        << "solo tipo y monto llevan color";
    // Adds a stock movement so that both tables have rows in the screenshot; no check follows from
    // it.
    db().registrar_movimiento_inventario(lata(), "ENTRADA", 12, "Surtido", "caja1");
    t->refrescar();
    guardar_captura(*t, "movimientos.png", {1366, 720});
}

TEST_F(PantallaMovimientos, UnTextoEditadoNoCuentaComoEleccion)
{
    auto t = pantalla();
    t->campo_motivo()->setText("Merma");
    clic(t->registrar_inventario());
    EXPECT_EQ(ultima_caja(), "Falta un dato|Escribe parte del nombre y elige el producto de la lista.");
    elegir(*t, "Refresco (Lata)");
    EXPECT_EQ(t->variante_elegida(), lata());
    // Moves the cursor to the end and types one letter, leaving "Refresco (Lata)s", which matches
    // no entry. The earlier choice must then stop counting, or the movement would go to a product
    // the field no longer names.
    QTest::keyClick(t->eleccion_producto()->lineEdit(), Qt::Key_End);
    QTest::keyClick(t->eleccion_producto()->lineEdit(), Qt::Key_S);
    EXPECT_EQ(t->variante_elegida(), std::nullopt);
    clic(t->registrar_inventario());
    EXPECT_EQ(ultima_caja(), "Falta un dato|Escribe parte del nombre y elige el producto de la lista.");
    EXPECT_EQ(contar("movimientos_inventario"), 0);
}

// The refusal comes before any question is asked: the last box is the explanation, and no answer
// was scripted.
TEST_F(PantallaMovimientos, UnPlatilloSinCuentaDePiezasSeNiega)
{
    auto t = pantalla();
    elegir(*t, "Sopa del día");
    t->campo_motivo()->setText("Merma");
    clic(t->registrar_inventario());
    const auto& caja = cajas().cajas().back();
    EXPECT_EQ(caja.titulo, "Ese producto no lleva cuenta de piezas");
    EXPECT_TRUE(caja.mensaje.startsWith(
        "«Sopa del día» no se descuenta del inventario, así que un movimiento suyo no movería nada.\n\n"));
    EXPECT_TRUE(caja.mensaje.contains("«Stock mínimo»"));
    EXPECT_EQ(contar("movimientos_inventario"), 0);
}

TEST_F(PantallaMovimientos, SalidaMayorQueElStockNoCambiaNada)
{
    auto t = pantalla();
    elegir(*t, "Refresco (Lata)");
    // The second entry is the exit. Asking for 11 when there are 10 is the smallest quantity that
    // has to be refused.
    t->tipo_inventario()->setCurrentIndex(1);
    t->campo_cantidad()->setValue(11);
    t->campo_motivo()->setText("Se echó a perder");
    // With a "Yes" prepared, the press gets past the question, so this refusal comes from the
    // attempt to record and not from the check of the fields.
    responder_si();
    clic(t->registrar_inventario());
    EXPECT_EQ(ultima_caja(), "No se pudo registrar|Stock insuficiente. Disponible: 10, solicitado: 11");
    EXPECT_EQ(stock(lata()), "10");
    EXPECT_EQ(contar("movimientos_inventario"), 0);
    EXPECT_EQ(t->campo_cantidad()->value(), 11) << "lo escrito se queda";
    EXPECT_EQ(m_avisos, 0);
}

TEST_F(PantallaMovimientos, MotivoObligatorioYUnaEntradaAvisaAlInventario)
{
    auto t = pantalla();
    elegir(*t, "Refresco (Lata)");
    t->campo_cantidad()->setValue(6);
    clic(t->registrar_inventario());
    EXPECT_TRUE(ultima_caja().startsWith("Falta un dato|El motivo es obligatorio: «merma»"));
    // The quantity of 6 typed before the refusal is not entered again, so the question below also
    // shows that it was kept.
    t->campo_motivo()->setText(" Ajuste por conteo ");
    responder_si();
    clic(t->registrar_inventario());
    EXPECT_EQ(
        cajas().cajas().back().mensaje,
        "Tipo: ENTRADA\nProducto: Refresco (Lata)\nCantidad: 6\nMotivo: Ajuste por conteo\n\n¿Registrarlo?");
    // The entry adds to what was there: 10 + 6 = 16. The callback fires once, although the button
    // was pressed twice, because the refused press changed nothing.
    EXPECT_EQ(stock(lata()), "16");
    EXPECT_EQ(m_avisos, 1);
    // The quantity goes back to 1, not to zero, and the product stays chosen, so several movements
    // of the same product can follow each other.
    EXPECT_EQ(t->campo_cantidad()->value(), 1);
    EXPECT_TRUE(t->campo_motivo()->text().isEmpty());
    EXPECT_EQ(t->variante_elegida(), lata()) << "la misma presentación sigue elegida";
    ASSERT_EQ(t->modelo_inventario()->rowCount(), 1);
    EXPECT_EQ(celda(*t->modelo_inventario(), 0, 1), "Refresco (Lata)");
    EXPECT_EQ(celda(*t->modelo_inventario(), 0, 3), "6");
    EXPECT_EQ(celda(*t->modelo_inventario(), 0, 4), "Ajuste por conteo");
    EXPECT_EQ(
        t->modelo_inventario()->data(t->modelo_inventario()->index(0, 3), Qt::ForegroundRole).value<QColor>(),
        QColor("#2e7d32"));
}

TEST_F(PantallaMovimientos, UnaPresentacionApagadaDejaElSelectorVacio)
{
    auto t = pantalla();
    elegir(*t, "Refresco (Lata)");
    // Switched off directly in the store, so the page still offers the presentation until it
    // reloads.
    db().conn().exec("UPDATE variantes SET activo = 0 WHERE id = " + std::to_string(lata()));
    t->refrescar();
    EXPECT_EQ(t->eleccion_producto()->findText("Refresco (Lata)"), -1);
    // The refresh cannot restore a choice that is no longer offered. It must leave the selector
    // empty and not slide to the entry that took its place.
    EXPECT_EQ(t->eleccion_producto()->currentIndex(), -1);
    EXPECT_TRUE(t->eleccion_producto()->currentText().isEmpty());

    // Text that matches no entry is kept through a refresh so that typing is not interrupted, but
    // it still does not count as a choice.
    t->eleccion_producto()->setEditText("Refre");
    t->refrescar();
    EXPECT_EQ(t->eleccion_producto()->currentText(), "Refre") << "un texto a medias se queda";
    EXPECT_EQ(t->variante_elegida(), std::nullopt);
}

} // namespace
} // namespace velmora::pruebas

namespace velmora::pruebas {
namespace {

// A second press while the question is still open records nothing more.
TEST_F(PantallaMovimientos, UnaPulsacionRegistraUnaVez)
{
    auto t = pantalla();
    t->campo_monto()->setValue(80);
    t->campo_concepto()->setText("Propinas");
    int preguntas = 0;
    // This presenter answers in place of the recording one. While the first question is open it
    // presses the button again; if that press got through, a second question would raise the
    // counter to 2. The test for the first question keeps such a failure from nesting without end.
    const auto anterior = messagebox::poner_presentador({[&](QMessageBox&) {
                                                             if (++preguntas == 1) {
                                                                 clic(t->registrar_caja());
                                                             }
                                                             return QMessageBox::Yes;
                                                         },
                                                         {},
                                                         {}});
    clic(t->registrar_caja());
    // The lambda refers to this test's locals, so the earlier presenter returns before they go out
    // of scope.
    messagebox::poner_presentador(anterior);
    // One question and one row together show that the inner press was dropped before asking, while
    // the outer one still completed.
    EXPECT_EQ(preguntas, 1);
    EXPECT_EQ(contar("movimientos_caja"), 1);
}

} // namespace
} // namespace velmora::pruebas

namespace velmora::pruebas {
namespace {

// A closed store is said, not passed off as an empty page: the page stays open with what it showed.
TEST_F(PantallaMovimientos, UnaBaseQueNoSeLeeLoDiceYDejaLaPaginaComoEstaba)
{
    db().registrar_movimiento_caja("SALIDA", 150, "Gas", "caja1");
    auto t = pantalla();
    ASSERT_EQ(t->modelo_caja()->rowCount(), 1);
    // Counted before closing, because the selector's entries are read from the store as well and
    // have to survive the failed refresh.
    const int productos = t->eleccion_producto()->count();
    // With the store closed, every read the page attempts would fail, not just the one for cash
    // movements. A single box is still expected, so the user is not shown one error for each list.
    db().close();
    t->refrescar();
    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(cajas().cajas()[0].titulo, "Entradas y Salidas");
    EXPECT_TRUE(cajas().cajas()[0].mensaje.startsWith("No se pudo leer los movimientos de caja.\n\n"));
    EXPECT_EQ(t->modelo_caja()->rowCount(), 1);
    EXPECT_EQ(t->eleccion_producto()->count(), productos);
    // The balance keeps its last value. Falling back to zero would look like a real figure.
    EXPECT_EQ(t->saldo()->text(), "Saldo neto: $-150.00");
}

} // namespace
} // namespace velmora::pruebas
