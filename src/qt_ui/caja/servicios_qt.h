/*
 * Pairs a modal form that saves one service with a list screen that opens it. The form reports
 * through guardado(), and the screen passes successful changes on through a callback. Both work on
 * a database they do not own.
 */
#pragma once
// The service-charges screen (charges that are not merchandise: corkage, delivery, room hire)
// and its add/edit form. Interface thread only.
#include "datos/personas.h"
#include "qt_ui/kit/formularios_qt.h"

#include <functional>
#include <optional>

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

namespace velmora {

class FormularioServicio : public Dialogo
{
    Q_OBJECT
  public:
    // With no row the form adds a service; with one it starts filled in and edits that row.
    FormularioServicio(QWidget* padre, Database& db, std::optional<FilaServicio> servicio = std::nullopt);

    bool guardado() const { return m_guardado; }
    QLineEdit* campo_nombre() const { return m_nombre; }
    QDoubleSpinBox* campo_costo() const { return m_costo; }
    QPushButton* boton_guardar() const { return m_guardar; }

  private:
    void _guardar();

    // Held by reference, so the database must outlive the form.
    Database& m_db;
    // The form's own copy of the row, which also marks edit mode for its whole life.
    std::optional<FilaServicio> m_servicio;
    QLineEdit* m_nombre = nullptr;
    QDoubleSpinBox* m_costo = nullptr;
    QPushButton* m_guardar = nullptr;
    // Becomes true only after the database call has returned without throwing.
    bool m_guardado = false;
    // True while _guardar() runs, to block a nested call.
    bool m_guardando = false;
};

class TabServicios : public PantallaDeFichas
{
    Q_OBJECT
  public:
    TabServicios(Database& db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                 std::function<void()> on_cambio = {}, QWidget* padre = nullptr);

    QPushButton* boton_agregar() const { return m_agregar; }
    QPushButton* boton_editar() const { return m_editar; }
    QPushButton* boton_eliminar() const { return m_eliminar; }

  protected:
    std::vector<Columna> columnas() override;
    Filas buscar(const std::string& texto) override;
    void poner_botones(QHBoxLayout* barra) override;
    // The row is copied into the optional, so the form does not depend on the list's own row.
    void editar(const Fila& fila) override { _abrir_formulario(fila); }
    QString texto_pie(const Filas& filas) override;
    QString titulo() const override { return QStringLiteral("✨  Servicios"); }
    QString ayuda_busqueda() const override { return QStringLiteral("(nombre del servicio)"); }

  private:
    void _abrir_formulario(std::optional<FilaServicio> servicio);
    void _eliminar(const Fila& fila);

    // May be empty; test it before each call.
    std::function<void()> m_on_cambio;
    QPushButton* m_agregar = nullptr;
    QPushButton* m_editar = nullptr;
    QPushButton* m_eliminar = nullptr;
};

} // namespace velmora
