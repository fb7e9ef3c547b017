#pragma once
// The database maintenance of the administrators' "BD" menu: export, import, removing the
// sample data, the purge dialog and the history wipe. The data work belongs to the store; this
// module adds the file handling, the questions, the counts shown and the messages.
//
// Interface thread only. Everything here blocks it briefly (the copies, the VACUUM) under a
// wait cursor; the online backup stays consistent while the tablet threads write.
#include "datos/respaldos_bd.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class Database;

namespace mantenimiento_qt {

using EmpleadoGetter = Pantalla::EmpleadoGetter;

inline constexpr char PALABRA_CONFIRMACION[] = "BORRAR";
inline constexpr char FILTROS_BD[] = "Base de datos SQLite (*.db);;Todos los archivos (*.*)";

struct EtiquetaHistorial
{
    const char* tabla;
    const char* etiqueta;
};
extern const std::vector<EtiquetaHistorial> ETIQUETAS_HISTORIAL;

// What asks the user for a number (files are asked through selector_archivos_qt). Tests
// replace it; an empty member is the real one.
struct Elector
{
    // (parent, title, prompt, first value, least, greatest) -> the number, nothing when cancelled
    std::function<std::optional<int>(QWidget*, const QString&, const QString&, int, int, int)> entero;
};
// Installs an elector and returns the one it replaces.
Elector poner_elector(Elector nuevo);

// The file operations that can fail under another program's lock. Tests replace them.
struct Archivos
{
    std::function<void(const std::filesystem::path& de, const std::filesystem::path& a)> renombrar;
    std::function<bool(const std::filesystem::path&)> borrar; // false: left in place
};
Archivos poner_archivos(Archivos nuevos);

// The file the database has open, or DB_PATH when it has none (in memory) or cannot tell.
std::filesystem::path ruta_de(Database& db);
// The file the database has open; nothing when it is in memory or cannot tell.
std::optional<std::filesystem::path> archivo_abierto(Database& db);

// "%.2f" of bytes in MB of 1048576, with "." whatever the locale.
QString megas(std::uintmax_t bytes);

bool exportar_bd(QWidget* padre, Database& db);
// True when the open file was replaced; `antes_de_cerrar` (the window's import-close step)
// runs just before the database object is closed. The caller then closes the main window.
bool importar_bd(QWidget* padre, Database& db, const std::function<void()>& antes_de_cerrar = {});
// The import's file work once the user confirmed (respaldos_bd::reemplazar_con), with the
// rename of the installed Archivos.
using ResultadoImportacion = respaldos_bd::ResultadoImportacion;
ResultadoImportacion reemplazar_con(Database& db, const std::filesystem::path& origen,
                                    const std::function<void()>& antes_de_cerrar = {});

bool eliminar_bd_ejemplo(QWidget* padre, Database& db, const EmpleadoGetter& empleado_getter = {});

// The plain files of one of the purge's folders.
struct Carpeta
{
    QString nombre;
    std::filesystem::path ruta;
};
std::vector<Carpeta> carpetas_de_depuracion();

class DialogoDepurar : public Dialogo
{
    Q_OBJECT
  public:
    DialogoDepurar(QWidget* padre, Database& db, EmpleadoGetter empleado_getter = {});

    void actualizar();
    void _optimizar();
    void _vaciar();
    void _auditoria();

    QLabel* linea_tamano() const { return m_tamano; }
    QLabel* linea_archivos() const { return m_archivos; }
    QLabel* linea_auditoria() const { return m_auditoria; }
    QPushButton* boton_optimizar() const { return m_optimizar; }
    QPushButton* boton_vaciar() const { return m_vaciar; }
    QPushButton* boton_auditoria() const { return m_borrar_auditoria; }

  private:
    std::optional<std::string> usuario() const;

    Database& m_db;
    EmpleadoGetter m_empleado_getter;
    bool m_ocupado = false;
    QLabel* m_tamano = nullptr;
    QLabel* m_archivos = nullptr;
    QLabel* m_auditoria = nullptr;
    QPushButton* m_optimizar = nullptr;
    QPushButton* m_vaciar = nullptr;
    QPushButton* m_borrar_auditoria = nullptr;
};

// The count box's text for a count of the thirteen history tables.
QString texto_del_conteo(const std::vector<std::pair<std::string, std::int64_t>>& conteo);

class DialogoBorrarHistorial : public Dialogo
{
    Q_OBJECT
  public:
    DialogoBorrarHistorial(QWidget* padre, Database& db, EmpleadoGetter empleado_getter = {});

    bool borrado() const { return m_borrado; }
    void actualizar();
    void _armar();
    void _borrar();

    QLabel* caja_conteo() const { return m_conteo; }
    QLabel* avisos() const { return m_avisos; }
    QWidget* grupo_avisos() const { return m_grupo_avisos; }
    QLineEdit* campo_palabra() const { return m_palabra; }
    QCheckBox* casilla_stock() const { return m_stock; }
    QPushButton* boton_borrar() const { return m_borrar; }
    std::int64_t total() const { return m_total; }

  private:
    std::optional<std::string> usuario() const;

    Database& m_db;
    EmpleadoGetter m_empleado_getter;
    bool m_borrado = false;
    bool m_ocupado = false;
    std::int64_t m_total = 0;
    QLabel* m_conteo = nullptr;
    QLabel* m_avisos = nullptr;
    QWidget* m_grupo_avisos = nullptr;
    QLineEdit* m_palabra = nullptr;
    QCheckBox* m_stock = nullptr;
    QPushButton* m_borrar = nullptr;
};

} // namespace mantenimiento_qt
} // namespace velmora
