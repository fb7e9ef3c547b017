// The sample catalogue: loaded whole in one transaction, removed through the ordinary
// deletions without touching what the business added or edited.
#include "comun/datos_test.h"

#include "datos/database.h"
#include "datos/datos_ejemplo.h"

#include <SQLiteCpp/Statement.h>

namespace velmora::pruebas {
namespace {

// Every helper here works through db() of the base fixture. id_de fetches a key for tests that
// follow one row across a removal, and de reads one value for a named row. Neither loads the
// catalogue, so a test calls cargar_bd_ejemplo first when it needs sample rows.
class EjemploTest : public DatosTest
{
  protected:
    // The table name is joined into the SQL because a placeholder can stand only for a value,
    // while the row name is bound. When two rows share a name, ORDER BY id picks the one inserted
    // first. The row must exist: the result of the step is not looked at before column 0 is read.
    std::int64_t id_de(const std::string& tabla, const std::string& nombre)
    {
        SQLite::Statement st(db().conn(), "SELECT id FROM " + tabla + " WHERE nombre = ? ORDER BY id");
        st.bind(1, nombre);
        st.executeStep();
        return st.getColumn(0).getInt64();
    }
    // Runs a query with exactly one placeholder and returns its first column as text. A query that
    // finds no row gives "(ninguno)", so a missing row shows up in the failure message as
    // something other than an empty value.
    std::string de(const std::string& sql, const std::string& nombre)
    {
        SQLite::Statement st(db().conn(), sql);
        st.bind(1, nombre);
        return st.executeStep() ? st.getColumn(0).getString() : std::string("(ninguno)");
    }
};

TEST_F(EjemploTest, CargaCompleta)
{
    db().cargar_bd_ejemplo();
    // Several aggregates are joined into one string so that a single comparison covers them. The
    // sum of es_ejemplo equals the row count, 28, so the sample mark is on the whole load and not
    // on part of it.
    EXPECT_EQ(
        valor("SELECT COUNT(*) || '|' || COUNT(DISTINCT categoria) || '|' || SUM(es_ejemplo) FROM productos"),
        "28|13|28");
    // COUNT of a column skips NULL, so the last figure being 0 means that no presentation has a
    // price or cost of its own. 46 distinct codes over 46 rows means that no code repeats.
    EXPECT_EQ(valor("SELECT COUNT(*) || '|' || SUM(es_ejemplo) || '|' || COUNT(DISTINCT codigo) || '|' || "
                    "(COUNT(precio_venta) + COUNT(precio_costo)) FROM variantes"),
              "46|46|46|0");
    EXPECT_EQ(valor("SELECT COUNT(*) || '|' || SUM(es_ejemplo) FROM proveedores"), "8|8");
    EXPECT_EQ(valor("SELECT COUNT(*) || '|' || SUM(es_ejemplo) FROM clientes"), "5|5");
    EXPECT_EQ(valor("SELECT COUNT(*) || '|' || SUM(es_ejemplo) FROM servicios"), "3|3");
    // The inner query sorts before group_concat joins the names, which keeps the expected text
    // stable. These five are the products with both stock flags set.
    EXPECT_EQ(
        valor("SELECT group_concat(nombre, ',') FROM (SELECT nombre FROM productos WHERE controla_stock = 1 "
              "AND alerta_stock = 1 ORDER BY nombre)"),
        "Agua embotellada,Cerveza nacional,Refresco,Tequila reposado,Vino tinto de la casa");
    // The two flags add up to 1 only when one is set without the other, so a count of 0 shows that
    // they are switched on and off together.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM productos WHERE controla_stock + alerta_stock = 1"), "0");
    // Each comparison yields 0 or 1, and <> keeps the rows where they disagree. Zero such rows
    // proves both directions: a drink category is at the bar, and anything at the bar is in a
    // drink category. The join drops products without an area, which is why the next check is
    // needed.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM productos p JOIN areas a ON a.id = p.area_id WHERE "
                    "(a.nombre = 'Bar') <> (p.categoria IN ('Bebidas sin alcohol', 'Cerveza', 'Cocteles', "
                    "'Vinos y licores'))"),
              "0");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM productos WHERE area_id IS NULL"), "0");
    EXPECT_EQ(de("SELECT presentacion || '|' || stock || '|' || stock_minimo FROM variantes WHERE codigo = ?",
                 "BEB-REF-COL"),
              "Cola|48|12");
    // The product has its stock flags on, yet this presentation starts at 0|0; its bottle is the
    // one loaded with 8 and a minimum of 3. Stock figures belong to the presentation, not to the
    // product.
    EXPECT_EQ(de("SELECT stock || '|' || stock_minimo FROM variantes WHERE codigo = ?", "LIC-TEQ-CAB"),
              "0|0");
    // A dish with a single unnamed presentation stores NULL there, not an empty string, and IS
    // NULL turns that into the leading 1.
    EXPECT_EQ(de("SELECT (presentacion IS NULL) || '|' || stock FROM variantes WHERE codigo = ?", "PF-MIL"),
              "1|0");
    EXPECT_EQ(
        de("SELECT p.nombre FROM productos x JOIN proveedores p ON p.id = x.proveedor_id WHERE x.nombre = ?",
           "Pastel de chocolate"),
        "Panadería El Trigal");
    // The phone is an empty string while e-mail and address are NULL. The brackets make the empty
    // text visible, and a NULL phone would turn the whole concatenation into NULL instead of
    // "[]11".
    EXPECT_EQ(de("SELECT '[' || telefono || ']' || (correo IS NULL) || (direccion IS NULL) FROM clientes "
                 "WHERE nombre = ?",
                 "Cliente Mostrador"),
              "[]11");
    EXPECT_EQ(de("SELECT descuento FROM clientes WHERE nombre = ?", "Hotel Mirador Real"), "15");
    // The cost is a real number, so its text form carries ".0"; queries elsewhere use printf('%g')
    // to drop it.
    EXPECT_EQ(de("SELECT costo FROM servicios WHERE nombre = ?", "Renta de salón para evento"), "1800.0");
    // Loading leaves no audit trail, unlike the removal, which records its deletions.
    EXPECT_EQ(contar("auditoria"), 0);
}

