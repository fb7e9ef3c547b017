// The card-terminal seam of the checkout, worked through a fake charger and waiting dialog:
// hidden without a terminal, the approval linked to its card sale, dropped when the total
// moves, and the question before cancelling a paid checkout.
#include "qt_ui/caja/caja_finalizar_qt.h"

#include "datos/database.h"
#include "qt_ui/kit/dialogos_qt.h"

#include "comun/datos_test.h"
#include "imprimir_qt.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora::pruebas {
namespace {

using namespace terminal_de_cobro;

// Stands in for a provider without any network. A charge passes through inicio(), whose returned
// function does the sending, and then registrar(), which logs the result using the amount inicio()
// kept.
class CobradorFalso : public terminal_de_cobro::CobradorTerminal
{
  public:
    CobradorFalso(Database& db, int* inicios)
        : m_db(db)
        , m_inicios(inicios)
    {
    }
    // Splits the work in two: the members are set at once, and the returned function runs later on
    // a worker. It captures the amount by value and touches neither this object nor the database,
    // so it needs no lock.
    std::function<InicioCobro()> inicio(double monto, const std::string& descripcion) override
    {
        ++*m_inicios;
        m_descripcion = descripcion;
        m_monto = monto;
        return [monto] {
            InicioCobro r;
            // The amount picks the outcome: a cart of 2000 is refused by the terminal, one of 100
            // is accepted as "ord-1".
            if (monto > 1000) {
                r.resultado = InicioCobro::Resultado::rechazado;
                r.error = "La terminal no contestó.";
                return r;
            }
            r.resultado = InicioCobro::Resultado::aceptado;
            r.identificador = "ord-1";
            r.respuesta = nlohmann::ordered_json{{"id", "ord-1"}};
            return r;
        };
    }
    // Needs inicio() to have run first, since the result does not carry the amount. A refused
    // start is still logged, as "error", but returns no row id, so there is no pending charge to
    // wait for.
    std::optional<std::int64_t> registrar(const InicioCobro& r) override
    {
        if (r.resultado != InicioCobro::Resultado::aceptado) {
            m_db.registrar_cobro_terminal("error", "Falsa", m_monto);
            return std::nullopt;
        }
        return m_db.registrar_cobro_terminal("pendiente", "Falsa", m_monto, std::nullopt, r.identificador,
                                             std::string("T1"), r.respuesta.dump());
    }
    std::string ultimo_error() const override { return "La terminal no contestó."; }
    // The tracking value is the order identifier itself, which is why the fake wait in the fixture
    // expects "ord-1".
    std::pair<std::string, std::string> credencial_y_seguimiento(const std::string& identificador) override
    {
        return {"token", identificador};
    }
    std::string proveedor() const override { return "Falsa"; }
    void renovar_clave() override {}

    std::string m_descripcion;

  private:
    Database& m_db;
    int* m_inicios;
    double m_monto = 0;
};

class TerminalFalsa : public DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        Terminal t;
        t.configurada = [](Database&) { return true; };
        t.cobrador =
            [this](Database& db,
                   Pantalla::EmpleadoGetter) -> std::unique_ptr<terminal_de_cobro::CobradorTerminal> {
            return std::make_unique<CobradorFalso>(db, &m_inicios);
        };
        // Replaces the modal waiting dialog and returns at once. It reads m_fin when called, so a
        // test can change the ending between two charges of the same checkout.
        t.esperar = [this](QWidget*, const std::string&, const std::string&, const std::string& seguimiento,
                           double monto, const std::string&) {
            m_esperado = monto;
            EXPECT_EQ(seguimiento, "ord-1");
            return m_fin;
        };
        // The providers are global to the process; fijar() hands back the previous set, kept for
        // TearDown.
        m_anterior = fijar(std::move(t));
        m_carrito.push_back(renglon(100.0));
    }
    void TearDown() override
    {
        // Must happen before the fixture goes away, because the installed functions capture it.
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
        // Shown because isVisible() is false for any child of a hidden window, which would make
        // the button checks meaningless.
        d->show();
        return d;
    }

    // The start travels on a worker; the checkout answers again once it is back.
    static void cobrar(DialogoFinalizarVenta& d)
    {
        d._cobrar_en_terminal();
        // Runs the event loop until the worker's result has been handled. On a timeout the macro
        // returns from this helper alone, so the test goes on with its own checks.
        QTRY_VERIFY_WITH_TIMEOUT(!d.enviando(), 10000);
    }

    Terminal m_anterior;
    std::vector<RenglonCarrito> m_carrito;
    // The default ending is an approval: the flag, then a state name that is empty here, then the
    // raw reply stored in respuesta_raw.
    FinDeEspera m_fin{true, "", "{\"status\":\"paid\"}"};
    double m_esperado = 0;
    int m_inicios = 0;
    // Records message boxes in place of showing them, and answers with what responder() was given.
    messagebox::PresentadorGrabado grabado;
};

