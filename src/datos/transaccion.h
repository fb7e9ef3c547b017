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

#include <chrono>
#include <memory>

namespace velmora {

class PuertaDeEscritura;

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
