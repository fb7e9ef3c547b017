#pragma once
// The one data-access object over the restaurant's SQLite file.
//
// Threads: any thread may call any operation; each thread works on its own connection,
// opened on first use (conn()). close() is the one operation that touches other threads'
// connections. The interface thread keeps its connection for the life of the object;
// a tablet request thread gives its own up with cerrar_conexion_del_hilo().
//
// Failures: ErrorDeRegla (a refused rule), ErrorDeIntegridad, ErrorDelAlmacen and
// ErrorConexionCerrada (errores.h). Every writing operation commits before it returns
// or rolls back whole.
#include "datos/errores.h"
#include "datos/fila.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Each family of operations declares its own records, constants and rule types in its
// own header, included here.
// <tipos personas>
// </tipos personas>

// <tipos ticket>
#include "datos/ticket_config.h"
// </tipos ticket>

// <tipos catalogo>
// </tipos catalogo>

// <tipos piso>
// </tipos piso>

// <tipos caja>
// </tipos caja>

// <tipos compras>
// </tipos compras>

namespace velmora {

// Filters of listar_auditoria; an absent one does not filter.
struct FiltroAuditoria
{
    std::optional<std::string> fecha_inicio; // "%Y-%m-%d", included
    std::optional<std::string> fecha_fin;    // "%Y-%m-%d", included
    std::optional<std::string> texto;        // in user, action or detail; % and _ are wildcards
    int limite = 500;
};

class Database
{
public:
    explicit Database(std::string db_name = "restaurante.db");
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // ---- connection and schema ----
    const std::string& db_name() const { return m_db_name; }
    // The calling thread's own connection; opened on first use. Fails with
    // ErrorConexionCerrada once the object is closed.
    SQLite::Database& conn();
    void cerrar_conexion_del_hilo();
    void consolidar_wal();
    void close();
    bool cerrada() const;
    // How many connections are listed (for tests and diagnostics).
    std::size_t conexiones_listadas() const;

    void _crear_tablas();
    void _migrar_esquema();
    bool _reconstruir_comandas_sin_mesa_obligatoria();

    // ---- settings ----
    // The stored value; the default when there is no row; null when the stored value is null.
    std::optional<std::string> get_config(std::string_view clave, std::string_view valor_default = {});
    // Like get_config, but a stored null also gives the default.
    std::string config_texto(std::string_view clave, std::string_view valor_default = {});
    void set_config(std::string_view clave, std::string_view valor);

    // ---- audit ----
    // On the caller's cursor, without committing: the row commits or rolls back with the change.
    void _registrar_auditoria(SQLite::Database& cur, const std::optional<std::string>& empleado_usuario,
                              std::string_view accion, const std::optional<std::string>& entidad,
                              std::optional<std::int64_t> entidad_id, std::string_view detalle);
    // The same row on this thread's connection, committed at once.
    void registrar_auditoria(const std::optional<std::string>& empleado_usuario, std::string_view accion,
                             const std::optional<std::string>& entidad, std::optional<std::int64_t> entidad_id,
                             std::string_view detalle);
    Filas listar_auditoria(const FiltroAuditoria& filtro = {});
    std::int64_t contar_auditoria();
    std::int64_t eliminar_auditoria_antigua(int dias,
                                            const std::optional<std::string>& empleado_usuario = std::nullopt);

    // Each family of operations adds its declarations in its own block below.
    // <operaciones personas: employees, permissions, clients, suppliers, services, protected secrets>
    // </operaciones personas>

    // <operaciones ticket: receipt settings, staff notes, known printers>
    // The defaults with the stored members laid over them; a damaged setting gives the defaults.
    ConfigTicket get_ticket_config();
    // Stored whole under `ticket_config`; commits.
    void set_ticket_config(const ConfigTicket& config);
    // Always exactly three texts, first note first.
    std::array<std::string, 3> get_notas_personalizadas();
    // Stores the first three (fewer when fewer are given); commits.
    void set_notas_personalizadas(const std::vector<std::string>& notas);
    // Trims both names; refuses an empty one. A new default takes the mark from every other.
    std::int64_t agregar_impresora(std::string_view alias, std::string_view nombre_sistema,
                                   bool predeterminada = false);
    // By alias, folding only A to Z.
    Filas listar_impresoras();
    std::optional<Fila> obtener_impresora_predeterminada();
    // An id that names no printer leaves no default.
    void establecer_impresora_predeterminada(std::int64_t impresora_id);
    void eliminar_impresora(std::int64_t impresora_id);
    // </operaciones ticket>

    // <operaciones catalogo: stations, products, presentations, categories, images, logo, promotions>
    // </operaciones catalogo>

    // <operaciones piso: tables, table types, groups, reservations, orders, order lines, station queues>
    // </operaciones piso>

    // <operaciones caja: sales, reports, cash, shifts, returns, terminal and invoice logs, devices, messages, waiters, tips, accounts>
    // </operaciones caja>

    // <operaciones compras: purchases, stock moves, shopping lists, sample data, backups, history wipe, menu import>
    // </operaciones compras>

    // Runs f(connection) on the calling thread's connection, holding that connection's
    // guard so close() from another thread waits for it, and turns SQLite's exceptions into
    // this store's error kinds. Every operation of the store runs through it.
    template <class F>
    decltype(auto) en_conexion(F&& f);

private:
    struct Conexion;
    struct Registro;
    class Uso;

    std::shared_ptr<Conexion> conexion_del_hilo();
    std::unique_ptr<SQLite::Database> _nueva_conexion() const;
    [[noreturn]] static void relanzar(const SQLite::Exception& e);

    std::string m_db_name;
    std::uint64_t m_id;
    std::shared_ptr<Registro> m_registro;
};

// Holds the calling thread's connection for one operation.
class Database::Uso
{
public:
    explicit Uso(Database& db);
    ~Uso();
    Uso(const Uso&) = delete;
    Uso& operator=(const Uso&) = delete;
    SQLite::Database& db() { return *m_db; }

private:
    std::shared_ptr<Conexion> m_conexion;
    SQLite::Database* m_db = nullptr;
};

template <class F>
decltype(auto) Database::en_conexion(F&& f)
{
    try {
        Uso uso(*this);
        return std::invoke(std::forward<F>(f), uso.db());
    } catch (const SQLite::Exception& e) {
        relanzar(e);
    }
}

// SQLite's immediate or deferred transaction, rolled back unless committed.
using Transaccion = SQLite::Transaction;
inline constexpr auto INMEDIATA = SQLite::TransactionBehavior::IMMEDIATE;

} // namespace velmora
