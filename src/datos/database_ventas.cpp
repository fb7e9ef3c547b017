// The sales record (one operation writes every sale) and the money reports.
#include "datos/caja_sql.h"
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/plegado.h"
#include "datos/reloj.h"
#include "datos/sql.h"

#include <QDate>

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace velmora {

namespace {

// Rows of one result share a single list of column names and carry only their own values. The
// values must therefore come in the same order as the names.
Fila fila_de(const std::shared_ptr<const std::vector<std::string>>& nombres, std::vector<Valor> valores)
{
    return Fila(nombres, std::move(valores));
}

} // namespace

// Entry i of the result belongs to carrito[i]; _insertar_venta relies on this when it writes the
// sale lines.
std::vector<double> Database::_subtotales_del_carrito(const PromocionesVigentes& vigentes,
                                                      const std::vector<RenglonCarrito>& carrito,
                                                      double descuento_porcentaje)
{
    std::vector<double> subtotales;
    subtotales.reserve(carrito.size());
    for (const auto& l : _precios_del_carrito(vigentes, carrito, descuento_porcentaje).lineas) {
        subtotales.push_back(l.subtotal);
    }
    return subtotales;
}

// Lines are priced one by one with their own quantity, so two lines of the same product are not
// joined first. The promotions come in as an argument, which lets a sale read them on its own
// connection and a price query read them separately.
PreciosDeCarrito Database::_precios_del_carrito(const PromocionesVigentes& vigentes,
                                                const std::vector<RenglonCarrito>& carrito,
                                                double descuento_porcentaje)
{
    PreciosDeCarrito p;
    p.lineas.reserve(carrito.size());
    for (const auto& r : carrito) {
        p.lineas.push_back(_precio_de_linea(vigentes, r.producto_id, r.categoria, r.cantidad,
                                            r.precio_unitario, descuento_porcentaje));
        // Summed in cart order, as the sale sums them.
        p.suma += p.lineas.back().subtotal;
    }
    // Rounding to money is done once, on the sum. _insertar_venta adds and rounds in the same way,
    // so with the same promotions the total shown and the total charged agree.
    p.total = redondear_moneda(p.suma);
    return p;
}

// Prices a cart without writing anything or testing stock.
PreciosDeCarrito Database::precios_del_carrito(const std::vector<RenglonCarrito>& carrito,
                                               double descuento_porcentaje)
{
    PromocionesVigentes vigentes;
    // Promotions are read only if some line points to a product. A cart without such lines is
    // priced with an empty set and needs no connection.
    const bool con_producto = std::any_of(carrito.begin(), carrito.end(),
                                          [](const RenglonCarrito& r) { return r.producto_id.has_value(); });
    if (con_producto) {
        vigentes = en_conexion([&](SQLite::Database& c) { return _promociones_vigentes(c); });
    }
    return _precios_del_carrito(vigentes, carrito, descuento_porcentaje);
}

// Checks the whole cart, prices it, then writes the sale, its lines and the stock change. It opens
// no transaction of its own, so the caller must hold one, as registrar_venta does; otherwise a
// failure between the statements could leave a sale without lines or with stock unchanged. Line
// subtotals are worked out here from the list prices in the cart. refusar_sin_stock chooses
// between refusing a sale that exceeds the stock and letting it through with the stock stopped at
// 0.
std::int64_t Database::_insertar_venta(SQLite::Database& cur, const std::vector<RenglonCarrito>& carrito,
                                       std::string_view metodo_pago,
                                       const std::optional<std::string>& cliente,
                                       std::optional<double> recibido,
                                       const std::optional<std::string>& empleado_usuario,
                                       double descuento_porcentaje, std::optional<std::int64_t> cliente_id,
                                       bool refusar_sin_stock)
{
    if (carrito.empty()) {
        throw ErrorDeRegla("El carrito está vacío.");
    }
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(descuento_porcentaje >= 0 && descuento_porcentaje <= 100)) {
        throw ErrorDeRegla("El porcentaje de descuento debe estar entre 0 y 100.");
    }
    // Stock is tested against the whole cart's quantity of each presentation: a table
    // account brings one line per order line.
    std::map<std::int64_t, std::int64_t> por_variante;
    // Remembers for each presentation whether its product tracks stock, so the stock step at the
    // end needs no second query.
    std::map<std::int64_t, bool> cuenta_stock;
    SQLite::Statement st(cur, "SELECT v.stock, p.controla_stock FROM variantes v "
                              "JOIN productos p ON p.id = v.producto_id WHERE v.id = ?");
    for (const auto& r : carrito) {
        if (r.cantidad <= 0) {
            throw ErrorDeRegla("La cantidad de '" + r.nombre + "' debe ser mayor a cero.");
        }
        exigir_cantidad_en_limite(r.cantidad);
        exigir_monto_en_limite(r.precio_unitario);
        exigir_monto_en_limite(r.costo_unitario);
        // The product gets its own test, because a quantity and a price that are each within
        // limits can still multiply past them.
        exigir_monto_en_limite(static_cast<double>(r.cantidad) * r.precio_unitario);
        // A line without a presentation has no row to look up and no stock to lower, so it skips
        // the existence and stock tests.
        if (!r.variante_id) {
            continue;
        }
        // One prepared statement serves the whole cart; it must be reset before a new id is bound
        // and stepped.
        st.reset();
        st.bind(1, *r.variante_id);
        if (!st.executeStep()) {
            throw ErrorDeRegla("El producto '" + r.nombre + "' ya no existe.");
        }
        const std::int64_t stock = st.getColumn(0).getInt64();
        const bool controla = st.getColumn(1).getInt64() == 1;
        cuenta_stock[*r.variante_id] = controla;
        auto& pedido = por_variante[*r.variante_id];
        pedido += r.cantidad;
        // pedido already includes this line. With a stock of 5 and two lines of 3, the first
        // passes with 3 and the second is refused with 6, although either would fit alone.
        if (controla && refusar_sin_stock && stock < pedido) {
            throw ErrorDeRegla("Stock insuficiente para '" + r.nombre + "'. Disponible: " +
                               std::to_string(stock) + ", solicitado: " + std::to_string(pedido));
        }
    }
    // Totals at list price, before promotions and discount. They are kept apart from the priced
    // subtotals so that the difference can be stored as the discount.
    double subtotal_lista = 0.0;
    double costo_total = 0.0;
    for (const auto& r : carrito) {
        const double q = static_cast<double>(r.cantidad);
        subtotal_lista += q * r.precio_unitario;
        costo_total += q * r.costo_unitario;
    }
    // Promotions are read through the same connection as the sale, and so inside the caller's
    // transaction.
    const std::vector<double> subtotales =
        _subtotales_del_carrito(_promociones_vigentes(cur), carrito, descuento_porcentaje);
    const double total = redondear_moneda(std::accumulate(subtotales.begin(), subtotales.end(), 0.0));
    // Lines that pass one at a time can still add up to more than the limit, so the sums are
    // tested again.
    exigir_monto_en_limite(subtotal_lista);
    exigir_monto_en_limite(costo_total);
    // This covers everything between list price and charge: promotions, the percentage and the
    // rounding of the total. A list sum of 100 and a total of 85 give 15, even if the percentage
    // alone accounts for less.
    const double descuento_monto = subtotal_lista - total;
    std::optional<double> cambio;
    // When no amount received is given, cambio stays empty, which differs from a change of 0. The
    // comparison uses the rounded total, so paying exactly 85 for a total of 85 is accepted and
    // gives 0.
    if (recibido) {
        exigir_monto_en_limite(*recibido);
        if (*recibido < total) {
            throw ErrorDeRegla("El monto recibido es menor al total de la venta.");
        }
        cambio = *recibido - total;
    }

    SQLite::Statement venta(
        cur, "INSERT INTO ventas (fecha, total, costo_total, metodo_pago, cliente, cliente_id, "
             "recibido, cambio, empleado_usuario, descuento_porcentaje, descuento_monto, "
             "saldo_pendiente) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");
    venta.bind(1, reloj::ahora_texto());
    venta.bind(2, total);
    venta.bind(3, costo_total);
    venta.bind(4, std::string(metodo_pago));
    vincular(venta, 5, cliente);
    vincular(venta, 6, cliente_id);
    vincular(venta, 7, recibido);
    vincular(venta, 8, cambio);
    vincular(venta, 9, empleado_usuario);
    // Kept as priced: 12.5 stays 12.5.
    venta.bind(10, descuento_porcentaje);
    venta.bind(11, descuento_monto);
    venta.exec();
    // Must be read before the lines are inserted, since each of those inserts changes the
    // connection's last row id.
    const std::int64_t venta_id = cur.getLastInsertRowid();

    SQLite::Statement linea(
        cur, "INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, variante_desc, "
             "cantidad, precio_unitario, costo_unitario, subtotal) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // Name, description, price and cost are copied into the line. A later change to the product
    // therefore leaves recorded sales and their reports as they were.
    for (std::size_t i = 0; i < carrito.size(); ++i) {
        const auto& r = carrito[i];
        linea.bind(1, venta_id);
        vincular(linea, 2, r.variante_id);
        linea.bind(3, r.nombre);
        vincular(linea, 4, r.variante_desc);
        linea.bind(5, r.cantidad);
        linea.bind(6, r.precio_unitario);
        linea.bind(7, r.costo_unitario);
        // precio_unitario above is the list price, while this is the amount after promotions and
        // discount. The subtotal can thus be less than quantity times price.
        linea.bind(8, subtotales[i]);
        linea.exec();
        // SQLite keeps bound values through a reset, so the loop binds all eight parameters again
        // for the next line.
        linea.reset();
    }
    // The first form can subtract plainly because the stock was tested above. In the second, a
    // stock of 10 less 4 gives MAX(0, 6) = 6; 3 less 5 gives MAX(0, -2) = 0; and -4 less 2 gives
    // MAX(-4, -6) = -4, so a negative stock is neither raised nor lowered.
    SQLite::Statement baja(cur, refusar_sin_stock
                                    ? "UPDATE variantes SET stock = stock - ? WHERE id = ?"
                                    // Never below 0, and a stock already below stays.
                                    : "UPDATE variantes SET stock = MAX(MIN(stock, 0), stock - ?) "
                                      "WHERE id = ?");
    // One update per presentation with the summed quantity, however many cart lines it had.
    for (const auto& [variante_id, cantidad] : por_variante) {
        // Products that do not track stock keep their stored number.
        if (!cuenta_stock[variante_id]) {
            continue;
        }
        baja.bind(1, cantidad);
        baja.bind(2, variante_id);
        baja.exec();
        baja.reset();
    }
    return venta_id;
}

// The direct sale: it asks _insertar_venta to refuse when stock is short. The rule checks there
// all come before the first insert, so a refused sale has written nothing when the error leaves
// this method.
std::int64_t Database::registrar_venta(const std::vector<RenglonCarrito>& carrito,
                                       std::string_view metodo_pago,
                                       const std::optional<std::string>& cliente,
                                       std::optional<double> recibido,
                                       const std::optional<std::string>& empleado_usuario,
                                       double descuento_porcentaje, std::optional<std::int64_t> cliente_id)
{
    return en_conexion([&](SQLite::Database& c) {
        // The stock test and the stock change are one step against the other threads.
        Transaccion tx(c);
        const auto id = _insertar_venta(c, carrito, metodo_pago, cliente, recibido, empleado_usuario,
                                        descuento_porcentaje, cliente_id, true);
        tx.commit();
        return id;
    });
}

// An unknown id gives an empty sale and no lines, and the second query is not run.
std::pair<std::optional<Fila>, Filas> Database::obtener_venta(std::int64_t venta_id)
{
    return en_conexion([&](SQLite::Database& c) {
        // The employee's full name is looked up at reading time and not copied with the sale. As a
        // subquery it still returns the sale when no employee matches, with a null name, and LIMIT
        // 1 keeps the result to one row.
        SQLite::Statement st(c, "SELECT v.*, (SELECT e.nombre_completo FROM empleados e "
                                "WHERE e.usuario = v.empleado_usuario LIMIT 1) AS empleado_nombre_completo "
                                "FROM ventas v WHERE v.id = ?");
        st.bind(1, venta_id);
        auto venta = leer_fila(st);
        if (!venta) {
            return std::pair<std::optional<Fila>, Filas>{std::nullopt, {}};
        }
        // Lines are inserted in cart order, so ordering by id gives that order back.
        SQLite::Statement lineas(c, "SELECT * FROM venta_detalle WHERE venta_id = ? ORDER BY id");
        lineas.bind(1, venta_id);
        return std::pair<std::optional<Fila>, Filas>{std::move(venta), leer_filas(lineas)};
    });
}

Filas Database::historial_ventas(const std::optional<std::string>& fecha_inicio,
                                 const std::optional<std::string>& fecha_fin)
{
    return en_conexion([&](SQLite::Database& c) {
        // WHERE 1 = 1 lets the date conditions be appended whether there are none, one or two. The
        // ORDER BY is passed apart because it has to follow them.
        auto q = caja_sql::consulta_con_fechas(c, "SELECT * FROM ventas WHERE 1 = 1", "fecha", fecha_inicio,
                                               fecha_fin, " ORDER BY fecha DESC, id DESC");
        return leer_filas(q.st);
    });
}

// Gives the list view six columns of each sale in the range. The SQL aggregate hands the rows to a
// callback, which builds them in memory, and the ordering is done here and not in SQL.
Filas Database::historial_ventas_para_lista(const std::optional<std::string>& fecha_inicio,
                                            const std::optional<std::string>& fecha_fin)
{
    return en_conexion([&](SQLite::Database& c) {
        // Folded rather than stepped: a year of sales is 100 000 rows of six columns.
        std::string sql = "SELECT velmora_plegar(id, fecha, cliente, metodo_pago, total, costo_total) FROM "
                          "ventas WHERE 1 = 1";
        std::vector<std::string> valores;
        caja_sql::filtrar_fechas(sql, valores, "fecha", fecha_inicio, fecha_fin);
        // The names must match the argument order of velmora_plegar above. The list is built once
        // and shared by all the rows.
        static const auto nombres = std::make_shared<const std::vector<std::string>>(
            std::vector<std::string>{"id", "fecha", "cliente", "metodo_pago", "total", "costo_total"});
        Filas r;
        plegado::plegar(c, sql, valores, [&](sqlite3_value** a) {
            std::vector<Valor> v;
            v.reserve(6);
            for (int i = 0; i < 6; ++i) {
                // SQLite's argument values are valid only during the callback, so they are
                // converted here before being kept.
                v.push_back(plegado::valor(a[i]));
            }
            r.emplace_back(nombres, std::move(v));
        });
        // Newest first, as historial_ventas orders them. The rows come in the date index's
        // order, so this is nearly always one reversal.
        // The stored date is text (byte order, as SQLite's); the id is the row's key.
        const auto clave = [](const Fila& f) {
            // A missing date becomes empty text and so ends up last, where SQLite also puts NULL
            // in descending order. The key holds a view of the row's own text and is meant for the
            // comparison only.
            const auto* fecha = std::get_if<std::string>(&f[1]);
            const auto* id = std::get_if<std::int64_t>(&f[0]);
            return std::pair<std::string_view, std::int64_t>(
                fecha ? std::string_view(*fecha) : std::string_view(), id ? *id : 0);
        };
        // The arguments are swapped to get descending order: a later date goes first, and on equal
        // dates id 9 goes before id 7.
        const auto antes = [&](const Fila& x, const Fila& y) { return clave(y) < clave(x); };
        std::reverse(r.begin(), r.end());
        // The check is one pass, so the full sort is paid for only when the reversal was not
        // enough.
        if (!std::is_sorted(r.begin(), r.end(), antes)) {
            std::stable_sort(r.begin(), r.end(), antes);
        }
        return r;
    });
}

// Reads the sales of all dates into a plain struct, with no range or limit, in the same order as
// historial_ventas.
std::vector<Database::VentaDelHistorial> Database::historial_ventas_breve()
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c,
                             "SELECT id, fecha, cliente, empleado_usuario, metodo_pago, total, costo_total "
                             "FROM ventas ORDER BY fecha DESC, id DESC");
        std::vector<VentaDelHistorial> r;
        const auto texto = [&st](int i) -> std::optional<std::string> {
            // NULL is kept apart from empty text, so a sale without a client is not taken for one
            // whose client name is blank.
            const auto col = st.getColumn(i);
            if (col.isNull()) {
                return std::nullopt;
            }
            return std::string(col.getText(), static_cast<std::size_t>(col.getBytes()));
        };
        const auto real = [&st](int i) -> std::optional<double> {
            const auto col = st.getColumn(i);
            return col.isNull() ? std::nullopt : std::optional<double>(col.getDouble());
        };
        while (st.executeStep()) {
            VentaDelHistorial v;
            v.id = st.getColumn(0).getInt64();
            // The date is the one text field that is not optional in the result, so a NULL turns
            // into an empty string.
            v.fecha = texto(1).value_or(std::string());
            v.cliente = texto(2);
            v.empleado_usuario = texto(3);
            v.metodo_pago = texto(4);
            v.total = real(5);
            v.costo_total = real(6);
            r.push_back(std::move(v));
        }
        return r;
    });
}

