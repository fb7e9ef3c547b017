// The main window: rail of screens, page stack, top bar, counters, blink and F-keys.
#include "qt_ui/ventana/app_qt.h"

#include "datos/database.h"
#include "datos/estaciones_comun.h"
#include "datos/respaldos_bd.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/kit/selector_archivos_qt.h"
#include "qt_ui/ventana/avisos_qt.h"
#include "qt_ui/ventana/sistema_qt.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

using namespace estilos_qt;

// Builds the main window from the static rail tables and the screen factories, then keeps it
// painted and counted. Each visible ident gets one rail button and one page, and the ident is the
// key that ties together the button, the screen and its scroll frame. _construir makes the top
// bar, the rail and the pages before it starts the counters, because counting writes straight to
// the bar's buttons. After that, rail clicks and F-keys go through mostrar, a timer drives
// actualizar_contadores, and repintar pushes theme and settings changes to the window and each
// page.
const ItemRail VENTAS{"ventas", "🛒 Caja", nullptr};

// The order here is both the rail order and the page order. An ident needs a factory in
// pantallas_qt to appear at all. Each label must keep its icon before the first blank, because the
// folded rail shows only that part.
const std::vector<GrupoRail> GRUPOS = {
    {"catalogo",
     "Catálogo",
     "📦",
     estilos_qt::PRIMARIO_DE_FABRICA,
     {{"inventario", "📦 Inventario", nullptr},
      {"proveedores", "🚚 Proveedores", "admin"},
      {"compras", "📥 Compras", "admin"}}},
    {"personas",
     "Personas",
     "👥",
     estilos_qt::COLOR_GRUPO_PERSONAS,
     {{"meseros", "\U0001F9D1\U0001F373 Meseros", nullptr},
      {"clientes", "👥 Clientes", nullptr},
      {"empleados", "👤 Empleados", "admin"}}},
    {"cobros",
     "Cobros y servicios",
     "💳",
     estilos_qt::COLOR_GRUPO_COBROS,
     {{"movimientos", "🔄 Entradas y Salidas", nullptr},
      {"mesas", "🍽 Distribución", nullptr},
      {"estaciones", "\U0001F468\U0001F373 Cocina y bar", nullptr},
      {"servicios", "🎀 Servicios", nullptr},
      {"promociones", "🏷 Promociones", nullptr}}},
    {"administracion",
     "Administración",
     "📊",
     estilos_qt::COLOR_GRUPO_ADMINISTRACION,
     {{"tickets", "🧾 Tickets", nullptr},
      {"reportes", "📊 Reportes / Balance", "ver_reportes"},
      {"auditoria", "🔍 Auditoría", "admin"},
      {"tablets", "📱 Tablets", "admin"}}},
};

// Looked up by ident in aplicar_plegado. An ident without an entry simply gets an empty tooltip,
// so a new rail item works before its help line is written.
const std::map<std::string, QString, std::less<>> AYUDAS = {
    {"ventas", "Cobrar: se busca el producto, se arma el ticket y se cierra la venta con su método de pago y "
               "su cambio."},
    {"inventario", "El catálogo: altas y bajas, precios, existencias y las presentaciones de cada producto."},
    {"proveedores", "A quién se le compra. De aquí salen los costos y las listas de compra."},
    {"compras", "Meter mercancía: sube la existencia y guarda el costo con el que se calcula la ganancia."},
    {"meseros",
     "Quién atiende las mesas. Cada comanda se abre a nombre de uno y su propina se le apunta a él."},
    {"clientes", "Quién compra. Guarda su descuento, su saldo pendiente y todo lo que se le ha vendido."},
    {"empleados", "Quién entra al sistema, con qué contraseña y qué puede hacer cada uno."},
    {"movimientos", "El dinero que entra y sale sin ser una venta: gastos del día, retiros, pagos sueltos."},
    {"mesas",
     "El salón: qué mesa está libre, ocupada o apartada, y por dónde se cobra la que ya pidió su cuenta."},
    {"estaciones", "Lo que la cocina y la barra tienen que preparar, en el orden en que entró."},
    {"servicios", "Lo que se cobra sin ser un producto del inventario: mano de obra, arreglos, extras."},
    {"promociones", "2x1, 3x2, descuentos y cambios de precio, cada uno con sus días y su vigencia."},
    {"tickets", "Las ventas ya hechas: buscar una, volver a imprimirla o hacer una devolución."},
    {"reportes",
     "Cuánto entró, cuánto se ganó y en qué se fue: el balance del día o del periodo que se pida."},
    {"auditoria",
     "Quién hizo qué y cuándo. Aquí queda lo que se borra, lo que se cambia de precio y quién lo hizo."},
    {"tablets", "Las tablets de los meseros: vincular una con su QR y ver cuáles están conectadas."},
};

