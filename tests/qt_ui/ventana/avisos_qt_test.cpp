// The top bar's notice dialogs and the open-shift choice, used as a person would.
#include "comun/nombre_de_caso.h"
#include "qt_ui/ventana/avisos_qt.h"

#include "datos/database.h"
#include "qt_ui/kit/dialogos_qt.h"

#include "comun/datos_test.h"
#include "datos/piso_prueba.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "captura_prueba.h"
#include "imprimir_qt.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using messagebox::PresentadorGrabado;

// These three helpers read a card the way the tests need it: title and text by the object names of
// its labels, and its colour through the "atencion" property. The labels are used without a null
// check, so a card must have both.
QString titulo_de(const QFrame* t) { return t->findChild<QLabel*>("tarjeta_titulo")->text(); }
QString texto_de(const QFrame* t) { return t->findChild<QLabel*>("tarjeta_texto")->text(); }
// A property that was never set converts to false, so a card without it reads as green.
bool roja(const QFrame* t) { return t->property("atencion").toBool(); }

struct CasoTarjeta
{
    long long cuenta;
    // Without a value the count decides: 0 is green and 2 is red. A value wins over the count, so
    // 3 with false stays green and 0 with true turns red.
    std::optional<bool> atender;
    bool roja;
};
class Tarjeta : public ::testing::TestWithParam<CasoTarjeta>
{
};
TEST_P(Tarjeta, RojaSoloSiPideAtencion)
{
    const auto& c = GetParam();
    // The card is created without a parent, so the test owns it and must delete it.
    std::unique_ptr<QFrame> t(_tarjeta("⏸", "Ventas en espera", c.cuenta, "texto", c.atender));
    EXPECT_EQ(roja(t.get()), c.roja);
    EXPECT_EQ(titulo_de(t.get()), QString("⏸  Ventas en espera (%1)").arg(c.cuenta));
    // The style sheet must agree with the property: one background and one accent colour for red,
    // another pair for green.
    EXPECT_TRUE(t->styleSheet().contains(c.roja ? "#fdecea" : "#eafaf0"));
    EXPECT_TRUE(t->styleSheet().contains(c.roja ? "#c62828" : "#2e7d32"));
}
INSTANTIATE_TEST_SUITE_P(Avisos, Tarjeta,
                         ::testing::Values(CasoTarjeta{0, std::nullopt, false},
                                           CasoTarjeta{2, std::nullopt, true}, CasoTarjeta{3, false, false},
                                           CasoTarjeta{0, true, true}),
                         pruebas::NombrePor<&CasoTarjeta::cuenta>{});

// Builds the row that tarjeta_de_promocion reads. An absent percentage or price is stored as an
// explicit null, not left out, so the column is there to be read.
Fila promocion(const char* tipo, std::optional<double> porcentaje,
               std::optional<double> precio = std::nullopt)
{
    Fila f;
    f.poner("tipo", std::string(tipo));
    f.poner("porcentaje", porcentaje ? Valor(*porcentaje) : Valor(Nulo{}));
    f.poner("precio_especial", precio ? Valor(*precio) : Valor(Nulo{}));
    f.poner("nombre_producto", std::string("Tacos al pastor"));
    f.poner("alcance", std::string("TODOS"));
    f.poner("alcance_categoria", Nulo{});
    f.poner("dias_semana", Nulo{});
    return f;
}

