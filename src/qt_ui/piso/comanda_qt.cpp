/*
 * Shows one order in a window, the menu on one side and the account on the other, and lets the
 * user add, remove, confirm, print, charge or cancel. The account is not kept here: each change
 * goes to the database and _pintar reads the lines and totals back, then calls the owner's change
 * callback. What the window does hold is the chosen person, empty for the whole table, and the
 * count of people, so _armar_personas has to run before _pintar. The buttons that act on the order
 * pass through _accion, which drops clicks arriving while another action runs.
 */
#include "qt_ui/piso/comanda_qt.h"

#include "datos/catalogo_comun.h"
#include "datos/database.h"
#include "datos/mesas_comun.h"
#include "documentos/impresion_comandas.h"
#include "documentos/reporte.h"
#include "documentos/ticket.h"
#include "escritorio/paleta.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/formularios_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/piso/permiso_admin_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"

#include <QAction>
#include <QColor>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace velmora {

namespace {

// Dark text on a light fill, white on a dark one; white for a colour that is not "#rrggbb".
QString texto_sobre(const QString& fondo)
{
    // The palette function throws on a colour it cannot parse; catching it here keeps a bad value
    // from stopping the building of a whole window.
    try {
        return QString::fromStdString(paleta::_color_texto_contrastante(fondo.toStdString()));
    } catch (const std::invalid_argument&) {
        return QStringLiteral("white");
    }
}

QLabel* titulo_en_negritas(const QString& texto, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(estilos_qt::PT_MEDIANA);
    l->setFont(f);
    return l;
}

// Compares by content, since the left side is a std::string, so the list may hold plain literals.
// _quitar_linea uses the answer to decide whether to ask for an administrator.
bool se_quita_sola(const std::string& estado)
{
    return std::any_of(ESTADOS_QUE_SE_QUITAN_SOLOS.begin(), ESTADOS_QUE_SE_QUITAN_SOLOS.end(),
                       [&](const char* e) { return estado == e; });
}

// Rows of the account table: one per line, and one per note right after its line.
const auto& NOMBRES_CUENTA()
{
    // Built on the first call and shared by all the rows. The order is a contract with
    // renglones_de_cuenta, which gives its values by position: adding a name here means adding a
    // value at the same place in both the line row and the note row.
    static const auto nombres = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{
        "id", "tipo", "cobrada", "platillo", "cantidad", "estado", "persona", "importe"});
    return nombres;
}

// Turns stored lines into table rows. A line of 2 "Taco" in presentation "Grande" at 45.0, with
// the note "sin cebolla", gives a row "Taco (Grande)", 2, P1, 90.0 and under it a row "    ↳ sin
// cebolla". Both carry the id of the line, so "tipo" is what tells them apart.
Filas renglones_de_cuenta(const Filas& lineas)
{
    Filas filas;
    // A line yields at most two rows, itself and its note, so the vector does not have to grow
    // inside the loop.
    filas.reserve(lineas.size() * 2);
    for (const auto& l : lineas) {
        // A line counts as paid once it points to a sale; _pintar, _imprimir_cuenta and the row
        // colour follow the same rule.
        const std::int64_t cobrada = l.es_nulo("venta_id") ? 0 : 1;
        std::string platillo = l.texto("producto_nombre");
        const std::string presentacion = l.texto("presentacion");
        if (!presentacion.empty()) {
            platillo += " (" + presentacion + ")";
        }
        // For this column only: the amounts under the table and on the buttons come from
        // total_de_cuenta, not from adding these up.
        const double importe = static_cast<double>(l.entero("cantidad")) * l.real("precio_unitario");
        // For a paid line "Cobrado" takes the place of the preparation state, so the table no
        // longer tells how far the kitchen got with it. A line without an account number is shown
        // as P1.
        filas.emplace_back(NOMBRES_CUENTA(),
                           std::vector<Valor>{l.entero("id"), std::string("linea"), cobrada, platillo,
                                              l.entero("cantidad"),
                                              cobrada ? std::string("Cobrado") : l.texto("estado"),
                                              "P" + std::to_string(l.entero("cuenta_num", 1)), importe});
        const std::string notas = l.texto("notas");
        if (!notas.empty()) {
            // Quantity and amount are null rather than zero, so the note's cells stay blank; the
            // amount column checks for null before formatting.
            filas.emplace_back(NOMBRES_CUENTA(), std::vector<Valor>{l.entero("id"), std::string("nota"),
                                                                    cobrada, "    ↳ " + notas, Nulo{},
                                                                    std::string(), std::string(), Nulo{}});
        }
    }
    return filas;
}

} // namespace

// ---- BotonesDeCategoria ----

BotonesDeCategoria::BotonesDeCategoria(QStringList categorias, AlElegir al_elegir,
                                       std::map<QString, QString> colores, AlCambiarColor al_cambiar_color,
                                       QWidget* padre)
    : QWidget(padre)
    , m_categorias(std::move(categorias))
    , m_al_elegir(std::move(al_elegir))
    , m_colores(std::move(colores))
    , m_al_cambiar_color(std::move(al_cambiar_color))
    , m_filas(new QVBoxLayout(this))
{
    // An empty list would make front() below invalid, so there is at least one button.
    if (m_categorias.isEmpty()) {
        m_categorias << QStringLiteral("Todas");
    }
    // The first category starts as chosen without calling m_al_elegir. The owner has to load its
    // own list the first time, as DialogoComanda does at the end of its constructor.
    m_elegida = m_categorias.front();
    m_filas->setContentsMargins(0, 0, 0, 0);
    m_filas->setSpacing(4);
    for (const QString& categoria : m_categorias) {
        auto* b = new QPushButton(categoria, this);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(34);
        // Inside a dialog Qt makes push buttons react to Enter; without this, Enter in a text
        // field could press a category.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this,
                errores::protegida([this, categoria](auto&&...) { elegir(categoria); }));
        // "Todas" stands for no filter and is not a category, so it gets no colour menu.
        if (categoria != QStringLiteral("Todas")) {
            b->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(b, &QWidget::customContextMenuRequested, this,
                    errores::protegida([this, b, categoria](const QPoint& donde) {
                        // The menu is a child of this widget, so it would live as long as the
                        // widget does; the unique_ptr deletes it when exec returns, or one menu
                        // would pile up for each right click.
                        std::unique_ptr<QMenu> menu(menu_de_color(categoria));
                        menu->exec(b->mapToGlobal(donde));
                    }));
        }
        // m_botones runs parallel to m_categorias: button i belongs to category i. boton() and
        // pintar() depend on it, so neither list may be reordered alone.
        m_botones.push_back(b);
    }
    pintar();
    // A widget that has not been sized yet reports a default width of Qt's that means nothing
    // here, so the first layout uses ANCHO_SIN_MEDIDA; resizeEvent corrects it later.
    acomodar(testAttribute(Qt::WA_Resized) && width() > 0 ? width() : ANCHO_SIN_MEDIDA);
}

