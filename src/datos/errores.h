#pragma once
// The four kinds of failure that callers of the data store tell apart.
#include <optional>
#include <stdexcept>
#include <string>

namespace velmora {

// A refused business rule: one finished Spanish sentence, shown to the user as it is.
class ErrorDeRegla : public std::runtime_error
{
  public:
    explicit ErrorDeRegla(const std::string& frase)
        : std::runtime_error(frase)
    {
    }
};

// Any failure of the store that is not a rule: locked past the busy timeout, disk, damaged file...
class ErrorDelAlmacen : public std::runtime_error
{
  public:
    ErrorDelAlmacen(const std::string& mensaje, int codigo, int codigo_extendido)
        : std::runtime_error(mensaje)
        , m_codigo(codigo)
        , m_codigo_extendido(codigo_extendido)
    {
    }
    int codigo() const noexcept { return m_codigo; }
    int codigo_extendido() const noexcept { return m_codigo_extendido; }

  private:
    int m_codigo;
    int m_codigo_extendido;
};

// UNIQUE, NOT NULL, CHECK or FOREIGN KEY violations, with SQLite's extended code.
class ErrorDeIntegridad : public ErrorDelAlmacen
{
  public:
    using ErrorDelAlmacen::ErrorDelAlmacen;
};

// Every use of a Database after close(), on any thread.
class ErrorConexionCerrada : public ErrorDelAlmacen
{
  public:
    ErrorConexionCerrada()
        : ErrorDelAlmacen("La base de datos está cerrada.", 21 /* SQLITE_MISUSE */, 21)
    {
    }
};

// The safety copy an operation writes before it changes anything could not be written; the
// operation changed nothing. The message is the copy's own failure.
class ErrorDeRespaldo : public ErrorDelAlmacen
{
  public:
    using ErrorDelAlmacen::ErrorDelAlmacen;
};

// What the user reads for a failure: a refusal's sentence as it is; a store or SQLite failure of
// a known cause as a Spanish sentence (its original text goes to the error log); anything else
// its own text.
std::string texto_para_el_usuario(const std::exception& e);
// The Spanish sentence of a store or SQLite failure of a known cause, nothing for any other;
// writes nothing to the log (for callers that log the original themselves).
std::optional<std::string> frase_de_la_causa(const std::exception& e);

} // namespace velmora
