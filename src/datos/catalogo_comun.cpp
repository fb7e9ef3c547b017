/*
 * Translates between stored catalogue values and what the screens offer: stock-minimum choices,
 * category names and category button colours. Typed category names are matched to known ones
 * through a shared key. Colours live as one JSON object under a single setting; both listing and
 * saving start from the same filtered reading, so they agree on which entries count. Dark colours
 * are lightened by going from RGB to hue, lightness and saturation and back.
 */
#include "datos/catalogo_comun.h"

#include "datos/database.h"
#include "datos/database_comun.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace velmora::catalogo_comun {

namespace {

using Ordenado = nlohmann::ordered_json;

// The members of a stored JSON object, in stored order; nothing readable gives none.
Ordenado objeto_guardado(Database& db, std::string_view clave)
{
    const std::string texto = db.config_texto(clave);
    // With exceptions turned off, text that is not JSON gives a discarded value, caught below,
    // instead of throwing.
    Ordenado j = Ordenado::parse(texto, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        return Ordenado::object();
    }
    return j;
}

std::vector<std::pair<std::string, std::string>> colores_ordenados(Database& db)
{
    std::vector<std::pair<std::string, std::string>> colores;
    // Kept in a local because items() only refers to the object, which must outlive the loop.
    const Ordenado guardado = objeto_guardado(db, CLAVE_DE_COLORES);
    for (const auto& [categoria, valor] : guardado.items()) {
        // The colour test comes first because aclarar throws on a non-colour; one bad entry is
        // skipped and the rest survive.
        if (valor.is_string() && _rgb(valor.get<std::string>())) {
            colores.emplace_back(categoria, aclarar(valor.get<std::string>()));
        }
    }
    return colores;
}

// The hue-lightness-saturation model, as colour pickers use it.
struct Hls
{
    double h;
    double l;
    double s;
};

Hls a_hls(const Rgb& c)
{
    const double maximo = std::max({c.rojo, c.verde, c.azul});
    const double minimo = std::min({c.rojo, c.verde, c.azul});
    const double suma = maximo + minimo;
    const double rango = maximo - minimo;
    const double l = suma / 2.0;
    // Greys leave here, before the divisions by rango; black and white would also make the
    // saturation divisor 0.
    if (rango == 0) {
        return {0, l, 0};
    }
    const double s = l <= 0.5 ? rango / suma : rango / (2.0 - suma);
    const double rc = (maximo - c.rojo) / rango;
    const double gc = (maximo - c.verde) / rango;
    const double bc = (maximo - c.azul) / rango;
    double h = 0;
    if (c.rojo == maximo) {
        h = bc - gc;
    } else if (c.verde == maximo) {
        h = 2.0 + rc - bc;
    } else {
        h = 4.0 + gc - rc;
    }
    // fmod keeps the sign, so a red with more blue than green is still negative: magenta gives
    // -1/6, which becomes 5/6.
    h = std::fmod(h / 6.0, 1.0);
    if (h < 0) {
        h += 1.0;
    }
    return {h, l, s};
}

double canal(double m1, double m2, double tono)
{
    tono = std::fmod(tono, 1.0);
    if (tono < 0) {
        tono += 1.0;
    }
    if (tono < 1.0 / 6.0) {
        return m1 + (m2 - m1) * tono * 6.0;
    }
    if (tono < 0.5) {
        return m2;
    }
    if (tono < 2.0 / 3.0) {
        return m1 + (m2 - m1) * (2.0 / 3.0 - tono) * 6.0;
    }
    return m1;
}

Rgb de_hls(const Hls& c)
{
    if (c.s == 0) {
        return {c.l, c.l, c.l};
    }
    // m2 is the strongest channel and m1 the weakest, with c.l as their mean: lightness 0.82 and
    // saturation 1 give 1 and 0.64.
    const double m2 = c.l <= 0.5 ? c.l * (1.0 + c.s) : c.l + c.s - c.l * c.s;
    const double m1 = 2.0 * c.l - m2;
    return {canal(m1, m2, c.h + 1.0 / 3.0), canal(m1, m2, c.h), canal(m1, m2, c.h - 1.0 / 3.0)};
}

std::string dos_digitos(double fraccion)
{
    // nearbyint takes a half to the even neighbour.
    const long v = std::clamp(static_cast<long>(std::nearbyint(fraccion * 255.0)), 0L, 255L);
    // Two digits and the terminator; the clamp to 255 keeps the text within that.
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(v));
    return buf;
}

} // namespace

std::optional<AjusteDeStock> ajuste_de_stock(std::string_view opcion)
{
    if (opcion == TEXTO_OMITIR_ALERTAS) {
        return AjusteDeStock{true, false, 0, true};
    }
    if (opcion == TEXTO_OMITIR_STOCK) {
        return AjusteDeStock{false, false, 0, false};
    }
    // Exactly one character, so "9", "05" and an empty text all fall through to no adjustment.
    if (opcion.size() == 1 && opcion[0] >= '1' && opcion[0] <= '8') {
        return AjusteDeStock{true, true, opcion[0] - '0', true};
    }
    return std::nullopt;
}