struct CasoPromocion
{
    Fila fila;
    const char* icono;
    const char* titulo;
    long long cuenta;
    const char* texto; // the text starts with this
};
class TarjetaPromocion : public ::testing::TestWithParam<CasoPromocion>
{
};
// The row alone decides icon, title, count and text; no database or dialog is involved.
TEST_P(TarjetaPromocion, SegunElTipo)
{
    const auto& c = GetParam();
    const TarjetaDePromocion t = tarjeta_de_promocion(c.fila);
    EXPECT_EQ(t.icono, QString::fromUtf8(c.icono));
    EXPECT_EQ(t.titulo, QString::fromUtf8(c.titulo));
    EXPECT_EQ(t.cuenta, c.cuenta);
    EXPECT_TRUE(t.texto.startsWith(QString::fromUtf8(c.texto))) << t.texto.toStdString();
}
// The count drops the decimals while the text rounds them, with halves going to the even number:
// 12.5 gives 12 and "12%", 13.5 gives 13 and "14%", 12.9 gives 12 and "13%". A special price has
// count 0 and shows two decimals with a thousands comma, and a null price reads as $0.00.
INSTANTIATE_TEST_SUITE_P(
    Avisos, TarjetaPromocion,
    ::testing::Values(CasoPromocion{promocion("PORCENTAJE_DIA", 12.5), "📅", "Descuento del día", 12,
                                    "Todos los días — 12% en "},
                      CasoPromocion{promocion("PORCENTAJE_DIA", 13.5), "📅", "Descuento del día", 13,
                                    "Todos los días — 14% en "},
                      CasoPromocion{promocion("PORCENTAJE_PRODUCTO", 12.9), "💲", "Tacos al pastor", 12,
                                    "13% de descuento"},
                      CasoPromocion{promocion("PRECIO_ESPECIAL", std::nullopt, 1234.5), "🏷",
                                    "Tacos al pastor", 0, "Precio especial: $1,234.50"},
                      CasoPromocion{promocion("PRECIO_ESPECIAL", std::nullopt), "🏷", "Tacos al pastor", 0,
                                    "Precio especial: $0.00"},
                      CasoPromocion{promocion("2X1", std::nullopt), "🎁", "Tacos al pastor", 0, "2x1"},
                      CasoPromocion{promocion("3X2", std::nullopt), "🎁", "Tacos al pastor", 0, "3x2"}),
    pruebas::NombrePor<&CasoPromocion::texto>{});

class AvisosQt : public pruebas::DatosTest
{
};

TEST_F(AvisosQt, AlertasSinEsperaNiTrabajo)
{
    DialogoAlertas d(nullptr, db());
    EXPECT_EQ(d.windowTitle(), "Alertas");
    EXPECT_GE(d.minimumWidth(), 520);
    // An ASSERT because the lines below index the first three cards.
    ASSERT_GE(d.tarjetas().size(), 3u); // held sales, then the seeded Cocina and Bar
    EXPECT_EQ(titulo_de(d.tarjetas()[0]), "⏸  Ventas en espera (0)");
    EXPECT_EQ(texto_de(d.tarjetas()[0]), "Sin ventas en espera.");
    EXPECT_FALSE(roja(d.tarjetas()[0]));
    EXPECT_EQ(titulo_de(d.tarjetas()[1]), "🍴  Cocina (0)");
    EXPECT_FALSE(roja(d.tarjetas()[1]));
    EXPECT_EQ(titulo_de(d.tarjetas()[2]), "🍴  Bar (0)");
    pruebas::guardar_captura(d, "aviso_alertas.png");
}

// The held sales come from the caller as a list of times, not from the database. Each gives one
// line with the hour padded to two digits (9:05 becomes 09:05), and there is no line break after
// the last.
TEST_F(AvisosQt, DosVentasEnEsperaEnRojo)
{
    const std::vector<QDateTime> horas{QDateTime(QDate(2026, 3, 14), QTime(9, 5)),
                                       QDateTime(QDate(2026, 3, 14), QTime(13, 40))};
    DialogoAlertas d(nullptr, db(), horas);
    EXPECT_EQ(titulo_de(d.tarjetas()[0]), "⏸  Ventas en espera (2)");
    EXPECT_EQ(texto_de(d.tarjetas()[0]), "•  09:05 — sin referencia\n•  13:40 — sin referencia");
    EXPECT_TRUE(roja(d.tarjetas()[0]));
}

class AlertasDeEstacion : public pruebas::PisoTest
{
  protected:
    // Finds a station by how its title begins, since the title ends with a count that changes.
    // Returns null when the station has no card, which one test relies on.
    const QFrame* tarjeta(const DialogoAlertas& d, const QString& inicio)
    {
        for (const auto* t : d.tarjetas()) {
            if (titulo_de(t).startsWith(inicio)) {
                return t;
            }
        }
        return nullptr;
    }
};

