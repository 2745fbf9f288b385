#include "device/UsbThread.h"

#include "device/Exchange.h"
#include "device/HandOff.h"
#include "device/Transport.h"
#include "lang/TextHolders.h"
#include "wire/RecordCheck.h"

#include <QDateTime>
#include <new>

namespace skeram {

using namespace proto;

namespace {
enum Msg { MsgErrCRC, MsgDateTime, MsgAlloc, MsgErrorValue, MsgClockSet };

// The least time between two tries of a step that failed: a refused or stalled transfer fails
// at once, and without it the step would be retried thousands of times a second.
constexpr int kRetryPauseMs = 200;
}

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

void TUSBThread::Attach(HandOffTarget *window, QObject *table, void *extra)
{
    window_ = window;
    table_ = table;
    extra_ = extra;
}

void TUSBThread::run()
{
    OperationData &op = operationData();
    while (!terminate_) {
        if (abortRequested()) {
            op.state = StClosing;
            finish();
            break;
        }
        handOff();
        if (abortRequested())
            continue;
        stepTime_.start();
        switch (op.state) {
        case StConnecting: stepConnecting(); break;
        case StVersion: stepVersion(); break;
        case StParameters: stepParameters(); break;
        case StRecords: stepRecords(); break;
        case StReadMaterials: stepReadMaterials(); break;
        case StWriteMaterials: stepWriteMaterials(); break;
        case StReadObjects: stepReadObjects(); break;
        case StWriteObjects: stepWriteObjects(); break;
        case StScreen: stepScreen(); break;
        case StClock: stepClock(); break;
        case StClosing: finish(); break;
        default: op.state = StClosing; break;
        }
    }
}

void TUSBThread::handOff()
{
    if (abortRequested())
        return;
    runOnUiThread([this] { HandOffCommon(*this); });
}

void TUSBThread::message(int which)
{
    if (abortRequested())
        return;
    // Texts are read on the user-interface thread, which owns the holders.
    runOnUiThread([which] {
        const TMesPrDownload &t = MesPrDownload();
        WorkerMessage m;
        switch (which) {
        case MsgErrCRC: m = {t.ErrCRC, t.Warning, MessageIcon::Error, false}; break;
        case MsgDateTime: m = {t.DateTimeError, t.Warning, MessageIcon::Error, false}; break;
        case MsgAlloc: m = {t.AllocError, t.Warning, MessageIcon::Error, false}; break;
        case MsgErrorValue: m = {t.ErrorValue, t.Warning, MessageIcon::Information, false}; break;
        case MsgClockSet: m = {Mes().TimeIsSuccessful, Mes().Warning, MessageIcon::Information, true}; break;
        default: return;
        }
        messageService().show(m);
    });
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
    op.errorCode = ErrTransfer;
    if (deviceGone(io_.last)) {
        // The handle of an instrument that left the bus never works again; connecting polls the
        // bus (with its own pauses) and opens the instrument anew when it is back.
        link_.CloseDevice();
        op.state = StConnecting;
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
        op.state = StClosing;
        return;
    }
    if (link_.LoadLib() != 0) {
        op.errorCode = ErrLibrary;
        // Without this pause a missing library would keep a core busy and flood the hand-offs.
        msleep(kPauseConnectMs);
        return;
    }
    op.errorCode = ErrNone;
    msleep(kPauseConnectMs);
    if (link_.OpenDevice() != 0) {
        op.errorCode = ErrNoDevice;
        return;
    }
    op.errorCode = ErrNone;
    msleep(kPauseConnectMs);
    switch (op.kind) {
    case KindDownload: op.state = StVersion; break;
    case KindReadObjects: op.state = StReadObjects; break;
    case KindReadMaterials: op.state = StReadMaterials; break;
    case KindWriteObjects: op.state = StWriteObjects; break;
    case KindScreen: op.state = StScreen; break;
    case KindClock: op.state = StClock; break;
    case KindWriteMaterials:
        if (op.materialsRangeFlag != 0) {
            message(MsgErrorValue);
            op.state = StClosing;
        } else {
            op.state = StWriteMaterials;
        }
        break;
    default: op.state = StClosing; break;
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
    op.errorCode = ErrNone;
    msleep(kPauseVersionMs);
    if (!ReceiveReply(io_, version_, kVersionLimit)) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrNone; // the version text itself is not used
    if (op.abortFlag) {
        op.state = StClosing;
        return;
    }
    op.state = StParameters;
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
    op.errorCode = ErrNone;
    msleep(kPauseReadMs);
    if (!ReceiveReply(io_, op.paramBlock.data(), kParamBlockSize)) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrNone;
    if (!BlockIsSound(op.paramBlock.data(), kParamBlockSize)) {
        message(MsgErrCRC);
        op.abortFlag = 1;
    }
    if (op.abortFlag) {
        op.state = StClosing;
        return;
    }
    op.recordCount = CountRecords(op.paramBlock);
    if (op.recordCount == 0) {
        op.errorCode = ErrNoRecords;
        op.state = StClosing;
        return;
    }
    op.state = StRecords;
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
        op.state = StClosing;
        return;
    }
    for (uint32_t i = 0; i < op.recordCount && !abortRequested(); ++i) {
        if (!SendRequest(io_, ReqRecord, static_cast<uint16_t>(i))) {
            op.errorCode = ErrTransfer;
            break;
        }
        op.errorCode = ErrNone;
        msleep(kPauseReadMs);
        const std::span<uint8_t, kRecordSize> slot = op.record(i);
        if (!ReceiveReply(io_, slot.data(), kRecordSize)) {
            op.errorCode = ErrTransfer;
            break;
        }
        op.errorCode = ErrNone;
        if (!BlockIsSound(slot)) {
            message(MsgErrCRC);
            op.errorCode = ErrTransfer;
            break;
        }
        if (!RecordDateIsPossible(slot)) {
            message(MsgDateTime);
            op.errorCode = ErrDate;
            break;
        }
        progress = static_cast<int32_t>((i + 1) * 80 / op.recordCount + 20);
        handOff();
        if (op.abortFlag)
            break;
    }
    op.state = StClosing;
}

void TUSBThread::stepReadMaterials()
{
    OperationData &op = operationData();
    for (uint32_t i = 0; i < kMaterialCount && !abortRequested(); ++i) {
        if (!SendRequest(io_, ReqMaterialRead, static_cast<uint16_t>(i))) {
            op.errorCode = ErrTransfer;
            break;
        }
        op.errorCode = ErrNone;
        msleep(kPauseReadMs);
        const std::span<uint8_t, kMaterialEntrySize> entry = op.materialEntry(i);
        if (!ReceiveReply(io_, entry.data(), kMaterialEntrySize)) {
            op.errorCode = ErrTransfer;
            break;
        }
        op.errorCode = ErrNone;
        if (!BlockIsSound(entry)) {
            message(MsgErrCRC);
            op.errorCode = ErrTransfer;
            break;
        }
        progress = static_cast<int32_t>((i + 1) * 100 / kMaterialCount);
        handOff();
        if (op.abortFlag)
            break;
    }
    op.state = StClosing;
}

void TUSBThread::stepWriteMaterials()
{
    OperationData &op = operationData();
    // A failed entry does not stop the others; the next good request clears the error code.
    // An instrument that left the bus takes none of the rest either.
    for (uint32_t i = 0; i < kMaterialCount && !abortRequested(); ++i) {
        if (!SendRequest(io_, ReqMaterialWrite, static_cast<uint16_t>(i))) {
            op.errorCode = ErrTransfer;
            if (deviceGone(io_.last))
                break;
            continue;
        }
        op.errorCode = ErrNone;
        if (!SendBlock(io_, op.materialEntry(i).data(), kMaterialEntrySize)) {
            op.errorCode = ErrTransfer;
            if (deviceGone(io_.last))
                break;
            continue;
        }
        op.errorCode = ErrNone;
        progress = static_cast<int32_t>((i + 1) * 100 / kMaterialCount);
        handOff();
        if (op.abortFlag)
            break;
    }
    op.state = StClosing;
}

void TUSBThread::stepReadObjects()
{
    OperationData &op = operationData();
    if (!SendRequest(io_, ReqObjectsRead)) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrNone;
    progress = 30;
    handOff();
    if (abortRequested())
        return;
    uint32_t length = 0;
    if (!ReceiveLengthWord(io_, op.objects.data(), &length)) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrNone;
    progress = 60;
    handOff();
    if (abortRequested())
        return;
    if (!ReceiveData(io_, op.objects.data(), length, kObjectsBlockSize)) {
        retryAfterFailure();
        return;
    }
    const size_t received = static_cast<size_t>(io_.last);
    op.errorCode = ErrNone;
    progress = 80;
    handOff();
    if (abortRequested())
        return;
    // An entry a short reply did not reach still holds what an earlier read left there, sound
    // as it may look: it did not come from the instrument now, so it counts as unsound too.
    for (size_t e = 0; e < kObjectCount; ++e)
        if ((e + 1) * kObjectEntrySize > received || !BlockIsSound(op.objectEntry(e)))
            message(MsgErrCRC);
    progress = 100;
    handOff();
    op.state = StClosing;
}

void TUSBThread::stepWriteObjects()
{
    OperationData &op = operationData();
    // A retry starts again from the request, so the instrument may see it more than once.
    if (!SendRequest(io_, ReqObjectsWrite)) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrNone;
    progress = 30;
    handOff(); // the objects window builds the objects block here
    if (abortRequested())
        return;
    if (!SendLengthWord(io_, kObjectsBlockSize)) {
        retryAfterFailure();
        return;
    }
    progress = 60;
    handOff();
    if (abortRequested())
        return;
    if (!SendBytes(io_, op.objects.data(), kObjectsBlockSize)) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrNone;
    progress = 100;
    handOff();
    op.state = StClosing;
}

void TUSBThread::stepScreen()
{
    OperationData &op = operationData();
    for (uint32_t i = 0; i < kScreenBlockCount && !abortRequested(); ++i) {
        if (!SendRequest(io_, ReqScreen, static_cast<uint16_t>(i))) {
            op.errorCode = ErrTransfer;
            break;
        }
        op.errorCode = ErrNone;
        msleep(kPauseReadMs);
        if (!ReceiveReply(io_, op.screen.data(), kScreenBlockSize)) {
            op.errorCode = ErrTransfer;
            break;
        }
        op.errorCode = ErrNone;
        if (!BlockIsSound(op.screen.data(), kScreenBlockSize)) {
            message(MsgErrCRC);
            op.errorCode = ErrTransfer;
            break;
        }
        progress = static_cast<int32_t>((i + 1) * 100 / kScreenBlockCount);
        handOff(); // the screen window copies the block's pixels here
        if (op.abortFlag)
            break;
    }
    op.state = StClosing;
}

void TUSBThread::stepClock()
{
    OperationData &op = operationData();
    const auto payload = ClockPayload(QDateTime::currentDateTime());
    if (!SendRequest(io_, ReqClock)) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrNone;
    msleep(kPauseClockMs);
    if (!SendBytes(io_, payload.data(), static_cast<uint32_t>(payload.size()))) {
        retryAfterFailure();
        return;
    }
    op.errorCode = ErrNone;
    handOff();
    message(MsgClockSet);
    finish(); // the clock never passes through closing
}

} // namespace skeram
