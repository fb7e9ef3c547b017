// The cash drawer: manual movements, the one open shift and the cash cut.
#include "datos/auditoria.h"
#include "datos/caja_sql.h"
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/reloj.h"
#include "datos/sql.h"

namespace velmora {

namespace {

// Runs a query that yields a single sum, with the texts filling its placeholders in order.
double suma(SQLite::Database& c, const char* sql, const std::vector<std::string>& valores)
{
    SQLite::Statement st(c, sql);
    caja_sql::vincular_textos(st, valores);
    st.executeStep();
    // SUM over no rows is null, not zero. A period without movements must count as 0.0 in the cut.
    return st.getColumn(0).isNull() ? 0.0 : st.getColumn(0).getDouble();
}

// Empty when no shift has that id; the callers turn that into a rule error. It reads on the
// caller's connection, so cerrar_turno sees the shift inside its own transaction.
std::optional<Fila> leer_turno(SQLite::Database& c, std::int64_t turno_id)
{
    SQLite::Statement st(c, "SELECT * FROM turnos_caja WHERE id = ?");
    st.bind(1, turno_id);
    return leer_fila(st);
}

// Computes the cut from the opening time to now and writes nothing. calcular_corte_caja uses it as
// a preview and cerrar_turno as the figures to store. monto_contado and diferencia are left for
// the closing to fill.
CorteCaja corte_de(SQLite::Database& c, const Fila& turno)
{
    CorteCaja corte;
    corte.turno_id = turno.entero("id");
    corte.empleado_usuario = turno.texto("empleado_usuario");
    corte.fecha_apertura = turno.texto("fecha_apertura");
    // The upper end is fixed once and kept in the result. All the sums share it, and cerrar_turno
    // stores it as the closing time, so the stored cut covers exactly the stored period.
    corte.fecha_hasta = reloj::ahora_texto();
    corte.monto_apertura = turno.real("monto_apertura");
    // Both ends are inclusive in the queries below. Rows are matched by time alone, not by a shift
    // id.
    const std::vector<std::string> ventana{corte.fecha_apertura, corte.fecha_hasta};
    {
        // Only cash sales reach the drawer, so the other payment methods are left out. COALESCE
        // turns the null sums of an empty period into zeros.
        SQLite::Statement st(c, "SELECT COALESCE(SUM(total), 0), COALESCE(SUM(propina), 0) FROM ventas "
                                "WHERE metodo_pago = 'Efectivo' AND fecha >= ? AND fecha <= ?");
        caja_sql::vincular_textos(st, ventana);
        st.executeStep();
        corte.ventas_efectivo = st.getColumn(0).getDouble();
        corte.propinas_efectivo = st.getColumn(1).getDouble();
    }
    corte.entradas_caja = suma(c,
                               "SELECT SUM(monto) FROM movimientos_caja WHERE tipo = 'ENTRADA' "
                               "AND fecha >= ? AND fecha <= ?",
                               ventana);
    corte.salidas_caja = suma(c,
                              "SELECT SUM(monto) FROM movimientos_caja WHERE tipo = 'SALIDA' "
                              "AND fecha >= ? AND fecha <= ?",
                              ventana);
    // For example, 500 at opening, 1200 in cash sales, 100 in and 300 out give 1500 expected. Tips
    // are reported in propinas_efectivo but are not a term of this sum.
    corte.monto_esperado =
        corte.monto_apertura + corte.ventas_efectivo + corte.entradas_caja - corte.salidas_caja;
    return corte;
}

} // namespace

// Validates and inserts one movement on the caller's connection, without a transaction of its own,
// and returns the new id. The rules live here so that each caller that inserts through it gets the
// same checks.
std::int64_t Database::_insertar_movimiento_caja(SQLite::Database& cur, std::string_view tipo,
                                                 std::optional<double> monto,
                                                 const std::optional<std::string>& concepto,
                                                 const std::optional<std::string>& empleado_usuario)
{
    // The store's upper() folds only A to Z, like the rule.
    std::string clase = recortar(tipo);
    for (auto& ch : clase) {
        if (ch >= 'a' && ch <= 'z') {
            ch = static_cast<char>(ch - 'a' + 'A');
        }
    }
    // Compared after trimming and folding, so " entrada " is accepted and stored as ENTRADA. The
    // sums match these two words exactly, and a row with another type would be missed by both.
    if (clase != "ENTRADA" && clase != "SALIDA") {
        throw ErrorDeRegla("Tipo de movimiento inválido.");
    }
    // Written as a negated comparison so that a NaN is refused too, as it fails every comparison.
    // The amount is always positive; the direction comes from the type alone.
    if (!monto || !(*monto > 0)) {
        throw ErrorDeRegla("El monto debe ser mayor a cero.");
    }
    exigir_monto_en_limite(*monto);
    SQLite::Statement st(cur, "INSERT INTO movimientos_caja (fecha, tipo, monto, concepto, empleado_usuario) "
                              "VALUES (?, ?, ?, ?, ?)");
    st.bind(1, reloj::ahora_texto());
    st.bind(2, clase);
    st.bind(3, *monto);
    // A missing concept is stored as an empty text, not as null.
    st.bind(4, concepto ? recortar(*concepto) : std::string());
    vincular(st, 5, empleado_usuario);
    st.exec();
    // Read straight after the insert on the same connection, before another insert could replace
    // the value.
    return cur.getLastInsertRowid();
}

// The public form: it adds the connection and the transaction around _insertar_movimiento_caja. A
// broken rule throws before the commit.
std::int64_t Database::registrar_movimiento_caja(std::string_view tipo, std::optional<double> monto,
                                                 const std::optional<std::string>& concepto,
                                                 const std::optional<std::string>& empleado_usuario)
{
    return en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        const auto id = _insertar_movimiento_caja(c, tipo, monto, concepto, empleado_usuario);
        tx.commit();
        return id;
    });
}

