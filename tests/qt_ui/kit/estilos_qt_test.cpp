/*
 * Checks how stored settings become theme values and how those values end up in the Qt style
 * sheets. Data goes from config rows through cargar_apariencia or cargar_color_guardado into
 * process-wide values such as PRIMARIO and ZEBRA, and hoja() then builds the sheet text from
 * whatever they hold at that moment. Because the whole process shares that state, the Estilos
 * fixture resets it around its tests, and a test has to load or apply a look before it reads the
 * values or calls hoja(). Table-driven suites cover colour checking, channel arithmetic and the
 * yes/no preferences.
 */
#include "comun/nombre_de_caso.h"
#include "qt_ui/kit/estilos_qt.h"

#include "comun/datos_test.h"
#include "qt_ui/kit/apariencia_qt.h"

#include <QWidget>

#include "imprimir_qt.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace velmora::estilos_qt {
namespace {

// Every test starts and ends on the factory look, since the theme values are process-wide.
class Estilos : public pruebas::DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        // A null QString means no colour was chosen, which brings back #1565c0 and its dark
        // partner #0d47a1.
        aplicar_color(QString());
        aplicar_apariencia();
    }
    void TearDown() override
    {
        // Reset here as well, because the plain TEST cases in this process skip the fixture and
        // would otherwise inherit the last look applied.
        aplicar_color(QString());
        aplicar_apariencia();
        DatosTest::TearDown();
    }
};

TEST_F(Estilos, SinNadaGuardadoQuedaLoDeFabrica)
{
    // Move the values away from the factory look first. SetUp has just restored it, so a
    // cargar_apariencia that did nothing would otherwise pass.
    aplicar_color("#00897b");
    aplicar_apariencia("#2c3e50", "white", "#fff8e1", "Georgia");
    cargar_apariencia(db());
    EXPECT_EQ(PRIMARIO, "#1565c0");
    EXPECT_EQ(PRIMARIO_OSCURO, "#0d47a1");
    EXPECT_EQ(ENCABEZADO_TABLA, "#e3e7ef");
    EXPECT_EQ(TEXTO_ENCABEZADO_TABLA, "#222222");
    EXPECT_EQ(ZEBRA, "#f2f4f8");
    EXPECT_EQ(FAMILIA, "Segoe UI");
}

TEST_F(Estilos, CargarAparienciaLeeLasElecciones)
{
    // The spaces around the colour are deliberate: they must be trimmed before the value is
    // checked and used.
    db().set_config("color_sistema", " #00897b ");
    db().set_config("color_encabezado_tabla", "azul");
    db().set_config("estilo_zebra_tabla", "plano");
    db().set_config("fuente_sistema", "georgia");
    cargar_apariencia(db());
    EXPECT_EQ(PRIMARIO, "#00897b");
    // Matches each channel times 0.75 with the fraction dropped: 0x89 is 137, 137 * 0.75 = 102.75,
    // kept as 102 or 0x66, and 0x7b is 123, giving 92.25 and so 0x5c.
    EXPECT_EQ(PRIMARIO_OSCURO, "#00665c");
    EXPECT_EQ(ENCABEZADO_TABLA, "#00897b"); // "azul" follows the system colour
    EXPECT_EQ(TEXTO_ENCABEZADO_TABLA, "white");
    // The flat style uses the table's own light background, #ffffff, so alternate rows no longer
    // stand out.
    EXPECT_EQ(ZEBRA, "#ffffff");
    EXPECT_EQ(FAMILIA, "Georgia");
}

// Each setting falls back by itself: a value that is not a known choice selects the factory entry
// and does not stop the load.
TEST_F(Estilos, EleccionDesconocidaDaLoDeFabrica)
{
    db().set_config("color_encabezado_tabla", "fosforescente");
    db().set_config("estilo_zebra_tabla", "");
    db().set_config("fuente_sistema", "comic");
    cargar_apariencia(db());
    EXPECT_EQ(ENCABEZADO_TABLA, "#e3e7ef");
    EXPECT_EQ(ZEBRA, "#f2f4f8");
    EXPECT_EQ(FAMILIA, "Segoe UI");
}

