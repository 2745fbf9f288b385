#pragma once
// The clock's waiting window: setting the clock from the main window shows that it waits for the
// instrument (connecting, not found, what to check) and offers Cancel, which stops the operation
// as closing the window does. When the time has been sent it closes; the worker's message then
// says which time was set. Nothing is set once the operator has cancelled.

#include "device/DeviceWindow.h"

namespace skeram {

class ClockWindow : public DeviceWindow {
    Q_OBJECT
public:
    explicit ClockWindow(QWidget *parent = nullptr);

    // Starts setting the clock with this window as the target and shows the window (modal to its
    // parent, without blocking). False while another operation runs.
    bool start();

    void handOff(const Step &step) override;
};

} // namespace skeram
