#pragma once
// What every window that shows a device operation shares: the progress strip with the parts
// skins and tests know by name, its place as the operation's hand-off target, the buttons it
// starts or cancels the operation with, and how closing it ends the operation. Closed by the
// operator (Cancel, Escape, the title bar), or by the worker giving up, the window stops its
// running operation; a window going away stops it too and waits for its end, and no hand-off
// reaches the window after that.

#include "device/HandOff.h"

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace skeram {

class ProgressStrip;

class DeviceWindow : public QDialog, public HandOffTarget {
    Q_OBJECT
public:
    ~DeviceWindow() override;

    ProgressStrip *Strip = nullptr;
    // The strip's parts.
    QProgressBar *ProgressBar = nullptr;
    QLabel *Label1 = nullptr; // the progress in percent
    QLabel *Label2 = nullptr; // the status
    // Cancel, in the windows that offer nothing but stopping their operation (the download's and
    // the clock's); null in the others, whose button starts theirs.
    QPushButton *CancelButton = nullptr;

    void closeWindow() override;
    void done(int result) override;

protected:
    explicit DeviceWindow(QWidget *parent);

    // The operation has done its part (the download's rows are in the table, the clock's time went
    // out): the window closes and the worker finishes on its own, its closing message included.
    void closeFinished();

    // "Button": runs click; grey while any device operation runs.
    QPushButton *operationButton(std::function<void()> click);
    // CancelButton at the right under the strip, in a column of fixed size. Cancel closes the
    // window.
    void cancelBelowStrip();

private:
    bool finished_ = false; // closeFinished() is closing the window
};

} // namespace skeram
