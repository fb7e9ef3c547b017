// Paired devices, tablet messages, waiters and tips.
#include "comun/nombre_de_caso.h"
#include "datos/dinero_prueba.h"

namespace velmora::pruebas {
namespace {

// Tablets are inserted directly, so a test decides what the token column holds: a digest, or a
// plain token as in old rows.
class Dispositivos : public DatosTest
{
  protected:
    std::int64_t tablet(const std::string& nombre, const std::string& token_guardado)
    {
        SQLite::Statement st(db().conn(),
                             "INSERT INTO dispositivos (nombre, token, vinculado_en) VALUES (?, ?, ?)");
        st.bind(1, nombre);
        st.bind(2, token_guardado);
        st.bind(3, reloj::ahora_texto());
        st.exec();
        // Each tablet gets its own second, so no two share a vinculado_en.
        reloj().avanzar_segundos(1);
        return db().conn().getLastInsertRowid();
    }
    // Keeps the order of the rows and gives the ids in the form that the marking calls take.
    std::vector<std::int64_t> ids_de(const Filas& filas)
    {
        std::vector<std::int64_t> r;
        for (const auto& f : filas) {
            r.push_back(f.entero("id"));
        }
        return r;
    }
};

TEST_F(Dispositivos, ElTokenNuncaSaleEnLasListas)
{
    const auto id = tablet("Mesero 1", digesto_de_token("secreto"));
    const auto filas = db().listar_dispositivos();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].entero("id"), id);
    // The column itself must be absent from the row; an empty value would not be enough.
    EXPECT_FALSE(filas[0].tiene("token"));
    const auto hallado = db().dispositivo_por_token("secreto");
    ASSERT_TRUE(hallado);
    EXPECT_FALSE(hallado->tiene("token"));
    // Finding a device by its token also stamps its last connection. The exact comparison works
    // because the test's clock only moves when told to.
    EXPECT_EQ(hallado->texto("ultima_conexion"), reloj::ahora_texto());
}

TEST_F(Dispositivos, ElDigestoPresentadoComoTokenNoEntra)
{
    const std::string digesto = digesto_de_token("secreto");
    EXPECT_EQ(digesto.size(), 64u);
    tablet("Cocina", digesto);
    // The digest stored in the table must not serve as a token. Old rows are still found by their
    // plain token, so a lookup that compared the column directly for every row would accept it.
    EXPECT_FALSE(db().dispositivo_por_token(digesto));
    EXPECT_FALSE(db().dispositivo_por_token(""));
    EXPECT_FALSE(db().dispositivo_por_token("otro"));
    // Spaces around the token are dropped before the search.
    EXPECT_TRUE(db().dispositivo_por_token(" secreto "));
}

TEST_F(Dispositivos, TokenAntiguoSeCambiaPorSuDigesto)
{
    // The row holds the token itself, as old rows do. The first lookup accepts it and replaces it
    // with its digest, and the second must then find the same device through the digest.
    const auto id = tablet("Vieja", "token-de-antes");
    ASSERT_TRUE(db().dispositivo_por_token("token-de-antes"));
    EXPECT_EQ(valor("SELECT token FROM dispositivos WHERE id = " + std::to_string(id)),
              digesto_de_token("token-de-antes"));
    EXPECT_TRUE(db().dispositivo_por_token("token-de-antes"));
}

TEST_F(Dispositivos, DesvincularConservaLaFila)
{
    const auto id = tablet("Barra", digesto_de_token("t"));
    db().desvincular_dispositivo(id, std::string("ana"));
    EXPECT_TRUE(db().listar_dispositivos().empty());
    // Passing false includes the unlinked devices. The row stays with activo at 0, so its history
    // keeps something to point to, but its token no longer opens anything.
    const auto todas = db().listar_dispositivos(false);
    ASSERT_EQ(todas.size(), 1u);
    EXPECT_EQ(todas[0].entero("activo"), 0);
    EXPECT_FALSE(db().dispositivo_por_token("t"));
    // The audit row carries the device's name, which can be read without looking up the id.
    EXPECT_EQ(valor("SELECT accion || '|' || entidad || '|' || detalle FROM auditoria"),
              "DESVINCULAR_DISPOSITIVO|dispositivos|Barra");
    EXPECT_EQ(frase_de([&] { db().desvincular_dispositivo(id + 5, std::nullopt); }),
              "Ese dispositivo no existe.");
    EXPECT_EQ(frase_de([&] { db().enviar_mensaje_tablet("hola", id, std::nullopt); }),
              "Esa tablet ya no está vinculada.");
}

struct CasoMensaje
{
    // A std::string, because the long texts are built at run time by repetir.
    std::string texto;
    // An empty sentence means that the message is accepted.
    const char* frase;
};