// limite cuts the list but not the totals. A client with 30 purchases and a limit of 10 gets 10
// rows, num_compras 30 and the amount of all 30. A negative limit means no limit in SQLite.
HistorialCliente Database::historial_compras_cliente(std::int64_t cliente_id, int limite)
{
    return en_conexion([&](SQLite::Database& c) {
        HistorialCliente h;
        SQLite::Statement st(
            c, "SELECT * FROM ventas WHERE cliente_id = ? ORDER BY fecha DESC, id DESC LIMIT ?");
        st.bind(1, cliente_id);
        st.bind(2, limite);
        h.ventas = leer_filas(st);
        SQLite::Statement tot(c, "SELECT COUNT(*), COALESCE(SUM(total), 0) FROM ventas WHERE cliente_id = ?");
        tot.bind(1, cliente_id);
        // An aggregate without GROUP BY returns one row even when nothing matches, so the step
        // needs no test. COALESCE is there because SUM over no rows is NULL.
        tot.executeStep();
        h.num_compras = tot.getColumn(0).getInt64();
        h.total_gastado = tot.getColumn(1).getDouble();
        return h;
    });
}

// Cuts a date with time to its first ten characters, the yyyy-MM-dd part. Empty text counts as no
// date, and shorter text comes back whole; ganancia_por_dia checks later whether it is a real
// date.
std::optional<std::string> Database::_solo_fecha(const std::optional<std::string>& fecha)
{
    if (!fecha || fecha->empty()) {
        return std::nullopt;
    }
    return fecha->substr(0, 10);
}