// Returns null for a name not in the list, so callers have to check.
QPushButton* BotonesDeCategoria::boton(const QString& categoria) const
{
    const auto i = m_categorias.indexOf(categoria);
    return i < 0 ? nullptr : m_botones[static_cast<std::size_t>(i)];
}

void BotonesDeCategoria::resizeEvent(QResizeEvent* evento)
{
    QWidget::resizeEvent(evento);
    acomodar(evento->size().width());
}

// Spreads the buttons over rows according to the width. With room for 4 per row, buttons 0, 4 and
// 8 each open a new row. The division rounds down and the result is at least 1, so a very narrow
// widget still gets one button per row and the modulo below never divides by zero.
void BotonesDeCategoria::acomodar(int ancho)
{
    const int por_fila = std::max(1, ancho / ANCHO_POR_BOTON);
    // Resize events come in bursts while a window is dragged; the rows are rebuilt only when the
    // count per row changes.
    if (por_fila == m_por_fila) {
        return;
    }
    m_por_fila = por_fila;
    // Only the layouts and their items are destroyed. Deleting a layout item does not delete its
    // widget, so the buttons, still children of this widget, can be placed in the new rows.
    while (QLayoutItem* fila = m_filas->takeAt(0)) {
        if (QLayout* l = fila->layout()) {
            while (QLayoutItem* x = l->takeAt(0)) {
                delete x;
            }
        }
        delete fila;
    }
    QHBoxLayout* fila = nullptr;
    for (std::size_t i = 0; i < m_botones.size(); ++i) {
        if (i % static_cast<std::size_t>(por_fila) == 0) {
            fila = new QHBoxLayout;
            fila->setSpacing(4);
            m_filas->addLayout(fila);
        }
        fila->addWidget(m_botones[i]);
    }
    // The stretch goes only to the last row, which may be short: it keeps those buttons to the
    // left at their own width.
    if (fila) {
        fila->addStretch(1);
    }
}

// Restyles all the buttons from m_elegida and m_colores, so it must run after either changes. A
// category with a colour keeps it when chosen and shows the choice by its border; otherwise the
// border equals the fill and cannot be seen. One without a colour shows the choice by its
// background.
void BotonesDeCategoria::pintar()
{
    for (std::size_t i = 0; i < m_botones.size(); ++i) {
        const QString& categoria = m_categorias[static_cast<qsizetype>(i)];
        const bool elegida = categoria == m_elegida;
        const auto color = m_colores.find(categoria);
        if (color != m_colores.end()) {
            // 3 px of border and 5 px by 13 px inside make the standard 8 px by 16 px, so the
            // chosen one keeps its size.
            const QString relleno = color->second;
            const QString borde = elegida ? estilos_qt::PRIMARIO : relleno;
            // The hover shade divides the brightness by 1.06: a fill with value 255 drops to about
            // 240, enough to notice without changing the hue.
            m_botones[i]->setStyleSheet("QPushButton { background: " + relleno +
                                        "; color: black; border: 3px solid " + borde +
                                        "; border-radius: 8px; padding: 5px 13px; font-size: " +
                                        QString::number(estilos_qt::PT_CHICA) +
                                        "pt; font-weight: bold; }\nQPushButton:hover { background: " +
                                        QColor(relleno).darker(106).name() + "; }\n");
        } else if (elegida) {
            m_botones[i]->setStyleSheet(
                estilos_qt::estilo_boton(estilos_qt::PRIMARIO, texto_sobre(estilos_qt::PRIMARIO)));
        } else {
            m_botones[i]->setStyleSheet(
                estilos_qt::estilo_boton(estilos_qt::FONDO_ALT, QStringLiteral("black")));
        }
    }
}

// An unknown name changes nothing and calls nobody. Choosing the current category again does call
// back, which reloads the list. The repaint comes first so the button already shows the choice
// when the owner's callback runs.
void BotonesDeCategoria::elegir(const QString& categoria)
{
    if (!m_categorias.contains(categoria)) {
        return;
    }
    m_elegida = categoria;
    pintar();
    if (m_al_elegir) {
        m_al_elegir(categoria);
    }
}

// Builds the menu without showing it; the caller runs it and deletes it. The disabled first entry
// serves as a title.
QMenu* BotonesDeCategoria::menu_de_color(const QString& categoria)
{
    auto* menu = new QMenu(this);
    const auto guardado = m_colores.find(categoria);
    const QString actual = guardado == m_colores.end() ? QString() : guardado->second;
    const QString titulo = QStringLiteral("Color de «%1»").arg(categoria);
    menu->addAction(titulo)->setEnabled(false);
    for (const auto& [nombre, hex] : catalogo_comun::COLORES_DE_CATEGORIA) {
        QPixmap muestra(16, 16);
        muestra.fill(QColor(QString::fromLatin1(hex)));
        QAction* a = menu->addAction(QIcon(muestra), QString::fromUtf8(nombre));
        a->setCheckable(true);
        // The tick compares the text of the colours, so a saved colour that is not one of the list
        // ticks no entry.
        a->setChecked(actual == QLatin1String(hex));
        const QString color = QString::fromLatin1(hex);
        connect(a, &QAction::triggered, this,
                errores::protegida([this, categoria, color](auto&&...) { poner_color(categoria, color); }));
    }
    menu->addSeparator();
    QAction* otro = menu->addAction(QStringLiteral("Otro color…"));
    // The values are captured by copy because this function has returned by the time the entry is
    // pressed. The chooser starts at the current colour, or at the first of the list if there is
    // none; cancelling it gives an empty optional and nothing changes.
    connect(otro, &QAction::triggered, this, errores::protegida([this, categoria, actual, titulo](auto&&...) {
                const QString inicial = actual.isEmpty()
                                            ? QString::fromLatin1(catalogo_comun::COLORES_DE_CATEGORIA[0].hex)
                                            : actual;
                if (const auto elegido = messagebox::elegir_color(this, inicial, titulo)) {
                    poner_color(categoria, *elegido);
                }
            }));
    QAction* quitar = menu->addAction(QStringLiteral("Quitar el color"));
    quitar->setEnabled(!actual.isEmpty());
    connect(quitar, &QAction::triggered, this,
            errores::protegida([this, categoria](auto&&...) { poner_color(categoria, {}); }));
    return menu;
}

