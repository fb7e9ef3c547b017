#pragma once
// Folding many rows inside SQLite's own loop. A statement that selects the aggregate
// velmora_plegar(...) hands each row's arguments to a C++ step without the row crossing the
// API (a step and a call per column, each under the connection's lock), so a pass over a
// year of lines costs about what SQLite's own aggregates cost, and grouping by a handful of
// keys happens in C++ instead of in a sort of every row.
//
// Runs on the calling thread's connection, like every store operation.
#include "datos/fila.h"

#include <SQLiteCpp/Database.h>

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::plegado {

// Prepares `sql`, binds `valores` as texts from the first placeholder on, and runs it once,
// calling `paso` with the arguments of velmora_plegar for every row. An exception from `paso`
// stops the statement and reaches the caller as it was thrown.
void plegar(SQLite::Database& c, const std::string& sql, const std::vector<std::string>& valores,
            const std::function<void(sqlite3_value**)>& paso);

// A text argument; a null reads as empty.
inline std::string_view texto(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

// An argument as a row field holds it, by its storage class.
Valor valor(sqlite3_value* v);

inline bool es_nulo(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// SQLite's SUM, step by step: whole while every value is whole, else real, the real sum
// running over every value in the order given, so a figure reads as the query's would.
struct Suma
{
    std::int64_t entera = 0;
    double real = 0.0;
    bool aproximada = false;
    bool alguna = false;

    void sumar_entero(std::int64_t v);
    void sumar_real(double v);
    // A value as SUM takes it: nulls skipped, numeric text as its number.
    void sumar(sqlite3_value* v);
    // Another sum's result, as an outer SUM over an inner one takes it.
    void sumar(const Suma& otra);
    // COALESCE(SUM(x), 0): the whole 0 when nothing was summed.
    std::int64_t entero_o_cero() const { return alguna && !aproximada ? entera : 0; }
    double como_real() const { return aproximada ? real : static_cast<double>(entera); }
    // The same as a field of a row: a whole or a real.
    Valor valor() const;
    // -1, 0 or 1, comparing by value as SQLite compares a whole and a real.
    static int comparar(const Suma& a, const Suma& b);
};

} // namespace velmora::plegado
