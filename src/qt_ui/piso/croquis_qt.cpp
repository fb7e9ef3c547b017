/*
 * Draws the floor plan and its tray as two painted surfaces, and turns mouse gestures on them into
 * table moves, menu entries and calls to the host. CroquisMesas::refrescar turns database rows
 * into figures, texts and hit areas held by each LienzoCroquis, and both painting and hit testing
 * work from those lists. Events travel the other way: a surface passes them to its CroquisMesas,
 * which keeps the one drag state shared by both. A press has to find a table before a move or a
 * release has any effect. Positions are stored as fractions of the plan's width and height, so a
 * resize leads to a new refresh.
 */
#include "qt_ui/piso/croquis_qt.h"

#include "datos/database.h"
#include "datos/mesas_comun.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>

namespace velmora {

using namespace mesas_comun;
namespace e = estilos_qt;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QFont fuente(int puntos, bool negrita)
{
    QFont f(e::FAMILIA);
    f.setPointSize(puntos);
    f.setBold(negrita);
    return f;
}

// Turns a centre and half sizes into the box that painting and hit testing use. A centre of (100,
// 50) with half sizes 30 and 20 gives a box that starts at (70, 30) and is 60 wide and 40 high.
FiguraCroquis figura(FiguraCroquis::Tipo tipo, double cx, double cy, double medio_ancho, double medio_alto,
                     const QColor& relleno, const QColor& borde, double grosor)
{
    return {tipo, QRectF(cx - medio_ancho, cy - medio_alto, 2 * medio_ancho, 2 * medio_alto), relleno, borde,
            grosor};
}

// The column is looked for before it is read, so a row that lacks it gives an empty result and
// never reaches entero_opt.
std::optional<std::int64_t> id_opt(const Fila& f, const char* columna)
{
    return f.tiene(columna) ? f.entero_opt(columna) : std::nullopt;
}

// Both coordinates are needed: a single null one keeps the table off the plan.
bool colocada(const Fila& m) { return !m.es_nulo("pos_x") && !m.es_nulo("pos_y"); }

} // namespace

QFont fuente_para_la_mesa(const QString& texto, double radio, double desplazamiento, bool negrita)
{
    // Half a chord at distance d from the centre is the root of r² − d². With a radius of 30 and
    // an offset of 6 that is 29.39, so the line may be 58.79 − 6 = 52.79 px wide. The floor of 1.0
    // keeps the root real when the line falls outside the circle; the width is then −4 and nothing
    // fits.
    const double cuerda = 2 * std::sqrt(std::max(radio * radio - desplazamiento * desplazamiento, 1.0)) - 6;
    // Shaping a label at each size is most of a refresh, and the same tables come back with the
    // same texts every few seconds: the size found is kept (the family never changes). Widgets
    // live on the interface thread only.
    static QHash<QString, int> elegidos;
    // Text, width and weight each change the answer, so all three are in the key. The control
    // character between them keeps digits at the end of a label from running into the width.
    const QString clave = texto + QChar(0x1f) + QString::number(cuerda, 'f', 3) + (negrita ? u'N' : u'n');
    if (const auto it = elegidos.constFind(clave); it != elegidos.constEnd()) {
        return fuente(*it, negrita);
    }
    int elegido = 7;
    // Sizes are tried from large to small, so the first that fits is the largest that does.
    for (int puntos = e::PT_BASE; puntos >= 7; --puntos) {
        if (QFontMetricsF(fuente(puntos, negrita)).horizontalAdvance(texto) <= cuerda) {
            elegido = puntos;
            break;
        }
    }
    // Bounds the memory: at 4096 entries the whole cache is dropped, and the sizes are measured
    // again as they are asked for.
    if (elegidos.size() >= 4096) {
        elegidos.clear();
    }
    elegidos.insert(clave, elegido);
    return fuente(elegido, negrita);
}

