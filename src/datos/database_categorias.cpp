// The business's own categories, the station remembered for each category and the dish
// thumbnails stored with the products.
#include "datos/auditoria.h"
#include "datos/catalogo_comun.h"
#include "datos/database.h"
#include "datos/database_comun.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace velmora {

namespace {

using Ordenado = nlohmann::ordered_json;

// JSON with accented letters written as they are; a stray invalid byte never stops a save.
std::string a_json(const Ordenado& j)
{
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Parsing runs with exceptions off, so damaged text comes back as a discarded value instead of
// throwing. Callers must test is_discarded and the expected type before using the result. The
// ordered type keeps object keys in their written order.
Ordenado leer_json(Database& db, const char* clave)
{
    return Ordenado::parse(db.config_texto(clave), nullptr, false);
}

} // namespace

// A damaged setting, or one that is not an array, reads as an empty list. Items that are not text
// or are blank are skipped. Trimming only serves that test: names are returned exactly as stored.
std::vector<std::string> Database::listar_categorias_propias()
{
    std::vector<std::string> propias;
    const Ordenado j = leer_json(*this, CLAVE_CONFIG_CATEGORIAS);
    if (j.is_discarded() || !j.is_array()) {
        return propias;
    }
    for (const auto& item : j) {
        if (item.is_string() && !recortar(item.get<std::string>()).empty()) {
            propias.push_back(item.get<std::string>());
        }
    }
    return propias;
}

// Returns the trimmed name that was stored, which may differ from what was typed. The stored list
// is read, extended at its end and written back whole.
std::string Database::agregar_categoria_propia(const std::string& nombre,
                                               const std::vector<std::string>& existentes)
{
    const std::string limpio = recortar(nombre);
    if (limpio.empty()) {
        throw ErrorDeRegla("Escribe el nombre de la categoría.");
    }
    if (largo_en_caracteres(limpio) > 30) {
        throw ErrorDeRegla("El nombre de la categoría es demasiado largo (máximo 30 caracteres).");
    }
    std::vector<std::string> propias = listar_categorias_propias();
    const std::string clave = catalogo_comun::clave_de_categoria(limpio);
    // Names clash when their keys are equal, whether in the caller's list or in the stored one.
    // as_const gives both pointers the same type; without it the braced list would not compile.
    for (const std::vector<std::string>* lista : {&existentes, &std::as_const(propias)}) {
        for (const auto& ya : *lista) {
            if (catalogo_comun::clave_de_categoria(ya) == clave) {
                throw ErrorDeRegla("La categoría «" + ya + "» ya existe.");
            }
        }
    }
    propias.push_back(limpio);
    set_config(CLAVE_CONFIG_CATEGORIAS, a_json(Ordenado(propias)));
    return limpio;
}

// Returns the stored pairs in their written order, which decides the winner in area_de_categoria.
// A damaged setting gives an empty map.
std::vector<std::pair<std::string, std::optional<std::int64_t>>> Database::_mapa_area_categoria()
{
    std::vector<std::pair<std::string, std::optional<std::int64_t>>> mapa;
    const Ordenado j = leer_json(*this, CLAVE_CONFIG_AREA_CATEGORIA);
    if (j.is_discarded() || !j.is_object()) {
        return mapa;
    }
    for (const auto& [categoria, valor] : j.items()) {
        // A value that is not an integer leaves the id empty, but the pair is still kept, so it
        // still counts as a match with no station.
        std::optional<std::int64_t> id;
        if (valor.is_number_integer()) {
            id = valor.get<std::int64_t>();
        }
        mapa.emplace_back(categoria, id);
    }
    return mapa;
}

// Both sides are compared by key rather than by spelling. The answer is empty when nothing
// matches.
std::optional<std::int64_t> Database::area_de_categoria(const std::string& categoria)
{
    const std::string clave = catalogo_comun::clave_de_categoria(categoria);
    for (const auto& [guardada, id] : _mapa_area_categoria()) {
        if (catalogo_comun::clave_de_categoria(guardada) != clave) {
            continue;
        }
        // The first matching entry decides, even when its station is gone.
        if (id && obtener_area(*id)) {
            return id;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// An empty area_id forgets the category, and a blank name changes nothing.
void Database::recordar_area_de_categoria(const std::string& categoria, std::optional<std::int64_t> area_id)
{
    const std::string limpia = recortar(categoria);
    if (limpia.empty()) {
        return;
    }
    Ordenado j = leer_json(*this, CLAVE_CONFIG_AREA_CATEGORIA);
    if (j.is_discarded() || !j.is_object()) {
        // Assigning by key or erasing a key throws on a value that is not an object, so an
        // unusable setting is replaced by a fresh one.
        j = Ordenado::object();
    }
    if (area_id) {
        j[limpia] = *area_id;
    } else {
        j.erase(limpia);
    }
    set_config(CLAVE_CONFIG_AREA_CATEGORIA, a_json(j));
}

void Database::guardar_imagen_producto(std::int64_t producto_id, const std::optional<Blob>& datos_imagen,
                                       const std::optional<std::string>& empleado_usuario)
{
    // An empty byte string is no photo either: storing it would list the dish as having one.
    const bool quitar = !datos_imagen || datos_imagen->empty();
    // Whole kilobytes, rounded down: 1,500 bytes count as 1 KB. The figure is only used in
    // messages, while the limit is tested on the exact bytes.
    const std::size_t kb = quitar ? 0 : datos_imagen->size() / 1024;
    if (!quitar && datos_imagen->size() > MAX_BYTES_IMAGEN_PLATILLO) {
        throw ErrorDeRegla("La imagen pesa " + std::to_string(kb) + " KB y el máximo es " +
                           std::to_string(MAX_BYTES_IMAGEN_PLATILLO / 1024) +
                           " KB. Debe reducirse antes de guardarla.");
    }
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        SQLite::Statement upd(c, "UPDATE productos SET imagen = ? WHERE id = ?");
        if (quitar) {
            // Binding an index without a value stores NULL, which is what the two readers below
            // take as having no photo.
            upd.bind(1);
        } else {
            upd.bind(1, datos_imagen->data(), static_cast<int>(datos_imagen->size()));
        }
        upd.bind(2, producto_id);
        upd.exec();
        tx.commit();
    });
    // The audit entry is written after the photo's transaction has committed, so a failed save
    // throws before reaching it.
    if (quitar) {
        registrar_auditoria(empleado_usuario, accion::QUITAR_IMAGEN, std::string("productos"), producto_id,
                            "Se quitó la foto del platillo");
    } else {
        registrar_auditoria(empleado_usuario, accion::GUARDAR_IMAGEN, std::string("productos"), producto_id,
                            "Foto de " + std::to_string(kb) + " KB");
    }
}

// Empty both when the product does not exist and when it has no photo.
std::optional<Blob> Database::obtener_imagen_producto(std::int64_t producto_id)
{
    return en_conexion([&](SQLite::Database& c) -> std::optional<Blob> {
        SQLite::Statement st(c, "SELECT imagen FROM productos WHERE id = ? AND imagen IS NOT NULL");
        st.bind(1, producto_id);
        if (!st.executeStep()) {
            return std::nullopt;
        }
        const auto col = st.getColumn(0);
        const auto* p = static_cast<const std::uint8_t*>(col.getBlob());
        // The pointer belongs to SQLite and dies with the statement, so the bytes are copied out
        // before returning.
        return Blob(p, p + col.getBytes());
    });
}

std::set<std::int64_t> Database::productos_con_imagen()
{
    return en_conexion([](SQLite::Database& c) {
        // IS NOT NULL reads the record header only, never the photo's bytes.
        SQLite::Statement st(c, "SELECT id FROM productos WHERE imagen IS NOT NULL");
        std::set<std::int64_t> ids;
        while (st.executeStep()) {
            ids.insert(st.getColumn(0).getInt64());
        }
        return ids;
    });
}

} // namespace velmora
