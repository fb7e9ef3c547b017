// Tables, table types, groups and the floor-plan rules.
#include "comun/nombre_de_caso.h"
#include "datos/auditoria.h"
#include "datos/mesas_comun.h"
#include "piso_prueba.h"

#include <algorithm>
#include <cmath>
#include <thread>

using namespace velmora;
using namespace velmora::mesas_comun;
using velmora::pruebas::frase_de;
using velmora::pruebas::PisoTest;

namespace {

class Mesas : public PisoTest
{
  protected:
    // Keeps the order of the rows, so tests of sorting can compare the whole list at once.
    std::vector<std::string> numeros(const Filas& filas)
    {
        std::vector<std::string> n;
        for (const auto& f : filas) {
            n.push_back(f.texto("numero"));
        }
        return n;
    }
    // Reads the column as text, and NULL comes back empty: a "" in these tests means no zone, no
    // group or no position. The column name goes straight into the SQL.
    std::string campo(std::int64_t mesa_id, const std::string& columna)
    {
        return valor("SELECT " + columna + " FROM mesas WHERE id = " + std::to_string(mesa_id));
    }
    // Sets only activa, so the rest of the table is kept, and goes through editar_mesa so that its
    // refusals for open accounts and joined tables apply.
    void retirar(std::int64_t mesa_id) { db().editar_mesa(mesa_id, CambiosMesa{.activa = false}); }
};

std::optional<std::int64_t> vacio() { return std::nullopt; }

struct CasoGrupo
{
    std::vector<std::optional<std::int64_t>> capacidades;
    std::int64_t lugares;
};

class CapacidadDeGrupo : public ::testing::TestWithParam<CasoGrupo>
{
};

} // namespace

TEST_P(CapacidadDeGrupo, CadaUnionCuestaDosLugares)
{
    EXPECT_EQ(capacidad_de_grupo(GetParam().capacidades), GetParam().lugares);
}

// Two tables of 4 seat 6, two fewer than the sum. A table without capacity adds nothing and costs
// nothing either: with a table of 1 the group seats 1, not a negative number. An empty list gives
// 0.
INSTANTIATE_TEST_SUITE_P(Mesas, CapacidadDeGrupo,
                         ::testing::Values(CasoGrupo{{}, 0}, CasoGrupo{{4}, 4}, CasoGrupo{{4, 4}, 6},
                                           CasoGrupo{{2, 2}, 2}, CasoGrupo{{6, 2}, 6},
                                           CasoGrupo{{4, 4, 4}, 10}, CasoGrupo{{vacio(), vacio()}, 0},
                                           CasoGrupo{{vacio(), 1}, 1}, CasoGrupo{{vacio(), 4}, 4}),
                         pruebas::NombrePor<&CasoGrupo::lugares>{});

TEST(MesasComun, RadioDeDibujo)
{
    SQLite::Database memoria(":memory:");
    SQLite::Statement st(memoria, "SELECT NULL AS capacidad");
    // The results fit 24 pixels plus 5 per seat, held between 29 and 54: 2 seats give 34, 5 give
    // 49, and 12 would give 84 but stop at 54. No capacity and zero both get the smallest circle.
    EXPECT_EQ(radio_de(*leer_fila(st)), 29);
    EXPECT_EQ(radio_de(std::int64_t{2}), 34);
    EXPECT_EQ(radio_de(std::int64_t{5}), 49);
    EXPECT_EQ(radio_de(std::int64_t{12}), 54);
    EXPECT_EQ(radio_de(std::int64_t{0}), 29);
}

TEST(MesasComun, AcomodoEnLaOrilla)
{
    Filas mesas(8);
    // The four numbers are left, right, top and bottom. The edge measures 600 here, so eight
    // tables stand 75 apart starting at the top left corner; the fifth is 300 along, which is
    // exactly the opposite corner.
    auto ocho = _lugares_en_la_zona("orilla", mesas, 0, 200, 0, 100);
    ASSERT_EQ(ocho.size(), 8u);
    EXPECT_DOUBLE_EQ(ocho[0].x, 0);
    EXPECT_DOUBLE_EQ(ocho[0].y, 0);
    EXPECT_DOUBLE_EQ(ocho[4].x, 200);
    EXPECT_DOUBLE_EQ(ocho[4].y, 100);

    // Four tables do not go round the edge. They share one row at mid height, each in the middle
    // of its quarter: x is 25, 75, 125 and 175.
    auto cuatro = _lugares_en_la_zona("orilla", Filas(4), 0, 200, 0, 100);
    for (std::size_t j = 0; j < 4; ++j) {
        EXPECT_DOUBLE_EQ(cuatro[j].y, 50);
        EXPECT_DOUBLE_EQ(cuatro[j].x, 200.0 * (static_cast<double>(j) + 0.5) / 4);
    }
    EXPECT_TRUE(_lugares_en_la_zona("zonas", {}, 0, 1, 0, 1).empty());
}

// A mode name the function does not know gives the grid. With cells of 100 by 100, the third table
// closes the first row at x = 250 and the fourth opens the second at (50, 150).
TEST(MesasComun, AcomodoEnRejillaYEnColumna)
{
    // Five tables: three columns, two rows, filled row after row.
    auto rejilla = _lugares_en_la_zona("cualquiera", Filas(5), 0, 300, 0, 200);
    EXPECT_DOUBLE_EQ(rejilla[3].x, 50);
    EXPECT_DOUBLE_EQ(rejilla[3].y, 150);
    EXPECT_DOUBLE_EQ(rejilla[2].x, 250);
    auto una = _lugares_en_la_zona("columnas", Filas(1), 10, 30, 0, 100);
    EXPECT_DOUBLE_EQ(una[0].x, 20);
    EXPECT_DOUBLE_EQ(una[0].y, 50);
}

