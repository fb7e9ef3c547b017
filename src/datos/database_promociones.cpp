// Promotions: the weekday lists, whether one runs today, the expiry and repetition pass,
// adding and removing them, and the single best price of a sale line.
#include "datos/auditoria.h"
#include "datos/caja.h"
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/reloj.h"
#include "datos/sql.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace velmora {

namespace {

// A field of a record, "" when the record lacks it or holds null.
std::string campo(const Fila& fila, std::string_view nombre)
{
    return fila.tiene(nombre) ? fila.texto(nombre) : std::string();
}

// Folds three forms of "not given" into one: an absent value, an empty text and a text of spaces.
// Later code can then test the optional alone.
std::optional<std::string> vacio_es_nulo(const std::optional<std::string>& texto)
{
    if (!texto || recortar(*texto).empty()) {
        return std::nullopt;
    }
    return recortar(*texto);
}

template <class Lista> bool en_lista(const Lista& lista, std::string_view valor)
{
    // The string_view on the left makes this a comparison of contents even when the list holds
    // char pointers. Case counts, so "2x1" is not found in a list with "2X1".
    return std::any_of(lista.begin(), lista.end(), [&](const auto& x) { return valor == x; });
}

// Exact comparison is fine here because small integers have exact double values. A missing value,
// a fraction such as 12.5 and NaN all fail.
bool porcentaje_valido(const std::optional<double>& p)
{
    return p && std::any_of(Database::PORCENTAJES_DESCUENTO.begin(), Database::PORCENTAJES_DESCUENTO.end(),
                            [&](int x) { return *p == x; });
}

// Builds the message from the same constant that porcentaje_valido tests, so the text cannot drift
// from the rule.
std::string frase_porcentajes()
{
    std::string s = "El porcentaje debe ser ";
    bool primero = true;
    for (int p : Database::PORCENTAJES_DESCUENTO) {
        s += (primero ? "" : ", ") + std::to_string(p);
        primero = false;
    }
    return s + ".";
}

bool duracion_valida(int dias)
{
    return std::find(Database::DURACIONES_PROMOCION_DIAS.begin(), Database::DURACIONES_PROMOCION_DIAS.end(),
                     dias) != Database::DURACIONES_PROMOCION_DIAS.end();
}

// A percentage read back from a damaged row may be anything: only a bounded one becomes an integer.
std::string entero_de(double p)
{
    // The cast drops any fraction, and casting a double beyond the integer's range is undefined,
    // so the bound is tested first. Percentages accepted by porcentaje_valido are whole and lose
    // nothing.
    return monto_en_limite(p) ? std::to_string(static_cast<long long>(p)) : a_texto(Valor{p});
}

// The shortest text that reads back as the same number: 10 -> "10", 12.5 -> "12.5".
std::string numero_corto(double d)
{
    char buf[64];
    // Without a format argument to_chars picks the shortest exact form, which fits easily in 64
    // characters. It writes no terminating zero, so the string is built from the two pointers.
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, d);
    if (ec != std::errc()) {
        return std::to_string(d);
    }
    return std::string(buf, fin);
}

// Whole-number division toward the lower whole number, and its remainder.
std::int64_t division_piso(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    // C++ division truncates toward zero, so an inexact negative quotient needs one step down: -3
    // / 2 gives -1 with remainder -1, and becomes -2. The divisor must not be zero; the caller
    // here passes 2 or 3.
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

// The result is the last day on which the promotion runs, because _corre_hoy includes the end
// date. Seven days counted from the 1st give the 8th.
std::string hoy_mas_dias(int dias) { return reloj::fecha_de(reloj::ahora().date().addDays(dias)); }

// Takes 0 to 6 only. The index is not checked here, and a negative day would turn into a huge one;
// texto_de_dias filters its days first.
std::string minusculas_dia(int d) { return minusculas_unicode(DIAS_SEMANA[static_cast<std::size_t>(d)]); }

} // namespace

// ---- weekday lists ----

std::optional<std::string> Database::dias_a_texto(const std::vector<int>& dias)
{
    // No days means no restriction, stored as null. The other weekday functions read null the same
    // way, as every day.
    if (dias.empty()) {
        return std::nullopt;
    }
    // The set sorts and removes repeats, so one selection has one stored form: {4, 0, 4} becomes
    // "0,4".
    std::set<int> unicos(dias.begin(), dias.end());
    std::string texto;
    for (int d : unicos) {
        // Days run from 0 for Monday to 6 for Sunday, matching dayOfWeek() - 1 in _corre_hoy.
        if (d < 0 || d > 6) {
            throw ErrorDeRegla("Día de la semana inválido.");
        }
        texto += (texto.empty() ? "" : ",") + std::to_string(d);
    }
    return texto;
}

