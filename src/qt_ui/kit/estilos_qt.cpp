/*
 * Holds the theme values that change at run time as global strings and joins them with the fixed
 * colours into style-sheet text. The loading functions read the saved settings, put factory values
 * in place of empty or failed ones and write the globals; hoja reads those globals when it is
 * called. Loading therefore has to come before building, and a later change shows only after a new
 * sheet is built and applied. Exceptions derived from std::exception that the database raises are
 * caught here, so a failed read still leaves a usable look.
 */
#include "qt_ui/kit/estilos_qt.h"

#include "datos/database.h"
#include "escritorio/paleta.h"
#include "plataforma/fuentes.h"
#include "qt_ui/kit/apariencia_qt.h"

#include <QStyle>
#include <QWidget>

#include <exception>

namespace velmora::estilos_qt {

// These start at the factory values, so a sheet can be built before a database has been read. They
// are initialised dynamically: a static initialiser in another source file must not read them,
// because the order between files is not fixed.
QString PRIMARIO = QString::fromLatin1(PRIMARIO_DE_FABRICA);
QString PRIMARIO_OSCURO = QString::fromLatin1(PRIMARIO_OSCURO_DE_FABRICA);
QString ENCABEZADO_TABLA = QString::fromLatin1(ENCABEZADO_TABLA_DE_FABRICA);
QString TEXTO_ENCABEZADO_TABLA = QString::fromLatin1(TEXTO_ENCABEZADO_TABLA_DE_FABRICA);
QString ZEBRA = QString::fromLatin1(ZEBRA_DE_FABRICA);
QString FAMILIA = QString::fromLatin1(FAMILIA_DE_FABRICA);

namespace {

// The ranges are written out because QChar's own digit test also accepts digits of other scripts.
bool es_hex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whole channels already in range: paleta's rounding and clamping leave them as they are.
QString hex_de(const std::array<int, 3>& c) { return QString::fromStdString(paleta::_rgb_a_hex(c)); }

// An empty string counts as absent, since spliced into a rule it would leave a property with no
// value.
QString sin_vacio(const std::optional<QString>& valor, const char* de_fabrica)
{
    return valor && !valor->isEmpty() ? *valor : QString::fromUtf8(de_fabrica);
}

} // namespace

// Looks at the characters only, not at whether the colour exists: "#" needs at least one hex digit
// after it, in whatever number, and a name may hold ASCII letters alone. That shuts out the
// spaces, quotes, semicolons and braces that could end a rule early. Nothing is trimmed here, so
// callers trim first.
bool es_color_simple(const QString& color)
{
    if (color.size() >= 2 && color.front() == u'#') {
        for (qsizetype i = 1; i < color.size(); ++i) {
            if (!es_hex(color[i])) {
                return false;
            }
        }
        return true;
    }
    if (color.isEmpty()) {
        return false;
    }
    for (QChar c : color) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
            return false;
        }
    }
    return true;
}

// Splits "#rrggbb", and no other form, into red, green and blue: "#1565c0" gives 21, 101 and 192.
// Short forms and colour names give nullopt, even though es_color_simple accepts them, so each
// caller needs a fallback.
std::optional<std::array<int, 3>> _canales(const QString& color)
{
    const QString t = color.trimmed();
    if (t.size() != 7 || t.front() != u'#') {
        return std::nullopt;
    }
    std::array<int, 3> c{};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const QString par = t.mid(1 + 2 * i, 2);
        // toInt alone would also take a sign, reading "+5" as 5, so both characters are checked
        // first. The length test above guarantees that the pair has two.
        if (!es_hex(par[0]) || !es_hex(par[1])) {
            return std::nullopt;
        }
        c[i] = par.toInt(&ok, 16);
        if (!ok) {
            return std::nullopt;
        }
    }
    return c;
}

// Moves each channel towards 255 by the given fraction of what is left. With the default 0.55,
// "#1565c0" goes from 21, 101, 192 to 149.7, 185.7, 226.65, cut to 149, 185, 226, which is the
// "#95b9e2" fixed in TEXTO_PRIMARIO. A colour that _canales cannot split gives white. The factor
// has to stay between 0 and 1 for the channels to remain in range.
QString _aclarar(const QString& color, double factor)
{
    auto c = _canales(color);
    if (!c) {
        return QStringLiteral("#ffffff");
    }
    for (int& v : *c) {
        v = static_cast<int>(v + (255 - v) * factor); // truncates, unlike paleta
    }
    return hex_de(*c);
}

