/*
 * Tests the archive writer and reader in both forms, text and binary. The tests cover round trips
 * through a file, the exact layout each form writes, and how the reader refuses damaged, cut,
 * randomly changed, non-regular or oversized input. Sample rows go into an ArchiveTable, and
 * encodeArchive or saveArchive turn it into bytes. loadArchiveData or loadArchive read those bytes
 * back into an ArchiveLoadResult, whose ok flag, rows and error message are what every test
 * checks. A failed load must come back with no rows and a non-empty message, and the damage cases
 * also name a fragment that message has to contain. Binary offsets are computed from
 * archiveFields(), so they follow the field names as defined.
 */
#include "ArchiveSamples.h"
#include "archive/ArchiveFile.h"
#include "archive/Crc32.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <random>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace skeram;
using namespace skeram::test;

namespace {

// Stops at the first size mismatch, since indexing the rows after it would run past the shorter
// vector. Date and time are compared apart, so only their values count and not the rest of what
// QDateTime carries. The floating fields go through sameBits rather than ==.
void expectSameRows(const std::vector<ArchiveRow> &got, const std::vector<ArchiveRow> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        const ArchiveRow &a = got[i], &b = want[i];
        EXPECT_EQ(a.n, b.n);
        EXPECT_EQ(a.dateTime.isValid(), b.dateTime.isValid());
        if (b.dateTime.isValid()) {
            EXPECT_EQ(a.dateTime.date(), b.dateTime.date());
            EXPECT_EQ(a.dateTime.time(), b.dateTime.time());
        }
        EXPECT_TRUE(sameBits(a.reliability, b.reliability)) << a.reliability << " vs " << b.reliability;
        EXPECT_EQ(a.cls, b.cls);
        EXPECT_EQ(a.numberImp, b.numberImp);
        EXPECT_EQ(a.object, b.object);
        EXPECT_EQ(a.nObject, b.nObject);
        EXPECT_EQ(a.material, b.material);
        EXPECT_EQ(a.impacts, b.impacts);
        EXPECT_TRUE(sameBits(a.mpa, b.mpa)) << a.mpa << " vs " << b.mpa;
    }
}

// Returns the same table it fills, so a call can be passed straight to encodeArchive.
ArchiveTable &tableOf(ArchiveTable &t, std::vector<ArchiveRow> rows)
{
    t.replaceAll(std::move(rows));
    return t;
}

QByteArray textOf(const std::vector<ArchiveRow> &rows)
{
    ArchiveTable t;
    // An empty order is passed; RowsAreWrittenInTheOrderGiven shows that an order lists table rows
    // by index.
    return encodeArchive(tableOf(t, rows), {}, ArchiveForm::Text);
}

QByteArray binaryOf(const std::vector<ArchiveRow> &rows)
{
    ArchiveTable t;
    return encodeArchive(tableOf(t, rows), {}, ArchiveForm::Binary);
}

} // namespace

class RoundTrip : public testing::TestWithParam<ArchiveForm> {};

TEST_P(RoundTrip, EveryFieldComesBackExactly)
{
    // Three tables per form: the odd rows, forty ordinary ones and none at all, so an empty
    // archive must round-trip too.
    for (const auto &rows : {oddRows(), sampleRows(40), std::vector<ArchiveRow>{}}) {
        ArchiveTable t;
        tableOf(t, rows);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.skr"));
        QString error;
        ASSERT_TRUE(saveArchive(path, t, {}, GetParam(), &error)) << error.toStdString();
        const ArchiveLoadResult loaded = loadArchive(path);
        ASSERT_TRUE(loaded.ok) << loaded.error.toStdString();
        EXPECT_EQ(loaded.form, GetParam());
        expectSameRows(loaded.rows, t.rows());
    }
}

