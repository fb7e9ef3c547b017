/*
 * Works out what a customer owes at checkout, with tip, savings and change, and words it for the
 * cashier. The constructor prepares the tip buttons and poner_precio brings in the priced total;
 * until that call the total is zero. The amounts and texts are computed afresh from these values
 * on each call, so a new price or tip shows at once.
 */
#include "caja/cobro.h"

#include "datos/utilidades.h"

#include <algorithm>
#include <cmath>

namespace velmora::caja {

CalculoCobro::CalculoCobro(double subtotal, bool es_cuenta, std::optional<double> propina_pedida)
    : m_subtotal(subtotal)
{
    if (!es_cuenta) {
        return;
    }
    for (int p : PORCENTAJES_PROPINA_SUGERIDA) {
        // Tips are a share of the list-price subtotal, before discounts, in whole pesos: 10% of
        // 240 gives 24.
        const double monto = redondear_moneda(subtotal * p / 100.0);
        m_botones.push_back(
            BotonPropina{std::to_string(p), std::to_string(p) + "%  +" + en_pesos(monto), monto});
    }
    m_botones.push_back(BotonPropina{"sin", "Sin propina", 0.0});
    // No request leaves the choice empty, which differs from a request of zero, where "sin" is
    // chosen.
    if (!propina_pedida) {
        return;
    }
    if (*propina_pedida == 0.0) {
        elegir_propina("sin");
        return;
    }
    const double pedida = redondear_moneda(*propina_pedida);
    for (const auto& b : m_botones) {
        // With a subtotal of 240, a requested 24 selects the 10% button; 30 matches neither 24 nor
        // 36 and gets its own button.
        if (b.clave != "sin" && std::abs(b.monto - pedida) <= 0.01) {
            m_elegida = b.clave;
            m_propina = pedida;
            return;
        }
    }
    // The bill changed after the diner accepted the tip: the tablet's amount stands alone.
    m_botones.insert(m_botones.begin(), BotonPropina{"tablet", "Tablet  +" + en_pesos(pedida), pedida});
    // The button must already be in the list, because elegir_propina ignores a key it cannot find.
    elegir_propina("tablet");
}

void CalculoCobro::poner_precio(const PreciosDeCarrito& precios, double descuento_porcentaje)
{
    m_total = precios.total;
    // A subtotal of 200 against a sum of 180 saves 20; a sum above the subtotal counts as no
    // saving.
    m_ahorro = std::max(0.0, m_subtotal - precios.suma);
    m_descuento = descuento_porcentaje;
}

void CalculoCobro::elegir_propina(const std::string& clave)
{
    for (const auto& b : m_botones) {
        if (b.clave == clave) {
            m_elegida = clave;
            m_propina = b.monto;
            return;
        }
    }
}

double CalculoCobro::a_pagar() const { return redondear_moneda(m_total + m_propina); }

double CalculoCobro::cambio(double recibido) const
{
    // Measured against the rounded amount: a total of 187.40 plus a tip of 20 is charged as 207,
    // so 250.50 received gives 43.50. Negative means money is missing.
    return centavos_mitad_lejos_de_cero(recibido - a_pagar());
}

std::pair<std::string, std::string> CalculoCobro::textos_total() const
{
    // Savings take precedence over the tip line; a tip then shows just as part of the amount after
    // the arrow.
    if (m_ahorro > TOLERANCIA_CENTAVO) {
        std::string abajo = m_descuento > 0
                                ? "Descuento cliente (" + utilidades::_formato_descuento(m_descuento) +
                                      "): ahorras " + en_pesos(m_ahorro)
                                : "Promoción aplicada: ahorras " + en_pesos(m_ahorro);
        return {"Total: " + en_pesos(m_subtotal) + "  →  " + en_pesos(a_pagar()), abajo};
    }
    if (m_propina > 0) {
        return {"Total a pagar: " + en_pesos(a_pagar()), "Incluye " + en_pesos(m_propina) + " de propina"};
    }
    return {"Total a pagar: " + en_pesos(m_total), ""};
}

std::string CalculoCobro::texto_cambio(double recibido) const
{
    const double c = cambio(recibido);
    if (c < 0) {
        return "Falta: " + en_pesos(-c);
    }
    return "Cambio a entregar: " + en_pesos(c);
}

std::optional<Aviso> CalculoCobro::rechazo_de_efectivo(double recibido) const
{
    // The tolerance applies to this check alone; texto_cambio goes by the sign of the difference.
    if (!alcanza(recibido, a_pagar(), TOLERANCIA_EFECTIVO_CAJA)) {
        return Aviso{Aviso::Tipo::Error, "Falta dinero",
                     "Con " + en_pesos(recibido) + " no alcanza para pagar " + en_pesos(a_pagar()) + "."};
    }
    return std::nullopt;
}

std::string CalculoCobro::texto_confirmacion(const std::string& metodo, double recibido) const
{
    std::string t;
    if (m_propina > 0) {
        t += "Propina: " + en_pesos(m_propina) + "\n";
    }
    t += "Total a pagar: " + en_pesos(a_pagar()) + "\n";
    t += "Método de pago: " + metodo;
    // To the cent, as the live label: whole pesos here would make the cashier over-give.
    if (metodo == METODOS_PAGO[0] && cambio(recibido) > 0) {
        t += "\nCambio: " + en_pesos(cambio(recibido));
    }
    return t;
}

} // namespace velmora::caja