// An empty colour means remove it. The owner receives the value after aclarar, not the one picked,
// so what is saved matches what is painted; on removal it receives an empty string and must treat
// that as a deletion.
void BotonesDeCategoria::poner_color(const QString& categoria, const QString& color)
{
    QString guardado;
    if (color.isEmpty()) {
        m_colores.erase(categoria);
    } else {
        guardado = QString::fromStdString(catalogo_comun::aclarar(color.toStdString()));
        m_colores[categoria] = guardado;
    }
    pintar();
    if (m_al_cambiar_color) {
        m_al_cambiar_color(categoria, guardado);
    }
}

// ---- DialogoElegirCuenta ----

DialogoElegirCuenta::DialogoElegirCuenta(QWidget* padre, Database& db, std::int64_t comanda_id,
                                         std::vector<std::int64_t> cuentas, const QString& modo)
    : Dialogo(padre,
              modo == QStringLiteral("imprimir") ? QStringLiteral("¿Cómo imprimo la cuenta?")
                                                 : QStringLiteral("¿De quién se cobra?"),
              modo == QStringLiteral("imprimir") ? QStringLiteral("🧾") : QStringLiteral("💵"))
{
    // Any mode other than "imprimir" is taken as charging; the title and icon above follow the
    // same test.
    const bool imprimir = modo == QStringLiteral("imprimir");
    auto* cuerpo = poner_cuerpo(24, 18, 24, 18);
    cuerpo->setSpacing(8);
    auto* encabezado = new QLabel(emoji() + QStringLiteral("  ") + windowTitle(), this);
    encabezado->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    cuerpo->addWidget(encabezado);

    // Counts the accounts received, not the seats: with accounts 1 and 3 the text says 2 persons
    // and the buttons offered are P1 and P3.
    const QString n = QString::number(cuentas.size());
    auto* explicacion = new QLabel(
        QStringLiteral("Esta mesa se repartió entre %1 personas. ").arg(n) +
            (imprimir
                 ? QStringLiteral("Puedes llevarles un solo papel con todo, o uno por persona para que cada "
                                  "quien vea lo suyo.")
                 : QStringLiteral("Puedes cobrarles todo junto o de una en una — la mesa sigue abierta hasta "
                                  "que no quede nada.")),
        this);
    explicacion->setWordWrap(true);
    explicacion->setFixedWidth(360);
    estilos_qt::entintar(explicacion, estilos_qt::GRIS);
    cuerpo->addWidget(explicacion);

    // Makes the handler of each answer: it stores the choice and then accepts. Cancelling or
    // closing the window stores nothing, so m_resultado keeps its initial value and the callers
    // must look at its type before using the person.
    const auto responder = [this](EleccionDeCuenta r) {
        return [this, r] {
            m_resultado = r;
            accept();
        };
    };
    const QString separador = QStringLiteral("   —   ");
    // The amounts are read once, while the window is built. The button order is everything, then
    // one paper per person when printing, then each person, then cancel: three accounts give 6
    // buttons for printing and 5 for charging.
    m_botones.push_back(
        _boton((imprimir ? QStringLiteral("Un solo ticket con todo") : QStringLiteral("Toda la mesa")) +
                   separador + _dinero(static_cast<double>(db.total_de_cuenta(comanda_id).total)),
               estilos_qt::EXITO, responder({EleccionDeCuenta::Toda, 0})));
    if (imprimir) {
        m_botones.push_back(
            _boton(QStringLiteral("Un papel por persona") + separador + n + QStringLiteral(" tickets"),
                   estilos_qt::PRIMARIO, responder({EleccionDeCuenta::Separada, 0}),
                   texto_sobre(estilos_qt::PRIMARIO)));
    }
    for (const std::int64_t persona : cuentas) {
        m_botones.push_back(_boton(
            QStringLiteral("Solo P%1").arg(persona) + separador +
                _dinero(static_cast<double>(db.total_de_cuenta(comanda_id, persona).total)),
            estilos_qt::FONDO_ALT, responder({EleccionDeCuenta::Persona, persona}), QStringLiteral("black")));
    }
    for (auto* b : m_botones) {
        cuerpo->addWidget(b);
    }
    cuerpo->addSpacing(12);
    m_botones.push_back(_boton(
        QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON)));
    cuerpo->addWidget(m_botones.back());
    formularios::sin_botones_por_omision(this);
    terminar();
}

// ---- DialogoComanda ----

