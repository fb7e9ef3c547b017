#pragma once
// Two small features of the configuration menu and what stands behind them: the business logo
// (stored as "logo.<ext>" in the program folder, shown scaled in a square or framed) and the
// F1-F12 shortcuts dialog (config atajos_teclado). Interface thread only.
#include "qt_ui/kit/logo_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QImage>
#include <QString>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace velmora {

class Database;

namespace sistema_qt {

inline constexpr char SIN_ASIGNAR[] = "(Sin asignar)";
inline constexpr char CLAVE_ATAJOS[] = "atajos_teclado";
inline constexpr char FILTRO_LOGO[] =
    "Imágenes (*.png *.jpg *.jpeg *.gif *.bmp *.webp);;Todos los archivos (*.*)";

// Copies the chosen image over "logo" + its extension (lower case) in the program folder,
// through a temporary file and a rename, so a failed copy never destroys the logo in place;
// then removes the logo files of the other five extensions. Returns the new file name.
// Throws std::filesystem::filesystem_error (or std::runtime_error) when the copy fails, and
// std::invalid_argument for an extension outside the six of the logo and for the live database
// (or one of its side files) under any name.
std::string guardar_logo(const std::filesystem::path& ruta_origen);

// "Cambiar logo…": true when the logo was changed.
bool cambiar_logo(QWidget* padre, Database& db);

// The keys F1 to F12 in order.
const std::array<QString, 12>& teclas();
// The stored assignments (key, destination) in key order; unreadable gives none.
std::vector<std::pair<QString, QString>> atajos_guardados(Database& db);
// The JSON text of assignments as stored: ", " and ": ", non-ASCII as \uXXXX.
QString texto_de_atajos(const std::vector<std::pair<QString, QString>>& atajos);

// Destinations offered: ("tab:" + ident, label), in the order to show them.
using Destinos = std::vector<std::pair<QString, QString>>;

class DialogoAtajos : public Dialogo
{
    Q_OBJECT
  public:
    DialogoAtajos(QWidget* padre, Database& db, Destinos destinos);

    bool guardado() const { return m_guardado; }
    // The assigned keys and their destinations, F1 to F12.
    std::vector<std::pair<QString, QString>> atajos() const;

    QComboBox* lista(int tecla) const { return m_listas.at(static_cast<std::size_t>(tecla)); }
    QPushButton* boton_guardar() const { return m_guardar; }
    QPushButton* boton_quitar() const { return m_quitar; }
    QPushButton* boton_cancelar() const { return m_cancelar; }

  private:
    Database& m_db;
    Destinos m_destinos;
    bool m_guardado = false;
    std::array<QComboBox*, 12> m_listas{};
    QPushButton* m_guardar = nullptr;
    QPushButton* m_quitar = nullptr;
    QPushButton* m_cancelar = nullptr;
};

} // namespace sistema_qt

} // namespace velmora
