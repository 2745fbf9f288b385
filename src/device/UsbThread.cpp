#include "device/UsbThread.h"

#include "device/Exchange.h"
#include "device/HandOff.h"
#include "device/Transport.h"
#include "lang/TextHolders.h"
#include "wire/RecordCheck.h"

#include <QCoreApplication>
#include <QDateTime>
#include <new>

namespace skeram {

using namespace proto;

namespace {
enum Msg { MsgErrCRC, MsgDateTime, MsgAlloc, MsgErrorValue, MsgClockSet };

// The least time between two tries of a step that failed: a refused or stalled transfer fails
// at once, and without it the step would be retried thousands of times a second.
constexpr int kRetryPauseMs = 200;

// Where block i of an indexed read lands.
std::span<uint8_t> recordSlot(OperationData &op, uint32_t i) { return op.record(i); }
std::span<uint8_t> materialSlot(OperationData &op, uint32_t i) { return op.materialEntry(i); }
// Every screen block lands in the one screen block; the window copies its pixels in the hand-off.
std::span<uint8_t> screenSlot(OperationData &op, uint32_t) { return op.screen; }
} // namespace

TUSBThread::TUSBThread(UsbLink &link, QObject *parent) : QThread(parent), link_(link), io_(link)
{
    allocateRecords = [](std::vector<uint8_t> &buffer, size_t bytes) {
        try {
            buffer.assign(bytes, 0);
            return true;
        } catch (const std::bad_alloc &) {
            return false;
        }
    };
}

TUSBThread::~TUSBThread()
{
    // The owner lets a worker end (DeviceOperations spins the event loop meanwhile) before it
    // deletes it; this only keeps a careless owner from destroying a running thread.
    requestAbort();
    wait();
}

void TUSBThread::Attach(HandOffTarget *window) { window_ = window; }

void TUSBThread::run()
{
    OperationData &op = operationData();
    while (!terminate_) {
        if (abortRequested()) {
            op.state = WorkerState::Closing;
            finish();
            break;
        }
        handOff();
        if (abortRequested())
            continue;
        stepTime_.start();
        // Every state has its step; -Wswitch names a state added without one.
        switch (op.state) {
        case WorkerState::Connecting: stepConnecting(); break;
        case WorkerState::Version: stepVersion(); break;
        case WorkerState::Parameters: stepParameters(); break;
        case WorkerState::Records: stepRecords(); break;
        case WorkerState::ReadMaterials: stepReadMaterials(); break;
        case WorkerState::WriteMaterials: stepWriteMaterials(); break;
        case WorkerState::ReadObjects: stepReadObjects(); break;
        case WorkerState::WriteObjects: stepWriteObjects(); break;
        case WorkerState::Screen: stepScreen(); break;
        case WorkerState::Clock: stepClock(); break;
        case WorkerState::Closing: finish(); break;
        }
    }
    ended_.store(true, std::memory_order_release);
}

void TUSBThread::handOff()
{
    if (abortRequested())
        return;
    const OperationData &op = operationData();
    Step step{op.kind, op.state, progress, op.errorCode};
    runOnUiThread([this, &step] { HandOffCommon(window_, step); });
    progress = step.progress;
}

void TUSBThread::message(int which, const QString &detail)
{
    // Texts are read on the user-interface thread, which owns the holders.
    auto show = [which, detail] {
        const TMesPrDownload &t = MesPrDownload();
        WorkerMessage m;
        switch (which) {
        case MsgErrCRC: m = {t.ErrCRC, t.Warning, MessageIcon::Error, false}; break;
        case MsgDateTime: m = {t.DateTimeError, t.Warning, MessageIcon::Error, false}; break;
        case MsgAlloc: m = {t.AllocError, t.Warning, MessageIcon::Error, false}; break;
        case MsgErrorValue: m = {t.ErrorValue, t.Warning, MessageIcon::Information, false}; break;
        case MsgClockSet:
            m = {Mes().TimeIsSuccessful + QStringLiteral(": ") + detail, Mes().Warning, MessageIcon::Information, true};
            break;
        default: return;
        }
        messageService().show(m);
    };
    if (!abortRequested()) {
        runOnUiThread(show);
        return;
    }
    // Stopped by the operator after the clock's request went out: the exchange was finished, so
    // the instrument's clock is set and the operator must hear which time it got. The message is
    // posted, not waited for: the user-interface thread may itself be waiting for this worker.
    if (which == MsgClockSet)
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}

void TUSBThread::setIdlePriority(bool idle)
{
#ifdef Q_OS_WIN
    setPriority(idle ? QThread::IdlePriority : QThread::NormalPriority);
#else
    // Linux's idle policy cannot be left again by an unprivileged thread, and the download turns
    // back to normal priority after connecting: stay within the normal policy.
    setPriority(idle ? QThread::LowestPriority : QThread::NormalPriority);
#endif
}

void TUSBThread::finish()
{
    OperationData &op = operationData();
    link_.CloseDevice();
    op.records.clear();
    op.records.shrink_to_fit();
    setIdlePriority(true);
    terminate_ = true;
}

void TUSBThread::retryAfterFailure()
{
    OperationData &op = operationData();
    op.errorCode = ErrorCode::Transfer;
    if (deviceGone(io_.last)) {
        // The handle of an instrument that left the bus never works again; connecting polls the
        // bus (with its own pauses) and opens the instrument anew when it is back.
        link_.CloseDevice();
        op.state = WorkerState::Connecting;
        return;
    }
    const qint64 left = kRetryPauseMs - stepTime_.elapsed();
    if (left > 0)
        msleep(static_cast<unsigned long>(left));
}

void TUSBThread::stepConnecting()
{
    OperationData &op = operationData();
    setIdlePriority(true);
    if (op.abortFlag) {
        op.state = WorkerState::Closing;
        return;
    }
    if (link_.LoadLib() != 0) {
        op.errorCode = ErrorCode::Library;
        // Without this pause a missing library would keep a core busy and flood the hand-offs.
        msleep(kPauseConnectMs);
        return;
    }
    op.errorCode = ErrorCode::None;
    msleep(kPauseConnectMs);
    if (link_.OpenDevice() != 0) {
        op.errorCode = ErrorCode::NoDevice;
        return;
    }
    op.errorCode = ErrorCode::None;
    msleep(kPauseConnectMs);
    op.state = firstState(op.kind);
    if (op.state == WorkerState::WriteMaterials && op.materialsRangeFlag != 0) {
        // A coefficient out of range: nothing is written.
        message(MsgErrorValue);
        op.state = WorkerState::Closing;
    }
}

void TUSBThread::stepVersion()
{
    OperationData &op = operationData();
    setIdlePriority(false);
    if (!SendRequest(io_, ReqVersion)) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrorCode::None;
    msleep(kPauseVersionMs);
    if (!ReceiveReply(io_, version_)) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrorCode::None; // the version text itself is not used
    if (op.abortFlag) {
        op.state = WorkerState::Closing;
        return;
    }
    op.state = WorkerState::Parameters;
    progress = 10;
    handOff();
}

void TUSBThread::stepParameters()
{
    OperationData &op = operationData();
    if (!SendRequest(io_, ReqParameters)) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrorCode::None;
    msleep(kPauseReadMs);
    if (!ReceiveReply(io_, op.paramBlock)) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrorCode::None;
    if (!BlockIsSound(op.paramBlock.data(), kParamBlockSize)) {
        message(MsgErrCRC);
        op.abortFlag = 1;
    }
    if (op.abortFlag) {
        op.state = WorkerState::Closing;
        return;
    }
    op.recordCount = CountRecords(op.paramBlock);
    if (op.recordCount == 0) {
        op.errorCode = ErrorCode::NoRecords;
        op.state = WorkerState::Closing;
        return;
    }
    op.state = WorkerState::Records;
    progress = 20;
    handOff();
}

void TUSBThread::stepRecords()
{
    OperationData &op = operationData();
    op.records.clear();
    if (!allocateRecords(op.records, size_t(op.recordCount) * kRecordSize)) {
        // The download ends like one with an unsound parameter block: the window closes and
        // nothing reaches the table; the program goes on.
        op.records.clear();
        message(MsgAlloc);
        op.abortFlag = 1;
        op.state = WorkerState::Closing;
        return;
    }
    readBlocks({ReqRecord, op.recordCount, 20, recordSlot, true});
}

void TUSBThread::stepReadMaterials()
{
    readBlocks({ReqMaterialRead, kMaterialCount, 0, materialSlot});
}

void TUSBThread::stepScreen()
{
    readBlocks({ReqScreen, kScreenBlockCount, 0, screenSlot});
}

void TUSBThread::readBlocks(const BlockRead &read)
{
    OperationData &op = operationData();
    for (uint32_t i = 0; i < read.count && !abortRequested(); ++i) {
        if (!SendRequest(io_, read.request, static_cast<uint16_t>(i))) {
            op.errorCode = ErrorCode::Transfer;
            break;
        }
        op.errorCode = ErrorCode::None;
        msleep(kPauseReadMs);
        const std::span<uint8_t> block = read.slot(op, i);
        if (!ReceiveReply(io_, block)) {
            op.errorCode = ErrorCode::Transfer;
            break;
        }
        op.errorCode = ErrorCode::None;
        if (!BlockIsSound(block)) {
            message(MsgErrCRC);
            op.errorCode = ErrorCode::Transfer;
            break;
        }
        if (read.checkDate && !RecordDateIsPossible(rec::Record(block.data(), kRecordSize))) {
            message(MsgDateTime);
            op.errorCode = ErrorCode::Date;
            break;
        }
        progress = static_cast<int32_t>(read.progressFrom + (i + 1) * uint32_t(100 - read.progressFrom) / read.count);
        handOff();
        if (op.abortFlag)
            break;
    }
    // A failure ends the operation: nothing is tried again.
    op.state = WorkerState::Closing;
}

void TUSBThread::stepWriteMaterials()
{
    OperationData &op = operationData();
    // A failed entry does not stop the others; the next good request clears the error code.
    // An instrument that left the bus takes none of the rest either.
    for (uint32_t i = 0; i < kMaterialCount && !abortRequested(); ++i) {
        if (!SendRequest(io_, ReqMaterialWrite, static_cast<uint16_t>(i))) {
            op.errorCode = ErrorCode::Transfer;
            if (deviceGone(io_.last))
                break;
            continue;
        }
        op.errorCode = ErrorCode::None;
        if (!SendBlock(io_, op.materialEntry(i).data(), kMaterialEntrySize)) {
            op.errorCode = ErrorCode::Transfer;
            if (deviceGone(io_.last))
                break;
            continue;
        }
        op.errorCode = ErrorCode::None;
        progress = static_cast<int32_t>((i + 1) * 100 / kMaterialCount);
        handOff();
        if (op.abortFlag)
            break;
    }
    op.state = WorkerState::Closing;
}

void TUSBThread::stepReadObjects()
{
    OperationData &op = operationData();
    if (!SendRequest(io_, ReqObjectsRead)) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrorCode::None;
    // Once the request is out the exchange is finished, length and block, even when the
    // operation is being stopped: an instrument left half-way would answer the next request
    // with the rest of this one.
    progress = 30;
    handOff();
    uint32_t length = 0;
    if (!ReceiveLengthWord(io_, op.objects.data(), &length)) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrorCode::None;
    progress = 60;
    handOff();
    const auto received = ReceiveData(io_, op.objects, length);
    if (!received) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrorCode::None;
    progress = 80;
    handOff();
    if (abortRequested())
        return;
    // An entry a short reply did not reach still holds what an earlier read left there, sound
    // as it may look: it did not come from the instrument now, so it counts as unsound too.
    for (size_t e = 0; e < kObjectCount; ++e)
        if ((e + 1) * kObjectEntrySize > received->size() || !BlockIsSound(op.objectEntry(e)))
            message(MsgErrCRC);
    progress = 100;
    handOff();
    op.state = WorkerState::Closing;
}

void TUSBThread::stepWriteObjects()
{
    OperationData &op = operationData();
    // A retry starts again from the request, so the instrument may see it more than once.
    if (!SendRequest(io_, ReqObjectsWrite)) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrorCode::None;
    // Once the request is out, the length word and the block follow even when the operation is
    // being stopped: the instrument must never be left waiting half-way through a write. A
    // hand-off skipped for the stop leaves the block the window built before the write began.
    progress = 30;
    handOff(); // the objects window builds the objects block here
    if (!SendLengthWord(io_, kObjectsBlockSize)) {
        retryAfterFailure();
        return;
    }
    progress = 60;
    handOff();
    if (!SendBytes(io_, op.objects.data(), kObjectsBlockSize)) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrorCode::None;
    progress = 100;
    handOff();
    op.state = WorkerState::Closing;
}

void TUSBThread::stepClock()
{
    OperationData &op = operationData();
    // The time is taken now, when the instrument has answered, not when the operation began.
    const QDateTime now = QDateTime::currentDateTime();
    const auto payload = ClockPayload(now);
    if (!SendRequest(io_, ReqClock)) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrorCode::None;
    msleep(kPauseClockMs);
    if (!SendBytes(io_, payload.data(), static_cast<uint32_t>(payload.size()))) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrorCode::None;
    progress = 100; // the clock's window closes at this hand-off
    handOff();
    message(MsgClockSet, now.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    finish(); // the clock never passes through closing
}

} // namespace skeram
