// Cash movements, shifts and the cash cut.
#include "comun/nombre_de_caso.h"
#include "datos/dinero_prueba.h"

namespace velmora::pruebas {
namespace {

class Caja : public DatosTest
{
};

TEST_F(Caja, MovimientoNormalizaTipoYConceptoVacio)
{
    // The type is trimmed and put in capitals before it is stored, and a missing concept becomes
    // an empty text. The column is tested for null separately, so that null cannot pass for empty.
    const auto id = db().registrar_movimiento_caja(" salida ", 50.0, std::nullopt, std::string("ana"));
    const auto filas = db().listar_movimientos_caja();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].entero("id"), id);
    EXPECT_EQ(filas[0].texto("tipo"), "SALIDA");
    EXPECT_FALSE(filas[0].es_nulo("concepto"));
    EXPECT_EQ(filas[0].texto("concepto"), "");
    EXPECT_EQ(filas[0].texto("fecha"), "2026-03-14 13:30:00");
}

struct CasoMovimiento
{
    const char* tipo;
    std::optional<double> monto;
    const char* frase;
};

// A missing amount prints as -999, a value that no case uses, so it cannot be mistaken for a real
// one.
void PrintTo(const CasoMovimiento& c, std::ostream* os)
{
    *os << c.tipo << " " << (c.monto ? *c.monto : -999.0);
}

class MovimientoRechazado : public DatosTest, public ::testing::WithParamInterface<CasoMovimiento>
{
};

TEST_P(MovimientoRechazado, NoEscribeNada)
{
    const auto& caso = GetParam();
    try {
        db().registrar_movimiento_caja(caso.tipo, caso.monto, std::string("x"), std::string("ana"));
        FAIL() << "aceptó";
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), caso.frase);
    }
    // Checked after the refusal: the rules have to be applied before the insert, or a rejected
    // movement would still count in the balance.
    EXPECT_EQ(contar("movimientos_caja"), 0);
}

// Zero, a negative and a missing amount share one phrase. The lower-case "entrada" gets as far as
// the amount check, so the type was accepted in that form.
INSTANTIATE_TEST_SUITE_P(Caja, MovimientoRechazado,
                         ::testing::Values(CasoMovimiento{"RETIRO", 10.0, "Tipo de movimiento inválido."},
                                           CasoMovimiento{"ENTRADA", 0.0, "El monto debe ser mayor a cero."},
                                           CasoMovimiento{"ENTRADA", -5.0, "El monto debe ser mayor a cero."},
                                           CasoMovimiento{"entrada", std::nullopt,
                                                          "El monto debe ser mayor a cero."}),
                         pruebas::NombrePorImpresion{});

// The second movement falls on the last second of the 15th and the third on the first second of
// the 16th. The whole balance is 100 - 30 - 7 = 63, while the range up to the 15th takes the 30
// and leaves out the 7.
TEST_F(Caja, SaldoYFiltroDeFechasIncluyeAmbosExtremos)
{
    db().registrar_movimiento_caja("ENTRADA", 100.0, std::string("fondo"), std::string("ana"));
    reloj().poner(QDateTime(QDate(2026, 3, 15), QTime(23, 59, 59)));
    db().registrar_movimiento_caja("SALIDA", 30.0, std::string("gas"), std::string("ana"));
    reloj().poner(QDateTime(QDate(2026, 3, 16), QTime(0, 0, 0)));
    db().registrar_movimiento_caja("SALIDA", 7.0, std::string("hielo"), std::string("ana"));

    const auto todo = db().saldo_movimientos_caja();
    EXPECT_DOUBLE_EQ(todo.saldo, 63.0);
    const auto rango = db().saldo_movimientos_caja(std::string("2026-03-14"), std::string("2026-03-15"));
    EXPECT_DOUBLE_EQ(rango.entradas, 100.0);
    EXPECT_DOUBLE_EQ(rango.salidas, 30.0);
    // A range with no rows must give zeros; SUM over no rows is null in SQL, so it cannot be
    // passed on as it comes.
    const auto vacio = db().saldo_movimientos_caja(std::string("2027-01-01"), std::string("2027-01-02"));
    EXPECT_DOUBLE_EQ(vacio.entradas, 0.0);
    EXPECT_DOUBLE_EQ(vacio.saldo, 0.0);
    const auto lista = db().listar_movimientos_caja();
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(lista[0].texto("concepto"), "hielo");
    // The sum of the listed rows, for a screen whose own balance read failed, is the same.
    const auto de_filas = saldo_de_movimientos(lista);
    EXPECT_DOUBLE_EQ(de_filas.entradas, todo.entradas);
    EXPECT_DOUBLE_EQ(de_filas.salidas, todo.salidas);
    EXPECT_DOUBLE_EQ(de_filas.saldo, todo.saldo);
}

