// The program's command line: its options, Qt's own passed over, the rest naming the archive;
// and --help, --version and a wrong option answered by the program without a display.

#include "BuildInfo.h"
#include "app/StartOptions.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace skeram;
using Action = StartOptions::Action;

namespace {
// Splits on single blanks and drops empty pieces. "" gives no words, and "site 12.skr" gives two
// archive words, which the check joins back with one blank.
QStringList words(const char *line) { return QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts); }
} // namespace

TEST(StartOptions, Table)
{
    struct Case {
        const char *line;
        Action action;
        const char *archive; // the archive words joined with blanks
        // An omitted error means the case expects none.
        const char *error = "";
    } cases[] = {
        {"", Action::Run, ""},
        {"site 12.skr", Action::Run, "site 12.skr"},
        {"--help", Action::Help, ""},
        {"-h", Action::Help, ""},
        {"a.skr --version", Action::Version, ""},
        {"--simulate --check-start a.skr", Action::Run, "a.skr"},
        {"--usb-library /tmp/lib.so --usb-log /tmp/log a.skr", Action::Run, "a.skr"},
        {"-platform offscreen -style=fusion --reverse a.skr", Action::Run, "a.skr"},
        {"-- --help -x.skr", Action::Run, "--help -x.skr"},
        {"-", Action::Run, "-"},
        {"--bogus a.skr", Action::Refuse, "", "unknown option --bogus"},
        {"-x", Action::Refuse, "", "unknown option -x"},
        {"a.skr --usb-library", Action::Refuse, "", "option --usb-library needs a value"},
        {"--usb-log", Action::Refuse, "", "option --usb-log needs a value"},
    };
    for (const Case &c : cases) {
        const StartOptions o = parseStartOptions(words(c.line));
        EXPECT_EQ(o.action, c.action) << c.line;
        // The archive is checked only for Run. For example, "a.skr --version" answers Version
        // whatever the archive words are.
        if (c.action == Action::Run) {
            EXPECT_EQ(o.archive.join(u' '), QString::fromUtf8(c.archive)) << c.line;
        }
        EXPECT_EQ(o.error, QString::fromUtf8(c.error)) << c.line;
    }
    // Each value option takes the next word as its value, so the pairs set usbLibrary to L and
    // usbLog to F.
    const StartOptions o = parseStartOptions(words("--simulate --usb-library L --usb-log F --check-start"));
    EXPECT_TRUE(o.simulate);
    EXPECT_TRUE(o.checkStart);
    EXPECT_EQ(o.usbLibrary, QStringLiteral("L"));
    EXPECT_EQ(o.usbLog, QStringLiteral("F"));
}

// As an operator runs it from a terminal without a display: no window, no "cannot open --help".
TEST(StartOptions, TheProgramAnswersWithoutADisplay)
{
    struct Case {
        QStringList args;
        int status;
        // An empty out skips the output check. An empty err is contained in any error text.
        const char *out; // begins standard output
        const char *err; // in standard error
    } cases[] = {
        {{QStringLiteral("--help")}, 0, "Usage: skeram ", ""},
        {{QStringLiteral("-h")}, 0, "Usage: skeram ", ""},
        {{QStringLiteral("--version")}, 0, "skeram ", ""},
        {{QStringLiteral("--bogus")}, 2, "", "unknown option --bogus\nUsage: skeram "},
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without display variables or a platform choice, the program can reach no display, yet it
    // must still answer these options.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const Case &c : cases) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(test::binDir() + QStringLiteral("/skeram"), c.args);
        // A program that waits for a display, or hangs, fails after 30 seconds.
        ASSERT_TRUE(p.waitForFinished(30000)) << c.args.join(u' ').toStdString();
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const std::string what = c.args.join(u' ').toStdString() + ": " + err.toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << what;
        EXPECT_EQ(p.exitCode(), c.status) << what;
        EXPECT_TRUE(*c.out == 0 || out.startsWith(QLatin1String(c.out))) << what << out.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String(c.err))) << what;
        // A success writes nothing to standard error, and a refusal writes nothing to standard
        // output.
        if (c.status == 0) {
            EXPECT_TRUE(err.isEmpty()) << what;
        } else {
            EXPECT_TRUE(out.isEmpty()) << what;
        }
    }
    // The version is the build's.
    QProcess p;
    p.start(test::binDir() + QStringLiteral("/skeram"), {QStringLiteral("--version")});
    ASSERT_TRUE(p.waitForFinished(30000));
    // Trailing blanks and the line end are trimmed, so the output must end with the build's own
    // version string.
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).trimmed().endsWith(QLatin1String(build::kProductVersion)));
}