TEST(MesasComun, ColoresTextosYNombres)
{
    // The sum of the code points picks the colour, so a name keeps its colour across runs and
    // an accented letter counts once: "Jardín" is 732 (mod 7 = 4), its UTF-8 bytes would give 2.
    EXPECT_EQ(color_de_zona("Jardín"), COLORES_ZONA[4]);
    // "Terraza" adds up to 729, which leaves 1 when divided by 7. Empty text adds up to 0 and
    // takes the first colour.
    EXPECT_EQ(color_de_zona("Terraza"), COLORES_ZONA[1]);
    EXPECT_EQ(color_de_zona(""), COLORES_ZONA[0]);
    // "A" is code point 65: 65 mod 7 = 2.
    EXPECT_EQ(color_de_zona("A"), COLORES_ZONA[2]);

    SQLite::Database memoria(":memory:");
    SQLite::Statement st(memoria, "SELECT 'Grande' AS nombre, 6 AS capacidad, 'rectangular' AS forma "
                                  "UNION ALL SELECT 'Rara', 3, 'ovalada'");
    const auto tipos = leer_filas(st);
    EXPECT_EQ(texto_de_tipo(tipos[0]), "Grande — 6 personas — rectangular");
    // A shape outside the known list is shown as round. Writing such a shape is refused, so this
    // fallback concerns only what is already stored.
    EXPECT_EQ(texto_de_tipo(tipos[1]), "Rara — 3 personas — redonda");
    EXPECT_EQ(forma_de_nombre("Cuadrada"), "cuadrada");
    EXPECT_EQ(forma_de_nombre("Otra"), "redonda");

    // Each character other than a letter or digit turns into one underscore: blank, dash and blank
    // give three, although the dash takes three bytes. Outer blanks are removed first.
    EXPECT_EQ(_sin_espacios("Para llevar — Ana"), "Para_llevar___Ana");
    EXPECT_EQ(_sin_espacios("  Mesa 5 "), "Mesa_5");
    EXPECT_EQ(_sin_espacios(std::string(45, 'n') + "ñ"), std::string(40, 'n'));
    EXPECT_EQ(_sin_espacios("Niño Ñandú 日本"), "Niño_Ñandú_日本");
    // The limit of 40 counts characters, not bytes. These 39 letters and the ñ take 41 bytes; a
    // cut by bytes would leave half a letter.
    EXPECT_EQ(_sin_espacios(std::string(39, 'a') + "ñé"), std::string(39, 'a') + "ñ");

    // The hour is the five characters after the first eleven, whatever they hold: a short text
    // gives what there is and an empty one gives nothing. The row of ñ shows that the eleven are
    // characters; counted in bytes, the cut would fall inside a letter.
    SQLite::Statement r(memoria, "SELECT '2026-03-14 21:00:00' AS fecha_hora UNION ALL SELECT '' "
                                 "UNION ALL SELECT '2026-03-14 2' UNION ALL SELECT 'ñññññññññññ21:00'");
    const auto reservas = leer_filas(r);
    EXPECT_EQ(_apartada_para(reservas[0]), "⏰ 21:00");
    EXPECT_EQ(_apartada_para(reservas[1]), "⏰ ");
    EXPECT_EQ(_apartada_para(reservas[2]), "⏰ 2");
    EXPECT_EQ(_apartada_para(reservas[3]), "⏰ 21:00");
}

TEST_F(Mesas, SiguienteNumeroLlenaElHuecoYRevive)
{
    mesa("1");
    mesa("2");
    const auto tres = mesa("3");
    mesa("4");
    retirar(tres);
    // A retired table frees its number, so the gap at 3 is offered before 5.
    EXPECT_EQ(db().siguiente_numero_de_mesa(), "3");
    const auto antes = auditorias(accion::AGREGAR_MESA);
    // The number is trimmed and found on the retired table, which comes back with the same id and
    // the new zone and capacity. A second row numbered 3 would break this.
    EXPECT_EQ(db().agregar_mesa(" 3 ", std::string("Terraza"), std::int64_t{6}, std::string("ana")), tres);
    EXPECT_EQ(campo(tres, "activa"), "1");
    EXPECT_EQ(campo(tres, "zona"), "Terraza");
    EXPECT_EQ(campo(tres, "capacidad"), "6");
    // A revival is logged as an edit, not as a new table.
    EXPECT_EQ(auditorias(accion::AGREGAR_MESA), antes);
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'EDITAR_MESA' ORDER BY id DESC"), "Mesa 3");
    EXPECT_EQ(db().siguiente_numero_de_mesa(), "5");
}

TEST_F(Mesas, SoloCuentanLosNumerosSencillos)
{
    mesa("1");
    mesa("2");
    mesa("Barra 1");
    mesa("05");
    EXPECT_EQ(db().siguiente_numero_de_mesa(), "3");
    // Numbers are compared as text after trimming, so " 05" clashes with "05".
    EXPECT_EQ(frase_de([&] { mesa(" 05"); }), "Ya existe la mesa 05.");
    EXPECT_EQ(frase_de([&] { mesa("  "); }), "El número de mesa es obligatorio.");
}

TEST_F(Mesas, OrdenPorNumero)
{
    for (const char* n : {"10", "2", "T-4", "1", "Barra 1"}) {
        mesa(n);
    }
    // Names that are not plain numbers come first in text order, then the numbers by value; as
    // text, "10" would come before "2".
    EXPECT_EQ(numeros(db().listar_mesas()), (std::vector<std::string>{"Barra 1", "T-4", "1", "2", "10"}));
    // New tables have no position, so all five wait in the tray.
    EXPECT_EQ(numeros(db().mesas_sin_acomodar()).size(), 5u);
}

TEST_F(Mesas, VariasMesasTodoONada)
{
    mesa("1");
    mesa("3");
    const auto mediana = std::stoll(valor("SELECT id FROM tipos_mesa WHERE nombre = 'Mediana'"));
    // Fills the gap at 2 and then goes on to 4. No capacity is given, so both take the 4 seats of
    // their type.
    const auto ids = db().agregar_mesas(2, std::string("Salón"), std::nullopt, mediana);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(campo(ids[0], "numero"), "2");
    EXPECT_EQ(campo(ids[1], "numero"), "4");
    EXPECT_EQ(campo(ids[1], "capacidad"), "4");
    EXPECT_EQ(campo(ids[1], "tipo_mesa_id"), std::to_string(mediana));

    // The third of a batch fails: nothing of the batch stays.
    db().conn().exec("CREATE TRIGGER falla BEFORE INSERT ON mesas WHEN NEW.numero = '7' "
                     "BEGIN SELECT RAISE(ABORT, 'sin lugar'); END");
    const auto mesas_antes = contar("mesas");
    const auto auditoria_antes = contar("auditoria");
    // The batch would get 5, 6 and 7, and the trigger stops the last one. The first two must
    // disappear along with any audit entry.
    EXPECT_THROW(db().agregar_mesas(3), ErrorDelAlmacen);
    EXPECT_EQ(contar("mesas"), mesas_antes);
    EXPECT_EQ(contar("auditoria"), auditoria_antes);
    EXPECT_EQ(frase_de([&] { db().agregar_mesas(0); }), "Hay que agregar al menos una mesa.");
}

