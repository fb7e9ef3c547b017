// Table types, tables, their place on the floor plan and groups of tables.
#include "datos/auditoria.h"
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/piso_interno.h"
#include "datos/sql.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace velmora {

namespace piso {

// Stores tables, table types, floor-plan positions and table groups in SQLite, and turns broken
// business rules into ErrorDeRegla. The Database methods run their work through en_conexion and
// share the small readers and checks above them. Edits test their rules and write inside one
// Transaccion, so that what was checked still holds when the row changes. A group has no row of
// its own: members point at one principal through unida_a, and the principal leaves that column
// null. Open orders of a group are looked up on its principal, so group operations resolve the
// principal first. Retired rows stay in the database with activa or activo at 0.
std::optional<Fila> leer_mesa(SQLite::Database& c, std::int64_t mesa_id)
{
    SQLite::Statement st(c, std::string("SELECT ") + COLUMNAS_MESA + " FROM mesas WHERE id = ?");
    st.bind(1, static_cast<std::int64_t>(mesa_id));
    return leer_fila(st);
}

// For callers that cannot go on without the row. obtener_mesa uses leer_mesa instead, because
// there a missing table is an ordinary empty result.
Fila mesa_o_error(SQLite::Database& c, std::int64_t mesa_id)
{
    auto m = leer_mesa(c, mesa_id);
    if (!m) {
        throw ErrorDeRegla("Esa mesa no existe.");
    }
    return *m;
}

// A lone table and a principal both have a null unida_a, so they resolve to their own id. One step
// is enough because juntar_mesas keeps links one level deep: a member never points at another
// member.
std::int64_t principal_de(const Fila& mesa) { return mesa.entero_opt("unida_a").value_or(mesa.entero("id")); }

// Accepts any table of the group, not just the principal. If 6 and 7 point at 5, asking for 6
// resolves to 5 and gives 5, 6 and 7. A lone table gives a group of one.
Filas grupo_de(SQLite::Database& c, std::int64_t mesa_id)
{
    const std::int64_t p = principal_de(mesa_o_error(c, mesa_id));
    // The comparison "id = ?" is 1 for the principal and 0 for the others, so descending order
    // puts the principal first and the members follow by number.
    SQLite::Statement st(c, std::string("SELECT ") + COLUMNAS_MESA +
                                " FROM mesas WHERE id = ? OR unida_a = ? " + "ORDER BY id = ? DESC, " +
                                ORDEN_POR_NUMERO);
    st.bind(1, p);
    st.bind(2, p);
    st.bind(3, p);
    return leer_filas(st);
}

// Tables without a capacity are passed on as empty values instead of being dropped or counted as
// zero, which leaves that decision to capacidad_de_grupo.
std::int64_t capacidad_grupo(SQLite::Database& c, std::int64_t mesa_id)
{
    std::vector<std::optional<std::int64_t>> capacidades;
    for (const auto& m : grupo_de(c, mesa_id)) {
        capacidades.push_back(m.entero_opt("capacidad"));
    }
    return mesas_comun::capacidad_de_grupo(capacidades);
}

// Writes the audit row in a transaction of its own. Callers commit their change first, so an
// operation that was refused or had nothing to write leaves no audit row. agregar_mesas does not
// use it, since its audit rows belong to the batch.
void auditar_aparte(Database& db, SQLite::Database& c, const std::optional<std::string>& usuario,
                    std::string_view accion, std::string_view entidad, std::int64_t entidad_id,
                    std::string_view detalle)
{
    Transaccion tx(c);
    db._registrar_auditoria(c, usuario, accion, std::string(entidad), entidad_id, detalle);
    tx.commit();
}

// SQLite reports the rows touched by the latest completed insert, update or delete on this
// connection, so call it right after the statement of interest, before anything else writes.
std::int64_t cambios(SQLite::Database& c) { return sqlite3_changes64(c.getHandle()); }

} // namespace piso

