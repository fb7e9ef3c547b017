/*
 * Builds the list pages for clients, suppliers and employees, together with the add and edit forms
 * and the secondary dialogs opened from them. A page hands its columns, search, buttons and footer
 * texts to PantallaDeFichas and sets them up by calling armar_fichas() from its own constructor. A
 * form fills its fields from an optional row, and an absent row means a new record. Its _guardar()
 * checks the input, writes through Database, sets m_guardado and closes; guardado_en_formulario
 * then reads that flag to decide whether the list is reloaded. Employee rows reach the page and
 * the inactive list through empleados_sin_credenciales, which drops the password hash.
 */
#include "qt_ui/oficina/personas_qt.h"

#include "caja/catalogos_sat.h"
#include "datos/database.h"
#include "datos/utilidades.h"
#include "documentos/reporte.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/formularios_qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <sqlite3.h>

namespace velmora {

namespace {

const QString GUION = QStringLiteral("—");

// The dash is for display only. A column that shows it sorts on another value, such as the raw
// text or the number, so empty cells are not ordered by the dash character.
QString o_guion(const Fila& f, std::string_view campo)
{
    const QString t = texto_de(f, campo);
    return t.isEmpty() ? GUION : t;
}

// Sort key that makes the order ignore case: "beta" comes after "Alfa" and before "Gamma", where a
// plain comparison would put the capitals first.
QVariant en_minusculas(const Fila& f, std::string_view campo)
{
    return QVariant(texto_de(f, campo).toLower());
}

// A text column that shows "—" when empty and sorts on the lower-cased text.
Columna columna_de_texto(const QString& etiqueta, const char* campo, int ancho, bool centrada = false)
{
    // Both lambdas keep the bare pointer in campo, not a copy of the text, so it must outlive the
    // column. The callers pass string literals, which last for the whole run; a pointer into a
    // temporary string would dangle.
    return Columna(
        etiqueta, [campo](const Fila& f) { return QVariant(o_guion(f, campo)); }, ancho,
        [campo](const Fila& f) { return en_minusculas(f, campo); }, centrada);
}

QString formato_descuento(double descuento)
{
    return QString::fromStdString(utilidades::_formato_descuento(descuento));
}

// An empty entry (none), then "%s - %s" per pair; the key rides as the entry's data.
template <std::size_t N>
QComboBox* eleccion_de_catalogo(const std::array<cfdi::ClaveYNombre, N>& catalogo, const std::string& actual,
                                QWidget* padre)
{
    // The blank entry takes index 0, so the first catalogue pair sits at index 1 and the third at
    // index 3. Callers read the chosen key through currentData(), not the index, and the blank
    // entry yields an empty string.
    auto* c = new QComboBox(padre);
    c->addItem(QString(), QString());
    for (const auto& [clave, nombre] : catalogo) {
        // The length is passed explicitly, so the conversion does not rely on a terminating zero
        // after the catalogue text.
        const QString k = QString::fromUtf8(clave.data(), static_cast<qsizetype>(clave.size()));
        c->addItem(k + QStringLiteral(" - ") +
                       QString::fromUtf8(nombre.data(), static_cast<qsizetype>(nombre.size())),
                   k);
    }
    // An empty code skips the search, and findData gives -1 for a code that is not in the
    // catalogue. Both cases end on index 0, the blank entry, so the chooser is never left without
    // a current entry.
    const int i = actual.empty() ? -1 : c->findData(QString::fromStdString(actual));
    c->setCurrentIndex(i < 0 ? 0 : i);
    return c;
}

// The leading stretch takes the spare width and pushes both buttons to the right. The layout has
// no parent yet; it gets one when the caller adds it to the dialog's body.
QHBoxLayout* fila_de_botones(QPushButton* guardar, QPushButton* cancelar)
{
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(guardar);
    botones->addWidget(cancelar);
    return botones;
}

// A read-only history table under a summary line, and its "Cerrar" button, the dialog's last one.
struct PiezasDeHistorial
{
    // Both objects are created with the dialog as parent, which deletes them. The struct only
    // carries the pointers back to the constructor, which stores them in its members.
    QLabel* resumen;
    ModeloTabla* modelo;
};

// Adds the summary, the table, an optional hint and the button to cuerpo from top to bottom. It
// takes the columns and rows by value so that the callers can move theirs in.
PiezasDeHistorial armar_historial(QVBoxLayout* cuerpo, QDialog* dialogo, std::vector<Columna> columnas,
                                  Filas filas, const QString& resumen, const QString& sin_filas)
{
    auto* rotulo = new QLabel(resumen, dialogo);
    rotulo->setObjectName(QStringLiteral("etiqueta"));
    cuerpo->addWidget(rotulo);
    // Must be read before the rows are moved into the model on the next line; afterwards filas no
    // longer tells whether there was any history.
    const bool vacio = filas.empty();
    auto* modelo = new ModeloTabla(std::move(columnas), std::move(filas), {}, {}, dialogo);
    auto [tabla, proxy] = armar_tabla(modelo);
    (void)proxy;
    // The stretch factor of 1 gives the table the spare height, while the summary and the buttons
    // keep theirs.
    cuerpo->addWidget(tabla, 1);
    if (vacio) {
        auto* ayuda = new QLabel(sin_filas, dialogo);
        ayuda->setObjectName(QStringLiteral("ayuda"));
        ayuda->setWordWrap(true);
        cuerpo->addWidget(ayuda);
    }
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(boton_pintado(
        QStringLiteral("Cerrar"), estilos_qt::FONDO_ALT, [dialogo] { dialogo->accept(); },
        QString(estilos_qt::TEXTO_BOTON), std::nullopt, dialogo));
    cuerpo->addLayout(botones);
    formularios::sin_botones_por_omision(dialogo);
    return {rotulo, modelo};
}

// Runs a form's write; a refused rule is shown and the form stays open with what was typed.
template <typename Grabar> bool grabado(QWidget* formulario, Grabar&& grabar)
{
    // Catches ErrorDeRegla and nothing else. Another exception leaves through _guardar(), skipping
    // the lines that mark the form as saved and close it, and reaches the errores::protegida
    // wrapper around the button's action.
    try {
        grabar();
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("Error de validación"), errores::texto_de(e), formulario);
        return false;
    }
    return true;
}

// An unreadable history is said under the dialog's title, and the dialog opens without rows.
template <typename Leer> auto historial_o_nada(QWidget* dialogo, Leer&& leer) -> decltype(leer())
{
    // The return type is whatever leer() gives, and a failed read yields a value-initialised
    // object of that type. The constructor can therefore go on and build its summary and table
    // without a separate error path. The title is read here, so the helper has to be called once
    // the dialog base is built.
    try {
        return leer();
    } catch (const ErrorDelAlmacen& e) {
        errores::avisar_lectura_fallida(dialogo, dialogo->windowTitle(),
                                        QStringLiteral("el historial de compras"), e);
        return {};
    }
}

// Opens a form over its list; a saved one refreshes the list. True when something was saved.
template <typename Formulario, typename... Datos>
bool guardado_en_formulario(Pantalla& lista, Datos&&... datos)
{
    // The form lives on this stack frame and exec() blocks until it closes, so guardado() can
    // still be read afterwards. It is destroyed on return, before the list that is its parent.
    Formulario formulario(&lista, std::forward<Datos>(datos)...);
    formulario.exec();
    // A cancelled form leaves the list as it is. The refresh comes before the return, so a caller
    // that acts on true does so with the page already refreshed.
    if (formulario.guardado()) {
        lista.refrescar();
    }
    return formulario.guardado();
}

QString pregunta_eliminar(const Fila& f)
{
    return QStringLiteral("¿Eliminar a '%1'?").arg(texto_de(f, "nombre"));
}

Columna columna_de_fecha(int ancho)
{
    // The sort key is the same text the cell shows, so dates are ordered as strings and not as
    // parsed dates.
    return Columna(
        QStringLiteral("Fecha"), [](const Fila& f) { return QVariant(texto_de(f, "fecha")); }, ancho,
        [](const Fila& f) { return QVariant(texto_de(f, "fecha")); }, true);
}

Columna columna_de_total(int ancho)
{
    // The cell shows money text but sorts on the number. With amounts of 900 and 1000, text order
    // would put 1000 first because "1" precedes "9"; the numeric key keeps 900 first.
    return Columna(
        QStringLiteral("Total"), [](const Fila& f) { return QVariant(_dinero(f.real("total"))); }, ancho,
        [](const Fila& f) { return QVariant(f.real("total")); }, true);
}

} // namespace

