// Receipt settings, staff notes and the known printers.
#include "comun/datos_test.h"
#include "comun/nombre_de_caso.h"

#include <nlohmann/json.hpp>

namespace velmora::pruebas {
namespace {

using Json = nlohmann::ordered_json;

class TicketConfig : public DatosTest
{
};

TEST_F(TicketConfig, SinNadaGuardadoDaLosSieteValoresDeFabrica)
{
    const ConfigTicket c = db().get_ticket_config();
    EXPECT_EQ(c.fuente_familia, "Courier New");
    EXPECT_EQ(c.fuente_tamano, 20);
    EXPECT_TRUE(c.mostrar_logo);
    EXPECT_FALSE(c.negrita);
    // Both checks are needed, because a JSON null or an empty object also reports itself as empty.
    EXPECT_TRUE(c.campos_extra.is_array());
    EXPECT_TRUE(c.campos_extra.empty());
    EXPECT_EQ(c.ancho_papel_px, 576);
    EXPECT_EQ(c.escala_contenido, 100);
    EXPECT_TRUE(c.otros.empty());
    // Compares the whole structure, so a member added later is covered even without a line of its
    // own above.
    EXPECT_EQ(c, TICKET_CONFIG_DEFAULT);
}

TEST_F(TicketConfig, LoGuardadoSeSobreponeYLoDesconocidoVuelve)
{
    // Two known members and an unknown one, written as raw text. Members missing from it, such as
    // the font family, must keep their default.
    db().set_config("ticket_config", R"({"negrita": true, "color": "rojo", "ancho_papel_px": 384})");
    const ConfigTicket c = db().get_ticket_config();
    EXPECT_TRUE(c.negrita);
    EXPECT_EQ(c.ancho_papel_px, 384);
    EXPECT_EQ(c.fuente_familia, "Courier New");
    // Members the structure has no field for are kept in otros, so saving does not lose them.
    EXPECT_EQ(c.otros.at("color"), "rojo");

    db().set_ticket_config(c);
    // Parses the raw stored text to confirm that the unknown member went back to the top level,
    // beside the known ones, and not nested under otros.
    const Json guardado = Json::parse(db().config_texto("ticket_config"));
    EXPECT_EQ(guardado.at("color"), "rojo");
    EXPECT_EQ(guardado.at("negrita"), true);
    EXPECT_EQ(db().get_ticket_config(), c);
}

TEST_F(TicketConfig, GuardaLosAcentosComoEscapes)
{
    ConfigTicket c;
    c.campos_extra = Json::array({{{"texto", "Síguenos en Facebook"}, {"posicion", "final"}}});
    db().set_ticket_config(c);
    const std::string texto = db().config_texto("ticket_config");
    // The literal stands for a backslash followed by u00ed, the JSON escape of í (U+00ED).
    // Searching the raw text is necessary because any JSON reader would turn the escape back into
    // the letter.
    EXPECT_NE(texto.find("\\u00ed"), std::string::npos) << texto;
    EXPECT_EQ(db().get_ticket_config().campos_extra.at(0).at("texto"), "Síguenos en Facebook");
}

TEST_F(TicketConfig, CambiarLaCopiaDevueltaNoCambiaLaSiguienteLectura)
{
    ConfigTicket c = db().get_ticket_config();
    // Alters only the local copy. Neither the next read nor the shared TICKET_CONFIG_DEFAULT may
    // see the added field, or one caller's edits would leak into others.
    c.campos_extra.push_back({{"texto", "RFC ABC"}, {"posicion", "arriba"}});
    EXPECT_TRUE(db().get_ticket_config().campos_extra.empty());
    EXPECT_TRUE(TICKET_CONFIG_DEFAULT.campos_extra.empty());
}

// Text that is not an object, or members of the wrong type or out of range, give defaults.
struct CasoGuardado
{
    const char* guardado;
    int ancho;
    double tamano;
    int escala;
    bool negrita;
    const char* familia;
};
void PrintTo(const CasoGuardado& c, std::ostream* os)
{
    // One line, blanks collapsed, for readable test names.
    bool blanco = false;
    for (const char* p = c.guardado; *p; ++p) {
        const bool es_blanco = *p == ' ' || *p == '\n';
        // Skips a blank that follows another blank, so a line break with its indentation comes out
        // as one space: "a,\n   b" prints as "a, b".
        if (!(es_blanco && blanco)) {
            *os << (es_blanco ? ' ' : *p);
        }
        blanco = es_blanco;
    }
}
class TicketConfigDanada : public DatosTest, public ::testing::WithParamInterface<CasoGuardado>
{
};

TEST_P(TicketConfigDanada, CadaMiembroMaloDaSuValorDeFabrica)
{
    const auto& caso = GetParam();
    // Goes through set_config instead of set_ticket_config so that malformed text can be stored at
    // all.
    db().set_config("ticket_config", caso.guardado);
    const ConfigTicket c = db().get_ticket_config();
    EXPECT_EQ(c.ancho_papel_px, caso.ancho);
    EXPECT_EQ(c.fuente_tamano, caso.tamano);
    EXPECT_EQ(c.escala_contenido, caso.escala);
    EXPECT_EQ(c.negrita, caso.negrita);
    EXPECT_EQ(c.fuente_familia, caso.familia);
    EXPECT_TRUE(c.campos_extra.is_array());
}

// A bad member falls back to its default instead of being clamped: a width of 0 or 1e12 gives 576.
// Strings are not converted, so "si" leaves negrita false, while the number 1 turns it on. A width
// of 850.9 is cut to 850, but a font size of 22.5 keeps its fraction. The last case shows that one
// valid member is taken while the rest stay at their defaults.
INSTANTIATE_TEST_SUITE_P(
    Lecturas, TicketConfigDanada,
    ::testing::Values(
        CasoGuardado{"no es json", 576, 20, 100, false, "Courier New"},
        CasoGuardado{"[1, 2]", 576, 20, 100, false, "Courier New"},
        CasoGuardado{"\"texto\"", 576, 20, 100, false, "Courier New"},
        CasoGuardado{R"({"ancho_papel_px": 0, "fuente_tamano": -3})", 576, 20, 100, false, "Courier New"},
        CasoGuardado{R"({"ancho_papel_px": 1e12, "fuente_tamano": 1e9, "escala_contenido": 1e300})", 576, 20,
                     100, false, "Courier New"},
        CasoGuardado{R"({"ancho_papel_px": "576", "fuente_tamano": "grande", "negrita": "si",
                                      "fuente_familia": 7, "campos_extra": {"texto": "x"}})",
                     576, 20, 100, false, "Courier New"},
        CasoGuardado{R"({"ancho_papel_px": 850.9, "fuente_tamano": 22.5, "escala_contenido": 125,
                                      "negrita": 1, "fuente_familia": "Arial"})",
                     850, 22.5, 125, true, "Arial"},
        CasoGuardado{R"({"escala_contenido": 20})", 576, 20, 20, false, "Courier New"}),
    pruebas::NombrePorImpresion{});