TEST_P(RoundTrip, RowsAreWrittenInTheOrderGiven)
{
    ArchiveTable t;
    tableOf(t, sampleRows(5));
    // With the order 4, 2, 0, 1, 3, loaded row 0 must carry the N of table row 4, row 1 that of
    // table row 2, and so on.
    const std::vector<int> order{4, 2, 0, 1, 3};
    const ArchiveLoadResult loaded = loadArchiveData(encodeArchive(t, order, GetParam()));
    ASSERT_TRUE(loaded.ok) << loaded.error.toStdString();
    ASSERT_EQ(loaded.rows.size(), 5u);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(loaded.rows[i].n, t.row(order[i]).n);
}

TEST_P(RoundTrip, ASaveThatCannotBeWrittenLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.skr"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    ArchiveTable t;
    tableOf(t, sampleRows(3));
    QString error;
    // A folder that does not exist cannot be written, and the error text must be filled in.
    EXPECT_FALSE(saveArchive(dir.filePath(QStringLiteral("no/such/folder/a.skr")), t, {}, GetParam(), &error));
    EXPECT_FALSE(error.isEmpty());
    // Index 7 is past the three rows, so encoding fails; the file at path must still hold what it
    // held before.
    EXPECT_FALSE(saveArchive(path, t, {7}, GetParam(), &error)); // a row the table does not have
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old contents"));
}

INSTANTIATE_TEST_SUITE_P(Forms, RoundTrip, testing::Values(ArchiveForm::Text, ArchiveForm::Binary),
                         [](const auto &info) { return info.param == ArchiveForm::Text ? "Text" : "Binary"; });

TEST(ArchiveTextForm, IsReadableLineByLine)
{
    ArchiveRow r = sampleRow(1);
    r.n = 7;
    r.dateTime = makeWallClock(2024, 3, 9, 8, 5, 4);
    r.reliability = 254.9;
    r.mpa = 25.0;
    r.cls = QStringLiteral("B20");
    r.object = QStringLiteral("Мост\tлевый");
    r.material = QStringLiteral("c:\\x");
    r.impacts = QByteArray::fromHex("00ff10");
    // The object's tab and the material's backslash are there to test escaping in the text form.
    const QByteArray text = textOf({r});
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_GE(lines.size(), 14);
    EXPECT_EQ(lines[0], "SKERAM-ARCHIVE-TEXT 1");
    EXPECT_EQ(lines[1], "FIELD\tN\tinteger\t0");
    EXPECT_EQ(lines[4], "FIELD\tClass\tstring\t15");
    EXPECT_EQ(lines[9], "FIELD\tImpacts\tblob\t20");
    EXPECT_EQ(lines[10], "FIELD\tMPa\tfloat\t0");
    EXPECT_EQ(lines[11], "ROWS\t1");
    // In the row, the tab is written as \t and the backslash doubled. The impacts are written as
    // lowercase hex, 254.9 stays as it is, and 25.0 is written as 25.
    EXPECT_EQ(QString::fromUtf8(lines[12]),
              QStringLiteral("7\t2024-03-09T08:05:04\t254.9\tB20\t%1\tМост\\tлевый\t%2\tc:\\\\x\t00ff10\t25")
                  .arg(r.numberImp)
                  .arg(r.nObject));
    EXPECT_EQ(lines[13], "END");
}

TEST(ArchiveTextForm, AcceptsWindowsLineEndsAndAByteOrderMark)
{
    const auto rows = sampleRows(3);
    QByteArray text = textOf(rows);
    // Every line end becomes CR LF and a UTF-8 byte order mark goes in front, and the rows must
    // still load unchanged.
    text.replace("\n", "\r\n");
    text.prepend("\xEF\xBB\xBF");
    const ArchiveLoadResult loaded = loadArchiveData(text);
    ASSERT_TRUE(loaded.ok) << loaded.error.toStdString();
    expectSameRows(loaded.rows, rows);
}

TEST(ArchiveTextForm, LongTextsAreCutToFifteenCharacters)
{
    QByteArray text = textOf({sampleRow(1)});
    // The long class replaces the sample's "B16" in the row line.
    text.replace("B16", "Очень длинный класс прочности");
    const ArchiveLoadResult loaded = loadArchiveData(text);
    ASSERT_TRUE(loaded.ok) << loaded.error.toStdString();
    // The result is fifteen characters: "Очень" (5), a blank (6), "длинный" (13), a blank (14) and
    // "к" (15).
    EXPECT_EQ(loaded.rows[0].cls, QStringLiteral("Очень длинный к"));
}

