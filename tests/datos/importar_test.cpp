// The menu import plan, the all-or-nothing import and the export.
#include "comun/datos_test.h"
#include "comun/nombre_de_caso.h"

#include "datos/database.h"

#include <SQLiteCpp/Statement.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace velmora::pruebas {
namespace {

// The defaults fill in a sellable row, so a case spells out only what it tests. An empty
// presentation, code or station stands for a cell left blank in the file.
RenglonImportado renglon(const std::string& nombre, const std::string& presentacion = "",
                         const std::string& codigo = "", double precio = 100, double costo = 0,
                         const std::string& categoria = "Bebidas", const std::string& area = "")
{
    RenglonImportado r;
    r.nombre = nombre;
    r.presentacion = presentacion;
    r.codigo = codigo;
    r.precio_venta = precio;
    r.precio_costo = costo;
    r.categoria = categoria;
    r.area = area;
    // The blanks at both ends are there for the trim: UnPlatilloConDosPresentaciones expects the
    // stored description without them.
    r.descripcion = " " + nombre + " de la casa ";
    return r;
}

class ImportarTest : public DatosTest
{
  protected:
    // Inserts with plain SQL, so no store rule or audit entry gets in the way and an inactive dish
    // can be set up directly. Price 40 and cost 15 are fixed; the export test reads that 15 back.
    std::int64_t producto(const std::string& nombre, int activo = 1, const std::string& categoria = "Bebidas",
                          std::optional<std::int64_t> area = std::nullopt)
    {
        SQLite::Statement st(db().conn(),
                             "INSERT INTO productos (nombre, categoria, precio_venta, precio_costo, "
                             "activo, area_id) VALUES (?, ?, 40, 15, ?, ?)");
        st.bind(1, nombre);
        st.bind(2, categoria);
        st.bind(3, activo);
        // A parameter left unbound is NULL in SQLite, so skipping the bind gives a dish without a
        // station. variante() uses the same trick for presentation and code.
        if (area) {
            st.bind(4, *area);
        }
        st.exec();
        return db().conn().getLastInsertRowid();
    }
    void variante(std::int64_t producto_id, const std::optional<std::string>& presentacion,
                  const std::optional<std::string>& codigo, int activo = 1)
    {
        SQLite::Statement st(db().conn(), "INSERT INTO variantes (producto_id, presentacion, codigo, activo) "
                                          "VALUES (?, ?, ?, ?)");
        st.bind(1, producto_id);
        if (presentacion) {
            st.bind(2, *presentacion);
        }
        if (codigo) {
            st.bind(3, *codigo);
        }
        st.bind(4, activo);
        st.exec();
    }
    // Everything an import may touch, to compare before and after.
    std::string catalogo()
    {
        // COALESCE is needed because joining text with NULL gives NULL in SQL: a missing setting
        // would blank the whole fingerprint, and two different catalogues could compare equal. It
        // holds row counts only, so a row edited in place does not show.
        return valor(
            "SELECT (SELECT COUNT(*) FROM productos) || '|' || (SELECT COUNT(*) FROM variantes) || '|' || "
            "(SELECT COUNT(*) FROM areas) || '|' || (SELECT COUNT(*) FROM auditoria) || '|' || "
            "COALESCE((SELECT valor FROM config WHERE clave = 'categorias_producto_propias'), '-')");
    }
};

// ---- the plan against what the catalogue holds ----

struct CasoPlan
{
    RenglonImportado fila;
    const char* accion;
    // Compared as the full sentence, and also handed to NombrePor to name the case.
    const char* motivo;
};

// ImportarTest is already a test fixture, so the parameter comes in through WithParamInterface
// rather than TestWithParam, which would bring a second Test base.
class PlanContraElCatalogo : public ImportarTest, public ::testing::WithParamInterface<CasoPlan>
{
};

TEST_P(PlanContraElCatalogo, AccionYMotivo)
{
    const auto cerveza = producto("Cerveza nacional");
    variante(cerveza, "Clara", "CER-CLA");
    // Inactive, yet it still counts: one case below meets it by presentation and another by its
    // code, and both rows are skipped.
    variante(cerveza, "Oscura", "CER-OSC", 0);
    variante(producto("Flan"), std::nullopt, std::nullopt);
    variante(producto("Viejo", 0), std::nullopt, std::nullopt);
    const auto antes = catalogo();

    const auto plan = db().revisar_menu_para_importar({GetParam().fila});
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].accion, GetParam().accion);
    EXPECT_EQ(plan[0].motivo, GetParam().motivo);
    EXPECT_EQ(plan[0].nombre, GetParam().fila.nombre);
    // Planning must write nothing. The fingerprint includes the audit count, so even a log entry
    // for having looked would fail here.
    EXPECT_EQ(catalogo(), antes);
}