// Newest first, with the id deciding between equal times. Either date may be absent.
Filas Database::listar_movimientos_caja(const std::optional<std::string>& fecha_inicio,
                                        const std::optional<std::string>& fecha_fin)
{
    return en_conexion([&](SQLite::Database& c) {
        auto q = caja_sql::consulta_con_fechas(c, "SELECT * FROM movimientos_caja WHERE 1 = 1", "fecha",
                                               fecha_inicio, fecha_fin, " ORDER BY fecha DESC, id DESC");
        return leer_filas(q.st);
    });
}

// Adds up both directions in one pass over the period. This is the net of the manual movements
// alone: sales and the opening amount are not in it.
SaldoMovimientosCaja Database::saldo_movimientos_caja(const std::optional<std::string>& fecha_inicio,
                                                      const std::optional<std::string>& fecha_fin)
{
    return en_conexion([&](SQLite::Database& c) {
        // Each CASE has no ELSE, so rows of the other type give null, which SUM skips. COALESCE
        // covers the case where no row matches at all.
        auto q = caja_sql::consulta_con_fechas(
            c,
            "SELECT COALESCE(SUM(CASE WHEN tipo = 'ENTRADA' THEN monto END), 0), "
            "COALESCE(SUM(CASE WHEN tipo = 'SALIDA' THEN monto END), 0) "
            "FROM movimientos_caja WHERE 1 = 1",
            "fecha", fecha_inicio, fecha_fin);
        auto& st = q.st;
        st.executeStep();
        SaldoMovimientosCaja saldo;
        saldo.entradas = st.getColumn(0).getDouble();
        saldo.salidas = st.getColumn(1).getDouble();
        saldo.saldo = saldo.entradas - saldo.salidas;
        return saldo;
    });
}

// A shift is open while fecha_cierre is null; there is no separate state column in this test.
// Empty means that the drawer is closed.
std::optional<Fila> Database::turno_abierto()
{
    return en_conexion([](SQLite::Database& c) {
        SQLite::Statement st(c,
                             "SELECT * FROM turnos_caja WHERE fecha_cierre IS NULL ORDER BY id DESC LIMIT 1");
        return leer_fila(st);
    });
}