namespace {

using piso::COLUMNAS_MESA;
using piso::ORDEN_POR_NUMERO;

constexpr const char* COLUMNAS_TIPO = "id, nombre, capacidad, forma, activo";

std::optional<Fila> leer_tipo(SQLite::Database& c, std::int64_t tipo_id)
{
    SQLite::Statement st(c, std::string("SELECT ") + COLUMNAS_TIPO + " FROM tipos_mesa WHERE id = ?");
    st.bind(1, tipo_id);
    return leer_fila(st);
}

// Looks among retired tables too, which is how a number that was given up is found again and its
// row revived. The match is on the stored text, so callers pass a trimmed number.
std::optional<Fila> mesa_por_numero(SQLite::Database& c, const std::string& numero)
{
    SQLite::Statement st(c, std::string("SELECT ") + COLUMNAS_MESA + " FROM mesas WHERE numero = ?");
    st.bind(1, numero);
    return leer_fila(st);
}

// The name counts as taken even when the other type is retired. SQLite's built-in lower() folds
// only ASCII letters, so "BARRA" and "barra" collide while "Á" and "á" stay different.
bool hay_otro_tipo_llamado(SQLite::Database& c, const std::string& nombre, std::optional<std::int64_t> salvo)
{
    // IS NOT also works with null: when salvo is empty the condition becomes "id IS NOT NULL" and
    // excludes no type. With <> the comparison would give null and no duplicate would ever be
    // found.
    SQLite::Statement st(c, "SELECT 1 FROM tipos_mesa WHERE lower(nombre) = lower(?) AND id IS NOT ?");
    st.bind(1, nombre);
    vincular(st, 2, salvo);
    return st.executeStep();
}

std::string nombre_de_tipo_valido(const std::string& nombre)
{
    std::string limpio = recortar(nombre);
    if (limpio.empty()) {
        throw ErrorDeRegla("El nombre del tipo de mesa es obligatorio.");
    }
    return limpio;
}

// An empty capacity is refused along with zero and negatives, so callers may read the value
// afterwards. Tables are looser: editar_mesa_en accepts zero.
void probar_capacidad_de_tipo(std::optional<std::int64_t> capacidad)
{
    if (!capacidad || *capacidad < 1) {
        throw ErrorDeRegla("La capacidad debe ser de al menos una persona.");
    }
}

void probar_forma(const std::string& forma)
{
    if (!es_forma_de_mesa(forma)) {
        throw ErrorDeRegla("«" + forma + "» no es una forma de mesa. Van: redonda, cuadrada, rectangular.");
    }
}

// Absent and blank zones both end up as null, so the column holds either a real name or nothing.
// Where the two must differ, as in editar_mesa_en, the caller looks at the original optional.
std::optional<std::string> zona_limpia(const std::optional<std::string>& zona)
{
    if (!zona) {
        return std::nullopt;
    }
    return nulo_si_vacio(recortar(*zona));
}

// The tests and the update of editar_mesa, inside the caller's immediate transaction.
// Returns the number the table had when something was written.
std::optional<std::string> editar_mesa_en(SQLite::Database& c, std::int64_t mesa_id,
                                          const CambiosMesa& cambios)
{
    // A missing table is an error even when no change was asked for, because this read comes
    // before the test for an empty request.
    const Fila mesa = piso::mesa_o_error(c, mesa_id);
    const std::string numero_antes = mesa.texto("numero");
    std::optional<std::string> numero;
    if (cambios.numero) {
        numero = recortar(*cambios.numero);
        if (numero->empty()) {
            throw ErrorDeRegla("El número de mesa es obligatorio.");
        }
        // Retired tables count here as well, so a table cannot be renamed to a number held by a
        // retired one. The table's own id is left out, which lets a request repeat its current
        // number.
        SQLite::Statement st(c, "SELECT 1 FROM mesas WHERE numero = ? AND id <> ?");
        st.bind(1, *numero);
        st.bind(2, mesa_id);
        if (st.executeStep()) {
            throw ErrorDeRegla("Ya existe la mesa " + *numero + ".");
        }
    }
    if (cambios.capacidad && *cambios.capacidad < 0) {
        throw ErrorDeRegla("La capacidad de la mesa no puede ser negativa.");
    }
    // Only the step from active to retired is tested. Retiring a table that is already retired
    // passes through without these checks.
    if (cambios.activa && !*cambios.activa && mesa.entero("activa") != 0) {
        if (piso::comanda_abierta(c, mesa_id)) {
            throw ErrorDeRegla("La mesa " + numero_antes +
                               " tiene una cuenta abierta. Ciérrala antes de dar de baja la mesa.");
        }
        // A group must never keep a link to a retired table.
        SQLite::Statement st(c, "SELECT 1 FROM mesas WHERE unida_a = ? LIMIT 1");
        st.bind(1, mesa_id);
        // Covers both sides of a link: the table may be a member, with its own unida_a set, or a
        // principal that other rows point at.
        if (!mesa.es_nulo("unida_a") || st.executeStep()) {
            throw ErrorDeRegla("La mesa " + numero_antes +
                               " está unida a otras mesas. Sepáralas antes de dar de baja la mesa.");
        }
    }
    if (cambios.tipo_mesa_id && !leer_tipo(c, *cambios.tipo_mesa_id)) {
        throw ErrorDeRegla("Ese tipo de mesa no existe.");
    }
    if (cambios.forma) {
        probar_forma(*cambios.forma);
    }
    // By now the tests have passed but nothing has been written. The empty result tells
    // editar_mesa to stop without an audit row.
    if (!cambios.numero && !cambios.zona && !cambios.capacidad && !cambios.activa && !cambios.tipo_mesa_id &&
        !cambios.forma) {
        return std::nullopt;
    }
    // Changing the type stores only the link to it. Capacity and shape are not copied from the
    // type here; they change only when the request carries them.
    if (cambios.tipo_mesa_id || cambios.forma) {
        SQLite::Statement tipo(c,
                               "UPDATE mesas SET tipo_mesa_id = CASE WHEN ?1 THEN ?2 ELSE tipo_mesa_id END, "
                               "forma = CASE WHEN ?3 THEN ?4 ELSE forma END WHERE id = ?5");
        tipo.bind(1, cambios.tipo_mesa_id ? 1 : 0);
        vincular(tipo, 2, cambios.tipo_mesa_id);
        tipo.bind(3, cambios.forma ? 1 : 0);
        vincular(tipo, 4, cambios.forma);
        tipo.bind(5, mesa_id);
        tipo.exec();
    }
    // Each value travels with a flag, because null alone cannot say whether to clear a column or
    // leave it. A zone of "" sends flag 1 and null, which clears the zone; an absent zone sends
    // flag 0 and the old one stays.
    SQLite::Statement up(c, "UPDATE mesas SET numero = CASE WHEN ?1 THEN ?2 ELSE numero END, "
                            "zona = CASE WHEN ?3 THEN ?4 ELSE zona END, "
                            "capacidad = CASE WHEN ?5 THEN ?6 ELSE capacidad END, "
                            "activa = CASE WHEN ?7 THEN ?8 ELSE activa END WHERE id = ?9");
    up.bind(1, cambios.numero ? 1 : 0);
    vincular(up, 2, numero);
    up.bind(3, cambios.zona ? 1 : 0);
    vincular(up, 4, zona_limpia(cambios.zona));
    up.bind(5, cambios.capacidad ? 1 : 0);
    vincular(up, 6, cambios.capacidad);
    up.bind(7, cambios.activa ? 1 : 0);
    // When no change of activa was asked for this binds 0, which has no effect because the flag in
    // ?7 is 0 too.
    up.bind(8, cambios.activa && *cambios.activa ? 1 : 0);
    up.bind(9, mesa_id);
    up.exec();
    // The old number, not the new one, so the audit text names the table as it was known before
    // the edit.
    return numero_antes;
}

// A coordinate on the plan; a value that is not a number (which the store would keep as
// null, sending the table to the tray) counts as the edge.
double en_el_plano(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : (v > 0 ? 1.0 : 0.0); }

// Plain whole numbers among the active tables' numbers.
std::string siguiente_numero_en(SQLite::Database& c)
{
    std::set<std::int64_t> usados;
    SQLite::Statement st(c, "SELECT numero FROM mesas WHERE activa = 1");
    while (st.executeStep()) {
        const std::string numero = recortar(st.getColumn(0).getString());
        // Names such as "Barra 2" are skipped. Any 18-digit number fits in 64 bits, while 19
        // digits may not, so this limit keeps stoll from throwing out of range.
        if (numero.empty() || numero.size() > 18 ||
            !std::all_of(numero.begin(), numero.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
            continue;
        }
        // The value is kept rather than the text, so an active "03" also occupies 3.
        usados.insert(std::stoll(numero));
    }
    // Finds the lowest free number from 1 up, filling gaps: with 1, 2 and 4 active the result is
    // 3. Numbers of retired tables count as free, so the result may match a retired row, which
    // agregar_mesa and agregar_mesas then revive.
    std::int64_t n = 1;
    while (usados.count(n)) {
        ++n;
    }
    return std::to_string(n);
}

} // namespace

// ---- table types ----

Filas Database::listar_tipos_mesa(bool solo_activos)
{
    return en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(c, std::string("SELECT ") + COLUMNAS_TIPO + " FROM tipos_mesa" +
                                    (solo_activos ? " WHERE activo = 1" : "") +
                                    " ORDER BY capacidad, nombre");
        return leer_filas(st);
    });
}

