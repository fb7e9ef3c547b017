// Promotions: weekdays, running today, the expiry pass, adding, removing and line prices.
// The fixed clock stands on Saturday 2026-03-14 (weekday 5).
#include "comun/datos_test.h"
#include "comun/nombre_de_caso.h"

#include "datos/database.h"

namespace velmora::pruebas {
namespace {

// Every test starts with one product, Arrachera, in category Carnes at a list price of 100; the
// line price tests work out their amounts from it.
class Promociones : public DatosTest
{
  protected:
    void SetUp() override
    {
        // The base fixture goes first because the product is added to its store.
        DatosTest::SetUp();
        m_producto = db().agregar_producto({.nombre = "Arrachera",
                                            .categoria = std::string("Carnes"),
                                            .precio_costo = 40,
                                            .precio_venta = 100});
    }
    std::int64_t producto() const { return m_producto; }
    // The result is dereferenced without a check, so the id must belong to a stored row.
    Fila promocion(std::int64_t id)
    {
        SQLite::Statement st(db().conn(), "SELECT * FROM promociones WHERE id = ?");
        st.bind(1, id);
        return *leer_fila(st);
    }
    // Writes the row directly, past the checks of the agregar_ calls, so a test can store what
    // those would refuse, such as two overlapping promotions of one product. Columns not named
    // take the table's defaults, and text values must bring their own quotes.
    std::int64_t insertar(const std::string& columnas, const std::string& valores)
    {
        db().conn().exec("INSERT INTO promociones (" + columnas + ") VALUES (" + valores + ")");
        return db().conn().getLastInsertRowid();
    }
    void en_dia(int anio, int mes, int dia) { reloj().poner(QDateTime(QDate(anio, mes, dia), QTime(9, 0))); }
    // The highest id is the newest entry, so call this right after the action whose text is being
    // checked.
    std::string ultima_auditoria() { return valor("SELECT detalle FROM auditoria ORDER BY id DESC LIMIT 1"); }

  private:
    std::int64_t m_producto = 0;
};

// ---- weekday lists ----

TEST_F(Promociones, DiasATextoYDeVuelta)
{
    // The stored list is sorted and free of duplicates, so {4, 0, 4} becomes "0,4".
    EXPECT_EQ(Database::dias_a_texto({4, 0, 4}), std::optional<std::string>("0,4"));
    // An empty list gives no value instead of an empty string; either one reads back as an empty
    // list.
    EXPECT_FALSE(Database::dias_a_texto({}));
    // Days run from 0 for Monday to 6 for Sunday, so 7 is refused even beside a valid day.
    EXPECT_THROW(Database::dias_a_texto({1, 7}), ErrorDeRegla);
    try {
        Database::dias_a_texto({-1});
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), "Día de la semana inválido.");
    }
    // Reading is lenient where writing is strict. Spaces around a number are ignored, while "x",
    // the empty pieces and "2a" are dropped whole, so "2a" does not count as 2. The remaining 1, 3
    // and 5 come back in order.
    EXPECT_EQ(Database::dias_de_texto(std::string(" 1, x,3 ,,5,2a")), (std::vector<int>{1, 3, 5}));
    EXPECT_TRUE(Database::dias_de_texto(std::nullopt).empty());
    EXPECT_TRUE(Database::dias_de_texto(std::string("")).empty());
}

struct CasoTextoDias
{
    const char* guardado; // nullptr = null
    const char* texto;
};
class TextoDias : public ::testing::TestWithParam<CasoTextoDias>
{
};
TEST_P(TextoDias, EnPalabras)
{
    const auto& caso = GetParam();
    // A null pointer becomes an absent value, which is not the same input as an empty string.
    const auto guardado = caso.guardado ? std::optional<std::string>(caso.guardado) : std::nullopt;
    EXPECT_EQ(Database::texto_de_dias(guardado), caso.texto);
}
// No list and a list of all seven days read the same. Two days are joined by "y", and with three
// the earlier ones are separated by a comma.
INSTANTIATE_TEST_SUITE_P(Dias, TextoDias,
                         ::testing::Values(CasoTextoDias{nullptr, "todos los días"},
                                           CasoTextoDias{"0,1,2,3,4,5,6", "todos los días"},
                                           CasoTextoDias{"2", "miércoles"},
                                           CasoTextoDias{"5,6", "sábado y domingo"},
                                           CasoTextoDias{"0,1,2", "lunes, martes y miércoles"}),
                         pruebas::NombrePor<&CasoTextoDias::guardado>{});

// A product promotion whose product name is not given falls back to "un platillo", and no scope at
// all reads as all products.
TEST(TextoAlcance, LasCuatroFormas)
{
    EXPECT_EQ(Database::texto_alcance_promocion_dia(std::string("CATEGORIA"), std::string("Bebidas")),
              "categoría 'Bebidas'");
    EXPECT_EQ(
        Database::texto_alcance_promocion_dia(std::string("PRODUCTO"), std::nullopt, std::string("Taco")),
        "'Taco'");
    EXPECT_EQ(Database::texto_alcance_promocion_dia(std::string("PRODUCTO"), std::nullopt), "un platillo");
    EXPECT_EQ(Database::texto_alcance_promocion_dia(std::nullopt, std::nullopt), "todos los productos");
}

// ---- runs today ----

