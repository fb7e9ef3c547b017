// The cash shift: its opening, the cash cut and the shift action shared by the top bar and the
// register.
#include "qt_ui/caja/caja_qt.h"
#include "qt_ui/kit/errores_qt.h"

#include "datos/caja.h"
#include "datos/database.h"
#include "datos/errores.h"
#include "documentos/reporte.h"
#include "qt_ui/kit/ayudas_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/logo_qt.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace velmora {

namespace {

// The amount as config monto_caja_inicial keeps it: the shortest decimal text that reads back
// as the same number, always with a decimal point (500 -> "500.0").
std::string texto_del_monto(double monto)
{
    // Shortest round-trip text of a double takes at most 24 characters, so 64 leaves room and the
    // error code of to_chars is not looked at.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, monto);
    std::string t(buf, r.ptr);
    // to_chars picks the shorter of plain and exponent form. 500 comes out as "500" and gets its
    // ".0"; 1500.5 already has a point; 100000 comes out as "1e+05" and is left alone, because
    // ".0" after an exponent would no longer read back as one number.
    if (t.find_first_of(".eE") == std::string::npos) {
        t += ".0";
    }
    return t;
}

// Adds the small logo on top of a dialog body. When there is no logo label to show, the gap under
// it is left out too, so the body starts flush.
void poner_logo(QVBoxLayout* cuerpo, Database& db, QWidget* padre)
{
    if (QLabel* logo = sistema_qt::etiqueta_de_logo(db, sistema_qt::LADO_LOGO_CHICO, false, padre)) {
        cuerpo->addWidget(logo, 0, Qt::AlignHCenter);
        cuerpo->addSpacing(12);
    }
}

} // namespace

// ---- module functions ----

namespace caja_qt {

// Wraps boton_pintado with the larger size and the tooltip. The tooltip is looked up by the exact
// text given here, so rewording a button can lose its help, and a later setText does not change
// the help already set.
QPushButton* _boton(const QString& texto, const QString& fondo, std::function<void()> al_pulsar,
                    const QString& color_texto, bool grande, QWidget* padre)
{
    QPushButton* b = boton_pintado(texto, fondo, std::move(al_pulsar), color_texto, std::nullopt, padre);
    if (grande) {
        b->setMinimumHeight(46);
        // The size rule is appended to the sheet the button already has; setting it alone would
        // throw away the painted look.
        b->setStyleSheet(b->styleSheet() +
                         QStringLiteral(" QPushButton { font-size: 14pt; padding: 10px 24px; }"));
    }
    if (const auto ayuda = ayudas_qt::ayuda_de(texto)) {
        b->setToolTip(*ayuda);
    }
    return b;
}

// Returns true only once the shift is open in the database. A missing user, a cancelled dialog, a
// "no" to the confirmation and a refusal by the database all give false, and just the last of
// these shows an error.
bool abrir_turno(QWidget* padre, Database& db, const std::optional<std::string>& usuario)
{
    if (!usuario || usuario->empty()) {
        return false;
    }
    DialogoAbrirTurno dialogo(padre, &db);
    if (dialogo.exec() != QDialog::Accepted) {
        return false;
    }
    const double monto = dialogo.monto();
    if (!messagebox::askyesno(QStringLiteral("Confirmar apertura de turno"),
                              QStringLiteral("¿Abrir turno de caja con $%1?").arg(monto_con_comas_q(monto)),
                              padre, true)) {
        return false;
    }
    // Broken rules become a message here; other exceptions travel on to the caller.
    try {
        db.abrir_turno(usuario, monto);
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo abrir el turno"), errores::texto_de(e), padre);
        return false;
    }
    // Saved after the opening has gone through, so a refused or cancelled opening leaves the
    // previous amount in the config.
    db.set_config("monto_caja_inicial", texto_del_monto(monto));
    return true;
}

// Returns true only when this call closed the shift. Without an open shift there is nothing to
// show and it returns false silently.
bool cerrar_turno(QWidget* padre, Database& db)
{
    const auto turno = db.turno_abierto();
    if (!turno) {
        return false;
    }
    DialogoCerrarTurno dialogo(padre, db, *turno);
    // The dialog's own flag is checked as well as its result, because cerrado is set right after
    // the database has accepted the closing.
    return dialogo.exec() == QDialog::Accepted && dialogo.cerrado();
}

// One button serves both actions, and the open shift in the database decides which. The outcome is
// not reported, so callers repaint the shift state whether or not it changed.
void turno(QWidget* padre, Database& db, const std::optional<std::string>& usuario)
{
    if (db.turno_abierto()) {
        cerrar_turno(padre, db);
    } else {
        abrir_turno(padre, db, usuario);
    }
}

// Finds the top-level window of the widget and asks it to repaint its shift state. A null widget,
// or a window that does not implement VentanaConTurno, is skipped, so screens can be hosted
// elsewhere.
void pintar_turno_de_la_ventana(QWidget* desde)
{
    if (!desde) {
        return;
    }
    if (auto* ventana = dynamic_cast<VentanaConTurno*>(desde->window())) {
        ventana->pintar_turno();
    }
}

} // namespace caja_qt