// Gives one row per calendar day, with zeros for days without sales, so a chart has no gaps.
// Returns and cash shortages are not taken off here, unlike in resumen_periodo, so the two can
// differ for the same range.
Filas Database::ganancia_por_dia(const std::optional<std::string>& fecha_inicio,
                                 const std::optional<std::string>& fecha_fin)
{
    return en_conexion([&](SQLite::Database& c) {
        auto q = caja_sql::consulta_con_fechas(
            c,
            "SELECT date(fecha) AS dia, COALESCE(SUM(total), 0), "
            "COALESCE(SUM(costo_total), 0), COUNT(*) FROM ventas WHERE 1 = 1",
            "fecha", fecha_inicio, fecha_fin, " GROUP BY date(fecha) ORDER BY dia");
        auto& st = q.st;
        struct Dia
        {
            double ingresos;
            double costos;
            std::int64_t num;
        };
        std::vector<std::pair<std::string, Dia>> dias;
        while (st.executeStep()) {
            // date() yields NULL for text it cannot read as a date; such sales belong to no day
            // and are left out.
            if (st.getColumn(0).isNull()) {
                continue;
            }
            dias.push_back(
                {st.getColumn(0).getString(),
                 {st.getColumn(1).getDouble(), st.getColumn(2).getDouble(), st.getColumn(3).getInt64()}});
        }
        static const auto nombres = std::make_shared<const std::vector<std::string>>(
            std::vector<std::string>{"dia", "ingresos", "costos", "ganancia", "num_ventas"});
        auto entrada = [&](const std::string& dia, const Dia& d) {
            return fila_de(nombres, {dia, d.ingresos, d.costos, d.ingresos - d.costos, d.num});
        };
        auto primero = _solo_fecha(fecha_inicio);
        auto ultimo = _solo_fecha(fecha_fin);
        // A missing bound is taken from the days that have sales. Without bounds, sales on the 1st
        // and the 4th give four rows, the 2nd and 3rd with zeros.
        if (!primero && !dias.empty()) {
            primero = dias.front().first;
        }
        if (!ultimo && !dias.empty()) {
            ultimo = dias.back().first;
        }
        Filas r;
        // Reached when a bound is missing and there are no sales to take it from. With both bounds
        // given, a period without sales still gets its rows of zeros.
        if (!primero || !ultimo) {
            return r;
        }
        const QDate desde = QDate::fromString(QString::fromStdString(*primero), "yyyy-MM-dd");
        const QDate hasta = QDate::fromString(QString::fromStdString(*ultimo), "yyyy-MM-dd");
        // Bounds that are not calendar dates cannot be walked day by day, so only the days with
        // sales are returned.
        if (!desde.isValid() || !hasta.isValid()) {
            for (const auto& [dia, d] : dias) {
                r.push_back(entrada(dia, d));
            }
            return r;
        }
        // The days and the query result both ascend, so k only moves forward and one pass joins
        // them. Comparing as text works because yyyy-MM-dd sorts in date order. If desde is after
        // hasta the loop does not run and the result is empty.
        std::size_t k = 0;
        for (QDate d = desde; d <= hasta; d = d.addDays(1)) {
            const std::string texto = reloj::fecha_de(d);
            while (k < dias.size() && dias[k].first < texto) {
                ++k;
            }
            if (k < dias.size() && dias[k].first == texto) {
                r.push_back(entrada(texto, dias[k].second));
            } else {
                r.push_back(entrada(texto, Dia{0.0, 0.0, 0}));
            }
        }
        return r;
    });
}

