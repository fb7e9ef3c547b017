/*
 * Draws small previews of the table arrangements and lets the user pick one. Each preview reads
 * the tables from the store as it paints, groups them by zone and plots the positions computed for
 * its mode. A click travels as the elegida signal from preview to card to dialog, where elegir()
 * marks the card and, on a double click, accepts. The dialog sizes itself in ajustar(), which
 * first needs the cards built and their texts measured. Only the chosen key leaves the dialog; no
 * table is moved here.
 */
#include "qt_ui/piso/acomodo_qt.h"

#include "datos/database.h"
#include "datos/mesas_comun.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora {

using namespace mesas_comun;
namespace e = estilos_qt;

// ---- preview ----

MuestraAcomodo::MuestraAcomodo(Database& db, std::string modo, QWidget* padre)
    : QWidget(padre)
    , m_db(db)
    , m_modo(std::move(modo))
{
    setFixedSize(ANCHO, ALTO);
    setCursor(Qt::PointingHandCursor);
}

void MuestraAcomodo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(e::BORDE), 1));
    p.setBrush(Qt::white);
    // A one-pixel pen is centred on its path, so the half-pixel inset keeps the whole border
    // inside the widget and sharp.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);

    Filas acomodadas;
    try {
        acomodadas = mesas_que_se_acomodan(m_db.listar_mesas());
    } catch (...) {
        // A preview never fails: an unreadable store draws as no tables.
        acomodadas.clear();
    }
    if (acomodadas.empty()) {
        QFont f(e::FAMILIA);
        f.setPointSize(e::PT_CHICA);
        p.setFont(f);
        p.setPen(QColor(e::GRIS_CLARO.claro));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Todavía no hay mesas"));
        return;
    }
    const auto zonas = zonas_para_acomodar(acomodadas);
    const int n = static_cast<int>(zonas.size());
    // At most three zones share a row, and the row count is rounded up: 5 zones give 3 columns and
    // (5 + 3 - 1) / 3 = 2 rows. The floor of 1 keeps the divisions below from dividing by zero
    // columns.
    const int columnas = std::max(1, std::min(n, 3));
    const int filas = (n + columnas - 1) / columnas;
    const double ancho_celda = (ANCHO - 12.0) / columnas;
    const double alto_celda = (ALTO - 12.0) / filas;
    // The dots shrink with the cells but never below 2 pixels. With 5 zones a cell is about 82.7
    // by 60, so the radius is 60 / 9, about 6.7.
    const double r = std::max(2.0, std::min(ancho_celda, alto_celda) / 9);
    for (int i = 0; i < n; ++i) {
        const int c = i % columnas;
        const int f = i / columnas;
        // The drawing keeps 6 pixels free around the grid, and each box gives up 2 more on every
        // side, leaving 4 between neighbours.
        const QRectF caja(QPointF(6 + c * ancho_celda + 2, 6 + f * alto_celda + 2),
                          QPointF(6 + (c + 1) * ancho_celda - 2, 6 + (f + 1) * alto_celda - 2));
        const auto& [zona, mesas] = zonas[static_cast<std::size_t>(i)];
        // Tables without a zone name are grouped in a plain white box, since there is no name to
        // derive a colour from.
        if (zona.empty()) {
            p.setBrush(Qt::white);
            p.setPen(QPen(QColor(e::BORDE), 1));
        } else {
            const auto colores = color_de_zona(zona);
            p.setBrush(QColor(colores.relleno));
            p.setPen(QPen(QColor(colores.borde), 1));
        }
        p.drawRoundedRect(caja, 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(e::EXITO));
        // These are limits for the centres of the dots: a dot centred right on a limit still ends
        // one pixel inside the box.
        const QRectF dentro = caja.adjusted(r + 1, r + 1, -(r + 1), -(r + 1));
        for (const auto& l : _lugares_en_la_zona(m_modo, mesas, dentro.left(), dentro.right(), dentro.top(),
                                                 dentro.bottom())) {
            p.drawEllipse(QPointF(l.x, l.y), r, r);
        }
    }
}

