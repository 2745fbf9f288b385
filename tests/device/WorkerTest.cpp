// The worker's state machine for every operation kind, through the real transport bound to the
// instrument simulator, with a window that records each hand-off.

#include "DeviceTestKit.h"
#include "device/Exchange.h"
#include "wire/Protocol.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace skeram;
using namespace skeram::test;

using Steps = std::vector<Step>;
using S = WorkerState;
using E = ErrorCode;

namespace {
// The hand-offs of one operation kind: download(S::Parameters, 10) is (kind 0, state 2, 10 %, e0).
struct Of {
    // The operation kind that every Step built by this functor carries, so the expected lists
    // below name only state, progress and error.
    OperationKind kind;
    // Builds a Step in the order kind, state, progress, error; the error defaults to None, so only
    // failing hand-offs need to spell one out.
    Step operator()(S state, int progress, E error = E::None) const { return {kind, state, progress, error}; }
    // The two hand-offs at progress 0 that open every operation which finds the instrument at the
    // first scan: Connecting, then the first state of the operation, e.g.
    // download.connectTo(S::Version) is (Connecting, 0), (Version, 0).
    Steps connectTo(S state) const { return {(*this)(S::Connecting, 0), (*this)(state, 0)}; }
};
// One functor per kind whose full sequence is checked here; the clock builds its own inside its
// test.
constexpr Of download{OperationKind::Download}, readObjects{OperationKind::ReadObjects},
    writeObjects{OperationKind::WriteObjects}, readMaterials{OperationKind::ReadMaterials},
    writeMaterials{OperationKind::WriteMaterials}, screen{OperationKind::Screen};

// Appends b after a in order and returns a, so an expected sequence can be built as connectTo
// followed by brace lists of further hand-offs.
Steps &operator+=(Steps &a, const Steps &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

// Gives these tests their own suite name over DeviceTest, whose scenario, run, requests, simulator
// log and message record they use.
class Worker : public DeviceTest {};

TEST_F(Worker, DownloadHandsOffEveryStep)
{
    // Three records, so the record phase hands off at 20 twice and then once per record.
    scenario(randomRecords(3));
    Recorder w;
    // run is asserted first, so an operation that does not end stops the test before any
    // expectation reads half-written state.
    ASSERT_TRUE(run(OperationKind::Download, &w));
    Steps expected = download.connectTo(S::Version);
    // The record progress grows from 20 to 100 in equal thirds, cut to whole numbers: 20 + 80·1/3
    // = 46, 20 + 80·2/3 = 73, 20 + 80 = 100; the unplug test below gives 60 and 100 for two
    // records.
    expected += {download(S::Parameters, 10), download(S::Parameters, 10), download(S::Records, 20),
                 download(S::Records, 20),    download(S::Records, 46),    download(S::Records, 73),
                 download(S::Records, 100),   download(S::Closing, 100)};
    EXPECT_EQ(w.steps, expected);
    // A download that succeeds ends through Closing and never asks its window to close.
    EXPECT_EQ(w.closes, 0);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(operationData().recordCount, 3u);
    // The record count outlives the operation while the record buffer is empty by the end, so the
    // count is what a later reader may rely on.
    EXPECT_TRUE(operationData().records.empty()); // released at closing

    const auto sent = requests();
    // Exactly five requests: each step is asked for once and nothing is repeated on the sound
    // path.
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(sent[0].code, proto::ReqVersion);
    EXPECT_EQ(sent[1].code, proto::ReqParameters);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[2 + i].code, proto::ReqRecord);
        // Records are requested in index order starting at 0.
        EXPECT_EQ(sent[2 + i].index, i);
    }
    // The handle is released as the operation's last act on the instrument.
    EXPECT_EQ(sim->log().back().event, QStringLiteral("close"));
}

TEST_F(Worker, UnsoundParameterBlockClosesTheWindowBeforeAnyRecord)
{
    QJsonObject s = randomRecords(3);
    // A checksum fault on parameter block 0, the only parameter block requested here.
    s["faults"] = QJsonArray{fault("param", 0, "bad_crc")};
    scenario(s);
    Recorder w;
    ASSERT_TRUE(run(OperationKind::Download, &w));
    ASSERT_EQ(messages.shown.size(), 1u);
    // A checksum error at the parameter step is reported in a warning box with the error icon.
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Ошибка контрольной суммы"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Внимание"));
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);
    // Unlike a failure during the records, this one closes the window once instead of ending with
    // a Closing hand-off to it.
    EXPECT_EQ(w.closes, 1);
    // Closing the window on an error does not count as an abort.
    EXPECT_EQ(operationData().abortFlag, 0);
    EXPECT_EQ(requestsOf(proto::ReqRecord), 0);
    // The closing hand-off went to the common part only: the window saw nothing after (2, 10).
    EXPECT_EQ(w.steps.back(), download(S::Parameters, 10));
}

