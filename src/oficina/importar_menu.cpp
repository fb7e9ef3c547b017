/*
 * Turns the text cells of a foreign table into menu rows and writes menu rows back out as
 * semicolon-separated text. leer fetches the table through lectores_tabla, takes the caller's
 * column map or guesses one from the headers, stops if an obligatory field has no column, and
 * otherwise hands the rows to filas_con_mapa. Rows that cannot be used become sentences in
 * `problemas` instead of exceptions, while guardar_archivo_de_menu does throw. exportar and
 * plantilla share one header line whose words are among those encabezados_de accepts, so their
 * files can be imported without choosing columns.
 */
#include "oficina/importar_menu.h"

#include "datos/database.h"
#include "datos/database_comun.h"
#include "oficina/lectores_tabla.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace velmora::importar_menu {

namespace {

std::string numerado(std::string plantilla, const std::string& numero, const std::string& nombre = {})
{
    // Each mark is replaced once, the number before the name, so a dish name that itself contains
    // "{numero}" is shown as it stands.
    for (const auto& [marca, valor] :
         {std::pair<std::string, std::string>{"{numero}", numero}, {"{nombre}", nombre}}) {
        const auto p = plantilla.find(marca);
        if (p != std::string::npos) {
            plantilla.replace(p, marca.size(), valor);
        }
    }
    return plantilla;
}

// A spreadsheet runs a cell that starts with one of these as a formula.
bool parece_formula(std::string_view s)
{
    return !s.empty() &&
           (s[0] == '=' || s[0] == '+' || s[0] == '-' || s[0] == '@' || s[0] == '\t' || s[0] == '\r');
}

// The quote the export put before such a cell comes off, so an export reads back as itself.
std::string sin_resguardo(std::string s)
{
    // Two characters are needed, so a lone quote stays. "'=1" becomes "=1", while "'abc" keeps its
    // quote because no formula sign follows it.
    if (s.size() >= 2 && s[0] == '\'' && parece_formula(std::string_view(s).substr(1))) {
        s.erase(0, 1);
    }
    return s;
}

std::string campo_de_archivo(const std::string& valor, bool es_texto)
{
    // The guard goes on before the field is quoted, so it ends up inside the quotes: =a;b is
    // written as "'=a;b". Amounts come with es_texto false, so a negative number keeps its plain
    // minus sign.
    std::string v = (es_texto && parece_formula(valor)) ? "'" + valor : valor;
    if (v.find_first_of(";\"\r\n") == std::string::npos) {
        return v;
    }
    std::string s = "\"";
    for (char c : v) {
        s += c;
        if (c == '"') {
            s += '"';
        }
    }
    return s + "\"";
}

std::string linea_de_archivo(const std::vector<std::pair<std::string, bool>>& campos)
{
    std::string s;
    for (std::size_t i = 0; i < campos.size(); ++i) {
        // The separator goes before every field but the first, so an empty field still holds its
        // place and the columns after it do not shift.
        s += (i ? ";" : "") + campo_de_archivo(campos[i].first, campos[i].second);
    }
    return s + "\n";
}

} // namespace

const std::vector<std::string>& encabezados_de(const std::string& campo)
{
    // adivinar_mapa compares these words exactly with what normalizar returns, so an entry with an
    // accent, a capital or a double blank would not match. No word stands under two fields; a
    // repeated one would give both fields the same column.
    static const std::map<std::string, std::vector<std::string>> aceptados{
        {"nombre", {"nombre", "producto", "platillo", "descripcion corta", "articulo"}},
        {"descripcion", {"descripcion", "detalle", "notas"}},
        {"categoria", {"categoria", "grupo", "familia", "clasificacion"}},
        {"presentacion", {"presentacion", "variante", "tamano", "medida", "opcion"}},
        {"precio_venta", {"precio venta", "precio", "precio publico", "venta", "pvp"}},
        {"precio_costo", {"precio costo", "costo", "costo unitario"}},
        {"area", {"area", "estacion", "impresora", "destino"}},
        {"codigo", {"codigo", "clave", "sku", "codigo de barras"}},
    };
    static const std::vector<std::string> ninguno;
    const auto it = aceptados.find(campo);
    return it == aceptados.end() ? ninguno : it->second;
}

std::string como_se_llama(const std::string& campo)
{
    for (const auto& [c, visto] : COMO_SE_LLAMAN) {
        if (campo == c) {
            return visto;
        }
    }
    return campo;
}

std::string normalizar(std::string_view encabezado)
{
    // Accents, white space and case all go, so "  Código  de BARRAS " and "codigo de barras"
    // compare as equal.
    const std::string sin = _sin_acentos(encabezado);
    return QString::fromUtf8(sin.data(), static_cast<qsizetype>(sin.size()))
        .simplified()
        .toLower()
        .toStdString();
}

