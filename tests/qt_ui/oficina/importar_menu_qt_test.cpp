// The menu import dialog used as a manager would: a file chosen, the preview and the column map
// read, the import confirmed, with message boxes and file choosers answered by script, on a real
// database file.
#include "qt_ui/oficina/importar_menu_qt.h"

#include "datos/database.h"
#include "oficina/lectores_tabla.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/selector_archivos_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"
#include "qt_ui/ventana/sistema_qt.h"

#include "comun/datos_test.h"
#include "guion_qt.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace velmora {
namespace {

using messagebox::PresentadorGrabado;

// Drives the import dialog against a real database file while scripted answers stand in for the
// person using it. File choosers return the paths held in abrir and guardar, and message boxes
// take their answers from the recorder. A test writes a file, picks it with elegir(), reads the
// preview, the map and the labels, then clicks and checks the tables through a separate
// connection. Each click runs its handler before returning, so the answers must be in place before
// it.
class ImportarMenuQt : public pruebas::DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        m_presentador = std::make_unique<PresentadorGrabado>();
        // Setting a handler hands back the one it replaces, which is kept so TearDown can put it
        // back. The lambda captures this, so it must not stay installed after the fixture is gone.
        m_respuesta_previa =
            selector_archivos_qt::fijar_respuesta([this](QWidget*, const selector_archivos_qt::Pedido& p) {
                // An open request is logged as title|filter and a save request as title|initial
                // name|filter, so a test can compare the whole request as one string.
                if (p.modo == selector_archivos_qt::Modo::abrir) {
                    pedidos << p.titulo + "|" + p.filtro;
                    return abrir;
                }
                pedidos << p.titulo + "|" + p.inicial + "|" + p.filtro;
                return guardar;
            });
    }
    void TearDown() override
    {
        // The handler that points at this fixture goes first, and the dialog is destroyed before
        // the base class tears down, because it was built on db().
        selector_archivos_qt::fijar_respuesta(std::move(m_respuesta_previa));
        m_dialogo.reset();
        m_presentador.reset();
        DatosTest::TearDown();
    }
    // Binary mode puts the bytes on disk exactly as given, so the UTF-8 mark and the line ends are
    // what the reader meets. The temporary stream closes at the end of its statement, so the file
    // is complete when its path is returned.
    std::string archivo(const std::string& nombre, const std::string& bytes)
    {
        const auto r = ruta(nombre);
        std::ofstream(r, std::ios::binary) << bytes;
        return r;
    }
    // A second call destroys the dialog made by the first, and references to that one become
    // invalid. With puede false the dialog is built without the right to import.
    DialogoImportarMenu& dialogo(bool puede = true)
    {
        m_dialogo = std::make_unique<DialogoImportarMenu>(
            nullptr, db(), [] { return std::optional<std::string>("admin"); }, [this] { ++refrescos; },
            puede);
        m_dialogo->show();
        return *m_dialogo;
    }
    // The path is stored first because the click asks the chooser at once. An empty path plays the
    // part of a cancelled chooser.
    void elegir(DialogoImportarMenu& d, const std::string& ruta_archivo)
    {
        abrir = QString::fromStdString(ruta_archivo);
        QTest::mouseClick(d.boton_elegir(), Qt::LeftButton);
    }
    // Reads the model, not the painted table. With Qt::ForegroundRole the colour comes out as text
    // such as "#rrggbb", which is why the tests compare it with QColor::name().
    QString celda(DialogoImportarMenu& d, int fila, int col, int rol = Qt::DisplayRole)
    {
        return d.modelo()->data(d.modelo()->index(fila, col), rol).toString();
    }
    // A read-only connection of its own sees what was committed to the file, not what the dialog's
    // connection may still hold open.
    std::int64_t productos()
    {
        SQLite::Database c(ruta_db(), SQLite::OPEN_READONLY);
        return c.execAndGet("SELECT COUNT(*) FROM productos").getInt64();
    }
    PresentadorGrabado& presentador() { return *m_presentador; }

    QStringList pedidos;
    QString abrir;
    QString guardar;
    // Counts the dialog's callback to its owner: one after a successful import, none after a
    // failed one.
    int refrescos = 0;

  private:
    std::unique_ptr<PresentadorGrabado> m_presentador;
    selector_archivos_qt::Respuesta m_respuesta_previa;
    std::unique_ptr<DialogoImportarMenu> m_dialogo;
};