TEST_F(Mesas, VariasMesasRevivenConLosValoresDados)
{
    // Starts with capacity 8 and a zone, then is retired, so the test can tell whether old values
    // survive the revival.
    const auto uno = mesa("1", 8);
    db().conn().exec("UPDATE mesas SET zona = 'Vieja' WHERE id = " + std::to_string(uno));
    retirar(uno);
    const auto auditoria_antes = contar("auditoria");
    const auto ids = db().agregar_mesas(2);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(campo(ids[0], "numero"), "2"); // created first, revived last
    EXPECT_EQ(ids[1], uno);
    // Reviving overwrites: the call gave no zone and no capacity, so the old ones are cleared
    // rather than kept.
    EXPECT_EQ(campo(uno, "zona"), "");
    EXPECT_EQ(campo(uno, "capacidad"), "");
    // One audit entry for the whole batch, although one table was created and the other revived.
    EXPECT_EQ(contar("auditoria"), auditoria_antes + 1);
    EXPECT_THROW(db().agregar_mesas(1, std::nullopt, std::nullopt, std::int64_t{999}), ErrorDeIntegridad);
    EXPECT_EQ(contar("mesas"), 2);
}

TEST_F(Mesas, EditarElTipoReescribeSusMesas)
{
    const auto tipo =
        db().agregar_tipo_mesa("  Redonda grande ", std::int64_t{4}, "redonda", std::string("ana"));
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'AGREGAR_TIPO_MESA'"),
              "«Redonda grande», 4 personas");
    const auto ids = db().agregar_mesas(2, std::nullopt, std::nullopt, tipo);
    // Retired on purpose: the edit below must rewrite it too, and further down it must not be
    // counted among the tables using the type.
    retirar(ids[1]);
    db().editar_tipo_mesa(tipo, CambiosTipoMesa{.capacidad = 5, .forma = std::string("cuadrada")});
    for (auto id : ids) {
        EXPECT_EQ(campo(id, "capacidad"), "5");
        EXPECT_EQ(campo(id, "forma"), "cuadrada");
    }
    // Sets a capacity that differs from the type's. Renaming the type must leave it at 9, because
    // only the fields present in the edit are passed on to the tables.
    db().conn().exec("UPDATE mesas SET capacidad = 9");
    db().editar_tipo_mesa(tipo, CambiosTipoMesa{.nombre = std::string("Otra")});
    EXPECT_EQ(campo(ids[0], "capacidad"), "9");
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'EDITAR_TIPO_MESA' ORDER BY id DESC"),
              "«Redonda grande»");
    const auto n = contar("auditoria");
    // An edit with no field set is accepted and leaves no audit entry.
    db().editar_tipo_mesa(tipo, CambiosTipoMesa{});
    EXPECT_EQ(contar("auditoria"), n);
    // The sentence says 1 although two tables carry the type, since the retired one does not
    // count.
    EXPECT_EQ(frase_de([&] { db().editar_tipo_mesa(tipo, CambiosTipoMesa{.activo = false}); }),
              "El tipo «Otra» lo usan 1 mesa(s). Cámbialas de tipo antes de darlo de baja.");
    EXPECT_EQ(db().mesas_de_tipo(tipo), 1);
}

struct CasoTipo
{
    const char* nombre;
    std::optional<std::int64_t> capacidad;
    const char* forma;
    // The exact refusal expected, also used to name the case.
    const char* frase;
};

class TipoRechazado : public Mesas, public ::testing::WithParamInterface<CasoTipo>
{
};

TEST_P(TipoRechazado, NoSeGuarda)
{
    const auto& caso = GetParam();
    const auto antes = contar("tipos_mesa");
    EXPECT_EQ(frase_de([&] { db().agregar_tipo_mesa(caso.nombre, caso.capacidad, caso.forma); }), caso.frase);
    EXPECT_EQ(contar("tipos_mesa"), antes);
}

// A missing capacity and a zero one get the same refusal. The last case clashes with an existing
// type in spite of the capitals, and the sentence quotes the name as typed.
INSTANTIATE_TEST_SUITE_P(
    Mesas, TipoRechazado,
    ::testing::Values(CasoTipo{"  ", 2, "redonda", "El nombre del tipo de mesa es obligatorio."},
                      CasoTipo{"Nueva", std::nullopt, "redonda",
                               "La capacidad debe ser de al menos una persona."},
                      CasoTipo{"Nueva", 0, "redonda", "La capacidad debe ser de al menos una persona."},
                      CasoTipo{"Nueva", 2, "ovalada",
                               "«ovalada» no es una forma de mesa. Van: redonda, cuadrada, rectangular."},
                      CasoTipo{"CHICA", 2, "redonda", "Ya existe un tipo de mesa llamado «CHICA»."}),
    pruebas::NombrePor<&CasoTipo::frase>{});

TEST_F(Mesas, EditarMesaYDarlaDeBaja)
{
    const auto siete = mesa("7");
    const auto ocho = mesa("8");
    EXPECT_EQ(frase_de([&] { db().editar_mesa(999, CambiosMesa{.zona = std::string("x")}); }),
              "Esa mesa no existe.");
    EXPECT_EQ(frase_de([&] { db().editar_mesa(siete, CambiosMesa{.numero = std::string("8")}); }),
              "Ya existe la mesa 8.");
    EXPECT_EQ(frase_de([&] { db().editar_mesa(siete, CambiosMesa{.capacidad = -1}); }),
              "La capacidad de la mesa no puede ser negativa.");
    // Both texts are trimmed, and a zone of blanks ends up as no zone.
    db().editar_mesa(siete, CambiosMesa{.numero = std::string(" 7A "), .zona = std::string("  ")});
    EXPECT_EQ(campo(siete, "numero"), "7A");
    EXPECT_EQ(campo(siete, "zona"), "");
    // The audit entry names the table by the number it had before the edit, so a renumbering can
    // be traced to the old one.
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'EDITAR_MESA' ORDER BY id DESC"), "Mesa 7");

    db().abrir_comanda(siete);
    EXPECT_EQ(frase_de([&] { retirar(siete); }),
              "La mesa 7A tiene una cuenta abierta. Ciérrala antes de dar de baja la mesa.");
    EXPECT_EQ(campo(siete, "activa"), "1");
    retirar(ocho);
    EXPECT_EQ(numeros(db().listar_mesas()), std::vector<std::string>{"7A"});
    // With false the list includes retired tables.
    EXPECT_EQ(numeros(db().listar_mesas(false)).size(), 2u);
}

