#pragma once
// The archives of the save-under-kill test: made the same way by the test and by the child
// process that saves them, so the test knows the exact bytes of each.

#include "archive/ArchiveTable.h"

#include <QDateTime>
#include <vector>

namespace skeram::test {

inline constexpr int kKillSaveRows = 30000;

// count rows that differ with seed in every field.
inline std::vector<ArchiveRow> killSaveRows(int count, int seed)
{
    std::vector<ArchiveRow> rows;
    rows.reserve(static_cast<size_t>(count));
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        ArchiveRow r;
        r.n = i + 1;
        r.dateTime = start.addSecs(qint64(i) * 60 + seed * 7);
        r.mpa = ((i * 37 + seed * 11) % 700) / 10.0;
        r.reliability = r.mpa;
        r.cls = QStringLiteral("B%1").arg(10 + (i + seed) % 50);
        r.numberImp = 5 + (i + seed) % 11;
        r.object = QStringLiteral("Объект %1").arg((i + seed) % 29);
        r.nObject = i % 29;
        r.material = QStringLiteral("Бетон %1").arg((i * seed) % 25);
        r.impacts = QByteArray(kImpactsSize, char((i + seed) & 0xFF));
        rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace skeram::test
