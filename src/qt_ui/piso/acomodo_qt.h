#pragma once
// The chooser of the automatic arrangement: one card per mode with a live preview drawn from
// the restaurant's own tables and zones. The arrangement itself is CroquisMesas::acomodar_por_zonas.
// Interface thread only.
#include "qt_ui/kit/pantalla_qt.h"

#include <QFrame>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QGridLayout;
class QScrollArea;

namespace velmora {

class Database;

// A preview of one mode, read from the store at every paint; a failed read draws no tables.
class MuestraAcomodo : public QWidget
{
    Q_OBJECT
  public:
    static constexpr int ANCHO = 260;
    static constexpr int ALTO = 132;
    MuestraAcomodo(Database& db, std::string modo, QWidget* padre = nullptr);
    QSize sizeHint() const override { return {ANCHO, ALTO}; }
    QSize minimumSizeHint() const override { return {ANCHO, ALTO}; }
    const std::string& modo() const { return m_modo; }

  signals:
    void elegida(const QString& modo, bool doble);

  protected:
    void paintEvent(QPaintEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;

  private:
    Database& m_db;
    std::string m_modo;
};

// One card: preview, title, what it does and when it suits.
class TarjetaAcomodo : public QFrame
{
    Q_OBJECT
  public:
    static constexpr int ANCHO = 300;
    TarjetaAcomodo(Database& db, std::string modo, QWidget* padre = nullptr);
    void marcar(bool elegida);
    const std::string& modo() const { return m_modo; }
    MuestraAcomodo* muestra() const { return m_muestra; }

  signals:
    void elegida(const QString& modo, bool doble);

  protected:
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;

  private:
    std::string m_modo;
    MuestraAcomodo* m_muestra;
};

class DialogoAcomodoAutomatico : public Dialogo
{
    Q_OBJECT
  public:
    DialogoAcomodoAutomatico(QWidget* padre, Database& db);
    // The chosen mode after "Acomodar" or a double click; empty when cancelled or closed.
    const std::optional<std::string>& resultado() const { return m_resultado; }
    const std::string& elegido() const { return m_elegido; }
    const std::vector<TarjetaAcomodo*>& tarjetas() const { return m_tarjetas; }
    int columnas() const { return m_columnas; }
    QPushButton* boton_acomodar() const { return m_acomodar; }
    QPushButton* boton_cancelar() const { return m_cancelar; }

  protected:
    void showEvent(QShowEvent* evento) override;

  private:
    void elegir(const QString& modo, bool doble);
    void igualar_alturas();
    void ajustar();

    bool m_ajustado = false;
    std::optional<std::string> m_resultado;
    std::string m_elegido;
    std::vector<TarjetaAcomodo*> m_tarjetas;
    int m_columnas = 4;
    QScrollArea* m_area = nullptr;
    QPushButton* m_acomodar = nullptr;
    QPushButton* m_cancelar = nullptr;
};

} // namespace velmora
