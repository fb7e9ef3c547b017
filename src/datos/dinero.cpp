/*
 * Checks amounts against the program's limits, compares and rounds them, and writes them as text.
 * The exigir functions and entero_de_pesos throw ErrorDeRegla with a sentence that is itself built
 * by the formatter, so the limit shown follows the constant.
 */
#include "datos/dinero.h"

#include "datos/errores.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velmora {

const std::string& frase_cantidad_maxima()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid; C++ makes this initialisation thread-safe.
    static const std::string frase = [] {
        std::string cifra = monto_con_comas(static_cast<double>(CANTIDAD_MAXIMA));
        cifra.resize(cifra.size() - 3); // a whole number: without ".00"
        return "La cantidad no puede pasar de " + cifra + ".";
    }();
    return frase;
}

const std::string& frase_monto_maximo()
{
    static const std::string frase = "El importe no puede pasar de " + en_pesos(MONTO_MAXIMO) + ".";
    return frase;
}

bool cantidad_en_limite(std::int64_t cantidad) { return cantidad <= CANTIDAD_MAXIMA; }

bool monto_en_limite(double monto) { return std::isfinite(monto) && std::fabs(monto) <= MONTO_MAXIMO; }

void exigir_cantidad_en_limite(std::int64_t cantidad)
{
    if (!cantidad_en_limite(cantidad)) {
        throw ErrorDeRegla(frase_cantidad_maxima());
    }
}

void exigir_monto_en_limite(double monto)
{
    if (!monto_en_limite(monto)) {
        throw ErrorDeRegla(frase_monto_maximo());
    }
}

std::int64_t entero_de_pesos(double monto)
{
    // Past 2^53 a double no longer holds every whole peso; well inside what an integer carries.
    constexpr double MAYOR_ENTERO_EXACTO = 9'007'199'254'740'992.0;
    // NaN compares false with everything, so without the isfinite test it would reach the cast,
    // which is undefined for it.
    if (!std::isfinite(monto) || std::fabs(monto) > MAYOR_ENTERO_EXACTO) {
        throw ErrorDeRegla(frase_monto_maximo());
    }
    // The cast drops any fraction (12.9 gives 12), so round before calling.
    return static_cast<std::int64_t>(monto);
}

bool cuadra(double a, double b, double tolerancia) { return std::fabs(a - b) < tolerancia; }

bool alcanza(double recibido, double debido, double tolerancia) { return !(recibido < debido - tolerancia); }

double pesos_mitad_hacia_arriba(double monto) { return std::floor(monto + 0.5); }

// 1.005 × 100 comes out just under 100.5 in binary, which is why it rounds down to 100.
double centavos_mitad_lejos_de_cero(double monto) { return std::round(monto * 100.0) / 100.0; }

double centavos_del_texto_decimal(double monto)
{
    if (!std::isfinite(monto)) {
        return 0;
    }
    // Fixed notation can need over 300 characters for a very large or very small double; 400 holds
    // them all.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, monto, std::chars_format::fixed);
    if (r.ec != std::errc()) {
        return centavos_mitad_lejos_de_cero(monto);
    }
    std::string s(buf, r.ptr);
    const bool negativo = !s.empty() && s[0] == '-';
    if (negativo) {
        s.erase(0, 1);
    }
    const auto punto = s.find('.');
    const std::string entera = punto == std::string::npos ? s : s.substr(0, punto);
    std::string fraccion = punto == std::string::npos ? std::string() : s.substr(punto + 1);
    // Padding guarantees a third decimal to inspect: "5" becomes "500".
    fraccion.resize(std::max<std::size_t>(fraccion.size(), 3), '0');
    std::string digitos = entera + fraccion.substr(0, 2); // whole centavos
    // Rounds on the digits themselves: 1.005 gives "100" and a third decimal of 5, so "101". The
    // loop carries through nines: 9.999 starts as "999", becomes "000" and gains a leading 1,
    // giving 10.00.
    if (fraccion[2] >= '5') {
        int i = static_cast<int>(digitos.size()) - 1;
        while (i >= 0 && digitos[static_cast<std::size_t>(i)] == '9') {
            digitos[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            digitos.insert(digitos.begin(), '1');
        } else {
            ++digitos[static_cast<std::size_t>(i)];
        }
    }
    const double v = std::strtod(digitos.c_str(), nullptr) / 100.0;
    return negativo ? -v : v;
}

double entero_mitad_a_par(double valor)
{
    return std::nearbyint(valor); // the default rounding mode: to nearest, ties to even
}

std::string monto_con_comas(double monto)
{
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.2f", std::fabs(monto));
    std::string cifras(buf);
    const auto punto = cifras.find('.');
    std::string entero = cifras.substr(0, punto);
    std::string con_comas;
    const int n = static_cast<int>(entero.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes where the digits left are a multiple of three: in "1234" before the 2. The
        // i > 0 test keeps "123456" from starting with one.
        if (i > 0 && (n - i) % 3 == 0) {
            con_comas += ',';
        }
        con_comas += entero[static_cast<std::size_t>(i)];
    }
    // -0.004 prints as 0.00: no sign on a zero.
    const bool negativo = monto < 0 && cifras.find_first_not_of("0.") != std::string::npos;
    return (negativo ? "-" : "") + con_comas + (punto == std::string::npos ? "" : cifras.substr(punto));
}

std::string en_pesos(double monto) { return "$" + monto_con_comas(monto); }

QString monto_con_comas_q(double monto) { return QString::fromStdString(monto_con_comas(monto)); }

QString en_pesos_q(double monto) { return QString::fromStdString(en_pesos(monto)); }

} // namespace velmora
