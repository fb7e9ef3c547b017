// Person accounts of an order, the ordering menu and charging an account.
#include "datos/auditoria.h"
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/reloj.h"
#include "datos/sql.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velmora {

namespace {

// Leaves out the lines that already carry a venta_id, the mark cobrar_cuenta writes when it
// charges them. The plain total and the full figures both start from this list, so they look at
// the same lines.
Filas lineas_por_cobrar(Database& db, std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num)
{
    Filas r;
    for (auto& l : db.listar_lineas(comanda_id, cuenta_num)) {
        if (l.es_nulo("venta_id")) {
            r.push_back(std::move(l));
        }
    }
    return r;
}

} // namespace

// An account has no row of its own; it exists as the number on its lines. Moving a line to a
// number not used before therefore opens that account, and no check of the target is needed beyond
// its being 1 or more.
void Database::mover_linea_de_cuenta(std::int64_t linea_id, std::int64_t cuenta_num,
                                     const std::optional<std::string>& /*empleado_usuario*/)
{
    if (cuenta_num < 1) {
        throw ErrorDeRegla("El número de cuenta debe ser 1 o más.");
    }
    en_conexion([&](SQLite::Database& c) {
        // A charge running on another thread must not mark the line while it moves.
        Transaccion tx(c);
        {
            // The inner block ends the SELECT before the UPDATE and the commit run.
            SQLite::Statement st(c, "SELECT venta_id FROM comanda_lineas WHERE id = ?");
            st.bind(1, linea_id);
            if (!st.executeStep()) {
                throw ErrorDeRegla("Esa línea no existe.");
            }
            // A charged line belongs to a stored sale; moving it would make the account disagree
            // with what was paid.
            if (!st.getColumn(0).isNull()) {
                throw ErrorDeRegla("Esa línea ya se cobró y no se puede mover.");
            }
        }
        SQLite::Statement upd(c, "UPDATE comanda_lineas SET cuenta_num = ? WHERE id = ?");
        upd.bind(1, cuenta_num);
        upd.bind(2, linea_id);
        upd.exec();
        tx.commit();
    });
}

// Adds quantity times unit price and nothing else. Promotions, the client's discount and extras
// enter in _cifra_de_cuenta, so the total here can differ from the one that is charged.
TotalesDeCuenta Database::total_de_cuenta(std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num)
{
    const auto lineas = lineas_por_cobrar(*this, comanda_id, cuenta_num);
    TotalesDeCuenta t;
    double suma = 0.0;
    for (const auto& l : lineas) {
        suma += static_cast<double>(l.entero("cantidad")) * l.real("precio_unitario");
    }
    // Counts order lines, not dishes: one line with quantity 3 counts once here but adds three
    // times its price to the sum.
    t.lineas = static_cast<std::int64_t>(lineas.size());
    // Lines written before the bound, or by hand, may still add up past it: refused, never overflowed.
    t.total = lineas.empty() ? 0 : entero_de_pesos(redondear_moneda(suma));
    // Each suggestion is the whole amount with the tip included, not the tip alone: a total of 200
    // at 10 percent gives 220. Dividing by 100.0 keeps the fraction, which integer division would
    // turn into 0.
    for (int p : PORCENTAJES_PROPINA_SUGERIDA) {
        t.sugerencias_propina[p] =
            entero_de_pesos(redondear_moneda(static_cast<double>(t.total) * (1.0 + p / 100.0)));
    }
    return t;
}

// Derives the accounts from the lines still to be charged. Open lines numbered 1, 1 and 3 give 1
// and 3; an account drops out once its lines are all charged or cancelled.
std::vector<std::int64_t> Database::cuentas_de_comanda(std::int64_t comanda_id)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT DISTINCT cuenta_num FROM comanda_lineas WHERE comanda_id = ? "
                                "AND venta_id IS NULL AND estado <> 'Cancelada' ORDER BY cuenta_num");
        st.bind(1, comanda_id);
        std::vector<std::int64_t> r;
        while (st.executeStep()) {
            r.push_back(st.getColumn(0).getInt64());
        }
        return r;
    });
}

