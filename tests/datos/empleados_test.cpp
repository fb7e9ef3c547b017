/*
 * Checks how employees are stored, signed in, edited, removed and given permissions. The password
 * tests call the hashing functions directly; the rest go through the database object of the
 * fixture and then read the employee and audit tables back. Most start from rows written straight
 * into the table, which sets up states such as an inactive administrator without passing the rules
 * under test. A refused operation is checked twice, by its message and by the absence of any
 * change or audit entry. Permissions come last, built from factory values, a global setting and
 * the employee's own.
 */
#include "comun/datos_test.h"
#include "comun/nombre_de_caso.h"

#include "datos/personas.h"

#include <SQLiteCpp/Statement.h>

#include <string>

namespace velmora::pruebas {
namespace {

// A fixed stored form that needs no derivation: the guard and permission tests do not sign in.
constexpr const char* HASH_FALSO = "00$00";

// Rows go in by plain SQL and come back as text, so an assertion does not depend on the method
// being tested to report its own result.
class EmpleadosTest : public DatosTest
{
  protected:
    // Bypasses crear_empleado on purpose: no validation, no derivation and no audit entry. Tests
    // can therefore expect an audit count of 0 after the setup. The returned id is that of the row
    // just inserted.
    std::int64_t insertar(const std::string& usuario, const std::string& nombre, bool es_admin,
                          bool activo = true, const std::optional<std::string>& permisos_json = std::nullopt)
    {
        SQLite::Statement st(db().conn(),
                             "INSERT INTO empleados (usuario, password_hash, nombre_completo, es_admin, "
                             "activo, permisos_json) VALUES (?, ?, ?, ?, ?, ?)");
        st.bind(1, usuario);
        st.bind(2, HASH_FALSO);
        st.bind(3, nombre);
        st.bind(4, es_admin ? 1 : 0);
        st.bind(5, activo ? 1 : 0);
        if (permisos_json) {
            st.bind(6, *permisos_json);
        } else {
            // Binding with no value stores NULL, which means that the employee has no permissions
            // of their own. That differs from storing an empty text.
            st.bind(6);
        }
        st.exec();
        return db().conn().getLastInsertRowid();
    }

    // The column name becomes part of the SQL, and flags come back as "1" or "0".
    std::string campo(std::int64_t id, const std::string& columna)
    {
        return valor("SELECT " + columna + " FROM empleados WHERE id = " + std::to_string(id));
    }

    std::string ultimo_detalle() { return valor("SELECT detalle FROM auditoria ORDER BY id DESC LIMIT 1"); }

