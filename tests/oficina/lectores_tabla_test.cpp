// The table readers on files made here: every sentence, the caps, and what they never do.
#include "comun/nombre_de_caso.h"
#include "lectores_prueba.h"

#include "oficina/lectores_tabla.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace velmora::pruebas {
namespace {

namespace lt = lectores_tabla;
using Filas = std::vector<std::vector<std::string>>;

// Base of the reader tests: each test gets its own temporary folder, removed with the fixture,
// plus helpers that write a file there and return its path for lt::leer.
class Lectores : public ::testing::Test
{
  protected:
    std::string ruta(const std::string& nombre) const
    {
        return dir.filePath(QString::fromStdString(nombre)).toStdString();
    }
    std::string texto(const std::string& nombre, const std::string& bytes) const
    {
        const auto r = ruta(nombre);
        escribir(r, bytes);
        return r;
    }
    // Returns the sentence of the refusal, or an empty string if the file was read. A comparison
    // with a sentence therefore also fails when the reader accepts a file it should refuse.
    static std::string frase(const std::string& archivo, const std::string& parte = {})
    {
        try {
            lt::leer(archivo, parte);
        } catch (const lt::NoSePuedeLeer& e) {
            return e.what();
        }
        return "";
    }
    // Wraps the given row XML in a one-sheet workbook. With con_cadenas false the shared-strings
    // part is left out altogether, which is a different case from a part with no entries.
    std::string excel(const std::string& filas, const std::vector<std::string>& compartidas = {},
                      bool con_cadenas = true)
    {
        std::vector<std::pair<std::string, std::string>> m{{"xl/workbook.xml", libro()},
                                                           {"xl/_rels/workbook.xml.rels", relaciones()},
                                                           {"xl/worksheets/sheet1.xml", hoja(filas)}};
        if (con_cadenas) {
            m.emplace_back("xl/sharedStrings.xml", cadenas(compartidas));
        }
        // The name is the same on each call, so a new workbook replaces the one before; read it
        // before calling again.
        const auto r = ruta("menu.xlsx");
        escribir_zip(r, m);
        return r;
    }
    QTemporaryDir dir;
};

// ---- delimited text ----

struct CasoTexto
{
    // A C string ends at its first NUL, so input with NUL bytes cannot be a case here and is
    // tested apart with an explicit length.
    const char* bytes;
    std::vector<std::string> encabezados;
    Filas renglones;
};
class TextoDelimitado : public Lectores, public ::testing::WithParamInterface<CasoTexto>
{
};
TEST_P(TextoDelimitado, SeparadorCodificacionYComillas)
{
    const auto t = lt::leer(texto("menu.csv", GetParam().bytes));
    EXPECT_EQ(t.encabezados, GetParam().encabezados);
    EXPECT_EQ(t.renglones, GetParam().renglones);
}
// A semicolon wins over a comma that appears as often. Bytes that are not UTF-8 are read as
// Windows-1252: \xE9 becomes é, \x93 and \x94 become curly quotes, and \x81, which has no
// character there, stays as U+0081. A blank first line gives an empty header instead of being
// skipped, and a later one gives an empty row. Headers are trimmed but cells keep their spaces,
// and a quote in the middle of an unquoted cell is plain text.
INSTANTIATE_TEST_SUITE_P(
    Lectores, TextoDelimitado,
    ::testing::Values(
        CasoTexto{"Nombre;Precio,IVA\nTaco;25,5\n", {"Nombre", "Precio,IVA"}, {{"Taco", "25,5"}}},
        CasoTexto{"Nombre\nTaco\nAgua\n", {"Nombre"}, {{"Taco"}, {"Agua"}}},
        CasoTexto{"Nombre\tPrecio\nTaco\t25\n", {"Nombre", "Precio"}, {{"Taco", "25"}}},
        CasoTexto{"\xEF\xBB\xBFNombre,Precio\r\nCaf\xC3\xA9,30\r\n", {"Nombre", "Precio"}, {{"Café", "30"}}},
        CasoTexto{"Nombre,Precio\nCaf\xE9 \x93"
                  "de olla\x94,30\n",
                  {"Nombre", "Precio"},
                  {{"Café “de olla”", "30"}}},
        CasoTexto{"Nombre,Precio\nCaf\xE9\x81,30\n", {"Nombre", "Precio"}, {{"Caf\xC3\xA9\xC2\x81", "30"}}},
        CasoTexto{"\nNombre,Precio\nTaco,1\n", {}, {{"Nombre", "Precio"}, {"Taco", "1"}}},
        CasoTexto{" Nombre , Precio \n Taco ,\"1,5\"\n\n\"Agua \"\"fría\"\"\nde jamaica\",2\nsin\"comillas,3",
                  {"Nombre", "Precio"},
                  {{" Taco ", "1,5"}, {}, {"Agua \"fría\"\nde jamaica", "2"}, {"sin\"comillas", "3"}}}),
    pruebas::NombrePor<&CasoTexto::bytes>{});

TEST_F(Lectores, TextoVacioYComillasSinCerrar)
{
    // Blanks and line ends alone count as empty, though the file has bytes.
    EXPECT_EQ(frase(texto("vacio.csv", " \n\t \r\n")), "El archivo está vacío.");
    // The sentence names the line where the quotes open, 3, and not the last line, where the
    // reader runs out of text.
    EXPECT_EQ(frase(texto("abierta.csv", "Nombre,Precio\nTaco,1\n\"Agua,2\nMole,3\n")),
              "Unas comillas del renglón 3 nunca se cierran; corrige ese renglón y vuelve a intentarlo.");
    // The length 6 is given because the literal contains NULs and would otherwise stop after the
    // N. These are the bytes of «Nom» in UTF-16 without a mark at the start.
    EXPECT_EQ(
        frase(texto("utf16.csv", std::string("N\0o\0m\0", 6))),
        "Ese archivo no es texto simple: guárdalo como «CSV UTF-8 (delimitado por comas)» o como «Libro de "
        "Excel (*.xlsx)».");
}

// Rows past the cap are dropped without a refusal, unlike columns or cells. Of p0 to p20004 the
// first 20000 stay, so the last one is p19999.
TEST_F(Lectores, VeinteMilRenglonesComoMucho)
{
    std::string s = "Nombre\n";
    for (int i = 0; i < 20005; ++i) {
        s += "p" + std::to_string(i) + "\n";
    }
    const auto t = lt::leer(texto("largo.txt", s));
    // An ASSERT, because the next line calls back(), which needs at least one row.
    ASSERT_EQ(t.renglones.size(), 20000u);
    EXPECT_EQ(t.renglones.back()[0], "p19999");
}

// ---- choosing the reader ----

struct CasoExtension
{
    const char* nombre;
    const char* frase;
};
class Extensiones : public Lectores, public ::testing::WithParamInterface<CasoExtension>
{
};
// Each case has the same harmless text inside, so the sentence can only come from the extension.
TEST_P(Extensiones, ConsejoPorTipo)
{
    EXPECT_EQ(frase(texto(GetParam().nombre, "lo que sea")), GetParam().frase);
}
// The upper-case .MDB shows that case does not matter when the extension is matched. The last case
// stands for an unknown type, whose sentence lists what is accepted.
INSTANTIATE_TEST_SUITE_P(
    Lectores, Extensiones,
    ::testing::Values(
        CasoExtension{
            "menu.xls",
            "Ese es un Excel viejo (.xls). Ábrelo en Excel y guárdalo como «Libro de Excel (*.xlsx)» o "
            "como CSV."},
        CasoExtension{
            "menu.MDB",
            "Ese es un archivo de Access. Ábrelo, elige la tabla de productos y expórtala a Excel o "
            "CSV."},
        CasoExtension{
            "menu.accdb",
            "Ese es un archivo de Access. Ábrelo, elige la tabla de productos y expórtala a Excel o "
            "CSV."},
        CasoExtension{"menu.bak",
                      "Ese es un respaldo de SQL Server: hace falta un SQL Server para abrirlo. Pídele a tu "
                      "proveedor el menú en Excel o CSV."},
        CasoExtension{
            "menu.pdf",
            "No sé leer los archivos «.pdf». Se aceptan: .csv, .txt, .xlsx, .db, .sqlite, .sqlite3, "
            ".json."}),
    pruebas::NombrePor<&CasoExtension::nombre>{});

TEST_F(Lectores, SinArchivoOSinExtension)
{
    EXPECT_EQ(frase(ruta("no-existe.csv")), "No encuentro ese archivo.");
    // A folder exists but is not a file, and gets the same sentence as a missing path.
    EXPECT_EQ(frase(dir.path().toStdString()), "No encuentro ese archivo.");
    // Without an extension the file is read as delimited text; this case also covers the vertical
    // bar as separator.
    const auto t = lt::leer(texto("MENU", "Nombre|Precio\nTaco|3\n"));
    EXPECT_EQ(t.encabezados, (std::vector<std::string>{"Nombre", "Precio"}));
    // Delimited text has no parts to choose from, so the list is empty and no error is raised.
    EXPECT_TRUE(lt::partes_de(ruta("MENU")).empty());
}

TEST_F(Lectores, TextoODeJsonDeMasDe64MB)
{
    const std::string grande =
        "Ese archivo pesa más de 64 MB; guarda solo la tabla de productos en un archivo aparte.";
    for (const char* nombre : {"grande.csv", "grande.json"}) {
        const auto r = texto(nombre, "Nombre\n");
        // One byte over the cap is enough. The added bytes are zeros, so getting the sentence
        // about weight, for the CSV as well as the JSON, shows that size is judged before content.
        std::filesystem::resize_file(r, lt::TOPE_TEXTO_BYTES + 1); // sparse: costs nothing
        EXPECT_EQ(frase(r), grande) << nombre;
    }
}

// ---- caps ----

TEST_F(Lectores, TopesDeColumnasCeldasYCaracteres)
{
    const std::string grande =
        "Esa tabla es demasiado grande para leerla: más de 16384 columnas, de 4,000,000 celdas o una "
        "celda de más de 32767 caracteres.";
    // 16384 commas separate 16385 columns, one too many; taking one comma away leaves exactly
    // 16384, which is accepted even though the headers are all empty.
    std::string ancha(16384, ',');
    EXPECT_EQ(frase(texto("ancha.csv", ancha + "\n")), grande);
    ancha.pop_back();
    EXPECT_EQ(lt::leer(texto("justa.csv", ancha + "\n")).encabezados.size(), 16384u);

    // One character past the cell cap of 32767.
    EXPECT_EQ(frase(texto("celda.csv", "Nombre\n" + std::string(32768, 'x') + "\n")), grande);
    // Characters are counted, not bytes: 32767 accented letters fit.
    std::string acentos;
    for (int i = 0; i < 32767; ++i) {
        acentos += "\xC3\xA9";
    }
    EXPECT_EQ(lt::leer(texto("acentos.csv", "Nombre\n" + acentos + "\n")).renglones[0][0], acentos);

    // 2001 rows of 2000 cells: past 4,000,000 cells.
    std::string muchas;
    // 1999 commas make 2000 cells. The 2001 lines hold 4,002,000 cells with the header line
    // counted; the 2000 data rows alone would reach 4,000,000 and not pass it.
    std::string fila(1999, ',');
    fila += '\n';
    for (int i = 0; i < 2001; ++i) {
        muchas += fila;
    }
    EXPECT_EQ(frase(texto("celdas.csv", muchas)), grande);
}

// ---- workbooks ----

struct CasoHoja
{
    const char* filas;
    std::vector<std::string> encabezados;
    Filas renglones;
};
class Hojas : public Lectores, public ::testing::WithParamInterface<CasoHoja>
{
};
TEST_P(Hojas, Celdas)
{
    // The shared strings are Nombre 0, Precio 1 and Taco 2. Precio is stored with blanks around
    // it, so a case that uses it as a header also shows the trimming.
    const auto t = lt::leer(excel(GetParam().filas, {"Nombre", " Precio ", "Taco"}));
    EXPECT_EQ(t.encabezados, GetParam().encabezados);
    EXPECT_EQ(t.renglones, GetParam().renglones);
}
INSTANTIATE_TEST_SUITE_P(
    Lectores, Hojas,
    ::testing::Values(
        // A1 and D1 only: two empty texts between.
        CasoHoja{
            R"(<row><c r="A1" t="s"><v>0</v></c><c r="D1"><v>5</v></c></row>)", {"Nombre", "", "", "5"}, {}},
        // The first written row is the header, whichever it is; the header is trimmed.
        CasoHoja{R"(<row r="3"><c r="A3" t="s"><v>0</v></c><c r="B3" t="s"><v>1</v></c></row>)"
                 R"(<row r="4"><c r="a4" t="s"><v>2</v></c><c r="B4"><v>280</v></c></row>)",
                 {"Nombre", "Precio"},
                 {{"Taco", "280"}}},
        // Numbers, booleans, a shared string past the end, inline strings, text results.
        CasoHoja{
            R"(<row><c><v>x</v></c></row><row><c><v>280.0</v></c><c><v>12.5</v></c><c t="b"><v>1</v></c>)"
            R"(<c t="b"><v>0</v></c><c t="s"><v>9</v></c><c t="s"><v>x</v></c>)"
            R"(<c t="inlineStr"><is><r><t>Agua </t></r><r><t>fría</t></r></is></c><c t="str"><v>#N/A</v></c>)"
            R"(<c t="e"><v>#DIV/0!</v></c><c><v>45292</v></c><c/></row>)",
            {"x"},
            {{"280", "12.5", "1", "0", "", "", "Agua fría", "#N/A", "#DIV/0!", "45292", ""}}},
        // A cell behind what the row holds goes at the end; one without reference right after.
        CasoHoja{
            R"(<row><c r="C1"><v>1</v></c><c r="A1"><v>2</v></c><c><v>3</v></c><c r="BC1"><v>4</v></c></row>)",
            [] {
                // C1 fills index 2 after two empty cells. A1 lies behind, so its value goes to
                // index 3, and the cell without a reference to 4. BC is column 2*26 + 3 = 55,
                // index 54, so the row is padded to 54 cells before the last value.
                std::vector<std::string> e{"", "", "1", "2", "3"};
                e.resize(54, "");
                e.push_back("4");
                return e;
            }(),
            {}}),
    pruebas::NombrePor<&CasoHoja::filas>{});

TEST_F(Lectores, LibroSinCadenasCompartidasYSinV)
{
    // The first cell names shared string 0 in a book that has none, and the second has a formula
    // with no stored result. Both become empty texts and keep their columns, so 7 stays third.
    const auto t =
        lt::leer(excel(R"(<row><c t="s"><v>0</v></c><c><f>A1</f></c><c><v>7</v></c></row>)", {}, false));
    EXPECT_EQ(t.encabezados, (std::vector<std::string>{"", "", "7"}));
}

TEST_F(Lectores, HojasEnOrdenConSusPartes)
{
    // Sheets come in the order of workbook.xml, not of their rId numbers. A sheet without a name
    // is called «Hoja», and an element named sheet from another namespace is ignored. A target
    // that starts with a slash counts from the root of the archive, the others from xl.
    const auto r = ruta("libro.xlsx");
    escribir_zip(
        r, {{"xl/workbook.xml", libro(R"(<sheet name="Bebidas" r:id="rId2"/><sheet r:id="rId1"/>)"
                                      R"(<x:sheet xmlns:x="urn:otra" name="Falsa" r:id="rId1"/>)")},
            {"xl/_rels/workbook.xml.rels",
             relaciones(R"(<Relationship Id="rId2" Target="/xl/worksheets/b.xml"/>)")},
            {"xl/worksheets/sheet1.xml", hoja(R"(<row><c t="inlineStr"><is><t>Uno</t></is></c></row>)")},
            {"xl/worksheets/b.xml", hoja(R"(<row><c t="inlineStr"><is><t>Dos</t></is></c></row>)")}});
    EXPECT_EQ(lt::hojas_de_excel(r),
              (std::vector<std::pair<std::string, std::string>>{{"Bebidas", "xl/worksheets/b.xml"},
                                                                {"Hoja", "xl/worksheets/sheet1.xml"}}));
    const auto partes = lt::partes_de(r);
    ASSERT_EQ(partes.size(), 2u);
    EXPECT_EQ(partes[0].first, "Bebidas");
    // Sheets are listed without a row count, unlike SQLite tables.
    EXPECT_FALSE(partes[0].second.has_value());
    // With no part name the first listed sheet is read. A name that matches none falls back to it
    // too, which is why asking for «hoja» in lower case gives «Dos».
    EXPECT_EQ(lt::leer(r).encabezados[0], "Dos");
    EXPECT_EQ(lt::leer(r, "Hoja").encabezados[0], "Uno");
    EXPECT_EQ(lt::leer(r, "hoja").encabezados[0], "Dos"); // exact name only
}

TEST_F(Lectores, FrasesDelExcel)
{
    EXPECT_EQ(frase(texto("roto.xlsx", "no soy un zip")),
              "Ese Excel no se pudo abrir (el archivo no es un libro de Excel).");
    const auto r = ruta("sin.xlsx");
    // The next three archives each go one step further: no relationships part, then a workbook
    // with no sheets, then a sheet whose part is absent. Each has to stop at its own step with its
    // own sentence.
    escribir_zip(r, {{"xl/workbook.xml", libro()}});
    // rfind with position 0 tests only the beginning, so the reason in the brackets may change
    // without breaking the test.
    EXPECT_EQ(frase(r).rfind("Ese Excel no se pudo abrir (", 0), 0u);
    escribir_zip(r, {{"xl/workbook.xml", libro("")}, {"xl/_rels/workbook.xml.rels", relaciones()}});
    EXPECT_EQ(frase(r), "Ese Excel no tiene ninguna hoja.");
    escribir_zip(r, {{"xl/workbook.xml", libro()}, {"xl/_rels/workbook.xml.rels", relaciones()}});
    EXPECT_EQ(frase(r), "La hoja «Productos» no está dentro del archivo.");
    EXPECT_EQ(frase(excel("")), "Esa hoja está vacía.");
    // The cell is never closed, so the XML is not well formed.
    const std::string mala = frase(excel("<row><c><v>1</v></row>"));
    EXPECT_EQ(mala.rfind("Ese Excel no se pudo abrir (", 0), 0u) << mala;
    // The brackets must hold some reason and not be left empty.
    EXPECT_NE(mala, "Ese Excel no se pudo abrir ().");
    escribir_zip(r,
                 {{"xl/workbook.xml", "<workbook><sheets>"}, {"xl/_rels/workbook.xml.rels", relaciones()}});
    EXPECT_EQ(frase(r).rfind("Ese Excel no se pudo abrir (", 0), 0u);
    // A damaged shared-strings part is refused too.
    escribir_zip(r, {{"xl/workbook.xml", libro()},
                     {"xl/_rels/workbook.xml.rels", relaciones()},
                     {"xl/worksheets/sheet1.xml", hoja("<row/>")},
                     {"xl/sharedStrings.xml", "<sst><si>"}});
    EXPECT_EQ(frase(r).rfind("Ese Excel no se pudo abrir (", 0), 0u);
    // So is a sheet cut short.
    const std::string entera = hoja("<row><c><v>1</v></c></row><row><c><v>2</v></c></row>");
    // The 30 bytes cut are </row> with 6 and the two closing tags with 12 each. Both cells are
    // still complete, yet the sheet is refused instead of passing as a shorter table.
    escribir_zip(r, {{"xl/workbook.xml", libro()},
                     {"xl/_rels/workbook.xml.rels", relaciones()},
                     {"xl/worksheets/sheet1.xml", entera.substr(0, entera.size() - 30)}});
    EXPECT_EQ(frase(r).rfind("Ese Excel no se pudo abrir (", 0), 0u) << frase(r);
}

TEST_F(Lectores, ReferenciaMasAllaDeXFD)
{
    const std::string grande =
        "Esa tabla es demasiado grande para leerla: más de 16384 columnas, de 4,000,000 celdas o una "
        "celda de más de 32767 caracteres.";
    // Twelve letters Z name a column near 9.9e16, far beyond 32 bits: the reference has to be
    // refused without the number wrapping into a small valid column, and without padding a row up
    // to it.
    EXPECT_EQ(frase(excel(R"(<row><c r="ZZZZZZZZZZZZ1"><v>1</v></c></row>)")), grande);
    // XFE is column 16385, the first one past the cap; XFD below is 16384 and fits, with 16383
    // empty headers before its value.
    EXPECT_EQ(frase(excel(R"(<row><c r="XFE1"><v>1</v></c></row>)")), grande);
    EXPECT_EQ(lt::leer(excel(R"(<row><c r="XFD1"><v>1</v></c></row>)")).encabezados.size(), 16384u);
    EXPECT_EQ(
        frase(excel("<row><c t=\"inlineStr\"><is><t>" + std::string(32768, 'x') + "</t></is></c></row>")),
        grande);
}

TEST_F(Lectores, BombasDeCadenasCompartidas)
{
    const std::string parte_grande =
        "Ese Excel no se pudo abrir (una parte del archivo es demasiado grande).";
    const auto r = ruta("bomba.xlsx");
    // The parts shared by the cases here; the one cell of this sheet names shared string 0, so the
    // strings are needed to read it.
    const std::vector<std::pair<std::string, std::string>> base{
        {"xl/workbook.xml", libro()},
        {"xl/_rels/workbook.xml.rels", relaciones()},
        {"xl/worksheets/sheet1.xml", hoja(R"(<row><c t="s"><v>0</v></c></row>)")}};
    const std::string sst = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    // More entries than allowed, each tiny.
    escribir_zip_grande(r, base,
                        {{"xl/sharedStrings.xml", Repetido{sst, "<si/>", lt::TOPE_CADENAS + 1, "</sst>"}}});
    EXPECT_EQ(frase(r), parte_grande);
    // Few entries, but more than 64 MiB once inflated (counted while inflating).
    escribir_zip_grande(r, base,
                        {{"xl/sharedStrings.xml", Repetido{sst + "<si><t>a</t></si>", "          ",
                                                           lt::TOPE_XML_CADENAS / 10 + 1, "</sst>"}}});
    EXPECT_EQ(frase(r), parte_grande);
    // One long string named by every cell: the text held is capped, not only the cells.
    std::string filas;
    // 300 rows of 40 cells are 12,000 cells, far below the cell cap, and 30000 characters are
    // below the cap for one cell. Copied into each cell they would still take 360,000,000 bytes.
    for (int i = 0; i < 300; ++i) {
        filas += "<row>" + std::string(10, ' ');
        for (int j = 0; j < 40; ++j) {
            filas += R"(<c t="s"><v>0</v></c>)";
        }
        filas += "</row>";
    }
    escribir_zip(r, {base[0],
                     base[1],
                     {"xl/worksheets/sheet1.xml", hoja(filas)},
                     {"xl/sharedStrings.xml", cadenas({std::string(30000, 'x')})}});
    EXPECT_EQ(frase(r),
              "Esa tabla es demasiado grande para leerla: más de 16384 columnas, de 4,000,000 celdas o una "
              "celda de más de 32767 caracteres.");
}

// Returns the value of one line of the process status, in kB; campo must begin the line and
// include its colon. stol skips the blanks before the number and stops at the unit. Where the file
// or the field is absent the result is -1, and the caller skips its memory check.
long memoria_kb(const char* campo)
{
    std::ifstream f("/proc/self/status");
    std::string linea;
    while (std::getline(f, linea)) {
        if (linea.rfind(campo, 0) == 0) {
            return std::stol(linea.substr(std::string(campo).size()));
        }
    }
    return -1;
}

TEST_F(Lectores, HojaDeUnGigaLeidaSinTenerlaEnMemoria)
{
    // About 1 GB of rows deflated into about 1 MB: only the header and 20000 rows are read.
    const std::string renglon = R"(<row><c t="inlineStr"><is><t>Taco</t></is></c><c><v>25</v></c></row>)";
    // A row is 68 bytes, so 2^30 bytes hold about 15.8 million of them.
    const std::int64_t veces = (1ll << 30) / static_cast<std::int64_t>(renglon.size());
    const auto r = ruta("giga.xlsx");
    // The head is an empty sheet without its two closing tags, which come back as the tail, so the
    // part is well formed to its end. A reader that stops at its row cap never gets that far.
    escribir_zip_grande(
        r, {{"xl/workbook.xml", libro()}, {"xl/_rels/workbook.xml.rels", relaciones()}},
        {{"xl/worksheets/sheet1.xml",
          Repetido{hoja("").substr(0, hoja("").size() - std::string("</sheetData></worksheet>").size()),
                   renglon, veces, "</sheetData></worksheet>"}}});
    EXPECT_LT(std::filesystem::file_size(r), 4u * 1024 * 1024);
    {
        // The stream is a temporary, closed at the end of the statement, so the reset has been
        // written before the first measurement.
        std::ofstream("/proc/self/clear_refs") << "5"; // peak RSS back to the current one
    }
    const long antes = memoria_kb("VmRSS:");
    const auto t = lt::leer(r);
    // VmHWM is a peak: memory taken during the read and freed before it returned still shows.
    const long pico = memoria_kb("VmHWM:");
    EXPECT_EQ(t.encabezados, (std::vector<std::string>{"Taco", "25"}));
    // The header and 20000 rows are about 1.4 MB of XML, so the cap on inflated bytes is not met,
    // although the whole part is far larger. That cap has to count what is read, not the size the
    // archive declares.
    EXPECT_EQ(t.renglones.size(), 20000u);
    if (antes > 0 && pico > 0) {
        EXPECT_LE(pico - antes, 100 * 1024) << "peak RSS grew by " << (pico - antes) << " kB";
    }
}

TEST_F(Lectores, HojaQueInflaMasDe256MB)
{
    // Blank space between rows: the cap is reached before 20000 rows.
    const auto r = ruta("inflada.xlsx");
    const std::string cabeza =
        hoja("").substr(0, hoja("").size() - std::string("</sheetData></worksheet>").size());
    // A single row is followed by blanks that alone exceed the cap, 1000 bytes at a time. The row
    // cap cannot end this read early, as it does for the sheet of one gigabyte.
    escribir_zip_grande(
        r, {{"xl/workbook.xml", libro()}, {"xl/_rels/workbook.xml.rels", relaciones()}},
        {{"xl/worksheets/sheet1.xml", Repetido{cabeza + "<row><c><v>1</v></c></row>", std::string(1000, ' '),
                                               lt::TOPE_XML_HOJA / 1000 + 1, "</sheetData></worksheet>"}}});
    EXPECT_EQ(frase(r), "Ese Excel no se pudo abrir (una parte del archivo es demasiado grande).");
}

// ---- SQLite ----

// The bytes and times of everything in a folder, to prove a read left it as it was.
std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> foto(const QString& carpeta)
{
    std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> f;
    for (const auto& e : std::filesystem::directory_iterator(carpeta.toStdString())) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // Keyed by bare file name, so two snapshots can be compared entry by entry. The iterator
        // does not go into subfolders.
        f[e.path().filename().string()] = {ss.str(), std::filesystem::last_write_time(e.path())};
    }
    return f;
}

