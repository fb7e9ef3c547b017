// The register's keystroke (search, 15-row model, results table repainted) beside the bare
// query it needs, and the painting of a promoted cart.
#include "generador.h"

#include "datos/database.h"
#include "qt_ui/caja/caja_ventas_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QLineEdit>
#include <QPixmap>
#include <QTableView>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using velmora::Database;

// 1 000 products x 20 presentations; every twentieth product's name holds "xqz".
const std::string& menu_de_la_caja()
{
    // The static is filled on the first call only, so both search texts and the bare query read
    // one and the same file. The rows are committed and the connection is closed before the path
    // is handed out.
    static const std::string ruta = [] {
        std::string r = velmora::bench::carpeta_temporal() + "/caja_menu.db";
        Database db(r);
        auto& c = db.conn();
        velmora::Transaccion tx(c);
        velmora::bench::llenar_menu(c, {});
        tx.commit();
        return r;
    }();
    return ruta;
}

// Argument 0 is the narrow search and 1 the broad one. The broad text is a blank because the field
// is cleared between turns, and setting a QLineEdit to the text it already holds signals no
// change, so no search would run.
const char* texto_de(benchmark::State& state) { return state.range(0) == 0 ? "xqz" : " "; }

void BM_buscar_al_teclear(benchmark::State& state)
{
    Database db(menu_de_la_caja());
    velmora::TabVentas tab(db);
    tab.resize(1280, 760);
    auto* tabla = tab.tabla_resultados();
    // Sized from the viewport after the resize, so the picture covers the area of the table that
    // gets drawn.
    QPixmap lienzo(tabla->viewport()->size());
    int filas = 0;
    for (auto _ : state) {
        // Each keystroke changes the text; the field searches on every change.
        tab.campo_busqueda()->setText(QString::fromUtf8(texto_de(state)));
        // render paints at once into the picture, so the drawing falls inside the timing instead
        // of waiting for the event loop.
        tabla->viewport()->render(&lienzo);
        filas = tab.modelo_resultados()->rowCount();
        state.PauseTiming();
        // Empties the field without setting off a search. Without this step the next turn would
        // set the same text again, no change would be signalled and only the painting would be
        // measured. Signals must be back on before the next timed setText.
        tab.campo_busqueda()->blockSignals(true);
        tab.campo_busqueda()->clear();
        tab.campo_busqueda()->blockSignals(false);
        state.ResumeTiming();
    }
    state.counters["filas"] = filas;
}
BENCHMARK(BM_buscar_al_teclear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The bare prepared query returning those 15 rows, read column by column.
void BM_buscar_al_teclear_base(benchmark::State& state)
{
    SQLite::Database c(menu_de_la_caja(), SQLite::OPEN_READONLY | SQLite::OPEN_FULLMUTEX, 5000);
    // The single parameter ?1 feeds every comparison, so one bind is enough. LIMIT applies after
    // ORDER BY, so all the matching rows take part in the ordering even though 15 come out.
    SQLite::Statement st(
        c,
        "SELECT v.id, v.producto_id, v.presentacion, v.codigo, v.stock, v.stock_minimo, v.precio_venta, "
        "v.precio_costo, v.activo, v.es_ejemplo, p.nombre AS nombre_producto, p.descripcion, p.categoria, "
        "p.tipo_producto, p.proveedor, p.proveedor_id, p.controla_stock, p.alerta_stock, "
        "COALESCE(v.precio_venta, p.precio_venta) AS precio_venta_efectivo, "
        "COALESCE(v.precio_costo, p.precio_costo) AS precio_costo_efectivo "
        "FROM variantes v JOIN productos p ON p.id = v.producto_id "
        "WHERE (?1 = '' OR p.nombre LIKE '%' || ?1 || '%' OR v.codigo LIKE '%' || ?1 || '%' "
        "OR p.categoria LIKE '%' || ?1 || '%' OR v.presentacion LIKE '%' || ?1 || '%') "
        "AND v.activo = 1 AND p.activo = 1 ORDER BY p.nombre COLLATE NOCASE, v.presentacion, v.id LIMIT 15");
    const std::string buscado = state.range(0) == 0 ? "xqz" : "";
    int filas = 0;
    for (auto _ : state) {
        // The previous turn has stepped this statement, and SQLite refuses a bind until it is
        // reset.
        st.reset();
        st.bind(1, buscado);
        // A new vector each turn, so the baseline also pays for the memory that holds the rows.
        std::vector<velmora::Valor> valores;
        filas = velmora::bench::leer_todo(st, valores);
        benchmark::DoNotOptimize(valores);
    }
    // Reported by both benchmarks, so a differing count shows that they are not fetching the same
    // result.
    state.counters["filas"] = filas;
}
BENCHMARK(BM_buscar_al_teclear_base)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 30 cart lines against 50 running promotions (25 of product, 25 of the day), painted:
// every line priced, the counts taken, the cart table drawn.
void BM_pintar_carrito(benchmark::State& state)
{
    const std::string ruta = velmora::bench::carpeta_temporal() + "/caja_carrito.db";
    Database db(ruta);
    {
        auto& c = db.conn();
        velmora::Transaccion tx(c);
        for (int i = 0; i < 30; ++i) {
            SQLite::Statement p(c,
                                "INSERT INTO productos (nombre, categoria, precio_venta) VALUES (?, ?, 100)");
            p.bind(1, "Platillo " + std::to_string(i));
            p.bind(2, "Cat " + std::to_string(i % 5));
            p.exec();
            SQLite::Statement v(c, "INSERT INTO variantes (producto_id, codigo, stock) VALUES (?, ?, 0)");
            // The product's id is read here, before the presentation is inserted and takes its
            // place as the last row id.
            v.bind(1, c.getLastInsertRowid());
            v.bind(2, "C" + std::to_string(i));
            v.exec();
        }
        for (int i = 0; i < 25; ++i) {
            SQLite::Statement st(c, "INSERT INTO promociones (tipo, producto_id, nombre_producto, activo) "
                                    "VALUES ('2X1', ?, 'x', 1)");
            // Counts on the products just inserted having ids from 1 upwards, as in a new file.
            // The first 25 of the 30 dishes get a promotion of their own.
            st.bind(1, i + 1);
            st.exec();
            SQLite::Statement d(
                c, "INSERT INTO promociones (tipo, porcentaje, alcance, alcance_categoria, activo) "
                   "VALUES ('PORCENTAJE_DIA', 10, 'CATEGORIA', ?, 1)");
            // The 25 day promotions fall five to each of the five categories, so every one of the
            // 30 lines has five that match its category. "Cat 0", for example, is named by i = 0,
            // 5, 10, 15 and 20.
            d.bind(1, "Cat " + std::to_string(i % 5));
            d.exec();
        }
        tx.commit();
    }
    velmora::TabVentas tab(db);
    tab.resize(1280, 760);
    for (int i = 0; i < 30; ++i) {
        // The cart is filled through the register's own search field and enter handler, one code
        // at a time, before any timing starts.
        tab.campo_busqueda()->setText(QString("C%1").arg(i));
        tab._al_enter();
    }
    auto* tabla = tab.tabla_carrito();
    QPixmap lienzo(tabla->viewport()->size());
    for (auto _ : state) {
        // The servings button repaints the whole cart; the line goes back down untimed.
        tabla->selectRow(0);
        tab._mas();
        tabla->viewport()->render(&lienzo);
        state.PauseTiming();
        // Undoes the serving added above, so each timed turn starts from the same quantity and the
        // cart does not grow over the run.
        tab._menos();
        state.ResumeTiming();
    }
    // Shows whether all 30 codes really became cart lines; a lower figure means a lighter cart was
    // painted.
    state.counters["lineas"] = static_cast<double>(tab.carrito().renglones().size());
}
BENCHMARK(BM_pintar_carrito)->Unit(benchmark::kMillisecond);

} // namespace
