#pragma once
// A row of buttons or fields that starts a new line when the next one no longer fits, so a
// toolbar wraps instead of widening its page. Every item keeps its own width; the rows are
// aligned left or, with setAlignment(Qt::AlignRight), right. Interface thread only.
#include <QLayout>
#include <QList>

class QBoxLayout;

namespace velmora {

class FilaQueSeParte : public QLayout
{
  public:
    explicit FilaQueSeParte(QWidget* padre = nullptr, int espacio = 8);
    ~FilaQueSeParte() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int ancho) const override;
    // One item wide: the widest item and the margins.
    QSize minimumSize() const override;
    // Everything on one line.
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

  private:
    // Places the items inside `rect` when `colocar`; returns the height they take.
    int acomodar(const QRect& rect, bool colocar) const;

    QList<QLayoutItem*> m_items;
    int m_espacio;
};

// The width a line edit or an editable list needs to show its hint whole (0 for other widgets).
int ancho_para_su_ayuda(const QWidget* campo);
// The width a row needs so every widget of it gets its preferred width and every field (a line
// edit or an editable list) shows its hint whole.
int ancho_sin_cortar(const QBoxLayout* fila);

// Keeps `caja` in one row while `medida` is at least as wide as that row needs
// (ancho_sin_cortar), and turns it into one item under the other when it is not.
void doblar_cuando_no_quepa(QBoxLayout* caja, QWidget* medida);

} // namespace velmora
