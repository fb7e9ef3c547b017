/*
 * Runs a query whose rows are consumed by a custom SQLite aggregate, which forwards each row's
 * arguments to the C++ step that plegar leaves in a thread-local pointer. An exception from the
 * step is parked beside that pointer, reported to SQLite as an SQL error and thrown again once the
 * statement has failed. Steps can read their arguments with valor and total them in Suma, which
 * stays whole until a real value or an overflow makes it real.
 */
#include "datos/plegado.h"

#include "datos/caja_sql.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <exception>

namespace velmora::plegado {

namespace {

constexpr char NOMBRE[] = "velmora_plegar";

// The step of the running fold on this thread: the function is registered without a pointer
// of its own, so a registration left behind never reaches a finished fold.
thread_local const std::function<void(sqlite3_value**)>* t_paso = nullptr;
thread_local std::exception_ptr t_error;

void paso_c(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (!t_paso || t_error) {
        sqlite3_result_error(ctx, "velmora_plegar fuera de un plegado", -1);
        return;
    }
    try {
        (*t_paso)(argv);
    } catch (...) {
        // SQLite's C frames sit between this callback and plegar, so the exception is kept here
        // instead of unwinding through them.
        t_error = std::current_exception();
        sqlite3_result_error(ctx, "plegado interrumpido", -1);
    }
}

// The statement's result is a plain null, because whatever the fold produces lives in what the
// step captured.
void final_c(sqlite3_context* ctx) { sqlite3_result_null(ctx); }

} // namespace

void plegar(SQLite::Database& c, const std::string& sql, const std::vector<std::string>& valores,
            const std::function<void(sqlite3_value**)>& paso)
{
    sqlite3* h = c.getHandle();
    // Registering again replaces the same callbacks; while another statement of this
    // connection runs SQLite refuses the replacement, and the one in place serves as well.
    const int rc = sqlite3_create_function_v2(h, NOMBRE, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                              nullptr, paso_c, final_c, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
        throw SQLite::Exception(h, rc);
    }
    // Keeps the state of an enclosing fold, so a step may itself call plegar. It must be filled
    // before the two assignments below, and its destructor restores that state on a throw too.
    struct Turno
    {
        const std::function<void(sqlite3_value**)>* antes;
        std::exception_ptr error_antes;
        ~Turno()
        {
            t_paso = antes;
            t_error = error_antes;
        }
    } turno{t_paso, t_error};
    t_paso = &paso;
    t_error = nullptr;
    try {
        SQLite::Statement st(c, sql);
        caja_sql::vincular_textos(st, valores);
        // An aggregate without GROUP BY reads all its input before giving its single row, so one
        // step runs the entire fold.
        st.executeStep();
    } catch (const SQLite::Exception&) {
        // With a parked exception, the SQLite error is only its echo, and the caller needs the
        // original.
        if (t_error) {
            std::rethrow_exception(t_error);
        }
        throw;
    }
}

Valor valor(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_TEXT:
        return std::string(texto(v));
    case SQLITE_BLOB: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
        // SQLite gives a null pointer for a zero-length blob.
        return p ? Blob(p, p + sqlite3_value_bytes(v)) : Blob();
    }
    default:
        return Nulo{};
    }
}

void Suma::sumar_entero(std::int64_t v)
{
    alguna = true;
    real += static_cast<double>(v);
    // On overflow `entera` holds a wrapped value and is no longer used; `real` already includes
    // `v`, so the sum continues from there.
    if (!aproximada && __builtin_add_overflow(entera, v, &entera)) {
        aproximada = true;
    }
}

void Suma::sumar_real(double v)
{
    alguna = true;
    real += v;
    aproximada = true;
}

void Suma::sumar(sqlite3_value* v)
{
    // Text "12" adds a whole 12, while "abc" falls to the default branch, adding 0.0 and turning
    // the sum real.
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_NULL:
        return;
    case SQLITE_INTEGER:
        sumar_entero(sqlite3_value_int64(v));
        return;
    default:
        sumar_real(sqlite3_value_double(v));
    }
}

void Suma::sumar(const Suma& otra)
{
    if (!otra.alguna) {
        return;
    }
    if (otra.aproximada) {
        sumar_real(otra.real);
    } else {
        sumar_entero(otra.entera);
    }
}

Valor Suma::valor() const
{
    if (aproximada) {
        return real;
    }
    return entero_o_cero();
}

int Suma::comparar(const Suma& a, const Suma& b)
{
    // Whole sums are compared as integers because doubles would make 9007199254740992 and
    // 9007199254740993 equal.
    if (!a.aproximada && !b.aproximada) {
        const std::int64_t x = a.entero_o_cero();
        const std::int64_t y = b.entero_o_cero();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    const double x = a.alguna ? a.como_real() : 0.0;
    const double y = b.alguna ? b.como_real() : 0.0;
    return x < y ? -1 : (y < x ? 1 : 0);
}

} // namespace velmora::plegado
