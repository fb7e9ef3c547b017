/*
 * Runs the client, supplier and service operations of the data layer against a test database, then
 * checks the stored rows by raw SQL or through the layer's own reads. Parameterized tests push one
 * table of inputs through both add and edit, comparing the refusal phrase and confirming that a
 * refused write changes nothing. The remaining tests follow rows through creation, editing,
 * switching off, listing and search, and check which steps leave an audit row. Expected ids,
 * counts and list orders depend on the order in which each test inserts its rows.
 */
#include "comun/datos_test.h"
#include "comun/nombre_de_caso.h"

#include "datos/database_comun.h"
#include "datos/personas.h"

#include <SQLiteCpp/Statement.h>

#include <limits>
#include <string>

namespace velmora::pruebas {
namespace {

// Shared fixture for the three groups of tests; db(), contar() and valor() are inherited from
// DatosTest, and the helpers here turn results into plain strings so that one EXPECT_EQ can check
// a whole outcome.
class PersonasTest : public DatosTest
{
  protected:
    // Turns a refusal into its phrase and a normal return into "", so accepted and refused cases
    // share one comparison. Only ErrorDeRegla is caught; another kind of exception escapes and
    // fails the test instead of passing for a refusal.
    template <class F> std::string frase_de(F&& f)
    {
        try {
            f();
        } catch (const ErrorDeRegla& e) {
            return e.what();
        }
        return "";
    }

    // Ends every name with ";", so order, count and content are compared at once: two rows give
    // "Ana;beto;" and an empty list gives "".
    std::string nombres(const Filas& filas)
    {
        std::string s;
        for (const auto& f : filas) {
            s += f.texto("nombre") + ";";
        }
        return s;
    }

