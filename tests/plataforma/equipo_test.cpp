// The machine probe on this system: no Windows build, the memory from the kernel, the free space
// of a folder's disk, and nothing for a folder that does not exist.
#include "plataforma/equipo.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::plataforma {
namespace {

TEST(Equipo, DatosDeEsteSistema)
{
#ifndef _WIN32
    EXPECT_EQ(build_de_windows(), std::nullopt);
#else
    ASSERT_TRUE(build_de_windows().has_value());
    EXPECT_GE(*build_de_windows(), 10240u);
#endif
    const auto memoria = memoria_fisica_total();
    ASSERT_TRUE(memoria.has_value());
    EXPECT_GT(*memoria, 256ull * 1024 * 1024);
}

TEST(Equipo, EspacioLibreDeLaCarpetaONada)
{
    QTemporaryDir dir;
    const auto libre = espacio_libre(dir.path().toStdString());
    ASSERT_TRUE(libre.has_value());
    EXPECT_GT(*libre, 0u);
    EXPECT_EQ(espacio_libre(dir.filePath("no/existe").toStdString()), std::nullopt);
}

} // namespace
} // namespace velmora::plataforma