class NotasPersonalizadas : public DatosTest
{
};

// Reading always yields three notes: a shorter list is padded with empty strings, a longer one is
// cut, and an object or broken JSON counts as no notes instead of throwing.
TEST_F(NotasPersonalizadas, SiempreSonTres)
{
    using Notas = std::array<std::string, 3>;
    EXPECT_EQ(db().get_notas_personalizadas(), (Notas{"", "", ""}));
    db().set_config("notas_personalizadas", R"(["Comprar gas"])");
    EXPECT_EQ(db().get_notas_personalizadas(), (Notas{"Comprar gas", "", ""}));
    db().set_config("notas_personalizadas", R"(["a", "b", "c", "d", "e"])");
    EXPECT_EQ(db().get_notas_personalizadas(), (Notas{"a", "b", "c"}));
    db().set_config("notas_personalizadas", R"({"a": 1})");
    EXPECT_EQ(db().get_notas_personalizadas(), (Notas{"", "", ""}));
    db().set_config("notas_personalizadas", "[roto");
    EXPECT_EQ(db().get_notas_personalizadas(), (Notas{"", "", ""}));
}

TEST_F(NotasPersonalizadas, GuardaComoMuchoTres)
{
    db().set_notas_personalizadas({"Llamar al técnico", "Pedir hielo"});
    // Two notes are stored as two; the padding to three happens on reading.
    EXPECT_EQ(Json::parse(db().config_texto("notas_personalizadas")).size(), 2u);
    EXPECT_EQ(db().get_notas_personalizadas(),
              (std::array<std::string, 3>{"Llamar al técnico", "Pedir hielo", ""}));
    db().set_notas_personalizadas({"1", "2", "3", "4"});
    // With four notes the cut happens on writing, so the fourth never reaches the database.
    EXPECT_EQ(Json::parse(db().config_texto("notas_personalizadas")), Json::parse(R"(["1","2","3"])"));
}

class Impresoras : public DatosTest
{
  protected:
    // Counts the rows with SQL because obtener_impresora_predeterminada returns at most one
    // printer and would hide a second one carrying the mark.
    long long predeterminadas()
    {
        return std::stoll(valor("SELECT COUNT(*) FROM impresoras WHERE predeterminada = 1"));
    }
};

