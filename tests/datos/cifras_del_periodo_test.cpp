// The period figures the store folds in C++ (best and worst sellers, tips by waiter) against the
// plain grouped queries on a varied record: ties, names that differ only in case, services,
// switched-off products, presentations sold under several names, sales without a waiter, returns,
// empty periods and the day borders.
#include "comun/nombre_de_caso.h"
#include "datos/dinero_prueba.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <random>

namespace velmora::pruebas {
namespace {

// The grouped queries as SQLite answers them; the worst sellers' last tie goes to the oldest
// product, as the store breaks it.
Filas consulta_de_referencia(Database& db, const std::string& sql, const std::optional<std::string>& desde,
                             const std::optional<std::string>& hasta, int limite)
{
    // An absent bound is bound as an empty string, which the period condition reads as no bound,
    // so nullopt and "" give the same reference rows. A negative limit reaches SQLite's LIMIT
    // unchanged and means no limit.
    SQLite::Statement st(db.conn(), sql);
    st.bind(1, desde ? *desde : std::string());
    st.bind(2, hasta ? *hasta : std::string());
    st.bind(3, limite);
    return leer_filas(st);
}

// The condition expects the sales table under the alias v and the bounds as ?1 and ?2; numbered
// parameters can repeat in the text and still be bound once. date() drops an hour from a bound,
// and the end is the following midnight, excluded: with ?2 = '2026-03-14' a sale at '2026-03-14
// 23:59:59' is in and one at '2026-03-15 00:00:00' is out, compared as text.
constexpr const char* DENTRO_DEL_PERIODO =
    "(?1 = '' OR v.fecha >= date(?1)) AND (?2 = '' OR v.fecha < date(?2, '+1 day'))";

// Groups by the name copied into the line, not by product, so 'Taco' and 'Taco ' are two rows and
// lines without a presentation count too. Equal units fall back to byte order of the name.
Filas mas_de_referencia(Database& db, const std::optional<std::string>& desde,
                        const std::optional<std::string>& hasta, int limite)
{
    return consulta_de_referencia(
        db,
        std::string(
            "SELECT vd.nombre_producto AS nombre_producto, SUM(vd.cantidad) AS cantidad_total, "
            "SUM(vd.subtotal) AS total_vendido FROM venta_detalle vd JOIN ventas v ON v.id = vd.venta_id "
            "WHERE ") +
            DENTRO_DEL_PERIODO +
            " GROUP BY vd.nombre_producto ORDER BY cantidad_total DESC, vd.nombre_producto LIMIT ?3",
        desde, hasta, limite);
}

// Starts from the products, so one without presentations or without sales still gives a row of
// zeros. The period condition has to stay inside the joined subquery: in the outer WHERE it would
// drop the products that sold nothing in the period, which belong at the top of this list. Lines
// without a presentation reach no product and count for none.
Filas menos_de_referencia(Database& db, const std::optional<std::string>& desde,
                          const std::optional<std::string>& hasta, int limite)
{
    return consulta_de_referencia(
        db,
        std::string(
            "SELECT p.nombre AS nombre_producto, COALESCE(SUM(l.cantidad), 0) AS cantidad_total, "
            "COALESCE(SUM(l.subtotal), 0) AS total_vendido FROM productos p "
            "LEFT JOIN variantes va ON va.producto_id = p.id "
            "LEFT JOIN (SELECT vd.variante_id, SUM(vd.cantidad) AS cantidad, SUM(vd.subtotal) AS subtotal "
            "FROM venta_detalle vd JOIN ventas v ON v.id = vd.venta_id WHERE vd.variante_id IS NOT NULL "
            "AND ") +
            DENTRO_DEL_PERIODO +
            " GROUP BY vd.variante_id) l ON l.variante_id = va.id WHERE p.activo = 1 GROUP BY p.id "
            "ORDER BY cantidad_total ASC, lower(p.nombre) ASC, p.id ASC LIMIT ?3",
        desde, hasta, limite);
}

// Same rows in the same order; whole sums stay whole and real sums real.
void iguales(const Filas& obtenidas, const Filas& esperadas, const std::string& que)
{
    // A size mismatch ends this helper before the loop could index past the shorter list. It
    // returns only from here, so the calling test goes on to its next comparison.
    ASSERT_EQ(obtenidas.size(), esperadas.size()) << que;
    for (std::size_t i = 0; i < esperadas.size(); ++i) {
        const auto& o = obtenidas[i];
        const auto& e = esperadas[i];
        EXPECT_EQ(o.texto("nombre_producto"), e.texto("nombre_producto")) << que << " renglón " << i;
        EXPECT_EQ(o["cantidad_total"], e["cantidad_total"]) << que << " renglón " << i;
        // The index tells which type the value holds. A product without sales gets COALESCE's
        // whole 0, and the numeric comparison below could not tell that from a real 0.0. The
        // margin there allows for real sums added in a different order.
        EXPECT_EQ(o["total_vendido"].index(), e["total_vendido"].index()) << que << " renglón " << i;
        EXPECT_NEAR(o.real("total_vendido"), e.real("total_vendido"), 1e-6) << que << " renglón " << i;
    }
}

// One period and row limit to try. An empty string is a separate case from nullptr: it reaches the
// store as an optional holding "", and both must mean an open end.
struct CasoPeriodo
{
    const char* desde; // nullptr: no bound
    const char* hasta;
    int limite;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CasoPeriodo. A null bound is printed as "-" because streaming a null char pointer is undefined;
// an empty bound prints as nothing.
void PrintTo(const CasoPeriodo& c, std::ostream* os)
{
    *os << (c.desde ? c.desde : "-") << " .. " << (c.hasta ? c.hasta : "-") << " / " << c.limite;
}

// Every case runs against the same pseudo-random record. The seed is fixed, the sequence of
// mt19937 is set by the standard, and plain remainders are used instead of a library distribution,
// so a failing row can be reproduced anywhere. Adding or moving a gen() call changes all the draws
// after it.
class VendidosComoLaConsulta : public DatosTest, public ::testing::WithParamInterface<CasoPeriodo>
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        std::mt19937 gen(20260314);
        auto& c = db().conn();
        // One transaction covers the hundreds of inserts, which avoids a separate commit for each
        // of them.
        SQLite::Transaction tx(c);
        // Names that tie once lower-cased, two that only SQLite's ASCII lower leaves apart (the
        // later one first by bytes), a switched-off product and one without presentations.
        const char* nombres[] = {"Agua", "agua", "AGUA",      "ñame",  "Ñame",
                                 "Taco", "Sopa", "Zanahoria", "Viejo", "Sin"};
        SQLite::Statement p(c, "INSERT INTO productos (nombre, activo) VALUES (?, ?)");
        SQLite::Statement v(c, "INSERT INTO variantes (producto_id, presentacion, stock) VALUES (?, ?, 0)");
        std::vector<std::int64_t> variantes;
        for (const char* n : nombres) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // each round resets before it binds.
            p.reset();
            p.bind(1, n);
            // The presentations of "Viejo" can still be drawn for sale lines below. Those lines
            // count among the best sellers under their copied name, but the product itself must
            // not show among the worst.
            p.bind(2, std::string(n) == "Viejo" ? 0 : 1);
            p.exec();
            const auto pid = c.getLastInsertRowid();
            const int presentaciones = std::string(n) == "Sin" ? 0 : 1 + static_cast<int>(gen() % 3);
            for (int k = 0; k < presentaciones; ++k) {
                v.reset();
                v.bind(1, pid);
                v.bind(2, "P" + std::to_string(k));
                v.exec();
                // "Sin" adds nothing here, so no line can ever point to it and it stays at zero
                // units.
                variantes.push_back(c.getLastInsertRowid());
            }
        }
        // Sales on both sides of each border of 14–15 March, some with no lines.
        const char* fechas[] = {"2026-03-13 23:59:59", "2026-03-14 00:00:00", "2026-03-14 18:30:00",
                                "2026-03-15 23:59:59", "2026-03-16 00:00:00", "2026-02-01 12:00:00"};
        SQLite::Statement venta(c, "INSERT INTO ventas (fecha, total, costo_total) VALUES (?, 0, 0)");
        SQLite::Statement linea(
            c, "INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, cantidad, "
               "precio_unitario, costo_unitario, subtotal) VALUES (?, ?, ?, ?, 0, 0, ?)");
        // The copied name is drawn apart from the presentation, so a presentation of "Agua" may be
        // sold as "Taco". That pulls the two lists apart: one follows this text, the other the
        // product behind the presentation. "Envío" is no product at all, and "Taco " differs from
        // "Taco" by its trailing space.
        const char* copiados[] = {"Agua", "Taco", "Taco ", "Sopa", "Envío", "agua", "Zanahoria"};
        for (int s = 0; s < 300; ++s) {
            venta.reset();
            venta.bind(1, fechas[gen() % std::size(fechas)]);
            venta.exec();
            const auto vid = c.getLastInsertRowid();
            const int lineas = static_cast<int>(gen() % 4); // 0: a sale without lines
            for (int k = 0; k < lineas; ++k) {
                linea.reset();
                linea.bind(1, vid);
                // About one line in six takes this branch. bind with no value stores NULL, so the
                // line counts for its copied name and for no product.
                if (gen() % 6 == 0) {
                    linea.bind(2); // a service or an extra charge
                } else {
                    linea.bind(2, variantes[gen() % variantes.size()]);
                }
                linea.bind(3, copiados[gen() % std::size(copiados)]);
                // Mostly whole units: equal totals tie often.
                linea.bind(4, static_cast<int>(1 + gen() % 3));
                // Sevenths have no exact binary form, so the sums depend slightly on the order of
                // adding; this is what the margin in iguales is for.
                linea.bind(5, static_cast<double>(gen() % 1000) / 7.0);
                linea.exec();
            }
        }
        // A return moves no figure of either list.
        c.exec(
            "INSERT INTO devoluciones (venta_id, fecha, monto_total) VALUES (2, '2026-03-14 12:00:00', 10)");
        // The return is the first row of its table, hence devolucion_id 1. The reference queries
        // never read the returns, so a store that subtracted this unit would differ from them.
        c.exec("INSERT INTO devolucion_detalle (devolucion_id, variante_id, nombre_producto, cantidad, "
               "precio_unitario, subtotal) VALUES (1, " +
               std::to_string(variantes[0]) + ", 'Agua', 1, 10, 10)");
        // Without the commit the destructor of tx would roll everything back, and the tests would
        // compare empty lists with empty lists.
        tx.commit();
    }
};