// Counts active tables only, the same condition under which editar_tipo_mesa refuses to retire a
// type.
std::int64_t Database::mesas_de_tipo(std::int64_t tipo_id)
{
    return en_conexion([&](SQLite::Database& c) -> std::int64_t {
        SQLite::Statement st(c, "SELECT COUNT(*) FROM mesas WHERE tipo_mesa_id = ? AND activa = 1");
        st.bind(1, tipo_id);
        // COUNT without GROUP BY gives one row even when nothing matches, so the result of the
        // step needs no test.
        st.executeStep();
        return st.getColumn(0).getInt64();
    });
}

std::int64_t Database::agregar_tipo_mesa(const std::string& nombre, std::optional<std::int64_t> capacidad,
                                         const std::string& forma,
                                         const std::optional<std::string>& empleado_usuario)
{
    return en_conexion([&](SQLite::Database& c) {
        const std::string limpio = nombre_de_tipo_valido(nombre);
        probar_capacidad_de_tipo(capacidad);
        probar_forma(forma);
        std::int64_t id = 0;
        {
            Transaccion tx(c);
            // Tested inside the transaction that inserts, so no other connection can add the same
            // name between the test and the insert.
            if (hay_otro_tipo_llamado(c, limpio, std::nullopt)) {
                throw ErrorDeRegla("Ya existe un tipo de mesa llamado «" + limpio + "».");
            }
            SQLite::Statement st(
                c, "INSERT INTO tipos_mesa (nombre, capacidad, forma, activo) VALUES (?, ?, ?, 1)");
            st.bind(1, limpio);
            // The capacity has a value here, because probar_capacidad_de_tipo has already thrown
            // on an empty one.
            st.bind(2, *capacidad);
            st.bind(3, forma);
            st.exec();
            id = c.getLastInsertRowid();
            tx.commit();
        }
        piso::auditar_aparte(*this, c, empleado_usuario, accion::AGREGAR_TIPO_MESA, "tipos_mesa", id,
                             "«" + limpio + "», " + std::to_string(*capacidad) + " personas");
        return id;
    });
}

