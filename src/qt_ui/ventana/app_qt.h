#pragma once
// The desktop program: its start-up (error hook, application, database, first run, sign-in,
// the shift gate, the main window, the event loop), the error hook itself, and the main window
// VentanaPrincipal with its rail of screens, page stack, top bar and counters.
// Interface thread only.
#include "datos/fila.h"
#include "qt_ui/caja/caja_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/ventana/pantallas_qt.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QCloseEvent;
class QHBoxLayout;
class QLabel;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QShortcut;
class QSpacerItem;
class QStackedWidget;
class QTimer;
class QTranslator;
class QVBoxLayout;

namespace velmora {

class Database;
class EtiquetaQueSeEncoge;

// ---- the rail ----

struct ItemRail
{
    const char* ident;
    const char* label;
    const char* permiso; // nullptr: everyone; "admin": administrators; else a permission flag
};

struct GrupoRail
{
    const char* id;
    const char* label;
    const char* icono;
    const char* color;
    std::vector<ItemRail> items;
};

extern const ItemRail VENTAS;
extern const std::vector<GrupoRail> GRUPOS;
// Rail ident -> help line shown as the button's tooltip while the rail is unfolded.
extern const std::map<std::string, QString, std::less<>> AYUDAS;

inline constexpr int MS_ENTRE_CONTADORES = 5000;
inline constexpr const char* COLOR_PARPADEO = estilos_qt::AMARILLO_PARPADEO;
inline constexpr int MS_DE_PARPADEO = 450;
inline constexpr int PARPADEOS = 12;

// ---- the main window ----

class VentanaPrincipal : public QMainWindow, public VentanaConTurno
{
    Q_OBJECT
  public:
    // Builds the whole window for the signed-in employee; the theme is the saved one unless
    // given. It does not show itself nor start the update checker.
    VentanaPrincipal(Database& db, const FilaEmpleado& empleado, std::optional<bool> oscuro = std::nullopt,
                     QWidget* padre = nullptr);
    ~VentanaPrincipal() override;

    Database& db() const { return m_db; }
    const FilaEmpleado& empleado() const { return m_empleado; }
    bool es_admin() const;
    std::optional<std::string> usuario() const;
    // The login getter every screen and dialog gets.
    Pantalla::EmpleadoGetter empleado_getter() const;
    bool oscuro() const { return m_oscuro; }
    bool plegado() const { return m_plegado; }

    // Shows the screen of that ident; an ident without a screen does nothing.
    void mostrar(std::string_view ident);
    Pantalla* pagina_actual() const;
    const std::string& pantalla_actual() const { return m_pantalla_actual; }
    // The screen at position n of the page stack (the frame itself when it carries no ident).
    QWidget* pagina_en(int n) const;
    int paginas() const;
    // The screen of an ident, or nullptr when this window has none.
    Pantalla* pantalla(std::string_view ident) const;
    // The idents of the screens this window holds, in page order.
    std::vector<std::string> idents() const;
    // "🛒 Caja" for "ventas", else the label of the GRUPOS item, else the ident itself.
    static QString etiqueta_de(std::string_view ident);
    // The register screen, when one was built.
    CajaRegistradora* caja() const;

    // One count of the top bar.
    void actualizar_contadores();
    void pintar_turno() override;
    // The top bar's shift button: the register's (or the shared) shift action, then the repaint.
    void _turno();
    // Hands an account to the register and schedules its checkout; false when refused.
    bool _cobrar_cuenta(std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num = std::nullopt);
    void _al_cambiar_catalogo();

    // Refreshes the menu bar calls.
    void repintar();
    void tras_configurar();
    void cambiar_tema(bool oscuro);
    void aplicar_atajos();
    void alternar_plegado();

    // The alerts button.
    void pintar_boton_alertas(bool encendido);
    void empezar_a_parpadear();
    void dejar_de_parpadear();
    int parpadeos_restantes() const { return m_parpadeos; }
    bool hay_algo_atrasado() const { return m_hay_algo_atrasado; }

    // The update checker's start and stop, handed over by whoever placed the update button.
    void fijar_buscador(std::function<void()> iniciar, std::function<void()> detener);
    void iniciar_buscador();
    void detener_buscador();

    // ---- closing, changing user and timed backups ----
    // Before a database import closes the store: every timer of the window and its screens
    // stops, and the next close runs none of the closing rules.
    void preparar_cierre_sin_reglas();
    // preparar_cierre_sin_reglas, then the close.
    void cerrar_sin_reglas();
    // The periodic backup timer's action; a failure is shown and tried again next time.
    void _respaldo_periodico();
    // The exit notice and backup; a failure is shown and the close goes on.
    void _respaldo_al_salir();
    // The reminder to copy the backups elsewhere (start-up, once).
    void avisar_del_respaldo_externo();
    // Switches the tablet service on when it was left on (start-up, once).
    void arrancar_servicio_de_tablets();
    // True when held sales or a staff note refuse the close (after showing why).
    bool hay_pendientes_que_impiden_salir();
    // True when no cash shift stays open after the forced cash cut.
    bool exigir_corte_de_caja();
    // "Cambiar de usuario".
    void _cambiar_usuario();

