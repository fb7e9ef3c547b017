#pragma once
// The purchases screen: a cart of goods that arrived from a supplier, registered in one step
// (stock up, one stock entry per line, the product's cost price set), the purchase history with
// its report, and the quantity-and-cost dialog the shopping-list editor shares. Interface thread
// only.
#include "datos/compras.h"
#include "datos/fila.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace velmora {

class ModeloTabla;
class OrdenNatural;
class TablaProporcional;

inline constexpr int RESULTADOS_DE_COMPRA = 30;

// "$1,200.00": thousands separated, two decimals; nothing counts as 0.
QString _pesos(std::optional<double> valor);
// "Cerveza (Clara)", or the product name alone without a presentation.
QString nombre_de_variante(const Fila& variante);
QString nombre_con_variante(const ArticuloCompra& linea);
// The cost to pre-fill: the effective cost, else the row's own, else 0.
double _costo_efectivo(const Fila& variante);

class DialogoCantidadCosto : public Dialogo
{
    Q_OBJECT
  public:
    DialogoCantidadCosto(QWidget* padre, const Fila& variante);

    QSpinBox* cantidad = nullptr;
    QDoubleSpinBox* costo = nullptr;
};

class TabCompras : public Pantalla
{
    Q_OBJECT
  public:
    TabCompras(Database& db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
               std::function<void()> on_cambio = {}, QWidget* padre = nullptr);

    void refrescar() override;
    // Replaces the cart with a saved shopping list; registers nothing.
    void cargar_lista(const Fila& lista, const Filas& detalle);

    const std::vector<ArticuloCompra>& carrito() const { return m_carrito; }
    QComboBox* proveedor() const { return m_proveedor; }
    QLineEdit* buscar() const { return m_buscar; }
    ModeloTabla* resultados() const { return m_resultados; }
    TablaProporcional* tabla_resultados() const { return m_tabla_resultados; }
    QSpinBox* cantidad() const { return m_cantidad; }
    QDoubleSpinBox* costo() const { return m_costo; }
    QPushButton* boton_agregar() const { return m_agregar; }
    ModeloTabla* modelo_carrito() const { return m_modelo_carrito; }
    TablaProporcional* tabla_carrito() const { return m_tabla_carrito; }
    QLabel* total() const { return m_total; }
    QLineEdit* notas() const { return m_notas; }
    QPushButton* boton_quitar() const { return m_quitar; }
    QPushButton* boton_vaciar() const { return m_vaciar; }
    QPushButton* boton_registrar() const { return m_registrar; }
    QComboBox* filtro() const { return m_filtro; }
    ModeloTabla* historial() const { return m_historial; }
    QPushButton* boton_exportar() const { return m_exportar; }
    QPushButton* boton_listas() const { return m_listas; }

  private:
    std::optional<std::int64_t> proveedor_elegido() const;
    std::optional<std::int64_t> proveedor_del_filtro() const;
    void _buscar();
    void _agregar();
    void _quitar();
    void _vaciar();
    void _registrar();
    void _pintar_carrito();
    void _cargar_historial();
    void _exportar();

    std::function<void()> m_on_cambio;
    std::vector<ArticuloCompra> m_carrito;
    bool m_registrando = false;

    QComboBox* m_proveedor = nullptr;
    QLineEdit* m_buscar = nullptr;
    ModeloTabla* m_resultados = nullptr;
    TablaProporcional* m_tabla_resultados = nullptr;
    OrdenNatural* m_orden_resultados = nullptr;
    QSpinBox* m_cantidad = nullptr;
    QDoubleSpinBox* m_costo = nullptr;
    QPushButton* m_agregar = nullptr;
    ModeloTabla* m_modelo_carrito = nullptr;
    TablaProporcional* m_tabla_carrito = nullptr;
    OrdenNatural* m_orden_carrito = nullptr;
    QLabel* m_total = nullptr;
    QLineEdit* m_notas = nullptr;
    QPushButton* m_quitar = nullptr;
    QPushButton* m_vaciar = nullptr;
    QPushButton* m_registrar = nullptr;
    QComboBox* m_filtro = nullptr;
    ModeloTabla* m_historial = nullptr;
    QPushButton* m_exportar = nullptr;
    QPushButton* m_listas = nullptr;
};

} // namespace velmora