TEST_P(VendidosComoLaConsulta, MismasFilasEnElMismoOrden)
{
    const auto& [d, h, limite] = GetParam();
    // The null check comes first because building a std::string from a null pointer is undefined.
    const std::optional<std::string> desde = d ? std::optional<std::string>(d) : std::nullopt;
    const std::optional<std::string> hasta = h ? std::optional<std::string>(h) : std::nullopt;
    const Filas mas = db().productos_mas_vendidos(desde, hasta, limite);
    const Filas menos = db().productos_menos_vendidos(desde, hasta, limite);
    iguales(mas, mas_de_referencia(db(), desde, hasta, limite), "más vendidos");
    iguales(menos, menos_de_referencia(db(), desde, hasta, limite), "menos vendidos");
    // The combined call must match the two separate ones by plain equality, without the margin
    // allowed against the reference.
    const auto juntos = db().productos_mas_y_menos_vendidos(desde, hasta, limite);
    EXPECT_EQ(juntos.mas, mas);
    EXPECT_EQ(juntos.menos, menos);
}

// Limit -1 asks for all rows and 0 for none. The case from 18:30 to 07:00 of one day must still
// cover the whole of 14 March, since hours in a bound are ignored. For the reversed period and for
// 2030 no sale matches: the best sellers are empty, while the worst sellers still list the nine
// switched-on products with zeros.
INSTANTIATE_TEST_SUITE_P(
    Periodos, VendidosComoLaConsulta,
    ::testing::Values(CasoPeriodo{nullptr, nullptr, 10}, CasoPeriodo{nullptr, nullptr, -1},
                      CasoPeriodo{"2026-03-14", "2026-03-15", 10}, CasoPeriodo{"2026-03-14", "2026-03-15", 1},
                      CasoPeriodo{"2026-03-14", "2026-03-15", 0},
                      CasoPeriodo{"2026-03-14", "2026-03-14", 100},
                      CasoPeriodo{"2026-03-14 18:30", "2026-03-14 07:00", 100},
                      CasoPeriodo{"", "2026-03-14", 10}, CasoPeriodo{"2026-03-15", "", 10},
                      CasoPeriodo{"2026-03-15", "2026-03-14", 10},
                      CasoPeriodo{"2030-01-01", "2030-01-01", 10}),
    pruebas::NombrePorImpresion{});