// Prints the size instead of hundreds of letters. The four cases give 1000, 504, 1002 and 3 bytes,
// so they stay distinct.
void PrintTo(const CasoMensaje& c, std::ostream* os) { *os << c.texto.size() << " bytes"; }

class LargoDeMensaje : public Dispositivos, public ::testing::WithParamInterface<CasoMensaje>
{
};

TEST_P(LargoDeMensaje, EnCaracteresNoBytes)
{
    EXPECT_EQ(
        frase_de([&] { db().enviar_mensaje_tablet(GetParam().texto, std::nullopt, std::string("ana")); }),
        GetParam().frase);
}

std::string repetir(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i) {
        r += s;
    }
    return r;
}

// 500 times "ñ" takes 1000 bytes in UTF-8 and still passes, so the limit counts characters. The
// second case has 504 characters and passes because the outer spaces are trimmed before counting.
// Three spaces are empty once trimmed.
INSTANTIATE_TEST_SUITE_P(
    Dispositivos, LargoDeMensaje,
    ::testing::Values(CasoMensaje{repetir("ñ", 500), ""}, CasoMensaje{"  " + repetir("a", 500) + "  ", ""},
                      CasoMensaje{repetir("ñ", 501),
                                  "El mensaje es demasiado largo (máximo 500 caracteres)."},
                      CasoMensaje{"   ", "El mensaje no puede ir vacío."}),
    pruebas::NombrePorImpresion{});

TEST_F(Dispositivos, DifusionLeidaPorUnaYaNoLlegaAOtra)
{
    const auto a = tablet("A", digesto_de_token("a"));
    const auto b = tablet("B", digesto_de_token("b"));
    // A broadcast is a single row without a tablet, so its delivery and read stamps are shared by
    // all the tablets.
    const auto m = db().enviar_mensaje_tablet("  Cierre a las 11  ", std::nullopt, std::string("ana"));
    EXPECT_EQ(valor("SELECT texto FROM mensajes_tablet"), "Cierre a las 11");
    const auto primera = reloj::ahora_texto();
    EXPECT_EQ(db().marcar_mensajes_entregados(a, ids_de(db().mensajes_sin_leer(a))), 1);
    // Without these 30 seconds a second delivery stamp would equal the first and the check below
    // could not tell them apart.
    reloj().avanzar_segundos(30);
    // B is served it again, but the delivery time stays A's.
    EXPECT_EQ(ids_de(db().mensajes_sin_leer(b)), std::vector<std::int64_t>{m});
    // The result counts the rows that were stamped now: A's delivery already filled the field, so
    // B gets 0.
    EXPECT_EQ(db().marcar_mensajes_entregados(b, {m}), 0);
    EXPECT_EQ(valor("SELECT entregado_en FROM mensajes_tablet"), primera);
    EXPECT_EQ(db().marcar_mensajes_leidos(a, {m}), 1);
    // Once A has read it, the message is gone for B too.
    EXPECT_TRUE(db().mensajes_sin_leer(b).empty());
    EXPECT_EQ(db().marcar_mensajes_leidos(b, {m}), 0);
    // An empty list of ids is accepted and stamps nothing.
    EXPECT_EQ(db().marcar_mensajes_leidos(b, {}), 0);
}

TEST_F(Dispositivos, SoloSellaLosMensajesDeQuienPide)
{
    const auto a = tablet("A", digesto_de_token("a"));
    const auto b = tablet("B", digesto_de_token("b"));
    const auto para_a = db().enviar_mensaje_tablet("solo A", a, std::nullopt);
    // The ids come from the tablet, so the update also has to check whom the message is for; B
    // can't stamp A's.
    EXPECT_EQ(db().marcar_mensajes_leidos(b, {para_a}), 0);
    EXPECT_EQ(db().marcar_mensajes_entregados(b, {para_a}), 0);
    EXPECT_EQ(valor("SELECT entregado_en IS NULL AND leido_en IS NULL FROM mensajes_tablet"), "1");
    EXPECT_TRUE(db().mensajes_sin_leer(b).empty());
    // Read without having been delivered: both stamps.
    EXPECT_EQ(db().marcar_mensajes_leidos(a, {para_a}), 1);
    // This also proves that both stamps are set: in SQL, NULL = NULL gives NULL and not 1.
    EXPECT_EQ(valor("SELECT entregado_en = leido_en FROM mensajes_tablet"), "1");
}

