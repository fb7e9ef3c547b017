/*
 * Adds, edits and removes service charges through a searchable list and a modal form. The list
 * screen supplies columns, search, buttons and footer to its base class, and both adding and
 * editing go through one method that runs the form. The form writes to the database itself and
 * raises a flag on success; the screen reads that flag to decide whether to reload and tell its
 * owner. Deletion skips the form and notifies the owner directly.
 */
#include "qt_ui/caja/servicios_qt.h"

#include "datos/database.h"
#include "documentos/reporte.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/formularios_qt.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace velmora {

// ---- the form ----

FormularioServicio::FormularioServicio(QWidget* padre, Database& db, std::optional<FilaServicio> servicio)
    : Dialogo(padre, servicio ? QStringLiteral("Editar servicio") : QStringLiteral("Agregar servicio"),
              QStringLiteral("✨"))
    , m_db(db)
    , m_servicio(std::move(servicio))
{
    // From here on use m_servicio: the parameter was moved from in the initialiser list, after the
    // base class had already tested it to choose the title.
    setMinimumWidth(480);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(28, 20, 28, 24);

    m_nombre = new QLineEdit(this);
    m_costo = campos_qt::campo_de_importe(this);
    if (m_servicio) {
        m_nombre->setText(QString::fromStdString(m_servicio->texto("nombre")));
        m_costo->setValue(m_servicio->real("costo"));
    }
    cuerpo->addWidget(formularios::con_etiqueta(QStringLiteral("Nombre del servicio *"), m_nombre, this));
    cuerpo->addWidget(formularios::con_etiqueta(QStringLiteral("Costo *"), m_costo, this));

    auto* ayuda =
        new QLabel(QStringLiteral("Ej: Descorche, Servicio a domicilio, Renta del salón, Decoración de "
                                  "cumpleaños...\nEs lo que se cobra y no es mercancía: no lleva stock "
                                  "ni código de barras."),
                   this);
    ayuda->setObjectName(QStringLiteral("ayuda"));
    ayuda->setWordWrap(true);
    cuerpo->addWidget(ayuda);

    cuerpo->addSpacing(18);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_guardar =
        _boton(QStringLiteral("Guardar"), estilos_qt::EXITO, errores::protegida([this] { _guardar(); }));
    botones->addWidget(m_guardar);
    botones->addWidget(_boton(
        QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON)));
    cuerpo->addLayout(botones);

    // Walks the child buttons that exist at this moment, so it must come after they have been
    // created and laid out; a button added later would be missed.
    formularios::sin_botones_por_omision(this);
    m_nombre->setFocus();
    terminar();
}

void FormularioServicio::_guardar()
{
    // A second activation while the first is still running, for example with a message box open,
    // returns at once instead of saving twice.
    if (m_guardando) {
        return;
    }
    // Puts the flag back on each way out, exceptions included. Without that, one refused empty
    // name would leave Guardar dead until the form was reopened.
    QScopedValueRollback<bool> en_curso(m_guardando, true);
    // Trimmed before the test, so "  Descorche " is stored as "Descorche" and a name of three
    // spaces counts as empty.
    const std::string nombre = m_nombre->text().trimmed().toStdString();
    if (nombre.empty()) {
        messagebox::showwarning(QStringLiteral("Falta un dato"),
                                QStringLiteral("El nombre del servicio es obligatorio."), this);
        return;
    }
    try {
        // The presence of a row selects edit or add. Only its id is taken from the row; name and
        // cost come from the fields.
        if (m_servicio) {
            m_db.editar_servicio(m_servicio->entero("id"), nombre, m_costo->value());
        } else {
            m_db.agregar_servicio(nombre, m_costo->value());
        }
    } catch (const ErrorDeRegla& e) {
        // A broken rule keeps the form open with what was typed. Other exceptions are not caught
        // here and leave through the callback given to the Guardar button.
        messagebox::showerror(QStringLiteral("Error de validación"), errores::texto_de(e), this);
        return;
    }
    m_guardado = true;
    accept();
}

// ---- the screen ----

TabServicios::TabServicios(Database& db, EmpleadoGetter empleado_getter, bool oscuro,
                           std::function<void()> on_cambio, QWidget* padre)
    : PantallaDeFichas(db, std::move(empleado_getter), oscuro, padre)
    , m_on_cambio(std::move(on_cambio))
{
    // Called here because virtual calls now reach this class's overrides, which they could not do
    // from the base constructor.
    armar_fichas();
}

std::vector<Columna> TabServicios::columnas()
{
    // Each column gives two readings of a row: the text to show and a comparable form, which is
    // the lower-cased name or the raw number. Compared as text, "1,000" would come before "200";
    // as numbers it comes after.
    return {
        Columna(
            QStringLiteral("Servicio"), [](const Fila& f) { return QVariant(texto_de(f, "nombre")); }, 420,
            [](const Fila& f) { return QVariant(texto_de(f, "nombre").toLower()); }),
        Columna(
            QStringLiteral("Costo"), [](const Fila& f) { return QVariant(_dinero(f.real("costo"))); }, 180,
            [](const Fila& f) { return QVariant(f.real("costo")); }, true),
    };
}

Filas TabServicios::buscar(const std::string& texto) { return db().buscar_servicios(texto); }

void TabServicios::poner_botones(QHBoxLayout* barra)
{
    m_agregar = boton_libre(QStringLiteral("+ Agregar servicio"), estilos_qt::EXITO, QStringLiteral("white"),
                            [this] { _abrir_formulario(std::nullopt); });
    m_editar = boton_de_editar();
    m_eliminar = boton_de_fila(QStringLiteral("Eliminar"), estilos_qt::PELIGRO, QStringLiteral("white"),
                               [this](const Fila& f) { _eliminar(f); });
    barra->addWidget(m_agregar);
    barra->addWidget(m_editar);
    barra->addWidget(m_eliminar);
}

QString TabServicios::texto_pie(const Filas& filas)
{
    return QStringLiteral("%1 servicio(s). Doble clic para editar.").arg(filas.size());
}

// An empty optional opens the form for adding. exec() blocks until the form closes, and a
// cancelled form leaves guardado() false, so nothing is reloaded or announced. The list is
// refreshed first, so it is already up to date when the callback runs.
void TabServicios::_abrir_formulario(std::optional<FilaServicio> servicio)
{
    FormularioServicio formulario(this, db(), std::move(servicio));
    formulario.exec();
    if (formulario.guardado()) {
        refrescar();
        if (m_on_cambio) {
            m_on_cambio();
        }
    }
}

// The order of the two conditions matters: the question and the deletion come first, so they
// happen even when no callback was given. Testing m_on_cambio first would make the button do
// nothing on a screen without one. The lambda borrows fila and must therefore run before this
// method returns.
void TabServicios::_eliminar(const Fila& fila)
{
    // Switching a service off leaves the sales that charged it as they are: no audit row.
    if (eliminar_con_pregunta(QStringLiteral("¿Eliminar '%1'?").arg(texto_de(fila, "nombre")),
                              [&] { db().eliminar_servicio(fila.entero("id")); }) &&
        m_on_cambio) {
        m_on_cambio();
    }
}

} // namespace velmora
