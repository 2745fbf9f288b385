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
        if (!ReceiveLengthWord(*link, buffer, &length))
            return "reply failed";
        const auto received = ReceiveData(*link, buffer, length);
        if (!received)
            return "reply failed";
        return QByteArray(reinterpret_cast<const char *>(received->data()), qsizetype(received->size()));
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

TEST_F(UsbfsLink, UnpluggedInstrumentIsNotSeenAndComesBackUnderANewNumber)
{
    plugIn(QJsonObject{{"version", "V2"}});
    open();
    const int first = bus().deviceNumber();

    bus().unplug();
    EXPECT_EQ(link->OpenDevice(), 1);
    EXPECT_FALSE(link->deviceOpen());
    EXPECT_EQ(link->OpenDevice(), 1); // and stays away while it is away

    bus().replug();
    EXPECT_EQ(bus().deviceNumber(), first + 1);
    ASSERT_EQ(link->OpenDevice(), 0);
    EXPECT_EQ(version(), QByteArray("V2"));
}

TEST_F(UsbfsLink, HandleOfAnUnpluggedInstrumentIsDead)
{
    plugIn(QJsonObject{});
    open();
    bus().unplug();
    EXPECT_EQ(link->BulkWrite(reinterpret_cast<const uint8_t *>("\x01\xFE"), 2), -ENODEV);
    bus().replug();
    // The old handle stays dead with the instrument back: only a new scan and open reach it.
    EXPECT_EQ(link->BulkWrite(reinterpret_cast<const uint8_t *>("\x01\xFE"), 2), -ENODEV);
    ASSERT_EQ(link->OpenDevice(), 0);
    EXPECT_EQ(link->BulkWrite(reinterpret_cast<const uint8_t *>("\x01\xFE"), 2), 2);
}

TEST_F(UsbfsLink, ReadWithNothingToSendTimesOutAndLeavesNoStaleCompletion)
{
    plugIn(QJsonObject{{"version", "V"}});
    open();
    uint8_t buffer[4] = {};
    EXPECT_EQ(link->BulkRead(buffer, 4), -ETIMEDOUT);
    // libusb gave up after its time-out, discarded the URB and reaped it back.
    EXPECT_EQ(bus().count(USBDEVFS_DISCARDURB), 1);
    EXPECT_GE(bus().count(USBDEVFS_REAPURB), 1);
    // The discarded URB does not come back as the answer to the next read.
    EXPECT_EQ(version(), QByteArray("V"));
}

TEST_F(UsbfsLink, RefusedClaimShowsAsAFailedTransferWordedAsAccessDenied)
{
    retranslateLibUSB(0);
    plugIn(QJsonObject{});
    bus().refuseClaim(EACCES);
    open(); // the claim's result is not looked at
    EXPECT_EQ(bus().count(USBDEVFS_CLAIMINTERFACE), 1);
    const int r = link->BulkWrite(reinterpret_cast<const uint8_t *>("\x01\xFE"), 2);
    EXPECT_EQ(r, -EACCES);
    EXPECT_EQ(MesLibUSB().forError(r), QStringLiteral("Доступ запрещен"));
    EXPECT_TRUE(simkit::sentToInstrument(sim->log()).isEmpty());
}
