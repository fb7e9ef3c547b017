#include "datos/respaldos_bd.h"

#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/reloj.h"
#include "datos/rutas.h"
#include "plataforma/discos.h"

#include <SQLiteCpp/Backup.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <system_error>

namespace velmora::respaldos_bd {

namespace fs = std::filesystem;

namespace {

constexpr auto SOLO_DUENO_ARCHIVO = fs::perms::owner_read | fs::perms::owner_write;
constexpr auto SOLO_DUENO_CARPETA = fs::perms::owner_all;

std::string sello(const QDateTime& ahora)
{
    return ahora.toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString();
}

[[noreturn]] void fallo_de_archivo(const std::string& que, const std::error_code& ec)
{
    throw ErrorDelAlmacen(que + ": " + ec.message(), SQLITE_IOERR, SQLITE_IOERR);
}

void quitar_temporal(const fs::path& temporal) noexcept
{
    std::error_code ec;
    fs::remove(temporal, ec);
    fs::remove(fs::path(temporal.string() + "-journal"), ec);
}

// An empty file only its owner can read, so the copy is never readable by others, not
// even while it is being written.
void preparar_temporal(const fs::path& temporal)
{
    quitar_temporal(temporal);
    {
        std::ofstream f(temporal, std::ios::binary | std::ios::trunc);
        if (!f) {
            fallo_de_archivo("No se pudo crear " + temporal.string(),
                             std::make_error_code(std::errc::permission_denied));
        }
    }
    std::error_code ec;
    fs::permissions(temporal, SOLO_DUENO_ARCHIVO, fs::perm_options::replace, ec);
    if (ec) {
        quitar_temporal(temporal);
        fallo_de_archivo("No se pudo proteger " + temporal.string(), ec);
    }
}

void revisar_copia(const fs::path& ruta)
{
    SQLite::Database copia(ruta.string(), SQLite::OPEN_READWRITE);
    SQLite::Statement st(copia, "PRAGMA quick_check");
    std::string resultado = st.executeStep() ? st.getColumn(0).getString() : std::string();
    if (resultado != "ok") {
        throw ErrorDelAlmacen("La copia de la base de datos no pasó la revisión: " + resultado, SQLITE_CORRUPT,
                              SQLITE_CORRUPT);
    }
}

} // namespace

void copiar_base(SQLite::Database& origen, const fs::path& destino)
{
    const fs::path temporal = fs::path(destino.string() + ".parcial");
    preparar_temporal(temporal);
    try {
        {
            SQLite::Database copia(temporal.string(), SQLite::OPEN_READWRITE);
            // A half-written temporary file is deleted, never repaired: it needs no journal, and it
            // is flushed to the disk once, below, instead of at every commit.
            copia.exec("PRAGMA journal_mode = OFF");
            copia.exec("PRAGMA synchronous = OFF");
            {
                SQLite::Backup respaldo(copia, "main", origen, "main");
                // Every page in one step: the copy is one consistent state, WAL content included.
                const int res = respaldo.executeStep(-1);
                if (res != SQLITE_DONE) {
                    throw SQLite::Exception(sqlite3_errstr(res), res);
                }
            }
            // A plain single file: no -wal or -shm beside the copy.
            copia.exec("PRAGMA journal_mode = DELETE");
        }
        revisar_copia(temporal);
        // On the disk before it takes its name: a power cut never leaves a named copy half-written.
        if (!plataforma::asentar_en_disco(temporal)) {
            fallo_de_archivo("No se pudo escribir en el disco " + temporal.string(),
                             std::make_error_code(std::errc::io_error));
        }
        std::error_code ec;
        fs::rename(temporal, destino, ec);
        if (ec) {
            fallo_de_archivo("No se pudo guardar " + destino.string(), ec);
        }
    } catch (...) {
        quitar_temporal(temporal);
        throw;
    }
}

std::string nombre_de_respaldo(const QDateTime& ahora)
{
    return std::string(PREFIJO) + sello(ahora) + ".db";
}

std::string nombre_de_respaldo()
{
    return nombre_de_respaldo(reloj::ahora());
}

std::string nombre_antes_de_borrar_historial(const QDateTime& ahora)
{
    return std::string(PREFIJO_ANTES_DE_BORRAR) + sello(ahora) + ".db";
}

fs::path carpeta_de_respaldos()
{
    const fs::path carpeta = rutas::respaldos_dir();
    std::error_code ec;
    if (fs::is_directory(carpeta, ec)) {
        return carpeta;
    }
    fs::create_directories(carpeta, ec);
    if (ec) {
        fallo_de_archivo("No se pudo crear la carpeta " + carpeta.string(), ec);
    }
    fs::permissions(carpeta, SOLO_DUENO_CARPETA, fs::perm_options::replace, ec);
    if (ec) {
        fallo_de_archivo("No se pudo proteger la carpeta " + carpeta.string(), ec);
    }
    return carpeta;
}

fs::path crear_respaldo(Database& db, int maximo)
{
    const fs::path ruta = carpeta_de_respaldos() / nombre_de_respaldo();
    db.respaldar_a(ruta);
    limpiar_respaldos_antiguos(maximo);
    return ruta;
}

std::vector<fs::path> respaldos_ordenados()
{
    std::vector<fs::path> r;
    const std::string prefijo = minusculas_ascii(PREFIJO);
    std::error_code ec;
    fs::directory_iterator it(rutas::respaldos_dir(), ec);
    if (ec) {
        return r;
    }
    // Stepped with an error code: listing the folder never throws.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        const auto& entrada = *it;
        // Matched without regard to case, as Windows matches file names.
        const std::string nombre = minusculas_ascii(entrada.path().filename().string());
        if (nombre.size() >= prefijo.size() + 3 && nombre.compare(0, prefijo.size(), prefijo) == 0 &&
            nombre.compare(nombre.size() - 3, 3, ".db") == 0) {
            std::error_code ec_tipo;
            if (entrada.is_regular_file(ec_tipo)) {
                r.push_back(entrada.path());
            }
        }
    }
    std::sort(r.begin(), r.end(), [](const fs::path& a, const fs::path& b) { return a.string() < b.string(); });
    return r;
}

void limpiar_respaldos_antiguos(int maximo)
{
    if (maximo <= 0) {
        return;
    }
    const auto todos = respaldos_ordenados();
    const std::size_t sobran = todos.size() > static_cast<std::size_t>(maximo)
                                   ? todos.size() - static_cast<std::size_t>(maximo)
                                   : 0;
    for (std::size_t i = 0; i < sobran; ++i) {
        std::error_code ec;
        fs::remove(todos[i], ec); // a locked file stays, without a word
    }
}

bool toca_avisar_del_respaldo_externo(Database& db, const QDateTime& ahora)
{
    const std::string guardado = db.config_texto(CLAVE_ULTIMO_AVISO);
    if (!guardado.empty()) {
        const QDate fecha = QDate::fromString(QString::fromStdString(guardado), QStringLiteral("yyyy-MM-dd"));
        if (fecha.isValid() && fecha.daysTo(ahora.date()) < DIAS_ENTRE_AVISOS_EXTERNOS) {
            return false;
        }
    }
    db.set_config(CLAVE_ULTIMO_AVISO, reloj::fecha_de(ahora.date()));
    return true;
}

bool toca_avisar_del_respaldo_externo(Database& db)
{
    return toca_avisar_del_respaldo_externo(db, reloj::ahora());
}

} // namespace velmora::respaldos_bd