// ---- DialogoAbrirTurno ----

DialogoAbrirTurno::DialogoAbrirTurno(QWidget* padre, Database* db)
    : Dialogo(padre, QStringLiteral("Abrir turno de caja"), QStringLiteral("💰"))
{
    setMinimumWidth(440);
    poner_encabezado();
    QVBoxLayout* cuerpo = poner_cuerpo(28, 20, 28, 24);
    // The database serves just the logo here, so a null pointer gives the same dialog without it.
    if (db) {
        poner_logo(cuerpo, *db, this);
    }
    auto* etiqueta = new QLabel(QStringLiteral("¿Con cuánto dinero abre la caja?"), this);
    etiqueta->setObjectName(QStringLiteral("etiqueta"));
    cuerpo->addWidget(etiqueta);
    m_monto = campos_qt::campo_de_importe(this);
    m_monto->setValue(0.0);
    cuerpo->addWidget(m_monto);
    auto* ayuda = new QLabel(QStringLiteral("Es el número contra el que se compara todo al cierre."), this);
    ayuda->setObjectName(QStringLiteral("ayuda"));
    ayuda->setWordWrap(true);
    cuerpo->addWidget(ayuda);
    cuerpo->addSpacing(12);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_abrir = caja_qt::_boton(
        QStringLiteral("Abrir turno"), estilos_qt::EXITO, [this] { accept(); }, QStringLiteral("white"),
        false, this);
    m_cancelar = caja_qt::_boton(
        QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON), false, this);
    botones->addWidget(m_abrir);
    botones->addWidget(m_cancelar);
    cuerpo->addLayout(botones);

    terminar();
    m_monto->setFocus();
    // Selecting waits for the event loop, after the focus change has settled, so that typing
    // replaces the 0 instead of being added to it. The field is the timer's context object, so the
    // call is dropped if the dialog dies first.
    QTimer::singleShot(0, m_monto, [campo = m_monto] { campo->selectAll(); });
}

// Can be read after exec returns, since the field lives as long as the dialog object; abrir_turno
// relies on that.
double DialogoAbrirTurno::monto() const { return m_monto->value(); }

// ---- DialogoCerrarTurno ----

