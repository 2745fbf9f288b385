#include "device/ProgressWindow.h"

#include "archive/RecordDecode.h"
#include "device/DeviceOperations.h"
#include "device/OperationData.h"
#include "device/ProgressStrip.h"
#include "lang/TextHolders.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

namespace skeram {

TForm2::TForm2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    Strip = new ProgressStrip(this);
    ProgressBar = Strip->bar();
    ProgressBar->setMinimumSize(301, 15);
    Label1 = Strip->percent();
    Label2 = Strip->status();

    // Sizes are minimums in device-independent pixels: the window grows with the font and the
    // screen's scale instead of clipping its texts.
    // Cancel does what the title bar's close button and Escape do: it stops the download.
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

    FormCreate();
}

void TForm2::FormCreate()
{
    setWindowTitle(MesPrDownload().Handle);
    // A fixed dialog with the title bar's close button; placed over the main window (its parent).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    Strip->reset();
    CancelButton->setText(MesPrDownload().Cancel);
}

void TForm2::showEvent(QShowEvent *event)
{
    // A new download: the language may have changed since the last one.
    if (!event->spontaneous()) {
        CancelButton->setText(MesPrDownload().Cancel);
        Strip->restartHint();
    }
    QDialog::showEvent(event);
}

void TForm2::handOff(const Step &step)
{
    if (Strip->showStep(step, true))
        return;

    const TMesPrDownload &t = MesPrDownload();
    switch (step.state) {
    case WorkerState::Connecting: setWindowTitle(t.Connection); break;
    case WorkerState::Version: setWindowTitle(t.RdVersion); break;
    case WorkerState::Parameters: setWindowTitle(t.RdFAT); break;
    case WorkerState::Records:
        setWindowTitle(t.RdData);
        Strip->setStatus(t.ArhRd);
        break;
    case WorkerState::Closing:
        Strip->setStatus(t.Ready);
        if (table_)
            FillRows(*table_, operationData().downloaded(), unit_);
        closeWindow();
        break;
    default: break;
    }
}

void TForm2::closeWindow() { accept(); }

void TForm2::done(int result)
{
    // Closed by the operator (title bar or Escape) while the download still runs: stop it.
    if (result == QDialog::Rejected)
        DeviceOperations::instance().abort(this);
    QDialog::done(result);
}

} // namespace skeram