DialogoComanda::DialogoComanda(QWidget* padre, Database& db, std::int64_t comanda_id,
                               std::function<void()> on_cambio, Pantalla::EmpleadoGetter empleado_getter,
                               OnCobrar on_cobrar)
    : Dialogo(padre, QString(), QStringLiteral("🍽"))
    , m_db(db)
    , m_comanda_id(comanda_id)
    , m_on_cambio(std::move(on_cambio))
    , m_empleado_getter(std::move(empleado_getter))
    , m_on_cobrar(std::move(on_cobrar))
{
    // If the order is not there the constructor stops before creating any widget and m_existe
    // stays unset. Such a dialog can only be given to exec(), which reports it; the other methods
    // would use widgets that were never built.
    const auto comanda = m_db.obtener_comanda(comanda_id);
    if (!comanda) {
        return;
    }
    m_existe = true;
    // Decided once and needed from here on: it sets the title and band colour, hides the people
    // bar and fixes the number of people at one. It must be known before _armar_menu_y_cuenta
    // runs.
    m_para_llevar = comanda->texto("tipo") == TIPO_PARA_LLEVAR;
    const QString etiqueta = QString::fromStdString(etiqueta_de_comanda(comanda));
    const QString numero = QString::fromStdString(comanda->texto("numero_orden"));
    // A take-away order without a name is already named by its number.
    const bool sin_nombre =
        m_para_llevar && (!comanda->tiene("cliente") || comanda->texto("cliente").empty());
    // A table labelled "Mesa 4" with order number 17 reads "Mesa 4 — orden #17"; a take-away order
    // without a customer shows its label alone, so the number is not repeated.
    setWindowTitle(sin_nombre ? etiqueta : etiqueta + QStringLiteral(" — orden #") + numero);
    const QString emoji_ventana = m_para_llevar ? QStringLiteral("🥡") : QStringLiteral("🍽");
    if (m_para_llevar) {
        iconos_qt::poner_icono_ventana(this, emoji_ventana);
    }

    resize(tamano_que_cabe(this, 1180, 720));
    setMinimumSize(tamano_que_cabe(this, 860, 520));

    m_encabezado = new QLabel(emoji_ventana + QStringLiteral("  ") + etiqueta +
                                  (sin_nombre ? QString() : QStringLiteral("   ·   Orden #") + numero),
                              this);
    m_encabezado->setObjectName(QStringLiteral("encabezado_comanda"));
    const QString banda =
        m_para_llevar ? QString::fromLatin1(mesas_comun::COLOR_PARA_LLEVAR) : estilos_qt::PRIMARIO;
    m_encabezado->setStyleSheet("QLabel { background: " + banda + "; color: " + texto_sobre(banda) +
                                "; font-weight: bold; font-size: " + QString::number(estilos_qt::PT_MEDIANA) +
                                "pt; padding: 14px 20px; }");
    capa()->addWidget(m_encabezado);

    auto* cuerpo = new QWidget(this);
    auto* lados = new QHBoxLayout(cuerpo);
    lados->setContentsMargins(16, 12, 16, 12);
    lados->setSpacing(10);
    auto* menu = new QVBoxLayout;
    auto* cuenta = new QVBoxLayout;
    lados->addLayout(menu, 1);
    lados->addLayout(cuenta, 1);
    capa()->addWidget(cuerpo, 1);
    _armar_menu_y_cuenta(menu, cuenta);

    auto* pie = new QHBoxLayout;
    pie->setContentsMargins(16, 0, 16, 12);
    pie->setSpacing(8);
    m_total = titulo_en_negritas(QString(), this);
    m_propinas = new QLabel(this);
    estilos_qt::entintar(m_propinas, estilos_qt::GRIS);
    pie->addWidget(m_total);
    pie->addSpacing(12);
    pie->addWidget(m_propinas);
    pie->addStretch(1);
    m_cobrar = _boton(QStringLiteral("💵  Cobrar"), estilos_qt::EXITO,
                      [this] { _accion([this] { _cobrar(); }, "cobrar"); });
    m_cancelar = _boton(QStringLiteral("Cancelar orden"), estilos_qt::PELIGRO,
                        [this] { _accion([this] { _cancelar_orden(); }, "cancelar la orden"); });
    // Closing has nothing to save or undo, because added dishes are already in the database; they
    // stay there unconfirmed until somebody confirms or removes them.
    m_cerrar = _boton(
        QStringLiteral("Cerrar"), estilos_qt::FONDO_ALT, [this] { reject(); }, QStringLiteral("black"));
    pie->addWidget(m_cobrar);
    pie->addWidget(m_cancelar);
    pie->addWidget(m_cerrar);
    capa()->addLayout(pie);

    terminar();
    m_busqueda->setFocus();
    // The order matters: the menu reads the search field and the chosen category, _armar_personas
    // sets m_personas, and _pintar needs that number and the labels of the footer. _pintar also
    // calls m_on_cambio, so the owner hears from this dialog once before its constructor has
    // ended.
    _cargar_menu();
    _armar_personas();
    _pintar();
    formularios::sin_botones_por_omision(this);
}