// Scales each channel towards black; the default 0.75 turns 21, 101, 192 into 15, 75, 144. A
// colour that _canales cannot split gives the factory dark shade.
QString _oscurecer(const QString& color, double factor)
{
    auto c = _canales(color);
    if (!c) {
        return QString::fromLatin1(PRIMARIO_OSCURO_DE_FABRICA);
    }
    for (int& v : *c) {
        v = static_cast<int>(v * factor);
    }
    return hex_de(*c);
}

// Both shades are set in the same call so that they do not drift apart. The dark one is computed
// for an accepted colour: passing "#1565c0" explicitly yields 15, 75, 144, whereas an empty string
// restores the factory pair, whose dark shade is 13, 71, 161.
QString aplicar_color(const QString& color)
{
    const QString t = color.trimmed();
    if (t.isEmpty() || !es_color_simple(t)) {
        PRIMARIO = QString::fromLatin1(PRIMARIO_DE_FABRICA);
        PRIMARIO_OSCURO = QString::fromLatin1(PRIMARIO_OSCURO_DE_FABRICA);
    } else {
        PRIMARIO = t;
        PRIMARIO_OSCURO = _oscurecer(t);
    }
    return PRIMARIO;
}

// A read that throws is handled as an empty colour, so it restores the factory pair instead of
// keeping the one in use.
QString cargar_color_guardado(Database& db)
{
    try {
        return aplicar_color(QString::fromStdString(db.config_texto("color_sistema", "")));
    } catch (const std::exception&) {
        return aplicar_color(QString());
    }
}

// Replaces four values at once, so an argument left out resets its value rather than keeping the
// current one. PRIMARIO and its dark shade are not touched; they belong to aplicar_color.
void aplicar_apariencia(const std::optional<QString>& encabezado,
                        const std::optional<QString>& texto_encabezado, const std::optional<QString>& zebra,
                        const std::optional<QString>& familia)
{
    ENCABEZADO_TABLA = sin_vacio(encabezado, ENCABEZADO_TABLA_DE_FABRICA);
    TEXTO_ENCABEZADO_TABLA = sin_vacio(texto_encabezado, TEXTO_ENCABEZADO_TABLA_DE_FABRICA);
    ZEBRA = sin_vacio(zebra, ZEBRA_DE_FABRICA);
    FAMILIA = sin_vacio(familia, FAMILIA_DE_FABRICA);
    // A chosen family lacks emoji and fullwidth signs as much as the factory one.
    fuentes::respaldar(FAMILIA);
}

void cargar_apariencia(Database& db)
{
    // The system colour has its own error handling and is applied first, so a failure in the table
    // or font settings below does not undo it.
    cargar_color_guardado(db);
    // The settings are all read before a global is written. If one read throws, the four values go
    // back to the factory together and no mixture of saved and default ones remains.
    try {
        const auto [fondo, texto] = apariencia_qt::color_encabezado(
            QString::fromStdString(db.config_texto("color_encabezado_tabla", "gris")));
        const QString zebra =
            apariencia_qt::color_zebra(QString::fromStdString(db.config_texto("estilo_zebra_tabla", "gris")));
        const QString familia =
            apariencia_qt::familia_de(QString::fromStdString(db.config_texto("fuente_sistema", "segoe")));
        aplicar_apariencia(fondo, texto, zebra, familia);
    } catch (const std::exception&) {
        aplicar_apariencia();
    }
}

bool preferencia_guardada(Database& db, std::string_view clave)
{
    try {
        const auto valor = db.get_config(clave);
        // Only the exact text "1" means true. A missing key, other text or a failed read all give
        // false, so a preference is off until it has been stored as on.
        return valor && *valor == "1";
    } catch (const std::exception&) {
        return false;
    }
}

// Stores the same "1" that preferencia_guardada compares against; the two have to change together.
void guardar_preferencia(Database& db, std::string_view clave, bool valor)
{
    try {
        db.set_config(clave, valor ? "1" : "0");
    } catch (const std::exception&) {
        // A preference that could not be stored is simply asked again next time.
    }
}

bool tema_oscuro_guardado(Database& db) { return preferencia_guardada(db, CLAVE_TEMA); }

void guardar_tema_oscuro(Database& db, bool oscuro) { guardar_preferencia(db, CLAVE_TEMA, oscuro); }