// A name edited in a file so that its fifteenth unit is the first half of a surrogate pair:
// the loaded name ends before the pair, and a save writes it back without a "?".
TEST(ArchiveTextForm, ACutNameKeepsWholeCharacters)
{
    QByteArray text = textOf({sampleRow(1)});
    const QString edited = QStringLiteral("Мост пролёт №1𝔸 и дальше");
    text.replace("B16", edited.toUtf8());
    const ArchiveLoadResult loaded = loadArchiveData(text);
    ASSERT_TRUE(loaded.ok) << loaded.error.toStdString();
    EXPECT_EQ(loaded.rows[0].cls, QStringLiteral("Мост пролёт №1"));
    ArchiveTable t;
    t.replaceAll(loaded.rows);
    // Both forms must write the cut name back as it is.
    for (const ArchiveForm form : {ArchiveForm::Text, ArchiveForm::Binary}) {
        const QByteArray saved = encodeArchive(t, {}, form);
        const ArchiveLoadResult again = loadArchiveData(saved);
        ASSERT_TRUE(again.ok) << again.error.toStdString();
        EXPECT_EQ(again.rows[0].cls, QStringLiteral("Мост пролёт №1"));
    }
    // A pair that fits is kept.
    text = textOf({sampleRow(1)});
    // Here the pair takes units 14 and 15: "Мост" (4), a blank, "пролёт" (11), a blank (12) and
    // "1" (13). So it fits, and only "!" is dropped.
    text.replace("B16", QStringLiteral("Мост пролёт 1𝔸!").toUtf8());
    const ArchiveLoadResult whole = loadArchiveData(text);
    ASSERT_TRUE(whole.ok) << whole.error.toStdString();
    EXPECT_EQ(whole.rows[0].cls, QStringLiteral("Мост пролёт 1𝔸"));
}

TEST(ArchiveBinaryForm, HeaderLayout)
{
    const QByteArray bin = binaryOf(sampleRows(2));
    EXPECT_EQ(bin.left(8), QByteArray("\x89SKR\r\n\x1A\n", 8));
    // At offset 8 is a little-endian 16-bit version (2 here); at offset 10, the number of fields
    // (10).
    EXPECT_EQ(qFromLittleEndian<quint16>(bin.constData() + 8), 2);
    EXPECT_EQ(qFromLittleEndian<quint16>(bin.constData() + 10), 10);
    // First field definition: length 1, "N", type 1 (integer), size 0.
    EXPECT_EQ(bin.mid(12, 5), QByteArray("\x01N\x01\x00\x00", 5));
    // Field definitions: 10 × (1 + 1 + 2) plus the names.
    qsizetype names = 0;
    for (const FieldDef &f : archiveFields())
        names += qsizetype(std::strlen(f.name));
    // The row count follows the field definitions, which begin at offset 12. Its offset is 12 plus
    // 40 plus the length of every name.
    const qsizetype countAt = 12 + 40 + names;
    EXPECT_EQ(qFromLittleEndian<quint32>(bin.constData() + countAt), 2u);
    EXPECT_EQ(qFromLittleEndian<qint32>(bin.constData() + countAt + 4), 1); // N of the first row
    // The last four bytes: CRC-32 over everything before them.
    EXPECT_EQ(qFromLittleEndian<quint32>(bin.constData() + bin.size() - 4), crc32(bin.chopped(4)));
    // 0xCBF43926 is the standard CRC-32 check value for "123456789", so this pins crc32 to that
    // algorithm.
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
}

// ---- damaged files ------------------------------------------------------------------------

