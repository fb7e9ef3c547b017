// The program itself, run as a user would.
#include <QProcess>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

TEST(Programa, CreaLaBaseYDiceCualQuedoLista)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(VELMORA_EJECUTABLE, {"nueva.db"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_NE(p.readAllStandardOutput().indexOf("nueva.db"), -1);
    SQLite::Database c(dir.filePath("nueva.db").toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement st(c, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    ASSERT_TRUE(st.executeStep());
    EXPECT_EQ(st.getColumn(0).getInt(), 33);
}

TEST(Programa, SinArgumentoUsaRestauranteDbDelDirectorio)
{
    QTemporaryDir dir;
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(VELMORA_EJECUTABLE, {});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath("restaurante.db")));
}

TEST(Programa, UnArchivoQueNoSePuedeAbrirTerminaConError)
{
    QTemporaryDir dir;
    QFile basura(dir.filePath("basura.db"));
    ASSERT_TRUE(basura.open(QIODevice::WriteOnly));
    basura.write(QByteArray(8192, 'x'));
    basura.close();
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(VELMORA_EJECUTABLE, {"basura.db"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_NE(p.readAllStandardError().indexOf("No se pudo abrir"), -1);
}

TEST(Programa, UnArchivoViejoQueChocaSeNiegaConUnaSolaFrase)
{
    QTemporaryDir dir;
    const std::string ruta = dir.filePath("vieja.db").toStdString();
    {
        SQLite::Database c(ruta, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        c.exec("CREATE TABLE productos (id INTEGER PRIMARY KEY AUTOINCREMENT, nombre TEXT NOT NULL, descripcion TEXT,"
               " categoria TEXT, precio_costo REAL NOT NULL DEFAULT 0, precio_venta REAL NOT NULL DEFAULT 0,"
               " proveedor TEXT, activo INTEGER NOT NULL DEFAULT 1);"
               "INSERT INTO productos (id, nombre) VALUES (7, 'Café');"
               "CREATE TABLE variantes (id INTEGER PRIMARY KEY AUTOINCREMENT, producto_id INTEGER NOT NULL,"
               " presentacion TEXT, codigo TEXT UNIQUE, stock INTEGER NOT NULL DEFAULT 0,"
               " stock_minimo INTEGER NOT NULL DEFAULT 5, precio_venta REAL, precio_costo REAL,"
               " activo INTEGER NOT NULL DEFAULT 1, es_ejemplo INTEGER NOT NULL DEFAULT 0);"
               "INSERT INTO variantes (producto_id, presentacion) VALUES (7, 'Grande'), (7, 'Grande');");
    }
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(VELMORA_EJECUTABLE, {"vieja.db"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_NE(p.exitCode(), 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(err.count(QStringLiteral("No se puede abrir la base de datos")), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Sus datos quedaron sin cambios."))) << err.toStdString();
}