// Each row is one way a download can end early; the record request count shows where it stopped
// and that the failing record is not retried.
TEST_F(Worker, FailuresEndTheDownload)
{
    struct Case {
        const char *what;
        QJsonObject scenario;
        E error;
        // The message box the failure must raise, if any; a failed transfer raises none.
        const char *message; // nullptr: none
        // With a fault at index k the worker asks for records 0 to k and no more, e.g. 6 for a
        // fault at record 5.
        int recordRequests;
    };
    QJsonObject unsound = randomRecords(10);
    unsound["faults"] = QJsonArray{fault("record", 5, "bad_crc")};
    QJsonObject shortRecord = randomRecords(4);
    // A record reply cut to 100 bytes counts as unsound, like a bad checksum.
    shortRecord["faults"] = QJsonArray{QJsonObject{{"at", "record"}, {"index", 2}, {"kind", "length"}, {"length", 100}}};
    QJsonObject failed = randomRecords(4);
    failed["faults"] = QJsonArray{fault("record", 1, "fail")};
    // The second record has 24 in the third field, the hour by the row's label, so the date check
    // fails only after that record was fetched: two requests.
    const QJsonObject badHour{{"records", QJsonArray{recordJson(0, 0, 10, 1, 1, 24), recordJson(0, 0, 24, 1, 1, 24)}}};
    // Day 31 of month 4, a date that does not exist; one record, one request.
    const QJsonObject april31{{"records", QJsonArray{recordJson(0, 0, 10, 31, 4, 24)}}};
    const Case cases[] = {
        {"record 5 of 10 unsound", unsound, ErrorCode::Transfer, "Ошибка контрольной суммы", 6},
        {"record 2 cut short", shortRecord, ErrorCode::Transfer, "Ошибка контрольной суммы", 3},
        {"record 1 transfer fails", failed, ErrorCode::Transfer, nullptr, 2},
        {"hour 24", badHour, ErrorCode::Date, "Не корректная дата в Архиве", 2},
        {"31 April", april31, ErrorCode::Date, "Не корректная дата в Архиве", 1},
        {"no records", QJsonObject{}, ErrorCode::NoRecords, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        scenario(c.scenario);
        // Each row gets a fresh transport, cleared messages and a cleared error code, since a code
        // left by one operation shows up in the next one's first hand-off.
        link = std::make_unique<TLibUSB>();
        DeviceOperations::instance().setLink(link.get());
        messages.shown.clear();
        operationData().errorCode = ErrorCode::None;
        Recorder w;
        ASSERT_TRUE(run(OperationKind::Download, &w));
        ASSERT_FALSE(w.steps.empty());
        // The progress at the end depends on how far each row got, so only the state and the error
        // are pinned.
        EXPECT_EQ(w.steps.back(), download(S::Closing, w.steps.back().progress, c.error));
        ASSERT_EQ(messages.shown.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(messages.shown[0].text, QString::fromUtf8(c.message));
        }
        EXPECT_EQ(requestsOf(proto::ReqRecord), c.recordRequests);
        // All of these end with a Closing hand-off, not by closing the window.
        EXPECT_EQ(w.closes, 0);
    }
}

TEST_F(Worker, FailedVersionTransferIsTriedAgain)
{
    QJsonObject s = randomRecords(1);
    s["faults"] = QJsonArray{fault("version", 0, "fail")};
    scenario(s);
    Recorder w;
    ASSERT_TRUE(run(OperationKind::Download, &w));
    // Hand-offs 0 and 1 are Connecting and Version; the failed transfer hands off Version again
    // with the transfer error and then repeats the request.
    EXPECT_EQ(w.steps[2], download(S::Version, 0, E::Transfer));
    // The retry succeeds and the download completes normally.
    EXPECT_EQ(w.steps.back(), download(S::Closing, 100));
    EXPECT_EQ(requestsOf(proto::ReqVersion), 2);
}

TEST_F(Worker, AbsentInstrumentIsPolledUntilItShowsUp)
{
    QJsonObject s = randomRecords(1);
    // The simulator shows no instrument for the first three scans.
    s["absent_scans"] = 3;
    scenario(s);
    operationData().errorCode = ErrorCode::Transfer; // left by an earlier operation
    Recorder w;
    ASSERT_TRUE(run(OperationKind::Download, &w));
    ASSERT_GE(w.steps.size(), 5u);
    // The error code is not cleared before the first hand-off; the window gets whatever the last
    // operation left.
    EXPECT_EQ(w.steps[0], download(S::Connecting, 0, E::Transfer)); // the first hand-off carries the old code
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(w.steps[size_t(i)], download(S::Connecting, 0, E::NoDevice));
    // Once the instrument is found, the Version hand-off carries no error again.
    EXPECT_EQ(w.steps[4], download(S::Version, 0));
    EXPECT_EQ(w.steps.back(), download(S::Closing, 100));
}

TEST_F(Worker, InstrumentThatLeavesDuringARetriedStepIsLookedForAgain)
{
    QJsonObject s = randomRecords(2);
    // The instrument is unplugged at the parameter exchange, after which the handle is dead.
    s["faults"] = QJsonArray{fault("param", 0, "unplug")};
    scenario(s);
    Recorder w;
    ASSERT_TRUE(run(OperationKind::Download, &w));
    Steps expected = download.connectTo(S::Version);
    expected += {download(S::Parameters, 10), download(S::Parameters, 10)};
    // The worker goes back to Connecting but keeps progress 10, and on finding the instrument
    // again repeats Version before Parameters.
    expected += {download(S::Connecting, 10, E::Transfer), download(S::Version, 10)}; // the dead handle is closed
    expected += {download(S::Parameters, 10), download(S::Parameters, 10), download(S::Records, 20),
                 download(S::Records, 20),    download(S::Records, 60),    download(S::Records, 100),
                 download(S::Closing, 100)};
    EXPECT_EQ(w.steps, expected);
    EXPECT_EQ(requestsOf(proto::ReqVersion), 2);
    // Version and parameters are each asked twice, once per connection; the records are asked only
    // once.
    EXPECT_EQ(requestsOf(proto::ReqParameters), 2);
    QStringList events;
    for (const auto &e : sim->log())
        if (!e.isTransfer())
            events << e.event;
    EXPECT_EQ(events.count(QStringLiteral("open")), 2);
    // Two opens are matched by two closes, so the dead handle is closed before the new one is
    // opened and the last act is a close.
    EXPECT_EQ(events.count(QStringLiteral("close")), 2);
    EXPECT_EQ(events.back(), QStringLiteral("close"));
}

TEST_F(Worker, AStepThatFailsAtOnceIsTriedAgainAfterAPause)
{
    // With every transfer refused, the Version step fails on each try and the loop runs until
    // aborted.
    scenario(QJsonObject{{"denied", true}}); // every transfer refused at once
    Recorder w;
    w.onHandOff = [&w](const Step &) {
        // Aborting inside the sixth hand-off stops the worker before a seventh.
        if (w.steps.size() == 6)
            DeviceOperations::instance().abort();
    };
    // A longer timeout than the default, since the paused retries take time.
    ASSERT_TRUE(run(OperationKind::Download, &w, 5000));
    ASSERT_EQ(w.steps.size(), 6u);
    for (size_t i = 3; i < w.steps.size(); ++i) {
        EXPECT_EQ(w.steps[i], download(S::Version, 0, E::Transfer));
        // Consecutive failed tries are at least 190 ms apart, so the step is not retried in a
        // tight loop.
        EXPECT_GE(w.times[i] - w.times[i - 1], 190);
    }
}

TEST_F(Worker, RecordBufferThatCannotBeAllocatedEndsTheDownloadOnly)
{
    scenario(randomRecords(3));
    Recorder w;
    w.onHandOff = [](const Step &) {
        // Every hand-off installs an allocator that always fails, so the buffer for the records
        // cannot be had once the record count is known.
        DeviceOperations::instance().current()->allocateRecords = [](std::vector<uint8_t> &, size_t) { return false; };
    };
    ASSERT_TRUE(run(OperationKind::Download, &w));
    ASSERT_EQ(messages.shown.size(), 1u);
    // The allocation failure is reported in a box and, like the parameter checksum error, closes
    // the window.
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Ошибка выделения памяти"));
    EXPECT_EQ(w.closes, 1);
    // Nothing is asked of the records when their buffer could not be allocated.
    EXPECT_EQ(requestsOf(proto::ReqRecord), 0);
}

TEST_F(Worker, MissingLibraryIsTriedAgainAfterAPause)
{
    // The transport is pointed at a library file that does not exist, so loading fails on every
    // try.
    TLibUSB::setLibraryOverride(dir.file(QStringLiteral("no-such-libusb.so")));
    scenario(randomRecords(1));
    Recorder w;
    w.onHandOff = [&w](const Step &) {
        // Aborting in the fourth hand-off ends the retries.
        if (w.steps.size() == 4)
            DeviceOperations::instance().abort();
    };
    ASSERT_TRUE(run(OperationKind::Download, &w, 5000));
    ASSERT_EQ(w.steps.size(), 4u);
    for (size_t i = 1; i < w.steps.size(); ++i) {
        // From the second hand-off on, each is Connecting with the library error.
        EXPECT_EQ(w.steps[i], download(S::Connecting, 0, E::Library));
        // Library retries are paced at least 290 ms apart, a longer pause than the 190 ms of a
        // failed transfer.
        EXPECT_GE(w.times[i] - w.times[i - 1], 290);
    }
}

TEST_F(Worker, AbortWhilePollingEndsTheWorker)
{
    // A scan count so large that the instrument never appears during the test.
    scenario(QJsonObject{{"absent_scans", 1 << 30}});
    Recorder w;
    auto &ops = DeviceOperations::instance();
    // Records each busyChanged emission; element [i][0] is the flag it carried.
    QSignalSpy busy(&ops, &DeviceOperations::busyChanged);
    w.onHandOff = [&w, &ops](const Step &) {
        // The abort names the running operation's window, so it is honoured.
        if (w.steps.size() == 3)
            ops.abort(&w);
    };
    ASSERT_TRUE(ops.start(OperationKind::Download, &w));
    ASSERT_TRUE(ops.waitForIdle(5000));
    EXPECT_EQ(w.steps.size(), 3u);
    EXPECT_EQ(w.closes, 0);
    // busy rises once at start and falls once at the end, with no flicker in between.
    ASSERT_EQ(busy.size(), 2);
    EXPECT_TRUE(busy[0][0].toBool());
    EXPECT_FALSE(busy[1][0].toBool());
    // Nothing went to the instrument while it was being looked for.
    EXPECT_TRUE(requests().isEmpty());
}

// A stop that comes while a step runs ends the worker without a last hand-off: the end of the
// operation still reports what that step found, and (under the thread sanitizer) reads it only
// after the worker's writes.
TEST_F(Worker, AStopDuringAStepStillReportsWhatTheStepFound)
{
    scenario(QJsonObject{{"absent_scans", 1 << 30}});
    auto &ops = DeviceOperations::instance();
    // Forwards every call to the real transport but requests an abort just before each open, so
    // the stop arrives while the Connecting step is running.
    struct StoppedWhileOpening : UsbLink {
        UsbLink &real;
        explicit StoppedWhileOpening(UsbLink &r) : real(r) {}
        int LoadLib() override { return real.LoadLib(); }
        int OpenDevice() override
        {
            DeviceOperations::instance().current()->requestAbort();
            // The open still takes place; with no instrument it fails, and that is what the step
            // found.
            return real.OpenDevice();
        }
        void CloseDevice() override { real.CloseDevice(); }
        int BulkWrite(const uint8_t *b, int32_t n) override { return real.BulkWrite(b, n); }
        int BulkRead(uint8_t *b, int32_t n) override { return real.BulkRead(b, n); }
    } stopped(*link);
    ops.setLink(&stopped);
    QSignalSpy finished(&ops, &DeviceOperations::finished);
    Recorder w;
    ASSERT_TRUE(ops.start(OperationKind::Download, &w));
    ASSERT_TRUE(ops.waitForIdle(5000));
    // The Connecting hand-off at the start is the only one; the stop leaves the worker without
    // handing off the open's result.
    EXPECT_EQ(w.steps, (Steps{download(S::Connecting, 0)}));
    ASSERT_EQ(finished.size(), 1);
    // The second argument of finished is the error code, here the NoDevice that the interrupted
    // open found.
    EXPECT_EQ(finished[0][1].value<ErrorCode>(), E::NoDevice);
    // The wrapper lives on this test's stack, so the singleton must be pointed back at the
    // fixture's transport before the wrapper is destroyed.
    ops.setLink(link.get());
}

TEST_F(Worker, OnlyOneOperationAtATime)
{
    scenario(QJsonObject{{"absent_scans", 1 << 30}});
    Recorder first, second;
    auto &ops = DeviceOperations::instance();
    // start returns the new operation, or nullptr when it is refused.
    ASSERT_NE(ops.start(OperationKind::Download, &first), nullptr);
    EXPECT_TRUE(ops.busy());
    // A second start is refused while one is busy, with or without a window.
    EXPECT_EQ(ops.start(OperationKind::Clock, nullptr), nullptr);
    EXPECT_EQ(ops.start(OperationKind::ReadObjects, &second), nullptr);
    EXPECT_EQ(operationData().kind, OperationKind::Download); // the refused starts changed nothing
    // An abort is honoured only when it names the window of the running operation.
    ops.abort(&second); // not the running operation's window: no effect
    // The operation is still polling 700 ms later, which shows the wrong-window abort was ignored.
    EXPECT_FALSE(ops.waitForIdle(700));
    ops.abort(&first);
    ASSERT_TRUE(ops.waitForIdle(3000));
    // The refused operation never handed anything to its window.
    EXPECT_TRUE(second.steps.empty());
    EXPECT_NE(ops.start(OperationKind::Clock, nullptr), nullptr); // free again
}

TEST_F(Worker, ClockPayloadFollowsItsRequestAfterThePause)
{
    scenario(QJsonObject{});
    // One second of slack either side, since the time sent is read from the clock between these
    // two points.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(run(OperationKind::Clock, nullptr));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    const auto log = sim->log();
    std::vector<simkit::LogEntry> writes;
    for (const auto &e : log)
        if (e.dir == QStringLiteral("out"))
            writes.push_back(e);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].bytes, QByteArray::fromHex("09f6"));
    ASSERT_EQ(writes[1].bytes.size(), 6); // no length word
    // The time payload follows its request after a pause of at least 300 ms.
    EXPECT_GE(writes[1].t - writes[0].t, 300);
    const auto *p = reinterpret_cast<const uint8_t *>(writes[1].bytes.constData());
    // The payload holds seconds, minutes, hours, day, month and the year after 2000 in bytes 0 to
    // 5.
    const QDateTime sent(QDate(2000 + p[5], p[4], p[3]), QTime(p[2], p[1], p[0]));
    // The payload has no milliseconds, so the lower bound is cut to the whole second.
    EXPECT_GE(sent, before.addMSecs(-before.time().msec()));
    EXPECT_LE(sent, after);

    ASSERT_EQ(messages.shown.size(), 1u);
    // The message names the time that went out, to the second.
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Время установлено: ") + sent.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Внимание"));
    // Without a window the confirmation is an information box with no owner.
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Information);
    EXPECT_TRUE(messages.shown[0].ownerless);
    // The exchange ends by closing the handle.
    EXPECT_EQ(log.back().event, QStringLiteral("close"));
}

