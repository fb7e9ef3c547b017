/*
 * Offers two ways to fit a row of controls into a narrow space. FilaQueSeParte is a layout that
 * breaks its items into lines; acomodar works out both the height it reports and the final
 * positions, so the two agree. doblar_cuando_no_quepa instead keeps an existing box layout and
 * turns it from a row into a column when the width given by ancho_sin_cortar no longer fits. That
 * check is repeated on each resize of the watched widget or of the scroll area's viewport around
 * it.
 */
#include "qt_ui/kit/fila_que_se_parte_qt.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace velmora {

FilaQueSeParte::FilaQueSeParte(QWidget* padre, int espacio)
    : QLayout(padre)
    , m_espacio(espacio)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items and takeAt hands them over one by one, returning null once the list is
// empty. The widgets inside belong to their parent widget and are not deleted here.
FilaQueSeParte::~FilaQueSeParte()
{
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FilaQueSeParte::addItem(QLayoutItem* item) { m_items.append(item); }

int FilaQueSeParte::count() const { return static_cast<int>(m_items.size()); }

// value gives null for an index out of range, which Qt relies on to find the end when it walks a
// layout.
QLayoutItem* FilaQueSeParte::itemAt(int i) const { return m_items.value(i); }

QLayoutItem* FilaQueSeParte::takeAt(int i)
{
    return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr;
}

Qt::Orientations FilaQueSeParte::expandingDirections() const { return {}; }

bool FilaQueSeParte::hasHeightForWidth() const { return true; }

int FilaQueSeParte::heightForWidth(int ancho) const { return acomodar(QRect(0, 0, ancho, 0), false); }

// Lines can shrink to one item each, so the least width is that of the widest visible item, not of
// the whole row. The height covers one line; heightForWidth supplies the rest.
QSize FilaQueSeParte::minimumSize() const
{
    QSize s;
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty()) {
            s = s.expandedTo(item->minimumSize().expandedTo(item->sizeHint()));
        }
    }
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// The preferred size puts all visible items on one line, with spacing before each one except the
// first.
QSize FilaQueSeParte::sizeHint() const
{
    int ancho = 0;
    int alto = 0;
    int n = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        ancho += item->sizeHint().width() + (n++ ? m_espacio : 0);
        alto = std::max(alto, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {ancho + m.left() + m.right(), alto + m.top() + m.bottom()};
}

void FilaQueSeParte::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    acomodar(rect, true);
}

// Groups the visible items into lines first, because centring each item needs the height of its
// finished line. With 200 available and a spacing of 6, items of 90, 90 and 40 give 186 for the
// first two; the third would make 232 and starts a new line. With colocar false it only measures.
int FilaQueSeParte::acomodar(const QRect& rect, bool colocar) const
{
    const QRect dentro = rect.marginsRemoved(contentsMargins());
    struct Linea
    {
        std::vector<QLayoutItem*> items;
        int ancho = 0;
        int alto = 0;
    };
    std::vector<Linea> filas(1);
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize s = item->sizeHint();
        Linea* l = &filas.back();
        // An empty line takes its first item whatever its width, so an oversized item does not
        // leave a blank line above it.
        if (!l->items.empty() && l->ancho + m_espacio + s.width() > dentro.width()) {
            filas.emplace_back();
            l = &filas.back();
        }
        l->ancho += (l->items.empty() ? 0 : m_espacio) + s.width();
        l->alto = std::max(l->alto, s.height());
        l->items.push_back(item);
    }
    if (filas.back().items.empty()) {
        filas.pop_back();
    }
    int y = dentro.y();
    for (const Linea& l : filas) {
        // QRect's right() is the last pixel inside, one less than the edge, hence the 1 added.
        int x = (alignment() & Qt::AlignRight) ? dentro.right() + 1 - l.ancho : dentro.x();
        for (QLayoutItem* item : l.items) {
            const QSize s = item->sizeHint();
            if (colocar) {
                // An item wider than the whole row gets the row and no more.
                item->setGeometry(QRect(QPoint(std::max(x, dentro.x()), y + (l.alto - s.height()) / 2),
                                        QSize(std::min(s.width(), dentro.width()), s.height())));
            }
            x += s.width() + m_espacio;
        }
        y += l.alto + m_espacio;
    }
    const QMargins m = contentsMargins();
    // The loop adds a spacing after the last line too, so one is taken back: two lines of 30 with
    // a spacing of 6 end at 72 and measure 66. With no visible items only the margins remain.
    return (filas.empty() ? 0 : y - m_espacio - dentro.y()) + m.top() + m.bottom();
}

