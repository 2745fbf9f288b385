/*
 * Plays the instrument's side of a request and reply exchange carried over bulk transfers. write()
 * uses expect_ to decide whether incoming bytes are a new request, a length word, a data block or
 * a clock payload. request() queues each reply in pending_ as a length-word piece followed by a
 * data piece, and read() drains those pieces in order. Scenario faults are matched by exchange
 * kind and by entry index or occurrence count, and each fires once. State is guarded by mutex_,
 * and any time-out sleep happens after the lock is released; a replay, when present, replaces all
 * of the protocol handling.
 */
#include "sim/Instrument.h"

#include "wire/Protocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace skeram::sim {

namespace {

// A request is a code from ReqVersion to ReqClock, then its complement 255 - code (a code of 3
// needs 252), and its total length must be exactly proto::requestLength(code).
bool looksLikeRequest(const uint8_t *b, int n)
{
    return n >= 2 && b[0] >= proto::ReqVersion && b[0] <= proto::ReqClock && b[1] == 255 - b[0] &&
           static_cast<size_t>(n) == proto::requestLength(b[0]);
}

uint8_t *bytesOf(QByteArray &a) { return reinterpret_cast<uint8_t *>(a.data()); }

// Spoils a sound block the way the fault asks; `at` and `size` pick the block inside `data`.
void spoil(QByteArray &data, qsizetype at, size_t size, FaultKind kind)
{
    // A block that does not fit inside data is left untouched.
    if (at + static_cast<qsizetype>(size) > data.size())
        return;
    uint8_t *b = bytesOf(data) + at;
    if (kind == FaultKind::BadCrc) {
        // Flipping every bit of the checksum byte guarantees a mismatch. BadMarker instead writes
        // a wrong marker and renews the checksum, so only the marker check fails.
        b[proto::crcOffset(size)] ^= 0xFF;
    } else if (kind == FaultKind::BadMarker) {
        proto::writeU16(b + proto::markerOffset(size), 0x5555);
        proto::RenewCrc(b, size);
    }
}

} // namespace

// 0 or less becomes 1000, 500 stays 500, and 30000 becomes 10000.
int clampTimeout(int timeoutMs) { return timeoutMs <= 0 ? 1000 : std::min(timeoutMs, 10000); }

// The parameter block is built once from the initial record map. The replay is moved out of the
// scenario so it can be consumed.
Instrument::Instrument(Scenario scenario, std::shared_ptr<SimLog> log, QString devName)
    : s_(std::move(scenario)), log_(std::move(log)), devName_(std::move(devName))
{
    paramBlock_ = buildParamBlock(s_.recordMap);
    if (s_.replay)
        replay_.emplace(std::move(*s_.replay));
}

void Instrument::setWaitOutTimeouts(bool wait)
{
    const std::lock_guard lock(mutex_);
    waitOutTimeouts_ = wait;
}

// Every call counts as a scan. With absentScans = 2, the first two scans report absent and the
// third reports present. A present scan clears unplugged_, which is how an instrument comes back
// after an unplug; generation_ stays bumped, so connect then hands out a new number.
bool Instrument::presentOnScan()
{
    const std::lock_guard lock(mutex_);
    const int scan = scans_++;
    onBus_ = !s_.neverPresent && scan >= s_.absentScans;
    if (onBus_)
        unplugged_ = false;
    return onBus_;
}

unsigned Instrument::plugGeneration() const
{
    const std::lock_guard lock(mutex_);
    return generation_;
}

// The number is the generation with the top bit masked off, so it is never negative and cannot be
// mistaken for an errno. An unplug changes the generation, so older numbers stop passing
// connectionGood.
int Instrument::connect()
{
    const std::lock_guard lock(mutex_);
    if (!onBus_ || unplugged_)
        return -ENODEV;
    return static_cast<int>(generation_ & 0x7FFFFFFF);
}

bool Instrument::alive(int connection) const
{
    const std::lock_guard lock(mutex_);
    return connectionGood(connection);
}

bool Instrument::connectionGood(int connection) const
{
    return onBus_ && !unplugged_ && connection == static_cast<int>(generation_ & 0x7FFFFFFF);
}

