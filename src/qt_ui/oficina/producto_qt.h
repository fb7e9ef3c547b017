/*
 * Declares two modal-style forms that leave their outcome in a member for the opener to read
 * afterwards: the first an optional station id, the second a saved flag. The product form keeps
 * the rows it was given, the database and a way to ask for the current employee, and splits saving
 * into settling the category and writing the result. The accessors hand out the widgets
 * themselves, so a caller can fill in the fields and then run _guardar directly.
 */
#pragma once
// The product form (a new dish with its one presentation, or a product with one of its
// presentations) and the one-time question of which station prepares a new category.
// Interface thread only.
#include "datos/catalogo_comun.h"
#include "datos/database.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace velmora {

inline constexpr const char* SIN_AREA = "(No se prepara)";

class DialogoAreaDeCategoria : public Dialogo
{
    Q_OBJECT
  public:
    // The stations come in as a list, and the buttons are kept in a vector because their number is
    // known only at run time.
    DialogoAreaDeCategoria(QWidget* padre, const QString& categoria, const std::vector<FilaArea>& areas);

    // The chosen station; nothing when decided later or closed.
    const std::optional<std::int64_t>& resultado() const { return m_resultado; }
    const std::vector<QPushButton*>& botones_de_area() const { return m_botones; }
    QPushButton* boton_despues() const { return m_despues; }

  private:
    std::optional<std::int64_t> m_resultado;
    std::vector<QPushButton*> m_botones;
    QPushButton* m_despues = nullptr;
};

class FormularioProducto : public Dialogo
{
    Q_OBJECT
  public:
    // The product and the presentation are taken by value, so the form works on its own copies and
    // the caller's rows may go away. puede_editar_precios has no member to hold it, while
    // confirmar_antes_guardar lives on as m_confirmar.
    FormularioProducto(QWidget* padre, Database& db, std::optional<FilaProducto> producto = std::nullopt,
                       std::optional<FilaVariante> variante = std::nullopt, bool puede_editar_precios = true,
                       bool confirmar_antes_guardar = false, Pantalla::EmpleadoGetter empleado_getter = {});

    bool guardado() const { return m_guardado; }
    void _guardar();

    QLineEdit* campo_codigo() const { return m_codigo; }
    QLineEdit* campo_nombre() const { return m_nombre; }
    QLineEdit* campo_descripcion() const { return m_descripcion; }
    QComboBox* combo_categoria() const { return m_categoria; }
    QComboBox* combo_area() const { return m_area; }
    QComboBox* combo_proveedor() const { return m_proveedor; }
    QDoubleSpinBox* campo_costo() const { return m_costo; }
    QDoubleSpinBox* campo_venta() const { return m_venta; }
    QSpinBox* campo_stock() const { return m_stock; }
    QComboBox* combo_minimo() const { return m_minimo; }
    QLineEdit* campo_presentacion() const { return m_presentacion; }
    QLabel* aviso() const { return m_aviso; }
    QPushButton* boton_guardar() const { return m_guardar; }
    QPushButton* boton_cancelar() const { return m_cancelar; }

  private:
    void cargar();
    void llenar_categorias();
    void proponer_area();
    void al_cambiar_minimo();
    // The stored form of the typed category, or nothing when saving must stop.
    std::optional<std::string> resolver_categoria(const std::string& tecleada);
    // The station travels as an optional id, so having none needs no reserved number.
    void escribir(const std::string& nombre, const std::string& categoria,
                  std::optional<std::int64_t> area_id, const catalogo_comun::AjusteDeStock& ajuste);
    std::optional<std::string> usuario() const;

    // Held by reference: the database must outlive the dialog.
    Database& m_db;
    std::optional<FilaProducto> m_producto;
    std::optional<FilaVariante> m_variante;
    bool m_confirmar;
    // A callable rather than a name, so the employee can be asked for when needed instead of being
    // fixed at construction.
    Pantalla::EmpleadoGetter m_empleado_getter;
    bool m_guardado = false;
    bool m_guardando = false;

    QLineEdit* m_codigo = nullptr;
    QLineEdit* m_nombre = nullptr;
    QLineEdit* m_descripcion = nullptr;
    QComboBox* m_categoria = nullptr;
    QComboBox* m_area = nullptr;
    QComboBox* m_proveedor = nullptr;
    QDoubleSpinBox* m_costo = nullptr;
    QDoubleSpinBox* m_venta = nullptr;
    QSpinBox* m_stock = nullptr;
    QComboBox* m_minimo = nullptr;
    QLineEdit* m_presentacion = nullptr;
    QLabel* m_aviso = nullptr;
    QPushButton* m_guardar = nullptr;
    QPushButton* m_cancelar = nullptr;
};

} // namespace velmora
