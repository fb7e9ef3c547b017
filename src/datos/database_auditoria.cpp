// The audit log: rows are added, listed, counted and pruned, never edited.
#include "datos/auditoria.h"
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/reloj.h"
#include "datos/sql.h"
#include "datos/transaccion.h"

namespace velmora {

// Works on the connection it is given and opens no transaction, so the audit row is committed or
// lost together with the change it describes. Callers run it inside their own Transaccion and
// before its commit.
void Database::_registrar_auditoria(SQLite::Database& cur, const std::optional<std::string>& empleado_usuario,
                                    std::string_view accion, const std::optional<std::string>& entidad,
                                    std::optional<std::int64_t> entidad_id, std::string_view detalle)
{
    Sentencia st(cur, "INSERT INTO auditoria (fecha, empleado_usuario, accion, entidad, entidad_id, detalle) "
                      "VALUES (?, ?, ?, ?, ?, ?)");
    // The time is taken here rather than passed in. It is stored as text, the form in which the
    // pruning below compares it.
    st->bind(1, reloj::ahora_texto());
    vincular(*st, 2, empleado_usuario);
    st->bind(3, std::string(accion));
    vincular(*st, 4, entidad);
    vincular(*st, 5, entidad_id);
    st->bind(6, std::string(detalle));
    st->exec();
}

// For events with no other database change to join: the single row gets its own transaction. Code
// that already holds a transaction calls _registrar_auditoria directly.
void Database::registrar_auditoria(const std::optional<std::string>& empleado_usuario,
                                   std::string_view accion, const std::optional<std::string>& entidad,
                                   std::optional<std::int64_t> entidad_id, std::string_view detalle)
{
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        _registrar_auditoria(c, empleado_usuario, accion, entidad, entidad_id, detalle);
        tx.commit();
    });
}

// Builds the query from the filters that are present and collects their values in the same order
// as their placeholders. A new filter must add both together, before the LIMIT.
Filas Database::listar_auditoria(const FiltroAuditoria& filtro)
{
    return en_conexion([&](SQLite::Database& c) {
        // The always true condition lets each optional filter start with AND, whichever comes
        // first.
        std::string sql = "SELECT id, fecha, empleado_usuario, accion, entidad, entidad_id, detalle "
                          "FROM auditoria WHERE 1 = 1";
        std::vector<std::string> valores;
        if (filtro.fecha_inicio) {
            // date() drops the time on both sides, so both end days count whole: a row of
            // 2024-05-31 18:40 passes a fecha_fin of 2024-05-31.
            sql += " AND date(fecha) >= date(?)";
            valores.push_back(*filtro.fecha_inicio);
        }
        if (filtro.fecha_fin) {
            sql += " AND date(fecha) <= date(?)";
            valores.push_back(*filtro.fecha_fin);
        }
        // Text that is blank after trimming counts as no filter.
        const std::string texto = filtro.texto ? recortar(*filtro.texto) : std::string();
        if (!texto.empty()) {
            sql += " AND (empleado_usuario LIKE '%' || ? || '%' OR accion LIKE '%' || ? || '%'"
                   " OR detalle LIKE '%' || ? || '%')";
            // The condition has three placeholders, so the text goes in three times.
            valores.insert(valores.end(), {texto, texto, texto});
        }
        // The id settles the order of rows written at the same moment.
        sql += " ORDER BY fecha DESC, id DESC LIMIT ?";
        SQLite::Statement st(c, sql);
        int i = 1;
        for (const auto& v : valores) {
            st.bind(i++, v);
        }
        // After the loop i is one past the last text. With both dates and a search text, five
        // values fill 1 to 5 and the limit goes to 6.
        st.bind(i, filtro.limite);
        return leer_filas(st);
    });
}

// COUNT gives one row even for an empty table, so the step needs no test.
std::int64_t Database::contar_auditoria()
{
    return en_conexion([](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT COUNT(*) FROM auditoria");
        st.executeStep();
        return static_cast<std::int64_t>(st.getColumn(0).getInt64());
    });
}

std::int64_t Database::eliminar_auditoria_antigua(int dias,
                                                  const std::optional<std::string>& empleado_usuario)
{
    return en_conexion([&](SQLite::Database& c) -> std::int64_t {
        // Computed once, so the count and the deletion use the same cutoff. The comparison is
        // strict: a row dated exactly at the cutoff stays.
        const std::string corte = reloj::texto_de(reloj::ahora().addDays(-dias));
        std::int64_t cantidad = 0;
        {
            SQLite::Statement st(c, "SELECT COUNT(*) FROM auditoria WHERE fecha < ?");
            st.bind(1, corte);
            st.executeStep();
            cantidad = st.getColumn(0).getInt64();
        }
        // With nothing to prune, no audit row is written either.
        if (cantidad == 0) {
            return 0;
        }
        Transaccion tx(c);
        SQLite::Statement del(c, "DELETE FROM auditoria WHERE fecha < ?");
        del.bind(1, corte);
        del.exec();
        // Written after the deletion, so the purge cannot remove its own record, and before the
        // commit, so both are stored together.
        _registrar_auditoria(
            c, empleado_usuario, accion::ELIMINAR_AUDITORIA_ANTIGUA, std::string("sistema"), std::nullopt,
            "Se eliminaron " + std::to_string(cantidad) + " registro(s) de auditoría con más de " +
                std::to_string(dias) + " días de antigüedad.");
        tx.commit();
        return cantidad;
    });
}

} // namespace velmora
