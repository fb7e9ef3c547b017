#pragma once
// The first run: the business name and logo, then the first administrator and the sample
// data. Always on the light sheet. Interface thread only.
#include "qt_ui/kit/pantalla_qt.h"

#include <QString>

#include <functional>
#include <string>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class Database;

namespace primer_arranque_qt {

inline constexpr char NOMBRE_POR_DEFECTO[] = "Mi Restaurante";
inline constexpr char FILTRO_IMAGENES[] =
    "Imágenes (*.png *.jpg *.jpeg *.gif *.bmp *.webp);;Todos los archivos (*)";
inline constexpr int ALTO_PREVIA_LOGO = 130;

// Stores a chosen image as the logo and returns its file name (sistema_qt::guardar_logo).
using GuardarLogo = std::function<std::string(const std::string& ruta_origen)>;

// (business name, stored logo file name or empty).
std::pair<std::string, std::string> pedir_nombre_y_logo(QWidget* padre = nullptr,
                                                        GuardarLogo guardar_logo = {});
// The first administrator, then the sample data; true when one was stored.
bool crear_primer_admin(Database& db, QWidget* padre = nullptr);

} // namespace primer_arranque_qt

class DialogoBienvenida : public Dialogo
{
    Q_OBJECT
  public:
    explicit DialogoBienvenida(QWidget* padre = nullptr);

    // The trimmed name once accepted; empty otherwise.
    const QString& resultado() const { return m_resultado; }
    // The chosen image's path, or empty.
    const QString& logo_elegido() const { return m_logo; }

    QLineEdit* campo_nombre() const { return m_nombre; }
    QLabel* error() const { return m_error; }
    QLabel* previa() const { return m_previa; }
    QPushButton* boton_elegir() const { return m_elegir; }
    QPushButton* boton_quitar() const { return m_quitar; }
    QPushButton* boton_comenzar() const { return m_comenzar; }

  private:
    void _comenzar();
    void _elegir_logo();
    void _quitar_logo();

    QString m_resultado;
    QString m_logo;
    QLineEdit* m_nombre = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_previa = nullptr;
    QPushButton* m_elegir = nullptr;
    QPushButton* m_quitar = nullptr;
    QPushButton* m_comenzar = nullptr;
};

class DialogoPrimerAdmin : public Dialogo
{
    Q_OBJECT
  public:
    explicit DialogoPrimerAdmin(Database& db, QWidget* padre = nullptr);

    bool creado() const { return m_creado; }
    bool salir() const { return m_salir; }

    QLineEdit* campo_nombre() const { return m_nombre; }
    QLineEdit* campo_usuario() const { return m_usuario; }
    QLineEdit* campo_password() const { return m_password; }
    QLineEdit* campo_confirmar() const { return m_confirmar; }
    QPushButton* boton_crear() const { return m_crear; }

    // Closing or Escape: asks whether to leave the program; "No" keeps the dialog open.
    void reject() override;

  private:
    void _crear();

    Database& m_db;
    bool m_creado = false;
    bool m_salir = false;
    bool m_creando = false;
    QLineEdit* m_nombre = nullptr;
    QLineEdit* m_usuario = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirmar = nullptr;
    QPushButton* m_crear = nullptr;
};

} // namespace velmora
