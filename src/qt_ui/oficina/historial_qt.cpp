/*
 * Shows recorded sales and the audit log as two searchable tables built on PantallaTabla, which
 * calls back into each page for its columns, rows, buttons and footer. The sales page keeps the
 * whole history in memory: leer fills m_ventas and the parallel m_claves, buscar filters them, and
 * a table row carries just the sale's id and its position in m_ventas. The audit page keeps no
 * such copy and asks the database on each search, passing the date range and the text. In both
 * constructors armar has to run first, because it creates the widgets that the following lines
 * use.
 */
#include "qt_ui/oficina/historial_qt.h"

#include "datos/caja.h"
#include "datos/database_comun.h"
#include "datos/reloj.h"
#include "documentos/reporte.h"
#include "escritorio/texto_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/fila_que_se_parte_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"
#include "qt_ui/salida/ticket_qt.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

namespace velmora {

namespace {

// Null and empty text both come out as the dash, so a blank cell in the sales table means the row
// no longer resolves to a sale, not that the field is empty.
QString o_raya(const std::optional<std::string>& texto)
{
    return texto && !texto->empty() ? q(*texto) : QStringLiteral("—");
}

// One list of names shared by the rows of each search, built on first use. The order matters:
// buscar supplies the values as id first, then position.
const std::shared_ptr<const std::vector<std::string>>& nombres_de_renglon()
{
    static const auto n =
        std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"id", "i"});
    return n;
}

} // namespace

QString etiqueta_metodo(const std::optional<std::string>& metodo_pago) { return o_raya(metodo_pago); }

// ---- Tickets ----

TabHistorial::TabHistorial(Database& db, EmpleadoGetter empleado_getter, bool oscuro, QWidget* padre)
    : PantallaTabla(db, empleado_getter, oscuro, padre)
    , m_empleado_getter(std::move(empleado_getter))
{
    // A year of sales takes a tenth of a second to read: the window builds this page at sign-in,
    // and the read waits until the page is shown.
    armar(Carga::al_mostrarse);
    // Nothing is chosen before the first read.
    m_reimprimir->setEnabled(false);
    // Both buttons exist by now because armar has already run poner_botones; before that the two
    // pointers are null.
    m_factura->setEnabled(false);
    // The selection model belongs to the table that armar builds, so this connection cannot be
    // made earlier. Each change of selection updates the buttons and the footer.
    connect(tabla()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { poner_estado(); });
}

QString TabHistorial::titulo() const { return QStringLiteral("🧾  Tickets"); }

QString TabHistorial::ayuda_busqueda() const
{
    return QStringLiteral("(cliente, empleado, método de pago…)");
}

// Resolves a row to its sale through the stored position. The pointer is good only until the next
// leer, which replaces m_ventas.
const Database::VentaDelHistorial* TabHistorial::venta_de(const Fila& f) const
{
    // A missing position reads as -1, which becomes the largest size_t and fails the bounds test.
    // With 3 sales loaded, position 2 gives a sale, while 3 or -1 gives nullptr.
    const auto i = static_cast<std::size_t>(f.entero("i", -1));
    return i < m_ventas.size() ? &m_ventas[i] : nullptr;
}