bool menu_plegado_guardado(Database& db) { return preferencia_guardada(db, CLAVE_MENU_PLEGADO); }

void guardar_menu_plegado(Database& db, bool plegado)
{
    guardar_preferencia(db, CLAVE_MENU_PLEGADO, plegado);
}

// The stored text is trimmed before es_color_simple, which refuses spaces. Empty text, text that
// is not a plain colour and a failed read all reach the fixed colour at the end.
QString color_de_la_caja(Database& db)
{
    try {
        const QString color = QString::fromStdString(db.config_texto("color_ventas_fondo", "")).trimmed();
        if (!color.isEmpty() && es_color_simple(color)) {
            return color;
        }
    } catch (const std::exception&) {
    }
    return QString::fromLatin1(COLOR_VENTAS);
}

QString color_del_rail(bool oscuro) { return QString::fromLatin1(oscuro ? O_PANEL : COLOR_RAIL); }

// The light theme returns the colour exactly as given. The dark one lightens it, so a colour name,
// which _aclarar cannot split, comes out white there.
QString color_de_seccion(const QString& color, bool oscuro) { return oscuro ? _aclarar(color) : color; }

// First picks one set of colours for the theme, then appends the rules in order. That order
// matters: in Qt style sheets a later rule wins over an earlier one of equal weight, and a base
// class such as QWidget weighs as much as a derived one. General rules must therefore stay above
// the ones that refine them.
QString hoja(bool oscuro)
{
    const QString fondo = oscuro ? O_FONDO : FONDO;
    const QString panel = oscuro ? O_PANEL : "#ffffff";
    const QString texto = oscuro ? O_TEXTO : TEXTO;
    const QString tenue = oscuro ? O_TEXTO_TENUE : TEXTO_TENUE;
    const QString borde = oscuro ? O_BORDE : BORDE;
    // The stripe and header colours chosen by the user apply to the light theme only; the dark
    // theme uses fixed ones that suit its ground.
    const QString zebra = oscuro ? QString::fromLatin1(O_ZEBRA) : ZEBRA;
    const QString encabezado = oscuro ? QString::fromLatin1(O_ENCABEZADO) : ENCABEZADO_TABLA;
    const QString texto_encabezado = oscuro ? QString::fromLatin1(O_TEXTO) : TEXTO_ENCABEZADO_TABLA;
    const QString campo = oscuro ? O_PANEL : "#ffffff";
    const QString borde_control = oscuro ? "#6b7079" : "#8a9099";
    const QString cuenta_fondo = oscuro ? "#1c3a5e" : AZUL_SUAVE;
    const QString cuenta_texto = oscuro ? QStringLiteral("#bbdefb") : PRIMARIO_OSCURO;
    const QString pt = QStringLiteral("pt");
    // Turns a point size into sheet text, 12 into "12pt".
    const auto p = [&](int puntos) { return QString::number(puntos) + pt; };
    const QString campos =
        QStringLiteral("QTextEdit, QLineEdit, QComboBox, QDateEdit, QDoubleSpinBox, QSpinBox");
    const QString campos_foco = QStringLiteral("QTextEdit:focus, QLineEdit:focus, QComboBox:focus, "
                                               "QDateEdit:focus, QDoubleSpinBox:focus, QSpinBox:focus");

    QString h;
    h += "QWidget { background: " + fondo + "; color: " + texto + "; font-family: '" + FAMILIA +
         "'; font-size: " + p(PT_BASE) + "; }\n";
    // The names after "#" are object names: a label takes one of these looks when its objectName
    // is encabezado, etiqueta, ayuda, aviso or cuenta.
    h += "QLabel#encabezado { background: " + PRIMARIO + "; color: white; font-size: " + p(PT_MEDIANA) +
         "; font-weight: bold; padding: 18px 24px; }\n";
    h += "QLabel#etiqueta { color: " + tenue + "; font-size: " + p(PT_CAMPO) +
         "; font-weight: bold; background: transparent; }\n";
    // Help and warning lines keep their light-theme greys and reds; on the dark ground those would
    // fall under 4.5:1, so the dark sheet takes the theme's matching tints.
    h += "QLabel#ayuda { color: " + GRIS_MEDIO.de(oscuro) + "; font-size: " + p(PT_CHICA) +
         "; background: transparent; }\n";
    h += "QLabel#aviso { color: " + ROJO.de(oscuro) + "; font-size: " + p(PT_CHICA) +
         "; background: transparent; }\n";
    h += "QLabel#cuenta { background: " + cuenta_fondo + "; color: " + cuenta_texto +
         "; font-size: " + p(PT_MEDIANA) + "; font-weight: bold; padding: 12px 14px; border-radius: 6px; }\n";
    h += "QTableView { background: " + panel + "; alternate-background-color: " + zebra +
         "; border: 1px solid " + borde + "; border-radius: 6px; font-size: " + p(PT_CHICA) +
         "; selection-background-color: " + PRIMARIO +
         "; selection-color: white; gridline-color: transparent; }\n";
    h += "QHeaderView::section { background: " + encabezado + "; color: " + texto_encabezado +
         "; border: none; padding: 8px; font-size: " + p(PT_CHICA) + "; font-weight: bold; }\n";
    h += campos + " { background: " + campo + "; color: " + texto + "; border: 1px solid " + borde +
         "; border-radius: 6px; padding: 6px 8px; font-size: " + p(PT_CAMPO) + "; }\n";
    // Only the border's colour changes on focus. Keeping its width at 1px means the text does not
    // shift when the field gains or loses focus.
    h += campos_foco + " { border: 1px solid " + PRIMARIO + "; }\n";
    // Keeps the 18 px arrows outside the inner editor, so a click on the upper arrow reaches it.
    h += QStringLiteral("QSpinBox, QDoubleSpinBox { padding-right: 22px; }\n");
    // A styled box no longer gets its native buttons: the sheet draws them inside the rounded
    // border, so no square native edge shows over it.
    const QString flechas = QStringLiteral(":/estilos/flecha_%1_") + (oscuro ? "oscuro" : "claro") + ".svg";
    // arg replaces each "%1" in the pattern at once, so one call names the same part of the three
    // controls. The arrow path works alike: "arriba" in the dark theme gives
    // ":/estilos/flecha_arriba_oscuro.svg".
    const QString giratorios = QStringLiteral("QSpinBox::%1, QDoubleSpinBox::%1, QDateEdit::%1");
    h += giratorios.arg("up-button") +
         " { subcontrol-origin: border; subcontrol-position: top right; width: 18px; "
         "border: none; border-left: 1px solid " +
         borde + "; border-top-right-radius: 6px; background: transparent; }\n";
    h += giratorios.arg("down-button") +
         " { subcontrol-origin: border; subcontrol-position: bottom right; "
         "width: 18px; border: none; border-left: 1px solid " +
         borde + "; border-bottom-right-radius: 6px; background: transparent; }\n";
    // The hover state travels inside the argument so that it is attached to each of the three
    // selectors, not just to the last.
    h += giratorios.arg("up-button:hover") + ", " + giratorios.arg("down-button:hover") +
         " { background: " + encabezado + "; }\n";
    h += giratorios.arg("up-arrow") + " { image: url(" + flechas.arg("arriba") +
         "); width: 10px; height: 6px; }\n";
    h += giratorios.arg("down-arrow") + ", QComboBox::down-arrow, QDateEdit::down-arrow { image: url(" +
         flechas.arg("abajo") + "); width: 10px; height: 6px; }\n";
    // Has to come after the common field rule, whose padding sets all four sides and would cancel
    // this one. The 24px leave the text clear of the 22px drop-down area.
    h += QStringLiteral("QComboBox { padding-right: 24px; }\n");
    h += "QComboBox::drop-down, QDateEdit::drop-down { subcontrol-origin: border; subcontrol-position: top "
         "right; "
         "width: 22px; border: none; background: transparent; }\n";
    h += "QComboBox QAbstractItemView { background: " + campo + "; alternate-background-color: " + zebra +
         "; color: " + texto + "; selection-background-color: " + PRIMARIO + "; selection-color: white; }\n";
    h += "QSplitter::handle { background: " + borde + "; width: 4px; }\n";
    h +=
        "QRadioButton, QCheckBox { background: transparent; font-size: " + p(PT_BASE) + "; spacing: 8px; }\n";
    h += "QCheckBox::indicator, QRadioButton::indicator { width: 18px; height: 18px; border: 2px solid " +
         borde_control + "; background: " + campo + "; }\n";
    h += QStringLiteral("QCheckBox::indicator { border-radius: 4px; }\n");
    // The 18px indicator has a 2px border on each side, 22px across in all, so a radius of 11px
    // makes a full circle. A change to either size needs a new radius.
    h += QStringLiteral("QRadioButton::indicator { border-radius: 11px; }\n");
    h += "QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: " + PRIMARIO + "; }\n";
    h += "QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: " + PRIMARIO +
         "; border: 2px solid " + PRIMARIO + "; }\n";
    // Hover, checked and disabled weigh the same, so their order decides; disabled comes last and
    // prevails when several hold at once.
    h += "QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { border-color: " + borde +
         "; background: " + fondo + "; }\n";
    // Writes one rule per tint, such as QWidget[tinta="rojo"] with "#ef9a9a" in the dark theme.
    // The attribute makes it weigh more than the plain QWidget rule, so it sets the text colour
    // wherever entintar has left that name. A tint missing from TINTAS gets no rule here.
    for (const Tinta& t : TINTAS) {
        h += QStringLiteral("QWidget[tinta=\"") + t.nombre + "\"] { color: " + t.de(oscuro) + "; }\n";
    }
    // This tint is kept out of TINTAS because its colour follows the run-time PRIMARIO instead of
    // a fixed pair.
    h += QStringLiteral("QWidget[tinta=\"") + TEXTO_PRIMARIO.nombre +
         "\"] { color: " + color_de_seccion(PRIMARIO, oscuro) + "; }\n";
    // Once the sheet paints the menu bar, the highlight under the pointer or the keyboard is its job too.
    h += "QMenuBar { background: " + fondo + "; color: " + texto + "; }\n";
    h += "QMenuBar::item { background: transparent; padding: 4px 10px; }\n";
    h += "QMenuBar::item:selected, QMenuBar::item:pressed { background: " + PRIMARIO + "; color: white; }\n";
    h += "QMenu { background: " + panel + "; color: " + texto + "; border: 1px solid " + borde + "; }\n";
    h += QStringLiteral("QMenu::item { background: transparent; padding: 6px 28px 6px 24px; }\n");
    h += "QMenu::item:selected { background: " + PRIMARIO + "; color: white; }\n";
    // Placed after the selected rule so that a disabled entry keeps its faint text even while
    // highlighted.
    h += "QMenu::item:disabled { color: " + tenue + "; }\n";
    h += "QToolTip { background: " + panel + "; color: " + texto + "; border: 1px solid " + borde +
         "; padding: 4px; }\n";
    return h;
}

