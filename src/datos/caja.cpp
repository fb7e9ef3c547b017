// Token digests of the money families (the money rules themselves are in dinero.h).
#include "datos/caja.h"

#include <QCryptographicHash>

namespace velmora {

std::string digesto_de_token(std::string_view token)
{
    const QByteArray d = QCryptographicHash::hash(
        QByteArray(token.data(), static_cast<qsizetype>(token.size())), QCryptographicHash::Sha256);
    return d.toHex().toStdString();
}

SaldoMovimientosCaja saldo_de_movimientos(const Filas& movimientos)
{
    SaldoMovimientosCaja r;
    // The same rule as the store's own sum: a row of any other type counts on neither side.
    for (const auto& f : movimientos) {
        const std::string tipo = f.texto("tipo");
        if (tipo == "ENTRADA") {
            r.entradas += f.real("monto");
        } else if (tipo == "SALIDA") {
            r.salidas += f.real("monto");
        }
    }
    r.saldo = r.entradas - r.salidas;
    return r;
}

} // namespace velmora