// The base handler is not called, so the event stays accepted and does not go on to the card
// underneath. The card hears of the click through the signal alone; otherwise one click would be
// announced twice.
void MuestraAcomodo::mousePressEvent(QMouseEvent* evento)
{
    if (evento->button() == Qt::LeftButton) {
        emit elegida(QString::fromStdString(m_modo), false);
    }
}

// Qt delivers a normal press before the double click, so the listener gets elegida with false
// first and then with true.
void MuestraAcomodo::mouseDoubleClickEvent(QMouseEvent* evento)
{
    if (evento->button() == Qt::LeftButton) {
        emit elegida(QString::fromStdString(m_modo), true);
    }
}

// ---- card ----

TarjetaAcomodo::TarjetaAcomodo(Database& db, std::string modo, QWidget* padre)
    : QFrame(padre)
    , m_modo(std::move(modo))
    , m_muestra(new MuestraAcomodo(db, m_modo, this))
{
    // The name ties the frame to the selector in marcar(), which keeps the card's border and
    // background off its child labels.
    setObjectName(QStringLiteral("tarjeta_acomodo"));
    setFixedWidth(ANCHO);
    setCursor(Qt::PointingHandCursor);
    // A key that matches no entry shows the first mode's texts, while m_modo keeps the key it was
    // given.
    const Acomodo* acomodo = &ACOMODOS[0];
    for (const auto& a : ACOMODOS) {
        if (m_modo == a.clave) {
            acomodo = &a;
        }
    }
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(18, 16, 18, 16);
    capa->setSpacing(2);
    capa->addWidget(m_muestra, 0, Qt::AlignHCenter);
    capa->addSpacing(12);
    auto* titulo = new QLabel(QString::fromUtf8(acomodo->titulo), this);
    QFont f(e::FAMILIA);
    f.setPointSize(e::PT_MEDIANA);
    f.setBold(true);
    titulo->setFont(f);
    titulo->setStyleSheet(QStringLiteral("background: transparent;"));
    capa->addWidget(titulo);
    // The card's width less the two side margins of the layout: 300 - 36 = 264, enough for the
    // 260-pixel preview.
    const int ancho_texto = ANCHO - 2 * 18;
    auto texto = [&](const char* contenido, const QString& hoja, const e::Tinta& tinta) {
        auto* l = new QLabel(QString::fromUtf8(contenido), this);
        e::entintar(l, tinta);
        l->setWordWrap(true);
        l->setStyleSheet(QStringLiteral("background: transparent; ") + hoja);
        l->setFixedWidth(ancho_texto);
        // A wrapped label's height depends on its width, so its minimum is fixed from the real
        // wrapping width. This is a first measure; igualar_alturas() repeats it once the fonts are
        // final.
        l->setMinimumHeight(l->heightForWidth(ancho_texto));
        return l;
    };
    capa->addWidget(texto(acomodo->que_hace, QString(), e::GRIS_FUERTE));
    capa->addSpacing(6);
    capa->addWidget(
        texto(acomodo->cuando_conviene, QStringLiteral("font-size: %1pt;").arg(e::PT_CHICA), e::GRIS_PISTA));
    // Takes up the extra height when a shorter card is stretched to match the tallest one.
    capa->addStretch(1);
    connect(m_muestra, &MuestraAcomodo::elegida, this, &TarjetaAcomodo::elegida);
    marcar(false);
}

void TarjetaAcomodo::marcar(bool si)
{
    setStyleSheet(QStringLiteral(
                      "QFrame#tarjeta_acomodo { background: %1; border: 2px solid %2; border-radius: 10px; }")
                      .arg(si ? QString(e::AZUL_SUAVE) : QStringLiteral("white"),
                           si ? e::PRIMARIO : QString(e::BORDE)));
}

void TarjetaAcomodo::mousePressEvent(QMouseEvent* evento)
{
    if (evento->button() == Qt::LeftButton) {
        emit elegida(QString::fromStdString(m_modo), false);
    }
}

void TarjetaAcomodo::mouseDoubleClickEvent(QMouseEvent* evento)
{
    if (evento->button() == Qt::LeftButton) {
        emit elegida(QString::fromStdString(m_modo), true);
    }
}

