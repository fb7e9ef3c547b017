#pragma once
// The register's cart: a counter sale or a bill loaded from the floor, the held sales and
// the tip a tablet sent with the bill. Memory only; it never touches the store, so each
// refusal comes back as the message the register shows, and the caller asks the questions.
//
// Threads: a plain value; the register uses it on the interface thread only.
#include "datos/caja.h"
#include "datos/fila.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::caja {

inline constexpr const char* CLIENTE_MOSTRADOR = "Cliente Mostrador";

// The name, a blank and the presentation in parentheses, or the name alone.
std::string nombre_con_variante(const std::string& nombre, const std::optional<std::string>& variante_desc);
// The presentation text of a presentation row, trimmed, or empty.
std::string descripcion_de_variante(const Fila& variante);

// A refusal or notice, shown as a message box with this kind, title and text.
struct Aviso
{
    enum class Tipo { Informacion, Advertencia, Error };
    Tipo tipo = Tipo::Informacion;
    std::string titulo;
    std::string texto;
};

// The bill in the cart.
struct OrigenComanda
{
    std::int64_t comanda_id = 0;
    std::optional<std::int64_t> cuenta_num; // empty: the whole order
    std::string etiqueta;
    std::int64_t numero_orden = 0;
};

struct VentaEnEspera
{
    QDateTime hora;
    std::vector<RenglonCarrito> carrito;
};

class Carrito
{
  public:
    const std::vector<RenglonCarrito>& renglones() const { return m_renglones; }
    const std::optional<OrigenComanda>& origen() const { return m_origen; }
    const std::vector<VentaEnEspera>& ventas_en_espera() const { return m_en_espera; }
    bool vacio() const { return m_renglones.empty(); }
    bool cobrando_cuenta() const { return m_origen.has_value(); }

    // A presentation row with stock, controla_stock, the effective prices and the product
    // columns. Nothing on success.
    std::optional<Aviso> agregar_variante(const Fila& variante);
    void agregar_servicio(const Fila& servicio);

    // The line at `i` is one of the loaded bill's own (not a service added here).
    bool es_de_la_cuenta(std::size_t i) const;
    // The notice for a change to a line of the loaded bill, or nothing when it may change.
    std::optional<Aviso> rechazo_de_cambio(std::size_t i) const;
    void quitar(std::size_t i);
    // Up to the stock read when the line was first added.
    std::optional<Aviso> sumar(std::size_t i);
    // A line that reaches 0 goes.
    void restar(std::size_t i);
    void vaciar();

    // Refused while a bill is loaded and with an empty cart.
    std::optional<Aviso> poner_en_espera(const QDateTime& ahora);
    // Why the oldest held sale cannot be resumed now, or nothing.
    std::optional<Aviso> rechazo_de_reanudar() const;
    // The oldest held sale becomes the cart; a non-empty cart goes to the end of the list.
    void reanudar(const QDateTime& ahora);

    // The order lines still to charge (already without charged and cancelled lines), merged
    // by product, presentation and unit price. The previous cart goes, services included.
    void cargar_cuenta(OrigenComanda origen, const Filas& lineas, std::optional<double> propina_pedida);
    void soltar_cuenta();
    // The tablet's tip, handed once.
    std::optional<double> tomar_propina_pedida();
    const std::optional<double>& propina_pedida() const { return m_propina_pedida; }
    // The cart's service lines as a bill's extras.
    std::vector<CargoExtra> extras() const;
    // "🍽  Cobrando Mesa 4 · orden #12 · persona P2", or empty during a counter sale.
    std::string texto_banner() const;
    // The notice for what a loaded bill refuses (adding, holding, resuming).
    Aviso aviso_cobrando(const std::string& motivo) const;
    // Holding and resuming are refused while a bill is loaded.
    Aviso aviso_cobrando_espera() const;

  private:
    std::vector<RenglonCarrito> m_renglones;
    std::optional<OrigenComanda> m_origen;
    std::optional<double> m_propina_pedida;
    std::vector<VentaEnEspera> m_en_espera;
};

} // namespace velmora::caja
