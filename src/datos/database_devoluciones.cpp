// Returns of goods, the card-terminal charge log and the invoice log.
#include "datos/caja_sql.h"
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/reloj.h"
#include "datos/sql.h"

#include <cstdio>

namespace velmora {

namespace {

// The value must outlive the statement's execution.
void vincular_sin_copia(SQLite::Statement& st, int i, const std::optional<std::string>& v)
{
    // An empty optional is stored as SQL NULL, not as an empty string.
    if (v) {
        // SQLite keeps a pointer into the caller's string instead of taking a copy, so a
        // temporary, or a string changed before exec, would be read after it is gone.
        st.bindNoCopy(i, *v);
    } else {
        // Binding an index with no value sets that parameter to NULL.
        st.bind(i);
    }
}

using Devueltas = std::map<std::optional<std::int64_t>, std::int64_t>;

// Adds up the units already returned over all earlier returns of one sale. Lines without a variant
// fall together under the nullopt key, because GROUP BY treats NULLs as equal. A variant with no
// returns is absent from the map, so a lookup that finds nothing means zero.
Devueltas devueltas_de(SQLite::Database& c, std::int64_t venta_id)
{
    SQLite::Statement st(c, "SELECT dd.variante_id, SUM(dd.cantidad) FROM devolucion_detalle dd "
                            "JOIN devoluciones d ON d.id = dd.devolucion_id WHERE d.venta_id = ? "
                            "GROUP BY dd.variante_id");
    st.bind(1, venta_id);
    Devueltas r;
    while (st.executeStep()) {
        std::optional<std::int64_t> clave;
        // SQLite reads a NULL column as 0 through the integer accessor, so without this test the
        // lines without a variant would be filed under variant 0.
        if (!st.getColumn(0).isNull()) {
            clave = st.getColumn(0).getInt64();
        }
        r[clave] = st.getColumn(1).getInt64();
    }
    return r;
}

// Selects just the four columns that vendido_por_variante reads; a field added there must be added
// to this query too.
Database::VendidoPorVariante vendido_de(SQLite::Database& c, std::int64_t venta_id)
{
    SQLite::Statement st(c, "SELECT variante_id, nombre_producto, cantidad, subtotal FROM venta_detalle "
                            "WHERE venta_id = ?");
    st.bind(1, venta_id);
    return Database::vendido_por_variante(leer_filas(st));
}

// The newest attempts of a log table (a name from this file, never from input).
Filas bitacora(SQLite::Database& c, const char* tabla, const std::optional<std::string>& fecha_inicio,
               const std::optional<std::string>& fecha_fin, int limite)
{
    // The constant condition gives the date filters a WHERE to attach to. The limit's placeholder
    // comes after them, so its index depends on which dates were given and is taken from the query
    // object.
    auto q = caja_sql::consulta_con_fechas(c, std::string("SELECT * FROM ") + tabla + " WHERE 1 = 1", "fecha",
                                           fecha_inicio, fecha_fin, " ORDER BY id DESC LIMIT ?");
    q.st.bind(q.siguiente, limite);
    return leer_filas(q.st);
}

// Pads with zeros to at least six digits: 42 becomes 000042, while 1234567 stays whole because the
// width is a minimum.
std::string seis_digitos(std::int64_t n)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%06lld", static_cast<long long>(n));
    return buf;
}

} // namespace

