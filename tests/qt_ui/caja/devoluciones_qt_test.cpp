// The returns dialog on real database files: finding the ticket, the caps per presentation,
// the refund shown being the refund recorded, and every refusal writing nothing.
#include "comun/nombre_de_caso.h"
#include "qt_ui/caja/devoluciones_qt.h"

#include "datos/database.h"
#include "qt_ui/caja/caja_ventas_qt.h"
#include "qt_ui/kit/dialogos_qt.h"

#include "comun/datos_test.h"
#include "pantallas_prueba.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using messagebox::PresentadorGrabado;
using pruebas::celda;

// The tests drive DialogoDevolucion with simulated keys and clicks, then check its two tables and
// what reached the database. Sales are seeded with plain SQL by venta(), each from a list of these
// lines, so a subtotal can differ from quantity times price. A test first looks up a ticket with
// buscar(), then puts rows into the return with agregar(), and then presses the register button.
// PresentadorGrabado records the message boxes, and an answer has to be queued before the click
// that raises the question. Registering also needs a written reason and an open cash shift, which
// abrir_turno() provides.
struct Linea
{
    // Empty for a service, a line that belongs to no presentation; its variant columns are then
    // left NULL in the sale.
    std::optional<std::int64_t> variante_id;
    const char* nombre;
    std::int64_t cantidad;
    double precio;
    // Stored as given and never derived from cantidad and precio, so a two-for-one can be 2 at 50
    // with a subtotal of 50.
    double subtotal;
};

// Shared fixture: one product with two presentations, 10 of each in stock, plus helpers to seed a
// sale and operate the dialog.
class Devolucion : public pruebas::DatosTest
{
  protected:
    void SetUp() override
    {
        // The base set-up comes first because everything after it works through db().
        DatosTest::SetUp();
        DatosProducto d;
        d.nombre = "Café";
        d.categoria = "Bebidas";
        d.precio_venta = 40;
        d.controla_stock = true;
        VarianteNueva chico;
        chico.presentacion = "Chico";
        chico.stock = 10;
        VarianteNueva grande;
        grande.presentacion = "Grande";
        grande.stock = 10;
        const auto p = db().agregar_producto_con_variantes_completo(d, {chico, grande});
        const auto vs = db().listar_variantes_producto(p);
        // The ids are taken by position, so this relies on the list coming back in the order the
        // presentations were given. If it did not, venta() would label the lines with the wrong
        // presentation.
        m_chico = vs.at(0).entero("id");
        m_grande = vs.at(1).entero("id");
    }
    // Inserts the sale straight into ventas and venta_detalle without going through the selling
    // code. Stock is therefore not reduced: after seeding a sale it is still 10, and the stock
    // checks in the tests count up from there.
    std::int64_t venta(const std::vector<Linea>& lineas, const char* metodo = "Efectivo",
                       std::optional<std::int64_t> id = std::nullopt)
    {
        double total = 0;
        for (const auto& l : lineas) {
            total += l.subtotal;
        }
        SQLite::Statement v(db().conn(),
                            "INSERT INTO ventas (id, fecha, total, costo_total, metodo_pago, "
                            "empleado_usuario) VALUES (?, '2026-03-01 12:00:00', ?, 0, ?, 'ana')");
        // A parameter left unbound is NULL in SQLite, which leaves the choice of ticket number to
        // the database. Only the ticket search test needs a fixed number.
        if (id) {
            v.bind(1, *id);
        }
        v.bind(2, total);
        v.bind(3, metodo);
        v.exec();
        // Must be read before the detail rows go in, since each of those inserts changes the last
        // row id.
        const auto venta_id = db().conn().getLastInsertRowid();
        for (const auto& l : lineas) {
            SQLite::Statement st(
                db().conn(),
                "INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, variante_desc, "
                "cantidad, precio_unitario, costo_unitario, subtotal) VALUES (?, ?, ?, ?, ?, ?, 0, ?)");
            st.bind(1, venta_id);
            // For a service both the variant id and its description stay unbound, hence NULL.
            if (l.variante_id) {
                st.bind(2, *l.variante_id);
                // Any id other than m_chico is labelled "Grande", so a test that adds a third
                // presentation has to extend this line.
                st.bind(4, *l.variante_id == m_chico ? "Chico" : "Grande");
            }
            st.bind(3, l.nombre);
            st.bind(5, l.cantidad);
            st.bind(6, l.precio);
            st.bind(7, l.subtotal);
            st.exec();
        }
        return venta_id;
    }
    // Opens the shift for "ana", the same employee that dialogo() reports to the dialog.
    void abrir_turno() { db().abrir_turno(std::string("ana"), 500.0); }
    // Searches by pressing Return in the ticket field, so the field's own key handling is part of
    // what is tested.
    void buscar(DialogoDevolucion& d, const QString& ticket)
    {
        d.campo_ticket()->setText(ticket);
        QTest::keyClick(d.campo_ticket(), Qt::Key_Return);
    }
    // Selects the sale row, sets the quantity and clicks add. QSpinBox::setValue clamps to the
    // box's range, so a number outside it would be changed silently and not refused with a
    // message.
    void agregar(DialogoDevolucion& d, int fila, int cantidad)
    {
        d.tabla_venta()->selectRow(fila);
        d.campo_cantidad()->setValue(cantidad);
        QTest::mouseClick(d.boton_agregar(), Qt::LeftButton);
    }
    // The dialog has no parent, which leaves the returned pointer as its only owner.
    std::unique_ptr<DialogoDevolucion> dialogo()
    {
        return std::make_unique<DialogoDevolucion>(nullptr, db(),
                                                   [] { return std::optional<std::string>("ana"); });
    }
    std::int64_t m_chico = 0;
    std::int64_t m_grande = 0;
};

