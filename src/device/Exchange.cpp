/*
 * Frames every exchange over a Transport. A request is a code and its complement, plus an index
 * when the code needs one. A reply is a length word followed by data, and an outgoing block is a
 * length word followed by the block. Each function makes one or two bulk transfers and reports the
 * result as a bool or an optional span.
 */
#include "device/Exchange.h"

#include <algorithm>

namespace skeram {

RequestBytes buildRequest(uint8_t code, uint16_t index)
{
    RequestBytes r;
    r.bytes[0] = code;
    // For example, code 5 gives the bytes 5 and 250.
    r.bytes[1] = static_cast<uint8_t>(255 - code);
    // Only a request length of 4 carries the index in bytes 2 and 3. Shorter requests send just
    // the first two bytes.
    r.size = static_cast<int32_t>(proto::requestLength(code));
    if (r.size == 4)
        proto::writeU16(r.bytes.data() + 2, index);
    return r;
}

bool SendBytes(Transport &t, const uint8_t *bytes, uint32_t count)
{
    // A negative result or fewer bytes than count both count as failure.
    return t.BulkWrite(bytes, static_cast<int32_t>(count)) == static_cast<int>(count);
}

bool SendRequest(Transport &t, uint8_t code, uint16_t index)
{
    const RequestBytes r = buildRequest(code, index);
    return SendBytes(t, r.bytes.data(), static_cast<uint32_t>(r.size));
}

bool ReceiveLengthWord(Transport &t, uint8_t *dest, uint32_t *length)
{
    // The length word must arrive whole, or its value would mix new and stale bytes.
    if (t.BulkRead(dest, static_cast<int32_t>(proto::kLengthWordSize)) != static_cast<int>(proto::kLengthWordSize))
        return false;
    *length = proto::readU32(dest);
    return true;
}

std::optional<std::span<uint8_t>> ReceiveData(Transport &t, std::span<uint8_t> dest, uint32_t length)
{
    // Surplus bytes of a longer reply are never read.
    const size_t asked = std::min<size_t>(length, dest.size());
    const int got = t.BulkRead(dest.data(), static_cast<int32_t>(asked));
    if (got < 0)
        return std::nullopt;
    // A read of 0 bytes gives an empty span, which still counts as success; only a negative result
    // fails.
    return dest.first(std::min(static_cast<size_t>(got), asked));
}

bool ReceiveReply(Transport &t, std::span<uint8_t> dest)
{
    if (dest.size() < proto::kLengthWordSize)
        return false;
    uint32_t length = 0;
    // The data read starts at dest[0], overwriting the length word. With a length of 100 and a
    // dest of 64 bytes, only 64 bytes are read.
    return ReceiveLengthWord(t, dest.data(), &length) && ReceiveData(t, dest, length).has_value();
}

bool SendLengthWord(Transport &t, uint32_t length)
{
    uint8_t word[proto::kLengthWordSize];
    proto::writeU32(word, length);
    return SendBytes(t, word, sizeof word);
}

bool SendBlock(Transport &t, const uint8_t *block, uint32_t size)
{
    // If the length word fails, the block is not sent.
    return SendLengthWord(t, size) && SendBytes(t, block, size);
}

std::array<uint8_t, proto::kClockPayloadSize> ClockPayload(const QDateTime &local)
{
    const QDate d = local.date();
    const QTime tm = local.time();
    std::array<uint8_t, proto::kClockPayloadSize> p{};
    p[clock::kSecond] = static_cast<uint8_t>(tm.second());
    p[clock::kMinute] = static_cast<uint8_t>(tm.minute());
    p[clock::kHour] = static_cast<uint8_t>(tm.hour());
    p[clock::kDay] = static_cast<uint8_t>(d.day());
    p[clock::kMonth] = static_cast<uint8_t>(d.month());
    // The low 8 bits of the year plus 48: 2000 -> 0, exact up to 2255.
    p[clock::kYear] = static_cast<uint8_t>((d.year() & 0xFF) + 48);
    return p;
}

} // namespace skeram
