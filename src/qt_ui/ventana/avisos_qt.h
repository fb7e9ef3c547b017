#pragma once
// The top-bar notices of the main window: the stations' pending work for the alerts, the
// dialogs behind the counters (alerts, staff notes, today's promotions) and the four-way choice
// of a user switch while a cash shift is open. Each dialog reads the store once when built and
// shows a snapshot. Interface thread only.
#include "datos/estaciones_comun.h"
#include "datos/fila.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class Database;

namespace avisos_qt {

// The stations' pending work for the alerts (pendientes_de_estaciones); none on any error.
std::vector<ResumenEstacion> estaciones_para_alertas(Database& db);

} // namespace avisos_qt

} // namespace velmora

class QFrame;
class QLineEdit;
class QPushButton;

namespace velmora {

class Database;

inline constexpr int CUANTAS_NOTAS = 3;
inline constexpr const char* VERDE_SUAVE = estilos_qt::VERDE_SUAVE;
inline constexpr const char* ROJO_SUAVE = estilos_qt::FONDO_AVISO_ROJO.claro;

// A notice card; it needs attention (red) when `atender` says so, else when the count is above 0.
QFrame* _tarjeta(const QString& icono, const QString& titulo, long long cuenta, const QString& texto,
                 std::optional<bool> atender = std::nullopt, QWidget* padre = nullptr);

// A promotion row as its card shows it.
struct TarjetaDePromocion
{
    QString icono;
    QString titulo;
    long long cuenta = 0;
    QString texto;
};
TarjetaDePromocion tarjeta_de_promocion(const Fila& promocion);

class DialogoAlertas : public Dialogo
{
    Q_OBJECT
  public:
    // `en_espera`: when each held sale of the register was held, oldest first.
    DialogoAlertas(QWidget* padre, Database& db, const std::vector<QDateTime>& en_espera = {});
    // The cards, top to bottom.
    const std::vector<QFrame*>& tarjetas() const { return m_tarjetas; }

  private:
    std::vector<QFrame*> m_tarjetas;
};

class DialogoNotas : public Dialogo
{
    Q_OBJECT
  public:
    DialogoNotas(QWidget* padre, Database& db);
    bool guardado() const { return m_guardado; }
    // The three field texts, trimmed.
    std::vector<std::string> notas() const;
    QLineEdit* campo(int i) const { return m_campos[static_cast<std::size_t>(i)]; }
    QPushButton* boton_guardar() const { return m_guardar; }

  private:
    void _guardar();

    Database& m_db;
    std::array<QLineEdit*, CUANTAS_NOTAS> m_campos{};
    QPushButton* m_guardar = nullptr;
    bool m_guardado = false;
};

class DialogoPromociones : public Dialogo
{
    Q_OBJECT
  public:
    DialogoPromociones(QWidget* padre, Database& db);
    const std::vector<QFrame*>& tarjetas() const { return m_tarjetas; }

  private:
    std::vector<QFrame*> m_tarjetas;
};

struct OpcionTurno
{
    const char* texto;
    const char* eleccion;
    const char* fondo;
    const char* color_texto;
};
inline constexpr std::array<OpcionTurno, 4> OPCIONES_TURNO{
    {{"Cambiar y hacer corte de caja", "corte", estilos_qt::EXITO, "white"},
     {"Solo hacer corte de caja", "solo_corte", estilos_qt::AZUL, "white"},
     {"Solo cambiar de usuario", "cambiar", estilos_qt::AZUL_SUAVE, estilos_qt::PRIMARIO_OSCURO_DE_FABRICA},
     {"Cancelar", "", estilos_qt::FONDO_ALT, estilos_qt::TEXTO_BOTON}}};

class DialogoTurnoAbierto : public Dialogo
{
    Q_OBJECT
  public:
    explicit DialogoTurnoAbierto(QWidget* padre);
    // "corte", "solo_corte", "cambiar", or empty for "Cancelar" and for closing.
    const QString& eleccion() const { return m_eleccion; }
    QPushButton* boton(int posicion) const { return m_botones[static_cast<std::size_t>(posicion)]; }

    void reject() override;

  private:
    QString m_eleccion;
    std::array<QPushButton*, 4> m_botones{};
};

} // namespace velmora
