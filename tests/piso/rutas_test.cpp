// The routes of the tablet protocol: owner rules, printing, bills, messages and the floor list.
#include "cliente_prueba.h"

#include "datos/dinero.h"
#include "documentos/impresion_comandas.h"

#include <gmock/gmock.h>

#include <mutex>

namespace velmora::pruebas {
namespace {

// A small restaurant: Cocina (waiters do not serve it) and Bar (they do), both printing;
// two waiters with their tablets, a station screen and a spare tablet.
class Rutas : public ServicioTest
{
  protected:
    // The order matters: the base class starts the service, then the areas must exist before the
    // UPDATE gives them a printer, and the waiters before their tablets are paired. Tests rely on
    // Ana and Beto having one tablet each, the kitchen screen having an area but no waiter, and
    // the spare having neither.
    void SetUp() override
    {
        ServicioTest::SetUp();
        cocina = area("Cocina");
        bar = area("Bar");
        db().conn().exec("UPDATE areas SET impresora = 'Termica'");
        tacos = producto("Tacos", 80, 30, cocina);
        agua = producto("Agua", 25, 5, bar);
        m1 = mesa("1");
        m2 = mesa("2");
        ana = mesero("Ana");
        beto = mesero("Beto");
        t_ana = vincular(ana);
        t_beto = vincular(beto);
        t_cocina = vincular(std::nullopt, cocina);
        t_repuesto = vincular(std::nullopt, std::nullopt, "Repuesto");
        // Takes the place of real printing and keeps the printer's name for each paper. It
        // captures the fixture, so it has to be removed before the fixture goes away, and it locks
        // because papers may be sent from another thread.
        fijar_enviador_de_comandas([this](const TrabajoDeImpresion& t) {
            std::lock_guard<std::mutex> guarda(m_mutex);
            m_papeles.push_back(t.impresora);
        });
    }

    void TearDown() override
    {
        // Pending papers still call the sender, which writes into this fixture. They are given up
        // to 5 s, then the sender is removed, and then the service is stopped.
        esperar_impresiones_pendientes(std::chrono::seconds(5));
        fijar_enviador_de_comandas(nullptr);
        ServicioTest::TearDown();
    }

    // Waits for papers on their way before counting, since a route may answer before its paper is
    // sent. The count runs from the start of the test, so later checks add to earlier ones.
    std::size_t papeles()
    {
        esperar_impresiones_pendientes(std::chrono::seconds(5));
        std::lock_guard<std::mutex> guarda(m_mutex);
        return m_papeles.size();
    }

    std::int64_t abrir(const std::string& token, std::int64_t mesa_id)
    {
        const auto r = post("/comandas", Json{{"mesa_id", mesa_id}}, token);
        // A refusal fails the test but does not stop it, and the caller then works with id 0.
        EXPECT_EQ(r.estado, 200) << r.crudo;
        return r.json.value("id", std::int64_t{0});
    }

    Contestacion agregar(const std::string& token, std::int64_t comanda_id, std::int64_t producto_id,
                         Json extra = Json::object())
    {
        Json cuerpo{{"comanda_id", comanda_id}, {"producto_id", producto_id}};
        // Members in extra are added to the two ids, or replace them when they have the same name.
        // Without extra, the line goes in with the service's own defaults.
        cuerpo.update(extra);
        return post("/lineas", cuerpo, token);
    }

