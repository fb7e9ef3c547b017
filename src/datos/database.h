#pragma once
// The one data-access object over the restaurant's SQLite file.
//
// Threads: any thread may call any operation; each thread works on its own connection,
// opened on first use (conn()). close() is the one operation that touches other threads'
// connections. The interface thread keeps its connection for the life of the object;
// a tablet request thread gives its own up with cerrar_conexion_del_hilo().
//
// Failures: ErrorDeRegla (a refused rule), ErrorDeIntegridad, ErrorDelAlmacen and
// ErrorConexionCerrada (errores.h). Every writing operation commits before it returns
// or rolls back whole.
#include "datos/errores.h"
#include "datos/fila.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Each family of operations declares its own records, constants and rule types in its
// own header, included here.
// <tipos personas>
#include "datos/personas.h"
// </tipos personas>

// <tipos ticket>
// </tipos ticket>

// <tipos catalogo>
#include "datos/catalogo.h"

#include <QDateTime>

#include <set>
// </tipos catalogo>

// <tipos piso>
// </tipos piso>

// <tipos caja>
// </tipos caja>

// <tipos compras>
#include "datos/compras.h"
#include "datos/datos_ejemplo.h"
// </tipos compras>

namespace velmora {

// Filters of listar_auditoria; an absent one does not filter.
struct FiltroAuditoria
{
    std::optional<std::string> fecha_inicio; // "%Y-%m-%d", included
    std::optional<std::string> fecha_fin;    // "%Y-%m-%d", included
    std::optional<std::string> texto;        // in user, action or detail; % and _ are wildcards
    int limite = 500;
};

class Database
{
public:
    explicit Database(std::string db_name = "restaurante.db");
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // ---- connection and schema ----
    const std::string& db_name() const { return m_db_name; }
    // The calling thread's own connection; opened on first use. Fails with
    // ErrorConexionCerrada once the object is closed.
    SQLite::Database& conn();
    void cerrar_conexion_del_hilo();
    void consolidar_wal();
    void close();
    bool cerrada() const;
    // How many connections are listed (for tests and diagnostics).
    std::size_t conexiones_listadas() const;

    void _crear_tablas();
    void _migrar_esquema();
    bool _reconstruir_comandas_sin_mesa_obligatoria();

    // ---- settings ----
    // The stored value; the default when there is no row; null when the stored value is null.
    std::optional<std::string> get_config(std::string_view clave, std::string_view valor_default = {});
    // Like get_config, but a stored null also gives the default.
    std::string config_texto(std::string_view clave, std::string_view valor_default = {});
    void set_config(std::string_view clave, std::string_view valor);

    // ---- audit ----
    // On the caller's cursor, without committing: the row commits or rolls back with the change.
    void _registrar_auditoria(SQLite::Database& cur, const std::optional<std::string>& empleado_usuario,
                              std::string_view accion, const std::optional<std::string>& entidad,
                              std::optional<std::int64_t> entidad_id, std::string_view detalle);
    // The same row on this thread's connection, committed at once.
    void registrar_auditoria(const std::optional<std::string>& empleado_usuario, std::string_view accion,
                             const std::optional<std::string>& entidad, std::optional<std::int64_t> entidad_id,
                             std::string_view detalle);
    Filas listar_auditoria(const FiltroAuditoria& filtro = {});
    std::int64_t contar_auditoria();
    std::int64_t eliminar_auditoria_antigua(int dias,
                                            const std::optional<std::string>& empleado_usuario = std::nullopt);

    // Each family of operations adds its declarations in its own block below.
    // <operaciones personas: employees, permissions, clients, suppliers, services, protected secrets>
    // ---- employees (database_empleados.cpp) ----
    // Whether any employee exists, active or not (none: the first run).
    bool hay_empleados();
    std::int64_t crear_empleado(const std::string& usuario, const std::string& password,
                                const std::string& nombre_completo, bool es_admin);
    // An absent or empty nueva_password keeps the stored one; the login never changes.
    void editar_empleado(std::int64_t empleado_id, const std::string& nombre_completo, bool es_admin, bool activo,
                         const std::optional<std::string>& nueva_password = std::nullopt,
                         const std::optional<std::string>& empleado_usuario = std::nullopt);
    // Switches the employee off; editar_empleado can switch it on again.
    void eliminar_empleado(std::int64_t empleado_id, const std::optional<std::string>& empleado_usuario);
    // Deletes an employee that is already switched off.
    void eliminar_empleado_permanente(std::int64_t empleado_id, const std::optional<std::string>& empleado_usuario);
    Filas listar_empleados();
    Filas listar_empleados_activos();
    std::optional<FilaEmpleado> obtener_empleado(std::int64_t empleado_id);
    // The active employee with exactly this (trimmed) login and this (untrimmed) password.
    // Costs one full password derivation whatever the outcome. Any thread.
    std::optional<FilaEmpleado> autenticar(std::string_view usuario, std::string_view password);
    // Factory defaults, then config permisos_cajero, then the employee's own permisos_json.
    PermisosEmpleado get_permisos_empleado(std::int64_t empleado_id);
    PermisosEmpleado _permisos_globales_heredados();
    // Stores all six keys (a missing one takes its factory default).
    void set_permisos_empleado(std::int64_t empleado_id, const PermisosEmpleado& permisos,
                               const std::optional<std::string>& empleado_usuario);