struct CasoCorre
{
    // Null and the empty string both mean that the weekday sets no limit.
    const char* dias;
    const char* inicio;
    const char* fin;
    bool corre;
};
// Promociones is already a fixture, so the parameter comes in through the interface class;
// TestWithParam would bring a second Test base.
class CorreHoy : public Promociones, public ::testing::WithParamInterface<CasoCorre>
{
};
TEST_P(CorreHoy, SabadoCatorce)
{
    const auto& caso = GetParam();
    // Null becomes the SQL word NULL and anything else is quoted, so "" is stored as an empty
    // string and tests a different input.
    auto opcional = [](const char* t) { return t ? "'" + std::string(t) + "'" : std::string("NULL"); };
    // The row is stored with activo 0 and some cases still expect true: _corre_hoy judges the
    // dates and weekdays and leaves the active flag to its callers.
    const auto id = insertar("tipo, producto_id, dias_semana, fecha_inicio, fecha_fin, activo",
                             "'2X1', 1, " + opcional(caso.dias) + ", " + opcional(caso.inicio) + ", " +
                                 opcional(caso.fin) + ", 0");
    EXPECT_EQ(Database::_corre_hoy(promocion(id)), caso.corre);
}
// Both ends of the range are inclusive, so a promotion that starts and ends on the 14th runs.
// Matching weekdays do not help before the start date: "5,6" with a start on the 21st does not run
// yet. An empty start sets no limit, but an end on the 13th is already over.
INSTANTIATE_TEST_SUITE_P(Casos, CorreHoy,
                         ::testing::Values(CasoCorre{"5,6", nullptr, nullptr, true},
                                           CasoCorre{"0,1", nullptr, nullptr, false},
                                           CasoCorre{"", nullptr, nullptr, true},
                                           CasoCorre{"5,6", "2026-03-21", nullptr, false},
                                           CasoCorre{nullptr, "2026-03-14", "2026-03-14", true},
                                           CasoCorre{nullptr, "", "2026-03-13", false},
                                           CasoCorre{nullptr, nullptr, "2026-03-15", true}),
                         pruebas::NombrePor<&CasoCorre::dias>{});

TEST_F(Promociones, ActivasHoyNoMuestraLasQueEmpiezanDespues)
{
    // Saturday is among its days, so only the start date a week ahead keeps this one out of
    // today's list.
    insertar("tipo, producto_id, dias_semana, fecha_inicio", "'2X1', 1, '5,6', '2026-03-21'");
    const auto hoy = insertar("tipo, producto_id, dias_semana", "'3X2', 1, '5'");
    const auto dia = insertar("tipo, porcentaje, alcance", "'PORCENTAJE_DIA', 10, 'TODOS'");
    // The full list does not filter by date, so the promotion that has not started is counted too.
    EXPECT_EQ(db().listar_promociones().size(), 3u);
    const auto activas = db().promociones_activas_hoy();
    ASSERT_EQ(activas.size(), 2u);
    EXPECT_EQ(activas[0].entero("id"), hoy);
    EXPECT_EQ(activas[1].entero("id"), dia);
    // A moment passed in replaces the clock: the 15th is a Sunday, day 6, and this promotion has
    // only day 5.
    EXPECT_FALSE(Database::_corre_hoy(activas[0], QDateTime(QDate(2026, 3, 15), QTime(0, 0))));
}

// ---- expiry and repetition ----

struct CasoVencimiento
{
    const char* repetir; // nullptr: does not repeat
    const char* inicio;
    const char* fin;
    // The date the clock shows when the pass runs.
    QDate hoy;
    // Null here means the start must still be NULL afterwards.
    const char* nuevo_inicio;
    const char* nuevo_fin;
    int activo;
};
class Vencimiento : public Promociones, public ::testing::WithParamInterface<CasoVencimiento>
{
};
TEST_P(Vencimiento, UnaPasada)
{
    const auto& caso = GetParam();
    auto opcional = [](const char* t) { return t ? "'" + std::string(t) + "'" : std::string("NULL"); };
    const auto id =
        insertar("tipo, producto_id, fecha_inicio, fecha_fin, repetir",
                 "'2X1', 1, " + opcional(caso.inicio) + ", '" + caso.fin + "', " + opcional(caso.repetir));
    // One second after midnight shows that the date alone decides: a promotion is over as soon as
    // the day after its end begins, and still valid on the end day itself.
    reloj().poner(QDateTime(caso.hoy, QTime(0, 0, 1)));
    db().desactivar_promociones_vencidas();
    const auto p = promocion(id);
    // The second argument is what texto gives for a NULL column, so both sides compare as the word
    // NULL.
    EXPECT_EQ(p.texto("fecha_inicio", "NULL"), caso.nuevo_inicio ? caso.nuevo_inicio : "NULL");
    EXPECT_EQ(p.texto("fecha_fin"), caso.nuevo_fin);
    EXPECT_EQ(p.entero("activo"), caso.activo);
}
// An expired repeating row moves by the fewest whole periods that bring its end to today or later,
// and its start moves by the same number. Weekly, an end on 09-03 seen on 09-20 passes 09-10 and
// 09-17 and stops at 09-24, three weeks on, so the start goes from 09-01 to 09-22. Months are
// counted from the stored date and cut to the month's length: from 01-31, three months give 04-30,
// too early for 05-01, and four give 05-31. A row that does not repeat keeps its dates and turns
// inactive.
INSTANTIATE_TEST_SUITE_P(
    Periodos, Vencimiento,
    ::testing::Values(
        CasoVencimiento{"SEMANAL", "2026-09-01", "2026-09-03", QDate(2026, 9, 20), "2026-09-22", "2026-09-24",
                        1},
        CasoVencimiento{"SEMANAL", "2026-09-01", "2026-09-03", QDate(2026, 9, 3), "2026-09-01", "2026-09-03",
                        1},
        CasoVencimiento{"SEMANAL", nullptr, "2026-09-03", QDate(2026, 9, 10), nullptr, "2026-09-10", 1},
        CasoVencimiento{"MENSUAL", nullptr, "2026-01-31", QDate(2026, 2, 10), nullptr, "2026-02-28", 1},
        CasoVencimiento{"MENSUAL", "2024-01-01", "2024-01-31", QDate(2024, 2, 10), "2024-02-01", "2024-02-29",
                        1},
        CasoVencimiento{"MENSUAL", "2025-11-30", "2025-12-31", QDate(2026, 1, 15), "2025-12-30", "2026-01-31",
                        1},
        CasoVencimiento{"MENSUAL", "2026-01-31", "2026-01-31", QDate(2026, 5, 1), "2026-05-31", "2026-05-31",
                        1},
        CasoVencimiento{"ANUAL", "2024-02-01", "2024-02-29", QDate(2025, 3, 1), "2026-02-01", "2026-02-28",
                        1},
        CasoVencimiento{"ANUAL", "2023-02-20", "2023-02-28", QDate(2024, 2, 25), "2024-02-20", "2024-02-28",
                        1},
        // k stops at 4000 weeks: 28000 days after the base end.
        CasoVencimiento{"SEMANAL", nullptr, "1900-01-01", QDate(2026, 3, 14), nullptr, "1976-08-30", 1},
        CasoVencimiento{nullptr, "2026-03-01", "2026-03-13", QDate(2026, 3, 14), "2026-03-01", "2026-03-13",
                        0},
        CasoVencimiento{nullptr, "2026-03-01", "2026-03-14", QDate(2026, 3, 14), "2026-03-01", "2026-03-14",
                        1}),
    pruebas::NombrePor<&CasoVencimiento::nuevo_fin>{});

