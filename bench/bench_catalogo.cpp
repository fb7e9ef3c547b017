// The register's search on a large menu, and the price of one sale line.
#include "generador.h"

#include "datos/database.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using velmora::Database;

// 1 000 products x 20 presentations; every twentieth product carries "xqz" in its name, so
// the search matches 1 000 of the 20 000 presentations (5 %).
const std::string& menu_grande()
{
    // Built on the first call and shared by the search and its baseline, so both read identical
    // rows. The fill is one transaction, committed before the connection closes and the path is
    // returned.
    static const std::string ruta = [] {
        std::string r = velmora::bench::carpeta_temporal() + "/menu.db";
        Database db(r);
        auto& c = db.conn();
        velmora::Transaccion tx(c);
        velmora::bench::llenar_menu(c, {.precio_propio_cada_tercera = true});
        tx.commit();
        return r;
    }();
    return ruta;
}

void BM_buscar_variantes(benchmark::State& state)
{
    Database db(menu_grande());
    std::size_t filas = 0;
    for (auto _ : state) {
        auto r = db.buscar_variantes("xqz");
        filas = r.size();
        benchmark::DoNotOptimize(r);
    }
    // With 50 matching dishes of 20 presentations each, this should read 1,000 here and in the
    // baseline; another figure means that the two times are not comparable.
    state.counters["filas"] = static_cast<double>(filas);
}
BENCHMARK(BM_buscar_variantes)->Unit(benchmark::kMillisecond);

// The same rows from one bare prepared query, read column by column.
void BM_buscar_variantes_base(benchmark::State& state)
{
    SQLite::Database c(menu_grande(), SQLite::OPEN_READONLY | SQLite::OPEN_FULLMUTEX, 5000);
    // The patterns start with a wildcard, which an ordinary index cannot serve, so the names and
    // codes have to be examined row by row. COALESCE takes the presentation's own price or cost
    // and falls back on the product's when that is NULL.
    SQLite::Statement st(
        c, "SELECT v.id, v.producto_id, v.presentacion, v.codigo, v.stock, v.stock_minimo, v.precio_venta, "
           "v.precio_costo, v.activo, v.es_ejemplo, p.nombre AS nombre_producto, p.descripcion, p.categoria, "
           "p.tipo_producto, p.proveedor, p.proveedor_id, p.controla_stock, p.alerta_stock, "
           "COALESCE(v.precio_venta, p.precio_venta) AS precio_venta_efectivo, "
           "COALESCE(v.precio_costo, p.precio_costo) AS precio_costo_efectivo "
           "FROM variantes v JOIN productos p ON p.id = v.producto_id "
           "WHERE (p.nombre LIKE '%' || ?1 || '%' OR v.codigo LIKE '%' || ?1 || '%' "
           "OR p.categoria LIKE '%' || ?1 || '%' OR v.presentacion LIKE '%' || ?1 || '%') "
           "AND v.activo = 1 AND p.activo = 1 ORDER BY p.nombre COLLATE NOCASE, v.presentacion, v.id");
    std::size_t filas = 0;
    for (auto _ : state) {
        // Reset comes before bind, because the statement was stepped on the previous turn and
        // SQLite rejects a bind on it until then.
        st.reset();
        st.bind(1, "xqz");
        // Created inside the loop so that the cost of storing the rows is counted, as it is for
        // the vector the search returns.
        std::vector<velmora::Valor> valores;
        filas = velmora::bench::leer_todo(st, valores);
        benchmark::DoNotOptimize(valores);
    }
    state.counters["filas"] = static_cast<double>(filas);
}
BENCHMARK(BM_buscar_variantes_base)->Unit(benchmark::kMillisecond);

// A line priced with 50 running promotions: 25 product promotions (one per product) and 25
// day promotions over all products or a category.
void BM_calcular_subtotal_linea(benchmark::State& state)
{
    const std::string ruta = velmora::bench::carpeta_temporal() + "/promociones.db";
    Database db(ruta);
    std::vector<std::int64_t> productos;
    for (int i = 0; i < 25; ++i) {
        // The ids are collected as the store returns them, so the promotions below do not have to
        // assume how products are numbered.
        productos.push_back(db.agregar_producto({.nombre = "Platillo " + std::to_string(i),
                                                 .categoria = std::string("Cat " + std::to_string(i % 5)),
                                                 .precio_venta = 100}));
    }
    {
        auto& c = db.conn();
        // Groups the 50 inserts into one commit. The block closes the transaction before the timed
        // calls begin.
        velmora::Transaccion tx(c);
        for (int i = 0; i < 25; ++i) {
            const auto id = productos[static_cast<std::size_t>(i)];
            SQLite::Statement p(c, "INSERT INTO promociones (tipo, producto_id, nombre_producto, porcentaje) "
                                   "VALUES ('PORCENTAJE_PRODUCTO', ?, 'x', 15)");
            p.bind(1, id);
            p.exec();
            SQLite::Statement d(c, "INSERT INTO promociones (tipo, porcentaje, alcance, alcance_categoria) "
                                   "VALUES ('PORCENTAJE_DIA', ?, ?, ?)");
            // The percentage cycles through 10, 15, 20, 25 and 30 with i % 5.
            d.bind(1, 10 + (i % 5) * 5);
            // Even turns cover all products (13 promotions) and odd ones a single category (12).
            // The category is bound for both kinds, so the scope column is what tells them apart.
            d.bind(2, i % 2 ? "CATEGORIA" : "TODOS");
            d.bind(3, "Cat " + std::to_string(i % 5));
            d.exec();
        }
        tx.commit();
    }
    for (auto _ : state) {
        // For "Cat 2" the category promotions that match are those of i = 7 and i = 17, each of 20
        // %, beside the 13 that cover all products. The arguments stay the same on every turn, so
        // each iteration prices the same line.
        auto r = db.calcular_subtotal_linea(7, std::string("Cat 2"), 3, 100, 10);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_calcular_subtotal_linea)->Unit(benchmark::kMicrosecond);

} // namespace
