// The readers never open the program's own live database, under any name: opening it with
// anything but SQLite would drop the store's locks on it.
#include "oficina/importar_menu.h"
#include "oficina/lectores_tabla.h"

#include "datos/database.h"

#include "comun/datos_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The full sentence the user sees, compared letter by letter here for the readers and for the menu
// import.
constexpr char FRASE[] = "Ese archivo es la base de datos que el programa tiene abierta; elige otro.";

struct CasoLector
{
    const char* nombre;
    const char* archivo; // the live file under this name
    std::function<void(const std::string&)> leer;
};

std::string nombre_de_caso(const ::testing::TestParamInfo<CasoLector>& info) { return info.param.nombre; }

// DatosTest is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class LectorAnteLaBaseViva : public pruebas::DatosTest, public ::testing::WithParamInterface<CasoLector>
{
  protected:
    void SetUp() override
    {
        // Runs first because the lines below need the open store and its path.
        DatosTest::SetUp();
        db().set_config("algo", "escrito");
        // A hard link is a second name for the same file and has no target to resolve, so
        // comparing paths would miss it. The symbolic links do resolve, and their extensions lead
        // to the Excel and SQLite readers.
        fs::create_hard_link(ruta_db(), ruta("menu.csv"));
        fs::create_symlink(ruta_db(), ruta("menu.xlsx"));
        fs::create_symlink(ruta_db(), ruta("menu.sqlite"));
    }
};

TEST_P(LectorAnteLaBaseViva, LaRechazaSinAbrirla)
{
    const auto& caso = GetParam();
    try {
        caso.leer(ruta(caso.archivo));
        ADD_FAILURE() << "leyó la base viva";
    } catch (const lectores_tabla::NoSePuedeLeer& e) {
        EXPECT_STREQ(e.what(), FRASE);
    }
    // POSIX record locks belong to the process and vanish when it closes any descriptor of the
    // file, so even a brief read-only open would lose them. The list must therefore stay empty
    // after the refusal.
    EXPECT_TRUE(Database::archivos_sin_candado().empty());
}

namespace lt = lectores_tabla;

INSTANTIATE_TEST_SUITE_P(
    Lectores, LectorAnteLaBaseViva,
    ::testing::Values(
        CasoLector{"LeerLaBase", "restaurante.db", [](const std::string& r) { lt::leer(r); }},
        CasoLector{"LeerEnlaceDuroComoCsv", "menu.csv", [](const std::string& r) { lt::leer(r); }},
        CasoLector{"LeerEnlaceComoExcel", "menu.xlsx", [](const std::string& r) { lt::leer(r); }},
        CasoLector{"PartesDeLaBase", "restaurante.db", [](const std::string& r) { lt::partes_de(r); }},
        CasoLector{"HojasDeEnlaceComoExcel", "menu.xlsx",
                   [](const std::string& r) { lt::hojas_de_excel(r); }},
        CasoLector{"TablasDeEnlace", "menu.sqlite", [](const std::string& r) { lt::tablas_de_sqlite(r); }},
        CasoLector{"ElLogDeLaBase", "restaurante.db-wal", [](const std::string& r) { lt::leer(r); }}),
    nombre_de_caso);

class MenuAnteLaBaseViva : public pruebas::DatosTest
{
};

TEST_F(MenuAnteLaBaseViva, LaImportacionDiceLaFraseYElGuardadoNoLaPisa)
{
    db().set_config("algo", "escrito");
    fs::create_hard_link(ruta_db(), ruta("menu.csv"));
    // Unlike the readers, the import does not throw: the sentence arrives as its only problem,
    // with no rows.
    const auto l = importar_menu::leer(ruta("menu.csv"), {}, std::nullopt);
    ASSERT_EQ(l.problemas.size(), 1u);
    EXPECT_EQ(l.problemas.front(), FRASE);
    EXPECT_TRUE(l.filas.empty());

    // The link shares its contents with the database, so writing to menu.csv would overwrite the
    // store. The unchanged size and the value read back at the end show that nothing was written.
    const auto tam = fs::file_size(ruta_db());
    EXPECT_THROW(importar_menu::guardar_archivo_de_menu(ruta("menu.csv"), "nombre\n"), std::runtime_error);
    EXPECT_EQ(fs::file_size(ruta_db()), tam);
    EXPECT_TRUE(Database::archivos_sin_candado().empty());
    EXPECT_EQ(db().config_texto("algo"), "escrito");
}

} // namespace
} // namespace velmora
