/*
 * Runs the register's sales screen, from finding a product to charging it and showing the ticket.
 * The search and the dialogs feed one shared cart, m_carrito; after a change to it, pintar_carrito
 * prices the lines again and rebuilds the table, total, banner and button counts. The cart holds
 * either a counter sale or a table's bill loaded by cargar_comanda, and emptying or finishing it
 * differs between the two. Charging goes through _finalizar, which needs an open shift and a
 * filled cart, and then despues_de_la_venta clears up. Two timers keep the clock and the waiting
 * counts current.
 */
#include "qt_ui/caja/caja_ventas_qt.h"

#include "caja/cobro.h"
#include "datos/database.h"
#include "datos/mesas_comun.h"
#include "datos/reloj.h"
#include "documentos/reporte.h"
#include "escritorio/texto_qt.h"
#include "qt_ui/caja/caja_finalizar_qt.h"
#include "qt_ui/caja/devoluciones_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/fila_que_se_parte_qt.h"
#include "qt_ui/salida/ticket_qt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <memory>

namespace velmora {

namespace {

QLabel* etiqueta(const QString& texto, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setObjectName(QStringLiteral("etiqueta"));
    return l;
}

// Sort key in lower case, so that ordering by a text column ignores capitals.
QVariant minusculas(const Fila& f, std::string_view campo) { return QVariant(texto_de(f, campo).toLower()); }

// A queue entry counts for the loaded account only when it names that same person (or both
// name the whole order).
bool es_el_mismo_cobro(const Fila& cobro, std::optional<std::int64_t> cuenta_num)
{
    return cobro.entero_opt("cobro_cuenta") == cuenta_num;
}

// One list of column names shared by the cart rows of every repaint. Its order must match the
// values pintar_carrito puts in each row; "pos" and "orden" are not shown, but selection and
// sorting depend on them.
std::shared_ptr<const std::vector<std::string>> columnas_del_carrito()
{
    static const auto n = std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{"pos", "nombre", "orden", "cantidad", "precio", "subtotal"});
    return n;
}

} // namespace

// Names a bill for people: table 4 and person 2 give "Mesa 4  ·  Persona 2", and a bill for the
// whole order stops after the table. A null or empty table number means takeaway.
std::string etiqueta_de_cuenta(const Fila& cobro)
{
    std::string t = cobro.es_nulo("mesa_numero") || cobro.texto("mesa_numero").empty()
                        ? std::string("Para llevar")
                        : "Mesa " + cobro.texto("mesa_numero");
    if (const auto persona = cobro.entero_opt("cobro_cuenta")) {
        t += "  ·  Persona " + std::to_string(*persona);
    }
    return t;
}

// ---- DialogoElegirServicio ----

DialogoElegirServicio::DialogoElegirServicio(QWidget* padre, Database& db)
    : Dialogo(padre, QStringLiteral("Agregar servicio"), QStringLiteral("🛎"))
    , m_servicios(db.listar_servicios())
{
    // The services are read once, before the widgets are built. With none registered the dialog
    // offers just an explanation and a close button, and no combo box is made.
    setMinimumWidth(440);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(28, 20, 28, 24);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    if (m_servicios.empty()) {
        auto* l =
            new QLabel(QStringLiteral("No hay servicios registrados. Agrega uno en la pantalla «Servicios» "
                                      "antes de continuar."),
                       this);
        l->setWordWrap(true);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(estilos_qt::PELIGRO));
        cuerpo->addWidget(l);
        botones->addWidget(caja_qt::_boton(
            QStringLiteral("Cerrar"), estilos_qt::FONDO_ALT, [this] { reject(); },
            QString(estilos_qt::TEXTO_BOTON), false, this));
    } else {
        cuerpo->addWidget(new QLabel(QStringLiteral("Selecciona el servicio:"), this));
        m_combo = new QComboBox(this);
        // Filled in list order, because _agregar uses the combo's index directly as an index into
        // m_servicios.
        for (const auto& s : m_servicios) {
            m_combo->addItem(QStringLiteral("%1 — %2").arg(texto_de(s, "nombre"), _dinero(s.real("costo"))));
        }
        cuerpo->addWidget(m_combo);
        m_agregar =
            caja_qt::_boton(QStringLiteral("Agregar a la venta"), estilos_qt::EXITO,
                            errores::protegida([this] { _agregar(); }), QStringLiteral("white"), false, this);
        botones->addWidget(m_agregar);
        botones->addWidget(caja_qt::_boton(
            QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
            QString(estilos_qt::TEXTO_BOTON), false, this));
    }
    cuerpo->addLayout(botones);
    terminar();
}

void DialogoElegirServicio::_agregar()
{
    // A missing combo or an empty selection both become -1 and end in the same message, with the
    // dialog still open.
    const int i = m_combo ? m_combo->currentIndex() : -1;
    if (i < 0 || i >= static_cast<int>(m_servicios.size())) {
        messagebox::showerror(QStringLiteral("Error"), QStringLiteral("Selecciona un servicio."), this);
        return;
    }
    m_resultado = m_servicios[static_cast<std::size_t>(i)];
    accept();
}

// ---- DialogoCuentasPorCobrar ----