// Reads leniently, since the text comes from stored rows: pieces that are not plain numbers are
// skipped instead of raising an error, so "1, x,3" gives {1, 3}. The range is not tested and order
// and repeats are kept, so a caller that indexes with the result must filter it.
std::vector<int> Database::dias_de_texto(const std::optional<std::string>& texto)
{
    std::vector<int> dias;
    if (!texto || texto->empty()) {
        return dias;
    }
    std::size_t inicio = 0;
    while (inicio <= texto->size()) {
        // When no comma is left, find returns npos and min turns it into the text length. The last
        // piece is then cut correctly and the next start lies past the end, which stops the loop.
        const std::size_t coma = std::min(texto->find(',', inicio), texto->size());
        const std::string pieza = recortar(std::string_view(*texto).substr(inicio, coma - inicio));
        // The digit test keeps out a minus sign, which from_chars would accept.
        const bool digitos = !pieza.empty() && std::all_of(pieza.begin(), pieza.end(),
                                                           [](char ch) { return ch >= '0' && ch <= '9'; });
        int valor = 0;
        if (digitos) {
            auto [p, ec] = std::from_chars(pieza.data(), pieza.data() + pieza.size(), valor);
            // A run of digits too large for int reports an error here and is dropped.
            if (ec == std::errc() && p == pieza.data() + pieza.size()) {
                dias.push_back(valor);
            }
        }
        inicio = coma + 1;
    }
    return dias;
}

std::string Database::texto_de_dias(const std::optional<std::string>& texto)
{
    std::vector<int> dias;
    for (int d : dias_de_texto(texto)) {
        if (d >= 0 && d <= 6) {
            dias.push_back(d);
        }
    }
    const std::set<int> distintos(dias.begin(), dias.end());
    // Seven different days say the same as no list at all, so both get the same words.
    if (dias.empty() || distintos.size() == 7) {
        return "todos los días";
    }
    if (dias.size() == 1) {
        return minusculas_dia(dias[0]);
    }
    std::string s;
    for (std::size_t i = 0; i < dias.size(); ++i) {
        if (i > 0) {
            // The last name is joined with "y" and the earlier ones with commas, so three days
            // read "a, b y c" and two read "a y b".
            s += i + 1 == dias.size() ? " y " : ", ";
        }
        s += minusculas_dia(dias[i]);
    }
    return s;
}

std::string Database::texto_alcance_promocion_dia(const std::optional<std::string>& alcance,
                                                  const std::optional<std::string>& alcance_categoria,
                                                  const std::optional<std::string>& nombre_producto)
{
    const std::string a = alcance.value_or(std::string());
    if (a == "CATEGORIA") {
        return "categoría '" + alcance_categoria.value_or(std::string()) + "'";
    }
    if (a == "PRODUCTO") {
        if (nombre_producto && !nombre_producto->empty()) {
            return "'" + *nombre_producto + "'";
        }
        return "un platillo";
    }
    return "todos los productos";
}

// ---- does it run today ----

bool Database::_corre_hoy(const Fila& promocion, const std::optional<QDateTime>& ahora)
{
    // A caller checking many rows passes its own moment, so all of them are judged against the
    // same day even if midnight passes meanwhile.
    const QDate dia = (ahora ? *ahora : reloj::ahora()).date();
    const std::string hoy = reloj::fecha_de(dia);
    const auto dias =
        dias_de_texto(promocion.tiene("dias_semana") ? promocion.texto_opt("dias_semana") : std::nullopt);
    // An empty list means every day. Qt counts Monday as 1 and the stored days start at 0, hence
    // the subtraction.
    if (!dias.empty() && std::find(dias.begin(), dias.end(), dia.dayOfWeek() - 1) == dias.end()) {
        return false;
    }
    // Dates are compared as text, which follows the calendar only while they are written year
    // first with padded months and days. An empty start means already started.
    const std::string inicio = campo(promocion, "fecha_inicio");
    if (!inicio.empty() && inicio > hoy) {
        return false;
    }
    // The end day itself still counts. An end with a time of day after the date is longer than
    // today's text and sorts after it, so it also lasts through that day.
    const std::string fin = campo(promocion, "fecha_fin");
    if (!fin.empty() && fin < hoy) {
        return false;
    }
    return true;
}

