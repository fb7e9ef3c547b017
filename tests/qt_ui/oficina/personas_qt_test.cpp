// Clients, suppliers and employees as the office uses them: the forms' refusals and round
// trips, the lists and their footers, deletions with their audit rows, the histories, and
// that no password ever shows.
#include "comun/nombre_de_caso.h"
#include "qt_ui/oficina/personas_qt.h"

#include "datos/rutas.h"
#include "oficina_prueba.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

namespace velmora::pruebas {
namespace {

const std::optional<std::string> JEFE("jefe");

class PantallaPersonas : public PantallaOficina
{
  protected:
    // Plays the signed-in employee. The name is captured by copy, so the returned function stays
    // valid after this call ends; it is the name the audit rows are expected to carry.
    Pantalla::EmpleadoGetter como(std::string usuario)
    {
        return [usuario] { return std::optional<std::string>(usuario); };
    }
    // Writes straight to the database, past the form, and returns the new id. The phone has the
    // ten digits the form demands, so a later edit of this client can be saved.
    std::int64_t cliente_ana(double descuento = 0)
    {
        return db().agregar_cliente("Ana López", "5512345678", "ana@correo.mx", "Calle 1", descuento);
    }
};

// ---- clients ----

struct CasoFormularioCliente
{
    const char* nombre;
    const char* telefono;
    bool tarjeta;
    bool limite;
    // Expected box as "title|message", the shape ultima_caja() returns. It also feeds the test
    // name through NombrePor.
    const char* caja;
};
class RechazoCliente : public PantallaPersonas, public ::testing::WithParamInterface<CasoFormularioCliente>
{
};

TEST_P(RechazoCliente, NoEscribeNadaYConservaLoEscrito)
{
    const auto& caso = GetParam();
    // No row is passed, so the form adds a client rather than editing one.
    FormularioCliente f(nullptr, db());
    QTest::keyClicks(f.campo_nombre(), caso.nombre);
    QTest::keyClicks(f.campo_telefono(), caso.telefono);
    QTest::keyClicks(f.campo_correo(), "ana@correo.mx");
    // A ticked box with nothing typed in its field is the refusal under test for both the card and
    // the credit limit.
    f.casilla_tarjeta()->setChecked(caso.tarjeta);
    f.casilla_limite()->setChecked(caso.limite);
    clic(f.boton_guardar());
    EXPECT_EQ(ultima_caja(), QString::fromUtf8(caso.caja));
    EXPECT_FALSE(f.guardado());
    // The refused form must keep its contents, so the user corrects one field instead of typing
    // everything again. The mail is valid in each case, which makes it a good witness.
    EXPECT_EQ(f.campo_correo()->text(), "ana@correo.mx");
    EXPECT_EQ(contar("clientes"), 0);
}

// Each case breaks one rule and leaves the others satisfied. Two spaces count as a missing name.
// "551234567" has nine digits, while "55-1234567" has ten characters but nine digits, so a check
// on length alone would let it through.
INSTANTIATE_TEST_SUITE_P(
    Clientes, RechazoCliente,
    ::testing::Values(
        CasoFormularioCliente{"  ", "5512345678", false, false,
                              "Falta un dato|El nombre del cliente es obligatorio."},
        CasoFormularioCliente{"Ana", "5512345678", true, false,
                              "Falta un dato|Debes leer la tarjeta del cliente."},
        CasoFormularioCliente{"Ana", "5512345678", false, true,
                              "Falta un dato|Ingresa el límite de crédito."},
        CasoFormularioCliente{"Ana", "", false, false,
                              "Error de validación|El teléfono del cliente es obligatorio."},
        CasoFormularioCliente{"Ana", "551234567", false, false,
                              "Error de validación|El teléfono debe tener exactamente 10 dígitos."},
        CasoFormularioCliente{"Ana", "55-1234567", false, false,
                              "Error de validación|El teléfono debe tener exactamente 10 dígitos."}),
    pruebas::NombrePor<&CasoFormularioCliente::caja>{});

// Twelve digits are typed and the last two are dropped by the field itself, before any save or
// validation.
TEST_F(PantallaPersonas, TelefonoNoPasaDeDiezCaracteres)
{
    FormularioCliente f(nullptr, db());
    QTest::keyClicks(f.campo_telefono(), "551234567899");
    EXPECT_EQ(f.campo_telefono()->text(), "5512345678");
}

TEST_F(PantallaPersonas, DescuentoConDecimalesIdaYVuelta)
{
    // The last argument decides whether this list has a delete button; here it has none.
    TabClientes t(db(), como("caja1"), false, false);
    // Registered before the click on the add button, because by the time that click returns the
    // form has to be filled in and saved.
    cuando_se_abra<FormularioCliente>([](FormularioCliente& f) {
        f.campo_nombre()->setText("Ana López");
        QTest::keyClicks(f.campo_telefono(), "5512345678");
        f.campo_descuento()->setValue(12.5);
        clic(f.boton_guardar());
    });
    clic(t.boton_agregar());
    // Compared as a number, so the check does not depend on how the database prints a decimal.
    EXPECT_DOUBLE_EQ(std::stod(valor("SELECT descuento FROM clientes")), 12.5);
    ASSERT_EQ(t.modelo()->rowCount(), 1);
    EXPECT_EQ(celda(*t.modelo(), 0, 4), "12.5%");
    // With no row selected the footer counts the clients; selecting one swaps the count for that
    // client's name and discount.
    EXPECT_EQ(t.pie()->text(), "1 cliente(s). Doble clic para editar.");
    t.tabla()->selectRow(0);
    EXPECT_EQ(t.pie()->text(), "Ana López  |  descuento de 12.5% en cada venta");

    // Closes the round trip: the row taken from the list opens a second form, and 12.5 must reach
    // its spin box without being rounded to a whole number.
    FormularioCliente otra_vez(nullptr, db(), t.fila_elegida());
    EXPECT_DOUBLE_EQ(otra_vez.campo_descuento()->value(), 12.5);
}

TEST_F(PantallaPersonas, SinDescuentoSeVeGuionYElPieLoDice)
{
    cliente_ana(0);
    TabClientes t(db(), como("caja1"), false, false);
    // A zero discount is shown as a dash, not as "0%". Column 5 does the same for a client without
    // a card.
    EXPECT_EQ(celda(*t.modelo(), 0, 4), "—");
    EXPECT_EQ(celda(*t.modelo(), 0, 5), "—");
    t.tabla()->selectRow(0);
    EXPECT_EQ(t.pie()->text(), "Ana López  |  sin descuento");
    // The button is missing altogether, not just disabled, so code that uses this getter must
    // expect a null pointer. The history stays available for the selected client.
    EXPECT_EQ(t.boton_eliminar(), nullptr) << "sin el permiso no hay botón";
    EXPECT_TRUE(t.boton_historial()->isEnabled());
}

TEST_F(PantallaPersonas, TarjetaDesmarcadaConservaSuNumero)
{
    // The last two arguments are the card flag and the card number, stored in separate columns.
    // That separation is what this test relies on.
    const auto id = db().agregar_cliente("Ana López", "5512345678", "", "", 0, true, "999");
    TabClientes t(db(), como("caja1"), false, false);
    EXPECT_EQ(celda(*t.modelo(), 0, 5), "Sí");
    // The form is a child of the list but lives on the stack. Declared after its parent, it is
    // destroyed first and detaches itself, so the list never deletes it a second time.
    FormularioCliente f(&t, db(), db().obtener_cliente(id));
    EXPECT_TRUE(f.casilla_tarjeta()->isChecked());
    EXPECT_EQ(f.campo_tarjeta()->text(), "999");
    f.casilla_tarjeta()->setChecked(false);
    // isHidden() is used because the form is never shown: isVisible() would be false here whatever
    // the checkbox did.
    EXPECT_TRUE(f.campo_tarjeta()->isHidden());
    clic(f.boton_guardar());
    ASSERT_TRUE(f.guardado());
    // Unticking clears the flag and leaves the number, so ticking the box again can bring back
    // "999".
    EXPECT_EQ(valor("SELECT tiene_tarjeta || '|' || numero_tarjeta FROM clientes"), "0|999");
    // The form was opened by the test and not by the list, so the list has to be told to read the
    // database again. Its card column follows the flag, not the stored number.
    t.refrescar();
    EXPECT_EQ(celda(*t.modelo(), 0, 5), "—");
}

TEST_F(PantallaPersonas, LimiteDeCreditoIdaYVuelta)
{
    const auto id = cliente_ana();
    {
        // The inner scope destroys the first form before the client is read again, so the second
        // one starts from what was saved.
        FormularioCliente f(nullptr, db(), db().obtener_cliente(id));
        // A stored limit of zero means no limit: the box opens unticked and the amount stays
        // hidden.
        EXPECT_FALSE(f.casilla_limite()->isChecked());
        EXPECT_TRUE(f.campo_limite()->isHidden());
        f.casilla_limite()->setChecked(true);
        f.campo_limite()->setValue(1500);
        clic(f.boton_guardar());
    }
    // The column holds a real number, so as text it reads "1500.0".
    EXPECT_EQ(valor("SELECT limite_credito FROM clientes"), "1500.0");
    FormularioCliente f(nullptr, db(), db().obtener_cliente(id));
    EXPECT_TRUE(f.casilla_limite()->isChecked()) << "un límite guardado abre marcado";
    EXPECT_DOUBLE_EQ(f.campo_limite()->value(), 1500);
    // Unlike the card number, the limit does not survive unticking: the save writes zero over the
    // 1500.
    f.casilla_limite()->setChecked(false);
    clic(f.boton_guardar());
    EXPECT_EQ(valor("SELECT limite_credito FROM clientes"), "0.0");
}

TEST_F(PantallaPersonas, DatosFiscalesRfcEnMayusculasYVaciosNulos)
{
    FormularioCliente f(nullptr, db());
    // The first entry is blank and stands for no choice, which is why the real codes start at
    // index 1.
    EXPECT_EQ(f.eleccion_regimen()->itemText(0), "");
    EXPECT_EQ(f.eleccion_regimen()->itemText(1), "601 - General de Ley Personas Morales");
    EXPECT_EQ(f.eleccion_uso()->itemText(1), "G03 - Gastos en general");
    f.campo_nombre()->setText("Ana López");
    QTest::keyClicks(f.campo_telefono(), "5512345678");
    // Typed in lower case on purpose; the stored value is expected in capitals.
    QTest::keyClicks(f.campo_rfc(), "loaa800101abc");
    // Looked up by the code kept as item data, so the selection does not depend on the label's
    // wording.
    f.eleccion_uso()->setCurrentIndex(f.eleccion_uso()->findData("S01"));
    f.casilla_limite()->setChecked(true);
    f.campo_limite()->setValue(1500);
    f.casilla_tarjeta()->setChecked(true);
    f.campo_tarjeta()->setText("000123");
    guardar_captura(f, "cliente_formulario.png", {});
    // The limit and the card were filled in for the screenshot. They are unticked before saving,
    // which leaves the tax fields as the subject of the check.
    f.casilla_limite()->setChecked(false);
    f.casilla_tarjeta()->setChecked(false);
    clic(f.boton_guardar());
    ASSERT_TRUE(f.guardado());
    // In SQL, joining text with a NULL gives NULL for the whole expression, so the regime is
    // turned into 1 or 0 with IS NULL before it is joined.
    EXPECT_EQ(valor("SELECT rfc || '|' || uso_cfdi || '|' || (regimen_fiscal IS NULL) FROM clientes"),
              "LOAA800101ABC|S01|1");

    FormularioCliente g(nullptr, db(), db().buscar_clientes().front());
    // A NULL regime comes back as the blank first entry, and the bare code "S01" finds its full
    // label again.
    EXPECT_EQ(g.eleccion_regimen()->currentIndex(), 0);
    EXPECT_EQ(g.eleccion_uso()->currentText(), "S01 - Sin efectos fiscales");
}

TEST_F(PantallaPersonas, EliminarClientePreguntaAuditaYLoQuita)
{
    cliente_ana();
    db().agregar_cliente("Beto Ruiz", "5500000001", "", "");
    db().agregar_cliente("Carla Peña", "3398765432", "carla@correo.mx", "Av. Juárez 10", 12.5, true,
                         "000123");
    // With the last argument true the delete button exists, though it stays disabled until a row
    // is chosen.
    TabClientes t(db(), como("gerente"), false, true);
    guardar_captura(t, "clientes.png", TAMANO_OFICINA);
    ASSERT_NE(t.boton_eliminar(), nullptr);
    EXPECT_FALSE(t.boton_eliminar()->isEnabled());
    t.tabla()->selectRow(0);
    // The answer is queued first because the question comes up inside the click. The same order
    // holds wherever a deletion is confirmed.
    responder_si();
    clic(t.boton_eliminar());
    EXPECT_EQ(cajas().cajas().back().mensaje, "¿Eliminar a 'Ana López'?");
    EXPECT_EQ(t.modelo()->rowCount(), 2);
    // Checks the action, the acting user and the wording together. The user is the one the getter
    // supplied, not a fixed name.
    EXPECT_EQ(valor("SELECT accion || '|' || empleado_usuario || '|' || detalle FROM auditoria"),
              "ELIMINAR_CLIENTE|gerente|Eliminó al cliente 'Ana López'");
    // The selected client is gone, so the button must switch off again; left enabled, it would
    // have no client to act on.
    EXPECT_FALSE(t.boton_eliminar()->isEnabled());
}

TEST_F(PantallaPersonas, HistorialMasAllaDeCienVentas)
{
    const auto id = cliente_ana();
    const auto otro = db().agregar_cliente("Beto", "5500000001", "", "");
    auto& c = db().conn();
    // Sales 1 to 104 go to Ana and the last one to Beto, which shows that the history filters by
    // client. The day runs from 1 to 28 and the hour from 0 to 23, so each date is valid and falls
    // in January.
    for (int i = 1; i <= 105; ++i) {
        char fecha[32];
        std::snprintf(fecha, sizeof fecha, "2026-01-%02d %02d:00:00", 1 + i % 28, i % 24);
        c.exec("INSERT INTO ventas (fecha, total, costo_total, metodo_pago, cliente_id) VALUES ('" +
               std::string(fecha) + "', 100, 40, 'Efectivo', " + std::to_string(i == 105 ? otro : id) + ")");
    }
    // Sale 7 is moved to March, past all the January dates, so it has to come first. Its new
    // amount makes the total uneven: 103 sales of 100 plus 1,234.50 give 11,534.50.
    c.exec("UPDATE ventas SET fecha = '2026-03-14 12:00:00', total = 1234.5 WHERE id = 7");
    DialogoHistorialCompras d(nullptr, db(), *db().obtener_cliente(id));
    EXPECT_EQ(d.windowTitle(), "Historial de compras — Ana López");
    // The summary covers all 104 sales while the table stops at 100 rows. Adding up the visible
    // rows would therefore give too little.
    EXPECT_EQ(d.resumen()->text(), "104 compras registradas · $11,534.50 gastados en total");
    ASSERT_EQ(d.modelo()->rowCount(), 100);
    EXPECT_EQ(celda(*d.modelo(), 0, 0), "2026-03-14 12:00:00") << "la más reciente primero";
    EXPECT_EQ(celda(*d.modelo(), 0, 1), "$1,234.50");
    EXPECT_EQ(celda(*d.modelo(), 0, 2), "Efectivo");

    // A client with no sales must still get a written zero, since a SQL sum over no rows is NULL.
    DialogoHistorialCompras vacio(nullptr, db(),
                                  *db().obtener_cliente(db().agregar_cliente("Cero", "5500000002", "", "")));
    EXPECT_EQ(vacio.resumen()->text(), "0 compras registradas · $0.00 gastados en total");
}

// ---- suppliers ----

TEST_F(PantallaPersonas, ProveedoresAgregaEditaBorraYAvisaCadaVez)
{
    // Counts calls of the list's change callback. It should rise by one for each add, edit and
    // delete made through the list.
    int cambios = 0;
    TabProveedores t(db(), como("jefe"), false, [&cambios] { ++cambios; });
    cuando_se_abra<FormularioProveedor>([](FormularioProveedor& f) {
        // The fields are reached by position: 0 is the name and 5 the notes that the footer shows.
        // Reordering them in the form would break these tests.
        QTest::keyClicks(f.campos()[0], "Abarrotes Norte");
        QTest::keyClicks(f.campos()[1], "Luis");
        clic(f.boton_guardar());
    });
    clic(t.boton_agregar());
    ASSERT_EQ(t.modelo()->rowCount(), 1);
    // A field left empty in the form is shown as a dash in the list.
    EXPECT_EQ(celda(*t.modelo(), 0, 2), "—");
    EXPECT_EQ(cambios, 1);
    t.tabla()->selectRow(0);
    EXPECT_EQ(t.pie()->text(), "Abarrotes Norte") << "sin notas, su nombre";

    cuando_se_abra<FormularioProveedor>([](FormularioProveedor& f) {
        // The edit form opens with the stored values, so typing the notes adds to the record
        // without losing the rest.
        EXPECT_EQ(f.campos()[1]->text(), "Luis");
        QTest::keyClicks(f.campos()[5], "Entrega martes");
        clic(f.boton_guardar());
    });
    clic(t.boton_editar());
    // The row is not selected again after the save, so this also shows that the list restores the
    // selection once it reloads.
    EXPECT_EQ(t.pie()->text(), "Entrega martes");
    EXPECT_EQ(cambios, 2);
    // Written past the list, so the callback does not fire: the counter stays at 2 and reaches 3
    // with the deletion.
    db().agregar_proveedor("Carnes Selectas", "Marta", "3312345678", "ventas@carnes.mx",
                           "Mercado de Abastos");
    t.refrescar();
    guardar_captura(t, "proveedores.png", TAMANO_OFICINA);

    responder_si();
    // Acts on the supplier chosen earlier. The selection has survived the refresh and the arrival
    // of a second row.
    clic(t.boton_eliminar());
    EXPECT_EQ(cajas().cajas().back().mensaje, "¿Eliminar a 'Abarrotes Norte'?");
    EXPECT_EQ(t.modelo()->rowCount(), 1);
    EXPECT_EQ(valor("SELECT detalle FROM auditoria"), "Eliminó al proveedor 'Abarrotes Norte'");
    EXPECT_EQ(cambios, 3);
    // Nothing is selected after the deletion, so the footer goes back to counting, now with the
    // one supplier left.
    EXPECT_EQ(t.pie()->text(), "1 proveedor(es). Doble clic para editar.");
}

TEST_F(PantallaPersonas, ProveedorSinNombreSeNiega)
{
    FormularioProveedor f(nullptr, db());
    // The name is left blank and another field filled, so there is something whose survival can be
    // checked after the refusal.
    QTest::keyClicks(f.campos()[1], "Luis");
    clic(f.boton_guardar());
    EXPECT_EQ(ultima_caja(), "Falta un dato|El nombre del proveedor es obligatorio.");
    EXPECT_EQ(contar("proveedores"), 0);
    EXPECT_EQ(f.campos()[1]->text(), "Luis");
}

TEST_F(PantallaPersonas, HistorialDeProveedorSinCompras)
{
    const auto id = db().agregar_proveedor("Abarrotes Norte");
    // Inserted by hand so that the employee can be NULL. The history must show a dash in that
    // column and still count the purchase.
    db().conn().exec(
        "INSERT INTO compras (fecha, proveedor_id, nombre_proveedor, total, notas, empleado_usuario) "
        "VALUES ('2026-03-01 10:00:00', " +
        std::to_string(id) + ", 'Abarrotes Norte', 2500, 'semana', NULL)");
    DialogoHistorialProveedor d(nullptr, db(), *db().obtener_proveedor(id));
    EXPECT_EQ(d.resumen()->text(), "1 compra(s) registradas · $2,500.00 comprados en total");
    EXPECT_EQ(celda(*d.modelo(), 0, 2), "—");
    EXPECT_EQ(celda(*d.modelo(), 0, 3), "semana");
}

// ---- employees ----

class PantallaEmpleados : public PantallaPersonas
{
  protected:
    // Leaves exactly two accounts, one of them an administrator. The last-administrator tests and
    // the expected count of 2 in the refusals depend on that, so a third account here would break
    // them.
    void SetUp() override
    {
        PantallaPersonas::SetUp();
        m_admin = db().crear_empleado("admin", "admin123", "Ana Administradora", true);
        m_cajero = db().crear_empleado("CAJERO1", "caja1234", "Beto de la Caja", false);
    }
    // Reads the row afresh from the credential-free list, so each form opens on the current
    // values. Inactive employees are found too; an unknown id gives an empty row.
    FilaEmpleado fila(std::int64_t id)
    {
        for (const auto& f : empleados_sin_credenciales(db())) {
            if (f.entero("id") == id) {
                return f;
            }
        }
        return {};
    }
    // Searches the proxy because the table shows its order, which need not be that of the model
    // underneath. The result is a view row, fit for selectRow(), or -1 when the user is not
    // listed.
    int fila_de(TabEmpleados& t, const QString& usuario)
    {
        for (int i = 0; i < t.proxy()->rowCount(); ++i) {
            if (celda(*t.proxy(), i, 0) == usuario) {
                return i;
            }
        }
        return -1;
    }
    // Takes the highest id, the last row written, as "user|detail".
    std::string ultima_auditoria()
    {
        return valor("SELECT empleado_usuario || '|' || detalle FROM auditoria ORDER BY id DESC LIMIT 1");
    }
    std::int64_t m_admin = 0;
    std::int64_t m_cajero = 0;
};

TEST_F(PantallaEmpleados, ListaBuscaSinMayusculasYPintaInactivos)
{
    // The account is switched off, not erased, so the list keeps it and the footer counts it
    // apart.
    db().eliminar_empleado(m_cajero, JEFE);
    TabEmpleados t(db(), como("admin"));
    EXPECT_EQ(t.pie()->text(), "1 con acceso, 1 dados de baja.");
    const int i = fila_de(t, "CAJERO1");
    ASSERT_GE(i, 0);
    EXPECT_EQ(celda(*t.proxy(), i, 2), "Cajero");
    EXPECT_EQ(celda(*t.proxy(), i, 3), "Inactivo");
    // The grey marks the inactive row. An active row must return no background at all, so that the
    // table's own colours apply.
    EXPECT_EQ(t.proxy()->data(t.proxy()->index(i, 0), Qt::BackgroundRole).value<QColor>(), QColor("#eeeeee"));
    EXPECT_FALSE(t.proxy()->data(t.proxy()->index(fila_de(t, "admin"), 0), Qt::BackgroundRole).isValid());
    guardar_captura(t, "empleados.png", TAMANO_OFICINA);

    // The third argument picks the dark palette, where the inactive grey has to be a dark one to
    // keep the text readable.
    TabEmpleados oscura(db(), como("admin"), true);
    guardar_captura(oscura, "empleados_oscuro.png", TAMANO_OFICINA);
    EXPECT_EQ(oscura.proxy()
                  ->data(oscura.proxy()->index(fila_de(oscura, "CAJERO1"), 0), Qt::BackgroundRole)
                  .value<QColor>(),
              QColor("#3a3a3a"));

    // The same employee matches by user name and by full name and must appear once. The count
    // comes from the source model, so the search narrows the rows it loads rather than hiding them
    // in the proxy.
    QTest::keyClicks(t.campo_busqueda(), "caj");
    ASSERT_EQ(t.modelo()->rowCount(), 1) << "caj halla CAJERO1 y 'de la Caja'";
    t.campo_busqueda()->setText("administradora");
    EXPECT_EQ(t.modelo()->rowCount(), 1);
}

TEST_F(PantallaEmpleados, NoSePuedeDarDeBajaASiMismoNiPregunta)
{
    TabEmpleados t(db(), como("admin"));
    t.tabla()->selectRow(fila_de(t, "admin"));
    clic(t.boton_eliminar());
    // One box in total: the refusal comes instead of the confirmation, not after it, and no answer
    // was queued.
    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(ultima_caja(), "No se puede|No puedes eliminar el usuario con el que estás trabajando.");
    EXPECT_EQ(valor("SELECT activo FROM empleados WHERE usuario = 'admin'"), "1");
}

TEST_F(PantallaEmpleados, ElUltimoAdministradorNoSeVa)
{
    // Signed in as the cashier, since as "admin" the rule against removing oneself would answer
    // first and the last-administrator rule would never be reached.
    TabEmpleados t(db(), como("CAJERO1"));
    t.tabla()->selectRow(fila_de(t, "admin"));
    responder_si();
    clic(t.boton_eliminar());
    EXPECT_EQ(ultima_caja(), "No se pudo eliminar|Debe existir al menos un administrador activo.");

    // Pointers to the two checkbox getters let one loop try both ways of losing the administrator:
    // taking away the role and taking away the access. Each pass opens a new form, so the first
    // change cannot influence the second.
    for (auto casilla : {&FormularioEmpleado::casilla_admin, &FormularioEmpleado::casilla_acceso}) {
        FormularioEmpleado f(nullptr, db(), fila(m_admin), como("CAJERO1"));
        (f.*casilla)()->setChecked(false);
        clic(f.boton_guardar());
        EXPECT_EQ(ultima_caja(), "Error de validación|Debe existir al menos un administrador activo.");
        EXPECT_FALSE(f.guardado());
    }
    // In SQL || joins text, so "11" means administrator and active. It is not a logical or.
    EXPECT_EQ(valor("SELECT es_admin || activo FROM empleados WHERE usuario = 'admin'"), "11");
    // The three refusals must leave no audit row, because nothing changed.
    EXPECT_EQ(contar("auditoria"), 0);
}

TEST_F(PantallaEmpleados, AdministradorSePreguntaSoloAlMarcarlo)
{
    {
        FormularioEmpleado f(nullptr, db(), fila(m_admin), como("admin"));
        EXPECT_TRUE(f.casilla_admin()->isChecked());
        // The user name cannot be changed once the account exists.
        EXPECT_TRUE(f.campo_usuario()->isReadOnly());
        // Recorded boxes pile up for the whole test, so these two checks of an empty record have
        // to come before the first question.
        EXPECT_TRUE(cajas().cajas().empty()) << "abrir el de un administrador no pregunta";
        QTest::mouseClick(f.casilla_admin(), Qt::LeftButton);
        EXPECT_TRUE(cajas().cajas().empty()) << "desmarcar no pregunta";
    }
    FormularioEmpleado f(nullptr, db(), fila(m_cajero), como("admin"));
    // Answering No must undo the tick that the click had already made. No is also the default
    // button, so a careless Enter does not grant the role.
    responder_no();
    QTest::mouseClick(f.casilla_admin(), Qt::LeftButton);
    ASSERT_EQ(cajas().cajas().size(), 1u);
    EXPECT_EQ(cajas().cajas().back().titulo, "Confirmar administrador");
    EXPECT_EQ(cajas().cajas().back().por_omision, "No");
    EXPECT_FALSE(f.casilla_admin()->isChecked());
    // A refused question is not remembered: the next click asks again, and with Yes the tick
    // stays.
    responder_si();
    QTest::mouseClick(f.casilla_admin(), Qt::LeftButton);
    EXPECT_TRUE(f.casilla_admin()->isChecked());
}

TEST_F(PantallaEmpleados, AlAgregarElAccesoVaMarcadoYFijo)
{
    // No row means a new employee. The access box is ticked and locked, so an account cannot be
    // created already switched off; when editing, the box is free.
    FormularioEmpleado f(nullptr, db(), std::nullopt, como("admin"));
    EXPECT_TRUE(f.casilla_acceso()->isChecked());
    EXPECT_FALSE(f.casilla_acceso()->isEnabled());
    EXPECT_FALSE(f.casilla_admin()->isChecked());
    guardar_captura(f, "empleado_formulario.png", {});
}

struct CasoEmpleado
{
    const char* nombre;
    const char* usuario;
    const char* password;
    const char* repetida;
    // Expected "title|message" and source of the test name, as in the client cases.
    const char* caja;
};
class RechazoEmpleado : public PantallaEmpleados, public ::testing::WithParamInterface<CasoEmpleado>
{
};

TEST_P(RechazoEmpleado, NoEscribeYConservaLoEscrito)
{
    const auto& caso = GetParam();
    FormularioEmpleado f(nullptr, db(), std::nullopt, como("admin"));
    QTest::keyClicks(f.campo_nombre(), caso.nombre);
    QTest::keyClicks(f.campo_usuario(), caso.usuario);
    QTest::keyClicks(f.campo_password(), caso.password);
    QTest::keyClicks(f.campo_repetida(), caso.repetida);
    clic(f.boton_guardar());
    EXPECT_EQ(ultima_caja(), QString::fromUtf8(caso.caja));
    EXPECT_FALSE(f.guardado());
    EXPECT_EQ(f.campo_usuario()->text(), caso.usuario);
    // The two accounts from SetUp and no more.
    EXPECT_EQ(contar("empleados"), 2);
}

// Each case gets past the checks it is not about: the mismatched passwords are long enough, and
// the short one is repeated correctly. A single space counts as no user name, and "abc" falls one
// short of the four characters required.
INSTANTIATE_TEST_SUITE_P(
    Empleados, RechazoEmpleado,
    ::testing::Values(CasoEmpleado{"Caro", " ", "clave1", "clave1",
                                   "Falta un dato|El nombre y el usuario son obligatorios."},
                      CasoEmpleado{"Caro", "caro", "", "", "Falta un dato|La contraseña es obligatoria."},
                      CasoEmpleado{"Caro", "caro", "clave1", "clave2", "Error|Las contraseñas no coinciden."},
                      CasoEmpleado{"Caro", "caro", "abc", "abc",
                                   "Error de validación|La contraseña debe tener al menos 4 caracteres."},
                      CasoEmpleado{"Otro Cajero", "CAJERO1", "clave1", "clave1",
                                   "Error|Ya existe un empleado con ese usuario."}),
    pruebas::NombrePor<&CasoEmpleado::caja>{});

TEST_F(PantallaEmpleados, EdicionAuditaLoQueCambioBajoQuienFirmo)
{
    {
        // Each edit has its own scope and reads the row again, so no form works from values that
        // an earlier save replaced.
        FormularioEmpleado f(nullptr, db(), fila(m_cajero), como("admin"));
        f.campo_nombre()->setText("Beto Cajero");
        clic(f.boton_guardar());
        ASSERT_TRUE(f.guardado());
    }
    // A change of name is recorded as a plain edit; what gets spelled out are changes of role,
    // access and password.
    EXPECT_EQ(ultima_auditoria(), "admin|Editó a 'CAJERO1'");
    {
        FormularioEmpleado f(nullptr, db(), fila(m_cajero), como("admin"));
        // The minimum length holds for edits as well, although there the password may be left
        // blank.
        QTest::keyClicks(f.campo_password(), "abc");
        QTest::keyClicks(f.campo_repetida(), "abc");
        clic(f.boton_guardar());
        EXPECT_EQ(ultima_caja(), "Error de validación|La contraseña debe tener al menos 4 caracteres.");
    }
    {
        FormularioEmpleado f(nullptr, db(), fila(m_cajero), como("admin"));
        responder_si();
        QTest::mouseClick(f.casilla_admin(), Qt::LeftButton);
        f.casilla_acceso()->setChecked(false);
        QTest::keyClicks(f.campo_password(), "nueva1");
        QTest::keyClicks(f.campo_repetida(), "nueva1");
        clic(f.boton_guardar());
        ASSERT_TRUE(f.guardado());
    }
    // Three changes in one save give a single row that lists them in a fixed order. It says the
    // password changed, never what it became.
    EXPECT_EQ(ultima_auditoria(),
              "admin|Editó a 'CAJERO1' (ahora es admin, desactivado, contraseña cambiada)");
    // The old password no longer gets in; the same save also took the access away.
    EXPECT_TRUE(db().autenticar("CAJERO1", "caja1234") == std::nullopt);
    EXPECT_EQ(valor("SELECT es_admin || activo FROM empleados WHERE usuario = 'CAJERO1'"), "10");
}

TEST_F(PantallaEmpleados, ContrasenaEnBlancoConservaLaDeAntes)
{
    FormularioEmpleado f(nullptr, db(), fila(m_cajero), como("admin"));
    // Saved with both password fields blank, which in an edit means "leave it alone". The audit
    // row must not claim a change, and the old password must still work.
    clic(f.boton_guardar());
    ASSERT_TRUE(f.guardado());
    EXPECT_EQ(ultima_auditoria(), "admin|Editó a 'CAJERO1'");
    EXPECT_TRUE(db().autenticar("CAJERO1", "caja1234").has_value());
}

TEST_F(PantallaEmpleados, DarDeBajaYLuegoBorrarParaSiempreLiberaElUsuario)
{
    TabEmpleados t(db(), como("admin"));
    t.tabla()->selectRow(fila_de(t, "CAJERO1"));
    responder_si();
    clic(t.boton_eliminar());
    EXPECT_EQ(
        cajas().cajas().back().mensaje,
        "¿Eliminar a 'CAJERO1'?\n\nSi ya trabajó, se da de baja en vez de borrarse: su nombre está en las "
        "ventas y los cortes.");
    // The first removal leaves the row in the list as inactive. Only the second dialog takes it
    // out for good.
    EXPECT_EQ(celda(*t.proxy(), fila_de(t, "CAJERO1"), 3), "Inactivo");
    EXPECT_EQ(ultima_auditoria(), "admin|Eliminó a 'Beto de la Caja' (CAJERO1)");

    DialogoEmpleadosInactivos d(&t, db(), como("admin"));
    // Clicked with nothing selected: it must give a notice and not ask to delete.
    clic(d.boton_eliminar());
    EXPECT_EQ(ultima_caja(), "Aviso|Elige un empleado de la lista.");
    ASSERT_EQ(d.modelo()->rowCount(), 1);
    EXPECT_EQ(celda(*d.modelo(), 0, 2), "No");
    d.tabla()->selectRow(0);
    responder_si();
    clic(d.boton_eliminar());
    EXPECT_EQ(cajas().cajas().back().titulo, "Eliminar permanentemente");
    EXPECT_EQ(d.modelo()->rowCount(), 0);
    EXPECT_EQ(ultima_auditoria(), "admin|Eliminó permanentemente a 'Beto de la Caja' (CAJERO1)");
    // A positive id shows that the user name is free again, which it would not be if the inactive
    // row were still there.
    EXPECT_GT(db().crear_empleado("CAJERO1", "otra1234", "Nuevo Cajero", false), 0);
}

TEST_F(PantallaEmpleados, UnaContrasenaNuncaSeVe)
{
    // Odd enough not to turn up by chance, so finding it anywhere means a leak.
    const QString secreto = QStringLiteral("Zq9#secreto-unico");
    TabEmpleados t(db(), como("admin"));
    cuando_se_abra<FormularioEmpleado>([&](FormularioEmpleado& f) {
        f.campo_nombre()->setText("Carla Ríos");
        QTest::keyClicks(f.campo_usuario(), "carla");
        QTest::keyClicks(f.campo_password(), secreto);
        // The mismatch comes first so that the refusal path, where a form might quote what was
        // typed, handles the secret too.
        QTest::keyClicks(f.campo_repetida(), secreto + "x");
        clic(f.boton_guardar()); // mismatch first
        f.campo_repetida()->setText(secreto);
        clic(f.boton_guardar());
    });
    clic(t.boton_agregar());
    ASSERT_TRUE(db().autenticar("carla", secreto.toStdString()).has_value()) << "nunca se recorta";
    // A second pass through the edit form, so both ways of setting a password are covered before
    // the search begins.
    cuando_se_abra<FormularioEmpleado>([&](FormularioEmpleado& f) {
        QTest::keyClicks(f.campo_password(), secreto);
        QTest::keyClicks(f.campo_repetida(), secreto);
        clic(f.boton_guardar());
    });
    t.tabla()->selectRow(fila_de(t, "carla"));
    clic(t.boton_editar());

    for (const auto& c : cajas().cajas()) {
        EXPECT_FALSE(c.mensaje.contains(secreto)) << c.mensaje.toStdString();
    }
    // Searches for a fragment, which would also catch a secret that had been cut short.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM auditoria WHERE detalle LIKE '%secreto%' OR empleado_usuario LIKE "
                    "'%secreto%'"),
              "0");
    QFile log(QString::fromStdString(rutas::en_programa("errores.log").string()));
    // The log may not exist if nothing has failed, and then there is nothing to search.
    if (log.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(QString::fromUtf8(log.readAll()).contains(secreto));
    }
    // Read from the database because the model's rows must not have it.
    const std::string hash = valor("SELECT password_hash FROM empleados WHERE usuario = 'carla'");
    for (const auto& f : t.modelo()->filas()) {
        EXPECT_FALSE(f.tiene("password_hash")) << "el modelo no guarda credenciales";
    }
    for (int i = 0; i < t.modelo()->rowCount(); ++i) {
        for (int j = 0; j < t.modelo()->columnCount(); ++j) {
            // Tooltips and edit values can carry text that the cell does not display. For the hash
            // a 20-character prefix is enough, so a shortened copy is found as well.
            for (int rol : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::EditRole)}) {
                const QString v = t.modelo()->data(t.modelo()->index(i, j), rol).toString();
                EXPECT_FALSE(v.contains(secreto));
                EXPECT_FALSE(v.contains(QString::fromStdString(hash.substr(0, 20))));
            }
        }
    }
}

} // namespace
} // namespace velmora::pruebas

