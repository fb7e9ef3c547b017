#include "datos/respaldos_bd.h"

#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/reloj.h"
#include "datos/rutas.h"
#include "plataforma/discos.h"

#include <SQLiteCpp/Backup.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <future>
#include <optional>
#include <set>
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
    for (const char* sufijo : {"-journal", "-wal", "-shm"}) {
        fs::remove(fs::path(temporal.string() + sufijo), ec);
    }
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

// ---- the copy's writes, gathered ----
//
// SQLite writes a copy one page at a time, one system call each; on a year of business that is
// most of the copy's time. The destination of a copy is opened through this thin layer over the
// platform's own VFS, which gathers consecutive writes into one call of up to TAMANO_TANDA
// bytes. Anything that could look at the file (a read, its size, a truncation, a sync, a lock
// released, a file control, the close) writes the gathered bytes first, so SQLite never sees
// the file other than as it wrote it. A failed write is kept and reported by every later call.
// Used only for the copy's own connection; the check after it reads through the plain VFS.

constexpr int TAMANO_TANDA = 64 * 1024; // the Unix VFS takes less than 128 KiB per write call

struct ArchivoAgrupado
{
    sqlite3_file base;
    sqlite3_file* real; // the platform's file, in the same allocation, just after this one
    char* tanda;
    int llenos;
    sqlite3_int64 desde;
    int error; // the first failed write, SQLITE_OK while none
};

sqlite3_vfs* g_vfs_real = nullptr;

ArchivoAgrupado* agrupado(sqlite3_file* f) { return reinterpret_cast<ArchivoAgrupado*>(f); }

int vaciar(ArchivoAgrupado* a)
{
    if (a->error == SQLITE_OK && a->llenos > 0) {
        a->error = a->real->pMethods->xWrite(a->real, a->tanda, a->llenos, a->desde);
    }
    a->llenos = 0;
    return a->error;
}

int agr_close(sqlite3_file* f)
{
    auto* a = agrupado(f);
    const int rc = vaciar(a);
    const int rc_real = a->real->pMethods->xClose(a->real);
    sqlite3_free(a->tanda);
    a->tanda = nullptr;
    return rc != SQLITE_OK ? rc : rc_real;
}

int agr_read(sqlite3_file* f, void* datos, int n, sqlite3_int64 desde)
{
    auto* a = agrupado(f);
    const int rc = vaciar(a);
    return rc != SQLITE_OK ? rc : a->real->pMethods->xRead(a->real, datos, n, desde);
}

int agr_write(sqlite3_file* f, const void* datos, int n, sqlite3_int64 desde)
{
    auto* a = agrupado(f);
    if (a->error != SQLITE_OK) {
        return a->error;
    }
    if (a->llenos > 0 && desde == a->desde + a->llenos && a->llenos + n <= TAMANO_TANDA) {
        std::memcpy(a->tanda + a->llenos, datos, static_cast<std::size_t>(n));
        a->llenos += n;
        return SQLITE_OK;
    }
    if (const int rc = vaciar(a); rc != SQLITE_OK) {
        return rc;
    }
    if (n >= TAMANO_TANDA) {
        return a->error = a->real->pMethods->xWrite(a->real, datos, n, desde);
    }
    std::memcpy(a->tanda, datos, static_cast<std::size_t>(n));
    a->llenos = n;
    a->desde = desde;
    return SQLITE_OK;
}

int agr_truncate(sqlite3_file* f, sqlite3_int64 tamano)
{
    auto* a = agrupado(f);
    const int rc = vaciar(a);
    return rc != SQLITE_OK ? rc : a->real->pMethods->xTruncate(a->real, tamano);
}

int agr_sync(sqlite3_file* f, int banderas)
{
    auto* a = agrupado(f);
    const int rc = vaciar(a);
    return rc != SQLITE_OK ? rc : a->real->pMethods->xSync(a->real, banderas);
}

int agr_file_size(sqlite3_file* f, sqlite3_int64* tamano)
{
    auto* a = agrupado(f);
    const int rc = vaciar(a);
    return rc != SQLITE_OK ? rc : a->real->pMethods->xFileSize(a->real, tamano);
}

int agr_lock(sqlite3_file* f, int nivel)
{
    return agrupado(f)->real->pMethods->xLock(agrupado(f)->real, nivel);
}

