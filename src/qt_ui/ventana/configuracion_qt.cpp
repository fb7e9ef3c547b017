/*
 * Turns a fixed table of lines into the main window's menu bar and implements the settings dialogs
 * for business data, cashier permissions and system colour. The real window is first wrapped in a
 * `Ventana`, a set of callbacks, so the menu and its openers depend on those operations and not on
 * the window class. `armar_menu` filters and groups the table, then ties each line's opener to an
 * action that shares one heap-held context. A chosen line runs its dialog modally; when that
 * dialog reports something stored, the opener calls the matching window operation to refresh,
 * repaint or reload shortcuts. The dialogs write to the store themselves and leave the follow-up
 * to the menu.
 */
#include "qt_ui/ventana/configuracion_qt.h"
#include "qt_ui/kit/ajuste_qt.h"

#include "caja/catalogos_sat.h"
#include "datos/database.h"
#include "qt_ui/caja/cobros_qt.h"
#include "qt_ui/kit/apariencia_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/piso/areas_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"
#include "qt_ui/salida/ticket_qt.h"
#include "qt_ui/ventana/app_qt.h"
#include "qt_ui/ventana/integraciones_qt.h"
#include "qt_ui/ventana/mantenimiento_qt.h"
#include "qt_ui/ventana/sistema_qt.h"
#include "qt_ui/ventana/ver_qt.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace velmora::configuracion_qt {

namespace {

// This text is also the access rule: `armar_menu` drops lines whose menu equals it when the
// employee is not an administrator. A line that spells its menu differently would escape that
// filter. The "&" marks the keyboard mnemonic in Qt.
constexpr const char* CONFIGURACION = "&Configuración";
constexpr const char* VER = "&Ver";

// A dialog run modally: true when it closed accepted and stored something.
template <class D> bool guardo(D& dialogo)
{
    // `exec` blocks until the dialog closes, so `guardado` is read after the user's last action.
    // Cancelling ends in `reject`, which makes this false whatever the flag says.
    return dialogo.exec() == QDialog::Accepted && dialogo.guardado();
}

// Calling an empty `std::function` throws `std::bad_function_call`, so an operation the window
// does not offer has to be tested before it is run.
void si_ofrece(const std::function<void()>& operacion)
{
    if (operacion) {
        operacion();
    }
}

// A line that only shows D, built over the window with the store.
template <class D> void mostrar(Contexto& c, QAction*)
{
    D d(c.ventana.widget, c.db);
    d.exec();
}

// A line that opens D over the window and, once it stored something, runs the window's `tras`.
template <class D, std::function<void()> Ventana::*tras> void y_luego(Contexto& c, QAction*)
{
    // The member pointer `tras` is fixed at compile time, but the callback it names is read from
    // the window when the line is chosen. The callback runs while the closed dialog still exists,
    // since `d` is destroyed at the end of the function.
    D d(c.ventana.widget, c.db);
    if (guardo(d)) {
        si_ofrece(c.ventana.*tras);
    }
}

QLabel* etiqueta(const QString& texto, const char* objeto, QWidget* padre)
{
    // Word wrap lets a long caption grow downwards instead of widening the dialog. The object name
    // gives style sheets a selector for the label.
    auto* l = new QLabel(texto, padre);
    l->setObjectName(QString::fromLatin1(objeto));
    l->setWordWrap(true);
    return l;
}

QString gris() { return QString::fromLatin1(estilos_qt::FONDO_ALT); }

const QString OSCURO_TEXTO = QString(estilos_qt::TEXTO_BOTON);

// The closing row of a settings dialog, to the right: "Guardar" (returned) and "Cancelar".
QPushButton* guardar_y_cancelar(Dialogo* d, QVBoxLayout* cuerpo, std::function<void()> guardar)
{
    // The layout has no parent until `addLayout` hands it to `cuerpo`, which then owns it. The
    // leading stretch takes the spare width and pushes both buttons to the right. "Cancelar" goes
    // through `reject`, so `guardo` reports false and the window does nothing afterwards.
    auto* abajo = new QHBoxLayout;
    abajo->addStretch(1);
    auto* b = boton_de_accion(d, QStringLiteral("Guardar"), QString::fromLatin1(estilos_qt::EXITO),
                              std::move(guardar));
    abajo->addWidget(b);
    abajo->addWidget(boton_de_accion(
        d, QStringLiteral("Cancelar"), gris(), [d] { d->reject(); }, OSCURO_TEXTO));
    cuerpo->addLayout(abajo);
    return b;
}

// Keeps the window's callbacks and the context that refers to them in one object.
// `contexto.ventana` is a reference to the sibling member, so a copied or moved `Sosten` would
// still point into the old one; `armar_menu` therefore builds it in place with `make_shared` and
// shares the pointer.
struct Sosten
{
    Sosten(Ventana v, Database& db, EmpleadoGetter g)
        : ventana(std::move(v))
        , contexto{ventana, db, std::move(g)}
    {
    }
    // Must stay declared before `contexto`: members are initialised in declaration order, and the
    // context binds a reference to this one.
    Ventana ventana;
    Contexto contexto;
};

} // namespace