DialogoCuentasPorCobrar::DialogoCuentasPorCobrar(QWidget* padre, Database& db, const Filas& cobros)
    : Dialogo(padre, QStringLiteral("Cuentas por cobrar"), QStringLiteral("💳"))
{
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(20, 16, 20, 16);
    cuerpo->addWidget(etiqueta(
        QStringLiteral("Hay %1 cuentas esperando. Elige cuál cobrar:").arg(static_cast<int>(cobros.size())),
        this));
    // The totals are read here once: the table's cells only show them.
    Filas filas;
    // Each row is copied so the total can be added to it without touching the caller's list.
    for (Fila f : cobros) {
        double total = 0.0;
        // A bill whose total cannot be read stays in the list with 0, so it can still be picked.
        // The total is for the person named in cobro_cuenta, or for the whole order when that is
        // null.
        try {
            total =
                static_cast<double>(db.total_de_cuenta(f.entero("id"), f.entero_opt("cobro_cuenta")).total);
        } catch (const std::exception&) {
            total = 0.0;
        }
        f.poner("total_cuenta", total);
        filas.push_back(std::move(f));
    }
    // "Desde" takes five characters from position 11, which is HH:MM when the text has the form
    // YYYY-MM-DD HH:MM:SS. The money columns carry a second function that gives the bare number,
    // so they sort by amount and not as text, where "$1,000" would come before "$90".
    m_modelo = new ModeloTabla(
        {Columna(
             QStringLiteral("Cuenta"), [](const Fila& f) { return QVariant(q(etiqueta_de_cuenta(f))); }, 220),
         Columna(
             QStringLiteral("Desde"),
             [](const Fila& f) { return QVariant(q(f.texto("cobro_pedido_en")).mid(11, 5)); }, 90, {}, true),
         Columna(
             QStringLiteral("Total"), [](const Fila& f) { return QVariant(_dinero(f.real("total_cuenta"))); },
             120, [](const Fila& f) { return QVariant(f.real("total_cuenta")); }, true),
         Columna(
             QStringLiteral("Propina"),
             [](const Fila& f) {
                 // No tip shows as a dash but still sorts as 0.
                 const double p = f.real("propina_pedida");
                 return QVariant(p == 0 ? QStringLiteral("—") : _dinero(p));
             },
             110, [](const Fila& f) { return QVariant(f.real("propina_pedida")); }, true)},
        std::move(filas), {}, {}, this);
    std::tie(m_tabla, m_proxy) = armar_tabla(m_modelo, [this] { errores::proteger([this] { _elegir(); }); });
    cuerpo->addWidget(m_tabla, 1);
    // The first bill starts selected, so "Cobrar esta" works without a click in the table.
    if (m_modelo->rowCount() > 0) {
        m_tabla->selectRow(0);
    }
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(caja_qt::_boton(QStringLiteral("Cobrar esta"), estilos_qt::EXITO,
                                       errores::protegida([this] { _elegir(); }), QStringLiteral("white"),
                                       true, this));
    botones->addWidget(caja_qt::_boton(
        QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON), true, this));
    cuerpo->addLayout(botones);
    terminar();
    _ancho_proporcional(this, padre);
    encajar_en_la_pantalla(this);
}

// Stores the selected row for the caller to read after exec. With nothing selected the dialog
// simply stays open.
void DialogoCuentasPorCobrar::_elegir()
{
    m_elegida = fila_actual(m_tabla, m_proxy, m_modelo);
    if (m_elegida) {
        accept();
    }
}

// ---- TabVentas ----

