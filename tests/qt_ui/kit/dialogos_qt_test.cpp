/*
 * Checks the message boxes: their buttons, default, colours, style sheet and the answer each call
 * returns. Most tests create a PresentadorGrabado, which records every box and gives prepared
 * answers instead of waiting for a person, and then read cajas(). Tests that need the real widgets
 * install a presenter of their own with poner_presentador, which hands back the previous one. The
 * presenter is shared state, so whoever replaces it must put the old one back before the test
 * ends.
 */
#include "comun/nombre_de_caso.h"
#include "qt_ui/kit/dialogos_qt.h"

#include "qt_ui/kit/estilos_qt.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "imprimir_qt.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>

namespace velmora::messagebox {
namespace {

// Looks for the opening of the button's own rule in the recorded sheet. The closing semicolon
// makes the whole colour match and not just its beginning, and a button that was not recorded
// counts as not painted.
bool pintado_de(const CajaVista& caja, const QString& boton, const char* color)
{
    const auto it = caja.estilos.find(boton);
    return it != caja.estilos.end() &&
           it->second.contains(QStringLiteral("QPushButton { background: ") + color + ";");
}

// A question and the verdict expected for it; destruye decides which answer is green and which
// red.
struct CasoPregunta
{
    const char* titulo;
    const char* mensaje;
    bool destruye;
};

void PrintTo(const CasoPregunta& c, std::ostream* os)
{
    *os << c.titulo << " | " << c.mensaje << (c.destruye ? " -> destruye" : " -> no destruye");
}

class ColoresDeLaPregunta : public ::testing::TestWithParam<CasoPregunta>
{
};

TEST_P(ColoresDeLaPregunta, VerdeEsLaQueNoPierdeNada)
{
    const auto& [titulo, mensaje, destruye] = GetParam();
    PresentadorGrabado grabado;
    // Yes has to be prepared, since an unprepared question is answered with its default, here
    // "No".
    grabado.responder(QMessageBox::Yes);
    EXPECT_TRUE(askyesno(QString::fromUtf8(titulo), QString::fromUtf8(mensaje)));
    ASSERT_EQ(grabado.cajas().size(), 1u);
    const auto& caja = grabado.cajas()[0];
    EXPECT_EQ(caja.tipo, "question");
    EXPECT_EQ(caja.botones, (QStringList{"Sí", "No"}));
    EXPECT_EQ(caja.por_omision, "No");
    // The colours follow the consequence, not the word: when Yes destroys something it takes
    // PELIGRO and No takes EXITO, and otherwise they swap.
    EXPECT_TRUE(pintado_de(caja, "Sí", destruye ? estilos_qt::PELIGRO : estilos_qt::EXITO)) << titulo;
    EXPECT_TRUE(pintado_de(caja, "No", destruye ? estilos_qt::EXITO : estilos_qt::PELIGRO)) << titulo;
    // Asks the classifier directly as well, so a failure shows whether the verdict or the painting
    // is wrong.
    EXPECT_EQ(de_las_que_no_se_vuelve(QString::fromUtf8(titulo), QString::fromUtf8(mensaje)), destruye);
}

// "Cancelar orden" destroys and "Cancelar reservación" does not, so the verb alone cannot decide.
// Other rows put the telling word only in the message, as in "Esto es IRREVERSIBLE.", which also
// shows that case is ignored.
INSTANTIATE_TEST_SUITE_P(Messagebox, ColoresDeLaPregunta,
                         ::testing::Values(CasoPregunta{"Eliminar permanentemente", "¿Seguro?", true},
                                           CasoPregunta{"¿Vaciar el carrito?", "", true},
                                           CasoPregunta{"Cancelar orden", "La mesa queda libre.", true},
                                           CasoPregunta{"Cancelar reservación", "¿Seguro?", false},
                                           CasoPregunta{"Quitar mesa", "¿Seguro?", false},
                                           CasoPregunta{"Dar de baja", "El cliente ya no aparecerá.", false},
                                           // The title alone is enough, whatever the message says.
                                           CasoPregunta{"BORRAR", "Nada grave.", true},
                                           // Accents are stripped before the test.
                                           CasoPregunta{"Cambiar de turno", "Lo capturado se perderá.", true},
                                           CasoPregunta{"Aviso", "Esto es IRREVERSIBLE.", true},
                                           CasoPregunta{"Confirmar", "Se borrarán los datos.", true}),
                         pruebas::NombrePorImpresion{});

TEST(Messagebox, PreguntaRutinariaDejaQueEnterDigaQueSi)
{
    PresentadorGrabado grabado;
    // The last argument makes "Sí" the default, and with no answer prepared the recorder presses
    // the default, so the call returns true.
    EXPECT_TRUE(askyesno("Abrir turno", "¿Abrir turno de caja con $500.00?", nullptr, true));
    const auto& caja = grabado.cajas().at(0);
    EXPECT_EQ(caja.por_omision, "Sí");
    EXPECT_TRUE(pintado_de(caja, "Sí", estilos_qt::EXITO));
    EXPECT_TRUE(pintado_de(caja, "No", estilos_qt::PELIGRO));
}

TEST(Messagebox, SinElegirRespondeQueNo)
{
    PresentadorGrabado grabado;
    EXPECT_FALSE(askyesno("Salir", "¿Salir?")); // Enter presses the default "No"
    grabado.responder(QMessageBox::NoButton);   // the box closed without a choice
    // Even with "Sí" as the default, a box closed without a choice must count as no; only an
    // explicit Yes returns true.
    EXPECT_FALSE(askyesno("Salir", "¿Salir?", nullptr, true));
}

TEST(Messagebox, ErrorSoloAceptarSinPintar)
{
    PresentadorGrabado grabado;
    // The message speaks of deleting for ever, wording that could pass for destructive, yet a box
    // that asks nothing keeps its button unpainted.
    showerror("Eliminar", "No se pudo eliminar para siempre.");
    const auto& caja = grabado.cajas().at(0);
    EXPECT_EQ(caja.tipo, "error");
    EXPECT_EQ(caja.titulo, "Eliminar");
    EXPECT_EQ(caja.mensaje, "No se pudo eliminar para siempre.");
    EXPECT_EQ(caja.botones, QStringList{"Aceptar"});
    EXPECT_EQ(caja.por_omision, "Aceptar");
    // at() throws on a missing key, so the button must be recorded even though its sheet is empty.
    EXPECT_EQ(caja.estilos.at("Aceptar"), "");
}

TEST(Messagebox, InfoYAvisoConSuTipo)
{
    PresentadorGrabado grabado;
    showinfo("Listo", "Guardado.");
    showwarning("Cuidado", "Revise.");
    ASSERT_EQ(grabado.cajas().size(), 2u);
    EXPECT_EQ(grabado.cajas()[0].tipo, "info");
    EXPECT_EQ(grabado.cajas()[1].tipo, "warning");
    EXPECT_EQ(grabado.cajas()[1].botones, QStringList{"Aceptar"});
}

TEST(Messagebox, ReintentarOCancelar)
{
    PresentadorGrabado grabado;
    // Nothing is prepared yet, so the default "Cancelar" answers and the result is false.
    EXPECT_FALSE(askretrycancel("Impresora", "No responde."));
    grabado.responder(QMessageBox::Retry);
    EXPECT_TRUE(askretrycancel("Impresora", "No responde."));
    const auto& caja = grabado.cajas().at(0);
    EXPECT_EQ(caja.tipo, "warning");
    EXPECT_EQ(caja.botones, (QStringList{"Reintentar", "Cancelar"}));
    EXPECT_EQ(caja.por_omision, "Cancelar");
}

TEST(Messagebox, LaHojaEsLaDelPadreOLaClara)
{
    // Three situations: a parent with the dark sheet, a parent with no sheet and no parent at all.
    // The last two must fall back to the light sheet.
    PresentadorGrabado grabado;
    QWidget oscuro;
    oscuro.setStyleSheet(estilos_qt::hoja(true));
    QWidget sin_hoja;
    showinfo("A", "a", &oscuro);
    showinfo("B", "b", &sin_hoja);
    showinfo("C", "c");
    EXPECT_EQ(grabado.cajas()[0].hoja, estilos_qt::hoja(true));
    EXPECT_EQ(grabado.cajas()[0].padre, &oscuro);
    EXPECT_EQ(grabado.cajas()[1].hoja, estilos_qt::hoja());
    EXPECT_EQ(grabado.cajas()[2].hoja, estilos_qt::hoja());
}

// A box under a styled parent takes the parent's sheet without a copy of its own: what it
// shows must still be that sheet's colours, and its answers keep their own.
TEST(Messagebox, LaCajaSeVeConLaHojaQueHereda)
{
    QColor texto_oscuro;
    QColor texto_claro;
    QColor fondo_si;
    // One presenter serves both boxes below and tells them apart by their parent: the question has
    // the dark one, the notice has none.
    auto previo = poner_presentador({[&](QMessageBox& caja) {
                                         auto* etiqueta =
                                             caja.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                                         // The box is not shown here, and style sheet colours
                                         // reach the palette only when a widget is polished, so it
                                         // is done by hand.
                                         etiqueta->ensurePolished();
                                         (caja.parentWidget() ? texto_oscuro : texto_claro) =
                                             etiqueta->palette().color(QPalette::WindowText);
                                         // button() returns null when the box lacks that answer,
                                         // as happens with the notice.
                                         if (auto* si = caja.button(QMessageBox::Yes)) {
                                             si->ensurePolished();
                                             fondo_si = si->palette().color(QPalette::Button);
                                         }
                                         return QMessageBox::No;
                                     },
                                     {},
                                     {}});
    QWidget oscuro;
    oscuro.setStyleSheet(estilos_qt::hoja(true));
    askyesno("Salir", "¿Salir?", &oscuro);
    showinfo("Listo", "Guardado.");
    // The presenter holds references to this test's local colours, so it must be replaced before
    // they go out of scope.
    poner_presentador(std::move(previo));
    EXPECT_EQ(texto_oscuro, QColor(estilos_qt::O_TEXTO));
    EXPECT_EQ(texto_claro, QColor(estilos_qt::TEXTO));
    EXPECT_EQ(fondo_si, QColor(estilos_qt::EXITO));
}

// What a polished answer shows must be its own colour and bold face, under a styled parent
// (light or dark) and under none, for a plain and a destructive question.
struct CasoRespuestasVistas
{
    int hoja; // 0: no parent, 1: light parent, 2: dark parent
    bool destruye;
};

void PrintTo(const CasoRespuestasVistas& c, std::ostream* os)
{
    *os << "hoja " << c.hoja << (c.destruye ? ", destruye" : ", no destruye");
}

class RespuestasVistas : public ::testing::TestWithParam<CasoRespuestasVistas>
{
};

TEST_P(RespuestasVistas, CadaRespuestaSeVeConSuColor)
{
    // What is kept of each answer, copied out inside the presenter so the checks do not touch the
    // buttons after the call.
    struct Vista
    {
        QColor fondo;
        QColor texto;
        bool negritas = false;
        QString hoja;
    };
    std::map<QString, Vista> vistas;
    auto previo = poner_presentador({[&](QMessageBox& caja) {
                                         for (auto boton : {QMessageBox::Yes, QMessageBox::No}) {
                                             auto* b = caja.button(boton);
                                             b->ensurePolished();
                                             // Keyed by the visible text, so the later lookups of
                                             // "Sí" and "No" also check the labels.
                                             vistas[b->text()] = {b->palette().color(QPalette::Button),
                                                                  b->palette().color(QPalette::ButtonText),
                                                                  b->font().bold(), b->styleSheet()};
                                         }
                                         return QMessageBox::No;
                                     },
                                     {},
                                     {}});
    QWidget padre;
    // With 0 the parent exists but is not passed on; 1 gives it the light sheet and 2 the dark
    // one.
    if (GetParam().hoja > 0) {
        padre.setStyleSheet(estilos_qt::hoja(GetParam().hoja == 2));
    }
    const bool destruye = GetParam().destruye;
    // The titles choose the verdict. For {2, true} the question is "Eliminar permanentemente"
    // under the dark parent, so Yes must show PELIGRO and No EXITO.
    askyesno(destruye ? "Eliminar permanentemente" : "Confirmar orden", "¿Seguro?",
             GetParam().hoja > 0 ? &padre : nullptr);
    // Put back before the ASSERT below, which may leave the test early while the presenter still
    // refers to vistas.
    poner_presentador(std::move(previo));
    ASSERT_EQ(vistas.size(), 2u);
    const Vista& si = vistas.at("Sí");
    const Vista& no = vistas.at("No");
    EXPECT_EQ(si.fondo, QColor(destruye ? estilos_qt::PELIGRO : estilos_qt::EXITO));
    EXPECT_EQ(no.fondo, QColor(destruye ? estilos_qt::EXITO : estilos_qt::PELIGRO));
    EXPECT_EQ(si.texto, QColor(Qt::white));
    EXPECT_EQ(no.texto, QColor(Qt::white));
    EXPECT_TRUE(si.negritas);
    EXPECT_TRUE(no.negritas);
    // The sheet must be exactly the button's own, so the colour is not one inherited from the
    // parent.
    EXPECT_EQ(si.hoja, estilos_qt::estilo_boton(destruye ? estilos_qt::PELIGRO : estilos_qt::EXITO));
    EXPECT_EQ(no.hoja, estilos_qt::estilo_boton(destruye ? estilos_qt::EXITO : estilos_qt::PELIGRO));
}

INSTANTIATE_TEST_SUITE_P(Messagebox, RespuestasVistas,
                         ::testing::Values(CasoRespuestasVistas{0, false}, CasoRespuestasVistas{0, true},
                                           CasoRespuestasVistas{1, false}, CasoRespuestasVistas{1, true},
                                           CasoRespuestasVistas{2, false}, CasoRespuestasVistas{2, true}),
                         pruebas::NombrePorImpresion{});

TEST(Messagebox, ElegirColor)
{
    PresentadorGrabado grabado;
    grabado.responder_color(QColor("#00897B"));
    // The chosen "#00897B" comes back in lower case, the form QColor::name() gives.
    EXPECT_EQ(elegir_color(nullptr, "#1565c0", "Color de la Caja"), std::optional<QString>("#00897b"));
    ASSERT_EQ(grabado.colores_pedidos().size(), 1u);
    EXPECT_EQ(grabado.colores_pedidos()[0].titulo, "Color de la Caja");
    EXPECT_EQ(grabado.colores_pedidos()[0].actual, "#1565c0");
    grabado.responder_color(QColor()); // an invalid choice counts as a cancel
    EXPECT_EQ(elegir_color(nullptr, "#1565c0", "Color"), std::nullopt);
    EXPECT_EQ(elegir_color(nullptr, "#1565c0", "Color"), std::nullopt); // cancelled
}

TEST(Messagebox, ElPresentadorAnteriorVuelve)
{
    int mostradas = 0;
    auto previo = poner_presentador({[&](QMessageBox&) {
                                         ++mostradas;
                                         return QMessageBox::Yes;
                                     },
                                     {}});
    {
        // While the recorder lives it answers with the default "No" and the counting presenter is
        // not called. Its destructor brings that presenter back, so the next question returns true
        // and the count ends at 1, not 2.
        PresentadorGrabado grabado;
        EXPECT_FALSE(askyesno("a", "b"));
    }
    EXPECT_TRUE(askyesno("a", "b"));
    EXPECT_EQ(mostradas, 1);
    // The lambda refers to the local counter and must not stay installed after this test.
    poner_presentador(std::move(previo));
}

} // namespace
} // namespace velmora::messagebox
