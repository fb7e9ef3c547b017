// The file format: creation of what is missing, the in-place upgrade and the one-time
// rebuild of `comandas`. No version number: every step looks before it acts.
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/datos_ejemplo.h"

#include <sqlite3.h>

#include <set>
#include <sstream>

namespace velmora {

namespace {

// Current definition of `comandas`, also used by the rebuild under another name.
constexpr const char* DEF_COMANDAS = R"((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    mesa_id INTEGER REFERENCES mesas(id),
    numero_orden INTEGER NOT NULL,
    fecha_servicio TEXT NOT NULL,
    comensales INTEGER,
    mesero_id INTEGER,
    tipo TEXT NOT NULL DEFAULT 'Mesa',
    cliente TEXT,
    mesero TEXT,
    abierta_en TEXT NOT NULL,
    cerrada_en TEXT,
    estado TEXT NOT NULL DEFAULT 'Abierta',
    cobro_pedido_en TEXT,
    propina_pedida REAL,
    cobro_cuenta INTEGER
))";

// The rebuild's INSERT uses this list, and its SELECT supplies 15 values matched purely by
// position. A column added to DEF_COMANDAS has to be added here and at the same place in that
// SELECT, or the rebuild loses its data or shifts values into the wrong columns.
constexpr const char* COLUMNAS_COMANDAS =
    "id, mesa_id, numero_orden, fecha_servicio, comensales, mesero_id, tipo, cliente, mesero, "
    "abierta_en, cerrada_en, estado, cobro_pedido_en, propina_pedida, cobro_cuenta";

// An order number is unique within its service date: order 12 may exist on two different dates but
// not twice on one. The column order also lets the index serve searches by date alone.
constexpr const char* IDX_COMANDAS_ORDEN =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_comandas_orden_del_dia ON comandas (fecha_servicio, numero_orden)";
// At most one open order per table. Rows whose estado is not 'Abierta' stay outside the index, so
// a table can gather any number of closed orders. SQLite treats NULLs in a unique index as
// distinct, so orders without a table may be open side by side.
constexpr const char* IDX_COMANDAS_MESA = "CREATE UNIQUE INDEX IF NOT EXISTS idx_comandas_mesa_abierta ON "
                                          "comandas (mesa_id) WHERE estado = 'Abierta'";
// Two active variants of one product cannot share a presentation text. Rows with activo = 0 are
// not indexed, and those with a NULL presentacion never clash with each other.
constexpr const char* IDX_VARIANTES_PRESENTACION =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_variantes_producto_presentacion "
    "ON variantes (producto_id, presentacion) WHERE activo = 1";

// Looks in SQLite's own catalogue, where `tipo` is a word such as "table" or "index". The name
// comparison is case-sensitive, so it has to be spelled as the file stores it.
bool existe(SQLite::Database& c, const char* tipo, const std::string& nombre)
{
    SQLite::Statement st(c, "SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?");
    st.bind(1, tipo);
    st.bind(2, nombre);
    return st.executeStep();
}

// Returns the column names as the file really has them, whatever the CREATE statements here say. A
// table that does not exist gives an empty set, not an error, so callers that go on to alter the
// table need it created first.
std::set<std::string> columnas_de(SQLite::Database& c, const std::string& tabla)
{
    std::set<std::string> cols;
    SQLite::Statement st(c, "SELECT name FROM pragma_table_info(?)");
    st.bind(1, tabla);
    while (st.executeStep()) {
        cols.insert(st.getColumn(0).getString());
    }
    return cols;
}

// Adds `columna` with `definicion` at the end of `tabla` when it is missing; says whether it did.
bool agregar_columna(SQLite::Database& c, std::set<std::string>& cols, const std::string& tabla,
                     const std::string& columna, const std::string& definicion)
{
    // This check makes a second run harmless, since SQLite rejects adding a column that is already
    // there. The false result also keeps callers from repeating a backfill.
    if (cols.count(columna)) {
        return false;
    }
    // Identifiers cannot be bound as parameters, so the statement is joined from text; the callers
    // here pass literals. SQLite accepts NOT NULL on an added column when a non-null default comes
    // with it, which is why those definitions carry a DEFAULT. Existing rows then read that
    // default.
    c.exec("ALTER TABLE " + tabla + " ADD COLUMN " + columna + " " + definicion);
    // Keeps the caller's set in step with the table, so several additions can share one
    // columnas_de call. If the ALTER throws, the set stays unchanged.
    cols.insert(columna);
    return true;
}

// Quotes a value for the text of an error message. Inner quotes are not doubled, so the result is
// not meant for building SQL.
std::string comillas(const std::string& s)
{
    std::string r = "\"";
    r += s;
    r += "\"";
    return r;
}

// A unique index that an older file's rows break: the file stays as it was and start-up
// stops with a sentence that names the table and the clashing values.
void crear_indice_unico(SQLite::Database& c, const char* sql, const std::string& tabla,
                        const std::vector<std::string>& columnas, const std::string& condicion)
{
    // The index creation itself is the test for duplicates; the search for the clashing rows costs
    // nothing unless it fails.
    try {
        c.exec(sql);
    } catch (const SQLite::Exception& e) {
        // The low byte is SQLite's primary result code. An extended code such as 2067 (unique
        // constraint) gives 2067 & 0xff = 19, which is SQLITE_CONSTRAINT, so both forms match.
        // Other failures, such as a full disk or a locked file, go on unchanged.
        if ((e.getErrorCode() & 0xff) != SQLITE_CONSTRAINT) {
            throw;
        }
        // The same list serves as SELECT and GROUP BY, for example "producto_id, presentacion", so
        // each result column lines up with the entry of `columnas` at the same index.
        std::string lista;
        for (const auto& col : columnas) {
            lista += (lista.empty() ? "" : ", ") + col;
        }
        std::string consulta = "SELECT " + lista + " FROM " + tabla;
        // `condicion` has to describe the rows the index really compares: its WHERE clause plus IS
        // NOT NULL for nullable columns. GROUP BY puts NULLs in one group while a unique index
        // keeps them apart, so without that part the message could blame rows that do not clash.
        if (!condicion.empty()) {
            consulta += " WHERE " + condicion;
        }
        // One repeated group is enough for the message; further clashes show up on a later run,
        // once this one has been resolved.
        consulta += " GROUP BY " + lista + " HAVING COUNT(*) > 1 LIMIT 1";
        std::string valores;
        // A failed CREATE INDEX undoes just that statement, so the surrounding transaction can
        // still be read here.
        SQLite::Statement st(c, consulta);
        if (st.executeStep()) {
            for (int i = 0; i < st.getColumnCount(); ++i) {
                auto col = st.getColumn(i);
                // Numbers are read as text and quoted too: product 7 with presentation Grande
                // gives `producto_id "7", presentacion "Grande"`.
                valores += (i ? ", " : "") + columnas[static_cast<std::size_t>(i)] + " " +
                           (col.isNull() ? std::string("vacío") : comillas(col.getString()));
            }
        }
        // This exception takes the place of the SQLite one and leaves the caller's block before
        // its tx.commit().
        throw ErrorDeRegla("No se puede abrir la base de datos: la tabla " + tabla +
                           " tiene filas repetidas (" + valores +
                           ") y esta versión no las admite. Sus datos quedaron sin cambios.");
    }
}

} // namespace