// A blank user and an absent one are refused alike, and an opening amount of 0 is valid. One shift
// can be open at a time for the whole till, so "beto" is refused while the shift of "ana" is open.
TEST_F(Caja, AperturaRechazos)
{
    EXPECT_EQ(frase_de([&] { db().abrir_turno(std::string("  "), 100.0); }),
              "Se requiere un empleado con sesión iniciada para abrir un turno.");
    EXPECT_EQ(frase_de([&] { db().abrir_turno(std::nullopt, 100.0); }),
              "Se requiere un empleado con sesión iniciada para abrir un turno.");
    EXPECT_EQ(frase_de([&] { db().abrir_turno(std::string("ana"), -1.0); }),
              "El monto de apertura no puede ser negativo.");
    EXPECT_EQ(contar("turnos_caja"), 0);
    const auto id = db().abrir_turno(std::string("ana"), 0.0);
    EXPECT_EQ(frase_de([&] { db().abrir_turno(std::string("beto"), 10.0); }),
              "Ya hay un turno de caja abierto.");
    const auto abierto = db().turno_abierto();
    ASSERT_TRUE(abierto);
    EXPECT_EQ(abierto->entero("id"), id);
    EXPECT_EQ(contar("turnos_caja"), 1);
}

// The worked case: opening 500, cash 1,200 with 150 of tips, card 800, in 100, out 50.
class Corte : public DatosTest
{
  protected:
    // Returns the id of the open shift. The clock does not move, so the opening, the sales and the
    // cut all fall on 13:30:00, which lets the tests check that both ends of the window count.
    std::int64_t preparar()
    {
        const auto turno = db().abrir_turno(std::string("ana"), 500.0);
        venta_directa(db(), 700.0, "Efectivo", 100.0);
        venta_directa(db(), 500.0, "Efectivo", 50.0);
        venta_directa(db(), 800.0, "Tarjeta", 80.0);
        venta_directa(db(), 300.0, "Transferencia");
        // Before the shift opened: outside the window.
        venta_directa(db(), 999.0, "Efectivo", 0.0, "2026-03-14 13:29:59");
        db().registrar_movimiento_caja("ENTRADA", 100.0, std::string("cambio"), std::string("ana"));
        db().registrar_movimiento_caja("SALIDA", 50.0, std::string("gas"), std::string("ana"));
        return turno;
    }
};

// Expected in the drawer: 500 + 1,200 + 100 - 50 = 1,750. The 150 of tips is reported apart, and
// the card and transfer sales never reach the drawer.
TEST_F(Corte, EsperadoSinPropinasNiTarjeta)
{
    const auto turno = preparar();
    const auto corte = db().calcular_corte_caja(turno);
    EXPECT_DOUBLE_EQ(corte.ventas_efectivo, 1200.0);
    EXPECT_DOUBLE_EQ(corte.propinas_efectivo, 150.0);
    EXPECT_DOUBLE_EQ(corte.entradas_caja, 100.0);
    EXPECT_DOUBLE_EQ(corte.salidas_caja, 50.0);
    EXPECT_DOUBLE_EQ(corte.monto_esperado, 1750.0);
    EXPECT_EQ(corte.empleado_usuario, "ana");
    EXPECT_EQ(corte.fecha_hasta, "2026-03-14 13:30:00");
}

// 700 + 500 + 800 + 300 = 2,300: unlike the expected cash, this total takes every payment method
// and still leaves tips out.
TEST_F(Corte, TotalVendidoDeTodosLosMetodosConAmbosExtremos)
{
    const auto corte = db().calcular_corte_caja(preparar());
    // Opened, sold and cut in the same second: both ends count; the sale a second before does not.
    EXPECT_DOUBLE_EQ(db().total_vendido_entre(corte.fecha_apertura, corte.fecha_hasta), 2300.0);
    // A window whose two ends are the same second still finds the sale made in it.
    EXPECT_DOUBLE_EQ(db().total_vendido_entre("2026-03-14 13:29:59", "2026-03-14 13:29:59"), 999.0);
    EXPECT_DOUBLE_EQ(db().total_vendido_entre("2027-01-01 00:00:00", "2027-12-31 23:59:59"), 0.0);
}

// A difference of zero writes no audit row. The notes are stored trimmed, and a closed shift
// cannot be closed again, which would overwrite its counted amount.
TEST_F(Corte, CuadradoNoAudita)
{
    const auto turno = preparar();
    const auto corte = db().cerrar_turno(turno, 1750.0, std::string("  todo bien "));
    EXPECT_DOUBLE_EQ(*corte.diferencia, 0.0);
    EXPECT_EQ(contar("auditoria"), 0);
    EXPECT_EQ(valor("SELECT notas_cierre FROM turnos_caja"), "todo bien");
    EXPECT_EQ(valor("SELECT fecha_cierre FROM turnos_caja"), "2026-03-14 13:30:00");
    EXPECT_FALSE(db().turno_abierto());
    try {
        db().cerrar_turno(turno, 1750.0);
        FAIL();
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), "Ese turno ya está cerrado.");
    }
}

