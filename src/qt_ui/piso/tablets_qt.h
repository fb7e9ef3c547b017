#pragma once
// The Tablets screen: switching the tablet service on and off, pairing one tablet at a time
// through a QR code that carries a short-lived key, the paired devices, messages to them and
// unlinking a lost one. The service runs on its own threads and never calls a widget: the
// screen learns of a pairing by asking, once a second, while a code is shown.
//
// Interface thread only.
#include "datos/catalogo.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/kit/servicio_tablets_qt.h"

#include <QTimer>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

namespace servidor {
class ServidorRestaurante;
}

// ---- the owner of the tablet about to pair ----
class DialogoElegirDueno : public Dialogo
{
    Q_OBJECT
  public:
    struct Dueno
    {
        std::string tipo; // "mesero" or "area"
        std::int64_t id;  // AREA_TODAS (0) with "area": one screen of every station
        bool operator==(const Dueno&) const = default;
    };

    DialogoElegirDueno(const Filas& meseros, const std::vector<FilaArea>& areas, QWidget* padre = nullptr);

    // Nothing when cancelled or closed.
    std::optional<Dueno> resultado;

    // The station names as one screen of all of them shows them.
    static QString nombre_de_todas(const std::vector<FilaArea>& areas);

  private:
    QPushButton* opcion(QVBoxLayout* cuerpo, const QString& texto, const QString& fondo,
                        const QString& color_texto, Dueno dueno);
};

// ---- a message to one tablet or to all ----
class DialogoMensajeTablet : public Dialogo
{
    Q_OBJECT
  public:
    static constexpr int MS_ENTRE_RECARGAS = 2000;
    static constexpr const char* TODAS = "— Todas las tablets —";
    static constexpr std::array<const char*, 4> DE_SIEMPRE{
        "Pasa a la caja", "La mesa pide la cuenta", "Se acabó — ya no lo ofrezcas", "Hay que apurar la mesa"};

    DialogoMensajeTablet(Database& db, const Filas& dispositivos, std::optional<std::int64_t> elegido,
                         Pantalla::EmpleadoGetter empleado_getter = {}, QWidget* padre = nullptr);

    // True once a message was sent while it was open.
    bool enviado = false;

    QComboBox* destino() const { return m_destino; }
    QPlainTextEdit* texto() const { return m_texto; }
    QLabel* ayuda() const { return m_ayuda; }
    QPushButton* boton_mandar() const { return m_mandar; }
    ModeloTabla* mensajes() const { return m_modelo; }
    const QTimer& recarga() const { return m_recarga; }
    void recargar();

  protected:
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;

  private:
    void mandar();

    Database& m_db;
    Pantalla::EmpleadoGetter m_empleado_getter;
    QComboBox* m_destino = nullptr;
    QPlainTextEdit* m_texto = nullptr;
    QLabel* m_ayuda = nullptr;
    QPushButton* m_mandar = nullptr;
    ModeloTabla* m_modelo = nullptr;
    QTimer m_recarga;
};

// ---- the screen ----
class TabTablets : public Pantalla
{
    Q_OBJECT
  public:
    // Without `servidor`, the process's shared service.
    TabTablets(Database& db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
               servidor::ServidorRestaurante* servidor = nullptr, QWidget* padre = nullptr);
    ~TabTablets() override;

    void refrescar() override;

    QLabel* estado() const { return m_estado; }
    QLabel* direccion() const { return m_direccion; }
    QPushButton* boton_servicio() const { return m_boton_servicio; }
    QPushButton* boton_vincular() const { return m_boton_vincular; }
    QPushButton* boton_mensaje() const { return m_boton_mensaje; }
    QPushButton* boton_desvincular() const { return m_boton_desvincular; }
    QLabel* qr() const { return m_qr; }
    QLabel* ayuda_qr() const { return m_ayuda; }
    TablaProporcional* tabla() const { return m_tabla; }
    ModeloTabla* modelo() const { return m_modelo; }
    const QTimer& vigia() const { return m_vigia; }
    bool qr_a_la_vista() const { return m_qr_mostrado; }
    // The text inside the code on screen ("" when none), so tests can act as the tablet.
    const std::string& texto_del_qr() const { return m_texto_qr; }

  private:
    void cambiar_servicio();
    void vincular();
    void revisar_vinculacion();
    void ocultar_qr();
    void mandar_mensaje();
    void desvincular();
    // Each button is enabled only while its action has something to act on.
    void habilitar_botones();
    std::optional<Fila> dispositivo_elegido() const;

    servidor::ServidorRestaurante& m_servidor;
    QLabel* m_estado = nullptr;
    QLabel* m_direccion = nullptr;
    QPushButton* m_boton_servicio = nullptr;
    QPushButton* m_boton_vincular = nullptr;
    QPushButton* m_boton_mensaje = nullptr;
    QPushButton* m_boton_desvincular = nullptr;
    QLabel* m_qr = nullptr;
    QLabel* m_ayuda = nullptr;
    ModeloTabla* m_modelo = nullptr;
    TablaProporcional* m_tabla = nullptr;
    OrdenNatural* m_proxy = nullptr;
    QTimer m_vigia;
    bool m_qr_mostrado = false;
    std::string m_texto_qr;
};

namespace tablets_qt {
// The shell's view of the shared service: started at start-up when it was left on, stopped
// when the program closes. One object for the whole process.
pantallas_qt::ServicioDeTablets* servicio_de_tablets();
} // namespace tablets_qt

} // namespace velmora
