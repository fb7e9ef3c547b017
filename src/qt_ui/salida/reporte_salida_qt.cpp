/*
 * Shows a rendered document image in a modal preview and sends it on from there: to a printer, to
 * a one-page PDF file, by e-mail with that PDF attached, or through a chat link. mostrar_reporte
 * opens DialogoReporte, whose buttons either act directly or open a smaller dialog for the
 * printer, the mail or the chat number. Printing and mailing run as jobs on copied data, and the
 * dialog refuses to close until they end; saving and the chat link run on the interface thread.
 * Two replaceable process-wide hooks stand in for the preview and for opening links.
 */
#include "qt_ui/salida/reporte_salida_qt.h"

#include "datos/database.h"
#include "datos/imagenes.h"
#include "datos/reloj.h"
#include "datos/rutas.h"
#include "datos/seguridad.h"
#include "documentos/correo.h"
#include "documentos/impresora.h"
#include "escritorio/texto_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/kit/selector_archivos_qt.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace velmora {

namespace {

// Both hooks are plain globals without a lock, so they may be set and read from the interface
// thread only. Empty means the real dialog or the real desktop call.
MostradorDeReportes g_mostrador;
AbridorDeEnlaces g_abridor;

// A push button at least 36 x 130 px that never becomes the default on Enter.
QPushButton* boton_salida(QWidget* padre, const QString& texto, const QString& fondo,
                          std::function<void()> accion, const QString& color_texto = QStringLiteral("white"))
{
    // The minimum size comes after construction so that short captions such as "Cerrar" get the
    // same footprint as their neighbours; longer captions can still widen the button.
    QPushButton* b = boton_pintado(texto, fondo, std::move(accion), color_texto, std::nullopt, padre);
    b->setMinimumSize(130, 36);
    return b;
}

// The header (plain, or an inline band in `relleno`) and a body with the module's margins.
QVBoxLayout* _cabecera(QVBoxLayout* raiz, QWidget* dialogo, const QString& titulo, const QString& emoji,
                       const std::optional<QString>& relleno = std::nullopt)
{
    auto* encabezado = new QLabel(emoji + QStringLiteral("  ") + titulo, dialogo);
    // With a colour the band carries its own inline style; without one the label gets only an
    // object name, and its look is left to the style sheet that matches that name.
    if (relleno) {
        encabezado->setStyleSheet(
            QStringLiteral("background: %1; color: white; font-size: 14pt; font-weight: 600; "
                           "padding: 18px 24px;")
                .arg(*relleno));
    } else {
        encabezado->setObjectName(QStringLiteral("encabezado"));
    }
    raiz->addWidget(encabezado);
    auto* cuerpo = new QWidget(dialogo);
    auto* capa = new QVBoxLayout(cuerpo);
    capa->setContentsMargins(24, 18, 24, 20);
    // Stretch 1 gives the body the spare height, so the header keeps its natural size when the
    // dialog grows. Callers fill the returned layout, not the dialog's own.
    raiz->addWidget(cuerpo, 1);
    return capa;
}

QLabel* _etiqueta(QWidget* padre, const QString& texto, bool ayuda = false)
{
    auto* l = new QLabel(texto, padre);
    l->setWordWrap(true);
    l->setObjectName(ayuda ? QStringLiteral("ayuda") : QStringLiteral("etiqueta"));
    return l;
}

QString gris() { return QString::fromLatin1(estilos_qt::FONDO_ALT); }

} // namespace

// ---- helpers ----

bool abrir_enlace(const QUrl& enlace)
{
    // An installed opener replaces the desktop call completely, and its return value is what the
    // chat dialog takes as success or failure.
    if (g_abridor) {
        return g_abridor(enlace);
    }
    return QDesktopServices::openUrl(enlace);
}

MostradorDeReportes fijar_mostrador_de_reportes(MostradorDeReportes nuevo)
{
    // After the swap the parameter holds the former hook, which is returned. Passing that value
    // back in later restores the earlier state, including the empty one.
    std::swap(g_mostrador, nuevo);
    return nuevo;
}