// Each sample dish as the menu of the sample defines it: category, kind, cost, price,
// supplier, station, and its presentations with code, stock and minimum, in order.
struct FilaDeMuestra
{
    // Key of the lookup in both queries, so it must match the stored name exactly, accents
    // included.
    const char* nombre;
    // Six values joined by '|', as in "Entradas|Frío|38|110|" followed by supplier and station.
    // Whole amounts are written without decimals.
    const char* producto;
    // One "name:code:stock/minimum" item per presentation, separated by a comma and a space. A
    // dash stands for an unnamed presentation, as in "-:PF-MIL:0/0".
    const char* presentaciones;
};

// The parameter comes in through WithParamInterface because EjemploTest already derives from the
// test base; TestWithParam would bring in a second one.
class MenuDeMuestra : public EjemploTest, public ::testing::WithParamInterface<FilaDeMuestra>
{
};

TEST_P(MenuDeMuestra, ComoSeCargo)
{
    const auto& f = GetParam();
    db().cargar_bd_ejemplo();
    // printf('%g') turns 38.0 into 38 so the table can hold plain figures. Both joins are inner,
    // so a dish loaded without a supplier or an area finds no row and compares as "(ninguno)".
    EXPECT_EQ(
        de("SELECT p.categoria || '|' || p.tipo_producto || '|' || printf('%g', p.precio_costo) || '|' || "
           "printf('%g', p.precio_venta) || '|' || s.nombre || '|' || a.nombre FROM productos p "
           "JOIN proveedores s ON s.id = p.proveedor_id JOIN areas a ON a.id = p.area_id WHERE p.nombre = ?",
           f.nombre),
        f.producto);
    // COALESCE is needed because a NULL name would make the whole item NULL, and group_concat
    // would then leave that presentation out silently. Sorting by id checks the order in which
    // they were loaded as well as their contents.
    EXPECT_EQ(de("SELECT group_concat(x, ', ') FROM (SELECT COALESCE(v.presentacion, '-') || ':' || v.codigo "
                 "|| ':' "
                 "|| v.stock || '/' || v.stock_minimo AS x FROM variantes v JOIN productos p ON p.id = "
                 "v.producto_id "
                 "WHERE p.nombre = ? ORDER BY v.id)",
                 f.nombre),
              f.presentaciones);
}

