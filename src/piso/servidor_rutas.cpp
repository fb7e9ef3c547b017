// The routes of the tablet protocol and their replies.
#include "datos/catalogo_comun.h"
#include "datos/database_comun.h"
#include "datos/imagenes.h"
#include "datos/reloj.h"
#include "documentos/impresion_comandas.h"
#include "piso/servidor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace velmora::servidor {

namespace {

// Turns the tablets' requests into Database calls and their results into replies. Small readers
// take ids, numbers and texts from the path or the JSON body: a value that cannot be used ends in
// ErrorDeRegla with a sentence or in SinRespuesta, before the route makes its change. The order
// and line routes then check which waiter the device belongs to, call one Database operation and
// print where dishes were sent. menu, mesas and comanda build the larger reply bodies, and several
// write routes call mesas or comanda again after the change, so that the reply shows the new
// state.
constexpr const char* ID_INVALIDO = "Id inválido.";
constexpr const char* LA_CANTIDAD = "La cantidad debe ser un número.";
constexpr const char* LAS_PERSONAS = "El número de personas debe ser un número.";

Respuesta json_200(const Json& valor) { return respuesta_json(200, valor); }

// Copies the blob byte for byte into the reply's text, which may hold zero bytes because its
// length is given. The type is fixed, so a caller must hand over WebP data; the day of caching is
// asked for here and not for the JSON replies.
Respuesta bytes_200(const Blob& datos)
{
    Respuesta r;
    r.tipo = "image/webp";
    r.cuerpo.assign(reinterpret_cast<const char*>(datos.data()), datos.size());
    r.cache_de_un_dia = true;
    return r;
}

// The PC's clock for the tablets: local ISO 8601 with seconds and no offset.
std::string hora_del_servidor() { return reloj::ahora().toString("yyyy-MM-ddTHH:mm:ss").toStdString(); }

// A station or message reply: one list under `clave`, stamped with the PC's clock.
Respuesta con_hora(const char* clave, Json lista)
{
    // Json keeps insertion order, so the list comes first and the clock after it.
    Json r;
    r[clave] = std::move(lista);
    r["servidor"] = hora_del_servidor();
    return json_200(r);
}

std::string frase_de_numero(const char* clave)
{
    return std::string("El valor de «") + clave + "» debe ser un número entero.";
}

// The whole text as one 64-bit number, nothing when any of it is left over or it does not fit.
std::optional<std::int64_t> entero_exacto(std::string_view s)
{
    // from_chars skips no spaces, takes no leading plus and ignores the locale. It stops at the
    // first character it cannot use, so "12a" leaves `fin` short of the end and gives nothing; a
    // number past 64 bits comes back as an error.
    std::int64_t valor = 0;
    const auto [fin, error] = std::from_chars(s.data(), s.data() + s.size(), valor);
    if (error != std::errc() || fin != s.data() + s.size()) {
        return std::nullopt;
    }
    return valor;
}

std::optional<std::int64_t> leer_entero_de_texto(std::string_view texto)
{
    // The view below points into this string, so it has to stay a named local until the number is
    // read.
    const std::string limpio = recortar(texto);
    std::string_view s = limpio;
    // from_chars refuses a plus sign, so one is taken off here: " +7 " reads as 7, while "++7"
    // gives nothing.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    if (s.empty() || s.front() == '+') {
        return std::nullopt;
    }
    return entero_exacto(s);
}

// A member as a whole number: decimals cut; a text that does not read as one, or a number
// beyond 64 bits, is refused with `frase`; any other kind (booleans too) ends with no reply.
std::int64_t a_entero(const Json& v, const std::string& frase)
{
    // This test must come before the next one, because is_number_integer is also true for unsigned
    // values. Read directly as signed, 9223372036854775808 would turn negative instead of being
    // refused.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) {
            throw ErrorDeRegla(frase);
        }
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) {
        return v.get<std::int64_t>();
    }
    // Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. The range is checked before the cast,
    // since casting a double that does not fit is undefined. An integer too long even for 64
    // unsigned bits is parsed as a float and is refused here.
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        // 2^63 itself does not fit.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) {
            throw ErrorDeRegla(frase);
        }
        return static_cast<std::int64_t>(d);
    }
    // Text is stricter than a number: the number 1.5 is cut to 1, but the text "1.5" is refused.
    if (v.is_string()) {
        if (auto n = leer_entero_de_texto(v.get_ref<const std::string&>())) {
            return *n;
        }
        throw ErrorDeRegla(frase);
    }
    throw SinRespuesta();
}

