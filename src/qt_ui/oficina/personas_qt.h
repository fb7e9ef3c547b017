/*
 * Declares three list screens built on PantallaDeFichas and the dialogs that go with them. Each
 * screen overrides the base's hooks for columns, search, buttons and footer, and sends the base's
 * editar() to a private form opener that takes an optional row, so a form can start with or
 * without one. The forms hold the database by reference and their row by value, and guardado()
 * tells the opener how they ended. The getters hand out inner widgets as raw pointers, which start
 * null.
 */
#pragma once
// The people of the back office: clients (with their tax data, discount, card and credit
// limit), suppliers and employees, each a list screen with its form and history dialogs.
// Interface thread only.
#include "datos/personas.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/formularios_qt.h"

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

// The employees list's background behind switched-off employees.
inline constexpr const char* FONDO_INACTIVO = estilos_qt::FONDO_ALT;
inline constexpr const char* FONDO_INACTIVO_OSCURO = estilos_qt::FONDO_INACTIVO_OSCURO;

// ---- clients ----

class FormularioCliente : public Dialogo
{
    Q_OBJECT
  public:
    // Without a row the optional stays empty. A row is taken by value, so the form doesn't depend
    // on the caller's copy; the database is kept by reference and must outlive the form.
    FormularioCliente(QWidget* padre, Database& db, std::optional<FilaCliente> cliente = std::nullopt);

    bool guardado() const { return m_guardado; }

    QLineEdit* campo_nombre() const { return m_nombre; }
    QLineEdit* campo_telefono() const { return m_telefono; }
    QLineEdit* campo_correo() const { return m_correo; }
    QLineEdit* campo_direccion() const { return m_direccion; }
    QLineEdit* campo_rfc() const { return m_rfc; }
    QLineEdit* campo_codigo_postal() const { return m_cp; }
    QComboBox* eleccion_regimen() const { return m_regimen; }
    QComboBox* eleccion_uso() const { return m_uso; }
    QDoubleSpinBox* campo_descuento() const { return m_descuento; }
    QCheckBox* casilla_tarjeta() const { return m_con_tarjeta; }
    QLineEdit* campo_tarjeta() const { return m_tarjeta; }
    QCheckBox* casilla_limite() const { return m_con_limite; }
    QDoubleSpinBox* campo_limite() const { return m_limite; }
    QPushButton* boton_guardar() const { return m_guardar; }

  private:
    void _guardar();

    Database& m_db;
    std::optional<FilaCliente> m_cliente;
    // These pointers own nothing: the class declares no destructor, so a widget created for them
    // needs a Qt parent to be freed.
    QLineEdit* m_nombre = nullptr;
    QLineEdit* m_telefono = nullptr;
    QLineEdit* m_correo = nullptr;
    QLineEdit* m_direccion = nullptr;
    QLineEdit* m_rfc = nullptr;
    QLineEdit* m_cp = nullptr;
    QComboBox* m_regimen = nullptr;
    QComboBox* m_uso = nullptr;
    QDoubleSpinBox* m_descuento = nullptr;
    QCheckBox* m_con_tarjeta = nullptr;
    QLineEdit* m_tarjeta = nullptr;
    QCheckBox* m_con_limite = nullptr;
    QDoubleSpinBox* m_limite = nullptr;
    QPushButton* m_guardar = nullptr;
    // What guardado() answers. It starts false, so a form closed before anything sets it reads as
    // not saved.
    bool m_guardado = false;
    bool m_guardando = false;
};

// The sales linked to one client, newest first; read-only.
class DialogoHistorialCompras : public Dialogo
{
    Q_OBJECT
  public:
    // The class keeps neither the database nor the client and declares no way to reload, so later
    // sales need a new dialog.
    DialogoHistorialCompras(QWidget* padre, Database& db, const FilaCliente& cliente);

    QLabel* resumen() const { return m_resumen; }
    ModeloTabla* modelo() const { return m_modelo; }

  private:
    QLabel* m_resumen = nullptr;
    ModeloTabla* m_modelo = nullptr;
};

// A virtual call made while the base is being constructed doesn't reach these overrides, and the
// button pointers get their null initialisers after the base constructor has run. The base's hooks
// can therefore serve this screen only once its own constructor is running.
class TabClientes : public PantallaDeFichas
{
    Q_OBJECT
  public:
    // Deleting is opt-in: a caller that leaves puede_eliminar out gets a null boton_eliminar(), so
    // that pointer has to be tested before use.
    TabClientes(Database& db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                bool puede_eliminar = false, QWidget* padre = nullptr);

