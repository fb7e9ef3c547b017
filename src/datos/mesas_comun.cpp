/*
 * Turns table, order and reservation rows into what a floor plan draws: sizes, state colours, seat
 * marks, zone regions and table places. The functions keep no state between calls. Drawing and
 * layout share radio_de, so capacity sets both a table's size and the room it is given. An
 * arrangement runs from posiciones_por_zonas to posiciones_del_acomodo, which groups tables by
 * zone, gives each zone a cell, asks puntos_en_la_zona for pixel points and returns fractions of
 * the plan. Joined tables are left out there; posiciones_de_los_grupos places them afterwards from
 * the principals' new positions, so it has to run second.
 */
#include "datos/mesas_comun.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace velmora {

// The comparison is exact and case-sensitive: "redonda" passes, while the label "Redonda" does
// not.
bool es_forma_de_mesa(std::string_view forma)
{
    return std::any_of(FORMAS_MESA.begin(), FORMAS_MESA.end(), [&](const char* f) { return forma == f; });
}

namespace mesas_comun {

namespace {

// Code points of a UTF-8 text.
std::u32string puntos_de(std::string_view texto)
{
    // Working in code points lets callers count, cut and sum whole characters. With raw bytes, a
    // cut could split an accented letter and leave invalid UTF-8.
    const auto ucs4 = QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

std::string utf8_de(const std::u32string& puntos)
{
    return QString::fromUcs4(puntos.data(), static_cast<qsizetype>(puntos.size())).toStdString();
}

} // namespace

// Looks for the internal key exactly as stored. The empty result lets a caller tell an unknown
// shape from a known one and pick its own fallback, as texto_de_tipo does.
std::optional<std::string> nombre_de_forma(std::string_view forma)
{
    for (const auto& par : NOMBRE_DE_FORMA) {
        if (forma == par.forma) {
            return std::string(par.nombre);
        }
    }
    return std::nullopt;
}

// Labels match exactly, capital included, so "redonda" itself is not found as a label and reaches
// the same value only through the fallback.
std::string forma_de_nombre(std::string_view nombre)
{
    for (const auto& par : NOMBRE_DE_FORMA) {
        if (nombre == par.nombre) {
            return par.forma;
        }
    }
    return "redonda";
}

// One person gives the base radius and each further one adds PASO_POR_PERSONA: capacity 4 gives 29
// + 5 * 3 = 44, and 6 gives 54, where the maximum holds it from then on. Zero and negative
// capacities count as 1. Capping the extra people at 100 before multiplying keeps a huge stored
// capacity from overflowing.
int radio_de(std::int64_t capacidad)
{
    const std::int64_t extra = std::max<std::int64_t>(capacidad, 1) - 1;
    return static_cast<int>(std::min<std::int64_t>(
        RADIO_MESA + PASO_POR_PERSONA * std::min<std::int64_t>(extra, 100), RADIO_MESA_MAXIMO));
}

int radio_de(const Fila& mesa)
{
    const std::int64_t capacidad = mesa.tiene("capacidad") ? mesa.entero("capacidad", 0) : 0;
    return radio_de(capacidad == 0 ? 1 : capacidad);
}

// An empty capacity counts as 0 in both the sum and the largest. The joining cost applies only
// from two tables up, so a single table keeps all its seats. Tables of 4 and 4 seat max(4, 8 - 2)
// = 6, while 6 and 1 would drop to 5 and are held at 6 by the larger table.
std::int64_t capacidad_de_grupo(const std::vector<std::optional<std::int64_t>>& capacidades)
{
    std::int64_t suma = 0;
    std::int64_t mayor = 0;
    for (const auto& c : capacidades) {
        const std::int64_t v = c.value_or(0);
        suma += v;
        mayor = std::max(mayor, v);
    }
    if (capacidades.size() < 2) {
        return suma;
    }
    return std::max(mayor, suma - LUGARES_QUE_CUESTA_JUNTAR);
}

// A shape outside the list is written as "redonda". The text also serves to find the type again,
// so any change to the separators or wording has to reach whatever compares against it.
std::string texto_de_tipo(const Fila& tipo)
{
    const auto etiqueta = nombre_de_forma(tipo.texto("forma"));
    const std::string forma =
        etiqueta ? QString::fromStdString(*etiqueta).toLower().toStdString() : "redonda";
    return tipo.texto("nombre") + " — " + std::to_string(tipo.entero("capacidad")) + " personas — " + forma;
}

// Adds the code points and takes the remainder over the seven colour sets: "Bar" is 66 + 97 + 114
// = 277, and 277 % 7 = 4 picks the fifth. Different zones can share colours, and names with the
// same letters in another order always do. An empty name takes the first set. Changing the modulus
// or the length or order of COLORES_ZONA recolours existing zones.
ColoresZona color_de_zona(std::string_view zona)
{
    std::uint64_t suma = 0;
    for (char32_t ch : puntos_de(zona)) {
        suma = (suma + ch) % 100003;
    }
    return COLORES_ZONA[suma % COLORES_ZONA.size()];
}

namespace {

// The layouts actually computed, as opposed to the mode names requested; modo_de maps one to the
// other.
enum class Modo {
    hileras,
    columnas,
    orilla,
    rejilla,
};

// With four tables or fewer, "orilla" becomes a single row. A name that matches no other case,
// "zonas" among them, gives the grid, so an unknown mode still yields a layout.
Modo modo_de(std::string_view modo, std::size_t n)
{
    if (modo == "hileras" || (modo == "orilla" && n <= 4)) {
        return Modo::hileras;
    }
    if (modo == "columnas") {
        return Modo::columnas;
    }
    return modo == "orilla" ? Modo::orilla : Modo::rejilla;
}

// Where the n tables of a zone go, in pixels; the tables themselves do not matter.
std::vector<Punto> puntos_en_la_zona(std::string_view modo_pedido, std::size_t cuantas, double izquierda,
                                     double derecha, double arriba, double abajo)
{
    std::vector<Punto> puntos;
    if (cuantas == 0) {
        return puntos;
    }
    puntos.reserve(cuantas);
    const double ancho = derecha - izquierda;
    const double alto = abajo - arriba;
    const auto n = static_cast<std::int64_t>(cuantas);
    // Gives the centre of a cell, not its corner: over a width of 300 with three columns, the
    // centres fall 50, 150 and 250 from the left. A single column or row sits at the midpoint of
    // its side.
    auto celda = [&](std::int64_t col, std::int64_t fila, std::int64_t cols, std::int64_t filas) {
        const double x =
            cols > 1 ? izquierda + ancho * (static_cast<double>(col) + 0.5) / static_cast<double>(cols)
                     : (izquierda + derecha) / 2;
        const double y = filas > 1
                             ? arriba + alto * (static_cast<double>(fila) + 0.5) / static_cast<double>(filas)
                             : (arriba + abajo) / 2;
        return Punto{x, y};
    };
    const Modo modo = modo_de(modo_pedido, cuantas);
    for (std::int64_t j = 0; j < n; ++j) {
        switch (modo) {
        case Modo::hileras:
            puntos.push_back(celda(j, 0, n, 1));
            break;
        case Modo::columnas:
            puntos.push_back(celda(0, j, 1, n));
            break;
        // Walks the outline clockwise from the top left corner in n equal steps. For 8 tables in a
        // 200 x 100 area the perimeter is 600 and the step 75: table 3 is at d = 225, on the right
        // side 25 below the top, and table 5 at d = 375, on the bottom 75 in from the right. The
        // first table takes the corner, and because j stays below n the walk never returns to it.
        case Modo::orilla: {
            const double perimetro = 2 * (ancho + alto);
            const double d = perimetro * static_cast<double>(j) / static_cast<double>(n);
            if (d <= ancho) {
                puntos.push_back({izquierda + d, arriba});
            } else if (d <= ancho + alto) {
                puntos.push_back({derecha, arriba + d - ancho});
            } else if (d <= 2 * ancho + alto) {
                puntos.push_back({derecha - (d - ancho - alto), abajo});
            } else {
                puntos.push_back({izquierda, abajo - (d - 2 * ancho - alto)});
            }
            break;
        }
        // Up to three columns, fewer when there are fewer tables, filled row by row. Seven tables
        // make 3 columns and (7 + 2) / 3 = 3 rows, with the last one alone in the first column of
        // the third row.
        case Modo::rejilla: {
            const std::int64_t cols = std::max<std::int64_t>(1, std::min<std::int64_t>(3, n));
            const std::int64_t filas = (n + cols - 1) / cols;
            puntos.push_back(celda(j % cols, j / cols, cols, filas));
            break;
        }
        }
    }
    return puntos;
}

} // namespace

// Point j belongs to table j, so the result keeps the order of `mesas`, and each entry holds its
// own copy of the row.
std::vector<LugarEnZona> _lugares_en_la_zona(std::string_view modo, const Filas& mesas, double izquierda,
                                             double derecha, double arriba, double abajo)
{
    std::vector<LugarEnZona> lugares;
    const auto puntos = puntos_en_la_zona(modo, mesas.size(), izquierda, derecha, arriba, abajo);
    lugares.reserve(puntos.size());
    for (std::size_t j = 0; j < puntos.size(); ++j) {
        lugares.push_back({mesas[j], puntos[j].x, puntos[j].y});
    }
    return lugares;
}

// Takes the five characters from position 11, which is where HH:MM starts in a "YYYY-MM-DD HH:MM"
// text. Text of 11 characters or fewer, or a row without `fecha_hora`, leaves just the clock sign
// and its space. The size check is needed because substr throws when the start lies past the end.
std::string _apartada_para(const Fila& reservacion)
{
    const auto puntos = puntos_de(reservacion.tiene("fecha_hora") ? reservacion.texto("fecha_hora") : "");
    const std::u32string hora = puntos.size() > 11 ? puntos.substr(11, 5) : std::u32string();
    return "⏰ " + utf8_de(hora);
}

// Any non-empty text in the column counts as sent; its content is not read as a time.
bool _mandada_a_cobrar(const Fila& comanda)
{
    return comanda.tiene("cobro_pedido_en") && !comanda.texto("cobro_pedido_en").empty();
}

// Being sent to the cash desk counts only together with an open order; without one, the result
// falls to reserved or free.
Estado estado_que_gana(bool mandada_a_cobrar, bool ocupada, bool reservada)
{
    if (ocupada && mandada_a_cobrar) {
        return Estado::mandada_a_cobrar;
    }
    if (ocupada) {
        return Estado::ocupada;
    }
    return reservada ? Estado::reservada : Estado::libre;
}

namespace {

// Treats zero and negative capacities like an empty one, so a free table shows no seat line for
// them and a group adds nothing.
std::optional<std::int64_t> capacidad_opt(const Fila& mesa)
{
    auto c = mesa.tiene("capacidad") ? mesa.entero_opt("capacidad") : std::nullopt;
    if (c && *c <= 0) {
        return std::nullopt;
    }
    return c;
}

// Every state but a free one reads the same for a table and for a group.
EstadoDeMesa estado_comun(const Fila* comanda, const Fila* reservacion)
{
    // A null pointer means there is no order or no reservation. The dereferences below rely on
    // this: both occupied states need a non-null `comanda`, and the reserved state a non-null
    // `reservacion`. A new state would have to keep that link.
    EstadoDeMesa e;
    e.estado =
        estado_que_gana(comanda && _mandada_a_cobrar(*comanda), comanda != nullptr, reservacion != nullptr);
    switch (e.estado) {
    case Estado::mandada_a_cobrar:
    case Estado::ocupada:
        e.relleno = e.estado == Estado::ocupada ? COLOR_OCUPADA : COLOR_MANDADA_A_COBRAR;
        e.color_texto = TEXTO_CLARO;
        e.segunda_linea = "#" + comanda->texto("numero_orden");
        break;
    case Estado::reservada:
        e.relleno = COLOR_RESERVADA;
        e.color_texto = TEXTO_OSCURO;
        e.segunda_linea = _apartada_para(*reservacion);
        break;
    // A free state leaves the fill and second line empty, because those are what differ between a
    // table and a group; each caller sets them.
    case Estado::libre:
        e.color_texto = TEXTO_CLARO;
        break;
    }
    return e;
}

} // namespace

EstadoDeMesa estado_de_mesa(const Fila& mesa, const Fila* comanda, const Fila* reservacion)
{
    EstadoDeMesa e = estado_comun(comanda, reservacion);
    if (e.estado == Estado::libre) {
        e.relleno = COLOR_LIBRE;
        if (const auto c = capacidad_opt(mesa)) {
            e.segunda_linea = std::to_string(*c) + " pers.";
        }
    }
    return e;
}

// Seats are worked out only when the group is free, since otherwise the second line already holds
// the order number or the reservation time. With no usable capacity in any table it reads "0
// pers.".
EstadoDeMesa estado_de_grupo(const Filas& mesas, const Fila* comanda, const Fila* reservacion)
{
    EstadoDeMesa e = estado_comun(comanda, reservacion);
    if (e.estado == Estado::libre) {
        e.relleno = COLOR_GRUPO;
        std::vector<std::optional<std::int64_t>> capacidades;
        for (const auto& m : mesas) {
            capacidades.push_back(capacidad_opt(m));
        }
        e.segunda_linea = std::to_string(capacidad_de_grupo(capacidades)) + " pers.";
    }
    return e;
}

// Positions are stored as fractions, so they are scaled to pixels before being averaged. The half
// width adds up radii, which makes the block as wide as its tables side by side: radii 44 and 54
// give a half width of 98 and a half height of 54. The early return for an empty list avoids
// dividing by zero.
BloqueDeGrupo bloque_de_grupo(const Filas& mesas_colocadas, double ancho, double alto)
{
    BloqueDeGrupo b{0, 0, 0, 0};
    if (mesas_colocadas.empty()) {
        return b;
    }
    for (const auto& m : mesas_colocadas) {
        const int r = radio_de(m);
        b.cx += m.real("pos_x") * ancho;
        b.cy += m.real("pos_y") * alto;
        b.medio_ancho += r;
        b.medio_alto = std::max<double>(b.medio_alto, r);
    }
    b.cx /= static_cast<double>(mesas_colocadas.size());
    b.cy /= static_cast<double>(mesas_colocadas.size());
    return b;
}

// Starting at -90 degrees puts the first dot on top, and since y grows downwards, increasing
// angles turn clockwise. A table of radius 44 gives a distance of 44 + 9 - 2 = 51, so four diners
// sit 51 pixels above, right, below and left of the centre. Zero or negative `n` returns no dots
// and never reaches the division.
std::vector<Punto> lugares_de_comensales(double cx, double cy, double radio, std::int64_t n)
{
    std::vector<Punto> puntos;
    const double distancia = radio + RADIO_COMENSAL - 2;
    for (std::int64_t i = 0; i < n; ++i) {
        const double angulo =
            (-90.0 + 360.0 * static_cast<double>(i) / static_cast<double>(n)) * M_PI / 180.0;
        puntos.push_back({cx + distancia * std::cos(angulo), cy + distancia * std::sin(angulo)});
    }
    return puntos;
}

// Advances one radius to reach a centre, then another radius plus the gap to reach the next
// table's left edge. Radii 29 and 44 give centres at 40 + 29 = 69 and 69 + 29 + 16 + 44 = 158.
std::vector<double> centros_en_bandeja(const Filas& mesas)
{
    std::vector<double> centros;
    double x = X_INICIAL_BANDEJA;
    for (const auto& m : mesas) {
        const int r = radio_de(m);
        x += r;
        centros.push_back(x);
        x += r + SEPARACION_BANDEJA;
    }
    return centros;
}

// Has to advance exactly as centros_en_bandeja does. The last line swaps the final gap for a right
// margin equal to the left one: radii 29 and 44 give 40 + 74 + 104 = 218, then 218 + 40 - 16 =
// 242, which is 40 past the last table's edge. An empty tray measures 64.
double largo_de_bandeja(const Filas& mesas)
{
    double x = X_INICIAL_BANDEJA;
    for (const auto& m : mesas) {
        x += 2 * radio_de(m) + SEPARACION_BANDEJA;
    }
    return x + X_INICIAL_BANDEJA - SEPARACION_BANDEJA;
}

// Each region first grows to hold the full circles of its tables, and only then takes the margin.
// Adding the margin or the plan limits inside the first loop would feed already adjusted edges
// into later comparisons.
std::vector<RegionDeZona> regiones_de_zonas(const Filas& mesas_colocadas, double ancho, double alto)
{
    std::vector<RegionDeZona> regiones;
    for (const auto& m : mesas_colocadas) {
        const std::string zona = m.texto("zona");
        if (zona.empty()) {
            continue;
        }
        const double r = radio_de(m);
        const double x = m.real("pos_x") * ancho;
        const double y = m.real("pos_y") * alto;
        // A linear search over the result keeps zones in order of first appearance without a
        // second structure.
        auto it = std::find_if(regiones.begin(), regiones.end(),
                               [&](const RegionDeZona& z) { return z.zona == zona; });
        if (it == regiones.end()) {
            regiones.push_back({zona, x - r, x + r, y - r, y + r});
        } else {
            it->izquierda = std::min(it->izquierda, x - r);
            it->derecha = std::max(it->derecha, x + r);
            it->arriba = std::min(it->arriba, y - r);
            it->abajo = std::max(it->abajo, y + r);
        }
    }
    for (auto& z : regiones) {
        z.izquierda = std::max(z.izquierda - MARGEN_ZONA, 4.0);
        z.arriba = std::max(z.arriba - MARGEN_ZONA, 4.0);
        z.derecha = std::min(z.derecha + MARGEN_ZONA, ancho - 4);
        z.abajo = std::min(z.abajo + MARGEN_ZONA, alto - 4);
    }
    return regiones;
}

namespace {

// The other tables of a group in a row beside the principal's place (x0, y0), one largest
// diameter apart, to the right unless the row would pass the right edge.
void pegar_en_hilera(double x0, double y0, int mayor, const std::vector<std::int64_t>& otras,
                     double ancho_plano, std::vector<PosicionDeMesa>& posiciones)
{
    // The step is a fraction of the plan's width, like the stored positions: a largest radius of
    // 54 on a 1080 pixel plan gives 108 / 1080 = 0.1. From x0 = 0.85 with two other tables the
    // last centre would land at 1.05, so the whole row turns left, to 0.75 and 0.65.
    const double paso = 2.0 * mayor / std::max(ancho_plano, 1.0);
    const double direccion = x0 + paso * static_cast<double>(otras.size()) <= 1.0 ? 1.0 : -1.0;
    for (std::size_t i = 1; i <= otras.size(); ++i) {
        posiciones.push_back({otras[i - 1], x0 + paso * static_cast<double>(i) * direccion, y0});
    }
}

} // namespace

// The first row must be the principal: not joined to another table, and with both coordinates set.
// Its radius counts towards the step, but its own position is not returned, so the result has one
// entry fewer than the group.
std::vector<PosicionDeMesa> posiciones_pegadas(const Filas& grupo, double ancho_plano)
{
    std::vector<PosicionDeMesa> posiciones;
    if (grupo.empty() || !grupo[0].es_nulo("unida_a") || grupo[0].es_nulo("pos_x") ||
        grupo[0].es_nulo("pos_y")) {
        return posiciones;
    }
    int mayor = 0;
    std::vector<std::int64_t> otras;
    for (std::size_t i = 0; i < grupo.size(); ++i) {
        mayor = std::max(mayor, radio_de(grupo[i]));
        if (i > 0) {
            otras.push_back(grupo[i].entero("id"));
        }
    }
    pegar_en_hilera(grupo[0].real("pos_x"), grupo[0].real("pos_y"), mayor, otras, ancho_plano, posiciones);
    return posiciones;
}

// Takes two passes over the tables because a joined table may come before its principal in the
// list. The first collects members and their largest radius, the second adds the principal's
// radius.
std::vector<PosicionDeMesa> posiciones_de_los_grupos(const std::vector<MesaParaAcomodar>& mesas,
                                                     const std::vector<PosicionDeMesa>& principales,
                                                     double ancho_plano)
{
    std::vector<PosicionDeMesa> posiciones;
    // Few tables are joined: gather them by principal first, then find the principals.
    struct Grupo
    {
        int mayor = 0;
        // Set only when the principal is in the list and is not itself joined. A group without one
        // produces no positions, even if its id appears in `principales`.
        bool con_principal = false;
        std::vector<std::int64_t> otras;
    };
    std::unordered_map<std::int64_t, Grupo> grupos;
    for (const auto& m : mesas) {
        if (m.unida_a) {
            auto& g = grupos[*m.unida_a];
            g.mayor = std::max(g.mayor, radio_de(m.capacidad));
            g.otras.push_back(m.id);
        }
    }
    if (grupos.empty()) {
        return posiciones;
    }
    for (const auto& m : mesas) {
        if (m.unida_a) {
            continue;
        }
        if (const auto it = grupos.find(m.id); it != grupos.end()) {
            it->second.mayor = std::max(it->second.mayor, radio_de(m.capacidad));
            it->second.con_principal = true;
        }
    }
    // Going through `principales` rather than the map gives a repeatable result, since the
    // iteration order of an unordered_map is unspecified.
    for (const auto& p : principales) {
        const auto it = grupos.find(p.mesa_id);
        if (it != grupos.end() && it->second.con_principal) {
            pegar_en_hilera(p.x, p.y, it->second.mayor, it->second.otras, ancho_plano, posiciones);
        }
    }
    return posiciones;
}

Filas mesas_que_se_acomodan(const Filas& mesas)
{
    Filas acomodadas;
    for (const auto& m : mesas) {
        if (m.es_nulo("unida_a") && m.entero("activa", 1) != 0) {
            acomodadas.push_back(m);
        }
    }
    return acomodadas;
}

namespace {

// Positions into a list gathered by zone: zones by code point (UTF-8 bytes compare in that
// order), then "" for the tables without one; each zone keeps the list's order.
std::vector<std::vector<std::size_t>> indices_por_zona(const std::vector<std::string_view>& zonas)
{
    std::vector<std::size_t> orden(zonas.size());
    std::iota(orden.begin(), orden.end(), std::size_t{0});
    // The sort must be stable for tables of one zone to keep their list order. When exactly one
    // name is empty, the other goes first, which sends tables without a zone to the end.
    std::stable_sort(orden.begin(), orden.end(), [&](std::size_t a, std::size_t b) {
        const std::string_view za = zonas[a];
        const std::string_view zb = zonas[b];
        if (za.empty() != zb.empty()) {
            return zb.empty();
        }
        return za < zb;
    });
    std::vector<std::vector<std::size_t>> grupos;
    for (std::size_t k = 0; k < orden.size(); ++k) {
        // Comparing with the previous entry is enough to split the groups because sorting has put
        // equal names together. No group is ever empty, which is why zonas_para_acomodar can call
        // front().
        if (k == 0 || zonas[orden[k]] != zonas[orden[k - 1]]) {
            grupos.emplace_back();
        }
        grupos.back().push_back(orden[k]);
    }
    return grupos;
}

MesaParaAcomodar para_acomodar(const Fila& m)
{
    MesaParaAcomodar a;
    a.id = m.entero("id");
    a.zona = m.texto("zona");
    // radio_de gives an empty or 0 capacity the size of 1, as for a row.
    a.capacidad = m.tiene("capacidad") ? m.entero("capacidad", 0) : 0;
    a.unida_a = m.entero_opt("unida_a");
    return a;
}

} // namespace

std::vector<std::pair<std::string, Filas>> zonas_para_acomodar(const Filas& acomodadas)
{
    // These strings own the text that the views passed to indices_por_zona point at, so they have
    // to stay alive and unchanged during that call.
    std::vector<std::string> zonas;
    zonas.reserve(acomodadas.size());
    for (const auto& m : acomodadas) {
        zonas.push_back(m.texto("zona"));
    }
    std::vector<std::pair<std::string, Filas>> resultado;
    for (const auto& indices : indices_por_zona(std::vector<std::string_view>(zonas.begin(), zonas.end()))) {
        Filas tablas;
        tablas.reserve(indices.size());
        for (std::size_t i : indices) {
            tablas.push_back(acomodadas[i]);
        }
        resultado.emplace_back(zonas[indices.front()], std::move(tablas));
    }
    return resultado;
}

// Drops inactive tables here, because MesaParaAcomodar carries no active flag for the next step to
// check. Joined tables do pass, and are skipped there.
std::vector<PosicionDeMesa> posiciones_por_zonas(std::string_view modo, const Filas& mesas, double ancho,
                                                 double alto)
{
    std::vector<MesaParaAcomodar> activas;
    activas.reserve(mesas.size());
    for (const auto& m : mesas) {
        if (m.entero("activa", 1) != 0) {
            activas.push_back(para_acomodar(m));
        }
    }
    return posiciones_del_acomodo(modo, activas, ancho, alto);
}

std::vector<PosicionDeMesa> posiciones_del_acomodo(std::string_view modo,
                                                   const std::vector<MesaParaAcomodar>& mesas, double ancho,
                                                   double alto)
{
    std::vector<PosicionDeMesa> posiciones;
    // These three vectors run in parallel: index k means the same table in each, and it is also
    // the index that indices_por_zona returns. The pointers and views refer to `mesas`, which is
    // not modified here.
    std::vector<const MesaParaAcomodar*> acomodadas;
    std::vector<std::string_view> zonas;
    std::vector<int> radios;
    acomodadas.reserve(mesas.size());
    zonas.reserve(mesas.size());
    radios.reserve(mesas.size());
    for (const auto& m : mesas) {
        if (!m.unida_a) {
            acomodadas.push_back(&m);
            zonas.push_back(m.zona);
            radios.push_back(radio_de(m.capacidad));
        }
    }
    if (acomodadas.empty()) {
        return posiciones;
    }
    posiciones.reserve(acomodadas.size());
    // Keeps both sides at 1 or more, as the coordinates are divided by them at the end.
    ancho = std::max(ancho, 1.0);
    alto = std::max(alto, 1.0);
    const auto por_zona = indices_por_zona(zonas);
    const int mayor = *std::max_element(radios.begin(), radios.end());
    // The smallest cell side that suits the largest table on the plan: with radius 54, 2 * (46 +
    // 54) + 16 = 216.
    const double minima = 2.0 * (MARGEN_ZONA + mayor) + 16;
    const auto z = static_cast<std::int64_t>(por_zona.size());
    std::int64_t columnas =
        std::max<std::int64_t>(1, std::min<std::int64_t>(z, static_cast<std::int64_t>(ancho / minima)));
    std::int64_t filas = (z + columnas - 1) / columnas;
    const std::int64_t filas_que_caben = std::max<std::int64_t>(1, static_cast<std::int64_t>(alto / minima));
    // When the rows do not fit the height, columns are added instead, even if cells end up
    // narrower than the minimum. Five zones on 1000 x 400 with a minimum of 216 start as 4 columns
    // and 2 rows; only one row fits, so they become 5 columns of 200 pixels.
    if (filas > filas_que_caben) {
        filas = filas_que_caben;
        columnas = (z + filas - 1) / filas;
    }
    const double ancho_celda = ancho / static_cast<double>(columnas);
    const double alto_celda = alto / static_cast<double>(filas);
    for (std::int64_t i = 0; i < z; ++i) {
        const auto& tablas = por_zona[static_cast<std::size_t>(i)];
        int mayor_zona = 0;
        for (std::size_t k : tablas) {
            mayor_zona = std::max(mayor_zona, radios[k]);
        }
        // The inset uses the largest radius in this zone, not on the whole plan, so a zone of
        // small tables gets more of its cell.
        const double e = MARGEN_ZONA + mayor_zona + 4;
        const double celda_izq = static_cast<double>(i % columnas) * ancho_celda;
        const double celda_arr = static_cast<double>(i / columnas) * alto_celda;
        double izq = celda_izq + e;
        double der = celda_izq + ancho_celda - e;
        double arr = celda_arr + e + 14;
        double aba = celda_arr + alto_celda - e;
        // A cell too small for its insets would give crossed limits; they collapse to the middle
        // instead. A 200 pixel cell with an inset of 46 + 54 + 4 = 104 gives 104 and 96, so its
        // tables share x = 100 within the cell.
        if (der <= izq) {
            izq = der = celda_izq + ancho_celda / 2;
        }
        if (aba <= arr) {
            arr = aba = celda_arr + alto_celda / 2;
        }
        const auto puntos = puntos_en_la_zona(modo, tablas.size(), izq, der, arr, aba);
        for (std::size_t j = 0; j < tablas.size(); ++j) {
            const double r = radios[tablas[j]];
            // std::clamp needs its lower limit not to exceed the upper one. The inner max
            // guarantees that on a plan too narrow for both margins, where the two limits become
            // equal.
            const double x =
                std::clamp(puntos[j].x, MARGEN_ZONA + r, std::max(ancho - MARGEN_ZONA - r, MARGEN_ZONA + r));
            const double y =
                std::clamp(puntos[j].y, MARGEN_ZONA + r, std::max(alto - MARGEN_ZONA - r, MARGEN_ZONA + r));
            // Results come out zone by zone rather than in input order, so match them to tables by
            // id.
            posiciones.push_back({acomodadas[tablas[j]]->id, x / ancho, y / alto});
        }
    }
    return posiciones;
}

// Accented letters survive because the test is Unicode's, and inner runs are not merged: "¡Mesa
// 4!" gives "Mesa_4" and "A - B" gives "A___B". A label with no letter or digit gives an empty
// text, which the caller has to expect.
std::string _sin_espacios(std::string_view etiqueta)
{
    std::u32string puntos = puntos_de(etiqueta);
    for (char32_t& ch : puntos) {
        if (!QChar::isLetterOrNumber(ch)) {
            ch = U'_';
        }
    }
    const auto inicio = puntos.find_first_not_of(U'_');
    if (inicio == std::u32string::npos) {
        return {};
    }
    const auto fin = puntos.find_last_not_of(U'_');
    // Trimming comes before the cut, so leading symbols do not use up the 40 characters. The cut
    // counts code points and cannot split a letter, though the bytes may number more than 40.
    return utf8_de(puntos.substr(inicio, fin - inicio + 1).substr(0, 40));
}

} // namespace mesas_comun
} // namespace velmora
