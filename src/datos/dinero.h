#pragma once
// The money rules of the whole program: the one bound on quantities and amounts, the tolerances
// amounts are compared with, the roundings and the one formatter. Pure functions: any thread.
#include <QString>

#include <cstdint>
#include <string>

namespace velmora {

// ---- the bound ----
// Far above any restaurant's order, and far below where a double stops holding every centavo
// (2^53 centavos), so a total or a tip of amounts within it stays exact.
inline constexpr std::int64_t CANTIDAD_MAXIMA = 9'999;
inline constexpr double MONTO_MAXIMO = 1'000'000'000.0;

// The refusals, built from the constants above.
const std::string& frase_cantidad_maxima();
const std::string& frase_monto_maximo();

bool cantidad_en_limite(std::int64_t cantidad); // at most CANTIDAD_MAXIMA (the lower bound is each caller's)
bool monto_en_limite(double monto);             // finite and within ±MONTO_MAXIMO
// Throw ErrorDeRegla with the sentence above when outside the bound.
void exigir_cantidad_en_limite(std::int64_t cantidad);
void exigir_monto_en_limite(double monto);
// A whole-peso amount as an integer. Totals with a tip may pass MONTO_MAXIMO; an amount no double
// holds exactly (past 2^53, or not finite) throws ErrorDeRegla instead of overflowing.
std::int64_t entero_de_pesos(double monto);

// ---- tolerances ----
// Cash received against the amount due, at the register.
inline constexpr double TOLERANCIA_EFECTIVO_CAJA = 0.001;
// Cash received, or the total the register showed, against what the store charges on an account.
inline constexpr double TOLERANCIA_COBRO_CUENTA = 0.005;
// Counted against expected cash: half a centavo is no difference.
inline constexpr double TOLERANCIA_DESCUADRE_CAJA = 0.005;
// An amount this small is shown and treated as none (a saving, a balance, tips in the drawer).
inline constexpr double TOLERANCIA_CENTAVO = 0.005;

// Whether two amounts are the same within the tolerance (a difference below it).
bool cuadra(double a, double b, double tolerancia = TOLERANCIA_DESCUADRE_CAJA);
// Whether what was received covers what is due, short by no more than the tolerance.
bool alcanza(double recibido, double debido, double tolerancia);

// ---- roundings ----
// Whole pesos as floor(monto + 0.5): halves go up, also below zero (-2.5 gives -2). Stays a double.
double pesos_mitad_hacia_arriba(double monto);
// Centavos as round(monto × 100) / 100: halves away from zero, on the binary value (1.005 gives 1.00).
double centavos_mitad_lejos_de_cero(double monto);
// Centavos of the shortest decimal text that reads back as monto, halves away from zero, as a person
// reads the amount (1.005 gives 1.01). Not finite gives 0.
double centavos_del_texto_decimal(double monto);
// The nearest whole number, a half going to the even neighbour (2.5 gives 2, 3.5 gives 4). Stays a double.
double entero_mitad_a_par(double valor);

// Whole pesos, the rule of sale totals, account totals, suggested tips and amounts to pay.
inline double redondear_moneda(double monto) { return pesos_mitad_hacia_arriba(monto); }

// ---- the formatter ----
// "1,234.50": thousands separators and two decimals, no currency sign; no sign on a zero.
std::string monto_con_comas(double monto);
// "$1,234.50"; a negative amount reads "$-1,234.50".
std::string en_pesos(double monto);
// The same two, for screens and documents.
QString monto_con_comas_q(double monto);
QString en_pesos_q(double monto);

} // namespace velmora