std::vector<Columna> TabHistorial::columnas()
{
    // The column functions capture this and look the sale up on each call, so they follow m_ventas
    // across reads and the columns need no rebuilding. Each one has to cope with a null result.
    const auto venta = [this](const Fila& f) { return venta_de(f); };
    // Returns text already lower-cased by leer: k is 0 for the client and 1 for the login. A stale
    // position gives an invalid QVariant rather than reading past the end.
    const auto clave = [this](const Fila& f, std::size_t k) -> QVariant {
        const auto i = static_cast<std::size_t>(f.entero("i", -1));
        return i < m_claves.size() ? QVariant(q(m_claves[i][k])) : QVariant();
    };
    // A null total or cost counts as zero, so a sale of 120 with no recorded cost shows a profit
    // of 120.
    const auto ganancia = [](const Database::VentaDelHistorial& v) {
        return v.total.value_or(0.0) - v.costo_total.value_or(0.0);
    };
    return {
        Columna(
            QStringLiteral("No."),
            [](const Fila& f) {
                // Room for the longest 64-bit number: a sign, 19 digits, the # and the terminator
                // take 22 bytes.
                char buf[32];
                // Pads to at least six digits and never cuts: 42 gives #000042 and 1234567 gives
                // #1234567. The column's second function returns the bare number, since compared
                // as text #1000000 would come before #999999.
                std::snprintf(buf, sizeof buf, "#%06lld", static_cast<long long>(f.entero("id")));
                return QVariant(QString::fromLatin1(buf));
            },
            110, [](const Fila& f) { return QVariant(static_cast<qlonglong>(f.entero("id"))); }, true),
        Columna(
            QStringLiteral("Fecha"),
            [venta](const Fila& f) { return QVariant(venta(f) ? q(venta(f)->fecha) : QString()); }, 180,
            [venta](const Fila& f) { return QVariant(venta(f) ? q(venta(f)->fecha) : QString()); }, true),
        Columna(
            QStringLiteral("Cliente"),
            [venta](const Fila& f) { return QVariant(venta(f) ? o_raya(venta(f)->cliente) : QString()); },
            220, [clave](const Fila& f) { return clave(f, 0); }),
        Columna(
            QStringLiteral("Atendió"),
            [venta](const Fila& f) {
                return QVariant(venta(f) ? o_raya(venta(f)->empleado_usuario) : QString());
            },
            150, [clave](const Fila& f) { return clave(f, 1); }, true),
        Columna(
            QStringLiteral("Método"),
            [venta](const Fila& f) {
                return QVariant(venta(f) ? etiqueta_metodo(venta(f)->metodo_pago) : QString());
            },
            160,
            [venta](const Fila& f) {
                // The stored text without the dash, so a sale with no method yields an empty value
                // here while its cell shows the dash.
                return QVariant(venta(f) ? q(venta(f)->metodo_pago.value_or("")) : QString());
            },
            true),
        Columna(
            QStringLiteral("Total"),
            [venta](const Fila& f) {
                return QVariant(venta(f) ? _dinero(venta(f)->total.value_or(0.0)) : QString());
            },
            130,
            [venta](const Fila& f) {
                return venta(f) ? QVariant(venta(f)->total.value_or(0.0)) : QVariant();
            },
            true),
        Columna(
            QStringLiteral("Ganancia"),
            [venta, ganancia](const Fila& f) {
                return QVariant(venta(f) ? _dinero(ganancia(*venta(f))) : QString());
            },
            130,
            [venta, ganancia](const Fila& f) {
                return venta(f) ? QVariant(ganancia(*venta(f))) : QVariant();
            },
            true),
    };
}

void TabHistorial::leer()
{
    // The old year goes before the new one comes: never two copies at once. The model's rows
    // point past the end until the model takes the new rows, and venta_de guards that.
    m_ventas = {};
    m_claves = {};
    // Filled on the side and moved into the members at the end, so m_ventas and m_claves change
    // together. If building the keys throws, both members stay empty and still agree in size.
    std::vector<Database::VentaDelHistorial> ventas;
    try {
        ventas = db().historial_ventas_breve();
    } catch (...) {
        // Nothing left to show for the old rows; the error goes on to the hook.
        modelo()->poner({});
        throw;
    }
    std::vector<std::array<std::string, 3>> claves;
    claves.reserve(ventas.size());
    for (const auto& v : ventas) {
        // The positions are fixed: client, login, method. The columns and buscar address them by
        // number. A null field becomes empty text, which no search can match because buscar looks
        // only for non-empty text.
        claves.push_back({minusculas_unicode(v.cliente.value_or("")),
                          minusculas_unicode(v.empleado_usuario.value_or("")),
                          minusculas_unicode(v.metodo_pago.value_or(""))});
    }
    m_ventas = std::move(ventas);
    m_claves = std::move(claves);
    // Reached only after a complete read, so a failed one is not counted.
    ++m_lecturas;
}