// Only the first matching fault is taken, and it is erased; a second fault with the same kind and
// index fires on a later match.
std::optional<Fault> Instrument::takeFault(FaultAt at, int index)
{
    const auto it = std::find_if(s_.faults.begin(), s_.faults.end(),
                                 [&](const Fault &f) { return f.at == at && f.index == index; });
    if (it == s_.faults.end())
        return std::nullopt;
    const Fault f = *it;
    s_.faults.erase(it); // every fault fires once
    return f;
}

// Takes no lock of its own, so the caller must hold mutex_. Dropping the pending pieces and the
// write expectation means a reconnect starts clean.
void Instrument::unplug()
{
    unplugged_ = true;
    ++generation_;
    pending_.clear();
    expect_ = Expect::Request;
}

// Only Timeout asks the caller to wait. Unplug also detaches the instrument, and any kind not
// listed here comes out as -EIO.
Instrument::Outcome Instrument::failureOutcome(FaultKind kind, int timeoutMs)
{
    switch (kind) {
    case FaultKind::Timeout:
        return {-ETIMEDOUT, clampTimeout(timeoutMs)};
    case FaultKind::Unplug:
        unplug();
        return {-ENODEV, 0};
    case FaultKind::Denied:
        return {-EACCES, 0};
    default:
        return {-EIO, 0};
    }
}

// BadCrc and BadMarker spoil the bytes themselves. On the objects block only entry fault->entry is
// spoiled, at fault->entry * kObjectEntrySize. Length truncates the data or pads it with zeros.
// Any other kind is stored on the data piece, so the length-word read still succeeds and the read
// that follows fails.
void Instrument::queueReply(QByteArray data, std::optional<Fault> fault)
{
    Piece body;
    if (fault) {
        switch (fault->kind) {
        case FaultKind::BadCrc:
        case FaultKind::BadMarker:
            if (data.size() == static_cast<qsizetype>(proto::kObjectsBlockSize))
                spoil(data, fault->entry * static_cast<qsizetype>(proto::kObjectEntrySize), proto::kObjectEntrySize,
                      fault->kind);
            else
                spoil(data, 0, static_cast<size_t>(data.size()), fault->kind);
            break;
        case FaultKind::Length:
            data.resize(fault->length, '\0');
            break;
        default:
            body.failure = fault->kind;
        }
    }
    // Written after any spoiling or resizing, so the length word always states the size that is
    // actually sent.
    QByteArray word(proto::kLengthWordSize, '\0');
    proto::writeU32(bytesOf(word), static_cast<uint32_t>(data.size()));
    pending_.push_back({word, 0, std::nullopt});
    body.data = std::move(data);
    pending_.push_back(std::move(body));
}

