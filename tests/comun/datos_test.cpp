/*
 * Gives each test its own database file in a temporary folder and a fixed clock. The base folder
 * is set before the database opens, and valor() and contar() query through that same connection.
 */
#include "comun/datos_test.h"

#include "datos/rutas.h"

#include <SQLiteCpp/Statement.h>

namespace velmora::pruebas {

void DatosTest::SetUp()
{
    m_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_dir->isValid());
    rutas::fijar_base_dir(m_dir->path().toStdString());
    m_reloj = std::make_unique<reloj::RelojFijo>(QDateTime(QDate(2026, 3, 14), QTime(13, 30, 0)));
    m_db = std::make_unique<Database>(ruta_db());
}

void DatosTest::TearDown()
{
    // The database has to close before m_dir.reset() deletes the folder that holds its file.
    m_db.reset();
    m_reloj.reset();
    rutas::fijar_base_dir({});
    m_dir.reset();
}

std::string DatosTest::ruta(const std::string& nombre) const
{
    return m_dir->filePath(QString::fromStdString(nombre)).toStdString();
}

void DatosTest::reabrir()
{
    // Closing first matters: assignment alone would build the new Database while the old one still
    // had the file open.
    m_db.reset();
    m_db = std::make_unique<Database>(ruta_db());
}

std::string DatosTest::valor(const std::string& sql)
{
    SQLite::Statement st(db().conn(), sql);
    // A query without rows gives "" too, just as null does.
    if (!st.executeStep() || st.getColumn(0).isNull()) {
        return {};
    }
    return st.getColumn(0).getString();
}

long long DatosTest::contar(const std::string& tabla)
{
    return std::stoll(valor("SELECT COUNT(*) FROM " + tabla));
}

} // namespace velmora::pruebas
