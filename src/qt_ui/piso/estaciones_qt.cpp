/*
 * Shows stations their pending dishes as cards in columns by state, each with a button that takes
 * the dish to its next state. TabEstaciones holds the tabs, either one panel per station or one
 * for them all, and a timer that refreshes them. Each _PanelEstacion reads the lines of its own
 * areas and builds its cards anew every time. A button press writes the new state and then calls
 * back into TabEstaciones::refrescar, so cards, tab counts and summary change together. Changing
 * the view stores the choice and rebuilds the panels before they are filled.
 */
#include "qt_ui/piso/estaciones_qt.h"

#include "datos/database.h"
#include "datos/errores.h"
#include "datos/estaciones_comun.h"
#include "escritorio/paleta.h"
#include "escritorio/texto_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmora {

namespace ec = estaciones_comun;

namespace {

// The object name is what style sheet selectors such as #nota match on.
QLabel* etiqueta_con_nombre(const QString& texto, const char* nombre, QWidget* padre = nullptr)
{
    auto* l = new QLabel(texto, padre);
    l->setObjectName(QString::fromLatin1(nombre));
    return l;
}

// Where the dish goes: the take-away customer, or the table.
QString destino_de(const Fila& linea)
{
    if (linea.texto("tipo") == "Para llevar") {
        const std::string cliente = linea.texto("cliente");
        // A take-away order without a customer's name shows its type instead.
        return QStringLiteral("🥡 ") + (cliente.empty() ? QStringLiteral("Para llevar") : q(cliente));
    }
    return QStringLiteral("Mesa ") + q(linea.texto("mesa_numero"));
}

// The card's background class, one per painted station colour.
QString clase_de_estacion(const std::string& area)
{
    // The # is dropped so that the colour can be a plain property value. hoja_de_tarjetas strips
    // it in the same way, and the two texts must be equal for a card to find its background:
    // #FFE0B2 becomes FFE0B2 in both.
    return QString::fromLatin1(ec::fondo_de_estacion(area)).remove(QLatin1Char('#'));
}

// The one sheet of a panel: cards, clocks, notes and the three step buttons.
QString hoja_de_tarjetas()
{
    QString h;
    QStringList fondos{QString::fromLatin1(ec::FONDO_SIN_ESTACION)};
    for (const auto& f : ec::FONDO_ESTACION) {
        fondos << QString::fromLatin1(f.color);
    }
    // One rule is written per background colour, so a colour added to FONDO_ESTACION gets its rule
    // without a change here.
    for (const QString& f : fondos) {
        h +=
            QStringLiteral("QFrame#tarjeta[fondo=\"%1\"] { background: %2; }").arg(QString(f).remove('#'), f);
    }
    // The cards keep their light fills in both themes, so their text keeps the light colours.
    h += QStringLiteral("QFrame#tarjeta { border: 1px solid %1; border-radius: 6px; }"
                        "QFrame#tarjeta QLabel { background: transparent; border: none; color: %2; }"
                        "QFrame#tarjeta QLabel#platillo { font-weight: bold; font-size: 14pt; }"
                        "QFrame#tarjeta QLabel#nota { font-weight: bold; color: %3; background: white; "
                        "padding: 4px; }")
             .arg(estilos_qt::BORDE, estilos_qt::TEXTO, estilos_qt::TEJA.claro);
    // Asks color_por_espera for its colour with no time, at 12 and at 20 minutes, and writes a
    // rule for each. These samples have to reach every colour that function returns, or a clock
    // would find no rule for its own.
    for (const std::optional<std::int64_t> m :
         {std::optional<std::int64_t>{}, std::optional<std::int64_t>{12}, std::optional<std::int64_t>{20}}) {
        const QString c = QString::fromLatin1(ec::color_por_espera(m));
        h += QStringLiteral("QFrame#tarjeta QLabel#reloj[espera=\"%1\"] { font-weight: bold; color: %2; }")
                 .arg(c.mid(1), c);
    }
    const std::pair<QString, QString> pasos[] = {
        {QString::fromLatin1(estilos_qt::AZUL), QStringLiteral("white")},
        {QString::fromLatin1(estilos_qt::EXITO), QStringLiteral("white")},
        {QString::fromLatin1(estilos_qt::FONDO_ALT), QString(estilos_qt::TEXTO_BOTON)}};
    for (int i = 0; i < 3; ++i) {
        // Narrows the common button style to one object name: for i = 0 each QPushButton becomes
        // QPushButton#paso0, also in front of states such as hover. The number is the column that
        // tarjeta puts into the button's name.
        h += estilos_qt::estilo_boton(pasos[i].first, pasos[i].second)
                 .replace(QStringLiteral("QPushButton"), QStringLiteral("QPushButton#paso%1").arg(i));
    }
    return h;
}

} // namespace