// ---- clients ----

FormularioCliente::FormularioCliente(QWidget* padre, Database& db, std::optional<FilaCliente> cliente)
    : Dialogo(padre, cliente ? QStringLiteral("Editar cliente") : QStringLiteral("Agregar cliente"),
              QStringLiteral("👤"))
    , m_db(db)
    , m_cliente(std::move(cliente))
{
    // The title was chosen from the parameter in the base initialiser, before the row was moved
    // into m_cliente. From here on the parameter must not be read, and m_cliente alone tells an
    // edit from a new client.
    setMinimumWidth(720);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo();
    const Fila vacia;
    // The reference points to the stored row or to an empty one, so the reads below serve both
    // modes. Since vacia is local to the constructor, neither c nor the lambda that captures it
    // may be kept for later.
    const Fila& c = m_cliente ? *m_cliente : vacia;
    // Asks whether the row has the column before reading it, which turns a missing one into an
    // empty field. That is also how a new client starts blank.
    const auto texto = [&c](const char* campo) {
        return c.tiene(campo) ? QString::fromStdString(c.texto(campo)) : QString();
    };

    m_nombre = new QLineEdit(texto("nombre"), this);
    m_telefono = new QLineEdit(texto("telefono"), this);
    // This caps the length and nothing more: the form does not check that ten digits were typed. A
    // write that refuses the value with ErrorDeRegla comes back through grabado, and the form
    // stays open. The same goes for the caps on the RFC and the postal code.
    m_telefono->setMaxLength(10);
    m_correo = new QLineEdit(texto("correo"), this);
    m_direccion = new QLineEdit(texto("direccion"), this);
    m_rfc = new QLineEdit(texto("rfc"), this);
    m_rfc->setMaxLength(13);
    m_cp = new QLineEdit(texto("codigo_postal_fiscal"), this);
    m_cp->setMaxLength(5);

    auto* rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(16);
    rejilla->setVerticalSpacing(10);
    rejilla->setColumnStretch(0, 1);
    rejilla->setColumnStretch(1, 1);
    rejilla->addWidget(formularios::con_etiqueta(QStringLiteral("Nombre *"), m_nombre, this), 0, 0);
    rejilla->addWidget(formularios::con_etiqueta(QStringLiteral("Teléfono (10 dígitos)"), m_telefono, this),
                       0, 1);
    rejilla->addWidget(formularios::con_etiqueta(QStringLiteral("Correo"), m_correo, this), 1, 0);
    rejilla->addWidget(formularios::con_etiqueta(QStringLiteral("Dirección"), m_direccion, this), 1, 1);
    rejilla->addWidget(formularios::con_etiqueta(QStringLiteral("RFC (para facturar)"), m_rfc, this), 2, 0);
    rejilla->addWidget(
        formularios::con_etiqueta(QStringLiteral("Código postal fiscal (para facturar)"), m_cp, this), 2, 1);

    // The stored code picks the entry here, and _guardar() reads the code back from the entry's
    // data, so the visible "key - name" text can change without touching what is stored.
    m_regimen = eleccion_de_catalogo(cfdi::REGIMENES_FISCALES, texto("regimen_fiscal").toStdString(), this);
    m_uso = eleccion_de_catalogo(cfdi::USOS_CFDI, texto("uso_cfdi").toStdString(), this);
    for (auto* eleccion : {m_regimen, m_uso}) {
        // The long regime names would otherwise push the grid's columns apart.
        eleccion->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        eleccion->setMinimumContentsLength(20);
    }
    rejilla->addWidget(
        formularios::con_etiqueta(QStringLiteral("Régimen fiscal (para facturar)"), m_regimen, this), 3, 0);
    rejilla->addWidget(formularios::con_etiqueta(QStringLiteral("Uso de CFDI (para facturar)"), m_uso, this),
                       3, 1);
    cuerpo->addLayout(rejilla);

    m_descuento = new QDoubleSpinBox(this);
    // The range has to be set before the value. A QDoubleSpinBox starts with a maximum of 99.99,
    // so a stored discount of 100 would be clamped if setValue ran first.
    m_descuento->setRange(0.0, 100.0);
    m_descuento->setDecimals(2);
    m_descuento->setSuffix(QStringLiteral(" %"));
    m_descuento->setValue(c.tiene("descuento") ? c.real("descuento") : 0.0);
    m_descuento->setMaximumWidth(200);
    cuerpo->addWidget(
        formularios::con_etiqueta(QStringLiteral("Descuento en cada venta"), m_descuento, this));

    m_con_tarjeta = new QCheckBox(QStringLiteral("¿Cuenta con tarjeta de cliente?"), this);
    m_tarjeta = new QLineEdit(texto("numero_tarjeta"), this);
    m_tarjeta->setPlaceholderText(QStringLiteral("Pasa la tarjeta por el lector"));
    cuerpo->addWidget(m_con_tarjeta);
    cuerpo->addWidget(m_tarjeta);
    // toggled fires when the state changes, so unticking a box that is already unticked emits
    // nothing. The explicit setVisible after setChecked covers that case; without it a client with
    // no card would open with the field showing.
    connect(m_con_tarjeta, &QCheckBox::toggled, m_tarjeta, &QWidget::setVisible);
    m_con_tarjeta->setChecked(c.tiene("tiene_tarjeta") && c.entero("tiene_tarjeta") != 0);
    m_tarjeta->setVisible(m_con_tarjeta->isChecked());

    m_con_limite = new QCheckBox(QStringLiteral("¿Tiene límite de crédito?"), this);
    m_limite = campos_qt::campo_de_importe(this);
    // The tick is not read from a column of its own: a limit of 0 stands for no limit. A stored
    // 1500 opens ticked with the field showing, while 0 or a missing column opens unticked with it
    // hidden.
    const double limite = c.tiene("limite_credito") ? c.real("limite_credito") : 0.0;
    m_limite->setValue(limite);
    m_limite->setMaximumWidth(240);
    cuerpo->addWidget(m_con_limite);
    cuerpo->addWidget(m_limite);
    connect(m_con_limite, &QCheckBox::toggled, m_limite, &QWidget::setVisible);
    m_con_limite->setChecked(limite != 0.0);
    // Needed for the same reason as with the card: a limit of 0 leaves the box unticked, toggled
    // does not fire, and the field would stay in view.
    m_limite->setVisible(m_con_limite->isChecked());

    cuerpo->addSpacing(12);
    m_guardar =
        _boton(QStringLiteral("Guardar"), estilos_qt::EXITO, errores::protegida([this] { _guardar(); }));
    cuerpo->addLayout(
        fila_de_botones(m_guardar, _boton(
                                       QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT,
                                       [this] { reject(); }, QString(estilos_qt::TEXTO_BOTON))));

    formularios::sin_botones_por_omision(this);
    m_nombre->setFocus();
    terminar();
}