    // ---- clients (database_personas.cpp) ----
    Filas listar_clientes();
    // Active clients whose name, phone or e-mail contains the trimmed text (% and _ are wildcards).
    Filas buscar_clientes(std::string_view texto = {});
    std::optional<FilaCliente> obtener_cliente(std::int64_t cliente_id);
    // Active first, then the lowest id; switched-off clients answer too.
    std::optional<FilaCliente> cliente_por_telefono(std::string_view telefono);
    std::int64_t agregar_cliente(const std::string& nombre, const std::string& telefono,
                                 const std::optional<std::string>& correo, const std::optional<std::string>& direccion,
                                 std::int64_t descuento = 0, bool tiene_tarjeta = false,
                                 const std::string& numero_tarjeta = {}, bool es_ejemplo = false,
                                 const std::string& rfc = {}, const std::string& uso_cfdi = {},
                                 const std::string& regimen_fiscal = {}, const std::string& codigo_postal_fiscal = {},
                                 double limite_credito = 0.0);
    // An id that names no client changes nothing.
    void editar_cliente(std::int64_t cliente_id, const std::string& nombre, const std::string& telefono,
                        const std::optional<std::string>& correo, const std::optional<std::string>& direccion,
                        std::int64_t descuento = 0, bool tiene_tarjeta = false, const std::string& numero_tarjeta = {},
                        const std::string& rfc = {}, const std::string& uso_cfdi = {},
                        const std::string& regimen_fiscal = {}, const std::string& codigo_postal_fiscal = {},
                        double limite_credito = 0.0);
    void eliminar_cliente(std::int64_t cliente_id, const std::optional<std::string>& empleado_usuario = std::nullopt);

    // ---- suppliers ----
    Filas listar_proveedores();
    Filas buscar_proveedores(std::string_view texto = {});
    std::optional<FilaProveedor> obtener_proveedor(std::int64_t proveedor_id);
    std::int64_t agregar_proveedor(const std::string& nombre, const std::string& contacto = {},
                                   const std::string& telefono = {}, const std::string& correo = {},
                                   const std::string& direccion = {}, const std::string& notas = {},
                                   bool es_ejemplo = false);
    void editar_proveedor(std::int64_t proveedor_id, const std::string& nombre, const std::string& contacto = {},
                          const std::string& telefono = {}, const std::string& correo = {},
                          const std::string& direccion = {}, const std::string& notas = {});
    void eliminar_proveedor(std::int64_t proveedor_id,
                            const std::optional<std::string>& empleado_usuario = std::nullopt);
    HistorialComprasProveedor historial_compras_proveedor(std::int64_t proveedor_id, int limite = 100);

    // ---- services ----
    Filas listar_servicios();
    Filas buscar_servicios(std::string_view texto = {});
    std::optional<FilaServicio> obtener_servicio(std::int64_t servicio_id);
    std::int64_t agregar_servicio(const std::string& nombre, std::optional<double> costo, bool es_ejemplo = false);
    void editar_servicio(std::int64_t servicio_id, const std::string& nombre, std::optional<double> costo);
    void eliminar_servicio(std::int64_t servicio_id);
    // </operaciones personas>

    // <operaciones ticket: receipt settings, staff notes, known printers>
    // </operaciones ticket>