DialogoCerrarTurno::DialogoCerrarTurno(QWidget* padre, Database& db, const Fila& turno)
    : Dialogo(padre, QStringLiteral("Cerrar turno de caja"), QStringLiteral("🔒"))
    , m_db(db)
    , m_turno_id(turno.entero("id"))
    , m_quien_abrio(turno.texto("empleado_usuario"))
{
    setMinimumWidth(520);
    poner_encabezado();
    QVBoxLayout* cuerpo = poner_cuerpo(28, 20, 28, 24);
    poner_logo(cuerpo, db, this);

    // The cut is calculated once, when the dialog is built. diferencia keeps comparing against
    // this stored amount while the dialog is open.
    const CorteCaja corte = db.calcular_corte_caja(m_turno_id);
    m_esperado = corte.monto_esperado;
    // The sales of every method: what was sold, beside what the drawer should hold.
    double vendido = 0.0;
    // Total sales are extra information: if reading them fails, that section is left out and the
    // shift can still be closed. The cut above has no such guard, because without it there is
    // nothing to compare.
    bool vendido_leido = true;
    try {
        vendido = db.total_vendido_entre(corte.fecha_apertura, corte.fecha_hasta);
    } catch (const std::exception&) {
        vendido_leido = false;
    }
    // What was sold minus what was paid in cash: 1200 sold with 900 in cash gives 300 that should
    // not be looked for in the drawer.
    const double fuera_del_cajon = vendido - corte.ventas_efectivo;

    // One row per line of the breakdown: the label takes the spare width, the amount sits right.
    const auto renglon = [&](const QString& etiqueta, double monto, const QString& estilo = {}) {
        auto* fila = new QHBoxLayout;
        auto* izq = new QLabel(etiqueta, this);
        auto* der = new QLabel(_dinero(monto), this);
        der->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The amount takes the given style, but its label follows only when the style sets a
        // colour. The expected total therefore has a large figure beside a normal label, while the
        // faint rows are faint on both sides.
        if (!estilo.isEmpty()) {
            der->setStyleSheet(estilo);
            izq->setStyleSheet(estilo.contains(QStringLiteral("color")) ? estilo : QString());
        }
        fila->addWidget(izq, 1);
        fila->addWidget(der);
        cuerpo->addLayout(fila);
        // The labels belong to the dialog; these pointers let renglones read back the text on
        // screen.
        m_renglones.emplace_back(izq, der);
    };
    const auto nota = [&](const QString& texto) {
        auto* n = new QLabel(texto, this);
        n->setObjectName(QStringLiteral("ayuda"));
        n->setWordWrap(true);
        cuerpo->addWidget(n);
    };
    const QString tenue = QStringLiteral("color: %1;").arg(estilos_qt::TEXTO_TENUE);

    renglon(QStringLiteral("Abrió con"), corte.monto_apertura);
    renglon(QStringLiteral("+ Ventas en efectivo"), corte.ventas_efectivo);
    // Entries and withdrawals get a row only when there were some; the opening amount, cash sales
    // and expected total are shown even at zero.
    if (corte.entradas_caja != 0.0) {
        renglon(QStringLiteral("+ Entradas de caja"), corte.entradas_caja);
    }
    if (corte.salidas_caja != 0.0) {
        renglon(QStringLiteral("− Salidas de caja"), corte.salidas_caja);
    }
    renglon(QStringLiteral("Debería haber en caja"), corte.monto_esperado,
            QStringLiteral("font-size: 14pt; font-weight: 600;"));
    // The tolerance keeps a rounding residue smaller than a cent from raising a row for tips that
    // do not exist.
    if (corte.propinas_efectivo > TOLERANCIA_CENTAVO) {
        renglon(QStringLiteral("Propinas en efectivo, apartadas para los meseros"), corte.propinas_efectivo,
                tenue);
        nota(QStringLiteral(
            "No entran al corte: se le restan a lo que entró al cajón y se entregan a quien atendió."));
    }
    // A shift paid wholly in cash has a difference of about 0 and skips this section, since it
    // would repeat the cash sales.
    if (vendido_leido && fuera_del_cajon > TOLERANCIA_CENTAVO) {
        cuerpo->addSpacing(10);
        renglon(QStringLiteral("Vendido en el turno (todos los métodos)"), vendido, tenue);
        nota(QStringLiteral("De eso, $%1 se cobró con tarjeta o transferencia y no entra al cajón.")
                 .arg(monto_con_comas_q(fuera_del_cajon)));
    }
    cuerpo->addSpacing(14);

    auto* contado = new QLabel(QStringLiteral("¿Cuánto hay contado?"), this);
    contado->setObjectName(QStringLiteral("etiqueta"));
    cuerpo->addWidget(contado);
    m_contado = campos_qt::campo_de_importe(this);
    cuerpo->addWidget(m_contado);
    m_diferencia = new QLabel(this);
    cuerpo->addWidget(m_diferencia);
    cuerpo->addSpacing(8);

    auto* notas = new QLabel(QStringLiteral("Notas del cierre (opcional)"), this);
    notas->setObjectName(QStringLiteral("etiqueta"));
    cuerpo->addWidget(notas);
    m_notas = new QLineEdit(this);
    cuerpo->addWidget(m_notas);
    cuerpo->addSpacing(12);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_cerrar = caja_qt::_boton(
        QStringLiteral("Cerrar turno"), estilos_qt::PELIGRO, [this] { _cerrar(); }, QStringLiteral("white"),
        false, this);
    m_cancelar = caja_qt::_boton(
        QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON), false, this);
    botones->addWidget(m_cerrar);
    botones->addWidget(m_cancelar);
    cuerpo->addLayout(botones);

    // Connected once the label and the expected amount exist, as pintar_diferencia uses both. The
    // direct call that follows paints the starting state, which no change signal would announce.
    connect(m_contado, &QDoubleSpinBox::valueChanged, this, [this] { pintar_diferencia(); });
    pintar_diferencia();
    terminar();
    // The box layout under-counts the wrapped notes at the wider minimum width; the height of
    // the narrowest layout always holds them.
    ensurePolished();
    // The size hint depends on the style sheet's fonts, so it is read after the polish.
    setMinimumHeight(sizeHint().height());
    m_contado->setFocus();
}

