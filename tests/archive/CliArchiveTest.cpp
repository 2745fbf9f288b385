// skeram-cli show, convert, export and report, run as the operator runs them.

#include "ArchiveSamples.h"
#include "archive/ArchiveFile.h"
#include "support/CliRun.h"
#include "support/TestEnv.h"
#include "support/Unzipped.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>

#include <sys/resource.h>

using namespace skeram;
using namespace skeram::test;

namespace {

// Each test gets a fresh temporary folder holding a three-row text archive and a binary copy of it
// cut short by three bytes, which the tool must refuse to read.
class CliArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        ArchiveTable t;
        std::vector<ArchiveRow> rows = sampleRows(3);
        rows[0].mpa = 25.0;
        // Row 0 stores 25 MPa with a reliability that does not match it, so a test can tell a
        // value recomputed from MPa from one copied out of the file.
        rows[0].reliability = 99.9; // stale: the tool recomputes it from MPa
        t.replaceAll(rows);
        ASSERT_TRUE(saveArchive(text, t, {}, ArchiveForm::Text, nullptr));
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Dropping the last three bytes of a complete binary encoding leaves a file whose start is
        // right but whose end is missing.
        f.write(encodeArchive(t, {}, ArchiveForm::Binary).chopped(3));
    }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // dir must be declared before text and damaged: their initializers call file(), which needs
    // dir already built.
    QTemporaryDir dir;
    QString text = file("a.skr");
    QString damaged = file("cut.skr");
};

} // namespace

