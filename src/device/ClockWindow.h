#pragma once
// The clock's waiting window: setting the clock from the main window shows that it waits for the
// instrument (connecting, not found, what to check) and offers Cancel, which stops the operation
// as closing the window does. When the time has been sent it closes; the worker's message then
// says which time was set. Nothing is set once the operator has cancelled.

#include "device/HandOff.h"

#include <QDialog>

class QPushButton;

namespace skeram {

class ProgressStrip;

class ClockWindow : public QDialog, public HandOffTarget {
    Q_OBJECT
public:
    explicit ClockWindow(QWidget *parent = nullptr);
    // Stops and waits for a running clock operation of this window.
    ~ClockWindow() override;

    ProgressStrip *Strip = nullptr;
    QPushButton *CancelButton = nullptr;

    // Starts setting the clock with this window as the target and shows the window (modal to its
    // parent, without blocking). False while another operation runs.
    bool start();

    void handOff(const Step &step) override;
    void closeWindow() override;
    void done(int result) override;
};

} // namespace skeram
