// Connections: one per thread, listed so close() can reach them all.
#include "datos/database.h"
#include "datos/errores.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>

namespace velmora {

// One thread's connection. Its guard is held by the owning thread during an operation and
// by close(), so closing never pulls a connection out from under a running statement.
struct Database::Conexion
{
    std::recursive_mutex guarda;
    std::unique_ptr<SQLite::Database> db;
    // After db, so it is destroyed first: its statements are finalized before the handle closes.
    std::unique_ptr<SentenciasDeLaConexion> sentencias;
    bool cerrada = false;

    void cerrar() noexcept
    {
        std::lock_guard lock(guarda);
        cerrada = true;
        if (sentencias) {
            sentencias->vaciar();
        }
        // A statement that its thread still holds keeps the handle open until the thread lets
        // go of its slot; closing it under the statement would abort.
        if (db && sqlite3_next_stmt(db->getHandle(), nullptr) == nullptr) {
            db.reset();
        }
    }
};

// What outlives the Database object for threads that still hold a slot: the list of
// connections under its own mutex, and the closed flag.
struct Database::Registro
{
    std::mutex candado_conexiones;
    std::vector<std::shared_ptr<Conexion>> conexiones;
    std::atomic<bool> cerrado{false};

    // Marks the object closed and closes every listed connection.
    void soltar_todas()
    {
        std::vector<std::shared_ptr<Conexion>> todas;
        {
            std::lock_guard lock(candado_conexiones);
            cerrado = true;
            todas.swap(conexiones);
        }
        for (auto& c : todas) {
            c->cerrar();
        }
    }

    void quitar(const std::shared_ptr<Conexion>& c)
    {
        {
            std::lock_guard lock(candado_conexiones);
            auto it = std::find(conexiones.begin(), conexiones.end(), c);
            if (it == conexiones.end()) {
                return;
            }
            conexiones.erase(it);
        }
        c->cerrar();
    }
};

namespace {

std::atomic<std::uint64_t> g_siguiente_id{1};

// The busy timeout of every connection.
constexpr int ESPERA_OCUPADA_MS = 5000;
// How long opening keeps trying its schema steps against other copies of the program that
// write all the while: SQLite's busy handler is not fair between processes, so one try of
// the busy timeout can lose every time; a few more are still a bounded start.
constexpr auto PLAZO_DE_APERTURA = std::chrono::milliseconds(6 * ESPERA_OCUPADA_MS);

// Waits for another process's write within the busy timeout. SQLite's own handler sleeps in
// growing steps (up to 100 ms): against a copy of the program that writes without pause, whose
// file is free only for the moment between two of its transactions, so few looks could miss
// every such moment. Looking every half millisecond finds one.
int esperar_al_otro_proceso(void*, int veces)
{
    thread_local std::chrono::steady_clock::time_point desde;
    const auto ahora = std::chrono::steady_clock::now();
    if (veces == 0) {
        desde = ahora;
    }
    if (ahora - desde >= std::chrono::milliseconds(ESPERA_OCUPADA_MS)) {
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    return 1;
}

bool es_ocupada(int codigo) { return (codigo & 0xff) == SQLITE_BUSY; }

// A short and varied pause before the next try, so copies that start together spread out.
void pausa_antes_de(int intento)
{
    thread_local std::minstd_rand azar(std::random_device{}());
    const int tope = 1 << std::min(intento, 5);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(1 + static_cast<int>(azar() % static_cast<unsigned>(tope))));
}

// `paso` again while the file is busy (`ocupada` tells from what it threw), for at most `plazo`;
// after that the last failure goes to the caller.
template <class Paso, class Ocupada>
void mientras_ocupada(std::chrono::milliseconds plazo, Paso&& paso, Ocupada&& ocupada)
{
    const auto limite = std::chrono::steady_clock::now() + plazo;
    for (int intento = 0;; ++intento) {
        try {
            paso();
            return;
        } catch (const std::exception& e) {
            if (!ocupada(e) || std::chrono::steady_clock::now() >= limite) {
                throw;
            }
        }
        pausa_antes_de(intento);
    }
}

bool almacen_ocupado(const std::exception& e)
{
    const auto* a = dynamic_cast<const ErrorDelAlmacen*>(&e);
    return a && !dynamic_cast<const ErrorConexionCerrada*>(&e) && es_ocupada(a->codigo());
}

bool sqlite_ocupado(const std::exception& e)
{
    const auto* s = dynamic_cast<const SQLite::Exception*>(&e);
    return s && es_ocupada(s->getErrorCode());
}

// A thread's slot for one Database. When the thread ends, its connection is given up,
// so a finished thread never leaves one listed.
struct Ranura
{
    std::weak_ptr<void> registro;
    std::shared_ptr<void> conexion;
    void (*quitar)(const std::shared_ptr<void>&, const std::shared_ptr<void>&) = nullptr;