AbridorDeEnlaces fijar_abridor_de_enlaces(AbridorDeEnlaces nuevo)
{
    std::swap(g_abridor, nuevo);
    return nuevo;
}

// Date and time down to the minute, e.g. 5 March 2024 at 14:07 gives 20240305_1407. Two calls
// within one minute give the same text, so it is not a unique key.
QString sello_de_tiempo() { return reloj::ahora().toString(QStringLiteral("yyyyMMdd_HHmm")); }

std::string nombre_negocio(Database& db)
{
    // A stored empty name stays empty; only an absent key falls back.
    return db.get_config("nombre_farmacia", "Mi Restaurante").value_or(std::string());
}

std::optional<std::filesystem::path> logo_del_reporte(Database& db) { return imagenes::ruta_del_logo(db); }

QString normalizar_numero_whatsapp(const QString& texto)
{
    // Compares against ASCII 0 to 9 instead of using isDigit, which would also accept digits of
    // other scripts that have no place in the link. "+52 (55) 1234-5678" becomes "525512345678";
    // text without digits gives an empty string.
    QString digitos;
    for (const QChar c : texto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digitos += c;
        }
    }
    return digitos;
}

QByteArray bytes_pdf(const ImagenDocumento& imagen)
{
    const QImage& img = imagen.qimage();
    // An empty array is the failure signal here; guardar_pdf turns it into an error message.
    if (img.isNull()) {
        return {};
    }
    // The page is one point per pixel unless the longer side exceeds the limit; then both sides
    // shrink by the same factor. An image 800 px wide and twice the limit in height gets a factor
    // of 0.5 and a page 400 points wide. Small images are not enlarged.
    const int lado = std::max(img.width(), img.height());
    const double escala = lado > LADO_MAXIMO_PDF_PT ? static_cast<double>(LADO_MAXIMO_PDF_PT) / lado : 1.0;
    const QSizeF puntos(img.width() * escala, img.height() * escala);
    QByteArray salida;
    QBuffer buffer(&salida);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope matters: the painter is destroyed first and ends the document, then the
        // writer goes, and only after that is the buffer's content complete enough to return.
        QPdfWriter pdf(&buffer);
        // At 72 dots per inch one painter unit equals one point, so the rectangle in points below
        // covers the page exactly. Resolution, size and margins have to be set before the painter
        // starts on the writer.
        pdf.setResolution(72);
        pdf.setPageSize(QPageSize(puntos, QPageSize::Point, QString(), QPageSize::ExactMatch));
        // Without zero margins the painter's origin would move inwards and the image would run off
        // the right and bottom edges.
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        pdf.setCreator(QStringLiteral("Velmora"));
        QPainter p(&pdf);
        p.drawImage(QRectF(QPointF(0, 0), puntos), img);
    }
    return salida;
}

std::optional<QString> guardar_pdf(const ImagenDocumento& imagen, QWidget* padre,
                                   const QString& nombre_sugerido)
{
    const std::filesystem::path carpeta = rutas::reportes_dir();
    std::error_code ec;
    // The error_code overload keeps a failed creation from throwing. The result is not examined
    // here; the save dialog still opens and lets the user pick another place.
    std::filesystem::create_directories(carpeta, ec);
    // The suggested name stays a file name inside the folder.
    const QString inicial =
        QDir(QString::fromStdString(carpeta.string()))
            .filePath(QString::fromStdString(nombre_seguro(nombre_sugerido.toStdString())));
    const QString ruta = selector_archivos_qt::elegir_para_guardar(padre, QStringLiteral("Guardar reporte"),
                                                                   inicial, QString::fromLatin1(FILTRO_PDF));
    // An empty path means the user cancelled, so this returns without a message. Callers get the
    // same nullopt for a cancel and for a failure that was already reported, and need not say
    // more.
    if (ruta.isEmpty()) {
        return std::nullopt;
    }
    QString detalle;
    const QByteArray datos = bytes_pdf(imagen);
    // QSaveFile writes to a temporary file and replaces the target only on commit. When the write
    // comes up short, commit is not reached and a report already stored under that name stays as
    // it was.
    QSaveFile archivo(ruta);
    // The conversion result is tested before opening, so an image that could not be converted does
    // not touch the chosen file.
    if (datos.isEmpty()) {
        detalle = QStringLiteral("no se pudo convertir la imagen a PDF.");
    } else if (!archivo.open(QIODevice::WriteOnly)) {
        detalle = archivo.errorString();
    } else if (archivo.write(datos) != datos.size() || !archivo.commit()) {
        detalle = archivo.errorString();
    }
    // detalle doubles as the failure flag: the branches above fill it with the reason, and it
    // stays empty after a successful commit.
    if (!detalle.isEmpty()) {
        messagebox::showerror(
            QStringLiteral("No se pudo guardar"),
            QStringLiteral("No se pudo guardar el PDF en:\n") + ruta +
                QStringLiteral("\n\nVerifica que el archivo no esté abierto en otro programa y que "
                               "la carpeta sea accesible.\n\nDetalle: ") +
                detalle,
            padre);
        return std::nullopt;
    }
    return ruta;
}

