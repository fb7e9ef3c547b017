// The sample catalogue: loaded whole in one transaction, removed through the ordinary
// deletions without touching what the business added or edited.
#include "comun/datos_test.h"

#include "datos/database.h"
#include "datos/datos_ejemplo.h"

#include <SQLiteCpp/Statement.h>

namespace velmora::pruebas {
namespace {

class EjemploTest : public DatosTest
{
protected:
    std::int64_t id_de(const std::string& tabla, const std::string& nombre)
    {
        SQLite::Statement st(db().conn(), "SELECT id FROM " + tabla + " WHERE nombre = ? ORDER BY id");
        st.bind(1, nombre);
        st.executeStep();
        return st.getColumn(0).getInt64();
    }
    std::string de(const std::string& sql, const std::string& nombre)
    {
        SQLite::Statement st(db().conn(), sql);
        st.bind(1, nombre);
        return st.executeStep() ? st.getColumn(0).getString() : std::string("(ninguno)");
    }
};

TEST_F(EjemploTest, CargaCompleta)
{
    db().cargar_bd_ejemplo();
    EXPECT_EQ(valor("SELECT COUNT(*) || '|' || COUNT(DISTINCT categoria) || '|' || SUM(es_ejemplo) FROM productos"),
              "28|13|28");
    EXPECT_EQ(valor("SELECT COUNT(*) || '|' || SUM(es_ejemplo) || '|' || COUNT(DISTINCT codigo) || '|' || "
                    "(COUNT(precio_venta) + COUNT(precio_costo)) FROM variantes"),
              "46|46|46|0");
    EXPECT_EQ(valor("SELECT COUNT(*) || '|' || SUM(es_ejemplo) FROM proveedores"), "8|8");
    EXPECT_EQ(valor("SELECT COUNT(*) || '|' || SUM(es_ejemplo) FROM clientes"), "5|5");
    EXPECT_EQ(valor("SELECT COUNT(*) || '|' || SUM(es_ejemplo) FROM servicios"), "3|3");
    EXPECT_EQ(valor("SELECT group_concat(nombre, ',') FROM (SELECT nombre FROM productos WHERE controla_stock = 1 "
                    "AND alerta_stock = 1 ORDER BY nombre)"),
              "Agua embotellada,Cerveza nacional,Refresco,Tequila reposado,Vino tinto de la casa");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM productos WHERE controla_stock + alerta_stock = 1"), "0");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM productos p JOIN areas a ON a.id = p.area_id WHERE "
                    "(a.nombre = 'Bar') <> (p.categoria IN ('Bebidas sin alcohol', 'Cerveza', 'Cocteles', "
                    "'Vinos y licores'))"),
              "0");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM productos WHERE area_id IS NULL"), "0");
    EXPECT_EQ(de("SELECT presentacion || '|' || stock || '|' || stock_minimo FROM variantes WHERE codigo = ?",
                 "BEB-REF-COL"),
              "Cola|48|12");
    EXPECT_EQ(de("SELECT stock || '|' || stock_minimo FROM variantes WHERE codigo = ?", "LIC-TEQ-CAB"), "0|0");
    EXPECT_EQ(de("SELECT (presentacion IS NULL) || '|' || stock FROM variantes WHERE codigo = ?", "PF-MIL"), "1|0");
    EXPECT_EQ(de("SELECT p.nombre FROM productos x JOIN proveedores p ON p.id = x.proveedor_id WHERE x.nombre = ?",
                 "Pastel de chocolate"),
              "Panadería El Trigal");
    EXPECT_EQ(de("SELECT '[' || telefono || ']' || (correo IS NULL) || (direccion IS NULL) FROM clientes "
                 "WHERE nombre = ?",
                 "Cliente Mostrador"),
              "[]11");
    EXPECT_EQ(de("SELECT descuento FROM clientes WHERE nombre = ?", "Hotel Mirador Real"), "15");
    EXPECT_EQ(de("SELECT costo FROM servicios WHERE nombre = ?", "Renta de salón para evento"), "1800.0");
    EXPECT_EQ(contar("auditoria"), 0);
}

TEST_F(EjemploTest, CargarDosVecesFallaSinDejarNadaDeSi)
{
    db().cargar_bd_ejemplo();
    EXPECT_THROW(db().cargar_bd_ejemplo(), ErrorDeIntegridad);
    EXPECT_EQ(contar("productos"), 28);
    EXPECT_EQ(contar("proveedores"), 8);
    EXPECT_EQ(contar("clientes"), 5);
}