    // Turns a broken rule into its message and a normal return into "", so one comparison covers
    // both outcomes. Only ErrorDeRegla is caught; an integrity error or any other exception
    // escapes and fails the test.
    template <class F> std::string frase_de(F&& f)
    {
        try {
            f();
        } catch (const ErrorDeRegla& e) {
            return e.what();
        }
        return "";
    }
};

// ---- passwords ----

TEST(Password, DerivacionConocidaYFormaGuardada)
{
    // Passing the salt makes the result repeatable. The stored form is the salt in hexadecimal, a
    // '$' and the derived key in hexadecimal. The ñ takes two bytes in UTF-8, so this also pins
    // down the encoding that is hashed.
    EXPECT_EQ(
        _hash_password("contraseña", "009e604a6e419cd6a010ed980eea3d8a"),
        "009e604a6e419cd6a010ed980eea3d8a$a68c602a3cc90e5432f200488aac629c73d847f1faed48c1c267d7a2bb003e98");
    // Blanks are part of the password: never trimmed.
    EXPECT_EQ(
        _hash_password("    ", "ffeeddccbbaa99887766554433221100"),
        "ffeeddccbbaa99887766554433221100$4f253f7b9515cc66d950930db3d19746c76bcf6dd5cc3bfacddfc9e79042b08c");
}

TEST(Password, CadaGuardadoTieneSuSalYAmbosVerifican)
{
    // With no salt given, each call makes its own, so equal passwords give different stored texts.
    // Verifying must read the salt back from the stored text.
    const std::string a = _hash_password("1234");
    const std::string b = _hash_password("1234");
    EXPECT_NE(a, b);
    // 32 salt digits, the separator and 64 key digits make 97. This is an ASSERT because the next
    // line indexes position 32.
    ASSERT_EQ(a.size(), 97u);
    EXPECT_EQ(a[32], '$');
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef$"), std::string::npos);
    EXPECT_TRUE(_verificar_password("1234", a));
    EXPECT_TRUE(_verificar_password("1234", b));
    EXPECT_FALSE(_verificar_password("1235", a));
    EXPECT_FALSE(_verificar_password(" 1234", a));
}

TEST(Password, SalQueNoEsHexadecimalNoSeAcepta)
{
    // "zz" has an even length but no hexadecimal digits; "abc" has valid digits but an odd count,
    // so it cannot form whole bytes.
    EXPECT_THROW(_hash_password("1234", "zz"), std::invalid_argument);
    EXPECT_THROW(_hash_password("1234", "abc"), std::invalid_argument);
}

// Needs no database, so it derives from TestWithParam and not from the fixture.
class GuardadoMalFormado : public ::testing::TestWithParam<std::string>
{
};

// Hashing throws on a bad salt, but verifying must turn the same problem into a plain false, so
// that a damaged row refuses the sign-in without an exception.
TEST_P(GuardadoMalFormado, NuncaCoincideNiFalla)
{
    EXPECT_FALSE(_verificar_password("contraseña", GetParam()));
}

// The known result for "contraseña" from the first test. The malformed cases are cut and altered
// from it, so each differs from a working value in one respect.
const std::string BUENO =
    "009e604a6e419cd6a010ed980eea3d8a$a68c602a3cc90e5432f200488aac629c73d847f1faed48c1c267d7a2bb003e98";

// The upper-case salt decodes to the same bytes and is still refused, so the stored text must
// match in its exact spelling. substr(0, 96) loses the last key digit, and the ñ cases put bytes
// outside ASCII at either end.
INSTANTIATE_TEST_SUITE_P(Password, GuardadoMalFormado,
                         ::testing::Values("", "$", "sinseparador", BUENO + "$extra",
                                           "zz0102030405060708090a0b0c0d0e0f" + BUENO.substr(32),
                                           "0" + BUENO, // odd-length salt
                                           "000102030405060708090A0B0C0D0E0F" +
                                               BUENO.substr(32), // same bytes, other spelling
                                           BUENO.substr(0, 96), BUENO + "ñ", "ñ" + BUENO.substr(1)),
                         pruebas::NombrePorValor{});

// Without this check the cases above could pass simply because the base value never matched at
// all.
TEST(Password, GuardadoCorrectoCoincide) { EXPECT_TRUE(_verificar_password("contraseña", BUENO)); }

// ---- creating and signing in ----

struct CasoCrear
{
    const char* usuario;
    const char* password;
    const char* nombre;
    const char* frase; // "" = accepted
};

class CrearEmpleado : public EmpleadosTest, public ::testing::WithParamInterface<CasoCrear>
{
};

// The message shows which check ran first, since several rows break more than one rule at once.
TEST_P(CrearEmpleado, PruebasEnOrden)
{
    const auto [usuario, password, nombre, frase] = GetParam();
    const std::string obtenida = frase_de([&] { db().crear_empleado(usuario, password, nombre, false); });
    EXPECT_EQ(obtenida, frase);
    // An accepted case leaves one row and a refused one leaves none. The audit stays empty in
    // both, because creating an employee is not recorded.
    EXPECT_EQ(contar("empleados"), std::string(frase).empty() ? 1 : 0);
    EXPECT_EQ(contar("auditoria"), 0);
}

// User comes first, then full name, then password: the first row breaks all three and reports the
// user. Blanks count towards the password length, so three of them fail and four pass, whereas a
// user or name made of blanks counts as empty.
INSTANTIATE_TEST_SUITE_P(
    Empleados, CrearEmpleado,
    ::testing::Values(CasoCrear{"  ", "", "", "El usuario es obligatorio."},
                      CasoCrear{"ana", "", " \t", "El nombre completo es obligatorio."},
                      CasoCrear{"ana", "abc", "Ana López", "La contraseña debe tener al menos 4 caracteres."},
                      CasoCrear{"ana", "   ", "Ana López", "La contraseña debe tener al menos 4 caracteres."},
                      CasoCrear{"ana", "", "Ana López", "La contraseña debe tener al menos 4 caracteres."},
                      // three characters in six bytes: counted as three
                      CasoCrear{"ana", "ñéí", "Ana López", "La contraseña debe tener al menos 4 caracteres."},
                      CasoCrear{"ana", "abcd", "Ana López", ""}, CasoCrear{"ana", "    ", "Ana López", ""}),
    pruebas::NombrePor<&CasoCrear::password>{});

TEST_F(EmpleadosTest, CrearGuardaRecortadoYSinPermisosPropios)
{
    const auto id = db().crear_empleado(" ana ", "1234", "  Ana López ", true);
    const auto fila = db().obtener_empleado(id);
    // ASSERT stops the test here, since the following lines dereference the row.
    ASSERT_TRUE(fila);
    EXPECT_EQ(fila->texto("usuario"), "ana");
    EXPECT_EQ(fila->texto("nombre_completo"), "Ana López");
    EXPECT_EQ(fila->entero("es_admin"), 1);
    EXPECT_EQ(fila->entero("activo"), 1);
    // NULL leaves the permissions to the global setting and the factory values until someone saves
    // a set for this employee.
    EXPECT_TRUE(fila->es_nulo("permisos_json"));
    EXPECT_TRUE(_verificar_password("1234", fila->texto("password_hash")));
    EXPECT_TRUE(db().hay_empleados());
}

TEST_F(EmpleadosTest, UsuarioRepetidoEsErrorDeIntegridad)
{
    EXPECT_FALSE(db().hay_empleados());
    // The existing employee is inactive, which shows that switching someone off does not free the
    // user name. This failure is an integrity error and not a rule message, so frase_de would not
    // catch it.
    insertar("ana", "Ana", false, false);
    EXPECT_THROW(db().crear_empleado("ana", "1234", "Otra Ana", false), ErrorDeIntegridad);
    EXPECT_EQ(contar("empleados"), 1);
}

TEST_F(EmpleadosTest, AutenticarRecortaElUsuarioPeroNoLaContrasena)
{
    db().crear_empleado(" ana ", "    ", "Ana López", false);
    // The blanks around the user are dropped on both sides, at creation and here. The password is
    // compared whole: four blanks match, while three or five do not.
    const auto ok = db().autenticar(" ana ", "    ");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->texto("usuario"), "ana");
    EXPECT_FALSE(db().autenticar("Ana", "    ")) << "el usuario distingue mayúsculas";
    EXPECT_FALSE(db().autenticar("ana", "   "));
    EXPECT_FALSE(db().autenticar("ana", "     "));
    EXPECT_FALSE(db().autenticar("nadie", "    "));
}

TEST_F(EmpleadosTest, AutenticarSoloEmpleadosActivosYGuardadosValidos)
{
    const auto id = db().crear_empleado("beto", "1234", "Beto Ruiz", false);
    // The password stays correct, so the inactive flag is the only reason for the refusal.
    db().conn().exec("UPDATE empleados SET activo = 0 WHERE id = " + std::to_string(id));
    EXPECT_FALSE(db().autenticar("beto", "1234"));
    insertar("caro", "Caro", false); // a stored value that is no password form
    // Offering the stored text itself as the password does not match either.
    EXPECT_FALSE(db().autenticar("caro", "00$00"));
}

// ---- the last active administrator ----

struct CasoGuardia
{
    // The two flags are the values requested in the edit. The administrator being edited starts
    // with both on.
    bool es_admin;
    bool activo;
};

class UltimoAdministrador : public EmpleadosTest, public ::testing::WithParamInterface<CasoGuardia>
{
};

TEST_P(UltimoAdministrador, NoSeQuitaElUnicoActivo)
{
    const auto [es_admin, activo] = GetParam();
    // One active administrator, surrounded by two rows that must not count as a second: an active
    // employee who is not one, and an administrator who is inactive.
    const auto admin = insertar("admin", "Admin Uno", true);
    insertar("cajero", "Cajero", false);
    insertar("viejo", "Admin Inactivo", true, false);

    // A valid new password goes along with the forbidden change, so the unchanged hash below
    // proves that the edit is refused as a whole.
    EXPECT_EQ(frase_de([&] { db().editar_empleado(admin, "Admin Uno", es_admin, activo, "nueva1"); }),
              "Debe existir al menos un administrador activo.");
    EXPECT_EQ(campo(admin, "es_admin"), "1");
    EXPECT_EQ(campo(admin, "activo"), "1");
    EXPECT_EQ(campo(admin, "password_hash"), HASH_FALSO);
    EXPECT_EQ(contar("auditoria"), 0);

    // With a second active administrator either may go.
    insertar("admin2", "Admin Dos", true);
    // The same flags that were refused above now go through, so the refusal depended on the number
    // of active administrators and on nothing else in the request.
    db().editar_empleado(admin, "Admin Uno", es_admin, activo);
    EXPECT_EQ(campo(admin, "es_admin"), es_admin ? "1" : "0");
    EXPECT_EQ(campo(admin, "activo"), activo ? "1" : "0");
}

INSTANTIATE_TEST_SUITE_P(Empleados, UltimoAdministrador,
                         ::testing::Values(CasoGuardia{false, true}, CasoGuardia{true, false},
                                           CasoGuardia{false, false}),
                         pruebas::NombrePor<&CasoGuardia::es_admin>{});

TEST_F(EmpleadosTest, ApagarAlUnicoAdministradorActivoSeRechaza)
{
    const auto admin = insertar("admin", "Admin", true);
    EXPECT_EQ(frase_de([&] { db().eliminar_empleado(admin, std::string("admin")); }),
              "Debe existir al menos un administrador activo.");
    EXPECT_EQ(campo(admin, "activo"), "1");
    EXPECT_EQ(contar("auditoria"), 0);

    const auto otro = insertar("admin2", "Otra Admin", true);
    // Removing an employee this way switches the row off and keeps it. The refused attempt above
    // wrote nothing, so this is the single audit row that the query below expects.
    db().eliminar_empleado(otro, std::string("admin"));
    EXPECT_EQ(campo(otro, "activo"), "0");
    EXPECT_EQ(ultimo_detalle(), "Eliminó a 'Otra Admin' (admin2)");
    EXPECT_EQ(valor("SELECT accion || '|' || entidad || '|' || entidad_id || '|' || empleado_usuario "
                    "FROM auditoria"),
              "ELIMINAR_EMPLEADO|empleado|" + std::to_string(otro) + "|admin");
}

TEST_F(EmpleadosTest, DegradarAUnAdministradorInactivoNoLoBloquea)
{
    insertar("admin", "Admin", true);
    const auto inactivo = insertar("viejo", "Admin Viejo", true, false);
    // The rule counts active administrators, and this row was not one of them, so taking the role
    // away changes nothing for it. The detail mentions the role alone, because the active flag was
    // already off.
    db().editar_empleado(inactivo, "Admin Viejo", false, false);
    EXPECT_EQ(campo(inactivo, "es_admin"), "0");
    EXPECT_EQ(ultimo_detalle(), "Editó a 'viejo' (ya no es admin)");
}

// ---- editing ----

struct CasoDetalle
{
    // The first two flags set up the row and the next two are what the edit asks for. The detail
    // lists just the flags that differ.
    bool admin_antes;
    bool activo_antes;
    bool admin_despues;
    bool activo_despues;
    const char* detalle;
};

class DetalleDeEdicion : public EmpleadosTest, public ::testing::WithParamInterface<CasoDetalle>
{
};

TEST_P(DetalleDeEdicion, CambiosEnSuOrden)
{
    const auto c = GetParam();
    insertar("jefe", "Jefe", true); // keeps an administrator around
    const auto id = insertar("luis", "Luis", c.admin_antes, c.activo_antes);
    // The padded name is stored trimmed. It changes in every case, yet the detail does not mention
    // it, and the employee is identified there by user name and not by the new name.
    db().editar_empleado(id, " Luis Pérez ", c.admin_despues, c.activo_despues, "", std::string("jefe"));
    EXPECT_EQ(ultimo_detalle(), c.detalle);
    EXPECT_EQ(campo(id, "nombre_completo"), "Luis Pérez");
    EXPECT_EQ(campo(id, "password_hash"), HASH_FALSO) << "una contraseña vacía conserva la guardada";
    EXPECT_EQ(valor("SELECT accion || '|' || entidad || '|' || empleado_usuario FROM auditoria"),
              "EDITAR_EMPLEADO|empleado|jefe");
}

// The role comes before the active state when both change. When neither does, as in the first
// case, the parentheses are left out altogether.
INSTANTIATE_TEST_SUITE_P(
    Empleados, DetalleDeEdicion,
    ::testing::Values(CasoDetalle{false, true, false, true, "Editó a 'luis'"},
                      CasoDetalle{false, true, true, true, "Editó a 'luis' (ahora es admin)"},
                      CasoDetalle{true, true, false, true, "Editó a 'luis' (ya no es admin)"},
                      CasoDetalle{false, false, false, true, "Editó a 'luis' (activado)"},
                      CasoDetalle{false, true, true, false, "Editó a 'luis' (ahora es admin, desactivado)"}),
    pruebas::NombrePor<&CasoDetalle::detalle>{});

TEST_F(EmpleadosTest, EditarConContrasenaNuevaLaCambiaYLoDice)
{
    insertar("jefe", "Jefe", true);
    const auto id = insertar("luis", "Luis", false, false);
    db().editar_empleado(id, "Luis", true, true, "nueva");
    // All three changes at once fix the full order: role, active state, password.
    EXPECT_EQ(ultimo_detalle(), "Editó a 'luis' (ahora es admin, activado, contraseña cambiada)");
    // Signing in shows that the new password was derived properly and that the activation took
    // effect, since an inactive employee would be refused.
    ASSERT_TRUE(db().autenticar("luis", "nueva"));
}

TEST_F(EmpleadosTest, EditarRechazosNoEscribenNada)
{
    const auto id = insertar("luis", "Luis", false);
    // The name in this attempt is valid, so the name check further down would catch an edit that
    // wrote it before testing the password.
    EXPECT_EQ(frase_de([&] { db().editar_empleado(id, "Luis Nuevo", false, true, "abc"); }),
              "La contraseña debe tener al menos 4 caracteres.");
    EXPECT_EQ(frase_de([&] { db().editar_empleado(id, "   ", true, true); }),
              "El nombre completo es obligatorio.");
    // With a single row in the table, this id belongs to nobody.
    EXPECT_EQ(frase_de([&] { db().editar_empleado(id + 100, "Nadie", false, true); }),
              "Ese empleado ya no existe.");
    EXPECT_EQ(campo(id, "nombre_completo"), "Luis");
    EXPECT_EQ(campo(id, "password_hash"), HASH_FALSO);
    EXPECT_EQ(contar("auditoria"), 0);
}

// ---- permanent delete ----

TEST_F(EmpleadosTest, BorradoPermanenteSoloDeInactivos)
{
    insertar("admin", "Admin", true);
    const auto id = insertar("luis", "Luis Pérez", false);
    // An active employee cannot be erased directly; the row has to be switched off first, as the
    // two calls further down do in that order.
    EXPECT_EQ(frase_de([&] { db().eliminar_empleado_permanente(id, std::string("admin")); }),
              "Solo se pueden eliminar permanentemente empleados que ya están inactivos. Primero elimínalo "
              "(baja lógica) desde la pestaña Empleados.");
    EXPECT_EQ(contar("empleados"), 2);
    EXPECT_EQ(contar("auditoria"), 0);

    db().eliminar_empleado(id, std::string("admin"));
    db().eliminar_empleado_permanente(id, std::string("admin"));
    EXPECT_FALSE(db().obtener_empleado(id));
    // The audit text holds the name and the user, so the entry can still be read once the row is
    // gone.
    EXPECT_EQ(ultimo_detalle(), "Eliminó permanentemente a 'Luis Pérez' (luis)");
    EXPECT_EQ(valor("SELECT accion FROM auditoria ORDER BY id DESC LIMIT 1"), "ELIMINAR_EMPLEADO_PERMANENTE");

    EXPECT_EQ(frase_de([&] { db().eliminar_empleado_permanente(id, std::string("admin")); }),
              "Ese empleado ya no existe.");
    EXPECT_EQ(frase_de([&] { db().eliminar_empleado(id, std::string("admin")); }),
              "Ese empleado ya no existe.");
    // One entry for switching off and one for erasing. The three refused calls add none.
    EXPECT_EQ(contar("auditoria"), 2);
}

TEST_F(EmpleadosTest, ListasPorNombreSinDistinguirSoloAaZ)
{
    // Inserted out of order so that neither the ids nor the user names can produce the expected
    // sequence by chance.
    insertar("c", "carla", false);
    insertar("a", "Álvaro", false);
    insertar("b", "Beto", false, false);
    insertar("d", "ana", true);
    std::string nombres;
    for (const auto& f : db().listar_empleados()) {
        nombres += f.texto("nombre_completo") + ";";
    }
    // "ana" before "Beto" shows that case is ignored for plain letters. "Álvaro" goes last because
    // its first letter is outside ASCII and its bytes sort after z.
    EXPECT_EQ(nombres, "ana;Beto;carla;Álvaro;");
    nombres.clear();
    for (const auto& f : db().listar_empleados_activos()) {
        nombres += f.texto("nombre_completo") + ";";
    }
    EXPECT_EQ(nombres, "ana;carla;Álvaro;");
}

// ---- permissions ----

std::string como_texto(const PermisosEmpleado& p)
{
    std::string s;
    // The digits follow the order of the factory table: adding products, editing prices, deleting
    // products, reports, promotions, deleting clients. So "000011" grants the last two. at()
    // throws if a key is missing from the result, which makes an incomplete set fail.
    for (const auto& [clave, _] : PERMISOS_CAJERO_DEFAULT) {
        s += p.at(std::string(clave)) ? '1' : '0';
    }
    return s;
}

TEST_F(EmpleadosTest, PermisosDeFabricaSinNadaGuardado)
{
    const auto id = insertar("luis", "Luis", false);
    EXPECT_EQ(como_texto(db().get_permisos_empleado(id)), "000011");
    EXPECT_EQ(db().get_permisos_empleado(id).size(), 6u);
    // An unknown id is not an error here; it gets the factory values too.
    EXPECT_EQ(como_texto(db().get_permisos_empleado(999)), "000011");
}

struct CasoCapas
{
    const char* global;   // config permisos_cajero, nullptr = absent
    const char* propio;   // permisos_json, nullptr = null
    const char* esperado; // the six keys in order
};

class CapasDePermisos : public EmpleadosTest, public ::testing::WithParamInterface<CasoCapas>
{
};

TEST_P(CapasDePermisos, CadaCapaSobreLaAnteriorClavePorClave)
{
    const auto [global, propio, esperado] = GetParam();
    // A null pointer leaves the setting out entirely, which is a different case from storing an
    // empty text.
    if (global) {
        db().set_config("permisos_cajero", global);
    }
    const auto id =
        insertar("luis", "Luis", false, true, propio ? std::optional<std::string>(propio) : std::nullopt);
    EXPECT_EQ(como_texto(db().get_permisos_empleado(id)), esperado);
}

// Values count by truthiness: a non-empty text, [1] and 0.5 grant, while "", {}, 0 and null deny.
// Unknown keys are ignored. A layer that is not a JSON object is skipped, so "{roto" over a global
// ver_reportes still gives "000111". An own layer naming just editar_precios keeps the rest from
// below and gives "010111".
INSTANTIATE_TEST_SUITE_P(
    Empleados, CapasDePermisos,
    ::testing::Values(
        CasoCapas{R"({"ver_reportes": true})", nullptr, "000111"},
        CasoCapas{R"({"ver_reportes": 1, "eliminar_clientes": 0, "otra": true})", nullptr, "000110"},
        CasoCapas{R"({"agregar_producto": "sí", "editar_precios": "", "gestionar_promociones": null})",
                  nullptr, "100001"},
        CasoCapas{R"({"agregar_producto": [1], "editar_precios": {}, "eliminar_producto": 0.5})", nullptr,
                  "101011"},
        CasoCapas{"no es json", nullptr, "000011"}, CasoCapas{"[true, true]", nullptr, "000011"},
        CasoCapas{"", nullptr, "000011"},
        CasoCapas{R"({"ver_reportes": true})", R"({"ver_reportes": false})", "000011"},
        CasoCapas{R"({"ver_reportes": true})", R"({"editar_precios": true})", "010111"},
        CasoCapas{R"({"ver_reportes": true})", "{roto", "000111"},
        CasoCapas{nullptr, R"({"eliminar_clientes": false})", "000010"}),
    pruebas::NombrePor<&CasoCapas::global>{});

TEST_F(EmpleadosTest, GuardarPermisosUsaLosDeFabricaParaLasClavesFaltantes)
{
    db().set_config("permisos_cajero", R"({"ver_reportes": true})");
    const auto id = insertar("luis", "Luis", false);
    EXPECT_TRUE(db().get_permisos_empleado(id).at("ver_reportes"));

    // Names two known keys and one unknown. The missing ones are filled from the factory values
    // and not from the global setting, so ver_reportes goes back to false although it was true a
    // moment ago.
    db().set_permisos_empleado(id,
                               {{"editar_precios", true}, {"gestionar_promociones", false}, {"otra", true}},
                               std::string("admin"));
    // All six keys are written, in table order, and the unknown one is dropped. From here on the
    // global setting no longer affects this employee, since each key has a value of its own.
    EXPECT_EQ(campo(id, "permisos_json"),
              R"({"agregar_producto": false, "editar_precios": true, "eliminar_producto": false, )"
              R"("ver_reportes": false, "gestionar_promociones": false, "eliminar_clientes": true})");
    EXPECT_EQ(como_texto(db().get_permisos_empleado(id)), "010001");
    // Lists the granted permissions by their label, in key order, and leaves out the denied ones.
    EXPECT_EQ(ultimo_detalle(),
              "Permisos de 'luis' actualizados: Editar precios de costo/venta de productos, "
              "Eliminar clientes");
    EXPECT_EQ(valor("SELECT accion || '|' || entidad || '|' || entidad_id || '|' || empleado_usuario "
                    "FROM auditoria"),
              "EDITAR_PERMISOS|empleado|" + std::to_string(id) + "|admin");
}

TEST_F(EmpleadosTest, GuardarPermisosSinNingunoDiceNinguno)
{
    const auto id = insertar("luis", "Luis", false);
    // These two are the ones granted from the factory, so turning them off leaves nothing granted.
    db().set_permisos_empleado(id, {{"gestionar_promociones", false}, {"eliminar_clientes", false}},
                               std::nullopt);
    EXPECT_EQ(ultimo_detalle(), "Permisos de 'luis' actualizados: ninguno");
    EXPECT_EQ(como_texto(db().get_permisos_empleado(id)), "000000");
}

TEST_F(EmpleadosTest, GuardarPermisosDeEmpleadoInexistenteNoEscribe)
{
    // No employee exists at this point. Reading permissions tolerates an unknown id, but saving
    // them refuses it before anything reaches the audit.
    EXPECT_EQ(frase_de([&] { db().set_permisos_empleado(7, {}, std::string("admin")); }),
              "Ese empleado no existe.");
    EXPECT_EQ(contar("auditoria"), 0);
}

} // namespace
} // namespace velmora::pruebas
