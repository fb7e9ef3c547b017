/*
 * Turns the rows of a stepped SQLite statement into values that outlive it, and reads those values
 * back as integers, reals or text. A row pairs its values with a column-name list that rows of one
 * query share, so the names are read once and a lookup is a search in that list followed by an
 * index into the values. The typed readers all pass through the lookup by name, so an absent
 * column throws, while a null or unconvertible value yields none or the caller's fallback.
 */
#include "datos/fila.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace velmora {

// An empty row still owns an empty name list, because the lookup, poner and the comparison
// dereference m_nombres without testing it.
Fila::Fila()
    : m_nombres(std::make_shared<const std::vector<std::string>>())
{
}

// The two lists must be parallel and nombres must not be null: a position found in the names
// indexes the values directly, and nothing here checks the lengths.
Fila::Fila(std::shared_ptr<const std::vector<std::string>> nombres, std::vector<Valor> valores)
    : m_nombres(std::move(nombres))
    , m_valores(std::move(valores))
{
}

// Linear search with an exact, case-sensitive match. When a query yields two columns of the same
// name, the first one wins and the second is reachable only by position.
std::optional<std::size_t> Fila::posicion(std::string_view nombre) const
{
    const auto& n = *m_nombres;
    for (std::size_t i = 0; i < n.size(); ++i) {
        if (n[i] == nombre) {
            return i;
        }
    }
    return std::nullopt;
}

bool Fila::tiene(std::string_view nombre) const { return posicion(nombre).has_value(); }

// The reference points into this row, so a later poner on the row may invalidate it or change what
// it shows.
const Valor& Fila::operator[](std::string_view nombre) const
{
    auto i = posicion(nombre);
    if (!i) {
        throw std::out_of_range("la fila no tiene la columna " + std::string(nombre));
    }
    return m_valores[*i];
}

bool Fila::es_nulo(std::string_view nombre) const { return std::holds_alternative<Nulo>((*this)[nombre]); }

namespace {

// The whole text as a number, as SQLite's own conversions read it: surrounding blanks and a
// leading "+" are allowed, anything else left over means it is not a number.
template <class T> std::optional<T> numero_de_texto(std::string_view t)
{
    const auto blanco = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; };
    while (!t.empty() && blanco(t.front())) {
        t.remove_prefix(1);
    }
    while (!t.empty() && blanco(t.back())) {
        t.remove_suffix(1);
    }
    // from_chars accepts a minus but no plus, so "+5" is read as "5". "+-5" keeps its plus and is
    // therefore rejected, and so is a lone "+".
    if (t.size() > 1 && t.front() == '+' && t[1] != '-') {
        t.remove_prefix(1);
    }
    T valor{};
    const auto [fin, error] = std::from_chars(t.data(), t.data() + t.size(), valor);
    // Parsing "12abc" succeeds but stops at "a", so the end pointer is what rejects trailing
    // characters.
    if (t.empty() || error != std::errc() || fin != t.data() + t.size()) {
        return std::nullopt;
    }
    return valor;
}

// A real as an integer, cut toward zero; none when no integer can carry it.
std::optional<std::int64_t> entero_de_real(double d)
{
    // A damaged or hand-edited file may hold a real no integer can carry.
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) {
        return std::nullopt;
    }
    // The cast drops the fraction: 3.9 gives 3 and -3.9 gives -3. Outside the 64-bit range it
    // would be undefined behaviour, hence the bounds just inside 2^63, about 9.223e18.
    return static_cast<std::int64_t>(d);
}

} // namespace

std::optional<std::int64_t> Fila::entero_opt(std::string_view nombre) const
{
    const Valor& v = (*this)[nombre];
    if (auto p = std::get_if<std::int64_t>(&v)) {
        return *p;
    }
    if (auto p = std::get_if<double>(&v)) {
        return entero_de_real(*p);
    }
    if (auto p = std::get_if<std::string>(&v)) {
        // The integer reading goes first because a double would round long values:
        // 9007199254740993 would come back as 9007199254740992.
        if (const auto e = numero_de_texto<std::int64_t>(*p)) {
            return e;
        }
        // "3.5" or "1e3" as an integer column may hold them.
        if (const auto d = numero_de_texto<double>(*p)) {
            return entero_de_real(*d);
        }
    }
    return std::nullopt;
}