// ---- the chooser ----

DialogoAcomodoAutomatico::DialogoAcomodoAutomatico(QWidget* padre, Database& db)
    : Dialogo(padre, QStringLiteral("Acomodar las mesas solas"), QStringLiteral("🎨"))
    , m_elegido(ACOMODOS[0].clave)
{
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(24, 18, 24, 20);
    cuerpo->setSpacing(0);
    auto* nota = new QLabel(
        QStringLiteral("Las cuatro respetan las zonas. Lo que cambia es cómo se acomodan las mesas "
                       "dentro de la suya."),
        this);
    nota->setWordWrap(true);
    estilos_qt::entintar(nota, estilos_qt::TENUE);
    cuerpo->addWidget(nota);
    cuerpo->addSpacing(14);

    const auto area = area_disponible(this);
    // Four cards need 4 * 300 plus three gaps of 14 (42) and the body's side margins (48), 1290
    // pixels in all. A 1280-wide area therefore gets two columns and a 1366-wide one gets four;
    // four is also the choice when the area is unknown.
    m_columnas = !area || area->width() >= 4 * TarjetaAcomodo::ANCHO + 42 + 48 ? 4 : 2;
    auto* interior = new QWidget;
    interior->setObjectName(QStringLiteral("interior_acomodo"));
    interior->setStyleSheet(QStringLiteral("QWidget#interior_acomodo { background: transparent; }"));
    auto* rejilla = new QGridLayout(interior);
    rejilla->setContentsMargins(0, 0, 0, 0);
    rejilla->setSpacing(14);
    for (std::size_t i = 0; i < ACOMODOS.size(); ++i) {
        auto* t = new TarjetaAcomodo(db, ACOMODOS[i].clave, interior);
        connect(t, &TarjetaAcomodo::elegida, this, &DialogoAcomodoAutomatico::elegir);
        rejilla->addWidget(t, static_cast<int>(i) / m_columnas, static_cast<int>(i) % m_columnas);
        m_tarjetas.push_back(t);
    }
    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    // The columns are chosen to fit the screen's width: only a short screen needs to scroll.
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    m_area->viewport()->setAutoFillBackground(false);
    // The scroll area takes ownership of the inner widget, which was created without a parent.
    m_area->setWidget(interior);
    cuerpo->addWidget(m_area, 1);

    cuerpo->addSpacing(16);
    auto* aviso =
        new QLabel(QStringLiteral("⚠  Se mueven TODAS las mesas y no se puede deshacer. Después las puedes "
                                  "arrastrar a donde quieras."),
                   this);
    aviso->setWordWrap(true);
    aviso->setStyleSheet(QStringLiteral("font-weight: bold;"));
    estilos_qt::entintar(aviso, estilos_qt::AMBAR);
    cuerpo->addWidget(aviso);
    cuerpo->addSpacing(16);
    auto* botones = new QHBoxLayout;
    botones->setSpacing(8);
    botones->addStretch(1);
    // m_resultado is filled only on acceptance, here or by a double click, so cancelling leaves it
    // empty even though a card is marked.
    m_acomodar = _boton(QStringLiteral("Acomodar"), e::EXITO, [this] {
        m_resultado = m_elegido;
        accept();
    });
    m_cancelar = _boton(
        QStringLiteral("Cancelar"), e::FONDO_ALT, [this] { reject(); }, QStringLiteral("black"));
    for (auto* b : {m_acomodar, m_cancelar}) {
        // Neither button is a default one, so Enter does not press them by way of Qt's
        // default-button handling.
        b->setAutoDefault(false);
        b->setDefault(false);
        botones->addWidget(b);
    }
    cuerpo->addLayout(botones);
    elegir(QString::fromUtf8(ACOMODOS[0].clave), false);
    // The sheet changes the fonts, so the texts are measured after it.
    terminar();
    ajustar();
}

