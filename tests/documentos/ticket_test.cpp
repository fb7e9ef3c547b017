// The three papers: sizes, positions, texts and the crop. Glyph shapes depend on the fonts
// installed, so the checks are on the layout (where each text and rule goes), not on hashes.
#include "comun/nombre_de_caso.h"
#include "documentos/ticket.h"
#include "plataforma/fuentes_documentos.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

using Json = nlohmann::ordered_json;

// The pictures are left under the working directory to be looked at; no test reads them back. An
// existing folder is not an error for create_directories.
std::filesystem::path carpeta_de_salida()
{
    auto c = std::filesystem::current_path() / "salida_documentos";
    std::filesystem::create_directories(c);
    return c;
}

// Compares whole texts and returns the first match in drawing order, which matters for repeats
// such as "280.00", both unit price and subtotal of the sample dish. The pointer goes into
// `d.textos` and lasts as long as that vector is left alone; nullptr means the text is absent.
const TextoColocado* buscar(const DisenoDocumento& d, const QString& texto)
{
    for (const auto& t : d.textos) {
        if (t.texto == texto) {
            return &t;
        }
    }
    return nullptr;
}

bool contiene(const DisenoDocumento& d, const QString& texto) { return buscar(d, texto) != nullptr; }

// Reports a missing text as a failure but lets the test go on: -1 is no real row, so the caller's
// comparison fails as well instead of reading through a null pointer.
double y_de(const DisenoDocumento& d, const QString& texto)
{
    const TextoColocado* t = buscar(d, texto);
    EXPECT_NE(t, nullptr) << texto.toStdString();
    return t ? t->y : -1;
}

// Uses the advance, not the inked width, because the right-aligned columns are placed by advance.
double borde_derecho(const TextoColocado& t)
{
    return t.x + QFontMetricsF(t.fuente).horizontalAdvance(t.texto);
}

// Keeps the drawing order, so comparing with a list checks the number of rules, their rows and
// their order at once.
std::vector<int> filas_de_rayas(const DisenoDocumento& d)
{
    std::vector<int> filas;
    for (const auto& r : d.rayas) {
        filas.push_back(r.y);
    }
    return filas;
}

// The sample sale carries no date. A fixed one makes the "Fecha:" line predictable.
Fila venta_de_muestra_con_fecha()
{
    Fila v = venta_muestra();
    v.poner("fecha", std::string("2026-03-14 13:30:00"));
    return v;
}

Fila comanda_de_mesa()
{
    Fila c;
    c.poner("tipo", std::string("Mesa"));
    c.poner("numero_orden", std::int64_t{12});
    c.poner("mesa_numero", std::string("5"));
    c.poner("cliente", Nulo{});
    c.poner("mesero", std::string("Ana"));
    // The 55 seconds are there on purpose: the kitchen paper must print 13:07, so the time is cut
    // and not rounded.
    c.poner("abierta_en", std::string("2026-03-14 13:07:55"));
    return c;
}

// Starts from the table order and overrides what differs, so number, waiter and time stay the same
// in both kinds. No customer is stored as a null, not as an empty string.
Fila comanda_para_llevar(const std::optional<std::string>& cliente)
{
    Fila c = comanda_de_mesa();
    c.poner("tipo", std::string("Para llevar"));
    c.poner("mesa_numero", Nulo{});
    c.poner("cliente", cliente ? Valor(*cliente) : Valor(Nulo{}));
    return c;
}

// The optionals tell a null field from an empty string, and the papers are tested with both.
Fila linea(const std::string& nombre, const std::optional<std::string>& presentacion, std::int64_t cantidad,
           double precio, const std::optional<std::string>& notas = std::nullopt)
{
    Fila l;
    l.poner("producto_nombre", nombre);
    l.poner("presentacion", presentacion ? Valor(*presentacion) : Valor(Nulo{}));
    l.poner("cantidad", cantidad);
    l.poner("precio_unitario", precio);
    l.poner("notas", notas ? Valor(*notas) : Valor(Nulo{}));
    return l;
}

TotalesDeCuenta totales(std::int64_t total, std::map<int, std::int64_t> sugerencias = {})
{
    TotalesDeCuenta t;
    // The line count is fixed at 2 whatever lines a test passes; the amounts that matter here are
    // the total and the suggestions.
    t.lineas = 2;
    t.total = total;
    t.sugerencias_propina = std::move(sugerencias);
    return t;
}

// Each suggestion maps a percentage to the total with the tip included: 350 + 10 % = 385, and 350
// + 15 % = 402.5, given as 403. The bill prints the tip as the difference, 403 - 350 = 53.
TotalesDeCuenta totales_350() { return totales(350, {{10, 385}, {15, 403}}); }

// ---- rounding and money ----

TEST(Redondeo, LaMitadVaAlParYLaParteEnteraTrunca)
{
    // Halves go to the even neighbour: 27.5 to 28, but 32.5 to 32 and 22.5 to 22. Plain rounding
    // away from zero would give 33 and 23 and move every row computed from them.
    EXPECT_EQ(redondear_par(27.5), 28);
    EXPECT_EQ(redondear_par(32.5), 32);
    EXPECT_EQ(redondear_par(22.5), 22);
    EXPECT_EQ(redondear_par(-0.5), 0);
    EXPECT_EQ(redondear_par(-1.5), -2);
    // A product that should be whole can land a hair above it in floating point, and must still
    // give the whole number.
    EXPECT_EQ(redondear_par(26.000000000000004), 26);
    EXPECT_EQ(redondear_par(15.6), 16);
    // 45 x 1.4 is 63 on paper, but in doubles it falls just under, so truncation gives 62. The row
    // step of the 45 px case below depends on this.
    EXPECT_EQ(parte_entera(45 * 1.4), 62);
    // Truncation goes towards zero; rounding down would give -3.
    EXPECT_EQ(parte_entera(-2.7), -2);
    // NaN has no integer value, so it has to be refused before the conversion.
    EXPECT_THROW(redondear_par(std::nan("")), ErrorDeDocumento);
}

TEST(Dinero, ComasCadaTresCifrasYDosDecimales)
{
    EXPECT_EQ(formato_dinero(1234.5), "1,234.50");
    EXPECT_EQ(formato_dinero(0), "0.00");
    EXPECT_EQ(formato_dinero(999.0), "999.00");
    EXPECT_EQ(formato_dinero(1234567.891), "1,234,567.89");
    // The sign stays outside the grouping and does not count as a digit when commas are placed.
    EXPECT_EQ(formato_dinero(-1234.5), "-1,234.50");
    EXPECT_EQ(formato_dinero(100000), "100,000.00");
}

// ---- sizes ----

struct CasoMedidas
{
    double tamano;
    int escala;
    // From here on come the expected results: T is compared with `tamano`, `chico` with
    // `tamano_chico`, H with `paso` and M with `margen`.
    int T;
    int chico;
    int H;
    int M;
};
// googletest looks for PrintTo in the namespace of the type, so it has to stay next to the struct.
// With it, a failure shows the settings in words and not raw bytes.
void PrintTo(const CasoMedidas& c, std::ostream* os) { *os << c.tamano << " px al " << c.escala << " %"; }
class MedidasDelTicket : public ::testing::TestWithParam<CasoMedidas>
{
};

TEST_P(MedidasDelTicket, DeTamanoYEscala)
{
    const auto& c = GetParam();
    ConfigTicket config;
    config.fuente_tamano = c.tamano;
    config.escala_contenido = c.escala;
    const MedidasPapel m = medidas_ticket(config);
    EXPECT_EQ(m.tamano, c.T);
    EXPECT_EQ(m.tamano_chico, c.chico);
    EXPECT_EQ(m.paso, c.H);
    EXPECT_EQ(m.margen, c.M);
}

