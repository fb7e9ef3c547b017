/*
 * Checks on real files in a temporary folder how file identity and held locks are detected. An
 * identity is optional and follows links, and two paths are compared through mismo_archivo.
 * Outside Windows, a second test takes a lock with fcntl and looks up identities in the list
 * returned by archivos_con_candado.
 */
#include "plataforma/candados.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmora::plataforma {
namespace {

namespace fs = std::filesystem;

class Candados : public ::testing::Test
{
  protected:
    fs::path ruta(const char* nombre) const { return fs::path(m_dir.path().toStdString()) / nombre; }
    fs::path archivo(const char* nombre) const
    {
        // The temporary stream closes at the end of this statement. Calling this on a file already
        // locked by the process would drop that lock, so files are created before locking.
        std::ofstream(ruta(nombre)) << "contenido";
        return ruta(nombre);
    }
    QTemporaryDir m_dir;
};

TEST_F(Candados, UnArchivoEsElMismoPorCualquierNombreOEnlace)
{
    const auto base = archivo("restaurante.db");
    fs::create_hard_link(base, ruta("duro.csv"));
    fs::create_symlink(base, ruta("blando.xlsx"));
    const auto otro = archivo("otro.db");

    EXPECT_TRUE(mismo_archivo(ruta("duro.csv"), base));
    EXPECT_TRUE(mismo_archivo(ruta("blando.xlsx"), base));
    EXPECT_FALSE(mismo_archivo(otro, base));
    // A path with no file behind it has no identity, so it does not even match itself.
    EXPECT_FALSE(mismo_archivo(ruta("no_existe.db"), ruta("no_existe.db")));
    EXPECT_FALSE(identidad_de(ruta("no_existe.db")).has_value());
}

#ifndef _WIN32
TEST_F(Candados, LaListaDelSistemaDiceQueArchivosTienenCandadoYCerrarOtroDescriptorLoQuita)
{
    const auto bloqueado = archivo("bloqueado.db");
    const auto libre = archivo("libre.db");
    const int fd = ::open(bloqueado.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock candado
    {
    };
    candado.l_type = F_RDLCK;
    candado.l_whence = SEEK_SET;
    candado.l_start = 1073741826;
    candado.l_len = 510;
    // F_SETLK returns at once instead of waiting, so a conflict would fail the test rather than
    // hang it.
    ASSERT_EQ(::fcntl(fd, F_SETLK, &candado), 0);

    auto lista = archivos_con_candado();
    ASSERT_TRUE(lista.has_value());
    EXPECT_TRUE(tiene_candado(*lista, *identidad_de(bloqueado)));
    EXPECT_FALSE(tiene_candado(*lista, *identidad_de(libre)));

    // Any other descriptor of the same file, closed, takes the process's lock with it.
    std::ifstream(ruta("bloqueado.db")).close();
    // The list is a snapshot and has to be read again. The descriptor fd is still open here, yet
    // its lock is gone.
    lista = archivos_con_candado();
    ASSERT_TRUE(lista.has_value());
    EXPECT_FALSE(tiene_candado(*lista, *identidad_de(bloqueado)));
    ::close(fd);
}
#endif

} // namespace
} // namespace velmora::plataforma