QUrl enlace_click_to_chat(const QString& digitos, const QString& mensaje)
{
    // Escapes whatever would end or split the query, while "/" stays readable: "50 & más" becomes
    // "50%20%26%20m%C3%A1s", and a line break becomes %0A.
    const QByteArray texto = QUrl::toPercentEncoding(mensaje, "/");
    // The text is already percent-encoded, so the address is built with fromEncoded; treating it
    // as plain text could encode the percent signs a second time. The digits must already be
    // normalised, since they are inserted without escaping.
    return QUrl::fromEncoded(QByteArray(BASE_CLICK_TO_CHAT) + "/" + digitos.toLatin1() + "?text=" + texto,
                             QUrl::StrictMode);
}

void mostrar_reporte(QWidget* padre, Database& db, const ImagenDocumento& imagen,
                     const QString& nombre_sugerido, bool mostrar_acciones)
{
    // The hook receives everything but the database, and returning here keeps a modal loop from
    // starting under a test.
    if (g_mostrador) {
        g_mostrador(padre, imagen, nombre_sugerido, mostrar_acciones);
        return;
    }
    // The dialog lives on the stack and exec blocks until it closes, so the database reference it
    // keeps only has to outlive this call.
    DialogoReporte dialogo(padre, db, imagen, nombre_sugerido, mostrar_acciones);
    dialogo.exec();
}

// ---- the preview ----

DialogoReporte::DialogoReporte(QWidget* padre, Database& db, const ImagenDocumento& imagen,
                               const QString& nombre_sugerido, bool mostrar_acciones)
    : Dialogo(padre, QStringLiteral("Vista previa del reporte"), QStringLiteral("📊"))
    , m_db(db)
    , m_imagen(imagen)
    , m_nombre(nombre_sugerido)
{
    // The extra 60 px leave room around the image, up to a cap: an image 576 px wide opens at 636,
    // one 1500 px wide opens at 1300 and scrolls.
    resize(std::min(imagen.ancho() + 60, 1300), 700);
    poner_encabezado();

    auto* area = new QScrollArea(this);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: %1; border: none; } "
                                       "QScrollArea > QWidget > QWidget { background: %1; }")
                            .arg(estilos_qt::FONDO_VISTA.claro));
    m_vista = new QLabel;
    m_vista->setPixmap(pixmap_de(imagen));
    m_vista->setMargin(10);
    m_vista->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The label is created without a parent because setWidget hands its ownership to the scroll
    // area.
    area->setWidget(m_vista);
    // Lets the label grow with the viewport, so its own centring applies when the window is wider
    // than the image; a larger image still scrolls.
    area->setWidgetResizable(true);
    area->setAlignment(Qt::AlignHCenter);
    capa()->addWidget(area, 1);

    auto* fila = new QWidget(this);
    auto* botones = new QHBoxLayout(fila);
    botones->setContentsMargins(16, 10, 16, 12);
    botones->addStretch(1);
    // Without actions only Cerrar is built and the four other button pointers are never assigned
    // here, which is why poner_ocupado tests each pointer before using it.
    if (mostrar_acciones) {
        m_imprimir = boton_salida(this, QStringLiteral("🖨 Imprimir"), estilos_qt::PRIMARIO,
                                  [this] { _imprimir(); });
        m_pdf = boton_salida(this, QStringLiteral("Exportar PDF"), estilos_qt::EXITO,
                             [this] { _exportar_pdf(); });
        m_correo = boton_salida(this, QStringLiteral("✉ Enviar por correo"), estilos_qt::PRIMARIO_OSCURO,
                                [this] { _enviar_correo(); });
        m_whatsapp =
            boton_salida(this, QStringLiteral("💬 WhatsApp"), VERDE_WHATSAPP, [this] { _enviar_whatsapp(); });
        for (auto* b : {m_imprimir, m_pdf, m_correo, m_whatsapp}) {
            botones->addWidget(b);
        }
    }
    m_cerrar = boton_salida(
        this, QStringLiteral("Cerrar"), gris(), [this] { reject(); }, QString(estilos_qt::TEXTO_BOTON));
    botones->addWidget(m_cerrar);
    botones->addStretch(1);
    capa()->addWidget(fila);
    terminar();
}

