#pragma once
// The settings of the outside accounts: the SMTP mail account (config_correo), the invoicing
// account (config_facturacion) and the card terminal (config_terminal). Each shows what is
// stored, tests what is typed before saving, and stores passwords, tokens and keys only
// protected (seguridad::cifrar_texto); nothing is stored when a secret cannot be protected.
//
// Interface thread only; every test and lookup runs on the background-work helper with a busy
// line whose "Cancelar" drops the result.
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/kit/trabajo_qt.h"

#include <nlohmann/json.hpp>

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace velmora {

class Database;

inline constexpr char CLAVE_CONFIG_CORREO[] = "config_correo";
inline constexpr char CLAVE_CONFIG_FACTURACION[] = "config_facturacion";
inline constexpr char SERVIDOR_SMTP_POR_OMISION[] = "smtp.gmail.com";
inline constexpr int PUERTO_SMTP_POR_OMISION = 587;
inline constexpr char URL_APPPASSWORDS[] = "https://myaccount.google.com/apppasswords";
inline constexpr char URL_FACTURAMA_SANDBOX[] = "https://dev.facturama.mx";

inline constexpr std::array<std::pair<const char*, const char*>, 2> PROVEEDORES_TERMINAL{{
    {"mercadopago", "Mercado Pago Point"},
    {"stripe", "Stripe Terminal"},
}};

// The stored record under `clave`: empty when empty or malformed; each listed member that is
// not empty comes back unprotected (as stored when it cannot be).
nlohmann::ordered_json _leer_config(Database& db, std::string_view clave,
                                    std::initializer_list<const char*> protegidos);

// The frame of the three dialogs: header, body, the busy line and the button row.
class _DialogoBase : public Dialogo
{
    Q_OBJECT
  public:
    QPushButton* boton_probar() const { return m_probar; }
    QPushButton* boton_guardar() const { return m_guardar; }
    QPushButton* boton_cancelar() const { return m_cancelar; }
    // The busy line of a running test or lookup, and its "Cancelar".
    QWidget* linea_ocupada() const { return m_ocupado; }
    QPushButton* boton_cancelar_prueba() const { return m_cancelar_prueba; }
    bool ocupado() const { return m_trabajos.ocupado(); }

    virtual void _guardar() = 0;
    virtual void _probar() {}

  protected:
    _DialogoBase(QWidget* padre, Database& db, const QString& titulo, const QString& emoji);

    void showEvent(QShowEvent* evento) override;
    QVBoxLayout* cuerpo() const { return m_cuerpo; }
    QLabel* etiqueta(const QString& texto, bool ayuda = false);
    // 16 px below the content, aligned right: "Probar conexión" (with the test), "Guardar",
    // "Cancelar". The busy line goes just above it.
    void botonera(bool con_prueba);
    QPushButton* boton_neutro(const QString& texto, std::function<void()> accion);

    // Runs `tarea` off the interface thread with `botones` disabled and the busy line showing
    // `texto`; `fin` gets the result unless "Cancelar" was pressed.
    template <class R>
    void en_segundo_plano(const QString& texto, std::vector<QPushButton*> botones, std::function<R()> tarea,
                          std::function<void(R)> fin)
    {
        if (m_trabajos.ocupado()) {
            return;
        }
        empezar_ocupado(texto, std::move(botones));
        m_trabajos.iniciar<R>(
            std::move(tarea),
            [this, fin = std::move(fin)](R r) {
                terminar_ocupado();
                fin(std::move(r));
            },
            [this] { terminar_ocupado(); }, windowTitle());
    }

    // Protects each listed member that is not empty; false (after the box) when one fails.
    bool proteger_secretos(nlohmann::ordered_json& registro, std::initializer_list<const char*> miembros);
    // Stores the record as one JSON text under its key and closes accepted.
    void guardar_y_cerrar(std::string_view clave, const nlohmann::ordered_json& registro);

    Database& m_db;

  private:
    void empezar_ocupado(const QString& texto, std::vector<QPushButton*> botones);
    void terminar_ocupado();

    QVBoxLayout* m_cuerpo = nullptr;
    QWidget* m_ocupado = nullptr;
    QLabel* m_ocupado_texto = nullptr;
    QPushButton* m_cancelar_prueba = nullptr;
    std::vector<QPushButton*> m_apagados;
    QPushButton* m_probar = nullptr;
    QPushButton* m_guardar = nullptr;
    QPushButton* m_cancelar = nullptr;

  protected:
    trabajo::Trabajos m_trabajos{this};
};

class DialogoCorreo : public _DialogoBase
{
    Q_OBJECT
  public:
    DialogoCorreo(QWidget* padre, Database& db);

    // The record as typed: host, puerto, usuario, remitente, contrasena, usar_tls.
    nlohmann::ordered_json valores() const;
    void _guardar() override;
    void _probar() override;

    QLineEdit* campo_host() const { return m_host; }
    QSpinBox* campo_puerto() const { return m_puerto; }
    QLineEdit* campo_usuario() const { return m_usuario; }
    QLineEdit* campo_contrasena() const { return m_contrasena; }
    QLineEdit* campo_remitente() const { return m_remitente; }
    QCheckBox* casilla_tls() const { return m_tls; }
    QPushButton* boton_google() const { return m_google; }

  private:
    QLineEdit* m_host = nullptr;
    QSpinBox* m_puerto = nullptr;
    QLineEdit* m_usuario = nullptr;
    QLineEdit* m_contrasena = nullptr;
    QLineEdit* m_remitente = nullptr;
    QCheckBox* m_tls = nullptr;
    QPushButton* m_google = nullptr;
};

class DialogoFacturacion : public _DialogoBase
{
    Q_OBJECT
  public:
    DialogoFacturacion(QWidget* padre, Database& db);

    void _guardar() override;
    void _probar() override;

    QLineEdit* campo_usuario() const { return m_usuario; }
    QLineEdit* campo_contrasena() const { return m_contrasena; }
    QCheckBox* casilla_sandbox() const { return m_sandbox; }
    QPushButton* boton_sitio() const { return m_sitio; }

  private:
    QLineEdit* m_usuario = nullptr;
    QLineEdit* m_contrasena = nullptr;
    QCheckBox* m_sandbox = nullptr;
    QPushButton* m_sitio = nullptr;
};

class DialogoTerminal : public _DialogoBase
{
    Q_OBJECT
  public:
    DialogoTerminal(QWidget* padre, Database& db);

    // The eight members as typed, trimmed, in the stored order.
    nlohmann::ordered_json valores() const;
    std::string proveedor() const;
    void _guardar() override;
    void _probar() override;
    void _buscar();
    void _crear_location();

    QComboBox* lista_proveedor() const { return m_proveedor; }
    QGroupBox* grupo_mercadopago() const { return m_grupo_mp; }
    QGroupBox* grupo_stripe() const { return m_grupo_stripe; }
    QLineEdit* campo_mp_token() const { return m_mp_token; }
    QLineEdit* campo_mp_terminal() const { return m_mp_terminal; }
    QLineEdit* campo_mp_store() const { return m_mp_store; }
    QLineEdit* campo_mp_pos() const { return m_mp_pos; }
    QLineEdit* campo_stripe_key() const { return m_stripe_key; }
    QLineEdit* campo_stripe_location() const { return m_stripe_location; }
    QLineEdit* campo_stripe_reader() const { return m_stripe_reader; }
    QPushButton* boton_crear() const { return m_crear; }
    QPushButton* boton_probar_terminal() const { return m_probar_terminal; }
    QPushButton* boton_buscar() const { return m_buscar; }
    QLabel* linea_estado() const { return m_estado; }

  private:
    void mostrar_grupo();
    // The chosen provider's credential, trimmed; empty after its box when missing.
    std::string credencial();

    QComboBox* m_proveedor = nullptr;
    QGroupBox* m_grupo_mp = nullptr;
    QGroupBox* m_grupo_stripe = nullptr;
    QLineEdit* m_mp_token = nullptr;
    QLineEdit* m_mp_terminal = nullptr;
    QLineEdit* m_mp_store = nullptr;
    QLineEdit* m_mp_pos = nullptr;
    QLineEdit* m_stripe_key = nullptr;
    QLineEdit* m_stripe_location = nullptr;
    QLineEdit* m_stripe_reader = nullptr;
    QPushButton* m_crear = nullptr;
    QPushButton* m_probar_terminal = nullptr;
    QPushButton* m_buscar = nullptr;
    QLabel* m_estado = nullptr;
};

} // namespace velmora
