// skeram-cli's instrument commands against the simulator: a list read and written back, values
// refused before anything is sent, a picture saved, an instrument that never comes.

#include "config/NameSlot.h"
#include "sim/testkit/SimTestkit.h"
#include "support/TestEnv.h"
#include "wire/Protocol.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using namespace skeram;
using namespace skeram::test;

namespace {

// Runs the skeram-cli program against a simulated instrument and checks its exit code, its error
// output, what reached the instrument and the files it saves. Each cli call opens a fresh
// simulator session with the given scenario and points the program at the simulator's library
// through an environment variable. It then waits up to a minute and copies the session's log into
// the fixture, so the test can look at what was sent. CliRun holds the exit code and both output
// streams, and exit stays -1 when the process does not finish in time. JSON inputs are written
// into the fixture's program directory, and their paths are passed as arguments.
struct CliRun {
    int exit = -1;
    QByteArray out, err;
};

class Cli : public ::testing::Test {
protected:
    CliRun cli(const QStringList &args, const QJsonObject &scenario = {})
    {
        simkit::SimSession sim(scenario);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SKERA_USB_LIBRARY"), binDir() + u'/' + QLatin1String(simkit::kLibraryFile));
        p.setProcessEnvironment(env);
        p.start(binDir() + QStringLiteral("/skeram-cli"), args);
        CliRun r;
        // On a timeout the run returns early with exit -1, so log still holds the previous run's
        // entries.
        if (!p.waitForFinished(60000))
            return r;
        r.exit = p.exitCode();
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        // The log is copied while sim is still alive; the session ends when cli returns.
        log = sim.log();
        return r;
    }
    // Writes doc under name in the program directory and returns the full path, ready to pass as
    // an argument.
    QString writeJson(const QString &name, const QJsonDocument &doc)
    {
        dir.write(name, doc.toJson());
        return dir.file(name);
    }

    ProgramDir dir;
    QList<simkit::LogEntry> log;
};

} // namespace

TEST_F(Cli, ObjectsReadEditAndWriteBackInEnglish)
{
    const CliRun readBack = cli({"--lang", "en", "objects", "read", "--json"});
    ASSERT_EQ(readBack.exit, 0) << readBack.err.constData();
    QJsonArray names = QJsonDocument::fromJson(readBack.out).array();
    const auto demo = simkit::demoObjectNames();
    ASSERT_EQ(names.size(), 29);
    EXPECT_EQ(names[28].toString(), demo[28].second);

    names[0] = QStringLiteral("Bridge");
    // An empty name at index 1 checks that a blank slot is written and read back as empty.
    names[1] = QString();
    const CliRun write = cli({"--lang", "en", "objects", "write", writeJson("o.json", QJsonDocument(names))});
    ASSERT_EQ(write.exit, 0) << write.err.constData();
    QByteArray sent;
    // The objects list is 29 entries of 36 bytes, 29 × 36 = 1044, so only a block of that size is
    // taken; if several are sent, the last one wins.
    for (const QByteArray &b : simkit::sentToInstrument(log))
        if (b.size() == 1044)
            sent = b;
    ASSERT_EQ(sent.size(), 1044);
    const QByteArray before = simkit::objectsBlock(demo);
    for (int i = 0; i < 29; ++i) {
        // The English name starts at byte 15 of each entry; bytes 30 to 33 must come back as they
        // were read.
        const auto *e = reinterpret_cast<const uint8_t *>(sent.constData()) + i * 36;
        EXPECT_EQ(DevName2Str(e + 15), names[i].toString());
        EXPECT_EQ(sent.mid(i * 36, 15), before.mid(i * 36, 15)); // the Russian slot as read
        EXPECT_EQ(sent.mid(i * 36 + 30, 4), before.mid(i * 36 + 30, 4));
        EXPECT_TRUE(proto::BlockIsSound(e, 36));
    }
}

TEST_F(Cli, RefusedValuesAndWrongShapesSendNothing)
{
    const auto demo = simkit::demoMaterials();
    // Builds the demo materials as JSON and changes only the fifth entry's a2, so one bad value
    // stands alone.
    auto materialsJson = [&](double a2) {
        QJsonArray list;
        for (const auto &m : demo)
            list.append(QJsonObject{{"name", m.names[0]}, {"a0", m.a0}, {"a1", m.a1}, {"a2", m.a2}, {"Ks", m.ks}});
        QJsonObject fifth = list[4].toObject();
        fifth["a2"] = a2;
        list[4] = fifth;
        return QJsonDocument(list);
    };
    struct Case {
        QStringList args;
        int exit;
    } cases[] = {
        {{"materials", "write", writeJson("range.json", materialsJson(3.4E+38))}, 9},
        {{"materials", "write", writeJson("short.json", QJsonDocument(QJsonArray{QJsonObject{{"name", "x"}}}))}, 2},
        {{"objects", "write", writeJson("long.json", QJsonDocument(QJsonArray::fromStringList(QStringList(29, "ABCDEFGHIJKLMN"))))}, 9},
        {{"objects", "write", writeJson("count.json", QJsonDocument(QJsonArray::fromStringList(QStringList(28, "A"))))}, 2},
        {{"objects", "write", dir.file("missing.json")}, 8},
        {{"screenshot", dir.file("shot.gif")}, 2},
    };
    // Every case must fail with its own exit code, say something on stderr, and leave the
    // simulator log with nothing sent.
    for (const Case &c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args.join(' ').toStdString() << '\n' << r.err.constData();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_TRUE(simkit::sentToInstrument(log).isEmpty()) << c.args.join(' ').toStdString();
    }
}

TEST_F(Cli, ScreenshotAndAnAbsentInstrument)
{
    const QString file = dir.file(QStringLiteral("shot.png"));
    const CliRun shot = cli({"screenshot", file}, QJsonObject{{"screen", QJsonObject{{"fill", 0x001F}}}});
    ASSERT_EQ(shot.exit, 0) << shot.err.constData();
    const QImage img(file);
    ASSERT_EQ(img.size(), QSize(132, 164));
    EXPECT_EQ(img.pixel(2, 2), qRgb(248, 0, 0));
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));

    // With absent_scans this large, the instrument never appears within the half-second wait, and
    // the program is expected to exit with 4.
    const CliRun absent = cli({"objects", "read", "--wait", "0.5"}, QJsonObject{{"absent_scans", 1000000}});
    EXPECT_EQ(absent.exit, 4) << absent.err.constData();
}
