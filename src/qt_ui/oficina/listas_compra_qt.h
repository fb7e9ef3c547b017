/*
 * Declares the editor for one list and the dialog that manages the saved ones. The manager opens
 * the editor with its own database reference and employee getter, and gives a chosen list with its
 * rows to a callback supplied by its creator. The raw widget pointers that both classes expose
 * belong to Qt's parent tree, so callers may use them while the dialog lives but must not delete
 * them.
 */
#pragma once
// Shopping lists: what to order, how many and at what expected cost, optionally for one
// supplier. Saving, printing or deleting a list never touches stock, costs or cash; "Pasarla a
// la compra" only fills the purchases cart. Interface thread only.
#include "datos/compras.h"
#include "datos/fila.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <functional>
#include <optional>
#include <vector>

// Forward declarations are enough because only pointers appear here; code that calls into these
// widgets has to include their headers.
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class ModeloTabla;
class OrdenNatural;
class TablaProporcional;

// Only a label: _guardar() recognises this choice by its empty data, so changing the text does not
// change what is stored.
inline constexpr char SIN_PROVEEDOR[] = "Sin definir";
// Passed to buscar_variantes() as the limit for one search.
inline constexpr int MAXIMO_RESULTADOS = 30;

QString descripcion_de(const Fila& variante);
QString nombre_con_variante(const ArticuloListaCompra& item);
double total_estimado(const std::vector<ArticuloListaCompra>& items);

class DialogoEditarLista : public DialogoQueCabe
{
    Q_OBJECT
  public:
    DialogoEditarLista(QWidget* padre, Database& db, std::optional<std::int64_t> lista_id,
                       Pantalla::EmpleadoGetter empleado_getter);

    // Adds one item; the same presentation adds to its quantity (a non-zero cost replaces).
    void sumar_item(const ArticuloListaCompra& item);

    // Stays false after a cancel or a refused save.
    bool guardado = false;
    // Refers to the live vector: adding or removing items can invalidate iterators and element
    // references taken from it.
    const std::vector<ArticuloListaCompra>& items() const { return m_items; }
    QLineEdit* nombre() const { return m_nombre; }
    QComboBox* proveedor() const { return m_proveedor; }
    QLineEdit* buscar() const { return m_buscar; }
    ModeloTabla* resultados() const { return m_resultados; }
    TablaProporcional* tabla_resultados() const { return m_tabla_resultados; }
    ModeloTabla* modelo_items() const { return m_modelo_items; }
    TablaProporcional* tabla_items() const { return m_tabla_items; }
    QLineEdit* notas() const { return m_notas; }
    QLabel* estimado() const { return m_estimado; }
    QPushButton* boton_sugerir() const { return m_sugerir; }
    QPushButton* boton_agregar() const { return m_agregar; }
    QPushButton* boton_quitar() const { return m_quitar; }
    QPushButton* boton_vaciar() const { return m_vaciar; }
    QPushButton* boton_guardar() const { return m_guardar; }

  private:
    void _buscar();
    void _agregar();
    void _sugerir();
    void _quitar();
    void _pintar();
    void _guardar();

    // Held by reference, so the database must outlive the dialog.
    Database& m_db;
    // Empty for a new list until _guardar() receives an id.
    std::optional<std::int64_t> m_lista_id;
    Pantalla::EmpleadoGetter m_empleado;
    // Its order is that of the model rows, which _quitar() depends on.
    std::vector<ArticuloListaCompra> m_items;
    // True while _guardar() runs, message boxes included.
    bool m_guardando = false;

    QLineEdit* m_nombre = nullptr;
    QComboBox* m_proveedor = nullptr;
    QLineEdit* m_buscar = nullptr;
    QPushButton* m_sugerir = nullptr;
    ModeloTabla* m_resultados = nullptr;
    TablaProporcional* m_tabla_resultados = nullptr;
    // Maps a row of the sorted view to the model row.
    OrdenNatural* m_orden_resultados = nullptr;
    QPushButton* m_agregar = nullptr;
    QPushButton* m_quitar = nullptr;
    QPushButton* m_vaciar = nullptr;
    ModeloTabla* m_modelo_items = nullptr;
    TablaProporcional* m_tabla_items = nullptr;
    OrdenNatural* m_orden_items = nullptr;
    QLineEdit* m_notas = nullptr;
    QLabel* m_estimado = nullptr;
    QPushButton* m_guardar = nullptr;
};

class DialogoListasCompra : public DialogoQueCabe
{
    Q_OBJECT
  public:
    using PasarACompra = std::function<void(const Fila& lista, const Filas& detalle)>;
    // Without on_pasar_a_compra the dialog still works, but _pasar() returns at once.
    DialogoListasCompra(QWidget* padre, Database& db, Pantalla::EmpleadoGetter empleado_getter,
                        PasarACompra on_pasar_a_compra = {});

    void refrescar();
    ModeloTabla* modelo() const { return m_modelo; }
    TablaProporcional* tabla() const { return m_tabla; }
    QPushButton* boton_nueva() const { return m_nueva; }
    QPushButton* boton_abrir() const { return m_abrir; }
    QPushButton* boton_pasar() const { return m_pasar; }
    QPushButton* boton_imprimir() const { return m_imprimir; }
    QPushButton* boton_eliminar() const { return m_eliminar; }

  private:
    // Nothing, after a warning, when no row is selected.
    std::optional<Fila> elegida();
    // The chosen list read again; nothing (after telling the user and reloading) when it is gone.
    std::optional<std::pair<Fila, Filas>> leer_elegida();
    void _nueva();
    void _abrir();
    void _pasar();
    void _imprimir();
    void _eliminar();

    Database& m_db;
    Pantalla::EmpleadoGetter m_empleado;
    PasarACompra m_pasar_a_compra;
    // True while _pasar() runs; bars a second pass started from a nested event loop.
    bool m_pasando = false;

    ModeloTabla* m_modelo = nullptr;
    TablaProporcional* m_tabla = nullptr;
    OrdenNatural* m_orden = nullptr;
    QPushButton* m_nueva = nullptr;
    QPushButton* m_abrir = nullptr;
    QPushButton* m_pasar = nullptr;
    QPushButton* m_imprimir = nullptr;
    QPushButton* m_eliminar = nullptr;
};

} // namespace velmora
