/*
 * Tests the archive's in-memory layer, with no files involved: the MPa to kgf/cm² conversion and
 * one-decimal rounding, the field table and its name lookup, the cut of texts to 15 UTF-16 units,
 * the locale-dependent number and date formats of DisplayFormat, and the sorting and search of
 * ArchiveProxy over an ArchiveTable. The proxy tests append rows to a table and wrap it in a
 * proxy. They then read the order back either through the proxy's indices, as a view sees it, or
 * through orderedRows, which gives source row numbers.
 */
#include "archive/ArchiveProxy.h"
#include "archive/ArchiveTable.h"
#include "archive/DisplayFormat.h"
#include "archive/Units.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace skeram;

namespace {

// mpa is stored rounded to one decimal, while reliability is converted from the unrounded value;
// numberImp and the 300 zero bytes of impacts only fill the row.
ArchiveRow row(int n, double mpa, const QString &cls, const QDateTime &dt = makeWallClock(2024, 5, 1, 10, 0, 0))
{
    ArchiveRow r;
    r.n = n;
    r.dateTime = dt;
    r.mpa = roundOneDecimal(mpa);
    r.reliability = reliabilityFor(mpa, Unit::MPa);
    r.cls = cls;
    r.numberImp = 10;
    r.impacts = QByteArray(300, '\0');
    return r;
}

} // namespace

