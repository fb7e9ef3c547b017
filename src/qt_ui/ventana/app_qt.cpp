// The start-up of the desktop program and the application-wide error hook.
#include "qt_ui/ventana/app_qt.h"

#include "datos/database.h"
#include "datos/errores.h"
#include "datos/reloj.h"
#include "datos/rutas.h"
#include "plataforma/causas.h"
#include "plataforma/fuentes.h"
#include "plataforma/red.h"
#include "plataforma/registro_errores.h"
#include "plataforma/texto_plano.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/espera_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/trabajo_qt.h"
#include "qt_ui/ventana/login_qt.h"
#include "qt_ui/ventana/primer_arranque_qt.h"
#include "qt_ui/ventana/sistema_qt.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QThread>
#include <QTranslator>

#include <sqlite3.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>

namespace velmora::app_qt {

namespace {

QPointer<VentanaPrincipal>& viva()
{
    static QPointer<VentanaPrincipal> v;
    return v;
}

void escribir_en_el_registro(const QString& bloque) noexcept
{
    try {
        const auto ruta = rutas::en_programa("errores.log");
        // A program started on a database named so must not append to (and close) its own file.
        if (Database::es_archivo_en_uso(ruta)) {
            return;
        }
        QFile log(QString::fromStdString(ruta.string()));
        if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
            log.write(bloque.toUtf8());
        }
    } catch (...) {
        // A log that cannot be written still leaves the box.
    }
}

// The application object that catches what a handler lets escape (a keystroke running a
// search, a paint that reads the store): the hook gets it and the loop goes on.
class Aplicacion : public QApplication
{
  public:
    using QApplication::QApplication;

    bool notify(QObject* receptor, QEvent* evento) override
    {
        try {
            return QApplication::notify(receptor, evento);
        } catch (...) {
            errores::anotar_excepcion(std::current_exception(), QStringLiteral("evento de la interfaz"));
            return false;
        }
    }
};

[[noreturn]] void al_terminar()
{
    QString tipo = QStringLiteral("Terminación");
    QString mensaje = QStringLiteral("El programa terminó sin un error conocido.");
    if (const auto e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            tipo = QStringLiteral("std::exception");
            mensaje = QString::fromUtf8(x.what());
        } catch (...) {
            tipo = QStringLiteral("Desconocido");
            mensaje = QStringLiteral("Error desconocido");
        }
    }
    escribir_en_el_registro(bloque_de_error(tipo, mensaje, QStringLiteral("std::terminate")));
    std::abort();
}

// SQLite's codes for a file or folder that cannot be written. A path that is a folder itself is
// no database at all: that one goes to the hook like any other failure to open.
bool es_de_escritura(const ErrorDelAlmacen& e, const std::string& archivo)
{
    const int codigo = e.codigo() & 0xff;
    std::error_code ec;
    return codigo == SQLITE_READONLY || codigo == SQLITE_PERM ||
           (codigo == SQLITE_CANTOPEN && !std::filesystem::is_directory(archivo, ec));
}

// Neither a shift nor a sale could be recorded, so start-up ends here, before the sign-in, as
// for a file that cannot be opened.
void avisar_sin_escritura(const std::string& archivo, const ErrorDelAlmacen& e)
{
    causas::anotar_original("SQLite " + std::to_string(e.codigo_extendido()), e.what());
    std::error_code ec;
    const auto absoluta = std::filesystem::absolute(archivo, ec);
    messagebox::showerror(
        QStringLiteral("No se puede usar la base de datos"),
        QStringLiteral("No se puede escribir en la base de datos «%1»: revisa que el archivo y "
                       "su carpeta no sean de solo lectura y que tengas permiso de escribir en "
                       "ellos.")
            .arg(QString::fromStdString((ec ? std::filesystem::path(archivo) : absoluta).string())),
        nullptr);
}

} // namespace

QString bloque_de_error(const QString& tipo, const QString& mensaje, const QString& rastro)
{
    const QString fin = QString::fromLatin1(plataforma::FIN_DE_LINEA);
    QString b = fin;
    b += QStringLiteral("--- ") + QString::fromStdString(reloj::ahora_texto()) + QStringLiteral(" ---") + fin;
    b += QStringLiteral("Rastro (lo más externo primero):") + fin;
    const QStringList lugares = rastro.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lugares.isEmpty()) {
        b += QStringLiteral("  (sin detalle)") + fin;
    }
    for (const QString& lugar : lugares) {
        b += QStringLiteral("  en ") + lugar + fin;
    }
    QString linea = tipo + QStringLiteral(": ") + mensaje;
    linea.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    linea.replace(QLatin1Char('\n'), fin);
    b += linea + fin;
    return b;
}

