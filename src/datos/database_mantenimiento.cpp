// Maintenance of the file: compaction, checked copies and the history wipe that keeps the
// catalogues.
#include "datos/auditoria.h"
#include "datos/database.h"
#include "datos/reloj.h"
#include "datos/respaldos_bd.h"
#include "datos/sql.h"

#include <sqlite3.h>

#include <algorithm>

namespace velmora {

namespace {

// Pending reservations still ahead are bookings, not history: the wipe keeps them.
constexpr const char* RESERVACIONES_QUE_SE_BORRAN = "NOT (estado = 'Pendiente' AND fecha_hora > ?)";

ConteoHistorial contar_tablas(SQLite::Database& c, const std::string& ahora)
{
    ConteoHistorial conteo;
    for (const char* tabla : TABLAS_HISTORIAL) {
        std::string sql = std::string("SELECT COUNT(*) FROM ") + tabla;
        const bool reservaciones = std::string_view(tabla) == "reservaciones";
        if (reservaciones) {
            sql += std::string(" WHERE ") + RESERVACIONES_QUE_SE_BORRAN;
        }
        SQLite::Statement st(c, sql);
        if (reservaciones) {
            st.bind(1, ahora);
        }
        st.executeStep();
        conteo.emplace_back(tabla, st.getColumn(0).getInt64());
    }
    return conteo;
}

std::int64_t cuenta_de(const ConteoHistorial& conteo, std::string_view tabla)
{
    for (const auto& [nombre, n] : conteo) {
        if (nombre == tabla) {
            return n;
        }
    }
    return 0;
}

// The same file, whether it exists yet or not, by whatever path it is named.
bool misma_ruta(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec)) {
        return true;
    }
    std::error_code ec_a;
    std::error_code ec_b;
    const auto canonica_a = std::filesystem::weakly_canonical(a, ec_a);
    const auto canonica_b = std::filesystem::weakly_canonical(b, ec_b);
    return !ec_a && !ec_b && canonica_a == canonica_b;
}

// The safety copy of a second wipe within the same second must not replace the first
// one, which still holds the history: it takes the next free name instead.
std::filesystem::path copia_sin_pisar(const std::filesystem::path& carpeta, const std::string& nombre)
{
    const std::string base = nombre.substr(0, nombre.size() - 3); // without ".db"
    std::filesystem::path ruta = carpeta / nombre;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(ruta, ec); ++n) {
        ruta = carpeta / (base + "_" + std::to_string(n) + ".db");
    }
    return ruta;
}

// Folds the log into the file and empties it. A reader of another thread may keep part of the
// log for itself; what it keeps is simply measured as the -wal's size.
void asentar_diario(SQLite::Database& c)
{
    SQLite::Statement st(c, "PRAGMA wal_checkpoint(TRUNCATE)");
    while (st.executeStep()) {
    }
}

} // namespace

void Database::optimizar_bd(const std::optional<std::string>& empleado_usuario)
{
    // VACUUM cannot run inside a transaction: the audit row commits first, on its own.
    registrar_auditoria(empleado_usuario, accion::OPTIMIZAR_BD, std::string("sistema"), std::nullopt,
                        "Se optimizó (VACUUM) la base de datos.");
    en_conexion([](SQLite::Database& c) {
        c.exec("VACUUM");
        // In WAL mode the VACUUM writes the whole compacted file into the log; until the log is
        // folded back, nothing on the disk shrinks.
        asentar_diario(c);
    });
}

