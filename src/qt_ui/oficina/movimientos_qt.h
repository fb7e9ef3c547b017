#pragma once
// The cash and stock movements page: what entered and left the drawer and the inventory
// outside sales, side by side, and the recording of a new movement of either kind. A
// movement is never edited here; a wrong one is offset by another. Interface thread only.
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class QBoxLayout;
class QComboBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QResizeEvent;
class QSpinBox;

namespace velmora {

inline constexpr const char* COLOR_ENTRADA = estilos_qt::EXITO;
inline constexpr const char* COLOR_SALIDA = estilos_qt::PELIGRO;

class TabMovimientos : public Pantalla
{
    Q_OBJECT
  public:
    TabMovimientos(Database& db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                   std::function<void()> on_cambio_inventario = {}, QWidget* padre = nullptr);

    void refrescar() override;

    QComboBox* tipo_caja() const { return m_tipo_caja; }
    QDoubleSpinBox* campo_monto() const { return m_monto; }
    QLineEdit* campo_concepto() const { return m_concepto; }
    QPushButton* registrar_caja() const { return m_registrar_caja; }
    QLabel* saldo() const { return m_saldo; }
    ModeloTabla* modelo_caja() const { return m_modelo_caja; }

    QComboBox* tipo_inventario() const { return m_tipo_inv; }
    QComboBox* eleccion_producto() const { return m_producto; }
    QSpinBox* campo_cantidad() const { return m_cantidad; }
    QLineEdit* campo_motivo() const { return m_motivo; }
    QPushButton* registrar_inventario() const { return m_registrar_inv; }
    ModeloTabla* modelo_inventario() const { return m_modelo_inv; }

    // The chosen presentation: only when the chooser shows exactly its entry's text.
    std::optional<std::int64_t> variante_elegida() const;

  protected:
    // Side by side only while both entry rows show every field's hint whole; else one above the other.
    void resizeEvent(QResizeEvent* evento) override;

  private:
    void _registrar_caja();
    void _registrar_inventario();
    void _recargar_productos();

    std::function<void()> m_on_cambio_inventario;
    QBoxLayout* m_lados = nullptr;
    QHBoxLayout* m_fila_caja = nullptr;
    QHBoxLayout* m_fila_inv = nullptr;
    QComboBox* m_tipo_caja = nullptr;
    QDoubleSpinBox* m_monto = nullptr;
    QLineEdit* m_concepto = nullptr;
    QPushButton* m_registrar_caja = nullptr;
    QLabel* m_saldo = nullptr;
    ModeloTabla* m_modelo_caja = nullptr;
    QComboBox* m_tipo_inv = nullptr;
    QComboBox* m_producto = nullptr;
    QSpinBox* m_cantidad = nullptr;
    QLineEdit* m_motivo = nullptr;
    QPushButton* m_registrar_inv = nullptr;
    ModeloTabla* m_modelo_inv = nullptr;
    // Beside the chooser, by entry position: its presentation.
    std::vector<std::int64_t> m_variantes;
    // Presentation -> whether its product counts stock.
    std::unordered_map<std::int64_t, bool> m_controla_stock;
    bool m_registrando = false;
};

} // namespace velmora