TEST_F(Mesas, UnaMesaDeUnGrupoNoSeDaDeBaja)
{
    const auto uno = mesa("1");
    const auto dos = mesa("2");
    db().juntar_mesas(uno, dos);
    const std::string frase_dos =
        "La mesa 2 está unida a otras mesas. Sepáralas antes de dar de baja la mesa.";
    // Both ends of a join are protected. Retiring the main table would leave the others pointing
    // at one that is no longer in use; retiring a member would leave it inside a live group.
    EXPECT_EQ(frase_de([&] { retirar(dos); }), frase_dos);
    EXPECT_EQ(frase_de([&] { retirar(uno); }),
              "La mesa 1 está unida a otras mesas. Sepáralas antes de dar de baja la mesa.");
    db().separar_mesas(dos);
    retirar(dos);
    EXPECT_EQ(campo(dos, "activa"), "0");
}

TEST_F(Mesas, JuntarDejaElGrupoDeUnSoloNivel)
{
    const auto uno = mesa("1");
    const auto tres = mesa("3");
    const auto cuatro = mesa("4");
    db().juntar_mesas(tres, cuatro);
    // Table 3 brings table 4 along, and both end up pointing straight at 1. If 4 kept pointing at
    // 3 there would be a chain, and a lookup of a single step would not reach the main table.
    db().juntar_mesas(uno, tres, std::string("ana"));
    EXPECT_EQ(campo(tres, "unida_a"), std::to_string(uno));
    EXPECT_EQ(campo(cuatro, "unida_a"), std::to_string(uno));
    EXPECT_EQ(numeros(db().mesas_del_grupo(cuatro)), (std::vector<std::string>{"1", "3", "4"}));
    EXPECT_EQ(db().mesa_principal(cuatro), uno);
    EXPECT_EQ(db().capacidad_del_grupo(tres), 10);
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'JUNTAR_MESAS' ORDER BY id DESC"),
              "Mesa 3 se junta con la 1");
    // Table 3 is now a member, so it cannot take others under it; that would create the second
    // level this test rules out.
    EXPECT_EQ(frase_de([&] { db().juntar_mesas(tres, mesa("9")); }),
              "La mesa 3 ya está unida a otra. Sepárala primero.");

    // Separating from any member dissolves the whole group. The count covers the tables released,
    // not the main one.
    db().separar_mesas(cuatro, std::string("ana"));
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'SEPARAR_MESAS'"),
              "Se separaron 2 mesa(s) de la 1");
    const auto n = contar("auditoria");
    // With nothing left to separate, the call succeeds and writes no audit entry.
    db().separar_mesas(uno);
    EXPECT_EQ(contar("auditoria"), n);
}

TEST_F(Mesas, UnMiembroDeOtroGrupoSeCambiaSoloYElGrupoViejoSigue)
{
    const auto uno = mesa("1");
    const auto cinco = mesa("5");
    const auto seis = mesa("6");
    const auto siete = mesa("7");
    db().juntar_mesas(cinco, seis);
    db().juntar_mesas(cinco, siete);
    // Table 6 was only a member of its old group, so it moves alone, and 7 stays with 5. Moving a
    // main table, as in the test above, takes its members along.
    db().juntar_mesas(uno, seis);
    EXPECT_EQ(campo(seis, "unida_a"), std::to_string(uno));
    EXPECT_EQ(campo(siete, "unida_a"), std::to_string(cinco));
    EXPECT_EQ(campo(cinco, "unida_a"), "");

    // Already in the group: nothing changes, the join is still written down.
    const auto juntas = auditorias(accion::JUNTAR_MESAS);
    db().juntar_mesas(uno, seis);
    EXPECT_EQ(campo(seis, "unida_a"), std::to_string(uno));
    EXPECT_EQ(auditorias(accion::JUNTAR_MESAS), juntas + 1);
}

TEST_F(Mesas, JuntarConUnaCuentaAbiertaSeRechaza)
{
    const auto uno = mesa("1");
    const auto dos = mesa("2");
    const auto cinco = mesa("5");
    db().juntar_mesas(cinco, dos);
    db().abrir_comanda(cinco);
    const std::string sigue = " tiene una cuenta abierta. Cóbrala o cancélala antes de juntarla con otra.";
    // The account is open on 5, but 2 shares it through the join. The check looks at the whole
    // group, and the sentence names the table that was asked for.
    EXPECT_EQ(frase_de([&] { db().juntar_mesas(uno, dos); }), "La mesa 2" + sigue);
    EXPECT_EQ(frase_de([&] { db().juntar_mesas(cinco, uno); }), "La mesa 5" + sigue);
    EXPECT_EQ(frase_de([&] { db().separar_mesas(dos); }),
              "El grupo tiene una cuenta abierta. Cóbrala antes de separar las mesas.");
    EXPECT_EQ(frase_de([&] { db().desacomodar_mesa(dos); }),
              "La mesa 2 tiene una cuenta abierta. Cóbrala o cancélala antes de quitarla del croquis.");
    EXPECT_EQ(frase_de([&] { db().juntar_mesas(uno, uno); }), "No se puede juntar una mesa consigo misma.");
    EXPECT_EQ(frase_de([&] { db().juntar_mesas(uno, 999); }), "Alguna de las mesas no existe.");
    const auto seis = mesa("6");
    retirar(seis);
    EXPECT_EQ(frase_de([&] { db().juntar_mesas(uno, seis); }), "No se pueden juntar mesas dadas de baja.");
    // None of the refusals above may have changed the joins.
    EXPECT_EQ(campo(dos, "unida_a"), std::to_string(cinco));
    EXPECT_EQ(campo(uno, "unida_a"), "");
}

TEST_F(Mesas, MoverEnElCroquis)
{
    const auto uno = mesa("1");
    const auto dos = mesa("2");
    const auto tres = mesa("3");
    // Positions are fractions of the plan, so values outside 0 to 1 are brought back to the
    // nearest edge.
    db().mover_mesa(uno, -0.2, 1.4);
    EXPECT_EQ(campo(uno, "pos_x"), "0.0");
    EXPECT_EQ(campo(uno, "pos_y"), "1.0");
    // SQLite stores a NaN as NULL, and a NULL position means the table is in the tray; letting one
    // through would drop the table from the plan.
    db().mover_mesa(uno, std::nan(""), HUGE_VAL);
    EXPECT_EQ(campo(uno, "pos_x"), "0.0");
    EXPECT_EQ(campo(uno, "pos_y"), "1.0");
    db().mover_mesa(uno, 0.1, 0.5);
    db().mover_mesa(dos, 0.3, 0.5);
    db().juntar_mesas(uno, dos);
    db().juntar_mesas(uno, tres); // in the tray: stays there
    // The shift is cut for the group as a whole. Table 1 stands at 0.1 and can go left only 0.1,
    // so table 2 also moves 0.1, from 0.3 to 0.2, and the distance between them is kept. The
    // vertical shift fits and is applied in full.
    db().mover_grupo(dos, -0.5, 0.1);
    EXPECT_NEAR(std::stod(campo(uno, "pos_x")), 0.0, 1e-12);
    EXPECT_NEAR(std::stod(campo(dos, "pos_x")), 0.2, 1e-12);
    EXPECT_NEAR(std::stod(campo(dos, "pos_y")), 0.6, 1e-12);
    EXPECT_EQ(campo(tres, "pos_x"), "");
    // Taking out one member takes out the group, even though this one had no position.
    db().desacomodar_mesa(tres);
    EXPECT_EQ(campo(uno, "pos_x"), "");
    EXPECT_EQ(campo(dos, "pos_y"), "");
    EXPECT_EQ(numeros(db().mesas_sin_acomodar()).size(), 3u);
}

