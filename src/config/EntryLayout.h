#pragma once
// Object and material entries as the instrument keeps them, and the 15-byte name slot.

#include <cstddef>

namespace skeram::entry {

// Name slot: length byte, up to 13 characters in Windows-1251, a zero byte.
inline constexpr size_t kSlotSize = 15;
inline constexpr size_t kSlotMaxChars = 13;
// Slot of the interface language: 0 Russian, 1 English.
inline constexpr size_t slotOffset(int lang) { return kSlotSize * static_cast<size_t>(lang & 1); }
inline constexpr size_t kUntouched = 30; // two bytes the program sends back as read

// Object entry, 36 bytes.
inline constexpr size_t kObjectSize = 36;
inline constexpr size_t kObjectMarker = 32;
inline constexpr size_t kObjectCrc = 34;

// Material entry, 52 bytes: four IEEE 754 single coefficients.
inline constexpr size_t kMaterialSize = 52;
inline constexpr size_t kA0 = 32;
inline constexpr size_t kA1 = 36;
inline constexpr size_t kA2 = 40;
inline constexpr size_t kKs = 44;
inline constexpr size_t kCoefficient[4] = {kA0, kA1, kA2, kKs};
inline constexpr size_t kMaterialMarker = 48;
inline constexpr size_t kMaterialCrc = 50;

} // namespace skeram::entry
