/*
 * Puts rows for a floor straight into the test store and hands back their ids, so a test can build
 * its data in a few calls and pass those ids to the code it checks. The row helpers share the one
 * connection of db(), and most of them run an INSERT and then read the rowid that connection last
 * gave out. Tables go through the store's own call instead, the clock is moved separately through
 * reloj(), and frase_de turns a refused rule into text that can be compared.
 */
#pragma once
// A fresh store with a small floor: stations, dishes and tables inserted by plain SQL.
#include "comun/datos_test.h"

#include <SQLiteCpp/Statement.h>

#include <optional>
#include <string>

namespace velmora::pruebas {

class PisoTest : public DatosTest
{
  protected:
    // The rowid belongs to the connection's latest insert, so it is read straight after exec; an
    // INSERT with several rows gives back only the last id.
    std::int64_t insertar(const std::string& sql)
    {
        db().conn().exec(sql);
        return db().conn().getLastInsertRowid();
    }

    // The name is pasted into the SQL text, so it must not contain a single quote.
    std::int64_t area(const std::string& nombre)
    {
        return std::stoll(valor("SELECT id FROM areas WHERE nombre = '" + nombre + "'"));
    }

    std::int64_t nueva_area(const std::string& nombre, int orden, bool activa = true)
    {
        SQLite::Statement st(db().conn(), "INSERT INTO areas (nombre, orden, activa) VALUES (?, ?, ?)");
        st.bind(1, nombre);
        st.bind(2, orden);
        st.bind(3, activa ? 1 : 0);
        st.exec();
        return db().conn().getLastInsertRowid();
    }

    std::int64_t producto(const std::string& nombre, double precio, double costo = 0,
                          std::optional<std::int64_t> area_id = std::nullopt, bool activo = true)
    {
        SQLite::Statement st(db().conn(),
                             "INSERT INTO productos (nombre, precio_venta, precio_costo, area_id, activo) "
                             "VALUES (?, ?, ?, ?, ?)");
        st.bind(1, nombre);
        st.bind(2, precio);
        st.bind(3, costo);
        if (area_id) {
            st.bind(4, *area_id);
        } else {
            // Binding an index without a value stores NULL, so the dish has no station at all.
            st.bind(4);
        }
        st.bind(5, activo ? 1 : 0);
        st.exec();
        return db().conn().getLastInsertRowid();
    }

    std::int64_t variante(std::int64_t producto_id, const std::string& presentacion,
                          std::optional<double> precio, std::optional<double> costo = std::nullopt)
    {
        SQLite::Statement st(db().conn(),
                             "INSERT INTO variantes (producto_id, presentacion, precio_venta, precio_costo) "
                             "VALUES (?, ?, ?, ?)");
        st.bind(1, producto_id);
        st.bind(2, presentacion);
        // A missing price stays NULL and is not turned into 0, which would be a real price.
        precio ? st.bind(3, *precio) : st.bind(3);
        costo ? st.bind(4, *costo) : st.bind(4);
        st.exec();
        return db().conn().getLastInsertRowid();
    }

    std::int64_t mesa(const std::string& numero, std::optional<std::int64_t> capacidad = 4)
    {
        return db().agregar_mesa(numero, std::nullopt, capacidad);
    }

    // An employee whose password is stored the way sign-in checks it.
    void empleado(const std::string& usuario, const std::string& clave, bool es_admin)
    {
        SQLite::Statement st(db().conn(),
                             "INSERT INTO empleados (usuario, password_hash, nombre_completo, es_admin) "
                             "VALUES (?, ?, ?, ?)");
        st.bind(1, usuario);
        st.bind(2, _hash_password(clave));
        // The full name is simply the user name again.
        st.bind(3, usuario);
        st.bind(4, es_admin ? 1 : 0);
        st.exec();
    }

    // Leaving out dia puts the clock back on 2026-03-14, even if an earlier call had moved it to
    // another day.
    void poner_hora(int h, int m, int s = 0, QDate dia = QDate(2026, 3, 14))
    {
        reloj().poner(QDateTime(dia, QTime(h, m, s)));
    }

    long long auditorias(const std::string& accion)
    {
        return std::stoll(valor("SELECT COUNT(*) FROM auditoria WHERE accion = '" + accion + "'"));
    }
};

// The sentence of a refused rule, or "" when the call was accepted.
template <class F> std::string frase_de(F&& f)
{
    // Only ErrorDeRegla becomes text; any other exception goes on to the test and fails it.
    try {
        f();
    } catch (const ErrorDeRegla& e) {
        return e.what();
    }
    return {};
}

} // namespace velmora::pruebas
