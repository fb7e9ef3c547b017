// The output dialog as a person uses it: the preview's buttons, printing through fake lp/lpstat,
// the PDF save, the mail dialog against a local SMTP server and the chat link through seams.
#include "comun/comandos_falsos.h"
#include "comun/nombre_de_caso.h"
#include "qt_ui/salida/reporte_salida_qt.h"

#include "datos/database.h"
#include "datos/seguridad.h"
#include "documentos/reporte.h"
#include "plataforma/impresion.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/selector_archivos_qt.h"

#include "comun/datos_test.h"
#include "comun/smtp_prueba.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include "captura_prueba.h"
#include "imprimir_qt.h"

#include <gtest/gtest.h>

#include <optional>

#include <functional>

namespace velmora {
namespace {

using messagebox::PresentadorGrabado;

// Waits by running the event loop, so timers, repaints and results coming back from background
// work still get through; a plain sleep would block them. Returns true as soon as `listo` holds
// and false after `ms`, which is why callers wrap it in ASSERT_TRUE before reading results.
bool esperar(const std::function<bool()>& listo, int ms = 10000) { return QTest::qWaitFor(listo, ms); }

// Runs `accion` on the next modal dialog that opens (from inside an exec).
template <class D> void al_abrir(std::function<void(D&)> accion)
{
    // The zero timer fires when an event loop next runs, which here is the one inside the dialog's
    // own exec. Call this before the click that opens the dialog, because that click does not
    // return until the dialog closes.
    QTimer::singleShot(0, qApp, [accion] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d) {
            d = nullptr;
            // Falls back to visible top-level windows when the active modal widget is not a D. The
            // loop does not stop at a match, so with several the last one wins.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* c = qobject_cast<D*>(w); c && c->isVisible()) {
                    d = c;
                }
            }
        }
        // ASSERT leaves only this lambda, so `accion` is skipped and the test body carries on with
        // the failure recorded.
        ASSERT_TRUE(d) << "no se abrió el diálogo esperado";
        accion(*d);
    });
}

// A flat colour is enough where a test looks at what happens to the picture rather than at its
// content, and it skips the work of drawing a whole report.
ImagenDocumento imagen_de_prueba(int ancho = 400, int alto = 300)
{
    ImagenDocumento img(ancho, alto);
    img.qimage().fill(QColor(200, 220, 240));
    return img;
}

// One day of the chart series. A gain of 400 gives ingresos 500 and costos 100; the floor at zero
// keeps ingresos from dropping under 100 on a losing day.
Fila dia(const QDate& d, double ganancia)
{
    Fila f;
    f.poner("dia", d.toString("yyyy-MM-dd").toStdString());
    f.poner("ingresos", std::max(0.0, ganancia) + 100);
    f.poner("costos", 100.0);
    f.poner("ganancia", ganancia);
    f.poner("num_ventas", std::int64_t{3});
    return f;
}

ImagenDocumento balance(int dias, bool solo_perdidas)
{
    Fila r;
    r.poner("ingresos", 25300.0);
    r.poner("costos", 11800.0);
    r.poner("faltantes_monto", 0.0);
    r.poner("faltantes_num", std::int64_t{0});
    r.poner("ganancia", 13500.0);
    r.poner("num_ventas", std::int64_t{210});
    r.poner("valor_inventario", 8400.0);
    r.poner("caja_inicial", 500.0);
    Filas serie;
    for (int i = 0; i < dias; ++i) {
        // Both formulas are fixed by `i`, so each run draws the same chart. Losses cycle from -50
        // down to -110 over seven days. The mixed series starts at 400 + 0 - 500 = -100 on day 0,
        // then 400 + 120 * 4 = 880 on day 1, so it has bars on both sides of zero.
        const double g =
            solo_perdidas ? -50.0 - 10 * (i % 7) : 400.0 + 120 * ((i * 37) % 11) - 500 * (i % 9 == 0);
        // Days are consecutive from the first of October, so 31 fill that month and 60 run to 29
        // November, crossing a month boundary.
        serie.push_back(dia(QDate(2026, 10, 1).addDays(i), g));
    }
    Filas top;
    // Amounts fall with the position, from 40 units and 4000 down to 36 units and 2800, so the
    // list is already in ranking order.
    for (int i = 0; i < 5; ++i) {
        Fila f;
        f.poner("nombre_producto", std::string("Platillo ") + std::to_string(i + 1));
        f.poner("cantidad_total", 40.0 - i);
        f.poner("total_vendido", 4000.0 - 300 * i);
        top.push_back(f);
    }
    // The same five rows serve for two of the lists and the other two stay empty, so one picture
    // covers filled and empty sections. The preview test counts on the picture being 850 wide.
    return generar_reporte_imagen("Mi Restaurante", "Periodo de prueba", r, top, {}, top, {}, 850,
                                  std::nullopt, serie);
}

