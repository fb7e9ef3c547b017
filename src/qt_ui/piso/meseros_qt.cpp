/*
 * Shows the waiters' roster beside the tips each waiter earned in a chosen range of dates, and
 * edits the roster through a modal form. refrescar() reads the roster and then calls
 * leer_propinas(), which can also run alone when a date changes. Both fill their table models from
 * the store, and the row actions take their waiter from the roster's current row through
 * elegido(). The form writes to the store itself and reports only through guardado(), so the
 * screen reloads after a saved change and otherwise keeps what it had. A broken rule comes back
 * from the store as ErrorDeRegla and is shown as a message, while a failed read just empties its
 * table.
 */
#include "qt_ui/piso/meseros_qt.h"

#include "datos/database.h"
#include "datos/errores.h"
#include "datos/reloj.h"
#include "documentos/reporte.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The second argument becomes the object name, through which a style sheet can select the label.
// It is read as Latin-1, unlike the visible text, so keep it to plain ASCII. `padre` owns the
// label; the caller still has to place it in a layout.
QLabel* etiqueta(const QString& texto, const char* nombre, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setObjectName(QString::fromLatin1(nombre));
    return l;
}

// Lowercased value for a column whose visible text keeps its capitals, so that "ana" and "Ana"
// give the same key.
QVariant en_minusculas(const Fila& f, std::string_view campo)
{
    return QVariant(texto_de(f, campo).toLower());
}

// An empty std::function throws when called, so a missing getter is turned into "no login" here.
std::optional<std::string> login_de(const Pantalla::EmpleadoGetter& g) { return g ? g() : std::nullopt; }

} // namespace

// ---- the form ----

FormularioMesero::FormularioMesero(QWidget* padre, Database& db, std::optional<Fila> mesero,
                                   Pantalla::EmpleadoGetter empleado_getter, bool ejecutar)
    : Dialogo(padre, mesero ? QStringLiteral("Editar mesero") : QStringLiteral("Nuevo mesero"),
              QStringLiteral("🧑🍳"))
    , m_db(db)
    , m_mesero(std::move(mesero))
    , m_empleado_getter(std::move(empleado_getter))
{
    setMinimumWidth(460);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(24, 20, 24, 20);
    auto* rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(12);
    rejilla->setVerticalSpacing(2);
    // `campo` holds the address of the member pointer, so the loop below both creates each editor
    // and stores it in m_nombre, m_telefono or m_notas. `clave` serves twice, as the editor's
    // object name and as the key read from the waiter's row, so it must match the column name.
    const struct
    {
        const char* clave;
        const char* rotulo;
        const char* ayuda;
        QLineEdit** campo;
    } campos[] = {{"nombre", "Nombre *", "Como se le conoce en el turno", &m_nombre},
                  {"telefono", "Teléfono", "Opcional", &m_telefono},
                  {"notas", "Notas", "Turno, zona que atiende… (opcional)", &m_notas}};
    // Each field takes two grid rows, the editor and then its hint under it: the name uses rows 0
    // and 1, the phone 2 and 3, the notes 4 and 5.
    int fila = 0;
    for (const auto& c : campos) {
        rejilla->addWidget(etiqueta(QString::fromUtf8(c.rotulo), "etiqueta", this), fila, 0);
        *c.campo = new QLineEdit(this);
        (*c.campo)->setObjectName(QString::fromLatin1(c.clave));
        // A new waiter has no row to read, so the editors stay blank.
        if (m_mesero) {
            (*c.campo)->setText(texto_de(*m_mesero, c.clave));
        }
        rejilla->addWidget(*c.campo, fila, 1);
        rejilla->addWidget(etiqueta(QString::fromUtf8(c.ayuda), "ayuda", this), fila + 1, 1);
        fila += 2;
    }
    cuerpo->addLayout(rejilla);
    cuerpo->addSpacing(14);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_guardar = _boton(QStringLiteral("Guardar"), estilos_qt::EXITO, [this] { guardar(); });
    botones->addWidget(m_guardar);
    botones->addWidget(_boton(
        QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON)));
    cuerpo->addLayout(botones);
    terminar();
    // Has to come after the loop, which is what creates m_nombre.
    m_nombre->setFocus();
    // With `ejecutar` the modal loop runs inside the constructor, so the dialog has already closed
    // when the constructor returns and the caller can read guardado() on the next line. Anything
    // the form needs must therefore be set up above this point.
    if (ejecutar) {
        exec();
    }
}

