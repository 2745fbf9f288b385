#pragma once
// The parameter block's record map and the 372-byte measurement record, as the instrument
// sends them (little-endian), and typed views of them. The decoder and the simulator both build
// on these offsets. Both blocks end with the end marker and checksum of every block (Protocol.h).

#include "wire/Protocol.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace skeram::rec {

// Parameter block: ten 32-bit words, bit k of word j stands for archive place j * 32 + k.
inline constexpr size_t kRecordMapOffset = 0;
inline constexpr size_t kRecordMapWords = 10;
inline constexpr size_t kRecordMapSize = kRecordMapWords * 4;

// Measurement record.
inline constexpr size_t kDate = 0; // second, minute, hour, day, month, year - 2000 (clock:: layout)
inline constexpr size_t kNumber = 6;     // u16, counted from 0
inline constexpr size_t kImpactCount = 8; // u16
inline constexpr size_t kObjectName = 10; // length byte, then the characters
inline constexpr size_t kObjectNameField = 16;
inline constexpr size_t kClassScale = 26; // u8
inline constexpr size_t kObjectNumber = 28; // u16
inline constexpr size_t kStrength = 32;     // IEEE 754 single, MPa
inline constexpr size_t kMaterialName = 36; // length byte, then the characters
inline constexpr size_t kMaterialNameField = 32;
inline constexpr size_t kImpacts = 68;
inline constexpr size_t kImpactsSize = 300;

// Impact entry inside the impact list.
inline constexpr size_t kImpactEntrySize = 20;
inline constexpr size_t kImpactEntries = 15;
inline constexpr size_t kImpactValue = 8; // IEEE 754 single
inline constexpr size_t kImpactMark = 17; // nonzero: a marked impact

static_assert(kImpacts + kImpactsSize == proto::markerOffset(proto::kRecordSize), "the impacts end at the end marker");
static_assert(kImpactEntrySize * kImpactEntries == kImpactsSize);

// Views of the bytes, sized by their type.
using ParamBlock = std::span<const uint8_t, proto::kParamBlockSize>;
using Record = std::span<const uint8_t, proto::kRecordSize>;
using Date = std::span<const uint8_t, clock::kSize>;

inline Date dateOf(Record record) { return record.subspan<kDate, clock::kSize>(); }

// The records of one download, back to back in the order they were asked for: count is what
// the parameter block announced, bytes what arrived. Only a complete run may be read.
struct Records {
    std::span<const uint8_t> bytes;
    uint32_t count = 0;

    bool complete() const { return bytes.size() / proto::kRecordSize >= count; }
    // Record i < count of a complete run.
    Record operator[](uint32_t i) const
    {
        return bytes.subspan(size_t(i) * proto::kRecordSize).first<proto::kRecordSize>();
    }
};

} // namespace skeram::rec
