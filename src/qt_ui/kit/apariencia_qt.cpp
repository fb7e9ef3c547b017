/*
 * Offers fixed choices for table header, zebra and font, plus a free colour for the sales screen,
 * and saves them as settings. The tables map short stored keys to visible names and real values,
 * and the lookup functions turn a key into its value with a factory fallback. The dialog fills its
 * lists from the same tables and keeps the chosen colour in a string of its own. Nothing reaches
 * the database until Guardar, which writes the four settings and then reloads the running look
 * from them.
 */
#include "qt_ui/kit/apariencia_qt.h"
#include "qt_ui/kit/ajuste_qt.h"

#include "qt_ui/kit/estilos_qt.h"

#include "datos/database.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::apariencia_qt {

// The first field is what gets stored, so renaming a key makes saved choices fall back to the
// default. Keep "gris" first: the list falls back to index 0 and color_encabezado() to the same
// colours. A null background means the current primary colour.
const std::vector<OpcionEncabezado> COLORES_ENCABEZADO = {
    {"gris", "Gris azulado", "#e3e7ef", "#222222"},  {"azul", "Azul institucional", nullptr, "white"},
    {"marino", "Marino oscuro", "#2c3e50", "white"}, {"verde", "Verde bosque", "#2e7d32", "white"},
    {"carbon", "Gris carbón", "#37474f", "white"},   {"rosa", "Rosa pastel", "#f8d7e3", "#4a2733"},
    {"morado", "Morado", "#6a1b9a", "white"},        {"violeta", "Violeta", "#7e57c2", "white"},
};

// Here the value must not be null, since color_zebra() converts it without a test. The first entry
// is also the fallback.
const std::vector<OpcionColor> ESTILOS_ZEBRA = {
    {"gris", "Gris claro", "#f2f4f8"},         {"azul", "Azul pálido", "#eaf1fb"},
    {"verde", "Verde pálido", "#eafaf0"},      {"amarillo", "Amarillo pálido", "#fff8e1"},
    {"rosa", "Rosa pálido", "#fdeef3"},        {"violeta", "Violeta pálido", "#f3eefb"},
    {"plano", "Sin zebra (plano)", "#ffffff"},
};

// The third field is the family name handed on for use, while the second is only the label. Qt
// substitutes another font when a family is not installed.
const std::vector<OpcionColor> FUENTES = {
    {"segoe", "Segoe UI (predeterminada)", "Segoe UI"},
    {"calibri", "Calibri", "Calibri"},
    {"arial", "Arial", "Arial"},
    {"verdana", "Verdana", "Verdana"},
    {"tahoma", "Tahoma", "Tahoma"},
    {"trebuchet", "Trebuchet MS", "Trebuchet MS"},
    {"century_gothic", "Century Gothic", "Century Gothic"},
    {"corbel", "Corbel", "Corbel"},
    {"georgia", "Georgia (con serifa)", "Georgia"},
    {"consolas", "Consolas (monoespaciada)", "Consolas"},
};

namespace {

// Returns null for an unknown or empty key, so callers must test it. The pointer refers to an
// entry of the constant tables and stays valid as long as they do.
const OpcionColor* buscar(const std::vector<OpcionColor>& opciones, const QString& clave)
{
    for (const auto& o : opciones) {
        if (clave == QLatin1String(o.clave)) {
            return &o;
        }
    }
    return nullptr;
}

} // namespace

// Returns background and text colour, in that order. "marino" gives "#2c3e50" with "white"; "azul"
// takes whatever PRIMARIO holds at the time of the call, so a result kept from before a colour
// change is stale. An unknown key gives the "gris" pair.
std::pair<QString, QString> color_encabezado(const QString& clave)
{
    for (const auto& o : COLORES_ENCABEZADO) {
        if (clave == QLatin1String(o.clave)) {
            return {o.fondo ? QString::fromUtf8(o.fondo) : estilos_qt::PRIMARIO, QString::fromUtf8(o.texto)};
        }
    }
    return {QStringLiteral("#e3e7ef"), QStringLiteral("#222222")};
}

// For example, "rosa" gives "#fdeef3", and an unknown key gives "#f2f4f8", the same as "gris".
QString color_zebra(const QString& clave)
{
    const auto* o = buscar(ESTILOS_ZEBRA, clave);
    return o ? QString::fromUtf8(o->valor) : QStringLiteral("#f2f4f8");
}

QString familia_de(const QString& clave)
{
    const auto* o = buscar(FUENTES, clave);
    return o ? QString::fromUtf8(o->valor) : QStringLiteral("Segoe UI");
}

