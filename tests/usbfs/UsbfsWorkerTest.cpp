// Device operations as users run them: the real worker and hand-offs, TLibUSB over the system's
// libusb 0.1, the instrument emulated behind usbfs. Time-outs, unplugs and refusals here are the
// kernel's, seen through libusb, not a library that plays them.

#include "UsbfsTestKit.h"
#include "archive/ArchiveTable.h"

#include <QTimer>
#include <cstring>
#include <sys/ioctl.h>
#include <linux/usbdevice_fs.h>

using namespace skeram;
using namespace skeram::test;

namespace {
QJsonObject withFault(QJsonObject scenario, const char *at, int index, const char *kind)
{
    scenario["faults"] = QJsonArray{fault(at, index, kind)};
    return scenario;
}
} // namespace

class UsbfsWorker : public UsbfsTest {
protected:
    bool download(FormWatch &watch, ArchiveTable &table)
    {
        watch.form.setTable(&table);
        return run(OperationKind::Download, &watch);
    }
};

TEST_F(UsbfsWorker, RecordThatNeverComesEndsTheDownloadWithTheLinkError)
{
    plugIn(withFault(randomRecords(3), "record", 1, "timeout"));
    TForm2 form;
    FormWatch watch(form);
    ArchiveTable table;
    ASSERT_TRUE(download(watch, table));

    // The instrument kept the URB waiting; libusb gave up after 500 ms and discarded it.
    EXPECT_EQ(bus().count(USBDEVFS_DISCARDURB), 1);
    EXPECT_EQ(watch.steps.back(), (Step{OperationKind::Download, WorkerState::Closing, 46, ErrorCode::Transfer}));
    EXPECT_EQ(watch.statuses.back(), QStringLiteral("Ошибка связи"));
    EXPECT_EQ(requestsOf(proto::ReqRecord), 2);
    EXPECT_TRUE(table.isEmpty());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(UsbfsWorker, VersionThatTimesOutIsAskedAgainOnTheSameHandle)
{
    plugIn(withFault(randomRecords(2), "version", 0, "timeout"));
    TForm2 form;
    FormWatch watch(form);
    ArchiveTable table;
    ASSERT_TRUE(download(watch, table));

    ASSERT_GE(watch.steps.size(), 3u);
    EXPECT_EQ(watch.steps[2], (Step{OperationKind::Download, WorkerState::Version, 0, ErrorCode::Transfer}));
    EXPECT_EQ(watch.statuses[2], QStringLiteral("Ошибка связи"));
    EXPECT_EQ(requestsOf(proto::ReqVersion), 2);
    EXPECT_EQ(bus().count(USBDEVFS_DISCARDURB), 1);
    EXPECT_EQ(watch.statuses.back(), QStringLiteral("Готово"));
    EXPECT_EQ(table.size(), 2);
}

TEST_F(UsbfsWorker, UnplugDuringADownloadThenBackWhileConnecting)
{
    plugIn(withFault(randomRecords(4), "record", 2, "unplug"));
    TForm2 form;
    ArchiveTable table;
    const int first = bus().deviceNumber();

    FormWatch cut(form);
    ASSERT_TRUE(download(cut, table));
    EXPECT_FALSE(bus().plugged()); // the node went with the instrument
    EXPECT_EQ(cut.steps.back(), (Step{OperationKind::Download, WorkerState::Closing, 60, ErrorCode::Transfer}));
    EXPECT_EQ(cut.statuses.back(), QStringLiteral("Ошибка связи"));
    EXPECT_EQ(requestsOf(proto::ReqRecord), 3);
    EXPECT_TRUE(table.isEmpty());

    // The next download polls the bus until the operator plugs the instrument in again.
    FormWatch again(form);
    int polls = 0;
    again.onHandOff = [&](const Step &s) {
        if (s.state == WorkerState::Connecting && s.error == ErrorCode::NoDevice && ++polls == 2)
            bus().replug();
    };
    ASSERT_TRUE(download(again, table));
    EXPECT_EQ(polls, 2);
    EXPECT_TRUE(again.statuses.contains(QStringLiteral("Проверьте подключение")));
    EXPECT_EQ(bus().deviceNumber(), first + 1);
    EXPECT_EQ(again.steps.back(), (Step{OperationKind::Download, WorkerState::Closing, 100, ErrorCode::None}));
    EXPECT_EQ(again.statuses.back(), QStringLiteral("Готово"));
    EXPECT_EQ(table.size(), 4);
}

// A transfer failing with ENODEV sends the worker back to connecting, which polls until the
// instrument is back, instead of retrying on the handle of the unplugged instrument.
TEST_F(UsbfsWorker, UnplugWhileReadingParametersGoesOnWhenTheInstrumentIsBack)
{
    plugIn(withFault(randomRecords(2), "param", 0, "unplug"));
    TForm2 form;
    FormWatch watch(form);
    ArchiveTable table;
    bool away = false;
    watch.onHandOff = [&](const Step &) {
        if (!bus().plugged() && !away) {
            away = true;
            QTimer::singleShot(1000, [this] { bus().replug(); });
        }
    };
    form.setTable(&table);
    EXPECT_TRUE(run(OperationKind::Download, &watch, 10000));
    EXPECT_TRUE(away);
    EXPECT_EQ(table.size(), 2);
    EXPECT_LT(watch.steps.size(), 40u) << "retried without pause while the instrument was away";
}

TEST_F(UsbfsWorker, ObjectsWriteArrivesByteForByte)
{
    plugIn(QJsonObject{});
    std::vector<std::pair<QString, QString>> names = simkit::demoObjectNames();
    names[0] = {QStringLiteral("Мост №3, опора"), QStringLiteral("Bridge 3, pier")};
    names[28] = {QStringLiteral("Ёлка ЪЫЬ эюя"), QStringLiteral("Last slot")};
    const QByteArray block = simkit::objectsBlock(names);
    ASSERT_EQ(block.size(), qsizetype(proto::kObjectsBlockSize));
    Recorder w;
    w.onHandOff = [&](const Step &s) {
        if (s.state == WorkerState::WriteObjects && s.progress == 30) // the objects window builds the block here
            std::memcpy(operationData().objects.data(), block.constData(), proto::kObjectsBlockSize);
    };
    ASSERT_TRUE(run(OperationKind::WriteObjects, &w));
    EXPECT_EQ(w.steps.back(), (Step{OperationKind::WriteObjects, WorkerState::Closing, 100, ErrorCode::None}));
    const auto sent = simkit::sentToInstrument(sim->log());
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0], QByteArray::fromHex("07f8"));
    EXPECT_EQ(sent[1], QByteArray::fromHex("14040000"));
    EXPECT_EQ(sent[2], block);
    // Nothing was ignored as malformed on the instrument's side.
    for (const auto &e : sim->log())
        EXPECT_NE(e.event, QStringLiteral("ignored")) << e.detail.toStdString();
}

TEST_F(UsbfsWorker, RefusedAccessShowsTheLinkErrorWhileTheVersionIsTriedAgain)
{
    plugIn(randomRecords(1));
    bus().refuseClaim(EACCES);
    TForm2 form;
    FormWatch watch(form);
    ArchiveTable table;
    int refused = 0;
    watch.onHandOff = [&](const Step &s) {
        // The step is retried without end on the refused handle; the operator closes the window.
        if (s.state == WorkerState::Version && s.error == ErrorCode::Transfer && ++refused == 3)
            DeviceOperations::instance().abort();
    };
    ASSERT_TRUE(download(watch, table));
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(watch.statuses.back(), QStringLiteral("Ошибка связи"));
    EXPECT_TRUE(simkit::sentToInstrument(sim->log()).isEmpty());
    EXPECT_TRUE(table.isEmpty());
}