    // The column name is pasted into the SQL, so pass only literals written in the tests. Values
    // come back as text, which also shows how a number is stored: "10" for an integer, "1500.0"
    // for a real.
    std::string de_cliente(std::int64_t id, const std::string& columna)
    {
        return valor("SELECT " + columna + " FROM clientes WHERE id = " + std::to_string(id));
    }
    // SQLite itself evaluates IS NULL to 1 or 0, which keeps a NULL column distinct from one
    // holding empty text.
    bool es_nulo(const std::string& tabla, std::int64_t id, const std::string& columna)
    {
        return valor("SELECT " + columna + " IS NULL FROM " + tabla + " WHERE id = " + std::to_string(id)) ==
               "1";
    }
};

// ---- clients ----

struct CasoCliente
{
    const char* nombre;
    const char* telefono;
    bool tiene_tarjeta;
    const char* numero_tarjeta;
    // Compared in full with the exception's text, so changing a message in the data layer means
    // changing it here too.
    const char* frase; // "" = accepted
};

class EscribirCliente : public PersonasTest, public ::testing::WithParamInterface<CasoCliente>
{
};

TEST_P(EscribirCliente, PruebasEnOrdenSinEscribirAlRechazar)
{
    // The lambdas below capture these structured bindings by reference, which standard C++ allows
    // from C++20 on.
    const auto [nombre, telefono, tiene_tarjeta, numero_tarjeta, frase] = GetParam();
    EXPECT_EQ(
        frase_de([&] { db().agregar_cliente(nombre, telefono, "", "", 0, tiene_tarjeta, numero_tarjeta); }),
        frase);
    // Counted before "Base" is added, so the table holds either the accepted client or nothing.
    EXPECT_EQ(contar("clientes"), std::string(frase).empty() ? 1 : 0);

    // Editing runs the same tests and leaves the row as it was when it refuses.
    const auto id = db().agregar_cliente("Base", "5500000000", "", "");
    EXPECT_EQ(frase_de([&] {
                  db().editar_cliente(id, nombre, telefono, "", "", 0, tiene_tarjeta, numero_tarjeta);
              }),
              frase);
    if (std::string(frase).empty()) {
        // The accepted phone is expected without its outer spaces: " 5512345678 " must be stored
        // as "5512345678".
        EXPECT_EQ(de_cliente(id, "telefono"), recortar(telefono));
    } else {
        EXPECT_EQ(de_cliente(id, "nombre"), "Base");
        EXPECT_EQ(de_cliente(id, "telefono"), "5500000000");
    }
}

// Cases with two errors fix the order of the checks. A blank name with a blank phone reports the
// name, and "55123" with an unread card reports the phone, so the order is name, phone, card. Nine
// and eleven digits surround the exact length of ten, and inner spaces or dashes are refused
// although outer spaces are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Clientes, EscribirCliente,
    ::testing::Values(
        CasoCliente{"Ana", " 5512345678 ", false, "", ""},
        CasoCliente{"  ", "5512345678", false, "", "El nombre del cliente es obligatorio."},
        CasoCliente{"  ", "", false, "", "El nombre del cliente es obligatorio."},
        CasoCliente{"Ana", "  ", false, "", "El teléfono del cliente es obligatorio."},
        CasoCliente{"Ana", "55-1234-5678", false, "", "El teléfono debe tener exactamente 10 dígitos."},
        CasoCliente{"Ana", "551234567", false, "", "El teléfono debe tener exactamente 10 dígitos."},
        CasoCliente{"Ana", "55123456789", false, "", "El teléfono debe tener exactamente 10 dígitos."},
        CasoCliente{"Ana", "55 1234 5678", false, "", "El teléfono debe tener exactamente 10 dígitos."},
        // Arabic-Indic digits are digits, but not 0 to 9
        CasoCliente{"Ana", "٥٥١٢٣٤٥٦٧٨", false, "", "El teléfono debe tener exactamente 10 dígitos."},
        CasoCliente{"Ana", "5512345678", true, "   ", "Debes leer la tarjeta del cliente."},
        CasoCliente{"Ana", "55123", true, "", "El teléfono debe tener exactamente 10 dígitos."},
        CasoCliente{"Ana", "5512345678", true, " 0042 ", ""}),
    pruebas::NombrePor<&CasoCliente::telefono>{});

TEST_F(PersonasTest, ClienteGuardaCamposComoSeDice)
{
    // Arguments are positional: the second false is the sample flag, followed by the tax fields
    // and the credit limit. The edit call further down has no sample flag, so its tax fields start
    // one place earlier.
    const auto id = db().agregar_cliente("  Ana López ", "5512345678", "ana@correo.mx", "Calle 1", 10, false,
                                         " 123 ", false, "", "G03", "", "", 1500);
    EXPECT_EQ(de_cliente(id, "nombre"), "Ana López");
    EXPECT_EQ(de_cliente(id, "numero_tarjeta"), "123") << "se guarda aunque no tenga tarjeta";
    EXPECT_EQ(de_cliente(id, "tiene_tarjeta"), "0");
    EXPECT_EQ(de_cliente(id, "descuento"), "10");
    EXPECT_EQ(de_cliente(id, "limite_credito"), "1500.0");
    EXPECT_EQ(de_cliente(id, "activo"), "1");
    EXPECT_EQ(de_cliente(id, "es_ejemplo"), "0");
    EXPECT_TRUE(es_nulo("clientes", id, "rfc"));
    EXPECT_EQ(de_cliente(id, "uso_cfdi"), "G03");
    EXPECT_TRUE(es_nulo("clientes", id, "regimen_fiscal"));
    // Adding a client writes no audit row; the same check at the end of the test covers editing.
    EXPECT_EQ(contar("auditoria"), 0);

    db().editar_cliente(id, "Ana López", "5512345678", "", "", 0, true, "999", "", "", "601", "06600", 0);
    EXPECT_TRUE(es_nulo("clientes", id, "rfc")) << "RFC vacío se guarda nulo, no texto vacío";
    EXPECT_TRUE(es_nulo("clientes", id, "uso_cfdi"));
    EXPECT_EQ(de_cliente(id, "regimen_fiscal"), "601");
    EXPECT_EQ(de_cliente(id, "codigo_postal_fiscal"), "06600");
    EXPECT_EQ(de_cliente(id, "limite_credito"), "0.0");
    EXPECT_EQ(de_cliente(id, "tiene_tarjeta"), "1");
    EXPECT_EQ(de_cliente(id, "correo"), "");
    EXPECT_FALSE(es_nulo("clientes", id, "correo")) << "el correo se guarda tal como llega";
    // With the card number left out the column is NULL, unlike the email, where an empty string is
    // kept.
    EXPECT_TRUE(es_nulo("clientes", db().agregar_cliente("Beto", "5500000001", "", ""), "numero_tarjeta"));
    EXPECT_EQ(contar("auditoria"), 0);
}

TEST_F(PersonasTest, DescuentoDeClienteConservaSusDecimales)
{
    const auto id = db().agregar_cliente("Ana", "5512345678", "", "", 12.5);
    // Read as a real through the row, since 12.5 must survive without being rounded to a whole
    // number.
    EXPECT_DOUBLE_EQ(db().obtener_cliente(id)->real("descuento"), 12.5);
    db().editar_cliente(id, "Ana", "5512345678", "", "", 7.25);
    EXPECT_DOUBLE_EQ(db().obtener_cliente(id)->real("descuento"), 7.25);
    db().editar_cliente(id, "Ana", "5512345678", "", "", 10);
    EXPECT_EQ(de_cliente(id, "descuento"), "10") << "un entero sigue guardándose entero";
}

TEST_F(PersonasTest, EditarClienteInexistenteNoHaceNada)
{
    // Editing an unknown id neither throws nor creates the row.
    db().editar_cliente(42, "Nadie", "5512345678", "", "");
    EXPECT_EQ(contar("clientes"), 0);
}

TEST_F(PersonasTest, ApagarClienteDosVecesEscribeDosRenglones)
{
    const auto id = db().agregar_cliente("Ana", "5512345678", "", "");
    db().eliminar_cliente(id, std::string("caja1"));
    db().eliminar_cliente(id, std::string("caja1"));
    EXPECT_EQ(de_cliente(id, "activo"), "0");
    EXPECT_EQ(contar("auditoria"), 2);
    // LIMIT 1 has no ORDER BY, which is harmless here because both audit rows hold the same values
    // in the columns being compared.
    EXPECT_EQ(
        valor("SELECT accion || '|' || entidad || '|' || entidad_id || '|' || empleado_usuario || '|' || "
              "detalle FROM auditoria LIMIT 1"),
        "ELIMINAR_CLIENTE|cliente|" + std::to_string(id) + "|caja1|Eliminó al cliente 'Ana'");
    // Switching off an id that has no client still writes an audit row, with "id 99" taking the
    // place of the name. No user is passed, so that column must be NULL.
    db().eliminar_cliente(99);
    EXPECT_EQ(valor("SELECT detalle FROM auditoria ORDER BY id DESC LIMIT 1"), "Eliminó al cliente 'id 99'");
    // Id 3 is the third audit row of this test, after the two for Ana; another audited call placed
    // earlier would shift it.
    EXPECT_TRUE(es_nulo("auditoria", 3, "empleado_usuario"));
}

TEST_F(PersonasTest, ClientesApagadosSalenDeListasPeroSeLeen)
{
    db().agregar_cliente("beto", "5500000002", "", "");
    const auto ana = db().agregar_cliente("Ana", "5500000001", "", "");
    db().agregar_cliente("Álvaro", "5500000003", "", "");
    db().agregar_cliente("carla", "5500000004", "", "");
    // Upper and lower case sort together for plain letters, so "beto" follows "Ana", but "Álvaro"
    // goes last because its accented initial sorts after the unaccented letters.
    EXPECT_EQ(nombres(db().listar_clientes()), "Ana;beto;carla;Álvaro;");
    db().eliminar_cliente(ana);
    EXPECT_EQ(nombres(db().listar_clientes()), "beto;carla;Álvaro;");
    EXPECT_EQ(nombres(db().buscar_clientes("")), "beto;carla;Álvaro;");
    // Switching off keeps the row: lists and searches skip it, while a read by id still returns it
    // with activo at 0.
    ASSERT_TRUE(db().obtener_cliente(ana));
    EXPECT_EQ(db().obtener_cliente(ana)->entero("activo"), 0);
    EXPECT_FALSE(db().obtener_cliente(1234));
}

TEST_F(PersonasTest, ClientePorTelefonoActivoPrimeroLuegoElMasViejo)
{
    // Three clients may share one phone, so the lookup needs a tie-break: active rows before
    // switched-off ones, then the lowest id.
    const auto viejo = db().agregar_cliente("Viejo", "5512345678", "", "");
    const auto nuevo = db().agregar_cliente("Nuevo", "5512345678", "", "");
    const auto otro = db().agregar_cliente("Otro", "5512345678", "", "");
    EXPECT_EQ(db().cliente_por_telefono(" 5512345678 ")->entero("id"), viejo);
    db().eliminar_cliente(viejo);
    EXPECT_EQ(db().cliente_por_telefono("5512345678")->entero("id"), nuevo);
    db().eliminar_cliente(nuevo);
    db().eliminar_cliente(otro);
    // With all three switched off, only age decides, so the first client is returned again.
    EXPECT_EQ(db().cliente_por_telefono("5512345678")->entero("id"), viejo) << "un apagado también contesta";
    EXPECT_FALSE(db().cliente_por_telefono("   "));
    EXPECT_FALSE(db().cliente_por_telefono("5599999999"));
}

struct CasoBusqueda
{
    const char* texto;
    const char* encontrados;
};

class BuscarClientes : public PersonasTest, public ::testing::WithParamInterface<CasoBusqueda>
{
  protected:
    // The base SetUp must run first, because the inserts need its database. "Apagado" has a phone
    // containing "123", so the "123" search would show it if switched-off clients were not
    // filtered out. BETO has no email, which covers matching by name or phone when that column is
    // missing.
    void SetUp() override
    {
        PersonasTest::SetUp();
        db().agregar_cliente("Ana Ruiz", "5512345678", "ana@correo.mx", "");
        db().agregar_cliente("BETO", "5587654321", std::nullopt, "");
        db().agregar_cliente("Óscar", "5511123999", "oscar_99@correo.mx", "");
        db().eliminar_cliente(db().agregar_cliente("Apagado", "5512300000", "", ""));
    }
};

TEST_P(BuscarClientes, NombreTelefonoOCorreo)
{
    EXPECT_EQ(nombres(db().buscar_clientes(GetParam().texto)), GetParam().encontrados) << GetParam().texto;
}

// Text is trimmed and plain letters ignore case, but "óscar" does not find "Óscar", and that
// client's email has an unaccented "o". The characters % and _ act as wildcards: "a%z" runs from
// the "A" of "Ana" to the "z" of "Ruiz". The quoted SQL is just search text that matches no one.
INSTANTIATE_TEST_SUITE_P(Clientes, BuscarClientes,
                         ::testing::Values(CasoBusqueda{"123", "Ana Ruiz;Óscar;"},
                                           CasoBusqueda{"  beto ", "BETO;"},
                                           CasoBusqueda{"CORREO", "Ana Ruiz;Óscar;"},
                                           CasoBusqueda{"óscar", ""}, CasoBusqueda{"Ós", "Óscar;"},
                                           CasoBusqueda{"a%z", "Ana Ruiz;"}, CasoBusqueda{"_9", "Óscar;"},
                                           CasoBusqueda{"", "Ana Ruiz;BETO;Óscar;"},
                                           CasoBusqueda{"'; DROP TABLE clientes; --", ""}),
                         pruebas::NombrePor<&CasoBusqueda::texto>{});

// ---- suppliers ----

TEST_F(PersonasTest, ProveedorNombreObligatorioYTextosLibres)
{
    EXPECT_EQ(frase_de([&] { db().agregar_proveedor("   "); }), "El nombre del proveedor es obligatorio.");
    EXPECT_EQ(contar("proveedores"), 0);
    // Only the name is trimmed and required. The phone "55-55" is accepted, so the ten-digit rule
    // for clients does not apply to suppliers.
    const auto id = db().agregar_proveedor(" Abarrotes Luna ", " Luis ", "55-55", "", "", "paga al mes");
    const auto p = db().obtener_proveedor(id);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->texto("nombre"), "Abarrotes Luna");
    EXPECT_EQ(p->texto("contacto"), " Luis ") << "los textos libres se guardan tal como llegan";
    EXPECT_EQ(p->texto("telefono"), "55-55");
    EXPECT_FALSE(p->es_nulo("correo"));
    EXPECT_EQ(p->entero("activo"), 1);