INSTANTIATE_TEST_SUITE_P(
    Ticket, MedidasDelTicket,
    ::testing::Values(CasoMedidas{20, 100, 20, 16, 28, 16}, CasoMedidas{22, 125, 28, 24, 39, 20},
                      CasoMedidas{26, 125, 32, 28, 44, 20}, CasoMedidas{30, 75, 22, 18, 30, 12},
                      CasoMedidas{30, 150, 45, 41, 62, 24},
                      // 20 % is taken as 50 %, 300 % as 200 %
                      CasoMedidas{20, 20, 10, 8, 14, 8}, CasoMedidas{20, 300, 40, 36, 56, 32},
                      // the small size and the base size never fall below 8
                      CasoMedidas{10, 50, 8, 8, 11, 8}),
    pruebas::NombrePorImpresion{});

TEST(MedidasDeLaCuentaYLaComanda, ConLosValoresDeFabrica)
{
    // The bill's step is 20 x 1.5 = 30 and its title 20 x 1.4 = 28. The kitchen paper starts from
    // 20 x 1.3 = 26, and both its title and its step are 26 x 1.5 = 39.
    const MedidasPapel cuenta = medidas_cuenta(ConfigTicket{});
    EXPECT_EQ(cuenta.paso, 30);
    EXPECT_EQ(cuenta.tamano_titulo, 28);
    const MedidasPapel comanda = medidas_comanda(ConfigTicket{});
    EXPECT_EQ(comanda.tamano, 26);
    EXPECT_EQ(comanda.tamano_titulo, 39);
    EXPECT_EQ(comanda.paso, 39);

    ConfigTicket grande;
    grande.escala_contenido = 200; // the kitchen paper ignores the scale
    grande.fuente_tamano = 8;      // 10.4 rounds to 10, held at 14
    EXPECT_EQ(medidas_comanda(grande).tamano, 14);
    // The step follows the held size, 14 x 1.5 = 21, and not the 10 it had before.
    EXPECT_EQ(medidas_comanda(grande).paso, 21);
}

// ---- the receipt ----

TEST(Constantes, LaVentaDeMuestraYSusDosLineas)
{
    // The constant and the function must give the same sale. Its figures agree with each other:
    // 280 + 70 = 350, and 400 received leaves 50 in change, so a change to one of them has to
    // reach the others.
    EXPECT_EQ(VENTA_MUESTRA, venta_muestra());
    EXPECT_EQ(VENTA_MUESTRA.entero("id"), 1);
    EXPECT_EQ(VENTA_MUESTRA.texto("cliente"), "");
    EXPECT_EQ(VENTA_MUESTRA.texto("metodo_pago"), "Efectivo");
    EXPECT_EQ(VENTA_MUESTRA.real("recibido"), 400.0);
    EXPECT_EQ(VENTA_MUESTRA.real("cambio"), 50.0);
    EXPECT_EQ(VENTA_MUESTRA.real("total"), 350.0);
    EXPECT_EQ(VENTA_MUESTRA.texto("empleado_usuario"), "admin");
    EXPECT_FALSE(VENTA_MUESTRA.tiene("fecha")); // the preview adds it
    // Fatal, because the checks below index both rows.
    ASSERT_EQ(DETALLE_MUESTRA.size(), 2u);
    EXPECT_EQ(DETALLE_MUESTRA, detalle_muestra());
    EXPECT_EQ(DETALLE_MUESTRA[0].texto("nombre_producto"), "Arrachera");
    EXPECT_EQ(DETALLE_MUESTRA[0].texto("variante_desc"), "300 g");
    EXPECT_EQ(DETALLE_MUESTRA[0].entero("cantidad"), 1);
    EXPECT_EQ(DETALLE_MUESTRA[0].real("precio_unitario"), 280.0);
    EXPECT_EQ(DETALLE_MUESTRA[0].real("subtotal"), 280.0);
    EXPECT_EQ(DETALLE_MUESTRA[1].texto("nombre_producto"), "Agua de horchata");
    // Null, while the sale's customer is an empty string: the sample covers both ways of having no
    // value.
    EXPECT_TRUE(DETALLE_MUESTRA[1].es_nulo("variante_desc"));
    EXPECT_EQ(DETALLE_MUESTRA[1].entero("cantidad"), 2);
    EXPECT_EQ(DETALLE_MUESTRA[1].real("precio_unitario"), 35.0);
    EXPECT_EQ(DETALLE_MUESTRA[1].real("subtotal"), 70.0);

    // The tables the settings dialog offers, in their order.
    EXPECT_EQ(ANCHOS_PAPEL_TICKET[0].ancho_px, 384);
    // The labels are C strings, so they are compared by content; EXPECT_EQ would compare
    // addresses.
    EXPECT_STREQ(ANCHOS_PAPEL_TICKET[0].etiqueta, "58mm (térmico angosto)");
    EXPECT_EQ(ANCHOS_PAPEL_TICKET[1].ancho_px, 576);
    EXPECT_STREQ(ANCHOS_PAPEL_TICKET[1].etiqueta, "80mm (térmico estándar)");
    EXPECT_EQ(ANCHOS_PAPEL_TICKET[2].ancho_px, 850);
    EXPECT_STREQ(ANCHOS_PAPEL_TICKET[2].etiqueta, "Carta / A4 (impresora normal)");
    EXPECT_EQ(ESCALAS_CONTENIDO_TICKET, (std::array<int, 6>{75, 90, 100, 110, 125, 150}));
    EXPECT_STREQ(POSICIONES_CAMPO_EXTRA[0].valor, "arriba");
    EXPECT_STREQ(POSICIONES_CAMPO_EXTRA[0].etiqueta, "Debajo de «Atendido por»");
    EXPECT_STREQ(POSICIONES_CAMPO_EXTRA[1].valor, "final");
    EXPECT_STREQ(POSICIONES_CAMPO_EXTRA[1].etiqueta, "Al final del ticket");
}

// The step is 28 px from a margin of 16. Each rule takes a row of its own and sits a quarter of a
// step down in it: the name is at 16, the next row begins at 44, the rule is at 44 + 7 = 51 and
// the text resumes at 44 + 28 = 72. The same sum gives 163, 275 and 415.
TEST(Ticket, LaVentaDeMuestraConLosValoresDeFabrica)
{
    const auto d = disenar_ticket("Mi Restaurante", venta_de_muestra_con_fecha(), detalle_muestra(),
                                  ConfigTicket{}, std::nullopt);
    EXPECT_EQ(d.ancho, 576);
    EXPECT_EQ(y_de(d, "Mi Restaurante"), 16);
    EXPECT_EQ(y_de(d, "Ticket No: 000001"), 72);
    EXPECT_EQ(y_de(d, "Fecha: 2026-03-14 13:30:00"), 100);
    EXPECT_EQ(y_de(d, "Atendido por: admin"), 128);
    EXPECT_EQ(y_de(d, "Producto"), 184);
    EXPECT_EQ(y_de(d, "Arrachera (300 g)"), 212);
    EXPECT_EQ(y_de(d, "280.00"), 212);
    EXPECT_EQ(y_de(d, "Agua de horchata"), 240);
    // Two at 35.00: the subtotal column, on the dish's own row.
    EXPECT_EQ(y_de(d, "70.00"), 240);
    EXPECT_EQ(y_de(d, "TOTAL: 350.00"), 296);
    EXPECT_EQ(y_de(d, "Pago: Efectivo"), 324);
    EXPECT_EQ(y_de(d, "Recibido:"), 352);
    EXPECT_EQ(y_de(d, "400.00"), 352);
    EXPECT_EQ(y_de(d, "Cambio:"), 380);
    EXPECT_EQ(y_de(d, "50.00"), 380);
    EXPECT_EQ(y_de(d, "¡Gracias por su compra!"), 436);
    EXPECT_EQ(y_de(d, "Conserve su ticket"), 464);
    EXPECT_EQ(filas_de_rayas(d), (std::vector<int>{51, 163, 275, 415}));
    // The sample's customer is empty. As the search takes whole texts, this looks for exactly the
    // label with nothing behind it.
    EXPECT_FALSE(contiene(d, "Cliente: "));
    for (const auto& r : d.rayas) {
        EXPECT_EQ(r.x0, 16);
        EXPECT_EQ(r.x1, 560);
        EXPECT_EQ(r.grosor, 1);
    }
    // Left texts start at the margin; the total and the pairs end at the right margin.
    EXPECT_EQ(buscar(d, "Ticket No: 000001")->x, 16);
    // The start was found by subtracting the advance from the right edge, and adding it back may
    // leave a rounding remainder, hence the tolerance.
    EXPECT_NEAR(borde_derecho(*buscar(d, "TOTAL: 350.00")), 560, 1e-6);
    EXPECT_NEAR(borde_derecho(*buscar(d, "50.00")), 560, 1e-6);
    // No currency sign anywhere on the receipt.
    for (const auto& t : d.textos) {
        EXPECT_FALSE(t.texto.contains('$')) << t.texto.toStdString();
    }
}

