#pragma once
// Builds the instrument's blocks byte by byte from the shared layout headers: measurement records,
// the parameter block, object and material entries, screen blocks. Every builder returns a sound
// block (end marker and checksum in place) unless said otherwise.

#include "wire/Protocol.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace skeram::sim {

struct Impact {
    float value = 0.0f;
    bool marked = false;
};

struct RecordFields {
    // second, minute, hour, day, month, year - 2000; taken as they stand (impossible dates allowed).
    std::array<uint8_t, clock::kSize> date{0, 0, 12, 1, 1, 24};
    uint16_t number = 0;
    std::vector<Impact> impacts;       // at most 15 are stored
    std::optional<uint16_t> impactCount; // the count field; by default the number of impacts stored
    float strength = 0.0f;               // MPa
    uint8_t classScale = 0;
    QString object;                      // Windows-1251, at most 15 characters kept
    uint16_t objectNumber = 0;
    QString material;                    // Windows-1251, at most 31 characters kept
};

struct MaterialFields {
    QString names[2]; // Russian slot, English slot
    float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, ks = 0.0f;
};

// 372-byte measurement record.
QByteArray buildRecord(const RecordFields &fields);

// The 40-byte record map with the first n places set (n is capped at 320).
QByteArray recordMapForCount(int n);
// 1328-byte parameter block around a 40-byte record map (shorter maps are padded with zeros).
QByteArray buildParamBlock(const QByteArray &recordMap);

// 15-byte name slot: length byte, at most 13 characters in Windows-1251, a zero byte.
QByteArray nameSlot(const QString &name);

// 36-byte object entry; `untouched` fills bytes 30-31, which the program must send back as read.
QByteArray buildObjectEntry(const QString &russian, const QString &english, std::array<uint8_t, 2> untouched);
// 52-byte material entry; `untouched` as for objects.
QByteArray buildMaterialEntry(const MaterialFields &fields, std::array<uint8_t, 2> untouched);

// The bytes 30-31 the simulator gives entry i of the objects block or the materials list.
inline std::array<uint8_t, 2> untouchedBytes(int index)
{
    return {0x5A, static_cast<uint8_t>(0xA5 + index)};
}

// Screen: the 21 × 2000-byte picture stream (the picture is its first 40960 bytes) and its blocks.
QByteArray pictureStreamFromWords(const std::vector<uint16_t> &pixels); // 128 × 160 words, row by row
QByteArray buildScreenBlock(const QByteArray &stream, int index);       // 2004-byte block i, 0 to 20

// Pixel word of the instrument's screen from 5-bit components.
inline uint16_t pixelWord(int r5, int g5, int b5)
{
    return static_cast<uint16_t>((r5 & 0x1F) | ((g5 & 0x1F) << 6) | ((b5 & 0x1F) << 11));
}

} // namespace skeram::sim