    EXPECT_EQ(frase_de([&] { db().editar_proveedor(id, ""); }), "El nombre del proveedor es obligatorio.");
    // The notes still hold their first value, which shows that the refused edit wrote no column at
    // all.
    EXPECT_EQ(db().obtener_proveedor(id)->texto("notas"), "paga al mes");
    // An edit replaces every text, so passing "" for the notes erases them instead of keeping the
    // old ones.
    db().editar_proveedor(id, "Luna", "Ana", "1", "a@b.mx", "Centro", "");
    EXPECT_EQ(db().obtener_proveedor(id)->texto("nombre"), "Luna");
    EXPECT_EQ(db().obtener_proveedor(id)->texto("notas"), "");
    EXPECT_EQ(contar("auditoria"), 0);
}

TEST_F(PersonasTest, ProveedoresBuscarYApagar)
{
    const auto luna = db().agregar_proveedor("Luna", "Pedro");
    db().agregar_proveedor("carnes Sol", "", "5544", "ventas@sol.mx");
    db().agregar_proveedor("Aguas", "", "", "", "", "", true);
    EXPECT_EQ(nombres(db().listar_proveedores()), "Aguas;carnes Sol;Luna;");
    // The three searches match by contact, email and part of a phone in turn; none of these texts
    // appears in a supplier's name.
    EXPECT_EQ(nombres(db().buscar_proveedores("pedro")), "Luna;");
    EXPECT_EQ(nombres(db().buscar_proveedores("SOL.MX")), "carnes Sol;");
    EXPECT_EQ(nombres(db().buscar_proveedores("554")), "carnes Sol;");
    // luna + 2 is "Aguas", the third supplier inserted, and relies on consecutive ids; adding a
    // supplier between them breaks it.
    EXPECT_EQ(db().obtener_proveedor(luna + 2)->entero("es_ejemplo"), 1);

    db().eliminar_proveedor(luna, std::string("admin"));
    EXPECT_EQ(nombres(db().listar_proveedores()), "Aguas;carnes Sol;");
    EXPECT_EQ(nombres(db().buscar_proveedores("pedro")), "");
    EXPECT_EQ(db().obtener_proveedor(luna)->entero("activo"), 0);
    EXPECT_EQ(
        valor("SELECT accion || '|' || entidad || '|' || entidad_id || '|' || empleado_usuario || '|' || "
              "detalle FROM auditoria"),
        "ELIMINAR_PROVEEDOR|proveedor|" + std::to_string(luna) + "|admin|Eliminó al proveedor 'Luna'");
}