// Set from the main window, the clock hands off to its waiting window; the hand-off after the
// payload carries 100, at which the window closes.
TEST_F(Worker, ClockWithAWindowHandsOffUntilThePayloadWent)
{
    QJsonObject s;
    // Two empty scans give the window two NoDevice hand-offs before the clock is set.
    s["absent_scans"] = 2;
    scenario(s);
    Recorder w;
    ASSERT_TRUE(run(OperationKind::Clock, &w));
    const Of clock{OperationKind::Clock};
    const Steps expected{clock(S::Connecting, 0), clock(S::Connecting, 0, E::NoDevice), clock(S::Connecting, 0, E::NoDevice),
                         clock(S::Clock, 0), clock(S::Clock, 100)};
    EXPECT_EQ(w.steps, expected);
    ASSERT_EQ(messages.shown.size(), 1u);
    // The exact time is checked in the test above; here only the message's start.
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Время установлено: ")));
}

// Cancelled in the pause between the clock's request and its time, the exchange is finished (the
// instrument is never left half-way through it) and the operator still hears which time was set.
TEST_F(Worker, ClockCancelledAfterItsRequestStillSaysWhichTimeWasSet)
{
    scenario(QJsonObject{});
    Recorder w;
    w.onHandOff = [&w](const Step &step) {
        // The request goes out as this hand-off returns; the cancel lands in the pause after it.
        if (step.state == WorkerState::Clock && step.progress == 0)
            QTimer::singleShot(proto::kPauseClockMs / 3, [&w] { DeviceOperations::instance().abort(&w); });
    };
    ASSERT_TRUE(run(OperationKind::Clock, &w, 5000));
    QTest::qWait(100); // the message is posted once the worker is done

    const QList<QByteArray> sent = simkit::sentToInstrument(sim->log());
    // Request and payload both went out despite the cancel.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0], QByteArray::fromHex("09f6"));
    ASSERT_EQ(sent[1].size(), 6);
    const auto *p = reinterpret_cast<const uint8_t *>(sent[1].constData());
    // The same byte layout as the payload above.
    const QDateTime time(QDate(2000 + p[5], p[4], p[3]), QTime(p[2], p[1], p[0]));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Время установлено: ") + time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    // The cancel suppresses the hand-off at 100 but not the confirmation.
    EXPECT_EQ(w.steps.back().progress, 0); // no hand-off after the cancel
}