// Edges count as inside. A circle takes its radius from the box's width and compares squared
// distances, which needs no root: with a radius of 20, a point 12 right and 16 below the centre
// gives 144 + 256 = 400, equal to 20², and is a hit.
bool FiguraCroquis::contiene(const QPointF& p) const
{
    if (tipo == Tipo::rectangulo) {
        return p.x() >= caja.left() && p.x() <= caja.right() && p.y() >= caja.top() && p.y() <= caja.bottom();
    }
    const QPointF c = caja.center();
    const double r = caja.width() / 2;
    const double dx = p.x() - c.x();
    const double dy = p.y() - c.y();
    return dx * dx + dy * dy <= r * r;
}

// ---- one surface ----

LienzoCroquis::LienzoCroquis(CroquisMesas& croquis, bool es_bandeja, QWidget* padre)
    : QWidget(padre)
    , m_croquis(croquis)
    , m_es_bandeja(es_bandeja)
{
    // With tracking off Qt sends move events only while a button is down, so plain hovering does
    // not reach _mover.
    setMouseTracking(false);
}

// Both lists are emptied together, since hit areas left from an older drawing would answer for
// tables no longer painted there.
void LienzoCroquis::vaciar()
{
    m_ordenes.clear();
    m_sensibles.clear();
}

void LienzoCroquis::resaltar(bool si)
{
    if (m_resaltado != si) {
        m_resaltado = si;
        update();
    }
}

std::optional<std::int64_t> LienzoCroquis::mesa_en(const QPointF& punto) const
{
    // Searched from the end because later figures are painted over earlier ones; where two tables
    // overlap, the press goes to the one that is seen.
    for (auto it = m_sensibles.rbegin(); it != m_sensibles.rend(); ++it) {
        if (it->figura.contiene(punto)) {
            return it->mesa_id;
        }
    }
    return std::nullopt;
}