TabVentas::TabVentas(Database& db, EmpleadoGetter empleado_getter, bool oscuro, QWidget* padre)
    : Pantalla(db, std::move(empleado_getter), oscuro, padre)
{
    // Styled before its children come, so each is styled once as it is made.
    setStyleSheet(estilos_qt::hoja(oscuro));
    // The screen is built from top to bottom, and the first paints come at the end, when the
    // widgets they write to exist.
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    auto* encabezado = new QLabel(QStringLiteral("🛒  Caja"), this);
    encabezado->setObjectName(QStringLiteral("encabezado"));
    capa->addWidget(encabezado);
    auto* cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(16, 12, 16, 12);
    // The header band sits flush, but what is under it keeps the usual gaps: a child layout
    // would otherwise take the outer layout's 0.
    cuerpo->setSpacing(8);
    capa->addLayout(cuerpo, 1);

    // 1. and 2. The search and its notice.
    auto* fila_busqueda = new QHBoxLayout;
    fila_busqueda->setSpacing(8);
    fila_busqueda->addWidget(etiqueta(QStringLiteral("BUSCAR PRODUCTO (Nombre o Código)"), this));
    m_busqueda = new QLineEdit(this);
    m_busqueda->setMinimumWidth(420);
    fila_busqueda->addWidget(m_busqueda);
    fila_busqueda->addStretch(1);
    cuerpo->addLayout(fila_busqueda);
    // Stays hidden until _buscar finds nothing for a typed text.
    m_aviso = etiqueta({}, this);
    m_aviso->setWordWrap(true);
    m_aviso->hide();
    cuerpo->addWidget(m_aviso);

    // 3. The results.
    m_modelo_resultados = new ModeloTabla(
        {Columna(
             QStringLiteral("Nombre"),
             [](const Fila& f) {
                 return QVariant(
                     q(nombre_con_variante(f.texto("nombre_producto"), descripcion_de_variante(f))));
             },
             380, [](const Fila& f) { return minusculas(f, "nombre_producto"); }),
         Columna(
             QStringLiteral("Categoría"),
             [](const Fila& f) {
                 const QString c = texto_de(f, "categoria");
                 return QVariant(c.isEmpty() ? QStringLiteral("—") : c);
             },
             160, [](const Fila& f) { return minusculas(f, "categoria"); }, true),
         Columna(
             QStringLiteral("Precio"),
             [](const Fila& f) { return QVariant(_dinero(f.real("precio_venta_efectivo"))); }, 140,
             [](const Fila& f) { return QVariant(f.real("precio_venta_efectivo")); }, true),
         Columna(
             QStringLiteral("Stock"),
             [](const Fila& f) {
                 // Products that do not control stock show a dash, since their number means
                 // nothing to the cashier.
                 return QVariant(f.entero("controla_stock") == 1 ? QString::number(f.entero("stock"))
                                                                 : QStringLiteral("—"));
             },
             120, [](const Fila& f) { return QVariant(static_cast<qlonglong>(f.entero("stock"))); }, true)},
        {}, {}, {}, this);
    // armar_tabla returns the view together with its sorting proxy. Row numbers of the view are
    // proxy rows and have to go through mapToSource before they index the model.
    std::tie(m_tabla_resultados, m_orden_resultados) =
        armar_tabla(m_modelo_resultados, [this] { errores::proteger([this] { _agregar_resultado(); }); });
    cuerpo->addWidget(m_tabla_resultados, 1);
    // The widget context limits this shortcut to when the table itself has the focus. Return in
    // the search box is handled by _al_enter, so one key press does not add a product twice.
    auto* enter_tabla = new QShortcut(QKeySequence(Qt::Key_Return), m_tabla_resultados);
    enter_tabla->setContext(Qt::WidgetShortcut);
    // Exceptions must not escape into Qt's event loop, so the slots that reach the database or the
    // cart are wrapped by the errores helpers.
    connect(enter_tabla, &QShortcut::activated, this, errores::protegida([this] { _agregar_resultado(); }));

    // 4. The strip: clock, branch line and buttons. "🥡 Para llevar" joins it when its
    // dialog lands.
    // A long branch line leaves no room for the buttons beside it: the buttons then go under it.
    auto* doble = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* datos = new QHBoxLayout;
    auto* tira = new QHBoxLayout;
    tira->setSpacing(8);
    m_reloj = new QLabel(this);
    m_reloj->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    datos->addWidget(m_reloj);
    datos->addSpacing(16);
    m_sucursal = etiqueta({}, this);
    datos->addWidget(m_sucursal);
    datos->addStretch(1);
    doble->addLayout(datos);
    tira->addStretch(1);
    tira->addWidget(caja_qt::_boton(QStringLiteral("✨ Servicio"), estilos_qt::VIOLETA,
                                    errores::protegida([this] { _servicio(); }), QStringLiteral("white"),
                                    false, this));
    m_para_llevar =
        caja_qt::_boton(QStringLiteral("🥡 Para llevar"), mesas_comun::COLOR_PARA_LLEVAR,
                        errores::protegida([this] { _para_llevar(); }), QStringLiteral("white"), false, this);
    tira->addWidget(m_para_llevar);
    // This text lasts until the pintar_carrito call at the end of the constructor, where
    // contar_cobros writes "Por cobrar" with its count. The tooltip was looked up from the text
    // given here and stays as it is.
    m_por_cobrar =
        caja_qt::_boton(QStringLiteral("💳 Mandadas a cobrar"), estilos_qt::EXITO,
                        errores::protegida([this] { _por_cobrar(); }), QStringLiteral("white"), false, this);
    tira->addWidget(m_por_cobrar);
    // pintar_carrito rewrites the number in this text; the tooltip remains the one found for the
    // text with 0.
    m_en_espera = caja_qt::_boton(QStringLiteral("📋 En espera (0)"), estilos_qt::AZUL_SUAVE,
                                  errores::protegida([this] { _ver_en_espera(); }),
                                  estilos_qt::PRIMARIO_OSCURO, false, this);
    tira->addWidget(m_en_espera);
    tira->addWidget(caja_qt::_boton(QStringLiteral("⏸ Venta en espera"), estilos_qt::PRIMARIO,
                                    errores::protegida([this] { _poner_en_espera(); }),
                                    QStringLiteral("white"), false, this));
    tira->addWidget(caja_qt::_boton(QStringLiteral("↩ Devolución"), estilos_qt::PELIGRO,
                                    errores::protegida([this] { _devolucion(); }), QStringLiteral("white"),
                                    false, this));
    tira->addStretch(1);
    doble->addLayout(tira);
    cuerpo->addLayout(doble);
    doblar_cuando_no_quepa(doble, this);

    // 5. The banner of a loaded bill.
    m_banner = new QLabel(this);
    m_banner->setStyleSheet(
        QStringLiteral(
            "background: %1; color: white; font-weight: bold; border-radius: 4px; padding: 6px 10px;")
            .arg(mesas_comun::COLOR_PARA_LLEVAR));
    m_banner->hide();
    cuerpo->addWidget(m_banner);

    // 6. The cart.
    m_modelo_carrito = new ModeloTabla(
        {Columna(
             QStringLiteral("Producto"), [](const Fila& f) { return QVariant(texto_de(f, "nombre")); }, 420,
             [](const Fila& f) { return valor_de(f, "orden"); }),
         Columna(
             QStringLiteral("Cant."), [](const Fila& f) { return QVariant(texto_de(f, "cantidad")); }, 120,
             [](const Fila& f) { return valor_de(f, "cantidad"); }, true),
         Columna(
             QStringLiteral("P. Unit."), [](const Fila& f) { return QVariant(_dinero(f.real("precio"))); },
             160, [](const Fila& f) { return valor_de(f, "precio"); }, true),
         Columna(
             QStringLiteral("Subtotal"), [](const Fila& f) { return QVariant(_dinero(f.real("subtotal"))); },
             180, [](const Fila& f) { return valor_de(f, "subtotal"); }, true)},
        {}, {}, {}, this);
    // No row action is given: cart lines are changed with the footer buttons, which work on the
    // selected line.
    std::tie(m_tabla_carrito, m_orden_carrito) = armar_tabla(m_modelo_carrito);
    cuerpo->addWidget(m_tabla_carrito, 1);

    // 7. The footer.
    auto* pie = new QHBoxLayout;
    pie->setSpacing(8);
    m_total = new QLabel(QStringLiteral("TOTAL: $0.00"), this);
    m_total->setStyleSheet(QStringLiteral("font-size: 26pt; font-weight: bold;"));
    pie->addWidget(m_total);
    pie->addStretch(1);
    pie->addWidget(caja_qt::_boton(QStringLiteral("Quitar"), estilos_qt::FONDO_ALT,
                                   errores::protegida([this] { _quitar(); }),
                                   QString(estilos_qt::TEXTO_BOTON), false, this));
    pie->addWidget(caja_qt::_boton(QStringLiteral("Vaciar"), estilos_qt::FONDO_ALT,
                                   errores::protegida([this] { _vaciar(); }),
                                   QString(estilos_qt::TEXTO_BOTON), false, this));
    pie->addWidget(caja_qt::_boton(QStringLiteral("－"), estilos_qt::PELIGRO,
                                   errores::protegida([this] { _menos(); }), QStringLiteral("white"), false,
                                   this));
    pie->addWidget(caja_qt::_boton(QStringLiteral("＋"), estilos_qt::EXITO,
                                   errores::protegida([this] { _mas(); }), QStringLiteral("white"), false,
                                   this));
    pie->addStretch(1);
    m_finalizar =
        caja_qt::_boton(QStringLiteral("Finalizar venta"), estilos_qt::color_de_la_caja(db),
                        errores::protegida([this] { _finalizar(); }), estilos_qt::TEXTO_VENTAS, true, this);
    pie->addWidget(m_finalizar);
    cuerpo->addLayout(pie);

    // Connected before the first paints. Clearing the box from code therefore also runs _buscar,
    // and agregar_variante counts on that to empty the results.
    connect(m_busqueda, &QLineEdit::textChanged, this, [this] { errores::proteger([this] { _buscar(); }); });
    connect(m_busqueda, &QLineEdit::returnPressed, this, errores::protegida([this] { _al_enter(); }));

    pintar_sucursal();
    // Needs the waiting, banner, total and bill buttons or labels made above, since one repaint
    // writes to them all.
    pintar_carrito();
    _buscar();
    pintar_reloj();
    connect(&m_reloj_timer, &QTimer::timeout, this,
            [this] { errores::proteger([this] { pintar_reloj(); }); });
    connect(&m_cobros_timer, &QTimer::timeout, this,
            [this] { errores::proteger([this] { contar_cobros(); }); });
    // The clock ticks once a second. The second timer looks at the waiting bills at its own pace,
    // so those sent from the tables show up without anything being done at the register.
    m_reloj_timer.start(1000);
    m_cobros_timer.start(ESPERA_ENTRE_VISTAZOS);
}

