#include "datos/transaccion.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "datos/errores.h"

namespace velmora {

// A ticket lock: each writer takes the next number and waits until it is served, so a thread
// writing in a tight loop cannot take the gate again ahead of one already waiting.
class PuertaDeEscritura
{
  public:
    void entrar()
    {
        const auto inicio = std::chrono::steady_clock::now();
        std::unique_lock lk(m_mutex);
        if (m_dueno == std::this_thread::get_id()) {
            throw ErrorDelAlmacen(
                "Este hilo ya tiene una transacción de escritura abierta en esta base de datos; "
                "no se puede abrir otra dentro de ella.",
                SQLITE_MISUSE, SQLITE_MISUSE);
        }
        const std::uint64_t turno = m_siguiente++;
        m_avance.wait(lk, [&] { return m_atendiendo == turno; });
        m_dueno = std::this_thread::get_id();
        lk.unlock();
        anotar_espera(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - inicio));
    }

    void salir() noexcept
    {
        {
            std::lock_guard lk(m_mutex);
            m_dueno = std::thread::id();
            ++m_atendiendo;
        }
        m_avance.notify_all();
    }

    static void anotar_espera(std::chrono::microseconds espera)
    {
        auto previa = s_espera_mas_larga.load();
        while (espera.count() > previa && !s_espera_mas_larga.compare_exchange_weak(previa, espera.count())) {
        }
    }

    static inline std::atomic<std::int64_t> s_espera_mas_larga{0};

  private:
    std::mutex m_mutex;
    std::condition_variable m_avance;
    std::uint64_t m_siguiente = 0;
    std::uint64_t m_atendiendo = 0;
    std::thread::id m_dueno;
};

namespace {

std::mutex g_mutex;
// Keyed by the name SQLite gives the file and by its canonical path, so two Database objects
// on one file (or one reached through a link) share a gate.
std::unordered_map<std::string, std::shared_ptr<PuertaDeEscritura>> g_por_nombre;
std::unordered_map<std::string, std::shared_ptr<PuertaDeEscritura>> g_por_ruta;

std::shared_ptr<PuertaDeEscritura> puerta_de(SQLite::Database& c)
{
    const char* archivo = sqlite3_db_filename(c.getHandle(), "main");
    if (!archivo || !*archivo) {
        return nullptr; // a database in memory is private to its connection
    }
    const std::string nombre(archivo);
    std::lock_guard lk(g_mutex);
    if (auto it = g_por_nombre.find(nombre); it != g_por_nombre.end()) {
        return it->second;
    }
    std::error_code ec;
    auto ruta = std::filesystem::weakly_canonical(std::filesystem::path(nombre), ec);
    const std::string clave = ec ? nombre : ruta.string();
    auto& puerta = g_por_ruta[clave];
    if (!puerta) {
        puerta = std::make_shared<PuertaDeEscritura>();
    }
    g_por_nombre.emplace(nombre, puerta);
    return puerta;
}

// The kit of the connection this thread is working on through the store, if any.
thread_local SentenciasDeLaConexion* t_kit_actual = nullptr;

} // namespace

SentenciasDeLaConexion::SentenciasDeLaConexion(SQLite::Database& c)
    : m_c(c)
{
}

SentenciasDeLaConexion::~SentenciasDeLaConexion() { vaciar(); }

void SentenciasDeLaConexion::entrar() noexcept
{
    if (m_entradas++ == 0) {
        m_anterior = t_kit_actual;
        t_kit_actual = this;
    }
}

void SentenciasDeLaConexion::salir() noexcept
{
    if (--m_entradas == 0) {
        t_kit_actual = m_anterior;
        m_anterior = nullptr;
    }
}

void SentenciasDeLaConexion::vaciar() noexcept
{
    m_vaciada = true;
    for (auto it = m_sentencias.begin(); it != m_sentencias.end();) {
        // One still in use is finalized when it is given back.
        it = it->second.en_uso ? std::next(it) : m_sentencias.erase(it);
    }
}

SentenciasDeLaConexion* SentenciasDeLaConexion::de(SQLite::Database& c) noexcept
{
    auto* kit = t_kit_actual;
    return kit && !kit->m_vaciada && &kit->m_c == &c ? kit : nullptr;
}

