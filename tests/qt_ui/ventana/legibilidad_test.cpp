// Every page of the real main window, light and dark: each label's text stands out from what is
// behind it (WCAG contrast of at least 4.5 : 1) and every character a widget shows has a glyph
// in its family or that family's fallbacks. With VELMORA_CAPTURAS set, each page is kept as a
// picture to look at.
#include "documentos/ticket.h"
#include "qt_ui/caja/caja_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/piso/areas_qt.h"
#include "qt_ui/ventana/app_qt.h"
#include "qt_ui/ventana/configuracion_qt.h"
#include "qt_ui/ventana/ver_qt.h"

#include "comun/datos_test.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QRawFont>
#include <QTabBar>
#include <QTableView>

#include "imprimir_qt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace velmora {
namespace {

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. Green weighs most
// because the eye is most sensitive to it. Alpha is ignored, so callers must pass opaque colours.
double luminancia(const QColor& c)
{
    // Undoes the sRGB gamma: channels at or below 0.03928 are on the curve's straight part and are
    // only divided, the rest go through the power.
    const auto canal = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * canal(c.redF()) + 0.7152 * canal(c.greenF()) + 0.0722 * canal(c.blueF());
}

// The order of the arguments does not matter, since the lighter colour always goes on top. The
// 0.05 keeps black from dividing by zero: white on black gives 1.05 / 0.05 = 21, and two equal
// colours give 1.
double contraste(const QColor& a, const QColor& b)
{
    const double la = luminancia(a), lb = luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour really behind a widget: its own background when the sheet or palette paints one,
// else its parent's.
QColor fondo_de(const QWidget* w)
{
    // Climbs from the widget itself towards its window and stops at the first opaque colour. A
    // translucent background is passed over, not blended with what is under it.
    for (; w; w = w->parentWidget()) {
        const QColor c = w->palette().color(w->backgroundRole());
        if (c.alpha() == 255) {
            return c;
        }
    }
    // Reached when no ancestor has an opaque background, or when w is null.
    return Qt::white;
}

// On the light theme the help lines and the light hints keep the greys and amber their screens
// were drawn with, though they fall under 4.5:1; the dark theme has no such exception.
bool color_fijado_en_claro(const QWidget* w, bool oscuro)
{
    // Built once, on the first call. The names are compared with the widget's dynamic property
    // "tinta", not with the colour it ends up painting.
    static const QStringList fijadas{QString::fromLatin1(estilos_qt::GRIS_CLARO.nombre),
                                     QString::fromLatin1(estilos_qt::GRIS_MEDIO.nombre),
                                     QString::fromLatin1(estilos_qt::GRIS_PISTA.nombre),
                                     QString::fromLatin1(estilos_qt::AMBAR.nombre)};
    // The theme is tested first, so on dark neither the object name nor the property can excuse a
    // widget.
    return !oscuro &&
           (w->objectName() == QLatin1String("ayuda") || fijadas.contains(w->property("tinta").toString()));
}

// Names a widget in a failure message by its chain of parents, outermost first, such as "QWidget >
// QFrame#caja > QLabel#ayuda". Each parent is put in front of what is already there, and "#"
// appears only when there is an object name.
std::string ruta_de(const QWidget* w)
{
    std::string r;
    for (; w; w = w->parentWidget()) {
        r = std::string(w->metaObject()->className()) + (w->objectName().isEmpty() ? "" : "#") +
            w->objectName().toStdString() + (r.empty() ? "" : " > ") + r;
    }
    return r;
}

// Checks the descendants of raiz, not raiz itself. It uses EXPECT, so one run reports every
// failing widget of the page and not just the first.
void revisar_contraste(QWidget* raiz, bool oscuro)
{
    for (QWidget* w : raiz->findChildren<QWidget*>()) {
        QString texto;
        // Rich text is left out because its markup can set colours that the palette knows nothing
        // about. The second test catches labels left on automatic format whose text looks like
        // markup.
        if (auto* l = qobject_cast<QLabel*>(w);
            l && l->textFormat() != Qt::RichText && !Qt::mightBeRichText(l->text())) {
            texto = l->text();
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            // Both classes derive from QAbstractButton, so the static cast is valid. Push buttons
            // do not enter this branch, and their contrast is not measured.
            texto = static_cast<QAbstractButton*>(w)->text();
        }
        // isVisibleTo asks whether the widget would show once raiz does, so what sits on a hidden
        // tab is skipped. Disabled widgets are skipped too, as WCAG asks no contrast of inactive
        // controls.
        if (texto.trimmed().isEmpty() || !w->isVisibleTo(raiz) || !w->isEnabled() ||
            color_fijado_en_claro(w, oscuro)) {
            continue;
        }
        // The style sheet's colours reach the palette when the widget is polished. Without this, a
        // widget not yet polished could be judged by the default colours.
        w->ensurePolished();
        const QColor tinta = w->palette().color(w->foregroundRole());
        const QColor fondo = fondo_de(w);
        // The limit is tight: grey #767676 on white gives about 4.54 and passes, while #777777
        // gives about 4.48 and fails.
        EXPECT_GE(contraste(tinta, fondo), 4.5)
            << ruta_de(w) << " \"" << texto.toStdString() << "\": " << tinta.name().toStdString() << " sobre "
            << fondo.name().toStdString();
    }
}

// Every text a widget shows: captions, placeholders, tooltips, titles, items and headers.
QStringList textos_de(QWidget* raiz)
{
    // findChildren returns descendants only, so the root's own title and tooltip are added here.
    QStringList t{raiz->windowTitle(), raiz->toolTip()};
    // Hidden widgets are included, unlike in the contrast check, because a missing glyph matters
    // whenever the text comes to be shown. Each widget goes through the first branch that fits its
    // class, so check boxes and radio buttons are read as buttons.
    for (QWidget* w : raiz->findChildren<QWidget*>()) {
        t << w->toolTip() << w->windowTitle();
        if (auto* l = qobject_cast<QLabel*>(w)) {
            t << l->text();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            t << b->text();
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // Only the placeholder is read, not what the field holds.
            t << e->placeholderText();
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < c->count(); ++i) {
                t << c->itemText(i);
            }
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            t << g->title();
        } else if (auto* tb = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tb->count(); ++i) {
                t << tb->tabText(i);
            }
        } else if (auto* v = qobject_cast<QTableView*>(w); v && v->model()) {
            // Only the column headers are collected; the cells hold data, not interface text.
            for (int col = 0; col < v->model()->columnCount(); ++col) {
                t << v->model()->headerData(col, Qt::Horizontal).toString();
            }
        } else if (auto* m = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : m->actions()) {
                t << a->text();
                // Goes one level down: the entries of each menu are read, but not those of a
                // submenu inside it.
                if (a->menu()) {
                    for (QAction* s : a->menu()->actions()) {
                        t << s->text();
                    }
                }
            }
        }
    }
    return t;
}

