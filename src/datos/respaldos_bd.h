#pragma once
// The automatic backups of the database: their names, the checked copy, the rotation that
// keeps the newest ones, and the periodic reminder to copy them off the computer.
//
// Threads: the interface thread calls these (the main window's timer, its exit and start-up
// steps); the copy reads through the calling thread's connection while other threads write.
#include <QDateTime>

#include <cstdint>
#include <filesystem>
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

} // namespace velmora::respaldos_bd
