// The look-back screens and the inventory page beside the bare work they need: the Tickets
// page shown (the year read), a keystroke there (filter, refill, footer), a keystroke in the
// audit log (one capped query) and in the inventory (search, urgency sort, refill).
#include "generador.h"

#include "datos/database.h"
#include "datos/database_comun.h"
#include "qt_ui/oficina/historial_qt.h"
#include "qt_ui/oficina/inventario_qt.h"

#include <QLabel>
#include <QLineEdit>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include <malloc.h>

namespace {

using velmora::Database;

// Pairs each screen with a baseline that does only the query or the text search behind it. The
// Tickets cases use the shared year database, while the audit and inventory cases use files that
// are filled once, on first use. The baselines copy their results into flat rows, by column
// position, or into a list of values. The typing cases keep changing the search text, since
// setting the same text again would signal no change. Each case reports its row count as filas, so
// a pair can be checked for doing comparable work.
struct VentaPlana
{
    std::int64_t id;
    std::string fecha;
    std::optional<std::string> cliente;
    std::optional<std::string> empleado_usuario;
    std::optional<std::string> metodo_pago;
    double total;
    double costo_total;
};

// The null check comes first because getString gives an empty string for NULL, which would hide
// the difference between no value and empty text.
std::optional<std::string> texto_o_nada(const SQLite::Column& c)
{
    return c.isNull() ? std::nullopt : std::optional<std::string>(c.getString());
}

// The braces below fill VentaPlana by position, so the SELECT list and the struct must keep the
// same order. Sales with the same date are ordered by id, newest first.
std::vector<VentaPlana> leer_ventas(SQLite::Database& c)
{
    SQLite::Statement st(c, "SELECT id, fecha, cliente, empleado_usuario, metodo_pago, total, costo_total "
                            "FROM ventas ORDER BY fecha DESC, id DESC");
    std::vector<VentaPlana> r;
    while (st.executeStep()) {
        r.push_back({st.getColumn(0).getInt64(), st.getColumn(1).getString(), texto_o_nada(st.getColumn(2)),
                     texto_o_nada(st.getColumn(3)), texto_o_nada(st.getColumn(4)),
                     st.getColumn(5).getDouble(), st.getColumn(6).getDouble()});
    }
    return r;
}

void BM_historial_al_mostrar(benchmark::State& state)
{
    Database db(velmora::bench::base_de_un_anio());
    // The page is built once outside the loop, so the timing covers the refresh and the footer
    // text but not the making of widgets.
    velmora::TabHistorial tab(db);
    for (auto _ : state) {
        tab.refrescar();
        benchmark::DoNotOptimize(tab.pie()->text());
    }
    state.counters["filas"] = tab.modelo()->rowCount();
    state.counters["residente_mb"] = velmora::bench::memoria_residente_mb();
}
BENCHMARK(BM_historial_al_mostrar)->Unit(benchmark::kMillisecond);

void BM_historial_al_mostrar_base(benchmark::State& state)
{
    // Opened read-only, so the baseline cannot alter the year database that other cases share.
    SQLite::Database c(velmora::bench::base_de_un_anio(), SQLite::OPEN_READONLY, 5000);
    std::size_t filas = 0;
    for (auto _ : state) {
        auto v = leer_ventas(c);
        filas = v.size();
        benchmark::DoNotOptimize(v);
    }
    state.counters["filas"] = static_cast<double>(filas);
}
BENCHMARK(BM_historial_al_mostrar_base)->Unit(benchmark::kMillisecond);

// "e" is in "efectivo" and "transferencia": two sales in three.
void BM_historial_al_teclear(benchmark::State& state)
{
    Database db(velmora::bench::base_de_un_anio());
    // The year's own heap: the process already holds what building the test file left.
    const auto antes = mallinfo2().uordblks;
    velmora::TabHistorial tab(db);
    tab.refrescar(); // the page shown: the year read
    // The difference in heap bytes in use before the page is built and after its first refresh, in
    // MB: 52428800 bytes more would show as 50.
    state.counters["anio_en_memoria_mb"] =
        static_cast<double>(mallinfo2().uordblks - antes) / (1024.0 * 1024.0);
    for (auto _ : state) {
        tab.campo_busqueda()->setText(QStringLiteral("e"));
        benchmark::DoNotOptimize(tab.pie()->text());
        state.PauseTiming();
        // Cleared off the clock so that the next "e" is a change again; setText with the text
        // already there emits no textChanged.
        tab.campo_busqueda()->setText(QString());
        state.ResumeTiming();
    }
    // The loop leaves the field empty, so the filter is set once more for filas to count the
    // filtered rows and not the whole year.
    tab.campo_busqueda()->setText(QStringLiteral("e"));
    state.counters["filas"] = tab.modelo()->rowCount();
    state.counters["residente_mb"] = velmora::bench::memoria_residente_mb();
}
BENCHMARK(BM_historial_al_teclear)->Unit(benchmark::kMillisecond);

void BM_historial_al_teclear_base(benchmark::State& state)
{
    SQLite::Database c(velmora::bench::base_de_un_anio(), SQLite::OPEN_READONLY, 5000);
    const auto ventas = leer_ventas(c);
    // Lowercased once before the loop, so the timing holds only the search. claves[i] belongs to
    // ventas[i], and the two must keep the same order.
    std::vector<std::array<std::string, 3>> claves;
    for (const auto& v : ventas) {
        claves.push_back({velmora::minusculas_unicode(v.cliente.value_or("")),
                          velmora::minusculas_unicode(v.empleado_usuario.value_or("")),
                          velmora::minusculas_unicode(v.metodo_pago.value_or(""))});
    }
    std::size_t filas = 0;
    for (auto _ : state) {
        std::vector<VentaPlana> hallados;
        for (std::size_t i = 0; i < ventas.size(); ++i) {
            const auto& k = claves[i];
            // One matching key is enough, and a sale is copied once even if several match. Looking
            // for a single byte works on UTF-8 because an ASCII byte does not occur inside a
            // longer character, so "é" does not count as "e".
            if (k[0].find('e') != std::string::npos || k[1].find('e') != std::string::npos ||
                k[2].find('e') != std::string::npos) {
                hallados.push_back(ventas[i]);
            }
        }
        filas = hallados.size();
        benchmark::DoNotOptimize(hallados);
    }
    state.counters["filas"] = static_cast<double>(filas);
}
BENCHMARK(BM_historial_al_teclear_base)->Unit(benchmark::kMillisecond);

// ---- the audit log: 100 000 rows ----

const std::string& auditoria_grande()
{
    // The lambda runs once. Its statement, transaction and Database are destroyed when it returns,
    // so the file is closed before a case opens it.
    static const std::string ruta = [] {
        std::string r = velmora::bench::carpeta_temporal() + "/auditoria.db";
        Database db(r);
        auto& c = db.conn();
        // One transaction for all the rows; without it each of the 100000 inserts would commit on
        // its own.
        velmora::Transaccion tx(c);
        SQLite::Statement st(c,
                             "INSERT INTO auditoria (fecha, empleado_usuario, accion, entidad, entidad_id, "
                             "detalle) VALUES (?, ?, ?, 'productos', ?, ?)");
        const char* acciones[] = {"EDITAR_PRODUCTO", "ELIMINAR_VARIANTE", "COBRAR_CUENTA", "CANCELAR_LINEA"};
        char texto[96];
        for (int i = 0; i < 100000; ++i) {
            // Days stop at 28, so the date is valid in every month: i = 30 gives 2025-07-03
            // 06:30:00. The pattern repeats every 840 rows, so about 119 rows share each instant
            // and the order by id has ties to settle.
            std::snprintf(texto, sizeof texto, "2025-%02d-%02d %02d:%02d:00", 1 + i % 12, 1 + i % 28, i % 24,
                          i % 60);
            st.bind(1, texto);
            st.bind(2, i % 3 == 0 ? "ana" : "luis");
            st.bind(3, acciones[i % 4]);
            st.bind(4, i);
            // The buffer can be reused because bind has already copied the date. Table numbers run
            // from 0 to 39, which decides how many rows a search finds.
            std::snprintf(texto, sizeof texto, "Producto 'Platillo %05d' en la mesa %d", i, i % 40);
            st.bind(5, texto);
            st.exec();
            st.reset();
        }
        tx.commit();
        return r;
    }();
    return ruta;
}

// Alternates so that each keystroke changes the text. Both searches cost about the same: "mesa 1"
// matches tables 1 and 10 to 19, "mesa 2" matches 2 and 20 to 29, so each finds 11 tables in 40,
// or 27500 rows.
const char* texto_auditoria(int i) { return i % 2 == 0 ? "mesa 1" : "mesa 2"; }

void BM_auditoria_al_teclear(benchmark::State& state)
{
    Database db(auditoria_grande());
    velmora::TabAuditoria tab(db);
    int i = 0;
    for (auto _ : state) {
        tab.campo_busqueda()->setText(QString::fromLatin1(texto_auditoria(i++)));
        benchmark::DoNotOptimize(tab.pie()->text());
    }
    state.counters["filas"] = tab.modelo()->rowCount();
}
BENCHMARK(BM_auditoria_al_teclear)->Unit(benchmark::kMillisecond);

void BM_auditoria_al_teclear_base(benchmark::State& state)
{
    SQLite::Database c(auditoria_grande(), SQLite::OPEN_READONLY, 5000);
    // The numbered parameter ?1 is bound once and used in three places. The limit cuts the result
    // to 500 rows, but all matches still take part in the ordering.
    SQLite::Statement st(
        c, "SELECT id, fecha, empleado_usuario, accion, entidad, entidad_id, detalle FROM auditoria "
           "WHERE (empleado_usuario LIKE '%' || ?1 || '%' OR accion LIKE '%' || ?1 || '%' "
           "OR detalle LIKE '%' || ?1 || '%') ORDER BY fecha DESC, id DESC LIMIT 500");
    int i = 0;
    int filas = 0;
    for (auto _ : state) {
        // A statement must be reset before it is bound again; on the first pass this has no
        // effect.
        st.reset();
        st.bind(1, texto_auditoria(i++));
        // A new vector each time, so its allocation is part of the measured work.
        std::vector<velmora::Valor> valores;
        filas = velmora::bench::leer_todo(st, valores);
        benchmark::DoNotOptimize(valores);
    }
    state.counters["filas"] = filas;
}
BENCHMARK(BM_auditoria_al_teclear_base)->Unit(benchmark::kMillisecond);

// ---- the inventory: 2 000 products x 10 presentations, one in seven low ----

const std::string& inventario_grande()
{
    static const std::string ruta = [] {
        std::string r = velmora::bench::carpeta_temporal() + "/inventario.db";
        Database db(r);
        auto& c = db.conn();
        velmora::Transaccion tx(c);
        SQLite::Statement p(
            c, "INSERT INTO productos (nombre, descripcion, categoria, precio_venta, precio_costo, "
               "controla_stock, alerta_stock) VALUES (?, 'Receta de la casa', ?, 80, 30, ?, 1)");
        SQLite::Statement v(c,
                            "INSERT INTO variantes (producto_id, presentacion, codigo, stock, stock_minimo) "
                            "VALUES (?, ?, ?, ?, 3)");
        char texto[64];
        for (int i = 0; i < 2000; ++i) {
            // 7919 shares no factor with 2000, so each number from 0 to 1999 comes up exactly once
            // but out of order: 0, 1919, 1838 and so on. The rows are therefore not stored already
            // sorted by name.
            std::snprintf(texto, sizeof texto, "Platillo %04d", (i * 7919) % 2000);
            p.bind(1, texto);
            std::snprintf(texto, sizeof texto, "Categoria %02d", i % 23);
            p.bind(2, texto);
            // One product in five, 400 in all, does not control stock; the other 1600 do.
            p.bind(3, i % 5 == 0 ? 0 : 1);
            p.exec();
            p.reset();
            // Read before the variants go in, because each of those inserts replaces the last
            // rowid.
            const auto producto = c.getLastInsertRowid();
            for (int k = 0; k < 10; ++k) {
                v.bind(1, producto);
                std::snprintf(texto, sizeof texto, "Porcion %02d", k);
                v.bind(2, texto);
                // i * 10 + k is different for each presentation, so codes do not repeat: i = 12
                // and k = 3 give 750000123.
                std::snprintf(texto, sizeof texto, "75%07d", i * 10 + k);
                v.bind(3, texto);
                // A low presentation has 1 in stock against a minimum of 3, and the rest have 20.
                // Product 0 is low at k = 0 and k = 7, product 1 only at k = 6.
                v.bind(4, (i + k) % 7 == 0 ? 1 : 20);
                v.exec();
                v.reset();
            }
        }
        tx.commit();
        return r;
    }();
    return ruta;
}

// All product names start with "Platillo", so both texts match every product and each keystroke
// refills the list at its largest.
const char* texto_inventario(int i) { return i % 2 == 0 ? "Plat" : "Pla"; }

void BM_inventario_al_teclear(benchmark::State& state)
{
    Database db(inventario_grande());
    velmora::TabInventario tab(db);
    int i = 0;
    for (auto _ : state) {
        // i starts at 0 with a new page, so the first text also differs from the empty field.
        tab.campo_busqueda()->setText(QString::fromLatin1(texto_inventario(i++)));
        benchmark::DoNotOptimize(tab.pie()->text());
    }
    state.counters["filas"] = tab.modelo()->rowCount();
}
BENCHMARK(BM_inventario_al_teclear)->Unit(benchmark::kMillisecond);

// The fields follow the SELECT list of the baseline below, one for one; adding or moving a column
// means changing both.
struct VariantePlana
{
    std::int64_t id;
    std::int64_t producto_id;
    std::optional<std::string> presentacion;
    std::optional<std::string> codigo;
    std::int64_t stock;
    std::int64_t stock_minimo;
    std::string nombre_producto;
    std::optional<std::string> descripcion;
    std::optional<std::string> categoria;
    std::int64_t controla_stock;
    std::int64_t alerta_stock;
    // Both prices come through COALESCE: the presentation's own if it has one, otherwise the
    // product's.
    double precio_venta;
    double precio_costo;
};

void BM_inventario_al_teclear_base(benchmark::State& state)
{
    SQLite::Database c(inventario_grande(), SQLite::OPEN_READONLY, 5000);
    // An empty search would pass all rows through the ?1 = '' test. Names are compared without
    // regard to ASCII case, and the id settles rows with equal name and presentation, so the order
    // is fixed.
    SQLite::Statement st(
        c,
        "SELECT v.id, v.producto_id, v.presentacion, v.codigo, v.stock, v.stock_minimo, p.nombre, "
        "p.descripcion, "
        "p.categoria, p.controla_stock, p.alerta_stock, COALESCE(v.precio_venta, p.precio_venta), "
        "COALESCE(v.precio_costo, p.precio_costo) FROM variantes v JOIN productos p ON p.id = v.producto_id "
        "WHERE (?1 = '' OR p.nombre LIKE '%' || ?1 || '%' OR v.codigo LIKE '%' || ?1 || '%' "
        "OR p.categoria LIKE '%' || ?1 || '%' OR v.presentacion LIKE '%' || ?1 || '%') "
        "AND v.activo = 1 AND p.activo = 1 ORDER BY p.nombre COLLATE NOCASE, v.presentacion, v.id");
    int i = 0;
    std::size_t filas = 0;
    for (auto _ : state) {
        st.reset();
        st.bind(1, texto_inventario(i++));
        // Built from nothing on each pass, so copying the rows and growing the vector count as
        // part of the refill.
        std::vector<VariantePlana> r;
        while (st.executeStep()) {
            r.push_back({st.getColumn(0).getInt64(), st.getColumn(1).getInt64(),
                         texto_o_nada(st.getColumn(2)), texto_o_nada(st.getColumn(3)),
                         st.getColumn(4).getInt64(), st.getColumn(5).getInt64(), st.getColumn(6).getString(),
                         texto_o_nada(st.getColumn(7)), texto_o_nada(st.getColumn(8)),
                         st.getColumn(9).getInt64(), st.getColumn(10).getInt64(),
                         st.getColumn(11).getDouble(), st.getColumn(12).getDouble()});
        }
        filas = r.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["filas"] = static_cast<double>(filas);
}
BENCHMARK(BM_inventario_al_teclear_base)->Unit(benchmark::kMillisecond);

} // namespace