// Two lines of one dish count as 2. At 5 minutes the kitchen is still green; 7 more make 12 and it
// turns red. Bar has no work and stays green, so lateness is judged station by station.
TEST_F(AlertasDeEstacion, RojaExactamenteCuandoVaTarde)
{
    const auto tacos = producto("Tacos", 90, 30, area("Cocina"));
    const auto pedido = db().abrir_pedido_para_llevar(std::string("Ana"));
    db().agregar_linea(pedido.entero("id"), tacos, 1);
    db().agregar_linea(pedido.entero("id"), tacos, 1);
    reloj().avanzar_segundos(5 * 60);
    {
        DialogoAlertas d(nullptr, db());
        const QFrame* cocina = tarjeta(d, "🍴  Cocina");
        ASSERT_TRUE(cocina);
        EXPECT_EQ(titulo_de(cocina), "🍴  Cocina (2)");
        EXPECT_FALSE(roja(cocina));
    }
    reloj().avanzar_segundos(7 * 60);
    // A new dialog is built to read the later time. The held sale is passed so the saved picture
    // shows that card in red too; the checks look only at the stations.
    DialogoAlertas d(nullptr, db(), {QDateTime(QDate(2026, 3, 14), QTime(9, 5))});
    EXPECT_TRUE(roja(tarjeta(d, "🍴  Cocina")));
    EXPECT_FALSE(roja(tarjeta(d, "🍴  Bar")));
    pruebas::guardar_captura(d, "aviso_alertas_tarde.png");
}

// A switched-off station gets no card while it has nothing to prepare. One pending line brings it
// back, marked "(desactivada)" before the count, so that work is not lost from sight.
TEST_F(AlertasDeEstacion, EstacionApagadaSoloConTrabajo)
{
    const auto apagada = nueva_area("Postres", 5, false);
    {
        DialogoAlertas d(nullptr, db());
        EXPECT_FALSE(tarjeta(d, "🍴  Postres"));
    }
    const auto flan = producto("Flan", 45, 10, apagada);
    const auto pedido = db().abrir_pedido_para_llevar(std::string("Beto"));
    db().agregar_linea(pedido.entero("id"), flan, 1);
    DialogoAlertas d(nullptr, db());
    const QFrame* t = tarjeta(d, "🍴  Postres");
    ASSERT_TRUE(t);
    EXPECT_EQ(titulo_de(t), "🍴  Postres (desactivada) (1)");
}

TEST_F(AvisosQt, NotasSeGuardanRecortadas)
{
    db().set_notas_personalizadas({"vieja", "", "Surtir el viernes"});
    DialogoNotas d(nullptr, db());
    d.show();
    EXPECT_EQ(d.campo(0)->text(), "vieja");
    EXPECT_EQ(d.campo(2)->text(), "Surtir el viernes");
    // On a platform that gives no window the focus, focusWidget() is null, and that is accepted;
    // what must not happen is another widget holding it.
    EXPECT_TRUE(d.campo(0)->hasFocus() || QApplication::focusWidget() == nullptr);
    pruebas::guardar_captura(d, "aviso_notas.png");
    // The three notes cover the three outcomes: only blanks saves as empty, outer blanks are
    // trimmed, and an untouched note keeps its text and its position.
    d.campo(0)->setText("    ");
    d.campo(1)->setText("  No aceptar cheques  ");
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_TRUE(d.guardado());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const auto guardadas = db().get_notas_personalizadas();
    EXPECT_EQ(guardadas[0], "");
    EXPECT_EQ(guardadas[1], "No aceptar cheques");
    EXPECT_EQ(guardadas[2], "Surtir el viernes");
}

// Leaving with reject must write nothing. A failed save must keep the dialog open with the text
// still in it, so the person can copy it or try again.
TEST_F(AvisosQt, NotasCanceladasNoGuardanYFallaSeQuedaAbierta)
{
    {
        DialogoNotas d(nullptr, db());
        d.campo(0)->setText("algo");
        d.reject();
        EXPECT_FALSE(d.guardado());
        EXPECT_EQ(db().get_notas_personalizadas()[0], "");
    }
    // From its construction this object receives the message boxes, so the error notice is
    // recorded rather than left waiting for a click.
    PresentadorGrabado cajas;
    DialogoNotas d(nullptr, db());
    d.show();
    d.campo(0)->setText("no se pierde");
    // Closing the database under the open dialog is what makes the save fail.
    db().close();
    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "No se pudo guardar");
    EXPECT_FALSE(d.guardado());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.campo(0)->text(), "no se pierde");
}