// Cancelled while it waits for the instrument, the clock sends nothing and says nothing, also
// when the instrument turns up later.
TEST_F(Worker, ClockCancelledWhileWaitingSetsNothing)
{
    // The instrument appears on the fifth scan, after the cancel.
    scenario(QJsonObject{{"absent_scans", 4}});
    Recorder w;
    w.onHandOff = [&w](const Step &) {
        // The second hand-off is the first NoDevice one, while still waiting.
        if (w.steps.size() == 2)
            DeviceOperations::instance().abort(&w);
    };
    ASSERT_TRUE(run(OperationKind::Clock, &w, 5000));
    QTest::qWait(1500); // the instrument would be there by now
    EXPECT_EQ(w.steps.size(), 2u);
    EXPECT_TRUE(messages.shown.empty());
    // The instrument is never written to, not even once it appears.
    EXPECT_TRUE(simkit::sentToInstrument(sim->log()).isEmpty());
}

// A stop that comes after a request went out lets the exchange finish: the instrument is never
// left waiting for a length word or a block, nor holding a reply nobody read.
TEST_F(Worker, AStopAfterARequestFinishesItsExchange)
{
    // A one-entry object block, sent in full when writing.
    const QByteArray block = simkit::objectsBlock({{QStringLiteral("Мост"), QStringLiteral("Bridge")}});
    struct Case {
        OperationKind kind;
        // Both 30 and 60 come after the request went out; at 30 the block has just been built.
        int stopAt; // the progress of the hand-off at which the window closes
    } cases[] = {
        {OperationKind::WriteObjects, 30},
        {OperationKind::WriteObjects, 60},
        {OperationKind::ReadObjects, 30},
        {OperationKind::ReadObjects, 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " stopped at " << c.stopAt);
        scenario(QJsonObject{});
        link = std::make_unique<TLibUSB>();
        DeviceOperations::instance().setLink(link.get());
        Recorder w;
        w.onHandOff = [&](const Step &s) {
            if (s.state == WorkerState::WriteObjects && s.progress == 30)
                std::memcpy(operationData().objects.data(), block.constData(), proto::kObjectsBlockSize);
            if (s.state != WorkerState::Connecting && s.progress == c.stopAt)
                DeviceOperations::instance().abort(&w);
        };
        ASSERT_TRUE(run(c.kind, &w, 5000));
        // The stop suppresses every later hand-off, including the Closing one.
        EXPECT_EQ(w.steps.back().progress, c.stopAt) << "no hand-off after the stop";
        EXPECT_EQ(w.closes, 0);
        const auto log = sim->log();
        QStringList transfers; // "out 2", "in 4", ... after the request
        for (const auto &e : log)
            if (e.isTransfer())
                transfers << e.dir + u' ' + QString::number(e.bytes.size());
        if (c.kind == OperationKind::WriteObjects) {
            // Writing sends request, length word and the 1044-byte block, the last one still after
            // the stop.
            EXPECT_EQ(transfers, (QStringList{"out 2", "out 4", "out 1044"}));
            const auto sent = simkit::sentToInstrument(log);
            ASSERT_EQ(sent.size(), 3);
            EXPECT_EQ(sent[2], block);
        } else {
            // Reading sends the request and takes in both the length word and the block, so
            // nothing is left unread in the instrument.
            EXPECT_EQ(transfers, (QStringList{"out 2", "in 4", "in 1044"}));
        }
        // The handle is closed in every case.
        EXPECT_EQ(log.back().event, QStringLiteral("close"));
    }
}

