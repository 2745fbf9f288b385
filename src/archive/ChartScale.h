#pragma once
// The scale of the impact chart's axes, apart from the chart itself: the range fitted to the
// bars and the step between ticks. An impact value is whatever float the instrument or a file
// gave (up to ±3.4e38, infinities, NaN), so every range here is kept where the chart can draw
// it: bounds within ±kAxisLimit, and a span of at least kLeastSpanShare of the larger bound's
// size (narrower, a tick step would vanish in the bound's rounding and the ticks never end).

#include <QList>

namespace skeram::chartscale {

// Every finite float with its 20 % margins fits (3.4e38 × 1.4).
inline constexpr double kAxisLimit = 1e39;
inline constexpr double kLeastSpanShare = 1e-9;
inline constexpr double kLeastSpan = 1e-6;
// However tall the chart, no axis gets more ticks than this.
inline constexpr double kMostTicks = 40.0;

inline constexpr double kMarginShare = 0.2;
// The margin either side of a span of zero (one impact, or impacts all alike), and the bounds of
// an axis with nothing to fit: the chart cannot draw an axis without extent.
inline constexpr double kZeroSpanMargin = 1.0;
inline constexpr double kEmptyMin = 0.0;
inline constexpr double kEmptyMax = 1.0;

struct Range {
    double min;
    double max;
};

double leastSpan(double min, double max);
bool drawable(double min, double max);

// The values' span with a margin of 20 % of it either side; values that are not finite are left
// out. The result is moved into the drawable range: clamped to the limit, widened about its
// middle when too narrow.
Range fitted(const QList<double> &values);

// A tick step of 1, 2 or 5 times a power of ten giving at most `room` ticks (within 1 and
// kMostTicks) over the range, never below smallest nor below what the bounds' rounding keeps.
double tickStep(double min, double max, double room, double smallest);

} // namespace skeram::chartscale