// The list is never left blank: with nothing active there is one card with count 0, which stays
// green.
TEST_F(AvisosQt, SinPromocionesUnaTarjetaVerde)
{
    DialogoPromociones d(nullptr, db());
    ASSERT_EQ(d.tarjetas().size(), 1u);
    EXPECT_EQ(titulo_de(d.tarjetas()[0]), "🕊  Sin promociones (0)");
    EXPECT_EQ(texto_de(d.tarjetas()[0]), "No hay promociones activas hoy.");
    EXPECT_FALSE(roja(d.tarjetas()[0]));
}

// The 15 in the title is the percentage, not a number of pending things. A count above 0 would
// turn a card red if nothing else were said, so this checks that promotions stay green.
TEST_F(AvisosQt, PromocionDelDiaNuncaRoja)
{
    NuevaPromocionDia p;
    p.porcentaje = 15;
    db().agregar_promocion_dia(p);
    DialogoPromociones d(nullptr, db());
    ASSERT_EQ(d.tarjetas().size(), 1u);
    EXPECT_EQ(titulo_de(d.tarjetas()[0]), "📅  Descuento del día (15)");
    EXPECT_TRUE(texto_de(d.tarjetas()[0]).startsWith("Todos los días — 15% en "));
    EXPECT_FALSE(roja(d.tarjetas()[0]));
    // The heading counts promotions, hence 1 and not 15.
    EXPECT_TRUE(d.findChild<QLabel*>("etiqueta")->text() == "Vigentes hoy (1)");
    pruebas::guardar_captura(d, "aviso_promociones.png");
}

// One button by position, the word the dialog then returns, and the dialog's result code.
struct CasoTurno
{
    int posicion;
    const char* eleccion;
    int resultado;
};
class TurnoAbierto : public ::testing::TestWithParam<CasoTurno>
{
};
// Any of the four buttons closes the dialog at once. The caller can tell a cancel either by the
// Rejected result or by the empty choice.
TEST_P(TurnoAbierto, CadaBotonSuEleccion)
{
    const auto& c = GetParam();
    DialogoTurnoAbierto d(nullptr);
    d.show();
    QTest::mouseClick(d.boton(c.posicion), Qt::LeftButton);
    EXPECT_EQ(d.eleccion(), QString::fromUtf8(c.eleccion));
    EXPECT_EQ(d.result(), c.resultado);
    EXPECT_FALSE(d.isVisible());
}
// Positions and words go together: moving a button without its word would make a click do
// something other than what its caption says.
INSTANTIATE_TEST_SUITE_P(Avisos, TurnoAbierto,
                         ::testing::Values(CasoTurno{0, "corte", QDialog::Accepted},
                                           CasoTurno{1, "solo_corte", QDialog::Accepted},
                                           CasoTurno{2, "cambiar", QDialog::Accepted},
                                           CasoTurno{3, "", QDialog::Rejected}),
                         pruebas::NombrePor<&CasoTurno::eleccion>{});

TEST(TurnoAbiertoQt, EscapeYCerrarNoEligenNada)
{
    DialogoTurnoAbierto d(nullptr);
    EXPECT_EQ(d.boton(0)->text(), "Cambiar y hacer corte de caja");
    EXPECT_EQ(d.boton(3)->text(), "Cancelar");
    // In a dialog, Enter presses an autoDefault button. With it off, a stray Enter does not change
    // the shift through the first button.
    EXPECT_FALSE(d.boton(0)->autoDefault());
    pruebas::guardar_captura(d, "aviso_turno_abierto.png");
    d.show();
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(d.eleccion(), "");
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // A second dialog, because Escape has already finished the first. Closing the window must
    // leave the choice empty as well.
    DialogoTurnoAbierto e(nullptr);
    e.show();
    e.close();
    EXPECT_EQ(e.eleccion(), "");
}

} // namespace
} // namespace velmora
