// The card-terminal seam of the checkout, worked through a fake charger and waiting dialog:
// hidden without a terminal, the approval linked to its card sale, dropped when the total
// moves, and the question before cancelling a paid checkout.
#include "qt_ui/caja_finalizar_qt.h"

#include "datos/database.h"
#include "qt_ui/dialogos_qt.h"

#include "comun/datos_test.h"
#include "imprimir_qt.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora::pruebas {
namespace {

using namespace terminal_de_cobro;

// Replaces the installed card terminal with one that answers at once, then drives the checkout
// dialog and reads the cobros_terminal rows. A charge passes through iniciar, anotar_pendiente and
// the fake wait, whose m_fin decides the outcome. The fixture swaps the terminal in before each
// test and must put the old one back afterwards, because the installed one is shared and its
// lambdas hold a pointer to the fixture.
class CobradorFalso : public CobradorTerminal
{
  public:
    CobradorFalso(Database& db, int* inicios)
        : m_db(db)
        , m_inicios(inicios)
    {
    }
    std::optional<CobroIniciado> iniciar(double monto, const std::string& descripcion) override
    {
        ++*m_inicios;
        m_descripcion = descripcion;
        // Amounts over 1000 play the charge that cannot start: an error row is kept and nothing is
        // returned, so the dialog falls back on ultimo_error(). A cart of 2000 takes this path and
        // one of 100 does not.
        if (monto > 1000) {
            m_db.registrar_cobro_terminal("error", "Falsa", monto);
            return std::nullopt;
        }
        return CobroIniciado{"ord-1", "{\"id\":\"ord-1\"}"};
    }
    std::string ultimo_error() const override { return "La terminal no contestó."; }
    // Writes the row as pendiente before the wait begins; once the wait ends, its outcome replaces
    // that state.
    std::int64_t anotar_pendiente(double monto, const CobroIniciado& cobro) override
    {
        return m_db.registrar_cobro_terminal("pendiente", "Falsa", monto, std::nullopt, cobro.identificador,
                                             std::string("T1"), cobro.respuesta);
    }
    std::pair<std::string, std::string> credencial_y_seguimiento(const CobroIniciado& cobro) override
    {
        return {"token", cobro.identificador};
    }
    std::string proveedor() const override { return "Falsa"; }

    std::string m_descripcion;

  private:
    Database& m_db;
    int* m_inicios;
};

class TerminalFalsa : public DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        Terminal t;
        t.configurada = [](Database&) { return true; };
        t.cobrador = [this](Database& db, Pantalla::EmpleadoGetter) -> std::unique_ptr<CobradorTerminal> {
            return std::make_unique<CobradorFalso>(db, &m_inicios);
        };
        // Stands in for the waiting dialog and returns m_fin at once, so a test sets m_fin before
        // charging. The tracking value must be the identifier that iniciar gave, "ord-1".
        t.esperar = [this](QWidget*, const std::string&, const std::string&, const std::string& seguimiento,
                           double monto) {
            m_esperado = monto;
            EXPECT_EQ(seguimiento, "ord-1");
            return m_fin;
        };
        // fijar hands back the terminal that was installed before, and TearDown needs it to
        // restore the shared state.
        m_anterior = fijar(std::move(t));
        m_carrito.push_back(renglon(100.0));
    }
    void TearDown() override
    {
        fijar(std::move(m_anterior));
        DatosTest::TearDown();
    }
    static RenglonCarrito renglon(double precio)
    {
        RenglonCarrito r;
        r.nombre = "Mole";
        r.precio_unitario = precio;
        return r;
    }
    std::unique_ptr<DialogoFinalizarVenta> cobro()
    {
        auto d = std::make_unique<DialogoFinalizarVenta>(
            nullptr, db(), m_carrito, [] { return std::optional<std::string>("caja"); }, std::nullopt,
            std::nullopt);
        // The dialog must be on screen because isVisible() on the button is false while its window
        // is hidden.
        d->show();
        return d;
    }

    Terminal m_anterior;
    std::vector<RenglonCarrito> m_carrito;
    // An approval by default; the failure test overwrites it between charges.
    FinDeEspera m_fin{true, "", "{\"status\":\"paid\"}"};
    double m_esperado = 0;
    int m_inicios = 0;
    messagebox::PresentadorGrabado grabado;
};

