// One connection per thread, the closed object, and the store's error kinds.
#include "comun/datos_test.h"

#include <SQLiteCpp/Database.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace velmora;
using velmora::pruebas::DatosTest;

namespace {

class Conexiones : public DatosTest
{
};

// Joins before returning, so the callable may capture the caller's locals by reference, and what
// it writes can be read afterwards without further synchronisation. An exception that escapes the
// callable would end the whole process, since nothing carries it across the join.
template <class F> void en_hilo(F&& f)
{
    std::thread t(std::forward<F>(f));
    t.join();
}

} // namespace

TEST_F(Conexiones, UnaPorHilo)
{
    SQLite::Database* principal = &db().conn();
    EXPECT_EQ(principal, &db().conn());
    // The count is taken after the main thread has opened its connection, so the only growth seen
    // from the other thread is its own: antes + 1 while it runs, antes again once it closes.
    const auto antes = db().conexiones_listadas();
    SQLite::Database* otra = nullptr;
    std::atomic<std::size_t> durante{0};
    en_hilo([&] {
        otra = &db().conn();
        durante = db().conexiones_listadas();
        db().cerrar_conexion_del_hilo();
    });
    // Only the addresses are compared. By now the other thread has closed its connection, so the
    // pointer in otra must not be dereferenced.
    EXPECT_NE(otra, principal);
    EXPECT_EQ(durante.load(), antes + 1);
    EXPECT_EQ(db().conexiones_listadas(), antes);
}

TEST_F(Conexiones, CerrarLaDelHiloAbreUnaNuevaDespues)
{
    en_hilo([&] {
        db().conn().exec("SELECT 1");
        // The count n includes this thread's connection because the exec above opened it. Closing
        // gives n - 1, a second close changes nothing, and the next read opens a fresh connection
        // and brings the count back to n.
        const auto n = db().conexiones_listadas();
        db().cerrar_conexion_del_hilo();
        EXPECT_EQ(db().conexiones_listadas(), n - 1);
        db().cerrar_conexion_del_hilo(); // nothing left to close
        EXPECT_NO_THROW(db().get_config("x"));
        EXPECT_EQ(db().conexiones_listadas(), n);
        db().cerrar_conexion_del_hilo();
    });
}

TEST_F(Conexiones, UnHiloQueTerminaNoDejaSuConexion)
{
    const auto antes = db().conexiones_listadas();
    // The thread does not close its connection by hand, so the count can return to antes only if
    // the end of the thread releases it. The count is checked before the main thread reads the
    // value back.
    en_hilo([&] { db().set_config("desde_hilo", "1"); });
    EXPECT_EQ(db().conexiones_listadas(), antes);
    EXPECT_EQ(db().get_config("desde_hilo"), "1");
}

TEST_F(Conexiones, LasLlavesForaneasValenEnCadaConexion)
{
    db().conn().exec("INSERT INTO productos (id, nombre) VALUES (1, 'Café')");
    db().conn().exec("INSERT INTO variantes (producto_id) VALUES (1)");
    // SQLite switches foreign key enforcement on per connection, so the delete is tried on the
    // main connection and on a new one. The raw delete runs inside en_conexion, and the failure
    // must reach the caller as ErrorDeIntegridad. The first refusal leaves the product in place
    // for the second attempt.
    auto borrar = [&] {
        db().en_conexion([](SQLite::Database& c) { c.exec("DELETE FROM productos WHERE id = 1"); });
    };
    EXPECT_THROW(borrar(), ErrorDeIntegridad);
    en_hilo([&] {
        EXPECT_THROW(borrar(), ErrorDeIntegridad);
        db().cerrar_conexion_del_hilo();
    });
}

TEST_F(Conexiones, CerradaFallaEnTodosLosHilos)
{
    db().conn();
    db().close();
    EXPECT_TRUE(db().cerrada());
    EXPECT_EQ(db().conexiones_listadas(), 0u);
    EXPECT_THROW(db().conn(), ErrorConexionCerrada);
    EXPECT_THROW(db().get_config("x"), ErrorConexionCerrada);
    EXPECT_THROW(db().set_config("x", "1"), ErrorConexionCerrada);
    EXPECT_THROW(db().registrar_auditoria("ana", "X", std::nullopt, std::nullopt, "d"), ErrorConexionCerrada);
    // This thread never had a connection, so the closed state must also stop new ones from being
    // opened. The count that follows shows that the refused attempts registered none.
    en_hilo([&] { EXPECT_THROW(db().get_config("x"), ErrorConexionCerrada); });
    EXPECT_EQ(db().conexiones_listadas(), 0u);
    EXPECT_NO_THROW(db().close());
}

TEST_F(Conexiones, CerrarVaciaElRegistroDeEscrituraAnticipada)
{
    db().set_config("antes_de_cerrar", "1");
    db().close();
    // SQLite normally folds the write-ahead log into the main file when the last connection
    // closes, so the log must be gone or empty. The value is then read through an independent
    // read-only connection, because the Database object is already closed.
    QFileInfo wal(QString::fromStdString(ruta_db() + "-wal"));
    EXPECT_TRUE(!wal.exists() || wal.size() == 0);
    SQLite::Database c(ruta_db(), SQLite::OPEN_READONLY);
    SQLite::Statement st(c, "SELECT valor FROM config WHERE clave = 'antes_de_cerrar'");
    ASSERT_TRUE(st.executeStep());
    EXPECT_EQ(st.getColumn(0).getString(), "1");
}