// The menu's lines, in the order shown. An entry exists once its dialog has a line here: a new
// dialog adds one line at its place in this table, as
//     {CONFIGURACION, "Implementación", "Impresoras…", [](Contexto& c, QAction*) { ... }},
// and a line without text ({menu, submenu, nullptr, {}}) is a separator, drawn only between
// present entries. Menus and submenus left empty are not shown.
const std::vector<Entrada>& entradas()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and can serve as the default argument of `armar_menu`. Position matters twice: it sets
    // the order of lines inside a submenu, and the first appearance of a menu or submenu sets its
    // place among the others.
    static const std::vector<Entrada> tabla = {
        // "Mi Sistema"
        {CONFIGURACION, "Mi Sistema", "Información de la tienda…",
         y_luego<DialogoInfoNegocio, &Ventana::tras_configurar>},
        {CONFIGURACION, "Mi Sistema", "Cambiar logo…",
         [](Contexto& c, QAction*) {
             if (sistema_qt::cambiar_logo(c.ventana.widget, c.db)) {
                 refrescar_todo(c.ventana);
             }
         }},
        {CONFIGURACION, "Mi Sistema", "Correo…", mostrar<DialogoCorreo>},
        {CONFIGURACION, "Mi Sistema", "Facturación (CFDI)…", mostrar<DialogoFacturacion>},
        {CONFIGURACION, "Mi Sistema", "Terminal de cobro…", mostrar<DialogoTerminal>},
        {CONFIGURACION, "Mi Sistema", "Cobros con terminal…", mostrar<DialogoCobrosTerminal>},

        // "Implementación"
        {CONFIGURACION, "Implementación", "Ticket…", y_luego<DialogoConfigTicket, &Ventana::tras_configurar>},
        {CONFIGURACION, "Implementación", "Impresoras…", mostrar<DialogoImpresoras>},
        {CONFIGURACION, "Implementación", "Áreas y sus impresoras…",
         [](Contexto& c, QAction*) {
             areas_qt::DialogoAreas d(c.ventana.widget, c.db, c.empleado_getter);
             d.exec();
         }},
        {CONFIGURACION, "Implementación", "Atajos de teclado…",
         [](Contexto& c, QAction*) {
             // The destinations are worked out when the line is chosen, not when the menu is
             // built, so the dialog offers the screens the window reports at that moment.
             sistema_qt::DialogoAtajos d(c.ventana.widget, c.db, destinos_de_atajos(c.ventana));
             if (guardo(d)) {
                 si_ofrece(c.ventana.aplicar_atajos);
             }
         }},
        {CONFIGURACION, "Implementación", "Permisos de Cajero…",
         [](Contexto& c, QAction*) {
             DialogoPermisosCajero d(c.ventana.widget, c.db, c.empleado_getter);
             if (guardo(d)) {
                 si_ofrece(c.ventana.tras_configurar);
             }
         }},

        // "Visualización"
        {CONFIGURACION, "Visualización", "Tema oscuro",
         [](Contexto& c, QAction* accion) { c.ventana.cambiar_tema(accion->isChecked()); }, true},
        {CONFIGURACION, "Visualización", "Color del sistema…",
         y_luego<DialogoColorSistema, &Ventana::repintar>},
        {CONFIGURACION, "Visualización", "Apariencia (tablas, letra, Caja)…",
         y_luego<apariencia_qt::DialogoApariencia, &Ventana::repintar>},

        // "BD"
        {CONFIGURACION, "BD", "Exportar BD…",
         [](Contexto& c, QAction*) { mantenimiento_qt::exportar_bd(c.ventana.widget, c.db); }},
        {CONFIGURACION, "BD", "Importar BD…",
         [](Contexto& c, QAction*) {
             // Replaced, or closed by a failed replacement: either way the window has nothing
             // left to work with, and the next start opens what is on disk.
             if (mantenimiento_qt::importar_bd(c.ventana.widget, c.db, c.ventana.cerrar_tras_importar) ||
                 c.db.cerrada()) {
                 // `cerrada` is consulted only when `importar_bd` returned false, because `||`
                 // stops at the first true operand. An import that returns false and leaves the
                 // database open keeps the window running.
                 si_ofrece(c.ventana.cerrar);
             }
         }},
        {CONFIGURACION, "BD", nullptr, {}},
        {CONFIGURACION, "BD", "Eliminar BD-Ejemplo…",
         [](Contexto& c, QAction*) {
             if (mantenimiento_qt::eliminar_bd_ejemplo(c.ventana.widget, c.db, c.empleado_getter)) {
                 refrescar_todo(c.ventana);
             }
         }},
        {CONFIGURACION, "BD", nullptr, {}},
        {CONFIGURACION, "BD", "Depurar Sistema…",
         [](Contexto& c, QAction*) {
             mantenimiento_qt::DialogoDepurar d(c.ventana.widget, c.db, c.empleado_getter);
             d.exec();
         }},
        {CONFIGURACION, "BD", "Empezar de cero (borrar historial)…",
         [](Contexto& c, QAction*) {
             mantenimiento_qt::DialogoBorrarHistorial d(c.ventana.widget, c.db, c.empleado_getter);
             // Acceptance alone is not enough: the pages are reloaded when the dialog also reports
             // that it erased something.
             if (d.exec() == QDialog::Accepted && d.borrado()) {
                 refrescar_todo(c.ventana);
             }
         }},

        // "&Ver", for everybody: the information pages, contact and version go here, with a
        // separator before "Versión".
        {VER, "", "Nosotros",
         [](Contexto& c, QAction*) { ver_qt::abrir_nosotros(c.ventana.widget, c.db)->exec(); }},
        {VER, "", "Lineamientos",
         [](Contexto& c, QAction*) { ver_qt::abrir_lineamientos(c.ventana.widget, c.db)->exec(); }},
        {VER, "", "Consejos",
         [](Contexto& c, QAction*) { ver_qt::abrir_consejos(c.ventana.widget, c.db)->exec(); }},
        {VER, "", "Compatibilidad con el sistema",
         [](Contexto& c, QAction*) { ver_qt::abrir_compatibilidad(c.ventana.widget, c.db)->exec(); }},
        {VER, "", "Contacto", mostrar<ver_qt::DialogoContacto>},
        {VER, "", nullptr, {}},
        {VER, "", "Versión",
         [](Contexto& c, QAction*) {
             ver_qt::DialogoVersion d(c.ventana.widget);
             d.exec();
         }},
    };
    return tabla;
}