// Small records written by hand with their expected rows spelled out, so these tests do not lean
// on the reference queries.
class Vendidos : public DatosTest
{
};

TEST_F(Vendidos, EmpatesPorNombreYPorAntiguedad)
{
    auto& c = db().conn();
    // The ids follow the order of insertion: 'taco' 1, 'Agua' 2, 'agua' 3, 'Taco' 4. The
    // statements below use these numbers, and the last tie of the worst sellers depends on them.
    c.exec("INSERT INTO productos (nombre) VALUES ('taco'), ('Agua'), ('agua'), ('Taco')");
    c.exec("INSERT INTO variantes (producto_id, stock) VALUES (1, 0), (2, 0), (3, 0), (4, 0)");
    c.exec("INSERT INTO ventas (fecha, total, costo_total) VALUES ('2026-03-14 10:00:00', 0, 0)");
    // Two units each for both tacos and for "Agua"; "agua" sells none.
    c.exec("INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, cantidad, precio_unitario, "
           "costo_unitario, subtotal) VALUES (1, 1, 'taco', 2, 0, 0, 10), (1, 4, 'Taco', 2, 0, 0, 12), "
           "(1, 2, 'Agua', 2, 0, 0, 8)");
    // 'agua' has no line, so it forms no group and three names remain.
    const auto mas = db().productos_mas_vendidos();
    ASSERT_EQ(mas.size(), 3u);
    // Equal units: byte order of the copied name, capitals first.
    EXPECT_EQ(mas[0].texto("nombre_producto"), "Agua");
    // 'T' is 0x54 and 't' is 0x74, so the capital goes first although the product 'taco' is older.
    EXPECT_EQ(mas[1].texto("nombre_producto"), "Taco");
    EXPECT_EQ(mas[2].texto("nombre_producto"), "taco");
    const auto menos = db().productos_menos_vendidos();
    ASSERT_EQ(menos.size(), 4u);
    EXPECT_EQ(menos[0].texto("nombre_producto"), "agua");
    // The zero must be a whole number; a real 0.0 would not be equal to this value.
    EXPECT_EQ(menos[0]["total_vendido"], Valor(std::int64_t{0}));
    // Equal units and names equal but for case: the older product first.
    EXPECT_EQ(menos[1].texto("nombre_producto"), "Agua");
    EXPECT_EQ(menos[2].texto("nombre_producto"), "taco");
    EXPECT_EQ(menos[3].texto("nombre_producto"), "Taco");
    // 12 belongs to the line copied as 'Taco' and 10 to 'taco', so this shows that the figures
    // stayed with their own product.
    EXPECT_DOUBLE_EQ(menos[3].real("total_vendido"), 12.0);
}