TEST_F(PersonasTest, HistorialDeComprasCortaLaListaPeroCuentaTodas)
{
    const auto id = db().agregar_proveedor("Luna");
    const auto otro = db().agregar_proveedor("Sol");
    {
        // The inner block finishes the statement and the transaction before the history is read.
        Transaccion tx(db().conn());
        SQLite::Statement st(db().conn(),
                             "INSERT INTO compras (fecha, proveedor_id, nombre_proveedor, total) "
                             "VALUES (?, ?, 'x', ?)");
        for (int i = 0; i < 150; ++i) {
            // Purchases are one hour apart, from January 1 at 8:00 to January 7 at 13:00, so dates
            // and totals rise together and a total identifies a position in time.
            const QDateTime momento = QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(3600LL * i);
            st.bind(1, reloj::texto_de(momento));
            st.bind(2, id);
            st.bind(3, static_cast<double>(i + 1));
            st.exec();
            // A statement that has run must be reset before new values can be bound to it. Old
            // bindings survive the reset, so all three are set again on each pass.
            st.reset();
        }
        // This purchase belongs to the other supplier and is the newest and largest, so a history
        // that ignored the supplier would put it first and add 1000 to the sum.
        st.bind(1, "2026-12-31 00:00:00");
        st.bind(2, otro);
        st.bind(3, 1000.0);
        st.exec();
        tx.commit();
    }
    const auto h = db().historial_compras_proveedor(id);
    // The default limit is 100 and the newest come first, so totals run from 150 down to 51. The
    // count and the sum ignore that limit: 150 purchases and 150 × 151 / 2 = 11325.
    ASSERT_EQ(h.compras.size(), 100u);
    EXPECT_EQ(h.compras.front().real("total"), 150.0);
    EXPECT_EQ(h.compras.back().real("total"), 51.0);
    EXPECT_EQ(h.num_compras, 150);
    EXPECT_DOUBLE_EQ(h.total_comprado, 150.0 * 151.0 / 2.0);

    EXPECT_EQ(db().historial_compras_proveedor(id, 3).compras.size(), 3u);
    // A supplier without purchases yields an empty list and zeros, not an error.
    const auto vacio = db().historial_compras_proveedor(db().agregar_proveedor("Nuevo"));
    EXPECT_TRUE(vacio.compras.empty());
    EXPECT_EQ(vacio.num_compras, 0);
    EXPECT_EQ(vacio.total_comprado, 0.0);
}

