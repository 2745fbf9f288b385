// skeram-cli convert, export and report, run as the operator runs them.

#include "ArchiveSamples.h"
#include "archive/ArchiveFile.h"
#include "support/CliRun.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace skeram;
using namespace skeram::test;

namespace {

using Result = CliResult;
Result cli(const QStringList &args) { return runCli(args); }

class CliArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        ArchiveTable t;
        std::vector<ArchiveRow> rows = sampleRows(3);
        rows[0].mpa = 25.0;
        rows[0].reliability = 99.9; // stale: the tool recomputes it from MPa
        t.replaceAll(rows);
        ASSERT_TRUE(saveArchive(text, t, {}, ArchiveForm::Text, nullptr));
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeArchive(t, {}, ArchiveForm::Binary).chopped(3));
    }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QString text = file("a.skr");
    QString damaged = file("cut.skr");
};

} // namespace

TEST_F(CliArchive, ConvertBothWays)
{
    Result r = cli({QStringLiteral("convert"), text, file("b.skr"), QStringLiteral("--binary")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QFile b(file("b.skr"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_TRUE(b.read(4) == "\x89SKR");
    r = cli({QStringLiteral("convert"), file("b.skr"), file("c.skr"), QStringLiteral("--text")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QFile a(text), c(file("c.skr"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && c.open(QIODevice::ReadOnly));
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Result r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(file("x.skr")));
    EXPECT_FALSE(QFile::exists(file("x.xlsx")));
    EXPECT_FALSE(QFile::exists(file("x.pdf")));
}

TEST_F(CliArchive, ExportInTheLanguageAndUnitAsked)
{
    Result r = cli({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--unit"), QStringLiteral("kgf"),
                    QStringLiteral("export"), text, file("a.csv")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QFile csv(file("a.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], QStringLiteral("No.,Date,\"Strength, kgf/cm²\",Strength class,Impacts,Object,Object No.,Material"));
    EXPECT_EQ(lines[1].section(u',', 2, 2), QStringLiteral("254.9")); // 25 MPa, whatever the file said
    EXPECT_EQ(lines.size(), 5);

    r = cli({QStringLiteral("export"), text, file("a.xlsx")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file("a.xlsx"), QStringLiteral("xl/workbook.xml")});
    ASSERT_TRUE(unzip.waitForFinished());
    EXPECT_TRUE(QString::fromUtf8(unzip.readAllStandardOutput()).contains(QStringLiteral("name=\"Архив измерений1\"")));
}

TEST_F(CliArchive, ReportAsPdf)
{
    const Result r = cli({QStringLiteral("report"), text, file("a.pdf")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file("a.pdf"), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished());
    const QString pdf = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(pdf.contains(QStringLiteral("Архив измерений "))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("Страница 1 из 1")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("Материал")));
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
    for (const Case &c : cases) {
        const Result r = cli(c.args);
        const std::string what = c.args.join(u' ').toStdString();
        EXPECT_EQ(r.status, 0) << what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QString::fromUtf8(c.begins))) << what << ": " << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << what << ": " << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(out)); // convert … -h converted nothing

    // Every command of the list has its own help.
    const Result all = cli({QStringLiteral("--help")});
    int commands = 0;
    for (const QString &line : all.out.split(u'\n')) {
        if (!line.startsWith(QLatin1String("  skeram-cli ")))
            continue;
        const QString name = line.mid(13).section(u' ', 0, 0);
        const Result one = cli({QStringLiteral("help"), name});
        EXPECT_EQ(one.status, 0) << name.toStdString();
        EXPECT_TRUE(one.out.contains(QStringLiteral("skeram-cli [OPTIONS] ") + name)) << one.out.toStdString();
        ++commands;
    }
    EXPECT_GE(commands, 10);

    const Result unknown = cli({QStringLiteral("help"), QStringLiteral("bogus")});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("Usage: skeram-cli")));
}