    Ranura() = default;
    Ranura(const Ranura&) = delete;
    Ranura& operator=(const Ranura&) = delete;
    Ranura(Ranura&&) = default;
    Ranura& operator=(Ranura&&) = default;
    ~Ranura()
    {
        if (!conexion || !quitar) {
            return;
        }
        if (auto r = registro.lock()) {
            quitar(r, conexion);
        }
    }
};

// Keyed by the object's never-reused id, not its address: a new Database at an old
// address must not find a dead one's connection.
thread_local std::unordered_map<std::uint64_t, Ranura> t_ranuras;

} // namespace

Database::Database(std::string db_name)
    : m_db_name(std::move(db_name))
    , m_id(g_siguiente_id.fetch_add(1))
    , m_registro(std::make_shared<Registro>())
{
    // SQLite's memory statistics take one process-wide lock on every allocation, which every
    // tablet request thread (a fresh connection each) would queue on. Only possible before
    // the library starts, so the first object of the process does it.
    static std::once_flag sin_estadisticas;
    std::call_once(sin_estadisticas, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    try {
        // Each step is one transaction through the writer gate; a step that lost to another
        // process past the busy timeout rolled back and is simply run again.
        mientras_ocupada(
            PLAZO_DE_APERTURA, [this] { _crear_tablas(); }, almacen_ocupado);
        mientras_ocupada(
            PLAZO_DE_APERTURA, [this] { _migrar_esquema(); }, almacen_ocupado);
        mientras_ocupada(
            PLAZO_DE_APERTURA, [this] { _reconstruir_comandas_sin_mesa_obligatoria(); }, almacen_ocupado);
        _anotar_archivo();
    } catch (...) {
        // No destructor runs for an object that was never built: let go of the file here.
        m_registro->soltar_todas();
        t_ranuras.erase(m_id);
        throw;
    }
}

Database::~Database()
{
    // Releases the files; unlike close() this is not a user-visible state.
    _olvidar_archivo();
    m_registro->soltar_todas();
    t_ranuras.erase(m_id);
}

std::unique_ptr<SQLite::Database> Database::_nueva_conexion() const
{
    auto db = std::make_unique<SQLite::Database>(
        m_db_name, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX, ESPERA_OCUPADA_MS);
    sqlite3_busy_handler(db->getHandle(), &esperar_al_otro_proceso, nullptr);
    db->exec("PRAGMA foreign_keys = ON");
    // WAL lets tablet threads read while the register writes; synchronous stays at
    // SQLite's default so a committed sale survives a power cut. Switching a new file to WAL
    // answers "database is locked" at once, without the busy handler, while another copy of
    // the program is creating or switching the same file: tried again within the busy timeout.
    mientras_ocupada(
        std::chrono::milliseconds(ESPERA_OCUPADA_MS), [&] { db->exec("PRAGMA journal_mode = WAL"); },
        sqlite_ocupado);
    return db;
}

std::shared_ptr<Database::Conexion> Database::conexion_del_hilo()
{
    if (m_registro->cerrado) {
        throw ErrorConexionCerrada();
    }
    auto it = t_ranuras.find(m_id);
    if (it != t_ranuras.end() && it->second.conexion) {
        auto c = std::static_pointer_cast<Conexion>(it->second.conexion);
        if (c->db && !c->cerrada) {
            return c;
        }
    }
    auto c = std::make_shared<Conexion>();
    try {
        c->db = _nueva_conexion();
        c->sentencias = std::make_unique<SentenciasDeLaConexion>(*c->db);
    } catch (const SQLite::Exception& e) {
        relanzar(e);
    }
    {
        std::lock_guard lock(m_registro->candado_conexiones);
        if (m_registro->cerrado) {
            throw ErrorConexionCerrada();
        }
        m_registro->conexiones.push_back(c);
    }
    Ranura r;
    r.registro = m_registro;
    r.conexion = c;
    r.quitar = [](const std::shared_ptr<void>& reg, const std::shared_ptr<void>& con) {
        std::static_pointer_cast<Registro>(reg)->quitar(std::static_pointer_cast<Conexion>(con));
    };
    t_ranuras.insert_or_assign(m_id, std::move(r));
    return c;
}

SQLite::Database& Database::conn()
{
    auto c = conexion_del_hilo();
    return *c->db;
}

void Database::cerrar_conexion_del_hilo()
{
    auto it = t_ranuras.find(m_id);
    if (it == t_ranuras.end()) {
        return;
    }
    auto c = std::static_pointer_cast<Conexion>(it->second.conexion);
    it->second.conexion.reset();
    t_ranuras.erase(it);
    if (c) {
        m_registro->quitar(c);
    }
}

void Database::consolidar_wal()
{
    try {
        en_conexion([](SQLite::Database& c) { c.exec("PRAGMA wal_checkpoint(TRUNCATE)"); });
    } catch (const std::exception&) {
        // A checkpoint that cannot run leaves the log for SQLite to replay.
    }
}

void Database::close()
{
    if (m_registro->cerrado) {
        return;
    }
    consolidar_wal();
    _olvidar_archivo();
    m_registro->soltar_todas();
}

bool Database::cerrada() const { return m_registro->cerrado; }

std::size_t Database::conexiones_listadas() const
{
    std::lock_guard lock(m_registro->candado_conexiones);
    return m_registro->conexiones.size();
}

Database::Uso::Uso(Database& db)
    : m_conexion(db.conexion_del_hilo())
{
    m_conexion->guarda.lock();
    // close() may have won the race between the lookup and the guard.
    if (!m_conexion->db || m_conexion->cerrada || db.m_registro->cerrado) {
        m_conexion->guarda.unlock();
        throw ErrorConexionCerrada();
    }
    m_db = m_conexion->db.get();
    m_conexion->sentencias->entrar();
}

Database::Uso::~Uso()
{
    m_conexion->sentencias->salir();
    m_conexion->guarda.unlock();
}

void Database::relanzar(const SQLite::Exception& e)
{
    const int codigo = e.getErrorCode();
    const int extendido = e.getExtendedErrorCode();
    if ((codigo & 0xff) == SQLITE_CONSTRAINT) {
        throw ErrorDeIntegridad(e.what(), codigo, extendido);
    }
    throw ErrorDelAlmacen(e.what(), codigo, extendido);
}

} // namespace velmora
