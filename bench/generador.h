#pragma once
// Test data for the benchmarks, written once per run into a temporary folder.
#include "datos/database.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::bench {

// A 400 x 200 PNG logo (a blue ellipse on transparency) for the document drawers. Written on
// first call; later calls return the same file.
const std::filesystem::path& logo_de_muestra();

// A current database holding a year of business: 100 000 sales with 400 000 lines over
// 200 presentations. Built on first call; later calls return the same file.
const std::string& base_de_un_anio();

// A fresh temporary folder that lives until the process ends.
std::string carpeta_temporal();

// How a menu of 1 000 products x 20 presentations ("Platillo 0000" / "Porcion 00", code
// "75" + seven digits, 37 categories, cost 20) differs between benchmarks.
struct Menu
{
    bool marca_xqz = true;                   // every twentieth product's name ends in " xqz"
    int stock = 10;                          // stock of every presentation
    bool controla_stock_alterno = false;     // two products in three control stock
    bool precio_propio_cada_tercera = false; // every third presentation sells at 80
};

// Inserts the menu into an open store (the caller holds the transaction).
void llenar_menu(SQLite::Database& c, const Menu& m);

// Every row of a bare statement into one vector of values; returns the rows read.
std::size_t leer_todo(SQLite::Statement& st, std::vector<Valor>& valores);

// A "Name:" line of the process's status in kB (VmRSS, VmHWM...); 0 where it cannot be read.
long campo_de_estado_kb(std::string_view campo);
// The process's resident memory (VmRSS) in MiB; 0 where it cannot be read.
long memoria_residente_kb();
double memoria_residente_mb();

} // namespace velmora::bench