// Starts from the sales, takes off the returns, then the cash shortages. Sales of 1000 costing
// 600, returns of 100 costing 60 and shortages of 20 give income 900, cost 540, ganancia_operativa
// 360 and ganancia 340. num_ventas still counts sales that were returned.
ResumenPeriodo Database::resumen_periodo(const std::optional<std::string>& fecha_inicio,
                                         const std::optional<std::string>& fecha_fin)
{
    ResumenPeriodo r = en_conexion([&](SQLite::Database& c) {
        ResumenPeriodo p;
        {
            auto q = caja_sql::consulta_con_fechas(
                c,
                "SELECT COALESCE(SUM(total), 0), COALESCE(SUM(costo_total), 0), "
                "COUNT(*) FROM ventas WHERE 1 = 1",
                "fecha", fecha_inicio, fecha_fin);
            auto& st = q.st;
            st.executeStep();
            p.ingresos = st.getColumn(0).getDouble();
            p.costos = st.getColumn(1).getDouble();
            p.num_ventas = st.getColumn(2).getInt64();
        }
        {
            // Each returned line once; its cost from one sale line of the same presentation.
            auto q = caja_sql::consulta_con_fechas(
                c,
                "SELECT COALESCE(SUM(dd.subtotal), 0), COALESCE(SUM(CASE WHEN dd.variante_id IS NOT NULL "
                "THEN "
                "dd.cantidad * COALESCE((SELECT vd.costo_unitario FROM venta_detalle vd WHERE vd.venta_id = "
                "d.venta_id "
                "AND vd.variante_id = dd.variante_id ORDER BY vd.id LIMIT 1), 0) END), 0) "
                "FROM devolucion_detalle dd JOIN devoluciones d ON d.id = dd.devolucion_id WHERE 1 = 1",
                "d.fecha", fecha_inicio, fecha_fin);
            // Returns are filtered by their own date and not by the sale's, so a period can carry
            // returns of earlier sales and its income can fall below 0. A returned line without a
            // presentation lowers the income but not the cost.
            auto& st = q.st;
            st.executeStep();
            p.devoluciones_monto = st.getColumn(0).getDouble();
            p.ingresos -= p.devoluciones_monto;
            p.costos -= st.getColumn(1).getDouble();
        }
        return p;
    });
    const auto faltantes = resumen_faltantes_caja(fecha_inicio, fecha_fin);
    r.faltantes_monto = faltantes.faltantes_monto;
    r.faltantes_num = faltantes.faltantes_num;
    r.ganancia_operativa = r.ingresos - r.costos;
    r.ganancia = r.ingresos - r.costos - r.faltantes_monto;
    return r;
}

