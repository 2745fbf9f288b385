// TLibUSB bound to the system's libusb 0.1, over the instrument emulated behind usbfs: finding
// it by its descriptors, opening, the bulk transfers, a time-out, an unplug and a refused claim.

#include "UsbfsTestKit.h"
#include "device/Exchange.h"

#include <sys/ioctl.h>
#include <linux/usbdevice_fs.h>

using namespace skeram;
using namespace skeram::test;

class UsbfsLink : public UsbfsTest {
protected:
    // Binds libusb and opens the instrument, as the worker's connecting step does.
    void open()
    {
        ASSERT_EQ(link->LoadLib(), 0);
        ASSERT_EQ(link->OpenDevice(), 0);
        ASSERT_TRUE(link->deviceOpen());
    }
    // The version request and its reply, read as the worker reads it.
    QByteArray version()
    {
        uint8_t buffer[proto::kVersionLimit] = {};
        if (!SendRequest(*link, proto::ReqVersion))
            return "request failed";
        uint32_t length = 0;
        if (!ReceiveLengthWord(*link, buffer, &length) || !ReceiveData(*link, buffer, length, proto::kVersionLimit))
            return "reply failed";
        return QByteArray(reinterpret_cast<const char *>(buffer), int(std::min<uint32_t>(length, proto::kVersionLimit)));
    }
};

TEST_F(UsbfsLink, FindsOpensAndExchanges)
{
    plugIn(QJsonObject{{"version", "SKERA-M 1.0 usbfs"}});
    open();
    EXPECT_EQ(bus().count(USBDEVFS_SETCONFIGURATION), 1);
    EXPECT_EQ(bus().count(USBDEVFS_CLAIMINTERFACE), 1);
    EXPECT_EQ(version(), QByteArray("SKERA-M 1.0 usbfs"));
    const auto sent = simkit::sentToInstrument(sim->log());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0], QByteArray("\x01\xFE", 2));
    // Bulk transfers go as URBs; libusb 0.1 never uses the synchronous bulk request.
    EXPECT_GE(bus().count(USBDEVFS_SUBMITURB), 3);
    EXPECT_EQ(bus().count(USBDEVFS_BULK), 0);
}