// ---- one panel ----

_PanelEstacion::_PanelEstacion(Database& db, std::vector<FilaArea> areas,
                               Pantalla::EmpleadoGetter empleado_getter, std::function<void()> on_cambio,
                               QWidget* padre)
    : QWidget(padre)
    , m_db(db)
    , m_areas(std::move(areas))
    , m_empleado_getter(std::move(empleado_getter))
    , m_on_cambio(std::move(on_cambio))
{
    // Styled before its children come, so each is styled once as it is made.
    static const QString hoja = hoja_de_tarjetas();
    // The sheet depends neither on the station nor on the theme, so its text is built once and
    // shared by all panels.
    setStyleSheet(hoja);
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 8, 0, 0);
    fila->setSpacing(10);
    for (std::size_t i = 0; i < ec::COLUMNAS.size(); ++i) {
        const auto& c = ec::COLUMNAS[i];
        auto* marco = new QFrame(this);
        marco->setObjectName(QStringLiteral("columna"));
        marco->setStyleSheet(QStringLiteral("QFrame#columna { border: 1px solid %1; border-radius: 6px; }")
                                 .arg(QLatin1String(estilos_qt::BORDE)));
        auto* v = new QVBoxLayout(marco);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto* titulo = new QLabel(QString::fromUtf8(c.titulo), marco);
        titulo->setAlignment(Qt::AlignCenter);
        titulo->setStyleSheet(QStringLiteral("background: %1; color: %2; font-weight: bold; padding: 8px; "
                                             "border-top-left-radius: 6px; border-top-right-radius: 6px;")
                                  .arg(QLatin1String(c.fondo), QLatin1String(estilos_qt::TEXTO)));
        v->addWidget(titulo);
        auto* interior = new QWidget;
        auto* cartas = new QVBoxLayout(interior);
        cartas->setContentsMargins(8, 8, 8, 8);
        cartas->setSpacing(8);
        // The notice stays in the layout for good and is only shown or hidden, so it always holds
        // position 0 and cards can be inserted from 1.
        auto* vacio = etiqueta_con_nombre(QStringLiteral("—"), "ayuda", interior);
        vacio->setAlignment(Qt::AlignCenter);
        cartas->addWidget(vacio);
        // Takes up the spare height, which keeps a few cards at the top instead of spreading them
        // out.
        cartas->addStretch(1);
        v->addWidget(area_con_barras(interior, false), 1);
        fila->addWidget(marco, 1);
        // Keeps the three parts that refrescar changes: the heading, the notice and the layout of
        // the cards.
        m_columnas[i] = {titulo, vacio, cartas};
    }
}

std::optional<std::int64_t> _PanelEstacion::area_id() const
{
    // Only a panel with exactly one station has an id to give; a joined panel gives an empty
    // result.
    if (m_areas.size() == 1) {
        return m_areas.front().id;
    }
    return std::nullopt;
}

std::vector<QWidget*> _PanelEstacion::tarjetas(int columna) const
{
    std::vector<QWidget*> r;
    auto* cartas = m_columnas[columna].cartas;
    for (int i = 0; i < cartas->count(); ++i) {
        // The stretch is a layout item without a widget, so it gives null here and is skipped, as
        // is the notice. The result is a separate list, which lets the caller take cards out of
        // the layout while walking it.
        if (auto* w = cartas->itemAt(i)->widget(); w && w != m_columnas[columna].vacio) {
            r.push_back(w);
        }
    }
    return r;
}

