// The live file as the store guards it: which paths are it, and whether its locks are still held.
#include "datos/database.h"

#include "comun/datos_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmora {
namespace {

namespace fs = std::filesystem;

struct CasoRuta
{
    const char* nombre;
    bool en_uso;
};

// Google Test accepts only letters, digits and underscores in a parameter's name, so other
// characters become an underscore: "restaurante.db-wal" gives restaurante_db_wal. Two cases that
// differ only in punctuation would get the same name and be rejected.
std::string nombre_de_caso(const ::testing::TestParamInfo<CasoRuta>& info)
{
    std::string n;
    for (char c : std::string(info.param.nombre)) {
        n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return n;
}

class RutaDeLaBase : public pruebas::DatosTest, public ::testing::WithParamInterface<CasoRuta>
{
  protected:
    void SetUp() override
    {
        // The base set-up and the write come before the links, because a hard link can only be
        // made to a file that is already on disk.
        DatosTest::SetUp();
        const fs::path base = ruta_db();
        db().set_config("algo", "escrito"); // the -wal and -shm exist from here on
        fs::create_hard_link(base, ruta("duro.csv"));
        fs::create_symlink(base, ruta("blando.xlsx"));
        fs::create_symlink(ruta_db() + "-shm", ruta("memoria.json"));
        // Made by hand: a store that keeps a -wal does not leave a -journal beside it.
        std::ofstream(ruta_db() + "-journal") << "";
        std::ofstream(ruta("otro.db")) << "otro";
    }
};

TEST_P(RutaDeLaBase, LaBaseYSusArchivosLateralesPorCualquierNombre)
{
    const auto& [nombre, en_uso] = GetParam();
    EXPECT_EQ(Database::es_archivo_en_uso(ruta(nombre)), en_uso) << nombre;
}

// The links carry unrelated extensions and "otro.db" has a fitting one, so an answer taken from
// the name or the folder would fail here.
INSTANTIATE_TEST_SUITE_P(Rutas, RutaDeLaBase,
                         ::testing::Values(CasoRuta{"restaurante.db", true},
                                           CasoRuta{"restaurante.db-wal", true},
                                           CasoRuta{"restaurante.db-shm", true},
                                           CasoRuta{"restaurante.db-journal", true},
                                           CasoRuta{"duro.csv", true}, CasoRuta{"blando.xlsx", true},
                                           CasoRuta{"memoria.json", true}, CasoRuta{"otro.db", false},
                                           CasoRuta{"no_existe.db", false}),
                         nombre_de_caso);

class ArchivoVivo : public pruebas::DatosTest
{
};

TEST_F(ArchivoVivo, CerradaYaNoEstaEnUso)
{
    // The same path was in use a moment before; the answer follows the open connection.
    db().close();
    EXPECT_FALSE(Database::es_archivo_en_uso(ruta_db()));
}

#ifndef _WIN32
// Opening and closing the file with a plain descriptor, as any reader would, drops the locks.
TEST_F(ArchivoVivo, SabeCuandoElProcesoPerdioSusCandados)
{
    db().set_config("algo", "escrito");
    // Baseline: the locks are still held before the descriptor below is closed. POSIX ties record
    // locks to the process and the file, so closing any descriptor of it releases them all.
    EXPECT_TRUE(Database::archivos_sin_candado().empty());
    ::close(::open(ruta_db().c_str(), O_RDONLY | O_CLOEXEC));
    const auto perdidos = Database::archivos_sin_candado();
    ASSERT_EQ(perdidos.size(), 1u);
    EXPECT_TRUE(fs::equivalent(perdidos.front(), ruta_db()));
}

// With a -wal, SQLite keeps the reader and writer locks on the -shm, so losing those must be
// reported even though the main file was not touched.
TEST_F(ArchivoVivo, TambienElCandadoDeLaMemoriaCompartida)
{
    db().set_config("algo", "escrito");
    ::close(::open((ruta_db() + "-shm").c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(Database::archivos_sin_candado().size(), 1u);
}
#endif

} // namespace
} // namespace velmora