// One typed ticket text with the message box it should raise, if any.
struct CasoTicket
{
    const char* texto;
    const char* titulo; // "" = found
    const char* mensaje;
};

class TicketDeDevolucion : public Devolucion, public ::testing::WithParamInterface<CasoTicket>
{
};

// Sale 123 is the only one in the database, so each text either resolves to it or must produce
// exactly one box and leave the sale table empty.
TEST_P(TicketDeDevolucion, SoloDigitosYUnNumeroQueExista)
{
    venta({{m_chico, "Café", 1, 40, 40}}, "Efectivo", 123);
    auto d = dialogo();
    PresentadorGrabado cajas;
    buscar(*d, QString::fromUtf8(GetParam().texto));
    if (*GetParam().titulo == '\0') {
        EXPECT_TRUE(cajas.cajas().empty());
        // The number is padded to six digits, and a sale stored without a customer is shown as
        // "Cliente Mostrador".
        EXPECT_EQ(d->linea_venta()->text(),
                  QString::fromUtf8("Venta #000123 · 2026-03-01 12:00:00 · $40.00 · Cliente Mostrador"));
        EXPECT_EQ(d->modelo_venta()->rowCount(), 1);
    } else {
        ASSERT_EQ(cajas.cajas().size(), 1u);
        EXPECT_EQ(cajas.cajas()[0].titulo, QString::fromUtf8(GetParam().titulo));
        EXPECT_EQ(cajas.cajas()[0].mensaje, QString::fromUtf8(GetParam().mensaje));
        EXPECT_EQ(d->modelo_venta()->rowCount(), 0);
    }
}

// Surrounding spaces, leading # signs and leading zeros are tolerated, and a text with nothing
// left after that counts as empty. Arabic-Indic digits are refused although Unicode classes them
// as digits. The twenty-digit number does not fit in 64 bits, yet it is made of digits only, so it
// must end as "not found" and not as a format error.
INSTANTIATE_TEST_SUITE_P(
    Devolucion, TicketDeDevolucion,
    ::testing::Values(CasoTicket{" #000123 ", "", ""}, CasoTicket{"##123", "", ""},
                      CasoTicket{"000123", "", ""}, CasoTicket{"123", "", ""},
                      CasoTicket{"  ", "Aviso", "Ingresa un número de ticket."},
                      CasoTicket{"#", "Aviso", "Ingresa un número de ticket."},
                      CasoTicket{"12a", "Error", "El número de ticket debe ser numérico."},
                      CasoTicket{"١٢٣", "Error", "El número de ticket debe ser numérico."},
                      CasoTicket{"-123", "Error", "El número de ticket debe ser numérico."},
                      CasoTicket{"124", "No se encontró", "No hay ninguna venta con ese número."},
                      CasoTicket{"99999999999999999999", "No se encontró",
                                 "No hay ninguna venta con ese número."}),
    pruebas::NombrePor<&CasoTicket::texto>{});