TEST(Ticket, LasRayasSalenEnNegroYLaImagenTerminaBajoLaUltimaTinta)
{
    const auto venta = venta_de_muestra_con_fecha();
    const ImagenDocumento img =
        generar_ticket_imagen("Mi Restaurante", venta, detalle_muestra(), ConfigTicket{}, std::nullopt);
    ASSERT_FALSE(img.es_nula());
    EXPECT_EQ(img.ancho(), 576);
    EXPECT_EQ(img.qimage().format(), QImage::Format_RGB32);
    for (int fila : {51, 163, 275, 415}) {
        // 288 is the middle of the paper, where each rule must be pure black. Column 15 is the
        // last one before the margin, and white there shows that the rule does not begin early.
        EXPECT_EQ(img.qimage().pixelColor(288, fila), QColor(0, 0, 0)) << fila;
        EXPECT_EQ(img.qimage().pixelColor(15, fila), QColor(255, 255, 255)) << fila;
    }
    // The last line of text starts at 464; the crop keeps two rows under its ink.
    EXPECT_GT(img.alto(), 464 + 5);
    // If the lowest ink is in the last possible row of that line, 464 + 27 = 491, the height is
    // 491 + 1 + 2 = 494, still under 495.
    EXPECT_LT(img.alto(), 464 + 28 + 3);
    EXPECT_TRUE(img.qimage().save(QString::fromStdString((carpeta_de_salida() / "ticket.png").string())));
}

struct CasoColumnas
{
    int ancho;
    int escala;
    int margen;
    // Right edges of the columns, measured from the left of the paper: 55 % and 75 % of the width
    // between margins, then the right margin itself. On 384 px with 16 px margins there are 352 px
    // between, which gives 16 + 193.6 = 209.6, 16 + 264 = 280 and 384 - 16 = 368.
    double cant;
    double unitario;
    double subtotal;
    int primera_raya;
};
void PrintTo(const CasoColumnas& c, std::ostream* os) { *os << c.ancho << " px al " << c.escala << " %"; }
class ColumnasDelTicket : public ::testing::TestWithParam<CasoColumnas>
{
};

TEST_P(ColumnasDelTicket, BordesDerechosYPrimeraRaya)
{
    const auto& c = GetParam();
    ConfigTicket config;
    config.ancho_papel_px = c.ancho;
    config.escala_contenido = c.escala;
    const auto d = disenar_ticket("Mi Restaurante", venta_de_muestra_con_fecha(), detalle_muestra(), config,
                                  std::nullopt);
    EXPECT_EQ(d.ancho, c.ancho);
    EXPECT_EQ(buscar(d, "Producto")->x, c.margen);
    EXPECT_NEAR(borde_derecho(*buscar(d, "Cant")), c.cant, 1e-6);
    EXPECT_NEAR(borde_derecho(*buscar(d, "P.Unit")), c.unitario, 1e-6);
    EXPECT_NEAR(borde_derecho(*buscar(d, "Subt.")), c.subtotal, 1e-6);
    ASSERT_FALSE(d.rayas.empty());
    EXPECT_EQ(d.rayas.front().y, c.primera_raya);
    // The rule must end where the subtotal column ends, or the two right edges would not line up.
    EXPECT_EQ(d.rayas.front().x1, c.ancho - c.margen);

    // The cut: two blank rows under the last row with ink, which lies in the last text line.
    const ImagenDocumento img = pintar_diseno(d);
    EXPECT_EQ(img.ancho(), c.ancho);
    // Uses the threshold of the crop, grey below 250, and looks at the whole width, since the
    // lowest ink may be the tail of a single letter.
    auto tiene_tinta = [&](int fila) {
        for (int x = 0; x < img.ancho(); ++x) {
            if (qGray(img.qimage().pixel(x, fila)) < 250) {
                return true;
            }
        }
        return false;
    };
    const int alto = img.alto();
    // Fatal, because row `alto - 3` is read next and must exist.
    ASSERT_GT(alto, 3);
    EXPECT_FALSE(tiene_tinta(alto - 1));
    EXPECT_FALSE(tiene_tinta(alto - 2));
    // Together the three rows pin the cut exactly: two blank rows, neither more nor fewer, and
    // then ink.
    EXPECT_TRUE(tiene_tinta(alto - 3));
    EXPECT_GT(alto - 3, y_de(d, "Conserve su ticket"));
    EXPECT_LT(alto - 3, y_de(d, "Conserve su ticket") + medidas_ticket(config).paso);
}

// The first rule follows the scale. At 150 % the margin is 24 and the step 42, so it lies at 24 +
// 42 + 10 = 76, the quarter step of 10.5 being taken as 10. At 75 % it is 12 + 21 + 5 = 38.
INSTANTIATE_TEST_SUITE_P(Papeles, ColumnasDelTicket,
                         ::testing::Values(CasoColumnas{384, 100, 16, 209.6, 280, 368, 51},
                                           CasoColumnas{576, 100, 16, 315.2, 424, 560, 51},
                                           CasoColumnas{850, 100, 16, 465.9, 629.5, 834, 51},
                                           CasoColumnas{576, 150, 24, 314.4, 420, 552, 76},
                                           CasoColumnas{384, 75, 12, 210, 282, 372, 38}),
                         pruebas::NombrePorImpresion{});

// Which text takes which font: `negrita` thickens only the receipt's header and column
// titles; the bill and the kitchen paper keep their own bold parts whatever it says.
TEST(Fuentes, NegritaSoloCambiaElEncabezadoYLosTitulosDelTicket)
{
    // Both values run through the same checks, so what `negrita` governs is compared with the loop
    // variable and what it must not touch is compared with a fixed answer.
    for (const bool negrita : {false, true}) {
        SCOPED_TRACE(negrita);
        ConfigTicket config;
        config.negrita = negrita;
        config.fuente_familia = "Arial";
        // The family is asked of the loader instead of written as "Arial", because an installed
        // equivalent with another name may stand in for it.
        const QString arial = _cargar_fuente("Arial", 20).family();
        const auto t = disenar_ticket("Mi Restaurante", venta_de_muestra_con_fecha(), detalle_muestra(),
                                      config, std::nullopt);
        for (const char* texto : {"Mi Restaurante", "TOTAL: 350.00"}) {
            EXPECT_EQ(buscar(t, texto)->fuente.pixelSize(), 20) << texto;
            EXPECT_EQ(buscar(t, texto)->fuente.bold(), negrita) << texto;
            EXPECT_EQ(buscar(t, texto)->fuente.family(), arial) << texto;
        }
        // The column titles use the small size, 16, yet follow `negrita` like the header does.
        for (const char* texto : {"Producto", "Cant", "P.Unit", "Subt."}) {
            EXPECT_EQ(buscar(t, texto)->fuente.pixelSize(), 16) << texto;
            EXPECT_EQ(buscar(t, texto)->fuente.bold(), negrita) << texto;
        }
        // One text from each ordinary part of the receipt: data, dish, number, payment and closing
        // line. They stay light even when `negrita` is on.
        for (const char* texto : {"Ticket No: 000001", "Arrachera (300 g)", "280.00", "Pago: Efectivo",
                                  "¡Gracias por su compra!"}) {
            EXPECT_EQ(buscar(t, texto)->fuente.pixelSize(), 16) << texto;
            EXPECT_FALSE(buscar(t, texto)->fuente.bold()) << texto;
        }

        const Filas lineas{linea("Sopa", std::nullopt, 1, 80)};
        const auto c =
            disenar_cuenta("Restaurante", comanda_de_mesa(), lineas, totales_350(), config, std::nullopt);
        // The bill's name, heading and tip title stay bold with `negrita` off, and its dishes stay
        // light with it on.
        EXPECT_TRUE(buscar(c, "Restaurante")->fuente.bold());
        EXPECT_TRUE(buscar(c, "CUENTA")->fuente.bold());
        EXPECT_TRUE(buscar(c, "Propina sugerida (voluntaria):")->fuente.bold());
        EXPECT_FALSE(buscar(c, "1 x Sopa")->fuente.bold());
        EXPECT_EQ(buscar(c, "1 x Sopa")->fuente.pixelSize(), 20);
        EXPECT_FALSE(buscar(c, "Mesa 5   Orden #12")->fuente.bold());
        EXPECT_EQ(buscar(c, "Mesa 5   Orden #12")->fuente.pixelSize(), 16);
        EXPECT_FALSE(buscar(c, "Gracias por su visita")->fuente.bold());
        EXPECT_EQ(buscar(c, "Gracias por su visita")->fuente.pixelSize(), 20);
        EXPECT_EQ(buscar(c, "Esta cuenta no es comprobante de pago")->fuente.pixelSize(), 16);

        // The same config goes to the kitchen paper, whose dishes are bold and at 26 px in both
        // rounds of the loop.
        const auto k = disenar_comanda("Cocina", comanda_de_mesa(), lineas, config);
        EXPECT_TRUE(buscar(k, "COCINA")->fuente.bold());
        EXPECT_TRUE(buscar(k, "MESA 5   ORDEN #12")->fuente.bold());
        EXPECT_TRUE(buscar(k, "1 x Sopa")->fuente.bold());
        EXPECT_EQ(buscar(k, "1 x Sopa")->fuente.pixelSize(), 26);
        EXPECT_FALSE(buscar(k, "13:07   Ana")->fuente.bold());
        EXPECT_EQ(buscar(k, "13:07   Ana")->fuente.family(), arial);
    }
}

