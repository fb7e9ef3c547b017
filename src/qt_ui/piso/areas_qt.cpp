/*
 * Lets the user see the kitchen stations, assign or remove their printers, send a test print,
 * choose whether waiters dispatch them, and add new ones. The station list is rebuilt from the
 * store after each change, and actions on a station read it again by the id of the selected row.
 * Printing and the search for system printers run as background jobs through m_trabajos, whose
 * handlers then update the widgets. The second dialog edits one station's printer and is accepted
 * only after the store takes the change, which tells the first to refresh.
 */
#include "qt_ui/piso/areas_qt.h"
#include "qt_ui/kit/errores_qt.h"

#include "datos/database.h"
#include "datos/errores.h"
#include "datos/reloj.h"
#include "documentos/impresora.h"
#include "documentos/ticket.h"
#include "escritorio/texto_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace velmora::areas_qt {

namespace {

// Callers spell out the type of each value, as in std::int64_t{1} or std::string(...), so that
// numbers, texts and nulls reach the row as intended.
Fila fila_de(std::initializer_list<std::pair<const char*, Valor>> campos)
{
    Fila f;
    for (const auto& [nombre, valor] : campos) {
        f.poner(nombre, valor);
    }
    return f;
}

// The sample order of the test paper.
std::pair<Fila, Filas> orden_de_prueba()
{
    // Made-up data in the shape of a real order, so the test goes through the same drawing
    // function without touching any stored order. Missing values are explicit nulls.
    Fila comanda = fila_de({{"numero_orden", std::int64_t{0}},
                            {"mesa_numero", std::string("—")},
                            {"mesero", std::string("Prueba")},
                            {"tipo", std::string("Mesa")},
                            {"cliente", Nulo{}},
                            {"abierta_en", reloj::ahora_texto()}});
    Filas lineas{fila_de({{"cantidad", std::int64_t{1}},
                          {"producto_nombre", std::string("PRUEBA DE IMPRESIÓN")},
                          {"presentacion", Nulo{}},
                          {"cuenta_num", std::int64_t{1}},
                          {"notas", std::string("Si lees esto, la impresora quedó bien")}})};
    return {std::move(comanda), std::move(lineas)};
}

Fila fila_de_area(const FilaArea& a, std::int64_t platillos)
{
    // Turns the typed station into the generic row the table shows. The flag becomes 1 or 0
    // because the column reads it back as an integer, and a station without a printer carries a
    // null.
    return fila_de({{"id", a.id},
                    {"nombre", a.nombre},
                    {"impresora", a.impresora ? Valor{*a.impresora} : Valor{Nulo{}}},
                    {"la_atienden_meseros", std::int64_t{a.la_atienden_meseros ? 1 : 0}},
                    {"platillos", platillos}});
}

const QString GRIS_BOTON = QString::fromLatin1(estilos_qt::FONDO_ALT);
const QString NEGRO = QStringLiteral("black");

} // namespace

// ---- the stations ----