namespace velmora::pruebas {
namespace {

TEST_F(PantallaPersonas, UnHistorialQueNoSeLeeMuestraCero)
{
    // Both records are read before the database closes; afterwards neither could be fetched.
    const auto cliente = db().obtener_cliente(cliente_ana());
    const auto proveedor = db().obtener_proveedor(db().agregar_proveedor("Abarrotes Norte"));
    db().close();
    // With the connection closed the queries fail, and the dialogs must still open and show zeros
    // instead of letting the error out.
    DialogoHistorialCompras d(nullptr, db(), *cliente);
    EXPECT_EQ(d.resumen()->text(), "0 compras registradas · $0.00 gastados en total");
    DialogoHistorialProveedor p(nullptr, db(), *proveedor);
    EXPECT_EQ(p.resumen()->text(), "0 compra(s) registradas · $0.00 comprados en total");
}

} // namespace
} // namespace velmora::pruebas

namespace velmora::pruebas {
namespace {

TEST_F(PantallaEmpleados, ConOtroAdministradorUnoPuedeQuitarseloYElAccesoSeDevuelve)
{
    // With a second administrator in place, the rule that stopped the first one no longer applies,
    // even when they edit their own account.
    db().crear_empleado("jefa", "jefa1234", "Carla Jefa", true);
    {
        FormularioEmpleado f(nullptr, db(), fila(m_admin), como("admin"));
        f.casilla_admin()->setChecked(false);
        clic(f.boton_guardar());
        ASSERT_TRUE(f.guardado());
    }
    EXPECT_EQ(ultima_auditoria(), "admin|Editó a 'admin' (ya no es admin)");
    db().eliminar_empleado(m_cajero, JEFE);
    FormularioEmpleado f(nullptr, db(), fila(m_cajero), como("admin"));
    EXPECT_FALSE(f.casilla_acceso()->isChecked());
    // In an edit the access box can be changed, so someone who was removed can be let back in from
    // here.
    EXPECT_TRUE(f.casilla_acceso()->isEnabled());
    f.casilla_acceso()->setChecked(true);
    clic(f.boton_guardar());
    // Removal and return leave the password as it was: the cashier gets in with the original one.
    EXPECT_TRUE(db().autenticar("CAJERO1", "caja1234").has_value()) << "vuelve a entrar";
}

} // namespace
} // namespace velmora::pruebas
