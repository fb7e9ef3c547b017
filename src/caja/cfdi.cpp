/*
 * Talks to the invoicing service: builds an invoice's JSON, sends it to be stamped, downloads the
 * resulting documents and tests credentials. Every request is made by peticion, which takes the
 * address and overall deadline from the destination chosen by the sandbox flag and adds the
 * authorization. construir_cfdi only computes and sends nothing; its result is the body for
 * timbrar_cfdi. Failures come back inside the result structures, mostly worded by leer. The only
 * state kept between calls is the pair of static destinations.
 */
#include "caja/cfdi.h"

#include "caja/respuesta_servicio.h"
#include "datos/dinero.h"
#include "datos/seguridad.h"
#include "plataforma/http.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <future>
#include <mutex>
#include <system_error>

namespace velmora::cfdi {

using nlohmann::ordered_json;

namespace {

// Basic authorization joins user and password with a colon, and the receiver splits at the first
// one, so the user name itself cannot contain a colon.
std::string autorizacion(const std::string& usuario, const std::string& contrasena)
{
    return "Basic " + seguridad::a_base64(usuario + ":" + contrasena);
}

servicio::Lectura leer(const http::Respuesta& r)
{
    // The error text comes from one of the service's own message members; when neither yields one,
    // the raw body is used so the detail is not lost.
    return servicio::leer(r, "el PAC", [](const ordered_json& cuerpo, const std::string& crudo) {
        return servicio::primer_miembro(cuerpo, {"Message", "ModelState"}).value_or(crudo);
    });
}

// The same wait applies to connecting and to reading, while the total deadline belongs to the
// destination.
http::Peticion peticion(const std::string& metodo, const std::string& ruta, const std::string& usuario,
                        const std::string& contrasena, bool sandbox, long espera)
{
    http::Peticion p;
    p.metodo = metodo;
    p.url = destino(sandbox).url() + ruta;
    p.plazo_total = destino(sandbox).plazo();
    p.encabezados = {{"Authorization", autorizacion(usuario, contrasena)}};
    p.espera_conexion = espera;
    p.espera_lectura = espera;
    return p;
}

http::Peticion peticion_de_descarga(const std::string& cfdi_id, const std::string& formato,
                                    const std::string& usuario, const std::string& contrasena, bool sandbox,
                                    const std::string& tipo)
{
    return peticion("GET",
                    "/Cfdi/" + http::codificar(formato) + "/" + http::codificar(tipo) + "/" +
                        http::codificar(cfdi_id),
                    usuario, contrasena, sandbox, 30);
}

DescargaCfdi leer_descarga(http::Respuesta r)
{
    DescargaCfdi d;
    // A transport failure or a status of 400 and up never reaches the parsing below, so an error
    // body cannot be taken for a document.
    if (r.falla != http::Falla::ninguna || r.estado >= 400) {
        d.error = leer(r).error();
        return d;
    }
    // The service may send the document bare: a PDF begins with "%PDF" and an XML with "<", while
    // the JSON wrapper begins with a brace and goes on to the code below.
    if (r.cuerpo.rfind("%PDF", 0) == 0 || r.cuerpo.rfind("<", 0) == 0) {
        d.exito = true;
        d.bytes = std::move(r.cuerpo);
        // Encoded from d.bytes, because r.cuerpo has just been moved from.
        d.base64 = seguridad::a_base64(d.bytes);
        return d;
    }
    // The wrapper is a few hundred KB of Base64 in one member: Qt's parser scans it several
    // times faster than nlohmann's, which copies a string byte by byte.
    const QJsonDocument envoltura = QJsonDocument::fromJson(
        QByteArray::fromRawData(r.cuerpo.data(), static_cast<qsizetype>(r.cuerpo.size())));
    // The parsed array borrows r.cuerpo without copying it, so r must stay untouched until parsing
    // ends. A body that is not JSON gives a null document, whose object is empty; the member is
    // then not a string and the download ends in the error below.
    const QJsonValue contenido = envoltura.object().value(QLatin1StringView("Content"));
    // Base64 is ASCII: any other character turns into '?' here and fails the decoding below.
    const QByteArray texto = contenido.isString() ? contenido.toString().toLatin1() : QByteArray();
    const std::string_view vista(texto.constData(), static_cast<std::size_t>(texto.size()));
    if (!contenido.isString() || !seguridad::de_base64(vista, d.bytes)) {
        // Decoding may have written part of the output before failing; clearing it keeps a failed
        // result from carrying half a document.
        d.bytes.clear();
        d.error = "La descarga no trajo el documento.";
        return d;
    }
    d.exito = true;
    // The service's own Base64 is kept instead of encoding the decoded bytes again.
    d.base64.assign(vista);
    return d;
}

} // namespace

// Both destinations are created on the first call, whichever is asked for. The reference is to the
// shared object, so a change made through it affects later requests in that mode.
servicio::Destino& destino(bool sandbox)
{
    static servicio::Destino pruebas(URL_SANDBOX);
    static servicio::Destino produccion(URL_PRODUCCION);
    return sandbox ? pruebas : produccion;
}

std::string dos_decimales(double monto)
{
    char buf[64];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, centavos_del_texto_decimal(monto), std::chars_format::fixed, 2);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.00");
}

