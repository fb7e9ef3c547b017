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
// </tipos personas>

// <tipos ticket>
#include "datos/ticket_config.h"
// </tipos ticket>

// <tipos catalogo>
// </tipos catalogo>

// <tipos piso>
#include "datos/piso.h"
// </tipos piso>

// <tipos caja>
// </tipos caja>

// <tipos compras>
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
    // </operaciones personas>

    // <operaciones ticket: receipt settings, staff notes, known printers>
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
    // </operaciones ticket>

    // <operaciones catalogo: stations, products, presentations, categories, images, logo, promotions>
    // </operaciones catalogo>

    // <operaciones piso: tables, table types, groups, reservations, orders, order lines, station queues>
    // -- table types --
    Filas listar_tipos_mesa(bool solo_activos = true);
    std::optional<Fila> obtener_tipo_mesa(std::int64_t tipo_id);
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
    std::int64_t agregar_mesa(const std::string& numero, const std::optional<std::string>& zona = std::nullopt,
                              std::optional<std::int64_t> capacidad = std::nullopt,
                              const std::optional<std::string>& empleado_usuario = std::nullopt);
    void editar_mesa(std::int64_t mesa_id, const CambiosMesa& cambios,
                     const std::optional<std::string>& empleado_usuario = std::nullopt);
    // All or nothing: the created ids in order, then the revived ones.
    std::vector<std::int64_t> agregar_mesas(std::int64_t cuantas, const std::optional<std::string>& zona = std::nullopt,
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

    // -- groups (one level deep) --
    std::int64_t mesa_principal(std::int64_t mesa_id);
    Filas mesas_del_grupo(std::int64_t mesa_id);
    std::int64_t capacidad_del_grupo(std::int64_t mesa_id);
    void juntar_mesas(std::int64_t principal_id, std::int64_t otra_id,
                      const std::optional<std::string>& empleado_usuario = std::nullopt);
    void separar_mesas(std::int64_t mesa_id, const std::optional<std::string>& empleado_usuario = std::nullopt);

    // -- reservations --
    ConfigReservaciones config_reservaciones();
    VentanaDeBloqueo ventana_de_bloqueo(const QDateTime& momento);
    VentanaDeBloqueo ventana_de_bloqueo(const std::string& momento);
    std::optional<FilaReservacion> obtener_reservacion(std::int64_t reservacion_id);
    Filas mesas_de_reservacion(std::int64_t reservacion_id);
    std::vector<FilaReservacion> listar_reservaciones(const std::optional<std::string>& fecha = std::nullopt,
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
    FilaComanda sentar_reservacion(std::int64_t reservacion_id, const std::optional<std::string>& mesero = std::nullopt,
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
    void cancelar_comanda(std::int64_t comanda_id, const std::optional<std::string>& empleado_usuario = std::nullopt);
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
                               const std::optional<std::string>& notas = std::nullopt, std::int64_t cuenta_num = 1,
                               std::optional<double> precio_unitario = std::nullopt,
                               std::string_view estado = "Pedido");
    Filas lineas_sin_confirmar(std::int64_t comanda_id);
    // The ids this call moved from "Sin confirmar" to "Pedido", in id order.
    std::vector<std::int64_t> confirmar_comanda(std::int64_t comanda_id,
                                                const std::optional<std::string>& empleado_usuario = std::nullopt);
    Filas listar_lineas(std::int64_t comanda_id, std::optional<std::int64_t> cuenta_num = std::nullopt,
                        bool incluir_canceladas = false);
    void cambiar_estado_linea(std::int64_t linea_id, std::string_view nuevo_estado,
                              const std::optional<std::string>& empleado_usuario = std::nullopt,
                              const std::optional<std::string>& autorizado_por = std::nullopt,
                              const std::optional<std::string>& clave_autorizacion = std::nullopt);
    // (station row, its lines) for the active stations, in the order of their first lines.
    std::vector<GrupoDeArea> lineas_por_area_de_comanda(
        std::int64_t comanda_id, const std::optional<std::vector<std::int64_t>>& solo_ids = std::nullopt);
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
    // </operaciones piso>

    // <operaciones caja: sales, reports, cash, shifts, returns, terminal and invoice logs, devices, messages, waiters, tips, accounts>
    // </operaciones caja>

    // <operaciones compras: purchases, stock moves, shopping lists, sample data, backups, history wipe, menu import>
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
