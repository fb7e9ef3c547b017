#pragma once
// CFDI 4.0 income invoices stamped by Facturama: the body, and the client that stamps,
// downloads the documents and tests an account. Each client call blocks on its HTTPS requests
// (run it off the interface thread) and never throws. No widgets; any thread.
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "caja/catalogos_sat.h"
#include "caja/respuesta_servicio.h"

namespace velmora::cfdi {

inline constexpr const char* RFC_PUBLICO_GENERAL = "XAXX010101000";
inline constexpr const char* CLAVE_PROD_SERV_RESTAURANTE = "90101500";
inline constexpr const char* CLAVE_UNIDAD_SERVICIO = "E48";
inline constexpr double IVA_TASA = 0.16;

inline constexpr const char* URL_SANDBOX = "https://apisandbox.facturama.mx";
inline constexpr const char* URL_PRODUCCION = "https://api.facturama.mx";

// The service's base addresses in use (and a shorter deadline); only tests change them.
servicio::Destino& destino(bool sandbox);
inline void fijar_urls(std::string sandbox, std::string produccion)
{
    destino(true).fijar_url(std::move(sandbox));
    destino(false).fijar_url(std::move(produccion));
}

struct EmisorCfdi
{
    std::string codigo_postal;
    std::string regimen_fiscal;  // empty: no Issuer member
    std::string clave_prod_serv; // the business's fallbacks for lines without their own
    std::string clave_unidad;
};

struct ReceptorCfdi
{
    std::string rfc;
    std::string nombre;
    std::string uso_cfdi;
    std::string regimen_fiscal;
    std::string codigo_postal;
};

struct LineaCfdi
{
    std::string descripcion;
    double cantidad = 1;
    double precio_unitario = 0;
    double subtotal = 0; // after promotions and discounts
    std::string clave_prod_serv;
    std::string clave_unidad;
};

std::string dos_decimales(double monto);

// The body to stamp, members in the service's order. A line whose quantity times unit price
// exceeds its subtotal (a promotion or discount) sends that product as Subtotal and the
// difference as Discount, with tax on the subtotal after the discount: CFDI 4.0 wants an
// item's amount to be quantity times unit price.
nlohmann::ordered_json construir_cfdi(const EmisorCfdi& emisor, const ReceptorCfdi& receptor,
                                      const std::vector<LineaCfdi>& lineas,
                                      const std::string& forma_pago = "01",
                                      const std::string& metodo_pago = "PUE", const std::string& serie = {},
                                      const std::string& folio = {});

// What a stamping reply says of the invoice; each member empty when the reply lacks it.
struct Timbre
{
    std::string id;   // the invoice at the service: its documents are asked for by it
    std::string uuid; // the fiscal folio (Complement.TaxStamp.Uuid)
    std::string serie;
    std::string folio;
};
Timbre leer_timbre(const nlohmann::ordered_json& respuesta);

// `incierto`: the service may have stamped without a usable answer, so stamping again could
// make a second real invoice. On success `timbre` holds what the reply says of the invoice.
struct ResultadoPac : servicio::Lectura
{
    Timbre timbre;
};

// POST /3/cfdis.
ResultadoPac timbrar_cfdi(const nlohmann::ordered_json& cuerpo, const std::string& usuario,
                          const std::string& contrasena, bool sandbox = true);

struct DescargaCfdi
{
    bool exito = false;
    std::string bytes;  // the document itself
    std::string base64; // the same in Base64
    std::string error;
};
// GET /Cfdi/{formato}/{tipo}/{id}. The service wraps the document in JSON whose Content is
// its Base64; a reply that is the document itself ("%PDF" or "<" first) is taken as it is.
DescargaCfdi descargar_representacion(const std::string& cfdi_id, const std::string& formato,
                                      const std::string& usuario, const std::string& contrasena,
                                      bool sandbox = true, const std::string& tipo = "issued");

struct DocumentosCfdi
{
    DescargaCfdi xml;
    DescargaCfdi pdf;
};
// Both documents of a stamped ("issued") invoice: the XML, then the PDF, each read as
// descargar_representacion reads it.
DocumentosCfdi descargar_documentos(const std::string& cfdi_id, const std::string& usuario,
                                    const std::string& contrasena, bool sandbox = true);

struct PruebaPac
{
    bool exito = false;
    std::string mensaje;
};
// GET /catalogs/FiscalRegimens: always a finished sentence.
PruebaPac probar_credenciales(const std::string& usuario, const std::string& contrasena, bool sandbox = true);

} // namespace velmora::cfdi