// Counted minus expected: 950 counted against 1000 gives -50, a shortage; a positive result is a
// surplus.
double DialogoCerrarTurno::diferencia() const { return m_contado->value() - m_esperado; }

// Gives the breakdown as label and amount texts, in the order shown on screen.
std::vector<std::pair<QString, QString>> DialogoCerrarTurno::renglones() const
{
    std::vector<std::pair<QString, QString>> r;
    for (const auto& [izq, der] : m_renglones) {
        r.emplace_back(izq->text(), der->text());
    }
    return r;
}

// Runs on each change of the counted amount. Differences within TOLERANCIA_DESCUADRE_CAJA count as
// balanced; beyond it, the sign picks the word and the figure is shown without a minus.
void DialogoCerrarTurno::pintar_diferencia()
{
    const double d = diferencia();
    QString texto;
    const estilos_qt::Tinta* tinta = &estilos_qt::TEXTO_PRIMARIO;
    if (cuadra(d, 0, TOLERANCIA_DESCUADRE_CAJA)) {
        texto = QStringLiteral("Cuadra exacto.");
        tinta = &estilos_qt::VERDE;
    } else if (d < 0) {
        texto = QStringLiteral("Faltan $%1").arg(monto_con_comas_q(-d));
        tinta = &estilos_qt::ROJO;
    } else {
        texto = QStringLiteral("Sobran $%1").arg(monto_con_comas_q(d));
    }
    m_diferencia->setText(texto);
    // setStyleSheet replaces the label's whole sheet, so it comes before the ink.
    m_diferencia->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    estilos_qt::entintar(m_diferencia, *tinta);
}

// Closes the shift after asking about a mismatch. A "no" or a refusal by the database leaves the
// dialog open with the typed amount and notes, so the user can count again.
void DialogoCerrarTurno::_cerrar()
{
    // The question lets events run: a second press must not close twice.
    if (m_cerrando || m_cerrado) {
        return;
    }
    m_cerrando = true;
    // Lowers the flag on every way out, including exceptions. After a success m_cerrado takes over
    // and keeps the door shut.
    struct Fin
    {
        bool& bandera;
        ~Fin() { bandera = false; }
    } fin{m_cerrando};

    const double d = diferencia();
    // Same test and tolerance as pintar_diferencia, so no question comes up while the label says
    // the cash balances.
    if (!cuadra(d, 0, TOLERANCIA_DESCUADRE_CAJA)) {
        const bool falta = d < 0;
        const QString quien =
            m_quien_abrio.empty() ? QStringLiteral("quien abrió") : QString::fromStdString(m_quien_abrio);
        // The four values go into one arg call, which replaces them in a single pass; with chained
        // calls, a user name containing "%1" would be expanded in turn. With 950 counted against
        // 1000, the text says "Faltan" and "faltante".
        const QString texto =
            QStringLiteral("%1 $%2 respecto a lo que debería haber.\n\n"
                           "Si cierras el turno así, la diferencia queda registrada como %3 a nombre de %4 y "
                           "aparece en el balance. El turno no se puede reabrir para corregirla.\n\n"
                           "¿Seguro que quieres cerrarlo?")
                .arg(falta ? QStringLiteral("Faltan") : QStringLiteral("Sobran"),
                     monto_con_comas_q(std::abs(d)),
                     falta ? QStringLiteral("faltante") : QStringLiteral("sobrante"), quien);
        if (!messagebox::askyesno(QStringLiteral("La caja no cuadra"), texto, this)) {
            return;
        }
    }
    try {
        // The counted amount is handed over, not the difference.
        m_db.cerrar_turno(m_turno_id, m_contado->value(), m_notas->text().trimmed().toStdString());
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo cerrar"), errores::texto_de(e), this);
        return;
    }
    // Set before accept, because cerrar_turno reads it as soon as exec returns.
    m_cerrado = true;
    accept();
}

} // namespace velmora
