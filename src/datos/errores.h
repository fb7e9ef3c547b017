#pragma once
// The four kinds of failure that callers of the data store tell apart.
#include <stdexcept>
#include <string>

namespace velmora {

// A refused business rule: one finished Spanish sentence, shown to the user as it is.
class ErrorDeRegla : public std::runtime_error
{
public:
    explicit ErrorDeRegla(const std::string& frase)
        : std::runtime_error(frase)
    {}
};

// Any failure of the store that is not a rule: locked past the busy timeout, disk, damaged file...
class ErrorDelAlmacen : public std::runtime_error
{
public:
    ErrorDelAlmacen(const std::string& mensaje, int codigo, int codigo_extendido)
        : std::runtime_error(mensaje)
        , m_codigo(codigo)
        , m_codigo_extendido(codigo_extendido)
    {}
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
    {}
};

// The safety copy an operation writes before it changes anything could not be written; the
// operation changed nothing. The message is the copy's own failure.
class ErrorDeRespaldo : public ErrorDelAlmacen
{
public:
    using ErrorDelAlmacen::ErrorDelAlmacen;
};

} // namespace velmora