// Creates the widgets of both halves and connects them but loads no rows; _cargar_menu and _pintar
// do that afterwards.
void DialogoComanda::_armar_menu_y_cuenta(QVBoxLayout* menu, QVBoxLayout* cuenta)
{
    // The menu.
    menu->addWidget(titulo_en_negritas(QStringLiteral("Menú"), this));
    m_busqueda = new QLineEdit(this);
    m_busqueda->setPlaceholderText(QStringLiteral("Buscar en el menú…"));
    // Each keystroke queries the database again, with no delay in between.
    connect(m_busqueda, &QLineEdit::textChanged, this,
            errores::protegida([this](auto&&...) { _cargar_menu(); }, "buscar en el menú"));
    menu->addWidget(m_busqueda);

    // "Todas" goes first so that it is the one chosen at the start, and _cargar_menu recognises it
    // by this exact text.
    QStringList categorias{QStringLiteral("Todas")};
    for (const auto& c : m_db.categorias_del_menu()) {
        categorias << QString::fromStdString(c);
    }
    std::map<QString, QString> colores;
    for (const auto& [categoria, color] : catalogo_comun::colores_de_categorias(m_db)) {
        colores[QString::fromStdString(categoria)] = QString::fromStdString(color);
    }
    // Choosing a category only reloads the menu. A colour is saved as soon as it is picked,
    // whatever happens to the order afterwards.
    m_categorias = new BotonesDeCategoria(
        categorias, [this](const QString&) { _cargar_menu(); }, std::move(colores),
        [this](const QString& categoria, const QString& color) {
            catalogo_comun::guardar_color_de_categoria(m_db, categoria.toStdString(), color.toStdString());
        },
        this);
    menu->addWidget(m_categorias);

    // Read once: the presentation column exists or not for the whole life of the window.
    m_usa_presentaciones = m_db.el_menu_usa_presentaciones();
    std::vector<Columna> columnas_menu;
    columnas_menu.emplace_back(
        QStringLiteral("Platillo"), [](const Fila& f) { return QVariant(texto_de(f, "nombre")); }, 210);
    if (m_usa_presentaciones) {
        columnas_menu.emplace_back(
            QStringLiteral("Presentación"),
            [](const Fila& f) {
                const QString p = texto_de(f, "presentacion");
                return QVariant(p.isEmpty() ? QStringLiteral("—") : p);
            },
            110);
    }
    // The column carries the bare number beside the formatted text, because as text 100 would be
    // ordered before 20.
    columnas_menu.emplace_back(
        QStringLiteral("Precio"), [](const Fila& f) { return QVariant(_dinero(f.real("precio"))); }, 80,
        [](const Fila& f) { return QVariant(f.real("precio")); }, true);
    columnas_menu.emplace_back(
        QStringLiteral("Va a"),
        [](const Fila& f) {
            const QString a = texto_de(f, "area");
            return QVariant(a.isEmpty() ? QStringLiteral("—") : a);
        },
        70, FuncionCelda{}, true);
    m_modelo_menu = new ModeloTabla(std::move(columnas_menu), {}, {}, {}, this);
    // The table is given the same action as the add button, with the same guard against a second
    // press.
    std::tie(m_tabla_menu, m_proxy_menu) =
        armar_tabla(m_modelo_menu, [this] { _accion([this] { _agregar(); }, "agregar un platillo"); });
    menu->addWidget(m_tabla_menu, 1);

    auto* captura = new QHBoxLayout;
    captura->addWidget(new QLabel(QStringLiteral("Cantidad:"), this));
    m_cantidad = new QSpinBox(this);
    static_assert(99 <= CANTIDAD_MAXIMA, "the field must stay within what the store takes");
    m_cantidad->setRange(1, 99);
    m_cantidad->setValue(1);
    captura->addWidget(m_cantidad);
    captura->addWidget(new QLabel(QStringLiteral("Nota:"), this));
    m_nota = new QLineEdit(this);
    captura->addWidget(m_nota, 1);
    m_agregar = _boton(QStringLiteral("+ Agregar"), estilos_qt::EXITO,
                       [this] { _accion([this] { _agregar(); }, "agregar un platillo"); });
    captura->addWidget(m_agregar);
    menu->addLayout(captura);
    auto* pista = new QLabel(
        QStringLiteral("Sin cebolla, término medio, en tostada… la nota viaja a la cocina con ese platillo."),
        this);
    pista->setWordWrap(true);
    estilos_qt::entintar(pista, estilos_qt::GRIS_CLARO);
    menu->addWidget(pista);

    // The account.
    cuenta->addWidget(titulo_en_negritas(QStringLiteral("La cuenta"), this));
    // The cells are created by _armar_personas, which empties and refills this layout; nothing
    // else should be placed in it. A take-away order keeps the bar hidden and empty.
    m_barra_personas = new QWidget(this);
    auto* filas_personas = new QVBoxLayout(m_barra_personas);
    filas_personas->setContentsMargins(0, 0, 0, 0);
    filas_personas->setSpacing(2);
    cuenta->addWidget(m_barra_personas);
    m_barra_personas->setVisible(!m_para_llevar);

    // The returned function keeps the pointer and not a copy of the text, so the field name has to
    // be a literal or something else that outlives the table.
    const auto texto = [](const char* campo) {
        return [campo](const Fila& f) { return QVariant(texto_de(f, campo)); };
    };
    std::vector<Columna> columnas_cuenta;
    columnas_cuenta.emplace_back(QStringLiteral("Cant."), texto("cantidad"), 50, FuncionCelda{}, true);
    columnas_cuenta.emplace_back(QStringLiteral("Platillo"), texto("platillo"), 220);
    columnas_cuenta.emplace_back(QStringLiteral("Estado"), texto("estado"), 100, FuncionCelda{}, true);
    columnas_cuenta.emplace_back(QStringLiteral("Persona"), texto("persona"), 60, FuncionCelda{}, true);
    columnas_cuenta.emplace_back(
        QStringLiteral("Importe"),
        [](const Fila& f) {
            return f.es_nulo("importe") ? QVariant(QString()) : QVariant(_dinero(f.real("importe")));
        },
        90, FuncionCelda{}, true);
    // A note is tested first, so it keeps its own colour even under a paid dish. An empty string
    // stands for no special colour.
    m_modelo_cuenta = new ModeloTabla(
        std::move(columnas_cuenta), {},
        [](const Fila& f) {
            if (f.texto("tipo") == "nota") {
                return QString::fromLatin1(CAFE_NOTA);
            }
            return f.entero("cobrada") ? QString::fromLatin1(GRIS_COBRADO) : QString();
        },
        {}, this);
    std::tie(m_tabla_cuenta, m_proxy_cuenta) = armar_tabla(m_modelo_cuenta);
    // A note row belongs under its dish: header sorting would part them.
    m_tabla_cuenta->setSortingEnabled(false);
    cuenta->addWidget(m_tabla_cuenta, 1);

    auto* acciones = new QHBoxLayout;
    m_quitar = boton_pintado(
        QStringLiteral("Quitar platillo"), estilos_qt::FONDO_ALT,
        [this] { _accion([this] { _quitar_linea(); }, "quitar un platillo"); }, estilos_qt::PELIGRO,
        std::nullopt, this);
    m_quitar->setStyleSheet(estilos_qt::estilo_boton(estilos_qt::FONDO_ALT, estilos_qt::PELIGRO, std::nullopt,
                                                     QString::fromLatin1(estilos_qt::PELIGRO)));
    const QString persona = QString::fromLatin1(mesas_comun::COLOR_PERSONA);
    m_confirmar = _boton(
        QStringLiteral("✓  Confirmar orden"), persona,
        [this] { _accion([this] { _confirmar_orden(); }, "confirmar la orden"); }, texto_sobre(persona));
    acciones->addWidget(m_quitar);
    acciones->addWidget(m_confirmar);
    acciones->addStretch(1);
    cuenta->addLayout(acciones);
    m_imprimir = _boton(
        QStringLiteral("🧾  Imprimir la cuenta"), estilos_qt::PRIMARIO,
        [this] { _accion([this] { _imprimir_cuenta(); }, "imprimir la cuenta"); },
        texto_sobre(estilos_qt::PRIMARIO));
    cuenta->addWidget(m_imprimir);
}

// A missing order is reported here and not in the constructor, over the parent's window because
// this one has no content. The caller gets Rejected, the same as for a window closed without doing
// anything.
int DialogoComanda::exec()
{
    if (!m_existe) {
        messagebox::showerror(QStringLiteral("No se pudo abrir"), QStringLiteral("Esa comanda no existe."),
                              parentWidget());
        return QDialog::Rejected;
    }
    return Dialogo::exec();
}

// Asked again for each action and not remembered, so the operation is recorded with whoever the
// getter names at that moment; without a getter there is no employee.
std::optional<std::string> DialogoComanda::_empleado() const
{
    return m_empleado_getter ? m_empleado_getter() : std::nullopt;
}

// Runs one action at a time. Message boxes turn the event loop, so clicks can still arrive in the
// middle of an action. An action that continues into another must call it directly, as
// _confirmar_orden does with _cobrar: through here it would be dropped. The flag is lowered by a
// plain statement, so proteger has to return even when the action throws.
void DialogoComanda::_accion(const std::function<void()>& accion, const char* donde)
{
    // A click that arrives while a box of the same action is open, or while a write runs, is
    // a second press of the same thing.
    if (m_en_curso) {
        return;
    }
    m_en_curso = true;
    errores::proteger(accion, QString::fromUtf8(donde));
    m_en_curso = false;
}

// Zero or less means no limit is set and becomes 99. It only decides whether the add-person cell
// is enabled; cambiar_comensales can still refuse.
std::int64_t DialogoComanda::_cupo()
{
    const std::int64_t cupo = m_db.cupo_de_comanda(m_comanda_id);
    return cupo > 0 ? cupo : 99;
}