ordered_json construir_cfdi(const EmisorCfdi& emisor, const ReceptorCfdi& receptor,
                            const std::vector<LineaCfdi>& lineas, const std::string& forma_pago,
                            const std::string& metodo_pago, const std::string& serie,
                            const std::string& folio)
{
    ordered_json c;
    c["Receiver"] = ordered_json{{"Name", receptor.nombre},
                                 {"CfdiUse", receptor.uso_cfdi},
                                 {"Rfc", receptor.rfc},
                                 {"FiscalRegime", receptor.regimen_fiscal},
                                 {"TaxZipCode", receptor.codigo_postal}};
    c["CfdiType"] = "I";
    c["ExpeditionPlace"] = emisor.codigo_postal;
    // The issuer block is left out when no regime is set, while an empty series or folio is sent
    // as an explicit null.
    if (!emisor.regimen_fiscal.empty()) {
        c["Issuer"] = ordered_json{{"FiscalRegime", emisor.regimen_fiscal}};
    }
    c["Serie"] = serie.empty() ? ordered_json(nullptr) : ordered_json(serie);
    c["Folio"] = folio.empty() ? ordered_json(nullptr) : ordered_json(folio);
    c["PaymentForm"] = forma_pago;
    c["PaymentMethod"] = metodo_pago;
    c["Exportation"] = "01";
    ordered_json items = ordered_json::array();
    for (const auto& l : lineas) {
        // The line's subtotal is the amount before tax, already discounted. With quantity 2, price
        // 60 and subtotal 100, at the 0.16 rate sent below: s = 100, iva = 16, importe = 120, so
        // the item shows Subtotal 120.00, Discount 20.00 and Total 116.00.
        const double s = centavos_del_texto_decimal(l.subtotal);
        const double iva = centavos_del_texto_decimal(s * IVA_TASA);
        const double importe = centavos_del_texto_decimal(l.cantidad * l.precio_unitario);
        ordered_json it;
        char cantidad[64];
        const auto rc = std::to_chars(cantidad, cantidad + sizeof cantidad, l.cantidad);
        it["Quantity"] = std::string(cantidad, rc.ptr);
        // The line's code wins, then the issuer's, then the constant. The unit below is resolved
        // separately, so a line may bring its own product code and still take the issuer's unit.
        it["ProductCode"] = !l.clave_prod_serv.empty()        ? l.clave_prod_serv
                            : !emisor.clave_prod_serv.empty() ? emisor.clave_prod_serv
                                                              : std::string(CLAVE_PROD_SERV_RESTAURANTE);
        it["UnitCode"] = !l.clave_unidad.empty()        ? l.clave_unidad
                         : !emisor.clave_unidad.empty() ? emisor.clave_unidad
                                                        : std::string(CLAVE_UNIDAD_SERVICIO);
        it["Unit"] = "Unidad de servicio";
        it["Description"] = l.descripcion;
        it["IdentificationNumber"] = "";
        it["UnitPrice"] = dos_decimales(l.precio_unitario);
        // Only a positive difference is a discount. Three at 33.33 make 99.99 against a subtotal
        // of 100.00: the else branch sends 100.00, so no negative discount appears.
        if (importe > s) {
            it["Subtotal"] = dos_decimales(importe);
            it["Discount"] = dos_decimales(importe - s);
        } else {
            it["Subtotal"] = dos_decimales(s);
        }
        it["TaxObject"] = "02";
        it["Taxes"] = ordered_json::array({ordered_json{{"Name", "IVA"},
                                                        {"Rate", "0.16"},
                                                        {"Total", dos_decimales(iva)},
                                                        {"Base", dos_decimales(s)},
                                                        {"IsRetention", "false"},
                                                        {"IsFederalTax", "true"}}});
        // Adds two amounts already rounded to cents, so Total agrees with the Base and tax printed
        // in the same item.
        it["Total"] = dos_decimales(s + iva);
        items.push_back(std::move(it));
    }
    c["Items"] = std::move(items);
    return c;
}

