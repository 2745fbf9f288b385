// Archive saves killed with SIGKILL at random moments: the target always holds the old archive or
// the new one, byte for byte, and loads; it is never damaged or missing. What the killed saves
// leave beside it is counted. QSaveFile writes the new archive into an unnamed file where the file
// system offers one (O_TMPFILE; ext4, tmpfs), which a kill leaves nowhere, and at commit links it
// as "<name>.XXXXXX" and renames that over the target: only a kill between those two calls leaves
// a complete "<name>.XXXXXX" behind. Without O_TMPFILE it writes "<name>.XXXXXX" from the start,
// and every kill before the rename leaves one.

#include "KillSaveRows.h"
#include "archive/ArchiveFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace skeram;
using namespace skeram::test;

namespace {

constexpr int kKills = 40;
const char *const kFormArg[2] = {"text", "binary"};
constexpr ArchiveForm kForm[2] = {ArchiveForm::Text, ArchiveForm::Binary};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Starts the saver and waits until it says the save begins.
bool startSave(QProcess &child, const QString &target, int form)
{
    child.start(QStringLiteral(SKERAM_ARCHIVE_SAVER), {target, QStringLiteral("2"), QLatin1String(kFormArg[form])});
    if (!child.waitForStarted(10000))
        return false;
    while (!child.canReadLine())
        if (!child.waitForReadyRead(20000))
            return false;
    return child.readLine().trimmed() == "saving";
}

} // namespace

TEST(ArchiveSaveUnderKill, TargetIsAlwaysTheOldOrTheNewArchive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("archive.skr"));
    ArchiveTable oldTable, newTable;
    oldTable.replaceAll(killSaveRows(kKillSaveRows, 1));
    newTable.replaceAll(killSaveRows(kKillSaveRows, 2));
    QByteArray oldBytes[2], newBytes[2];
    for (int f = 0; f < 2; ++f) {
        oldBytes[f] = encodeArchive(oldTable, {}, kForm[f]);
        newBytes[f] = encodeArchive(newTable, {}, kForm[f]);
    }

    // How long a whole save takes in each form, as the saver measures it.
    qint64 saveUs[2] = {};
    for (int f = 0; f < 2; ++f) {
        ASSERT_TRUE(saveArchive(target, oldTable, {}, kForm[f], nullptr));
        QProcess child;
        ASSERT_TRUE(startSave(child, target, f));
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        const QList<QByteArray> saved = child.readAllStandardOutput().trimmed().split(' ');
        ASSERT_EQ(saved.size(), 2);
        saveUs[f] = saved[1].toLongLong();
        ASSERT_GT(saveUs[f], 0);
        ASSERT_EQ(readFile(target), newBytes[f]);
    }

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator rng(seed);
    int keptOld = 0, tookNew = 0;
    QStringList strays;
    for (int i = 0; i < kKills; ++i) {
        const int oldForm = i % 2, newForm = i / 2 % 2;
        SCOPED_TRACE(testing::Message() << "kill " << i << ", seed " << seed);
        ASSERT_TRUE(saveArchive(target, oldTable, {}, kForm[oldForm], nullptr));
        QProcess child;
        ASSERT_TRUE(startSave(child, target, newForm));
        // Spread over twice the save's length, so kills land early, late and after it.
        const double at = (i + rng.generateDouble()) / kKills * 2.0;
        QThread::usleep(static_cast<unsigned long>(at * double(saveUs[newForm])));
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));

        const QByteArray now = readFile(target);
        if (now == oldBytes[oldForm]) {
            ++keptOld;
        } else if (now == newBytes[newForm]) {
            ++tookNew;
        } else {
            ADD_FAILURE() << "the target is neither archive: " << now.size() << " bytes";
            break;
        }
        const ArchiveLoadResult loaded = loadArchive(target);
        ASSERT_TRUE(loaded.ok) << loaded.error.toStdString();
        EXPECT_EQ(loaded.rows.size(), size_t(kKillSaveRows));

        for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (name != QLatin1String("archive.skr") && !strays.contains(name))
                strays << name;
    }
    // Both ends were reached, so the kills did land inside saves.
    EXPECT_GT(keptOld, 0);
    EXPECT_GT(tookNew, 0);
    // At most one leftover per interrupted save, and only the save's own temporary files.
    EXPECT_LE(strays.size(), keptOld);
    for (const QString &name : strays)
        EXPECT_TRUE(name.startsWith(QLatin1String("archive.skr."))) << name.toStdString();
    testing::Test::RecordProperty("kept_old", keptOld);
    testing::Test::RecordProperty("took_new", tookNew);
    testing::Test::RecordProperty("stray_files", int(strays.size()));
    std::printf("%d kills (text %lld us, binary %lld us a save): old kept %d, new taken %d, %d temporary files left\n",
                kKills, static_cast<long long>(saveUs[0]), static_cast<long long>(saveUs[1]), keptOld, tookNew,
                int(strays.size()));
}