// Merges the sale's lines by variant, adding quantities and keeping the highest price paid per
// unit. For a line of 2 with subtotal 100 and another of 1 with subtotal 80, the entry holds 3
// units and a ceiling of 80, the larger of 50 and 80.
Database::VendidoPorVariante Database::vendido_por_variante(const Filas& lineas)
{
    VendidoPorVariante r;
    for (const auto& l : lineas) {
        const auto clave = l.entero_opt("variante_id");
        const std::int64_t cantidad = l.entero("cantidad");
        auto& v = r[clave];
        v.cantidad += cantidad;
        // A line with quantity zero has no unit price, and dividing by it would spoil the maximum.
        // Such lines still count in the quantity above.
        if (cantidad > 0) {
            const double por_unidad = l.real("subtotal") / static_cast<double>(cantidad);
            v.pagado_por_unidad = std::max(v.pagado_por_unidad, por_unidad);
            // All lines without a variant share one entry, so the price is also kept by product
            // name; reembolso_por_unidad needs it to tell those products apart.
            auto& por_nombre = v.pagado_por_nombre[l.texto("nombre_producto")];
            por_nombre = std::max(por_nombre, por_unidad);
        }
    }
    return r;
}

// Returns the asked price, limited by what was paid and never below zero. With 50 paid per unit,
// an asked price of 100 gives 50 and an asked price of 40 gives 40. A variant that is not in the
// sale gives 0.
double Database::reembolso_por_unidad(const VendidoPorVariante& vendido,
                                      const std::optional<std::int64_t>& variante_id,
                                      const std::string& nombre_producto, double precio_unitario)
{
    const auto it = vendido.find(variante_id);
    if (it == vendido.end()) {
        return 0.0;
    }
    // A unit is never refunded above what was paid for it (a 2x1 or a discount paid less).
    double tope = it->second.pagado_por_unidad;
    // Without a variant the entry mixes different products, so the ceiling comes from the name. If
    // one product was paid at 30 and another at 60, the shared ceiling is 60 but the first is
    // still limited to 30. A name that was not sold keeps the shared ceiling.
    if (!variante_id) {
        if (const auto n = it->second.pagado_por_nombre.find(nombre_producto);
            n != it->second.pagado_por_nombre.end()) {
            tope = n->second;
        }
    }
    // The outer maximum turns a negative asked price into 0, so that one item cannot lower the
    // refund of the others.
    return std::max(0.0, std::min(precio_unitario, tope));
}

// Sums quantity times limited price: 2 units at 50 and 1 at 30 give 130. It does not look at
// quantities or at earlier returns; registrar_devolucion checks those before calling it.
double Database::reembolso_de_articulos(const VendidoPorVariante& vendido,
                                        const std::vector<ArticuloDevolucion>& articulos)
{
    double reembolso = 0.0;
    for (const auto& a : articulos) {
        reembolso += static_cast<double>(a.cantidad) *
                     reembolso_por_unidad(vendido, a.variante_id, a.nombre_producto, a.precio_unitario);
    }
    return reembolso;
}

// Uses the same count that registrar_devolucion subtracts from the units sold. The answer holds
// only for the moment of the call, and the count is taken again when the return is recorded.
std::map<std::optional<std::int64_t>, std::int64_t> Database::cantidades_devueltas(std::int64_t venta_id)
{
    return en_conexion([&](SQLite::Database& c) { return devueltas_de(c, venta_id); });
}