TEST_F(TerminalFalsa, SoloConTarjetaYLaAprobacionSeLigaALaVenta)
{
    auto d = cobro();
    EXPECT_FALSE(d->boton_terminal()->isVisible());
    d->combo_metodo()->setCurrentText("Tarjeta");
    ASSERT_TRUE(d->boton_terminal()->isVisible());
    d->_cobrar_en_terminal();
    EXPECT_EQ(m_esperado, 100.0);
    EXPECT_EQ(d->estado_terminal()->text(), "✓ Pago aprobado en terminal");
    EXPECT_EQ(valor("SELECT estado || '|' || respuesta_raw FROM cobros_terminal"),
              "aprobado|{\"status\":\"paid\"}");
    d->_confirmar();
    ASSERT_TRUE(d->venta_id());
    // Confirming the sale fills venta_id on the charge already approved, which is how the two are
    // linked.
    EXPECT_EQ(valor("SELECT estado || '|' || venta_id FROM cobros_terminal"),
              "aprobado|" + std::to_string(*d->venta_id()));
}

TEST_F(TerminalFalsa, ElTotalCambiadoTiraLaAprobacionYCancelarPregunta)
{
    db().agregar_cliente("Luz", "5512345678", std::nullopt, std::nullopt, 10);
    auto d = cobro();
    d->combo_metodo()->setCurrentText("Tarjeta");
    d->_cobrar_en_terminal();
    d->combo_cliente()->setEditText("Luz"); // 100 -> 90
    EXPECT_EQ(d->estado_terminal()->text(), "⚠ El total cambió: vuelve a cobrar en la terminal.");
    // Removing the customer brings the total back to 100, but the dropped approval does not return
    // with it.
    d->combo_cliente()->setEditText("");
    d->reject(); // the approval was dropped: nothing to ask
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(grabado.cajas().empty());

    auto otro = cobro();
    otro->combo_metodo()->setCurrentText("Tarjeta");
    otro->_cobrar_en_terminal();
    // Here the approval still stands, so closing asks first. No keeps the checkout open, and it is
    // also the default button.
    grabado.responder(QMessageBox::No);
    otro->reject();
    EXPECT_TRUE(otro->isVisible());
    EXPECT_EQ(grabado.cajas().back().titulo, "Cobro ya aprobado en terminal");
    EXPECT_EQ(grabado.cajas().back().por_omision, "No");
    grabado.responder(QMessageBox::Yes);
    otro->reject();
    EXPECT_FALSE(otro->isVisible());
    // Both approvals remain without a sale: the one dropped when the total moved and the one
    // abandoned after answering Yes.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM cobros_terminal WHERE estado = 'aprobado' AND venta_id IS NULL"),
              "2");
    EXPECT_EQ(contar("ventas"), 0);
}

TEST_F(TerminalFalsa, FallosEnLaLineaDeEstado)
{
    m_carrito = {renglon(2000.0)};
    auto d = cobro();
    d->combo_metodo()->setCurrentText("Tarjeta");
    d->_cobrar_en_terminal();
    EXPECT_EQ(d->estado_terminal()->text(), "✗ La terminal no contestó.");
    m_carrito = {renglon(100.0)};
    // An outcome that names its own state is stored under that name, and an empty reply is stored
    // as {}.
    m_fin = FinDeEspera{false, "cancelacion_incierta", ""};
    auto e = cobro();
    e->combo_metodo()->setCurrentText("Tarjeta");
    e->_cobrar_en_terminal();
    EXPECT_EQ(valor("SELECT estado || '|' || respuesta_raw FROM cobros_terminal ORDER BY id DESC LIMIT 1"),
              "cancelacion_incierta|{}");
    // The same dialog can charge again after a failure. With no state named, an unapproved outcome
    // is stored as rechazado.
    m_fin = FinDeEspera{false, "", "{}"};
    e->_cobrar_en_terminal();
    EXPECT_EQ(e->estado_terminal()->text(), "✗ No se completó el pago (cancelado, rechazado o expiró).");
    EXPECT_EQ(valor("SELECT estado FROM cobros_terminal ORDER BY id DESC LIMIT 1"), "rechazado");
    EXPECT_TRUE(grabado.cajas().empty()); // never a box for the terminal
}

// Uses no fixture, so it sees the terminal as it stands when none is installed: configurada is
// then an empty function. It also relies on TerminalFalsa restoring what it replaced.
TEST(TerminalSinInstalar, ElBotonNoSeVe) { EXPECT_FALSE(static_cast<bool>(actual().configurada)); }

} // namespace
} // namespace velmora::pruebas
