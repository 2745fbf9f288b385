#pragma once
// The shape of every exchange with the instrument: a short request, then either a reply (a
// length word and the data) or data of our own (a length word and a block), or, for the
// clock, a bare 6-byte payload. A failed transfer ends the exchange; nothing is retried here.
// A write counts as failed also when it moved fewer bytes than asked (libusb 0.1 reports a
// transfer that ended in a stall that way): the instrument did not get the whole request or
// block. So does a length word that came short, whose value would be partly stale. Data reads
// may come short; the block check judges them.

#include "device/Transport.h"
#include "wire/Protocol.h"

#include <QDateTime>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace skeram {

// The request bytes: code, 255 - code, and for list items the index, low byte first.
struct RequestBytes {
    std::array<uint8_t, 4> bytes{};
    int32_t size = 0;
};
RequestBytes buildRequest(uint8_t code, uint16_t index = 0);

// One bulk write of all count bytes.
bool SendBytes(Transport &t, const uint8_t *bytes, uint32_t count);

// One bulk write of the request.
bool SendRequest(Transport &t, uint8_t code, uint16_t index = 0);

// The length word alone: 4 bytes read into dest[0..3], *length gets their value.
bool ReceiveLengthWord(Transport &t, uint8_t *dest, uint32_t *length);
// min(length, dest.size()) bytes read into dest from its first byte, in one bulk read. The
// bytes that came (a short read gives fewer), or nothing when the transfer failed.
std::optional<std::span<uint8_t>> ReceiveData(Transport &t, std::span<uint8_t> dest, uint32_t length);
// The length word into dest's first four bytes, then at most dest.size() bytes over it. Bytes
// past what arrived keep their old contents; the block check that follows sees them as they
// are. False, with nothing read, when dest cannot hold the length word.
bool ReceiveReply(Transport &t, std::span<uint8_t> dest);

bool SendLengthWord(Transport &t, uint32_t length);
// The length word, then the block, in two bulk writes.
bool SendBlock(Transport &t, const uint8_t *block, uint32_t size);

// The clock payload of the local date and time (layout: clock:: in wire/Protocol.h).
std::array<uint8_t, proto::kClockPayloadSize> ClockPayload(const QDateTime &local);

} // namespace skeram