// Tells a missing member (nullptr) from one that is present but null (a pointer to a null value);
// /lineas depends on the difference for `confirmar`. The pointer leads into `cuerpo` and is good
// only while that body lives. A body that is not an object ends with no reply.
const Json* miembro(const Json& cuerpo, const char* clave)
{
    if (!cuerpo.is_object()) {
        throw SinRespuesta();
    }
    const auto it = cuerpo.find(clave);
    return it == cuerpo.end() ? nullptr : &*it;
}

// A required id: missing or null ends with no reply.
std::int64_t entero_requerido(const Json& cuerpo, const char* clave, const std::string& frase = {})
{
    // An empty text is not treated as missing here: it reaches a_entero and is refused with the
    // sentence. Without a `frase` of its own, the sentence names the member.
    const Json* v = miembro(cuerpo, clave);
    if (v == nullptr || v->is_null()) {
        throw SinRespuesta();
    }
    return a_entero(*v, frase.empty() ? frase_de_numero(clave) : frase);
}

// An optional whole number: missing, null, empty text (and 0 where `cero_es_nada`) are none.
std::optional<std::int64_t> entero_opcional(const Json& cuerpo, const char* clave, const std::string& frase,
                                            bool cero_es_nada)
{
    // Spaces alone count as empty text, so a form field left blank is the same as one not sent.
    const Json* v = miembro(cuerpo, clave);
    if (v == nullptr || v->is_null() ||
        (v->is_string() && recortar(v->get_ref<const std::string&>()).empty())) {
        return std::nullopt;
    }
    // A zero is dropped only after the value is read, so 0, "0" and 0.4 all become none when
    // `cero_es_nada` is set; otherwise the caller receives 0.
    const std::int64_t n = a_entero(*v, frase);
    if (cero_es_nada && n == 0) {
        return std::nullopt;
    }
    return n;
}

// An optional text: missing or null is none; another kind ends with no reply.
std::optional<std::string> texto_opcional(const Json& cuerpo, const char* clave)
{
    const Json* v = miembro(cuerpo, clave);
    if (v == nullptr || v->is_null()) {
        return std::nullopt;
    }
    if (!v->is_string()) {
        throw SinRespuesta();
    }
    // An empty text is returned as an empty text, not as none.
    return v->get<std::string>();
}

// Anything but false, 0, an empty text, an empty list or object and null is true.
bool verdadero(const Json& v)
{
    if (v.is_null()) {
        return false;
    }
    if (v.is_boolean()) {
        return v.get<bool>();
    }
    if (v.is_number()) {
        return v.get<double>() != 0.0;
    }
    if (v.is_string()) {
        return !v.get_ref<const std::string&>().empty();
    }
    if (v.is_array() || v.is_object()) {
        return !v.empty();
    }
    return true;
}