// Works in three passes: drop the lines this window or employee does not get and group the rest by
// menu and submenu; trim the separators and create the actions; hang the finished menus on the
// bar. The window is taken by value because the actions keep using its callbacks after the
// caller's copy is gone.
QMenuBar* armar_menu(Ventana ventana, Database& db, bool es_admin, EmpleadoGetter empleado_getter,
                     const std::vector<Entrada>& lineas)
{
    // The bar has to be settled before `ventana` is moved into the holder below. Without one from
    // the window, the new bar becomes a child of the widget and is deleted with it.
    QMenuBar* barra = ventana.barra ? ventana.barra : new QMenuBar(ventana.widget);
    // The openers outlive this call: each action holds the context it runs with.
    auto sosten = std::make_shared<Sosten>(std::move(ventana), db, std::move(empleado_getter));
    // A plain pointer is enough while building, since `sosten` lives through the whole function.
    // The connected lambdas capture the shared pointer instead, as they run later.
    Contexto* contexto = &sosten->contexto;

    // Menus and submenus in the order they first appear; each keeps its present lines.
    struct Grupo
    {
        std::string menu;
        std::string submenu;
        std::vector<const Entrada*> lineas;
    };
    // A vector with a linear search keeps the groups in order of first appearance, which a sorted
    // map would lose. Lines of the same group are joined even when other groups stand between them
    // in the table.
    std::vector<Grupo> grupos;
    for (const auto& e : lineas) {
        // The `string_view` makes this a comparison of text; two `const char*` would compare
        // addresses. Separators of the menu are dropped by the same test, so nothing of it remains
        // for other employees.
        if (std::string_view(e.menu) == CONFIGURACION && !es_admin) {
            continue;
        }
        // The tick's opener calls `cambiar_tema` without testing it, so the line must not exist
        // when the window lacks that operation.
        if (e.texto && e.marcable && !contexto->ventana.cambiar_tema) {
            continue;
        }
        auto it = std::find_if(grupos.begin(), grupos.end(),
                               [&](const Grupo& g) { return g.menu == e.menu && g.submenu == e.submenu; });
        // `push_back` may reallocate and invalidate `it`, so the iterator is taken again from the
        // end.
        if (it == grupos.end()) {
            grupos.push_back({e.menu, e.submenu, {}});
            it = std::prev(grupos.end());
        }
        // Points into the caller's table, which is used this way only until the function returns.
        it->lineas.push_back(&e);
    }

    std::vector<std::pair<std::string, QMenu*>> menus;
    for (auto& g : grupos) {
        // Separators only between present entries.
        std::vector<const Entrada*> presentes;
        // Drops a separator that would come first or follow another one; the loop after it removes
        // a trailing one. For example, separator, A, separator, separator, B, separator becomes A,
        // separator, B.
        for (const Entrada* e : g.lineas) {
            if (!e->texto && (presentes.empty() || !presentes.back()->texto)) {
                continue;
            }
            presentes.push_back(e);
        }
        while (!presentes.empty() && !presentes.back()->texto) {
            presentes.pop_back();
        }
        // Skipping here, before any `QMenu` is created, is what keeps a group without real lines
        // from leaving an empty menu or submenu behind.
        if (presentes.empty()) {
            continue;
        }
        auto m = std::find_if(menus.begin(), menus.end(), [&](const auto& p) { return p.first == g.menu; });
        if (m == menus.end()) {
            // The bar is the menu's parent and so deletes it, although the menu is not shown there
            // until the last loop adds it.
            menus.emplace_back(g.menu, new QMenu(QString::fromUtf8(g.menu.c_str()), barra));
            m = std::prev(menus.end());
        }
        QMenu* destino = m->second;
        // An empty submenu name puts the lines directly in the top menu, as the "&Ver" lines do.
        if (!g.submenu.empty()) {
            destino = m->second->addMenu(QString::fromUtf8(g.submenu.c_str()));
        }
        for (const Entrada* e : presentes) {
            if (!e->texto) {
                destino->addSeparator();
                continue;
            }
            QAction* accion = destino->addAction(QString::fromUtf8(e->texto));
            // The opener is copied so that the action does not depend on the table, which may be a
            // caller's short-lived vector.
            auto abrir = e->abrir;
            if (e->marcable) {
                accion->setCheckable(true);
                accion->setObjectName(QStringLiteral("accion_tema")); // the window finds it by this name
                // The tick is set before `toggled` is connected; the other way round, building the
                // menu in dark mode would fire the signal and run `cambiar_tema`. Without an
                // `oscuro` operation the tick starts off.
                accion->setChecked(contexto->ventana.oscuro && contexto->ventana.oscuro());
                if (contexto->ventana.guardar_accion_tema) {
                    contexto->ventana.guardar_accion_tema(accion);
                }
                // `toggled` fires on any change of the tick, including a `setChecked` made by
                // code, whereas `triggered` needs an activation. Code that changes this action's
                // tick therefore runs the opener too, unless it blocks the signals. The captured
                // `sosten` is released with the connection, when the action is destroyed.
                QObject::connect(
                    accion, &QAction::toggled, accion,
                    errores::protegida([sosten, abrir, accion](bool) { abrir(sosten->contexto, accion); },
                                       QString::fromUtf8(e->texto)));
            } else {
                // A plain line has no state, so the signal's boolean is ignored. Sharing `sosten`
                // keeps the callbacks and the employee getter alive as long as one connected
                // action remains.
                QObject::connect(
                    accion, &QAction::triggered, accion,
                    errores::protegida([sosten, abrir, accion](bool) { abrir(sosten->contexto, accion); },
                                       QString::fromUtf8(e->texto)));
            }
        }
    }
    // The menus reach the bar already filled, in the order their first present line appeared. What
    // a given bar already contained is left in place.
    for (const auto& [nombre, menu] : menus) {
        barra->addMenu(menu);
    }
    return barra;
}