// Whether m_mesero holds a row decides between editing and adding. The fields are trimmed but not
// checked here: a name of only spaces reaches the store as an empty string, and accepting or
// refusing it is the store's decision. The login is asked for at this moment, not when the form
// opened.
void FormularioMesero::guardar()
{
    const std::string nombre = m_nombre->text().trimmed().toStdString();
    const std::string telefono = m_telefono->text().trimmed().toStdString();
    const std::string notas = m_notas->text().trimmed().toStdString();
    try {
        if (m_mesero) {
            m_db.editar_mesero(m_mesero->entero("id"), nombre, telefono, notas, std::nullopt,
                               login_de(m_empleado_getter));
        } else {
            m_db.agregar_mesero(nombre, telefono, notas, login_de(m_empleado_getter));
        }
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo guardar"), errores::texto_de(e), this);
        // Returning without closing keeps the form open with the typed text, so the user can
        // correct it and try again.
        return;
    }
    // Set only once the store call has come back without throwing; this is what agregar() and
    // editar() test before they reload.
    m_guardado = true;
    accept();
}

// ---- the screen ----

TabMeseros::TabMeseros(Database& db, EmpleadoGetter empleado_getter, bool oscuro, bool puede_gestionar,
                       QWidget* padre)
    : Pantalla(db, std::move(empleado_getter), oscuro, padre)
    , m_puede_gestionar(puede_gestionar)
{
    // Styled before its children come, so each is styled once as it is made.
    setStyleSheet(estilos_qt::hoja(oscuro));
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    capa->addWidget(etiqueta(QStringLiteral("🧑🍳  Meseros"), "encabezado", this));
    auto* cajas = new QHBoxLayout;
    cajas->setContentsMargins(20, 16, 20, 16);
    cajas->setSpacing(20);
    capa->addLayout(cajas, 1);

    // The roster.
    auto* izquierda = new QVBoxLayout;
    izquierda->addWidget(etiqueta(QStringLiteral("En la plantilla"), "etiqueta", this));
    m_meseros = new ModeloTabla(
        {Columna(
             QStringLiteral("Nombre"), [](const Fila& f) { return QVariant(texto_de(f, "nombre")); }, 200,
             [](const Fila& f) { return en_minusculas(f, "nombre"); }),
         Columna(
             QStringLiteral("Teléfono"),
             [](const Fila& f) {
                 // The dash is for display only; the column's other function returns the phone as
                 // stored, empty when there is none.
                 const QString t = texto_de(f, "telefono");
                 return QVariant(t.isEmpty() ? QStringLiteral("—") : t);
             },
             140, [](const Fila& f) { return QVariant(texto_de(f, "telefono")); }, true),
         Columna(
             QStringLiteral("Notas"), [](const Fila& f) { return QVariant(texto_de(f, "notas")); }, 220,
             [](const Fila& f) { return en_minusculas(f, "notas"); })},
        {}, {}, {}, this);
    // The table exists for every user, so its callback checks the permission itself. The buttons
    // below need no such check because they are not even created without it.
    std::tie(m_tabla_meseros, m_orden_meseros) = armar_tabla(m_meseros, [this] {
        if (m_puede_gestionar) {
            editar();
        }
    });
    izquierda->addWidget(m_tabla_meseros, 1);
    // Without the permission m_agregar, m_editar and m_baja are never assigned here, so code that
    // uses them must allow for that.
    if (m_puede_gestionar) {
        auto* botones = new QHBoxLayout;
        m_agregar = boton_pintado(
            QStringLiteral("+ Agregar mesero"), estilos_qt::EXITO, [this] { agregar(); },
            QStringLiteral("white"), std::nullopt, this);
        m_editar = boton_pintado(
            QStringLiteral("Editar"), estilos_qt::PRIMARIO, [this] { editar(); }, QStringLiteral("white"),
            std::nullopt, this);
        m_baja = boton_pintado(
            QStringLiteral("Dar de baja"), estilos_qt::PELIGRO, [this] { dar_de_baja(); },
            QStringLiteral("white"), std::nullopt, this);
        botones->addWidget(m_agregar);
        botones->addWidget(m_editar);
        botones->addWidget(m_baja);
        botones->addStretch(1);
        izquierda->addLayout(botones);
    }
    cajas->addLayout(izquierda, 1);

    // The tips.
    auto* derecha = new QVBoxLayout;
    derecha->addWidget(etiqueta(QStringLiteral("Propinas del periodo"), "etiqueta", this));
    auto* fechas = new QHBoxLayout;
    const QDate hoy = reloj::ahora().date();
    // The date is given in the constructor and the signal connected afterwards, so creating the
    // editors does not trigger leer_propinas(). That matters because m_total and m_propinas do not
    // exist yet. The lambda captures by reference but runs only within this constructor; the
    // connected slot keeps just `this`.
    auto fecha = [&] {
        auto* f = new QDateEdit(hoy, this);
        f->setCalendarPopup(true);
        f->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        connect(f, &QDateEdit::dateChanged, this,
                errores::protegida([this](const QDate&) { leer_propinas(); }));
        return f;
    };
    fechas->addWidget(new QLabel(QStringLiteral("Del"), this));
    m_desde = fecha();
    fechas->addWidget(m_desde);
    fechas->addWidget(new QLabel(QStringLiteral("al"), this));
    m_hasta = fecha();
    fechas->addWidget(m_hasta);
    // The number is how many days to go back, with today counted as well: "7 días" goes back 6, so
    // on the 10th it covers the 4th to the 10th.
    const std::pair<const char*, int> periodos[] = {{"Hoy", 0}, {"7 días", 6}, {"30 días", 29}};
    for (const auto& [texto, dias] : periodos) {
        // A plain copy, because before C++20 a lambda cannot capture a structured binding.
        const int d = dias;
        fechas->addWidget(boton_pintado(
            QString::fromUtf8(texto), estilos_qt::FONDO_ALT, [this, d] { periodo(d); },
            QString(estilos_qt::TEXTO_BOTON), std::nullopt, this));
    }
    fechas->addStretch(1);
    derecha->addLayout(fechas);
    // Builds a function that returns the field's bare value, next to the formatted text shown in
    // the cell. It stores only the pointer, so pass string literals, which live as long as the
    // program.
    auto numero = [](const char* campo) { return [campo](const Fila& f) { return valor_de(f, campo); }; };
    m_propinas = new ModeloTabla(
        {Columna(
             QStringLiteral("Mesero"), [](const Fila& f) { return QVariant(texto_de(f, "mesero")); }, 180,
             [](const Fila& f) { return en_minusculas(f, "mesero"); }),
         Columna(
             QStringLiteral("Cuentas"), [](const Fila& f) { return QVariant(texto_de(f, "cuentas")); }, 90,
             numero("cuentas"), true),
         Columna(
             QStringLiteral("Vendido"), [](const Fila& f) { return QVariant(_dinero(f.real("vendido"))); },
             130, numero("vendido"), true),
         Columna(
             QStringLiteral("Propinas"), [](const Fila& f) { return QVariant(_dinero(f.real("propinas"))); },
             130, numero("propinas"), true)},
        {}, {}, {}, this);
    std::tie(m_tabla_propinas, m_orden_propinas) = armar_tabla(m_propinas);
    derecha->addWidget(m_tabla_propinas, 1);
    m_total = etiqueta({}, "etiqueta", this);
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    derecha->addWidget(m_total);
    auto* nota = etiqueta(
        QStringLiteral("Solo cuenta la propina que se registró al cobrar. Lo que el comensal deja en "
                       "la mesa en efectivo no pasa por el sistema."),
        "ayuda", this);
    nota->setWordWrap(true);
    derecha->addWidget(nota);
    cajas->addLayout(derecha, 1);

    // Comes last because it reads both date editors and writes to both models and the total label.
    refrescar();
}