DialogoAreas::DialogoAreas(QWidget* padre, Database& db, Pantalla::EmpleadoGetter empleado_getter)
    : DialogoQueCabe(padre, QStringLiteral("Áreas y sus impresoras"), QStringLiteral("🍳"))
    , m_db(db)
    , m_empleado_getter(std::move(empleado_getter))
{
    resize(940, 480);
    auto* cuerpo = poner_cuerpo(16, 14, 16, 16);
    cuerpo->setSpacing(8);
    auto* titulo = new QLabel(QStringLiteral("🍳  Áreas y sus impresoras"), this);
    titulo->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    cuerpo->addWidget(titulo);
    auto* explica =
        new QLabel(QStringLiteral("Cada platillo va a la estación que lo prepara, según el área de su "
                                  "categoría. Si el área tiene impresora, el papel sale ahí solo — sin "
                                  "tablets y sin que nadie cante el pedido."),
                   this);
    explica->setWordWrap(true);
    estilos_qt::entintar(explica, estilos_qt::GRIS);
    cuerpo->addWidget(explica);

    m_modelo = new ModeloTabla(
        {Columna(
             QStringLiteral("Área"), [](const Fila& f) { return QVariant(texto_de(f, "nombre")); }, 170),
         Columna(
             QStringLiteral("Impresora"),
             [](const Fila& f) {
                 const QString i = texto_de(f, "impresora");
                 return QVariant(i.isEmpty() ? QString::fromUtf8(SIN_IMPRESORA) : i);
             },
             300),
         Columna(
             QStringLiteral("La despachan los meseros"),
             [](const Fila& f) {
                 return QVariant(f.entero("la_atienden_meseros") ? QStringLiteral("Sí")
                                                                 : QStringLiteral("No"));
             },
             190, {}, true),
         Columna(
             QStringLiteral("Platillos que prepara"),
             [](const Fila& f) { return QVariant(texto_de(f, "platillos")); }, 150,
             [](const Fila& f) { return valor_de(f, "platillos"); }, true)},
        {}, {}, {}, this);
    // The table's own action and the assign button share asignar(), so both follow the same path.
    std::tie(m_tabla, m_orden) = armar_tabla(m_modelo, [this] { asignar(); });
    cuerpo->addWidget(m_tabla, 1);

    auto* botones = new QHBoxLayout;
    m_asignar =
        _boton(QStringLiteral("🖨  Asignar impresora"), estilos_qt::PRIMARIO, [this] { asignar(); });
    m_probar = _boton(
        QStringLiteral("Probar impresión"), GRIS_BOTON, [this] { probar(); }, NEGRO);
    m_quitar = _boton(
        QStringLiteral("Quitar impresora"), GRIS_BOTON, [this] { quitar(); }, NEGRO);
    m_despacho = _boton(
        QStringLiteral("Cambiar quién la despacha"), GRIS_BOTON, [this] { cambiar_despacho(); }, NEGRO);
    m_agregar = _boton(QStringLiteral("+ Agregar área"), estilos_qt::EXITO, [this] { agregar(); });
    // These four act on the selected row and sit together on the left; adding a station needs no
    // selection and goes on the far side of the stretch.
    for (auto* b : {m_asignar, m_probar, m_quitar, m_despacho}) {
        botones->addWidget(b);
    }
    botones->addStretch(1);
    botones->addWidget(m_agregar);
    cuerpo->addLayout(botones);
    terminar();
    refrescar();
}

std::optional<std::string> DialogoAreas::login() const
{
    // The getter is optional. Without one, changes are stored with no login instead of calling an
    // empty function.
    return m_empleado_getter ? m_empleado_getter() : std::nullopt;
}

void DialogoAreas::refrescar()
{
    // The full list is gathered before the model is touched, so a read that throws midway leaves
    // the table's previous rows in place. The dish count is asked for once per station.
    Filas filas;
    for (const auto& a : m_db.listar_areas()) {
        filas.push_back(fila_de_area(a, m_db.productos_por_area(a.id)));
    }
    m_modelo->poner(std::move(filas));
}

std::optional<FilaArea> DialogoAreas::seleccionada()
{
    // The row only supplies the id; the station itself comes from the store, so the caller works
    // with current values rather than those last drawn. When no station results, the user is told
    // here, and callers just return.
    std::optional<FilaArea> area;
    if (const auto f = fila_actual(m_tabla, m_orden, m_modelo, true)) {
        area = m_db.obtener_area(f->entero("id"));
    }
    if (!area) {
        messagebox::showinfo(QStringLiteral("Aviso"), QStringLiteral("Selecciona un área primero."), this);
    }
    return area;
}

void DialogoAreas::asignar()
{
    const auto area = seleccionada();
    if (!area) {
        return;
    }
    // The chooser works on its own copy of the station. A cancelled dialog has written nothing, so
    // the table is rebuilt only on acceptance.
    DialogoElegirImpresora d(this, m_db, *area, m_empleado_getter);
    if (d.exec() == QDialog::Accepted) {
        refrescar();
    }
}

// Every call with true must be matched by one with false, or the buttons stay disabled. Both
// handlers of the print job do this, and so does done().
void DialogoAreas::ocupar(bool ocupado)
{
    for (auto* b : {m_asignar, m_probar, m_quitar, m_despacho, m_agregar}) {
        b->setEnabled(!ocupado);
    }
    if (ocupado) {
        setCursor(Qt::WaitCursor);
    } else {
        unsetCursor();
    }
}