// ---- the dialog ----

namespace {

// The constructor reads with these names and elecciones() writes with them. Changing one leaves
// the stored value unread and the dialog back on its default.
constexpr const char* CLAVE_ENCABEZADO = "color_encabezado_tabla";
constexpr const char* CLAVE_ZEBRA = "estilo_zebra_tabla";
constexpr const char* CLAVE_FUENTE = "fuente_sistema";
constexpr const char* CLAVE_CAJA = "color_ventas_fondo";

// The object name is what lets a style sheet pick out the label. Wrapping makes its height depend
// on its width, which matters when the dialog is measured at the end of the constructor.
QLabel* texto(const QString& t, const char* objeto, QWidget* padre)
{
    auto* l = new QLabel(t, padre);
    l->setObjectName(QString::fromLatin1(objeto));
    l->setWordWrap(true);
    return l;
}

// The options' names in table order, each carrying its key; starts on the stored key, or on
// the first option when no option has it.
template <class Opciones>
QComboBox* lista(const Opciones& opciones, const std::string& guardada, QWidget* padre)
{
    auto* c = new QComboBox(padre);
    for (const auto& o : opciones) {
        c->addItem(QString::fromUtf8(o.nombre), QString::fromUtf8(o.clave));
    }
    // findData() gives -1 for an unknown key, and max(0, -1) selects entry 0. Passing -1 on would
    // leave nothing selected, and saving would then store an empty key.
    c->setCurrentIndex(std::max(0, c->findData(QString::fromStdString(guardada))));
    return c;
}

// Moves only the selection on screen; nothing is stored.
void elegir_clave(QComboBox* c, const char* clave)
{
    c->setCurrentIndex(std::max(0, c->findData(QString::fromLatin1(clave))));
}

} // namespace

DialogoApariencia::DialogoApariencia(QWidget* padre, Database& db)
    : Dialogo(padre, QStringLiteral("Apariencia"), QStringLiteral("🎨"))
    , m_db(db)
{
    setMinimumWidth(560);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(24, 18, 24, 20);

    auto* tablas = new QGroupBox(QStringLiteral("Tablas"), this);
    auto* capa_tablas = new QVBoxLayout(tablas);
    capa_tablas->addWidget(
        texto(QStringLiteral("El resaltado alternado (zebra) siempre corre por filas: las tablas de "
                             "este sistema no pueden alternar por columnas."),
              "ayuda", tablas));
    capa_tablas->addWidget(texto(QStringLiteral("Color de encabezado"), "etiqueta", tablas));
    m_encabezado = lista(COLORES_ENCABEZADO, db.config_texto(CLAVE_ENCABEZADO, "gris"), tablas);
    capa_tablas->addWidget(m_encabezado);
    capa_tablas->addWidget(texto(QStringLiteral("Estilo de zebra"), "etiqueta", tablas));
    m_zebra = lista(ESTILOS_ZEBRA, db.config_texto(CLAVE_ZEBRA, "gris"), tablas);
    capa_tablas->addWidget(m_zebra);
    cuerpo->addWidget(tablas);

    auto* letra = new QGroupBox(QStringLiteral("Letra"), this);
    auto* capa_letra = new QVBoxLayout(letra);
    capa_letra->addWidget(
        texto(QStringLiteral("La tipografía de todo el sistema. El tamaño no se toca aquí: Qt lo "
                             "ajusta solo según la pantalla."),
              "ayuda", letra));
    m_fuente = lista(FUENTES, db.config_texto(CLAVE_FUENTE, "segoe"), letra);
    capa_letra->addWidget(m_fuente);
    cuerpo->addWidget(letra);

    auto* caja = new QGroupBox(QStringLiteral("Color de la Caja"), this);
    auto* capa_caja = new QVBoxLayout(caja);
    capa_caja->addWidget(
        texto(QStringLiteral("Va aparte del color del sistema: es la pantalla que se mira todo el día, "
                             "y muchos negocios la quieren distinta sin repintar el resto."),
              "ayuda", caja));
    // Kept exactly as stored, even if it is not a usable colour; pintar_muestra() checks it before
    // painting.
    m_color_caja = QString::fromStdString(db.config_texto(CLAVE_CAJA, COLOR_CAJA_DE_FABRICA));
    m_muestra = new QLabel(caja);
    m_muestra->setObjectName(QStringLiteral("muestra"));
    m_muestra->setMinimumHeight(46);
    capa_caja->addWidget(m_muestra);
    auto* fila = new QHBoxLayout;
    m_elegir = boton_pintado(QStringLiteral("Elegir color…"), estilos_qt::PRIMARIO,
                             errores::protegida([this] { _elegir_color(); }), QStringLiteral("white"),
                             std::nullopt, caja);
    m_elegir->setAutoDefault(false);
    fila->addWidget(m_elegir);
    fila->addStretch(1);
    capa_caja->addLayout(fila);
    cuerpo->addWidget(caja);

    cuerpo->addStretch(1);
    cuerpo->addSpacing(14);
    auto* abajo = new QHBoxLayout;
    m_restaurar =
        _boton(QStringLiteral("Restaurar lo de fábrica"), QString::fromLatin1(estilos_qt::FONDO_ALT),
               errores::protegida([this] { _restaurar(); }), QString(estilos_qt::TEXTO_BOTON));
    m_guardar = _boton(QStringLiteral("Guardar"), QString::fromLatin1(estilos_qt::EXITO),
                       errores::protegida([this] { _guardar(); }));
    auto* cancelar = _boton(
        QStringLiteral("Cancelar"), QString::fromLatin1(estilos_qt::FONDO_ALT), [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON));
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could trigger
    // Restaurar or Guardar while the user is in a list.
    for (QPushButton* b : {m_restaurar, m_guardar, cancelar}) {
        b->setAutoDefault(false);
    }
    abajo->addWidget(m_restaurar);
    abajo->addStretch(1);
    abajo->addWidget(m_guardar);
    abajo->addWidget(cancelar);
    cuerpo->addLayout(abajo);
    // The sample gets its text and sheet before the height is measured. alto_para_todo() relies on
    // the size hint, so anything that adds widgets or changes styling belongs above it.
    pintar_muestra();
    terminar();
    alto_para_todo(this);
}

