// The back office at its sizes: the menu import's preview (read, map, plan) of a 20 000-row file
// against a 2 000-product catalogue, and one letter typed in the purchases search over 20 000
// presentations of one supplier.
#include "generador.h"

#include "datos/database.h"
#include "datos/transaccion.h"
#include "oficina/importar_menu.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/oficina/compras_qt.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QPixmap>
#include <QTableView>

#include <fstream>

namespace {

using velmora::Database;

// 2 000 products already in the catalogue, and a file of 20 000 rows: half of them new dishes,
// a quarter new presentations of stored ones, a quarter already there.
struct Vista
{
    std::string base;
    std::string archivo;
};

const Vista& vista()
{
    // Runs once, and BM_vista_previa calls it before its loop, so filling the catalogue and
    // writing the file are not timed.
    static const Vista v = [] {
        Vista r;
        const std::string carpeta = velmora::bench::carpeta_temporal();
        r.base = carpeta + "/vista.db";
        {
            // This block closes the database before the path is handed out and the benchmark opens
            // it again.
            Database db(r.base);
            std::vector<velmora::RenglonImportado> filas;
            for (int i = 0; i < 2000; ++i) {
                velmora::RenglonImportado f;
                // Counts as a file with a heading would: the first dish is on row 2.
                f.renglon = i + 2;
                f.nombre = "Guardado " + std::to_string(i);
                f.presentacion = "Chico";
                f.categoria = "Cat " + std::to_string(i % 17);
                f.area = "Cocina";
                f.precio_venta = 50 + i % 40;
                filas.push_back(std::move(f));
            }
            db.importar_menu(filas, std::string("admin"));
        }
        r.archivo = carpeta + "/vista.csv";
        std::ofstream out(r.archivo, std::ios::binary);
        out << "\xEF\xBB\xBFProducto;Presentación;Categoría;Precio;Costo;Área;Código;Descripción\n";
        for (int i = 0; i < 20000; ++i) {
            // Rows go in fours. For i = 0 and 1, "Nuevo 0" comes in Chico and Grande; i = 2 is
            // "Guardado 2" in Grande, a size the catalogue lacks; i = 3 is "Guardado 3" in Chico,
            // already stored. The remainder by 2000 keeps the Guardado names within the stored
            // ones, so each such name and size returns ten times, with a different code.
            const int k = i % 4;
            const std::string nombre =
                k < 2 ? "Nuevo " + std::to_string(i / 2) : "Guardado " + std::to_string(i % 2000);
            const std::string presentacion =
                k == 2 ? "Grande" : (k == 3 ? "Chico" : (i % 2 ? "Grande" : "Chico"));
            // For i = 13 the price comes out as $1,230.50, so the currency sign and the thousands
            // comma have to be dealt with on reading.
            out << nombre << ';' << presentacion << ";Cat " << i % 17 << ";$1,2" << i % 10
                << "0.50;30;Cocina;C-" << i << ";Con tortillas\n";
        }
        return r;
    }();
    return v;
}

void BM_vista_previa(benchmark::State& state)
{
    const auto& v = vista();
    Database db(v.base);
    std::size_t plan = 0;
    for (auto _ : state) {
        // The file is read anew each round, so the timing covers reading and mapping as well as
        // the check against the catalogue.
        auto l = velmora::importar_menu::leer(v.archivo, "", std::nullopt);
        const auto p = db.revisar_menu_para_importar(l.filas);
        plan = p.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["renglones"] = static_cast<double>(plan);
}
BENCHMARK(BM_vista_previa)->Unit(benchmark::kMillisecond);

// 1 000 products of one supplier with 20 presentations each.
const std::string& bodega()
{
    static const std::string ruta = [] {
        std::string r = velmora::bench::carpeta_temporal() + "/bodega.db";
        Database db(r);
        // The id returned here goes into each product below, which ties the whole catalogue to one
        // supplier.
        const auto proveedor = db.agregar_proveedor("Central de Abasto");
        auto& c = db.conn();
        velmora::Transaccion tx(c);
        SQLite::Statement p(
            c, "INSERT INTO productos (nombre, categoria, precio_venta, precio_costo, proveedor_id) "
               "VALUES (?, 'Abarrotes', 40, 20, ?)");
        SQLite::Statement v(
            c, "INSERT INTO variantes (producto_id, presentacion, codigo, stock) VALUES (?, ?, ?, 10)");
        for (int i = 0; i < 1000; ++i) {
            p.reset();
            p.bind(1, "Insumo " + std::to_string(i));
            p.bind(2, proveedor);
            p.exec();
            // Must be read before the inner loop: each presentation inserted on this connection
            // replaces the last row id, and later ones would hang from the wrong product.
            const auto producto = c.getLastInsertRowid();
            for (int k = 0; k < 20; ++k) {
                v.reset();
                v.bind(1, producto);
                v.bind(2, "Bulto " + std::to_string(k));
                // With k below 20 the codes never repeat: i = 3 and k = 7 give B67, and the last
                // is B19999.
                v.bind(3, "B" + std::to_string(i * 20 + k));
                v.exec();
            }
        }
        tx.commit();
        return r;
    }();
    return ruta;
}

void BM_compras_al_teclear(benchmark::State& state)
{
    Database db(bodega());
    velmora::TabCompras tab(db);
    tab.resize(1280, 760);
    auto* tabla = tab.tabla_resultados();
    // Taken after the resize, so that the canvas has the size of the area being painted, and
    // allocated once outside the timing.
    QPixmap lienzo(tabla->viewport()->size());
    int filas = 0;
    for (auto _ : state) {
        // The letter is in every product and presentation name that bodega() writes, so those
        // names do not narrow the search.
        tab.buscar()->setText(QStringLiteral("o"));
        // The page is never shown, so no paint would come by itself; rendering into the pixmap
        // puts the drawing of the visible rows inside the timing.
        tabla->viewport()->render(&lienzo);
        filas = tab.resultados()->rowCount();
        state.PauseTiming();
        // With signals blocked, the clearing sets off no search, and the next round's letter is
        // again a real change of text.
        tab.buscar()->blockSignals(true);
        tab.buscar()->clear();
        tab.buscar()->blockSignals(false);
        state.ResumeTiming();
    }
    state.counters["filas"] = filas;
}
BENCHMARK(BM_compras_al_teclear)->Unit(benchmark::kMillisecond);

} // namespace