// The callbacks capture `v` by reference, so the window must outlive the returned `Ventana` and
// any menu built from it. They ask the window on each call and hold no snapshot of its theme,
// pages or idents.
Ventana ventana_de(VentanaPrincipal& v)
{
    Ventana w;
    w.widget = &v;
    w.barra = v.barra_de_menu();
    w.oscuro = [&v] { return v.oscuro(); };
    w.cambiar_tema = [&v](bool oscuro) { v.cambiar_tema(oscuro); };
    w.repintar = [&v] { v.repintar(); };
    w.tras_configurar = [&v] { v.tras_configurar(); };
    w.aplicar_atajos = [&v] { v.aplicar_atajos(); };
    w.paginas = [&v] { return v.paginas(); };
    w.pagina_en = [&v](int n) { return v.pagina_en(n); };
    w.idents = [&v] { return v.idents(); };
    w.etiqueta_de = [](std::string_view ident) { return VentanaPrincipal::etiqueta_de(ident); };
    // Before the database closes, the window stops everything that reads it; the close itself
    // comes after the last message, without the closing rules (a close now would end the
    // event loop under the message boxes).
    w.cerrar_tras_importar = [&v] {
        v.detener_buscador();
        v.timer_contadores()->stop();
        v.timer_parpadeo()->stop();
        v.timer_respaldo()->stop();
    };
    // Kept apart from `cerrar_tras_importar` because the two run at different times: that one goes
    // into `importar_bd`, this one is called by the menu after `importar_bd` has returned.
    w.cerrar = [&v] { v.cerrar_sin_reglas(); };
    return w;
}