// Joins two sources for one period: stock movements by their own date, and sale lines without a
// presentation, counted as services, by the date of their sale.
ResumenMovimientosServicios
Database::resumen_movimientos_servicios_periodo(const std::optional<std::string>& fecha_inicio,
                                                const std::optional<std::string>& fecha_fin)
{
    return en_conexion([&](SQLite::Database& c) {
        ResumenMovimientosServicios r;
        {
            auto q = caja_sql::consulta_con_fechas(
                c,
                "SELECT COALESCE(SUM(tipo = 'ENTRADA'), 0), "
                "COALESCE(SUM(CASE WHEN tipo = 'ENTRADA' THEN cantidad END), 0), "
                "COALESCE(SUM(tipo = 'SALIDA'), 0), "
                "COALESCE(SUM(CASE WHEN tipo = 'SALIDA' THEN cantidad END), 0) "
                "FROM movimientos_inventario WHERE 1 = 1",
                "fecha", fecha_inicio, fecha_fin);
            // Comparing tipo gives 1 or 0, so its sum counts movements, while the CASE sums add
            // their units. Entries of 10, 5 and 5 give entradas_num 3 and entradas_cantidad 20.
            auto& st = q.st;
            st.executeStep();
            r.entradas_num = st.getColumn(0).getInt64();
            r.entradas_cantidad = st.getColumn(1).getDouble();
            r.salidas_num = st.getColumn(2).getInt64();
            r.salidas_cantidad = st.getColumn(3).getDouble();
        }
        {
            auto q = caja_sql::consulta_con_fechas(
                c,
                "SELECT COUNT(*), COALESCE(SUM(vd.subtotal), 0) FROM venta_detalle vd "
                "JOIN ventas v ON v.id = vd.venta_id WHERE vd.variante_id IS NULL",
                "v.fecha", fecha_inicio, fecha_fin);
            auto& st = q.st;
            st.executeStep();
            r.servicios_num = st.getColumn(0).getInt64();
            r.servicios_total = st.getColumn(1).getDouble();
        }
        return r;
    });
}

