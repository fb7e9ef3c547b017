/*
 * Shows the figures, rankings and histories of a period and exports two of its reports. The
 * constructor builds empty widgets and table models and then connects the filter, whose changes
 * lead to refrescar. That method reads every result into one local Lectura and only then fills
 * labels and models, so a failed query leaves the earlier screen whole. The exports do not reuse
 * what is on screen: they query again under the current filter, build an image and pass it to
 * mostrar_reporte. Both paths take their bounds from desde and hasta, where no value means no
 * limit.
 */
#include "qt_ui/oficina/reportes_qt.h"

#include "caja/carrito.h"
#include "datos/database.h"
#include "datos/reloj.h"
#include "documentos/reporte.h"
#include "escritorio/texto_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace velmora {

namespace reportes_qt {

// One name for money across the labels, the tables and the shift texts, so they all share one
// format.
QString _pesos(double monto) { return _dinero(monto); }

// The difference the cut stored when it closed the shift: the screen does not work it out again.
double diferencia_de_turno(const Fila& turno)
{
    // A shift not yet counted, a row read without the column and a stored null all give 0. The
    // presence of the column is tested before its nullness, so a query that leaves it out is
    // accepted.
    if (turno.es_nulo("monto_contado") || !turno.tiene("diferencia") || turno.es_nulo("diferencia")) {
        return 0.0;
    }
    return turno.real("diferencia");
}

QString texto_diferencia(const Fila& turno)
{
    // This test has to come first: an uncounted shift also has a difference of 0 and would
    // otherwise read as "cuadró".
    if (turno.es_nulo("monto_contado")) {
        return QStringLiteral("—");
    }
    const double d = diferencia_de_turno(turno);
    // The amounts are doubles, so the difference is compared with zero through TOLERANCIA and not
    // with ==.
    if (cuadra(d, 0, TOLERANCIA)) {
        return QStringLiteral("cuadró");
    }
    // The word carries the sign and abs removes it from the amount: -25 reads "faltaron" and 25
    // pesos, +25 reads "sobraron" and the same amount.
    return (d < 0 ? QStringLiteral("faltaron ") : QStringLiteral("sobraron ")) + _pesos(std::abs(d));
}

QString fondo_de_turno(const Fila& turno, bool oscuro)
{
    // An empty string means no tint. These are the same two conditions texto_diferencia uses, so a
    // row is tinted just when its text says "faltaron" or "sobraron"; change both together.
    if (turno.es_nulo("monto_contado") || cuadra(diferencia_de_turno(turno), 0, TOLERANCIA)) {
        return {};
    }
    return QString::fromLatin1(oscuro ? FONDO_DESCUADRE_OSCURO : FONDO_DESCUADRE);
}

} // namespace reportes_qt

