#pragma once
// Test data for the benchmarks, written once per run into a temporary folder.
#include <string>

namespace velmora::bench {

// A current database holding a year of business: 100 000 sales with 400 000 lines over
// 200 presentations. Built on first call; later calls return the same file.
const std::string& base_de_un_anio();

// A fresh temporary folder that lives until the process ends.
std::string carpeta_temporal();

} // namespace velmora::bench
