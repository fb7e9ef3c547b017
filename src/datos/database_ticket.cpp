// Receipt settings, staff notes and the known printers.
#include "datos/database.h"
#include "datos/database_comun.h"

#include <cmath>

namespace velmora {

namespace {

using Json = nlohmann::ordered_json;

// Numbers and booleans only: a stored 0 or 1 from an older writer still reads as a flag.
bool leer_bandera(const Json& v, bool valor_default)
{
    // Text, null, arrays and objects are neither case below, so a quoted "1" gives the default and
    // not true.
    if (v.is_boolean()) {
        return v.get<bool>();
    }
    if (v.is_number()) {
        return v.get<double>() != 0.0;
    }
    return valor_default;
}

// The integer part of a number inside [minimo, maximo]; anything else gives the default.
int leer_entero(const Json& v, int minimo, int maximo, int valor_default)
{
    if (!v.is_number()) {
        return valor_default;
    }
    const double d = v.get<double>();
    // The upper bound is maximo + 1.0 because the fraction is cut off afterwards. With a maximum
    // of 100, 100.9 passes and becomes 100, while 101 gives the default. The range test comes
    // before the cast, so the cast cannot overflow an int.
    if (!(d >= minimo && d < maximo + 1.0)) { // also refuses NaN
        return valor_default;
    }
    return static_cast<int>(std::trunc(d));
}

// Both ends of the range are accepted. A value outside it gives the default and is not moved to
// the nearest end; NaN fails both comparisons and ends the same way.
double leer_real(const Json& v, double minimo, double maximo, double valor_default)
{
    if (!v.is_number()) {
        return valor_default;
    }
    const double d = v.get<double>();
    if (!(d >= minimo && d <= maximo)) {
        return valor_default;
    }
    return d;
}

// JSON text with every non-ASCII character escaped; broken UTF-8 is replaced, never thrown.
std::string a_texto_json(const Json& j) { return j.dump(-1, ' ', true, Json::error_handler_t::replace); }

} // namespace

// A damaged setting costs only itself: a known key with a wrong type or range falls back to its
// own default and the other fields keep what was read. Keys that are absent keep the value of a
// default-built ConfigTicket.
ConfigTicket ConfigTicket::desde_json(const Json& j)
{
    ConfigTicket c;
    if (!j.is_object()) {
        return c;
    }
    // An untouched set of defaults to fall back on, since c is being filled in during the loop.
    const ConfigTicket d;
    for (const auto& [clave, v] : j.items()) {
        if (clave == "fuente_familia") {
            c.fuente_familia = v.is_string() ? v.get<std::string>() : d.fuente_familia;
        } else if (clave == "fuente_tamano") {
            c.fuente_tamano = leer_real(v, FUENTE_TAMANO_MINIMO, FUENTE_TAMANO_MAXIMO, d.fuente_tamano);
        } else if (clave == "mostrar_logo") {
            c.mostrar_logo = leer_bandera(v, d.mostrar_logo);
        } else if (clave == "negrita") {
            c.negrita = leer_bandera(v, d.negrita);
        } else if (clave == "campos_extra") {
            // Only the outer type is checked; the elements are kept as they came.
            c.campos_extra = v.is_array() ? v : d.campos_extra;
        } else if (clave == "ancho_papel_px") {
            c.ancho_papel_px = leer_entero(v, ANCHO_PAPEL_MINIMO_PX, ANCHO_PAPEL_MAXIMO_PX, d.ancho_papel_px);
        } else if (clave == "escala_contenido") {
            c.escala_contenido =
                leer_entero(v, ESCALA_CONTENIDO_MINIMA, ESCALA_CONTENIDO_MAXIMA, d.escala_contenido);
        } else {
            // Unknown keys are carried along so that a_json can write them back. Without this,
            // loading and saving would drop settings that this code does not know.
            c.otros[clave] = v;
        }
    }
    return c;
}

// The known fields go in first, in this order, and ordered_json keeps the order of insertion in
// the stored text.
Json ConfigTicket::a_json() const
{
    Json j = Json::object();
    j["fuente_familia"] = fuente_familia;
    // Whole sizes stay whole numbers in the stored text.
    if (fuente_tamano == std::trunc(fuente_tamano)) {
        // 12.0 is written as 12 and 12.5 as 12.5. leer_real takes both forms, since it asks only
        // for a number.
        j["fuente_tamano"] = static_cast<std::int64_t>(fuente_tamano);
    } else {
        j["fuente_tamano"] = fuente_tamano;
    }
    j["mostrar_logo"] = mostrar_logo;
    j["negrita"] = negrita;
    // A caller may have put something other than an array here; the stored value is an array in
    // either case, which is what desde_json accepts.
    j["campos_extra"] = campos_extra.is_array() ? campos_extra : Json::array();
    j["ancho_papel_px"] = ancho_papel_px;
    j["escala_contenido"] = escala_contenido;
    if (otros.is_object()) {
        for (const auto& [clave, v] : otros.items()) {
            // A known field wins over an entry of the same name in otros, so a leftover there
            // cannot replace the current value.
            if (!j.contains(clave)) {
                j[clave] = v;
            }
        }
    }
    return j;
}

ConfigTicket Database::get_ticket_config()
{
    const std::string texto = config_texto(CLAVE_TICKET_CONFIG);
    if (texto.empty()) {
        return ConfigTicket{};
    }
    // Without exceptions: damaged text is simply not an object.
    return ConfigTicket::desde_json(Json::parse(texto, nullptr, false));
}

// The text is built from config alone and nothing is merged with what is stored. To change one
// setting, start from get_ticket_config, or the unknown keys held in otros are lost.
void Database::set_ticket_config(const ConfigTicket& config)
{
    set_config(CLAVE_TICKET_CONFIG, a_texto_json(config.a_json()));
}

// The result has three notes whatever is stored: absent, null or unreadable ones are empty
// strings, and elements past the third are ignored.
std::array<std::string, 3> Database::get_notas_personalizadas()
{
    std::array<std::string, 3> notas;
    const std::string texto = config_texto(CLAVE_NOTAS_PERSONALIZADAS);
    if (texto.empty()) {
        return notas;
    }
    const Json j = Json::parse(texto, nullptr, false);
    if (!j.is_array()) {
        return notas;
    }
    for (std::size_t i = 0; i < notas.size() && i < j.size(); ++i) {
        const Json& v = j[i];
        if (v.is_string()) {
            notas[i] = v.get<std::string>();
        } else if (!v.is_null()) {
            // Values that are not text are shown as their JSON, so a stored number 5 becomes the
            // note "5".
            notas[i] = a_texto_json(v);
        }
    }
    return notas;
}

// Notes after the third are dropped. A shorter list is stored as it is, and
// get_notas_personalizadas fills the missing places with empty strings.
void Database::set_notas_personalizadas(const std::vector<std::string>& notas)
{
    Json lista = Json::array();
    for (std::size_t i = 0; i < notas.size() && i < 3; ++i) {
        lista.push_back(notas[i]);
    }
    set_config(CLAVE_NOTAS_PERSONALIZADAS, a_texto_json(lista));
}

// Both names are trimmed before the test, so a name of blanks alone counts as missing. The checks
// run before the connection is used.
std::int64_t Database::agregar_impresora(std::string_view alias, std::string_view nombre_sistema,
                                         bool predeterminada)
{
    const std::string a = recortar(alias);
    const std::string n = recortar(nombre_sistema);
    if (a.empty()) {
        throw ErrorDeRegla("El alias de la impresora es obligatorio.");
    }
    if (n.empty()) {
        throw ErrorDeRegla("El nombre de la impresora en el sistema es obligatorio.");
    }
    return en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        if (predeterminada) {
            // The old default is cleared before the new row goes in, so the new printer ends up as
            // the only default. Both changes share one commit.
            c.exec("UPDATE impresoras SET predeterminada = 0");
        }
        SQLite::Statement st(
            c, "INSERT INTO impresoras (alias, nombre_sistema, predeterminada) VALUES (?, ?, ?)");
        st.bind(1, a);
        st.bind(2, n);
        st.bind(3, predeterminada ? 1 : 0);
        st.exec();
        // SQLite keeps this id per connection, so it is read before anything else can insert
        // through the same one.
        const std::int64_t id = c.getLastInsertRowid();
        tx.commit();
        return id;
    });
}