TEST_F(Dispositivos, PodaSoloLoEntregadoFueraDeLosDiezUltimos)
{
    const auto a = tablet("A", digesto_de_token("a"));
    for (int i = 0; i < 12; ++i) {
        db().enviar_mensaje_tablet("m" + std::to_string(i), a, std::nullopt);
    }
    // Twelve remain although only ten are kept, because undelivered messages are not pruned.
    EXPECT_EQ(contar("mensajes_tablet"), 12);
    const auto servidos = db().mensajes_sin_leer(a);
    ASSERT_EQ(servidos.size(), 12u);
    db().marcar_mensajes_entregados(a, ids_de(servidos));
    // Marking as delivered doesn't prune by itself; that happens on the next send.
    EXPECT_EQ(contar("mensajes_tablet"), 12);
    db().enviar_mensaje_tablet("nuevo 1", a, std::nullopt);
    db().enviar_mensaje_tablet("nuevo 2", a, std::nullopt);
    // The last ten are now the two new ones and m4 to m11. The older ones had been delivered, so
    // they were removed.
    EXPECT_EQ(contar("mensajes_tablet"), 10);
    // MIN compares text, so among m4 to m11 the smallest is "m10". A surviving m0 or m1 would sort
    // before it.
    EXPECT_EQ(valor("SELECT MIN(texto) FROM mensajes_tablet WHERE texto LIKE 'm%'"), "m10");
    const auto lista = db().listar_mensajes_tablet();
    ASSERT_EQ(lista.size(), 10u);
    EXPECT_EQ(lista[0].texto("texto"), "nuevo 2");
    EXPECT_EQ(lista[0].texto("dispositivo_nombre"), "A");
}

TEST_F(Dispositivos, DifusionSinNombreDeTablet)
{
    db().enviar_mensaje_tablet("a todas", std::nullopt, std::nullopt);
    // The broadcast has no device to join with but must still be listed, with an empty name.
    EXPECT_EQ(db().listar_mensajes_tablet()[0].texto("dispositivo_nombre"), "");
}

// ---- waiters ----

class Meseros : public DatosTest
{
};

TEST_F(Meseros, NombreUnicoEntreActivosSinMayusculas)
{
    // Text is trimmed on the way in, and a phone number of only spaces is stored as NULL.
    const auto id = db().agregar_mesero("  Mesero 1 ", std::string("  "), std::string(" turno tarde "),
                                        std::string("ana"));
    const auto fila = db().obtener_mesero(id);
    EXPECT_EQ(fila->texto("nombre"), "Mesero 1");
    EXPECT_TRUE(fila->es_nulo("telefono"));
    EXPECT_EQ(fila->texto("notas"), "turno tarde");
    EXPECT_EQ(valor("SELECT accion || '|' || detalle FROM auditoria"), "AGREGAR_MESERO|Mesero 1");
    // The clash ignores case, and the sentence quotes the name as it was typed now.
    EXPECT_EQ(frase_de([&] { db().agregar_mesero("mesero 1", std::nullopt, std::nullopt, std::nullopt); }),
              "Ya hay un mesero que se llama «mesero 1».");
    EXPECT_EQ(frase_de([&] { db().agregar_mesero(" ", std::nullopt, std::nullopt, std::nullopt); }),
              "El nombre del mesero es obligatorio.");
    db().dar_de_baja_mesero(id, std::string("ana"));
    // Only active waiters hold a name, so removal frees it. The larger id shows that a new row was
    // added and the old one was not revived.
    EXPECT_GT(db().agregar_mesero("mesero 1", std::nullopt, std::nullopt, std::nullopt), id);
    EXPECT_EQ(db().listar_meseros().size(), 1u);
    EXPECT_EQ(db().listar_meseros(false).size(), 2u);
    // Reviving without a name skips the name test.
    db().editar_mesero(id, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt);
    // Both are active now with names that differ only in case.
    EXPECT_EQ(db().listar_meseros().size(), 2u);
}

TEST_F(Meseros, AcentosSiCuentan)
{
    db().agregar_mesero("JOSÉ", std::nullopt, std::nullopt, std::nullopt);
    // Accented letters are not folded: "É" and "é" count as different, so both waiters are
    // accepted.
    EXPECT_EQ(frase_de([&] { db().agregar_mesero("josé", std::nullopt, std::nullopt, std::nullopt); }), "");
    const auto lista = db().listar_meseros();
    EXPECT_EQ(lista[0].texto("nombre"), "JOSÉ");
}