// True when `familia` itself or one of its fallbacks, each alone, has a glyph for `c`.
bool se_dibuja(char32_t c, const QString& familia)
{
    QStringList familias{familia};
    // Qt's substitution table for the family. Whatever fills that table must have run before this,
    // or only the family itself is tried.
    familias << QFont::substitutes(familia);
    for (const QString& f : familias) {
        // Qt would quietly resolve a family that is not installed to some other font, and the
        // answer would then be about that other font.
        if (!QFontDatabase::hasFamily(f)) {
            continue;
        }
        QFont fuente(f);
        // Keeps Qt from borrowing glyphs from other fonts, so the answer belongs to this family
        // alone.
        fuente.setStyleStrategy(QFont::NoFontMerging);
        if (QRawFont::fromFont(fuente).supportsCharacter(c)) {
            return true;
        }
    }
    return false;
}

// Characters with nothing to draw: spaces, joiners, variation selectors, controls.
bool sin_trazo(char32_t c)
{
    const auto cat = QChar::category(c);
    // The categories matter for emoji sequences: U+FE0F, a variation selector, is a nonspacing
    // mark, and U+200D, the zero width joiner, is a format character.
    return c < 0x20 || QChar::isSpace(c) || cat == QChar::Mark_NonSpacing || cat == QChar::Other_Format ||
           cat == QChar::Other_Control;
}

// Returns a set so that a sign repeated over many widgets is reported once.
std::set<QString> sin_glifo(const QStringList& textos, const QString& familia)
{
    std::set<QString> faltan;
    for (const QString& t : textos) {
        // Works on whole code points. A sign such as U+1F6D2 takes two QChars in a QString, and
        // neither half has a glyph of its own.
        for (char32_t c : t.toUcs4()) {
            if (!sin_trazo(c) && !se_dibuja(c, familia)) {
                // At least four hexadecimal digits padded with zeros, then the sign itself:
                // "U+2713 ✓", or "U+00b7 ·" for the middle dot.
                faltan.insert(QStringLiteral("U+%1 %2")
                                  .arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'))
                                  .arg(QString::fromUcs4(&c, 1)));
            }
        }
    }
    return faltan;
}

