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
    for (const auto& f : movimientos) {
        (f.texto("tipo") == "ENTRADA" ? r.entradas : r.salidas) += f.real("monto");
    }
    r.saldo = r.entradas - r.salidas;
    return r;
}

} // namespace velmora