// Returns one row per active variant of an active product. A variant without a price of its own
// takes the product's, and the LEFT JOIN keeps products that have no area.
Filas Database::menu_para_comanda(std::string_view texto, const std::optional<std::string>& categoria)
{
    return en_conexion([&](SQLite::Database& c) {
        std::string sql =
            "SELECT v.id AS variante_id, v.presentacion AS presentacion, p.id AS producto_id, "
            "p.nombre AS nombre, p.categoria AS categoria, p.controla_stock AS controla_stock, "
            "v.stock AS stock, COALESCE(v.precio_venta, p.precio_venta) AS precio, a.nombre AS area "
            "FROM variantes v JOIN productos p ON p.id = v.producto_id "
            "LEFT JOIN areas a ON a.id = p.area_id WHERE v.activo = 1 AND p.activo = 1";
        const std::string buscado = recortar(texto);
        // Text that is blank after trimming adds no condition, so the list is not narrowed by it.
        if (!buscado.empty()) {
            sql += " AND (p.nombre LIKE '%' || ? || '%' OR p.categoria LIKE '%' || ? || '%'"
                   " OR v.presentacion LIKE '%' || ? || '%')";
        }
        if (categoria) {
            sql += " AND p.categoria = ?";
        }
        sql += " ORDER BY p.categoria, p.nombre, v.presentacion, v.id";
        SQLite::Statement st(c, sql);
        // Positions follow the order in which the conditions were appended: with both filters the
        // text takes 1 to 3 and the category 4; with the category alone it takes 1.
        int i = 1;
        if (!buscado.empty()) {
            st.bind(i++, buscado);
            st.bind(i++, buscado);
            st.bind(i++, buscado);
        }
        if (categoria) {
            st.bind(i, *categoria);
        }
        return leer_filas(st);
    });
}

bool Database::el_menu_usa_presentaciones()
{
    return en_conexion([](SQLite::Database& c) {
        SQLite::Statement st(
            c, "SELECT EXISTS (SELECT 1 FROM variantes v JOIN productos p ON p.id = v.producto_id "
               "WHERE v.activo = 1 AND p.activo = 1 AND trim(COALESCE(v.presentacion, '')) <> '')");
        // SELECT EXISTS yields exactly one row, 0 or 1, even on empty tables, so the result of the
        // step needs no test. A NULL or all-space presentation counts as none.
        st.executeStep();
        return st.getColumn(0).getInt() == 1;
    });
}

// Reads the products without looking at their variants; NULL and empty categories are left out.
std::vector<std::string> Database::categorias_del_menu()
{
    return en_conexion([](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT DISTINCT categoria FROM productos WHERE activo = 1 "
                                "AND categoria IS NOT NULL AND categoria <> '' ORDER BY categoria");
        std::vector<std::string> r;
        while (st.executeStep()) {
            r.push_back(st.getColumn(0).getString());
        }
        return r;
    });
}

// Works out the figures without charging. cobrar_cuenta repeats the same calculation inside its
// transaction, so a total obtained here can be handed back to it as total_mostrado for comparison.
CifraDeCuenta Database::cifra_de_cuenta(std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num,
                                        const std::vector<CargoExtra>& extras,
                                        std::optional<std::int64_t> cliente_id)
{
    return en_conexion(
        [&](SQLite::Database& c) { return _cifra_de_cuenta(c, comanda_id, cuenta_num, extras, cliente_id); });
}

// Builds the cart first and prices it last, because promotions and discount are worked out over
// the complete cart. Extras go after the order lines and get no entry in linea_ids, so the first
// linea_ids.size() cart entries match the ids by position.
CifraDeCuenta Database::_cifra_de_cuenta(SQLite::Database& cur, std::int64_t comanda_id,
                                         std::optional<std::int64_t> cuenta_num,
                                         const std::vector<CargoExtra>& extras,
                                         std::optional<std::int64_t> cliente_id)
{
    CifraDeCuenta cifra;
    // One cart line per order line; no category, so category day promotions never apply.
    for (const auto& l : lineas_por_cobrar(*this, comanda_id, cuenta_num)) {
        RenglonCarrito r;
        r.cantidad = l.entero("cantidad");
        r.nombre = l.texto("producto_nombre");
        r.variante_id = l.entero_opt("variante_id");
        r.producto_id = l.entero_opt("producto_id");
        r.variante_desc = l.texto_opt("presentacion");
        r.precio_unitario = l.real("precio_unitario");
        r.costo_unitario = l.real("costo_unitario", 0.0);
        cifra.carrito.push_back(std::move(r));
        cifra.linea_ids.push_back(l.entero("id"));
    }
    for (const auto& e : extras) {
        // Zero is accepted, for a free extra; a negative price would lower the bill.
        if (e.precio_unitario < 0) {
            throw ErrorDeRegla("El costo de '" + e.nombre + "' no puede ser negativo.");
        }
        // An extra has no variant or product id, and es_servicio sets it apart from the dishes.
        RenglonCarrito r;
        r.cantidad = e.cantidad;
        r.nombre = e.nombre;
        r.precio_unitario = e.precio_unitario;
        r.costo_unitario = e.costo_unitario.value_or(0.0);
        r.es_servicio = true;
        cifra.carrito.push_back(std::move(r));
    }
    if (cliente_id) {
        SQLite::Statement st(cur, "SELECT descuento FROM clientes WHERE id = ?");
        st.bind(1, *cliente_id);
        // An unknown client or a NULL discount is no error: the percentage keeps its initial
        // value.
        if (st.executeStep() && !st.getColumn(0).isNull()) {
            cifra.descuento_porcentaje = st.getColumn(0).getDouble();
        }
    }
    // The subtotal before promotions and discount, extras included: 2 at 50 and 1 at 30 give 130.
    for (const auto& r : cifra.carrito) {
        cifra.subtotal_lista += static_cast<double>(r.cantidad) * r.precio_unitario;
    }
    cifra.precios =
        _precios_del_carrito(_promociones_vigentes(cur), cifra.carrito, cifra.descuento_porcentaje);
    return cifra;
}