TEST_F(Vendidos, LaListaDeVentasTraeLasMismasVentasEnElMismoOrden)
{
    // The ids run from 1 to 6 in this order, so the sale of 1 March has the highest id and the
    // oldest date.
    db().conn().exec(
        "INSERT INTO ventas (fecha, total, costo_total, cliente, metodo_pago) VALUES "
        "('2026-03-13 23:59:59', 10, 4, 'Ana', 'Efectivo'), ('2026-03-14 00:00:00', 20, 5, NULL, NULL), "
        "('2026-03-14 00:00:00', 30, 6, 'Luz', 'Tarjeta'), ('2026-03-15 00:00:00', 40, 7, '', 'Efectivo'), "
        // Recorded after a clock was set back: its id is not in date order.
        "('2026-03-14 00:00:00', 50, 8, 'Eva', 'Tarjeta'), ('2026-03-01 09:00:00', 60, 9, NULL, 'Efectivo')");
    // No bounds, a single day and a reversed period that must give two empty lists.
    for (const auto& [d, h] : std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{
             {std::nullopt, std::nullopt}, {"2026-03-14", "2026-03-14"}, {"2026-03-15", "2026-03-14"}}) {
        const Filas completas = db().historial_ventas(d, h);
        const Filas lista = db().historial_ventas_para_lista(d, h);
        ASSERT_EQ(lista.size(), completas.size());
        for (std::size_t i = 0; i < lista.size(); ++i) {
            ASSERT_EQ(lista[i].tamano(), 6u);
            for (std::size_t k = 0; k < lista[i].tamano(); ++k) {
                // The full row is read by column name, so it may carry more columns, or the same
                // ones in another order.
                EXPECT_EQ(lista[i][k], completas[i][lista[i].nombre(k)]) << lista[i].nombre(k);
            }
        }
    }
    // Sales 2, 3 and 5 share the same second at midnight, so only the id can order them, highest
    // first. Sale 4 is at midnight of the next day and stays out.
    const Filas dia = db().historial_ventas_para_lista(std::string("2026-03-14"), std::string("2026-03-14"));
    ASSERT_EQ(dia.size(), 3u);
    EXPECT_EQ(dia[0].entero("id"), 5);
    EXPECT_EQ(dia[1].entero("id"), 3);
    EXPECT_EQ(dia[2].entero("id"), 2);
    // Date outranks id: sale 6 has the highest id but the oldest date, so it closes the list.
    EXPECT_EQ(db().historial_ventas_para_lista().back().entero("id"), 6);
}

