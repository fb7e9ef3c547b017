#pragma once
// One table out of a file another system left behind: delimited text, an Excel workbook, an
// SQLite database or a JSON export. Only the header texts and the data rows come back; which
// column is a price is for the caller to decide. The file is untrusted: every failure is a
// NoSePuedeLeer with a finished Spanish sentence, sizes are capped, nothing is ever written.
//
// No state, no widgets, no program database; any thread.
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velmora::lectores_tabla {

inline constexpr std::array<const char*, 7> EXTENSIONES{".csv",    ".txt",     ".xlsx", ".db",
                                                        ".sqlite", ".sqlite3", ".json"};
inline constexpr const char* FILTRO_ARCHIVOS =
    "Todo lo que se puede leer (*.csv *.txt *.xlsx *.db *.sqlite *.sqlite3 *.json);;Excel (*.xlsx);;CSV y "
    "texto "
    "(*.csv *.txt);;Base SQLite (*.db *.sqlite *.sqlite3);;JSON (*.json);;Todos (*.*)";
inline constexpr int TOPE_RENGLONES = 20000;

// Caps on what an outside file may make us hold.
inline constexpr std::int64_t TOPE_TEXTO_BYTES = 64ll * 1024 * 1024;
inline constexpr int TOPE_COLUMNAS = 16384;
inline constexpr std::int64_t TOPE_CELDAS = 4000000;
inline constexpr std::int64_t TOPE_CARACTERES_CELDA = 32767;
inline constexpr std::int64_t TOPE_XML_LIBRO = 16ll * 1024 * 1024;
inline constexpr std::int64_t TOPE_XML_CADENAS = 64ll * 1024 * 1024;
inline constexpr std::int64_t TOPE_CADENAS = 1048576;
inline constexpr std::int64_t TOPE_XML_HOJA = 256ll * 1024 * 1024;
inline constexpr int TOPE_PROFUNDIDAD_JSON = 512;
// All the cell text of one table together (a shared string named by every cell counts each time).
inline constexpr std::int64_t TOPE_BYTES_TABLA = 256ll * 1024 * 1024;
inline constexpr int MS_POR_CONSULTA = 2000;

inline constexpr std::array<const char*, 11> _SUENAN_A_PRODUCTOS{
    "producto", "productos", "articulo", "articulos",  "platillo", "platillos",
    "menu",     "item",      "items",    "inventario", "catalogo"};

struct TablaLeida
{
    std::vector<std::string> encabezados;
    std::vector<std::vector<std::string>> renglones;
};

class NoSePuedeLeer : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// `parte` names a sheet or a table; empty or unknown reads the first (tables in
// likely-products order).
TablaLeida leer(const std::string& ruta, const std::string& parte = {});
// What can be chosen inside the file: sheets (no counts) or tables (with counts); empty for the
// other kinds.
std::vector<std::pair<std::string, std::optional<std::int64_t>>> partes_de(const std::string& ruta);
// (sheet name, its part inside the archive), in workbook order.
std::vector<std::pair<std::string, std::string>> hojas_de_excel(const std::string& ruta);
// (table or view, its row count), in likely-products order.
std::vector<std::pair<std::string, std::int64_t>> tablas_de_sqlite(const std::string& ruta);

// The cell text rule: a whole float as its integer digits ("280"), booleans "True"/"False",
// null empty, otherwise the shortest decimal or the text itself.
std::string texto_de(double valor);
std::string texto_de(const nlohmann::ordered_json& valor);

} // namespace velmora::lectores_tabla