ResumenCajaServicios Database::resumen_caja_servicios_periodo(const std::optional<std::string>& fecha_inicio,
                                                              const std::optional<std::string>& fecha_fin)
{
    // The figures are those of saldo_movimientos_caja, so this report and that balance follow the
    // same date rules.
    const auto saldo = saldo_movimientos_caja(fecha_inicio, fecha_fin);
    return ResumenCajaServicios{saldo.entradas, saldo.salidas};
}

namespace {

using plegado::Suma;

// Running sums for one name, presentation or product. They stay as Suma until the output, since
// the rankings compare them with Suma::comparar and take valor() only for the rows.
struct Vendido
{
    Suma cantidad;
    Suma subtotal;
};

// The period's sale lines, summed once per copied name and once per presentation: the best
// sellers read the first, the worst sellers the second. One pass over the lines serves both,
// each sum taken in the order the lines are read.
struct LineasDelPeriodo
{
    // Other tables refer to these entries by index and not by pointer, because the vector moves
    // its elements as it grows.
    std::vector<std::pair<std::string, Vendido>> por_nombre;
    // Lines without a presentation are left out of this map. They count only under their name.
    std::unordered_map<std::int64_t, Vendido> por_variante;
};

// Adds each sale line to the sum of its copied name and, if it has one, of its presentation. To
// avoid building and hashing a string per line, the name is first searched in the short list kept
// for that presentation. The table of all names is consulted only when it is not there.
LineasDelPeriodo leer_lineas_del_periodo(SQLite::Database& c, const std::optional<std::string>& fecha_inicio,
                                         const std::optional<std::string>& fecha_fin)
{
    std::string sql = "SELECT velmora_plegar(vd.variante_id, vd.nombre_producto, vd.cantidad, vd.subtotal) "
                      "FROM ventas v JOIN venta_detalle vd ON vd.venta_id = v.id WHERE 1 = 1";
    std::vector<std::string> valores;
    caja_sql::filtrar_fechas(sql, valores, "v.fecha", fecha_inicio, fecha_fin);
    LineasDelPeriodo r;
    // A presentation's lines nearly always carry one name: each presentation keeps the names
    // seen with it and where their sums are.
    struct Nombres
    {
        // Points into por_variante. An unordered_map does not move its elements when it grows, so
        // the pointer holds for the whole pass.
        Vendido* de_variante = nullptr;
        std::vector<std::pair<std::string, std::size_t>> nombres;
    };
    std::unordered_map<std::int64_t, Nombres> vistos;
    // Lines without a presentation share this one entry, so its list may hold many names.
    Nombres sin_variante;
    std::unordered_map<std::string, std::size_t> indice_nombre;
    plegado::plegar(c, sql, valores, [&](sqlite3_value** a) {
        Nombres* n = &sin_variante;
        if (!plegado::es_nulo(a[0])) {
            const std::int64_t id = sqlite3_value_int64(a[0]);
            n = &vistos[id];
            if (!n->de_variante) {
                n->de_variante = &r.por_variante[id];
            }
        }
        // A view of SQLite's memory, valid only during this call; the name is copied into propio
        // before it is stored.
        const std::string_view nombre = plegado::texto(a[1]);
        auto it = std::find_if(n->nombres.begin(), n->nombres.end(),
                               [&](const auto& e) { return e.first == nombre; });
        if (it == n->nombres.end()) {
            std::string propio(nombre);
            // The proposed index is the size before the append, so it is right only because the
            // new entry is added straight after. With two names stored, a third gets index 2. If
            // another presentation already brought the name, its old index is found and both add
            // to the same sum.
            const auto [pos, nuevo] = indice_nombre.try_emplace(propio, r.por_nombre.size());
            if (nuevo) {
                r.por_nombre.emplace_back(propio, Vendido{});
            }
            n->nombres.emplace_back(std::move(propio), pos->second);
            // Taken again because emplace_back may have moved the list and made the old iterator
            // invalid.
            it = std::prev(n->nombres.end());
        }
        // por_nombre does not grow again within this call, so the reference stays good for the two
        // sums below.
        Vendido& del_nombre = r.por_nombre[it->second].second;
        del_nombre.cantidad.sumar(a[2]);
        del_nombre.subtotal.sumar(a[3]);
        if (n->de_variante) {
            n->de_variante->cantidad.sumar(a[2]);
            n->de_variante->subtotal.sumar(a[3]);
        }
    });
    return r;
}

// Both rankings use the same three columns, so their rows share one list of names.
const std::shared_ptr<const std::vector<std::string>>& nombres_de_ranking()
{
    static const auto nombres = std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{"nombre_producto", "cantidad_total", "total_vendido"});
    return nombres;
}