// An id path segment: an optional "-" and ASCII digits.
std::optional<std::int64_t> id_de_segmento(std::string_view ruta, std::string_view prefijo)
{
    // `ruta` must already be known to start with `prefijo`; the routes test that first. Only what
    // follows the last slash is read, so "/comandas/7/12" gives 12 and "/comandas/" gives nothing.
    std::string_view s = ruta.substr(prefijo.size());
    if (s.find('/') != std::string_view::npos) {
        s = s.substr(s.rfind('/') + 1);
    }
    std::string_view digitos = s;
    if (!digitos.empty() && digitos.front() == '-') {
        digitos.remove_prefix(1);
    }
    if (digitos.empty() || digitos.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // Parses `s`, which still has its sign, not `digitos`. Digits that overflow 64 bits give
    // nothing, and the routes answer that with 400 as they do for letters.
    return entero_exacto(s);
}

Json totales_a_json(const TotalesDeCuenta& t)
{
    Json r;
    r["lineas"] = t.lineas;
    r["total"] = t.total;
    // Starts as an empty object so that no suggestions gives {} and not null. JSON keys are text,
    // so the total for 10 percent is stored under "10".
    Json sugerencias = Json::object();
    for (const auto& [porciento, total] : t.sugerencias_propina) {
        sugerencias[std::to_string(porciento)] = total;
    }
    r["sugerencias_propina"] = sugerencias;
    return r;
}

Json area_a_json(const FilaArea& a)
{
    Json r;
    r["id"] = a.id;
    r["nombre"] = a.nombre;
    r["impresora"] = a.impresora ? Json(*a.impresora) : Json(nullptr);
    r["orden"] = a.orden;
    // The flags go out as the numbers 1 and 0, not as true and false; a reader of this reply that
    // compares types would notice a change.
    r["la_atienden_meseros"] = a.la_atienden_meseros ? 1 : 0;
    r["activa"] = a.activa ? 1 : 0;
    return r;
}

Json filas_a_json(const Filas& filas)
{
    // Declared as an array so that no rows gives [] and not null.
    Json lista = Json::array();
    for (const auto& f : filas) {
        lista.push_back(fila_a_json(f));
    }
    return lista;
}

Json colores(Database& db)
{
    Json r = Json::object();
    for (const auto& [categoria, color] : catalogo_comun::colores_de_categorias(db)) {
        r[categoria] = color;
    }
    return r;
}

Json opcional_json(const Fila& f, std::string_view columna)
{
    // The column's presence is tested before its value, so a row read without that column gives
    // null like one where it is empty.
    if (!f.tiene(columna) || f.es_nulo(columna)) {
        return nullptr;
    }
    return valor_a_json(f[columna]);
}

// Printing never changes a reply: its reads and its drawing may fail at will.
void imprimir_sin_fallar(Database& db, std::int64_t comanda_id, const std::vector<std::int64_t>& ids)
{
    // Called after the Database call that stored or confirmed the lines, so an exception let out
    // here would lose the reply to work already done.
    try {
        imprimir_comandas_sin_esperar(db, comanda_id, ids);
    } catch (...) {
    }
}

} // namespace

// ---- reads ----

Json ServidorRestaurante::menu()
{
    // The ids of the products with a photo are fetched once, and each menu row only looks itself
    // up in the set.
    const std::set<std::int64_t> con_foto = m_db.productos_con_imagen();
    Json renglones = Json::array();
    for (const auto& f : m_db.menu_para_comanda()) {
        Json r = fila_a_json(f);
        r["tiene_imagen"] = con_foto.count(f.entero("producto_id")) > 0;
        renglones.push_back(std::move(r));
    }
    Json areas = Json::array();
    for (const auto& a : m_db.listar_areas()) {
        areas.push_back(area_a_json(a));
    }
    Json r;
    r["menu"] = std::move(renglones);
    r["categorias"] = m_db.categorias_del_menu();
    r["colores_de_categorias"] = colores(m_db);
    r["areas"] = std::move(areas);
    r["negocio"] = nombre_negocio();
    return r;
}