// Creates whatever tables, indexes and seed rows are missing. CREATE TABLE IF NOT EXISTS leaves an
// existing table alone even when its columns differ from the text here, so steps that rely on a
// column an older file may lack check for it first. It has to run before _migrar_esquema, whose
// ALTER TABLE statements fail on a table that does not exist.
void Database::_crear_tablas()
{
    en_conexion([](SQLite::Database& c) {
        // Creating tables and indexes is transactional in SQLite, so tables, indexes and seeds
        // take effect together at the commit on the last line of the block.
        Transaccion tx(c);

        // Stations and their seeds.
        c.exec(R"(CREATE TABLE IF NOT EXISTS areas (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            nombre TEXT NOT NULL UNIQUE,
            impresora TEXT,
            orden INTEGER NOT NULL DEFAULT 0,
            la_atienden_meseros INTEGER NOT NULL DEFAULT 0,
            activa INTEGER NOT NULL DEFAULT 1))");
        {
            // An existing `areas` table may still lack this column, and an INSERT naming it would
            // fail. Such a file gets the column later, in _migrar_esquema. The columns are read
            // after the CREATE, so a new file reports it as present.
            const bool con_meseros = columnas_de(c, "areas").count("la_atienden_meseros") > 0;
            // Seeds are matched by exact name on each run. A station that was switched off is
            // still found and stays off, while one that was renamed is no longer found and its
            // seed is inserted again.
            for (const auto& semilla : AREAS_INICIALES) {
                SQLite::Statement hay(c, "SELECT 1 FROM areas WHERE nombre = ?");
                hay.bind(1, semilla.nombre);
                if (hay.executeStep()) {
                    continue;
                }
                if (con_meseros) {
                    SQLite::Statement ins(c, "INSERT INTO areas (nombre, orden, la_atienden_meseros, activa) "
                                             "VALUES (?, ?, ?, 1)");
                    ins.bind(1, semilla.nombre);
                    ins.bind(2, semilla.orden);
                    ins.bind(3, semilla.la_atienden_meseros ? 1 : 0);
                    ins.exec();
                } else {
                    // The seed's waiter flag cannot be stored here. When _migrar_esquema adds the
                    // column, the row gets 0 unless its name is recognised there as "bar".
                    SQLite::Statement ins(c, "INSERT INTO areas (nombre, orden, activa) VALUES (?, ?, 1)");
                    ins.bind(1, semilla.nombre);
                    ins.bind(2, semilla.orden);
                    ins.exec();
                }
            }
        }

        // Catalogue, sales, people, money and stock.
        c.exec(R"(CREATE TABLE IF NOT EXISTS productos (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            nombre TEXT NOT NULL,
            descripcion TEXT,
            categoria TEXT,
            tipo_producto TEXT,
            precio_costo REAL NOT NULL DEFAULT 0,
            precio_venta REAL NOT NULL DEFAULT 0,
            proveedor TEXT,
            proveedor_id INTEGER REFERENCES proveedores(id),
            activo INTEGER NOT NULL DEFAULT 1,
            es_ejemplo INTEGER NOT NULL DEFAULT 0,
            clave_prod_serv TEXT,
            clave_unidad TEXT,
            area_id INTEGER REFERENCES areas(id),
            controla_stock INTEGER NOT NULL DEFAULT 0,
            alerta_stock INTEGER NOT NULL DEFAULT 1,
            imagen BLOB))");
        // Has to be asked before the CREATE below, after which the table exists in either case.
        const bool variantes_nueva = !existe(c, "table", "variantes");
        // `codigo` is unique but nullable, so any number of variants may have no code while two
        // equal codes are refused.
        c.exec(R"(CREATE TABLE IF NOT EXISTS variantes (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            producto_id INTEGER NOT NULL REFERENCES productos(id),
            presentacion TEXT,
            codigo TEXT UNIQUE,
            stock INTEGER NOT NULL DEFAULT 0,
            stock_minimo INTEGER NOT NULL DEFAULT 5,
            precio_venta REAL,
            precio_costo REAL,
            activo INTEGER NOT NULL DEFAULT 1,
            es_ejemplo INTEGER NOT NULL DEFAULT 0))");
        // An older file may lack `activo` on variantes until the upgrade; the partial index
        // waits for it there.
        if (variantes_nueva || columnas_de(c, "variantes").count("activo")) {
            // An index of this name is left as it is, even an older one without a WHERE clause;
            // _migrar_esquema inspects its definition and replaces it if needed.
            if (!existe(c, "index", "idx_variantes_producto_presentacion")) {
                crear_indice_unico(c, IDX_VARIANTES_PRESENTACION, "variantes",
                                   {"producto_id", "presentacion"},
                                   "activo = 1 AND presentacion IS NOT NULL");
            }
        }
        c.exec("CREATE INDEX IF NOT EXISTS idx_variantes_producto_id ON variantes (producto_id)");
        c.exec(R"(CREATE TABLE IF NOT EXISTS ventas (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            fecha TEXT NOT NULL,
            total REAL NOT NULL,
            costo_total REAL NOT NULL,
            metodo_pago TEXT,
            cliente TEXT,
            cliente_id INTEGER REFERENCES clientes(id),
            recibido REAL,
            cambio REAL,
            descuento_porcentaje INTEGER NOT NULL DEFAULT 0,
            descuento_monto REAL NOT NULL DEFAULT 0,
            saldo_pendiente REAL NOT NULL DEFAULT 0,
            mesero_id INTEGER,
            mesero TEXT,
            propina REAL NOT NULL DEFAULT 0))");
        // Each line stores its own product name, price and cost, and variante_id may be NULL, so a
        // sale line can be read without its catalogue row and later price changes do not alter it.
        c.exec(R"(CREATE TABLE IF NOT EXISTS venta_detalle (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            venta_id INTEGER NOT NULL REFERENCES ventas(id),
            variante_id INTEGER REFERENCES variantes(id),
            nombre_producto TEXT NOT NULL,
            variante_desc TEXT,
            cantidad INTEGER NOT NULL,
            precio_unitario REAL NOT NULL,
            costo_unitario REAL NOT NULL,
            subtotal REAL NOT NULL))");
        // venta_id is nullable, so a terminal charge can be recorded without a sale. In `cfdis`
        // below it is NOT NULL: an invoice row needs an existing sale, though its uuid and xml may
        // be empty while estado and error tell how it went.
        c.exec(R"(CREATE TABLE IF NOT EXISTS cobros_terminal (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            venta_id INTEGER REFERENCES ventas(id),
            fecha TEXT NOT NULL,
            estado TEXT NOT NULL,
            proveedor TEXT NOT NULL,
            order_id TEXT,
            terminal_id TEXT,
            monto REAL NOT NULL,
            respuesta_raw TEXT,
            error TEXT,
            empleado_usuario TEXT))");
        c.exec("CREATE INDEX IF NOT EXISTS idx_cobros_terminal_venta_id ON cobros_terminal (venta_id)");
        c.exec(R"(CREATE TABLE IF NOT EXISTS cfdis (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            venta_id INTEGER NOT NULL REFERENCES ventas(id),
            fecha TEXT NOT NULL,
            estado TEXT NOT NULL,
            uuid TEXT,
            serie TEXT,
            folio TEXT,
            receptor_rfc TEXT NOT NULL,
            receptor_nombre TEXT NOT NULL,
            total REAL NOT NULL,
            xml TEXT,
            pdf_base64 TEXT,
            error TEXT,
            empleado_usuario TEXT))");
        c.exec("CREATE INDEX IF NOT EXISTS idx_cfdis_venta_id ON cfdis (venta_id)");
        c.exec("CREATE TABLE IF NOT EXISTS config (clave TEXT PRIMARY KEY, valor TEXT)");
        // UNIQUE compares `usuario` case-sensitively, so "caja" and "Caja" count as two users.
        c.exec(R"(CREATE TABLE IF NOT EXISTS empleados (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            usuario TEXT UNIQUE NOT NULL,
            password_hash TEXT NOT NULL,
            nombre_completo TEXT NOT NULL,
            es_admin INTEGER NOT NULL DEFAULT 0,
            activo INTEGER NOT NULL DEFAULT 1,
            permisos_json TEXT))");
        c.exec(R"(CREATE TABLE IF NOT EXISTS impresoras (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            alias TEXT NOT NULL,
            nombre_sistema TEXT NOT NULL,
            predeterminada INTEGER NOT NULL DEFAULT 0))");
        c.exec(R"(CREATE TABLE IF NOT EXISTS clientes (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            nombre TEXT NOT NULL,
            telefono TEXT NOT NULL,
            correo TEXT,
            direccion TEXT,
            descuento INTEGER NOT NULL DEFAULT 0,
            activo INTEGER NOT NULL DEFAULT 1,
            tiene_tarjeta INTEGER NOT NULL DEFAULT 0,
            numero_tarjeta TEXT,
            es_ejemplo INTEGER NOT NULL DEFAULT 0,
            rfc TEXT,
            uso_cfdi TEXT,
            regimen_fiscal TEXT,
            codigo_postal_fiscal TEXT,
            limite_credito REAL NOT NULL DEFAULT 0))");
        c.exec(R"(CREATE TABLE IF NOT EXISTS proveedores (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            nombre TEXT NOT NULL,
            contacto TEXT,
            telefono TEXT,
            correo TEXT,
            direccion TEXT,
            notas TEXT,
            activo INTEGER NOT NULL DEFAULT 1,
            es_ejemplo INTEGER NOT NULL DEFAULT 0))");
        c.exec(R"(CREATE TABLE IF NOT EXISTS servicios (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            nombre TEXT NOT NULL,
            costo REAL NOT NULL,
            activo INTEGER NOT NULL DEFAULT 1,
            es_ejemplo INTEGER NOT NULL DEFAULT 0))");
        // Both dia_semana and dias_semana are part of a new file. The copy from the first to the
        // second in _migrar_esquema happens just when that step has to add dias_semana, so it does
        // not run on a table created here.
        c.exec(R"(CREATE TABLE IF NOT EXISTS promociones (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            tipo TEXT NOT NULL,
            producto_id INTEGER REFERENCES productos(id),
            nombre_producto TEXT,
            porcentaje REAL,
            precio_especial REAL,
            dia_semana INTEGER,
            dias_semana TEXT,
            alcance TEXT NOT NULL DEFAULT 'TODOS',
            alcance_categoria TEXT,
            fecha_inicio TEXT,
            fecha_fin TEXT,
            repetir TEXT,
            activo INTEGER NOT NULL DEFAULT 1))");
        c.exec(R"(CREATE TABLE IF NOT EXISTS movimientos_caja (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            fecha TEXT NOT NULL,
            tipo TEXT NOT NULL,
            monto REAL NOT NULL,
            concepto TEXT,
            empleado_usuario TEXT))");
        c.exec(R"(CREATE TABLE IF NOT EXISTS movimientos_inventario (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            fecha TEXT NOT NULL,
            variante_id INTEGER NOT NULL REFERENCES variantes(id),
            nombre_producto TEXT NOT NULL,
            variante_desc TEXT,
            tipo TEXT NOT NULL,
            cantidad INTEGER NOT NULL,
            motivo TEXT,
            empleado_usuario TEXT))");
        c.exec(R"(CREATE TABLE IF NOT EXISTS devoluciones (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            venta_id INTEGER NOT NULL REFERENCES ventas(id),
            fecha TEXT NOT NULL,
            motivo TEXT,
            monto_total REAL NOT NULL,
            empleado_usuario TEXT))");
        c.exec(R"(CREATE TABLE IF NOT EXISTS devolucion_detalle (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            devolucion_id INTEGER NOT NULL REFERENCES devoluciones(id),
            variante_id INTEGER REFERENCES variantes(id),
            nombre_producto TEXT NOT NULL,
            variante_desc TEXT,
            cantidad INTEGER NOT NULL,
            precio_unitario REAL NOT NULL,
            subtotal REAL NOT NULL))");
        c.exec(R"(CREATE TABLE IF NOT EXISTS compras (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            fecha TEXT NOT NULL,
            proveedor_id INTEGER NOT NULL REFERENCES proveedores(id),
            nombre_proveedor TEXT NOT NULL,
            total REAL NOT NULL,
            notas TEXT,
            empleado_usuario TEXT))");
        c.exec(R"(CREATE TABLE IF NOT EXISTS compra_detalle (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            compra_id INTEGER NOT NULL REFERENCES compras(id),
            variante_id INTEGER REFERENCES variantes(id),
            nombre_producto TEXT NOT NULL,
            variante_desc TEXT,
            cantidad INTEGER NOT NULL,
            costo_unitario REAL NOT NULL,
            subtotal REAL NOT NULL))");
        c.exec(R"(CREATE TABLE IF NOT EXISTS listas_compra (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            nombre TEXT NOT NULL,
            fecha TEXT NOT NULL,
            proveedor_id INTEGER REFERENCES proveedores(id),
            nombre_proveedor TEXT,
            notas TEXT,
            comprada INTEGER NOT NULL DEFAULT 0,
            fecha_comprada TEXT,
            empleado_usuario TEXT))");
        c.exec(R"(CREATE TABLE IF NOT EXISTS lista_compra_detalle (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            lista_id INTEGER NOT NULL REFERENCES listas_compra(id),
            variante_id INTEGER REFERENCES variantes(id),
            nombre_producto TEXT NOT NULL,
            variante_desc TEXT,
            cantidad INTEGER NOT NULL,
            costo_estimado REAL))");
        // The opening columns are mandatory and the closing ones nullable, so a shift can be
        // stored when it opens and completed when it closes.
        c.exec(R"(CREATE TABLE IF NOT EXISTS turnos_caja (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            empleado_usuario TEXT NOT NULL,
            fecha_apertura TEXT NOT NULL,
            monto_apertura REAL NOT NULL,
            fecha_cierre TEXT,
            monto_esperado REAL,
            monto_contado REAL,
            diferencia REAL,
            notas_cierre TEXT))");
        // entidad_id is a plain number without a foreign key, so an audit entry neither prevents
        // the deletion of the row it names nor disappears with it.
        c.exec(R"(CREATE TABLE IF NOT EXISTS auditoria (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            fecha TEXT NOT NULL,
            empleado_usuario TEXT,
            accion TEXT NOT NULL,
            entidad TEXT,
            entidad_id INTEGER,
            detalle TEXT))");

        // The indexes on columns the upgrade never adds.
        c.exec("CREATE INDEX IF NOT EXISTS idx_ventas_fecha ON ventas (fecha)");
        c.exec("CREATE INDEX IF NOT EXISTS idx_venta_detalle_venta_id ON venta_detalle (venta_id)");
        c.exec("CREATE INDEX IF NOT EXISTS idx_venta_detalle_variante_id ON venta_detalle (variante_id)");
        c.exec("CREATE INDEX IF NOT EXISTS idx_movimientos_caja_fecha ON movimientos_caja (fecha)");
        c.exec(
            "CREATE INDEX IF NOT EXISTS idx_movimientos_inventario_fecha ON movimientos_inventario (fecha)");
        c.exec("CREATE INDEX IF NOT EXISTS idx_movimientos_inventario_variante_id "
               "ON movimientos_inventario (variante_id)");
        c.exec("CREATE INDEX IF NOT EXISTS idx_promociones_producto_id ON promociones (producto_id)");
        c.exec("CREATE INDEX IF NOT EXISTS idx_devoluciones_venta_id ON devoluciones (venta_id)");
        c.exec("CREATE INDEX IF NOT EXISTS idx_devolucion_detalle_variante_id ON devolucion_detalle "
               "(variante_id)");
        c.exec("CREATE INDEX IF NOT EXISTS idx_turnos_caja_fecha_apertura ON turnos_caja (fecha_apertura)");
        c.exec("CREATE INDEX IF NOT EXISTS idx_auditoria_fecha ON auditoria (fecha)");
        c.exec("CREATE INDEX IF NOT EXISTS idx_compras_fecha ON compras (fecha)");
        c.exec("CREATE INDEX IF NOT EXISTS idx_compras_proveedor_id ON compras (proveedor_id)");
        c.exec("CREATE INDEX IF NOT EXISTS idx_compra_detalle_compra_id ON compra_detalle (compra_id)");
        c.exec("CREATE INDEX IF NOT EXISTS idx_compra_detalle_variante_id ON compra_detalle (variante_id)");

        // The floor: table types and their seeds, tables, orders, devices, reservations.
        c.exec(R"(CREATE TABLE IF NOT EXISTS tipos_mesa (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            nombre TEXT NOT NULL UNIQUE,
            capacidad INTEGER NOT NULL,
            forma TEXT NOT NULL DEFAULT 'redonda',
            activo INTEGER NOT NULL DEFAULT 1))");
        // Seeded by exact name like the stations. Changing a seed's capacity or shape in the list
        // does not touch a row that already exists under that name.
        for (const auto& semilla : TIPOS_MESA_INICIALES) {
            SQLite::Statement hay(c, "SELECT 1 FROM tipos_mesa WHERE nombre = ?");
            hay.bind(1, semilla.nombre);
            if (hay.executeStep()) {
                continue;
            }
            SQLite::Statement ins(
                c, "INSERT INTO tipos_mesa (nombre, capacidad, forma, activo) VALUES (?, ?, ?, 1)");
            ins.bind(1, semilla.nombre);
            ins.bind(2, semilla.capacidad);
            ins.bind(3, semilla.forma);
            ins.exec();
        }
        c.exec(R"(CREATE TABLE IF NOT EXISTS mesas (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            numero TEXT NOT NULL UNIQUE,
            zona TEXT,
            capacidad INTEGER,
            tipo_mesa_id INTEGER REFERENCES tipos_mesa(id),
            pos_x REAL,
            pos_y REAL,
            forma TEXT NOT NULL DEFAULT 'redonda',
            unida_a INTEGER REFERENCES mesas(id),
            activa INTEGER NOT NULL DEFAULT 1))");
        // DEF_COMANDAS brings its own parentheses and has no table name, which lets this statement
        // and the rebuild share it.
        c.exec(std::string("CREATE TABLE IF NOT EXISTS comandas ") + DEF_COMANDAS);
        {
            // Read after the CREATE, so a new file passes both checks below. In an older file a
            // missing column skips its index, where creating it would have failed.
            const auto cols = columnas_de(c, "comandas");
            if (cols.count("fecha_servicio") && cols.count("numero_orden")) {
                // The empty condition means the index covers the whole table, and the search for
                // repeated rows then has no WHERE. Both columns are NOT NULL in the current
                // definition, so no NULL groups need excluding.
                crear_indice_unico(c, IDX_COMANDAS_ORDEN, "comandas", {"fecha_servicio", "numero_orden"}, "");
            }
            if (cols.count("estado")) {
                // Two open orders on table 4 stop start-up with a message naming mesa_id "4"; one
                // open and one closed order on that table pass.
                crear_indice_unico(c, IDX_COMANDAS_MESA, "comandas", {"mesa_id"},
                                   "estado = 'Abierta' AND mesa_id IS NOT NULL");
            }
        }
        // A line keeps its own price and cost, so later changes in the catalogue do not reach
        // orders already taken. Unless the insert says otherwise, it starts as 'Pedido' on account
        // 1 and with no sale attached.
        c.exec(R"(CREATE TABLE IF NOT EXISTS comanda_lineas (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            comanda_id INTEGER NOT NULL REFERENCES comandas(id),
            producto_id INTEGER NOT NULL REFERENCES productos(id),
            variante_id INTEGER REFERENCES variantes(id),
            area_id INTEGER REFERENCES areas(id),
            cantidad INTEGER NOT NULL,
            precio_unitario REAL NOT NULL,
            costo_unitario REAL NOT NULL DEFAULT 0,
            notas TEXT,
            estado TEXT NOT NULL DEFAULT 'Pedido',
            cuenta_num INTEGER NOT NULL DEFAULT 1,
            pedida_en TEXT NOT NULL,
            lista_en TEXT,
            entregada_en TEXT,
            venta_id INTEGER REFERENCES ventas(id)))");
        c.exec("CREATE INDEX IF NOT EXISTS idx_lineas_comanda ON comanda_lineas (comanda_id)");
        // The index helps searches by station, or by station and state together, but not by state
        // alone, since area_id comes first.
        c.exec("CREATE INDEX IF NOT EXISTS idx_lineas_pendientes ON comanda_lineas (area_id, estado)");
        // `meseros` is created further down. SQLite does not require a referenced table to exist
        // when the referring one is created, just when rows are written with foreign keys
        // enforced. The tables seeded above, `areas` and `tipos_mesa`, reference nothing, so their
        // rows can go in early.
        c.exec(R"(CREATE TABLE IF NOT EXISTS dispositivos (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            nombre TEXT NOT NULL,
            token TEXT NOT NULL UNIQUE,
            mesero_id INTEGER REFERENCES meseros(id),
            area_id INTEGER REFERENCES areas(id),
            todas_las_areas INTEGER NOT NULL DEFAULT 0,
            vinculado_en TEXT NOT NULL,
            ultima_conexion TEXT,
            activo INTEGER NOT NULL DEFAULT 1))");
        c.exec(R"(CREATE TABLE IF NOT EXISTS mensajes_tablet (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            dispositivo_id INTEGER REFERENCES dispositivos(id),
            texto TEXT NOT NULL,
            enviado_en TEXT NOT NULL,
            empleado_usuario TEXT,
            entregado_en TEXT,
            leido_en TEXT))");
        // Creating an index on a column the file lacks would fail and stop the whole creation, so
        // an older table without leido_en goes without this index.
        if (columnas_de(c, "mensajes_tablet").count("leido_en")) {
            c.exec("CREATE INDEX IF NOT EXISTS idx_mensajes_sin_leer ON mensajes_tablet (leido_en, "
                   "dispositivo_id)");
        }
        c.exec(R"(CREATE TABLE IF NOT EXISTS meseros (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            nombre TEXT NOT NULL,
            telefono TEXT,
            notas TEXT,
            activo INTEGER NOT NULL DEFAULT 1,
            creado_en TEXT))");
        c.exec(R"(CREATE TABLE IF NOT EXISTS reservaciones (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            nombre TEXT NOT NULL,
            telefono TEXT,
            personas INTEGER,
            fecha_hora TEXT NOT NULL,
            notas TEXT,
            estado TEXT NOT NULL DEFAULT 'Pendiente',
            creada_en TEXT,
            creada_por TEXT,
            cerrada_en TEXT,
            cerrada_por TEXT,
            comanda_id INTEGER REFERENCES comandas(id)))");
        c.exec("CREATE INDEX IF NOT EXISTS idx_reservaciones_fecha ON reservaciones (fecha_hora)");
        // The composite key keeps a table from being listed twice in one reservation. With foreign
        // keys enforced, deleting a reservation removes its rows here, while deleting a table that
        // a reservation still uses is refused.
        c.exec(R"(CREATE TABLE IF NOT EXISTS reservacion_mesas (
            reservacion_id INTEGER NOT NULL REFERENCES reservaciones(id) ON DELETE CASCADE,
            mesa_id INTEGER NOT NULL REFERENCES mesas(id),
            PRIMARY KEY (reservacion_id, mesa_id)))");

        // An exception in any earlier step skips this line, so a partly created schema is not
        // committed.
        tx.commit();
    });
}