// Brings the screen up to date with what may have changed elsewhere: branch details, register
// colour, shift state and stock. The cart is not repainted here.
void TabVentas::refrescar()
{
    pintar_sucursal();
    // The appearance dialog may have changed the register's colour.
    if (const QString color = estilos_qt::color_de_la_caja(db()); color != m_color_caja) {
        m_color_caja = color;
        // A throwaway button without parent or action is painted in the new colour and its sheet
        // copied over. The real button keeps its connection and place in the layout, and the
        // unique_ptr deletes the sample.
        const std::unique_ptr<QPushButton> muestra(
            caja_qt::_boton(m_finalizar->text(), color, {}, estilos_qt::TEXTO_VENTAS, true));
        m_finalizar->setStyleSheet(muestra->styleSheet());
    }
    caja_qt::pintar_turno_de_la_ventana(this);
    _buscar();
    enfocar_busqueda();
}

// Joins only the parts that are filled in, so no stray separators or labels appear. Address and
// town form one part joined by a comma; with just a branch and a phone the line reads "Sucursal …
// ·  Tel: …".
void TabVentas::pintar_sucursal()
{
    auto dato = [this](const char* clave) {
        return QString::fromStdString(db().config_texto(clave)).trimmed();
    };
    QStringList partes;
    if (const QString s = dato("sucursal_farmacia"); !s.isEmpty()) {
        partes << QStringLiteral("Sucursal ") + s;
    }
    QStringList lugar;
    for (const char* clave : {"direccion_farmacia", "localidad_farmacia"}) {
        if (const QString s = dato(clave); !s.isEmpty()) {
            lugar << s;
        }
    }
    if (!lugar.isEmpty()) {
        partes << lugar.join(QStringLiteral(", "));
    }
    if (const QString s = dato("telefono_farmacia"); !s.isEmpty()) {
        partes << QStringLiteral("Tel: ") + s;
    }
    m_sucursal->setText(partes.join(QStringLiteral("  ·  ")));
}