void FormularioCliente::_guardar()
{
    // A message box runs its own event loop, so this method could be entered again while a warning
    // or the write is in progress. The second call returns at once and cannot store the client
    // twice.
    if (m_guardando) {
        return;
    }
    // Puts the flag back to its earlier value on each way out, be it an early return, an exception
    // or the normal end. A plain assignment would leave the form unable to save after the first
    // warning.
    QScopedValueRollback<bool> en_curso(m_guardando, true);
    const auto recortado = [](const QLineEdit* campo) { return campo->text().trimmed().toStdString(); };
    const std::string nombre = recortado(m_nombre);
    const QString falta = QStringLiteral("Falta un dato");
    // The checks run in order and stop at the first failure, so the user sees one message at a
    // time. Text is trimmed before the test, which makes a name of blanks count as missing.
    if (nombre.empty()) {
        messagebox::showwarning(falta, QStringLiteral("El nombre del cliente es obligatorio."), this);
        return;
    }
    const bool con_tarjeta = m_con_tarjeta->isChecked();
    const std::string tarjeta = recortado(m_tarjeta);
    if (con_tarjeta && tarjeta.empty()) {
        messagebox::showwarning(falta, QStringLiteral("Debes leer la tarjeta del cliente."), this);
        return;
    }
    const bool con_limite = m_con_limite->isChecked();
    // A ticked box with 0 is refused because 0 is how the absence of a limit is stored; the client
    // would reopen with the box unticked.
    if (con_limite && m_limite->value() == 0.0) {
        messagebox::showwarning(falta, QStringLiteral("Ingresa el límite de crédito."), this);
        return;
    }
    const std::string telefono = recortado(m_telefono);
    const std::string correo = recortado(m_correo);
    const std::string direccion = recortado(m_direccion);
    // The RFC is upper-cased as well as trimmed, so "abc" and "ABC" reach the database as the same
    // text.
    const std::string rfc = m_rfc->text().trimmed().toUpper().toStdString();
    const std::string uso = m_uso->currentData().toString().toStdString();
    const std::string regimen = m_regimen->currentData().toString().toStdString();
    const std::string cp = recortado(m_cp);
    // Unticking writes 0 even if the hidden field still holds an amount: with 1500 typed and the
    // box cleared, 0.0 is sent. The card works differently, since its tick and its number are sent
    // as separate values.
    const double limite = con_limite ? m_limite->value() : 0.0;
    // The card number goes even when unticked, so the stored one is kept.
    if (!grabado(this, [&] {
            // The two argument lists do not line up. The insert takes an extra false between the
            // card number and the RFC, and the update starts with the id, so a new field has to be
            // placed in each call on its own.
            if (m_cliente) {
                m_db.editar_cliente(m_cliente->entero("id"), nombre, telefono, correo, direccion,
                                    m_descuento->value(), con_tarjeta, tarjeta, rfc, uso, regimen, cp,
                                    limite);
            } else {
                m_db.agregar_cliente(nombre, telefono, correo, direccion, m_descuento->value(), con_tarjeta,
                                     tarjeta, false, rfc, uso, regimen, cp, limite);
            }
        })) {
        return;
    }
    // Set before accept(), and only once the write has gone through. The opener reads it after
    // exec() returns to decide whether to refresh the list.
    m_guardado = true;
    accept();
}

DialogoHistorialCompras::DialogoHistorialCompras(QWidget* padre, Database& db, const FilaCliente& cliente)
    : Dialogo(
          padre,
          QStringLiteral("Historial de compras — %1").arg(QString::fromStdString(cliente.texto("nombre"))),
          QStringLiteral("📜"))
{
    setMinimumSize(640, 440);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo();
    // The lambda runs before this statement ends, so capturing the client row by reference is
    // enough. The constructor does not keep the row.
    auto historial =
        historial_o_nada(this, [&] { return db.historial_compras_cliente(cliente.entero("id")); });
    std::vector<Columna> columnas{columna_de_fecha(200), columna_de_total(150),
                                  Columna(
                                      QStringLiteral("Método de pago"),
                                      [](const Fila& f) { return QVariant(o_guion(f, "metodo_pago")); }, 200,
                                      {}, true)};
    // Only the ventas member is moved from. The count and the total are read in this same call,
    // where arguments have no fixed order of evaluation, and stay valid because they are separate
    // members.
    const auto piezas = armar_historial(
        cuerpo, this, std::move(columnas), std::move(historial.ventas),
        QStringLiteral("%1 compras registradas · %2 gastados en total")
            .arg(historial.num_compras)
            .arg(_dinero(historial.total_gastado)),
        QStringLiteral("Este cliente no tiene compras asociadas todavía. Solo se vinculan las ventas hechas "
                       "eligiéndolo por su nombre al momento de cobrar."));
    m_resumen = piezas.resumen;
    m_modelo = piezas.modelo;
    terminar();
}

