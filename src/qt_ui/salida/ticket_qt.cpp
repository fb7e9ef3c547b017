/*
 * Draws sale tickets for a scaled on-screen preview, prints them, and lets the user edit the
 * ticket layout and the list of printers. Both ticket dialogs send an image through pixmap_de and
 * ajustar_al_ancho into the same fixed-size box, which shows the error text instead when
 * generation fails. The layout dialog edits a copy in its widgets and m_campos and writes it to
 * the database only on Guardar, while the printers dialog stores each change at once and then
 * reloads its table. Detecting and printing run as jobs in m_trabajos; widgets and the database
 * are used outside the worker function.
 */
#include "qt_ui/salida/ticket_qt.h"

#include "datos/database.h"
#include "datos/imagenes.h"
#include "datos/reloj.h"
#include "documentos/impresora.h"
#include "escritorio/texto_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

// The object name gives style sheets something to select on, so the look of these captions is not
// set here.
QLabel* etiqueta(const QString& texto, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setObjectName(QStringLiteral("etiqueta"));
    return l;
}

// Gives nothing when no printer is marked, and _imprimir passes that on to imprimir_imagen
// unchanged.
std::optional<std::string> impresora_predeterminada(Database& db)
{
    // listar_impresoras is in alias order: the first marked one prints.
    for (const auto& f : db.listar_impresoras()) {
        if (f.entero("predeterminada") == 1) {
            return f.texto("nombre_sistema");
        }
    }
    return std::nullopt;
}

} // namespace

// A fixed-size scrolling box whose single label holds either the ticket image or an error text.
// Both ways of filling it use ancho_util for the width, so only the height varies and only
// vertical scrolling is needed.
class CajaPrevia : public QScrollArea
{
  public:
    explicit CajaPrevia(QWidget* padre)
        : QScrollArea(padre)
        , m_etiqueta(new QLabel(this))
    {
        // Fixing the size here makes width() right at once. The dialogs fill the box from their
        // constructors, before any layout has run, and ancho_util depends on that width.
        setFixedSize(ANCHO_PREVIA, ALTO_PREVIA);
        // The label keeps the size that mostrar or mostrar_texto gives it; a resizable widget
        // would be fitted to the box instead.
        setWidgetResizable(false);
        // With no horizontal bar, anything wider than the viewport would be cut off, so the
        // content must be brought down to ancho_util first.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        m_etiqueta->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        m_etiqueta->setWordWrap(true);
        // Reparents the label into the scrolling viewport, and the scroll area owns it from then
        // on.
        setWidget(m_etiqueta);
    }

    QLabel* etiqueta() const { return m_etiqueta; }

    // Scales a copy for the screen and leaves the image passed in as it was, so a caller can still
    // print it at full size.
    void mostrar(const ImagenDocumento& imagen)
    {
        const QPixmap p = ajustar_al_ancho(pixmap_de(imagen), ancho_util(this));
        m_etiqueta->setText({});
        m_etiqueta->setPixmap(p);
        // The scroll area does not resize its widget here, so the label must take the new pixmap's
        // size itself or the scroll range would stay that of the previous content. A width fixed
        // earlier by mostrar_texto does no harm, because a scaled pixmap has that same width.
        m_etiqueta->resize(p.size());
    }

    void mostrar_texto(const QString& texto)
    {
        m_etiqueta->setPixmap({});
        m_etiqueta->setText(texto);
        // The width is fixed before adjustSize so that the wrapped text is measured at that width
        // and the label grows downwards, not sideways.
        m_etiqueta->setFixedWidth(ancho_util(this));
        m_etiqueta->adjustSize();
    }

  private:
    QLabel* m_etiqueta;
};

