// skeram-cli doctor: in words what keeps the instrument from talking, and an exit status that says
// whether all is well.
#include "support/CliRun.h"
#include "sim/testkit/SimTestkit.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace skeram;
using namespace skeram::test;

namespace {

// The simulator session lives for the call, so the scenario applies to the CLI run; the library
// path is passed on the command line to the doctor command.
CliResult doctor(const QString &library, const QJsonObject &scenario = {})
{
    simkit::SimSession sim(scenario);
    return runCli({QStringLiteral("--usb-library"), library, QStringLiteral("doctor")});
}

TEST(Doctor, TheSimulatedInstrumentIsWell)
{
    // Each check line starts with "ok" and a padded label, and the report ends with its verdict
    // line.
    const CliResult r = doctor(simLibraryFile());
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("ok    libusb 0.1 library: ") + simLibraryFile())) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("ok    instrument 03eb:0102: on bus 001"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("ok    access:"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("ok    layout: portable"))) << r.out.toStdString();
    // The language file is looked for next to the binary and reported as found.
    EXPECT_TRUE(r.out.contains(binDir() + QStringLiteral("/RUS.ini (found)"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("All is well.\n")));
}

TEST(Doctor, ARefusedUserIsToldTheRuleAndTheCommand)
{
    // Every transfer refused, as for a user without rights to the device node.
    const CliResult r = doctor(simLibraryFile(), QJsonObject{{"denied", true}});
    EXPECT_EQ(r.status, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("FAIL  access: this user may not use the instrument"))) << r.out.toStdString();
    // The underlying error is shown as the library's errno, here −13 (EACCES).
    EXPECT_TRUE(r.out.contains(QStringLiteral("Доступ запрещен (-13)"))) << r.out.toStdString();
    // The advice includes the udev reload command and the name of the rules file.
    EXPECT_TRUE(r.out.contains(QStringLiteral("sudo udevadm control --reload-rules"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("60-skeram.rules"))) << r.out.toStdString();
}

TEST(Doctor, NoInstrumentAndNoLibraryHaveTheirOwnStatus)
{
    CliResult r = doctor(simLibraryFile(), QJsonObject{{"absent_scans", 1 << 30}});
    // A missing instrument has status 4, apart from the 1 of a refused user.
    EXPECT_EQ(r.status, 4) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("FAIL  instrument 03eb:0102: not on the USB bus"))) << r.out.toStdString();

    r = doctor(QStringLiteral("/nonexistent/libusb-0.1.so.4"));
    // A library that cannot be loaded has status 3, and the failing path is named.
    EXPECT_EQ(r.status, 3) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("FAIL  libusb 0.1 library: /nonexistent/libusb-0.1.so.4 cannot be loaded")))
        << r.out.toStdString();
}

} // namespace
