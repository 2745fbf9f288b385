#pragma once
// The instrument's screen picture: 21 blocks of 2000 picture bytes form one stream whose first
// 40960 bytes are 160 rows of 128 pixels, each a 16-bit little-endian word (red bits 0-4,
// bit 5 unused, green bits 6-10, blue bits 11-15).

#include "wire/Protocol.h"

#include <cstddef>

namespace skeram::screen {

inline constexpr int kWidth = 128;
inline constexpr int kHeight = 160;
inline constexpr size_t kPictureBytes = kWidth * kHeight * 2; // 40960
// The picture bytes of a screen block: everything before its end marker.
inline constexpr size_t kBlockPictureBytes = proto::markerOffset(proto::kScreenBlockSize); // 2000
inline constexpr int kFrame = 2;
inline constexpr int kBitmapWidth = kWidth + 2 * kFrame;   // 132
inline constexpr int kBitmapHeight = kHeight + 2 * kFrame; // 164

} // namespace skeram::screen
