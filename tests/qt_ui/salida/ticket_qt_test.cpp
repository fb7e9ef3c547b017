// The receipt's dialogs as a user works them: the nearest offered values, fixed lines,
// detection through a fake lpstat and printing through a fake lp.
#include "comun/nombre_de_caso.h"
#include "qt_ui/salida/ticket_qt.h"

#include "datos/database.h"
#include "qt_ui/kit/dialogos_qt.h"

#include "captura_prueba.h"
#include "comun/comandos_falsos.h"
#include "comun/datos_test.h"
#include "imprimir_qt.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora::pruebas {
namespace {

// One row of the table below: a stored letter size and paper width, each followed by the offered
// value the dialog should land on.
struct CasoCercano
{
    double tamano;
    int tamano_mostrado;
    int papel;
    int papel_mostrado;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// CasoCercano.
void PrintTo(const CasoCercano& c, std::ostream* os) { *os << c.tamano << " / " << c.papel; }

class ValorCercano : public ::testing::TestWithParam<CasoCercano>
{
};

// The two functions return positions, not values, so each result is looked up in its table before
// comparing. A reordered table still passes as long as the nearest value is found.
TEST_P(ValorCercano, ElOfrecidoMasCercano)
{
    const auto& c = GetParam();
    EXPECT_EQ(TAMANOS_LETRA[static_cast<std::size_t>(posicion_tamano_cercano(c.tamano))], c.tamano_mostrado);
    EXPECT_EQ(ANCHOS_PAPEL_TICKET[static_cast<std::size_t>(posicion_papel_cercano(c.papel))].ancho_px,
              c.papel_mostrado);
}

// Ties go to the lower value: 21 is one away from both 20 and 22 and gives 20, and 480 is 96 away
// from both 384 and 576 and gives 384. 714 is a near miss of a tie, 138 from 576 and 136 from 850,
// so it gives 850. A size of 4 or a width of 100, below the offered range, lands on 20 and 384.
INSTANTIATE_TEST_SUITE_P(Ticket, ValorCercano,
                         ::testing::Values(CasoCercano{21, 20, 500, 576}, CasoCercano{23, 22, 480, 384},
                                           CasoCercano{34, 30, 850, 850}, CasoCercano{4, 20, 100, 384},
                                           CasoCercano{26, 26, 714, 850}),
                         pruebas::NombrePorImpresion{});

class DialogosTicket : public DatosTest
{
};

// Loads a configuration whose values the dialog does not offer, then saves it. What reaches the
// database must be what the combos showed, not what was loaded.
TEST_F(DialogosTicket, GuardarLoQueSeMuestra)
{
    ConfigTicket c;
    c.fuente_familia = "Comic Sans";
    c.fuente_tamano = 21;
    c.ancho_papel_px = 480;
    c.escala_contenido = 80;
    // This field comes as a label and a value instead of one text. The dialog shows the two joined
    // in a single row and writes them back under "texto".
    c.campos_extra = nlohmann::ordered_json::array({{{"etiqueta", "Tel"}, {"valor", "5512345678"}}});
    // A key the dialog has no control for. It has to come through the save untouched; the check at
    // the end falls back to 0, so a lost key cannot pass for 7.
    c.otros["futuro"] = 7;
    db().set_ticket_config(c);

    DialogoConfigTicket d(nullptr, db());
    EXPECT_EQ(d.combo_fuente()->currentText(), "Courier New");
    EXPECT_EQ(d.combo_tamano()->currentText(), "20");
    EXPECT_EQ(d.combo_papel()->currentData().toInt(), 384);
    EXPECT_EQ(d.combo_escala()->currentText(), "75%");
    ASSERT_EQ(d.modelo_campos()->rowCount(), 1);
    const QString unida = d.modelo_campos()->data(d.modelo_campos()->index(0, 0)).toString();
    EXPECT_TRUE(unida.contains("Tel") && unida.contains("5512345678")) << unida.toStdString();
    EXPECT_FALSE(d.previa()->pixmap().isNull());

    // A blank text adds nothing; Enter in the field adds.
    QTest::keyClicks(d.campo_texto(), "   ");
    // Three blanks and Enter must leave the row count at 1, so the text is judged by more than
    // being non-empty.
    QTest::keyClick(d.campo_texto(), Qt::Key_Return);
    EXPECT_EQ(d.modelo_campos()->rowCount(), 1);
    // The rejected blanks are cleared here, otherwise the next text would be typed after them.
    d.campo_texto()->clear();
    // Position 0 is the one saved as "arriba", as the stored field shows further down.
    d.combo_posicion()->setCurrentIndex(0);
    QTest::keyClicks(d.campo_texto(), "RFC ABC123456T1A");
    QTest::keyClick(d.campo_texto(), Qt::Key_Return);
    EXPECT_EQ(d.modelo_campos()->rowCount(), 2);
    EXPECT_TRUE(d.campo_texto()->text().isEmpty());
    pruebas::guardar_captura(d, "config_ticket.png");

    QTest::mouseClick(d.boton_guardar(), Qt::LeftButton);
    EXPECT_TRUE(d.guardado());
    // Read back from the database rather than from the dialog, so the check covers the write
    // itself.
    const ConfigTicket g = db().get_ticket_config();
    EXPECT_EQ(g.fuente_familia, "Courier New");
    EXPECT_EQ(g.fuente_tamano, 20);
    EXPECT_EQ(g.ancho_papel_px, 384);
    EXPECT_EQ(g.escala_contenido, 75);
    ASSERT_EQ(g.campos_extra.size(), 2u);
    EXPECT_TRUE(g.campos_extra[0].contains("texto"));
    EXPECT_FALSE(g.campos_extra[0].contains("etiqueta"));
    // The new field goes after the converted one. Since ordered_json keeps insertion order,
    // "texto" before "posicion" is part of the comparison.
    EXPECT_EQ(g.campos_extra[1],
              (nlohmann::ordered_json{{"texto", "RFC ABC123456T1A"}, {"posicion", "arriba"}}));
    EXPECT_EQ(g.otros.value("futuro", 0), 7);
}

// The row selected in a sorted table is not the position in the stored list. "A primero" is stored
// second but sorts to row 0; removing by the bare row number would take "b segundo" instead.
TEST_F(DialogosTicket, QuitarSigueElOrdenDeLaTablaOrdenada)
{
    ConfigTicket c;
    c.campos_extra = nlohmann::ordered_json::array(
        {{{"texto", "b segundo"}, {"posicion", "final"}}, {{"texto", "A primero"}, {"posicion", "final"}}});
    db().set_ticket_config(c);
    DialogoConfigTicket d(nullptr, db());
    d.tabla_campos()->sortByColumn(0, Qt::AscendingOrder);
    d.tabla_campos()->selectRow(0); // "A primero" shown first
    d._quitar();
    ASSERT_EQ(d.config_actual().campos_extra.size(), 1u);
    EXPECT_EQ(d.config_actual().campos_extra[0]["texto"], "b segundo");
}

// Runs detection twice against the same fake lpstat: the first run adds three printers, the second
// finds them all known and adds none.
TEST_F(DialogosTicket, DetectarAgregaLasNuevasYSoloLaPrimeraEsPredeterminada)
{
    ComandosFalsos falsos;
    // The fake prints one line per printer, and the order of these lines decides which one becomes
    // the default.
    falsos.guion("lpstat", "echo 'printer Caja is idle.'\necho 'printer Cocina is idle.'\n"
                           "echo 'printer Barra is idle.'\n");
    messagebox::PresentadorGrabado grabado;
    DialogoImpresoras d(nullptr, db());
    QTest::mouseClick(d.boton_detectar(), Qt::LeftButton);
    // Detection goes on after the click returns, so the button has to be off already at this
    // point. The single box counted below confirms that the second click started no other run.
    EXPECT_FALSE(d.boton_detectar()->isEnabled());
    QTest::mouseClick(d.boton_detectar(), Qt::LeftButton); // a second click starts nothing
    // Keeps the event loop turning until detection ends, for up to 10 seconds; the result box and
    // the re-enabled button are checked after that.
    QTRY_VERIFY_WITH_TIMEOUT(!d.detectando(), 10000);
    EXPECT_TRUE(d.boton_detectar()->isEnabled());
    ASSERT_EQ(grabado.cajas().size(), 1u);
    EXPECT_EQ(grabado.cajas()[0].titulo, "Detección terminada");
    EXPECT_EQ(grabado.cajas()[0].mensaje, "Se agregaron 3 impresora(s) nueva(s).");
    const Filas filas = db().listar_impresoras();
    ASSERT_EQ(filas.size(), 3u);
    // Caja is the first name lpstat gave. The other two are stored as well, without taking the
    // default from it.
    EXPECT_EQ(db().obtener_impresora_predeterminada()->texto("nombre_sistema"), "Caja");
    pruebas::guardar_captura(d, "impresoras.png");

    // Same script again. The message changes and the table stays at three rows, so a printer
    // already stored is not duplicated.
    QTest::mouseClick(d.boton_detectar(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!d.detectando(), 10000);
    EXPECT_EQ(grabado.cajas().back().mensaje, "No había ninguna impresora nueva que agregar.");
    EXPECT_EQ(db().listar_impresoras().size(), 3u);
}

// With no command to run, the user gets one box that names lpstat, and the printer table stays
// empty.
TEST_F(DialogosTicket, DeteccionFallidaDiceSuMotivo)
{
    ComandosFalsos falsos; // no lpstat at all
    messagebox::PresentadorGrabado grabado;
    DialogoImpresoras d(nullptr, db());
    d._detectar();
    QTRY_VERIFY_WITH_TIMEOUT(!d.detectando(), 10000);
    ASSERT_EQ(grabado.cajas().size(), 1u);
    EXPECT_EQ(grabado.cajas()[0].titulo, "No se pueden detectar");
    EXPECT_TRUE(grabado.cajas()[0].mensaje.contains("lpstat"));
    EXPECT_TRUE(db().listar_impresoras().empty());
}

// Two calls to the same method: without a selection it only warns, and with one it asks before
// deleting.
TEST_F(DialogosTicket, SinSeleccionAvisaYEliminarPregunta)
{
    db().agregar_impresora("Caja", "caja_lp", true);
    messagebox::PresentadorGrabado grabado;
    DialogoImpresoras d(nullptr, db());
    d._eliminar();
    EXPECT_EQ(grabado.cajas().back().mensaje, "Selecciona una impresora primero.");
    d.tabla()->selectRow(0);
    // The answer has to be set before _eliminar() runs, because the question is raised and
    // answered inside that call.
    grabado.responder(QMessageBox::Yes);
    d._eliminar();
    EXPECT_EQ(grabado.cajas().back().mensaje, "¿Eliminar la impresora 'Caja'?");
    // "No" is the default button, so accepting the box without choosing keeps the printer.
    EXPECT_EQ(grabado.cajas().back().por_omision, "No");
    EXPECT_TRUE(db().listar_impresoras().empty());
}

class ImprimirTicket : public DatosTest
{
  protected:
    // Registers a one-line sale and reads it back, giving the tests the rows as the database
    // returns them: the sale first, its lines second. The sale is dereferenced unchecked because
    // its id has just come from registrar_venta.
    std::pair<Fila, Filas> venta()
    {
        RenglonCarrito r;
        r.nombre = "Café";
        r.precio_unitario = 35.0;
        const auto id = db().registrar_venta({r}, "Efectivo", std::nullopt, 50.0, std::string("ana"));
        auto [v, d] = db().obtener_venta(id);
        return {*v, d};
    }
};

// A failed print has to show what lp wrote to its error output, followed by where to look, and
// leave the dialog ready for another try.
TEST_F(ImprimirTicket, EnLaPredeterminadaYElFalloNoCierraNada)
{
    ComandosFalsos falsos;
    falsos.lp("echo 'lp: la impresora no responde' >&2\nexit 1\n");
    // Zeta is stored first and is not the default, so picking simply the first printer would fail
    // the "-d" check below.
    db().agregar_impresora("Zeta", "zeta_lp", false);
    db().agregar_impresora("Caja", "caja_lp", true);
    messagebox::PresentadorGrabado grabado;
    auto [v, d] = venta();
    DialogoTicket t(nullptr, db(), v, d);
    // The id is padded with zeros to six digits: sale 1 is titled "Ticket #000001".
    EXPECT_EQ(t.windowTitle(), QString("Ticket #%1").arg(v.entero("id"), 6, 10, QLatin1Char('0')));
    ASSERT_TRUE(t.tiene_imagen());
    pruebas::guardar_captura(t, "ticket.png");
    QTest::mouseClick(t.boton_imprimir(), Qt::LeftButton);
    EXPECT_FALSE(t.boton_imprimir()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!t.imprimiendo(), 10000);
    ASSERT_EQ(grabado.cajas().size(), 1u);
    EXPECT_EQ(grabado.cajas()[0].titulo, "No se pudo imprimir");
    EXPECT_EQ(grabado.cajas()[0].mensaje,
              "lp: la impresora no responde\n\nRevisa la impresora en Configuración → "
              "Implementación → Impresoras.");
    // lp is given the system name caja_lp, not the name "Caja" that the user sees.
    EXPECT_EQ(falsos.lineas().mid(0, 2), (QStringList{"-d", "caja_lp"}));
    EXPECT_TRUE(t.boton_imprimir()->isEnabled());
}

// A printer is stored but none is marked as default. The ticket must not go to it on its own
// account: lp gets no destination and the system chooses.
TEST_F(ImprimirTicket, SinPredeterminadaVaALaDelSistema)
{
    ComandosFalsos falsos;
    falsos.lp("exit 0\n");
    db().agregar_impresora("Caja", "caja_lp", false);
    messagebox::PresentadorGrabado grabado;
    auto [v, d] = venta();
    DialogoTicket t(nullptr, db(), v, d);
    t._imprimir();
    QTRY_VERIFY_WITH_TIMEOUT(!t.imprimiendo(), 10000);
    ASSERT_EQ(grabado.cajas().size(), 1u);
    EXPECT_EQ(grabado.cajas()[0].titulo, "Enviado");
    EXPECT_EQ(grabado.cajas()[0].mensaje, "El ticket se mandó a la impresora.");
    EXPECT_EQ(falsos.lineas().size(), 1); // only the file: no -d
}

} // namespace
} // namespace velmora::pruebas

namespace velmora::pruebas {
namespace {

TEST(PreviaDelTicket, AnchoUtilYAjusteAlAncho)
{
    QScrollArea caja;
    caja.setFixedSize(ANCHO_PREVIA, ALTO_PREVIA);
    const int util = ancho_util(&caja);
    // Room for the vertical scroll bar is set aside from the start, together with both frame edges
    // and 2 spare pixels, so an image of this width needs no sideways scrolling.
    EXPECT_EQ(util, ANCHO_PREVIA - caja.verticalScrollBar()->sizeHint().width() - 2 * caja.frameWidth() - 2);
    // A box 40 wide would leave less than 50 after those subtractions, so the result stops at its
    // floor of 50.
    caja.setFixedSize(40, 40);
    EXPECT_EQ(ancho_util(&caja), 50);

    // Papers both narrow and wide end at the same useful width. Each pixmap is twice as tall as
    // wide and must stay so, give or take one pixel of rounding.
    for (int papel : {384, 576, 850}) {
        QPixmap p(papel, papel * 2);
        p.fill(Qt::white);
        const QPixmap a = ajustar_al_ancho(p, util);
        EXPECT_EQ(a.width(), util);
        EXPECT_NEAR(a.height(), util * 2, 1);
    }
    // A null pixmap has no proportions to keep and comes back null.
    EXPECT_TRUE(ajustar_al_ancho(QPixmap(), 300).isNull());

    // One coloured pixel off the centre of an uneven 10 by 4 image shows whether the conversion
    // swaps the sides, moves pixels or alters colours.
    ImagenDocumento img(10, 4);
    img.qimage().setPixelColor(1, 1, QColor(200, 10, 10));
    const QImage vuelta = pixmap_de(img).toImage();
    EXPECT_EQ(vuelta.size(), QSize(10, 4));
    EXPECT_EQ(vuelta.pixelColor(1, 1), QColor(200, 10, 10));
}

} // namespace
} // namespace velmora::pruebas