// A pseudo-random record like the one for the sold products, this time varying who served and the
// tip.
class PropinasComoLaConsulta : public DatosTest, public ::testing::WithParamInterface<CasoPeriodo>
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        std::mt19937 gen(1113);
        auto& c = db().conn();
        SQLite::Transaction tx(c);
        SQLite::Statement venta(c,
                                "INSERT INTO ventas (fecha, total, costo_total, mesero_id, mesero, propina) "
                                "VALUES (?, ?, 0, ?, ?, ?)");
        const char* fechas[] = {"2026-03-13 23:59:59", "2026-03-14 00:00:00", "2026-03-14 18:30:00",
                                "2026-03-15 23:59:59", "2026-03-16 00:00:00"};
        // Counter sales (null or empty name), one waiter under two names, two waiters sharing one.
        struct Mesero
        {
            std::optional<std::int64_t> id;
            const char* nombre; // nullptr: null
        };
        // Groups are formed by id and name together, with an empty name counted as null. The first
        // two entries therefore merge into one group, the two names of waiter 1 stay apart, and so
        // do the two called Ana: seven groups at most from these eight entries.
        const Mesero meseros[] = {{std::nullopt, nullptr},
                                  {std::nullopt, ""},
                                  {1, "Luis"},
                                  {1, "Luis (tablet)"},
                                  {2, "Ana"},
                                  {3, "Ana"},
                                  {4, ""},
                                  {std::nullopt, "Beto"}};
        for (int s = 0; s < 200; ++s) {
            const Mesero& m = meseros[gen() % std::size(meseros)];
            venta.reset();
            venta.bind(1, fechas[gen() % std::size(fechas)]);
            venta.bind(2, static_cast<double>(gen() % 500) / 3.0);
            if (m.id) {
                venta.bind(3, *m.id);
            } else {
                venta.bind(3);
            }
            if (m.nombre) {
                venta.bind(4, m.nombre);
            } else {
                venta.bind(4);
            }
            // Few distinct tips, so groups tie on them.
            venta.bind(5, static_cast<double>(gen() % 3) * 5.0);
            venta.exec();
        }
        // A day where two waiters of one name tie, and so do two groups without a waiter.
        c.exec("INSERT INTO ventas (fecha, total, costo_total, mesero_id, mesero, propina) VALUES "
               "('2026-03-20 10:00:00', 10, 0, 3, 'Ana', 5), ('2026-03-20 11:00:00', 20, 0, 2, 'Ana', 5), "
               "('2026-03-20 12:00:00', 30, 0, 4, '', 0), ('2026-03-20 13:00:00', 40, 0, NULL, NULL, 0)");
        tx.commit();
    }
};

