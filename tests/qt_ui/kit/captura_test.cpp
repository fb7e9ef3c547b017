// Draws a list screen and a fitted dialog as a user would see them and checks the painted
// colours; with VELMORA_CAPTURAS set to a folder the pictures are kept there to look at.
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include "comun/datos_test.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "captura_prueba.h"
#include "imprimir_qt.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A small table screen with fixed customers, so that the painted rows are known beforehand. The
// overrides supply the columns, rows, buttons and texts that the base class asks for.
class ClientesDePrueba : public PantallaTabla
{
  public:
    explicit ClientesDePrueba(Database& db)
        : PantallaTabla(db)
    {
        // Called from this constructor because virtual calls made while the base is being
        // constructed would not reach the overrides below.
        armar();
    }

  protected:
    std::vector<Columna> columnas() override
    {
        // The discount column gives its shown text, such as "15%", apart from its bare value, 15.
        // Its last function returns a colour from 10 upwards, so the rows with 10 and 15 get one
        // and those with 5 and 0 get an empty string.
        return {
            Columna(
                "Nombre", [](const Fila& f) { return QVariant(texto_de(f, "nombre")); }, 260),
            Columna(
                "Teléfono", [](const Fila& f) { return QVariant(texto_de(f, "telefono")); }, 140),
            Columna(
                "Descuento", [](const Fila& f) { return QVariant(texto_de(f, "descuento") + "%"); }, 90,
                [](const Fila& f) { return valor_de(f, "descuento"); }, true,
                [](const Fila& f) { return f.entero("descuento") >= 10 ? QString("#c62828") : QString(); })};
    }
    // Ignores the search text: the same four rows come back whatever is asked, and the pixel
    // checks count on their order.
    Filas buscar(const std::string&) override
    {
        // One list of names is shared by the four rows, so each row's values must follow this
        // order.
        auto n = std::make_shared<const std::vector<std::string>>(
            std::vector<std::string>{"id", "nombre", "telefono", "descuento"});
        Filas filas;
        filas.emplace_back(n, std::vector<Valor>{std::int64_t{1}, std::string("Ana López"),
                                                 std::string("55 1234 5678"), std::int64_t{5}});
        // The missing phone is a null value, not an empty text.
        filas.emplace_back(
            n, std::vector<Valor>{std::int64_t{2}, std::string("Beto Ruiz"), Nulo{}, std::int64_t{10}});
        filas.emplace_back(n, std::vector<Valor>{std::int64_t{3}, std::string("Carla Peña"),
                                                 std::string("33 9876 5432"), std::int64_t{0}});
        filas.emplace_back(n, std::vector<Valor>{std::int64_t{4}, std::string("Daniel Ávila"),
                                                 std::string("81 5555 0000"), std::int64_t{15}});
        return filas;
    }
    void poner_botones(QHBoxLayout* barra) override
    {
        barra->addWidget(boton("➕ Nuevo cliente", estilos_qt::EXITO));
        barra->addWidget(boton("✏️ Editar", estilos_qt::PRIMARIO));
    }
    QString texto_pie(const Filas& filas) override { return QString::number(filas.size()) + " clientes"; }
    QString titulo() const override { return "👥  Clientes"; }
    QString ayuda_busqueda() const override { return "Nombre o teléfono"; }
};

// A dialog that asks for more room than a small screen has, with a heading, a scrollable body and
// a row of buttons, to see how the base class fits it.
class DialogoDePrueba : public DialogoQueCabe
{
  public:
    DialogoDePrueba()
        : DialogoQueCabe(nullptr, "Reservaciones", "📅")
    {
        poner_encabezado("Reservaciones del día");
        auto* cuerpo = poner_cuerpo();
        auto* etiqueta = new QLabel("Nombre del cliente", this);
        etiqueta->setObjectName("etiqueta");
        cuerpo->addWidget(etiqueta);
        cuerpo->addWidget(new QLineEdit("Ana López", this));
        auto* ayuda = new QLabel("La mesa se aparta 15 minutos.", this);
        ayuda->setObjectName("ayuda");
        cuerpo->addWidget(ayuda);
        auto* grande = new QWidget;
        // Wider than 1366 and taller than 688, the size the dialog ends up with, so both scroll
        // bars are needed.
        grande->setMinimumSize(1600, 700);
        cuerpo->addWidget(area_con_barras(grande), 1);
        auto* botones = new QHBoxLayout;
        botones->addStretch(1);
        botones->addWidget(_boton(
            "Cancelar", estilos_qt::FONDO_ALT, [this] { reject(); }, "#333333"));
        botones->addWidget(_boton("Guardar", estilos_qt::EXITO, [this] { accept(); }));
        cuerpo->addLayout(botones);
        resize(1755, 933); // more than a 1366 x 768 screen offers
        terminar();
    }
};