TabClientes::TabClientes(Database& db, EmpleadoGetter empleado_getter, bool oscuro, bool puede_eliminar,
                         QWidget* padre)
    : PantallaDeFichas(db, std::move(empleado_getter), oscuro, padre)
    , m_puede_eliminar(puede_eliminar)
{
    // Called from this constructor's body, when m_puede_eliminar already has its value, because
    // poner_botones() reads it. A virtual call made while the base is still being constructed
    // would not reach this class's overrides.
    armar_fichas();
}

std::vector<Columna> TabClientes::columnas()
{
    // Shown text and sort key are separate functions. The phone shows a dash when empty but sorts
    // on the raw text, and the card column sorts on the stored number rather than on "Sí".
    return {
        Columna(
            QStringLiteral("Nombre"), [](const Fila& f) { return QVariant(texto_de(f, "nombre")); }, 260,
            [](const Fila& f) { return en_minusculas(f, "nombre"); }),
        Columna(
            QStringLiteral("Teléfono"), [](const Fila& f) { return QVariant(o_guion(f, "telefono")); }, 150,
            [](const Fila& f) { return QVariant(texto_de(f, "telefono")); }, true),
        columna_de_texto(QStringLiteral("Correo"), "correo", 240),
        columna_de_texto(QStringLiteral("Dirección"), "direccion", 260),
        Columna(
            QStringLiteral("Descuento"),
            [](const Fila& f) {
                // Zero is shown as a dash, yet the sort key stays numeric, so clients without a
                // discount are ordered as 0, ahead of one with 5 and one with 10.
                const double d = f.real("descuento");
                return QVariant(d == 0.0 ? GUION : formato_descuento(d));
            },
            120, [](const Fila& f) { return QVariant(f.real("descuento")); }, true),
        Columna(
            QStringLiteral("Tarjeta"),
            [](const Fila& f) { return QVariant(f.entero("tiene_tarjeta") ? QStringLiteral("Sí") : GUION); },
            100, [](const Fila& f) { return QVariant(static_cast<qlonglong>(f.entero("tiene_tarjeta"))); },
            true),
    };
}

Filas TabClientes::buscar(const std::string& texto) { return db().buscar_clientes(texto); }

void TabClientes::poner_botones(QHBoxLayout* barra)
{
    // This action receives no row and passes nullopt, which opens the form for a new client. The
    // actions given to boton_de_fila receive the row they are to work on.
    m_agregar = boton_libre(QStringLiteral("+ Agregar cliente"), estilos_qt::EXITO, QStringLiteral("white"),
                            [this] { _abrir_formulario(std::nullopt); });
    m_editar = boton_de_editar();
    // The dialog is a temporary that lives until the end of the full expression, so it exists for
    // as long as exec() runs and is destroyed right after.
    m_historial = boton_de_fila(QStringLiteral("Historial de compras"), estilos_qt::FONDO_ALT,
                                QString(estilos_qt::TEXTO_BOTON),
                                [this](const Fila& f) { DialogoHistorialCompras(this, db(), f).exec(); });
    barra->addWidget(m_agregar);
    barra->addWidget(m_editar);
    barra->addWidget(m_historial);
    // Without the permission the button is not created at all, rather than created and disabled.
    // Code that uses m_eliminar has to allow for that.
    if (m_puede_eliminar) {
        m_eliminar = boton_de_fila(
            QStringLiteral("Eliminar"), estilos_qt::PELIGRO, QStringLiteral("white"), [this](const Fila& f) {
                // The inner lambda captures the row by reference, so it is valid only while this
                // call is running. Keeping it for later would leave a dangling reference.
                eliminar_con_pregunta(pregunta_eliminar(f),
                                      [&] { db().eliminar_cliente(f.entero("id"), empleado()); });
            });
        barra->addWidget(m_eliminar);
    }
}

QString TabClientes::texto_pie(const Filas& filas)
{
    return QStringLiteral("%1 cliente(s). Doble clic para editar.").arg(filas.size());
}

QString TabClientes::pie_de(const Fila& fila)
{
    const QString nombre = texto_de(fila, "nombre");
    const double descuento = fila.real("descuento");
    // Both values go into a single arg() call, which replaces the markers in one pass. With
    // chained calls, a client name containing "%2" would be filled with the discount.
    return descuento == 0.0 ? QStringLiteral("%1  |  sin descuento").arg(nombre)
                            : QStringLiteral("%1  |  descuento de %2 en cada venta")
                                  .arg(nombre, formato_descuento(descuento));
}

void TabClientes::_abrir_formulario(std::optional<FilaCliente> cliente)
{
    // The result is ignored because the helper has already refreshed the list, and this page has
    // no one else to tell. The supplier page does use it.
    guardado_en_formulario<FormularioCliente>(*this, db(), std::move(cliente));
}

// ---- suppliers ----

namespace {
// The order is shared by four places: these column names, the labels in the constructor, m_campos,
// and the arguments of the two write calls. Index 0 is the required name and index 5 the notes.
// Moving one entry here without the others would put values under the wrong label or in the wrong
// column.
constexpr std::array<const char*, 6> CAMPOS_PROVEEDOR{"nombre", "contacto",  "telefono",
                                                      "correo", "direccion", "notas"};
}

FormularioProveedor::FormularioProveedor(QWidget* padre, Database& db, std::optional<FilaProveedor> proveedor)
    : Dialogo(padre, proveedor ? QStringLiteral("Editar proveedor") : QStringLiteral("Agregar proveedor"),
              QStringLiteral("🚚"))
    , m_db(db)
    , m_proveedor(std::move(proveedor))
{
    setMinimumWidth(560);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo();
    const std::array<QString, 6> etiquetas{QStringLiteral("Nombre *"),  QStringLiteral("Persona de contacto"),
                                           QStringLiteral("Teléfono"),  QStringLiteral("Correo"),
                                           QStringLiteral("Dirección"), QStringLiteral("Notas")};
    // The loop is bounded by m_campos but also indexes the labels and column names, which have six
    // entries, so the three sizes must stay equal.
    for (std::size_t i = 0; i < m_campos.size(); ++i) {
        m_campos[i] = new QLineEdit(this);
        // A new supplier, or a row lacking the column, leaves the field blank.
        if (m_proveedor && m_proveedor->tiene(CAMPOS_PROVEEDOR[i])) {
            m_campos[i]->setText(QString::fromStdString(m_proveedor->texto(CAMPOS_PROVEEDOR[i])));
        }
        cuerpo->addWidget(formularios::con_etiqueta(etiquetas[i], m_campos[i], this));
    }
    cuerpo->addSpacing(12);
    m_guardar =
        _boton(QStringLiteral("Guardar"), estilos_qt::EXITO, errores::protegida([this] { _guardar(); }));
    cuerpo->addLayout(
        fila_de_botones(m_guardar, _boton(
                                       QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT,
                                       [this] { reject(); }, QString(estilos_qt::TEXTO_BOTON))));
    formularios::sin_botones_por_omision(this);
    m_campos[0]->setFocus();
    terminar();
}