// Cases are named by position, Platillo0 onwards, because dish names contain spaces and accents
// that a test name may not have. Inserting a row in the middle therefore renames the cases after
// it.
INSTANTIATE_TEST_SUITE_P(
    Ejemplo, MenuDeMuestra,
    ::testing::Values(
        FilaDeMuestra{"Guacamole con totopos", "Entradas|Frío|38|110|Mercado Mayorista El Surco|Cocina",
                      "Orden:ENT-GUA-ORD:0/0, Para compartir:ENT-GUA-COM:0/0"},
        FilaDeMuestra{"Queso fundido con chorizo", "Entradas|Caliente|45|125|Quesería Los Alamillos|Cocina",
                      "-:ENT-QFU:0/0"},
        FilaDeMuestra{"Alitas BBQ", "Entradas|Caliente|52|145|Carnes Finas El Encino|Cocina",
                      "8 piezas:ENT-ALI-8:0/0, 16 piezas:ENT-ALI-16:0/0"},
        FilaDeMuestra{"Sopa de tortilla", "Sopas y cremas|Caliente|22|75|Mercado Mayorista El Surco|Cocina",
                      "Tazón:SOP-TOR-TAZ:0/0, Plato hondo:SOP-TOR-PLA:0/0"},
        FilaDeMuestra{"Crema de elote", "Sopas y cremas|Caliente|20|70|Mercado Mayorista El Surco|Cocina",
                      "-:SOP-ELO:0/0"},
        FilaDeMuestra{"Ensalada César", "Ensaladas|Frío|30|95|Mercado Mayorista El Surco|Cocina",
                      "Sola:ENS-CES-SOL:0/0, Con pollo:ENS-CES-POL:0/0, Con camarón:ENS-CES-CAM:0/0"},
        FilaDeMuestra{"Enchiladas verdes",
                      "Platos fuertes|Especialidad|42|135|Mercado Mayorista El Surco|Cocina",
                      "Orden:PF-ENV-ORD:0/0, Media orden:PF-ENV-MED:0/0"},
        FilaDeMuestra{"Milanesa de res", "Platos fuertes|Especialidad|78|195|Carnes Finas El Encino|Cocina",
                      "-:PF-MIL:0/0"},
        FilaDeMuestra{"Pechuga a la plancha", "Platos fuertes|Ligero|55|165|Carnes Finas El Encino|Cocina",
                      "-:PF-PEC:0/0"},
        FilaDeMuestra{"Arrachera", "Cortes|Parrilla|120|285|Carnes Finas El Encino|Cocina",
                      "300 g:COR-ARR-300:0/0, 500 g:COR-ARR-500:0/0"},
        FilaDeMuestra{"Rib eye", "Cortes|Parrilla|210|465|Carnes Finas El Encino|Cocina",
                      "350 g:COR-RIB-350:0/0"},
        FilaDeMuestra{"Camarones al ajillo", "Mariscos|Especialidad|105|245|Pescadería La Ola Azul|Cocina",
                      "-:MAR-CAM-AJI:0/0"},
        FilaDeMuestra{"Coctel de camarón", "Mariscos|Frío|68|175|Pescadería La Ola Azul|Cocina",
                      "Chico:MAR-COC-CH:0/0, Grande:MAR-COC-GR:0/0"},
        FilaDeMuestra{"Tacos de asada", "Tacos y antojitos|Parrilla|34|95|Carnes Finas El Encino|Cocina",
                      "Orden de 4:TAC-ASA-4:0/0, Orden de 8:TAC-ASA-8:0/0"},
        FilaDeMuestra{"Quesadillas de flor de calabaza",
                      "Tacos y antojitos|Vegetariano|28|85|Quesería Los Alamillos|Cocina",
                      "-:TAC-QUE-FLO:0/0"},
        FilaDeMuestra{"Papas a la francesa",
                      "Guarniciones|Acompañamiento|14|55|Mercado Mayorista El Surco|Cocina", "-:GUA-PAP:0/0"},
        FilaDeMuestra{"Arroz a la mexicana",
                      "Guarniciones|Acompañamiento|9|40|Mercado Mayorista El Surco|Cocina", "-:GUA-ARR:0/0"},
        FilaDeMuestra{"Flan napolitano", "Postres|Frío|16|65|Quesería Los Alamillos|Cocina", "-:POS-FLA:0/0"},
        FilaDeMuestra{"Pastel de chocolate", "Postres|Frío|22|85|Panadería El Trigal|Cocina",
                      "-:POS-PAS-CHO:0/0"},
        FilaDeMuestra{"Refresco", "Bebidas sin alcohol|Embotellado|11|35|Hielo y Refrescos La Fuente|Bar",
                      "Cola:BEB-REF-COL:48/12, Manzana:BEB-REF-MAN:24/12, Naranja:BEB-REF-NAR:24/12"},
        FilaDeMuestra{"Agua fresca del día",
                      "Bebidas sin alcohol|Preparado|6|40|Mercado Mayorista El Surco|Bar",
                      "Vaso:BEB-AGF-VAS:0/0, Jarra:BEB-AGF-JAR:0/0"},
        FilaDeMuestra{"Agua embotellada",
                      "Bebidas sin alcohol|Embotellado|7|28|Hielo y Refrescos La Fuente|Bar",
                      "Natural:BEB-AGU-NAT:36/12, Mineral:BEB-AGU-MIN:24/12"},
        FilaDeMuestra{"Cerveza nacional", "Cerveza|Embotellado|16|45|Hielo y Refrescos La Fuente|Bar",
                      "Clara:CER-NAC-CLA:72/24, Oscura:CER-NAC-OSC:36/12"},
        FilaDeMuestra{"Michelada", "Cerveza|Preparado|20|75|Hielo y Refrescos La Fuente|Bar",
                      "Vaso:CER-MIC-VAS:0/0, Tarro:CER-MIC-TAR:0/0"},
        FilaDeMuestra{"Tequila reposado", "Vinos y licores|Destilado|38|110|Cava y Licores El Roble|Bar",
                      "Caballito:LIC-TEQ-CAB:0/0, Botella:LIC-TEQ-BOT:8/3"},
        FilaDeMuestra{"Vino tinto de la casa", "Vinos y licores|Vino|95|240|Cava y Licores El Roble|Bar",
                      "Copa:LIC-VIN-COP:0/0, Botella:LIC-VIN-BOT:12/4"},
        FilaDeMuestra{"Margarita", "Cocteles|Preparado|42|125|Cava y Licores El Roble|Bar",
                      "Natural:COC-MAR-NAT:0/0, Frozen:COC-MAR-FRO:0/0"},
        FilaDeMuestra{"Mojito", "Cocteles|Preparado|38|115|Cava y Licores El Roble|Bar", "-:COC-MOJ:0/0"}),
    [](const ::testing::TestParamInfo<FilaDeMuestra>& i) { return "Platillo" + std::to_string(i.index); });

