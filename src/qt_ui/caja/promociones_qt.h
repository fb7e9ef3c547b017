/*
 * Declares the widgets and entry points of two interface pieces that share no state: a modal price
 * dialog and a promotions tab. The dialog leaves its outcome in a public optional, to be read
 * after it closes. The tab keeps raw pointers to its controls and exposes them through read-only
 * accessors, so other code can drive the screen without reaching into its layout. A constructor
 * flag gives or withholds the right to manage promotions, and a callback lets the owner hear about
 * changes.
 */
#pragma once
// The promotions screen: creates promotions for one product, one category or the whole
// business, lists those in force and removes them; and the price-change dialog. What a
// promotion does to a price is the store's business when a sale is priced.
// Interface thread only.
#include "datos/catalogo.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <array>
#include <functional>
#include <optional>

// Forward declarations are enough because only pointers to these classes appear here; code that
// calls methods through the accessors must include the matching Qt headers itself.
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

inline constexpr char SIN_VENCIMIENTO[] = "Sin vencimiento";

// All three pointers refer to string literals, so an entry can be copied freely and nothing has to
// be released.
struct AlcancePromocion
{
    const char* etiqueta;
    const char* codigo;
    const char* ayuda;
};
// The array size is fixed at three: a fourth entry will not compile until the size grows, while a
// missing one would leave null pointers in its place.
inline constexpr std::array<AlcancePromocion, 3> ALCANCES{{
    {"Un producto", "PRODUCTO",
     "Aplica a todas sus presentaciones: un 2x1 en las alitas vale para las de 8 y para las de 16 piezas."},
    {"Una categoría", "CATEGORIA",
     "Sobre todo lo de esa categoría, incluso lo que se dé de alta después. El 2x1 empareja piezas del MISMO "
     "renglón: dos cervezas iguales pagan una."},
    {"Todo el negocio", "TODOS",
     "Un porcentaje sobre el catálogo entero. Conviene ponerle vencimiento: si no, sigue corriendo hasta que "
     "alguien lo quite."},
}};

class DialogoCambioDePrecio : public Dialogo
{
    Q_OBJECT
  public:
    // An absent cost is different from a cost of 0.0, so test the optional before using its
    // number.
    DialogoCambioDePrecio(QWidget* padre, const QString& nombre, double precio_actual,
                          std::optional<double> costo = std::nullopt);

    // The new price once accepted; nothing when cancelled.
    std::optional<double> resultado;

    QDoubleSpinBox* campo_precio() const { return m_precio; }
    QLabel* aviso() const { return m_aviso; }
    QPushButton* boton_usar() const { return m_usar; }

  private:
    void _recalcular();
    void _usar();

    // Has no default value, unlike the pointers below, so the constructor must set it.
    double m_actual;
    std::optional<double> m_costo;
    QDoubleSpinBox* m_precio = nullptr;
    QLabel* m_aviso = nullptr;
    QPushButton* m_usar = nullptr;
};

class TabPromociones : public Pantalla
{
    Q_OBJECT
  public:
    // Leaving out puede_gestionar gives the restricted screen, in which caja_nueva() is null. An
    // empty on_cambio is allowed; calling an empty std::function throws, so it has to be tested
    // first.
    TabPromociones(Database& db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                   bool puede_gestionar = false, std::function<void()> on_cambio = {},
                   QWidget* padre = nullptr);

    void refrescar() override;
    // Returned by value and possibly empty, so check it before reading a field.
    std::optional<FilaPromocion> promo_elegida() const;

    // Null without the right to manage promotions.
    QGroupBox* caja_nueva() const { return m_caja; }
    QComboBox* eleccion_alcance() const { return m_alcance; }
    QLineEdit* campo_busqueda() const { return m_busqueda; }
    QComboBox* eleccion_producto() const { return m_producto; }
    QComboBox* eleccion_categoria() const { return m_categoria; }
    QComboBox* eleccion_tipo() const { return m_tipo; }
    QComboBox* eleccion_porcentaje() const { return m_porcentaje; }
    QComboBox* eleccion_duracion() const { return m_duracion; }
    QLabel* ayuda_alcance() const { return m_ayuda; }
    // Refers to the member array itself, so the reference must not outlive the screen.
    const std::array<QCheckBox*, 7>& casillas_dias() const { return m_dias; }
    QPushButton* boton_crear() const { return m_crear; }
    QPushButton* boton_quitar() const { return m_quitar; }
    TablaProporcional* tabla() const { return m_tabla; }
    OrdenNatural* proxy() const { return m_proxy; }
    ModeloTabla* modelo() const { return m_modelo; }
    QLabel* pie() const { return m_pie; }

  private:
    void _armar_caja(QVBoxLayout* capa);
    void _mostrar_lo_que_pide();
    void _buscar_producto(const QString& texto);
    void _cargar_categorias();
    void _crear();
    void _quitar();
    void _avisar_cambio();
    QString _alcance() const;

    bool m_puede_gestionar;
    std::function<void()> m_on_cambio;
    QGroupBox* m_caja = nullptr;
    QComboBox* m_alcance = nullptr;
    QLabel* m_ayuda = nullptr;
    QLineEdit* m_busqueda = nullptr;
    QComboBox* m_producto = nullptr;
    QComboBox* m_categoria = nullptr;
    QComboBox* m_tipo = nullptr;
    QComboBox* m_porcentaje = nullptr;
    QComboBox* m_duracion = nullptr;
    // The braces start all seven entries as null.
    std::array<QCheckBox*, 7> m_dias{};
    QPushButton* m_crear = nullptr;
    QPushButton* m_quitar = nullptr;
    ModeloTabla* m_modelo = nullptr;
    TablaProporcional* m_tabla = nullptr;
    OrdenNatural* m_proxy = nullptr;
    QLabel* m_pie = nullptr;
    bool m_creando = false;
};

} // namespace velmora