void FormularioProveedor::_guardar()
{
    // Stops a second save from starting while a message box or the write of the first is still
    // open; the rollback below clears the flag on each exit.
    if (m_guardando) {
        return;
    }
    QScopedValueRollback<bool> en_curso(m_guardando, true);
    // Holds the trimmed fields in the positions of CAMPOS_PROVEEDOR, so v[2] is the phone and v[4]
    // the address. The write calls below depend on that order, and the compiler cannot catch a
    // swap because the six are of one type.
    std::array<std::string, 6> v;
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] = m_campos[i]->text().trimmed().toStdString();
    }
    if (v[0].empty()) {
        messagebox::showwarning(QStringLiteral("Falta un dato"),
                                QStringLiteral("El nombre del proveedor es obligatorio."), this);
        return;
    }
    if (!grabado(this, [&] {
            if (m_proveedor) {
                m_db.editar_proveedor(m_proveedor->entero("id"), v[0], v[1], v[2], v[3], v[4], v[5]);
            } else {
                m_db.agregar_proveedor(v[0], v[1], v[2], v[3], v[4], v[5]);
            }
        })) {
        return;
    }
    m_guardado = true;
    accept();
}

DialogoHistorialProveedor::DialogoHistorialProveedor(QWidget* padre, Database& db,
                                                     const FilaProveedor& proveedor)
    : DialogoQueCabe(
          padre,
          QStringLiteral("Historial de compras — %1").arg(QString::fromStdString(proveedor.texto("nombre"))),
          QStringLiteral("📜"))
{
    setMinimumSize(720, 440);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo();
    // If the read fails, the user is told and historial is an empty result, so the dialog still
    // opens, with the hint for a supplier without purchases under the table.
    auto historial =
        historial_o_nada(this, [&] { return db.historial_compras_proveedor(proveedor.entero("id")); });
    std::vector<Columna> columnas{
        columna_de_fecha(190), columna_de_total(140),
        Columna(
            QStringLiteral("Registró"),
            [](const Fila& f) { return QVariant(o_guion(f, "empleado_usuario")); }, 150, {}, true),
        Columna(
            QStringLiteral("Notas"), [](const Fila& f) { return QVariant(texto_de(f, "notas")); }, 260)};
    // Only the compras member is moved out, so the count and the total read in the same call are
    // unaffected.
    const auto piezas = armar_historial(
        cuerpo, this, std::move(columnas), std::move(historial.compras),
        QStringLiteral("%1 compra(s) registradas · %2 comprados en total")
            .arg(historial.num_compras)
            .arg(_dinero(historial.total_comprado)),
        QStringLiteral("A este proveedor no se le ha registrado ninguna compra todavía. Solo cuentan las "
                       "capturadas en la pantalla de Compras eligiéndolo a él."));
    m_resumen = piezas.resumen;
    m_modelo = piezas.modelo;
    terminar();
}

TabProveedores::TabProveedores(Database& db, EmpleadoGetter empleado_getter, bool oscuro,
                               std::function<void()> on_cambio, QWidget* padre)
    : PantallaDeFichas(db, std::move(empleado_getter), oscuro, padre)
    , m_on_cambio(std::move(on_cambio))
{
    // Runs after the callback is stored and the base is complete, for the same reason as in the
    // client page: the setup relies on this class's own columns and buttons.
    armar_fichas();
}

std::vector<Columna> TabProveedores::columnas()
{
    return {columna_de_texto(QStringLiteral("Nombre"), "nombre", 260),
            columna_de_texto(QStringLiteral("Contacto"), "contacto", 220),
            columna_de_texto(QStringLiteral("Teléfono"), "telefono", 160, true),
            columna_de_texto(QStringLiteral("Correo"), "correo", 240),
            columna_de_texto(QStringLiteral("Dirección"), "direccion", 260)};
}

Filas TabProveedores::buscar(const std::string& texto) { return db().buscar_proveedores(texto); }

void TabProveedores::poner_botones(QHBoxLayout* barra)
{
    m_agregar = boton_libre(QStringLiteral("+ Agregar proveedor"), estilos_qt::EXITO, QStringLiteral("white"),
                            [this] { _abrir_formulario(std::nullopt); });
    m_editar = boton_de_editar();
    m_historial = boton_de_fila(QStringLiteral("Historial de compras"), estilos_qt::FONDO_ALT,
                                QString(estilos_qt::TEXTO_BOTON),
                                [this](const Fila& f) { DialogoHistorialProveedor(this, db(), f).exec(); });
    m_eliminar = boton_de_fila(
        QStringLiteral("Eliminar"), estilos_qt::PELIGRO, QStringLiteral("white"), [this](const Fila& f) {
            // Other screens are told only when the helper reports a deletion. A declined question
            // returns without calling the callback.
            if (eliminar_con_pregunta(pregunta_eliminar(f),
                                      [&] { db().eliminar_proveedor(f.entero("id"), empleado()); })) {
                _avisar_cambio();
            }
        });
    // The loop order is the order on the bar. The four pointers are copied into the list here, so
    // they have to be assigned before this line.
    for (auto* b : {m_agregar, m_editar, m_historial, m_eliminar}) {
        barra->addWidget(b);
    }
}

QString TabProveedores::texto_pie(const Filas& filas)
{
    return QStringLiteral("%1 proveedor(es). Doble clic para editar.").arg(filas.size());
}

QString TabProveedores::pie_de(const Fila& fila)
{
    // Trimmed so that notes made only of blanks count as none, and the footer falls back to the
    // supplier's name.
    const QString notas = texto_de(fila, "notas").trimmed();
    return notas.isEmpty() ? texto_de(fila, "nombre") : notas;
}

void TabProveedores::_avisar_cambio()
{
    // The callback is optional, and calling an empty std::function throws std::bad_function_call,
    // hence the test.
    if (m_on_cambio) {
        m_on_cambio();
    }
}