// Checks the input before touching the database, then tests for an open shift and inserts the new
// one in the same transaction. Returns the id of the new shift.
std::int64_t Database::abrir_turno(const std::optional<std::string>& empleado_usuario,
                                   std::optional<double> monto_apertura)
{
    const std::string usuario = empleado_usuario ? recortar(*empleado_usuario) : std::string();
    if (usuario.empty()) {
        throw ErrorDeRegla("Se requiere un empleado con sesión iniciada para abrir un turno.");
    }
    // Zero is allowed, as a drawer may start empty. A missing amount and a NaN are refused.
    if (!monto_apertura || !(*monto_apertura >= 0)) {
        throw ErrorDeRegla("El monto de apertura no puede ser negativo.");
    }
    exigir_monto_en_limite(*monto_apertura);
    return en_conexion([&](SQLite::Database& c) {
        // The write lock first: two openings can never both find the drawer closed.
        Transaccion tx(c);
        {
            // The inner block ends this read statement before the insert is prepared.
            SQLite::Statement hay(c, "SELECT 1 FROM turnos_caja WHERE fecha_cierre IS NULL LIMIT 1");
            if (hay.executeStep()) {
                throw ErrorDeRegla("Ya hay un turno de caja abierto.");
            }
        }
        SQLite::Statement st(c, "INSERT INTO turnos_caja (empleado_usuario, fecha_apertura, monto_apertura) "
                                "VALUES (?, ?, ?)");
        st.bind(1, usuario);
        // This time becomes the start of the window that corte_de sums over, so movements dated
        // earlier stay out of the shift.
        st.bind(2, reloj::ahora_texto());
        st.bind(3, *monto_apertura);
        st.exec();
        const std::int64_t id = c.getLastInsertRowid();
        tx.commit();
        return id;
    });
}

// A look at the cut so far that changes nothing. On an open shift two calls may differ, since the
// window runs up to the moment of each call.
CorteCaja Database::calcular_corte_caja(std::int64_t turno_id)
{
    return en_conexion([&](SQLite::Database& c) {
        const auto turno = leer_turno(c, turno_id);
        if (!turno) {
            throw ErrorDeRegla("Ese turno no existe.");
        }
        return corte_de(c, *turno);
    });
}

// Sums sales of all payment methods, unlike the cut, which takes only cash. Both ends are
// inclusive and compared as stored text, so the bounds need the same format as fecha.
double Database::total_vendido_entre(const std::string& desde, const std::string& hasta)
{
    return en_conexion([&](SQLite::Database& c) {
        return suma(c, "SELECT SUM(total) FROM ventas WHERE fecha >= ? AND fecha <= ?", {desde, hasta});
    });
}