TEST_F(TerminalFalsa, SoloConTarjetaYLaAprobacionSeLigaALaVenta)
{
    auto d = cobro();
    EXPECT_FALSE(d->boton_terminal()->isVisible());
    d->combo_metodo()->setCurrentText("Tarjeta");
    ASSERT_TRUE(d->boton_terminal()->isVisible());
    cobrar(*d);
    // The amount the wait received is the cart's total, one line of 100.
    EXPECT_EQ(m_esperado, 100.0);
    EXPECT_EQ(d->estado_terminal()->text(), "✓ Pago aprobado en terminal");
    EXPECT_EQ(valor("SELECT estado || '|' || respuesta_raw FROM cobros_terminal"),
              "aprobado|{\"status\":\"paid\"}");
    d->_confirmar();
    ASSERT_TRUE(d->venta_id());
    // In SQL, joining text with NULL gives NULL, so this comparison also fails if the row was left
    // without a sale.
    EXPECT_EQ(valor("SELECT estado || '|' || venta_id FROM cobros_terminal"),
              "aprobado|" + std::to_string(*d->venta_id()));
}

TEST_F(TerminalFalsa, ElTotalCambiadoTiraLaAprobacionYCancelarPregunta)
{
    // The final 10 is the discount that brings the total from 100 to 90 once the client's name is
    // typed.
    db().agregar_cliente("Luz", "5512345678", std::nullopt, std::nullopt, 10);
    auto d = cobro();
    d->combo_metodo()->setCurrentText("Tarjeta");
    cobrar(*d);
    d->combo_cliente()->setEditText("Luz"); // 100 -> 90
    EXPECT_EQ(d->estado_terminal()->text(), "⚠ El total cambió: vuelve a cobrar en la terminal.");
    // The total returns to 100, but the approval does not come back: the reject below closes
    // without asking.
    d->combo_cliente()->setEditText("");
    d->reject(); // the approval was dropped: nothing to ask
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(grabado.cajas().empty());

    auto otro = cobro();
    otro->combo_metodo()->setCurrentText("Tarjeta");
    cobrar(*otro);
    // Set before reject(), because the question is asked and answered inside that call.
    grabado.responder(QMessageBox::No);
    otro->reject();
    EXPECT_TRUE(otro->isVisible());
    EXPECT_EQ(grabado.cajas().back().titulo, "Cobro ya aprobado en terminal");
    EXPECT_EQ(grabado.cajas().back().por_omision, "No");
    grabado.responder(QMessageBox::Yes);
    otro->reject();
    EXPECT_FALSE(otro->isVisible());
    // One row from the dropped approval and one from the checkout abandoned with Yes. Both stay
    // approved with no sale, so the log still shows money taken at the terminal.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM cobros_terminal WHERE estado = 'aprobado' AND venta_id IS NULL"),
              "2");
    EXPECT_EQ(contar("ventas"), 0);
}

TEST_F(TerminalFalsa, FallosEnLaLineaDeEstado)
{
    // Above the fake's limit of 1000, so the start itself fails and the wait is not reached.
    m_carrito = {renglon(2000.0)};
    auto d = cobro();
    d->combo_metodo()->setCurrentText("Tarjeta");
    cobrar(*d);
    EXPECT_EQ(d->estado_terminal()->text(), "✗ La terminal no contestó.");
    m_carrito = {renglon(100.0)};
    // Here the start is accepted and the wait ends badly. Its state name goes into the row as it
    // is, and the empty raw reply is stored as "{}".
    m_fin = FinDeEspera{false, "cancelacion_incierta", ""};
    auto e = cobro();
    e->combo_metodo()->setCurrentText("Tarjeta");
    cobrar(*e);
    EXPECT_EQ(valor("SELECT estado || '|' || respuesta_raw FROM cobros_terminal ORDER BY id DESC LIMIT 1"),
              "cancelacion_incierta|{}");
    // Same checkout, second charge: a failed ending with an empty state name is stored as
    // "rechazado". The query takes the highest id because earlier charges left rows too.
    m_fin = FinDeEspera{false, "", "{}"};
    cobrar(*e);
    EXPECT_EQ(e->estado_terminal()->text(), "✗ No se completó el pago (cancelado, rechazado o expiró).");
    EXPECT_EQ(valor("SELECT estado FROM cobros_terminal ORDER BY id DESC LIMIT 1"), "rechazado");
    EXPECT_TRUE(grabado.cajas().empty()); // never a box for the terminal
}

class SinTerminal : public DatosTest
{
};
TEST_F(SinTerminal, SinConfiguracionElBotonNoSeVe)
{
    // This fixture installs no fakes, so the check confirms that the providers in place are usable
    // before asking them about an empty configuration.
    ASSERT_TRUE(static_cast<bool>(actual().configurada)); // the real providers
    EXPECT_FALSE(actual().configurada(db()));
    RenglonCarrito r;
    r.nombre = "Mole";
    r.precio_unitario = 100;
    DialogoFinalizarVenta d(nullptr, db(), {r}, {}, std::nullopt, std::nullopt);
    d.show();
    d.combo_metodo()->setCurrentText("Tarjeta");
    EXPECT_FALSE(d.boton_terminal()->isVisible());
}

} // namespace
} // namespace velmora::pruebas