// Addresses are checked by shape, with LIKE '%@%', rather than spelled out. A supplier without one
// drops out of the first query and breaks the comparison, and so does a supplier with a NULL in
// any joined column. The extra char(10) at the end lets each expected line finish with a newline.
TEST_F(EjemploTest, ProveedoresClientesYServiciosDeMuestra)
{
    db().cargar_bd_ejemplo();
    // Every supplier and the last four clients have an e-mail address of their own.
    EXPECT_EQ(
        valor("SELECT group_concat(x, char(10)) || char(10) FROM (SELECT nombre || '|' || contacto || '|' || "
              "telefono || '|' || direccion || '|' || notas AS x FROM proveedores WHERE correo LIKE '%@%' "
              "ORDER BY id)"),
        std::string(
            "Mercado Mayorista El Surco|Tomás Leyva|5550100101|Nave 12, Mercado de Abasto|Verdura y "
            "abarrote. Entrega martes y viernes antes de las 9 am.\n"
            "Carnes Finas El Encino|Irene Galindo|5550100102|Av. de los Fresnos 1180|Res y pollo. Pedido un "
            "día antes; corte de arrachera bajo pedido.\n"
            "Pescadería La Ola Azul|Álvaro Ruelas|5550100103|Calzada del Puerto 305|Camarón y pescado "
            "fresco. Solo entregas de lunes a jueves.\n"
            "Quesería Los Alamillos|Nora Cisneros|5550100104|Camino a la Presa km 4|Quesos y crema. Entrega "
            "semanal, los miércoles.\n"
            "Hielo y Refrescos La Fuente|Felipe Ocampo|5550100105|Av. Los Pinos 2210|Refrescos, cerveza y "
            "hielo. Pasa la ruta los lunes y jueves.\n"
            "Cava y Licores El Roble|Beatriz Lozano|5550100106|Calle Roble 415, Centro|Destilados y vino.\n"
            "Panadería El Trigal|Dalia Frausto|5550100107|Av. del Trigo 908|Postres y pan. Pedido con 24 "
            "horas de anticipación.\n"
            "Empaques y Desechables La Caja|Rubén Quintanilla|5550100108|Parque Industrial Poniente, nave "
            "3|Servilletas, vasos y cajas para llevar.\n"));
    // The pattern above would accept one address shared by all; eight distinct values rule that
    // out.
    EXPECT_EQ(valor("SELECT COUNT(DISTINCT correo) FROM proveedores"), "8");
    // LIKE on a NULL address gives NULL, so COALESCE turns it into empty text and the first client
    // ends in "0|". Without it that client's line would be NULL and vanish from the list. For the
    // others the final 1 means that the address matched.
    EXPECT_EQ(
        valor("SELECT group_concat(x, char(10)) FROM (SELECT nombre || '|' || telefono || '|' || "
              "COALESCE(direccion, '-') || '|' || descuento || '|' || COALESCE(correo LIKE '%@%', '') AS x "
              "FROM clientes ORDER BY id)"),
        "Cliente Mostrador||-|0|\n"
        "Constructora Piedra Azul|5550100201|Blvd. de las Torres 1450|10|1\n"
        "Hotel Mirador Real|5550100202|Av. del Río 220|15|1\n"
        "Lucía Barragán|5550100203|Col. Jardines del Sol|5|1\n"
        "Despacho Fiscal Las Lomas|5550100204|Calle Cedro 77, Centro|10|1");
    // COUNT(DISTINCT) ignores NULL, so five clients give 4: the walk-in client has no address.
    EXPECT_EQ(valor("SELECT COUNT(DISTINCT correo) FROM clientes"), "4");
    EXPECT_EQ(valor("SELECT group_concat(x, char(10)) FROM (SELECT nombre || '|' || printf('%g', costo) AS x "
                    "FROM servicios ORDER BY id)"),
              "Servicio a domicilio (zona centro)|45\n"
              "Descorche por botella|150\n"
              "Renta de salón para evento|1800");
}

