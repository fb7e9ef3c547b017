/*
 * Supplies what station screens share: the next step of an order state, station colours, waiting
 * times and the summary line. resumen_de_estacion gets its ages from minutos_desde, and
 * color_por_espera grades such an age by colour. Lookups match exact text, and unknown input gives
 * no value or a default colour.
 */
#include "datos/estaciones_comun.h"

#include "datos/reloj.h"

#include <cmath>

namespace velmora::estaciones_comun {

std::optional<Paso> siguiente_de(std::string_view estado)
{
    for (const auto& paso : SIGUIENTE) {
        if (estado == paso.desde) {
            return paso;
        }
    }
    return std::nullopt;
}

const char* fondo_de_estacion(std::string_view area)
{
    for (const auto& f : FONDO_ESTACION) {
        if (area == f.area) {
            return f.color;
        }
    }
    return FONDO_SIN_ESTACION;
}

std::optional<std::string> color_de_estacion(std::string_view area)
{
    for (const auto& c : COLOR_ESTACION) {
        if (area == c.area) {
            return std::string(c.color);
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> minutos_desde(const std::optional<std::string>& momento,
                                          const std::optional<QDateTime>& ahora)
{
    if (!momento || momento->empty()) {
        return std::nullopt;
    }
    const QString texto = QString::fromStdString(*momento);
    QDateTime desde = QDateTime::fromString(texto, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The first format requires seconds, so a time stored without them gets a second try.
    if (!desde.isValid()) {
        desde = QDateTime::fromString(texto, QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    if (!desde.isValid()) {
        return std::nullopt;
    }
    const QDateTime hasta = ahora ? *ahora : reloj::ahora();
    const qint64 segundos = desde.secsTo(hasta);
    // Floor rather than truncation: 90 seconds give 1, and a moment 30 seconds in the future gives
    // -1, not 0.
    return static_cast<std::int64_t>(std::floor(static_cast<double>(segundos) / 60.0));
}

TextoDeResumen resumen_de_estacion(const ResumenEstacion& r, const std::optional<QDateTime>& ahora)
{
    const std::int64_t p = r.por_hacer;
    const std::int64_t e = r.preparando;
    const std::int64_t l = r.listas;
    TextoDeResumen res;
    res.total = p + e + l;
    if (res.total == 0) {
        res.texto = "al día";
        return res;
    }
    const auto esperando = minutos_desde(r.pedida_mas_vieja, ahora);
    const auto enfriando = minutos_desde(r.lista_mas_vieja, ahora);
    std::string texto;
    // With 2 to do, 1 in preparation and the oldest 12 minutes old, this gives "2 por hacer, 1 en
    // preparación — la más vieja lleva 12 min". An unknown, zero or negative age is left out.
    if (p != 0 || e != 0) {
        std::string frase;
        if (p != 0) {
            frase = std::to_string(p) + " por hacer";
        }
        if (e != 0) {
            frase += (frase.empty() ? "" : ", ") + std::to_string(e) + " en preparación";
        }
        if (esperando && *esperando > 0) {
            frase += " — la más vieja lleva " + std::to_string(*esperando) + " min";
        }
        texto = frase;
        if (esperando && *esperando >= MINUTOS_TARDE) {
            res.tarde = true;
        }
    }
    if (l != 0) {
        std::string frase = std::to_string(l) + (l == 1 ? " lista sin recoger" : " listas sin recoger");
        if (enfriando && *enfriando > 0) {
            frase += " desde hace " + std::to_string(*enfriando) + " min";
        }
        texto += (texto.empty() ? "" : "  \u00B7  ") + frase;
        // Either wait can mark the station late: orders still pending, or finished ones not
        // collected, each with its own threshold.
        if (enfriando && *enfriando >= MINUTOS_ENFRIANDOSE) {
            res.tarde = true;
        }
    }
    res.texto = texto;
    return res;
}

const char* color_por_espera(std::optional<std::int64_t> minutos)
{
    if (!minutos) {
        return "#5A5A5A";
    }
    // Tested from the longest wait down, because a very late order would also pass the
    // MINUTOS_TARDE test.
    if (*minutos >= MINUTOS_MUY_TARDE) {
        return COLOR_PELIGRO;
    }
    if (*minutos >= MINUTOS_TARDE) {
        return "#B35000";
    }
    return "#5A5A5A";
}

} // namespace velmora::estaciones_comun