namespace {

using reportes_qt::_pesos;

QString o_guion(const std::string& s) { return s.empty() ? QStringLiteral("—") : q(s); }

QVariant texto(const Fila& f, std::string_view campo) { return texto_de(f, campo); }
// Folding the case keeps capitals from deciding a comparison: by character code "Zoe" comes before
// "ana", in lower case it comes after.
QVariant minusculas(const Fila& f, std::string_view campo) { return texto_de(f, campo).toLower(); }
QVariant real(const Fila& f, std::string_view campo) { return f.real(campo); }

// Serves both the best and the worst sellers. Columns here pair a function for the visible text
// with one for the bare value, because formatted numbers compare wrongly as text: "10" comes
// before "9", while 10 comes after 9.
std::vector<Columna> columnas_ranking()
{
    return {
        Columna(
            QStringLiteral("Producto"),
            [](const Fila& f) { return QVariant(o_guion(f.texto("nombre_producto"))); }, 240,
            [](const Fila& f) { return minusculas(f, "nombre_producto"); }),
        Columna(
            QStringLiteral("Cantidad"), [](const Fila& f) { return QVariant(texto_de(f, "cantidad_total")); },
            100, [](const Fila& f) { return real(f, "cantidad_total"); }, true),
        Columna(
            QStringLiteral("Total"), [](const Fila& f) { return QVariant(_pesos(f.real("total_vendido"))); },
            120, [](const Fila& f) { return real(f, "total_vendido"); }, true)};
}

QString nombre_y_presentacion(const Fila& f)
{
    // The dash replaces an empty name before the join, so nombre_con_variante is not handed an
    // empty name and the presentation is still passed along with it.
    const std::string nombre = f.texto("nombre_producto");
    return q(caja::nombre_con_variante(nombre.empty() ? "—" : nombre, f.texto_opt("presentacion")));
}

std::vector<Columna> columnas_bajo()
{
    return {Columna(
                QStringLiteral("Producto"), [](const Fila& f) { return QVariant(nombre_y_presentacion(f)); },
                260),
            Columna(
                QStringLiteral("Stock"), [](const Fila& f) { return QVariant(texto_de(f, "stock")); }, 90,
                [](const Fila& f) { return real(f, "stock"); }, true),
            Columna(
                QStringLiteral("Mínimo"), [](const Fila& f) { return QVariant(texto_de(f, "stock_minimo")); },
                90, [](const Fila& f) { return real(f, "stock_minimo"); }, true)};
}

// The profit is not a stored column: it is worked out per row as total less costo_total, so a sale
// of 100 that cost 60 gives 40. The subtraction appears twice, once for the text and once for the
// bare value, and the two must stay equal.
std::vector<Columna> columnas_ventas()
{
    return {Columna(
                QStringLiteral("No."),
                [](const Fila& f) {
                    // Pads to six digits, so sale 42 shows as 000042; a longer number is shown in
                    // full. The cast matches %lld on platforms where a 64-bit integer is not a
                    // long long.
                    return QVariant(QString::asprintf("%06lld", static_cast<long long>(f.entero("id"))));
                },
                90, [](const Fila& f) { return QVariant(static_cast<qlonglong>(f.entero("id"))); }, true),
            Columna(
                QStringLiteral("Fecha"), [](const Fila& f) { return texto(f, "fecha"); }, 170, {}, true),
            Columna(
                QStringLiteral("Cliente"),
                [](const Fila& f) { return QVariant(o_guion(f.texto("cliente"))); }, 190,
                [](const Fila& f) { return minusculas(f, "cliente"); }),
            Columna(
                QStringLiteral("Pago"),
                [](const Fila& f) { return QVariant(o_guion(f.texto("metodo_pago"))); }, 140, {}, true),
            Columna(
                QStringLiteral("Total"), [](const Fila& f) { return QVariant(_pesos(f.real("total"))); }, 130,
                [](const Fila& f) { return real(f, "total"); }, true),
            Columna(
                QStringLiteral("Ganancia"),
                [](const Fila& f) { return QVariant(_pesos(f.real("total") - f.real("costo_total"))); }, 130,
                [](const Fila& f) { return QVariant(f.real("total") - f.real("costo_total")); }, true)};
}

std::vector<Columna> columnas_turnos()
{
    return {Columna(
                QStringLiteral("Empleado"),
                [](const Fila& f) { return QVariant(o_guion(f.texto("empleado_usuario"))); }, 150,
                [](const Fila& f) { return minusculas(f, "empleado_usuario"); }, true),
            Columna(
                QStringLiteral("Apertura"),
                [](const Fila& f) { return QVariant(o_guion(f.texto("fecha_apertura"))); }, 170,
                [](const Fila& f) { return texto(f, "fecha_apertura"); }, true),
            Columna(
                QStringLiteral("Abrió con"),
                [](const Fila& f) { return QVariant(_pesos(f.real("monto_apertura"))); }, 130,
                [](const Fila& f) { return real(f, "monto_apertura"); }, true),
            Columna(
                QStringLiteral("Cierre"),
                [](const Fila& f) {
                    // A missing closing date is what marks a shift as still open in this list.
                    return QVariant(f.es_nulo("fecha_cierre") ? QStringLiteral("abierto")
                                                              : texto_de(f, "fecha_cierre"));
                },
                170, [](const Fila& f) { return texto(f, "fecha_cierre"); }, true),
            Columna(
                QStringLiteral("Esperado"),
                [](const Fila& f) { return QVariant(_pesos(f.real("monto_esperado"))); }, 130,
                [](const Fila& f) { return real(f, "monto_esperado"); }, true),
            Columna(
                QStringLiteral("Contado"),
                [](const Fila& f) {
                    // Null and zero are kept apart: a drawer counted at 0 shows an amount, one not
                    // yet counted shows a dash.
                    return QVariant(f.es_nulo("monto_contado") ? QStringLiteral("—")
                                                               : _pesos(f.real("monto_contado")));
                },
                130, [](const Fila& f) { return valor_de(f, "monto_contado"); }, true),
            Columna(
                QStringLiteral("Diferencia"),
                [](const Fila& f) { return QVariant(reportes_qt::texto_diferencia(f)); }, 150,
                [](const Fila& f) { return QVariant(reportes_qt::diferencia_de_turno(f)); }, true)};
}

// The box comes back without a layout. The caller must install one before using tabla_en, which
// adds the table through layout().
QGroupBox* grupo(QWidget* padre, const QString& titulo) { return new QGroupBox(titulo, padre); }

// Everything a refresh reads, read whole before any widget changes.
struct Lectura
{
    ResumenPeriodo resumen;
    Filas propinas;
    ValorInventario inventario;
    // Only its presence is used: refrescar turns it into "sí" or "no" and reads no field of the
    // row.
    std::optional<Fila> turno;
    Filas mas;
    Filas menos;
    Filas bajo;
    Filas ventas;
    Filas turnos;
};

} // namespace