// ---- expiry and repetition ----

std::pair<std::optional<std::string>, std::string>
Database::_correr_al_siguiente_periodo(const std::optional<std::string>& inicio, const std::string& fin,
                                       const std::string& repetir, const std::string& hoy)
{
    // Only the first ten characters hold the date; a time after them is put back by con_hora.
    const QDate base_fin = reloj::leer_fecha(fin.substr(0, std::min<std::size_t>(fin.size(), 10)));
    // An end date that cannot be read gives no base to move from, so both dates go back unchanged.
    if (!base_fin.isValid()) {
        return {inicio, fin};
    }
    const QDate dia_hoy = reloj::leer_fecha(hoy);
    // Moves a date by k whole periods counted from the stored date, never from the previous try,
    // so a short month met on the way does not affect later tries. Any value other than SEMANAL or
    // ANUAL moves by months; the calling query lets only the three known ones in.
    auto mover = [&](const QDate& base, int k) {
        if (repetir == "SEMANAL") {
            return base.addDays(7LL * k);
        }
        return _mas_meses(base, repetir == "ANUAL" ? 12 * k : k);
    };
    // Bounds the search, so a very old end date cannot keep the loop running without limit.
    constexpr int MAXIMO_K = 4000;
    int k = 0;
    if (repetir == "SEMANAL") {
        // Weeks move by a fixed step, so k comes straight from the distance in days.
        const qint64 atras = base_fin.daysTo(dia_hoy);
        // Rounds the distance up to whole weeks. Ten days late gives (10 + 6) / 7 = 2, so the end
        // moves 14 days and lands 4 days ahead; exactly 7 days late gives 1 and lands on today,
        // which still counts as running.
        k = atras <= 0 ? 0 : static_cast<int>(std::min<qint64>((atras + 6) / 7, MAXIMO_K));
    } else {
        // Months differ in length, so the count is found by trying. A monthly end of 15 January
        // seen on 20 March fails for k = 1 and 2 and stops at 3, on 15 April.
        while (k < MAXIMO_K && mover(base_fin, k) < dia_hoy) {
            ++k;
        }
    }
    // The time of day, when a stored date carries one, stays as it was.
    auto con_hora = [](const QDate& d, const std::string& original) {
        return reloj::fecha_de(d) + (original.size() > 10 ? original.substr(10) : std::string());
    };
    // The start moves by the same k as the end, which keeps the two a matching pair. An empty or
    // unreadable start is left as it was.
    std::optional<std::string> nuevo_inicio = inicio;
    if (inicio && !inicio->empty()) {
        const QDate base_inicio =
            reloj::leer_fecha(inicio->substr(0, std::min<std::size_t>(inicio->size(), 10)));
        if (base_inicio.isValid()) {
            nuevo_inicio = con_hora(mover(base_inicio, k), *inicio);
        }
    }
    return {nuevo_inicio, con_hora(mover(base_fin, k), fin)};
}

void Database::desactivar_promociones_vencidas()
{
    // Read once, so the probe, the moves and the switch-off all use the same day.
    const std::string hoy = reloj::hoy_texto();
    en_conexion([&](SQLite::Database& c) {
        {
            // The top bar runs this every few seconds: most passes find nothing and take no
            // write lock.
            SQLite::Statement hay(c, "SELECT 1 FROM promociones WHERE activo = 1 AND fecha_fin IS NOT NULL "
                                     "AND fecha_fin <> '' AND fecha_fin < ? LIMIT 1");
            hay.bind(1, hoy);
            if (!hay.executeStep()) {
                // Leaves only the lambda, before a transaction exists.
                return;
            }
        }
        Transaccion tx(c);
        {
            SQLite::Statement st(c, "SELECT id, fecha_inicio, fecha_fin, repetir FROM promociones "
                                    "WHERE activo = 1 AND repetir IN ('SEMANAL', 'MENSUAL', 'ANUAL') "
                                    "AND fecha_fin IS NOT NULL AND fecha_fin <> '' AND fecha_fin < ?");
            st.bind(1, hoy);
            SQLite::Statement upd(c, "UPDATE promociones SET fecha_inicio = ?, fecha_fin = ? WHERE id = ?");
            // The table is updated while this query is still stepping through it. A moved row no
            // longer satisfies fecha_fin < hoy, and its id does not change.
            while (st.executeStep()) {
                std::optional<std::string> inicio;
                if (!st.getColumn(1).isNull()) {
                    inicio = st.getColumn(1).getString();
                }
                const auto [nuevo_inicio, nuevo_fin] = _correr_al_siguiente_periodo(
                    inicio, st.getColumn(2).getString(), st.getColumn(3).getString(), hoy);
                // SQLite refuses new bindings on a statement that has run and was not reset, so
                // from the second row on this call is required.
                upd.reset();
                vincular(upd, 1, nuevo_inicio);
                upd.bind(2, nuevo_fin);
                upd.bind(3, st.getColumn(0).getInt64());
                upd.exec();
            }
        }
        // A repetition the store does not know cannot start again either.
        SQLite::Statement vencer(c, "UPDATE promociones SET activo = 0 WHERE activo = 1 "
                                    "AND (repetir IS NULL OR repetir NOT IN ('SEMANAL', 'MENSUAL', 'ANUAL')) "
                                    "AND fecha_fin IS NOT NULL AND fecha_fin <> '' AND fecha_fin < ?");
        vencer.bind(1, hoy);
        vencer.exec();
        tx.commit();
    });
}

