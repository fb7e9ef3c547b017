// How goods come into stock: manual movements, purchases from suppliers, and shopping
// lists, which are only plans and move nothing.
#include "datos/auditoria.h"
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/reloj.h"
#include "datos/sql.h"

#include <sqlite3.h>

#include <algorithm>

namespace velmora {

// Changes stock in variantes and records the change in movimientos_inventario: manual movements
// and purchases both adjust the count with a relative UPDATE and add a log row through
// _insertar_movimiento_inventario before the same commit. A purchase first stores a header, whose
// new id then ties together its detail rows and the reason text of its movements. Product and
// presentation names are read from the database and copied into those rows, so past records keep
// the wording of their day. Shopping lists live in their own tables, and saving one again replaces
// its items. Writers commit as their last step, so a throw on the way leaves before the commit.
double subtotal_de_compra(const ArticuloCompra& linea)
{
    // The result is not rounded: 3 units at 2.5 give 7.5.
    return static_cast<double>(linea.cantidad) * linea.costo_unitario;
}

// Adds the same unrounded subtotals that registrar_compra stores per line, so header and detail
// come from one formula: 3 at 2.5 plus 2 at 1.25 give 7.5 + 2.5 = 10.0. An empty purchase gives 0.
double total_de_compra(const std::vector<ArticuloCompra>& lineas)
{
    double total = 0.0;
    for (const auto& linea : lineas) {
        total += subtotal_de_compra(linea);
    }
    return total;
}

namespace {

// Works on its own copy and changes only the bytes a to z, whatever the locale. The bytes of
// accented UTF-8 letters fall outside that range and pass through unchanged.
std::string mayusculas_ascii(std::string s)
{
    for (char& ch : s) {
        if (ch >= 'a' && ch <= 'z') {
            // The arithmetic is done in int, hence the cast back: 'e' is 101, and 101 - 97 + 65 =
            // 69, which is 'E'.
            ch = static_cast<char>(ch - 'a' + 'A');
        }
    }
    return s;
}

// The store's own error for a line that names no presentation, as a foreign key would give it.
[[noreturn]] void presentacion_inexistente()
{
    // Carries both the general and the extended SQLite code, so a handler that looks at codes can
    // treat it like a constraint failure raised by the database itself.
    throw ErrorDeIntegridad("FOREIGN KEY constraint failed: la presentación no existe", SQLITE_CONSTRAINT,
                            SQLITE_CONSTRAINT_FOREIGNKEY);
}

// A snapshot taken at read time. The stock in it may be out of date by the time of a write, so it
// serves for early checks and messages, not for computing a new stock value.
struct DatosVariante
{
    std::int64_t producto_id = 0;
    std::string nombre_producto;
    std::optional<std::string> presentacion;
    std::int64_t stock = 0;
};

// The inner join means an empty result covers two cases: no presentation with that id, or one
// whose product row is missing.
std::optional<DatosVariante> leer_variante(SQLite::Database& c, std::int64_t variante_id)
{
    SQLite::Statement st(c, "SELECT v.producto_id, p.nombre, v.presentacion, v.stock FROM variantes v "
                            "JOIN productos p ON p.id = v.producto_id WHERE v.id = ?");
    st.bind(1, static_cast<std::int64_t>(variante_id));
    if (!st.executeStep()) {
        return std::nullopt;
    }
    DatosVariante d;
    d.producto_id = st.getColumn(0).getInt64();
    d.nombre_producto = st.getColumn(1).getString();
    // Reading a NULL column as a string would give empty text, so the test keeps "no presentation
    // text" distinct from an empty one.
    if (!st.getColumn(2).isNull()) {
        d.presentacion = st.getColumn(2).getString();
    }
    d.stock = st.getColumn(3).getInt64();
    return d;
}

// Date bounds on a stored timestamp column, both ends included.
void filtrar_fechas(std::string& sql, std::vector<std::string>& valores, const char* columna,
                    const std::optional<std::string>& fecha_inicio,
                    const std::optional<std::string>& fecha_fin)
{
    // Each bound is optional and independent. Values are pushed in the order their placeholders
    // are appended, because callers bind them by position. The column name is pasted into the SQL,
    // so it must be a fixed name from the code. date() drops the time of day, which is why a
    // record from 18:30 on the closing day still matches.
    if (fecha_inicio) {
        sql += std::string(" AND date(") + columna + ") >= date(?)";
        valores.push_back(*fecha_inicio);
    }
    if (fecha_fin) {
        sql += std::string(" AND date(") + columna + ") <= date(?)";
        valores.push_back(*fecha_fin);
    }
}

// Both callers ask this after opening their Transaccion, so the answer and the write that relies
// on it belong to the same transaction.
bool existe_lista(SQLite::Database& c, std::int64_t lista_id)
{
    SQLite::Statement st(c, "SELECT 1 FROM listas_compra WHERE id = ?");
    st.bind(1, static_cast<std::int64_t>(lista_id));
    return st.executeStep();
}

// A record by its id and its detail rows; nothing more is read when the record is missing.
std::pair<std::optional<Fila>, Filas> leer_con_detalle(SQLite::Database& c, const char* cabecera,
                                                       const char* detalle, std::int64_t id)
{
    // Both queries must take exactly one parameter, the record's id.
    SQLite::Statement st(c, cabecera);
    st.bind(1, id);
    std::pair<std::optional<Fila>, Filas> r;
    r.first = leer_fila(st);
    // An empty first means the record does not exist; a filled first with an empty second means a
    // record without detail rows.
    if (r.first) {
        SQLite::Statement lineas(c, detalle);
        lineas.bind(1, id);
        r.second = leer_filas(lineas);
    }
    return r;
}

// Shared by saving, deleting and marking, so a list that has disappeared is reported in the same
// words.
constexpr const char* FRASE_LISTA_NO_EXISTE = "Esa lista ya no existe.";

} // namespace

// ---- stock movements ----

void Database::_insertar_movimiento_inventario(SQLite::Database& cur, std::int64_t variante_id,
                                               const std::string& nombre_producto,
                                               const std::optional<std::string>& variante_desc,
                                               std::string_view tipo, std::int64_t cantidad,
                                               const std::optional<std::string>& motivo,
                                               const std::optional<std::string>& empleado_usuario)
{
    // Only appends the log row: it checks nothing, leaves the stock alone and opens no
    // transaction. Callers must run it on the connection, and inside the Transaccion, that carries
    // the matching stock update.
    SQLite::Statement st(
        cur, "INSERT INTO movimientos_inventario (fecha, variante_id, nombre_producto, variante_desc, "
             "tipo, cantidad, motivo, empleado_usuario) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    st.bind(1, reloj::ahora_texto());
    st.bind(2, static_cast<std::int64_t>(variante_id));
    st.bind(3, nombre_producto);
    vincular(st, 4, variante_desc);
    st.bind(5, std::string(tipo));
    // Stored as a positive amount by both callers; the direction is told by tipo, not by a sign.
    st.bind(6, static_cast<std::int64_t>(cantidad));
    // A missing reason is stored as empty text, whereas the optional presentation and employee go
    // through vincular.
    st.bind(7, motivo ? recortar(*motivo) : std::string());
    vincular(st, 8, empleado_usuario);
    st.exec();
}

// Returns the id of the new movement row. Type and quantity are checked before the database is
// used.
std::int64_t Database::registrar_movimiento_inventario(std::int64_t variante_id, std::string_view tipo,
                                                       std::int64_t cantidad,
                                                       const std::optional<std::string>& motivo,
                                                       const std::optional<std::string>& empleado_usuario)
{
    // The normalised text is what gets compared and later stored, so differences of letter case in
    // the caller's tipo do not reach the log.
    const std::string clase = mayusculas_ascii(recortar(tipo));
    if (clase != MOVIMIENTO_ENTRADA && clase != MOVIMIENTO_SALIDA) {
        throw ErrorDeRegla("Tipo de movimiento inválido.");
    }
    // A negative quantity would reverse the meaning of the movement: subtracting -3 would raise
    // the stock by 3.
    if (cantidad <= 0) {
        throw ErrorDeRegla("La cantidad debe ser mayor a cero.");
    }
    return en_conexion([&](SQLite::Database& c) {
        const auto variante = leer_variante(c, variante_id);
        if (!variante) {
            throw ErrorDeRegla("El producto no existe.");
        }
        // Builds the error without throwing it, so the early check and the guarded update report a
        // shortage in the same form, for example "Disponible: 3, solicitado: 5".
        auto insuficiente = [&](std::int64_t disponible) {
            return ErrorDeRegla("Stock insuficiente. Disponible: " + std::to_string(disponible) +
                                ", solicitado: " + std::to_string(cantidad));
        };
        // An early refusal based on the snapshot, before a transaction is opened. The condition in
        // the UPDATE below is the one that decides.
        if (clase == MOVIMIENTO_SALIDA && cantidad > variante->stock) {
            throw insuficiente(variante->stock);
        }
        Transaccion tx(c);
        // A relative change guarded in the same statement: a sale committed since the read
        // above is neither overwritten nor allowed to push the stock below zero.
        if (clase == MOVIMIENTO_SALIDA) {
            // With stock 5 and a quantity of 3 the row goes to 2. If a sale has meanwhile left 2,
            // the condition 2 >= 3 fails and no row changes.
            SQLite::Statement upd(c, "UPDATE variantes SET stock = stock - ? WHERE id = ? AND stock >= ?");
            upd.bind(1, static_cast<std::int64_t>(cantidad));
            upd.bind(2, static_cast<std::int64_t>(variante_id));
            upd.bind(3, static_cast<std::int64_t>(cantidad));
            // No changed row means too little stock or a presentation that is gone. The stock is
            // read again so the message shows the current figure; a vanished presentation is
            // reported as 0 available.
            if (upd.exec() == 0) {
                const auto ahora = leer_variante(c, variante_id);
                throw insuficiente(ahora ? ahora->stock : 0);
            }
        } else {
            SQLite::Statement upd(c, "UPDATE variantes SET stock = stock + ? WHERE id = ?");
            upd.bind(1, static_cast<std::int64_t>(cantidad));
            upd.bind(2, static_cast<std::int64_t>(variante_id));
            upd.exec();
        }
        _insertar_movimiento_inventario(c, variante_id, variante->nombre_producto, variante->presentacion,
                                        clase, cantidad, motivo, empleado_usuario);
        // Has to be read while the movement is still the latest insert on this connection.
        const std::int64_t id = c.getLastInsertRowid();
        tx.commit();
        return id;
    });
}

Filas Database::listar_movimientos_inventario(const std::optional<std::string>& fecha_inicio,
                                              const std::optional<std::string>& fecha_fin)
{
    return en_conexion([&](SQLite::Database& c) {
        // The constant condition lets each filter begin with AND, and the query stays valid when
        // no filter is given.
        std::string sql =
            "SELECT id, fecha, variante_id, nombre_producto, variante_desc, tipo, cantidad, motivo, "
            "empleado_usuario FROM movimientos_inventario WHERE 1 = 1";
        std::vector<std::string> valores;
        filtrar_fechas(sql, valores, "fecha", fecha_inicio, fecha_fin);
        // Movements with the same timestamp are ordered by id, so the listing order is stable.
        sql += " ORDER BY fecha DESC, id DESC";
        SQLite::Statement st(c, sql);
        // SQLite parameters are numbered from 1.
        int i = 1;
        for (const auto& v : valores) {
            st.bind(i++, v);
        }
        return leer_filas(st);
    });
}

// ---- purchases ----

std::int64_t Database::registrar_compra(std::int64_t proveedor_id, const std::vector<ArticuloCompra>& lineas,
                                        const std::optional<std::string>& empleado_usuario,
                                        std::string_view notas, bool actualizar_costo)
{
    return en_conexion([&](SQLite::Database& c) {
        std::string proveedor;
        {
            // Inactive suppliers are refused like unknown ones. The inner block ends the SELECT
            // before the writes begin.
            SQLite::Statement st(c, "SELECT nombre FROM proveedores WHERE id = ? AND activo = 1");
            st.bind(1, static_cast<std::int64_t>(proveedor_id));
            if (!st.executeStep()) {
                throw ErrorDeRegla("El proveedor seleccionado no existe.");
            }
            proveedor = st.getColumn(0).getString();
        }
        if (lineas.empty()) {
            throw ErrorDeRegla("Agrega al menos un producto a la compra.");
        }
        // The whole purchase is validated before the first write. A cost of 0 is accepted; a
        // quantity of 0 is not.
        for (const auto& linea : lineas) {
            if (linea.cantidad <= 0) {
                throw ErrorDeRegla("La cantidad de '" + linea.nombre + "' debe ser mayor a cero.");
            }
            if (linea.costo_unitario < 0) {
                throw ErrorDeRegla("El costo de '" + linea.nombre + "' no puede ser negativo.");
            }
        }
        const double total = total_de_compra(lineas);

        Transaccion tx(c);
        SQLite::Statement ins(c, "INSERT INTO compras (fecha, proveedor_id, nombre_proveedor, total, notas, "
                                 "empleado_usuario) VALUES (?, ?, ?, ?, ?, ?)");
        ins.bind(1, reloj::ahora_texto());
        ins.bind(2, static_cast<std::int64_t>(proveedor_id));
        ins.bind(3, proveedor);
        ins.bind(4, total);
        ins.bind(5, recortar(notas));
        vincular(ins, 6, empleado_usuario);
        ins.exec();
        // Must be taken before the detail and movement inserts, which replace the connection's
        // last row id.
        const std::int64_t compra_id = c.getLastInsertRowid();
        // This text is the movement's link back to its purchase: supplier Norte and id 12 give
        // "Compra a 'Norte' (folio #12)".
        const std::string motivo = "Compra a '" + proveedor + "' (folio #" + std::to_string(compra_id) + ")";

        // The three statements are prepared once and reused for each line.
        SQLite::Statement detalle(
            c, "INSERT INTO compra_detalle (compra_id, variante_id, nombre_producto, "
               "variante_desc, cantidad, costo_unitario, subtotal) VALUES (?, ?, ?, ?, ?, ?, ?)");
        SQLite::Statement stock(c, "UPDATE variantes SET stock = stock + ? WHERE id = ?");
        SQLite::Statement costo(c, "UPDATE productos SET precio_costo = ? WHERE id = ?");
        for (const auto& linea : lineas) {
            // The product comes from the presentation itself, never from the caller, so a
            // wrong pairing cannot change another product's cost.
            const auto variante = leer_variante(c, linea.variante_id);
            // The header is already inserted at this point, but the throw leaves before the
            // commit.
            if (!variante) {
                presentacion_inexistente();
            }
            detalle.bind(1, static_cast<std::int64_t>(compra_id));
            detalle.bind(2, static_cast<std::int64_t>(linea.variante_id));
            // The stored name comes from the database; the name in the caller's line is used just
            // for the validation messages.
            detalle.bind(3, variante->nombre_producto);
            vincular(detalle, 4, variante->presentacion);
            detalle.bind(5, static_cast<std::int64_t>(linea.cantidad));
            detalle.bind(6, linea.costo_unitario);
            detalle.bind(7, subtotal_de_compra(linea));
            detalle.exec();
            // A statement that has been run must be reset before it can be bound again; without
            // this the second line would fail.
            detalle.reset();

            // The addition is relative, so a presentation listed twice accumulates: stock 4 with
            // lines of 3 and 2 ends at 9.
            stock.bind(1, static_cast<std::int64_t>(linea.cantidad));
            stock.bind(2, static_cast<std::int64_t>(linea.variante_id));
            stock.exec();
            stock.reset();

            // The cost is written to the product, which its presentations share. When several
            // lines belong to one product the last one wins: costs of 10 and then 12 leave 12.
            if (actualizar_costo) {
                costo.bind(1, linea.costo_unitario);
                costo.bind(2, static_cast<std::int64_t>(variante->producto_id));
                costo.exec();
                costo.reset();
            }
            // One log entry per line, so two lines for the same presentation stay two movements.
            _insertar_movimiento_inventario(c, linea.variante_id, variante->nombre_producto,
                                            variante->presentacion, MOVIMIENTO_ENTRADA, linea.cantidad,
                                            motivo, empleado_usuario);
        }
        tx.commit();
        return compra_id;
    });
}

// An unknown id is not an error here: the record part comes back empty. Lines are returned in id
// order.
CompraConLineas Database::obtener_compra(std::int64_t compra_id)
{
    return en_conexion([&](SQLite::Database& c) {
        return leer_con_detalle(
            c,
            "SELECT id, fecha, proveedor_id, nombre_proveedor, total, notas, empleado_usuario "
            "FROM compras WHERE id = ?",
            "SELECT id, compra_id, variante_id, nombre_producto, variante_desc, cantidad, "
            "costo_unitario, subtotal FROM compra_detalle WHERE compra_id = ? ORDER BY id",
            compra_id);
    });
}

// The filters combine with AND, and an absent one places no limit.
Filas Database::listar_compras(const std::optional<std::string>& fecha_inicio,
                               const std::optional<std::string>& fecha_fin,
                               std::optional<std::int64_t> proveedor_id)
{
    return en_conexion([&](SQLite::Database& c) {
        std::string sql = "SELECT id, fecha, proveedor_id, nombre_proveedor, total, notas, empleado_usuario "
                          "FROM compras WHERE 1 = 1";
        std::vector<std::string> valores;
        filtrar_fechas(sql, valores, "fecha", fecha_inicio, fecha_fin);
        // Added after the date filters, so its placeholder is the last one. It stays out of
        // valores because that vector holds text and this value is bound as an integer.
        if (proveedor_id) {
            sql += " AND proveedor_id = ?";
        }
        sql += " ORDER BY fecha DESC, id DESC";
        SQLite::Statement st(c, sql);
        int i = 1;
        for (const auto& v : valores) {
            st.bind(i++, v);
        }
        if (proveedor_id) {
            // Here i is the position after the dates: 3 when both were given, 1 when neither was.
            st.bind(i, static_cast<std::int64_t>(*proveedor_id));
        }
        return leer_filas(st);
    });
}

// ---- shopping lists ----

std::int64_t Database::guardar_lista_compra(std::string_view nombre,
                                            const std::vector<ArticuloListaCompra>& articulos,
                                            std::optional<std::int64_t> proveedor_id,
                                            const std::optional<std::string>& notas,
                                            const std::optional<std::string>& empleado_usuario,
                                            std::optional<std::int64_t> lista_id)
{
    // The name is tested after recortar, and that same processed text is what gets saved.
    const std::string nombre_lista = recortar(nombre);
    if (nombre_lista.empty()) {
        throw ErrorDeRegla("La lista necesita un nombre para poder encontrarla después.");
    }
    if (articulos.empty()) {
        throw ErrorDeRegla("La lista está vacía: agrégale al menos un producto.");
    }
    for (const auto& a : articulos) {
        if (a.cantidad <= 0) {
            // Used just to decide whether there is a name to show; the message falls back to "?"
            // when nothing is left of it.
            const std::string quien = recortar(a.nombre_producto);
            throw ErrorDeRegla("La cantidad de '" + (quien.empty() ? std::string("?") : a.nombre_producto) +
                               "' debe ser mayor a cero.");
        }
    }
    // Empty notes are treated as no notes, so both cases are stored alike.
    const std::optional<std::string> notas_guardadas = notas && !notas->empty() ? notas : std::nullopt;
    return en_conexion([&](SQLite::Database& c) {
        std::optional<std::string> nombre_proveedor;
        // The lookup copies the supplier's name into the list. Unlike a purchase it does not
        // require an active supplier, and finding no row leaves the name empty instead of raising
        // an error here.
        if (proveedor_id) {
            SQLite::Statement st(c, "SELECT nombre FROM proveedores WHERE id = ?");
            st.bind(1, static_cast<std::int64_t>(*proveedor_id));
            if (st.executeStep()) {
                nombre_proveedor = st.getColumn(0).getString();
            }
        }
        Transaccion tx(c);
        std::int64_t id = 0;
        // With an id the existing list is rewritten; its date, purchased state and original
        // employee stay as they were, and empleado_usuario is not used. Without one a new pending
        // list is created.
        if (lista_id) {
            if (!existe_lista(c, *lista_id)) {
                throw ErrorDeRegla(FRASE_LISTA_NO_EXISTE);
            }
            id = *lista_id;
            SQLite::Statement upd(
                c, "UPDATE listas_compra SET nombre = ?, proveedor_id = ?, nombre_proveedor = ?, "
                   "notas = ? WHERE id = ?");
            upd.bind(1, nombre_lista);
            vincular(upd, 2, proveedor_id);
            vincular(upd, 3, nombre_proveedor);
            vincular(upd, 4, notas_guardadas);
            upd.bind(5, static_cast<std::int64_t>(id));
            upd.exec();
            // Items are replaced as a whole, not merged: a list of five saved again with three
            // ends up with three. The transaction keeps the removal and the new rows together.
            SQLite::Statement del(c, "DELETE FROM lista_compra_detalle WHERE lista_id = ?");
            del.bind(1, static_cast<std::int64_t>(id));
            del.exec();
        } else {
            SQLite::Statement ins(
                c, "INSERT INTO listas_compra (nombre, fecha, proveedor_id, nombre_proveedor, notas, "
                   "comprada, empleado_usuario) VALUES (?, ?, ?, ?, ?, 0, ?)");
            ins.bind(1, nombre_lista);
            ins.bind(2, reloj::ahora_texto());
            vincular(ins, 3, proveedor_id);
            vincular(ins, 4, nombre_proveedor);
            vincular(ins, 5, notas_guardadas);
            vincular(ins, 6, empleado_usuario);
            ins.exec();
            // Taken before the item inserts, which would replace it.
            id = c.getLastInsertRowid();
        }
        SQLite::Statement item(c, "INSERT INTO lista_compra_detalle (lista_id, variante_id, nombre_producto, "
                                  "variante_desc, cantidad, costo_estimado) VALUES (?, ?, ?, ?, ?, ?)");
        for (const auto& a : articulos) {
            item.bind(1, static_cast<std::int64_t>(id));
            vincular(item, 2, a.variante_id);
            item.bind(3, a.nombre_producto);
            vincular(item, 4, a.variante_desc);
            item.bind(5, static_cast<std::int64_t>(a.cantidad));
            vincular(item, 6, a.costo_estimado);
            item.exec();
            item.reset();
        }
        tx.commit();
        return id;
    });
}

// Count and estimated total are computed at query time from the items. An item without an
// estimated cost counts as 0: 2 at 10 plus 3 without a cost give 20. A list with no items shows 0
// for both.
Filas Database::listar_listas_compra(bool incluir_compradas)
{
    return en_conexion([&](SQLite::Database& c) {
        std::string sql =
            "SELECT l.id, l.nombre, l.fecha, l.proveedor_id, l.nombre_proveedor, l.notas, l.comprada, "
            "l.fecha_comprada, l.empleado_usuario, "
            "(SELECT COUNT(*) FROM lista_compra_detalle d WHERE d.lista_id = l.id) AS renglones, "
            "(SELECT COALESCE(SUM(d.cantidad * COALESCE(d.costo_estimado, 0)), 0.0) FROM "
            "lista_compra_detalle d "
            "WHERE d.lista_id = l.id) AS total_estimado FROM listas_compra l";
        if (!incluir_compradas) {
            sql += " WHERE l.comprada = 0";
        }
        // Pending lists come before purchased ones, and within each group the newest is first.
        sql += " ORDER BY l.comprada ASC, l.fecha DESC, l.id DESC";
        SQLite::Statement st(c, sql);
        return leer_filas(st);
    });
}

// Follows the same convention as obtener_compra: an empty record part means there is no such list.
ListaConArticulos Database::obtener_lista_compra(std::int64_t lista_id)
{
    return en_conexion([&](SQLite::Database& c) {
        return leer_con_detalle(c,
                                "SELECT id, nombre, fecha, proveedor_id, nombre_proveedor, notas, comprada, "
                                "fecha_comprada, empleado_usuario FROM listas_compra WHERE id = ?",
                                "SELECT id, lista_id, variante_id, nombre_producto, variante_desc, cantidad, "
                                "costo_estimado FROM lista_compra_detalle WHERE lista_id = ? ORDER BY id",
                                lista_id);
    });
}

void Database::eliminar_lista_compra(std::int64_t lista_id,
                                     const std::optional<std::string>& empleado_usuario)
{
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        // The name is read before the deletion because the audit text needs it and the row will be
        // gone by then.
        std::string nombre;
        {
            SQLite::Statement st(c, "SELECT nombre FROM listas_compra WHERE id = ?");
            st.bind(1, static_cast<std::int64_t>(lista_id));
            if (!st.executeStep()) {
                throw ErrorDeRegla(FRASE_LISTA_NO_EXISTE);
            }
            nombre = st.getColumn(0).getString();
        }
        // Items go first, so no detail row is left pointing to a missing list, which an enforced
        // foreign key would reject.
        SQLite::Statement items(c, "DELETE FROM lista_compra_detalle WHERE lista_id = ?");
        items.bind(1, static_cast<std::int64_t>(lista_id));
        items.exec();
        SQLite::Statement lista(c, "DELETE FROM listas_compra WHERE id = ?");
        lista.bind(1, static_cast<std::int64_t>(lista_id));
        lista.exec();
        // Written on the same connection before the commit, so the deletion and its audit entry
        // are committed together.
        _registrar_auditoria(c, empleado_usuario, accion::ELIMINAR_LISTA_COMPRA, std::string("listas_compra"),
                             lista_id, "Se eliminó la lista de compra '" + nombre + "'.");
        tx.commit();
    });
}