// The qualification is needed: inside the class the plain name finds this member, which hides the
// free function that takes an image.
QByteArray DialogoReporte::bytes_pdf() const { return velmora::bytes_pdf(m_imagen); }

void DialogoReporte::reject()
{
    // Escape and the Cerrar button both end up here. Ignoring them while a print job runs keeps
    // the dialog alive for the callbacks, which use it.
    if (ocupado()) {
        return;
    }
    Dialogo::reject();
}

void DialogoReporte::closeEvent(QCloseEvent* evento)
{
    // The window's own close button arrives as a close event, so it needs the same refusal;
    // ignoring the event leaves the window open.
    if (ocupado()) {
        evento->ignore();
        return;
    }
    Dialogo::closeEvent(evento);
}

void DialogoReporte::poner_ocupado(bool ocupado)
{
    for (auto* b : {m_imprimir, m_pdf, m_correo, m_whatsapp, m_cerrar}) {
        if (b) {
            b->setEnabled(!ocupado);
        }
    }
    // Only the print button changes its caption, since printing is the one job this dialog runs
    // itself; mail has its own dialog and its own busy state.
    if (m_imprimir) {
        m_imprimir->setText(ocupado ? QStringLiteral("Imprimiendo...") : QStringLiteral("🖨 Imprimir"));
    }
}

void DialogoReporte::_imprimir()
{
    if (ocupado()) {
        return;
    }
    // Three cases: with no printer set up the user may fall back on the system default, with
    // exactly one it is used without asking, and with several a chooser opens. The list is read on
    // each click, so a change in the settings counts at once.
    const Filas impresoras = m_db.listar_impresoras();
    if (impresoras.empty()) {
        if (messagebox::askyesno(
                QStringLiteral("Sin impresoras configuradas"),
                QStringLiteral("No has configurado ninguna impresora todavía.\n¿Intentar imprimir con "
                               "la impresora predeterminada de Windows?"),
                this)) {
            // nullopt stands for "no particular printer", as opposed to a system name taken from
            // the list.
            enviar_a_imprimir(std::nullopt);
        }
        return;
    }
    if (impresoras.size() == 1) {
        enviar_a_imprimir(impresoras.front().texto("nombre_sistema"));
        return;
    }
    DialogoElegirImpresora elegir(this, impresoras);
    // Both conditions are needed: a cancelled chooser prints nothing, and the optional is
    // dereferenced only once it is known to hold a name.
    if (elegir.exec() == QDialog::Accepted && elegir.elegida()) {
        enviar_a_imprimir(*elegir.elegida());
    }
}