int _PanelEstacion::refrescar()
{
    std::vector<std::int64_t> ids;
    ids.reserve(m_areas.size());
    for (const auto& a : m_areas) {
        ids.push_back(a.id);
    }
    Filas lineas;
    try {
        lineas = m_db.lineas_de_areas(ids);
    } catch (const std::exception&) {
        // An unreadable moment shows an empty screen; the next tick reads again.
        lineas.clear();
    }
    // Holds pointers into lineas, which must therefore stay unchanged until the cards are built. A
    // line whose state matches no column is not shown.
    std::array<std::vector<const Fila*>, 3> por_columna;
    for (const auto& l : lineas) {
        const std::string estado = l.texto("estado");
        for (std::size_t i = 0; i < ec::COLUMNAS.size(); ++i) {
            if (estado == ec::COLUMNAS[i].estado) {
                por_columna[i].push_back(&l);
            }
        }
    }
    for (std::size_t i = 0; i < ec::COLUMNAS.size(); ++i) {
        auto& col = m_columnas[i];
        // Never deleted at once: this may run inside the click of one of these cards.
        for (QWidget* w : tarjetas(static_cast<int>(i))) {
            // Taken out of the layout at once so that the insert positions below count only the
            // notice and the new cards, and hidden because the deletion waits for the event loop.
            col.cartas->removeWidget(w);
            w->hide();
            w->deleteLater();
        }
        const auto n = por_columna[i].size();
        QString titulo = QString::fromUtf8(ec::COLUMNAS[i].titulo);
        if (n > 0) {
            titulo += QStringLiteral("  (%1)").arg(n);
        }
        col.titulo->setText(titulo);
        col.vacio->setVisible(n == 0);
        int posicion = 1; // after the "—" notice, before the stretch
        for (const Fila* l : por_columna[i]) {
            col.cartas->insertWidget(posicion++, tarjeta(*l, static_cast<int>(i)));
        }
    }
    // Only the first two columns count as still to go out: with 3, 2 and 4 lines the result is 5.
    return static_cast<int>(por_columna[0].size() + por_columna[1].size());
}

QWidget* _PanelEstacion::tarjeta(const Fila& linea, int columna)
{
    // Every look comes from the panel's one sheet through these properties: a sheet per card
    // would be parsed again for each of them at every refresh.
    const std::string area = linea.texto("area_nombre");
    // Made without a parent; inserting it into the column's layout gives it one.
    auto* carta = new QFrame;
    carta->setObjectName(QStringLiteral("tarjeta"));
    carta->setProperty("fondo", clase_de_estacion(area));
    auto* v = new QVBoxLayout(carta);
    v->setContentsMargins(10, 8, 10, 10);
    v->setSpacing(6);

    auto* arriba = new QHBoxLayout;
    arriba->setSpacing(8);
    // This label is rich text, so stored names are escaped first; a < in a customer's name would
    // otherwise be read as the start of a tag.
    QString texto = QStringLiteral("<b>") + destino_de(linea).toHtmlEscaped() + QStringLiteral("</b>");
    // The station's badge helps only where a panel mixes several; with a single station every card
    // would repeat it. A station without a colour of its own gets no badge.
    if (m_areas.size() > 1) {
        if (const auto color = ec::color_de_estacion(area)) {
            texto +=
                QStringLiteral("&nbsp;&nbsp;<span style=\"background-color:%1; color:%2; font-weight:bold;\">"
                               "&nbsp;&nbsp;%3&nbsp;&nbsp;</span>")
                    .arg(q(*color), q(paleta::_color_texto_contrastante(*color)), q(area).toHtmlEscaped());
        }
    }
    texto +=
        QStringLiteral("&nbsp;&nbsp;<span style=\"color:%1;\">orden #%2</span>")
            .arg(QLatin1String(estilos_qt::GRIS_ORDEN.claro), q(linea.texto("numero_orden")).toHtmlEscaped());
    auto* destino = new QLabel(texto, carta);
    destino->setObjectName(QStringLiteral("destino"));
    destino->setTextFormat(Qt::RichText);
    arriba->addWidget(destino, 1);
    const auto minutos = ec::minutos_desde(linea.texto_opt("pedida_en"));
    auto* reloj = new QLabel(minutos ? QStringLiteral("⏱ %1 min").arg(*minutos) : QStringLiteral("—"), carta);
    reloj->setObjectName(QStringLiteral("reloj"));
    // Cut in the same way as the values in the sheet, so that the clock finds the rule for its
    // waiting time. Without a known time it shows a dash and takes the colour for no time.
    reloj->setProperty("espera", QString::fromLatin1(ec::color_por_espera(minutos)).mid(1));
    arriba->addWidget(reloj);
    v->addLayout(arriba);

    // The quantity is filled in first and the name last, so a percent sign in a product's name is
    // not taken for a placeholder. Two soups in a large size read "2 × Sopa (Grande)".
    QString platillo =
        QStringLiteral("%1 × %2").arg(linea.entero("cantidad")).arg(q(linea.texto("producto_nombre")));
    if (const auto p = linea.texto_opt("presentacion"); p && !p->empty()) {
        platillo += QStringLiteral(" (%1)").arg(q(*p));
    }
    auto* plato = new QLabel(platillo, carta);
    plato->setObjectName(QStringLiteral("platillo"));
    // As plain text the name is shown letter by letter, so it needs no escaping, unlike the line
    // above it.
    plato->setTextFormat(Qt::PlainText);
    plato->setWordWrap(true);
    v->addWidget(plato);

    if (const auto notas = linea.texto_opt("notas"); notas && !notas->empty()) {
        auto* nota = new QLabel(QStringLiteral("⚠  ") + q(*notas), carta);
        nota->setObjectName(QStringLiteral("nota"));
        nota->setTextFormat(Qt::PlainText);
        nota->setWordWrap(true);
        v->addWidget(nota);
    }

    // SIGUIENTE is read by column number, so its entries have to follow the order of COLUMNAS.
    const char* hacia = ec::SIGUIENTE[columna].hacia;
    const std::int64_t id = linea.entero("id");
    auto* boton = new QPushButton(QString::fromUtf8(ec::SIGUIENTE[columna].boton), carta);
    boton->setObjectName(QStringLiteral("paso%1").arg(columna));
    boton->setCursor(Qt::PointingHandCursor);
    boton->setMinimumHeight(38);
    // Keeps the Enter key from pressing a card's button when the panel sits inside a dialog.
    boton->setAutoDefault(false);
    // The id is copied because the row belongs to the refresh that made the card, and the card
    // outlives it.
    connect(boton, &QPushButton::clicked, this, errores::protegida([this, id, hacia] { mover(id, hacia); }));
    v->addWidget(boton);
    return carta;
}