class LectoresSqlite : public Lectores
{
  protected:
    // Creates a database, runs all the statements and returns its path. The connection closes on
    // return, so the file is complete by the time a reader opens it.
    std::string base(const std::string& nombre, const std::string& sql)
    {
        const auto r = ruta(nombre);
        SQLite::Database db(r, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(sql);
        return r;
    }
};

TEST_F(LectoresSqlite, OrdenDeProductosYLectura)
{
    // The doubled quotes create a table whose name contains a quote, which has to be quoted again
    // in the queries of the reader. The blob holds the bytes of «Cafe» and a control character.
    const auto r = base("viejo.db", R"(
        CREATE TABLE clientes(nombre TEXT);
        CREATE TABLE productos_old(nombre TEXT);
        CREATE TABLE productos(nombre TEXT, precio REAL, activo INTEGER, foto BLOB, nota TEXT);
        INSERT INTO productos VALUES ('Taco', 280.0, 1, x'4361666508', NULL), ('Agua', 12.5, 0, NULL, 'fría');
        INSERT INTO clientes VALUES ('Ana'), ('Luis'), ('Eva');
        CREATE TABLE "raro""nombre"(x INTEGER); INSERT INTO "raro""nombre" VALUES (7);
        CREATE VIEW "menu del día" AS SELECT nombre FROM productos;)");
    const auto tablas = lt::tablas_de_sqlite(r);
    // The name weighs more than the number of rows: productos_old comes before clientes though it
    // is empty and clientes has 3. Views are listed and counted like tables.
    EXPECT_EQ(tablas, (std::vector<std::pair<std::string, std::int64_t>>{{"productos", 2},
                                                                         {"menu del día", 2},
                                                                         {"productos_old", 0},
                                                                         {"clientes", 3},
                                                                         {"raro\"nombre", 1}}));
    // An unknown name falls back to the first table in that order, as with sheets.
    const auto t = lt::leer(r, "no-esta");
    EXPECT_EQ(t.encabezados, (std::vector<std::string>{"nombre", "precio", "activo", "foto", "nota"}));
    // Whole REAL values lose their decimals, NULL becomes an empty text and the bytes of a blob
    // are passed on as they are.
    EXPECT_EQ(t.renglones, (Filas{{"Taco", "280", "1", "Cafe\x08", ""}, {"Agua", "12.5", "0", "", "fría"}}));
    EXPECT_EQ(lt::leer(r, "raro\"nombre").renglones, (Filas{{"7"}}));
    EXPECT_EQ(lt::partes_de(r).front(),
              (std::pair<std::string, std::optional<std::int64_t>>{"productos", 2}));
}

TEST_F(LectoresSqlite, FrasesDeLaBase)
{
    // Setting user_version makes SQLite write its header, so this is a real database without
    // tables and not an empty file.
    EXPECT_EQ(frase(base("vacia.sqlite", "PRAGMA user_version=3;")), "Esa base no tiene ninguna tabla.");
    EXPECT_EQ(frase(texto("texto.db", std::string(4096, 'x'))),
              "Esa base no se pudo leer (el archivo no es una base de datos).");
    const auto r =
        base("rota.sqlite3", "CREATE TABLE productos(a); CREATE VIEW v AS SELECT a FROM productos;");
    {
        // A second connection drops the table under the view. The view stays in the schema but can
        // no longer be queried, so the error comes when it is read.
        SQLite::Database db(r, SQLite::OPEN_READWRITE);
        db.exec("DROP TABLE productos;");
    }
    EXPECT_EQ(frase(r, "v").rfind("No se pudo leer la tabla «v» (", 0), 0u) << frase(r, "v");
}

TEST_F(LectoresSqlite, VistaRecursivaSinFin)
{
    // A view that never ends counts 0 once its time is up, and reading it is refused in time.
    const auto r = base("trampa.db", R"(
        CREATE TABLE productos(nombre TEXT); INSERT INTO productos VALUES ('Taco');
        CREATE VIEW sinfin AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT max(x) AS x FROM c;)");
    const auto inicio = std::chrono::steady_clock::now();
    // The view that runs out of time does not spoil the list: productos keeps its own count.
    EXPECT_EQ(lt::tablas_de_sqlite(r),
              (std::vector<std::pair<std::string, std::int64_t>>{{"productos", 1}, {"sinfin", 0}}));
    EXPECT_EQ(frase(r, "sinfin"), "No se pudo leer la tabla «sinfin» (tardó demasiado).");
    // Covers the listing and the read together, so both time limits have to fit in 10 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
}

TEST_F(LectoresSqlite, ArchivoWalYCarpetaIntactos)
{
    const auto r = base("wal.db", "PRAGMA journal_mode=WAL; CREATE TABLE productos(nombre TEXT);");
    // This connection must stay open during the whole test: when the last one closes, SQLite
    // copies the WAL into the database and deletes it, and there would be nothing left to prove.
    SQLite::Database escritor(r, SQLite::OPEN_READWRITE);
    // With automatic checkpoints off, the two rows stay in the WAL and do not reach the main file.
    escritor.exec("PRAGMA wal_autocheckpoint=0; INSERT INTO productos VALUES ('Taco'), ('Agua');");
    // The premise of the test: without a WAL file the checks below would pass for the wrong
    // reason.
    ASSERT_TRUE(std::filesystem::exists(r + "-wal"));
    const auto antes = foto(dir.path());
    EXPECT_EQ(lt::leer(r).renglones, (Filas{{"Taco"}, {"Agua"}})); // what only the WAL holds is read
    const auto despues = foto(dir.path());
    // The same number of files means that the read left no copy or journal behind; at() below then
    // throws if a name is gone.
    ASSERT_EQ(antes.size(), despues.size());
    for (const auto& [nombre, datos] : antes) {
        if (nombre.size() > 4 && nombre.compare(nombre.size() - 4, 4, "-shm") == 0) {
            continue; // shared memory of the live writer
        }
        EXPECT_EQ(despues.at(nombre), datos) << nombre;
    }
}

TEST_F(LectoresSqlite, RutaRaraYCarpetaIntacta)
{
    // In an SQLite URI the question mark starts the parameters, the hash sign starts a fragment
    // and %41 decodes to A. A path put into a URI without escaping would open another file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a?b#c%41 d")));
    const auto r = base("a?b#c%41 d/menú.db",
                        "CREATE TABLE productos(nombre TEXT); INSERT INTO productos VALUES ('Taco');");
    const QString carpeta = dir.filePath(QStringLiteral("a?b#c%41 d"));
    const auto antes = foto(carpeta);
    // Only the database is there before the read, so the comparison at the end would reveal a
    // journal left by the reader.
    ASSERT_EQ(antes.size(), 1u);
    EXPECT_EQ(lt::leer(r).renglones, (Filas{{"Taco"}}));
    EXPECT_EQ(lt::partes_de(r).size(), 1u);
    EXPECT_EQ(foto(carpeta), antes);
    // A sibling named like the part before "?" is never what is opened.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a"))));
}

// ---- JSON ----

struct CasoJson
{
    const char* texto;
    std::vector<std::string> encabezados;
    Filas renglones;
};
class Json : public Lectores, public ::testing::WithParamInterface<CasoJson>
{
};
TEST_P(Json, ListaDeObjetos)
{
    const auto t = lt::leer(texto("menu.json", GetParam().texto));
    EXPECT_EQ(t.encabezados, GetParam().encabezados);
    EXPECT_EQ(t.renglones, GetParam().renglones);
}
// Of the members of the object, the first that is a list of objects is the table: the empty list
// and the list of texts are passed over. Headers keep the order in which they first appear across
// objects, so b comes after z and a. A missing member and a null both give an empty text, and a
// nested list is written as compact JSON.
INSTANTIATE_TEST_SUITE_P(
    Lectores, Json,
    ::testing::Values(
        CasoJson{
            R"({"version": 2, "vacia": [], "textos": ["a"], "data": [{"z": 1, "a": 280.0}, {"b": true, "z": null}]})",
            {"z", "a", "b"},
            {{"1", "280", ""}, {"", "", "True"}}},
        CasoJson{"\xEF\xBB\xBF[{\"nombre\": \"Café\", \"precio\": 12.5, \"tags\": [1, \"x\"], \"v\": false}]",
                 {"nombre", "precio", "tags", "v"},
                 {{"Café", "12.5", R"([1,"x"])", "False"}}}),
    pruebas::NombrePor<&CasoJson::texto>{});

TEST_F(Lectores, FrasesDelJson)
{
    // One sentence serves four shapes: a list of texts, an object without a list, an empty list
    // and a lone number.
    const std::string sin_lista = "Ese JSON no trae una lista de productos.";
    EXPECT_EQ(frase(texto("a.json", R"(["Taco", "Agua"])")), sin_lista);
    EXPECT_EQ(frase(texto("b.json", R"({"data": {"a": 1}})")), sin_lista);
    EXPECT_EQ(frase(texto("c.json", "[]")), sin_lista);
    EXPECT_EQ(frase(texto("d.json", "42")), sin_lista);
    // 499 good objects and then a text: a single element that is no object refuses the list, even
    // as the 500th, so looking at the first few would not be enough.
    std::string quinientos = "[";
    for (int i = 0; i < 499; ++i) {
        quinientos += R"({"n": 1},)";
    }
    EXPECT_EQ(frase(texto("e.json", quinientos + "\"texto\"]")), sin_lista);
    EXPECT_EQ(frase(texto("f.json", "[{\"a\": 1},")).rfind("Ese JSON no se pudo leer (", 0), 0u);
    // The byte \xE9 is not valid UTF-8 here. The CSV reader would take it as Windows-1252, but
    // JSON is refused.
    EXPECT_EQ(frase(texto("g.json", "[{\"a\": \"\xE9\"}]")).rfind("Ese JSON no se pudo leer (", 0), 0u);
}

TEST_F(Lectores, JsonDeMasDe512Niveles)
{
    // The outer list and its object are two levels, so niveles - 2 brackets go inside: 510 for 512
    // levels. niveles must be at least 2, or the count turns negative before the cast.
    auto anidado = [](int niveles) {
        return "[{\"a\": " + std::string(static_cast<std::size_t>(niveles - 2), '[') + "1" +
               std::string(static_cast<std::size_t>(niveles - 2), ']') + "}]";
    };
    EXPECT_EQ(lt::leer(texto("512.json", anidado(512))).encabezados, (std::vector<std::string>{"a"}));
    EXPECT_EQ(frase(texto("513.json", anidado(513))),
              "Ese JSON no se pudo leer (tiene más de 512 niveles anidados).");
    // The brackets are never closed, yet the sentence is about depth: the limit acts on the way
    // down, before the end of the text is reached and before 100000 nested levels are built.
    EXPECT_EQ(frase(texto("hondo.json", std::string(100000, '['))),
              "Ese JSON no se pudo leer (tiene más de 512 niveles anidados).");
}

TEST_F(Lectores, JsonConDemasiadasCeldas)
{
    // 250 objects with 16384 distinct members in all: rows times headers past 4,000,000.
    std::string s = "[";
    // 250 objects of 65 members give 16250 names, below the 16384 columns allowed. The table would
    // need 250 * 16250 = 4,062,500 cells, nearly all of them empty, so the product has to be
    // judged and not the members present.
    for (int i = 0; i < 250; ++i) {
        s += "{";
        for (int j = 0; j < 65; ++j) {
            // i * 65 + j never repeats, so each member opens a new column.
            s += "\"k" + std::to_string(i * 65 + j) + "\":1" + (j < 64 ? "," : "");
        }
        s += i < 249 ? "}," : "}";
    }
    EXPECT_EQ(frase(texto("ancho.json", s + "]")),
              "Esa tabla es demasiado grande para leerla: más de 16384 columnas, de "
              "4,000,000 celdas o una celda de más de 32767 caracteres.");
}

// ---- the cell text rule ----

TEST(TextoDe, Reglas)
{
    EXPECT_EQ(lt::texto_de(280.0), "280");
    EXPECT_EQ(lt::texto_de(12.5), "12.5");
    // Enough digits are kept to read the same double back, so the rounding error of the sum stays
    // visible.
    EXPECT_EQ(lt::texto_de(0.1 + 0.2), "0.30000000000000004");
    // Negative zero loses its sign, so no cell reads «-0».
    EXPECT_EQ(lt::texto_de(-0.0), "0");
    // Written without an exponent; the value is also too large for a 64-bit integer, so a whole
    // number cannot simply be converted to one first.
    EXPECT_EQ(lt::texto_de(1e20), "100000000000000000000");
    EXPECT_EQ(lt::texto_de(nlohmann::ordered_json()), "");
    // JSON booleans become words, while a boolean cell of a workbook keeps its 1 or 0.
    EXPECT_EQ(lt::texto_de(nlohmann::ordered_json(true)), "True");
    EXPECT_EQ(lt::texto_de(nlohmann::ordered_json(false)), "False");
    EXPECT_EQ(lt::texto_de(nlohmann::ordered_json(-7)), "-7");
    EXPECT_EQ(lt::texto_de(nlohmann::ordered_json("hola")), "hola");
}

} // namespace
} // namespace velmora::pruebas