// Builds one entry per group of joined tables, a lone table being a group of one. Orders,
// reservations and tables are each read once and then matched in memory; only the capacity is
// asked for group by group.
Json ServidorRestaurante::mesas()
{
    std::map<std::int64_t, Fila> abiertas;
    // Orders without a table are left out of the plan. emplace keeps the first order for a table
    // if the list holds a second one.
    for (auto& c : m_db.listar_comandas_abiertas()) {
        if (!c.es_nulo("mesa_id")) {
            abiertas.emplace(c.entero("mesa_id"), c);
        }
    }
    // `reservacion` further down points into this map, and `grupos` points into the rows of
    // `mesas_activas`, so both must stay alive and unchanged until the list is built.
    const auto apartadas = m_db.reservaciones_que_bloquean();
    const Filas mesas_activas = m_db.listar_mesas();

    // Groups by `unida_a` (or the table's own id), in the order of their first table.
    std::vector<std::int64_t> orden;
    // The map is sorted by key, so it cannot give the listing order; `orden` keeps that.
    std::map<std::int64_t, std::vector<const Fila*>> grupos;
    for (const auto& m : mesas_activas) {
        // With table 3 on its own and table 5 holding `unida_a` 3, both get key 3 and form one
        // group.
        const std::int64_t clave = m.es_nulo("unida_a") ? m.entero("id") : m.entero("unida_a");
        auto& miembros = grupos[clave];
        // An empty member list means the key was just created, so it enters `orden` once however
        // many tables share it.
        if (miembros.empty()) {
            orden.push_back(clave);
        }
        miembros.push_back(&m);
    }

    Json lista = Json::array();
    for (const std::int64_t clave : orden) {
        const auto& miembros = grupos[clave];
        // The group is represented by the member that is not joined to another, and by the first
        // listed member if every one of them is joined. Its id, zone and position stand for the
        // whole group.
        const Fila* principal = miembros.front();
        for (const Fila* m : miembros) {
            if (m->es_nulo("unida_a")) {
                principal = m;
                break;
            }
        }
        // The order is looked up by the group's key alone, whereas a reservation on any member
        // marks the whole group; the first one found in listing order is shown.
        const auto abierta = abiertas.find(clave);
        const FilaReservacion* reservacion = nullptr;
        for (const Fila* m : miembros) {
            if (auto it = apartadas.find(m->entero("id")); it != apartadas.end()) {
                reservacion = &it->second;
                break;
            }
        }
        std::string numero;
        Json detalle_miembros = Json::array();
        for (const Fila* m : miembros) {
            // Joined tables read as one label, for example "4 + 5", while the list of members
            // keeps each number with its own position.
            numero += (numero.empty() ? "" : " + ") + m->texto("numero");
            Json miembro_json;
            miembro_json["numero"] = m->texto("numero");
            miembro_json["pos_x"] = opcional_json(*m, "pos_x");
            miembro_json["pos_y"] = opcional_json(*m, "pos_y");
            // A capacity of 0 is sent as null, the same as one never entered; the group's capacity
            // below follows the same rule.
            const auto cap = m->entero_opt("capacidad");
            miembro_json["capacidad"] = cap && *cap != 0 ? Json(*cap) : Json(nullptr);
            detalle_miembros.push_back(std::move(miembro_json));
        }
        const std::int64_t capacidad = m_db.capacidad_del_grupo(clave);
        const Fila* comanda = abierta != abiertas.end() ? &abierta->second : nullptr;

        Json g;
        g["id"] = principal->entero("id");
        g["numero"] = numero;
        g["zona"] = opcional_json(*principal, "zona");
        g["capacidad"] = capacidad != 0 ? Json(capacidad) : Json(nullptr);
        g["unidas"] = miembros.size() > 1;
        g["pos_x"] = opcional_json(*principal, "pos_x");
        g["pos_y"] = opcional_json(*principal, "pos_y");
        g["miembros"] = std::move(detalle_miembros);
        // The plan's own precedence, so the desk and the tablets never disagree on a table.
        const auto estado = mesas_comun::estado_que_gana(comanda && mesas_comun::_mandada_a_cobrar(*comanda),
                                                         comanda != nullptr, reservacion != nullptr);
        // A table sent to be charged is still occupied, so both flags are true for it.
        g["ocupada"] =
            estado == mesas_comun::Estado::ocupada || estado == mesas_comun::Estado::mandada_a_cobrar;
        g["mandada_a_cobrar"] = estado == mesas_comun::Estado::mandada_a_cobrar;
        g["comanda_id"] = comanda ? Json(comanda->entero("id")) : Json(nullptr);
        g["numero_orden"] = comanda ? opcional_json(*comanda, "numero_orden") : Json(nullptr);
        g["mesero"] = comanda ? opcional_json(*comanda, "mesero") : Json(nullptr);
        g["mesero_id"] = comanda ? opcional_json(*comanda, "mesero_id") : Json(nullptr);
        // Follows the reservation itself and not the winning state, so a table can be sent as both
        // occupied and reserved.
        g["reservada"] = reservacion != nullptr;
        g["reservada_para"] = reservacion ? opcional_json(*reservacion, "nombre") : Json(nullptr);
        // The date takes ten characters and its separator one, so the time starts at offset 11 and
        // five characters give hours and minutes: 20:30:00 becomes "20:30". A text of 11
        // characters or fewer gives an empty hour, and no reservation gives null.
        const std::string hora = reservacion ? reservacion->texto("fecha_hora") : std::string();
        g["reservada_hora"] =
            reservacion ? Json(hora.size() > 11 ? hora.substr(11, 5) : std::string()) : Json(nullptr);
        lista.push_back(std::move(g));
    }
    return lista;
}