// Pairs each setting name with its value, in the order _guardar() writes them. The lists
// contribute their stored keys, not the visible names.
std::vector<std::pair<std::string, std::string>> DialogoApariencia::elecciones() const
{
    return {{CLAVE_ENCABEZADO, m_encabezado->currentData().toString().toStdString()},
            {CLAVE_ZEBRA, m_zebra->currentData().toString().toStdString()},
            {CLAVE_FUENTE, m_fuente->currentData().toString().toStdString()},
            {CLAVE_CAJA, m_color_caja.toStdString()}};
}

// The text shows the raw value, but only a plain colour is spliced into the sheet. A stored "red;
// }" would appear as text over the factory background instead of breaking the rule.
void DialogoApariencia::pintar_muestra()
{
    m_muestra->setText(QStringLiteral("  ") + m_color_caja);
    const QString fondo =
        estilos_qt::es_color_simple(m_color_caja) ? m_color_caja : QString::fromLatin1(COLOR_CAJA_DE_FABRICA);
    // The selector matches the object name set in the constructor; renaming either one alone loses
    // the styling.
    m_muestra->setStyleSheet(QStringLiteral("QLabel#muestra { background: %1; color: %2; font-weight: bold; "
                                            "border-radius: 6px; padding: 10px; }")
                                 .arg(fondo, QString::fromLatin1(estilos_qt::TEXTO_VENTAS)));
}

void DialogoApariencia::_elegir_color()
{
    // A cancelled picker returns an empty optional, which leaves the colour and the sample as they
    // were.
    if (const auto elegido =
            messagebox::elegir_color(this, m_color_caja, QStringLiteral("Color de la Caja"))) {
        m_color_caja = *elegido;
        pintar_muestra();
    }
}

// Resets only what the dialog shows. Guardar is still needed to store it, and Cancelar still
// discards it.
void DialogoApariencia::_restaurar()
{
    elegir_clave(m_encabezado, "gris");
    elegir_clave(m_zebra, "gris");
    elegir_clave(m_fuente, "segoe");
    m_color_caja = QString::fromLatin1(COLOR_CAJA_DE_FABRICA);
    pintar_muestra();
}

void DialogoApariencia::_guardar()
{
    // Each commits on its own; a failure leaves the dialog open with what was stored before it.
    for (const auto& [clave, valor] : elecciones()) {
        m_db.set_config(clave, valor);
    }
    // Reads the settings back from the database, so it has to follow the whole loop. If a write
    // throws, this line and the flag are skipped: the running look stays as it was even though
    // earlier settings are already stored.
    estilos_qt::cargar_apariencia(m_db);
    m_guardado = true;
    accept();
}

} // namespace velmora::apariencia_qt