    QPushButton* boton_agregar() const { return m_agregar; }
    QPushButton* boton_editar() const { return m_editar; }
    QPushButton* boton_historial() const { return m_historial; }
    // Null without the right to delete clients.
    QPushButton* boton_eliminar() const { return m_eliminar; }

  protected:
    std::vector<Columna> columnas() override;
    Filas buscar(const std::string& texto) override;
    void poner_botones(QHBoxLayout* barra) override;
    // Turns the base's generic row into a filled optional, which sets this call apart from one
    // with no client. It relies on Fila converting to FilaCliente.
    void editar(const Fila& fila) override { _abrir_formulario(fila); }
    QString texto_pie(const Filas& filas) override;
    QString pie_de(const Fila& fila) override;
    QString titulo() const override { return QStringLiteral("👥  Clientes"); }
    QString ayuda_busqueda() const override { return QStringLiteral("(nombre, teléfono, correo…)"); }

  private:
    void _abrir_formulario(std::optional<FilaCliente> cliente);

    bool m_puede_eliminar;
    QPushButton* m_agregar = nullptr;
    QPushButton* m_editar = nullptr;
    QPushButton* m_historial = nullptr;
    QPushButton* m_eliminar = nullptr;
};

// ---- suppliers ----

class FormularioProveedor : public Dialogo
{
    Q_OBJECT
  public:
    FormularioProveedor(QWidget* padre, Database& db, std::optional<FilaProveedor> proveedor = std::nullopt);

    bool guardado() const { return m_guardado; }
    // "nombre", "contacto", "telefono", "correo", "direccion", "notas", in that order.
    const std::array<QLineEdit*, 6>& campos() const { return m_campos; }
    QPushButton* boton_guardar() const { return m_guardar; }

  private:
    void _guardar();

    Database& m_db;
    std::optional<FilaProveedor> m_proveedor;
    // Value-initialised, so the six entries are null until filled. The index is the contract of
    // campos(): 3 is "correo" and 5 is "notas", and a field inserted in the middle shifts the ones
    // after it.
    std::array<QLineEdit*, 6> m_campos{};
    QPushButton* m_guardar = nullptr;
    bool m_guardado = false;
    bool m_guardando = false;
};

class DialogoHistorialProveedor : public DialogoQueCabe
{
    Q_OBJECT
  public:
    DialogoHistorialProveedor(QWidget* padre, Database& db, const FilaProveedor& proveedor);

    QLabel* resumen() const { return m_resumen; }
    ModeloTabla* modelo() const { return m_modelo; }

  private:
    QLabel* m_resumen = nullptr;
    ModeloTabla* m_modelo = nullptr;
};

class TabProveedores : public PantallaDeFichas
{
    Q_OBJECT
  public:
    // on_cambio is this screen's own addition: neither the clients nor the employees screen takes
    // such a callback. Leaving it out is valid and gives an empty function.
    TabProveedores(Database& db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                   std::function<void()> on_cambio = {}, QWidget* padre = nullptr);

    QPushButton* boton_agregar() const { return m_agregar; }
    QPushButton* boton_editar() const { return m_editar; }
    QPushButton* boton_historial() const { return m_historial; }
    QPushButton* boton_eliminar() const { return m_eliminar; }

  protected:
    std::vector<Columna> columnas() override;
    Filas buscar(const std::string& texto) override;
    void poner_botones(QHBoxLayout* barra) override;
    void editar(const Fila& fila) override { _abrir_formulario(fila); }
    QString texto_pie(const Filas& filas) override;
    QString pie_de(const Fila& fila) override;
    QString titulo() const override { return QStringLiteral("🚚  Proveedores"); }
    QString ayuda_busqueda() const override { return QStringLiteral("(nombre, contacto, teléfono…)"); }

  private:
    void _abrir_formulario(std::optional<FilaProveedor> proveedor);
    void _avisar_cambio();

    // Empty when the constructor got no callback. Calling an empty std::function throws
    // std::bad_function_call, so a test has to come before the call.
    std::function<void()> m_on_cambio;
    QPushButton* m_agregar = nullptr;
    QPushButton* m_editar = nullptr;
    QPushButton* m_historial = nullptr;
    QPushButton* m_eliminar = nullptr;
};