void TabProveedores::_abrir_formulario(std::optional<FilaProveedor> proveedor)
{
    // The helper has refreshed this list by the time it returns true, so the callback runs after
    // that. A cancelled form triggers neither.
    if (guardado_en_formulario<FormularioProveedor>(*this, db(), std::move(proveedor))) {
        _avisar_cambio();
    }
}

// ---- employees ----

Filas empleados_sin_credenciales(Database& db)
{
    // Rebuilds the employee rows without the password_hash column, so that the pages and dialogs
    // fed from here do not carry it. It works out once which positions to keep and then copies
    // those values from each row.
    Filas filas;
    const Filas leidas = db.listar_empleados();
    // The column names are taken from the first row, and front() on an empty vector is undefined,
    // so this early return has to stay ahead of the loop.
    if (leidas.empty()) {
        return filas;
    }
    std::vector<std::string> nombres;
    std::vector<std::size_t> posiciones;
    for (std::size_t i = 0; i < leidas.front().tamano(); ++i) {
        // With columns id, usuario, password_hash and activo, nombres becomes id, usuario, activo
        // and posiciones becomes 0, 1, 3. The match is on the exact column name, so a renamed
        // column would get through.
        if (leidas.front().nombre(i) != "password_hash") {
            nombres.push_back(leidas.front().nombre(i));
            posiciones.push_back(i);
        }
    }
    // One constant list of names is shared by the rebuilt rows instead of being copied into each.
    // It stays alive for as long as one of those rows holds it.
    const auto compartidos = std::make_shared<const std::vector<std::string>>(std::move(nombres));
    filas.reserve(leidas.size());
    for (const auto& f : leidas) {
        std::vector<Valor> valores;
        valores.reserve(posiciones.size());
        // Values are taken in the order of posiciones, which was filled in step with nombres. That
        // keeps value i under name i even though the positions after the dropped column no longer
        // match the original row.
        for (const auto i : posiciones) {
            valores.push_back(f[i]);
        }
        filas.emplace_back(compartidos, std::move(valores));
    }
    return filas;
}

FormularioEmpleado::FormularioEmpleado(QWidget* padre, Database& db, std::optional<FilaEmpleado> empleado,
                                       Pantalla::EmpleadoGetter empleado_getter)
    : Dialogo(padre, empleado ? QStringLiteral("Editar empleado") : QStringLiteral("Agregar empleado"),
              QStringLiteral("👤"))
    , m_db(db)
    , m_empleado(std::move(empleado))
    , m_empleado_getter(std::move(empleado_getter))
{
    setMinimumWidth(520);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo();
    // Taken from m_empleado because the parameter has been moved from by now.
    const bool editando = m_empleado.has_value();

    m_nombre = new QLineEdit(this);
    m_usuario = new QLineEdit(this);
    m_password = new QLineEdit(this);
    m_repetida = new QLineEdit(this);
    for (auto* campo : {m_password, m_repetida}) {
        campo->setEchoMode(QLineEdit::Password);
    }
    m_admin = new QCheckBox(QStringLiteral("Es administrador"), this);
    m_acceso = new QCheckBox(QStringLiteral("Tiene acceso al sistema"), this);
    if (editando) {
        m_nombre->setText(QString::fromStdString(m_empleado->texto("nombre_completo")));
        m_usuario->setText(QString::fromStdString(m_empleado->texto("usuario")));
        // The user name is fixed once the employee exists: editar_empleado is not given it, so a
        // change typed here would be lost.
        m_usuario->setReadOnly(true);
        m_admin->setChecked(m_empleado->entero("es_admin") != 0);
        m_acceso->setChecked(m_empleado->entero("activo") != 0);
    } else {
        // A new employee is always created with access.
        m_acceso->setChecked(true);
        // The box is fixed because crear_empleado takes no access argument. Access can be
        // withdrawn later by editing the employee.
        m_acceso->setEnabled(false);
        // The shared sheet paints every disabled box empty; this one must read as ticked.
        m_acceso->setStyleSheet(
            QStringLiteral("QCheckBox::indicator:checked:disabled { background: %1; border: 2px "
                           "solid %1; }")
                .arg(QString::fromLatin1(estilos_qt::TEXTO_MUY_TENUE)));
    }

    cuerpo->addWidget(formularios::con_etiqueta(QStringLiteral("Nombre completo *"), m_nombre, this));
    cuerpo->addWidget(formularios::con_etiqueta(QStringLiteral("Usuario *"), m_usuario, this));
    // When editing, a blank password means no change, and _guardar() turns it into nullopt. The
    // label is the one place where the user is told so.
    cuerpo->addWidget(formularios::con_etiqueta(
        editando ? QStringLiteral("Contraseña nueva (déjala en blanco para no cambiarla)")
                 : QStringLiteral("Contraseña *"),
        m_password, this));
    cuerpo->addWidget(formularios::con_etiqueta(QStringLiteral("Repite la contraseña"), m_repetida, this));
    cuerpo->addWidget(m_admin);
    cuerpo->addWidget(m_acceso);
    // Only a tick the user gives asks; loading an administrator's form never does.
    connect(m_admin, &QCheckBox::clicked, this,
            errores::protegida([this](bool marcado) { _al_marcar_admin(marcado); }));

    cuerpo->addSpacing(12);
    m_guardar =
        _boton(QStringLiteral("Guardar"), estilos_qt::EXITO, errores::protegida([this] { _guardar(); }));
    cuerpo->addLayout(
        fila_de_botones(m_guardar, _boton(
                                       QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT,
                                       [this] { reject(); }, QString(estilos_qt::TEXTO_BOTON))));
    formularios::sin_botones_por_omision(this);
    m_nombre->setFocus();
    terminar();
}

void FormularioEmpleado::_al_marcar_admin(bool marcado)
{
    // Taking the role away needs no confirmation; only granting it does.
    if (!marcado) {
        return;
    }
    if (!messagebox::askyesno(
            QStringLiteral("Confirmar administrador"),
            QStringLiteral("Un administrador puede ver todos los reportes, cambiar precios, "
                           "exportar la base y borrar historial.\n\n¿Seguro?"),
            this)) {
        // setChecked emits toggled but not clicked, and the handler is connected to clicked, so
        // undoing the tick does not bring it back here.
        m_admin->setChecked(false);
    }
}

