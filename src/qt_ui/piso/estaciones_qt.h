#pragma once
// The kitchen and bar screen on the PC: per station, three columns (to do, in preparation,
// ready to carry) of one card per dish, each card with the button that moves it one step on.
// It rereads itself every five seconds for as long as it exists. Interface thread only.
#include "datos/catalogo.h"
#include "datos/fila.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;

namespace velmora {

// One tab: the cards of one station, or of every station in the joint view.
class _PanelEstacion : public QWidget
{
    Q_OBJECT
  public:
    _PanelEstacion(Database& db, std::vector<FilaArea> areas, Pantalla::EmpleadoGetter empleado_getter = {},
                   std::function<void()> on_cambio = {}, QWidget* padre = nullptr);

    // Rebuilds every card from a fresh read; the number of lines still to do here.
    int refrescar();
    // The station's id with one station, nothing with several.
    std::optional<std::int64_t> area_id() const;
    const std::vector<FilaArea>& areas() const { return m_areas; }

    // For tests: a column's title and its live cards, in order.
    QLabel* titulo_columna(int columna) const { return m_columnas[columna].titulo; }
    std::vector<QWidget*> tarjetas(int columna) const;
    QLabel* vacio_columna(int columna) const { return m_columnas[columna].vacio; }

  private:
    struct ColumnaPanel
    {
        QLabel* titulo = nullptr;
        QLabel* vacio = nullptr;
        QVBoxLayout* cartas = nullptr;
    };
    QWidget* tarjeta(const Fila& linea, int columna);
    void mover(std::int64_t linea_id, const char* hacia);

    Database& m_db;
    std::vector<FilaArea> m_areas;
    Pantalla::EmpleadoGetter m_empleado_getter;
    std::function<void()> m_on_cambio;
    std::array<ColumnaPanel, 3> m_columnas{};
};

class TabEstaciones : public Pantalla
{
    Q_OBJECT
  public:
    explicit TabEstaciones(Database& db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                           QWidget* padre = nullptr);

    void refrescar() override;
    // VISTA_SEPARADAS or VISTA_JUNTAS, as the selected radio says.
    QString vista() const;

    QTabWidget* pestanas() const { return m_pestanas; }
    QLabel* resumen() const { return m_resumen; }
    QRadioButton* boton_separadas() const { return m_separadas; }
    QRadioButton* boton_juntas() const { return m_juntas; }
    const QTimer& temporizador() const { return m_timer; }
    // The panel of a tab, or null for the notice tab.
    _PanelEstacion* panel(int pestana) const;

  private:
    void armar_pestanas();
    void cambiar_vista(const char* valor);

    QTabWidget* m_pestanas = nullptr;
    QLabel* m_resumen = nullptr;
    QRadioButton* m_separadas = nullptr;
    QRadioButton* m_juntas = nullptr;
    QTimer m_timer;
    struct Pestana
    {
        _PanelEstacion* panel = nullptr;
        QString nombre;
    };
    std::vector<Pestana> m_paneles;
};

} // namespace velmora