namespace {

struct Damage {
    const char *what;
    std::function<QByteArray()> bytes;
    // Each case is checked by loadArchiveData on the bytes returned by the function.
    const char *mentions; // a part of the message that says where or what
};

QByteArray replaced(QByteArray data, const QByteArray &from, const QByteArray &to)
{
    // Checks that the fragment is found, so a case whose text no longer matches fails instead of
    // passing on an unchanged file.
    const qsizetype at = data.indexOf(from);
    EXPECT_GE(at, 0) << from.toStdString();
    return data.replace(at, from.size(), to);
}

// Declared ahead because withChecksum uses it before its definition below.
QByteArray le32(quint32 v);

// A binary file with the checksum its (changed) contents call for: a file written wrongly rather
// than damaged, so that the reader names what is wrong in it.
QByteArray withChecksum(const QByteArray &body) { return body + le32(crc32(body)); }

// Drops the checksum, overwrites bytes at the given offset and computes the checksum again. The
// reader therefore gets past the checksum and reports the changed field itself.
QByteArray binaryWith(qsizetype at, const QByteArray &bytes)
{
    QByteArray b = binaryOf(sampleRows(2)).chopped(4);
    b.replace(at, bytes.size(), bytes);
    return withChecksum(b);
}

qsizetype binaryCountOffset()
{
    qsizetype names = 0;
    for (const FieldDef &f : archiveFields())
        names += qsizetype(std::strlen(f.name));
    // The same offset of the row count as in HeaderLayout.
    return 12 + 40 + names;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

} // namespace

TEST(DamagedArchive, IsRejectedWithAMessageAndNoRows)
{
    const QByteArray text = textOf(sampleRows(2));
    // The row count takes 4 bytes, so the first row starts right after it.
    const qsizetype rows = binaryCountOffset() + 4;
    // Offsets inside the first binary row: N 4, DateTime 8, Reliability 8, Class 1+3 ("B16").
    const qsizetype classLen = rows + 4 + 8 + 8;
    const ArchiveRow first = sampleRow(1);
    // The offset of the impacts' length is reached by adding up the fields before it. These are
    // the class length byte and its bytes, the 4-byte number of impacts, the object's length byte
    // and bytes, the 4-byte object number, and the material's length byte and bytes.
    const qsizetype blobLen = classLen + 1 + first.cls.toUtf8().size() + 4 + 1 + first.object.toUtf8().size() + 4 + 1 +
                              first.material.toUtf8().size();
    const Damage cases[] = {
        {"empty file", [] { return QByteArray(); }, "empty"},
        {"unknown magic", [] { return QByteArray("PK\x03\x04 not an archive"); }, "not an archive"},
        {"text version 2", [&] { return replaced(text, "TEXT 1", "TEXT 2"); }, "version 2"},
        {"renamed field", [&] { return replaced(text, "FIELD\tClass", "FIELD\tKlass"); }, "line 5"},
        {"wrong type", [&] { return replaced(text, "Reliability\tfloat", "Reliability\tstring"); }, "line 4"},
        {"wrong size", [&] { return replaced(text, "Object\tstring\t15", "Object\tstring\t31"); }, "line 7"},
        {"reordered fields", [&] { return replaced(text, "FIELD\tN\tinteger\t0\nFIELD\tDateTime\tdatetime\t0",
                                                  "FIELD\tDateTime\tdatetime\t0\nFIELD\tN\tinteger\t0"); }, "line 2"},
        {"missing field", [&] { return replaced(text, "FIELD\tMPa\tfloat\t0\n", ""); }, "line 11"},
        {"extra field", [&] { return replaced(text, "ROWS", "FIELD\tExtra\tfloat\t0\nROWS"); }, "more than 10 fields"},
        {"absurd row count", [&] { return replaced(text, "ROWS\t2", "ROWS\t99999999999999"); }, "row count"},
        {"count beyond 64 bits", [&] { return replaced(text, "ROWS\t2", "ROWS\t999999999999999999999999"); }, "line 12"},
        {"fewer rows than counted", [&] { return replaced(text, "ROWS\t2", "ROWS\t3"); }, "2 of 3"},
        {"more rows than counted", [&] { return replaced(text, "ROWS\t2", "ROWS\t1"); }, "expected END"},
        {"impossible date", [&] { return replaced(text, "2024-02-02T", "2023-02-30T"); }, "DateTime"},
        {"date with a zone", [&] { return replaced(text, "2024-02-02T01:01:07", "2024-02-02T01:01:07Z"); }, "DateTime"},
        {"number out of range", [&] { return replaced(text, "\n1\t", "\n2147483648\t"); }, "32-bit"},
        {"not a number", [&] { return replaced(text, "\t20.1\t", "\t20,1\t"); }, "Reliability"},
        {"odd hex", [&] { return replaced(text, "\t0d141b", "\t0d141"); }, "odd"},
        {"bad hex", [&] { return replaced(text, "\t0d141b", "\t0g141b"); }, "hex"},
        {"huge blob", [&] { return replaced(text, "\t0d141b", "\t" + QByteArray(140000, 'a')); }, "more than"},
        {"a line of 2 MB", [&] { return replaced(text, "B16", QByteArray(2 << 20, 'x')); }, "line 13: the line is longer"},
        {"bad UTF-8", [&] { return replaced(text, "B16", "B\xC0\xAF"); }, "UTF-8"},
        {"bad escape", [&] { return replaced(text, "B16", "B\\q"); }, "escape"},
        {"missing value", [&] { return replaced(text, "\tB16\t", "\t"); }, "10 values"},
        {"text after END", [&]() -> QByteArray { return text + "junk\n"; }, "after the END"},
        {"binary version 9", [] { return binaryWith(8, QByteArray("\x09\x00", 2)); }, "offset 8"},
        {"binary with 9 fields", [] { return binaryWith(10, QByteArray("\x09\x00", 2)); }, "offset 10"},
        {"binary renamed field", [] { return binaryWith(13, "M"); }, "offset 12"},
        {"binary wrong type code", [] { return binaryWith(14, "\x03"); }, "offset 12"},
        {"binary absurd row count", [=] { return binaryWith(rows - 4, le32(0xFFFFFFFFu)); }, "row count"},
        {"binary absurd text length", [=] { return binaryWith(classLen, "\xFF"); }, "row 1"},
        {"binary absurd blob length", [=] { return binaryWith(blobLen, le32(0x7FFFFFFFu)); }, "more than"},
        {"binary impossible date", [=] { return binaryWith(rows + 4, QByteArray(8, '\x7F')); }, "impossible date"},
        {"binary bad UTF-8", [=] { return binaryWith(classLen + 1, "\xFF\xFE"); }, "UTF-8"},
        {"binary trailing bytes", []() -> QByteArray { return withChecksum(binaryOf(sampleRows(2)).chopped(4) + "x"); },
         "follow the last row"},
        {"binary without its checksum", []() -> QByteArray { return binaryOf(sampleRows(2)).chopped(4); }, "damaged"},
    };
    for (const Damage &d : cases) {
        SCOPED_TRACE(d.what);
        const ArchiveLoadResult r = loadArchiveData(d.bytes());
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.rows.empty());
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(d.mentions))) << r.error.toStdString();
    }
}

