// Free rules of the money families: whole pesos, amounts with separators, token digests.
#include "datos/caja.h"

#include <QCryptographicHash>

#include <cmath>
#include <cstdio>

namespace velmora {

double redondear_moneda(double monto)
{
    return std::floor(monto + 0.5);
}

std::string monto_con_comas(double monto)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", std::fabs(monto));
    std::string cifras(buf);
    const auto punto = cifras.find('.');
    std::string entero = cifras.substr(0, punto);
    std::string con_comas;
    const int n = static_cast<int>(entero.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) {
            con_comas += ',';
        }
        con_comas += entero[static_cast<std::size_t>(i)];
    }
    // -0.004 prints as 0.00: no sign on a zero.
    const bool negativo = monto < 0 && cifras.find_first_not_of("0.") != std::string::npos;
    return (negativo ? "-" : "") + con_comas + cifras.substr(punto);
}

std::string digesto_de_token(std::string_view token)
{
    const QByteArray d = QCryptographicHash::hash(QByteArray(token.data(), static_cast<qsizetype>(token.size())),
                                                  QCryptographicHash::Sha256);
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