void _PanelEstacion::mover(std::int64_t linea_id, const char* hacia)
{
    try {
        // Without a getter the change is passed on with no employee.
        m_db.cambiar_estado_linea(linea_id, hacia, m_empleado_getter ? m_empleado_getter() : std::nullopt);
    } catch (const ErrorDeRegla& e) {
        // Only broken rules are explained here. Any other exception leaves this method before the
        // refresh and reaches the guard around the click.
        messagebox::showerror(QStringLiteral("No se pudo"), errores::texto_de(e), this);
    }
    // The whole screen, refused or not: other devices may have moved things meanwhile.
    if (m_on_cambio) {
        // The callback refreshes every panel, this one included, so the panel refreshes itself
        // only when it has none.
        m_on_cambio();
    } else {
        refrescar();
    }
}

// ---- the screen ----

TabEstaciones::TabEstaciones(Database& db, EmpleadoGetter empleado_getter, bool oscuro, QWidget* padre)
    : Pantalla(db, std::move(empleado_getter), oscuro, padre)
{
    // Styled before its children come, so each is styled once as it is made.
    setStyleSheet(estilos_qt::hoja(oscuro));
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    capa->addWidget(etiqueta_con_nombre(QStringLiteral("👨🍳  Cocina y bar"), "encabezado", this));

    auto* cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(16, 12, 16, 12);
    cuerpo->setSpacing(8);
    auto* barra = new QHBoxLayout;
    barra->setSpacing(10);
    m_resumen = etiqueta_con_nombre({}, "etiqueta", this);
    barra->addWidget(m_resumen);
    barra->addStretch(1);
    barra->addWidget(etiqueta_con_nombre(QStringLiteral("Ver:"), "etiqueta", this));
    m_separadas = new QRadioButton(QStringLiteral("Separadas"), this);
    m_juntas = new QRadioButton(QStringLiteral("Juntas"), this);
    // Makes the two buttons exclusive: checking one unchecks the other.
    auto* grupo = new QButtonGroup(this);
    grupo->addButton(m_separadas);
    grupo->addButton(m_juntas);
    barra->addWidget(m_separadas);
    barra->addWidget(m_juntas);
    barra->addWidget(etiqueta_con_nombre(QStringLiteral("Se actualiza sola cada 5 segundos"), "ayuda", this));
    cuerpo->addLayout(barra);
    m_pestanas = new QTabWidget(this);
    cuerpo->addWidget(m_pestanas, 1);
    capa->addLayout(cuerpo, 1);

    // Separate tabs are the fallback for a missing setting, for a failed read and for any stored
    // value other than the joined view.
    std::string guardada = ec::VISTA_SEPARADAS;
    try {
        guardada = db.get_config(ec::CONFIG_VISTA, ec::VISTA_SEPARADAS).value_or(ec::VISTA_SEPARADAS);
    } catch (const std::exception&) {
        // The default view; the next change stores one.
    }
    (guardada == ec::VISTA_JUNTAS ? m_juntas : m_separadas)->setChecked(true);
    // Connected after the stored choice has been set, so restoring it neither writes it back nor
    // builds the tabs too early.
    connect(m_separadas, &QRadioButton::toggled, this, errores::protegida([this](bool marcado) {
                if (marcado) {
                    cambiar_vista(ec::VISTA_SEPARADAS);
                }
            }));
    // One change makes both buttons emit toggled; only the one that becomes checked acts, so the
    // view changes once.
    connect(m_juntas, &QRadioButton::toggled, this, errores::protegida([this](bool marcado) {
                if (marcado) {
                    cambiar_vista(ec::VISTA_JUNTAS);
                }
            }));

    // The order matters: refrescar fills the panels that armar_pestanas has just made.
    armar_pestanas();
    refrescar();
    m_timer.setInterval(ec::MS_ENTRE_REFRESCOS);
    connect(&m_timer, &QTimer::timeout, this, errores::protegida([this] { refrescar(); }, "estaciones"));
    m_timer.start();
}