// The end day can shrink for good, because each pass saves its result and the next one starts from
// it.
TEST_F(Promociones, CadaPasadaCuentaDesdeLasFechasGuardadas)
{
    const auto id = insertar("tipo, producto_id, fecha_fin, repetir", "'2X1', 1, '2026-01-31', 'MENSUAL'");
    en_dia(2026, 2, 10);
    db().desactivar_promociones_vencidas();
    en_dia(2026, 3, 20);
    db().desactivar_promociones_vencidas();
    // The first pass cut 01-31 to 02-28. The second adds a month to that saved date and gets
    // 03-28, where counting from the original date would have given 03-31.
    EXPECT_EQ(promocion(id).texto("fecha_fin"), "2026-03-28");
}

// ---- adding a product promotion ----

struct CasoAlta
{
    // A producto_id of 0 stands for the fixture's product, whose id does not exist yet when the
    // parameters are built.
    NuevaPromocionProducto promocion;
    const char* frase;
};
class AltaDeProducto : public Promociones, public ::testing::WithParamInterface<CasoAlta>
{
};
TEST_P(AltaDeProducto, Rechazos)
{
    auto p = GetParam().promocion;
    // Only 0 is replaced, so the case with product 999 keeps its unknown id.
    if (p.producto_id == 0) {
        p.producto_id = producto();
    }
    try {
        db().agregar_promocion_producto(p, "ana");
        ADD_FAILURE() << "se aceptó";
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), GetParam().frase);
    }
    // A refusal must leave nothing behind, neither the promotion nor an audit entry for it.
    EXPECT_EQ(contar("promociones"), 0);
    EXPECT_EQ(contar("auditoria"), 0);
}
// Each case leaves the other fields acceptable, so the sentence shows which rule refused it. A
// special price with only a percentage is told that the price is missing, since the percentage
// means nothing for that type. A repeating promotion needs an end date, because the end is what
// starts the next period.
INSTANTIATE_TEST_SUITE_P(
    Cadena, AltaDeProducto,
    ::testing::Values(
        CasoAlta{{.tipo = "PORCENTAJE_DIA"}, "Tipo de promoción inválido."},
        CasoAlta{{.tipo = "PRECIO_ESPECIAL", .porcentaje = 12}, "Escribe el precio nuevo."},
        CasoAlta{{.tipo = "PRECIO_ESPECIAL", .precio_especial = 0.0},
                 "El precio nuevo tiene que ser mayor que cero."},
        CasoAlta{{.tipo = "PORCENTAJE_PRODUCTO", .porcentaje = 12},
                 "El porcentaje debe ser 10, 15, 20, 25, 30, 40, 50, 60."},
        CasoAlta{{.tipo = "PORCENTAJE_PRODUCTO"}, "El porcentaje debe ser 10, 15, 20, 25, 30, 40, 50, 60."},
        CasoAlta{{.tipo = "2X1", .dias_duracion = 5}, "Duración de promoción inválida."},
        CasoAlta{{.tipo = "2X1", .repetir = std::string("DIARIO")}, "Forma de repetición inválida."},
        CasoAlta{{.tipo = "2X1", .dias_semana = {3, 9}}, "Día de la semana inválido."},
        CasoAlta{{.tipo = "2X1",
                  .fecha_inicio = std::string("2026-03-20"),
                  .fecha_fin = std::string("2026-03-19")},
                 "La promoción no puede terminar antes de empezar."},
        CasoAlta{
            {.tipo = "2X1", .repetir = std::string("SEMANAL")},
            "Para que se repita, ponle una fecha de término: una promoción que no termina no puede volver a "
            "empezar."},
        CasoAlta{{.producto_id = 999, .tipo = "3X2"}, "El producto seleccionado no existe."}),
    pruebas::NombrePor<&CasoAlta::frase>{});

