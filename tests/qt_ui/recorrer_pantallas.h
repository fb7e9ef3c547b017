#pragma once
// Walks every page of the real main window (the shipped screens, as the employee may see them)
// at a given window size and theme, and checks what a person would see cut on each page.
// Interface thread only.
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/ventana/app_qt.h"

#include "datos/database.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTableView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora::pruebas {

// The real main window for that employee, resized to the size and shown, on the first page.
inline std::unique_ptr<VentanaPrincipal> ventana_real(Database& db, std::int64_t empleado_id, bool oscuro,
                                                      QSize tamano)
{
    auto v = std::make_unique<VentanaPrincipal>(db, *db.obtener_empleado(empleado_id), oscuro);
    v->resize(tamano);
    v->show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return v;
}

// The frame (the page of the stack) that holds a screen.
inline QScrollArea* marco_de(QWidget* pantalla)
{
    for (QWidget* w = pantalla ? pantalla->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* marco = qobject_cast<QScrollArea*>(w)) {
            return marco;
        }
    }
    return nullptr;
}

// Shows each page as its rail button would and calls `visitar` once its layout has settled.
inline void recorrer_pantallas(
    VentanaPrincipal& v,
    const std::function<void(const std::string& ident, Pantalla& pantalla, QScrollArea& marco)>& visitar)
{
    for (const std::string& ident : v.idents()) {
        v.mostrar(ident);
        Pantalla* p = v.pantalla(ident);
        QScrollArea* marco = marco_de(p);
        if (!p || !marco) {
            continue;
        }
        // Two rounds: a resize posts the relayout of what it resized.
        for (int i = 0; i < 2; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        visitar(ident, *p, *marco);
    }
}

// ---- what a person sees cut ----

inline bool se_ve(const QWidget* w, const QWidget* dentro_de)
{
    return w->isVisibleTo(dentro_de) && w->isVisible() && w->width() > 0;
}

// The widest line of a caption, mnemonic marks taken out.
inline int ancho_del_texto(const QFontMetrics& fm, QString texto)
{
    texto.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    texto.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    int ancho = 0;
    for (const QString& linea : texto.split(QLatin1Char('\n'))) {
        ancho = std::max(ancho, fm.horizontalAdvance(linea));
    }
    return ancho;
}

// One sentence per thing cut inside `raiz`: a button whose caption is wider than its room, a
// label whose text is (the shrinking labels shorten theirs on purpose and are left out), a field
// squeezed too narrow to type in, an empty field whose hint is cut, a header section narrower
// than its caption without the caption as its tooltip, and any sideways scroll bar shown.
inline std::vector<std::string> lo_que_se_corta(QWidget& raiz)
{
    std::vector<std::string> cortes;
    const auto nombre = [](const QWidget* w, const QString& texto) {
        return std::string(w->metaObject()->className()) + " «" + texto.toStdString() + "»";
    };
    for (auto* b : raiz.findChildren<QPushButton*>()) {
        if (!se_ve(b, &raiz) || b->text().isEmpty()) {
            continue;
        }
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        const QRect caben = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        int hace_falta = ancho_del_texto(b->fontMetrics(), b->text());
        if (!b->icon().isNull()) {
            hace_falta += b->iconSize().width() + 4;
        }
        if (hace_falta > caben.width()) {
            cortes.push_back(nombre(b, b->text()) + " necesita " + std::to_string(hace_falta) +
                             " px y tiene " + std::to_string(caben.width()));
        }
    }
    for (auto* l : raiz.findChildren<QLabel*>()) {
        if (!se_ve(l, &raiz) || l->text().isEmpty() || l->wordWrap() ||
            qobject_cast<EtiquetaQueSeEncoge*>(l) || l->textFormat() == Qt::RichText ||
            (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()))) {
            continue;
        }
        const QRect caben = l->contentsRect().adjusted(l->margin(), 0, -l->margin(), 0);
        const int hace_falta = ancho_del_texto(l->fontMetrics(), l->text()) + std::max(0, l->indent());
        if (hace_falta > caben.width()) {
            cortes.push_back(nombre(l, l->text()) + " necesita " + std::to_string(hace_falta) +
                             " px y tiene " + std::to_string(caben.width()));
        }
    }
    for (auto* e : raiz.findChildren<QLineEdit*>()) {
        // A field squeezed below ten characters can no longer show what is typed in it.
        const bool propio = !qobject_cast<QAbstractSpinBox*>(e->parentWidget()) &&
                            !qobject_cast<QComboBox*>(e->parentWidget());
        if (se_ve(e, &raiz) && propio && e->width() < 10 * e->fontMetrics().averageCharWidth()) {
            cortes.push_back(nombre(e, e->placeholderText()) + " quedó de " + std::to_string(e->width()) +
                             " px");
        }
        if (!se_ve(e, &raiz) || !e->text().isEmpty() || e->placeholderText().isEmpty()) {
            continue;
        }
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.rect = e->rect();
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        const QMargins m = e->textMargins();
        // The field keeps two pixels each side of its text.
        const int caben = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).width() -
                          m.left() - m.right() - 4;
        const int hace_falta = e->fontMetrics().horizontalAdvance(e->placeholderText());
        if (hace_falta > caben) {
            cortes.push_back(nombre(e, e->placeholderText()) + " necesita " + std::to_string(hace_falta) +
                             " px y tiene " + std::to_string(caben));
        }
    }
    for (auto* t : raiz.findChildren<QTableView*>()) {
        if (!se_ve(t, &raiz) || !t->model()) {
            continue;
        }
        const QHeaderView* h = t->horizontalHeader();
        for (int c = 0; c < t->model()->columnCount(); ++c) {
            if (h->isSectionHidden(c) || !h->isVisible()) {
                continue;
            }
            const QString texto = t->model()->headerData(c, Qt::Horizontal).toString();
            const int margen = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            const int hace_falta = ancho_del_texto(h->fontMetrics(), texto) + margen;
            const QString ayuda = t->model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString();
            if (hace_falta > h->sectionSize(c) && ayuda != texto) {
                cortes.push_back(nombre(h, texto) + " mide " + std::to_string(h->sectionSize(c)) +
                                 " px sin la ayuda del título entero");
            }
        }
    }
    QList<QAbstractScrollArea*> marcos = raiz.findChildren<QAbstractScrollArea*>();
    if (auto* propio = qobject_cast<QAbstractScrollArea*>(&raiz)) {
        marcos.prepend(propio);
    }
    for (auto* m : marcos) {
        if ((m == &raiz || se_ve(m, &raiz)) && m->horizontalScrollBar()->isVisible()) {
            cortes.push_back(std::string(m->metaObject()->className()) + " " + m->objectName().toStdString() +
                             " se desplaza de lado (" + std::to_string(m->horizontalScrollBar()->maximum()) +
                             " px de más)");
        }
    }
    return cortes;
}

} // namespace velmora::pruebas
