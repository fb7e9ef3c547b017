/*
 * Asks for the latest published version in the background and shows a button when it is newer than
 * the installed one. A timer fires buscar, which runs the query on its own thread and queues the
 * answer back to _al_terminar; that either arms the retry timer or emits nueva, which
 * BotonActualizacion::mostrar receives. Each query and each detener raises m_trabajo, and an
 * answer whose number no longer matches is dropped.
 */
#include "qt_ui/ventana/actualizacion_qt.h"

#include "plataforma/hilos.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/trabajo_qt.h"
#include "qt_ui/ventana/app_qt.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>

namespace velmora::actualizacion_qt {

BuscadorDeActualizaciones::BuscadorDeActualizaciones(QObject* padre, Consulta consulta, std::string instalada)
    : QObject(padre)
    , m_consulta(consulta ? std::move(consulta)
                          : Consulta([] { return version::consultar_ultima_version(); }))
    , m_instalada(std::move(instalada))
    , m_primera(new QTimer(this))
    , m_periodico(new QTimer(this))
    , m_reintento(new QTimer(this))
{
    // These two fire once per start, while the periodic timer repeats until stopped.
    m_primera->setSingleShot(true);
    m_reintento->setSingleShot(true);
    for (QTimer* t : {m_primera, m_periodico, m_reintento}) {
        connect(t, &QTimer::timeout, this, [this] { buscar(); });
    }
}

BuscadorDeActualizaciones::~BuscadorDeActualizaciones() { detener(); }

void BuscadorDeActualizaciones::iniciar(int primera_ms, int periodo_ms)
{
    // The six-hour rhythm counts from here, not from the first query.
    m_primera->start(primera_ms);
    m_periodico->start(periodo_ms);
}

void BuscadorDeActualizaciones::detener()
{
    m_primera->stop();
    m_periodico->stop();
    m_reintento->stop();
    std::lock_guard lk(m_mutex);
    // Raising the number makes a running query's answer stale; the thread itself is not
    // interrupted and ends on its own.
    ++m_trabajo;
}

std::uint64_t BuscadorDeActualizaciones::buscar()
{
    std::uint64_t numero = 0;
    {
        std::lock_guard lk(m_mutex);
        numero = ++m_trabajo;
    }
    QPointer<BuscadorDeActualizaciones> yo(this);
    // The query is copied into the job, so the thread can outlive this object without reading its
    // members.
    trabajo::detalle::lanzar([yo, numero, consulta = m_consulta] {
        plataforma::nombrar_hilo_actual("actualizacion");
        version::Resultado r;
        try {
            r = consulta();
        } catch (const std::exception& e) {
            // A query that throws becomes a failed result, so it still reaches _al_terminar and
            // can arm the retry.
            r = {false, {}};
            r.second.error = e.what();
        } catch (...) {
            r = {false, {}};
            r.second.error = version::ERROR_SIN_CONEXION;
        }
        // The pointer is only looked at on the interface thread, where the checker dies.
        trabajo::detalle::entregar([yo, numero, r = std::move(r)] {
            if (yo) {
                yo->_al_terminar(r.first, r.second, numero);
            }
        });
    });
    return numero;
}

void BuscadorDeActualizaciones::_al_terminar(bool ok, const version::DatosDeVersion& datos,
                                             std::uint64_t trabajo)
{
    {
        std::lock_guard lk(m_mutex);
        // If query 4 is still running when buscar starts 5, the answer to 4 stops here, even a
        // failed one, and leaves the retry timer alone.
        if (trabajo != m_trabajo) {
            return; // superseded by a later query, or stopped
        }
    }
    if (!ok) {
        // Starting a running timer restarts it, so repeated failures leave one retry pending,
        // 300000 ms (five minutes) after the latest.
        m_reintento->start(REINTENTO_MS);
        return;
    }
    m_reintento->stop();
    const std::string& publicada = datos.version;
    if (!version::hay_version_nueva(m_instalada, publicada) || publicada == m_avisada) {
        return;
    }
    // Stored before the signal, so a later answer with the same version stays quiet, while a
    // different newer one is announced.
    m_avisada = publicada;
    emit nueva(datos);
}

BotonActualizacion::BotonActualizacion(QWidget* padre, Abridor abridor)
    : QPushButton(QString::fromUtf8(TEXTO), padre)
    , m_pagina(QUrl(QString::fromLatin1(version::PAGINA_DEL_SISTEMA)))
    , m_abridor(abridor ? std::move(abridor) : Abridor([](const QUrl& u) { QDesktopServices::openUrl(u); }))
{
    setObjectName(QStringLiteral("actualizacion"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    setStyleSheet(
        estilos_qt::estilo_boton(QString::fromLatin1(ACTUALIZAR), QString::fromLatin1(ACTUALIZAR_TEXTO),
                                 QString::fromLatin1(ACTUALIZAR_CLARO), QString::fromLatin1(ACTUALIZAR)));
    hide();
    // Always the product's page, never the download itself: the user reads what it brings first.
    connect(this, &QPushButton::clicked, this, [this] { m_abridor(m_pagina); });
}

void BotonActualizacion::mostrar(const version::DatosDeVersion& datos)
{
    m_version = datos.version;
    QString peso;
    if (const auto mb = version::peso_para_mostrar(datos)) {
        peso = QStringLiteral(" (%1 MB)").arg(QString::fromStdString(*mb));
    }
    // Rich text: the catalogue's words are escaped so they stay words.
    const QString texto =
        QStringLiteral("Ya salió la versión %1%2. Tienes la %3.\nClic para ir a la página del "
                       "sistema y ver lo que trae.")
            .arg(QString::fromStdString(m_version), peso, QString::fromLatin1(version::VERSION));
    // Escaping comes before the line break is replaced, or the break tag itself would be escaped
    // and shown as text.
    setToolTip(texto.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    show();
}

void poner_en_la_barra(VentanaPrincipal& ventana, QHBoxLayout* hueco)
{
    auto* boton = new BotonActualizacion(&ventana);
    hueco->addWidget(boton);
    auto* buscador = new BuscadorDeActualizaciones(&ventana);
    QObject::connect(buscador, &BuscadorDeActualizaciones::nueva, boton, &BotonActualizacion::mostrar);
    // The guarded pointer turns both callbacks into no-ops once the checker is destroyed.
    QPointer<BuscadorDeActualizaciones> b(buscador);
    ventana.fijar_buscador(
        [b] {
            if (b) {
                b->iniciar();
            }
        },
        [b] {
            if (b) {
                b->detener();
            }
        });
}

} // namespace velmora::actualizacion_qt
