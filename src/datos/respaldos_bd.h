#pragma once
// The automatic backups of the database: their names, the checked copy, the rotation that
// keeps the newest ones, and the periodic reminder to copy them off the computer.
//
// Threads: the interface thread calls these (the main window's timer, its exit and start-up
// steps); the copy reads through the calling thread's connection while other threads write.
#include <QDateTime>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}

namespace velmora {
class Database;
}

namespace velmora::respaldos_bd {

inline constexpr int INTERVALO_RESPALDO_PERIODICO_MS = 1200000;
inline constexpr int MAXIMO_RESPALDOS = 20;
inline constexpr const char* PREFIJO = "restaurante_respaldo_";
inline constexpr const char* PREFIJO_ANTES_DE_BORRAR = "antes_de_borrar_historial_";
inline constexpr const char* PREFIJO_ANTES_DE_IMPORTAR = "antes_de_importar_";
// A file must hold all three to be taken for one of this system's databases.
inline constexpr std::array<const char*, 3> TABLAS_ESPERADAS = {"ventas", "empleados", "productos"};
inline constexpr int DIAS_ENTRE_AVISOS_EXTERNOS = 30;
inline constexpr const char* CLAVE_ULTIMO_AVISO = "ultimo_aviso_respaldo_externo";

// PREFIJO, the moment as "%Y%m%d_%H%M%S" and ".db".
std::string nombre_de_respaldo(const QDateTime& ahora);
std::string nombre_de_respaldo();
// The copy taken before a history wipe; it is never rotated.
std::string nombre_antes_de_borrar_historial(const QDateTime& ahora);

// RESPALDOS_DIR, created when missing (owner-only on Linux: the copies hold password digests).
std::filesystem::path carpeta_de_respaldos();

// One automatic backup, then the rotation; the new file's path. A failed copy leaves no
// file and rotates nothing.
std::filesystem::path crear_respaldo(Database& db, int maximo = MAXIMO_RESPALDOS);
// The automatic backups, oldest first.
std::vector<std::filesystem::path> respaldos_ordenados();
// Deletes all but the newest `maximo`; a file that cannot be deleted stays. Never fails.
void limpiar_respaldos_antiguos(int maximo = MAXIMO_RESPALDOS);

// Whether the reminder is due; when it is, today is stored as the last reminder.
bool toca_avisar_del_respaldo_externo(Database& db, const QDateTime& ahora);
bool toca_avisar_del_respaldo_externo(Database& db);

// The whole database behind `origen` copied to `destino` through SQLite's online backup:
// written under a temporary name beside it (owner-only), checked with quick_check, flushed to
// the disk and only then renamed over `destino`. Safe to call from several threads at once,
// each with its own connection and destination. On any failure the temporary file is removed and the failure
// passes on; `destino` is never left half-written. Throws SQLite's or the store's errors.
void copiar_base(SQLite::Database& origen, const std::filesystem::path& destino);

// ---- importing a database file over the open one ----

// A chosen file read with SQLite (read-only) for the names of its tables.
struct RevisionDeImportacion
{
    enum class Estado {
        valida,
        ilegible, // SQLite could not read it: `detalle` says why, for the user
        ajena,    // a database, but one of TABLAS_ESPERADAS is missing
    };
    Estado estado = Estado::valida;
    std::string detalle;
};
RevisionDeImportacion revisar_para_importar(const std::filesystem::path& origen);

// The import's file work once the user confirmed: a checked online copy of `origen` beside the
// open file (on a second thread, through its own connection) and, at the same time, the safety
// copy of the open database; then `antes_de_cerrar`, close and one rename. Every failure is in
// the result (its `detalle` for the user), and a failure before the close leaves neither copy
// behind.
struct ResultadoImportacion
{
    enum class Fallo {
        ninguno,
        sin_archivo, // the database has no file (in memory): nothing changed
        leer,        // the chosen file could not be copied: nothing changed
        respaldar,   // the safety copy failed: nothing changed
        reemplazar,  // after close: the open file stays, the database is closed
    };
    Fallo fallo = Fallo::ninguno;
    std::string detalle;
    std::filesystem::path previo; // the safety copy
};
// The final rename; tests put one in that fails as another program's lock would.
using Renombrar = std::function<void(const std::filesystem::path& de, const std::filesystem::path& a)>;
ResultadoImportacion reemplazar_con(Database& db, const std::filesystem::path& origen,
                                    const std::function<void()>& antes_de_cerrar = {},
                                    const Renombrar& renombrar = {});

} // namespace velmora::respaldos_bd