// Brings the tables of an older file up to the current columns. It expects _crear_tablas to have
// run. Backfills depend on agregar_columna returning true, so they run once, when the column first
// appears, and later edits by users are not overwritten. `cols` describes one table at a time and
// is read again before each switch to another table.
void Database::_migrar_esquema()
{
    en_conexion([](SQLite::Database& c) {
        // A new column and its backfill have to be committed together. If the column were saved
        // without it, the next run would find the column present and skip the backfill for good.
        Transaccion tx(c);

        // The obsolete payments and sync tables go, only when empty.
        for (const char* obsoleta : {"abonos", "sync_operaciones"}) {
            // Preparing a SELECT on a table that does not exist throws, so its existence is
            // checked first.
            if (existe(c, "table", obsoleta)) {
                SQLite::Statement hay(c, std::string("SELECT 1 FROM ") + obsoleta + " LIMIT 1");
                if (!hay.executeStep()) {
                    // Ends the read on the table before the DROP; SQLite refuses to drop a table
                    // while a statement is still reading it.
                    hay.reset();
                    c.exec(std::string("DROP TABLE ") + obsoleta);
                }
            }
        }

        // Tablet messages learn when they were delivered (read ones count as delivered then),
        // and the unread ones get their index.
        auto cols = columnas_de(c, "mensajes_tablet");
        if (agregar_columna(c, cols, "mensajes_tablet", "entregado_en", "TEXT")) {
            // A message read at 10:05 gets 10:05 as its delivery time, and an unread one stays
            // NULL. Running this on a later start would replace real delivery times, hence the
            // guard.
            c.exec("UPDATE mensajes_tablet SET entregado_en = leido_en");
        }
        if (cols.count("leido_en")) {
            c.exec("CREATE INDEX IF NOT EXISTS idx_mensajes_sin_leer ON mensajes_tablet (leido_en, "
                   "dispositivo_id)");
        }

        // A promotion may set a special price.
        cols = columnas_de(c, "promociones");
        agregar_columna(c, cols, "promociones", "precio_especial", "REAL");

        // Orders: their waiter, kind, customer, diners and the bill request.
        cols = columnas_de(c, "comandas");
        // The rebuild of `comandas` names all the columns added in this group in its SELECT, so an
        // older file needs this step before _reconstruir_comandas_sin_mesa_obligatoria.
        agregar_columna(c, cols, "comandas", "mesero_id", "INTEGER");
        // Orders already in the file read as 'Mesa' through the default, with no UPDATE needed.
        agregar_columna(c, cols, "comandas", "tipo", "TEXT NOT NULL DEFAULT 'Mesa'");
        agregar_columna(c, cols, "comandas", "cliente", "TEXT");
        agregar_columna(c, cols, "comandas", "comensales", "INTEGER");
        agregar_columna(c, cols, "comandas", "cobro_pedido_en", "TEXT");
        agregar_columna(c, cols, "comandas", "propina_pedida", "REAL");
        agregar_columna(c, cols, "comandas", "cobro_cuenta", "INTEGER");

        // Tablets: their waiter and the stations they serve.
        cols = columnas_de(c, "dispositivos");
        agregar_columna(c, cols, "dispositivos", "mesero_id", "INTEGER");
        agregar_columna(c, cols, "dispositivos", "area_id", "INTEGER");
        agregar_columna(c, cols, "dispositivos", "todas_las_areas", "INTEGER NOT NULL DEFAULT 0");

        // Sales record who rang them up. Also on a new file: creation leaves this column out.
        cols = columnas_de(c, "ventas");
        agregar_columna(c, cols, "ventas", "empleado_usuario", "TEXT");

        // Tables: their type, the table they are joined to, their place on the plan and shape.
        cols = columnas_de(c, "mesas");
        agregar_columna(c, cols, "mesas", "tipo_mesa_id", "INTEGER");
        agregar_columna(c, cols, "mesas", "unida_a", "INTEGER");
        // pos_x decides for the pair: pos_y is looked at just when pos_x is missing.
        if (!cols.count("pos_x")) {
            agregar_columna(c, cols, "mesas", "pos_x", "REAL");
            agregar_columna(c, cols, "mesas", "pos_y", "REAL");
        }
        agregar_columna(c, cols, "mesas", "forma", "TEXT NOT NULL DEFAULT 'redonda'");

        // Sales: their waiter and tip.
        cols = columnas_de(c, "ventas");
        agregar_columna(c, cols, "ventas", "mesero_id", "INTEGER");
        agregar_columna(c, cols, "ventas", "mesero", "TEXT");
        agregar_columna(c, cols, "ventas", "propina", "REAL NOT NULL DEFAULT 0");

        // Products: station, picture, stock counting and its alert, kind, supplier, sample mark
        // and invoicing keys. The stock alert starts off where stock is not counted.
        cols = columnas_de(c, "productos");
        agregar_columna(c, cols, "productos", "area_id", "INTEGER");
        agregar_columna(c, cols, "productos", "imagen", "BLOB");
        // Remembered for the sample-product step further down, which has to wait until area_id and
        // es_ejemplo are in the table too.
        const bool faltaba_controla_stock =
            agregar_columna(c, cols, "productos", "controla_stock", "INTEGER NOT NULL DEFAULT 0");
        // controla_stock has to be in place before this line because the UPDATE reads it. In a
        // file that had neither column, every product has controla_stock = 0 at this point, so
        // every alert goes off; where stock counting already existed, counted products keep the
        // default of 1.
        if (agregar_columna(c, cols, "productos", "alerta_stock", "INTEGER NOT NULL DEFAULT 1")) {
            c.exec("UPDATE productos SET alerta_stock = 0 WHERE controla_stock = 0");
        }
        agregar_columna(c, cols, "productos", "tipo_producto", "TEXT");
        agregar_columna(c, cols, "productos", "proveedor_id", "INTEGER");
        agregar_columna(c, cols, "productos", "es_ejemplo", "INTEGER NOT NULL DEFAULT 0");
        agregar_columna(c, cols, "productos", "clave_prod_serv", "TEXT");
        agregar_columna(c, cols, "productos", "clave_unidad", "TEXT");

        // Sample products of an older file get their category's station and stock counting.
        if (faltaba_controla_stock) {
            // If es_ejemplo was itself added a moment ago, every product reads 0 and nothing is
            // selected.
            SQLite::Statement sin_area(
                c, "SELECT id, categoria FROM productos WHERE es_ejemplo = 1 AND area_id IS NULL");
            // The rows are gathered first because the loop below updates area_id in `productos`,
            // the table and column this SELECT is filtering on.
            std::vector<std::pair<std::int64_t, std::string>> pendientes;
            while (sin_area.executeStep()) {
                // A NULL category arrives here as an empty string.
                pendientes.emplace_back(sin_area.getColumn(0).getInt64(), sin_area.getColumn(1).getString());
            }
            for (const auto& [id, categoria] : pendientes) {
                SQLite::Statement area(c, "SELECT id FROM areas WHERE nombre = ?");
                area.bind(1, datos_ejemplo::area_de(categoria));
                // When no station has the name that area_de returns, the product keeps a NULL
                // area_id and the upgrade goes on.
                if (area.executeStep()) {
                    SQLite::Statement upd(c, "UPDATE productos SET area_id = ? WHERE id = ?");
                    upd.bind(1, area.getColumn(0).getInt64());
                    upd.bind(2, static_cast<std::int64_t>(id));
                    upd.exec();
                }
            }
            // One variant in stock is enough: a sample with stocks 0 and 3 becomes counted, one
            // with 0 and 0 stays uncounted. This covers all samples, including those that already
            // had a station.
            c.exec("UPDATE productos SET controla_stock = 1 WHERE es_ejemplo = 1 AND EXISTS "
                   "(SELECT 1 FROM variantes v WHERE v.producto_id = productos.id AND v.stock > 0)");
        }

        // Products by supplier.
        c.exec("CREATE INDEX IF NOT EXISTS idx_productos_proveedor_id ON productos (proveedor_id)");

        // The sample mark on suppliers and services; employees' permissions.
        cols = columnas_de(c, "proveedores");
        // Rows already in the file read 0, so an upgrade never turns a user's own supplier into a
        // sample.
        agregar_columna(c, cols, "proveedores", "es_ejemplo", "INTEGER NOT NULL DEFAULT 0");
        cols = columnas_de(c, "servicios");
        agregar_columna(c, cols, "servicios", "es_ejemplo", "INTEGER NOT NULL DEFAULT 0");
        cols = columnas_de(c, "empleados");
        agregar_columna(c, cols, "empleados", "permisos_json", "TEXT");

        // Clients: discount, loyalty card, sample mark, tax data and credit limit.
        cols = columnas_de(c, "clientes");
        agregar_columna(c, cols, "clientes", "descuento", "INTEGER NOT NULL DEFAULT 0");
        agregar_columna(c, cols, "clientes", "tiene_tarjeta", "INTEGER NOT NULL DEFAULT 0");
        agregar_columna(c, cols, "clientes", "numero_tarjeta", "TEXT");
        agregar_columna(c, cols, "clientes", "es_ejemplo", "INTEGER NOT NULL DEFAULT 0");
        agregar_columna(c, cols, "clientes", "rfc", "TEXT");
        agregar_columna(c, cols, "clientes", "uso_cfdi", "TEXT");
        agregar_columna(c, cols, "clientes", "regimen_fiscal", "TEXT");
        agregar_columna(c, cols, "clientes", "codigo_postal_fiscal", "TEXT");
        agregar_columna(c, cols, "clientes", "limite_credito", "REAL NOT NULL DEFAULT 0");

        // Which stations waiters serve; those called "bar" in any spelling start so.
        cols = columnas_de(c, "areas");
        // The name test runs just when the column is new, so a station that is changed by hand
        // afterwards keeps its setting. It also catches a "bar" seed that _crear_tablas inserted
        // without the flag.
        if (agregar_columna(c, cols, "areas", "la_atienden_meseros", "INTEGER NOT NULL DEFAULT 0")) {
            SQLite::Statement todas(c, "SELECT id, nombre FROM areas");
            // Ids are collected before updating so that `areas` is not modified while the SELECT
            // is still walking it.
            std::vector<std::int64_t> bares;
            while (todas.executeStep()) {
                // The whole name is compared after accents, outer blanks and capitals are dealt
                // with: " BAR " matches, "Bar terraza" does not.
                if (minusculas_ascii(recortar(_sin_acentos(todas.getColumn(1).getString()))) == "bar") {
                    bares.push_back(todas.getColumn(0).getInt64());
                }
            }
            for (auto id : bares) {
                SQLite::Statement upd(c, "UPDATE areas SET la_atienden_meseros = 1 WHERE id = ?");
                upd.bind(1, static_cast<std::int64_t>(id));
                upd.exec();
            }
        }

        // Promotions: their reach, dates, repetition and days of the week (the old single day
        // carried over).
        cols = columnas_de(c, "promociones");
        agregar_columna(c, cols, "promociones", "alcance", "TEXT NOT NULL DEFAULT 'TODOS'");
        agregar_columna(c, cols, "promociones", "alcance_categoria", "TEXT");
        agregar_columna(c, cols, "promociones", "fecha_fin", "TEXT");
        agregar_columna(c, cols, "promociones", "fecha_inicio", "TEXT");
        agregar_columna(c, cols, "promociones", "repetir", "TEXT");
        // agregar_columna has to stand on the left of &&. With the operands swapped, a file
        // without dia_semana would never get dias_semana, because the right side would not be
        // evaluated.
        if (agregar_columna(c, cols, "promociones", "dias_semana", "TEXT") && cols.count("dia_semana")) {
            // Day 3 becomes the text '3', a list with a single entry. Promotions with no day stay
            // NULL.
            c.exec("UPDATE promociones SET dias_semana = CAST(dia_semana AS TEXT) "
                   "WHERE dia_semana IS NOT NULL AND dias_semana IS NULL");
        }

        // Sales: their discount, client and the balance still owed, with sales by client.
        cols = columnas_de(c, "ventas");
        agregar_columna(c, cols, "ventas", "descuento_porcentaje", "INTEGER NOT NULL DEFAULT 0");
        agregar_columna(c, cols, "ventas", "descuento_monto", "REAL NOT NULL DEFAULT 0");
        agregar_columna(c, cols, "ventas", "cliente_id", "INTEGER");
        agregar_columna(c, cols, "ventas", "saldo_pendiente", "REAL NOT NULL DEFAULT 0");
        // Created here and not in _crear_tablas because an older `ventas` has no cliente_id until
        // the lines above have run.
        c.exec("CREATE INDEX IF NOT EXISTS idx_ventas_cliente_id ON ventas (cliente_id)");

        // A switched-off presentation no longer blocks a new active one with the same text:
        // an older, non-partial index of that name gives way to the partial one.
        cols = columnas_de(c, "variantes");
        // The partial index below filters on `activo`, so the column has to exist before that
        // index is built. Variants of an older file all start as active.
        agregar_columna(c, cols, "variantes", "activo", "INTEGER NOT NULL DEFAULT 1");
        agregar_columna(c, cols, "variantes", "es_ejemplo", "INTEGER NOT NULL DEFAULT 0");
        {
            // sqlite_master keeps the text of the CREATE INDEX statement, which is the way to tell
            // a partial index from a full one of the same name.
            SQLite::Statement def(c, "SELECT sql FROM sqlite_master WHERE type = 'index' "
                                     "AND name = 'idx_variantes_producto_presentacion'");
            // Stays true when no index is found, as in a file where _crear_tablas held it back
            // because `activo` was missing.
            bool rehacer = true;
            if (def.executeStep()) {
                const std::string sql = def.getColumn(0).isNull() ? "" : def.getColumn(0).getString();
                // The search is for the capitals used in IDX_VARIANTES_PRESENTACION. Once that
                // index has been built its stored text contains WHERE, so later runs leave it
                // alone.
                rehacer = sql.find("WHERE") == std::string::npos;
            }
            // Closes the read on sqlite_master before the DROP below changes the schema.
            def.reset();
            if (rehacer) {
                // The old index has to go first: the CREATE says IF NOT EXISTS and would quietly
                // keep any index with that name.
                c.exec("DROP INDEX IF EXISTS idx_variantes_producto_presentacion");
                // Active variants that repeat a presentation make this throw, and the upgrade
                // leaves without reaching its commit.
                crear_indice_unico(c, IDX_VARIANTES_PRESENTACION, "variantes",
                                   {"producto_id", "presentacion"},
                                   "activo = 1 AND presentacion IS NOT NULL");
            }
        }

        // The best and worst sellers read every line of the period's sales: holding the
        // columns they sum in the index on the sale spares a read of each line's row.
        c.exec("CREATE INDEX IF NOT EXISTS idx_venta_detalle_cifras "
               "ON venta_detalle (venta_id, variante_id, nombre_producto, cantidad, subtotal)");

        tx.commit();
    });
}