// Names and presentations match without regard to case or outer blanks, but the reason quotes the
// row as it came: " oscura " finds "Oscura" and is reported with its blanks. A taken code is
// enough to skip a row whose dish is new, as with "Refresco". An inactive dish does not hold its
// name, so "Viejo" is created.
INSTANTIATE_TEST_SUITE_P(
    Importar, PlanContraElCatalogo,
    ::testing::Values(
        CasoPlan{renglon("Cerveza nacional", "Clara"), "omitir", "ya existe Cerveza nacional «Clara»"},
        CasoPlan{renglon("CERVEZA NACIONAL", " oscura "), "omitir", "ya existe CERVEZA NACIONAL « oscura »"},
        CasoPlan{renglon("Refresco", "Cola", "CER-OSC"), "omitir", "el código «CER-OSC» ya está usado"},
        CasoPlan{renglon("cerveza nacional", "Ámbar"), "presentacion",
                 "presentación nueva de cerveza nacional"},
        CasoPlan{renglon("Flan"), "omitir", "ya existe Flan sin presentación"},
        CasoPlan{renglon("Viejo"), "crear", "platillo nuevo"}),
    pruebas::NombrePor<&CasoPlan::motivo>{});

// ---- the plan within one file ----

TEST_F(ImportarTest, UnPlatilloConDosPresentaciones)
{
    // Order matters: the first row creates the dish, and the second, written in another case,
    // attaches to it even though the catalogue was empty when the import began. The stored name
    // keeps the first row's spelling.
    const auto r = db().importar_menu(
        {renglon("Cerveza nacional", "Clara"), renglon("cerveza nacional", "Oscura")}, "ana");
    ASSERT_EQ(r.plan.size(), 2u);
    EXPECT_EQ(r.plan[0].accion, "crear");
    EXPECT_EQ(r.plan[1].accion, "presentacion");
    // The two counters do not overlap. The row that creates a dish also brings its first
    // presentation, but it counts only under creados, so two variants are stored while
    // presentaciones says 1.
    EXPECT_EQ(r.creados, 1);
    EXPECT_EQ(r.presentaciones, 1);
    EXPECT_EQ(contar("productos"), 1);
    EXPECT_EQ(valor("SELECT group_concat(presentacion) FROM variantes WHERE producto_id = 1"),
              "Clara,Oscura");
    // The closing 0001 is the four flags in order: no stock control, no stock alert, not an
    // example, active. The two blanks before it must be empty text, since a NULL in either would
    // turn the whole result into NULL.
    EXPECT_EQ(
        valor("SELECT nombre || '|' || descripcion || '|' || tipo_producto || '|' || proveedor || '|' || "
              "controla_stock || alerta_stock || es_ejemplo || activo FROM productos"),
        "Cerveza nacional|Cerveza nacional de la casa|||0001");
    // One entry covers the whole batch, so it points at no single dish: the 1 in fourth place is
    // the result of the IS NULL test on entidad_id.
    EXPECT_EQ(valor("SELECT empleado_usuario || '|' || accion || '|' || entidad || '|' || (entidad_id IS "
                    "NULL) || '|' "
                    "|| detalle FROM auditoria"),
              "ana|IMPORTAR_MENU|productos|1|Importó 1 platillo(s) y 1 presentación(es) desde un archivo");
}