void Database::editar_tipo_mesa(std::int64_t tipo_id, const CambiosTipoMesa& cambios,
                                const std::optional<std::string>& empleado_usuario)
{
    en_conexion([&](SQLite::Database& c) {
        std::string nombre_antes;
        {
            Transaccion tx(c);
            // Read under the same transaction as the update, so the old name used in messages and
            // in the audit row is the one being replaced.
            const auto tipo = leer_tipo(c, tipo_id);
            if (!tipo) {
                throw ErrorDeRegla("Ese tipo de mesa no existe.");
            }
            nombre_antes = tipo->texto("nombre");
            std::optional<std::string> nombre;
            if (cambios.nombre) {
                nombre = nombre_de_tipo_valido(*cambios.nombre);
                if (hay_otro_tipo_llamado(c, *nombre, tipo_id)) {
                    throw ErrorDeRegla("Ya existe un tipo de mesa llamado «" + *nombre + "».");
                }
            }
            if (cambios.capacidad) {
                probar_capacidad_de_tipo(cambios.capacidad);
            }
            if (cambios.forma) {
                probar_forma(*cambios.forma);
            }
            // Retired tables that still carry the type do not stand in the way; only active ones
            // do.
            if (cambios.activo && !*cambios.activo) {
                SQLite::Statement st(c, "SELECT COUNT(*) FROM mesas WHERE tipo_mesa_id = ? AND activa = 1");
                st.bind(1, tipo_id);
                st.executeStep();
                const std::int64_t n = st.getColumn(0).getInt64();
                if (n > 0) {
                    throw ErrorDeRegla("El tipo «" + nombre_antes + "» lo usan " + std::to_string(n) +
                                       " mesa(s). Cámbialas de tipo antes de darlo de baja.");
                }
            }
            if (!cambios.nombre && !cambios.capacidad && !cambios.forma && !cambios.activo) {
                return;
            }
            // Null can mean "leave as it is" here because no field of a type can be cleared by an
            // edit. A table's zone can be, which is why editar_mesa_en uses flags instead.
            SQLite::Statement up(c, "UPDATE tipos_mesa SET nombre = coalesce(?, nombre), "
                                    "capacidad = coalesce(?, capacidad), forma = coalesce(?, forma), "
                                    "activo = coalesce(?, activo) WHERE id = ?");
            vincular(up, 1, nombre);
            vincular(up, 2, cambios.capacidad);
            vincular(up, 3, cambios.forma);
            vincular(up, 4,
                     cambios.activo ? std::optional<std::int64_t>(*cambios.activo ? 1 : 0) : std::nullopt);
            up.bind(5, tipo_id);
            up.exec();
            if (cambios.capacidad || cambios.forma) {
                // Every table of the type, retired ones too, keeps the type's size and shape.
                SQLite::Statement mesas(
                    c, "UPDATE mesas SET capacidad = (SELECT capacidad FROM tipos_mesa "
                       "WHERE id = ?1), forma = (SELECT forma FROM tipos_mesa WHERE id = ?1) "
                       "WHERE tipo_mesa_id = ?1");
                mesas.bind(1, tipo_id);
                mesas.exec();
            }
            tx.commit();
        }
        piso::auditar_aparte(*this, c, empleado_usuario, accion::EDITAR_TIPO_MESA, "tipos_mesa", tipo_id,
                             "«" + nombre_antes + "»");
    });
}

// ---- tables ----

