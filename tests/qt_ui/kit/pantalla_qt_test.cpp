/*
 * Exercises the list screen, the dialog base and the helpers that fit windows to the display,
 * using small subclasses that fill in the virtual methods. PantallaDePrueba answers searches from
 * a script: a test changes its public fields, calls refrescar() or types in the search box, and
 * then reads the model, the footer and the recorded requests. The sizing tests replace the real
 * screen with AreaFingida, whose effect lasts as long as the object, so its scope decides which
 * area the code under test sees. Several tests need a window that is really exposed or active, and
 * wait for that before they look at geometry or focus.
 */
#include "qt_ui/kit/pantalla_qt.h"

#include "comun/datos_test.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "imprimir_qt.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace velmora {
namespace {

// Builds rows with the columns id and nombre. The rows share one list of column names through the
// shared_ptr, and the values must be given in that same order, since a row pairs names and values
// by position.
Filas filas_con(const std::vector<std::pair<std::int64_t, std::string>>& datos)
{
    auto nombres = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"id", "nombre"});
    Filas filas;
    for (const auto& [id, nombre] : datos) {
        filas.emplace_back(nombres, std::vector<Valor>{id, nombre});
    }
    return filas;
}

// A list screen whose search answers from a script and records what it was asked.
class PantallaDePrueba : public PantallaTabla
{
  public:
    PantallaDePrueba(Database& db, QString titulo_, QString ayuda_, Filas iniciales)
        : PantallaTabla(db)
        , respuesta(std::move(iniciales))
        , m_titulo(std::move(titulo_))
        , m_ayuda(std::move(ayuda_))
    {
        // Called here and not from the base constructor, because building the screen runs the
        // first search and needs the overrides below. During base construction those would not be
        // reached, and respuesta and the titles would not exist yet.
        armar();
    }

    // Returned by each search that does not fail, whatever text was asked for. Changing it has no
    // visible effect until the next refrescar().
    Filas respuesta;
    // Set it after construction: the first search runs inside the constructor, and a throw there
    // would leave no screen to test.
    bool fallar = false;
    // Search texts in the order received, beginning with the one from the first load.
    std::vector<std::string> pedidos;
    // One entry per double click, with nullopt when no row was chosen.
    std::vector<std::optional<std::int64_t>> dobles_clics;

  protected:
    std::vector<Columna> columnas() override
    {
        // Column 0 shows the name as text and is the one the sorting test uses; column 1 hands
        // over the id as a value, not as formatted text.
        return {Columna(
                    "Nombre", [](const Fila& f) { return QVariant(texto_de(f, "nombre")); }, 200),
                Columna(
                    "Clave", [](const Fila& f) { return valor_de(f, "id"); }, 80)};
    }
    Filas buscar(const std::string& texto) override
    {
        // Record the request before the possible throw, so failed searches are counted as well.
        pedidos.push_back(texto);
        if (fallar) {
            throw std::runtime_error("sin conexión");
        }
        return respuesta;
    }
    void poner_botones(QHBoxLayout* barra) override
    {
        barra->addWidget(boton("➕ Agregar", estilos_qt::EXITO));
    }
    void al_doble_clic() override
    {
        const auto f = fila_elegida(); // no row chosen must not break it
        dobles_clics.push_back(f ? std::optional<std::int64_t>(f->entero("id")) : std::nullopt);
    }
    QString texto_pie(const Filas& filas) override { return QString::number(filas.size()) + " registros"; }
    QString titulo() const override { return m_titulo; }
    QString ayuda_busqueda() const override { return m_ayuda; }

  private:
    QString m_titulo;
    QString m_ayuda;
};

class PantallaTablaTest : public pruebas::DatosTest
{
  protected:
    // The rows are in id order, so row n holds id n + 1 until a test sorts or replaces them.
    std::unique_ptr<PantallaDePrueba> pantalla(QString titulo = "👥  Clientes",
                                               QString ayuda = "Nombre o teléfono")
    {
        return std::make_unique<PantallaDePrueba>(db(), titulo, ayuda,
                                                  filas_con({{1, "Ana"}, {2, "Beto"}, {3, "Carla"}}));
    }
    // Reduces the chosen row to its id, so a test can compare it with a number or check that
    // nothing is chosen.
    static std::optional<std::int64_t> id_elegido(const PantallaTabla& p)
    {
        const auto f = p.fila_elegida();
        return f ? std::optional<std::int64_t>(f->entero("id")) : std::nullopt;
    }
};