// Changes just the list's state. Goods enter stock through registrar_compra, not by marking a
// list.
void Database::marcar_lista_comprada(std::int64_t lista_id, bool comprada)
{
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        // An UPDATE on an unknown id would quietly change nothing, so absence is checked
        // explicitly.
        if (!existe_lista(c, lista_id)) {
            throw ErrorDeRegla(FRASE_LISTA_NO_EXISTE);
        }
        SQLite::Statement st(c, "UPDATE listas_compra SET comprada = ?, fecha_comprada = ? WHERE id = ?");
        st.bind(1, comprada ? 1 : 0);
        // Unmarking clears the purchase date; marking a list that is already purchased replaces
        // the date with the current one.
        vincular(st, 2, comprada ? std::optional<std::string>(reloj::ahora_texto()) : std::nullopt);
        st.bind(3, static_cast<std::int64_t>(lista_id));
        st.exec();
        tx.commit();
    });
}

// Returns proposals without saving them; storing them as a list takes a separate call to
// guardar_lista_compra.
std::vector<SugerenciaCompra> Database::sugerencia_lista_compra()
{
    // The low-stock listing of the catalogue, in its order (lowest stock first).
    const Filas bajos = productos_stock_bajo();
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement costo_producto(c, "SELECT precio_costo FROM productos WHERE id = ?");
        std::vector<SugerenciaCompra> r;
        for (const auto& v : bajos) {
            SugerenciaCompra s;
            s.variante_id = v.entero("id");
            s.nombre_producto = v.texto("nombre_producto");
            s.variante_desc = recortar(v.texto("presentacion"));
            s.stock = v.entero("stock");
            s.stock_minimo = v.entero("stock_minimo");
            // Orders what is missing to reach the minimum, and at least 1: minimum 10 with stock 4
            // gives 6, while stock equal to the minimum gives 0 and is raised to 1.
            // guardar_lista_compra would refuse a quantity of 0.
            s.cantidad = std::max<std::int64_t>(1, s.stock_minimo - s.stock);
            // The effective cost: the presentation's own (a stored 0 included), else the product's.
            s.costo_estimado = v.real_opt("precio_costo");
            if (!s.costo_estimado) {
                costo_producto.bind(1, v.entero("producto_id"));
                // A missing product and a NULL cost end the same way, with the estimate left empty
                // instead of shown as 0.
                if (costo_producto.executeStep() && !costo_producto.getColumn(0).isNull()) {
                    s.costo_estimado = costo_producto.getColumn(0).getDouble();
                }
                // Frees the statement for the next item that needs the product's cost.
                costo_producto.reset();
            }
            r.push_back(std::move(s));
        }
        return r;
    });
}

} // namespace velmora