namespace {

// Dynamic property that _agregar_pagina sets on the frame and on its screen; pagina_en reads it
// from the frame to get back to the screen inside.
const char* const PROPIEDAD_ID = "id_pantalla";

// An empty saved name and a failed read both end in the same default, so the window title and the
// top bar still get a text when the setting cannot be read.
QString nombre_del_negocio(Database& db)
{
    try {
        const std::string nombre = db.config_texto("nombre_farmacia", "Mi Restaurante");
        return nombre.empty() ? QStringLiteral("Mi Restaurante") : QString::fromStdString(nombre);
    } catch (const std::exception&) {
        return QStringLiteral("Mi Restaurante");
    }
}

// The top bar's white buttons; on the dark theme they take the dark panel instead of white.
QString estilo_blanco(bool oscuro, const QString& texto = {})
{
    // An empty texto means the theme's usual text colour; pintar_boton_alertas passes red instead
    // when something is late.
    return estilo_boton(FONDO_BOTON_BLANCO.de(oscuro),
                        texto.isEmpty() ? TEXTO_BOTON_BLANCO.de(oscuro) : texto, std::nullopt,
                        BORDE_BOTON_BLANCO.de(oscuro));
}

} // namespace

// ---- construction ----

VentanaPrincipal::VentanaPrincipal(Database& db, const FilaEmpleado& empleado, std::optional<bool> oscuro,
                                   QWidget* padre)
    : QMainWindow(padre)
    , m_db(db)
    , m_empleado(empleado)
{
    // A theme given by the caller wins over the saved one. It is settled before _construir, which
    // uses m_oscuro for the sheet, the bar's buttons and the context handed to the screens.
    m_oscuro = oscuro ? *oscuro : tema_oscuro_guardado(db);
    _construir(pantallas_qt::complementos());
}

// The raw widget and timer pointers belong to Qt's parent tree and the group spacers to their
// layout, so nothing is deleted by hand. The store is only referenced and must outlive the window.
VentanaPrincipal::~VentanaPrincipal() = default;