TEST_F(ImportarMenuQt, VistaPreviaColoresEImportacion)
{
    auto& d = dialogo();
    EXPECT_EQ(d.archivo()->text(), "Ningún archivo elegido todavía.");
    EXPECT_FALSE(d.boton_importar()->isEnabled());
    EXPECT_FALSE(d.boton_importar()->autoDefault());
    // Later checks compare against this count, so they do not depend on the catalogue starting
    // empty.
    const auto antes = productos();
    // Each row takes a different path: a price with a thousands separator, a new dish, a second
    // presentation of that dish, a repeat of an earlier row, and "12-", which is not accepted as a
    // price. Pan therefore goes to the problems label and four of the five rows reach the preview.
    elegir(d, archivo("menu.csv", "\xEF\xBB\xBFProducto;Precio;Categoría;Tamaño;Costo\n"
                                  "Arrachera;$1,234.50;Cortes;;120\n"
                                  "Cerveza;45;Cervezas;Clara;20\n"
                                  "Cerveza;45;Cervezas;Oscura;20\n"
                                  "Cerveza;45;Cervezas;Clara;20\n"
                                  "Pan;12-;Panes;;\n"));
    // value(0) gives an empty string when nothing was logged, so a chooser that never opened shows
    // up as a failed comparison and not as an out-of-range access.
    EXPECT_EQ(pedidos.value(0), QStringLiteral("Elige el archivo con el menú|") +
                                    QString::fromUtf8(lectores_tabla::FILTRO_ARCHIVOS));
    EXPECT_EQ(d.archivo()->text(), "menu.csv");
    EXPECT_FALSE(d.fila_de_partes()->isVisibleTo(&d));
    ASSERT_TRUE(d.caja_del_mapa()->isVisibleTo(&d));
    EXPECT_EQ(d.lista_del_mapa("nombre")->currentText(), "Producto");
    EXPECT_EQ(d.lista_del_mapa("precio_venta")->currentText(), "Precio");
    EXPECT_EQ(d.lista_del_mapa("presentacion")->currentText(), "Tamaño");
    EXPECT_EQ(d.lista_del_mapa("codigo")->currentText(), "— no está —");
    ASSERT_EQ(d.modelo()->rowCount(), 4);
    EXPECT_EQ(celda(d, 0, 0), "2");
    EXPECT_EQ(celda(d, 0, 2), "—");
    EXPECT_EQ(celda(d, 0, 4), "$1,235"); // the whole peso the store keeps
    EXPECT_EQ(celda(d, 0, 5), "Se crea el platillo");
    // Rows are judged against those above them as well as the catalogue: Oscura joins the Cerveza
    // that the previous row will create, and the second Clara is a repeat although nothing has
    // been saved yet.
    EXPECT_EQ(celda(d, 2, 5), "Se le agrega esta presentación");
    EXPECT_EQ(celda(d, 2, 1, Qt::ForegroundRole), QColor(estilos_qt::PRIMARIO_OSCURO).name());
    EXPECT_TRUE(celda(d, 3, 5).startsWith("Se omite — ya existe Cerveza")) << celda(d, 3, 5).toStdString();
    EXPECT_EQ(celda(d, 3, 1, Qt::ForegroundRole), QColor(GRIS_OMITIDO).name());
    // Arrachera and the first Cerveza are the 2 new dishes, Oscura is the extra presentation, and
    // the repeated Clara is the one omitted. Pan is not counted here.
    EXPECT_EQ(d.resumen()->text(),
              "Se va a importar: 2 platillo(s) nuevo(s), 1 presentación(es) más, 1 se omite(n).");
    EXPECT_EQ(d.problemas()->text(), "Renglón 6: «Pan» no trae precio, se omite.");
    EXPECT_TRUE(d.boton_importar()->isEnabled());
    pruebas::guardar_captura(&d, "importar_menu.png");

    // "No" does nothing.
    presentador().responder(QMessageBox::No);
    QTest::mouseClick(d.boton_importar(), Qt::LeftButton);
    EXPECT_EQ(productos(), antes);
    presentador().responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_importar(), Qt::LeftButton);
    const auto& cajas = presentador().cajas();
    // The three boxes are the question answered No, the same question answered Yes, and the
    // result; hence indexes 1 and 2 below.
    ASSERT_EQ(cajas.size(), 3u);
    EXPECT_EQ(cajas[1].mensaje,
              "Se van a agregar 2 platillo(s) y 1 presentación(es) al catálogo.\n\n¿Continuar?");
    EXPECT_EQ(cajas[2].titulo, "Menú importado");
    EXPECT_TRUE(
        cajas[2].mensaje.startsWith("Se agregaron 2 platillo(s) y 1 presentación(es).\n\nCategorías nuevas: "
                                    "Cortes, Cervezas"))
        << cajas[2].mensaje.toStdString();
    EXPECT_TRUE(cajas[2].mensaje.contains("Se omitieron 1 renglón(es) porque ya estaban."));
    // Two and not three: the Oscura presentation adds no row to productos.
    EXPECT_EQ(productos(), antes + 2);
    EXPECT_EQ(refrescos, 1);
    // The preview is worked out again after the import. Its rows now match what was just saved, so
    // they all turn to omitted and the button goes off, which keeps a second click from importing
    // the file twice.
    for (int i = 0; i < d.modelo()->rowCount(); ++i) {
        EXPECT_TRUE(celda(d, i, 5).startsWith("Se omite")) << i;
    }
    EXPECT_FALSE(d.boton_importar()->isEnabled());
    SQLite::Database c(ruta_db(), SQLite::OPEN_READONLY);
    // One audit row in total, so the declined attempt left none.
    EXPECT_EQ(c.execAndGet("SELECT COUNT(*) FROM auditoria WHERE accion = 'IMPORTAR_MENU'").getInt64(), 1);
    EXPECT_EQ(c.execAndGet("SELECT precio_venta FROM productos WHERE nombre = 'Arrachera'").getDouble(),
              1235.0);
}

