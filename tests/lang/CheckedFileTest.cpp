// The one checked file writer: a file is written whole or not at all, the old file stays byte for
// byte on any failure, and the caller learns the file and the system's reason. On a real full
// file system and through a seam that fails each step on purpose.

#include "lang/CheckedFile.h"

#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace skeram;
using namespace skeram::files;
using skeram::test::FullDisk;
using skeram::test::patternBytes;

namespace {

// The sizes that matter: nothing, a few bytes, either side of Qt's 16 KB write buffer (whose
// last block QSaveFile::commit can lose unnoticed), and several of this writer's 64 KB blocks.
const qsizetype kSizes[] = {0, 100, 15 * 1024, 17 * 1024, 1024 * 1024};

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Everything in folder besides the given names: a temporary file left behind shows here.
QStringList others(const QString &folder, const QStringList &expected)
{
    QStringList found = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &e : expected)
        found.removeAll(e);
    return found;
}

std::string systemWords(int code) { return std::strerror(code); }

class Seam : public ::testing::Test {
protected:
    void TearDown() override { seam::clear(); }
    QTemporaryDir dir;
};

} // namespace

TEST(CheckedFile, WritesEveryByteAndLeavesNothingBeside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    for (const qsizetype size : kSizes) {
        SCOPED_TRACE(size);
        const QByteArray bytes = patternBytes(size, static_cast<char>(size));
        FileError error;
        ASSERT_TRUE(writeFile(path, bytes, &error)) << error.text().toStdString();
        EXPECT_EQ(contents(path), bytes);
        EXPECT_EQ(others(dir.path(), {QStringLiteral("out.bin")}), QStringList());
    }
}

TEST(CheckedFile, KeepsThePermissionsAndTheLinkOfWhatItReplaces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    put(path, "old");
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(writeFile(path, "new"));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup),
              QFile::ReadGroup);

    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(writeFile(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(path), QByteArray("through the link"));
}

TEST(CheckedFile, AFolderThatIsNotThereNamesTheFileAndTheReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gone/out.skr"));
    FileError error;
    ASSERT_FALSE(writeFile(path, "x", &error));
    EXPECT_EQ(error.step, Step::Open);
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_EQ(error.reason.toStdString(), systemWords(ENOENT));
    EXPECT_TRUE(error.text().contains(QDir::toNativeSeparators(path))) << error.text().toStdString();
}

// Every step fails once on purpose, for every size: the old file keeps every byte, nothing is
// left beside it, and the failure names the step, the file and the system's words for it.
TEST_F(Seam, EachStepFailsWithTheOldFileWhole)
{
    const QString path = dir.filePath(QStringLiteral("target.skr"));
    const QByteArray old = patternBytes(20000, 'o');
    const struct {
        Step step;
        int code;
    } faults[] = {
        {Step::Open, EACCES}, {Step::Write, ENOSPC}, {Step::Flush, ENOSPC},
        {Step::Sync, EIO},    {Step::Close, EDQUOT}, {Step::Rename, EXDEV},
    };
    for (const auto &f : faults) {
        for (const qsizetype size : kSizes) {
            SCOPED_TRACE(std::string(stepName(f.step)) + ", " + std::to_string(size) + " bytes");
            put(path, old);
            seam::failAt(f.step, f.code);
            FileError error;
            const bool written = writeFile(path, patternBytes(size, 'n'), &error);
            seam::clear();
            // Blocks go out while writing only once 64 KB have gathered; smaller files go out
            // whole at the flush, so a write fault cannot meet them.
            if (f.step == Step::Write && size < 64 * 1024) {
                EXPECT_TRUE(written);
                continue;
            }
            ASSERT_FALSE(written);
            EXPECT_EQ(contents(path), old);
            EXPECT_EQ(others(dir.path(), {QStringLiteral("target.skr")}), QStringList());
            EXPECT_EQ(error.step, f.step);
            EXPECT_EQ(error.code, f.code);
            EXPECT_EQ(error.file, path);
            EXPECT_EQ(error.reason.toStdString(), systemWords(f.code));
            EXPECT_EQ(error.text().toStdString(),
                      "cannot write " + QDir::toNativeSeparators(path).toStdString() + ": " + systemWords(f.code));
        }
    }
}

