// Binding libusb at run time and finding the instrument on the bus.

#include "DeviceTestKit.h"
#include "device/Exchange.h"

using namespace skeram;
using namespace skeram::test;

class LibUsb : public ::testing::Test {
protected:
    // Clears the library override so a path set by one test does not reach the next.
    void TearDown() override { TLibUSB::setLibraryOverride(QString()); }
};

TEST_F(LibUsb, LibraryThatCannotBeBound)
{
    struct Case {
        QString file;
        int result;
    } cases[] = {
        {QStringLiteral("/nonexistent/libusb-0.1.so.4"), 1},
        {QStringLiteral(SKERAM_PARTIAL_USB), 2}, // lacks usb_bulk_read
    };
    // LoadLib gives 1 for a file that cannot be loaded and 2 for a library missing a function it
    // needs.
    for (const Case &c : cases) {
        TLibUSB::setLibraryOverride(c.file);
        TLibUSB usb;
        EXPECT_EQ(usb.LoadLib(), c.result) << c.file.toStdString();
        EXPECT_EQ(usb.LoadLib(), c.result) << c.file.toStdString(); // looked up anew, same answer
        EXPECT_FALSE(usb.bound());
        // Without a bound library OpenDevice returns 1 and does nothing else.
        EXPECT_EQ(usb.OpenDevice(), 1);
    }
}

TEST_F(LibUsb, OverrideWinsOverTheEnvironment)
{
    // With no override set, the environment variable chooses the library; an override set
    // afterwards wins, and clearing both brings back the default file.
    qputenv("SKERA_USB_LIBRARY", "/from/the/environment.so");
    EXPECT_EQ(TLibUSB::libraryFile(), QStringLiteral("/from/the/environment.so"));
    TLibUSB::setLibraryOverride(QStringLiteral("/from/the/option.so"));
    EXPECT_EQ(TLibUSB::libraryFile(), QStringLiteral("/from/the/option.so"));
    qunsetenv("SKERA_USB_LIBRARY");
    TLibUSB::setLibraryOverride(QString());
    EXPECT_EQ(TLibUSB::libraryFile(), TLibUSB::defaultLibraryFile());
}

TEST_F(LibUsb, SystemLibusbBindsWithoutTheWindowsOnlyNames)
{
    TLibUSB usb; // the system's libusb 0.1 has none of the installer or asynchronous functions
    ASSERT_EQ(usb.LoadLib(), 0);
    EXPECT_TRUE(usb.bound());
}

TEST_F(LibUsb, OpensTheFirstInstrumentOnly)
{
    // A device of the same maker with another product comes first on the bus.
    simkit::SimSession sim(QJsonObject{{"extra_devices", QJsonArray{QJsonObject{{"vendor", 0x03EB}, {"product", 0x0103}}}}});
    TLibUSB::setLibraryOverride(simLibrary());
    TLibUSB usb;
    uint8_t buf[4] = {};
    // Both calls come before LoadLib, on a transport with no open device.
    EXPECT_LT(usb.BulkRead(buf, 4), 0); // nothing open yet: a failure, not a crash
    usb.CloseDevice();                  // nothing to close
    ASSERT_EQ(usb.LoadLib(), 0);
    // A second LoadLib after a successful one also returns 0.
    ASSERT_EQ(usb.LoadLib(), 0);
    ASSERT_EQ(usb.OpenDevice(), 0);
    EXPECT_TRUE(usb.deviceOpen());
    EXPECT_TRUE(SendRequest(usb, proto::ReqVersion));
    usb.CloseDevice();
    EXPECT_FALSE(usb.deviceOpen());

    const auto log = sim.log();
    QStringList opened;
    for (const auto &e : log)
        if (e.event == QStringLiteral("open"))
            opened << e.dev;
    // Exactly one open event means the other product was passed over, not opened and dropped.
    ASSERT_EQ(opened.size(), 1);
    QString writtenTo;
    for (const auto &e : log)
        if (e.dir == QStringLiteral("out"))
            writtenTo = e.dev;
    // The last outgoing transfer went to the device that was opened.
    EXPECT_EQ(writtenTo, opened[0]);
    EXPECT_EQ(simkit::requestsSent(log).size(), 1);
}

TEST_F(LibUsb, NoInstrumentNoHandle)
{
    simkit::SimSession sim(QJsonObject{{"absent_scans", 5}, {"extra_devices", QJsonArray{QJsonObject{{"vendor", 0x03EB}, {"product", 0x0103}}}}});
    TLibUSB::setLibraryOverride(simLibrary());
    TLibUSB usb;
    ASSERT_EQ(usb.LoadLib(), 0);
    // OpenDevice returns 1, and the log below must hold no open event, so the other product is
    // never opened in the instrument's place.
    EXPECT_EQ(usb.OpenDevice(), 1);
    EXPECT_FALSE(usb.deviceOpen());
    for (const auto &e : sim.log())
        EXPECT_NE(e.event, QStringLiteral("open"));
}

TEST_F(LibUsb, InstrumentThatCannotBeOpenedIsPolledForLikeAnAbsentOne)
{
    // This library finds the instrument on the bus but fails to open it.
    TLibUSB::setLibraryOverride(QStringLiteral(SKERAM_UNOPENABLE_USB));
    TLibUSB usb;
    ASSERT_EQ(usb.LoadLib(), 0);
    EXPECT_EQ(usb.OpenDevice(), 1);
    EXPECT_FALSE(usb.deviceOpen());

    // Connecting polls; no step ever runs its transfers on a missing handle.
    auto &ops = DeviceOperations::instance();
    ops.setLink(&usb);
    operationData().errorCode = ErrorCode::None;
    operationData().abortFlag = 0;
    Recorder w;
    // Aborting from the third hand-off stops the operation while it is still connecting.
    w.onHandOff = [&](const Step &) {
        if (w.steps.size() == 3)
            ops.abort(&w);
    };
    ASSERT_TRUE(ops.start(OperationKind::ReadObjects, &w));
    ASSERT_TRUE(ops.waitForIdle(5000));
    ops.setLink(nullptr);
    constexpr OperationKind kind = OperationKind::ReadObjects;
    // One Connecting step with no error, then one NoDevice step for each poll; no state past
    // Connecting appears, so no transfer ran on the missing handle.
    EXPECT_EQ(w.steps, (std::vector<Step>{{kind, WorkerState::Connecting, 0, ErrorCode::None},
                                          {kind, WorkerState::Connecting, 0, ErrorCode::NoDevice},
                                          {kind, WorkerState::Connecting, 0, ErrorCode::NoDevice}}));
}