Filas TabHistorial::buscar(const std::string& texto)
{
    // The same text again is a refresh (the page shown, an invoice made): read the store.
    // A new text is a keystroke: filter what was read.
    if (!m_texto_anterior || *m_texto_anterior == texto) {
        leer();
    }
    m_texto_anterior = texto;
    // Folded with the same function as m_claves; otherwise capitals in the search would never
    // match.
    const std::string buscado = minusculas_unicode(recortar(texto));
    const auto& nombres = nombres_de_renglon();
    Filas filas;
    // Only a capacity guess: a search is expected to keep about a quarter of the sales, and the
    // vector grows if more match.
    filas.reserve(buscado.empty() ? m_ventas.size() : m_ventas.size() / 4);
    for (std::size_t i = 0; i < m_ventas.size(); ++i) {
        if (!buscado.empty()) {
            // Safe to index with i because leer keeps m_claves the same length as m_ventas. The
            // sale is dropped only when none of its three keys contains the text, at any place
            // within the key.
            const auto& k = m_claves[i];
            if (k[0].find(buscado) == std::string::npos && k[1].find(buscado) == std::string::npos &&
                k[2].find(buscado) == std::string::npos) {
                continue;
            }
        }
        // The position is the one in m_ventas, not the one among the filtered rows. If only sales
        // 1 and 4 match, the two rows carry 1 and 4, and venta_de finds the right sale.
        filas.emplace_back(nombres, std::vector<Valor>{m_ventas[i].id, static_cast<std::int64_t>(i)});
    }
    return filas;
}

// Runs inside armar and has to set both button pointers, since the constructor and poner_estado
// use them without a check on m_factura.
void TabHistorial::poner_botones(QHBoxLayout* barra)
{
    m_reimprimir =
        boton(QStringLiteral("Ver / Reimprimir ticket"), estilos_qt::PRIMARIO, QStringLiteral("white"),
              std::nullopt, errores::protegida([this] { _reimprimir(); }));
    barra->addWidget(m_reimprimir);
    m_factura = boton(QStringLiteral("🧾 Generar factura"), estilos_qt::PRIMARIO_OSCURO,
                      QStringLiteral("white"), std::nullopt, errores::protegida([this] { _facturar(); }));
    barra->addWidget(m_factura);
}

// The base class loads the rows; the buttons and the footer are then set explicitly, so they are
// right even if no selection signal arrives.
void TabHistorial::refrescar()
{
    PantallaTabla::refrescar();
    poner_estado();
}

void TabHistorial::poner_estado()
{
    // m_reimprimir is null until poner_botones has run, and a call before that has nothing to
    // update.
    if (!m_reimprimir || !modelo()) {
        return;
    }
    const bool hay = fila_elegida().has_value();
    m_reimprimir->setEnabled(hay);
    m_factura->setEnabled(hay);
    // Computed from the rows in the model, so the footer covers what the search left in view and
    // not the whole history.
    pie()->setText(texto_pie(modelo()->filas()));
}

// The count comes from the rows and the sum from the sales behind them. Totals of 120, null and
// 80.5 give 3 sales and a sum of 200.5; a row that no longer resolves still counts but adds
// nothing.
QString TabHistorial::texto_pie(const Filas& filas)
{
    double suma = 0.0;
    for (const auto& f : filas) {
        if (const auto* v = venta_de(f)) {
            suma += v->total.value_or(0.0);
        }
    }
    return QStringLiteral("%1 venta(s) · $%2").arg(filas.size()).arg(q(monto_con_comas(suma)));
}

void TabHistorial::al_doble_clic() { _reimprimir(); }

void TabHistorial::_reimprimir()
{
    const auto elegida = fila_elegida();
    if (!elegida) {
        return;
    }
    // Read again from the database by id, which also brings the detail the receipt needs; the
    // in-memory copy is not used here.
    auto [venta, detalle] = db().obtener_venta(elegida->entero("id"));
    if (!venta) {
        messagebox::showerror(QStringLiteral("No se encontró"),
                              QStringLiteral("No hay ninguna venta con ese número."), this);
        // The sale is listed but no longer stored. The search text has not changed, so this
        // refresh makes buscar read the history again and the row goes away.
        refrescar();
        return;
    }
    DialogoTicket dialogo(this, db(), *venta, detalle);
    dialogo.exec();
}