TEST(Ticket, UnNombreLargoOcupaDosRenglones)
{
    Filas detalle = detalle_muestra();
    // With the variant added, the name is too wide to share a row with the numbers. It stays in
    // one piece on its own row and pushes the numbers down one step, so the next dish starts at
    // 212 + 2 x 28 = 268.
    detalle[0].poner("nombre_producto", std::string("Parrillada especial de la casa para compartir"));
    const auto d =
        disenar_ticket("Mi Restaurante", venta_de_muestra_con_fecha(), detalle, ConfigTicket{}, std::nullopt);
    EXPECT_EQ(y_de(d, "Parrillada especial de la casa para compartir (300 g)"), 212);
    EXPECT_EQ(y_de(d, "280.00"), 240); // the numbers on the next row
    EXPECT_EQ(y_de(d, "Agua de horchata"), 268);
    EXPECT_EQ(buscar(d, "Parrillada especial de la casa para compartir (300 g)")->x, 16);
}

TEST(Ticket, QuienAtendioDescuentosYPago)
{
    // One sale is changed step by step and drawn again after each change. Earlier values carry
    // over, so the order of the blocks matters.
    Fila v = venta_de_muestra_con_fecha();
    v.poner("empleado_nombre_completo", std::string("Ana López"));
    v.poner("cliente", std::string("Pedro"));
    v.poner("descuento_monto", 35.0);
    v.poner("descuento_porcentaje", std::int64_t{10});
    auto d = disenar_ticket("X", v, detalle_muestra(), ConfigTicket{}, std::nullopt);
    EXPECT_TRUE(contiene(d, "Atendido por: Ana López"));
    EXPECT_TRUE(contiene(d, "Cliente: Pedro"));
    EXPECT_TRUE(contiene(d, "Ahorraste (10%):"));
    EXPECT_TRUE(contiene(d, "35.00"));

    // With a discount amount but a percentage of 0, the saving is labelled as a promotion. The
    // empty full name makes the receipt fall back to the user name.
    v.poner("descuento_porcentaje", std::int64_t{0});
    v.poner("empleado_nombre_completo", std::string());
    d = disenar_ticket("X", v, detalle_muestra(), ConfigTicket{}, std::nullopt);
    EXPECT_TRUE(contiene(d, "Ahorraste (promoción):"));
    EXPECT_TRUE(contiene(d, "Atendido por: admin"));

    // Now both names are missing, and the whole line goes, label included. A null amount received
    // likewise removes the received and the change lines.
    v.poner("empleado_usuario", Nulo{});
    v.poner("recibido", Nulo{});
    d = disenar_ticket("X", v, detalle_muestra(), ConfigTicket{}, std::nullopt);
    for (const auto& t : d.textos) {
        EXPECT_FALSE(t.texto.startsWith("Atendido por")) << t.texto.toStdString();
    }
    EXPECT_FALSE(contiene(d, "Recibido:"));
    EXPECT_FALSE(contiene(d, "Cambio:"));

    v.poner("recibido", 200.0);
    // 350 - 200 = 150 is still owed. The sale keeps its `cambio` of 50 from the sample, so this
    // also shows that a pending balance takes the place of the change line.
    v.poner("saldo_pendiente", 150.0);
    d = disenar_ticket("X", v, detalle_muestra(), ConfigTicket{}, std::nullopt);
    EXPECT_TRUE(contiene(d, "Saldo pendiente:"));
    EXPECT_TRUE(contiene(d, "150.00"));
    EXPECT_FALSE(contiene(d, "Cambio:"));
}

TEST(Ticket, LineasFijasArribaYAlFinal)
{
    ConfigTicket config;
    // Both accepted shapes are mixed: a ready text, and a label with a value, which are joined
    // with ": ". The third entry belongs to the top and must come out below the first one, with
    // the "final" entry between them skipped.
    config.campos_extra = Json::parse(R"([{"texto": "RFC: ABC123", "posicion": "arriba"},
                                          {"texto": "Síguenos @velmora", "posicion": "final"},
                                          {"etiqueta": "Tel", "valor": "555", "posicion": "arriba"}])");
    const auto d = disenar_ticket("Mi Restaurante", venta_de_muestra_con_fecha(), detalle_muestra(), config,
                                  std::nullopt);
    // The attendant's line is at 128, so the top lines take 156 and 184. The titles move down by
    // two steps, from 184 to 240.
    EXPECT_EQ(y_de(d, "RFC: ABC123"), 156);
    EXPECT_EQ(y_de(d, "Tel: 555"), 184);
    EXPECT_EQ(y_de(d, "Producto"), 240);
    const double gracias = y_de(d, "Conserve su ticket");
    EXPECT_EQ(y_de(d, "Síguenos @velmora"), gracias + 2 * 28); // one empty row between
    const auto* final = buscar(d, "Síguenos @velmora");
    // The start plus half the advance is the middle of the text, which must be the middle of the
    // paper, 576 / 2.
    EXPECT_NEAR(final->x + QFontMetricsF(final->fuente).horizontalAdvance(final->texto) / 2, 288, 1e-6);
}