// Reading the list can write: the expiry pass runs first, so repeating promotions appear with
// their new dates and finished ones are gone.
Filas Database::listar_promociones()
{
    desactivar_promociones_vencidas();
    return en_conexion([](SQLite::Database& c) {
        SQLite::Statement st(c, "SELECT * FROM promociones WHERE activo = 1 ORDER BY tipo, id");
        return leer_filas(st);
    });
}

Filas Database::promociones_activas_hoy()
{
    Filas todas = listar_promociones();
    const QDateTime ahora = reloj::ahora();
    Filas hoy;
    for (auto& p : todas) {
        if (_corre_hoy(p, ahora)) {
            // Moving the row out is fine because todas is discarded afterwards. The order by type
            // and id is kept.
            hoy.push_back(std::move(p));
        }
    }
    return hoy;
}

// ---- adding and removing ----

std::int64_t Database::agregar_promocion_producto(const NuevaPromocionProducto& p,
                                                  const std::optional<std::string>& empleado_usuario)
{
    // The types that belong to a single product. PORCENTAJE_DIA is missing on purpose:
    // agregar_promocion_dia handles it.
    static constexpr std::array<const char*, 4> TIPOS{"2X1", "3X2", "PORCENTAJE_PRODUCTO", "PRECIO_ESPECIAL"};
    if (!en_lista(TIPOS, p.tipo)) {
        throw ErrorDeRegla("Tipo de promoción inválido.");
    }
    // Filled only for the type that uses it, as is porcentaje below. A value left over in the form
    // for another type is therefore not stored, and the audit text can tell the kinds apart by
    // which one is set.
    std::optional<double> precio_especial;
    if (p.tipo == "PRECIO_ESPECIAL") {
        // NaN must be stopped here, because the <= 0 test that follows is false for it.
        if (!p.precio_especial || !std::isfinite(*p.precio_especial)) {
            throw ErrorDeRegla("Escribe el precio nuevo.");
        }
        if (*p.precio_especial <= 0) {
            throw ErrorDeRegla("El precio nuevo tiene que ser mayor que cero.");
        }
        precio_especial = p.precio_especial;
    }
    std::optional<double> porcentaje;
    if (p.tipo == "PORCENTAJE_PRODUCTO") {
        if (!porcentaje_valido(p.porcentaje)) {
            throw ErrorDeRegla(frase_porcentajes());
        }
        porcentaje = p.porcentaje;
    }
    if (p.dias_duracion && !duracion_valida(*p.dias_duracion)) {
        throw ErrorDeRegla("Duración de promoción inválida.");
    }
    const auto repetir = vacio_es_nulo(p.repetir);
    if (repetir && !en_lista(REPETICIONES_PROMOCION, *repetir)) {
        throw ErrorDeRegla("Forma de repetición inválida.");
    }
    const auto dias = dias_a_texto(p.dias_semana);
    // Blank dates become null before the order test, so an empty end is not taken for one that
    // precedes the start.
    const auto inicio = vacio_es_nulo(p.fecha_inicio);
    auto fin = vacio_es_nulo(p.fecha_fin);
    if (inicio && fin && *fin < *inicio) {
        throw ErrorDeRegla("La promoción no puede terminar antes de empezar.");
    }
    // The repetition is measured from the end date, and rows without one never enter the expiry
    // pass. A duration is enough, since an end is derived from it below.
    if (repetir && !fin && !p.dias_duracion) {
        throw ErrorDeRegla(
            "Para que se repita, ponle una fecha de término: una promoción que no termina no puede "
            "volver a empezar.");
    }
    // Must come before the overlap test, which looks at activo alone: a finished promotion still
    // marked active would block the new one.
    desactivar_promociones_vencidas();
    // An explicit end date wins over a duration when both are given.
    if (!fin && p.dias_duracion) {
        fin = hoy_mas_dias(*p.dias_duracion);
    }
    return en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c); // the overlap test and the insert as one step
        std::string nombre;
        {
            // A switched-off product is refused like a missing one. The name is copied into the
            // promotion and into the audit text.
            SQLite::Statement st(c, "SELECT nombre FROM productos WHERE id = ? AND activo = 1");
            st.bind(1, p.producto_id);
            if (!st.executeStep()) {
                throw ErrorDeRegla("El producto seleccionado no existe.");
            }
            nombre = st.getColumn(0).getString();
        }
        {
            const auto mios = dias_de_texto(dias);
            // Day percentages are left out because they may coexist with a product promotion;
            // pricing then picks the better one. A 2x1 or 3x2 made by agregar_promocion_dia for
            // this same product does count.
            SQLite::Statement st(c,
                                 "SELECT dias_semana FROM promociones WHERE producto_id = ? AND activo = 1 "
                                 "AND tipo <> 'PORCENTAJE_DIA'");
            st.bind(1, p.producto_id);
            while (st.executeStep()) {
                const auto suyos = dias_de_texto(
                    st.getColumn(0).isNull() ? std::nullopt
                                             : std::optional<std::string>(st.getColumn(0).getString()));
                // An empty list stands for every day, so it collides with whatever the other
                // promotion has.
                if (mios.empty() || suyos.empty()) {
                    throw ErrorDeRegla("Ese producto ya tiene una promoción activa.");
                }
                // Two promotions may share a product as long as their days do not meet: "0,1" and
                // "2,3" pass, while "0,1" and "1,4" clash on day 1.
                for (int d : mios) {
                    if (std::find(suyos.begin(), suyos.end(), d) != suyos.end()) {
                        throw ErrorDeRegla("Ese producto ya tiene una promoción activa esos días.");
                    }
                }
            }
        }
        SQLite::Statement ins(
            c, "INSERT INTO promociones (tipo, producto_id, nombre_producto, porcentaje, "
               "precio_especial, dias_semana, alcance, fecha_inicio, fecha_fin, repetir, activo) "
               "VALUES (?, ?, ?, ?, ?, ?, 'TODOS', ?, ?, ?, 1)");
        ins.bind(1, p.tipo);
        ins.bind(2, p.producto_id);
        ins.bind(3, nombre);
        vincular(ins, 4, porcentaje);
        vincular(ins, 5, precio_especial);
        vincular(ins, 6, dias);
        vincular(ins, 7, inicio);
        vincular(ins, 8, fin);
        vincular(ins, 9, repetir);
        ins.exec();
        // Taken before the audit call, which may insert a row of its own on the same connection.
        const std::int64_t id = c.getLastInsertRowid();

        // The audit shows the figure when there is one, such as "20%" or "precio $" with the
        // amount, and otherwise the type itself.
        std::string tipo = p.tipo;
        if (porcentaje) {
            tipo = entero_de(*porcentaje) + "%";
        } else if (precio_especial) {
            tipo = "precio $" + monto_con_comas(*precio_especial);
        }
        std::string vigencia;
        if (fin) {
            vigencia += ", vence " + *fin;
        }
        if (repetir) {
            vigencia += " y se repite (" + minusculas_ascii(*repetir) + ")";
        }
        if (dias) {
            vigencia += ", " + texto_de_dias(dias);
        }
        _registrar_auditoria(c, empleado_usuario, accion::AGREGAR_PROMOCION, std::string("promocion"), id,
                             "Promoción " + tipo + " en '" + nombre + "'" + vigencia);
        tx.commit();
        return id;
    });
}

