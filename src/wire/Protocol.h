#pragma once
// The instrument's exchange protocol: USB identity, request codes, block sizes, the block
// framing shared by every exchange, and the one set of little-endian readers and writers every
// room uses. All multi-byte numbers on the wire are little-endian.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace skeram::proto {

inline constexpr uint16_t kVendorId = 0x03EB;
inline constexpr uint16_t kProductId = 0x0102;
inline constexpr int kConfiguration = 1;
inline constexpr int kInterface = 0;
inline constexpr int kEndpointOut = 0x01;
inline constexpr int kEndpointIn = 0x82;
inline constexpr int kTimeoutMs = 500;

// Requests: the code, its complement, and for list items a 16-bit index (low byte first).
enum Request : uint8_t {
    ReqVersion = 0x01,       // reply: version text, at most 100 bytes
    ReqParameters = 0x02,    // reply: parameter block
    ReqRecord = 0x03,        // indexed; reply: measurement record
    ReqMaterialRead = 0x04,  // indexed; reply: material entry
    ReqMaterialWrite = 0x05, // indexed; then length word 52 and the entry
    ReqObjectsRead = 0x06,   // reply: objects block
    ReqObjectsWrite = 0x07,  // then length word 1044 and the objects block
    ReqScreen = 0x08,        // indexed; reply: screen block
    ReqClock = 0x09,         // then the 6-byte clock payload, no length word
};

inline constexpr bool isIndexed(uint8_t code)
{
    return code == ReqRecord || code == ReqMaterialRead || code == ReqMaterialWrite || code == ReqScreen;
}
inline constexpr size_t requestLength(uint8_t code) { return isIndexed(code) ? 4 : 2; }

// Pauses between a request and what follows it, in milliseconds.
inline constexpr int kPauseVersionMs = 80;
inline constexpr int kPauseReadMs = 50; // parameters, records, materials, screen
inline constexpr int kPauseClockMs = 300;
inline constexpr int kPauseConnectMs = 300;

inline constexpr size_t kLengthWordSize = 4;
inline constexpr size_t kVersionLimit = 100;
inline constexpr size_t kParamBlockSize = 1328;
inline constexpr size_t kRecordSize = 372;
inline constexpr size_t kMaterialEntrySize = 52;
inline constexpr size_t kObjectEntrySize = 36;
inline constexpr size_t kObjectCount = 29;
inline constexpr size_t kObjectsBlockSize = kObjectEntrySize * kObjectCount; // 1044
inline constexpr size_t kMaterialCount = 25;
inline constexpr size_t kMaterialsBlockSize = kMaterialEntrySize * kMaterialCount; // 1300
inline constexpr size_t kScreenBlockSize = 2004;
inline constexpr size_t kScreenBlockCount = 21;
inline constexpr size_t kMaxRecords = 320;

// Every block ends with the end marker and the checksum over everything before the checksum.
inline constexpr uint16_t kEndMarker = 0xAAAA;
inline constexpr size_t markerOffset(size_t blockSize) { return blockSize - 4; }
inline constexpr size_t crcOffset(size_t blockSize) { return blockSize - 2; }

inline constexpr uint16_t readU16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline constexpr uint32_t readU32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// IEEE 754 single, as the instrument stores strengths, impacts and coefficients.
inline float readF32(const uint8_t *p) { return std::bit_cast<float>(readU32(p)); }
inline constexpr void writeU16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline constexpr void writeU32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void writeF32(uint8_t *p, float v) { writeU32(p, std::bit_cast<uint32_t>(v)); }

// CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final XOR.
uint16_t BlockCrc(const uint8_t *bytes, size_t count);
// True when the checksum over the whole block is 0 and the end marker reads 0xAAAA.
bool BlockIsSound(const uint8_t *block, size_t size);
inline bool BlockIsSound(std::span<const uint8_t> block) { return BlockIsSound(block.data(), block.size()); }
// Renews the checksum of a block: BlockCrc over everything before it, low byte first.
void RenewCrc(uint8_t *block, size_t size);
// Sets the end marker and renews the checksum (the simulator and the tests build blocks).
void SealBlock(uint8_t *block, size_t size);

} // namespace skeram::proto

// Date and time as six plain unsigned bytes (not decimal-coded): the clock payload the program
// sends, and the first six bytes of every measurement record.
namespace skeram::clock {

inline constexpr size_t kSecond = 0; // 0-59
inline constexpr size_t kMinute = 1; // 0-59
inline constexpr size_t kHour = 2;   // 0-23
inline constexpr size_t kDay = 3;    // 1-31
inline constexpr size_t kMonth = 4;  // 1-12
inline constexpr size_t kYear = 5;   // year - kYearBase
inline constexpr size_t kSize = 6;
inline constexpr int kYearBase = 2000;

} // namespace skeram::clock

namespace skeram::proto {
inline constexpr size_t kClockPayloadSize = clock::kSize;
} // namespace skeram::proto