TEST_F(Mesas, ZonasUsadas)
{
    db().agregar_mesa("1", std::string("Terraza"));
    db().agregar_mesa("2", std::string("terraza"));
    db().agregar_mesa("3", std::string("Barra"));
    const auto cuatro = db().agregar_mesa("4", std::string("Patio"));
    db().agregar_mesa("5", std::string("  "));
    retirar(cuatro);
    // Spellings that differ by case stay separate, capitals sort first, a zone of blanks is left
    // out, and the zone of a retired table is still offered.
    EXPECT_EQ(db().zonas_de_mesas(), (std::vector<std::string>{"Barra", "Patio", "Terraza", "terraza"}));
}

namespace {

// Rows read back from SQLite, as the store hands them out.
Fila fila_de(const std::string& select)
{
    // The database lives only for this call, while the row is returned by value and outlives it.
    // The query must give at least one row, because the result is read without a check.
    SQLite::Database memoria(":memory:");
    SQLite::Statement st(memoria, select);
    return *leer_fila(st);
}

struct CasoEstado
{
    const char* nombre;
    bool con_comanda;
    // Matters only together with con_comanda; without an account the row is not passed on.
    bool mandada;
    bool con_reservacion;
    // When set, two tables of 4 are used and the capacity below is ignored.
    bool grupo;
    const char* capacidad; // SQL literal of the single table's capacity
    Estado estado;
    const char* relleno;
    const char* texto;
    const char* segunda;
};

class EstadoDeUnaMesa : public ::testing::TestWithParam<CasoEstado>
{
};

} // namespace

TEST_P(EstadoDeUnaMesa, PrecedenciaRellenoTextoYSegundaLinea)
{
    const auto& c = GetParam();
    const Fila comanda = fila_de(std::string("SELECT 17 AS numero_orden, ") +
                                 (c.mandada ? "'2026-01-01 12:00:00'" : "NULL") + " AS cobro_pedido_en");
    const Fila reservacion = fila_de("SELECT 'Ana' AS nombre, '2026-01-01 14:30:00' AS fecha_hora");
    const Fila mesa = fila_de(std::string("SELECT ") + c.capacidad + " AS capacidad");
    // A null pointer means there is no account or no reservation, and that is how the functions
    // tell the cases apart.
    const Fila* k = c.con_comanda ? &comanda : nullptr;
    const Fila* r = c.con_reservacion ? &reservacion : nullptr;
    const EstadoDeMesa e =
        c.grupo ? estado_de_grupo({fila_de("SELECT 4 AS capacidad"), fila_de("SELECT 4 AS capacidad")}, k, r)
                : estado_de_mesa(mesa, k, r);
    EXPECT_EQ(e.estado, c.estado);
    EXPECT_EQ(e.relleno, c.relleno);
    EXPECT_EQ(e.color_texto, c.texto);
    EXPECT_EQ(e.segunda_linea, c.segunda);
    // A table already sent to pay still counts as occupied.
    EXPECT_EQ(e.ocupada(), c.con_comanda);
}

// The order of precedence is sent to pay, occupied, reserved, free. A group shares these colours
// except when free, where it is blue instead of green. Its second line then shows the seats of the
// group: 4 + 4 - 2 = 6.
INSTANTIATE_TEST_SUITE_P(
    Mesas, EstadoDeUnaMesa,
    ::testing::Values(CasoEstado{"MandadaGanaALaReservacion", true, true, true, false, "4",
                                 Estado::mandada_a_cobrar, "#e4007c", "#ffffff", "#17"},
                      CasoEstado{"OcupadaNuncaSePintaApartada", true, false, true, false, "4",
                                 Estado::ocupada, "#c62828", "#ffffff", "#17"},
                      CasoEstado{"Apartada", false, false, true, false, "4", Estado::reservada, "#f9a825",
                                 "#1a1a1a", "⏰ 14:30"},
                      CasoEstado{"LibreConCapacidad", false, false, false, false, "4", Estado::libre,
                                 "#2e7d32", "#ffffff", "4 pers."},
                      CasoEstado{"LibreSinCapacidadNoTieneSegundaLinea", false, false, false, false, "NULL",
                                 Estado::libre, "#2e7d32", "#ffffff", ""},
                      CasoEstado{"GrupoMandado", true, true, false, true, "4", Estado::mandada_a_cobrar,
                                 "#e4007c", "#ffffff", "#17"},
                      CasoEstado{"GrupoApartado", false, false, true, true, "4", Estado::reservada, "#f9a825",
                                 "#1a1a1a", "⏰ 14:30"},
                      CasoEstado{"GrupoLibreMuestraSusLugares", false, false, false, true, "4", Estado::libre,
                                 "#1565c0", "#ffffff", "6 pers."}),
    [](const ::testing::TestParamInfo<CasoEstado>& p) { return std::string(p.param.nombre); });

TEST(MesasComun, GrupoLibreSinCapacidadesDiceCero)
{
    const Filas mesas{fila_de("SELECT NULL AS capacidad"), fila_de("SELECT NULL AS capacidad")};
    // A free group shows its number even when it is zero, whereas a single table without capacity
    // shows no second line.
    EXPECT_EQ(estado_de_grupo(mesas, nullptr, nullptr).segunda_linea, "0 pers.");
    const Filas dos_y_seis{fila_de("SELECT 2 AS capacidad"), fila_de("SELECT 6 AS capacidad")};
    EXPECT_EQ(estado_de_grupo(dos_y_seis, nullptr, nullptr).segunda_linea, "6 pers.");
}

TEST(MesasComun, UnaComandaSinLaColumnaDelCobroNoEstaMandada)
{
    const Fila vieja = fila_de("SELECT 3 AS numero_orden");
    // A row read without that column counts as not sent rather than failing, and empty text counts
    // the same as NULL.
    EXPECT_FALSE(_mandada_a_cobrar(vieja));
    EXPECT_EQ(estado_de_mesa(fila_de("SELECT 4 AS capacidad"), &vieja, nullptr).estado, Estado::ocupada);
    EXPECT_FALSE(_mandada_a_cobrar(fila_de("SELECT '' AS cobro_pedido_en")));
    EXPECT_EQ(estado_que_gana(true, false, true), Estado::reservada);
}