// 1,749.996 - 1,750 = -0.004, less than half a cent. The difference is returned unrounded, but it
// is neither audited nor counted as a shortage, so floating-point residue cannot accuse anyone.
TEST_F(Corte, CuatroMilesimasNoEsFaltante)
{
    const auto turno = preparar();
    const auto corte = db().cerrar_turno(turno, 1749.996);
    EXPECT_NEAR(*corte.diferencia, -0.004, 1e-9);
    EXPECT_EQ(contar("auditoria"), 0);
    EXPECT_EQ(db().resumen_faltantes_caja().faltantes_num, 0);
}

// One cent is the smallest shortage that counts. The call does not say who closes, so the audit
// row names the employee who opened the shift.
TEST_F(Corte, FaltanteAuditadoConElQueAbrio)
{
    const auto turno = preparar();
    db().cerrar_turno(turno, 1749.99);
    EXPECT_EQ(valor("SELECT accion FROM auditoria"), "FALTANTE_CAJA");
    EXPECT_EQ(valor("SELECT empleado_usuario FROM auditoria"), "ana");
    EXPECT_EQ(valor("SELECT entidad || ':' || entidad_id FROM auditoria"),
              "turnos_caja:" + std::to_string(turno));
    EXPECT_EQ(valor("SELECT detalle FROM auditoria"),
              "Faltante de $0.01 al cerrar el turno (esperado $1,750.00, contado $1,749.99)");
    const auto r = db().resumen_faltantes_caja();
    EXPECT_EQ(r.faltantes_num, 1);
    EXPECT_NEAR(r.faltantes_monto, 0.01, 1e-9);
}

// Neither a negative count nor an unknown id may touch the shift that is open: it stays open and
// nothing is audited. The cut of an unknown shift is refused as well.
TEST_F(Corte, CierreRechazadoNoEscribe)
{
    const auto turno = preparar();
    try {
        db().cerrar_turno(turno, -1.0);
        FAIL();
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), "El monto contado no puede ser negativo.");
    }
    try {
        db().cerrar_turno(turno + 99, 10.0);
        FAIL();
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), "Ese turno no existe.");
    }
    EXPECT_THROW(db().calcular_corte_caja(turno + 99), ErrorDeRegla);
    EXPECT_TRUE(db().turno_abierto());
    EXPECT_EQ(contar("auditoria"), 0);
}

// The sale has the same stamp as the moment of the cut; with an exclusive upper end it would be
// missing from this shift's cash.
TEST_F(Caja, VentaEnElMismoSegundoDelCorteEntra)
{
    const auto turno = db().abrir_turno(std::string("ana"), 0.0);
    reloj().avanzar_segundos(60);
    venta_directa(db(), 40.0, "Efectivo", 0.0, reloj::ahora_texto());
    EXPECT_DOUBLE_EQ(db().calcular_corte_caja(turno).ventas_efectivo, 40.0);
}

// The shift opens on 31 March and closes an hour into 1 April, 90 counted against 100 expected.
// The shortage belongs to the day of closing, so April finds it and March does not.
TEST_F(Caja, FaltanteCuentaElDiaDelCierre)
{
    reloj().poner(QDateTime(QDate(2026, 3, 31), QTime(20, 0)));
    const auto turno = db().abrir_turno(std::string("ana"), 100.0);
    reloj().poner(QDateTime(QDate(2026, 4, 1), QTime(1, 0)));
    db().cerrar_turno(turno, 90.0);
    EXPECT_EQ(db().resumen_faltantes_caja(std::string("2026-04-01"), std::string("2026-04-01")).faltantes_num,
              1);
    EXPECT_EQ(db().resumen_faltantes_caja(std::string("2026-03-31"), std::string("2026-03-31")).faltantes_num,
              0);
    const auto lista = db().listar_faltantes_caja(std::string("2026-04-01"));
    ASSERT_EQ(lista.size(), 1u);
    // A listed row keeps the sign, counted minus expected, so a shortage is negative there, while
    // the summary gives its amount as a positive figure.
    EXPECT_DOUBLE_EQ(lista[0].real("diferencia"), -10.0);
    // An overage is never netted against a shortage.
    const auto otro = db().abrir_turno(std::string("ana"), 0.0);
    // 500 over an expected 0. Netted, it would wipe out the 10 missing from the earlier shift; the
    // summary must still say 10.
    db().cerrar_turno(otro, 500.0);
    EXPECT_DOUBLE_EQ(db().resumen_faltantes_caja().faltantes_monto, 10.0);
    EXPECT_EQ(db().listar_turnos_caja().size(), 2u);
    // The argument caps how many shifts are listed.
    EXPECT_EQ(db().listar_turnos_caja(1).size(), 1u);
}

TEST(MontoConComas, Formato)
{
    EXPECT_EQ(monto_con_comas(1750), "1,750.00");
    EXPECT_EQ(monto_con_comas(1234567.891), "1,234,567.89");
    EXPECT_EQ(monto_con_comas(0.01), "0.01");
    // The rounding has to come before the grouping: 999.999 gains a digit when rounded and needs
    // the comma. In the next case the minus sign must not be counted as a digit.
    EXPECT_EQ(monto_con_comas(999.999), "1,000.00");
    EXPECT_EQ(monto_con_comas(-12.5), "-12.50");
}

} // namespace
} // namespace velmora::pruebas