TEST_F(ImportarMenuQt, MapaElegidoAManoYProblemas)
{
    auto& d = dialogo();
    std::string s = "Descripción;Precio de venta;Notas\n";
    s += "Taco;25;x\n;;\n"; // a blank row still counts in the numbers
    for (int i = 0; i < 11; ++i) {
        s += ";10;\n";
    }
    elegir(d, archivo("menu.txt", s));
    EXPECT_EQ(d.modelo()->rowCount(), 0);
    // The name column is recognised from "Descripción", but this price header is not matched.
    // Until a price column is chosen the preview stays empty and the label asks for it.
    EXPECT_EQ(d.problemas()->text(),
              "Falta decir qué columna trae: Precio de venta.\nElígela abajo, en «Qué columna "
              "es cada cosa».");
    EXPECT_EQ(d.lista_del_mapa("nombre")->currentText(), "Descripción");
    // Index 2 is the file's second column, because entry 0 is the "not there" choice. Changing the
    // list rebuilds the preview at once, with no other button to press.
    d.lista_del_mapa("precio_venta")->setCurrentIndex(2);
    ASSERT_EQ(d.modelo()->rowCount(), 1);
    const QStringList lineas = d.problemas()->text().split('\n');
    ASSERT_EQ(lineas.size(), 8); // eleven problems, eight shown
    EXPECT_EQ(lineas[0], "Renglón 4: sin nombre, se omite.");
    EXPECT_EQ(d.resumen()->text(), "Se va a importar: 1 platillo(s) nuevo(s).");
}

TEST_F(ImportarMenuQt, SinPermisoNuncaImportaYUnFalloNoCambiaNada)
{
    const std::string r = archivo("menu.csv", "Nombre,Precio\nTaco,25\nAgua,12\n");
    {
        // Without the right, the preview still fills with both rows and the import button stays
        // off.
        auto& d = dialogo(false);
        elegir(d, r);
        EXPECT_EQ(d.modelo()->rowCount(), 2);
        EXPECT_FALSE(d.boton_importar()->isEnabled());
    }
    auto& d = dialogo();
    elegir(d, r);
    ASSERT_TRUE(d.boton_importar()->isEnabled());
    const auto antes = productos();
    {
        // The trigger is written through a second connection that closes before the click. It
        // rejects Agua and lets Taco through, so an unchanged product count afterwards shows that
        // the import is kept or undone as a whole.
        SQLite::Database c(ruta_db(), SQLite::OPEN_READWRITE);
        c.exec("CREATE TRIGGER falla BEFORE INSERT ON productos WHEN NEW.nombre = 'Agua' "
               "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END;");
    }
    presentador().responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_importar(), Qt::LeftButton);
    // The last box is the one to read, since the confirmation was shown before it.
    const auto& ultima = presentador().cajas().back();
    EXPECT_EQ(ultima.titulo, "No se pudo importar");
    EXPECT_TRUE(ultima.mensaje.startsWith("No se importó NADA — el catálogo quedó como estaba.\n\n"));
    EXPECT_EQ(productos(), antes);
    EXPECT_EQ(refrescos, 0);
    // The file is still loaded and its rows are still new, so the import can be tried again.
    EXPECT_TRUE(d.boton_importar()->isEnabled());
}

