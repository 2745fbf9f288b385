// Record map, date check, strength classes, record names and the rows records become.

#include "archive/RecordDecode.h"
#include "sim/testkit/SimTestkit.h"
#include "support/WireViews.h"
#include "wire/Protocol.h"
#include "wire/RecordLayout.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace skeram;

namespace {
// Views the built bytes as a parameter block of proto::kParamBlockSize, for CountRecords.
rec::ParamBlock paramBlockOf(const QByteArray &b) { return test::viewOf<proto::kParamBlockSize>(b); }

// Builds simulator record bytes in which only the date, strength, class scale and number are set;
// every other field keeps its RecordFields default.
QByteArray recordWith(std::array<uint8_t, 6> date, float strength = 25.0f, uint8_t scale = 0, uint16_t number = 0)
{
    simkit::RecordFields f;
    f.date = date;
    f.strength = strength;
    f.classScale = scale;
    f.number = number;
    return simkit::record(f);
}
} // namespace

TEST(RecordDecode, CountRecords)
{
    // The map is 40 bytes with one bit per place, 320 places in all. Place p is bit p % 8 of byte
    // p / 8, so 0x03 in byte 0 sets places 0 and 1, and 0x02 in byte 4 sets place 4 * 8 + 1 = 33.
    QByteArray map(40, '\0');
    map[0] = 0x03; // places 0 and 1
    map[4] = 0x02; // place 33
    EXPECT_EQ(CountRecords(paramBlockOf(simkit::paramBlockWithMap(map))), 3u);
    // All bits set counts 320, and no bits set counts 0.
    EXPECT_EQ(CountRecords(paramBlockOf(simkit::paramBlockWithMap(QByteArray(40, char(0xFF))))), 320u);
    EXPECT_EQ(CountRecords(paramBlockOf(simkit::paramBlockWithMap(QByteArray(40, '\0')))), 0u);
    // Only the map counts: the rest of the block may hold anything.
    QByteArray block = simkit::paramBlock(5);
    block[100] = char(0xFF);
    EXPECT_EQ(CountRecords(paramBlockOf(block)), 5u);
}

