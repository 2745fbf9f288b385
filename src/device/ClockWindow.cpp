/*
 * Sets up a fixed-size dialog that holds only the status line and Cancel. start() launches the
 * clock operation through DeviceOperations and shows the window without blocking. Hand-offs then
 * update the status, and the window closes once progress reaches 100.
 */
#include "device/ClockWindow.h"

#include "device/DeviceOperations.h"
#include "device/ProgressStrip.h"
#include "lang/TextHolders.h"

#include <QLabel>
#include <QPushButton>

namespace skeram {

ClockWindow::ClockWindow(QWidget *parent) : DeviceWindow(parent)
{
    setObjectName(QStringLiteral("ClockWindow"));
    // Title bar with a close button only, and a fixed-size hint.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    QFont f = font();
    f.setFamily(QStringLiteral("Tahoma"));
    setFont(f);

    // Setting the clock is one short exchange: there is no progress to show, only the status.
    Strip->setProgressVisible(false);
    Label2->setMinimumWidth(301);
    cancelBelowStrip();
}

bool ClockWindow::start()
{
    // When another operation runs, the window stays hidden and its texts unchanged.
    if (!DeviceOperations::instance().start(OperationKind::Clock, this))
        return false;
    const TMesPrDownload &t = MesPrDownload();
    setWindowTitle(t.ClockHandle);
    CancelButton->setText(t.Cancel);
    // Resetting the strip before showing keeps the previous operation's status off the screen.
    Strip->reset();
    Strip->setStatus(t.Connection);
    // open() is modal but returns at once, so the worker runs while this method returns true.
    open();
    return true;
}

void ClockWindow::handOff(const Step &step)
{
    // Steps the strip shows by itself end here.
    if (Strip->showStep(step))
        return;
    switch (step.state) {
    case WorkerState::Connecting: Strip->setStatus(MesPrDownload().Connection); break;
    case WorkerState::Clock:
        Strip->setStatus(MesPrDownload().ClockHandle);
        // 100: the time went out; the worker's message follows.
        if (step.progress >= 100)
            closeFinished();
        break;
    default: break;
    }
}

} // namespace skeram