// ---- services ----

struct CasoServicio
{
    const char* nombre;
    // Optional so that a cost never given can be tested apart from a cost of zero; both are
    // refused with the same phrase.
    std::optional<double> costo;
    const char* frase;
};

class EscribirServicio : public PersonasTest, public ::testing::WithParamInterface<CasoServicio>
{
};

TEST_P(EscribirServicio, NombreYCostoMayorACero)
{
    const auto [nombre, costo, frase] = GetParam();
    EXPECT_EQ(frase_de([&] { db().agregar_servicio(nombre, costo); }), frase);
    EXPECT_EQ(contar("servicios"), std::string(frase).empty() ? 1 : 0);

    const auto id = db().agregar_servicio("Base", 10.0);
    EXPECT_EQ(frase_de([&] { db().editar_servicio(id, nombre, costo); }), frase);
    const auto s = db().obtener_servicio(id);
    if (std::string(frase).empty()) {
        EXPECT_EQ(s->texto("nombre"), recortar(nombre));
        // Dereferencing is valid in this branch because each accepted case carries a cost.
        EXPECT_EQ(s->real("costo"), *costo);
    } else {
        EXPECT_EQ(s->texto("nombre"), "Base");
        EXPECT_EQ(s->real("costo"), 10.0);
    }
}