void VentanaPrincipal::_construir(const pantallas_qt::Complementos& complementos)
{
    // Stored before anything is built: the menu just below and _barra_superior take their optional
    // hooks from this member.
    m_complementos = complementos;
    // The top bar does not exist yet, so this call sets only the window title; _barra_superior
    // reads the name again for its label.
    _poner_nombre_del_negocio();
    iconos_qt::poner_icono_ventana(this, QStringLiteral("🍽"));
    resize(tamano_que_cabe(this, 1600, 900));
    setMinimumSize(900, 520);
    // The sheet goes on before the pages come: each page is then styled once as it arrives,
    // not all over again at the end.
    setStyleSheet(hoja(m_oscuro));

    auto* central = new QWidget(this);
    auto* capa = new QVBoxLayout(central);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    setCentralWidget(central);

    m_menu = menuBar();
    if (m_complementos.armar_menu) {
        m_complementos.armar_menu(*this, m_menu);
    }
    // Without entries an empty strip would only take room.
    m_menu->setVisible(!m_menu->actions().isEmpty());

    // The bar has to exist before actualizar_contadores runs further down, since that method sets
    // the texts of these buttons without checking for null.
    capa->addWidget(_barra_superior());

    auto* cuerpo = new QWidget(central);
    auto* fila = new QHBoxLayout(cuerpo);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);
    capa->addWidget(cuerpo, 1);

    m_rail = new QWidget;
    m_rail->setObjectName(QStringLiteral("rail"));
    m_capa_rail = new QVBoxLayout(m_rail);
    m_capa_rail->setContentsMargins(8, 12, 8, 12);
    m_capa_rail->setSpacing(4);
    m_marco_rail = area_con_barras(m_rail, false);
    fila->addWidget(m_marco_rail);
    m_stack = new QStackedWidget(cuerpo);
    fila->addWidget(m_stack, 1);
    // Read before any rail button is made, because _pintar_boton and aplicar_plegado depend on it.
    m_plegado = menu_plegado_guardado(m_db);

    // An administrator's m_permisos stays empty: _puede_ver answers yes for administrators before
    // it looks at the map.
    if (!m_empleado.entero("es_admin", 0)) {
        m_permisos = m_db.get_permisos_empleado(m_empleado.entero("id"));
    }
    // The callbacks given to the screens hold a guarded pointer instead of this, so a call that
    // arrives after the window is gone does nothing, or returns false for a checkout.
    QPointer<VentanaPrincipal> yo(this);
    // Carries the theme as it is at construction. Later changes reach the screens through
    // poner_oscuro in repintar.
    pantallas_qt::Contexto contexto{m_db, empleado_getter(), m_oscuro, es_admin(), m_permisos, {}, {}, {}};
    contexto.on_cobrar = [yo](std::int64_t comanda, std::optional<std::int64_t> cuenta) {
        return yo ? yo->_cobrar_cuenta(comanda, cuenta) : false;
    };
    contexto.al_cambiar_catalogo = [yo] {
        if (yo) {
            yo->_al_cambiar_catalogo();
        }
    };
    contexto.actualizar_contadores = [yo] {
        if (yo) {
            yo->actualizar_contadores();
        }
    };

    // The register first, then each group with what this employee may see.
    if (const auto* fabrica = pantallas_qt::fabrica_de(VENTAS.ident)) {
        // The register's colour is read from the settings, unlike the fixed group colours, which
        // is why repintar has to fetch it again. Without a register factory there is no such
        // button or page, and caja() returns null.
        _boton_nav(VENTAS.ident, QString::fromUtf8(VENTAS.label), color_de_la_caja(m_db), TEXTO_VENTAS);
        _agregar_pagina(VENTAS.ident, *fabrica, contexto);
    }
    for (const GrupoRail& grupo : GRUPOS) {
        // The visible items are gathered before the title is made, so that a group with nothing to
        // show leaves no title or gap behind. For an employee who is no administrator, Catálogo
        // keeps only Inventario, and Proveedores and Compras are dropped.
        std::vector<std::pair<const ItemRail*, const pantallas_qt::Fabrica*>> visibles;
        for (const ItemRail& item : grupo.items) {
            const auto* fabrica = pantallas_qt::fabrica_de(item.ident);
            if (fabrica && _puede_ver(item.permiso)) {
                visibles.emplace_back(&item, fabrica);
            }
        }
        if (visibles.empty()) {
            continue;
        }
        // The layout owns the spacer; the copy of the pointer lets _ajustar_rail_al_alto shrink
        // the gap from 10 to 4 pixels and back.
        m_huecos_de_grupo.push_back(new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
        m_capa_rail->addSpacerItem(m_huecos_de_grupo.back());
        auto* titulo = new QLabel(
            QString::fromUtf8(grupo.icono) + QStringLiteral("  ") + QString::fromUtf8(grupo.label), m_rail);
        m_capa_rail->addWidget(titulo);
        m_titulos.emplace_back(titulo, QString::fromUtf8(grupo.color));
        for (const auto& [item, fabrica] : visibles) {
            _boton_nav(item->ident, QString::fromUtf8(item->label), QString::fromUtf8(grupo.color),
                       QStringLiteral("white"));
            _agregar_pagina(item->ident, *fabrica, contexto);
        }
    }
    // The stretch takes the spare height, which keeps the fold button at the bottom of the rail.
    m_capa_rail->addStretch(1);
    m_plegar = boton_pintado(
        QString(), QStringLiteral("transparent"), [this] { alternar_plegado(); }, QStringLiteral("white"),
        std::nullopt, m_rail);
    m_plegar->setMinimumHeight(28);
    m_capa_rail->addWidget(m_plegar);

    // Needs all buttons and titles in place, since it walks both lists to set texts, tooltips and
    // visibility. The height check comes last because folding hides the titles and so changes what
    // the rail needs.
    aplicar_plegado();
    pintar_rail();
    _ajustar_rail_al_alto();
    // The height measured so far comes from before the window was laid out. The filter measures
    // again on each resize of the frame, including the first real one.
    m_marco_rail->installEventFilter(this);
    aplicar_atajos();

    // The first count never blinks: what is pending now is the starting point.
    m_hay_algo_atrasado = false;
    m_pendientes_antes = 0;
    // With 3 items already pending, the first actualizar_contadores compares 3 with 3 and stays
    // quiet; starting from 0 it would blink at every sign-in.
    for (const auto& estacion : avisos_qt::estaciones_para_alertas(m_db)) {
        m_pendientes_antes += estaciones_comun::resumen_de_estacion(estacion).total;
    }
    m_parpadeos = 0;
    // Made before the first count, because actualizar_contadores may start it through
    // empezar_a_parpadear. It stays stopped until then.
    m_timer_parpadeo = new QTimer(this);
    m_timer_parpadeo->setInterval(MS_DE_PARPADEO);
    connect(m_timer_parpadeo, &QTimer::timeout, this,
            errores::protegida([this] { _tic_parpadeo(); }, "parpadeo"));

    actualizar_contadores();
    // When no register page was built this does nothing: the stack stays on its first page and
    // m_pantalla_actual remains empty.
    mostrar(VENTAS.ident);

    // Changes that do not call back into the window, such as new kitchen items, show in the top
    // bar within about 5 seconds.
    m_timer_contadores = new QTimer(this);
    m_timer_contadores->setInterval(MS_ENTRE_CONTADORES);
    connect(m_timer_contadores, &QTimer::timeout, this,
            errores::protegida([this] { actualizar_contadores(); }, "contadores"));
    m_timer_contadores->start();
    m_timer_respaldo = new QTimer(this);
    m_timer_respaldo->setInterval(respaldos_bd::INTERVALO_RESPALDO_PERIODICO_MS);
    connect(m_timer_respaldo, &QTimer::timeout, this,
            errores::protegida(
                [this] {
                    _respaldo_periodico();
                    // A regression that dropped the store's locks shows here, not as lost sales.
                    selector_archivos_qt::revisar_candados(QStringLiteral("respaldo periódico"));
                },
                "respaldo periódico"));
    m_timer_respaldo->start();
}

