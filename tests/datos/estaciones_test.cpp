// Station queues, their summaries and the station rules.
#include "comun/nombre_de_caso.h"
#include "datos/estaciones_comun.h"
#include "piso_prueba.h"

using namespace velmora;
using namespace velmora::estaciones_comun;
using velmora::pruebas::PisoTest;

namespace {

// Checks how station work is queued, summed up and coloured, in two layers. The pure rules take
// plain values and a given moment, built here on one fixed day, so no database is involved. The
// fixture tests go through the database instead: they set the test clock, add or move order lines,
// and read the queues back. The clock must be set before each write whose time matters, because
// ordering and ages come from the times stored with the lines.
QDateTime momento(int h, int m, int s = 0) { return QDateTime(QDate(2026, 9, 2), QTime(h, m, s)); }

struct CasoMinutos
{
    const char* texto;
    QTime ahora;
    // Empty means the text could not be read as a full date and time, which differs from an age of
    // 0.
    std::optional<std::int64_t> minutos;
};

class MinutosDesde : public ::testing::TestWithParam<CasoMinutos>
{
};

// Gives each test two stations with one product each, so a line's station follows from the product
// ordered. The base SetUp has to run first, since the helpers after it already write to the
// database.
class Estaciones : public PisoTest
{
  protected:
    void SetUp() override
    {
        PisoTest::SetUp();
        cocina = area("Cocina");
        bar = area("Bar");
        tacos = producto("Tacos", 50, 20, cocina);
        cerveza = producto("Cerveza", 40, 15, bar);
    }

    // Moves the clock and then adds one unit, so the line is stamped with that time. The clock
    // stays there afterwards: a later state change in the same test carries this time unless
    // poner_hora is called again.
    std::int64_t linea(std::int64_t comanda, std::int64_t producto_id, int h, int m)
    {
        poner_hora(h, m);
        return db().agregar_linea(comanda, producto_id, 1);
    }

    // Keeps the order of the rows, so comparing the result with a list checks the sorting as well
    // as which lines came back.
    std::vector<std::int64_t> ids(const Filas& filas)
    {
        std::vector<std::int64_t> v;
        for (const auto& f : filas) {
            v.push_back(f.entero("id"));
        }
        return v;
    }

    std::int64_t cocina = 0, bar = 0, tacos = 0, cerveza = 0;
};

} // namespace

TEST_P(MinutosDesde, EnterosHaciaAbajo)
{
    const auto& caso = GetParam();
    EXPECT_EQ(minutos_desde(std::string(caso.texto), QDateTime(QDate(2026, 9, 2), caso.ahora)), caso.minutos);
}

// Minutes are rounded down, not to the nearest and not toward zero. From 20:00 to 20:11:59 is 719
// seconds, which gives 11; 30 seconds before the stored time gives -1, where plain integer
// division would give 0. Seconds may be absent from the text, but a time without its date, or an
// empty text, gives no value.
INSTANTIATE_TEST_SUITE_P(Estaciones, MinutosDesde,
                         ::testing::Values(CasoMinutos{"2026-09-02 20:00", QTime(20, 11, 59), 11},
                                           CasoMinutos{"2026-09-02 20:00:30", QTime(20, 0, 0), -1},
                                           CasoMinutos{"2026-09-02 20:00:00", QTime(20, 12, 0), 12},
                                           CasoMinutos{"20:00", QTime(20, 0), std::nullopt},
                                           CasoMinutos{"", QTime(20, 0), std::nullopt}),
                         pruebas::NombrePor<&CasoMinutos::texto>{});

TEST(EstacionesComun, MinutosDesdeSinHoraUsaElReloj)
{
    // Without a second argument the age is measured against the program's clock, so it is pinned
    // at 20:30 to make the 30 minutes repeatable.
    reloj::RelojFijo fijo(momento(20, 30));
    EXPECT_EQ(minutos_desde(std::string("2026-09-02 20:00:00")), 30);
    EXPECT_FALSE(minutos_desde(std::nullopt));
}

