#pragma once
// Playing back a protocol log (the program's --usb-log, or this simulator's own log): the
// instrument answers each request with what the log shows it answered at that point. Requests
// are matched in order by their bytes; a request the log does not hold gets no reply, so the
// program's read times out.

#include <QByteArray>
#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace skeram::sim {

struct LoggedTransfer {
    bool out = false;
    int result = 0;   // bytes moved, or a negative errno
    QByteArray bytes; // the bytes moved
};

// The transfers of a log file, in order; control events are left out. nullopt, with the
// reason and the line in *error, when the file cannot be read or a line is not a log line.
std::optional<std::vector<LoggedTransfer>> readTransferLog(const QString &path, QString *error);

class Replay {
public:
    explicit Replay(std::vector<LoggedTransfer> log) : log_(std::move(log)) {}

    // A write of the program: its result, and the answers it lines up.
    int write(const QByteArray &bytes);
    // The next answer lined up, or nullopt when there is none.
    std::optional<LoggedTransfer> read();

private:
    std::vector<LoggedTransfer> log_;
    size_t next_ = 0; // where the search for the next request starts
    std::deque<LoggedTransfer> answers_;
};

} // namespace skeram::sim
