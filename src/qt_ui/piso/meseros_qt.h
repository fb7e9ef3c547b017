#pragma once
// The waiters' roster (who can be named at a table, own a tablet or receive tips) and the
// tips each one was charged for in a range of days, read from the recorded sales.
// Interface thread only.
#include "datos/fila.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QString>

#include <optional>
#include <utility>

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace velmora {

class ModeloTabla;
class OrdenNatural;
class TablaProporcional;

// Adds or changes one waiter. The constructor runs it modally unless `ejecutar` is false
// (tests drive it before exec); `guardado` says whether the store saved it.
class FormularioMesero : public Dialogo
{
    Q_OBJECT
  public:
    FormularioMesero(QWidget* padre, Database& db, std::optional<Fila> mesero = std::nullopt,
                     Pantalla::EmpleadoGetter empleado_getter = {}, bool ejecutar = true);

    bool guardado() const { return m_guardado; }
    QLineEdit* campo_nombre() const { return m_nombre; }
    QLineEdit* campo_telefono() const { return m_telefono; }
    QLineEdit* campo_notas() const { return m_notas; }
    QPushButton* boton_guardar() const { return m_guardar; }

  private:
    void guardar();

    Database& m_db;
    std::optional<Fila> m_mesero;
    Pantalla::EmpleadoGetter m_empleado_getter;
    QLineEdit* m_nombre = nullptr;
    QLineEdit* m_telefono = nullptr;
    QLineEdit* m_notas = nullptr;
    QPushButton* m_guardar = nullptr;
    bool m_guardado = false;
};

class TabMeseros : public Pantalla
{
    Q_OBJECT
  public:
    TabMeseros(Database& db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
               bool puede_gestionar = true, QWidget* padre = nullptr);

    void refrescar() override;
    // (from, to) as "yyyy-MM-dd".
    std::pair<QString, QString> rango() const;
    // The chosen roster row, or nothing after telling the user to choose one.
    std::optional<Fila> elegido();

    QDateEdit* desde() const { return m_desde; }
    QDateEdit* hasta() const { return m_hasta; }
    TablaProporcional* tabla_meseros() const { return m_tabla_meseros; }
    ModeloTabla* modelo_meseros() const { return m_meseros; }
    TablaProporcional* tabla_propinas() const { return m_tabla_propinas; }
    ModeloTabla* modelo_propinas() const { return m_propinas; }
    OrdenNatural* orden_propinas() const { return m_orden_propinas; }
    QLabel* total() const { return m_total; }
    // Null without the right to manage.
    QPushButton* boton_agregar() const { return m_agregar; }
    QPushButton* boton_editar() const { return m_editar; }
    QPushButton* boton_baja() const { return m_baja; }

  private:
    void leer_propinas();
    void periodo(int dias_atras);
    void agregar();
    void editar();
    void dar_de_baja();

    bool m_puede_gestionar;
    ModeloTabla* m_meseros = nullptr;
    TablaProporcional* m_tabla_meseros = nullptr;
    OrdenNatural* m_orden_meseros = nullptr;
    ModeloTabla* m_propinas = nullptr;
    TablaProporcional* m_tabla_propinas = nullptr;
    OrdenNatural* m_orden_propinas = nullptr;
    QDateEdit* m_desde = nullptr;
    QDateEdit* m_hasta = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_agregar = nullptr;
    QPushButton* m_editar = nullptr;
    QPushButton* m_baja = nullptr;
};

} // namespace velmora