// Room for the vertical bar is taken off whether or not it is showing, so the content keeps one
// width for short and long tickets alike.
int ancho_util(const QScrollArea* caja)
{
    const int barra = caja->verticalScrollBar()->sizeHint().width();
    // A box 400 wide with a 15 pixel bar and a 1 pixel frame leaves 400 - 15 - 2 - 2 = 381. The
    // floor of 50 keeps a very narrow box from giving a zero or negative width to scale to.
    return std::max(50, caja->width() - barra - 2 * caja->frameWidth() - 2);
}

// Keeps the proportions and scales up as well as down: 400 by 1000 fitted to 200 becomes 200 by
// 500. A null pixmap, or one already at the right width, comes back without a smoothing pass.
QPixmap ajustar_al_ancho(const QPixmap& imagen, int ancho)
{
    if (imagen.isNull() || imagen.width() == ancho) {
        return imagen;
    }
    return imagen.scaledToWidth(ancho, Qt::SmoothTransformation);
}

QPixmap pixmap_de(const ImagenDocumento& imagen)
{
    const QImage& img = imagen.qimage();
    // A null image becomes a null pixmap, which ajustar_al_ancho passes through, so the box is
    // left blank.
    if (img.isNull()) {
        return {};
    }
    // Opaque RGB goes straight in; anything else through RGBA first. fromImage copies the
    // pixels, so the pixmap outlives the image.
    if (img.format() == QImage::Format_RGB32) {
        return QPixmap::fromImage(img);
    }
    return QPixmap::fromImage(img.convertToFormat(QImage::Format_RGBA8888));
}

// Returns a position in TAMANOS_LETRA, not a size. It serves directly as the combo index because
// the combo is filled in the same order. If two neighbours were 10 and 12, a stored 11 would be 1
// away from both and the one listed first would win.
int posicion_tamano_cercano(double tamano)
{
    int mejor = 0;
    for (int i = 1; i < static_cast<int>(TAMANOS_LETRA.size()); ++i) {
        // Strictly nearer: on a tie the smaller, listed first, stays.
        if (std::abs(TAMANOS_LETRA[static_cast<std::size_t>(i)] - tamano) <
            std::abs(TAMANOS_LETRA[static_cast<std::size_t>(mejor)] - tamano)) {
            mejor = i;
        }
    }
    return mejor;
}

// Same search by pixel width, again giving a position that matches the combo's order. Between
// widths of 300 and 400, a stored 340 is 40 from the first and 60 from the second, so the first is
// chosen.
int posicion_papel_cercano(int ancho_px)
{
    int mejor = 0;
    for (int i = 1; i < static_cast<int>(ANCHOS_PAPEL_TICKET.size()); ++i) {
        if (std::abs(ANCHOS_PAPEL_TICKET[static_cast<std::size_t>(i)].ancho_px - ancho_px) <
            std::abs(ANCHOS_PAPEL_TICKET[static_cast<std::size_t>(mejor)].ancho_px - ancho_px)) {
            mejor = i;
        }
    }
    return mejor;
}

// A name made only of spaces, tabs or line breaks counts as missing and gets the fallback. Any
// other name is returned exactly as stored, outer spaces included.
std::string nombre_del_negocio(Database& db)
{
    std::string n = db.config_texto("nombre_farmacia");
    const auto primero = n.find_first_not_of(" \t\r\n");
    return primero == std::string::npos ? std::string("Mi Restaurante") : n;
}

// ---- DialogoConfigTicket ----

