// What the maintenance dialogs ask of the store: the sample-data count that matches the
// removal, and a wipe whose safety copy fails told apart from its other failures.
#include "datos/database.h"
#include "datos/rutas.h"

#include "comun/datos_test.h"

#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class RespaldoPrevio : public pruebas::DatosTest
{
};

TEST_F(RespaldoPrevio, ElConteoDeEjemploEsLoQueLaEliminacionQuita)
{
    db().cargar_bd_ejemplo();
    // A sample client the business edited, and a sample service switched off, both stay.
    db().conn().exec(
        "UPDATE clientes SET telefono = '5599887766' WHERE id = (SELECT MIN(id) FROM clientes WHERE "
        "es_ejemplo = 1)");
    db().conn().exec(
        "UPDATE servicios SET activo = 0 WHERE id = (SELECT MIN(id) FROM servicios WHERE es_ejemplo = 1)");
    const ConteoEjemplo contado = db().contar_bd_ejemplo();
    EXPECT_EQ(contar("auditoria"), 0); // counting writes nothing
    const ConteoEjemplo quitado = db().eliminar_bd_ejemplo(std::string("admin"));
    EXPECT_EQ(contado.productos, quitado.productos);
    EXPECT_EQ(contado.clientes, quitado.clientes);
    EXPECT_EQ(contado.servicios, quitado.servicios);
    EXPECT_EQ(contado.proveedores, quitado.proveedores);
    const ConteoEjemplo despues = db().contar_bd_ejemplo();
    EXPECT_EQ(despues.productos + despues.clientes + despues.servicios + despues.proveedores, 0);
}

TEST_F(RespaldoPrevio, SinCopiaPreviaElBorradoNoTocaNadaYSeDistingue)
{
    db().registrar_movimiento_caja("ENTRADA", 100.0, "fondo", std::nullopt);
    // A file where the backups folder should be: the copy cannot be written.
    std::ofstream(rutas::respaldos_dir()) << "no soy una carpeta";
    EXPECT_THROW(db().borrar_historial(true, std::string("admin")), ErrorDeRespaldo);
    EXPECT_EQ(contar("movimientos_caja"), 1);
    EXPECT_EQ(contar("auditoria"), 0);
}

TEST_F(RespaldoPrevio, UnRechazoNoDejaCopia)
{
    db().abrir_turno(std::string("admin"), 0.0);
    EXPECT_THROW(db().borrar_historial(), ErrorDeRegla);
    EXPECT_FALSE(fs::exists(rutas::respaldos_dir()) && !fs::is_empty(rutas::respaldos_dir()));
}

} // namespace
} // namespace velmora