TEST_F(Estilos, LecturaFallidaDaLoDeFabrica)
{
    db().set_config("color_sistema", "#00897b");
    db().set_config("fuente_sistema", "georgia");
    // With the database closed, the choices stored above can no longer be read. The values applied
    // next differ from both those and the factory ones, so the checks show that a failed read
    // resets the look instead of leaving the current one in place.
    db().close();
    aplicar_color("#6a1b9a");
    aplicar_apariencia("#2c3e50", "white", "#fff8e1", "Georgia");
    cargar_apariencia(db());
    EXPECT_EQ(PRIMARIO, "#1565c0");
    EXPECT_EQ(PRIMARIO_OSCURO, "#0d47a1");
    EXPECT_EQ(FAMILIA, "Segoe UI");
    EXPECT_EQ(color_de_la_caja(db()), "#ffb74d");
    EXPECT_FALSE(tema_oscuro_guardado(db()));
    // An exception leaving this call would fail the test, so reaching the end is the check: saving
    // a preference must not throw on a closed database.
    guardar_tema_oscuro(db(), true); // silent
}

struct CasoColorSistema
{
    const char* guardado;
    const char* primario;
    const char* oscuro;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the same namespace
// as the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const CasoColorSistema& c, std::ostream* os)
{
    *os << "'" << c.guardado << "' -> " << c.primario << " " << c.oscuro;
}

// WithParamInterface only adds the parameter. TestWithParam would bring in a second
// ::testing::Test base next to the one Estilos already has.
class ColorSistema : public Estilos, public ::testing::WithParamInterface<CasoColorSistema>
{
};

TEST_P(ColorSistema, SoloColoresSimplesLleganALaHoja)
{
    const auto& [guardado, primario, oscuro] = GetParam();
    db().set_config("color_sistema", guardado);
    // This call has to come first: besides returning the colour it updates the shared values that
    // the next two checks read, PRIMARIO_OSCURO directly and the primary colour through hoja().
    EXPECT_EQ(cargar_color_guardado(db()), primario);
    EXPECT_EQ(PRIMARIO_OSCURO, oscuro);
    EXPECT_TRUE(hoja().contains(QStringLiteral("QLabel#encabezado { background: ") + primario + ";"));
}

// Being accepted and being darkened are separate steps. A plain name such as teal or a short #abc
// is used as the primary colour, but has no six digits to compute with, so the dark shade stays
// #0d47a1. Text with other characters, a bad hex digit or rgb() is refused, and both colours are
// the factory ones.
INSTANTIATE_TEST_SUITE_P(Estilos, ColorSistema,
                         ::testing::Values(CasoColorSistema{"", "#1565c0", "#0d47a1"},
                                           // The factory colour stored explicitly is darkened, not looked up.
                                           CasoColorSistema{"#1565c0", "#1565c0", "#0f4b90"},
                                           CasoColorSistema{" #00897b ", "#00897b", "#00665c"},
                                           CasoColorSistema{"teal", "teal", "#0d47a1"},
                                           CasoColorSistema{"#abc", "#abc", "#0d47a1"},
                                           CasoColorSistema{"red; } QWidget { background: red", "#1565c0",
                                                            "#0d47a1"},
                                           CasoColorSistema{"#12345z", "#1565c0", "#0d47a1"},
                                           CasoColorSistema{"rgb(1,2,3)", "#1565c0", "#0d47a1"}),
                         pruebas::NombrePorImpresion{});

TEST_F(Estilos, ColorDeLaCajaSoloSiEsSimple)
{
    EXPECT_EQ(color_de_la_caja(db()), "#ffb74d");
    db().set_config("color_ventas_fondo", "#43a047");
    EXPECT_EQ(color_de_la_caja(db()), "#43a047");
    // This text starts with a valid colour, but pasted into a sheet it would close the rule and
    // open another. The whole value is refused, not cut at the semicolon.
    db().set_config("color_ventas_fondo", "#fff; } QPushButton { color: red");
    EXPECT_EQ(color_de_la_caja(db()), "#ffb74d");
}

struct CasoTruncado
{
    const char* color;
    bool aclarar;
    // Its meaning depends on aclarar: darkening multiplies each channel by it, while lightening
    // moves each channel that fraction of the way to 255.
    double factor;
    const char* esperado;
};

void PrintTo(const CasoTruncado& c, std::ostream* os)
{
    *os << (c.aclarar ? "aclarar '" : "oscurecer '") << c.color << "' " << c.factor << " -> " << c.esperado;
}

// These are pure calculations with no settings or shared values, so the database fixture is not
// needed.
class AritmeticaTruncada : public ::testing::TestWithParam<CasoTruncado>
{
};

TEST_P(AritmeticaTruncada, TruncaYToleraTextoMalo)
{
    const auto& [color, aclarar, factor, esperado] = GetParam();
    EXPECT_EQ(aclarar ? _aclarar(color, factor) : _oscurecer(color, factor), esperado) << color;
}

// Lightening #00897b by 0.55 gives 0 + 140.25, 137 + 64.9 and 123 + 72.6, cut to 140, 201 and 195,
// or #8cc9c3. Input is trimmed and comes out in lower case. Text that is not # plus six hex digits
// gives a fixed answer: #ffffff when lightening, #0d47a1 when darkening.
INSTANTIATE_TEST_SUITE_P(Estilos, AritmeticaTruncada,
                         ::testing::Values(CasoTruncado{"#1565c0", false, 0.75, "#0f4b90"},
                                           CasoTruncado{"#00897b", true, 0.55, "#8cc9c3"},
                                           CasoTruncado{"#8d6e63", true, 0.55, "#cbbdb8"},
                                           // Truncation: 2.5 stays 2 and 128.5 stays 128.
                                           CasoTruncado{"#050505", false, 0.5, "#020202"},
                                           CasoTruncado{"#020202", true, 0.5, "#808080"},
                                           CasoTruncado{" #FFFFFF ", false, 1.0, "#ffffff"},
                                           CasoTruncado{"#fff", true, 0.55, "#ffffff"},
                                           CasoTruncado{"1565c0", false, 0.75, "#0d47a1"},
                                           CasoTruncado{"#12345g", false, 0.75, "#0d47a1"}),
                         pruebas::NombrePorImpresion{});

TEST(EstilosSeccion, OscuroAclaraClaroDejaIgual)
{
    EXPECT_EQ(color_de_seccion("#00897b", true), "#8cc9c3");
    EXPECT_EQ(color_de_seccion("#8d6e63", true), "#cbbdb8");
    // A name has no channels to lighten, so the dark theme gets white, the same fallback as
    // _aclarar.
    EXPECT_EQ(color_de_seccion("verde", true), "#ffffff");
    EXPECT_EQ(color_de_seccion("#00897b"), "#00897b");
    EXPECT_EQ(color_del_rail(), "#eeeeee");
    EXPECT_EQ(color_del_rail(true), "#2b2d30");
}

struct CasoPreferencia
{
    const char* guardado;
    bool si;
};

void PrintTo(const CasoPreferencia& c, std::ostream* os)
{
    *os << "'" << c.guardado << "' -> " << (c.si ? "si" : "no");
}

class Preferencias : public Estilos, public ::testing::WithParamInterface<CasoPreferencia>
{
};

// The stored text is compared exactly with "1". Unlike the colours it is not trimmed, so " 1"
// counts as no.
TEST_P(Preferencias, SoloUnoEsSi)
{
    db().set_config(CLAVE_TEMA, GetParam().guardado);
    EXPECT_EQ(tema_oscuro_guardado(db()), GetParam().si) << GetParam().guardado;
}

INSTANTIATE_TEST_SUITE_P(Estilos, Preferencias,
                         ::testing::Values(CasoPreferencia{"1", true}, CasoPreferencia{"true", false},
                                           CasoPreferencia{"0", false}, CasoPreferencia{" 1", false},
                                           CasoPreferencia{"", false}),
                         pruebas::NombrePorImpresion{});

TEST_F(Estilos, PreferenciasSeGuardanComoUnoYCero)
{
    EXPECT_FALSE(menu_plegado_guardado(db()));
    guardar_menu_plegado(db(), true);
    // Reads the row with plain SQL, which pins the stored format itself. A round trip through the
    // two helpers would still pass if both changed together.
    EXPECT_EQ(valor("SELECT valor FROM config WHERE clave = 'menu_plegado'"), "1");
    EXPECT_TRUE(menu_plegado_guardado(db()));
    guardar_tema_oscuro(db(), false);
    EXPECT_EQ(valor("SELECT valor FROM config WHERE clave = 'tema_oscuro'"), "0");
}

TEST_F(Estilos, HojaClaraUsaLosValoresDelMomento)
{
    aplicar_color("#00897b");
    aplicar_apariencia("#2c3e50", "white", "#fff8e1", "Georgia");
    // Keep this sheet as a copy: the end of the test compares it with one built after the colour
    // changes.
    const QString h = hoja();
    EXPECT_TRUE(h.contains(
        "QWidget { background: #f5f6fa; color: #1a1a1a; font-family: 'Georgia'; font-size: 12pt;"));
    EXPECT_TRUE(h.contains("QHeaderView::section { background: #2c3e50; color: white;"));
    EXPECT_TRUE(h.contains("alternate-background-color: #fff8e1"));
    EXPECT_TRUE(h.contains("selection-background-color: #00897b"));
    EXPECT_TRUE(h.contains("QLabel#cuenta { background: #e3f2fd; color: #00665c;"));
    // This rule follows the general padding of 6px 8px for inputs and overrides just the right
    // side, so spin boxes keep 8px on the left and get 22px on the right.
    EXPECT_TRUE(h.contains("QSpinBox, QDoubleSpinBox { padding-right: 22px; }"));
    // QSpinBox:focus is the last name in a longer selector list, so this matches the tail of the
    // shared focus rule.
    EXPECT_TRUE(h.contains("QSpinBox:focus { border: 1px solid #00897b; }"));
    // Built fresh: a later change reaches the next sheet only.
    aplicar_color(QString());
    EXPECT_TRUE(hoja().contains("selection-background-color: #1565c0"));
    EXPECT_TRUE(h.contains("selection-background-color: #00897b"));
}

TEST_F(Estilos, HojaOscuraIgnoraEncabezadoYZebraElegidos)
{
    aplicar_color("#00897b");
    aplicar_apariencia("#2c3e50", "white", "#fff8e1", "Georgia");
    // The dark sheet takes its header and stripe colours from its own fixed palette but still uses
    // the chosen font and primary colour. The absence checks scan the whole text, so a chosen
    // header or stripe colour leaking into another rule would be caught too.
    const QString h = hoja(true);
    EXPECT_TRUE(h.contains("QHeaderView::section { background: #2f3236; color: #e3e3e3;"));
    EXPECT_TRUE(h.contains("alternate-background-color: #26282c"));
    EXPECT_FALSE(h.contains("#fff8e1"));
    EXPECT_FALSE(h.contains("#2c3e50"));
    EXPECT_TRUE(h.contains("font-family: 'Georgia'"));
    EXPECT_TRUE(h.contains("QLabel#encabezado { background: #00897b;"));
    EXPECT_TRUE(h.contains("QLabel#cuenta { background: #1c3a5e; color: #bbdefb;"));
    // The light greys and reds of help and warning lines fall under 4.5:1 on the dark ground.
    EXPECT_TRUE(h.contains("QLabel#ayuda { color: #9aa0a6;"));
    EXPECT_TRUE(h.contains("QLabel#aviso { color: #ef9a9a;"));
    EXPECT_TRUE(h.contains("border: 2px solid #6b7079"));
}

TEST_F(Estilos, HojaDeTomaLaDelPadreOLaClara)
{
    EXPECT_EQ(hoja_de(nullptr), hoja());
    QWidget sin_hoja;
    EXPECT_EQ(hoja_de(&sin_hoja), hoja());
    // Makes sure the two themes differ; if they were equal, the comparisons here could not tell
    // which sheet was returned.
    EXPECT_NE(hoja_de(&sin_hoja), hoja(true));
    QWidget oscuro;
    oscuro.setStyleSheet(hoja(true));
    EXPECT_EQ(hoja_de(&oscuro), hoja(true));
    QWidget hijo(&oscuro); // a parent's sheet is its own, not inherited text
    EXPECT_EQ(hoja_de(&hijo), hoja());
}

TEST(EstilosBoton, HoverYBorde)
{
    const QString sin_hover = estilo_boton(EXITO);
    EXPECT_TRUE(sin_hover.contains("QPushButton { background: #2e7d32; color: white; border: none;"));
    // With no hover colour given, the hover rule repeats the base colour, so the button looks the
    // same under the pointer.
    EXPECT_TRUE(sin_hover.contains("QPushButton:hover { background: #2e7d32; }"));
    EXPECT_TRUE(sin_hover.contains("QPushButton:disabled { background: #eeeeee; color: #888888; }"));
    const QString con_borde = estilo_boton(FONDO_ALT, "#333333", QString("#e0e0e0"), QString(BORDE_BOTON));
    EXPECT_TRUE(con_borde.contains("border: 1px solid #b9bfc7;"));
    EXPECT_TRUE(con_borde.contains("QPushButton:hover { background: #e0e0e0; }"));
    EXPECT_TRUE(
        con_borde.contains("border-radius: 8px; padding: 8px 16px; font-size: 11pt; font-weight: bold;"));
}

} // namespace
} // namespace velmora::estilos_qt

