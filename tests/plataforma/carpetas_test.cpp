/*
 * Checks which folders are chosen for the program's data and for its configuration, using a
 * temporary folder as the root of every expected path. The choice depends on environment
 * variables, which belong to the whole process, so each test changes them through a scoped object
 * that restores them on exit. Inner blocks end one setting before the next begins, while HOME
 * stays set around them.
 */
#include "plataforma/carpetas.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace velmora::plataforma {
namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one test and puts the old value back.
class Variable
{
  public:
    Variable(const char* nombre, const std::optional<std::string>& valor)
        : m_nombre(nombre)
    {
        if (const char* previo = std::getenv(nombre)) {
            // Copied into a string because the pointer from getenv may stop being valid once
            // setenv changes the variable.
            m_previo = previo;
        }
        if (valor) {
            ::setenv(nombre, valor->c_str(), 1);
        } else {
            ::unsetenv(nombre);
        }
    }
    ~Variable()
    {
        if (m_previo) {
            ::setenv(m_nombre, m_previo->c_str(), 1);
        } else {
            ::unsetenv(m_nombre);
        }
    }
    // A copy would restore the variable a second time, possibly over a later change.
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* m_nombre;
    // Empty optional means the variable did not exist, which is different from existing with an
    // empty value.
    std::optional<std::string> m_previo;
};

class Carpetas : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    fs::path raiz() const { return fs::path(m_dir.path().toStdString()); }

  private:
    QTemporaryDir m_dir;
};

TEST_F(Carpetas, LaDelEjecutableCuandoSePuedeEscribir)
{
    EXPECT_EQ(carpeta_del_programa_para(raiz()), raiz());
}

TEST_F(Carpetas, SinPoderEscribirVaALaCarpetaDeDatosDelUsuario)
{
    // A folder that does not exist cannot be written, even by root.
    const fs::path sin_acceso = raiz() / "no-existe";
    Variable home("HOME", (raiz() / "casa").string());
    {
        Variable xdg("XDG_DATA_HOME", (raiz() / "datos").string());
        EXPECT_EQ(carpeta_del_programa_para(sin_acceso), raiz() / "datos" / "velmora");
    }
    {
        Variable xdg("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(carpeta_del_programa_para(sin_acceso), raiz() / "casa" / ".local/share" / "velmora");
    }
    {
        // A relative XDG path is not to be trusted; the default under HOME stands.
        Variable xdg("XDG_DATA_HOME", std::string("relativa"));
        EXPECT_EQ(carpeta_del_programa_para(sin_acceso), raiz() / "casa" / ".local/share" / "velmora");
    }
}

TEST_F(Carpetas, LaDeConfiguracionSigueXdgOLaDeCasa)
{
    Variable home("HOME", (raiz() / "casa").string());
    {
        Variable xdg("XDG_CONFIG_HOME", (raiz() / "config").string());
        EXPECT_EQ(carpeta_de_configuracion(), raiz() / "config" / "velmora");
    }
    {
        // An empty value counts as unset, so the path falls back to .config under HOME.
        Variable xdg("XDG_CONFIG_HOME", std::string());
        EXPECT_EQ(carpeta_de_configuracion(), raiz() / "casa" / ".config" / "velmora");
    }
    EXPECT_FALSE(fs::exists(raiz() / "casa")) << "nothing is created here";
}

} // namespace
} // namespace velmora::plataforma
