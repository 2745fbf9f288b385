#pragma once
// TUSBThread: one device operation, run as a state machine on a worker thread. After every
// step it hands off to the user-interface thread (HandOff.h) and waits there; failures are
// recorded as error codes in the shared operation data, some also announced by a message.
// An abort request (the operation's window closed, the program ending) is honoured at every
// step, polling and retries included: the worker closes the device and ends, with no further
// hand-off or message. It never stops inside an exchange: a request that went out is followed by
// the rest of its exchange (length word and block, or the reply) first.

#include "device/OperationData.h"
#include "device/Transport.h"

#include <QElapsedTimer>
#include <QThread>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QObject;

namespace skeram {

class HandOffTarget;

class TUSBThread : public QThread {
    Q_OBJECT
public:
    explicit TUSBThread(UsbLink &link, QObject *parent = nullptr);
    ~TUSBThread() override;

    // Stores the window the hand-offs go to (none for the clock from the command line). The window keeps what it fills
    // itself: the progress window its archive table, the screen window its pixel buffer.
    void Attach(HandOffTarget *window);
    HandOffTarget *window() const { return window_; }

    // Percent done; handed off in every Step, which the common part may cut back to 100.
    int32_t progress = 0;

    // Thread-safe; the worker closes the device and ends at its next check.
    void requestAbort() { abort_.store(true); }
    bool abortRequested() const { return abort_.load(); }

    // True once run() has returned. Read it on the owner's thread after wait(): the acquire makes
    // the worker's last writes to the operation data visible there. QThread::wait alone orders
    // them too, but through Qt's own futexes, which the thread sanitizer cannot see.
    bool ended() const { return ended_.load(std::memory_order_acquire); }

    // Allocates the record buffer; false when it cannot. Replaceable so a failure can be shown.
    std::function<bool(std::vector<uint8_t> &buffer, size_t bytes)> allocateRecords;

protected:
    void run() override; // the main loop (Execute)

private:
    // The worker's transfers pass through here, so that a failure can tell an instrument that
    // left the bus from one that only missed a transfer.
    class Transfers : public Transport {
    public:
        explicit Transfers(UsbLink &link) : link_(link) {}
        int BulkWrite(const uint8_t *bytes, int32_t count) override { return last = link_.BulkWrite(bytes, count); }
        int BulkRead(uint8_t *buffer, int32_t count) override { return last = link_.BulkRead(buffer, count); }
        int last = 0; // the result of the last transfer

    private:
        UsbLink &link_;
    };

    void handOff();
    void message(int which, const QString &detail = {}); // detail: the time the clock was set to
    void setIdlePriority(bool idle);
    void finish(); // the end of every operation: device closed, buffer released, loop ends
    // A failed transfer in a step that is tried again (error code 3). An instrument that left the
    // bus is closed and looked for again from connecting; a failure that came at once is tried
    // again only after a short pause, so the hand-offs never flood the user-interface thread.
    void retryAfterFailure();

    void stepConnecting();
    void stepVersion();
    void stepParameters();
    void stepRecords();
    void stepReadMaterials();
    void stepWriteMaterials();
    void stepReadObjects();
    void stepWriteObjects();
    void stepScreen();
    void stepClock();

    // The indexed reads of records, materials and the screen: for i = 0 to count - 1 the request
    // with index i, the pause, the reply into slot(i), the block check (for records the date
    // check too), progress and a hand-off. The first failure ends the operation.
    struct BlockRead {
        proto::Request request;
        uint32_t count;
        int32_t progressFrom; // progress before the first block; the last one brings 100
        std::span<uint8_t> (*slot)(OperationData &op, uint32_t i);
        bool checkDate = false;
    };
    void readBlocks(const BlockRead &read);

    UsbLink &link_;
    Transfers io_;
    QElapsedTimer stepTime_; // since the current step began
    HandOffTarget *window_ = nullptr;
    std::atomic<bool> abort_{false};
    std::atomic<bool> ended_{false};
    bool terminate_ = false;
    std::array<uint8_t, proto::kVersionLimit> version_{}; // read, never used
};

} // namespace skeram
