// skeram-cli stats: the figures of a small archive, whole and per object, as JSON and as a table.

#include "archive/ArchiveFile.h"
#include "archive/Units.h"
#include "support/CliRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace skeram;
using namespace skeram::test;

namespace {

// Builds one fixture row. The strength goes into both mpa and reliability, so the figures agree
// whichever of the two the command reads. The minute of the timestamp is n, and only the object
// and its number tell the sets apart.
ArchiveRow row(int n, double mpa, const QString &object, int nObject)
{
    ArchiveRow r;
    r.n = n;
    r.dateTime = makeWallClock(2024, 3, 9, 8, n, 0);
    r.mpa = mpa;
    r.reliability = mpa;
    r.cls = QStringLiteral("B 15");
    r.numberImp = 10;
    r.object = object;
    r.nObject = nObject;
    r.material = QStringLiteral("Бетон");
    r.impacts = QByteArray(300, '\0');
    return r;
}

// Each test gets its own temporary directory, holding a.skr written in SetUp, and runs the command
// line against that path.
class CliStats : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Мост 1: 20 and 30; Дом 2: 25 and a strength that is no number.
        ArchiveTable t;
        // The object name with a tab must be escaped in the table output. Row 4's NaN strength
        // counts under excluded, not count, in the whole set and in its object.
        t.replaceAll({row(1, 20.0, QStringLiteral("Мост"), 1), row(2, 25.0, QStringLiteral("Дом\tлевый"), 2),
                      row(3, 30.0, QStringLiteral("Мост"), 1), row(4, std::numeric_limits<double>::quiet_NaN(), QStringLiteral("Дом\tлевый"), 2)});
        // A fatal failure in SetUp skips the test body, so no test goes on to read a missing
        // archive.
        ASSERT_TRUE(saveArchive(path, t, {}, ArchiveForm::Text, nullptr));
    }
    // Runs the command, expects status 0 and output that parses as JSON, and returns the top-level
    // object. The checks are non-fatal, so on failure the test goes on with an empty object and
    // its own checks fail as well.
    QJsonObject json(const QStringList &args)
    {
        const CliResult r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        QJsonParseError e;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &e);
        EXPECT_EQ(e.error, QJsonParseError::NoError) << r.out.toStdString();
        return doc.object();
    }

    // Members are initialised in declaration order, so dir must stay above path, which is built
    // from dir.filePath.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("a.skr"));
};

// A NaN in an expected figure means the key must hold JSON null.
constexpr double N = std::numeric_limits<double>::quiet_NaN();

struct Set {
    int count, excluded;
    double mean, median, stdev, cv, min, max, characteristic;
    const char *cls; // nullptr for none
    bool indicative;
};

// A missing integer key reads as -1 and a missing double as NaN, so an absent key fails instead of
// passing as zero. Doubles must agree within 1e-9 of the expected value's size, which makes an
// expected 0 need an exact match.
void expectSet(const QJsonObject &o, const Set &s)
{
    const char *keys[] = {"mean", "median", "stdev", "cv", "min", "max", "characteristic"};
    const double values[] = {s.mean, s.median, s.stdev, s.cv, s.min, s.max, s.characteristic};
    EXPECT_EQ(o.value(QStringLiteral("count")).toInt(-1), s.count);
    EXPECT_EQ(o.value(QStringLiteral("excluded")).toInt(-1), s.excluded);
    for (size_t i = 0; i < std::size(keys); ++i) {
        const QJsonValue v = o.value(QString::fromLatin1(keys[i]));
        if (std::isnan(values[i]))
            EXPECT_TRUE(v.isNull()) << keys[i];
        else
            EXPECT_NEAR(v.toDouble(N), values[i], 1e-9 * std::fabs(values[i])) << keys[i];
    }
    if (s.cls)
        EXPECT_EQ(o.value(QStringLiteral("class")).toString(), QString::fromLatin1(s.cls));
    else
        EXPECT_TRUE(o.value(QStringLiteral("class")).isNull());
    // toBool reads a missing key as false, so one only passes where no indicative mark is
    // expected.
    EXPECT_EQ(o.value(QStringLiteral("indicative")).toBool(), s.indicative);
}

} // namespace

