/*
 * Issues the electronic invoice (CFDI) of one sale through Facturama and records how it went. The
 * constructor ends in one of three ways: the sale does not exist, it is already invoiced and a
 * notice is shown, or the receiver's form appears. _generar() checks the form and the settings,
 * builds the document and sends it from a background job; the answer comes back to al_timbrar(),
 * or to sin_respuesta() when nobody can tell whether the invoice exists. m_estado rules the
 * exchange: while it is `timbrando` the window neither sends again nor closes, and `muerto` ends
 * stamping from this window.
 */
#include "qt_ui/caja/factura_qt.h"

#include "caja/cfdi.h"
#include "datos/database.h"
#include "datos/rutas.h"
#include "datos/seguridad.h"
#include "escritorio/texto_qt.h"
#include "qt_ui/caja/cobros_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/selector_archivos_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"

#include <QByteArrayView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <filesystem>
#include <stdexcept>

namespace velmora {

namespace {

QLabel* etiqueta(QWidget* padre, const QString& texto, const QString& nombre = QStringLiteral("etiqueta"))
{
    auto* l = new QLabel(texto, padre);
    l->setObjectName(nombre);
    l->setWordWrap(true);
    return l;
}

// Each entry shows "key - name" but carries the bare key as its data, which is what _generar()
// reads back. A key that is not in the catalogue leaves the first entry selected.
template <class Catalogo>
QComboBox* lista_de(QWidget* padre, const Catalogo& catalogo, const std::string& elegida)
{
    auto* c = new QComboBox(padre);
    // The longest regime name would otherwise set the dialog's width.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(36);
    int fila = 0;
    for (const auto& [clave, nombre] : catalogo) {
        if (clave == elegida) {
            // The entry has not been added yet, so the current count is the row it is about to
            // take.
            fila = c->count();
        }
        c->addItem(QStringLiteral("%1 - %2").arg(q(clave), q(nombre)), q(clave));
    }
    c->setCurrentIndex(fila);
    return c;
}

// An empty value of an existing client takes the fallback too.
std::string o_bien(const std::optional<Fila>& cliente, std::string_view campo, const std::string& si_no)
{
    if (!cliente) {
        return si_no;
    }
    // Trimmed first, so a field holding nothing but blanks also takes the fallback.
    const std::string v = QString::fromStdString(cliente->texto(campo)).trimmed().toStdString();
    return v.empty() ? si_no : v;
}

// The XML's bytes as UTF-8 text, bad bytes replaced (and a leading BOM dropped), the way
// QString reads them; text that is already clean is kept as it is, without a round trip.
std::string texto_utf8(std::string bytes)
{
    // The view does not own the bytes; `bytes` must stay unchanged until the conversion below is
    // done.
    const QByteArrayView vista(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (vista.isValidUtf8() && !vista.startsWith("\xEF\xBB\xBF")) {
        // `bytes` is a by-value parameter, so returning it moves the text out; a caller that moved
        // it in pays for no copy of the document.
        return bytes;
    }
    return QString::fromUtf8(vista).toStdString();
}

} // namespace

// What the worker brings back: the stamping and the two downloads.
struct DialogoGenerarFactura::Resultado
{
    // The stamping decides the outcome. The other two are filled in just when it succeeded and
    // returned an id, and a failed download does not undo an invoice that already exists.
    cfdi::ResultadoPac timbrado;
    cfdi::DescargaCfdi xml;
    cfdi::DescargaCfdi pdf;
};

// Decides which window the user gets. m_valido and m_ya_facturada record the decision, and
// _generar() checks both again before it does anything.
DialogoGenerarFactura::DialogoGenerarFactura(QWidget* padre, Database& db, std::int64_t venta_id,
                                             Pantalla::EmpleadoGetter empleado_getter)
    : Dialogo(padre, QString::asprintf("Generar factura — venta #%06lld", static_cast<long long>(venta_id)),
              QStringLiteral("🧾"))
    , m_db(db)
    , m_venta_id(venta_id)
    , m_empleado_getter(std::move(empleado_getter))
{
    setMinimumWidth(460);
    poner_encabezado();
    auto [venta, lineas] = m_db.obtener_venta(venta_id);
    if (!venta) {
        // A constructor cannot refuse to open the window, so this flag makes exec() and open() end
        // as rejected without showing it. The message hangs from the parent because this dialog is
        // not on screen.
        m_valido = false;
        messagebox::showerror(QStringLiteral("Error"), QStringLiteral("La venta no existe."), padre);
        terminar();
        return;
    }
    m_total = venta->real("total");
    const Filas cfdis = m_db.cfdis_por_venta(venta_id); // newest first
    // The whole history is searched: one stamped record blocks a new invoice even if later
    // attempts were recorded after it.
    for (const auto& c : cfdis) {
        if (c.texto("estado") == "timbrada") {
            m_ya_facturada = true;
            armar_facturada(c);
            terminar();
            return;
        }
    }
    // For the warning just the newest record counts: an unanswered attempt followed by a plain
    // error no longer raises it. The empty check has to come first, since front() needs an
    // element.
    armar_formulario(*venta, !cfdis.empty() && cfdis.front().texto("estado") == "sin_respuesta");
    terminar();
}

// The notice for a sale already invoiced. No stamping button is created here, which is why
// poner_boton() checks m_timbrar before using it.
void DialogoGenerarFactura::armar_facturada(const Fila& timbrada)
{
    auto* cuerpo = poner_cuerpo(24, 18, 24, 20);
    auto* aviso = new QLabel(QStringLiteral("⚠ Esta venta ya tiene una factura timbrada."), this);
    aviso->setWordWrap(true);
    aviso->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(estilos_qt::PELIGRO));
    cuerpo->addWidget(aviso);
    cuerpo->addSpacing(10);
    const std::string uuid = timbrada.texto("uuid");
    const std::string folio = timbrada.texto("folio");
    auto* datos =
        etiqueta(this,
                 QStringLiteral("UUID: %1\nFolio: %2\nFecha: %3")
                     .arg(uuid.empty() ? QStringLiteral("(no disponible)") : q(uuid),
                          folio.empty() ? QStringLiteral("-") : q(folio), q(timbrada.texto("fecha"))),
                 QStringLiteral("ayuda"));
    // Without wrapping the UUID stays on one line, and it can be selected with the mouse to copy
    // it.
    datos->setWordWrap(false);
    datos->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cuerpo->addWidget(datos);
    cuerpo->addSpacing(10);
    cuerpo->addWidget(
        etiqueta(this,
                 QStringLiteral("Volver a generarla crearía una segunda factura fiscal real para la "
                                "misma venta. Si necesitas cancelarla o corregirla, hazlo directamente "
                                "en tu cuenta de Facturama."),
                 QStringLiteral("ayuda")));
    cuerpo->addStretch(1);
    auto* fila = new QHBoxLayout;
    fila->addStretch(1);
    m_cancelar = _boton(
        QStringLiteral("Cerrar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON));
    fila->addWidget(m_cancelar);
    cuerpo->addLayout(fila);
}

// Fills the form from the sale's client, or with the general public's data when the sale has none.
// The user may change it all; _generar() reads the widgets, not the client.
void DialogoGenerarFactura::armar_formulario(const Fila& venta, bool sin_respuesta)
{
    m_hubo_sin_respuesta = sin_respuesta;
    std::optional<Fila> cliente;
    if (const auto id = venta.entero_opt("cliente_id")) {
        cliente = m_db.obtener_cliente(*id);
    }
    auto* cuerpo = poner_cuerpo(24, 18, 24, 20);
    m_aviso = new QLabel(QString::fromUtf8(factura_qt::AVISO_SIN_RESPUESTA), this);
    m_aviso->setWordWrap(true);
    m_aviso->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 600; padding-bottom: 8px;").arg(estilos_qt::PELIGRO));
    // The warning is created in both cases and just hidden when not needed, because
    // sin_respuesta() may have to show it later in this same window.
    m_aviso->setVisible(sin_respuesta);
    cuerpo->addWidget(m_aviso);

    auto* total = new QLabel(QStringLiteral("Total de la venta: $%1").arg(monto_con_comas_q(m_total)), this);
    total->setStyleSheet(QStringLiteral("font-weight: 600; font-size: %1pt;").arg(estilos_qt::PT_MEDIANA));
    cuerpo->addWidget(total);
    cuerpo->addSpacing(8);

    auto campo = [&](const QString& rotulo, QWidget* w) {
        cuerpo->addWidget(etiqueta(this, rotulo));
        cuerpo->addWidget(w);
    };
    m_rfc = new QLineEdit(q(o_bien(cliente, "rfc", cfdi::RFC_PUBLICO_GENERAL)), this);
    campo(QStringLiteral("RFC del receptor *"), m_rfc);
    // The name does not go through o_bien(): a client stored without a name leaves the box empty,
    // and _generar() then asks for it instead of invoicing under the general public's name.
    m_nombre =
        new QLineEdit(cliente ? q(cliente->texto("nombre")) : QStringLiteral("PUBLICO EN GENERAL"), this);
    campo(QStringLiteral("Nombre o razón social *"), m_nombre);
    m_regimen = lista_de(this, cfdi::REGIMENES_FISCALES, o_bien(cliente, "regimen_fiscal", "616"));
    campo(QStringLiteral("Régimen fiscal *"), m_regimen);
    m_uso = lista_de(this, cfdi::USOS_CFDI, o_bien(cliente, "uso_cfdi", "S01"));
    campo(QStringLiteral("Uso de CFDI *"), m_uso);
    // There is no fallback for the postal code, so when the client has none the user has to type
    // it before stamping.
    m_cp = new QLineEdit(q(o_bien(cliente, "codigo_postal_fiscal", "")), this);
    campo(QStringLiteral("Código postal fiscal *"), m_cp);
    m_estado_linea = etiqueta(this, {}, QStringLiteral("ayuda"));
    cuerpo->addWidget(m_estado_linea);

    cuerpo->addSpacing(12);
    auto* fila = new QHBoxLayout;
    fila->addStretch(1);
    m_timbrar = _boton(QString::fromUtf8(factura_qt::TEXTO_LISTO), estilos_qt::EXITO, [this] { _generar(); });
    m_cancelar = _boton(
        QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON));
    fila->addWidget(m_timbrar);
    fila->addWidget(m_cancelar);
    cuerpo->addLayout(fila);
}

// An absent getter and a getter that returns nobody both give an empty name.
std::string DialogoGenerarFactura::empleado() const
{
    if (!m_empleado_getter) {
        return {};
    }
    return m_empleado_getter().value_or(std::string());
}

// Changes the state and the buttons together, so what the user can press agrees with what
// _generar(), reject() and closeEvent() allow.
void DialogoGenerarFactura::poner_boton(Boton estado)
{
    m_estado = estado;
    if (!m_timbrar) {
        return;
    }
    switch (estado) {
    case Boton::listo:
        m_timbrar->setText(QString::fromUtf8(factura_qt::TEXTO_LISTO));
        m_timbrar->setEnabled(true);
        break;
    case Boton::timbrando:
        m_timbrar->setText(QString::fromUtf8(factura_qt::TEXTO_TIMBRANDO));
        m_timbrar->setEnabled(false);
        break;
    // Leaves the text alone: the callers that keep the window open set their own afterwards, to
    // say why the button is dead.
    case Boton::muerto:
        m_timbrar->setEnabled(false);
        break;
    }
    // Closing is blocked just while the request is under way; in the `muerto` state the user can
    // still leave.
    m_cancelar->setEnabled(estado != Boton::timbrando);
}

// Runs in order: confirmation, receiver, account and issuer, lines, sending. Each failed check
// returns while the state is still `listo`, so the user can correct the data and press again.
void DialogoGenerarFactura::_generar()
{
    if (!m_valido || m_ya_facturada || m_estado != Boton::listo) {
        return;
    }
    // An earlier attempt got no answer and may have produced a real invoice. Sending again without
    // looking could create a second one for the same sale.
    if (m_hubo_sin_respuesta &&
        !messagebox::askyesno(QStringLiteral("Confirmar"),
                              QStringLiteral("¿Ya revisaste en Facturama que esta venta no tiene factura?"),
                              this)) {
        return;
    }
    // 1. The receiver.
    cfdi::ReceptorCfdi receptor;
    receptor.rfc = m_rfc->text().trimmed().toUpper().toStdString();
    receptor.nombre = m_nombre->text().trimmed().toStdString();
    const QString cp = m_cp->text().trimmed();
    receptor.codigo_postal = cp.toStdString();
    if (receptor.rfc.empty() || receptor.nombre.empty() || cp.isEmpty()) {
        messagebox::showerror(QStringLiteral("Faltan datos"),
                              QStringLiteral("Todos los campos marcados con * son obligatorios."), this);
        return;
    }
    // The code stays as text throughout, so "06000" keeps its leading zero; "6000" is refused for
    // having four digits.
    static const QRegularExpression cinco_digitos(QStringLiteral("^[0-9]{5}$"));
    if (!cinco_digitos.match(cp).hasMatch()) {
        messagebox::showerror(QStringLiteral("Error"),
                              QStringLiteral("El código postal fiscal debe tener 5 dígitos."), this);
        return;
    }
    receptor.regimen_fiscal = m_regimen->currentData().toString().toStdString();
    receptor.uso_cfdi = m_uso->currentData().toString().toStdString();

    // 2. The account and the issuer.
    const std::string cuenta_texto = m_db.get_config("config_facturacion").value_or(std::string());
    if (cuenta_texto.empty()) {
        messagebox::showerror(
            QStringLiteral("Falta configuración"),
            QStringLiteral("Configura primero Configuración > Mi Sistema > Facturación (CFDI) con "
                           "tus credenciales de Facturama."),
            this);
        return;
    }
    cfdi::EmisorCfdi emisor;
    emisor.codigo_postal = m_db.get_config("codigo_postal_farmacia").value_or(std::string());
    if (emisor.codigo_postal.empty()) {
        messagebox::showerror(
            QStringLiteral("Falta configuración"),
            QStringLiteral("Falta el código postal del establecimiento — captúralo en Configuración "
                           "> Mi Sistema > Modificar información de tienda."),
            this);
        return;
    }
    // With exceptions turned off, broken text gives a discarded value, for which is_object() is
    // false. Broken text and valid JSON of another kind therefore end in the same message.
    const auto cuenta = nlohmann::json::parse(cuenta_texto, nullptr, false);
    if (!cuenta.is_object()) {
        messagebox::showerror(
            QStringLiteral("Error"),
            QStringLiteral("La configuración de facturación es inválida. Vuelve a configurarla."), this);
        return;
    }
    // A missing key or a value that is not text gives an empty string; get<std::string>() on
    // another type would throw.
    auto texto_de = [&](const char* m) {
        return cuenta.contains(m) && cuenta[m].is_string() ? cuenta[m].get<std::string>() : std::string();
    };
    const std::string usuario = texto_de("usuario");
    std::string contrasena = texto_de("contrasena");
    if (!contrasena.empty()) {
        contrasena = seguridad::descifrar_texto(contrasena);
    }
    // Test mode unless the setting is exactly the boolean false. A missing key, or "false" written
    // as text, stays in test mode, so real invoices need an explicit choice.
    const bool sandbox =
        !cuenta.contains("sandbox") || !cuenta["sandbox"].is_boolean() || cuenta["sandbox"].get<bool>();
    emisor.regimen_fiscal = m_db.get_config("regimen_fiscal_farmacia").value_or(std::string());
    emisor.clave_prod_serv = m_db.get_config("clave_prod_serv_default").value_or(std::string());
    emisor.clave_unidad = m_db.get_config("clave_unidad_default").value_or(std::string());

    // 3. The lines, read again: the sale cannot change, its products may.
    auto [venta, detalle] = m_db.obtener_venta(m_venta_id);
    std::vector<cfdi::LineaCfdi> lineas;
    for (const auto& d : detalle) {
        cfdi::LineaCfdi l;
        l.descripcion = d.texto("nombre_producto");
        l.cantidad = d.real("cantidad");
        l.precio_unitario = d.real("precio_unitario");
        l.subtotal = d.real("subtotal");
        if (const auto vid = d.entero_opt("variante_id")) {
            // Each link may be missing: the line may have no variant, and the variant or its
            // product may not be found. The line is still invoiced, with its two product codes
            // left empty.
            if (const auto variante = m_db.obtener_variante(*vid)) {
                if (const auto pid = variante->entero_opt("producto_id")) {
                    if (const auto producto = m_db.obtener_producto(*pid)) {
                        l.clave_prod_serv = producto->texto("clave_prod_serv");
                        l.clave_unidad = producto->texto("clave_unidad");
                    }
                }
            }
        }
        lineas.push_back(std::move(l));
    }
    // Built before the job starts, so the worker needs neither the database nor the widgets.
    const auto cuerpo = cfdi::construir_cfdi(emisor, receptor, lineas);

    // 4. Disabled before anything is sent: a second click sends nothing.
    poner_boton(Boton::timbrando);
    m_estado_linea->setText(QStringLiteral("Enviando al PAC, un momento..."));
    // Copied for the callbacks, so the record keeps the receiver that was sent even if the boxes,
    // which stay enabled, are edited during the wait.
    const std::string rfc = receptor.rfc;
    const std::string nombre = receptor.nombre;
    // The job captures copies and not `this`, so it touches nothing of the dialog; just the two
    // callbacks that follow use it.
    m_trabajos.iniciar<Resultado>(
        [cuerpo, usuario, contrasena, sandbox] {
            Resultado r;
            r.timbrado = cfdi::timbrar_cfdi(cuerpo, usuario, contrasena, sandbox);
            if (r.timbrado.exito) {
                const std::string& id = r.timbrado.timbre.id;
                // The documents are requested by id, so without one there is nothing to download
                // and both results stay as they were created.
                if (!id.empty()) {
                    auto docs = cfdi::descargar_documentos(id, usuario, contrasena, sandbox);
                    r.xml = std::move(docs.xml);
                    r.pdf = std::move(docs.pdf);
                }
            }
            return r;
        },
        [this, rfc, nombre](Resultado r) { al_timbrar(std::move(r), rfc, nombre); },
        // The worker failed: whether the service stamped is unknown.
        [this, rfc, nombre] { sin_respuesta("Falla interna al timbrar.", rfc, nombre); },
        QStringLiteral("timbrado de la venta %1").arg(m_venta_id));
}

// For the case where an invoice may or may not exist. The button stays dead in this window, and
// the record left behind makes the next window opened for this sale warn and ask before sending.
void DialogoGenerarFactura::sin_respuesta(const std::string& texto, const std::string& rfc,
                                          const std::string& nombre)
{
    poner_boton(Boton::muerto);
    m_timbrar->setText(QString::fromUtf8(factura_qt::TEXTO_SIN_RESPUESTA));
    m_estado_linea->clear();
    m_aviso->show();
    // Recorded before the message box, which waits for the user: the row is what carries the doubt
    // over to the next time.
    errores::proteger(
        [&] {
            m_db.registrar_cfdi(m_venta_id, "sin_respuesta", rfc, nombre, m_total, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt, texto, empleado());
        },
        QStringLiteral("registro del timbrado sin respuesta"));
    messagebox::showwarning(QStringLiteral("⚠ No se supo si se timbró"),
                            QString::fromUtf8(factura_qt::AVISO_SIN_RESPUESTA), this);
}

// Three outcomes: unknown, which goes to sin_respuesta(); refused, which allows another attempt;
// and stamped, which is recorded and closes the window.
void DialogoGenerarFactura::al_timbrar(Resultado r, const std::string& rfc, const std::string& nombre)
{
    if (!r.timbrado.exito) {
        // This has to be looked at before treating the failure as a refusal, because offering a
        // retry here could lead to two invoices.
        if (r.timbrado.incierto) {
            sin_respuesta(r.timbrado.error(), rfc, nombre);
            return;
        }
        // The service did not stamp, so the button comes back and the same form can be corrected
        // and sent again. The row marked "error" is history and does not block later attempts.
        poner_boton(Boton::listo);
        m_estado_linea->clear();
        errores::proteger(
            [&] {
                m_db.registrar_cfdi(m_venta_id, "error", rfc, nombre, m_total, std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, std::nullopt, r.timbrado.error(), empleado());
            },
            QStringLiteral("registro del timbrado fallido"));
        messagebox::showerror(QStringLiteral("Error al timbrar"), q(r.timbrado.error()), this);
        return;
    }
    const std::string& uuid = r.timbrado.timbre.uuid;
    const std::string& serie = r.timbrado.timbre.serie;
    const std::string& folio = r.timbrado.timbre.folio;
    // The documents go to the row as they came, without copies.
    std::optional<std::string> xml = std::string();
    // A failed download does not stop the record: the column gets an empty text and the UUID,
    // series and folio are saved all the same.
    if (r.xml.exito) {
        xml = texto_utf8(std::move(r.xml.bytes));
    }
    std::optional<std::string> pdf_base64 = std::string();
    if (r.pdf.exito) {
        // Just the base64 form is moved out; r.pdf.bytes must remain whole because the file is
        // written from it further down.
        pdf_base64 = std::move(r.pdf.base64);
    }
    // The invoice already exists at this point, so a failed save must not look like a failed
    // stamping. The button dies, the message gives the UUID to write down, and the window stays
    // open instead of being accepted.
    try {
        m_db.registrar_cfdi(m_venta_id, "timbrada", rfc, nombre, m_total, uuid, serie, folio, xml, pdf_base64,
                            std::nullopt, empleado());
    } catch (const std::exception& e) {
        poner_boton(Boton::muerto);
        m_timbrar->setText(QString::fromUtf8(factura_qt::TEXTO_YA_TIMBRADA));
        m_estado_linea->clear();
        const QString u = uuid.empty() ? QStringLiteral("(no disponible)") : q(uuid);
        messagebox::showerror(
            QStringLiteral("⚠ Se timbró pero no se guardó localmente"),
            QStringLiteral(
                "La factura SÍ se timbró correctamente con el PAC (UUID: %1), pero no se pudo guardar el "
                "registro local:\n%2\n\nNO vuelvas a generar la factura para esta venta — ya existe. "
                "Anota este UUID y contacta a soporte.")
                .arg(u, errores::texto_de(e)),
            this);
        return;
    }
    m_ya_facturada = true;
    poner_boton(Boton::muerto);
    m_estado_linea->clear();
    // The row is already stored with the PDF in base64, so the copy on disk is an extra:
    // cancelling it does not lose the invoice.
    if (r.pdf.exito && !r.pdf.bytes.empty()) {
        errores::proteger([&] { guardar_pdf_timbrado(r.pdf.bytes); },
                          QStringLiteral("guardado de la factura"));
    }
    messagebox::showinfo(QStringLiteral("Factura timbrada"),
                         QStringLiteral("La factura se timbró correctamente.\nUUID: %1")
                             .arg(uuid.empty() ? QStringLiteral("(no disponible)") : q(uuid)),
                         this);
    accept();
}

// Proposes a name with the sale number in six digits, such as factura_venta_000123.pdf for sale
// 123, in the invoices folder, which is created if missing.
void DialogoGenerarFactura::guardar_pdf_timbrado(const std::string& pdf)
{
    const auto carpeta = rutas::facturas_dir();
    std::filesystem::create_directories(carpeta);
    const QString inicial =
        QDir(QString::fromStdString(carpeta.string()))
            .filePath(QString::asprintf("factura_venta_%06lld.pdf", static_cast<long long>(m_venta_id)));
    const QString ruta = selector_archivos_qt::elegir_para_guardar(this, QStringLiteral("Guardar factura"),
                                                                   inicial, QString::fromLatin1(FILTRO_PDF));
    // An empty path means the user cancelled, which is not an error.
    if (ruta.isEmpty()) {
        return;
    }
    QFile f(ruta);
    // QFile buffers what is written, so a full disk may show up no earlier than flush(); closing
    // in the destructor would not report it. The count is compared because write() can accept
    // fewer bytes than asked.
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(pdf.data(), static_cast<qint64>(pdf.size())) != static_cast<qint64>(pdf.size()) ||
        !f.flush()) {
        throw std::runtime_error("No se pudo escribir la factura en " + ruta.toStdString() + ": " +
                                 f.errorString().toStdString());
    }
}

// With no sale to invoice it returns at once as rejected, so callers handle it like a cancelled
// window.
int DialogoGenerarFactura::exec()
{
    if (!m_valido) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return Dialogo::exec();
}

void DialogoGenerarFactura::open()
{
    if (!m_valido) {
        // open() returns nothing, so the caller learns the outcome from signals: done() emits
        // them, while the setResult() used in exec() would not.
        done(QDialog::Rejected);
        return;
    }
    Dialogo::open();
}

// The answer is recorded by callbacks that use this dialog, so it has to stay until they have run.
void DialogoGenerarFactura::reject()
{
    // Escape, "Cancelar" and the close button: nothing while the service is being asked.
    if (m_estado == Boton::timbrando) {
        return;
    }
    Dialogo::reject();
}

void DialogoGenerarFactura::closeEvent(QCloseEvent* evento)
{
    if (m_estado == Boton::timbrando) {
        // Ignoring the event keeps the window open; an accepted close event would hide it without
        // going through the check in reject().
        evento->ignore();
        return;
    }
    Dialogo::closeEvent(evento);
}

} // namespace velmora