// Puts recorders in place of the file chooser and the link opener, so no test opens a real chooser
// or browser. Tests set the answers first, act on a dialog, then read what was asked for.
class SalidaQt : public pruebas::DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        // The request is copied field by field so it can be checked after the call. An empty
        // answer stands for a person cancelling the chooser, and that is the answer unless a test
        // sets a path.
        m_elegidor_anterior =
            selector_archivos_qt::fijar_respuesta([this](QWidget*, const selector_archivos_qt::Pedido& p) {
                m_pedidos_de_guardado.push_back({p.titulo, p.inicial, p.filtro});
                return m_respuesta_guardado;
            });
        m_abridor_anterior = fijar_abridor_de_enlaces([this](const QUrl& u) {
            m_enlaces.push_back(u);
            return m_abre_enlaces;
        });
    }
    void TearDown() override
    {
        // Both recorders hold `this`, so the earlier handlers must go back before the fixture is
        // destroyed; otherwise a later call would reach a dead object.
        selector_archivos_qt::fijar_respuesta(m_elegidor_anterior);
        fijar_abridor_de_enlaces(m_abridor_anterior);
        DatosTest::TearDown();
    }

    struct PedidoDeGuardado
    {
        QString titulo;
        QString inicial;
        QString filtro;
    };
    std::vector<PedidoDeGuardado> m_pedidos_de_guardado;
    QString m_respuesta_guardado;
    std::vector<QUrl> m_enlaces;
    // What the link opener reports back; false plays a machine where the link could not be opened.
    bool m_abre_enlaces = true;

  private:
    selector_archivos_qt::Respuesta m_elegidor_anterior;
    AbridorDeEnlaces m_abridor_anterior;
};

// ---- helpers ----

TEST_F(SalidaQt, NombreDelNegocioSoloCaeSiFaltaLaClave)
{
    EXPECT_EQ(nombre_negocio(db()), "Mi Restaurante");
    // A name stored as empty is respected and comes back empty; it does not bring back the name
    // seen before anything was set.
    db().set_config("nombre_farmacia", "");
    EXPECT_EQ(nombre_negocio(db()), "");
    db().set_config("nombre_farmacia", "La Tolvera");
    EXPECT_EQ(nombre_negocio(db()), "La Tolvera");
}

TEST_F(SalidaQt, SelloYNumero)
{
    // The 59 seconds show that the stamp cuts to the minute instead of rounding: 09:30:59 gives
    // 0930, not 0931.
    reloj().poner(QDateTime(QDate(2026, 12, 15), QTime(9, 30, 59)));
    EXPECT_EQ(sello_de_tiempo(), "20261215_0930");
    // Only the digits survive, so the plus sign, spaces, brackets and dash all go. A null string
    // gives an empty one rather than failing.
    EXPECT_EQ(normalizar_numero_whatsapp("+52 (55) 1234-5678"), "525512345678");
    EXPECT_EQ(normalizar_numero_whatsapp(QString()), "");
}

TEST(EnlaceDeChat, MensajeCodificadoPorBytes)
{
    // The accented letter is two bytes in UTF-8 and so becomes %C3%A1, and a space becomes %20
    // rather than a plus sign. The slash, tilde, underscore, dot and dash must stay as typed.
    const QUrl u = enlace_click_to_chat("525512345678", QString::fromUtf8("Está listo a/b ~ok_1.-"));
    EXPECT_EQ(u.toString(QUrl::FullyEncoded),
              "https://wa.me/525512345678?text=Est%C3%A1%20listo%20a/b%20~ok_1.-");
}

