/*
 * Carries out maintenance on the system's database: export, import, removal of sample data,
 * purging of files and audit rows, and wiping of the history. Each action asks the user first,
 * works through Database or respaldos_bd, and reports in a message box. The two dialogs read their
 * figures in actualizar, and a busy flag in each keeps an action from starting inside another.
 * Number prompts, file deletion and the renaming done by an import can be replaced through two
 * hook objects shared by the whole process.
 */
#include "qt_ui/ventana/mantenimiento_qt.h"
#include "qt_ui/kit/ajuste_qt.h"

#include "datos/auditoria.h"
#include "datos/database.h"
#include "datos/reloj.h"
#include "datos/respaldos_bd.h"
#include "datos/rutas.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/espera_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/selector_archivos_qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace fs = std::filesystem;

namespace velmora::mantenimiento_qt {

// Ties the table names of the history count to the labels shown. The order here is the order of
// the lines on screen. A table that is not listed still adds to the total but gets no line of its
// own.
const std::vector<EtiquetaHistorial> ETIQUETAS_HISTORIAL = {
    {"ventas", "Ventas"},
    {"venta_detalle", "Renglones de venta"},
    {"devoluciones", "Devoluciones"},
    {"devolucion_detalle", "Renglones de devolución"},
    {"cfdis", "Facturas (CFDI)"},
    {"cobros_terminal", "Cobros con terminal"},
    {"turnos_caja", "Turnos de caja"},
    {"movimientos_caja", "Movimientos de caja"},
    {"movimientos_inventario", "Movimientos de inventario"},
    {"auditoria", "Registros de auditoría"},
};

namespace {

// A static inside the function is built on first use, so the hooks are ready whatever the
// initialization order of other globals. While entero is empty, pedir_entero opens the Qt prompt.
Elector& elector()
{
    static Elector e;
    return e;
}

// Same scheme for file operations: an empty borrar falls back to the standard filesystem call, and
// renombrar is handed on to the import.
Archivos& archivos()
{
    static Archivos a;
    return a;
}

QString elegir_para_guardar(QWidget* padre, const QString& titulo, const QString& sugerido)
{
    // The export writes through SQLite's online backup, which refuses the open file itself.
    return selector_archivos_qt::elegir_base(padre, selector_archivos_qt::Modo::guardar, titulo, sugerido,
                                             QString::fromUtf8(FILTROS_BD));
}

QString elegir_para_abrir(QWidget* padre, const QString& titulo)
{
    // Validated and copied through SQLite only, so even a file this process has open keeps its locks.
    return selector_archivos_qt::elegir_base(padre, selector_archivos_qt::Modo::abrir, titulo, {},
                                             QString::fromUtf8(FILTROS_BD));
}

// Gives the number, or nullopt when the user cancels. The ok flag is what tells the two apart,
// because getInt returns an int either way.
std::optional<int> pedir_entero(QWidget* padre, const QString& titulo, const QString& pregunta, int inicial,
                                int minimo, int maximo)
{
    if (elector().entero) {
        return elector().entero(padre, titulo, pregunta, inicial, minimo, maximo);
    }
    bool ok = false;
    const int n = QInputDialog::getInt(padre, titulo, pregunta, inicial, minimo, maximo, 1, &ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Without a hook, true means that this call removed the file. fs::remove returns false for a path
// that no longer exists, so a file that vanished since the listing is not counted as deleted.
bool borrar(const fs::path& ruta)
{
    if (archivos().borrar) {
        return archivos().borrar(ruta);
    }
    std::error_code ec;
    return fs::remove(ruta, ec) && !ec;
}

// Local stamp down to the second. Its fixed width makes names sort by time, and it has no colons,
// which Windows does not allow in file names.
QString sello() { return reloj::ahora().toString(QStringLiteral("yyyyMMdd_HHmmss")); }

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Asks the filesystem whether both names reach the same file, so relative parts, links or a
// different spelling do not hide a match. With the error-code form a companion file that does not
// exist gives false instead of an exception.
bool misma_ruta(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// The open database and its companions are never purge material, wherever they live.
bool es_de_la_base_abierta(const fs::path& archivo, const std::optional<fs::path>& abierta)
{
    // With no path to compare against, no file is held back.
    if (!abierta) {
        return false;
    }
    // The suffixes -wal, -shm and -journal are SQLite's names for the write-ahead log, its
    // shared-memory index and the rollback journal. Deleting a live one can lose committed data or
    // damage the database. For an open datos.db, the file datos.db-wal is therefore kept out too.
    for (const char* sufijo : {"", "-wal", "-shm", "-journal"}) {
        if (misma_ruta(archivo, fs::path(abierta->string() + sufijo))) {
            return true;
        }
    }
    return false;
}

// The files of one folder that a purge may delete, with their total size. The figures on screen
// and the deletion are both built from it, so they apply the same exclusions.
struct Contenido
{
    std::vector<fs::path> archivos;
    std::uintmax_t bytes = 0;
};

// Looks at one level only: subfolders are neither entered nor listed. A folder that does not exist
// gives an empty result rather than an error.
Contenido contenido_de(const fs::path& carpeta, const std::optional<fs::path>& abierta)
{
    Contenido c;
    std::error_code ec;
    if (!fs::is_directory(carpeta, ec)) {
        return c;
    }
    // The error-code forms keep an unreadable folder from throwing. If an error comes up midway,
    // the walk stops and what was gathered so far is returned.
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code e2;
        // is_regular_file follows links, so a link to a file would pass it; the separate symlink
        // test leaves links out of the purge.
        if (!it->is_regular_file(e2) || it->is_symlink(e2) || es_de_la_base_abierta(it->path(), abierta)) {
            continue;
        }
        c.archivos.push_back(it->path());
        // A file whose size cannot be read stays in the list and can still be deleted; only the
        // byte sum goes without it.
        const auto tam = it->file_size(e2);
        if (!e2) {
            c.bytes += tam;
        }
    }
    // Directory order is unspecified. Sorting fixes the order of deletion and of the names written
    // to the audit entry.
    std::sort(c.archivos.begin(), c.archivos.end());
    return c;
}

// The object name is what style sheet selectors match, as in QLabel#conteo further down. Wrapping
// lets long texts grow downwards instead of widening the dialog.
QLabel* linea(const QString& texto, const char* objeto, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setObjectName(QString::fromLatin1(objeto));
    l->setWordWrap(true);
    return l;
}

// Consolas where there is one, else whatever fixed-width family the system has: the counts
// line up only in a fixed-width font.
QFont fuente_fija()
{
    QFont fija(QStringLiteral("Consolas"));
    fija.setStyleHint(QFont::Monospace);
    // QFont accepts a family that is not installed and Qt silently substitutes another. QFontInfo
    // describes the font really obtained, so the test is made on that.
    if (QFontInfo(fija).fixedPitch()) {
        return fija;
    }
    const QFont sistema = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontInfo(sistema).fixedPitch()) {
        return sistema;
    }
    // Last attempt: the first installed family reported as fixed pitch. If there is none, the
    // system font is returned and the columns may not line up.
    for (const QString& familia : QFontDatabase::families()) {
        if (QFontDatabase::isFixedPitch(familia)) {
            return QFont(familia);
        }
    }
    return sistema;
}

// Guards an action against a second click while the first still runs.
class Ocupado
{
  public:
    // m_libre takes the old state before the body sets the flag. A nested guard finds the flag
    // set, answers false in libre() and leaves it alone when destroyed, so only the guard that
    // took it releases it. Nesting does happen: a message box runs its own event loop while the
    // action that opened it is still on the stack.
    explicit Ocupado(bool& bandera)
        : m_bandera(bandera)
        , m_libre(!bandera)
    {
        m_bandera = true;
    }
    ~Ocupado()
    {
        if (m_libre) {
            m_bandera = false;
        }
    }
    // A copy would release the flag a second time, possibly while a later action holds it.
    Ocupado(const Ocupado&) = delete;
    Ocupado& operator=(const Ocupado&) = delete;
    bool libre() const { return m_libre; }

  private:
    bool& m_bandera;
    bool m_libre;
};

} // namespace

// Returns the previous hooks, so a caller can put them back when it is done. Passing an object
// with an empty entero brings the Qt prompt back.
Elector poner_elector(Elector nuevo) { return std::exchange(elector(), std::move(nuevo)); }

Archivos poner_archivos(Archivos nuevos) { return std::exchange(archivos(), std::move(nuevos)); }

std::optional<fs::path> archivo_abierto(Database& db) { return db.archivo_abierto(); }

// Falls back to the configured path when the database reports no open file. The argument of
// value_or is evaluated in both cases.
fs::path ruta_de(Database& db) { return archivo_abierto(db).value_or(rutas::db_path()); }

// Units of 1,048,576 bytes with two decimals: 1,572,864 bytes give "1.50". QString::number ignores
// the locale, so the decimal mark is a point.
QString megas(std::uintmax_t bytes)
{
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 2);
}

// ---- export ----

bool exportar_bd(QWidget* padre, Database& db)
{
    // The stamp in the proposed name keeps exports made in different seconds from suggesting the
    // same file.
    const QString destino =
        elegir_para_guardar(padre, QStringLiteral("Exportar base de datos"),
                            QStringLiteral("restaurante_backup_") + sello() + QStringLiteral(".db"));
    // An empty path means that the choice was cancelled, which needs no message.
    if (destino.isEmpty()) {
        return false;
    }
    try {
        // Declared inside the try, so unwinding destroys it before the catch body runs and the
        // error box does not open under a wait cursor.
        CursorDeEspera espera;
        // The online backup: one consistent state while the tablet threads keep writing.
        db.respaldar_a(fs::path(destino.toStdString()));
    } catch (const std::exception& e) {
        messagebox::showerror(
            QStringLiteral("Error al exportar"),
            QStringLiteral("No se pudo exportar la base de datos:\n") + errores::texto_de(e), padre);
        return false;
    }
    messagebox::showinfo(QStringLiteral("Exportación completa"),
                         QStringLiteral("Base de datos exportada a:\n") + destino, padre);
    return true;
}

// ---- import ----

ResultadoImportacion reemplazar_con(Database& db, const fs::path& origen,
                                    const std::function<void()>& antes_de_cerrar)
{
    // Adds the rename hook to the call, so that the file swap can be substituted like the
    // deletions.
    return respaldos_bd::reemplazar_con(db, origen, antes_de_cerrar, archivos().renombrar);
}

// Passes four steps in order: choice, inspection, confirmation, replacement. Leaving at one of the
// first three happens before reemplazar_con is called, so the current data is untouched. True
// means that the replacement was done and the user has been told that the system will close; this
// function does not close it after that message, so the caller has to act on the result.
bool importar_bd(QWidget* padre, Database& db, const std::function<void()>& antes_de_cerrar)
{
    const QString elegido = elegir_para_abrir(padre, QStringLiteral("Importar base de datos"));
    if (elegido.isEmpty()) {
        return false;
    }
    const std::string origen = elegido.toStdString();

    // Inspected before the question, so the user is not asked to confirm a file that would then be
    // refused.
    const auto revision = respaldos_bd::revisar_para_importar(fs::path(origen));
    switch (revision.estado) {
    case respaldos_bd::RevisionDeImportacion::Estado::valida:
        break;
    case respaldos_bd::RevisionDeImportacion::Estado::ilegible:
        messagebox::showerror(QStringLiteral("Error"),
                              QStringLiteral("El archivo seleccionado no es una base de datos válida:\n") +
                                  QString::fromStdString(revision.detalle),
                              padre);
        return false;
    case respaldos_bd::RevisionDeImportacion::Estado::ajena:
        messagebox::showerror(
            QStringLiteral("Error"),
            QStringLiteral("El archivo seleccionado no parece ser una base de datos de este "
                           "sistema."),
            padre);
        return false;
    }
    if (!messagebox::askyesno(
            QStringLiteral("Confirmar importación"),
            QStringLiteral("Se va a reemplazar TODA la información del sistema por la del archivo "
                           "elegido.\n\nLo que haya ahora se pierde. ¿Continuar?"),
            padre)) {
        return false;
    }

    // Appended to the failures sin_archivo, leer and respaldar. The reemplazar case leaves it out
    // and asks for a restart, since there it cannot be promised that nothing changed.
    const QString nada_cambio =
        QStringLiteral("\n\nNo se cambió nada; el sistema sigue con su información de siempre.");
    ResultadoImportacion r;
    {
        // The block limits the wait cursor to the replacement; the result boxes come after it.
        CursorDeEspera espera;
        r = reemplazar_con(db, fs::path(origen), antes_de_cerrar);
    }
    switch (r.fallo) {
    case ResultadoImportacion::Fallo::ninguno:
        break;
    case ResultadoImportacion::Fallo::sin_archivo:
        messagebox::showerror(QStringLiteral("Error al importar"),
                              QStringLiteral("No se pudo reemplazar la base de datos:\n") +
                                  QString::fromStdString(r.detalle) + nada_cambio,
                              padre);
        return false;
    case ResultadoImportacion::Fallo::leer:
        messagebox::showerror(QStringLiteral("Error al importar"),
                              QStringLiteral("No se pudo leer el archivo:\n") +
                                  QString::fromStdString(r.detalle) + nada_cambio,
                              padre);
        return false;
    case ResultadoImportacion::Fallo::respaldar:
        messagebox::showerror(QStringLiteral("Error al importar"),
                              QStringLiteral("No se pudo guardar el respaldo previo:\n") +
                                  QString::fromStdString(r.detalle) + nada_cambio,
                              padre);
        return false;
    case ResultadoImportacion::Fallo::reemplazar:
        messagebox::showerror(QStringLiteral("Error al importar"),
                              QStringLiteral("No se pudo reemplazar la base de datos:\n") +
                                  QString::fromStdString(r.detalle) +
                                  QStringLiteral("\n\nCierra el sistema y vuelve a abrirlo."),
                              padre);
        return false;
    }
    messagebox::showinfo(
        QStringLiteral("Importación completa"),
        QStringLiteral("La base de datos se reemplazó.\n\nEl sistema se va a cerrar: ábrelo de nuevo "
                       "para trabajar con la información importada.\n\nSe guardó un respaldo previo "
                       "en:\n") +
            q(r.previo),
        padre);
    return true;
}

// ---- sample data ----

bool eliminar_bd_ejemplo(QWidget* padre, Database& db, const EmpleadoGetter& empleado_getter)
{
    // The store's own selection: the question never promises rows the removal keeps.
    const ConteoEjemplo c = db.contar_bd_ejemplo();
    // Pairs each count with its label so that zeros can be dropped. With 3 customers, 8 products
    // and nothing else, the question lists "· Clientes: 3" and "· Productos: 8".
    const std::vector<std::pair<const char*, std::int64_t>> tablas = {{"Clientes", c.clientes},
                                                                      {"Productos", c.productos},
                                                                      {"Proveedores", c.proveedores},
                                                                      {"Servicios", c.servicios},
                                                                      {"Variantes", c.variantes}};
    QStringList lineas;
    for (const auto& [nombre, n] : tablas) {
        if (n != 0) {
            lineas << QStringLiteral("· %1: %2").arg(QString::fromUtf8(nombre)).arg(n);
        }
    }
    // No lines means that all five counts were zero, so the function ends before asking or
    // deleting.
    if (lineas.isEmpty()) {
        messagebox::showinfo(QStringLiteral("Nada que eliminar"),
                             QStringLiteral("No quedan datos de ejemplo en el sistema."), padre);
        return false;
    }
    if (!messagebox::askyesno(
            QStringLiteral("Eliminar datos de ejemplo"),
            QStringLiteral("Se van a quitar los datos que vinieron de fábrica:\n\n") +
                lineas.join(QLatin1Char('\n')) +
                QStringLiteral("\n\nLo que hayas agregado o editado tú NO se toca. ¿Continuar?"),
            padre)) {
        return false;
    }
    // Calling an empty std::function throws, hence the test. Without a getter the removal runs
    // with no user name.
    db.eliminar_bd_ejemplo(empleado_getter ? empleado_getter() : std::nullopt);
    messagebox::showinfo(QStringLiteral("Listo"), QStringLiteral("Se quitaron los datos de ejemplo."), padre);
    return true;
}

// ---- purge ----

std::vector<Carpeta> carpetas_de_depuracion()
{
    // Sets the reach of the purge: the figures on screen and the deletion both walk this list, so
    // a folder added here is shown and emptied as well. The button and question texts name these
    // three folders and have to follow a change.
    return {{QStringLiteral("respaldos"), rutas::respaldos_dir()},
            {QStringLiteral("tickets"), rutas::tickets_dir()},
            {QStringLiteral("reportes"), rutas::reportes_dir()}};
}

// Builds three groups, each with a status label and a button. actualizar runs before terminar and
// alto_para_todo, so these two already find the labels filled in.
DialogoDepurar::DialogoDepurar(QWidget* padre, Database& db, EmpleadoGetter empleado_getter)
    : Dialogo(padre, QStringLiteral("Depurar sistema"), QStringLiteral("🧹"))
    , m_db(db)
    , m_empleado_getter(std::move(empleado_getter))
{
    setMinimumWidth(620);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(24, 18, 24, 20);

    // Hands the new label back through the reference; this is how m_tamano, m_archivos and
    // m_auditoria are set, and actualizar writes to all three, so the groups must come first. The
    // button starts as a child of the dialog and passes to the group when its row joins the
    // group's layout.
    auto grupo = [&](const QString& titulo, QLabel*& etiqueta, QPushButton* boton) {
        auto* g = new QGroupBox(titulo, this);
        auto* capa_g = new QVBoxLayout(g);
        etiqueta = linea({}, "etiqueta", g);
        capa_g->addWidget(etiqueta);
        auto* fila = new QHBoxLayout;
        fila->addWidget(boton);
        fila->addStretch(1);
        capa_g->addLayout(fila);
        cuerpo->addWidget(g);
    };
    m_optimizar = boton_de_accion(this, QStringLiteral("Optimizar ahora (VACUUM)"), estilos_qt::PRIMARIO,
                                  [this] { _optimizar(); });
    m_vaciar = boton_de_accion(this, QStringLiteral("Vaciar respaldos, tickets y reportes"),
                               QString::fromLatin1(estilos_qt::PELIGRO), [this] { _vaciar(); });
    m_borrar_auditoria = boton_de_accion(this, QStringLiteral("Eliminar más antiguos que…"),
                                         QString::fromLatin1(estilos_qt::PELIGRO), [this] { _auditoria(); });
    grupo(QStringLiteral("Base de datos"), m_tamano, m_optimizar);
    grupo(QStringLiteral("Archivos en disco"), m_archivos, m_vaciar);
    grupo(QStringLiteral("Registros de auditoría"), m_auditoria, m_borrar_auditoria);

    auto* abajo = new QHBoxLayout;
    abajo->addStretch(1);
    abajo->addWidget(boton_de_accion(
        this, QStringLiteral("Cerrar"), QString::fromLatin1(estilos_qt::FONDO_ALT), [this] { accept(); },
        QString(estilos_qt::TEXTO_BOTON)));
    cuerpo->addLayout(abajo);
    actualizar();
    terminar();
    alto_para_todo(this);
}

// Asks the getter at each call instead of keeping a name from when the dialog opened, so a change
// of user in between is followed. Gives nullopt when there is no getter.
std::optional<std::string> DialogoDepurar::usuario() const
{
    return m_empleado_getter ? m_empleado_getter() : std::nullopt;
}

// Reads the figures afresh from disk and database. It runs on opening and after each completed
// action, so the labels do not keep values from before a purge.
void DialogoDepurar::actualizar()
{
    // A size that cannot be read gets its own sentence instead of a misleading zero.
    const auto tam = m_db.tamano_en_disco(ruta_de(m_db));
    m_tamano->setText(!tam ? QStringLiteral("No se pudo leer el tamaño del archivo de base de datos.")
                           : QStringLiteral("Tamaño actual del archivo: %1 MB").arg(megas(*tam)));
    const auto abierta = archivo_abierto(m_db);
    QStringList partes;
    for (const auto& carpeta : carpetas_de_depuracion()) {
        const auto c = contenido_de(carpeta.ruta, abierta);
        partes << QStringLiteral("%1: %2 archivo(s), %3 MB")
                      .arg(carpeta.nombre)
                      .arg(static_cast<qulonglong>(c.archivos.size()))
                      .arg(megas(c.bytes));
    }
    m_archivos->setText(partes.join(QStringLiteral("  ·  ")));
    m_auditoria->setText(
        QStringLiteral("%1 registro(s) de auditoría guardados.").arg(m_db.contar_auditoria()));
}

void DialogoDepurar::_optimizar()
{
    // Held until the function returns, so it covers the question and the closing message as well
    // as the work. The three actions of this dialog share m_ocupado: while this question is open,
    // neither purge can start.
    Ocupado ocupado(m_ocupado);
    if (!ocupado.libre()) {
        return;
    }
    if (!messagebox::askyesno(
            QStringLiteral("Optimizar base de datos"),
            QStringLiteral("Esto compacta el archivo de la base de datos (VACUUM). No borra ni "
                           "modifica ningún dato.\n\n¿Continuar?"),
            this)) {
        return;
    }
    {
        CursorDeEspera espera;
        // SQLite's VACUUM rebuilds the whole file, so the wait grows with the size of the
        // database.
        m_db.optimizar_bd(usuario());
    }
    actualizar();
    messagebox::showinfo(QStringLiteral("Listo"), QStringLiteral("La base de datos quedó compactada."), this);
}

void DialogoDepurar::_vaciar()
{
    Ocupado ocupado(m_ocupado);
    if (!ocupado.libre()) {
        return;
    }
    // The list is fixed before the question, so the number the user confirms is the number of
    // files tried. A file that appears while the question is open is left alone.
    const auto abierta = archivo_abierto(m_db);
    std::vector<fs::path> todos;
    for (const auto& carpeta : carpetas_de_depuracion()) {
        const auto c = contenido_de(carpeta.ruta, abierta);
        todos.insert(todos.end(), c.archivos.begin(), c.archivos.end());
    }
    if (todos.empty()) {
        messagebox::showinfo(QStringLiteral("Nada que borrar"),
                             QStringLiteral("No hay archivos guardados en esas carpetas."), this);
        return;
    }
    if (!messagebox::askyesno(
            QStringLiteral("Vaciar carpetas"),
            QStringLiteral("Se van a borrar %1 archivo(s) de respaldos, tickets y reportes.\n\nLos "
                           "respaldos borrados no se pueden recuperar. ¿Continuar?")
                .arg(static_cast<qulonglong>(todos.size())),
            this)) {
        return;
    }
    QStringList borrados;
    // A file that cannot be removed does not stop the rest. Only those really deleted reach the
    // audit entry and the final message: with 12 found and 1 held by another program, both say 11.
    for (const auto& archivo : todos) {
        if (borrar(archivo)) {
            borrados << q(archivo.filename());
        }
    }
    if (!borrados.isEmpty()) {
        // Records the full count but at most the first 30 names, which bounds the length of the
        // entry: 45 deleted files give the number 45 followed by 30 names. When nothing was
        // deleted, no entry is written.
        m_db.registrar_auditoria(usuario(), accion::DEPURAR_ARCHIVOS, std::string("respaldo"), std::nullopt,
                                 QStringLiteral("Se eliminaron %1 archivo(s): %2")
                                     .arg(borrados.size())
                                     .arg(borrados.mid(0, 30).join(QStringLiteral(", ")))
                                     .toStdString());
    }
    actualizar();
    messagebox::showinfo(QStringLiteral("Listo"),
                         QStringLiteral("Se borraron %1 archivo(s).").arg(borrados.size()), this);
}

void DialogoDepurar::_auditoria()
{
    Ocupado ocupado(m_ocupado);
    if (!ocupado.libre()) {
        return;
    }
    // The Qt prompt proposes 365 days and limits the answer to 1 through 3650. Cancelling gives
    // nullopt, and nothing is deleted.
    const auto dias = pedir_entero(this, QStringLiteral("Eliminar auditoría antigua"),
                                   QStringLiteral("Eliminar los registros con más de … días:"), 365, 1, 3650);
    if (!dias) {
        return;
    }
    if (!messagebox::askyesno(
            QStringLiteral("Confirmar"),
            QStringLiteral("Se van a borrar los registros de auditoría con más de %1 días.\n\nNo se "
                           "pueden recuperar. ¿Continuar?")
                .arg(*dias),
            this)) {
        return;
    }
    m_db.eliminar_auditoria_antigua(*dias, usuario());
    actualizar();
    messagebox::showinfo(QStringLiteral("Listo"), QStringLiteral("Se eliminaron los registros antiguos."),
                         this);
}

// ---- history wipe ----

QString texto_del_conteo(const std::vector<std::pair<std::string, std::int64_t>>& conteo)
{
    // Adds up each row of the count before choosing the form of the text. With 12 ventas, 3
    // cobros_terminal and zeros elsewhere, the result has two lines, a rule and a TOTAL of 15.
    std::int64_t total = 0;
    for (const auto& [tabla, n] : conteo) {
        total += n;
    }
    // Without this case the text would be a table with no rows, just a rule over a zero.
    if (total == 0) {
        return QStringLiteral("No hay ningún movimiento registrado: el sistema ya está en cero.");
    }
    // Looks a table up by name and gives 0 when it is absent, so the count may arrive in a
    // different order or without some tables.
    auto cuenta = [&](const char* tabla) -> std::int64_t {
        for (const auto& [nombre, n] : conteo) {
            if (nombre == tabla) {
                return n;
            }
        }
        return 0;
    };
    QStringList lineas;
    for (const auto& e : ETIQUETAS_HISTORIAL) {
        if (const auto n = cuenta(e.tabla); n != 0) {
            // A line is 33 characters wide: label padded to 26, one space, number right-aligned in
            // 6. Padding does not cut, so a label over 26 characters or a number over six digits
            // would push its line out of the column. The longest label now, "Movimientos de
            // inventario", has 25.
            lineas << QString::fromUtf8(e.etiqueta).leftJustified(26) + QLatin1Char(' ') +
                          QString::number(n).rightJustified(6);
        }
    }
    // The blank label and the space put the dashes right under the number column.
    lineas << QString(26, QLatin1Char(' ')) + QLatin1Char(' ') + QStringLiteral("——————").rightJustified(6);
    lineas << QStringLiteral("TOTAL").leftJustified(26) + QLatin1Char(' ') +
                  QString::number(total).rightJustified(6);
    return lineas.join(QLatin1Char('\n'));
}

// Stacks explanation, counts, stock choice, warnings and confirmation word above the buttons.
// actualizar and the text signal both end in _armar, which uses m_palabra and m_borrar, so these
// widgets must exist before the connection and the first actualizar.
DialogoBorrarHistorial::DialogoBorrarHistorial(QWidget* padre, Database& db, EmpleadoGetter empleado_getter)
    : Dialogo(padre, QStringLiteral("Empezar de cero"), QStringLiteral("🧨"))
    , m_db(db)
    , m_empleado_getter(std::move(empleado_getter))
{
    setMinimumWidth(620);
    QLabel* encabezado = poner_encabezado(QStringLiteral("Borrar el historial y empezar de cero"));
    // A widget's own sheet prevails over those of its ancestors, so only this header takes the
    // danger colour.
    encabezado->setStyleSheet(
        QStringLiteral("QLabel#encabezado { background: %1; color: white; font-weight: bold; "
                       "font-size: %2pt; padding: 18px 24px; }")
            .arg(QString::fromLatin1(estilos_qt::PELIGRO))
            .arg(estilos_qt::PT_MEDIANA));
    auto* cuerpo = poner_cuerpo(24, 18, 24, 20);

    cuerpo->addWidget(
        linea(QStringLiteral("Esto borra todo el movimiento del negocio: ventas y sus renglones, "
                             "devoluciones, facturas, cobros con terminal, turnos y movimientos de caja, "
                             "movimientos de inventario, órdenes, reservaciones ya pasadas y la "
                             "auditoría. El catálogo (productos, categorías, clientes, proveedores, "
                             "empleados, mesas) y la configuración se quedan como están."),
              "ayuda", this));

    auto* grupo_conteo = new QGroupBox(QStringLiteral("Lo que se va a borrar"), this);
    auto* capa_conteo = new QVBoxLayout(grupo_conteo);
    m_conteo = new QLabel(grupo_conteo);
    m_conteo->setObjectName(QStringLiteral("conteo"));
    // In the label's own sheet: the dialog's sheet would otherwise impose the interface family.
    const QFont fija = fuente_fija();
    m_conteo->setFont(fija);
    // Names the family that was really resolved, because the one first asked for may not be
    // installed.
    m_conteo->setStyleSheet(QStringLiteral("QLabel#conteo { background: transparent; font-family: \"%1\"; }")
                                .arg(QFontInfo(fija).family()));
    m_conteo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    capa_conteo->addWidget(m_conteo);
    cuerpo->addWidget(grupo_conteo);

    auto* grupo_stock = new QGroupBox(QStringLiteral("Inventario"), this);
    auto* capa_stock = new QVBoxLayout(grupo_stock);
    m_stock = new QCheckBox(QStringLiteral("Devolverle al stock lo que se vendió"), grupo_stock);
    // Stock is given back unless the user opts out. The box is read only when the deletion runs,
    // so it can be changed until then.
    m_stock->setChecked(true);
    capa_stock->addWidget(m_stock);
    capa_stock->addWidget(
        linea(QStringLiteral("Marcado, el inventario queda como si nunca se hubiera vendido nada. "
                             "Desmárcalo si el stock de hoy ya refleja lo que de verdad tienes."),
              "ayuda", grupo_stock));
    cuerpo->addWidget(grupo_stock);

    auto* grupo_avisos = new QGroupBox(QStringLiteral("Antes de continuar"), this);
    auto* capa_avisos = new QVBoxLayout(grupo_avisos);
    m_avisos = linea({}, "aviso", grupo_avisos);
    capa_avisos->addWidget(m_avisos);
    // Kept so that actualizar can hide frame and title together with the text.
    m_grupo_avisos = grupo_avisos;
    cuerpo->addWidget(grupo_avisos);

    cuerpo->addWidget(
        linea(QStringLiteral("Escribe %1 para confirmar:").arg(QString::fromLatin1(PALABRA_CONFIRMACION)),
              "etiqueta", this));
    m_palabra = new QLineEdit(this);
    cuerpo->addWidget(m_palabra);

    cuerpo->addSpacing(16);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch(1);
    m_borrar = boton_de_accion(this, QStringLiteral("Borrar el historial"),
                               QString::fromLatin1(estilos_qt::PELIGRO), [this] { _borrar(); });
    abajo->addWidget(m_borrar);
    abajo->addWidget(boton_de_accion(
        this, QStringLiteral("Cancelar"), QString::fromLatin1(estilos_qt::FONDO_ALT), [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON)));
    cuerpo->addLayout(abajo);

    // textChanged also fires when code sets the text, so the button follows the field however it
    // is changed.
    connect(m_palabra, &QLineEdit::textChanged, this,
            errores::protegida([this](const QString&) { _armar(); }));
    actualizar();
    terminar();
    alto_para_todo(this);
}

std::optional<std::string> DialogoBorrarHistorial::usuario() const
{
    return m_empleado_getter ? m_empleado_getter() : std::nullopt;
}

// Recounts the history and rebuilds what depends on it. m_total restarts at zero, or a second call
// would add to the first, and _armar comes last because it needs the new total.
void DialogoBorrarHistorial::actualizar()
{
    const auto conteo = m_db.contar_historial();
    m_total = 0;
    std::int64_t facturas = 0;
    for (const auto& [tabla, n] : conteo) {
        m_total += n;
        // Invoices are picked out during the sum because they get a warning of their own; without
        // such a row facturas stays 0.
        if (tabla == "cfdis") {
            facturas = n;
        }
    }
    const QString texto = texto_del_conteo(conteo);
    m_conteo->setText(texto);
    // Every line shows: the height follows the text, never the layout's guess.
    const QFontMetrics medidas(m_conteo->font());
    // The number of lines is the newlines plus one. Three tables, the rule and the total make 4
    // newlines and 5 lines; with a line spacing of 15 and a descent of 3 the minimum is 5 × 15 + 3
    // + 4 = 82 pixels.
    m_conteo->setMinimumHeight(medidas.lineSpacing() *
                                   (static_cast<int>(texto.count(QLatin1Char('\n'))) + 1) +
                               medidas.descent() + 4);
    // Of the two warnings only the open shift blocks the deletion, through _armar. Invoices are
    // pointed out, but the decision stays with the user.
    QStringList avisos;
    if (m_db.turno_abierto()) {
        avisos << QStringLiteral("· Hay un turno de caja abierto. Ciérralo antes de borrar.");
    }
    if (facturas != 0) {
        avisos << QStringLiteral(
                      "· Hay %1 factura(s) timbrada(s). Borrarlas aquí NO las cancela ante el SAT: el SAT "
                      "las sigue teniendo y tú te quedas sin tu copia de un comprobante que estás obligado a "
                      "conservar.")
                      .arg(facturas);
    }
    m_avisos->setText(avisos.join(QLatin1Char('\n')));
    // With no warnings the whole group goes, instead of leaving an empty frame.
    m_grupo_avisos->setVisible(!avisos.isEmpty());
    _armar();
}

void DialogoBorrarHistorial::_armar()
{
    // The shift is asked again at every keystroke: one may open while the dialog is up.
    const bool palabra = m_palabra->text().trimmed().toUpper() == QString::fromLatin1(PALABRA_CONFIRMACION);
    // Requires the word, something to delete and no open shift, all at once. The input is trimmed
    // and upper-cased, so lower case and outer blanks are accepted; the constant itself must be
    // upper case and without outer blanks, or no input could match it.
    const bool armado = palabra && m_total > 0 && !m_db.turno_abierto();
    m_borrar->setEnabled(armado);
    // The colours change together with the enabled state, so a disarmed button also looks muted.
    m_borrar->setStyleSheet(armado
                                ? estilos_qt::estilo_boton(QString::fromLatin1(estilos_qt::PELIGRO))
                                : estilos_qt::estilo_boton(QString::fromLatin1(estilos_qt::FONDO_ALT),
                                                           QString::fromLatin1(estilos_qt::TEXTO_MUY_TENUE)));
}

void DialogoBorrarHistorial::_borrar()
{
    Ocupado ocupado(m_ocupado);
    // The enabled state holds the last verdict of _armar. Testing it here applies the same
    // conditions to a call that does not come from a click.
    if (!ocupado.libre() || !m_borrar->isEnabled()) {
        return;
    }
    // Quotes the total of the last actualizar, the same figure that the table shows.
    if (!messagebox::askyesno(
            QStringLiteral("Última confirmación"),
            QStringLiteral("Se van a borrar %1 registro(s) de movimiento.\n\nEsto no se puede "
                           "deshacer. ¿Continuar?")
                .arg(m_total),
            this)) {
        return;
    }
    // Lives outside the try because the closing message needs the path of the backup. Exceptions
    // other than the two caught here leave the function, and the guard still releases the flag.
    ResultadoBorrarHistorial r;
    try {
        CursorDeEspera espera;
        // The store writes the safety copy itself, under the same write lock as the wipe.
        r = m_db.borrar_historial(m_stock->isChecked(), usuario());
    } catch (const ErrorDeRespaldo& e) {
        // The dialog stays open, so the user can free space or fix the folder and try again.
        messagebox::showerror(
            QStringLiteral("No se pudo respaldar"),
            QStringLiteral("No se pudo guardar el respaldo previo, así que no se borró nada:\n") +
                errores::texto_de(e),
            this);
        return;
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo borrar"), errores::texto_de(e), this);
        // A refusal can mean that something changed while the question was open. _armar asks about
        // the shift again, and the button shows the present state.
        _armar();
        return;
    }
    // Reached only when the store returned without throwing. The flag is set before accept, so it
    // is already true when the dialog's result is delivered.
    m_borrado = true;
    messagebox::showinfo(QStringLiteral("Historial borrado"),
                         QStringLiteral("El sistema quedó en cero.\n\nSe guardó un respaldo previo en:\n") +
                             q(r.respaldo),
                         this);
    accept();
}

} // namespace velmora::mantenimiento_qt