void DialogoReporte::enviar_a_imprimir(const std::optional<std::string>& impresora)
{
    // Checked again because a question or the chooser may have run its own event loop since the
    // check in _imprimir.
    if (ocupado()) {
        return;
    }
    poner_ocupado(true);
    // The job captures this local copy and the printer name by value, never the dialog, so the
    // worker does not read members that belong to the interface thread.
    const ImagenDocumento imagen = m_imagen;
    m_trabajos.iniciar<ResultadoEnvio>(
        [imagen, impresora] { return imprimir_imagen(imagen, impresora); },
        [this](ResultadoEnvio r) {
            // Lifted before the message box, which blocks until dismissed; otherwise the preview
            // behind it would go on showing "Imprimiendo...".
            poner_ocupado(false);
            if (r.exito) {
                messagebox::showinfo(QStringLiteral("Impresión"), q(r.mensaje), this);
            } else {
                messagebox::showerror(QStringLiteral("Error al imprimir"), q(r.mensaje), this);
            }
        },
        [this] { poner_ocupado(false); }, QStringLiteral("Imprimir reporte"));
}

void DialogoReporte::_exportar_pdf()
{
    // No else branch: on nullopt the user has either cancelled or already seen guardar_pdf's
    // error.
    if (const auto ruta = guardar_pdf(m_imagen, this, m_nombre)) {
        messagebox::showinfo(QStringLiteral("Guardado"),
                             QStringLiteral("Reporte exportado en:\n%1").arg(*ruta), this);
    }
}

void DialogoReporte::_enviar_correo()
{
    // Only checks that some setting is present, so the user is not asked to write a mail that
    // cannot go out. Whether it parses is checked when sending.
    if (QString::fromStdString(m_db.config_texto("config_correo")).trimmed().isEmpty()) {
        messagebox::showwarning(
            QStringLiteral("Correo no configurado"),
            QStringLiteral("Todavía no has configurado una cuenta de correo.\nVe a Configuración > "
                           "Mi Sistema > Correo… para agregarla."),
            this);
        return;
    }
    // The PDF is built once, before the mail dialog opens, so a second try after a failed send
    // attaches the same bytes.
    DialogoEnviarCorreo dialogo(this, m_db, bytes_pdf(), m_nombre);
    dialogo.exec();
}

void DialogoReporte::_enviar_whatsapp()
{
    // Takes the image instead of a finished PDF, because guardar_pdf does the conversion itself
    // once a path has been chosen.
    DialogoEnviarWhatsapp dialogo(this, m_db, m_imagen, m_nombre);
    dialogo.exec();
}

// ---- the printer chooser ----

DialogoElegirImpresora::DialogoElegirImpresora(QWidget* padre, const Filas& impresoras)
    : Dialogo(padre, QStringLiteral("Elegir impresora"), QStringLiteral("🖨"))
    , m_impresoras(impresoras)
{
    setMinimumWidth(420);
    QVBoxLayout* cuerpo = _cabecera(capa(), this, windowTitle(), emoji());
    cuerpo->addWidget(_etiqueta(this, QStringLiteral("¿Con qué impresora quieres imprimir?")));
    m_lista = new QListWidget(this);
    // -1 means that no default has been found yet. The first printer marked as default wins: marks
    // of 0, 1, 1 select row 1. With none marked, max turns -1 into row 0.
    int elegida = -1;
    for (std::size_t i = 0; i < impresoras.size(); ++i) {
        const Fila& f = impresoras[i];
        m_lista->addItem(q(f.texto("alias")) + QStringLiteral(" (") + q(f.texto("nombre_sistema")) +
                         QStringLiteral(")"));
        // The column's presence is tested before its value is read, so rows without it simply
        // count as not default.
        if (elegida < 0 && f.tiene("predeterminada") && f.entero("predeterminada") != 0) {
            elegida = static_cast<int>(i);
        }
    }
    m_lista->setCurrentRow(std::max(0, elegida));
    cuerpo->addWidget(m_lista);
    cuerpo->addSpacing(14);
    auto* fila = new QHBoxLayout;
    fila->addStretch(1);
    m_aceptar = boton_salida(this, QStringLiteral("Imprimir"), estilos_qt::PRIMARIO, [this] {
        // List rows and m_impresoras share one order, so the row serves as the index. currentRow
        // is -1 when nothing is selected; the click then does nothing and the dialog stays open.
        const int i = m_lista->currentRow();
        if (i >= 0 && i < static_cast<int>(m_impresoras.size())) {
            // The result is the system name that printing needs, not the "alias (name)" caption
            // shown in the list.
            m_elegida = m_impresoras[static_cast<std::size_t>(i)].texto("nombre_sistema");
            accept();
        }
    });
    fila->addWidget(m_aceptar);
    fila->addWidget(boton_salida(
        this, QStringLiteral("Cancelar"), gris(), [this] { reject(); }, QString(estilos_qt::TEXTO_BOTON)));
    cuerpo->addLayout(fila);
    terminar();
}