// Charges one account, or what the order still owes when no number is given, and returns the id of
// the sale. The checks come before the first write, and the follow-up work on tables and audit
// waits until the commit. recibido covers bill and tip together.
std::int64_t Database::cobrar_cuenta(std::int64_t comanda_id, std::string_view metodo_pago,
                                     std::optional<double> recibido, std::optional<std::int64_t> cuenta_num,
                                     std::optional<double> propina, const std::optional<std::string>& cliente,
                                     std::optional<std::int64_t> cliente_id,
                                     const std::optional<std::string>& empleado_usuario,
                                     const std::vector<CargoExtra>& extras,
                                     std::optional<double> total_mostrado)
{
    // Carries out of the transaction what the steps after the commit need, so they don't have to
    // read the order again.
    struct Cobro
    {
        std::int64_t venta_id;
        std::int64_t numero_orden;
        std::optional<std::int64_t> mesa_id;
        std::string etiqueta;
        bool cerrada;
        double propina;
    };
    // The sale, the marks on its lines, the tip and the closing are one immediate
    // transaction: a retry after any failure can never charge the same dishes twice, and
    // a line cancelled from a tablet meanwhile is never charged.
    const Cobro cobro = en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        // Read after the transaction opens, so the state tested here still holds when the lines
        // are marked and the order is closed.
        const auto comanda = obtener_comanda(comanda_id);
        if (!comanda) {
            throw ErrorDeRegla("Esa comanda no existe.");
        }
        const std::string estado = comanda->texto("estado");
        if (estado != "Abierta") {
            throw ErrorDeRegla("La cuenta ya está " + minusculas_unicode(estado) + ".");
        }
        // A missing or negative tip becomes 0. Rounding it now makes the stored tip the same
        // amount that is compared with the money received.
        const double la_propina = redondear_moneda(std::max(0.0, propina.value_or(0.0)));
        exigir_monto_en_limite(la_propina);
        if (recibido) {
            exigir_monto_en_limite(*recibido);
        }
        const CifraDeCuenta cifra = _cifra_de_cuenta(c, comanda_id, cuenta_num, extras, cliente_id);
        // Tests the order lines rather than the cart, so extras alone cannot be charged.
        if (cifra.linea_ids.empty()) {
            throw ErrorDeRegla(cuenta_num ? "La cuenta " + std::to_string(*cuenta_num) +
                                                " no tiene platillos por cobrar."
                                          : std::string("No hay nada que cobrar en esta cuenta."));
        }
        const double cuenta = cifra.precios.total;
        // Compares in both directions: a bill that went down is refused as well as one that went
        // up. Without total_mostrado the comparison is skipped.
        if (total_mostrado && std::abs(*total_mostrado - cuenta) > TOLERANCIA_COBRO_CUENTA) {
            throw ErrorDeRegla("La cuenta cambió mientras la cobrabas (se agregó o se canceló un platillo). "
                               "Cancela este cobro y vuelve a cargarla para ver lo que se debe.");
        }
        std::optional<double> recibido_venta;
        if (recibido) {
            // The sale gets the money without the tip. With a bill of 200, a tip of 20 and 250
            // received, it records 230 against 200, and 30 is left over. With 210 received the 220
            // owed is not covered and the charge is refused.
            recibido_venta = redondear_moneda(*recibido - la_propina);
            const double debido = cuenta + la_propina;
            if (*recibido + TOLERANCIA_COBRO_CUENTA < debido) {
                throw ErrorDeRegla(
                    "Con " + en_pesos(*recibido) + " no alcanza: la cuenta es " + en_pesos(cuenta) +
                    (la_propina != 0 ? " más " + en_pesos(la_propina) + " de propina" : std::string()) +
                    ", en total " + en_pesos(debido) + ".");
            }
        }
        const auto& carrito = cifra.carrito;
        const auto& lineas = cifra.linea_ids;
        const double descuento = cifra.descuento_porcentaje;
        // A dish already served is never refused at payment for want of stock.
        const std::int64_t venta_id = _insertar_venta(c, carrito, metodo_pago, cliente, recibido_venta,
                                                      empleado_usuario, descuento, cliente_id, false);
        {
            std::string marcas;
            // Writes one placeholder per id, so three lines give "?, ?, ?". The list has at least
            // one entry, as an empty one was refused above.
            for (std::size_t i = 0; i < lineas.size(); ++i) {
                marcas += i ? ", ?" : "?";
            }
            SQLite::Statement st(c, "UPDATE comanda_lineas SET venta_id = ? WHERE venta_id IS NULL "
                                    "AND estado <> 'Cancelada' AND id IN (" +
                                        marcas + ")");
            st.bind(1, venta_id);
            // Parameter 1 is the sale, so the ids start at 2.
            int i = 2;
            for (const auto id : lineas) {
                st.bind(i++, id);
            }
            // The conditions repeat that a line is uncharged and not cancelled, so a shortfall in
            // changed rows means some line no longer qualifies. Throwing before the commit keeps
            // the sale inserted above from being stored.
            if (st.exec() != static_cast<int>(lineas.size())) {
                throw ErrorDeRegla("La cuenta cambió mientras se cobraba. Vuelve a intentarlo.");
            }
        }
        {
            // The waiter is copied from the order onto the sale, with no value when the order has
            // none.
            SQLite::Statement st(c, "UPDATE ventas SET propina = ?, mesero_id = ?, mesero = ? WHERE id = ?");
            st.bind(1, la_propina);
            vincular(st, 2, comanda->entero_opt("mesero_id"));
            vincular(st, 3, comanda->texto_opt("mesero"));
            st.bind(4, venta_id);
            st.exec();
        }
        bool cerrada = false;
        {
            // Counts over the whole order, not just this account. With accounts 1 and 2 pending,
            // charging 1 leaves the order open and charging 2 closes it.
            SQLite::Statement st(c, "SELECT COUNT(*) FROM comanda_lineas WHERE comanda_id = ? "
                                    "AND venta_id IS NULL AND estado <> 'Cancelada'");
            st.bind(1, comanda_id);
            st.executeStep();
            cerrada = st.getColumn(0).getInt64() == 0;
        }
        if (cerrada) {
            SQLite::Statement st(c, "UPDATE comandas SET estado = 'Cobrada', cerrada_en = ? WHERE id = ?");
            st.bind(1, reloj::ahora_texto());
            st.bind(2, comanda_id);
            st.exec();
        }
        tx.commit();
        return Cobro{venta_id,
                     comanda->entero("numero_orden"),
                     comanda->entero_opt("mesa_id"),
                     etiqueta_de_comanda(comanda),
                     cerrada,
                     la_propina};
    });

    // The charge is stored: what follows never turns it into a failed charge.
    if (cobro.cerrada && cobro.mesa_id) {
        // Skipped while the order has lines to charge, or when it has no table. A failure here is
        // logged and the sale id is still returned.
        try {
            separar_mesas(*cobro.mesa_id, empleado_usuario);
        } catch (const std::exception& e) {
            qWarning().noquote() << "No se separaron las mesas de la comanda" << comanda_id << ":"
                                 << e.what();
        }
    }
    // A separate try, so the audit entry is attempted even if separating the tables failed.
    // Account number and tip are added to the detail when there are any.
    try {
        std::string detalle = cobro.etiqueta + ", orden " + std::to_string(cobro.numero_orden);
        if (cuenta_num) {
            detalle += ", cuenta " + std::to_string(*cuenta_num);
        }
        if (cobro.propina != 0) {
            detalle += ", propina " + en_pesos(cobro.propina);
        }
        registrar_auditoria(empleado_usuario, accion::COBRAR_CUENTA, std::string("comandas"), comanda_id,
                            detalle);
    } catch (const std::exception& e) {
        qWarning().noquote() << "No se auditó el cobro de la comanda" << comanda_id << ":" << e.what();
    }
    return cobro.venta_id;
}

} // namespace velmora