ResultadoPac timbrar_cfdi(const ordered_json& cuerpo, const std::string& usuario,
                          const std::string& contrasena, bool sandbox)
{
    auto p = peticion("POST", "/3/cfdis", usuario, contrasena, sandbox, 30);
    p.encabezados.emplace_back("Content-Type", "application/json");
    // Invalid UTF-8 in a name or description is replaced by the substitution character; the
    // default handler would throw instead of sending.
    p.cuerpo = cuerpo.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    ResultadoPac r{leer(http::enviar(p)), {}};
    // The stamp is read only from a successful answer; after a failure it stays empty.
    if (r.exito) {
        r.timbre = leer_timbre(r.datos);
    }
    return r;
}

Timbre leer_timbre(const ordered_json& respuesta)
{
    // Tolerates any shape of answer: a value that is not an object, or lacks the member, gives an
    // empty string instead of an exception.
    const auto miembro = [](const ordered_json& o, const char* nombre) {
        return o.is_object() ? servicio::primer_miembro(o, {nombre}).value_or(std::string()) : std::string();
    };
    Timbre t;
    t.id = miembro(respuesta, "Id");
    t.serie = miembro(respuesta, "Serie");
    t.folio = miembro(respuesta, "Folio");
    if (respuesta.is_object()) {
        const auto c = respuesta.find("Complement");
        if (c != respuesta.end() && c->is_object()) {
            const auto sello = c->find("TaxStamp");
            if (sello != c->end()) {
                t.uuid = miembro(*sello, "Uuid");
            }
        }
    }
    return t;
}

DescargaCfdi descargar_representacion(const std::string& cfdi_id, const std::string& formato,
                                      const std::string& usuario, const std::string& contrasena, bool sandbox,
                                      const std::string& tipo)
{
    return leer_descarga(
        http::enviar(peticion_de_descarga(cfdi_id, formato, usuario, contrasena, sandbox, tipo)));
}

DocumentosCfdi descargar_documentos(const std::string& cfdi_id, const std::string& usuario,
                                    const std::string& contrasena, bool sandbox)
{
    // The XML downloads and is read on a thread of its own; the PDF is asked for as soon as the
    // service began to answer the XML (or that request ended), so the requests keep their order
    // while the two transfers overlap.
    std::promise<void> empezo;
    std::future<void> xml_empezado = empezo.get_future();
    // avisar runs from the response callback and again once the request ends. A second set_value
    // on the same promise would throw, so the flag lets only the first through.
    std::once_flag una_vez;
    auto avisar = [&] { std::call_once(una_vez, [&] { empezo.set_value(); }); };
    http::Peticion xml = peticion_de_descarga(cfdi_id, "xml", usuario, contrasena, sandbox, "issued");
    xml.al_empezar_respuesta = avisar;
    auto bajar_xml = [&] {
        http::Respuesta r = http::enviar(xml); // never throws
        avisar();                              // the PDF's wait below ends even when the XML got no answer
        return leer_descarga(std::move(r));
    };
    DocumentosCfdi docs;
    // Declared after everything bajar_xml captures by reference: if the PDF step throws, this
    // future is destroyed first and its destructor waits for the thread while those locals still
    // exist.
    std::future<DescargaCfdi> xml_leido;
    try {
        // The async policy is essential: a deferred task would not start until get(), and the wait
        // below would never end.
        xml_leido = std::async(std::launch::async, bajar_xml);
    } catch (const std::system_error&) {
        // No thread to spare: one after the other.
        docs.xml = bajar_xml();
    }
    // Returns at once after the one-by-one path, because bajar_xml has already given the signal.
    xml_empezado.wait();
    docs.pdf = leer_descarga(
        http::enviar(peticion_de_descarga(cfdi_id, "pdf", usuario, contrasena, sandbox, "issued")));
    // No future was assigned if the thread could not start; docs.xml is already filled in that
    // case.
    if (xml_leido.valid()) {
        docs.xml = xml_leido.get();
    }
    return docs;
}

PruebaPac probar_credenciales(const std::string& usuario, const std::string& contrasena, bool sandbox)
{
    const auto r =
        http::enviar(peticion("GET", "/catalogs/FiscalRegimens", usuario, contrasena, sandbox, 15));
    // Rejected credentials are told apart first to get their own message. The status counts only
    // when the transport did not fail; everything else, such as a timeout or a 500, is worded by
    // leer.
    if (r.falla == http::Falla::ninguna && (r.estado == 401 || r.estado == 403)) {
        return {false, "Usuario o contraseña incorrectos."};
    }
    if (r.falla == http::Falla::ninguna && r.estado < 400) {
        return {true, "Conexión exitosa: las credenciales son válidas."};
    }
    return {false, leer(r).error()};
}

} // namespace velmora::cfdi