TEST_F(Promociones, AltaDeProductoGuardaYAudita)
{
    // The special price does not belong to a percentage promotion; it is passed to check that it
    // is not stored.
    const auto id = db().agregar_promocion_producto({.producto_id = producto(),
                                                     .tipo = "PORCENTAJE_PRODUCTO",
                                                     .porcentaje = 15,
                                                     .dias_duracion = 7,
                                                     .dias_semana = {5},
                                                     .precio_especial = 99.0},
                                                    "ana");
    const auto p = promocion(id);
    EXPECT_EQ(p.texto("nombre_producto"), "Arrachera");
    // Without an explicit end, the duration counts from today: 14 March plus 7 days is the 21st.
    EXPECT_EQ(p.texto("fecha_fin"), "2026-03-21");
    EXPECT_TRUE(p.es_nulo("precio_especial"));
    EXPECT_EQ(p.texto("alcance"), "TODOS");
    EXPECT_EQ(p.texto("dias_semana"), "5");
    EXPECT_EQ(ultima_auditoria(), "Promoción 15% en 'Arrachera', vence 2026-03-21, sábado");

    const auto otro = db().agregar_producto({.nombre = "Rib eye"});
    // Both a duration and an end date are given, and the date wins: three days would have ended on
    // 2026-03-17.
    db().agregar_promocion_producto({.producto_id = otro,
                                     .tipo = "PRECIO_ESPECIAL",
                                     .porcentaje = 10,
                                     .dias_duracion = 3,
                                     .fecha_fin = std::string("2026-04-01"),
                                     .repetir = std::string("MENSUAL"),
                                     .precio_especial = 1250.0});
    EXPECT_EQ(ultima_auditoria(),
              "Promoción precio $1,250.00 en 'Rib eye', vence 2026-04-01 y se repite (mensual)");
    // The percentage passed with a special price is dropped as well; IS NULL answers 1 when the
    // column is empty.
    EXPECT_EQ(valor("SELECT porcentaje IS NULL FROM promociones WHERE producto_id = " + std::to_string(otro)),
              "1");

    const auto tercero = db().agregar_producto({.nombre = "Taco"});
    db().agregar_promocion_producto({.producto_id = tercero, .tipo = "2X1"});
    EXPECT_EQ(ultima_auditoria(), "Promoción 2X1 en 'Taco'");
}

TEST_F(Promociones, DosPromocionesDeUnProductoSoloEnDiasDistintos)
{
    // Monday and Tuesday are taken from here on, and the attempts below are measured against them.
    db().agregar_promocion_producto({.producto_id = producto(), .tipo = "2X1", .dias_semana = {0, 1}});
    try {
        // Days {1, 2} overlap on Tuesday alone, and one shared day is enough to refuse.
        db().agregar_promocion_producto({.producto_id = producto(), .tipo = "2X1", .dias_semana = {1, 2}});
        ADD_FAILURE();
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), "Ese producto ya tiene una promoción activa esos días.");
    }
    try {
        // No days means every day, so this overlaps too, and the sentence then leaves out "esos
        // días".
        db().agregar_promocion_producto({.producto_id = producto(), .tipo = "3X2"});
        ADD_FAILURE();
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), "Ese producto ya tiene una promoción activa.");
    }
    // Thursday is free, so a second promotion of the same product is accepted.
    EXPECT_GT(db().agregar_promocion_producto({.producto_id = producto(), .tipo = "2X1", .dias_semana = {3}}),
              0);
    // Day promotions are no conflict.
    db().agregar_promocion_dia({.porcentaje = 10, .alcance = "PRODUCTO", .producto_id = producto()});
    // Two product promotions and one day promotion remain; the two refused ones stored nothing.
    EXPECT_EQ(contar("promociones"), 3);
}

TEST_F(Promociones, AltaDeProductoPasaPrimeroLaDeVencimiento)
{
    // This row is still marked active although its end date has passed, and it covers every day.
    const auto vieja =
        insertar("tipo, producto_id, fecha_fin", "'2X1', " + std::to_string(producto()) + ", '2026-03-01'");
    // Adding runs the expiry pass before it looks for conflicts. Without that order the old 2X1
    // would still count as active and the 3X2 would be refused.
    EXPECT_GT(db().agregar_promocion_producto({.producto_id = producto(), .tipo = "3X2"}), 0);
    EXPECT_EQ(promocion(vieja).entero("activo"), 0);
}

// ---- adding a day promotion ----