// Checks the sale, the reason and each quantity before the first INSERT, then writes the return,
// its lines, the stock and the cash movement in one transaction. Returns the id of the new return.
// A broken rule is reported by throwing ErrorDeRegla.
std::int64_t Database::registrar_devolucion(std::int64_t venta_id,
                                            const std::vector<ArticuloDevolucion>& articulos,
                                            const std::optional<std::string>& motivo,
                                            const std::optional<std::string>& empleado_usuario)
{
    return en_conexion([&](SQLite::Database& c) {
        // Read and write as one step: two returns of one sale must not both see the same remainder.
        Transaccion tx(c);
        {
            // The block ends the statement's life here, so no read stays open while the
            // transaction goes on to write.
            SQLite::Statement st(c, "SELECT 1 FROM ventas WHERE id = ?");
            st.bind(1, venta_id);
            if (!st.executeStep()) {
                throw ErrorDeRegla("La venta no existe.");
            }
        }
        if (articulos.empty()) {
            throw ErrorDeRegla("Selecciona al menos un producto para devolver.");
        }
        // A missing reason and a blank one are refused alike, and it is the trimmed text that gets
        // stored.
        const std::string motivo_limpio = motivo ? recortar(*motivo) : std::string();
        if (motivo_limpio.empty()) {
            throw ErrorDeRegla("El motivo de la devolución es obligatorio.");
        }
        // Both counts are read inside the transaction, so the remainder worked out from them still
        // holds when the lines are written.
        const auto vendido = vendido_de(c, venta_id);
        const auto devueltas = devueltas_de(c, venta_id);
        // Items of one presentation are added up before the limit, so splitting a quantity
        // over several items cannot return more than was sold.
        std::map<std::optional<std::int64_t>, std::int64_t> pedidas;
        // Runs parallel to articulos: precios[i] is the refund per unit of articulos[i]. The
        // insert loop relies on that, so an item must not be skipped without a throw.
        std::vector<double> precios;
        for (const auto& a : articulos) {
            if (a.cantidad <= 0) {
                throw ErrorDeRegla("La cantidad a devolver debe ser mayor a cero.");
            }
            // A variant that the sale does not contain counts as 0 sold, which leaves nothing
            // available and makes the quantity check below refuse it.
            const auto it_v = vendido.find(a.variante_id);
            const std::int64_t sold = it_v == vendido.end() ? 0 : it_v->second.cantidad;
            const auto it_d = devueltas.find(a.variante_id);
            const std::int64_t ya = it_d == devueltas.end() ? 0 : it_d->second;
            const std::int64_t disponible = sold - ya;
            // The running total is compared, not the single item. With 3 sold and 1 returned, 2
            // are available; items of 1 and then 2 give totals of 1, which passes, and 3, which
            // throws.
            auto& pedido = pedidas[a.variante_id];
            pedido += a.cantidad;
            if (pedido > disponible) {
                throw ErrorDeRegla("No puedes devolver " + std::to_string(pedido) + " de '" +
                                   a.nombre_producto +
                                   "'. Disponible para devolución: " + std::to_string(disponible));
            }
            // The limited price is kept, not the one the caller asked for, so the stored lines
            // show what was really refunded.
            precios.push_back(
                reembolso_por_unidad(vendido, a.variante_id, a.nombre_producto, a.precio_unitario));
        }
        // Uses the same price rule as the lines, so the return's total agrees with the sum of
        // their subtotals.
        const double reembolso = reembolso_de_articulos(vendido, articulos);
        // Items that were paid at zero can accompany others but cannot make up a return by
        // themselves. The negated comparison would also refuse a NaN.
        if (!(reembolso > 0)) {
            throw ErrorDeRegla("El monto a reembolsar debe ser mayor a cero.");
        }

        const std::string ahora = reloj::ahora_texto();
        std::int64_t devolucion_id = 0;
        {
            SQLite::Statement st(
                c, "INSERT INTO devoluciones (venta_id, fecha, motivo, monto_total, empleado_usuario) "
                   "VALUES (?, ?, ?, ?, ?)");
            st.bind(1, venta_id);
            st.bind(2, ahora);
            st.bind(3, motivo_limpio);
            st.bind(4, reembolso);
            vincular(st, 5, empleado_usuario);
            st.exec();
            // Must be read before the detail lines are inserted, since each of those inserts
            // replaces the connection's last row id.
            devolucion_id = c.getLastInsertRowid();
        }
        // Prepared once and reused for each item. A statement has to be reset before it is bound
        // again, and bindings survive a reset, so every parameter is set on each turn.
        SQLite::Statement linea(
            c, "INSERT INTO devolucion_detalle (devolucion_id, variante_id, nombre_producto, "
               "variante_desc, cantidad, precio_unitario, subtotal) VALUES (?, ?, ?, ?, ?, ?, ?)");
        // Stock comes back whether or not the product counts it.
        SQLite::Statement stock(c, "UPDATE variantes SET stock = stock + ? WHERE id = ?");
        for (std::size_t i = 0; i < articulos.size(); ++i) {
            const auto& a = articulos[i];
            linea.bind(1, devolucion_id);
            vincular(linea, 2, a.variante_id);
            linea.bind(3, a.nombre_producto);
            vincular(linea, 4, a.variante_desc);
            linea.bind(5, a.cantidad);
            linea.bind(6, precios[i]);
            linea.bind(7, static_cast<double>(a.cantidad) * precios[i]);
            linea.exec();
            linea.reset();
            // A line without a variant has no row in variantes to give stock back to.
            if (a.variante_id) {
                stock.bind(1, a.cantidad);
                stock.bind(2, *a.variante_id);
                stock.exec();
                stock.reset();
            }
        }
        // The refund always leaves the drawer in cash, whatever the sale was paid with.
        _insertar_movimiento_caja(c, "SALIDA", reembolso, "Devolución venta #" + seis_digitos(venta_id),
                                  empleado_usuario);
        // The cash movement was written through the same connection, so this commit covers it
        // together with the return, its lines and the stock.
        tx.commit();
        return devolucion_id;
    });
}