// Stores the tint's name, not a colour, which is why the same widget suits both themes. When the
// name is already set it returns early and spares the restyling. The widget must not be null.
void entintar(QWidget* w, const Tinta& tinta)
{
    const QString nombre = QString::fromLatin1(tinta.nombre);
    if (w->property("tinta").toString() == nombre) {
        return;
    }
    w->setProperty("tinta", nombre);
    // A widget already polished reads its sheet again only when asked.
    if (w->testAttribute(Qt::WA_WState_Polished)) {
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
}

// Looks only at the sheet set on the parent itself, not at one the parent inherits from further
// up. Without a parent, or with an empty sheet there, the result is the light sheet.
QString hoja_de(const QWidget* padre)
{
    if (padre && !padre->styleSheet().isEmpty()) {
        return padre->styleSheet();
    }
    return hoja();
}

QString estilo_boton(const QString& fondo, const QString& color_texto, const std::optional<QString>& hover,
                     const std::optional<QString>& borde)
{
    // With "#b9bfc7" the border becomes "1px solid #b9bfc7"; without a value the button has none.
    const QString linea = borde ? "1px solid " + *borde : QStringLiteral("none");
    QString h;
    h += "QPushButton { background: " + fondo + "; color: " + color_texto + "; border: " + linea +
         "; border-radius: 8px; padding: 8px 16px; font-size: " + QString::number(PT_CHICA) +
         "pt; font-weight: bold; }\n";
    // Without a hover colour the rule repeats the normal background, so the button looks the same
    // under the pointer. The disabled rule follows it and therefore wins over both.
    h += "QPushButton:hover { background: " + (hover ? *hover : fondo) + "; }\n";
    h += QStringLiteral("QPushButton:disabled { background: ") + FONDO_ALT + "; color: " + TEXTO_MUY_TENUE +
         "; }\n";
    return h;
}

} // namespace velmora::estilos_qt