struct CasoDia
{
    NuevaPromocionDia promocion;
    const char* frase;
};
class AltaDeDia : public Promociones, public ::testing::WithParamInterface<CasoDia>
{
};
TEST_P(AltaDeDia, Rechazos)
{
    try {
        db().agregar_promocion_dia(GetParam().promocion);
        ADD_FAILURE() << "se aceptó";
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(), GetParam().frase);
    }
    // The refusal comes before anything is inserted.
    EXPECT_EQ(contar("promociones"), 0);
}
// The cases pin limits that are easy to loosen by accident: a category made only of spaces counts
// as none, 10 days is not an offered duration, and 35 is not an offered percentage. Choosing no
// dish and choosing one that does not exist give different sentences.
INSTANTIATE_TEST_SUITE_P(
    Cadena, AltaDeDia,
    ::testing::Values(
        CasoDia{{.porcentaje = 10, .alcance = "MESA"}, "Alcance de descuento inválido."},
        CasoDia{{.porcentaje = 10, .tipo = "PRECIO_ESPECIAL"}, "Tipo de promoción inválido."},
        CasoDia{{.tipo = "2X1"},
                "Un 2x1 va sobre una categoría o sobre un producto, no sobre todo el negocio."},
        CasoDia{{.alcance = "PRODUCTO", .producto_id = 1, .tipo = "3X2"},
                "Un 3x2 va sobre una categoría o sobre un producto, no sobre todo el negocio."},
        CasoDia{{.porcentaje = 35}, "El porcentaje debe ser 10, 15, 20, 25, 30, 40, 50, 60."},
        CasoDia{{.porcentaje = 10, .dias_duracion = 10}, "Duración de promoción inválida."},
        CasoDia{{.porcentaje = 10, .dia_semana = 7}, "Día de la semana inválido."},
        CasoDia{{.porcentaje = 10, .alcance = "CATEGORIA", .alcance_categoria = std::string("  ")},
                "Elige una categoría para este descuento."},
        CasoDia{{.porcentaje = 10, .alcance = "PRODUCTO"}, "Elige un platillo para este descuento."},
        CasoDia{{.porcentaje = 10, .alcance = "PRODUCTO", .producto_id = 999},
                "El platillo seleccionado no existe."}),
    pruebas::NombrePor<&CasoDia::frase>{});

TEST_F(Promociones, AltaDeDiaGuardaYAudita)
{
    // No scope is given, so the promotion covers everything, and the category and product passed
    // along must not be stored with it.
    const auto id = db().agregar_promocion_dia({.porcentaje = 20,
                                                .alcance_categoria = std::string("Bebidas"),
                                                .dias_semana = std::vector<int>{1, 0},
                                                .producto_id = producto(),
                                                .dias_duracion = 3},
                                               "ana");
    auto p = promocion(id);
    EXPECT_TRUE(p.es_nulo("alcance_categoria"));
    EXPECT_TRUE(p.es_nulo("producto_id"));
    // With a list of days the single-day column stays empty; the list {1, 0} is saved in order as
    // "0,1".
    EXPECT_TRUE(p.es_nulo("dia_semana"));
    EXPECT_EQ(p.texto("dias_semana"), "0,1");
    EXPECT_EQ(ultima_auditoria(), "Descuento 20% (lunes y martes) en todos los productos, vence 2026-03-17");

    // A single day fills both columns, dia_semana with 4 and the list with "4". The percentage is
    // dropped because a 2X1 has none.
    const auto cat = db().agregar_promocion_dia({.porcentaje = 50,
                                                 .dia_semana = 4,
                                                 .alcance = "CATEGORIA",
                                                 .alcance_categoria = std::string("Bebidas"),
                                                 .tipo = "2X1"});
    p = promocion(cat);
    EXPECT_TRUE(p.es_nulo("porcentaje"));
    EXPECT_EQ(p.entero("dia_semana"), 4);
    EXPECT_EQ(p.texto("dias_semana"), "4");
    EXPECT_EQ(ultima_auditoria(), "2x1 (viernes) en categoría 'Bebidas'");

    db().agregar_promocion_dia({.porcentaje = 10, .alcance = "PRODUCTO", .producto_id = producto()});
    EXPECT_EQ(ultima_auditoria(), "Descuento 10% (todos los días) en 'Arrachera'");
}

// ---- removing ----

TEST_F(Promociones, QuitarEscribeSuDetalle)
{
    // One promotion of each kind, since the audit text of a removal depends on the type and scope
    // of the row.
    const auto dia = db().agregar_promocion_dia({.porcentaje = 20, .dias_semana = std::vector<int>{0, 1}});
    const auto prod = db().agregar_promocion_producto({.producto_id = producto(), .tipo = "2X1"});
    const auto cat = db().agregar_promocion_dia(
        {.alcance = "CATEGORIA", .alcance_categoria = std::string("Bebidas"), .tipo = "3X2"});
    db().eliminar_promocion(dia, "ana");
    EXPECT_EQ(ultima_auditoria(), "Quitó descuento 20% (lunes y martes)");
    db().eliminar_promocion(prod);
    EXPECT_EQ(ultima_auditoria(), "Quitó promoción de 'Arrachera'");
    db().eliminar_promocion(cat);
    // The text for a category promotion says "la categoría" without naming it.
    EXPECT_EQ(ultima_auditoria(), "Quitó promoción 3x2 en la categoría");
    // Removing deletes the row; it is not merely marked inactive.
    EXPECT_EQ(contar("promociones"), 0);
    // The table is empty by now, so 42 matches nothing. The call is still accepted and leaves an
    // audit entry with the bare id.
    db().eliminar_promocion(42);
    EXPECT_EQ(ultima_auditoria(), "Quitó promoción (id 42)");
    EXPECT_EQ(valor("SELECT accion FROM auditoria ORDER BY id DESC"), "ELIMINAR_PROMOCION");
}

// ---- one promotion on one line ----

