#pragma once
// The one way a table bill, a report or an information page leaves the system: a modal preview
// that prints it, saves it as a one-page PDF, mails that PDF or hands it to a click-to-chat link.
// Interface thread only; printing and mail run on workers.
#include "qt_ui/kit/estilos_qt.h"
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "datos/fila.h"
#include "documentos/ticket.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/kit/trabajo_qt.h"
#include "qt_ui/salida/ticket_qt.h" // pixmap_de

class QWidget;
class QLabel;
class QLineEdit;
class QListWidget;
class QPixmap;
class QPlainTextEdit;
class QPushButton;
class QUrl;
class QVBoxLayout;

namespace velmora {

class Database;

// Builds the preview dialog and runs it modally; returns when it closes.
void mostrar_reporte(QWidget* padre, Database& db, const ImagenDocumento& imagen,
                     const QString& nombre_sugerido, bool mostrar_acciones = true);

// For tests of the screens that export: while set, mostrar_reporte hands the image and the name
// to this instead of opening the dialog. Returns the one it replaces (empty: the real dialog).
using MostradorDeReportes = std::function<void(QWidget* padre, const ImagenDocumento& imagen,
                                               const QString& nombre_sugerido, bool mostrar_acciones)>;
MostradorDeReportes fijar_mostrador_de_reportes(MostradorDeReportes nuevo);

// ---- constants ----

inline constexpr const char* VERDE_WHATSAPP = estilos_qt::VERDE_WHATSAPP;
inline constexpr char FILTRO_PDF[] = "PDF (*.pdf)";
inline constexpr int MINIMO_DIGITOS_WHATSAPP = 10;
// The messaging service's click-to-chat address: "/", the number's digits, "?text=" and the message.
inline constexpr char BASE_CLICK_TO_CHAT[] = "https://wa.me";
// Beyond this many pixels on a side the PDF page is scaled down to it (a PDF viewer's limit).
inline constexpr int LADO_MAXIMO_PDF_PT = 14400;

// ---- small helpers for the screens that draw documents ----

// The local time now as "%Y%m%d_%H%M", for suggested file names.
QString sello_de_tiempo();
// The stored business name; "Mi Restaurante" only when the key is absent.
std::string nombre_negocio(Database& db);
// The business logo's path, or nothing.
std::optional<std::filesystem::path> logo_del_reporte(Database& db);
// Only the digits of the text.
QString normalizar_numero_whatsapp(const QString& texto);
// The image as a one-page PDF, one pixel per point (scaled to LADO_MAXIMO_PDF_PT on a longer side).
QByteArray bytes_pdf(const ImagenDocumento& imagen);
// Asks where (starting in the reports folder with the suggested name) and writes the PDF; the path
// written, or nothing when cancelled or failed (the failure shown).
std::optional<QString> guardar_pdf(const ImagenDocumento& imagen, QWidget* padre,
                                   const QString& nombre_sugerido);

// ---- seams for tests ----

// Opens a web address in the desktop's browser; false when it could not.
using AbridorDeEnlaces = std::function<bool(const QUrl& enlace)>;
AbridorDeEnlaces fijar_abridor_de_enlaces(AbridorDeEnlaces nuevo);
// The web address in the desktop's browser through the seam above; false when it could not.
bool abrir_enlace(const QUrl& enlace);

// ---- the dialogs ----

class DialogoReporte : public Dialogo
{
    Q_OBJECT
  public:
    DialogoReporte(QWidget* padre, Database& db, const ImagenDocumento& imagen,
                   const QString& nombre_sugerido, bool mostrar_acciones = true);

    // Prints on a worker (nothing: the system's default printer) and shows the outcome.
    void enviar_a_imprimir(const std::optional<std::string>& impresora);
    QByteArray bytes_pdf() const;
    // While a print job runs the buttons are off and the dialog does not close.
    bool ocupado() const { return m_trabajos.ocupado(); }

    QPushButton* boton_imprimir() const { return m_imprimir; }
    QPushButton* boton_pdf() const { return m_pdf; }
    QPushButton* boton_correo() const { return m_correo; }
    QPushButton* boton_whatsapp() const { return m_whatsapp; }
    QPushButton* boton_cerrar() const { return m_cerrar; }
    QLabel* vista() const { return m_vista; }

    void reject() override;

  protected:
    void closeEvent(QCloseEvent* evento) override;

  private:
    void _imprimir();
    void _exportar_pdf();
    void _enviar_correo();
    void _enviar_whatsapp();
    void poner_ocupado(bool ocupado);

    Database& m_db;
    ImagenDocumento m_imagen;
    QString m_nombre;
    QLabel* m_vista = nullptr;
    QPushButton* m_imprimir = nullptr;
    QPushButton* m_pdf = nullptr;
    QPushButton* m_correo = nullptr;
    QPushButton* m_whatsapp = nullptr;
    QPushButton* m_cerrar = nullptr;
    trabajo::Trabajos m_trabajos{this};
};

class DialogoElegirImpresora : public Dialogo
{
    Q_OBJECT
  public:
    DialogoElegirImpresora(QWidget* padre, const Filas& impresoras);
    // The chosen system name, after acceptance.
    const std::optional<std::string>& elegida() const { return m_elegida; }
    QListWidget* lista() const { return m_lista; }
    QPushButton* boton_imprimir() const { return m_aceptar; }

  private:
    Filas m_impresoras;
    QListWidget* m_lista = nullptr;
    QPushButton* m_aceptar = nullptr;
    std::optional<std::string> m_elegida;
};

class DialogoEnviarCorreo : public Dialogo
{
    Q_OBJECT
  public:
    DialogoEnviarCorreo(QWidget* padre, Database& db, const QByteArray& pdf, const QString& nombre_sugerido);

    QLineEdit* campo_para() const { return m_para; }
    QLineEdit* campo_asunto() const { return m_asunto; }
    QPlainTextEdit* campo_mensaje() const { return m_mensaje; }
    QPushButton* boton_enviar() const { return m_enviar; }
    QPushButton* boton_cancelar() const { return m_cancelar; }
    QPushButton* boton_tienda() const { return m_tienda; }
    bool enviando() const { return m_trabajos.ocupado(); }

    void reject() override;

  protected:
    void closeEvent(QCloseEvent* evento) override;

  private:
    void _enviar();

    Database& m_db;
    QByteArray m_pdf;
    QString m_nombre;
    QLineEdit* m_para = nullptr;
    QLineEdit* m_asunto = nullptr;
    QPlainTextEdit* m_mensaje = nullptr;
    QPushButton* m_tienda = nullptr;
    QPushButton* m_enviar = nullptr;
    QPushButton* m_cancelar = nullptr;
    trabajo::Trabajos m_trabajos{this};
};

class DialogoEnviarWhatsapp : public Dialogo
{
    Q_OBJECT
  public:
    DialogoEnviarWhatsapp(QWidget* padre, Database& db, const ImagenDocumento& imagen,
                          const QString& nombre_sugerido);

    QLineEdit* campo_numero() const { return m_numero; }
    QPlainTextEdit* campo_mensaje() const { return m_mensaje; }
    QPushButton* boton_enviar() const { return m_enviar; }

  private:
    void _enviar();

    Database& m_db;
    ImagenDocumento m_imagen;
    QString m_nombre;
    QLineEdit* m_numero = nullptr;
    QPlainTextEdit* m_mensaje = nullptr;
    QPushButton* m_enviar = nullptr;
};

// The click-to-chat address for a number's digits and a message (percent-encoded as RFC 3986).
QUrl enlace_click_to_chat(const QString& digitos, const QString& mensaje);

} // namespace velmora