// Zero is the refused edge and 0.5 shows that fractions are accepted. NaN compares false with
// everything, so a check written as "cost <= 0" would let it through; the rule has to require cost
// > 0. A blank name with a zero cost reports the name, which is therefore checked first.
INSTANTIATE_TEST_SUITE_P(
    Servicios, EscribirServicio,
    ::testing::Values(CasoServicio{" Envío ", 0.5, ""}, CasoServicio{"Descorche", 150.0, ""},
                      CasoServicio{"Envío", 0.0, "El costo del servicio debe ser mayor a cero."},
                      CasoServicio{"Envío", -3.0, "El costo del servicio debe ser mayor a cero."},
                      CasoServicio{"Envío", std::nullopt, "El costo del servicio debe ser mayor a cero."},
                      CasoServicio{"Envío", std::numeric_limits<double>::quiet_NaN(),
                                   "El costo del servicio debe ser mayor a cero."},
                      CasoServicio{"  ", 0.0, "El nombre del servicio es obligatorio."}),
    pruebas::NombrePor<&CasoServicio::nombre>{});

TEST_F(PersonasTest, ServiciosApagadosSalenDeLaListaSinAuditoria)
{
    const auto envio = db().agregar_servicio("envío", 40.0);
    db().agregar_servicio("Descorche", 150.0, true);
    db().agregar_servicio("Renta de salón", 2000.0);
    EXPECT_EQ(nombres(db().listar_servicios()), "Descorche;envío;Renta de salón;");
    // " DE " is trimmed and matches "Descorche" at the start and "Renta de salón" in the middle,
    // in either case.
    EXPECT_EQ(nombres(db().buscar_servicios(" DE ")), "Descorche;Renta de salón;");
    EXPECT_EQ(nombres(db().buscar_servicios("ENVÍO")), "") << "las letras acentuadas solo coinciden exactas";
    db().eliminar_servicio(envio);
    // Switching off a second time is accepted and, unlike with clients and suppliers, no audit row
    // is written.
    db().eliminar_servicio(envio);
    EXPECT_EQ(nombres(db().listar_servicios()), "Descorche;Renta de salón;");
    EXPECT_EQ(db().obtener_servicio(envio)->entero("activo"), 0);
    EXPECT_EQ(contar("auditoria"), 0);
    db().editar_servicio(999, "Nada", 1.0);
    // The count stays at 3: editing id 999 adds nothing, and the switched-off service still
    // occupies its row.
    EXPECT_EQ(contar("servicios"), 3);
}

} // namespace
} // namespace velmora::pruebas