std::int64_t Database::agregar_promocion_dia(const NuevaPromocionDia& p,
                                             const std::optional<std::string>& empleado_usuario)
{
    if (!en_lista(ALCANCES_PROMOCION_DIA, p.alcance)) {
        throw ErrorDeRegla("Alcance de descuento inválido.");
    }
    static constexpr std::array<const char*, 3> TIPOS{"PORCENTAJE_DIA", "2X1", "3X2"};
    if (!en_lista(TIPOS, p.tipo)) {
        throw ErrorDeRegla("Tipo de promoción inválido.");
    }
    // Type and scope may each be valid and still not go together, so the pair is looked up in
    // TIPOS_POR_ALCANCE.
    const bool admitido =
        std::any_of(TIPOS_POR_ALCANCE.begin(), TIPOS_POR_ALCANCE.end(),
                    [&](const auto& par) { return p.alcance == par.first && p.tipo == par.second; });
    if (!admitido) {
        const std::string corto = p.tipo == "2X1" ? "2x1" : "3x2";
        throw ErrorDeRegla("Un " + corto +
                           " va sobre una categoría o sobre un producto, no sobre todo el negocio.");
    }
    const bool es_porcentaje = p.tipo == "PORCENTAJE_DIA";
    std::optional<double> porcentaje;
    if (es_porcentaje) {
        if (!porcentaje_valido(p.porcentaje)) {
            throw ErrorDeRegla(frase_porcentajes());
        }
        porcentaje = p.porcentaje;
    }
    std::optional<std::string> fin;
    if (p.dias_duracion) {
        if (!duracion_valida(*p.dias_duracion)) {
            throw ErrorDeRegla("Duración de promoción inválida.");
        }
        fin = hoy_mas_dias(*p.dias_duracion);
    }
    std::optional<std::string> dias;
    // The list takes precedence over the older single day. A list that is given but empty still
    // wins, and means every day.
    if (p.dias_semana) {
        dias = dias_a_texto(*p.dias_semana);
    } else if (p.dia_semana) {
        dias = dias_a_texto({*p.dia_semana});
    }
    // Read back from the stored form, so repeated days have already been merged when the
    // single-day column is decided.
    const auto lista_dias = dias_de_texto(dias);
    // Only the target that fits the scope is copied, so a category sent with a product scope is
    // not stored.
    std::optional<std::string> categoria;
    std::optional<std::int64_t> producto_id;
    if (p.alcance == "CATEGORIA") {
        if (!p.alcance_categoria || recortar(*p.alcance_categoria).empty()) {
            throw ErrorDeRegla("Elige una categoría para este descuento.");
        }
        categoria = p.alcance_categoria;
    }
    if (p.alcance == "PRODUCTO") {
        if (!p.producto_id) {
            throw ErrorDeRegla("Elige un platillo para este descuento.");
        }
        producto_id = p.producto_id;
    }
    return en_conexion([&](SQLite::Database& c) {
        // There is no overlap test here, unlike for product promotions: several day offers may run
        // at once, and _precio_de_linea compares them without adding them up.
        Transaccion tx(c);
        std::optional<std::string> nombre;
        if (producto_id) {
            SQLite::Statement st(c, "SELECT nombre FROM productos WHERE id = ? AND activo = 1");
            st.bind(1, *producto_id);
            if (!st.executeStep()) {
                throw ErrorDeRegla("El platillo seleccionado no existe.");
            }
            nombre = st.getColumn(0).getString();
        }
        SQLite::Statement ins(c,
                              "INSERT INTO promociones (tipo, porcentaje, dia_semana, dias_semana, alcance, "
                              "alcance_categoria, producto_id, nombre_producto, fecha_fin, activo) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");
        ins.bind(1, p.tipo);
        vincular(ins, 2, porcentaje);
        // The old single-day column, kept for older readers.
        if (lista_dias.size() == 1) {
            ins.bind(3, lista_dias[0]);
        } else {
            // A bind without a value stores null, used when the offer covers several days or every
            // day.
            ins.bind(3);
        }
        vincular(ins, 4, dias);
        ins.bind(5, p.alcance);
        vincular(ins, 6, categoria);
        vincular(ins, 7, producto_id);
        vincular(ins, 8, nombre);
        vincular(ins, 9, fin);
        ins.exec();
        const std::int64_t id = c.getLastInsertRowid();
        std::string detalle = es_porcentaje ? "Descuento " + entero_de(*porcentaje) + "%"
                                            : std::string(p.tipo == "2X1" ? "2x1" : "3x2");
        detalle +=
            " (" + texto_de_dias(dias) + ") en " + texto_alcance_promocion_dia(p.alcance, categoria, nombre);
        if (fin) {
            detalle += ", vence " + *fin;
        }
        _registrar_auditoria(c, empleado_usuario, accion::AGREGAR_PROMOCION, std::string("promocion"), id,
                             detalle);
        tx.commit();
        return id;
    });
}

