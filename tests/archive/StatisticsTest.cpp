// Statistics of strengths against figures worked out independently (exact fractions, by hand):
// sets of one value, of equal values, of both class scales, in MPa and in kgf/cm².

#include "archive/Statistics.h"
#include "wire/RecordLayout.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace skeram;

namespace {

constexpr double N = kNoFigure;
constexpr double kInf = std::numeric_limits<double>::infinity();

void expectFigure(const char *what, double actual, double expected)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << what << " = " << actual << ", expected none";
    else
        EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
}

struct Expected {
    int count, excluded;
    double mean, median, stdev, cv, min, max, characteristic;
    const char *cls; // "" for none
    bool indicative;
};

void expectStats(const StrengthStats &s, const Expected &e)
{
    EXPECT_EQ(s.count, e.count);
    EXPECT_EQ(s.excluded, e.excluded);
    expectFigure("mean", s.mean, e.mean);
    expectFigure("median", s.median, e.median);
    expectFigure("stdev", s.stdev, e.stdev);
    expectFigure("cv", s.cv, e.cv);
    expectFigure("min", s.min, e.min);
    expectFigure("max", s.max, e.max);
    expectFigure("characteristic", s.characteristic, e.characteristic);
    EXPECT_EQ(s.classText(), QString::fromUtf8(e.cls));
    EXPECT_EQ(s.indicative(), e.indicative);
}

ArchiveRow strengthRow(double mpa, Unit unit, const char *cls, const QString &object = QStringLiteral("Мост"), int nObject = 1)
{
    ArchiveRow r;
    r.mpa = roundOneDecimal(mpa);
    r.reliability = reliabilityFor(mpa, unit);
    r.cls = QString::fromLatin1(cls);
    r.object = object;
    r.nObject = nObject;
    r.dateTime = makeWallClock(2024, 5, 1, 10, 0, 0);
    r.impacts = QByteArray(300, '\0');
    return r;
}

std::vector<int> allRows(const ArchiveTable &t)
{
    std::vector<int> rows(static_cast<size_t>(t.size()));
    for (int i = 0; i < t.size(); ++i)
        rows[static_cast<size_t>(i)] = i;
    return rows;
}

} // namespace

