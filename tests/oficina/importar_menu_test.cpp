// The menu import's rules on their own: headers, the money rule, row problems, and an export that
// reads back through the store as itself.
#include "comun/nombre_de_caso.h"
#include "lectores_prueba.h"

#include "comun/datos_test.h"
#include "datos/database.h"
#include "oficina/importar_menu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace velmora::pruebas {
namespace {

namespace im = importar_menu;
using Problemas = std::vector<std::string>;

struct CasoDinero
{
    const char* texto;
    // No value means that the text is not an amount, which is different from an amount of zero.
    std::optional<double> monto;
};
class Dinero : public ::testing::TestWithParam<CasoDinero>
{
};
TEST_P(Dinero, PorPosicionNuncaPorCaracter)
{
    EXPECT_EQ(im::leer_dinero(GetParam().texto), GetParam().monto) << GetParam().texto;
}
// The digits after the last separator decide, not which character it is. Two digits after the
// comma make "1234,50" 1234.5, while three make both "1,234" and "1.234" 1234. In "1.234.567,8"
// the single digit after the comma is the decimal part and the points only group. A minus counts
// only in front and only once, so "12-" and "--5" are not amounts.
INSTANTIATE_TEST_SUITE_P(ImportarMenu, Dinero,
                         ::testing::Values(CasoDinero{"$1,234.50", 1234.5}, CasoDinero{"1234,50", 1234.5},
                                           CasoDinero{"1 234.50", 1234.5}, CasoDinero{"280", 280.0},
                                           CasoDinero{"1,234", 1234.0}, CasoDinero{"1.234", 1234.0},
                                           CasoDinero{"-50", -50.0}, CasoDinero{"12-", std::nullopt},
                                           CasoDinero{"gratis", std::nullopt}, CasoDinero{"  ", std::nullopt},
                                           CasoDinero{"", std::nullopt}, CasoDinero{"--5", std::nullopt},
                                           CasoDinero{".5", 0.5}, CasoDinero{"$ 12.5 MXN", 12.5},
                                           CasoDinero{"1.234.567,8", 1234567.8}),
                         pruebas::NombrePor<&CasoDinero::texto>{});

TEST(ImportarMenu, EncabezadosSinAcentosNiMayusculas)
{
    // Runs of spaces and tabs shrink to one space and the ends are trimmed, so untidy headers
    // still match.
    EXPECT_EQ(im::normalizar("  Categoría \t  Nueva "), "categoria nueva");
    EXPECT_EQ(im::normalizar("TAMAÑO"), "tamano");
    // The map goes from field to column index, counted from zero.
    EXPECT_EQ(im::adivinar_mapa({"Producto", "Precio", "Categoría"}),
              (im::MapaDeColumnas{{"nombre", 0}, {"precio_venta", 1}, {"categoria", 2}}));
    // "Precio de venta" is not an accepted header; two price columns: the leftmost wins.
    EXPECT_EQ(im::adivinar_mapa({"Nombre", "Precio de venta"}), (im::MapaDeColumnas{{"nombre", 0}}));
    EXPECT_EQ(im::adivinar_mapa({"Precio", "Venta", "Nombre"}),
              (im::MapaDeColumnas{{"precio_venta", 0}, {"nombre", 2}}));
    // The only name-like column is the description.
    EXPECT_EQ(im::adivinar_mapa({"Descripción", "PVP"}),
              (im::MapaDeColumnas{{"nombre", 0}, {"precio_venta", 1}}));
    // Only the name and the sale price are required; cost and category may be absent without being
    // reported.
    EXPECT_EQ(im::lo_que_falta({}), (std::vector<std::string>{"nombre", "precio_venta"}));
    EXPECT_EQ(im::lo_que_falta({{"nombre", 0}}), (std::vector<std::string>{"precio_venta"}));
}

TEST(ImportarMenu, ProblemasDeRenglon)
{
    const im::MapaDeColumnas mapa{{"nombre", 0}, {"precio_venta", 1}, {"precio_costo", 2}, {"categoria", 3}};
    // Rows are numbered as in the spreadsheet, where the header is row 1, so these seven are rows
    // 2 to 8. The blank second one is dropped without a message but keeps its number, which is why
    // the row without a name is reported as row 4.
    const std::vector<std::vector<std::string>> filas{{" Taco ", "$25", "-3", "'=Comidas"},
                                                      {"", " "},
                                                      {" ", "10"},
                                                      {"Agua", "gratis"},
                                                      {"Mole", "-5"},
                                                      {"Pan", "12-"},
                                                      {"Café", "30"}};
    const auto [renglones, problemas] = im::filas_con_mapa(filas, mapa);
    ASSERT_EQ(renglones.size(), 2u);
    EXPECT_EQ(renglones[0].renglon, 2);
    EXPECT_EQ(renglones[0].nombre, "Taco");
    EXPECT_EQ(renglones[0].precio_costo, -3.0); // a negative cost is taken
    // The leading quote that protects a cell from being run as a formula is removed on reading.
    EXPECT_EQ(renglones[0].categoria, "=Comidas");
    EXPECT_EQ(renglones[1].renglon, 8);
    // This row is shorter than the map, so its missing cost reads as 0.
    EXPECT_EQ(renglones[1].precio_costo, 0.0);
    EXPECT_EQ(problemas,
              (Problemas{"Renglón 4: sin nombre, se omite.", "Renglón 5: «Agua» no trae precio, se omite.",
                         "Renglón 6: «Mole» trae precio negativo, se omite.",
                         "Renglón 7: «Pan» no trae precio, se omite."}));
    // When every row is blank there is one message for the whole file, so an empty import is never
    // silent.
    EXPECT_EQ(im::filas_con_mapa({{" "}, {}}, mapa).second,
              (Problemas{"El archivo no trae ningún renglón con datos."}));
}

class ImportarMenuArchivo : public DatosTest
{
  protected:
    std::string archivo(const std::string& nombre, const std::string& bytes)
    {
        const auto r = ruta(nombre);
        escribir(r, bytes);
        return r;
    }
};

TEST_F(ImportarMenuArchivo, ColumnasQueFaltanYFrasesDelLector)
{
    // "Platillo" is recognised as the name but "Importe" is not a known price header, so only the
    // price is missing. No rows are returned until it is settled, yet the headers are, so that the
    // user can choose among them.
    const auto r = archivo("menu.csv", "Platillo;Importe\nTaco;25\n");
    auto l = im::leer(r, "", std::nullopt);
    EXPECT_EQ(l.encabezados, (std::vector<std::string>{"Platillo", "Importe"}));
    EXPECT_TRUE(l.filas.empty());
    EXPECT_EQ(l.problemas, (Problemas{"Falta decir qué columna trae: Precio de venta.",
                                      "Elígela abajo, en «Qué columna es cada cosa»."}));
    // The same file with an explicit map: the header words no longer matter and the row comes
    // through.
    l = im::leer(r, "", im::MapaDeColumnas{{"nombre", 0}, {"precio_venta", 1}});
    ASSERT_EQ(l.filas.size(), 1u);
    EXPECT_EQ(l.filas[0].precio_venta, 25.0);
    EXPECT_EQ(im::leer(archivo("nada.csv", "A;B\n1;2\n"), "", std::nullopt).problemas.front(),
              "Falta decir qué columna trae: Nombre del platillo, Precio de venta.");
    const auto malo = im::leer(archivo("menu.xls", "x"), "", std::nullopt);
    // The file holds a single "x", so it is the .xls extension that brings this message.
    EXPECT_EQ(malo.problemas,
              (Problemas{"Ese es un Excel viejo (.xls). Ábrelo en Excel y guárdalo como «Libro de Excel "
                         "(*.xlsx)» o como CSV."}));
    EXPECT_TRUE(malo.encabezados.empty());
    EXPECT_TRUE(malo.mapa.empty());
}

std::string contenido(const std::string& ruta)
{
    // Binary mode keeps the byte order mark and line endings exactly as written, so the comparison
    // below is byte for byte.
    std::ifstream f(ruta, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST_F(ImportarMenuArchivo, PlantillaYExportacionSeLeenComoSonYSinFormulas)
{
    const auto r = ruta("plantilla.csv");
    im::guardar_archivo_de_menu(r, im::plantilla());
    // The file starts with the UTF-8 byte order mark, and a dish without a presentation leaves its
    // cell empty.
    EXPECT_EQ(contenido(r), "\xEF\xBB\xBFNombre;Categoria;Presentacion;Precio;Costo;Area;Descripcion\n"
                            "Arrachera;Cortes;;280;120;Cocina;300 g con guarnicion\n"
                            "Cerveza nacional;Cervezas;Clara;45;20;Bar;\n"
                            "Cerveza nacional;Cervezas;Oscura;45;20;Bar;\n"
                            "Agua de horchata;Bebidas;Vaso;35;8;Bar;\n"
                            "Agua de horchata;Bebidas;Jarra;90;20;Bar;\n");
    auto l = im::leer(r, "", std::nullopt);
    // Also shows that the byte order mark is dropped on reading; left in, it would stick to
    // "Nombre" and the name column would not be found.
    ASSERT_TRUE(l.problemas.empty()) << l.problemas.front();
    ASSERT_EQ(l.filas.size(), 5u);
    // Cells a spreadsheet would run as formulas go out quoted and read back as they were.
    l.filas[0].nombre = "=HYPERLINK(\"x\";\"y\")";
    // One cell with everything CSV has to protect: a leading minus, the separator, quotes and a
    // line break.
    l.filas[0].descripcion = "-con; \"salsa\"\nverde";
    l.filas[1].categoria = "@Cervezas";
    l.filas[1].precio_venta = 45.5;
    const auto resumen = db().importar_menu(l.filas);
    // The five rows hold three different names, two of them on two rows each: 3 dishes created
    // plus 2 presentations account for all five.
    EXPECT_EQ(resumen.creados, 3);
    EXPECT_EQ(resumen.presentaciones, 2);
    const Filas exportadas = db().menu_para_exportar();
    const std::string texto = im::exportar(exportadas);
    // The apostrophe stops the formula and the inner quotes are doubled, as CSV requires inside a
    // quoted cell.
    EXPECT_NE(texto.find("'=HYPERLINK(\"\"x\"\";\"\"y\"\")"), std::string::npos) << texto;
    EXPECT_NE(texto.find(";'@Cervezas;"), std::string::npos) << texto;
    const auto r2 = ruta("exportado.csv");
    im::guardar_archivo_de_menu(r2, texto);
    const auto otra = im::leer(r2, "", std::nullopt);
    ASSERT_EQ(otra.filas.size(), 5u);
    bool con_formula = false;
    // Looks the dish up by name, because the export need not keep the order of the template.
    for (const auto& f : otra.filas) {
        if (f.nombre == "=HYPERLINK(\"x\";\"y\")") {
            con_formula = true;
            EXPECT_EQ(f.descripcion, "-con; \"salsa\"\nverde");
        }
    }
    EXPECT_TRUE(con_formula);
    // Imported again, every row is already there.
    for (const auto& p : db().revisar_menu_para_importar(otra.filas)) {
        // If the added apostrophe stayed in a name after the round trip, that dish would no longer
        // match the stored one and would not be skipped.
        EXPECT_EQ(p.accion, ACCION_OMITIR) << p.nombre << " " << p.presentacion;
    }
}

TEST(ImportarMenu, DineroParaArchivo)
{
    EXPECT_EQ(im::_dinero_para_archivo(280.0), "280");
    // An amount with cents gets two decimals. leer_dinero depends on this, since a point followed
    // by three digits reads as a thousands mark, while 12.50 reads back as 12.5.
    EXPECT_EQ(im::_dinero_para_archivo(12.5), "12.50");
    EXPECT_EQ(im::_dinero_para_archivo(0.0), "0");
    EXPECT_EQ(im::leer_dinero(im::_dinero_para_archivo(12.5)), 12.5);
}

} // namespace
} // namespace velmora::pruebas
