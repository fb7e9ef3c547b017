// The promotions screen as a manager uses it: choosing scope and kind, creating, the
// conflicts the store refuses, the list and its footer, removal and the price dialog.
// The fixed clock stands on Saturday 2026-03-14.
#include "comun/nombre_de_caso.h"
#include "qt_ui/caja/promociones_qt.h"

#include "oficina_prueba.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>

namespace velmora::pruebas {
namespace {

// Drives the promotions tab through its own widgets over a test database, then checks the stored
// rows, the message boxes, the table model and the footer. The fixture builds the tab, supplies
// two products and counts the change callback, which fires when a promotion is created or removed.
// Days are indexes from 0 for Monday to 6 for Sunday, so the clock's Saturday is 5 and decides
// what the footer counts as running today. Answers to a dialog or question are set up before the
// click that opens it, because the click does not return until the dialog closes. The price dialog
// is also tested alone, without a tab.
class PantallaPromociones : public PantallaOficina
{
  protected:
    void SetUp() override
    {
        PantallaOficina::SetUp();
        // Three presentations under one product id give the search test something to collapse into
        // a single entry. The category name matters too: the create cases look up "Botanas" by its
        // text.
        m_alitas = producto("Alitas", {"8 piezas", "16 piezas", "24 piezas"}, false, "Botanas", 120, 50);
        producto("Cerveza", {""}, true, "Bebidas", 45, 20);
    }
    // With puede false the tab has no creation box and no remove button, and their accessors
    // return null. The change callback captures this fixture, so the tab must not outlive it. The
    // user "gerente" is the one expected later in the audit row.
    std::unique_ptr<TabPromociones> pantalla(bool puede = true)
    {
        return std::make_unique<TabPromociones>(
            db(), [] { return std::optional<std::string>("gerente"); }, false, puede,
            [this] { ++m_cambios; });
    }
    // Clears first so that repeated calls do not append to the old search. Tests press create
    // straight after this, so a search with a single match has to leave that product chosen.
    void elegir_alitas(TabPromociones& t)
    {
        t.campo_busqueda()->clear();
        QTest::keyClicks(t.campo_busqueda(), "alitas");
    }
    // Unticks every box before ticking the given ones, so days from an earlier step cannot linger.
    // For example {5, 6} leaves only Saturday and Sunday, whatever was ticked before.
    void elegir_dias(TabPromociones& t, std::initializer_list<int> dias)
    {
        for (auto* c : t.casillas_dias()) {
            c->setChecked(false);
        }
        for (int d : dias) {
            t.casillas_dias()[static_cast<std::size_t>(d)]->setChecked(true);
        }
    }
    // Highest id means newest row. The result is dereferenced without a check, so call this only
    // once a promotion is known to exist.
    Fila ultima_promocion()
    {
        SQLite::Statement st(db().conn(), "SELECT * FROM promociones ORDER BY id DESC LIMIT 1");
        return *leer_fila(st);
    }
    std::int64_t alitas() const { return m_alitas; }
    // Goes up by one for each promotion created or removed; refused and cancelled attempts must
    // leave it as it was.
    int m_cambios = 0;

