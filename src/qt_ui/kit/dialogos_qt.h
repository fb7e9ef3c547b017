#pragma once
// The one door for every message and yes/no question of the interface (used as `messagebox`),
// and the colour picker. Every box goes through one replaceable presenter, so screens can be
// tested offscreen with scripted answers. Interface thread only.
#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QWidget;

namespace velmora::messagebox {

// Written without accents and in lower case: the wording that marks a question as destructive.
inline constexpr std::array<const char*, 12> SENAS_DE_DESTRUIR = {
    "para siempre",    "eliminar",          "borrar",
    "se perdera",      "se perderan",       "no se puede deshacer",
    "vaciar",          "cancelar la orden", "cancelar orden",
    "se van a perder", "irreversible",      "definitivamente"};

void showinfo(const QString& titulo, const QString& mensaje, QWidget* parent = nullptr);
void showerror(const QString& titulo, const QString& mensaje, QWidget* parent = nullptr);
void showwarning(const QString& titulo, const QString& mensaje, QWidget* parent = nullptr);
// True only for "Sí"; Enter answers "No" unless si_por_omision; closing the box answers no.
bool askyesno(const QString& titulo, const QString& mensaje, QWidget* parent = nullptr,
              bool si_por_omision = false);
// True only for "Reintentar"; the default is "Cancelar".
bool askretrycancel(const QString& titulo, const QString& mensaje, QWidget* parent = nullptr);

// The toolkit's own colour dialog (the native one is slow to open). "#rrggbb" in lower case,
// or nothing when cancelled or the choice is invalid.
std::optional<QString> elegir_color(QWidget* padre, const QString& actual, const QString& titulo);

// A one-line text question with "Aceptar" and "Cancelar": the text as typed (possibly blank),
// or nothing when cancelled.
std::optional<QString> pedir_texto(const QString& titulo, const QString& texto, QWidget* parent = nullptr);

// True when the title or the message, without accents and in lower case, holds a destructive phrase.
bool de_las_que_no_se_vuelve(const QString& titulo, const QString& mensaje);
// "Sí" green and "No" red, swapped for a destructive question, so green always loses nothing.
// Must run after the box's sheet is set, which would otherwise override the buttons.
void pintar_respuestas(QMessageBox& caja, bool destruye = false);

// What shows a built box and picks colours. An empty member means the real dialog.
struct Presentador
{
    std::function<QMessageBox::StandardButton(QMessageBox& caja)> mostrar;
    std::function<QColor(QWidget* padre, const QColor& actual, const QString& titulo)> elegir_color;
    std::function<std::optional<QString>(QWidget* padre, const QString& titulo, const QString& texto)>
        pedir_texto;
};
// Installs a presenter and returns the one it replaces.
Presentador poner_presentador(Presentador nuevo);

// A box as the user would see it.
struct CajaVista
{
    QString tipo; // "info", "warning", "error" or "question"
    QString titulo;
    QString mensaje;
    QWidget* padre = nullptr;
    QStringList botones;                // captions, in the box's order
    QString por_omision;                // caption of the default button
    std::map<QString, QString> estilos; // caption -> the button's own sheet
    QString hoja;                       // the box's sheet
};
CajaVista describir(const QMessageBox& caja);

// For tests: while alive, records every box and colour request and answers from a script.
// A box with no scripted answer gets its default button, as if Enter were pressed; a colour
// or text request with none is cancelled.
class PresentadorGrabado
{
  public:
    PresentadorGrabado();
    ~PresentadorGrabado();
    PresentadorGrabado(const PresentadorGrabado&) = delete;
    PresentadorGrabado& operator=(const PresentadorGrabado&) = delete;

    void responder(QMessageBox::StandardButton boton) { m_respuestas.push_back(boton); }
    void responder_color(std::optional<QColor> color) { m_colores.push_back(color); }
    // Nothing answers "Cancelar".
    void responder_texto(std::optional<QString> texto) { m_textos.push_back(std::move(texto)); }
    const std::vector<CajaVista>& cajas() const { return m_cajas; }
    struct ColorPedido
    {
        QString titulo;
        QString actual;
    };
    const std::vector<ColorPedido>& colores_pedidos() const { return m_colores_pedidos; }
    struct TextoPedido
    {
        QString titulo;
        QString texto;
    };
    const std::vector<TextoPedido>& textos_pedidos() const { return m_textos_pedidos; }

  private:
    Presentador m_anterior;
    std::deque<QMessageBox::StandardButton> m_respuestas;
    std::deque<std::optional<QColor>> m_colores;
    std::vector<CajaVista> m_cajas;
    std::vector<ColorPedido> m_colores_pedidos;
    std::deque<std::optional<QString>> m_textos;
    std::vector<TextoPedido> m_textos_pedidos;
};

} // namespace velmora::messagebox
