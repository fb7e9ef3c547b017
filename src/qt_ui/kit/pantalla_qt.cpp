/*
 * Fits windows to the usable screen area and supplies the shared buttons, dialog skeleton,
 * shortening label and screen base. Sizes are derived from area_disponible, which a test override
 * can replace. Two function-local statics hold state across calls: that override and the parent
 * waiting for the next screen; guard objects set each one and put the previous value back when
 * destroyed, so guards of one kind must end in reverse order of creation.
 */
#include "qt_ui/kit/pantalla_qt.h"

#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

// Two levels of optional: an empty outer one means no override, while a filled outer one with an
// empty inner one means that there is no screen.
std::optional<std::optional<QRect>>& area_fingida()
{
    static std::optional<std::optional<QRect>> area;
    return area;
}

// The parent waiting for the next screen, or null when none is waiting.
QWidget*& cuna()
{
    static QWidget* padre = nullptr;
    return padre;
}

// The given parent, else the cradle's; either way the cradle is used up.
QWidget* padre_de_pantalla(QWidget* padre)
{
    // Emptied even when a parent was given, so a screen built later inside this one cannot pick it
    // up.
    QWidget* de_la_cuna = std::exchange(cuna(), nullptr);
    return padre ? padre : de_la_cuna;
}

} // namespace

std::optional<QRect> area_disponible(const QWidget* widget)
{
    if (area_fingida()) {
        return *area_fingida();
    }
    QScreen* pantalla = widget ? widget->screen() : nullptr;
    if (!pantalla) {
        pantalla = QGuiApplication::primaryScreen();
    }
    if (!pantalla) {
        return std::nullopt;
    }
    return pantalla->availableGeometry();
}

AreaFingida::AreaFingida(std::optional<QRect> area)
    : m_anterior(area_fingida())
{
    // Assigning an empty area still fills the outer optional, so "no screen" stays distinct from
    // "no override".
    area_fingida() = area;
}

AreaFingida::~AreaFingida() { area_fingida() = m_anterior; }

QSize tamano_que_cabe(const QWidget* widget, int ancho, int alto)
{
    const auto area = area_disponible(widget);
    if (!area) {
        return {ancho, alto};
    }
    // Only the height gives up room for the frame: in a 1366 x 728 area a request of 900 x 800
    // becomes 900 x 688. The floor of 200 keeps a very low area from giving a useless or negative
    // height.
    return {std::min(ancho, area->width()), std::min(alto, std::max(200, area->height() - ALTO_DEL_MARCO))};
}

QScrollArea* area_con_barras(QWidget* interior, bool horizontal, QWidget* padre)
{
    auto* marco = new QScrollArea(padre);
    marco->setFrameShape(QFrame::NoFrame);
    marco->setAutoFillBackground(false);
    marco->viewport()->setAutoFillBackground(false);
    marco->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    marco->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    marco->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Lets the content follow the viewport's size; without it the content would keep its own size
    // when the window grows.
    marco->setWidgetResizable(true);
    if (interior) {
        marco->setWidget(interior);
    }
    return marco;
}

void encajar_en_la_pantalla(QWidget* ventana)
{
    if (!ventana) {
        return;
    }
    const auto area = area_disponible(ventana);
    if (!area) {
        return;
    }
    const int ancho_max = std::max(320, area->width());
    const int alto_max = std::max(240, area->height() - ALTO_DEL_MARCO);
    ventana->setMaximumSize(ancho_max, alto_max);
    // A window's minimum is otherwise the sum of what its children demand, which can exceed
    // a small screen.
    if (ventana->minimumWidth() > ancho_max) {
        // Qt lets a minimum win over a smaller maximum, so the minimum has to come down as well
        // for the limit to hold.
        ventana->setMinimumWidth(ancho_max);
    }
    if (ventana->minimumHeight() > alto_max) {
        ventana->setMinimumHeight(alto_max);
    }
    const QSize pista = ventana->minimumSizeHint();
    // The current size is cut to the limit, then raised to what the content needs, itself cut to
    // the same limit. With a limit of 1366, a width of 600 and a hint of 1500 give 1366; a hint of
    // 700 gives 700.
    const int ancho = std::max(std::min(ventana->width(), ancho_max), std::min(pista.width(), ancho_max));
    const int alto = std::max(std::min(ventana->height(), alto_max), std::min(pista.height(), alto_max));
    ventana->resize(ancho, alto);
}

// ---- buttons and dialogs ----