// Does nothing without a selected sale or while no opener has been set, although the button itself
// is enabled by the selection alone.
void TabHistorial::_facturar()
{
    const auto elegida = fila_elegida();
    if (!elegida || !m_abrir_factura) {
        return;
    }
    m_abrir_factura(this, db(), elegida->entero("id"), m_empleado_getter);
    // The opener returns nothing, so whether an invoice was made is unknown here and the history
    // is read again in either case.
    refrescar();
}

// ---- audit log ----

const std::array<std::pair<const char*, const char*>, 21> TabAuditoria::ETIQUETAS_ACCION{{
    {"EDITAR_PRODUCTO", "Editar producto"},
    {"ELIMINAR_PRODUCTO", "Eliminar producto"},
    {"EDITAR_VARIANTE", "Editar presentación"},
    {"ELIMINAR_VARIANTE", "Eliminar presentación"},
    {"AGREGAR_PROMOCION", "Agregar promoción"},
    {"ELIMINAR_PROMOCION", "Eliminar promoción"},
    {"EDITAR_EMPLEADO", "Editar empleado"},
    {"ELIMINAR_EMPLEADO", "Eliminar empleado"},
    {"ELIMINAR_EMPLEADO_PERMANENTE", "Eliminar empleado (permanente)"},
    {"EDITAR_PERMISOS", "Editar permisos de cajero"},
    {"ELIMINAR_CLIENTE", "Eliminar cliente"},
    {"ELIMINAR_PROVEEDOR", "Eliminar proveedor"},
    {"ELIMINAR_LISTA_COMPRA", "Eliminar lista de compra"},
    {"IMPORTAR_MENU", "Importar menú desde un archivo"},
    {"ELIMINAR_RESPALDO", "Eliminar respaldo"},
    {"ELIMINAR_AUDITORIA_ANTIGUA", "Eliminar auditoría antigua"},
    {"OPTIMIZAR_BD", "Optimizar base de datos"},
    {"BORRAR_HISTORIAL", "Borrar historial (empezar de cero)"},
    {"FALTANTE_CAJA", "Faltante en el corte de caja"},
    {"ACTUALIZAR_ESTADO_PEDIDO", "Actualizar estado de pedido especial"},
    {"PEDIR_COBRO", "Mandar una cuenta a la caja (desde una tablet)"},
}};

// Turns the array into a map once, on the first call. The exported report receives this same map,
// so screen and document use the same labels. If a code were listed twice, emplace would keep the
// first label.
const std::map<std::string, std::string>& TabAuditoria::etiquetas()
{
    static const std::map<std::string, std::string> m = [] {
        std::map<std::string, std::string> r;
        for (const auto& [codigo, etiqueta] : ETIQUETAS_ACCION) {
            r.emplace(codigo, etiqueta);
        }
        return r;
    }();
    return m;
}

QString TabAuditoria::etiqueta_de(const std::optional<std::string>& accion)
{
    // Null becomes empty text, which has no entry in the map and ends as the dash below.
    const std::string codigo = accion.value_or("");
    const auto& m = etiquetas();
    const auto it = m.find(codigo);
    // A code missing from the table is shown as stored, so a new action stays readable before it
    // gets a label.
    const std::string r = it != m.end() ? it->second : codigo;
    return r.empty() ? QStringLiteral("—") : q(r);
}

TabAuditoria::TabAuditoria(Database& db, EmpleadoGetter empleado_getter, bool oscuro, QWidget* padre)
    : PantallaTabla(db, std::move(empleado_getter), oscuro, padre)
{
    // Creates both the search bar and, through poner_botones, m_filtros; the insertion below needs
    // the two of them.
    armar();
    // The date filter gets a row of its own under the search, where it has the page's width.
    if (auto* cuerpo = qobject_cast<QBoxLayout*>(barra()->parent())) {
        // The search bar is a layout nested in the page's box layout, so its parent object is that
        // layout. Index plus one places the filters directly beneath it.
        cuerpo->insertWidget(cuerpo->indexOf(barra()) + 1, m_filtros);
    }
}