void armar_menu_de(VentanaPrincipal& v, QMenuBar* barra)
{
    Ventana w = ventana_de(v);
    // A given bar replaces the window's own; with null, the one from `ventana_de` stays.
    if (barra) {
        w.barra = barra;
    }
    armar_menu(std::move(w), v.db(), v.es_admin(), v.empleado_getter());
}

// Needs both the page count and the page getter, and does nothing when either is missing. Pages
// that are not a `Pantalla`, or are null, fail the cast and are passed over.
void refrescar_todo(const Ventana& v)
{
    if (!v.paginas || !v.pagina_en) {
        return;
    }
    for (int n = 0; n < v.paginas(); ++n) {
        if (auto* p = qobject_cast<Pantalla*>(v.pagina_en(n))) {
            try {
                p->refrescar();
            } catch (...) {
                // One screen that cannot refresh must not keep the others stale.
            }
        }
    }
}

// An ident "x" gives the key "tab:x" paired with its rail label. Without `etiqueta_de` the ident
// itself serves as the label, and without `idents` the list is empty.
std::vector<std::pair<QString, QString>> destinos_de_atajos(const Ventana& v)
{
    std::vector<std::pair<QString, QString>> destinos;
    if (!v.idents) {
        return destinos;
    }
    for (const auto& ident : v.idents()) {
        destinos.emplace_back(QStringLiteral("tab:") + QString::fromStdString(ident),
                              v.etiqueta_de ? v.etiqueta_de(ident) : QString::fromStdString(ident));
    }
    return destinos;
}

// ---- business data ----

const std::array<CampoNegocio, 9> CAMPOS_NEGOCIO = {{
    {"nombre_farmacia", "Nombre *", 0},
    {"razon_social_farmacia", "Razón social", 0},
    {"sucursal_farmacia", "Sucursal", 0},
    {"direccion_farmacia", "Dirección", 0},
    {"localidad_farmacia", "Localidad", 0},
    {"telefono_farmacia", "Teléfono", 10},
    {"rfc_farmacia", "RFC", 0},
    {"codigo_postal_farmacia", "Código postal del establecimiento (para facturar CFDI)", 5},
    {"correo_farmacia", "Correo electrónico (solo Gmail, opcional)", 0},
}};