TEST(DamagedArchive, EveryCutShortFileIsRejected)
{
    const auto rows = sampleRows(3);
    // Every prefix of each file, from the empty one up to all but the last byte, must be refused
    // with a message and no rows.
    for (const QByteArray &full : {textOf(rows), binaryOf(rows)}) {
        for (qsizetype n = 0; n < full.size(); ++n) {
            // The text form's last line end is optional.
            if (n == full.size() - 1 && full.endsWith("END\n"))
                continue;
            const ArchiveLoadResult r = loadArchiveData(full.left(n));
            ASSERT_FALSE(r.ok) << "cut at " << n << " of " << full.size();
            ASSERT_TRUE(r.rows.empty());
            ASSERT_FALSE(r.error.isEmpty());
        }
        // The uncut file must load, so the refusals above come from the cutting.
        EXPECT_TRUE(loadArchiveData(full).ok);
    }
}

TEST(DamagedArchive, MissingOrUnreadableFile)
{
    QTemporaryDir dir;
    const ArchiveLoadResult r = loadArchive(dir.filePath(QStringLiteral("none.skr")));
    EXPECT_FALSE(r.ok);
    // The message names the missing file.
    EXPECT_TRUE(r.error.contains(QStringLiteral("none.skr"))) << r.error.toStdString();
    EXPECT_FALSE(loadArchive(dir.path()).ok); // a folder
}

