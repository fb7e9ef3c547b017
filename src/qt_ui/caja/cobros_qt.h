#pragma once
// The card-terminal windows: the wait for the customer to pay on the reader, the charge log
// and the Stripe location form. Interface thread only; every provider request runs on the
// background-work helper, so the till keeps answering while a reader is slow.
#include "caja/cobros_comun.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/kit/trabajo_qt.h"

#include <nlohmann/json.hpp>

#include <QTimer>

#include <array>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace velmora {

class Database;
class ModeloTabla;
class TablaProporcional;

// Polls the provider until the charge is paid, refused or cancelled. The Escape key, the
// window's close button and "Cancelar cobro" all ask the provider to cancel; nothing just
// closes it. Accepted when paid.
class DialogoEsperandoCobro : public Dialogo
{
    Q_OBJECT
  public:
    static inline int MS_ENTRE_CONSULTAS = 2000;
    static inline int MS_TRAS_ERROR = 3000;

    // `identificador`: what is followed (the Mercado Pago order, or the Stripe reader);
    // `payment_intent`: the Stripe charge whose success counts (empty for Mercado Pago).
    DialogoEsperandoCobro(QWidget* padre, std::string proveedor, std::string credencial,
                          std::string identificador, double monto, std::string payment_intent = {});

    bool resultado() const { return m_resultado; }
    const std::string& detalle_error() const { return m_detalle_error; }
    const std::optional<nlohmann::ordered_json>& respuesta_final() const { return m_respuesta_final; }

    QLabel* etiqueta_estado() const { return m_estado; }
    QPushButton* boton_cancelar() const { return m_cancelar; }

    void reject() override;

  protected:
    void closeEvent(QCloseEvent* evento) override;

  private:
    void consultar();
    void al_consultar(const ResultadoTerminal& r);
    void cancelar();
    void enviar_cancelacion();
    void acabar(bool pagado, const std::string& detalle);

    std::string m_proveedor;
    std::string m_credencial;
    std::string m_identificador;
    std::string m_payment_intent;
    QLabel* m_estado = nullptr;
    QPushButton* m_cancelar = nullptr;
    QTimer m_reloj;
    trabajo::Trabajos m_trabajos{this};
    bool m_consultando = false;
    bool m_cancelacion_pedida = false;
    bool m_cancelando = false;
    bool m_terminado = false;
    bool m_resultado = false;
    std::string m_detalle_error;
    std::optional<nlohmann::ordered_json> m_respuesta_final;
};

struct ColumnaCobro
{
    const char* etiqueta;
    int ancho;
};
inline constexpr std::array<ColumnaCobro, 6> COLUMNAS_COBROS{{{"Fecha", 150},
                                                              {"Estado", 140},
                                                              {"Proveedor", 110},
                                                              {"Monto", 100},
                                                              {"Venta asociada", 140},
                                                              {"Cajero", 120}}};

// The newest 200 attempts, orphans (paid without a sale) in red and the rows that may hold
// money in amber, each counted in a warning above the table.
class DialogoCobrosTerminal : public DialogoQueCabe
{
    Q_OBJECT
  public:
    DialogoCobrosTerminal(QWidget* padre, Database& db);

    void actualizar();
    QLabel* aviso_huerfanos() const { return m_aviso; }
    QLabel* aviso_inciertos() const { return m_aviso_inciertos; }
    ModeloTabla* modelo() const { return m_modelo; }
    TablaProporcional* tabla() const { return m_tabla; }

  private:
    Database& m_db;
    QLabel* m_aviso = nullptr;
    QLabel* m_aviso_inciertos = nullptr;
    ModeloTabla* m_modelo = nullptr;
    TablaProporcional* m_tabla = nullptr;
};

inline constexpr std::array<const char*, 5> CAMPOS_LOCATION{"Nombre del negocio *", "Calle y número *",
                                                            "Ciudad *", "Estado *", "Código postal *"};

// Creates a Stripe location with the secret key typed in the settings; `resultado_id` holds
// the new location's id once accepted.
class DialogoCrearLocationStripe : public Dialogo
{
    Q_OBJECT
  public:
    DialogoCrearLocationStripe(QWidget* padre, std::string secret_key);

    const std::optional<std::string>& resultado_id() const { return m_resultado_id; }
    QLineEdit* campo(std::size_t i) const { return m_campos[i]; }
    QPushButton* boton_crear() const { return m_crear; }

  private:
    void crear();

    std::string m_secret_key;
    std::array<QLineEdit*, 5> m_campos{};
    QPushButton* m_crear = nullptr;
    QLabel* m_ocupado = nullptr;
    trabajo::Trabajos m_trabajos{this};
    std::optional<std::string> m_resultado_id;
};

} // namespace velmora