// Replaces a `comandas` table whose mesa_id is mandatory with one built from DEF_COMANDAS, where
// it may be NULL. It creates a new table, copies the rows, drops the old one and renames the new
// one. Returns true when it rebuilt and false when there was nothing to do. On an older file it
// has to follow _migrar_esquema, because the copy reads columns that step adds.
bool Database::_reconstruir_comandas_sin_mesa_obligatoria()
{
    return en_conexion([](SQLite::Database& c) {
        // Stays empty if the table is not found, which leads to the false return below.
        std::string definicion;
        {
            SQLite::Statement st(c,
                                 "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'comandas'");
            if (st.executeStep() && !st.getColumn(0).isNull()) {
                definicion = st.getColumn(0).getString();
            }
        }
        // Matches the stored CREATE text literally, down to the spacing. DEF_COMANDAS has "mesa_id
        // INTEGER REFERENCES", so a rebuilt table no longer matches and the work is done once.
        if (definicion.find("mesa_id INTEGER NOT NULL") == std::string::npos) {
            return false;
        }
        // The foreign-key setting cannot change inside a transaction, and the table that
        // comanda_lineas and reservaciones reference is about to be dropped.
        if (!sqlite3_get_autocommit(c.getHandle())) {
            // Autocommit being off means a transaction is already open on this connection. Its
            // pending work becomes permanent here and is not undone if the rebuild fails.
            c.exec("COMMIT");
        }
        // With enforcement on, DROP TABLE first deletes the table's rows implicitly, which the
        // order lines and reservations pointing at them would make fail.
        c.exec("PRAGMA foreign_keys = OFF");
        try {
            Transaccion tx(c);
            c.exec(std::string("CREATE TABLE comandas_nueva ") + DEF_COMANDAS);
            // The ids are copied as they are, so comanda_id in the order lines and reservations
            // still finds its order. COALESCE fills a NULL tipo, which the new NOT NULL column
            // would reject. Any column of the old table left out of this list is gone after the
            // DROP.
            c.exec(std::string("INSERT INTO comandas_nueva (") + COLUMNAS_COMANDAS +
                   ") SELECT id, mesa_id, "
                   "numero_orden, fecha_servicio, comensales, mesero_id, COALESCE(tipo, 'Mesa'), cliente, "
                   "mesero, "
                   "abierta_en, cerrada_en, estado, cobro_pedido_en, propina_pedida, cobro_cuenta FROM "
                   "comandas");
            // Dropping the table also drops its indexes, which frees their names for the two calls
            // below.
            c.exec("DROP TABLE comandas");
            // The other tables refer to `comandas` by name, so they point at the new table once it
            // takes that name. Renaming the old table out of the way first could make SQLite
            // rewrite those references to follow it.
            c.exec("ALTER TABLE comandas_nueva RENAME TO comandas");
            // Has to come after the DROP: while the old index still existed, IF NOT EXISTS would
            // find its name taken and create nothing.
            crear_indice_unico(c, IDX_COMANDAS_ORDEN, "comandas", {"fecha_servicio", "numero_orden"}, "");
            crear_indice_unico(c, IDX_COMANDAS_MESA, "comandas", {"mesa_id"},
                               "estado = 'Abierta' AND mesa_id IS NOT NULL");
            // The copy, the drop, the rename and both indexes take effect together here, so a
            // failure before this point does not leave the file without its orders.
            tx.commit();
        } catch (...) {
            c.exec("PRAGMA foreign_keys = ON");
            throw;
        }
        // The setting belongs to the connection, not to the file, so it has to be switched back on
        // for the work that follows.
        c.exec("PRAGMA foreign_keys = ON");
        return true;
    });
}

} // namespace velmora
