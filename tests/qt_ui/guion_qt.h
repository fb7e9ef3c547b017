#pragma once
// Answers modal dialogs as a person would, one step per dialog in the order they open, and
// keeps pictures of what was on screen when VELMORA_CAPTURAS names a folder.
#include "captura_prueba.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace velmora::pruebas {

// While alive, each newly opened modal dialog gets the next step (which must close it, or the
// exec waits). Steps run from the event loop of the dialog's own exec.
class Guion
{
  public:
    using Paso = std::function<void(QWidget* modal)>;

    explicit Guion(std::vector<Paso> pasos)
        : m_pasos(pasos.begin(), pasos.end())
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { mirar(); });
        m_timer.start();
    }

    // Steps not yet used.
    std::size_t pendientes() const { return m_pasos.size(); }
    // How many dialogs opened while the script ran.
    int abiertos() const { return m_abiertos; }

  private:
    void mirar()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_ultimo.data() || !modal->isVisible()) {
            return;
        }
        m_ultimo = modal;
        ++m_abiertos;
        if (qEnvironmentVariableIsSet("VELMORA_GUION")) {
            qWarning("guion: %s", qPrintable(modal->windowTitle()));
        }
        if (m_pasos.empty()) {
            return;
        }
        Paso paso = std::move(m_pasos.front());
        m_pasos.pop_front();
        paso(modal);
    }

    QTimer m_timer;
    std::deque<Paso> m_pasos;
    QPointer<QWidget> m_ultimo;
    int m_abiertos = 0;
};

// A step for a dialog of type T.
template <class T> Guion::Paso paso(std::function<void(T&)> f)
{
    return [f = std::move(f)](QWidget* modal) {
        auto* d = dynamic_cast<T*>(modal);
        if (!d) {
            ADD_FAILURE() << "se abrió " << modal->metaObject()->className() << " / "
                          << modal->windowTitle().toStdString();
            modal->close();
            return;
        }
        f(*d);
    };
}

} // namespace velmora::pruebas
