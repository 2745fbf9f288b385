/*
 * Computes the 16-bit block checksum from a table filled at compile time and uses it to check and
 * seal blocks. SealBlock stores the end marker before RenewCrc writes the checksum. BlockIsSound
 * needs the checksum over all bytes to come to zero and the marker to be in place.
 */
#include "wire/Protocol.h"

#include <array>

namespace skeram::proto {

namespace {
constexpr std::array<uint16_t, 256> makeTable()
{
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        t[i] = crc;
    }
    return t;
}
constexpr std::array<uint16_t, 256> kTable = makeTable();
static_assert(kTable[1] == 0xC0C1 && kTable[2] == 0xC181 && kTable[3] == 0x0140);
} // namespace

uint16_t BlockCrc(const uint8_t *bytes, size_t count)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ kTable[(crc ^ bytes[i]) & 0xFF]);
    return crc;
}

bool BlockIsSound(const uint8_t *block, size_t size)
{
    if (size < 4)
        return false;
    if (BlockCrc(block, size) != 0)
        return false;
    return readU16(block + markerOffset(size)) == kEndMarker;
}

void RenewCrc(uint8_t *block, size_t size) { writeU16(block + crcOffset(size), BlockCrc(block, crcOffset(size))); }

void SealBlock(uint8_t *block, size_t size)
{
    writeU16(block + markerOffset(size), kEndMarker);
    RenewCrc(block, size);
}

} // namespace skeram::proto