// Works in order: equal card heights, a limit for the screen, then the final size. Each step reads
// the minimum sizes left by the one before.
void DialogoAcomodoAutomatico::ajustar()
{
    // The minimum heights just changed under the body: measure the dialog afresh.
    auto remedir = [this] {
        // Layouts cache their size hints, so the inner one is refreshed before the dialog's own,
        // which depends on it.
        m_area->parentWidget()->layout()->invalidate();
        m_area->parentWidget()->layout()->activate();
        layout()->invalidate();
        layout()->activate();
    };
    igualar_alturas();
    remedir();
    if (const auto area = area_disponible(this)) {
        // On a short screen the cards scroll rather than push the dialog past the screen.
        const int resto = layout()->minimumSize().height() - m_area->minimumHeight();
        // What is left for the cards once the rest of the dialog and the window frame are counted.
        // If the dialog needs 900 with 600 for the cards, the rest is 300; with 700 usable, the
        // cards get 400 and scroll.
        const int cabe = area->height() - ALTO_DEL_MARCO - resto;
        if (m_area->minimumHeight() > cabe) {
            m_area->setMinimumHeight(std::max(120, cabe));
            remedir();
        }
    }
    // The natural size: every card in view, the texts wrapped at the cards' width.
    const bool se_desplaza = m_area->minimumHeight() < m_area->widget()->minimumSizeHint().height();
    // The horizontal bar is off, so the width of the vertical one is added to the dialog rather
    // than taken from the cards.
    const int barra = se_desplaza ? m_area->verticalScrollBar()->sizeHint().width() : 0;
    m_area->setVerticalScrollBarPolicy(se_desplaza ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    QSize deseado = layout()->minimumSize().expandedTo(
        QSize(m_area->widget()->minimumSizeHint().width() + 48 + barra, layout()->minimumSize().height()));
    if (const auto area = area_disponible(this)) {
        deseado = deseado.boundedTo(QSize(area->width(), area->height() - ALTO_DEL_MARCO));
        setMaximumSize(area->size());
        setMinimumWidth(std::min(360, area->width()));
    }
    resize(deseado);
}

void DialogoAcomodoAutomatico::showEvent(QShowEvent* evento)
{
    Dialogo::showEvent(evento);
    // Shown, the cards take their final fonts and borders: measure them once more.
    if (!m_ajustado) {
        // Done on the first show only, so showing the dialog again does not reset its size.
        m_ajustado = true;
        ajustar();
    }
}

void DialogoAcomodoAutomatico::igualar_alturas()
{
    // Setting heights can change what the labels need, so measuring repeats until the tallest card
    // stops growing, four passes at most. For example 380, then 396, then 396 again ends the loop
    // with 396.
    int alto = 0;
    for (int pasada = 0; pasada < 4; ++pasada) {
        int mayor = 0;
        for (auto* t : m_tarjetas) {
            t->ensurePolished();
            for (auto* l : t->findChildren<QLabel*>()) {
                l->ensurePolished();
                if (l->wordWrap()) {
                    l->setMinimumHeight(l->heightForWidth(l->width()));
                }
            }
            t->layout()->activate();
            mayor = std::max(mayor, t->sizeHint().height());
        }
        if (mayor <= alto) {
            break;
        }
        alto = mayor;
        for (auto* t : m_tarjetas) {
            t->setFixedHeight(alto);
        }
    }
    // Rows are rounded up: four cards make one row in four columns and two rows in two. Two rows
    // of 396 need 2 * 396 + 14 = 806 pixels, the 14 being the grid's spacing.
    const int filas = (static_cast<int>(m_tarjetas.size()) + m_columnas - 1) / m_columnas;
    auto* interior = m_area->widget();
    interior->layout()->activate();
    m_area->setMinimumHeight(std::max(filas * alto + (filas - 1) * 14, interior->minimumSizeHint().height()));
}

void DialogoAcomodoAutomatico::elegir(const QString& modo, bool doble)
{
    m_elegido = modo.toStdString();
    for (auto* t : m_tarjetas) {
        t->marcar(t->modo() == m_elegido);
    }
    // A double click does the same as pressing the accept button, with the card just marked as the
    // result.
    if (doble) {
        m_resultado = m_elegido;
        accept();
    }
}

} // namespace velmora
