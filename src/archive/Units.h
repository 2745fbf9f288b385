#pragma once
// Strength units: MPa, or kgf/cm² converted from MPa.

namespace skeram {

enum class Unit { MPa = 0, Kgf = 1 };

inline constexpr double kOutOfRange = 4294967295.0;

// MPa -> kgf/cm²; 4294967295 outside 1 … 1499 kgf/cm².
double MPa2kgs(double mpa);
// The value rounded to one decimal, as formatting it with "0.0" and reading the text back gives.
double roundOneDecimal(double v);
// The value stored in Reliability for a strength in MPa: rounded, in the unit.
double reliabilityFor(double mpa, Unit unit);

} // namespace skeram