// ---- e-mail ----

DialogoEnviarCorreo::DialogoEnviarCorreo(QWidget* padre, Database& db, const QByteArray& pdf,
                                         const QString& nombre_sugerido)
    : Dialogo(padre, QStringLiteral("Enviar por correo"), QStringLiteral("📧"))
    , m_db(db)
    , m_pdf(pdf)
    , m_nombre(nombre_sugerido)
{
    setMinimumWidth(480);
    QVBoxLayout* cuerpo = _cabecera(capa(), this, windowTitle(), QStringLiteral("✉"));
    cuerpo->addWidget(_etiqueta(this, QStringLiteral("Para (correo del destinatario) *")));
    // Starts with the recipient of the last successful send, or blank if none is stored.
    m_para = new QLineEdit(q(db.config_texto("ultimo_correo_destinatario")), this);
    cuerpo->addWidget(m_para);
    const QString tienda = q(db.config_texto("correo_farmacia")).trimmed();
    // The shortcut exists only when the business has an address on record. Otherwise m_tienda is
    // not assigned, hence the tests before it is used while sending.
    if (!tienda.isEmpty()) {
        m_tienda = boton_salida(
            this, QStringLiteral("📩 Usar el correo de la tienda (%1)").arg(tienda), gris(),
            [this, tienda] { m_para->setText(tienda); }, QString(estilos_qt::TEXTO_TENUE));
        cuerpo->addWidget(m_tienda, 0, Qt::AlignLeft);
    }
    cuerpo->addWidget(_etiqueta(this, QStringLiteral("Asunto")));
    // Turns the file name into a readable subject: "ventas_del_dia.pdf" becomes "Velmora — ventas
    // del dia". The test for a position above 0 leaves names without a dot alone and keeps a name
    // like ".pdf" from becoming empty.
    QString base = nombre_sugerido;
    const int punto = base.lastIndexOf(QLatin1Char('.'));
    if (punto > 0) {
        base.truncate(punto);
    }
    base.replace(QLatin1Char('_'), QLatin1Char(' '));
    m_asunto = new QLineEdit(QStringLiteral("Velmora — %1").arg(base), this);
    cuerpo->addWidget(m_asunto);
    cuerpo->addWidget(_etiqueta(this, QStringLiteral("Mensaje")));
    m_mensaje = new QPlainTextEdit(QStringLiteral("Te comparto el reporte adjunto en PDF."), this);
    m_mensaje->setFixedHeight(110);
    m_mensaje->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cuerpo->addWidget(m_mensaje);
    cuerpo->addSpacing(12);
    auto* fila = new QHBoxLayout;
    fila->addStretch(1);
    m_enviar = boton_salida(this, QStringLiteral("Enviar"), estilos_qt::EXITO, [this] { _enviar(); });
    m_cancelar = boton_salida(
        this, QStringLiteral("Cancelar"), gris(), [this] { reject(); }, QString(estilos_qt::TEXTO_BOTON));
    fila->addWidget(m_enviar);
    fila->addWidget(m_cancelar);
    cuerpo->addLayout(fila);
    terminar();
}

void DialogoEnviarCorreo::reject()
{
    // While a message is going out the dialog must stay, because the result callback re-enables
    // its buttons and may close it; closeEvent holds the same rule for the window's close button.
    if (enviando()) {
        return;
    }
    Dialogo::reject();
}

void DialogoEnviarCorreo::closeEvent(QCloseEvent* evento)
{
    if (enviando()) {
        evento->ignore();
        return;
    }
    Dialogo::closeEvent(evento);
}