Filas Database::listar_mesas(bool solo_activas)
{
    // Read at every refresh of the floor plan and by every arrangement: kept on the connection.
    static const std::string activas =
        std::string("SELECT ") + COLUMNAS_MESA + " FROM mesas WHERE activa = 1 ORDER BY " + ORDEN_POR_NUMERO;
    static const std::string todas =
        std::string("SELECT ") + COLUMNAS_MESA + " FROM mesas ORDER BY " + ORDEN_POR_NUMERO;
    return en_conexion([&](SQLite::Database& c) {
        Sentencia st(c, (solo_activas ? activas : todas).c_str());
        return leer_filas(*st);
    });
}

// Finds retired tables as well, and gives an empty result for an unknown id.
std::optional<FilaMesa> Database::obtener_mesa(std::int64_t mesa_id)
{
    return en_conexion([&](SQLite::Database& c) { return piso::leer_mesa(c, mesa_id); });
}

// Adds a table, or brings back the retired one that has this number and returns its existing id.
// Only a number held by an active table is refused.
std::int64_t Database::agregar_mesa(const std::string& numero, const std::optional<std::string>& zona,
                                    std::optional<std::int64_t> capacidad,
                                    const std::optional<std::string>& empleado_usuario)
{
    return en_conexion([&](SQLite::Database& c) {
        const std::string limpio = recortar(numero);
        if (limpio.empty()) {
            throw ErrorDeRegla("El número de mesa es obligatorio.");
        }
        std::int64_t id = 0;
        bool revivida = false;
        std::string detalle;
        {
            Transaccion tx(c);
            const auto existente = mesa_por_numero(c, limpio);
            if (existente && existente->entero("activa") == 0) {
                id = existente->entero("id");
                CambiosMesa revivir;
                revivir.activa = true;
                // A missing zone becomes an empty one, which editar_mesa_en stores as null, so the
                // revived table does not keep its former zone. A missing capacity is passed on as
                // no change, so the former capacity stays.
                revivir.zona = zona.value_or("");
                revivir.capacidad = capacidad;
                // With activa set, editar_mesa_en has something to write and returns the number,
                // so the fallback only unwraps the optional.
                detalle = "Mesa " + editar_mesa_en(c, id, revivir).value_or(limpio);
                revivida = true;
            } else if (existente) {
                throw ErrorDeRegla("Ya existe la mesa " + limpio + ".");
            } else {
                SQLite::Statement st(c, "INSERT INTO mesas (numero, zona, capacidad, forma, activa) "
                                        "VALUES (?, ?, ?, 'redonda', 1)");
                st.bind(1, limpio);
                vincular(st, 2, zona_limpia(zona));
                vincular(st, 3, capacidad);
                st.exec();
                id = c.getLastInsertRowid();
                detalle = "Mesa " + limpio;
            }
            tx.commit();
        }
        // A revival is recorded as an edit, because the row existed before.
        piso::auditar_aparte(*this, c, empleado_usuario,
                             revivida ? accion::EDITAR_MESA : accion::AGREGAR_MESA, "mesas", id, detalle);
        return id;
    });
}

void Database::editar_mesa(std::int64_t mesa_id, const CambiosMesa& cambios,
                           const std::optional<std::string>& empleado_usuario)
{
    en_conexion([&](SQLite::Database& c) {
        std::optional<std::string> numero_antes;
        {
            Transaccion tx(c);
            numero_antes = editar_mesa_en(c, mesa_id, cambios);
            // Nothing was asked for, so it leaves before both the commit and the audit row.
            if (!numero_antes) {
                return;
            }
            tx.commit();
        }
        piso::auditar_aparte(*this, c, empleado_usuario, accion::EDITAR_MESA, "mesas", mesa_id,
                             "Mesa " + *numero_antes);
    });
}