void TabVentas::pintar_reloj()
{
    m_reloj->setText(reloj::ahora().toString(QStringLiteral("dd/MM/yyyy  HH:mm:ss")));
}

void TabVentas::enfocar_busqueda()
{
    // A hidden screen must not pull the focus from the one in use. When visible, the old text is
    // selected so that the next scan or key replaces it.
    if (!isVisible()) {
        return;
    }
    m_busqueda->setFocus();
    m_busqueda->selectAll();
}

// Runs on each change of the text and again after a sale or a return, to show current stock. An
// empty box gives an empty list, not the whole catalogue, and FILAS_DE_BUSQUEDA caps the rows.
void TabVentas::_buscar()
{
    const QString texto = m_busqueda->text();
    const QString recortado = texto.trimmed();
    Filas filas;
    if (!texto.isEmpty()) {
        filas = db().buscar_variantes(texto.toStdString(), true, std::nullopt, {}, FILAS_DE_BUSQUEDA);
    }
    // Worked out before the rows are moved into the model, since filas cannot be relied on
    // afterwards. It tests the trimmed text, so a box with just spaces shows no notice.
    const bool sin_nada = !recortado.isEmpty() && filas.empty();
    m_modelo_resultados->poner(std::move(filas));
    if (sin_nada) {
        m_aviso->setText(
            QStringLiteral("Nada con «%1». Si lo escaneaste, ese código todavía no está dado de alta en "
                           "ningún producto: se le pone al editarlo en el catálogo.")
                .arg(recortado));
    }
    m_aviso->setVisible(sin_nada);
}

// Serves both the scanner and typing. An exact code is tried first; without one, the top result as
// currently sorted is added. With the box empty the list is empty too, so Enter does nothing.
void TabVentas::_al_enter()
{
    const QString texto = m_busqueda->text().trimmed();
    if (!texto.isEmpty()) {
        if (const auto exacta = db().variante_por_codigo(texto.toStdString())) {
            // An exact code always wins over the list; nothing else happens after it.
            if (const auto v = db().obtener_variante(exacta->entero("id"))) {
                agregar_variante(*v);
            }
            return;
        }
    }
    if (m_orden_resultados->rowCount() > 0) {
        m_tabla_resultados->selectRow(0);
        _agregar_resultado();
    }
}

void TabVentas::_agregar_resultado()
{
    const QModelIndex actual = m_tabla_resultados->currentIndex();
    const auto sel = m_tabla_resultados->selectionModel()->selectedRows();
    // A selected row wins over the current cell, because the two can differ in a Qt view; the
    // current cell serves when nothing is selected.
    const QModelIndex indice = !sel.isEmpty() ? sel.first() : actual;
    if (!indice.isValid()) {
        return;
    }
    const auto fila = m_modelo_resultados->fila(m_orden_resultados->mapToSource(indice).row());
    if (!fila) {
        return;
    }
    // Read again: the stock may have moved since the search.
    if (const auto v = db().obtener_variante(fila->entero("id"))) {
        agregar_variante(*v);
    }
}

// Common end of the code, list and Enter paths. The cart decides: if it refuses, its notice is
// shown and the search text and results stay in place. Otherwise the box is cleared and focused,
// ready for the next product.
void TabVentas::agregar_variante(const Fila& variante)
{
    if (const auto aviso = m_carrito.agregar_variante(variante)) {
        mostrar(*aviso);
        return;
    }
    pintar_carrito();
    m_busqueda->clear();
    enfocar_busqueda();
}

// Maps the cart's notices to message boxes, so the cart itself needs no widgets. There is no
// default case: a new Tipo shows nothing until it is added here.
void TabVentas::mostrar(const caja::Aviso& aviso)
{
    switch (aviso.tipo) {
    case caja::Aviso::Tipo::Informacion:
        messagebox::showinfo(q(aviso.titulo), q(aviso.texto), this);
        break;
    case caja::Aviso::Tipo::Advertencia:
        messagebox::showwarning(q(aviso.titulo), q(aviso.texto), this);
        break;
    case caja::Aviso::Tipo::Error:
        messagebox::showerror(q(aviso.titulo), q(aviso.texto), this);
        break;
    }
}

