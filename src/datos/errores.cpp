/*
 * Turns an exception into the text the user reads. Both public functions depend on the SQLite code
 * that codigo_de extracts, where -1 means there is none; without a code or a known sentence, the
 * exception's own text is used.
 */
#include "datos/errores.h"

#include "plataforma/causas.h"

#include <SQLiteCpp/Exception.h>

namespace velmora {

namespace {

int codigo_de(const std::exception& e)
{
    // The cast also matches classes derived from ErrorDelAlmacen, so the exception must arrive by
    // reference: a copy sliced to std::exception would lose its code.
    if (const auto* almacen = dynamic_cast<const ErrorDelAlmacen*>(&e)) {
        // A code made here, without a connection, has no extended form.
        return almacen->codigo_extendido() >= 0 ? almacen->codigo_extendido() : almacen->codigo();
    }
    if (const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&e)) {
        // Without a connection SQLiteCpp has no extended code.
        return sqlite->getExtendedErrorCode() >= 0 ? sqlite->getExtendedErrorCode() : sqlite->getErrorCode();
    }
    return -1;
}

} // namespace

std::optional<std::string> frase_de_la_causa(const std::exception& e)
{
    const int codigo = codigo_de(e);
    if (codigo < 0 || dynamic_cast<const ErrorDeRegla*>(&e)) {
        return std::nullopt;
    }
    const auto frase = causas::frase_sqlite(codigo);
    return frase ? std::optional<std::string>(causas::oracion(*frase)) : std::nullopt;
}

std::string texto_para_el_usuario(const std::exception& e)
{
    const auto frase = frase_de_la_causa(e);
    if (!frase) {
        return e.what();
    }
    causas::anotar_original("SQLite " + std::to_string(codigo_de(e)), e.what());
    return *frase;
}

} // namespace velmora
