#pragma once
// The libraries' own failure words (SQLite, libcurl, libzip, lp/lpstat) turned into Spanish for
// the user. A known cause gives a Spanish fragment that the caller's sentence embeds; the
// library's original text then goes to the error log, so support still sees it. An unknown
// cause keeps the original text. Causes are read from the libraries' codes; lp and lpstat
// give only text, so theirs is read from their output.
//
// Threads: any thread. The log sink is called under a lock, one failure at a time.
#include <optional>
#include <string>
#include <string_view>

namespace velmora::causas {

// Fragments: lower case, no closing period, to sit after ": " or inside "( )".
// SQLite's result code, primary or extended (the primary code is its low byte).
std::optional<std::string> frase_sqlite(int codigo);
// A CURLcode.
std::optional<std::string> frase_curl(int codigo);
// A libzip error code (ZIP_ER_*).
std::optional<std::string> frase_zip(int codigo);
// Whole sentences: the output of a failed lp or lpstat run (error output, else standard output)
// and the printer asked for (empty: the default one).
std::optional<std::string> frase_impresion(std::string_view salida, std::string_view impresora = {});

// A fragment as a sentence of its own: first letter in upper case and a closing period.
std::string oracion(std::string fragmento);

// What the user reads: the fragment of a known cause, with `original` written to the error log
// under `fuente` (e.g. "SQLite 26"); or `original` itself when the cause is unknown.
std::string para_el_usuario(const std::optional<std::string>& frase, const std::string& original,
                            const std::string& fuente);
std::string de_sqlite(int codigo, const std::string& original);
std::string de_curl(int codigo, const std::string& original);
std::string de_zip(int codigo, const std::string& original);
// The known sentence, else `salida` itself.
std::string de_impresion(const std::string& salida, const std::string& impresora = {});

// Writes one original to the program's error log (registro_errores), its source as the kind.
// Never throws.
void anotar_original(const std::string& fuente, const std::string& original) noexcept;

} // namespace velmora::causas
