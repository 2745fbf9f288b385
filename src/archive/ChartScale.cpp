#include "archive/ChartScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace skeram::chartscale {

namespace {

// Twice the least span, so that the rounding of a widened range cannot leave it just short.
Range makeDrawable(Range r)
{
    r.min = std::clamp(r.min, -kAxisLimit, kAxisLimit);
    r.max = std::clamp(r.max, -kAxisLimit, kAxisLimit);
    const double least = 2 * leastSpan(r.min, r.max);
    if (r.max - r.min >= least)
        return r;
    const double mid = std::clamp(r.min / 2 + r.max / 2, -kAxisLimit + least, kAxisLimit - least);
    return {mid - least / 2, mid + least / 2};
}

} // namespace

double leastSpan(double min, double max)
{
    return std::max(kLeastSpan, kLeastSpanShare * std::max(std::fabs(min), std::fabs(max)));
}

bool drawable(double min, double max)
{
    return std::isfinite(min) && std::isfinite(max) && std::fabs(min) <= kAxisLimit && std::fabs(max) <= kAxisLimit &&
           max - min >= leastSpan(min, max);
}

Range fitted(const QList<double> &values)
{
    double lo = std::numeric_limits<double>::max();
    double hi = std::numeric_limits<double>::lowest();
    bool any = false;
    for (const double v : values) {
        if (!std::isfinite(v))
            continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        any = true;
    }
    if (!any)
        return {kEmptyMin, kEmptyMax};
    // Halves first: the span of ±1.7e308 would not fit a double.
    const double m = hi > lo ? (hi / 2 - lo / 2) * 2 * kMarginShare : kZeroSpanMargin;
    return makeDrawable({lo - m, hi + m});
}

double tickStep(double min, double max, double room, double smallest)
{
    // Never a step that the bounds' rounding would swallow (a double keeps about 16 digits).
    smallest = std::max(smallest, std::max(std::fabs(min), std::fabs(max)) * 1e-12);
    const double span = max - min;
    if (!(span > 0) || !std::isfinite(span) || !std::isfinite(smallest))
        return std::isfinite(smallest) ? smallest : kAxisLimit;
    const double ticks = room >= 1 ? std::min(room, kMostTicks) : 1.0;
    const double rough = span / ticks;
    const double p = std::pow(10.0, std::floor(std::log10(rough)));
    const double f = rough / p;
    const double step = (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * p;
    return std::max(step, smallest);
}

} // namespace skeram::chartscale
