#pragma once
// The one checkout of the system (DialogoFinalizarVenta): client and discount, method, cash
// and change, tips on a bill, an optional card-terminal charge, the confirmation and the
// record through the store. Beside it the quick client form and the terminal-charge seam.
// Interface thread only.
#include "caja/carrito.h"
#include "caja/cobrador_terminal.h"
#include "caja/cobro.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/kit/trabajo_qt.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCloseEvent;
class QComboBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class Database;

inline constexpr int ALTO_LOGO_COBRO = 132;

// ---- the card-terminal seam: the real providers by default, a fake in tests ----
namespace terminal_de_cobro {

// One checkout's charger: keeps its idempotency key while the amount stays the same.
class CobradorTerminal
{
  public:
    virtual ~CobradorTerminal() = default;
    // The network part of a start for this amount, copied out to run on a worker thread: it
    // touches no widget and no Database.
    virtual std::function<InicioCobro()> inicio(double monto, const std::string& descripcion) = 0;
    // Writes what that start left (interface thread): the "pendiente" row's id when the
    // provider took it; otherwise nothing, with an "error" or "sin_respuesta" row written.
    virtual std::optional<std::int64_t> registrar(const InicioCobro& inicio) = 0;
    virtual std::string ultimo_error() const = 0;
    // What the waiting dialog follows: (credential, the order or the reader).
    virtual std::pair<std::string, std::string>
    credencial_y_seguimiento(const std::string& identificador) = 0;
    virtual std::string proveedor() const = 0;
    // After a charge that surely was not paid: the next one of the same amount is a new charge.
    virtual void renovar_clave() = 0;
};

// How the wait for the reader ended.
struct FinDeEspera
{
    bool pagado = false;
    std::string detalle_error;   // "cancelacion_incierta", the provider's status, "cancelado_por_usuario"…
    std::string respuesta_final; // the provider's last reply, JSON text ("" for none)
};

struct Terminal
{
    // Whether the stored settings name a usable terminal.
    std::function<bool(Database&)> configurada;
    std::function<std::unique_ptr<CobradorTerminal>(Database&, Pantalla::EmpleadoGetter)> cobrador;
    // Runs the modal waiting dialog until the charge is paid, fails or is cancelled; `cobro`
    // is the charge's own id (the Stripe PaymentIntent whose success counts).
    std::function<FinDeEspera(QWidget* padre, const std::string& proveedor, const std::string& credencial,
                              const std::string& seguimiento, double monto, const std::string& cobro)>
        esperar;
};

// The one installed: the configured Mercado Pago or Stripe reader. Returns the one it replaces.
Terminal fijar(Terminal nuevo);
const Terminal& actual();
// The real providers, as installed at start.
Terminal de_los_proveedores();

} // namespace terminal_de_cobro

// Resizes `dialogo` to the larger of its minimum width and `proporcion` of the parent's
// top-level window's width, and to its preferred height.
void _ancho_proporcional(QWidget* dialogo, QWidget* padre, double proporcion = 0.62);

class DialogoClienteRapido : public Dialogo
{
    Q_OBJECT
  public:
    struct Creado
    {
        std::int64_t id = 0;
        std::string nombre;
    };
    DialogoClienteRapido(QWidget* padre, Database& db, const QString& sugerido = {});

    const std::optional<Creado>& creado() const { return m_creado; }
    QLineEdit* campo_nombre() const { return m_nombre; }
    QLineEdit* campo_telefono() const { return m_telefono; }
    QLineEdit* campo_correo() const { return m_correo; }
    QPushButton* boton_guardar() const { return m_guardar; }
    void _guardar();

  private:
    Database& m_db;
    std::optional<Creado> m_creado;
    QLineEdit* m_nombre = nullptr;
    QLineEdit* m_telefono = nullptr;
    QLineEdit* m_correo = nullptr;
    QPushButton* m_guardar = nullptr;
};

class DialogoFinalizarVenta : public Dialogo
{
    Q_OBJECT
  public:
    DialogoFinalizarVenta(QWidget* padre, Database& db, std::vector<RenglonCarrito> carrito,
                          Pantalla::EmpleadoGetter empleado_getter, std::optional<caja::OrigenComanda> origen,
                          std::optional<double> propina_pedida);

    const std::optional<std::int64_t>& venta_id() const { return m_venta_id; }
    QString metodo() const;
    // The active client the box names, or nothing.
    std::optional<Fila> cliente() const;
    const caja::CalculoCobro& calculo() const { return m_calculo; }

    QComboBox* combo_cliente() const { return m_cliente; }
    QComboBox* combo_metodo() const { return m_metodo; }
    QDoubleSpinBox* campo_recibido() const { return m_recibido; }
    QLabel* etiqueta_total() const { return m_total; }
    QLabel* etiqueta_ahorro() const { return m_ahorro; }
    QLabel* etiqueta_cambio() const { return m_cambio; }
    QLabel* estado_terminal() const { return m_estado_terminal; }
    QPushButton* boton_terminal() const { return m_terminal; }
    QPushButton* boton_confirmar() const { return m_confirmar; }
    QPushButton* boton_nuevo() const { return m_nuevo; }
    // The tip buttons by key ("10", "15", "tablet", "sin"), in their row's order.
    const std::vector<std::pair<std::string, QPushButton*>>& botones_propina() const
    {
        return m_botones_propina;
    }

    void _confirmar();
    void _cobrar_en_terminal();
    void _nuevo_cliente();
    void reject() override;
    bool enviando() const { return m_enviando; }

  protected:
    void closeEvent(QCloseEvent* evento) override;

  private:
    void cargar_clientes();
    void _precio();
    void _metodo();
    void elegir_propina(const std::string& clave);
    void pintar_total();
    void pintar_cambio();
    void pintar_propinas();
    void revisar_terminal();
    void estado(const QString& texto, const QString& color);
    double recibido_efectivo() const;
    void al_iniciar(double monto, const InicioCobro& inicio);
    void pintar_bloqueo();

    Database& m_db;
    std::vector<RenglonCarrito> m_carrito;
    Pantalla::EmpleadoGetter m_empleado;
    std::optional<caja::OrigenComanda> m_origen;
    caja::CalculoCobro m_calculo;
    std::map<std::string, Fila> m_clientes; // by name; the later in name order wins
    std::optional<std::int64_t> m_cliente_id;
    double m_total_mostrado = 0.0;
    std::optional<std::int64_t> m_venta_id;
    bool m_confirmando = false;

    std::unique_ptr<terminal_de_cobro::CobradorTerminal> m_cobrador;
    bool m_terminal_configurada = false;
    bool m_cobro_aprobado = false;
    std::optional<std::int64_t> m_cobro_id;
    double m_monto_cobrado = 0.0;
    // A start on its way to the provider cannot be stopped safely: until it returns nothing
    // in the checkout answers.
    bool m_enviando = false;
    trabajo::Trabajos m_trabajos{this};

    QComboBox* m_cliente = nullptr;
    QComboBox* m_metodo = nullptr;
    QDoubleSpinBox* m_recibido = nullptr;
    QLabel* m_etiqueta_recibido = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_ahorro = nullptr;
    QLabel* m_cambio = nullptr;
    QLabel* m_estado_terminal = nullptr;
    QPushButton* m_terminal = nullptr;
    QPushButton* m_confirmar = nullptr;
    QPushButton* m_nuevo = nullptr;
    QHBoxLayout* m_fila_propina = nullptr;
    std::vector<std::pair<std::string, QPushButton*>> m_botones_propina;
};

} // namespace velmora