// Of 3 sold, 1 was returned earlier, so 2 remain. Adding 2 uses them up, and asking for 1 more
// must be refused without touching the row already in the return: 2 x 40 = 80.
TEST_F(Devolucion, LoYaDevueltoCuentaYNoSePasaDeLoQueQueda)
{
    const auto id = venta({{m_chico, "Café", 3, 40, 120}});
    // The earlier return is written directly through the database layer, before the dialog exists,
    // so the dialog has to read it from the file.
    db().registrar_devolucion(id, {ArticuloDevolucion{m_chico, "Café", "Chico", 1, 40}}, "frío", "ana");
    auto d = dialogo();
    buscar(*d, QString::number(id));
    EXPECT_EQ(celda(d->tabla_venta(), 0, 0), QString::fromUtf8("Café (Chico)"));
    EXPECT_EQ(celda(d->tabla_venta(), 0, 1), "3");
    EXPECT_EQ(celda(d->tabla_venta(), 0, 2), "1");
    EXPECT_EQ(celda(d->tabla_venta(), 0, 3), "2");
    // The columns checked here are sold 3, already returned 1 and still returnable 2.
    PresentadorGrabado cajas;
    agregar(*d, 0, 2);
    agregar(*d, 0, 1);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "No se puede devolver tanto");
    EXPECT_EQ(cajas.cajas()[0].mensaje,
              QString::fromUtf8("De 'Café (Chico)' quedan 2 por devolver y ya llevas 2 en esta devolución."));
    EXPECT_EQ(d->modelo_devolucion()->rowCount(), 1);
    EXPECT_EQ(celda(d->tabla_devolucion(), 0, 1), "2");
    EXPECT_EQ(d->total()->text(), "A REEMBOLSAR: $80.00");
    // Another ticket empties the return being built.
    const auto otra = venta({{m_grande, "Café", 1, 40, 40}});
    buscar(*d, QString::number(otra));
    EXPECT_EQ(d->modelo_devolucion()->rowCount(), 0);
    EXPECT_EQ(d->total()->text(), "A REEMBOLSAR: $0.00");
}

// The same presentation appears on two lines of one sale, 2 and 3 units. Both can be returned in
// full, and they merge into a single return row of 5 because they share the variant id.
TEST_F(Devolucion, DosRenglonesDeUnaPresentacionSeDevuelvenEnteros)
{
    abrir_turno();
    const auto id = venta({{m_chico, "Café", 2, 40, 80}, {m_chico, "Café", 3, 40, 120}});
    auto d = dialogo();
    buscar(*d, QString::number(id));
    PresentadorGrabado cajas;
    agregar(*d, 1, 3);
    // With 3 of the 5 units taken from the second line, the first must still offer its own 2.
    EXPECT_EQ(celda(d->tabla_venta(), 0, 3), "2");
    agregar(*d, 0, 2);
    EXPECT_TRUE(cajas.cajas().empty());
    EXPECT_EQ(celda(d->tabla_venta(), 0, 3), "0");
    EXPECT_EQ(celda(d->tabla_venta(), 1, 3), "0");
    // Both lines are now used up, so a single extra unit brings up the refusal, which is the first
    // recorded box.
    agregar(*d, 1, 1);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(d->modelo_devolucion()->rowCount(), 1);
    EXPECT_EQ(celda(d->tabla_devolucion(), 0, 1), "5");

    d->campo_motivo()->setText(" no lo pidió ");
    cajas.responder(QMessageBox::Yes);
    QTest::mouseClick(d->boton_registrar(), Qt::LeftButton);
    ASSERT_TRUE(d->registrada());
    // Box 0 was the refusal above, so the confirmation is box 1 and the success notice box 2. "1
    // producto(s)" counts rows of the return, not units: there are 5 units in one row, worth 80 +
    // 120 = 200.
    EXPECT_EQ(cajas.cajas()[1].mensaje,
              QString::fromUtf8(
                  "Se van a devolver 1 producto(s) de la venta #%1.\n\nSe reembolsan $200.00, se repone el "
                  "stock y queda registrada una SALIDA DE CAJA por ese monto.\n\n¿Continuar?")
                  .arg(id, 6, 10, QChar('0')));
    EXPECT_EQ(cajas.cajas()[2].titulo, QString::fromUtf8("Devolución registrada"));
    // 10 in stock plus the 5 returned, as seeding the sale took nothing out.
    EXPECT_EQ(valor("SELECT stock FROM variantes WHERE id = " + std::to_string(m_chico)), "15");
    // The spaces typed around the reason are trimmed before it is stored.
    EXPECT_EQ(valor("SELECT motivo FROM devoluciones"), "no lo pidió");
}

