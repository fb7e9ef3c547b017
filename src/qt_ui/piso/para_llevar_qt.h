#pragma once
// Take-away orders: the list of live ones (not cancelled, something still to deliver or to
// charge) with the buttons to start, open and cancel one, and the question of the customer's
// name for a new one. Each order opens in the same order window as a table's. No timer: the
// list reads the store again only at its own actions and when an order window repaints.
// Interface thread only, on that thread's connection.
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/piso/comanda_qt.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace velmora {

class Database;
class ModeloTabla;
class OrdenNatural;
class TablaProporcional;

// Asks the optional name of a new take-away order.
class DialogoNombreParaLlevar : public Dialogo
{
    Q_OBJECT
  public:
    explicit DialogoNombreParaLlevar(QWidget* padre = nullptr);

    // The name typed, trimmed (possibly empty), or nothing when cancelled.
    const std::optional<QString>& resultado() const { return m_resultado; }
    QLineEdit* campo_nombre() const { return m_nombre; }
    QPushButton* boton_empezar() const { return m_empezar; }
    QPushButton* boton_cancelar() const { return m_cancelar; }

  private:
    void _aceptar();

    std::optional<QString> m_resultado;
    QLineEdit* m_nombre = nullptr;
    QPushButton* m_empezar = nullptr;
    QPushButton* m_cancelar = nullptr;
};

class DialogoParaLlevar : public DialogoQueCabe
{
    Q_OBJECT
  public:
    // Opened modally by the register with its `_cobrar_pedido_aqui` as `on_cobrar`; `on_cambio`
    // runs after every refresh (the register recounts its button).
    DialogoParaLlevar(QWidget* padre, Database& db, Pantalla::EmpleadoGetter empleado_getter = {},
                      std::function<void()> on_cambio = {}, OnCobrar on_cobrar = {});

    void refrescar();

    TablaProporcional* tabla() const { return m_tabla; }
    ModeloTabla* modelo() const { return m_modelo; }
    QPushButton* boton_nuevo() const { return m_nuevo; }
    QPushButton* boton_abrir() const { return m_abrir; }
    QPushButton* boton_cancelar() const { return m_cancelar; }
    QPushButton* boton_cerrar() const { return m_cerrar; }

  private:
    std::optional<std::string> _empleado() const;
    std::optional<std::int64_t> _elegida() const;
    bool _cobrar_y_cerrar(std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num);
    void _accion(const std::function<void()>& accion, const char* donde);
    void _nuevo();
    void _abrir_elegido();
    void _abrir(std::int64_t comanda_id);
    void _cancelar();

    Database& m_db;
    Pantalla::EmpleadoGetter m_empleado_getter;
    std::function<void()> m_on_cambio;
    OnCobrar m_on_cobrar;
    bool m_en_curso = false;

    ModeloTabla* m_modelo = nullptr;
    TablaProporcional* m_tabla = nullptr;
    OrdenNatural* m_proxy = nullptr;
    QPushButton* m_nuevo = nullptr;
    QPushButton* m_abrir = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_cerrar = nullptr;
};

} // namespace velmora