Instrument::Outcome Instrument::request(const uint8_t *b, int n)
{
    // A new request ends whatever exchange was under way.
    pending_.clear();
    expect_ = Expect::Request;
    // The bytes count as written, but nothing is queued and the log gets the reason.
    if (!looksLikeRequest(b, n)) {
        return {n, 0, "malformed request"};
    }
    const uint8_t code = b[0];
    // Indexed requests carry a 16-bit index right after the code and its complement.
    const int index = proto::isIndexed(code) ? proto::readU16(b + 2) : 0;
    Outcome out{n, 0};
    // Outside the range, the request is reported as taken and logged with the offending index, and
    // no reply is queued.
    auto outOfRange = [&](size_t count) {
        if (static_cast<size_t>(index) < count)
            return false;
        out = {n, 0, "index out of range", index};
        return true;
    };
    // Nothing is queued; the following writes must supply the data. lengthWord_ is reset so a
    // stale word from an earlier write cannot pass the check in block().
    auto expectWrite = [&](FaultAt at, Expect what, size_t size) {
        expect_ = what;
        writeAt_ = at;
        writeIndex_ = index;
        writeSize_ = static_cast<qsizetype>(size);
        lengthWord_ = 0;
    };

    switch (code) {
    case proto::ReqVersion:
        // Requests without an index match faults by occurrence, so the second version request is
        // occurrence 1. The count advances even when no fault matches.
        queueReply(s_.version, takeFault(FaultAt::Version, nextOccurrence(FaultAt::Version)));
        break;
    case proto::ReqParameters:
        queueReply(paramBlock_, takeFault(FaultAt::Param, nextOccurrence(FaultAt::Param)));
        break;
    case proto::ReqRecord:
        if (!outOfRange(s_.records.size()))
            queueReply(s_.records[static_cast<size_t>(index)], takeFault(FaultAt::Record, index));
        break;
    case proto::ReqMaterialRead:
        if (!outOfRange(proto::kMaterialCount))
            queueReply(s_.materials[static_cast<size_t>(index)], takeFault(FaultAt::MaterialRead, index));
        break;
    case proto::ReqMaterialWrite:
        if (!outOfRange(proto::kMaterialCount))
            expectWrite(FaultAt::MaterialWrite, Expect::LengthWord, proto::kMaterialEntrySize);
        break;
    case proto::ReqObjectsRead:
        queueReply(s_.objects, takeFault(FaultAt::Objects, nextOccurrence(FaultAt::Objects)));
        break;
    case proto::ReqObjectsWrite:
        expectWrite(FaultAt::ObjectsWrite, Expect::LengthWord, proto::kObjectsBlockSize);
        break;
    case proto::ReqScreen:
        if (!outOfRange(proto::kScreenBlockCount))
            queueReply(buildScreenBlock(s_.screenStream, index), takeFault(FaultAt::Screen, index));
        break;
    case proto::ReqClock:
        // The clock payload follows the request directly, with no length word before it.
        expectWrite(FaultAt::Clock, Expect::ClockPayload, proto::kClockPayloadSize);
        break;
    }
    return out;
}

// expect_ goes back to Request first, so every outcome here, failures included, ends the write. An
// injected fault fires before the size checks.
Instrument::Outcome Instrument::block(const uint8_t *b, int n, int timeoutMs)
{
    expect_ = Expect::Request;
    // Material writes match faults by material index, while objects writes match by occurrence.
    const int which = writeAt_ == FaultAt::MaterialWrite ? writeIndex_ : nextOccurrence(writeAt_);
    if (const auto f = takeFault(writeAt_, which))
        return failureOutcome(f->kind, timeoutMs);
    if (n != writeSize_) {
        return {n, 0, "block of the wrong size"};
    }
    if (lengthWord_ != static_cast<uint32_t>(writeSize_)) {
        return {n, 0, "length word does not match the block", static_cast<int>(lengthWord_)};
    }
    const QByteArray bytes(reinterpret_cast<const char *>(b), n);
    // Stored as received, with no checksum check, so later reads return exactly these bytes.
    if (writeAt_ == FaultAt::MaterialWrite)
        s_.materials[static_cast<size_t>(writeIndex_)] = bytes;
    else
        s_.objects = bytes;
    return {n, 0};
}

Instrument::Outcome Instrument::clockPayload(const uint8_t *b, int n, int timeoutMs)
{
    expect_ = Expect::Request;
    if (const auto f = takeFault(FaultAt::Clock, nextOccurrence(FaultAt::Clock)))
        return failureOutcome(f->kind, timeoutMs);
    if (static_cast<size_t>(n) != proto::kClockPayloadSize) {
        return {n, 0, "clock payload of the wrong size"};
    }
    // Kept whole; only a payload of exactly kClockPayloadSize bytes is stored.
    clock_ = QByteArray(reinterpret_cast<const char *>(b), n);
    return {n, 0};
}