TEST(Units, MPaToKgf)
{
    struct Case {
        double mpa;
        double shown;
    } cases[] = {{25.0, 254.9}, {40.0, 407.9}, {147.0, 1499.0}, {147.1, kOutOfRange}, {0.0, kOutOfRange}, {0.0980665, 1.0}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(reliabilityFor(c.mpa, Unit::Kgf), c.shown) << c.mpa;
    // The conversion uses the value it is given: 25.04 MPa gives 255.34 → 255.3, while the same
    // reading rounded first to 25.0 gives 254.9, which is why row() rounds mpa but converts the
    // raw value.
    EXPECT_DOUBLE_EQ(reliabilityFor(25.04, Unit::Kgf), 255.3);
    EXPECT_DOUBLE_EQ(reliabilityFor(roundOneDecimal(25.04), Unit::Kgf), 254.9);
}

TEST(Units, OneDecimalRoundingIgnoresTheLocale)
{
    // A default-constructed QLocale is the current default, kept here so the Russian default set
    // next is undone at the end and later tests see the locale they started with.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian));
    EXPECT_DOUBLE_EQ(roundOneDecimal(25.04), 25.0);
    EXPECT_DOUBLE_EQ(roundOneDecimal(25.05), 25.1); // 25.05 is stored a hair above the half
    // -3.25 is exact in binary, so this pins ties going away from zero rather than to even; a
    // decimal comma in the default locale must not change any of these results.
    EXPECT_DOUBLE_EQ(roundOneDecimal(-3.25), -3.3);
    EXPECT_DOUBLE_EQ(roundOneDecimal(static_cast<double>(35.0f)), 35.0);
    QLocale::setDefault(saved);
}

TEST(ArchiveTable, FieldsInTheirOrder)
{
    const char *names[] = {"N", "DateTime", "Reliability", "Class", "NumberImp.", "Object", "N_Object", "Material", "Impacts", "MPa"};
    // Each name must sit at its own index, and archiveFieldIndex must map the name back to that
    // index.
    for (int i = 0; i < ArchiveFieldCount; ++i) {
        EXPECT_STREQ(archiveFields()[static_cast<size_t>(i)].name, names[i]);
        EXPECT_EQ(archiveFieldIndex(QString::fromLatin1(names[i])), i);
    }
    EXPECT_EQ(archiveFieldIndex(QStringLiteral("Strength")), -1);
}

TEST(ArchiveTable, TextsAreCutToFifteenCharacters)
{
    ArchiveTable t;
    // The class is cut after its 15th character: "B 22.5 and then" counts exactly 15, trailing
    // words dropped.
    ArchiveRow r = row(1, 30, QStringLiteral("B 22.5 and then some"));
    r.object = QStringLiteral("Фундамент секции 12");
    r.material = QStringLiteral("Бетон тяжёлый B25 на граните");
    t.appendRow(r);
    EXPECT_EQ(t.row(0).cls, QStringLiteral("B 22.5 and then"));
    EXPECT_EQ(t.row(0).object, QStringLiteral("Фундамент секци"));
    // The material is checked by length only: 15 UTF-16 units, whatever Cyrillic it keeps.
    EXPECT_EQ(t.row(0).material.size(), 15);
}

// A character outside the first plane takes two UTF-16 units; a cut through it would leave half
// of it, shown as U+FFFD and written to a file as "?".
TEST(ArchiveTable, ACutNeverSplitsASurrogatePair)
{
    // The 14-unit prefix leaves one free unit, so a two-unit character appended to it does not fit
    // and has to be dropped whole.
    const QString fourteen = QStringLiteral("Фундамент сек.");
    ASSERT_EQ(fourteen.size(), 14);
    const struct {
        QString in, out;
    } cases[] = {
        {fourteen + QStringLiteral("𝔸"), fourteen},                                  // the pair would be cut
        {fourteen.left(13) + QStringLiteral("𝔸"), fourteen.left(13) + QStringLiteral("𝔸")}, // fits exactly
        {fourteen.left(13) + QStringLiteral("𝔸x"), fourteen.left(13) + QStringLiteral("𝔸")},
        {QStringLiteral("😀😀😀😀😀😀😀😀😀"), QStringLiteral("😀😀😀😀😀😀😀")},
        {fourteen + QStringLiteral("xy"), fourteen + u'x'},
        {QStringLiteral("B 25"), QStringLiteral("B 25")},
    };
    // Each case goes through all three text fields of a row on appendRow and through fitText
    // itself, so all four places must cut alike; nine emoji are 18 units, and only seven (14
    // units) fit because the eighth would need units 15 and 16.
    for (const auto &c : cases) {
        ArchiveTable t;
        ArchiveRow r = row(1, 30, c.in);
        r.object = c.in;
        r.material = c.in;
        t.appendRow(r);
        for (const QString &got : {t.row(0).cls, t.row(0).object, t.row(0).material, ArchiveTable::fitText(c.in)}) {
            EXPECT_EQ(got, c.out) << c.in.toStdString();
            EXPECT_EQ(got.toUtf8(), c.out.toUtf8()); // no "?" on the way to a file
        }
    }
}

TEST(ArchiveTable, GeneralNumberFormat)
{
    const DisplayFormat c(QLocale::c());
    // number() writes only the digits the value needs: 35.0 has no fraction to show, 35.5 keeps
    // one.
    EXPECT_EQ(c.number(35.0), QStringLiteral("35"));
    EXPECT_EQ(c.number(35.5), QStringLiteral("35.5"));
    EXPECT_EQ(c.number(-0.3), QStringLiteral("-0.3"));
    // kOutOfRange is printed as the plain integer it holds, with no exponent.
    EXPECT_EQ(c.number(kOutOfRange), QStringLiteral("4294967295"));
    const DisplayFormat ru(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(ru.number(254.9), QStringLiteral("254,9"));
    EXPECT_EQ(ru.number(4294967295.0), QStringLiteral("4294967295")); // no group separator
}

// Figures in a column: every decimal written, the separator and sign of the locale, no "-0.0".
TEST(ArchiveTable, FixedDecimalsWithTheLocalesSeparator)
{
    const DisplayFormat c(QLocale::c());
    const DisplayFormat ru(QLocale(QLocale::Russian, QLocale::Russia));
    const struct {
        double v;
        int decimals;
        const char *c, *ru;
    } cases[] = {
        {35.0, 1, "35.0", "35,0"},          {67.59999999999999, 1, "67.6", "67,6"}, {19.3249, 2, "19.32", "19,32"},
        {-7.06, 1, "-7.1", "-7,1"},         {-0.04, 1, "0.0", "0,0"},               {4294967295.0, 1, "4294967295.0", "4294967295,0"},
        {0.25, 1, "0.3", "0,3"},            {12.0, 0, "12", "12"},
    };
    // fixed() always writes the asked number of decimals: -0.04 rounds to zero and comes out
    // without a sign, and the exact binary tie 0.25 rounds away from zero to 0.3.
    for (const auto &k : cases) {
        EXPECT_EQ(c.fixed(k.v, k.decimals), QString::fromUtf8(k.c)) << k.v;
        EXPECT_EQ(ru.fixed(k.v, k.decimals), QString::fromUtf8(k.ru)) << k.v;
    }
}

TEST(ArchiveTable, HandMadeDateTimesMatchTheLocale)
{
    const QDateTime dt = makeWallClock(2024, 3, 7, 9, 5, 3);
    for (const QLocale &l : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia), QLocale(QLocale::English, QLocale::UnitedStates),
                             QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedKingdom)}) {
        const DisplayFormat f(l);
        // The hand-built string must equal what the locale itself gives for the pattern that
        // DisplayFormat reports, for each of the five locales.
        EXPECT_EQ(f.dateTime(dt), l.toString(dt, f.dateTimePattern())) << l.name().toStdString();
        // The minute 5 must be padded to two digits in every locale, even where its own short
        // format would not pad it.
        EXPECT_TRUE(f.dateTime(dt).contains(QStringLiteral("05"))) << "minutes with seconds shown";
    }
}