TEST_F(Mesas, EditarUnaMesaLeCambiaElTipoYLaFormaEnUnaSolaEscritura)
{
    const auto mesa_id = mesa("7");
    const auto grande = db().agregar_tipo_mesa("Banca larga", std::int64_t{6}, "rectangular");
    const auto antes = contar("auditoria");
    // Three fields travel in one edit, so they are saved together and leave a single audit entry.
    db().editar_mesa(mesa_id,
                     CambiosMesa{.capacidad = 6, .tipo_mesa_id = grande, .forma = std::string("rectangular")},
                     std::string("ana"));
    EXPECT_EQ(campo(mesa_id, "tipo_mesa_id"), std::to_string(grande));
    EXPECT_EQ(campo(mesa_id, "forma"), "rectangular");
    EXPECT_EQ(campo(mesa_id, "capacidad"), "6");
    EXPECT_EQ(contar("auditoria"), antes + 1);

    EXPECT_EQ(frase_de([&] {
                  db().editar_mesa(mesa_id, CambiosMesa{.numero = std::string("9"), .tipo_mesa_id = 999});
              }),
              "Ese tipo de mesa no existe.");
    EXPECT_EQ(frase_de([&] { db().editar_mesa(mesa_id, CambiosMesa{.forma = std::string("ovalada")}); }),
              "«ovalada» no es una forma de mesa. Van: redonda, cuadrada, rectangular.");
    // A refusal writes nothing, not even the fields that were fine.
    EXPECT_EQ(campo(mesa_id, "numero"), "7");
    EXPECT_EQ(campo(mesa_id, "forma"), "rectangular");
    EXPECT_EQ(contar("auditoria"), antes + 1);
}

namespace {

Fila mesa_en(std::int64_t id, const char* capacidad, const char* x, const char* y, const char* zona = "NULL",
             const char* unida_a = "NULL")
{
    // The arguments are pasted in as SQL, so a text zone carries its own single quotes, as in
    // "'Salón'", and NULL goes without them.
    return fila_de("SELECT " + std::to_string(id) + " AS id, " + capacidad + " AS capacidad, " + x +
                   " AS pos_x, " + y + " AS pos_y, " + zona + " AS zona, " + unida_a +
                   " AS unida_a, 1 AS activa");
}

} // namespace

TEST(Geometria, ElBloqueDeUnGrupoDependeSoloDeLosRadios)
{
    const Filas cerca{mesa_en(1, "4", "0.5", "0.5"), mesa_en(2, "4", "0.52", "0.5")};
    const Filas lejos{mesa_en(1, "4", "0.1", "0.2"), mesa_en(2, "4", "0.9", "0.8")};
    const auto a = bloque_de_grupo(cerca, 1000, 500);
    const auto b = bloque_de_grupo(lejos, 1000, 500);
    // The centre is the mean of the positions: 500 and 520 give 510. The size comes from the
    // circles alone, two of radius 44 side by side, so half the width is 88 and half the height
    // 44. Tables far apart give a block of the same size, centred at 500.
    EXPECT_DOUBLE_EQ(a.cx, 510);
    EXPECT_DOUBLE_EQ(a.cy, 250);
    EXPECT_DOUBLE_EQ(a.medio_ancho, 88);
    EXPECT_DOUBLE_EQ(a.medio_alto, 44);
    EXPECT_DOUBLE_EQ(b.cx, 500);
    EXPECT_DOUBLE_EQ(b.medio_ancho, a.medio_ancho);
}

TEST(Geometria, LosComensalesVanSobreLaOrillaEnElSentidoDelReloj)
{
    const auto p = lugares_de_comensales(100, 100, 44, 4);
    // Each point must match its guest in order, so the first is straight above the table. The
    // screen's y grows downwards, which is why the second point on the right means clockwise.
    ASSERT_EQ(p.size(), 4u);
    EXPECT_NEAR(p[0].x, 100, 1e-9);
    EXPECT_NEAR(p[0].y, 100 - 51, 1e-9); // R + 9 - 2 above
    EXPECT_NEAR(p[1].x, 151, 1e-9);      // then to the right: clockwise on screen
    EXPECT_NEAR(p[2].y, 151, 1e-9);
    EXPECT_TRUE(lugares_de_comensales(0, 0, 10, 0).empty());
}

TEST(Geometria, RenglonDeLaBandejaYRegionesDeZona)
{
    const Filas bandeja{mesa_en(1, "4", "NULL", "NULL"), mesa_en(2, "NULL", "NULL", "NULL")};
    const auto x = centros_en_bandeja(bandeja);
    ASSERT_EQ(x.size(), 2u);
    EXPECT_DOUBLE_EQ(x[0], 40 + 44);
    // Left margin 40, the first circle's 88, a gap of 16, then the radius of the second, 29
    // because it has no capacity: 173.
    EXPECT_DOUBLE_EQ(x[1], 40 + 88 + 16 + 29);
    EXPECT_EQ(Y_BANDEJA, 58);
    // Each table adds its diameter and a gap, and the gap after the last is taken back before the
    // right margin: 242 in all.
    EXPECT_DOUBLE_EQ(largo_de_bandeja(bandeja), 40 + 88 + 16 + 58 + 16 + 40 - 16);

    const Filas colocadas{mesa_en(1, "4", "0.5", "0.5", "'Salón'"), mesa_en(2, "4", "0.02", "0.5", "'Barra'"),
                          mesa_en(3, "4", "0.6", "0.5", "'Salón'"), mesa_en(4, "4", "0.8", "0.5")};
    const auto z = regiones_de_zonas(colocadas, 1000, 400);
    // Four tables give two regions, because the one without a zone gets none.
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0].zona, "Salón"); // order of first appearance
    // A region reaches 46 pixels beyond the outer circles, here from 410 to 690. Barra would start
    // at 20 - 90 = -70 and is held at 4.
    EXPECT_DOUBLE_EQ(z[0].izquierda, 500 - 44 - 46);
    EXPECT_DOUBLE_EQ(z[0].derecha, 600 + 44 + 46);
    EXPECT_DOUBLE_EQ(z[1].izquierda, 4); // kept inside the plan
}