std::string lista(const std::set<QString>& s)
{
    std::string r;
    for (const auto& x : s) {
        r += x.toStdString() + "; ";
    }
    return r;
}

// One page under one theme. ident is the name given to mostrar, and it also goes into the test's
// name and the picture's file name.
struct CasoPagina
{
    const char* ident;
    bool oscuro;
};

class PaginaLegible : public pruebas::DatosTest, public ::testing::WithParamInterface<CasoPagina>
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        // The appearance belongs to the whole process and not to a window, so it is set before
        // each case builds its window. Otherwise a case could inherit what an earlier test left.
        estilos_qt::aplicar_color(QString());
        estilos_qt::aplicar_apariencia();
        m_admin = db().crear_empleado("admin", "secreta1", "Ana María López", true);
    }
    std::int64_t m_admin = 0;
};

TEST_P(PaginaLegible, ContrasteYSignos)
{
    const auto& [ident, oscuro] = GetParam();
    // The employee is dereferenced without a check, so SetUp must have created it in this same
    // database.
    VentanaPrincipal v(db(), *db().obtener_empleado(m_admin), oscuro);
    // A fixed size gives every page the same room, so pictures of different pages can be compared.
    v.resize(1600, 900);
    v.show();
    v.mostrar(ident);
    // Stops here if another page came up; the rest would pass or fail under the wrong page's name.
    ASSERT_EQ(v.pantalla_actual(), ident);
    QWidget* pagina = v.pagina_actual();
    ASSERT_NE(pagina, nullptr);
    // Lets pending layout and style events run before colours are read and the picture is taken.
    QApplication::processEvents();

    // Contrast is measured on the current page only, while the signs are checked over the whole
    // window, menus and tab bars included.
    revisar_contraste(pagina, oscuro);
    const auto faltan = sin_glifo(textos_de(&v), estilos_qt::FAMILIA);
    EXPECT_TRUE(faltan.empty()) << "sin glifo: " << lista(faltan);

    // Comes after the checks, and since those are EXPECTs a page that failed still gets its
    // picture, for example "pagina_ventas_oscuro.png".
    if (const QString carpeta = qEnvironmentVariable("VELMORA_CAPTURAS"); !carpeta.isEmpty()) {
        v.grab().save(QDir(carpeta).filePath(
            QStringLiteral("pagina_%1_%2.png")
                .arg(QString::fromLatin1(ident), QString::fromLatin1(oscuro ? "oscuro" : "claro"))));
    }
}

// Sixteen pages in two themes make 32 cases. The list is kept by hand: a new page is not checked
// until its name is added here.
std::vector<CasoPagina> todas_las_paginas()
{
    std::vector<CasoPagina> casos;
    for (const char* ident :
         {"ventas", "inventario", "proveedores", "compras", "meseros", "clientes", "empleados", "movimientos",
          "mesas", "estaciones", "servicios", "promociones", "tickets", "reportes", "auditoria", "tablets"}) {
        casos.push_back({ident, false});
        casos.push_back({ident, true});
    }
    return casos;
}

// The suffix keeps the two themes of a page apart, since test names within a suite must be unique:
// "ventas_claro" and "ventas_oscuro".
INSTANTIATE_TEST_SUITE_P(Ventana, PaginaLegible, ::testing::ValuesIn(todas_las_paginas()),
                         [](const ::testing::TestParamInfo<CasoPagina>& i) {
                             return std::string(i.param.ident) + (i.param.oscuro ? "_oscuro" : "_claro");
                         });

// The dialogs whose dim texts and touching rows were seen, each opened over a window of the theme.
struct CasoDialogo
{
    const char* nombre;
    bool oscuro;
    // Builds the dialog on the given parent, after putting in the database whatever it needs. The
    // caller owns the result.
    std::function<QWidget*(QWidget*, Database&)> abrir;
};

class DialogoLegible : public pruebas::DatosTest, public ::testing::WithParamInterface<CasoDialogo>
{
};

TEST_P(DialogoLegible, ContrasteYSignos)
{
    const auto& caso = GetParam();
    QWidget ventana;
    ventana.setStyleSheet(estilos_qt::hoja(caso.oscuro));
    // Declared after ventana, so the dialog is destroyed first and takes itself off its parent's
    // list of children. In the opposite order the parent would delete it and then the unique_ptr
    // would do so again.
    std::unique_ptr<QWidget> d(caso.abrir(&ventana, db()));
    // show and not exec, which would block the test waiting for someone to close the dialog.
    d->show();
    QApplication::processEvents();
    revisar_contraste(d.get(), caso.oscuro);
    const auto faltan = sin_glifo(textos_de(d.get()), estilos_qt::FAMILIA);
    EXPECT_TRUE(faltan.empty()) << "sin glifo: " << lista(faltan);
    if (const QString carpeta = qEnvironmentVariable("VELMORA_CAPTURAS"); !carpeta.isEmpty()) {
        d->grab().save(
            QDir(carpeta).filePath(QStringLiteral("dialogo_%1_%2.png")
                                       .arg(QString::fromLatin1(caso.nombre),
                                            QString::fromLatin1(caso.oscuro ? "oscuro" : "claro"))));
    }
}

