/*
 * Builds the information dialogs: paged cards, two report pages, contact details and the version
 * check, plus the scoring of the computer that one report prints. Cards and reports are drawn as
 * images by generator functions, and the dialogs only display them. The scoring reads the machine
 * through a replaceable probe held in sonda(), shared by the whole process. The version check runs
 * its query on a worker thread and gets the answer back through a signal, so widgets are touched
 * only on the interface thread. Each dialog constructor adds its widgets first and calls
 * terminar() after them.
 */
#include "qt_ui/ventana/ver_qt.h"

#include "datos/imagenes.h"
#include "datos/rutas.h"
#include "escritorio/texto_qt.h"
#include "plataforma/equipo.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <exception>

namespace velmora::ver_qt {

namespace {

const QString OSCURO_TEXTO = QString(estilos_qt::TEXTO_BOTON);
QString gris() { return QString::fromLatin1(estilos_qt::FONDO_ALT); }

// Two to the 30th, so sizes are counted in binary units: 8589934592 bytes come out as 8.0.
constexpr double BYTES_POR_GB = 1073741824.0;

// Wraps each measurement in a function so that it is taken when the diagnosis asks, not when the
// probe is built. An empty optional means the value could not be read.
SondaDelEquipo sonda_real()
{
    SondaDelEquipo s;
    s.build_windows = [] { return plataforma::build_de_windows(); };
    s.ram_gb = [] { return _ram_total_gb(); };
    s.disco_libre_gb = []() -> std::optional<double> {
        const auto libre = plataforma::espacio_libre(rutas::base_dir());
        if (!libre) {
            return std::nullopt;
        }
        return static_cast<double>(*libre) / BYTES_POR_GB;
    };
    return s;
}

// Holds the one probe in use, created on first call. It is returned by reference so that
// fijar_sonda_del_equipo can replace it in place.
SondaDelEquipo& sonda()
{
    static SondaDelEquipo s = sonda_real();
    return s;
}

// The format must take exactly one double. "%.1f GB" with 7.86 gives "7.9 GB"; text beyond 63
// characters would be cut by the buffer size.
std::string con_formato(const char* formato, double valor)
{
    char b[64];
    std::snprintf(b, sizeof b, formato, valor);
    return b;
}

QLabel* etiqueta_ayuda(const QString& texto, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setObjectName(QStringLiteral("ayuda"));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

// Common button for the dialogs here. The action is wrapped by errores::protegida together with
// the button's text, so click handlers go through one place for their errors.
QPushButton* _boton(const QString& texto, const QString& fondo, std::function<void()> accion,
                    const QString& color_texto, QWidget* padre)
{
    auto* b = boton_pintado(texto, fondo, errores::protegida(std::move(accion), texto), color_texto,
                            std::nullopt, padre);
    b->setMinimumHeight(36);
    // Buttons inside a QDialog are auto-default unless told otherwise, and Enter would then press
    // one. Both flags are cleared so that Enter does not trigger an action by accident.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// ---- the diagnosis ----

SondaDelEquipo fijar_sonda_del_equipo(SondaDelEquipo nueva)
{
    // The probe in use is copied out before it is replaced, so the caller can hand it back later
    // to restore it.
    SondaDelEquipo anterior = sonda();
    // A probe with no functions at all brings the real one back. A partly filled probe is kept as
    // given, and diagnostico_equipo treats its empty functions as values that could not be
    // detected.
    sonda() = nueva.build_windows || nueva.ram_gb || nueva.disco_libre_gb ? std::move(nueva) : sonda_real();
    return anterior;
}

std::optional<double> _ram_total_gb()
{
    const auto bytes = plataforma::memoria_fisica_total();
    if (!bytes) {
        return std::nullopt;
    }
    return static_cast<double>(*bytes) / BYTES_POR_GB;
}

// Returns width and height in device pixels and the display scale in percent, for the primary
// screen.
std::tuple<int, int, int> medidas_de_pantalla()
{
    const QScreen* pantalla = QGuiApplication::primaryScreen();
    if (!pantalla) {
        // Without a screen it assumes full HD at 100 %, which earns the full 25 screen points in
        // the diagnosis.
        return {1920, 1080, 100};
    }
    // Device pixels: a 1920 x 1080 screen at 125 % is reported as 1536 x 864 logical ones.
    const double dpr = pantalla->devicePixelRatio();
    const QRect g = pantalla->geometry();
    // The scale multiplies the pixel ratio by the logical DPI over 96, so it comes out right
    // whichever of the two carries it: 1.25 at 96 DPI and 1.0 at 120 DPI both give 125. Rounding
    // instead of truncating matters because the diagnosis compares these numbers with exact
    // limits.
    return {static_cast<int>(std::lround(g.width() * dpr)), static_cast<int>(std::lround(g.height() * dpr)),
            static_cast<int>(std::lround(dpr * pantalla->logicalDotsPerInch() / 96.0 * 100.0))};
}

// Limits are inclusive and tested from the top down, so the order of the checks matters: 75 is
// "Bueno" and 74 is "Aceptable". The points of the four parts add up to 100 at most.
std::string veredicto_de(int puntaje)
{
    if (puntaje >= 90) {
        return "Excelente: este equipo supera los requisitos recomendados.";
    }
    if (puntaje >= 75) {
        return "Bueno: este equipo cumple los requisitos recomendados.";
    }
    if (puntaje >= 50) {
        return "Aceptable: cumple los mínimos, pero no todos los recomendados.";
    }
    if (puntaje >= 25) {
        return "Limitado: no cumple varios requisitos mínimos; el programa puede ir lento o verse mal.";
    }
    return "Este equipo no cumple los requisitos mínimos.";
}

// Scores the computer in four parts, worth up to 35, 25, 15 and 25 points, and adds them up. The
// probe supplies the first three; the screen comes from the arguments or from
// medidas_de_pantalla().
DiagnosticoEquipo diagnostico_equipo(std::optional<int> ancho, std::optional<int> alto,
                                     std::optional<int> escala)
{
    // The three screen values are used together or not at all. If one is missing, the other two
    // are replaced as well, so given and measured figures are never mixed.
    if (!ancho || !alto || !escala) {
        const auto [w, h, e] = medidas_de_pantalla();
        ancho = w;
        alto = h;
        escala = e;
    }
    const SondaDelEquipo& s = sonda();
    const std::string sin_detectar = "No se pudo detectar";
    DiagnosticoEquipo d;

    // Each part starts with the text and points for an undetected value. Those points equal the
    // middle tier, here 20 of 35, so a failed reading is not scored as a failed requirement. The
    // RAM and disk parts below start the same way with 15 and 8.
    ParteDiagnostico so{"Sistema operativo", sin_detectar, 20, 35};
    if (const auto build = s.build_windows ? s.build_windows() : std::nullopt) {
        // Windows 11 still reports major version 10, so the build number tells them apart,
        // starting at 22000. A lower build is labelled Windows 10.
        const bool once = *build >= 22000;
        char b[64];
        std::snprintf(b, sizeof b, once ? "Windows 11 (build %u), 64 bits" : "Windows 10 (build %u), 64 bits",
                      static_cast<unsigned>(*build));
        so.detectado = b;
        so.puntos = once ? 35 : 20;
    }

    ParteDiagnostico ram{"Memoria RAM", sin_detectar, 15, 25};
    if (const auto gb = s.ram_gb ? s.ram_gb() : std::nullopt) {
        ram.detectado = con_formato("%.1f GB", *gb);
        // From 8 upwards earns 25, from 4 up to 8 earns 15 and less earns 0; 7.5 therefore earns
        // 15.
        ram.puntos = *gb >= 8 ? 25 : *gb >= 4 ? 15 : 0;
    }

    ParteDiagnostico disco{"Espacio en disco libre", sin_detectar, 8, 15};
    if (const auto gb = s.disco_libre_gb ? s.disco_libre_gb() : std::nullopt) {
        disco.detectado = con_formato("%.1f GB libres", *gb);
        // Half a gigabyte free earns 8 points, and anything under 0.2 earns none.
        disco.puntos = *gb >= 1 ? 15 : *gb >= 0.2 ? 8 : 0;
    }

    ParteDiagnostico pantalla{"Pantalla", {}, 0, 25};
    // Width and height must both reach the tier. A screen of 1366 x 768 earns 12, while an upright
    // one of 1080 x 1920 earns nothing for size because its width is below 1366.
    if (*ancho >= 1920 && *alto >= 1080) {
        pantalla.puntos = 20;
    } else if (*ancho >= 1366 && *alto >= 768) {
        pantalla.puntos = 12;
    }
    // The extra 5 points need a scale of exactly 100, so 1920 x 1080 at 125 % stays at 20.
    if (*escala == 100) {
        pantalla.puntos += 5;
    }
    char b[96];
    std::snprintf(b, sizeof b, "%d x %d px, escala de Windows al %d%%", *ancho, *alto, *escala);
    pantalla.detectado = b;

    d.partes = {so, ram, disco, pantalla};
    // Worked example: Windows 10 (20), 8 GB of RAM (25), 50 GB free (15) and 1366 x 768 at 100 %
    // (17) add up to 77, which reads "Bueno".
    for (const auto& p : d.partes) {
        d.puntaje += p.puntos;
    }
    d.veredicto = veredicto_de(d.puntaje);
    return d;
}

// ---- dialogs ----

QVBoxLayout* DialogoVer::_cabecera(const QString& texto)
{
    // Returns the body layout for the caller to fill; the caller then ends with terminar().
    poner_encabezado(texto);
    return poner_cuerpo(20, 14, 20, 16);
}

// Shows one card at a time from a fixed list. The cards arrive as a span, which does not own them,
// so the array behind it must outlive the dialog; the two openers below pass lists from
// contenido_ver.
DialogoPaginado::DialogoPaginado(QWidget* padre, Database& db, const QString& titulo, const QString& emoji,
                                 std::span<const contenido_ver::Tarjeta> tarjetas, const QString& etiqueta,
                                 const QString& texto_siguiente)
    : DialogoVer(padre, titulo, emoji)
    , m_db(db)
    , m_tarjetas(tarjetas)
    , m_etiqueta(etiqueta)
{
    auto* cuerpo = _cabecera(titulo);
    m_vista = new QLabel(this);
    m_vista->setObjectName(QStringLiteral("tarjeta"));
    m_vista->setAlignment(Qt::AlignCenter);
    // The selector names the label's object name, which keeps this background and padding off
    // other widgets.
    m_vista->setStyleSheet(QStringLiteral("QLabel#tarjeta { background: %1; padding: 12px; }")
                               .arg(estilos_qt::FONDO_VISTA.claro));
    cuerpo->addWidget(m_vista, 1);
    cuerpo->addSpacing(10);

    auto* fila = new QHBoxLayout;
    fila->addStretch(1);
    m_anterior = ver_qt::_boton(
        QStringLiteral("◀ Anterior"), gris(), [this] { anterior(); }, OSCURO_TEXTO, this);
    m_siguiente = ver_qt::_boton(
        texto_siguiente, estilos_qt::PRIMARIO, [this] { siguiente(); }, QStringLiteral("white"), this);
    m_cerrar = ver_qt::_boton(
        QStringLiteral("Cerrar"), gris(), [this] { reject(); }, OSCURO_TEXTO, this);
    fila->addWidget(m_anterior);
    fila->addWidget(m_siguiente);
    fila->addWidget(m_cerrar);
    fila->addStretch(1);
    cuerpo->addLayout(fila);

    // Paints the first card, which needs m_vista to exist already. With an empty list the view
    // simply stays blank.
    pintar();
    terminar();
}

void DialogoPaginado::siguiente()
{
    if (m_tarjetas.empty()) {
        return;
    }
    // Wraps from the last card to the first: with 3 cards, position 2 goes to 3 % 3 = 0.
    m_posicion = (m_posicion + 1) % static_cast<int>(m_tarjetas.size());
    pintar();
}

void DialogoPaginado::anterior()
{
    if (m_tarjetas.empty()) {
        return;
    }
    const int n = static_cast<int>(m_tarjetas.size());
    // Adding n first keeps the value from going negative, since % in C++ keeps the sign of the
    // left operand. With 3 cards, position 0 goes to (0 - 1 + 3) % 3 = 2.
    m_posicion = (m_posicion - 1 + n) % n;
    pintar();
}

// Redraws the card at m_posicion. The position counts from 0 but the card prints it from 1, so
// position 0 of 12 is drawn as number 1. The window title doubles as the card's heading text.
void DialogoPaginado::pintar()
{
    if (m_tarjetas.empty()) {
        return;
    }
    const auto& t = m_tarjetas[static_cast<std::size_t>(m_posicion)];
    // The name is read at every paint: a change made while the dialog is open shows on the next card.
    m_imagen = generar_consejo_imagen(nombre_negocio(m_db), m_posicion + 1,
                                      static_cast<int>(m_tarjetas.size()), t.titulo, t.texto, t.icono,
                                      ANCHO_TARJETA, windowTitle().toStdString(), m_etiqueta.toStdString());
    m_vista->setPixmap(pixmap_de(m_imagen));
}

// Only builds the dialog; the caller owns it and decides when to show it. The lineamientos opener
// below reuses the same class with other cards and labels.
std::unique_ptr<DialogoPaginado> abrir_consejos(QWidget* padre, Database& db)
{
    return std::make_unique<DialogoPaginado>(
        padre, db, QStringLiteral("Consejos del sistema"), QStringLiteral("💡"),
        contenido_ver::CONSEJOS_SISTEMA, QStringLiteral("Consejo"), QStringLiteral("Siguiente consejo ▶"));
}

std::unique_ptr<DialogoPaginado> abrir_lineamientos(QWidget* padre, Database& db)
{
    return std::make_unique<DialogoPaginado>(padre, db, QStringLiteral("Lineamientos"), QStringLiteral("📖"),
                                             contenido_ver::LINEAMIENTOS_SISTEMA,
                                             QStringLiteral("Lineamiento"), QStringLiteral("Siguiente ▶"));
}

// The page is drawn once, here, so a business name changed later appears only when the page is
// opened again. The paged dialog differs in that it reads the name at each paint.
std::unique_ptr<DialogoReporte> abrir_nosotros(QWidget* padre, Database& db)
{
    const auto& n = contenido_ver::NOSOTROS;
    const ImagenDocumento img = generar_nosotros_imagen(n.marca, n.subtitulo_marca, nombre_negocio(db),
                                                        {n.parrafos[0], n.parrafos[1]}, n.mision_titulo,
                                                        n.mision_texto, n.cierre, ANCHO_PAGINA_INFO);
    return std::make_unique<DialogoReporte>(padre, db, img, QStringLiteral("nosotros.pdf"), false);
}

std::unique_ptr<DialogoReporte> abrir_compatibilidad(QWidget* padre, Database& db)
{
    // The computer is measured while the dialog is being opened, on the calling thread, and the
    // page keeps those figures.
    const ImagenDocumento img =
        generar_compatibilidad_imagen(nombre_negocio(db), ANCHO_PAGINA_INFO, diagnostico_equipo());
    return std::make_unique<DialogoReporte>(padre, db, img, QStringLiteral("compatibilidad.pdf"), false);
}

// ---- contact ----

DialogoContacto::DialogoContacto(QWidget* padre, Database&)
    : DialogoVer(padre, QStringLiteral("Contacto"), QStringLiteral("📞"))
{
    setMinimumWidth(460);
    auto* cuerpo = _cabecera(QStringLiteral("Contacto"));

    const QString ruta = QString::fromStdString(rutas::en_programa(ARCHIVO_VIDEO).string());
    // The animation is optional: if the file is missing or cannot be read as a movie, the dialog
    // opens without it and the remaining widgets move up.
    if (QFile::exists(ruta)) {
        auto* movie = new QMovie(ruta, QByteArray(), this);
        if (movie->isValid()) {
            // Keeps decoded frames in memory, so a repeating animation does not decode them again
            // on each round.
            movie->setCacheMode(QMovie::CacheAll);
            movie->setScaledSize(QSize(ANCHO_VIDEO, ANCHO_VIDEO));
            m_animacion = movie;
            m_video = new QLabel(this);
            m_video->setAlignment(Qt::AlignCenter);
            m_video->setMovie(movie);
            cuerpo->addWidget(m_video, 0, Qt::AlignHCenter);
            cuerpo->addSpacing(16);
            movie->start();
        } else {
            // Freed at once; as a child of the dialog it would otherwise stay until the dialog is
            // destroyed.
            delete movie;
        }
    }

    // The button shows only the host, while the click opens the full address. The lambda copies
    // the URL because this local is gone once the constructor returns.
    const QUrl sitio(q(SITIO_WEB));
    m_sitio = ver_qt::_boton(
        QStringLiteral("🌐  ") + sitio.host(), estilos_qt::PRIMARIO, [sitio] { abrir_enlace(sitio); },
        QStringLiteral("white"), this);
    cuerpo->addWidget(m_sitio);
    cuerpo->addSpacing(8);

    const QString correo = q(CORREO_CONTACTO);
    // Starts empty and is laid out under the mail button, where it confirms the copy after a
    // click.
    m_aviso = new QLabel(this);
    m_aviso->setAlignment(Qt::AlignCenter);
    m_aviso->setTextFormat(Qt::PlainText);
    m_correo = ver_qt::_boton(
        QStringLiteral("✉  %1").arg(correo), gris(),
        [this, correo] {
            QGuiApplication::clipboard()->setText(correo);
            m_aviso->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(estilos_qt::EXITO)));
            m_aviso->setText(QStringLiteral("Dirección copiada al portapapeles"));
            // Without a mail handler nothing opens; the address is already on the clipboard.
            abrir_enlace(QUrl(QStringLiteral("mailto:") + correo));
        },
        OSCURO_TEXTO, this);
    cuerpo->addWidget(m_correo);
    cuerpo->addWidget(m_aviso);
    cuerpo->addSpacing(8);

    const QUrl social(q(PAGINA_SOCIAL));
    m_social = ver_qt::_boton(
        QStringLiteral("Síguenos en Facebook"), q(AZUL_FACEBOOK), [social] { abrir_enlace(social); },
        QStringLiteral("white"), this);
    cuerpo->addWidget(m_social);
    cuerpo->addStretch(1);

    auto* fila = new QHBoxLayout;
    fila->addStretch(1);
    m_cerrar = ver_qt::_boton(
        QStringLiteral("Cerrar"), gris(), [this] { reject(); }, OSCURO_TEXTO, this);
    fila->addWidget(m_cerrar);
    cuerpo->addLayout(fila);
    terminar();
}

// Called from both done() and closeEvent(), so it may run twice for one closing; stopping a
// stopped movie changes nothing. The pointer is null when there was no usable animation.
void DialogoContacto::detener_animacion()
{
    if (m_animacion) {
        m_animacion->stop();
    }
}

// accept(), reject() and Escape all arrive here in a QDialog, so one override covers them.
void DialogoContacto::done(int resultado)
{
    detener_animacion();
    DialogoVer::done(resultado);
}

void DialogoContacto::closeEvent(QCloseEvent* evento)
{
    detener_animacion();
    DialogoVer::closeEvent(evento);
}

// ---- version ----

_HiloVersion::_HiloVersion(Consulta consulta)
    : m_consulta(std::move(consulta))
{
    setObjectName(QStringLiteral("actualizacion"));
    // The worker deletes itself once run() has returned. Nobody else may delete it, and the
    // dialog's pointer to it is only for comparison.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

// Runs on the worker thread and uses only its own copy of the query, never the dialog or its
// widgets.
void _HiloVersion::run()
{
    version::Resultado r;
    try {
        // An exception leaving run() would end the program, so both handlers turn it into a failed
        // result. A standard exception passes its message on; anything else leaves the error
        // empty, and the dialog then shows its general text.
        r = m_consulta();
    } catch (const std::exception& e) {
        r = {false, {}};
        r.second.error = e.what();
    } catch (...) {
        r = {false, {}};
    }
    // The dialog lives on the interface thread, so Qt queues this signal and delivers the result
    // there.
    emit termino(r.first, r.second);
}

// An empty consulta selects the real version query. The chosen one is kept in m_consulta so that
// each search can start a new worker with it.
DialogoVersion::DialogoVersion(QWidget* padre, bool buscar_ahora, _HiloVersion::Consulta consulta)
    : Dialogo(padre, QStringLiteral("Versión"), QStringLiteral("ℹ"))
    , m_consulta(consulta ? std::move(consulta)
                          : _HiloVersion::Consulta([] { return version::consultar_ultima_version(); }))
{
    setMinimumWidth(420);
    auto* cuerpo = poner_cuerpo(40, 28, 40, 22);
    cuerpo->setAlignment(Qt::AlignHCenter);

    const QImage logo(QString::fromStdString(rutas::en_programa(ARCHIVO_LOGO).string()));
    m_logo = new QLabel(this);
    m_logo->setAlignment(Qt::AlignCenter);
    // If the logo file is missing or unreadable, a text label takes its place, so the dialog does
    // not depend on the file.
    if (!logo.isNull()) {
        m_logo->setPixmap(QPixmap::fromImage(imagenes::escalar_suave_a_ancho(logo, 260)));
        m_logo->setStyleSheet(QStringLiteral("background: white; border-radius: 10px; padding: 14px;"));
    } else {
        m_logo->setText(QStringLiteral("Tolvera"));
        m_logo->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: 600;"));
        estilos_qt::entintar(m_logo, estilos_qt::TEXTO_PRIMARIO);
    }
    cuerpo->addWidget(m_logo, 0, Qt::AlignHCenter);
    cuerpo->addSpacing(16);

    auto* numero = new QLabel(QStringLiteral("Versión %1").arg(q(version::VERSION)), this);
    numero->setAlignment(Qt::AlignCenter);
    numero->setStyleSheet(QStringLiteral("font-weight: 600;"));
    cuerpo->addWidget(numero);
    cuerpo->addWidget(etiqueta_ayuda(QStringLiteral("Velmora"), this));
    cuerpo->addSpacing(14);

    // The catalogue's words stay words: never markup, never a link.
    m_estado = etiqueta_ayuda(QString(), this);
    m_estado->setTextFormat(Qt::PlainText);
    m_estado->setWordWrap(true);
    cuerpo->addWidget(m_estado);
    cuerpo->addSpacing(10);

    m_descargar = ver_qt::_boton(
        QStringLiteral("⬇  Descargar la nueva versión"), q(estilos_qt::EXITO),
        [this] { abrir_enlace(descarga()); }, QStringLiteral("white"), this);
    // Stays hidden until a search finds a newer version.
    m_descargar->hide();
    cuerpo->addWidget(m_descargar);
    m_buscar = ver_qt::_boton(
        QStringLiteral("Buscar actualizaciones"), gris(), [this] { buscar(); }, OSCURO_TEXTO, this);
    cuerpo->addWidget(m_buscar);
    cuerpo->addSpacing(10);
    m_cerrar = ver_qt::_boton(
        QStringLiteral("Cerrar"), gris(), [this] { reject(); }, OSCURO_TEXTO, this);
    cuerpo->addWidget(m_cerrar);
    terminar();

    // Comes last because buscar() changes the status label and both buttons, which must exist by
    // then.
    if (buscar_ahora) {
        buscar();
    }
}

// Falls back to the downloads page while no search has stored an address in m_url.
QUrl DialogoVersion::descarga() const { return m_url.value_or(QUrl(q(version::PAGINA_DESCARGAS))); }

// Starts one search. m_buscando rejects a second call until _pintar_resultado clears it, and both
// buttons are hidden meanwhile.
void DialogoVersion::buscar()
{
    if (m_buscando) {
        return;
    }
    m_buscar->hide();
    m_descargar->hide();
    m_estado->setText(QStringLiteral("Buscando actualizaciones…"));
    m_buscando = true;
    // Created without a parent on purpose: destroying a QThread that is still running aborts the
    // program, and the dialog may close before the query ends. It receives a copy of the query for
    // the same reason.
    auto* hilo = new _HiloVersion(m_consulta);
    m_hilo = hilo;
    // Connected before start(), so no answer can be missed. Passing this as context runs the
    // lambda on the interface thread and drops the connection if the dialog is destroyed first.
    connect(hilo, &_HiloVersion::termino, this,
            [this, hilo](bool exito, const version::DatosDeVersion& datos) {
                // A late answer (the dialog closed, or an older worker) changes nothing.
                if (m_cerrado || hilo != m_hilo.data()) {
                    return;
                }
                _pintar_resultado(exito, datos);
            });
    hilo->start();
}

// Ends the search in one of three states: failed, newer version found or up to date. The search
// button returns in each of them; the download button only when there is something newer.
void DialogoVersion::_pintar_resultado(bool exito, const version::DatosDeVersion& datos)
{
    m_buscando = false;
    // Only forgets the worker, which still deletes itself when it finishes.
    m_hilo = nullptr;
    if (!exito) {
        m_estado->setText(datos.error.empty() ? QStringLiteral("No se pudo consultar.") : q(datos.error));
        m_buscar->show();
        return;
    }
    // m_url is assigned only in this branch, just before the button that uses it is shown.
    if (version::hay_version_nueva(version::VERSION, datos.version)) {
        // Only an https address with a host is opened; anything else sends to the downloads page.
        const QUrl url(q(datos.url), QUrl::StrictMode);
        m_url = url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
                    ? url
                    : QUrl(q(version::PAGINA_DESCARGAS));
        QString texto = QStringLiteral("Hay una versión nueva en la página: ") + q(datos.version);
        // The size is added only when the catalogue data yields one to show.
        if (const auto mb = version::peso_para_mostrar(datos)) {
            texto += QStringLiteral("  (%1 MB)").arg(q(*mb));
        }
        m_estado->setText(texto);
        m_descargar->show();
    } else {
        m_estado->setText(QStringLiteral("Tu sistema está actualizado."));
    }
    m_buscar->show();
}

void DialogoVersion::done(int resultado)
{
    // Set before the base class closes the dialog, so an answer still on its way is ignored. The
    // worker is neither stopped nor waited for, which keeps closing immediate.
    m_cerrado = true;
    Dialogo::done(resultado);
}

} // namespace velmora::ver_qt
