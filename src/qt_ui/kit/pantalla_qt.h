#pragma once
// Fitting the screen it finds (counter computers often have 1366 x 768 screens), the dialog
// convention every dialog follows, and the screen bases: Pantalla and the list screen
// PantallaTabla. Interface thread only.
#include "datos/fila.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QDialog>
#include <QLabel>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velmora {

class Database;

// ---- fitting the screen ----

// Kept free below a window for its title bar and frame.
inline constexpr int ALTO_DEL_MARCO = 40;

// The available geometry of the widget's screen (task bar and reserved bands left out), of the
// primary screen without a widget, or nothing when there is no screen at all.
std::optional<QRect> area_disponible(const QWidget* widget = nullptr);

// For tests: while alive, area_disponible answers this area (or no screen) for every widget.
class AreaFingida
{
  public:
    explicit AreaFingida(std::optional<QRect> area);
    ~AreaFingida();
    AreaFingida(const AreaFingida&) = delete;
    AreaFingida& operator=(const AreaFingida&) = delete;

  private:
    std::optional<std::optional<QRect>> m_anterior;
};

// The requested size cut to the usable area; unchanged when there is no screen.
QSize tamano_que_cabe(const QWidget* widget, int ancho, int alto);
// A frameless, transparent scroll frame whose bars show only when the content does not fit.
// Given its parent, the frame is in place before it takes the content, so a large content is
// styled and measured once instead of again at each move. Without content it waits for
// setWidget.
QScrollArea* area_con_barras(QWidget* interior, bool horizontal = true, QWidget* padre = nullptr);
// Never larger than the usable area, never smaller than the content needs when the area allows.
void encajar_en_la_pantalla(QWidget* ventana);

// ---- buttons and dialogs ----

// A push button with a pointing-hand cursor, at least 34 px high, painted by estilo_boton.
QPushButton* boton_pintado(const QString& texto, const QString& fondo, std::function<void()> al_pulsar = {},
                           const QString& color_texto = QStringLiteral("white"),
                           const std::optional<QString>& hover = std::nullopt, QWidget* padre = nullptr);
// The same at least 36 px high: the action rows of the settings and maintenance dialogs.
QPushButton* boton_de_accion(QWidget* padre, const QString& texto, const QString& fondo,
                             std::function<void()> accion,
                             const QString& color_texto = QStringLiteral("white"));

// The base of every dialog: window title, emoji icon, modality and an outer vertical layout
// without margins or spacing. A derived constructor adds the header (poner_encabezado), the
// body and the buttons, and calls terminar() as its last step.
class Dialogo : public QDialog
{
    Q_OBJECT
  public:
    Dialogo(QWidget* padre, const QString& titulo, const QString& emoji);

  protected:
    QVBoxLayout* capa() const { return m_capa; }
    // "emoji  titulo" in the header label; the window title when none is given.
    QLabel* poner_encabezado(const QString& titulo = {});
    // A body under the header with the usual margins; returns its layout.
    QVBoxLayout* poner_cuerpo(int izquierda = 28, int arriba = 20, int derecha = 28, int abajo = 24);
    // Saving buttons EXITO, neutral ones FONDO_ALT with "#333333", destructive PELIGRO, others PRIMARIO.
    QPushButton* _boton(const QString& texto, const QString& fondo, std::function<void()> accion,
                        const QString& color_texto = QStringLiteral("white"));
    // The dialog's sheet from its parent (or the light one); always the last step of building.
    void terminar();

    const QString& emoji() const { return m_emoji; }

  private:
    QString m_emoji;
    QVBoxLayout* m_capa;
};

// A dialog that fits itself to the screen on its first show only, so a size the user chose stands.
class DialogoQueCabe : public Dialogo
{
    Q_OBJECT
  public:
    using Dialogo::Dialogo;
    bool encajado() const { return m_encajado; }

  protected:
    void showEvent(QShowEvent* evento) override;

  private:
    bool m_encajado = false;
};

// A label that shortens its text with an ellipsis instead of forcing its width on its row.
class EtiquetaQueSeEncoge : public QLabel
{
    Q_OBJECT
  public:
    explicit EtiquetaQueSeEncoge(const QString& texto = {}, QWidget* padre = nullptr);