TEST_F(Worker, ReadObjects)
{
    QJsonObject s;
    // In the first objects reply, entry 3 gets a bad checksum.
    s["faults"] = QJsonArray{QJsonObject{{"at", "objects"}, {"index", 0}, {"kind", "bad_crc"}, {"entry", 3}}};
    scenario(s);
    Recorder w;
    ASSERT_TRUE(run(OperationKind::ReadObjects, &w));
    Steps expected = readObjects.connectTo(S::ReadObjects);
    expected += {readObjects(S::ReadObjects, 30), readObjects(S::ReadObjects, 60), readObjects(S::ReadObjects, 80),
                 readObjects(S::ReadObjects, 100), readObjects(S::Closing, 100)};
    EXPECT_EQ(w.steps, expected);
    ASSERT_EQ(messages.shown.size(), 1u); // one box per unsound entry, nothing else changes
    const QByteArray demo = simkit::objectsBlock(simkit::demoObjectNames());
    const QByteArray got(reinterpret_cast<const char *>(operationData().objects.data()), qsizetype(proto::kObjectsBlockSize));
    // Entries are 36 bytes; the first three, bytes 0 to 107, are kept as read.
    EXPECT_EQ(got.left(3 * 36), demo.left(3 * 36));
    // From entry 4 on, the block also matches the demo; only entry 3, bytes 108 to 143, is left
    // out of the comparison.
    EXPECT_EQ(got.mid(4 * 36), demo.mid(4 * 36));
}

