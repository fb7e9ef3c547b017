#pragma once
// A dialog tall enough for all it holds. With the style sheet applied, a group box's padding
// is left out of the height Qt works out for wrapped text, so the window opens too short and
// squeezes its fields; the height the content asks for, taken after polishing, is right.
// Interface thread only.
#include <QLayout>
#include <QWidget>

namespace velmora {

inline void alto_para_todo(QWidget* dialogo)
{
    dialogo->ensurePolished();
    for (auto* w : dialogo->findChildren<QWidget*>()) {
        w->ensurePolished();
    }
    if (dialogo->layout()) {
        dialogo->layout()->activate();
    }
    dialogo->setMinimumHeight(dialogo->sizeHint().height());
}

} // namespace velmora
