#pragma once
// A record read from the store, addressable by column name (and by position).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace SQLite {
class Statement;
}

namespace velmora {

struct Nulo
{
    bool operator==(const Nulo&) const = default;
};
using Blob = std::vector<std::uint8_t>;
// SQLite's five storage classes.
using Valor = std::variant<Nulo, std::int64_t, double, std::string, Blob>;

class Fila
{
  public:
    Fila();
    Fila(std::shared_ptr<const std::vector<std::string>> nombres, std::vector<Valor> valores);

    bool tiene(std::string_view nombre) const;
    std::size_t tamano() const { return m_valores.size(); }
    const std::string& nombre(std::size_t i) const { return (*m_nombres)[i]; }
    const Valor& operator[](std::size_t i) const { return m_valores[i]; }
    // Throws std::out_of_range for a column that the row does not hold.
    const Valor& operator[](std::string_view nombre) const;

    bool es_nulo(std::string_view nombre) const;
    // Integers and reals convert to each other, and a text that is wholly a number reads as it.
    // A null, a text that is not a number, a blob or a real no integer can carry gives the fallback
    // (none for the _opt forms).
    std::int64_t entero(std::string_view nombre, std::int64_t si_nulo = 0) const;
    double real(std::string_view nombre, double si_nulo = 0.0) const;
    std::string texto(std::string_view nombre, std::string_view si_nulo = {}) const;
    std::optional<std::int64_t> entero_opt(std::string_view nombre) const;
    std::optional<double> real_opt(std::string_view nombre) const;
    std::optional<std::string> texto_opt(std::string_view nombre) const;

    // Adds or replaces a field (copies the shared column list when needed).
    void poner(std::string_view nombre, Valor valor);

    bool operator==(const Fila& otra) const;

  private:
    std::optional<std::size_t> posicion(std::string_view nombre) const;

    std::shared_ptr<const std::vector<std::string>> m_nombres;
    std::vector<Valor> m_valores;
};

using Filas = std::vector<Fila>;

// Every remaining row of a prepared statement; the column names are shared by all of them.
Filas leer_filas(SQLite::Statement& st);
// The first row, or nothing.
std::optional<Fila> leer_fila(SQLite::Statement& st);
// The current row of a statement that has just stepped onto one.
Fila fila_actual(SQLite::Statement& st, const std::shared_ptr<const std::vector<std::string>>& nombres);
std::shared_ptr<const std::vector<std::string>> nombres_de_columnas(SQLite::Statement& st);

// Text form of a value, for messages and display ("" for null).
std::string a_texto(const Valor& v);

} // namespace velmora
