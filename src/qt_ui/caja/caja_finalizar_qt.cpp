/*
 * Runs the checkout window: it prices a cart or a bill, takes method, cash and tip, can charge a
 * card terminal, and records the sale. A change of client or method ends in _precio, which asks
 * the database for the figures, gives them to m_calculo and repaints. A terminal charge goes from
 * a prepared request to a start run by m_trabajos, then to a log row and a modal wait. Its
 * approval is held in this window until _confirmar links it to the stored sale or a changed total
 * voids it. The terminal is reached through replaceable functions.
 */
#include "qt_ui/caja/caja_finalizar_qt.h"

#include "datos/database.h"
#include "datos/mesas_comun.h"
#include "escritorio/texto_qt.h"
#include "qt_ui/caja/caja_qt.h"
#include "qt_ui/caja/cobros_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/logo_qt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

QLabel* etiqueta_de_fila(const QString& texto, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setObjectName(QStringLiteral("etiqueta"));
    l->setMinimumWidth(260);
    return l;
}

QString estilo_propina(bool elegido)
{
    return elegido ? estilos_qt::estilo_boton(mesas_comun::COLOR_PERSONA, QStringLiteral("white"))
                   : estilos_qt::estilo_boton(estilos_qt::FONDO_ALT, QString(estilos_qt::TEXTO_BOTON));
}

// Clears a flag when it goes out of scope, however the action ends.
struct Bandera
{
    // Keeps a reference, so the flag must outlive this object. The destructor writes false rather
    // than the earlier value, so two of these nested on one flag would clear it too soon.
    explicit Bandera(bool& b)
        : m_b(b)
    {
        m_b = true;
    }
    ~Bandera() { m_b = false; }
    bool& m_b;
};

} // namespace

// ---- the terminal seam ----

namespace terminal_de_cobro {

namespace {

// The configured reader behind the seam.
class CobradorDeProveedor : public CobradorTerminal
{
  public:
    // The terminal's configuration is read once, here; a change made later reaches only a cobrador
    // built after it.
    CobradorDeProveedor(Database& db, Pantalla::EmpleadoGetter empleado)
        : m_cobrador(db, cargar_config_terminal(db), std::move(empleado))
    {
    }
    std::function<InicioCobro()> inicio(double monto, const std::string& descripcion) override
    {
        // The request is kept because registrar pairs the answer with it. inicio must therefore
        // come first, and a second inicio before registrar would replace the request.
        m_peticion = m_cobrador.peticion(monto, descripcion);
        // Captures a copy of the request and not `this`, so the work does not depend on this
        // object while it runs elsewhere.
        return [p = m_peticion] { return ejecutar_inicio(p); };
    }
    std::optional<std::int64_t> registrar(const InicioCobro& inicio) override
    {
        return m_cobrador.registrar_inicio(m_peticion, inicio);
    }
    std::string ultimo_error() const override { return m_cobrador.ultimo_error(); }
    std::pair<std::string, std::string> credencial_y_seguimiento(const std::string& identificador) override
    {
        const auto s = m_cobrador.credencial_y_seguimiento(identificador);
        return {s.credencial, s.identificador};
    }
    std::string proveedor() const override { return m_cobrador.proveedor(); }
    void renovar_clave() override { m_cobrador.renovar_clave(); }