// Returns the scroll frame around the bar, not the bar itself. Reads m_complementos for the
// actions of the notice buttons, so that member must be set before the call.
QWidget* VentanaPrincipal::_barra_superior()
{
    auto* barra = new QWidget;
    barra->setObjectName(QStringLiteral("barra_superior"));
    auto* fila = new QHBoxLayout(barra);
    fila->setContentsMargins(16, 6, 16, 6);
    fila->setSpacing(8);

    m_nombre = new EtiquetaQueSeEncoge(nombre_del_negocio(m_db), barra);
    m_nombre->setStyleSheet(QStringLiteral("font-weight: bold; font-size: %1pt;").arg(PT_MEDIANA));
    fila->addWidget(m_nombre, 1);
    fila->addStretch(0);

    // A slot of its own for the update button, so whatever the hook adds stays between the
    // business name and the notices. It remains empty without a hook.
    auto* hueco = new QHBoxLayout;
    hueco->setContentsMargins(0, 0, 0, 0);
    hueco->setSpacing(8);
    fila->addLayout(hueco);
    if (m_complementos.poner_actualizacion) {
        m_complementos.poner_actualizacion(*this, hueco);
    }

    // The outer lambda captures by reference and is used only inside this method; the click
    // handler copies what it needs, because it runs long after this method has returned. The
    // window is checked again after accion, since a dialog may have outlasted it.
    const auto blanco = [&](const QString& texto, const std::function<void(VentanaPrincipal&)>& accion,
                            std::function<void()> despues = {}) {
        QPointer<VentanaPrincipal> yo(this);
        auto* b = boton_pintado(
            texto, QStringLiteral("white"),
            [yo, accion, despues] {
                if (yo && accion) {
                    accion(*yo);
                }
                if (yo && despues) {
                    despues();
                }
            },
            QString(estilos_qt::TEXTO_BOTON), std::nullopt, barra);
        // Replaces the plain white look given by boton_pintado with the one for the current theme;
        // repintar does the same after a theme change.
        b->setStyleSheet(estilo_blanco(m_oscuro));
        // A notice without a dialog to open (its slot left empty) is shown and counted, but disabled.
        b->setEnabled(static_cast<bool>(accion));
        fila->addWidget(b);
        return b;
    };
    // The hook is tested before it is wrapped. A lambda around an empty function would itself
    // count as set, and blanco would leave the button enabled with nothing to open.
    const auto alertas = m_complementos.abrir_alertas;
    m_alertas = blanco(QStringLiteral("🔔 Alertas (0)"),
                       alertas ? std::function<void(VentanaPrincipal&)>([alertas](VentanaPrincipal& v) {
                           // Opening the alerts counts as having seen them, so the blinking ends
                           // before the dialog takes over.
                           v.dejar_de_parpadear();
                           alertas(v);
                       })
                               : std::function<void(VentanaPrincipal&)>());
    // Counts again once the notes action returns, so the number is right at once instead of at the
    // next timer tick.
    m_notas =
        blanco(QStringLiteral("📝 Notas"), m_complementos.abrir_notas, [this] { actualizar_contadores(); });
    m_promociones = blanco(QStringLiteral("🏷 Promociones (0)"), m_complementos.abrir_promociones);
    fila->addSpacing(12);

    m_usuario = new EtiquetaQueSeEncoge(QString(), barra);
    m_usuario->setObjectName(QStringLiteral("ayuda"));
    const std::string completo = m_empleado.texto("nombre_completo");
    // An employee without a full name is shown by the sign-in name.
    m_usuario->setText(QString::fromStdString(completo.empty() ? m_empleado.texto("usuario") : completo) +
                       (es_admin() ? QStringLiteral(" (Administrador)") : QStringLiteral(" (Empleado)")));
    fila->addWidget(m_usuario);

    // The text and colour are only a starting state; pintar_turno sets both from the store on the
    // first count.
    m_boton_turno = boton_pintado(
        QStringLiteral("💰 Abrir turno"), EXITO, [this] { _turno(); }, QStringLiteral("white"), std::nullopt,
        barra);
    fila->addWidget(m_boton_turno);
    m_cambiar_usuario = boton_pintado(
        QStringLiteral("Cambiar de usuario"), QStringLiteral("white"), [this] { _cambiar_usuario(); },
        QString(estilos_qt::TEXTO_BOTON), std::nullopt, barra);
    m_cambiar_usuario->setStyleSheet(estilo_blanco(m_oscuro));
    fila->addWidget(m_cambiar_usuario);

    // A narrow screen scrolls the bar sideways instead of cutting it.
    auto* marco = new QScrollArea;
    marco->setWidget(barra);
    marco->setWidgetResizable(true);
    marco->setFrameShape(QFrame::NoFrame);
    marco->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    marco->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Measured after the last widget was added, so the bar is as tall as its tallest content asks
    // for.
    marco->setFixedHeight(barra->sizeHint().height());
    return marco;
}

// Appends to the rail layout, so the order of the calls is the order on screen. The full label and
// the colours are kept with the button because folding replaces its text and each repaint rebuilds
// its sheet.
QPushButton* VentanaPrincipal::_boton_nav(const std::string& ident, const QString& label,
                                          const QString& fondo, const QString& color_texto)
{
    auto* b = boton_pintado(
        label, fondo, [this, ident] { mostrar(ident); }, color_texto, std::nullopt, m_rail);
    b->setMinimumHeight(38);
    m_capa_rail->addWidget(b);
    m_botones[ident] = Boton{b, fondo, color_texto, label};
    return b;
}

void VentanaPrincipal::_agregar_pagina(const std::string& ident, const pantallas_qt::Fabrica& fabrica,
                                       const pantallas_qt::Contexto& contexto)
{
    // The frame stands in the stack first and the screen is built inside it: moving a built
    // screen into the styled window would style and measure every widget of it again.
    QScrollArea* marco = area_con_barras(nullptr, true, m_stack);
    Pantalla* pantalla = nullptr;
    {
        CunaDePantalla cuna(marco->viewport());
        pantalla = fabrica(contexto);
    }
    // Built in place, a screen that took the focus while hidden would keep it for when its page
    // shows and would decide where the keyboard starts; built apart and moved in, it kept none.
    if (QWidget* foco = pantalla->focusWidget()) {
        foco->clearFocus();
    }
    // From here on the scroll frame owns the screen, and the stack owns the frame. m_pantallas and
    // m_marcos only point at them.
    marco->setWidget(pantalla);
    const QVariant id(QString::fromStdString(ident));
    pantalla->setProperty(PROPIEDAD_ID, id);
    marco->setProperty(PROPIEDAD_ID, id);
    m_stack->addWidget(marco);
    m_pantallas[ident] = pantalla;
    m_marcos[ident] = marco;
    // The maps are sorted by ident, so the page order has to be kept separately; repintar and
    // tras_configurar walk this list.
    m_orden.push_back(ident);
}