    std::int64_t cocina = 0, bar = 0, tacos = 0, agua = 0, m1 = 0, m2 = 0, ana = 0, beto = 0;
    std::string t_ana, t_beto, t_cocina, t_repuesto;

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_papeles;
};

// Names Ana, so it fits tests where she owns the order. The case table below keeps a pointer into
// this string, which therefore has to outlive the tests and stay unchanged.
const std::string AJENA = "Esa mesa la atiende Ana. Si hay que pasártela, se hace desde la caja.";

// Opening a table that already has an order gives that order back with 200, whoever asks. The
// owner rule comes into play when a line is added.
TEST_F(Rutas, UnaMesaAjenaSeDevuelvePeroNoSeTrabaja)
{
    const std::int64_t de_ana = abrir(t_ana, m1);
    // The request names Beto as the waiter, but the existing order keeps Ana: the mesero_id sent
    // does not take the table over.
    const auto otra = post("/comandas", Json{{"mesa_id", m1}, {"mesero_id", beto}}, t_beto);
    ASSERT_EQ(otra.estado, 200);
    EXPECT_EQ(otra.json["id"], de_ana);
    EXPECT_EQ(otra.json["mesero_id"], ana);
    EXPECT_EQ(otra.json["mesero"], "Ana");
    const auto r = agregar(t_beto, de_ana, tacos);
    EXPECT_EQ(r.estado, 400);
    EXPECT_EQ(r.json["error"], AJENA);
    // The refusal must come before the write, so no row is left behind.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM comanda_lineas"), "0");
}

struct CasoDueno
{
    const char* nombre;
    int quien;         // 0 Ana's tablet, 1 Beto's, 2 the kitchen screen, 3 the spare tablet
    bool sin_mesero;   // the order was opened at the desk without a waiter
    const char* frase; // "" = accepted
};

class ReglaDeDueno : public Rutas, public ::testing::WithParamInterface<CasoDueno>
{
};

TEST_P(ReglaDeDueno, AgregarUnaLinea)
{
    const auto& caso = GetParam();
    // An order opened straight in the store has no waiter, and one opened from Ana's tablet
    // belongs to her. Table 2 is free in both cases.
    const std::int64_t comanda_id = caso.sin_mesero ? db().abrir_comanda(m2).entero("id") : abrir(t_ana, m2);
    // The positions must follow the numbering of quien in CasoDueno.
    const std::string token[] = {t_ana, t_beto, t_cocina, t_repuesto};
    const auto r = agregar(token[caso.quien], comanda_id, tacos);
    // An empty phrase means the line is accepted, so the answer must then carry the order with
    // that single line.
    if (*caso.frase) {
        EXPECT_EQ(r.estado, 400);
        EXPECT_EQ(r.json["error"], caso.frase);
    } else {
        EXPECT_EQ(r.estado, 200) << r.crudo;
        EXPECT_EQ(r.json["comanda"]["lineas"].size(), 1u);
    }
}

// The rule holds back a tablet with a waiter when the order belongs to another waiter. Tablets
// without a waiter pass, and an order without a waiter is open to Beto too. The names become part
// of the test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rutas, ReglaDeDueno,
                         ::testing::Values(CasoDueno{"suya", 0, false, ""},
                                           CasoDueno{"de_otro_mesero", 1, false, AJENA.c_str()},
                                           CasoDueno{"estacion_pasa_siempre", 2, false, ""},
                                           CasoDueno{"repuesto_pasa_siempre", 3, false, ""},
                                           CasoDueno{"sin_mesero_la_trabaja_cualquiera", 1, true, ""}),
                         [](const auto& prueba) { return std::string(prueba.param.nombre); });

// Beto tries to move lines of Ana's order. What decides is the station the dish belongs to now,
// not the one copied onto the line when it was ordered.
TEST_F(Rutas, LaReglaDeLaLineaSigueLaEstacionActualDelPlatillo)
{
    const std::int64_t de_ana = abrir(t_ana, m1);
    const std::int64_t l_agua = agregar(t_ana, de_ana, agua).json["linea_id"];
    const std::int64_t l_tacos = agregar(t_ana, de_ana, tacos).json["linea_id"];
    // Asks for the same state each time, so a different answer comes from who asks or which line
    // it is, not from the change wanted.
    const auto mover = [&](const std::string& token, std::int64_t linea) {
        return post("/lineas/estado", Json{{"linea_id", linea}, {"estado", "En preparación"}}, token);
    };
    // Waiters serve the bar on any order; the kitchen's lines of another's order are not theirs.
    EXPECT_EQ(mover(t_beto, l_agua).estado, 200);
    const auto cocina_ajena = mover(t_beto, l_tacos);
    EXPECT_EQ(cocina_ajena.estado, 400);
    EXPECT_EQ(cocina_ajena.json["error"], AJENA);
    EXPECT_EQ(mover(t_ana, l_tacos).estado, 200);
    // The line is already in this state after Ana's change, and repeating it is accepted.
    EXPECT_EQ(mover(t_cocina, l_tacos).estado, 200);

    // The dish moves to the bar: the right follows it, the copied station stays on the line.
    db().conn().exec("UPDATE productos SET area_id = " + std::to_string(bar) +
                     " WHERE id = " + std::to_string(tacos));
    // The same tablet and line were refused above; only the dish's area has changed since.
    EXPECT_EQ(mover(t_beto, l_tacos).estado, 200);
    // The kitchen still lists the line after the move, and just that one, because the water
    // belongs to the bar. Its flag also stays at the kitchen's 0, although Beto may now move it.
    const auto lista = get("/estacion/" + std::to_string(cocina), t_cocina);
    ASSERT_EQ(lista.json["lineas"].size(), 1u);
    EXPECT_EQ(lista.json["lineas"][0]["id"], l_tacos);
    EXPECT_EQ(lista.json["lineas"][0]["la_atienden_meseros"], 0);
    // A line that does not exist passes the rule and is refused by the change itself.
    const auto nada = mover(t_beto, 9999);
    EXPECT_EQ(nada.json["error"], "Esa línea no existe.");
}

// Follows the papers through three held lines, their confirmation, a second confirmation and a
// line sent at once.
TEST_F(Rutas, SinConfirmarNoImprimeYConfirmarMandaUnPapelPorEstacion)
{
    const std::int64_t c = abrir(t_ana, m1);
    // false, 0 and an empty text all hold the line back. The same calls check loose numbers: a
    // quantity sent as the text "2" is taken, and a cuenta_num of 2.9 is cut to 2, not rounded to
    // 3.
    EXPECT_EQ(agregar(t_ana, c, tacos, {{"confirmar", false}}).estado, 200);
    EXPECT_EQ(agregar(t_ana, c, tacos, {{"confirmar", 0}, {"cantidad", "2"}}).estado, 200);
    EXPECT_EQ(agregar(t_ana, c, agua, {{"confirmar", std::string()}, {"cuenta_num", 2.9}}).estado, 200);
    EXPECT_EQ(papeles(), 0u);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM comanda_lineas WHERE estado = 'Sin confirmar'"), "3");
    // Reads "1/2": no quantity was sent for the water, so it is 1, and its person is the 2 cut
    // from 2.9.
    EXPECT_EQ(valor("SELECT cantidad || '/' || cuenta_num FROM comanda_lineas WHERE producto_id = " +
                    std::to_string(agua)),
              "1/2");

    const auto r = post("/comandas/confirmar", Json{{"comanda_id", c}}, t_ana);
    ASSERT_EQ(r.estado, 200);
    // Three lines but two papers, because both Tacos lines share the kitchen's paper and the water
    // goes on the bar's.
    EXPECT_EQ(r.json["mandadas"], 3);
    EXPECT_EQ(papeles(), 2u);
    // Nothing is left to send the second time, so it answers 0 and no paper is repeated. This
    // keeps a double tap from making the kitchen cook twice.
    EXPECT_EQ(post("/comandas/confirmar", Json{{"comanda_id", c}}, t_ana).json["mandadas"], 0);
    EXPECT_EQ(papeles(), 2u);

    // Sent at once: the line's own station gets a paper with it alone.
    const auto pedida = agregar(t_ana, c, tacos, {{"notas", " sin cebolla "}});
    EXPECT_EQ(pedida.estado, 200);
    EXPECT_EQ(papeles(), 3u);
    std::vector<std::string> llaves;
    for (auto it = pedida.json.begin(); it != pedida.json.end(); ++it) {
        llaves.push_back(it.key());
    }
    // Checks the order of the members as well as their names. Sorted keys would put comanda first,
    // so the reply must keep the order in which they were added.
    EXPECT_EQ(llaves, (std::vector<std::string>{"linea_id", "comanda"}));
}

// One body for POST /lineas and the answer it must get. An empty error leaves the text unchecked.
struct CasoMiembro
{
    const char* nombre;
    const char* cuerpo; // {c} is replaced by the order id, {p} by a dish id
    int estado;         // 0: no reply
    const char* error;
};

class Miembros : public Rutas, public ::testing::WithParamInterface<CasoMiembro>
{
};

TEST_P(Miembros, DeLineas)
{
    const auto& caso = GetParam();
    const std::int64_t c = abrir(t_ana, m1);
    std::string cuerpo = caso.cuerpo;
    // Both marks are three characters long, which is the 3 given to replace. With order 7, "{c}.7"
    // becomes "7.7". The search starts over after each replacement and ends because the digits put
    // in contain no mark.
    for (auto [marca, valor_] : {std::pair<std::string, std::int64_t>{"{c}", c}, {"{p}", tacos}}) {
        for (auto i = cuerpo.find(marca); i != std::string::npos; i = cuerpo.find(marca)) {
            cuerpo.replace(i, 3, std::to_string(valor_));
        }
    }
    // Sent as text because the body is written by hand in the table, for example 1e300 exactly as
    // typed.
    const auto r = post_texto("/lineas", cuerpo, t_ana);
    EXPECT_EQ(r.estado, caso.estado) << r.crudo;
    // estado stays 0 when no bytes came, and the reply must then be empty, not merely unreadable.
    if (caso.estado == 0) {
        EXPECT_TRUE(r.vacia());
    } else if (*caso.error) {
        EXPECT_EQ(r.json["error"], caso.error);
    }
}

// The cases fall into three groups. Values that can be read as a number are accepted: decimals are
// cut and blanks around digits are ignored. Values of a fitting kind that make no sense get a 400
// with a sentence, and 1e300 is answered as not being a number. Missing, null, boolean or list
// values where a number is needed, and notes that are not text, close the connection without a
// reply.
INSTANTIATE_TEST_SUITE_P(
    Rutas, Miembros,
    ::testing::Values(
        CasoMiembro{"completo", R"({"comanda_id":{c},"producto_id":{p}})", 200, ""},
        CasoMiembro{"id_con_decimales_se_corta", R"({"comanda_id":{c}.7,"producto_id":{p}})", 200, ""},
        CasoMiembro{"id_en_texto", R"({"comanda_id":" {c} ","producto_id":"{p}"})", 200, ""},
        CasoMiembro{"cantidad_en_letras", R"({"comanda_id":{c},"producto_id":{p},"cantidad":"dos"})", 400,
                    "La cantidad debe ser un número."},
        CasoMiembro{"persona_en_letras", R"({"comanda_id":{c},"producto_id":{p},"cuenta_num":"x"})", 400,
                    "La cantidad debe ser un número."},
        CasoMiembro{"cantidad_cero", R"({"comanda_id":{c},"producto_id":{p},"cantidad":0})", 400,
                    "La cantidad debe ser mayor que cero."},
        CasoMiembro{"cantidad_enorme", R"({"comanda_id":{c},"producto_id":{p},"cantidad":1e300})", 400,
                    "La cantidad debe ser un número."},
        CasoMiembro{"platillo_que_no_existe", R"({"comanda_id":{c},"producto_id":987654})", 400,
                    "Ese platillo no existe o está dado de baja."},
        CasoMiembro{"sin_platillo", R"({"comanda_id":{c}})", 0, ""},
        CasoMiembro{"platillo_nulo", R"({"comanda_id":{c},"producto_id":null})", 0, ""},
        CasoMiembro{"cantidad_booleana", R"({"comanda_id":{c},"producto_id":{p},"cantidad":true})", 0, ""},
        CasoMiembro{"notas_que_no_son_texto", R"({"comanda_id":{c},"producto_id":{p},"notas":5})", 0, ""},
        CasoMiembro{"id_en_lista", R"({"comanda_id":[{c}],"producto_id":{p}})", 0, ""}),
    [](const auto& prueba) { return std::string(prueba.param.nombre); });

// A quantity and whether the store takes it. The cases are built around CANTIDAD_MAXIMA, so they
// follow it if it changes.
struct CasoCantidad
{
    const char* nombre;
    std::int64_t cantidad;
    bool aceptada;
};

class CantidadDeLinea : public Rutas, public ::testing::WithParamInterface<CasoCantidad>
{
};

// The store's bound reaches the tablet as a 400 with its sentence; the bill stays exact.
TEST_P(CantidadDeLinea, ElLimiteDelAlmacen)
{
    const auto& caso = GetParam();
    const std::int64_t c = abrir(t_ana, m1);
    const auto r = agregar(t_ana, c, tacos, {{"cantidad", caso.cantidad}});
    if (caso.aceptada) {
        ASSERT_EQ(r.estado, 200) << r.crudo;
        // A Tacos costs 80, and with the suggested 15 percent tip 80 x 1.15 = 92. Both are
        // compared as whole numbers times the quantity, so even at the limit no unit may be lost
        // to rounding.
        EXPECT_EQ(r.json["comanda"]["totales"]["total"], caso.cantidad * 80);
        EXPECT_EQ(r.json["comanda"]["totales"]["sugerencias_propina"]["15"], caso.cantidad * 92);
    } else {
        EXPECT_EQ(r.estado, 400) << r.crudo;
        EXPECT_EQ(r.json["error"], frase_cantidad_maxima());
        // The refused line must leave no row, and the order, still empty, must add up to 0.
        EXPECT_EQ(valor("SELECT COUNT(*) FROM comanda_lineas"), "0");
        EXPECT_EQ(get("/comandas/" + std::to_string(c), t_ana).json["totales"]["total"], 0);
    }
}

// The limit itself is accepted and one more is refused, which pins the exact bound. The first case
// is far above it, yet it must be refused with the same sentence.
INSTANTIATE_TEST_SUITE_P(Rutas, CantidadDeLinea,
                         ::testing::Values(CasoCantidad{"diez_a_la_diecisiete", 100'000'000'000'000'000,
                                                        false},
                                           CasoCantidad{"una_sobre_el_limite", CANTIDAD_MAXIMA + 1, false},
                                           CasoCantidad{"en_el_limite", CANTIDAD_MAXIMA, true}),
                         [](const auto& prueba) { return std::string(prueba.param.nombre); });

// Two people on one order: the first has been served and the second has not, which tells a bill
// for one person apart from a bill for the whole table.
TEST_F(Rutas, ElCobroContestaLaPropinaComoQuedoGuardada)
{
    const std::int64_t c = abrir(t_ana, m1);
    const std::int64_t l1 = agregar(t_ana, c, tacos, {{"cuenta_num", 1}}).json["linea_id"];
    const std::int64_t l2 = agregar(t_ana, c, agua, {{"cuenta_num", 2}}).json["linea_id"];
    post("/lineas/estado", Json{{"linea_id", l1}, {"estado", "Entregado"}}, t_ana);

    // An empty cuenta asks for the whole order, so the undelivered water of person 2 holds it
    // back.
    const auto todo = post("/comandas/cobro", Json{{"comanda_id", c}, {"cuenta", ""}}, t_ana);
    EXPECT_EQ(todo.estado, 400);
    EXPECT_EQ(todo.json["error"], "Todavía falta 1 platillo o bebida sin entregar. La cuenta se manda a la "
                                  "caja cuando todo esté en la mesa.");

    const auto una =
        post("/comandas/cobro", Json{{"comanda_id", c}, {"cuenta", "1"}, {"propina", "12.6"}}, t_ana);
    // Person 1 has nothing pending, so this bill goes through although the water is still missing.
    // Both cuenta and propina are read from text.
    ASSERT_EQ(una.estado, 200) << una.crudo;
    EXPECT_EQ(una.json["ok"], true);
    EXPECT_EQ(una.json["pedido_en"], valor("SELECT cobro_pedido_en FROM comandas"));
    // The reply must repeat what was stored and not what was sent: 12.6 is kept as 13, and the
    // tablet has to show the amount the desk will see.
    EXPECT_EQ(una.json["propina"].get<double>(), std::stod(valor("SELECT propina_pedida FROM comandas")));
    EXPECT_EQ(una.json["propina"].get<double>(), 13.0);
    // Table 1 comes first in the list, and the mark shows on Beto's tablet although Ana sent the
    // bill.
    EXPECT_EQ(get("/mesas", t_beto).json["mesas"][0]["mandada_a_cobrar"], true);
    // Person 2 still has an undelivered line, yet the answer speaks of the waiting bill: that
    // check comes first, and one bill waiting blocks the order's others.
    const auto otra = post("/comandas/cobro", Json{{"comanda_id", c}, {"cuenta", 2}}, t_ana);
    EXPECT_EQ(otra.json["error"], "Esa cuenta ya está esperando en la caja.");
    (void)l2;
    // A boolean tip is of the wrong kind, so it gets no reply at all instead of a 400.
    EXPECT_TRUE(post("/comandas/cobro", Json{{"comanda_id", c}, {"propina", true}}, t_ana).vacia());
}

TEST_F(Rutas, ComensalesDeUnaComandaQueNoExisteEsNulo)
{
    // The tablet must cope with this answer: an order that does not exist gives 200 with the JSON
    // null, not an error.
    const auto r = post("/comandas/comensales", Json{{"comanda_id", 4242}, {"comensales", 2}}, t_cocina);
    EXPECT_EQ(r.estado, 200);
    EXPECT_EQ(r.cuerpo, "null");
    const std::int64_t c = abrir(t_ana, m1);
    const auto letras = post("/comandas/comensales", Json{{"comanda_id", c}, {"comensales", "tres"}}, t_ana);
    EXPECT_EQ(letras.json["error"], "El número de personas debe ser un número.");
    const auto tres = post("/comandas/comensales", Json{{"comanda_id", c}, {"comensales", "3"}}, t_ana);
    // The number is accepted as text and comes back as a number.
    EXPECT_EQ(tres.json["comensales"], 3);
    // The table holds 4, so 9 people are refused with a sentence that names its capacity.
    EXPECT_EQ(post("/comandas/comensales", Json{{"comanda_id", c}, {"comensales", 9}}, t_ana).json["error"],
              "En esta mesa caben 4 personas. Para un grupo más grande, júntala con otra desde el croquis.");
}

TEST_F(Rutas, ElDetalleDeLaComandaLlevaSusMiembrosEnOrden)
{
    const std::int64_t c = abrir(t_ana, m1);
    agregar(t_ana, c, tacos, {{"cuenta_num", 2}, {"cantidad", 2}});
    // The slash at the end is accepted, and Beto's tablet may read an order that belongs to Ana:
    // the owner rule limits changes, not reading.
    const auto r = get("/comandas/" + std::to_string(c) + "/", t_beto);
    ASSERT_EQ(r.estado, 200);
    std::vector<std::string> cola;
    for (auto it = r.json.begin(); it != r.json.end(); ++it) {
        cola.push_back(it.key());
    }
    // Needed before the erase below, where end() - 6 would be out of bounds for a shorter list.
    ASSERT_GE(cola.size(), 6u);
    // The order's own columns first (comensales replaced in its place), then the additions.
    cola.erase(cola.begin(), cola.end() - 6);
    EXPECT_EQ(cola, (std::vector<std::string>{"lineas", "cuentas", "totales", "totales_por_cuenta", "cupo",
                                              "etiqueta"}));
    // Lists the people who have lines, so it holds 2 alone and does not fill in a person 1.
    EXPECT_EQ(r.json["cuentas"], Json::array({2}));
    // Two Tacos at 80 make 160, and with the 15 percent tip 184. Person 2 has all the lines, so
    // that share equals the whole bill.
    EXPECT_EQ(r.json["totales"]["total"], 160);
    EXPECT_EQ(r.json["totales_por_cuenta"]["2"]["sugerencias_propina"]["15"], 184);
    EXPECT_EQ(r.json["comensales"], 2);
    EXPECT_EQ(r.json["cupo"], 4);
    EXPECT_EQ(r.json["etiqueta"], "Mesa 1");
    // Text, a dash inside and a number beyond 64 bits are refused as ids. -5 can be read as a
    // number, so it gets as far as the lookup and is answered as an order that does not exist.
    EXPECT_EQ(get("/comandas/abc", t_ana).json["error"], "Id inválido.");
    EXPECT_EQ(get("/comandas/1-2", t_ana).json["error"], "Id inválido.");
    EXPECT_EQ(get("/comandas/-5", t_ana).json["error"], "Esa comanda no existe.");
    EXPECT_EQ(get("/comandas/99999999999999999999", t_ana).json["error"], "Id inválido.");
}

// The first message has no addressee and goes to every tablet, while the second is for Beto's
// alone.
TEST_F(Rutas, MensajesServidosAntesDelSelloYLeidosUnaVez)
{
    db().enviar_mensaje_tablet("Pasa a la caja", std::nullopt, std::string("admin"));
    // Pairing gave no name for this tablet, so the search relies on the device having taken its
    // waiter's name.
    const std::int64_t tablet_de_beto =
        std::stoll(valor("SELECT id FROM dispositivos WHERE nombre = 'Beto'"));
    db().enviar_mensaje_tablet("Solo Beto", tablet_de_beto, std::string("admin"));
    const auto primera = get("/mensajes", t_ana);
    ASSERT_EQ(primera.json["mensajes"].size(), 1u);
    // The first reply shows the message as it was before being stamped as delivered. The stamp
    // appears from the second request on.
    EXPECT_TRUE(primera.json["mensajes"][0]["entregado_en"].is_null());
    const auto segunda = get("/mensajes", t_ana);
    ASSERT_EQ(segunda.json["mensajes"].size(), 1u);
    // Compared with the clock read again here, so this holds as long as both readings give the
    // same text.
    EXPECT_EQ(segunda.json["mensajes"][0]["entregado_en"], reloj::ahora_texto());
    EXPECT_EQ(segunda.json["servidor"], reloj::ahora().toString("yyyy-MM-ddTHH:mm:ss").toStdString());

    const std::int64_t de_beto =
        std::stoll(valor("SELECT id FROM mensajes_tablet WHERE texto = 'Solo Beto'"));
    const std::int64_t general =
        std::stoll(valor("SELECT id FROM mensajes_tablet WHERE texto = 'Pasa a la caja'"));
    // Ana cannot mark a message addressed to Beto's tablet: it is passed over and counted as 0,
    // not answered as an error.
    EXPECT_EQ(post("/mensajes/leidos", Json{{"ids", {de_beto}}}, t_ana).cuerpo, R"({"marcados":0})");
    // An id sent as text inside the list is skipped without an error, while ids that are not a
    // list at all, as on the next line, get no reply.
    EXPECT_EQ(post("/mensajes/leidos", Json{{"ids", {std::to_string(general)}}}, t_ana).json["marcados"], 0);
    EXPECT_TRUE(post("/mensajes/leidos", Json{{"ids", general}}, t_ana).vacia());
    EXPECT_EQ(post("/mensajes/leidos", Json{{"ids", {general}}}, t_ana).json["marcados"], 1);
    // One read state for a broadcast: no other tablet gets it again.
    const auto de_beto_ahora = get("/mensajes", t_beto);
    ASSERT_EQ(de_beto_ahora.json["mensajes"].size(), 1u);
    EXPECT_EQ(de_beto_ahora.json["mensajes"][0]["texto"], "Solo Beto");
}

TEST_F(Rutas, LaListaDeMesasAgrupaPorLaPrincipal)
{
    const std::int64_t m3 = mesa("3");
    const std::int64_t m4 = mesa("4");
    db().mover_mesa(m3, 0.25, 0.5);
    // Table 3 is the principal of the pair. Below, the group therefore carries the id, position
    // and order of table 3, while its numero reads "1 + 3", in order of number.
    db().juntar_mesas(m3, m1);
    db().editar_mesa(m4, CambiosMesa{.activa = false});
    const auto c = abrir(t_beto, m3);
    // Half an hour ahead, near enough for table 2 to be shown as reserved already.
    const std::string en_media_hora = reloj::texto_de(reloj::ahora().addSecs(1800));
    db().agregar_reservacion("Familia Ruiz", en_media_hora, {m2}, std::int64_t{4});
    const auto r = get("/mesas", t_ana);
    ASSERT_EQ(r.estado, 200);
    ASSERT_TRUE(r.json["colores_de_categorias"].is_object());
    const Json& mesas = r.json["mesas"];
    ASSERT_EQ(mesas.size(), 2u) << mesas; // 1+3 and 2; the retired 4 is not listed
    const Json& grupo = mesas[0];
    std::vector<std::string> llaves;
    for (auto it = grupo.begin(); it != grupo.end(); ++it) {
        llaves.push_back(it.key());
    }
    // Checks the names and their order, so a member added, dropped or moved in the reply fails
    // here.
    EXPECT_EQ(llaves, (std::vector<std::string>{"id", "numero", "zona", "capacidad", "unidas", "pos_x",
                                                "pos_y", "miembros", "ocupada", "mandada_a_cobrar",
                                                "comanda_id", "numero_orden", "mesero", "mesero_id",
                                                "reservada", "reservada_para", "reservada_hora"}));
    EXPECT_EQ(grupo["id"], m3);
    EXPECT_EQ(grupo["numero"], "1 + 3");
    EXPECT_EQ(grupo["unidas"], true);
    EXPECT_EQ(grupo["pos_x"], 0.25);
    EXPECT_EQ(grupo["ocupada"], true);
    EXPECT_EQ(grupo["comanda_id"], c);
    EXPECT_EQ(grupo["mesero"], "Beto");
    EXPECT_EQ(grupo["miembros"][0]["numero"], "1");
    // Table 1 was not placed on the floor plan, so its own position is null even though the group
    // has one.
    EXPECT_TRUE(grupo["miembros"][0]["pos_x"].is_null());
    EXPECT_EQ(mesas[1]["numero"], "2");
    EXPECT_TRUE(mesas[1]["pos_x"].is_null());
    EXPECT_EQ(mesas[1]["ocupada"], false);
    EXPECT_TRUE(mesas[1]["comanda_id"].is_null());
    EXPECT_EQ(mesas[1]["reservada"], true);
    EXPECT_EQ(mesas[1]["reservada_para"], "Familia Ruiz");
    // Characters 11 to 15 of a "yyyy-MM-dd HH:mm" text are the hour and minutes, so "2030-01-05
    // 19:30" gives "19:30".
    EXPECT_EQ(mesas[1]["reservada_hora"], en_media_hora.substr(11, 5));
    EXPECT_EQ(grupo["reservada"], false);
}

TEST_F(Rutas, ListasDeEstacion)
{
    // With the bar switched off, the kitchen is the one active area left.
    db().conn().exec("UPDATE areas SET activa = 0 WHERE nombre = 'Bar'");
    const std::int64_t c = abrir(t_ana, m1);
    agregar(t_ana, c, tacos);
    // No area was created with id 0: it stands for the active areas together, so the kitchen's
    // line shows up here.
    const auto una = get("/pendientes/0", t_cocina);
    ASSERT_EQ(una.json["lineas"].size(), 1u);
    EXPECT_EQ(una.json["lineas"][0]["producto_nombre"], "Tacos");
    EXPECT_EQ(get("/estacion/abc", t_cocina).json["error"], "Id inválido.");
    db().conn().exec("UPDATE areas SET activa = 0");
    // With every area switched off, 0 gives an empty list, although the line itself is still
    // there.
    EXPECT_EQ(get("/estacion/0", t_cocina).json["lineas"], Json::array());
}

TEST_F(Rutas, MenuConSusFotosYColoresRotos)
{
    db().conn().exec("UPDATE productos SET categoria = 'Comida' WHERE nombre = 'Tacos'");
    // Without a variant the dish would not be in the menu at all.
    variante(tacos, "Orden", std::nullopt);
    // Four bytes are enough for this test: they are stored and given back as they are, with the
    // type image/webp.
    db().guardar_imagen_producto(tacos, Blob{'R', 'I', 'F', 'F'});
    // Text that is not valid JSON. The menu must still be served, with an empty object in place of
    // the colours.
    db().set_config("colores_de_categorias", "{roto");
    const auto r = get("/menu", t_ana);
    ASSERT_EQ(r.estado, 200) << r.crudo;
    EXPECT_EQ(r.json["colores_de_categorias"], Json::object());
    // Just one dish has a category, so the dishes without one add no entry to the list.
    EXPECT_EQ(r.json["categorias"], Json::array({"Comida"}));
    bool visto = false;
    for (const auto& renglon : r.json["menu"]) {
        EXPECT_EQ(renglon.items().begin().key(), "variante_id");
        // Stepping back from end() gives the last member, so this pins where each row of the menu
        // finishes, as the line above pins where it starts.
        EXPECT_EQ((--renglon.end()).key(), "tiene_imagen");
        if (renglon["nombre"] == "Tacos") {
            visto = renglon["tiene_imagen"].get<bool>();
        }
    }
    // Fails if no row is named Tacos, a case in which the loop alone would pass without having
    // checked the photo.
    EXPECT_TRUE(visto);
    const auto foto = get("/menu/imagen/" + std::to_string(tacos), t_ana);
    EXPECT_EQ(foto.estado, 200);
    EXPECT_EQ(foto.cuerpo, "RIFF");
    EXPECT_THAT(foto.cabeceras, ::testing::HasSubstr("Cache-Control: public, max-age=86400"));
    EXPECT_THAT(foto.cabeceras, ::testing::HasSubstr("image/webp"));
    EXPECT_EQ(get("/menu/imagen/" + std::to_string(agua), t_ana).json["error"],
              "Ese platillo no tiene foto.");
    EXPECT_EQ(get("/menu/imagen/777", t_ana).estado, 404);
}

TEST_F(Rutas, UnNombreGuardadoRotoNoCallaAlMenu)
{
    variante(tacos, "Orden", std::nullopt);
    // Hex 54 is "T" and C3 opens a two-byte UTF-8 character that is cut off there. The CAST stores
    // these bytes as text without checking them.
    db().conn().exec("UPDATE productos SET nombre = CAST(X'54C3' AS TEXT) WHERE nombre = 'Tacos'");
    const auto r = get("/menu", t_ana);
    EXPECT_EQ(r.estado, 200);
    ASSERT_FALSE(r.json.is_discarded());
    // Agua has no variant, so Tacos is the only row.
    ASSERT_EQ(r.json["menu"].size(), 1u);
    // The stray byte comes out as EF BF BD, the UTF-8 form of the replacement character U+FFFD,
    // and the "T" before it is kept.
    EXPECT_EQ(r.json["menu"][0]["nombre"], "T\xEF\xBF\xBD");
}

} // namespace
} // namespace velmora::pruebas
