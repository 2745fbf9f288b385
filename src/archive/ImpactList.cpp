/*
 * Turns a measurement's raw impact list into Impact values, and rounds numbers to a step.
 * ReadImpacts copies the list through BlobToBuffer into a fixed stack buffer, so every entry it
 * reads lies inside the list's full size.
 */
#include "archive/ImpactList.h"

#include "wire/RecordLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace skeram {

double RoundToStep(double value, double step)
{
    // E.g. 2.36 with step 0.1: q = 24.1, truncated to 24, gives 2.4. A zero step makes q infinite
    // or NaN, so the value comes back unchanged.
    const double q = value / step + 0.5;
    // The cast below is only defined for quotients whose truncation fits an int32.
    constexpr double lowest = static_cast<double>(std::numeric_limits<int32_t>::min()) - 1.0;
    constexpr double highest = static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0;
    // The test is negated so that NaN, for which both comparisons are false, also returns early.
    if (!(q > lowest && q < highest))
        return value;
    return static_cast<int32_t>(q) * step;
}

bool BlobToBuffer(const QByteArray &blob, char *buffer, qsizetype count)
{
    if (count < 0 || blob.size() < count)
        return false;
    std::memcpy(buffer, blob.constData(), static_cast<size_t>(count));
    return true;
}

QList<Impact> ReadImpacts(const QByteArray &impacts, int numberImp)
{
    char list[rec::kImpactsSize];
    if (numberImp <= 0 || !BlobToBuffer(impacts, list, sizeof list))
        return {};
    const int count = std::min(numberImp, static_cast<int>(rec::kImpactEntries));
    QList<Impact> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Entry i starts i * 20 bytes in, so entry 3's value is at byte 68 and its mark at byte
        // 77.
        const char *entry = list + static_cast<size_t>(i) * rec::kImpactEntrySize;
        Impact impact;
        impact.value = proto::readF32(reinterpret_cast<const uint8_t *>(entry) + rec::kImpactValue);
        impact.marked = entry[rec::kImpactMark] != 0;
        out.append(impact);
    }
    return out;
}

} // namespace skeram
