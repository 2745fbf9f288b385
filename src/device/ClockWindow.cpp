#include "device/ClockWindow.h"

#include "device/DeviceOperations.h"
#include "device/ProgressStrip.h"
#include "lang/TextHolders.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace skeram {

ClockWindow::ClockWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ClockWindow"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    QFont f = font();
    f.setFamily(QStringLiteral("Tahoma"));
    setFont(f);

    Strip = new ProgressStrip(this);
    // Setting the clock is one short exchange: there is no progress to show, only the status.
    Strip->setProgressVisible(false);
    Strip->status()->setMinimumWidth(301);
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CancelButton);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);
    column->addWidget(Strip);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
}

ClockWindow::~ClockWindow()
{
    DeviceOperations &ops = DeviceOperations::instance();
    if (ops.busy() && ops.currentWindow() == this) {
        ops.abort(this);
        ops.waitForIdle();
    }
}

bool ClockWindow::start()
{
    if (!DeviceOperations::instance().start(OperationKind::Clock, this))
        return false;
    const TMesPrDownload &t = MesPrDownload();
    setWindowTitle(t.ClockHandle);
    CancelButton->setText(t.Cancel);
    Strip->reset();
    Strip->setStatus(t.Connection);
    open();
    return true;
}

void ClockWindow::handOff(const Step &step)
{
    if (Strip->showStep(step))
        return;
    switch (step.state) {
    case WorkerState::Connecting: Strip->setStatus(MesPrDownload().Connection); break;
    case WorkerState::Clock:
        Strip->setStatus(MesPrDownload().ClockHandle);
        // 100: the time went out; the worker's message follows.
        if (step.progress >= 100)
            closeWindow();
        break;
    default: break;
    }
}

void ClockWindow::closeWindow() { accept(); }

void ClockWindow::done(int result)
{
    // Closed by the operator (Cancel, Escape, the title bar) while the clock still waits: stop it.
    if (result == QDialog::Rejected)
        DeviceOperations::instance().abort(this);
    QDialog::done(result);
}

} // namespace skeram