TEST_F(PantallaTablaTest, SeArmaConSusPartes)
{
    auto p = pantalla();
    EXPECT_EQ(p->pedidos, std::vector<std::string>{""}); // the first load
    // Looked up by object name, the same name the sheet uses in its QLabel#encabezado rule;
    // renaming the label would also lose its styling.
    const auto* encabezado = p->findChild<QLabel*>("encabezado");
    ASSERT_NE(encabezado, nullptr);
    EXPECT_EQ(encabezado->text(), "👥  Clientes");
    EXPECT_EQ(p->findChild<QLabel*>("ayuda")->text(), "Nombre o teléfono");
    EXPECT_EQ(p->campo_busqueda()->maximumWidth(), 320);
    EXPECT_EQ(p->modelo()->rowCount(), 3);
    EXPECT_EQ(p->pie()->text(), "3 registros");
    EXPECT_EQ(p->pie()->objectName(), "etiqueta");
    EXPECT_EQ(p->styleSheet(), estilos_qt::hoja(false));
    const auto* agregar = p->findChild<QPushButton*>();
    ASSERT_NE(agregar, nullptr);
    EXPECT_EQ(agregar->text(), "➕ Agregar");
    EXPECT_GE(agregar->minimumHeight(), 34);
    EXPECT_EQ(agregar->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(p->fila_elegida());
}

TEST_F(PantallaTablaTest, SinTituloNoHayEncabezadoYLaBusquedaTieneElFoco)
{
    auto p = pantalla("", "");
    EXPECT_EQ(p->findChild<QLabel*>("encabezado"), nullptr);
    EXPECT_EQ(p->findChild<QLabel*>("ayuda"), nullptr);
    p->show();
    p->activateWindow();
    // focusWidget() is null until the application has an active window, so the check has to wait
    // for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.get()));
    EXPECT_EQ(QApplication::focusWidget(), p->campo_busqueda());
}

TEST_F(PantallaTablaTest, ElTextoLlegaComoSeTecleo)
{
    auto p = pantalla();
    p->campo_busqueda()->setText("  ana ");
    // setText runs the search at once, with no delay to wait for. The text is neither trimmed nor
    // escaped on the way, so buscar receives spaces and the LIKE wildcards % and _ exactly as
    // typed.
    EXPECT_EQ(p->pedidos.back(), "  ana ");
    p->campo_busqueda()->setText("100%_");
    EXPECT_EQ(p->pedidos.back(), "100%_");
}

TEST_F(PantallaTablaTest, LaFilaElegidaSigueSuIdEntreRecargas)
{
    auto p = pantalla();
    p->tabla()->selectRow(1);
    ASSERT_EQ(id_elegido(*p), 2);
    // Same row at another position.
    p->respuesta = filas_con({{9, "Zoe"}, {3, "Carla"}, {1, "Ana"}, {2, "Beto"}});
    // Beto moves from row 1 to row 3, so restoring the selection by row number would pick Carla
    // instead.
    p->refrescar();
    EXPECT_EQ(id_elegido(*p), 2);
    EXPECT_EQ(p->pie()->text(), "4 registros");
    // And under another sort.
    p->tabla()->sortByColumn(0, Qt::DescendingOrder);
    p->refrescar();
    EXPECT_EQ(id_elegido(*p), 2);
    EXPECT_EQ(p->tabla()->currentIndex().row(), 2); // Zoe, Carla, Beto, Ana
    // Gone from the search: nothing chosen.
    p->respuesta = filas_con({{1, "Ana"}});
    p->refrescar();
    EXPECT_FALSE(id_elegido(*p));
    // The current index must be cleared too, or Ana, now the only row, could look chosen.
    EXPECT_FALSE(p->tabla()->currentIndex().isValid());
}

TEST_F(PantallaTablaTest, UnaBusquedaFallidaConservaLasFilas)
{
    auto p = pantalla();
    p->tabla()->selectRow(0);
    p->fallar = true;
    // The error reaches the caller, and the old rows, footer and selection stay because nothing is
    // replaced until the search has returned.
    EXPECT_THROW(p->refrescar(), std::runtime_error);
    EXPECT_EQ(p->modelo()->rowCount(), 3);
    EXPECT_EQ(p->pie()->text(), "3 registros");
    EXPECT_EQ(id_elegido(*p), 1);
}

TEST_F(PantallaTablaTest, DobleClicConYSinFila)
{
    auto p = pantalla();
    p->resize(800, 500);
    p->show();
    // The view needs real geometry first; before it is shown, the viewport height and visualRect
    // would not give usable click points.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    auto* vista = p->tabla()->viewport();
    QTest::mouseDClick(vista, Qt::LeftButton, {}, QPoint(20, vista->height() - 5)); // below the rows
    // The view displays the proxy, so the index has to come from it and not from the source model.
    // The empty area is clicked first, while no row has been selected yet.
    QTest::mouseDClick(vista, Qt::LeftButton, {}, p->tabla()->visualRect(p->proxy()->index(2, 0)).center());
    ASSERT_EQ(p->dobles_clics.size(), 2u);
    EXPECT_EQ(p->dobles_clics[0], std::nullopt);
    EXPECT_EQ(p->dobles_clics[1], 3);
}

TEST_F(PantallaTablaTest, TemaOscuro)
{
    PantallaDePrueba claro(db(), "", "", {});
    EXPECT_EQ(claro.styleSheet(), estilos_qt::hoja());
    EXPECT_FALSE(claro.oscuro());
    EXPECT_EQ(claro.empleado(), std::nullopt);
}

// ---- fitting the screen ----

TEST(Encajar, TamanoQueCabe)
{
    {
        AreaFingida area(QRect(0, 0, 1366, 728));
        // The usable height is the area less 40: 728 - 40 = 688. The width has no such margin, so
        // 1600 is cut to the full 1366.
        EXPECT_EQ(tamano_que_cabe(nullptr, 1600, 900), QSize(1366, 688));
        EXPECT_EQ(tamano_que_cabe(nullptr, 800, 600), QSize(800, 600));
    }
    {
        AreaFingida area(QRect(0, 0, 1000, 150));
        // Here 150 - 40 = 110 is below the floor of 200, so the limit becomes 200. The floor does
        // not enlarge a smaller request, which is why 180 stays 180 on the next line.
        EXPECT_EQ(tamano_que_cabe(nullptr, 1600, 900), QSize(1000, 200));
        EXPECT_EQ(tamano_que_cabe(nullptr, 1600, 180), QSize(1000, 180));
    }
    {
        AreaFingida sin_pantalla(std::nullopt);
        // With no screen known, the requested size comes back unchanged.
        EXPECT_EQ(tamano_que_cabe(nullptr, 1600, 900), QSize(1600, 900));
        EXPECT_EQ(area_disponible(), std::nullopt);
    }
    EXPECT_TRUE(area_disponible().has_value()); // the offscreen screen again
}

// A dialog whose content demands a given minimum.
class DialogoExigente : public DialogoQueCabe
{
  public:
    DialogoExigente(QWidget* padre, QSize exige)
        : DialogoQueCabe(padre, "Reservaciones", "📅")
    {
        // The heading goes in first so that it becomes item 0 of the layout, where the convention
        // test looks for it. The body follows, and terminar() closes the sequence once the content
        // is in place.
        poner_encabezado();
        auto* cuerpo = poner_cuerpo();
        auto* contenido = new QWidget(this);
        contenido->setMinimumSize(exige);
        cuerpo->addWidget(contenido);
        terminar();
    }
};

TEST(Encajar, UnDialogoMuyGrandeSeCorta)
{
    AreaFingida area(QRect(0, 0, 1366, 728));
    DialogoExigente d(nullptr, QSize(1755, 933));
    // Lets the layout pass the content's minimum on to the dialog now, without showing it. The
    // next check confirms that the dialog really demands more than the screen offers.
    d.layout()->activate();
    ASSERT_GT(d.minimumWidth(), 1366);
    encajar_en_la_pantalla(&d);
    EXPECT_EQ(d.maximumSize(), QSize(1366, 688));
    // The minimum has to come down as well, because Qt will not resize a widget below its minimum
    // and the dialog would stay too wide.
    EXPECT_EQ(d.minimumSize(), QSize(1366, 688));
    EXPECT_EQ(d.size(), QSize(1366, 688));
}

TEST(Encajar, AreaMuyBajaDejaAlMenos240)
{
    AreaFingida area(QRect(0, 0, 200, 150));
    QWidget w;
    w.resize(500, 500);
    encajar_en_la_pantalla(&w);
    // Neither side goes below a floor, even if the window then exceeds the area: 200 becomes 320,
    // and 150 - 40 = 110 becomes 240.
    EXPECT_EQ(w.maximumSize(), QSize(320, 240));
    EXPECT_EQ(w.size(), QSize(320, 240));
}

TEST(Encajar, CreceHastaLoQuePideSuContenido)
{
    AreaFingida area(QRect(0, 0, 1366, 728));
    QWidget w;
    auto* capa = new QVBoxLayout(&w);
    capa->setContentsMargins(0, 0, 0, 0);
    auto* contenido = new QWidget(&w);
    contenido->setMinimumSize(600, 400);
    capa->addWidget(contenido);
    capa->activate();
    // Activating the layout raised the widget's own minimum, so clear it; the growth to 600 x 400
    // must come from minimumSizeHint alone.
    w.setMinimumSize(0, 0); // only the hint asks for 600 x 400
    w.resize(500, 300);
    ASSERT_EQ(w.minimumSizeHint(), QSize(600, 400));
    encajar_en_la_pantalla(&w);
    EXPECT_EQ(w.size(), QSize(600, 400));
    // The first fake area is still alive, but the newer one takes effect while both exist.
    AreaFingida sin_pantalla(std::nullopt);
    w.resize(700, 500);
    encajar_en_la_pantalla(&w); // no screen: nothing changes
    EXPECT_EQ(w.size(), QSize(700, 500));
}

TEST(Encajar, ElDialogoSeEncajaSoloLaPrimeraVez)
{
    AreaFingida area(QRect(0, 0, 1366, 728));
    DialogoExigente d(nullptr, QSize(1755, 933));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_TRUE(d.encajado());
    EXPECT_EQ(d.size(), QSize(1366, 688));
    d.hide();
    DialogoExigente chico(nullptr, QSize(300, 200));
    chico.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chico));
    chico.resize(900, 600); // the user enlarges it
    chico.hide();
    chico.show();
    // Let events queued by the second show run before checking, so that a late resize would be
    // noticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(chico.size(), QSize(900, 600));
}