// Builds everything first and connects the signals last, so ticking the filter and setting the
// dates during construction starts no refresh. No data is read here: the figures show a dash and
// the tables stay empty until refrescar runs.
TabReportes::TabReportes(Database& db, EmpleadoGetter empleado_getter, bool oscuro, QWidget* padre)
    : Pantalla(db, std::move(empleado_getter), oscuro, padre)
{
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    auto* encabezado = new QLabel(QStringLiteral("📊  Reportes / Balance"), this);
    encabezado->setObjectName(QStringLiteral("encabezado"));
    capa->addWidget(encabezado);
    auto* cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(16, 12, 16, 12);
    capa->addLayout(cuerpo, 1);

    // The filter row.
    auto* filtro = new QHBoxLayout;
    m_filtro = new QCheckBox(QStringLiteral("Filtrar por fecha"), this);
    m_filtro->setChecked(true);
    // The clock is read once for both date fields, so they cannot fall on different days around
    // midnight. The lambda below may hold it by reference because it is used only inside this
    // constructor.
    const QDate hoy = reloj::ahora().date();
    auto fecha = [this, &hoy] {
        auto* f = new QDateEdit(hoy, this);
        f->setCalendarPopup(true);
        f->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return f;
    };
    m_desde = fecha();
    m_hasta = fecha();
    m_ver_todo = boton_pintado(QStringLiteral("Ver todo"), estilos_qt::FONDO_ALT, {},
                               QString(estilos_qt::TEXTO_BOTON), std::nullopt, this);
    m_exportar_balance = boton_pintado(QStringLiteral("📄 Exportar balance"), estilos_qt::PRIMARIO, {},
                                       QStringLiteral("white"), std::nullopt, this);
    m_exportar_ventas = boton_pintado(QStringLiteral("📄 Exportar ventas"), estilos_qt::FONDO_ALT, {},
                                      QString(estilos_qt::TEXTO_BOTON), std::nullopt, this);
    filtro->setSpacing(8);
    filtro->addWidget(m_filtro);
    filtro->addSpacing(8);
    filtro->addWidget(new QLabel(QStringLiteral("Desde:"), this));
    filtro->addWidget(m_desde);
    filtro->addWidget(new QLabel(QStringLiteral("Hasta:"), this));
    filtro->addWidget(m_hasta);
    filtro->addWidget(m_ver_todo);
    filtro->addSpacing(12);
    filtro->addWidget(m_exportar_balance);
    filtro->addWidget(m_exportar_ventas);
    filtro->addStretch(1);
    cuerpo->addLayout(filtro);

    // The balance and the tips.
    auto figura = [this](const char* nombre, bool negrita) {
        auto* l = new QLabel(QString::fromUtf8(nombre) + QStringLiteral(": —"), this);
        l->setStyleSheet(QStringLiteral("font-size: %1pt; background: transparent;%2")
                             .arg(estilos_qt::PT_MEDIANA)
                             .arg(negrita ? QStringLiteral(" font-weight: bold;") : QString()));
        // The caption is also the key that poner looks up later, so the names in the two label
        // lists and those written in refrescar must match letter for letter.
        m_etiquetas[nombre] = l;
        return l;
    };
    auto* fila_cifras = new QHBoxLayout;
    auto* balance = grupo(this, QStringLiteral("Balance del periodo"));
    auto* rejilla = new QGridLayout(balance);
    for (std::size_t i = 0; i < ETIQUETAS_BALANCE.size(); ++i) {
        // Made a std::string so that == below compares the text; two const char* would compare
        // addresses.
        const std::string n = ETIQUETAS_BALANCE[i];
        // Three figures to a row: index 4 lands in row 1, column 1.
        rejilla->addWidget(figura(ETIQUETAS_BALANCE[i], n == "Ganancia operativa" || n == "Ganancia final"),
                           static_cast<int>(i / 3), static_cast<int>(i % 3));
    }
    auto* propinas = grupo(this, QStringLiteral("Propinas"));
    auto* lista_propinas = new QVBoxLayout(propinas);
    for (const char* n : ETIQUETAS_PROPINAS) {
        lista_propinas->addWidget(figura(n, std::string(n) == "Propinas del periodo"));
    }
    fila_cifras->addWidget(balance, 3);
    fila_cifras->addWidget(propinas, 1);
    cuerpo->addLayout(fila_cifras);

    // The three lists.
    auto tabla_en = [this](QGroupBox* g, std::vector<Columna> columnas, int alto_maximo, ModeloTabla*& modelo,
                           FuncionColor fondo = {}) {
        // modelo is a reference to one of the members, so this assignment is what gives refrescar
        // its handle on the table. The screen is the model's parent and deletes it.
        modelo = new ModeloTabla(std::move(columnas), {}, {}, std::move(fondo), this);
        auto [tabla, proxy] = armar_tabla(modelo);
        (void)proxy;
        // Zero stands for no height limit.
        if (alto_maximo > 0) {
            tabla->setMaximumHeight(alto_maximo);
        }
        g->layout()->addWidget(tabla);
        return tabla;
    };
    auto* fila_listas = new QHBoxLayout;
    auto* g_mas = grupo(this, QStringLiteral("Lo que más se vende"));
    // Creating a layout with the box as parent installs it there and hands over ownership, so the
    // pointer need not be kept.
    new QVBoxLayout(g_mas);
    tabla_en(g_mas, columnas_ranking(), 200, m_mas);
    auto* g_menos = grupo(this, QStringLiteral("Lo que menos se vende"));
    new QVBoxLayout(g_menos);
    tabla_en(g_menos, columnas_ranking(), 200, m_menos);
    auto* g_bajo = grupo(this, QStringLiteral("Alertas de inventario"));
    new QVBoxLayout(g_bajo);
    g_bajo->layout()->addWidget(new QLabel(QStringLiteral("Stock bajo:"), g_bajo));
    tabla_en(g_bajo, columnas_bajo(), 0, m_bajo);
    fila_listas->addWidget(g_mas, 1);
    fila_listas->addWidget(g_menos, 1);
    fila_listas->addWidget(g_bajo, 1);
    cuerpo->addLayout(fila_listas, 1);

    auto* g_ventas = grupo(this, QStringLiteral("Historial de ventas del periodo"));
    new QVBoxLayout(g_ventas);
    m_tabla_ventas = tabla_en(g_ventas, columnas_ventas(), 0, m_ventas);
    // On a short screen the sales keep a few rows; the lists above give way first.
    m_tabla_ventas->setMinimumHeight(170);
    // The sales take two shares of the spare height for each one the lists get; the shifts below
    // have no share and stay within their limit of 180.
    cuerpo->addWidget(g_ventas, 2);

    auto* g_turnos = grupo(this, QStringLiteral("Turnos de caja (últimos 20)"));
    new QVBoxLayout(g_turnos);
    // The colour function asks for the theme each time it is called, so the tint follows a later
    // theme change. It needs this-> because the constructor's parameter of the same name hides the
    // method.
    tabla_en(g_turnos, columnas_turnos(), 180, m_turnos,
             [this](const Fila& f) { return reportes_qt::fondo_de_turno(f, this->oscuro()); });
    cuerpo->addWidget(g_turnos);

    setStyleSheet(estilos_qt::hoja(oscuro));
    // Remembered so that refrescar can tell whether the style sheet still fits the theme.
    m_oscuro_aplicado = oscuro;

    // One user action, one refresh: a date change with the filter off ticks it, which refreshes.
    connect(m_filtro, &QCheckBox::toggled, this, errores::protegida([this](bool) { refrescar(); }));
    connect(m_desde, &QDateEdit::dateChanged, this,
            errores::protegida([this](QDate) { al_cambiar_fecha(); }));
    connect(m_hasta, &QDateEdit::dateChanged, this,
            errores::protegida([this](QDate) { al_cambiar_fecha(); }));
    connect(m_ver_todo, &QPushButton::clicked, this, errores::protegida([this] {
                // Unticking the box emits toggled, which already refreshes, so a direct call as
                // well would read everything twice. With the box already off no signal would come,
                // hence the explicit call.
                if (m_filtro->isChecked()) {
                    m_filtro->setChecked(false);
                } else {
                    refrescar();
                }
            }));
    connect(m_exportar_balance, &QPushButton::clicked, this,
            errores::protegida([this] { _exportar_balance(); }));
    connect(m_exportar_ventas, &QPushButton::clicked, this,
            errores::protegida([this] { _exportar_ventas(); }));
}