QString TabEstaciones::vista() const
{
    // The buttons themselves hold the current view, so one has to be checked before armar_pestanas
    // asks.
    return QString::fromLatin1(m_juntas->isChecked() ? ec::VISTA_JUNTAS : ec::VISTA_SEPARADAS);
}

// Gives null for an index out of range, and also for the notice tab shown when there are no
// stations.
_PanelEstacion* TabEstaciones::panel(int pestana) const
{
    if (pestana < 0 || pestana >= static_cast<int>(m_paneles.size())) {
        return nullptr;
    }
    return m_paneles[pestana].panel;
}

void TabEstaciones::armar_pestanas()
{
    std::vector<FilaArea> areas;
    try {
        areas = db().listar_areas();
    } catch (const std::exception&) {
        // A failed read is treated as having no stations. The timer refreshes only panels that
        // exist, so the list of stations is read again when the view changes.
        areas.clear();
    }
    while (m_pestanas->count() > 0) {
        QWidget* w = m_pestanas->widget(0);
        m_pestanas->removeTab(0);
        // removeTab takes the page out without deleting it, so it has to be deleted separately.
        w->deleteLater();
    }
    // These entries point to the pages just given up for deletion. From here on entry i must
    // belong to tab i, since refrescar sets titles by that index.
    m_paneles.clear();
    auto al_cambiar = [this] { refrescar(); };
    if (areas.empty()) {
        auto* aviso = etiqueta_con_nombre(QStringLiteral("No hay estaciones dadas de alta."), "ayuda");
        aviso->setAlignment(Qt::AlignCenter);
        m_pestanas->addTab(aviso, QStringLiteral("  Estaciones  "));
        // An entry without a panel keeps the list as long as the row of tabs; refrescar skips it
        // and leaves its title alone.
        m_paneles.push_back({nullptr, {}});
        return;
    }
    if (vista() == QLatin1String(ec::VISTA_JUNTAS)) {
        auto* p = new _PanelEstacion(
            db(), areas, [this] { return empleado(); }, al_cambiar);
        m_pestanas->addTab(p, QStringLiteral("  Todas  "));
        m_paneles.push_back({p, QStringLiteral("Todas")});
        return;
    }
    for (const auto& a : areas) {
        // A list with one area makes this a single-station panel, which leaves the badges off its
        // cards.
        auto* p = new _PanelEstacion(
            db(), {a}, [this] { return empleado(); }, al_cambiar);
        m_pestanas->addTab(p, QStringLiteral("  %1  ").arg(q(a.nombre)));
        m_paneles.push_back({p, q(a.nombre)});
    }
}

void TabEstaciones::cambiar_vista(const char* valor)
{
    db().set_config(ec::CONFIG_VISTA, valor);
    // Compared as a string_view so that the characters count and not the pointers.
    QRadioButton* elegido = std::string_view(valor) == ec::VISTA_JUNTAS ? m_juntas : m_separadas;
    if (!elegido->isChecked()) {
        // Needed when the call does not come from the buttons. It emits toggled, which enters this
        // method again with the same value; the button is checked by then, so it goes no deeper.
        elegido->setChecked(true);
    }
    armar_pestanas();
    refrescar();
}

void TabEstaciones::refrescar()
{
    int total = 0;
    for (int i = 0; i < static_cast<int>(m_paneles.size()); ++i) {
        auto& p = m_paneles[i];
        if (!p.panel) {
            continue;
        }
        const int n = p.panel->refrescar();
        total += n;
        // The title is made from the stored name and not from the current title, or the counts
        // would pile up. Cocina with 3 dishes reads "Cocina (3)", and with none just the name.
        m_pestanas->setTabText(i, QStringLiteral("  ") + p.nombre +
                                      (n > 0 ? QStringLiteral(" (%1)").arg(n) : QString()) +
                                      QStringLiteral("  "));
    }
    // Adds up all panels: 3 and 2 give "5 por salir", while 0 gives "Al día".
    m_resumen->setText(total > 0 ? QStringLiteral("%1 por salir").arg(total) : QStringLiteral("Al día"));
}

} // namespace velmora
