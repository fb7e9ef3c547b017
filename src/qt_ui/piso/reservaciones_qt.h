#pragma once
// The reservation agenda of one day (who comes, when, how many, at which tables), the booking
// form with several tables, and the two times that govern how long a booking holds its
// tables. The rules live in the store; these dialogs show its sentences. Modal, no timers.
// Interface thread only.
#include "datos/fila.h"
#include "datos/piso.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QSpinBox>

#include <functional>
#include <optional>

class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace velmora {

class ModeloTabla;
class OrdenNatural;
class TablaProporcional;

// The style sheet of the form's table list.
QString estilo_lista_de_mesas();

// The minute field: quarter hours by the arrows, any typed minute up to 45 kept as typed.
class CampoMinutos : public QSpinBox
{
    Q_OBJECT
  public:
    explicit CampoMinutos(QWidget* padre = nullptr);
    void stepBy(int pasos) override;

  protected:
    QString textFromValue(int valor) const override;
};

class FormularioReservacion : public Dialogo
{
    Q_OBJECT
  public:
    FormularioReservacion(QWidget* padre, Database& db,
                          std::optional<FilaReservacion> reservacion = std::nullopt,
                          Pantalla::EmpleadoGetter empleado_getter = {},
                          std::optional<QString> fecha_sugerida = std::nullopt);

    QLineEdit* campo_nombre() const { return m_nombre; }
    QLineEdit* campo_telefono() const { return m_telefono; }
    QSpinBox* campo_personas() const { return m_personas; }
    QDateEdit* campo_dia() const { return m_dia; }
    QSpinBox* campo_hora() const { return m_hora; }
    CampoMinutos* campo_minuto() const { return m_minuto; }
    QLineEdit* campo_notas() const { return m_notas; }
    QListWidget* lista_mesas() const { return m_mesas; }
    QLabel* aviso() const { return m_aviso; }
    QPushButton* boton_guardar() const { return m_guardar; }
    // "yyyy-MM-dd HH:mm" as it will be sent.
    QString fecha_hora() const;
    // Chooses the listed table of that number (tests and callers that suggest one).
    void elegir_mesa(const QString& numero, bool elegida = true);

  private:
    void repintar_aviso();
    void guardar();

    Database& m_db;
    std::optional<FilaReservacion> m_reservacion;
    Pantalla::EmpleadoGetter m_empleado_getter;
    QLineEdit* m_nombre = nullptr;
    QLineEdit* m_telefono = nullptr;
    QSpinBox* m_personas = nullptr;
    QDateEdit* m_dia = nullptr;
    QSpinBox* m_hora = nullptr;
    CampoMinutos* m_minuto = nullptr;
    QLineEdit* m_notas = nullptr;
    QListWidget* m_mesas = nullptr;
    QLabel* m_aviso = nullptr;
    QPushButton* m_guardar = nullptr;
};

class AjustesReservaciones : public Dialogo
{
    Q_OBJECT
  public:
    AjustesReservaciones(QWidget* padre, Database& db);

    QSpinBox* campo_horas() const { return m_horas; }
    QSpinBox* campo_minutos() const { return m_minutos; }
    QPushButton* boton_guardar() const { return m_guardar; }

  private:
    void guardar();

    Database& m_db;
    QSpinBox* m_horas = nullptr;
    QSpinBox* m_minutos = nullptr;
    QPushButton* m_guardar = nullptr;
};

class DialogoReservaciones : public DialogoQueCabe
{
    Q_OBJECT
  public:
    DialogoReservaciones(QWidget* padre, Database& db, Pantalla::EmpleadoGetter empleado_getter = {},
                         std::function<void()> on_cambio = {});

    // Releases the overdue bookings, then repaints the chosen day.
    void refrescar();

    QDateEdit* campo_dia() const { return m_dia; }
    QLabel* resumen() const { return m_resumen; }
    TablaProporcional* tabla() const { return m_tabla; }
    ModeloTabla* modelo() const { return m_modelo; }
    QPushButton* boton_nueva() const { return m_nueva; }
    QPushButton* boton_llegaron() const { return m_llegaron; }
    QPushButton* boton_editar() const { return m_editar; }
    QPushButton* boton_cancelar() const { return m_cancelar; }
    QPushButton* boton_ajustes() const { return m_ajustes; }

  private:
    std::optional<FilaReservacion> elegida();
    void nueva();
    void editar();
    void sentar();
    void cancelar();
    void ajustes();
    void cambio();
    std::optional<std::string> login() const;

    Database& m_db;
    Pantalla::EmpleadoGetter m_empleado_getter;
    std::function<void()> m_on_cambio;
    QDateEdit* m_dia = nullptr;
    QLabel* m_resumen = nullptr;
    ModeloTabla* m_modelo = nullptr;
    TablaProporcional* m_tabla = nullptr;
    OrdenNatural* m_orden = nullptr;
    QPushButton* m_nueva = nullptr;
    QPushButton* m_llegaron = nullptr;
    QPushButton* m_editar = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_ajustes = nullptr;
};

} // namespace velmora