TEST_F(Worker, ObjectEntriesAShortReplyDidNotReachAreUnsoundThoughAnEarlierReadLeftThemSound)
{
    QJsonObject s;
    // The fault is on the second objects reply, so the first run is sound; 1044 − 1008 = 36, one
    // entry short.
    s["faults"] = QJsonArray{QJsonObject{{"at", "objects"}, {"index", 1}, {"kind", "length"}, {"length", 1008}}};
    scenario(s);
    Recorder first;
    ASSERT_TRUE(run(OperationKind::ReadObjects, &first));
    ASSERT_TRUE(messages.shown.empty());
    Recorder second; // the reply stops before the last entry
    // The entry the reply did not reach counts as unsound, whatever the first read left in the
    // buffer.
    ASSERT_TRUE(run(OperationKind::ReadObjects, &second));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Ошибка контрольной суммы"));
    // A short reply raises one message but still ends normally.
    EXPECT_EQ(second.steps.back(), readObjects(S::Closing, 100));
}

TEST_F(Worker, WriteObjectsSendsTheBlockBuiltInTheHandOff)
{
    scenario(QJsonObject{});
    const QByteArray block = simkit::objectsBlock({{QStringLiteral("Мост"), QStringLiteral("Bridge")}});
    Recorder w;
    w.onHandOff = [&](const Step &s) {
        // The window builds the block at the hand-off at 30, before the block goes out.
        if (s.state == WorkerState::WriteObjects && s.progress == 30)
            std::memcpy(operationData().objects.data(), block.constData(), proto::kObjectsBlockSize);
    };
    ASSERT_TRUE(run(OperationKind::WriteObjects, &w));
    Steps expected = writeObjects.connectTo(S::WriteObjects);
    expected += {writeObjects(S::WriteObjects, 30), writeObjects(S::WriteObjects, 60),
                 writeObjects(S::WriteObjects, 100), writeObjects(S::Closing, 100)};
    EXPECT_EQ(w.steps, expected);
    const auto sent = simkit::sentToInstrument(sim->log());
    ASSERT_EQ(sent.size(), 3);
    // The request, then the length word, then the block the window built.
    EXPECT_EQ(sent[0], QByteArray::fromHex("07f8"));
    EXPECT_EQ(sent[1], QByteArray::fromHex("14040000"));
    EXPECT_EQ(sent[2], block);
}