// Services have no variant id to tell them apart, so the name has to. If both were merged on the
// missing id, one price would be applied to the other: the right refund is 150 + 2 x 30 = 210.
TEST_F(Devolucion, DosServiciosVanApartePorNombreYCadaUnoASuPrecio)
{
    abrir_turno();
    const auto id = venta({{std::nullopt, "Descorche", 1, 150, 150}, {std::nullopt, "Envío", 2, 30, 60}});
    auto d = dialogo();
    buscar(*d, QString::number(id));
    agregar(*d, 0, 1);
    agregar(*d, 1, 2);
    ASSERT_EQ(d->modelo_devolucion()->rowCount(), 2);
    EXPECT_EQ(celda(d->tabla_devolucion(), 0, 2), "$150.00");
    EXPECT_EQ(celda(d->tabla_devolucion(), 1, 2), "$60.00");
    EXPECT_EQ(d->total()->text(), "A REEMBOLSAR: $210.00");
    PresentadorGrabado cajas;
    cajas.responder(QMessageBox::Yes);
    d->campo_motivo()->setText("cancelado");
    QTest::mouseClick(d->boton_registrar(), Qt::LeftButton);
    ASSERT_TRUE(d->registrada());
    EXPECT_EQ(valor("SELECT monto_total FROM devoluciones"), "210.0");
}

// Two units at 50 were charged 50 in all, so the refund must follow the line's subtotal and be 50,
// not 2 x 50 = 100. The sale was paid by card, and the return still records a cash outflow.
TEST_F(Devolucion, UnDosPorUnoReembolsaLoQueSePagoAunConTarjeta)
{
    abrir_turno();
    const auto id = venta({{m_grande, "Café", 2, 50, 50}}, "Tarjeta");
    auto d = dialogo();
    buscar(*d, QString::number(id));
    agregar(*d, 0, 2);
    EXPECT_EQ(celda(d->tabla_devolucion(), 0, 2), "$50.00");
    EXPECT_EQ(d->total()->text(), "A REEMBOLSAR: $50.00");
    PresentadorGrabado cajas;
    cajas.responder(QMessageBox::Yes);
    d->campo_motivo()->setText("equivocado");
    QTest::mouseClick(d->boton_registrar(), Qt::LeftButton);
    ASSERT_TRUE(d->registrada());
    EXPECT_TRUE(cajas.cajas()[0].mensaje.contains("Se reembolsan $50.00,"));
    EXPECT_EQ(valor("SELECT monto_total FROM devoluciones"), "50.0");
    // The amount shown, the amount of the return and the cash movement must all be the same 50.
    EXPECT_EQ(valor("SELECT tipo || ' ' || monto FROM movimientos_caja"), "SALIDA 50.0");
}

// Each of the three clicks on register gets one step further: empty return, missing reason, no
// open shift. Exactly three boxes also proves that the confirmation question was never reached.
TEST_F(Devolucion, SinTurnoOSinMotivoNoSeEscribeNada)
{
    const auto id = venta({{m_chico, "Café", 1, 40, 40}});
    auto d = dialogo();
    PresentadorGrabado cajas;
    QTest::mouseClick(d->boton_registrar(), Qt::LeftButton);
    buscar(*d, QString::number(id));
    agregar(*d, 0, 1);
    QTest::mouseClick(d->boton_registrar(), Qt::LeftButton);
    d->campo_motivo()->setText("frío");
    QTest::mouseClick(d->boton_registrar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 3u);
    EXPECT_EQ(cajas.cajas()[0].titulo, QString::fromUtf8("Devolución vacía"));
    EXPECT_EQ(cajas.cajas()[1].mensaje, QString::fromUtf8("Escribe por qué se devuelve."));
    EXPECT_EQ(cajas.cajas()[2].titulo, "Sin turno de caja abierto");
    EXPECT_EQ(cajas.cajas()[2].mensaje,
              QString::fromUtf8(
                  "No hay un turno de caja abierto. Abre un turno antes de registrar una devolución."));
    EXPECT_EQ(contar("devoluciones"), 0);
    EXPECT_FALSE(d->registrada());
    // A refusal keeps the return as built, so the cashier can open a shift and try again without
    // starting over.
    EXPECT_EQ(d->modelo_devolucion()->rowCount(), 1);
}