Json ServidorRestaurante::comanda(std::int64_t comanda_id)
{
    const auto c = m_db.obtener_comanda(comanda_id);
    if (!c) {
        // Becomes a JSON null, which the GET route tests for to answer 404.
        return nullptr;
    }
    Json r = fila_a_json(*c);
    r["lineas"] = filas_a_json(m_db.listar_lineas(comanda_id));
    // Without an account number total_de_cuenta covers the whole order; with one it gives that
    // account's part. The loop stores each part under the account number as text, such as "2".
    const auto cuentas = m_db.cuentas_de_comanda(comanda_id);
    r["cuentas"] = cuentas;
    r["totales"] = totales_a_json(m_db.total_de_cuenta(comanda_id));
    Json por_cuenta = Json::object();
    for (const auto cuenta : cuentas) {
        por_cuenta[std::to_string(cuenta)] = totales_a_json(m_db.total_de_cuenta(comanda_id, cuenta));
    }
    r["totales_por_cuenta"] = std::move(por_cuenta);
    r["comensales"] = m_db.comensales_de_comanda(comanda_id);
    r["cupo"] = m_db.cupo_de_comanda(comanda_id);
    r["etiqueta"] = etiqueta_de_comanda(c);
    return r;
}

// Routes are tried from top to bottom. Those that carry an id are matched by a prefix ending in a
// slash, so "/menu" and "/menu/imagen/5" cannot be confused; whatever matches nothing falls
// through to the 404 at the end.
Respuesta ServidorRestaurante::atender_get(const std::string& ruta, const Fila& dispositivo)
{
    const std::int64_t dispositivo_id = dispositivo.entero("id");
    if (ruta == "/menu") {
        return json_200(menu());
    }
    constexpr std::string_view IMAGEN = "/menu/imagen/";
    if (ruta.rfind(IMAGEN, 0) == 0) {
        const auto id = id_de_segmento(ruta, IMAGEN);
        if (!id) {
            return error_json(400, ID_INVALIDO);
        }
        const auto foto = m_db.obtener_imagen_producto(*id);
        // A stored but empty photo is answered like a missing one.
        if (!foto || foto->empty()) {
            return error_json(404, "Ese platillo no tiene foto.");
        }
        return bytes_200(*foto);
    }
    if (ruta == "/logo") {
        const auto logo = imagenes::logo_para_tablet(m_db);
        if (!logo) {
            return error_json(404, "Este negocio no tiene logo.");
        }
        return bytes_200(*logo);
    }
    if (ruta == "/meseros") {
        Json lista = Json::array();
        for (const auto& m : m_db.listar_meseros()) {
            // Only the id and the name are copied out, so other columns of the waiter's row do not
            // reach the tablet; fila_a_json would send them all.
            lista.push_back(Json{{"id", m.entero("id")}, {"nombre", m.texto("nombre")}});
        }
        return json_200(Json{{"meseros", std::move(lista)}});
    }
    if (ruta == "/mesas") {
        Json r;
        r["mesas"] = mesas();
        r["colores_de_categorias"] = colores(m_db);
        return json_200(r);
    }
    constexpr std::string_view COMANDAS = "/comandas/";
    if (ruta.rfind(COMANDAS, 0) == 0) {
        const auto id = id_de_segmento(ruta, COMANDAS);
        if (!id) {
            return error_json(400, ID_INVALIDO);
        }
        Json detalle = comanda(*id);
        if (detalle.is_null()) {
            return error_json(404, "Esa comanda no existe.");
        }
        return json_200(detalle);
    }
    if (ruta == "/mensajes") {
        // Served as read before the stamp: a first delivery shows entregado_en null.
        const Filas mensajes = m_db.mensajes_sin_leer(dispositivo_id);
        // Only messages with no delivery time are passed on to be stamped, so polling again does
        // not hand over those already delivered.
        std::vector<std::int64_t> sin_entregar;
        for (const auto& m : mensajes) {
            if (m.es_nulo("entregado_en")) {
                sin_entregar.push_back(m.entero("id"));
            }
        }
        m_db.marcar_mensajes_entregados(dispositivo_id, sin_entregar);
        return con_hora("mensajes", filas_a_json(mensajes));
    }
    if (ruta == "/listas") {
        return con_hora("listas", filas_a_json(m_db.lineas_listas_para_llevar()));
    }
    constexpr std::string_view ESTACION = "/estacion/";
    if (ruta.rfind(ESTACION, 0) == 0) {
        const auto id = id_de_segmento(ruta, ESTACION);
        if (!id) {
            return error_json(400, ID_INVALIDO);
        }
        return con_hora("lineas", filas_a_json(m_db.lineas_de_areas(m_db.ids_de_areas(*id))));
    }
    constexpr std::string_view PENDIENTES = "/pendientes/";
    if (ruta.rfind(PENDIENTES, 0) == 0) {
        const auto id = id_de_segmento(ruta, PENDIENTES);
        if (!id) {
            return error_json(400, ID_INVALIDO);
        }
        // One id in the path can stand for several areas, so the rows may have to be merged.
        const auto ids = m_db.ids_de_areas(*id);
        Filas lineas;
        // A single area keeps the order the Database gives. With several, the rows arrive area
        // after area and need sorting again; with none, the loop adds nothing and the reply is an
        // empty list.
        if (ids.size() == 1) {
            lineas = m_db.lineas_pendientes_de_area(ids.front());
        } else {
            for (const auto area : ids) {
                auto de_area = m_db.lineas_pendientes_de_area(area);
                lineas.insert(lineas.end(), de_area.begin(), de_area.end());
            }
            std::stable_sort(lineas.begin(), lineas.end(), [](const Fila& a, const Fila& b) {
                const std::string pa = a.texto("pedida_en");
                const std::string pb = b.texto("pedida_en");
                return pa != pb ? pa < pb : a.entero("id") < b.entero("id");
            });
        }
        return con_hora("lineas", filas_a_json(lineas));
    }
    return error_json(404, NO_EXISTE_DIRECCION);
}