TEST_F(Worker, ReadMaterials)
{
    scenario(QJsonObject{});
    Recorder w;
    ASSERT_TRUE(run(OperationKind::ReadMaterials, &w));
    Steps expected = readMaterials.connectTo(S::ReadMaterials);
    for (int i = 0; i < 25; ++i)
        expected.push_back(readMaterials(S::ReadMaterials, (i + 1) * 100 / 25));
    expected.push_back(readMaterials(S::Closing, 100));
    EXPECT_EQ(w.steps, expected);
    const auto demo = simkit::demoMaterials();
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(operationData().materialEntry(size_t(i)).data()), 52),
                  simkit::materialEntry(demo[size_t(i)], i));
}

TEST_F(Worker, MaterialWriteGoesOnPastAFailedEntry)
{
    QJsonObject s;
    s["faults"] = QJsonArray{fault("material_write", 3, "fail")};
    scenario(s);
    // Fills all 25 entries with valid default content before the write.
    for (int i = 0; i < 25; ++i)
        std::memcpy(operationData().materialEntry(size_t(i)).data(), simkit::materialEntry({}, i).constData(), 52);
    Recorder w;
    ASSERT_TRUE(run(OperationKind::WriteMaterials, &w));
    EXPECT_EQ(w.steps.back(), writeMaterials(S::Closing, 100));
    // Two connection hand-offs, one for each of the 24 entries that went, and Closing: 27.
    EXPECT_EQ(w.steps.size(), 2u + 24u + 1u); // no hand-off for the failed entry
    const auto sent = simkit::sentToInstrument(sim->log());
    int entries = 0;
    for (const QByteArray &b : sent)
        entries += b.size() == 52;
    // The failed entry's 52-byte payload is not sent, yet the writes after it are.
    EXPECT_EQ(entries, 24);
    // Every entry, the failed one too, got its request.
    EXPECT_EQ(requestsOf(proto::ReqMaterialWrite), 25);
}

