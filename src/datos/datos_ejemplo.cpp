/*
 * Holds the sample rows as constant tables and answers two questions about a product: which
 * station prepares it and whether its stock is counted. The tables are tied together by text: a
 * product names its supplier and its category, and nothing here checks that the names match.
 * area_de turns the category into a station, while controla_stock looks at the quantities in the
 * product's variants. The vectors are filled during program start-up, so static initialisers in
 * other source files must not read them. The texts are string literals, which live as long as the
 * program and are never freed.
 */
#include "datos/datos_ejemplo.h"

namespace velmora::datos_ejemplo {

// Fields are given by position and all six are const char*, so two swapped values still compile:
// keep the order name, contact, phone, mail, address, notes. The name is what products refer to,
// so renaming a supplier here also means changing its constant below. The last supplier has no
// constant because no sample product names it.
const std::vector<ProveedorEjemplo> PROVEEDORES_EJEMPLO{
    {"Mercado Mayorista El Surco", "Tomás Leyva", "5550100101", "pedidos@elsurco.example", "Nave 12, Mercado de Abasto",
     "Verdura y abarrote. Entrega martes y viernes antes de las 9 am."},
    {"Carnes Finas El Encino", "Irene Galindo", "5550100102", "ventas@carneselencino.example",
     "Av. de los Fresnos 1180", "Res y pollo. Pedido un día antes; corte de arrachera bajo pedido."},
    {"Pescadería La Ola Azul", "Álvaro Ruelas", "5550100103", "pedidos@olaazul.example", "Calzada del Puerto 305",
     "Camarón y pescado fresco. Solo entregas de lunes a jueves."},
    {"Quesería Los Alamillos", "Nora Cisneros", "5550100104", "contacto@losalamillos.example",
     "Camino a la Presa km 4", "Quesos y crema. Entrega semanal, los miércoles."},
    {"Hielo y Refrescos La Fuente", "Felipe Ocampo", "5550100105", "ruta@lafuente.example", "Av. Los Pinos 2210",
     "Refrescos, cerveza y hielo. Pasa la ruta los lunes y jueves."},
    {"Cava y Licores El Roble", "Beatriz Lozano", "5550100106", "ventas@elroble.example", "Calle Roble 415, Centro",
     "Destilados y vino."},
    {"Panadería El Trigal", "Dalia Frausto", "5550100107", "pedidos@eltrigal.example", "Av. del Trigo 908",
     "Postres y pan. Pedido con 24 horas de anticipación."},
    {"Empaques y Desechables La Caja", "Rubén Quintanilla", "5550100108", "ventas@lacaja.example",
     "Parque Industrial Poniente, nave 3", "Servilletas, vasos y cajas para llevar."},
};

namespace {
// These constants repeat the supplier names above, accents and capitals included. Using them in
// the product rows turns a mistyped supplier into a compile error, but the compiler does not
// compare their text with the supplier table. A difference of one letter would leave products
// naming a supplier that is not in it.
const char* const SURCO = "Mercado Mayorista El Surco";
const char* const ENCINO = "Carnes Finas El Encino";
const char* const OLA = "Pescadería La Ola Azul";
const char* const ALAMILLOS = "Quesería Los Alamillos";
const char* const FUENTE = "Hielo y Refrescos La Fuente";
const char* const ROBLE = "Cava y Licores El Roble";
const char* const TRIGAL = "Panadería El Trigal";
} // namespace

// After the four texts come cost, then sale price, then the supplier: the first row costs 38 and
// sells at 110. Both numbers are doubles, so swapping them would compile. Prices belong to the
// product, and a variant carries only its presentation, code, stock and minimum. A nullptr
// presentation appears only where the product has a single variant, and no code is repeated in the
// table. Categories must be spelled as in AREA_POR_CATEGORIA for bar products, or area_de sends
// them to the kitchen.
const std::vector<ProductoEjemplo> PRODUCTOS_EJEMPLO{
    {"Guacamole con totopos", "Aguacate, jitomate, cebolla y chile serrano con totopos de maíz.", "Entradas", "Frío",
     38, 110, SURCO, {{"Orden", "ENT-GUA-ORD", 0, 0}, {"Para compartir", "ENT-GUA-COM", 0, 0}}},
    {"Queso fundido con chorizo", "Queso gratinado con chorizo y tortillas de harina.", "Entradas", "Caliente", 45,
     125, ALAMILLOS, {{nullptr, "ENT-QFU", 0, 0}}},
    {"Alitas BBQ", "Alitas de pollo bañadas en salsa barbecue con apio y aderezo.", "Entradas", "Caliente", 52, 145,
     ENCINO, {{"8 piezas", "ENT-ALI-8", 0, 0}, {"16 piezas", "ENT-ALI-16", 0, 0}}},
    {"Sopa de tortilla", "Caldo de jitomate con tiras de tortilla, aguacate, queso y crema.", "Sopas y cremas",
     "Caliente", 22, 75, SURCO, {{"Tazón", "SOP-TOR-TAZ", 0, 0}, {"Plato hondo", "SOP-TOR-PLA", 0, 0}}},
    {"Crema de elote", "Crema de elote tierno con granos de elote y un toque de chile poblano.", "Sopas y cremas",
     "Caliente", 20, 70, SURCO, {{nullptr, "SOP-ELO", 0, 0}}},
    {"Ensalada César", "Lechuga romana, crutones, parmesano y aderezo César.", "Ensaladas", "Frío", 30, 95, SURCO,
     {{"Sola", "ENS-CES-SOL", 0, 0}, {"Con pollo", "ENS-CES-POL", 0, 0}, {"Con camarón", "ENS-CES-CAM", 0, 0}}},
    {"Enchiladas verdes", "Tortillas rellenas de pollo en salsa verde con crema y queso.", "Platos fuertes",
     "Especialidad", 42, 135, SURCO, {{"Orden", "PF-ENV-ORD", 0, 0}, {"Media orden", "PF-ENV-MED", 0, 0}}},
    {"Milanesa de res", "Bistec empanizado con papas a la francesa y ensalada.", "Platos fuertes", "Especialidad", 78,
     195, ENCINO, {{nullptr, "PF-MIL", 0, 0}}},
    {"Pechuga a la plancha", "Pechuga de pollo asada con verduras al vapor y arroz.", "Platos fuertes", "Ligero", 55,
     165, ENCINO, {{nullptr, "PF-PEC", 0, 0}}},
    {"Arrachera", "Arrachera marinada a la parrilla con cebollitas y guacamole.", "Cortes", "Parrilla", 120, 285,
     ENCINO, {{"300 g", "COR-ARR-300", 0, 0}, {"500 g", "COR-ARR-500", 0, 0}}},
    {"Rib eye", "Corte rib eye a la parrilla con papa al horno.", "Cortes", "Parrilla", 210, 465, ENCINO,
     {{"350 g", "COR-RIB-350", 0, 0}}},
    {"Camarones al ajillo", "Camarones salteados en ajo y chile guajillo con arroz.", "Mariscos", "Especialidad", 105,
     245, OLA, {{nullptr, "MAR-CAM-AJI", 0, 0}}},
    {"Coctel de camarón", "Camarón cocido en salsa de coctel con aguacate y galletas saladas.", "Mariscos", "Frío",
     68, 175, OLA, {{"Chico", "MAR-COC-CH", 0, 0}, {"Grande", "MAR-COC-GR", 0, 0}}},
    {"Tacos de asada", "Tortillas de maíz con carne asada, cebolla, cilantro y salsa.", "Tacos y antojitos",
     "Parrilla", 34, 95, ENCINO, {{"Orden de 4", "TAC-ASA-4", 0, 0}, {"Orden de 8", "TAC-ASA-8", 0, 0}}},
    {"Quesadillas de flor de calabaza", "Tortillas de maíz con queso Oaxaca y flor de calabaza.",
     "Tacos y antojitos", "Vegetariano", 28, 85, ALAMILLOS, {{nullptr, "TAC-QUE-FLO", 0, 0}}},
    {"Papas a la francesa", "Papas fritas crujientes con sal de mar.", "Guarniciones", "Acompañamiento", 14, 55, SURCO,
     {{nullptr, "GUA-PAP", 0, 0}}},
    {"Arroz a la mexicana", "Arroz rojo con jitomate, zanahoria y chícharo.", "Guarniciones", "Acompañamiento", 9, 40,
     SURCO, {{nullptr, "GUA-ARR", 0, 0}}},
    {"Flan napolitano", "Flan de huevo y leche con caramelo.", "Postres", "Frío", 16, 65, ALAMILLOS,
     {{nullptr, "POS-FLA", 0, 0}}},
    {"Pastel de chocolate", "Rebanada de pastel de chocolate con betún de cacao.", "Postres", "Frío", 22, 85, TRIGAL,
     {{nullptr, "POS-PAS-CHO", 0, 0}}},
    {"Refresco", "Refresco embotellado de 355 ml.", "Bebidas sin alcohol", "Embotellado", 11, 35, FUENTE,
     {{"Cola", "BEB-REF-COL", 48, 12}, {"Manzana", "BEB-REF-MAN", 24, 12}, {"Naranja", "BEB-REF-NAR", 24, 12}}},
    {"Agua fresca del día", "Agua de fruta natural preparada en casa.", "Bebidas sin alcohol", "Preparado", 6, 40,
     SURCO, {{"Vaso", "BEB-AGF-VAS", 0, 0}, {"Jarra", "BEB-AGF-JAR", 0, 0}}},
    {"Agua embotellada", "Agua purificada embotellada de 600 ml.", "Bebidas sin alcohol", "Embotellado", 7, 28, FUENTE,
     {{"Natural", "BEB-AGU-NAT", 36, 12}, {"Mineral", "BEB-AGU-MIN", 24, 12}}},
    {"Cerveza nacional", "Cerveza mexicana de 355 ml, bien fría.", "Cerveza", "Embotellado", 16, 45, FUENTE,
     {{"Clara", "CER-NAC-CLA", 72, 24}, {"Oscura", "CER-NAC-OSC", 36, 12}}},
    {"Michelada", "Cerveza con limón, sal y salsas en vaso escarchado.", "Cerveza", "Preparado", 20, 75, FUENTE,
     {{"Vaso", "CER-MIC-VAS", 0, 0}, {"Tarro", "CER-MIC-TAR", 0, 0}}},
    {"Tequila reposado", "Tequila 100% agave reposado, servido derecho.", "Vinos y licores", "Destilado", 38, 110,
     ROBLE, {{"Caballito", "LIC-TEQ-CAB", 0, 0}, {"Botella", "LIC-TEQ-BOT", 8, 3}}},
    {"Vino tinto de la casa", "Vino tinto mexicano de la casa.", "Vinos y licores", "Vino", 95, 240, ROBLE,
     {{"Copa", "LIC-VIN-COP", 0, 0}, {"Botella", "LIC-VIN-BOT", 12, 4}}},
    {"Margarita", "Tequila, licor de naranja y jugo de limón.", "Cocteles", "Preparado", 42, 125, ROBLE,
     {{"Natural", "COC-MAR-NAT", 0, 0}, {"Frozen", "COC-MAR-FRO", 0, 0}}},
    {"Mojito", "Ron blanco, hierbabuena, limón y agua mineral.", "Cocteles", "Preparado", 38, 115, ROBLE,
     {{nullptr, "COC-MOJ", 0, 0}}},
};

// The first row is the counter client, with no mail, no address and a discount of 0. Its null
// pointers must be tested before a std::string is built from them, since constructing one from
// nullptr is undefined behaviour. The other rows fill all five fields.
const std::vector<ClienteEjemplo> CLIENTES_EJEMPLO{
    {"Cliente Mostrador", "", nullptr, nullptr, 0},
    {"Constructora Piedra Azul", "5550100201", "compras@piedraazul.example", "Blvd. de las Torres 1450", 10},
    {"Hotel Mirador Real", "5550100202", "eventos@miradorreal.example", "Av. del Río 220", 15},
    {"Lucía Barragán", "5550100203", "lucia.barragan@correo.example", "Col. Jardines del Sol", 5},
    {"Despacho Fiscal Las Lomas", "5550100204", "oficina@fiscallaslomas.example", "Calle Cedro 77, Centro", 10},
};

// A service has only a name and a cost, with no code or category, so the name is all that tells
// these rows apart.
const std::vector<ServicioEjemplo> SERVICIOS_EJEMPLO{
    {"Servicio a domicilio (zona centro)", 45},
    {"Descorche por botella", 150},
    {"Renta de salón para evento", 1800},
};

// Searches the short bar list in order and returns one of two constant names, so the result is
// never null and the caller must not free it. "Cocteles" gives "Bar", while "Postres" gives
// "Cocina".
const char* area_de(std::string_view categoria)
{
    for (const char* bar : AREA_POR_CATEGORIA) {
        // The string_view makes this a comparison of length and characters, not of addresses. It
        // is case-sensitive: "cerveza" does not match "Cerveza" and falls through to the kitchen.
        if (categoria == bar) {
            return AREA_DE_BAR;
        }
    }
    // A category that is empty, new or misspelled also ends here, so a new bar category has to be
    // added to AREA_POR_CATEGORIA.
    return AREA_POR_OMISION;
}

// One variant with stock is enough for the whole product to count it. The tequila has 0 for the
// shot and 8 for the bottle, so the answer is true; the michelada has 0 in both variants and gives
// false. A product without variants also gives false.
bool controla_stock(const ProductoEjemplo& producto)
{
    for (const auto& v : producto.variantes) {
        // Only the quantity decides; stock_minimo is not consulted.
        if (v.stock > 0) {
            return true;
        }
    }
    return false;
}

} // namespace velmora::datos_ejemplo