DialogoConfigTicket::DialogoConfigTicket(QWidget* padre, Database& db,
                                         std::optional<std::string> nombre_negocio)
    : Dialogo(padre, QStringLiteral("Configuración del ticket"), QStringLiteral("🧾"))
    , m_db(db)
    , m_nombre(nombre_negocio ? *nombre_negocio : nombre_del_negocio(db))
    , m_guardada(db.get_ticket_config())
    , m_campos(campos_extra_activos(m_guardada.campos_extra))
{
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(20, 16, 20, 16);
    auto* fila = new QHBoxLayout;
    cuerpo->addLayout(fila);
    auto* ajustes = new QVBoxLayout;
    fila->addLayout(ajustes, 1);

    auto* rejilla = new QGridLayout;
    ajustes->addLayout(rejilla);
    m_fuente = new QComboBox(this);
    for (const auto& f : FUENTES_TICKET_DISPONIBLES) {
        m_fuente->addItem(QString::fromUtf8(f.familia));
    }
    const int fuente = m_fuente->findText(q(m_guardada.fuente_familia));
    // A stored font that is no longer offered shows as the first one, and since config_actual
    // reads the combo, saving then stores that first font.
    m_fuente->setCurrentIndex(fuente >= 0 ? fuente : 0);
    m_tamano = new QComboBox(this);
    for (int t : TAMANOS_LETRA) {
        m_tamano->addItem(QString::number(t), t);
    }
    // A size between the listed ones is shown as its nearest neighbour; saving writes the listed
    // value, not the one that was stored.
    m_tamano->setCurrentIndex(posicion_tamano_cercano(m_guardada.fuente_tamano));
    m_papel = new QComboBox(this);
    for (const auto& p : ANCHOS_PAPEL_TICKET) {
        m_papel->addItem(QString::fromUtf8(p.etiqueta), p.ancho_px);
    }
    m_papel->setCurrentIndex(posicion_papel_cercano(m_guardada.ancho_papel_px));
    m_escala = new QComboBox(this);
    for (int e : ESCALAS_CONTENIDO_TICKET) {
        m_escala->addItem(QString::number(e) + QStringLiteral("%"), e);
    }
    const int escala = m_escala->findData(m_guardada.escala_contenido);
    // Unlike size and paper, the scale needs an exact match; a percentage that is not listed falls
    // back to the first entry, not the nearest.
    m_escala->setCurrentIndex(escala >= 0 ? escala : 0);
    const std::pair<const char*, QComboBox*> filas[] = {{"Tipo de letra:", m_fuente},
                                                        {"Tamaño de letra:", m_tamano},
                                                        {"Papel (ajustar al ancho):", m_papel},
                                                        {"Escala del contenido:", m_escala}};
    int r = 0;
    for (const auto& [texto, combo] : filas) {
        rejilla->addWidget(etiqueta(QString::fromUtf8(texto), this), r, 0);
        // The row advances only here, after the caption has used it, so caption and combo share a
        // row.
        rejilla->addWidget(combo, r++, 1);
    }

    m_logo = new QCheckBox(QStringLiteral("Imprimir el logo del negocio"), this);
    m_logo->setChecked(m_guardada.mostrar_logo);
    m_negrita = new QCheckBox(QStringLiteral("Negritas"), this);
    m_negrita->setChecked(m_guardada.negrita);
    ajustes->addWidget(m_logo);
    ajustes->addWidget(m_negrita);

    auto* grupo = new QGroupBox(QStringLiteral("Datos fijos del negocio"), this);
    auto* capa_grupo = new QVBoxLayout(grupo);
    auto* ayuda =
        new QLabel(QStringLiteral("Salen en TODOS los tickets: el RFC que le piden para facturar, la "
                                  "dirección, el teléfono, un «Síguenos en Facebook». Cada uno va donde tú "
                                  "digas — junto a los datos de la venta, o hasta abajo del ticket."),
                   grupo);
    ayuda->setObjectName(QStringLiteral("ayuda"));
    ayuda->setWordWrap(true);
    capa_grupo->addWidget(ayuda);
    m_modelo = new ModeloTabla(
        {Columna(
             QStringLiteral("Texto"), [](const Fila& f) { return QVariant(texto_de(f, "texto")); }, 300,
             [](const Fila& f) { return QVariant(texto_de(f, "texto").toLower()); }),
         Columna(
             QStringLiteral("¿Dónde sale?"),
             [](const Fila& f) {
                 // Shows the label for the stored position code. A code that is not in the list is
                 // shown raw, so the row still says something.
                 const std::string p = f.texto("posicion");
                 for (const auto& pos : POSICIONES_CAMPO_EXTRA) {
                     if (p == pos.valor) {
                         return QVariant(QString::fromUtf8(pos.etiqueta));
                     }
                 }
                 return QVariant(q(p));
             },
             200, [](const Fila& f) { return valor_de(f, "posicion"); })},
        {}, {}, {}, this);
    // The view works through a proxy, so a selected row number is a proxy row and must go through
    // mapToSource before it is used on m_modelo.
    std::tie(m_tabla, m_proxy) = armar_tabla(m_modelo);
    m_tabla->setMaximumHeight(140);
    capa_grupo->addWidget(m_tabla);
    auto* alta = new QHBoxLayout;
    m_texto = new QLineEdit(grupo);
    m_texto->setPlaceholderText(QStringLiteral("Ej: RFC ABC123456T1A"));
    m_texto->setMinimumWidth(240);
    connect(m_texto, &QLineEdit::returnPressed, this, errores::protegida([this] { _agregar(); }));
    m_posicion = new QComboBox(grupo);
    for (const auto& pos : POSICIONES_CAMPO_EXTRA) {
        m_posicion->addItem(QString::fromUtf8(pos.etiqueta), QString::fromUtf8(pos.valor));
    }
    // New fields start at the position stored as "final". The code must exist in
    // POSICIONES_CAMPO_EXTRA: findData gives -1 otherwise, which leaves the combo with nothing
    // selected.
    m_posicion->setCurrentIndex(m_posicion->findData(QStringLiteral("final")));
    alta->addWidget(m_texto, 1);
    alta->addWidget(m_posicion);
    alta->addWidget(
        _boton(QStringLiteral("Agregar"), estilos_qt::EXITO, errores::protegida([this] { _agregar(); })));
    alta->addWidget(_boton(QStringLiteral("Quitar"), estilos_qt::FONDO_ALT,
                           errores::protegida([this] { _quitar(); }), QString(estilos_qt::TEXTO_BOTON)));
    capa_grupo->addLayout(alta);
    ajustes->addWidget(grupo);
    ajustes->addStretch(1);

    ajustes->addSpacing(12);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_guardar =
        _boton(QStringLiteral("Guardar"), estilos_qt::EXITO, errores::protegida([this] { _guardar(); }));
    botones->addWidget(m_guardar);
    botones->addWidget(_boton(
        QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON)));
    ajustes->addLayout(botones);

    auto* grupo_previa = new QGroupBox(QStringLiteral("Vista previa"), this);
    auto* capa_previa = new QVBoxLayout(grupo_previa);
    m_previa = new CajaPrevia(grupo_previa);
    capa_previa->addWidget(m_previa);
    fila->addWidget(grupo_previa, 0, Qt::AlignTop);

    // Connected only after the combos and boxes have their stored values, so filling them does not
    // trigger a redraw for each one. The preview box must exist by now too, because the handler
    // draws into it.
    const auto redibujar = [this] { errores::proteger([this] { previa_de_nuevo(); }); };
    for (auto* combo : {m_fuente, m_tamano, m_papel, m_escala}) {
        connect(combo, &QComboBox::currentIndexChanged, this, redibujar);
    }
    connect(m_logo, &QCheckBox::toggled, this, redibujar);
    connect(m_negrita, &QCheckBox::toggled, this, redibujar);

    pintar_campos();
    // Called directly because no change signal has fired since the connections were made. It reads
    // every settings widget through config_actual, so it has to come after all of them are built.
    previa_de_nuevo();
    terminar();
}