TEST_F(CliArchive, ConvertBothWays)
{
    // convert needs the output form named; --binary writes the binary encoding.
    CliResult r = cli({QStringLiteral("convert"), text, file("b.skr"), QStringLiteral("--binary")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QFile b(file("b.skr"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    // The binary form starts with these four bytes, so the check shows the form actually changed.
    EXPECT_TRUE(b.read(4) == "\x89SKR");
    r = cli({QStringLiteral("convert"), file("b.skr"), file("c.skr"), QStringLiteral("--text")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QFile a(text), c(file("c.skr"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && c.open(QIODevice::ReadOnly));
    // Text to binary and back must give the original text file byte for byte, so the binary form
    // loses nothing these rows hold.
    EXPECT_EQ(a.readAll(), c.readAll());
}

TEST_F(CliArchive, ErrorsAndUsage)
{
    const struct {
        QStringList args;
        int status;
    } cases[] = {
        {{QStringLiteral("convert"), damaged, file("x.skr"), QStringLiteral("--text")}, 8},
        {{QStringLiteral("convert"), file("none.skr"), file("x.skr"), QStringLiteral("--text")}, 8},
        {{QStringLiteral("convert"), text, file("x.skr")}, 2},
        {{QStringLiteral("convert"), text, file("x.skr"), QStringLiteral("--json")}, 2},
        {{QStringLiteral("convert"), text, file("no/such/x.skr"), QStringLiteral("--text")}, 8},
        {{QStringLiteral("export"), damaged, file("x.xlsx")}, 8},
        {{QStringLiteral("export"), text, file("x.ods")}, 2},
        {{QStringLiteral("export"), text}, 2},
        {{QStringLiteral("report"), damaged, file("x.pdf")}, 8},
        {{QStringLiteral("report"), text, file("no/such/x.pdf")}, 8},
        {{QStringLiteral("report"), text}, 2},
    };
    // Status 8 means a file could not be read or written: damaged or missing input, or an output
    // folder that does not exist. Status 2 means the command line is wrong: no output form, an
    // option the command lacks, an unknown extension or a missing output. Each case must also
    // explain itself on stderr.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    // No failed case may leave an output file behind, not even an empty or partial one.
    EXPECT_FALSE(QFile::exists(file("x.skr")));
    EXPECT_FALSE(QFile::exists(file("x.xlsx")));
    EXPECT_FALSE(QFile::exists(file("x.pdf")));
}

TEST_F(CliArchive, ExportInTheLanguageAndUnitAsked)
{
    CliResult r = cli({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--unit"), QStringLiteral("kgf"),
                    QStringLiteral("export"), text, file("a.csv")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QFile csv(file("a.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"));
    // In English the separator is a comma, so the header cell holding "Strength, kgf/cm²" is
    // quoted; rows end in CRLF.
    EXPECT_EQ(lines[0], QStringLiteral("No.,Date,\"Strength, kgf/cm²\",Strength class,Impacts,Object,Object No.,Material"));
    // The third cell is 25 MPa converted to kgf/cm² (254.9), not the stale reliability stored in
    // the file.
    EXPECT_EQ(lines[1].section(u',', 2, 2), QStringLiteral("254.9")); // 25 MPa, whatever the file said
    // Splitting on CRLF gives the header, three rows and the empty text after the last line break.
    EXPECT_EQ(lines.size(), 5);

    r = cli({QStringLiteral("export"), text, file("a.xlsx")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Without --lang the workbook names its sheet in Russian; the sheet name is read from
    // workbook.xml inside the .xlsx zip.
    EXPECT_TRUE(QString::fromUtf8(unzipped(file("a.xlsx"), QStringLiteral("xl/workbook.xml"))).contains(QStringLiteral("name=\"Архив измерений1\"")));
}

TEST_F(CliArchive, ReportAsPdf)
{
    const CliResult r = cli({QStringLiteral("report"), text, file("a.pdf")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QProcess p;
    // pdftotext -layout extracts the PDF's text to stdout (the trailing "-"), so the test depends
    // on that tool being installed.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file("a.pdf"), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished());
    const QString pdf = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(pdf.contains(QStringLiteral("Архив измерений "))) << pdf.toStdString();
    // Three rows fit on one page, so the footer must read page 1 of 1.
    EXPECT_TRUE(pdf.contains(QStringLiteral("Страница 1 из 1")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("Материал")));
}

TEST_F(CliArchive, ShowKeepsOneRowPerLine)
{
    ArchiveTable t;
    std::vector<ArchiveRow> rows = sampleRows(2);
    rows[0].object = QStringLiteral("Мост\tлевый");
    // A tab, a line feed, a carriage return, a backslash, C0 control, DEL and the C1 code U+0085
    // must each be escaped so the row stays on one line.
    rows[0].material = QStringLiteral("a\nb\r\\c\x01\x7f") + QChar(0x85);
    t.replaceAll(rows);
    ASSERT_TRUE(saveArchive(file("odd.skr"), t, {}, ArchiveForm::Text, nullptr));
    const CliResult r = cli({QStringLiteral("show"), file("odd.skr")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n');
    // show writes tab-separated lines, each ending in a line feed, so two rows split into four
    // parts.
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString(); // titles, two rows, the empty rest
    const QStringList cells = lines[1].split(u'\t');
    ASSERT_EQ(cells.size(), kVisibleFieldCount);
    EXPECT_EQ(cells[F_Object], QStringLiteral("Мост\\tлевый"));
    // Backslash escapes use the C letters where there is one, and otherwise \x with two upper-case
    // hex digits; a backslash is doubled.
    EXPECT_EQ(cells[F_Material], QStringLiteral("a\\nb\\r\\\\c\\x01\\x7F\\x85"));
    EXPECT_EQ(lines[2].split(u'\t')[F_Object], rows[1].object); // nothing to escape, nothing changed
}

TEST_F(CliArchive, CsvToStandardOutputIsTheExportedFile)
{
    ASSERT_EQ(cli({QStringLiteral("export"), text, file("a.csv")}).status, 0);
    QFile csv(file("a.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray exported = csv.readAll();
    ASSERT_FALSE(exported.isEmpty());
    // The tool is started directly here, rather than through cli(), so that stdout's bytes are
    // compared exactly as written.
    for (const QStringList &args : {QStringList{QStringLiteral("show"), text, QStringLiteral("--csv")},
                                    QStringList{QStringLiteral("export"), text, QStringLiteral("-")}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        QProcess p;
        p.start(binDir() + QStringLiteral("/skeram-cli"), args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_EQ(p.readAllStandardOutput(), exported); // byte for byte, nothing else on stdout
    }
    // "-" means stdout; no file of that name may appear in the working folder.
    EXPECT_FALSE(QFile::exists(file("-")));
    // --csv and --json pick two output forms for one show, so together they are a usage error.
    EXPECT_EQ(cli({QStringLiteral("show"), text, QStringLiteral("--csv"), QStringLiteral("--json")}).status, 2);
}

TEST_F(CliArchive, ReportNeverReplacesItsArchive)
{
    QFile a(text);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    const QByteArray archive = a.readAll();
    a.close();
    // The link named like a report points at the archive, and the CSV copy holds the archive's
    // bytes, so both stand for the input under another name.
    ASSERT_TRUE(QFile::link(text, file("link.pdf")));
    ASSERT_TRUE(QFile::copy(text, file("sheet.csv")));
    const struct {
        QStringList args;
        const char *kept; // the file that must stay the archive
    } refused[] = {
        {{QStringLiteral("report"), text, text}, "a.skr"},
        {{QStringLiteral("report"), text, text, QStringLiteral("--force")}, "a.skr"},
        {{QStringLiteral("report"), text, dir.path() + QStringLiteral("/./a.skr")}, "a.skr"},
        {{QStringLiteral("report"), text, file("link.pdf")}, "a.skr"},
        {{QStringLiteral("report"), file("link.pdf"), text, QStringLiteral("--force")}, "a.skr"},
        {{QStringLiteral("export"), file("sheet.csv"), file("sheet.csv")}, "sheet.csv"},
    };
    // The output is refused when it is the input by the same path, by a path with "./" in it, or
    // through a symlink, and when the input itself is reached through a link. Even --force does
    // not override this: status 2, "nothing written", and the kept file still holds the archive's
    // bytes.
    for (const auto &c : refused) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("nothing written"))) << r.err.toStdString();
        QFile kept(file(c.kept));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), archive);
    }
    // The link itself must survive, not be replaced by a regular file.
    EXPECT_TRUE(QFileInfo(file("link.pdf")).isSymLink());
}

TEST_F(CliArchive, ReportNameWithoutPdfOnlyWhenForced)
{
    // A name without .pdf is refused with a hint at --force, before any file is created.
    CliResult r = cli({QStringLiteral("report"), text, file("out.txt")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--force"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(file("out.txt")));
    // report takes no --json, whatever the output's name.
    r = cli({QStringLiteral("report"), text, file("out"), QStringLiteral("--json")});
    EXPECT_EQ(r.status, 2);
    // With --force, any name gets a real PDF, checked by its "%PDF-" header.
    for (const char *name : {"out.txt", "OUT.PDF"}) {
        r = cli({QStringLiteral("report"), text, file(name), QStringLiteral("--force")});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        QFile pdf(file(name));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        EXPECT_TRUE(pdf.read(5) == "%PDF-");
    }
    // The extension is matched without regard to case, so ".Pdf" and ".PDF" need no --force.
    EXPECT_EQ(cli({QStringLiteral("report"), text, file("b.Pdf")}).status, 0);
}

// Memory that runs out is said, with exit status 8, by every command that meets it: the tool is
// run under ever smaller limits of its address space, so that it runs out while reading, while
// building the file and while writing it. Never an abort, never a success line over a file it
// did not write, and the old file stays. (The sanitizers' runtimes need more address space than
// any such limit leaves, so they skip this.)
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKERAM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SKERAM_SANITIZED 1
#endif
#endif

TEST_F(CliArchive, MemoryThatRunsOutIsSaidWithStatusEight)
{
#ifdef SKERAM_SANITIZED
    GTEST_SKIP() << "skipped: the sanitizer's runtime cannot live under an address-space limit";
#else
    ArchiveTable t;
    // 40,000 rows make a file large enough that reading and building it meet the lower limits
    // below.
    t.replaceAll(sampleRows(40000));
    const QString big = file("big.skr");
    ASSERT_TRUE(saveArchive(big, t, {}, ArchiveForm::Text, nullptr));
    const QString target = file("target.skr");
    QStringList said;
    int ran = 0;
    // Seventeen limits, from 300 MB down to 60 MB in 15 MB steps, each run with convert and with
    // show --json.
    for (qint64 limitMb = 300; limitMb >= 60; limitMb -= 15) {
        SCOPED_TRACE(std::to_string(limitMb) + " MB");
        // Before each limit the target is rewritten to hold "old", so a failed convert can be
        // shown to have left it as it was.
        QFile::remove(target);
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        for (const QStringList &args : {QStringList{QStringLiteral("convert"), big, target, QStringLiteral("--binary")},
                                        QStringList{QStringLiteral("show"), big, QStringLiteral("--json")}}) {
            QProcess p;
            p.setChildProcessModifier([limitMb] {
                // RLIMIT_AS is given in bytes, so megabytes are shifted by 20; soft and hard
                // limits are set alike, in the child before the tool starts.
                const struct rlimit limit{rlim_t(limitMb) << 20, rlim_t(limitMb) << 20};
                setrlimit(RLIMIT_AS, &limit);
            });
            // show's large JSON goes to the null device so it is not gathered in memory by the
            // test, while convert keeps its stdout to be checked; an empty file name restores the
            // normal channel.
            p.setStandardOutputFile(args.contains(QStringLiteral("show")) ? QProcess::nullDevice() : QString());
            p.start(binDir() + QStringLiteral("/skeram-cli"), args);
            ASSERT_TRUE(p.waitForFinished(120000));
            const QString err = QString::fromUtf8(p.readAllStandardError());
            const QString out = QString::fromUtf8(p.readAllStandardOutput());
            // A crash, or any status other than 0 or 8, is accepted only under 120 MB, where the
            // tool cannot even load; such runs are skipped and not counted.
            if (p.exitStatus() != QProcess::NormalExit || (p.exitCode() != 0 && p.exitCode() != 8)) {
                // Below what the tool needs to start at all, the loader itself gives up.
                EXPECT_LT(limitMb, 120) << "status " << p.exitCode() << ": " << err.toStdString();
                continue;
            }
            // Only runs that ended with 0 or 8 count; more than ten of the 34 must do so, or the
            // test ran too few cases to show anything.
            ++ran;
            if (p.exitCode() == 8) {
                EXPECT_FALSE(err.isEmpty());
                // A run that ran out of memory must not claim on stdout that it wrote a file.
                EXPECT_FALSE(out.contains(QStringLiteral("written"))) << out.toStdString();
                said << err.trimmed();
                if (args.front() == QStringLiteral("convert")) {
                    QFile old(target);
                    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
                    EXPECT_EQ(old.readAll(), QByteArray("old"));
                }
            }
        }
    }
    EXPECT_GT(ran, 10);
    EXPECT_FALSE(said.isEmpty()) << "the limits never made the tool run out";
    // Each out-of-memory report must name memory, not some other error.
    for (const QString &s : said)
        EXPECT_TRUE(s.contains(QStringLiteral("memory"))) << s.toStdString();
#endif
}

// Any float an archive can carry comes out of show --json as JSON a strict parser reads: finite
// values as numbers that read back to the same float, NaN and the infinities as null.
TEST_F(CliArchive, ShowJsonIsValidForAnyFloat)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    const float impacts[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), kMax, -kMax,
                             std::numeric_limits<float>::denorm_min(), 1e9f, -0.0f, 31.1f};
    const double strengths[] = {std::nan(""), std::numeric_limits<double>::infinity(), 3.4028234663852886e38};
    std::vector<ArchiveRow> rows = sampleRows(3);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].mpa = rows[i].reliability = strengths[i];
        // Nine impacts are written, so the row's count of impacts matches the floats placed in its
        // block.
        rows[i].numberImp = static_cast<int>(std::size(impacts));
        // The k-th float is written 8 bytes into the k-th 20-byte impact, so nine impacts use the
        // first 180 of the 300 bytes sampleRow gives.
        for (size_t k = 0; k < std::size(impacts); ++k)
            std::memcpy(rows[i].impacts.data() + k * 20 + 8, &impacts[k], 4);
    }
    ArchiveTable t;
    t.replaceAll(rows);
    const QString path = file("hostile.skr");
    // The binary form is used to carry these values into the file.
    ASSERT_TRUE(saveArchive(path, t, {}, ArchiveForm::Binary, nullptr));

    const CliResult r = cli({QStringLiteral("show"), path, QStringLiteral("--json")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << r.out.toStdString();
    const QJsonArray shown = doc.array();
    ASSERT_EQ(shown.size(), 3);
    // NaN and infinity in a row's strength must come out as JSON null in both MPa and Reliability.
    EXPECT_TRUE(shown[0].toObject()[QStringLiteral("MPa")].isNull());
    EXPECT_TRUE(shown[0].toObject()[QStringLiteral("Reliability")].isNull());
    EXPECT_TRUE(shown[1].toObject()[QStringLiteral("MPa")].isNull());
    // The float maximum held as a double must come back exactly as the same double.
    EXPECT_EQ(shown[2].toObject()[QStringLiteral("MPa")].toDouble(), 3.4028234663852886e38);
    const QJsonArray list = shown[0].toObject()[QStringLiteral("Impacts")].toArray();
    ASSERT_EQ(list.size(), static_cast<qsizetype>(std::size(impacts)));
    for (size_t k = 0; k < std::size(impacts); ++k) {
        // Each impact is a JSON array whose first element is the float written above.
        const QJsonValue v = list[static_cast<qsizetype>(k)].toArray()[0];
        // Finite floats, the denormal and -0.0 among them, must round-trip through the double JSON
        // gives; -0.0 passes even if printed as 0, since the two compare equal.
        if (std::isfinite(impacts[k]))
            EXPECT_EQ(static_cast<float>(v.toDouble()), impacts[k]) << k;
        else
            EXPECT_TRUE(v.isNull()) << k;
    }
}

// Help, asked for in any of the usual ways, goes to standard output with exit status 0 and does
// nothing else: "COMMAND --help" never runs the command.
TEST_F(CliArchive, HelpOnStandardOutput)
{
    const QString out = file("never.skr");
    struct Case {
        QStringList args;
        const char *begins;
    } cases[] = {
        {{QStringLiteral("--help")}, "Usage: skeram-cli [--usb-library"},
        {{QStringLiteral("-h")}, "Usage: skeram-cli [--usb-library"},
        {{QStringLiteral("help")}, "Usage: skeram-cli [--usb-library"},
        {{QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("-h")}, "Usage: skeram-cli [--usb-library"},
        {{QStringLiteral("help"), QStringLiteral("clock")}, "Usage: skeram-cli [OPTIONS] clock [--wait SECONDS]\n"},
        {{QStringLiteral("clock"), QStringLiteral("--help")}, "Usage: skeram-cli [OPTIONS] clock [--wait SECONDS]\n"},
        {{QStringLiteral("convert"), text, out, QStringLiteral("--binary"), QStringLiteral("-h")},
         "Usage: skeram-cli [OPTIONS] convert IN.skr"},
        {{QStringLiteral("objects"), QStringLiteral("read"), QStringLiteral("--help")},
         "Usage: skeram-cli [OPTIONS] objects read [--json] [--wait SECONDS]\n"
         "       skeram-cli [OPTIONS] objects write FILE.json"},
    };
    // Help goes to stdout with status 0 and nothing on stderr, whether it is asked for before the
    // command, after it or after a whole valid command line.
    for (const Case &c : cases) {
        const CliResult r = cli(c.args);
        const std::string what = c.args.join(u' ').toStdString();
        EXPECT_EQ(r.status, 0) << what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QString::fromUtf8(c.begins))) << what << ": " << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << what << ": " << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(out)); // convert … -h converted nothing

    // Every command of the list has its own help.
    const CliResult all = cli({QStringLiteral("--help")});
    int commands = 0;
    for (const QString &line : all.out.split(u'\n')) {
        if (!line.startsWith(QLatin1String("  skeram-cli ")))
            continue;
        // Each listed line begins with two blanks and "skeram-cli ", 13 characters in all, so the
        // command's name is the first word after them.
        const QString name = line.mid(13).section(u' ', 0, 0);
        const CliResult one = cli({QStringLiteral("help"), name});
        EXPECT_EQ(one.status, 0) << name.toStdString();
        EXPECT_TRUE(one.out.contains(QStringLiteral("skeram-cli [OPTIONS] ") + name)) << one.out.toStdString();
        ++commands;
    }
    // At least ten commands must be found, so a change in the help's layout cannot make the loop
    // pass without checking anything.
    EXPECT_GE(commands, 10);

    // Help for an unknown command is a usage error: status 2, nothing on stdout, usage on stderr.
    const CliResult unknown = cli({QStringLiteral("help"), QStringLiteral("bogus")});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("Usage: skeram-cli")));
}

namespace {

// The locales the tests run the tool under, compiled once into a folder of their own: a machine
// has only C and C.UTF-8 unless someone generated more, and an absent locale would quietly test C.
QString localeFolder()
{
    // Static, so the compiled locales stay on disk until the test program ends and are built only
    // once, however many tests ask for them.
    static QTemporaryDir folder;
    static const bool made = [] {
        for (const char *name : {"ru_RU", "en_US", "de_DE"}) {
            // localedef compiles each locale as UTF-8 into a folder of its own name; one failure
            // gives up on all of them.
            const int status = QProcess::execute(QStringLiteral("localedef"),
                {QStringLiteral("-i"), QString::fromLatin1(name), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                 folder.filePath(QString::fromLatin1(name) + QStringLiteral(".UTF-8"))});
            if (status != 0)
                return false;
        }
        return true;
    }();
    // An empty path signals failure; the tests that need the locales assert that it is not empty.
    return made ? folder.path() : QString();
}

// skeram-cli under a locale of its own.
CliResult cliIn(const QString &locale, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LOCPATH makes the C library look for locales in the test's folder, while LC_ALL and LANG
    // select one of them for every category.
    env.insert(QStringLiteral("LOCPATH"), localeFolder());
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("LANG"), locale);
    p.setProcessEnvironment(env);
    p.start(binDir() + QStringLiteral("/skeram-cli"), args);
    p.waitForFinished(60000);
    // A run that crashed or did not end gets status -1, which no test expects.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// CSV follows the interface language, never the process's locale: byte for byte the same under
// C, Russian, English and German locales.
TEST_F(CliArchive, CsvFollowsTheLanguageNotTheLocale)
{
    ASSERT_FALSE(localeFolder().isEmpty()) << "localedef could not compile the test locales (package locales)";
    for (const char *lang : {"ru", "en"}) {
        SCOPED_TRACE(lang);
        QString first;
        for (const char *locale : {"C.UTF-8", "ru_RU.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"}) {
            // The same export to stdout is made under four process locales; each must match the
            // first byte for byte.
            const CliResult r = cliIn(QString::fromLatin1(locale),
                                   {QStringLiteral("--lang"), QString::fromLatin1(lang), QStringLiteral("export"), text, QStringLiteral("-")});
            ASSERT_EQ(r.status, 0) << locale << ": " << r.err.toStdString();
            if (first.isEmpty())
                first = r.out;
            EXPECT_EQ(r.out, first) << locale;
        }
        const QStringList lines = first.split(QStringLiteral("\r\n"));
        ASSERT_GE(lines.size(), 2);
        const bool russian = QLatin1String(lang) == QLatin1String("ru");
        // Russian CSV separates with a semicolon, since its comma is the decimal sign; English
        // uses a comma.
        const QStringList cells = lines[1].split(russian ? u';' : u',');
        ASSERT_EQ(cells.size(), kVisibleFieldCount) << lines[1].toStdString();
        // 25 MPa under the Russian interface has a decimal comma; in English the decimal sign is a
        // point, whatever the locale.
        EXPECT_EQ(cells[F_Reliability], russian ? QStringLiteral("25,0") : QStringLiteral("25.0"));
        // The date is written as year-month-day and a 24-hour time in every locale, not in the
        // locale's own form.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(cells[F_DateTime]).hasMatch())
            << cells[F_DateTime].toStdString();
    }
}

// Under a locale with a decimal comma the C library parses and prints numbers its way once Qt
// has adopted the locale; the JSON's impacts and the workbook's numbers must not notice.
TEST_F(CliArchive, NumbersNeverFollowTheProcessLocale)
{
    ASSERT_FALSE(localeFolder().isEmpty()) << "localedef could not compile the test locales (package locales)";
    QByteArray firstSheet;
    QString firstJson;
    for (const char *locale : {"C.UTF-8", "ru_RU.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        const CliResult json = cliIn(QString::fromLatin1(locale), {QStringLiteral("show"), text, QStringLiteral("--json")});
        ASSERT_EQ(json.status, 0) << json.err.toStdString();
        const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).array();
        ASSERT_EQ(rows.size(), 3);
        // At least one impact must have a fraction; otherwise a parse that stops at a decimal
        // comma could pass unnoticed.
        bool fraction = false;
        for (const QJsonValue row : rows)
            for (const QJsonValue impact : row.toObject()[QStringLiteral("Impacts")].toArray())
                fraction = fraction || std::floor(impact.toArray()[0].toDouble()) != impact.toArray()[0].toDouble();
        EXPECT_TRUE(fraction) << "every impact came out whole: " << json.out.left(300).toStdString();

        const QString book = file("l.xlsx");
        QFile::remove(book);
        const CliResult x = cliIn(QString::fromLatin1(locale), {QStringLiteral("export"), text, book});
        ASSERT_EQ(x.status, 0) << x.err.toStdString();
        // sheet1.xml is the first worksheet inside the .xlsx zip; its <v> elements hold the cell
        // values.
        const QByteArray sheet = unzipped(book, QStringLiteral("xl/worksheets/sheet1.xml"));
        ASSERT_FALSE(sheet.isEmpty());
        // A comma inside a <v> value would mean a number written in the process locale's own way.
        EXPECT_FALSE(QRegularExpression(QStringLiteral("<v>[^<]*,")).match(QString::fromUtf8(sheet)).hasMatch())
            << "a number with a decimal comma in the sheet";
        if (firstJson.isEmpty()) {
            firstJson = json.out;
            firstSheet = sheet;
        }
        // The JSON and the worksheet must be the same bytes under every locale, compared with
        // those from the first.
        EXPECT_EQ(json.out, firstJson);
        EXPECT_EQ(sheet, firstSheet);
    }
}

TEST_F(CliArchive, SeparatorOfOnesOwn)
{
    ASSERT_EQ(cli({QStringLiteral("export"), text, file("t.csv"), QStringLiteral("--separator"), QStringLiteral("tab")}).status, 0);
    QFile csv(file("t.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    // The exported CSV starts with the UTF-8 byte order mark, which is cut off before the lines
    // are split.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QByteArray> lines = bytes.mid(3).split('\n');
    // Rows end in CRLF, so splitting on line feed leaves a carriage return at each line's end
    // without changing the tab count; tabs must sit only between cells.
    EXPECT_EQ(lines[1].count('\t'), kVisibleFieldCount - 1);
    EXPECT_TRUE(lines[1].contains("\t25,0\t")) << "the decimal comma stays with the language";

    const CliResult shown = cli({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("show"), text, QStringLiteral("--csv"),
                              QStringLiteral("--separator"), QStringLiteral("|")});
    ASSERT_EQ(shown.status, 0) << shown.err.toStdString();
    EXPECT_TRUE(shown.out.split(QStringLiteral("\r\n"))[1].contains(QStringLiteral("|25.0|")));
    // With a comma as separator under the default Russian language, the cell 25,0 holds the
    // separator and must be quoted.
    const CliResult piped = cli({QStringLiteral("export"), text, QStringLiteral("-"), QStringLiteral("--separator"), QStringLiteral(",")});
    ASSERT_EQ(piped.status, 0);
    EXPECT_TRUE(piped.out.contains(QStringLiteral(",\"25,0\","))) << "a cell that holds the separator is quoted";

    // Refused: a quote character, a missing value, a separator of two characters, and a separator
    // for show without --csv.
    const QStringList refused[] = {
        {QStringLiteral("export"), text, file("x.csv"), QStringLiteral("--separator"), QStringLiteral("\"")},
        {QStringLiteral("export"), text, file("x.csv"), QStringLiteral("--separator")},
        {QStringLiteral("export"), text, file("x.csv"), QStringLiteral("--separator"), QStringLiteral(";;")},
        {QStringLiteral("show"), text, QStringLiteral("--separator"), QStringLiteral(";")},
    };
    for (const QStringList &args : refused) {
        const CliResult r = cli(args);
        EXPECT_EQ(r.status, 2) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(file("x.csv")));
}

// export, report and convert draw their progress on a terminal only: run with their output read
// by another program, they say their result and nothing else.
TEST_F(CliArchive, ProgressOnlyOnATerminal)
{
    ArchiveTable t;
    // 3,000 rows give the three commands enough work to draw a bar if they wrongly think they are
    // on a terminal.
    t.replaceAll(sampleRows(3000));
    const QString big = file("big.skr");
    ASSERT_TRUE(saveArchive(big, t, {}, ArchiveForm::Text, nullptr));
    const QStringList commands[] = {
        {QStringLiteral("report"), big, file("big.pdf")},
        {QStringLiteral("export"), big, file("big.xlsx")},
        {QStringLiteral("convert"), big, file("big2.skr"), QStringLiteral("--binary")},
    };
    for (const QStringList &args : commands) {
        const CliResult r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        // (Qt may note a missing XDG_RUNTIME_DIR there; no bar is drawn.)
        EXPECT_FALSE(r.err.contains(u'\r') || r.err.contains(u'%') || r.err.contains(u'#'))
            << args.front().toStdString() << ": " << r.err.toStdString();
        // Stdout holds just one line per command, the result.
        EXPECT_EQ(r.out.count(u'\n'), 1) << r.out.toStdString();
    }
    // script(1) runs the command on a terminal of its own. The bar shows only for work that lasts
    // past its first 300 ms: a report of 20,000 rows does, on any machine this runs on.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    // The first part of the test has already run, so a missing script(1) skips only the terminal
    // half.
    if (script.isEmpty())
        GTEST_SKIP() << "skipped: no script(1) to give the tool a terminal";
    t.replaceAll(sampleRows(20000));
    const QString bigger = file("bigger.skr");
    ASSERT_TRUE(saveArchive(bigger, t, {}, ArchiveForm::Text, nullptr));
    QProcess p;
    // script -qec runs the command on a pseudo-terminal, quietly, and returns its exit status;
    // what the command draws appears on script's own stdout, and its typescript goes to /dev/null.
    p.start(script, {QStringLiteral("-qec"), binDir() + QStringLiteral("/skeram-cli report ") + bigger + u' ' + file("tty.pdf"),
                     QStringLiteral("/dev/null")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString seen = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("100%"))) << seen.toStdString();
    // The bar is redrawn in place: a carriage return followed by the bar's opening bracket and its
    // first #.
    EXPECT_TRUE(seen.contains(QStringLiteral("\r[#"))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("pages written to"))) << seen.toStdString();
}

// Every command reads its options from one table: an option may stand before or after the file
// names, an option the command does not take or a value it cannot use is a usage error (exit
// status 2, the reason or the command's usage on stderr) before any file or instrument is touched.
TEST_F(CliArchive, OptionsAreReadAlikeByEveryCommand)
{
    const struct {
        QStringList args;
        int status;
        const char *err; // what stderr must hold
    } cases[] = {
        {{QStringLiteral("show"), QStringLiteral("--json"), text}, 0, ""},
        {{QStringLiteral("stats"), QStringLiteral("--unit"), QStringLiteral("kgf"), text, QStringLiteral("--json")}, 0, ""},
        {{QStringLiteral("show"), text, QStringLiteral("--bogus")}, 2, "Usage: skeram-cli show ARCHIVE"},
        {{QStringLiteral("report"), text, file("x.pdf"), QStringLiteral("--json")}, 2, "Usage: skeram-cli report ARCHIVE"},
        {{QStringLiteral("stats"), text, QStringLiteral("--unit")}, 2, "Usage: skeram-cli stats ARCHIVE"},
        {{QStringLiteral("convert"), text, file("x.skr"), QStringLiteral("--text"), QStringLiteral("--bogus")}, 2,
         "Usage: skeram-cli convert IN OUT"},
        {{QStringLiteral("clock"), QStringLiteral("--wait")}, 2, "--wait takes a number of seconds"},
        {{QStringLiteral("clock"), QStringLiteral("--wait"), QStringLiteral("nan")}, 2, "--wait takes a number of seconds"},
        {{QStringLiteral("screenshot"), file("x.png"), QStringLiteral("--wait"), QStringLiteral("-1")}, 2,
         "--wait takes a number of seconds"},
        {{QStringLiteral("clock"), QStringLiteral("--json")}, 2, "Usage: skeram-cli clock [--wait SECONDS]"},
        {{QStringLiteral("download"), file("x.skr"), QStringLiteral("--json")}, 2, "unknown option --json"},
        {{QStringLiteral("download"), file("x.skr"), QStringLiteral("--json")}, 2,
         "Usage: skeram-cli download OUT.skr [--wait SECONDS]"},
        {{QStringLiteral("clock"), QStringLiteral("--json")}, 2, "unknown option --json"},
        {{QStringLiteral("screenshot"), file("x.png"), QStringLiteral("--json")}, 2, "unknown option --json"},
        {{QStringLiteral("screenshot"), file("x.gif")}, 2, "Usage: skeram-cli screenshot OUT.bmp|OUT.png"},
        {{QStringLiteral("objects"), QStringLiteral("write"), file("x.json"), QStringLiteral("--json")}, 2,
         "Usage: skeram-cli objects read"},
        {{QStringLiteral("materials"), QStringLiteral("read"), QStringLiteral("--wait"), QStringLiteral("inf")}, 2,
         "--wait takes a number of seconds"},
    };
    // Some command lines appear twice on purpose, each time with a different part of stderr to
    // look for, so one run must hold both the reason and the usage. stats shows that --unit may
    // come before the file and --json after it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
    }
    // A usage error stops the command before any output file is made.
    EXPECT_FALSE(QFile::exists(file("x.skr")));
    EXPECT_FALSE(QFile::exists(file("x.pdf")));
}