// Deletes the row for good instead of clearing activo. The audit entry is written even when the id
// has no row, and then names only the id.
void Database::eliminar_promocion(std::int64_t promocion_id,
                                  const std::optional<std::string>& empleado_usuario)
{
    en_conexion([&](SQLite::Database& c) {
        Transaccion tx(c);
        std::optional<Fila> fila;
        {
            // The whole row is read before the delete, since the audit text is built from it
            // afterwards.
            SQLite::Statement st(c, "SELECT * FROM promociones WHERE id = ?");
            st.bind(1, promocion_id);
            fila = leer_fila(st);
        }
        std::string detalle = "Quitó promoción (id " + std::to_string(promocion_id) + ")";
        if (fila) {
            SQLite::Statement del(c, "DELETE FROM promociones WHERE id = ?");
            del.bind(1, promocion_id);
            del.exec();
            const std::string tipo = fila->texto("tipo");
            const std::string nombre = fila->texto("nombre_producto");
            // Three wordings are possible: a day percentage with its days, a promotion with a
            // product name, and, with no name left, a 2x1 or 3x2 on a category.
            if (tipo == "PORCENTAJE_DIA") {
                detalle = "Quitó descuento " + entero_de(fila->real("porcentaje")) + "% (" +
                          texto_de_dias(fila->texto_opt("dias_semana")) + ")";
            } else if (!nombre.empty()) {
                detalle = "Quitó promoción de '" + nombre + "'";
            } else {
                detalle =
                    std::string("Quitó promoción ") + (tipo == "2X1" ? "2x1" : "3x2") + " en la categoría";
            }
        }
        _registrar_auditoria(c, empleado_usuario, accion::ELIMINAR_PROMOCION, std::string("promocion"),
                             promocion_id, detalle);
        tx.commit();
    });
}