// Checks run in order: the connection, then the endpoint and arguments, then access, then replay,
// then the protocol state.
int Instrument::write(int connection, int ep, const uint8_t *bytes, int n, int timeoutMs)
{
    Outcome out;
    {
        const std::lock_guard lock(mutex_);
        if (!connectionGood(connection))
            out = {-ENODEV, 0};
        else if (ep != proto::kEndpointOut || n < 0 || (n > 0 && !bytes))
            out = {-EINVAL, 0};
        else if (s_.denied)
            out = {-EACCES, 0};
        else if (replay_)
            out = {replay_->write(QByteArray(reinterpret_cast<const char *>(bytes), n)), 0};
        else {
            // After a write request the next writes are its pieces, unless the program has
            // visibly moved on to a new request.
            const bool isRequest = looksLikeRequest(bytes, n);
            // A 4-byte write while a length word is expected counts as that word unless it is also
            // a well-formed request whose value differs from the expected size; in that case it is
            // taken as a new request.
            if (expect_ == Expect::LengthWord && n == 4 &&
                (!isRequest || proto::readU32(bytes) == static_cast<uint32_t>(writeSize_))) {
                lengthWord_ = proto::readU32(bytes);
                expect_ = Expect::Block;
                out = {n, 0};
            } else if (expect_ == Expect::Block && (n == writeSize_ || !isRequest)) {
                out = block(bytes, n, timeoutMs);
            } else if (expect_ == Expect::ClockPayload && (static_cast<size_t>(n) == proto::kClockPayloadSize || !isRequest)) {
                out = clockPayload(bytes, n, timeoutMs);
            } else {
                out = request(bytes, n);
            }
        }
        if (!waitOutTimeouts_)
            out.waitMs = 0;
    }
    // The sleep happens outside the lock, so other calls are not held up while a time-out is
    // waited out.
    if (out.waitMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(out.waitMs));
    log_->transfer(devName_, "out", ep, n, out.result, bytes, out.result > 0 ? out.result : 0);
    if (out.ignored)
        log_->event(devName_, "ignored", out.result, out.value, out.ignored);
    return out.result;
}

// A finished replay behaves like a silent instrument. A logged error is returned as it was, and
// only the logged time-out makes the caller wait.
Instrument::Outcome Instrument::replayRead(uint8_t *bytes, int n, int timeoutMs)
{
    const std::optional<LoggedTransfer> t = replay_->read();
    if (!t)
        return {-ETIMEDOUT, clampTimeout(timeoutMs)};
    if (t->result < 0)
        return {t->result, t->result == -ETIMEDOUT ? clampTimeout(timeoutMs) : 0};
    // At most n bytes are copied; anything beyond that in the logged transfer is dropped.
    const qsizetype k = std::min<qsizetype>(n, t->bytes.size());
    std::memcpy(bytes, t->bytes.constData(), static_cast<size_t>(k));
    return {static_cast<int>(k), 0};
}

int Instrument::read(int connection, int ep, uint8_t *bytes, int n, int timeoutMs)
{
    Outcome out;
    {
        const std::lock_guard lock(mutex_);
        if (!connectionGood(connection)) {
            out = {-ENODEV, 0};
        } else if (ep != proto::kEndpointIn || n < 0 || (n > 0 && !bytes)) {
            out = {-EINVAL, 0};
        } else if (s_.denied) {
            out = {-EACCES, 0};
        } else if (replay_) {
            out = replayRead(bytes, n, timeoutMs);
        } else if (pending_.empty()) {
            // Nothing pending means a time-out, the same as an instrument that never answers.
            out = {-ETIMEDOUT, clampTimeout(timeoutMs)};
        } else if (Piece &piece = pending_.front(); piece.failure) {
            const FaultKind kind = *piece.failure;
            // The length word has already been read; the data piece fails, and the reply is gone
            // for good.
            pending_.clear(); // the reply is lost
            out = failureOutcome(kind, timeoutMs);
        } else {
            // A short read takes part of the piece, and the next read carries on from pos. Reading
            // 2 bytes of a 4-byte length word leaves the other 2 for the following read.
            const qsizetype k = std::min<qsizetype>(n, piece.data.size() - piece.pos);
            std::memcpy(bytes, piece.data.constData() + piece.pos, static_cast<size_t>(k));
            piece.pos += k;
            if (piece.pos == piece.data.size())
                pending_.pop_front();
            out = {static_cast<int>(k), 0};
        }
        if (!waitOutTimeouts_)
            out.waitMs = 0;
    }
    if (out.waitMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(out.waitMs));
    log_->transfer(devName_, "in", ep, n, out.result, bytes, out.result > 0 ? out.result : 0);
    return out.result;
}

} // namespace skeram::sim