QTableView* DialogoConfigTicket::tabla_campos() const { return m_tabla; }

QLabel* DialogoConfigTicket::previa() const { return m_previa->etiqueta(); }

// Both the preview and _guardar take their settings from here, so what is drawn is what gets
// stored.
ConfigTicket DialogoConfigTicket::config_actual() const
{
    // Members this dialog does not show travel as stored.
    ConfigTicket c = m_guardada;
    c.fuente_familia = m_fuente->currentText().toStdString();
    c.fuente_tamano = m_tamano->currentData().toInt();
    c.mostrar_logo = m_logo->isChecked();
    c.negrita = m_negrita->isChecked();
    // The list is rebuilt whole from m_campos, so removed fields disappear on saving and an empty
    // list is stored as an empty array.
    c.campos_extra = nlohmann::ordered_json::array();
    for (const auto& campo : m_campos) {
        // The two key and value pairs become one JSON object per field, with the keys kept in this
        // order by the ordered type.
        c.campos_extra.push_back({{"texto", campo.texto}, {"posicion", campo.posicion}});
    }
    c.ancho_papel_px = m_papel->currentData().toInt();
    c.escala_contenido = m_escala->currentData().toInt();
    return c;
}

// Each row carries its index in m_campos, which lets _quitar find the right field however the
// table is sorted. Call it after every change to m_campos: once index 1 of 0, 1, 2 is erased, the
// old 2 is the new 1 and the rows on screen would point at the wrong field.
void DialogoConfigTicket::pintar_campos()
{
    // One list of column names is shared by all the rows; the values below must follow the same
    // order.
    auto nombres =
        std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"i", "texto", "posicion"});
    Filas filas;
    for (std::size_t i = 0; i < m_campos.size(); ++i) {
        filas.emplace_back(nombres, std::vector<Valor>{static_cast<std::int64_t>(i), m_campos[i].texto,
                                                       m_campos[i].posicion});
    }
    m_modelo->poner(std::move(filas));
}