// A device that writes through the writer (an image or PDF encoder) sees the failure at once and
// cannot commit afterwards; a failure of the producer itself is kept the same way.
TEST_F(Seam, ADeviceThatFailedCannotCommit)
{
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    put(path, "old picture");
    seam::failAt(Step::Write, ENOSPC);
    CheckedFile file(path);
    ASSERT_TRUE(file.open());
    EXPECT_EQ(file.write(patternBytes(70 * 1024)), -1);
    seam::clear();
    EXPECT_TRUE(file.failed());
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.failure().reason.toStdString(), systemWords(ENOSPC));
    EXPECT_EQ(contents(path), QByteArray("old picture"));

    CheckedFile encoded(path);
    ASSERT_TRUE(encoded.open());
    encoded.write("half a picture");
    encoded.fail(QStringLiteral("the encoder gave up"));
    EXPECT_FALSE(encoded.commit());
    EXPECT_EQ(encoded.failure().reason, QStringLiteral("the encoder gave up"));
    EXPECT_EQ(contents(path), QByteArray("old picture"));
    EXPECT_EQ(others(dir.path(), {QStringLiteral("picture.png")}), QStringList());
}

TEST_F(Seam, ACopyIntoPlaceFailsLikeAWrite)
{
    const QString from = dir.filePath(QStringLiteral("scratch.xlsx"));
    const QString to = dir.filePath(QStringLiteral("export.xlsx"));
    put(from, patternBytes(200 * 1024, 's'));
    put(to, "old workbook");
    for (const Step step : {Step::Write, Step::Flush, Step::Sync, Step::Rename}) {
        SCOPED_TRACE(stepName(step));
        seam::failAt(step, ENOSPC);
        FileError error;
        EXPECT_FALSE(copyFile(from, to, &error));
        seam::clear();
        EXPECT_EQ(error.file, to);
        EXPECT_EQ(error.code, ENOSPC);
        EXPECT_EQ(contents(to), QByteArray("old workbook"));
    }
    ASSERT_TRUE(copyFile(from, to));
    EXPECT_EQ(contents(to), contents(from));
}

// A real file system with no byte free: every size that needs a byte fails with the system's
// own reason and leaves the old file whole; nothing is reported written that is not.
TEST(FullFileSystem, EverySizeFailsWholeOrIsWritten)
{
    FullDisk disk;
    if (!disk.available())
        GTEST_SKIP() << "skipped: " << disk.why().toStdString();
    for (const qsizetype oldSize : kSizes) {
        for (const qsizetype size : kSizes) {
            SCOPED_TRACE("old " + std::to_string(oldSize) + " bytes, new " + std::to_string(size) + " bytes");
            disk.release();
            const QString path = disk.file(QStringLiteral("target.skr"));
            const QByteArray old = patternBytes(oldSize, 'o');
            put(path, old);
            ASSERT_TRUE(disk.fill());
            FileError error;
            const QByteArray bytes = patternBytes(size, 'n');
            const bool written = writeFile(path, bytes, &error);
            if (size == 0) {
                // Nothing to store: the empty file takes no byte, and it is complete.
                EXPECT_TRUE(written) << error.text().toStdString();
                EXPECT_EQ(contents(path), bytes);
                continue;
            }
            ASSERT_FALSE(written);
            EXPECT_EQ(error.code, ENOSPC);
            EXPECT_EQ(error.reason.toStdString(), systemWords(ENOSPC));
            EXPECT_TRUE(error.text().contains(QDir::toNativeSeparators(path)));
            EXPECT_EQ(contents(path), old);
            EXPECT_EQ(others(disk.path(), {QStringLiteral("target.skr"), QStringLiteral(".filler")}), QStringList());
        }
    }
}

// Reading refuses what is not a regular file before a byte is read (a FIFO without a writer
// would wait forever), and a file larger than its caller allows before any memory is taken.
TEST(ReadWholeFile, RefusesWhatIsNotARegularFile)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.skr"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString regular = dir.filePath(QStringLiteral("a.skr"));
    put(regular, "0123456789");
    const struct {
        QString path;
        qint64 limit;
        const char *says; // empty: read
    } cases[] = {
        {fifo, 100, "not a regular file"},
        {QStringLiteral("/dev/zero"), 100, "not a regular file"},
        {dir.path(), 100, "a folder"},
        {dir.filePath(QStringLiteral("none.skr")), 100, "cannot open the file"},
        {regular, 9, "more than the 9 bytes"},
        {regular, 10, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QByteArray data;
        QString error;
        const bool read = readWholeFile(c.path, c.limit, data, &error);
        EXPECT_EQ(read, !*c.says);
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        if (read)
            EXPECT_EQ(data, QByteArray("0123456789"));
        else
            EXPECT_TRUE(data.isEmpty());
    }
}
