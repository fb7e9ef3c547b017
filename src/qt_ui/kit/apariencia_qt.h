#pragma once
// The appearance options (table headers, zebra, font) and the lookups that turn a stored
// choice into colours and a family. Interface thread only (the "azul" header reads PRIMARIO).
#include "qt_ui/kit/pantalla_qt.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace velmora::apariencia_qt {

struct OpcionEncabezado
{
    const char* clave;
    const char* nombre;
    const char* fondo; // nullptr: the system colour current at the call
    const char* texto;
};

struct OpcionColor
{
    const char* clave;
    const char* nombre;
    const char* valor;
};

extern const std::vector<OpcionEncabezado> COLORES_ENCABEZADO;
extern const std::vector<OpcionColor> ESTILOS_ZEBRA;
extern const std::vector<OpcionColor> FUENTES;
inline constexpr char COLOR_CAJA_DE_FABRICA[] = "#ffb74d";

// (fill, text colour); an unknown key gives the factory pair.
std::pair<QString, QString> color_encabezado(const QString& clave);
QString color_zebra(const QString& clave);
QString familia_de(const QString& clave);

} // namespace velmora::apariencia_qt

class QComboBox;
class QLabel;
class QPushButton;

namespace velmora {
class Database;
}

namespace velmora::apariencia_qt {

// The appearance dialog: choices are stored and applied on "Guardar" only; the caller then
// repaints the main window.
class DialogoApariencia : public Dialogo
{
    Q_OBJECT
  public:
    DialogoApariencia(QWidget* padre, Database& db);

    bool guardado() const { return m_guardado; }
    // (settings key, chosen value) for the four settings, in storing order.
    std::vector<std::pair<std::string, std::string>> elecciones() const;

    void _elegir_color();
    void _restaurar();
    void _guardar();

    QComboBox* lista_encabezado() const { return m_encabezado; }
    QComboBox* lista_zebra() const { return m_zebra; }
    QComboBox* lista_fuente() const { return m_fuente; }
    QLabel* muestra() const { return m_muestra; }
    const QString& color_caja() const { return m_color_caja; }
    QPushButton* boton_elegir() const { return m_elegir; }
    QPushButton* boton_restaurar() const { return m_restaurar; }
    QPushButton* boton_guardar() const { return m_guardar; }

  private:
    void pintar_muestra();

    Database& m_db;
    bool m_guardado = false;
    QString m_color_caja;
    QComboBox* m_encabezado = nullptr;
    QComboBox* m_zebra = nullptr;
    QComboBox* m_fuente = nullptr;
    QLabel* m_muestra = nullptr;
    QPushButton* m_elegir = nullptr;
    QPushButton* m_restaurar = nullptr;
    QPushButton* m_guardar = nullptr;
};

} // namespace velmora::apariencia_qt