TEST_F(ImportarTest, RepetidosEnElMismoArchivo)
{
    // The plan has to remember the rows it has already accepted. Row 1 repeats row 0 in another
    // case, and row 2 is a different dish with row 0's code; neither is in the database yet. Row 3
    // shows that a skipped row does not stop the ones after it.
    const auto plan =
        db().revisar_menu_para_importar({renglon("Tacos", "Orden", "T-1"), renglon("TACOS", "orden"),
                                         renglon("Gringas", "", "T-1"), renglon("Sopes")});
    ASSERT_EQ(plan.size(), 4u);
    EXPECT_EQ(plan[1].accion, "omitir");
    EXPECT_EQ(plan[1].motivo, "ya existe TACOS «orden»");
    EXPECT_EQ(plan[2].accion, "omitir");
    EXPECT_EQ(plan[2].motivo, "el código «T-1» ya está usado");
    EXPECT_EQ(plan[3].accion, "crear");
    EXPECT_EQ(contar("productos"), 0);

    // Names compare with full Unicode lower case.
    const auto acentos =
        db().revisar_menu_para_importar({renglon("ÑOQUIS", "ÚNICA"), renglon("ñoquis", "única")});
    // SQLite's built-in lower() folds ASCII letters only, so with it alone Ñ and ñ would count as
    // different dishes.
    EXPECT_EQ(acentos[1].motivo, "ya existe ñoquis «única»");

    // A clash is not an error for the import either: it writes what it can and reports the rest as
    // omitted.
    const auto r = db().importar_menu({renglon("Tacos", "Orden", "T-1"), renglon("Gringas", "", "T-1")});
    EXPECT_EQ(r.creados, 1);
    EXPECT_EQ(r.omitidos, 1);
}

TEST_F(ImportarTest, PlatilloApagadoSeCreaDeNuevo)
{
    producto("Viejo", 0);
    const auto r = db().importar_menu({renglon("Viejo")});
    EXPECT_EQ(r.creados, 1);
    // The inactive row stays and a second one is added beside it. Retired tables behave
    // differently: those are revived under their old id.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM productos WHERE nombre = 'Viejo'"), "2");
}

// ---- what the import writes ----

struct CasoPrecio
{
    double precio;
    double costo;
    const char* guardado; // "precio|costo"
};

class PreciosEnteros : public ImportarTest, public ::testing::WithParamInterface<CasoPrecio>
{
};

TEST_P(PreciosEnteros, RedondeoAPesos)
{
    // CAST cuts off the fraction, so 12.5 stored unrounded would read back as 12; getting 13
    // proves the rounding happened before the write. Halves go up, not to the even number, which
    // would give 12 and 0. Dish and variant must hold the same figures.
    db().importar_menu({renglon("Tacos", "Orden", "", GetParam().precio, GetParam().costo)});
    EXPECT_EQ(
        valor("SELECT CAST(precio_venta AS INTEGER) || '|' || CAST(precio_costo AS INTEGER) FROM variantes"),
        GetParam().guardado);
    EXPECT_EQ(
        valor("SELECT CAST(precio_venta AS INTEGER) || '|' || CAST(precio_costo AS INTEGER) FROM productos"),
        GetParam().guardado);
}

INSTANTIATE_TEST_SUITE_P(Importar, PreciosEnteros,
                         ::testing::Values(CasoPrecio{12.5, 0.5, "13|1"}, CasoPrecio{12.49, 0.49, "12|0"},
                                           CasoPrecio{0, 0, "0|0"}),
                         pruebas::NombrePor<&CasoPrecio::guardado>{});

TEST_F(ImportarTest, EstacionesPorNombreSinDistinguirMayusculas)
{
    // " cocina " has to find the station already there, while the two spellings of Parrilla must
    // produce a single new one, named as it first appears.
    const auto r = db().importar_menu({renglon("Tacos", "", "", 10, 0, "Comida", " cocina "),
                                       renglon("Asado", "", "", 10, 0, "Comida", "Parrilla"),
                                       renglon("Costilla", "", "", 10, 0, "Comida", "PARRILLA")});
    EXPECT_EQ(r.areas_nuevas, std::vector<std::string>{"Parrilla"});
    // The new station goes third in the order, has no printer, is not served by waiters and is
    // active.
    EXPECT_EQ(
        valor("SELECT orden || '|' || (impresora IS NULL) || '|' || la_atienden_meseros || activa FROM areas "
              "WHERE nombre = 'Parrilla'"),
        "3|1|01");
    EXPECT_EQ(
        valor("SELECT a.nombre FROM productos p JOIN areas a ON a.id = p.area_id WHERE p.nombre = 'Tacos'"),
        "Cocina");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM productos WHERE area_id = (SELECT id FROM areas WHERE nombre = "
                    "'Parrilla')"),
              "2");
    EXPECT_EQ(contar("auditoria"), 1);
}