    // The top-bar widgets and the rail, for the menu, the notices and tests.
    QMenuBar* barra_de_menu() const { return m_menu; }
    QPushButton* boton_alertas() const { return m_alertas; }
    QPushButton* boton_notas() const { return m_notas; }
    QPushButton* boton_promociones() const { return m_promociones; }
    QPushButton* boton_turno() const { return m_boton_turno; }
    QPushButton* boton_cambiar_usuario() const { return m_cambiar_usuario; }
    QPushButton* boton_plegar() const { return m_plegar; }
    QPushButton* boton_de_rail(std::string_view ident) const;
    EtiquetaQueSeEncoge* etiqueta_negocio() const { return m_nombre; }
    EtiquetaQueSeEncoge* etiqueta_usuario() const { return m_usuario; }
    QTimer* timer_contadores() const { return m_timer_contadores; }
    QTimer* timer_parpadeo() const { return m_timer_parpadeo; }
    QTimer* timer_respaldo() const { return m_timer_respaldo; }
    QWidget* rail() const { return m_rail; }
    // Group titles in rail order.
    std::vector<QLabel*> titulos_de_grupo() const;
    // The shortcuts this window made, as (key name, ident).
    std::vector<std::pair<QString, std::string>> atajos_hechos() const;

    // The icon of a label: its text before the first blank, else its first character.
    static QString _icono_de(const QString& label);
    // Whether this employee sees an item with that permission.
    bool _puede_ver(const char* permiso) const;

  private:
    struct Boton
    {
        QPushButton* boton = nullptr;
        QString fondo;
        QString texto;
        QString label;
    };

    QWidget* _barra_superior();
    void _construir(const pantallas_qt::Complementos& complementos);
    QPushButton* _boton_nav(const std::string& ident, const QString& label, const QString& fondo,
                            const QString& color_texto);
    void _pintar_boton(const std::string& ident, bool activo);
    void _agregar_pagina(const std::string& ident, const pantallas_qt::Fabrica& fabrica,
                         const pantallas_qt::Contexto& contexto);
    void aplicar_plegado();
    void pintar_rail();
    // A rail taller than its frame closes up its gaps first; the buttons keep their height.
    void _ajustar_rail_al_alto();
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void _poner_nombre_del_negocio();
    void _tic_parpadeo();
    void _refrescar_sin_fallar(Pantalla* p);
    void _detener_timers();

    Database& m_db;
    FilaEmpleado m_empleado;
    bool m_oscuro = false;
    bool m_plegado = false;
    std::string m_pantalla_actual;
    PermisosEmpleado m_permisos;
    pantallas_qt::Complementos m_complementos;

    std::vector<std::string> m_orden;
    std::map<std::string, Pantalla*, std::less<>> m_pantallas;
    std::map<std::string, QScrollArea*, std::less<>> m_marcos;
    std::map<std::string, Boton, std::less<>> m_botones;
    std::vector<std::pair<QLabel*, QString>> m_titulos;
    std::vector<std::pair<QShortcut*, std::pair<QString, std::string>>> m_atajos;

    QMenuBar* m_menu = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_rail = nullptr;
    QVBoxLayout* m_capa_rail = nullptr;
    QScrollArea* m_marco_rail = nullptr;
    std::vector<QSpacerItem*> m_huecos_de_grupo;
    bool m_rail_apretado = false;
    QPushButton* m_plegar = nullptr;
    EtiquetaQueSeEncoge* m_nombre = nullptr;
    EtiquetaQueSeEncoge* m_usuario = nullptr;
    QPushButton* m_alertas = nullptr;
    QPushButton* m_notas = nullptr;
    QPushButton* m_promociones = nullptr;
    QPushButton* m_boton_turno = nullptr;
    QPushButton* m_cambiar_usuario = nullptr;

    bool m_hay_algo_atrasado = false;
    std::int64_t m_pendientes_antes = 0;
    int m_parpadeos = 0;
    QTimer* m_timer_contadores = nullptr;
    QTimer* m_timer_parpadeo = nullptr;
    QTimer* m_timer_respaldo = nullptr;

    std::function<void()> m_iniciar_buscador;
    std::function<void()> m_detener_buscador;

  protected:
    void closeEvent(QCloseEvent* evento) override;

  private:
    bool m_cerrando = false;
    bool m_sin_reglas = false;
    bool m_avisando_respaldo = false;
};

// ---- start-up ----

namespace app_qt {

// The whole program: 0 when start-up is abandoned, otherwise the event loop's result; an
// error escaping start-up goes to the hook and gives a non-zero code.
int main(int argc, char** argv);
// Everything after the hook and the application object (tests run it on theirs).
int arrancar(int argc, char** argv);

// The process-wide handler of every error nothing catches: appends the block to errores.log
// in the program folder, then shows the error box. Never throws.
void _anotar_error(const QString& tipo, const QString& mensaje, const QString& rastro);
// The block _anotar_error appends (leading line break, header with the local time, the
// report), with the platform's line ends.
QString bloque_de_error(const QString& tipo, const QString& mensaje, const QString& rastro);
// Makes _anotar_error the hook of errores_qt, of std::set_terminate and of the event loop.
void instalar_gancho();

// Installs Qt's own Spanish translations (qtbase_es, from Qt's translations folder) on the
// application; the translator, or nullptr when the file is missing.
QTranslator* cargar_traducciones_de_qt();

// True while table empleados has no row at all.
bool hace_falta_estrenar(Database& db);
// The first run when it is needed: true when an employee exists or was created.
bool estrenar(Database& db);
// The shift gate after sign-in: true when a shift is open on return.
bool resolver_turno(Database& db, const FilaEmpleado& empleado, QWidget* padre = nullptr);

// The process's current main window (the one start-up built, then each user switch's).
VentanaPrincipal* ventana_viva();
void fijar_ventana_viva(VentanaPrincipal* ventana);

} // namespace app_qt

} // namespace velmora