TEST_F(Meseros, EditarAuditaConElNombreAnterior)
{
    const auto id = db().agregar_mesero("Luis", std::nullopt, std::nullopt, std::nullopt);
    db().agregar_mesero("Rosa", std::nullopt, std::nullopt, std::nullopt);
    // An edit with no values writes nothing, not even an audit row; the 2 counted below come from
    // adding the waiters.
    db().editar_mesero(id, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::string("ana"));
    EXPECT_EQ(contar("auditoria"), 2);
    EXPECT_EQ(frase_de([&] {
                  db().editar_mesero(id, std::string("ROSA"), std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt);
              }),
              "Ya hay un mesero que se llama «ROSA».");
    db().editar_mesero(id, std::string(" Luis Ángel "), std::string("5512345678"), std::nullopt, std::nullopt,
                       std::string("ana"));
    EXPECT_EQ(db().obtener_mesero(id)->texto("nombre"), "Luis Ángel");
    // The audit keeps the name from before the edit, which ties the entry to the waiter as known
    // until then.
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'EDITAR_MESERO'"), "Luis");
    EXPECT_EQ(frase_de([&] {
                  db().editar_mesero(id + 9, std::string("X"), std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt);
              }),
              "Ese mesero no existe.");
    EXPECT_EQ(frase_de([&] { db().dar_de_baja_mesero(id + 9, std::nullopt); }), "Ese mesero no existe.");
}

TEST_F(Meseros, NoSeDaDeBajaConMesasAbiertas)
{
    const auto id = db().agregar_mesero("Luis", std::nullopt, std::nullopt, std::nullopt);
    // Orders 1 and 2 stay open and the third is "Cobrada", so the refusal has to count 2.
    for (int i = 1; i <= 3; ++i) {
        SQLite::Statement st(db().conn(),
                             "INSERT INTO comandas (numero_orden, fecha_servicio, mesero_id, abierta_en, "
                             "estado, tipo) VALUES (?, '2026-03-14', ?, '2026-03-14 12:00:00', ?, ?)");
        st.bind(1, i);
        st.bind(2, id);
        st.bind(3, i == 3 ? "Cobrada" : "Abierta");
        st.bind(4, "Para llevar");
        st.exec();
    }
    EXPECT_EQ(frase_de([&] { db().dar_de_baja_mesero(id, std::nullopt); }),
              "Luis tiene 2 mesa(s) abierta(s). Ciérralas antes de darlo de baja.");
    EXPECT_EQ(db().obtener_mesero(id)->entero("activo"), 1);
    // No waiter clears the order's id and name. An unknown id on the next line does the same and
    // raises no error.
    db().asignar_mesero(1, std::nullopt);
    db().asignar_mesero(2, id + 50);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM comandas WHERE mesero_id IS NULL AND mesero IS NULL"), "2");
    // With no open orders left under this waiter, the removal goes through.
    db().dar_de_baja_mesero(id, std::nullopt);
    EXPECT_EQ(db().obtener_mesero(id)->entero("activo"), 0);
    // Assigning still works for a waiter who has been removed, and copies the name into the order.
    db().asignar_mesero(1, id);
    EXPECT_EQ(valor("SELECT mesero FROM comandas WHERE id = 1"), "Luis");
}

TEST_F(Meseros, PropinasPorMesero)
{
    venta_directa(db(), 100.0, "Efectivo");
    venta_directa(db(), 200.0, "Efectivo", 10.0, "2026-03-14 14:00:00", 1, std::string("Luis"));
    // The last second of the day is inside the range and midnight of the next day is outside, so
    // the end date covers its whole day.
    venta_directa(db(), 300.0, "Tarjeta", 15.0, "2026-03-14 23:59:59", 1, std::string("Luis"));
    venta_directa(db(), 50.0, "Tarjeta", 0.0, "2026-03-14 15:00:00", std::nullopt, std::string(""));
    venta_directa(db(), 999.0, "Tarjeta", 90.0, "2026-03-15 00:00:00", 1, std::string("Luis"));
    const auto filas = db().propinas_por_mesero(std::string("2026-03-14"), std::string("2026-03-14"));
    ASSERT_EQ(filas.size(), 2u);
    EXPECT_EQ(filas[0].texto("mesero"), "Luis");
    EXPECT_EQ(filas[0].entero("cuentas"), 2);
    // Luis has 10 + 15 in tips on 200 + 300 sold; the sale of the 15th is left out.
    EXPECT_DOUBLE_EQ(filas[0].real("propinas"), 25.0);
    EXPECT_DOUBLE_EQ(filas[0].real("vendido"), 500.0);
    EXPECT_EQ(filas[1].texto("mesero"), "(sin mesero)");
    // A NULL name and an empty one fall into the same group, so the two sales count together.
    EXPECT_EQ(filas[1].entero("cuentas"), 2);
    EXPECT_DOUBLE_EQ(filas[1].real("propinas"), 0.0);
    EXPECT_EQ(db().propinas_por_mesero().size(), 2u);
    // A cleared date field limits nothing.
    const auto sin_fin = db().propinas_por_mesero(std::string("2026-03-14"), std::string(""));
    ASSERT_EQ(sin_fin.size(), 2u);
    // With no end date the sale of the 15th comes in: 25 + 90 = 115.
    EXPECT_DOUBLE_EQ(sin_fin[0].real("propinas"), 115.0);
}

} // namespace
} // namespace velmora::pruebas
