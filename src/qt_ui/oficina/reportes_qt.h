#pragma once
// The "Reportes / Balance" page: the balance and the tips of a period, the best and worst
// sellers, the low stock, every sale of the period and the last 20 cash shifts, and the PDF
// exports of the balance and of the sales. The store computes every figure; the page arranges
// them and caches nothing between refreshes.
//
// Interface thread only.
#include "datos/dinero.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>

class QCheckBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QPushButton;

namespace velmora {

class ModeloTabla;
class TablaProporcional;

namespace reportes_qt {
inline constexpr const char* FONDO_DESCUADRE = estilos_qt::FONDO_FALTA;
inline constexpr const char* FONDO_DESCUADRE_OSCURO = estilos_qt::FONDO_FALTA_OSCURO;
// A shift balanced: the cash count's own tolerance.
inline constexpr double TOLERANCIA = TOLERANCIA_DESCUADRE_CAJA;

// "$1,234.50"; a negative amount "$-1,234.50".
QString _pesos(double monto);
// The difference the cut stored (counted less expected) for a counted shift, else 0.
double diferencia_de_turno(const Fila& turno);
// "—", "cuadró", "faltaron $20.00" or "sobraron $5.00".
QString texto_diferencia(const Fila& turno);
// The row's background: none when not counted or balanced.
QString fondo_de_turno(const Fila& turno, bool oscuro);
} // namespace reportes_qt

class TabReportes : public Pantalla
{
    Q_OBJECT
  public:
    // The balance labels, in grid order, and the tips labels.
    static constexpr std::array<const char*, 9> ETIQUETAS_BALANCE{
        "Ingresos",          "Costos",         "Ganancia operativa",       "No. de ventas",  "Devoluciones",
        "Faltantes de caja", "Ganancia final", "Valor inventario (costo)", "Turnos abiertos"};
    static constexpr std::array<const char*, 4> ETIQUETAS_PROPINAS{
        "Cuentas con propina", "Meseros que recibieron", "Vendido en esas cuentas", "Propinas del periodo"};

    explicit TabReportes(Database& db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                         QWidget* padre = nullptr);

    // Reads everything again for the current period; a failed read keeps the page as it was.
    void refrescar() override;
    // The period as two "yyyy-MM-dd" texts, or two empty texts with the filter off.
    std::pair<std::string, std::string> rango() const;
    QString periodo_texto() const;
    // The figures of the balance export for the period (nothing: the whole history).
    Fila datos_del_balance(const std::optional<std::string>& desde, const std::optional<std::string>& hasta);

    void _exportar_balance();
    void _exportar_ventas();

    // How many refreshes ran (each user action makes exactly one).
    int refrescos() const { return m_refrescos; }
    QCheckBox* casilla_filtro() const { return m_filtro; }
    QDateEdit* campo_desde() const { return m_desde; }
    QDateEdit* campo_hasta() const { return m_hasta; }
    QPushButton* boton_ver_todo() const { return m_ver_todo; }
    QPushButton* boton_exportar_balance() const { return m_exportar_balance; }
    QPushButton* boton_exportar_ventas() const { return m_exportar_ventas; }
    // The label of a balance or tips figure, by its name.
    QLabel* etiqueta(const std::string& nombre) const { return m_etiquetas.at(nombre); }
    ModeloTabla* modelo_mas() const { return m_mas; }
    ModeloTabla* modelo_menos() const { return m_menos; }
    ModeloTabla* modelo_bajo() const { return m_bajo; }
    ModeloTabla* modelo_ventas() const { return m_ventas; }
    ModeloTabla* modelo_turnos() const { return m_turnos; }
    TablaProporcional* tabla_ventas() const { return m_tabla_ventas; }

  private:
    std::optional<std::string> desde() const;
    std::optional<std::string> hasta() const;
    void al_cambiar_fecha();
    void poner(const std::string& nombre, const QString& valor);

    QCheckBox* m_filtro = nullptr;
    QDateEdit* m_desde = nullptr;
    QDateEdit* m_hasta = nullptr;
    QPushButton* m_ver_todo = nullptr;
    QPushButton* m_exportar_balance = nullptr;
    QPushButton* m_exportar_ventas = nullptr;
    std::map<std::string, QLabel*> m_etiquetas;
    ModeloTabla* m_mas = nullptr;
    ModeloTabla* m_menos = nullptr;
    ModeloTabla* m_bajo = nullptr;
    ModeloTabla* m_ventas = nullptr;
    ModeloTabla* m_turnos = nullptr;
    TablaProporcional* m_tabla_ventas = nullptr;
    int m_refrescos = 0;
    bool m_oscuro_aplicado = false;
};

} // namespace velmora
