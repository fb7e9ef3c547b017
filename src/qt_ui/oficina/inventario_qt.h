#pragma once
// The inventory page: every active presentation, low stock first, with adding products and
// pieces, editing a product whole, the PDF of the list and deleting a presentation.
// Interface thread only.
#include "datos/database.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <functional>

class QLabel;
class QPushButton;
class QSpinBox;

namespace velmora {

inline constexpr const char* FONDO_STOCK_BAJO = estilos_qt::FONDO_FALTA;
inline constexpr const char* FONDO_STOCK_BAJO_OSCURO = estilos_qt::FONDO_FALTA_OSCURO;

// Low: the product counts stock and the stock is at or below the minimum (alerts aside).
bool stock_bajo(const Fila& variante);
// The product name, and the presentation in parentheses when there is one.
QString nombre_mostrado(const Fila& variante);
QString texto_stock(const Fila& variante);
QString texto_minimo(const Fila& variante);

class DialogoAgregarStock : public Dialogo
{
    Q_OBJECT
  public:
    DialogoAgregarStock(QWidget* padre, Database& db, const FilaVariante& variante,
                        Pantalla::EmpleadoGetter empleado_getter = {});

    bool guardado() const { return m_guardado; }
    void _agregar();

    QSpinBox* campo_cantidad() const { return m_cantidad; }
    QLineEdit* campo_nota() const { return m_nota; }
    QLabel* queda() const { return m_queda; }
    QPushButton* boton_agregar() const { return m_agregar; }

  private:
    Database& m_db;
    FilaVariante m_variante;
    Pantalla::EmpleadoGetter m_empleado_getter;
    bool m_guardado = false;
    bool m_guardando = false;
    QSpinBox* m_cantidad = nullptr;
    QLineEdit* m_nota = nullptr;
    QLabel* m_queda = nullptr;
    QPushButton* m_agregar = nullptr;
};

class TabInventario : public PantallaTabla
{
    Q_OBJECT
  public:
    TabInventario(Database& db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                  bool puede_agregar_producto = true, bool puede_editar_precios = true,
                  bool puede_eliminar_producto = true, std::function<void()> on_cambio = {},
                  QWidget* padre = nullptr);

    void refrescar() override;
    void _agregar_producto();
    void _agregar_cantidad();
    void _editar();
    void _exportar();
    // "📥 Importar / Exportar menú": the menu dialog; the list refreshes when it closes.
    void _importar();
    void _eliminar();
    // The document's filter line and its rows (the urgency order, whatever the view's sort).
    QString linea_del_filtro() const;
    const Filas& filas_para_exportar() const;

    // Absent when the employee's rights leave them out.
    QPushButton* boton_agregar_producto() const { return m_agregar_producto; }
    QPushButton* boton_agregar_cantidad() const { return m_agregar_cantidad; }
    QPushButton* boton_editar() const { return m_editar; }
    QPushButton* boton_exportar() const { return m_exportar; }
    QPushButton* boton_importar() const { return m_importar; }
    QPushButton* boton_eliminar() const { return m_eliminar; }

  protected:
    std::vector<Columna> columnas() override;
    Filas buscar(const std::string& texto) override;
    void poner_botones(QHBoxLayout* barra) override;
    void al_doble_clic() override;
    QString texto_pie(const Filas& filas) override;
    QString titulo() const override;
    QString ayuda_busqueda() const override;
    FuncionColor fondo_fila() override;

  private:
    void poner_estado();
    // Refresh, then tell the register.
    void cambio();
    void se_fue();

    EmpleadoGetter m_empleado_getter;
    bool m_puede_agregar;
    bool m_puede_editar_precios;
    bool m_puede_eliminar;
    std::function<void()> m_on_cambio;
    QPushButton* m_agregar_producto = nullptr;
    QPushButton* m_agregar_cantidad = nullptr;
    QPushButton* m_editar = nullptr;
    QPushButton* m_exportar = nullptr;
    QPushButton* m_importar = nullptr;
    QWidget* m_tira = nullptr; // the buttons' own row
    QPushButton* m_eliminar = nullptr;
};

} // namespace velmora