// A negative limit, like SQLite's, limits nothing.
std::size_t tope(int limite, std::size_t n)
{
    // For 4 rows, a limit of 10 gives 4, a limit of 0 gives none and -1 gives all 4.
    return limite < 0 ? n : std::min(n, static_cast<std::size_t>(limite));
}

// Grouped by the copied name; most units first, then the name (byte order, as SQLite's).
Filas mas_vendidos_de(const LineasDelPeriodo& lineas, int limite)
{
    // Pointers are sorted so that the strings and sums stay in place; lineas is const and is also
    // read by the other ranking.
    std::vector<const std::pair<std::string, Vendido>*> orden;
    orden.reserve(lineas.por_nombre.size());
    for (const auto& e : lineas.por_nombre) {
        orden.push_back(&e);
    }
    std::sort(orden.begin(), orden.end(), [](const auto* a, const auto* b) {
        const int c = Suma::comparar(a->second.cantidad, b->second.cantidad);
        // Names are unique in por_nombre, so no two entries tie and the order is fully determined.
        return c != 0 ? c > 0 : a->first < b->first;
    });
    Filas r;
    const std::size_t n = tope(limite, orden.size());
    r.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& [nombre, v] = *orden[i];
        r.push_back(fila_de(nombres_de_ranking(), {nombre, v.cantidad.valor(), v.subtotal.valor()}));
    }
    return r;
}