DialogoInfoNegocio::DialogoInfoNegocio(QWidget* padre, Database& db)
    : Dialogo(padre, QStringLiteral("Información del restaurante"), QStringLiteral("🏪"))
    , m_db(db)
{
    // Lays the fields out in two columns, each field taking two grid rows, caption above input,
    // with the tax regime in the pair of rows after the last field. `m_campos` follows the order
    // of `CAMPOS_NEGOCIO`, and `_guardar` relies on that match to write each text under its key.
    setMinimumWidth(760);
    poner_encabezado(QStringLiteral("Información de la tienda"));
    auto* cuerpo = poner_cuerpo(28, 20, 28, 24);
    auto* rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(16);
    rejilla->setVerticalSpacing(4);
    for (std::size_t n = 0; n < CAMPOS_NEGOCIO.size(); ++n) {
        const auto& c = CAMPOS_NEGOCIO[n];
        // Integer division puts two fields on each pair of rows. Field 3 has its caption at row 2,
        // column 1 and its input at row 3; field 8 lands on rows 8 and 9, column 0.
        const int fila = 2 * static_cast<int>(n / 2);
        const int columna = static_cast<int>(n % 2);
        // A caption sits on its field even when its neighbour wraps to two lines.
        rejilla->addWidget(etiqueta(QString::fromUtf8(c.etiqueta), "etiqueta", this), fila, columna,
                           Qt::AlignBottom);
        auto* campo = new QLineEdit(QString::fromStdString(db.config_texto(c.clave)), this);
        // A maximum of 0 must not reach `setMaxLength`, where it would leave no room for text.
        // Setting a limit also cuts a stored value that is longer than it.
        if (c.maximo > 0) {
            campo->setMaxLength(c.maximo);
        }
        rejilla->addWidget(campo, fila + 1, columna);
        m_campos[n] = campo;
    }
    // Rounds the number of field pairs up, so an odd last field keeps its rows: (9 + 1) / 2 = 5
    // pairs, which puts the regime caption on row 10 and its list on row 11.
    const int fila_regimen = 2 * static_cast<int>((CAMPOS_NEGOCIO.size() + 1) / 2);
    rejilla->addWidget(etiqueta(QStringLiteral("Régimen Fiscal (para facturar CFDI)"), "etiqueta", this),
                       fila_regimen, 0);
    m_regimen = new QComboBox(this);
    // The blank first entry means no regime chosen, and its data is saved as an empty text.
    m_regimen->addItem(QString(), QString());
    const QString guardado = QString::fromStdString(db.config_texto(CLAVE_REGIMEN));
    for (const auto& [codigo, nombre] : cfdi::REGIMENES_FISCALES) {
        const QString clave = QString::fromUtf8(codigo.data(), static_cast<int>(codigo.size()));
        m_regimen->addItem(clave + QStringLiteral(" - ") +
                               QString::fromUtf8(nombre.data(), static_cast<int>(nombre.size())),
                           clave);
    }
    // `findData` returns -1 for a code that is not in the list, and `max` turns that into 0, the
    // blank entry. Saving then stores the empty value in place of that code.
    m_regimen->setCurrentIndex(std::max(0, m_regimen->findData(guardado)));
    // A long regime name must not widen its column past the other one.
    m_regimen->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Under this size policy the width comes from this number of characters, not from the longest
    // entry.
    m_regimen->setMinimumContentsLength(24);
    rejilla->addWidget(m_regimen, fila_regimen + 1, 0);
    rejilla->setColumnStretch(0, 1);
    rejilla->setColumnStretch(1, 1);
    cuerpo->addLayout(rejilla);

    cuerpo->addSpacing(22);
    m_guardar = guardar_y_cancelar(this, cuerpo, [this] { _guardar(); });
    m_campos[0]->setFocus();
    terminar();
    alto_para_todo(this);
}

void DialogoInfoNegocio::_guardar()
{
    // Index 0 is the name because `nombre_farmacia` heads `CAMPOS_NEGOCIO`; reordering that table
    // would move the required check, and the initial focus, to another field. The test runs before
    // the first write, so a missing name stores nothing.
    if (m_campos[0]->text().trimmed().isEmpty()) {
        messagebox::showerror(QStringLiteral("Falta un dato"),
                              QStringLiteral("El nombre de la tienda es obligatorio."), this);
        return;
    }
    for (std::size_t n = 0; n < CAMPOS_NEGOCIO.size(); ++n) {
        m_db.set_config(CAMPOS_NEGOCIO[n].clave, m_campos[n]->text().trimmed().toStdString());
    }
    // The bare SAT code: invoicing sends the stored value unchanged.
    m_db.set_config(CLAVE_REGIMEN, m_regimen->currentData().toString().toStdString());
    // `guardo` needs both the flag and the accepted result before the menu runs `tras_configurar`.
    m_guardado = true;
    accept();
}

