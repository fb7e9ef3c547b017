#pragma once
// One card charge on the configured reader, and its rows in the charge log; no window.
//
// The network step (ejecutar_inicio) runs on any thread and touches no Database; the rest is
// for the interface thread, which writes the rows. One CobradorTerminal per checkout: its
// idempotency key (and the external reference kept with it) make a retried start of the same
// amount the same request, so a start whose reply was lost is not charged twice.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "caja/cobros_comun.h"

namespace velmora {

class Database;

// What a start needs, copied out so a worker thread can send it.
struct PeticionInicio
{
    ConfigTerminal config;
    double monto = 0;
    std::string descripcion;
    std::string clave_idempotencia;
    std::string referencia_externa;
};

struct InicioCobro
{
    enum class Resultado {
        aceptado,  // the provider took the charge: follow `identificador`
        rechazado, // it surely did not (a refusal, or no connection at all)
        incierto,  // it may have: logged "sin_respuesta", never "error"
    };
    Resultado resultado = Resultado::rechazado;
    std::string identificador;           // the order, or the PaymentIntent
    nlohmann::ordered_json respuesta;    // the start reply (Stripe: the reader's)
    std::string error;                   // the failure text
    std::optional<std::string> order_id; // what to store on a failed row
};

// The network part of a start: crear_cobro (Mercado Pago) or crear_payment_intent then
// enviar_cobro_a_reader (Stripe). Never throws; any thread.
InicioCobro ejecutar_inicio(const PeticionInicio& p);

class CobradorTerminal
{
  public:
    using EmpleadoGetter = std::function<std::optional<std::string>()>;

    CobradorTerminal(Database& db, ConfigTerminal config, EmpleadoGetter empleado_getter = {});

    std::string proveedor() const;
    std::string terminal_id() const;
    const ConfigTerminal& config() const { return m_config; }

    // The key for this amount: a new UUID when there is none or the amount changed.
    std::string clave_idempotencia(double monto);
    // Forgets the key after a charge that surely was not paid, so the same amount can be
    // charged again as a new charge.
    void renovar_clave();

    // The request the worker sends for this amount (same key and reference on a retry).
    PeticionInicio peticion(double monto, const std::string& descripcion);
    // Writes what a start left: an "error" row for a refusal, a "sin_respuesta" row for an
    // unknown outcome (both give nothing), a "pendiente" row's id for an accepted start. Rows
    // left "sin_respuesta" under the same key become "reintentado" once a start is answered.
    std::optional<std::int64_t> registrar_inicio(const PeticionInicio& p, const InicioCobro& r);

    // The whole start on the calling thread: ejecutar_inicio then the failure rows; the pair
    // (identifier, start reply), or nothing when it failed (ultimo_error says why).
    std::optional<std::pair<std::string, nlohmann::ordered_json>> iniciar(double monto,
                                                                          const std::string& descripcion);
    // A new "pendiente" row for an accepted start.
    std::int64_t anotar_pendiente(double monto, const std::string& identificador,
                                  const nlohmann::ordered_json& respuesta);

    struct Seguimiento
    {
        std::string credencial;
        std::string identificador; // Stripe: the reader; Mercado Pago: the order
    };
    Seguimiento credencial_y_seguimiento(const std::string& identificador) const;

    const std::string& ultimo_error() const { return m_ultimo_error; }
    bool ultimo_incierto() const { return m_ultimo_incierto; }

  private:
    Database& m_db;
    ConfigTerminal m_config;
    EmpleadoGetter m_empleado_getter;
    std::string m_clave;
    std::string m_referencia;
    std::optional<double> m_monto_de_clave;
    std::vector<std::int64_t> m_sin_respuesta; // rows of the current key
    std::string m_ultimo_error;
    bool m_ultimo_incierto = false;
};

// A row in state "aprobado" without a sale: the customer paid and no sale was recorded.
bool es_huerfano(const std::string& estado, bool tiene_venta);
// Rows that may hold money the business has not seen yet.
bool es_incierto(const std::string& estado);

// What the checkout writes once the wait ended: "aprobado", the detail, or "rechazado".
std::string estado_final(bool pagado, const std::string& detalle);
// A not-paid outcome after which charging the same amount again is a new charge.
bool es_no_pagado_definitivo(const std::string& estado);

} // namespace velmora