// Runs from both the button and the Enter key. Blank text is ignored, while a repeated text is
// accepted as another field. Only the dialog's working list changes, so Cancelar still discards
// it.
void DialogoConfigTicket::_agregar()
{
    const QString texto = m_texto->text().trimmed();
    if (texto.isEmpty()) {
        return;
    }
    m_campos.push_back(CampoExtra{texto.toStdString(), m_posicion->currentData().toString().toStdString()});
    m_texto->clear();
    pintar_campos();
    previa_de_nuevo();
}

void DialogoConfigTicket::_quitar()
{
    const auto sel = m_tabla->selectionModel()->selectedRows();
    if (sel.isEmpty()) {
        return;
    }
    // The selection is in the proxy's order, so the row is mapped back to the model before its
    // fields are read.
    const auto fila = m_modelo->fila(m_proxy->mapToSource(sel.first()).row());
    if (!fila) {
        return;
    }
    // The index is valid because pintar_campos numbered the rows from this same vector after its
    // last change.
    m_campos.erase(m_campos.begin() + fila->entero("i"));
    pintar_campos();
    previa_de_nuevo();
}

void DialogoConfigTicket::_guardar()
{
    // Stored before the flag is set and the dialog accepted: if this throws, neither happens and
    // the settings are not reported as saved.
    m_db.set_ticket_config(config_actual());
    m_guardado = true;
    accept();
}

// Draws a sample sale dated now with the settings on screen, saved or not.
void DialogoConfigTicket::previa_de_nuevo()
{
    // The constructor calls this outside any errores guard, so a drawing failure is turned into
    // text in the box here. The dialog still opens and the user can change the setting that caused
    // it.
    try {
        Fila venta = venta_muestra();
        venta.poner("fecha", reloj::ahora().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString());
        m_previa->mostrar(generar_ticket_imagen(m_nombre, venta, detalle_muestra(), config_actual(),
                                                imagenes::ruta_del_logo(m_db)));
    } catch (const std::exception& e) {
        m_previa->mostrar_texto(QStringLiteral("No se pudo generar la vista previa:\n") +
                                errores::texto_de(e));
    }
}