TEST_F(EjemploTest, SinBarActivoLasBebidasQuedanSinEstacion)
{
    db().conn().exec("UPDATE areas SET activa = 0 WHERE nombre = 'Bar'");
    db().cargar_bd_ejemplo();
    EXPECT_EQ(de("SELECT COALESCE(area_id, 'ninguna') FROM productos WHERE nombre = ?", "Mojito"), "ninguna");
    EXPECT_EQ(de("SELECT a.nombre FROM productos p JOIN areas a ON a.id = p.area_id WHERE p.nombre = ?", "Rib eye"),
              "Cocina");
}

TEST_F(EjemploTest, AreaYControlDeStock)
{
    EXPECT_STREQ(datos_ejemplo::area_de("Cerveza"), "Bar");
    EXPECT_STREQ(datos_ejemplo::area_de("cerveza"), "Cocina");
    EXPECT_STREQ(datos_ejemplo::area_de("Postres"), "Cocina");
    EXPECT_EQ(datos_ejemplo::PRODUCTOS_EJEMPLO.size(), 28u);
}

TEST_F(EjemploTest, QuitarDejaLoDelNegocio)
{
    db().cargar_bd_ejemplo();
    // The business's own rows, one with a sample name.
    db().conn().exec("INSERT INTO clientes (nombre, telefono) VALUES ('Hotel Mirador Real', '5512345678')");
    db().conn().exec("INSERT INTO productos (nombre) VALUES ('Mojito')");
    // A sample dish that was sold: switched off with its presentations.
    const auto alitas = id_de("productos", "Alitas BBQ");
    db().conn().exec("INSERT INTO ventas (fecha, total, costo_total) VALUES ('2026-03-14 12:00:00', 145, 52)");
    db().conn().exec("INSERT INTO venta_detalle (venta_id, variante_id, nombre_producto, cantidad, precio_unitario, "
                     "costo_unitario, subtotal) SELECT 1, id, 'Alitas BBQ', 1, 145, 52, 145 FROM variantes "
                     "WHERE codigo = 'ENT-ALI-8'");
    // Sample rows the business made its own: an edited price, an added presentation, an
    // edited client.
    const auto rib = id_de("productos", "Rib eye");
    db().conn().exec("UPDATE productos SET precio_venta = 495 WHERE id = " + std::to_string(rib));
    const auto flan = id_de("productos", "Flan napolitano");
    db().agregar_variante(flan, "Rebanada doble", "POS-FLA-2", 0, 0);
    const auto lucia = id_de("clientes", "Lucía Barragán");
    db().editar_cliente(lucia, "Lucía Barragán", "5550100299", std::string("lucia@correo.example"),
                        std::string("Col. Jardines del Sol"), 5);

    const auto r = db().eliminar_bd_ejemplo("ana");
    EXPECT_EQ(r.productos, 26);
    EXPECT_EQ(r.clientes, 4);
    EXPECT_EQ(r.servicios, 3);
    EXPECT_EQ(r.proveedores, 8);

    EXPECT_EQ(valor("SELECT activo FROM productos WHERE id = " + std::to_string(alitas)), "0");
    EXPECT_EQ(valor("SELECT SUM(activo) || '|' || COUNT(*) FROM variantes WHERE producto_id = " + std::to_string(alitas)),
              "0|2");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM productos WHERE es_ejemplo = 1"), "3");
    EXPECT_EQ(valor("SELECT activo FROM productos WHERE id = " + std::to_string(rib)), "1");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM variantes WHERE producto_id = " + std::to_string(flan)), "2");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM productos WHERE nombre = 'Mojito' AND es_ejemplo = 0"), "1");
    EXPECT_EQ(valor("SELECT activo FROM clientes WHERE nombre = 'Hotel Mirador Real' AND es_ejemplo = 0"), "1");
    EXPECT_EQ(valor("SELECT activo FROM clientes WHERE id = " + std::to_string(lucia)), "1");
    EXPECT_EQ(valor("SELECT SUM(activo) FROM proveedores"), "0");
    EXPECT_EQ(valor("SELECT SUM(activo) FROM servicios"), "0");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM auditoria WHERE accion = 'ELIMINAR_PRODUCTO' AND empleado_usuario = 'ana'"),
              "26");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM auditoria WHERE accion = 'ELIMINAR_CLIENTE'"), "4");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM auditoria WHERE accion = 'ELIMINAR_PROVEEDOR'"), "8");

    const auto otra = db().eliminar_bd_ejemplo("ana");
    EXPECT_EQ(otra.productos + otra.clientes + otra.servicios + otra.proveedores, 0);
}

} // namespace
} // namespace velmora::pruebas
