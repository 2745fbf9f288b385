#pragma once
// How the materials editor shows and takes coefficients: shown as "0.00E+00" (12.5 as
// 1.25E+01, 0 as 0.00E+00, -0.001 as -1.00E-03) with the decimal separator and minus sign of the
// rule every window follows (NumberSymbols: "1,25E+01" under a Russian locale); typed in plain
// or scientific notation, with a point or a comma (or the locale's own separator) as the decimal
// separator. The text shown only shows: the value kept, and written to the instrument, is the
// exact one read or typed.

#include "lang/NumberSymbols.h"

#include <QString>
#include <optional>

namespace skeram {

QString formatCoefficient(double value, const NumberSymbols &symbols = NumberSymbols::system());

// The value of a typed coefficient; nullopt when the text is not a number. An empty text is
// not handled here (the editor takes it as an empty field, which is written as 0).
std::optional<double> parseCoefficient(const QString &text, const NumberSymbols &symbols = NumberSymbols::system());

// True while text could still become a number as the operator goes on typing ("", "-", "1.",
// "1e", "1e-").
bool coefficientPrefix(const QString &text, const NumberSymbols &symbols = NumberSymbols::system());

} // namespace skeram