// Adds the tables under the lowest free numbers and returns the ids of new rows first, then those
// of revived ones. With 1 and 3 active and 2 retired, asking for three revives 2 and creates 4 and
// 5, and the ids come back in the order 4, 5, 2.
std::vector<std::int64_t> Database::agregar_mesas(std::int64_t cuantas,
                                                  const std::optional<std::string>& zona,
                                                  std::optional<std::int64_t> capacidad,
                                                  std::optional<std::int64_t> tipo_mesa_id,
                                                  const std::optional<std::string>& forma,
                                                  const std::optional<std::string>& empleado_usuario)
{
    if (cuantas < 1) {
        throw ErrorDeRegla("Hay que agregar al menos una mesa.");
    }
    return en_conexion([&](SQLite::Database& c) {
        std::optional<std::int64_t> cap = capacidad;
        std::optional<std::string> figura = forma;
        // The type only fills in what the caller left out: a capacity or shape passed in wins over
        // the type's own.
        if (tipo_mesa_id) {
            if (const auto tipo = leer_tipo(c, *tipo_mesa_id)) {
                if (!cap) {
                    cap = tipo->entero_opt("capacidad");
                }
                if (!figura) {
                    figura = tipo->texto_opt("forma");
                }
            }
        }
        const auto zona_guardada = zona_limpia(zona);
        std::vector<std::int64_t> creadas;
        std::vector<std::int64_t> revividas;
        // One transaction, audit rows included: a failure leaves nothing of the batch.
        Transaccion tx(c);
        for (std::int64_t i = 0; i < cuantas; ++i) {
            // Worked out again in every round. The query sees the rows this transaction has just
            // written, so the number given in the previous round is already taken.
            const std::string numero = siguiente_numero_en(c);
            std::int64_t id = 0;
            // A match here is a retired row: an active one with this number would have been among
            // the used numbers and skipped.
            if (const auto retirada = mesa_por_numero(c, numero)) {
                id = retirada->entero("id");
                // Capacity is overwritten even when it is empty, unlike in agregar_mesa, where a
                // missing capacity leaves the old one in place.
                SQLite::Statement st(c, "UPDATE mesas SET activa = 1, zona = ?, capacidad = ? WHERE id = ?");
                vincular(st, 1, zona_guardada);
                vincular(st, 2, cap);
                st.bind(3, id);
                st.exec();
                revividas.push_back(id);
            } else {
                SQLite::Statement st(c, "INSERT INTO mesas (numero, zona, capacidad, forma, activa) "
                                        "VALUES (?, ?, ?, 'redonda', 1)");
                st.bind(1, numero);
                vincular(st, 2, zona_guardada);
                vincular(st, 3, cap);
                st.exec();
                id = c.getLastInsertRowid();
                _registrar_auditoria(c, empleado_usuario, accion::AGREGAR_MESA, std::string("mesas"), id,
                                     "Mesa " + numero);
                creadas.push_back(id);
            }
            // Runs for new and revived rows alike. A revived table added without a type keeps the
            // type and shape it had.
            if (tipo_mesa_id) {
                SQLite::Statement st(c, "UPDATE mesas SET tipo_mesa_id = ?, forma = ? WHERE id = ?");
                st.bind(1, *tipo_mesa_id);
                st.bind(2, figura.value_or("redonda"));
                st.bind(3, id);
                st.exec();
            }
        }
        tx.commit();
        creadas.insert(creadas.end(), revividas.begin(), revividas.end());
        return creadas;
    });
}

std::string Database::siguiente_numero_de_mesa()
{
    return en_conexion([](SQLite::Database& c) { return siguiente_numero_en(c); });
}

// Zones of retired tables are listed too. Sorting without case first and by exact text second
// keeps "bar" and "Bar" side by side in a fixed order.
std::vector<std::string> Database::zonas_de_mesas()
{
    return en_conexion([](SQLite::Database& c) {
        std::vector<std::string> zonas;
        SQLite::Statement st(c, "SELECT DISTINCT zona FROM mesas WHERE zona IS NOT NULL AND trim(zona) <> '' "
                                "ORDER BY zona COLLATE NOCASE, zona");
        while (st.executeStep()) {
            zonas.push_back(st.getColumn(0).getString());
        }
        return zonas;
    });
}

// ---- floor plan ----

void Database::mover_mesa(std::int64_t mesa_id, double pos_x, double pos_y)
{
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        // Kept on the connection: the arrangement moves every table, one commit each.
        Sentencia st(c, "UPDATE mesas SET pos_x = ?, pos_y = ? WHERE id = ?");
        st->bind(1, en_el_plano(pos_x));
        st->bind(2, en_el_plano(pos_y));
        st->bind(3, mesa_id);
        st->exec();
        tx.commit();
    });
}

void Database::mover_grupo(std::int64_t mesa_id, double dx, double dy)
{
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        // The limits start inside out, at 1 and 0, so the first placed table sets them and any
        // later one can only widen them.
        double min_x = 1, max_x = 0, min_y = 1, max_y = 0;
        std::vector<std::int64_t> colocadas;
        for (const auto& m : piso::grupo_de(c, mesa_id)) {
            // A table in the tray has no position to shift, so it neither moves nor limits how far
            // the others can go.
            if (m.es_nulo("pos_x") || m.es_nulo("pos_y")) {
                continue;
            }
            colocadas.push_back(m.entero("id"));
            min_x = std::min(min_x, m.real("pos_x"));
            max_x = std::max(max_x, m.real("pos_x"));
            min_y = std::min(min_y, m.real("pos_y"));
            max_y = std::max(max_y, m.real("pos_y"));
        }
        if (colocadas.empty()) {
            return;
        }
        // Clamped once for the whole group, so it keeps its shape and stays on the plan.
        dx = std::clamp(std::isfinite(dx) ? dx : 0.0, -min_x, 1 - max_x);
        // Positions lie between 0 and 1, so the lower limit is at most 0 and the upper at least 0,
        // as clamp requires. With tables at 0.2 and 0.7, a shift of 0.5 is cut to 0.3 and they
        // land on 0.5 and 1.0, still half a plan apart. A shift that is not finite counts as none.
        dy = std::clamp(std::isfinite(dy) ? dy : 0.0, -min_y, 1 - max_y);
        SQLite::Statement st(c, "UPDATE mesas SET pos_x = pos_x + ?, pos_y = pos_y + ? WHERE id = ?");
        for (std::int64_t id : colocadas) {
            st.bind(1, dx);
            st.bind(2, dy);
            st.bind(3, id);
            st.exec();
            // SQLite refuses new bindings on a statement that has been stepped until it is reset,
            // so the next table depends on this.
            st.reset();
        }
        tx.commit();
    });
}