// 0 means the date passes. Otherwise 1 to 6 names the first field out of range, checked from
// second to year, so 99 99 99 0 0 200 reports 1. Each field is checked only against its own range,
// so 31 April still gives 0 here.
TEST(RecordDecode, CheckRecordDate)
{
    struct Case {
        std::array<uint8_t, 6> date; // second, minute, hour, day, month, year - 2000
        int result;
    } cases[] = {
        {{59, 59, 23, 31, 12, 99}, 0}, {{0, 0, 0, 1, 1, 0}, 0},     {{60, 0, 0, 1, 1, 24}, 1},
        {{0, 60, 0, 1, 1, 24}, 2},     {{0, 0, 24, 1, 1, 24}, 3},    {{0, 0, 0, 0, 1, 24}, 4},
        {{0, 0, 0, 32, 1, 24}, 4},     {{0, 0, 0, 1, 0, 24}, 5},     {{0, 0, 0, 1, 13, 24}, 5},
        {{0, 0, 0, 1, 1, 100}, 6},     {{99, 99, 99, 0, 0, 200}, 1}, {{0, 0, 0, 31, 4, 24}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckRecordDate(c.date), c.result)
            << int(c.date[0]) << ' ' << int(c.date[1]) << ' ' << int(c.date[2]) << ' ' << int(c.date[3]) << ' '
            << int(c.date[4]) << ' ' << int(c.date[5]);
}

// RecordDateIsPossible also checks the calendar: 31 April and 29 February 2023 fail, 29 February
// 2024 passes, and an hour of 24 still fails.
TEST(RecordDecode, DatesOutsideTheCalendarAreImpossible)
{
    struct Case {
        std::array<uint8_t, 6> date;
        bool possible;
    } cases[] = {
        {{0, 0, 0, 31, 4, 24}, false}, // 31 April
        {{0, 0, 0, 29, 2, 23}, false}, // 29 February of a common year
        {{0, 0, 0, 29, 2, 24}, true},
        {{59, 59, 23, 31, 12, 99}, true},
        {{0, 0, 24, 1, 1, 24}, false},
    };
    for (const Case &c : cases) {
        const QByteArray r = recordWith(c.date);
        EXPECT_EQ(RecordDateIsPossible(test::recordOf(r)), c.possible) << int(c.date[3]) << '.' << int(c.date[4]);
    }
}

TEST(RecordDecode, StrengthClass)
{
    struct Case {
        double mpa;
        uint8_t scale;
        const char *text;
    } cases[] = {
        {96.33, 1, "B 75"}, {96.32, 1, "B 70"},   {30.0, 1, "B 22.5"}, {30.0, 0, "B 15"}, {30.0, 2, "???"},
        {30.0, 7, "B 15"},  {30.0, 255, "B 15"},  {1.0, 1, "???"},     {1.0, 0, "???"},   {20.0, 1, "B 15"},
        {3.3, 1, "B 2.5"},  {1.5, 0, "B 1"},      {200.0, 2, "???"},   {200.0, 0, "B 15"}, {-5.0, 1, "???"},
        {std::nan(""), 1, "???"}, {std::nan(""), 0, "???"}, {std::numeric_limits<double>::infinity(), 1, "B 75"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StrengthClass(c.mpa, c.scale), QString::fromLatin1(c.text)) << c.mpa << " scale " << int(c.scale);
}

// The first byte is the length, read as a signed byte. A zero or negative length gives an empty
// name, and the name stops at a zero byte. A length of 127 is cut to the room the field has: 15
// characters for the object and 31 for the material.
TEST(RecordDecode, RecordName)
{
    struct Case {
        size_t at;
        QByteArray field; // from the length byte on
        QString name;
    } cases[] = {
        {rec::kObjectName, QByteArray("\x05" "ABCDE"), QStringLiteral("ABCDE")},
        {rec::kObjectName, QByteArray("\x07" "AB\0CDEF", 8), QStringLiteral("AB")},
        {rec::kObjectName, QByteArray("\x00" "ABC", 4), QString()},
        {rec::kObjectName, QByteArray("\xC8" "ABC"), QString()}, // 200 is negative as a signed byte
        {rec::kObjectName, QByteArray("\x7F") + QByteArray(15, 'o'), QString(15, u'o')},
        {rec::kMaterialName, QByteArray("\x7F") + QByteArray(31, 'm'), QString(31, u'm')},
        {rec::kMaterialName, QByteArray("\x04\xCC\xEE\xF1\xF2"), QStringLiteral("Мост")},
    };
    for (const Case &c : cases) {
        // The bytes after the field are not zero, so reading past it would show.
        QByteArray r(qsizetype(proto::kRecordSize), 'X');
        r.replace(qsizetype(c.at), c.field.size(), c.field);
        EXPECT_EQ(RecordName(test::recordOf(r), c.at), c.name) << c.field.toHex().toStdString();
    }
}

// The fields are set near their limits: the last seconds of 2024 and number 65535.
TEST(RecordDecode, RowValues)
{
    simkit::RecordFields f;
    f.date = {58, 59, 23, 31, 12, 24};
    f.number = 65535;
    f.strength = 30.04f;
    f.classScale = 1;
    f.object = QStringLiteral("Мост");
    f.objectNumber = 7;
    f.material = QStringLiteral("Бетон тяжёлый");
    f.impacts = {{31.5f, false}, {29.0f, true}};
    const QByteArray r = simkit::record(f);

    const ArchiveRow mpa = RecordToRow(test::recordOf(r), Unit::MPa);
    // n is the number plus one, here 65536, so it does not wrap at 16 bits.
    EXPECT_EQ(mpa.n, 65536);
    EXPECT_EQ(mpa.dateTime, makeWallClock(2024, 12, 31, 23, 59, 58));
    // In MPa, both values are the strength rounded to one decimal, so 30.04 becomes 30.0.
    EXPECT_DOUBLE_EQ(mpa.reliability, 30.0);
    EXPECT_DOUBLE_EQ(mpa.mpa, 30.0);
    EXPECT_EQ(mpa.cls, QStringLiteral("B 22.5"));
    EXPECT_EQ(mpa.numberImp, 2);
    EXPECT_EQ(mpa.object, QStringLiteral("Мост"));
    EXPECT_EQ(mpa.nObject, 7);
    EXPECT_EQ(mpa.material, QStringLiteral("Бетон тяжёлый"));
    // The impacts column is a raw copy of the record's impacts area.
    EXPECT_EQ(mpa.impacts, r.mid(qsizetype(rec::kImpacts), qsizetype(rec::kImpactsSize)));

    // kgf/cm² from the unrounded strength: 30.04 MPa is 306.3, not the 305.9 of 30.0 MPa.
    const ArchiveRow kgf = RecordToRow(test::recordOf(r), Unit::Kgf);
    EXPECT_DOUBLE_EQ(kgf.reliability, 306.3);
    EXPECT_DOUBLE_EQ(kgf.mpa, 30.0);

    // Number 0 gives n 1.
    EXPECT_EQ(RecordToRow(test::recordOf(recordWith({0, 0, 0, 1, 1, 24}, 25.0f, 0, 0)), Unit::MPa).n, 1);
}

TEST(RecordDecode, DuplicateRule)
{
    // Records 0 and 1 share a date and time; record 2 differs.
    const QByteArray a = recordWith({0, 0, 10, 1, 3, 24}, 20.0f, 0, 0);
    const QByteArray b = recordWith({0, 0, 10, 1, 3, 24}, 21.0f, 0, 1);
    const QByteArray c = recordWith({0, 0, 11, 1, 3, 24}, 22.0f, 0, 2);
    const QByteArray download = a + b + c;

    ArchiveTable empty;
    FillRows(empty, test::recordsOf(download, 3), Unit::MPa);
    ASSERT_EQ(empty.size(), 3); // an empty table takes every record
    // Row 1 is b, number 1, so its n is 2; both equal-timed records are kept in an empty table.
    EXPECT_EQ(empty.row(1).n, 2);

    FillRows(empty, test::recordsOf(download, 3), Unit::MPa);
    EXPECT_EQ(empty.size(), 3); // the same archive again adds nothing

    ArchiveTable held;
    // held starts with one row timed 09:00, earlier than every record in the download.
    FillRows(held, test::recordsOf(recordWith({0, 0, 9, 1, 3, 24}), 1), Unit::MPa);
    FillRows(held, test::recordsOf(download, 3), Unit::MPa);
    ASSERT_EQ(held.size(), 3); // of the equal pair only the first joins a table with rows
    // Row 1 is a (n 1) and row 2 is c (n 3); b, equal in time to a, is dropped.
    EXPECT_EQ(held.row(1).n, 1);
    EXPECT_EQ(held.row(2).n, 3);
}

// recordsOf(bytes, count) is complete only when the bytes hold count whole records. FillRows adds
// nothing for an incomplete set, and otherwise returns the number of rows it added.
TEST(RecordDecode, ARunWhoseRecordsDidNotAllArriveAddsNothing)
{
    const QByteArray two = recordWith({0, 0, 10, 1, 3, 24}) + recordWith({0, 0, 11, 1, 3, 24});
    ArchiveTable table;
    EXPECT_FALSE(test::recordsOf(two, 3).complete());
    EXPECT_EQ(FillRows(table, test::recordsOf(two, 3), Unit::MPa), 0);
    // Bytes one short of two whole records also add nothing.
    EXPECT_EQ(FillRows(table, test::recordsOf(two.left(two.size() - 1), 2), Unit::MPa), 0);
    EXPECT_TRUE(table.isEmpty());
    EXPECT_EQ(FillRows(table, test::recordsOf(two, 2), Unit::MPa), 2);
    EXPECT_EQ(table.size(), 2);
}