  private:
    velmora::CobradorTerminal m_cobrador;
    PeticionInicio m_peticion;
};

// Built on first use, so it does not depend on the order in which static objects of other files
// are initialised.
Terminal& instalada()
{
    static Terminal t = de_los_proveedores();
    return t;
}

} // namespace

Terminal de_los_proveedores()
{
    Terminal t;
    t.configurada = [](Database& db) { return terminal_configurada(cargar_config_terminal(db)); };
    t.cobrador = [](Database& db, Pantalla::EmpleadoGetter empleado) -> std::unique_ptr<CobradorTerminal> {
        return std::make_unique<CobradorDeProveedor>(db, std::move(empleado));
    };
    t.esperar = [](QWidget* padre, const std::string& proveedor, const std::string& credencial,
                   const std::string& seguimiento, double monto, const std::string& cobro) {
        // The charge's identifier is passed on for "stripe" only; other providers get an empty
        // string. exec then blocks here, with its own event loop, until the waiting window closes.
        DialogoEsperandoCobro espera(padre, proveedor, credencial, seguimiento, monto,
                                     proveedor == "stripe" ? cobro : std::string());
        espera.exec();
        FinDeEspera fin;
        fin.pagado = espera.resultado();
        fin.detalle_error = espera.detalle_error();
        if (espera.respuesta_final()) {
            // Compact JSON with non-ASCII characters left as they are. With `replace`, invalid
            // UTF-8 from the provider becomes a replacement character; the default handler would
            // throw and the outcome of the charge would be lost.
            fin.respuesta_final = espera.respuesta_final()->dump(
                -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        }
        return fin;
    };
    return t;
}

// Returns the previous set so the caller can put it back. An open window keeps the cobrador it
// already has but looks up `esperar` at each charge, so a swap can reach it halfway.
Terminal fijar(Terminal nuevo)
{
    Terminal anterior = std::move(instalada());
    instalada() = std::move(nuevo);
    return anterior;
}

const Terminal& actual() { return instalada(); }

} // namespace terminal_de_cobro

// Widens the dialog to a share of its parent's window, never below its own minimum. With a share
// of 0.6 and a minimum of 880, a 1600-pixel window gives 960 and a 1200-pixel one gives 880, not
// 720. Without a parent, or with one of no width, the size stays as it is.
void _ancho_proporcional(QWidget* dialogo, QWidget* padre, double proporcion)
{
    if (!padre) {
        return;
    }
    const QWidget* ventana = padre->window();
    if (!ventana || ventana->width() <= 0) {
        return;
    }
    const int ancho = std::max(dialogo->minimumWidth(), static_cast<int>(ventana->width() * proporcion));
    dialogo->resize(ancho, dialogo->sizeHint().height());
}

// ---- DialogoClienteRapido ----

DialogoClienteRapido::DialogoClienteRapido(QWidget* padre, Database& db, const QString& sugerido)
    : Dialogo(padre, QStringLiteral("Cliente nuevo"), QStringLiteral("👤"))
    , m_db(db)
{
    setMinimumWidth(440);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(28, 20, 28, 24);
    auto* rejilla = new QGridLayout;
    m_nombre = new QLineEdit(sugerido, this);
    m_telefono = new QLineEdit(this);
    m_correo = new QLineEdit(this);
    const std::pair<const char*, QLineEdit*> campos[] = {
        {"Nombre *", m_nombre}, {"Teléfono", m_telefono}, {"Correo", m_correo}};
    int r = 0;
    for (const auto& [texto, campo] : campos) {
        auto* l = new QLabel(QString::fromUtf8(texto), this);
        l->setObjectName(QStringLiteral("etiqueta"));
        rejilla->addWidget(l, r, 0);
        rejilla->addWidget(campo, r++, 1);
    }
    cuerpo->addLayout(rejilla);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    m_guardar =
        caja_qt::_boton(QStringLiteral("Guardar"), estilos_qt::EXITO,
                        errores::protegida([this] { _guardar(); }), QStringLiteral("white"), false, this);
    botones->addWidget(m_guardar);
    botones->addWidget(caja_qt::_boton(
        QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON), false, this));
    cuerpo->addLayout(botones);
    terminar();
    m_nombre->setFocus();
}

void DialogoClienteRapido::_guardar()
{
    const std::string nombre = m_nombre->text().trimmed().toStdString();
    // The name was trimmed first, so one made only of spaces is refused too.
    if (nombre.empty()) {
        messagebox::showerror(QStringLiteral("Error"), QStringLiteral("El nombre es obligatorio."), this);
        return;
    }
    try {
        const auto id = m_db.agregar_cliente(nombre, m_telefono->text().trimmed().toStdString(),
                                             m_correo->text().trimmed().toStdString(), std::string());
        // Set before accept, because the caller asks for both an accepted dialog and a value in
        // creado().
        m_creado = Creado{id, nombre};
        accept();
    } catch (const ErrorDeRegla& e) {
        // A broken rule leaves the window open with the typed data. Other exceptions go on to the
        // errores::protegida wrapper around the button.
        messagebox::showerror(QStringLiteral("Error"), errores::texto_de(e), this);
    }
}

// ---- DialogoFinalizarVenta ----

namespace {

// Sum before any discount: 2 at 45.50 and 1 at 30 give 121. It only seeds m_calculo; _precio puts
// the database's figures in before the window is shown.
double subtotal_de(const std::vector<RenglonCarrito>& carrito)
{
    double s = 0.0;
    for (const auto& r : carrito) {
        s += static_cast<double>(r.cantidad) * r.precio_unitario;
    }
    return s;
}

} // namespace