// ---- who, what and where ----

bool VentanaPrincipal::es_admin() const { return m_empleado.entero("es_admin", 0) != 0; }

std::optional<std::string> VentanaPrincipal::usuario() const
{
    // An employee row without a user name gives no value rather than an empty name, so callers can
    // tell the two apart.
    const std::string u = m_empleado.texto("usuario");
    return u.empty() ? std::nullopt : std::optional<std::string>(u);
}

Pantalla::EmpleadoGetter VentanaPrincipal::empleado_getter() const
{
    // The name is copied into the getter, which therefore does not depend on the window still
    // existing.
    return [u = usuario()] { return u; };
}

// The checks go from the widest right to the narrowest: no permission needed, administrator, the
// "admin" mark, then the flag. A flag missing from the map counts as denied, so without
// "ver_reportes" the reports item is hidden.
bool VentanaPrincipal::_puede_ver(const char* permiso) const
{
    if (!permiso) {
        return true;
    }
    if (es_admin()) {
        return true;
    }
    const std::string_view p(permiso);
    if (p == "admin") {
        return false;
    }
    const auto it = m_permisos.find(p);
    return it != m_permisos.end() && it->second;
}

QString VentanaPrincipal::etiqueta_de(std::string_view ident)
{
    if (ident == VENTAS.ident) {
        return QString::fromUtf8(VENTAS.label);
    }
    for (const auto& grupo : GRUPOS) {
        for (const auto& item : grupo.items) {
            if (ident == item.ident) {
                return QString::fromUtf8(item.label);
            }
        }
    }
    // The length is passed on because a string_view need not end in a null character.
    return QString::fromUtf8(ident.data(), static_cast<qsizetype>(ident.size()));
}

QString VentanaPrincipal::_icono_de(const QString& label)
{
    // "📦 Inventario" gives "📦", and a label without blanks comes back whole. With a leading blank
    // the first section is empty, so " Caja" falls through to its first character, "C".
    const QString icono = label.section(QLatin1Char(' '), 0, 0).trimmed();
    if (!icono.isEmpty()) {
        return icono;
    }
    const QString t = label.trimmed();
    if (t.isEmpty()) {
        return {};
    }
    // One character, a surrogate pair kept whole.
    return t.left(t.at(0).isHighSurrogate() && t.size() > 1 ? 2 : 1);
}

// Null also covers a screen that exists in the program but that this employee may not see, since
// no page was built for it.
Pantalla* VentanaPrincipal::pantalla(std::string_view ident) const
{
    const auto it = m_pantallas.find(ident);
    return it == m_pantallas.end() ? nullptr : it->second;
}

CajaRegistradora* VentanaPrincipal::caja() const
{
    // Null when there is no register page, and also when the page under that ident is another type
    // of screen. Callers must check.
    return dynamic_cast<CajaRegistradora*>(pantalla(VENTAS.ident));
}

std::vector<std::string> VentanaPrincipal::idents() const { return m_orden; }

int VentanaPrincipal::paginas() const { return m_stack->count(); }

QWidget* VentanaPrincipal::pagina_en(int n) const
{
    // The stack returns null for a position out of range, and that null is passed on.
    QWidget* marco = m_stack->widget(n);
    if (!marco) {
        return nullptr;
    }
    const QString id = marco->property(PROPIEDAD_ID).toString();
    if (Pantalla* p = pantalla(id.toStdString())) {
        return p;
    }
    return marco;
}

Pantalla* VentanaPrincipal::pagina_actual() const { return pantalla(m_pantalla_actual); }

QPushButton* VentanaPrincipal::boton_de_rail(std::string_view ident) const
{
    const auto it = m_botones.find(ident);
    return it == m_botones.end() ? nullptr : it->second.boton;
}

std::vector<QLabel*> VentanaPrincipal::titulos_de_grupo() const
{
    std::vector<QLabel*> r;
    for (const auto& [t, color] : m_titulos) {
        r.push_back(t);
    }
    return r;
}

std::vector<std::pair<QString, std::string>> VentanaPrincipal::atajos_hechos() const
{
    std::vector<std::pair<QString, std::string>> r;
    for (const auto& [atajo, hecho] : m_atajos) {
        r.push_back(hecho);
    }
    return r;
}

// ---- showing screens ----

void VentanaPrincipal::_refrescar_sin_fallar(Pantalla* p)
{
    // A screen that cannot refresh keeps what it showed.
    try {
        // Whatever is thrown is swallowed here, so that one failing screen cannot stop the loops
        // in repintar and tras_configurar before the others are refreshed.
        p->refrescar();
    } catch (...) {
    }
}

