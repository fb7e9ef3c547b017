/*
 * Exercises the audit log through the store: the content of a row, its undoing along with the
 * caller's transaction, the date and text filters, the order and cap of the list, and the pruning
 * of old rows. The fixture moves the test clock before it writes, so the tests know every stamp
 * they compare, and reduces the listed rows to their detail text to check which came back and in
 * what order. The clock is shared state that stays where the last write left it, so the pruning
 * tests set it again before asking for a cut-off.
 */
#include "comun/datos_test.h"
#include "comun/nombre_de_caso.h"

#include "datos/auditoria.h"

using namespace velmora;
using velmora::pruebas::DatosTest;

namespace {

class Auditoria : public DatosTest
{
  protected:
    // The stamp is taken from the test clock during the write, so the clock has to be moved first;
    // the other way round the row would carry the previous moment.
    void escribir_en(const QDateTime& cuando, const std::string& usuario, const std::string& accion,
                     const std::string& detalle)
    {
        reloj().poner(cuando);
        db().registrar_auditoria(usuario, accion, std::string("sistema"), std::nullopt, detalle);
    }
    std::vector<std::string> detalles(const Filas& filas)
    {
        std::vector<std::string> v;
        for (const auto& f : filas) {
            v.push_back(f.texto("detalle"));
        }
        return v;
    }
};

QDateTime dia(int d, int h = 12) { return QDateTime(QDate(2026, 3, d), QTime(h, 0)); }

} // namespace

TEST_F(Auditoria, ElRenglonGuardaLoQueSePasa)
{
    db().registrar_auditoria(std::nullopt, accion::EDITAR_PRODUCTO, std::string("producto"), 7,
                             "Se cambió el precio.");
    const auto filas = db().listar_auditoria();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].texto("fecha"), "2026-03-14 13:30:00");
    EXPECT_TRUE(filas[0].es_nulo("empleado_usuario"));
    EXPECT_EQ(filas[0].texto("accion"), "EDITAR_PRODUCTO");
    EXPECT_EQ(filas[0].texto("entidad"), "producto");
    EXPECT_EQ(filas[0].entero("entidad_id"), 7);
    EXPECT_EQ(filas[0].texto("detalle"), "Se cambió el precio.");
}

// The row is written on the caller's connection, inside its open transaction. The exception leaves
// before any commit, so the rollback takes both the config row and the audit row.
TEST_F(Auditoria, ConElCambioSeDeshaceConElCambio)
{
    EXPECT_THROW(db().en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        c.exec("INSERT INTO config (clave, valor) VALUES ('k', 'v')");
        db()._registrar_auditoria(c, std::string("ana"), accion::EDITAR_PERMISOS, std::string("empleado"), 1,
                                  "x");
        throw ErrorDeRegla("No.");
    }),
                 ErrorDeRegla);
    EXPECT_EQ(db().contar_auditoria(), 0);
    EXPECT_EQ(contar("config"), 0);
}

// The bounds are days while the stamps carry a time. Compared as plain text, "2026-03-11 23:00:00"
// would sort after "2026-03-11" and the row "d11" would be lost from its own day.
TEST_F(Auditoria, FiltrosDeFechaIncluyenAmbosDias)
{
    escribir_en(dia(10, 0), "ana", "A", "d10");
    escribir_en(dia(11, 23), "ana", "A", "d11");
    escribir_en(dia(12, 9), "ana", "A", "d12");
    FiltroAuditoria f;
    f.fecha_inicio = "2026-03-11";
    f.fecha_fin = "2026-03-11";
    EXPECT_EQ(detalles(db().listar_auditoria(f)), std::vector<std::string>{"d11"});
    FiltroAuditoria hasta;
    hasta.fecha_fin = "2026-03-11";
    EXPECT_EQ(detalles(db().listar_auditoria(hasta)), (std::vector<std::string>{"d11", "d10"}));
    FiltroAuditoria malo;
    // A bound that is not a date gives an empty list; it neither throws nor is ignored.
    malo.fecha_inicio = "ayer";
    EXPECT_TRUE(db().listar_auditoria(malo).empty());
}

// Both stamps are equal, so the date alone cannot order them; the row inserted later has to come
// first.
TEST_F(Auditoria, LaMismaFechaPoneElUltimoPrimero)
{
    escribir_en(dia(10), "ana", "A", "primero");
    escribir_en(dia(10), "ana", "A", "segundo");
    EXPECT_EQ(detalles(db().listar_auditoria()), (std::vector<std::string>{"segundo", "primero"}));
}