TEST(Ticket, ConLogoElNombreBajaLoQueMideElLogo)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath("logo.png");
    QImage logo(200, 100, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared before the ellipse is drawn on it.
    logo.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&logo);
        p.setBrush(QColor("#1565c0"));
        p.drawEllipse(10, 10, 180, 80);
    }
    ASSERT_TRUE(logo.save(ruta));
    const auto d = disenar_ticket("Mi Restaurante", venta_de_muestra_con_fecha(), detalle_muestra(),
                                  ConfigTicket{}, std::filesystem::path(ruta.toStdString()));
    ASSERT_FALSE(d.logo.isNull());
    // 200 x 100 comes down to 160 x 80, the same factor of 0.8 on both sides. Centred on the paper
    // it starts at (576 - 160) / 2 = 208.
    EXPECT_EQ(d.logo.width(), 160);
    EXPECT_EQ(d.logo.height(), 80);
    EXPECT_EQ(d.logo_x, 208);
    EXPECT_EQ(d.logo_y, 16);
    // Top margin, then the logo's height, then a gap of 10 px.
    EXPECT_EQ(y_de(d, "Mi Restaurante"), 16 + 80 + 10);

    const ImagenDocumento img = pintar_diseno(d);
    // Row 56 is the top of the logo, 16, plus half of its 80 rows.
    EXPECT_EQ(img.qimage().pixelColor(288, 56), QColor("#1565c0"));     // the logo's middle
    // Two pixels into the logo's box, outside the ellipse. Transparent pixels have to blend with
    // the white paper; copied without their alpha they could come out black.
    EXPECT_EQ(img.qimage().pixelColor(210, 18), QColor(255, 255, 255)); // its transparent corner is paper
    EXPECT_TRUE(
        img.qimage().save(QString::fromStdString((carpeta_de_salida() / "ticket_con_logo.png").string())));

    ConfigTicket sin_logo;
    // The setting wins over the path: a valid logo is passed and still none is placed.
    sin_logo.mostrar_logo = false;
    EXPECT_TRUE(disenar_ticket("M", venta_de_muestra_con_fecha(), {}, sin_logo,
                               std::filesystem::path(ruta.toStdString()))
                    .logo.isNull());
}

// Covers a file that exists but does not decode, and one that is not there. A logo that cannot be
// used must not stop the sale's receipt, and it leaves no gap: the name is back at 16.
TEST(Ticket, UnLogoQueNoEsImagenOQueFaltaSeOmite)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath("logo.png");
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("esto no es una imagen");
    // Closed before drawing, so the bytes have left the buffer when the drawer opens the file.
    f.close();
    Fila v = venta_de_muestra_con_fecha();
    for (const QString& r : {ruta, dir.filePath("no_existe.png")}) {
        const auto d = disenar_ticket("Mi Restaurante", v, detalle_muestra(), ConfigTicket{},
                                      std::filesystem::path(r.toStdString()));
        EXPECT_TRUE(d.logo.isNull());
        EXPECT_EQ(y_de(d, "Mi Restaurante"), 16);
    }
}

struct CasoPapelMalo
{
    int ancho;
    double tamano;
};
void PrintTo(const CasoPapelMalo& c, std::ostream* os)
{
    *os << "ancho " << c.ancho << ", letra " << c.tamano;
}
class PapelMalo : public ::testing::TestWithParam<CasoPapelMalo>
{
};

// Each bad setting goes through the three papers, as each computes its own sizes. They must all
// end in ErrorDeDocumento, which callers can tell apart from other exceptions.
TEST_P(PapelMalo, ElDibujoSeDetieneConSuPropioError)
{
    ConfigTicket config;
    config.ancho_papel_px = GetParam().ancho;
    config.fuente_tamano = GetParam().tamano;
    const Fila v = venta_de_muestra_con_fecha();
    EXPECT_THROW(generar_ticket_imagen("X", v, detalle_muestra(), config, std::nullopt), ErrorDeDocumento);
    // No lines are passed here, so the settings are the reason for the exception and not the
    // contents.
    EXPECT_THROW(generar_cuenta_imagen("X", comanda_de_mesa(), {}, totales_350(), config, std::nullopt),
                 ErrorDeDocumento);
    EXPECT_THROW(generar_comanda_imagen("Cocina", comanda_de_mesa(), {}, config), ErrorDeDocumento);
}

// Zero, negative and huge values on both settings. NaN needs its own case because every ordered
// comparison with it is false, so a check written as "below the minimum or above the maximum"
// would let it through.
INSTANTIATE_TEST_SUITE_P(Ajustes, PapelMalo,
                         ::testing::Values(CasoPapelMalo{0, 20}, CasoPapelMalo{-576, 20},
                                           CasoPapelMalo{100000, 20}, CasoPapelMalo{576, 0},
                                           CasoPapelMalo{576, 1e9}, CasoPapelMalo{576, std::nan("")}),
                         pruebas::NombrePorImpresion{});

TEST(Ticket, UnDocumentoDemasiadoLargoSeRechazaSinReservarMemoria)
{
    // 5000 one-row dishes at 28 px make 140,000 rows. At 576 px across and 4 bytes a pixel that is
    // over 300 MB, so the height has to be refused before the image is created.
    Filas muchas(5000, detalle_muestra()[1]);
    EXPECT_THROW(
        generar_ticket_imagen("X", venta_de_muestra_con_fecha(), muchas, ConfigTicket{}, std::nullopt),
        ErrorDeDocumento);
}

TEST(Ticket, UnRegistroSinUnCampoNecesarioDetieneElDibujo)
{
    Fila sin_total;
    sin_total.poner("id", std::int64_t{1});
    sin_total.poner("fecha", std::string("x"));
    // The exception's type is left open: it may come from reading the record and not from the
    // drawer.
    EXPECT_ANY_THROW(generar_ticket_imagen("X", sin_total, {}, ConfigTicket{}, std::nullopt));
}

// ---- fixed business lines ----

struct CasoCampo
{
    const char* json;
    // What must remain after normalising, in the order of the input; an empty list when nothing is
    // printable.
    std::vector<CampoExtra> esperado;
};
void PrintTo(const CasoCampo& c, std::ostream* os) { *os << c.json; }
class CamposExtra : public ::testing::TestWithParam<CasoCampo>
{
};

TEST_P(CamposExtra, SeNormalizan)
{
    EXPECT_EQ(campos_extra_activos(Json::parse(GetParam().json)), GetParam().esperado);
}

// Texts are trimmed. A label without a value is dropped, but a value without a label stands alone.
// The position must be exactly "arriba"; a missing one, another word or a capital letter all mean
// "final". Blank texts and entries that are not objects are skipped one by one without losing the
// rest, and anything but an array gives no lines.
INSTANTIATE_TEST_SUITE_P(
    Formas, CamposExtra,
    ::testing::Values(
        CasoCampo{R"([{"texto": "  Tel 555  ", "posicion": "arriba"}])", {{"Tel 555", "arriba"}}},
        CasoCampo{R"([{"etiqueta": "RFC", "valor": "ABC", "posicion": "arriba"}])", {{"RFC: ABC", "arriba"}}},
        CasoCampo{R"([{"etiqueta": "RFC", "posicion": "arriba"}])", {}},
        CasoCampo{R"([{"valor": " ABC "}])", {{"ABC", "final"}}},
        CasoCampo{R"([{"texto": "x", "posicion": "Arriba"}, {"texto": "y", "posicion": "centro"}])",
                  {{"x", "final"}, {"y", "final"}}},
        CasoCampo{R"([{"texto": "  "}, 7, null, {"texto": "z"}])", {{"z", "final"}}},
        CasoCampo{R"(null)", {}}, CasoCampo{R"({"texto": "x"})", {}}),
    pruebas::NombrePorImpresion{});

// ---- wrapping ----

TEST(Envolver, PalabrasVoraces)
{
    const QFont f = _cargar_fuente("Courier New", 20);
    // The width is taken from the font itself, so the test does not depend on which fixed-width
    // family is installed.
    const double letra = QFontMetricsF(f).horizontalAdvance("a");
    // An empty or blank text still gives one empty piece. The papers rely on this to keep a row
    // for a missing customer.
    EXPECT_EQ(_envolver(nullptr, "", f, 100), (std::vector<QString>{""}));
    EXPECT_EQ(_envolver(nullptr, "   ", f, 100), (std::vector<QString>{""}));
    // Courier's letters are all alike: room for exactly seven.
    const double ancho = 7 * letra + 0.01;
    // "uno dos" is exactly seven letters and fits; "tres cuatro" is eleven and breaks. Runs of
    // spaces and tabs count as one separator and come out as a single space.
    EXPECT_EQ(_envolver(nullptr, "uno  dos\ttres cuatro", f, ancho),
              (std::vector<QString>{"uno dos", "tres", "cuatro"}));
    // A word wider than the line gets a piece of its own and is not split, so a piece may be wider
    // than the limit. Callers that must stay inside it have to shrink or cut afterwards.
    EXPECT_EQ(_envolver(nullptr, "a supercalifragilistico b", f, ancho),
              (std::vector<QString>{"a", "supercalifragilistico", "b"}));
}