void DialogoAreas::probar()
{
    // Checked before the selection, so a repeated request during a print does nothing, not even
    // show a message.
    if (imprimiendo()) {
        return;
    }
    const auto area = seleccionada();
    if (!area) {
        return;
    }
    // An absent name and an empty one both mean no printer; quitar() stores the empty form.
    if (!area->impresora || area->impresora->empty()) {
        messagebox::showinfo(QStringLiteral("Sin impresora"),
                             q(area->nombre) + QStringLiteral(" todavía no tiene impresora asignada."), this);
        return;
    }
    // Drawn here (fonts and settings live on this thread); only the wait for the printer moves away.
    std::shared_ptr<ImagenDocumento> papel;
    // Drawing can fail before anything is sent. The buttons are still enabled at this point, so
    // the error path has nothing to restore.
    try {
        const auto [comanda, lineas] = orden_de_prueba();
        papel = std::make_shared<ImagenDocumento>(
            generar_comanda_imagen(area->nombre, comanda, lineas, m_db.get_ticket_config()));
    } catch (const std::exception& e) {
        messagebox::showerror(QStringLiteral("No se pudo imprimir"), errores::texto_de(e), this);
        return;
    }
    // The job outlives this function, so it gets its own copy of the name and a shared hold on the
    // image instead of references to locals.
    const std::string impresora = *area->impresora;
    ocupar(true);
    m_trabajos.iniciar<ResultadoEnvio>(
        [papel, impresora] { return imprimir_imagen(*papel, impresora); },
        [this](ResultadoEnvio r) {
            // Buttons and cursor come back before the message box, which blocks until it is
            // answered.
            ocupar(false);
            if (r.exito) {
                messagebox::showinfo(QStringLiteral("Impresión enviada"), q(r.mensaje), this);
            } else {
                messagebox::showerror(QStringLiteral("No se pudo imprimir"), q(r.mensaje), this);
            }
        },
        [this] {
            // Reached when the job ends without a ResultadoEnvio. There is no printer message to
            // show, so the text is fixed.
            ocupar(false);
            messagebox::showerror(QStringLiteral("No se pudo imprimir"),
                                  QStringLiteral("No se pudo enviar a la impresora seleccionada."), this);
        },
        QStringLiteral("Probar impresión"));
}

// QDialog's accept() and reject() both end in done(), so this one override covers the ways the
// dialog finishes.
void DialogoAreas::done(int resultado)
{
    // A test print that answers after the dialog closed is dropped.
    m_trabajos.cancelar();
    // The cancelled job's handlers will not restore the buttons, so it is done here; otherwise the
    // dialog could be shown again still disabled.
    ocupar(false);
    DialogoQueCabe::done(resultado);
}

void DialogoAreas::quitar()
{
    const auto area = seleccionada();
    // With no selection the user has already been told; with no printer there is nothing to
    // remove, so it ends without asking.
    if (!area || !area->impresora || area->impresora->empty()) {
        return;
    }
    const QString pregunta =
        q(area->nombre) +
        QStringLiteral(" dejará de imprimir sus comandas.\n\nVa a seguir viéndolas en su pantalla, "
                       "pero si ahí no hay nadie mirando, los pedidos no le llegan a nadie.");
    if (!messagebox::askyesno(QStringLiteral("Quitar impresora"), pregunta, this)) {
        return;
    }
    // Only the printer field is set, and to an empty text on purpose: that is the value probar()
    // and this method read as no printer.
    CambiosArea cambios;
    cambios.impresora = std::string();
    m_db.editar_area(area->id, cambios, login());
    refrescar();
}