// Both ends as yyyy-MM-dd text, in the form the tips query receives them.
std::pair<QString, QString> TabMeseros::rango() const
{
    return {m_desde->date().toString(QStringLiteral("yyyy-MM-dd")),
            m_hasta->date().toString(QStringLiteral("yyyy-MM-dd"))};
}

void TabMeseros::refrescar()
{
    Filas meseros;
    try {
        meseros = db().listar_meseros();
    } catch (const std::exception&) {
        // An unreadable roster shows empty; the next visit reads again.
        meseros.clear();
    }
    m_meseros->poner(std::move(meseros));
    leer_propinas();
}

void TabMeseros::leer_propinas()
{
    const auto [desde, hasta] = rango();
    Filas filas;
    try {
        filas = db().propinas_por_mesero(desde.toStdString(), hasta.toStdString());
    } catch (const std::exception&) {
        filas.clear();
    }
    // The total is added up from the same rows the table shows, and both it and the empty test
    // must come before the rows are moved into the model. After a failed read there are no rows,
    // so the label reads as it does for a period without accounts.
    double suma = 0;
    for (const auto& f : filas) {
        suma += f.real("propinas");
    }
    m_total->setText(filas.empty() ? QStringLiteral("Sin cuentas cobradas en ese periodo")
                                   : QStringLiteral("Total de propinas: %1").arg(_dinero(suma)));
    m_propinas->poner(std::move(filas));
}