void VentanaPrincipal::mostrar(std::string_view ident)
{
    const auto it = m_pantallas.find(ident);
    if (it == m_pantallas.end()) {
        return;
    }
    // A copy of its own, because the caller may pass a view of m_pantalla_actual, which is
    // assigned below.
    const std::string nuevo(ident);
    if (!m_pantalla_actual.empty() && m_pantalla_actual != nuevo) {
        _pintar_boton(m_pantalla_actual, false);
    }
    // The lookup cannot miss: _agregar_pagina fills the frame map and the screen map together. The
    // refresh comes last, when the page is already the current one, and it also runs when the same
    // screen is asked for again.
    m_stack->setCurrentWidget(m_marcos.at(nuevo));
    m_pantalla_actual = nuevo;
    _pintar_boton(nuevo, true);
    _refrescar_sin_fallar(it->second);
}

void VentanaPrincipal::_pintar_boton(const std::string& ident, bool activo)
{
    const auto it = m_botones.find(ident);
    if (it == m_botones.end()) {
        return;
    }
    // The sheet is built by appending, and among equal selectors the later rule wins. The order
    // therefore matters: base style, active mark, then the folded paddings. An active folded
    // button keeps the left padding of its mark and only has the right one trimmed.
    QString sheet = estilo_boton(it->second.fondo, it->second.texto) +
                    QStringLiteral("QPushButton { text-align: left; }\n");
    if (activo) {
        sheet += QStringLiteral("QPushButton { border-left: 5px solid white; padding-left: 11px; }");
    }
    if (m_plegado) {
        // Only the icon: the room of the usual padding would cut a two-glyph emoji.
        sheet += activo ? QStringLiteral("QPushButton { padding-right: 2px; text-align: center; }")
                        : QStringLiteral(
                              "QPushButton { padding-left: 2px; padding-right: 2px; text-align: center; }");
    }
    it->second.boton->setStyleSheet(sheet);
}

// ---- the rail ----

void VentanaPrincipal::aplicar_plegado()
{
    const int ancho = m_plegado ? ANCHO_RAIL_PLEGADO : ANCHO_RAIL;
    // The frame holds the width; the rail fills what its scroll bar leaves, so no button hides under it.
    m_rail->setMaximumWidth(ancho);
    m_marco_rail->setFixedWidth(ancho);
    if (m_plegado) {
        m_plegar->setText(QStringLiteral("›"));
        m_plegar->setToolTip(QStringLiteral("Mostrar el menú completo"));
    } else {
        m_plegar->setText(QStringLiteral("‹  Ocultar menú"));
        m_plegar->setToolTip(QStringLiteral("Dejar solo los iconos"));
    }
    // Folded, the tooltip carries the full label because the button shows only the icon; unfolded,
    // it carries the help line. Each button is then repainted, as padding and alignment differ
    // between the two states.
    for (auto& [ident, b] : m_botones) {
        if (m_plegado) {
            b.boton->setText(_icono_de(b.label));
            b.boton->setToolTip(b.label);
        } else {
            b.boton->setText(b.label);
            const auto ayuda = AYUDAS.find(ident);
            b.boton->setToolTip(ayuda == AYUDAS.end() ? QString() : ayuda->second);
        }
        _pintar_boton(ident, ident == m_pantalla_actual);
    }
    for (auto& [titulo, color] : m_titulos) {
        titulo->setVisible(!m_plegado);
    }
}

void VentanaPrincipal::alternar_plegado()
{
    m_plegado = !m_plegado;
    // Saved at once, so the next window, after a restart or a change of user, opens with the rail
    // the same way.
    guardar_menu_plegado(m_db, m_plegado);
    aplicar_plegado();
    pintar_rail();
    _ajustar_rail_al_alto();
}

void VentanaPrincipal::pintar_rail()
{
    // The rule names the rail by its object name so that it does not spread to the buttons and
    // titles inside. The viewport gets the same colour for the area the rail does not cover.
    m_rail->setStyleSheet(QStringLiteral("QWidget#rail { background: %1; }").arg(color_del_rail(m_oscuro)));
    m_marco_rail->viewport()->setStyleSheet(QStringLiteral("background: %1;").arg(color_del_rail(m_oscuro)));
    for (auto& [titulo, color] : m_titulos) {
        // The titles lose their vertical padding while the rail is tight, which is why
        // _ajustar_rail_al_alto calls this method after changing the flag.
        titulo->setStyleSheet(
            QStringLiteral(
                "color: %1; font-weight: bold; font-size: %2pt; padding: %3px 8px; background: transparent;")
                .arg(color_de_seccion(color, m_oscuro))
                .arg(PT_CHICA)
                .arg(m_rail_apretado ? 0 : 4));
    }
    m_plegar->setStyleSheet(estilo_boton(QStringLiteral("transparent"),
                                         QString::fromLatin1(m_oscuro ? O_TEXTO_TENUE : TEXTO_TENUE),
                                         QString::fromLatin1(m_oscuro ? O_BORDE : BORDE)));
}

void VentanaPrincipal::_ajustar_rail_al_alto()
{
    const auto poner = [this](bool apretado) {
        if (apretado == m_rail_apretado) {
            return;
        }
        m_rail_apretado = apretado;
        m_capa_rail->setContentsMargins(8, apretado ? 4 : 12, 8, apretado ? 4 : 12);
        m_capa_rail->setSpacing(apretado ? 1 : 4);
        for (QSpacerItem* hueco : m_huecos_de_grupo) {
            hueco->changeSize(0, apretado ? 4 : 10, QSizePolicy::Minimum, QSizePolicy::Fixed);
        }
        pintar_rail();
        // Changing the size of a spacer already in a layout has no effect until the layout is
        // invalidated.
        m_capa_rail->invalidate();
    };
    // Goes back to the loose spacing first so that the natural height is what gets measured.
    // Measured while tight, the rail could seem to fit and flip between both states. If it needs
    // 700 pixels and the frame has 650, it is tightened; at 720 it stays loose.
    poner(false);
    if (m_capa_rail->minimumSize().height() > m_marco_rail->height()) {
        poner(true);
    }
}

