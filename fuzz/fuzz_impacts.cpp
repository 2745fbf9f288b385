// A measurement's impact list as the archive table holds it (300 bytes from the instrument, or
// whatever a damaged archive file held) read with any count, and each value rounded for the chart.

#include "FuzzInput.h"

#include "archive/ImpactList.h"
#include "wire/RecordLayout.h"

#include <QByteArray>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace skeram;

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
    for (const Impact &i : list) {
        const double v = RoundToStep(static_cast<double>(i.value), 0.1);
        if (std::isfinite(i.value) && !std::isfinite(v)) {
            std::fprintf(stderr, "a finite impact rounded to a non-finite value\n");
            std::abort();
        }
    }
    return 0;
}
