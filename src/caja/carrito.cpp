/*
 * Holds the lines being charged and decides which changes they accept. m_origen selects the mode:
 * empty for a counter sale, set while a bill is loaded, when the bill's own lines cannot be edited
 * one by one but services can still be added. Operations that may refuse return an Aviso and leave
 * the cart as it was; an empty result means there is nothing to show. cargar_cuenta and
 * soltar_cuenta change lines, origin and requested tip together, while held sales wait in their
 * own list, oldest first.
 */
#include "caja/carrito.h"

#include "datos/database.h"

#include <algorithm>

namespace velmora::caja {

namespace {

Aviso informacion(std::string titulo, std::string texto)
{
    return Aviso{Aviso::Tipo::Informacion, std::move(titulo), std::move(texto)};
}

Aviso advertencia(std::string titulo, std::string texto)
{
    return Aviso{Aviso::Tipo::Advertencia, std::move(titulo), std::move(texto)};
}

} // namespace

std::string nombre_con_variante(const std::string& nombre, const std::optional<std::string>& variante_desc)
{
    if (!variante_desc || variante_desc->empty()) {
        return nombre;
    }
    return nombre + " (" + *variante_desc + ")";
}

std::string descripcion_de_variante(const Fila& variante)
{
    return Database::_formatear_variante_desc(variante.texto_opt("presentacion"));
}

std::optional<Aviso> Carrito::agregar_variante(const Fila& v)
{
    if (m_origen) {
        return aviso_cobrando("El carrito trae lo consumido en " + m_origen->etiqueta +
                              ". Para agregarle algo, hazlo desde la mesa: así la cocina se entera.");
    }
    // Stock limits the sale only when controla_stock is 1; otherwise the number is ignored and
    // just the general quantity limit applies.
    const bool controla = v.entero("controla_stock") == 1;
    const std::int64_t stock = v.entero("stock");
    const std::string desc = descripcion_de_variante(v);
    const std::string nombre = v.texto("nombre_producto");
    if (controla && stock <= 0) {
        return advertencia("Sin stock",
                           "'" + nombre_con_variante(nombre, desc) + "' no tiene stock disponible.");
    }
    const std::int64_t id = v.entero("id");
    // A presentation already in the cart gains one unit instead of a second line. Services are
    // skipped so that a match is always a product line.
    auto it = std::find_if(m_renglones.begin(), m_renglones.end(),
                           [&](const RenglonCarrito& r) { return !r.es_servicio && r.variante_id == id; });
    if (it != m_renglones.end()) {
        // Against the stock just read: the scanner is the one road where it is current.
        if (controla && it->cantidad + 1 > stock) {
            return advertencia("Stock insuficiente",
                               "Solo hay " + std::to_string(stock) + " unidades disponibles.");
        }
        if (!cantidad_en_limite(it->cantidad + 1)) {
            return advertencia("Cantidad máxima", frase_cantidad_maxima());
        }
        // Only the quantity moves: the line keeps the price, cost and stock_disponible read when
        // it was first added, even if the row now says otherwise.
        ++it->cantidad;
        return std::nullopt;
    }
    RenglonCarrito r;
    r.variante_id = id;
    r.producto_id = v.entero_opt("producto_id");
    r.nombre = nombre;
    if (!desc.empty()) {
        r.variante_desc = desc;
    }
    r.cantidad = 1;
    r.precio_unitario = v.real("precio_venta_efectivo");
    r.costo_unitario = v.real("precio_costo_efectivo");
    // Left empty for products without stock control, which sumar takes as no stock limit.
    if (controla) {
        r.stock_disponible = stock;
    }
    r.categoria = v.texto_opt("categoria");
    m_renglones.push_back(std::move(r));
    return std::nullopt;
}

// Allowed with a bill loaded too, since services may be added while charging it. They are matched
// by name, and a repeated one keeps the price of the first.
void Carrito::agregar_servicio(const Fila& servicio)
{
    const std::string nombre = servicio.texto("nombre");
    auto it = std::find_if(m_renglones.begin(), m_renglones.end(),
                           [&](const RenglonCarrito& r) { return r.es_servicio && r.nombre == nombre; });
    if (it != m_renglones.end()) {
        ++it->cantidad;
        return;
    }
    RenglonCarrito r;
    r.nombre = nombre;
    r.cantidad = 1;
    r.precio_unitario = servicio.real("costo");
    r.costo_unitario = 0.0;
    r.es_servicio = true;
    m_renglones.push_back(std::move(r));
}

// An index past the end gives false, the same as a free line, so callers that go on to use the
// line must check the range themselves.
bool Carrito::es_de_la_cuenta(std::size_t i) const
{
    return m_origen && i < m_renglones.size() && !m_renglones[i].es_servicio;
}

// Also empty for an index out of range; sumar therefore checks the range before asking.
std::optional<Aviso> Carrito::rechazo_de_cambio(std::size_t i) const
{
    if (!es_de_la_cuenta(i)) {
        return std::nullopt;
    }
    return aviso_cobrando("Ese renglón es lo que se consumió en " + m_origen->etiqueta +
                          ". Para cambiarlo, hazlo desde la mesa: así la cocina se entera.\n\n"
                          "Lo que sí puedes quitar aquí son los servicios que agregaste al cobrar.");
}

// A bill's line or a bad index is ignored without a message; rechazo_de_cambio gives the caller
// the text to show. Removal shifts the later lines down by one, so indexes held from before no
// longer fit.
void Carrito::quitar(std::size_t i)
{
    if (i < m_renglones.size() && !es_de_la_cuenta(i)) {
        m_renglones.erase(m_renglones.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

std::optional<Aviso> Carrito::sumar(std::size_t i)
{
    if (i >= m_renglones.size()) {
        return std::nullopt;
    }
    if (auto a = rechazo_de_cambio(i)) {
        return a;
    }
    auto& r = m_renglones[i];
    // Compares with the stock remembered in the line, not a fresh reading: with 5 remembered,
    // going from 5 to 6 is refused.
    if (r.stock_disponible && r.cantidad + 1 > *r.stock_disponible) {
        return advertencia("Stock insuficiente", "Solo hay " + std::to_string(*r.stock_disponible) +
                                                     " unidades disponibles de '" +
                                                     nombre_con_variante(r.nombre, r.variante_desc) + "'.");
    }
    if (!cantidad_en_limite(r.cantidad + 1)) {
        return advertencia("Cantidad máxima", frase_cantidad_maxima());
    }
    ++r.cantidad;
    return std::nullopt;
}

void Carrito::restar(std::size_t i)
{
    if (i >= m_renglones.size() || es_de_la_cuenta(i)) {
        return;
    }
    // A quantity of 1 drops to 0 and the line is erased, so no line is left here with nothing to
    // sell.
    if (--m_renglones[i].cantidad <= 0) {
        m_renglones.erase(m_renglones.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void Carrito::vaciar() { m_renglones.clear(); }

std::optional<Aviso> Carrito::poner_en_espera(const QDateTime& ahora)
{
    if (m_origen) {
        return aviso_cobrando_espera();
    }
    if (m_renglones.empty()) {
        return informacion("Carrito vacío", "No hay ninguna venta en curso para poner en espera.");
    }
    m_en_espera.push_back(VentaEnEspera{ahora, std::move(m_renglones)});
    // A moved-from vector is valid but its content is unspecified; clear guarantees that the next
    // sale starts empty.
    m_renglones.clear();
    return std::nullopt;
}

std::optional<Aviso> Carrito::rechazo_de_reanudar() const
{
    if (m_origen) {
        return aviso_cobrando_espera();
    }
    if (m_en_espera.empty()) {
        return informacion("Ventas en espera", "No hay ventas en espera.");
    }
    return std::nullopt;
}

// Repeats the conditions of rechazo_de_reanudar but does nothing in silence, so the caller asks
// that one first to have a message.
void Carrito::reanudar(const QDateTime& ahora)
{
    if (m_origen || m_en_espera.empty()) {
        return;
    }
    // The current lines are set aside before the held ones replace them. With cart A and held
    // sales B, C, the result is cart B and held C, A, where A carries the new time. An empty cart
    // is not put back, so the list simply shrinks.
    auto actual = std::move(m_renglones);
    m_renglones = std::move(m_en_espera.front().carrito);
    m_en_espera.erase(m_en_espera.begin());
    if (!actual.empty()) {
        m_en_espera.push_back(VentaEnEspera{ahora, std::move(actual)});
    }
}

void Carrito::cargar_cuenta(OrigenComanda origen, const Filas& lineas, std::optional<double> propina_pedida)
{
    // The new lines are gathered apart and swapped in at the end, so an exception while reading a
    // row leaves the previous cart and origin intact.
    std::vector<RenglonCarrito> nuevos;
    for (const auto& l : lineas) {
        const auto producto_id = l.entero_opt("producto_id");
        const auto variante_id = l.entero_opt("variante_id");
        const double precio = l.real("precio_unitario");
        auto it = std::find_if(nuevos.begin(), nuevos.end(), [&](const RenglonCarrito& r) {
            // Prices are compared exactly because both come straight from rows, with no arithmetic
            // between. Two units at 50 and one at 50 become a line of 3; one at 45 stays apart.
            return r.producto_id == producto_id && r.variante_id == variante_id &&
                   r.precio_unitario == precio;
        });
        if (it != nuevos.end()) {
            it->cantidad += l.entero("cantidad");
            continue;
        }
        RenglonCarrito r;
        r.variante_id = variante_id;
        r.producto_id = producto_id;
        r.nombre = l.texto("producto_nombre");
        r.variante_desc = l.texto_opt("presentacion");
        r.cantidad = l.entero("cantidad");
        r.precio_unitario = precio;
        r.costo_unitario = l.real("costo_unitario", 0.0);
        nuevos.push_back(std::move(r));
    }
    m_renglones = std::move(nuevos);
    m_origen = std::move(origen);
    m_propina_pedida = propina_pedida;
}

// Services added while charging go as well, but held sales remain.
void Carrito::soltar_cuenta()
{
    m_origen.reset();
    m_propina_pedida.reset();
    m_renglones.clear();
}

// Hands over the tip and forgets it, so a second call returns empty; propina_pedida looks without
// consuming.
std::optional<double> Carrito::tomar_propina_pedida()
{
    auto p = m_propina_pedida;
    m_propina_pedida.reset();
    return p;
}

std::vector<CargoExtra> Carrito::extras() const
{
    std::vector<CargoExtra> r;
    for (const auto& l : m_renglones) {
        if (l.es_servicio) {
            r.push_back(CargoExtra{l.nombre, l.cantidad, l.precio_unitario, 0.0});
        }
    }
    return r;
}

std::string Carrito::texto_banner() const
{
    if (!m_origen) {
        return {};
    }
    std::string t =
        "🍽  Cobrando " + m_origen->etiqueta + " · orden #" + std::to_string(m_origen->numero_orden);
    // Without an account number the whole order is being charged, so no person is named.
    if (m_origen->cuenta_num) {
        t += " · persona P" + std::to_string(*m_origen->cuenta_num);
    }
    return t;
}

Aviso Carrito::aviso_cobrando(const std::string& motivo) const
{
    return informacion("Cobrando una mesa", motivo);
}

Aviso Carrito::aviso_cobrando_espera() const
{
    return aviso_cobrando(
        "Primero termina de cobrar " + (m_origen ? m_origen->etiqueta : std::string()) +
        " o suelta la cuenta con «Vaciar»: mientras se cobra una cuenta, las ventas en espera "
        "no se tocan.");
}

} // namespace velmora::caja