TEST_P(PropinasComoLaConsulta, MismasFilasEnElMismoOrden)
{
    // The period type is shared with the sellers' tests; the tips call takes no limit.
    const auto& [d, h, limite] = GetParam();
    (void)limite;
    const std::optional<std::string> desde = d ? std::optional<std::string>(d) : std::nullopt;
    const std::optional<std::string> hasta = h ? std::optional<std::string>(h) : std::nullopt;
    // Here the hours are appended to the bound instead of being cut off by date(), so bounds must
    // be plain days; a bound with an hour would become a malformed text. ORDER BY 1 sorts by the
    // first output column, which already holds '(sin mesero)' for an empty or null name, and '('
    // sorts before the letters.
    SQLite::Statement st(
        db().conn(),
        "SELECT COALESCE(NULLIF(mesero, ''), '(sin mesero)') AS mesero, mesero_id AS mesero_id, "
        "COUNT(*) AS cuentas, COALESCE(SUM(total), 0) AS vendido, COALESCE(SUM(propina), 0) AS propinas "
        "FROM ventas WHERE (?1 = '' OR fecha >= ?1 || ' 00:00:00') AND (?2 = '' OR fecha <= ?2 || ' "
        "23:59:59') "
        "GROUP BY mesero_id, NULLIF(mesero, '') ORDER BY propinas DESC, 1 ASC, mesero_id ASC");
    st.bind(1, desde ? *desde : std::string());
    st.bind(2, hasta ? *hasta : std::string());
    const Filas esperadas = leer_filas(st);
    const Filas obtenidas = db().propinas_por_mesero(desde, hasta);
    ASSERT_EQ(obtenidas.size(), esperadas.size());
    for (std::size_t i = 0; i < esperadas.size(); ++i) {
        const auto& o = obtenidas[i];
        const auto& e = esperadas[i];
        EXPECT_EQ(o["mesero"], e["mesero"]) << i;
        EXPECT_EQ(o["mesero_id"], e["mesero_id"]) << i;
        EXPECT_EQ(o["cuentas"], e["cuentas"]) << i;
        // Tips are 0, 5 or 10, whose sums are exact in a double, so no margin is needed. The sold
        // totals come from thirds and do need one.
        EXPECT_EQ(o["propinas"], e["propinas"]) << i;
        EXPECT_EQ(o["vendido"].index(), e["vendido"].index()) << i;
        EXPECT_NEAR(o.real("vendido"), e.real("vendido"), 1e-6) << i;
    }
}

// For 20 March the order is Ana with id 2, Ana with id 3, both with a tip of 5, then the two
// groups without a name: the null id first, because SQLite sorts nulls before numbers, and then id
// 4.
INSTANTIATE_TEST_SUITE_P(
    Periodos, PropinasComoLaConsulta,
    ::testing::Values(CasoPeriodo{nullptr, nullptr, 0}, CasoPeriodo{"2026-03-14", "2026-03-15", 0},
                      CasoPeriodo{"2026-03-14", "2026-03-14", 0}, CasoPeriodo{"", "2026-03-14", 0},
                      CasoPeriodo{"2026-03-15", "2026-03-14", 0}, CasoPeriodo{"2026-03-20", "2026-03-20", 0},
                      CasoPeriodo{"2030-01-01", "2030-01-01", 0}),
    pruebas::NombrePorImpresion{});

} // namespace
} // namespace velmora::pruebas