// ---- employees ----

// Every employee row without its password hash: nothing after the store ever holds one.
Filas empleados_sin_credenciales(Database& db);

class FormularioEmpleado : public Dialogo
{
    Q_OBJECT
  public:
    // The getter follows the row in the arguments, so a caller adding an employee passes
    // std::nullopt for the row in order to supply it. Being a function, it can be asked at the
    // moment of use instead of being fixed on opening.
    FormularioEmpleado(QWidget* padre, Database& db, std::optional<FilaEmpleado> empleado = std::nullopt,
                       Pantalla::EmpleadoGetter empleado_getter = {});

    bool guardado() const { return m_guardado; }
    QLineEdit* campo_nombre() const { return m_nombre; }
    QLineEdit* campo_usuario() const { return m_usuario; }
    QLineEdit* campo_password() const { return m_password; }
    QLineEdit* campo_repetida() const { return m_repetida; }
    QCheckBox* casilla_admin() const { return m_admin; }
    QCheckBox* casilla_acceso() const { return m_acceso; }
    QPushButton* boton_guardar() const { return m_guardar; }

  private:
    void _al_marcar_admin(bool marcado);
    void _guardar();

    Database& m_db;
    std::optional<FilaEmpleado> m_empleado;
    Pantalla::EmpleadoGetter m_empleado_getter;
    QLineEdit* m_nombre = nullptr;
    QLineEdit* m_usuario = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_repetida = nullptr;
    QCheckBox* m_admin = nullptr;
    QCheckBox* m_acceso = nullptr;
    QPushButton* m_guardar = nullptr;
    bool m_guardado = false;
    bool m_guardando = false;
};

// Unlike the history dialogs it keeps the database and has recargar(), because it can delete rows
// while open and its list must then be read again.
class DialogoEmpleadosInactivos : public Dialogo
{
    Q_OBJECT
  public:
    DialogoEmpleadosInactivos(QWidget* padre, Database& db, Pantalla::EmpleadoGetter empleado_getter = {});

    void recargar();
    TablaProporcional* tabla() const { return m_tabla; }
    OrdenNatural* proxy() const { return m_proxy; }
    ModeloTabla* modelo() const { return m_modelo; }
    QPushButton* boton_eliminar() const { return m_eliminar; }

  private:
    void _eliminar_para_siempre();

    Database& m_db;
    Pantalla::EmpleadoGetter m_empleado_getter;
    ModeloTabla* m_modelo = nullptr;
    TablaProporcional* m_tabla = nullptr;
    // An index taken from a Qt view over a proxy belongs to the proxy, so it has to go through
    // mapToSource() before its row number can pick a row of m_modelo. Once sorted, the first line
    // on screen may be row 7 of the model.
    OrdenNatural* m_proxy = nullptr;
    QPushButton* m_eliminar = nullptr;
};

class TabEmpleados : public PantallaDeFichas
{
    Q_OBJECT
  public:
    TabEmpleados(Database& db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                 QWidget* padre = nullptr);

    QPushButton* boton_agregar() const { return m_agregar; }
    QPushButton* boton_editar() const { return m_editar; }
    QPushButton* boton_eliminar() const { return m_eliminar; }
    QPushButton* boton_inactivos() const { return m_inactivos; }

  protected:
    std::vector<Columna> columnas() override;
    Filas buscar(const std::string& texto) override;
    void poner_botones(QHBoxLayout* barra) override;
    void editar(const Fila& fila) override { _abrir_formulario(fila); }
    QString texto_pie(const Filas& filas) override;
    QString titulo() const override { return QStringLiteral("👤  Empleados"); }
    QString ayuda_busqueda() const override { return QStringLiteral("(usuario o nombre)"); }
    // Returns a function and not a colour, so the background can differ from row to row. Of the
    // three screens, this is the one that overrides it.
    FuncionColor fondo_fila() override;

  private:
    void _abrir_formulario(std::optional<FilaEmpleado> empleado);
    void _eliminar(const Fila& fila);
    void _inactivos();

    QPushButton* m_agregar = nullptr;
    QPushButton* m_editar = nullptr;
    QPushButton* m_eliminar = nullptr;
    QPushButton* m_inactivos = nullptr;
};

} // namespace velmora