TEST_F(EjemploTest, CargarDosVecesFallaSinDejarNadaDeSi)
{
    db().cargar_bd_ejemplo();
    // The first load stays and the second fails as a whole. Rows written before the failure would
    // push one of the counts below above 28, 8 or 5, so the three tables together show that the
    // attempt was rolled back.
    EXPECT_THROW(db().cargar_bd_ejemplo(), ErrorDeIntegridad);
    EXPECT_EQ(contar("productos"), 28);
    EXPECT_EQ(contar("proveedores"), 8);
    EXPECT_EQ(contar("clientes"), 5);
}

TEST_F(EjemploTest, SinBarActivoLasBebidasQuedanSinEstacion)
{
    // This has to happen before the load, since the station is resolved while the products are
    // written.
    db().conn().exec("UPDATE areas SET activa = 0 WHERE nombre = 'Bar'");
    db().cargar_bd_ejemplo();
    // A drink is left with no area when the bar is inactive; it is not moved to the kitchen.
    // COALESCE gives the NULL a readable name, and the next check shows that kitchen dishes are
    // unaffected.
    EXPECT_EQ(de("SELECT COALESCE(area_id, 'ninguna') FROM productos WHERE nombre = ?", "Mojito"), "ninguna");
    EXPECT_EQ(
        de("SELECT a.nombre FROM productos p JOIN areas a ON a.id = p.area_id WHERE p.nombre = ?", "Rib eye"),
        "Cocina");
}

