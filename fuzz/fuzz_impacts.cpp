// A measurement's impact list as the archive table holds it (300 bytes from the instrument, or
// whatever a damaged archive file held) read with any count, each value rounded for the chart,
// and the chart's axes fitted to them: a range the chart can draw, holding every bar, with a
// bounded number of ticks. Then any drawable range, as a drag or a zoom may leave it.

#include "FuzzInput.h"

#include "archive/ChartScale.h"
#include "archive/ImpactList.h"
#include "wire/RecordLayout.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>

using namespace skeram;

namespace {

// The ticks as the chart lays them out: from the anchor 0 a step at a time, up to the maximum.
void checkTicks(double min, double max)
{
    for (const double room : {0.0, 0.5, 7.0, 1e9}) {
        const double step = chartscale::tickStep(min, max, room, 0.1);
        if (!(step > 0) || !std::isfinite(step))
            fuzz::fail("a tick step that is no step");
        int ticks = 0;
        for (double v = -std::floor(-min / step) * step; v <= max; v += step)
            if (++ticks > static_cast<int>(chartscale::kMostTicks) + 2)
                fuzz::fail("more ticks than an axis may have");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput in(data, size);
    const int numberImp = static_cast<int16_t>(in.u16()); // the table's field is signed
    const size_t blobSize = in.u16() % 400;                 // short, whole and long lists
    const auto blob = in.block(blobSize);
    const QByteArray impacts(reinterpret_cast<const char *>(blob.get()), static_cast<qsizetype>(blobSize));

    const QList<Impact> list = ReadImpacts(impacts, numberImp);
    if (list.size() > qsizetype(rec::kImpactEntries) || list.size() > std::max(numberImp, 0)) {
        std::fprintf(stderr, "more impacts than the list holds\n");
        std::abort();
    }
    QList<double> bars;
    for (const Impact &i : list) {
        const double v = RoundToStep(static_cast<double>(i.value), 0.1);
        if (std::isfinite(i.value) && !std::isfinite(v)) {
            std::fprintf(stderr, "a finite impact rounded to a non-finite value\n");
            std::abort();
        }
        bars.append(v);
    }

    const chartscale::Range fit = chartscale::fitted(bars);
    if (!chartscale::drawable(fit.min, fit.max))
        fuzz::fail("a fitted range the chart cannot draw");
    for (const double v : bars)
        if (std::isfinite(v) && (v < fit.min || v > fit.max))
            fuzz::fail("a bar outside its fitted axis");
    checkTicks(fit.min, fit.max);

    // Two doubles straight from the input: a range as a drag or a zoom may leave it.
    double a = 0, b = 0;
    const auto raw = in.block(16);
    std::memcpy(&a, raw.get(), 8);
    std::memcpy(&b, raw.get() + 8, 8);
    if (chartscale::drawable(std::min(a, b), std::max(a, b)))
        checkTicks(std::min(a, b), std::max(a, b));
    return 0;
}