TEST(ArchiveTable, ImpossibleDatesAreInvalid)
{
    // 2023 is no leap year and April has 30 days, so these are invalid; 29 February 2024 is valid
    // up to its last second.
    EXPECT_FALSE(makeWallClock(2023, 2, 29, 0, 0, 0).isValid());
    EXPECT_FALSE(makeWallClock(2024, 4, 31, 0, 0, 0).isValid());
    EXPECT_TRUE(makeWallClock(2024, 2, 29, 23, 59, 59).isValid());
}

TEST(ArchiveProxy, SortsNumbersAsNumbersAndTextsAsTexts)
{
    ArchiveTable t;
    t.appendRows({row(1, 9.5, QStringLiteral("B 5")), row(2, 100.0, QStringLiteral("B 75")), row(3, 35.0, QStringLiteral("B 25")),
                  row(4, 10.0, QStringLiteral("???"))});
    ArchiveProxy p(&t);
    // Maps each proxy row back to its source row and reads the row's n, so the vector is the order
    // a view shows.
    auto order = [&] {
        std::vector<int> ns;
        for (int r = 0; r < p.rowCount(); ++r)
            ns.push_back(t.row(p.mapToSource(p.index(r, 0)).row()).n);
        return ns;
    };
    p.sort(F_Reliability, Qt::AscendingOrder);
    EXPECT_EQ(order(), (std::vector<int>{1, 4, 3, 2})); // 9.5 < 10 < 35 < 100, not "10" < "100" < "35"
    p.sort(F_Reliability, Qt::DescendingOrder);
    EXPECT_EQ(order(), (std::vector<int>{2, 3, 4, 1}));
    p.sort(F_Class, Qt::AscendingOrder);
    EXPECT_EQ(order(), (std::vector<int>{1, 3, 2, 4})); // B 5 < B 25 < B 75, then "???"
    EXPECT_EQ(p.orderedRows(false), (std::vector<int>{0, 2, 1, 3}));
}

