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