// Does not read the tips itself: each setDate() that really changes a date emits dateChanged,
// which calls leer_propinas(). When both ends change there are two reads, the first with the new
// start and the old end; when neither changes there is none.
void TabMeseros::periodo(int dias_atras)
{
    const QDate hoy = reloj::ahora().date();
    m_desde->setDate(hoy.addDays(-dias_atras));
    m_hasta->setDate(hoy);
}

// Tells the user when no row is chosen, so callers only need to return on an empty result.
std::optional<Fila> TabMeseros::elegido()
{
    const auto fila = fila_actual(m_tabla_meseros, m_orden_meseros, m_meseros, true);
    if (!fila) {
        messagebox::showinfo(QStringLiteral("Meseros"),
                             QStringLiteral("Elige primero un mesero de la lista."), this);
    }
    return fila;
}

// No row is passed, which puts the form in its adding mode. The form gets a function instead of a
// login, so empleado() is called when saving.
void TabMeseros::agregar()
{
    FormularioMesero f(this, db(), std::nullopt, [this] { return empleado(); });
    if (f.guardado()) {
        refrescar();
    }
}

// The form starts from the row as last loaded into the roster, not from a new read of the store.
void TabMeseros::editar()
{
    const auto m = elegido();
    if (!m) {
        return;
    }
    FormularioMesero f(this, db(), m, [this] { return empleado(); });
    if (f.guardado()) {
        refrescar();
    }
}

// Asks for confirmation by name before touching the store. If the store refuses, its reason is
// shown and the roster is left as it was; a reload follows only after success.
void TabMeseros::dar_de_baja()
{
    const auto m = elegido();
    if (!m) {
        return;
    }
    const QString pregunta =
        QStringLiteral("¿Dar de baja a %1?\n\nDeja de ofrecerse al abrir mesas, pero sus propinas y sus "
                       "ventas siguen en "
                       "los reportes: un corte del mes pasado tiene que seguir diciendo quién atendió.")
            .arg(texto_de(*m, "nombre"));
    if (!messagebox::askyesno(QStringLiteral("Dar de baja"), pregunta, this)) {
        return;
    }
    try {
        db().dar_de_baja_mesero(m->entero("id"), empleado());
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo dar de baja"), errores::texto_de(e), this);
        return;
    }
    refrescar();
}

} // namespace velmora
