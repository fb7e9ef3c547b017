// Folding rows inside SQLite: every row reaches the step, a failing step stops the statement
// with its own exception, and a fold runs while another statement of the connection is open.
#include "comun/datos_test.h"
#include "datos/errores.h"
#include "datos/plegado.h"

#include <SQLiteCpp/Statement.h>

namespace velmora::pruebas {
namespace {

class Plegado : public DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        // The column has no declared type, so SQLite keeps each value as inserted: 2.5 stays a
        // real and '4' stays text.
        db().conn().exec("CREATE TABLE numeros (n)");
        db().conn().exec("INSERT INTO numeros (n) VALUES (1), (2), (NULL), (2.5), ('4'), ('x')");
    }
    plegado::Suma sumar(const std::string& sql)
    {
        plegado::Suma s;
        // The step gets the SQL arguments as an array, and a[0] is the single n passed to
        // velmora_plegar.
        plegado::plegar(db().conn(), sql, {}, [&](sqlite3_value** a) { s.sumar(a[0]); });
        return s;
    }
};

TEST_F(Plegado, SumaComoElSumDeSqlite)
{
    auto& c = db().conn();
    // The condition "0" matches no row, so the step never runs and the fold must still give the 0
    // that COALESCE gives.
    for (const char* donde :
         {"n IN (1, 2)", "n IN (1, 2, 2.5)", "n IS NULL", "n = '4' OR n = 1", "n = 'x'", "0"}) {
        const std::string desde = std::string(" FROM numeros WHERE ") + donde;
        const plegado::Suma s = sumar("SELECT velmora_plegar(n)" + desde);
        SQLite::Statement st(c, "SELECT COALESCE(SUM(n), 0)" + desde);
        ASSERT_TRUE(st.executeStep());
        // The expected value takes the type SQLite returned: 1 and 2 give the integer 3, while
        // adding 2.5 gives the real 5.5.
        EXPECT_EQ(s.valor(), Valor(st.getColumn(0).isInteger() ? Valor(st.getColumn(0).getInt64())
                                                               : Valor(st.getColumn(0).getDouble())))
            << donde;
    }
}

TEST_F(Plegado, UnPasoQueFallaLlegaComoSeLanzo)
{
    int vistos = 0;
    EXPECT_THROW(plegado::plegar(db().conn(), "SELECT velmora_plegar(n) FROM numeros", {},
                                 [&](sqlite3_value**) {
                                     // The throw comes on the second of six rows, so a count of
                                     // exactly 2 proves that no later row reached the step.
                                     if (++vistos == 2) {
                                         throw ErrorDeRegla("Basta.");
                                     }
                                 }),
                 ErrorDeRegla);
    EXPECT_EQ(vistos, 2);
    // The next fold starts clean.
    EXPECT_EQ(sumar("SELECT velmora_plegar(n) FROM numeros WHERE n IN (1, 2)").valor(),
              Valor(std::int64_t{3}));
}

TEST_F(Plegado, ConOtraConsultaAbiertaEnLaConexion)
{
    SQLite::Statement abierta(db().conn(), "SELECT n FROM numeros");
    // This statement is left in the middle of its rows while the folds run on the same connection.
    ASSERT_TRUE(abierta.executeStep());
    EXPECT_EQ(sumar("SELECT velmora_plegar(n) FROM numeros WHERE n IN (1, 2)").valor(),
              Valor(std::int64_t{3}));
    EXPECT_EQ(sumar("SELECT velmora_plegar(n) FROM numeros WHERE n = 2.5").valor(), Valor(2.5));
    // The outer read must still find its second row, so the folds have neither reset nor ended it.
    EXPECT_TRUE(abierta.executeStep());
}

} // namespace
} // namespace velmora::pruebas
