#pragma once
// How the worker meets the user interface. After every step the worker runs the hand-off on
// the user-interface thread and waits for it; the window of the operation gets a Step, a value
// that says where the operation is, and supplies its part through HandOffTarget. The worker
// itself stays out of reach. Messages the worker raises are shown the same way, through the
// program-wide MessageService, while the worker waits for them to be dismissed.

#include "device/OperationData.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace skeram {

// What one hand-off tells the window: the operation, the state the worker is in, how far it
// got in percent, and the error code its last step left.
struct Step {
    OperationKind kind = OperationKind::Download;
    WorkerState state = WorkerState::Connecting;
    int32_t progress = 0;
    ErrorCode error = ErrorCode::None;
    bool operator==(const Step &) const = default;
};

// A window that shows a device operation. Both calls run on the user-interface thread while
// the worker waits, so the window may read and write the shared operation data (the blocks,
// the record buffer, the materials range flag) freely.
class HandOffTarget {
public:
    virtual ~HandOffTarget() = default;
    // This window's part of the hand-off for its operation kinds (0 progress window, 1 and 3
    // object names, 2 and 4 materials, 5 screen capture, 6 the clock's waiting window).
    virtual void handOff(const Step &step) = 0;
    // Closes the window: the worker gave up (unsound parameter block). Must not block.
    virtual void closeWindow() = 0;
};

// The common part: no window, nothing; abort flag set, clear it and close the window;
// otherwise a progress above 100 is cut to 100 in step (the worker keeps the cut value) and the
// window's own part runs. The clock has a window only when it is set from the main window, which
// shows it waiting for the instrument.
void HandOffCommon(HandOffTarget *window, Step &step);

enum class MessageIcon { Information, Warning, Error };

struct WorkerMessage {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::Warning;
    bool ownerless = false; // the clock's box belongs to no window
};

class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows the message and returns when it has been dismissed; runs on the user-interface thread.
    virtual void show(const WorkerMessage &message) = 0;
};

// Program-wide; nullptr restores the default, which writes a line on stderr.
void setMessageService(MessageService *service);
MessageService &messageService();

// Runs fn on the thread of the application object and waits for it to return; runs it at once
// when called on that thread (or before the application object exists).
void runOnUiThread(const std::function<void()> &fn);

} // namespace skeram