// ---- card-terminal charges ----

std::int64_t Database::registrar_cobro_terminal(std::string_view estado, std::string_view proveedor,
                                                double monto, std::optional<std::int64_t> venta_id,
                                                const std::optional<std::string>& order_id,
                                                const std::optional<std::string>& terminal_id,
                                                const std::optional<std::string>& respuesta_raw,
                                                const std::optional<std::string>& error,
                                                const std::optional<std::string>& empleado_usuario)
{
    // The returned id is the handle that actualizar_cobro_terminal needs to change the state of
    // this charge later. The sale may still be unknown here; that update can fill it in.
    return en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        SQLite::Statement st(c, "INSERT INTO cobros_terminal (venta_id, fecha, estado, proveedor, order_id, "
                                "terminal_id, monto, respuesta_raw, error, empleado_usuario) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        vincular(st, 1, venta_id);
        st.bind(2, reloj::ahora_texto());
        // The view is turned into a string because a view need not end in a null character. This
        // bind copies the text, so the temporary may go at once.
        st.bind(3, std::string(estado));
        st.bind(4, std::string(proveedor));
        vincular(st, 5, order_id);
        vincular(st, 6, terminal_id);
        st.bind(7, monto);
        vincular(st, 8, respuesta_raw);
        vincular(st, 9, error);
        vincular(st, 10, empleado_usuario);
        st.exec();
        const std::int64_t id = c.getLastInsertRowid();
        tx.commit();
        return id;
    });
}

// An empty optional leaves its column as it was, so this method can replace a value but cannot set
// one back to NULL. The state is always written. An id that matches no row changes nothing and
// raises no error.
void Database::actualizar_cobro_terminal(std::int64_t cobro_id, std::string_view estado,
                                         std::optional<std::int64_t> venta_id,
                                         const std::optional<std::string>& respuesta_raw,
                                         const std::optional<std::string>& error)
{
    en_conexion([&](SQLite::Database& c) {
        // Column names from this fixed list only; every value is bound.
        std::string sql = "UPDATE cobros_terminal SET estado = ?";
        if (venta_id) {
            sql += ", venta_id = ?";
        }
        if (respuesta_raw) {
            sql += ", respuesta_raw = ?";
        }
        if (error) {
            sql += ", error = ?";
        }
        sql += " WHERE id = ?";
        Transaccion tx(c);
        SQLite::Statement st(c, sql);
        // Parameters are numbered by their place in the text, so these conditions must keep the
        // order of the ones that built it. With only error given, estado is 1, error is 2 and the
        // id is 3.
        int i = 1;
        st.bind(i++, std::string(estado));
        if (venta_id) {
            st.bind(i++, *venta_id);
        }
        if (respuesta_raw) {
            st.bind(i++, *respuesta_raw);
        }
        if (error) {
            st.bind(i++, *error);
        }
        st.bind(i, cobro_id);
        st.exec();
        tx.commit();
    });
}