// The second Return arrives when the return is already registered and must do nothing.
TEST_F(Devolucion, UnDobleEnterRegistraUnaVez)
{
    abrir_turno();
    const auto id = venta({{m_chico, "Café", 2, 40, 80}});
    auto d = dialogo();
    buscar(*d, QString::number(id));
    agregar(*d, 0, 1);
    PresentadorGrabado cajas;
    cajas.responder(QMessageBox::Yes);
    // A second "yes" is queued on purpose: if the second Return did start another registration, it
    // would be accepted and show up in the counts below.
    cajas.responder(QMessageBox::Yes);
    QTest::keyClicks(d->campo_motivo(), "frio");
    QTest::keyClick(d->campo_motivo(), Qt::Key_Return);
    QTest::keyClick(d->campo_motivo(), Qt::Key_Return);
    EXPECT_TRUE(d->registrada());
    EXPECT_EQ(contar("devoluciones"), 1);
    EXPECT_EQ(contar("movimientos_caja"), 1);
}

// The dialog loaded the sale while 2 units were returnable, and its own figures are out of date by
// the time it registers. The check made on saving has to catch this.
TEST_F(Devolucion, UnaDevolucionHechaMientrasTantoLaRechazaElAlmacen)
{
    abrir_turno();
    const auto id = venta({{m_chico, "Café", 2, 40, 80}});
    auto d = dialogo();
    buscar(*d, QString::number(id));
    agregar(*d, 0, 2);
    {
        // A separate connection to the same file plays the other till and returns 1 of the 2
        // units. The block closes it before the dialog writes.
        Database otra(ruta_db());
        otra.registrar_devolucion(id, {ArticuloDevolucion{m_chico, "Café", "Chico", 1, 40}}, "otra caja",
                                  "luis");
    }
    PresentadorGrabado cajas;
    cajas.responder(QMessageBox::Yes);
    d->campo_motivo()->setText("frío");
    QTest::mouseClick(d->boton_registrar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 2u);
    // Box 0 is the confirmation, answered with yes; the refusal only comes afterwards, when
    // saving.
    EXPECT_EQ(cajas.cajas()[1].titulo, "No se pudo registrar");
    EXPECT_FALSE(d->registrada());
    // The one return on file is the other till's, and the dialog keeps its own row.
    EXPECT_EQ(contar("devoluciones"), 1);
    EXPECT_EQ(d->modelo_devolucion()->rowCount(), 1);
}

// Goes through the sales tab: its button opens the dialog, and after a return the tab has to
// repeat the search that was already typed.
TEST_F(Devolucion, LaCajaAbreElDialogoYBuscaDeNuevoTrasRegistrar)
{
    abrir_turno();
    const auto id = venta({{m_chico, "Café", 2, 40, 80}});
    TabVentas caja(db(), [] { return std::optional<std::string>("ana"); });
    caja.campo_busqueda()->setText("Caf");
    QPushButton* boton = nullptr;
    // The button is located by its visible label, so changing that text makes the assertion below
    // fail.
    for (auto* b : caja.findChildren<QPushButton*>()) {
        if (b->text() == QString::fromUtf8("↩ Devolución")) {
            boton = b;
        }
    }
    ASSERT_NE(boton, nullptr);
    PresentadorGrabado cajas;
    cajas.responder(QMessageBox::Yes);
    // The callback has to be in place before the click that opens the dialog, because it is what
    // operates the dialog while it is open.
    pruebas::cuando_se_abra<DialogoDevolucion>([&](DialogoDevolucion* d) {
        buscar(*d, QString::number(id));
        agregar(*d, 0, 2);
        d->campo_motivo()->setText("frío");
        QTest::mouseClick(d->boton_registrar(), Qt::LeftButton);
    });
    QTest::mouseClick(boton, Qt::LeftButton);
    EXPECT_EQ(contar("devoluciones"), 1);
    // The search ran again: the results show the new stock.
    bool visto = false;
    for (int i = 0; i < caja.modelo_resultados()->rowCount(); ++i) {
        const auto f = caja.modelo_resultados()->fila(i);
        // Id and stock must match in the same row: 10 plus the 2 returned gives 12.
        visto = visto || (f->entero("id") == m_chico && f->entero("stock") == 12);
    }
    EXPECT_TRUE(visto);
}

