#pragma once
// The "Ver" menu's pages: the tip and guideline cards one at a time, the about-us and
// compatibility pages in the output dialog without actions, the maker's contact details and
// the installed version with the check for a newer one.
//
// Interface thread only. The version query runs on a short-lived _HiloVersion that touches no
// widget and no database and hands its result back through a queued signal.
#include "escritorio/version.h"
#include "oficina/contenido_ver.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QPointer>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include "documentos/reporte.h"

class QLabel;
class QMovie;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class Database;
class DialogoReporte;

namespace ver_qt {

// The maker's addresses: fixed at build time with the site of the update check.
inline constexpr char SITIO_WEB[] = VELMORA_SITIO_DEL_FABRICANTE;
inline constexpr char CORREO_CONTACTO[] = "contacto@tolvera.mx";
inline constexpr char PAGINA_SOCIAL[] = "https://www.facebook.com/tolvera.mx";
inline constexpr const char* AZUL_FACEBOOK = estilos_qt::AZUL_FACEBOOK;
inline constexpr char ARCHIVO_LOGO[] = "logo_tolvera.png";
inline constexpr char ARCHIVO_VIDEO[] = "contacto_video.gif";
inline constexpr int ANCHO_VIDEO = 260;

// A pointing-hand button at least 36 px high, painted by estilo_boton, never a default button.
QPushButton* _boton(const QString& texto, const QString& fondo, std::function<void()> accion,
                    const QString& color_texto = QStringLiteral("white"), QWidget* padre = nullptr);

// ---- the compatibility diagnosis ----

// The computer's facts; each is nothing when it cannot be read. Tests replace it.
struct SondaDelEquipo
{
    std::function<std::optional<std::uint32_t>()> build_windows;
    std::function<std::optional<double>()> ram_gb;
    std::function<std::optional<double>()> disco_libre_gb; // of the program folder's disk
};
// Returns the probe it replaces; an empty one puts the real probe back.
SondaDelEquipo fijar_sonda_del_equipo(SondaDelEquipo nueva);

// Total physical memory in GB (bytes / 1073741824), or nothing.
std::optional<double> _ram_total_gb();
// (width, height, scale %) of the primary screen in device pixels; (1920, 1080, 100) without one.
std::tuple<int, int, int> medidas_de_pantalla();
std::string veredicto_de(int puntaje);
// The screen is measured unless all three are given.
DiagnosticoEquipo diagnostico_equipo(std::optional<int> ancho = std::nullopt,
                                     std::optional<int> alto = std::nullopt,
                                     std::optional<int> escala = std::nullopt);

// ---- the dialogs ----

// A dialog of this menu: the header and the body's margins.
class DialogoVer : public Dialogo
{
    Q_OBJECT
  public:
    using Dialogo::Dialogo;

  protected:
    // "emoji  texto" as the header over a body with margins 20, 14, 20, 16; the body's layout.
    QVBoxLayout* _cabecera(const QString& texto);
};

// One card at a time; wraps around both ways. Every paint draws the card again.
class DialogoPaginado : public DialogoVer
{
    Q_OBJECT
  public:
    DialogoPaginado(QWidget* padre, Database& db, const QString& titulo, const QString& emoji,
                    std::span<const contenido_ver::Tarjeta> tarjetas, const QString& etiqueta,
                    const QString& texto_siguiente);

    void siguiente();
    void anterior();
    int posicion() const { return m_posicion; }
    const ImagenDocumento& imagen() const { return m_imagen; }
    QLabel* vista() const { return m_vista; }
    QPushButton* boton_anterior() const { return m_anterior; }
    QPushButton* boton_siguiente() const { return m_siguiente; }
    QPushButton* boton_cerrar() const { return m_cerrar; }

  private:
    void pintar();

    Database& m_db;
    std::span<const contenido_ver::Tarjeta> m_tarjetas;
    QString m_etiqueta;
    int m_posicion = 0;
    ImagenDocumento m_imagen;
    QLabel* m_vista = nullptr;
    QPushButton* m_anterior = nullptr;
    QPushButton* m_siguiente = nullptr;
    QPushButton* m_cerrar = nullptr;
};

std::unique_ptr<DialogoPaginado> abrir_consejos(QWidget* padre, Database& db);
std::unique_ptr<DialogoPaginado> abrir_lineamientos(QWidget* padre, Database& db);
// The pages in the output dialog, previewed with "Cerrar" only.
std::unique_ptr<DialogoReporte> abrir_nosotros(QWidget* padre, Database& db);
std::unique_ptr<DialogoReporte> abrir_compatibilidad(QWidget* padre, Database& db);

class DialogoContacto : public DialogoVer
{
    Q_OBJECT
  public:
    DialogoContacto(QWidget* padre, Database& db);

    QMovie* animacion() const { return m_animacion; }
    QLabel* video() const { return m_video; }
    QLabel* aviso() const { return m_aviso; }
    QPushButton* boton_sitio() const { return m_sitio; }
    QPushButton* boton_correo() const { return m_correo; }
    QPushButton* boton_social() const { return m_social; }
    QPushButton* boton_cerrar() const { return m_cerrar; }

    void done(int resultado) override;

  protected:
    void closeEvent(QCloseEvent* evento) override;

  private:
    void detener_animacion();

    QMovie* m_animacion = nullptr;
    QLabel* m_video = nullptr;
    QLabel* m_aviso = nullptr;
    QPushButton* m_sitio = nullptr;
    QPushButton* m_correo = nullptr;
    QPushButton* m_social = nullptr;
    QPushButton* m_cerrar = nullptr;
};

// One release-catalogue query off the interface thread. Parentless and self-deleting once
// finished, so no dialog ever destroys it while it runs.
class _HiloVersion : public QThread
{
    Q_OBJECT
  public:
    using Consulta = std::function<version::Resultado()>;
    explicit _HiloVersion(Consulta consulta);

  signals:
    void termino(bool exito, const velmora::version::DatosDeVersion& datos);

  protected:
    void run() override;

  private:
    Consulta m_consulta;
};

class DialogoVersion : public Dialogo
{
    Q_OBJECT
  public:
    // An empty query asks the maker's catalogue (consultar_ultima_version).
    explicit DialogoVersion(QWidget* padre, bool buscar = true, _HiloVersion::Consulta consulta = {});

    void buscar();
    // The address the download button opens.
    QUrl descarga() const;

    QLabel* estado() const { return m_estado; }
    QLabel* logo() const { return m_logo; }
    QPushButton* boton_descargar() const { return m_descargar; }
    QPushButton* boton_buscar() const { return m_buscar; }
    QPushButton* boton_cerrar() const { return m_cerrar; }
    bool buscando() const { return m_buscando; }

    void done(int resultado) override;

  private:
    void _pintar_resultado(bool exito, const version::DatosDeVersion& datos);

    _HiloVersion::Consulta m_consulta;
    QPointer<_HiloVersion> m_hilo;
    std::optional<QUrl> m_url;
    bool m_cerrado = false;
    bool m_buscando = false;
    QLabel* m_logo = nullptr;
    QLabel* m_estado = nullptr;
    QPushButton* m_descargar = nullptr;
    QPushButton* m_buscar = nullptr;
    QPushButton* m_cerrar = nullptr;
};

} // namespace ver_qt
} // namespace velmora