    // <operaciones catalogo: stations, products, presentations, categories, images, logo, promotions>
    // -- stations --
    std::vector<FilaArea> listar_areas(bool solo_activas = true);
    std::optional<FilaArea> obtener_area(std::int64_t area_id);
    std::int64_t agregar_area(const std::string& nombre,
                              const std::optional<std::string>& impresora = std::nullopt,
                              const std::optional<std::string>& empleado_usuario = std::nullopt);
    void editar_area(std::int64_t area_id, const CambiosArea& cambios,
                     const std::optional<std::string>& empleado_usuario = std::nullopt);
    // 0 (AREA_TODAS), a missing id or a station without the flag: false; `activa` is not looked at.
    bool la_atienden_los_meseros(std::optional<std::int64_t> area_id);
    std::int64_t productos_por_area(std::int64_t area_id);

    // -- products --
    std::int64_t agregar_producto(const DatosProducto& datos);
    std::int64_t agregar_producto_con_variantes(const DatosProducto& datos,
                                                const std::vector<VarianteNueva>& variantes);
    void editar_producto(std::int64_t producto_id, const CambiosProducto& cambios,
                         const std::optional<std::string>& empleado_usuario = std::nullopt);
    // Deleted while nothing refers to it, switched off (with all its presentations) otherwise.
    void eliminar_producto(std::int64_t producto_id,
                           const std::optional<std::string>& empleado_usuario = std::nullopt);
    std::optional<FilaProducto> obtener_producto(std::int64_t producto_id);
    // campo "nombre": the name only; anything else: name or category.
    Filas buscar_productos(std::string_view texto = {}, bool solo_activos = true, std::string_view campo = {},
                           std::optional<std::int64_t> proveedor_id = std::nullopt);
    bool producto_tiene_variantes(std::int64_t producto_id, bool solo_activas = true);

    // -- presentations --
    static std::string _formatear_variante_desc(const std::optional<std::string>& presentacion);
    std::int64_t agregar_variante(std::int64_t producto_id, const std::optional<std::string>& presentacion,
                                  const std::optional<std::string>& codigo, std::optional<std::int64_t> stock,
                                  std::optional<std::int64_t> stock_minimo,
                                  std::optional<double> precio_venta = std::nullopt,
                                  std::optional<double> precio_costo = std::nullopt, bool es_ejemplo = false);
    // Replaces every field; an absent own price is stored as null, so the product's applies again.
    void editar_variante(std::int64_t variante_id, const std::optional<std::string>& presentacion,
                         const std::optional<std::string>& codigo, std::optional<std::int64_t> stock,
                         std::optional<std::int64_t> stock_minimo,
                         std::optional<double> precio_venta = std::nullopt,
                         std::optional<double> precio_costo = std::nullopt,
                         const std::optional<std::string>& empleado_usuario = std::nullopt);
    void eliminar_variante(std::int64_t variante_id,
                           const std::optional<std::string>& empleado_usuario = std::nullopt);
    // With nombre_producto, categoria, controla_stock and the two effective prices.
    std::optional<FilaVariante> obtener_variante(std::int64_t variante_id);
    Filas listar_variantes_producto(std::int64_t producto_id, bool solo_activas = true);
    // The register's search: one joined query; campo "nombre" searches the product's name only.
    Filas buscar_variantes(std::string_view texto = {}, bool solo_activos = true,
                           std::optional<std::int64_t> proveedor_id = std::nullopt,
                           std::string_view campo = {});
    std::optional<FilaVariante> variante_por_codigo(std::string_view codigo);
    std::optional<FilaVariante> variante_por_codigo_cualquiera(std::string_view codigo);
    Filas productos_stock_bajo();

    // -- categories and dish thumbnails --
    static constexpr const char* CLAVE_CONFIG_CATEGORIAS = "categorias_producto_propias";
    static constexpr const char* CLAVE_CONFIG_AREA_CATEGORIA = "area_por_categoria";
    std::vector<std::string> listar_categorias_propias();
    std::string agregar_categoria_propia(const std::string& nombre,
                                         const std::vector<std::string>& existentes = {});
    // The stored mapping in stored order; a value that is not a whole number gives null.
    std::vector<std::pair<std::string, std::optional<std::int64_t>>> _mapa_area_categoria();
    std::optional<std::int64_t> area_de_categoria(const std::string& categoria);
    void recordar_area_de_categoria(const std::string& categoria, std::optional<std::int64_t> area_id);
    // Nothing given empties the photo; the bytes are stored as they are, never decoded.
    void guardar_imagen_producto(std::int64_t producto_id, const std::optional<Blob>& datos_imagen,
                                 const std::optional<std::string>& empleado_usuario = std::nullopt);
    std::optional<Blob> obtener_imagen_producto(std::int64_t producto_id);
    std::set<std::int64_t> productos_con_imagen();

