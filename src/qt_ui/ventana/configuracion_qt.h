#pragma once
// The main window's menu bar (armar_menu) and three settings dialogs of the shell: the business
// data, each non-administrator's permissions and the system colour. The menu decides which
// entries exist, for whom, in what order, and what the window refreshes after each one.
//
// Interface thread only; every dialog is modal and the menu waits for it.
#include "qt_ui/kit/pantalla_qt.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;

namespace velmora {

class Database;
class VentanaPrincipal;

namespace configuracion_qt {

using EmpleadoGetter = Pantalla::EmpleadoGetter;

// What the menu asks of the main window. An empty operation is one the window does not offer,
// and the menu then skips it.
struct Ventana
{
    QWidget* widget = nullptr; // parent of every dialog, owner of a new menu bar
    QMenuBar* barra = nullptr; // the window's own bar, filled when given
    std::function<bool()> oscuro;
    std::function<void(bool)> cambiar_tema;
    std::function<void()> repintar;
    std::function<void()> tras_configurar;
    std::function<void()> aplicar_atajos;
    // The page stack: how many pages, the screen at a position (not its scroll frame).
    std::function<int()> paginas;
    std::function<QWidget*(int)> pagina_en;
    // The idents of the screens the employee can open, in page order, and their rail labels.
    std::function<std::vector<std::string>()> idents;
    std::function<QString(std::string_view)> etiqueta_de;
    // The close that follows an import (no closing rules), run before the database is closed.
    std::function<void()> cerrar_tras_importar;
    std::function<void()> cerrar;
    // Keeps the "Tema oscuro" action (the window's accion_tema).
    std::function<void(QAction*)> guardar_accion_tema;
};

// What an entry's opener gets.
struct Contexto
{
    Ventana& ventana;
    Database& db;
    EmpleadoGetter empleado_getter;
};

// One line of the menu: its menu, its submenu (empty for none), its text and its opener.
// A line without text is a separator, shown only between present entries.
struct Entrada
{
    const char* menu;
    const char* submenu;
    const char* texto;
    std::function<void(Contexto&, QAction*)> abrir;
    bool marcable = false; // the "Tema oscuro" tick
};
// The menu's lines in the order shown.
const std::vector<Entrada>& entradas();

// Builds the menu bar: "&Configuración" for administrators only, then "&Ver". Returns the
// window's bar when it gave one, else a new bar owned by the window.
QMenuBar* armar_menu(Ventana ventana, Database& db, bool es_admin, EmpleadoGetter empleado_getter,
                     const std::vector<Entrada>& lineas = entradas());
// For the real main window: the Ventana it offers, and the menu built into its bar.
Ventana ventana_de(VentanaPrincipal& v);
void armar_menu_de(VentanaPrincipal& v, QMenuBar* barra);

// Every screen of the page stack refreshed; one that fails is skipped.
void refrescar_todo(const Ventana& v);
// The shortcut destinations: ("tab:" + ident, rail label) in page order.
std::vector<std::pair<QString, QString>> destinos_de_atajos(const Ventana& v);

// ---- business data ----

struct CampoNegocio
{
    const char* clave;
    const char* etiqueta;
    int maximo; // 0: no limit
};
extern const std::array<CampoNegocio, 9> CAMPOS_NEGOCIO;
inline constexpr char CLAVE_REGIMEN[] = "regimen_fiscal_farmacia";

class DialogoInfoNegocio : public Dialogo
{
    Q_OBJECT
  public:
    DialogoInfoNegocio(QWidget* padre, Database& db);

    bool guardado() const { return m_guardado; }
    void _guardar();
    QLineEdit* campo(int n) const { return m_campos.at(static_cast<std::size_t>(n)); }
    QComboBox* lista_regimen() const { return m_regimen; }
    QPushButton* boton_guardar() const { return m_guardar; }

  private:
    Database& m_db;
    bool m_guardado = false;
    std::array<QLineEdit*, 9> m_campos{};
    QComboBox* m_regimen = nullptr;
    QPushButton* m_guardar = nullptr;
};

// ---- cashier permissions ----

class DialogoPermisosCajero : public Dialogo
{
    Q_OBJECT
  public:
    DialogoPermisosCajero(QWidget* padre, Database& db, EmpleadoGetter empleado_getter);

    bool guardado() const { return m_guardado; }
    void _mostrar(int indice);
    void _guardar();
    QComboBox* lista_empleados() const { return m_empleados; }
    QCheckBox* casilla(int n) const { return m_casillas.at(static_cast<std::size_t>(n)); }
    QPushButton* boton_guardar() const { return m_guardar; }
    QPushButton* boton_cerrar() const { return m_cerrar; }

  private:
    Database& m_db;
    EmpleadoGetter m_empleado_getter;
    bool m_guardado = false;
    QComboBox* m_empleados = nullptr;
    std::array<QCheckBox*, 6> m_casillas{};
    QPushButton* m_guardar = nullptr;
    QPushButton* m_cerrar = nullptr;
};

// ---- system colour ----

class DialogoColorSistema : public Dialogo
{
    Q_OBJECT
  public:
    DialogoColorSistema(QWidget* padre, Database& db);

    bool guardado() const { return m_guardado; }
    const QString& color() const { return m_color; }
    void _elegir();
    void _guardar();
    QLabel* muestra() const { return m_muestra; }
    QPushButton* boton_elegir() const { return m_elegir; }
    QPushButton* boton_guardar() const { return m_guardar; }

  private:
    void pintar_muestra();

    Database& m_db;
    bool m_guardado = false;
    QString m_color;
    QLabel* m_muestra = nullptr;
    QPushButton* m_elegir = nullptr;
    QPushButton* m_guardar = nullptr;
};

} // namespace configuracion_qt
} // namespace velmora