QString TabAuditoria::titulo() const { return QStringLiteral("🔍  Auditoría"); }

QString TabAuditoria::ayuda_busqueda() const { return QStringLiteral("(empleado, acción o detalle)"); }

std::vector<Columna> TabAuditoria::columnas()
{
    // Lower-cased text for the columns' second function, so capitals do not separate otherwise
    // equal names.
    const auto menor = [](const Fila& f, const char* campo) {
        return QVariant(q(minusculas_unicode(f.texto(campo))));
    };
    // The action column uses the label in both of its functions, so its comparison value agrees
    // with what is read on screen rather than with the stored code.
    return {
        Columna(
            QStringLiteral("Fecha"), [](const Fila& f) { return QVariant(texto_de(f, "fecha")); }, 180,
            [](const Fila& f) { return QVariant(texto_de(f, "fecha")); }, true),
        Columna(
            QStringLiteral("Empleado"),
            [](const Fila& f) { return QVariant(o_raya(f.texto_opt("empleado_usuario"))); }, 180,
            [menor](const Fila& f) { return menor(f, "empleado_usuario"); }, true),
        Columna(
            QStringLiteral("Acción"),
            [](const Fila& f) { return QVariant(etiqueta_de(f.texto_opt("accion"))); }, 240,
            [](const Fila& f) { return QVariant(etiqueta_de(f.texto_opt("accion")).toLower()); }, true),
        Columna(
            QStringLiteral("Detalle"), [](const Fila& f) { return QVariant(o_raya(f.texto_opt("detalle"))); },
            520, [menor](const Fila& f) { return menor(f, "detalle"); }),
    };
}

void TabAuditoria::poner_botones(QHBoxLayout* barra_de_busqueda)
{
    // The date filter wraps rather than squeeze the search field or widen the page.
    (void)barra_de_busqueda;
    campo_busqueda()->setMinimumWidth(180);
    auto* filtros = new QWidget(this);
    // Kept so that the constructor can place the widget once armar returns; here it has a parent
    // but no place in the page's layout yet.
    m_filtros = filtros;
    auto* barra = new FilaQueSeParte(filtros, 6);
    m_filtrar = new QCheckBox(QStringLiteral("Filtrar por fecha"), this);
    barra->addWidget(m_filtrar);
    const QDate hoy = reloj::ahora().date();
    const auto campo_fecha = [this](const QDate& fecha) {
        auto* campo = new QDateEdit(fecha, this);
        campo->setCalendarPopup(true);
        campo->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return campo;
    };
    // A label and its date wrap together.
    const auto par = [filtros](QWidget* rotulo, QWidget* campo) {
        auto* juntos = new QWidget(filtros);
        auto* fila = new QHBoxLayout(juntos);
        fila->setContentsMargins(0, 0, 0, 0);
        fila->addWidget(rotulo);
        fila->addWidget(campo);
        return juntos;
    };
    auto* desde = new QLabel(QStringLiteral("Desde:"), this);
    desde->setObjectName(QStringLiteral("etiqueta"));
    // addMonths stays within the target month: from 31 March the range starts on the last day of
    // February.
    m_desde = campo_fecha(hoy.addMonths(-1));
    barra->addWidget(par(desde, m_desde));
    auto* hasta = new QLabel(QStringLiteral("Hasta:"), this);
    hasta->setObjectName(QStringLiteral("etiqueta"));
    m_hasta = campo_fecha(hoy);
    barra->addWidget(par(hasta, m_hasta));
    m_ver_todo = boton(QStringLiteral("Ver todo"), estilos_qt::FONDO_ALT, QString(estilos_qt::TEXTO_BOTON),
                       std::nullopt, errores::protegida([this] { _ver_todo(); }));
    barra->addWidget(m_ver_todo);
    m_exportar = boton(QStringLiteral("📄 Exportar"), estilos_qt::PRIMARIO, QStringLiteral("white"),
                       std::nullopt, errores::protegida([this] { _exportar(); }));
    barra->addWidget(m_exportar);

    // Connected last, after the dates have their initial values, so building the page does not
    // trigger a refresh or tick the filter.
    connect(m_filtrar, &QCheckBox::toggled, this, errores::protegida([this] { refrescar(); }));
    connect(m_desde, &QDateEdit::dateChanged, this, errores::protegida([this] { al_cambiar_fecha(); }));
    connect(m_hasta, &QDateEdit::dateChanged, this, errores::protegida([this] { al_cambiar_fecha(); }));
}

