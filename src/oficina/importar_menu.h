#pragma once
// Menu rows out of a table another system left behind: which column is which, the money rule
// that tells "1,234.50" from "1234,50" by position, the row problems to show, and the export and
// template texts in the same form the import reads. No widgets; nothing is written here.
#include "datos/compras.h"
#include "datos/fila.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::importar_menu {

// field -> how the user sees it, in the order the dialog lists them.
inline constexpr std::array<std::pair<const char*, const char*>, 8> COMO_SE_LLAMAN{{
    {"nombre", "Nombre del platillo"},
    {"descripcion", "Descripción"},
    {"categoria", "Categoría"},
    {"presentacion", "Presentación"},
    {"precio_venta", "Precio de venta"},
    {"precio_costo", "Costo"},
    {"area", "Área (cocina o barra)"},
    {"codigo", "Código"},
}};
inline constexpr std::array<const char*, 2> OBLIGATORIAS{"nombre", "precio_venta"};
inline constexpr const char* COLUMNAS_EXPORTADAS =
    "Nombre;Categoria;Presentacion;Precio;Costo;Area;Descripcion";
inline constexpr const char* NOMBRE_PLANTILLA = "menu_ejemplo.csv";
inline constexpr const char* FORMATO_NOMBRE_EXPORTACION = "menu_%s.csv";

// field -> 0-based column; a field without a column is absent.
using MapaDeColumnas = std::map<std::string, int>;

struct Lectura
{
    std::vector<std::string> encabezados;
    std::vector<RenglonImportado> filas;
    std::vector<std::string> problemas;
    MapaDeColumnas mapa;
};

// The accepted header texts of a field, already normalised.
const std::vector<std::string>& encabezados_de(const std::string& campo);
// How the user sees a field ("Nombre del platillo").
std::string como_se_llama(const std::string& campo);
// Accents off (NFD, marks dropped), white space runs to one blank, trimmed, lower case.
std::string normalizar(std::string_view encabezado);

// `mapa` empty guesses one from the headers.
Lectura leer(const std::string& ruta, const std::string& parte, const std::optional<MapaDeColumnas>& mapa);
MapaDeColumnas adivinar_mapa(const std::vector<std::string>& encabezados);
std::vector<std::string> lo_que_falta(const MapaDeColumnas& mapa);
std::pair<std::vector<RenglonImportado>, std::vector<std::string>>
filas_con_mapa(const std::vector<std::vector<std::string>>& renglones, const MapaDeColumnas& mapa,
               int desde = 2);
std::optional<double> leer_dinero(std::string_view texto);

// The menu file's text: ";" between fields, a line feed after each line; text cells that a
// spreadsheet would run as a formula get a leading "'".
std::string exportar(const Filas& platillos);
std::string plantilla();
// Writes a menu file: UTF-8 with a byte-order mark, then the text. Throws std::runtime_error
// with a finished sentence when the file cannot be written.
void guardar_archivo_de_menu(const std::string& ruta, const std::string& texto);
std::string _dinero_para_archivo(double monto);

} // namespace velmora::importar_menu