// Returns the width needed to show the whole placeholder, or 0 if there is none, so that callers
// can take the larger of this and the size hint. A list that is not editable has no inner field
// and also gives 0.
int ancho_para_su_ayuda(const QWidget* w)
{
    const QLineEdit* campo = qobject_cast<const QLineEdit*>(w);
    // Frame, padding and the field's own margins around the text; a list adds its arrow.
    int marco = 32;
    if (const auto* lista = qobject_cast<const QComboBox*>(w); lista && lista->lineEdit()) {
        campo = lista->lineEdit();
        marco = 60;
    }
    if (!campo || campo->placeholderText().isEmpty()) {
        return 0;
    }
    // Measured in the font its style sheet gives it.
    campo->ensurePolished();
    const QMargins m = campo->textMargins();
    return campo->fontMetrics().horizontalAdvance(campo->placeholderText()) + marco + m.left() + m.right();
}

// Adds up the width the row needs side by side, whatever its present direction. The layout's own
// sizeHint would give the narrower column width once folded, and the row could not tell when to
// unfold. Nested boxes are counted the same way.
int ancho_sin_cortar(const QBoxLayout* fila)
{
    if (!fila) {
        return 0;
    }
    int ancho = 0;
    int n = 0;
    for (int i = 0; i < fila->count(); ++i) {
        QLayoutItem* item = fila->itemAt(i);
        if (const auto* dentro = qobject_cast<const QBoxLayout*>(item->layout())) {
            ancho += ancho_sin_cortar(dentro);
            ++n;
            continue;
        }
        const QWidget* w = item->widget();
        // Spacers add their width but are not counted for the spacing between items.
        if (!w) {
            ancho += item->sizeHint().width();
            continue;
        }
        // isHidden is true only for what was hidden explicitly; isVisible would also be false for
        // the whole row before its window is shown.
        if (w->isHidden()) {
            continue;
        }
        ancho += std::max(w->sizeHint().width(), ancho_para_su_ayuda(w));
        ++n;
    }
    const QMargins m = fila->contentsMargins();
    const int espacio = fila->spacing() >= 0 ? fila->spacing() : 6;
    return ancho + std::max(0, n - 1) * espacio + m.left() + m.right();
}

namespace {

// Watches a widget's resizes and sets the box's direction to match. It is a child of that widget
// and is deleted with it. The box is held by a plain pointer, so it must stay alive while resizes
// can arrive.
class Doblez : public QObject
{
  public:
    Doblez(QBoxLayout* caja, QWidget* medida)
        : QObject(medida)
        , m_caja(caja)
        , m_medida(medida)
    {
        medida->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* evento) override
    {
        if (evento->type() != QEvent::Resize) {
            return false;
        }
        // Inside a scroll frame the room is the frame's, not the page's: a page held wider
        // than its frame by this very row would otherwise never fold it.
        int ancho = m_medida->width();
        if (auto* marco = qobject_cast<QScrollArea*>(
                m_medida->parentWidget() ? m_medida->parentWidget()->parentWidget() : nullptr);
            marco && marco->widget() == m_medida) {
            // The viewport is watched too, since it can shrink while the page keeps its width and
            // gets no resize of its own. The pointer makes sure the filter is installed once, and
            // clears itself if the viewport is destroyed.
            if (!m_vista) {
                m_vista = marco->viewport();
                m_vista->installEventFilter(this);
            }
            ancho = m_vista->width();
        }
        // What the page places around the box is taken off the room: a page of 500 with a box of
        // 460 leaves 40, so a viewport of 400 offers 360.
        const int margenes = m_medida->width() - m_caja->geometry().width();
        const auto direccion = ancho - std::max(0, margenes) >= ancho_sin_cortar(m_caja)
                                   ? QBoxLayout::LeftToRight
                                   : QBoxLayout::TopToBottom;
        // Setting the direction invalidates the layout and may cause another resize, so it is done
        // only on a real change.
        if (m_caja->direction() != direccion) {
            m_caja->setDirection(direccion);
        }
        return false;
    }

  private:
    QBoxLayout* m_caja;
    QWidget* m_medida;
    QPointer<QWidget> m_vista;
};

} // namespace

void doblar_cuando_no_quepa(QBoxLayout* caja, QWidget* medida) { new Doblez(caja, medida); }

} // namespace velmora