Filas Database::listar_impresoras()
{
    return en_conexion([](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT id, alias, nombre_sistema, predeterminada FROM impresoras "
                                "ORDER BY alias COLLATE NOCASE, id");
        return leer_filas(st);
    });
}

// Should several rows carry the flag, the lowest id is chosen, so the answer does not vary between
// calls.
std::optional<Fila> Database::obtener_impresora_predeterminada()
{
    return en_conexion([](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT id, alias, nombre_sistema, predeterminada FROM impresoras "
                                "WHERE predeterminada = 1 ORDER BY id LIMIT 1");
        return leer_fila(st);
    });
}

void Database::establecer_impresora_predeterminada(std::int64_t impresora_id)
{
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        // Clearing must come first: in the other order this statement would also wipe the flag
        // just set.
        c.exec("UPDATE impresoras SET predeterminada = 0");
        SQLite::Statement st(c, "UPDATE impresoras SET predeterminada = 1 WHERE id = ?");
        st.bind(1, static_cast<std::int64_t>(impresora_id));
        st.exec();
        tx.commit();
    });
}

// Deleting the default printer does not pass the flag to another one. An id that matches no row
// deletes nothing and raises no error here.
void Database::eliminar_impresora(std::int64_t impresora_id)
{
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        SQLite::Statement st(c, "DELETE FROM impresoras WHERE id = ?");
        st.bind(1, static_cast<std::int64_t>(impresora_id));
        st.exec();
        tx.commit();
    });
}

} // namespace velmora
