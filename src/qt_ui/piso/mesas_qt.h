#pragma once
// The tables screen ("🍽 Distribución") and the dialogs that keep the tables: adding and
// editing tables, choosing a table to join, diners and waiter, and the catalogue of table
// types. Every rule lives in the store; the screen asks, calls one operation per action and
// shows a refusal under its own title. Interface thread only.
#include "datos/fila.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace velmora {

class CroquisMesas;
class ModeloTabla;
class TablaProporcional;
class OrdenNatural;

// Hands an account to the register: order id and person (none for the whole order); false
// when the register refused it.
using CobrarCuenta = std::function<bool(std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num)>;
// Builds the order window of an order (not yet shown); `on_cambio` repaints the plan.
using FabricaDeComanda =
    std::function<QDialog*(QWidget* padre, std::int64_t comanda_id, std::function<void()> on_cambio)>;

class TabMesas : public Pantalla
{
    Q_OBJECT
  public:
    // Without `abrir_comanda` the order window of the floor service opens.
    TabMesas(Database& db, EmpleadoGetter empleado_getter = {}, bool puede_gestionar = true,
             bool oscuro = false, CobrarCuenta on_cobrar = {}, FabricaDeComanda abrir_comanda = {},
             QWidget* padre = nullptr);

    void refrescar() override;
    // The desk user's name as waiters read it: the employee's full name, else the login.
    std::optional<std::string> quien_soy();

    // The canvas's callbacks.
    void _abrir_mesa(std::int64_t mesa_id);
    void _editar_mesa(std::int64_t mesa_id);
    void _quitar_mesa(std::int64_t mesa_id);
    void _juntar_mesa(std::int64_t mesa_id);
    void _separar_mesa(std::int64_t mesa_id);
    void _liberar_mesa(std::int64_t mesa_id);
    void _cancelar_reservacion(std::int64_t reservacion_id);
    // Toolbar actions.
    void _agregar_mesas();
    void _tipos_de_mesa();
    void _acomodar();
    void _reservaciones();
    // One tick of the timed refresh.
    void _al_tic();

    CroquisMesas* croquis() const { return m_croquis; }
    QLabel* resumen() const { return m_resumen; }
    QLabel* ayuda() const { return m_ayuda; }
    QTimer* temporizador() const { return m_timer; }
    QPushButton* boton_agregar() const { return m_agregar; }
    QPushButton* boton_tipos() const { return m_tipos; }
    QPushButton* boton_acomodar() const { return m_acomodar; }
    QPushButton* boton_reservaciones() const { return m_reservaciones; }
    // The order window open right now, if any.
    QDialog* ventana_abierta() const { return m_ventana; }

  private:
    bool negar(const QString& titulo, const std::function<void()>& accion);

    bool m_puede_gestionar;
    CobrarCuenta m_on_cobrar;
    FabricaDeComanda m_abrir_comanda;
    CroquisMesas* m_croquis = nullptr;
    QLabel* m_resumen = nullptr;
    QLabel* m_ayuda = nullptr;
    QPushButton* m_tipos = nullptr;
    QPushButton* m_acomodar = nullptr;
    QPushButton* m_reservaciones = nullptr;
    QPushButton* m_agregar = nullptr;
    QTimer* m_timer = nullptr;
    bool m_abriendo = false;
    bool m_en_tic = false;
    QDialog* m_ventana = nullptr;
};

// How many sat down and who serves them, with touch buttons.
class DialogoComensales : public Dialogo
{
    Q_OBJECT
  public:
    // `cupo` 0 means no limit (12 buttons); `meseros` are the active waiters.
    DialogoComensales(QWidget* padre, const Fila& mesa, std::int64_t cupo, const Filas& meseros,
                      const std::optional<std::string>& yo);
    // After a button: the diners and the waiter chosen (none for "Yo — " or without the list).
    std::optional<std::int64_t> comensales() const { return m_comensales; }
    std::optional<std::int64_t> mesero_id() const { return m_mesero_id; }
    const std::vector<QPushButton*>& botones() const { return m_botones; }
    QComboBox* lista_meseros() const { return m_meseros; }

  private:
    std::optional<std::int64_t> m_comensales;
    std::optional<std::int64_t> m_mesero_id;
    std::vector<QPushButton*> m_botones;
    QComboBox* m_meseros = nullptr;
};

// Adds several tables at once (no mesa) or edits one.
class FormularioMesa : public Dialogo
{
    Q_OBJECT
  public:
    FormularioMesa(QWidget* padre, Database& db, std::optional<Fila> mesa,
                   std::optional<std::string> usuario);
    void _guardar();
    QSpinBox* campo_cuantas() const { return m_cuantas; }
    QLineEdit* campo_numero() const { return m_numero; }
    QComboBox* campo_zona() const { return m_zona; }
    QComboBox* campo_tipo() const { return m_tipo; }
    QPushButton* boton_guardar() const { return m_guardar; }

  private:
    Database& m_db;
    std::optional<Fila> m_mesa;
    std::optional<std::string> m_usuario;
    Filas m_tipos;
    QSpinBox* m_cuantas = nullptr;
    QLineEdit* m_numero = nullptr;
    QComboBox* m_zona = nullptr;
    QComboBox* m_tipo = nullptr;
    QPushButton* m_guardar = nullptr;
};

// Which table to join to this one.
class DialogoElegirMesa : public Dialogo
{
    Q_OBJECT
  public:
    DialogoElegirMesa(QWidget* padre, const QString& numero_origen, const Filas& candidatas);
    std::optional<std::int64_t> resultado() const { return m_resultado; }
    QComboBox* lista() const { return m_lista; }
    QPushButton* boton_juntar() const { return m_juntar; }

  private:
    std::optional<std::int64_t> m_resultado;
    QComboBox* m_lista = nullptr;
    QPushButton* m_juntar = nullptr;
};

// The catalogue of table types.
class DialogoTiposMesa : public DialogoQueCabe
{
    Q_OBJECT
  public:
    DialogoTiposMesa(QWidget* padre, Database& db, std::optional<std::string> usuario,
                     std::function<void()> on_cambio = {});
    void cargar();
    void _nuevo();
    void _editar();
    void _dar_de_baja();
    ModeloTabla* modelo() const { return m_modelo; }
    TablaProporcional* tabla() const { return m_tabla; }

  private:
    std::optional<Fila> elegido() const;

    Database& m_db;
    std::optional<std::string> m_usuario;
    std::function<void()> m_on_cambio;
    ModeloTabla* m_modelo = nullptr;
    TablaProporcional* m_tabla = nullptr;
    OrdenNatural* m_proxy = nullptr;
};

// A new table type, or an existing one.
class FormularioTipoMesa : public Dialogo
{
    Q_OBJECT
  public:
    FormularioTipoMesa(QWidget* padre, Database& db, std::optional<Fila> tipo, std::int64_t usan,
                       std::optional<std::string> usuario);
    void _guardar();
    QLineEdit* campo_nombre() const { return m_nombre; }
    QSpinBox* campo_personas() const { return m_personas; }
    QComboBox* campo_forma() const { return m_forma; }
    QPushButton* boton_guardar() const { return m_guardar; }

  private:
    Database& m_db;
    std::optional<Fila> m_tipo;
    std::optional<std::string> m_usuario;
    QLineEdit* m_nombre = nullptr;
    QSpinBox* m_personas = nullptr;
    QComboBox* m_forma = nullptr;
    QPushButton* m_guardar = nullptr;
};

} // namespace velmora