TEST(EstacionesComun, ResumenDeUnaEstacion)
{
    ResumenEstacion r;
    r.por_hacer = 3;
    r.preparando = 1;
    r.listas = 2;
    r.pedida_mas_vieja = "2026-09-02 19:46:00";
    r.lista_mas_vieja = "2026-09-02 19:54:00";
    // Each half of the sentence has its own age: 19:46 to 20:00 is 14 minutes for work still
    // pending, 19:54 to 20:00 is 6 for finished dishes. The total counts all three states, 3 + 1 +
    // 2 = 6.
    auto res = resumen_de_estacion(r, momento(20, 0));
    EXPECT_EQ(res.texto, "3 por hacer, 1 en preparación — la más vieja lleva 14 min  ·  2 listas sin recoger "
                         "desde hace 6 min");
    EXPECT_EQ(res.total, 6);
    EXPECT_TRUE(res.tarde);

    ResumenEstacion una;
    // One finished dish takes the singular wording, and the pending half disappears with its dash.
    // Five minutes uncollected is already late, although five minutes of preparation would not be.
    una.listas = 1;
    una.lista_mas_vieja = "2026-09-02 19:55:00";
    res = resumen_de_estacion(una, momento(20, 0));
    EXPECT_EQ(res.texto, "1 lista sin recoger desde hace 5 min");
    EXPECT_EQ(res.total, 1);
    EXPECT_TRUE(res.tarde);

    ResumenEstacion espera;
    espera.preparando = 2;
    espera.pedida_mas_vieja = "2026-09-02 19:49:00";
    res = resumen_de_estacion(espera, momento(20, 0));
    EXPECT_EQ(res.texto, "2 en preparación — la más vieja lleva 11 min");
    EXPECT_FALSE(res.tarde);
    // The same summary turns late one minute on: pending work is on time at 11 minutes and late at
    // 12.
    EXPECT_TRUE(resumen_de_estacion(espera, momento(20, 1)).tarde);

    // No work at all gives a phrase of its own instead of a row of zeros, and is never late.
    const auto vacio = resumen_de_estacion(ResumenEstacion{}, momento(20, 0));
    EXPECT_EQ(vacio.texto, "al día");
    EXPECT_EQ(vacio.total, 0);
    EXPECT_FALSE(vacio.tarde);
}

TEST(EstacionesComun, ColoresYPasos)
{
    // An unknown age shares the colour of a short one, so a line with an unreadable time raises no
    // alarm. The colour changes exactly at 12, the same minute at which pending work counts as
    // late, and has changed again by 20.
    EXPECT_STREQ(color_por_espera(std::nullopt), "#5A5A5A");
    EXPECT_STREQ(color_por_espera(11), "#5A5A5A");
    EXPECT_STREQ(color_por_espera(12), "#B35000");
    EXPECT_STREQ(color_por_espera(20), "#c62828");
    EXPECT_STREQ(siguiente_de("Listo")->boton, "\U0001F37D  Entregada");
    EXPECT_STREQ(siguiente_de("Pedido")->hacia, "En preparación");
    // Delivered is the end of the road, so there is no next step; callers must test the result
    // before dereferencing it.
    EXPECT_FALSE(siguiente_de("Entregado"));
    EXPECT_STREQ(fondo_de_estacion("Postres"), "white");
    EXPECT_STREQ(fondo_de_estacion("Bar"), "#B2EBF2");
}

TEST_F(Estaciones, LaColaSigueElOrdenDeLlegadaEntreEstaciones)
{
    const auto k = db().abrir_comanda(mesa("1")).entero("id");
    const auto plato1 = linea(k, tacos, 20, 0);
    const auto trago = linea(k, cerveza, 20, 1);
    const auto plato2 = linea(k, tacos, 20, 2);
    const auto filas = db().lineas_de_areas({cocina, bar});
    // Grouping by station would give plato1, plato2, trago. Arrival order puts the drink between
    // the two dishes, because it was ordered at 20:01.
    EXPECT_EQ(ids(filas), (std::vector<std::int64_t>{plato1, trago, plato2}));
    EXPECT_EQ(filas[1].texto("area_nombre"), "Bar");
    EXPECT_EQ(filas[1].entero("la_atienden_meseros"), 1);
    EXPECT_EQ(filas[0].entero("la_atienden_meseros"), 0);
    EXPECT_EQ(filas[0].texto("mesa_numero"), "1");
    EXPECT_EQ(filas[0].texto("producto_nombre"), "Tacos");
    EXPECT_EQ(ids(db().lineas_de_area(bar)), std::vector<std::int64_t>{trago});
    // An empty list of stations means no lines, not every line.
    EXPECT_TRUE(db().lineas_de_areas({}).empty());
    db().cambiar_estado_linea(plato1, "En preparación");
    db().cambiar_estado_linea(plato2, "Entregado");
    // The started dish still counts as pending and the delivered one does not. The next check
    // narrows the queue with an explicit list of states.
    EXPECT_EQ(ids(db().lineas_pendientes_de_area(cocina)), std::vector<std::int64_t>{plato1});
    EXPECT_EQ(ids(db().lineas_de_areas({cocina}, {"En preparación"})), std::vector<std::int64_t>{plato1});
}