// ---- owner rules ----

void ServidorRestaurante::exigir_que_sea_suya(const Fila& dispositivo, std::int64_t comanda_id)
{
    // Throws if the device may not work on the order and returns silently if it may. A device with
    // no waiter passes at once, without the order being read, so for it a nonexistent order is not
    // refused here.
    const auto mio = dispositivo.entero_opt("mesero_id");
    if (!mio) {
        return;
    }
    const auto c = m_db.obtener_comanda(comanda_id);
    if (!c) {
        throw ErrorDeRegla("Esa comanda no existe.");
    }
    // An order with no waiter is open to every device. Otherwise the ids must match: a device of
    // waiter 3 is refused an order of waiter 5, and the sentence names who has it.
    const auto suyo = c->entero_opt("mesero_id");
    if (!suyo || *suyo == *mio) {
        return;
    }
    std::string quien = recortar(c->texto("mesero"));
    if (quien.empty()) {
        quien = "otro mesero";
    }
    throw ErrorDeRegla("Esa mesa la atiende " + quien + ". Si hay que pasártela, se hace desde la caja.");
}

void ServidorRestaurante::exigir_que_la_linea_sea_suya(const Fila& dispositivo, std::int64_t linea_id)
{
    // A device with no waiter, such as one tied to a station, passes before any line or product is
    // read.
    if (!dispositivo.entero_opt("mesero_id")) {
        return;
    }
    const auto linea = m_db.obtener_linea(linea_id);
    if (!linea) {
        return; // the state change itself refuses it
    }
    // The dish's station as its record holds it now, not the one copied onto the line.
    std::optional<std::int64_t> area;
    // If the product is not found, `area` stays empty and la_atienden_los_meseros decides on that.
    if (const auto producto = m_db.obtener_producto(linea->entero("producto_id"))) {
        area = producto->entero_opt("area_id");
    }
    // Where the waiters attend the station themselves, any of them may change the line, even on
    // another waiter's order. For the other stations the order's owner decides.
    if (m_db.la_atienden_los_meseros(area)) {
        return;
    }
    exigir_que_sea_suya(dispositivo, linea->entero("comanda_id"));
}

std::int64_t ServidorRestaurante::comanda_suya(const Json& cuerpo, const Fila& dispositivo)
{
    // Routes call this before reading their other members, so another waiter's order is refused
    // before a bad quantity is noticed.
    const std::int64_t comanda_id = entero_requerido(cuerpo, "comanda_id");
    exigir_que_sea_suya(dispositivo, comanda_id);
    return comanda_id;
}

// ---- writes ----

Respuesta ServidorRestaurante::atender_vincular(const Json& cuerpo)
{
    std::optional<std::string> clave;
    if (const Json* v = miembro(cuerpo, "clave"); v != nullptr && !v->is_null()) {
        // Any other kind is compared as its text, which never equals a key.
        clave = v->is_string() ? v->get<std::string>() : v->dump();
    }
    // Read before the key is tried, so a name of the wrong kind ends the request without reaching
    // vincular.
    const auto nombre = texto_opcional(cuerpo, "nombre");
    Json r = vincular(clave, nombre);
    // vincular reports a refusal only through the "error" member, so the status is derived from
    // its presence.
    return respuesta_json(r.contains("error") ? 403 : 200, r);
}