TEST(PixmapDe, MismosPixeles)
{
    ImagenDocumento img(3, 2);
    img.qimage().setPixel(1, 1, qRgb(10, 20, 30));
    const QPixmap p = pixmap_de(img);
    ASSERT_EQ(p.size(), QSize(3, 2));
    // The mask drops the alpha byte, because a pixmap may come back in a format that fills it
    // differently; only red, green and blue are compared.
    EXPECT_EQ(p.toImage().pixel(1, 1) & 0xFFFFFF, qRgb(10, 20, 30) & 0xFFFFFF);
    // A pixel nobody painted must be white, which fixes the starting background of a new picture.
    EXPECT_EQ(p.toImage().pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

// `caja` holds the expected page width and height as text, and also supplies the readable name of
// each case.
struct CasoPagina
{
    int ancho;
    int alto;
    const char* caja;
};
class PaginaPdf : public ::testing::TestWithParam<CasoPagina>
{
};
TEST_P(PaginaPdf, UnPuntoPorPixel)
{
    const auto& c = GetParam();
    const QByteArray pdf = bytes_pdf(ImagenDocumento(c.ancho, c.alto));
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    // Reads the page box straight from the PDF bytes. It has four numbers, two corners, so with
    // the first at the origin entries 2 and 3 are the width and the height.
    const auto m = QRegularExpression("/MediaBox \\[([^\\]]*)\\]").match(QString::fromLatin1(pdf));
    ASSERT_TRUE(m.hasMatch());
    const QStringList n = m.captured(1).simplified().split(' ');
    ASSERT_EQ(n.size(), 4);
    const QStringList esperado = QString(c.caja).split(' ');
    EXPECT_NEAR(n[2].toDouble(), esperado[0].toDouble(), 0.01);
    EXPECT_NEAR(n[3].toDouble(), esperado[1].toDouble(), 0.01);
}
// The first two sizes keep one point per pixel. The third is scaled on both sides by the same
// half, 28800 to 14400 and 1000 to 500, so a very tall report keeps its proportions.
INSTANTIATE_TEST_SUITE_P(SalidaQt, PaginaPdf,
                         ::testing::Values(CasoPagina{850, 1234, "850 1234"},
                                           CasoPagina{1150, 8000, "1150 8000"},
                                           CasoPagina{1000, 28800, "500 14400"}),
                         pruebas::NombrePor<&CasoPagina::caja>{});

// ---- the preview ----

TEST_F(SalidaQt, VistaPreviaConSusCincoBotones)
{
    DialogoReporte d(nullptr, db(), balance(31, false), "reporte_20261215_0930.pdf");
    EXPECT_EQ(d.windowTitle(), "Vista previa del reporte");
    // The window takes its width from the picture plus 60, here 910, with a height of 700.
    EXPECT_EQ(d.size(), QSize(850 + 60, 700));
    const QList<QPushButton*> botones = d.findChildren<QPushButton*>();
    QStringList textos;
    for (auto* b : botones) {
        textos << b->text();
        // With autoDefault on, Enter inside a dialog could press one of these buttons, printing or
        // exporting by accident.
        EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
        EXPECT_GE(b->minimumHeight(), 36);
        EXPECT_GE(b->minimumWidth(), 130);
    }
    // findChildren returns the buttons in child order, so this comparison checks their order as
    // well as their captions.
    EXPECT_EQ(textos,
              QStringList({"🖨 Imprimir", "Exportar PDF", "✉ Enviar por correo", "💬 WhatsApp", "Cerrar"}));
    EXPECT_EQ(d.vista()->pixmap().width(), 850);
    d.show();
    pruebas::guardar_captura(d, "salida_balance_31_dias.png");
}

TEST_F(SalidaQt, CapturasDelBalance)
{
    // Draws the two harder series, a long one and one with no gain at all. Nothing is asserted
    // about the pictures here; they are captured to be looked at.
    for (const auto& [dias, perdidas, nombre] : {std::tuple{60, false, "salida_balance_60_dias.png"},
                                                 std::tuple{31, true, "salida_balance_solo_perdidas.png"}}) {
        DialogoReporte d(nullptr, db(), balance(dias, perdidas), "reporte.pdf");
        d.show();
        pruebas::guardar_captura(d, nombre);
    }
}

TEST_F(SalidaQt, SinAccionesSoloCerrar)
{
    DialogoReporte d(nullptr, db(), imagen_de_prueba(2000, 500), "nosotros.pdf", false);
    // A picture 2000 wide would ask for 2060 by the same sum as the preview, so the width stops at
    // 1300. The final false in the constructor call leaves out the four action buttons.
    EXPECT_EQ(d.width(), 1300);
    const QList<QPushButton*> botones = d.findChildren<QPushButton*>();
    ASSERT_EQ(botones.size(), 1);
    EXPECT_EQ(botones[0]->text(), "Cerrar");
}

TEST_F(SalidaQt, MostrarReportePasaPorElMostradorFijado)
{
    QString nombre;
    int ancho = 0;
    // The lambda writes to locals by reference, so the previous handler is put back before they go
    // out of scope, and before the expectations run.
    auto anterior =
        fijar_mostrador_de_reportes([&](QWidget*, const ImagenDocumento& img, const QString& n, bool) {
            nombre = n;
            ancho = img.ancho();
        });
    mostrar_reporte(nullptr, db(), imagen_de_prueba(321, 10), "inventario_x.pdf");
    fijar_mostrador_de_reportes(anterior);
    EXPECT_EQ(nombre, "inventario_x.pdf");
    EXPECT_EQ(ancho, 321);
}

// ---- PDF ----

TEST_F(SalidaQt, ExportarPdfEnReportes)
{
    // Must exist before the click: it catches the message boxes, which would otherwise wait for a
    // person to close them.
    PresentadorGrabado cajas;
    const QString destino = QString::fromStdString(ruta("mio.pdf"));
    m_respuesta_guardado = destino;
    DialogoReporte d(nullptr, db(), imagen_de_prueba(), "reporte_20261215_0930");
    QTest::mouseClick(d.boton_pdf(), Qt::LeftButton);
    ASSERT_EQ(m_pedidos_de_guardado.size(), 1u);
    EXPECT_EQ(m_pedidos_de_guardado[0].titulo, "Guardar reporte");
    EXPECT_EQ(m_pedidos_de_guardado[0].filtro, "PDF (*.pdf)");
    // A name without extension is suggested unchanged, inside the reports folder it creates.
    EXPECT_EQ(QFileInfo(m_pedidos_de_guardado[0].inicial).fileName(), "reporte_20261215_0930");
    EXPECT_TRUE(QFileInfo(QFileInfo(m_pedidos_de_guardado[0].inicial).path()).isDir());
    // The file is written where the chooser answered, not where the dialog suggested.
    QFile f(destino);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "Guardado");
    EXPECT_EQ(cajas.cajas()[0].mensaje, "Reporte exportado en:\n" + destino);
}

TEST_F(SalidaQt, NombreSugeridoNoSaleDeLaCarpeta)
{
    m_respuesta_guardado.clear();
    // Each slash and backslash becomes an underscore while the dots stay, so the name can no
    // longer climb out of the folder. The empty answer cancels the save, leaving just the
    // suggestion to check.
    guardar_pdf(imagen_de_prueba(), nullptr, "../otra/cuenta\\x.pdf");
    ASSERT_EQ(m_pedidos_de_guardado.size(), 1u);
    const QFileInfo inicial(m_pedidos_de_guardado[0].inicial);
    EXPECT_EQ(inicial.fileName(), ".._otra_cuenta_x.pdf");
    EXPECT_EQ(inicial.dir().dirName(), "reportes");
}

TEST_F(SalidaQt, GuardadoCanceladoOFallido)
{
    PresentadorGrabado cajas;
    // Cancelling returns false in silence, while the missing folder below returns false with a
    // box. The single box counted at the end covers both calls.
    m_respuesta_guardado.clear();
    EXPECT_FALSE(guardar_pdf(imagen_de_prueba(), nullptr, "x.pdf"));
    EXPECT_TRUE(cajas.cajas().empty());
    m_respuesta_guardado = QString::fromStdString(ruta("no/existe/x.pdf"));
    EXPECT_FALSE(guardar_pdf(imagen_de_prueba(), nullptr, "x.pdf"));
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "No se pudo guardar");
    EXPECT_TRUE(cajas.cajas()[0].mensaje.startsWith("No se pudo guardar el PDF en:\n" + m_respuesta_guardado +
                                                    "\n\nVerifica que el archivo no esté abierto"));
    EXPECT_TRUE(cajas.cajas()[0].mensaje.contains("\n\nDetalle: "));
}

