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
// or rolls back whole, through Transaccion (transaccion.h): the file's writer gate, then an
// immediate transaction, so writers of this process queue in order instead of failing busy.
#include "datos/errores.h"
#include "datos/fila.h"
#include "datos/transaccion.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Each family of operations declares its own records, constants and rule types in its
// own header, included here.
#include "datos/personas.h"

#include "datos/ticket_config.h"

#include "datos/catalogo.h"

#include <QDateTime>

#include <set>

#include "datos/piso.h"

#include "datos/caja.h"

#include "datos/compras.h"
#include "datos/datos_ejemplo.h"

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

    // ---- the live file ----
    // Nothing but SQLite may open these files: closing any other descriptor of them drops every
    // lock the process holds, and another program then takes the file over.
    // Whether the path names the file of an open Database of this process, or its -wal, -shm or
    // -journal, whatever the name, hard link or symbolic link.
    static bool es_archivo_en_uso(const std::filesystem::path& ruta);
    // What a reader, a loader or a chooser answers when asked for one of them.
    static constexpr char FRASE_ARCHIVO_EN_USO[] =
        "Ese archivo es la base de datos que el programa tiene abierta; elige otro.";
    // The open files (in WAL mode, with a connection open) this process no longer holds its
    // locks on; always empty where locks belong to a handle (Windows).
    static std::vector<std::filesystem::path> archivos_sin_candado();

    void _crear_tablas();
    void _migrar_esquema();
    bool _reconstruir_comandas_sin_mesa_obligatoria();

    // ---- settings ----
    // The stored value; the default when there is no row; null when the stored value is null.
    std::optional<std::string> get_config(std::string_view clave, std::string_view valor_default = {});
    // Like get_config, but a stored null also gives the default.
    std::string config_texto(std::string_view clave, std::string_view valor_default = {});
    void set_config(std::string_view clave, std::string_view valor);
    // Moves on after every settings write of this object (set_config, the menu import's category
    // list), once it has committed or failed: a setting copied into memory is current while this
    // has not moved since before it was read.
    std::uint64_t version_de_config() const { return m_version_config.load(); }

    // ---- audit ----
    // On the caller's cursor, without committing: the row commits or rolls back with the change.
    void _registrar_auditoria(SQLite::Database& cur, const std::optional<std::string>& empleado_usuario,
                              std::string_view accion, const std::optional<std::string>& entidad,
                              std::optional<std::int64_t> entidad_id, std::string_view detalle);
    // The same row on this thread's connection, committed at once.
    void registrar_auditoria(const std::optional<std::string>& empleado_usuario, std::string_view accion,
                             const std::optional<std::string>& entidad,
                             std::optional<std::int64_t> entidad_id, std::string_view detalle);
    Filas listar_auditoria(const FiltroAuditoria& filtro = {});
    std::int64_t contar_auditoria();
    std::int64_t
    eliminar_auditoria_antigua(int dias, const std::optional<std::string>& empleado_usuario = std::nullopt);

    // One block per family of operations, each naming the file that defines it.
    // ==== Employees, permissions, clients, suppliers, services, protected secrets ====
    // ---- employees (database_empleados.cpp) ----
    // Whether any employee exists, active or not (none: the first run).
    bool hay_empleados();
    std::int64_t crear_empleado(const std::string& usuario, const std::string& password,
                                const std::string& nombre_completo, bool es_admin);
    // An absent or empty nueva_password keeps the stored one; the login never changes.
    void editar_empleado(std::int64_t empleado_id, const std::string& nombre_completo, bool es_admin,
                         bool activo, const std::optional<std::string>& nueva_password = std::nullopt,
                         const std::optional<std::string>& empleado_usuario = std::nullopt);
    // Switches the employee off; editar_empleado can switch it on again.
    void eliminar_empleado(std::int64_t empleado_id, const std::optional<std::string>& empleado_usuario);
    // Deletes an employee that is already switched off.
    void eliminar_empleado_permanente(std::int64_t empleado_id,
                                      const std::optional<std::string>& empleado_usuario);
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
    // descuento is a percentage and keeps its decimals (12.5 stays 12.5).
    std::int64_t agregar_cliente(const std::string& nombre, const std::string& telefono,
                                 const std::optional<std::string>& correo,
                                 const std::optional<std::string>& direccion, double descuento = 0,
                                 bool tiene_tarjeta = false, const std::string& numero_tarjeta = {},
                                 bool es_ejemplo = false, const std::string& rfc = {},
                                 const std::string& uso_cfdi = {}, const std::string& regimen_fiscal = {},
                                 const std::string& codigo_postal_fiscal = {}, double limite_credito = 0.0);
    // An id that names no client changes nothing.
    void editar_cliente(std::int64_t cliente_id, const std::string& nombre, const std::string& telefono,
                        const std::optional<std::string>& correo, const std::optional<std::string>& direccion,
                        double descuento = 0, bool tiene_tarjeta = false,
                        const std::string& numero_tarjeta = {}, const std::string& rfc = {},
                        const std::string& uso_cfdi = {}, const std::string& regimen_fiscal = {},
                        const std::string& codigo_postal_fiscal = {}, double limite_credito = 0.0);
    void eliminar_cliente(std::int64_t cliente_id,
                          const std::optional<std::string>& empleado_usuario = std::nullopt);

    // ---- suppliers ----
    Filas listar_proveedores();
    Filas buscar_proveedores(std::string_view texto = {});
    std::optional<FilaProveedor> obtener_proveedor(std::int64_t proveedor_id);
    std::int64_t agregar_proveedor(const std::string& nombre, const std::string& contacto = {},
                                   const std::string& telefono = {}, const std::string& correo = {},
                                   const std::string& direccion = {}, const std::string& notas = {},
                                   bool es_ejemplo = false);
    void editar_proveedor(std::int64_t proveedor_id, const std::string& nombre,
                          const std::string& contacto = {}, const std::string& telefono = {},
                          const std::string& correo = {}, const std::string& direccion = {},
                          const std::string& notas = {});
    void eliminar_proveedor(std::int64_t proveedor_id,
                            const std::optional<std::string>& empleado_usuario = std::nullopt);
    HistorialComprasProveedor historial_compras_proveedor(std::int64_t proveedor_id, int limite = 100);

    // ---- services ----
    Filas listar_servicios();
    Filas buscar_servicios(std::string_view texto = {});
    std::optional<FilaServicio> obtener_servicio(std::int64_t servicio_id);
    std::int64_t agregar_servicio(const std::string& nombre, std::optional<double> costo,
                                  bool es_ejemplo = false);
    void editar_servicio(std::int64_t servicio_id, const std::string& nombre, std::optional<double> costo);
    void eliminar_servicio(std::int64_t servicio_id);

    // ==== Receipt settings, staff notes, known printers ====
    // The defaults with the stored members laid over them; a damaged setting gives the defaults.
    ConfigTicket get_ticket_config();
    // Stored whole under `ticket_config`; commits.
    void set_ticket_config(const ConfigTicket& config);
    // Always exactly three texts, first note first.
    std::array<std::string, 3> get_notas_personalizadas();
    // Stores the first three (fewer when fewer are given); commits.
    void set_notas_personalizadas(const std::vector<std::string>& notas);
    // Trims both names; refuses an empty one. A new default takes the mark from every other.
    std::int64_t agregar_impresora(std::string_view alias, std::string_view nombre_sistema,
                                   bool predeterminada = false);
    // By alias, folding only A to Z.
    Filas listar_impresoras();
    std::optional<Fila> obtener_impresora_predeterminada();
    // An id that names no printer leaves no default.
    void establecer_impresora_predeterminada(std::int64_t impresora_id);
    void eliminar_impresora(std::int64_t impresora_id);

    // ==== Stations, products, presentations, categories, images, logo, promotions ====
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
    // The same, also storing the station, the two stock switches and the sample mark of
    // `datos`: the product form's new product in one transaction.
    std::int64_t agregar_producto_con_variantes_completo(const DatosProducto& datos,
                                                         const std::vector<VarianteNueva>& variantes);
    std::int64_t agregar_producto_y_variantes(const DatosProducto& datos,
                                              const std::vector<VarianteNueva>& variantes, bool completo);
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
    // With a limit, at most that many rows (bound in the query, so the rest is never read).
    Filas buscar_variantes(std::string_view texto = {}, bool solo_activos = true,
                           std::optional<std::int64_t> proveedor_id = std::nullopt,
                           std::string_view campo = {}, std::optional<int> limite = std::nullopt);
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
    // The same rule against promotions already read (one read for a whole cart).
    PromocionesVigentes _promociones_vigentes(SQLite::Database& cur);
    static SubtotalDeLinea _precio_de_linea(const PromocionesVigentes& vigentes,
                                            std::optional<std::int64_t> producto_id,
                                            const std::optional<std::string>& categoria,
                                            std::int64_t cantidad, double precio_unitario,
                                            double descuento_cliente_porcentaje);
    static bool _promocion_dia_aplica(const Fila& promocion, const std::optional<std::string>& categoria,
                                      std::optional<std::int64_t> producto_id);
    static SubtotalDeLinea _subtotal_de_promocion(const Fila& promocion, std::int64_t cantidad,
                                                  double precio_unitario, std::string_view palabra);
    // The base dates moved forward by the first k <= 4000 periods that brings the end to `hoy` or later.
    static std::pair<std::optional<std::string>, std::string>
    _correr_al_siguiente_periodo(const std::optional<std::string>& inicio, const std::string& fin,
                                 const std::string& repetir, const std::string& hoy);

    // ==== Tables, table types, groups, reservations, orders, order lines, station queues ====
    // -- table types --
    Filas listar_tipos_mesa(bool solo_activos = true);
    std::int64_t mesas_de_tipo(std::int64_t tipo_id);
    std::int64_t agregar_tipo_mesa(const std::string& nombre, std::optional<std::int64_t> capacidad,
                                   const std::string& forma = "redonda",
                                   const std::optional<std::string>& empleado_usuario = std::nullopt);
    // A new capacity or shape is copied onto every table of the type in the same commit.
    void editar_tipo_mesa(std::int64_t tipo_id, const CambiosTipoMesa& cambios,
                          const std::optional<std::string>& empleado_usuario = std::nullopt);

    // -- tables --
    Filas listar_mesas(bool solo_activas = true);
    std::optional<FilaMesa> obtener_mesa(std::int64_t mesa_id);
    // Revives a retired table of the same number instead of adding another.
    std::int64_t agregar_mesa(const std::string& numero,
                              const std::optional<std::string>& zona = std::nullopt,
                              std::optional<std::int64_t> capacidad = std::nullopt,
                              const std::optional<std::string>& empleado_usuario = std::nullopt);
    void editar_mesa(std::int64_t mesa_id, const CambiosMesa& cambios,
                     const std::optional<std::string>& empleado_usuario = std::nullopt);
    // All or nothing: the created ids in order, then the revived ones.
    std::vector<std::int64_t>
    agregar_mesas(std::int64_t cuantas, const std::optional<std::string>& zona = std::nullopt,
                  std::optional<std::int64_t> capacidad = std::nullopt,
                  std::optional<std::int64_t> tipo_mesa_id = std::nullopt,
                  const std::optional<std::string>& forma = std::nullopt,
                  const std::optional<std::string>& empleado_usuario = std::nullopt);
    std::string siguiente_numero_de_mesa();
    std::vector<std::string> zonas_de_mesas();

    // -- floor plan --
    void mover_mesa(std::int64_t mesa_id, double pos_x, double pos_y);
    void mover_grupo(std::int64_t mesa_id, double dx, double dy);
    void desacomodar_mesa(std::int64_t mesa_id);
    Filas mesas_sin_acomodar();
    // The active tables in number order with only what an arrangement lays out.
    std::vector<mesas_comun::MesaParaAcomodar> mesas_para_acomodar();

    // -- groups (one level deep) --
    std::int64_t mesa_principal(std::int64_t mesa_id);
    Filas mesas_del_grupo(std::int64_t mesa_id);
    std::int64_t capacidad_del_grupo(std::int64_t mesa_id);
    void juntar_mesas(std::int64_t principal_id, std::int64_t otra_id,
                      const std::optional<std::string>& empleado_usuario = std::nullopt);
    void separar_mesas(std::int64_t mesa_id,
                       const std::optional<std::string>& empleado_usuario = std::nullopt);

    // -- reservations --
    ConfigReservaciones config_reservaciones();
    VentanaDeBloqueo ventana_de_bloqueo(const QDateTime& momento);
    VentanaDeBloqueo ventana_de_bloqueo(const std::string& momento);
    std::optional<FilaReservacion> obtener_reservacion(std::int64_t reservacion_id);
    std::vector<FilaReservacion>
    listar_reservaciones(const std::optional<std::string>& fecha = std::nullopt,
                         const std::optional<std::vector<std::string>>& estados = std::nullopt);
    std::int64_t agregar_reservacion(const std::string& nombre, const std::string& fecha_hora,
                                     const std::vector<std::int64_t>& mesa_ids,
                                     std::optional<std::int64_t> personas = std::nullopt,
                                     const std::optional<std::string>& telefono = std::nullopt,
                                     const std::optional<std::string>& notas = std::nullopt,
                                     const std::optional<std::string>& empleado_usuario = std::nullopt);
    void editar_reservacion(std::int64_t reservacion_id, const CambiosReservacion& cambios,
                            const std::optional<std::string>& empleado_usuario = std::nullopt);
    void cancelar_reservacion(std::int64_t reservacion_id,
                              const std::optional<std::string>& empleado_usuario = std::nullopt);
    FilaComanda sentar_reservacion(std::int64_t reservacion_id,
                                   const std::optional<std::string>& mesero = std::nullopt,
                                   const std::optional<std::string>& empleado_usuario = std::nullopt);
    std::int64_t liberar_reservaciones_vencidas();
    // Table id -> the pending reservation that holds it now.
    std::map<std::int64_t, FilaReservacion> reservaciones_que_bloquean(bool liberar = true);
    std::optional<FilaReservacion> reservacion_que_bloquea(std::int64_t mesa_id);

    // -- orders --
    std::optional<FilaComanda> comanda_abierta_de_mesa(std::int64_t mesa_id);
    // The open order of the table's group: opened now, or the one already open there.
    FilaComanda abrir_comanda(std::int64_t mesa_id, const std::optional<std::string>& mesero = std::nullopt,
                              std::optional<std::int64_t> reservacion_id = std::nullopt,
                              std::optional<double> comensales = std::nullopt,
                              std::optional<std::int64_t> mesero_id = std::nullopt);
    // With `mesa_numero` and `mesa_zona` of its table.
    std::optional<FilaComanda> obtener_comanda(std::int64_t comanda_id);
    Filas listar_comandas_abiertas();
    std::int64_t cupo_de_comanda(std::int64_t comanda_id);
    std::int64_t cambiar_comensales(std::int64_t comanda_id, std::optional<double> comensales);
    std::int64_t comensales_de_comanda(std::int64_t comanda_id);
    void cancelar_comanda(std::int64_t comanda_id,
                          const std::optional<std::string>& empleado_usuario = std::nullopt);
    FilaComanda abrir_pedido_para_llevar(const std::optional<std::string>& cliente,
                                         const std::optional<std::string>& mesero = std::nullopt,
                                         std::optional<std::int64_t> mesero_id = std::nullopt);
    // The tip may come as a number or as text (a tablet's form); it is stored in whole pesos.
    // Returns the stored `cobro_pedido_en`.
    std::string pedir_cobro(std::int64_t comanda_id, std::optional<std::int64_t> cuenta = std::nullopt,
                            const Valor& propina = Valor{0.0},
                            const std::optional<std::string>& empleado_usuario = std::nullopt);
    void cancelar_cobro_pedido(std::int64_t comanda_id);
    Filas listar_cobros_pedidos();
    Filas listar_pedidos_para_llevar(bool incluir_entregados = false);

    // -- order lines --
    // Copies price, cost and station from the product (and presentation) at this moment.
    std::int64_t agregar_linea(std::int64_t comanda_id, std::int64_t producto_id, std::int64_t cantidad,
                               std::optional<std::int64_t> variante_id = std::nullopt,
                               const std::optional<std::string>& notas = std::nullopt,
                               std::int64_t cuenta_num = 1,
                               std::optional<double> precio_unitario = std::nullopt,
                               std::string_view estado = "Pedido");
    Filas lineas_sin_confirmar(std::int64_t comanda_id);
    // The dishes (quantities added up) still in "Sin confirmar"; 0 when there are none.
    std::int64_t platillos_sin_confirmar(std::int64_t comanda_id);
    // The ids this call moved from "Sin confirmar" to "Pedido", in id order.
    std::vector<std::int64_t>
    confirmar_comanda(std::int64_t comanda_id,
                      const std::optional<std::string>& empleado_usuario = std::nullopt);
    Filas listar_lineas(std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num = std::nullopt,
                        bool incluir_canceladas = false);
    // One line as it stands now (cancelled ones too), with `producto_nombre`; nothing when it
    // does not exist. Its state is only a hint: cambiar_estado_linea decides.
    std::optional<FilaLinea> obtener_linea(std::int64_t linea_id);
    void cambiar_estado_linea(std::int64_t linea_id, std::string_view nuevo_estado,
                              const std::optional<std::string>& empleado_usuario = std::nullopt,
                              const std::optional<std::string>& autorizado_por = std::nullopt,
                              const std::optional<std::string>& clave_autorizacion = std::nullopt);
    // (station row, its lines) for the active stations, in the order of their first lines.
    std::vector<GrupoDeArea>
    lineas_por_area_de_comanda(std::int64_t comanda_id,
                               const std::optional<std::vector<std::int64_t>>& solo_ids = std::nullopt);
    // Nothing for no device, AREA_TODAS for an all-stations device, else its station.
    std::optional<std::int64_t> area_del_dispositivo(const std::optional<Fila>& dispositivo);
    std::vector<std::int64_t> ids_de_areas(std::int64_t area);
    std::string nombre_de_todas_las_areas();

    // -- station queues --
    Filas lineas_de_areas(const std::vector<std::int64_t>& area_ids,
                          const std::vector<std::string>& estados = {"Pedido", "En preparación", "Listo"});
    Filas lineas_de_area(std::int64_t area_id,
                         const std::vector<std::string>& estados = {"Pedido", "En preparación", "Listo"});
    Filas lineas_pendientes_de_area(std::int64_t area_id);
    Filas lineas_listas_para_llevar();
    std::vector<ResumenEstacion> pendientes_de_estaciones();

    // ==== Sales, reports, cash, shifts, returns, terminal and invoice logs, devices, messages, waiters,
    // tips, accounts ====
    // ---- sales and money reports ----
    std::int64_t registrar_venta(const std::vector<RenglonCarrito>& carrito, std::string_view metodo_pago,
                                 const std::optional<std::string>& cliente, std::optional<double> recibido,
                                 const std::optional<std::string>& empleado_usuario = std::nullopt,
                                 double descuento_porcentaje = 0,
                                 std::optional<std::int64_t> cliente_id = std::nullopt);
    // The same on the caller's cursor and transaction, without committing. With
    // refusar_sin_stock false a stock-counting presentation is lowered without the stock
    // refusal and never below 0 (a dish already served is never refused at payment).
    std::int64_t _insertar_venta(SQLite::Database& cur, const std::vector<RenglonCarrito>& carrito,
                                 std::string_view metodo_pago, const std::optional<std::string>& cliente,
                                 std::optional<double> recibido,
                                 const std::optional<std::string>& empleado_usuario,
                                 double descuento_porcentaje, std::optional<std::int64_t> cliente_id,
                                 bool refusar_sin_stock = true);
    // Each cart line priced by the best-price rule, in cart order; a sale's total is the
    // whole pesos of their sum, taken in that order.
    static std::vector<double> _subtotales_del_carrito(const PromocionesVigentes& vigentes,
                                                       const std::vector<RenglonCarrito>& carrito,
                                                       double descuento_porcentaje);
    static PreciosDeCarrito _precios_del_carrito(const PromocionesVigentes& vigentes,
                                                 const std::vector<RenglonCarrito>& carrito,
                                                 double descuento_porcentaje);
    // The sale with empleado_nombre_completo (null when missing) and its lines in stored order.
    // Each line's subtotal and label against one read of the running promotions, in cart
    // order, and the total a sale of this cart would record.
    PreciosDeCarrito precios_del_carrito(const std::vector<RenglonCarrito>& carrito,
                                         double descuento_porcentaje = 0);
    std::pair<std::optional<Fila>, Filas> obtener_venta(std::int64_t venta_id);
    Filas historial_ventas(const std::optional<std::string>& fecha_inicio = std::nullopt,
                           const std::optional<std::string>& fecha_fin = std::nullopt);
    // The seven columns the Tickets screen lists, of every sale, newest first.
    struct VentaDelHistorial
    {
        std::int64_t id = 0;
        std::string fecha{};
        std::optional<std::string> cliente{};
        std::optional<std::string> empleado_usuario{};
        std::optional<std::string> metodo_pago{};
        std::optional<double> total{};
        std::optional<double> costo_total{};
    };
    std::vector<VentaDelHistorial> historial_ventas_breve();
    HistorialCliente historial_compras_cliente(std::int64_t cliente_id, int limite = 100);
    // One entry (dia, ingresos, costos, ganancia, num_ventas) per calendar day.
    Filas ganancia_por_dia(const std::optional<std::string>& fecha_inicio = std::nullopt,
                           const std::optional<std::string>& fecha_fin = std::nullopt);
    ResumenPeriodo resumen_periodo(const std::optional<std::string>& fecha_inicio = std::nullopt,
                                   const std::optional<std::string>& fecha_fin = std::nullopt);
    ResumenMovimientosServicios
    resumen_movimientos_servicios_periodo(const std::optional<std::string>& fecha_inicio = std::nullopt,
                                          const std::optional<std::string>& fecha_fin = std::nullopt);
    ResumenCajaServicios
    resumen_caja_servicios_periodo(const std::optional<std::string>& fecha_inicio = std::nullopt,
                                   const std::optional<std::string>& fecha_fin = std::nullopt);
    // Rows (nombre_producto, cantidad_total, total_vendido).
    Filas productos_mas_vendidos(const std::optional<std::string>& fecha_inicio = std::nullopt,
                                 const std::optional<std::string>& fecha_fin = std::nullopt, int limite = 10);
    Filas productos_menos_vendidos(const std::optional<std::string>& fecha_inicio = std::nullopt,
                                   const std::optional<std::string>& fecha_fin = std::nullopt,
                                   int limite = 10);
    // Both lists above from one read of the period's lines.
    struct MasYMenosVendidos
    {
        Filas mas;
        Filas menos;
    };
    MasYMenosVendidos
    productos_mas_y_menos_vendidos(const std::optional<std::string>& fecha_inicio = std::nullopt,
                                   const std::optional<std::string>& fecha_fin = std::nullopt,
                                   int limite = 10);
    // The sales of historial_ventas, in its order, with only the columns a list of them shows:
    // id, fecha, cliente, metodo_pago, total, costo_total.
    Filas historial_ventas_para_lista(const std::optional<std::string>& fecha_inicio = std::nullopt,
                                      const std::optional<std::string>& fecha_fin = std::nullopt);
    ValorInventario valor_inventario();
    static std::optional<std::string> _solo_fecha(const std::optional<std::string>& fecha);

    // ---- cash movements and shifts ----
    std::int64_t registrar_movimiento_caja(std::string_view tipo, std::optional<double> monto,
                                           const std::optional<std::string>& concepto,
                                           const std::optional<std::string>& empleado_usuario);
    std::int64_t _insertar_movimiento_caja(SQLite::Database& cur, std::string_view tipo,
                                           std::optional<double> monto,
                                           const std::optional<std::string>& concepto,
                                           const std::optional<std::string>& empleado_usuario);
    Filas listar_movimientos_caja(const std::optional<std::string>& fecha_inicio = std::nullopt,
                                  const std::optional<std::string>& fecha_fin = std::nullopt);
    SaldoMovimientosCaja saldo_movimientos_caja(const std::optional<std::string>& fecha_inicio = std::nullopt,
                                                const std::optional<std::string>& fecha_fin = std::nullopt);
    std::optional<Fila> turno_abierto();
    std::int64_t abrir_turno(const std::optional<std::string>& empleado_usuario,
                             std::optional<double> monto_apertura);
    CorteCaja calcular_corte_caja(std::int64_t turno_id);
    // The total of every sale, whatever its method, with `fecha` from `desde` to `hasta`
    // (stored text, both included); 0 when there is none.
    double total_vendido_entre(const std::string& desde, const std::string& hasta);
    CorteCaja cerrar_turno(std::int64_t turno_id, std::optional<double> monto_contado,
                           const std::optional<std::string>& notas_cierre = std::nullopt);
    ResumenFaltantes resumen_faltantes_caja(const std::optional<std::string>& fecha_inicio = std::nullopt,
                                            const std::optional<std::string>& fecha_fin = std::nullopt);
    Filas listar_faltantes_caja(const std::optional<std::string>& fecha_inicio = std::nullopt,
                                const std::optional<std::string>& fecha_fin = std::nullopt);
    Filas listar_turnos_caja(int limite = 50);

    // ---- returns ----
    // variante_id -> units already returned; the lines without presentation under nullopt.
    std::map<std::optional<std::int64_t>, std::int64_t> cantidades_devueltas(std::int64_t venta_id);
    // What a sale sold per presentation (null: the lines without one, pooled), from its lines
    // (variante_id, nombre_producto, cantidad, subtotal).
    struct VendidoDeVariante
    {
        std::int64_t cantidad = 0;
        double pagado_por_unidad = 0.0; // the most paid for one unit, promotions and discount applied
        std::map<std::string, double> pagado_por_nombre; // the same per name, for the pool
    };
    using VendidoPorVariante = std::map<std::optional<std::int64_t>, VendidoDeVariante>;
    static VendidoPorVariante vendido_por_variante(const Filas& lineas);
    // What one returned unit refunds: its recorded unit price, never above what was paid for it.
    static double reembolso_por_unidad(const VendidoPorVariante& vendido,
                                       const std::optional<std::int64_t>& variante_id,
                                       const std::string& nombre_producto, double precio_unitario);
    // What returning these items refunds: each one's quantity times its unit refund, summed in order.
    static double reembolso_de_articulos(const VendidoPorVariante& vendido,
                                         const std::vector<ArticuloDevolucion>& articulos);
    std::int64_t registrar_devolucion(std::int64_t venta_id, const std::vector<ArticuloDevolucion>& articulos,
                                      const std::optional<std::string>& motivo,
                                      const std::optional<std::string>& empleado_usuario);

    // ---- card-terminal charges ----
    std::int64_t registrar_cobro_terminal(std::string_view estado, std::string_view proveedor, double monto,
                                          std::optional<std::int64_t> venta_id = std::nullopt,
                                          const std::optional<std::string>& order_id = std::nullopt,
                                          const std::optional<std::string>& terminal_id = std::nullopt,
                                          const std::optional<std::string>& respuesta_raw = std::nullopt,
                                          const std::optional<std::string>& error = std::nullopt,
                                          const std::optional<std::string>& empleado_usuario = std::nullopt);
    // Only what is passed changes.
    void actualizar_cobro_terminal(std::int64_t cobro_id, std::string_view estado,
                                   std::optional<std::int64_t> venta_id = std::nullopt,
                                   const std::optional<std::string>& respuesta_raw = std::nullopt,
                                   const std::optional<std::string>& error = std::nullopt);
    std::optional<Fila> obtener_cobro_terminal(std::int64_t cobro_id);
    Filas cobros_terminal_por_venta(std::int64_t venta_id);
    Filas listar_cobros_terminal(const std::optional<std::string>& fecha_inicio = std::nullopt,
                                 const std::optional<std::string>& fecha_fin = std::nullopt,
                                 int limite = 200);

    // ---- the invoice log ----
    std::int64_t registrar_cfdi(std::int64_t venta_id, std::string_view estado, std::string_view receptor_rfc,
                                std::string_view receptor_nombre, double total,
                                const std::optional<std::string>& uuid = std::nullopt,
                                const std::optional<std::string>& serie = std::nullopt,
                                const std::optional<std::string>& folio = std::nullopt,
                                const std::optional<std::string>& xml = std::nullopt,
                                const std::optional<std::string>& pdf_base64 = std::nullopt,
                                const std::optional<std::string>& error = std::nullopt,
                                const std::optional<std::string>& empleado_usuario = std::nullopt);
    Filas cfdis_por_venta(std::int64_t venta_id);
    std::optional<Fila> obtener_cfdi(std::int64_t cfdi_id);
    void marcar_cfdi_cancelado(std::int64_t cfdi_id);
    Filas listar_cfdis(const std::optional<std::string>& fecha_inicio = std::nullopt,
                       const std::optional<std::string>& fecha_fin = std::nullopt, int limite = 200);

    // ---- devices and tablet messages ----
    static constexpr int MAXIMO_MENSAJES = 10;
    // Device rows without their stored token: a credential never reaches a screen or list.
    Filas listar_dispositivos(bool solo_activos = true);
    // The active device whose token digest matches the presented token, with its
    // ultima_conexion stamped (committed); a token stored as issued by an older release
    // matches as it is and is replaced by its digest. The row leaves without its token.
    std::optional<Fila> dispositivo_por_token(std::string_view token);
    void desvincular_dispositivo(std::int64_t dispositivo_id,
                                 const std::optional<std::string>& empleado_usuario);
    // A newly paired device: only the token's digest is stored, `vinculado_en` is now.
    std::int64_t agregar_dispositivo(std::string_view nombre, std::string_view token,
                                     std::optional<std::int64_t> mesero_id = std::nullopt,
                                     std::optional<std::int64_t> area_id = std::nullopt,
                                     bool todas_las_areas = false);
    std::int64_t enviar_mensaje_tablet(std::string_view texto, std::optional<std::int64_t> dispositivo_id,
                                       const std::optional<std::string>& empleado_usuario);
    Filas mensajes_sin_leer(std::int64_t dispositivo_id);
    // Stamp only the listed messages that belong to the device (its own and broadcasts),
    // where the stamp is still empty; the count is how many got it now.
    std::int64_t marcar_mensajes_entregados(std::int64_t dispositivo_id,
                                            const std::vector<std::int64_t>& ids);
    std::int64_t marcar_mensajes_leidos(std::int64_t dispositivo_id, const std::vector<std::int64_t>& ids);
    Filas listar_mensajes_tablet(int limite = MAXIMO_MENSAJES);

    // ---- waiters and tips ----
    Filas listar_meseros(bool solo_activos = true);
    std::optional<Fila> obtener_mesero(std::int64_t mesero_id);
    std::int64_t agregar_mesero(std::string_view nombre, const std::optional<std::string>& telefono,
                                const std::optional<std::string>& notas,
                                const std::optional<std::string>& empleado_usuario);
    void editar_mesero(std::int64_t mesero_id, const std::optional<std::string>& nombre,
                       const std::optional<std::string>& telefono, const std::optional<std::string>& notas,
                       std::optional<bool> activo, const std::optional<std::string>& empleado_usuario);
    void dar_de_baja_mesero(std::int64_t mesero_id, const std::optional<std::string>& empleado_usuario);
    // Rows (mesero, mesero_id, cuentas, vendido, propinas).
    Filas propinas_por_mesero(const std::optional<std::string>& fecha_inicio = std::nullopt,
                              const std::optional<std::string>& fecha_fin = std::nullopt);
    void asignar_mesero(std::int64_t comanda_id, std::optional<std::int64_t> mesero_id);

    // ---- person accounts and charging an account ----
    void mover_linea_de_cuenta(std::int64_t linea_id, std::int64_t cuenta_num,
                               const std::optional<std::string>& empleado_usuario = std::nullopt);
    TotalesDeCuenta total_de_cuenta(std::int64_t comanda_id,
                                    std::optional<std::int64_t> cuenta_num = std::nullopt);
    std::vector<std::int64_t> cuentas_de_comanda(std::int64_t comanda_id);
    // Rows (variante_id, presentacion, producto_id, nombre, categoria, controla_stock, stock, precio, area).
    Filas menu_para_comanda(std::string_view texto = {},
                            const std::optional<std::string>& categoria = std::nullopt);
    bool el_menu_usa_presentaciones();
    std::vector<std::string> categorias_del_menu();
    // What charging the account now would record: its uncharged lines one by one (not
    // merged), then the extras, priced with the running promotions and the discount of
    // `cliente_id`'s client. cobrar_cuenta charges exactly this figure.
    CifraDeCuenta cifra_de_cuenta(std::int64_t comanda_id,
                                  std::optional<std::int64_t> cuenta_num = std::nullopt,
                                  const std::vector<CargoExtra>& extras = {},
                                  std::optional<std::int64_t> cliente_id = std::nullopt);
    CifraDeCuenta _cifra_de_cuenta(SQLite::Database& cur, std::int64_t comanda_id,
                                   std::optional<std::int64_t> cuenta_num,
                                   const std::vector<CargoExtra>& extras,
                                   std::optional<std::int64_t> cliente_id);
    // With total_mostrado (the figure the cashier was shown, tip apart), a figure that
    // differs now is refused and nothing is recorded.
    std::int64_t cobrar_cuenta(std::int64_t comanda_id, std::string_view metodo_pago,
                               std::optional<double> recibido = std::nullopt,
                               std::optional<std::int64_t> cuenta_num = std::nullopt,
                               std::optional<double> propina = 0.0,
                               const std::optional<std::string>& cliente = std::string("Público en general"),
                               std::optional<std::int64_t> cliente_id = std::nullopt,
                               const std::optional<std::string>& empleado_usuario = std::nullopt,
                               const std::vector<CargoExtra>& extras = {},
                               std::optional<double> total_mostrado = std::nullopt);

    // ==== Purchases, stock moves, shopping lists, sample data, backups, history wipe, menu import ====
    // Stock movements: the public form tests, writes and commits; the inner one writes on the
    // caller's cursor without testing, touching stock or committing.
    std::int64_t
    registrar_movimiento_inventario(std::int64_t variante_id, std::string_view tipo, std::int64_t cantidad,
                                    const std::optional<std::string>& motivo = std::nullopt,
                                    const std::optional<std::string>& empleado_usuario = std::nullopt);
    void _insertar_movimiento_inventario(SQLite::Database& cur, std::int64_t variante_id,
                                         const std::string& nombre_producto,
                                         const std::optional<std::string>& variante_desc,
                                         std::string_view tipo, std::int64_t cantidad,
                                         const std::optional<std::string>& motivo,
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
    std::int64_t guardar_lista_compra(std::string_view nombre,
                                      const std::vector<ArticuloListaCompra>& articulos,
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
    // The VACUUM, then the log folded back into the file and emptied, so that the file on the
    // disk is the compacted one.
    void optimizar_bd(const std::optional<std::string>& empleado_usuario = std::nullopt);
    ConteoHistorial contar_historial();
    // The file this database has open (the "main" entry of its list of databases); nothing when
    // it is in memory or the list cannot be read.
    std::optional<std::filesystem::path> archivo_abierto();
    // The bytes `ruta` and its -wal take on the disk, measured without opening them, after the
    // log was folded into the file; nothing when the size cannot be read.
    std::optional<std::uintmax_t> tamano_en_disco(const std::filesystem::path& ruta);
    // Throws ErrorDelAlmacen when nothing can be written to this database: a file or folder
    // that is read-only, or a connection SQLite could only open for reading.
    void comprobar_escritura();
    // A complete, checked copy of the database at `ruta`, replacing what was there; a failed
    // copy leaves nothing behind.
    void respaldar_a(const std::filesystem::path& ruta);
    Filas _stock_a_restaurar(SQLite::Database& cur);
    ResultadoBorrarHistorial
    borrar_historial(bool restaurar_stock = true,
                     const std::optional<std::string>& empleado_usuario = std::nullopt);

    // Sample data: loaded in one transaction; removed through the ordinary deletions, leaving
    // every row the business added or edited.
    void cargar_bd_ejemplo();
    ConteoEjemplo eliminar_bd_ejemplo(const std::optional<std::string>& empleado_usuario = std::nullopt);
    // What eliminar_bd_ejemplo would remove now, by the same selection; writes nothing.
    ConteoEjemplo contar_bd_ejemplo();

    // Runs f(connection) on the calling thread's connection, holding that connection's
    // guard so close() from another thread waits for it, and turns SQLite's exceptions into
    // this store's error kinds. Every operation of the store runs through it.
    template <class F> decltype(auto) en_conexion(F&& f);

  private:
    struct Conexion;
    struct Registro;
    class Uso;

    std::shared_ptr<Conexion> conexion_del_hilo();
    std::unique_ptr<SQLite::Database> _nueva_conexion() const;
    void _anotar_archivo();
    void _olvidar_archivo() noexcept;
    [[noreturn]] static void relanzar(const SQLite::Exception& e);

    std::string m_db_name;
    std::uint64_t m_id;
    std::shared_ptr<Registro> m_registro;
    std::atomic<std::uint64_t> m_version_config{0};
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

template <class F> decltype(auto) Database::en_conexion(F&& f)
{
    try {
        Uso uso(*this);
        return std::invoke(std::forward<F>(f), uso.db());
    } catch (const SQLite::Exception& e) {
        relanzar(e);
    }
}

} // namespace velmora