// Has to follow every change to the cart, because the table and total are copies. Prices come from
// the database on each repaint, so a promotion that starts or ends shows at the next one.
void TabVentas::pintar_carrito()
{
    const auto& renglones = m_carrito.renglones();
    // One read of the running promotions for the whole cart.
    const PreciosDeCarrito precios = db().precios_del_carrito(renglones, 0);
    // Lines and prices run in parallel: precios.lineas[i] belongs to renglones[i].
    Filas filas;
    for (std::size_t i = 0; i < renglones.size(); ++i) {
        const auto& r = renglones[i];
        std::string nombre = nombre_con_variante(r.nombre, r.variante_desc);
        // Taken before the promotion tag is added. QString does the lowering because it handles
        // accented letters in UTF-8 text, which a byte-wise lowering would not.
        const std::string orden = QString::fromStdString(nombre).toLower().toStdString();
        if (const auto& etiqueta_promo = precios.lineas[i].etiqueta) {
            nombre += " 🏷 " + *etiqueta_promo;
        }
        // The index i is stored as "pos", which leads from a sorted table row back to its cart
        // line.
        filas.emplace_back(columnas_del_carrito(),
                           std::vector<Valor>{static_cast<std::int64_t>(i), nombre, orden, r.cantidad,
                                              r.precio_unitario, precios.lineas[i].subtotal});
    }
    m_modelo_carrito->poner(std::move(filas));
    // The total comes from the same price reading as the lines, so the two cannot disagree through
    // a promotion change in between.
    m_total->setText(QStringLiteral("TOTAL: ") + _dinero(precios.total));
    m_en_espera->setText(
        QStringLiteral("📋 En espera (%1)").arg(static_cast<int>(m_carrito.ventas_en_espera().size())));
    m_banner->setText(q(m_carrito.texto_banner()));
    m_banner->setVisible(m_carrito.cobrando_cuenta());
    contar_cobros();
}

// The list is supplied from outside as a callback and may be unset, in which case the button just
// refreshes the counts. They are refreshed after the list too, as orders may have been handled in
// it.
void TabVentas::_para_llevar()
{
    if (m_lista_para_llevar) {
        m_lista_para_llevar(*this);
    }
    contar_cobros();
}

// Counts takeaway orders and waiting bills for the two buttons. Each count has its own guard, so a
// failure in one does not stop the other, and this periodic task does not interrupt the cashier
// with errors.
void TabVentas::contar_cobros()
{
    std::size_t llevar = 0;
    try {
        llevar = db().listar_pedidos_para_llevar().size();
    } catch (const std::exception&) {
        llevar = 0;
    }
    m_para_llevar->setText(llevar > 0 ? QStringLiteral("🥡 Para llevar (%1)").arg(static_cast<int>(llevar))
                                      : QStringLiteral("🥡 Para llevar"));
    std::size_t n = 0;
    try {
        n = db().listar_cobros_pedidos().size();
    } catch (const std::exception&) {
        n = 0; // a failing count counts as none
    }
    m_por_cobrar->setText(n > 0 ? QStringLiteral("💳 Por cobrar (%1)").arg(static_cast<int>(n))
                                : QStringLiteral("💳 Por cobrar"));
    // With nothing waiting, or a count that failed, the button is disabled; the next successful
    // count enables it again.
    m_por_cobrar->setEnabled(n > 0);
}

std::optional<std::size_t> TabVentas::posicion_elegida() const
{
    const auto sel = m_tabla_carrito->selectionModel()->selectedRows();
    if (sel.isEmpty()) {
        return std::nullopt;
    }
    const auto fila = m_modelo_carrito->fila(m_orden_carrito->mapToSource(sel.first()).row());
    if (!fila) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(fila->entero("pos"));
}

// Selects a cart line again after a repaint. Model rows are in cart order, so the position is the
// source row, and the proxy turns it into the row on screen.
void TabVentas::elegir_posicion(std::size_t posicion)
{
    const int n = m_modelo_carrito->rowCount();
    if (n == 0) {
        return;
    }
    // A position past the end falls back to the last line: position 2 with two lines left selects
    // 1.
    const int fila = std::min(static_cast<int>(posicion), n - 1);
    m_tabla_carrito->selectRow(m_orden_carrito->mapFromSource(m_modelo_carrito->index(fila, 0)).row());
}

// The cart is asked whether the line may change before the user is asked to confirm, so nobody
// confirms something that is then refused. With no selection it does nothing.
void TabVentas::_quitar()
{
    const auto pos = posicion_elegida();
    if (!pos) {
        return;
    }
    if (const auto aviso = m_carrito.rechazo_de_cambio(*pos)) {
        mostrar(*aviso);
        return;
    }
    if (!messagebox::askyesno(QStringLiteral("Confirmar"),
                              QStringLiteral("¿Quitar este producto del carrito?"), this)) {
        return;
    }
    m_carrito.quitar(*pos);
    pintar_carrito();
}

// Has two meanings. With a loaded bill it lets go of the bill, whose order stays open at the
// table; with a counter sale it empties the cart.
void TabVentas::_vaciar()
{
    if (const auto& origen = m_carrito.origen()) {
        if (messagebox::askyesno(
                QStringLiteral("Dejar de cobrar"),
                QStringLiteral("¿Dejar de cobrar %1?\n\nLa mesa NO se cancela: sigue abierta con su "
                               "orden.")
                    .arg(q(origen->etiqueta)),
                this)) {
            m_carrito.soltar_cuenta();
            pintar_carrito();
        }
        // Outside the question on purpose: a "no" must not go on to offer emptying the cart.
        return;
    }
    if (m_carrito.vacio()) {
        return;
    }
    if (messagebox::askyesno(QStringLiteral("Confirmar"), QStringLiteral("¿Vaciar el carrito?"), this)) {
        m_carrito.vaciar();
        pintar_carrito();
    }
}

// sumar checks and adds in one call and returns a notice if it refuses, unlike _menos, which asks
// rechazo_de_cambio before restar.
void TabVentas::_mas()
{
    const auto pos = posicion_elegida();
    if (!pos) {
        messagebox::showinfo(QStringLiteral("Aviso"),
                             QStringLiteral("Selecciona un producto del carrito primero."), this);
        return;
    }
    if (const auto aviso = m_carrito.sumar(*pos)) {
        mostrar(*aviso);
        return;
    }
    pintar_carrito();
    // The repaint puts new rows in the model, so the line is selected again and the button can be
    // pressed several times in a row.
    elegir_posicion(*pos);
}