// ---- printing through fake lp/lpstat ----

class ImpresionQt : public SalidaQt
{
  protected:
    void SetUp() override
    {
        SalidaQt::SetUp();
        // The fake commands live in an optional so they are set up after the base fixture and
        // taken down before it. lpstat fails by default, so the system offers no printers and
        // tests see just those they register.
        m_falsos.emplace();
        m_falsos->guion("lpstat", "exit 1\n");
    }
    void TearDown() override
    {
        m_falsos.reset();
        SalidaQt::TearDown();
    }
    // `antes_de_terminar` is shell text run before the success reply. It must end in a newline
    // when not empty, or it would join the echo that follows.
    void lp(const QByteArray& antes_de_terminar)
    {
        m_falsos->lp(antes_de_terminar + "echo 'request id is x-1 (1 file(s))'\nexit 0\n");
    }
    void guion(const QString& nombre, const QByteArray& cuerpo) { m_falsos->guion(nombre, cuerpo); }
    QStringList registro() const { return m_falsos->lineas(); }
    // Looks for the record file itself instead of reading its lines, so it also works when no
    // command left a record.
    bool imprimio() const { return QFile::exists(m_falsos->registro()); }

    std::optional<pruebas::ComandosFalsos> m_falsos;
};

TEST_F(ImpresionQt, SinImpresorasYNoNadaPasa)
{
    lp("");
    PresentadorGrabado cajas;
    cajas.responder(QMessageBox::No);
    DialogoReporte d(nullptr, db(), imagen_de_prueba(), "r.pdf");
    QTest::mouseClick(d.boton_imprimir(), Qt::LeftButton);
    // Waits for both conditions, since the box can be recorded while the dialog is still winding
    // down its busy state.
    ASSERT_TRUE(esperar([&] { return !cajas.cajas().empty() && !d.ocupado(); }));
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "Sin impresoras configuradas");
    EXPECT_EQ(cajas.cajas()[0].tipo, "question");
    EXPECT_FALSE(imprimio());
    EXPECT_FALSE(d.ocupado());
}