// m_calculo is built from the members m_carrito and m_origen, since the parameters have been moved
// from; both must stay declared before it in the class. A requested tip counts only with an
// `origen`. The body builds the rows, sets up the terminal, fills the clients and only then
// connects the signals, so that filling does not trigger pricing; the closing _metodo call does
// the first pricing.
DialogoFinalizarVenta::DialogoFinalizarVenta(QWidget* padre, Database& db,
                                             std::vector<RenglonCarrito> carrito,
                                             Pantalla::EmpleadoGetter empleado_getter,
                                             std::optional<caja::OrigenComanda> origen,
                                             std::optional<double> propina_pedida)
    : Dialogo(padre, QStringLiteral("Finalizar venta"), QStringLiteral("💰"))
    , m_db(db)
    , m_carrito(std::move(carrito))
    , m_empleado(std::move(empleado_getter))
    , m_origen(std::move(origen))
    , m_calculo(subtotal_de(m_carrito), m_origen.has_value(), m_origen ? propina_pedida : std::nullopt)
{
    setMinimumWidth(880);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(24, 14, 24, 16);

    // 1. The total, centred even beside the logo.
    auto* fila_total = new QHBoxLayout;
    QLabel* logo = sistema_qt::etiqueta_de_logo(m_db, ALTO_LOGO_COBRO, false, this);
    if (logo) {
        fila_total->addWidget(logo);
    }
    auto* columna_total = new QVBoxLayout;
    m_total = new QLabel(this);
    m_total->setAlignment(Qt::AlignCenter);
    m_total->setStyleSheet(QStringLiteral("font-size: 30pt; font-weight: bold;"));
    m_ahorro = new QLabel(this);
    m_ahorro->setAlignment(Qt::AlignCenter);
    m_ahorro->setStyleSheet(QStringLiteral("color: %1;").arg(estilos_qt::EXITO));
    columna_total->addWidget(m_total);
    columna_total->addWidget(m_ahorro);
    fila_total->addLayout(columna_total, 1);
    // An empty space as wide as the logo, plus 16 pixels, balances the other side of the row.
    if (logo) {
        fila_total->addSpacing(logo->sizeHint().width() + 16);
    }
    cuerpo->addLayout(fila_total);

    // 2. The client.
    auto* fila_cliente = new QHBoxLayout;
    fila_cliente->addWidget(etiqueta_de_fila(QStringLiteral("Cliente (opcional)"), this));
    m_cliente = new QComboBox(this);
    m_cliente->setEditable(true);
    m_cliente->setInsertPolicy(QComboBox::NoInsert);
    fila_cliente->addWidget(m_cliente, 1);
    m_nuevo = caja_qt::_boton(QStringLiteral("+ Nuevo"), estilos_qt::PRIMARIO,
                              errores::protegida([this] { _nuevo_cliente(); }), QStringLiteral("white"),
                              false, this);
    fila_cliente->addWidget(m_nuevo);
    cuerpo->addLayout(fila_cliente);

    // 3. and 4. The method and the terminal.
    auto* fila_metodo = new QHBoxLayout;
    fila_metodo->addWidget(etiqueta_de_fila(QStringLiteral("Método de pago"), this));
    m_metodo = new QComboBox(this);
    for (const char* m : caja::METODOS_PAGO) {
        m_metodo->addItem(QString::fromUtf8(m));
    }
    fila_metodo->addWidget(m_metodo, 1);
    m_terminal = caja_qt::_boton(QStringLiteral("💳 Cobrar en terminal"), estilos_qt::PRIMARIO,
                                 errores::protegida([this] { _cobrar_en_terminal(); }),
                                 QStringLiteral("white"), false, this);
    fila_metodo->addWidget(m_terminal);
    cuerpo->addLayout(fila_metodo);
    m_estado_terminal = new QLabel(this);
    m_estado_terminal->setWordWrap(true);
    cuerpo->addWidget(m_estado_terminal);

    // 5. The amount received.
    auto* fila_recibido = new QHBoxLayout;
    m_etiqueta_recibido = etiqueta_de_fila(QStringLiteral("Monto con el que paga *"), this);
    fila_recibido->addWidget(m_etiqueta_recibido);
    m_recibido = campos_qt::campo_de_importe(this);
    fila_recibido->addWidget(m_recibido, 1);
    cuerpo->addLayout(fila_recibido);

    // 6. Tips, on a bill only.
    if (m_origen) {
        m_fila_propina = new QHBoxLayout;
        m_fila_propina->addWidget(etiqueta_de_fila(QStringLiteral("Propina"), this));
        for (const auto& b : m_calculo.botones_propina()) {
            auto* boton = new QPushButton(q(b.texto), this);
            // In a dialog, Enter presses an auto-default button; without this, Enter in the amount
            // field could choose a tip.
            boton->setAutoDefault(false);
            boton->setCursor(Qt::PointingHandCursor);
            boton->setMinimumHeight(34);
            // The key is copied into the lambda because the loop's `b` is gone by the time of the
            // click.
            connect(boton, &QPushButton::clicked, this,
                    [this, clave = b.clave] { errores::proteger([&] { elegir_propina(clave); }); });
            m_fila_propina->addWidget(boton);
            m_botones_propina.emplace_back(b.clave, boton);
        }
        m_fila_propina->addStretch(1);
        cuerpo->addLayout(m_fila_propina);
        auto* nota =
            new QLabel(QStringLiteral("Solo si el comensal pide agregarla a su pago. Lo que deje en la mesa "
                                      "es suyo y no pasa por aquí."),
                       this);
        nota->setWordWrap(true);
        estilos_qt::entintar(nota, estilos_qt::GRIS_MEDIO);
        cuerpo->addWidget(nota);
        pintar_propinas();
    }

    // 7. The change.
    m_cambio = new QLabel(this);
    m_cambio->setAlignment(Qt::AlignCenter);
    m_cambio->setStyleSheet(
        QStringLiteral("font-size: 26pt; font-weight: bold; color: %1;").arg(estilos_qt::PELIGRO));
    cuerpo->addWidget(m_cambio);

    // 8. The two large buttons.
    auto* botones = new QHBoxLayout;
    m_confirmar =
        caja_qt::_boton(QStringLiteral("Confirmar venta"), estilos_qt::EXITO,
                        errores::protegida([this] { _confirmar(); }), QStringLiteral("white"), true, this);
    botones->addWidget(m_confirmar, 1);
    botones->addWidget(caja_qt::_boton(
                           QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
                           QString(estilos_qt::TEXTO_BOTON), true, this),
                       1);
    cuerpo->addLayout(botones);

    const auto& terminal = terminal_de_cobro::actual();
    // All three functions must be present before any is used, since calling an empty std::function
    // throws. The configuration is asked last.
    m_terminal_configurada =
        terminal.configurada && terminal.cobrador && terminal.esperar && terminal.configurada(m_db);
    if (m_terminal_configurada) {
        m_cobrador = terminal.cobrador(m_db, m_empleado);
        // A null cobrador counts as no terminal, which keeps the charge button hidden.
        m_terminal_configurada = m_cobrador != nullptr;
    }

    cargar_clientes();
    m_cliente->setCurrentIndex(0);
    connect(m_cliente, &QComboBox::editTextChanged, this,
            [this] { errores::proteger([this] { _precio(); }); });
    connect(m_metodo, &QComboBox::currentIndexChanged, this,
            [this] { errores::proteger([this] { _metodo(); }); });
    connect(m_recibido, &QDoubleSpinBox::valueChanged, this, [this] { pintar_cambio(); });
    // Enter in the amount: one connection confirms (no button is a default).
    if (auto* linea = m_recibido->findChild<QLineEdit*>()) {
        connect(linea, &QLineEdit::returnPressed, this,
                [this] { errores::proteger([this] { _confirmar(); }); });
    }

    terminar();
    _ancho_proporcional(this, padre);
    // Besides showing the right rows, this call computes the first price, so it needs the clients
    // loaded and m_cobrador settled.
    _metodo();
    m_recibido->setFocus();
    encajar_en_la_pantalla(this);
}

