#pragma once
// The "🛒 Caja" page (TabVentas): search and scan, the cart, held sales, service charges, the
// bills sent from the floor and the tablets, and the road to the checkout and the receipt.
// Beside it the service picker and the list of waiting bills. Interface thread only.
#include "caja/carrito.h"
#include "qt_ui/caja/caja_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QTimer>

#include <cstdint>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class Database;

inline constexpr int ESPERA_ENTRE_VISTAZOS = 4000;
inline constexpr int FILAS_DE_BUSQUEDA = 15;

using caja::descripcion_de_variante;
using caja::nombre_con_variante;

// The name of a bill in the queue: "Mesa 4" or "Para llevar", and "  ·  Persona 2" when one
// person's account was sent.
std::string etiqueta_de_cuenta(const Fila& cobro);

class DialogoElegirServicio : public Dialogo
{
    Q_OBJECT
  public:
    DialogoElegirServicio(QWidget* padre, Database& db);

    const std::optional<Fila>& resultado() const { return m_resultado; }
    QComboBox* combo() const { return m_combo; }
    QPushButton* boton_agregar() const { return m_agregar; }
    void _agregar();

  private:
    Filas m_servicios;
    std::optional<Fila> m_resultado;
    QComboBox* m_combo = nullptr;
    QPushButton* m_agregar = nullptr;
};

class DialogoCuentasPorCobrar : public Dialogo
{
    Q_OBJECT
  public:
    DialogoCuentasPorCobrar(QWidget* padre, Database& db, const Filas& cobros);

    const std::optional<Fila>& elegida() const { return m_elegida; }
    ModeloTabla* modelo() const { return m_modelo; }
    TablaProporcional* tabla() const { return m_tabla; }
    void _elegir();

  private:
    std::optional<Fila> m_elegida;
    ModeloTabla* m_modelo = nullptr;
    TablaProporcional* m_tabla = nullptr;
    OrdenNatural* m_proxy = nullptr;
};

class TabVentas : public Pantalla, public CajaRegistradora
{
    Q_OBJECT
  public:
    explicit TabVentas(Database& db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                       QWidget* padre = nullptr);

    // ---- what the window calls ----
    void refrescar() override;
    std::size_t ventas_en_espera() const override { return m_carrito.ventas_en_espera().size(); }
    void _ver_en_espera() override;
    void _turno() override;
    void _cerrar_turno() override;
    bool cargar_comanda(std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num) override;
    void cobrar_ahora() override;
    void _buscar() override;
    // For the take-away list: loads, then opens the checkout once its windows have closed.
    bool _cobrar_pedido_aqui(std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num = std::nullopt);
    // "🥡 Para llevar": the take-away list, charged here; the button counts the live orders.
    void _para_llevar();
    // The floor's take-away list, opened over this register: the window hands it in, so the
    // register includes no floor screen. Without one the button only recounts.
    using ListaParaLlevar = std::function<void(TabVentas& caja)>;
    void fijar_lista_para_llevar(ListaParaLlevar abrir) { m_lista_para_llevar = std::move(abrir); }
    QPushButton* boton_para_llevar() const { return m_para_llevar; }

    // ---- the page's own actions ----
    void enfocar_busqueda();
    void _al_enter();
    void _agregar_resultado();
    void agregar_variante(const Fila& variante);
    void _servicio();
    void _por_cobrar();
    void _poner_en_espera();
    // The returns dialog; after a registered return the search runs again.
    void _devolucion();
    void _quitar();
    void _vaciar();
    void _mas();
    void _menos();
    void _finalizar();
    void contar_cobros();

    // ---- for tests and the window ----
    const caja::Carrito& carrito() const { return m_carrito; }
    QLineEdit* campo_busqueda() const { return m_busqueda; }
    QLabel* aviso_busqueda() const { return m_aviso; }
    ModeloTabla* modelo_resultados() const { return m_modelo_resultados; }
    TablaProporcional* tabla_resultados() const { return m_tabla_resultados; }
    ModeloTabla* modelo_carrito() const { return m_modelo_carrito; }
    TablaProporcional* tabla_carrito() const { return m_tabla_carrito; }
    OrdenNatural* orden_carrito() const { return m_orden_carrito; }
    QLabel* etiqueta_total() const { return m_total; }
    QLabel* banner() const { return m_banner; }
    QLabel* reloj() const { return m_reloj; }
    QLabel* sucursal() const { return m_sucursal; }
    QPushButton* boton_por_cobrar() const { return m_por_cobrar; }
    QPushButton* boton_en_espera() const { return m_en_espera; }
    QPushButton* boton_finalizar() const { return m_finalizar; }
    const QTimer& reloj_timer() const { return m_reloj_timer; }
    const QTimer& cobros_timer() const { return m_cobros_timer; }

  private:
    void pintar_carrito();
    void pintar_sucursal();
    void pintar_reloj();
    void mostrar(const caja::Aviso& aviso);
    std::optional<std::size_t> posicion_elegida() const;
    void elegir_posicion(std::size_t posicion);
    void despues_de_la_venta(std::int64_t venta_id);

    caja::Carrito m_carrito;
    bool m_cobrando = false;

    QLineEdit* m_busqueda = nullptr;
    QLabel* m_aviso = nullptr;
    ModeloTabla* m_modelo_resultados = nullptr;
    TablaProporcional* m_tabla_resultados = nullptr;
    OrdenNatural* m_orden_resultados = nullptr;
    QLabel* m_reloj = nullptr;
    QLabel* m_sucursal = nullptr;
    QPushButton* m_por_cobrar = nullptr;
    QPushButton* m_para_llevar = nullptr;
    ListaParaLlevar m_lista_para_llevar;
    QPushButton* m_en_espera = nullptr;
    QLabel* m_banner = nullptr;
    ModeloTabla* m_modelo_carrito = nullptr;
    TablaProporcional* m_tabla_carrito = nullptr;
    OrdenNatural* m_orden_carrito = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_finalizar = nullptr;
    QString m_color_caja;
    QTimer m_reloj_timer;
    QTimer m_cobros_timer;
};

} // namespace velmora