TEST_F(ImpresionQt, SinImpresorasYSiVaALaPredeterminada)
{
    lp("");
    PresentadorGrabado cajas;
    cajas.responder(QMessageBox::Yes);
    DialogoReporte d(nullptr, db(), imagen_de_prueba(), "r.pdf");
    QTest::mouseClick(d.boton_imprimir(), Qt::LeftButton);
    // The first box is the question answered Yes and the second is the result, so the wait is for
    // two.
    ASSERT_TRUE(esperar([&] { return cajas.cajas().size() == 2; }));
    EXPECT_EQ(cajas.cajas()[1].titulo, "Impresión");
    // lp without -d sends the job to the system's default printer, so the missing option is the
    // proof.
    EXPECT_FALSE(registro().contains("-d"));
}

TEST_F(ImpresionQt, UnaSolaImpresoraSinPreguntarYLaVentanaSigueViva)
{
    // lp hangs a while: the dialog keeps painting and refuses to close meanwhile.
    lp("/bin/sleep 1\n");
    db().agregar_impresora("Caja", "EPSON_TM");
    PresentadorGrabado cajas;
    DialogoReporte d(nullptr, db(), imagen_de_prueba(), "r.pdf");
    d.show();
    QTest::mouseClick(d.boton_imprimir(), Qt::LeftButton);
    // These checks hold because the click returns while lp is still sleeping; a fake that ended at
    // once could finish first.
    EXPECT_TRUE(d.ocupado());
    EXPECT_FALSE(d.boton_imprimir()->isEnabled());
    EXPECT_FALSE(d.boton_cerrar()->isEnabled());
    int latidos = 0;
    QTimer reloj_ui;
    QObject::connect(&reloj_ui, &QTimer::timeout, &d, [&] {
        ++latidos;
        d.repaint();
    });
    reloj_ui.start(20);
    // Closing the window and pressing Escape take different routes in a dialog, closeEvent and
    // reject, so both are tried while the job runs.
    d.close();
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    ASSERT_TRUE(esperar([&] { return !cajas.cajas().empty(); }));
    // A beat every 20 ms through a one second wait gives about 50, so asking for more than 10
    // leaves slack for a slow machine yet still catches a blocked interface thread.
    EXPECT_GT(latidos, 10);
    EXPECT_FALSE(d.ocupado());
    EXPECT_TRUE(d.boton_imprimir()->isEnabled());
    EXPECT_EQ(cajas.cajas()[0].titulo, "Impresión");
    EXPECT_TRUE(registro().contains("EPSON_TM"));
}

TEST_F(ImpresionQt, FallaDeLpEnCajaDeError)
{
    guion("lp", "echo 'lp: The printer or class does not exist.' >&2\nexit 1\n");
    db().agregar_impresora("Caja", "NO_HAY");
    PresentadorGrabado cajas;
    DialogoReporte d(nullptr, db(), imagen_de_prueba(), "r.pdf");
    // Calls the sending step directly, with no chooser in the way, so the failure of lp is all
    // that can produce the box.
    d.enviar_a_imprimir(std::string("NO_HAY"));
    ASSERT_TRUE(esperar([&] { return !cajas.cajas().empty(); }));
    EXPECT_EQ(cajas.cajas()[0].titulo, "Error al imprimir");
    EXPECT_EQ(cajas.cajas()[0].tipo, "error");
}

