/*
 * Holds the fixed Spanish texts the program shows: tips for daily work, guidance on invoicing and
 * card terminals, and a presentation of the maker. It is constant data without functions, and the
 * texts do not depend on settings or on the database. Adjacent string literals are joined with
 * nothing between them, so each piece must keep its trailing space or two words run together. The
 * comma after a complete string is what separates one field from the next. Several tips describe
 * how screens and orders behave, so a change of that behaviour needs the matching text changed
 * too.
 */
#include "oficina/contenido_ver.h"

namespace velmora::contenido_ver {

// Each text is one paragraph without line breaks: the card drawer justifies it on its own.
const std::array<Tarjeta, 42> CONSEJOS_SISTEMA = {{
    {"El croquis es tu salón, acomódalo como está de verdad", "monitor",
     "En la pantalla de Mesas arrastra cada mesa hasta donde está en tu salón, con su forma y su número. "
     "Cuando el "
     "croquis se parece al lugar, cualquier mesero encuentra la mesa de un vistazo y nadie se equivoca al "
     "tomar o "
     "cobrar una orden."},
    {"Cada zona con su color, en un clic", "estilo",
     "Separa el salón en zonas, como terraza, barra o salón principal, y dale a cada una su color. Las mesas "
     "toman "
     "el color de su zona en el croquis, así se ve de inmediato qué parte del restaurante está llena y a "
     "quién le "
     "toca atender cada mesa."},
    {"Nada llega a la cocina hasta que confirmas", "espera",
     "Los platillos que capturas en una orden quedan como \"Sin confirmar\": ya cuentan en la cuenta, pero "
     "no llegan "
     "a ninguna estación. Solo al confirmar la orden salen a la pantalla o a la impresora de Cocina y Bar, "
     "así "
     "puedes corregir un error antes de que alguien empiece a prepararlo."},
    {"Apunta desde el principio quién pidió qué", "caja",
     "Al tomar la orden asigna cada platillo a la persona de la mesa que lo pidió. Si al final quieren pagar "
     "por "
     "separado, cada cuenta ya está hecha y se cobra por persona, sin repartir platillos de memoria ni hacer "
     "cuentas a mano con la mesa esperando."},
    {"Junta mesas para un grupo grande", "destello",
     "Cuando llega un grupo que no cabe en una mesa, junta varias en el croquis y atiéndelas como una sola: "
     "una "
     "orden, una cuenta y un mesero. Al terminar, las mesas se separan otra vez y cada una vuelve a quedar "
     "libre "
     "con su propio número."},
    {"Lleva la cuenta a la mesa antes de cobrar", "impresion",
     "Imprime la cuenta desde la orden y llévala a la mesa para que el cliente la revise con calma. La "
     "cuenta "
     "muestra lo consumido, el total y una propina sugerida, y deja claro que no es comprobante de pago: el "
     "cobro se "
     "hace después, en la Caja."},
    {"El cobro siempre se hace en la Caja", "caja",
     "Las mesas y las tablets piden la cuenta, pero el dinero solo se recibe en la Caja. Así todo pago queda "
     "en el "
     "turno abierto con su forma de pago, efectivo, tarjeta o transferencia, y el corte de caja cuadra con "
     "lo que "
     "de verdad entró al cajón."},
    {"Las propinas se le apuntan a quien atendió", "caja",
     "Al cobrar una mesa la propina queda registrada a nombre del mesero de la orden. En la pantalla de "
     "Meseros "
     "ves cuánto juntó cada quien en el periodo que elijas, sin libretas ni discusiones al final del día "
     "sobre a "
     "quién le tocaba qué."},
    {"Sin tablets también funciona: dale impresora a cada área", "impresion",
     "No necesitas tablets ni pantallas en la cocina para trabajar. Asigna una impresora a cada estación, "
     "como "
     "Cocina o Bar, y al confirmar una orden cada área recibe en papel solo lo que le toca preparar, con la "
     "mesa, "
     "el número de orden y las notas."},
    {"Las pantallas de Cocina y Bar avisan lo que se está tardando", "alertas",
     "En la pantalla de cada estación los platillos aparecen en el orden en que se pidieron, con el tiempo "
     "que "
     "llevan esperando. Lo que se está tardando resalta para que el cocinero lo vea antes de que el cliente "
     "tenga "
     "que preguntar por su comida."},
    {"Un platillo listo no desaparece de la pantalla", "espera",
     "Cuando la cocina marca un platillo como listo, este no se borra: queda visible para que el mesero sepa "
     "que ya "
     "puede recogerlo y entregarlo. Así nada se pierde entre la cocina y la mesa, aunque haya mucho "
     "movimiento en "
     "el servicio."},
    {"Cada tablet sabe de quién es", "monitor",
     "Cada tablet se vincula una sola vez con el código QR que muestra la pantalla de Tablets y queda a "
     "nombre del "
     "mesero que la usa. Las órdenes que toma se apuntan a ese mesero, y si una tablet se pierde la puedes "
     "dar de "
     "baja sin tocar las demás."},
    {"Si se cae el WiFi, el pedido no se pierde", "respaldo",
     "Todo lo que una tablet manda se guarda en la computadora de la caja en cuanto llega. Si el WiFi se cae "
     "a media "
     "orden, lo que ya se envió está a salvo, y al volver la señal el mesero ve la orden tal como quedó para "
     "seguir "
     "desde ahí."},
    {"La computadora de la caja no puede dormirse", "alertas",
     "Las tablets y las pantallas de estación le hablan a la computadora de la caja. Si esa computadora se "
     "suspende "
     "o se apaga, las tablets dejan de mandar órdenes. Desactiva la suspensión en las opciones de energía y "
     "déjala "
     "encendida durante todo el servicio."},
    {"Solo lleva inventario lo que viene en botella", "ejemplo",
     "En un restaurante casi nada se vende por pieza: un platillo no es un artículo de almacén. Activa el "
     "control de "
     "piezas solo en lo que viene en botella, como refrescos, cervezas, vinos o agua embotellada, y deja que "
     "los "
     "platillos se vendan sin contar existencias."},
    {"Un pedido para llevar se levanta en la Caja", "ventas",
     "Los pedidos para llevar no ocupan mesa: se abren desde la Caja con el nombre del cliente, se mandan a "
     "Cocina "
     "como cualquier orden y aparecen en su propia lista hasta que se cobran y se entregan. Así no se "
     "confunden con "
     "las mesas del salón."},
    {"Aparta una mesa sin dejarla muerta toda la semana", "espera",
     "Una reservación aparta la mesa solo unas horas antes de la cita y la suelta si el cliente no llega "
     "después "
     "de un margen de minutos. El resto del tiempo la mesa sigue libre para otros clientes, y en el croquis "
     "se ve "
     "cuándo está apartada."},
    {"Busca platillos sin tocar el mouse", "ventas",
     "En la Caja empieza a escribir el nombre del platillo o del producto y la lista se filtra mientras "
     "tecleas, "
     "sin buscar por categorías con el mouse. Así cobras mucho más rápido en las horas de más gente y con "
     "las "
     "manos siempre en el teclado."},
    {"Deja una venta a medias y retómala después", "espera",
     "Si a media venta llega otro cliente con prisa, pon la venta actual en espera y atiende al siguiente. "
     "La venta "
     "guardada conserva todos sus productos y la retomas cuando quieras; el sistema te avisa si queda alguna "
     "pendiente antes de cerrar."},
    {"Personaliza tus atajos de teclado", "atajos",
     "En Configuración puedes asignar una tecla a cada pantalla que más usas, como Caja, Mesas o Inventario. "
     "Con un "
     "solo golpe de tecla cambias de pantalla, algo muy útil en la caja cuando hay fila y no quieres andar "
     "buscando "
     "con el mouse."},
    {"Revisa las alertas de inventario seguido", "alertas",
     "El sistema marca los productos cuyas existencias llegaron a su mínimo. Revisa esas alertas al abrir o "
     "al "
     "cerrar el día y haz tu lista de compras a tiempo, antes de que un cliente pida la cerveza o el "
     "refresco que "
     "ya no tienes."},
    {"Abre y cierra el turno de caja siempre", "caja",
     "Cada día abre el turno con el efectivo inicial del cajón y ciérralo con el corte al final. El corte "
     "compara "
     "lo que debería haber con lo que cuentas y apunta cualquier faltante, así sabes cuánto entró en cada "
     "turno y "
     "quién lo atendió."},
    {"Haz respaldos de la base de datos seguido", "respaldo",
     "Toda la información del restaurante vive en un solo archivo de base de datos. El sistema guarda "
     "respaldos "
     "por su cuenta mientras trabajas, pero exporta también una copia a una memoria USB o a la nube de vez "
     "en "
     "cuando, por si la computadora se descompone."},
    {"Ajusta qué puede hacer cada cajero", "permisos",
     "Los administradores ven todo, pero a cada cajero le puedes quitar o dar permisos, como hacer "
     "devoluciones, "
     "mover efectivo o cambiar precios. Así cada quien hace solo lo que le corresponde, y lo que hace queda "
     "anotado en la auditoría con su nombre."},
    {"El sistema se ve como tú quieras", "estilo",
     "Desde Configuración elige el color del sistema, el tema oscuro para trabajar de noche y el tamaño de "
     "la letra "
     "de las tablas. Los cambios se aplican al momento y se guardan, de modo que cada vez que abras el "
     "sistema se "
     "verá igual que lo dejaste."},
    {"Configura el ticket antes de imprimir", "impresion",
     "Antes del primer cobro revisa la configuración del ticket: el ancho de tu papel, el tipo y tamaño de "
     "letra, "
     "el logo y los datos del negocio que quieres mostrar. Imprime una prueba para confirmar que todo cabe y "
     "se lee "
     "bien en tu impresora térmica."},
    {"Practica con la BD de ejemplo, sin riesgo", "ejemplo",
     "La base de datos de ejemplo trae mesas, platillos y ventas de prueba para que tú y tu equipo aprendan "
     "a usar "
     "el sistema sin miedo a romper nada. Cuando estén listos, elimínala desde Configuración y empieza a "
     "trabajar "
     "con tus datos reales."},
    {"Envía tus reportes por correo o WhatsApp", "correo",
     "Cualquier reporte que generes, como el balance, el inventario o el historial de ventas, se puede "
     "mandar como "
     "PDF por correo o compartir por WhatsApp desde la misma ventana de vista previa, sin guardarlo antes en "
     "la "
     "computadora ni buscar el archivo."},
    {"Guarda el correo del restaurante y ahórrate escribirlo cada vez", "correo",
     "Captura una vez en la información de la tienda el correo del restaurante. Al enviar un reporte, el "
     "sistema te "
     "lo ofrece con un clic como destinatario, así no tienes que escribir la dirección cada vez que mandas "
     "el corte "
     "o el balance al dueño."},
    {"Optimiza y limpia tu sistema de vez en cuando", "destello",
     "Con el tiempo la base de datos acumula espacio que ya no se usa. La opción de depurar el sistema la "
     "compacta "
     "y la revisa, y el sistema se mantiene ágil. Hazlo fuera de las horas de servicio y con un respaldo "
     "reciente a "
     "la mano."},
    {"Busca productos por nombre, no solo por código", "ventas",
     "No necesitas un lector de códigos de barras. En la Caja y en el Inventario basta con escribir parte "
     "del nombre "
     "del producto o de su presentación para encontrarlo, y si tienes lector, el código exacto también "
     "funciona en "
     "el mismo campo."},
    {"Elige un proveedor en Compras y ve sus productos al instante", "ejemplo",
     "Al registrar una compra, elige primero al proveedor y el sistema te muestra al instante los productos "
     "que le "
     "compras. Así capturas la factura del proveedor en un momento y las existencias y los costos quedan "
     "al día."},
    {"Revisa si tu equipo cumple los requisitos", "monitor",
     "En el menú Ver, la opción Compatibilidad con el sistema revisa tu computadora: el sistema operativo, "
     "la "
     "memoria, el espacio libre en disco y la pantalla. Te da un puntaje y te dice qué mejorar si el "
     "programa se "
     "siente lento o se ve mal."},
    {"Cobra con tu terminal física sin salir del sistema", "caja",
     "Si tienes una terminal Mercado Pago Point o un lector de Stripe, conéctala en Configuración. Al cobrar "
     "con "
     "tarjeta, el monto se manda directo a la terminal y el sistema espera la respuesta, sin teclear el "
     "importe dos "
     "veces ni arriesgarte a equivocarte."},
    {"Apunta la merma el día que pasa, no en el conteo", "alertas",
     "Si se rompe una botella o algo se echa a perder, registra la salida de inventario ese mismo día con su "
     "motivo. "
     "Si esperas al conteo, ya nadie recuerda qué pasó y la diferencia queda como un faltante sin "
     "explicación en "
     "tus existencias."},
    {"El motivo es lo que vale, no la cantidad", "espera",
     "Cada movimiento de inventario o de efectivo pide un motivo. Escríbelo claro, como merma, cortesía o "
     "ajuste "
     "por conteo: el día que algo no cuadre, el motivo es lo que te dirá qué pasó, mucho más que la cantidad "
     "que se "
     "movió."},
    {"Casi nada de una carta lleva cuenta de piezas", "ejemplo",
     "Un taco, una sopa o un postre no se cuentan como piezas de almacén, y llevarles inventario solo llena "
     "el "
     "sistema de alertas falsas. Deja el control de existencias apagado en los platillos y úsalo solo en lo "
     "que "
     "compras y vendes por pieza."},
    {"Factura una venta ya cobrada, sin volver a capturarla", "impresion",
     "Cuando un cliente pide factura después de pagar, búscala en el historial de ventas y genera el CFDI "
     "desde "
     "ahí. Los productos y los importes ya están en la venta: solo capturas los datos fiscales del cliente y "
     "el "
     "sistema hace lo demás."},
    {"Mete tu menú desde un archivo en vez de a mano", "ventas",
     "Si ya tienes tu menú en una hoja de cálculo, impórtalo desde un archivo CSV o de Excel (.xlsx). El "
     "sistema te deja "
     "elegir qué columna es el nombre, el precio o la categoría y te muestra qué va a crear o actualizar "
     "antes de "
     "guardar nada."},
    {"Ordena cualquier tabla con un clic en su encabezado", "atajos",
     "En las tablas del sistema, como inventario, clientes o historial, haz clic en el encabezado de una "
     "columna "
     "para ordenarla por ese dato, y otro clic para invertir el orden. Así encuentras al instante lo más "
     "vendido, "
     "lo más caro o lo más reciente."},
    {"En Auditoría, acota por fechas antes de buscar", "permisos",
     "La auditoría guarda quién hizo qué y cuándo, y con los meses crece mucho. Elige primero el rango de "
     "fechas y "
     "después filtra por empleado o por acción: la búsqueda es más rápida y el reporte muestra solo lo que "
     "de "
     "verdad te interesa revisar."},
    {"Pon tu RFC en el ticket donde tú quieras", "impresion",
     "En la configuración del ticket puedes agregar datos como el RFC, la dirección o el teléfono del "
     "negocio y "
     "colocarlos arriba o abajo del ticket, en el orden que prefieras. Imprime una prueba para ver cómo "
     "queda antes "
     "de usarlo con clientes."},
}};

// The order carries meaning: the first card sets the limits of the advice, the second explains
// CFDI, and the third says "implementarlo" without naming it again, so it must follow the second.
// The fourth then assumes the certificate and provider that the third asks for. The array's size
// is part of its type: an extra card without a larger number does not compile, while a removed one
// leaves an empty card at the end without an error. The terminal card spells out a settings path
// and the label "Probar conexión", which must match the screens.
const std::array<Tarjeta, 6> LINEAMIENTOS_SISTEMA = {{
    {"Mi recomendación honesta", "permisos",
     "Este sistema es el registro interno de tu negocio: tus ventas, tu inventario y tus cortes de caja. Te "
     "ayuda a "
     "tener orden, pero el cumplimiento fiscal completo y los requisitos de protección civil de tu local los "
     "debe "
     "revisar un contador o un asesor que conozca tu caso."},
    {"¿Qué es CFDI y por qué le aplica a tu negocio?", "caja",
     "El CFDI es la factura electrónica que pide el SAT en México. Un restaurante la emite cuando un cliente "
     "quiere "
     "deducir su consumo como gasto, o cuando una empresa necesita comprobar una comida de trabajo; sin "
     "ella, ese "
     "cliente no puede justificar lo que pagó."},
    {"Qué necesitas antes de poder implementarlo", "permisos",
     "Antes de facturar, el dueño debe tramitar ante el SAT su certificado de sello digital, contratar a un "
     "proveedor autorizado de certificación que timbre las facturas, y tener correctos su RFC y su régimen "
     "fiscal. "
     "Son pasos tuyos: el sistema no puede hacerlos por ti."},
    {"Lo que el sistema sí puede hacer por ti", "destello",
     "Una vez que tienes tu certificado y tu proveedor de timbrado, el sistema hace la parte técnica: arma "
     "el CFDI "
     "de una venta con sus productos e impuestos, lo manda a timbrar con tu proveedor y guarda el PDF y el "
     "XML para "
     "que los envíes a tu cliente."},
    {"Cómo conseguir tu Access Token real de Mercado Pago", "caja",
     "Si al probar la terminal sale un error de autorización, el token capturado no es válido. Búscalo en el "
     "panel "
     "de desarrolladores de Mercado Pago, en las credenciales de tu aplicación; los de prueba empiezan con "
     "TEST- y "
     "los reales con APP_USR-. Pégalo en Configuración > Mi Sistema > Terminal de cobro y usa Probar "
     "conexión."},
    {"Stripe Terminal: solo funciona con ciertos lectores", "caja",
     "Solo funcionan los lectores inteligentes que Stripe maneja desde el servidor, no los de Bluetooth. Tu "
     "clave "
     "secreta está en el panel de Stripe, en Desarrolladores; con una clave de prueba no se cobra dinero "
     "real. "
     "Primero crea una ubicación y registra ahí tu lector; para probar sirve un lector simulado."},
}};

// The fields are filled by position: name, tagline, the paragraphs, the mission's heading, the
// mission and the closing thanks. Two strings swapped by mistake would still compile and simply
// appear in each other's place. The inner braces hold two paragraphs, and only the comma after
// "demostración." keeps them apart; without it the literals join into a single paragraph. The
// second paragraph makes promises about the program, such as selling without internet and keeping
// the data in one file, so it has to stay true when those things change.
const ContenidoNosotros NOSOTROS = {
    "Tol-vera",
    "Sistemas de punto de venta hechos en México",
    {{
        "Hacemos programas para los negocios que atienden de frente al público: restaurantes, fondas, "
        "cafeterías y "
        "tiendas de barrio. Los diseñamos junto con la gente que los usa todos los días, meseros, cajeros, "
        "cocineros "
        "y dueños, para que resuelvan lo que de verdad pasa en un servicio lleno y no solo lo que se ve bien "
        "en una "
        "demostración.",
        "Este sistema funciona en una sola computadora, sin depender de internet para vender, y guarda toda "
        "la "
        "información de tu negocio en un archivo que es tuyo. Las tablets de los meseros, las pantallas de "
        "cocina y "
        "la terminal de cobro se suman cuando las necesitas, sin cambiar tu forma de trabajar.",
    }},
    "Nuestra misión",
    "Que cualquier restaurante, grande o pequeño, tenga el control de sus mesas, su cocina, su caja y su "
    "inventario "
    "con una herramienta sencilla, honesta y a su alcance, y que el dueño pueda dedicar su tiempo a sus "
    "clientes y "
    "no a pelearse con el sistema.",
    "Gracias por confiar tu negocio a nuestro trabajo.",
};

} // namespace velmora::contenido_ver
