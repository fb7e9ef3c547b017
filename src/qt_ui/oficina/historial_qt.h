#pragma once
// The two read-only look-back screens: the Tickets page (every recorded sale, its receipt and
// its invoice) and the audit log. Neither edits or deletes a row. Interface thread only.
#include "datos/database.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QDateEdit;
class QPushButton;

namespace velmora {

// The payment method exactly as stored, or "—".
QString etiqueta_metodo(const std::optional<std::string>& metodo_pago);

class TabHistorial : public PantallaTabla
{
    Q_OBJECT
  public:
    // Opens the invoice of a sale (modal); empty: the button does nothing yet.
    using AbridorDeFactura = std::function<void(QWidget* padre, Database& db, std::int64_t venta_id,
                                                EmpleadoGetter empleado_getter)>;

    TabHistorial(Database& db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                 QWidget* padre = nullptr);

    void refrescar() override;
    void _reimprimir();
    void _facturar();
    void fijar_abridor_de_factura(AbridorDeFactura abridor) { m_abrir_factura = std::move(abridor); }

    QPushButton* boton_reimprimir() const { return m_reimprimir; }
    QPushButton* boton_factura() const { return m_factura; }
    // How many times the whole history was read (keystrokes only filter).
    int lecturas() const { return m_lecturas; }

  protected:
    std::vector<Columna> columnas() override;
    Filas buscar(const std::string& texto) override;
    void poner_botones(QHBoxLayout* barra) override;
    void al_doble_clic() override;
    QString texto_pie(const Filas& filas) override;
    QString titulo() const override;
    QString ayuda_busqueda() const override;

  private:
    // The sale a model row points at (rows hold only the id and the position in m_ventas).
    const Database::VentaDelHistorial* venta_de(const Fila& f) const;
    void leer();
    void poner_estado();

    EmpleadoGetter m_empleado_getter;
    AbridorDeFactura m_abrir_factura;
    std::vector<Database::VentaDelHistorial> m_ventas;
    // Lower-cased once per read: client, login and method of each sale.
    std::vector<std::array<std::string, 3>> m_claves;
    std::optional<std::string> m_texto_anterior;
    int m_lecturas = 0;
    QPushButton* m_reimprimir = nullptr;
    QPushButton* m_factura = nullptr;
};

class TabAuditoria : public PantallaTabla
{
    Q_OBJECT
  public:
    static const std::array<std::pair<const char*, const char*>, 21> ETIQUETAS_ACCION;
    // The label of an action code, the code itself without a label, or "—".
    static QString etiqueta_de(const std::optional<std::string>& accion);
    static const std::map<std::string, std::string>& etiquetas();

    TabAuditoria(Database& db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                 QWidget* padre = nullptr);

    // ("yyyy-MM-dd", "yyyy-MM-dd") while filtering by date, else two empty texts.
    std::pair<QString, QString> rango() const;
    QString periodo_texto() const;
    // The document's filter line: the period and, with a search, "  |  Búsqueda: \"…\"".
    QString linea_del_filtro() const;
    void _exportar();
    void _ver_todo();

    QCheckBox* filtro_fecha() const { return m_filtrar; }
    QDateEdit* campo_desde() const { return m_desde; }
    QDateEdit* campo_hasta() const { return m_hasta; }
    QPushButton* boton_ver_todo() const { return m_ver_todo; }
    QPushButton* boton_exportar() const { return m_exportar; }
    int consultas() const { return m_consultas; }

  protected:
    std::vector<Columna> columnas() override;
    Filas buscar(const std::string& texto) override;
    void poner_botones(QHBoxLayout* barra) override;
    QString texto_pie(const Filas& filas) override;
    QString titulo() const override;
    QString ayuda_busqueda() const override;

  private:
    void al_cambiar_fecha();

    QCheckBox* m_filtrar = nullptr;
    QWidget* m_filtros = nullptr;
    QDateEdit* m_desde = nullptr;
    QDateEdit* m_hasta = nullptr;
    QPushButton* m_ver_todo = nullptr;
    QPushButton* m_exportar = nullptr;
    int m_consultas = 0;
};

} // namespace velmora
