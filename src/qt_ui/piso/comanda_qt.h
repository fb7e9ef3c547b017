#pragma once
// The order window of one order (a table's or a take-away one): the menu on the left, the
// account person by person on the right, what is owed with the suggested tips below. Dishes
// are stored at once as "Sin confirmar"; confirming sends them to the stations and prints
// exactly those papers without waiting for a printer; charging is handed to the register.
// Beside it: the category buttons of the menu and the chooser of whose account to charge or
// print. No timer: the window reads the store again only after its own actions.
// Interface thread only, on that thread's connection.
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace velmora {

class Database;

// Text of the rows of a charged line, and of every note row.
inline constexpr const char* GRIS_COBRADO = estilos_qt::GRIS_COBRADO.claro;
inline constexpr const char* CAFE_NOTA = estilos_qt::CAFE.claro;

// Hands an account to the register: the order and a person, or nothing for the whole order.
// True when the register took it.
using OnCobrar = std::function<bool(std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num)>;

// The menu's categories as push buttons wrapped into rows of as many 110 px buttons as fit.
class BotonesDeCategoria : public QWidget
{
    Q_OBJECT
  public:
    static constexpr int ANCHO_POR_BOTON = 110;
    static constexpr int ANCHO_SIN_MEDIDA = 520;

    using AlElegir = std::function<void(const QString& categoria)>;
    // The colour as stored, or empty when it was removed.
    using AlCambiarColor = std::function<void(const QString& categoria, const QString& color)>;

    // The first category is chosen at start ("Todas" when the list is empty).
    BotonesDeCategoria(QStringList categorias, AlElegir al_elegir, std::map<QString, QString> colores = {},
                       AlCambiarColor al_cambiar_color = {}, QWidget* padre = nullptr);

    // The right-click menu of a category, built and not shown; the caller owns it.
    QMenu* menu_de_color(const QString& categoria);
    // Sets the lightened colour (empty removes it), repaints and reports it.
    void poner_color(const QString& categoria, const QString& color);
    void elegir(const QString& categoria);

    const QString& elegida() const { return m_elegida; }
    const std::map<QString, QString>& colores() const { return m_colores; }
    int por_fila() const { return m_por_fila; }
    QPushButton* boton(const QString& categoria) const;
    const QStringList& categorias() const { return m_categorias; }

  protected:
    void resizeEvent(QResizeEvent* evento) override;

  private:
    void acomodar(int ancho);
    void pintar();

    QStringList m_categorias;
    AlElegir m_al_elegir;
    std::map<QString, QString> m_colores;
    AlCambiarColor m_al_cambiar_color;
    QString m_elegida;
    std::vector<QPushButton*> m_botones;
    QVBoxLayout* m_filas = nullptr;
    int m_por_fila = 0;
};

// One of the four answers of DialogoElegirCuenta; a cancelled chooser is never the whole order.
struct EleccionDeCuenta
{
    enum Tipo {
        Cancelada,
        Toda,     // the whole order
        Separada, // one paper per person (printing only)
        Persona,
    };
    Tipo tipo = Cancelada;
    std::int64_t persona = 0; // with Persona
    bool operator==(const EleccionDeCuenta&) const = default;
};

// Asks whose account to charge ("cobrar") or how to print the bill ("imprimir").
class DialogoElegirCuenta : public Dialogo
{
    Q_OBJECT
  public:
    // `cuentas`: the persons that still owe something, ascending.
    DialogoElegirCuenta(QWidget* padre, Database& db, std::int64_t comanda_id,
                        std::vector<std::int64_t> cuentas, const QString& modo = QStringLiteral("cobrar"));

    // Cancelada until a button answers; closing by the frame or Escape leaves it so.
    const EleccionDeCuenta& resultado() const { return m_resultado; }
    // The answer buttons top to bottom, "Cancelar" last.
    const std::vector<QPushButton*>& botones() const { return m_botones; }

  private:
    EleccionDeCuenta m_resultado;
    std::vector<QPushButton*> m_botones;
};

class ModeloTabla;
class TablaProporcional;
class OrdenNatural;

class DialogoComanda : public Dialogo
{
    Q_OBJECT
  public:
    // The window of one order, built and read at once; run it with exec() and repaint your own
    // view when it returns, however it closed. `on_cambio` runs after every repaint of the
    // account, after confirming and after cancelling; `empleado_getter` gives the signed-in
    // login; without `on_cobrar` the window cannot charge. When the order no longer reads,
    // exec() says "Esa comanda no existe." and returns Rejected without showing the window.
    DialogoComanda(QWidget* padre, Database& db, std::int64_t comanda_id,
                   std::function<void()> on_cambio = {}, Pantalla::EmpleadoGetter empleado_getter = {},
                   OnCobrar on_cobrar = {});

    int exec() override;
    bool existe() const { return m_existe; }
    bool para_llevar() const { return m_para_llevar; }
    std::int64_t comanda_id() const { return m_comanda_id; }

    // The widgets a person works with (for tests and the callers' captures).
    QLineEdit* campo_busqueda() const { return m_busqueda; }
    QSpinBox* campo_cantidad() const { return m_cantidad; }
    QLineEdit* campo_nota() const { return m_nota; }
    BotonesDeCategoria* categorias() const { return m_categorias; }
    TablaProporcional* tabla_menu() const { return m_tabla_menu; }
    ModeloTabla* modelo_menu() const { return m_modelo_menu; }
    TablaProporcional* tabla_cuenta() const { return m_tabla_cuenta; }
    ModeloTabla* modelo_cuenta() const { return m_modelo_cuenta; }
    QWidget* barra_personas() const { return m_barra_personas; }
    // "TOTAL", "P1" … "Pn", "＋".
    const std::vector<QPushButton*>& celdas_personas() const { return m_celdas; }
    QPushButton* boton_agregar() const { return m_agregar; }
    QPushButton* boton_quitar() const { return m_quitar; }
    QPushButton* boton_confirmar() const { return m_confirmar; }
    QPushButton* boton_imprimir() const { return m_imprimir; }
    QPushButton* boton_cobrar() const { return m_cobrar; }
    QPushButton* boton_cancelar() const { return m_cancelar; }
    QPushButton* boton_cerrar() const { return m_cerrar; }
    QLabel* etiqueta_total() const { return m_total; }
    QLabel* etiqueta_propinas() const { return m_propinas; }
    QLabel* encabezado() const { return m_encabezado; }
    std::optional<std::int64_t> cuenta_activa() const { return m_cuenta_activa; }

  private:
    void _armar_menu_y_cuenta(QVBoxLayout* menu, QVBoxLayout* cuenta);
    void _cargar_menu();
    void _armar_personas();
    void _pintar();
    std::int64_t _cuenta_activa() const { return m_cuenta_activa.value_or(1); }
    std::int64_t _cupo();
    bool _cobra_al_confirmar() const { return m_para_llevar && static_cast<bool>(m_on_cobrar); }
    std::optional<std::string> _empleado() const;
    // Runs one user action: a second activation while it runs is ignored, a refused rule is
    // the action's own business, anything else reaches the error hook.
    void _accion(const std::function<void()>& accion, const char* donde);

    void _agregar();
    void _agregar_persona();
    void _elegir_persona(std::optional<std::int64_t> persona);
    void _confirmar_orden();
    void _imprimir_cuenta();
    void _quitar_linea();
    void _cobrar();
    void _cancelar_orden();

    Database& m_db;
    std::int64_t m_comanda_id;
    std::function<void()> m_on_cambio;
    Pantalla::EmpleadoGetter m_empleado_getter;
    OnCobrar m_on_cobrar;
    bool m_existe = false;
    bool m_para_llevar = false;
    bool m_usa_presentaciones = false;
    bool m_en_curso = false;
    std::optional<std::int64_t> m_cuenta_activa;
    std::int64_t m_personas = 1;

    QLabel* m_encabezado = nullptr;
    QLineEdit* m_busqueda = nullptr;
    BotonesDeCategoria* m_categorias = nullptr;
    ModeloTabla* m_modelo_menu = nullptr;
    TablaProporcional* m_tabla_menu = nullptr;
    OrdenNatural* m_proxy_menu = nullptr;
    QSpinBox* m_cantidad = nullptr;
    QLineEdit* m_nota = nullptr;
    QPushButton* m_agregar = nullptr;
    QWidget* m_barra_personas = nullptr;
    std::vector<QPushButton*> m_celdas;
    ModeloTabla* m_modelo_cuenta = nullptr;
    TablaProporcional* m_tabla_cuenta = nullptr;
    OrdenNatural* m_proxy_cuenta = nullptr;
    QPushButton* m_quitar = nullptr;
    QPushButton* m_confirmar = nullptr;
    QPushButton* m_imprimir = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_propinas = nullptr;
    QPushButton* m_cobrar = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_cerrar = nullptr;
};

} // namespace velmora
