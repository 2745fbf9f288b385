#pragma once
// The strip every device window shows its operation in: the bar, the percentage beside it, the
// status line under it, and a line that says what to check when the instrument is not found for
// a while. The opening of every window's hand-off (progress, then the error code's status) is
// written here once; the windows add what their state means.

#include "device/HandOff.h"

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace skeram {

class ProgressStrip : public QWidget {
    Q_OBJECT
public:
    explicit ProgressStrip(QWidget *parent = nullptr);

    // Object names "ProgressBar", "Label1" and "Label2", which skins and tests know them by.
    QProgressBar *bar() const { return bar_; }
    QLabel *percent() const { return percent_; }
    QLabel *status() const { return status_; }
    QLabel *hint() const { return hint_; } // "WaitHint"

    // Progress into the bar and the percentage, the error code's status (withDateText: the
    // progress window's text for an impossible date), and the hint while the worker polls.
    // True when the error code ends the window's part of this hand-off.
    bool showStep(const Step &step, bool withDateText = false);

    void setStatus(const QString &text);
    // The bar and the percentage; the status line stays.
    void setProgressVisible(bool visible);
    // 0 %, an empty status, no hint: the look of a window that has not started.
    void reset();
    // A new operation begins: no hint until it too has polled for the delay.
    void restartHint();
    // Opened while another window's operation still finishes: the status says why the window's
    // buttons are grey. The note goes when the instrument is free.
    void noteEarlierOperation(const HandOffTarget *owner);
    // Indents the status and hint lines from the window's edge (the bar runs edge to edge).
    void setTextIndent(int pixels);

    // How long the worker polls for the instrument before the hint shows. Tests shorten it.
    static int &hintDelayMs();

private:
    void updateHint(const Step &step);

    QProgressBar *bar_;
    QLabel *percent_;
    QLabel *status_;
    QLabel *hint_;
    QElapsedTimer polling_; // since the first hand-off that found no instrument
};

} // namespace skeram
