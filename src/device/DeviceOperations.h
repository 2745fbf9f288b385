#pragma once
// The one device operation that may run at a time. Every starting handler goes through
// start(), which refuses a second operation while one runs: all operations share one state,
// kind, error code and set of blocks. Lives on the user-interface thread.

#include "device/OperationData.h"
#include "device/RecordingLink.h"

#include <QObject>
#include <memory>

namespace skeram {

class HandOffTarget;
class TUSBThread;
class UsbLink;

class DeviceOperations : public QObject {
    Q_OBJECT
public:
    static DeviceOperations &instance();

    bool busy() const { return busy_; }

    // Sets state 0 and the kind, creates the worker, attaches the window and starts it. The
    // error code and the abort flag keep the values the previous operation left. Returns nullptr
    // (and starts nothing) while an operation runs. The caller then shows the window modally
    // (kinds 0, 1, 2 and 5 from the main window).
    TUSBThread *start(OperationKind kind, HandOffTarget *window);

    // The worker of the running operation, or of the last one until the next starts.
    TUSBThread *current() const { return worker_.get(); }
    HandOffTarget *currentWindow() const;

    // Asks the running operation to stop: it closes the device and ends without further hand-offs.
    void abort();
    // The same, only when the running operation shows in window (its window was closed).
    void abort(HandOffTarget *window);
    // The window is going away: its running operation stops, hands off to nothing from now on,
    // and has ended when this returns. Nothing when another window's operation runs.
    void release(HandOffTarget *window);

    // Runs the event loop (hand-offs and messages go on) until no operation runs; false when
    // timeoutMs passed first (-1: no limit). Never blocks the user-interface thread in a wait
    // for the worker, which may itself be waiting for a hand-off.
    bool waitForIdle(int timeoutMs = -1);
    // abort(), then waitForIdle(): before the program ends.
    void shutdown();

    // The link the next operations use; nullptr: the program-wide TLibUSB. For tests.
    void setLink(UsbLink *link) { link_ = link; }

Q_SIGNALS:
    void busyChanged(bool busy);
    // The operation ended; errorCode is the shared error code it left.
    void finished(skeram::OperationKind kind, skeram::ErrorCode errorCode);

private:
    DeviceOperations();
    void onWorkerFinished();

    std::unique_ptr<TUSBThread> worker_;
    UsbLink *link_ = nullptr;
    RecordingLink recording_; // the worker's link: notes failures, writes the protocol log
    bool busy_ = false;
};

} // namespace skeram
