/*
 * Sets up the data that the money tests start from and reads back what they changed. Products,
 * variants and bare sales are inserted through the test's own connection, while cart lines are
 * only built in memory, for the test to hand to the sale call. The id returned by nueva_variante
 * ties the pieces together: renglon looks up its product, and stock_de reads its stock after the
 * operation. frase_de turns a broken rule into text, so a test can compare the exact sentence.
 */
#pragma once
// Small builders shared by the money tests: rows of other families go in as plain SQL.
#include "comun/datos_test.h"
#include "datos/sql.h"

#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <optional>
#include <string>

namespace velmora::pruebas {

// A product with one presentation; returns the presentation's id.
inline std::int64_t nueva_variante(Database& db, const std::string& nombre, double precio, std::int64_t stock,
                                   bool controla_stock, double costo = 0.0,
                                   const char* presentacion = nullptr)
{
    auto& c = db.conn();
    SQLite::Statement p(
        c, "INSERT INTO productos (nombre, categoria, precio_venta, precio_costo, controla_stock) "
           "VALUES (?, 'Comida', ?, ?, ?)");
    p.bind(1, nombre);
    p.bind(2, precio);
    p.bind(3, costo);
    p.bind(4, controla_stock ? 1 : 0);
    p.exec();
    // The product id is read before the second insert, because afterwards the same call returns
    // the variant's id.
    const std::int64_t pid = c.getLastInsertRowid();
    SQLite::Statement v(c, "INSERT INTO variantes (producto_id, presentacion, stock) VALUES (?, ?, ?)");
    v.bind(1, pid);
    // A null presentacion is stored as NULL, not as empty text.
    vincular(v, 2, presentacion ? std::optional<std::string>(presentacion) : std::nullopt);
    v.bind(3, stock);
    v.exec();
    return c.getLastInsertRowid();
}

inline std::int64_t producto_de(Database& db, std::int64_t variante_id)
{
    SQLite::Statement st(db.conn(), "SELECT producto_id FROM variantes WHERE id = ?");
    st.bind(1, variante_id);
    st.executeStep();
    return st.getColumn(0).getInt64();
}

inline std::int64_t stock_de(Database& db, std::int64_t variante_id)
{
    SQLite::Statement st(db.conn(), "SELECT stock FROM variantes WHERE id = ?");
    st.bind(1, variante_id);
    st.executeStep();
    return st.getColumn(0).getInt64();
}

// A sale row written directly, for the families that only read sales.
inline std::int64_t venta_directa(Database& db, double total, const std::string& metodo, double propina = 0.0,
                                  const std::string& fecha = "2026-03-14 13:30:00",
                                  std::optional<std::int64_t> mesero_id = std::nullopt,
                                  const std::optional<std::string>& mesero = std::nullopt)
{
    // Only the ventas row is written, with a cost of 0: no detail lines, no stock change and no
    // cash movement.
    auto& c = db.conn();
    SQLite::Statement st(
        c, "INSERT INTO ventas (fecha, total, costo_total, metodo_pago, propina, mesero_id, mesero) "
           "VALUES (?, ?, 0, ?, ?, ?, ?)");
    st.bind(1, fecha);
    st.bind(2, total);
    st.bind(3, metodo);
    st.bind(4, propina);
    vincular(st, 5, mesero_id);
    vincular(st, 6, mesero);
    st.exec();
    return c.getLastInsertRowid();
}

// The sentence of the rule that f broke, or "" when it went through.
template <class F> std::string frase_de(F&& f)
{
    // Only ErrorDeRegla is caught. Any other exception leaves the function and fails the test, so
    // it can't pass for a broken rule.
    try {
        f();
    } catch (const ErrorDeRegla& e) {
        return e.what();
    }
    return "";
}

inline RenglonCarrito renglon(Database& db, std::int64_t variante_id, std::int64_t cantidad, double precio,
                              const std::string& nombre, double costo = 0.0)
{
    RenglonCarrito r;
    r.cantidad = cantidad;
    r.nombre = nombre;
    r.variante_id = variante_id;
    r.precio_unitario = precio;
    r.costo_unitario = costo;
    // The product is read from the database, so the line can't pair a variant with another
    // product.
    r.producto_id = producto_de(db, variante_id);
    return r;
}

// No variant or product id is set, which is why a service has no stock to move when it is sold or
// returned.
inline RenglonCarrito servicio(const std::string& nombre, double precio, std::int64_t cantidad = 1)
{
    RenglonCarrito r;
    r.cantidad = cantidad;
    r.nombre = nombre;
    r.precio_unitario = precio;
    r.es_servicio = true;
    return r;
}

} // namespace velmora::pruebas