struct CasoMultiple
{
    const char* tipo;
    std::int64_t cantidad;
    double pagado; // at a unit price of 10
};
// The calculation is static and works on a row built by hand, so no store is needed.
class VariasPorUna : public ::testing::TestWithParam<CasoMultiple>
{
};
TEST_P(VariasPorUna, CuentaDentroDeUnaLinea)
{
    const auto& caso = GetParam();
    // A Fila pairs a shared list of column names with values in the same order. One column is
    // enough here: these two types take nothing else from the promotion.
    Fila p(std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"tipo"}),
           {std::string(caso.tipo)});
    const auto r = Database::_subtotal_de_promocion(p, caso.cantidad, 10, "x");
    EXPECT_DOUBLE_EQ(r.subtotal, caso.pagado);
    // The "x" passed as the last argument must not appear in the label of either type.
    EXPECT_EQ(r.etiqueta, std::string(caso.tipo) == "2X1" ? "Promoción 2x1" : "Promoción 3x2");
}
// Full groups are discounted and the rest pays in full. Five at 2X1 are two pairs and one loose
// unit, so 3 are paid: 30. Seven at 3X2 are two groups of three, paying 4, and one loose unit, so
// 5 are paid: 50. Two units at 3X2 make no group and cost 20.
INSTANTIATE_TEST_SUITE_P(Cantidades, VariasPorUna,
                         ::testing::Values(CasoMultiple{"2X1", 5, 30}, CasoMultiple{"2X1", 1, 10},
                                           CasoMultiple{"2X1", 2, 10}, CasoMultiple{"2X1", 0, 0},
                                           CasoMultiple{"3X2", 7, 50}, CasoMultiple{"3X2", 2, 20},
                                           CasoMultiple{"3X2", 3, 20}, CasoMultiple{"3X2", 6, 40}),
                         pruebas::NombrePor<&CasoMultiple::tipo>{});

// ---- the best line price ----

TEST_F(Promociones, ElMejorPrecioSinCombinar)
{
    db().agregar_promocion_producto(
        {.producto_id = producto(), .tipo = "PRECIO_ESPECIAL", .precio_especial = 80.0});
    db().agregar_promocion_dia({.porcentaje = 15});
    // The special price replaces the list price as the base, and then the discounts compete on it.
    // The day's 15% gives 80 x 0.85 = 68 and the client's 10% gives 72, so the day wins. They are
    // not added together, which would give 61.2.
    const auto r = db().calcular_subtotal_linea(producto(), std::string("Carnes"), 1, 100, 10);
    EXPECT_DOUBLE_EQ(r.subtotal, 68);
    EXPECT_EQ(r.etiqueta, std::optional<std::string>("Promoción del día (15%)"));
    // The client's discount is taken on the special price: 2 x 80 x 0.5.
    const auto cliente = db().calcular_subtotal_linea(producto(), std::string("Carnes"), 2, 100, 50);
    EXPECT_DOUBLE_EQ(cliente.subtotal, 80);
    EXPECT_EQ(cliente.etiqueta, std::optional<std::string>("Descuento cliente (50%)"));
}

// A special price is the product's price, not an offer that must beat the list. At 120 against a
// list price of 100, two units cost 240.
TEST_F(Promociones, PrecioEspecialPuedeSerMayorQueLista)
{
    db().agregar_promocion_producto(
        {.producto_id = producto(), .tipo = "PRECIO_ESPECIAL", .precio_especial = 120.0});
    const auto r = db().calcular_subtotal_linea(producto(), std::nullopt, 2, 100);
    EXPECT_DOUBLE_EQ(r.subtotal, 240);
    EXPECT_EQ(r.etiqueta, std::optional<std::string>("Precio especial"));
}

struct CasoEmpate
{
    // Used as the test's name, because the other fields repeat between cases.
    const char* nombre;
    double producto; // % of the product promotion, 0 = none
    double dia;      // % of the day promotion, 0 = none
    double cliente;
    double subtotal;
    const char* etiqueta; // nullptr = list price
};
// The candidates are tried in the order product, day, client, and a later one wins only with a
// strictly lower subtotal.
class Empates : public Promociones, public ::testing::WithParamInterface<CasoEmpate>
{
};
TEST_P(Empates, GanaElCandidatoAnterior)
{
    const auto& caso = GetParam();
    if (caso.producto > 0) {
        db().agregar_promocion_producto(
            {.producto_id = producto(), .tipo = "PORCENTAJE_PRODUCTO", .porcentaje = caso.producto});
    }
    if (caso.dia > 0) {
        db().agregar_promocion_dia({.porcentaje = caso.dia});
    }
    const auto r = db().calcular_subtotal_linea(producto(), std::string("Carnes"), 1, 100, caso.cliente);
    EXPECT_DOUBLE_EQ(r.subtotal, caso.subtotal);
    // When nothing lowers the price the label is absent, not an empty text.
    EXPECT_EQ(r.etiqueta, caso.etiqueta ? std::optional<std::string>(caso.etiqueta) : std::nullopt);
}
// At 20% against 20% both give 80 and the product keeps the label; at 10% against 10% the day
// keeps it over the client. With 12.5% the client reaches 87.5 against the product's 90 and takes
// it. The label shows 12.5 with its decimal but 10 without one.
INSTANTIATE_TEST_SUITE_P(
    Orden, Empates,
    ::testing::Values(CasoEmpate{"ProductoContraDia", 20, 20, 0, 80, "Promoción producto (20%)"},
                      CasoEmpate{"DiaContraCliente", 0, 10, 10, 90, "Promoción del día (10%)"},
                      CasoEmpate{"ProductoContraCliente", 15, 0, 15, 85, "Promoción producto (15%)"},
                      CasoEmpate{"ClienteMejor", 10, 0, 12.5, 87.5, "Descuento cliente (12.5%)"},
                      CasoEmpate{"SinNada", 0, 0, 0, 100, nullptr}),
    [](const auto& prueba) { return std::string(prueba.param.nombre); });