Respuesta ServidorRestaurante::atender_post(const std::string& ruta, const Json& cuerpo,
                                            const Fila& dispositivo)
{
    const std::string nombre = dispositivo.texto("nombre");
    // The device's name goes to the Database operations as the user who acts.
    const std::optional<std::string> usuario = nombre;
    if (ruta == "/comandas") {
        const std::int64_t mesa_id = entero_requerido(cuerpo, "mesa_id");
        const auto comensales = entero_opcional(cuerpo, "comensales", LAS_PERSONAS, true);
        // The device's own waiter wins. The body's `mesero_id` is read only when the device has
        // none, so a bound tablet cannot open an order for someone else.
        auto mesero_id = dispositivo.entero_opt("mesero_id");
        if (!mesero_id) {
            mesero_id = entero_opcional(cuerpo, "mesero_id", frase_de_numero("mesero_id"), true);
        }
        const auto abierta = m_db.abrir_comanda(
            mesa_id, usuario, std::nullopt,
            comensales ? std::optional<double>(static_cast<double>(*comensales)) : std::nullopt, mesero_id);
        return json_200(comanda(abierta.entero("id")));
    }
    if (ruta == "/lineas") {
        const std::int64_t comanda_id = comanda_suya(cuerpo, dispositivo);
        // Missing, null or blank gives 1. An explicit 0 is not replaced and goes on to
        // agregar_linea, and 2.9 becomes 2.
        const std::int64_t cantidad = entero_opcional(cuerpo, "cantidad", LA_CANTIDAD, false).value_or(1);
        const std::int64_t cuenta_num = entero_opcional(cuerpo, "cuenta_num", LA_CANTIDAD, false).value_or(1);
        const std::int64_t producto_id = entero_requerido(cuerpo, "producto_id");
        const auto variante_id =
            entero_opcional(cuerpo, "variante_id", frase_de_numero("variante_id"), false);
        const auto notas = texto_opcional(cuerpo, "notas");
        const Json* confirmar = miembro(cuerpo, "confirmar");
        // Leaving out `confirmar` means the dish is ordered at once. A null is present and counts
        // as false, so it stores the line as "Sin confirmar".
        const bool pedido = confirmar == nullptr || verdadero(*confirmar);
        const std::int64_t linea_id =
            m_db.agregar_linea(comanda_id, producto_id, cantidad, variante_id, notas, cuenta_num,
                               std::nullopt, pedido ? "Pedido" : "Sin confirmar");
        // An unconfirmed line is not printed now; /comandas/confirmar prints the lines it sends.
        if (pedido) {
            imprimir_sin_fallar(m_db, comanda_id, {linea_id});
        }
        Json r;
        r["linea_id"] = linea_id;
        r["comanda"] = comanda(comanda_id);
        return json_200(r);
    }
    if (ruta == "/comandas/cancelar") {
        const std::int64_t comanda_id = comanda_suya(cuerpo, dispositivo);
        m_db.cancelar_comanda(comanda_id, usuario);
        // The reply is the table plan and not the order, read after the cancellation.
        return json_200(Json{{"mesas", mesas()}});
    }
    if (ruta == "/comandas/confirmar") {
        const std::int64_t comanda_id = comanda_suya(cuerpo, dispositivo);
        const auto ids = m_db.confirmar_comanda(comanda_id, usuario);
        // The ids returned are the lines just sent: only those are printed and their number
        // becomes `mandadas`. With nothing left to send, nothing prints and the count is 0.
        if (!ids.empty()) {
            imprimir_sin_fallar(m_db, comanda_id, ids);
        }
        Json r;
        r["mandadas"] = ids.size();
        r["comanda"] = comanda(comanda_id);
        return json_200(r);
    }
    if (ruta == "/comandas/cobro") {
        const std::int64_t comanda_id = comanda_suya(cuerpo, dispositivo);
        const auto cuenta = entero_opcional(cuerpo, "cuenta", frase_de_numero("cuenta"), false);
        Valor propina = std::int64_t{0};
        if (const Json* p = miembro(cuerpo, "propina"); p != nullptr && !p->is_null()) {
            // The parser stores non-negative integers as unsigned, so only negative ones take this
            // branch. A tip of 20 goes on as the double 20.0, -5 as an integer and "20" as text.
            // Missing or null leaves the integer 0, and a boolean, list or object ends with no
            // reply.
            if (p->is_number_integer() && !p->is_number_unsigned()) {
                propina = p->get<std::int64_t>();
            } else if (p->is_number()) {
                propina = p->get<double>();
            } else if (p->is_string()) {
                propina = p->get<std::string>();
            } else {
                throw SinRespuesta();
            }
        }
        const std::string pedido_en = m_db.pedir_cobro(comanda_id, cuenta, propina, usuario);
        // The tip as it was stored (whole pesos), so the tablet shows what the desk charges.
        const auto guardada = m_db.obtener_comanda(comanda_id);
        Json r;
        r["ok"] = true;
        r["pedido_en"] = pedido_en;
        // Gives 0 if the order can no longer be read back.
        r["propina"] = guardada ? guardada->real("propina_pedida") : 0.0;
        return json_200(r);
    }
    if (ruta == "/comandas/comensales") {
        const std::int64_t comanda_id = comanda_suya(cuerpo, dispositivo);
        // Required here, unlike when an order is opened: null ends with no reply, and 0 is handed
        // to cambiar_comensales instead of meaning none.
        const std::int64_t comensales = entero_requerido(cuerpo, "comensales", LAS_PERSONAS);
        m_db.cambiar_comensales(comanda_id, static_cast<double>(comensales));
        return json_200(comanda(comanda_id));
    }
    if (ruta == "/mesas/juntar") {
        const std::int64_t mesa_id = entero_requerido(cuerpo, "mesa_id");
        // Both ids are read before the tables are joined, so a request lacking either one changes
        // nothing.
        const std::int64_t con = entero_requerido(cuerpo, "con");
        m_db.juntar_mesas(mesa_id, con, usuario);
        return json_200(Json{{"mesas", mesas()}});
    }
    if (ruta == "/mesas/separar") {
        const std::int64_t mesa_id = entero_requerido(cuerpo, "mesa_id");
        m_db.separar_mesas(mesa_id, usuario);
        return json_200(Json{{"mesas", mesas()}});
    }
    if (ruta == "/mensajes/leidos") {
        const Json* ids = miembro(cuerpo, "ids");
        if (ids == nullptr || !ids->is_array()) {
            throw SinRespuesta();
        }
        const std::int64_t dispositivo_id = dispositivo.entero("id");
        // The ids sent are matched against this device's own unread messages, so a tablet cannot
        // mark those of another.
        std::set<std::int64_t> mios;
        for (const auto& m : m_db.mensajes_sin_leer(dispositivo_id)) {
            mios.insert(m.entero("id"));
        }
        // Ids given as text are not matched.
        std::vector<std::int64_t> elegidos;
        for (const auto& v : *ids) {
            // An unusable entry is skipped and the rest still count. Both 7 and 7.0 match message
            // 7, while 7.5 does not. The bound of 9.0e18 lies below 2^63, which keeps the cast
            // below defined.
            if (!v.is_number()) {
                continue;
            }
            const double d = v.get<double>();
            if (d != std::trunc(d) || std::fabs(d) > 9.0e18) {
                continue;
            }
            const auto id = static_cast<std::int64_t>(d);
            if (mios.count(id)) {
                elegidos.push_back(id);
            }
        }
        Json r;
        r["marcados"] = m_db.marcar_mensajes_leidos(dispositivo_id, elegidos);
        return json_200(r);
    }
    if (ruta == "/lineas/estado") {
        const std::int64_t linea_id = entero_requerido(cuerpo, "linea_id");
        const Json* estado = miembro(cuerpo, "estado");
        if (estado == nullptr || !estado->is_string()) {
            throw SinRespuesta();
        }
        const auto autorizado_por = texto_opcional(cuerpo, "autorizado_por");
        const auto clave = texto_opcional(cuerpo, "clave_autorizacion");
        // Must run before the change, as it is the only owner check on this route. The body's
        // texts are read earlier, so one of the wrong kind ends the request before the Database is
        // asked.
        exigir_que_la_linea_sea_suya(dispositivo, linea_id);
        m_db.cambiar_estado_linea(linea_id, estado->get_ref<const std::string&>(), usuario, autorizado_por,
                                  clave);
        return json_200(Json{{"ok", true}});
    }
    // Also reached by a path that exists only for GET, such as "/menu".
    return error_json(404, NO_EXISTE_DIRECCION);
}

} // namespace velmora::servidor