// Picks the one path that leads to refrescar: setChecked(true) on a box already ticked emits
// nothing, so in that case the refresh has to be called directly.
void TabReportes::al_cambiar_fecha()
{
    if (!m_filtro->isChecked()) {
        m_filtro->setChecked(true);
    } else {
        refrescar();
    }
}

// No value means the period is open at this end. hasta tests the same box, so either both limits
// apply or neither does.
std::optional<std::string> TabReportes::desde() const
{
    if (!m_filtro->isChecked()) {
        return std::nullopt;
    }
    // Year first with padded months and days, so text order is date order: "2024-09-30" comes
    // before "2024-10-01".
    return m_desde->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

std::optional<std::string> TabReportes::hasta() const
{
    if (!m_filtro->isChecked()) {
        return std::nullopt;
    }
    return m_hasta->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

std::pair<std::string, std::string> TabReportes::rango() const
{
    // Turns a missing limit into an empty string. periodo_texto calls this only with the filter
    // on, when both dates are present.
    return {desde().value_or(std::string()), hasta().value_or(std::string())};
}

// Gives both exports their period caption. It reads the same box and dates as the queries, so the
// caption describes the rows printed under it.
QString TabReportes::periodo_texto() const
{
    if (!m_filtro->isChecked()) {
        return QStringLiteral("Todo el historial");
    }
    const auto [d, h] = rango();
    return QStringLiteral("Del %1 al %2").arg(q(d), q(h));
}

void TabReportes::poner(const std::string& nombre, const QString& valor)
{
    // at() throws for a name that has no label, where [] would add a null pointer and then use it.
    // The name is written again with the value: "No. de ventas" with 12 gives "No. de ventas: 12".
    m_etiquetas.at(nombre)->setText(q(nombre) + QStringLiteral(": ") + valor);
}

void TabReportes::refrescar()
{
    // Counts attempts, not successes: it goes up even when the read below fails.
    ++m_refrescos;
    // The limits are taken once, so every query that depends on the period gets the same ones.
    const auto d = desde();
    const auto h = hasta();
    Lectura l;
    try {
        l.resumen = db().resumen_periodo(d, h);
        l.propinas = db().propinas_por_mesero(d, h);
        // The inventory value, the open shift, the low stock and the latest shifts take no dates:
        // they come out the same whatever the filter says.
        l.inventario = db().valor_inventario();
        l.turno = db().turno_abierto();
        // The best and the worst sellers from one read of the period's lines.
        auto vendidos = db().productos_mas_y_menos_vendidos(d, h, 10);
        l.mas = std::move(vendidos.mas);
        l.menos = std::move(vendidos.menos);
        l.bajo = db().productos_stock_bajo();
        l.ventas = db().historial_ventas_para_lista(d, h);
        // The 20 is repeated in the title of the group in the constructor; change both together.
        l.turnos = db().listar_turnos_caja(20);
    } catch (const std::exception& e) {
        messagebox::showerror(QStringLiteral("No se pudo leer el balance"), errores::texto_de(e), this);
        return;
    }

    const auto& r = l.resumen;
    poner("Ingresos", _pesos(r.ingresos));
    poner("Costos", _pesos(r.costos));
    poner("Ganancia operativa", _pesos(r.ganancia_operativa));
    poner("No. de ventas", QString::number(r.num_ventas));
    poner("Devoluciones", _pesos(r.devoluciones_monto));
    poner("Faltantes de caja", _pesos(r.faltantes_monto));
    poner("Ganancia final", _pesos(r.ganancia));
    // The base style is written again before the colour, so each refresh starts from the same
    // sheet whatever the last one left there.
    m_etiquetas.at("Ganancia final")
        ->setStyleSheet(QStringLiteral("font-size: %1pt; background: transparent; font-weight: bold;")
                            .arg(estilos_qt::PT_MEDIANA));
    // Only a loss is red; a result of exactly zero is green.
    estilos_qt::entintar(m_etiquetas.at("Ganancia final"),
                         r.ganancia < 0 ? estilos_qt::ROJO : estilos_qt::VERDE);
    poner("Valor inventario (costo)", _pesos(l.inventario.costo));
    // Tells whether a shift is open, not how many are.
    poner("Turnos abiertos", l.turno ? QStringLiteral("sí") : QStringLiteral("no"));

    // The accounts that carried a tip: the waiters' rows with tips.
    std::int64_t cuentas = 0;
    std::int64_t meseros = 0;
    double vendido = 0;
    double total_propinas = 0;
    for (const auto& p : l.propinas) {
        const double propina = p.real("propinas");
        // Added before the test, so the total covers all rows while the other three sums take only
        // those with a tip above zero. Rows with tips 50, 0 and 30 on 4, 6 and 2 accounts give a
        // total of 80 and 6 accounts.
        total_propinas += propina;
        if (propina > 0) {
            cuentas += p.entero("cuentas");
            vendido += p.real("vendido");
            // The comparison adds 1 or 0. Tips under "(sin mesero)" count towards accounts and
            // sales, but that row is not a waiter who received something.
            meseros += p.texto("mesero") != "(sin mesero)";
        }
    }
    poner("Cuentas con propina", QString::number(cuentas));
    poner("Meseros que recibieron", QString::number(meseros));
    poner("Vendido en esas cuentas", _pesos(vendido));
    poner("Propinas del periodo", _pesos(total_propinas));

    // Setting a style sheet restyles the whole widget tree, so it is done only when the theme
    // differs from the one applied.
    if (m_oscuro_aplicado != oscuro()) { // the theme changed since the last refresh
        m_oscuro_aplicado = oscuro();
        setStyleSheet(estilos_qt::hoja(oscuro()));
    }
    // The lists are moved into the models, so nothing after this point may read them from l.
    m_mas->poner(std::move(l.mas));
    m_menos->poner(std::move(l.menos));
    m_bajo->poner(std::move(l.bajo));
    m_ventas->poner(std::move(l.ventas));
    m_turnos->poner(std::move(l.turnos));
}

// Flattens several queries into one row whose field names are what the report receives, so
// renaming one here means renaming it there. It catches nothing: a failed query or an unusable
// setting reaches _exportar_balance, which shows the message. The limits come as arguments so that
// the caller can use the same ones for its own lists.
Fila TabReportes::datos_del_balance(const std::optional<std::string>& d, const std::optional<std::string>& h)
{
    const auto r = db().resumen_periodo(d, h);
    const auto inv = db().valor_inventario();
    // Trimmed first, so a setting made only of spaces counts as empty and gives an opening amount
    // of 0.
    const std::string caja_texto =
        QString::fromStdString(db().config_texto("monto_caja_inicial")).trimmed().toStdString();
    double caja_inicial = 0;
    if (!caja_texto.empty()) {
        bool ok = false;
        caja_inicial = QString::fromStdString(caja_texto).toDouble(&ok);
        // Text that is not a number stops the export; going on would print an opening amount of 0
        // as if it had been configured.
        if (!ok) {
            throw std::runtime_error("El monto de caja inicial guardado no es un número: '" + caja_texto +
                                     "'.");
        }
    }
    const auto mov = db().resumen_movimientos_servicios_periodo(d, h);
    const auto caja = db().resumen_caja_servicios_periodo(d, h);
    Fila f;
    f.poner("ingresos", r.ingresos);
    f.poner("costos", r.costos);
    f.poner("ganancia_operativa", r.ganancia_operativa);
    f.poner("ganancia", r.ganancia);
    f.poner("num_ventas", r.num_ventas);
    f.poner("devoluciones_monto", r.devoluciones_monto);
    f.poner("faltantes_monto", r.faltantes_monto);
    f.poner("faltantes_num", r.faltantes_num);
    f.poner("valor_inventario", inv.costo);
    f.poner("caja_inicial", caja_inicial);
    f.poner("entradas_num", mov.entradas_num);
    f.poner("entradas_cantidad", mov.entradas_cantidad);
    f.poner("salidas_num", mov.salidas_num);
    f.poner("salidas_cantidad", mov.salidas_cantidad);
    f.poner("servicios_num", mov.servicios_num);
    f.poner("servicios_total", mov.servicios_total);
    f.poner("caja_entradas", caja.caja_entradas);
    f.poner("caja_salidas", caja.caja_salidas);
    return f;
}

void TabReportes::_exportar_balance()
{
    const auto d = desde();
    const auto h = hasta();
    // Optional so that it can be filled inside the try and used after it. mostrar_reporte stays
    // outside, so an error while showing the report is not announced as a failure to build it.
    std::optional<ImagenDocumento> imagen;
    try {
        const Fila resumen = datos_del_balance(d, h);
        const auto vendidos = db().productos_mas_y_menos_vendidos(d, h, 10);
        // The position of the lists carries their meaning: best sellers, then low stock, then
        // worst sellers.
        imagen = generar_reporte_imagen(nombre_negocio(db()), periodo_texto().toStdString(), resumen,
                                        vendidos.mas, db().productos_stock_bajo(), vendidos.menos,
                                        db().listar_faltantes_caja(d, h), 850, logo_del_reporte(db()),
                                        db().ganancia_por_dia(d, h));
    } catch (const std::exception& e) {
        messagebox::showerror(QStringLiteral("No se pudo armar el reporte"), errores::texto_de(e), this);
        return;
    }
    // The catch returns, so the image is certain to hold a value here.
    mostrar_reporte(this, db(), *imagen, QStringLiteral("reporte_%1.pdf").arg(sello_de_tiempo()));
}

// Follows the same pattern as the balance export: build inside the try, show outside it. Its rows
// come from historial_ventas, a different query from the one that fills the table on screen.
void TabReportes::_exportar_ventas()
{
    std::optional<ImagenDocumento> imagen;
    try {
        imagen = generar_historial_ventas_imagen(nombre_negocio(db()), periodo_texto().toStdString(),
                                                 db().historial_ventas(desde(), hasta()), 1150,
                                                 logo_del_reporte(db()));
    } catch (const std::exception& e) {
        messagebox::showerror(QStringLiteral("No se pudo armar el historial"), errores::texto_de(e), this);
        return;
    }
    mostrar_reporte(this, db(), *imagen, QStringLiteral("historial_ventas_%1.pdf").arg(sello_de_tiempo()));
}

} // namespace velmora
