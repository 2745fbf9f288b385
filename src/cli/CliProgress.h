#pragma once
// A progress bar on standard error for the commands that can take a while (export, report,
// convert), drawn only when standard error is a terminal, as download draws its own: a script
// that reads or logs the output sees nothing of it.

#include <QByteArray>
#include <QElapsedTimer>

namespace skeram::cli {

bool stderrIsTerminal();

class TerminalProgress {
public:
    // label: what goes on ("reading", "writing"), before the bar.
    explicit TerminalProgress(QByteArray label = {});
    ~TerminalProgress() { finish(); }
    TerminalProgress(const TerminalProgress &) = delete;
    TerminalProgress &operator=(const TerminalProgress &) = delete;

    void setLabel(QByteArray label)
    {
        label_ = std::move(label);
        lastPercent_ = -1;
    }
    // done of total; a total of 0 shows that work goes on without a count (a turning mark).
    void show(qint64 done, qint64 total);
    // Ends the bar's line, so that what follows starts on a line of its own.
    void finish();

private:
    void draw(const QByteArray &line);

    QByteArray label_;
    bool tty_;
    bool drawn_ = false;
    int lastPercent_ = -1;
    int turn_ = 0;
    QElapsedTimer sinceDrawn_;
    QElapsedTimer sinceStart_; // a quick command shows nothing at all
};

} // namespace skeram::cli