TEST_F(Worker, MaterialWriteOutOfRangeSendsNothing)
{
    scenario(QJsonObject{});
    // A range flag that makes the write refuse before talking to the instrument.
    operationData().materialsRangeFlag = 2;
    Recorder w;
    ASSERT_TRUE(run(OperationKind::WriteMaterials, &w));
    // After Connecting, the operation goes straight to Closing at 0.
    EXPECT_EQ(w.steps, (Steps{writeMaterials(S::Connecting, 0), writeMaterials(S::Closing, 0)}));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Значения должны вписываться в диапазон")));
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Information);
    EXPECT_TRUE(simkit::sentToInstrument(sim->log()).isEmpty());
}

TEST_F(Worker, ScreenCapture)
{
    scenario(QJsonObject{{"screen", QJsonObject{{"pattern", "gradient"}}}});
    Recorder w;
    int blocksSeen = 0;
    w.onHandOff = [&](const Step &s) {
        EXPECT_EQ(s.kind, OperationKind::Screen);
        if (s.state == WorkerState::Screen && s.progress > 0) {
            // At each block's hand-off the screen buffer passes the block check.
            EXPECT_TRUE(proto::BlockIsSound(operationData().screen.data(), proto::kScreenBlockSize));
            ++blocksSeen;
        }
    };
    ASSERT_TRUE(run(OperationKind::Screen, &w));
    Steps expected = screen.connectTo(S::Screen);
    for (int i = 0; i < 21; ++i)
        expected.push_back(screen(S::Screen, (i + 1) * 100 / 21));
    expected.push_back(screen(S::Closing, 100));
    EXPECT_EQ(w.steps, expected);
    EXPECT_EQ(blocksSeen, 21);
}

TEST_F(Worker, LeavingTheEventLoopEndsARunningWorker)
{
    scenario(QJsonObject{{"absent_scans", 1 << 30}});
    Recorder w;
    ASSERT_TRUE(DeviceOperations::instance().start(OperationKind::Download, &w));
    // Quits the event loop while the worker is still polling for an absent instrument.
    QTimer::singleShot(700, qApp, &QCoreApplication::quit);
    QCoreApplication::exec(); // the program ending while the worker polls
    EXPECT_FALSE(DeviceOperations::instance().busy());
    // By the time exec returns, the worker thread has ended, not only the busy flag.
    EXPECT_TRUE(DeviceOperations::instance().current()->isFinished());
}
