#pragma once
// The receipt's three dialogs: its look with a live preview (DialogoConfigTicket), the known
// printers with detection (DialogoImpresoras) and the receipt of one saved sale, shown and
// printed (DialogoTicket). Interface thread only; detection and printing run on workers.
#include "documentos/ticket.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/kit/trabajo_qt.h"

#include <QPixmap>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace velmora {

class Database;

inline constexpr std::array<int, 6> TAMANOS_LETRA{20, 22, 24, 26, 28, 30};
inline constexpr int ANCHO_PREVIA = 430;
inline constexpr int ALTO_PREVIA = 520;

// The width an image may take inside a preview box without a horizontal bar; at least 50.
int ancho_util(const QScrollArea* caja);
// Scaled smoothly to exactly that width, keeping proportions; unchanged when empty or already so.
QPixmap ajustar_al_ancho(const QPixmap& imagen, int ancho);
// The document image as a toolkit picture (RGBA, its own copy of the bytes, no file).
QPixmap pixmap_de(const ImagenDocumento& imagen);

// The offered size nearest the stored one (a tie goes to the smaller).
int posicion_tamano_cercano(double tamano);
// The paper of ANCHOS_PAPEL_TICKET nearest the stored width (a tie goes to the first).
int posicion_papel_cercano(int ancho_px);

// A preview box of the fixed size: scrolls vertically only, picture at the top, centred.
class CajaPrevia;

class DialogoConfigTicket : public Dialogo
{
    Q_OBJECT
  public:
    DialogoConfigTicket(QWidget* padre, Database& db,
                        std::optional<std::string> nombre_negocio = std::nullopt);

    bool guardado() const { return m_guardado; }
    ConfigTicket config_actual() const;

    QComboBox* combo_fuente() const { return m_fuente; }
    QComboBox* combo_tamano() const { return m_tamano; }
    QComboBox* combo_papel() const { return m_papel; }
    QComboBox* combo_escala() const { return m_escala; }
    QLineEdit* campo_texto() const { return m_texto; }
    QComboBox* combo_posicion() const { return m_posicion; }
    ModeloTabla* modelo_campos() const { return m_modelo; }
    QTableView* tabla_campos() const;
    QLabel* previa() const;
    QPushButton* boton_guardar() const { return m_guardar; }

    void _agregar();
    void _quitar();
    void _guardar();
    void previa_de_nuevo();

  private:
    void pintar_campos();

    Database& m_db;
    std::string m_nombre;
    ConfigTicket m_guardada;
    std::vector<CampoExtra> m_campos;
    bool m_guardado = false;
    QComboBox* m_fuente = nullptr;
    QComboBox* m_tamano = nullptr;
    QComboBox* m_papel = nullptr;
    QComboBox* m_escala = nullptr;
    QCheckBox* m_logo = nullptr;
    QCheckBox* m_negrita = nullptr;
    QLineEdit* m_texto = nullptr;
    QComboBox* m_posicion = nullptr;
    ModeloTabla* m_modelo = nullptr;
    TablaProporcional* m_tabla = nullptr;
    OrdenNatural* m_proxy = nullptr;
    CajaPrevia* m_previa = nullptr;
    QPushButton* m_guardar = nullptr;
};

class DialogoImpresoras : public Dialogo
{
    Q_OBJECT
  public:
    DialogoImpresoras(QWidget* padre, Database& db);

    void refrescar();
    void _detectar();
    void _predeterminada();
    void _eliminar();

    ModeloTabla* modelo() const { return m_modelo; }
    TablaProporcional* tabla() const { return m_tabla; }
    QPushButton* boton_detectar() const { return m_detectar; }
    QLabel* ocupado() const { return m_ocupado; }
    bool detectando() const { return m_trabajos.ocupado(); }

  private:
    struct Deteccion
    {
        std::vector<std::string> nombres;
        std::string motivo;
        std::optional<std::string> error;
    };
    void al_detectar(const Deteccion& d);
    std::optional<Fila> elegida();

    Database& m_db;
    ModeloTabla* m_modelo = nullptr;
    TablaProporcional* m_tabla = nullptr;
    OrdenNatural* m_proxy = nullptr;
    QPushButton* m_detectar = nullptr;
    QLabel* m_ocupado = nullptr;
    trabajo::Trabajos m_trabajos{this};
};

class DialogoTicket : public Dialogo
{
    Q_OBJECT
  public:
    DialogoTicket(QWidget* padre, Database& db, const Fila& venta, const Filas& detalle,
                  std::optional<std::string> nombre_negocio = std::nullopt);

    void _imprimir();

    bool tiene_imagen() const { return m_imagen.has_value(); }
    QLabel* previa() const;
    QPushButton* boton_imprimir() const { return m_imprimir; }
    QLabel* ocupado() const { return m_ocupado; }
    bool imprimiendo() const { return m_trabajos.ocupado(); }

  private:
    Database& m_db;
    std::optional<ImagenDocumento> m_imagen;
    CajaPrevia* m_previa = nullptr;
    QPushButton* m_imprimir = nullptr;
    QLabel* m_ocupado = nullptr;
    trabajo::Trabajos m_trabajos{this};
};

// The business name of the receipts: config nombre_farmacia, else "Mi Restaurante".
std::string nombre_del_negocio(Database& db);

} // namespace velmora