SentenciasDeLaConexion::Guardada* SentenciasDeLaConexion::tomar(std::string_view sql)
{
    auto it = m_sentencias.find(sql);
    if (it == m_sentencias.end()) {
        auto st = std::make_unique<SQLite::Statement>(m_c, std::string(sql));
        it = m_sentencias.emplace(std::string(sql), Guardada{std::move(st), false}).first;
    } else if (it->second.en_uso) {
        return nullptr;
    }
    it->second.en_uso = true;
    return &it->second;
}

void SentenciasDeLaConexion::devolver(Guardada& g, bool fallo) noexcept
{
    g.en_uso = false;
    if (!fallo && !m_vaciada) {
        g.st->tryReset();
        try {
            if (g.st->getBindParameterCount() > 0) {
                g.st->clearBindings(); // a value bound for one call never leaks into the next
            }
        } catch (...) {
        }
        return;
    }
    // Kept under its own text; found first, since the text dies with the statement.
    if (const auto it = m_sentencias.find(g.st->getQuery()); it != m_sentencias.end()) {
        m_sentencias.erase(it);
    }
}

const std::shared_ptr<PuertaDeEscritura>& SentenciasDeLaConexion::puerta()
{
    if (!m_puerta_buscada) {
        m_puerta = puerta_de(m_c);
        m_puerta_buscada = true;
    }
    return m_puerta;
}

Sentencia::Sentencia(SQLite::Database& c, const char* sql)
    : m_kit(SentenciasDeLaConexion::de(c))
    , m_excepciones(std::uncaught_exceptions())
{
    if (m_kit) {
        m_guardada = m_kit->tomar(sql);
    }
    if (m_guardada) {
        m_st = m_guardada->st.get();
    } else {
        m_propia = std::make_unique<SQLite::Statement>(c, sql);
        m_st = m_propia.get();
    }
}

Sentencia::~Sentencia()
{
    if (m_guardada) {
        // Left by an exception, the statement may be what failed: prepare it afresh next time.
        m_kit->devolver(*m_guardada, std::uncaught_exceptions() > m_excepciones);
    }
}

namespace {

// BEGIN, COMMIT and ROLLBACK run at every operation: kept on the connection, not parsed anew.
void ejecutar(SQLite::Database& c, const char* sql)
{
    Sentencia st(c, sql);
    st->exec();
}

} // namespace

Transaccion::Transaccion(SQLite::Database& c)
    : m_c(c)
{
    if (auto* kit = SentenciasDeLaConexion::de(c)) {
        m_puerta = kit->puerta();
    } else {
        m_puerta = puerta_de(c);
    }
    if (m_puerta) {
        m_puerta->entrar();
    }
    try {
        ejecutar(m_c, "BEGIN IMMEDIATE");
    } catch (...) {
        soltar();
        throw;
    }
    m_abierta = true;
}

Transaccion::~Transaccion() { rollback(); }

void Transaccion::commit()
{
    if (!m_abierta) {
        throw SQLite::Exception("Transaction already committed.");
    }
    ejecutar(m_c, "COMMIT"); // on failure the destructor rolls back and releases the gate
    m_abierta = false;
    soltar();
}

void Transaccion::rollback() noexcept
{
    if (m_abierta) {
        m_abierta = false;
        try {
            ejecutar(m_c, "ROLLBACK");
        } catch (...) {
            // A failed statement may already have ended the transaction.
        }
    }
    soltar();
}

void Transaccion::soltar() noexcept
{
    if (m_puerta) {
        m_puerta->salir();
        m_puerta.reset();
    }
}

LecturaConsistente::LecturaConsistente(SQLite::Database& c)
    : m_c(c)
{
    ejecutar(m_c, "BEGIN");
}

LecturaConsistente::~LecturaConsistente()
{
    try {
        ejecutar(m_c, "ROLLBACK");
    } catch (...) {
    }
}

namespace puerta {

std::chrono::microseconds espera_mas_larga()
{
    return std::chrono::microseconds(PuertaDeEscritura::s_espera_mas_larga.load());
}

void reiniciar_espera_mas_larga() { PuertaDeEscritura::s_espera_mas_larga = 0; }

} // namespace puerta

} // namespace velmora