// Rebuilds the list and the name-to-row map together. Inactive clients are left out; a repeated
// name is listed once and the map keeps its last row.
void DialogoFinalizarVenta::cargar_clientes()
{
    m_clientes.clear();
    QStringList nombres;
    for (const auto& c : m_db.listar_clientes()) {
        if (c.entero("activo", 1) != 1) {
            continue;
        }
        const std::string nombre = c.texto("nombre");
        if (!m_clientes.count(nombre)) {
            nombres << q(nombre);
        }
        m_clientes.insert_or_assign(nombre, c);
    }
    // Clearing and filling an editable combo changes its text, and each change would otherwise run
    // _precio on a half-filled list.
    const QSignalBlocker bloqueo(m_cliente);
    m_cliente->clear();
    m_cliente->addItem(QString::fromUtf8(caja::CLIENTE_MOSTRADOR));
    m_cliente->addItems(nombres);
}

QString DialogoFinalizarVenta::metodo() const { return m_metodo->currentText(); }

// Matches the whole trimmed text exactly. Free text that names no stored client gives nullopt, and
// the sale then carries the text without a client id or discount.
std::optional<Fila> DialogoFinalizarVenta::cliente() const
{
    const auto it = m_clientes.find(m_cliente->currentText().trimmed().toStdString());
    if (it == m_clientes.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Runs on each edit of the client's text, so it must stand half-typed names: they price as no
// client until the name is complete. It refreshes the client id, the price, the shown total, the
// change and the validity of an approved charge, in that order.
void DialogoFinalizarVenta::_precio()
{
    const auto c = cliente();
    m_cliente_id = c ? c->entero_opt("id") : std::nullopt;
    const double descuento = c ? c->real("descuento") : 0.0;
    if (m_origen) {
        // The very figure cobrar_cuenta will check and record.
        std::vector<CargoExtra> extras;
        for (const auto& r : m_carrito) {
            if (r.es_servicio) {
                // Only service rows are taken from the cart. _confirmar builds the same list
                // again, so the price shown and the charge recorded start from equal extras; a
                // change here belongs there too.
                extras.push_back(CargoExtra{r.nombre, r.cantidad, r.precio_unitario, 0.0});
            }
        }
        const CifraDeCuenta cifra =
            m_db.cifra_de_cuenta(m_origen->comanda_id, m_origen->cuenta_num, extras, m_cliente_id);
        m_calculo.poner_precio(cifra.precios, cifra.descuento_porcentaje);
        // Kept to be handed to cobrar_cuenta with the payment, so the database knows which total
        // the cashier saw.
        m_total_mostrado = cifra.precios.total;
    } else {
        const PreciosDeCarrito precios = m_db.precios_del_carrito(m_carrito, descuento);
        m_calculo.poner_precio(precios, descuento);
        m_total_mostrado = precios.total;
    }
    pintar_total();
    // The first entry of METODOS_PAGO is treated as cash throughout this class and the second as
    // the card, so the order of that list matters. Without cash, the hidden amount follows what is
    // due.
    if (metodo() != QString::fromUtf8(caja::METODOS_PAGO[0])) {
        m_recibido->setValue(m_calculo.a_pagar());
    }
    pintar_cambio();
    revisar_terminal();
}

// Shows the rows of the chosen method and prices again. Going to cash resets the amount to 0
// before _precio, so a figure filled in for another method is not taken for money received.
void DialogoFinalizarVenta::_metodo()
{
    const bool efectivo = metodo() == QString::fromUtf8(caja::METODOS_PAGO[0]);
    m_etiqueta_recibido->setVisible(efectivo);
    m_recibido->setVisible(efectivo);
    m_cambio->setVisible(efectivo);
    // The terminal button needs both a working cobrador and the card method.
    const bool con_terminal = m_terminal_configurada && metodo() == QString::fromUtf8(caja::METODOS_PAGO[1]);
    m_terminal->setVisible(con_terminal);
    m_estado_terminal->setVisible(con_terminal);
    if (!con_terminal) {
        m_estado_terminal->clear();
    }
    if (efectivo) {
        m_recibido->setValue(0.0);
    }
    _precio();
    // The height follows the rows shown, on the next turn; nothing once the dialog closed.
    QTimer::singleShot(0, this, [yo = QPointer<DialogoFinalizarVenta>(this)] {
        if (!yo || !yo->isVisible()) {
            return;
        }
        // adjustSize may change both dimensions; putting the width back keeps what
        // _ancho_proporcional chose and lets only the height follow.
        const int ancho = yo->width();
        yo->adjustSize();
        yo->resize(ancho, yo->sizeHint().height());
    });
}

// A tip changes what is due but not the price, so this repaints from m_calculo without asking the
// database. It must still end in revisar_terminal, because a charge already approved was for the
// earlier amount.
void DialogoFinalizarVenta::elegir_propina(const std::string& clave)
{
    m_calculo.elegir_propina(clave);
    pintar_propinas();
    pintar_total();
    if (metodo() != QString::fromUtf8(caja::METODOS_PAGO[0])) {
        m_recibido->setValue(m_calculo.a_pagar());
    }
    pintar_cambio();
    revisar_terminal();
}

void DialogoFinalizarVenta::pintar_propinas()
{
    for (const auto& [clave, boton] : m_botones_propina) {
        boton->setStyleSheet(estilo_propina(m_calculo.propina_elegida() == clave));
    }
}

void DialogoFinalizarVenta::pintar_total()
{
    const auto [arriba, abajo] = m_calculo.textos_total();
    m_total->setText(q(arriba));
    m_ahorro->setText(q(abajo));
}

double DialogoFinalizarVenta::recibido_efectivo() const
{
    // The field's value, never the text mid-edit: interpretText runs on Enter first.
    return m_recibido->value();
}

void DialogoFinalizarVenta::pintar_cambio()
{
    m_cambio->setText(q(m_calculo.texto_cambio(recibido_efectivo())));
}

void DialogoFinalizarVenta::estado(const QString& texto, const QString& color)
{
    m_estado_terminal->setText(texto);
    m_estado_terminal->setStyleSheet(QStringLiteral("color: %1;").arg(color));
}

// Drops an approval whose amount no longer matches. If 250.00 was charged and a tip of 25 is
// added, the difference of 25 exceeds 0.01 and the charge must be repeated; a rounding error in
// the doubles stays below it. Going back to the old amount does not restore the approval.
void DialogoFinalizarVenta::revisar_terminal()
{
    if (m_cobro_aprobado && std::abs(m_calculo.a_pagar() - m_monto_cobrado) > 0.01) {
        // The log row stays "aprobado" without a sale: the charge log shows it.
        m_cobro_aprobado = false;
        estado(QStringLiteral("⚠ El total cambió: vuelve a cobrar en la terminal."), estilos_qt::PELIGRO);
        pintar_bloqueo();
    }
}

void DialogoFinalizarVenta::_cobrar_en_terminal()
{
    // The button is disabled before the request starts; a second press starts nothing.
    if (!m_cobrador || m_enviando || m_cobro_aprobado) {
        return;
    }
    // The amount is fixed here and travels with both callbacks, so registration, waiting and the
    // later comparison use the sum actually sent.
    const double monto = m_calculo.a_pagar();
    if (monto <= 0) {
        messagebox::showerror(QStringLiteral("Error"), QStringLiteral("El total debe ser mayor a cero."),
                              this);
        return;
    }
    // Set before the work begins; both callbacks go through al_iniciar, which clears it. A path
    // that skipped al_iniciar would leave the window locked, since closing is refused while it is
    // set.
    m_enviando = true;
    pintar_bloqueo();
    estado(QStringLiteral("Enviando a la terminal…"), estilos_qt::TEXTO_TENUE);
    auto trabajo_de_inicio =
        m_cobrador->inicio(monto, "Venta de " + std::to_string(m_carrito.size()) + " producto(s)");
    // The second callback covers a start that ended without an answer. It is reported as
    // `incierto` and not as a failure, because the terminal may have received the charge.
    m_trabajos.iniciar<InicioCobro>(
        std::move(trabajo_de_inicio), [this, monto](InicioCobro r) { al_iniciar(monto, r); },
        [this, monto] {
            InicioCobro r;
            r.resultado = InicioCobro::Resultado::incierto;
            r.error = "Error desconocido";
            al_iniciar(monto, r);
        },
        QStringLiteral("cobro con terminal"));
}

// Second half of a charge: unlock, record the start, wait for the customer, store the outcome and
// show it. Without a recorded row there is nothing to wait for, and the function ends with a
// message that separates an unknown outcome from a known error.
void DialogoFinalizarVenta::al_iniciar(double monto, const InicioCobro& inicio)
{
    m_enviando = false;
    pintar_bloqueo();
    const auto fila = m_cobrador->registrar(inicio);
    if (!fila) {
        if (inicio.resultado == InicioCobro::Resultado::incierto) {
            estado(QStringLiteral(
                       "⚠ No se supo si la terminal recibió el cobro — vuelve a cobrar el mismo monto o "
                       "revísalo con el proveedor."),
                   estilos_qt::PELIGRO);
        } else {
            estado(QStringLiteral("✗ ") + q(m_cobrador->ultimo_error()), estilos_qt::PELIGRO);
        }
        return;
    }
    const auto [credencial, seguimiento] = m_cobrador->credencial_y_seguimiento(inicio.identificador);
    // Blocks until the waiting window closes. `esperar` is looked up now and not stored, so a
    // replacement installed through terminal_de_cobro::fijar is respected.
    const auto fin = terminal_de_cobro::actual().esperar(this, m_cobrador->proveedor(), credencial,
                                                         seguimiento, monto, inicio.identificador);
    const std::string respuesta = fin.respuesta_final.empty() ? std::string("{}") : fin.respuesta_final;
    const std::string final = estado_final(fin.pagado, fin.detalle_error);
    // The outcome is written to the log before this window changes its own state. No sale exists
    // yet, hence the nullopt; _confirmar adds the sale's id later.
    m_db.actualizar_cobro_terminal(*fila, final, std::nullopt, respuesta);
    if (fin.pagado) {
        m_cobro_aprobado = true;
        // These two outlive the charge: the row is needed to link the sale, and the amount lets
        // revisar_terminal notice a changed total.
        m_cobro_id = fila;
        m_monto_cobrado = monto;
        estado(QStringLiteral("✓ Pago aprobado en terminal"), estilos_qt::EXITO);
    } else if (final == "cancelacion_incierta") {
        estado(QStringLiteral(
                   "⚠ No se pudo confirmar la cancelación — revísalo con el proveedor antes de volver a "
                   "cobrar."),
               estilos_qt::PELIGRO);
    } else {
        // Surely not paid: charging the same amount again is a new charge.
        if (es_no_pagado_definitivo(final)) {
            // Only an outcome known to be unpaid renews the key; any other keeps the current one.
            m_cobrador->renovar_clave();
        }
        estado(QStringLiteral("✗ No se completó el pago (cancelado, rechazado o expiró)."),
               estilos_qt::PELIGRO);
    }
    pintar_bloqueo();
}

// Derives every enabled state from m_enviando and m_cobro_aprobado, so it must be called after
// either changes. Client and tip stay usable during an approval, because changing them leads to
// revisar_terminal, which voids it if the total moves.
void DialogoFinalizarVenta::pintar_bloqueo()
{
    // While a start travels nothing answers; while an approval is held it pays this card sale
    // only, so the method stays "Tarjeta" and the terminal is not charged twice.
    const bool libre = !m_enviando;
    m_cliente->setEnabled(libre);
    m_recibido->setEnabled(libre);
    m_confirmar->setEnabled(libre);
    m_nuevo->setEnabled(libre);
    for (auto& [clave, boton] : m_botones_propina) {
        boton->setEnabled(libre);
    }
    m_metodo->setEnabled(libre && !m_cobro_aprobado);
    m_terminal->setEnabled(libre && !m_cobro_aprobado);
}

void DialogoFinalizarVenta::closeEvent(QCloseEvent* evento)
{
    // Keeps the window open for the answer of the start. Cancel and Escape do not come this way;
    // reject makes the same check.
    if (m_enviando) {
        evento->ignore();
        return;
    }
    Dialogo::closeEvent(evento);
}

void DialogoFinalizarVenta::_nuevo_cliente()
{
    DialogoClienteRapido d(this, m_db, m_cliente->currentText().trimmed());
    if (d.exec() != QDialog::Accepted || !d.creado()) {
        return;
    }
    // The list is reloaded before the name is set, or cliente() would not find the new row and the
    // client's id and discount would be missing. The explicit _precio prices again even when
    // setting the text raised no signal.
    cargar_clientes();
    m_cliente->setEditText(q(d.creado()->nombre));
    _precio();
}

// Checks the cash, asks, records, links the terminal charge and closes. Every exit before the sale
// is stored leaves the window open and the flag cleared, so the cashier can correct and try again.
void DialogoFinalizarVenta::_confirmar()
{
    // Enter twice, or Enter and a click, records one sale.
    if (m_confirmando || m_venta_id || m_enviando) {
        return;
    }
    // The question below runs its own event loop, in which a second Enter could arrive; the flag
    // stays set until this function returns.
    Bandera bandera(m_confirmando);
    const std::string el_metodo = metodo().toStdString();
    const bool efectivo = el_metodo == caja::METODOS_PAGO[0];
    const double a_pagar = m_calculo.a_pagar();
    if (efectivo) {
        // Commits what is still being typed, so the value checked and recorded is the one on
        // screen.
        m_recibido->interpretText();
    }
    // Any method other than cash counts as paid exactly, with no change and no check of the
    // amount.
    double recibido = efectivo ? recibido_efectivo() : a_pagar;
    if (efectivo) {
        if (const auto falta = m_calculo.rechazo_de_efectivo(recibido)) {
            messagebox::showerror(q(falta->titulo), q(falta->texto), this);
            return;
        }
    }
    if (!messagebox::askyesno(QStringLiteral("Confirmar venta"),
                              q(m_calculo.texto_confirmacion(el_metodo, recibido)), this, true)) {
        return;
    }
    // Asked for at this moment and not when the window opened, so the sale carries whoever is then
    // at the till; without a getter there is no employee.
    const std::optional<std::string> login = m_empleado ? m_empleado() : std::nullopt;
    const std::string cliente_texto = m_cliente->currentText().trimmed().toStdString();
    std::int64_t id = 0;
    try {
        // A bill goes to cobrar_cuenta with its tip, its service rows and the total shown. A plain
        // cart goes to registrar_venta with its rows and the discount used for its price; it has
        // no tip.
        if (m_origen) {
            std::vector<CargoExtra> extras;
            for (const auto& r : m_carrito) {
                if (r.es_servicio) {
                    extras.push_back(CargoExtra{r.nombre, r.cantidad, r.precio_unitario, 0.0});
                }
            }
            id = m_db.cobrar_cuenta(
                m_origen->comanda_id, el_metodo, recibido, m_origen->cuenta_num, m_calculo.propina(),
                cliente_texto.empty() ? std::string(caja::CLIENTE_MOSTRADOR) : cliente_texto, m_cliente_id,
                login, extras, m_total_mostrado);
        } else {
            id = m_db.registrar_venta(m_carrito, el_metodo, cliente_texto, recibido, login,
                                      m_calculo.descuento_porcentaje(), m_cliente_id);
        }
    } catch (const ErrorDeRegla& e) {
        messagebox::showerror(QStringLiteral("No se pudo cobrar"), errores::texto_de(e), this);
        return;
    } catch (const std::exception& e) {
        QString texto = QStringLiteral("No se pudo registrar la venta:\n") + errores::texto_de(e);
        // The sale failed but the card was charged, and the held approval stays in place. A new
        // press of the confirm button can still store the sale and link it without charging again.
        if (m_cobro_aprobado) {
            texto +=
                QStringLiteral("\n\n⚠ El cobro con terminal YA se había aprobado antes de este error — el "
                               "cliente ya pagó aunque la venta no se guardó. Verifícalo con tu proveedor "
                               "antes de volver a cobrar.");
        }
        messagebox::showerror(QStringLiteral("No se pudo cobrar"), texto, this);
        return;
    }
    // Set as soon as the sale is stored. From here on a new confirmation returns at once and
    // reject no longer warns about an unlinked charge.
    m_venta_id = id;
    // An approval pays a card sale only; after a change of method it stays an orphan in the log.
    if (m_cobro_aprobado && m_cobro_id && el_metodo == caja::METODOS_PAGO[1]) {
        try {
            m_db.actualizar_cobro_terminal(*m_cobro_id, "aprobado", id);
        } catch (const std::exception& e) {
            // The sale is stored: the charge log shows the charge as an orphan to link by hand.
            errores::anotar(QStringLiteral("cobro_terminal"), errores::texto_de(e),
                            QStringLiteral("Ligar el cobro con terminal a la venta"));
        }
        // Cleared even when the link could not be written, since the sale itself is stored and the
        // approval has served its purpose.
        m_cobro_aprobado = false;
    }
    accept();
}

// Reached from the Cancel button and from Escape. With an approved charge and no stored sale it
// asks first, because leaving does not undo the charge: the log row stays approved without a sale.
void DialogoFinalizarVenta::reject()
{
    if (m_enviando) {
        return; // Escape while a start travels does nothing
    }
    if (m_cobro_aprobado && !m_venta_id) {
        const bool si = messagebox::askyesno(
            QStringLiteral("Cobro ya aprobado en terminal"),
            QStringLiteral(
                "Ya se cobró esta venta con la terminal (el cliente ya pagó), pero la venta todavía no se "
                "ha guardado.\n\n¿Seguro que quieres cancelar? El cobro va a quedar pendiente de asociar a "
                "una venta — revísalo después en Configuración → Mi Sistema → Cobros con terminal."),
            this, false);
        if (!si) {
            return;
        }
    }
    Dialogo::reject();
}

} // namespace velmora
