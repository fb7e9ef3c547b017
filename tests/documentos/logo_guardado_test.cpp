// The kept logo: read again whenever its file or the size asked for changes, never otherwise.
#include "documentos/logo_guardado.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

int g_lecturas = 0;

// Stands for a drawer's decoding: the asked size as the image's width.
QImage leer_contando(const std::filesystem::path&, int medida)
{
    ++g_lecturas;
    QImage logo(medida, 1, QImage::Format_ARGB32);
    logo.fill(Qt::blue);
    return logo;
}

void escribir(const std::filesystem::path& ruta, const std::string& bytes)
{
    std::ofstream(ruta, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(LogoGuardado, LeeDeNuevoSoloCuandoCambiaElArchivoOLaMedida)
{
    QTemporaryDir dir;
    const std::filesystem::path ruta = dir.filePath("logo.png").toStdString();
    escribir(ruta, "uno");
    LogoGuardado guardado;
    g_lecturas = 0;

    EXPECT_EQ(guardado.obtener(ruta, 40, leer_contando).width(), 40);
    EXPECT_EQ(guardado.obtener(ruta, 40, leer_contando).width(), 40);
    EXPECT_EQ(g_lecturas, 1);

    EXPECT_EQ(guardado.obtener(ruta, 60, leer_contando).width(), 60);
    EXPECT_EQ(g_lecturas, 2);

    // Same size, a later modification time: another logo put in its place.
    escribir(ruta, "dos");
    std::filesystem::last_write_time(ruta, std::filesystem::last_write_time(ruta) + std::chrono::seconds(5));
    guardado.obtener(ruta, 60, leer_contando);
    EXPECT_EQ(g_lecturas, 3);

    // Other bytes, same time.
    const auto hora = std::filesystem::last_write_time(ruta);
    escribir(ruta, "tres más");
    std::filesystem::last_write_time(ruta, hora);
    guardado.obtener(ruta, 60, leer_contando);
    EXPECT_EQ(g_lecturas, 4);

    // A logo removed gives nothing, without reading.
    std::filesystem::remove(ruta);
    EXPECT_TRUE(guardado.obtener(ruta, 60, leer_contando).isNull());
    EXPECT_TRUE(guardado.obtener(dir.path().toStdString(), 60, leer_contando).isNull()); // a folder
    EXPECT_EQ(g_lecturas, 4);
}

} // namespace
} // namespace velmora
