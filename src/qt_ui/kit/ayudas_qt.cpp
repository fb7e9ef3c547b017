/*
 * Finds the help sentence for a button by reducing its label to a plain key and looking that key
 * up in a fixed table. The label loses its counter, then its symbols, then its extra blanks and
 * capitals, so decorated variants of one label meet at the same entry. The table is built once, on
 * the first lookup, and only read afterwards. A label with no entry gives an empty result.
 */
#include "qt_ui/kit/ayudas_qt.h"

#include <QHash>
#include <QRegularExpression>

namespace velmora::ayudas_qt {

namespace {

const QHash<QString, QString>& ayudas_botones()
{
    // The language runs this initialiser once even when several threads arrive together; the table
    // is const, so later reads need no lock.
    static const QHash<QString, QString> ayudas = [] {
        // Each key must already have the form normalizar_etiqueta produces: lower case, single
        // blanks, no symbols but "-" and "/". A key written "Por Cobrar" would never be found,
        // since no normalized label can equal it.
        const std::pair<const char*, const char*> entradas[] = {
            {"servicio", "Cobrar algo que no está en el inventario: mano de obra, un arreglo, un extra. No "
                         "descuenta existencias."},
            {"para llevar", "Un pedido sin mesa: se cobra al pedirlo y se entrega cuando esté. Queda en la "
                            "lista hasta que el cliente se lo lleva."},
            {"por cobrar", "Las cuentas que los meseros mandaron desde su tablet, ya con su propina. Se "
                           "cobran de un clic."},
            {"en espera", "Recupera una venta que se guardó a medias para atender a otro cliente."},
            {"venta en espera",
             "Guarda lo que hay en el carrito y lo deja apartado, para atender a alguien más sin perderlo."},
            {"devolución", "Devolver algo ya cobrado: regresa el dinero y el producto vuelve al inventario."},
            {"vaciar", "Quita TODO lo del carrito de una vez. Lo ya cobrado no se toca."},
            {"cobrar en terminal",
             "Manda el cobro a la terminal bancaria y espera a que el cliente pase su tarjeta."},
            {"abrir turno", "Empieza el día diciendo con cuánto dinero arranca la caja. Es el número contra "
                            "el que cuadra el corte."},
            {"cerrar turno",
             "Cierra el día y saca el corte: cuánto debería haber en el cajón contra lo que hay de verdad."},
            {"mandadas a cobrar", "Las cuentas que los meseros mandaron desde su tablet, ya con su propina."},
            {"agregar cantidad", "Sumar piezas a lo que ya existe, sin crear un producto nuevo."},
            {"editar producto completo",
             "Cambiar todo de un producto de una vez: sus precios, sus presentaciones y dónde se prepara."},
            {"eliminar presentación", "Borra ESA presentación, no el producto. Si es la última, el producto "
                                      "se queda sin nada que vender."},
            {"importar / exportar menú", "Meter el menú desde un Excel, un CSV o la base del sistema "
                                         "anterior — y sacarlo para corregirlo fuera."},
            {"importar / exportar", "Meter el catálogo desde un Excel, un CSV o la base del sistema anterior "
                                    "— y sacarlo para corregirlo fuera."},
            {"exportar", "Saca lo que hay en la lista a un archivo, para abrirlo en Excel."},
            {"juntar mesas",
             "Dos mesas pegadas que comparten una sola cuenta. Al cobrarla se separan solas."},
            {"apartar",
             "Reserva la mesa a nombre de alguien y a una hora. Se pone amarilla hasta que lleguen."},
            {"confirmar orden", "Manda a la cocina y a la barra lo que se acaba de apuntar. Hasta entonces "
                                "no lo ve nadie allá."},
            {"cancelar la orden", "Cierra la mesa sin cobrar nada. Lo que ya se preparó se pierde."},
        };
        QHash<QString, QString> h;
        // The literals hold accented letters, so they are decoded as UTF-8. A repeated key would
        // keep only its last text.
        for (const auto& [etiqueta, ayuda] : entradas) {
            h.insert(QString::fromUtf8(etiqueta), QString::fromUtf8(ayuda));
        }
        return h;
    }();
    return ayudas;
}

} // namespace

// For example, "★ Por cobrar (3)" loses "(3)", then the star, and the blanks left at both ends are
// trimmed, giving "por cobrar".
QString normalizar_etiqueta(const QString& texto)
{
    static const QRegularExpression contador(QStringLiteral("\\(\\s*\\d+\\s*\\)"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression blancos(QStringLiteral("\\s+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    QString sin_contador = texto;
    // The counter goes first, while its parentheses still mark it: the filter below drops them but
    // keeps digits, so "(3)" would survive as "3". A blank takes its place so that the words
    // around it do not run together.
    sin_contador.replace(contador, QStringLiteral(" "));
    QString limpio;
    limpio.reserve(sin_contador.size());
    // Code points, not UTF-16 units, so an emoji's two halves go together.
    for (char32_t c : sin_contador.toUcs4()) {
        if (QChar::isLetter(c) || QChar::isNumber(c) || QChar::isSpace(c) || c == U'-' || c == U'/' ||
            QChar::category(c) == QChar::Separator_Space) {
            limpio += QString::fromUcs4(&c, 1);
        }
    }
    // Blanks are collapsed after the filter because a symbol removed from between two words leaves
    // two of them.
    return limpio.replace(blancos, QStringLiteral(" ")).trimmed().toLower();
}

std::optional<QString> ayuda_de(const QString& texto)
{
    const auto& ayudas = ayudas_botones();
    if (auto it = ayudas.constFind(normalizar_etiqueta(texto)); it != ayudas.constEnd()) {
        return *it;
    }
    return std::nullopt;
}

} // namespace velmora::ayudas_qt
