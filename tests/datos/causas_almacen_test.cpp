// The store's failures of a known cause in the user's words, with SQLite's own text to the log;
// and the start-up's check that the open file can be written.
#include "datos/database.h"
#include "datos/errores.h"
#include "plataforma/causas.h"
#include "plataforma/registro_errores.h"

#include "comun/datos_test.h"
#include "comun/sin_privilegios.h"

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class CausasDelAlmacen : public pruebas::DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        m_previo =
            registro_errores::fijar_destino([this](const std::string&, const std::string& original,
                                                   const std::string&) { originales.push_back(original); });
    }
    void TearDown() override
    {
        registro_errores::fijar_destino(std::move(m_previo));
        DatosTest::TearDown();
    }
    std::vector<std::string> originales;

  private:
    registro_errores::Destino m_previo;
};

// A connection SQLite opened for reading only refuses every write, also for root.
TEST_F(CausasDelAlmacen, EscribirEnUnaConexionDeSoloLectura)
{
    SQLite::Database lector(ruta_db(), SQLite::OPEN_READONLY);
    try {
        lector.exec("INSERT INTO config (clave, valor) VALUES ('x', 'y')");
        FAIL() << "wrote through a read-only connection";
    } catch (const SQLite::Exception& e) {
        EXPECT_EQ(texto_para_el_usuario(e),
                  "El archivo es de solo lectura y no se puede guardar nada en él.");
        ASSERT_EQ(originales.size(), 1u);
        EXPECT_EQ(originales[0], e.what());
    }
}

TEST_F(CausasDelAlmacen, UnaReglaYUnaCausaDesconocidaQuedanComoSon)
{
    EXPECT_EQ(texto_para_el_usuario(ErrorDeRegla("El teléfono es obligatorio.")),
              "El teléfono es obligatorio.");
    EXPECT_EQ(texto_para_el_usuario(ErrorDeIntegridad("UNIQUE constraint failed: x.y", 19, 2067)),
              "UNIQUE constraint failed: x.y");
    EXPECT_EQ(texto_para_el_usuario(std::runtime_error("otra cosa")), "otra cosa");
    EXPECT_TRUE(originales.empty());
}

TEST_F(CausasDelAlmacen, ComprobarEscrituraPasaEnUnArchivoNormal)
{
    EXPECT_NO_THROW(db().comprobar_escritura());
    db().set_config("sigue", "si");
    EXPECT_EQ(db().config_texto("sigue"), "si");
}

// SQLite opens a file it may not write for reading only, without a word: the opening or the
// check says so.
TEST_F(CausasDelAlmacen, ComprobarEscrituraNiegaUnArchivoDeSoloLectura)
{
    const fs::path archivo = fs::path(ruta("solo_lectura.db"));
    {
        Database previa(archivo.string());
    }
    fs::permissions(fs::path(ruta_db()).parent_path(), fs::perms(0755));
    fs::permissions(archivo, fs::perms(0444));
    std::unique_ptr<Database> abierta;
    try {
        {
            pruebas::SinPrivilegios sin_privilegios;
            abierta = std::make_unique<Database>(archivo.string());
        }
        // The opening itself may already have tried to write; if not, the check must refuse.
        abierta->comprobar_escritura();
        FAIL() << "a read-only file passed the check";
    } catch (const ErrorDelAlmacen& e) {
        EXPECT_EQ(e.codigo() & 0xff, 8 /* SQLITE_READONLY */);
        EXPECT_EQ(texto_para_el_usuario(e),
                  "El archivo es de solo lectura y no se puede guardar nada en él.");
    }
    abierta.reset();
    fs::permissions(archivo, fs::perms(0644));
}

} // namespace
} // namespace velmora