// Sends the whole group back to the tray, whichever of its tables was given. The open order is
// looked up on the principal, while the message names the table that was asked for.
void Database::desacomodar_mesa(std::int64_t mesa_id)
{
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        const Fila mesa = piso::mesa_o_error(c, mesa_id);
        const std::int64_t p = piso::principal_de(mesa);
        if (piso::comanda_abierta(c, p)) {
            throw ErrorDeRegla(
                "La mesa " + mesa.texto("numero") +
                " tiene una cuenta abierta. Cóbrala o cancélala antes de quitarla del croquis.");
        }
        // ?1 is used twice but bound once: it matches the principal by id and its members by their
        // link.
        SQLite::Statement st(c, "UPDATE mesas SET pos_x = NULL, pos_y = NULL WHERE id = ?1 OR unida_a = ?1");
        st.bind(1, p);
        st.exec();
        tx.commit();
    });
}

std::vector<mesas_comun::MesaParaAcomodar> Database::mesas_para_acomodar()
{
    // Read by every arrangement: kept on the connection, the columns taken straight from it.
    static const std::string sql =
        std::string("SELECT id, zona, capacidad, unida_a FROM mesas WHERE activa = ? "
                    "ORDER BY ") +
        ORDEN_POR_NUMERO;
    return en_conexion([&](SQLite::Database& c) {
        Sentencia st(c, sql.c_str());
        st->bind(1, 1);
        std::vector<mesas_comun::MesaParaAcomodar> mesas;
        while (st->executeStep()) {
            auto& m = mesas.emplace_back();
            m.id = st->getColumn(0).getInt64();
            const SQLite::Column zona = st->getColumn(1);
            if (!zona.isNull()) {
                // The text belongs to SQLite and lasts only until the next step, so it is copied
                // into the row. The length is in bytes, which keeps accented names whole.
                m.zona.assign(zona.getText(), static_cast<std::size_t>(zona.getBytes()));
            }
            // SQLite reads a null integer as 0, so a table without a capacity arrives as 0 here.
            // Zone and unida_a are tested for null and left untouched instead.
            m.capacidad = st->getColumn(2).getInt64();
            const SQLite::Column unida_a = st->getColumn(3);
            if (!unida_a.isNull()) {
                m.unida_a = unida_a.getInt64();
            }
        }
        return mesas;
    });
}

// One missing coordinate is enough to count as unplaced, the same test by which mover_grupo skips
// a table.
Filas Database::mesas_sin_acomodar()
{
    return en_conexion([](SQLite::Database& c) {
        SQLite::Statement st(
            c, std::string("SELECT ") + COLUMNAS_MESA +
                   " FROM mesas WHERE activa = 1 AND (pos_x IS NULL OR pos_y IS NULL) ORDER BY " +
                   ORDEN_POR_NUMERO);
        return leer_filas(st);
    });
}

// ---- groups ----

std::int64_t Database::mesa_principal(std::int64_t mesa_id)
{
    return en_conexion(
        [&](SQLite::Database& c) { return piso::principal_de(piso::mesa_o_error(c, mesa_id)); });
}

Filas Database::mesas_del_grupo(std::int64_t mesa_id)
{
    return en_conexion([&](SQLite::Database& c) { return piso::grupo_de(c, mesa_id); });
}

std::int64_t Database::capacidad_del_grupo(std::int64_t mesa_id)
{
    return en_conexion([&](SQLite::Database& c) { return piso::capacidad_grupo(c, mesa_id); });
}