std::optional<std::filesystem::path> Database::archivo_abierto()
{
    try {
        return en_conexion([](SQLite::Database& c) -> std::optional<std::filesystem::path> {
            SQLite::Statement st(c, "PRAGMA database_list");
            while (st.executeStep()) {
                if (st.getColumn(1).getString() == "main") {
                    const std::string archivo = st.getColumn(2).getString();
                    if (!archivo.empty()) {
                        return std::filesystem::path(archivo);
                    }
                }
            }
            return std::nullopt;
        });
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::uintmax_t> Database::tamano_en_disco(const std::filesystem::path& ruta)
{
    try {
        en_conexion([](SQLite::Database& c) { asentar_diario(c); });
    } catch (const ErrorDelAlmacen&) {
        // A log that could not be folded now is measured as it is.
    }
    // stat only: opening the live file would drop SQLite's locks on it.
    std::error_code ec;
    const auto principal = std::filesystem::file_size(ruta, ec);
    if (ec) {
        return std::nullopt;
    }
    std::error_code ec_wal;
    const auto wal = std::filesystem::file_size(std::filesystem::path(ruta.string() + "-wal"), ec_wal);
    return principal + (ec_wal ? 0 : wal);
}

void Database::comprobar_escritura()
{
    en_conexion([](SQLite::Database& c) {
        // SQLite opens a file it may not write for reading only, without a word.
        if (sqlite3_db_readonly(c.getHandle(), "main") == 1) {
            throw SQLite::Exception("attempt to write a readonly database", SQLITE_READONLY);
        }
        // The write lock taken and let go: a folder where the log cannot be written fails here.
        c.exec("BEGIN IMMEDIATE");
        c.exec("ROLLBACK");
    });
}

ConteoHistorial Database::contar_historial()
{
    return en_conexion([](SQLite::Database& c) { return contar_tablas(c, reloj::ahora_texto()); });
}

void Database::respaldar_a(const std::filesystem::path& ruta)
{
    // A copy renamed over the open file (or its log) would cut every connection off from
    // what it writes next.
    for (const char* sufijo : {"", "-wal", "-shm", "-journal"}) {
        if (misma_ruta(ruta, m_db_name + sufijo)) {
            throw ErrorDeRegla("No se puede copiar la base de datos sobre sí misma.");
        }
    }
    en_conexion([&](SQLite::Database& c) { respaldos_bd::copiar_base(c, ruta); });
}

Filas Database::_stock_a_restaurar(SQLite::Database& cur)
{
    // Returned units are taken off because a return already put them back into stock.
    SQLite::Statement st(
        cur, "SELECT v.id AS variante_id, p.nombre AS producto, v.codigo, v.stock AS stock_actual, "
             "COALESCE((SELECT SUM(d.cantidad) FROM venta_detalle d WHERE d.variante_id = v.id), 0) - "
             "COALESCE((SELECT SUM(r.cantidad) FROM devolucion_detalle r WHERE r.variante_id = v.id), 0) "
             "AS ajuste FROM variantes v JOIN productos p ON p.id = v.producto_id "
             "ORDER BY p.nombre, v.codigo");
    return leer_filas(st);
}

ResultadoBorrarHistorial Database::borrar_historial(bool restaurar_stock,
                                                    const std::optional<std::string>& empleado_usuario)
{
    return en_conexion([&](SQLite::Database& c) {
        // The write lock from the first check to the commit: no sale, shift or order can slip
        // in between the checks, the safety copy and the wipe.
        Transaccion tx(c);
        {
            SQLite::Statement st(c, "SELECT 1 FROM turnos_caja WHERE fecha_cierre IS NULL LIMIT 1");
            if (st.executeStep()) {
                throw ErrorDeRegla("Hay un turno de caja abierto. Ciérralo antes de borrar el historial.");
            }
        }
        {
            SQLite::Statement st(c, "SELECT 1 FROM comandas WHERE estado = 'Abierta' LIMIT 1");
            if (st.executeStep()) {
                throw ErrorDeRegla(
                    "Hay una orden abierta. Cóbrala o cancélala antes de borrar el historial.");
            }
        }
        const QDateTime momento = reloj::ahora();
        const std::string ahora = reloj::texto_de(momento);

        ResultadoBorrarHistorial r;
        try {
            r.respaldo = copia_sin_pisar(respaldos_bd::carpeta_de_respaldos(),
                                         respaldos_bd::nombre_antes_de_borrar_historial(momento));
            // SQLite will not copy from a connection inside a write transaction; a second one
            // reads the last committed state, which nobody can change while we hold the lock.
            SQLite::Database lector(m_db_name, SQLite::OPEN_READONLY, 5000);
            respaldos_bd::copiar_base(lector, r.respaldo);
        } catch (const SQLite::Exception& e) {
            throw ErrorDeRespaldo(e.what(), e.getErrorCode(), e.getExtendedErrorCode());
        } catch (const ErrorDelAlmacen& e) {
            throw ErrorDeRespaldo(e.what(), e.codigo(), e.codigo_extendido());
        } catch (const std::exception& e) {
            throw ErrorDeRespaldo(e.what(), 14 /* SQLITE_CANTOPEN */, 14);
        }

        r.conteo = contar_tablas(c, ahora);
        for (const auto& [tabla, n] : r.conteo) {
            r.borradas += n;
        }

        if (restaurar_stock) {
            SQLite::Statement upd(c, "UPDATE variantes SET stock = ? WHERE id = ?");
            for (const auto& fila : _stock_a_restaurar(c)) {
                const std::int64_t ajuste = fila.entero("ajuste");
                if (ajuste == 0) {
                    continue;
                }
                const std::int64_t antes = fila.entero("stock_actual");
                const std::int64_t despues = std::max<std::int64_t>(0, antes + ajuste);
                upd.bind(1, static_cast<std::int64_t>(despues));
                upd.bind(2, static_cast<std::int64_t>(fila.entero("variante_id")));
                upd.exec();
                upd.reset();
                r.stock_restaurado.push_back({fila.texto("producto"), fila.texto("codigo"), antes, despues});
            }
        }

        {
            // A kept booking must not point at an order that is about to go.
            SQLite::Statement st(
                c, std::string("UPDATE reservaciones SET comanda_id = NULL WHERE comanda_id IS NOT "
                               "NULL AND NOT (") +
                       RESERVACIONES_QUE_SE_BORRAN + ")");
            st.bind(1, ahora);
            st.exec();
        }
        SQLite::Statement secuencia(c, "DELETE FROM sqlite_sequence WHERE name = ?");
        for (const char* tabla : TABLAS_HISTORIAL) {
            // Table names come from the fixed list above, never from input.
            if (std::string_view(tabla) == "reservaciones") {
                SQLite::Statement del(c, std::string("DELETE FROM reservaciones WHERE ") +
                                             RESERVACIONES_QUE_SE_BORRAN);
                del.bind(1, ahora);
                del.exec();
            } else {
                c.exec(std::string("DELETE FROM ") + tabla);
            }
            secuencia.bind(1, tabla);
            secuencia.exec();
            secuencia.reset();
        }

        r.detalle = "Se borró el historial de operaciones: " + std::to_string(r.borradas) +
                    " registro(s) en " + std::to_string(TABLAS_HISTORIAL.size()) +
                    " tablas (ventas: " + std::to_string(cuenta_de(r.conteo, "ventas")) +
                    ", turnos de caja: " + std::to_string(cuenta_de(r.conteo, "turnos_caja")) +
                    ", registros de auditoría: " + std::to_string(cuenta_de(r.conteo, "auditoria")) + "). ";
        if (restaurar_stock) {
            r.detalle += "Se devolvió al stock lo vendido en " + std::to_string(r.stock_restaurado.size()) +
                         " variante(s).";
        } else {
            r.detalle += "El stock no se modificó.";
        }
        _registrar_auditoria(c, empleado_usuario, accion::BORRAR_HISTORIAL, std::string("sistema"),
                             std::nullopt, r.detalle);
        tx.commit();
        return r;
    });
}

} // namespace velmora