// ---- pricing ----

bool Database::_promocion_dia_aplica(const Fila& promocion, const std::optional<std::string>& categoria,
                                     std::optional<std::int64_t> producto_id)
{
    const std::string alcance = campo(promocion, "alcance");
    if (alcance.empty() || alcance == "TODOS") {
        return producto_id.has_value();
    }
    if (alcance == "CATEGORIA") {
        // Letter case and accents count: "bebidas" is not "Bebidas".
        return categoria && promocion.tiene("alcance_categoria") && !promocion.es_nulo("alcance_categoria") &&
               *categoria == promocion.texto("alcance_categoria");
    }
    if (alcance == "PRODUCTO") {
        // The line's product is tested first; comparing the optionals alone would make a missing
        // id equal to a null one in the row.
        return producto_id && promocion.tiene("producto_id") &&
               promocion.entero_opt("producto_id") == producto_id;
    }
    return false;
}

SubtotalDeLinea Database::_subtotal_de_promocion(const Fila& promocion, std::int64_t cantidad,
                                                 double precio_unitario, std::string_view palabra)
{
    const std::string tipo = campo(promocion, "tipo");
    if (tipo == "2X1" || tipo == "3X2") {
        const std::int64_t n = tipo == "2X1" ? 2 : 3;
        const std::int64_t m = n - 1;
        // Each full group of n pays for n - 1, and the units left over pay in full. Five units at
        // 2X1 make 2 groups and 1 left, so 3 are paid; eight at 3X2 make 2 groups and 2 left, so 6
        // are paid.
        const std::int64_t grupos = division_piso(cantidad, n);
        const std::int64_t pagadas = grupos * m + (cantidad - grupos * n);
        return {static_cast<double>(pagadas) * precio_unitario,
                tipo == "2X1" ? "Promoción 2x1" : "Promoción 3x2"};
    }
    if (tipo == "PORCENTAJE_PRODUCTO" || tipo == "PORCENTAJE_DIA") {
        // A percentage of 20 on 3 units at 50 gives 150 * 0.8 = 120. The word from the caller
        // tells the product offer and the day offer apart in the label.
        const double p = promocion.real("porcentaje");
        return {static_cast<double>(cantidad) * precio_unitario * (1 - p / 100),
                std::string(palabra) + " (" + entero_de(p) + "%)"};
    }
    // Other types leave the price alone and carry no label. PRECIO_ESPECIAL is among them, because
    // _precio_de_linea handles it by changing the unit price.
    return {static_cast<double>(cantidad) * precio_unitario, std::nullopt};
}