// Picking a date while the filter is off switches it on, so the choice takes effect at once.
void TabAuditoria::al_cambiar_fecha()
{
    // Ticking refreshes on its own: one refresh per change either way.
    if (!m_filtrar->isChecked()) {
        m_filtrar->setChecked(true);
    } else {
        refrescar();
    }
}

// Lifts the date filter only; the search text and the two dates stay as they are. Unticking emits
// toggled, which refreshes, but an already unticked box emits nothing and needs the explicit call.
void TabAuditoria::_ver_todo()
{
    if (m_filtrar->isChecked()) {
        m_filtrar->setChecked(false);
    } else {
        refrescar();
    }
}

// Either both texts are filled or both are empty, and the callers rely on that by testing only the
// first.
std::pair<QString, QString> TabAuditoria::rango() const
{
    if (!m_filtrar || !m_filtrar->isChecked()) {
        return {};
    }
    return {m_desde->date().toString(QStringLiteral("yyyy-MM-dd")),
            m_hasta->date().toString(QStringLiteral("yyyy-MM-dd"))};
}

QString TabAuditoria::periodo_texto() const
{
    const auto [desde, hasta] = rango();
    if (desde.isEmpty()) {
        return QStringLiteral("Todo el historial");
    }
    return QStringLiteral("Del %1 al %2").arg(desde, hasta);
}

Filas TabAuditoria::buscar(const std::string& texto)
{
    FiltroAuditoria filtro;
    // Leaving the two fields unset is what means no date limit, so they are filled only when the
    // range is active.
    if (const auto [desde, hasta] = rango(); !desde.isEmpty()) {
        filtro.fecha_inicio = desde.toStdString();
        filtro.fecha_fin = hasta.toStdString();
    }
    // Trimmed first, so a search made only of spaces is the same as no search.
    if (std::string limpio = recortar(texto); !limpio.empty()) {
        filtro.texto = std::move(limpio);
    }
    // Counted before the query, so a query that throws is included, unlike m_lecturas on the sales
    // page.
    ++m_consultas;
    return db().listar_auditoria(filtro);
}

QString TabAuditoria::texto_pie(const Filas& filas)
{
    // With 499 rows the footer gives the count; from 500 on it says that these are the most recent
    // ones. A log of exactly 500 rows gets the second wording too, as the number of rows cannot
    // tell the cases apart.
    if (filas.size() >= 500) {
        return QStringLiteral("Se muestran los 500 movimientos más recientes. Usa la búsqueda para acotar.");
    }
    return QStringLiteral("%1 movimiento(s) registrado(s).").arg(filas.size());
}

QString TabAuditoria::linea_del_filtro() const
{
    QString filtro = periodo_texto();
    if (const QString buscado = campo_busqueda()->text().trimmed(); !buscado.isEmpty()) {
        filtro += QStringLiteral("  |  Búsqueda: \"%1\"").arg(buscado);
    }
    return filtro;
}

void TabAuditoria::_exportar()
{
    const QString filtro = linea_del_filtro();
    // Optional so it can be declared outside the try; past the catch it is set, because a failure
    // returns.
    std::optional<ImagenDocumento> imagen;
    try {
        // Uses the rows already in the model without a new query, so the document lists what is
        // loaded on screen, including any limit on its length.
        imagen = generar_auditoria_imagen(nombre_negocio(db()), filtro.toStdString(), modelo()->filas(),
                                          etiquetas(), 1150, logo_del_reporte(db()));
    } catch (const std::exception& e) {
        messagebox::showerror(QStringLiteral("No se pudo armar el reporte"), errores::texto_de(e), this);
        return;
    }
    mostrar_reporte(this, db(), *imagen, QStringLiteral("auditoria_%1.pdf").arg(sello_de_tiempo()));
}

} // namespace velmora