TEST(Fuentes, LasFamiliasDelPapelTienenArchivoInstalado)
{
    // Courier New stands for Liberation Mono here: every letter the same width.
    const QFontMetricsF mono(_cargar_fuente("Courier New", 20));
    // Equal advances for the narrowest and the widest letters prove a fixed-width font; the
    // columns of other tests here count on it. Arial must fail the same comparison, which shows
    // that the two families really are different files.
    EXPECT_DOUBLE_EQ(mono.horizontalAdvance("iiii"), mono.horizontalAdvance("MMMM"));
    const QFontMetricsF arial(_cargar_fuente("Arial", 20, true));
    EXPECT_LT(arial.horizontalAdvance("iiii"), arial.horizontalAdvance("MMMM"));
    EXPECT_TRUE(_cargar_fuente("Arial", 20, true).bold());
    // An unknown family is not an error: the size asked for is kept and the family is the one used
    // for Courier New.
    EXPECT_EQ(_cargar_fuente("Desconocida", 17).pixelSize(), 17);
    EXPECT_EQ(_cargar_fuente("Desconocida", 17).family(), _cargar_fuente("Courier New", 17).family());
}

// Without the Windows fonts folder each paper font file stands for an installed family.
struct CasoArchivo
{
    const char* windows;
    const char* instalado;
};
void PrintTo(const CasoArchivo& c, std::ostream* os) { *os << c.windows; }
class ArchivosDeFuente : public ::testing::TestWithParam<CasoArchivo>
{
};

TEST_P(ArchivosDeFuente, TienenSuEquivalenteInstalado)
{
    const auto ruta = plataforma::archivo_de_fuente_documento(GetParam().windows);
    // Fatal, because the optional is read on the next line. The message names the font file to
    // install.
    ASSERT_TRUE(ruta.has_value()) << "falta " << GetParam().instalado;
    // Compares the file name alone, as the folder depends on the system.
    EXPECT_EQ(ruta->filename().string(), GetParam().instalado);
}

// Regular and bold are separate files, so each weight has its own entry. Several Windows names may
// share one file: verdanab.ttf and calibrib.ttf both lead to DejaVuSans-Bold.ttf.
INSTANTIATE_TEST_SUITE_P(Linux, ArchivosDeFuente,
                         ::testing::Values(CasoArchivo{"cour.ttf", "LiberationMono-Regular.ttf"},
                                           CasoArchivo{"courbd.ttf", "LiberationMono-Bold.ttf"},
                                           CasoArchivo{"arial.ttf", "LiberationSans-Regular.ttf"},
                                           CasoArchivo{"arialbd.ttf", "LiberationSans-Bold.ttf"},
                                           CasoArchivo{"times.ttf", "LiberationSerif-Regular.ttf"},
                                           CasoArchivo{"timesbd.ttf", "LiberationSerif-Bold.ttf"},
                                           CasoArchivo{"consola.ttf", "DejaVuSansMono.ttf"},
                                           CasoArchivo{"consolab.ttf", "DejaVuSansMono-Bold.ttf"},
                                           CasoArchivo{"segoeui.ttf", "DejaVuSans.ttf"},
                                           CasoArchivo{"verdanab.ttf", "DejaVuSans-Bold.ttf"},
                                           CasoArchivo{"tahoma.ttf", "DejaVuSansCondensed.ttf"},
                                           CasoArchivo{"calibrib.ttf", "DejaVuSans-Bold.ttf"}),
                         pruebas::NombrePorImpresion{});

TEST(Fuentes, UnArchivoDesconocidoNoTieneEquivalente)
{
    // The lookup answers with an empty optional and does not substitute anything by itself. The
    // fallback is a separate call, which has to find a file.
    EXPECT_FALSE(plataforma::archivo_de_fuente_documento("wingding.ttf").has_value());
    EXPECT_TRUE(plataforma::archivo_de_fuente_de_respaldo().has_value());
}

// ---- the bill ----

TEST(Cuenta, DeMesaConMeseroYDosPlatillos)
{
    // The step is 30 px. A rule sits right where the next row would begin, and the text goes on 18
    // px below it: the waiter is at 106, the rule at 136, the first dish at 154. After the total,
    // the same 18 px separate the tips: 232 + 30 + 18 = 280.
    const Filas lineas{linea("Arrachera", "300 g", 1, 280), linea("Agua de horchata", std::nullopt, 2, 35)};
    const auto d =
        disenar_cuenta("Restaurante", comanda_de_mesa(), lineas, totales_350(), ConfigTicket{}, std::nullopt);
    EXPECT_EQ(y_de(d, "Restaurante"), 16);
    EXPECT_EQ(y_de(d, "CUENTA"), 46);
    EXPECT_EQ(y_de(d, "Mesa 5   Orden #12"), 76);
    EXPECT_EQ(y_de(d, "Le atendió: Ana"), 106);
    EXPECT_EQ(y_de(d, "1 x Arrachera (300 g)"), 154);
    EXPECT_EQ(y_de(d, "280.00"), 154);
    EXPECT_EQ(y_de(d, "2 x Agua de horchata"), 184);
    // The bill works out the amount from quantity and price, 2 x 35; the line record has no
    // subtotal.
    EXPECT_EQ(y_de(d, "70.00"), 184);
    EXPECT_EQ(y_de(d, "TOTAL"), 232);
    EXPECT_EQ(y_de(d, "$350.00"), 232);
    EXPECT_EQ(y_de(d, "Propina sugerida (voluntaria):"), 280);
    EXPECT_EQ(y_de(d, "  10%   +$35.00"), 310);
    EXPECT_EQ(y_de(d, "Total $385.00"), 310);
    // The tip is the suggested total minus the bill, 403 - 350 = 53, and not 15 % computed again,
    // which would be 52.50. The two figures on the row therefore add up.
    EXPECT_EQ(y_de(d, "  15%   +$53.00"), 340);
    EXPECT_EQ(y_de(d, "Total $403.00"), 340);
    EXPECT_EQ(filas_de_rayas(d), (std::vector<int>{136, 214}));
    EXPECT_EQ(buscar(d, "TOTAL")->fuente.pixelSize(), 28);
    EXPECT_TRUE(buscar(d, "TOTAL")->fuente.bold());

    // The tip sentence from 382 in steps of 24, then the two closing lines.
    std::vector<double> frase;
    for (const auto& t : d.textos) {
        // Where the sentence breaks depends on the installed font, so its pieces are picked by
        // position, leaving out the two closing lines, and not by their text.
        if (t.y >= 382 && t.texto != "Esta cuenta no es comprobante de pago" &&
            t.texto != "Gracias por su visita") {
            frase.push_back(t.y);
        }
    }
    // Fatal: `back()` below needs at least one piece, and two are required for the step between
    // them to be tested.
    ASSERT_GE(frase.size(), 2u);
    for (std::size_t i = 0; i < frase.size(); ++i) {
        EXPECT_EQ(frase[i], 382 + 24 * static_cast<double>(i));
    }
    // The row after the last piece. The closing lines are checked relative to it, whatever number
    // of pieces the sentence took.
    const double ultima = frase.back() + 24;
    EXPECT_EQ(y_de(d, "Esta cuenta no es comprobante de pago"), ultima + 18);
    EXPECT_EQ(y_de(d, "Gracias por su visita"), ultima + 18 + 30);
    EXPECT_TRUE(generar_cuenta_imagen("Restaurante", comanda_de_mesa(), lineas, totales_350(), ConfigTicket{},
                                      std::nullopt)
                    .qimage()
                    .save(QString::fromStdString((carpeta_de_salida() / "cuenta.png").string())));
}

