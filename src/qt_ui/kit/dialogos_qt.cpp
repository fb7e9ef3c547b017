/*
 * Builds the message boxes and questions, and asks for colours and texts, handing each request to
 * a replaceable function or, when none is set, to the real dialog. The show and ask functions
 * differ only in the kind, buttons and default they pass to one shared builder. That builder
 * finishes the box, colours included, before anyone shows it. The replaceable functions live in a
 * single process-wide object; the recorder swaps its own in when constructed and puts the previous
 * ones back when destroyed.
 */
#include "qt_ui/kit/dialogos_qt.h"

#include "qt_ui/kit/estilos_qt.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <utility>

namespace velmora::messagebox {

namespace {

// Returned by reference, so a swap made through it is seen by every later request.
Presentador& presentador()
{
    static Presentador actual;
    return actual;
}

// Unlisted kinds, "info" among them, get the information icon.
QMessageBox::Icon icono_de(const QString& tipo)
{
    if (tipo == u"warning") {
        return QMessageBox::Warning;
    }
    if (tipo == u"error") {
        return QMessageBox::Critical;
    }
    if (tipo == u"question") {
        return QMessageBox::Question;
    }
    return QMessageBox::Information;
}

// Must run after the standard buttons are set: button() gives null for one the box does not have,
// and that caption is skipped.
void poner_rotulos(QMessageBox& caja)
{
    const std::pair<QMessageBox::StandardButton, const char*> rotulos[] = {
        {QMessageBox::Yes, "Sí"},           {QMessageBox::No, "No"},
        {QMessageBox::Ok, "Aceptar"},       {QMessageBox::Cancel, "Cancelar"},
        {QMessageBox::Retry, "Reintentar"},
    };
    for (const auto& [boton, texto] : rotulos) {
        if (auto* b = caja.button(boton)) {
            b->setText(QString::fromUtf8(texto));
        }
    }
}

// Blocks until answered. por_omision is the button Enter presses; al_cerrar is the answer when the
// box is closed or Esc is pressed.
QMessageBox::StandardButton mostrar(const QString& tipo, const QString& titulo, const QString& mensaje,
                                    QWidget* parent, QMessageBox::StandardButtons botones,
                                    QMessageBox::StandardButton por_omision,
                                    QMessageBox::StandardButton al_cerrar)
{
    QMessageBox caja(parent);
    // A box already wears its parent's sheet: setting that same sheet on it again would parse
    // it anew and polish every part twice. Any other sheet goes on before the parts are
    // filled in, so each part is polished once.
    if (!parent || parent->styleSheet().isEmpty()) {
        caja.setStyleSheet(estilos_qt::hoja_de(parent));
    }
    // Kept on the box so that describir can read the kind back from it.
    caja.setProperty("tipo", tipo);
    caja.setWindowTitle(titulo);
    caja.setText(mensaje);
    caja.setIcon(icono_de(tipo));
    caja.setStandardButtons(botones);
    // Default and escape buttons are looked up among those already in the box, so both calls
    // follow setStandardButtons.
    caja.setDefaultButton(por_omision);
    caja.setEscapeButton(al_cerrar);
    poner_rotulos(caja);
    // Painted after the sheet, which would otherwise override the answers' colours.
    pintar_respuestas(caja, de_las_que_no_se_vuelve(titulo, mensaje));
    // The replacement receives the finished box, and its answer is returned without checking that
    // the box has such a button.
    if (presentador().mostrar) {
        return presentador().mostrar(caja);
    }
    return static_cast<QMessageBox::StandardButton>(caja.exec());
}

} // namespace

void showinfo(const QString& titulo, const QString& mensaje, QWidget* parent)
{
    mostrar("info", titulo, mensaje, parent, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

void showerror(const QString& titulo, const QString& mensaje, QWidget* parent)
{
    mostrar("error", titulo, mensaje, parent, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

void showwarning(const QString& titulo, const QString& mensaje, QWidget* parent)
{
    mostrar("warning", titulo, mensaje, parent, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

// The escape button stays "No" even when si_por_omision makes "Sí" the default, so closing the box
// never counts as consent.
bool askyesno(const QString& titulo, const QString& mensaje, QWidget* parent, bool si_por_omision)
{
    return mostrar("question", titulo, mensaje, parent, QMessageBox::Yes | QMessageBox::No,
                   si_por_omision ? QMessageBox::Yes : QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

bool askretrycancel(const QString& titulo, const QString& mensaje, QWidget* parent)
{
    return mostrar("warning", titulo, mensaje, parent, QMessageBox::Retry | QMessageBox::Cancel,
                   QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Retry;
}

std::optional<QString> elegir_color(QWidget* padre, const QString& actual, const QString& titulo)
{
    const QColor inicial(actual);
    const QColor elegido =
        presentador().elegir_color
            ? presentador().elegir_color(padre, inicial, titulo)
            : QColorDialog::getColor(inicial, padre, titulo, QColorDialog::DontUseNativeDialog);
    // An invalid colour is how both the toolkit's dialog and a replacement report a cancelled
    // choice.
    if (!elegido.isValid()) {
        return std::nullopt;
    }
    return elegido.name(QColor::HexRgb).toLower();
}

std::optional<QString> pedir_texto(const QString& titulo, const QString& texto, QWidget* parent)
{
    // Asked before any dialog is built, unlike the message boxes, so a replacement gets only the
    // parent and the two texts.
    if (presentador().pedir_texto) {
        return presentador().pedir_texto(parent, titulo, texto);
    }
    QInputDialog caja(parent);
    caja.setWindowTitle(titulo);
    caja.setLabelText(texto);
    caja.setInputMode(QInputDialog::TextInput);
    caja.setTextEchoMode(QLineEdit::Normal);
    caja.setOkButtonText(QStringLiteral("Aceptar"));
    caja.setCancelButtonText(QStringLiteral("Cancelar"));
    caja.setStyleSheet(estilos_qt::hoja_de(parent));
    // Cancelling gives nothing, which callers can tell apart from an accepted blank text.
    if (caja.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return caja.textValue();
}

bool de_las_que_no_se_vuelve(const QString& titulo, const QString& mensaje)
{
    // Decomposition splits an accented letter into its base and a combining mark, and the loop
    // drops the mark: "Se perderá" becomes "se perdera" and matches. Title and message are joined
    // by a blank, so a phrase may also span both: "Cancelar" with "orden 5" matches "cancelar
    // orden".
    const QString junto = (titulo + u' ' + mensaje).normalized(QString::NormalizationForm_D);
    QString sin_acentos;
    sin_acentos.reserve(junto.size());
    for (QChar c : junto) {
        if (c.category() != QChar::Mark_NonSpacing) {
            sin_acentos += c;
        }
    }
    sin_acentos = sin_acentos.toLower();
    // A plain substring test, so longer words count too: "eliminaremos" contains "eliminar". A new
    // phrase with an accent or a capital would never match.
    for (const char* sena : SENAS_DE_DESTRUIR) {
        if (sin_acentos.contains(QLatin1String(sena))) {
            return true;
        }
    }
    return false;
}

void pintar_respuestas(QMessageBox& caja, bool destruye)
{
    auto* si = caja.button(QMessageBox::Yes);
    auto* no = caja.button(QMessageBox::No);
    // Only a box with both answers is coloured; notices and retry questions keep the look of their
    // sheet.
    if (!si || !no) {
        return;
    }
    si->setStyleSheet(estilos_qt::estilo_boton(destruye ? estilos_qt::PELIGRO : estilos_qt::EXITO));
    no->setStyleSheet(estilos_qt::estilo_boton(destruye ? estilos_qt::EXITO : estilos_qt::PELIGRO));
}

// Passing an empty Presentador brings the real dialogs back.
Presentador poner_presentador(Presentador nuevo) { return std::exchange(presentador(), std::move(nuevo)); }

// Copies texts and styles out, so the view outlives the box; padre is a plain pointer, good only
// while that widget lives.
CajaVista describir(const QMessageBox& caja)
{
    CajaVista vista;
    vista.tipo = caja.property("tipo").toString();
    vista.titulo = caja.windowTitle();
    vista.mensaje = caja.text();
    vista.padre = caja.parentWidget();
    // The sheet it is shown with: its own, else the one it takes from its parent.
    vista.hoja = caja.styleSheet().isEmpty() ? estilos_qt::hoja_de(caja.parentWidget()) : caja.styleSheet();
    for (auto* b : caja.buttons()) {
        vista.botones << b->text();
        vista.estilos[b->text()] = b->styleSheet();
    }
    if (auto* d = caja.defaultButton()) {
        vista.por_omision = d->text();
    }
    return vista;
}

// The three functions capture this object's address, so it must stay in place while they are
// installed. Recorders may be nested if the last one created is destroyed first, since each
// restores what it found.
PresentadorGrabado::PresentadorGrabado()
{
    m_anterior = poner_presentador(
        Presentador{[this](QMessageBox& caja) {
                        // Recorded before answering, because the box is a local of the builder and
                        // is gone once that returns.
                        m_cajas.push_back(describir(caja));
                        if (!m_respuestas.empty()) {
                            const auto r = m_respuestas.front();
                            m_respuestas.pop_front();
                            return r;
                        }
                        auto* d = caja.defaultButton();
                        return d ? caja.standardButton(d) : QMessageBox::NoButton;
                    },
                    [this](QWidget*, const QColor& actual, const QString& titulo) {
                        // An initial colour that could not be parsed is recorded as an empty
                        // string.
                        m_colores_pedidos.push_back({titulo, actual.isValid() ? actual.name() : QString()});
                        if (m_colores.empty()) {
                            return QColor();
                        }
                        const auto c = m_colores.front();
                        m_colores.pop_front();
                        // A queued nothing becomes an invalid colour, which elegir_color reports
                        // as cancelled.
                        return c.value_or(QColor());
                    },
                    [this](QWidget*, const QString& titulo, const QString& texto) -> std::optional<QString> {
                        m_textos_pedidos.push_back({titulo, texto});
                        if (m_textos.empty()) {
                            return std::nullopt;
                        }
                        std::optional<QString> t;
                        // The answer is taken out before pop_front destroys its slot; a queued
                        // nothing passes through as a cancel.
                        t.swap(m_textos.front());
                        m_textos.pop_front();
                        return t;
                    }});
}

// Runs before the members are destroyed, so no installed function is left pointing at dead queues.
PresentadorGrabado::~PresentadorGrabado() { poner_presentador(std::move(m_anterior)); }

} // namespace velmora::messagebox
