// skeram-cli download and show, run as the operator runs them, against the simulator.

#include "DeviceTestKit.h"
#include "archive/ArchiveFile.h"
#include "support/CliRun.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>

using namespace skeram;
using namespace skeram::test;

namespace {

// Runs the skeram-cli executable through cli(), the way an operator would, against a simulator
// session, and checks its exit status, its output and the archive file it leaves. download() opens
// a SimSession for one scenario, which lasts only for that call, and puts --usb-library with the
// simulator's library before the command and the archive path. rows() loads the archive back and
// fails the test on a load error. Each test gets its own ProgramDir, so archive.skr starts absent.
class Cli : public ::testing::Test {
protected:
    CliResult download(const QJsonObject &scenario, const QStringList &extra = {})
    {
        simkit::SimSession sim(scenario);
        return cli(QStringList{QStringLiteral("--usb-library"), simLibrary(), QStringLiteral("download"), file} + extra);
    }
    std::vector<ArchiveRow> rows() const
    {
        const ArchiveLoadResult r = loadArchive(file);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return r.rows;
    }

    ProgramDir dir;
    QString file = dir.file(QStringLiteral("archive.skr"));
};

} // namespace

TEST_F(Cli, DownloadCreatesThenMerges)
{
    const QJsonArray two{recordJson(0, 0, 10, 1, 3, 24, 20.0), recordJson(0, 0, 11, 1, 3, 24, 30.0)};
    // The first run creates the archive with two rows. Running again with the same records adds
    // none and says so. A third run with one more record merges in only that one, which comes
    // last.
    CliResult r = download(QJsonObject{{"records", two}});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(rows().size(), 2u);

    r = download(QJsonObject{{"records", two}});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("0 new measurements, 2 in"))) << r.out.toStdString();

    QJsonArray three = two;
    three.append(recordJson(0, 0, 12, 1, 3, 24, 40.0));
    r = download(QJsonObject{{"records", three}});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const auto merged = rows();
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_DOUBLE_EQ(merged[2].mpa, 40.0);
}

TEST_F(Cli, ExitStatusNamesTheCause)
{
    QJsonObject unsoundRecord = randomRecords(3);
    unsoundRecord["faults"] = QJsonArray{fault("record", 1, "bad_crc")};
    QJsonObject unsoundParams = randomRecords(3);
    unsoundParams["faults"] = QJsonArray{fault("param", 0, "bad_crc")};
    // Each failure has its own exit status: 7 for no records, 5 for damaged data in a record or
    // parameter block, 6 for an impossible date (hour 25), 4 for no instrument, 2 for a bad
    // argument. Stderr names the cause.
    struct Case {
        const char *what;
        QJsonObject scenario;
        QStringList extra;
        int status;
        const char *says;
    } cases[] = {
        {"no records", QJsonObject{}, {}, 7, "holds no measurements"},
        {"unsound record", unsoundRecord, {}, 5, "damaged"},
        {"unsound parameter block", unsoundParams, {}, 5, "damaged"},
        {"impossible date", QJsonObject{{"records", QJsonArray{recordJson(0, 0, 25, 1, 1, 24)}}}, {}, 6, "impossible date"},
        {"never on the bus", QJsonObject{{"absent_scans", 1 << 30}}, {QStringLiteral("--wait"), QStringLiteral("1")}, 4,
         "no instrument"},
        {"bad --wait", randomRecords(1), {QStringLiteral("--wait"), QStringLiteral("soon")}, 2, "--wait"},
    };
    for (const Case &c : cases) {
        const CliResult r = download(c.scenario, c.extra);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << c.what << ": " << r.err.toStdString();
        // No failing download leaves an archive file behind.
        EXPECT_FALSE(QFile::exists(file)) << c.what;
    }
}

TEST_F(Cli, LibraryThatCannotBeLoaded)
{
    // A library path that cannot be loaded gives status 3 before any command runs.
    const CliResult r = cli({QStringLiteral("--usb-library"), dir.file(QStringLiteral("none.so")), QStringLiteral("download"), file});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.err.contains(QStringLiteral("cannot be loaded"))) << r.err.toStdString();
}

TEST_F(Cli, DamagedFileIsLeftAloneAndNothingIsDownloaded)
{
    // An existing file that is not an archive gives status 8. The file keeps its bytes, and the
    // simulator's log stays empty, so the archive is checked before the instrument is contacted.
    dir.write(QStringLiteral("archive.skr"), "not an archive");
    simkit::SimSession sim(randomRecords(2));
    const CliResult r = cli({QStringLiteral("--usb-library"), simLibrary(), QStringLiteral("download"), file});
    EXPECT_EQ(r.status, 8);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not an archive"));
    EXPECT_TRUE(sim.log().isEmpty()); // the instrument was never asked

    // A folder that does not exist also gives 8.
    const CliResult noFolder = cli({QStringLiteral("--usb-library"), simLibrary(), QStringLiteral("download"),
                                 dir.file(QStringLiteral("missing/a.skr"))});
    EXPECT_EQ(noFolder.status, 8);
}

