// The file format: a new file, the upgrade of older files and the one-time rebuild.
#include "comun/datos_test.h"

#include "datos/database.h"

#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace velmora;
using velmora::pruebas::DatosTest;

namespace {

// How many of this process's open files are `ruta` itself (Linux lists them in /proc/self/fd).
int veces_abierto(const std::string& ruta)
{
    namespace fs = std::filesystem;
    // The links in /proc/self/fd hold resolved paths, so `ruta` must be resolved too or a
    // symlinked temporary directory would never match. canonical() throws when the file does not
    // exist, so call this only for a file already on disk.
    const fs::path real = fs::canonical(ruta);
    int n = 0;
    // With an error code the iterator does not throw when the directory cannot be opened; the loop
    // then has nothing to visit and the count is 0.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
        // A descriptor may close between the listing and this read. The error code turns that into
        // an empty path, which cannot equal `real`, instead of an exception.
        std::error_code ec_enlace;
        if (fs::read_symlink(e.path(), ec_enlace) == real) {
            // The comparison is of whole paths, so SQLite's companion files ending in -wal or -shm
            // are not counted, while two connections to the database itself give 2.
            ++n;
        }
    }
    return n;
}

// Reads the whole file in one go through its stream buffer. A file that cannot be opened gives an
// empty string and no error, so a mistyped name shows up later as an empty database, not here.
std::string leer_archivo(const std::string& ruta)
{
    std::ifstream f(ruta);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// VELMORA_FUENTE_PRUEBAS is a macro the build must define as a string: the root under which
// datos/fixtures is found. Reading from there means the scripts need not be copied beside the test
// program.
std::string fixture(const std::string& nombre)
{
    return leer_archivo(std::string(VELMORA_FUENTE_PRUEBAS) + "/datos/fixtures/" + nombre);
}

// Tables with their columns in order, and the named indexes with their kind.
struct Inventario
{
    // Keyed by table name, so the order in which tables were created does not affect a comparison;
    // the order of columns inside the vector does. A primary key is not marked: it reads just "id
    // INTEGER".
    std::map<std::string, std::vector<std::string>> tablas; // column "name TYPE [NOT NULL] [DEFAULT x]"
    std::map<std::string, std::string> indices;             // "tabla (cols) [unico] [parcial]"
};

// Builds the description from SQLite's own catalogue rather than from the CREATE text, so spacing
// and line breaks in the schema do not matter. Each column becomes one string, for example "orden
// INTEGER NOT NULL DEFAULT 0", and each index one such as "comandas (mesa_id) unico parcial".
Inventario inventario(SQLite::Database& c)
{
    Inventario inv;
    // Names starting with sqlite_ belong to the engine, such as sqlite_sequence, which appears
    // once an AUTOINCREMENT table exists. Counting them would upset the table totals the tests
    // expect.
    SQLite::Statement t(c,
                        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    while (t.executeStep()) {
        const std::string tabla = t.getColumn(0).getString();
        SQLite::Statement cols(c, "SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info(?)");
        cols.bind(1, tabla);
        auto& lista = inv.tablas[tabla];
        while (cols.executeStep()) {
            std::string d = cols.getColumn(0).getString() + " " + cols.getColumn(1).getString();
            if (cols.getColumn(2).getInt()) {
                d += " NOT NULL";
            }
            // dflt_value is NULL when the column declares no default. Otherwise it is the default
            // as written in the schema, quotes included, which is why the expected text reads
            // DEFAULT 'Abierta'.
            if (!cols.getColumn(3).isNull()) {
                d += " DEFAULT " + cols.getColumn(3).getString();
            }
            lista.push_back(d);
        }
    }
    // The idx_ prefix keeps out the automatic indexes SQLite makes for UNIQUE and PRIMARY KEY
    // constraints. An index added to the schema under another prefix would go unnoticed here.
    SQLite::Statement i(
        c, "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'");
    while (i.executeStep()) {
        const std::string nombre = i.getColumn(0).getString();
        const std::string tabla = i.getColumn(1).getString();
        std::string d = tabla + " (";
        // Column order is part of what an index can serve, so it is read by seqno:
        // (fecha_servicio, numero_orden) and its reverse must give different text.
        SQLite::Statement info(c, "SELECT name FROM pragma_index_info(?) ORDER BY seqno");
        info.bind(1, nombre);
        bool primero = true;
        while (info.executeStep()) {
            d += (primero ? "" : ", ") + info.getColumn(0).getString();
            primero = false;
        }
        d += ")";
        // The unique and partial flags are listed per table, not per index, so the query asks for
        // the table's indexes and picks this one by name. "unique" is quoted because it is a
        // keyword.
        SQLite::Statement lista(c, "SELECT \"unique\", partial FROM pragma_index_list(?) WHERE name = ?");
        lista.bind(1, tabla);
        lista.bind(2, nombre);
        if (lista.executeStep()) {
            if (lista.getColumn(0).getInt()) {
                d += " unico";
            }
            if (lista.getColumn(1).getInt()) {
                d += " parcial";
            }
        }
        inv.indices[nombre] = d;
    }
    return inv;
}

// Both a new file and an upgraded one must end with exactly this map, so a missing, extra or
// altered idx_ index fails the comparison. Change it together with the schema, writing the text in
// the form inventario() produces.
const std::map<std::string, std::string> INDICES_ESPERADOS = {
    {"idx_auditoria_fecha", "auditoria (fecha)"},
    {"idx_cfdis_venta_id", "cfdis (venta_id)"},
    {"idx_cobros_terminal_venta_id", "cobros_terminal (venta_id)"},
    {"idx_comandas_mesa_abierta", "comandas (mesa_id) unico parcial"},
    {"idx_comandas_orden_del_dia", "comandas (fecha_servicio, numero_orden) unico"},
    {"idx_compra_detalle_compra_id", "compra_detalle (compra_id)"},
    {"idx_compra_detalle_variante_id", "compra_detalle (variante_id)"},
    {"idx_compras_fecha", "compras (fecha)"},
    {"idx_compras_proveedor_id", "compras (proveedor_id)"},
    {"idx_devolucion_detalle_variante_id", "devolucion_detalle (variante_id)"},
    {"idx_devoluciones_venta_id", "devoluciones (venta_id)"},
    {"idx_lineas_comanda", "comanda_lineas (comanda_id)"},
    {"idx_lineas_pendientes", "comanda_lineas (area_id, estado)"},
    {"idx_mensajes_sin_leer", "mensajes_tablet (leido_en, dispositivo_id)"},
    {"idx_movimientos_caja_fecha", "movimientos_caja (fecha)"},
    {"idx_movimientos_inventario_fecha", "movimientos_inventario (fecha)"},
    {"idx_movimientos_inventario_variante_id", "movimientos_inventario (variante_id)"},
    {"idx_productos_proveedor_id", "productos (proveedor_id)"},
    {"idx_promociones_producto_id", "promociones (producto_id)"},
    {"idx_reservaciones_fecha", "reservaciones (fecha_hora)"},
    {"idx_turnos_caja_fecha_apertura", "turnos_caja (fecha_apertura)"},
    {"idx_variantes_producto_id", "variantes (producto_id)"},
    {"idx_variantes_producto_presentacion", "variantes (producto_id, presentacion) unico parcial"},
    {"idx_venta_detalle_cifras",
     "venta_detalle (venta_id, variante_id, nombre_producto, cantidad, subtotal)"},
    {"idx_venta_detalle_variante_id", "venta_detalle (variante_id)"},
    {"idx_venta_detalle_venta_id", "venta_detalle (venta_id)"},
    {"idx_ventas_cliente_id", "ventas (cliente_id)"},
    {"idx_ventas_fecha", "ventas (fecha)"},
};

// The golden inventory of a new file, columns in order.
const std::map<std::string, std::string> TABLAS_ESPERADAS = {
    {"areas", "id INTEGER|nombre TEXT NOT NULL|impresora TEXT|orden INTEGER NOT NULL DEFAULT 0|"
              "la_atienden_meseros INTEGER NOT NULL DEFAULT 0|activa INTEGER NOT NULL DEFAULT 1"},
    {"auditoria", "id INTEGER|fecha TEXT NOT NULL|empleado_usuario TEXT|accion TEXT NOT NULL|entidad TEXT|"
                  "entidad_id INTEGER|detalle TEXT"},
    {"cfdis",
     "id INTEGER|venta_id INTEGER NOT NULL|fecha TEXT NOT NULL|estado TEXT NOT NULL|uuid TEXT|serie TEXT|"
     "folio TEXT|receptor_rfc TEXT NOT NULL|receptor_nombre TEXT NOT NULL|total REAL NOT NULL|xml TEXT|"
     "pdf_base64 TEXT|error TEXT|empleado_usuario TEXT"},
    {"clientes",
     "id INTEGER|nombre TEXT NOT NULL|telefono TEXT NOT NULL|correo TEXT|direccion TEXT|"
     "descuento INTEGER NOT NULL DEFAULT 0|activo INTEGER NOT NULL DEFAULT 1|"
     "tiene_tarjeta INTEGER NOT NULL DEFAULT 0|numero_tarjeta TEXT|es_ejemplo INTEGER NOT NULL DEFAULT 0|"
     "rfc TEXT|uso_cfdi TEXT|regimen_fiscal TEXT|codigo_postal_fiscal TEXT|"
     "limite_credito REAL NOT NULL DEFAULT 0"},
    {"cobros_terminal",
     "id INTEGER|venta_id INTEGER|fecha TEXT NOT NULL|estado TEXT NOT NULL|proveedor TEXT NOT NULL|"
     "order_id TEXT|terminal_id TEXT|monto REAL NOT NULL|respuesta_raw TEXT|error TEXT|"
     "empleado_usuario TEXT"},
    {"comanda_lineas",
     "id INTEGER|comanda_id INTEGER NOT NULL|producto_id INTEGER NOT NULL|variante_id INTEGER|"
     "area_id INTEGER|cantidad INTEGER NOT NULL|precio_unitario REAL NOT NULL|"
     "costo_unitario REAL NOT NULL DEFAULT 0|notas TEXT|estado TEXT NOT NULL DEFAULT 'Pedido'|"
     "cuenta_num INTEGER NOT NULL DEFAULT 1|pedida_en TEXT NOT NULL|lista_en TEXT|"
     "entregada_en TEXT|venta_id INTEGER"},
    {"comandas",
     "id INTEGER|mesa_id INTEGER|numero_orden INTEGER NOT NULL|fecha_servicio TEXT NOT NULL|"
     "comensales INTEGER|mesero_id INTEGER|tipo TEXT NOT NULL DEFAULT 'Mesa'|cliente TEXT|mesero TEXT|"
     "abierta_en TEXT NOT NULL|cerrada_en TEXT|estado TEXT NOT NULL DEFAULT 'Abierta'|"
     "cobro_pedido_en TEXT|propina_pedida REAL|cobro_cuenta INTEGER"},
    {"compra_detalle",
     "id INTEGER|compra_id INTEGER NOT NULL|variante_id INTEGER|nombre_producto TEXT NOT NULL|"
     "variante_desc TEXT|cantidad INTEGER NOT NULL|costo_unitario REAL NOT NULL|"
     "subtotal REAL NOT NULL"},
    {"compras", "id INTEGER|fecha TEXT NOT NULL|proveedor_id INTEGER NOT NULL|nombre_proveedor TEXT NOT NULL|"
                "total REAL NOT NULL|notas TEXT|empleado_usuario TEXT"},
    {"config", "clave TEXT|valor TEXT"},
    {"devolucion_detalle", "id INTEGER|devolucion_id INTEGER NOT NULL|variante_id INTEGER|"
                           "nombre_producto TEXT NOT NULL|variante_desc TEXT|cantidad INTEGER NOT NULL|"
                           "precio_unitario REAL NOT NULL|subtotal REAL NOT NULL"},
    {"devoluciones", "id INTEGER|venta_id INTEGER NOT NULL|fecha TEXT NOT NULL|motivo TEXT|"
                     "monto_total REAL NOT NULL|empleado_usuario TEXT"},
    {"dispositivos",
     "id INTEGER|nombre TEXT NOT NULL|token TEXT NOT NULL|mesero_id INTEGER|area_id INTEGER|"
     "todas_las_areas INTEGER NOT NULL DEFAULT 0|vinculado_en TEXT NOT NULL|ultima_conexion TEXT|"
     "activo INTEGER NOT NULL DEFAULT 1"},
    {"empleados",
     "id INTEGER|usuario TEXT NOT NULL|password_hash TEXT NOT NULL|nombre_completo TEXT NOT NULL|"
     "es_admin INTEGER NOT NULL DEFAULT 0|activo INTEGER NOT NULL DEFAULT 1|permisos_json TEXT"},
    {"impresoras", "id INTEGER|alias TEXT NOT NULL|nombre_sistema TEXT NOT NULL|"
                   "predeterminada INTEGER NOT NULL DEFAULT 0"},
    {"lista_compra_detalle",
     "id INTEGER|lista_id INTEGER NOT NULL|variante_id INTEGER|nombre_producto TEXT NOT NULL|"
     "variante_desc TEXT|cantidad INTEGER NOT NULL|costo_estimado REAL"},
    {"listas_compra",
     "id INTEGER|nombre TEXT NOT NULL|fecha TEXT NOT NULL|proveedor_id INTEGER|"
     "nombre_proveedor TEXT|notas TEXT|comprada INTEGER NOT NULL DEFAULT 0|fecha_comprada TEXT|"
     "empleado_usuario TEXT"},
    {"mensajes_tablet", "id INTEGER|dispositivo_id INTEGER|texto TEXT NOT NULL|enviado_en TEXT NOT NULL|"
                        "empleado_usuario TEXT|entregado_en TEXT|leido_en TEXT"},
    {"mesas",
     "id INTEGER|numero TEXT NOT NULL|zona TEXT|capacidad INTEGER|tipo_mesa_id INTEGER|pos_x REAL|"
     "pos_y REAL|forma TEXT NOT NULL DEFAULT 'redonda'|unida_a INTEGER|activa INTEGER NOT NULL DEFAULT 1"},
    {"meseros", "id INTEGER|nombre TEXT NOT NULL|telefono TEXT|notas TEXT|activo INTEGER NOT NULL DEFAULT 1|"
                "creado_en TEXT"},
    {"movimientos_caja",
     "id INTEGER|fecha TEXT NOT NULL|tipo TEXT NOT NULL|monto REAL NOT NULL|concepto TEXT|"
     "empleado_usuario TEXT"},
    {"movimientos_inventario", "id INTEGER|fecha TEXT NOT NULL|variante_id INTEGER NOT NULL|"
                               "nombre_producto TEXT NOT NULL|variante_desc TEXT|tipo TEXT NOT NULL|"
                               "cantidad INTEGER NOT NULL|motivo TEXT|empleado_usuario TEXT"},
    {"productos",
     "id INTEGER|nombre TEXT NOT NULL|descripcion TEXT|categoria TEXT|tipo_producto TEXT|"
     "precio_costo REAL NOT NULL DEFAULT 0|precio_venta REAL NOT NULL DEFAULT 0|proveedor TEXT|"
     "proveedor_id INTEGER|activo INTEGER NOT NULL DEFAULT 1|es_ejemplo INTEGER NOT NULL DEFAULT 0|"
     "clave_prod_serv TEXT|clave_unidad TEXT|area_id INTEGER|controla_stock INTEGER NOT NULL DEFAULT 0|"
     "alerta_stock INTEGER NOT NULL DEFAULT 1|imagen BLOB"},
    {"promociones",
     "id INTEGER|tipo TEXT NOT NULL|producto_id INTEGER|nombre_producto TEXT|porcentaje REAL|"
     "precio_especial REAL|dia_semana INTEGER|dias_semana TEXT|alcance TEXT NOT NULL DEFAULT 'TODOS'|"
     "alcance_categoria TEXT|fecha_inicio TEXT|fecha_fin TEXT|repetir TEXT|"
     "activo INTEGER NOT NULL DEFAULT 1"},
    {"proveedores", "id INTEGER|nombre TEXT NOT NULL|contacto TEXT|telefono TEXT|correo TEXT|direccion TEXT|"
                    "notas TEXT|activo INTEGER NOT NULL DEFAULT 1|es_ejemplo INTEGER NOT NULL DEFAULT 0"},
    {"reservacion_mesas", "reservacion_id INTEGER NOT NULL|mesa_id INTEGER NOT NULL"},
    {"reservaciones",
     "id INTEGER|nombre TEXT NOT NULL|telefono TEXT|personas INTEGER|fecha_hora TEXT NOT NULL|"
     "notas TEXT|estado TEXT NOT NULL DEFAULT 'Pendiente'|creada_en TEXT|creada_por TEXT|"
     "cerrada_en TEXT|cerrada_por TEXT|comanda_id INTEGER"},
    {"servicios", "id INTEGER|nombre TEXT NOT NULL|costo REAL NOT NULL|activo INTEGER NOT NULL DEFAULT 1|"
                  "es_ejemplo INTEGER NOT NULL DEFAULT 0"},
    {"tipos_mesa",
     "id INTEGER|nombre TEXT NOT NULL|capacidad INTEGER NOT NULL|forma TEXT NOT NULL DEFAULT 'redonda'|"
     "activo INTEGER NOT NULL DEFAULT 1"},
    {"turnos_caja", "id INTEGER|empleado_usuario TEXT NOT NULL|fecha_apertura TEXT NOT NULL|"
                    "monto_apertura REAL NOT NULL|fecha_cierre TEXT|monto_esperado REAL|monto_contado REAL|"
                    "diferencia REAL|notas_cierre TEXT"},
    {"variantes",
     "id INTEGER|producto_id INTEGER NOT NULL|presentacion TEXT|codigo TEXT|"
     "stock INTEGER NOT NULL DEFAULT 0|stock_minimo INTEGER NOT NULL DEFAULT 5|precio_venta REAL|"
     "precio_costo REAL|activo INTEGER NOT NULL DEFAULT 1|es_ejemplo INTEGER NOT NULL DEFAULT 0"},
    {"venta_detalle",
     "id INTEGER|venta_id INTEGER NOT NULL|variante_id INTEGER|nombre_producto TEXT NOT NULL|"
     "variante_desc TEXT|cantidad INTEGER NOT NULL|precio_unitario REAL NOT NULL|"
     "costo_unitario REAL NOT NULL|subtotal REAL NOT NULL"},
    {"ventas",
     "id INTEGER|fecha TEXT NOT NULL|total REAL NOT NULL|costo_total REAL NOT NULL|metodo_pago TEXT|"
     "cliente TEXT|cliente_id INTEGER|recibido REAL|cambio REAL|"
     "descuento_porcentaje INTEGER NOT NULL DEFAULT 0|descuento_monto REAL NOT NULL DEFAULT 0|"
     "saldo_pendiente REAL NOT NULL DEFAULT 0|mesero_id INTEGER|mesero TEXT|"
     "propina REAL NOT NULL DEFAULT 0|empleado_usuario TEXT"},
};

// Joins the columns with '|' into the form used by TABLAS_ESPERADAS: {"clave TEXT", "valor TEXT"}
// becomes "clave TEXT|valor TEXT". A single string makes a failed comparison readable as one line.
std::string unir(const std::vector<std::string>& v)
{
    std::string s;
    for (const auto& x : v) {
        s += (s.empty() ? "" : "|") + x;
    }
    return s;
}

// Keeps the text before the first space and drops order, type and default. Upgraded files need
// this looser comparison, because their added columns sit in other positions than in a new file.
std::set<std::string> nombres(const std::vector<std::string>& columnas)
{
    std::set<std::string> s;
    for (const auto& c : columnas) {
        s.insert(c.substr(0, c.find(' ')));
    }
    return s;
}

// Splits a golden line at '|' and hands the pieces to the vector overload, so "clave TEXT|valor
// TEXT" yields {clave, valor}. It relies on no default value containing a '|'.
std::set<std::string> nombres(const std::string& unidas)
{
    std::vector<std::string> v;
    std::stringstream ss(unidas);
    std::string parte;
    while (std::getline(ss, parte, '|')) {
        v.push_back(parte);
    }
    return nombres(v);
}

// Loads an old-schema script into a new file.
void crear_desde_sql(const std::string& ruta, const std::string& sql)
{
    // Opened with SQLiteCpp directly, so none of Database's upgrade code runs on the old schema.
    // The connection closes on return, which leaves the file free for the Database the test opens
    // next.
    SQLite::Database c(ruta, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    c.exec(sql);
}

// Adds nothing to DatosTest; it only gives these tests a suite name of their own.
class Esquema : public DatosTest
{
};

} // namespace

TEST_F(Esquema, ArchivoNuevoTieneElInventarioCompleto)
{
    const Inventario inv = inventario(db().conn());
    // The loop below looks only for expected tables, so an unexpected one would slip past it. This
    // total, equal to the number of entries in TABLAS_ESPERADAS, catches that.
    ASSERT_EQ(inv.tablas.size(), 33u);
    for (const auto& [tabla, columnas] : TABLAS_ESPERADAS) {
        // A fatal check, since at() on the next line would throw for a missing table and hide
        // which one it was.
        ASSERT_TRUE(inv.tablas.count(tabla)) << tabla;
        EXPECT_EQ(unir(inv.tablas.at(tabla)), columnas) << tabla;
    }
    EXPECT_EQ(inv.indices, INDICES_ESPERADOS);
    // WAL mode is stored in the database file, whereas foreign_keys belongs to the connection and
    // has to be switched on again at each opening.
    EXPECT_EQ(valor("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(valor("PRAGMA foreign_keys"), "1");
}

TEST_F(Esquema, SemillasDeUnArchivoNuevo)
{
    // Joining NULL with || gives NULL, and group_concat skips NULLs, so ifnull keeps a station
    // without printer in the result. The inner ORDER BY sets the order of the rows. "Bar:2:1:-:1"
    // reads as orden 2, served by waiters, no printer, active.
    EXPECT_EQ(valor("SELECT group_concat(nombre || ':' || orden || ':' || la_atienden_meseros || ':' || "
                    "ifnull(impresora, '-') || ':' || activa, ',') FROM (SELECT * FROM areas ORDER BY id)"),
              "Cocina:1:0:-:1,Bar:2:1:-:1");
    EXPECT_EQ(valor("SELECT group_concat(nombre || ':' || capacidad || ':' || forma || ':' || activo, ',') "
                    "FROM (SELECT * FROM tipos_mesa ORDER BY id)"),
              "Chica:2:redonda:1,Mediana:4:redonda:1,Grande:6:rectangular:1,Mega:8:rectangular:1,Barra:1:"
              "cuadrada:1");
}

TEST_F(Esquema, UnSegundoArranqueNoCambiaNada)
{
    // The inventory is a copy made of plain strings, so it stays usable after reabrir(). The
    // connection is asked for again afterwards rather than kept in a reference across the
    // reopening.
    const Inventario antes = inventario(db().conn());
    reabrir();
    const Inventario despues = inventario(db().conn());
    EXPECT_EQ(antes.tablas, despues.tablas);
    EXPECT_EQ(antes.indices, despues.indices);
    // Seeding happens again on opening, so these totals prove it adds only what is missing: still
    // two stations and five table types, not four and ten.
    EXPECT_EQ(contar("areas"), 2);
    EXPECT_EQ(contar("tipos_mesa"), 5);
    // False means there was nothing to rebuild: in a new file comandas.mesa_id already accepts
    // NULL.
    EXPECT_FALSE(db()._reconstruir_comandas_sin_mesa_obligatoria());
}

// Seeds are recognised by their name alone. Renaming one makes it look absent, so the next opening
// inserts it again with its original values and leaves the renamed row as it was.
TEST_F(Esquema, UnaSemillaRenombradaVuelve)
{
    db().conn().exec(
        "UPDATE areas SET nombre = 'Cocina caliente', impresora = 'EPSON' WHERE nombre = 'Cocina'");
    db().conn().exec("UPDATE tipos_mesa SET nombre = 'Chiquita' WHERE nombre = 'Chica'");
    db().conn().exec("UPDATE areas SET nombre = 'bar' WHERE nombre = 'Bar'"); // differs only in case
    reabrir();
    // The returning row carries the seed's values. The printer set on the renamed row stays there
    // and is not passed on, hence the '-'.
    EXPECT_EQ(valor("SELECT orden || ':' || ifnull(impresora, '-') || ':' || la_atienden_meseros FROM areas "
                    "WHERE nombre = 'Cocina'"),
              "1:-:0");
    // Three rows: the renamed kitchen, the lower-case 'bar', and a fresh 'Bar'. The name match is
    // case-sensitive, so 'bar' did not count as the seed.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM areas WHERE nombre IN ('Cocina caliente', 'bar', 'Bar')"), "3");
    EXPECT_EQ(valor("SELECT capacidad || ':' || forma FROM tipos_mesa WHERE nombre = 'Chica'"), "2:redonda");
    // The five seeds plus the renamed 'Chiquita' make six.
    EXPECT_EQ(contar("tipos_mesa"), 6);
}

TEST_F(Esquema, IndicesUnicosDeComandasYPresentaciones)
{
    auto& c = db().conn();
    // The first table in a new file gets id 1, which the orders below use as mesa_id. It has to
    // exist first because foreign keys are enforced.
    c.exec("INSERT INTO mesas (numero) VALUES ('1')");
    // Two open orders without a table may coexist, since NULLs do not collide in a unique index.
    // They still need different numbers, because the day and numero_orden form another unique
    // pair.
    c.exec("INSERT INTO comandas (mesa_id, numero_orden, fecha_servicio, abierta_en, tipo) VALUES "
           "(NULL, 1, '2026-03-14', '2026-03-14 10:00:00', 'Para llevar'), "
           "(NULL, 2, '2026-03-14', '2026-03-14 10:00:00', 'Para llevar')");
    c.exec("INSERT INTO comandas (mesa_id, numero_orden, fecha_servicio, abierta_en) VALUES "
           "(1, 3, '2026-03-14', '2026-03-14 10:00:00')");
    // Goes through en_conexion because that is where a broken constraint surfaces as
    // ErrorDeIntegridad. A direct exec() on the connection throws SQLiteCpp's own exception type
    // instead, and the checks below would not match it.
    auto insertar = [&](const std::string& sql) {
        db().en_conexion([&](SQLite::Database& cur) { cur.exec(sql); });
    };
    // Number 4 is still free that day, so the refusal can come only from table 1 already having an
    // open order; estado is left to its default, 'Abierta'.
    EXPECT_THROW(insertar("INSERT INTO comandas (mesa_id, numero_orden, fecha_servicio, abierta_en) VALUES "
                          "(1, 4, '2026-03-14', '2026-03-14 10:00:00')"),
                 ErrorDeIntegridad);
    // Here the table is NULL, so only the repeated number 3 can collide. Table orders and
    // take-away orders share one numbering per service day.
    EXPECT_THROW(insertar("INSERT INTO comandas (mesa_id, numero_orden, fecha_servicio, abierta_en) VALUES "
                          "(NULL, 3, '2026-03-14', '2026-03-14 10:00:00')"),
                 ErrorDeIntegridad);

    c.exec("INSERT INTO productos (id, nombre) VALUES (1, 'Café')");
    // Two variants without a presentation are accepted for the same product, as NULLs count as
    // distinct; only real text such as 'Grande' must be unique among the active ones.
    c.exec("INSERT INTO variantes (producto_id, presentacion) VALUES (1, NULL), (1, NULL), (1, 'Grande')");
    EXPECT_THROW(insertar("INSERT INTO variantes (producto_id, presentacion) VALUES (1, 'Grande')"),
                 ErrorDeIntegridad);
    // A switched-off presentation no longer blocks a new one with the same text.
    c.exec("UPDATE variantes SET activo = 0 WHERE presentacion = 'Grande'");
    // activo defaults to 1, so the new row enters the partial index, from which the switched-off
    // one has just dropped out.
    EXPECT_NO_THROW(insertar("INSERT INTO variantes (producto_id, presentacion) VALUES (1, 'Grande')"));
    c.exec("INSERT INTO variantes (producto_id, presentacion, codigo) VALUES (1, 'Chico', 'A1')");
    // The presentations differ, so it is the repeated codigo that is refused. No idx_ index in
    // INDICES_ESPERADOS covers that column, so a rebuild of variantes must keep this rule
    // separately from the named indexes.
    EXPECT_THROW(
        insertar("INSERT INTO variantes (producto_id, presentacion, codigo) VALUES (1, 'Mediano', 'A1')"),
        ErrorDeIntegridad);
}

// Does not build on DatosTest, because here the old file has to exist before Database opens it.
// Each test writes the file first and then constructs a Database, whose constructor carries out
// the upgrade.
class Actualizacion : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_ruta = m_dir.filePath("vieja.db").toStdString();
    }
    // Returns the first column of the first row as text. No row and a NULL both give an empty
    // string, so an expected "" cannot tell them apart; use COUNT or ifnull where the difference
    // matters.
    std::string valor(SQLite::Database& c, const std::string& sql)
    {
        SQLite::Statement st(c, sql);
        if (!st.executeStep() || st.getColumn(0).isNull()) {
            return {};
        }
        return st.getColumn(0).getString();
    }
    // Deletes the directory with its files when the fixture is destroyed. The tests keep their
    // connections in local variables, which are closed before that.
    QTemporaryDir m_dir;
    std::string m_ruta;
};

TEST_F(Actualizacion, UnArchivoViejoQuedaConTodasLasColumnasEIndices)
{
    crear_desde_sql(m_ruta, fixture("antigua.sql"));
    Database db(m_ruta);
    const Inventario inv = inventario(db.conn());
    for (const auto& [tabla, columnas] : TABLAS_ESPERADAS) {
        ASSERT_TRUE(inv.tablas.count(tabla)) << tabla;
        // Only names are compared. In a new file saldo_pendiente is followed by mesero_id and
        // others, while in this upgraded one it comes last, so comparing the joined text would
        // fail on a correct upgrade.
        EXPECT_EQ(nombres(inv.tablas.at(tabla)), nombres(columnas)) << tabla;
    }
    // The 33 tables of the current schema plus the leftover abonos.
    EXPECT_EQ(inv.tablas.size(), 34u) << "abonos still holds rows and stays";
    EXPECT_TRUE(inv.tablas.count("abonos"));
    EXPECT_FALSE(inv.tablas.count("sync_operaciones"));
    EXPECT_EQ(inv.indices, INDICES_ESPERADOS);
    // Added columns stand at the end of their table.
    EXPECT_EQ(inv.tablas.at("ventas").back(), "saldo_pendiente REAL NOT NULL DEFAULT 0");
}

// The expected strings show two different ways of matching names. The waiter flag ignores case,
// outer spaces and accents, so BAR, ' Bar ' and Bár get 1. Seeding wants the exact name, so none
// of those three stands in for 'Bar' and it is inserted as well.
TEST_F(Actualizacion, RellenosDeLaActualizacion)
{
    crear_desde_sql(m_ruta, fixture("antigua.sql"));
    Database db(m_ruta);
    auto& c = db.conn();
    // Stations called bar in any spelling are served by waiters, and the seeded Bar came back.
    EXPECT_EQ(valor(c, "SELECT group_concat(nombre || '=' || la_atienden_meseros, ',') FROM "
                       "(SELECT * FROM areas ORDER BY id)"),
              "Cocina=0,BAR=1, Bar =1,Bár=1,Postres=0,Bar=1");
    // Sample products get their category's station and stock counting; alerts follow.
    EXPECT_EQ(
        valor(c, "SELECT group_concat(id || ':' || ifnull(area_id, '-') || ':' || controla_stock || ':' || "
                 "alerta_stock, ',') FROM (SELECT * FROM productos ORDER BY id)"),
        "1:6:1:0,2:1:0:0,3:-:0:0");
    // dias_semana ends up as text holding 3 for the first promotion, while the second keeps NULL,
    // printed as '-'. The fill must not invent days for a promotion that has none.
    EXPECT_EQ(valor(c, "SELECT group_concat(id || ':' || ifnull(dias_semana, '-'), ',') FROM promociones"),
              "1:3,2:-");
    // Only the first message ends with a delivery time; the second must stay NULL, since a filled
    // value would mark it as delivered.
    EXPECT_EQ(
        valor(c, "SELECT group_concat(id || ':' || ifnull(entregado_en, '-'), ',') FROM mensajes_tablet"),
        "1:2024-05-01 10:05:00,2:-");
    EXPECT_EQ(valor(c, "SELECT group_concat(alcance, ',') FROM promociones"), "TODOS,TODOS");
    EXPECT_EQ(valor(c, "SELECT group_concat(tipo, ',') FROM comandas"), "Mesa,Mesa");
}

TEST_F(Actualizacion, ComandasSeReconstruyeUnaSolaVez)
{
    crear_desde_sql(m_ruta, fixture("antigua.sql"));
    {
        // The inner block closes this Database before the file is opened a second time below, so
        // the second opening reads what was really saved.
        Database db(m_ruta);
        auto& c = db.conn();
        // find() returns npos when the text is absent, so this holds once the stored definition no
        // longer forbids a NULL mesa_id.
        EXPECT_EQ(valor(c, "SELECT sql FROM sqlite_master WHERE name = 'comandas'")
                      .find("mesa_id INTEGER NOT NULL"),
                  std::string::npos);
        // The gap between 5 and 9 shows that ids are copied, not handed out anew. Lines and
        // reservations refer to orders by id, so renumbering would leave them pointing at the
        // wrong order or at none.
        EXPECT_EQ(valor(c, "SELECT group_concat(id || ':' || mesa_id || ':' || estado || ':' || tipo, ',') "
                           "FROM (SELECT * FROM comandas ORDER BY id)"),
                  "5:1:Cobrada:Mesa,9:2:Abierta:Mesa");
        // Lines and reservations still reach their orders.
        EXPECT_EQ(valor(c, "SELECT group_concat(l.id || '>' || c.numero_orden, ',') FROM comanda_lineas l "
                           "JOIN comandas c ON c.id = l.comanda_id"),
                  "1>1,2>2");
        EXPECT_EQ(valor(c, "SELECT c.mesero FROM reservaciones r JOIN comandas c ON c.id = r.comanda_id"),
                  "Ana");
        // foreign_key_check gives one row per broken reference, so an empty result means that none
        // was left behind.
        EXPECT_EQ(valor(c, "PRAGMA foreign_key_check"), "");
        // Enforcement must be on when the constructor finishes, whatever the rebuild needed in
        // between; otherwise later writes on this connection could break references unnoticed.
        EXPECT_EQ(valor(c, "PRAGMA foreign_keys"), "1");
        // Take-away orders fit now, the new columns work, and numbering goes on after the copied ids.
        c.exec("UPDATE comandas SET cobro_pedido_en = '2024-05-01 14:00:00', propina_pedida = 20, "
               "cobro_cuenta = 1 "
               "WHERE id = 9");
        c.exec("INSERT INTO comandas (mesa_id, numero_orden, fecha_servicio, abierta_en, tipo) "
               "VALUES (NULL, 3, '2024-05-01', '2024-05-01 15:00:00', 'Para llevar')");
        // The highest copied id is 9, so the next order must get 10.
        EXPECT_EQ(valor(c, "SELECT MAX(id) FROM comandas"), "10");
        // Dropping a table in SQLite also drops its indexes, so a rebuild has to create them
        // again. Without this one, two open orders could share a table.
        const Inventario inv = inventario(c);
        EXPECT_EQ(inv.indices.at("idx_comandas_mesa_abierta"), "comandas (mesa_id) unico parcial");
    }
    Database otra_vez(m_ruta);
    EXPECT_FALSE(otra_vez._reconstruir_comandas_sin_mesa_obligatoria());
    // The two copied orders and the take-away one added before closing.
    EXPECT_EQ(valor(otra_vez.conn(), "SELECT COUNT(*) FROM comandas"), "3");
}

TEST_F(Actualizacion, LaReconstruccionConservaLasQuinceColumnas)
{
    crear_desde_sql(m_ruta, fixture("intermedia.sql"));
    Database db(m_ruta);
    auto& c = db.conn();
    // A NULL in any of these columns would turn the whole || chain into NULL and valor() into "",
    // so a column forgotten in the copy fails the check even without a wrong value. The tip shows
    // as 45.0 because the column is REAL.
    EXPECT_EQ(
        valor(c,
              "SELECT id || '|' || mesa_id || '|' || comensales || '|' || mesero_id || '|' || tipo || '|' || "
              "mesero || '|' || cobro_pedido_en || '|' || propina_pedida || '|' || cobro_cuenta "
              "FROM comandas WHERE id = 3"),
        "3|1|4|2|Mesa|Ana|2025-12-01 14:00:00|45.0|2");
    // The closed states have to survive too: a cancelled order reset to the default 'Abierta'
    // would occupy its table again.
    EXPECT_EQ(valor(c, "SELECT estado || '|' || tipo FROM comandas WHERE id = 4"), "Cancelada|Mesa");
    EXPECT_EQ(valor(c, "SELECT l.cuenta_num || '>' || c.mesero FROM comanda_lineas l JOIN comandas c "
                       "ON c.id = l.comanda_id"),
              "2>Ana");
    const Inventario inv = inventario(c);
    // Unlike tables that only gain columns, comandas is compared with order, types and defaults,
    // because the rebuild creates it whole from the current definition.
    EXPECT_EQ(unir(inv.tablas.at("comandas")), TABLAS_ESPERADAS.at("comandas"));
    EXPECT_EQ(inv.indices, INDICES_ESPERADOS);
}

TEST_F(Actualizacion, ObsoletaVaciaSeBorraYConFilasSeQueda)
{
    // The two obsolete tables differ only in having a row. This is the reverse of antigua.sql,
    // where abonos is the one with rows, so the decision depends on content and not on the table's
    // name.
    crear_desde_sql(m_ruta, "CREATE TABLE abonos (id INTEGER PRIMARY KEY);"
                            "CREATE TABLE sync_operaciones (id INTEGER PRIMARY KEY);"
                            "INSERT INTO sync_operaciones VALUES (1);");
    Database db(m_ruta);
    // Looks in sqlite_master because selecting from a dropped table would throw. The next check
    // can query the table directly, as it must still be there.
    EXPECT_EQ(valor(db.conn(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'abonos'"), "0");
    EXPECT_EQ(valor(db.conn(), "SELECT COUNT(*) FROM sync_operaciones"), "1");
}

TEST_F(Actualizacion, UnIndiceUnicoQueChocaDetieneElArranqueSinTocarElArchivo)
{
    crear_desde_sql(m_ruta, fixture("choque.sql"));
    // A try block instead of EXPECT_THROW, because the message itself is examined. Any other
    // exception type passes the catch and fails the test.
    try {
        Database db(m_ruta);
        FAIL() << "abrió un archivo con presentaciones repetidas";
    } catch (const ErrorDeRegla& e) {
        const std::string frase = e.what();
        // The message has to name the table and quote the clashing values, so that whoever runs
        // the program can find the repeated rows and correct them.
        EXPECT_NE(frase.find("variantes"), std::string::npos) << frase;
        EXPECT_NE(frase.find("\"7\""), std::string::npos) << frase;
        EXPECT_NE(frase.find("\"Grande\""), std::string::npos) << frase;
    }
    // A constructor that failed keeps no connection to the file behind.
    EXPECT_EQ(veces_abierto(m_ruta), 0);
    // Opened read-only and without Database, so that looking at the file cannot start the upgrade
    // again or change what is being checked.
    SQLite::Database c(m_ruta, SQLite::OPEN_READONLY);
    // Still the two tables of the script: the failed start must not leave behind tables of the
    // current schema, so its work is either undone or never written.
    EXPECT_EQ(
        valor(c, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"),
        "2");
    EXPECT_EQ(valor(c, "SELECT COUNT(*) FROM variantes"), "2");
}

TEST_F(Actualizacion, UnIndiceViejoNoParcialSeCambiaPorElParcial)
{
    crear_desde_sql(m_ruta, fixture("antigua.sql"));
    Database db(m_ruta);
    auto& c = db.conn();
    // Switching the variant off takes it out of the partial index. An index over the whole table
    // would still hold it and refuse an active row with the same product and presentation.
    c.exec("UPDATE variantes SET activo = 0 WHERE id = 1");
    EXPECT_NO_THROW(c.exec("INSERT INTO variantes (producto_id, presentacion) VALUES (1, 'Vaso')"));
}