// Search text and category apply together. No category is passed as an empty optional, not as the
// word "Todas".
void DialogoComanda::_cargar_menu()
{
    const QString categoria = m_categorias->elegida();
    const std::optional<std::string> filtro = categoria == QStringLiteral("Todas")
                                                  ? std::nullopt
                                                  : std::optional<std::string>(categoria.toStdString());
    m_modelo_menu->poner(m_db.menu_para_comanda(m_busqueda->text().toStdString(), filtro));
}

// Rebuilds the people bar from the database: three people give TOTAL, P1, P2, P3 and ＋.
// m_cuenta_activa must be set before the call, since it decides which cell is painted as chosen.
void DialogoComanda::_armar_personas()
{
    if (m_para_llevar) {
        m_personas = 1;
        return;
    }
    m_personas = m_db.comensales_de_comanda(m_comanda_id);
    const std::int64_t cupo = _cupo();
    auto* filas = static_cast<QVBoxLayout*>(m_barra_personas->layout());
    // As with the category buttons, this removes the rows and not the cells, which are dealt with
    // just below.
    while (QLayoutItem* fila = filas->takeAt(0)) {
        if (QLayout* l = fila->layout()) {
            while (QLayoutItem* x = l->takeAt(0)) {
                delete x;
            }
        }
        delete fila;
    }
    for (auto* c : m_celdas) {
        // Later, not now: the cell being clicked may be the one running this.
        c->hide();
        // Deletion waits for the event loop, so without hiding it first the old cell would stay
        // visible among the new ones.
        c->deleteLater();
    }
    m_celdas.clear();

    const QString naranja = QString::fromLatin1(mesas_comun::COLOR_PERSONA);
    const auto celda = [&](const QString& texto, bool elegida, std::function<void()> al_pulsar) {
        auto* b = boton_pintado(
            texto, elegida ? naranja : QString::fromLatin1(estilos_qt::FONDO_ALT), std::move(al_pulsar),
            elegida ? texto_sobre(naranja) : QStringLiteral("black"), std::nullopt, m_barra_personas);
        b->setMinimumHeight(30);
        m_celdas.push_back(b);
    };
    // An empty m_cuenta_activa means the whole table. An empty optional equals no number, so in
    // that case none of the P cells is painted as chosen.
    celda(QStringLiteral("TOTAL"), !m_cuenta_activa,
          [this] { _accion([this] { _elegir_persona(std::nullopt); }, "elegir una persona"); });
    for (std::int64_t p = 1; p <= m_personas; ++p) {
        celda(QStringLiteral("P%1").arg(p), m_cuenta_activa == p,
              [this, p] { _accion([this, p] { _elegir_persona(p); }, "elegir una persona"); });
    }
    // The true here only asks for the highlighted colour; this cell is never a selection.
    celda(QStringLiteral("＋"), true,
          [this] { _accion([this] { _agregar_persona(); }, "agregar una persona"); });
    // Works on the last cell, so it must directly follow the creation of ＋. The extra disabled
    // rule keeps the grey look, since the state has its own selector in the style sheet.
    if (m_personas >= cupo) {
        m_celdas.back()->setEnabled(false);
        m_celdas.back()->setStyleSheet(
            estilos_qt::estilo_boton(estilos_qt::FONDO_ALT, estilos_qt::GRIS_CLARO.claro) +
            QStringLiteral("QPushButton:disabled { background: %1; color: %2; }\n")
                .arg(estilos_qt::FONDO_ALT, estilos_qt::GRIS_CLARO.claro));
    }

    QHBoxLayout* fila = nullptr;
    for (std::size_t i = 0; i < m_celdas.size(); ++i) {
        if (i % mesas_comun::COLUMNAS_PERSONAS == 0) {
            fila = new QHBoxLayout;
            fila->setSpacing(2);
            filas->addLayout(fila);
        }
        fila->addWidget(m_celdas[i]);
    }
    // TOTAL and ＋ are always created, so the loop has made at least one row and the pointer is not
    // null.
    fila->addStretch(1);
}

// The bar is rebuilt first because that also refreshes m_personas, which _pintar uses to decide on
// the Persona column and the button text.
void DialogoComanda::_elegir_persona(std::optional<std::int64_t> persona)
{
    m_cuenta_activa = persona;
    _armar_personas();
    _pintar();
}

// Reads the lines and totals of the chosen person, or of everybody, and refreshes whatever depends
// on them. Called after each change that leaves the window open.
void DialogoComanda::_pintar()
{
    const Filas lineas = m_db.listar_lineas(m_comanda_id, m_cuenta_activa);
    m_modelo_cuenta->poner(renglones_de_cuenta(lineas));

    const bool varias = !m_para_llevar && m_personas > 1;
    // Column 3 is Persona, counting from zero in the order of columnas_cuenta; a column inserted
    // before it means changing this number.
    m_tabla_cuenta->setColumnHidden(3, !varias);
    // Uses the same _cuenta_activa() that _agregar passes to the database, so the button names the
    // person who will get the dish.
    m_agregar->setText(varias ? QStringLiteral("+ Agregar a P%1").arg(_cuenta_activa())
                              : QStringLiteral("+ Agregar"));

    const TotalesDeCuenta totales = m_db.total_de_cuenta(m_comanda_id, m_cuenta_activa);
    // Looks only at the lines shown. If P1 has paid and P2 has not, the whole table reads "Falta
    // pagar" while the tab of P2 still reads "Total de P2".
    const bool alguna_cobrada =
        std::any_of(lineas.begin(), lineas.end(), [](const Fila& l) { return !l.es_nulo("venta_id"); });
    QString total = alguna_cobrada ? QStringLiteral("Falta pagar") : QStringLiteral("Total");
    if (m_cuenta_activa) {
        total += QStringLiteral(" de P%1").arg(*m_cuenta_activa);
    }
    m_total->setText(total + QStringLiteral(": ") + _dinero(static_cast<double>(totales.total)));
    QStringList sugerencias;
    for (const auto& [porcentaje, con_propina] : totales.sugerencias_propina) {
        sugerencias << QStringLiteral("con %1%: ").arg(porcentaje) +
                           _dinero(static_cast<double>(con_propina));
    }
    m_propinas->setText(sugerencias.join(QStringLiteral("   ·   ")));
    m_cobrar->setEnabled(totales.lineas > 0);

    // Also reached by merely switching person, not just by changes to the order. The callback must
    // not lead back to a repaint of this window, which would call it again.
    if (m_on_cambio) {
        m_on_cambio();
    }
}