// close() from the interface thread while a request thread works: the statement finishes or
// fails, nothing crashes, and its next use fails with the closed-connection error.
TEST_F(Conexiones, CerrarMientrasOtroHiloTrabaja)
{
    std::atomic<bool> empezo{false};
    std::atomic<int> cerradas{0};
    std::atomic<int> otras{0};
    std::thread t([&] {
        for (int i = 0; i < 100000; ++i) {
            try {
                db().set_config("contador", std::to_string(i));
                // Set only after a write has succeeded, so close() runs once the worker already
                // has a working connection. The worker stops at the first closed-connection error,
                // which is why the expected count is exactly one; any other exception lands in
                // otras and fails the test.
                empezo = true;
            } catch (const ErrorConexionCerrada&) {
                ++cerradas;
                break;
            } catch (const std::exception&) {
                ++otras;
            }
        }
    });
    while (!empezo) {
        std::this_thread::yield();
    }
    db().close();
    t.join();
    EXPECT_EQ(cerradas.load(), 1);
    EXPECT_EQ(otras.load(), 0);
}

// A request thread in the middle of reading rows when the desk closes the object.
TEST_F(Conexiones, CerrarConUnaConsultaAbiertaEnOtroHilo)
{
    std::atomic<bool> leyendo{false};
    std::atomic<bool> cerrado{false};
    std::atomic<bool> fallo_cerrada{false};
    std::thread t([&] {
        {
            // The inner block ends the statement before get_config is called, so the statement
            // stays open during the whole of close() and is finalised after it.
            SQLite::Statement st(db().conn(), "SELECT nombre FROM tipos_mesa ORDER BY id");
            ASSERT_TRUE(st.executeStep());
            leyendo = true;
            while (!cerrado) {
                std::this_thread::yield();
            }
        }
        try {
            db().get_config("x");
        } catch (const ErrorConexionCerrada&) {
            fallo_cerrada = true;
        }
    });
    while (!leyendo) {
        std::this_thread::yield();
    }
    db().close();
    cerrado = true;
    t.join();
    EXPECT_TRUE(fallo_cerrada);
    EXPECT_EQ(db().conexiones_listadas(), 0u);
}

TEST_F(Conexiones, OtroProgramaQueRetieneLaEscrituraHaceEsperarYLuegoFallar)
{
    db().conn();
    // Another program on the same file (the sqlite3 command line, a second copy): the writer
    // gate cannot see it, so the busy timeout is what makes our writer wait.
    SQLite::Database otro(db().db_name(), SQLite::OPEN_READWRITE);
    // IMMEDIATE takes the write lock at once, without changing any row, so the set_config below is
    // certain to find the file locked.
    otro.exec("BEGIN IMMEDIATE");
    const auto inicio = std::chrono::steady_clock::now();
    try {
        db().set_config("bloqueada", "1");
        ADD_FAILURE() << "escribió a pesar del candado";
    } catch (const ErrorDeIntegridad&) {
        ADD_FAILURE() << "un candado no es un error de integridad";
    } catch (const ErrorDelAlmacen& e) {
        // The low byte holds the primary result code. An extended code such as 517 (5 + 2 * 256)
        // also gives 5 after the mask, so every variant of busy is accepted.
        EXPECT_EQ(e.codigo() & 0xff, 5 /* SQLITE_BUSY */) << e.what();
    }
    const auto espera = std::chrono::steady_clock::now() - inicio;
    EXPECT_GE(espera, std::chrono::milliseconds(4900));
    otro.exec("ROLLBACK");
    // Once released, the write goes through, and the failed attempt left nothing behind
    // (and gave the gate back).
    EXPECT_NO_THROW(db().set_config("bloqueada", "2"));
    EXPECT_EQ(db().get_config("bloqueada"), "2");
}

TEST_F(Conexiones, UnaFallaDeshaceTodoLoDeLaOperacion)
{
    try {
        db().en_conexion([](SQLite::Database& c) {
            // The exception leaves the scope before any commit, so destroying tx must undo the
            // insert. ErrorDeRegla has to pass through en_conexion with its type and text intact,
            // and the set_config afterwards shows that the store can still write.
            Transaccion tx(c);
            c.exec("INSERT INTO config (clave, valor) VALUES ('a_medias', '1')");
            throw ErrorDeRegla("Se negó la regla.");
        });
        FAIL();
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), "Se negó la regla.");
    }
    db().set_config("despues", "1");
    EXPECT_EQ(db().get_config("a_medias", "no"), "no");
}

TEST_F(Conexiones, UnaBaseQueNoEsBaseFallaConErrorDelAlmacen)
{
    const std::string basura = ruta("basura.db");
    {
        std::FILE* f = std::fopen(basura.c_str(), "wb");
        std::fputs("esto no es una base de datos de SQLite, solo texto suelto repetido. ", f);
        for (int i = 0; i < 200; ++i) {
            std::fputs("relleno ", f);
        }
        std::fclose(f);
    }
    // SQLite does not read the file when it merely opens a handle, so a throw from the constructor
    // means that the constructor already works with the database and does not leave the failure to
    // the first query.
    EXPECT_THROW(Database otra(basura), ErrorDelAlmacen);
}