TEST_F(ImpresionQt, TresImpresorasAbreEnLaPredeterminadaYCancelarNoImprime)
{
    lp("");
    db().agregar_impresora("Barra", "HP_BARRA");
    db().agregar_impresora("Caja", "EPSON_CAJA", true);
    db().agregar_impresora("Oficina", "HP_OFI");
    PresentadorGrabado cajas;
    DialogoReporte d(nullptr, db(), imagen_de_prueba(), "r.pdf");
    QStringList entradas;
    int fila = -1;
    // Registered before the click, which stays inside the chooser until this action rejects it.
    // That is why `entradas` and `fila` can be checked straight afterwards.
    al_abrir<DialogoElegirImpresora>([&](DialogoElegirImpresora& e) {
        for (int i = 0; i < e.lista()->count(); ++i) {
            entradas << e.lista()->item(i)->text();
        }
        fila = e.lista()->currentRow();
        e.show();
        pruebas::guardar_captura(e, "salida_elegir_impresora.png");
        e.reject();
    });
    QTest::mouseClick(d.boton_imprimir(), Qt::LeftButton);
    EXPECT_EQ(entradas, QStringList({"Barra (HP_BARRA)", "Caja (EPSON_CAJA)", "Oficina (HP_OFI)"}));
    // Row 1 is Caja, the printer registered with the default flag, so the chooser does not simply
    // open on the first row.
    EXPECT_EQ(fila, 1);
    ASSERT_TRUE(esperar([&] { return !d.ocupado(); }));
    EXPECT_FALSE(imprimio());
    EXPECT_TRUE(cajas.cajas().empty());

    al_abrir<DialogoElegirImpresora>([&](DialogoElegirImpresora& e) {
        // Picks a row other than the default, so finding HP_OFI in the record proves the selection
        // is what gets used.
        e.lista()->setCurrentRow(2);
        QTest::mouseClick(e.boton_imprimir(), Qt::LeftButton);
    });
    QTest::mouseClick(d.boton_imprimir(), Qt::LeftButton);
    ASSERT_TRUE(esperar([&] { return !cajas.cajas().empty(); }));
    EXPECT_TRUE(registro().contains("HP_OFI"));
}

// ---- e-mail ----

class CorreoQt : public SalidaQt
{
  protected:
    // Writes the account as the settings would hold it, with the password encrypted first. Leaving
    // `clave` out gives the password the local test server expects; passing another one makes the
    // login fail.
    void configurar(int puerto, const char* clave = pruebas::CLAVE_SMTP)
    {
        const nlohmann::json c{{"host", "127.0.0.1"},
                               {"puerto", puerto},
                               {"usuario", pruebas::USUARIO_SMTP},
                               {"remitente", "Mi Restaurante"},
                               {"contrasena", seguridad::cifrar_texto(clave)},
                               {"usar_tls", false}};
        db().set_config("config_correo", c.dump());
    }
};

TEST_F(CorreoQt, SinConfiguracionAvisaYNoAbre)
{
    PresentadorGrabado cajas;
    DialogoReporte d(nullptr, db(), imagen_de_prueba(), "r.pdf");
    QTest::mouseClick(d.boton_correo(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].tipo, "warning");
    EXPECT_EQ(cajas.cajas()[0].titulo, "Correo no configurado");
    EXPECT_EQ(cajas.cajas()[0].mensaje,
              "Todavía no has configurado una cuenta de correo.\nVe a Configuración > Mi "
              "Sistema > Correo… para agregarla.");
}

TEST_F(CorreoQt, CamposPrellenados)
{
    db().set_config("ultimo_correo_destinatario", "conta@example.mx");
    db().set_config("correo_farmacia", "tienda@example.mx");
    DialogoEnviarCorreo d(nullptr, db(), "%PDF", "reporte_20261215_0930.pdf");
    EXPECT_EQ(d.campo_para()->text(), "conta@example.mx");
    // The subject comes from the file name: the extension goes and underscores turn into spaces,
    // so reporte_20261215_0930.pdf reads as reporte 20261215 0930.
    EXPECT_EQ(d.campo_asunto()->text(), "Velmora — reporte 20261215 0930");
    EXPECT_EQ(d.campo_mensaje()->toPlainText(), "Te comparto el reporte adjunto en PDF.");
    ASSERT_TRUE(d.boton_tienda());
    EXPECT_EQ(d.boton_tienda()->text(), "📩 Usar el correo de la tienda (tienda@example.mx)");
    // The store's address replaces the last recipient only when its button is pressed; until then
    // the last one used stays in the field.
    QTest::mouseClick(d.boton_tienda(), Qt::LeftButton);
    EXPECT_EQ(d.campo_para()->text(), "tienda@example.mx");
    d.show();
    pruebas::guardar_captura(d, "salida_correo.png");
}