std::string opcion_de_stock(bool controla_stock, bool alerta_stock, std::optional<std::int64_t> stock_minimo)
{
    // Tested before the alerts, since a product without stock control shows that choice whatever
    // its alert switch says.
    if (!controla_stock) {
        return TEXTO_OMITIR_STOCK;
    }
    if (!alerta_stock) {
        return TEXTO_OMITIR_ALERTAS;
    }
    const std::int64_t minimo = stock_minimo.value_or(0);
    // The numbered choices start at 1, so an absent or zero minimum shows as "1".
    return std::to_string(minimo == 0 ? 1 : minimo);
}

std::string clave_de_categoria(std::string_view nombre)
{
    return minusculas_unicode(_sin_acentos(recortar(nombre)));
}

std::vector<std::string> categorias_disponibles(Database& db)
{
    std::vector<std::string> categorias = db.listar_categorias_propias();
    std::set<std::string> vistas(categorias.begin(), categorias.end());
    db.en_conexion([&](SQLite::Database& c) {
        SQLite::Statement st(
            c, "SELECT DISTINCT categoria FROM productos WHERE activo = 1 AND categoria IS NOT NULL "
               "ORDER BY categoria COLLATE NOCASE");
        while (st.executeStep()) {
            std::string categoria = st.getColumn(0).getString();
            // insert both tests and records the name. The comparison is by exact text, so a name
            // differing from an own category only in case is still added.
            if (recortar(categoria).empty() || !vistas.insert(categoria).second) {
                continue;
            }
            categorias.push_back(std::move(categoria));
        }
    });
    if (categorias.empty()) {
        categorias.assign(OPCIONES_CATEGORIA.begin(), OPCIONES_CATEGORIA.end());
    }
    return categorias;
}

std::optional<std::string> categoria_equivalente(std::string_view nombre,
                                                 const std::vector<std::string>& disponibles)
{
    const std::string clave = clave_de_categoria(nombre);
    // Without this, a blank name would match a blank entry in the list.
    if (clave.empty()) {
        return std::nullopt;
    }
    for (const auto& d : disponibles) {
        if (clave_de_categoria(d) == clave) {
            return d;
        }
    }
    return std::nullopt;
}

std::optional<Rgb> _rgb(std::string_view texto)
{
    const std::string t = recortar(texto);
    if (t.empty() || t[0] != '#' || (t.size() != 4 && t.size() != 7)) {
        return std::nullopt;
    }
    std::array<int, 3> v{};
    const bool corto = t.size() == 4;
    for (std::size_t i = 0; i < 3; ++i) {
        // The short form uses each digit twice, so "#fa0" reads as "#ffaa00".
        const int alto = valor_hex(t[corto ? 1 + i : 1 + 2 * i]);
        const int bajo = valor_hex(t[corto ? 1 + i : 2 + 2 * i]);
        if (alto < 0 || bajo < 0) {
            return std::nullopt;
        }
        v[i] = alto * 16 + bajo;
    }
    return Rgb{v[0] / 255.0, v[1] / 255.0, v[2] / 255.0};
}

std::string aclarar(std::string_view color)
{
    auto rgb = _rgb(color);
    if (!rgb) {
        throw ErrorDeRegla("«" + std::string(color) + "» no es un color.");
    }
    Hls hls = a_hls(*rgb);
    // Only the lightness is raised, so the hue stays: "#ff0000" becomes "#ffa3a3" and black
    // becomes "#d1d1d1".
    if (hls.l < LUZ_MINIMA) {
        hls.l = LUZ_MINIMA;
        rgb = de_hls(hls);
    }
    return "#" + dos_digitos(rgb->rojo) + dos_digitos(rgb->verde) + dos_digitos(rgb->azul);
}

std::map<std::string, std::string> colores_de_categorias(Database& db)
{
    const auto ordenados = colores_ordenados(db);
    return {ordenados.begin(), ordenados.end()};
}

void guardar_color_de_categoria(Database& db, const std::string& categoria, std::string_view color)
{
    const bool quitar = recortar(color).empty();
    // Converted before anything is written, so a non-colour throws with the setting untouched.
    const std::string nuevo = quitar ? std::string() : aclarar(color);
    // Rebuilt from the readable entries, so saving also drops damaged ones. A category already
    // present keeps its position; a new one goes last.
    Ordenado j = Ordenado::object();
    for (const auto& [cat, hex_color] : colores_ordenados(db)) {
        j[cat] = hex_color;
    }
    if (quitar) {
        j.erase(categoria);
    } else {
        j[categoria] = nuevo;
    }
    // The replace handler swaps invalid UTF-8 in a category name for a substitute character, where
    // the default would throw.
    db.set_config(CLAVE_DE_COLORES, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace velmora::catalogo_comun