MapaDeColumnas adivinar_mapa(const std::vector<std::string>& encabezados)
{
    MapaDeColumnas mapa;
    for (std::size_t i = 0; i < encabezados.size(); ++i) {
        const std::string n = normalizar(encabezados[i]);
        for (const auto& [campo, visto] : COMO_SE_LLAMAN) {
            const auto& aceptados = encabezados_de(campo);
            if (std::find(aceptados.begin(), aceptados.end(), n) != aceptados.end()) {
                mapa.emplace(campo, static_cast<int>(i)); // the leftmost column wins
            }
        }
    }
    // Without a name column the description column serves as the name: headers "Descripcion" and
    // "Precio" give nombre 0 and precio_venta 1. The description entry is erased so that one
    // column does not fill two fields.
    if (!mapa.count("nombre") && mapa.count("descripcion")) {
        mapa["nombre"] = mapa["descripcion"];
        mapa.erase("descripcion");
    }
    return mapa;
}

std::vector<std::string> lo_que_falta(const MapaDeColumnas& mapa)
{
    std::vector<std::string> faltan;
    for (const char* c : OBLIGATORIAS) {
        if (!mapa.count(c)) {
            faltan.emplace_back(c);
        }
    }
    return faltan;
}

// Tells the decimal mark by its position, not by which sign it is: the last comma or point counts
// as decimal if exactly one or two digits follow it, and all other marks are dropped as thousands
// marks. "1,234.50" and "1.234,50" both give 1234.5, while "1,234" gives 1234. Text without a
// usable number gives nullopt, which callers must keep apart from zero.
std::optional<double> leer_dinero(std::string_view texto)
{
    const std::string recortado = recortar(texto);
    if (recortado.empty()) {
        return std::nullopt;
    }
    std::string s;
    // Currency signs, letters and blanks fall away here, so "$ 45.50" goes on as "45.50".
    for (char c : recortado) {
        if ((c >= '0' && c <= '9') || c == ',' || c == '.' || c == '-') {
            s += c;
        }
    }
    if (std::none_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    auto sin_marcas = [](std::string t) {
        t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == ',' || c == '.'; }), t.end());
        return t;
    };
    std::string numero;
    const auto marca = s.find_last_of(",.");
    const std::size_t tras = marca == std::string::npos ? 0 : s.size() - marca - 1;
    if (marca != std::string::npos && (tras == 1 || tras == 2) &&
        std::all_of(s.begin() + static_cast<std::ptrdiff_t>(marca) + 1, s.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
        std::string entero = sin_marcas(s.substr(0, marca));
        // A bare fraction gets its zero: ".5" becomes "0.5" and "-.5" becomes "-0.5".
        if (entero.empty() || entero == "-") {
            entero += "0";
        }
        numero = entero + "." + s.substr(marca + 1);
    } else {
        numero = sin_marcas(s);
    }
    // A minus sign anywhere but at the start, or more than one, is no number.
    if (numero.find('-', 1) != std::string::npos) {
        return std::nullopt;
    }
    double valor = 0;
    // from_chars reads a point as the decimal mark whatever the locale. The end pointer is
    // compared so that a number followed by leftovers is refused, not cut short.
    const auto r = std::from_chars(numero.data(), numero.data() + numero.size(), valor);
    if (r.ec != std::errc() || r.ptr != numero.data() + numero.size() || !std::isfinite(valor)) {
        return std::nullopt;
    }
    return valor;
}

std::pair<std::vector<RenglonImportado>, std::vector<std::string>>
filas_con_mapa(const std::vector<std::vector<std::string>>& renglones, const MapaDeColumnas& mapa, int desde)
{
    std::vector<RenglonImportado> filas;
    std::vector<std::string> problemas;
    int numero = desde;
    for (const auto& r : renglones) {
        // The number advances before a blank row is skipped, so the numbers in the messages still
        // count those rows. With the default `desde` of 2 the header is row 1 and the first data
        // row is 2.
        const int este = numero++;
        if (std::all_of(r.begin(), r.end(), [](const std::string& c) { return recortar(c).empty(); })) {
            continue;
        }
        auto valor = [&](const char* campo) {
            const auto it = mapa.find(campo);
            // Rows may be shorter than the header, so a column past the end of the row reads as
            // empty, just like a field without a column.
            if (it == mapa.end() || it->second < 0 || static_cast<std::size_t>(it->second) >= r.size()) {
                return std::string();
            }
            return recortar(r[static_cast<std::size_t>(it->second)]);
        };
        RenglonImportado f;
        f.renglon = este;
        f.nombre = sin_resguardo(valor("nombre"));
        const std::string n = std::to_string(este);
        // The name is checked before the price, and each failure skips the row, so a bad row
        // yields one message at most.
        if (f.nombre.empty()) {
            problemas.push_back(numerado("Renglón {numero}: sin nombre, se omite.", n));
            continue;
        }
        const auto precio = leer_dinero(valor("precio_venta"));
        if (!precio) {
            problemas.push_back(
                numerado("Renglón {numero}: «{nombre}» no trae precio, se omite.", n, f.nombre));
            continue;
        }
        if (*precio < 0) {
            problemas.push_back(
                numerado("Renglón {numero}: «{nombre}» trae precio negativo, se omite.", n, f.nombre));
            continue;
        }
        f.precio_venta = *precio;
        // The cost is optional: a missing or unreadable one becomes 0 and the row stays, unlike
        // the selling price.
        f.precio_costo = leer_dinero(valor("precio_costo")).value_or(0.0);
        f.descripcion = sin_resguardo(valor("descripcion"));
        f.categoria = sin_resguardo(valor("categoria"));
        f.presentacion = sin_resguardo(valor("presentacion"));
        f.area = sin_resguardo(valor("area"));
        f.codigo = sin_resguardo(valor("codigo"));
        filas.push_back(std::move(f));
    }
    // Reached with both lists empty only if there were no rows or all were blank; without this
    // sentence the user would get an empty result and no reason.
    if (filas.empty() && problemas.empty()) {
        problemas.emplace_back("El archivo no trae ningún renglón con datos.");
    }
    return {std::move(filas), std::move(problemas)};
}

