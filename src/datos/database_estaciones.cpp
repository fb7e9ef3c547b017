// Station queues: what each station has to prepare, is preparing and has ready, the ready
// dishes waiting for a waiter, and one summary per station. Reads only.
#include "datos/database.h"
#include "datos/piso_interno.h"
#include "datos/sql.h"

namespace velmora {

using piso::COLUMNAS_LINEA;
using piso::marcadores;

// Reads the order lines of stations, joined with their order, dish, presentation and table, and
// hands them back as rows, oldest first. Lines of cancelled orders are left out of every query,
// the summary included. The caller picks the states for one or several stations, while the pending
// and ready lists have theirs fixed in the SQL. The summary counts the same states per station
// instead of listing lines. Each query runs inside en_conexion and nothing is kept between calls.
Filas Database::lineas_de_areas(const std::vector<std::int64_t>& area_ids,
                                const std::vector<std::string>& estados)
{
    // With no station or no state nothing can match, so the answer is empty and no query is built.
    if (area_ids.empty() || estados.empty()) {
        return {};
    }
    return en_conexion([&](SQLite::Database& c) {
        // Only the number of placeholders shapes the SQL text; the values are bound. The LEFT
        // JOINs keep a line whose dish, presentation, table or station row is missing, with NULL
        // in those columns, while a line without its order drops out.
        SQLite::Statement st(
            c,
            std::string("SELECT ") + COLUMNAS_LINEA +
                ", p.nombre AS producto_nombre, v.presentacion AS presentacion, k.numero_orden AS "
                "numero_orden, "
                "k.mesero AS mesero, k.tipo AS tipo, k.cliente AS cliente, m.numero AS mesa_numero, "
                "a.nombre AS area_nombre, coalesce(a.la_atienden_meseros, 0) AS la_atienden_meseros "
                "FROM comanda_lineas l JOIN comandas k ON k.id = l.comanda_id "
                "LEFT JOIN productos p ON p.id = l.producto_id LEFT JOIN variantes v ON v.id = l.variante_id "
                "LEFT JOIN mesas m ON m.id = k.mesa_id LEFT JOIN areas a ON a.id = l.area_id "
                "WHERE l.area_id IN (" +
                marcadores(area_ids.size()) + ") AND l.estado IN (" + marcadores(estados.size()) +
                ") AND k.estado <> 'Cancelada' ORDER BY l.pedida_en, l.id");
        // One index runs through both loops, in the order of the two IN lists: with 2 stations and
        // 3 states, the ids take 1 and 2 and the states 3 to 5.
        int i = 1;
        for (std::int64_t a : area_ids) {
            st.bind(i++, a);
        }
        for (const auto& e : estados) {
            st.bind(i++, e);
        }
        return leer_filas(st);
    });
}

Filas Database::lineas_de_area(std::int64_t area_id, const std::vector<std::string>& estados)
{
    return lineas_de_areas({area_id}, estados);
}

Filas Database::lineas_pendientes_de_area(std::int64_t area_id)
{
    return en_conexion([&](SQLite::Database& c) {
        // Ready lines are left out here. The id breaks ties between lines ordered at the same
        // moment, so the queue keeps a stable order.
        SQLite::Statement st(c, std::string("SELECT ") + COLUMNAS_LINEA +
                                    ", p.nombre AS producto_nombre, v.presentacion AS presentacion, "
                                    "k.numero_orden AS numero_orden, k.tipo AS tipo, k.cliente AS cliente, "
                                    "m.numero AS mesa_numero "
                                    "FROM comanda_lineas l JOIN comandas k ON k.id = l.comanda_id "
                                    "LEFT JOIN productos p ON p.id = l.producto_id "
                                    "LEFT JOIN variantes v ON v.id = l.variante_id "
                                    "LEFT JOIN mesas m ON m.id = k.mesa_id "
                                    "WHERE l.area_id = ? AND l.estado IN ('Pedido', 'En preparación') "
                                    "AND k.estado <> 'Cancelada' ORDER BY l.pedida_en, l.id");
        st.bind(1, area_id);
        return leer_filas(st);
    });
}

Filas Database::lineas_listas_para_llevar()
{
    return en_conexion([](SQLite::Database& c) {
        // Covers all stations at once, and a line without a station still appears. The dish that
        // has been ready longest comes first; SQLite sorts NULL first, so a line with no lista_en
        // would lead the list.
        SQLite::Statement st(
            c, std::string("SELECT ") + COLUMNAS_LINEA +
                   ", p.nombre AS producto_nombre, v.presentacion AS presentacion, "
                   "k.numero_orden AS numero_orden, k.tipo AS tipo, k.cliente AS cliente, "
                   "m.numero AS mesa_numero, k.mesero AS mesero, k.mesero_id AS mesero_id, "
                   "a.nombre AS area_nombre "
                   "FROM comanda_lineas l JOIN comandas k ON k.id = l.comanda_id "
                   "LEFT JOIN productos p ON p.id = l.producto_id "
                   "LEFT JOIN variantes v ON v.id = l.variante_id "
                   "LEFT JOIN mesas m ON m.id = k.mesa_id LEFT JOIN areas a ON a.id = l.area_id "
                   "WHERE l.estado = 'Listo' AND k.estado <> 'Cancelada' "
                   "ORDER BY l.lista_en, l.pedida_en, l.id");
        return leer_filas(st);
    });
}

std::vector<ResumenEstacion> Database::pendientes_de_estaciones()
{
    return en_conexion([](SQLite::Database& c) {
        // The cancelled and state filters sit inside the subquery, so a station with nothing to do
        // still gets its row. Each comparison yields 1 or 0, so two 'Pedido' and one 'Listo' give
        // 2, 0 and 1; without lines SUM is NULL and coalesce makes it 0. A switched-off station
        // stays in the result while it has such lines.
        SQLite::Statement st(
            c, "SELECT a.id, a.nombre, a.activa, "
               "coalesce(SUM(x.estado = 'Pedido'), 0), coalesce(SUM(x.estado = 'En preparación'), 0), "
               "coalesce(SUM(x.estado = 'Listo'), 0), "
               "MIN(CASE WHEN x.estado IN ('Pedido', 'En preparación') THEN x.pedida_en END), "
               "MIN(CASE WHEN x.estado = 'Listo' THEN x.lista_en END), COUNT(x.area_id) "
               "FROM areas a LEFT JOIN (SELECT l.area_id, l.estado, l.pedida_en, l.lista_en "
               "FROM comanda_lineas l JOIN comandas k ON k.id = l.comanda_id "
               "WHERE k.estado <> 'Cancelada' AND l.estado IN ('Pedido', 'En preparación', 'Listo')) x "
               "ON x.area_id = a.id GROUP BY a.id "
               "HAVING a.activa = 1 OR COUNT(x.area_id) > 0 ORDER BY a.orden, a.nombre");
        std::vector<ResumenEstacion> resumenes;
        while (st.executeStep()) {
            ResumenEstacion r;
            r.area_id = st.getColumn(0).getInt64();
            r.area = st.getColumn(1).getString();
            r.activa = st.getColumn(2).getInt64() != 0;
            r.por_hacer = st.getColumn(3).getInt64();
            r.preparando = st.getColumn(4).getInt64();
            r.listas = st.getColumn(5).getInt64();
            // MIN is NULL when no line is in that state; the field then keeps its default instead
            // of an empty text.
            if (!st.getColumn(6).isNull()) {
                r.pedida_mas_vieja = st.getColumn(6).getString();
            }
            if (!st.getColumn(7).isNull()) {
                r.lista_mas_vieja = st.getColumn(7).getString();
            }
            resumenes.push_back(std::move(r));
        }
        return resumenes;
    });
}

} // namespace velmora