TEST_F(ImportarTest, UnaPresentacionNuevaDaSuEstacionSoloAlPlatilloQueNoTiene)
{
    const auto sin = producto("Tacos");
    variante(sin, "Orden", std::nullopt);
    const auto con = producto("Sopa", 1, "Bebidas", 2);
    variante(con, "Taza", std::nullopt);
    // Both rows ask for Cocina. Tacos has no station and takes it; Sopa already belongs to station
    // 2 and keeps it. An import fills gaps but does not move a dish.
    db().importar_menu({renglon("Tacos", "Media", "", 10, 0, "Comida", "Cocina"),
                        renglon("Sopa", "Plato", "", 10, 0, "Comida", "Cocina")});
    EXPECT_EQ(valor("SELECT area_id FROM productos WHERE id = " + std::to_string(sin)), "1");
    EXPECT_EQ(valor("SELECT area_id FROM productos WHERE id = " + std::to_string(con)), "2");
    // The existing dish keeps its own category.
    EXPECT_EQ(valor("SELECT categoria FROM productos WHERE id = " + std::to_string(sin)), "Bebidas");
}

TEST_F(ImportarTest, CategoriasNuevasSeAgreganALasPropias)
{
    db().set_config("categorias_producto_propias", R"(["cafe","Postres"])");
    producto("Refresco", 1, "Bebidas");
    // Read after set_config, which is a settings write itself; taken earlier, the comparison below
    // would pass without the import doing anything.
    const auto version = db().version_de_config();
    const auto r = db().importar_menu(
        {renglon("Americano", "", "", 30, 0, "Café"), renglon("Agua", "", "", 30, 0, "BEBIDAS"),
         renglon("Pozole", "", "", 30, 0, "  "), renglon("Tamal", "", "", 30, 0, "Antojitos"),
         renglon("Elote", "", "", 30, 0, "antojitos")});
    // Five rows bring two new categories: "Café" and "BEBIDAS" differ from known ones only in case
    // or accent, the blank one becomes "Sin categoría", and "antojitos" repeats the row before it.
    EXPECT_EQ(r.categorias_nuevas, (std::vector<std::string>{"Sin categoría", "Antojitos"}));
    // A settings write: whoever keeps a setting in memory reads it again.
    EXPECT_NE(db().version_de_config(), version);
    EXPECT_EQ(nlohmann::json::parse(db().config_texto("categorias_producto_propias")),
              nlohmann::json::parse(R"(["cafe","Postres","Sin categoría","Antojitos"])"));
    EXPECT_NE(db().config_texto("categorias_producto_propias").find("Sin categoría"), std::string::npos);
    EXPECT_EQ(valor("SELECT categoria FROM productos WHERE nombre = 'Pozole'"), "Sin categoría");
}

TEST_F(ImportarTest, TodoOmitidoSoloEscribeLaAuditoria)
{
    const auto p = producto("Tacos");
    variante(p, "Orden", std::nullopt);
    // catalogo() will not do here, because it counts audit entries and this import is expected to
    // add one.
    const auto antes = valor("SELECT (SELECT COUNT(*) FROM productos) || (SELECT COUNT(*) FROM variantes)");
    const auto r = db().importar_menu({renglon("Tacos", "Orden")});
    EXPECT_EQ(r.omitidos, 1);
    EXPECT_EQ(valor("SELECT (SELECT COUNT(*) FROM productos) || (SELECT COUNT(*) FROM variantes)"), antes);
    EXPECT_EQ(valor("SELECT detalle FROM auditoria"),
              "Importó 0 platillo(s) y 0 presentación(es) desde un archivo");
    EXPECT_EQ(db().config_texto("categorias_producto_propias", "-"), "-");
}

