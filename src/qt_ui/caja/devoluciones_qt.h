#pragma once
// Taking goods back from a sale already charged: find the ticket, build the return within
// what may still be returned, give a reason and register it (refund as a cash exit, stock
// back). Interface thread only.
#include "datos/database.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace velmora {

class DialogoDevolucion : public DialogoQueCabe
{
    Q_OBJECT
  public:
    DialogoDevolucion(QWidget* padre, Database& db, Pantalla::EmpleadoGetter empleado_getter = {});

    bool registrada() const { return m_registrada; }
    void _buscar();
    void _agregar();
    void _quitar();
    void _registrar();
    // The refund of the return being built, as recorded.
    double reembolso() const;

    QLineEdit* campo_ticket() const { return m_ticket; }
    QLabel* linea_venta() const { return m_linea_venta; }
    ModeloTabla* modelo_venta() const { return m_modelo_venta; }
    TablaProporcional* tabla_venta() const { return m_tabla_venta; }
    QSpinBox* campo_cantidad() const { return m_cantidad; }
    ModeloTabla* modelo_devolucion() const { return m_modelo_devolucion; }
    TablaProporcional* tabla_devolucion() const { return m_tabla_devolucion; }
    QLabel* total() const { return m_total; }
    QLineEdit* campo_motivo() const { return m_motivo; }
    QPushButton* boton_buscar() const { return m_boton_buscar; }
    QPushButton* boton_agregar() const { return m_boton_agregar; }
    QPushButton* boton_quitar() const { return m_boton_quitar; }
    QPushButton* boton_registrar() const { return m_boton_registrar; }

  private:
    using Renglon = ArticuloDevolucion;
    // Units of this key in the return being built (lines without presentation pool together).
    std::int64_t en_devolucion(const std::optional<std::int64_t>& variante_id) const;
    // What a sale line may still take: its quantity, within the presentation's remainder
    // (sold over its lines, less earlier returns, less `menos`).
    std::int64_t disponible(const Fila& linea, std::int64_t menos) const;
    double reembolso_de(const Renglon& r) const;
    void pintar();

    Database& m_db;
    Pantalla::EmpleadoGetter m_empleado_getter;
    bool m_registrada = false;
    bool m_registrando = false;
    std::optional<Fila> m_venta;
    Filas m_lineas;
    Database::VendidoPorVariante m_vendido;
    std::map<std::optional<std::int64_t>, std::int64_t> m_devueltas;
    std::vector<Renglon> m_devolucion;

    QLineEdit* m_ticket = nullptr;
    QLabel* m_linea_venta = nullptr;
    ModeloTabla* m_modelo_venta = nullptr;
    TablaProporcional* m_tabla_venta = nullptr;
    OrdenNatural* m_orden_venta = nullptr;
    QSpinBox* m_cantidad = nullptr;
    ModeloTabla* m_modelo_devolucion = nullptr;
    TablaProporcional* m_tabla_devolucion = nullptr;
    OrdenNatural* m_orden_devolucion = nullptr;
    QLabel* m_total = nullptr;
    QLineEdit* m_motivo = nullptr;
    QPushButton* m_boton_buscar = nullptr;
    QPushButton* m_boton_agregar = nullptr;
    QPushButton* m_boton_quitar = nullptr;
    QPushButton* m_boton_registrar = nullptr;
};

} // namespace velmora
