/*
 * Builds a device window's bar, percentage label, status line and hidden hint label, and applies
 * each hand-off step to them. showStep sets the progress, updates the polling hint and applies
 * errorStatus. updateHint times how long connecting keeps failing and shows connectionHint once
 * the delay passes. The strip also listens to DeviceOperations::busyChanged to drop the
 * "finishing" note that noteEarlierOperation puts up.
 */
#include "device/ProgressStrip.h"

#include "device/DeviceOperations.h"
#include "device/OperationData.h"
#include "lang/TextHolders.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace skeram {

int &ProgressStrip::hintDelayMs()
{
    // 10000 ms by default. It is returned by reference so tests can assign a shorter delay, and it
    // is one value shared by every strip.
    static int delay = 10000;
    return delay;
}

ProgressStrip::ProgressStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProgressStrip"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("ProgressBar"));
    bar_->setTextVisible(false);
    bar_->setRange(0, 100);
    percent_ = new QLabel(QStringLiteral("0%"), this);
    percent_->setObjectName(QStringLiteral("Label1"));
    // Wide enough for "100%", so the bar does not shift as the percentage grows.
    percent_->setMinimumWidth(percent_->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("Label2"));
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("WaitHint"));
    hint_->setWordWrap(true);
    hint_->hide();
    // Texts of the language files and file names, shown as written and never as markup.
    for (QLabel *l : {percent_, status_, hint_})
        l->setTextFormat(Qt::PlainText);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(bar_, 1);
    row->addWidget(percent_);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(row);
    column->addWidget(status_);
    column->addWidget(hint_);

    // Clears the status only while it still holds the Finishing note. A status set by this
    // window's own operation stays when the instrument frees.
    connect(&DeviceOperations::instance(), &DeviceOperations::busyChanged, this, [this](bool busy) {
        if (!busy && status_->text() == MesPrDownload().Finishing)
            status_->clear();
    });
}

bool ProgressStrip::showStep(const Step &step, bool withDateText)
{
    bar_->setValue(step.progress);
    percent_->setText(QString::number(step.progress) + u'%');
    updateHint(step);
    const ErrorStatus s = errorStatus(step.error, withDateText);
    if (s.change)
        status_->setText(s.text);
    // True for NoDevice, Transfer and NoRecords, and for Date when withDateText is set.
    return s.ends;
}

void ProgressStrip::updateHint(const Step &step)
{
    // Polling: connecting finds no instrument (or no library) and tries again.
    const bool polling = step.state == WorkerState::Connecting &&
                         (step.error == ErrorCode::NoDevice || step.error == ErrorCode::Library);
    if (!polling) {
        // Any step that is not polling resets the timer, so the delay counts only an unbroken run
        // of polling hand-offs.
        polling_.invalidate();
        hint_->hide();
        return;
    }
    if (!polling_.isValid())
        polling_.start();
    // With the default 10000 ms, the hint appears at the first polling hand-off at least 10 s
    // after the first one. Earlier ones leave it hidden.
    if (polling_.elapsed() >= hintDelayMs()) {
        // Anew at every hand-off: the language may change, the rule may get installed meanwhile.
        hint_->setText(connectionHint());
        hint_->show();
    }
}

void ProgressStrip::setStatus(const QString &text) { status_->setText(text); }

void ProgressStrip::setProgressVisible(bool visible)
{
    bar_->setVisible(visible);
    percent_->setVisible(visible);
}

void ProgressStrip::reset()
{
    bar_->setValue(0);
    percent_->setText(QStringLiteral("0%"));
    status_->clear();
    restartHint();
}

void ProgressStrip::restartHint()
{
    hint_->hide();
    // Invalid, so the next polling step starts the clock afresh.
    polling_.invalidate();
}

void ProgressStrip::setTextIndent(int pixels)
{
    status_->setContentsMargins(pixels, 0, pixels, 0);
    hint_->setContentsMargins(pixels, 0, pixels, 0);
}

void ProgressStrip::noteEarlierOperation(const HandOffTarget *owner)
{
    const DeviceOperations &ops = DeviceOperations::instance();
    // Only while another window's operation runs. The busyChanged handler removes the note when
    // the instrument is free.
    if (ops.busy() && ops.currentWindow() != owner)
        setStatus(MesPrDownload().Finishing);
}

} // namespace skeram