void TabVentas::_menos()
{
    const auto pos = posicion_elegida();
    if (!pos) {
        messagebox::showinfo(QStringLiteral("Aviso"),
                             QStringLiteral("Selecciona un producto del carrito primero."), this);
        return;
    }
    if (const auto aviso = m_carrito.rechazo_de_cambio(*pos)) {
        mostrar(*aviso);
        return;
    }
    // restar runs only after the check above has let the change through. If the line disappears,
    // elegir_posicion moves to the last one left.
    m_carrito.restar(*pos);
    pintar_carrito();
    elegir_posicion(*pos);
}

// Puts the current sale aside with the time it was parked. On a refusal the cart and the search
// text stay untouched.
void TabVentas::_poner_en_espera()
{
    if (const auto aviso = m_carrito.poner_en_espera(reloj::ahora())) {
        mostrar(*aviso);
        return;
    }
    m_busqueda->clear();
    pintar_carrito();
}

void TabVentas::_ver_en_espera()
{
    // Checked first, so the question about the current sale is not asked when nothing can be
    // resumed.
    if (const auto aviso = m_carrito.rechazo_de_reanudar()) {
        mostrar(*aviso);
        return;
    }
    if (!m_carrito.vacio() &&
        !messagebox::askyesno(
            QStringLiteral("Hay una venta en curso"),
            QStringLiteral("Se va a reanudar la venta en espera y la actual se pondrá en espera a su "
                           "vez. ¿Continuar?"),
            this)) {
        return;
    }
    // The sale in progress, if there is one, is parked by the same call, which is why it needs the
    // time.
    m_carrito.reanudar(reloj::ahora());
    pintar_carrito();
}

// The service goes into the cart like a product, but without the search, so the box and its focus
// are left alone.
void TabVentas::_servicio()
{
    DialogoElegirServicio d(this, db());
    if (d.exec() != QDialog::Accepted || !d.resultado()) {
        return;
    }
    m_carrito.agregar_servicio(*d.resultado());
    pintar_carrito();
}

// Repaints the shift state whatever happened, because turno does not tell. _cerrar_turno gets an
// answer and repaints only after a closing.
void TabVentas::_turno()
{
    caja_qt::turno(this, db(), empleado());
    caja_qt::pintar_turno_de_la_ventana(this);
}

void TabVentas::_cerrar_turno()
{
    if (caja_qt::cerrar_turno(this, db())) {
        caja_qt::pintar_turno_de_la_ventana(this);
    }
}

// Takes a waiting bill into the cart and goes straight on to charging it. One bill gets a simple
// question; several open the list.
void TabVentas::_por_cobrar()
{
    // Read again because the button's count can be a timer interval old; if the queue has emptied
    // meanwhile, the count is corrected along with the message.
    const Filas cobros = db().listar_cobros_pedidos();
    if (cobros.empty()) {
        messagebox::showinfo(QStringLiteral("Nada esperando"),
                             QStringLiteral("Ningún mesero ha mandado una cuenta a la caja."), this);
        contar_cobros();
        return;
    }
    std::optional<Fila> elegida;
    if (cobros.size() == 1) {
        const Fila& c = cobros[0];
        const double propina = c.real("propina_pedida");
        const QString detalle = propina > 0 ? QStringLiteral("con propina de ") + _dinero(propina)
                                            : QStringLiteral("sin propina");
        if (!messagebox::askyesno(QStringLiteral("Cobrar la cuenta"),
                                  QStringLiteral("%1 — %2.\n\n¿Se pasa al carrito para cobrarla?")
                                      .arg(q(etiqueta_de_cuenta(c)), detalle),
                                  this)) {
            return;
        }
        elegida = c;
    } else {
        DialogoCuentasPorCobrar d(this, db(), cobros);
        if (d.exec() != QDialog::Accepted || !d.elegida()) {
            return;
        }
        elegida = d.elegida();
    }
    if (cargar_comanda(elegida->entero("id"), elegida->entero_opt("cobro_cuenta"))) {
        contar_cobros();
        // Charging starts from the event loop, once this handler has returned and the cart can be
        // painted, instead of opening its dialog from inside this one. With this as context, the
        // call is dropped if the screen is destroyed first.
        QTimer::singleShot(0, this, errores::protegida([this] { cobrar_ahora(); }));
    }
}