TEST(Geometria, PegarUnGrupoJuntoASuPrincipal)
{
    const Filas grupo{mesa_en(1, "4", "0.5", "0.3"), mesa_en(2, "2", "NULL", "NULL", "NULL", "1"),
                      mesa_en(3, "4", "0.1", "0.1", "NULL", "1")};
    const auto p = posiciones_pegadas(grupo, 880);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].mesa_id, 2);
    // On a plan 880 wide the step is 88 pixels, or 0.1. The table of 2 has a smaller circle but
    // gets the same step. Members line up at the main table's height, whether they were in the
    // tray or somewhere else on the plan.
    EXPECT_DOUBLE_EQ(p[0].x, 0.6);
    EXPECT_DOUBLE_EQ(p[1].x, 0.7);
    EXPECT_DOUBLE_EQ(p[1].y, 0.3);

    // Near the right edge the row goes to the left.
    const Filas orilla{mesa_en(1, "4", "0.95", "0.3"), mesa_en(2, "4", "0.1", "0.1", "NULL", "1"),
                       mesa_en(3, "4", "0.1", "0.1", "NULL", "1")};
    const auto q = posiciones_pegadas(orilla, 880);
    // A step to the right of 0.95 would leave the plan, so the whole row runs left: 0.85, then
    // 0.75.
    EXPECT_NEAR(q[0].x, 0.85, 1e-12);
    EXPECT_NEAR(q[1].x, 0.75, 1e-12);

    // There is nothing to glue to when the main table has no position, or when the list holds only
    // a member.
    EXPECT_TRUE(posiciones_pegadas({mesa_en(1, "4", "NULL", "NULL")}, 880).empty());
    EXPECT_TRUE(posiciones_pegadas({mesa_en(2, "4", "0.5", "0.5", "NULL", "1")}, 880).empty());
}

TEST(Geometria, ZonasPorPuntoDeCodigoYLasSinZonaAlFinal)
{
    const Filas mesas{
        mesa_en(1, "4", "NULL", "NULL", "'Terraza'"), mesa_en(2, "4", "NULL", "NULL"),
        mesa_en(3, "4", "NULL", "NULL", "'salón'"),   mesa_en(4, "4", "NULL", "NULL", "'Salón'"),
        mesa_en(5, "4", "NULL", "NULL", "'Barra'"),   mesa_en(6, "4", "NULL", "NULL", "'Salón'", "4")};
    const auto z = zonas_para_acomodar(mesas_que_se_acomodan(mesas));
    std::vector<std::string> nombres;
    for (const auto& [zona, tablas] : z) {
        nombres.push_back(zona);
    }
    // Capitals come before lower case, so "salón" is a zone of its own after "Terraza". Tables
    // without a zone go last; an ordinary sort would put the empty name first.
    EXPECT_EQ(nombres, (std::vector<std::string>{"Barra", "Salón", "Terraza", "salón", ""}));
    EXPECT_EQ(z[1].second.size(), 1u); // the joined table 6 is not arranged
}

TEST(Geometria, CeldasDelAcomodoEnUnPlanoDe1200Por700)
{
    // Largest radius 44: cells of at least 196 px, so six zones to a row and eight in two rows.
    Filas mesas;
    // One table per zone, so each position shows directly where its cell lies.
    const char* zonas[] = {"'A'", "'B'", "'C'", "'D'", "'E'", "'F'", "'G'", "'H'"};
    for (int i = 0; i < 8; ++i) {
        mesas.push_back(mesa_en(i + 1, "4", "NULL", "NULL", zonas[i]));
    }
    const auto p = posiciones_por_zonas("hileras", mesas, 1200, 700);
    ASSERT_EQ(p.size(), 8u);
    EXPECT_DOUBLE_EQ(p[0].x * 1200, 100); // centre of the first of six 200 px columns
    EXPECT_DOUBLE_EQ(p[5].x * 1200, 1100);
    EXPECT_DOUBLE_EQ(p[6].x * 1200, 100); // the seventh zone starts the second row
    // The row is 350 high and the table sits halfway between 108 and 256, at 182: slightly below
    // the middle, because 14 pixels more are kept free at the top than at the bottom.
    EXPECT_DOUBLE_EQ(p[0].y * 700, (350 - 94 + 94 + 14) / 2.0);
    EXPECT_GT(p[6].y * 700, 350);

    // One zone alone takes the whole plan; a single table of hileras sits in its centre.
    const auto uno = posiciones_por_zonas("hileras", {mesa_en(1, "4", "NULL", "NULL", "'Salón'")}, 1200, 700);
    EXPECT_DOUBLE_EQ(uno[0].x, 0.5);
    EXPECT_TRUE(posiciones_por_zonas("zonas", {}, 1200, 700).empty());
}

TEST(Geometria, SieteEnRejillaYCincoEnLaOrilla)
{
    Filas siete;
    for (int i = 0; i < 7; ++i) {
        siete.push_back(mesa_en(i + 1, "4", "NULL", "NULL"));
    }
    const auto rejilla = _lugares_en_la_zona("zonas", siete, 0, 300, 0, 300);
    EXPECT_DOUBLE_EQ(rejilla[6].x, 50);  // the last row holds one table, in the first column
    EXPECT_DOUBLE_EQ(rejilla[6].y, 250); // three rows
    EXPECT_DOUBLE_EQ(rejilla[2].x, 250);

    const auto cinco = _lugares_en_la_zona("orilla", Filas(5), 0, 200, 0, 50);
    EXPECT_DOUBLE_EQ(cinco[0].x, 0);
    EXPECT_DOUBLE_EQ(cinco[0].y, 0);
    // Five is the first count that goes round the edge. The third table, 200 along, falls exactly
    // on the top right corner.
    EXPECT_DOUBLE_EQ(cinco[1].x, 100); // 500 px around, 100 apart
    EXPECT_DOUBLE_EQ(cinco[2].x, 200);
    EXPECT_DOUBLE_EQ(cinco[2].y, 0);
}

// ---- the arrangement from the lean read ----

