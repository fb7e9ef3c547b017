#pragma once
// The invoice of one recorded sale: the receiver's form, the stamping through Facturama, the
// invoice log row of every attempt and the stamped PDF offered for saving; or, for a sale that
// already has a stamped invoice, that invoice's data and no way to stamp again.
//
// Interface thread only; the stamping and the downloads run on the background-work helper.
// While they run nothing closes the dialog: a stamping cannot be stopped safely.
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/kit/trabajo_qt.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class Database;

namespace factura_qt {
inline constexpr char TEXTO_LISTO[] = "Generar y timbrar";
inline constexpr char TEXTO_TIMBRANDO[] = "Timbrando...";
inline constexpr char TEXTO_YA_TIMBRADA[] = "Ya se timbró — no reintentar";
inline constexpr char TEXTO_SIN_RESPUESTA[] = "Revisa en Facturama — no reintentar";
inline constexpr char AVISO_SIN_RESPUESTA[] =
    "El PAC no confirmó el timbrado: revisa en tu cuenta de Facturama antes de volver a intentarlo.";
} // namespace factura_qt

class DialogoGenerarFactura : public Dialogo
{
    Q_OBJECT
  public:
    enum class Boton {
        listo,
        timbrando,
        muerto, // for the rest of the dialog's life
    };

    // A sale id without a sale shows "La venta no existe." and the dialog closes at once.
    DialogoGenerarFactura(QWidget* padre, Database& db, std::int64_t venta_id,
                          Pantalla::EmpleadoGetter empleado_getter = {});

    // False for a sale that does not exist: showing it closes it as rejected.
    bool valido() const { return m_valido; }
    // True when the sale already has a stamped invoice (the read-only view).
    bool ya_facturada() const { return m_ya_facturada; }
    Boton estado_boton() const { return m_estado; }

    QLineEdit* campo_rfc() const { return m_rfc; }
    QLineEdit* campo_nombre() const { return m_nombre; }
    QComboBox* lista_regimen() const { return m_regimen; }
    QComboBox* lista_uso() const { return m_uso; }
    QLineEdit* campo_cp() const { return m_cp; }
    QLabel* linea_estado() const { return m_estado_linea; }
    QLabel* aviso_sin_respuesta() const { return m_aviso; }
    QPushButton* boton_timbrar() const { return m_timbrar; }
    QPushButton* boton_cancelar() const { return m_cancelar; }

    void _generar();

    int exec() override;
    void open() override;
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* evento) override;

  private:
    struct Resultado;

    void armar_facturada(const Fila& timbrada);
    void armar_formulario(const Fila& venta, bool sin_respuesta);
    void poner_boton(Boton estado);
    void al_timbrar(Resultado r, const std::string& rfc, const std::string& nombre);
    void sin_respuesta(const std::string& texto, const std::string& rfc, const std::string& nombre);
    void guardar_pdf_timbrado(const std::string& pdf);
    std::string empleado() const;

    Database& m_db;
    std::int64_t m_venta_id;
    Pantalla::EmpleadoGetter m_empleado_getter;
    bool m_valido = true;
    bool m_ya_facturada = false;
    bool m_hubo_sin_respuesta = false;
    double m_total = 0;
    Boton m_estado = Boton::listo;

    QLineEdit* m_rfc = nullptr;
    QLineEdit* m_nombre = nullptr;
    QComboBox* m_regimen = nullptr;
    QComboBox* m_uso = nullptr;
    QLineEdit* m_cp = nullptr;
    QLabel* m_estado_linea = nullptr;
    QLabel* m_aviso = nullptr;
    QPushButton* m_timbrar = nullptr;
    QPushButton* m_cancelar = nullptr;
    trabajo::Trabajos m_trabajos{this};
};

} // namespace velmora