TEST_F(CliStats, JsonOfAllRowsAndOfEachObject)
{
    // Without --by-object the answer carries the unit and the whole set but no objects key at all.
    QJsonObject doc = json({QStringLiteral("stats"), path, QStringLiteral("--json")});
    EXPECT_FALSE(doc.contains(QStringLiteral("objects")));
    EXPECT_EQ(doc.value(QStringLiteral("unit")).toString(), QStringLiteral("mpa"));
    // 20, 25, 30: s = 5, 25 − 8.2 = 16.8, B 15; the NaN is left out.
    const Set all = {3, 1, 25.0, 25.0, 5.0, 20.0, 20.0, 30.0, 16.8, "B 15", true};
    // The cv is s over mean in percent, 5 / 25 · 100 = 20. Both characteristics fit mean − 1.64 ·
    // s: 8.2 here and 11.597 for the bridge.
    expectSet(doc.value(QStringLiteral("all")).toObject(), all);

    // With --by-object the whole set is unchanged, and one entry per object follows, Мост first,
    // each with its name and number.
    doc = json({QStringLiteral("stats"), path, QStringLiteral("--by-object"), QStringLiteral("--json")});
    expectSet(doc.value(QStringLiteral("all")).toObject(), all);
    const QJsonArray objects = doc.value(QStringLiteral("objects")).toArray();
    // Stops before objects[0] and objects[1] are read from a shorter array.
    ASSERT_EQ(objects.size(), 2);
    const QJsonObject bridge = objects[0].toObject(), house = objects[1].toObject();
    EXPECT_EQ(bridge.value(QStringLiteral("Object")).toString(), QStringLiteral("Мост"));
    EXPECT_EQ(bridge.value(QStringLiteral("N_Object")).toInt(), 1);
    // 20, 30: s = 5√2, 25 − 11.597 = 13.40, B 12.5.
    expectSet(bridge, {2, 0, 25.0, 25.0, 7.0710678118654755, 28.284271247461902, 20.0, 30.0, 13.40344878854062, "B 12.5", true});
    EXPECT_EQ(house.value(QStringLiteral("Object")).toString(), QStringLiteral("Дом\tлевый"));
    EXPECT_EQ(house.value(QStringLiteral("N_Object")).toInt(), 2);
    // With one strength left, mean, median, min and max are all 25. Stdev, cv, characteristic and
    // class are null, and nothing is marked indicative.
    expectSet(house, {1, 1, 25.0, 25.0, N, N, 25.0, 25.0, N, nullptr, false});
}

TEST_F(CliStats, KgfEitherSideOfTheCommand)
{
    // 203.9, 254.9, 305.9 kgf/cm²: s = 51.0, 254.9 − 83.64 = 171.26; the class is still judged in MPa.
    const Set kgf = {3, 1, 254.9, 254.9, 51.0, 20.007846214201642, 203.9, 305.9, 171.26, "B 15", true};
    // The figures come from 203.9, 254.9 and 305.9: deviations of 51 give s = 51, the cv is 51 /
    // 254.9 · 100 = 20.0078, and 254.9 − 1.64 · 51 = 171.26. --unit before or after the command
    // must give the same answer.
    for (const QStringList &args : {QStringList{QStringLiteral("stats"), path, QStringLiteral("--unit"), QStringLiteral("kgf"), QStringLiteral("--json")},
                                    QStringList{QStringLiteral("--unit"), QStringLiteral("kgf"), QStringLiteral("stats"), path, QStringLiteral("--json")}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const QJsonObject doc = json(args);
        EXPECT_EQ(doc.value(QStringLiteral("unit")).toString(), QStringLiteral("kgf"));
        expectSet(doc.value(QStringLiteral("all")).toObject(), kgf);
    }
}

TEST_F(CliStats, TableOneLinePerSetInAlignedColumns)
{
    const CliResult r = runCli({QStringLiteral("stats"), path, QStringLiteral("--by-object")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Blank lines are dropped, so only the seven text lines are counted.
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // Unit, titles, all rows, two objects, the two notes.
    ASSERT_EQ(lines.size(), 7) << r.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Strengths in MPa"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("All ")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Мост (1) ")));
    // The tab shows as a backslash and t, keeping the row on one line, and the object number
    // follows in brackets.
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Дом\\tлевый (2) "))) << lines[4].toStdString();
    // Every figure ends under its title.
    const qsizetype meanEnd = lines[1].indexOf(QStringLiteral("Mean")) + 4;
    EXPECT_EQ(lines[2].mid(meanEnd - 4, 4), QStringLiteral("25.0"));
    EXPECT_EQ(lines[3].mid(meanEnd - 4, 4), QStringLiteral("25.0"));
    // Class is the last column and left-aligned, so the text from its title's start is the class
    // alone; a set with no class shows a dash.
    const qsizetype classAt = lines[1].indexOf(QStringLiteral("Class"));
    EXPECT_EQ(lines[2].mid(classAt), QStringLiteral("B 15"));
    EXPECT_EQ(lines[3].mid(classAt), QStringLiteral("B 12.5"));
    EXPECT_EQ(lines[4].mid(classAt), QStringLiteral("-"));
    // The star marking an indicative characteristic still ends under Char., and the note
    // explaining it follows the rows.
    const qsizetype charEnd = lines[1].indexOf(QStringLiteral("Char.")) + 5;
    EXPECT_EQ(lines[2].mid(charEnd - 5, 5), QStringLiteral("16.8*"));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("* indicative")));
}

// No path, two paths, an unknown option, an unknown unit and --unit without a value exit with 2,
// and a missing archive exits with 8. Each case must write to the error stream and nothing to
// standard output.
TEST_F(CliStats, UsageAndFileErrors)
{
    const struct {
        QStringList args;
        int status;
    } cases[] = {
        {{QStringLiteral("stats")}, 2},
        {{QStringLiteral("stats"), path, path}, 2},
        {{QStringLiteral("stats"), path, QStringLiteral("--csv")}, 2},
        {{QStringLiteral("stats"), path, QStringLiteral("--unit"), QStringLiteral("psi")}, 2},
        {{QStringLiteral("stats"), path, QStringLiteral("--unit")}, 2},
        {{QStringLiteral("stats"), dir.filePath(QStringLiteral("none.skr"))}, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_TRUE(r.out.isEmpty());
    }
}