void DialogoEnviarCorreo::_enviar()
{
    if (enviando()) {
        return;
    }
    const QString para = m_para->text().trimmed();
    if (!es_destinatario_valido(para.toStdString())) {
        messagebox::showerror(QStringLiteral("Error"),
                              QStringLiteral("Ingresa un correo de destinatario válido."), this);
        return;
    }
    // The false argument turns parse exceptions off, so broken text yields a discarded value
    // instead of a throw.
    nlohmann::json config = nlohmann::json::parse(m_db.config_texto("config_correo"), nullptr, false);
    // Valid JSON that is not an object, such as a list or a number, is refused too, since the
    // settings are looked up by key.
    if (config.is_discarded() || !config.is_object()) {
        messagebox::showerror(
            QStringLiteral("Error"),
            QStringLiteral("La configuración de correo es inválida. Vuelve a configurarla en "
                           "Configuración > Mi Sistema > Correo…"),
            this);
        return;
    }
    // The clear password lives only in this send's copy of the settings.
    if (config.contains("contrasena") && config["contrasena"].is_string() &&
        !config["contrasena"].get<std::string>().empty()) {
        // Done on the parsed copy, so the stored setting keeps its encrypted form. A missing,
        // empty or non-text password skips this step and goes on unchanged.
        config["contrasena"] = seguridad::descifrar_texto(config["contrasena"].get<std::string>());
    }
    QString asunto = m_asunto->text().trimmed();
    if (asunto.isEmpty()) {
        asunto = QStringLiteral("Reporte de el restaurante");
    }
    // Every widget is read here, on the interface thread, and turned into plain strings, because
    // the job must not touch widgets.
    const std::string mensaje = m_mensaje->toPlainText().trimmed().toStdString();
    const std::string adjunto = m_pdf.toStdString();
    const std::string nombre = m_nombre.toStdString();
    const std::string destinatario = para.toStdString();

    m_enviar->setEnabled(false);
    m_enviar->setText(QStringLiteral("Enviando..."));
    // Cancel is disabled as well, to match reject, which would ignore it during the send.
    m_cancelar->setEnabled(false);
    if (m_tienda) {
        m_tienda->setEnabled(false);
    }
    // Undoes the busy look. It is handed over twice, inside the result callback and as the
    // callback that gets no result, so the buttons come back on either path.
    auto listo = [this] {
        m_enviar->setEnabled(true);
        m_enviar->setText(QStringLiteral("Enviar"));
        m_cancelar->setEnabled(true);
        if (m_tienda) {
            m_tienda->setEnabled(true);
        }
    };
    // The settings, with the clear password, are moved into the job, so no second copy stays
    // behind in this function.
    m_trabajos.iniciar<ResultadoEnvio>(
        [config = std::move(config), destinatario, asunto = asunto.toStdString(), mensaje, adjunto, nombre] {
            return enviar_correo(config, destinatario, asunto, mensaje, adjunto, nombre);
        },
        [this, listo, destinatario](ResultadoEnvio r) {
            listo();
            // After a failed send the dialog stays open with its text untouched, so the user can
            // correct it and try again.
            if (!r.exito) {
                messagebox::showerror(QStringLiteral("Error al enviar"), q(r.mensaje), this);
                return;
            }
            // The address is remembered only after a successful send, so a mistyped one that
            // failed is not offered next time.
            m_db.set_config("ultimo_correo_destinatario", destinatario);
            messagebox::showinfo(QStringLiteral("Enviado"), q(r.mensaje), this);
            accept();
        },
        listo, QStringLiteral("Enviar reporte por correo"));
}

// ---- chat link ----

