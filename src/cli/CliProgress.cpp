/*
 * Draws a one-line progress bar on stderr, rewriting the line after a carriage return: show builds
 * the line, draw writes it, and finish ends it with a newline. Nothing appears unless stderr is a
 * terminal and 300 ms have passed since construction. A known total redraws once per new percent;
 * an unknown one turns a mark at most every 100 ms.
 */
#include "cli/CliProgress.h"

#include <algorithm>
#include <cstdio>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace skeram::cli {

namespace {
constexpr int kBarWidth = 40;
constexpr int kTurnEveryMs = 100; // a count-less bar moves at most this often
constexpr int kShowAfterMs = 300; // work done sooner needs no bar
} // namespace

bool stderrIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

TerminalProgress::TerminalProgress(QByteArray label) : label_(std::move(label)), tty_(stderrIsTerminal())
{
    sinceStart_.start();
}

void TerminalProgress::show(qint64 done, qint64 total)
{
    if (!tty_ || (!drawn_ && sinceStart_.elapsed() < kShowAfterMs))
        return;
    QByteArray line("\r");
    if (!label_.isEmpty())
        line.append(label_).append(' ');
    line.append('[');
    if (total <= 0) {
        if (drawn_ && sinceDrawn_.isValid() && sinceDrawn_.elapsed() < kTurnEveryMs)
            return;
        static const char marks[] = {'|', '/', '-', '\\'};
        // The three spaces after the one-character mark cover a four-character percent left by an
        // earlier counted bar; resetting lastPercent_ lets the next counted call draw again.
        line.append(QByteArray(kBarWidth, ' ')).append("] ").append(marks[turn_++ % 4]).append("   ");
        lastPercent_ = -1;
        draw(line);
        return;
    }
    const int percent = static_cast<int>(std::clamp<qint64>(done * 100 / total, 0, 100));
    if (percent == lastPercent_)
        return; // a line per percent at most
    lastPercent_ = percent;
    // For example, 37 of 80 gives 3700 / 80 = 46 %, and 46 * 40 / 100 = 18 of the 40 cells filled.
    const int filled = percent * kBarWidth / 100;
    line.append(QByteArray(filled, '#')).append(QByteArray(kBarWidth - filled, ' ')).append("] ");
    line.append(QByteArray::number(percent).rightJustified(3)).append('%');
    draw(line);
}

void TerminalProgress::draw(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
    drawn_ = true;
    sinceDrawn_.start();
}

void TerminalProgress::finish()
{
    if (drawn_) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
        // Clearing drawn_ makes a later bar, after setLabel, start on its own line; sinceStart_ is
        // not restarted, so that bar shows at once.
        drawn_ = false;
    }
    lastPercent_ = -1;
}

} // namespace skeram::cli