TEST_F(Promociones, ElDiaSeTomaPorIdYSoloSiMejora)
{
    db().agregar_promocion_dia({.porcentaje = 10});
    db().agregar_promocion_dia({.porcentaje = 30, .dias_semana = std::vector<int>{0}}); // Monday only
    db().agregar_promocion_dia({.porcentaje = 20});
    // The list price is 30. The first promotion gives 27, the Monday one would give 21 but does
    // not run on a Saturday, and the last gives 24, which is better than 27 and takes its place.
    const auto r = db().calcular_subtotal_linea(producto(), std::nullopt, 3, 10);
    EXPECT_DOUBLE_EQ(r.subtotal, 24);
    EXPECT_EQ(r.etiqueta, std::optional<std::string>("Promoción del día (20%)"));
}

struct CasoCobertura
{
    const char* alcance;
    const char* categoria_promo;
    // Tells whether the line has a product id; one without it stands for something typed in by
    // hand.
    bool con_producto;
    const char* categoria_linea; // nullptr = the line has none
    bool cubre;
};
class Cobertura : public Promociones, public ::testing::WithParamInterface<CasoCobertura>
{
};
TEST_P(Cobertura, DeUnaPromocionDelDia)
{
    const auto& caso = GetParam();
    // A second product lets the product scope be tested on something other than the fixture's
    // product.
    const auto otro = db().agregar_producto({.nombre = "Otro"});
    NuevaPromocionDia d{.porcentaje = 50, .alcance = caso.alcance};
    if (caso.categoria_promo) {
        d.alcance_categoria = std::string(caso.categoria_promo);
    }
    if (std::string(caso.alcance) == "PRODUCTO") {
        d.producto_id = otro;
    }
    db().agregar_promocion_dia(d);
    // With the product scope, the line uses the product the promotion names; in the other scopes
    // the fixture's product will do.
    const std::optional<std::int64_t> linea_producto =
        caso.con_producto
            ? std::optional<std::int64_t>(std::string(caso.alcance) == "PRODUCTO" ? otro : producto())
            : std::nullopt;
    const auto linea_categoria =
        caso.categoria_linea ? std::optional<std::string>(caso.categoria_linea) : std::nullopt;
    const auto r = db().calcular_subtotal_linea(linea_producto, linea_categoria, 2, 10);
    // Two units at 10 cost 20, and the 50% promotion halves that only if it covers the line.
    EXPECT_DOUBLE_EQ(r.subtotal, caso.cubre ? 10 : 20);
}
INSTANTIATE_TEST_SUITE_P(Alcances, Cobertura,
                         ::testing::Values(CasoCobertura{"CATEGORIA", "Bebidas", true, "Bebidas", true},
                                           CasoCobertura{"CATEGORIA", "Bebidas", true, "bebidas", false},
                                           CasoCobertura{"CATEGORIA", "Bebidas", true, nullptr, false},
                                           CasoCobertura{"CATEGORIA", "Bebidas", false, "Bebidas", false},
                                           CasoCobertura{"TODOS", nullptr, true, nullptr, true},
                                           CasoCobertura{"TODOS", nullptr, false, nullptr, false},
                                           CasoCobertura{"PRODUCTO", nullptr, true, nullptr, true}),
                         pruebas::NombrePor<&CasoCobertura::alcance>{});

TEST_F(Promociones, DosPorUnoDeCategoriaNoJuntaPlatillosDistintos)
{
    db().agregar_promocion_dia(
        {.alcance = "CATEGORIA", .alcance_categoria = std::string("Carnes"), .tipo = "2X1"});
    // A category 2X1 counts units inside one line, so a single unit finds no partner and pays the
    // full 100.
    EXPECT_DOUBLE_EQ(db().calcular_subtotal_linea(producto(), std::string("Carnes"), 1, 100).subtotal, 100);
    // Four units of one dish are two pairs, so two are paid.
    const auto r = db().calcular_subtotal_linea(producto(), std::string("Carnes"), 4, 100);
    EXPECT_DOUBLE_EQ(r.subtotal, 200);
    EXPECT_EQ(r.etiqueta, std::optional<std::string>("Promoción 2x1"));
}

TEST_F(Promociones, PrecioNoPasaLaDeVencimientoNiEscribe)
{
    // It ended yesterday and repeats weekly, so an expiry pass would move its end to 2026-03-20
    // and make it run again.
    const auto id =
        insertar("tipo, porcentaje, fecha_fin, repetir", "'PORCENTAJE_DIA', 50, '2026-03-13', 'SEMANAL'");
    const auto r = db().calcular_subtotal_linea(producto(), std::nullopt, 1, 100);
    // Pricing skips the ended promotion and does not renew it, so the line keeps its list price;
    // the unchanged date below shows that reading a price writes nothing.
    EXPECT_DOUBLE_EQ(r.subtotal, 100);
    EXPECT_EQ(promocion(id).texto("fecha_fin"), "2026-03-13");
    // An inactive row never prices.
    db().conn().exec("UPDATE promociones SET fecha_fin = NULL, activo = 0");
    EXPECT_DOUBLE_EQ(db().calcular_subtotal_linea(producto(), std::nullopt, 1, 100).subtotal, 100);
}