// ---- DialogoImpresoras ----

DialogoImpresoras::DialogoImpresoras(QWidget* padre, Database& db)
    : Dialogo(padre, QStringLiteral("Impresoras"), QStringLiteral("🖨"))
    , m_db(db)
{
    setMinimumWidth(820);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(20, 16, 20, 16);
    auto* arriba = new QHBoxLayout;
    m_detectar = _boton(QStringLiteral("+ Detectar impresoras del sistema"), estilos_qt::PRIMARIO,
                        errores::protegida([this] { _detectar(); }));
    arriba->addWidget(m_detectar);
    m_ocupado = new QLabel(QStringLiteral("Buscando impresoras…"), this);
    m_ocupado->setObjectName(QStringLiteral("ayuda"));
    m_ocupado->hide();
    arriba->addWidget(m_ocupado);
    arriba->addStretch(1);
    cuerpo->addLayout(arriba);
    m_modelo = new ModeloTabla(
        {Columna(
             QStringLiteral("Alias"), [](const Fila& f) { return QVariant(texto_de(f, "alias")); }, 260,
             [](const Fila& f) { return QVariant(texto_de(f, "alias").toLower()); }),
         Columna(
             QStringLiteral("Nombre en el sistema"),
             [](const Fila& f) { return QVariant(texto_de(f, "nombre_sistema")); }, 400,
             [](const Fila& f) { return QVariant(texto_de(f, "nombre_sistema").toLower()); }),
         Columna(
             QStringLiteral("Predeterminada"),
             [](const Fila& f) {
                 // Only the value 1 shows a mark; other rows stay blank so the default stands out.
                 return QVariant(f.entero("predeterminada") == 1 ? QStringLiteral("Sí") : QString());
             },
             180, [](const Fila& f) { return QVariant(static_cast<qlonglong>(f.entero("predeterminada"))); },
             true)},
        {}, {}, {}, this);
    std::tie(m_tabla, m_proxy) = armar_tabla(m_modelo);
    cuerpo->addWidget(m_tabla, 1);
    auto* abajo = new QHBoxLayout;
    abajo->addWidget(_boton(QStringLiteral("Usar como predeterminada"), estilos_qt::FONDO_ALT,
                            errores::protegida([this] { _predeterminada(); }),
                            QString(estilos_qt::TEXTO_BOTON)));
    abajo->addWidget(
        _boton(QStringLiteral("Eliminar"), estilos_qt::PELIGRO, errores::protegida([this] { _eliminar(); })));
    abajo->addStretch(1);
    abajo->addWidget(_boton(
        QStringLiteral("Cerrar"), estilos_qt::FONDO_ALT, [this] { accept(); },
        QString(estilos_qt::TEXTO_BOTON)));
    cuerpo->addLayout(abajo);
    refrescar();
    terminar();
}

// Reloads the whole list from the database, so the ids that the row actions use are those of the
// stored printers.
void DialogoImpresoras::refrescar() { m_modelo->poner(m_db.listar_impresoras()); }

// Asks the user to select a printer when none is selected. Callers therefore just return on an
// empty result, without a message of their own.
std::optional<Fila> DialogoImpresoras::elegida()
{
    const auto sel =
        m_tabla->selectionModel() ? m_tabla->selectionModel()->selectedRows() : QModelIndexList{};
    if (sel.isEmpty()) {
        messagebox::showinfo(QStringLiteral("Aviso"), QStringLiteral("Selecciona una impresora primero."),
                             this);
        return std::nullopt;
    }
    return m_modelo->fila(m_proxy->mapToSource(sel.first()).row());
}