  private:
    std::int64_t m_alitas = 0;
};

// One create case: the first two fields are picked on the screen and the others are what the row
// must hold. precio is also an input, since a value above zero makes the test answer the price
// dialog with it.
struct CasoPromocion
{
    int alcance;          // position in ALCANCES
    int tipo;             // position in the kind choice
    const char* guardado; // stored tipo
    const char* alcance_guardado;
    // Decides both whether the test searches for a product and whether producto_id must be filled
    // or null.
    bool con_producto;
    double porcentaje; // 0 = none
    double precio;     // 0 = none
};

class CrearPromocion : public PantallaPromociones, public ::testing::WithParamInterface<CasoPromocion>
{
};

TEST_P(CrearPromocion, GuardaLoQueCadaAlcanceYTipoPiden)
{
    const auto& caso = GetParam();
    auto t = pantalla();
    t->eleccion_alcance()->setCurrentIndex(caso.alcance);
    t->eleccion_tipo()->setCurrentIndex(caso.tipo);
    // Set in every case, even where the kind takes no percentage. The rows that expect 0 therefore
    // prove that the leftover 30 is not saved with a 2x1, a 3x2 or a new price.
    t->eleccion_porcentaje()->setCurrentIndex(4); // 30%
    // Three days counted from the fixed 2026-03-14 give the fecha_fin of 2026-03-17 checked below.
    t->eleccion_duracion()->setCurrentIndex(1);   // 3 días
    if (caso.con_producto) {
        elegir_alitas(*t);
    } else if (caso.alcance == 1) {
        // findText returns -1 when the text is absent, which would leave no category chosen, so
        // the fixture has to contain a product in "Botanas".
        t->eleccion_categoria()->setCurrentIndex(t->eleccion_categoria()->findText("Botanas"));
    }
    elegir_dias(*t, {5, 6});
    if (caso.precio > 0) {
        // Registered before the create click because the price dialog opens while that click is
        // still being handled.
        cuando_se_abra<DialogoCambioDePrecio>([&](DialogoCambioDePrecio& d) {
            d.campo_precio()->setValue(caso.precio);
            clic(d.boton_usar());
        });
    }
    clic(t->boton_crear());

    // An ASSERT rather than an EXPECT: if creation was refused there may be no row, and
    // ultima_promocion() needs one.
    ASSERT_EQ(ultima_caja(), "Promoción agregada|La promoción corre sábado y domingo.");
    const Fila p = ultima_promocion();
    EXPECT_EQ(p.texto("tipo"), caso.guardado);
    EXPECT_EQ(p.texto("alcance"), caso.alcance_guardado);
    EXPECT_EQ(p.es_nulo("producto_id"), !caso.con_producto);
    if (caso.con_producto) {
        EXPECT_EQ(p.entero("producto_id"), alitas());
    }
    EXPECT_EQ(p.texto("alcance_categoria"), caso.alcance == 1 ? "Botanas" : "");
    EXPECT_DOUBLE_EQ(p.real("porcentaje"), caso.porcentaje);
    EXPECT_DOUBLE_EQ(p.real("precio_especial"), caso.precio);
    // Days are stored as indexes joined by commas without spaces, in week order.
    EXPECT_EQ(p.texto("dias_semana"), "5,6");
    EXPECT_EQ(p.texto("fecha_fin"), "2026-03-17");
    EXPECT_TRUE(p.es_nulo("fecha_inicio") || p.texto("fecha_inicio").empty()) << "empieza ya";
    EXPECT_TRUE(p.es_nulo("repetir") || p.texto("repetir").empty()) << "nunca se repite";
    EXPECT_EQ(m_cambios, 1);
    EXPECT_EQ(t->modelo()->rowCount(), 1);
    // The promotion covers days 5 and 6 and the clock is on day 5, so the single row also counts
    // as running today.
    EXPECT_EQ(t->pie()->text(), "1 promoción(es) · 1 corren hoy");
}

// The percentage kind is stored under two names: PORCENTAJE_PRODUCTO for one product and
// PORCENTAJE_DIA for a category. The price change appears only with scope 0, since the screen
// disables it for a category.
INSTANTIATE_TEST_SUITE_P(Promociones, CrearPromocion,
                         ::testing::Values(CasoPromocion{0, 0, "2X1", "TODOS", true, 0, 0},
                                           CasoPromocion{0, 1, "3X2", "TODOS", true, 0, 0},
                                           CasoPromocion{0, 2, "PORCENTAJE_PRODUCTO", "TODOS", true, 30, 0},
                                           CasoPromocion{0, 3, "PRECIO_ESPECIAL", "TODOS", true, 0, 85.5},
                                           CasoPromocion{1, 0, "2X1", "CATEGORIA", false, 0, 0},
                                           CasoPromocion{1, 1, "3X2", "CATEGORIA", false, 0, 0},
                                           CasoPromocion{1, 2, "PORCENTAJE_DIA", "CATEGORIA", false, 30, 0},
                                           // The whole business ignores the kind choice: always a percentage.
                                           CasoPromocion{2, 1, "PORCENTAJE_DIA", "TODOS", false, 30, 0}),
                         pruebas::NombrePor<&CasoPromocion::guardado>{});

TEST_F(PantallaPromociones, LaCajaMuestraLoQueCadaAlcancePide)
{
    auto t = pantalla();
    auto* caja = t->caja_nueva();
    // isVisibleTo asks whether the widget would show if the box were shown. Plain isVisible()
    // would be false for everything while the tab itself has not been shown.
    const auto visible = [caja](QWidget* w) { return w->isVisibleTo(caja); };
    EXPECT_EQ(t->eleccion_alcance()->currentText(), "Un producto");
    EXPECT_TRUE(visible(t->campo_busqueda()));
    EXPECT_TRUE(visible(t->eleccion_producto()));
    EXPECT_FALSE(visible(t->eleccion_categoria()));
    EXPECT_FALSE(visible(t->eleccion_porcentaje()));
    EXPECT_EQ(t->eleccion_producto()->placeholderText(), "");
    EXPECT_EQ(t->campo_busqueda()->placeholderText(), "Buscar producto…");
    guardar_captura(*t, "promociones_producto.png", TAMANO_OFICINA);

    // The order matters: the price change is picked while it is still allowed, so that moving to
    // the category scope has to push the choice back to 2x1.
    t->eleccion_tipo()->setCurrentIndex(3);
    t->eleccion_alcance()->setCurrentIndex(1);
    EXPECT_EQ(t->eleccion_tipo()->currentText(), "2x1") << "el cambio de precio es solo de un producto";
    auto* opciones = qobject_cast<QStandardItemModel*>(t->eleccion_tipo()->model());
    EXPECT_FALSE(opciones->item(3)->isEnabled());
    EXPECT_TRUE(visible(t->eleccion_categoria()));
    EXPECT_FALSE(visible(t->campo_busqueda()));
    EXPECT_TRUE(t->ayuda_alcance()->text().startsWith("Sobre todo lo de esa categoría"));
    t->eleccion_tipo()->setCurrentIndex(2);
    EXPECT_TRUE(visible(t->eleccion_porcentaje()));
    guardar_captura(*t, "promociones_categoria.png", TAMANO_OFICINA);

    t->eleccion_alcance()->setCurrentIndex(2);
    EXPECT_FALSE(visible(t->eleccion_tipo()));
    EXPECT_TRUE(visible(t->eleccion_porcentaje()));
    EXPECT_FALSE(visible(t->eleccion_categoria()));
    guardar_captura(*t, "promociones_todo.png", TAMANO_OFICINA);

    // Going back to a single product must enable the price change again; disabling it belongs to
    // the scope and is not permanent.
    t->eleccion_alcance()->setCurrentIndex(0);
    EXPECT_TRUE(opciones->item(3)->isEnabled());
}

TEST_F(PantallaPromociones, LaBusquedaOfreceCadaProductoUnaVez)
{
    auto t = pantalla();
    elegir_alitas(*t);
    ASSERT_EQ(t->eleccion_producto()->count(), 1) << "tres presentaciones, un producto";
    EXPECT_EQ(t->eleccion_producto()->currentText(), "Alitas");
    // The product id travels as the item's data, so the stored promotion does not depend on
    // matching the visible name.
    EXPECT_EQ(t->eleccion_producto()->currentData().toLongLong(), alitas());
    // A search of only spaces counts as no search and empties the list, instead of matching every
    // product.
    t->campo_busqueda()->setText("   ");
    EXPECT_EQ(t->eleccion_producto()->count(), 0);
}

TEST_F(PantallaPromociones, SinProductoNiCategoriaAvisaYNoEscribe)
{
    auto t = pantalla();
    clic(t->boton_crear());
    EXPECT_EQ(ultima_caja(), "Aviso|Busca y elige un producto primero.");
    // No handler is set for the price dialog here: the missing product has to be reported before
    // that dialog would open.
    t->eleccion_tipo()->setCurrentIndex(3);
    clic(t->boton_crear());
    EXPECT_EQ(ultima_caja(), "Aviso|Busca y elige un producto primero.");
    t->eleccion_alcance()->setCurrentIndex(1);
    // Emptying the combo is how the test reaches the state with no category chosen.
    t->eleccion_categoria()->clear();
    clic(t->boton_crear());
    EXPECT_EQ(ultima_caja(), "Aviso|Elige una categoría.");
    EXPECT_EQ(contar("promociones"), 0);
    EXPECT_EQ(m_cambios, 0);
}

TEST_F(PantallaPromociones, ConflictosDeProductoSeNieganYLaCajaQuedaIgual)
{
    auto t = pantalla();
    // The product is searched for only once, so the choice has to survive both successful
    // creations below.
    elegir_alitas(*t);
    elegir_dias(*t, {0});
    clic(t->boton_crear()); // 2x1 on Mondays
    elegir_dias(*t, {5, 6});
    // The same product may hold a second promotion as long as the days do not meet: Monday for the
    // 2x1, Saturday and Sunday for the new price.
    t->eleccion_tipo()->setCurrentIndex(3);
    cuando_se_abra<DialogoCambioDePrecio>([](DialogoCambioDePrecio& d) {
        d.campo_precio()->setValue(99);
        clic(d.boton_usar());
    });
    clic(t->boton_crear());
    EXPECT_EQ(ultima_caja(), "Promoción agregada|La promoción corre sábado y domingo.");

    // A different kind on Monday still collides with the 2x1, so the clash depends on product and
    // days, not on the kind.
    t->eleccion_tipo()->setCurrentIndex(2);
    elegir_dias(*t, {0});
    clic(t->boton_crear());
    EXPECT_EQ(ultima_caja(), "No se pudo crear|Ese producto ya tiene una promoción activa esos días.");
    EXPECT_EQ(t->eleccion_tipo()->currentIndex(), 2) << "la caja guarda lo elegido";
    EXPECT_TRUE(t->casillas_dias()[0]->isChecked());
    EXPECT_EQ(contar("promociones"), 2);
    EXPECT_EQ(m_cambios, 2);
}

TEST_F(PantallaPromociones, UnDosPorUnoDiarioNoDejaOtraElSabado)
{
    auto t = pantalla();
    elegir_alitas(*t);
    // The day boxes are left as the screen opens them and the promotion counts as daily. It
    // therefore overlaps the Saturday one tried next, and the refusal omits "esos días".
    clic(t->boton_crear());
    t->eleccion_tipo()->setCurrentIndex(2);
    elegir_dias(*t, {5});
    clic(t->boton_crear());
    EXPECT_EQ(ultima_caja(), "No se pudo crear|Ese producto ya tiene una promoción activa.");
    EXPECT_EQ(contar("promociones"), 1);
}

TEST_F(PantallaPromociones, LaListaDiceQueYADondeYElPieCuentaLasDeHoy)
{
    // The rows are written straight to the database because the read-only screen below has no form
    // to create them with.
    db().agregar_promocion_producto({.producto_id = alitas(), .tipo = "2X1"});
    db().agregar_promocion_dia({.porcentaje = 30,
                                .alcance = "CATEGORIA",
                                .alcance_categoria = std::string("Bebidas"),
                                .dias_semana = std::vector<int>{5}});
    // Seven days from 2026-03-14 end on 2026-03-21, the date expected in the last column.
    db().agregar_promocion_dia(
        {.porcentaje = 15, .dias_semana = std::vector<int>{0, 1, 2, 3, 4, 5, 6}, .dias_duracion = 7});
    auto t = pantalla(false);
    EXPECT_EQ(t->caja_nueva(), nullptr);
    EXPECT_EQ(t->boton_quitar(), nullptr);
    EXPECT_EQ(t->eleccion_alcance(), nullptr);
    ASSERT_EQ(t->modelo()->rowCount(), 3);
    // Ordered by stored kind: 2X1, then the two day percentages.
    EXPECT_EQ(celda(*t->modelo(), 0, 0), "2x1");
    EXPECT_EQ(celda(*t->modelo(), 0, 1), "Alitas");
    EXPECT_EQ(celda(*t->modelo(), 0, 2), "Todos los días");
    EXPECT_EQ(celda(*t->modelo(), 0, 3), "Sin vencimiento");
    EXPECT_EQ(celda(*t->modelo(), 1, 0), "30% de descuento");
    EXPECT_EQ(celda(*t->modelo(), 1, 1), "Categoría 'Bebidas'");
    EXPECT_EQ(celda(*t->modelo(), 1, 2), "Sábado");
    EXPECT_EQ(celda(*t->modelo(), 2, 1), "Todos los productos");
    EXPECT_EQ(celda(*t->modelo(), 2, 2), "Todos los días") << "los siete días se leen como todos";
    EXPECT_EQ(celda(*t->modelo(), 2, 3), "2026-03-21");
    EXPECT_EQ(t->pie()->text(), "3 promoción(es) · 3 corren hoy");
    guardar_captura(*t, "promociones_lista.png", TAMANO_OFICINA);

    // Sunday is day 6, so the promotion limited to day 5 drops out while the other two still run.
    // The footer is recounted by refrescar(), which is why it is called before reading the text.
    reloj().poner(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    t->refrescar();
    EXPECT_EQ(t->pie()->text(), "3 promoción(es) · 2 corren hoy") << "la del sábado no corre en domingo";
}

TEST_F(PantallaPromociones, CambioDePrecioSeLeeConSuPrecio)
{
    db().agregar_promocion_producto(
        {.producto_id = alitas(), .tipo = "PRECIO_ESPECIAL", .precio_especial = 85.5});
    auto t = pantalla();
    EXPECT_EQ(celda(*t->modelo(), 0, 0), "Cambio de precio ($85.50)");
}

TEST_F(PantallaPromociones, QuitarPreguntaBorraAuditaYAvisaUnaVez)
{
    db().agregar_promocion_producto({.producto_id = alitas(), .tipo = "2X1"});
    auto t = pantalla();
    EXPECT_FALSE(t->boton_quitar()->isEnabled());
    t->tabla()->selectRow(0);
    ASSERT_TRUE(t->boton_quitar()->isEnabled());

    // The answer is set before the click, since the question opens inside it. Refusing must leave
    // the row, the callback count and the selection alone; the second click relies on that
    // selection.
    responder_no();
    clic(t->boton_quitar());
    EXPECT_EQ(contar("promociones"), 1);
    EXPECT_EQ(m_cambios, 0);

    responder_si();
    clic(t->boton_quitar());
    const auto& pregunta = cajas().cajas().back();
    EXPECT_EQ(pregunta.titulo, "Confirmar");
    EXPECT_EQ(
        pregunta.mensaje,
        "¿Quitar esta promoción?\n\n2x1 — Alitas\n\nLas ventas que ya se cobraron con ella no cambian.");
    EXPECT_EQ(contar("promociones"), 0);
    // Joining the three columns checks action, user and detail in one comparison, on the newest
    // audit row only.
    EXPECT_EQ(valor("SELECT accion || '|' || empleado_usuario || '|' || detalle FROM auditoria ORDER BY id "
                    "DESC LIMIT 1"),
              "ELIMINAR_PROMOCION|gerente|Quitó promoción de 'Alitas'");
    EXPECT_EQ(m_cambios, 1);
    EXPECT_EQ(t->modelo()->rowCount(), 0);
    EXPECT_FALSE(t->boton_quitar()->isEnabled());
    EXPECT_EQ(t->pie()->text(), "0 promoción(es) · 0 corren hoy");
}

TEST_F(PantallaPromociones, CancelarElPrecioNoCreaNada)
{
    auto t = pantalla();
    elegir_alitas(*t);
    t->eleccion_tipo()->setCurrentIndex(3);
    cuando_se_abra<DialogoCambioDePrecio>([](DialogoCambioDePrecio& d) { d.reject(); });
    clic(t->boton_crear());
    EXPECT_EQ(contar("promociones"), 0);
    // Cancelling is silent: neither a warning nor a confirmation may appear.
    EXPECT_TRUE(cajas().cajas().empty());
}

// ---- the price dialog ----

struct CasoAviso
{
    double nuevo;
    const char* aviso;
};
class AvisoDePrecio : public PantallaOficina, public ::testing::WithParamInterface<CasoAviso>
{
};

// The notice informs but does not block: each of these prices, even one below cost, is accepted
// and returned unchanged.
TEST_P(AvisoDePrecio, AvisaSinImpedir)
{
    DialogoCambioDePrecio d(nullptr, "Alitas", 120, 50);
    d.campo_precio()->setValue(GetParam().nuevo);
    EXPECT_EQ(d.aviso()->text(), QString::fromUtf8(GetParam().aviso));
    clic(d.boton_usar());
    ASSERT_TRUE(d.resultado);
    EXPECT_DOUBLE_EQ(*d.resultado, GetParam().nuevo);
}

// With a current price of 120 and a cost of 50: 40 loses 50 - 40 = 10 on each piece, 130 is
// dearer, 120 changes nothing and 99.5 saves 120 - 99.5 = 20.50. The value 40 is also a reduction,
// so it shows that the cost notice takes precedence.
INSTANTIATE_TEST_SUITE_P(
    Precios, AvisoDePrecio,
    ::testing::Values(
        CasoAviso{40, "⚠ Queda por DEBAJO del costo ($50.00): cada uno que vendas pierde $10.00."},
        CasoAviso{130, "⚠ Es MÁS CARO que el precio de ahora. Se va a cobrar así mientras corra la "
                       "promoción."},
        CasoAviso{120, "Es el mismo precio de ahora: no cambiaría nada."},
        CasoAviso{99.5, "Baja $20.50 por pieza."}),
    pruebas::NombrePor<&CasoAviso::aviso>{});

// The field starts at the current price. Zero is refused with a box and resultado stays empty, so
// a caller can tell that no price was accepted.
TEST_F(PantallaOficina, PrecioEnCeroSePideOtraVez)
{
    DialogoCambioDePrecio d(nullptr, "Alitas", 120, 50);
    EXPECT_EQ(d.campo_precio()->value(), 120);
    d.campo_precio()->setValue(0);
    clic(d.boton_usar());
    EXPECT_EQ(ultima_caja(), "Aviso|Escribe el precio nuevo.");
    EXPECT_FALSE(d.resultado);
    d.campo_precio()->setValue(40);
    guardar_captura(d, "precio_bajo_costo.png", {});
}

} // namespace
} // namespace velmora::pruebas

namespace velmora::pruebas {
namespace {

TEST_F(PantallaPromociones, UnaPulsacionCreaUnaVez)
{
    auto t = pantalla();
    t->eleccion_alcance()->setCurrentIndex(2);
    int cajas_vistas = 0;
    const auto anterior = messagebox::poner_presentador(
        {[&](QMessageBox&) {
             // Clicks again only on the first box. If the nested click were honoured, a second box
             // would raise the count to 2 and a second row would be stored; the condition also
             // keeps a failure from recursing without end.
             if (++cajas_vistas == 1) {
                 clic(t->boton_crear()); // while "Promoción agregada" is still open
             }
             return QMessageBox::Ok;
         },
         {}});
    clic(t->boton_crear());
    // The presenter is shared state, and this one refers to local variables, so the previous one
    // has to go back before the test returns.
    messagebox::poner_presentador(anterior);
    EXPECT_EQ(cajas_vistas, 1);
    EXPECT_EQ(contar("promociones"), 1);
    EXPECT_EQ(m_cambios, 1);
}

} // namespace
} // namespace velmora::pruebas

namespace velmora::pruebas {
namespace {

// Unlike promotions on one product, two percentages on the same category and day do not exclude
// each other.
TEST_F(PantallaPromociones, DosPorcentajesDeUnaCategoriaElMismoDiaSeAceptan)
{
    auto t = pantalla();
    t->eleccion_alcance()->setCurrentIndex(1);
    t->eleccion_tipo()->setCurrentIndex(2);
    t->eleccion_categoria()->setCurrentIndex(t->eleccion_categoria()->findText("Bebidas"));
    elegir_dias(*t, {5});
    clic(t->boton_crear());
    // Only the percentage changes between the two clicks; scope, kind, category and day have to
    // carry over from the first creation.
    t->eleccion_porcentaje()->setCurrentIndex(0);
    clic(t->boton_crear());
    EXPECT_EQ(ultima_caja(), "Promoción agregada|La promoción corre sábado.");
    EXPECT_EQ(contar("promociones"), 2);
    EXPECT_EQ(t->eleccion_categoria()->currentText(), "Bebidas")
        << "la categoría elegida sigue tras recargar";
    EXPECT_EQ(t->pie()->text(), "2 promoción(es) · 2 corren hoy");
}

} // namespace
} // namespace velmora::pruebas