TEST_F(Impresoras, GuardaLosNombresRecortados)
{
    const auto id = db().agregar_impresora("  Caja  ", " EPSON_TM-T20 ");
    const auto filas = db().listar_impresoras();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].entero("id"), id);
    EXPECT_EQ(filas[0].texto("alias"), "Caja");
    EXPECT_EQ(filas[0].texto("nombre_sistema"), "EPSON_TM-T20");
    // Leaving out the third argument adds a printer without the default mark, even when it is the
    // first one.
    EXPECT_EQ(filas[0].entero("predeterminada"), 0);
    EXPECT_FALSE(db().obtener_impresora_predeterminada().has_value());
}

struct CasoImpresora
{
    const char* alias;
    const char* nombre_sistema;
    // The exact message expected, compared character by character.
    const char* frase;
};
void PrintTo(const CasoImpresora& c, std::ostream* os)
{
    *os << "'" << c.alias << "' / '" << c.nombre_sistema << "'";
}
class ImpresoraRechazada : public Impresoras, public ::testing::WithParamInterface<CasoImpresora>
{
};

TEST_P(ImpresoraRechazada, NoEscribeNada)
{
    const auto& [alias, nombre, frase] = GetParam();
    // This printer holds the default mark. The refused call below also asks for the mark, so if it
    // cleared the old one before validating the names, the count at the end would drop to 0.
    db().agregar_impresora("Cocina", "cocina", true);
    try {
        db().agregar_impresora(alias, nombre, true);
        FAIL() << "aceptó " << alias << " / " << nombre;
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), frase);
    }
    EXPECT_EQ(contar("impresoras"), 1);
    EXPECT_EQ(predeterminadas(), 1);
}

// With both names empty the alias message is the one expected, so the alias is checked first.
// Names made only of blanks or tabs count as empty.
INSTANTIATE_TEST_SUITE_P(
    Nombres, ImpresoraRechazada,
    ::testing::Values(CasoImpresora{"   ", "EPSON", "El alias de la impresora es obligatorio."},
                      CasoImpresora{"", "", "El alias de la impresora es obligatorio."},
                      CasoImpresora{"Caja", " \t ",
                                    "El nombre de la impresora en el sistema es obligatorio."}),
    pruebas::NombrePorImpresion{});

TEST_F(Impresoras, SoloHayUnaPredeterminada)
{
    const auto a = db().agregar_impresora("Caja", "caja", true);
    // Adding a second default must take the mark away from the first, leaving one marked row and
    // not two.
    const auto b = db().agregar_impresora("Barra", "barra", true);
    EXPECT_EQ(predeterminadas(), 1);
    EXPECT_EQ(db().obtener_impresora_predeterminada()->entero("id"), b);

    db().establecer_impresora_predeterminada(a);
    // Repeated on purpose: choosing the printer that is already the default must leave it marked.
    db().establecer_impresora_predeterminada(a);
    EXPECT_EQ(predeterminadas(), 1);
    EXPECT_EQ(db().obtener_impresora_predeterminada()->entero("id"), a);

    db().eliminar_impresora(a);
    // Deleting the default does not promote another printer; "Barra" remains, unmarked.
    EXPECT_FALSE(db().obtener_impresora_predeterminada().has_value());
    EXPECT_EQ(contar("impresoras"), 1);

    // An id with no row must not throw. No printer holds the mark at this point, and none may gain
    // it.
    db().establecer_impresora_predeterminada(9999);
    EXPECT_EQ(predeterminadas(), 0);
}

TEST_F(Impresoras, SeOrdenanPorAliasSinDistinguirMayusculas)
{
    db().agregar_impresora("cocina", "c1");
    db().agregar_impresora("Barra", "b1");
    db().agregar_impresora("Cocina", "c2");
    db().agregar_impresora("ázul", "z1"); // NOCASE folds only A to Z: after every ASCII letter
    std::vector<std::string> orden;
    for (const auto& f : db().listar_impresoras()) {
        // Collects the system name because two aliases differ only in case, and this tells their
        // rows apart.
        orden.push_back(f.texto("nombre_sistema"));
    }
    // "cocina" and "Cocina" tie when case is ignored, and the one added first is expected first. A
    // plain byte order would put c2 before c1, since capitals sort before small letters.
    EXPECT_EQ(orden, (std::vector<std::string>{"b1", "c1", "c2", "z1"}));
}

TEST_F(Impresoras, ElNombreDelSistemaEsSoloUnDato)
{
    // If this were pasted into the SQL text, the quote would close the literal and the rest would
    // run as a statement. Coming back unchanged shows it was handled as data.
    const std::string raro = "x'); DROP TABLE impresoras; --";
    db().agregar_impresora(raro, raro);
    EXPECT_EQ(db().listar_impresoras().at(0).texto("nombre_sistema"), raro);
}

} // namespace
} // namespace velmora::pruebas
