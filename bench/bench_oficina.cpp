// The back-office screens the user waits on: refreshing the movements page, a keystroke in
// the promotion's product search and one in the clients' search, each beside the bare
// queries it runs.
#include "generador.h"

#include "datos/database.h"
#include "qt_ui/caja/promociones_qt.h"
#include "qt_ui/oficina/movimientos_qt.h"
#include "qt_ui/oficina/personas_qt.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using velmora::Database;
using velmora::bench::leer_todo;

// 1 000 products x 20 presentations, 20 000 cash and 50 000 stock movements, 10 000 clients.
const std::string& oficina_grande()
{
    // Built on the first call and shared by all six benchmarks here. The connection closes as the
    // lambda returns, before a caller opens the file again.
    static const std::string ruta = [] {
        std::string r = velmora::bench::carpeta_temporal() + "/oficina.db";
        Database db(r);
        auto& c = db.conn();
        // One transaction around all the inserts. Without it SQLite would commit each row by
        // itself, some 80 000 times, and preparing the data would take far longer.
        velmora::Transaccion tx(c);
        velmora::bench::llenar_menu(c, {.marca_xqz = false, .stock = 100, .controla_stock_alterno = true});
        // One buffer serves several columns of the same row. That works because SQLiteCpp's bind
        // copies the text, so overwriting the buffer before exec() leaves the earlier value
        // intact.
        char texto[64];
        SQLite::Statement mc(c,
                             "INSERT INTO movimientos_caja (fecha, tipo, monto, concepto, empleado_usuario) "
                             "VALUES (?, ?, ?, ?, 'caja1')");
        for (int i = 0; i < 20000; ++i) {
            // For i = 13 this gives 2026-02-14 13:13:00; days stop at 28 so that every month has
            // them. The four cycles repeat together after 840 rows, so many movements share a
            // timestamp and the id has to break ties when sorting by date.
            std::snprintf(texto, sizeof texto, "2026-%02d-%02d %02d:%02d:00", 1 + i % 12, 1 + i % 28, i % 24,
                          i % 60);
            // SQLite refuses new values on a statement that has run and not been reset.
            mc.reset();
            mc.bind(1, texto);
            // Two of every three are ENTRADA; i = 0, 3, 6 and so on are SALIDA.
            mc.bind(2, i % 3 ? "ENTRADA" : "SALIDA");
            mc.bind(3, 10.0 + i % 500);
            std::snprintf(texto, sizeof texto, "Concepto %05d", i);
            mc.bind(4, texto);
            mc.exec();
        }
        SQLite::Statement mi(
            c, "INSERT INTO movimientos_inventario (fecha, variante_id, nombre_producto, variante_desc, "
               "tipo, cantidad, motivo, empleado_usuario) VALUES (?, ?, ?, ?, ?, ?, 'Ajuste', 'caja1')");
        for (int i = 0; i < 50000; ++i) {
            std::snprintf(texto, sizeof texto, "2026-%02d-%02d %02d:%02d:00", 1 + i % 12, 1 + i % 28, i % 24,
                          i % 60);
            mi.reset();
            mi.bind(1, texto);
            // Twenty consecutive ids share a dish name: i = 45 gives variant 46 and "Platillo
            // 0002", and so does i = 20 045. Over 50 000 rows the first 10 000 variants get three
            // movements and the others two.
            mi.bind(2, 1 + i % 20000);
            std::snprintf(texto, sizeof texto, "Platillo %04d", (i % 20000) / 20);
            mi.bind(3, texto);
            mi.bind(4, "Porcion 01");
            mi.bind(5, i % 2 ? "ENTRADA" : "SALIDA");
            mi.bind(6, 1 + i % 9);
            mi.exec();
        }
        SQLite::Statement cl(c,
                             "INSERT INTO clientes (nombre, telefono, correo, activo) VALUES (?, ?, ?, 1)");
        for (int i = 0; i < 10000; ++i) {
            // Odd numbers are Ana and even ones Beto. Neither Beto's name nor the mail addresses
            // contain an "a", so a search for "a" and one for "an" both find the same 5 000
            // clients.
            std::snprintf(texto, sizeof texto, "%s %05d", i % 2 ? "Ana Cliente" : "Beto Cliente", i);
            cl.reset();
            cl.bind(1, texto);
            std::snprintf(texto, sizeof texto, "55%08d", i);
            cl.bind(2, texto);
            std::snprintf(texto, sizeof texto, "cliente%05d@correo.mx", i);
            cl.bind(3, texto);
            cl.exec();
        }
        tx.commit();
        return r;
    }();
    return ruta;
}