bool VentanaPrincipal::eventFilter(QObject* objeto, QEvent* evento)
{
    // Only watches the resize; the event still goes to the base class and is not consumed.
    if (objeto == m_marco_rail && evento->type() == QEvent::Resize) {
        _ajustar_rail_al_alto();
    }
    return QMainWindow::eventFilter(objeto, evento);
}

// ---- the top bar ----

void VentanaPrincipal::_poner_nombre_del_negocio()
{
    const QString nombre = nombre_del_negocio(m_db);
    setWindowTitle(QStringLiteral("Velmora - ") + nombre);
    // The label is null during the first call, made before the top bar is built.
    if (m_nombre) {
        m_nombre->setText(nombre);
    }
}

void VentanaPrincipal::pintar_turno()
{
    std::optional<Fila> turno;
    try {
        turno = m_db.turno_abierto();
    } catch (const std::exception&) {
        return; // the button stays as it was
    }
    if (turno) {
        m_boton_turno->setText(QStringLiteral("🔒 Cerrar turno"));
        m_boton_turno->setStyleSheet(estilo_boton(PELIGRO));
    } else {
        m_boton_turno->setText(QStringLiteral("💰 Abrir turno"));
        m_boton_turno->setStyleSheet(estilo_boton(EXITO));
    }
}

void VentanaPrincipal::_turno()
{
    // The register runs its own shift action when there is one; otherwise the shared one is used.
    // The button is repainted either way, because the user may have cancelled.
    if (CajaRegistradora* c = caja()) {
        c->_turno();
    } else {
        caja_qt::turno(this, m_db, usuario());
    }
    pintar_turno();
}

// Runs on the timer, after the notes dialog and whenever a screen asks for it. Held sales add to
// the number shown but do not set off the blinking: 2 held sales and 3 pending items read "Alertas
// (5)".
void VentanaPrincipal::actualizar_contadores()
{
    pintar_turno();

    const std::int64_t en_espera = caja() ? static_cast<std::int64_t>(caja()->ventas_en_espera()) : 0;
    std::int64_t pendientes = 0;
    bool tarde = false;
    for (const auto& estacion : avisos_qt::estaciones_para_alertas(m_db)) {
        const auto resumen = estaciones_comun::resumen_de_estacion(estacion);
        pendientes += resumen.total;
        tarde = tarde || resumen.tarde;
    }
    m_hay_algo_atrasado = tarde;
    m_alertas->setText(QStringLiteral("🔔 Alertas (%1)").arg(en_espera + pendientes));
    // Only a rise blinks: from 3 to 4 it does, from 4 to 2 it does not. The lower number is stored
    // as well, so going from 2 to 3 afterwards blinks again.
    if (pendientes > m_pendientes_antes) {
        empezar_a_parpadear();
    }
    m_pendientes_antes = pendientes;
    // Applies the red text when something is late. During a blink it shows the unlit look until
    // the next tick.
    pintar_boton_alertas(false);

    std::size_t promociones = 0;
    // A failed read shows 0 promotions and lets the rest of the count go on.
    try {
        promociones = m_db.promociones_activas_hoy().size();
    } catch (const std::exception&) {
    }
    m_promociones->setText(QStringLiteral("🏷 Promociones (%1)").arg(promociones));

    int notas = 0;
    try {
        for (const auto& nota : m_db.get_notas_personalizadas()) {
            // Notes made only of blanks are not counted.
            if (!QString::fromStdString(nota).trimmed().isEmpty()) {
                ++notas;
            }
        }
    } catch (const std::exception&) {
        notas = 0;
    }
    m_notas->setText(notas > 0 ? QStringLiteral("📝 Notas (%1)").arg(notas) : QStringLiteral("📝 Notas"));
}

void VentanaPrincipal::pintar_boton_alertas(bool encendido)
{
    if (encendido) {
        m_alertas->setStyleSheet(
            estilo_boton(COLOR_PARPADEO, QStringLiteral("black"), std::nullopt, QString(BORDE_BOTON)));
    } else {
        m_alertas->setStyleSheet(
            estilo_blanco(m_oscuro, m_hay_algo_atrasado ? ROJO.de(m_oscuro) : QString()));
    }
}

void VentanaPrincipal::empezar_a_parpadear()
{
    // A new rise during a blink starts the full 12 ticks again, about 5.4 seconds at 450 ms each.
    m_parpadeos = PARPADEOS;
    m_timer_parpadeo->start(MS_DE_PARPADEO);
}

void VentanaPrincipal::dejar_de_parpadear()
{
    m_parpadeos = 0;
    m_timer_parpadeo->stop();
    pintar_boton_alertas(false);
}

void VentanaPrincipal::_tic_parpadeo()
{
    // Starting at 12, the button is lit on the odd values 11, 9, 7, 5, 3 and 1, which makes six
    // flashes. At 0 the timer stops with the button unlit.
    --m_parpadeos;
    if (m_parpadeos <= 0) {
        dejar_de_parpadear();
        return;
    }
    pintar_boton_alertas(m_parpadeos % 2 == 1);
}

