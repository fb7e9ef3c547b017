// The program itself, run as a user would: a copy of it in a folder of its own, so its
// errores.log lands there. The desktop waits on its first dialog; the test stops it once the
// file or the log shows what it did.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Each test gets its own temporary folder and process. Members are destroyed in reverse order, so
// m_p goes before the folder it was running in.
class Programa : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_programa = m_dir.filePath("velmora");
        ASSERT_TRUE(QFile::copy(VELMORA_EJECUTABLE, m_programa));
    }
    void TearDown() override
    {
        // A program waiting on a dialog does not end by itself, so it is killed and then waited
        // for before the folder is removed.
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill();
            m_p.waitForFinished(10000);
        }
    }

    // A failed ASSERT here leaves only this helper; the test that called it goes on with the
    // failure recorded.
    void arrancar(const QStringList& argumentos)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets Qt create its windows on a machine without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        m_p.setProcessEnvironment(env);
        // Relative database names, and the default one, resolve against this folder.
        m_p.setWorkingDirectory(m_dir.path());
        m_p.start(m_programa, argumentos);
        ASSERT_TRUE(m_p.waitForStarted(10000));
    }

    // Waits (at most 30 s) until `listo` holds; false if it never did.
    bool esperar(const std::function<bool()>& listo)
    {
        QDeadlineTimer plazo(30000);
        while (!plazo.hasExpired()) {
            if (listo()) {
                return true;
            }
            // This is the pause between two looks: up to 100 ms, cut short if the program ends.
            m_p.waitForFinished(100);
        }
        // One last look catches a condition that came true during the final pause.
        return listo();
    }

    // Opening read-only means that looking never creates the file. A file that is missing, or
    // cannot be read yet, throws and counts as 0 tables, so the caller keeps polling. SQLite's own
    // tables, such as sqlite_sequence, are left out of the count.
    int tablas(const QString& archivo)
    {
        try {
            SQLite::Database c(m_dir.filePath(archivo).toStdString(), SQLite::OPEN_READONLY);
            SQLite::Statement st(
                c, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
            return st.executeStep() ? st.getColumn(0).getInt() : 0;
        } catch (const std::exception&) {
            return 0;
        }
    }

    // A log that does not exist reads the same as an empty one.
    QString registro()
    {
        QFile log(m_dir.filePath("errores.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    QString m_programa;
    QProcess m_p;
};

TEST_F(Programa, CreaLaBaseYEsperaLaBienvenida)
{
    arrancar({"nueva.db"});
    EXPECT_TRUE(esperar([&] { return tablas("nueva.db") == 33; }));
    EXPECT_EQ(m_p.state(), QProcess::Running) << "sigue en la bienvenida, sin ventana principal";
    EXPECT_TRUE(registro().isEmpty());
}

TEST_F(Programa, SinArgumentoUsaRestauranteDbDelDirectorio)
{
    arrancar({});
    EXPECT_TRUE(esperar([&] { return tablas("restaurante.db") == 33; }));
}

TEST_F(Programa, UnArchivoQueNoSePuedeAbrirVaAlRegistroDeErrores)
{
    QFile basura(m_dir.filePath("basura.db"));
    ASSERT_TRUE(basura.open(QIODevice::WriteOnly));
    // A block of x bytes lacks the header of a SQLite database, so the file exists but cannot be
    // read as one.
    basura.write(QByteArray(8192, 'x'));
    basura.close();
    arrancar({"basura.db"});
    ASSERT_TRUE(esperar([&] { return !registro().isEmpty(); }));
    EXPECT_TRUE(registro().contains("\n--- ")) << registro().toStdString();
}

TEST_F(Programa, UnArchivoViejoQueChocaSeNiegaConUnaSolaFrase)
{
    const std::string ruta = m_dir.filePath("vieja.db").toStdString();
    {
        // The inner block closes this connection before the program opens the same file.
        SQLite::Database c(ruta, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The two variants share product 7 and the presentation 'Grande'. This old table accepts
        // them: its only unique column is codigo, and SQLite lets NULL repeat there.
        c.exec("CREATE TABLE productos (id INTEGER PRIMARY KEY AUTOINCREMENT, nombre TEXT NOT NULL, "
               "descripcion TEXT,"
               " categoria TEXT, precio_costo REAL NOT NULL DEFAULT 0, precio_venta REAL NOT NULL DEFAULT 0,"
               " proveedor TEXT, activo INTEGER NOT NULL DEFAULT 1);"
               "INSERT INTO productos (id, nombre) VALUES (7, 'Café');"
               "CREATE TABLE variantes (id INTEGER PRIMARY KEY AUTOINCREMENT, producto_id INTEGER NOT NULL,"
               " presentacion TEXT, codigo TEXT UNIQUE, stock INTEGER NOT NULL DEFAULT 0,"
               " stock_minimo INTEGER NOT NULL DEFAULT 5, precio_venta REAL, precio_costo REAL,"
               " activo INTEGER NOT NULL DEFAULT 1, es_ejemplo INTEGER NOT NULL DEFAULT 0);"
               "INSERT INTO variantes (producto_id, presentacion) VALUES (7, 'Grande'), (7, 'Grande');");
    }
    arrancar({"vieja.db"});
    // Waiting for the closing newline as well keeps the test from reading an entry that is only
    // half written.
    ASSERT_TRUE(esperar([&] { return registro().contains("\n--- ") && registro().endsWith("\n"); }));
    const QString err = registro();
    EXPECT_EQ(err.count(QStringLiteral("No se puede abrir la base de datos")), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Sus datos quedaron sin cambios."))) << err.toStdString();
}

} // namespace