TEST_F(EjemploTest, AreaYControlDeStock)
{
    // The comparison is exact, so "cerveza" in lower case is not recognised and gets the kitchen,
    // as a category outside the bar's list does. EXPECT_STREQ compares the characters; EXPECT_EQ
    // would compare the pointers.
    EXPECT_STREQ(datos_ejemplo::area_de("Cerveza"), "Bar");
    EXPECT_STREQ(datos_ejemplo::area_de("cerveza"), "Cocina");
    EXPECT_STREQ(datos_ejemplo::area_de("Postres"), "Cocina");
    EXPECT_EQ(datos_ejemplo::PRODUCTOS_EJEMPLO.size(), 28u);
}

TEST_F(EjemploTest, QuitarDejaLoDelNegocio)
{
    db().cargar_bd_ejemplo();
    // The business's own rows, one with a sample name.
    db().conn().exec("INSERT INTO clientes (nombre, telefono) VALUES ('Hotel Mirador Real', '5512345678')");
    // Only the name is given, so the sample mark takes its column default. The removal has to tell
    // this row from the sample one by that mark, because the names are equal.
    db().conn().exec("INSERT INTO productos (nombre) VALUES ('Mojito')");
    // A sample dish that was sold: switched off with its presentations.
    const auto alitas = id_de("productos", "Alitas BBQ");
    // The line inserted next refers to sale 1 by number, so this must be the first sale in the
    // database.
    db().conn().exec(
        "INSERT INTO ventas (fecha, total, costo_total) VALUES ('2026-03-14 12:00:00', 145, 52)");
    // Only the 8-piece presentation is sold. The id is looked up by code, and the sale line is
    // what later prevents the dish from being deleted outright.
    db().conn().exec(
        "INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, cantidad, precio_unitario, "
        "costo_unitario, subtotal) SELECT 1, id, 'Alitas BBQ', 1, 145, 52, 145 FROM variantes "
        "WHERE codigo = 'ENT-ALI-8'");
    // Sample rows the business made its own: an edited price, an added presentation, an
    // edited client.
    const auto rib = id_de("productos", "Rib eye");
    // The sample price is 465, so one changed figure is enough to make the dish the business's
    // own.
    db().conn().exec("UPDATE productos SET precio_venta = 495 WHERE id = " + std::to_string(rib));
    const auto flan = id_de("productos", "Flan napolitano");
    // The product row itself is not edited here; the extra presentation alone must be enough to
    // keep the dish.
    db().agregar_variante(flan, "Rebanada doble", "POS-FLA-2", 0, 0);
    const auto lucia = id_de("clientes", "Lucía Barragán");
    // Address and discount repeat the sample values, while the phone is a new one.
    db().editar_cliente(lucia, "Lucía Barragán", "5550100299", std::string("lucia@correo.example"),
                        std::string("Col. Jardines del Sol"), 5);

    // Of 28 dishes, the repriced one and the one with an added presentation stay, which leaves 26.
    // Of 5 clients the edited one stays, which leaves 4. The product figure includes the sold
    // dish, although that one is switched off and not deleted.
    const auto r = db().eliminar_bd_ejemplo("ana");
    EXPECT_EQ(r.productos, 26);
    EXPECT_EQ(r.clientes, 4);
    EXPECT_EQ(r.servicios, 3);
    EXPECT_EQ(r.proveedores, 8);

    EXPECT_EQ(valor("SELECT activo FROM productos WHERE id = " + std::to_string(alitas)), "0");
    // Both presentations are off although only one was sold, and both rows still exist for the
    // sales history.
    EXPECT_EQ(valor("SELECT SUM(activo) || '|' || COUNT(*) FROM variantes WHERE producto_id = " +
                    std::to_string(alitas)),
              "0|2");
    // The three left are the sold dish, now inactive, and the two that the business changed. The
    // other 25 are gone from the table.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM productos WHERE es_ejemplo = 1"), "3");
    EXPECT_EQ(valor("SELECT activo FROM productos WHERE id = " + std::to_string(rib)), "1");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM variantes WHERE producto_id = " + std::to_string(flan)), "2");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM productos WHERE nombre = 'Mojito' AND es_ejemplo = 0"), "1");
    // The mark in the condition selects the business's own client, since the sample had one of the
    // same name.
    EXPECT_EQ(valor("SELECT activo FROM clientes WHERE nombre = 'Hotel Mirador Real' AND es_ejemplo = 0"),
              "1");
    EXPECT_EQ(valor("SELECT activo FROM clientes WHERE id = " + std::to_string(lucia)), "1");
    // SUM over an empty table is NULL, so "0" also tells that the suppliers were switched off and
    // their rows kept. The same holds for the services below.
    EXPECT_EQ(valor("SELECT SUM(activo) FROM proveedores"), "0");
    EXPECT_EQ(valor("SELECT SUM(activo) FROM servicios"), "0");
    // One entry per dish under the user passed to the removal, with the switched-off dish counted
    // like the deleted ones.
    EXPECT_EQ(
        valor(
            "SELECT COUNT(*) FROM auditoria WHERE accion = 'ELIMINAR_PRODUCTO' AND empleado_usuario = 'ana'"),
        "26");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM auditoria WHERE accion = 'ELIMINAR_CLIENTE'"), "4");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM auditoria WHERE accion = 'ELIMINAR_PROVEEDOR'"), "8");

    // Running it again finds nothing to do: rows already switched off are not counted twice, and
    // the edited ones are still left alone.
    const auto otra = db().eliminar_bd_ejemplo("ana");
    EXPECT_EQ(otra.productos + otra.clientes + otra.servicios + otra.proveedores, 0);
}

