#include "caja/cobro.h"

#include "datos/utilidades.h"

#include <algorithm>
#include <cmath>

namespace velmora::caja {

std::string pesos(double monto) { return "$" + monto_con_comas(monto); }

CalculoCobro::CalculoCobro(double subtotal, bool es_cuenta, std::optional<double> propina_pedida)
    : m_subtotal(subtotal)
{
    if (!es_cuenta) {
        return;
    }
    for (int p : PORCENTAJES_PROPINA_SUGERIDA) {
        const double monto = redondear_moneda(subtotal * p / 100.0);
        m_botones.push_back(
            BotonPropina{std::to_string(p), std::to_string(p) + "%  +" + pesos(monto), monto});
    }
    m_botones.push_back(BotonPropina{"sin", "Sin propina", 0.0});
    if (!propina_pedida) {
        return;
    }
    if (*propina_pedida == 0.0) {
        elegir_propina("sin");
        return;
    }
    const double pedida = redondear_moneda(*propina_pedida);
    for (const auto& b : m_botones) {
        if (b.clave != "sin" && std::abs(b.monto - pedida) <= 0.01) {
            m_elegida = b.clave;
            m_propina = pedida;
            return;
        }
    }
    // The bill changed after the diner accepted the tip: the tablet's amount stands alone.
    m_botones.insert(m_botones.begin(), BotonPropina{"tablet", "Tablet  +" + pesos(pedida), pedida});
    elegir_propina("tablet");
}

void CalculoCobro::poner_precio(const PreciosDeCarrito& precios, double descuento_porcentaje)
{
    m_total = precios.total;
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
    return std::round((recibido - a_pagar()) * 100.0) / 100.0;
}

std::pair<std::string, std::string> CalculoCobro::textos_total() const
{
    if (m_ahorro > 0.005) {
        std::string abajo = m_descuento > 0
                                ? "Descuento cliente (" + utilidades::_formato_descuento(m_descuento) +
                                      "): ahorras " + pesos(m_ahorro)
                                : "Promoción aplicada: ahorras " + pesos(m_ahorro);
        return {"Total: " + pesos(m_subtotal) + "  →  " + pesos(a_pagar()), abajo};
    }
    if (m_propina > 0) {
        return {"Total a pagar: " + pesos(a_pagar()), "Incluye " + pesos(m_propina) + " de propina"};
    }
    return {"Total a pagar: " + pesos(m_total), ""};
}

std::string CalculoCobro::texto_cambio(double recibido) const
{
    const double c = cambio(recibido);
    if (c < 0) {
        return "Falta: " + pesos(-c);
    }
    return "Cambio a entregar: " + pesos(c);
}

std::optional<Aviso> CalculoCobro::rechazo_de_efectivo(double recibido) const
{
    if (recibido < a_pagar() - 0.001) {
        return Aviso{Aviso::Tipo::Error, "Falta dinero",
                     "Con " + pesos(recibido) + " no alcanza para pagar " + pesos(a_pagar()) + "."};
    }
    return std::nullopt;
}

std::string CalculoCobro::texto_confirmacion(const std::string& metodo, double recibido) const
{
    std::string t;
    if (m_propina > 0) {
        t += "Propina: " + pesos(m_propina) + "\n";
    }
    t += "Total a pagar: " + pesos(a_pagar()) + "\n";
    t += "Método de pago: " + metodo;
    // To the cent, as the live label: whole pesos here would make the cashier over-give.
    if (metodo == METODOS_PAGO[0] && cambio(recibido) > 0) {
        t += "\nCambio: " + pesos(cambio(recibido));
    }
    return t;
}

} // namespace velmora::caja