std::vector<CasoDialogo> todos_los_dialogos()
{
    const std::vector<std::pair<const char*, std::function<QWidget*(QWidget*, Database&)>>> dialogos{
        {"abrir_turno", [](QWidget* p, Database& db) { return new DialogoAbrirTurno(p, &db); }},
        {"cerrar_turno",
         [](QWidget* p, Database& db) {
             // The dialog takes the open shift by value of turno_abierto, so one must be open
             // before it is dereferenced.
             db.abrir_turno(std::string("admin"), 500.0);
             return new DialogoCerrarTurno(p, db, *db.turno_abierto());
         }},
        {"informacion_tienda",
         [](QWidget* p, Database& db) { return new configuracion_qt::DialogoInfoNegocio(p, db); }},
        {"version", [](QWidget* p, Database&) { return new ver_qt::DialogoVersion(p, false); }},
        {"areas", [](QWidget* p, Database& db) { return new areas_qt::DialogoAreas(p, db); }},
    };
    // Five dialogs in two themes make ten cases; each case keeps its own copy of the function.
    std::vector<CasoDialogo> casos;
    for (const auto& [nombre, abrir] : dialogos) {
        casos.push_back({nombre, false, abrir});
        casos.push_back({nombre, true, abrir});
    }
    return casos;
}

INSTANTIATE_TEST_SUITE_P(Dialogos, DialogoLegible, ::testing::ValuesIn(todos_los_dialogos()),
                         [](const ::testing::TestParamInfo<CasoDialogo>& i) {
                             return std::string(i.param.nombre) + (i.param.oscuro ? "_oscuro" : "_claro");
                         });

// The fullwidth signs of the register and the order window and the tablet service's off state.
TEST(Signos, LaFamiliaDeLaInterfazLosDibuja)
{
    // One string is enough, because sin_glifo goes through it sign by sign and skips the spaces.
    const QStringList textos{QStringLiteral("＋ － ⚪ 🛒 🧑🍳 ✓ ✗ … ·")};
    EXPECT_TRUE(sin_glifo(textos, QStringLiteral("Segoe UI")).empty())
        << lista(sin_glifo(textos, QStringLiteral("Segoe UI")));
    // A family the owner picks gets the same fallbacks.
    estilos_qt::aplicar_apariencia(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Georgia"));
    EXPECT_TRUE(sin_glifo(textos, QStringLiteral("Georgia")).empty())
        << lista(sin_glifo(textos, QStringLiteral("Georgia")));
    // Puts the default appearance back, so that Georgia does not stay in force for tests that run
    // later in the process.
    estilos_qt::aplicar_apariencia();
}

// Every font a paper can be set in draws the papers' own signs and those an owner may type
// (names with "＋", "⚪"), through its fallbacks when it lacks them.
TEST(Signos, LasFuentesDeLosPapelesLosDibujan)
{
    const QString muestra = QStringLiteral("¡«»áéíñóú—• ＋ － ⚪ ✓");
    // Bold is tried on its own because a family's bold may be a different font file with a
    // different set of glyphs.
    for (bool negrita : {false, true}) {
        for (const auto& f : FUENTES_TICKET_DISPONIBLES) {
            const QFont fuente = _cargar_fuente(f.familia, 20, negrita);
            for (char32_t c : muestra.toUcs4()) {
                if (sin_trazo(c)) {
                    continue;
                }
                bool alguna = false;
                // Goes by the families the loaded font itself carries, not by Qt's substitution
                // table as se_dibuja does. One family that has the sign is enough.
                for (const QString& familia : fuente.families()) {
                    QFont sola(familia);
                    sola.setStyleStrategy(QFont::NoFontMerging);
                    alguna = alguna || QRawFont::fromFont(sola).supportsCharacter(c);
                }
                EXPECT_TRUE(alguna) << f.familia << (negrita ? " negrita" : "") << ": U+" << std::hex
                                    << static_cast<unsigned>(c);
            }
        }
    }
}

} // namespace
} // namespace velmora