void DialogoComanda::_agregar()
{
    // Empty when no row is selected, for example after a search that leaves the menu without
    // results.
    const auto fila = fila_actual(m_tabla_menu, m_proxy_menu, m_modelo_menu);
    if (!fila) {
        messagebox::showinfo(QStringLiteral("Agregar platillo"),
                             QStringLiteral("Elige primero un platillo del menú."), this);
        return;
    }
    try {
        // Stored as "Sin confirmar", so the dish is on the account but still has to go through
        // _confirmar_orden. The variant is optional: a dish without one passes an empty value.
        // Only rule errors are answered here; others go up to _accion.
        m_db.agregar_linea(m_comanda_id, fila->entero("producto_id"), m_cantidad->value(),
                           fila->entero_opt("variante_id"), m_nota->text().toStdString(), _cuenta_activa(),
                           std::nullopt, "Sin confirmar");
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo agregar"), errores::texto_de(e), this);
        return;
    }
    // Cleared only after success, so a refused dish keeps its note and quantity for another try,
    // and the next dish does not inherit them.
    m_nota->clear();
    m_cantidad->setValue(1);
    _pintar();
}

// The new person is the current count plus one: with 2 people it asks about person 3, stores 3 and
// leaves P3 chosen, so the next dish goes to that person. If the database refuses, neither the
// count nor the selection changes.
void DialogoComanda::_agregar_persona()
{
    const std::int64_t n = m_personas;
    if (!messagebox::askyesno(
            QStringLiteral("Otra persona"),
            QStringLiteral("¿Agregar a la persona %1 en esta mesa?\n\nTendrá su propia pestaña para "
                           "apuntarle lo que pida.")
                .arg(n + 1),
            this)) {
        return;
    }
    try {
        m_db.cambiar_comensales(m_comanda_id, static_cast<double>(n + 1));
    } catch (const ErrorDeRegla& e) {
        messagebox::showinfo(QStringLiteral("No caben más"), errores::texto_de(e), this);
        return;
    }
    m_cuenta_activa = n + 1;
    _armar_personas();
    _pintar();
}

void DialogoComanda::_confirmar_orden()
{
    // With nothing pending the button still moves on: it goes to the charge or closes the window,
    // exactly as it would after confirming.
    const std::int64_t cuantos = m_db.platillos_sin_confirmar(m_comanda_id);
    if (cuantos == 0) {
        messagebox::showinfo(QStringLiteral("Nada por confirmar"),
                             QStringLiteral("Todo lo de esta mesa ya se mandó a preparar."), this);
        if (_cobra_al_confirmar()) {
            _cobrar();
        } else {
            done(QDialog::Accepted);
        }
        return;
    }
    QString pregunta =
        QStringLiteral("Se van a mandar %1 platillo(s) a la cocina y al bar.\n\nDespués de esto ya no "
                       "se pueden quitar sin desperdiciarlos.")
            .arg(cuantos);
    if (_cobra_al_confirmar()) {
        pregunta += QStringLiteral("\n\nEnseguida se pasa al cobro.");
    }
    if (!messagebox::askyesno(QStringLiteral("Confirmar orden"), pregunta, this)) {
        return;
    }
    // Returns the ids of the lines involved, and those are what gets printed, so dishes confirmed
    // in an earlier round are not on the new papers.
    const std::vector<std::int64_t> ids = m_db.confirmar_comanda(m_comanda_id, _empleado());
    // The dishes are sent: a paper that cannot be drawn or queued must not undo the rest.
    if (!ids.empty()) {
        errores::proteger([&] { imprimir_comandas_sin_esperar(m_db, m_comanda_id, ids); },
                          QStringLiteral("papeles de la cocina"));
    }
    // Called by hand because the branch that closes the window does not go through _pintar; when
    // charging follows, the owner is told a second time.
    if (m_on_cambio) {
        m_on_cambio();
    }
    if (_cobra_al_confirmar()) {
        // Refreshes the account before the charging boxes open over it. If the charge is cancelled
        // the window stays open with the dishes already sent.
        _pintar();
        _cobrar();
    } else {
        done(QDialog::Accepted);
    }
}

void DialogoComanda::_imprimir_cuenta()
{
    const std::vector<std::int64_t> cuentas = m_db.cuentas_de_comanda(m_comanda_id);
    if (cuentas.empty()) {
        messagebox::showinfo(QStringLiteral("La cuenta"), QStringLiteral("Todavía no hay nada que cobrar."),
                             this);
        return;
    }
    // One entry per paper, where an empty one means the whole table. With accounts 1 and 3,
    // everything gives one empty entry, separate papers give 1 and 3, and a single person gives
    // just that number. With only one account nothing is asked and the paper carries no person.
    std::vector<std::optional<std::int64_t>> papeles{std::nullopt};
    if (cuentas.size() > 1) {
        DialogoElegirCuenta elegir(this, m_db, m_comanda_id, cuentas, QStringLiteral("imprimir"));
        elegir.exec();
        const EleccionDeCuenta r = elegir.resultado();
        if (r.tipo == EleccionDeCuenta::Cancelada) {
            return;
        }
        if (r.tipo == EleccionDeCuenta::Separada) {
            papeles.assign(cuentas.begin(), cuentas.end());
        } else if (r.tipo == EleccionDeCuenta::Persona) {
            papeles = {r.persona};
        }
    }
    // Read after the question box, so the paper uses the order as it is now and not as it was when
    // the window opened.
    const auto comanda = m_db.obtener_comanda(m_comanda_id);
    if (!comanda) {
        messagebox::showerror(QStringLiteral("La cuenta"), QStringLiteral("Esa comanda no existe."), this);
        return;
    }
    // A name that is missing and one saved as empty end the same way, with a generic heading.
    std::string negocio = m_db.get_config("nombre_farmacia").value_or("");
    if (negocio.empty()) {
        negocio = "Restaurante";
    }
    const ConfigTicket config = m_db.get_ticket_config();
    // Order 17 with the label "Mesa 4" gives "cuenta_", the label as _sin_espacios returns it, and
    // "_orden17"; a paper for person 2 adds "_P2", so separate papers do not share a name.
    const QString base = QStringLiteral("cuenta_") +
                         QString::fromStdString(mesas_comun::_sin_espacios(etiqueta_de_comanda(comanda))) +
                         QStringLiteral("_orden") + QString::fromStdString(comanda->texto("numero_orden"));
    for (const auto& persona : papeles) {
        Filas lineas = m_db.listar_lineas(m_comanda_id, persona);
        // Paid lines are left off: the paper asks for what is still owed. A person whose lines are
        // all paid gets no paper, through the check that follows.
        lineas.erase(std::remove_if(lineas.begin(), lineas.end(),
                                    [](const Fila& l) { return !l.es_nulo("venta_id"); }),
                     lineas.end());
        if (lineas.empty()) {
            continue;
        }
        const ImagenDocumento imagen = generar_cuenta_imagen(
            negocio, *comanda, lineas, m_db.total_de_cuenta(m_comanda_id, persona), config, persona);
        mostrar_reporte(this, m_db, imagen, persona ? base + QStringLiteral("_P%1").arg(*persona) : base);
    }
}