    // -- promotions --
    static constexpr std::array<int, 8> PORCENTAJES_DESCUENTO{10, 15, 20, 25, 30, 40, 50, 60};
    static constexpr std::array<int, 4> DURACIONES_PROMOCION_DIAS{3, 7, 15, 30};
    static constexpr std::array<const char*, 3> REPETICIONES_PROMOCION{"SEMANAL", "MENSUAL", "ANUAL"};
    static constexpr std::array<const char*, 3> ALCANCES_PROMOCION_DIA{"TODOS", "CATEGORIA", "PRODUCTO"};
    // (scope, a kind it accepts).
    static constexpr std::array<std::pair<const char*, const char*>, 5> TIPOS_POR_ALCANCE{
        {{"TODOS", "PORCENTAJE_DIA"},
         {"CATEGORIA", "PORCENTAJE_DIA"},
         {"CATEGORIA", "2X1"},
         {"CATEGORIA", "3X2"},
         {"PRODUCTO", "PORCENTAJE_DIA"}}};

    static std::optional<std::string> dias_a_texto(const std::vector<int>& dias);
    static std::vector<int> dias_de_texto(const std::optional<std::string>& texto);
    static std::string texto_de_dias(const std::optional<std::string>& texto);
    static std::string
    texto_alcance_promocion_dia(const std::optional<std::string>& alcance,
                                const std::optional<std::string>& alcance_categoria,
                                const std::optional<std::string>& nombre_producto = std::nullopt);
    // Whether it runs on the local date of `ahora` (now when absent); `activo` is not looked at.
    static bool _corre_hoy(const Fila& promocion, const std::optional<QDateTime>& ahora = std::nullopt);
    void desactivar_promociones_vencidas();
    Filas listar_promociones();
    Filas promociones_activas_hoy();
    std::int64_t
    agregar_promocion_producto(const NuevaPromocionProducto& promocion,
                               const std::optional<std::string>& empleado_usuario = std::nullopt);
    std::int64_t agregar_promocion_dia(const NuevaPromocionDia& promocion,
                                       const std::optional<std::string>& empleado_usuario = std::nullopt);
    void eliminar_promocion(std::int64_t promocion_id,
                            const std::optional<std::string>& empleado_usuario = std::nullopt);
    // The single best price of one sale line and its label; reads only, never runs the expiry
    // pass. A line without product (a service, an extra charge) gets only the client's discount.
    SubtotalDeLinea calcular_subtotal_linea(std::optional<std::int64_t> producto_id,
                                            const std::optional<std::string>& categoria,
                                            std::int64_t cantidad, double precio_unitario,
                                            double descuento_cliente_porcentaje = 0);
    static bool _promocion_dia_aplica(const Fila& promocion, const std::optional<std::string>& categoria,
                                      std::optional<std::int64_t> producto_id);
    static SubtotalDeLinea _subtotal_de_promocion(const Fila& promocion, std::int64_t cantidad,
                                                  double precio_unitario, std::string_view palabra);
    // The base dates moved forward by the first k <= 4000 periods that brings the end to `hoy` or later.
    static std::pair<std::optional<std::string>, std::string>
    _correr_al_siguiente_periodo(const std::optional<std::string>& inicio, const std::string& fin,
                                 const std::string& repetir, const std::string& hoy);
    // </operaciones catalogo>

    // <operaciones piso: tables, table types, groups, reservations, orders, order lines, station queues>
    // </operaciones piso>

    // <operaciones caja: sales, reports, cash, shifts, returns, terminal and invoice logs, devices, messages, waiters, tips, accounts>
    // </operaciones caja>

    // <operaciones compras: purchases, stock moves, shopping lists, sample data, backups, history wipe, menu import>
    // Stock movements: the public form tests, writes and commits; the inner one writes on the
    // caller's cursor without testing, touching stock or committing.
    std::int64_t registrar_movimiento_inventario(std::int64_t variante_id, std::string_view tipo,
                                                 std::int64_t cantidad,
                                                 const std::optional<std::string>& motivo = std::nullopt,
                                                 const std::optional<std::string>& empleado_usuario = std::nullopt);
    void _insertar_movimiento_inventario(SQLite::Database& cur, std::int64_t variante_id,
                                         const std::string& nombre_producto,
                                         const std::optional<std::string>& variante_desc, std::string_view tipo,
                                         std::int64_t cantidad, const std::optional<std::string>& motivo,
                                         const std::optional<std::string>& empleado_usuario);
    Filas listar_movimientos_inventario(const std::optional<std::string>& fecha_inicio = std::nullopt,
                                        const std::optional<std::string>& fecha_fin = std::nullopt);

