// Category list and matching, own categories, colours and the category-to-station memory.
#include "comun/datos_test.h"
#include "comun/nombre_de_caso.h"

#include "datos/catalogo_comun.h"
#include "datos/database.h"

namespace velmora::pruebas {
namespace {

namespace cc = catalogo_comun;
using Lista = std::vector<std::string>;

class Categorias : public DatosTest
{
  protected:
    void producto(const std::string& nombre, const std::optional<std::string>& categoria)
    {
        db().agregar_producto({.nombre = nombre, .categoria = categoria});
    }
    // Returns the phrase of the refusal, or an empty text when f goes through, so comparing with a
    // phrase also fails if nothing was refused. Other exceptions escape and fail the test.
    template <class F> std::string frase(F&& f)
    {
        try {
            f();
        } catch (const ErrorDeRegla& e) {
            return e.what();
        }
        return "";
    }
};

// A null category and a blank one do not count as used, so the factory list is still offered. The
// first real category replaces that whole list instead of being added to it.
TEST_F(Categorias, SinNadaPropioSeOfrecenLasDeFabrica)
{
    producto("Agua", std::nullopt);
    producto("Pan", std::string("  "));
    EXPECT_EQ(cc::categorias_disponibles(db()), (Lista{"Cervezas", "Refrescos", "Agua"}));
    producto("Taco", std::string("Tacos"));
    EXPECT_EQ(cc::categorias_disponibles(db()), (Lista{"Tacos"}));
}

// "Postres" is both an own category and a product's, and appears once, among the own ones.
// "Arroces" is missing because its only product is switched off below.
TEST_F(Categorias, PropiasPrimeroLuegoLasDeProductosActivos)
{
    db().agregar_categoria_propia("Postres");
    producto("Flan", std::string("Postres"));
    producto("Agua", std::string("bebidas"));
    producto("Zumo", std::string("Zumos"));
    producto("Arroz", std::string("Arroces"));
    db().conn().exec("UPDATE productos SET activo = 0 WHERE nombre = 'Arroz'");
    EXPECT_EQ(cc::categorias_disponibles(db()), (Lista{"Postres", "bebidas", "Zumos"}));
}

struct CasoEquivalente
{
    const char* escrito;
    const char* esperado; // nullptr = nothing
};
class Equivalente : public ::testing::TestWithParam<CasoEquivalente>
{
};
// The result is the spelling found in the list, not the typed one: "CAFÉS" gives "Cafes". The
// whole text has to match, so "Cafe" finds nothing.
TEST_P(Equivalente, SinAcentosNiMayusculas)
{
    const Lista disponibles{"Gelatinas", "Cafes", "Ñoquis"};
    const auto r = cc::categoria_equivalente(GetParam().escrito, disponibles);
    if (GetParam().esperado) {
        EXPECT_EQ(r, std::optional<std::string>(GetParam().esperado));
    } else {
        EXPECT_FALSE(r);
    }
}
INSTANTIATE_TEST_SUITE_P(Textos, Equivalente,
                         ::testing::Values(CasoEquivalente{"gelatinas", "Gelatinas"},
                                           CasoEquivalente{"  cafés ", "Cafes"},
                                           CasoEquivalente{"CAFÉS", "Cafes"},
                                           CasoEquivalente{"noquis", "Ñoquis"},
                                           CasoEquivalente{"   ", nullptr}, CasoEquivalente{"Cafe", nullptr}),
                         pruebas::NombrePor<&CasoEquivalente::escrito>{});

TEST_F(Categorias, AgregarPropia)
{
    EXPECT_EQ(frase([&] { db().agregar_categoria_propia("  "); }), "Escribe el nombre de la categoría.");
    // The limit counts characters, not bytes, and is applied after trimming: these 31 bytes pass
    // even with spaces around them, and one more letter is refused.
    const std::string treinta = "Categoría de treinta letras ab"; // 30 code points, 31 bytes
    EXPECT_EQ(db().agregar_categoria_propia(" " + treinta + " "), treinta);
    EXPECT_EQ(frase([&] { db().agregar_categoria_propia(treinta + "c"); }),
              "El nombre de la categoría es demasiado largo (máximo 30 caracteres).");
    db().agregar_categoria_propia("cafe");
    EXPECT_EQ(frase([&] { db().agregar_categoria_propia("Café"); }), "La categoría «cafe» ya existe.");
    // The second argument adds names that count as taken although they are not stored. The message
    // quotes the existing spelling, "Cervezas", and not the typed one.
    EXPECT_EQ(frase([&] {
                  db().agregar_categoria_propia(
                      "cervezas", {cc::OPCIONES_CATEGORIA.begin(), cc::OPCIONES_CATEGORIA.end()});
              }),
              "La categoría «Cervezas» ya existe.");
    EXPECT_EQ(db().listar_categorias_propias(), (Lista{treinta, "cafe"}));
    // Stored unescaped, accents as they are.
    EXPECT_EQ(valor("SELECT valor FROM config WHERE clave = 'categorias_producto_propias'"),
              "[\"" + treinta + "\",\"cafe\"]");
}

// Text that is not JSON reads as an empty list. In a readable list the entries are judged one by
// one: the number, the blank and the null are dropped and "Sopas" stays.
TEST_F(Categorias, PropiasDanadasNoCuentan)
{
    db().set_config("categorias_producto_propias", "{no es json");
    EXPECT_TRUE(db().listar_categorias_propias().empty());
    db().set_config("categorias_producto_propias", "[\"Sopas\", 3, \"  \", null]");
    EXPECT_EQ(db().listar_categorias_propias(), (Lista{"Sopas"}));
}

// ---- colours ----

struct CasoColor
{
    const char* entrada;
    const char* salida; // nullptr = refused
};
class Aclarar : public ::testing::TestWithParam<CasoColor>
{
};
TEST_P(Aclarar, HastaLuzMinima)
{
    const auto& caso = GetParam();
    if (caso.salida) {
        EXPECT_EQ(cc::aclarar(caso.entrada), caso.salida);
    } else {
        // ADD_FAILURE marks the test when the call returns normally; without it a colour wrongly
        // accepted would pass unnoticed.
        try {
            cc::aclarar(caso.entrada);
            ADD_FAILURE();
        } catch (const ErrorDeRegla& e) {
            EXPECT_EQ(std::string(e.what()), "«" + std::string(caso.entrada) + "» no es un color.");
        }
    }
}
// Dark colours rise to one same lightness, midway between the highest and lowest channel: black
// gives d1, which is 209, and red gives ff and a3, (255 + 163) / 2 = 209. A colour already lighter
// only changes its writing: lower case, six digits, no spaces.
INSTANTIATE_TEST_SUITE_P(Colores, Aclarar,
                         ::testing::Values(CasoColor{"#000000", "#d1d1d1"}, CasoColor{"#F00", "#ffa3a3"},
                                           CasoColor{"#c62828", "#f0b3b3"}, CasoColor{"#FADADD", "#fadadd"},
                                           CasoColor{" #fff ", "#ffffff"}, CasoColor{"rojo", nullptr},
                                           CasoColor{"#12345", nullptr}, CasoColor{"#ggg", nullptr}),
                         pruebas::NombrePor<&CasoColor::entrada>{});

// The comparison is by text, so a palette entry must be light enough and also written in lower
// case with six digits.
TEST(ColoresDeCategoria, LosDoceSonClaros)
{
    for (const auto& c : cc::COLORES_DE_CATEGORIA) {
        EXPECT_EQ(cc::aclarar(c.hex), c.hex) << c.nombre;
    }
}

// Reading repairs what it can: the dark "#000" comes back lightened, while the word and the number
// are dropped without an error.
TEST_F(Categorias, ColoresDanadosSeDescartan)
{
    db().set_config("colores_de_categorias", R"({"Tacos": "#000", "Postres": "rojo", "Sopas": 5})");
    EXPECT_EQ(cc::colores_de_categorias(db()), (std::map<std::string, std::string>{{"Tacos", "#d1d1d1"}}));
    cc::guardar_color_de_categoria(db(), "Bebidas", "#d6eaf8");
    // Saving writes the repaired map back, so the bad entries are gone from the store too. "Tacos"
    // stays ahead of "Bebidas": the stored order is that of entry, not the alphabet.
    EXPECT_EQ(valor("SELECT valor FROM config WHERE clave = 'colores_de_categorias'"),
              R"({"Tacos":"#d1d1d1","Bebidas":"#d6eaf8"})");
    EXPECT_EQ(frase([&] { cc::guardar_color_de_categoria(db(), "Bebidas", "azul"); }),
              "«azul» no es un color.");
    cc::guardar_color_de_categoria(db(), "Tacos", "");
    EXPECT_EQ(cc::colores_de_categorias(db()), (std::map<std::string, std::string>{{"Bebidas", "#d6eaf8"}}));
    // Valid JSON that is not an object counts as no colours.
    db().set_config("colores_de_categorias", "[1, 2]");
    EXPECT_TRUE(cc::colores_de_categorias(db()).empty());
}

// ---- the station of a category ----

TEST_F(Categorias, AreaRecordadaSinAcentos)
{
    // The station is saved under a trimmed name without accents and found again with one. Passing
    // no station forgets the category, and a blank category is not stored, which is why the map
    // ends as "{}".
    const auto bar = std::stoll(valor("SELECT id FROM areas WHERE nombre = 'Bar'"));
    db().recordar_area_de_categoria(" Cocteles ", bar);
    EXPECT_EQ(db().area_de_categoria("cócteles"), bar);
    EXPECT_FALSE(db().area_de_categoria("Postres"));
    db().recordar_area_de_categoria("Cocteles", std::nullopt);
    EXPECT_FALSE(db().area_de_categoria("Cocteles"));
    db().recordar_area_de_categoria("   ", bar);
    EXPECT_EQ(valor("SELECT valor FROM config WHERE clave = 'area_por_categoria'"), "{}");
}

// Both keys are the same category once accents and case are ignored. The first points to station
// 99, which does not exist, and the answer is none: the search does not go on to the second key,
// which names Cocina.
TEST_F(Categorias, LaPrimeraEntradaDecideAunqueSuAreaNoExista)
{
    const auto cocina = std::stoll(valor("SELECT id FROM areas WHERE nombre = 'Cocina'"));
    db().set_config("area_por_categoria", R"({"Cócteles": 99, "cocteles": )" + std::to_string(cocina) + "}");
    EXPECT_FALSE(db().area_de_categoria("Cocteles"));
    db().set_config("area_por_categoria", "no json");
    EXPECT_TRUE(db()._mapa_area_categoria().empty());
}

// ---- stock choices ----

TEST(OpcionesDeStock, IdaYVuelta)
{
    EXPECT_EQ(cc::OPCIONES_STOCK_MINIMO.size(), 10u);
    const auto tres = cc::ajuste_de_stock("3");
    ASSERT_TRUE(tres);
    EXPECT_TRUE(tres->controla_stock && tres->alerta_stock);
    EXPECT_EQ(tres->stock_minimo, 3);
    // Omitting alerts still counts stock and keeps the stored quantity; omitting stock turns
    // everything off. A text outside the choices, such as "9", gives no setting.
    const auto alertas = *cc::ajuste_de_stock("Omitir alertas");
    EXPECT_TRUE(alertas.controla_stock && !alertas.alerta_stock && alertas.conserva_stock);
    const auto stock = *cc::ajuste_de_stock("Omitir stock");
    EXPECT_FALSE(stock.controla_stock || stock.alerta_stock || stock.conserva_stock);
    EXPECT_FALSE(cc::ajuste_de_stock("9"));
    // Control off decides before the alert switch is looked at. With both on, a minimum of 0 or a
    // missing one is shown as "1".
    EXPECT_EQ(cc::opcion_de_stock(false, true, 5), "Omitir stock");
    EXPECT_EQ(cc::opcion_de_stock(true, false, 5), "Omitir alertas");
    EXPECT_EQ(cc::opcion_de_stock(true, true, 0), "1");
    EXPECT_EQ(cc::opcion_de_stock(true, true, std::nullopt), "1");
    EXPECT_EQ(cc::opcion_de_stock(true, true, 6), "6");
}

} // namespace
} // namespace velmora::pruebas