// Rows and rules of a table bill with a waiter and two one-row dishes, at other sizes and
// papers: halves of the sizes go to the even neighbour.
struct CasoCuenta
{
    int ancho;
    double tamano;
    int escala;
    int margen;
    // Size of the TOTAL text, which is the bill's title size: 1.4 times the scaled size, so 30 x
    // 1.4 = 42 at 150 %.
    int tamano_total;
    std::vector<int> filas; // name, CUENTA, table, waiter, dishes, total, tip title
    std::vector<int> rayas;
};
void PrintTo(const CasoCuenta& c, std::ostream* os)
{
    *os << c.ancho << " px, letra " << c.tamano << " al " << c.escala << " %";
}
class FilasDeLaCuenta : public ::testing::TestWithParam<CasoCuenta>
{
};

TEST_P(FilasDeLaCuenta, RenglonesYRayas)
{
    const auto& c = GetParam();
    ConfigTicket config;
    config.ancho_papel_px = c.ancho;
    config.fuente_tamano = c.tamano;
    config.escala_contenido = c.escala;
    const Filas lineas{linea("Sopa", "chica", 1, 280), linea("Agua", std::nullopt, 2, 35)};
    const auto d =
        disenar_cuenta("Restaurante", comanda_de_mesa(), lineas, totales_350(), config, std::nullopt);
    const std::vector<double> filas{y_de(d, "Restaurante"),
                                    y_de(d, "CUENTA"),
                                    y_de(d, "Mesa 5   Orden #12"),
                                    y_de(d, "Le atendió: Ana"),
                                    y_de(d, "1 x Sopa (chica)"),
                                    y_de(d, "2 x Agua"),
                                    y_de(d, "TOTAL"),
                                    y_de(d, "Propina sugerida (voluntaria):")};
    // The layout keeps its rows as doubles and the cases list integers, so these are converted for
    // an exact comparison of the whole list.
    EXPECT_EQ(filas, std::vector<double>(c.filas.begin(), c.filas.end()));
    EXPECT_EQ(filas_de_rayas(d), c.rayas);
    for (const auto& r : d.rayas) {
        EXPECT_EQ(r.x0, c.margen);
        EXPECT_EQ(r.x1, c.ancho - c.margen);
    }
    EXPECT_EQ(buscar(d, "TOTAL")->x, c.margen);
    EXPECT_EQ(buscar(d, "TOTAL")->fuente.pixelSize(), c.tamano_total);
    EXPECT_NEAR(borde_derecho(*buscar(d, "$350.00")), c.ancho - c.margen, 1e-6);
    EXPECT_NEAR(borde_derecho(*buscar(d, "280.00")), c.ancho - c.margen, 1e-6);
}

// At 150 % the margin is 24 and the step 45: rows at 24, 69, 114 and 159, a rule at 204, and the
// dishes from 204 + 27 = 231. The gap after a rule is 0.6 of the step, just as 18 is for a step of
// 30.
INSTANTIATE_TEST_SUITE_P(
    Papeles, FilasDeLaCuenta,
    ::testing::Values(CasoCuenta{576, 20, 100, 16, 28, {16, 46, 76, 106, 154, 184, 232, 280}, {136, 214}},
                      CasoCuenta{576, 20, 150, 24, 42, {24, 69, 114, 159, 231, 276, 348, 420}, {204, 321}},
                      CasoCuenta{850, 20, 75, 12, 21, {12, 34, 56, 78, 113, 135, 170, 205}, {100, 157}},
                      // 22 at 125 % is 27.5, which gives 28
                      CasoCuenta{576, 22, 125, 20, 39, {20, 62, 104, 146, 213, 255, 322, 389}, {188, 297}}),
    pruebas::NombrePorImpresion{});

TEST(Cuenta, DeUnaPersonaYParaLlevar)
{
    const Filas lineas{linea("Tacos", std::nullopt, 3, 20)};
    // The last argument is the number of the account within the table. No suggestions are given,
    // so the tip title must not appear either.
    auto d = disenar_cuenta("R", comanda_de_mesa(), lineas, totales(60), ConfigTicket{}, 2);
    EXPECT_TRUE(contiene(d, "Mesa 5   Orden #12   Cuenta 2"));
    EXPECT_FALSE(contiene(d, "Propina sugerida (voluntaria):"));

    // The same account number is passed again, but a take-away order has no split accounts and
    // must not print it.
    d = disenar_cuenta("R", comanda_para_llevar(std::nullopt), lineas, totales(60), ConfigTicket{}, 2);
    EXPECT_EQ(y_de(d, "Para llevar   Orden #12"), 76);
    EXPECT_EQ(y_de(d, "Le atendió: Ana"), 136); // one empty line for the missing customer
    for (const auto& t : d.textos) {
        EXPECT_FALSE(t.texto.contains("Cuenta 2"));
    }

    const std::string largo =
        "Familia Hernández Rodríguez de la colonia Roma Norte, entregar en la puerta de atrás";
    d = disenar_cuenta("R", comanda_para_llevar(largo), lineas, totales(60), ConfigTicket{}, std::nullopt);
    QStringList piezas;
    // The waiter's row marks the end of the customer's pieces, since it moves down by one step for
    // each of them.
    const double atendio = y_de(d, "Le atendió: Ana");
    for (const auto& t : d.textos) {
        if (t.y >= 106 && t.y < atendio) {
            piezas << t.texto;
            EXPECT_NEAR(t.x + QFontMetricsF(t.fuente).horizontalAdvance(t.texto) / 2, 288, 1e-6);
        }
    }
    EXPECT_GE(piezas.size(), 2);
    // Joined with single spaces, the pieces must give back the whole name: nothing is lost,
    // repeated or cut when it wraps.
    EXPECT_EQ(piezas.join(' ').toStdString(), largo);
}

TEST(Cuenta, UnPlatilloLargoSeEnvuelveConElImporteEnSuPrimeraPieza)
{
    const Filas lineas{
        linea("Parrillada especial de la casa para compartir entre cuatro", "grande", 1, 1234.5)};
    const auto d =
        disenar_cuenta("R", comanda_de_mesa(), lineas, totales(1235), ConfigTicket{}, std::nullopt);
    // The amount stays on the dish's first row however many rows the name takes.
    EXPECT_EQ(y_de(d, "1,234.50"), 154);
    int piezas = 0;
    for (const auto& t : d.textos) {
        // Pieces of the name start at the left margin, which tells them from the right-aligned
        // amount. The limit of 304 leaves room for several rows, and TOTAL is excluded because it
        // starts at the same margin.
        if (t.x == 16 && t.y >= 154 && t.y < 214 + 30 * 3 && t.texto != "TOTAL") {
            ++piezas;
        }
    }
    EXPECT_GE(piezas, 2);
}

// ---- the kitchen paper ----

TEST(Comanda, DeMesaConDosPlatillos)
{
    // The margin is 14 and the step 39. The title takes one and a half times its size, 58.5 taken
    // as 58, which puts the table at 72, the time at 111 and the rule at 150. The first dish is 23
    // px below the rule, and each dish adds 39 + 16 = 55.
    const Filas lineas{linea("Arrachera", "300 g", 1, 280), linea("Agua de horchata", std::nullopt, 2, 35)};
    const auto d = disenar_comanda("Cocina", comanda_de_mesa(), lineas, ConfigTicket{});
    EXPECT_EQ(y_de(d, "COCINA"), 14);
    EXPECT_EQ(buscar(d, "COCINA")->fuente.pixelSize(), 39);
    EXPECT_EQ(y_de(d, "MESA 5   ORDEN #12"), 72);
    EXPECT_EQ(y_de(d, "13:07   Ana"), 111);
    ASSERT_EQ(d.rayas.size(), 1u);
    EXPECT_EQ(d.rayas[0].y, 150);
    // Two rows thick, 150 and 151; the other papers use one.
    EXPECT_EQ(d.rayas[0].grosor, 2);
    EXPECT_EQ(d.rayas[0].x0, 14);
    EXPECT_EQ(d.rayas[0].x1, 576 - 14);
    EXPECT_EQ(y_de(d, "1 x Arrachera (300 g)"), 173);
    EXPECT_EQ(y_de(d, "2 x Agua de horchata"), 228);
    EXPECT_EQ(buscar(d, "2 x Agua de horchata")->x, 14);
    // The lines carry prices, but the kitchen paper must show none.
    for (const auto& t : d.textos) {
        EXPECT_FALSE(t.texto.contains('$'));
    }
}