void DialogoImpresoras::_detectar()
{
    // One detection at a time; a second start would list and add the same printers again.
    if (m_trabajos.ocupado()) {
        return;
    }
    m_detectar->setEnabled(false);
    m_ocupado->show();
    // lpstat or the spooler may take seconds: the till keeps working meanwhile.
    m_trabajos.iniciar<Deteccion>(
        [] {
            // This part runs on the worker, so it captures nothing from the dialog and puts
            // everything, failures included, into the result. al_detectar does the database and
            // widget work afterwards.
            Deteccion d;
            try {
                d.nombres = detectar_impresoras_sistema();
                // Filled in whether or not names were found; al_detectar looks at it only when the
                // list is empty.
                d.motivo = motivo_de_no_detectar();
            } catch (const std::exception& e) {
                d.error = e.what();
            }
            return d;
        },
        [this](Deteccion d) { al_detectar(d); },
        [this] {
            // Restores the controls by itself, since al_detectar does so only on the path that
            // delivers a result.
            m_detectar->setEnabled(true);
            m_ocupado->hide();
        },
        QStringLiteral("Detectar impresoras"));
}

// Checks the outcomes in order: an error first, then an empty list with or without a reason, and
// only then adds the names not yet stored.
void DialogoImpresoras::al_detectar(const Deteccion& d)
{
    // Done before any message box or early return, so no outcome leaves the button disabled or the
    // busy text showing.
    m_detectar->setEnabled(true);
    m_ocupado->hide();
    if (d.error) {
        messagebox::showerror(QStringLiteral("Error al detectar"), q(*d.error), this);
        return;
    }
    if (d.nombres.empty()) {
        if (!d.motivo.empty()) {
            messagebox::showinfo(QStringLiteral("No se pueden detectar"), q(d.motivo), this);
        } else {
            messagebox::showinfo(QStringLiteral("Sin impresoras"),
                                 QStringLiteral("Windows no reportó ninguna impresora instalada."), this);
        }
        return;
    }
    const Filas conocidas = m_db.listar_impresoras();
    // Holds the known system names and grows with each addition, so a name reported twice in one
    // detection is added once. The comparison is exact, letter case included.
    std::vector<std::string> ya;
    for (const auto& f : conocidas) {
        ya.push_back(f.texto("nombre_sistema"));
    }
    // True only when no printer was stored before, so detection never passes the flag when the
    // list already has entries.
    bool primera = conocidas.empty();
    int agregadas = 0;
    for (const auto& nombre : d.nombres) {
        if (std::find(ya.begin(), ya.end(), nombre) != ya.end()) {
            continue;
        }
        try {
            // The system name doubles as the alias. The flag is cleared only after the call
            // succeeds: with an empty store and the names blank, A, B, the blank is refused, A
            // still gets the flag and B does not.
            m_db.agregar_impresora(nombre, nombre, primera);
            primera = false;
            ++agregadas;
            ya.push_back(nombre);
        } catch (const ErrorDeRegla&) {
            // A name the store refuses (blank) is skipped.
        }
    }
    refrescar();
    messagebox::showinfo(QStringLiteral("Detección terminada"),
                         agregadas > 0
                             ? QStringLiteral("Se agregaron %1 impresora(s) nueva(s).").arg(agregadas)
                             : QStringLiteral("No había ninguna impresora nueva que agregar."),
                         this);
}

void DialogoImpresoras::_predeterminada()
{
    const auto f = elegida();
    if (!f) {
        return;
    }
    m_db.establecer_impresora_predeterminada(f->entero("id"));
    refrescar();
}

void DialogoImpresoras::_eliminar()
{
    // The row is read before the question is asked, so the printer named in the question is the
    // one whose id is deleted.
    const auto f = elegida();
    if (!f) {
        return;
    }
    if (!messagebox::askyesno(QStringLiteral("Confirmar"),
                              QStringLiteral("¿Eliminar la impresora '%1'?").arg(texto_de(*f, "alias")),
                              this)) {
        return;
    }
    m_db.eliminar_impresora(f->entero("id"));
    refrescar();
}

// ---- DialogoTicket ----