TEST(Statistics, SmallSetsAgainstKnownFigures)
{
    const struct {
        const char *name;
        std::vector<double> values;
        Expected e;
    } cases[] = {
        {"nothing", {}, {0, 0, N, N, N, N, N, N, N, "", false}},
        {"one value", {25.0}, {1, 0, 25.0, 25.0, N, N, 25.0, 25.0, N, "", false}},
        {"equal values", {30.3, 30.3, 30.3, 30.3}, {4, 0, 30.3, 30.3, 0.0, 0.0, 30.3, 30.3, 30.3, "B 30", true}},
        // s = 5√2; 25 − 1.64 · 7.0710678 = 13.40 reaches B 12.5.
        {"two values", {20.0, 30.0}, {2, 0, 25.0, 25.0, 7.0710678118654755, 28.284271247461902, 20.0, 30.0, 13.40344878854062, "B 12.5", true}},
        // s = 5, so the characteristic strength is 28.2 − 8.2 = 20.0 exactly: the class B 20 itself,
        // though binary rounding leaves the computed figure a hair below.
        {"on a class number", {23.2, 28.2, 33.2}, {3, 0, 28.2, 28.2, 5.0, 17.73049645390071, 23.2, 33.2, 20.0, "B 20", true}},
        // Six values: the first firm characteristic; 23.97 lies in B 22.5, a class of scale 1 only.
        {"six, even median", {31.0, 25.5, 28.1, 35.2, 29.9, 27.4},
         {6, 0, 29.516666666666666, 29.0, 3.384326619383341, 11.465815763015272, 25.5, 35.2, 23.966371010877985, "B 22.5", false}},
        // 19.35: no class between B 15 and B 20.
        {"seven, odd median", {22.4, 19.8, 24.1, 21.7, 23.3, 20.6, 25.0},
         {7, 0, 22.414285714285715, 22.4, 1.868536478484852, 8.336364148753322, 19.8, 25.0, 19.349885889570558, "B 15", false}},
        // 1.836 reaches B 1.5, a class of the other scale only.
        {"low strengths", {2.1, 1.9, 2.0}, {3, 0, 2.0, 2.0, 0.1, 5.0, 1.9, 2.1, 1.836, "B 1.5", true}},
        {"below B 1", {0.9, 0.9}, {2, 0, 0.9, 0.9, 0.0, 0.0, 0.9, 0.9, 0.9, "", true}},
        {"above B 75", {90.0, 90.0}, {2, 0, 90.0, 90.0, 0.0, 0.0, 90.0, 90.0, 90.0, "B 75", true}},
        // A wide spread drives the characteristic strength below zero: no class.
        {"wide spread", {5.0, 40.0}, {2, 0, 22.5, 22.5, 24.748737341529164, 109.99438818457405, 5.0, 40.0, -18.087929240107826, "", true}},
        // Values that are not strengths are left out and counted.
        {"not finite", {25.0, N, kInf, -kInf, 27.0}, {2, 3, 26.0, 26.0, 1.4142135623730951, 5.439282932204212, 25.0, 27.0, 23.680689757708123, "B 22.5", true}},
        {"nothing finite", {N, kInf}, {0, 2, N, N, N, N, N, N, N, "", false}},
        // No mean above zero, no coefficient of variation.
        {"zero mean", {-1.0, 1.0}, {2, 0, 0.0, 0.0, 1.4142135623730951, N, -1.0, 1.0, -2.319310242291876, "", true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectStats(describeStrengths(c.values, Unit::MPa), c.e);
    }
}

TEST(Statistics, FiguresInKgfClassJudgedInMPa)
{
    // 203.9, 254.9, 305.9 kgf/cm²: s = 51.0; 254.9 − 83.64 = 171.26 kgf/cm² = 16.79 MPa, B 15.
    const Expected kgf = {3, 0, 254.9, 254.9, 51.0, 20.007846214201642, 203.9, 305.9, 171.26, "B 15", true};
    expectStats(describeStrengths(std::vector<double>{203.9, 254.9, 305.9}, Unit::Kgf), kgf);

    // The same rows; 0 MPa shows as the out-of-range mark in kgf/cm², which is no strength.
    ArchiveTable t;
    std::vector<ArchiveRow> rows;
    for (const double mpa : {20.0, 0.0, 25.0, 30.0})
        rows.push_back(strengthRow(mpa, Unit::Kgf, "B 15"));
    t.replaceAll(rows);
    const std::vector<int> all = allRows(t);
    Expected withMark = kgf;
    withMark.excluded = 1;
    expectStats(describeRows(t, all, Unit::Kgf), withMark);

    // In MPa the zero is a strength: 0, 20, 25, 30.
    t.rewriteReliability([](double mpa) { return reliabilityFor(mpa, Unit::MPa); });
    expectStats(describeRows(t, all, Unit::MPa),
                {4, 0, 18.75, 22.5, 13.149778198382917, 70.13215039137556, 0.0, 30.0, -2.8156362453479815, "", true});
}

TEST(Statistics, TheClassDoesNotChangeWithTheUnit)
{
    // 32.4 and 17.4 MPa: 7.505 MPa, B 7.5. Shown as 330.4 and 177.4 kgf/cm², the rounded values
    // alone would give 7.4994 MPa and B 5: the class is judged from the MPa values.
    ArchiveTable t;
    t.replaceAll({strengthRow(32.4, Unit::Kgf, "B 22.5"), strengthRow(17.4, Unit::Kgf, "B 10")});
    const std::vector<int> all = allRows(t);
    const StrengthStats kgf = describeRows(t, all, Unit::Kgf);
    expectFigure("kgf mean", kgf.mean, 253.9);
    EXPECT_EQ(kgf.classText(), QStringLiteral("B 7.5"));
    t.rewriteReliability([](double mpa) { return reliabilityFor(mpa, Unit::MPa); });
    EXPECT_EQ(describeRows(t, all, Unit::MPa).classText(), QStringLiteral("B 7.5"));
    // The characteristic strength alone, in kgf/cm², is converted to MPa for its class.
    EXPECT_EQ(describeStrengths(std::vector<double>{330.4, 177.4}, Unit::Kgf).classText(), QStringLiteral("B 5"));
}

TEST(Statistics, ExtremeFiniteValuesDoNotOverflow)
{
    // Sums of squares of such values overflow a plain sum; the figures must stay finite.
    const double big = 1.5e308;
    const StrengthStats s = describeStrengths(std::vector<double>{big, -big}, Unit::MPa);
    EXPECT_EQ(s.count, 2);
    EXPECT_DOUBLE_EQ(s.mean, 0.0);
    EXPECT_DOUBLE_EQ(s.median, 0.0);
    EXPECT_DOUBLE_EQ(s.stdev, big * std::sqrt(2.0));
    const StrengthStats tiny = describeStrengths(std::vector<double>{1e-310, 3e-310}, Unit::MPa);
    EXPECT_NEAR(tiny.mean / 2e-310, 1.0, 1e-9);
    EXPECT_GT(tiny.stdev, 0.0);
}

TEST(Statistics, ClassSeriesIsBothTablesTogether)
{
    const double expected[] = {1, 1.5, 2, 2.5, 3.5, 5, 7.5, 10, 12.5, 15, 20, 22.5, 25, 27.5, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75};
    const std::span<const double> series = classSeries();
    ASSERT_EQ(series.size(), std::size(expected));
    for (size_t i = 0; i < series.size(); ++i)
        EXPECT_EQ(series[i], expected[i]);
    const struct {
        double mpa;
        const char *cls;
    } cases[] = {{0.99, ""}, {1.0, "B 1"}, {3.49, "B 2.5"}, {19.99, "B 15"}, {20.0, "B 20"},
                 {27.5, "B 27.5"}, {74.9, "B 70"}, {500.0, "B 75"}, {N, ""}, {-kInf, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(classTextOf(classReached(c.mpa)), QString::fromLatin1(c.cls)) << c.mpa;
}

TEST(Statistics, ObjectsInTheOrderOfTheirFirstRow)
{
    ArchiveTable t;
    std::vector<ArchiveRow> rows = {
        strengthRow(20.0, Unit::MPa, "B 15", QStringLiteral("Мост"), 1),  // 0
        strengthRow(30.0, Unit::MPa, "B 22.5", QStringLiteral("Дом"), 2), // 1
        strengthRow(30.0, Unit::MPa, "B 15", QStringLiteral("Мост"), 1),  // 2
        strengthRow(25.0, Unit::MPa, "B 15", QStringLiteral("Мост"), 3),  // 3: same name, other number
        strengthRow(25.0, Unit::MPa, "B 15", QStringLiteral("мост"), 1),  // 4: other text
        strengthRow(35.0, Unit::MPa, "B 25", QStringLiteral("Дом"), 2),   // 5
    };
    t.replaceAll(rows);
    // The grid's order: the last row first.
    const std::vector<int> order = {5, 0, 1, 2, 3, 4};
    const std::vector<ObjectGroup> groups = groupByObject(t, order);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].object, QStringLiteral("Дом"));
    EXPECT_EQ(groups[0].nObject, 2);
    EXPECT_EQ(groups[0].rows, (std::vector<int>{5, 1}));
    EXPECT_EQ(groups[1].object, QStringLiteral("Мост"));
    EXPECT_EQ(groups[1].nObject, 1);
    EXPECT_EQ(groups[1].rows, (std::vector<int>{0, 2}));
    EXPECT_EQ(groups[2].nObject, 3);
    EXPECT_EQ(groups[3].object, QStringLiteral("мост"));

    const std::vector<ObjectStats> stats = describeObjects(t, order, Unit::MPa);
    ASSERT_EQ(stats.size(), 4u);
    for (size_t i = 0; i < stats.size(); ++i) {
        EXPECT_EQ(stats[i].group.object, groups[i].object);
        EXPECT_EQ(stats[i].group.nObject, groups[i].nObject);
        EXPECT_EQ(stats[i].group.rows, groups[i].rows);
    }
    const RowsAndObjects both = describeRowsAndObjects(t, order, Unit::MPa);
    ASSERT_EQ(both.objects.size(), 4u);
    for (size_t i = 0; i < stats.size(); ++i) {
        EXPECT_EQ(both.objects[i].group.rows, groups[i].rows);
        EXPECT_EQ(both.objects[i].stats.count, stats[i].stats.count);
        expectFigure("same mean", both.objects[i].stats.mean, stats[i].stats.mean);
    }
    expectFigure("all mean", both.all.mean, 27.5); // 20, 30, 30, 25, 25, 35
    EXPECT_EQ(both.all.count, 6);
    expectFigure("Дом mean", stats[0].stats.mean, 32.5);
    expectFigure("Мост mean", stats[1].stats.mean, 25.0);
    EXPECT_EQ(stats[2].stats.count, 1);
    EXPECT_TRUE(groupByObject(t, std::vector<int>{}).empty());
}

namespace {

QByteArray impactList(const std::vector<float> &values, const std::vector<int> &marked)
{
    QByteArray list(static_cast<qsizetype>(rec::kImpactsSize), '\x5A');
    for (size_t i = 0; i < values.size(); ++i) {
        char *entry = list.data() + i * 20;
        quint32 bits;
        std::memcpy(&bits, &values[i], 4);
        qToLittleEndian<quint32>(bits, entry + 8); // the value at offset 8, the mark at 17
        entry[17] = std::find(marked.begin(), marked.end(), static_cast<int>(i)) != marked.end() ? '\x01' : '\0';
    }
    return list;
}

} // namespace

TEST(Statistics, ImpactsOfOneMeasurement)
{
    const QByteArray list = impactList({31.5f, 32.0f, 29.5f, 30.0f, 33.0f, std::numeric_limits<float>::quiet_NaN(), 99.0f}, {1, 5});
    const struct {
        const char *name;
        QByteArray list;
        int numberImp;
        int count, excluded, marked;
        double mean, min, max, range, cv;
    } cases[] = {
        // The seventh entry is not in use.
        {"five and a NaN", list, 6, 5, 1, 2, 31.2, 29.5, 33.0, 3.5, 4.61694240092562},
        {"one impact", list, 1, 1, 0, 0, 31.5, 31.5, 31.5, 0.0, N},
        {"none in use", list, 0, 0, 0, 0, N, N, N, N, N},
        {"damaged list", list.left(299), 5, 0, 0, 0, N, N, N, N, N},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ImpactStats s = describeImpacts(c.list, c.numberImp);
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.excluded, c.excluded);
        EXPECT_EQ(s.marked, c.marked);
        expectFigure("mean", s.mean, c.mean);
        expectFigure("min", s.min, c.min);
        expectFigure("max", s.max, c.max);
        expectFigure("range", s.range, c.range);
        expectFigure("cv", s.cv, c.cv);
    }
}