// Loads the unpaid lines of an order, or of one person in it, into the cart. Returns true only
// when the bill is in the cart; until cargar_cuenta the cart is not touched, so giving up earlier
// loses nothing.
bool TabVentas::cargar_comanda(std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num)
{
    // Asks only when a counter sale would be lost. A bill already loaded is replaced without
    // asking, since its order stays in the database.
    if (!m_carrito.cobrando_cuenta() && !m_carrito.vacio() &&
        !messagebox::askyesno(
            QStringLiteral("Hay una venta a medias"),
            QStringLiteral("El carrito tiene productos sin cobrar.\n\n¿Los quitas para cobrar la "
                           "mesa?"),
            this)) {
        return false;
    }
    const auto comanda = db().obtener_comanda(comanda_id);
    Filas lineas;
    if (comanda) {
        for (auto& l : db().listar_lineas(comanda_id, cuenta_num)) {
            // Lines with a venta_id are already charged. Of three lines with one charged, two are
            // loaded, so a partly paid table is not charged twice.
            if (l.es_nulo("venta_id")) {
                lineas.push_back(std::move(l));
            }
        }
    }
    // Also covers an order that no longer exists, since its lines were not read. Past this point
    // comanda is known to hold a value, which the load below relies on.
    if (lineas.empty()) {
        messagebox::showinfo(QStringLiteral("Nada que cobrar"),
                             QStringLiteral("Esa cuenta ya no tiene nada pendiente."), this);
        return false;
    }
    std::optional<double> propina;
    try {
        // The tip is taken from the queue entry for this same order and person, so one guest's tip
        // does not land on another's bill. Without an entry it stays unset, which is different
        // from a tip of 0.
        for (const auto& c : db().listar_cobros_pedidos()) {
            if (c.entero("id") == comanda_id && es_el_mismo_cobro(c, cuenta_num)) {
                propina = c.real("propina_pedida");
                break;
            }
        }
    } catch (const std::exception&) {
        propina.reset(); // a failing lookup leaves no tip
    }
    m_carrito.cargar_cuenta(caja::OrigenComanda{comanda_id, cuenta_num, etiqueta_de_comanda(comanda),
                                                comanda->entero("numero_orden")},
                            lineas, propina);
    pintar_carrito();
    return true;
}

// The way in for a caller that already knows the order: it skips the queue and its question. True
// means the bill was loaded and charging is about to start, not that it was paid.
bool TabVentas::_cobrar_pedido_aqui(std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num)
{
    if (!cargar_comanda(comanda_id, cuenta_num)) {
        return false;
    }
    QTimer::singleShot(0, this, errores::protegida([this] { cobrar_ahora(); }));
    return true;
}

void TabVentas::cobrar_ahora() { _finalizar(); }

// The single way to charge, for counter sales and loaded bills alike. Cancelling the payment
// dialog leaves the cart as it was, so the charge can be tried again.
void TabVentas::_finalizar()
{
    // The payment dialog runs its own event loop, in which a delayed cobrar_ahora could arrive;
    // without this check a second payment dialog would open over the first.
    if (m_cobrando) {
        return;
    }
    if (!db().turno_abierto()) {
        messagebox::showerror(
            QStringLiteral("Sin turno de caja abierto"),
            QStringLiteral("No hay un turno de caja abierto. Abre un turno antes de cobrar."), this);
        return;
    }
    if (m_carrito.vacio()) {
        messagebox::showinfo(QStringLiteral("Carrito vacío"),
                             QStringLiteral("Agrega al menos un producto antes de vender."), this);
        return;
    }
    // The assignment in the initialiser raises the flag and yields the reference the guard keeps.
    // It is lowered when the function ends, so the flag also covers the ticket dialog shown after
    // the sale.
    struct Guardia
    {
        bool& b;
        ~Guardia() { b = false; }
    } guardia{m_cobrando = true};
    DialogoFinalizarVenta d(
        this, db(), m_carrito.renglones(), [this] { return empleado(); }, m_carrito.origen(),
        m_carrito.tomar_propina_pedida());
    if (d.exec() != QDialog::Accepted || !d.venta_id()) {
        return;
    }
    despues_de_la_venta(*d.venta_id());
}

// Clears up after a recorded sale: the queue first, while the cart still knows its origin, then
// the cart, the search and the ticket.
void TabVentas::despues_de_la_venta(std::int64_t venta_id)
{
    if (const auto origen = m_carrito.origen()) {
        // The request is cleared only when this charge covered it: that person, or the whole order.
        try {
            for (const auto& c : db().listar_cobros_pedidos()) {
                // A charge for the whole order matches any of its entries. A charge for person 2
                // matches only that person's entry, so if just person 1 is waiting, the request
                // stays.
                if (c.entero("id") == origen->comanda_id &&
                    (!origen->cuenta_num || es_el_mismo_cobro(c, origen->cuenta_num))) {
                    db().cancelar_cobro_pedido(origen->comanda_id);
                }
            }
        } catch (const std::exception& e) {
            // The sale is already recorded, so a failure here is noted and the rest goes on;
            // stopping would leave the paid lines in the cart.
            errores::anotar(QStringLiteral("cobro_pedido"), errores::texto_de(e),
                            QStringLiteral("Quitar la cuenta de la fila de cobros"));
        }
        m_carrito.soltar_cuenta();
    } else {
        m_carrito.vaciar();
    }
    pintar_carrito();
    // The sale may have lowered the stock, so the listed results are read again.
    _buscar();
    const auto [venta, detalle] = db().obtener_venta(venta_id);
    // If the sale cannot be read back the ticket is skipped, and the screen is still ready for the
    // next customer.
    if (venta) {
        DialogoTicket t(this, db(), *venta, detalle);
        t.exec();
    }
    enfocar_busqueda();
}

// Returns run entirely in their own dialog and leave the cart alone. The employee is passed as a
// function, so it is looked up when needed and not fixed at opening.
void TabVentas::_devolucion()
{
    DialogoDevolucion dialogo(this, db(), [this] { return empleado(); });
    dialogo.exec();
    // Stock came back: the search shows it.
    if (dialogo.registrada()) {
        _buscar();
    }
}

} // namespace velmora