std::optional<double> Fila::real_opt(std::string_view nombre) const
{
    const Valor& v = (*this)[nombre];
    if (auto p = std::get_if<double>(&v)) {
        return *p;
    }
    if (auto p = std::get_if<std::int64_t>(&v)) {
        return static_cast<double>(*p);
    }
    if (auto p = std::get_if<std::string>(&v)) {
        // from_chars also accepts "inf" and "nan", which are not wanted as numbers from text.
        if (const auto d = numero_de_texto<double>(*p); d && std::isfinite(*d)) {
            return d;
        }
    }
    return std::nullopt;
}

// Only null gives none; an empty text is a present, empty string.
std::optional<std::string> Fila::texto_opt(std::string_view nombre) const
{
    const Valor& v = (*this)[nombre];
    if (std::holds_alternative<Nulo>(v)) {
        return std::nullopt;
    }
    return a_texto(v);
}

std::int64_t Fila::entero(std::string_view nombre, std::int64_t si_nulo) const
{
    return entero_opt(nombre).value_or(si_nulo);
}

double Fila::real(std::string_view nombre, double si_nulo) const
{
    return real_opt(nombre).value_or(si_nulo);
}

std::string Fila::texto(std::string_view nombre, std::string_view si_nulo) const
{
    auto t = texto_opt(nombre);
    return t ? *t : std::string(si_nulo);
}

void Fila::poner(std::string_view nombre, Valor valor)
{
    if (auto i = posicion(nombre)) {
        m_valores[*i] = std::move(valor);
        return;
    }
    // Other rows may share the name list, so the new name goes into a private copy and their
    // columns stay as they were.
    auto copia = std::make_shared<std::vector<std::string>>(*m_nombres);
    copia->emplace_back(nombre);
    m_nombres = std::move(copia);
    m_valores.push_back(std::move(valor));
}

// Names are compared by content and in order. Values must match in type too, so an integer 1
// differs from a real 1.0.
bool Fila::operator==(const Fila& otra) const
{
    return *m_nombres == *otra.m_nombres && m_valores == otra.m_valores;
}

std::shared_ptr<const std::vector<std::string>> nombres_de_columnas(SQLite::Statement& st)
{
    auto nombres = std::make_shared<std::vector<std::string>>();
    const int n = st.getColumnCount();
    nombres->reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        nombres->emplace_back(st.getColumnName(i));
    }
    return nombres;
}

// The column count comes from nombres, so the list must belong to this same statement.
Fila fila_actual(SQLite::Statement& st, const std::shared_ptr<const std::vector<std::string>>& nombres)
{
    std::vector<Valor> valores;
    const int n = static_cast<int>(nombres->size());
    valores.reserve(nombres->size());
    for (int i = 0; i < n; ++i) {
        SQLite::Column c = st.getColumn(i);
        switch (c.getType()) {
        case SQLITE_INTEGER:
            valores.emplace_back(static_cast<std::int64_t>(c.getInt64()));
            break;
        case SQLITE_FLOAT:
            valores.emplace_back(c.getDouble());
            break;
        case SQLITE_TEXT:
            // The explicit length keeps text that contains a NUL byte whole.
            valores.emplace_back(std::string(c.getText(), static_cast<std::size_t>(c.getBytes())));
            break;
        case SQLITE_BLOB: {
            const auto* p = static_cast<const std::uint8_t*>(c.getBlob());
            valores.emplace_back(Blob(p, p + c.getBytes()));
            break;
        }
        default:
            valores.emplace_back(Nulo{});
        }
    }
    return Fila(nombres, std::move(valores));
}

Filas leer_filas(SQLite::Statement& st)
{
    Filas filas;
    std::shared_ptr<const std::vector<std::string>> nombres;
    while (st.executeStep()) {
        // The names are read at the first row only, so an empty result never builds the list.
        if (!nombres) {
            nombres = nombres_de_columnas(st);
        }
        filas.push_back(fila_actual(st, nombres));
    }
    return filas;
}

// Steps once and leaves the statement on that row, without resetting it.
std::optional<Fila> leer_fila(SQLite::Statement& st)
{
    if (!st.executeStep()) {
        return std::nullopt;
    }
    return fila_actual(st, nombres_de_columnas(st));
}

std::string a_texto(const Valor& v)
{
    struct Visitante
    {
        std::string operator()(const Nulo&) const { return {}; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const
        {
            std::ostringstream os;
            // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3.
            os.precision(15);
            os << d;
            std::string s = os.str();
            // 5 becomes "5.0", while "1e+20", "inf" and "nan" are left alone because they contain
            // an "e" or an "n".
            if (s.find_first_of(".eEn") == std::string::npos) {
                s += ".0"; // SQLite writes a REAL with its point
            }
            return s;
        }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const Blob& b) const { return std::string(b.begin(), b.end()); }
    };
    return std::visit(Visitante{}, v);
}

} // namespace velmora