// ---- cashier permissions ----

DialogoPermisosCajero::DialogoPermisosCajero(QWidget* padre, Database& db, EmpleadoGetter empleado_getter)
    : Dialogo(padre, QStringLiteral("Permisos de Cajero"), QStringLiteral("🔑"))
    , m_db(db)
    , m_empleado_getter(std::move(empleado_getter))
{
    // Builds one of two forms. With no employee to choose, the dialog has a text and "Cerrar", and
    // the list, the boxes and `m_guardar` stay null; otherwise it has those and `m_cerrar` stays
    // null. Code that uses the accessors has to allow for both.
    setMinimumWidth(620);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(28, 20, 28, 24);
    cuerpo->addWidget(
        etiqueta(QStringLiteral("Se otorgan por empleado, de forma independiente. Empleados, Auditoría y "
                                "Configuración del sistema siempre son exclusivos del administrador — no "
                                "se pueden delegar."),
                 "ayuda", this));
    std::vector<std::pair<std::int64_t, QString>> empleados;
    for (const auto& f : db.listar_empleados_activos()) {
        // Administrators are left out of the list, so their permissions cannot be edited here.
        if (f.entero("es_admin") == 0) {
            empleados.emplace_back(f.entero("id"), QString::fromStdString(f.texto("nombre_completo")));
        }
    }
    if (empleados.empty()) {
        cuerpo->addSpacing(12);
        cuerpo->addWidget(etiqueta(
            QStringLiteral("No hay empleados (no administradores) registrados todavía."), "ayuda", this));
        auto* abajo = new QHBoxLayout;
        abajo->addStretch(1);
        m_cerrar = boton_de_accion(
            this, QStringLiteral("Cerrar"), gris(), [this] { reject(); }, OSCURO_TEXTO);
        abajo->addWidget(m_cerrar);
        cuerpo->addLayout(abajo);
        terminar();
        alto_para_todo(this);
        return;
    }
    auto* fila = new QHBoxLayout;
    fila->addWidget(etiqueta(QStringLiteral("Empleado:"), "etiqueta", this));
    m_empleados = new QComboBox(this);
    for (const auto& [id, nombre] : empleados) {
        // The id travels as the item's data, so employees with the same name stay distinct. It is
        // stored as `qlonglong` to match the `toLongLong` that reads it back.
        m_empleados->addItem(nombre, QVariant::fromValue<qlonglong>(id));
    }
    fila->addWidget(m_empleados, 1);
    cuerpo->addLayout(fila);

    auto* grupo = new QGroupBox(QStringLiteral("Permisos"), this);
    auto* rejilla = new QGridLayout(grupo);
    // `m_casillas` has room for six boxes, so the label table must not grow beyond that without
    // the array. Two boxes go on a row: box 3 sits at row 1, column 1.
    for (std::size_t n = 0; n < PERMISOS_CAJERO_ETIQUETAS.size(); ++n) {
        const auto& texto = PERMISOS_CAJERO_ETIQUETAS[n].second;
        m_casillas[n] = new QCheckBox(QString::fromUtf8(texto.data(), static_cast<int>(texto.size())), grupo);
        rejilla->addWidget(m_casillas[n], static_cast<int>(n / 2), static_cast<int>(n % 2));
    }
    cuerpo->addWidget(grupo);

    cuerpo->addSpacing(18);
    m_guardar = guardar_y_cancelar(this, cuerpo, [this] { _guardar(); });

    // Connected after the list is filled, because adding the first item already changes the
    // current index. That is also why the first employee is shown by an explicit `_mostrar(0)`
    // below.
    connect(m_empleados, &QComboBox::currentIndexChanged, this,
            errores::protegida([this](int i) { _mostrar(i); }));
    _mostrar(0);
    terminar();
    alto_para_todo(this);
}

// Loads the chosen employee's stored permissions into the boxes. Ticks changed for the previous
// employee and not saved are overwritten.
void DialogoPermisosCajero::_mostrar(int indice)
{
    // Qt reports index -1 when nothing is selected, and the list is null in the form without
    // employees.
    if (!m_empleados || indice < 0) {
        return;
    }
    const auto permisos = m_db.get_permisos_empleado(m_empleados->itemData(indice).toLongLong());
    for (std::size_t n = 0; n < PERMISOS_CAJERO_ETIQUETAS.size(); ++n) {
        // A permission with no stored entry shows as not granted.
        const auto it = permisos.find(PERMISOS_CAJERO_ETIQUETAS[n].first);
        m_casillas[n]->setChecked(it != permisos.end() && it->second);
    }
}