// One edit of the business on one sample row; the removal must leave that row as it is.
struct EdicionDelNegocio
{
    // Used directly as the name of the test case, so it must be unique in the table and made of
    // letters and digits.
    const char* caso;
    // Joined into the SQL as it stands. The table needs the columns id, nombre and activo, which
    // the test reads.
    const char* tabla;
    const char* nombre;
    const char* cambio; // SET clause
};

class EdicionConservada : public EjemploTest, public ::testing::WithParamInterface<EdicionDelNegocio>
{
};

TEST_P(EdicionConservada, LaQuitaNoLaToca)
{
    const auto& e = GetParam();
    db().cargar_bd_ejemplo();
    // The id is taken before the edit, so the later queries follow the same row whatever the edit
    // changes.
    const auto id = id_de(e.tabla, e.nombre);
    db().conn().exec(std::string("UPDATE ") + e.tabla + " SET " + e.cambio +
                     " WHERE id = " + std::to_string(id));
    // Row count and active flag in one string, "1|1" for a row that exists and is on. Deleting the
    // row or switching it off would both change it.
    const std::string antes = valor(std::string("SELECT COUNT(*) || '|' || SUM(activo) FROM ") + e.tabla +
                                    " WHERE id = " + std::to_string(id));
    db().eliminar_bd_ejemplo("ana");
    EXPECT_EQ(valor(std::string("SELECT COUNT(*) || '|' || SUM(activo) FROM ") + e.tabla +
                    " WHERE id = " + std::to_string(id)),
              antes);
    // Guards the comparison above: if the row had been missing from the start, both readings would
    // agree and prove nothing.
    EXPECT_EQ(antes, "1|1");
}