// Classes sort by their strength, not by their text ("B 45" < "B 5" < "B 50"); texts that are no
// class stay below them whichever way the column is sorted. The stored texts stay as they were.
TEST(ArchiveProxy, StrengthClassesSortByStrength)
{
    // Sixteen strength classes and two texts that are no class, given in a shuffled order so a
    // plain text sort would give a different result.
    const char *const shuffled[] = {"B 50", "???", "B 5", "B 27.5", "", "B 3.5", "B 45", "B 1", "B 75", "B 7.5",
                                    "B 12.5", "B 2.5", "B 10", "B 1.5", "B 15", "B 2", "B 22.5", "B 20"};
    const char *const classes[] = {"B 1", "B 1.5", "B 2", "B 2.5", "B 3.5", "B 5", "B 7.5", "B 10", "B 12.5",
                                   "B 15", "B 20", "B 22.5", "B 27.5", "B 45", "B 50", "B 75"};
    const char *const others[] = {"", "???"}; // among themselves as texts
    ArchiveTable t;
    std::vector<ArchiveRow> rows;
    for (const char *cls : shuffled)
        rows.push_back(row(int(rows.size()) + 1, 20.0, QString::fromLatin1(cls)));
    t.appendRows(rows);
    ArchiveProxy p(&t);
    auto shown = [&] {
        QStringList texts;
        for (int r = 0; r < p.rowCount(); ++r)
            texts << p.index(r, F_Class).data().toString();
        return texts;
    };
    auto ordered = [&] {
        QStringList texts;
        for (int r : p.orderedRows(false))
            texts << t.row(r).cls;
        return texts;
    };
    QStringList ascending, descending;
    for (const char *c : classes)
        ascending << QString::fromLatin1(c);
    descending = ascending;
    std::reverse(descending.begin(), descending.end());
    for (const char *c : others) {
        ascending << QString::fromLatin1(c);
        descending << QString::fromLatin1(c);
    }
    std::swap(descending[descending.size() - 2], descending[descending.size() - 1]);

    p.sort(F_Class, Qt::AscendingOrder);
    EXPECT_EQ(shown(), ascending);
    EXPECT_EQ(ordered(), ascending); // what a save and the export take
    p.sort(F_Class, Qt::DescendingOrder);
    EXPECT_EQ(shown(), descending);
    EXPECT_EQ(ordered(), descending);

    // A row that arrives while sorted takes its place; nothing stored was rewritten.
    t.appendRows({row(99, 20.0, QStringLiteral("B 30"))});
    // With the column still sorted descending, B 30 must fall just below B 45 and above B 27.5, so
    // a row added later is placed by the current sort without a new sort call.
    EXPECT_EQ(shown().indexOf(QStringLiteral("B 30")), shown().indexOf(QStringLiteral("B 45")) + 1);
    for (int r = 0; r < int(std::size(shuffled)); ++r)
        EXPECT_EQ(t.row(r).cls, QString::fromLatin1(shuffled[r]));

    // Texts a hand-edited file may hold: a Cyrillic "В", no blank, a decimal comma.
    struct Pair {
        const char *less, *more;
    } pairs[] = {{"B 3.5", "В 5"}, {"B5", "B 7.5"}, {"B 27,5", "B 30"}, {"B 75", "B 1e9"}, {"B 75", "B -5"}, {"B 75", "BB"}};
    // Each pair is checked both ways. "В 5" with a Cyrillic letter reads as class 5, "B5" without
    // a blank as 5, and "B 27,5" as 27.5. "B 1e9", "B -5" and "BB" count as no class, so they sort
    // below B 75.
    for (const Pair &q : pairs) {
        ArchiveTable two;
        two.appendRows({row(1, 20.0, QString::fromUtf8(q.less)), row(2, 20.0, QString::fromUtf8(q.more))});
        // compare returns a negative number when the first row comes before the second in
        // ascending order, and a positive one in the reverse case.
        EXPECT_LT(two.compare(0, 1, F_Class), 0) << q.less << " < " << q.more;
        EXPECT_GT(two.compare(1, 0, F_Class), 0) << q.more << " > " << q.less;
    }
}

TEST(ArchiveProxy, SearchShowsMatchingRowsOnly)
{
    ArchiveTable t;
    ArchiveRow a = row(1, 20, QStringLiteral("B 15"));
    a.object = QStringLiteral("Мост");
    ArchiveRow b = row(2, 30, QStringLiteral("B 22.5"));
    b.object = QStringLiteral("Фундамент");
    t.appendRows({a, b});
    ArchiveProxy p(&t);
    // The search ignores case: lower-case "фунд" finds "Фундамент", and the bridge row is hidden.
    p.setSearchText(QStringLiteral("фунд"));
    ASSERT_EQ(p.rowCount(), 1);
    // orderedRows(true) follows the filter and gives the one visible source row; with false it
    // gives every row, as a save does.
    EXPECT_EQ(p.orderedRows(true), std::vector<int>{1});
    EXPECT_EQ(p.orderedRows(false).size(), 2u); // what is saved ignores the search
    p.setSearchText(QStringLiteral("22.5"));
    EXPECT_EQ(p.rowCount(), 1);
    // "22.5" matches the class text, so the appended copy of b is taken into the filtered view at
    // once.
    t.appendRow(b); // new rows are searched too
    EXPECT_EQ(p.rowCount(), 2);
    p.setSearchText(QString());
    EXPECT_EQ(p.rowCount(), 3);
}
