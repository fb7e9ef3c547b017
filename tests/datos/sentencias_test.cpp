// Statements kept on a connection: they die with it (closing really lets go of the file), a
// connection opened again starts afresh, and a change of schema or a failed call leaves nothing
// stale behind.
#include "comun/datos_test.h"

#include <QFileInfo>

#include <SQLiteCpp/Database.h>

#include <atomic>
#include <thread>

using namespace velmora;
using velmora::pruebas::DatosTest;

namespace {

class SentenciasGuardadas : public DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        m_mesa = db().agregar_mesa("1", std::string("Salón"), 4);
    }

    // Uses every kept statement of the floor: the table list, the move, BEGIN and COMMIT.
    void mover_y_leer(double x)
    {
        db().mover_mesa(m_mesa, x, 0.5);
        const auto mesas = db().listar_mesas();
        ASSERT_EQ(mesas.size(), 1u);
        EXPECT_DOUBLE_EQ(mesas[0].real("pos_x"), x);
    }

    std::string pos_x() { return valor("SELECT pos_x FROM mesas WHERE id = " + std::to_string(m_mesa)); }

    // SQLite removes the write-ahead log when the last connection to the file closes, so the
    // log still being there after close() means a connection was left open.
    bool queda_el_registro() const { return QFileInfo::exists(QString::fromStdString(ruta_db() + "-wal")); }

    std::int64_t m_mesa = 0;
};

} // namespace

TEST_F(SentenciasGuardadas, CerrarLaConexionDelHiloLaCierraDeVerdadYLaNuevaFunciona)
{
    std::thread t([&] {
        mover_y_leer(0.25);
        db().cerrar_conexion_del_hilo();
        mover_y_leer(0.75); // a new connection, with nothing kept from the old one
        db().cerrar_conexion_del_hilo();
    });
    t.join();
    mover_y_leer(0.5);
    db().close();
    EXPECT_FALSE(queda_el_registro());
    reabrir();
    EXPECT_EQ(pos_x(), "0.5");
    mover_y_leer(0.125);
    EXPECT_EQ(pos_x(), "0.125");
}

TEST_F(SentenciasGuardadas, CerrarDesdeOtroHiloCierraLasConexionesQueGuardanSentencias)
{
    std::atomic<bool> listo{false};
    std::atomic<bool> cerrado{false};
    std::atomic<bool> fallo_cerrada{false};
    std::thread t([&] {
        mover_y_leer(0.25);
        listo = true;
        while (!cerrado) {
            std::this_thread::yield();
        }
        try {
            db().mover_mesa(m_mesa, 0.9, 0.9);
        } catch (const ErrorConexionCerrada&) {
            fallo_cerrada = true;
        }
    });
    while (!listo) {
        std::this_thread::yield();
    }
    mover_y_leer(0.5);
    db().close();
    EXPECT_FALSE(queda_el_registro());
    cerrado = true;
    t.join();
    EXPECT_TRUE(fallo_cerrada);
    EXPECT_EQ(db().conexiones_listadas(), 0u);
}

// Another program (or an upgrade) rebuilds the table with its columns in another order while
// this connection keeps statements prepared on the old one: they are read by name, afresh.
TEST_F(SentenciasGuardadas, UnCambioDeEsquemaNoDejaUnaSentenciaVieja)
{
    mover_y_leer(0.25);
    {
        SQLite::Database otro(ruta_db(), SQLite::OPEN_READWRITE, 5000);
        otro.exec("PRAGMA foreign_keys = OFF");
        otro.exec(R"(BEGIN IMMEDIATE;
            CREATE TABLE mesas_nueva (
                activa INTEGER NOT NULL DEFAULT 1,
                nota TEXT,
                pos_y REAL,
                pos_x REAL,
                id INTEGER PRIMARY KEY AUTOINCREMENT,
                numero TEXT NOT NULL UNIQUE,
                zona TEXT,
                capacidad INTEGER,
                tipo_mesa_id INTEGER REFERENCES tipos_mesa(id),
                forma TEXT NOT NULL DEFAULT 'redonda',
                unida_a INTEGER REFERENCES mesas(id));
            INSERT INTO mesas_nueva (activa, pos_y, pos_x, id, numero, zona, capacidad, tipo_mesa_id, forma, unida_a)
                SELECT activa, pos_y, pos_x, id, numero, zona, capacidad, tipo_mesa_id, forma, unida_a FROM mesas;
            DROP TABLE mesas;
            ALTER TABLE mesas_nueva RENAME TO mesas;
            COMMIT;)");
    }
    mover_y_leer(0.75);
    const auto mesas = db().listar_mesas();
    ASSERT_EQ(mesas.size(), 1u);
    EXPECT_EQ(mesas[0].texto("numero"), "1");
    EXPECT_EQ(mesas[0].texto("zona"), "Salón");
    EXPECT_DOUBLE_EQ(mesas[0].real("pos_y"), 0.5);
    EXPECT_EQ(pos_x(), "0.75");
}

// A write refused inside SQLite ends its transaction whole; the statements it used serve the
// next call, which commits.
TEST_F(SentenciasGuardadas, UnaEscrituraQueFallaNoEstorbaALaSiguiente)
{
    mover_y_leer(0.25);
    db().conn().exec("CREATE TRIGGER no_mover BEFORE UPDATE OF pos_x ON mesas "
                     "BEGIN SELECT RAISE(ABORT, 'no se mueve'); END");
    EXPECT_THROW(db().mover_mesa(m_mesa, 0.75, 0.5), ErrorDeIntegridad);
    EXPECT_EQ(pos_x(), "0.25");
    db().conn().exec("DROP TRIGGER no_mover");
    mover_y_leer(0.75);
    EXPECT_NO_THROW(db().set_config("despues", "1")); // the gate and BEGIN IMMEDIATE are free again
    EXPECT_EQ(pos_x(), "0.75");
}
