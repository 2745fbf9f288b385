// The protocol log of skeram-cli --usb-log: the simulator's own log format, and a download played
// back from it by the simulator gives the same archive.
#include "support/CliRun.h"
#include "sim/testkit/SimTestkit.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace skeram;
using namespace skeram::test;

namespace {

// Each test gets a fresh ProgramDir; download is the only method that fills simLog, so simLog
// always holds the log of the most recent download.
class ProtocolLog : public ::testing::Test {
protected:
    // The SimSession exists only inside this call, so the simulator's log is copied into simLog
    // before it goes out of scope. Options come before the "download" command so global flags such
    // as --usb-log apply to it. The status is returned without being checked.
    CliResult download(const QJsonObject &scenario, const QString &archive, const QStringList &options = {})
    {
        simkit::SimSession sim(scenario);
        const CliResult r = runCli(QStringList{QStringLiteral("--usb-library"), simLibraryFile()} + options +
                                   QStringList{QStringLiteral("download"), archive, QStringLiteral("--wait"),
                                               QStringLiteral("10")});
        simLog = sim.log();
        return r;
    }
    QString show(const QString &archive)
    {
        // A failed show is a non-fatal failure, and its output is still returned so the comparison
        // that follows still runs and reports.
        const CliResult r = runCli({QStringLiteral("show"), archive, QStringLiteral("--json")});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return r.out;
    }
    // Keeps only transfer entries, in order, so logs that differ in other events can still be
    // compared transfer by transfer.
    static QList<simkit::LogEntry> transfers(const QList<simkit::LogEntry> &log)
    {
        QList<simkit::LogEntry> out;
        for (const simkit::LogEntry &e : log)
            if (e.isTransfer())
                out << e;
        return out;
    }
    // A scenario that makes the simulator answer from a recorded log instead of generating its own
    // records.
    QJsonObject replay(const QString &log) const { return QJsonObject{{"replay", log}}; }

    ProgramDir dir;
    QList<simkit::LogEntry> simLog;
    // The fixed seed makes every download of this scenario produce the same four records, so
    // archives from separate runs can be compared.
    const QJsonObject fourRecords{{"random_records", QJsonObject{{"count", 4}, {"seed", 11}}}};
};

TEST_F(ProtocolLog, WrittenInTheSimulatorsFormAndReplayedToTheSameArchive)
{
    const QString log = dir.file(QStringLiteral("usb.jsonl"));
    const QString original = dir.file(QStringLiteral("original.skr"));
    CliResult r = download(fourRecords, original, {QStringLiteral("--usb-log"), log});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();

    // Transfer for transfer what the simulator saw: direction, endpoint, sizes, results, bytes.
    QString error;
    const QList<simkit::LogEntry> ours = transfers(simkit::readLog(log, &error));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QList<simkit::LogEntry> theirs = transfers(simLog);
    ASSERT_EQ(ours.size(), theirs.size());
    // Twelve transfers is a floor, so two empty or truncated logs cannot pass the element-wise
    // loop below as equal.
    ASSERT_GE(ours.size(), 2 * (2 + 4));
    for (qsizetype i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ours[i].dir, theirs[i].dir);
        EXPECT_EQ(ours[i].ep, theirs[i].ep);
        EXPECT_EQ(ours[i].len, theirs[i].len);
        EXPECT_EQ(ours[i].result, theirs[i].result);
        EXPECT_EQ(ours[i].bytes, theirs[i].bytes);
    }

    // Played back from our log and from the simulator's own: the same rows.
    const QString simLogFile = dir.file(QStringLiteral("sim.jsonl"));
    {
        QFile f(simLogFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Writes the simulator's transfers as JSON lines with the same fields the CLI log uses;
        // .arg(e.dev, e.dir) fills %2 and %3 in one call.
        for (const simkit::LogEntry &e : theirs)
            f.write(QStringLiteral("{\"t\":%1,\"dev\":\"%2\",\"dir\":\"%3\",\"ep\":%4,\"len\":%5,\"result\":%6,\"hex\":\"%7\"}\n")
                        .arg(e.t).arg(e.dev, e.dir).arg(e.ep).arg(e.len).arg(e.result)
                        .arg(simkit::toHex(e.bytes)).toUtf8());
    }
    for (const QString &source : {log, simLogFile}) {
        SCOPED_TRACE(source.toStdString());
        // The base names "usb" and "sim" keep the two replayed archives in separate files.
        const QString again = dir.file(QFileInfo(source).baseName() + QStringLiteral("-replayed.skr"));
        r = download(replay(source), again);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        // The archives are compared by their show --json output, not by their bytes.
        EXPECT_EQ(show(again), show(original));
    }
}

TEST_F(ProtocolLog, ARequestTheLogLacksGetsNoReply)
{
    const QString log = dir.file(QStringLiteral("usb.jsonl"));
    ASSERT_EQ(download(fourRecords, dir.file(QStringLiteral("original.skr")), {QStringLiteral("--usb-log"), log}).status, 0);
    // Cut the log before the request of record 2 (03 fc 02 00).
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray kept;
    // Copies lines up to, not including, the first matching one; everything after it is dropped
    // too.
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.contains("\"hex\":\"03fc0200\""))
            break;
        kept += line + '\n';
    }
    f.close();
    const QString cut = dir.file(QStringLiteral("cut.jsonl"));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(kept);
    out.close();

    const QString archive = dir.file(QStringLiteral("cut.skr"));
    const CliResult r = download(replay(cut), archive);
    EXPECT_EQ(r.status, 5) << r.err.toStdString(); // the exchange failed
    // A failed exchange leaves no archive file at all, not even a partial one.
    EXPECT_FALSE(QFileInfo::exists(archive));
}

TEST_F(ProtocolLog, ALogThatCannotBeWrittenStopsTheCommand)
{
    // The log path lies in a folder that does not exist, and the command is doctor, which still
    // has to fail on the unwritable log.
    const CliResult r = runCli({QStringLiteral("--usb-log"), dir.file(QStringLiteral("no/such/folder/usb.jsonl")),
                                QStringLiteral("--usb-library"), simLibraryFile(), QStringLiteral("doctor")});
    EXPECT_EQ(r.status, 8) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("cannot write the protocol log"))) << r.err.toStdString();
}

} // namespace