void FormularioEmpleado::_guardar()
{
    // Guards against a second save being started from the event loop of one of the message boxes
    // below. A repeated insert would otherwise be attempted with the same user name.
    if (m_guardando) {
        return;
    }
    QScopedValueRollback<bool> en_curso(m_guardando, true);
    const std::string nombre = m_nombre->text().trimmed().toStdString();
    const std::string usuario = m_usuario->text().trimmed().toStdString();
    // Passwords are taken exactly as typed: a blank is part of it.
    const std::string password = m_password->text().toStdString();
    const std::string repetida = m_repetida->text().toStdString();
    if (nombre.empty() || usuario.empty()) {
        messagebox::showwarning(QStringLiteral("Falta un dato"),
                                QStringLiteral("El nombre y el usuario son obligatorios."), this);
        return;
    }
    // A new employee must have a password. When editing, blank is allowed and goes on to the
    // comparison below.
    if (!m_empleado && password.empty()) {
        messagebox::showwarning(QStringLiteral("Falta un dato"),
                                QStringLiteral("La contraseña es obligatoria."), this);
        return;
    }
    // This also covers an edit where only one of the two fields was filled: a blank password with
    // "abc" repeated is refused instead of being taken as no change.
    if (password != repetida) {
        messagebox::showerror(QStringLiteral("Error"), QStringLiteral("Las contraseñas no coinciden."), this);
        return;
    }
    // grabado is not used here because this form gives storage errors their own messages. Handlers
    // are tried in the order written, so the integrity one stays ahead of the general storage one.
    // Each of them returns, which keeps the form open with what was typed.
    try {
        if (m_empleado) {
            // Nullopt tells the update to leave the stored password alone. The text was not
            // trimmed, so a password of three blanks is not empty and is sent as a new one.
            const std::optional<std::string> nueva =
                password.empty() ? std::nullopt : std::optional<std::string>(password);
            m_db.editar_empleado(m_empleado->entero("id"), nombre, m_admin->isChecked(),
                                 m_acceso->isChecked(), nueva,
                                 m_empleado_getter ? m_empleado_getter() : std::nullopt);
        } else {
            m_db.crear_empleado(usuario, password, nombre, m_admin->isChecked());
        }
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("Error de validación"), errores::texto_de(e), this);
        return;
    } catch (const ErrorDeIntegridad& e) {
        // The extended code tells a duplicate apart from other constraint failures. Only a UNIQUE
        // violation is reported as a taken user name; the rest show the error's own text.
        if (e.codigo_extendido() == SQLITE_CONSTRAINT_UNIQUE) {
            messagebox::showerror(QStringLiteral("Error"),
                                  QStringLiteral("Ya existe un empleado con ese usuario."), this);
        } else {
            messagebox::showerror(QStringLiteral("Error"),
                                  QStringLiteral("No se pudo guardar: %1").arg(errores::texto_de(e)), this);
        }
        return;
    } catch (const ErrorDelAlmacen& e) {
        messagebox::showerror(QStringLiteral("Error"),
                              QStringLiteral("No se pudo guardar: %1").arg(errores::texto_de(e)), this);
        return;
    }
    m_guardado = true;
    accept();
}

DialogoEmpleadosInactivos::DialogoEmpleadosInactivos(QWidget* padre, Database& db,
                                                     Pantalla::EmpleadoGetter empleado_getter)
    : Dialogo(padre, QStringLiteral("Empleados inactivos"), QStringLiteral("🗑"))
    , m_db(db)
    , m_empleado_getter(std::move(empleado_getter))
{
    setMinimumSize(680, 420);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo();
    auto* ayuda = new QLabel(
        QStringLiteral("Dados de baja. Su usuario sigue apareciendo en las ventas y los cortes "
                       "que ya registraron —eso no se toca—, pero se les puede sacar del sistema."),
        this);
    ayuda->setObjectName(QStringLiteral("ayuda"));
    ayuda->setWordWrap(true);
    cuerpo->addWidget(ayuda);
    // The model starts without rows; recargar() fills it at the end of the constructor.
    m_modelo = new ModeloTabla(
        {Columna(
             QStringLiteral("Usuario"), [](const Fila& f) { return QVariant(texto_de(f, "usuario")); }, 200),
         Columna(
             QStringLiteral("Nombre"), [](const Fila& f) { return QVariant(texto_de(f, "nombre_completo")); },
             300),
         Columna(
             QStringLiteral("Administrador"),
             [](const Fila& f) {
                 return QVariant(f.entero("es_admin") ? QStringLiteral("Sí") : QStringLiteral("No"));
             },
             140, {}, true)},
        {}, {}, {}, this);
    // The proxy is kept, unlike in the history dialogs, because deleting has to translate the
    // selected row from the table's order to the model's.
    std::tie(m_tabla, m_proxy) = armar_tabla(m_modelo);
    cuerpo->addWidget(m_tabla, 1);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_eliminar = _boton(QStringLiteral("Eliminar para siempre"), estilos_qt::PELIGRO,
                        errores::protegida([this] { _eliminar_para_siempre(); }));
    botones->addWidget(m_eliminar);
    botones->addWidget(_boton(
        QStringLiteral("Cerrar"), estilos_qt::FONDO_ALT, [this] { accept(); },
        QString(estilos_qt::TEXTO_BOTON)));
    cuerpo->addLayout(botones);
    formularios::sin_botones_por_omision(this);
    // Has to come after the model and the table are built, since it writes into m_modelo and may
    // show a message over this dialog.
    recargar();
    terminar();
}

void DialogoEmpleadosInactivos::recargar()
{
    // The new list is gathered apart and handed to the model only after a complete read. A failure
    // halfway cannot leave the table with part of the employees.
    Filas inactivos;
    try {
        // The function returns a fresh list that lives for the whole loop, so its rows can be
        // moved out instead of copied.
        for (auto& f : empleados_sin_credenciales(m_db)) {
            if (f.entero("activo") == 0) {
                inactivos.push_back(std::move(f));
            }
        }
    } catch (const ErrorDelAlmacen& e) {
        errores::avisar_lectura_fallida(this, windowTitle(), QStringLiteral("los empleados inactivos"), e);
        return; // the list shown stays as it was
    }
    m_modelo->poner(std::move(inactivos));
}

void DialogoEmpleadosInactivos::_eliminar_para_siempre()
{
    std::optional<Fila> fila;
    // The selection is in the proxy's row numbers, which follow the order on screen. If sorting
    // puts the model's row 4 at the top, the selection says 0 and mapToSource gives 4; using 0
    // directly would delete someone else.
    if (const auto elegidas = m_tabla->selectionModel()->selectedRows(); !elegidas.isEmpty()) {
        fila = m_modelo->fila(m_proxy->mapToSource(elegidas.first()).row());
    }
    if (!fila) {
        messagebox::showwarning(QStringLiteral("Aviso"), QStringLiteral("Elige un empleado de la lista."),
                                this);
        return;
    }
    // Name and user go into one arg() call, so a "%2" inside the name is left as it is.
    const QString pregunta =
        QStringLiteral(
            "¿Eliminar PARA SIEMPRE a '%1' (%2)?\n\nEsto no se puede deshacer. Su usuario va a seguir "
            "viéndose, como texto, en las ventas, la auditoría y los cortes de caja que ya registró —eso no "
            "se pierde—, pero el empleado como tal desaparece del sistema.")
            .arg(texto_de(*fila, "nombre_completo"), texto_de(*fila, "usuario"));
    if (!messagebox::askyesno(QStringLiteral("Eliminar permanentemente"), pregunta, this)) {
        return;
    }
    // A refused rule is shown and the list stays as it was, with no reload. Other exceptions go up
    // to the errores::protegida wrapper around the button's action.
    try {
        m_db.eliminar_empleado_permanente(fila->entero("id"),
                                          m_empleado_getter ? m_empleado_getter() : std::nullopt);
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo eliminar"), errores::texto_de(e), this);
        return;
    }
    // Reads the list again instead of removing the row by hand, so the table shows what is stored
    // after the deletion.
    recargar();
}