DialogoEnviarWhatsapp::DialogoEnviarWhatsapp(QWidget* padre, Database& db, const ImagenDocumento& imagen,
                                             const QString& nombre_sugerido)
    : Dialogo(padre, QStringLiteral("Enviar por WhatsApp"), QStringLiteral("📱"))
    , m_db(db)
    , m_imagen(imagen)
    , m_nombre(nombre_sugerido)
{
    setMinimumWidth(470);
    // Unlike the mail dialog, this one needs no busy state: its whole sequence runs inside one
    // click on the interface thread.
    QVBoxLayout* cuerpo =
        _cabecera(capa(), this, windowTitle(), QStringLiteral("💬"), QString::fromLatin1(VERDE_WHATSAPP));
    cuerpo->addWidget(_etiqueta(
        this,
        QStringLiteral(
            "WhatsApp no deja adjuntar archivos automáticamente desde otros programas: primero se guarda el "
            "PDF en tu computadora, luego se abre WhatsApp con el mensaje ya escrito, y solo falta que "
            "adjuntes ese archivo manualmente en el chat y le des enviar."),
        true));
    cuerpo->addSpacing(10);
    cuerpo->addWidget(_etiqueta(this, QStringLiteral("Número (con código de país) *")));
    m_numero = new QLineEdit(q(db.config_texto("ultimo_whatsapp_numero")), this);
    cuerpo->addWidget(m_numero);
    cuerpo->addWidget(
        _etiqueta(this, QStringLiteral("Ejemplo: 521XXXXXXXXXX (México, con lada y código de país)"), true));
    cuerpo->addWidget(_etiqueta(this, QStringLiteral("Mensaje")));
    m_mensaje = new QPlainTextEdit(
        QStringLiteral("Te comparto el reporte \"%1\" — adjunto el PDF a continuación.").arg(nombre_sugerido),
        this);
    m_mensaje->setFixedHeight(95);
    m_mensaje->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cuerpo->addWidget(m_mensaje);
    cuerpo->addSpacing(12);
    auto* fila = new QHBoxLayout;
    fila->addStretch(1);
    m_enviar = boton_salida(this, QStringLiteral("Guardar PDF y abrir WhatsApp"), estilos_qt::EXITO,
                            [this] { _enviar(); });
    fila->addWidget(m_enviar);
    fila->addWidget(boton_salida(
        this, QStringLiteral("Cancelar"), gris(), [this] { reject(); }, QString(estilos_qt::TEXTO_BOTON)));
    cuerpo->addLayout(fila);
    terminar();
}

void DialogoEnviarWhatsapp::_enviar()
{
    const QString digitos = normalizar_numero_whatsapp(m_numero->text());
    // Counts digits only, so separators do not help a short number through: "55-1234" has 6 digits
    // and is refused, below the ten the message names.
    if (digitos.size() < MINIMO_DIGITOS_WHATSAPP) {
        messagebox::showerror(
            QStringLiteral("Error"),
            QStringLiteral("Ingresa un número válido, con código de país (mínimo 10 dígitos)."), this);
        return;
    }
    // The file has to exist before the chat opens, because the link carries only text and the user
    // attaches the PDF by hand. Cancelling the save stops here, with the dialog still open.
    const auto ruta = guardar_pdf(m_imagen, this, m_nombre);
    if (!ruta) {
        return;
    }
    // Stores the number as typed, with its spaces and signs, so the field shows it again in the
    // user's form. It is kept even if the link then fails to open.
    m_db.set_config("ultimo_whatsapp_numero", m_numero->text().trimmed().toStdString());
    const QUrl enlace = enlace_click_to_chat(digitos, m_mensaje->toPlainText().trimmed());
    // The PDF is already on disk at this point, so the message gives its path and the dialog stays
    // open. Another try starts over and asks for the file again.
    if (!abrir_enlace(enlace)) {
        messagebox::showerror(
            QStringLiteral("No se pudo abrir WhatsApp"),
            QStringLiteral("El PDF se guardó en:\n") + *ruta +
                QStringLiteral("\n\nNo se pudo abrir el navegador con el chat. Abre WhatsApp y "
                               "adjunta ese archivo a mano."),
            this);
        return;
    }
    messagebox::showinfo(
        QStringLiteral("Listo"),
        QStringLiteral("El PDF se guardó en:\n") + *ruta +
            QStringLiteral("\n\nSe abrió WhatsApp con el mensaje listo — solo falta que adjuntes ese "
                           "archivo en el chat y le des enviar."),
        this);
    // Reached only when the file was saved and the link was opened; each earlier failure returns
    // and leaves the dialog up.
    accept();
}

} // namespace velmora
