// The table readers on files made here: every sentence, the caps, and what they never do.
#include "lectores_prueba.h"

#include "oficina/lectores_tabla.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora::pruebas {
namespace {

namespace lt = lectores_tabla;
using Filas = std::vector<std::vector<std::string>>;

class Lectores : public ::testing::Test
{
protected:
    std::string ruta(const std::string& nombre) const { return dir.filePath(QString::fromStdString(nombre)).toStdString(); }
    std::string texto(const std::string& nombre, const std::string& bytes) const
    {
        const auto r = ruta(nombre);
        escribir(r, bytes);
        return r;
    }
    static std::string frase(const std::string& archivo, const std::string& parte = {})
    {
        try {
            lt::leer(archivo, parte);
        } catch (const lt::NoSePuedeLeer& e) {
            return e.what();
        }
        return "";
    }
    std::string excel(const std::string& filas, const std::vector<std::string>& compartidas = {},
                      bool con_cadenas = true)
    {
        std::vector<std::pair<std::string, std::string>> m{{"xl/workbook.xml", libro()},
                                                           {"xl/_rels/workbook.xml.rels", relaciones()},
                                                           {"xl/worksheets/sheet1.xml", hoja(filas)}};
        if (con_cadenas) {
            m.emplace_back("xl/sharedStrings.xml", cadenas(compartidas));
        }
        const auto r = ruta("menu.xlsx");
        escribir_zip(r, m);
        return r;
    }
    QTemporaryDir dir;
};

// ---- delimited text ----

struct CasoTexto
{
    const char* bytes;
    std::vector<std::string> encabezados;
    Filas renglones;
};
class TextoDelimitado : public Lectores, public ::testing::WithParamInterface<CasoTexto>
{};
TEST_P(TextoDelimitado, SeparadorCodificacionYComillas)
{
    const auto t = lt::leer(texto("menu.csv", GetParam().bytes));
    EXPECT_EQ(t.encabezados, GetParam().encabezados);
    EXPECT_EQ(t.renglones, GetParam().renglones);
}
INSTANTIATE_TEST_SUITE_P(
    Lectores, TextoDelimitado,
    ::testing::Values(
        CasoTexto{"Nombre;Precio,IVA\nTaco;25,5\n", {"Nombre", "Precio,IVA"}, {{"Taco", "25,5"}}},
        CasoTexto{"Nombre\nTaco\nAgua\n", {"Nombre"}, {{"Taco"}, {"Agua"}}},
        CasoTexto{"Nombre\tPrecio\nTaco\t25\n", {"Nombre", "Precio"}, {{"Taco", "25"}}},
        CasoTexto{"\xEF\xBB\xBFNombre,Precio\r\nCaf\xC3\xA9,30\r\n", {"Nombre", "Precio"}, {{"Café", "30"}}},
        CasoTexto{"Nombre,Precio\nCaf\xE9 \x93" "de olla\x94,30\n", {"Nombre", "Precio"}, {{"Café “de olla”", "30"}}},
        CasoTexto{"Nombre,Precio\nCaf\xE9\x81,30\n", {"Nombre", "Precio"}, {{"Caf\xC3\xA9\xC2\x81", "30"}}},
        CasoTexto{"\nNombre,Precio\nTaco,1\n", {}, {{"Nombre", "Precio"}, {"Taco", "1"}}},
        CasoTexto{" Nombre , Precio \n Taco ,\"1,5\"\n\n\"Agua \"\"fría\"\"\nde jamaica\",2\nsin\"comillas,3",
                  {"Nombre", "Precio"},
                  {{" Taco ", "1,5"}, {}, {"Agua \"fría\"\nde jamaica", "2"}, {"sin\"comillas", "3"}}}));

TEST_F(Lectores, TextoVacioYComillasSinCerrar)
{
    EXPECT_EQ(frase(texto("vacio.csv", " \n\t \r\n")), "El archivo está vacío.");
    EXPECT_EQ(frase(texto("abierta.csv", "Nombre,Precio\nTaco,1\n\"Agua,2\nMole,3\n")),
              "Unas comillas del renglón 3 nunca se cierran; corrige ese renglón y vuelve a intentarlo.");
    EXPECT_EQ(frase(texto("utf16.csv", std::string("N\0o\0m\0", 6))),
              "Ese archivo no es texto simple: guárdalo como «CSV UTF-8 (delimitado por comas)» o como «Libro de "
              "Excel (*.xlsx)».");
}

TEST_F(Lectores, VeinteMilRenglonesComoMucho)
{
    std::string s = "Nombre\n";
    for (int i = 0; i < 20005; ++i) {
        s += "p" + std::to_string(i) + "\n";
    }
    const auto t = lt::leer(texto("largo.txt", s));
    ASSERT_EQ(t.renglones.size(), 20000u);
    EXPECT_EQ(t.renglones.back()[0], "p19999");
}

} // namespace
} // namespace velmora::pruebas
