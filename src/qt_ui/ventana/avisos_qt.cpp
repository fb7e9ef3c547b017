/*
 * Builds four modal notices of a point-of-sale window: alerts, personal notes, today's promotions,
 * and the choice to make while a cash shift is open. Each constructor lays out its whole dialog in
 * the same order: header, body, content, button row, then terminar. Alerts and promotions turn
 * their data into coloured cards through _tarjeta and keep the card pointers in m_tarjetas. Data
 * is read once, during construction, and a failed read leaves the dialog usable with empty
 * content. Notes are the one thing written back, when the user presses Guardar.
 */
#include "qt_ui/ventana/avisos_qt.h"

#include "datos/caja.h"
#include "datos/database.h"
#include "datos/estaciones_comun.h"
#include "escritorio/texto_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace velmora::avisos_qt {

// Callers can loop over the result without a try of their own: a failed read and a day with no
// stations both give an empty vector, so no station card is added.
std::vector<ResumenEstacion> estaciones_para_alertas(Database& db)
{
    try {
        return db.pendientes_de_estaciones();
    } catch (...) {
        // The count never reports an error: no stations this time.
        return {};
    }
}

} // namespace velmora::avisos_qt

namespace velmora {

namespace {

// The right-aligned row of buttons, 18 px under the content.
QHBoxLayout* fila_de_botones(QVBoxLayout* cuerpo)
{
    cuerpo->addSpacing(18);
    auto* fila = new QHBoxLayout;
    // The stretch goes in before any button, so buttons added later are pushed to the right and
    // keep the order in which they were added.
    fila->addStretch(1);
    // The body layout takes ownership of the row, so callers only add buttons to it and never
    // delete it.
    cuerpo->addLayout(fila);
    return fila;
}

// Drops the fraction towards zero: 12.9 gives 12 and -12.9 gives -12. NaN, infinities and
// magnitudes above about half the long long range give 0, because converting a double that does
// not fit is undefined behaviour.
long long entero_truncado(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<long long>::max() / 2)) {
        return 0;
    }
    return static_cast<long long>(std::trunc(v));
}

// The nearest whole number, a half going to the even neighbour.
long long entero_par(double v)
{
    // Same guard as entero_truncado, applied before rounding so the cast below always receives a
    // value that fits.
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<long long>::max() / 2)) {
        return 0;
    }
    return static_cast<long long>(entero_mitad_a_par(v));
}

// Lowercases everything first, so "LUNES" becomes "Lunes" and only the very first letter of a
// longer list is a capital. Empty text comes back empty.
QString capitalizado(const std::string& s)
{
    const QString t = q(s).toLower();
    return t.isEmpty() ? t : t.left(1).toUpper() + t.mid(1);
}

} // namespace

// Red means attention and green means all is well. An explicit atender decides the colour; without
// one, a count above zero turns the card red. The card belongs to padre and its labels belong to
// the card, so Qt frees them together.
QFrame* _tarjeta(const QString& icono, const QString& titulo, long long cuenta, const QString& texto,
                 std::optional<bool> atender, QWidget* padre)
{
    const bool rojo = atender.value_or(cuenta > 0);
    const QString color =
        rojo ? QString::fromLatin1(estilos_qt::PELIGRO) : QString::fromLatin1(estilos_qt::EXITO);
    const QString fondo = rojo ? QString::fromLatin1(ROJO_SUAVE) : QString::fromLatin1(VERDE_SUAVE);
    auto* t = new QFrame(padre);
    t->setObjectName(QStringLiteral("tarjeta"));
    // Exposes the red or green decision as a property, so it can be read back without parsing the
    // style sheet.
    t->setProperty("atencion", rojo);
    // The object name limits the border to the card itself. QLabel derives from QFrame, so the
    // second rule keeps the inner labels free of a border and background of their own.
    t->setStyleSheet(
        QStringLiteral("QFrame#tarjeta { border: 1px solid %1; border-radius: 8px; background: %2; } "
                       "QFrame#tarjeta QLabel { border: none; background: transparent; }")
            .arg(color, fondo));
    auto* capa = new QVBoxLayout(t);
    capa->setContentsMargins(16, 12, 16, 12);
    // arg runs on the suffix alone, before the pieces are joined, so a title containing "%1" is
    // left as it is.
    auto* cabeza = new QLabel(icono + QStringLiteral("  ") + titulo + QStringLiteral(" (%1)").arg(cuenta), t);
    cabeza->setObjectName(QStringLiteral("tarjeta_titulo"));
    cabeza->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(color));
    auto* cuerpo = new QLabel(texto, t);
    cuerpo->setObjectName(QStringLiteral("tarjeta_texto"));
    cuerpo->setWordWrap(true);
    estilos_qt::entintar(cuerpo, estilos_qt::GRIS_FUERTE);
    capa->addWidget(cabeza);
    capa->addWidget(cuerpo);
    return t;
}