int contar_commits(void* n)
{
    ++*static_cast<int*>(n);
    // Zero lets the commit go on; any other value from a commit hook makes SQLite roll back
    // instead.
    return 0;
}

// 20 000 rows go in as one transaction; a row that fails in the middle leaves nothing at all.
TEST_F(ImportarTest, VeinteMilRenglonesEnUnaSolaTransaccion)
{
    std::vector<RenglonImportado> filas;
    // i / 2 puts two neighbouring rows on each dish, giving 10,000 dishes with a Chico and a
    // Grande each. The remainders by 7 and 3 spread them over seven categories and three stations.
    for (int i = 0; i < 20000; ++i) {
        filas.push_back(renglon("Platillo " + std::to_string(i / 2), i % 2 ? "Grande" : "Chico",
                                "C-" + std::to_string(i), 50, 20, "Cat " + std::to_string(i % 7),
                                "Estación " + std::to_string(i % 3)));
    }
    db().conn().exec("CREATE TRIGGER falla BEFORE INSERT ON variantes WHEN NEW.codigo = 'C-10001' "
                     "BEGIN SELECT RAISE(ABORT, 'renglón malo'); END");
    const auto antes = catalogo();
    // RAISE(ABORT) undoes only the failing statement, so the dishes, stations and rows written
    // before C-10001 disappear only if the import rolls back its own transaction.
    EXPECT_THROW(db().importar_menu(filas, "ana"), ErrorDelAlmacen);
    EXPECT_EQ(catalogo(), antes);

    db().conn().exec("DROP TRIGGER falla");
    int commits = 0;
    sqlite3_commit_hook(db().conn().getHandle(), contar_commits, &commits);
    const auto r = db().importar_menu(filas, "ana");
    // The hook holds the address of a local variable, so it has to come off before the test
    // returns.
    sqlite3_commit_hook(db().conn().getHandle(), nullptr, nullptr);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(r.creados, 10000);
    EXPECT_EQ(r.presentaciones, 10000);
    EXPECT_EQ(r.areas_nuevas.size(), 3u);
    EXPECT_EQ(r.categorias_nuevas.size(), 7u);
    EXPECT_EQ(contar("variantes"), 20000);
}

// ---- export ----

TEST_F(ImportarTest, ExportarSoloLoActivoConSuEstacion)
{
    // Three of the five variants should come out: Mineral is inactive, and X is active but belongs
    // to an inactive dish. The lower-case "agua" checks the order, since a sort by bytes would put
    // it last.
    const auto a = producto("agua", 1, "Bebidas", 2);
    variante(a, "Natural", std::nullopt);
    variante(a, "Mineral", std::nullopt, 0);
    db().conn().exec("UPDATE variantes SET precio_venta = 22 WHERE presentacion = 'Natural'");
    variante(producto("Flan", 1, "Postres"), std::nullopt, std::nullopt);
    variante(producto("Viejo", 0), "X", std::nullopt);
    variante(producto("Cerveza", 1, "bebidas"), "Clara", std::nullopt);

    const auto filas = db().menu_para_exportar();
    ASSERT_EQ(filas.size(), 3u);
    EXPECT_EQ(filas[0].texto("nombre"), "agua");
    EXPECT_EQ(filas[0].texto("area"), "Bar");
    // The variant's own 22 wins over the dish's 40; it was given no cost, so the dish's 15 is
    // used.
    EXPECT_DOUBLE_EQ(filas[0].real("precio_venta"), 22);
    EXPECT_DOUBLE_EQ(filas[0].real("precio_costo"), 15);
    EXPECT_EQ(filas[1].texto("nombre"), "Cerveza");
    EXPECT_EQ(filas[2].texto("nombre"), "Flan");
    EXPECT_EQ(filas[2].texto("presentacion"), "");
    EXPECT_EQ(filas[2].texto("area"), "");
}

} // namespace
} // namespace velmora::pruebas
