#pragma once
// The sample catalogue loaded on a new installation: a restaurant menu with its
// presentations, suppliers, clients and services. Every sample row is marked es_ejemplo = 1.
// There are no sample employees: a password fixed in the program would open every
// installation that kept it.
//
// Constant data: any thread may read it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::datos_ejemplo {

struct VarianteEjemplo
{
    const char* presentacion; // nullptr: a product sold in one form
    const char* codigo;
    int stock;
    int stock_minimo;
};

struct ProductoEjemplo
{
    const char* nombre;
    const char* descripcion;
    const char* categoria;
    const char* tipo_producto;
    double precio_costo;
    double precio_venta;
    const char* proveedor_nombre;
    std::vector<VarianteEjemplo> variantes;
};

struct ProveedorEjemplo
{
    const char* nombre;
    const char* contacto;
    const char* telefono;
    const char* correo;
    const char* direccion;
    const char* notas;
};

struct ClienteEjemplo
{
    const char* nombre;
    const char* telefono;  // "" for the counter client
    const char* correo;    // nullptr: none
    const char* direccion; // nullptr: none
    int descuento;
};

struct ServicioEjemplo
{
    const char* nombre;
    double costo;
};

extern const std::vector<ProductoEjemplo> PRODUCTOS_EJEMPLO;
extern const std::vector<ProveedorEjemplo> PROVEEDORES_EJEMPLO;
extern const std::vector<ClienteEjemplo> CLIENTES_EJEMPLO;
extern const std::vector<ServicioEjemplo> SERVICIOS_EJEMPLO;

// The categories prepared at the bar; every other one goes to AREA_POR_OMISION.
inline constexpr const char* AREA_POR_CATEGORIA[] = {"Bebidas sin alcohol", "Cerveza", "Cocteles",
                                                     "Vinos y licores"};
inline constexpr const char* AREA_DE_BAR = "Bar";
inline constexpr const char* AREA_POR_OMISION = "Cocina";

// The station name for a category (exact text).
const char* area_de(std::string_view categoria);
// Only bottled drinks have stock, so only they count it.
bool controla_stock(const ProductoEjemplo& producto);

} // namespace velmora::datos_ejemplo

namespace velmora {

// What eliminar_bd_ejemplo removed or switched off, per family.
struct ConteoEjemplo
{
    std::int64_t productos = 0;
    std::int64_t proveedores = 0;
    std::int64_t clientes = 0;
    std::int64_t servicios = 0;
    // The switched-on sample presentations of those products, which go with them.
    std::int64_t variantes = 0;
};

} // namespace velmora