// All 501 rows share one stamp and the default cap is 500, so "500" leads, "1" closes the list and
// "0" falls out. One transaction avoids a commit per row.
TEST_F(Auditoria, ElLimiteDejaLosMasNuevos)
{
    db().en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        for (int i = 0; i < 501; ++i) {
            db()._registrar_auditoria(c, std::string("ana"), "A", std::nullopt, std::nullopt,
                                      std::to_string(i));
        }
        tx.commit();
    });
    const auto filas = db().listar_auditoria();
    ASSERT_EQ(filas.size(), 500u);
    EXPECT_EQ(filas.front().texto("detalle"), "500");
    EXPECT_EQ(filas.back().texto("detalle"), "1");
}

struct CasoTexto
{
    const char* texto;
    const char* encontrados;
};
// Without this, Google Test would print the raw bytes of the struct, which are only two pointers.
void PrintTo(const CasoTexto& c, std::ostream* os) { *os << '"' << c.texto << '"'; }
class TextoAuditoria : public Auditoria, public ::testing::WithParamInterface<CasoTexto>
{
};

// The details are joined newest first. "venta" matches the action VENTA_X of day 2 and the detail
// of day 1, but not "Vénta", since accents count.
TEST_P(TextoAuditoria, BuscaEnUsuarioAccionYDetalle)
{
    escribir_en(dia(1), "cajero1", "REGISTRAR", "Venta de mostrador");
    escribir_en(dia(2), "ana", "VENTA_X", "otra cosa");
    escribir_en(dia(3), "ana", "A", "Vénta con acento");
    escribir_en(dia(4), "ana", "A", "100% pagado");
    std::string juntos;
    for (const auto& f : db().listar_auditoria({std::nullopt, std::nullopt, std::string(GetParam().texto)})) {
        juntos += (juntos.empty() ? "" : ",") + f.texto("detalle");
    }
    EXPECT_EQ(juntos, GetParam().encontrados);
}

// "0_%" occurs literally in none of the rows; it finds "100% pagado" because _ and % act as LIKE
// wildcards. A text of only spaces is trimmed away and filters nothing.
INSTANTIATE_TEST_SUITE_P(
    Busquedas, TextoAuditoria,
    ::testing::Values(CasoTexto{"venta", "otra cosa,Venta de mostrador"},
                      CasoTexto{"  VENTA  ", "otra cosa,Venta de mostrador"},
                      CasoTexto{"vénta", "Vénta con acento"}, CasoTexto{"CAJERO", "Venta de mostrador"},
                      CasoTexto{"0_%", "100% pagado"},
                      CasoTexto{"   ", "100% pagado,Vénta con acento,otra cosa,Venta de mostrador"}),
    pruebas::NombrePorImpresion{});

// The row is ten days old against a limit of thirty. The count stays at 1, so a pruning that
// removes nothing leaves no audit row either.
TEST_F(Auditoria, PodarSinNadaViejoNoEscribe)
{
    escribir_en(dia(4), "ana", "A", "reciente");
    reloj().poner(dia(14));
    EXPECT_EQ(db().eliminar_auditoria_antigua(30, std::string("admin")), 0);
    EXPECT_EQ(db().contar_auditoria(), 1);
}

TEST_F(Auditoria, PodarDejaSoloSuPropioRenglon)
{
    escribir_en(dia(1), "ana", "A", "viejo 1");
    escribir_en(dia(2), "ana", "A", "viejo 2");
    reloj().poner(dia(3, 12)); // the cut-off lands exactly on "viejo 2"'s stamp: it stays
    EXPECT_EQ(db().eliminar_auditoria_antigua(1, std::string("admin")), 1);
    reloj().poner(dia(10));
    // The cut-off is now day 9, so "viejo 2" and the row left by the first pruning both go, which
    // makes 2. The row for this pruning carries the present stamp and is the one that remains.
    EXPECT_EQ(db().eliminar_auditoria_antigua(1, std::string("admin")), 2);
    const auto filas = db().listar_auditoria();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].texto("accion"), "ELIMINAR_AUDITORIA_ANTIGUA");
    EXPECT_EQ(filas[0].texto("entidad"), "sistema");
    EXPECT_TRUE(filas[0].es_nulo("entidad_id"));
    EXPECT_EQ(filas[0].texto("empleado_usuario"), "admin");
    EXPECT_EQ(filas[0].texto("detalle"),
              "Se eliminaron 2 registro(s) de auditoría con más de 1 días de antigüedad.");
}