TEST(DamagedArchive, RandomDamageGivesRowsOrAMessage)
{
    // A fixed seed makes every run apply the same damage, so a failing round can be repeated.
    std::mt19937 random(20240521);
    const auto rows = sampleRows(4);
    for (const QByteArray &base : {textOf(rows), binaryOf(rows)}) {
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = base;
            // One to four edits per round, each one overwrite, removal of 1 to 8 bytes, or
            // insertion of one byte. A removal near the end takes only the bytes that are left.
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits; ++e) {
                const auto at = static_cast<qsizetype>(random() % static_cast<quint32>(bytes.size()));
                switch (random() % 3) {
                case 0: bytes[at] = static_cast<char>(random()); break;
                case 1: bytes.remove(at, 1 + static_cast<qsizetype>(random() % 8)); break;
                default: bytes.insert(at, static_cast<char>(random())); break;
                }
                // An emptied array would make the next position's modulo a division by zero, so
                // the edits stop there.
                if (bytes.isEmpty())
                    break;
            }
            const ArchiveLoadResult r = loadArchiveData(bytes);
            if (r.ok)
                ASSERT_LE(r.rows.size(), rows.size() + 1) << round;
            else
                ASSERT_TRUE(r.rows.empty() && !r.error.isEmpty()) << round;
        }
    }
}

// ---- the binary form's checksum ------------------------------------------------------------

// Every single changed byte of a binary file is refused; past the version it is named as damage
// to the file (the reader tells it from a file written wrongly by the checksum).
TEST(ArchiveChecksum, EverySingleChangedByteIsRefused)
{
    std::mt19937 random(61);
    const QByteArray good = binaryOf(sampleRows(3));
    ASSERT_TRUE(loadArchiveData(good).ok);
    for (qsizetype at = 0; at < good.size(); ++at) {
        QByteArray bytes = good;
        // XOR with a value from 1 to 255 changes the byte in every case.
        bytes[at] = static_cast<char>(bytes[at] ^ (1 + random() % 255));
        const ArchiveLoadResult r = loadArchiveData(bytes);
        ASSERT_FALSE(r.ok) << "byte " << at;
        ASSERT_TRUE(r.rows.empty());
        // Bytes 0 to 9 are the signature and the version, which give other messages.
        if (at >= 10) {
            ASSERT_TRUE(r.error.startsWith(QStringLiteral("the file is damaged"))) << at << ": " << r.error.toStdString();
        }
    }
}

// Files written before the checksum (version 1, ending with the last row) still open.
TEST(ArchiveChecksum, FilesWithoutTheChecksumStillOpen)
{
    const auto rows = sampleRows(4);
    // The checksum is removed and the version at offset 8 is set to 1, which gives a file in the
    // earlier layout.
    QByteArray v1 = binaryOf(rows).chopped(4);
    qToLittleEndian<quint16>(1, v1.data() + 8);
    const ArchiveLoadResult r = loadArchiveData(v1);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    expectSameRows(r.rows, rows);
    // Saved again, they gain it.
    ArchiveTable t;
    // Encoded again, the rows give byte for byte the current version-2 file with its checksum.
    EXPECT_EQ(encodeArchive(tableOf(t, r.rows), {}, ArchiveForm::Binary), binaryOf(rows));
}

TEST(ArchiveChecksum, ADamagedFileIsNamed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site 7.skr"));
    QByteArray bytes = binaryOf(sampleRows(2));
    // Flips one bit in the middle of the file; the checksum no longer matches.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x10);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const ArchiveLoadResult r = loadArchive(path);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("damaged"))) << r.error.toStdString();
}

// ---- what is not read ----------------------------------------------------------------------