Lectura leer(const std::string& ruta, const std::string& parte, const std::optional<MapaDeColumnas>& mapa)
{
    Lectura l;
    lectores_tabla::TablaLeida t;
    try {
        t = lectores_tabla::leer(ruta, parte);
    } catch (const lectores_tabla::NoSePuedeLeer& e) {
        l.problemas.emplace_back(e.what());
        return l;
    }
    l.encabezados = std::move(t.encabezados);
    // A map from the caller is used as it is and not completed by guessing. Headers and map are
    // stored before the check below, so they reach the caller even when a column is missing.
    l.mapa = mapa ? *mapa : adivinar_mapa(l.encabezados);
    const auto faltan = lo_que_falta(l.mapa);
    if (!faltan.empty()) {
        std::string nombres;
        for (const auto& f : faltan) {
            nombres += (nombres.empty() ? "" : ", ") + como_se_llama(f);
        }
        l.problemas.push_back("Falta decir qué columna trae: " + nombres + ".");
        l.problemas.emplace_back("Elígela abajo, en «Qué columna es cada cosa».");
        return l;
    }
    auto [filas, problemas] = filas_con_mapa(t.renglones, l.mapa);
    l.filas = std::move(filas);
    l.problemas = std::move(problemas);
    return l;
}

std::string _dinero_para_archivo(double monto)
{
    if (std::isnan(monto)) {
        monto = 0;
    }
    // Whole amounts go out without decimals, 280 as "280", and others with two, 45.5 as "45.50".
    // Two matter for reading back: leer_dinero would take the point in "45.505" for a thousands
    // mark and give 45505.
    if (monto == std::floor(monto)) {
        return lectores_tabla::texto_de(monto);
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", monto);
    return buf;
}

std::string exportar(const Filas& platillos)
{
    std::string s = std::string(COLUMNAS_EXPORTADAS) + "\n";
    for (const auto& p : platillos) {
        // The order of these fields must match COLUMNAS_EXPORTADAS, as the header line is a
        // separate constant. The code column is in neither.
        s += linea_de_archivo({{p.texto("nombre"), true},
                               {p.texto("categoria"), true},
                               {p.texto("presentacion"), true},
                               {_dinero_para_archivo(p.real("precio_venta")), false},
                               {_dinero_para_archivo(p.real("precio_costo")), false},
                               {p.texto("area"), true},
                               {p.texto("descripcion"), true}});
    }
    return s;
}

std::string plantilla()
{
    return std::string(COLUMNAS_EXPORTADAS) + "\n"
                                              "Arrachera;Cortes;;280;120;Cocina;300 g con guarnicion\n"
                                              "Cerveza nacional;Cervezas;Clara;45;20;Bar;\n"
                                              "Cerveza nacional;Cervezas;Oscura;45;20;Bar;\n"
                                              "Agua de horchata;Bebidas;Vaso;35;8;Bar;\n"
                                              "Agua de horchata;Bebidas;Jarra;90;20;Bar;\n";
}

void guardar_archivo_de_menu(const std::string& ruta, const std::string& texto)
{
    // Asked before the stream opens, because opening with trunc already empties the file.
    if (Database::es_archivo_en_uso(ruta)) {
        throw std::runtime_error(Database::FRASE_ARCHIVO_EN_USO);
    }
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f << "\xEF\xBB\xBF" << texto;
    // Flushing brings out write errors that buffering would hide until the destructor, where
    // nobody could report them.
    f.flush();
    if (!f) {
        throw std::runtime_error("No se pudo escribir el archivo «" + ruta + "».");
    }
}

} // namespace velmora::importar_menu