// The order of recording is the order of painting, so whatever must lie underneath has to be added
// first.
void LienzoCroquis::pintar(QPainter& p, const QRect& visible) const
{
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), m_fondo);
    for (const auto& orden : m_ordenes) {
        if (const auto* f = std::get_if<FiguraCroquis>(&orden)) {
            p.setBrush(f->relleno);
            p.setPen(QPen(f->borde, f->grosor));
            if (f->tipo == FiguraCroquis::Tipo::circulo) {
                p.drawEllipse(f->caja);
            } else {
                p.drawRect(f->caja);
            }
        } else {
            const auto& t = std::get<TextoCroquis>(orden);
            p.setFont(t.fuente);
            p.setPen(t.color);
            const QFontMetricsF m(t.fuente);
            // drawText starts at the left end of the baseline. A centred text is moved back by
            // half its width, and the baseline is lowered by half the height of a capital: a text
            // 40 px wide with 10 px capitals, centred on (100, 50), starts at (80, 55).
            const double x = t.a_la_izquierda ? t.punto.x() : t.punto.x() - m.horizontalAdvance(t.texto) / 2;
            p.drawText(QPointF(x, t.punto.y() + m.capHeight() / 2), t.texto);
        }
    }
    // The frame follows the visible part, so a scrolled tray still shows all four sides.
    p.setBrush(Qt::NoBrush);
    // A pen straddles its line, so each rectangle is inset by half the pen's width, 1.5 for the 3
    // px pen and 0.5 for the 1 px one; otherwise the outer half of the stroke would be cut off.
    if (m_resaltado) {
        p.setPen(QPen(QColor(e::PRIMARIO), 3));
        p.drawRect(QRectF(visible).adjusted(1.5, 1.5, -1.5, -1.5));
    } else {
        p.setPen(QPen(QColor(e::BORDE), 1));
        p.drawRect(QRectF(visible).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void LienzoCroquis::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect visible = visibleRegion().boundingRect();
    // An empty visible region would leave the frame without a rectangle, so the whole surface is
    // used then.
    pintar(p, visible.isEmpty() ? rect() : visible);
}

void LienzoCroquis::resizeEvent(QResizeEvent* evento)
{
    QWidget::resizeEvent(evento);
    // Only the plan is laid out from its own size. The tray's places depend on its tables alone,
    // and refrescar itself changes the tray's minimum width, so a tray resize has no reason to
    // start another refresh.
    if (!m_es_bandeja) {
        m_croquis._plano_cambio_de_tamano();
    }
}

void LienzoCroquis::mousePressEvent(QMouseEvent* evento)
{
    if (evento->button() == Qt::LeftButton) {
        m_croquis._presionar(*this, evento->position(), evento->globalPosition());
    }
}

// While the button is held Qt keeps sending the moves to the surface that took the press, even
// over the other one, hence the global coordinates.
void LienzoCroquis::mouseMoveEvent(QMouseEvent* evento) { m_croquis._mover(evento->globalPosition()); }

void LienzoCroquis::mouseReleaseEvent(QMouseEvent* evento)
{
    if (evento->button() == Qt::LeftButton) {
        // A store failure while writing a drop reaches the error hook, never the event loop.
        errores::proteger([&] { m_croquis._soltar(evento->globalPosition()); }, QStringLiteral("croquis"));
    }
}

void LienzoCroquis::contextMenuEvent(QContextMenuEvent* evento)
{
    errores::proteger([&] { m_croquis._menu(*this, evento->pos(), evento->globalPos()); },
                      QStringLiteral("croquis"));
}

void LienzoCroquis::wheelEvent(QWheelEvent* evento)
{
    // The tray scrolls sideways with the ordinary wheel.
    auto* marco = m_croquis.marco_bandeja();
    if (m_es_bandeja && marco) {
        // A sideways delta wins when there is one. Rolling an ordinary wheel one notch towards the
        // user usually gives −120, and subtracting it moves the bar 120 to the right.
        const int paso = evento->angleDelta().x() != 0 ? evento->angleDelta().x() : evento->angleDelta().y();
        marco->horizontalScrollBar()->setValue(marco->horizontalScrollBar()->value() - paso);
        evento->accept();
        return;
    }
    QWidget::wheelEvent(evento);
}

bool LienzoCroquis::event(QEvent* evento)
{
    // A lost grab or a hidden surface never leaves a table held.
    if (evento->type() == QEvent::UngrabMouse || evento->type() == QEvent::Hide ||
        evento->type() == QEvent::WindowDeactivate) {
        m_croquis._cancelar_arrastre();
    }
    // Letting go of the table is only an addition, so the base class still handles the event.
    return QWidget::event(evento);
}

// ---- the plan and the tray ----

CroquisMesas::CroquisMesas(Database& db, LlamadasCroquis llamadas, bool puede_reacomodar, bool oscuro,
                           QWidget* padre)
    : QWidget(padre)
    , m_db(db)
    , m_llamadas(std::move(llamadas))
    , m_puede_reacomodar(puede_reacomodar)
    , m_oscuro(oscuro)
{
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(8, 8, 8, 8);
    capa->setSpacing(6);
    m_plano = new LienzoCroquis(*this, false, this);
    m_plano->setMinimumSize(200, 120);
    // The stretch gives the plan all the spare height, while the tray keeps its fixed one.
    capa->addWidget(m_plano, 1);

    m_marco_bandeja = new QScrollArea(this);
    m_marco_bandeja->setFrameShape(QFrame::NoFrame);
    m_marco_bandeja->setFixedHeight(ALTO_BANDEJA);
    m_marco_bandeja->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_marco_bandeja->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The tray fills the viewport when its tables need less room, and keeps the minimum width set
    // by refrescar when they need more, which is what brings up the scroll bar.
    m_marco_bandeja->setWidgetResizable(true);
    m_marco_bandeja->horizontalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:horizontal { height: 6px; }"));
    // Made without a parent because setWidget hands it to the scroll area, which then owns it.
    m_bandeja = new LienzoCroquis(*this, true);
    m_marco_bandeja->setWidget(m_bandeja);
    capa->addWidget(m_marco_bandeja);
    // Comes last because it draws on both surfaces. The size is not the final one yet; the plan's
    // resize during layout brings another refresh.
    refrescar();
}

void CroquisMesas::_plano_cambio_de_tamano()
{
    // A resize that arrives during a refresh is ignored, or refrescar would enter itself while it
    // is filling the lists.
    if (!m_refrescando) {
        errores::proteger([&] { refrescar(); }, QStringLiteral("croquis"));
    }
}

void CroquisMesas::refrescar()
{
    m_refrescando = true;
    // This refresh also does the work of one queued by acomodar_por_zonas, which finds the flag
    // cleared and does nothing.
    m_refresco_pendiente = false;
    // Clears the flag on every way out. If a read threw and the flag stayed set, later resizes
    // would be ignored.
    struct Fin
    {
        bool& bandera;
        ~Fin() { bandera = false; }
    } fin{m_refrescando};

    m_plano->poner_fondo(QColor(m_oscuro ? e::O_PANEL : "white"));
    m_bandeja->poner_fondo(QColor(m_oscuro ? e::O_FONDO : e::FONDO_ALT));
    m_plano->vaciar();
    m_bandeja->vaciar();

    std::map<std::int64_t, Fila> comandas;
    for (auto& k : m_db.listar_comandas_abiertas()) {
        if (const auto mesa_id = id_opt(k, "mesa_id")) {
            // Orders without a table have no place here and are skipped. If two orders name the
            // same table, emplace keeps the first.
            comandas.emplace(*mesa_id, std::move(k));
        }
    }
    const auto reservas = m_db.reservaciones_que_bloquean();
    Filas colocadas;
    for (auto& m : m_db.listar_mesas()) {
        if (colocada(m)) {
            colocadas.push_back(std::move(m));
        }
    }
    const Filas sin_acomodar = m_db.mesas_sin_acomodar();

    // A plan with no size yet counts as 1 px, so the layout helpers never receive a zero.
    const double ancho = std::max(1, m_plano->width());
    const double alto = std::max(1, m_plano->height());
    // Zones are recorded first so that the tables lie over them. They get no hit area, so a press
    // on bare floor takes hold of nothing.
    for (const auto& z : regiones_de_zonas(colocadas, ancho, alto)) {
        const auto colores = color_de_zona(z.zona);
        m_plano->agregar(FiguraCroquis{FiguraCroquis::Tipo::rectangulo,
                                       QRectF(QPointF(z.izquierda, z.arriba), QPointF(z.derecha, z.abajo)),
                                       QColor(colores.relleno), QColor(colores.borde), 2});
        m_plano->agregar(TextoCroquis{qs(z.zona).toUpper(), QPointF(z.izquierda + 12, z.arriba + 16),
                                      fuente(e::PT_CHICA, true), QColor(colores.tinta), true});
    }

    // Gives a pointer into the map, or null when the id is absent, which the drawing methods take
    // as no order or no reservation. The pointers stay valid because both maps live until this
    // method ends.
    auto buscar = [](const auto& mapa, std::int64_t id) -> decltype(&mapa.begin()->second) {
        const auto it = mapa.find(id);
        return it == mapa.end() ? nullptr : &it->second;
    };
    // A vector searched in order, rather than a map, keeps the groups in the order their tables
    // were listed, and with it the painting order.
    std::vector<std::pair<std::int64_t, Filas>> grupos;
    for (const auto& m : colocadas) {
        // A joined table is filed under its principal's id and any other under its own: table 5
        // with unida_a 3 and table 3 with none both get the key 3.
        const std::int64_t clave = id_opt(m, "unida_a").value_or(m.entero("id"));
        auto it = std::find_if(grupos.begin(), grupos.end(), [&](const auto& g) { return g.first == clave; });
        if (it == grupos.end()) {
            grupos.push_back({clave, {m}});
        } else {
            it->second.push_back(m);
        }
    }
    for (const auto& [clave, mesas] : grupos) {
        // Only placed tables were grouped, so a joined table whose companions are all unplaced
        // stands alone here and is drawn as a single one.
        if (mesas.size() >= 2) {
            const Fila* reserva = nullptr;
            for (const auto& m : mesas) {
                // The first member found with a reservation speaks for the whole block, while the
                // order is looked up under the principal's id.
                if ((reserva = buscar(reservas, m.entero("id")))) {
                    break;
                }
            }
            dibujar_grupo(mesas, clave, buscar(comandas, clave), reserva);
        } else {
            const Fila& m = mesas[0];
            const std::int64_t id = m.entero("id");
            // Fractions become pixels here: a pos_x of 0.25 on a plan 800 px wide is drawn at x =
            // 200.
            dibujar_mesa(*m_plano, m, m.real("pos_x") * ancho, m.real("pos_y") * alto, buscar(comandas, id),
                         buscar(reservas, id), false);
        }
    }

    // The tray: one row, scrolled sideways when it is longer than the screen.
    const auto centros = centros_en_bandeja(sin_acomodar);
    // Rounded up so that a fractional length does not clip the end of the row.
    m_bandeja->setMinimumWidth(static_cast<int>(std::ceil(largo_de_bandeja(sin_acomodar))));
    if (sin_acomodar.empty()) {
        m_bandeja->agregar(TextoCroquis{
            QStringLiteral("Todas las mesas están acomodadas — arrastra una aquí para guardarla."),
            QPointF(12, 50), fuente(e::PT_CHICA, false), QColor(e::GRIS_CLARO.de(m_oscuro)), true});
    } else {
        m_bandeja->agregar(TextoCroquis{
            QStringLiteral("Sin acomodar — arrástralas al croquis (o suelta una aquí para guardarla):"),
            QPointF(12, 14), fuente(e::PT_CHICA, false), QColor(e::GRIS.de(m_oscuro)), true});
        for (std::size_t i = 0; i < sin_acomodar.size(); ++i) {
            const Fila& m = sin_acomodar[i];
            // No reservation is passed for a tray table, so a booking does not show until the
            // table is placed.
            dibujar_mesa(*m_bandeja, m, centros[i], Y_BANDEJA, buscar(comandas, m.entero("id")), nullptr,
                         true);
        }
    }
    m_plano->update();
    m_bandeja->update();
}

// Records the body first, then its texts and diners, so that the texts are painted over the fill.
// The caller gives the centre in pixels of the target surface.
void CroquisMesas::dibujar_mesa(LienzoCroquis& lienzo, const Fila& mesa, double x, double y,
                                const Fila* comanda, const Fila* reservacion, bool en_bandeja)
{
    const double r = radio_de(mesa);
    const auto estado = estado_de_mesa(mesa, comanda, reservacion);
    const std::string forma = mesa.texto("forma");
    // Any other shape, an empty text included, is drawn as a circle.
    const auto tipo = forma == "rectangular" || forma == "cuadrada" ? FiguraCroquis::Tipo::rectangulo
                                                                    : FiguraCroquis::Tipo::circulo;
    // r is half the width for every shape; only the rectangular one changes its height, so a
    // square keeps r both ways.
    const double medio_alto = forma == "rectangular" ? ALTO_RECTANGULAR * r : r;
    const auto f = figura(tipo, x, y, r, medio_alto, QColor(qs(estado.relleno)), QColor(e::BORDE), 2);
    lienzo.agregar(f);
    // The painted figure is also the hit area, so what is seen and what can be pressed agree.
    lienzo.agregar_sensible(f, mesa.entero("id"));
    const QColor tinta(qs(estado.color_texto));
    const QString primera = QStringLiteral("Mesa ") + qs(mesa.texto("numero"));
    // The offset given to the font search is the line's distance from the centre, 6 here and 12
    // for the second line. The farther line has the shorter chord: with a radius of 30 it gets
    // 48.99 px instead of 52.79.
    lienzo.agregar(TextoCroquis{primera, QPointF(x, y - 6), fuente_para_la_mesa(primera, r, 6, true), tinta});
    if (!estado.segunda_linea.empty()) {
        const QString segunda = qs(estado.segunda_linea);
        lienzo.agregar(
            TextoCroquis{segunda, QPointF(x, y + 12), fuente_para_la_mesa(segunda, r, 12, false), tinta});
    }
    // dibujar_comensales reads the order without checking for null, so an occupied state has to
    // come with an order.
    if (estado.ocupada()) {
        dibujar_comensales(lienzo, comanda, x, y, r, mesa.entero("id"));
    }
    // On the plan the zone's region and title are painted behind the table; in the tray only this
    // line tells where it belongs.
    if (en_bandeja && !mesa.texto("zona").empty()) {
        lienzo.agregar(TextoCroquis{qs(mesa.texto("zona")), QPointF(x, y + r + 12),
                                    fuente(e::PT_CHICA, false), QColor(e::GRIS_PLANO.de(m_oscuro))});
    }
}

// Draws joined tables as one block with a single body hit area, so the group is opened and dragged
// as one table.
void CroquisMesas::dibujar_grupo(const Filas& mesas, std::int64_t clave, const Fila* comanda,
                                 const Fila* reservacion)
{
    const double ancho = std::max(1, m_plano->width());
    const double alto = std::max(1, m_plano->height());
    const auto b = bloque_de_grupo(mesas, ancho, alto);
    const auto estado = estado_de_grupo(mesas, comanda, reservacion);
    const auto f = figura(FiguraCroquis::Tipo::rectangulo, b.cx, b.cy, b.medio_ancho, b.medio_alto,
                          QColor(qs(estado.relleno)), QColor(e::BORDE), 3);
    // The key names the principal even when that table is not placed. The block must answer with a
    // table that is on the plan, so with key 3 and only 5 and 7 placed it answers with the first
    // of those listed.
    const bool principal_colocada =
        std::any_of(mesas.begin(), mesas.end(), [&](const Fila& m) { return m.entero("id") == clave; });
    const std::int64_t id = principal_colocada ? clave : mesas[0].entero("id");
    m_plano->agregar(f);
    m_plano->agregar_sensible(f, id);
    QStringList numeros;
    for (const auto& m : mesas) {
        numeros << qs(m.texto("numero"));
    }
    const QColor tinta(qs(estado.color_texto));
    m_plano->agregar(TextoCroquis{QStringLiteral("Mesa ") + numeros.join(QStringLiteral(" + ")),
                                  QPointF(b.cx, b.cy - 8), fuente(e::PT_BASE, true), tinta});
    m_plano->agregar(
        TextoCroquis{qs(estado.segunda_linea), QPointF(b.cx, b.cy + 12), fuente(e::PT_CHICA, false), tinta});
    if (estado.ocupada()) {
        // The larger half side stands in for a radius: a block with half sizes 80 and 30 has its
        // diners placed for a radius of 80.
        dibujar_comensales(*m_plano, comanda, b.cx, b.cy, std::max(b.medio_ancho, b.medio_alto), id);
    }
}

// Needs an order, and reads its number of diners from the database for each occupied table or
// block. Every dot is a hit area of its table too, so pressing a diner takes hold of the table.
void CroquisMesas::dibujar_comensales(LienzoCroquis& lienzo, const Fila* comanda, double cx, double cy,
                                      double radio, std::int64_t mesa_id)
{
    const std::int64_t n = m_db.comensales_de_comanda(comanda->entero("id"));
    for (const auto& p : lugares_de_comensales(cx, cy, radio, n)) {
        const auto f = figura(FiguraCroquis::Tipo::circulo, p.x, p.y, RADIO_COMENSAL, RADIO_COMENSAL,
                              QColor(COLOR_COMENSAL), QColor(COLOR_COMENSAL), 1);
        lienzo.agregar(f);
        lienzo.agregar_sensible(f, mesa_id);
    }
}

void CroquisMesas::pegar_grupo(std::int64_t mesa_id)
{
    // The positions are worked out before the first write, so no move alters the basis of the
    // next.
    for (const auto& p : posiciones_pegadas(m_db.mesas_del_grupo(mesa_id), std::max(1, m_plano->width()))) {
        m_db.mover_mesa(p.mesa_id, p.x, p.y);
    }
}

void CroquisMesas::acomodar_por_zonas(const std::string& modo)
{
    const auto mesas = m_db.mesas_para_acomodar();
    const double ancho = std::max(1, m_plano->width());
    const auto posiciones = posiciones_del_acomodo(modo, mesas, ancho, std::max(1, m_plano->height()));
    // With nothing to place there are no writes, and no refresh is queued.
    if (posiciones.empty()) {
        return;
    }
    for (const auto& p : posiciones) {
        m_db.mover_mesa(p.mesa_id, p.x, p.y);
    }
    // Glue each group beside its principal's new place, from the list already read (a group
    // is its principal, then its tables in number order, as the store lists it).
    for (const auto& q : posiciones_de_los_grupos(mesas, posiciones, ancho)) {
        m_db.mover_mesa(q.mesa_id, q.x, q.y);
    }
    // The host refreshes right after an arrangement; one refresh, not two, shows it. One
    // queued refresh is enough however many arrangements come before it runs.
    if (m_refresco_pendiente) {
        return;
    }
    m_refresco_pendiente = true;
    // Runs once control is back in the event loop. Giving this widget as the context makes Qt drop
    // the call if the widget is destroyed first.
    QTimer::singleShot(0, this,
                       errores::protegida(
                           [this] {
                               if (m_refresco_pendiente) {
                                   refrescar();
                               }
                           },
                           QStringLiteral("croquis")));
}

// ---- gestures ----

void CroquisMesas::_presionar(LienzoCroquis& lienzo, const QPointF& local, const QPointF& global)
{
    const auto id = lienzo.mesa_en(local);
    if (!id) {
        return;
    }
    // Still only a click at this point: unless _mover sees enough distance, _soltar opens the
    // table instead of moving it.
    m_arrastrando = id;
    m_punto_presion = global;
    m_movida = false;
}

bool CroquisMesas::en_la_bandeja(const QPointF& global) const
{
    // Measured against the viewport because the tray surface may be wider than what is seen and
    // scrolled beneath it.
    const auto* vista = m_marco_bandeja->viewport();
    const QPointF local = vista->mapFromGlobal(global);
    return local.x() >= 0 && local.y() >= 0 && local.x() <= vista->width() && local.y() <= vista->height();
}

void CroquisMesas::_mover(const QPointF& global)
{
    // Without permission to rearrange, m_movida stays false, so a release counts as a click
    // however far the pointer went.
    if (!m_arrastrando || !m_puede_reacomodar) {
        return;
    }
    const QPointF d = global - m_punto_presion;
    // The larger of the two axis distances counts, so a move of (3, −8) measures 8. Once set, the
    // flag stays: going back to the starting point is still a drag.
    if (std::max(std::abs(d.x()), std::abs(d.y())) > TOLERANCIA_CLIC) {
        m_movida = true;
    }
    m_bandeja->resaltar(m_movida && en_la_bandeja(global));
}

// Changes nothing when no table is held, so it can be called on any event that might end a drag.
void CroquisMesas::_cancelar_arrastre()
{
    m_arrastrando.reset();
    m_movida = false;
    m_bandeja->resaltar(false);
}

void CroquisMesas::soltar_si_no_hay_boton()
{
    if (m_arrastrando && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        _cancelar_arrastre();
    }
}

void CroquisMesas::_soltar(const QPointF& global)
{
    // Copied first: the host's callbacks open modal dialogs under which the timer refreshes.
    const auto id = m_arrastrando;
    const bool movida = m_movida;
    const QPointF presion = m_punto_presion;
    // Cleared before any callback or dialog, so whoever asks _arrastrando meanwhile finds no table
    // held.
    _cancelar_arrastre();
    if (!id) {
        return;
    }
    if (!movida) {
        if (m_llamadas.on_abrir_mesa) {
            m_llamadas.on_abrir_mesa(*id);
        }
        return;
    }
    if (en_la_bandeja(global)) {
        // A broken rule is explained to the user and the refresh still follows, which shows the
        // table where the database has it. Other errors go up to the guard around the release.
        try {
            m_db.desacomodar_mesa(*id);
        } catch (const ErrorDeRegla& error) {
            messagebox::showwarning(QStringLiteral("No se puede guardar"), QString::fromUtf8(error.what()),
                                    this);
        }
        refrescar();
        return;
    }
    const QPointF local = m_plano->mapFromGlobal(global);
    // A drop above or below the plan that also missed the tray writes nothing.
    if (local.y() < 0 || local.y() > m_plano->height()) {
        refrescar();
        return;
    }
    // These are divisors below. Pixels become fractions again: a drop at x = 200 on a plan 800 px
    // wide stores 0.25.
    const double ancho = std::max(1, m_plano->width());
    const double alto = std::max(1, m_plano->height());
    const Filas grupo = m_db.mesas_del_grupo(*id);
    if (grupo.size() > 1) {
        if (std::none_of(grupo.begin(), grupo.end(), colocada)) {
            // A group out of the tray: its principal where it is dropped, the others beside it.
            const std::int64_t principal = m_db.mesa_principal(*id);
            m_db.mover_mesa(principal, local.x() / ancho, local.y() / alto);
            pegar_grupo(principal);
        } else {
            // A group already on the plan moves by the distance dragged, so it does not jump to
            // the pointer when it was pressed near an edge. Going 80 px right on a plan 800 px
            // wide passes 0.1.
            const QPointF d = global - presion;
            m_db.mover_grupo(*id, d.x() / ancho, d.y() / alto);
        }
    } else {
        // The centre of a single table lands under the pointer, wherever on the table the press
        // was.
        m_db.mover_mesa(*id, local.x() / ancho, local.y() / alto);
    }
    refrescar();
}

void CroquisMesas::_menu(LienzoCroquis& lienzo, const QPointF& local, const QPoint& global)
{
    if (!m_puede_reacomodar) {
        return;
    }
    const auto hit = lienzo.mesa_en(local);
    if (!hit) {
        return;
    }
    const std::int64_t id = *hit;
    // Read afresh because the table may have gone since the last refresh; no menu opens then.
    const auto mesa = m_db.obtener_mesa(id);
    if (!mesa) {
        return;
    }
    QMenu menu(this);
    menu.addAction(QStringLiteral("Mesa ") + qs(mesa->texto("numero")))->setEnabled(false);
    menu.addSeparator();
    auto accion = [&](const QString& texto, const std::function<void(std::int64_t)>& llamada,
                      std::int64_t valor) {
        // An entry whose callback the host left empty is not offered. The slot copies the callback
        // and the id, since the parameter is gone by the time an entry is chosen.
        if (llamada) {
            connect(menu.addAction(texto), &QAction::triggered, this,
                    errores::protegida([llamada, valor] { llamada(valor); }, QStringLiteral("croquis")));
        }
    };
    if (const auto reserva = m_db.reservacion_que_bloquea(id)) {
        // In a text shaped YYYY-MM-DD HH:MM:SS the day and its separator fill indexes 0 to 10, so
        // five characters from 11 are the hour and minutes. A shorter text gives fewer characters
        // or none.
        const QString hora = qs(reserva->texto("fecha_hora")).mid(11, 5);
        menu.addAction(QStringLiteral("Apartada para ") + qs(reserva->texto("nombre")) +
                       QStringLiteral(" — ") + hora)
            ->setEnabled(false);
        if (!reserva->texto("telefono").empty()) {
            menu.addAction(QStringLiteral("Tel. ") + qs(reserva->texto("telefono")))->setEnabled(false);
        }
        // This callback gets the reservation's id, whereas the others get the table's.
        accion(QStringLiteral("Cancelar la reservación y liberar"), m_llamadas.on_cancelar_reservacion,
               reserva->entero("id"));
        menu.addSeparator();
    }
    accion(QStringLiteral("Editar…"), m_llamadas.on_editar_mesa, id);
    // An order on joined tables is looked up under the principal, but the callback still gets the
    // id that was pressed.
    if (m_db.comanda_abierta_de_mesa(m_db.mesa_principal(id))) {
        accion(QStringLiteral("Cancelar orden y liberar mesa"), m_llamadas.on_liberar_mesa, id);
        menu.addSeparator();
    }
    if (m_llamadas.on_juntar_mesa) {
        const Filas grupo = m_db.mesas_del_grupo(id);
        if (grupo.size() > 1) {
            QStringList otras;
            for (const auto& m : grupo) {
                // The pressed table is left out of its own list: for tables 3, 5 and 7 pressed as
                // 3, the entry reads "Separar de 5, 7".
                if (m.entero("id") != id) {
                    otras << qs(m.texto("numero"));
                }
            }
            accion(QStringLiteral("Separar de ") + otras.join(QStringLiteral(", ")),
                   m_llamadas.on_separar_mesa, id);
        } else {
            accion(QStringLiteral("Juntar con otra mesa…"), m_llamadas.on_juntar_mesa, id);
        }
    }
    menu.addSeparator();
    accion(QStringLiteral("Quitar del salón"), m_llamadas.on_quitar_mesa, id);
    // exec waits until the menu closes, so the menu and its entries can live on the stack.
    menu.exec(global);
}

} // namespace velmora