TEST_F(Cli, ShowAsJson)
{
    QJsonObject r0 = recordJson(58, 59, 23, 31, 12, 24, 30.04);
    // The record carries three impacts but a count of 2, so only the first two appear in Impacts.
    r0["class_scale"] = 1;
    r0["number"] = 9;
    r0["object"] = QStringLiteral("Мост");
    r0["object_number"] = 4;
    r0["material"] = QStringLiteral("Бетон");
    r0["impacts"] = QJsonArray{QJsonArray{31.1, false}, QJsonArray{29.5, true}, QJsonArray{30.0, false}};
    r0["impact_count"] = 2;
    ASSERT_EQ(download(QJsonObject{{"records", QJsonArray{r0}}}).status, 0);

    // With --unit kgf, Reliability comes out as 305.9 from the stored 30.0 MPa, and MPa itself
    // stays 30.0.
    const CliResult r = cli({QStringLiteral("--unit"), QStringLiteral("kgf"), QStringLiteral("show"), file, QStringLiteral("--json")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject row = rows[0].toObject();
    EXPECT_EQ(row["N"].toInt(), 10);
    EXPECT_EQ(row["DateTime"].toString(), QStringLiteral("2024-12-31T23:59:58"));
    EXPECT_DOUBLE_EQ(row["Reliability"].toDouble(), 305.9); // from the stored 30.0 MPa, as opening an archive does
    EXPECT_DOUBLE_EQ(row["MPa"].toDouble(), 30.0);
    EXPECT_EQ(row["Class"].toString(), QStringLiteral("B 22.5"));
    EXPECT_EQ(row["NumberImp"].toInt(), 2);
    EXPECT_EQ(row["Object"].toString(), QStringLiteral("Мост"));
    EXPECT_EQ(row["N_Object"].toInt(), 4);
    EXPECT_EQ(row["Material"].toString(), QStringLiteral("Бетон"));
    EXPECT_EQ(row["Impacts"].toArray(), (QJsonArray{QJsonArray{31.1, false}, QJsonArray{29.5, true}}));

    // The plain form prints one title line and one line per row.
    const CliResult text = cli({QStringLiteral("show"), file});
    ASSERT_EQ(text.status, 0);
    EXPECT_EQ(text.out.count(u'\n'), 2); // the titles and the row
    // show without a file gives 2, like a bad argument; a file that does not exist gives 8.
    EXPECT_EQ(cli({QStringLiteral("show")}).status, 2);
    EXPECT_EQ(cli({QStringLiteral("show"), dir.file(QStringLiteral("none.skr"))}).status, 8);
}

// --wait bounds the search for the instrument, never an operation already under way: a clock
// takes about 0.9 s once the instrument is there (two connecting pauses and the clock's own),
// longer than a 0.8 s wait, and must still end as set.
TEST_F(Cli, ClockWaitEndsOnlyASearch)
{
    // Every clock attempt the run can make fails, so the payload never goes through and the run
    // ends with status 5.
    QJsonObject alwaysFails;
    alwaysFails["faults"] = QJsonArray{fault("clock", 0, "fail"), fault("clock", 1, "fail"), fault("clock", 2, "fail"),
                                       fault("clock", 3, "fail"), fault("clock", 4, "fail"), fault("clock", 5, "fail")};
    struct Case {
        const char *what;
        QJsonObject scenario;
        const char *wait;
        int status;
        const char *says;
        bool set; // the clock payload reached the instrument
    } cases[] = {
        {"there from the start", QJsonObject{}, "0.8", 0, "Время установлено", true},
        {"a payload that timed out once", QJsonObject{{"faults", QJsonArray{fault("clock", 0, "timeout")}}}, "0.8", 0,
         "Время установлено", true},
        {"never on the bus", QJsonObject{{"absent_scans", 1 << 30}}, "0.8", 4, "no instrument found within 0.8 s", false},
        {"on the bus after the wait", QJsonObject{{"absent_scans", 4}}, "0.5", 4, "no instrument found within 0.5 s", false},
        {"a payload that never goes through", alwaysFails, "0.8", 5, "exchange with the instrument failed", false},
    };
    for (const Case &c : cases) {
        simkit::SimSession sim(c.scenario);
        const CliResult r = cli({QStringLiteral("--usb-library"), simLibrary(), QStringLiteral("clock"), QStringLiteral("--wait"),
                              QLatin1String(c.wait)});
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << c.what << ": " << r.err.toStdString();
        // The clock payload is recognised as the one 6-byte block sent to the instrument.
        bool set = false;
        for (const QByteArray &sent : simkit::sentToInstrument(sim.log()))
            set = set || sent.size() == 6;
        EXPECT_EQ(set, c.set) << c.what;
        // A successful run must not also report a missing instrument.
        if (c.status == 0) {
            EXPECT_FALSE(r.err.contains(QLatin1String("no instrument"))) << c.what << ": " << r.err.toStdString();
        }
    }
}