void DialogoAreas::cambiar_despacho()
{
    const auto area = seleccionada();
    if (!area) {
        return;
    }
    const QString nombre = q(area->nombre);
    // The question follows the current state: it offers to take the permission away if waiters
    // have it and to grant it if not.
    const QString pregunta =
        area->la_atienden_meseros
            ? QStringLiteral("Ahora los meseros pueden mover los platillos de «") + nombre +
                  QStringLiteral(
                      "» desde su tablet.\n\n¿Quitarles ese permiso? Van a poder verla, pero no tocarla.")
            : QStringLiteral("¿Dejar que los meseros despachen «") + nombre +
                  QStringLiteral(
                      "» desde su tablet?\n\nVan a poder marcar sus platillos como listos y entregados, de "
                      "cualquier mesa. Se hace con el bar, donde sirve quien esté en la barra.");
    if (!messagebox::askyesno(QStringLiteral("Quién despacha esta estación"), pregunta, this)) {
        return;
    }
    CambiosArea cambios;
    // Writes the opposite of the value read before the question, so the result matches what the
    // user was asked.
    cambios.la_atienden_meseros = !area->la_atienden_meseros;
    m_db.editar_area(area->id, cambios, login());
    refrescar();
}

void DialogoAreas::agregar()
{
    const auto nombre = messagebox::pedir_texto(
        QStringLiteral("Nueva área"),
        QStringLiteral("¿Cómo se llama la estación?\n\nPor ejemplo: Parrilla, Cocina fría, Postres."), this);
    // Cancelling the prompt and entering only spaces are treated alike: nothing is added and no
    // message appears.
    if (!nombre || nombre->trimmed().isEmpty()) {
        return;
    }
    // Only a broken business rule is reported here; other exceptions pass to the caller. After a
    // rejected name the list is still refreshed, which is harmless.
    try {
        m_db.agregar_area(nombre->trimmed().toStdString(), std::nullopt, login());
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo"), errores::texto_de(e), this);
    }
    refrescar();
}

// ---- one station's printer ----

DialogoElegirImpresora::DialogoElegirImpresora(QWidget* padre, Database& db, FilaArea area,
                                               Pantalla::EmpleadoGetter empleado_getter)
    : Dialogo(padre, QStringLiteral("Impresora de ") + q(area.nombre), QStringLiteral("🖨"))
    , m_db(db)
    , m_area(std::move(area))
    , m_empleado_getter(std::move(empleado_getter))
{
    // From here on the code must read m_area, since the area parameter has been moved from. The
    // window title could still use the parameter because the base class is built before the
    // members.
    auto* cuerpo = poner_cuerpo(22, 18, 22, 18);
    cuerpo->setSpacing(4);
    auto* titulo = new QLabel(QStringLiteral("🖨  Impresora de ") + q(m_area.nombre), this);
    titulo->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    cuerpo->addWidget(titulo);
    cuerpo->addSpacing(8);
    auto* rotulo = new QLabel(QStringLiteral("IMPRESORAS ENCONTRADAS"), this);
    rotulo->setStyleSheet(QStringLiteral("font-weight: bold;"));
    estilos_qt::entintar(rotulo, estilos_qt::GRIS_MEDIO);
    cuerpo->addWidget(rotulo);

    // Keeps the list free of blanks and exact repeats while preserving order. The comparison is
    // case-sensitive, so "Epson" and "EPSON" remain two entries.
    auto sumar = [](QStringList& lista, const QString& t) {
        if (!t.isEmpty() && !lista.contains(t)) {
            lista << t;
        }
    };
    try {
        for (const auto& f : m_db.listar_impresoras()) {
            sumar(m_conocidas, q(f.texto("nombre_sistema")));
        }
    } catch (const std::exception&) {
        // The printers already known are only a help for typing.
    }
    const QString actual = m_area.impresora ? q(*m_area.impresora) : QString();
    // The station's present printer stays selectable even if the store's list lacks it or could
    // not be read.
    sumar(m_conocidas, actual);

    m_campo = new QComboBox(this);
    m_campo->setEditable(true);
    // The user may type any name, but typing does not add it to the list.
    m_campo->setInsertPolicy(QComboBox::NoInsert);
    m_campo->setMinimumWidth(400);
    m_campo->addItems(m_conocidas);
    // Set after the items, because filling an empty combo box selects its first entry. Without
    // this, a station with no printer would show one nobody chose, and saving would assign it.
    m_campo->setEditText(actual);
    cuerpo->addWidget(m_campo);
    m_aviso =
        new QLabel(QStringLiteral("No se detectó ninguna impresora instalada en esta computadora. Puedes "
                                  "escribir su nombre de todos modos."),
                   this);
    m_aviso->setWordWrap(true);
    estilos_qt::entintar(m_aviso, estilos_qt::AMBAR);
    m_aviso->setVisible(false);
    cuerpo->addWidget(m_aviso);
    auto* pista =
        new QLabel(QStringLiteral("Tiene que ser el nombre exacto con el que aparece en Windows, en "
                                  "Configuración → Impresoras y escáneres."),
                   this);
    pista->setWordWrap(true);
    estilos_qt::entintar(pista, estilos_qt::GRIS);
    cuerpo->addWidget(pista);
    cuerpo->addSpacing(10);
    auto* botones = new QHBoxLayout;
    m_guardar = _boton(QStringLiteral("Guardar"), estilos_qt::EXITO, [this] { guardar(); });
    botones->addWidget(m_guardar);
    botones->addWidget(_boton(
        QStringLiteral("Cancelar"), GRIS_BOTON, [this] { reject(); }, NEGRO));
    botones->addStretch(1);
    cuerpo->addLayout(botones);
    terminar();
    // The system's printers go first once found; asking the system may take seconds.
    m_trabajos.iniciar<std::vector<std::string>>(
        [] { return detectar_impresoras_sistema(); },
        [this](std::vector<std::string> encontradas) { poner_encontradas(encontradas); },
        [this] { poner_encontradas({}); }, QStringLiteral("Buscar impresoras"));
}

