/*
 * Exercises the event filter that selects a whole amount or date when its field is entered, so
 * that typing replaces it, and the factory that builds amount fields. The fixture installs the
 * filter on the application and leaves the focus in a plain text field. Each selection test then
 * moves the focus or clicks, calls esperar() and reads the result from the line edit inside the
 * spin box. The wait is needed because the selection is delayed until the event loop runs.
 */
#include "qt_ui/kit/campos_qt.h"

#include <QApplication>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "imprimir_qt.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora::campos_qt {
namespace {

// A window with a plain text field first and an amount field after it, shown and active.
class SeleccionarAlEnfocarTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        ASSERT_NE(app, nullptr);
        filtro = que_las_cantidades_se_reemplacen(app);
        ventana = std::make_unique<QWidget>();
        auto* capa = new QVBoxLayout(ventana.get());
        // The default tab chain follows creation order, so the text field must be built before the
        // amount for one Tab to reach it.
        texto = new QLineEdit(ventana.get());
        importe = campo_de_importe(ventana.get());
        importe->setValue(1050.0);
        fecha = new QDateEdit(QDate(2026, 3, 14), ventana.get());
        capa->addWidget(texto);
        capa->addWidget(importe);
        capa->addWidget(fecha);
        ventana->show();
        ventana->activateWindow();
        // Focus events need an active window; failing here keeps the test body from running
        // without one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
        texto->setFocus();
        QCoreApplication::processEvents();
    }

    // The selection belongs to the line edit a spin box holds as its child, not to the box itself.
    QLineEdit* editor_de(QAbstractSpinBox* campo) { return campo->findChild<QLineEdit*>(); }
    // Lets the zero-delay selection run.
    void esperar()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    SeleccionarAlEnfocar* filtro = nullptr;
    // Owns the three fields through Qt parenting, which is why they are raw pointers; deleting one
    // early also takes it out of its parent.
    std::unique_ptr<QWidget> ventana;
    QLineEdit* texto = nullptr;
    QDoubleSpinBox* importe = nullptr;
    QDateEdit* fecha = nullptr;
};

TEST_F(SeleccionarAlEnfocarTest, UnSoloFiltroPorProceso)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    EXPECT_EQ(que_las_cantidades_se_reemplacen(app), filtro);
}

TEST_F(SeleccionarAlEnfocarTest, ConTabuladorSeSeleccionaTodo)
{
    QTest::keyClick(texto, Qt::Key_Tab);
    ASSERT_TRUE(importe->hasFocus());
    esperar();
    EXPECT_EQ(editor_de(importe)->selectedText(), importe->cleanText()); // the prefix is kept
    QTest::keyClicks(importe, "110");
    // Leaving the field makes it reformat what was typed: 110 becomes "$ 110.00".
    QTest::keyClick(importe, Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(importe->value(), 110.0);
    EXPECT_EQ(importe->text(), "$ 110.00");
}

TEST_F(SeleccionarAlEnfocarTest, UnClicSeleccionaTodoYLoTecleadoReemplaza)
{
    auto* editor = editor_de(importe);
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(editor->width() / 2, editor->height() / 2));
    ASSERT_TRUE(importe->hasFocus());
    esperar();
    EXPECT_EQ(editor->selectedText(), importe->cleanText());
    QTest::keyClicks(importe, "110");
    EXPECT_DOUBLE_EQ(importe->value(), 110.0);
}

TEST_F(SeleccionarAlEnfocarTest, UnClicDentroDelCampoYaEnfocadoTambien)
{
    importe->setFocus();
    esperar();
    auto* editor = editor_de(importe);
    // Clears what the focus selected, so the selection seen afterwards can only come from the
    // click.
    editor->deselect();
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(editor->width() / 3, editor->height() / 2));
    esperar();
    EXPECT_EQ(editor->selectedText(), importe->cleanText());
}

TEST_F(SeleccionarAlEnfocarTest, UnRangoArrastradoSeRespeta)
{
    importe->setFocus();
    esperar();
    auto* editor = editor_de(importe);
    // What a drag leaves when the button comes up: part of the number selected.
    QTest::mousePress(editor, Qt::LeftButton, {}, QPoint(2, editor->height() / 2));
    // In "$ 1,050.00" the prefix fills positions 0 and 1, so three characters from 2 are "1,0";
    // typing 2 over them leaves 250.00.
    editor->setSelection(2, 3); // "1,0"
    QTest::mouseRelease(editor, Qt::LeftButton, {}, QPoint(editor->width() / 2, editor->height() / 2));
    esperar();
    EXPECT_EQ(editor->selectedText(), "1,0");
    QTest::keyClicks(importe, "2");
    EXPECT_EQ(importe->text(), "$ 250.00");
}

TEST_F(SeleccionarAlEnfocarTest, LasFechasSeComportanIgual)
{
    fecha->setFocus();
    esperar();
    EXPECT_EQ(editor_de(fecha)->selectedText(), fecha->text());
}

TEST_F(SeleccionarAlEnfocarTest, SoloLecturaNuncaSeSelecciona)
{
    importe->setReadOnly(true);
    importe->setFocus();
    esperar();
    EXPECT_EQ(editor_de(importe)->selectedText(), "");
}

TEST_F(SeleccionarAlEnfocarTest, CampoDestruidoAntesDeSeleccionar)
{
    importe->setFocus();
    // Deleted before the event loop runs, while the selection is still waiting for this field.
    delete importe;
    importe = nullptr;
    esperar(); // the pending selection is dropped with its field
    EXPECT_TRUE(ventana->isVisible());
}

TEST(CampoDeImporte, RangoDecimalesYPrefijo)
{
    // Built without a parent, so the pointer here has to own it.
    std::unique_ptr<QDoubleSpinBox> campo(campo_de_importe());
    EXPECT_EQ(campo->minimum(), 0.0);
    EXPECT_EQ(campo->maximum(), 1000000.0);
    EXPECT_EQ(campo->decimals(), 2);
    campo->setValue(1234.5);
    EXPECT_EQ(campo->text(), "$ 1,234.50");
}

} // namespace
} // namespace velmora::campos_qt
