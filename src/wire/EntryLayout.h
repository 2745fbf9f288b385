#pragma once
// Object and material entries as the instrument keeps them, and the 15-byte name slot. Their
// sizes, end markers and checksums are those of every block (Protocol.h).

#include "wire/Protocol.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace skeram::entry {

// Views of the bytes, sized by their type: the 29 object entries, the 25 material entries, one
// material entry.
using ObjectsBlock = std::span<const uint8_t, proto::kObjectsBlockSize>;
using MaterialsBlock = std::span<const uint8_t, proto::kMaterialsBlockSize>;
using MaterialEntry = std::span<const uint8_t, proto::kMaterialEntrySize>;

// Name slot: length byte, up to 13 characters in Windows-1251, a zero byte.
inline constexpr size_t kSlotSize = 15;
inline constexpr size_t kSlotMaxChars = 13;
// Slot of the interface language: 0 Russian, 1 English.
inline constexpr size_t slotOffset(int lang) { return kSlotSize * static_cast<size_t>(lang & 1); }
inline constexpr size_t kUntouched = 30; // two bytes the program sends back as read

// Material entry: four IEEE 754 single coefficients after the two name slots.
inline constexpr size_t kA0 = 32;
inline constexpr size_t kA1 = 36;
inline constexpr size_t kA2 = 40;
inline constexpr size_t kKs = 44;
inline constexpr size_t kCoefficient[4] = {kA0, kA1, kA2, kKs};

} // namespace skeram::entry