QPushButton* boton_pintado(const QString& texto, const QString& fondo, std::function<void()> al_pulsar,
                           const QString& color_texto, const std::optional<QString>& hover, QWidget* padre)
{
    auto* b = new QPushButton(texto, padre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(34);
    b->setStyleSheet(estilos_qt::estilo_boton(fondo, color_texto, hover));
    // Enter belongs to the field being typed in, never to whichever button is nearest.
    b->setAutoDefault(false);
    b->setDefault(false);
    // An empty function is left unconnected; calling it would throw on each click.
    if (al_pulsar) {
        // A failing action goes to the error hook; the program goes on.
        QObject::connect(b, &QPushButton::clicked, b,
                         errores::protegida([accion = std::move(al_pulsar)](auto&&...) { accion(); }, texto));
    }
    return b;
}

QPushButton* boton_de_accion(QWidget* padre, const QString& texto, const QString& fondo,
                             std::function<void()> accion, const QString& color_texto)
{
    auto* b = boton_pintado(texto, fondo, std::move(accion), color_texto, std::nullopt, padre);
    // Must follow boton_pintado, which sets 34.
    b->setMinimumHeight(36);
    return b;
}

Dialogo::Dialogo(QWidget* padre, const QString& titulo, const QString& emoji)
    : QDialog(padre)
    , m_emoji(emoji)
    , m_capa(new QVBoxLayout(this))
{
    setWindowTitle(titulo);
    iconos_qt::poner_icono_ventana(this, emoji);
    setModal(true);
    m_capa->setContentsMargins(0, 0, 0, 0);
    m_capa->setSpacing(0);
}

QLabel* Dialogo::poner_encabezado(const QString& titulo)
{
    auto* encabezado =
        new QLabel(m_emoji + QStringLiteral("  ") + (titulo.isEmpty() ? windowTitle() : titulo), this);
    encabezado->setObjectName(QStringLiteral("encabezado"));
    m_capa->addWidget(encabezado);
    return encabezado;
}

QVBoxLayout* Dialogo::poner_cuerpo(int izquierda, int arriba, int derecha, int abajo)
{
    auto* cuerpo = new QWidget(this);
    auto* capa_cuerpo = new QVBoxLayout(cuerpo);
    capa_cuerpo->setContentsMargins(izquierda, arriba, derecha, abajo);
    // Stretch 1 gives the body the spare height, while the header and rows added without stretch
    // keep theirs.
    m_capa->addWidget(cuerpo, 1);
    return capa_cuerpo;
}

QPushButton* Dialogo::_boton(const QString& texto, const QString& fondo, std::function<void()> accion,
                             const QString& color_texto)
{
    return boton_pintado(texto, fondo, std::move(accion), color_texto, std::nullopt, this);
}

void Dialogo::terminar() { setStyleSheet(estilos_qt::hoja_de(parentWidget())); }

void DialogoQueCabe::showEvent(QShowEvent* evento)
{
    Dialogo::showEvent(evento);
    // Fitting waits for the first show because the derived constructor has added its content by
    // then, and the minimum size hint can measure it.
    if (!m_encajado) {
        m_encajado = true;
        encajar_en_la_pantalla(this);
    }
}

// ---- EtiquetaQueSeEncoge ----

EtiquetaQueSeEncoge::EtiquetaQueSeEncoge(const QString& texto, QWidget* padre)
    : QLabel(padre)
{
    setText(texto);
}

// QLabel::setText is not virtual: a call through a QLabel pointer skips m_texto, and the next
// recortar would bring the old text back.
void EtiquetaQueSeEncoge::setText(const QString& texto)
{
    m_texto = texto;
    setToolTip(texto);
    recortar();
    updateGeometry();
}

QSize EtiquetaQueSeEncoge::sizeHint() const
{
    // Measures the whole text, not the shortened one on show, so the layout can offer the full
    // width again and shortening does not shrink the hint in turn.
    return {fontMetrics().horizontalAdvance(m_texto) + 6, QLabel::sizeHint().height()};
}

// A minimum of 24 px lets a tight row squeeze the label; QLabel's own minimum would follow its
// text.
QSize EtiquetaQueSeEncoge::minimumSizeHint() const { return {24, QLabel::minimumSizeHint().height()}; }

void EtiquetaQueSeEncoge::resizeEvent(QResizeEvent* evento)
{
    QLabel::resizeEvent(evento);
    recortar();
}

void EtiquetaQueSeEncoge::showEvent(QShowEvent* evento)
{
    QLabel::showEvent(evento);
    recortar();
}

void EtiquetaQueSeEncoge::hideEvent(QHideEvent* evento)
{
    QLabel::hideEvent(evento);
    recortar();
}

void EtiquetaQueSeEncoge::recortar()
{
    // While hidden the label holds the whole text, since its width may not be settled yet;
    // showEvent then shortens it to the real width.
    if (!isVisible()) {
        QLabel::setText(m_texto);
        return;
    }
    QLabel::setText(fontMetrics().elidedText(m_texto, Qt::ElideRight, std::max(0, contentsRect().width())));
}

// ---- Pantalla ----

CunaDePantalla::CunaDePantalla(QWidget* padre)
    : m_anterior(std::exchange(cuna(), padre))
{
}

// Also drops a parent that no screen took, so it cannot reach a screen built later.
CunaDePantalla::~CunaDePantalla() { cuna() = m_anterior; }

Pantalla::Pantalla(Database& db, EmpleadoGetter empleado_getter, bool oscuro, QWidget* padre)
    : QWidget(padre_de_pantalla(padre))
    , m_db(db)
    , m_empleado_getter(std::move(empleado_getter))
    , m_oscuro(oscuro)
{
}

std::optional<std::string> Pantalla::empleado() const
{
    // Without a getter the answer is no employee; calling an empty std::function would throw.
    return m_empleado_getter ? m_empleado_getter() : std::nullopt;
}

} // namespace velmora