namespace velmora::estilos_qt {
namespace {

// Every rule of the sheet with its values, in the order they must come (a later rule wins).
void reglas_en_orden(const QString& h, const std::vector<QString>& reglas)
{
    // Position from which the next rule is searched; it only moves forward.
    qsizetype desde = 0;
    for (const auto& regla : reglas) {
        const qsizetype en = h.indexOf(regla, desde);
        // ASSERT leaves this helper only, not the test that called it. The callers have nothing
        // after the call, but code added there would still run after a failure.
        ASSERT_GE(en, 0) << regla.toStdString() << " missing or out of order";
        // Continue after the whole match, so one piece of the sheet cannot satisfy two entries.
        // Text between matches is ignored, which means an extra rule in the sheet goes unnoticed.
        desde = en + regla.size();
    }
}

// Depends on the factory look left by SetUp. Order matters among selectors of equal weight: a box
// that is both checked and disabled matches both indicator rules, and the disabled one greys it
// out because it comes later.
TEST_F(Estilos, HojaClaraReglaPorRegla)
{
    reglas_en_orden(
        hoja(),
        {"QWidget { background: #f5f6fa; color: #1a1a1a; font-family: 'Segoe UI'; font-size: 12pt; }",
         "QLabel#encabezado { background: #1565c0; color: white; font-size: 14pt; font-weight: bold; "
         "padding: 18px "
         "24px; }",
         "QLabel#etiqueta { color: #555555; font-size: 13pt; font-weight: bold; background: transparent; }",
         "QLabel#ayuda { color: #888888; font-size: 11pt; background: transparent; }",
         "QLabel#aviso { color: #c62828; font-size: 11pt; background: transparent; }",
         "QLabel#cuenta { background: #e3f2fd; color: #0d47a1; font-size: 14pt; font-weight: bold; padding: "
         "12px "
         "14px; border-radius: 6px; }",
         "QTableView { background: #ffffff; alternate-background-color: #f2f4f8; border: 1px solid #d0d3d9; "
         "border-radius: 6px; font-size: 11pt; selection-background-color: #1565c0; selection-color: white; "
         "gridline-color: transparent; }",
         "QHeaderView::section { background: #e3e7ef; color: #222222; border: none; padding: 8px; font-size: "
         "11pt; "
         "font-weight: bold; }",
         "QTextEdit, QLineEdit, QComboBox, QDateEdit, QDoubleSpinBox, QSpinBox { background: #ffffff; color: "
         "#1a1a1a; border: 1px solid #d0d3d9; border-radius: 6px; padding: 6px 8px; font-size: 13pt; }",
         "QTextEdit:focus, QLineEdit:focus, QComboBox:focus, QDateEdit:focus, QDoubleSpinBox:focus, "
         "QSpinBox:focus "
         "{ border: 1px solid #1565c0; }",
         "QSpinBox, QDoubleSpinBox { padding-right: 22px; }",
         "QComboBox QAbstractItemView { background: #ffffff; alternate-background-color: #f2f4f8; color: "
         "#1a1a1a; "
         "selection-background-color: #1565c0; selection-color: white; }",
         "QSplitter::handle { background: #d0d3d9; width: 4px; }",
         "QRadioButton, QCheckBox { background: transparent; font-size: 12pt; spacing: 8px; }",
         "QCheckBox::indicator, QRadioButton::indicator { width: 18px; height: 18px; border: 2px solid "
         "#8a9099; "
         "background: #ffffff; }",
         "QCheckBox::indicator { border-radius: 4px; }",
         "QRadioButton::indicator { border-radius: 11px; }",
         "QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: #1565c0; }",
         "QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: #1565c0; border: 2px "
         "solid "
         "#1565c0; }",
         "QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { border-color: #d0d3d9; "
         "background: "
         "#f5f6fa; }",
         "QToolTip { background: #ffffff; color: #1a1a1a; border: 1px solid #d0d3d9; padding: 4px; }"});
}

TEST_F(Estilos, HojaOscuraReglaPorRegla)
{
    // Most entries are just the start or end of a rule, enough to show the dark colours; the sizes
    // and paddings are pinned by the light test.
    reglas_en_orden(
        hoja(true),
        {"QWidget { background: #1e1f22; color: #e3e3e3;", "QLabel#etiqueta { color: #9aa0a6;",
         "QTableView { background: #2b2d30; alternate-background-color: #26282c; border: 1px solid #3a3d41;",
         "QHeaderView::section { background: #2f3236; color: #e3e3e3;",
         "QSpinBox { background: #2b2d30; color: #e3e3e3; border: 1px solid #3a3d41;",
         "QComboBox QAbstractItemView { background: #2b2d30; alternate-background-color: #26282c; color: "
         "#e3e3e3;",
         "QSplitter::handle { background: #3a3d41;", "border: 2px solid #6b7079; background: #2b2d30; }",
         "QRadioButton::indicator:disabled { border-color: #3a3d41; background: #1e1f22; }",
         "QToolTip { background: #2b2d30; color: #e3e3e3; border: 1px solid #3a3d41; padding: 4px; }"});
}

TEST(EstilosBoton, TresReglasEnOrden)
{
    // The disabled rule comes last so that it wins over hover when a disabled button is under the
    // pointer.
    reglas_en_orden(
        estilo_boton(PELIGRO, "#333333", QString("#b71c1c")),
        {"QPushButton { background: #c62828; color: #333333; border: none; border-radius: 8px; padding: "
         "8px 16px; font-size: 11pt; font-weight: bold; }",
         "QPushButton:hover { background: #b71c1c; }",
         "QPushButton:disabled { background: #eeeeee; color: #888888; }"});
}

} // namespace
} // namespace velmora::estilos_qt
