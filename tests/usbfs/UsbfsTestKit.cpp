/*
 * Keeps one emulated bus for the whole test process. A googletest environment registered at static
 * initialisation makes it before the first test and destroys it after the last, and each test's
 * tear-down leaves it unplugged with claims accepted.
 */
#include "UsbfsTestKit.h"

namespace skeram::test {

namespace {

std::unique_ptr<UsbfsInstrument> &bus()
{
    static std::unique_ptr<UsbfsInstrument> instance;
    return instance;
}

class UsbfsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { usbfsBus(); }
    void TearDown() override { bus().reset(); }
};

// googletest takes ownership of the environment; the pointer is kept only so the call runs.
[[maybe_unused]] const auto *const registered = ::testing::AddGlobalTestEnvironment(new UsbfsEnvironment);

} // namespace

UsbfsInstrument &usbfsBus()
{
    if (!bus())
        bus() = std::make_unique<UsbfsInstrument>();
    return *bus();
}

void UsbfsTest::SetUp()
{
    DeviceTest::SetUp();
    ASSERT_TRUE(UsbfsInstrument::emulating()) << "run with LD_PRELOAD=libumockdev-preload.so.0";
    TLibUSB::setLibraryOverride(TLibUSB::defaultLibraryFile());
}

void UsbfsTest::TearDown()
{
    DeviceTest::TearDown();
    link->CloseDevice(); // the link tests open it by hand, and the link does not close on its own
    // Device numbers keep counting across tests, since the bus itself is never remade between
    // them.
    bus().unplug();
    bus().refuseClaim(0);
}

void UsbfsTest::plugIn(const QJsonObject &s)
{
    scenario(s);
    QString why;
    ASSERT_TRUE(bus().plug(sim->scenarioPath(), sim->logPath(), &why)) << why.toStdString();
}

} // namespace skeram::test
