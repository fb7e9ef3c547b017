#pragma once
// Small text helpers shared by the catalogue's and the promotions' source files.
#include <cmath>
#include <cstdio>
#include <string>

namespace velmora::catalogo_interno {

// An amount with a comma between groups of three digits and two decimals: 1250 -> "1,250.00".
inline std::string con_miles(double monto)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", std::fabs(monto));
    std::string s(buf);
    const auto punto = s.find('.');
    std::string entero = s.substr(0, punto);
    std::string con;
    const int n = static_cast<int>(entero.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) {
            con += ',';
        }
        con += entero[static_cast<std::size_t>(i)];
    }
    const bool negativo = monto < 0 && s != "0.00";
    return (negativo ? "-" : "") + con + s.substr(punto);
}

} // namespace velmora::catalogo_interno