// The product promotion is the first running one of THAT product, by id; a later, better one of
// the same product and another product's promotion do not price the line.
TEST_F(Promociones, LaPromocionDeProductoEsLaPrimeraQueCorreDeEseProducto)
{
    const auto otro = db().agregar_producto({.nombre = "Otro", .precio_venta = 100});
    const auto id_otro = std::to_string(otro);
    const auto id_mio = std::to_string(producto());
    // Rows go in by plain SQL because agregar_promocion_producto refuses overlapping promotions of
    // one product. Their order matters, since ids rise with each insert.
    insertar("tipo, producto_id, porcentaje", "'PORCENTAJE_PRODUCTO', " + id_otro + ", 50");
    insertar("tipo, producto_id, dias_semana", "'3X2', " + id_mio + ", '0'"); // Monday only
    insertar("tipo, producto_id, porcentaje, fecha_fin",                      // ended yesterday
             "'PORCENTAJE_PRODUCTO', " + id_mio + ", 40, '2026-03-13'");
    insertar("tipo, producto_id, porcentaje", "'PORCENTAJE_PRODUCTO', " + id_mio + ", 10");
    insertar("tipo, producto_id, porcentaje", "'PORCENTAJE_PRODUCTO', " + id_mio + ", 30");
    // For this product the Monday 3X2 and the ended 40% are passed over, and the 10% is the first
    // that runs: 300 x 0.9 = 270. The later 30% would give 210 but is not considered.
    const auto r = db().calcular_subtotal_linea(producto(), std::nullopt, 3, 100);
    EXPECT_DOUBLE_EQ(r.subtotal, 270);
    EXPECT_EQ(r.etiqueta, std::optional<std::string>("Promoción producto (10%)"));
    // The other product's own 50% does apply to its line, so the row was valid and was left out
    // above only because of the product.
    EXPECT_DOUBLE_EQ(db().calcular_subtotal_linea(otro, std::nullopt, 1, 100).subtotal, 50);
}

// A sale prices every line as calcular_subtotal_linea does, each against its own product.
TEST_F(Promociones, UnaVentaCobraCadaLineaComoSuPrecioDeLinea)
{
    const auto otro = db().agregar_producto({.nombre = "Agua", .categoria = std::string("Bebidas")});
    db().agregar_promocion_producto({.producto_id = producto(), .tipo = "2X1"});
    db().agregar_promocion_dia(
        {.porcentaje = 20, .alcance = "CATEGORIA", .alcance_categoria = std::string("Bebidas")});
    // Fills only the fields that affect the price; the rest of the cart line keeps its defaults.
    auto renglon = [](std::int64_t cantidad, const char* nombre, double precio,
                      std::optional<std::int64_t> producto_id, std::optional<std::string> categoria) {
        RenglonCarrito r;
        r.cantidad = cantidad;
        r.nombre = nombre;
        r.precio_unitario = precio;
        r.producto_id = producto_id;
        r.categoria = std::move(categoria);
        return r;
    };
    // Each line is won by a different kind of discount: the product promotion, the day promotion
    // and the client's 10%.
    const std::vector<RenglonCarrito> carrito{renglon(3, "Arrachera", 100, producto(), std::string("Carnes")),
                                              renglon(2, "Agua", 25, otro, std::string("Bebidas")),
                                              renglon(1, "Descorche", 50, std::nullopt, std::nullopt)};
    double esperado = 0;
    for (const auto& r : carrito) {
        esperado +=
            db().calcular_subtotal_linea(r.producto_id, r.categoria, r.cantidad, r.precio_unitario, 10)
                .subtotal;
    }
    // Arrachera pays two of three, 200, against 270 with the client's discount. Agua costs 50 less
    // 20%, 40, against 45. Descorche has no product, so only the client's 10% applies: 45.
    EXPECT_DOUBLE_EQ(esperado, 200 + 40 + 45);
    // The last argument is the same 10% client discount used in the loop above; with another value
    // the sums would not agree.
    const auto venta =
        db().registrar_venta(carrito, "Efectivo", std::nullopt, std::nullopt, std::nullopt, 10);
    EXPECT_EQ(valor("SELECT total FROM ventas WHERE id = " + std::to_string(venta)), "285.0");
    // The inner query sorts by id before the subtotals are joined, so they can be compared in cart
    // order. Checking each one catches errors that cancel out in the total.
    EXPECT_EQ(valor("SELECT group_concat(subtotal, ' ') FROM (SELECT subtotal FROM venta_detalle "
                    "WHERE venta_id = " +
                    std::to_string(venta) + " ORDER BY id)"),
              "200.0 40.0 45.0");
}

TEST_F(Promociones, LineaSinProductoSoloDescuentoDeCliente)
{
    // This would halve the line to 50 if it covered it, but a line without a product takes no
    // promotion, even one for all products.
    db().agregar_promocion_dia({.porcentaje = 50});
    const auto r = db().calcular_subtotal_linea(std::nullopt, std::nullopt, 2, 50, 10);
    // Two units at 50 make 100, and the client's 10% leaves 90.
    EXPECT_DOUBLE_EQ(r.subtotal, 90);
    EXPECT_EQ(r.etiqueta, std::optional<std::string>("Descuento cliente (10%)"));
}

} // namespace
} // namespace velmora::pruebas