// The text is bound once as ?1 and tried against four columns. The wildcard in front of it keeps
// an ordinary index from narrowing the LIKE. Each COALESCE takes the presentation's own price or
// cost and falls back on the product's when it is NULL. Ending the order with v.id keeps equal
// names in a fixed sequence.
constexpr const char* SQL_VARIANTES =
    "SELECT v.id, v.producto_id, v.presentacion, v.codigo, v.stock, v.stock_minimo, v.precio_venta, "
    "v.precio_costo, v.activo, v.es_ejemplo, p.nombre AS nombre_producto, p.descripcion, p.categoria, "
    "p.tipo_producto, p.proveedor, p.proveedor_id, p.controla_stock, p.alerta_stock, "
    "COALESCE(v.precio_venta, p.precio_venta), COALESCE(v.precio_costo, p.precio_costo) "
    "FROM variantes v JOIN productos p ON p.id = v.producto_id "
    "WHERE (?1 = '' OR p.nombre LIKE '%' || ?1 || '%' OR v.codigo LIKE '%' || ?1 || '%' "
    "OR p.categoria LIKE '%' || ?1 || '%' OR v.presentacion LIKE '%' || ?1 || '%') "
    "AND v.activo = 1 AND p.activo = 1 ORDER BY p.nombre COLLATE NOCASE, v.presentacion, v.id";

void BM_refrescar_movimientos(benchmark::State& state)
{
    Database db(oficina_grande());
    velmora::TabMovimientos t(db);
    t.resize(1366, 720);
    t.show();
    // Lets the first showing and layout finish before the timing, and before the memory reading
    // that the growth is measured from.
    QApplication::processEvents();
    const double antes = velmora::bench::memoria_residente_mb();
    for (auto _ : state) {
        t.refrescar();
        // Inside the timing on purpose: repaints and other events that a refresh leaves in the
        // queue are part of what the user waits for.
        QApplication::processEvents();
    }
    state.counters["filas_caja"] = t.modelo_caja()->rowCount();
    state.counters["filas_inventario"] = t.modelo_inventario()->rowCount();
    state.counters["crecimiento_residente_mb"] = velmora::bench::memoria_residente_mb() - antes;
}
BENCHMARK(BM_refrescar_movimientos)->Unit(benchmark::kMillisecond);

void BM_refrescar_movimientos_base(benchmark::State& state)
{
    SQLite::Database c(oficina_grande(), SQLite::OPEN_READONLY | SQLite::OPEN_FULLMUTEX, 5000);
    // The statements are prepared once, outside the loop, so the timing covers running them and
    // fetching their rows but not parsing the SQL.
    SQLite::Statement caja(c, "SELECT * FROM movimientos_caja ORDER BY fecha DESC, id DESC");
    SQLite::Statement saldo(c, "SELECT COALESCE(SUM(CASE WHEN tipo = 'ENTRADA' THEN monto ELSE 0 END), 0), "
                               "COALESCE(SUM(CASE WHEN tipo = 'SALIDA' THEN monto ELSE 0 END), 0) "
                               "FROM movimientos_caja");
    SQLite::Statement inv(c, "SELECT * FROM movimientos_inventario ORDER BY fecha DESC, id DESC");
    SQLite::Statement var(c, SQL_VARIANTES);
    for (auto _ : state) {
        std::vector<velmora::Valor> valores;
        // These three take no parameters, so a reset is enough to run them again; the fourth query
        // needs its text bound and is handled apart.
        for (auto* st : {&caja, &saldo, &inv}) {
            st->reset();
            leer_todo(*st, valores);
        }
        var.reset();
        var.bind(1, "");
        leer_todo(var, valores);
        benchmark::DoNotOptimize(valores);
    }
}
BENCHMARK(BM_refrescar_movimientos_base)->Unit(benchmark::kMillisecond);