TEST(Dialogo, SigueLaConvencion)
{
    QWidget oscuro;
    oscuro.setStyleSheet(estilos_qt::hoja(true));
    // Declared after its parent, so it is destroyed first; in the other order the parent would try
    // to delete an object on the stack.
    DialogoExigente d(&oscuro, QSize(100, 100));
    EXPECT_EQ(d.windowTitle(), "Reservaciones");
    EXPECT_TRUE(d.isModal());
    EXPECT_FALSE(d.windowIcon().isNull());
    EXPECT_EQ(d.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(d.layout()->spacing(), 0);
    // The cast gives null if the first item is not a label, and the assertion then stops the test
    // before it is used.
    const auto* encabezado = qobject_cast<QLabel*>(d.layout()->itemAt(0)->widget());
    ASSERT_NE(encabezado, nullptr);
    EXPECT_EQ(encabezado->objectName(), "encabezado");
    EXPECT_EQ(encabezado->text(), "📅  Reservaciones");
    EXPECT_EQ(d.styleSheet(), estilos_qt::hoja(true)); // the parent's own sheet
    DialogoExigente sin_padre(nullptr, QSize(100, 100));
    EXPECT_EQ(sin_padre.styleSheet(), estilos_qt::hoja());
}

TEST(AreaConBarras, SoloCuandoHacenFalta)
{
    auto* interior = new QWidget;
    // The scroll area takes ownership of its content, so deleting the frame deletes interior too.
    // The false turns off the horizontal bar only, and leaving it out gives both bars when needed.
    std::unique_ptr<QScrollArea> marco(area_con_barras(interior, false));
    EXPECT_EQ(marco->widget(), interior);
    EXPECT_TRUE(marco->widgetResizable());
    EXPECT_EQ(marco->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(marco->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(marco->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    std::unique_ptr<QScrollArea> con_ambas(area_con_barras(new QWidget));
    EXPECT_EQ(con_ambas->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

// A screen that builds another screen inside itself, as a page with an embedded view does.
class PantallaConOtraDentro : public Pantalla
{
  public:
    // The base constructor runs before the members, so the outer screen is the first to find a
    // waiting cradle, before suelta and dentro are built.
    explicit PantallaConOtraDentro(Database& db)
        : Pantalla(db)
        , suelta(new Vacia(db))
        , dentro(new Vacia(db, this))
    {
    }
    void refrescar() override {}

    struct Vacia : Pantalla
    {
        explicit Vacia(Database& db, QWidget* padre = nullptr)
            : Pantalla(db, {}, false, padre)
        {
        }
        void refrescar() override {}
    };
    // This one has no Qt parent and needs an owner, while dentro is a raw pointer because its
    // parent, this screen, deletes it.
    std::unique_ptr<Vacia> suelta;
    Vacia* dentro;
};

TEST_F(PantallaTablaTest, LaCunaLaTomaSoloLaPrimeraPantalla)
{
    QWidget marco;
    std::unique_ptr<PantallaConOtraDentro> fuera_de_la_cuna;
    {
        CunaDePantalla cuna(&marco);
        // Left as a raw pointer because marco becomes its parent and deletes it.
        auto* p = new PantallaConOtraDentro(db());
        EXPECT_EQ(p->parentWidget(), &marco);
        // Used up by the outer screen: the one built apart stays apart, the one given a parent
        // keeps it.
        EXPECT_EQ(p->suelta->parentWidget(), nullptr);
        EXPECT_EQ(p->dentro->parentWidget(), p);
        // The cradle is still in scope but already used, so a second screen built under it gets no
        // parent and needs the unique_ptr.
        fuera_de_la_cuna.reset(new PantallaConOtraDentro(db()));
        EXPECT_EQ(fuera_de_la_cuna->parentWidget(), nullptr);
    }
    {
        CunaDePantalla cuna(&marco);
    }
    // A cradle nobody took is gone with its guard.
    std::unique_ptr<PantallaConOtraDentro> despues(new PantallaConOtraDentro(db()));
    EXPECT_EQ(despues->parentWidget(), nullptr);
}

TEST(AreaConBarras, SinContenidoEsperaAlSuyoEnSuLugar)
{
    QWidget padre;
    auto* marco = area_con_barras(nullptr, true, &padre);
    EXPECT_EQ(marco->parentWidget(), &padre);
    EXPECT_EQ(marco->widget(), nullptr);
    auto* interior = new QWidget;
    marco->setWidget(interior);
    EXPECT_EQ(marco->widget(), interior);
    // The setting made when the frame was created still applies to content added later.
    EXPECT_TRUE(marco->widgetResizable());
}

TEST(EtiquetaQueSeEncoge, CortaConPuntosSuspensivos)
{
    QWidget fila;
    auto* capa = new QHBoxLayout(&fila);
    auto* etiqueta = new EtiquetaQueSeEncoge("Mi Restaurante", &fila);
    capa->addWidget(etiqueta);
    // The preferred width is that of the full text plus 6, while the minimum is a fixed 24, which
    // leaves the layout room to shrink the label.
    EXPECT_EQ(etiqueta->sizeHint().width(), etiqueta->fontMetrics().horizontalAdvance("Mi Restaurante") + 6);
    EXPECT_EQ(etiqueta->minimumSizeHint().width(), 24);
    auto* vecino = new QPushButton("👤 administrador", &fila);
    vecino->setMinimumWidth(200);
    capa->addWidget(vecino);
    // Room for the neighbour's 200, part of the name and 40 for margins and spacing: too little
    // for the whole text, so the label has to give way.
    fila.resize(200 + etiqueta->fontMetrics().horizontalAdvance("Mi Res") + 40, 40);
    fila.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fila));
    QCoreApplication::processEvents();
    EXPECT_LT(etiqueta->width(), etiqueta->sizeHint().width()); // it gave way, the neighbour did not
    EXPECT_GE(vecino->width(), 200);
    EXPECT_TRUE(etiqueta->text().startsWith("Mi")) << etiqueta->text().toStdString();
    EXPECT_TRUE(etiqueta->text().endsWith(QChar(0x2026))) << etiqueta->text().toStdString();
    EXPECT_EQ(etiqueta->toolTip(), "Mi Restaurante");
    EXPECT_EQ(etiqueta->texto_completo(), "Mi Restaurante");
    // At 2 pixels the label is narrower than the 6 added to its hint, so subtracting them would go
    // below zero. The full text must survive this.
    etiqueta->resize(2, etiqueta->height()); // never a negative width
    EXPECT_EQ(etiqueta->texto_completo(), "Mi Restaurante");
    // Widening brings the whole name back, which works because the label shortens a stored full
    // text and not the one already cut.
    etiqueta->resize(1000, etiqueta->height());
    EXPECT_EQ(etiqueta->text(), "Mi Restaurante");
    // New text replaces the stored full text, and the tooltip follows it.
    etiqueta->setText("Otro negocio");
    EXPECT_EQ(etiqueta->toolTip(), "Otro negocio");
}

TEST(EtiquetaQueSeEncoge, OcultaGuardaElTextoEntero)
{
    EtiquetaQueSeEncoge etiqueta;
    etiqueta.resize(10, 20);
    etiqueta.setText("Mi Restaurante");
    // The label is only 10 wide but has not been shown, so the text is not cut; text() can be read
    // in full before the window appears.
    EXPECT_EQ(etiqueta.text(), "Mi Restaurante");
}

} // namespace
} // namespace velmora