void DialogoComanda::_quitar_linea()
{
    const auto fila = fila_actual(m_tabla_cuenta, m_proxy_cuenta, m_modelo_cuenta);
    if (!fila) {
        messagebox::showinfo(QStringLiteral("La cuenta"),
                             QStringLiteral("Elige primero un platillo de la cuenta."), this);
        return;
    }
    // A note row carries the id of its dish, so without this check removing the note would cancel
    // the dish.
    if (fila->texto("tipo") == "nota") {
        messagebox::showinfo(QStringLiteral("La cuenta"),
                             QStringLiteral("Eso es la nota de un platillo. Elige el platillo."), this);
        return;
    }
    const std::int64_t linea_id = fila->entero("id");
    // Only a hint of what the store will find: the store decides under its own lock.
    const auto linea = m_db.obtener_linea(linea_id);
    std::optional<std::string> administrador;
    std::optional<std::string> clave;
    // A line that can no longer be found is treated like one already in preparation: it asks for
    // permission, and the database gives the final answer.
    if (!linea || !se_quita_sola(linea->texto("estado"))) {
        const QString que = linea ? QString::fromStdString(linea->texto("cantidad")) + QStringLiteral(" × ") +
                                        QString::fromStdString(linea->texto("producto_nombre"))
                                  : QStringLiteral("ese platillo");
        DialogoPermisoAdmin permiso(this, que);
        if (permiso.exec() != QDialog::Accepted) {
            return;
        }
        // The user name is trimmed but the password is taken as typed, because spaces can be part
        // of it.
        administrador = permiso.usuario()->text().trimmed().toStdString();
        clave = permiso.clave()->text().toStdString();
    }
    // Overwrites the characters before releasing the string, since freeing memory does not erase
    // it. It runs on each way out of the write below: success, a rule error and any other
    // exception.
    const auto olvidar = [&clave] {
        if (clave) {
            std::fill(clave->begin(), clave->end(), '\0');
            clave.reset();
        }
    };
    try {
        // Removing is a change of state to "Cancelada", not a deletion of the line. Administrator
        // and password are empty when no permission was asked for.
        m_db.cambiar_estado_linea(linea_id, "Cancelada", _empleado(), administrador, clave);
    } catch (const ErrorDeRegla& e) {
        olvidar();
        messagebox::showerror(QStringLiteral("No se pudo quitar"), errores::texto_de(e), this);
        return;
    } catch (...) {
        // Clears the password and lets the error continue to _accion, which is where unexpected
        // errors are handled.
        olvidar();
        throw;
    }
    olvidar();
    _pintar();
}

// Checks in order that something is owed, that nothing is left unconfirmed and who pays, and only
// then hands over to the owner's callback. It takes no payment itself, and is also called directly
// from _confirmar_orden.
void DialogoComanda::_cobrar()
{
    const std::vector<std::int64_t> cuentas = m_db.cuentas_de_comanda(m_comanda_id);
    if (cuentas.empty()) {
        messagebox::showinfo(QStringLiteral("Cobrar"), QStringLiteral("Todavía no hay nada que cobrar."),
                             this);
        return;
    }
    // Counts over the whole order, so one person's unconfirmed dish holds back the charge of the
    // others as well.
    if (const std::int64_t n = m_db.platillos_sin_confirmar(m_comanda_id); n > 0) {
        messagebox::showwarning(
            QStringLiteral("Falta confirmar la orden"),
            QStringLiteral("Hay %1 platillo(s) que todavía no se mandan a la cocina.\n\nConfirma "
                           "la orden primero, o quítalos si el cliente ya no los quiere.")
                .arg(n),
            this);
        return;
    }
    // Stays empty for the whole table, which is also the case when there is a single account and
    // no question is asked.
    std::optional<std::int64_t> persona;
    if (cuentas.size() > 1) {
        DialogoElegirCuenta elegir(this, m_db, m_comanda_id, cuentas, QStringLiteral("cobrar"));
        elegir.exec();
        const EleccionDeCuenta r = elegir.resultado();
        if (r.tipo == EleccionDeCuenta::Cancelada) {
            return;
        }
        if (r.tipo == EleccionDeCuenta::Persona) {
            persona = r.persona;
        }
    }
    if (!m_on_cobrar) {
        messagebox::showerror(QStringLiteral("No se puede cobrar aquí"),
                              QStringLiteral("El cobro se hace en la Caja. Abre la mesa desde Distribución."),
                              this);
        return;
    }
    // A true answer closes the window, even if only one person was charged; with false it stays
    // open so the user can try again.
    if (m_on_cobrar(m_comanda_id, persona)) {
        done(QDialog::Accepted);
    }
}

void DialogoComanda::_cancelar_orden()
{
    // Read afresh, because the question needs the number, label and type, and the order may have
    // gone since the window opened.
    const auto comanda = m_db.obtener_comanda(m_comanda_id);
    if (!comanda) {
        messagebox::showerror(QStringLiteral("No se pudo cancelar"), QStringLiteral("Esa comanda no existe."),
                              this);
        return;
    }
    const bool de_mesa = comanda->texto("tipo") != TIPO_PARA_LLEVAR;
    // Order 17 of "Mesa 4" asks "¿Cancelar la orden #17 (Mesa 4)?" and adds that the table becomes
    // free; a take-away order has no table to free and ends after "No se cobra nada".
    const QString pregunta = QStringLiteral("¿Cancelar la orden #%1 (%2)?\n\nNo se cobra nada")
                                 .arg(QString::fromStdString(comanda->texto("numero_orden")),
                                      QString::fromStdString(etiqueta_de_comanda(comanda))) +
                             (de_mesa ? QStringLiteral(" y la mesa queda libre.") : QStringLiteral("."));
    if (!messagebox::askyesno(QStringLiteral("Cancelar orden"), pregunta, this)) {
        return;
    }
    try {
        m_db.cancelar_comanda(m_comanda_id, _empleado());
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo cancelar"), errores::texto_de(e), this);
        return;
    }
    // Calls the owner directly instead of through _pintar, as this window is about to close. A
    // refused cancellation returns earlier, leaving the window open and the owner unnotified.
    if (m_on_cambio) {
        m_on_cambio();
    }
    done(QDialog::Accepted);
}

} // namespace velmora