DialogoTicket::DialogoTicket(QWidget* padre, Database& db, const Fila& venta, const Filas& detalle,
                             std::optional<std::string> nombre_negocio)
    : Dialogo(padre, QStringLiteral("Ticket #%1").arg(venta.entero("id"), 6, 10, QLatin1Char('0')),
              QStringLiteral("🧾"))
    , m_db(db)
{
    // The title pads the sale id with zeros to six digits: 42 reads 000042, while 1234567 is shown
    // whole.
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(20, 16, 20, 16);
    m_previa = new CajaPrevia(this);
    cuerpo->addWidget(m_previa, 0, Qt::AlignHCenter);
    try {
        // A name passed by the caller wins even if it is empty; the stored business name is read
        // only when none was passed.
        m_imagen = generar_ticket_imagen(nombre_negocio ? *nombre_negocio : nombre_del_negocio(db), venta,
                                         detalle, db.get_ticket_config(), imagenes::ruta_del_logo(db));
        m_previa->mostrar(*m_imagen);
    } catch (const std::exception& e) {
        // Showing the image may fail after m_imagen was assigned, so it is cleared here: an empty
        // m_imagen is what stops _imprimir from printing.
        m_imagen.reset();
        m_previa->mostrar_texto(QStringLiteral("No se pudo generar el ticket:\n") + errores::texto_de(e));
    }
    cuerpo->addSpacing(14);
    auto* botones = new QHBoxLayout;
    m_ocupado = new QLabel(QStringLiteral("Imprimiendo…"), this);
    m_ocupado->setObjectName(QStringLiteral("ayuda"));
    m_ocupado->hide();
    botones->addWidget(m_ocupado);
    botones->addStretch(1);
    m_imprimir = _boton(QStringLiteral("🖨 Imprimir"), estilos_qt::PRIMARIO,
                        errores::protegida([this] { _imprimir(); }));
    botones->addWidget(m_imprimir);
    botones->addWidget(_boton(
        QStringLiteral("Cerrar"), estilos_qt::FONDO_ALT, [this] { accept(); },
        QString(estilos_qt::TEXTO_BOTON)));
    cuerpo->addLayout(botones);
    terminar();
}

QLabel* DialogoTicket::previa() const { return m_previa->etiqueta(); }

// Does nothing without an image or while a job is running, so repeated clicks cannot queue the
// same ticket twice. The job gets its own copy of the full-size image, not the scaled preview.
void DialogoTicket::_imprimir()
{
    if (!m_imagen || m_trabajos.ocupado()) {
        return;
    }
    // Looked up at each print, so a newly chosen default applies without reopening the ticket, and
    // looked up before the job starts, so the worker does not touch the database.
    const auto impresora = impresora_predeterminada(m_db);
    m_imprimir->setEnabled(false);
    m_ocupado->show();
    // A hung lp or spooler would stop the till for its whole time-out.
    m_trabajos.iniciar<ResultadoEnvio>(
        [imagen = *m_imagen, impresora] { return imprimir_imagen(imagen, impresora); },
        [this](ResultadoEnvio r) {
            // The button comes back before the message is shown, so the user can try again as soon
            // as it is closed.
            m_imprimir->setEnabled(true);
            m_ocupado->hide();
            if (r.exito) {
                messagebox::showinfo(QStringLiteral("Enviado"),
                                     QStringLiteral("El ticket se mandó a la impresora."), this);
            } else {
                messagebox::showerror(QStringLiteral("No se pudo imprimir"),
                                      q(r.mensaje) +
                                          QStringLiteral("\n\nRevisa la impresora en Configuración → "
                                                         "Implementación → Impresoras."),
                                      this);
            }
        },
        [this] {
            // Needed apart from the result handler above, which restores the controls only when a
            // result arrives.
            m_imprimir->setEnabled(true);
            m_ocupado->hide();
        },
        QStringLiteral("Imprimir ticket"));
}

} // namespace velmora