// ---- F-keys ----

void VentanaPrincipal::aplicar_atajos()
{
    // The old shortcuts go first: two shortcuts on one key are ambiguous to Qt, and then neither
    // would fire its normal signal.
    for (auto& [atajo, hecho] : m_atajos) {
        delete atajo;
    }
    m_atajos.clear();
    std::vector<std::pair<QString, QString>> guardados;
    try {
        guardados = sistema_qt::atajos_guardados(m_db);
    } catch (const std::exception&) {
        return; // unreadable: no shortcuts
    }
    for (const auto& [tecla, destino] : guardados) {
        // Only what follows the first colon is the ident, so a target such as "x:ventas" opens
        // "ventas"; without a colon the whole text is used.
        const qsizetype dos_puntos = destino.indexOf(QLatin1Char(':'));
        const std::string ident = (dos_puntos < 0 ? destino : destino.mid(dos_puntos + 1)).toStdString();
        // A key saved for a screen this employee does not have is skipped, so a shortcut cannot
        // get around the rail's permissions.
        if (!pantalla(ident)) {
            continue;
        }
        auto* atajo = new QShortcut(QKeySequence(tecla), this);
        atajo->setContext(Qt::WindowShortcut);
        connect(atajo, &QShortcut::activated, this,
                errores::protegida([this, ident] { mostrar(ident); }, tecla));
        m_atajos.emplace_back(atajo, std::make_pair(tecla, ident));
    }
}

// ---- callbacks between screens ----

bool VentanaPrincipal::_cobrar_cuenta(std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num)
{
    CajaRegistradora* registro = caja();
    // A refusal leaves the current screen in place. A true result means the account is loaded and
    // its checkout scheduled, not that it was paid.
    if (!registro || !registro->cargar_comanda(comanda_id, cuenta_num)) {
        return false;
    }
    mostrar(VENTAS.ident);
    // After the current event: the caller closes its own window first.
    QPointer<Pantalla> destino(pantalla(VENTAS.ident));
    // The register is the timer's context object, so the call is dropped if that screen is
    // destroyed first.
    QTimer::singleShot(0, destino.data(),
                       errores::protegida(
                           [destino] {
                               if (auto* c = dynamic_cast<CajaRegistradora*>(destino.data())) {
                                   c->cobrar_ahora();
                               }
                           },
                           "cobrar cuenta"));
    return true;
}

void VentanaPrincipal::_al_cambiar_catalogo()
{
    // Repeats the register's search, so its list does not go on showing the catalogue as it was
    // before the change.
    if (CajaRegistradora* c = caja()) {
        c->_buscar();
    }
}

// ---- refreshing after configuration ----

void VentanaPrincipal::repintar()
{
    // Comes first because the sheet and the colours used below depend on the appearance settings
    // it loads.
    cargar_apariencia(m_db);
    const QString sheet = hoja(m_oscuro);
    setStyleSheet(sheet);
    _poner_nombre_del_negocio();
    const auto ventas = m_botones.find(VENTAS.ident);
    if (ventas != m_botones.end()) {
        ventas->second.fondo = color_de_la_caja(m_db);
    }
    for (auto& [ident, b] : m_botones) {
        _pintar_boton(ident, ident == m_pantalla_actual);
    }
    pintar_rail();
    // The alerts button is left out because its colour also depends on lateness and blinking. It
    // is handled just below, and only while no blink is running, so the ticks keep control of it.
    for (QPushButton* b : {m_notas, m_promociones, m_cambiar_usuario}) {
        if (b) {
            b->setStyleSheet(estilo_blanco(m_oscuro));
        }
    }
    if (m_alertas && m_parpadeos == 0) {
        pintar_boton_alertas(false);
    }
    for (const auto& ident : m_orden) {
        Pantalla* p = m_pantallas.at(ident);
        // The theme is set before the refresh, so that whatever the screen redraws already uses
        // the new colours.
        p->poner_oscuro(m_oscuro);
        p->setStyleSheet(sheet);
        _refrescar_sin_fallar(p);
    }
}

// The lighter counterpart of repintar: name and screen contents are read again, but no style is
// rebuilt.
void VentanaPrincipal::tras_configurar()
{
    _poner_nombre_del_negocio();
    for (const auto& ident : m_orden) {
        _refrescar_sin_fallar(m_pantallas.at(ident));
    }
}

void VentanaPrincipal::cambiar_tema(bool oscuro)
{
    // Set before repintar, which takes the theme from this member and not from an argument.
    m_oscuro = oscuro;
    guardar_tema_oscuro(m_db, oscuro);
    repintar();
}

// ---- the update checker ----

void VentanaPrincipal::fijar_buscador(std::function<void()> iniciar, std::function<void()> detener)
{
    // Both functions are replaced together and either may be empty; iniciar_buscador and
    // detener_buscador then do nothing.
    m_iniciar_buscador = std::move(iniciar);
    m_detener_buscador = std::move(detener);
}

void VentanaPrincipal::iniciar_buscador()
{
    if (m_iniciar_buscador) {
        m_iniciar_buscador();
    }
}

void VentanaPrincipal::detener_buscador()
{
    if (m_detener_buscador) {
        m_detener_buscador();
    }
}

} // namespace velmora