void BM_buscar_producto_promocion(benchmark::State& state)
{
    Database db(oficina_grande());
    velmora::TabPromociones t(db, {}, false, true);
    for (auto _ : state) {
        state.PauseTiming();
        {
            // Emptying the field with its signals blocked starts no search. It has to be emptied,
            // because QLineEdit does not emit textChanged when setText repeats the text already
            // there, and later rounds would then measure nothing.
            const QSignalBlocker quieto(t.campo_busqueda());
            t.campo_busqueda()->clear();
        }
        state.ResumeTiming();
        t.campo_busqueda()->setText(QStringLiteral("a")); // one keystroke
    }
    state.counters["productos"] = t.eleccion_producto()->count();
}
BENCHMARK(BM_buscar_producto_promocion)->Unit(benchmark::kMillisecond);

void BM_buscar_producto_promocion_base(benchmark::State& state)
{
    SQLite::Database c(oficina_grande(), SQLite::OPEN_READONLY | SQLite::OPEN_FULLMUTEX, 5000);
    // The limit applies after the ORDER BY, so the forty rows are the first by name among the
    // matches, not the first ones found.
    SQLite::Statement st(c, std::string(SQL_VARIANTES) + " LIMIT 40");
    for (auto _ : state) {
        std::vector<velmora::Valor> valores;
        st.reset();
        st.bind(1, "a");
        leer_todo(st, valores);
        benchmark::DoNotOptimize(valores);
    }
}
BENCHMARK(BM_buscar_producto_promocion_base)->Unit(benchmark::kMillisecond);

// Alternates "an" and "a", as typing and deleting one letter does.
void BM_buscar_clientes_al_teclear(benchmark::State& state)
{
    Database db(oficina_grande());
    velmora::TabClientes t(db);
    // The field starts empty and the first text is "an", so each round, the first included, really
    // changes the text and sets off its signal.
    bool corto = false;
    for (auto _ : state) {
        t.campo_busqueda()->setText(corto ? QStringLiteral("a") : QStringLiteral("an"));
        corto = !corto;
    }
    state.counters["filas"] = t.modelo()->rowCount();
}
BENCHMARK(BM_buscar_clientes_al_teclear)->Unit(benchmark::kMillisecond);

void BM_buscar_clientes_al_teclear_base(benchmark::State& state)
{
    SQLite::Database c(oficina_grande(), SQLite::OPEN_READONLY | SQLite::OPEN_FULLMUTEX, 5000);
    SQLite::Statement st(
        c, "SELECT * FROM clientes WHERE activo = 1 AND (nombre LIKE '%' || ?1 || '%' OR telefono "
           "LIKE '%' || ?1 || '%' OR correo LIKE '%' || ?1 || '%') ORDER BY nombre COLLATE NOCASE, id");
    bool corto = false;
    for (auto _ : state) {
        std::vector<velmora::Valor> valores;
        st.reset();
        // Follows the same order as the benchmark above, "an" first and then "a", so both average
        // over the same mix of searches.
        st.bind(1, corto ? "a" : "an");
        corto = !corto;
        leer_todo(st, valores);
        benchmark::DoNotOptimize(valores);
    }
}
BENCHMARK(BM_buscar_clientes_al_teclear_base)->Unit(benchmark::kMillisecond);

} // namespace
