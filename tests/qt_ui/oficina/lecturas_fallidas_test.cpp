// A list the store cannot read is said, under the screen's title and in the error log; the
// screen keeps what it showed rather than an empty list that looks like "nothing here".
#include "plataforma/registro_errores.h"
#include "qt_ui/caja/promociones_qt.h"
#include "qt_ui/oficina/movimientos_qt.h"
#include "qt_ui/oficina/personas_qt.h"

#include "oficina_prueba.h"

#include <QLabel>

#include <functional>
#include <memory>
#include <mutex>

namespace velmora::pruebas {
namespace {

// Breaks the store under a screen by dropping a table, then checks that the failed read is
// reported in a message box and in the error log. The fixture swaps the log's destination for one
// that appends to a shared, locked list, and puts the earlier one back at the end. Each test
// writes a row while the tables are whole, drops the table its screen reads, and then makes the
// screen read it. The two pages are loaded before the drop, so they must also keep their rows and
// footer text.
struct Anotados
{
    std::mutex candado;
    std::vector<std::string> lugares;
};

class LecturaFallida : public PantallaOficina
{
  protected:
    void SetUp() override
    {
        PantallaOficina::SetUp();
        auto anotados = m_anotados;
        // The lambda holds its own shared_ptr to the list, so the list lives as long as this
        // destination does. The call hands back the destination it replaces, which TearDown needs.
        m_anterior = registro_errores::fijar_destino(
            [anotados](const std::string&, const std::string& mensaje, const std::string& donde) {
                std::lock_guard<std::mutex> g(anotados->candado);
                anotados->lugares.push_back(donde + " | " + mensaje);
            });
    }
    void TearDown() override
    {
        registro_errores::fijar_destino(m_anterior);
        PantallaOficina::TearDown();
    }
    // The table is gone from under the running program, as a damaged file would have it.
    void quitar_tabla(const std::string& tabla)
    {
        // With foreign keys on, SQLite deletes a table's rows before dropping it, and rows
        // elsewhere that refer to them could make the drop fail.
        db().conn().exec("PRAGMA foreign_keys = OFF");
        db().conn().exec("DROP TABLE " + tabla);
        db().conn().exec("PRAGMA foreign_keys = ON");
    }
    std::vector<std::string> anotados()
    {
        // The copy is made under the lock, so the caller can go through it while another thread
        // logs.
        std::lock_guard<std::mutex> g(m_anotados->candado);
        return m_anotados->lugares;
    }

    std::shared_ptr<Anotados> m_anotados = std::make_shared<Anotados>();
    registro_errores::Destino m_anterior;
};

TEST_F(LecturaFallida, PromocionesLoDiceYConservaLaLista)
{
    NuevaPromocionDia p;
    p.porcentaje = 10;
    p.dias_semana = {5};
    db().agregar_promocion_dia(p, "gerente");
    TabPromociones t(
        db(), [] { return std::optional<std::string>("gerente"); }, false, true, [] {});
    ASSERT_EQ(t.modelo()->rowCount(), 1);
    const QString pie = t.pie()->text();

    quitar_tabla("promociones");
    t.refrescar();

    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(cajas().cajas()[0].tipo, "error");
    EXPECT_EQ(cajas().cajas()[0].titulo, "Promociones");
    EXPECT_TRUE(cajas().cajas()[0].mensaje.startsWith("No se pudo leer las promociones.\n\n"))
        << cajas().cajas()[0].mensaje.toStdString();
    EXPECT_TRUE(cajas().cajas()[0].mensaje.contains("promociones")) << "the store's message follows";
    EXPECT_EQ(t.modelo()->rowCount(), 1) << "no empty list passed off as none";
    EXPECT_EQ(t.pie()->text(), pie);
    ASSERT_EQ(anotados().size(), 1u);
    // rfind from position 0 can match at the start or nowhere, so a result of 0 means the entry
    // begins with this text.
    EXPECT_EQ(anotados()[0].rfind("Promociones: leer las promociones | ", 0), 0u) << anotados()[0];
}

TEST_F(LecturaFallida, MovimientosLoDiceYConservaSusListas)
{
    db().registrar_movimiento_caja("ENTRADA", 100, "Fondo", "caja1");
    TabMovimientos t(
        db(), [] { return std::optional<std::string>("caja1"); }, false, [] {});
    ASSERT_EQ(t.modelo_caja()->rowCount(), 1);
    EXPECT_EQ(t.saldo()->text(), "Saldo neto: $100.00");

    quitar_tabla("movimientos_caja");
    t.refrescar();

    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(cajas().cajas()[0].titulo, "Entradas y Salidas");
    EXPECT_TRUE(cajas().cajas()[0].mensaje.startsWith("No se pudo leer los movimientos de caja.\n\n"))
        << cajas().cajas()[0].mensaje.toStdString();
    EXPECT_EQ(t.modelo_caja()->rowCount(), 1);
    EXPECT_EQ(t.saldo()->text(), "Saldo neto: $100.00");
    EXPECT_EQ(anotados().size(), 1u);
}

TEST_F(LecturaFallida, ElHistorialDeUnClienteLoDiceEnVezDeMostrarCeroCompras)
{
    const auto id = db().agregar_cliente("Ana López", "5512345678", "", "");
    quitar_tabla("ventas");
    // Nothing is shown or clicked, so the box must come from the constructor's own read. The
    // customer can still be fetched after the drop because it is the sales table that is gone.
    DialogoHistorialCompras d(nullptr, db(), *db().obtener_cliente(id));
    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(cajas().cajas()[0].titulo, "Historial de compras — Ana López");
    EXPECT_TRUE(cajas().cajas()[0].mensaje.startsWith("No se pudo leer el historial de compras.\n\n"));
    EXPECT_EQ(anotados().size(), 1u);
}

} // namespace
} // namespace velmora::pruebas