// Every active product with what its presentations sold (services never count); fewest units
// first, then the name without regard to ASCII case, then the oldest product.
Filas menos_vendidos_de(SQLite::Database& c, const LineasDelPeriodo& lineas, int limite)
{
    // clave is the name in lower case, worked out once per product and not at each comparison of
    // the sort.
    struct Producto
    {
        std::int64_t id;
        std::string nombre;
        std::string clave;
        Vendido v;
    };
    std::vector<Producto> productos;
    // The LEFT JOIN keeps products without presentations, and products that sold nothing appear
    // with empty sums. Inactive presentations still count for their product. Rows are grouped
    // under today's product name, whereas mas_vendidos_de uses the name copied at the sale, so a
    // renamed product can have two rows there and one here.
    SQLite::Statement st(c, "SELECT p.id, p.nombre, va.id FROM productos p "
                            "LEFT JOIN variantes va ON va.producto_id = p.id "
                            "WHERE p.activo = 1 ORDER BY p.id, va.id");
    while (st.executeStep()) {
        const std::int64_t id = st.getColumn(0).getInt64();
        // Ordering by p.id puts a product's rows together, so comparing with the last one added is
        // enough to detect a new product.
        if (productos.empty() || productos.back().id != id) {
            std::string nombre = st.getColumn(1).getString();
            std::string clave = minusculas_ascii(nombre);
            productos.push_back({id, std::move(nombre), std::move(clave), {}});
        }
        const SQLite::Column variante = st.getColumn(2);
        if (variante.isNull()) {
            continue;
        }
        const auto it = lineas.por_variante.find(variante.getInt64());
        // A presentation missing from the map had no sales in the period and adds nothing.
        if (it != lineas.por_variante.end()) {
            productos.back().v.cantidad.sumar(it->second.cantidad);
            productos.back().v.subtotal.sumar(it->second.subtotal);
        }
    }
    std::vector<const Producto*> orden;
    orden.reserve(productos.size());
    // Pointers are taken only now that the vector is complete, because adding a product could move
    // the others.
    for (const auto& p : productos) {
        orden.push_back(&p);
    }
    std::sort(orden.begin(), orden.end(), [](const Producto* a, const Producto* b) {
        const int cmp = Suma::comparar(a->v.cantidad, b->v.cantidad);
        if (cmp != 0) {
            return cmp < 0;
        }
        // The id settles products whose names differ only in case, so the result does not depend
        // on how std::sort treats equal elements.
        return a->clave != b->clave ? a->clave < b->clave : a->id < b->id;
    });
    Filas r;
    const std::size_t n = tope(limite, orden.size());
    r.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Producto& p = *orden[i];
        r.push_back(fila_de(nombres_de_ranking(), {p.nombre, p.v.cantidad.valor(), p.v.subtotal.valor()}));
    }
    return r;
}

} // namespace

Filas Database::productos_mas_vendidos(const std::optional<std::string>& fecha_inicio,
                                       const std::optional<std::string>& fecha_fin, int limite)
{
    return en_conexion([&](SQLite::Database& c) {
        return mas_vendidos_de(leer_lineas_del_periodo(c, fecha_inicio, fecha_fin), limite);
    });
}

Filas Database::productos_menos_vendidos(const std::optional<std::string>& fecha_inicio,
                                         const std::optional<std::string>& fecha_fin, int limite)
{
    return en_conexion([&](SQLite::Database& c) {
        return menos_vendidos_de(c, leer_lineas_del_periodo(c, fecha_inicio, fecha_fin), limite);
    });
}

// Reads the period's lines once for both rankings, where calling the two methods above would read
// them twice. The limit applies to each list separately, so with few products the same one can be
// in both.
Database::MasYMenosVendidos
Database::productos_mas_y_menos_vendidos(const std::optional<std::string>& fecha_inicio,
                                         const std::optional<std::string>& fecha_fin, int limite)
{
    return en_conexion([&](SQLite::Database& c) {
        const LineasDelPeriodo lineas = leer_lineas_del_periodo(c, fecha_inicio, fecha_fin);
        return MasYMenosVendidos{mas_vendidos_de(lineas, limite), menos_vendidos_de(c, lineas, limite)};
    });
}

// A presentation's own price comes before its product's. A stock of 4 with no own cost and a
// product cost of 10 adds 40 to the first figure, which is at cost; the second is at sale price. A
// negative stock lowers both, and inactive products or presentations are left out.
ValorInventario Database::valor_inventario()
{
    return en_conexion([](SQLite::Database& c) {
        SQLite::Statement st(c,
                             "SELECT COALESCE(SUM(v.stock * COALESCE(v.precio_costo, p.precio_costo)), 0), "
                             "COALESCE(SUM(v.stock * COALESCE(v.precio_venta, p.precio_venta)), 0) "
                             "FROM variantes v JOIN productos p ON p.id = v.producto_id "
                             "WHERE v.activo = 1 AND p.activo = 1");
        st.executeStep();
        return ValorInventario{st.getColumn(0).getDouble(), st.getColumn(1).getDouble()};
    });
}

} // namespace velmora
