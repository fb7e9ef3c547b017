#pragma once
// The preparation stations and the printer of each, so a dish captured at the desk prints by
// itself where it is made; and who may move a station's dishes from a tablet.
// Interface thread only; the test print is sent from a worker thread.
#include "datos/catalogo.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/kit/trabajo_qt.h"

#include <optional>

class QComboBox;
class QPushButton;

namespace velmora {

class ModeloTabla;
class OrdenNatural;
class TablaProporcional;

// The stations' own dialogs; in a namespace of their own because the output dialog has a
// printer chooser of the same name.
namespace areas_qt {

// What the list shows for a station without printer.
inline constexpr char SIN_IMPRESORA[] = "— sin impresora, solo pantalla —";

class DialogoAreas : public DialogoQueCabe
{
    Q_OBJECT
  public:
    DialogoAreas(QWidget* padre, Database& db, Pantalla::EmpleadoGetter empleado_getter = {});

    void refrescar();

    TablaProporcional* tabla() const { return m_tabla; }
    ModeloTabla* modelo() const { return m_modelo; }
    OrdenNatural* orden() const { return m_orden; }
    QPushButton* boton_asignar() const { return m_asignar; }
    QPushButton* boton_probar() const { return m_probar; }
    QPushButton* boton_quitar() const { return m_quitar; }
    QPushButton* boton_despacho() const { return m_despacho; }
    QPushButton* boton_agregar() const { return m_agregar; }
    // A test paper is on its way to the printer.
    bool imprimiendo() const { return m_trabajos.ocupado(); }

    void done(int resultado) override;

  private:
    std::optional<FilaArea> seleccionada();
    void asignar();
    void probar();
    void quitar();
    void cambiar_despacho();
    void agregar();
    void ocupar(bool ocupado);
    std::optional<std::string> login() const;

    Database& m_db;
    Pantalla::EmpleadoGetter m_empleado_getter;
    ModeloTabla* m_modelo = nullptr;
    TablaProporcional* m_tabla = nullptr;
    OrdenNatural* m_orden = nullptr;
    QPushButton* m_asignar = nullptr;
    QPushButton* m_probar = nullptr;
    QPushButton* m_quitar = nullptr;
    QPushButton* m_despacho = nullptr;
    QPushButton* m_agregar = nullptr;
    trabajo::Trabajos m_trabajos{this};
};

// Picks one station's printer; accepted when a printer name (possibly none) was saved.
class DialogoElegirImpresora : public Dialogo
{
    Q_OBJECT
  public:
    DialogoElegirImpresora(QWidget* padre, Database& db, FilaArea area,
                           Pantalla::EmpleadoGetter empleado_getter = {});

    QComboBox* campo() const { return m_campo; }
    // The candidates in the order offered.
    QStringList candidatas() const;
    // The no-printer warning, shown only when the search found nothing and nothing is known.
    QLabel* aviso() const { return m_aviso; }
    QPushButton* boton_guardar() const { return m_guardar; }
    // The installed printers are still being looked for (lpstat may take seconds).
    bool detectando() const { return m_trabajos.ocupado(); }

  private:
    void guardar();
    void poner_encontradas(const std::vector<std::string>& encontradas);

    Database& m_db;
    FilaArea m_area;
    Pantalla::EmpleadoGetter m_empleado_getter;
    QComboBox* m_campo = nullptr;
    QLabel* m_aviso = nullptr;
    QPushButton* m_guardar = nullptr;
    QStringList m_conocidas; // known to the store, then the current printer
    trabajo::Trabajos m_trabajos{this};
};

} // namespace areas_qt
} // namespace velmora
