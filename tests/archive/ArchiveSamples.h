/*
 * Builds archive rows in which every field follows from one integer, so a test can rebuild the row
 * it expects instead of storing it. sampleRow fills all fields from n, and sampleRows makes a run
 * of consecutive n. oddRows starts from sampleRow and then overwrites fields with extreme doubles,
 * hard texts, an empty impacts block and boundary dates. impactsOf gives each row its 300-byte
 * impacts block from a seed. sameBits compares doubles by their bytes, so -0.0 differs from 0.0
 * and a NaN matches one with identical bits, which == would not allow.
 */
#pragma once
// Rows for the tests of archive files, the export and the report.

#include "archive/ArchiveTable.h"

#include <cstring>
#include <limits>

namespace skeram::test {

inline QByteArray impactsOf(int seed)
{
    QByteArray b(300, '\0');
    // Byte i is (7·i + 13·seed) & 0xFF, so seed 1 gives 13, 20, 27, … and byte 40 is (280 + 13) &
    // 0xFF = 37; the pattern wraps every 256 bytes, and different seeds shift it.
    for (int i = 0; i < b.size(); ++i)
        b[i] = static_cast<char>((i * 7 + seed * 13) & 0xFF);
    return b;
}

inline ArchiveRow sampleRow(int n)
{
    ArchiveRow r;
    r.n = n;
    // Each part is held in range by its modulus, so for any n ≥ 0 the date is a real one (the day
    // never passes 28): n = 1 gives 2 February 01:01:07, and n = 13 gives 14 February 13:13:31.
    r.dateTime = makeWallClock(2024, 1 + n % 12, 1 + n % 28, n % 24, n % 60, (n * 7) % 60);
    // mpa steps by 0.1 from 20.0 to 49.9 and repeats every 300 rows; reliability just copies it,
    // unconverted.
    r.mpa = 20.0 + (n % 300) / 10.0;
    r.reliability = r.mpa;
    r.cls = QStringLiteral("B%1").arg(15 + n % 30);
    r.numberImp = 5 + n % 11;
    r.object = QStringLiteral("Объект %1").arg(n % 29);
    r.nObject = n % 29;
    // Odd n get the Cyrillic material and even n the Latin one, so any run of two or more rows
    // holds both.
    r.material = n % 2 ? QStringLiteral("Бетон тяжёлый") : QStringLiteral("Concrete");
    r.impacts = impactsOf(n);
    return r;
}

inline std::vector<ArchiveRow> sampleRows(int count, int first = 1)
{
    std::vector<ArchiveRow> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        rows.push_back(sampleRow(first + i));
    return rows;
}

// Rows that carry what is hard to keep: odd doubles, escapes, Cyrillic, empty values.
inline std::vector<ArchiveRow> oddRows()
{
    std::vector<ArchiveRow> rows;
    const double doubles[] = {0.1, -0.0, 5e-324, 1.7976931348623157e308, 4294967295.0, 35.0,
                              std::numeric_limits<double>::infinity(), -123.456789012345678, 1.0 / 3.0};
    const QString texts[] = {QStringLiteral("Класс B25"), QStringLiteral("таб\tи\\слэш"), QStringLiteral("a\nb\rc\x01"),
                             QString(), QStringLiteral("𝔸 surrogate"), QStringLiteral("\"quoted\", comma")};
    for (int i = 0; i < 9; ++i) {
        ArchiveRow r = sampleRow(i);
        // Row 0 takes the qint32 minimum, row 1 the maximum, and rows 2 to 8 take -2 to -8.
        r.n = i == 0 ? std::numeric_limits<qint32>::min() : (i == 1 ? std::numeric_limits<qint32>::max() : -i);
        r.reliability = doubles[i];
        // mpa reads the same table three places on, so row 0 gets 1.797…e308 and row 6 gets 0.1,
        // and no row has the same double in both fields.
        r.mpa = doubles[(i + 3) % 9];
        // The three text fields read the six texts at offsets 0, 1 and 2, so each row carries
        // three different ones, and the empty QString lands in every field somewhere in the nine
        // rows.
        r.cls = texts[i % 6];
        r.object = texts[(i + 1) % 6];
        r.material = texts[(i + 2) % 6];
        if (i == 2)
            r.impacts.clear();
        if (i == 3)
            r.dateTime = QDateTime(); // no date
        if (i == 4)
            r.dateTime = QDateTime(QDate(1, 1, 1), QTime(0, 0, 0, 1), Qt::UTC);
        if (i == 5)
            r.dateTime = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
        rows.push_back(r);
    }
    return rows;
}

inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace skeram::test