    // Purchases.
    std::int64_t registrar_compra(std::int64_t proveedor_id, const std::vector<ArticuloCompra>& lineas,
                                  const std::optional<std::string>& empleado_usuario,
                                  std::string_view notas = {}, bool actualizar_costo = true);
    CompraConLineas obtener_compra(std::int64_t compra_id);
    Filas listar_compras(const std::optional<std::string>& fecha_inicio = std::nullopt,
                         const std::optional<std::string>& fecha_fin = std::nullopt,
                         std::optional<std::int64_t> proveedor_id = std::nullopt);

    // Shopping lists: plans only, they move no stock and no money.
    std::int64_t guardar_lista_compra(std::string_view nombre, const std::vector<ArticuloListaCompra>& articulos,
                                      std::optional<std::int64_t> proveedor_id,
                                      const std::optional<std::string>& notas,
                                      const std::optional<std::string>& empleado_usuario,
                                      std::optional<std::int64_t> lista_id = std::nullopt);
    Filas listar_listas_compra(bool incluir_compradas = true);
    ListaConArticulos obtener_lista_compra(std::int64_t lista_id);
    void eliminar_lista_compra(std::int64_t lista_id, const std::optional<std::string>& empleado_usuario);
    void marcar_lista_comprada(std::int64_t lista_id, bool comprada = true);
    std::vector<SugerenciaCompra> sugerencia_lista_compra();

    // Menu import and export.
    std::vector<RenglonDelPlan> revisar_menu_para_importar(const std::vector<RenglonImportado>& filas);
    ResumenImportacion importar_menu(const std::vector<RenglonImportado>& filas,
                                     const std::optional<std::string>& empleado_usuario = std::nullopt);
    Filas menu_para_exportar();

    // Maintenance: compaction, copies and the history wipe.
    static constexpr const std::array<const char*, 13>& TABLAS_HISTORIAL = ::velmora::TABLAS_HISTORIAL;
    void optimizar_bd(const std::optional<std::string>& empleado_usuario = std::nullopt);
    ConteoHistorial contar_historial();
    // A complete, checked copy of the database at `ruta`, replacing what was there; a failed
    // copy leaves nothing behind.
    void respaldar_a(const std::filesystem::path& ruta);
    Filas _stock_a_restaurar(SQLite::Database& cur);
    ResultadoBorrarHistorial borrar_historial(bool restaurar_stock = true,
                                              const std::optional<std::string>& empleado_usuario = std::nullopt);

    // Sample data: loaded in one transaction; removed through the ordinary deletions, leaving
    // every row the business added or edited.
    void cargar_bd_ejemplo();
    ConteoEjemplo eliminar_bd_ejemplo(const std::optional<std::string>& empleado_usuario = std::nullopt);
    // </operaciones compras>

    // Runs f(connection) on the calling thread's connection, holding that connection's
    // guard so close() from another thread waits for it, and turns SQLite's exceptions into
    // this store's error kinds. Every operation of the store runs through it.
    template <class F>
    decltype(auto) en_conexion(F&& f);

private:
    struct Conexion;
    struct Registro;
    class Uso;

    std::shared_ptr<Conexion> conexion_del_hilo();
    std::unique_ptr<SQLite::Database> _nueva_conexion() const;
    [[noreturn]] static void relanzar(const SQLite::Exception& e);

    std::string m_db_name;
    std::uint64_t m_id;
    std::shared_ptr<Registro> m_registro;
};

// Holds the calling thread's connection for one operation.
class Database::Uso
{
public:
    explicit Uso(Database& db);
    ~Uso();
    Uso(const Uso&) = delete;
    Uso& operator=(const Uso&) = delete;
    SQLite::Database& db() { return *m_db; }

private:
    std::shared_ptr<Conexion> m_conexion;
    SQLite::Database* m_db = nullptr;
};

template <class F>
decltype(auto) Database::en_conexion(F&& f)
{
    try {
        Uso uso(*this);
        return std::invoke(std::forward<F>(f), uso.db());
    } catch (const SQLite::Exception& e) {
        relanzar(e);
    }
}

// SQLite's immediate or deferred transaction, rolled back unless committed.
using Transaccion = SQLite::Transaction;
inline constexpr auto INMEDIATA = SQLite::TransactionBehavior::IMMEDIATE;

} // namespace velmora