    // Hides QLabel::setText: keeps the whole text, which also becomes the tooltip.
    void setText(const QString& texto);
    const QString& texto_completo() const { return m_texto; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;

  private:
    void recortar();

    QString m_texto;
};

// ---- screens ----

// While alive, the next screen built without a parent is built inside `padre`: the main window
// builds each page inside its frame, so the page is styled and measured once instead of again
// when it is moved in. Only the first screen built takes it (a screen inside a screen keeps its
// own parent). Interface thread only.
class CunaDePantalla
{
  public:
    explicit CunaDePantalla(QWidget* padre);
    ~CunaDePantalla();
    CunaDePantalla(const CunaDePantalla&) = delete;
    CunaDePantalla& operator=(const CunaDePantalla&) = delete;

  private:
    QWidget* m_anterior;
};

// A screen of the main window: built with the store; refrescar() re-reads what it shows.
class Pantalla : public QWidget
{
    Q_OBJECT
  public:
    // Returns the signed-in employee's usuario.
    using EmpleadoGetter = std::function<std::optional<std::string>()>;

    explicit Pantalla(Database& db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                      QWidget* padre = nullptr);

    virtual void refrescar() = 0;

    Database& db() const { return m_db; }
    std::optional<std::string> empleado() const;
    bool oscuro() const { return m_oscuro; }
    void poner_oscuro(bool oscuro) { m_oscuro = oscuro; }

  private:
    Database& m_db;
    EmpleadoGetter m_empleado_getter;
    bool m_oscuro;
};

// The list screen: search field, button bar, table and footer. A derived screen gives its
// columns and its search, and calls armar() as the last step of its constructor.
class PantallaTabla : public Pantalla
{
    Q_OBJECT
  public:
    explicit PantallaTabla(Database& db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                           QWidget* padre = nullptr);

    // Reloads keeping the chosen row by its id. A failing search keeps the previous rows and
    // passes its error on.
    void refrescar() override;
    // The chosen row, or nothing when no row is selected.
    std::optional<Fila> fila_elegida() const;

    QLineEdit* campo_busqueda() const { return m_busqueda; }
    QHBoxLayout* barra() const { return m_barra; }
    ModeloTabla* modelo() const { return m_modelo; }
    TablaProporcional* tabla() const { return m_tabla; }
    OrdenNatural* proxy() const { return m_proxy; }
    QLabel* pie() const { return m_pie; }

  protected:
    virtual std::vector<Columna> columnas() = 0;
    // The rows for the search text exactly as typed, each with the key "id".
    virtual Filas buscar(const std::string& texto) = 0;
    virtual void poner_botones(QHBoxLayout* barra);
    virtual void al_doble_clic();
    virtual QString texto_pie(const Filas& filas);
    virtual QString titulo() const { return {}; }
    virtual QString ayuda_busqueda() const { return {}; }
    virtual FuncionColor color_fila() { return {}; }
    virtual FuncionColor fondo_fila() { return {}; }

    // When armar() loads the rows: at once, or on the first showing, for a screen whose read is
    // long and that the window builds long before anyone looks at it.
    enum class Carga { al_armar, al_mostrarse };

    // Builds the screen and loads it (or leaves the load to the first refrescar or showing);
    // virtual calls need the whole object, hence not in the base constructor.
    void armar(Carga carga = Carga::al_armar);
    QPushButton* boton(const QString& texto, const QString& fondo,
                       const QString& color_texto = QStringLiteral("white"),
                       const std::optional<QString>& hover = std::nullopt,
                       std::function<void()> al_pulsar = {});

    void showEvent(QShowEvent* evento) override;

  private:
    bool m_armada = false;
    bool m_cargada = false;
    QLineEdit* m_busqueda = nullptr;
    QHBoxLayout* m_barra = nullptr;
    ModeloTabla* m_modelo = nullptr;
    TablaProporcional* m_tabla = nullptr;
    OrdenNatural* m_proxy = nullptr;
    QLabel* m_pie = nullptr;
};

} // namespace velmora
