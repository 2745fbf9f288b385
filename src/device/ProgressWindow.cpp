#include "device/ProgressWindow.h"

#include "archive/RecordDecode.h"
#include "device/OperationData.h"
#include "device/ProgressStrip.h"
#include "lang/TextHolders.h"

#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

namespace skeram {

TForm2::TForm2(QWidget *parent) : DeviceWindow(parent)
{
    setObjectName(QStringLiteral("Form2"));
    ProgressBar->setMinimumSize(301, 15);
    // Cancel does what the title bar's close button and Escape do: it stops the download.
    cancelBelowStrip();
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
        // The worker's hand-offs rename it by the step; until the first, it carries its own name.
        setWindowTitle(MesPrDownload().Handle);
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
        closeFinished();
        break;
    default: break;
    }
}

} // namespace skeram