// Anything but a regular file is refused before a byte is read: a FIFO without a writer would
// wait forever, a device would be read without end.
TEST(ArchiveReading, RefusesWhatIsNotARegularFile)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.skr"));
    // A FIFO with no writer; opening it for reading would block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A FIFO, two devices and a folder must all be refused quickly. The two-second bound catches a
    // read that would block or never end.
    for (const QString &path : {fifo, QStringLiteral("/dev/zero"), QStringLiteral("/dev/null"), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        QElapsedTimer clock;
        clock.start();
        const ArchiveLoadResult r = loadArchive(path);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QStringLiteral("not a regular file")) || r.error.contains(QStringLiteral("folder")))
            << r.error.toStdString();
        EXPECT_LT(clock.elapsed(), 2000);
    }
}

// A file whose rows would take more memory than the program allows for its size is refused
// before the rows are allocated: here a sparse 1 GB binary file whose header claims 24 million
// rows of the shortest kind, and 1.2 million empty text rows.
TEST(ArchiveReading, RefusesRowsThatWouldNeedTooMuchMemory)
{
    QTemporaryDir dir;
    const QString sparse = dir.filePath(QStringLiteral("sparse.skr"));
    {
        // An empty table's binary file ends with the 4-byte row count and the 4-byte checksum.
        // Dropping 8 bytes leaves the header up to the count.
        QByteArray head = binaryOf({}).chopped(8); // the header up to the row count
        const quint32 rows = 24'000'000;
        head += le32(rows);
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head);
        // Growing the file to 1 GiB without writing makes it sparse. So the file is large on disk
        // but cheap to create, and a read of its rows would take long.
        ASSERT_TRUE(f.resize(qint64(1) << 30));
    }
    QElapsedTimer clock;
    clock.start();
    ArchiveLoadResult r = loadArchive(sparse);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("more memory"))) << r.error.toStdString();
    EXPECT_LT(clock.elapsed(), 2000) << "refused before the rows were read";

    const QString text = dir.filePath(QStringLiteral("empty rows.skr"));
    {
        QByteArray bytes = textOf({});
        const qsizetype rowsAt = bytes.indexOf("ROWS\t");
        bytes.truncate(rowsAt);
        const int count = 1'200'000;
        bytes += "ROWS\t" + QByteArray::number(count) + '\n';
        // Each row has ten values, with 0 for numbers and nothing for texts, dates and blobs.
        bytes += QByteArray("0\t\t0\t\t0\t\t0\t\t\t0\n").repeated(count);
        bytes += "END\n";
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    r = loadArchive(text);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("line 12"))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("more memory"))) << r.error.toStdString();

    // The allowance: four and two times the file's size, never below 16 MB or above 1 GB.
    EXPECT_EQ(archiveMemoryAllowance(ArchiveForm::Text, 10 << 20), qint64(40) << 20);
    EXPECT_EQ(archiveMemoryAllowance(ArchiveForm::Binary, 10 << 20), qint64(20) << 20);
    EXPECT_EQ(archiveMemoryAllowance(ArchiveForm::Binary, 1000), kMinArchiveMemory);
    EXPECT_EQ(archiveMemoryAllowance(ArchiveForm::Text, qint64(1) << 30), kMaxArchiveMemory);
}

// Archives as the instrument makes them load in both forms whatever their size, piece by piece.
TEST(ArchiveReading, LargeArchivesLoadInBothForms)
{
    QTemporaryDir dir;
    // Three thousand rows make files larger than the small samples elsewhere, in both forms.
    auto rows = sampleRows(3000);
    for (const ArchiveForm form : {ArchiveForm::Text, ArchiveForm::Binary}) {
        const QString path = dir.filePath(form == ArchiveForm::Text ? QStringLiteral("t.skr") : QStringLiteral("b.skr"));
        ArchiveTable t;
        ASSERT_TRUE(saveArchive(path, tableOf(t, rows), {}, form, nullptr));
        const ArchiveLoadResult r = loadArchive(path);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        expectSameRows(r.rows, rows);
    }
}
