#pragma once
// The cash shift at the desk: opening it (at start-up and from the top bar), the cash cut, the
// shift action the top bar and the register share, the register's button maker, and the two
// small interfaces through which the main window and the register reach each other without
// including each other. Interface thread only.
#include "datos/dinero.h"
#include "datos/fila.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class Database;

// What the main window asks of the register screen. The screen registered as "ventas"
// implements it (class TabVentas : public Pantalla, public CajaRegistradora); without one the
// window hands no bill over and counts no held sale.
class CajaRegistradora
{
  public:
    virtual ~CajaRegistradora() = default;

    // How many sales are held (kept in memory only, oldest first).
    virtual std::size_t ventas_en_espera() const = 0;
    // Resumes the oldest held sale into the cart (asking first when the cart is not empty).
    virtual void _ver_en_espera() = 0;
    // The shift button's action: the cut with an open shift, else the opening.
    virtual void _turno() = 0;
    // The cash cut of the open shift; callers read turno_abierto again afterwards.
    virtual void _cerrar_turno() = 0;
    // Loads an account (the whole order, or one person) as a bill; false when it was refused.
    virtual bool cargar_comanda(std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num) = 0;
    // Opens the checkout for the cart, exactly as "Finalizar venta".
    virtual void cobrar_ahora() = 0;
    // Runs the product search again with the field's current text.
    virtual void _buscar() = 0;
};

// What a screen asks of the window that holds it. The main window implements it.
class VentanaConTurno
{
  public:
    virtual ~VentanaConTurno() = default;
    // Repaints the top bar's shift button from the store.
    virtual void pintar_turno() = 0;
};

// The cash-shift opening: the amount, with the factory sheet when there is no parent.
// (No Q_OBJECT: the header has no source of its own name for the meta-object compiler.)
class DialogoAbrirTurno : public Dialogo
{
  public:
    explicit DialogoAbrirTurno(QWidget* padre = nullptr, Database* db = nullptr);

    // The amount typed (meaningful once accepted).
    double monto() const;
    QDoubleSpinBox* campo_monto() const { return m_monto; }
    QPushButton* boton_abrir() const { return m_abrir; }
    QPushButton* boton_cancelar() const { return m_cancelar; }

  private:
    QDoubleSpinBox* m_monto = nullptr;
    QPushButton* m_abrir = nullptr;
    QPushButton* m_cancelar = nullptr;
};

// The cash cut of one open shift: the breakdown, the counted cash with its live difference,
// the notes and the close. Accepted only when it closed the shift.
class DialogoCerrarTurno : public Dialogo
{
  public:
    // `turno` is the open shift's row (turno_abierto).
    DialogoCerrarTurno(QWidget* padre, Database& db, const Fila& turno);

    bool cerrado() const { return m_cerrado; }
    double esperado() const { return m_esperado; }
    // Counted less expected, as shown.
    double diferencia() const;

    QDoubleSpinBox* campo_contado() const { return m_contado; }
    QLineEdit* campo_notas() const { return m_notas; }
    QLabel* etiqueta_diferencia() const { return m_diferencia; }
    QPushButton* boton_cerrar() const { return m_cerrar; }
    QPushButton* boton_cancelar() const { return m_cancelar; }
    // Each breakdown row as shown: label and amount text.
    std::vector<std::pair<QString, QString>> renglones() const;

  private:
    void pintar_diferencia();
    void _cerrar();

    Database& m_db;
    std::int64_t m_turno_id = 0;
    std::string m_quien_abrio;
    double m_esperado = 0.0;
    bool m_cerrado = false;
    bool m_cerrando = false;
    std::vector<std::pair<QLabel*, QLabel*>> m_renglones;
    QDoubleSpinBox* m_contado = nullptr;
    QLineEdit* m_notas = nullptr;
    QLabel* m_diferencia = nullptr;
    QPushButton* m_cerrar = nullptr;
    QPushButton* m_cancelar = nullptr;
};

namespace caja_qt {

// The register's button: pointing hand, at least 34 px high (46 when large), estilo_boton,
// the help of ayuda_de for its caption as tooltip, never an auto-default.
QPushButton* _boton(const QString& texto, const QString& fondo, std::function<void()> al_pulsar,
                    const QString& color_texto = QStringLiteral("white"), bool grande = false,
                    QWidget* padre = nullptr);

// The register's name for the program's one money formatter ("1,234.50").
inline constexpr auto& cifra = monto_con_comas_q;

// Opens a shift for `usuario` (no parent at start-up): the amount, its confirmation, the store,
// and config monto_caja_inicial. True only when a shift was opened.
bool abrir_turno(QWidget* padre, Database& db, const std::optional<std::string>& usuario);

// The cash cut of the open shift, if any (modal, parented to `padre`). True when it closed the
// shift; false when it was cancelled or no shift was open.
bool cerrar_turno(QWidget* padre, Database& db);

// The shift action: the cut with an open shift, else the opening for `usuario`. Returns
// nothing: callers read turno_abierto again and repaint.
void turno(QWidget* padre, Database& db, const std::optional<std::string>& usuario);

// Asks the top-level window of `desde` to repaint its shift button, when it offers one.
void pintar_turno_de_la_ventana(QWidget* desde);

} // namespace caja_qt

} // namespace velmora
