#include "device/ProgressWindow.h"

#include "archive/RecordDecode.h"
#include "device/DeviceOperations.h"
#include "device/OperationData.h"
#include "lang/TextHolders.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace skeram {

TForm2::TForm2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBar->setMinimumSize(301, 15);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setMinimumWidth(Label1->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    // Texts of the language files, shown as written and never as markup.
    Label1->setTextFormat(Qt::PlainText);
    Label2->setTextFormat(Qt::PlainText);

    // Sizes are minimums in device-independent pixels: the window grows with the font and the
    // screen's scale instead of clipping its texts.
    auto *bar = new QHBoxLayout;
    bar->setSpacing(4);
    bar->addWidget(ProgressBar, 1);
    bar->addWidget(Label1);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);
    column->addLayout(bar);
    column->addWidget(Label2);
    column->setSizeConstraint(QLayout::SetFixedSize);

    FormCreate();
}

void TForm2::FormCreate()
{
    setWindowTitle(MesPrDownload().Handle);
    // A fixed dialog with the title bar's close button; placed over the main window (its parent).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    Label1->setText(QStringLiteral("0%"));
    Label2->clear();
    ProgressBar->setRange(0, 100);
}

void TForm2::handOff(const Step &step)
{
    ProgressBar->setValue(step.progress);
    Label1->setText(QString::number(step.progress) + u'%');

    const ErrorStatus status = errorStatus(step.error, true);
    if (status.change)
        Label2->setText(status.text);
    if (status.ends)
        return;

    const TMesPrDownload &t = MesPrDownload();
    switch (step.state) {
    case WorkerState::Connecting: setWindowTitle(t.Connection); break;
    case WorkerState::Version: setWindowTitle(t.RdVersion); break;
    case WorkerState::Parameters: setWindowTitle(t.RdFAT); break;
    case WorkerState::Records:
        setWindowTitle(t.RdData);
        Label2->setText(t.ArhRd);
        break;
    case WorkerState::Closing:
        Label2->setText(t.Ready);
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