TEST_F(ImportarMenuQt, PartesDeUnaBaseYFraseDelLector)
{
    const auto r = ruta("viejo.db");
    {
        SQLite::Database c(r, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Tables of a database play the part of sheets. clientes has no price column and no rows,
        // and productos is offered first although it was created later.
        c.exec("CREATE TABLE clientes(nombre TEXT); CREATE TABLE productos(nombre TEXT, precio REAL);"
               "INSERT INTO productos VALUES ('Taco', 25), ('Agua', 12);"
               "CREATE TABLE otros(platillo TEXT, pvp REAL); INSERT INTO otros VALUES ('Mole', 90);");
    }
    auto& d = dialogo();
    elegir(d, r);
    ASSERT_TRUE(d.fila_de_partes()->isVisibleTo(&d));
    EXPECT_EQ(d.lista_de_partes()->itemText(0), "productos  (2 renglones)");
    EXPECT_EQ(d.modelo()->rowCount(), 2);
    // The visible text carries a row count, so the table is found by its name in the item data.
    // Switching tables rebuilds both the column map and the preview, and "platillo" and "pvp" are
    // recognised as name and price.
    d.lista_de_partes()->setCurrentIndex(d.lista_de_partes()->findData("otros"));
    ASSERT_EQ(d.modelo()->rowCount(), 1);
    EXPECT_EQ(celda(d, 0, 1), "Mole");
    EXPECT_EQ(d.lista_del_mapa("nombre")->currentText(), "platillo");

    // The content is just "x", so the phrase comes without a real workbook inside. The preview of
    // the previous file is cleared and its map hidden, leaving none of its rows behind.
    elegir(d, archivo("menu.xls", "x"));
    EXPECT_EQ(d.modelo()->rowCount(), 0);
    EXPECT_FALSE(d.caja_del_mapa()->isVisibleTo(&d));
    EXPECT_EQ(d.problemas()->text(),
              "Ese es un Excel viejo (.xls). Ábrelo en Excel y guárdalo como «Libro de Excel "
              "(*.xlsx)» o como CSV.");
    // Cancelling the chooser changes nothing.
    elegir(d, "");
    EXPECT_EQ(d.archivo()->text(), "menu.xls");
}

TEST_F(ImportarMenuQt, PlantillaYExportacion)
{
    auto& d = dialogo();
    guardar = QString::fromStdString(ruta("plantilla.csv"));
    QTest::mouseClick(d.boton_plantilla(), Qt::LeftButton);
    EXPECT_EQ(pedidos.back(), "Guardar la plantilla|menu_ejemplo.csv|Archivo de menú (*.csv)");
    EXPECT_EQ(presentador().cajas().back().titulo, "Plantilla guardada");
    std::stringstream ss;
    ss << std::ifstream(guardar.toStdString(), std::ios::binary).rdbuf();
    // These three bytes are the UTF-8 mark, which lets Excel read the accents correctly.
    EXPECT_EQ(ss.str().substr(0, 3), "\xEF\xBB\xBF");

    // The folder does not exist, so the file cannot be created and the failure has to reach the
    // user as a box.
    guardar = QString::fromStdString(ruta("no/hay/carpeta.csv"));
    QTest::mouseClick(d.boton_plantilla(), Qt::LeftButton);
    EXPECT_EQ(presentador().cajas().back().titulo, "No se pudo guardar");

    // Re-importing the export omits every row.
    elegir(d, ruta("plantilla.csv"));
    // Importing the template first puts known dishes in the catalogue, so the export below has
    // something to write.
    presentador().responder(QMessageBox::Yes);
    QTest::mouseClick(d.boton_importar(), Qt::LeftButton);
    guardar = QString::fromStdString(ruta("exportado.csv"));
    QTest::mouseClick(d.boton_exportar(), Qt::LeftButton);
    EXPECT_TRUE(pedidos.back().startsWith("Guardar el menú|menu_")) << pedidos.back().toStdString();
    EXPECT_EQ(presentador().cajas().back().titulo, "Menú exportado");
    elegir(d, ruta("exportado.csv"));
    // Guards the loop, which would pass without checking anything on an empty preview.
    ASSERT_GT(d.modelo()->rowCount(), 4);
    for (int i = 0; i < d.modelo()->rowCount(); ++i) {
        // An omitted row means that the exported name and presentation were read back as the ones
        // already stored, so the export and the reader agree on the format.
        EXPECT_TRUE(celda(d, i, 5).startsWith("Se omite")) << celda(d, i, 5).toStdString();
    }
    EXPECT_FALSE(d.boton_importar()->isEnabled());
}

} // namespace
} // namespace velmora
