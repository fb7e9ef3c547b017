#pragma once
// The checkout's arithmetic and texts: the priced total, the savings, the tip buttons, the
// amount to pay, the change and the confirmation. No store and no widgets: the checkout
// feeds it the cart's priced figure and paints what it answers.
//
// Threads: a plain value; the checkout uses it on the interface thread.
#include "caja/carrito.h"
#include "datos/caja.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora::caja {

inline constexpr const char* METODOS_PAGO[] = {"Efectivo", "Tarjeta", "Transferencia"};

struct BotonPropina
{
    std::string clave; // "10", "15", "tablet" or "sin"
    std::string texto;
    double monto = 0.0;
};

class CalculoCobro
{
  public:
    // `subtotal`: quantity x list price over the whole cart, services included. Tips are
    // offered only on a bill; `propina_pedida` is the tablet's (0: asked without a tip).
    CalculoCobro(double subtotal, bool es_cuenta, std::optional<double> propina_pedida = std::nullopt);

    // The priced cart with the chosen client's discount (0 without a client).
    void poner_precio(const PreciosDeCarrito& precios, double descuento_porcentaje);
    // A key of botones_propina(); anything else leaves the choice alone.
    void elegir_propina(const std::string& clave);

    double subtotal() const { return m_subtotal; }
    double total() const { return m_total; }
    double ahorro() const { return m_ahorro; }
    double descuento_porcentaje() const { return m_descuento; }
    double propina() const { return m_propina; }
    const std::optional<std::string>& propina_elegida() const { return m_elegida; }
    const std::vector<BotonPropina>& botones_propina() const { return m_botones; }

    // Whole pesos, tip included.
    double a_pagar() const;
    // Received less the amount to pay, to the cent.
    double cambio(double recibido) const;
    // The big line and the one under it.
    std::pair<std::string, std::string> textos_total() const;
    std::string texto_cambio(double recibido) const;
    // "Falta dinero" for cash below the amount to pay, else nothing.
    std::optional<Aviso> rechazo_de_efectivo(double recibido) const;
    // The question's text before recording.
    std::string texto_confirmacion(const std::string& metodo, double recibido) const;

  private:
    double m_subtotal;
    double m_total = 0.0;
    double m_ahorro = 0.0;
    double m_descuento = 0.0;
    double m_propina = 0.0;
    std::optional<std::string> m_elegida;
    std::vector<BotonPropina> m_botones;
};

} // namespace velmora::caja