TEST_F(Estaciones, UnaComandaCanceladaDesapareceDeTodo)
{
    const auto k = db().abrir_comanda(mesa("1")).entero("id");
    const auto l = linea(k, tacos, 20, 0);
    // Written straight to the tables so the line stays ready while its order is cancelled. The
    // line's own state would still qualify it, so only a check of the order's state can hide it.
    db().conn().exec("UPDATE comanda_lineas SET estado = 'Listo', lista_en = '2026-03-14 20:05:00'");
    db().conn().exec("UPDATE comandas SET estado = 'Cancelada'");
    EXPECT_TRUE(db().lineas_de_areas({cocina, bar}).empty());
    EXPECT_TRUE(db().lineas_listas_para_llevar().empty());
    // A station may still be listed here; what must not survive is its count of ready lines.
    for (const auto& r : db().pendientes_de_estaciones()) {
        EXPECT_EQ(r.listas, 0) << r.area;
    }
    (void)l;
}

TEST_F(Estaciones, UnPedidoCobradoSeQuedaHastaEntregarse)
{
    const auto k = db().abrir_pedido_para_llevar(std::string("Ana"), std::string("Luis")).entero("id");
    const auto l = linea(k, tacos, 20, 0);
    // Payment is set directly on the order, leaving the line untouched: being paid for must not
    // take food off the kitchen's queue before it is handed over.
    db().conn().exec("UPDATE comandas SET estado = 'Cobrada'");
    EXPECT_EQ(ids(db().lineas_de_area(cocina)), std::vector<std::int64_t>{l});
    db().cambiar_estado_linea(l, "Listo");
    const auto listas = db().lineas_listas_para_llevar();
    ASSERT_EQ(listas.size(), 1u);
    EXPECT_EQ(listas[0].texto("mesero"), "Luis");
    EXPECT_EQ(listas[0].texto("cliente"), "Ana");
    EXPECT_EQ(listas[0].texto("area_nombre"), "Cocina");
    db().cambiar_estado_linea(l, "Entregado");
    EXPECT_TRUE(db().lineas_de_area(cocina).empty());
}

TEST_F(Estaciones, LasListasQueMasLlevanEsperandoVanPrimero)
{
    const auto k = db().abrir_comanda(mesa("1")).entero("id");
    const auto a = linea(k, tacos, 20, 0);
    const auto b = linea(k, cerveza, 20, 1);
    poner_hora(20, 10);
    db().cambiar_estado_linea(b, "Listo");
    poner_hora(20, 12);
    db().cambiar_estado_linea(a, "Listo");
    // Sorted by when each line became ready, not by when it was ordered: the beer came second at
    // 20:01 but has been waiting since 20:10, two minutes longer than the tacos.
    EXPECT_EQ(ids(db().lineas_listas_para_llevar()), (std::vector<std::int64_t>{b, a}));
}

TEST_F(Estaciones, ResumenesPorEstacion)
{
    const auto postres = nueva_area("Postres", 3);
    const auto pastel = producto("Pastel", 30, 5, postres);
    const auto k = db().abrir_comanda(mesa("1")).entero("id");
    linea(k, tacos, 20, 0);
    const auto t2 = linea(k, tacos, 20, 3);
    db().cambiar_estado_linea(t2, "En preparación");
    const auto p = linea(k, pastel, 20, 4);
    poner_hora(20, 6);
    db().cambiar_estado_linea(p, "Listo");
    // Switched off while its cake is still waiting, so the station has to stay in the summaries.
    db().conn().exec("UPDATE areas SET activa = 0 WHERE id = " + std::to_string(postres));

    auto resumenes = db().pendientes_de_estaciones();
    ASSERT_EQ(resumenes.size(), 3u);
    EXPECT_EQ(resumenes[0].area, "Cocina");
    EXPECT_EQ(resumenes[0].por_hacer, 1);
    EXPECT_EQ(resumenes[0].preparando, 1);
    // The earlier of the two taco lines, 20:00 against 20:03, even though the later one is already
    // being prepared.
    EXPECT_EQ(resumenes[0].pedida_mas_vieja, std::optional<std::string>("2026-03-14 20:00:00"));
    EXPECT_EQ(resumenes[1].area, "Bar");
    EXPECT_EQ(resumenes[1].por_hacer + resumenes[1].preparando + resumenes[1].listas, 0);
    EXPECT_FALSE(resumenes[1].pedida_mas_vieja);
    EXPECT_FALSE(resumenes[1].lista_mas_vieja);
    EXPECT_EQ(resumenes[2].area, "Postres");
    EXPECT_FALSE(resumenes[2].activa);
    EXPECT_EQ(resumenes[2].listas, 1);
    // The time it was marked ready, 20:06, not the time it was ordered, 20:04.
    EXPECT_EQ(resumenes[2].lista_mas_vieja, std::optional<std::string>("2026-03-14 20:06:00"));

    db().cambiar_estado_linea(p, "Entregado");
    resumenes = db().pendientes_de_estaciones();
    // With the cake delivered, the inactive station has nothing left and drops out, while Bar
    // stays listed with no work because it was never switched off.
    EXPECT_EQ(resumenes.size(), 2u);
}