int agr_unlock(sqlite3_file* f, int nivel)
{
    auto* a = agrupado(f);
    const int rc = vaciar(a);
    const int rc_real = a->real->pMethods->xUnlock(a->real, nivel);
    return rc != SQLITE_OK ? rc : rc_real;
}

int agr_check_reserved_lock(sqlite3_file* f, int* reservado)
{
    return agrupado(f)->real->pMethods->xCheckReservedLock(agrupado(f)->real, reservado);
}

int agr_file_control(sqlite3_file* f, int op, void* arg)
{
    auto* a = agrupado(f);
    const int rc = vaciar(a);
    return rc != SQLITE_OK ? rc : a->real->pMethods->xFileControl(a->real, op, arg);
}

int agr_sector_size(sqlite3_file* f) { return agrupado(f)->real->pMethods->xSectorSize(agrupado(f)->real); }

int agr_device_characteristics(sqlite3_file* f)
{
    return agrupado(f)->real->pMethods->xDeviceCharacteristics(agrupado(f)->real);
}

// Version 1: no shared memory and no memory map, so a copy can never turn to WAL or be read
// past the gathered writes; the copy's connection needs neither.
const sqlite3_io_methods METODOS_AGRUPADOS = {
    1,
    agr_close,
    agr_read,
    agr_write,
    agr_truncate,
    agr_sync,
    agr_file_size,
    agr_lock,
    agr_unlock,
    agr_check_reserved_lock,
    agr_file_control,
    agr_sector_size,
    agr_device_characteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int agr_open(sqlite3_vfs*, const char* nombre, sqlite3_file* f, int banderas, int* banderas_salida)
{
    auto* a = agrupado(f);
    a->base.pMethods = nullptr;
    a->real = reinterpret_cast<sqlite3_file*>(a + 1);
    a->tanda = nullptr;
    a->llenos = 0;
    a->desde = 0;
    a->error = SQLITE_OK;
    const int rc = g_vfs_real->xOpen(g_vfs_real, nombre, a->real, banderas, banderas_salida);
    if (rc != SQLITE_OK) {
        if (a->real->pMethods) {
            a->real->pMethods->xClose(a->real);
        }
        return rc;
    }
    a->tanda = static_cast<char*>(sqlite3_malloc(TAMANO_TANDA));
    if (!a->tanda) {
        a->real->pMethods->xClose(a->real);
        return SQLITE_NOMEM;
    }
    a->base.pMethods = &METODOS_AGRUPADOS;
    return SQLITE_OK;
}

int agr_delete(sqlite3_vfs*, const char* nombre, int sync)
{
    return g_vfs_real->xDelete(g_vfs_real, nombre, sync);
}
int agr_access(sqlite3_vfs*, const char* nombre, int banderas, int* salida)
{
    return g_vfs_real->xAccess(g_vfs_real, nombre, banderas, salida);
}
int agr_full_pathname(sqlite3_vfs*, const char* nombre, int n, char* salida)
{
    return g_vfs_real->xFullPathname(g_vfs_real, nombre, n, salida);
}
int agr_randomness(sqlite3_vfs*, int n, char* salida)
{
    return g_vfs_real->xRandomness(g_vfs_real, n, salida);
}
int agr_sleep(sqlite3_vfs*, int micros) { return g_vfs_real->xSleep(g_vfs_real, micros); }
int agr_current_time(sqlite3_vfs*, double* ahora) { return g_vfs_real->xCurrentTime(g_vfs_real, ahora); }
int agr_last_error(sqlite3_vfs*, int n, char* salida)
{
    return g_vfs_real->xGetLastError ? g_vfs_real->xGetLastError(g_vfs_real, n, salida) : 0;
}
void* agr_dl_open(sqlite3_vfs*, const char* nombre) { return g_vfs_real->xDlOpen(g_vfs_real, nombre); }
void agr_dl_error(sqlite3_vfs*, int n, char* salida) { g_vfs_real->xDlError(g_vfs_real, n, salida); }
void (*agr_dl_sym(sqlite3_vfs*, void* biblioteca, const char* simbolo))(void)
{
    return g_vfs_real->xDlSym(g_vfs_real, biblioteca, simbolo);
}
void agr_dl_close(sqlite3_vfs*, void* biblioteca) { g_vfs_real->xDlClose(g_vfs_real, biblioteca); }

constexpr const char* VFS_DE_COPIA = "velmora_copia";

// Registered once, over the default VFS of the moment (never as the default itself).
const char* vfs_de_copia()
{
    static const bool registrado = [] {
        sqlite3_initialize();
        g_vfs_real = sqlite3_vfs_find(nullptr);
        static sqlite3_vfs vfs{};
        vfs.iVersion = 1;
        vfs.szOsFile = static_cast<int>(sizeof(ArchivoAgrupado)) + g_vfs_real->szOsFile;
        vfs.mxPathname = g_vfs_real->mxPathname;
        vfs.zName = VFS_DE_COPIA;
        vfs.xOpen = agr_open;
        vfs.xDelete = agr_delete;
        vfs.xAccess = agr_access;
        vfs.xFullPathname = agr_full_pathname;
        vfs.xDlOpen = agr_dl_open;
        vfs.xDlError = agr_dl_error;
        vfs.xDlSym = agr_dl_sym;
        vfs.xDlClose = agr_dl_close;
        vfs.xRandomness = agr_randomness;
        vfs.xSleep = agr_sleep;
        vfs.xCurrentTime = agr_current_time;
        vfs.xGetLastError = agr_last_error;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    return registrado ? VFS_DE_COPIA : nullptr;
}

// The gathered writes of the copy's main file are all on the file, or the failure passes on.
void terminar_escrituras(SQLite::Database& copia)
{
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(copia.getHandle(), "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f ||
        f->pMethods != &METODOS_AGRUPADOS) {
        return; // opened through the plain VFS: every write already went through
    }
    if (const int rc = vaciar(agrupado(f)); rc != SQLITE_OK) {
        throw SQLite::Exception(sqlite3_errstr(rc), rc);
    }
}

// Turns the finished copy into a plain single file (no -wal or -shm beside it), checks it with
// quick_check and puts it on the disk. The flush runs on its own thread while the check reads
// the same pages from memory: the copy is kept only when both succeeded.
void revisar_y_asentar(const fs::path& ruta)
{
    SQLite::Database copia(ruta.string(), SQLite::OPEN_READWRITE);
    copia.exec("PRAGMA synchronous = OFF"); // the flush below makes it durable, once
    copia.exec("PRAGMA journal_mode = DELETE");
    auto asentada = std::async(std::launch::async, [&ruta] { return plataforma::asentar_en_disco(ruta); });
    SQLite::Statement st(copia, "PRAGMA quick_check");
    std::string resultado = st.executeStep() ? st.getColumn(0).getString() : std::string();
    if (resultado != "ok") {
        throw ErrorDelAlmacen("La copia de la base de datos no pasó la revisión: " + resultado,
                              SQLITE_CORRUPT, SQLITE_CORRUPT);
    }
    if (!asentada.get()) {
        fallo_de_archivo("No se pudo escribir en el disco " + ruta.string(),
                         std::make_error_code(std::errc::io_error));
    }
}

} // namespace

void copiar_base(SQLite::Database& origen, const fs::path& destino)
{
    const fs::path temporal = fs::path(destino.string() + ".parcial");
    preparar_temporal(temporal);
    try {
        {
            const std::string nombre_temporal = temporal.string();
            SQLite::Database copia(nombre_temporal.c_str(), SQLite::OPEN_READWRITE, 0, vfs_de_copia());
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
            terminar_escrituras(copia);
        }
        // On the disk before it takes its name: a power cut never leaves a named copy half-written.
        revisar_y_asentar(temporal);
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

std::string nombre_de_respaldo(const QDateTime& ahora) { return std::string(PREFIJO) + sello(ahora) + ".db"; }

std::string nombre_de_respaldo() { return nombre_de_respaldo(reloj::ahora()); }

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
    std::sort(r.begin(), r.end(),
              [](const fs::path& a, const fs::path& b) { return a.string() < b.string(); });
    return r;
}

void limpiar_respaldos_antiguos(int maximo)
{
    if (maximo <= 0) {
        return;
    }
    const auto todos = respaldos_ordenados();
    const std::size_t sobran =
        todos.size() > static_cast<std::size_t>(maximo) ? todos.size() - static_cast<std::size_t>(maximo) : 0;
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

RevisionDeImportacion revisar_para_importar(const fs::path& origen)
{
    RevisionDeImportacion r;
    std::set<std::string> tablas;
    try {
        SQLite::Database archivo(origen.string(), SQLite::OPEN_READONLY);
        SQLite::Statement st(archivo, "SELECT name FROM sqlite_master WHERE type = 'table'");
        while (st.executeStep()) {
            tablas.insert(st.getColumn(0).getString());
        }
    } catch (const std::exception& e) {
        r.estado = RevisionDeImportacion::Estado::ilegible;
        r.detalle = texto_para_el_usuario(e);
        return r;
    }
    for (const char* tabla : TABLAS_ESPERADAS) {
        if (!tablas.count(tabla)) {
            r.estado = RevisionDeImportacion::Estado::ajena;
            return r;
        }
    }
    return r;
}

namespace {

void quitar_sin_fallar(const fs::path& ruta)
{
    std::error_code ec;
    fs::remove(ruta, ec);
}

} // namespace

ResultadoImportacion reemplazar_con(Database& db, const fs::path& origen,
                                    const std::function<void()>& antes_de_cerrar, const Renombrar& renombrar)
{
    ResultadoImportacion r;
    const auto fallar = [&r](ResultadoImportacion::Fallo f, std::string detalle) {
        r.fallo = f;
        r.detalle = std::move(detalle);
        return r;
    };
    // A database in memory has no file to replace; DB_PATH may be some other business's file.
    const auto destino = db.archivo_abierto();
    if (!destino) {
        return fallar(ResultadoImportacion::Fallo::sin_archivo,
                      "La base de datos abierta no está guardada en un archivo.");
    }
    const fs::path temporal(destino->string() + ".importando");
    // The two copies read through different connections and write different files, so the chosen
    // file's copy runs beside the safety copy instead of before it: the import then waits for
    // the longer of the two checked copies, not for their sum.
    auto copia_elegida = std::async(std::launch::async, [&origen, &temporal] {
        // An online copy from the chosen file's own connection: its WAL content comes along and
        // the copy is checked before it is kept.
        SQLite::Database archivo(origen.string(), SQLite::OPEN_READONLY);
        copiar_base(archivo, temporal);
    });
    std::optional<std::string> sin_respaldo;
    try {
        r.previo =
            carpeta_de_respaldos() / (std::string(PREFIJO_ANTES_DE_IMPORTAR) + sello(reloj::ahora()) + ".db");
        db.respaldar_a(r.previo);
    } catch (const std::exception& e) {
        sin_respaldo = texto_para_el_usuario(e);
    }
    try {
        copia_elegida.get();
    } catch (const std::exception& e) {
        quitar_sin_fallar(temporal);
        if (!sin_respaldo) {
            // Nothing is replaced, so the copy just taken of the open database has no use.
            quitar_sin_fallar(r.previo);
        }
        r.previo.clear();
        return fallar(ResultadoImportacion::Fallo::leer, texto_para_el_usuario(e));
    }
    if (sin_respaldo) {
        quitar_sin_fallar(temporal);
        return fallar(ResultadoImportacion::Fallo::respaldar, *sin_respaldo);
    }
    try {
        if (antes_de_cerrar) {
            antes_de_cerrar();
        }
        db.close();
        const fs::path wal(destino->string() + "-wal");
        std::error_code ec;
        if (fs::exists(wal, ec) && fs::file_size(wal, ec) > 0 && !ec) {
            // Our own log was merged by close(): what is left there belongs to another program.
            throw std::runtime_error("Otro programa tiene abierta la base de datos.");
        }
        for (const char* sufijo : {"-wal", "-shm", "-journal"}) {
            quitar_sin_fallar(fs::path(destino->string() + sufijo));
        }
        // copiar_base put the copy on the disk before naming it: the rename is all that is left.
        if (renombrar) {
            renombrar(temporal, *destino);
        } else {
            fs::rename(temporal, *destino);
        }
    } catch (const std::exception& e) {
        quitar_sin_fallar(temporal);
        return fallar(ResultadoImportacion::Fallo::reemplazar, texto_para_el_usuario(e));
    }
    return r;
}

} // namespace velmora::respaldos_bd