// At its narrowest the footer still keeps the amount to refund apart from "Motivo *".
TEST_F(Devolucion, ElReembolsoNoTocaElMotivo)
{
    const auto id = venta({{m_chico, "Café", 3, 40, 120}});
    AreaFingida mostrador(QRect(0, 0, 1366, 728));
    auto d = dialogo();
    d->show();
    buscar(*d, QString::number(id));
    agregar(*d, 0, 3);
    // The pending events are processed after resizing so that the layout has settled before any
    // position is read.
    d->resize(d->minimumWidth(), d->height());
    QCoreApplication::processEvents();
    QLabel* motivo = nullptr;
    for (auto* l : d->findChildren<QLabel*>()) {
        if (l->text() == "Motivo *") {
            motivo = l;
        }
    }
    ASSERT_NE(motivo, nullptr);
    // Uses the width of the drawn text, not of the label, which may be wider than what it shows.
    // Both rectangles are mapped to the dialog's coordinates so they can be compared.
    const QRect total(d->total()->mapTo(d.get(), d->total()->contentsRect().topLeft()),
                      QSize(d->total()->fontMetrics().horizontalAdvance(d->total()->text()),
                            d->total()->contentsRect().height()));
    const QRect rotulo(motivo->mapTo(d.get(), QPoint(0, 0)), motivo->size());
    // Either the reason label sits on a lower line than the amount, or at least 16 pixels separate
    // them.
    EXPECT_TRUE(rotulo.top() >= total.bottom() || rotulo.left() - total.right() >= 16)
        << d->total()->text().toStdString() << " termina en x=" << total.right()
        << ", «Motivo *» empieza en x=" << rotulo.left();
}

// Saves a picture of the dialog with a partly returned product, an untouched one and a service.
// Only the number of return rows is asserted; the look itself is not checked.
TEST_F(Devolucion, Captura)
{
    const auto id = venta({{m_chico, "Café", 3, 40, 120},
                           {m_grande, "Café", 1, 55, 55},
                           {std::nullopt, "Descorche", 1, 150, 150}});
    auto d = dialogo();
    d->show();
    buscar(*d, QString::number(id));
    agregar(*d, 0, 2);
    agregar(*d, 2, 1);
    d->campo_motivo()->setText("El cliente no lo pidió");
    pruebas::guardar_captura(*d, "devolucion.png");
    EXPECT_EQ(d->modelo_devolucion()->rowCount(), 2);
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// Builds a return of 80 + 55 = 135 and removes the first row. What is left is 55, and the 2 units
// removed become returnable again on their sale line.
TEST_F(Devolucion, QuitarSacaElRenglonElegidoSinPreguntar)
{
    const auto id = venta({{m_chico, "Café", 2, 40, 80}, {m_grande, "Café", 1, 55, 55}});
    auto d = dialogo();
    buscar(*d, QString::number(id));
    PresentadorGrabado cajas;
    QTest::mouseClick(d->boton_quitar(), Qt::LeftButton); // nothing chosen: nothing happens
    agregar(*d, 0, 2);
    agregar(*d, 1, 1);
    EXPECT_EQ(d->total()->text(), "A REEMBOLSAR: $135.00");
    // The remove button works on the selected row, so the selection has to come before the click.
    d->tabla_devolucion()->selectRow(0);
    QTest::mouseClick(d->boton_quitar(), Qt::LeftButton);
    EXPECT_TRUE(cajas.cajas().empty());
    ASSERT_EQ(d->modelo_devolucion()->rowCount(), 1);
    EXPECT_EQ(celda(d->tabla_devolucion(), 0, 0), QString::fromUtf8("Café (Grande)"));
    EXPECT_EQ(d->total()->text(), "A REEMBOLSAR: $55.00");
    EXPECT_EQ(celda(d->tabla_venta(), 0, 3), "2");
}

} // namespace
} // namespace velmora
