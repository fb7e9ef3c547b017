#pragma once
// The background update check of the main window and its top-bar button. The checker asks the
// release catalogue now and then on a short-lived thread; when a newer version is published it
// emits `nueva` once per version, and the button, hidden until then, shows itself. Nothing here
// ever opens a dialog or takes the keyboard focus; a failed query is silently asked again.
//
// Threads: both objects live on the interface thread. The query runs on a detached thread
// named "actualizacion" that touches neither a widget nor the database; the job number is
// the only data both threads see, under the checker's mutex.
#include "escritorio/version.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QObject>
#include <QPushButton>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class QHBoxLayout;
class QTimer;

namespace velmora {
class VentanaPrincipal;
}

namespace velmora::actualizacion_qt {

inline constexpr char TEXTO[] = "Nueva Actualización Disponible";
inline constexpr const char* ACTUALIZAR = estilos_qt::ACTUALIZAR;
inline constexpr const char* ACTUALIZAR_TEXTO = estilos_qt::ACTUALIZAR_TEXTO;
inline constexpr const char* ACTUALIZAR_CLARO = estilos_qt::ACTUALIZAR_CLARO;
inline constexpr int PRIMERA_CONSULTA_MS = 5000;
inline constexpr int ENTRE_CONSULTAS_MS = 21600000;
inline constexpr int REINTENTO_MS = 300000;

class BuscadorDeActualizaciones : public QObject
{
    Q_OBJECT
  public:
    using Consulta = std::function<version::Resultado()>;

    explicit BuscadorDeActualizaciones(QObject* padre = nullptr, Consulta consulta = {},
                                       std::string instalada = version::VERSION);
    ~BuscadorDeActualizaciones() override;

    void iniciar(int primera_ms = PRIMERA_CONSULTA_MS, int periodo_ms = ENTRE_CONSULTAS_MS);
    // Stops every timer and drops the answer of a query still running. Safe to repeat.
    void detener();
    // One query now on its own thread; returns at once with the query's job number.
    std::uint64_t buscar();

    const std::string& avisada() const { return m_avisada; }
    QTimer* timer_primera() const { return m_primera; }
    QTimer* timer_periodico() const { return m_periodico; }
    QTimer* timer_reintento() const { return m_reintento; }

  signals:
    void nueva(const velmora::version::DatosDeVersion& datos);

  private:
    void _al_terminar(bool ok, const version::DatosDeVersion& datos, std::uint64_t trabajo);

    Consulta m_consulta;
    std::string m_instalada;
    std::mutex m_mutex;
    std::uint64_t m_trabajo = 0;
    QTimer* m_primera;
    QTimer* m_periodico;
    QTimer* m_reintento;
    std::string m_avisada;
};

class BotonActualizacion : public QPushButton
{
    Q_OBJECT
  public:
    // Opens a page in the desktop's browser; tests replace it.
    using Abridor = std::function<void(const QUrl&)>;

    explicit BotonActualizacion(QWidget* padre = nullptr, Abridor abridor = {});

    void mostrar(const version::DatosDeVersion& datos);
    const std::string& version_publicada() const { return m_version; }

  private:
    QUrl m_pagina;
    std::string m_version;
    Abridor m_abridor;
};

// Puts a button and its checker, both owned by the window, into the top bar's slot, and hands
// the checker's start and stop to the window (start-up and the user switch call them).
void poner_en_la_barra(VentanaPrincipal& ventana, QHBoxLayout* hueco);

} // namespace velmora::actualizacion_qt