// Joins otra to the group led by principal_id. The principal must not be a member of another
// group, but otra may be one, or may lead a group of its own.
void Database::juntar_mesas(std::int64_t principal_id, std::int64_t otra_id,
                            const std::optional<std::string>& empleado_usuario)
{
    en_conexion([&](SQLite::Database& c) {
        // Run twice, first on a read snapshot and then under the write lock. It returns the rows
        // it has just read, so the write works from the second reading and not from the snapshot.
        const auto revisar = [&] {
            if (principal_id == otra_id) {
                throw ErrorDeRegla("No se puede juntar una mesa consigo misma.");
            }
            const auto principal = piso::leer_mesa(c, principal_id);
            const auto otra = piso::leer_mesa(c, otra_id);
            if (!principal || !otra) {
                throw ErrorDeRegla("Alguna de las mesas no existe.");
            }
            if (principal->entero("activa") == 0 || otra->entero("activa") == 0) {
                throw ErrorDeRegla("No se pueden juntar mesas dadas de baja.");
            }
            const std::string abierta =
                " tiene una cuenta abierta. Cóbrala o cancélala antes de juntarla con otra.";
            if (piso::comanda_abierta(c, principal_id)) {
                throw ErrorDeRegla("La mesa " + principal->texto("numero") + abierta);
            }
            // An order of a joined table is held by its principal, so this looks there. Otherwise
            // a member could be taken out of a group that is still being served.
            if (piso::comanda_abierta(c, piso::principal_de(*otra))) {
                throw ErrorDeRegla("La mesa " + otra->texto("numero") + abierta);
            }
            // Keeps links one level deep and free of loops. If 3 is already a member of 5, joining
            // 5 to 3 stops here instead of making each point at the other.
            if (!principal->es_nulo("unida_a")) {
                throw ErrorDeRegla("La mesa " + principal->texto("numero") +
                                   " ya está unida a otra. Sepárala primero.");
            }
            return std::pair{*principal, *otra};
        };
        {
            // A refusal needs no write lock: decide it on one snapshot, so a busy floor
            // is not held up by joins that cannot happen.
            LecturaConsistente lectura(c);
            revisar();
        }
        std::string detalle;
        {
            // Checks again and writes under one write lock: no order can be opened on the
            // other table between the check and the join.
            Transaccion tx(c);
            const auto [principal, otra] = revisar();
            // When otra leads a group, its members must move first, or they would point at a table
            // that is itself a member. Joining 5, which leads 6 and 7, to 3 leaves 5, 6 and 7 all
            // pointing at 3. When otra is a member elsewhere, it alone changes group.
            if (otra.es_nulo("unida_a")) {
                SQLite::Statement st(c, "UPDATE mesas SET unida_a = ? WHERE unida_a = ?");
                st.bind(1, principal_id);
                st.bind(2, otra_id);
                st.exec();
            }
            SQLite::Statement st(c, "UPDATE mesas SET unida_a = ? WHERE id = ?");
            st.bind(1, principal_id);
            st.bind(2, otra_id);
            st.exec();
            tx.commit();
            detalle = "Mesa " + otra.texto("numero") + " se junta con la " + principal.texto("numero");
        }
        piso::auditar_aparte(*this, c, empleado_usuario, accion::JUNTAR_MESAS, "mesas", principal_id,
                             detalle);
    });
}

// Dissolves the whole group, even when the id given is that of a member. The tables keep their
// positions on the plan, since only unida_a is cleared.
void Database::separar_mesas(std::int64_t mesa_id, const std::optional<std::string>& empleado_usuario)
{
    en_conexion([&](SQLite::Database& c) {
        // The principal, refused while it has an open order; and how many members it has.
        const auto revisar = [&] {
            const std::int64_t p = piso::principal_de(piso::mesa_o_error(c, mesa_id));
            if (piso::comanda_abierta(c, p)) {
                throw ErrorDeRegla("El grupo tiene una cuenta abierta. Cóbrala antes de separar las mesas.");
            }
            SQLite::Statement st(c, "SELECT COUNT(*) FROM mesas WHERE unida_a = ?");
            st.bind(1, p);
            st.executeStep();
            return std::pair{p, st.getColumn(0).getInt64()};
        };
        {
            // Charging calls this for every order: most tables are alone, and nothing to
            // separate needs no write lock.
            LecturaConsistente lectura(c);
            if (revisar().second == 0) {
                return;
            }
        }
        std::int64_t p = 0;
        std::int64_t n = 0;
        std::string numero;
        {
            Transaccion tx(c);
            // The principal is resolved again under the write lock, because the group may have
            // changed since the snapshot was read.
            p = revisar().first;
            numero = piso::mesa_o_error(c, p).texto("numero");
            SQLite::Statement st(c, "UPDATE mesas SET unida_a = NULL WHERE unida_a = ?");
            st.bind(1, p);
            st.exec();
            // Counts the members released, without the principal: separating 5 from 6 and 7 gives
            // 2. Zero means that another connection separated the group after the first look, so
            // there is nothing to commit or audit.
            n = piso::cambios(c);
            if (n == 0) {
                return;
            }
            tx.commit();
        }
        piso::auditar_aparte(*this, c, empleado_usuario, accion::SEPARAR_MESAS, "mesas", p,
                             "Se separaron " + std::to_string(n) + " mesa(s) de la " + numero);
    });
}

} // namespace velmora
