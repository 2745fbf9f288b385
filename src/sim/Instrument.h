#pragma once
// The simulated instrument: its contents, its side of the exchange protocol, its faults and its
// presence on the bus. It knows nothing of libusb; a front (the libusb 0.1 facade) moves the
// bytes in and out and keeps the bus picture.

#include "sim/Scenario.h"
#include "sim/SimLog.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace skeram::sim {

class Instrument {
public:
    Instrument(Scenario scenario, std::shared_ptr<SimLog> log, QString devName);

    // One bus scan: whether the instrument is on the bus now. Absent for the scenario's first
    // absent scans; back again on the scan after an unplug.
    bool presentOnScan();
    // Bumped by every unplug, so a scan can tell a replugged instrument from the one it saw before.
    unsigned plugGeneration() const;

    // Opening: a connection number, or a negative errno when the instrument is not there. A
    // connection dies with the next unplug; its transfers then fail with -ENODEV.
    int connect();
    bool alive(int connection) const;

    // Bulk transfers as libusb reports them: bytes moved, or a negative errno. A read with nothing
    // pending waits timeoutMs and fails with -ETIMEDOUT.
    int write(int connection, int ep, const uint8_t *bytes, int n, int timeoutMs);
    int read(int connection, int ep, uint8_t *bytes, int n, int timeoutMs);

    const QString &devName() const { return devName_; }
    // The user may not use the instrument: control requests and transfers fail with -EACCES.
    bool denied() const { return s_.denied; }

    // A front that keeps a transfer pending until the host gives up on it (usbfs) waits out the
    // time-out itself: with false, a transfer that would time out fails with -ETIMEDOUT at once.
    void setWaitOutTimeouts(bool wait);

private:
    // A reply is served as pieces: the length word by one read, the data by the next.
    struct Piece {
        QByteArray data;
        qsizetype pos = 0;
        std::optional<FaultKind> failure; // Fail, Timeout or Unplug, fired by the first read
    };
    // What the instrument expects after a write request.
    enum class Expect { Request, LengthWord, Block, ClockPayload };
    struct Outcome {
        Outcome(int r = 0, int wait = 0, const char *why = nullptr, std::optional<int> v = {})
            : result(r), waitMs(wait), ignored(why), value(v)
        {
        }
        int result;
        int waitMs;
        const char *ignored; // why a write was not taken, for the log
        std::optional<int> value;
    };

    bool connectionGood(int connection) const;
    std::optional<Fault> takeFault(FaultAt at, int index);
    int nextOccurrence(FaultAt at) { return occurrences_[at]++; }
    void queueReply(QByteArray data, std::optional<Fault> fault);
    void unplug();
    Outcome request(const uint8_t *b, int n);
    Outcome block(const uint8_t *b, int n, int timeoutMs);
    Outcome clockPayload(const uint8_t *b, int n, int timeoutMs);
    Outcome failureOutcome(FaultKind kind, int timeoutMs);
    Outcome replayRead(uint8_t *bytes, int n, int timeoutMs);

    mutable std::mutex mutex_;
    Scenario s_;
    std::shared_ptr<SimLog> log_;
    QString devName_;
    QByteArray paramBlock_;
    bool waitOutTimeouts_ = true;

    int scans_ = 0;
    bool onBus_ = false;   // as of the last scan
    bool unplugged_ = false;
    unsigned generation_ = 0;

    std::deque<Piece> pending_;
    Expect expect_ = Expect::Request;
    FaultAt writeAt_ = FaultAt::ObjectsWrite;
    int writeIndex_ = 0;
    qsizetype writeSize_ = 0;
    uint32_t lengthWord_ = 0;
    QByteArray clock_;
    std::map<FaultAt, int> occurrences_;
    std::optional<Replay> replay_;
};

// Waiting a transfer's time-out: a non-positive time-out counts as a second, a long one as ten.
int clampTimeout(int timeoutMs);

} // namespace skeram::sim