void _anotar_error(const QString& tipo, const QString& mensaje, const QString& rastro)
{
    try {
        escribir_en_el_registro(bloque_de_error(tipo, mensaje, rastro));
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (app && QThread::currentThread() == app->thread()) {
            messagebox::showerror(
                QStringLiteral("Ocurrió un error inesperado"),
                QStringLiteral("Algo no salió bien y la acción no se completó. Se guardó el detalle "
                               "en errores.log — si el problema sigue, compártelo con soporte.\n\n") +
                    mensaje,
                nullptr);
        }
    } catch (...) {
        // The hook never raises.
    }
}

void instalar_gancho()
{
    errores::fijar_gancho(&_anotar_error);
    // Failures nobody at the screen must answer (a kitchen paper that did not print) and the
    // libraries' own words behind a Spanish sentence: the log only, without a box.
    registro_errores::fijar_destino([](const std::string& tipo, const std::string& mensaje,
                                       const std::string& donde) {
        escribir_en_el_registro(bloque_de_error(QString::fromStdString(tipo), QString::fromStdString(mensaje),
                                                QString::fromStdString(donde)));
    });
    std::set_terminate(&al_terminar);
}

QTranslator* cargar_traducciones_de_qt()
{
    auto* app = QCoreApplication::instance();
    auto* traductor = new QTranslator(app);
    if (!traductor->load(QLocale(QLocale::Spanish, QLocale::Mexico), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(traductor)) {
        delete traductor; // the dialogs stay in English: nothing else depends on it
        return nullptr;
    }
    return traductor;
}

bool hace_falta_estrenar(Database& db) { return !db.hay_empleados(); }

bool estrenar(Database& db)
{
    if (!hace_falta_estrenar(db)) {
        return true;
    }
    const auto [nombre, logo] = primer_arranque_qt::pedir_nombre_y_logo(
        nullptr, [](const std::string& ruta) { return sistema_qt::guardar_logo(ruta); });
    db.set_config("nombre_farmacia", nombre);
    if (!logo.empty()) {
        db.set_config("logo_path", logo);
    }
    return primer_arranque_qt::crear_primer_admin(db);
}

bool resolver_turno(Database& db, const FilaEmpleado& empleado, QWidget* padre)
{
    // A failed read escapes to the hook: the register cannot sell without a shift.
    if (db.turno_abierto()) {
        return true;
    }
    const std::string usuario = empleado.texto("usuario");
    return caja_qt::abrir_turno(padre, db,
                                usuario.empty() ? std::nullopt : std::optional<std::string>(usuario));
}

VentanaPrincipal* ventana_viva() { return viva().data(); }

void fijar_ventana_viva(VentanaPrincipal* ventana) { viva() = ventana; }

int main(int argc, char** argv)
{
    // Before the application object starts any thread.
    plataforma::preparar_red();
    instalar_gancho();
    Aplicacion app(argc, argv);
    return arrancar(argc, argv);
}

int arrancar(int argc, char** argv)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Amounts read "$ 1,234.50" whatever the machine's own language.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    // The file chooser's and the message boxes' own words in Spanish too, whatever the machine's.
    cargar_traducciones_de_qt();
    fuentes::mapear_fuentes_de_interfaz();
    campos_qt::que_las_cantidades_se_reemplacen(app);
    // The dialogs before the window must not end the loop they never started.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    std::unique_ptr<Database> db;
    int resultado = 0;
    try {
        const std::string archivo = argc > 1 ? std::string(argv[1]) : std::string("restaurante.db");
        try {
            CursorDeEspera espera;
            db = std::make_unique<Database>(archivo);
            db->comprobar_escritura();
        } catch (const ErrorDelAlmacen& e) {
            if (!es_de_escritura(e, archivo)) {
                throw;
            }
            avisar_sin_escritura(archivo, e);
            return 1;
        }
        estilos_qt::cargar_apariencia(*db);
        if (!estrenar(*db)) {
            return 0;
        }
        std::optional<FilaEmpleado> empleado;
        {
            VentanaLogin login(*db);
            if (login.exec() != QDialog::Accepted || !login.empleado()) {
                return 0;
            }
            empleado = login.empleado();
        }
        if (!resolver_turno(*db, *empleado)) {
            return 0;
        }
        auto* ventana = new VentanaPrincipal(*db, *empleado);
        ventana->setAttribute(Qt::WA_DeleteOnClose);
        fijar_ventana_viva(ventana);
        ventana->showMaximized();
        ventana->iniciar_buscador();
        ventana->arrancar_servicio_de_tablets();
        ventana->avisar_del_respaldo_externo();
        QGuiApplication::setQuitOnLastWindowClosed(true);
        resultado = QApplication::exec();
    } catch (...) {
        errores::anotar_excepcion(std::current_exception(), QStringLiteral("arranque del programa"));
        resultado = 1;
    }
    delete ventana_viva();
    // Background jobs end on their own; the store must outlive none of them for long.
    trabajo::esperar(3000);
    return resultado;
}

} // namespace velmora::app_qt