struct CasoDestinatario
{
    const char* para;
};
class DestinatarioQt : public CorreoQt, public ::testing::WithParamInterface<CasoDestinatario>
{
};
TEST_P(DestinatarioQt, SeRechazaAntesDeLeerLaConfiguracion)
{
    // The settings are broken on purpose. If they were read before the recipient was checked, the
    // box would complain about them instead.
    db().set_config("config_correo", "esto no es json");
    PresentadorGrabado cajas;
    DialogoEnviarCorreo d(nullptr, db(), "%PDF", "r.pdf");
    d.campo_para()->setText(QString::fromUtf8(GetParam().para));
    QTest::mouseClick(d.boton_enviar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].mensaje, "Ingresa un correo de destinatario válido.");
    EXPECT_FALSE(d.enviando());
}
// No at sign, blanks alone, two addresses split by a comma or a semicolon, and a name with the
// address in brackets: the field takes exactly one bare address.
INSTANTIATE_TEST_SUITE_P(SalidaQt, DestinatarioQt,
                         ::testing::Values(CasoDestinatario{"contabilidad"}, CasoDestinatario{"   "},
                                           CasoDestinatario{"a@b.mx, c@d.mx"},
                                           CasoDestinatario{"Ana <a@b.mx>"},
                                           CasoDestinatario{"a@b.mx;c@d.mx"}),
                         pruebas::NombrePor<&CasoDestinatario::para>{});

TEST_F(CorreoQt, ConfiguracionDanadaNoEnvia)
{
    // This is valid JSON but a list, so it gets past parsing and must be refused for its shape.
    db().set_config("config_correo", "[1, 2]");
    PresentadorGrabado cajas;
    DialogoEnviarCorreo d(nullptr, db(), "%PDF", "r.pdf");
    d.campo_para()->setText("a@b.mx");
    QTest::mouseClick(d.boton_enviar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].mensaje, "La configuración de correo es inválida. Vuelve a configurarla en "
                                        "Configuración > Mi Sistema > Correo…");
}

TEST_F(CorreoQt, DobleEnterEnviaUnSoloCorreoYRecuerdaAlDestinatario)
{
    pruebas::ServidorSmtp srv(nullptr);
    ASSERT_GT(srv.puerto(), 0);
    configurar(srv.puerto());
    PresentadorGrabado cajas;
    DialogoEnviarCorreo d(nullptr, db(), QByteArray("%PDF-1.4 hola"), "reporte_1.pdf");
    d.show();
    // The outer spaces must be gone from the address remembered below, and the blank subject on
    // the next line must be replaced by the default one in the message received.
    d.campo_para()->setText("  conta@example.mx ");
    d.campo_asunto()->setText("   ");
    d.boton_enviar()->setFocus();
    // The first press starts the sending and disables the button, so the second finds nothing to
    // press. The count of one at the server confirms it.
    QTest::keyClick(d.boton_enviar(), Qt::Key_Space);
    QTest::keyClick(d.boton_enviar(), Qt::Key_Space);
    EXPECT_TRUE(d.enviando());
    EXPECT_EQ(d.boton_enviar()->text(), "Enviando...");
    EXPECT_FALSE(d.boton_enviar()->isEnabled());
    pruebas::guardar_captura(d, "salida_correo_enviando.png");
    d.close();
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    ASSERT_TRUE(esperar([&] { return !cajas.cajas().empty(); }, 20000));
    EXPECT_EQ(cajas.cajas()[0].titulo, "Enviado");
    EXPECT_EQ(cajas.cajas()[0].mensaje, "Correo enviado correctamente.");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(db().config_texto("ultimo_correo_destinatario"), "conta@example.mx");
    // The server's count is polled rather than read once, because the server works apart from the
    // dialog and may count the message slightly later.
    QTRY_COMPARE_WITH_TIMEOUT(srv.recibidos(), 1, 5000);
    const QJsonObject m = srv.mensaje();
    EXPECT_EQ(m["subject"].toString(), "Reporte de el restaurante");
    EXPECT_EQ(m["adjuntos"].toArray()[0].toObject()["nombre"].toString(), "reporte_1.pdf");
}