// Each case changes a single column, so a removal that compared just names and prices would fail
// here. In OtroProveedor the new supplier is itself a sample one, which shows that the link must
// be the original one and not merely a link to sample data.
INSTANTIATE_TEST_SUITE_P(
    Ejemplo, EdicionConservada,
    ::testing::Values(
        EdicionDelNegocio{"FotoDelPlatillo", "productos", "Guacamole con totopos", "imagen = x'89504e47'"},
        EdicionDelNegocio{"ClaveSat", "productos", "Rib eye", "clave_prod_serv = '90101500'"},
        EdicionDelNegocio{"ClaveDeUnidad", "productos", "Rib eye", "clave_unidad = 'E48'"},
        EdicionDelNegocio{"OtroProveedor", "productos", "Mojito",
                          "proveedor_id = (SELECT id FROM proveedores WHERE nombre = "
                          "'Empaques y Desechables La Caja')"},
        EdicionDelNegocio{"ProveedorEscrito", "productos", "Mojito", "proveedor = 'Licores del Norte'"},
        EdicionDelNegocio{"OtraEstacion", "productos", "Alitas BBQ",
                          "area_id = (SELECT id FROM areas WHERE nombre = 'Bar')"},
        EdicionDelNegocio{"LimiteDeCredito", "clientes", "Hotel Mirador Real", "limite_credito = 5000"},
        EdicionDelNegocio{"UsoCfdi", "clientes", "Constructora Piedra Azul", "uso_cfdi = 'G03'"},
        EdicionDelNegocio{"RegimenFiscal", "clientes", "Constructora Piedra Azul", "regimen_fiscal = '601'"},
        EdicionDelNegocio{"CodigoPostalFiscal", "clientes", "Lucía Barragán",
                          "codigo_postal_fiscal = '64000'"},
        EdicionDelNegocio{"NotasDelProveedor", "proveedores", "Panadería El Trigal",
                          "notas = 'Pedido los lunes.'"},
        EdicionDelNegocio{"CostoDelServicio", "servicios", "Descorche por botella", "costo = 180"}),
    [](const ::testing::TestParamInfo<EdicionDelNegocio>& i) { return std::string(i.param.caso); });

TEST_F(EjemploTest, UnaFilaDeUnArchivoAntiguoSigueSiendoDeEjemplo)
{
    // Older files named the supplier in the text column and kept no supplier id.
    db().cargar_bd_ejemplo();
    // The text names the same supplier that the sample gives this dish, so the row still counts as
    // unedited. Compare the ProveedorEscrito case, where a different name in that column keeps the
    // dish.
    db().conn().exec("UPDATE productos SET proveedor = 'Cava y Licores El Roble', proveedor_id = NULL "
                     "WHERE nombre = 'Mojito'");
    db().eliminar_bd_ejemplo("ana");
    // Zero rows means that the dish was deleted, not just switched off.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM productos WHERE nombre = 'Mojito'"), "0");
}

} // namespace
} // namespace velmora::pruebas