// Maps a promotion row to icon, title, count and text according to tipo. Optional columns are
// tested with tiene first and fall back to an empty title or 0, while tipo is read directly and
// has to be present.
TarjetaDePromocion tarjeta_de_promocion(const Fila& p)
{
    const std::string tipo = p.texto("tipo");
    const QString producto = q(p.tiene("nombre_producto") ? p.texto("nombre_producto") : std::string());
    const double porcentaje = p.tiene("porcentaje") ? p.real("porcentaje") : 0.0;
    if (tipo == "PORCENTAJE_DIA") {
        const std::string dias =
            Database::texto_de_dias(p.tiene("dias_semana") ? p.texto_opt("dias_semana") : std::nullopt);
        const std::string alcance = Database::texto_alcance_promocion_dia(
            p.tiene("alcance") ? p.texto_opt("alcance") : std::nullopt,
            p.tiene("alcance_categoria") ? p.texto_opt("alcance_categoria") : std::nullopt,
            p.tiene("nombre_producto") ? p.texto_opt("nombre_producto") : std::nullopt);
        // The count truncates while the text rounds half to even, so 13.5 shows (13) in the title
        // and 14% in the text. 12.5 shows 12 in both.
        return {QStringLiteral("📅"), QStringLiteral("Descuento del día"), entero_truncado(porcentaje),
                capitalizado(dias) + QStringLiteral(" — ") + QString::number(entero_par(porcentaje)) +
                    QStringLiteral("% en ") + q(alcance)};
    }
    if (tipo == "PORCENTAJE_PRODUCTO") {
        return {QStringLiteral("💲"), producto, entero_truncado(porcentaje),
                QString::number(entero_par(porcentaje)) + QStringLiteral("% de descuento")};
    }
    // A special price has no percentage to count, so the count is 0 and the amount appears only in
    // the text.
    if (tipo == "PRECIO_ESPECIAL") {
        const double precio = p.tiene("precio_especial") ? p.real("precio_especial") : 0.0;
        return {QStringLiteral("🏷"), producto, 0,
                QStringLiteral("Precio especial: $") + q(monto_con_comas(precio))};
    }
    // Everything not matched above lands here: "2X1" reads 2x1 and any other tipo reads 3x2.
    return {QStringLiteral("🎁"), producto, 0, tipo == "2X1" ? QStringLiteral("2x1") : QStringLiteral("3x2")};
}

// ---- alerts ----

