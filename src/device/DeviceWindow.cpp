#include "device/DeviceWindow.h"

#include "device/DeviceOperations.h"
#include "device/ProgressStrip.h"

#include <QBoxLayout>
#include <QPushButton>

namespace skeram {

namespace {
// Enter must not press a window's button: starting or cancelling an operation is asked for.
QPushButton *button(QWidget *parent, const QString &objectName)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    return b;
}
} // namespace

DeviceWindow::DeviceWindow(QWidget *parent) : QDialog(parent)
{
    Strip = new ProgressStrip(this);
    ProgressBar = Strip->bar();
    Label1 = Strip->percent();
    Label2 = Strip->status();
}

DeviceWindow::~DeviceWindow()
{
    // What the subclasses added is gone already, while the wait below runs the event loop: no
    // signal (the busy signal, a timer of the window's) may reach their slots any more, nor a
    // hand-off the window.
    DeviceOperations &ops = DeviceOperations::instance();
    ops.disconnect(this);
    for (QObject *part : findChildren<QObject *>())
        part->disconnect(this);
    ops.release(this);
}

void DeviceWindow::closeWindow() { accept(); }

void DeviceWindow::closeFinished()
{
    finished_ = true;
    accept();
    finished_ = false;
}

void DeviceWindow::done(int result)
{
    if (!finished_)
        DeviceOperations::instance().abort(this);
    QDialog::done(result);
}

QPushButton *DeviceWindow::operationButton(std::function<void()> click)
{
    QPushButton *b = button(this, QStringLiteral("Button"));
    connect(b, &QPushButton::clicked, this, std::move(click));
    DeviceOperations &ops = DeviceOperations::instance();
    connect(&ops, &DeviceOperations::busyChanged, b, [b](bool busy) { b->setEnabled(!busy); });
    b->setEnabled(!ops.busy());
    return b;
}

void DeviceWindow::cancelBelowStrip()
{
    CancelButton = button(this, QStringLiteral("CancelButton"));
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CancelButton);

    // Sizes are minimums in device-independent pixels: the window grows with the font and the
    // screen's scale instead of clipping its texts.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);
    column->addWidget(Strip);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace skeram