// Works on the caller's connection, so it can take part in a larger operation. It does not run the
// expiry pass; _corre_hoy drops rows outside their dates, even when they are still marked active.
PromocionesVigentes Database::_promociones_vigentes(SQLite::Database& cur)
{
    PromocionesVigentes vigentes;
    const QDateTime ahora = reloj::ahora();
    SQLite::Statement st(cur, "SELECT * FROM promociones WHERE activo = 1 ORDER BY id");
    for (auto& p : leer_filas(st)) {
        if (!_corre_hoy(p, ahora)) {
            continue;
        }
        // The split follows the stored data, not the method that added the row: a 2X1 added as a
        // day offer for one product lands in de_producto, and one for a category in del_dia.
        if (p.texto("tipo") != "PORCENTAJE_DIA" && !p.es_nulo("producto_id")) {
            vigentes.de_producto.push_back(std::move(p));
        } else {
            vigentes.del_dia.push_back(std::move(p));
        }
    }
    return vigentes;
}

// Starts from the full price and lets each candidate compete for the lowest subtotal, so offers
// are not combined. The exception is a special price, which becomes the base for the others. At
// 100 with a 20% day offer and a 10% client discount the result is 80; with a special price of 70
// it is 56.
SubtotalDeLinea Database::_precio_de_linea(const PromocionesVigentes& vigentes,
                                           std::optional<std::int64_t> producto_id,
                                           const std::optional<std::string>& categoria, std::int64_t cantidad,
                                           double precio_unitario, double descuento_cliente_porcentaje)
{
    const double q = static_cast<double>(cantidad);
    double u = precio_unitario;
    double lista = q * u;
    SubtotalDeLinea mejor{lista, std::nullopt};
    auto probar = [&](const SubtotalDeLinea& candidato) {
        // Only a strictly lower price replaces the best: ties keep the earlier candidate.
        if (candidato.subtotal < mejor.subtotal) {
            mejor = candidato;
        }
    };
    if (producto_id) {
        const Fila* de_producto = nullptr;
        for (const auto& p : vigentes.de_producto) {
            // The first match is used and the search ends. Rows were loaded by id, so that is the
            // oldest id among the product's running promotions.
            if (p.entero_opt("producto_id") == producto_id) {
                de_producto = &p;
                break;
            }
        }
        if (de_producto && de_producto->texto("tipo") == "PRECIO_ESPECIAL") {
            if (const auto especial = de_producto->real_opt("precio_especial")) {
                // The special price replaces the unit price without being compared with it. Both u
                // and lista must change, because the day offers use u and the client discount uses
                // lista.
                u = *especial;
                lista = q * u;
                mejor = {lista, std::string("Precio especial")};
            }
        } else if (de_producto) {
            probar(_subtotal_de_promocion(*de_producto, cantidad, u, "Promoción producto"));
        }
        for (const auto& p : vigentes.del_dia) {
            if (_promocion_dia_aplica(p, categoria, producto_id)) {
                // These are calculated from u, which is already the special price when there is
                // one.
                probar(_subtotal_de_promocion(p, cantidad, u, "Promoción del día"));
            }
        }
    }
    // Stands outside the product test, so it also reaches lines without a product. It applies to
    // the list amount and not to the best offer so far, which keeps it from piling on top of a
    // promotion.
    if (descuento_cliente_porcentaje != 0) {
        probar({lista * (1 - descuento_cliente_porcentaje / 100),
                "Descuento cliente (" + numero_corto(descuento_cliente_porcentaje) + "%)"});
    }
    return mejor;
}

SubtotalDeLinea Database::calcular_subtotal_linea(std::optional<std::int64_t> producto_id,
                                                  const std::optional<std::string>& categoria,
                                                  std::int64_t cantidad, double precio_unitario,
                                                  double descuento_cliente_porcentaje)
{
    PromocionesVigentes vigentes;
    if (producto_id) {
        // Promotions are loaded only when the line has a product, since without one none could
        // apply. The connection is used just for this read; the price itself is worked out
        // afterwards from memory.
        vigentes = en_conexion([&](SQLite::Database& c) { return _promociones_vigentes(c); });
    }
    return _precio_de_linea(vigentes, producto_id, categoria, cantidad, precio_unitario,
                            descuento_cliente_porcentaje);
}

} // namespace velmora