TEST_F(CorreoQt, EnvioFallidoNoTocaElUltimoDestinatario)
{
    pruebas::ServidorSmtp srv(nullptr);
    ASSERT_GT(srv.puerto(), 0);
    // The password is wrong, so the server turns the login down. The dialog must stay open and
    // usable for another try, keep the old recipient and leave the password out of the error text.
    configurar(srv.puerto(), "equivocada");
    db().set_config("ultimo_correo_destinatario", "antes@example.mx");
    PresentadorGrabado cajas;
    DialogoEnviarCorreo d(nullptr, db(), "%PDF", "r.pdf");
    d.show();
    d.campo_para()->setText("nuevo@example.mx");
    QTest::mouseClick(d.boton_enviar(), Qt::LeftButton);
    ASSERT_TRUE(esperar([&] { return !cajas.cajas().empty(); }, 20000));
    EXPECT_EQ(cajas.cajas()[0].titulo, "Error al enviar");
    EXPECT_TRUE(cajas.cajas()[0].mensaje.startsWith("No se pudo enviar el correo: "));
    EXPECT_FALSE(cajas.cajas()[0].mensaje.contains("equivocada"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.boton_enviar()->text(), "Enviar");
    EXPECT_TRUE(d.boton_enviar()->isEnabled());
    EXPECT_EQ(db().config_texto("ultimo_correo_destinatario"), "antes@example.mx");
    // The stored password stays protected.
    EXPECT_EQ(db().config_texto("config_correo").find("equivocada"), std::string::npos);
}

// ---- chat link ----

TEST_F(SalidaQt, ChatPrellenadoYNumeroCorto)
{
    db().set_config("ultimo_whatsapp_numero", "+52 55 1234 5678");
    PresentadorGrabado cajas;
    DialogoEnviarWhatsapp d(nullptr, db(), imagen_de_prueba(), "reporte_x.pdf");
    EXPECT_EQ(d.campo_numero()->text(), "+52 55 1234 5678");
    EXPECT_EQ(d.campo_mensaje()->toPlainText(),
              "Te comparto el reporte \"reporte_x.pdf\" — adjunto el PDF a continuación.");
    d.show();
    pruebas::guardar_captura(d, "salida_whatsapp.png");
    // Only 5 digits remain here, fewer than the 10 required. The number is checked before the PDF
    // is offered for saving, so no save request may be recorded.
    d.campo_numero()->setText("55-123");
    QTest::mouseClick(d.boton_enviar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].mensaje, "Ingresa un número válido, con código de país (mínimo 10 dígitos).");
    EXPECT_TRUE(m_pedidos_de_guardado.empty());
}

TEST_F(SalidaQt, ChatCanceladoNoGuardaNiAbre)
{
    PresentadorGrabado cajas;
    DialogoEnviarWhatsapp d(nullptr, db(), imagen_de_prueba(), "r.pdf");
    d.campo_numero()->setText("+52 (55) 1234-5678");
    // Saving comes first, and cancelling it ends everything: no link is opened, the number is not
    // remembered and no box appears.
    m_respuesta_guardado.clear();
    QTest::mouseClick(d.boton_enviar(), Qt::LeftButton);
    EXPECT_EQ(m_pedidos_de_guardado.size(), 1u);
    EXPECT_TRUE(m_enlaces.empty());
    EXPECT_EQ(db().config_texto("ultimo_whatsapp_numero"), "");
    EXPECT_TRUE(cajas.cajas().empty());
}

TEST_F(SalidaQt, ChatGuardaAbreYRecuerdaComoSeEscribio)
{
    PresentadorGrabado cajas;
    const QString destino = QString::fromStdString(ruta("chat.pdf"));
    m_respuesta_guardado = destino;
    DialogoEnviarWhatsapp d(nullptr, db(), imagen_de_prueba(), "r.pdf");
    d.campo_numero()->setText("  +52 (55) 1234-5678 ");
    d.campo_mensaje()->setPlainText("  Aquí está a/b  ");
    QTest::mouseClick(d.boton_enviar(), Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(destino));
    // The number is stored as typed, with just the outer spaces removed, so it comes back readable
    // next time. The link below uses its digits alone, and its message is trimmed too.
    EXPECT_EQ(db().config_texto("ultimo_whatsapp_numero"), "+52 (55) 1234-5678");
    ASSERT_EQ(m_enlaces.size(), 1u);
    EXPECT_EQ(m_enlaces[0].toString(QUrl::FullyEncoded),
              "https://wa.me/525512345678?text=Aqu%C3%AD%20est%C3%A1%20a/b");
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "Listo");
    EXPECT_EQ(cajas.cajas()[0].mensaje,
              "El PDF se guardó en:\n" + destino +
                  "\n\nSe abrió WhatsApp con el mensaje listo — solo falta que adjuntes ese "
                  "archivo en el chat y le des enviar.");
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(SalidaQt, ChatSinNavegadorLoDiceConLaRuta)
{
    PresentadorGrabado cajas;
    // Saving succeeds and opening the link fails, so the error must name the saved file for the
    // person to find it. The dialog stays open instead of being accepted.
    m_abre_enlaces = false;
    const QString destino = QString::fromStdString(ruta("chat.pdf"));
    m_respuesta_guardado = destino;
    DialogoEnviarWhatsapp d(nullptr, db(), imagen_de_prueba(), "r.pdf");
    d.show();
    d.campo_numero()->setText("5512345678");
    QTest::mouseClick(d.boton_enviar(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].tipo, "error");
    EXPECT_TRUE(cajas.cajas()[0].mensaje.contains(destino));
    EXPECT_TRUE(d.isVisible());
}

} // namespace
} // namespace velmora
