#pragma once
// The store's only way to write: the file's writer gate, then an immediate transaction.
//
// SQLite's busy handler is not fair (a waiting writer sleeps in growing steps while others take
// the lock in between), and a deferred transaction that reads before it writes fails at once
// with SQLITE_BUSY_SNAPSHOT when another connection committed in between. So every writer of
// this process first queues at one gate per database file, first come first served, and then
// runs BEGIN IMMEDIATE: no two writers of one process ever meet inside SQLite. The busy timeout
// still covers other processes on the same file.
//
// Threads: any; a transaction lives and dies on the thread that opened it.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora {

class PuertaDeEscritura;

// What one connection keeps between operations so that a write does not start from nothing each
// time: the file's writer gate, found once, and its prepared statements, parsed once instead of
// at every call (BEGIN IMMEDIATE, COMMIT and ROLLBACK among them).
//
// Threads: owned by the store's slot for one connection and used only by the thread that holds
// that connection's guard; vaciar() runs under the same guard. It is emptied (every statement
// finalized) before the handle closes, and a schema change only makes SQLite prepare a statement
// again on its next step. A statement that failed is dropped rather than kept.
class SentenciasDeLaConexion
{
  public:
    explicit SentenciasDeLaConexion(SQLite::Database& c);
    ~SentenciasDeLaConexion();
    SentenciasDeLaConexion(const SentenciasDeLaConexion&) = delete;
    SentenciasDeLaConexion& operator=(const SentenciasDeLaConexion&) = delete;

    // While entered (by the store's hold on the connection), Transaccion and Sentencia on this
    // connection use what is kept here. Nested entries are counted.
    void entrar() noexcept;
    void salir() noexcept;

    // Finalizes every statement not in use and keeps nothing more; for closing the connection.
    void vaciar() noexcept;

  private:
    friend class Transaccion;
    friend class Sentencia;

    struct Guardada
    {
        std::unique_ptr<SQLite::Statement> st;
        bool en_uso = false;
    };
    struct HashTexto
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    // The kit of the connection the calling thread is working on, when it is `c`'s.
    static SentenciasDeLaConexion* de(SQLite::Database& c) noexcept;
    // A free kept statement for sql, prepared and kept on first use; null once emptied or
    // while the kept one is already in use (the caller then prepares its own).
    Guardada* tomar(std::string_view sql);
    void devolver(Guardada& g, bool fallo) noexcept;
    const std::shared_ptr<PuertaDeEscritura>& puerta();

    SQLite::Database& m_c;
    std::unordered_map<std::string, Guardada, HashTexto, std::equal_to<>> m_sentencias;
    std::shared_ptr<PuertaDeEscritura> m_puerta;
    bool m_puerta_buscada = false;
    bool m_vaciada = false;
    int m_entradas = 0;
    SentenciasDeLaConexion* m_anterior = nullptr;
};

// One prepared statement on `c`: the connection's kept one when the calling thread is working on
// `c` through the store and that one is free, else a fresh one. Either way it is reset with its
// bindings cleared when this ends. For a fixed set of hot statements (every distinct text is kept
// for the connection's life, so never SQL that varies, such as an IN list of n markers) whose
// result columns are named (never SELECT *), since a kept statement keeps its column count.
class Sentencia
{
  public:
    Sentencia(SQLite::Database& c, const char* sql);
    ~Sentencia();
    Sentencia(const Sentencia&) = delete;
    Sentencia& operator=(const Sentencia&) = delete;

    SQLite::Statement& operator*() { return *m_st; }
    SQLite::Statement* operator->() { return m_st; }

  private:
    SentenciasDeLaConexion* m_kit = nullptr;
    SentenciasDeLaConexion::Guardada* m_guardada = nullptr;
    std::unique_ptr<SQLite::Statement> m_propia;
    SQLite::Statement* m_st = nullptr;
    int m_excepciones;
};

// Gate plus BEGIN IMMEDIATE; rolled back (and the gate released) unless committed. The gate is
// released as soon as the transaction ends, so a second transaction may follow on the same
// thread; opening one while this thread already holds the file's gate throws ErrorDelAlmacen.
class Transaccion
{
  public:
    explicit Transaccion(SQLite::Database& c);
    ~Transaccion();
    Transaccion(const Transaccion&) = delete;
    Transaccion& operator=(const Transaccion&) = delete;

    void commit();
    void rollback() noexcept;

  private:
    void soltar() noexcept;

    SQLite::Database& m_c;
    std::shared_ptr<PuertaDeEscritura> m_puerta;
    bool m_abierta = false;
};

// A read on one snapshot (plain BEGIN): takes no gate and writes nothing. Ended by its destructor.
class LecturaConsistente
{
  public:
    explicit LecturaConsistente(SQLite::Database& c);
    ~LecturaConsistente();
    LecturaConsistente(const LecturaConsistente&) = delete;
    LecturaConsistente& operator=(const LecturaConsistente&) = delete;

  private:
    SQLite::Database& m_c;
};

namespace puerta {
// The longest any writer of this process has waited at a gate since the start (diagnostics).
std::chrono::microseconds espera_mas_larga();
void reiniciar_espera_mas_larga();
} // namespace puerta

} // namespace velmora
