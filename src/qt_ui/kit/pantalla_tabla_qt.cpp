/*
 * Builds a page with a search box, a sortable table and a footer line, leaving its title, columns,
 * colours, search and footer text to hooks. armar() creates the widgets and refrescar() fills
 * them: the search text goes to buscar(), its rows into the model, and from there through the
 * sorting proxy to the view and the footer. armar() has to run first, and until then refrescar()
 * returns at once. m_cargada, set by refrescar(), keeps the first show from reading again what was
 * already read.
 */
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

PantallaTabla::PantallaTabla(Database& db, EmpleadoGetter empleado_getter, bool oscuro, QWidget* padre)
    : Pantalla(db, std::move(empleado_getter), oscuro, padre)
{
}

void PantallaTabla::poner_botones(QHBoxLayout*) {}

void PantallaTabla::al_doble_clic() {}

QString PantallaTabla::texto_pie(const Filas&) { return {}; }

QPushButton* PantallaTabla::boton(const QString& texto, const QString& fondo, const QString& color_texto,
                                  const std::optional<QString>& hover, std::function<void()> al_pulsar)
{
    return boton_pintado(texto, fondo, std::move(al_pulsar), color_texto, hover, this);
}

void PantallaTabla::armar(Carga carga)
{
    // A second call would build every widget again over the ones the members point to.
    if (m_armada) {
        return;
    }
    m_armada = true;
    // Styled before its children come, so each is styled once as it is made.
    setStyleSheet(estilos_qt::hoja(oscuro()));

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    if (const QString t = titulo(); !t.isEmpty()) {
        auto* encabezado = new QLabel(t, this);
        encabezado->setObjectName(QStringLiteral("encabezado"));
        capa->addWidget(encabezado);
    }

    auto* cuerpo = new QWidget(this);
    auto* capa_cuerpo = new QVBoxLayout(cuerpo);
    capa_cuerpo->setContentsMargins(20, 16, 20, 16);
    capa->addWidget(cuerpo, 1);

    // Made without a parent; addLayout() below hands it to the body's layout.
    m_barra = new QHBoxLayout;
    auto* buscar_rotulo = new QLabel(QStringLiteral("Buscar:"), cuerpo);
    buscar_rotulo->setObjectName(QStringLiteral("etiqueta"));
    m_barra->addWidget(buscar_rotulo);
    m_busqueda = new QLineEdit(cuerpo);
    m_busqueda->setMaximumWidth(320);
    m_barra->addWidget(m_busqueda);
    if (const QString ayuda = ayuda_busqueda(); !ayuda.isEmpty()) {
        auto* rotulo_ayuda = new QLabel(ayuda, cuerpo);
        rotulo_ayuda->setObjectName(QStringLiteral("ayuda"));
        m_barra->addWidget(rotulo_ayuda);
    }
    m_barra->addSpacing(10);
    // Before the stretch, so added buttons sit beside the search box and spare width falls to
    // their right.
    poner_botones(m_barra);
    m_barra->addStretch(1);
    capa_cuerpo->addLayout(m_barra);

    m_modelo = new ModeloTabla(columnas(), {}, color_fila(), fondo_fila(), this);
    std::tie(m_tabla, m_proxy) = armar_tabla(m_modelo, [this] { al_doble_clic(); });
    capa_cuerpo->addWidget(m_tabla, 1);

    m_pie = new QLabel(cuerpo);
    m_pie->setObjectName(QStringLiteral("etiqueta"));
    capa_cuerpo->addWidget(m_pie);

    connect(m_busqueda, &QLineEdit::textChanged, this, [this] { refrescar(); });
    // Otherwise the table stays empty until the page is shown or refrescar() is called.
    if (carga == Carga::al_armar) {
        refrescar();
    }
    m_busqueda->setFocus();
}

void PantallaTabla::showEvent(QShowEvent* evento)
{
    Pantalla::showEvent(evento);
    if (m_cargada) {
        return;
    }
    // After the event: the window's mostrar() refreshes right after bringing the page forward,
    // and that one read is enough.
    QTimer::singleShot(0, this, [this] {
        // Checked again because a refresh may have run between the event and this call.
        if (m_cargada) {
            return;
        }
        // As when the window shows a page: a failed read leaves the page as it was.
        try {
            refrescar();
        } catch (...) {
        }
    });
}

std::optional<Fila> PantallaTabla::fila_elegida() const
{
    // The table is null until armar() has run.
    if (!m_tabla || !m_tabla->selectionModel()) {
        return std::nullopt;
    }
    const auto filas = m_tabla->selectionModel()->selectedRows();
    if (filas.isEmpty()) {
        return std::nullopt;
    }
    return m_modelo->fila(m_proxy->mapToSource(filas.first()).row());
}

void PantallaTabla::refrescar()
{
    if (!m_armada) {
        return;
    }
    // Set before the search, so a read that throws counts too and showing the page again does not
    // repeat it.
    m_cargada = true;
    // Kept by id, because replacing the rows resets the model, which drops the selection and may
    // move the row.
    std::optional<Valor> id;
    if (const auto elegida = fila_elegida(); elegida && elegida->tiene("id")) {
        id = (*elegida)["id"];
    }
    // As typed: the store decides about blanks. A throw here leaves the previous rows.
    Filas filas = buscar(m_busqueda->text().toStdString());
    m_modelo->poner(std::move(filas));
    // Read back from the model, as filas has been moved from.
    m_pie->setText(texto_pie(m_modelo->filas()));

    if (id) {
        const auto& nuevas = m_modelo->filas();
        for (std::size_t i = 0; i < nuevas.size(); ++i) {
            if (nuevas[i].tiene("id") && nuevas[i]["id"] == *id) {
                const QModelIndex en_vista = m_proxy->mapFromSource(m_modelo->index(static_cast<int>(i), 0));
                m_tabla->selectRow(en_vista.row());
                return;
            }
        }
    }
    // Reached when no row was chosen or its id is not among the new rows.
    m_tabla->setCurrentIndex(QModelIndex());
    m_tabla->clearSelection();
}

} // namespace velmora