// Reads the shift, computes the cut, stores it and records a shortage, all in one transaction. The
// returned cut holds the same figures as the stored row.
CorteCaja Database::cerrar_turno(std::int64_t turno_id, std::optional<double> monto_contado,
                                 const std::optional<std::string>& notas_cierre)
{
    if (!monto_contado || !(*monto_contado >= 0)) {
        throw ErrorDeRegla("El monto contado no puede ser negativo.");
    }
    exigir_monto_en_limite(*monto_contado);
    return en_conexion([&](SQLite::Database& c) {
        // The cut and the closing see the same sales: none can slip in between.
        Transaccion tx(c);
        const auto turno = leer_turno(c, turno_id);
        if (!turno) {
            throw ErrorDeRegla("Ese turno no existe.");
        }
        // A closed shift keeps its first cut; a second closing would overwrite it with a later
        // window.
        if (!turno->es_nulo("fecha_cierre")) {
            throw ErrorDeRegla("Ese turno ya está cerrado.");
        }
        CorteCaja corte = corte_de(c, *turno);
        corte.monto_contado = *monto_contado;
        // Negative means money is missing: 1450 counted against 1500 expected gives -50. A surplus
        // is positive.
        corte.diferencia = *monto_contado - corte.monto_esperado;
        SQLite::Statement st(
            c, "UPDATE turnos_caja SET fecha_cierre = ?, monto_esperado = ?, monto_contado = ?, "
               "diferencia = ?, notas_cierre = ? WHERE id = ? AND fecha_cierre IS NULL");
        // The end of the summed window, not a fresh reading of the clock. A later time here would
        // claim sales that the sums did not include.
        st.bind(1, corte.fecha_hasta);
        st.bind(2, corte.monto_esperado);
        st.bind(3, *corte.monto_contado);
        st.bind(4, *corte.diferencia);
        st.bind(5, notas_cierre ? recortar(*notas_cierre) : std::string());
        st.bind(6, turno_id);
        st.exec();
        // Only a shortage beyond the tolerance is audited; a surplus or a smaller gap is just
        // stored in the shift. The entry names the employee who opened the shift, and the sign is
        // turned so that the text shows a positive amount.
        if (*corte.diferencia < -TOLERANCIA_DESCUADRE_CAJA) {
            _registrar_auditoria(
                c, corte.empleado_usuario, accion::FALTANTE_CAJA, std::string("turnos_caja"), turno_id,
                "Faltante de $" + monto_con_comas(-*corte.diferencia) + " al cerrar el turno (esperado $" +
                    monto_con_comas(corte.monto_esperado) + ", contado $" +
                    monto_con_comas(*corte.monto_contado) + ")");
        }
        tx.commit();
        return corte;
    });
}

// Counts and adds the shortages of closed shifts, by closing date. The threshold is the one
// cerrar_turno uses for its audit entry, so small differences are ignored in both places.
ResumenFaltantes Database::resumen_faltantes_caja(const std::optional<std::string>& fecha_inicio,
                                                  const std::optional<std::string>& fecha_fin)
{
    return en_conexion([&](SQLite::Database& c) {
        // The query's own placeholder takes position 1, so the dates are numbered from 2.
        // Differences of -50 and -20, if both pass the threshold, add up to 70 over two shifts.
        auto q =
            caja_sql::consulta_con_fechas(c,
                                          "SELECT COALESCE(SUM(-diferencia), 0), COUNT(*) FROM turnos_caja "
                                          "WHERE fecha_cierre IS NOT NULL AND diferencia < ?",
                                          "fecha_cierre", fecha_inicio, fecha_fin, {}, 2);
        auto& st = q.st;
        st.bind(1, -TOLERANCIA_DESCUADRE_CAJA);
        st.executeStep();
        ResumenFaltantes r;
        r.faltantes_monto = st.getColumn(0).getDouble();
        r.faltantes_num = st.getColumn(1).getInt64();
        return r;
    });
}

// The rows behind resumen_faltantes_caja. The two conditions must stay equal, or the list would
// not match the totals.
Filas Database::listar_faltantes_caja(const std::optional<std::string>& fecha_inicio,
                                      const std::optional<std::string>& fecha_fin)
{
    return en_conexion([&](SQLite::Database& c) {
        auto q = caja_sql::consulta_con_fechas(c,
                                               "SELECT * FROM turnos_caja WHERE fecha_cierre IS NOT NULL "
                                               "AND diferencia < ?",
                                               "fecha_cierre", fecha_inicio, fecha_fin,
                                               " ORDER BY fecha_cierre DESC", 2);
        // Fills the position left free by starting the dates at 2.
        q.st.bind(1, -TOLERANCIA_DESCUADRE_CAJA);
        return leer_filas(q.st);
    });
}

// Open and closed shifts together, latest opening first.
Filas Database::listar_turnos_caja(int limite)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT * FROM turnos_caja ORDER BY fecha_apertura DESC LIMIT ?");
        st.bind(1, limite);
        return leer_filas(st);
    });
}

} // namespace velmora
