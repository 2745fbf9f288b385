#include "archive/Units.h"

#include <QByteArray>
#include <cmath>

namespace skeram {

double MPa2kgs(double mpa)
{
    const double a = mpa * 100.0 * 0.10197162129779283;
    if (a < 1.0 || a > 1499.0)
        return kOutOfRange;
    return a;
}

double roundOneDecimal(double v)
{
    if (!std::isfinite(v))
        return v;
    // Rounds the exact binary value, halves away from zero, independent of the locale.
    return QByteArray::number(v, 'f', 1).toDouble();
}

double reliabilityFor(double mpa, Unit unit)
{
    return roundOneDecimal(unit == Unit::Kgf ? MPa2kgs(mpa) : mpa);
}

} // namespace skeram
