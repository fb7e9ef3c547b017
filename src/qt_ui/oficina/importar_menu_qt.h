/*
 * Keeps one import attempt as plain state: the path, an optional column map, the imported rows,
 * the plan with its per-row entries and a list of problems, beside the widgets of the dialog. The
 * caller hands in the database, a getter for the employee and a callback. The inventory page runs
 * the dialog modally and reloads its own list both from that callback and once the dialog has
 * closed. The accessors give out the plan by reference and the widgets by pointer, so neither may
 * be used after the dialog is gone.
 */
#pragma once
// The menu import and export dialog: a file from another system previewed row by row (what will
// be created, added or skipped) before one all-or-nothing import; the current menu exported in
// the same form, and a template to fill in. Interface thread only.
#include "datos/compras.h"
#include "oficina/importar_menu.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace velmora {

class Database;
class ModeloTabla;
class TablaProporcional;

// One member of GRIS_CLARO is picked at compile time, so this grey is the same whichever theme is
// on.
inline constexpr const char* GRIS_OMITIDO = estilos_qt::GRIS_CLARO.claro;
inline constexpr const char* COLOR_PROBLEMAS = estilos_qt::AMBAR_PROBLEMAS;
inline constexpr int PROBLEMAS_A_LA_VISTA = 8;

class DialogoImportarMenu : public DialogoQueCabe
{
    Q_OBJECT
  public:
    // The map lists, left to right.
    static constexpr std::array<const char*, 7> CAMPOS_DEL_MAPA{
        "nombre", "precio_venta", "categoria", "presentacion", "precio_costo", "area", "codigo"};

    // The database is held by reference and must outlive the dialog. A caller that leaves out the
    // last argument grants the right to add products; the inventory page passes its own flag
    // instead.
    DialogoImportarMenu(QWidget* padre, Database& db, Pantalla::EmpleadoGetter empleado_getter,
                        std::function<void()> on_importado, bool puede_agregar_producto = true);

    const std::vector<RenglonDelPlan>& plan() const { return m_plan; }
    ModeloTabla* modelo() const { return m_modelo; }
    TablaProporcional* tabla() const { return m_tabla; }
    QComboBox* lista_de_partes() const { return m_partes; }
    QWidget* fila_de_partes() const { return m_fila_partes; }
    QWidget* caja_del_mapa() const { return m_caja_mapa; }
    QComboBox* lista_del_mapa(const std::string& campo) const;
    QLabel* archivo() const { return m_archivo; }
    QLabel* resumen() const { return m_resumen; }
    QLabel* problemas() const { return m_problemas; }
    QPushButton* boton_importar() const { return m_importar; }
    QPushButton* boton_elegir() const { return m_elegir; }
    QPushButton* boton_plantilla() const { return m_boton_plantilla; }
    QPushButton* boton_exportar() const { return m_exportar; }

  private:
    void _elegir_archivo();
    void _leer_con_lo_elegido();
    void _al_cambiar_parte();
    void _al_cambiar_mapa();
    void _llenar_mapa(const std::vector<std::string>& encabezados, const importar_menu::MapaDeColumnas& mapa);
    void _pintar();
    void _importar();
    void _guardar_plantilla();
    void _exportar();

    Database& m_db;
    Pantalla::EmpleadoGetter m_empleado;
    std::function<void()> m_on_importado;
    bool m_puede_agregar;

    QString m_ruta;
    std::optional<importar_menu::MapaDeColumnas> m_mapa; // nothing: guess it
    std::vector<RenglonImportado> m_filas;
    std::vector<RenglonDelPlan> m_plan;
    std::vector<std::string> m_lista_problemas;
    bool m_importando = false;

    QLabel* m_archivo = nullptr;
    QPushButton* m_elegir = nullptr;
    QPushButton* m_boton_plantilla = nullptr;
    QPushButton* m_exportar = nullptr;
    ModeloTabla* m_modelo = nullptr;
    TablaProporcional* m_tabla = nullptr;
    QWidget* m_fila_partes = nullptr;
    QComboBox* m_partes = nullptr;
    QWidget* m_caja_mapa = nullptr;
    // The length repeats the size of CAMPOS_DEL_MAPA as a literal, so a change to that list must
    // change this too. The braces start every pointer at null.
    std::array<QComboBox*, 7> m_mapas{};
    QLabel* m_resumen = nullptr;
    QLabel* m_problemas = nullptr;
    QPushButton* m_importar = nullptr;
};

} // namespace velmora
