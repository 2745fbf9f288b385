/*
 * Reads a JSON-lines protocol log into a list of transfers and plays it back. readTransferLog
 * keeps each "out" and "in" line in file order and skips blank lines and event lines.
 * Replay::write searches forward from next_ for an out transfer with the same bytes and a positive
 * result, queues the in transfers that follow it, and returns the logged result. read then hands
 * out those queued answers one per call. Every write first drops any answers the previous write
 * left unread.
 */
#include "sim/Replay.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace skeram::sim {

std::optional<std::vector<LoggedTransfer>> readTransferLog(const QString &path, QString *error)
{
    // fail sets *error only when a pointer is given and always yields nullopt, so each check can
    // return it directly.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(path + QStringLiteral(": ") + file.errorString());
    std::vector<LoggedTransfer> log;
    int number = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ++number;
        if (line.isEmpty())
            continue;
        // Text that is not valid JSON, or is not an object, gives an empty object here, so both
        // end in the same failure; a literal {} fails the same way.
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const QString where = QStringLiteral("%1 line %2").arg(path).arg(number);
        if (o.isEmpty())
            return fail(where + QStringLiteral(": not a JSON object"));
        if (o.contains(u"event"))
            continue;
        const QString dir = o.value(u"dir").toString();
        const QString hex = o.value(u"hex").toString();
        if ((dir != u"out" && dir != u"in") || !o.value(u"result").isDouble() || hex.size() % 2 != 0)
            return fail(where + QStringLiteral(": expected \"dir\", \"result\" and \"hex\""));
        LoggedTransfer t;
        t.out = dir == u"out";
        t.result = o.value(u"result").toInt();
        t.bytes = QByteArray::fromHex(hex.toLatin1());
        // fromHex skips characters that are not hex digits, so a byte count shorter than half the
        // text shows bad digits; "zz01" gives 1 byte against 4 digits. When the result is positive
        // it must equal the byte count; a failed transfer's bytes are not checked against it.
        if (t.bytes.size() * 2 != hex.size() || (t.result > 0 && t.bytes.size() != t.result))
            return fail(where + QStringLiteral(": \"hex\" does not hold the bytes moved"));
        log.push_back(std::move(t));
    }
    return log;
}

int Replay::write(const QByteArray &bytes)
{
    answers_.clear();
    // Matching starts at next_, so a request repeated in the log is matched to its successive
    // occurrences in turn. An out line whose result is zero or negative never matches.
    for (size_t i = next_; i < log_.size(); ++i) {
        const LoggedTransfer &t = log_[i];
        if (!t.out || t.result <= 0 || t.bytes != bytes)
            continue;
        size_t k = i + 1;
        // Everything up to the next out line is queued; next_ then points at that out line, where
        // the following search begins.
        for (; k < log_.size() && !log_[k].out; ++k)
            answers_.push_back(log_[k]);
        next_ = k;
        return t.result;
    }
    // Not in the log: taken, and nothing comes back.
    return static_cast<int>(bytes.size());
}

std::optional<LoggedTransfer> Replay::read()
{
    if (answers_.empty())
        return std::nullopt;
    LoggedTransfer t = answers_.front();
    answers_.pop_front();
    return t;
}

} // namespace skeram::sim