TabEmpleados::TabEmpleados(Database& db, EmpleadoGetter empleado_getter, bool oscuro, QWidget* padre)
    : PantallaDeFichas(db, std::move(empleado_getter), oscuro, padre)
{
    armar_fichas();
}

std::vector<Columna> TabEmpleados::columnas()
{
    // Role and status sort on the stored flag, not on the word shown, so in ascending order
    // inactive employees (0) come before active ones (1).
    return {
        Columna(
            QStringLiteral("Usuario"), [](const Fila& f) { return QVariant(texto_de(f, "usuario")); }, 200,
            [](const Fila& f) { return en_minusculas(f, "usuario"); }),
        columna_de_texto(QStringLiteral("Nombre completo"), "nombre_completo", 320),
        Columna(
            QStringLiteral("Rol"),
            [](const Fila& f) {
                return QVariant(f.entero("es_admin") ? QStringLiteral("Administrador")
                                                     : QStringLiteral("Cajero"));
            },
            180, [](const Fila& f) { return QVariant(static_cast<qlonglong>(f.entero("es_admin"))); }, true),
        Columna(
            QStringLiteral("Estado"),
            [](const Fila& f) {
                return QVariant(f.entero("activo") ? QStringLiteral("Activo") : QStringLiteral("Inactivo"));
            },
            140, [](const Fila& f) { return QVariant(static_cast<qlonglong>(f.entero("activo"))); }, true),
    };
}

Filas TabEmpleados::buscar(const std::string& texto)
{
    // Unlike the other two pages, the filter runs here over the full employee list. The search
    // text is trimmed and lower-cased: "CAJ " becomes "caj" and finds "Cajero1" in either the user
    // or the full name. An empty search keeps the whole list, including inactive employees.
    const QString buscado = QString::fromStdString(texto).trimmed().toLower();
    Filas filas;
    for (auto& f : empleados_sin_credenciales(db())) {
        if (buscado.isEmpty() || texto_de(f, "usuario").toLower().contains(buscado) ||
            texto_de(f, "nombre_completo").toLower().contains(buscado)) {
            filas.push_back(std::move(f));
        }
    }
    return filas;
}

FuncionColor TabEmpleados::fondo_fila()
{
    // The colour is chosen now and copied into the returned function, which can then outlive this
    // call. A change of theme is not picked up until fondo_fila() is asked again. An active
    // employee gets an empty string, meaning no colour of its own.
    const QString fondo = QString::fromLatin1(oscuro() ? FONDO_INACTIVO_OSCURO : FONDO_INACTIVO);
    return [fondo](const Fila& f) { return f.entero("activo") ? QString() : fondo; };
}

void TabEmpleados::poner_botones(QHBoxLayout* barra)
{
    m_agregar = boton_libre(QStringLiteral("+ Agregar empleado"), estilos_qt::EXITO, QStringLiteral("white"),
                            [this] { _abrir_formulario(std::nullopt); });
    m_editar = boton_de_editar();
    m_eliminar = boton_de_fila(QStringLiteral("Eliminar"), estilos_qt::PELIGRO, QStringLiteral("white"),
                               [this](const Fila& f) { _eliminar(f); });
    m_inactivos = boton_libre(QStringLiteral("🗑 Inactivos"), estilos_qt::FONDO_ALT,
                              QString(estilos_qt::TEXTO_BOTON), [this] { _inactivos(); });
    // Lists the buttons in their order on the bar; the four members must be assigned before this
    // point because their values are copied into the list.
    for (auto* b : {m_agregar, m_editar, m_eliminar, m_inactivos}) {
        barra->addWidget(b);
    }
}

QString TabEmpleados::texto_pie(const Filas& filas)
{
    // Counts a non-zero flag as one, whatever its value, and gets the rest by subtraction: 7 rows
    // with 5 active read as 5 with access and 2 not. The figures describe the rows passed in.
    std::size_t activos = 0;
    for (const auto& f : filas) {
        activos += f.entero("activo") ? 1 : 0;
    }
    return QStringLiteral("%1 con acceso, %2 dados de baja.").arg(activos).arg(filas.size() - activos);
}

void TabEmpleados::_abrir_formulario(std::optional<FilaEmpleado> empleado_)
{
    // Passes a function rather than today's user name, so the form asks who is signed in at the
    // moment of saving. It captures this page, which outlives the form because the helper returns
    // only once the form has closed.
    guardado_en_formulario<FormularioEmpleado>(*this, db(), std::move(empleado_),
                                               Pantalla::EmpleadoGetter([this] { return empleado(); }));
}

void TabEmpleados::_eliminar(const Fila& fila)
{
    // The comparison is exact, including case. When no one is signed in, empleado() has no value
    // and the check is passed over.
    const QString usuario = texto_de(fila, "usuario");
    // Refused before any question: the signed-in work would lose its own login.
    if (const auto yo = empleado(); yo && QString::fromStdString(*yo) == usuario) {
        messagebox::showerror(QStringLiteral("No se puede"),
                              QStringLiteral("No puedes eliminar el usuario con el que estás trabajando."),
                              this);
        return;
    }
    // The question says that an employee with history is deactivated instead of deleted. That
    // choice is not made here; this page calls eliminar_empleado in both cases.
    eliminar_con_pregunta(
        QStringLiteral("¿Eliminar a '%1'?\n\nSi ya trabajó, se da de baja en vez de borrarse: su "
                       "nombre está en las ventas y los cortes.")
            .arg(usuario),
        [&] { db().eliminar_empleado(fila.entero("id"), empleado()); });
}

void TabEmpleados::_inactivos()
{
    DialogoEmpleadosInactivos(this, db(), [this] { return empleado(); }).exec();
    // Refreshes without a condition, because the dialog does not report whether someone was
    // removed while it was open.
    refrescar();
}

} // namespace velmora