std::optional<Fila> Database::obtener_cobro_terminal(std::int64_t cobro_id)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT * FROM cobros_terminal WHERE id = ?");
        st.bind(1, cobro_id);
        return leer_fila(st);
    });
}

// One sale can have several charge attempts; the newest comes first.
Filas Database::cobros_terminal_por_venta(std::int64_t venta_id)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT * FROM cobros_terminal WHERE venta_id = ? ORDER BY id DESC");
        st.bind(1, venta_id);
        return leer_filas(st);
    });
}

Filas Database::listar_cobros_terminal(const std::optional<std::string>& fecha_inicio,
                                       const std::optional<std::string>& fecha_fin, int limite)
{
    return en_conexion(
        [&](SQLite::Database& c) { return bitacora(c, "cobros_terminal", fecha_inicio, fecha_fin, limite); });
}

// ---- the invoice log ----

std::int64_t Database::registrar_cfdi(
    std::int64_t venta_id, std::string_view estado, std::string_view receptor_rfc,
    std::string_view receptor_nombre, double total, const std::optional<std::string>& uuid,
    const std::optional<std::string>& serie, const std::optional<std::string>& folio,
    const std::optional<std::string>& xml, const std::optional<std::string>& pdf_base64,
    const std::optional<std::string>& error, const std::optional<std::string>& empleado_usuario)
{
    // Everything the invoice itself supplies is optional, as is the error text, so an attempt that
    // produced no document can be logged as well.
    return en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        SQLite::Statement st(c,
                             "INSERT INTO cfdis (venta_id, fecha, estado, uuid, serie, folio, receptor_rfc, "
                             "receptor_nombre, total, xml, pdf_base64, error, empleado_usuario) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        st.bind(1, venta_id);
        st.bind(2, reloj::ahora_texto());
        st.bind(3, std::string(estado));
        vincular(st, 4, uuid);
        vincular(st, 5, serie);
        vincular(st, 6, folio);
        st.bind(7, std::string(receptor_rfc));
        st.bind(8, std::string(receptor_nombre));
        st.bind(9, total);
        // The documents are a few hundred KB each: bound in place, not copied.
        vincular_sin_copia(st, 10, xml);
        // Both documents belong to the caller and are held by reference, so they remain valid
        // until exec below has run.
        vincular_sin_copia(st, 11, pdf_base64);
        vincular(st, 12, error);
        vincular(st, 13, empleado_usuario);
        st.exec();
        const std::int64_t id = c.getLastInsertRowid();
        tx.commit();
        return id;
    });
}

Filas Database::cfdis_por_venta(std::int64_t venta_id)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT * FROM cfdis WHERE venta_id = ? ORDER BY id DESC");
        st.bind(1, venta_id);
        return leer_filas(st);
    });
}

// The row includes the stored xml and pdf_base64, so it is much heavier than the other single-row
// reads.
std::optional<Fila> Database::obtener_cfdi(std::int64_t cfdi_id)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT * FROM cfdis WHERE id = ?");
        st.bind(1, cfdi_id);
        return leer_fila(st);
    });
}

// Changes only the state in this table; the documents and identifiers of the invoice stay in the
// row. An unknown id changes nothing and raises no error.
void Database::marcar_cfdi_cancelado(std::int64_t cfdi_id)
{
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        SQLite::Statement st(c, "UPDATE cfdis SET estado = 'cancelada' WHERE id = ?");
        st.bind(1, cfdi_id);
        st.exec();
        tx.commit();
    });
}

Filas Database::listar_cfdis(const std::optional<std::string>& fecha_inicio,
                             const std::optional<std::string>& fecha_fin, int limite)
{
    // Each row carries its xml and PDF text, so limite also bounds how much memory the list takes.
    return en_conexion(
        [&](SQLite::Database& c) { return bitacora(c, "cfdis", fecha_inicio, fecha_fin, limite); });
}

} // namespace velmora