void DialogoPermisosCajero::_guardar()
{
    if (!m_empleados) {
        return;
    }
    // Collects an entry for each label, unticked ones included, so that a withdrawn permission is
    // passed as false and not left out. The save covers the employee selected now.
    PermisosEmpleado permisos;
    for (std::size_t n = 0; n < PERMISOS_CAJERO_ETIQUETAS.size(); ++n) {
        permisos[std::string(PERMISOS_CAJERO_ETIQUETAS[n].first)] = m_casillas[n]->isChecked();
    }
    // A rule error is shown and the dialog stays open with its ticks, neither marked as saved nor
    // accepted. Other exceptions pass through to the caller.
    try {
        m_db.set_permisos_empleado(m_empleados->currentData().toLongLong(), permisos,
                                   m_empleado_getter ? m_empleado_getter() : std::nullopt);
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo guardar"), errores::texto_de(e), this);
        return;
    }
    m_guardado = true;
    accept();
}

// ---- system colour ----

DialogoColorSistema::DialogoColorSistema(QWidget* padre, Database& db)
    : Dialogo(padre, QStringLiteral("Color del sistema"), QStringLiteral("🎨"))
    , m_db(db)
{
    // Absent (or emptied) means the colour in use now.
    m_color = QString::fromStdString(db.config_texto("color_sistema")).trimmed();
    // The fallback goes into `m_color` itself, so saving without picking a colour stores the one
    // now in use.
    if (m_color.isEmpty()) {
        m_color = estilos_qt::PRIMARIO;
    }
    setMinimumWidth(460);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(28, 20, 28, 24);
    cuerpo->addWidget(
        etiqueta(QStringLiteral("Es el color de los encabezados y los botones principales. Se aplica en "
                                "cuanto lo guardas."),
                 "ayuda", this));
    cuerpo->addSpacing(12);
    m_muestra = new QLabel(this);
    m_muestra->setObjectName(QStringLiteral("muestra"));
    m_muestra->setMinimumHeight(60);
    cuerpo->addWidget(m_muestra);
    cuerpo->addSpacing(12);
    auto* fila = new QHBoxLayout;
    m_elegir =
        boton_de_accion(this, QStringLiteral("Elegir color…"), estilos_qt::PRIMARIO, [this] { _elegir(); });
    fila->addWidget(m_elegir);
    fila->addStretch(1);
    cuerpo->addLayout(fila);
    cuerpo->addStretch(1);
    m_guardar = guardar_y_cancelar(this, cuerpo, [this] { _guardar(); });
    // Needs the sample label and `m_color`, both ready by now; later calls come from `_elegir`.
    pintar_muestra();
    terminar();
    alto_para_todo(this);
}

// The text shows `m_color` as it is, while the background falls back to the primary colour when
// the value is not a plain one. The two can therefore differ for a hand-edited setting.
void DialogoColorSistema::pintar_muestra()
{
    m_muestra->setText(QStringLiteral("  ") + m_color);
    // Only a plain colour goes into the sheet: a hand-edited value must not break it.
    const QString fondo = estilos_qt::es_color_simple(m_color) ? m_color : estilos_qt::PRIMARIO;
    m_muestra->setStyleSheet(
        QStringLiteral("QLabel#muestra { background: %1; color: white; font-weight: bold; "
                       "font-size: %2pt; border-radius: 6px; padding: 12px; }")
            .arg(fondo)
            .arg(estilos_qt::PT_MEDIANA));
}

// Cancelling the picker returns no value and leaves the colour as it was. A choice changes the
// sample alone; the store and the application wait for `_guardar`.
void DialogoColorSistema::_elegir()
{
    if (const auto elegido = messagebox::elegir_color(this, m_color, QStringLiteral("Color del sistema"))) {
        m_color = *elegido;
        pintar_muestra();
    }
}

void DialogoColorSistema::_guardar()
{
    m_db.set_config("color_sistema", m_color.toStdString());
    // Applied before the dialog closes, because the menu calls the window's `repintar` right after
    // `exec` returns and the new colour has to be in place by then.
    estilos_qt::aplicar_color(m_color);
    m_guardado = true;
    accept();
}

} // namespace velmora::configuracion_qt