using Pintado = pruebas::DatosTest;

TEST_F(Pintado, PantallaTablaPintaLaHoja)
{
    ClientesDePrueba p(db());
    p.resize(900, 420);
    p.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    p.tabla()->selectRow(1);
    QCoreApplication::processEvents();
    // Grabbed before guardar_captura, which shows the widget and runs events again when a folder
    // is set; the checks thus see the same image either way.
    const QImage img = p.grab().toImage();
    pruebas::guardar_captura(p, "pantalla_tabla.png");
    const auto* encabezado = p.findChild<QLabel*>("encabezado");
    ASSERT_NE(encabezado, nullptr);
    // Three pixels in from the corner is background, clear of the text. geometry() is relative to
    // the label's parent, so the point is right only while that parent starts at the screen's own
    // origin.
    EXPECT_EQ(img.pixelColor(encabezado->geometry().topLeft() + QPoint(3, 3)), QColor(estilos_qt::PRIMARIO));
    // The columns fill the table's width exactly.
    auto* t = p.tabla();
    int suma = 0;
    for (int c = 0; c < t->model()->columnCount(); ++c) {
        suma += t->columnWidth(c);
    }
    // Equality rules out both a gap at the right and columns running past the edge.
    EXPECT_EQ(suma, t->viewport()->width());
    // A zebra row and the selected row, away from the text.
    const auto en_pantalla = [&](int fila) {
        // Takes a point 4 px from the right edge of the phone cell, then maps it from the viewport
        // to the whole screen, since the image was grabbed from there.
        const QRect r = t->visualRect(t->model()->index(fila, 1));
        return t->viewport()->mapTo(&p, QPoint(r.right() - 4, r.center().y()));
    };
    EXPECT_EQ(img.pixelColor(en_pantalla(0)), QColor("#ffffff"));
    // Row 1 would be a zebra row, but it is the selected one and the selection colour covers the
    // stripe.
    EXPECT_EQ(img.pixelColor(en_pantalla(1)), QColor(estilos_qt::PRIMARIO));
    EXPECT_EQ(img.pixelColor(en_pantalla(2)), QColor("#ffffff"));
    EXPECT_EQ(img.pixelColor(en_pantalla(3)), QColor(estilos_qt::ZEBRA)); // odd rows
}

TEST_F(Pintado, DialogoQueCabeEnUnaPantallaChica)
{
    // Declared before the dialog so that the pretended screen area is already in place while the
    // dialog's constructor runs.
    AreaFingida area(QRect(0, 0, 1366, 728));
    DialogoDePrueba d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QCoreApplication::processEvents();
    // The requested 1755 x 933 is cut to the area's full width and to 40 less than its height of
    // 728.
    EXPECT_EQ(d.size(), QSize(1366, 688));
    const QImage img = d.grab().toImage();
    pruebas::guardar_captura(d, "dialogo_que_cabe.png");
    const auto* encabezado = d.findChild<QLabel*>("encabezado");
    ASSERT_NE(encabezado, nullptr);
    EXPECT_EQ(img.pixelColor(encabezado->geometry().topLeft() + QPoint(3, 3)), QColor(estilos_qt::PRIMARIO));
    // Close to the bottom left corner, outside the contents, only the dialog's background shows.
    EXPECT_EQ(img.pixelColor(2, d.height() - 2), QColor(estilos_qt::FONDO));
    // What does not fit is reached through the frame's bars.
    const auto* marco = d.findChild<QScrollArea*>();
    ASSERT_NE(marco, nullptr);
    EXPECT_TRUE(marco->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(marco->verticalScrollBar()->isVisible());
}

} // namespace
} // namespace velmora
