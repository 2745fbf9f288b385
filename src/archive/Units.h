#pragma once
// Strength units: MPa, or kgf/cm² converted from MPa.

namespace skeram {

enum class Unit { MPa = 0, Kgf = 1 };

inline constexpr double kOutOfRange = 4294967295.0;

// kgf/cm² in one MPa (1 / 9.80665, times 100).
inline constexpr double kKgfPerMPa = 100.0 * 0.10197162129779283;

// MPa -> kgf/cm²; 4294967295 outside 1 … 1499 kgf/cm².
double MPa2kgs(double mpa);
// The value rounded to one decimal, as formatting it with "0.0" and reading the text back gives.
double roundOneDecimal(double v);
// The value stored in Reliability for a strength in MPa: rounded, in the unit.
double reliabilityFor(double mpa, Unit unit);
// A figure in MPa (a mean, a range) in unit, by the plain factor: no range, no rounding.
inline double scaledTo(double mpa, Unit unit) { return unit == Unit::Kgf ? mpa * kKgfPerMPa : mpa; }

} // namespace skeram