// Rows and the 2-pixel rule of a table kitchen paper at other sizes and papers; the content
// scale never applies.
struct CasoComanda
{
    int ancho;
    double tamano;
    int titulo;
    std::vector<int> filas; // station, table, time, first dish, second dish
    int raya;
};
void PrintTo(const CasoComanda& c, std::ostream* os) { *os << c.ancho << " px, letra " << c.tamano; }
class FilasDeLaComanda : public ::testing::TestWithParam<CasoComanda>
{
};

TEST_P(FilasDeLaComanda, RenglonesYRaya)
{
    const auto& c = GetParam();
    ConfigTicket config;
    config.ancho_papel_px = c.ancho;
    config.fuente_tamano = c.tamano;
    // Set away from 100 on purpose: if the scale were applied, every expected row would be wrong.
    config.escala_contenido = 150;
    const Filas lineas{linea("Sopa", "chica", 1, 280), linea("Agua", std::nullopt, 2, 35)};
    const auto d = disenar_comanda("Cocina", comanda_de_mesa(), lineas, config);
    const std::vector<double> filas{y_de(d, "COCINA"), y_de(d, "MESA 5   ORDEN #12"), y_de(d, "13:07   Ana"),
                                    y_de(d, "1 x Sopa (chica)"), y_de(d, "2 x Agua")};
    EXPECT_EQ(filas, std::vector<double>(c.filas.begin(), c.filas.end()));
    EXPECT_EQ(buscar(d, "COCINA")->fuente.pixelSize(), c.titulo);
    ASSERT_EQ(d.rayas.size(), 1u);
    EXPECT_EQ(d.rayas[0].y, c.raya);
    EXPECT_EQ(d.rayas[0].grosor, 2);
    EXPECT_EQ(d.rayas[0].x0, 14);
    EXPECT_EQ(d.rayas[0].x1, c.ancho - 14);
    EXPECT_EQ(buscar(d, "1 x Sopa (chica)")->x, 14);
}

// For letter 25 the size is 32, and title and step are 48. The rows are 14, 14 + 72 = 86 and 86 +
// 48 = 134, with the rule at 182. The gap after the rule is 28.8, taken as 29, so the first dish
// is at 211; the next adds 48 and 19.2 taken as 19, giving 278.
INSTANTIATE_TEST_SUITE_P(Papeles, FilasDeLaComanda,
                         ::testing::Values(CasoComanda{576, 20, 39, {14, 72, 111, 173, 228}, 150},
                                           // 25 x 1.3 is 32.5, which gives 32
                                           CasoComanda{384, 25, 48, {14, 86, 134, 211, 278}, 182},
                                           // the title is 58.5, which gives 58
                                           CasoComanda{850, 30, 58, {14, 101, 159, 252, 333}, 217}),
                         pruebas::NombrePorImpresion{});

// Upper-casing has to work on Unicode characters: changing only the ASCII letters would leave
// "SALóN ñANDú".
TEST(Comanda, NombreDeEstacionEnMayusculasConAcentosYNotas)
{
    const Filas lineas{linea("Hamburguesa", std::nullopt, 1, 0, std::string("sin cebolla")),
                       linea("Papas", std::nullopt, 1, 0, std::string(""))};
    const auto d = disenar_comanda("salón ñandú", comanda_de_mesa(), lineas, ConfigTicket{});
    EXPECT_TRUE(contiene(d, "SALÓN ÑANDÚ"));
    EXPECT_EQ(y_de(d, "1 x Hamburguesa"), 173);
    // The note takes the next full step, 173 + 39. The 16 px between dishes come after it, so it
    // stays visually attached to its dish.
    EXPECT_EQ(y_de(d, "** sin cebolla"), 212);
    EXPECT_EQ(y_de(d, "1 x Papas"), 212 + 39 + 16);
    EXPECT_FALSE(buscar(d, "** sin cebolla")->fuente.bold());
    // Station, table, time, two dishes and one note.
    EXPECT_EQ(d.textos.size(), 6u); // no note line for the empty note
    const auto img = generar_comanda_imagen("salón ñandú", comanda_de_mesa(), lineas, ConfigTicket{});
    EXPECT_EQ(img.qimage().pixelColor(288, 150), QColor(0, 0, 0));
    EXPECT_EQ(img.qimage().pixelColor(288, 151), QColor(0, 0, 0));
    EXPECT_TRUE(img.qimage().save(QString::fromStdString((carpeta_de_salida() / "comanda.png").string())));
}

TEST(Comanda, ParaLlevar)
{
    auto d = disenar_comanda("Bar", comanda_para_llevar(std::string("Luis Peña")), {}, ConfigTicket{});
    // The customer takes a row of its own in capitals and moves the time from 111 to 150; the
    // waiter's name keeps its case.
    EXPECT_EQ(y_de(d, "PARA LLEVAR   ORDEN #12"), 72);
    EXPECT_EQ(y_de(d, "LUIS PEÑA"), 111);
    EXPECT_EQ(y_de(d, "13:07   Ana"), 150);

    Fila sin_nada = comanda_para_llevar(std::nullopt);
    sin_nada.poner("mesero", Nulo{});
    sin_nada.poner("abierta_en", Nulo{});
    d = disenar_comanda("Bar", sin_nada, {}, ConfigTicket{});
    // Both rows keep their height with nothing in them, so the rule lies at 72 + 117 = 189, the
    // same as when they are filled.
    EXPECT_EQ(d.rayas.at(0).y, 72 + 39 * 3); // empty customer line and empty time line
}

// ---- the crop ----

TEST(Recorte, BlancaSinCambioYLaTintaMasBaja)
{
    ImagenDocumento blanca(50, 40);
    // With no ink there is no lowest row to cut at, so the height stays as it was and does not
    // drop to nothing.
    EXPECT_EQ(recortar_al_contenido(blanca).alto(), 40);

    ImagenDocumento img(50, 100);
    // 249 is the lightest grey that counts as ink, so this pixel and the next one pin the
    // threshold from both sides.
    img.qimage().setPixelColor(3, 10, QColor(249, 249, 249));
    img.qimage().setPixelColor(3, 60, QColor(251, 251, 251)); // lighter than 250: not ink
    // The last ink is in row 10: 11 rows up to and including it, plus the default 2 blank ones.
    // With a margin of 0 just the 11 remain.
    EXPECT_EQ(recortar_al_contenido(img).alto(), 13);
    EXPECT_EQ(recortar_al_contenido(img, 0).alto(), 11);

    img.qimage().setPixelColor(49, 99, QColor(0, 0, 0));
    // Ink in the very last row and column: the scan must reach the corner, and the result cannot
    // grow past the original height.
    EXPECT_EQ(recortar_al_contenido(img).alto(), 100);
    // Erased again, so that row 98 is the lowest ink for the next check.
    img.qimage().setPixelColor(49, 99, QColor(255, 255, 255));
    img.qimage().setPixelColor(49, 98, QColor(0, 0, 255)); // blue is dark grey
    // 98 + 1 + 2 would be 101, and is held at the 100 rows there are. Blue has a grey of about 39,
    // so coloured ink counts as well.
    EXPECT_EQ(recortar_al_contenido(img).alto(), 100);
}

TEST(ImagenDocumento, TamanosImposiblesSeRechazan)
{
    EXPECT_THROW(ImagenDocumento(0, 10), ErrorDeDocumento);
    EXPECT_THROW(ImagenDocumento(10, -1), ErrorDeDocumento);
    // 100,000 x 100,000 is ten thousand million pixels, more than a 32-bit integer can count, so
    // the check must not rely on an int product.
    EXPECT_THROW(ImagenDocumento(100000, 100000), ErrorDeDocumento);
    const ImagenDocumento img(3, 2);
    // The last pixel of a 3 x 2 image: the paper starts white right to its corner, which the crop
    // depends on to tell blank rows from ink.
    EXPECT_EQ(img.qimage().pixelColor(2, 1), QColor(255, 255, 255));
}

} // namespace
} // namespace velmora