namespace {

struct CasoAcomodo
{
    const char* modo;
    double ancho;
    double alto;
};

class AcomodoLigero : public Mesas, public ::testing::WithParamInterface<CasoAcomodo>
{
  protected:
    // A floor with what changes the layout: zones that differ only by case or accent, tables
    // without zone or capacity, numbers that sort as numbers, a retired table and two groups.
    void SetUp() override
    {
        // Tables are added out of number order, so a read that returns them by id instead of by
        // number gives a different layout.
        Mesas::SetUp();
        const auto diez = db().agregar_mesa("10", std::string("Salón"), 6);
        const auto dos = db().agregar_mesa("2", std::string("Salón"), 4);
        db().agregar_mesa("A", std::string("salón"), 12);
        const auto uno = db().agregar_mesa("1", std::nullopt, 2);
        const auto sin_cupo = db().agregar_mesa("3", std::string("Barra"));
        // Set by hand, so the capacity is NULL whatever the store would fill in. Such a table gets
        // the smallest circle, and the one of 12 gets the largest.
        db().conn().exec("UPDATE mesas SET capacidad = NULL WHERE id = " + std::to_string(sin_cupo));
        const auto b2 = db().agregar_mesa("B2", std::string("Terraza"), 8);
        retirar(db().agregar_mesa("4", std::string("Barra"), 4));
        const auto once = db().agregar_mesa("11", std::string("Terraza"), 4);
        db().agregar_mesa("12", std::string("Barra"), 4);
        for (int i = 20; i < 27; ++i) {
            db().agregar_mesa(std::to_string(i), std::string("Jardín"), 2 + i % 3);
        }
        // This group mixes two zones and a table with none. Members do not take part in the
        // arrangement by zones; they follow table 2 wherever it goes.
        db().juntar_mesas(dos, diez);
        db().juntar_mesas(dos, uno);
        db().juntar_mesas(b2, once);
    }

    // What the arrangement placed before the lean read: full rows, each group glued from the
    // store's own listing of it.
    std::vector<PosicionDeMesa> pegadas_desde_filas(const std::vector<PosicionDeMesa>& principales,
                                                    double ancho)
    {
        std::vector<PosicionDeMesa> todas;
        for (const auto& p : principales) {
            Filas grupo = db().mesas_del_grupo(p.mesa_id);
            // The new position goes into the copy read from the store, where the main table comes
            // first. Without it posiciones_pegadas would start from the stored position, or return
            // nothing for a main table still in the tray. A table on its own adds no position.
            grupo[0].poner("pos_x", p.x);
            grupo[0].poner("pos_y", p.y);
            for (const auto& q : posiciones_pegadas(grupo, ancho)) {
                todas.push_back(q);
            }
        }
        return todas;
    }
};

void esperar_iguales(const std::vector<PosicionDeMesa>& a, const std::vector<PosicionDeMesa>& b)
{
    // Stops the helper before the loop can read past the shorter list. It returns only from this
    // function; the test that called it goes on.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].mesa_id, b[i].mesa_id) << i;
        EXPECT_EQ(a[i].x, b[i].x) << i; // the very same doubles, not merely close
        EXPECT_EQ(a[i].y, b[i].y) << i;
    }
}

} // namespace

TEST_P(AcomodoLigero, LasMismasPosicionesQueDesdeLasFilasCompletas)
{
    const auto& c = GetParam();
    // A single light read feeds both steps, the main tables and then their groups, and each result
    // is checked against the same step worked out from full rows.
    const auto ligeras = db().mesas_para_acomodar();
    const auto principales = posiciones_del_acomodo(c.modo, ligeras, c.ancho, c.alto);
    esperar_iguales(principales, posiciones_por_zonas(c.modo, db().listar_mesas(), c.ancho, c.alto));
    EXPECT_EQ(principales.size(), 12u); // 15 active tables, 3 of them glued; the retired one left out
    const auto pegadas = posiciones_de_los_grupos(ligeras, principales, c.ancho);
    EXPECT_EQ(pegadas.size(), 3u);
    esperar_iguales(pegadas, pegadas_desde_filas(principales, c.ancho));
}

// The 90 by 60 plan is smaller than the largest circle, 108 across, so the comparison also covers
// a plan with no room to spare.
INSTANTIATE_TEST_SUITE_P(Mesas, AcomodoLigero,
                         ::testing::Values(CasoAcomodo{"zonas", 1200, 700}, CasoAcomodo{"hileras", 1200, 700},
                                           CasoAcomodo{"orilla", 1584, 690},
                                           CasoAcomodo{"columnas", 1200, 700}, CasoAcomodo{"zonas", 300, 180},
                                           CasoAcomodo{"orilla", 90, 60}),
                         [](const ::testing::TestParamInfo<CasoAcomodo>& i) {
                             // Test names cannot hold a dot, so the sizes are turned into whole
                             // numbers, as in "orilla_1584x690".
                             return std::string(i.param.modo) + "_" +
                                    std::to_string(static_cast<int>(i.param.ancho)) + "x" +
                                    std::to_string(static_cast<int>(i.param.alto));
                         });

// Uses the parameterised fixture for its floor only. It runs once and has no parameter, so neither
// this test nor SetUp may call GetParam.
TEST_F(AcomodoLigero, LaLecturaLigeraVeLosCambiosDeOtraConexion)
{
    auto ids_de = [](const std::vector<MesaParaAcomodar>& mesas) {
        std::vector<std::int64_t> ids;
        for (const auto& m : mesas) {
            ids.push_back(m.id);
        }
        return ids;
    };
    const auto antes = db().mesas_para_acomodar();
    std::vector<std::int64_t> esperados;
    for (const auto& f : db().listar_mesas()) {
        esperados.push_back(f.entero("id"));
    }
    EXPECT_EQ(ids_de(antes), esperados); // number order: 1, 2, 3, 10, 11, ...

    // Another thread (its own connection) retires a table, adds one, moves a zone and joins two.
    const auto doce = std::stoll(valor("SELECT id FROM mesas WHERE numero = '12'"));
    std::int64_t nueva = 0;
    // Joined at once, so the changes are finished and nueva is set before this thread reads again.
    // The thread closes its own connection before it ends.
    std::thread([&] {
        retirar(std::stoll(valor("SELECT id FROM mesas WHERE numero = 'A'")));
        nueva = db().agregar_mesa("5", std::string("Patio"), 4);
        db().editar_mesa(doce, CambiosMesa{.zona = std::string("Patio")});
        db().juntar_mesas(nueva, doce);
        db().cerrar_conexion_del_hilo();
    }).join();

    // Read on a connection that had already read these tables, so rows kept from the first read
    // would show here as a wrong list or an old zone.
    const auto despues = db().mesas_para_acomodar();
    esperados.clear();
    for (const auto& f : db().listar_mesas()) {
        esperados.push_back(f.entero("id"));
    }
    EXPECT_EQ(ids_de(despues), esperados);
    const auto it = std::find_if(despues.begin(), despues.end(), [&](const auto& m) { return m.id == doce; });
    ASSERT_NE(it, despues.end());
    EXPECT_EQ(it->zona, "Patio");
    // unida_a holds the id of the main table, not its number.
    EXPECT_EQ(it->unida_a, nueva);
    const auto sin_zona =
        std::find_if(despues.begin(), despues.end(), [](const auto& m) { return m.zona.empty(); });
    ASSERT_NE(sin_zona, despues.end());
    // Only table 1 was added without a zone, and its NULL arrives as empty text.
    EXPECT_EQ(sin_zona->capacidad, 2);
}