DialogoAlertas::DialogoAlertas(QWidget* padre, Database& db, const std::vector<QDateTime>& en_espera)
    : Dialogo(padre, QStringLiteral("Alertas"), QStringLiteral("🔔"))
{
    setMinimumWidth(520);
    poner_encabezado();
    QVBoxLayout* cuerpo = poner_cuerpo(24, 20, 24, 24);
    QStringList lineas;
    for (const auto& hora : en_espera) {
        lineas << QStringLiteral("•  ") + hora.toString(QStringLiteral("HH:mm")) +
                      QStringLiteral(" — sin referencia");
    }
    const QString texto =
        lineas.isEmpty() ? QStringLiteral("Sin ventas en espera.") : lineas.join(QLatin1Char('\n'));
    // This card is always present, even with nothing on hold; it is then green, with a count of 0
    // and the "Sin ventas" text.
    m_tarjetas.push_back(_tarjeta(QStringLiteral("⏸"), QStringLiteral("Ventas en espera"),
                                  static_cast<long long>(en_espera.size()), texto, !en_espera.empty(), this));
    cuerpo->addWidget(m_tarjetas.back());
    for (const auto& fila : avisos_qt::estaciones_para_alertas(db)) {
        const auto resumen = estaciones_comun::resumen_de_estacion(fila);
        QString titulo = q(fila.area);
        // A deactivated station that still appears in the results keeps its card, with the state
        // marked in the title.
        if (!fila.activa) {
            titulo += QStringLiteral(" (desactivada)");
        }
        cuerpo->addSpacing(10);
        // The colour follows resumen.tarde and not the total, so a station with 4 pending items
        // that are not late stays green with (4).
        m_tarjetas.push_back(
            _tarjeta(QStringLiteral("🍴"), titulo, resumen.total, q(resumen.texto), resumen.tarde, this));
        cuerpo->addWidget(m_tarjetas.back());
    }
    QHBoxLayout* botones = fila_de_botones(cuerpo);
    botones->addWidget(_boton(
        QStringLiteral("Cerrar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON)));
    terminar();
}

// ---- notes ----

DialogoNotas::DialogoNotas(QWidget* padre, Database& db)
    : Dialogo(padre, QStringLiteral("Notas"), QStringLiteral("📝"))
    , m_db(db)
{
    setMinimumWidth(560);
    poner_encabezado();
    QVBoxLayout* cuerpo = poner_cuerpo(24, 20, 24, 24);
    auto* ayuda =
        new QLabel(QStringLiteral("Para recordatorios, pendientes o indicaciones para el resto del personal "
                                  "— por ejemplo «Surtir el pedido del proveedor el viernes» o «No aceptar "
                                  "cheques esta semana»."),
                   this);
    ayuda->setObjectName(QStringLiteral("ayuda"));
    ayuda->setWordWrap(true);
    cuerpo->addWidget(ayuda);
    cuerpo->addSpacing(12);
    // Starts as three empty strings, so a failed read leaves valid text for the fields. The loop
    // below indexes this array, so CUANTAS_NOTAS must not exceed 3.
    std::array<std::string, 3> guardadas{};
    try {
        guardadas = db.get_notas_personalizadas();
    } catch (...) {
        // Unreadable notes open as three empty fields.
    }
    for (int i = 0; i < CUANTAS_NOTAS; ++i) {
        auto* rotulo = new QLabel(QStringLiteral("Nota %1").arg(i + 1), this);
        rotulo->setObjectName(QStringLiteral("etiqueta"));
        cuerpo->addWidget(rotulo);
        m_campos[static_cast<std::size_t>(i)] =
            new QLineEdit(q(guardadas[static_cast<std::size_t>(i)]), this);
        cuerpo->addWidget(m_campos[static_cast<std::size_t>(i)]);
    }
    auto* pista = new QLabel(QStringLiteral("Deja una en blanco para borrarla."), this);
    pista->setObjectName(QStringLiteral("ayuda"));
    cuerpo->addWidget(pista);
    QHBoxLayout* botones = fila_de_botones(cuerpo);
    // _guardar handles standard exceptions itself; the protegida wrapper stands around the whole
    // click handler.
    m_guardar =
        _boton(QStringLiteral("Guardar"), estilos_qt::EXITO, errores::protegida([this] { _guardar(); }));
    botones->addWidget(m_guardar);
    botones->addWidget(_boton(
        QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON)));
    terminar();
    m_campos[0]->setFocus();
}

// Returns the fields in screen order with outer spaces removed. A field holding only spaces
// becomes an empty string, the same as one left blank.
std::vector<std::string> DialogoNotas::notas() const
{
    std::vector<std::string> r;
    for (const auto* c : m_campos) {
        r.push_back(c->text().trimmed().toStdString());
    }
    return r;
}

void DialogoNotas::_guardar()
{
    try {
        m_db.set_notas_personalizadas(notas());
    } catch (const std::exception& e) {
        // The dialog stays open after a failed save, so the typed text is kept and the user can
        // try again or cancel.
        messagebox::showerror(QStringLiteral("No se pudo guardar"), errores::texto_de(e), this);
        return;
    }
    // Set only after the write succeeded, and before accept closes the dialog, so the flag is
    // already right when the caller regains control.
    m_guardado = true;
    accept();
}

// ---- promotions ----

DialogoPromociones::DialogoPromociones(QWidget* padre, Database& db)
    : Dialogo(padre, QStringLiteral("Promociones activas"), QStringLiteral("🏷"))
{
    setMinimumWidth(560);
    poner_encabezado();
    QVBoxLayout* cuerpo = poner_cuerpo(24, 20, 24, 24);
    Filas promociones;
    try {
        promociones = db.promociones_activas_hoy();
    } catch (...) {
        // Unreadable promotions show the empty card.
    }
    auto* rotulo = new QLabel(QStringLiteral("Vigentes hoy (%1)").arg(promociones.size()), this);
    rotulo->setObjectName(QStringLiteral("etiqueta"));
    cuerpo->addWidget(rotulo);
    cuerpo->addSpacing(8);
    for (const auto& p : promociones) {
        const TarjetaDePromocion t = tarjeta_de_promocion(p);
        // Passing false keeps the card green. The count here is a percentage, so the default rule
        // would paint a 20% discount red.
        m_tarjetas.push_back(_tarjeta(t.icono, t.titulo, t.cuenta, t.texto, false, this));
        cuerpo->addWidget(m_tarjetas.back());
        cuerpo->addSpacing(6);
    }
    // Reached both when no promotion applies today and when the read failed; the heading then
    // shows (0).
    if (promociones.empty()) {
        m_tarjetas.push_back(_tarjeta(QStringLiteral("🕊"), QStringLiteral("Sin promociones"), 0,
                                      QStringLiteral("No hay promociones activas hoy."), false, this));
        cuerpo->addWidget(m_tarjetas.back());
    }
    QHBoxLayout* botones = fila_de_botones(cuerpo);
    botones->addWidget(_boton(
        QStringLiteral("Cerrar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON)));
    terminar();
}

// ---- open-shift choice ----

DialogoTurnoAbierto::DialogoTurnoAbierto(QWidget* padre)
    : Dialogo(padre, QStringLiteral("Turno de caja abierto"), QStringLiteral("💰"))
{
    setMinimumWidth(480);
    poner_encabezado();
    QVBoxLayout* cuerpo = poner_cuerpo(24, 20, 24, 24);
    auto* texto = new QLabel(QStringLiteral("Hay un turno de caja abierto. ¿Qué quieres hacer?"), this);
    texto->setWordWrap(true);
    cuerpo->addWidget(texto);
    cuerpo->addSpacing(14);
    auto* rejilla = new QGridLayout;
    rejilla->setColumnStretch(0, 1);
    rejilla->setColumnStretch(1, 1);
    for (std::size_t n = 0; n < OPCIONES_TURNO.size(); ++n) {
        const OpcionTurno& o = OPCIONES_TURNO[n];
        // Copied into a local so the click handler can capture it by value and still have it after
        // the loop ends.
        const QString eleccion = QString::fromUtf8(o.eleccion);
        auto* b = _boton(
            QString::fromUtf8(o.texto), QString::fromLatin1(o.fondo),
            [this, eleccion] {
                m_eleccion = eleccion;
                if (eleccion.isEmpty()) {
                    // The qualified call goes straight to the base class, skipping the override
                    // below; m_eleccion is already empty at this point.
                    Dialogo::reject();
                } else {
                    accept();
                }
            },
            QString::fromLatin1(o.color_texto));
        m_botones[n] = b;
        // Fills the grid two per row: n = 0 and 1 go to row 0, and n = 3 goes to row 1, column 1.
        rejilla->addWidget(b, static_cast<int>(n / 2), static_cast<int>(n % 2));
    }
    cuerpo->addLayout(rejilla);
    terminar();
}

// Keeps the rule that a rejected dialog has an empty m_eleccion, so a caller can rely on the
// choice alone.
void DialogoTurnoAbierto::reject()
{
    // Closing or Escape acts as "Cancelar", so nothing else happens by accident.
    m_eleccion.clear();
    Dialogo::reject();
}

} // namespace velmora