// Merges the printers found with those already known, found ones first. With A and B found and B
// and C known, the list becomes A, B, C.
void DialogoElegirImpresora::poner_encontradas(const std::vector<std::string>& encontradas)
{
    QStringList nombres;
    for (const auto& n : encontradas) {
        if (const QString t = q(n); !t.isEmpty() && !nombres.contains(t)) {
            nombres << t;
        }
    }
    for (const QString& t : m_conocidas) {
        if (!nombres.contains(t)) {
            nombres << t;
        }
    }
    // Whatever is in the field (typed meanwhile or the current printer) stays.
    const QString escrito = m_campo->currentText();
    // Clearing also empties the edit field, hence the text saved just before and restored after
    // the refill.
    m_campo->clear();
    m_campo->addItems(nombres);
    m_campo->setEditText(escrito);
    // The notice depends on the merged list: if nothing was detected but a known printer exists,
    // it stays hidden.
    m_aviso->setVisible(nombres.isEmpty());
}

QStringList DialogoElegirImpresora::candidatas() const
{
    // Returns the entries on offer, not text typed in the field that matches none of them.
    QStringList r;
    for (int i = 0; i < m_campo->count(); ++i) {
        r << m_campo->itemText(i);
    }
    return r;
}

void DialogoElegirImpresora::guardar()
{
    const QString nombre = m_campo->currentText().trimmed();
    // A printer that only produces files is allowed, but only after a confirmation; declining
    // returns to the dialog with the name still in the field. An empty name skips the check.
    if (!nombre.isEmpty() && es_virtual(nombre.toStdString())) {
        const QString pregunta =
            QStringLiteral("«") + nombre +
            QStringLiteral("» no imprime: guarda un archivo PDF.\n\nPuesta en ") + q(m_area.nombre) +
            QStringLiteral(", cada orden que confirme un mesero va a abrir una ventana de «Guardar "
                           "como» en esta computadora, y se queda ahí hasta que alguien la "
                           "conteste.\n\n¿Aun así la dejo?");
        if (!messagebox::askyesno(QStringLiteral("Esa impresora no saca papel"), pregunta, this)) {
            return;
        }
    }
    CambiosArea cambios;
    // An empty field is saved as an empty name, which leaves the station without a printer, just
    // as quitar() does.
    cambios.impresora = nombre.toStdString();
    try {
        m_db.editar_area(m_area.id, cambios, m_empleado_getter ? m_empleado_getter() : std::nullopt);
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo"), errores::texto_de(e), this);
        // A rejected change keeps the dialog open with the text intact, so the user can correct it
        // or cancel.
        return;
    }
    accept();
}

} // namespace velmora::areas_qt
