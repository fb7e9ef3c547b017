// Token digests of the money families (the money rules themselves are in dinero.h).
#include "datos/caja.h"

#include <QCryptographicHash>

namespace velmora {

std::string digesto_de_token(std::string_view token)
{
    const QByteArray d = QCryptographicHash::hash(QByteArray(token.data(), static_cast<qsizetype>(token.size())),
                                                  QCryptographicHash::Sha256);
    return d.toHex().toStdString();
}

} // namespace velmora
