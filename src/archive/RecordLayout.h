#pragma once
// The parameter block's record map and the 372-byte measurement record, as the instrument
// sends them (little-endian). The decoder and the simulator both build on these offsets.

#include <cstddef>

namespace skeram::rec {

// Parameter block: ten 32-bit words, bit k of word j stands for archive place j * 32 + k.
inline constexpr size_t kRecordMapOffset = 0;
inline constexpr size_t kRecordMapWords = 10;
inline constexpr size_t kRecordMapSize = kRecordMapWords * 4;

// Measurement record.
inline constexpr size_t kSecond = 0;
inline constexpr size_t kMinute = 1;
inline constexpr size_t kHour = 2;
inline constexpr size_t kDay = 3;
inline constexpr size_t kMonth = 4;
inline constexpr size_t kYear = 5; // year - 2000
inline constexpr size_t kDateSize = 6;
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
inline constexpr size_t kEndMarker = 368;
inline constexpr size_t kCrc = 370;

// Impact entry inside the impact list.
inline constexpr size_t kImpactEntrySize = 20;
inline constexpr size_t kImpactEntries = 15;
inline constexpr size_t kImpactValue = 8; // IEEE 754 single
inline constexpr size_t kImpactMark = 17; // nonzero: a marked impact

} // namespace skeram::rec
